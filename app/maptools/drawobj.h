#pragma once
// The polyline or region a drawing tool builds point by point: one for the
// whole program, in one window. Each point placed draws a rubber segment
// not-xor; removing the last point draws it again where it was drawn, which
// takes it away. Finishing or discarding the shape takes every segment away.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct MapObject;
struct CoordTransform;

// Starts a new shape of the kind (4 polyline, 5 region) in the window.
Flag16 DrawObjBegin(PwlWindow* window, int kind);
// Appends a point (in the object's coordinates, taken to the view through
// the transform) and draws the segment from the last point to it.
Flag16 DrawObjAddPoint(const IntPoint* point, const CoordTransform* transform);
// Appends the nodes of the source's first section but its first node,
// which is the last point placed, with a segment between each pair.
Flag16 DrawObjAddNodes(const MapObject* source, const CoordTransform* transform);
// Deletes the last point and erases its segment.
Flag16 DrawObjRemoveLast(const CoordTransform* transform);
// Ends the entry: a region's closing segment is erased, the object made
// whole. The caller stores or frees the object (FreeMapObject).
MemHandle DrawObjFinish(const CoordTransform* transform);
// Frees the shape and forgets its window.
void DrawObjDiscard();
std::int32_t ToolPointCount();
PwlWindow* DrawObjWindow();
// A copy of the shape when it belongs to the window (the caller frees it).
Flag16 DrawObjCopy(PwlWindow* window, MapObject* out);
// Takes the drawn segments off the window, or, when none are on it, draws
// them all where the nodes now lie.
void DrawObjRedraw(PwlWindow* window, const CoordTransform* transform);
// Takes the segments off (show 0) while the window is drawn over, and puts
// them back (1) where the nodes now lie.
void DrawObjShow(PwlWindow* window, const CoordTransform* transform, int show);
// The last point placed, in the object's coordinates.
Flag16 DrawObjLastPoint(IntPoint* out);
// One segment between two points of the object's coordinates, in feedback.
void DrawObjSegment(const IntPoint* a, const CoordTransform* transform, const IntPoint* b);
