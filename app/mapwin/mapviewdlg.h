#pragma once
// The map view dialog (command 805): the view's centre, zoom and scale as the
// user edits them, and the statement an OK turns them into.
#include <cstdint>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct MapWinRec;

struct MapViewDlgState {
    std::int16_t result;  // 1 OK, 0 Cancel
    std::int16_t zoomEdited, scaleEdited;
    DPoint startCentre, centre;  // in the map's coordinate units (xyUnit)
    double zoom, startZoom;      // in distanceUnit
    double scale, startScale;    // distanceUnit per paperUnit
    std::int16_t xyUnit, distanceUnit, paperUnit;
    std::uint8_t display;     // 2: the centre is shown as a grid reference
    double clientWidthPaper;  // the window's width in paper units
    CoordSysRec coordSys;     // the map's, for grid references
};

void MapViewDlgFill(MapWinRec* rec, MapViewDlgState* state);
// Editing one of zoom and scale recomputes the other and marks it edited.
void ViewDlgZoomChanged(MapViewDlgState* state, double zoom);
void ViewDlgScaleChanged(MapViewDlgState* state, double scale);
// What an OK runs: a "Set CoordSys" statement first when the centre changed
// (so that the centre is read in the map's system), then one "Set Map" with
// the changed parts; both empty when nothing changed.
void MapViewDlgStatements(const MapWinRec* rec, const MapViewDlgState* state, std::string* coordSysStatement,
                          std::string* mapStatement);
// The dialog as the frame shows it; empty: cancelled.
using MapViewDialogFn = Flag16 (*)(MapViewDlgState* state);
void MapViewSetDialog(MapViewDialogFn run);
Flag16 MapWinViewDialog(MapWinRec* rec);

// The View Entire Layer dialog: the map's listed layers, top first, then a
// separator and "all layers", which starts chosen.
struct MapViewEntireState {
    std::vector<std::string> entries;
    int layerCount;       // the entries before the separator
    int chosen;           // the entry chosen
    std::int16_t result;  // 1 OK
};
void MapViewEntireFill(const MapWinRec* rec, MapViewEntireState* state);
// The statement for window `id`: a chosen layer is named by its place from 1.
std::string MapViewEntireStatement(std::int32_t id, const MapViewEntireState* state);
using MapViewEntireDialogFn = Flag16 (*)(MapViewEntireState* state);
void MapViewEntireSetDialog(MapViewEntireDialogFn run);
Flag16 MapWinViewEntireDialog(MapWinRec* rec);
