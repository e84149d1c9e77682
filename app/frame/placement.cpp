// Window placement over the window layer: remembering where windows are,
// document windows as separate top-level windows, and the creation values.
#include "frame/placement.h"

#include "frame/floatwin.h"
#include "frame/menus.h"
#include "frame/winhelpers.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_window.h"

namespace {

constexpr int32_t kAttrDocumentMode = 10052;

// Saved edges of the task window in the order top, left, bottom, right. WinSavePlacement fills
// both arrays together and then sets gFrameSaved; until then they hold zeros, which readers can
// tell from a real position only by that flag.
std::int16_t gFrameOuter[4] = {};
std::int16_t gFrameClient[4] = {};
bool gFrameSaved = false;
Flag16 gOwnerFlag = 0;
// Carries the previous creation hook from WinCreateDocument to DocumentIntercept, which has no
// other way to receive it.
PwlAttrValue gSavedIntercept = 0;

// Saturates instead of wrapping: 40000 becomes 32767, where a bare cast would typically give
// -25536 and put the window on the opposite side.
std::int16_t Clamp16(int v) {
    return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// A document window made as a window of its own rather than inside the document area.
bool IsTopLevel(PwlWindow* window) {
    return (window->kind & kPwlKindDetDoc) != 0;
}

// The creation intercept of a document window made outside the document-area
// modes: called by the layer with the native styles about to be used.
int32_t DocumentIntercept(void* exstyle, void*, void*, void* style, void*, void*, void*, void*, void*, void*,
                          void*, void*) {
    (void)exstyle;  // no extended styles here: a tool-window frame is the layer's plain frame
    auto* s = static_cast<uint32_t*>(style);
    if (s) {
        // Mode 2 loses just the maximize box and keeps its other style bits. The other modes that
        // get here are cut down to the listed bits, so whatever the layer set beyond them is
        // dropped.
        if ((GetLayerAttr10052() & 0x3fff) == 2)
            *s &= ~PWLN_WS_MAXBOX;
        else
            *s &= PWLN_WS_POPUP | PWLN_WS_CAPTION | PWLN_WS_SYSMENU | PWLN_WS_SIZEBOX | PWLN_WS_VISIBLE |
                  PWLN_WS_DISABLED;
    }
    // One window only: the hook that was there before comes back.
    pwl_attr_set(nullptr, kPwlAttrCreateHook, gSavedIntercept);
    return 0;
}

}  // namespace

// The validity test comes first because window->native is read only after it. An invalid window,
// one without a native handle or a missing driver all count as not minimized.
Flag16 WinIsIconic(PwlWindow* window) {
    return pwl_win_is_valid(window) && window->native && pwl_native_driver() &&
                   pwl_native_driver()->is_minimized(window->native)
               ? 1
               : 0;
}

void WinSavePlacement(PwlWindow* window) {
    if (!pwl_win_is_valid(window) || !window->native) return;
    PwlNativeDriver* d = pwl_native_driver();
    // A minimized window keeps the placement saved earlier, so the place it had before minimizing
    // survives.
    if (WinIsIconic(window)) return;
    if (window == FrameTaskWindow()) {
        int x = 0, y = 0, w = 0, h = 0;
        d->get_outer_rect(window->native, &x, &y, &w, &h);
        // Edges are stored, not sizes: x 100, y 50, w 800, h 600 gives 50, 100, 650, 900. The sum
        // is clamped, not its parts, so a far edge beyond 32767 stops there.
        gFrameOuter[0] = Clamp16(y);
        gFrameOuter[1] = Clamp16(x);
        gFrameOuter[2] = Clamp16(y + h);
        gFrameOuter[3] = Clamp16(x + w);
        int cx = 0, cy = 0, cw = 0, ch = 0;
        d->client_origin(window->native, &cx, &cy);
        d->get_client_size(window->native, &cw, &ch);
        gFrameClient[0] = Clamp16(cy);
        gFrameClient[1] = Clamp16(cx);
        gFrameClient[2] = Clamp16(cy + ch);
        gFrameClient[3] = Clamp16(cx + cw);
        gFrameSaved = true;
        return;
    }
    WindowRec* r = WinGetRecord(window);
    // A maximized window also keeps its earlier record. The task window has returned by now, so
    // its values are saved even when maximized.
    if (!r || d->is_maximized(window->native)) return;
    PwlRect client{};
    pwl_win_get_client_rect(window, &client);
    // The client area's own top left corner, which the translation below rewrites in place. If no
    // target window is found it stays at 0, 0.
    PwlPoint corner = pwl_point_make(0, 0);
    // A top-level window is placed on the screen; the others in the document
    // area, whose origin already lies below the docked pads.
    PwlWindow* to = nullptr;
    if (IsTopLevel(window)) {
        to = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrScreenRecord));
    } else {
        to = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrMdiClient));
        if (!pwl_win_is_valid(to)) to = window->parent;
    }
    if (to) pwl_win_translate_points(window, to, &corner, 1);
    // Vertical comes before horizontal, then height and width. Unlike gFrameClient, the record
    // holds a size in its last two slots.
    r->placement[0] = pwl_point_v(corner);
    r->placement[1] = pwl_point_h(corner);
    r->placement[2] = static_cast<std::int16_t>(client.bottom - client.top);
    r->placement[3] = static_cast<std::int16_t>(client.right - client.left);
    r->hasPlacement = 1;
}

