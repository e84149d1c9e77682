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
