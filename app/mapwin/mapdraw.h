#pragma once
// Map-to-device drawing: data coordinates of a table go through a window's
// transform to 16-bit window coordinates, are compared with (and if need be
// clipped to) a fixed device range, and reach the drawing primitives. Nothing
// far outside the window reaches a graphics call, and nothing wraps: points
// outside the 16-bit range saturate or are clipped. The caller's points are
// never changed; the device points live in work buffers of this module that
// grow to the size a clip needs.
#include <cstdint>

#include "core/types.h"
#include "draw/draw.h"
#include "draw/surface.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"

struct CoordTransform;

// The device ranges in view coordinates.
constexpr IntRect kMapDeviceRangeScreen = {-4000, -4000, 12000, 12000};
constexpr IntRect kMapDeviceRangeOutput = {-4000, -4000, 28000, 28000};
// The range of a transform's view: the output range when it is an output device's.
const IntRect* MapDeviceRange(const CoordTransform* t);

// The pen and brush an object is drawn with.
struct MapDrawStyle {
    PenStyle pen;
    DrawBrushRec brush;
};
MapDrawStyle MapDrawStyleFrom(const PenStyle* pen, const BrushStyle* brush);

// Transforms and clips a point array (range null: the transform's range; bounds
// null: always clip) for drawing on w. On success *out points at count device
// points in a buffer of w's, valid until the next call for w; 0 when nothing remains.
Flag16 MapPointsToDevice(DrawSurface* w, const IntRect* range, std::int32_t* count, const IntPoint* points,
                         PwlPoint** out, const IntRect* bounds, const CoordTransform* t);

void DrawMarkerMapped(DrawSurface* w, const IntPoint* point, const CoordTransform* t, int square, int size);
void DrawRectMapped(DrawSurface* w, const IntRect* rect, const CoordTransform* t);
void DrawMoveToMapPoint(DrawSurface* w, const IntPoint* point, const CoordTransform* t);
void DrawLineToMapPoint(DrawSurface* w, const IntPoint* point, const CoordTransform* t);
void DrawLineMapped(DrawSurface* w, const IntPoint* a, const IntPoint* b, const CoordTransform* t);
void DrawPolygonMapped(DrawSurface* w, const IntPoint* points, const IntRect* bounds, const CoordTransform* t,
                       std::int32_t count);
// A region with holes: each outer ring is followed by its holes.
void DrawRegionMapped(DrawSurface* w, MapObject* region, const CoordTransform* t, const MapDrawStyle* style);
void DrawRoundRectMapped(DrawSurface* w, const IntRect* rect, std::int32_t cornerWidth,
                         std::int32_t cornerHeight, const CoordTransform* t);
void DrawTextAtMapPoint(DrawSurface* w, const IntPoint* point, const CoordTransform* t, const char* text,
                        std::int32_t length);
// Text written downwards, one character a line, at most `maximum` characters.
void DrawGraphTextAt(DrawSurface* w, const IntPoint* point, const CoordTransform* t, const char* text,
                     std::int32_t spacing, std::int32_t maximum);
// A pie wedge; equal points draw the full circle with one radius (none with noCircle).
void DrawArcSegmentMapped(DrawSurface* w, const IntRect* rect, const IntPoint* start, const IntPoint* end,
                          const CoordTransform* t, int noCircle);
// Inside the range an oval; crossing it the ellipse as a clipped region; outside nothing.
void DrawEllipseMapped(DrawSurface* w, const IntRect* rect, const CoordTransform* t,
                       const MapDrawStyle* style);
// Each section, smoothed when the object's smooth flag is set.
void DrawPolylineSections(DrawSurface* w, MapObject* polyline, const CoordTransform* t);
