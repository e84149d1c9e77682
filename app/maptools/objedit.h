#pragma once
// The edits of selected objects by their handles: a move, a resize by a
// corner, a rotation about a centre, written back into their rows with the
// edit code of the change (the first object carries it, so that Undo takes
// the whole change back).
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct MapObject;
struct LayerRec;
struct TableRec;
struct CoordTransform;

// Edit codes of the handle edits.
enum : int { kEditCodeMove = 11, kEditCodeResize = 12, kEditCodeRotate = 28 };

// Maps an object linearly from its bounding rectangle onto the rectangle.
Flag16 ObjFitToRect(MapObject* object, const IntRect* rect);
// Rebuilds a point, line or arc from two points: the bounds span newA and
// newB; a line keeps its direction (its end at oldA goes to newA).
void ObjSetTwoPointGeometry(MapObject* object, const IntPoint* newA, const IntPoint* oldA,
                            const IntPoint* newB);
// One handle edit of one object. Points are in the object's coordinates:
// a move goes from a to a2; a resize maps the rectangle (a, b) onto
// (a2, b2) through `linear`; a rotation turns by `angle` tenths of a degree
// about b2 (a text takes the angle as its own).
Flag16 ObjApplyHandleEdit(PwlWindow* window, MapObject* object, LayerRec* layer, TableRec* table, int kind,
                          const IntPoint* a, const IntPoint* a2, const IntPoint* b, const IntPoint* b2,
                          const CoordTransform* linear, int angle);
// The handle edit applied to every selected object of the window, each stored
// back into its row; 1 when every object was stored.
Flag16 SelectionEditByHandle(PwlWindow* window, int kind, const IntPoint* a, const IntPoint* a2,
                             const IntPoint* b, const IntPoint* b2, int angle);
// Whether a corner of the rectangle moved by (dx, dy) leaves the range of
// coordinates.
Flag16 RectOffsetOutOfRange(const IntRect* rect, std::int32_t dx, std::int32_t dy);
