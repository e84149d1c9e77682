// The dither brush: alternating pixels of two colours, kept while the two
// colours stay the same, because bitmap drawing asks for it again and again.
#include "draw/drawdither.h"

#include "draw/scratchdc.h"
#include "pwlwin/src/pwl_draw.h"

namespace {

struct DitherCache {
    PwlNobj brush = nullptr;
    std::uint32_t first = 0, second = 0;
};
DitherCache gDither;

}  // namespace

void* DitherBrushGet(std::uint32_t colour1, std::uint32_t colour2) {
    colour1 &= 0xFFFFFF;
    colour2 &= 0xFFFFFF;
    if (gDither.brush && gDither.first == colour1 && gDither.second == colour2) return gDither.brush;
    DitherBrushFree();
    // Rows 0x55 and 0xAA: a set bit takes the second colour, a clear one the first.
    std::uint32_t bits[64];
    for (int y = 0; y < 8; ++y) {
        const unsigned row = (y & 1) ? 0xAA : 0x55;
        for (int x = 0; x < 8; ++x) bits[y * 8 + x] = ((row >> (7 - x)) & 1) ? colour2 : colour1;
    }
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNobj bitmap = d->create_bitmap(8, 8, 32, bits, 8 * 4);
    if (!bitmap) return nullptr;
    PwlNobj brush = d->create_brush(PWLN_BS_PATTERN, 0, 0, bitmap);
    GdiDeleteObject(bitmap);  // the brush keeps its own copy of the pattern
    if (!brush) return nullptr;
    gDither = DitherCache{brush, colour1, colour2};
    return brush;
}

void DitherBrushFree() {
    GdiDeleteObject(gDither.brush);
    gDither = DitherCache{};
}
