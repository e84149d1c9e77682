#pragma once
// Style sets for legends: visibility of styles, pairing of two lists' entries,
// the label expression items of legend lists, the sample objects that show a
// style set, and the measurement of a legend row's sample and text.
#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/stylegroup.h"
#include "geometry/stylelist.h"

struct MapObject;
struct TableRec;

// ---- visibility ----
Flag16 PenIsInvisible(const PenStyle* pen);
Flag16 BrushIsInvisible(const BrushStyle* brush);
// The blank shape of the symbol's kind: 31 for vector symbols, 32 for font symbols.
Flag16 SymbolShapeIsBlank(const SymbolStyle* symbol);
Flag16 SymbolIsInvisible(const SymbolStyle* symbol);
Flag16 StyleSetIsInvisible(const StyleSet* set);

// ---- lists ----
// The first unmarked entry of the main list equal to the set, marked as taken.
Flag16 StyleListTakeEqual(StyleListRec* owner, const StyleSet* set, StyleSet** entry);
void StyleListResetMarks(StyleListRec* owner);
Flag16 StyleListFirst(StyleListRec* owner, StyleSetList** list);
// The type of a style-set node.
std::int32_t StyleListNext(const StyleSet* node);
void RecSetWord1(StyleListRec* owner, std::int16_t value);
std::int16_t RecGetWord1(const StyleListRec* owner);
// An owner with a copy of `item` (none when null), empty lists and `name`.
Flag16 StyleOwnerInit(StyleListRec* owner, const ExprItem* item, const char* name);
// The kind of the owner's item; 0 when it has none.
std::int32_t StyleListOwnerKind(const StyleListRec* owner);

// ---- expression items ----
void StyleNameKind(ExprItem* item, const char* name);
void StyleNameSet(ExprItem* item, TableRec* table, const char* name, void* code);
// The item takes `code` (and owns it) and the table, and looks up its legend key.
void ExprItemReplace(ExprItem* item, TableRec* table, void* code);
Flag16 ExprItemFindLegendKey(void* code, TableRec* table, char* key, std::size_t size);
Flag16 ExprItemCopy(ExprItem* dst, const ExprItem* src);
// A new item, its code copied; null when memory fails.
ExprItem* ExprItemDup(const ExprItem* item);
Flag16 ExprItemGetText(const ExprItem* item, char* out, std::size_t size);
Flag16 ExprItemToText(const ExprItem* item, TableRec* table, char* out, std::size_t size);
Flag16 ExprItemBindNames(ExprItem* item, TableRec** tables, int tableCount);
// The label of the current row: the expression's text, or its legend key's value for it.
Flag16 ExprItemEvalText(const ExprItem* item, char* out, std::size_t size);
Flag16 ExprItemEqual(const ExprItem* a, const ExprItem* b);
void ExprItemFree(ExprItem** item);
// Frees the owner's item and every node of its lists.
void ExprItemFreeAll(StyleListRec* owner);

// ---- samples and measurement ----
// A sample object carrying the set's styles (the caller gives it coordinates and frees it).
Flag16 StyleSetMakeSample(const StyleSet* set, MemHandle* handle, MapObject** object);
// The same from a type and a style group; a mixed sample shows only its visible parts.
Flag16 StyleRecMakeSample(std::int32_t type, const StyleGroup* group, MemHandle* handle, MapObject** object);

struct LegendSampleLayout {
    std::int32_t width;
    std::int32_t height;
    std::int32_t lineThickness;
    std::int32_t borderThickness;
    std::int32_t preferredWidth;  // in
    std::int32_t minimumHeight;   // in
};
struct LegendTextBox {
    std::int32_t width;
    std::int32_t height;
    std::int32_t unused1;
    std::int32_t textOffset;
    std::int32_t unused2;
    std::int32_t unused3;
};
void StyleSetMeasureSample(DrawSurface* w, const StyleSet* set, LegendSampleLayout* layout,
                           const FontStyle* font);
void StyleSetMeasureText(DrawSurface* w, const char* text, LegendTextBox* box, const FontStyle* font,
                         int wide);

// Points in device pixels at the output resolution, to the nearest pixel.
std::int32_t LegendPointsToPixelsX(DrawSurface* w, double points);
std::int32_t LegendPointsToPixelsY(DrawSurface* w, double points);
