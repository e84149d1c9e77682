/*
 * Turns style records into clause text and packs their flags into the numbers those clauses carry.
 * Each writer takes its record by value and formats it with snprintf, which cuts the text at
 * `size` and ends it with a zero when `size` is not zero. Colours are reduced to 24 bits, and
 * names pass through a 32-byte local buffer. Most clauses end in a blank so that they can be
 * joined; Font does not, and Position starts with one.
 */
#include "geometry/styleclause.h"

#include <cstdio>
#include <cstring>

#include "core/strings.h"

namespace {

// With a 32-bit int, -1 prints as 4294967295, not 65535.
unsigned U16(std::int16_t v) {
    return static_cast<unsigned>(static_cast<int>(v));  // widened with its sign
}
unsigned long Rgb(std::uint32_t c) {
    return static_cast<unsigned long>(c & 0xFFFFFF);
}
void Name31(const char* in, char out[32]) {
    StrCopyBounded(out, in, 32);
}

}  // namespace

// Style 1 with halo and expanded gives 0x501, or 1281. Higher bits of `style` are dropped.
std::uint16_t FontStylePack(const FontStyle* f) {
    return static_cast<std::uint16_t>((f->style & 0xFF) | (f->halo ? 0x100 : 0) | (f->allCaps ? 0x200 : 0) |
                                      (f->expanded ? 0x400 : 0));
}

void FontStyleUnpack(std::uint16_t word, FontStyle* f) {
    // Bits of `style` above the low eight are kept, so the record must be initialised before the
    // call.
    f->style = (f->style & ~0xFFu) | (word & 0xFFu);
    f->halo = (word & 0x100) ? 1 : 0;
    f->allCaps = (word & 0x200) ? 1 : 0;
    f->expanded = (word & 0x400) ? 1 : 0;
}

std::uint32_t SymbolFontStyleWord(const SymbolStyle* s) {
    // White outline comes from its own field, and other bits of fontFlags are masked off: flags
    // 0x21 with the outline give 0x121.
    return (s->fontFlags & 0x31u) | (s->whiteOutline ? 0x100u : 0u);
}

std::uint32_t SymbolGetBitmapStyle(const SymbolStyle* s) {
    // Stored bit 3 moves to bit 2, and stored bit 2 is ignored: 0x0B becomes 7, but 0x04 becomes
    // 0.
    return (s->bitmapStyle & 3u) | ((s->bitmapStyle & 8u) ? 4u : 0u);
}

void PenClauseText(PenStyle pen, char* buffer, std::size_t size) {
    std::snprintf(buffer, size, "Pen (%u,%u,%lu) ", U16(pen.width), static_cast<unsigned>(pen.pattern),
                  Rgb(pen.colour));
}

void BrushClauseText(BrushStyle b, char* buffer, std::size_t size) {
    if (b.transparent)
        std::snprintf(buffer, size, "Brush (%u,%lu) ", static_cast<unsigned>(b.pattern), Rgb(b.foreColour));
    else
        std::snprintf(buffer, size, "Brush (%u,%lu,%lu) ", static_cast<unsigned>(b.pattern),
                      Rgb(b.foreColour), Rgb(b.backColour));
}

void LineClauseText(PenStyle pen, char* buffer, std::size_t size) {
    if (pen.extra)
        std::snprintf(buffer, size, "Line (%u,%u,%u,%lu) ", U16(pen.width),
                      static_cast<unsigned>(pen.pattern), static_cast<unsigned>(pen.extra), Rgb(pen.colour));
    else
        std::snprintf(buffer, size, "Line (%u,%u,%lu) ", U16(pen.width), static_cast<unsigned>(pen.pattern),
                      Rgb(pen.colour));
}

// For an unlisted kind the buffer keeps its old contents, so the caller must set it beforehand if
// it reads the result regardless.
void SymbolClauseText(SymbolStyle s, char* buffer, std::size_t size) {
    char name[32];
    switch (s.kind) {
        case kSymbolVector:
            std::snprintf(buffer, size, "Symbol (%u,%lu,%u) ", U16(s.shape), Rgb(s.colour), U16(s.size));
            break;
        case kSymbolFont:
            Name31(s.fontName, name);
            // Rotation is held in tenths of a degree; %g drops trailing zeros, so 455 prints as
            // 45.5 and 900 as 90.
            std::snprintf(buffer, size, "Symbol (%u,%lu,%u,\"%s\",%u,%g) ", U16(s.shape), Rgb(s.colour),
                          U16(s.size), name, static_cast<unsigned>(SymbolFontStyleWord(&s)),
                          s.rotation / 10.0);
            break;
        case kSymbolBitmap:
            Name31(s.bitmapName, name);
            std::snprintf(buffer, size, "Symbol (\"%s\",%lu,%u,%u) ", name, Rgb(s.colour), U16(s.size),
                          static_cast<unsigned>(SymbolGetBitmapStyle(&s)));
            break;
        default:
            break;
    }
}

void FontClauseText(FontStyle f, char* buffer, std::size_t size) {
    char name[32];
    Name31(f.faceName, name);
    // Halo also shows in the style word, but FontStylePack does not carry `opaque`; there only the
    // added background colour tells it.
    if (f.opaque || f.halo)
        std::snprintf(buffer, size, "Font (\"%s\",%u,%u,%lu,%lu)", name,
                      static_cast<unsigned>(FontStylePack(&f)), U16(f.pointSize), Rgb(f.foreColour),
                      Rgb(f.backColour));
    else
        std::snprintf(buffer, size, "Font (\"%s\",%u,%u,%lu)", name, static_cast<unsigned>(FontStylePack(&f)),
                      U16(f.pointSize), Rgb(f.foreColour));
}

void LabelPositionText(std::int32_t anchor, char* buffer, std::size_t size) {
    static const char* const kWords[9] = {"Center", "Above Left", "Above", "Above Right", "Left",
                                          "Right",  "Below Left", "Below", "Below Right"};
    // The range check guards the table index; code 5 gives " Position Right".
    if (anchor >= 0 && anchor <= 8)
        std::snprintf(buffer, size, " Position %s", kWords[anchor]);
    else
        std::snprintf(buffer, size, " Position ");
}
