// Window wrappers, view scroll mapping and list helpers.
#include "frame/winwrap.h"

#include <algorithm>
#include <cmath>

#include "core/basics.h"
#include "frame/dispatch.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/offscreen.h"
#include "frame/placement.h"
#include "frame/winhelpers.h"
#include "frame/winreg.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_rect.h"
#include "pwlwin/src/pwl_sysmetrics.h"
#include "pwlwin/src/pwl_window.h"

namespace {
// The window MouseCaptureSet was last given, kept beside the layer's own capture so that
// CloseDocumentWindow can tell whether the window it destroys still holds the mouse.
PwlWindow* gCapture = nullptr;
Flag16 gUpdating = 0;

bool FrameMinimised() {
    PwlWindow* f = FrameTaskWindow();
    return WinIsIconic(f) != 0;
}

// Scroll position of one axis: x0 and w are the start and signed length of the whole extent, w1
// the length of the visible part, c the centre of the view. A negative w is an axis that runs
// backwards.
int AxisPosition(double x0, double w, double x1, double w1, double c) {
    double s = w > 0 ? 1.0 : -1.0;
    double a0 = std::fmin(x0, x0 + w), a1 = std::fmax(x0, x0 + w);
    double v0 = std::fmin(x1, x1 + s * w1), v1 = std::fmax(x1, x1 + s * w1);
    // With nothing to scroll, the position only shows which edge is covered: both give the middle,
    // one gives that end of the bar, swapped for a backward axis. A view at least as long as the
    // extent that misses the left edge must pass the right one, so the last return needs no test.
    // A zero w also ends here, which keeps the division below from a zero divisor.
    if (std::fabs(w1) >= std::fabs(w)) {
        bool left = v0 <= a0, right = v1 >= a1;
        if (left && right) return kScrollRange / 2;
        if (left) return s < 1 ? kScrollRange : 0;
        return s < 1 ? 0 : kScrollRange;
    }
    // The near edge of the view as a share of the distance it can travel. With x0 = 0, w = 100, w1
    // = 20 and c = 30 the edge is at 20 of 80, a quarter of kScrollRange.
    double p = ((c - w1 / 2) - x0) * kScrollRange / (w - w1);
    int pos = static_cast<int>(p + 0.5);
    if (pos < 0) pos = 0;
    if (pos > kScrollRange) pos = kScrollRange;
    return pos;
}
}  // namespace

Flag16 LayerTypeIsDocument(int32_t type) {
    return type == kPwlTypeDocument || type == kPwlTypePlain || type == kPwlTypeNoBorder ? 1 : 0;
}

void WinInvalidateRect(PwlWindow* window, const PwlRect* rect) {
    if (!pwl_win_is_valid(window)) return;
    pwl_win_invalidate_rect(window, rect);
    // A document window's picture must draw the area again too, or the paint
    // would copy what it held before.
    if (!LayerTypeIsDocument(window->type)) return;
    // A null rectangle is passed on as null to both calls; it is not turned into an empty area.
    if (!rect) {
        WinOffscreenAddDirty(window, nullptr);
        return;
    }
    // The dirty area is four numbers in the order top, left, bottom, right.
    const std::int16_t area[4] = {rect->top, rect->left, rect->bottom, rect->right};
    WinOffscreenAddDirty(window, area);
}

// Leaves the offscreen picture alone: for a document window this suits a repaint that may copy the
// picture as it stands, while changed contents need WinInvalidateRect.
void WinInvalidateRectRaw(PwlWindow* window, const PwlRect* rect) {
    if (pwl_win_is_valid(window)) pwl_win_invalidate_rect(window, rect);
}

PwlWindow* WinGetFocus() {
    return pwl_win_get_focus();
}

// Compares the outer rectangles, so windows whose frames alone touch on common pixels count as
// overlapping.
bool WinOverlap(PwlWindow* a, PwlWindow* b) {
    PwlRect ra{}, rb{};
    pwl_win_get_outer_rect(a, &ra);
    pwl_win_get_outer_rect(b, &rb);
    return pwl_rect_intersect(nullptr, &ra, &rb) != 0;
}

