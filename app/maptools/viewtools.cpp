/*
 * Turns the mouse and key events of map windows into zooming, dragging the view and measuring with
 * the ruler. Each of the three keeps one static state whose window pointer is null while it is
 * idle, so a press starts it and events from other windows are turned away. Moves draw temporary
 * feedback that must be taken off before the state changes. The ending functions do that, let the
 * mouse go and reset the state, and the zoom and drag tools copy what they need first and set the
 * new view afterwards. ViewToolsAbort ends any of them without a view change.
 */
#include "maptools/viewtools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "draw/textbox.h"
#include "frame/drawredraw.h"
#include "frame/floatwin.h"
#include "frame/notify.h"
#include "frame/offscreen.h"
#include "frame/winwrap.h"
#include "maptools/feedback.h"
#include "maptools/tools.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "mapwin/ruler.h"
#include "winkinds/winkind.h"

namespace {

constexpr int kKeyBackspace = 8;
constexpr int kViewEvKey = 10;  // the window layer's key event

// `press` and `current` are opposite corners in window pixels. While `shown` is true they must
// stay as drawn, because the box is removed by drawing the same rectangle again.
struct ZoomDrag {
    PwlWindow* window = nullptr;
    int tool = kToolIdZoomIn;
    IntPoint press{}, current{};
    bool shown = false;  // the rectangle is on the window
};
ZoomDrag gZoom;

// `current` minus `press` is the distance the pixels have been scrolled so far, which can lag
// behind the pointer when a step is clamped.
struct GrabDrag {
    PwlWindow* window = nullptr;
    IntPoint press{}, current{};
};
GrabDrag gGrab;

struct RulerTrackState {
    PwlWindow* window = nullptr;
    IntPoint last{};     // the last fixed point in window pixels
    IntPoint pointer{};  // where the drawn segment ends
    bool segment = false;
};
RulerTrackState gTrack;

void ZoomHideBox() {
    if (!gZoom.shown) return;
    DrawFeedbackRect(gZoom.window, &gZoom.press, &gZoom.current);
    gZoom.shown = false;
}

IntPoint ViewEventPoint(PwlEvent* event) {
    int h = 0, v = 0;
    MapUiEventMouse(event, &h, &v);
    return IntPoint{h, v};
}

// The reset comes last, since hiding the box and restoring the cursor still need the window,
// corners and tool.
void ZoomEnd() {
    ZoomHideBox();
    if (gZoom.window) ToolSetCursor(gZoom.window, gZoom.tool, 0, 0);
    gZoom = ZoomDrag{};
}

void GrabEnd() {
    if (gGrab.window) ToolSetCursor(gGrab.window, kToolIdGrabber, 0, 0);
    gGrab = GrabDrag{};
}

// The view of a map moved by a pixel offset: the content follows the pointer,
// so the centre goes the other way. The pixels already went with the
// pointer: the window's picture goes the same way first, so that the
// offset the drag left on it is not applied a second time over the new view.
void GrabMoveView(PwlWindow* w, int dx, int dy) {
    MapWinRec* map = MapWinFromWindow(w);
    // A press and release in one place moves nothing, so the view is not set again.
    if (!map || (dx == 0 && dy == 0)) return;
    WinScrollAndUpdate(w, nullptr, std::clamp(dx, -32768, 32767), std::clamp(dy, -32768, 32767));
    IntRect c{};
    MapWinClientRect(w, &c);
    DPoint centre{};
    // In a client area of 400 by 300 a drag by 50, -20 makes the map point at pixel 150, 170 the
    // new centre. The zoom width is passed on unchanged.
    MapWinPixelToMap(map->content, (c.x1 + c.x2) / 2.0 - dx, (c.y1 + c.y2) / 2.0 - dy, &centre);
    MapWinSetViewByCenter(map, &centre, map->content->zoom, 1, 1);
    NotifyWindowChanged(w);
}

void RulerHideSegment() {
    if (!gTrack.segment || !gTrack.window) return;
    DrawRulerSegment(gTrack.window, &gTrack.last, &gTrack.pointer);
    gTrack.segment = false;
}

// The loose segment goes first, while the state still tells where it was drawn. The measured
// points are then cleared, and the ruler window, if there is one, is redrawn.
void RulerFinish() {
    RulerHideSegment();
    if (gTrack.window) ToolSetCursor(gTrack.window, kToolIdRuler, 0, 0);
    RulerClear();
    if (PwlWindow* r = RulerWindow()) MapUiInvalidate(r);
    gTrack = RulerTrackState{};
}

DPoint ViewMapPointAt(MapWinRec* map, const IntPoint& p) {
    DPoint d{};
    MapWinPixelToMap(map->content, p.x, p.y, &d);
    return d;
}

}  // namespace

