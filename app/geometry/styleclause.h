#pragma once
// The clause texts of the style blocks, exactly as the statement parsers read
// them back: Pen, Brush, Line, the three forms of Symbol, Font, and the
// Position of a label anchor. Each writer replaces the buffer's contents and
// never writes more than `size` bytes (80 hold any clause of values in range).
#include <cstddef>
#include <cstdint>

#include "geometry/styles.h"

constexpr std::size_t kStyleClauseSize = 80;

void PenClauseText(PenStyle pen, char* buffer, std::size_t size = kStyleClauseSize);
void BrushClauseText(BrushStyle brush, char* buffer, std::size_t size = kStyleClauseSize);
void LineClauseText(PenStyle pen, char* buffer, std::size_t size = kStyleClauseSize);
// Nothing is written for a kind other than vector, font and bitmap.
void SymbolClauseText(SymbolStyle symbol, char* buffer, std::size_t size = kStyleClauseSize);
void FontClauseText(FontStyle font, char* buffer, std::size_t size = kStyleClauseSize);
// " Position " and the anchor word (codes 0 to 8; other codes the prefix alone).
void LabelPositionText(std::int32_t anchor, char* buffer, std::size_t size = kStyleClauseSize);

// The 16-bit font style word of the Font clause: the style word's low eight
// bits, bit 8 halo, bit 9 all capitals, bit 10 expanded.
std::uint16_t FontStylePack(const FontStyle* font);
void FontStyleUnpack(std::uint16_t word, FontStyle* font);
// The style word of a font symbol: bit 0 bold, 4 black outline, 5 shadow, 8 white outline.
std::uint32_t SymbolFontStyleWord(const SymbolStyle* symbol);
// The style value of a bitmap symbol: bit 0 background, 1 apply colour, 2 native size.
std::uint32_t SymbolGetBitmapStyle(const SymbolStyle* symbol);