void WinRaise(PwlWindow* window) {
    if (!pwl_win_is_valid(window)) return;
    pwl_win_set_front(window);
    // A minimised window is restored as well as brought forward, except the frame, which stays
    // minimised.
    if (window != FrameTaskWindow() && window->type >= 1 && window->type <= 9 && WinIsIconic(window))
        pwl_native_driver()->show_window(window->native, PWLN_SW_RESTORE);
}

// Windows of other layer types are destroyed at once, without notices or registry work. A document
// window is taken apart in a fixed order: notice, the kind's release, capture, registry, and the
// window itself last, so that each step still finds what it needs.
void CloseDocumentWindow(PwlWindow* window) {
    if (!pwl_win_is_valid(window)) return;
    if (!LayerTypeIsDocument(window->type)) {
        pwl_win_destroy(window);
        return;
    }
    if (WindowRec* r = WinGetRecord(window)) {
        // Set before the notice goes out, so that whatever reacts to it can already see the window
        // as closing.
        r->closing = 1;
        NotifyWindowClosing(window);
        // From here on the scroll setters and WinLayoutScrollBars find no bar controls, so nothing
        // run by the release below can reach them through the record.
        r->hScroll = r->vScroll = nullptr;
        // The kind's own record goes too: no close event reaches it on this path.
        if (const WinKindOps* ops = WinKindGetOps(r->kind); ops && ops->release) ops->release(window);
    }
    if (gCapture == window) MouseCaptureRelease();
    // The release above needed the record, so it is forgotten only now; r must not be used after
    // this call.
    WinUnregister(window);
    pwl_win_destroy(window);
}

void MouseCaptureSet(PwlWindow* window) {
    gCapture = window;
    pwl_mouse_capture(window);
}

// Releases whatever window has the capture; a caller that means one particular window compares it
// with MouseCaptureWindow first, as CloseDocumentWindow does with gCapture.
void MouseCaptureRelease() {
    gCapture = nullptr;
    pwl_mouse_release();
}

PwlWindow* MouseCaptureWindow() {
    return gCapture;
}

void CursorBeginWait() {
    pwl_cursor_set_wait();
}

// The client area including the strips the scroll bar controls cover. An invalid window gives an
// all-zero rectangle.
void WinGetRawClientRect(PwlWindow* window, PwlRect* rect) {
    if (!rect) return;
    *rect = PwlRect{};
    if (!pwl_win_is_valid(window)) return;
    // A minimised document window keeps the size it had.
    std::int16_t kept[4];
    // Only the height and width of the kept placement are used: a placement of 40, 60, 300, 400
    // gives the rectangle 0, 0, 300, 400.
    if (LayerTypeIsDocument(window->type) && WinIsIconic(window) && WinGetPlacement(window, kept)) {
        *rect = PwlRect{0, 0, kept[2], kept[3]};
        return;
    }
    pwl_win_get_client_rect(window, rect);
}

// The area left for contents: the raw client rectangle less each bar that the window has and that
// is not hidden. The thicknesses are those WinLayoutScrollBars stored last, so they are current
// only after a layout.
void WinGetClientRect(PwlWindow* window, PwlRect* rect) {
    WinGetRawClientRect(window, rect);
    WindowRec* r = WinGetRecord(window);
    if (!r || !rect) return;
    if ((r->flags & kWinRecHBar) && !(r->flags & kWinRecHBarHidden))
        rect->bottom = static_cast<int16_t>(rect->bottom - r->hBarHeight);
    if ((r->flags & kWinRecVBar) && !(r->flags & kWinRecVBarHidden))
        rect->right = static_cast<int16_t>(rect->right - r->vBarWidth);
}

Flag16 WinUpdateInProgress() {
    return gUpdating;
}