Flag16 WinGetPlacement(PwlWindow* window, std::int16_t placement[4]) {
    if (!placement) return 0;
    // Cleared before any early return, since WinGetPlacementRect and the extent functions ignore
    // the result and would otherwise use uninitialised values.
    for (int i = 0; i < 4; ++i) placement[i] = 0;
    if (window && window == FrameTaskWindow()) {
        if (!gFrameSaved) return 0;
        placement[0] = gFrameClient[0];
        placement[1] = gFrameClient[1];
        // Turns saved edges into a size, to match the layout of the window records: edges 80, 108,
        // 642, 892 come out as 80, 108, 562, 784.
        placement[2] = static_cast<std::int16_t>(gFrameClient[2] - gFrameClient[0]);
        placement[3] = static_cast<std::int16_t>(gFrameClient[3] - gFrameClient[1]);
        return 1;
    }
    WindowRec* r = WinGetRecord(window);
    if (!r || !r->hasPlacement) return 0;
    for (int i = 0; i < 4; ++i) placement[i] = r->placement[i];
    return 1;
}

// Gives the saved size as a rectangle at the origin: placement 40, 60, 300, 500 becomes 0, 0, 300,
// 500. With nothing saved it is all zeros.
void WinGetPlacementRect(PwlWindow* window, std::int16_t rect[4]) {
    if (!rect) return;
    std::int16_t p[4];
    WinGetPlacement(window, p);
    rect[0] = 0;
    rect[1] = 0;
    rect[2] = p[2];
    rect[3] = p[3];
}

// Either array may be null when the caller wants just the other. Values are copied even if nothing
// was saved, so the result tells whether the zeros mean anything.
Flag16 FramePlacementGet(std::int16_t outer[4], std::int16_t client[4]) {
    for (int i = 0; i < 4; ++i) {
        if (outer) outer[i] = gFrameOuter[i];
        if (client) client[i] = gFrameClient[i];
    }
    return gFrameSaved ? 1 : 0;
}

// Works from the saved placement alone, so it does not notice a move or resize since the last
// WinSavePlacement.
void WinGetFrameExtent(PwlWindow* window, double origin[2], double* width, double* height) {
    std::int16_t p[4];
    WinGetPlacement(window, p);
    PlacementToInches(p, 0, origin, width, height);
}

void WinGetClientExtent(PwlWindow* window, double origin[2], double* width, double* height) {
    std::int16_t p[4] = {};
    // Live geometry is used when there is a native window that is not minimized; otherwise the
    // saved placement stands in.
    if (!pwl_win_is_valid(window) || !window->native || pwl_native_driver()->is_minimized(window->native)) {
        WinGetPlacement(window, p);
    } else {
        PwlRect client{};
        WinGetClientRect(window, &client);
        PwlPoint corner = pwl_point_make(0, 0);
        PwlWindow* to = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrMdiClient));
        // The task window and top-level document windows are measured against the screen, others
        // against the document area, or the screen if there is no such area.
        if (window == FrameTaskWindow() || IsTopLevel(window) || !pwl_win_is_valid(to))
            to = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrScreenRecord));
        if (to) pwl_win_translate_points(window, to, &corner, 1);
        p[0] = pwl_point_v(corner);
        p[1] = pwl_point_h(corner);
        p[2] = static_cast<std::int16_t>(client.bottom - client.top);
        p[3] = static_cast<std::int16_t>(client.right - client.left);
    }
    PlacementToInches(p, 0, origin, width, height);
}

