// The mouse tools a layout serves itself: the select tool (a click selects
// the object under it, Shift toggles it, a drag on the selection moves it,
// a drag elsewhere selects what it encloses), the zoom tools (a click zooms
// about the point, a drag zooms to the rectangle) and the grabber.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/memory.h"
#include "docwins/layout.h"
#include "docwins/layoutsys.h"
#include "frame/winwrap.h"
#include "maptools/feedback.h"
#include "maptools/tools.h"
#include "objects/objmove.h"
#include "pwlwin/src/pwl_window.h"
#include "selection/selection.h"

namespace {

enum : int { kLytNone = 0, kLytMove = 1, kLytMarquee = 2, kLytZoom = 3, kLytGrab = 4 };
constexpr int kLytToolZoomIn = 10, kLytToolZoomOut = 11, kLytToolGrabber = 19;
constexpr std::int32_t kLytUndoMove = 11;

struct LytDrag {
    PwlWindow* window = nullptr;
    int mode = kLytNone;
    IntPoint press{}, current{}, last{};
    bool shown = false;
    IntRect box{};  // the selection's box in pixels (moves)
};
LytDrag gLytDrag;

IntPoint LytAt(const PwlEvent* e) {
    return IntPoint{e->mouse.h, e->mouse.v};
}

void LytShowFeedback(bool on) {
    LytDrag& d = gLytDrag;
    if (!d.window || d.shown == on) return;
    if (d.mode == kLytMove) {
        const int dx = d.current.x - d.press.x, dy = d.current.y - d.press.y;
        const IntPoint a{d.box.x1 + dx, d.box.y1 + dy}, b{d.box.x2 + dx, d.box.y2 + dy};
        DrawFeedbackRect(d.window, &a, &b);
    } else if (d.mode == kLytMarquee || d.mode == kLytZoom) {
        DrawFeedbackRect(d.window, &d.press, &d.current);
    }
    d.shown = on;
}

void LytEnd() {
    LytShowFeedback(false);
    if (gLytDrag.window && MouseCaptureWindow() == gLytDrag.window) MouseCaptureRelease();
    gLytDrag = LytDrag{};
}

void LytBegin(PwlWindow* window, int mode, const IntPoint& at) {
    gLytDrag = LytDrag{};
    gLytDrag.window = window;
    gLytDrag.mode = mode;
    gLytDrag.press = gLytDrag.current = gLytDrag.last = at;
    MouseCaptureSet(window);
}

// The pixel box around the selected objects.
bool LytSelectionPixels(PwlWindow* window, LayoutRec* layout, IntRect* out) {
    IntRect box{};
    std::int32_t sums[2] = {};
    if (!LayoutSelectionBox(window, sums, layout, &box)) return false;
    XformDataToViewRect(&layout->display, &box, out);
    RectNormalize(out);
    return true;
}

void LytMoveSelection(PwlWindow* window, LayoutRec* layout, int dxPixels, int dyPixels) {
    DPoint a{}, b{};
    LayoutPixelToInches(layout, 0, 0, &a);
    LayoutPixelToInches(layout, dxPixels, dyPixels, &b);
    const std::int32_t dx = static_cast<std::int32_t>(std::lround((b.x - a.x) * kTwipsPerInch));
    const std::int32_t dy = static_cast<std::int32_t>(std::lround((b.y - a.y) * kTwipsPerInch));
    if (dx == 0 && dy == 0) return;
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    std::vector<LayoutObject> moved;
    std::vector<std::int32_t> rows;
    for (LayoutObject& o : objects) {
        if (!SelectionHasRow(layout->table, o.row)) continue;
        ObjMoveBy(&o.object, dx, dy);
        rows.push_back(o.row);
        moved.push_back(o);
        o.object = MapObject{};
        InitMapObject(&o.object, kObjNone);
    }
    LayoutObjectsFree(&objects);
    LayoutStoreObjects(layout, rows, &moved, kLytUndoMove);
    LayoutObjectsFree(&moved);
    LayoutInvalidate(window);
}

void LytSelectInside(PwlWindow* window, LayoutRec* layout, IntRect px, bool add) {
    RectNormalize(&px);
    IntRect twips{};
    XformViewToDataRect(&layout->display, &px, &twips);
    RectNormalize(&twips);
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    IdSet ids = nullptr;
    IdSetCreate(&ids);
    int count = 0;
    for (const LayoutObject& o : objects) {
        IntRect r = o.object.bounds;
        RectNormalize(&r);
        if (r.x1 >= twips.x1 && r.x2 <= twips.x2 && r.y1 >= twips.y1 && r.y2 <= twips.y2 &&
            IdSetAdd(&ids, o.row))
            ++count;
    }
    LayoutObjectsFree(&objects);
    if (count > 0)
        SelectionUpdate(layout->table, window, 0, &ids, 1, add ? 0 : 1);
    else if (!add)
        SelectionUpdate(layout->table, window, -1, nullptr, 0, 0);
    if (ids) FreeHandle(&ids);
    LayoutInvalidate(window);
}

void LytSelectDown(PwlWindow* window, LayoutRec* layout, const PwlEvent* e) {
    const IntPoint at = LytAt(e);
    std::vector<std::int32_t> hits;
    LayoutHitObjects(window, layout, at.x, at.y, &hits);
    const bool shift = e->mouse.shift != 0;
    if (hits.empty()) {
        if (!shift && LayoutSelectionBox(window, nullptr, layout, nullptr))
            SelectionUpdate(layout->table, window, -1, nullptr, 0, 0);
        LayoutInvalidate(window);
        LytBegin(window, kLytMarquee, at);
        return;
    }
    const std::int32_t row = hits.front();
    if (shift) {
        SelectionUpdate(layout->table, window, row, nullptr, -1, 0);
    } else if (!SelectionHasRow(layout->table, row)) {
        SelectionUpdate(layout->table, window, row, nullptr, 1, 1);
    }
    LayoutInvalidate(window);
    if (!SelectionHasRow(layout->table, row)) return;
    LytBegin(window, kLytMove, at);
    if (!LytSelectionPixels(window, layout, &gLytDrag.box)) gLytDrag.box = IntRect{at.x, at.y, at.x, at.y};
    ToolSetCursor(window, kToolIdSelect, 1, -1);
}

}  // namespace

