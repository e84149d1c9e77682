/*
 * Gives a window a memory bitmap of its client size and steers its drawing there by setting the
 * window's kPwlAttrDcOverride attribute to the bitmap's device context. WinOffscreenMark makes the
 * buffer, damage and scrolling grow a single dirty rectangle, and a begin and end pair draws the
 * picture, clears the dirty mark and can copy the result to the screen. The records sit in
 * gWindows by window, while the drawing under way is state shared by the whole program. A begin
 * needs its matching end, or the override stays set and the nesting count stays above zero.
 */
#include "frame/offscreen.h"

#include <algorithm>
#include <unordered_map>

#include "core/utils.h"
#include "draw/scratchdc.h"
#include "frame/dispatch.h"
#include "pwlwin/src/pwl_draw.h"
#include "winkinds/winkind.h"

namespace {

struct Rect {
    int l = 0, t = 0, r = 0, b = 0;
    bool empty() const { return r <= l || b <= t; }
};

// `wanted` outlives the buffer, so WinOffscreenFit can make one later; `present` says that dc,
// bitmap and size are valid. `dirtyBox` has a meaning only while `dirty` is set.
struct Offscreen {
    bool wanted = false, present = false;
    PwlNdc dc = nullptr;
    PwlNobj bitmap = nullptr;
    PwlNobj old = nullptr;
    int width = 0, height = 0;
    bool dirty = false;
    Rect dirtyBox{};
    int scrollX = 0, scrollY = 0;
};

std::unordered_map<PwlWindow*, Offscreen> gWindows;
bool gEnabled = true;
// The window whose buffer takes the drawing now, null between drawings. WinDrawTick and
// OffscreenRelease depend on it.
PwlWindow* gDrawing = nullptr;
bool gProgressive = false;
int gNesting = 0;
std::uint32_t gNextTick = 0;
std::int32_t gLead = 0, gInterval = 300;

PwlNativeDrawDriver* D() {
    return pwl_gdi_drv();
}

// The window's own image, never the buffer.
PwlNdc ScreenDc(PwlWindow* w) {
    // The override is lifted for the lookup and then put back, so this also works in the middle of
    // a drawing, when WinDrawTick copies an unfinished picture to the screen.
    PwlAttrValue saved = pwl_attr_get(w, kPwlAttrDcOverride);
    if (saved) pwl_attr_set(w, kPwlAttrDcOverride, 0);
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    if (saved) pwl_attr_set(w, kPwlAttrDcOverride, saved);
    return dc;
}

void ClientSize(PwlWindow* w, int* width, int* height) {
    *width = *height = 0;
    D()->surface_size(ScreenDc(w), width, height);
}

// Clips to the buffer first, so a rectangle wholly outside leaves the buffer clean. One bounding
// box is kept: {0,0,10,10} and {90,90,100,100} together become {0,0,100,100}, including the
// untouched middle.
void AddDirty(Offscreen& o, Rect r, int width, int height) {
    r.l = std::max(r.l, 0);
    r.t = std::max(r.t, 0);
    r.r = std::min(r.r, width);
    r.b = std::min(r.b, height);
    if (r.empty()) return;
    if (!o.dirty) {
        o.dirtyBox = r;
    } else {
        o.dirtyBox.l = std::min(o.dirtyBox.l, r.l);
        o.dirtyBox.t = std::min(o.dirtyBox.t, r.t);
        o.dirtyBox.r = std::max(o.dirtyBox.r, r.r);
        o.dirtyBox.b = std::max(o.dirtyBox.b, r.b);
    }
    o.dirty = true;
}

void OffscreenFreeBuffer(Offscreen& o) {
    if (o.dc) {
        // A bitmap cannot be deleted while a device context holds it, so the first bitmap goes
        // back in before the context and then the bitmap are deleted.
        if (o.old) D()->select(o.dc, o.old);
        D()->delete_dc(o.dc);
    }
    GdiDeleteObject(o.bitmap);
    o = Offscreen{o.wanted};
}

// Answers 0 when buffers are disabled, the client area is empty or an allocation fails; an older
// buffer is then left as it was.
Flag16 OffscreenMakeBuffer(PwlWindow* w, Offscreen& o) {
    if (!gEnabled) return 0;
    int width = 0, height = 0;
    ClientSize(w, &width, &height);
    if (width <= 0 || height <= 0) return 0;
    PwlNdc screen = ScreenDc(w);
    PwlNdc dc = D()->memory_dc(screen);
    PwlNobj bmp = D()->create_bitmap(width, height, 32, nullptr, 0);
    if (!dc || !bmp) {
        if (dc) D()->delete_dc(dc);
        GdiDeleteObject(bmp);
        return 0;
    }
    PwlNobj old = D()->select(dc, bmp);
    if (o.present) {
        // Keep what the old buffer held; only the new strips need drawing.
        D()->bit_blt(dc, 0, 0, o.width, o.height, o.dc, 0, 0, 0x00CC0020);
        // OffscreenFreeBuffer resets the record, so the old size and dirty area are saved before
        // it and used after it. Growing from 100x80 to 120x80 marks {100,0,120,80}; the bottom
        // strip {0,80,120,80} is empty and adds nothing.
        int ow = o.width, oh = o.height;
        bool dirty = o.dirty;
        Rect box = o.dirtyBox;
        OffscreenFreeBuffer(o);
        o.dirty = dirty;
        o.dirtyBox = box;
        AddDirty(o, Rect{ow, 0, width, height}, width, height);
        AddDirty(o, Rect{0, oh, width, height}, width, height);
    } else {
        o.dirty = false;
        AddDirty(o, Rect{0, 0, width, height}, width, height);
    }
    o.dc = dc;
    o.bitmap = bmp;
    o.old = old;
    o.width = width;
    o.height = height;
    o.present = true;
    o.wanted = true;
    return 1;
}

void OffscreenCopyToScreen(PwlWindow* w, const Offscreen& o) {
    if (!o.present) return;
    PwlNdc screen = ScreenDc(w);
    int width = 0, height = 0;
    ClientSize(w, &width, &height);
    // The smaller of the client and buffer sizes is copied, since the window may have been resized
    // after the buffer was made.
    BitBltStrips(std::min(width, o.width), 0, screen, 0, std::min(height, o.height), o.dc, -o.scrollX,
                 -o.scrollY, 0x00CC0020);
}

void OffscreenSelect(PwlWindow* w, Offscreen& o, bool begin) {
    if (!begin && o.dc) {
        // Between drawings the picture holds only stock objects: the layer's
        // cache deletes its pens, brushes and fonts while no window draws here,
        // and a selected one could not be deleted.
        D()->select(o.dc, D()->stock(PWLN_STOCK_BLACK_PEN));
        D()->select(o.dc, D()->stock(PWLN_STOCK_WHITE_BRUSH));
        D()->select(o.dc, D()->stock(PWLN_STOCK_SYSTEM_FONT));
    }
    // While the override is set, code asking for the window's device context draws into the
    // buffer. Clearing it sends drawing back to the screen.
    pwl_attr_set(w, kPwlAttrDcOverride, begin ? reinterpret_cast<PwlAttrValue>(o.dc) : 0);
}

void FillWhite(Offscreen& o, const Rect& r) {
    PwlNobj b = D()->create_brush(PWLN_BS_SOLID, 0, 0xFFFFFF, nullptr);
    D()->fill_rect(o.dc, r.l, r.t, r.r, r.b, b);
    GdiDeleteObject(b);
}

// The pointer stays good while other windows are added, because unordered_map does not move its
// elements; erasing this window's entry ends it.
Offscreen* FindOffscreen(PwlWindow* w) {
    auto it = gWindows.find(w);
    return it == gWindows.end() ? nullptr : &it->second;
}

// A window's overlay over what the screen now shows.
void OverlayRedraw(PwlWindow* w) {
    if (!pwl_win_is_valid(w)) return;
    const WinKindOps* ops = FrameWindowKindOps(w);
    if (!ops || !ops->overlayRedraw) return;
    PwlRect client{};
    pwl_win_get_client_rect(w, &client);
    ops->overlayRedraw(w, &client);
}

}  // namespace

