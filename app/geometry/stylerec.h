#pragma once
// Stored forms of pens, brushes, symbols and fonts: fixed byte layouts, colours
// as red, green, blue bytes and integers little-endian, whatever the machine.
// Map files, theme templates, preferences and table definitions share them.
#include <cstdint>

#include "core/types.h"
#include "geometry/styles.h"

struct StyleGroup;

constexpr int kStoredPenSize = 6;
constexpr int kStoredBrushSize = 8;
constexpr int kStoredSymbol8Size = 8;
constexpr int kStoredFontStyle8Size = 8;
constexpr int kStoredFontRecordSize = 42;
constexpr int kStoredSymbolRecordSize = 46;
constexpr int kStoredStyleBlockSize = 109;

// Flags byte of the stored style block.
enum : std::uint8_t {
    kStyleBlockBrush = 1,
    kStyleBlockBorderPen = 2,
    kStyleBlockLinePen = 4,
    kStyleBlockSymbol = 8,
    kStyleBlockFont = 16,
};

void PackPenRecord(const PenStyle* pen, unsigned char out[6]);
void UnpackPenRecord(const unsigned char in[6], PenStyle* pen);
void PackBrushRecord(const BrushStyle* brush, unsigned char out[8]);
void UnpackBrushRecord(const unsigned char in[8], BrushStyle* brush);
void PackSymbol8(const SymbolStyle* symbol, unsigned char out[8]);
void UnpackSymbol8(const unsigned char in[8], SymbolStyle* symbol);
void PackFontStyle8(const FontStyle* font, unsigned char out[8]);
void UnpackFontStyle8(const unsigned char in[8], FontStyle* font);
void PackFontStyleRecord(const FontStyle* font, unsigned char out[42]);
void UnpackFontStyleRecord(const unsigned char in[42], FontStyle* font);
void PackSymbolStyleRecord(const SymbolStyle* symbol, unsigned char out[46]);
void UnpackSymbolStyleRecord(const unsigned char in[46], SymbolStyle* symbol);
void PackStyleBlock(const StyleGroup* group, unsigned char out[109]);
void UnpackStyleBlock(const unsigned char in[109], StyleGroup* group);

// Width tests of a stored pen, for comparing stored pens without decoding.
Flag16 StoredPenIsPixelWidth(const unsigned char in[6]);
int StoredPenPixelWidth(const unsigned char in[6]);
int StoredPenWidthCode(const unsigned char in[6]);

// The 16-bit style word of a font: style byte in bits 0-7, the halo, all-caps
// and expanded flags in bits 8, 9 and 10.
std::uint16_t FontStyleWord(const FontStyle* font);
void FontStyleFromWord(FontStyle* font, std::uint16_t word);
