#pragma once
// Helpers of the interpreter tests: run in a folder, read a clause from text,
// capture Print output, program points as internal coordinates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"
#include "kestrel/runstate.h"
#include "kestrel/statements.h"
#include "tests/support/testsupport.h"

// Runs with the current folder set to dir: a statement without its File
// clause makes its table there.
struct InFolder {
    char saved[4096] = {};
    explicit InFolder(const std::string& dir) {
        if (!getcwd(saved, sizeof saved)) saved[0] = 0;
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~InFolder() {
        if (saved[0] && chdir(saved) != 0) {
            ADD_FAILURE() << "cannot return to " << saved;
        }
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
};

// Puts the token cursor on `text` for a parser under test, inside a saved
// interpreter state.
struct TextCursor {
    InterpreterContext saved;
    explicit TextCursor(const char* text) {
        SaveInterpreterContext(&saved);
        LexBeginText(text);
        AdvanceToken();
    }
    ~TextCursor() { RestoreInterpreterContext(&saved); }
};

// Collects Print output while alive.
struct PrintCapture {
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Sink(const char* text) { Lines().push_back(text); }
    PrintCapture() {
        Lines().clear();
        SetPrintOutput(Sink);
    }
    ~PrintCapture() { SetPrintOutput(nullptr); }
};

// A program point in the session's coordinate system, as internal coordinates.
inline IntPoint Int(double x, double y) {
    CoordSysRec cs;
    GetCurrentCoordSys(&cs);
    DPoint p{x, y};
    IntPoint ip{};
    CSysCoordsToInt(&p, &ip, &cs, 1);
    return ip;
}

// The normalised internal rectangle of two program points (the default
// longitude/latitude system runs x the other way internally).
inline IntRect Box(double x1, double y1, double x2, double y2) {
    IntPoint a = Int(x1, y1), b = Int(x2, y2);
    IntRect r;
    RectFromPoints(&r, &a, &b);
    return r;
}

// Object relations by bounding rectangles, as spatial predicates for the
// tests: enough to tell a search's candidates from its answers.
inline bool BoxInside(const IntRect& r, std::int64_t x, std::int64_t y) {
    return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
}
inline Flag16 BoxCentroidWithin(const MapObject* a, const MapObject* b) {
    std::int64_t x = (static_cast<std::int64_t>(a->bounds.x1) + a->bounds.x2) / 2;
    std::int64_t y = (static_cast<std::int64_t>(a->bounds.y1) + a->bounds.y2) / 2;
    return BoxInside(b->bounds, x, y) ? 1 : 0;
}
inline Flag16 BoxIntersects(const MapObject* a, const MapObject* b) {
    return a->bounds.x1 <= b->bounds.x2 && b->bounds.x1 <= a->bounds.x2 && a->bounds.y1 <= b->bounds.y2 &&
                   b->bounds.y1 <= a->bounds.y2
               ? 1
               : 0;
}
inline Flag16 BoxEntirelyWithin(const MapObject* a, const MapObject* b) {
    return BoxInside(b->bounds, a->bounds.x1, a->bounds.y1) &&
                   BoxInside(b->bounds, a->bounds.x2, a->bounds.y2)
               ? 1
               : 0;
}

// A text handle's text, "<none>" for none.
inline std::string HandleText(MemHandle h) {
    return h ? static_cast<const char*>(h) : "<none>";
}

inline bool SameRect(const IntRect& a, const IntRect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}