// Stops or allows the making of buffers. Those that exist already stay in use.
void OffscreenSetEnabled(int on) {
    gEnabled = on != 0;
}

Flag16 WinOffscreenMark(PwlWindow* w) {
    Offscreen& o = gWindows[w];
    // Set before the attempt, so that a window whose buffer could not be made now gets another try
    // from WinOffscreenFit.
    o.wanted = true;
    return OffscreenMakeBuffer(w, o);
}

Flag16 WinOffscreenFit(PwlWindow* w) {
    Offscreen* o = FindOffscreen(w);
    if (!o || !o->wanted) return 0;
    int width = 0, height = 0;
    ClientSize(w, &width, &height);
    if (o->present && width == o->width && height == o->height) return 1;
    OffscreenMakeBuffer(w, *o);
    return 0;
}

Flag16 WinOffscreenHasBuffer(PwlWindow* w) {
    Offscreen* o = FindOffscreen(w);
    return o && o->present ? 1 : 0;
}

void OffscreenRelease(PwlWindow* w) {
    Offscreen* o = FindOffscreen(w);
    if (!o) return;
    // A window may go in the middle of its own drawing. The override must be cleared first, or it
    // would name a deleted device context.
    if (gDrawing == w) {
        OffscreenSelect(w, *o, false);
        gDrawing = nullptr;
        gNesting = 0;
    }
    OffscreenFreeBuffer(*o);
    gWindows.erase(w);
}

