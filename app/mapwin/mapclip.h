#pragma once
// Map clipping: what a map window shows restricted to the inside of one
// region, the clip object, by one of three methods.
#include <cstdint>

#include "core/types.h"
#include "geometry/mapobject.h"

enum : std::int16_t { kClipDisplayAll = 0, kClipDisplayPolyObj = 1, kClipOverlay = 2 };

struct MapClipRec {
    MemHandle clipObject;  // the clip region, in the coordinate system csIndex names
    MemHandle layerClip;   // the clip object in the coordinate system of the layer being drawn
    const void* layerClipKey;
    void* region;  // the clip object as a device region (methods 0 and 1)
    std::int32_t regionSelected;
    std::int32_t csIndex;
    std::int16_t on;
    std::int16_t method;
};

Flag16 MapWinClipAlloc(MapClipRec** rec);
void MapWinClipFree(MapClipRec** rec);
// Takes over the object: a region as it is; a text, rectangle, rounded
// rectangle or ellipse converted to a region at the current curve resolution
// (the given object is freed); any other kind fails and changes nothing.
Flag16 MapWinSetClipObject(MapClipRec* rec, MemHandle* object, std::int32_t csIndex);
Flag16 MapWinGetClipObject(const MapClipRec* rec, MemHandle* object, std::int32_t* csIndex);
// 0 (and no change) without a clip object.
Flag16 MapWinSetClipOn(MapClipRec* rec, std::int16_t on);
Flag16 MapWinClipOn(const MapClipRec* rec);
Flag16 MapWinSetClipMethod(MapClipRec* rec, std::int16_t method);
void MapWinClipMethod(const MapClipRec* rec, std::int16_t* method);
// The clip object as the layer's objects see it (the caller converts it into
// the layer's coordinate system when the key changes); 1 when the point lies
// inside or clipping is off.
Flag16 LayerClipContainsPoint(const MapClipRec* rec, const IntPoint* point);
// 1 when the object is to be reported as not drawn: its centroid lies outside
// the clip object (never for text, never with method 0 or clipping off).
Flag16 MapClipSkipObject(const MapClipRec* rec, const MapObject* object);

struct PwlWindow;
struct MapContent;
struct MapWinRec;
struct LayerRec;

// Around every drawing pass: the clip region of the window is built for
// methods 0 and 1, and selected for the whole pass with method 0.
void MapClipBegin(PwlWindow* window, const MapContent* map);
void MapClipEnd(PwlWindow* window, const MapContent* map);
// Selects (1) or deselects (0) the clip region; 0 with clipping off, or when
// there is nothing to do.
Flag16 MapClipSelectRegion(PwlWindow* window, MapClipRec* rec, int select);
void MapClipRegionBuild(PwlWindow* window, const MapContent* map);
void MapClipRegionRelease(MapClipRec* rec, PwlWindow* window);
// The clip object in the coordinate system of the layer's table, converted
// once for each layer's map data.
void LayerClipObjectPrepare(MapClipRec* rec, const LayerRec* layer);
// Whether clipping is in force on the map (on, with a clip object).
Flag16 MapClipActive(const MapContent* map);
