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

// A candidate under the point.
struct ToolHit {
    std::int32_t row;
    LayerRec* layer;
    TableRec* table;
    int kind;  // 3 a map object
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
// when none does); topDown orders the layers from the top one.
Flag16 SearchObjectsAt(SearchCursor* state, PwlWindow* window, MapObject* object, const IntRect* rect,
                       const CoordSysRec* rectSys, int selectionLayerOnly, int withCosmetic, int topDown,
                       int first, ObjRef* ref);
// Every object under the window pixel, the top layer's first. With shift
// only the layer that holds the selection (when one does) is searched.
int ToolHitSearch(PwlWindow* window, std::vector<ToolHit>* hits, const IntPoint* pixel, int shift);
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
