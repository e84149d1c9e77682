#pragma once
// A map of objects whose layer may be edited, for the tests of the select
// and reshape tools: mouse events at map points, a clock of the tests' own
// for the drag threshold, and the stored objects read back in metres.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/errors.h"
#include "geometry/mapobject.h"
#include "maptools/tooldrag.h"
#include "maptools/tools.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "selection/selection.h"
#include "tables/rowedit.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "tests/maptools/mapcase.h"

inline std::uint32_t gEditTestTick = 1000;
inline std::uint32_t EditTestTick() {
    return gEditTestTick;
}

// A square region row as statements.
inline std::string EditSquare(const std::string& table, int a, int x, int y, int side) {
    auto n = [](int v) { return std::to_string(v); };
    return "Create Region Into Variable oEdit 1 4 (" + n(x) + ", " + n(y) + ") (" + n(x + side) + ", " +
           n(y) + ") (" + n(x + side) + ", " + n(y + side) + ") (" + n(x) + ", " + n(y + side) +
           ")\nInsert Into " + table + " (A, Obj) Values (" + n(a) + ", oEdit)\n";
}

struct EditMap : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    LayerRec* layer = nullptr;
    std::string name;

    // The rows of the table (each one statement line ending in a line feed).
    virtual std::string Rows(const std::string& table) = 0;

    void SetUp() override {
        ASSERT_TRUE(StartMapTools());
        SelectionClear(nullptr);
        gEditTestTick = 1000;
        ToolSetTickSource(&EditTestTick);
        static int round = 0;
        name = "Edits" + std::to_string(++round);
        const std::string text = SquareTableAndMap(name) +
                                 "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                                 "Dim oEdit As Object\n" +
                                 Rows(name) + "Map From " + name + "\nSet Drag Threshold 0.5\n";
        ASSERT_TRUE(RunMapText(text));
        ASSERT_TRUE(LastMapWindow(&w, &rec));
        ASSERT_TRUE(ViewSquare(rec, 1000));
        layer = LayerListNth(&rec->content->layers, 0);
        ASSERT_NE(nullptr, layer);
        ToolSelect(1701);
        ErrClear();
    }
    void TearDown() override {
        ToolSetTickSource(nullptr);
        ToolSelect(1701);
        SelectionClear(nullptr);
        if (rec) rec->editMode = 0;
        RunMapText("Rollback Table " + name + "\nClose All\n");
        StopMapTools();
    }
    // The test host's windows have no statement identifiers: the layer is
    // made editable in the record, as Set Map does.
    void Editable(bool on = true) {
        if (on) {
            layer->flags |= kLayerEditable;
            rec->content->editableLayer = layer;
        } else {
            layer->flags &= ~kLayerEditable;
            rec->content->editableLayer = nullptr;
        }
    }
    IntPoint Pixel(double x, double y) const {
        DPoint d{x, y};
        double h = 0, v = 0;
        MapWinMapToPixel(rec->content, &d, &h, &v);
        return IntPoint{static_cast<std::int32_t>(std::lround(h)), static_cast<std::int32_t>(std::lround(v))};
    }
    void Mouse(int kind, IntPoint at, bool shift = false, bool ctrl = false) {
        alignas(8) unsigned char bytes[kMapUiEventBytes] = {};
        auto* e = reinterpret_cast<PwlEvent*>(bytes);
        MapUiMakeMouseEvent(e, kind, at.x, at.y);
        MapUiSetEventButtons(e, shift ? 1 : 0, ctrl ? 1 : 0, 0);
        ToolMouseEvent(w, e);
    }
    void Click(double x, double y, bool shift = false) {
        Mouse(kMapUiMouseDown, Pixel(x, y), shift);
        Mouse(kMapUiMouseUp, Pixel(x, y), shift);
    }
    // Press, hold past the threshold (or not), move in steps and release.
    void DragPixels(IntPoint from, IntPoint to, bool shift = false, bool ctrl = false, bool hold = true) {
        Mouse(kMapUiMouseDown, from, shift, ctrl);
        if (hold) gEditTestTick += 60;
        for (int i = 1; i <= 4; ++i)
            Mouse(kMapUiMouseMove,
                  IntPoint{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4}, shift, ctrl);
        Mouse(kMapUiMouseUp, to, shift, ctrl);
        gEditTestTick += 100;
    }
    void Drag(double x1, double y1, double x2, double y2, bool shift = false, bool ctrl = false) {
        DragPixels(Pixel(x1, y1), Pixel(x2, y2), shift, ctrl);
    }
    void Key(int key, bool shift, bool ctrl) {
        alignas(8) unsigned char bytes[kMapUiEventBytes] = {};
        auto* e = reinterpret_cast<PwlEvent*>(bytes);
        MapUiMakeKeyEvent(e, key);
        MapUiSetKeyMods(e, shift ? 1 : 0, ctrl ? 1 : 0);
        ToolKeyEvent(w, e);
    }
    // One pixel of the view in metres.
    double MetresPerPixel() const {
        const IntPoint a = Pixel(0, 500), b = Pixel(1000, 500);
        return 1000.0 / (b.x - a.x);
    }

    const CoordSysRec* Sys() const { return &TableObjectBase(layer->table)->mapPart.coordsys; }
    // The stored object of a row (freed by the caller with ObjFreeData).
    bool Fetch(std::int32_t row, MapObject* o) const {
        InitMapObject(o, kObjNone);
        SearchCursor c{};
        const bool ok = SearchCursorOpen(&c, layer->table) && SearchCursorFetch(&c, row, 1, o, nullptr);
        SearchCursorClose(&c);
        return ok;
    }
    DPoint Metres(IntPoint p) const {
        DPoint d{};
        CSysIntToCoords(&p, &d, Sys(), 1);
        return d;
    }
    int KindOf(std::int32_t row) const {
        MapObject o;
        Fetch(row, &o);
        const int kind = o.kind;
        ObjFreeData(&o);
        return kind;
    }
    // The nodes of section 0 in metres (a line's ends, a point's point).
    std::vector<DPoint> Nodes(std::int32_t row, int section = 0) const {
        MapObject o;
        std::vector<DPoint> out;
        if (Fetch(row, &o)) {
            const std::int32_t n = ObjSectionNodeCount(&o, nullptr, section);
            for (std::int32_t i = 0; i < n; ++i) {
                IntPoint p{};
                if (ObjGetNodeAt(&o, nullptr, section, i, &p)) out.push_back(Metres(p));
            }
        }
        ObjFreeData(&o);
        return out;
    }
    DRect Bounds(std::int32_t row) const {
        MapObject o;
        DRect r{};
        if (Fetch(row, &o)) {
            const DPoint a = Metres(IntPoint{o.bounds.x1, o.bounds.y1});
            const DPoint b = Metres(IntPoint{o.bounds.x2, o.bounds.y2});
            r = DRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        }
        ObjFreeData(&o);
        return r;
    }
    // The edit code the last stored object carried.
    std::uint32_t LastEditCode() const {
        BaseTableRec* base = TableObjectBase(layer->table);
        return base && base->edit ? base->edit->tag : 0;
    }
};

// Two points in metres are the same within a tolerance.
inline ::testing::AssertionResult NearPoint(DPoint got, double x, double y, double tol) {
    if (std::fabs(got.x - x) <= tol && std::fabs(got.y - y) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.x << ", " << got.y << ") is not (" << x << ", " << y << ") within " << tol;
}
