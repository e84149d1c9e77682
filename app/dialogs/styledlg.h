#pragma once
// The style dialogs: line style, fill style and symbol style, and the font
// style dialog. Each is modal over one style record and gives 1 on OK (the
// record changed), 0 on Cancel or when the dialog cannot be shown (the record
// as it was).
#include <cstdint>

#include "core/types.h"

struct PenStyle;
struct BrushStyle;
struct SymbolStyle;
struct FontStyle;

// Attribute bits of the changed and allowed masks.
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
};

// `changed` (when given) receives the attributes the user changed; only the
// attributes of `allowed` can be edited; `mixed` names attributes that differ
// among the objects being edited (shown empty until the user sets them).
Flag16 StyleDlgPen(PenStyle* pen, std::uint32_t* changed = nullptr, std::uint32_t allowed = 0xFFFFFFFFu,
                   std::uint32_t mixed = 0);
Flag16 StyleDlgBrush(BrushStyle* brush, std::uint32_t* changed = nullptr, std::uint32_t allowed = 0xFFFFFFFFu,
                     std::uint32_t mixed = 0);
Flag16 StyleDlgSymbol(SymbolStyle* symbol, std::uint32_t* changed = nullptr,
                      std::uint32_t allowed = 0xFFFFFFFFu, std::uint32_t mixed = 0);
// The font dialog over `font`; the chosen font goes to `result` on OK.
Flag16 FontStyleDialog(const FontStyle* font, FontStyle* result);
