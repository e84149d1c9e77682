// Scrolling a layout: its scroll bars show where the view lies on the
// pages, and the bars, the arrow keys and Ctrl with the wheel move the view
// by whole pixels, never past the pages' edges, with the rulers in step.
// While a tool drags near the window's edge the view follows the mouse.
#include <algorithm>
#include <cmath>

#include "docwins/layout.h"
#include "docwins/layoutsys.h"
#include "frame/notify.h"
#include "frame/winwrap.h"
#include "mapwin/mapscroll.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// The layout's autoscroll of one drag.
struct LayoutAutoscroll {
    PwlWindow* window = nullptr;
    IntRect inner{};
    int stepH = 0, stepV = 0;
    int totalH = 0, totalV = 0;
    DRect startView{};
};
LayoutAutoscroll gLayoutAuto;

// The whole extent in pixels of the view area.
IntRect LayoutExtentPixels(const LayoutRec* layout) {
    double l = 0, t = 0, r = 0, b = 0;
    const DPoint tl{layout->whole.x1, layout->whole.y1}, br{layout->whole.x2, layout->whole.y2};
    LayoutInchesToPixel(layout, &tl, &l, &t);
    LayoutInchesToPixel(layout, &br, &r, &b);
    return IntRect{
        static_cast<int>(std::lround(std::min(l, r))), static_cast<int>(std::lround(std::min(t, b))),
        static_cast<int>(std::lround(std::max(l, r))), static_cast<int>(std::lround(std::max(t, b)))};
}

// The offsets kept within the pages: the page never leaves an edge of the
// view area it covers, and a page smaller than the area does not move.
void LayoutBoundScroll(const LayoutRec* layout, const IntRect& area, int* dh, int* dv) {
    const IntRect e = LayoutExtentPixels(layout);
    *dh = std::clamp(*dh, std::min(0, area.x2 - e.x2), std::max(0, area.x1 - e.x1));
    *dv = std::clamp(*dv, std::min(0, area.y2 - e.y2), std::max(0, area.y1 - e.y1));
}

int LayoutClamp16(int v) {
    return std::clamp(v, -32768, 32767);
}

}  // namespace

void LayoutUpdateScrollBars(PwlWindow* window, LayoutRec* layout) {
    if (!window || !layout) return;
    MapScrollBars bars{};
    ScrollBarsOfView(layout->whole, layout->view, nullptr, &bars);
    for (int bar = 0; bar < 2; ++bar) LayoutSysSetScrollBar(window, bar, bars.range[bar], bars.position[bar]);
}

