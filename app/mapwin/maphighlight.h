#pragma once
// How selected objects and the objects of the editing target are drawn over
// a map: the highlight styles, the highlight of one object and its handles.
// Highlights and handles are drawn inverting (not-xor with the picture), so a
// second identical drawing takes them away again.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/rect.h"
#include "mapwin/mappipeline.h"

struct PwlWindow;
struct MapObject;
struct CoordTransform;
struct IntRect;
struct LayerRec;
struct TableRec;

// The selection's highlight: line pen, no border pen, brush and symbol colour
// from the preferences, the program's own red highlight while they are unset.
void SelectionHighlightStyles(MapRowStyle* out);
// The editing target's styles (the preferences' target styles, or the
// program's own blue ones while they are unset).
void MapTargetHighlightStyles(MapRowStyle* out);
// Draws one object highlighted: points, texts and multipoints as filled boxes
// in the symbol colour, every other kind with the styles (a transparent brush
// made opaque on white).
Flag16 MapDrawHighlight(DrawSurface* window, MapObject* object, const CoordTransform* transform,
                        const MapRowStyle* styles);

// Handle kinds: corners of the view rectangle, a point or text box corner,
// the rotation handle and the end of a text's label line.
enum : std::int16_t {
    kHandleTopLeft = 0,
    kHandleTopRight = 1,
    kHandleBottomLeft = 2,
    kHandleBottomRight = 3,
    kHandleMove = 5,
    kHandleRotate = 6,
    kHandleLabelLine = 10
};
struct ObjHandle {
    std::int16_t kind;
    IntPoint view;  // window pixels
    IntPoint data;  // the object's own coordinates
};
constexpr int kObjHandlesMax = 6;

// The rotation handle's distance from the object: an eighth of an inch.
int HandleOffsetPixels();
// The handles of an object (at most kObjHandlesMax); their number.
int ObjComputeHandles(DrawSurface* window, const MapObject* object, const CoordTransform* transform,
                      ObjHandle* handles);
// The square of a handle: the view point +- size/2, the odd pixel outward.
void HandleRect(const MapObject* object, const ObjHandle* handle, IntRect* rect, int size);
// Solid black squares (the rotation handle an oval); a handle on the same
// pixels as an earlier one is drawn once.
void ObjDrawHandles(DrawSurface* window, const MapObject* object, const CoordTransform* transform);

// Feedback drawing: not-xor and clipped to the client area (on), or copy and no clip.
void FeedbackDrawMode(DrawSurface* window, int on);

// Highlight modes: with handles, with the reshape node markers, plain.
enum : int { kHighlightHandles = 0, kHighlightNodes = 1, kHighlightPlain = 2 };
// Draws an object as selected, inverting; not editable is always plain.
// Points show only their handle in the handle and node modes.
Flag16 ObjDrawSelected(DrawSurface* window, MapObject* object, const CoordTransform* transform, int editable,
                       int mode, const MapRowStyle* styles);
Flag16 ObjDrawSelectedDefault(DrawSurface* window, MapObject* object, const CoordTransform* transform,
                              int editable, int mode);
// One selected object of a layer drawn over a map window when it lies in the
// client area (a label by the box it keeps in pixels, anything else by its
// bounds): with its handles, or its nodes in reshape mode, when it may be
// edited (a label, or an object of the editable layer).
Flag16 ObjDrawInWindow(PwlWindow* window, LayerRec* layer, TableRec* table, MapObject* object);
