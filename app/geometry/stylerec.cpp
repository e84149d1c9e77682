// Packing and unpacking of the stored style forms, byte by byte.
#include "geometry/stylerec.h"

#include <cstring>

#include "core/byteorder.h"
#include "core/strings.h"
#include "geometry/stylegroup.h"

namespace {

// Writes the high colour byte first, whatever the machine's byte order: 0x112233 becomes 11 22 33.
// Bits above the 24 are dropped and read back as zero.
void PutRgb(unsigned char* out, std::uint32_t colour) {
    out[0] = static_cast<unsigned char>((colour >> 16) & 0xFF);
    out[1] = static_cast<unsigned char>((colour >> 8) & 0xFF);
    out[2] = static_cast<unsigned char>(colour & 0xFF);
}

std::uint32_t GetRgb(const unsigned char* in) {
    return (static_cast<std::uint32_t>(in[0]) << 16) | (static_cast<std::uint32_t>(in[1]) << 8) | in[2];
}

// Names are stored in 32 bytes, always terminated.
void PutName32(unsigned char* out, const char* name) {
    std::memset(out, 0, 32);
    std::size_t n = ::strnlen(name, 31);
    std::memcpy(out, name, n);
}

// Reads at most 31 characters, so a stored name without a terminator still ends properly. The
// target must have room for 32 bytes, and the zero filling lets whole arrays be compared with
// memcmp.
void GetName32(const unsigned char* in, char* name) {
    std::memset(name, 0, 32);
    std::size_t n = ::strnlen(reinterpret_cast<const char*>(in), 31);
    std::memcpy(name, in, n);
}

// The low byte holds the font flags and bits 8 to 10 the three separate switches; the function
// below reverses this.
std::uint16_t SymbolFontWord(const SymbolStyle* s) {
    std::uint16_t w = static_cast<std::uint16_t>(s->fontFlags & 0xFF);
    if (s->whiteOutline) w |= 0x100;
    if (s->fontFlag2) w |= 0x200;
    if (s->fontFlag3) w |= 0x400;
    return w;
}

void SymbolFontFromWord(SymbolStyle* s, std::uint16_t w) {
    s->fontFlags = w & 0xFF;
    s->whiteOutline = (w & 0x100) ? 1 : 0;
    s->fontFlag2 = (w & 0x200) ? 1 : 0;
    s->fontFlag3 = (w & 0x400) ? 1 : 0;
}

}  // namespace

// The opaque flag has no place in this word, so the reverse function leaves the font's opaque
// field as it finds it.
std::uint16_t FontStyleWord(const FontStyle* font) {
    std::uint16_t w = static_cast<std::uint16_t>(font->style & 0xFF);
    if (font->halo) w |= 0x100;
    if (font->allCaps) w |= 0x200;
    if (font->expanded) w |= 0x400;
    return w;
}

void FontStyleFromWord(FontStyle* font, std::uint16_t word) {
    font->style = word & 0xFF;
    font->halo = (word & 0x100) ? 1 : 0;
    font->allCaps = (word & 0x200) ? 1 : 0;
    font->expanded = (word & 0x400) ? 1 : 0;
}

// Width codes from 10 up mean 10 plus a point value, lower ones are pixels. Code 15 stores 1 and
// 5. Code 310 has the value 300, so byte 0 becomes 8 + 1 = 9 and byte 2 becomes 44. The largest
// value, 2047, stores 15 and 255.
void PackPenRecord(const PenStyle* pen, unsigned char out[6]) {
    int code = pen->width;
    if (code >= 10) {
        int points = code - 10;
        if (points > 2047) points = 2047;  // 3 bits above the low byte
        out[0] = static_cast<unsigned char>(points <= 255 ? 1 : 8 + ((points >> 8) & 7));
        out[2] = static_cast<unsigned char>(points & 0xFF);
    } else {
        // Pixel widths have three bits; wider codes below 10 do not exist.
        int px = code < 0 ? 0 : (code > 7 ? 7 : code);
        out[0] = static_cast<unsigned char>(px);
        out[2] = 0;
    }
    out[1] = static_cast<unsigned char>(pen->pattern & 0xFF);
    PutRgb(out + 3, pen->colour);
}

