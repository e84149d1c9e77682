#pragma once
// Per-process drawing state shared by the drawing files of the layer: the
// object caches, the window holding the one window DC, the native point
// buffer and the paint in progress. It starts afresh with a new instance.
#include "pwlwin/src/pwl_draw.h"

struct PwlPenEntry {
    int16_t width = 0;
    int32_t pattern = 0, style = 0;
    PwlColor color = 0;
    int16_t print = 0;
    PwlNobj native = nullptr;
    uint32_t stamp = 0;
};

struct PwlBrushEntry {
    int32_t pattern = 0;
    PwlColor color = 0;
    PwlNobj native = nullptr;
    uint32_t stamp = 0;
    int16_t stretched = 0;
};

struct PwlFontEntry {
    PwlFont key{};
    int16_t print = 0;
    int16_t used = 0;  // the key is set (the native font is made on first need)
    PwlNobj native = nullptr;
    uint32_t stamp = 0;
};

struct PwlGdiState {
    PwlInstance* owner = nullptr;
    PwlWindow* dc_owner = nullptr;
    int16_t realign_pending = 0;
    PwlWindow* last_brush_window = nullptr;
    PwlPenEntry pens[5];
    uint32_t pen_stamp = 0;
    PwlBrushEntry brushes[10];
    uint32_t brush_stamp = 0;
    PwlFontEntry fonts[10];
    uint32_t font_stamp = 0;

    int32_t* points = nullptr;  // native points, two values each
    int32_t point_capacity = 0;

    PwlRect update_rect = {0, 0, 30000, 30000};
    PwlNobj update_region = nullptr;  // also attribute 10034
};

PwlGdiState& pwl_gdi();
// Eight rows of a monochrome 8 by 8 pattern from bitmap resource `number`.
PwlFlag pwl_gdi_pattern_bits(int32_t number, uint8_t rows[8]);
