/*
 * Copies chosen attributes from one style to another and reports whether the target ended up
 * different. The pen and font merges note a change as each field is taken, while the border, brush
 * and symbol merges keep a copy of the target and compare its bytes at the end. Bits that a merge
 * does not test are ignored, so one mask can be passed to several merges. A null style gives 0 and
 * changes nothing.
 */
#include "geometry/stylemerge.h"

#include <cstring>

namespace {

// Sets the flag on a difference and leaves it alone otherwise, so one flag can collect the result
// of many calls.
template <typename T>
void Take(T* to, const T& from, bool* changed) {
    if (*to != from) {
        *to = from;
        *changed = true;
    }
}

// Replaces the masked bits and keeps the rest: 0x85 taking 0x03 under mask 0x7F becomes 0x83.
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

// A merge tells a change by the record's bytes: the copy it compares with
// holds the same padding.
template <typename T>
Flag16 StyleBytesChanged(const T& before, const T& after) {
    return std::memcmp(&before, &after, sizeof(T)) != 0 ? 1 : 0;
}

}  // namespace

Flag16 PenMergeAttrs(PenStyle* t, const PenStyle* s, std::uint32_t flags) {
    if (!t || !s) return 0;
    bool changed = false;
    if (flags & kMergePenWidth) Take(&t->width, s->width, &changed);
    // The pattern is taken in two parts, so its 0x80 bit can stay while the rest changes. With a
    // target of 0x02 and a source of 0x85, this flag alone gives 0x05, and both flags give 0x85.
    if (flags & kMergePenPattern) TakeBits(&t->pattern, s->pattern, 0x7F, &changed);
    if (flags & kMergePenPatternHigh) TakeBits(&t->pattern, s->pattern, 0x80, &changed);
    if (flags & kMergePenColour) Take(&t->colour, s->colour, &changed);
    return changed ? 1 : 0;
}

Flag16 FontMergeAttrs(FontStyle* t, const FontStyle* s, std::uint32_t flags) {
    if (!t || !s) return 0;
    bool changed = false;
    // The comparison stops at the terminator, so different bytes after it do not count as a
    // change. The last byte is forced to zero in case the source fills the whole array.
    if ((flags & kMergeFontName) && std::strncmp(t->faceName, s->faceName, sizeof t->faceName) != 0) {
        std::memcpy(t->faceName, s->faceName, sizeof t->faceName);
        t->faceName[sizeof t->faceName - 1] = 0;
        changed = true;
    }
    if (flags & kMergeFontSize) Take(&t->pointSize, s->pointSize, &changed);
    // Style bits outside this table keep the target's value.
    static const struct {
        std::uint32_t flag, bits;
    } kStyleBits[] = {{kMergeFontBold, 0x1},
                      {kMergeFontItalic, 0x2},
                      {kMergeFontUnderline, 0x4},
                      {kMergeFontStrikeOut, 0x8},
                      {kMergeFontShadow, 0x20}};
    for (const auto& b : kStyleBits)
        if (flags & b.flag) TakeBits(&t->style, s->style, b.bits, &changed);
    // Halo and box share one background colour, so either flag brings it along; with both set the
    // second copy finds it already equal.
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

// Unlike the plain pen merge, the pattern is taken whole. Assigning a value that was already there
// leaves the bytes equal and gives 0.
Flag16 BorderPenMergeAttrs(PenStyle* t, const PenStyle* s, std::uint32_t f) {
    if (!t || !s || !f) return 0;
    const PenStyle before = *t;
    if (f & 0x200000) t->width = s->width;
    if (f & 0x400000) t->pattern = s->pattern;
    if (f & 0x800000) t->colour = s->colour;
    return StyleBytesChanged(before, *t);
}

Flag16 FillBrushMergeAttrs(BrushStyle* t, const BrushStyle* s, std::uint32_t f) {
    if (!t || !s || !f) return 0;
    const BrushStyle before = *t;
    // Transparency travels with the pattern or with the background; a foreground change by itself
    // leaves it as it was.
    if (f & 0x8) {
        t->pattern = s->pattern;
        t->transparent = s->transparent;
    }
    if (f & 0x10) t->foreColour = s->foreColour;
    if (f & 0x20) {
        t->backColour = s->backColour;
        t->transparent = s->transparent;
    }
    return StyleBytesChanged(before, *t);
}

Flag16 SymbolMergeAttrs(SymbolStyle* t, const SymbolStyle* s, std::uint32_t f) {
    if (!t || !s || !f) return 0;
    const SymbolStyle before = *t;
    // This step comes first because the colour and size steps below test the target's new kind.
    // When the kind changes to font or bitmap, some fields of that kind are cleared so that old
    // values do not show through.
    if (f & 0x80000000u) {
        if (s->kind == kSymbolVector) {
            t->kind = kSymbolVector;
        } else if (t->kind != s->kind) {
            t->kind = s->kind;
            if (s->kind == kSymbolFont) {
                std::memset(t->fontName, 0, sizeof t->fontName);
                t->rotation = 0;
            } else {
                t->bitmapStyle = 0;
            }
        }
    }
    if (f & 0x40) {
        // A bitmap source turns the target into a bitmap even without the kind bit, since its file
        // name would mean nothing under another kind. Other sources hand over the shape and leave
        // the target's kind alone.
        if (s->kind == kSymbolBitmap) {
            std::memcpy(t->bitmapName, s->bitmapName, sizeof t->bitmapName);
            t->kind = kSymbolBitmap;
        } else {
            t->shape = s->shape;
        }
    }
    // For a bitmap target, a new colour also switches on style bit 2, and a new size below
    // switches off bit 8.
    if (f & 0x80) {
        t->colour = s->colour;
        if (t->kind == kSymbolBitmap) t->bitmapStyle |= 2;
    }
    if (f & 0x100) {
        t->size = s->size;
        if (t->kind == kSymbolBitmap) t->bitmapStyle &= ~8u;
    }
    // The source's kind decides here, not the target's.
    if (s->kind == kSymbolFont) {
        if (f & 0x1000000) t->rotation = s->rotation;
        if (f & 0x2000000) std::memcpy(t->fontName, s->fontName, sizeof t->fontName);
        if (f & 0x4000000) t->fontFlags = (t->fontFlags & ~1u) | (s->fontFlags & 1u);
        if (f & 0x8000000) {
            t->fontFlags = (t->fontFlags & ~0x10u) | (s->fontFlags & 0x10u);
            t->whiteOutline = s->whiteOutline;
        }
        if (f & 0x10000000) t->fontFlags = (t->fontFlags & ~0x20u) | (s->fontFlags & 0x20u);
    }
    // These run after the colour and size steps, so the source's own bits win: with 0x80 and
    // 0x20000000 both set and a source style of 0, bit 2 is set above and cleared again here.
    if (s->kind == kSymbolBitmap) {
        if (f & 0x20000000) t->bitmapStyle = (t->bitmapStyle & ~2u) | (s->bitmapStyle & 2u);
        if (f & 0x40000000) t->bitmapStyle = (t->bitmapStyle & ~1u) | (s->bitmapStyle & 1u);
        if (f & 0x1) t->bitmapStyle = (t->bitmapStyle & ~8u) | (s->bitmapStyle & 8u);
    }
    return StyleBytesChanged(before, *t);
}
