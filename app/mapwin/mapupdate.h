#pragma once
// What follows a change of a map window's layers, size or settings, and a few
// text helpers of the map drawing.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct PwlEvent;
struct MapWinRec;
struct MapViewport;
struct LayerRec;
struct CoordSysRec;
struct TableRec;
struct IntPoint;
struct CoordTransform;

void MapWinUpdateTitle(MapWinRec* map);
Flag16 MapWinRegisterTables(MapWinRec* map);
void MapWinLayersChanged(MapWinRec* map, int depth, int noRedraw);
void MapWinResetDrawState(MapWinRec* map);
struct MapDefaultUnitsArgs {
    const CoordSysRec* coordSys;
    std::int16_t* xyUnit;
    std::int16_t* distanceUnit;
    std::int16_t* areaUnit;
};
std::int16_t MapWinDefaultUnits(const MapDefaultUnitsArgs* args);
Flag16 MapWinZoomToLayerExtent(MapWinRec* map, LayerRec* layer, int redraw);
void MapWinOnSize(PwlEvent* event, MapWinRec* map);
void MapWinClientSizeInUnits(const MapViewport& viewport, double* width, double* height);
// 1 when the points differ by more than 8 pixels in either direction.
Flag16 WinPointsApart(const std::int16_t* a, const std::int16_t* b);
// Angle of the segment points[0]..points[1] on the window, tenths of a degree.
std::int16_t SegmentAngleTenths(const IntPoint* points, const CoordTransform* transform);
void StrCrToLf(char* text);
