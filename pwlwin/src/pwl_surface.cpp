// Surfaces: memory images drawn on through the same calls as windows, for
// drawings made for another device than the screen (exports, print pages).
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_winstate.h"

PwlWindow* pwl_win_make_record(uint16_t kind, int32_t type, PwlWindow* parent, void* handler, uint32_t mask);

PwlWindow* pwl_surface_create(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNdc dc = d->memory_dc(nullptr);
    PwlNobj bitmap = dc ? d->create_bitmap(width, height, 32, nullptr, 0) : nullptr;
    if (!bitmap) {
        if (dc) d->delete_dc(dc);
        return nullptr;
    }
    PwlWindow* w = pwl_win_make_record(kPwlKindSurface, kPwlTypePlain, nullptr, nullptr, 0);
    if (!w) {
        d->delete_dc(dc);
        d->delete_object(bitmap);
        return nullptr;
    }
    d->select(dc, bitmap);
    d->fill_rect(dc, 0, 0, width, height, d->stock(PWLN_STOCK_WHITE_BRUSH));
    // The DC is the surface's own for its whole life: every drawing call finds it.
    w->dc = dc;
    w->surface_width = width;
    w->surface_height = height;
    w->surface_bitmap = bitmap;
    return w;
}

void pwl_surface_destroy(PwlWindow* w) {
    if (!pwl_win_check_kind(w, kPwlKindSurface)) return;
    auto* bitmap = static_cast<PwlNobj>(w->surface_bitmap);
    // The record's going deletes its DC, which lets go of the bitmap.
    pwl_win_release(w);
    if (bitmap) pwl_gdi_drv()->delete_object(bitmap);
}

int32_t pwl_surface_pixels(PwlWindow* w, uint32_t* out, int32_t count) {
    if (!pwl_win_check_kind(w, kPwlKindSurface) || !out) return 0;
    const int64_t need = int64_t{w->surface_width} * w->surface_height;
    if (count < need) return 0;
    const int bytes = static_cast<int>(need * 4);
    return pwl_gdi_drv()->bitmap_bits(static_cast<PwlNobj>(w->surface_bitmap), out, bytes) >= bytes ? 1 : 0;
}

void pwl_win_set_draw_data(PwlWindow* w, const void* data) {
    if (pwl_win_is_valid(w)) w->draw_data = data;
}

const void* pwl_win_draw_data(PwlWindow* w) {
    return pwl_win_is_valid(w) ? w->draw_data : nullptr;
}

PwlFlag pwl_win_set_draw_state(PwlWindow* w, void* state, void (*release)(void*)) {
    if (!pwl_win_is_valid(w)) return 0;
    if (w->draw_state && w->draw_state_free) w->draw_state_free(w->draw_state);
    w->draw_state = state;
    w->draw_state_free = release;
    return 1;
}

void* pwl_win_draw_state(PwlWindow* w) {
    return pwl_win_is_valid(w) ? w->draw_state : nullptr;
}
