#pragma once
// What lies under a point of a map window: every object the select tools
// may pick there, top layer first, and the pick of one of them, cycling
// through overlapping objects on repeated Ctrl-clicks.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct LayerRec;
struct TableRec;
struct MapObject;
struct CoordTransform;
struct CoordSysRec;
struct SearchCursor;

// The kinds of candidates.
enum : int { kToolHitGridCell = 2, kToolHitObject = 3 };
// What a hit search looks for: the objects of the layers (the select tools),
// and the cells of grid layers as well (the Info tool).
enum : int { kHitSearchObjects = 8, kHitSearchGrids = 2 };

// A candidate under the point.
struct ToolHit {
    std::int32_t row;  // 0 for a grid cell
    LayerRec* layer;
    TableRec* table;
    int kind;      // kToolHitObject or kToolHitGridCell
    double value;  // a grid cell's value
};

// The reference of a picked object: its layer and table.
struct ObjRef {
    LayerRec* layer;
    TableRec* table;
};

// One step of a window's object search over a rectangle (in rectSys, null:
// the window's pixels): the next object into `object` and its layer and table
// into `ref` (1), or 0 at the end. `first` starts the search; with
// selectionLayerOnly only the layer that holds the selection is searched (all
// when none does); topDown orders the layers from the top one. A layout
// gives the rows of its table (no layer) over a rectangle of its pixels.
Flag16 SearchObjectsAt(SearchCursor* state, PwlWindow* window, MapObject* object, const IntRect* rect,
                       const CoordSysRec* rectSys, int selectionLayerOnly, int withCosmetic, int topDown,
                       int first, ObjRef* ref);
// Every object under the window pixel, the top layer's first. With shift
// only the layer that holds the selection (when one does) is searched. With
// kHitSearchGrids the cells of the grid layers shown there that hold a value
// come in too, each in its layer's place.
int ToolHitSearch(PwlWindow* window, std::vector<ToolHit>* hits, const IntPoint* pixel, int shift,
                  int flags = kHitSearchObjects);
// The value of the grid layer of `ref` under the window pixel: 0 for a layer
// that is no grid, a pixel beyond the grid or a cell without a value.
Flag16 GridValueAtPick(PwlWindow* window, const ObjRef* ref, const IntPoint* pixel, double* value);
// Picks one hit and fetches its object (1), or 0 when nothing lies there.
// With cycle, a pick at the place of the last pick of the window takes the
// hit after it (a double click, eventKind 9, keeps it).
Flag16 ToolPickAt(PwlWindow* window, const IntPoint* pixel, int shift, int cycle, int eventKind, ObjRef* ref,
                  MapObject* object);
// Whether the object (in the coordinates of the layer's table) lies under
// the window pixel within the tolerance in pixels.
Flag16 ObjHitTestDetailed(const CoordTransform* toView, const IntPoint* pixel, const MapObject* object,
                          int tolerance);
// Whether a closed object (region, rectangle, rounded rectangle, ellipse,
// text, layout frame) holds the point, in its table's coordinates; a text
// is tested in its turned box.
Flag16 ObjContainsPoint(const IntPoint* point, const MapObject* object);
// Polylines and regions: the kinds whose nodes the tools walk by section.
Flag16 ObjKindIsPolyOrRegion(int kind);
// Forgets the last pick (a window that closes, a test).
void ToolPickForget(PwlWindow* window);