// Bit 8 has to be tested as well, because a point value of 256 stores 9 and 0 and so also has a
// zero low byte.
Flag16 StoredPenIsPixelWidth(const unsigned char in[6]) {
    return (in[2] == 0 && !(in[0] & 8)) ? 1 : 0;
}

// Meaningful only when the test above gives 1; for a point width the same bits are the high part
// of the value.
int StoredPenPixelWidth(const unsigned char in[6]) {
    return in[0] & 7;
}

// Reverses the packing: 9 and 44 give 10 + 256 + 44 = 310, while 1 and 5 give 15 because without
// bit 8 the low bits of byte 0 are not added.
int StoredPenWidthCode(const unsigned char in[6]) {
    if (StoredPenIsPixelWidth(in)) return in[0] & 7;
    return 10 + ((in[0] & 8) ? (in[0] & 7) * 256 : 0) + in[2];
}

void UnpackPenRecord(const unsigned char in[6], PenStyle* pen) {
    pen->width = static_cast<std::int16_t>(StoredPenWidthCode(in));
    pen->pattern = in[1];
    // The extra value is not stored, so a visible pen that had one no longer equals its unpacked
    // copy under PenEqual.
    pen->extra = 0;
    pen->colour = GetRgb(in + 3);
}

void PackBrushRecord(const BrushStyle* brush, unsigned char out[8]) {
    out[0] = static_cast<unsigned char>(brush->pattern & 0xFF);
    out[1] = brush->transparent ? 1 : 0;
    PutRgb(out + 2, brush->foreColour);
    PutRgb(out + 5, brush->backColour);
}

void UnpackBrushRecord(const unsigned char in[8], BrushStyle* brush) {
    brush->pattern = in[0];
    // Reduced to 0 or 1 because BrushEqual compares the flags by value.
    brush->transparent = in[1] ? 1 : 0;
    brush->foreColour = GetRgb(in + 2);
    brush->backColour = GetRgb(in + 5);
}

// The kind has no place in this short form, and unpacking it leaves the kind and the font or
// bitmap fields alone, so the caller has to supply them.
void PackSymbol8(const SymbolStyle* symbol, unsigned char out[8]) {
    PutI16(out, symbol->shape);
    PutI16(out + 2, symbol->size);
    out[4] = 0;
    PutRgb(out + 5, symbol->colour);
}

void UnpackSymbol8(const unsigned char in[8], SymbolStyle* symbol) {
    symbol->shape = GetI16(in);
    symbol->size = GetI16(in + 2);
    symbol->colour = GetRgb(in + 5);
}

void PackFontStyle8(const FontStyle* font, unsigned char out[8]) {
    out[0] = static_cast<unsigned char>(font->style & 0xFF);
    // One bit for each switch: an opaque font in all capitals stores 1 + 4 = 5.
    out[1] = static_cast<unsigned char>((font->opaque ? 1 : 0) | (font->halo ? 2 : 0) |
                                        (font->allCaps ? 4 : 0) | (font->expanded ? 8 : 0));
    PutRgb(out + 2, font->foreColour);
    PutRgb(out + 5, font->backColour);
}

void UnpackFontStyle8(const unsigned char in[8], FontStyle* font) {
    font->style = in[0];
    font->opaque = (in[1] & 1) ? 1 : 0;
    font->halo = (in[1] & 2) ? 1 : 0;
    font->allCaps = (in[1] & 4) ? 1 : 0;
    font->expanded = (in[1] & 8) ? 1 : 0;
    // Size and angle are not in the short form and are reset; the face name is left as it was.
    font->pointSize = 0;
    font->angle = 0.0;
    font->foreColour = GetRgb(in + 2);
    font->backColour = GetRgb(in + 5);
}