void WinUpdateNow(PwlWindow* window) {
    if (!pwl_win_is_valid(window)) return;
    // The old value is put back instead of 0, so an update started from within another one does
    // not end the outer one's mark.
    Flag16 saved = gUpdating;
    gUpdating = 1;
    pwl_win_update_now(window);
    gUpdating = saved;
}

void WinShow(PwlWindow* window, int show) {
    if (!pwl_win_is_valid(window)) return;
    PwlWindow* frame = FrameTaskWindow();
    // Only showing is put off, and only for children of the frame; hiding, and windows with
    // another parent, go through at once. The Window menu is not refreshed here, since nothing has
    // changed on the screen yet.
    if (show && window != frame && FrameMinimised() && window->parent == frame) {
        // Shown again when the frame is restored.
        if (WindowRec* r = WinGetRecord(window)) r->reshowMark = 1;
        return;
    }
    pwl_win_show(window, show);
    WinListShownChanged(window);
}

void WinListShownChanged(PwlWindow* window) {
    int32_t kind = 0;
    if (!pwl_win_is_valid(window)) return;
    GetWindowKind(window, &kind, nullptr);
    // The Window menu lists only the windows a person can see.
    if (WinKindIsDocument(kind)) MenuWinSpecificApply(1);
}

void WinEnable(PwlWindow* window, int enable) {
    if (pwl_win_is_valid(window)) pwl_win_enable(window, enable);
}

// Changes only the hidden flags, then lets the window's ordinary size handling act on them.
void WinSetScrollBarsShown(PwlWindow* window, int show) {
    WindowRec* r = WinGetRecord(window);
    if (!r || !LayerTypeIsDocument(window->type)) return;
    if (show)
        r->flags &= ~(kWinRecHBarHidden | kWinRecVBarHidden);
    else
        r->flags |= kWinRecHBarHidden | kWinRecVBarHidden;
    PwlRect client{};
    WinGetRawClientRect(window, &client);
    // A size event with the unchanged size. It carries the raw client size, because the bars lie
    // inside that area and are not yet taken off.
    PwlEvent size{};
    size.kind = kPwlEvSize;
    size.size.height = static_cast<int16_t>(client.bottom - client.top);
    size.size.width = static_cast<int16_t>(client.right - client.left);
    DispatchWindowEvent(window, &size);
}

namespace {
// The corner square between the two bars, sized by the thicknesses kept.
void InvalidateBarCorner(PwlWindow* window, const WindowRec* r, const PwlRect& client) {
    PwlRect corner{static_cast<int16_t>(client.bottom - r->hBarHeight),
                   static_cast<int16_t>(client.right - r->vBarWidth), client.bottom, client.right};
    // If either bar has no thickness the square is empty and nothing is invalidated.
    if (corner.bottom > corner.top && corner.right > corner.left) pwl_win_invalidate_rect(window, &corner);
}

// The control of bar 0 or 1 of a document window; null with `own` false for
// bars that go to the window itself.
PwlWindow* BarControl(PwlWindow* window, int bar, bool* own) {
    *own = false;
    if (!pwl_win_is_valid(window) || (bar != 0 && bar != 1) || !LayerTypeIsDocument(window->type))
        return nullptr;
    *own = true;
    // From here on a null result means a document window without that bar control, and the setters
    // then do nothing; they do not fall back to a bar of the window itself.
    WindowRec* r = WinGetRecord(window);
    if (!r) return nullptr;
    PwlWindow* c = bar == 0 ? r->hScroll : r->vScroll;
    return pwl_win_is_valid(c) ? c : nullptr;
}
}  // namespace

