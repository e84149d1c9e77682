// Window tiling and placement without the layer's document area.
#include "frame/tile.h"

#include <algorithm>

#include "frame/chrome.h"
#include "frame/placement.h"
#include "frame/statusbar.h"
#include "frame/winhelpers.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "frame/wssave.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// The cascade step of the next default placement, 0 to 4; it starts over when no document window
// is open.
int32_t gPlacementCounter = 0;
// A requested corner serves one placement: WinDefaultPlacement clears the flag as it uses the
// point.
bool gRequested = false;
int16_t gRequestH = 0, gRequestV = 0;

bool Mdi() {
    return pwl_attr_get(nullptr, kPwlAttrMdiMode) != 0;
}

PwlNwnd MdiClient() {
    return reinterpret_cast<PwlNwnd>(pwl_attr_get(nullptr, kPwlAttrMdiClient));
}

// The document windows that tiling and cascading arrange.
bool WinIsCascadeKind(PwlWindow* w) {
    int32_t kind = 0;
    GetWindowKind(w, &kind, nullptr);
    return (kind >= kWinKindMap && kind <= kWinKindStatement) || kind == kWinKindCartLegend ||
           kind == kWinKind3D;
}

// Stops at the 16-bit limits instead of wrapping: 40000 becomes 32767, not a negative coordinate.
int16_t Sat(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767));
}

int16_t Metric(int32_t id, int16_t fallback) {
    // The fallback serves for an attribute without a row as well as for a value of 0 or less.
    if (pwl_attr_row_index(id) < 0) return fallback;
    auto v = static_cast<int16_t>(pwl_attr_get(nullptr, id));
    return v > 0 ? v : fallback;
}

// The thickness of a window's frame and caption on each side (top, left,
// bottom, right), read from the window itself.
PwlRect Thickness(PwlWindow* w) {
    // All zeros are returned for a window without a native window or a valid parent; PlaceOuter
    // then uses the outer rectangle as the client one.
    PwlRect t{0, 0, 0, 0};
    if (!pwl_win_is_valid(w) || !w->native) return t;
    PwlRect outer{}, client{};
    pwl_win_get_outer_rect(w, &outer);
    pwl_win_get_client_rect(w, &client);
    // The client corner is carried into the parent's coordinates to be compared with the outer
    // rectangle. With an outer top of 100 and the corner at 124, the top is 24 thick; an outer
    // bottom of 400 and a client height of 272 leave 4 at the bottom.
    PwlPoint origin = pwl_point_make(0, 0);
    PwlWindow* parent = pwl_win_is_valid(w->parent) ? w->parent : nullptr;
    if (!parent) return t;
    pwl_win_translate_points(w, parent, &origin, 1);
    t.top = static_cast<int16_t>(pwl_point_v(origin) - outer.top);
    t.left = static_cast<int16_t>(pwl_point_h(origin) - outer.left);
    t.bottom = static_cast<int16_t>(outer.bottom - (pwl_point_v(origin) + client.bottom));
    t.right = static_cast<int16_t>(outer.right - (pwl_point_h(origin) + client.right));
    return t;
}

void Grow(PwlRect* r, const PwlRect& t) {
    *r = PwlRect{Sat(r->top - t.top), Sat(r->left - t.left), Sat(r->bottom + t.bottom),
                 Sat(r->right + t.right)};
}

// Moves a document window to an outer rectangle of the area.
void PlaceOuter(PwlWindow* w, PwlRect outer) {
    // pwl_win_move is given the client rectangle, so the frame and caption come off the outer one
    // first.
    PwlRect t = Thickness(w);
    PwlRect client{Sat(outer.top + t.top), Sat(outer.left + t.left), Sat(outer.bottom - t.bottom),
                   Sat(outer.right - t.right)};
    pwl_win_move(w, &client);
}

}  // namespace

