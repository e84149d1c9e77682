/*
 * Repaints, scrolls and erases a window's client area, keeping the screen pixels in step with the
 * window's off-screen buffer. Colour, bar sizes and flags come from the window's WindowRec, while
 * the kind's WinKindOps put back what lies above the picture. WinRedrawKind works at once. The two
 * scrolling functions shift the buffer and leave uncovered or pending parts marked for a later
 * drawing. Erasing after a scroll goes through WinClipToUpdate, so only pixels that await repaint
 * are touched.
 */
#include "frame/drawredraw.h"

#include <algorithm>

#include "draw/bitmap.h"
#include "draw/scratchdc.h"
#include "frame/dispatch.h"
#include "frame/offscreen.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "pwlwin/src/pwl_draw.h"

namespace {

void FillRect(PwlWindow* w, PwlRect r, std::uint32_t colour) {
    WinFillRectSolid(w, &r, colour);
}

void UpdateChildren(PwlWindow* w) {
    if (!w->native) return;
    PwlNwnd kids[64];
    // The driver's count is capped at the array's size, so a larger answer cannot send the loop
    // past kids.
    int n = std::min(pwl_native_driver()->children(w->native, kids, 64), 64);
    for (int i = 0; i < n; ++i) pwl_gdi_drv()->update_now(kids[i]);
}

// Any mouse capture the driver reports counts as a drag, whichever window holds it.
bool MouseHeld() {
    return pwl_native_driver()->get_capture() != nullptr;
}

// PwlRect holds 16-bit coordinates. Clamping turns 40000 into 32767, where a plain cast would wrap
// it to -25536 and turn the rectangle inside out.
std::int16_t S16(int v) {
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

}  // namespace

std::uint32_t WinBackgroundColour(PwlWindow* window) {
    const WindowRec* r = WinGetRecord(window);
    return SysColourResolve(r ? r->background : -1) & 0xFFFFFF;
}

void WinPaintSizeBox(PwlWindow* window) {
    const WindowRec* r = WinGetRecord(window);
    if (!r || !pwl_win_is_valid(window)) return;
    if (!(r->flags & kWinRecHBar) || !(r->flags & kWinRecVBar)) return;
    // A bar can be present yet hidden; one hidden bar is enough to leave no corner to paint.
    if (r->flags & (kWinRecHBarHidden | kWinRecVBarHidden)) return;
    PwlRect client{};
    pwl_win_get_client_rect(window, &client);
    // The order is top, left, bottom, right: a client area 400 wide and 300 high with bars of 16
    // gives {284, 384, 300, 400}.
    PwlRect box{S16(client.bottom - r->hBarHeight), S16(client.right - r->vBarWidth), client.bottom,
                client.right};
    FillRect(window, box, SysColourGet(16));
}

void WinRedrawKind(PwlWindow* window, int mode) {
    WindowRec* r = WinGetRecord(window);
    // A window already being drawn is left alone, so a redraw requested from within its drawing
    // does not nest.
    if (!r || !pwl_win_is_valid(window) || WinIsBeingDrawn(window)) return;
    if (mode < kRedrawChildren || mode > kRedrawByKind) return;
    if (mode != kRedrawChildren) {
        const WinKindOps* ops = WinKindGetOps(r->kind);
        pwl_win_set_clip(window, nullptr);
        PwlRect client{};
        pwl_win_get_client_rect(window, &client);
        bool repainted = false;
        if (mode == kRedrawFromBuffer && WinOffscreenPaint(window)) {
            repainted = true;
            // The overlay is not in the picture: it goes back on top,
            // except while a drag draws its own feedback there.
            if (ops && ops->overlayRedraw && !MouseHeld()) ops->overlayRedraw(window, &client);
            // Unlike the overlay, the extras are put back during a drag too, and after it.
            if (ops && ops->redrawExtras) ops->redrawExtras(window);
        }
        if (!repainted) FillRect(window, client, WinBackgroundColour(window));
        WinPaintSizeBox(window);
    }
    UpdateChildren(window);
}

void WinScrollRect(PwlWindow* window, const PwlRect* rect, int dx, int dy, int repaint) {
    if (!pwl_win_is_valid(window) || (dx == 0 && dy == 0)) return;
    PwlRect client{};
    pwl_win_get_client_rect(window, &client);
    PwlRect area = rect ? *rect : client;
    area.left = std::max(area.left, client.left);
    area.top = std::max(area.top, client.top);
    area.right = std::min(area.right, client.right);
    area.bottom = std::min(area.bottom, client.bottom);
    // Leaving here, before the buffer is told, keeps buffer and screen both unmoved when the
    // rectangle misses the client area.
    if (area.right <= area.left || area.bottom <= area.top) return;
    // The buffer is told first, so a repaint from it lands where the pixels went.
    WinOffscreenAddOffset(window, dx, dy);
    pwl_win_scroll_rect(window, &area, dx, dy);
    if (!repaint) return;
    // What the scroll uncovered: a strip along one side for each direction.
    PwlRect strips[2];
    int n = 0;
    // With left 0 and right 100, dx 10 uncovers 0..10, and dx 150 is held to 0..100. The unary
    // plus makes the 16-bit edge an int, as std::min needs both arguments of one type.
    if (dx > 0)
        strips[n++] = PwlRect{area.top, area.left, area.bottom, S16(std::min(area.left + dx, +area.right))};
    // Scrolling the other way uncovers the far side: right 100 and dx -10 give 90..100.
    if (dx < 0)
        strips[n++] = PwlRect{area.top, S16(std::max(area.right + dx, +area.left)), area.bottom, area.right};
    if (dy > 0)
        strips[n++] = PwlRect{area.top, area.left, S16(std::min(area.top + dy, +area.bottom)), area.right};
    if (dy < 0)
        strips[n++] = PwlRect{S16(std::max(area.bottom + dy, +area.top)), area.left, area.bottom, area.right};
    const std::uint32_t background = WinBackgroundColour(window);
    for (int i = 0; i < n; ++i) {
        FillRect(window, strips[i], background);
        pwl_win_invalidate_rect(window, &strips[i]);
    }
}

void WinScrollAndUpdate(PwlWindow* window, const PwlRect* rect, int dx, int dy) {
    if (!pwl_win_is_valid(window)) return;
    std::int16_t area[4] = {};
    if (rect) area[0] = rect->top, area[1] = rect->left, area[2] = rect->bottom, area[3] = rect->right;
    WinOffscreenScroll(window, rect ? area : nullptr, dx, dy);
    if (const WinKindOps* ops = FrameWindowKindOps(window); ops && ops->overlayRedraw) {
        PwlRect client{};
        pwl_win_get_client_rect(window, &client);
        ops->overlayRedraw(window, &client);
    }
    const WindowRec* r = WinGetRecord(window);
    if (!r || !r->eraseAfterScroll) return;
    // This region belongs to the function and is deleted at the end, even when its box turns out
    // empty.
    PwlNobj pending = pwl_win_update_region(window);
    if (!pending) return;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    int l = 0, t = 0, rr = 0, b = 0;
    if (d->region_box(pending, &l, &t, &rr, &b) > PWLN_CLIP_NONE) {
        if (PwlNdc dc = WinClipToUpdate(window)) {
            PwlNobj brush =
                d->create_brush(PWLN_BS_SOLID, 0, pwl_color_native(WinBackgroundColour(window)), nullptr);
            // The fill covers the bounding box, but the context's clip limits it to the pending
            // region itself.
            if (brush) d->fill_rect(dc, l, t, rr, b, brush);
            d->delete_dc(dc);
            GdiDeleteObject(brush);
        }
        // The whole bounding box is invalidated, even if no context was obtained, so an L-shaped
        // pending area grows to its full rectangle.
        PwlRect box{S16(t), S16(l), S16(b), S16(rr)};
        pwl_win_invalidate_rect(window, &box);
    }
    GdiDeleteObject(pending);
}

Flag16 WinValidateRect(PwlWindow* window, const PwlRect* rect) {
    return pwl_win_validate_rect(window, rect) ? 1 : 0;
}

PwlNdc WinClipToUpdate(PwlWindow* window) {
    PwlNobj pending = pwl_win_update_region(window);
    if (!pending) return nullptr;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNdc dc = d->window_dc(window->native);
    // A context that could not be clipped is never handed out, because filling through it would
    // paint outside the pending area; the caller gets null instead.
    if (dc && d->select_clip(dc, pending, PWLN_RGN_COPY) == PWLN_CLIP_ERROR) {
        d->delete_dc(dc);
        dc = nullptr;
    }
    GdiDeleteObject(pending);
    return dc;
}

Flag16 WinHasUpdateRect(PwlWindow* window) {
    return pwl_win_has_update(window) ? 1 : 0;
}
