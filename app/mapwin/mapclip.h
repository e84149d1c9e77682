#pragma once
// Map clipping: what a map window shows restricted to the inside of one
// region, the clip object, by one of three methods.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/mapobject.h"

enum : std::int16_t { kClipDisplayAll = 0, kClipDisplayPolyObj = 1, kClipOverlay = 2 };

// The map's clip settings, part of its content.
struct MapClipRec {
    MemHandle clipObject;  // the clip region, in the coordinate system csIndex names
    std::int32_t csIndex;
    std::int16_t on;
    std::int16_t method;
};

// What one drawing of a map's layers builds from its clip settings, which it
// leaves as they are; it lasts that drawing (MapClipBegin to MapClipEnd).
struct MapClipWork {
    const MapClipRec* rec;  // the settings (null: the map does not clip)
    MemHandle layerClip;    // the clip object in the coordinate system of the layer being drawn
    const void* layerClipKey;
    MemHandle layerClipSource;  // the clip object layerClip was made from
    void* region;               // the clip object as a device region (methods 0 and 1)
    std::int32_t regionSelected;
    DrawSurface* window;  // what the drawing draws on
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
// The clip object as the layer's objects see it (LayerClipObjectPrepare
// converts it into the layer's coordinate system); 1 when the point lies
// inside or clipping is off.
Flag16 LayerClipContainsPoint(const MapClipWork* work, const IntPoint* point);
// 1 when the object is to be reported as not drawn: its centroid lies outside
// the clip object (never for text, never with method 0 or clipping off).
Flag16 MapClipSkipObject(const MapClipWork* work, const MapObject* object);

struct MapRenderCtx;
struct LayerRec;

// Around every drawing of the layers: the work of the drawing (the context's
// content onto its target), with the clip region built for methods 0 and 1
// and selected for the whole drawing with method 0 (buildRegion 0: the clip
// object alone, for drawings over the picture). End releases all of it, even
// when clipping went off meanwhile.
void MapClipBegin(const MapRenderCtx* rc, MapClipWork* work, int buildRegion = 1);
void MapClipEnd(MapClipWork* work);
// The drawing's work while clipping is in force, or null.
MapClipWork* MapClipInForce(MapClipWork* work);
// Selects (1) or deselects (0) the clip region; 0 with clipping off, or when
// there is nothing to do.
Flag16 MapClipSelectRegion(DrawSurface* window, MapClipWork* work, int select);
// The clip object in the coordinate system of the layer's table, converted
// once for each layer's map data.
void LayerClipObjectPrepare(MapClipWork* work, const LayerRec* layer);
