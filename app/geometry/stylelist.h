#pragma once
// The map window's style lists that the table engine fills: style sets (one
// distinct style with the number of objects using it), kept in a main list
// and four lists by type (area, line, symbol, mixed). An owner may carry the
// label expression of a legend item (built by the map window, mapwin/styleset.h).
#include <cstdint>

#include "core/types.h"
#include "geometry/styles.h"

struct MapObject;
struct TableRec;

// The label expression of a legend item, one block.
struct ExprItem {
    std::int32_t kind;  // 1: one of the two built-in names; 2: an expression
    char name[32];
    void* code;  // the compiled expression, owned by the item
    TableRec* table;
    std::int16_t hasLegendKey;
    char legendKey[240];  // "\Legend\<column>"
};

enum : std::int32_t {
    kStyleSetNone = 0,
    kStyleSetArea = 1,
    kStyleSetLine = 2,
    kStyleSetSymbol = 3,
    kStyleSetMixed = 5
};

struct StyleSet {
    StyleSet* next;
    std::int32_t type;
    std::int32_t count;  // -1 for a set that was given rather than counted
    std::int16_t mark;
    char label[256];
    PenStyle linePen;
    PenStyle borderPen;
    BrushStyle brush;
    FontStyle font;
    SymbolStyle symbol;
    std::int16_t partMask;  // type 5: bit 0 region, bit 1 polyline, bit 2 multipoint part
};

struct StyleSetList {
    StyleSet* first;
    StyleSet* last;
};

struct StyleListRec {
    ExprItem* item;  // the label expression item, or none
    std::int16_t rebuild;
    char name[32];
    StyleSetList main, area, line, symbol, mixed;
};

void StyleSetInit(StyleSet* set, std::int32_t type);
void StyleSetCopy(StyleSet* dst, const StyleSet* src);
Flag16 StyleSetFromObject(const MapObject* object, StyleSet* set);
Flag16 StyleSetEqual(const StyleSet* a, const StyleSet* b);

void StyleOwnerInit(StyleListRec* owner, const char* name);
// Copies of the set, given `count`, appended to the main list or to the list
// of the set's type (a set of another type is not added). 0 when memory fails.
Flag16 StyleListAdd(StyleListRec* owner, const StyleSet* set, std::int32_t count);
Flag16 StyleListAddByType(StyleListRec* owner, const StyleSet* set, std::int32_t count);
Flag16 StyleListFind(StyleListRec* owner, const StyleSet* set, StyleSet** entry);
Flag16 StyleListFindByType(StyleListRec* owner, const StyleSet* set, StyleSet** entry);
void StyleEntryAddCount(StyleSet* entry, std::int32_t n);
// Moves the symbol, line, area and mixed lists, in that order, to the end of
// the main list.
void StyleListsGather(StyleListRec* owner);
std::int32_t StyleListCount(const StyleListRec* owner);
std::int32_t StyleListCountType(const StyleListRec* owner, std::int32_t type);
// The item's compiled expression; null for a null item.
void* ExprItemGetCode(const ExprItem* item);
// Frees every node of the five lists.
void StyleListFreeAll(StyleListRec* owner);