void LayoutToolsAbort(PwlWindow* window) {
    if (!window || gLytDrag.window == window) LytEnd();
}

Flag16 LayoutToolMouse(PwlWindow* window, LayoutRec* layout, PwlEvent* event) {
    const int tool = ToolGetCurrent();
    if (tool != kToolIdSelect && tool != kLytToolZoomIn && tool != kLytToolZoomOut && tool != kLytToolGrabber)
        return 0;
    const IntPoint at = LytAt(event);
    LytDrag& d = gLytDrag;
    switch (event->kind) {
        case kPwlEvMouseDown:
        case kPwlEvMouseDouble:
            if (event->mouse.button != 0) return 1;
            LytEnd();
            if (tool == kToolIdSelect)
                LytSelectDown(window, layout, event);
            else
                LytBegin(window, tool == kLytToolGrabber ? kLytGrab : kLytZoom, at);
            return 1;
        case kPwlEvMouseMove:
            if (d.window != window || d.mode == kLytNone) return 1;
            if (d.mode == kLytGrab) {
                const int dx = at.x - d.last.x, dy = at.y - d.last.y;
                d.last = at;
                if (dx || dy) {
                    DPoint a{}, b{};
                    LayoutPixelToInches(layout, 0, 0, &a);
                    LayoutPixelToInches(layout, dx, dy, &b);
                    DRect v = layout->view;
                    v.x1 -= b.x - a.x;
                    v.x2 -= b.x - a.x;
                    v.y1 -= b.y - a.y;
                    v.y2 -= b.y - a.y;
                    LayoutSetViewRect(window, layout, &v, 1, 0);
                }
                return 1;
            }
            LytShowFeedback(false);
            d.current = at;
            LytShowFeedback(true);
            return 1;
        case kPwlEvMouseUp: {
            if (d.window != window || d.mode == kLytNone) return 1;
            const LytDrag done = d;
            LytEnd();
            const int dx = at.x - done.press.x, dy = at.y - done.press.y;
            const bool dragged = std::abs(dx) + std::abs(dy) >= 3;
            if (done.mode == kLytMove && dragged) {
                LytMoveSelection(window, layout, dx, dy);
            } else if (done.mode == kLytMarquee && dragged) {
                LytSelectInside(window, layout, IntRect{done.press.x, done.press.y, at.x, at.y},
                                event->mouse.shift != 0);
            } else if (done.mode == kLytZoom) {
                if (dragged && std::abs(dx) > 3 && std::abs(dy) > 3) {
                    const IntRect r{done.press.x, done.press.y, at.x, at.y};
                    LayoutZoomToRect(window, layout, &r, tool == kLytToolZoomOut);
                } else {
                    DPoint c{};
                    LayoutPixelToInches(layout, at.x, at.y, &c);
                    const double w = layout->view.x2 - layout->view.x1;
                    LayoutSetView(window, layout, &c, tool == kLytToolZoomOut ? w * 2 : w / 2, 1, 1);
                }
            }
            ToolSetCursor(window, tool, 0, -1);
            return 1;
        }
        default:
            return 0;
    }
}
