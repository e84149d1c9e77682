#pragma once
// Pictures for the picture-control tests, made with the native drawing driver.
#include <cstdint>
#include <vector>

#include "dialogs/piccontrol.h"
#include "platform/native/native.h"

// A w x h bitmap of one colour, as a bitmap record.
inline BitmapRec* SolidBitmap(int w, int h, std::uint32_t colour) {
    std::vector<std::uint32_t> bits(static_cast<size_t>(w * h), colour);
    PwlNobj b = pwl_native_draw_driver()->create_bitmap(w, h, 32, bits.data(), w * 4);
    return GdiObjectToRecord(&b);
}
