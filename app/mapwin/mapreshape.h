#pragma once
// Reshape mode of a map window: node handles of the selected object, their
// rectangles and drawing, and the switch itself.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct MapWinRec;
struct MapObject;
struct CoordTransform;

// The node range selected on an object: {section, first node, last node}.
struct NodeRange {
    std::int32_t section;
    std::int32_t first;
    std::int32_t last;
};

Flag16 ObjIsSimpleKind(const MapObject* object);
Flag16 ObjIsLinearOrRegion(const MapObject* object);
Flag16 ObjIsSmoothed(const MapObject* object);

// The handle square of a point in data coordinates: left, top, right, bottom in pixels.
void HandleRectAtMapPoint(const IntPoint* point, const CoordTransform* transform, IntRect* rect, int size);
// Smallest rectangle holding nodes first - extra .. last + extra of the range's section.
Flag16 NodeRangeRect(IntRect* rect, const MapObject* object, const NodeRange* range, int extra);
// The side of a handle in pixels.
int HandleSizePixels();

void DrawHandleBox(PwlWindow* window, const IntPoint* point, const CoordTransform* transform, int selected);
// Handles of every node of a simple object; `range` (or null) is drawn selected.
void ObjDrawNodeMarkers(PwlWindow* window, const MapObject* object, const CoordTransform* transform,
                        const NodeRange* range);

Flag16 MapWinSetReshape(int on, PwlWindow* window, MapWinRec* map);
// Moves the nodes of a range by (dx, dy) in data coordinates; the repaint area
// comes back in `area` (data coordinates, empty for points and arcs).
Flag16 ReshapeMoveNodes(MapObject* object, const NodeRange* range, std::int32_t dx, std::int32_t dy,
                        IntRect* area);