void WinOffscreenAddDirty(PwlWindow* w, const std::int16_t* rect) {
    Offscreen* o = FindOffscreen(w);
    if (!o || !o->present) return;
    // The incoming order is top, left, bottom, right, while Rect wants left first: {10,20,30,40}
    // becomes l=20, t=10, r=40, b=30.
    if (!rect)
        AddDirty(*o, Rect{0, 0, o->width, o->height}, o->width, o->height);
    else
        AddDirty(*o, Rect{rect[1], rect[0], rect[3], rect[2]}, o->width, o->height);
}

Flag16 WinOffscreenHasDirty(PwlWindow* w) {
    Offscreen* o = FindOffscreen(w);
    return o && o->present && o->dirty ? 1 : 0;
}

void WinOffscreenScroll(PwlWindow* w, const std::int16_t* rect, int dx, int dy) {
    Offscreen* o = FindOffscreen(w);
    if (!o) return;
    // The offset gathered by WinOffscreenAddOffset ends here, whether or not there is a buffer.
    o->scrollX = o->scrollY = 0;
    if (!o->present) return;
    Rect r = rect ? Rect{rect[1], rect[0], rect[3], rect[2]} : Rect{0, 0, o->width, o->height};
    // Through a copy: source and destination overlap.
    PwlNdc tmp = D()->memory_dc(o->dc);
    PwlNobj bmp = D()->create_bitmap(o->width, o->height, 32, nullptr, 0);
    if (tmp && bmp) {
        PwlNobj old = D()->select(tmp, bmp);
        D()->bit_blt(tmp, 0, 0, o->width, o->height, o->dc, 0, 0, 0x00CC0020);
        D()->bit_blt(o->dc, r.l + dx, r.t + dy, r.r - r.l, r.b - r.t, tmp, r.l, r.t, 0x00CC0020);
        if (old) D()->select(tmp, old);
    }
    if (tmp) D()->delete_dc(tmp);
    GdiDeleteObject(bmp);
    // The strip lies opposite to the movement: with a rectangle from 0 to 100 and dx = -10,
    // columns 90 to 100 are marked; with dy = 5, rows 0 to 5.
    if (dx < 0) AddDirty(*o, Rect{r.r + dx, r.t, r.r, r.b}, o->width, o->height);
    if (dx > 0) AddDirty(*o, Rect{r.l, r.t, r.l + dx, r.b}, o->width, o->height);
    if (dy < 0) AddDirty(*o, Rect{r.l, r.b + dy, r.r, r.b}, o->width, o->height);
    if (dy > 0) AddDirty(*o, Rect{r.l, r.t, r.r, r.t + dy}, o->width, o->height);
}

// Moves no pixels; the offset is applied when the buffer is copied to the screen.
void WinOffscreenAddOffset(PwlWindow* w, int dx, int dy) {
    Offscreen* o = FindOffscreen(w);
    if (!o) return;
    o->scrollX += dx;
    o->scrollY += dy;
}

Flag16 WinOffscreenPaint(PwlWindow* w) {
    Offscreen* o = FindOffscreen(w);
    if (!o || !o->present) return 0;
    // With areas still to draw nothing is copied, and the answer depends on whether the
    // program-wide update region attribute is set.
    if (o->dirty) return pwl_attr_get(nullptr, kPwlAttrUpdateRegion) ? 1 : 0;
    OffscreenCopyToScreen(w, *o);
    return 1;
}

Flag16 WinOffscreenSize(PwlWindow* w, int* width, int* height) {
    Offscreen* o = FindOffscreen(w);
    *width = *height = 0;
    if (!o || !o->present) return 0;
    *width = o->width;
    *height = o->height;
    return 1;
}

Flag16 WinOffscreenCopyTo(PwlWindow* w, const std::int32_t* part, PwlWindow* to, int toX, int toY) {
    Offscreen* o = FindOffscreen(w);
    if (!o || !o->present || o->dirty || gDrawing == w || !to) return 0;
    // Client pixel (x, y) lies at (x - scroll) in the buffer, as on the screen.
    const int l = part[0] - o->scrollX, t = part[1] - o->scrollY;
    const int width = part[2] - part[0], height = part[3] - part[1];
    // With scrollX = 10 a part starting at client column 30 is read from buffer column 20. A part
    // that reaches outside the buffer is refused whole, not clipped.
    if (width <= 0 || height <= 0 || l < 0 || t < 0 || l + width > o->width || t + height > o->height)
        return 0;
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), to);
    if (!dc) return 0;
    return D()->bit_blt(dc, toX, toY, width, height, o->dc, l, t, 0x00CC0020) ? 1 : 0;
}