void PackFontStyleRecord(const FontStyle* font, unsigned char out[42]) {
    PackFontStyle8(font, out);
    // The size gets one byte, so values above 255 lose their high part.
    out[8] = static_cast<unsigned char>(font->pointSize & 0xFF);
    out[9] = 0;
    PutName32(out + 10, font->faceName);
}

void UnpackFontStyleRecord(const unsigned char in[42], FontStyle* font) {
    std::memset(font, 0, sizeof *font);
    // Must come before the size is read, since it sets the size to 0.
    UnpackFontStyle8(in, font);
    font->pointSize = in[8];
    GetName32(in + 10, font->faceName);
}

void PackSymbolStyleRecord(const SymbolStyle* symbol, unsigned char out[46]) {
    // Clearing first gives the bytes that a kind does not use a fixed value. The part from byte 10
    // on is shared: a font puts rotation, name and flag word there, a bitmap its name and style
    // word, so byte 8 must be read before the rest can be understood.
    std::memset(out, 0, 46);
    PackSymbol8(symbol, out);
    out[8] = symbol->kind;
    if (symbol->kind == kSymbolFont) {
        PutI16(out + 10, symbol->rotation);
        PutName32(out + 12, symbol->fontName);
        PutU16(out + 44, SymbolFontWord(symbol));
    } else if (symbol->kind == kSymbolBitmap) {
        PutName32(out + 10, symbol->bitmapName);
        PutU16(out + 42, symbol->bitmapStyle);
    }
}

void UnpackSymbolStyleRecord(const unsigned char in[46], SymbolStyle* symbol) {
    std::memset(symbol, 0, sizeof *symbol);
    UnpackSymbol8(in, symbol);
    // An unknown kind byte, such as 3, is read as a vector symbol, which needs nothing beyond the
    // first nine bytes.
    symbol->kind = in[8] <= kSymbolBitmap ? in[8] : static_cast<std::uint8_t>(kSymbolVector);
    if (symbol->kind == kSymbolFont) {
        symbol->rotation = GetI16(in + 10);
        GetName32(in + 12, symbol->fontName);
        SymbolFontFromWord(symbol, GetU16(in + 44));
    } else if (symbol->kind == kSymbolBitmap) {
        GetName32(in + 10, symbol->bitmapName);
        symbol->bitmapStyle = GetU16(in + 42);
    }
}

// The parts lie end to end: 46 + 8 + 6 + 6 + 42 = 108 bytes, followed by the flag byte. A change
// in one record's size moves the offsets after it, here and in the unpacking.
void PackStyleBlock(const StyleGroup* group, unsigned char out[109]) {
    PackSymbolStyleRecord(&group->symbol, out);
    PackBrushRecord(&group->brush, out + 46);
    PackPenRecord(&group->borderPen, out + 54);
    PackPenRecord(&group->linePen, out + 60);
    PackFontStyleRecord(&group->font, out + 66);
    out[108] =
        kStyleBlockBrush | kStyleBlockBorderPen | kStyleBlockLinePen | kStyleBlockSymbol | kStyleBlockFont;
}

// A part whose flag is clear keeps what the group already held, so the caller should fill the
// group with defaults first.
void UnpackStyleBlock(const unsigned char in[109], StyleGroup* group) {
    std::uint8_t flags = in[108];
    if (flags & kStyleBlockSymbol) UnpackSymbolStyleRecord(in, &group->symbol);
    if (flags & kStyleBlockBrush) UnpackBrushRecord(in + 46, &group->brush);
    if (flags & kStyleBlockBorderPen) UnpackPenRecord(in + 54, &group->borderPen);
    if (flags & kStyleBlockLinePen) UnpackPenRecord(in + 60, &group->linePen);
    if (flags & kStyleBlockFont) UnpackFontStyleRecord(in + 66, &group->font);
}
