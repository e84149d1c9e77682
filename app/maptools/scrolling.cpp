// Scrolling moves the view by whole pixels: the map rectangle under the
// client area shifted by the offset becomes the view, and the window draws
// its picture again.
#include "maptools/scrolling.h"

#include <algorithm>
#include <cstdlib>

#include "mapwin/maprec.h"
#include "mapwin/mapscroll.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "winkinds/winkind.h"

namespace {

// Reduces scroll requests to a pixel offset, which Shift turns into a new map rectangle for
// MapWinSetView. Shift puts savedView back as it was, so the callers set it: WinHandleScroll to
// the view before its one scroll, AutoscrollEnd to the view at the start of the drag. Autoscroll
// has one shared record and so follows one drag at a time, from AutoscrollBegin through
// AutoscrollDo or AutoscrollStep to AutoscrollEnd.
constexpr int kScrollVertical = 11, kScrollHorizontal = 12;

// A null window means that no drag is followed; the step and end functions then return 0. The
// inner rectangle and the steps are in client pixels and are measured once, at the start of the
// drag.
struct Autoscroll {
    PwlWindow* window = nullptr;
    IntRect inner{};
    int stepH = 0, stepV = 0;
    // Sums of the steps, kept with their signs: 16 out and 16 back give 0, and AutoscrollEnd then
    // leaves savedView alone.
    int totalH = 0, totalV = 0;
    DRect startView{};
};
Autoscroll gAuto;

bool HasScrollSettings(PwlWindow* window) {
    const int kind = MapUiWindowKind(window);
    return (kind == kWinKindMap || kind == kWinKindCartLegend) && MapWinFromWindow(window);
}

int Clamp16(int v) {
    return std::clamp(v, -32768, 32767);
}

// The view under the client area moved by (dh, dv) pixels.
bool ShiftedView(PwlWindow* window, const MapWinRec* rec, int dh, int dv, DRect* out) {
    int w = 0, h = 0;
    MapUiClientSize(window, &w, &h);
    if (w <= 0 || h <= 0) return false;
    DPoint a{}, b{};
    // Moving the picture right uncovers map on the left: with a width of 400 and dh 40, pixels -40
    // to 360 become the view.
    MapWinPixelToMap(rec->content, -dh, -dv, &a);
    // The upper pixel corner has the larger map y, so the two corners are sorted into low and high
    // values below.
    MapWinPixelToMap(rec->content, w - dh, h - dv, &b);
    *out = DRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return true;
}

bool Shift(PwlWindow* window, MapWinRec* rec, int dh, int dv, int redraw) {
    DRect r{};
    if (!rec || !ShiftedView(window, rec, dh, dv, &r)) return false;
    // The previous view is the caller's to keep.
    const DRect previous = rec->content->savedView;
    const Flag16 ok = MapWinSetView(rec, &r, redraw, 0);
    rec->content->savedView = previous;
    return ok != 0;
}

}  // namespace

void WinSetSmartPan(PwlWindow* window, int on) {
    if (HasScrollSettings(window)) MapWinFromWindow(window)->smartPan = on ? 1 : 0;
}

Flag16 WinSmartPanOn(PwlWindow* window) {
    return HasScrollSettings(window) && MapWinFromWindow(window)->smartPan ? 1 : 0;
}

void WinSetAutoscroll(PwlWindow* window, int on) {
    if (HasScrollSettings(window)) MapWinFromWindow(window)->autoscroll = on ? 1 : 0;
}

Flag16 WinAutoscrollOn(PwlWindow* window) {
    return HasScrollSettings(window) && MapWinFromWindow(window)->autoscroll ? 1 : 0;
}

Flag16 MapWinScrollApply(MapWinRec* view, int dv, PwlWindow* window, int dh) {
    return Shift(window, view, dh, dv, 0) ? 1 : 0;
}

Flag16 MapWinScrollPixels(PwlWindow* window, MapWinRec* view, int dh, int dv) {
    return MapWinScrollApply(view, dv, window, dh);
}

Flag16 MapWinScrollTo(PwlWindow* window, MapWinRec* view, const IntRect*, int dh, int dv, int) {
    // The whole picture is drawn again: the window keeps no copy to move.
    return Shift(window, view, Clamp16(dh), Clamp16(dv), 1) ? 1 : 0;
}

