#pragma once
// The style dialogs: line style (6150), fill style (6170), region style
// (3300: border pen and fill) and symbol style (3310), and the font style
// dialog (3200). Each is modal over one style and can edit the common style
// of several objects: the caller says which attributes may be edited
// (allowed) and which differ among the objects (mixed, shown undecided until
// the user sets them) and gets back which the user changed. Each gives 1
// when the style was taken (the style changed in place), 0 on Cancel or when
// the dialog cannot be shown (the style as it was). While a program gives
// the dialog's control a preset value, the value is taken without showing
// the dialog (changed mask -1); a value of another type gives 0.
#include <cstdint>

#include "core/types.h"
#include "geometry/styles.h"

// Attribute bits of the changed, allowed and mixed masks.
enum : std::uint32_t {
    kStylePenWidth = 0x1,
    kStylePenPattern = 0x2,
    kStylePenColour = 0x4,
    kStyleBrushPattern = 0x8,
    kStyleBrushFore = 0x10,
    kStyleBrushBack = 0x20,
    kStyleSymbolShape = 0x40,
    kStyleSymbolColour = 0x80,
    kStyleSymbolSize = 0x100,
    kStylePenInterleave = 0x4000,
    // The region dialog's border pen.
    kStyleBorderWidth = 0x200000,
    kStyleBorderPattern = 0x400000,
    kStyleBorderColour = 0x800000,
    // The symbol dialog.
    kStyleSymbolAngle = 0x1000000,
    kStyleSymbolKind = 0x2000000,
    kStyleSymbolBold = 0x4000000,
    kStyleSymbolEffect = 0x8000000,
    kStyleSymbolShadow = 0x10000000,
    kStyleBitmapApplyColour = 0x20000000,
    kStyleBitmapBackground = 0x40000000,
    kStyleSymbolFont = 0x80000000,
    kStyleBitmapNativeSize = 0x1,  // in the symbol dialog's masks
};

// The style dialog record: the dialog's window data, made from the
// program's default styles and the caller's style. The region dialog reads
// and writes the border pen and the brush.
struct StyleDlgRec {
    PenStyle linePen{1, 2, 0, 0};
    PenStyle borderPen{1, 2, 0, 0};
    BrushStyle brush{2, 0xFFFFFF, 0xFFFFFF, 0};
    SymbolStyle symbol{};
    std::uint32_t changed = 0;
    std::uint32_t allowed = 0;
    std::uint32_t mixed = 0;
    std::int32_t dialogId = 0;
    std::int16_t result = 0;
};
// The record's defaults (the symbol 35, black, 12 points, vector).
void StyleDlgRecInit(StyleDlgRec* record);

Flag16 StyleDlgPen(PenStyle* pen, std::uint32_t* changed = nullptr, std::uint32_t allowed = 0xFFFFFFFFu,
                   std::uint32_t mixed = 0);
Flag16 StyleDlgBrush(BrushStyle* brush, std::uint32_t* changed = nullptr, std::uint32_t allowed = 0xFFFFFFFFu,
                     std::uint32_t mixed = 0);
// The region record's border pen and brush (its line pen is kept).
Flag16 StyleDlgRegion(StyleDlgRec* record, std::uint32_t* changed = nullptr,
                      std::uint32_t allowed = 0xFFFFFFFFu, std::uint32_t mixed = 0);
Flag16 StyleDlgSymbol(SymbolStyle* symbol, std::uint32_t* changed = nullptr,
                      std::uint32_t allowed = 0xFFFFFFFFu, std::uint32_t mixed = 0);
// The line dialog for a region's border: width, pattern and colour, the
// pattern grid with only "none" and "solid", no point widths.
Flag16 StyleDlgPenForRegion(PenStyle* pen);

// The font dialog's bits of its changed, enabled and mixed masks.
enum : std::uint32_t {
    kFontPartFace = 0x200,
    kFontPartSize = 0x400,
    kFontPartBold = 0x800,
    kFontPartItalic = 0x1000,
    kFontPartUnderline = 0x2000,
    kFontPartShadow = 0x8000,
    kFontPartHalo = 0x10000,
    kFontPartAllCaps = 0x20000,
    kFontPartExpanded = 0x40000,
    kFontPartColour = 0x80000,
    kFontPartBackground = 0x100000,
    kFontPartsAll = 0x1FBE00,
};
// The font dialog over `font` (changed in place on OK).
Flag16 FontStyleDialog(FontStyle* font, std::uint32_t* changed, std::uint32_t enabled = kFontPartsAll,
                       std::uint32_t mixed = 0);
// The same with the chosen font going to `result`.
Flag16 FontStyleDialog(const FontStyle* font, FontStyle* result);
