#pragma once
// The map options (display units, coordinate display, distance type, status
// mode, resize mode, scroll bars, auto-scroll, clipping method): the dialog's
// state, the statements a change turns into, and the unit setters they reach.
#include <cstdint>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"

struct PwlWindow;
struct MapWinRec;
struct LayerRec;

struct MapOptionsState {
    std::int16_t result;  // 1 OK, 0 Cancel
    std::int16_t scrollBars;
    std::int16_t autoscroll;
    std::uint8_t coordDisplay;  // 0 decimal degrees, 1 degrees-minutes-seconds, 2 grid reference
    std::uint8_t statusMode;    // 0 scale, 1 zoom, 2 cursor position
    std::uint8_t resizeMode;
    std::uint16_t coordUnits;
    std::uint16_t distanceUnits;
    std::uint16_t areaUnits;
    std::int16_t distanceType;  // 0 spherical, 1 Cartesian
    Flag16 sphericalAllowed, cartesianAllowed;
    CoordSysRec coordSys;
    LayerRec* imageLayer;
    std::int16_t clipMethod;
};

void MapOptionsFill(MapWinRec* map, MapOptionsState* state);
// The statements that carry the change from `before` to `after`, in the order they run.
void MapOptionsStatements(const MapOptionsState* before, const MapOptionsState* after,
                          std::vector<std::string>* out);
// Runs the options dialog (through the hook that shows it) for the front map
// window, then the statements for what changed.
Flag16 MapWinOptionsDialog(MapWinRec* map);
// What the projection button does: 0 (after a warning) when the map took its
// system from an image layer.
Flag16 MapOptionsProjectionAllowed(const MapOptionsState* state);

void MapWinSetCoordUnits(MapWinRec* map, int unit);
void MapWinSetAreaUnits(MapWinRec* map, int unit);
struct MapRulerUnitsArgs {
    PwlWindow* window;
    MapWinRec* map;
    int unit;
};
void MapWinSetRulerUnits(const MapRulerUnitsArgs* args);
int MapWinDistanceUnits(const MapWinRec* map);

// The dialog as the frame shows it; empty: cancelled.
using MapOptionsDialogFn = Flag16 (*)(MapOptionsState* state);
void MapOptionsSetDialog(MapOptionsDialogFn run);