// Places and shows or hides the two bar controls inside `rect`, or inside the current raw client
// area when it is null, and stores the thicknesses that WinGetClientRect subtracts.
void WinLayoutScrollBars(PwlWindow* window, const PwlRect* rect) {
    if (!pwl_win_is_valid(window) || !LayerTypeIsDocument(window->type)) return;
    WindowRec* r = WinGetRecord(window);
    if (!r) return;
    PwlRect client{};
    if (rect)
        client = *rect;
    else
        WinGetRawClientRect(window, &client);
    const bool hHidden = (r->flags & kWinRecHBarHidden) != 0, vHidden = (r->flags & kWinRecVBarHidden) != 0;
    const bool hShown = pwl_win_is_valid(r->hScroll) && !hHidden;
    const bool vShown = pwl_win_is_valid(r->vScroll) && !vHidden;
    // Done once with the old thicknesses and again at the end with the new ones, so both the
    // corner left behind and the new one are repainted.
    if (!hHidden && !vHidden) InvalidateBarCorner(window, r, client);
    // One less than the system's size, as the last pixel row or column falls outside the client
    // area. A bar not shown counts 0, which lets the other run the full length. These must be set
    // before the rectangles below, which read them.
    r->hBarHeight = hShown ? pwl_sys_metric(kPwlSmHScrollHeight) - 1 : 0;
    r->vBarWidth = vShown ? pwl_sys_metric(kPwlSmVScrollWidth) - 1 : 0;
    // Each bar reaches one pixel past the client edges it runs along, so
    // its own border falls outside the window.
    if (pwl_win_is_valid(r->hScroll)) {
        if (hShown) {
            // For a client area of 300 by 400 (height by width) and system sizes of 17, both bars
            // shown, this is top 284, left -1, bottom 301, right 384. With no vertical bar the
            // right edge is 401.
            PwlRect b{static_cast<int16_t>(client.bottom - r->hBarHeight),
                      static_cast<int16_t>(client.left - 1), static_cast<int16_t>(client.bottom + 1),
                      static_cast<int16_t>(vShown ? client.right - r->vBarWidth : client.right + 1)};
            pwl_win_move(r->hScroll, &b);
        }
        pwl_win_show(r->hScroll, hShown ? 1 : 0);
    }
    if (pwl_win_is_valid(r->vScroll)) {
        if (vShown) {
            PwlRect b{static_cast<int16_t>(client.top - 1), static_cast<int16_t>(client.right - r->vBarWidth),
                      static_cast<int16_t>(hShown ? client.bottom - r->hBarHeight : client.bottom + 1),
                      static_cast<int16_t>(client.right + 1)};
            pwl_win_move(r->vScroll, &b);
        }
        pwl_win_show(r->vScroll, vShown ? 1 : 0);
    }
    if (!hHidden && !vHidden) InvalidateBarCorner(window, r, client);
}

void WinSetScrollPos(PwlWindow* window, int bar, int32_t position) {
    bool own = false;
    PwlWindow* c = BarControl(window, bar, &own);
    // A bar control is addressed as bar 2, whereas a window's own bars are addressed by the number
    // the caller gave.
    if (c)
        pwl_scroll_set_pos(c, 2, position);
    else if (!own && pwl_win_is_valid(window))
        pwl_scroll_set_pos(window, bar, position);
}

void WinSetScrollProportion(PwlWindow* window, int bar, int32_t proportion) {
    bool own = false;
    PwlWindow* c = BarControl(window, bar, &own);
    if (c)
        pwl_scroll_set_proportion(c, 2, proportion);
    else if (!own && pwl_win_is_valid(window))
        pwl_scroll_set_proportion(window, bar, proportion);
}

void WinSetScrollRange(PwlWindow* window, int bar, int32_t minimum, int32_t maximum) {
    bool own = false;
    PwlWindow* c = BarControl(window, bar, &own);
    if (c) {
        pwl_scroll_set_range(c, 2, minimum, maximum);
        // An empty range such as 0 to 0 disables the control, and a later real range enables it
        // again. A window's own bar gets the range alone.
        pwl_win_enable(c, minimum < maximum ? 1 : 0);
    } else if (!own && pwl_win_is_valid(window)) {
        pwl_scroll_set_range(window, bar, minimum, maximum);
    }
}