// Both directions must stay under a tenth of an inch. At 96 dots per inch 9 pixels (0.094) are
// still a click and 10 (0.104) are a drag. A resolution of 0 or less counts as 96, which also
// avoids dividing by zero.
Flag16 ZoomDragIsClick(int dx, int dy, int dpiX, int dpiY) {
    const double ix = std::abs(dx) / static_cast<double>(dpiX > 0 ? dpiX : 96);
    const double iy = std::abs(dy) / static_cast<double>(dpiY > 0 ? dpiY : 96);
    return ix < 0.1 && iy < 0.1 ? 1 : 0;
}

PwlWindow* ZoomDragWindow() {
    return gZoom.window;
}

// Two points set the view from the box between them. One point is a click: it becomes the centre,
// and a view 8 wide becomes 4 wide, or 16 with the zoom out tool.
Flag16 ZoomApply(PwlWindow* window, const IntPoint* p, const IntPoint* q, int tool) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !p) return 0;
    if (q) {
        IntRect r{p->x, p->y, q->x, q->y};
        return MapWinSetViewFromTool(map, &r, tool);
    }
    const double factor = tool == kToolIdZoomOut ? 2.0 : 0.5;
    double width = map->content->zoom * factor;
    // A width of zero could not grow by doubling, so a tiny one in proportion to the view's left
    // edge replaces it: -2000000 gives 0.000000002.
    if (width == 0) width = std::fabs(map->content->view.x1) * 1e-15;
    const DPoint centre = ViewMapPointAt(map, *p);
    return MapWinSetViewByCenter(map, &centre, width, 1, 1);
}

void ZoomToolEvent(PwlWindow* window, PwlEvent* event, int tool) {
    const int kind = MapUiEventKind(event);
    if (kind == kMapUiMouseDown) {
        // There is one state for all windows, so a drag whose release never arrived is closed
        // before the new one overwrites it.
        if (gZoom.window) ZoomEnd();
        // Pending painting is finished before any feedback is drawn, so that it does not later
        // paint over part of the box.
        WinUpdateNow(window);
        gZoom.window = window;
        gZoom.tool = tool;
        gZoom.press = gZoom.current = ViewEventPoint(event);
        ToolSetCursor(window, tool, 0, 1);
        return;
    }
    if (gZoom.window != window) return;
    if (kind == kMapUiMouseMove) {
        const IntPoint now = ViewEventPoint(event);
        if (gZoom.shown && now.x == gZoom.current.x && now.y == gZoom.current.y) return;
        // The old box has to be removed before `current` changes, or the second drawing would miss
        // the first.
        ZoomHideBox();
        gZoom.current = now;
        DrawFeedbackRect(window, &gZoom.press, &gZoom.current);
        gZoom.shown = true;
        return;
    }
    if (kind == kMapUiMouseUp) {
        // Both points are taken before ZoomEnd resets the state, and the box is gone before the
        // view is redrawn.
        const IntPoint press = gZoom.press, release = ViewEventPoint(event);
        ZoomEnd();
        std::int16_t dpiX = 0, dpiY = 0;
        ScreenPixelsPerInch(&dpiX, &dpiY);
        if (ZoomDragIsClick(release.x - press.x, release.y - press.y, dpiX, dpiY))
            ZoomApply(window, &press, nullptr, tool);
        else
            ZoomApply(window, &press, &release, tool);
    }
}

void GrabberToolEvent(PwlWindow* window, PwlEvent* event) {
    const int kind = MapUiEventKind(event);
    if (kind == kMapUiMouseDown) {
        if (gGrab.window) GrabEnd();
        WinUpdateNow(window);
        gGrab.window = window;
        gGrab.press = gGrab.current = ViewEventPoint(event);
        ToolSetCursor(window, kToolIdGrabber, 0, 1);
        return;
    }
    if (gGrab.window != window || (kind != kMapUiMouseMove && kind != kMapUiMouseUp)) return;
    const IntPoint now = ViewEventPoint(event);
    // A step is limited to the 16-bit range. `current` advances by the limited step, so the rest
    // is made up at the next event.
    const int dx = std::clamp(now.x - gGrab.current.x, -32768, 32767);
    const int dy = std::clamp(now.y - gGrab.current.y, -32768, 32767);
    if (dx || dy) {
        // The pixels follow the pointer at once; the view moves on release.
        WinScrollRect(window, nullptr, dx, dy, 1);
        gGrab.current.x += dx;
        gGrab.current.y += dy;
    }
    // The release has gone through the scrolling above, so the total includes the last bit of
    // movement. It is copied before GrabEnd clears it.
    if (kind == kMapUiMouseUp) {
        const int tx = gGrab.current.x - gGrab.press.x, ty = gGrab.current.y - gGrab.press.y;
        GrabEnd();
        GrabMoveView(window, tx, ty);
    }
}

