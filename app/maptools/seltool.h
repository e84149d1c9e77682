#pragma once
// The select tool outside reshape mode: a click selects (Shift adds or takes
// away, Ctrl cycles), a drag on a selected object moves the selection, a
// drag on a corner handle resizes it, on the rotation handle rotates it, and
// Ctrl with an arrow key nudges it by a pixel (ten with Shift).
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct PwlEvent;

// The tool's handler: button down, move and up, and the nudge keys.
void SelectToolEvent(PwlWindow* window, PwlEvent* event);
// Whether the select tool holds a drag in the window; the drag's end without
// an edit (null: in any window).
Flag16 SelectToolDragging(PwlWindow* window);
void SelectToolAbort(PwlWindow* window);

// The extent of the window's selected objects in their layer's coordinates
// and in window pixels; the number of objects.
int SelectionExtentOnWindow(PwlWindow* window, IntRect* mapRect, IntRect* deviceRect);
// The angle (tenths of a degree, 0..3599) of a turn about the centre that
// takes the press point to the pointer, added to the start angle; with snap
// a multiple of 45 degrees.
int RotationAngle(const DPoint* centre, const IntPoint* point, const IntPoint* press, int startAngle,
                  int snap);
// A region of the box's four corners turned by the angle about the centre
// (the box's centre when null), in window pixels. The caller frees it.
MemHandle RotatedBoxObject(const DRect* box, int angle, const DPoint* centre);
// The corner a resize drag gives: the anchor is the corner opposite the
// moved one (or, from the centre, its mirror about the centre); the box
// scales with the pointer's distance from the anchor (dx, dy: the pointer's
// offset from the press); keepAspect keeps the box's proportions.
IntPoint ResizeConstrain(const IntPoint* point, IntPoint* anchor, const IntRect* box, int* code, int dx,
                         int dy, int keepAspect, int fromCentre);