// Rectangles are written as top, left, bottom, right, and neighbours share their edge value, so
// rounding leaves no gap between them. For n outside 1 to 6 nothing is written to out. In an area
// 400 high and 600 wide, five windows give three tiles 200 wide above two tiles 300 wide, all 200
// high.
void WinTileRects(int n, const PwlRect& a, PwlRect* out) {
    const int16_t T = a.top, L = a.left, B = a.bottom, R = a.right;
    const auto my = static_cast<int16_t>((T + B) / 2), mx = static_cast<int16_t>((L + R) / 2);
    const auto x1 = static_cast<int16_t>((2 * L + R) / 3), x2 = static_cast<int16_t>((L + 2 * R) / 3);
    switch (n) {
        case 1:
            out[0] = {T, L, B, R};
            break;
        case 2:
            out[0] = {T, L, B, mx};
            out[1] = {T, mx, B, R};
            break;
        case 3:
            // The first window takes the whole left half; the other two share the right half.
            out[0] = {T, L, B, mx};
            out[1] = {T, mx, my, R};
            out[2] = {my, mx, B, R};
            break;
        case 4:
            out[0] = {T, L, my, mx};
            out[1] = {T, mx, my, R};
            out[2] = {my, L, B, mx};
            out[3] = {my, mx, B, R};
            break;
        case 5:
            out[0] = {T, L, my, x1};
            out[1] = {T, x1, my, x2};
            out[2] = {T, x2, my, R};
            out[3] = {my, L, B, mx};
            out[4] = {my, mx, B, R};
            break;
        case 6:
            out[0] = {T, L, my, x1};
            out[1] = {T, x1, my, x2};
            out[2] = {T, x2, my, R};
            out[3] = {my, L, B, x1};
            out[4] = {my, x1, B, x2};
            out[5] = {my, x2, B, R};
            break;
        default:
            break;
    }
}

// Each window gets half the area's height and width, and only the corner moves with i. In a 400 by
// 600 area with offsets of 24, position 2 is top 48, left 48, bottom 248, right 348.
PwlRect WinCascadeRect(int i, const PwlRect& a, int offsetH, int offsetV) {
    int height = (a.bottom - a.top) / 2, width = (a.right - a.left) / 2;
    int top = a.top + i * offsetV, left = a.left + i * offsetH;
    return PwlRect{Sat(top), Sat(left), Sat(top + height), Sat(left + width)};
}

int WinTileDocuments(PwlWindow** out, int max) {
    int n = 0;
    WinCursor cursor;
    for (PwlWindow* w = NextDocumentWindow(1, &cursor); w; w = NextDocumentWindow(0, &cursor)) {
        if (!WinIsCascadeKind(w)) continue;
        // Counting goes on past max, so the result can exceed the entries filled and callers must
        // limit it. A null out with max 0 only counts.
        if (n < max && out) out[n] = w;
        ++n;
    }
    return n;
}

void FrameGetClientArea(PwlRect* area) {
    *area = PwlRect{0, 0, 0, 0};
    PwlWindow* frame = FrameTaskWindow();
    if (!frame) return;
    pwl_win_get_client_rect(frame, area);
    // The status bar comes off the bottom and the bands off the top. A client area 600 high with a
    // 20 high bar and 50 of bands leaves 50 to 580; with a document area this becomes 0 to 530.
    if (StatusBarIsShown()) area->bottom = static_cast<int16_t>(area->bottom - StatusBarHeight());
    area->top = static_cast<int16_t>(area->top + FrameTopBandsHeight());
    if (Mdi() && MdiClient()) {
        // The document area is laid out over this rectangle (FrameChromeLayout);
        // its windows stand in its coordinates. Worked out from the frame, as
        // the area itself follows only once the frame is shown.
        *area = PwlRect{0, 0, static_cast<int16_t>(area->bottom - area->top),
                        static_cast<int16_t>(area->right - area->left)};
    }
}

PwlRect WinFloatPlacementArea() {
    PwlRect area{};
    FrameGetClientArea(&area);
    // A right edge of 0 is what FrameGetClientArea gives without a frame window; taking borders
    // off would make it negative.
    if (area.right == 0) return area;
    PwlNativeDriver* d = pwl_native_driver();
    // Without a driver a border of 4 is assumed, which takes 16 off the right edge and 32 off the
    // bottom.
    const int frameW = d ? d->metric(PWLN_SM_CXFRAME) : 4, frameH = d ? d->metric(PWLN_SM_CYFRAME) : 4;
    area.right = static_cast<int16_t>(area.right - 2 * frameW - 8);
    area.bottom = static_cast<int16_t>(area.bottom - 2 * frameH - 24);
    return area;
}