// Puts a box of the given size in one corner of `area`, then shrinks `area` at that corner, so
// that repeated calls with the same `area` lay boxes out in steps. A zeroed `area` starts afresh
// from the screen size.
void DlgFitOnScreen(PwlRect* rect, PwlRect* area, int width, int height, int corner) {
    if (!rect || !area) return;
    PwlNativeDriver* d = pwl_native_driver();
    // Despite its name this is half the caption height plus 2; `button` holds the full height.
    // With a caption of 20 and a frame of 4, the vertical step below is 4 + 12 + 2 = 18 and
    // `shift` is 3 * 4 + 20 = 32.
    const int caption = d->metric(PWLN_SM_CYCAPTION) / 2 + 2;
    const int frameH = d->metric(PWLN_SM_CYFRAME), frameW = d->metric(PWLN_SM_CXFRAME);
    const int button = d->metric(PWLN_SM_CYCAPTION);
    // Either the first call or no height left for another box: the area goes back to the whole
    // screen less its margins.
    if (area->right == 0 || area->bottom < area->top + height) {
        int oldRight = area->right;
        area->left = 4;
        area->top = static_cast<int16_t>(d->metric(PWLN_SM_CYMENU) + 2 * caption + 12);
        area->right = static_cast<int16_t>(pwl_attr_get(nullptr, kPwlAttrScreenWidth) - 4);
        area->bottom = static_cast<int16_t>(pwl_attr_get(nullptr, kPwlAttrScreenHeight) - 4);
        // When an area ran out of height, the next series starts further left: an old right edge
        // of 1000 and a width of 200 give 794.
        if (oldRight) area->right = static_cast<int16_t>(oldRight - width - 6);
    }
    auto set = [&](int l, int t) {
        rect->left = static_cast<int16_t>(l);
        rect->top = static_cast<int16_t>(t);
        rect->right = static_cast<int16_t>(l + width);
        rect->bottom = static_cast<int16_t>(t + height);
    };
    const int shift = 3 * frameW + button;
    // Corner 2 is top left, 3 bottom left, 4 bottom right, and any other value top right.
    switch (corner) {
        case 2:
            set(area->left, area->top);
            area->top = static_cast<int16_t>(area->top + frameH + caption + 2);
            area->left = static_cast<int16_t>(area->left + shift);
            break;
        case 3:
            set(area->left, area->bottom - height);
            area->bottom = static_cast<int16_t>(area->bottom - caption - frameH - 2);
            area->left = static_cast<int16_t>(area->left + shift);
            break;
        case 4:
            set(area->right - width, area->bottom - height);
            area->bottom = static_cast<int16_t>(area->bottom - caption - frameH - 2);
            area->right = static_cast<int16_t>(area->right - shift);
            break;
        default:
            set(area->right - width, area->top);
            area->top = static_cast<int16_t>(area->top + frameH + caption + 2);
            area->right = static_cast<int16_t>(area->right - shift);
            break;
    }
}

void ScrollPosFromView(const ViewRec* v, int positions[2], const double centre[2]) {
    positions[0] = AxisPosition(v->x0, v->w, v->x1, v->w1, centre[0]);
    positions[1] = AxisPosition(v->y0, v->h, v->y1, v->h1, centre[1]);
}

// The inverse of ScrollPosFromView, up to rounding and clamping: a quarter of kScrollRange with w
// = 100, w1 = 20 and x0 = 0 gives 80 / 4 + 10 = 30. The product is already a double, so the
// division loses no fraction.
void ViewPointFromScroll(const int positions[2], double point[2], const ViewRec* v) {
    point[0] = (v->w - v->w1) * positions[0] / kScrollRange + v->w1 / 2 + v->x0;
    point[1] = (v->h - v->h1) * positions[1] / kScrollRange + v->h1 / 2 + v->y0;
}

