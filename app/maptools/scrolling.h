#pragma once
// Scrolling map windows by whole pixels: the scroll bars, the arrow keys,
// the programs' pans and autoscroll while a tool drags near the edge; the
// smart-pan and autoscroll settings of the window.
#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct PwlEvent;
struct MapWinRec;

// The two settings of map and cartographic legend windows; 0 for others.
void WinSetSmartPan(PwlWindow* window, int on);
Flag16 WinSmartPanOn(PwlWindow* window);
void WinSetAutoscroll(PwlWindow* window, int on);
Flag16 WinAutoscrollOn(PwlWindow* window);

// Shifts the view by (dh, dv) pixels (positive: the picture moves right and
// down) without touching the screen.
Flag16 MapWinScrollApply(MapWinRec* view, int dv, PwlWindow* window, int dh);
Flag16 MapWinScrollPixels(PwlWindow* window, MapWinRec* view, int dh, int dv);
// Scrolls by a pixel offset (clamped to 16 bits) and brings the screen up to
// date; `rect` is the part of the window that moves (null: all of it).
Flag16 MapWinScrollTo(PwlWindow* window, MapWinRec* view, const IntRect* rect, int dh, int dv, int full);
// A scroll-bar event (kind 11 vertical, 12 horizontal): a line is a tenth of
// the view, a page nine tenths. `scrolled` tells whether the view moved.
void WinHandleScroll(PwlWindow* window, PwlEvent* event, MapWinRec* view, Flag16* scrolled);

// Autoscroll of one drag in one window: begun at the press, stepped on
// moves outside the view shrunk by 2 pixels, ended at the release.
void AutoscrollBegin(PwlWindow* window, MapWinRec* view);
Flag16 AutoscrollNeeded(PwlWindow* window, const PwlEvent* event);
Flag16 AutoscrollStep(PwlWindow* window, MapWinRec* view, const PwlEvent* event, int* dh, int* dv);
Flag16 AutoscrollDo(PwlWindow* window, MapWinRec* view, const PwlEvent* event, int* dh, int* dv);
Flag16 AutoscrollEnd(PwlWindow* window, MapWinRec* view, int notify);
