#pragma once
// Bitmap symbols with one transparent palette index, stretched into a window
// rectangle so that transparent pixels leave the background untouched: the
// image is cut into blocks that are wholly opaque or wholly transparent, and
// only the opaque ones are copied.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/rect.h"

// A device-independent bitmap of 1, 4 or 8 bits per pixel: rows bottom-up,
// each padded to a multiple of 4 bytes, with its colour table (0x00RRGGBB).
struct DibImage {
    std::int32_t width;
    std::int32_t height;
    std::int16_t bitCount;
    std::uint32_t colours[256];
    const std::uint8_t* bits;
};

// 1 on success, 0 when a copy fails or the image has another depth.
Flag16 DibDrawTransparent(DrawSurface* w, const PwlRect* rect, const DibImage* dib, std::int32_t transparent,
                          int twoColourPalette);