// Sets the whole extent of a view from two opposite corners in any order; the visible part (x1,
// y1, w1, h1) is untouched. Orientation 1 turns y round, 3 turns x, 2 both, and a turned axis gets
// a negative length: y from 0 to 50 under orientation 1 becomes y0 = 50, h = -50.
void WinSetViewRect(ViewRec* v, const double rect[4], int orientation) {
    double x1 = std::fmin(rect[0], rect[2]), x2 = std::fmax(rect[0], rect[2]);
    double y1 = std::fmin(rect[1], rect[3]), y2 = std::fmax(rect[1], rect[3]);
    if (orientation == 2 || orientation == 3) std::swap(x1, x2);
    if (orientation == 1 || orientation == 2) std::swap(y1, y2);
    v->x0 = x1;
    v->y0 = y1;
    v->w = x2 - x1;
    v->h = y2 - y1;
}

void ListInsertAt(ListHeader* list, ListNode* node, int index) {
    if (!list || !node) return;
    if (index <= 0 || !list->first) {
        ListInsert(list, node, 0);
        return;
    }
    ListNode* after = list->first;
    // Stops at the node that will precede the new one. In A, B, C an index of 2 stops at B, so the
    // node lands between B and C; an index past the end stops at C and appends.
    for (int i = 1; i < index && after->next; ++i) after = after->next;
    node->next = after->next;
    after->next = node;
    if (list->last == after) list->last = node;
}

// Unlinks the node without freeing it. When there is no such node the result is 0 and `*node`
// keeps its value.
Flag16 ListTakeNth(ListHeader* list, ListNode** node, int index) {
    ListNode* n = list ? ListNth(list, index) : nullptr;
    if (!n) return 0;
    ListRemove(list, n);
    if (node) *node = n;
    return 1;
}

int ListCount(const ListHeader* list) {
    int n = 0;
    for (ListNode* p = list ? list->first : nullptr; p; p = p->next) ++n;
    return n;
}

// Compares addresses, not contents; the first node has index 0, and a node not in the list gives
// -1.
int ListIndexOf(const ListHeader* list, const ListNode* node) {
    int i = 0;
    for (ListNode* p = list ? list->first : nullptr; p; p = p->next, ++i)
        if (p == node) return i;
    return -1;
}

// Links the nodes of `other` before (where 0) or after (where 1) those of `list`, without copying.
// The header of `other` still points at the nodes, so it must no longer be treated as a list of
// its own.
void ListAppendList(ListHeader* list, const ListHeader* other, int where) {
    if (!list || !other || !other->first || (where != 0 && where != 1)) return;
    if (!list->first) {
        list->first = other->first;
        list->last = other->last;
        return;
    }
    if (where == 0) {
        other->last->next = list->first;
        list->first = other->first;
    } else {
        list->last->next = other->first;
        list->last = other->last;
    }
}

// Both results go vertical first: origin is top, left on the screen and size is height, width.
// Either may be null.
void WinGetOriginSize(PwlWindow* window, int16_t origin[2], int16_t size[2]) {
    PwlRect r{};
    WinGetRawClientRect(window, &r);
    PwlPoint corner = pwl_point_make(r.left, r.top);
    PwlWindow* screen = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrScreenRecord));
    if (pwl_win_is_valid(window) && screen) pwl_win_translate_points(window, screen, &corner, 1);
    if (origin) {
        origin[0] = pwl_point_v(corner);
        origin[1] = pwl_point_h(corner);
    }
    if (size) {
        size[0] = static_cast<int16_t>(r.bottom - r.top);
        size[1] = static_cast<int16_t>(r.right - r.left);
    }
}

