#pragma once
// Merging chosen attributes of one style into another: a style change made
// for several objects at once (or for several labels) takes only the parts
// the user changed and keeps each object's other attributes.
#include <cstdint>

#include "core/types.h"
#include "geometry/styles.h"

// Attribute bits of a pen merge (one mask may hold pen and font bits).
inline constexpr std::uint32_t kMergePenWidth = 0x1;
inline constexpr std::uint32_t kMergePenPattern = 0x2;  // the pattern's low seven bits
inline constexpr std::uint32_t kMergePenColour = 0x4;
inline constexpr std::uint32_t kMergePenPatternHigh = 0x4000;  // the pattern's top bit (0x80)
inline constexpr std::uint32_t kMergePenAll = 0x4007;

// Attribute bits of a font merge.
inline constexpr std::uint32_t kMergeFontName = 0x200;
inline constexpr std::uint32_t kMergeFontSize = 0x400;
inline constexpr std::uint32_t kMergeFontBold = 0x800;
inline constexpr std::uint32_t kMergeFontItalic = 0x1000;
inline constexpr std::uint32_t kMergeFontUnderline = 0x2000;
inline constexpr std::uint32_t kMergeFontStrikeOut = 0x8000;
inline constexpr std::uint32_t kMergeFontHalo = 0x10000;  // the halo with the background colour
inline constexpr std::uint32_t kMergeFontShadow = 0x20000;
inline constexpr std::uint32_t kMergeFontCaps = 0x40000;  // all capitals and expanded spacing
inline constexpr std::uint32_t kMergeFontForeColour = 0x80000;
inline constexpr std::uint32_t kMergeFontBox = 0x100000;  // the opaque box with the background colour
inline constexpr std::uint32_t kMergeFontAll = 0x1FBE00;

// Attribute bits of a region's border pen merge.
inline constexpr std::uint32_t kMergeBorderWidth = 0x200000;
inline constexpr std::uint32_t kMergeBorderPattern = 0x400000;
inline constexpr std::uint32_t kMergeBorderColour = 0x800000;
inline constexpr std::uint32_t kMergeBorderAll = 0xE00000;

// Attribute bits of a brush merge.
inline constexpr std::uint32_t kMergeBrushPattern = 0x8;  // with the transparency
inline constexpr std::uint32_t kMergeBrushFore = 0x10;
inline constexpr std::uint32_t kMergeBrushBack = 0x20;  // with the transparency
inline constexpr std::uint32_t kMergeBrushAll = 0x38;

// Attribute bits of a symbol merge.
inline constexpr std::uint32_t kMergeSymbolShape = 0x40;  // a bitmap symbol's file name too
inline constexpr std::uint32_t kMergeSymbolColour = 0x80;
inline constexpr std::uint32_t kMergeSymbolSize = 0x100;
inline constexpr std::uint32_t kMergeSymbolFontStyle = 0x1000000;  // a font symbol's style bits and outline
inline constexpr std::uint32_t kMergeSymbolFontName = 0x2000000;
inline constexpr std::uint32_t kMergeSymbolRotation = 0x4000000;
inline constexpr std::uint32_t kMergeSymbolBitmapStyle = 0x8000000;
inline constexpr std::uint32_t kMergeSymbolBitmapSize = 0x10000000;
inline constexpr std::uint32_t kMergeSymbolKind = 0x80000000;

// Copies the attributes of source named by flags into target; 1 when target changed.
Flag16 PenMergeAttrs(PenStyle* target, const PenStyle* source, std::uint32_t flags);
Flag16 FontMergeAttrs(FontStyle* target, const FontStyle* source, std::uint32_t flags);
Flag16 BorderPenMergeAttrs(PenStyle* target, const PenStyle* source, std::uint32_t flags);
Flag16 FillBrushMergeAttrs(BrushStyle* target, const BrushStyle* source, std::uint32_t flags);
Flag16 SymbolMergeAttrs(SymbolStyle* target, const SymbolStyle* source, std::uint32_t flags);