PwlWindow* WinCreateDocument(const WinCreateRequest& request) {
    std::intptr_t raw = GetLayerAttr10052();
    std::intptr_t mode = raw & 0x3fff;
    if (mode == 1 || mode == 4) return WinCreate(request);
    // Marked as handed on already, so that WinCreate makes the window itself.
    if ((mode == 2 || mode == 3) && !(raw & 0x4000)) SetLayerAttr10052(raw + 0x4000);
    pwl_attr_set(nullptr, kPwlAttrMdiAsPopups, 1);
    // The old hook must be read before the new one is installed, or the intercept would restore
    // itself.
    gSavedIntercept = pwl_attr_get(nullptr, kPwlAttrCreateHook);
    int32_t (*intercept)(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*) =
        DocumentIntercept;
    pwl_attr_set(nullptr, kPwlAttrCreateHook, reinterpret_cast<PwlAttrValue>(intercept));
    // A top-level window of the program (the parent asked for does not hold it), made hidden.
    WinCreateRequest topLevel = request;
    topLevel.parent = FrameTaskWindow();
    topLevel.visible = 0;
    PwlWindow* w = WinCreate(topLevel);
    // The intercept puts the old hook back itself; a window that was never made leaves it here.
    if (pwl_attr_get(nullptr, kPwlAttrCreateHook) == reinterpret_cast<PwlAttrValue>(intercept))
        pwl_attr_set(nullptr, kPwlAttrCreateHook, gSavedIntercept);
    // Reset whether or not creation succeeded, so that later windows are not made as popups.
    pwl_attr_set(nullptr, kPwlAttrMdiAsPopups, 0);
    if (w) WinEnableCloseBox(w, 1);
    return w;
}

// Kinds not listed, new ones included, count as ordinary windows, and WinKindHasFloat then answers
// 1 for them.
Flag16 WinKindIsToolWindow(int kind) {
    switch (kind) {
        case kWinKindMessage:
        case kWinKindToolPicker:
        case kWinKindStylePicker:
        case kWinKindRuler:
        case kWinKindInfo:
        case kWinKindLegend:
        case kWinKindStatistics:
        case kWinKindButtonPad:
        case kWinKindToolbar:
            return 1;
        default:
            return 0;
    }
}

// Only tool window kinds depend on the float window being shown; for the rest the window argument
// is not looked at.
Flag16 WinKindHasFloat(PwlWindow* window, int kind) {
    return WinKindIsToolWindow(kind) ? FloatWinIsShown(window) : 1;
}

void FrameSyncBusy() {
    Flag16 owned = pwl_attr_get(nullptr, kPwlAttrModalOwner) ? 1 : 0;
    // Repeated calls cost little: the menu accelerators are rebuilt only when a modal owner
    // appears or goes away, not when one owner replaces another.
    if (owned == gOwnerFlag) return;
    // Stored before the rebuild, so code that asks FrameOwnerFlag during it sees the new state.
    gOwnerFlag = owned;
    MenuAccelRebuild();
}

Flag16 FrameOwnerFlag() {
    return gOwnerFlag;
}

std::intptr_t GetLayerAttr10051() {
    return static_cast<std::intptr_t>(pwl_attr_get(nullptr, kPwlAttrNativeParent));
}
void SetLayerAttr10051(std::intptr_t value) {
    pwl_attr_set(nullptr, kPwlAttrNativeParent, static_cast<PwlAttrValue>(value));
}
// Returns the raw attribute, 0x4000 bit included; mask with 0x3fff before comparing it with a mode
// number.
std::intptr_t GetLayerAttr10052() {
    return static_cast<std::intptr_t>(pwl_attr_get(nullptr, kAttrDocumentMode));
}
void SetLayerAttr10052(std::intptr_t value) {
    pwl_attr_set(nullptr, kAttrDocumentMode, static_cast<PwlAttrValue>(value));
}