int32_t WinTile() {
    if (Mdi()) {
        // The driver arranges the windows itself. 1 is returned even when there is no client
        // window yet.
        if (PwlNwnd client = MdiClient()) pwl_native_driver()->mdi_arrange(client, 0);
        return 1;
    }
    PwlWindow* windows[64];
    // The count can be higher than the 64 entries filled, so it is cut before it serves as an
    // index limit.
    int count = std::min(WinTileDocuments(windows, 64), 64);
    // Only the first six windows in registry order are tiled; later ones stay where they are.
    int n = std::min(count, kTileMax);
    if (n == 0) return 0;
    PwlRect area{};
    FrameGetClientArea(&area);
    // The area grows by the frame of the first window, which stands for all of them, so that the
    // client areas rather than the borders meet the area's edges.
    Grow(&area, Thickness(windows[0]));
    PwlRect tiles[kTileMax];
    WinTileRects(n, area, tiles);
    for (int i = 0; i < n; ++i) PlaceOuter(windows[i], tiles[i]);
    return 1;
}

int32_t WinCascade() {
    if (Mdi()) {
        if (PwlNwnd client = MdiClient()) pwl_native_driver()->mdi_arrange(client, 1);
        return 1;
    }
    PwlWindow* windows[64];
    int count = std::min(WinTileDocuments(windows, 64), 64);
    if (count == 0) return 0;
    PwlRect area{};
    FrameGetClientArea(&area);
    Grow(&area, Thickness(windows[0]));
    int offsetH = Metric(408, 24), offsetV = Metric(409, 24);
    PwlWindow* front = GetFrontWindow();
    // Counts placed windows instead of using i, so that skipping the front window leaves no gap.
    // With windows A, B and C and B in front, A takes position 0, C 1 and B 2.
    int position = 0;
    bool frontIsDocument = false;
    for (int i = 0; i < count; ++i) {
        if (windows[i] == front) {
            frontIsDocument = true;
            continue;
        }
        PlaceOuter(windows[i], WinCascadeRect(position++, area, offsetH, offsetV));
    }
    // The front window ends on top, at the next position.
    if (frontIsDocument) PlaceOuter(front, WinCascadeRect(position, area, offsetH, offsetV));
    return 1;
}

int32_t WinArrangeIcons() {
    if (!Mdi()) return 0;
    if (PwlNwnd client = MdiClient()) pwl_native_driver()->mdi_arrange(client, 2);
    return 1;
}

void WinRequestPlacement(int16_t h, int16_t v) {
    gRequested = true;
    gRequestH = h;
    gRequestV = v;
}

void WinPlacementReset() {
    gPlacementCounter = 0;
    gRequested = false;
}

// The size is settled first: a given height or width is kept, a missing one becomes half the area,
// and both have a minimum. Then the corner is chosen: a pending request wins, a corner of 0, 0
// takes the next cascade step, and any other corner stays.
void WinDefaultPlacement(PwlRect* rect, int extraWidth) {
    if (!rect) return;
    if (WinTileDocuments(nullptr, 0) == 0) gPlacementCounter = 0;
    PwlRect area{};
    FrameGetClientArea(&area);
    int height = rect->bottom > rect->top ? rect->bottom - rect->top : (area.bottom - area.top) / 2;
    int width = rect->right > rect->left ? rect->right - rect->left : (area.right - area.left) / 2;
    width = std::max(width, extraWidth + 48);
    height = std::max(height, 48);
    int top = rect->top, left = rect->left;
    if (gRequested) {
        // Cleared at once, so the point serves this window only, even when the rectangle came with
        // a corner of its own.
        gRequested = false;
        top = gRequestV;
        left = gRequestH;
    } else if (rect->top == 0 && rect->left == 0) {
        top = area.top + 5 + gPlacementCounter * Metric(409, 24);
        left = area.left + 5 + gPlacementCounter * Metric(408, 24);
        // After five steps the cascade returns to its start. With the fallback metric of 24 the
        // corners lie 5, 29, 53, 77 and 101 from the area's corner.
        gPlacementCounter = (gPlacementCounter + 1) % 5;
    }
    // 16-bit sums that stop at 32767; the corner follows so the size holds.
    int16_t bottom = Sat(top + height), right = Sat(left + width);
    rect->bottom = bottom;
    rect->right = right;
    rect->top = Sat(bottom - height);
    rect->left = Sat(right - width);
}