void WinClientToFrame(PwlWindow* window, PwlPoint* points, int count) {
    if (!points || count <= 0 || !pwl_win_is_valid(window)) return;
    PwlRect place{};
    pwl_win_get_placed_client_rect(window, &place);
    // Sums are held at the 16-bit limits: 32000 + 1000 gives 32767, where a plain cast would wrap
    // to a negative number.
    auto sat = [](int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    for (int i = 0; i < count; ++i)
        points[i] =
            pwl_point_make(sat(pwl_point_h(points[i]) + place.left), sat(pwl_point_v(points[i]) + place.top));
}

// The client area in the parent's coordinates, found by mapping its two opposite corners. Points
// are made horizontal first but PwlRect is filled vertical first, hence the swapped order in the
// result.
PwlRect WinPlaceInParent(PwlWindow* window) {
    PwlRect raw{};
    pwl_win_get_client_rect(window, &raw);
    if (!pwl_win_is_valid(window)) return raw;
    PwlPoint corners[2] = {pwl_point_make(0, 0), pwl_point_make(static_cast<int16_t>(raw.right - raw.left),
                                                                static_cast<int16_t>(raw.bottom - raw.top))};
    WinClientToFrame(window, corners, 2);
    return PwlRect{pwl_point_v(corners[0]), pwl_point_h(corners[0]), pwl_point_v(corners[1]),
                   pwl_point_h(corners[1])};
}

// A null origin keeps the place, and a width or height of 0 or less keeps that dimension. The
// origin is top, left, while the size arguments come width first.
Flag16 WinMoveResize(PwlWindow* window, const int16_t* origin, int16_t width, int16_t height) {
    if (!pwl_win_is_valid(window)) return 0;
    PwlRect place = WinPlaceInParent(window);
    int top = origin ? origin[0] : place.top, left = origin ? origin[1] : place.left;
    const int w = width > 0 ? width : place.right - place.left;
    const int h = height > 0 ? height : place.bottom - place.top;
    // The size is kept: a window that would pass the coordinate range moves back instead.
    const int right = std::min(left + w, 32767), bottom = std::min(top + h, 32767);
    // With left 32700 and width 200 the right edge is held at 32767 and left becomes 32567; within
    // the range both values come out unchanged.
    left = right - w;
    top = bottom - h;
    PwlRect r{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
              static_cast<int16_t>(right)};
    pwl_win_move(window, &r);
    return 1;
}

void WinMoveTo(PwlWindow* window, int show, const int16_t* origin, const int16_t* size) {
    if (!pwl_win_is_valid(window)) return;
    // `size` is height, width, so its entries are passed in reverse; a missing size becomes 0,
    // which keeps the present one. The frame is never moved here, only shown or hidden.
    if (window != FrameTaskWindow()) WinMoveResize(window, origin, size ? size[1] : 0, size ? size[0] : 0);
    WinShow(window, show);
}

// Maps the virtual-key codes 0x21 to 0x28 to the program's own key numbers and returns other codes
// unchanged. The two orders differ (0x24 gives 309, 0x25 gives 304), so no fixed offset could
// replace the table.
int32_t KeyFromVirtualKey(int32_t code) {
    switch (code) {
        case 0x21:
            return 305;
        case 0x22:
            return 306;
        case 0x23:
            return 310;
        case 0x24:
            return 309;
        case 0x25:
            return 304;
        case 0x26:
            return 301;
        case 0x27:
            return 303;
        case 0x28:
            return 302;
        default:
            return code;
    }
}

Flag16 WinIsBusyKind(PwlWindow* window) {
    if (!window || window == FrameTaskWindow()) return pwl_attr_get(nullptr, kPwlAttrModalOwner) ? 1 : 0;
    if (!LayerTypeIsDocument(window->type)) return 0;
    WindowRec* r = WinGetRecord(window);
    // 0x100 is kWinRecForeignParent, so for a document window the answer is whether its record
    // carries that flag; for the frame or null it is whether a modal owner is set.
    return r && (r->flags & 0x100) ? 1 : 0;
}

void WinFillRectSolid(PwlWindow* window, const PwlRect* rect, uint32_t colour) {
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) return;
    PwlDrawContext saved{};
    pwl_dctx_get(window, &saved);
    PwlBrush brush{kPwlPatSolid, colour};
    pwl_dctx_set_brush(window, &brush);
    // A hollow pen, so that the rectangle gets no outline and only the brush paints.
    PwlPen pen{1, kPwlPatHollow, 0, colour};
    pwl_dctx_set_pen(window, &pen);
    PwlRect r = *rect;
    pwl_draw_rect(window, &r);
    // Puts back the caller's brush and pen along with the rest of the saved drawing context.
    pwl_dctx_set(window, &saved);
}
