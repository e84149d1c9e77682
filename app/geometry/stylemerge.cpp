#include "geometry/stylemerge.h"

#include <cstring>

namespace {

template <typename T>
void Take(T* to, const T& from, bool* changed) {
    if (*to != from) {
        *to = from;
        *changed = true;
    }
}

void TakeBits(std::uint32_t* to, std::uint32_t from, std::uint32_t bits, bool* changed) {
    Take(to, (*to & ~bits) | (from & bits), changed);
}

template <std::size_t N>
void TakeName(char (&to)[N], const char (&from)[N], bool* changed) {
    if (std::strncmp(to, from, N) == 0) return;
    std::memcpy(to, from, N);
    to[N - 1] = 0;
    *changed = true;
}

}  // namespace

Flag16 PenMergeAttrs(PenStyle* t, const PenStyle* s, std::uint32_t flags) {
    if (!t || !s) return 0;
    bool changed = false;
    if (flags & kMergePenWidth) Take(&t->width, s->width, &changed);
    if (flags & kMergePenPattern) TakeBits(&t->pattern, s->pattern, 0x7F, &changed);
    if (flags & kMergePenPatternHigh) TakeBits(&t->pattern, s->pattern, 0x80, &changed);
    if (flags & kMergePenColour) Take(&t->colour, s->colour, &changed);
    return changed ? 1 : 0;
}

Flag16 FontMergeAttrs(FontStyle* t, const FontStyle* s, std::uint32_t flags) {
    if (!t || !s) return 0;
    bool changed = false;
    if ((flags & kMergeFontName) && std::strncmp(t->faceName, s->faceName, sizeof t->faceName) != 0) {
        std::memcpy(t->faceName, s->faceName, sizeof t->faceName);
        t->faceName[sizeof t->faceName - 1] = 0;
        changed = true;
    }
    if (flags & kMergeFontSize) Take(&t->pointSize, s->pointSize, &changed);
    static const struct {
        std::uint32_t flag, bits;
    } kStyleBits[] = {{kMergeFontBold, 0x1},
                      {kMergeFontItalic, 0x2},
                      {kMergeFontUnderline, 0x4},
                      {kMergeFontStrikeOut, 0x8},
                      {kMergeFontShadow, 0x20}};
    for (const auto& b : kStyleBits)
        if (flags & b.flag) TakeBits(&t->style, s->style, b.bits, &changed);
    if (flags & kMergeFontHalo) {
        Take(&t->halo, s->halo, &changed);
        Take(&t->backColour, s->backColour, &changed);
    }
    if (flags & kMergeFontCaps) {
        Take(&t->allCaps, s->allCaps, &changed);
        Take(&t->expanded, s->expanded, &changed);
    }
    if (flags & kMergeFontForeColour) Take(&t->foreColour, s->foreColour, &changed);
    if (flags & kMergeFontBox) {
        Take(&t->opaque, s->opaque, &changed);
        Take(&t->backColour, s->backColour, &changed);
    }
    return changed ? 1 : 0;
}

Flag16 BorderPenMergeAttrs(PenStyle* t, const PenStyle* s, std::uint32_t flags) {
    if (!t || !s) return 0;
    bool changed = false;
    if (flags & kMergeBorderWidth) Take(&t->width, s->width, &changed);
    if (flags & kMergeBorderPattern) Take(&t->pattern, s->pattern, &changed);
    if (flags & kMergeBorderColour) Take(&t->colour, s->colour, &changed);
    return changed ? 1 : 0;
}

Flag16 FillBrushMergeAttrs(BrushStyle* t, const BrushStyle* s, std::uint32_t flags) {
    if (!t || !s) return 0;
    bool changed = false;
    if (flags & kMergeBrushPattern) Take(&t->pattern, s->pattern, &changed);
    if (flags & kMergeBrushFore) Take(&t->foreColour, s->foreColour, &changed);
    if (flags & kMergeBrushBack) Take(&t->backColour, s->backColour, &changed);
    if (flags & (kMergeBrushPattern | kMergeBrushBack)) Take(&t->transparent, s->transparent, &changed);
    return changed ? 1 : 0;
}

Flag16 SymbolMergeAttrs(SymbolStyle* t, const SymbolStyle* s, std::uint32_t flags) {
    if (!t || !s) return 0;
    bool changed = false;
    if (flags & kMergeSymbolKind) Take(&t->kind, s->kind, &changed);
    if (flags & kMergeSymbolShape) {
        Take(&t->shape, s->shape, &changed);
        TakeName(t->bitmapName, s->bitmapName, &changed);
    }
    if (flags & kMergeSymbolColour) Take(&t->colour, s->colour, &changed);
    if (flags & kMergeSymbolSize) Take(&t->size, s->size, &changed);
    if (flags & kMergeSymbolFontStyle) {
        Take(&t->fontFlags, s->fontFlags, &changed);
        Take(&t->whiteOutline, s->whiteOutline, &changed);
    }
    if (flags & kMergeSymbolFontName) TakeName(t->fontName, s->fontName, &changed);
    if (flags & kMergeSymbolRotation) Take(&t->rotation, s->rotation, &changed);
    if (flags & kMergeSymbolBitmapStyle) Take(&t->bitmapStyle, s->bitmapStyle, &changed);
    if (flags & kMergeSymbolBitmapSize) {
        Take(&t->bitmapWidth, s->bitmapWidth, &changed);
        Take(&t->bitmapHeight, s->bitmapHeight, &changed);
    }
    return changed ? 1 : 0;
}