// The offset is the total since the press: from 100, 80 to 130, 70 it is 30, -10. When this window
// is not being dragged the outputs are left as they were.
Flag16 ToolDragOffset(PwlWindow* window, int* dx, int* dy) {
    if (!gGrab.window || gGrab.window != window) return 0;
    if (dx) *dx = gGrab.current.x - gGrab.press.x;
    if (dy) *dy = gGrab.current.y - gGrab.press.y;
    return 1;
}

Flag16 RulerTracking() {
    return gTrack.window ? 1 : 0;
}

// Each press adds a point, moves stretch a loose segment from the last one, Backspace takes a
// point back and a double click ends the measurement. The result is 1 just for Backspace during a
// measurement, telling the caller that the key was used.
Flag16 RulerTrack(PwlWindow* window, PwlEvent* event, int tool) {
    if (!window || !event) return 0;
    PwlWindow* ruler = RulerWindow();
    // Only the ruler tool measures until the drawing tools feed it.
    if (tool != kToolIdRuler) return 0;
    if (!ruler) ruler = RulerWindowCreate(0);
    RulerRec* rec = RulerRecord();
    MapWinRec* map = MapWinFromWindow(window);
    if (!ruler || !rec || !map || MapUiWindowKind(window) != kWinKindMap) return 0;
    const int kind = MapUiEventKind(event);
    if (kind == kMapUiMouseDown) {
        const IntPoint p = ViewEventPoint(event);
        // A press in another map drops the measurement of the first one, since points of two maps
        // cannot form one line.
        if (gTrack.window && gTrack.window != window) RulerFinish();
        WinUpdateNow(window);
        if (!gTrack.window) {
            gTrack.window = window;
            RulerSetWindow(window, 1);
            // Shown over the map, which keeps the front and with it the measurement.
            FloatWinShowInactive(ruler, nullptr);
            MapUiInvalidate(ruler);
            ToolSetCursor(window, kToolIdRuler, 0, 1);
        }
        // This must come before `last` moves to the new point, because the segment is erased by
        // drawing it again between its old ends.
        RulerHideSegment();
        const DPoint d = ViewMapPointAt(map, p);
        RulerAddPoint(&d);
        gTrack.last = gTrack.pointer = p;
        RulerWindowUpdate(ruler, rec, 0);
        MapUiInvalidate(ruler);
        return 0;
    }
    if (gTrack.window != window) return 0;
    if (kind == kMapUiMouseMove) {
        const IntPoint p = ViewEventPoint(event);
        if (gTrack.segment && p.x == gTrack.pointer.x && p.y == gTrack.pointer.y) return 0;
        RulerHideSegment();
        gTrack.pointer = p;
        DrawRulerSegment(window, &gTrack.last, &gTrack.pointer);
        gTrack.segment = true;
        const DPoint d = ViewMapPointAt(map, p);
        RulerSetCursorPoint(&d);
        MapUiInvalidate(ruler);
        return 0;
    }
    if (kind == kMapUiMouseDouble) {
        RulerFinish();
        return 0;
    }
    if (kind == kViewEvKey && MapUiEventKey(event) == kKeyBackspace) {
        // The starting point cannot be taken back: with fewer than two segments nothing is
        // removed, but the key still counts as taken.
        if (RulerSegmentCount() < 2) return 1;
        RulerHideSegment();
        IntPoint last{};
        RulerRemoveLastPoint(&last);
        // The new end is known in map coordinates, so its pixel is worked out again and rounded to
        // the nearest. The next move then draws its segment from there.
        if (const RulerPoint* end = rec->last) {
            double h = 0, v = 0;
            const DPoint e{end->x, end->y};
            MapWinMapToPixel(map->content, &e, &h, &v);
            gTrack.last = IntPoint{static_cast<std::int32_t>(std::lround(h)),
                                   static_cast<std::int32_t>(std::lround(v))};
            RulerSetCursorPoint(&e);
        }
        MapUiInvalidate(ruler);
        return 1;
    }
    return 0;
}

// A null window ends whatever is running in any window. A zoom box is dropped without zooming, and
// a ruler measurement is cleared.
void ViewToolsAbort(PwlWindow* window) {
    if (gZoom.window && (!window || gZoom.window == window)) ZoomEnd();
    if (gGrab.window && (!window || gGrab.window == window)) {
        // GrabEnd wipes the state, so the window and the scrolled distance are saved first for
        // undoing the scroll.
        PwlWindow* w = gGrab.window;
        const int tx = gGrab.current.x - gGrab.press.x, ty = gGrab.current.y - gGrab.press.y;
        GrabEnd();
        // The scrolled pixels go back to the view, and the picture's offset with them.
        WinOffscreenAddOffset(w, -tx, -ty);
        MapUiInvalidate(w);
    }
    if (gTrack.window && (!window || gTrack.window == window)) RulerFinish();
}