void WinHandleScroll(PwlWindow* window, PwlEvent* event, MapWinRec* view, Flag16* scrolled) {
    if (scrolled) *scrolled = 0;
    if (!window || !event || !view) return;
    const int kind = MapUiEventKind(event);
    if (kind != kScrollVertical && kind != kScrollHorizontal) return;
    int w = 0, h = 0, code = 0, position = 0;
    MapUiClientSize(window, &w, &h);
    MapUiEventScroll(event, &code, &position);
    const int size = kind == kScrollVertical ? h : w;
    int amount = ScrollBarStep(code, size);
    switch (code) {
        // Position 4096 is the fraction 0.25, on a horizontal bar a quarter of the way from
        // originX. The amount brings that place to the middle of the window: if it lies at pixel
        // 500 and the window is 400 wide, 200 - 500 = -300 moves the picture left.
        case 5: {
            // The thumb's place in the whole extent (0 to 16384) as a pixel of the view.
            const MapScrollState& s = view->scroll;
            const double fraction = std::clamp(position, 0, 16384) / 16384.0;
            DPoint centre{}, thumb{};
            MapWinPixelToMap(view->content, w / 2.0, h / 2.0, &centre);
            // The coordinate across the bar stays at the centre; one bar moves one axis.
            thumb = centre;
            // The vertical bar counts from the top: position 0 is originY + height, 16384 is
            // originY.
            if (kind == kScrollVertical)
                thumb.y = s.originY + s.height - fraction * s.height;
            else
                thumb.x = s.originX + fraction * s.width;
            double ph = 0, pv = 0;
            MapWinMapToPixel(view->content, &thumb, &ph, &pv);
            amount = kind == kScrollVertical ? h / 2 - static_cast<int>(pv) : w / 2 - static_cast<int>(ph);
            break;
        }
        default:
            break;
    }
    // Returns before savedView is touched, so a scroll that moves nothing does not replace the
    // previous view.
    if (amount == 0) return;
    const int dh = kind == kScrollHorizontal ? amount : 0, dv = kind == kScrollVertical ? amount : 0;
    // Copied now, because the scroll changes the view; it is stored after a successful scroll.
    const DRect before = view->content->view;
    if (!MapWinScrollTo(window, view, nullptr, dh, dv, 0)) return;
    view->content->savedView = before;
    if (scrolled) *scrolled = 1;
}

void AutoscrollBegin(PwlWindow* window, MapWinRec* view) {
    // Reset even when the window does not autoscroll, so an earlier unfinished drag cannot go on
    // here.
    gAuto = Autoscroll{};
    if (!window || !view || !view->autoscroll) return;
    int w = 0, h = 0;
    MapUiClientSize(window, &w, &h);
    gAuto.window = window;
    gAuto.inner = IntRect{2, 2, w - 2, h - 2};
    // A 25th of the client size, 16 pixels for a width of 400. Below 25 pixels the step is 0 and
    // that axis stays still.
    gAuto.stepH = w / 25;
    gAuto.stepV = h / 25;
    gAuto.startView = view->content->view;
}

Flag16 AutoscrollNeeded(PwlWindow* window, const PwlEvent* event) {
    if (!window || window != gAuto.window || !event || MapUiEventKind(event) != kMapUiMouseMove) return 0;
    int h = 0, v = 0;
    MapUiEventMouse(event, &h, &v);
    const IntRect& r = gAuto.inner;
    // The right and lower bounds count as outside: with a width of 400 the mouse is inside from 2
    // to 397.
    return h < r.x1 || v < r.y1 || h >= r.x2 || v >= r.y2 ? 1 : 0;
}

Flag16 AutoscrollStep(PwlWindow* window, MapWinRec*, const PwlEvent* event, int* dh, int* dv) {
    if (dh) *dh = 0;
    if (dv) *dv = 0;
    if (!AutoscrollNeeded(window, event)) return 0;
    int h = 0, v = 0;
    MapUiEventMouse(event, &h, &v);
    const IntRect& r = gAuto.inner;
    // The picture moves toward the mouse.
    const int sh = h < r.x1 ? gAuto.stepH : h >= r.x2 ? -gAuto.stepH : 0;
    const int sv = v < r.y1 ? gAuto.stepV : v >= r.y2 ? -gAuto.stepV : 0;
    if (sh == 0 && sv == 0) return 0;
    gAuto.totalH += sh;
    gAuto.totalV += sv;
    if (dh) *dh = sh;
    if (dv) *dv = sv;
    return 1;
}

Flag16 AutoscrollDo(PwlWindow* window, MapWinRec* view, const PwlEvent* event, int* dh, int* dv) {
    int sh = 0, sv = 0;
    if (!AutoscrollStep(window, view, event, &sh, &sv)) {
        if (dh) *dh = 0;
        if (dv) *dv = 0;
        return 0;
    }
    if (dh) *dh = sh;
    if (dv) *dv = sv;
    return MapWinScrollTo(window, view, nullptr, sh, sv, 1);
}

Flag16 AutoscrollEnd(PwlWindow* window, MapWinRec* view, int) {
    // A release in another window leaves the record of the running drag as it is.
    if (!window || window != gAuto.window) return 0;
    const bool moved = gAuto.totalH != 0 || gAuto.totalV != 0;
    // The previous view is where the drag began.
    if (moved && view) view->content->savedView = gAuto.startView;
    gAuto = Autoscroll{};
    return moved ? 1 : 0;
}