void WinDefaultDocumentPlacement(PwlRect* rect) {
    if (!rect) return;
    // Must be worked out before the call below, which clears the request and fills in the corner.
    const bool cascades = !gRequested && rect->top == 0 && rect->left == 0;
    WinDefaultPlacement(rect, 0);
    if (!cascades) return;
    std::int16_t r[4] = {rect->top, rect->left, rect->bottom, rect->right};
    WinPositionRectToClient(r);
    *rect = PwlRect{r[0], r[1], r[2], r[3]};
}

void WinDefaultDocumentRect(std::int16_t rect[4], int height, int width) {
    // The corner of 0, 0 asks for a cascade step, unless a request is pending.
    PwlRect placed{0, 0, Sat(height), Sat(width)};
    WinDefaultDocumentPlacement(&placed);
    rect[0] = placed.top;
    rect[1] = placed.left;
    rect[2] = placed.bottom;
    rect[3] = placed.right;
}

void RectFitScreen(PwlRect* rect) {
    if (!rect) return;
    // The size is taken before either corner changes, since both far edges are rebuilt from it.
    int height = rect->bottom - rect->top, width = rect->right - rect->left;
    int screenH = static_cast<int16_t>(pwl_attr_get(nullptr, kPwlAttrScreenHeight));
    int screenW = static_cast<int16_t>(pwl_attr_get(nullptr, kPwlAttrScreenWidth));
    int caption = Metric(409, 24), frameW = Metric(408, 24) / 2;
    constexpr int kIconWidth = 32;
    int top = rect->top <= 1 ? 2 : std::min<int>(rect->top, screenH + caption - 2);
    int left = rect->left;
    // A window gone off the left side is moved until its right edge is at 2: a width of 300 gives
    // a left of -298. Otherwise left has an upper limit; a screen 1024 wide with the fallback
    // metric gives 1024 - 12 - 32 - 2 = 978.
    if (rect->right < 2)
        left = 2 - width;
    else
        left = std::min(left, screenW - frameW - kIconWidth - 2);
    *rect = PwlRect{Sat(top), Sat(left), Sat(top + height), Sat(left + width)};
}

void WinShowNative(PwlWindow* window, int mode) {
    if (!pwl_win_is_valid(window) || !window->native) return;
    PwlNativeDriver* d = pwl_native_driver();
    if (mode == 0)
        d->show_window(window->native, PWLN_SW_RESTORE);
    else if (mode == 1)
        d->show_window(window->native, PWLN_SW_MINIMIZE_NA);
    else if (mode == 2)
        d->show_window(window->native, PWLN_SW_MAXIMIZE);
}

int WinSetSizeState(PwlWindow* window, int state) {
    if (!pwl_win_is_valid(window) || !window->native) return 0;
    // Read before the window changes, so the caller can put the old state back later. A window
    // without a native one also answers 0, the same as a normal window.
    const int before = WinGetSizeState(window);
    if (state != before) WinShowNative(window, state);
    return before;
}

Flag16 WindowListCommand(int n) {
    if (n < 0) return 0;
    int i = 0;
    WinCursor cursor;
    for (PwlWindow* w = NextDocumentWindow(1, &cursor); w; w = NextDocumentWindow(0, &cursor)) {
        if (!WinInWindowList(w)) continue;
        // i moves on only for windows that pass the list filter, so n matches the position among
        // listed windows and not among all documents.
        if (i++ == n) {
            WinRaise(w);
            return 1;
        }
    }
    return 0;
}