std::uint32_t WinDrawTick() {
    std::uint32_t now = TickCount100();
    // The difference is taken as signed, so the test holds when the tick counter wraps. With lead
    // 0 and interval 300 the begin stores start + 300, so the first copy comes 600 ticks after the
    // start at the earliest and later ones 300 apart.
    if (gDrawing && gProgressive && static_cast<std::int32_t>(now - gNextTick) >= gInterval) {
        if (Offscreen* o = FindOffscreen(gDrawing)) OffscreenCopyToScreen(gDrawing, *o);
        gNextTick = now;
    }
    return now;
}

Flag16 WinDrawBegin(PwlWindow* w, int progressive) {
    Offscreen* o = FindOffscreen(w);
    if (!o || !o->present) return 1;
    // An inner begin is just counted; the outer one keeps its window, override and timing.
    if (gNesting++ > 0) return 1;
    gDrawing = w;
    gProgressive = progressive != 0;
    OffscreenSelect(w, *o, true);
    gNextTick = TickCount100() + static_cast<std::uint32_t>(gInterval - gLead);
    WinDrawTick();
    return 1;
}

Flag16 WinDrawEnd(PwlWindow* w, int show) {
    Offscreen* o = FindOffscreen(w);
    if (!o || !o->present) {
        if (show) OverlayRedraw(w);
        return 0;
    }
    // Only the outermost end finishes the drawing and shows it.
    if (gNesting > 0 && --gNesting > 0) return 1;
    gDrawing = nullptr;
    OffscreenSelect(w, *o, false);
    // The whole dirty area counts as drawn now, so the caller must have redrawn all of it.
    o->dirty = false;
    if (show) {
        OffscreenCopyToScreen(w, *o);
        // The overlay goes on top of the picture, never into it.
        OverlayRedraw(w);
    }
    return 1;
}

Flag16 WinDrawDirtyBegin(PwlWindow* w, std::int16_t* rect) {
    Offscreen* o = FindOffscreen(w);
    if (!o || !o->present) return 1;
    // A clean buffer needs no drawing. On this answer of 0 nothing was begun or counted, so
    // WinDrawDirtyEnd must not be called.
    if (!o->dirty) {
        OffscreenCopyToScreen(w, *o);
        return 0;
    }
    gDrawing = w;
    gProgressive = true;
    OffscreenSelect(w, *o, true);
    FillWhite(*o, o->dirtyBox);
    std::int16_t clip[4] = {
        static_cast<std::int16_t>(o->dirtyBox.t), static_cast<std::int16_t>(o->dirtyBox.l),
        static_cast<std::int16_t>(o->dirtyBox.b), static_cast<std::int16_t>(o->dirtyBox.r)};
    // The caller's rectangle grows to the union: {0,0,50,50} with a dirty top 40, left 60, bottom
    // 90, right 70 becomes {0,0,90,70}.
    if (rect) {
        rect[0] = std::min(rect[0], clip[0]);
        rect[1] = std::min(rect[1], clip[1]);
        rect[2] = std::max(rect[2], clip[2]);
        rect[3] = std::max(rect[3], clip[3]);
    }
    gNextTick = TickCount100() + static_cast<std::uint32_t>(gInterval - gLead);
    WinDrawTick();
    ++gNesting;
    return 1;
}

void WinDrawDirtyEnd(PwlWindow* w) {
    Offscreen* o = FindOffscreen(w);
    if (!o || !o->present) return;
    if (gNesting > 0) --gNesting;
    gDrawing = nullptr;
    OffscreenSelect(w, *o, false);
    // Copies without asking and leaves the overlay alone, unlike WinDrawEnd.
    OffscreenCopyToScreen(w, *o);
    o->dirty = false;
}

Flag16 WinIsBeingDrawn(PwlWindow* w) {
    // True for drawing into the buffer only; a window without one draws to the screen and answers
    // 0.
    return w && gDrawing == w ? 1 : 0;
}

void DrawTimingGet(std::int32_t* lead, std::int32_t* interval) {
    if (lead) *lead = gLead;
    if (interval) *interval = gInterval;
}

// The interval counts from the next WinDrawTick on, the lead from the next begin.
void DrawTimingSet(std::int32_t lead, std::int32_t interval) {
    gLead = lead;
    gInterval = interval;
}
