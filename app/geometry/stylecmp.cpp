/*
 * Decides field by field whether two styles count as the same, giving 1 or 0. The pen, brush and
 * symbol tests first compare the pattern or kind, so later lines can choose a case from the first
 * argument alone. Fields that have no bearing on that case are then left out, and pen, brush and
 * font colours are compared in their low 24 bits. No state is kept, and both pointers must be
 * valid because nothing tests them for null.
 */
#include "geometry/stylecmp.h"

#include <cstring>

#include "core/strings.h"

namespace {
constexpr std::uint32_t kRgb = 0xFFFFFF;
}

Flag16 PenEqual(const PenStyle* a, const PenStyle* b) {
    if (a->pattern != b->pattern) return 0;
    if (a->pattern == 1) return 1;
    return a->width == b->width && a->extra == b->extra && (a->colour & kRgb) == (b->colour & kRgb) ? 1 : 0;
}

Flag16 BrushEqual(const BrushStyle* a, const BrushStyle* b) {
    if (a->pattern != b->pattern) return 0;
    if (a->pattern == 1) return 1;
    if ((a->foreColour & kRgb) != (b->foreColour & kRgb)) return 0;
    if (a->pattern == 2) return 1;
    if (a->transparent != b->transparent) return 0;
    if (a->transparent) return 1;
    return (a->backColour & kRgb) == (b->backColour & kRgb) ? 1 : 0;
}

Flag16 SymbolEqual(const SymbolStyle* a, const SymbolStyle* b) {
    if (a->kind != b->kind) return 0;
    switch (a->kind) {
        case kSymbolVector:
            return a->shape == b->shape && a->size == b->size && (a->colour & kRgb) == (b->colour & kRgb) ? 1
                                                                                                          : 0;
        case kSymbolFont:
            // Here the colour is compared in all 32 bits, unlike a vector symbol's. The memcmp
            // covers the whole array, so bytes after the terminator count too.
            return a->shape == b->shape && a->size == b->size && a->colour == b->colour &&
                           a->fontFlags == b->fontFlags && a->whiteOutline == b->whiteOutline &&
                           a->fontFlag2 == b->fontFlag2 && a->fontFlag3 == b->fontFlag3 &&
                           std::memcmp(a->fontName, b->fontName, sizeof a->fontName) == 0 &&
                           a->rotation == b->rotation
                       ? 1
                       : 0;
        case kSymbolBitmap:
            // Bits 0, 1 and 3 of the style word count: 0x4 and 0x0 compare equal, 0x2 and 0x0 do
            // not.
            return a->size == b->size && a->colour == b->colour &&
                           StrEqualNoCase(a->bitmapName, b->bitmapName) &&
                           (a->bitmapStyle & 0xB) == (b->bitmapStyle & 0xB)
                       ? 1
                       : 0;
        default:
            return 0;
    }
}

Flag16 FontEqual(const FontStyle* a, const FontStyle* b) {
    if (a->style != b->style || a->halo != b->halo || a->allCaps != b->allCaps || a->expanded != b->expanded)
        return 0;
    if (std::memcmp(a->faceName, b->faceName, sizeof a->faceName) != 0) return 0;
    if (a->pointSize != b->pointSize || a->angle != b->angle || a->opaque != b->opaque) return 0;
    if ((a->foreColour & kRgb) != (b->foreColour & kRgb)) return 0;
    // The flags were found equal above, so testing those of the first font covers both.
    if ((a->opaque || a->halo) && (a->backColour & kRgb) != (b->backColour & kRgb)) return 0;
    return 1;
}
