#pragma once
// The least of the window services that the table engine's search cursor
// needs before the window layer exists: a window's repaint area and the
// start-up setting "MBRExtraPoints".
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "geometry/rect.h"

// A document window as far as repainting goes: the rectangles (window
// pixels) of its update region.
struct WindowRec {
    std::vector<PwlRect> update;
};

// True when the rectangle touches the area being repainted (closed edges).
Flag16 WinRectInUpdate(const WindowRec* window, const PwlRect* rect);
void WinSetUpdateRegion(WindowRec* window, const PwlRect* rects, int count);

// The "MBRExtraPoints" setting in typographic points (default 18), read from
// the common settings key on first use; the start-up reading sets it again.
std::int32_t StartupMbrExtraPoints();
void SetStartupMbrExtraPoints(std::int32_t points);
