#pragma once
// What the select and reshape tools find under the pointer: first a handle
// of a selected object (a corner, the rotation handle, a node, a segment or
// the centroid), then any object. The walk over the selected objects of a
// window serves the edits of the selection as well.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "geometry/rect.h"
#include "maptools/toolpick.h"
#include "tables/searchcursor.h"

struct PwlWindow;
struct LayerRec;
struct TableRec;
struct MapObject;

// Pick codes: 0 to 3 a corner handle (resize), 4 an object not selected, 5 a
// selected object or a move handle, 6 the rotation handle, 7 a node and 8 a
// segment in reshape mode, 9 the centroid handle, 10 a text's label-line end.
enum : int {
    kPickObject = 4,
    kPickSelected = 5,
    kPickRotate = 6,
    kPickNode = 7,
    kPickSegment = 8,
    kPickCentroid = 9,
    kPickLabelLine = 10
};

struct ToolPickResult {
    int code;
    int section;
    std::int32_t node;  // the node, or a segment's end node
    IntPoint device;    // the pointer in window pixels
    IntPoint data;      // the handle, node or picked point in the object's coordinates
};

// The walk over the selected objects of a window: the rows of the layer that
// holds the selection, taken when the walk begins.
struct SelectionWalk {
    SearchCursor cursor{};
    bool open = false;
    LayerRec* layer = nullptr;
    TableRec* table = nullptr;
    std::vector<std::int32_t> rows;
    std::size_t next = 0;
};
// The next selected object (first: from the start); 0 at the end. A null
// object closes the walk. With selectableOnly a layer that may not be
// selected at the zoom gives nothing.
Flag16 SelectionFetchNextObject(SelectionWalk* walk, PwlWindow* window, MapObject* object, ObjRef* ref,
                                int first, int selectableOnly, std::int32_t* row);

// The handles of one object under the device point: outside reshape mode the
// handles that the highlight draws, in reshape mode the centroid, the nodes
// or (with segments) the segments.
Flag16 ObjHandleHitTest(PwlWindow* window, const MapObject* object, LayerRec* layer, const IntPoint* device,
                        int reshape, int segments, ToolPickResult* out);
// The first selected object whose handle lies under the point, copied out.
Flag16 SelectedHandleHit(PwlWindow* window, const IntPoint* device, ObjRef* ref, MapObject* object,
                         ToolPickResult* out);
// A handle of the selection, else the object under the point (Ctrl cycles).
Flag16 ToolSearchPick(PwlWindow* window, const IntPoint* device, int shift, int ctrl, int eventKind,
                      ObjRef* ref, MapObject* object, ToolPickResult* out);
