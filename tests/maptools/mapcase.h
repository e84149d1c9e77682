#pragma once
// Map windows for the tool tests: the map side started, statements run as the
// program runs them, the window they opened found and shown at a view, and
// everything stopped again.
#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "kestrel/runstate.h"
#include "maptools/tools.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"

// True when every statement of `text` ran.
inline bool RunMapText(const std::string& text) {
    return RunStatements(text.c_str(), 0, 0, nullptr) == 1;
}

// The test host, the map windows and the tools started, no error pending.
inline bool StartMapTools() {
    if (!MapWinHostEnsure()) return false;
    MapWinStart();
    MapToolsStart();
    ErrClear();
    return true;
}

inline void StopMapTools() {
    MapToolsStop();
    MapWinStop();
    ErrClear();
}

// A table `name` with column A and a map of a square of 1000 metres.
inline std::string SquareTableAndMap(const std::string& name) {
    return "Create Table " + name + " (A Integer) File \"" + name + ".tab\"\n" + "Create Map For " + name +
           " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
}

// The map window opened last and its record; false when there is none.
inline bool LastMapWindow(PwlWindow** w, MapWinRec** rec) {
    *w = MapWinLastWindow();
    *rec = *w ? MapWinFromWindow(*w) : nullptr;
    return *rec != nullptr;
}

// Shows the whole square of `side` metres from the origin in the window.
inline bool ViewSquare(MapWinRec* rec, double side) {
    DRect v{0, 0, side, side};
    return MapWinSetView(rec, &v, 0, 1);
}
