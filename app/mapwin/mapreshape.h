#pragma once
// Reshape mode of a map window: node handles of the selected object, their
// rectangles and drawing, and the switch itself.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/rect.h"
#include "selection/selection.h"

struct PwlWindow;
struct MapWinRec;
struct MapObject;
struct CoordTransform;
struct PwlRect;

Flag16 ObjIsSimpleKind(const MapObject* object);
Flag16 ObjIsLinearOrRegion(const MapObject* object);
Flag16 ObjIsSmoothed(const MapObject* object);
// A region whose centroid the window's editable layer shows.
Flag16 RegionCentroidShown(PwlWindow* window, const MapObject* object);

// The handle square of a point in data coordinates: left, top, right, bottom in pixels.
void HandleRectAtMapPoint(const IntPoint* point, const CoordTransform* transform, IntRect* rect, int size);
// The same square as a window rectangle.
void HandleRectAtPoint(const IntPoint* point, const CoordTransform* transform, PwlRect* windowRect, int size);
// Smallest rectangle holding nodes first - extra .. last + extra of the range's section.
Flag16 NodeRangeRect(IntRect* rect, const MapObject* object, const NodeRange* range, int extra);
// The side of a handle in pixels.
int HandleSizePixels();

void DrawHandleBox(DrawSurface* window, const IntPoint* point, const CoordTransform* transform, int selected);
// Handles of every node of a simple object; `range` (or null) is drawn selected.
void ObjDrawNodeMarkers(DrawSurface* window, const MapObject* object, const CoordTransform* transform,
                        const NodeRange* range);

Flag16 MapWinSetReshape(int on, MapWinRec* map);
// Moves the nodes of a range by (dx, dy) in data coordinates; the repaint area
// comes back in `area` (data coordinates, empty for points and arcs).
Flag16 ReshapeMoveNodes(MapObject* object, const NodeRange* range, std::int32_t dx, std::int32_t dy,
                        IntRect* area);

// A node inserted before `index` of a section: a line becomes a polyline, any
// other kind is copied; the new object comes back in *result (its row id
// carried over). The repaint area (data coordinates) in `area`.
Flag16 ReshapeAddNode(const MapObject* object, int section, std::int32_t index, const IntPoint* point,
                      int nearSmoothed, MemHandle* result, IntRect* area);

// What a deletion of nodes leaves.
enum : int {
    kReshapeDeleteFailed = 0,
    kReshapeNodesDeleted = 1,  // the object keeps the rest
    kReshapeDeleteRow = 2,     // the row goes (a point, or nothing left and the user agreed)
    kReshapeCancelled = 3      // the object stays as it was
};
// Deletes the nodes of the range from the object (asking before the object
// would be left empty); the repaint area comes back in `area`.
int ReshapeDeleteNodes(MapObject* object, const NodeRange* range, IntRect* area);

// Moves a region's centroid to `point` (data coordinates); a point outside
// the region is refused with a warning and changes nothing. The repaint area
// (data coordinates) is the rectangle of the old and new centroids.
Flag16 ReshapeMoveCentroid(MapObject* object, const IntPoint* point, IntRect* area);
// Recomputes the object's derived data; with `rect`, a region whose centroid
// the window shows and that moved extends it by the old and new centroids.
Flag16 ReshapeRecalcRect(IntRect* rect, MapObject* object, PwlWindow* window);
