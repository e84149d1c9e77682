#pragma once
// The tools that change or measure the view rather than the data: zoom in
// and out by a click or a dragged rectangle, the grabber that drags the view,
// and the ruler that measures a chain of clicked points in the ruler window.
#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct PwlEvent;

enum : int { kToolIdZoomIn = 10, kToolIdZoomOut = 11, kToolIdRuler = 16, kToolIdGrabber = 19 };

// Zoom tools 10 and 11.
void ZoomToolEvent(PwlWindow* window, PwlEvent* event, int tool);
// The window a zoom drag runs in, or null.
PwlWindow* ZoomDragWindow();
// Zooms about p by the tool's factor (out doubles the width, in halves it),
// or to the rectangle of p and q when q is given.
Flag16 ZoomApply(PwlWindow* window, const IntPoint* p, const IntPoint* q, int tool);
// A drag of (dx, dy) pixels counts as a click when both extents stay below a
// tenth of an inch at the screen's resolution.
Flag16 ZoomDragIsClick(int dx, int dy, int dpiX, int dpiY);

// The grabber (19).
void GrabberToolEvent(PwlWindow* window, PwlEvent* event);
// The total offset while the grabber drags in the window (1), else 0.
Flag16 ToolDragOffset(PwlWindow* window, int* dx, int* dy);

// The ruler's step for a tool's mouse or key event; 1 when the event was a
// key the ruler took. Nothing happens while the ruler window is closed,
// except for the ruler tool itself, which opens it on its first click.
Flag16 RulerTrack(PwlWindow* window, PwlEvent* event, int tool);
// Whether the ruler is measuring (between its first press and its end).
Flag16 RulerTracking();

// Ends every drag of these tools in the window (null: any), restoring the view.
void ViewToolsAbort(PwlWindow* window);
