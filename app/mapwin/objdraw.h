#pragma once
// Drawing any map object into a window through a coordinate transform, and
// the text object's string and layout.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/mapobject.h"
#include "geometry/textgeom.h"

struct CoordTransform;

// The styles an object is drawn with (a layer's or theme's), not its own:
// line pen, border pen, brush, font, symbol.
using ObjDrawStyle = CurrentStylesRec;
// An object's own styles as a draw style set.
ObjDrawStyle ObjDrawStyleOf(const MapObject* o);

// Skip flags of a collection's parts.
enum : int { kSkipMultipoint = 1, kSkipRegion = 2, kSkipPolyline = 4 };

// Draws one object; the result is the kind's drawing result. Editing handles
// follow: node handles on lines and polylines, the centroid handle on
// regions, a handle at the first node of each section of objects with nodes.
// A text with a label line gets the line first, when it is longer than a handle.
Flag16 ObjDraw(DrawSurface* w, MapObject* o, const CoordTransform* t, const ObjDrawStyle* style,
               int nodeHandles, int centroidHandle, int sectionHandles, int skipFlags);
// An arc of the ellipse in `rect` from angle `start` to `end` (tenths of a
// degree, counter-clockwise), clipped when it crosses the drawable range.
Flag16 ObjDrawArc(DrawSurface* w, const IntRect* rect, std::int16_t start, std::int16_t end,
                  const CoordTransform* t);

// A copy of a text object's string; the line count; the result is its length.
std::int32_t TextCopyString(const MapObject* o, MemHandle* handle, std::int32_t* lineCount);
// 1 + the newlines within `length`; 1 when there is more than one line.
Flag16 TextLineCount(const char* text, std::int32_t length, std::int32_t* count);
// The line spacing factor of a spacing code (0: 1, 1: 1.5, 2: 2).
double TextSpacingFactor(std::int16_t code);
// The reference corner of a w x h box placed at (x, y) with label offset d.
void TextPlaceBox(std::int16_t placement, double x, double y, double w, double h, double d, double* outX,
                  double* outY);

// The factor by which symbol and text sizes are multiplied on w's device (1
// unless the render drawing on w asks for another).
double ObjStyleScale(DrawSurface* w);

void RotatePointAbout(const DPoint* point, const DPoint* centre, DPoint* out, double cosA, double sinA);
void RotatePointsTenths(const DRect* rect, const DPoint* centre, std::int16_t angle, DPoint out[4]);