Flag16 LayoutScrollApply(PwlWindow* window, LayoutRec* layout, int dh, int dv) {
    if (!window || !layout || (dh == 0 && dv == 0)) return 0;
    const IntRect area = LayoutViewArea(window, layout);
    DPoint a{}, b{};
    LayoutPixelToInches(layout, area.x1 - dh, area.y1 - dv, &a);
    LayoutPixelToInches(layout, area.x2 - dh, area.y2 - dv, &b);
    const DRect v{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    // The previous view is the caller's to keep.
    const DRect previous = layout->previous;
    const Flag16 ok = LayoutSetViewRect(window, layout, &v, 0, 0);
    layout->previous = previous;
    return ok;
}

void LayoutScrollRulers(PwlWindow* window, LayoutRec* layout, int dh, int dv) {
    if (!window || !layout || !layout->ruler) return;
    int w = 0, h = 0;
    LayoutSysClientSize(window, &w, &h);
    // The window keeps no copy of its rulers to move: the strips of the
    // axes that moved are drawn again from the new view.
    if (dh != 0) {
        const IntRect strip{layout->bandWidth, 0, w, layout->bandHeight};
        LayoutSysInvalidate(window, &strip);
    }
    if (dv != 0) {
        const IntRect strip{0, layout->bandHeight, layout->bandWidth, h};
        LayoutSysInvalidate(window, &strip);
    }
}

Flag16 LayoutScrollBy(PwlWindow* window, LayoutRec* layout, int dh, int dv) {
    if (!window || !layout) return 0;
    const IntRect area = LayoutViewArea(window, layout);
    dh = LayoutClamp16(dh);
    dv = LayoutClamp16(dv);
    LayoutBoundScroll(layout, area, &dh, &dv);
    if (dh == 0 && dv == 0) return 0;
    const DRect before = layout->view;
    if (!LayoutScrollApply(window, layout, dh, dv)) return 0;
    layout->previous = before;
    // The page moves under the view area; the rulers move with it.
    LayoutSysInvalidate(window, &area);
    const bool offset = area.x1 != 0 || area.y1 != 0;
    if (offset) LayoutScrollRulers(window, layout, dh, dv);
    LayoutUpdateMenus(layout, window);
    NotifyWindowChanged(window);
    return 1;
}

void LayoutHandleScroll(PwlWindow* window, PwlEvent* event, Flag16* scrolled) {
    if (scrolled) *scrolled = 0;
    LayoutRec* layout = LayoutFromWindow(window);
    if (!layout || !event || (event->kind != kPwlEvVScroll && event->kind != kPwlEvHScroll)) return;
    const bool vertical = event->kind == kPwlEvVScroll;
    const IntRect area = LayoutViewArea(window, layout);
    const int size = vertical ? area.y2 - area.y1 : area.x2 - area.x1;
    int amount = ScrollBarStep(event->scroll.code, size);
    switch (event->scroll.code) {
        case 5: {
            // The thumb's place (0 to 16384) in the pages as a pixel of the view area.
            ViewRec view{};
            MapScrollBars bars{};
            ScrollBarsOfView(layout->whole, layout->view, &view, &bars);
            const int p = std::clamp<int>(event->scroll.position, 0, kScrollRange);
            const int positions[2] = {vertical ? bars.position[0] : p, vertical ? p : bars.position[1]};
            double point[2] = {};
            ViewPointFromScroll(positions, point, &view);
            const DPoint thumb{point[0], point[1]};
            double ph = 0, pv = 0;
            LayoutInchesToPixel(layout, &thumb, &ph, &pv);
            amount = vertical ? (area.y1 + area.y2) / 2 - static_cast<int>(std::lround(pv))
                              : (area.x1 + area.x2) / 2 - static_cast<int>(std::lround(ph));
            break;
        }
        default:
            break;
    }
    if (amount == 0) {
        // The bar goes back to where the view is.
        LayoutUpdateScrollBars(window, layout);
        return;
    }
    const Flag16 moved = LayoutScrollBy(window, layout, vertical ? 0 : amount, vertical ? amount : 0);
    if (!moved) LayoutUpdateScrollBars(window, layout);
    if (scrolled) *scrolled = moved;
}

void LayoutAutoscrollBegin(PwlWindow* window, LayoutRec* layout) {
    gLayoutAuto = LayoutAutoscroll{};
    if (!window || !layout || !layout->autoscroll) return;
    const IntRect area = LayoutViewArea(window, layout);
    gLayoutAuto.window = window;
    gLayoutAuto.inner = IntRect{area.x1 + 2, area.y1 + 2, area.x2 - 2, area.y2 - 2};
    gLayoutAuto.stepH = (area.x2 - area.x1) / 25;
    gLayoutAuto.stepV = (area.y2 - area.y1) / 25;
    gLayoutAuto.startView = layout->view;
}

Flag16 LayoutAutoscrollDo(PwlWindow* window, LayoutRec* layout, int h, int v, int* dh, int* dv) {
    *dh = *dv = 0;
    if (!window || window != gLayoutAuto.window || !layout) return 0;
    const IntRect& r = gLayoutAuto.inner;
    // The page moves toward the mouse.
    int sh = h < r.x1 ? gLayoutAuto.stepH : h >= r.x2 ? -gLayoutAuto.stepH : 0;
    int sv = v < r.y1 ? gLayoutAuto.stepV : v >= r.y2 ? -gLayoutAuto.stepV : 0;
    LayoutBoundScroll(layout, LayoutViewArea(window, layout), &sh, &sv);
    if (sh == 0 && sv == 0) return 0;
    const DRect previous = layout->previous;
    if (!LayoutScrollBy(window, layout, sh, sv)) return 0;
    layout->previous = previous;
    gLayoutAuto.totalH += sh;
    gLayoutAuto.totalV += sv;
    *dh = sh;
    *dv = sv;
    return 1;
}

Flag16 LayoutAutoscrollEnd(PwlWindow* window, LayoutRec* layout) {
    if (!window || window != gLayoutAuto.window) return 0;
    const bool moved = gLayoutAuto.totalH != 0 || gLayoutAuto.totalV != 0;
    // The previous view is where the drag began.
    if (moved && layout) {
        layout->previous = gLayoutAuto.startView;
        LayoutUpdateMenus(layout, window);
    }
    gLayoutAuto = LayoutAutoscroll{};
    return moved ? 1 : 0;
}
