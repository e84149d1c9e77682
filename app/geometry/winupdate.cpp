/*
 * Tests rectangles against a window's repaint area and keeps one start-up setting, read from the
 * registry once at most.
 */
#include "geometry/winupdate.h"

#include "core/registry.h"

namespace {
bool gMbrRead = false;
std::int32_t gMbrPoints = 18;
}  // namespace

Flag16 WinRectInUpdate(const WindowRec* window, const PwlRect* rect) {
    if (!window || !rect) return 0;
    for (const PwlRect& u : window->update) {
        // Shared edges count as touching, so the comparisons include equality.
        if (rect->left <= u.right && u.left <= rect->right && rect->top <= u.bottom && u.top <= rect->bottom)
            return 1;
    }
    return 0;
}

void WinSetUpdateRegion(WindowRec* window, const PwlRect* rects, int count) {
    if (!window) return;
    window->update.assign(rects, rects + (count > 0 ? count : 0));
}

std::int32_t StartupMbrExtraPoints() {
    if (!gMbrRead) {
        // Set before reading, so a missing or out-of-range value is not looked up again; values
        // outside 0 to 1000 give 18.
        gMbrRead = true;
        PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, 18, "MBRExtraPoints",
                            kRegReadNumber);
        std::int32_t v = ReadRegistryValue(nullptr, 0);
        gMbrPoints = v >= 0 && v <= 1000 ? v : 18;
    }
    return gMbrPoints;
}

void SetStartupMbrExtraPoints(std::int32_t points) {
    gMbrRead = true;
    gMbrPoints = points;
}
