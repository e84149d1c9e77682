#pragma once
// Drawing tests: a running layer with one document window whose image is
// read back pixel by pixel, and the raster operations written out as formulas.
#include <cstdint>
#include <functional>

#include "pwlwin/src/pwl_draw.h"
#include "tests/pwlwin/win_support.h"

// The eight drawing modes as formulas of (pen, screen), on 24-bit colours.
inline uint32_t DrawFormula(int mode, uint32_t p, uint32_t s) {
    uint32_t r = 0;
    switch (mode) {
        case 0:
            r = p;
            break;
        case 1:
            r = p & s;
            break;
        case 2:
            r = ~(p ^ s);
            break;
        case 3:
            r = ~p | s;
            break;
        case 4:
            r = ~p;
            break;
        case 5:
            r = ~p & s;
            break;
        case 6:
            r = p ^ s;
            break;
        case 7:
            r = p | s;
            break;
    }
    return r & 0xffffff;
}

// Native colour (red low) of a layer colour (red high).
inline uint32_t Native(PwlColor c) {
    return pwl_color_native(c);
}

struct DrawWin {
    WinLayer layer;
    PwlWindow* w = nullptr;
    DrawWin(int width = 64, int height = 48) {
        w = WinLayer::doc("draw", 10, 10, static_cast<int16_t>(width), static_cast<int16_t>(height));
        WinLayer::pump();
        WinLog::takeCodes();
    }
    PwlNdc dc() const { return pwl_gdi_get_window_dc(pwl_app_get_instance(), w); }
    // Native colour at (h, v), -1 outside.
    int64_t px(int h, int v) const { return pwl_gdi_drv()->get_pixel(dc(), h, v); }
    void fill(uint32_t native) const {
        PwlNativeDrawDriver* d = pwl_gdi_drv();
        PwlNobj b = d->create_brush(PWLN_BS_SOLID, 0, native, nullptr);
        d->fill_rect(dc(), 0, 0, 2000, 2000, b);
        d->delete_object(b);
    }
    void pen(int width, int pattern, int style, PwlColor color) const {
        PwlPen p{width, pattern, style, color};
        pwl_dctx_set_pen(w, &p);
    }
    void brush(int pattern, PwlColor color) const {
        PwlBrush b{pattern, color};
        pwl_dctx_set_brush(w, &b);
    }
    int size(int* width, int* height) const { return pwl_gdi_drv()->surface_size(dc(), width, height); }
};
