/*
 * Decides whether pens, fills and symbols show, manages the label expressions of legend lists, and
 * builds and measures the samples drawn beside legend text. An expression item owns its compiled
 * code: copies duplicate it, replacing or freeing the item releases it, and the table pointer is
 * merely shared. Label text comes from evaluating that code, after which the table's metadata may
 * supply a replacement found under the item's legend key. Samples from a stored set and from a
 * loose style group go through one builder, which differs for mixed samples only in the mask of
 * parts it is given. Measuring selects the font into the window first, because both the metrics
 * and the text widths depend on it.
 */
#include "mapwin/styleset.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "draw/draw.h"
#include "draw/drawsurface.h"
#include "draw/text.h"
#include "geometry/collection.h"
#include "geometry/drawsvc.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "kestrel/expr.h"
#include "mapwin/symbol.h"
#include "res/msgids.h"
#include "tables/metadata.h"
#include "tables/tablerec.h"

namespace {

bool PenVisible(const PenStyle* p) {
    return !PenIsInvisible(p);
}

// Gives back an unlocked handle with its own copy of the code bytes. Null means either that there
// was no code or that memory failed, so a caller has to look at the source handle to tell the two
// apart, as ExprItemCopy does.
void* DupCode(void* code) {
    if (!code) return nullptr;
    MemHandle h = code;
    const std::uint32_t size = GetHandleSize(&h);
    MemHandle out = nullptr;
    void* p = nullptr;
    if (!AllocHandle(size, &out, &p)) return nullptr;
    std::memcpy(p, LockHandle(code), size);
    UnlockHandle(code);
    UnlockHandle(out);
    return out;
}

// Clears the caller's pointer as well, so a second call on the same field does nothing.
void FreeCode(void** code) {
    if (*code) {
        MemHandle h = *code;
        FreeExprCode(&h);
    }
    *code = nullptr;
}

// Both outputs are cleared before creation, so callers do not start from stale values when it
// fails.
Flag16 NewObject(ObjectKind kind, MemHandle* handle, MapObject** object) {
    *handle = nullptr;
    *object = nullptr;
    return NewMapObject(handle, object, kind, 0);
}

// A part of a mixed sample, added to the collection and freed again.
Flag16 AddPart(MapObject* coll, ObjectKind kind, const PenStyle* pen, const BrushStyle* brush,
               const SymbolStyle* symbol) {
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewObject(kind, &h, &o)) return 0;
    if (pen) SetObjectAttribute(o, kAttrPen, pen);
    if (brush) SetObjectAttribute(o, kAttrBrush, brush);
    if (symbol) SetObjectAttribute(o, kAttrSymbol, symbol);
    Flag16 ok = ObjCollAddObject(coll, o, 1);
    // Reached when the add failed too, so the temporary part never outlives this call.
    FreeMapObject(&h);
    return ok;
}

// Builds the sample object for a set type. `parts` matters only to mixed sets, where each bit adds
// one member to a collection. On success the caller owns the handle and still has to give the
// object coordinates.
Flag16 MakeSample(std::int32_t type, const StyleGroup& g, int parts, MemHandle* handle, MapObject** object) {
    switch (type) {
        case kStyleSetArea:
            if (!NewObject(kObjRect, handle, object)) return 0;
            SetObjectAttribute(*object, kAttrPen, &g.borderPen);
            SetObjectAttribute(*object, kAttrBrush, &g.brush);
            return 1;
        case kStyleSetLine:
            if (!NewObject(kObjLine, handle, object)) return 0;
            SetObjectAttribute(*object, kAttrPen, &g.linePen);
            return 1;
        case kStyleSetSymbol:
            if (!NewObject(kObjPoint, handle, object)) return 0;
            SetObjectAttribute(*object, kAttrSymbol, &g.symbol);
            return 1;
        case kStyleSetMixed: {
            if (!NewObject(kObjCollection, handle, object)) return 0;
            Flag16 ok = 1;
            // The call stands before `&& ok`, so the later parts are still tried after one has
            // failed, while a single failure is enough to make the result 0.
            if (parts & kCollMultipoint) ok = AddPart(*object, kObjPoint, nullptr, nullptr, &g.symbol) && ok;
            if (parts & kCollPolyline) ok = AddPart(*object, kObjLine, &g.linePen, nullptr, nullptr) && ok;
            if (parts & kCollRegion) ok = AddPart(*object, kObjRect, &g.borderPen, &g.brush, nullptr) && ok;
            // The collection is recalculated once, after its last part has been added.
            ObjRecalc(*object, 0);
            // A collection lacking a requested part is not handed out; it is freed and the object
            // pointer cleared.
            if (!ok) FreeMapObject(handle), *object = nullptr;
            return ok;
        }
        default:
            return 0;
    }
}

// The values are matched to StyleGroup by position, so this order has to follow the order of its
// members.
StyleGroup GroupOf(const StyleSet* s) {
    return StyleGroup{s->linePen, s->borderPen, s->brush, s->font, s->symbol};
}

// The font stays selected in the window on return. StyleSetMeasureText relies on that when it
// measures its lines afterwards.
void FontMetrics(PwlWindow* w, const FontStyle* font, std::int32_t* leading, std::int32_t* ascent,
                 std::int32_t* descent) {
    FontSelect(w, font);
    *leading = *ascent = *descent = 0;
    DrawFontMetrics(w, leading, ascent, descent);
}

}  // namespace

std::int32_t LegendPointsToPixelsX(PwlWindow* w, double points) {
    return DrawPointsToPixels(DrawSurfaceOf(w), points);
}

std::int32_t LegendPointsToPixelsY(PwlWindow* w, double points) {
    return DrawPointsToPixels(DrawSurfaceOf(w), points);
}

// Patterns 0 and 1 draw nothing, and neither does a width of zero or less. A pen of pattern 2 and
// width 1 is therefore visible, one of pattern 2 and width 0 is not.
Flag16 PenIsInvisible(const PenStyle* pen) {
    return pen->pattern == 0 || pen->pattern == 1 || pen->width <= 0 ? 1 : 0;
}

Flag16 BrushIsInvisible(const BrushStyle* brush) {
    return brush->pattern == 0 || brush->pattern == 1 ? 1 : 0;
}

// The blank shape number depends on the kind: shape 32 is blank in a font symbol but counts as
// visible in a vector one. Symbols of other kinds, bitmaps among them, are never reported blank.
Flag16 SymbolShapeIsBlank(const SymbolStyle* symbol) {
    if (symbol->kind == kSymbolVector) return symbol->shape == 31 ? 1 : 0;
    if (symbol->kind == kSymbolFont) return symbol->shape == 32 ? 1 : 0;
    return 0;
}

Flag16 SymbolIsInvisible(const SymbolStyle* symbol) {
    return SymbolShapeIsBlank(symbol);
}

// An area or mixed set is invisible only when every style it draws with is; a visible border alone
// keeps an unfilled area in view. Unknown types count as visible.
Flag16 StyleSetIsInvisible(const StyleSet* s) {
    switch (s->type) {
        case kStyleSetArea:
            return BrushIsInvisible(&s->brush) && PenIsInvisible(&s->borderPen);
        case kStyleSetLine:
            return PenIsInvisible(&s->linePen);
        case kStyleSetSymbol:
            return SymbolShapeIsBlank(&s->symbol);
        case kStyleSetMixed:
            return BrushIsInvisible(&s->brush) && PenIsInvisible(&s->borderPen) &&
                   PenIsInvisible(&s->linePen) && SymbolIsInvisible(&s->symbol);
        default:
            return 0;
    }
}

// Marking pairs entries one to one: if the other list holds the same style twice, the second call
// has to find a second equal entry here or it returns 0. Marks stay until StyleListResetMarks,
// which must run before a new comparison.
Flag16 StyleListTakeEqual(StyleListRec* owner, const StyleSet* set, StyleSet** entry) {
    if (!owner || !set) return 0;
    for (StyleSet* s = owner->main.first; s; s = s->next)
        if (s->mark == 0 && StyleSetEqual(s, set)) {
            s->mark = 1;
            if (entry) *entry = s;
            return 1;
        }
    return 0;
}

void StyleListResetMarks(StyleListRec* owner) {
    if (!owner) return;
    for (StyleSet* s = owner->main.first; s; s = s->next) s->mark = 0;
}

// The list pointer is handed out even when the list is empty; the result tells whether there is a
// first entry.
Flag16 StyleListFirst(StyleListRec* owner, StyleSetList** list) {
    if (!owner) return 0;
    if (list) *list = &owner->main;
    return owner->main.first ? 1 : 0;
}

std::int32_t StyleListNext(const StyleSet* node) {
    return node ? node->type : 0;
}

// A nonzero value makes LayerLegendItemsSync throw the list away and build it anew.
void RecSetWord1(StyleListRec* owner, std::int16_t value) {
    if (owner) owner->rebuild = value;
}

std::int16_t RecGetWord1(const StyleListRec* owner) {
    return owner ? owner->rebuild : 0;
}

// When copying the item fails, the owner has already been initialised, so the caller still has to
// release it with ExprItemFreeAll.
Flag16 StyleOwnerInit(StyleListRec* owner, const ExprItem* item, const char* name) {
    StyleOwnerInit(owner, name);
    if (!item) return 1;
    owner->item = ExprItemDup(item);
    return owner->item ? 1 : 0;
}

std::int32_t StyleListOwnerKind(const StyleListRec* owner) {
    return owner && owner->item ? owner->item->kind : 0;
}

// Sets the caption and derives the kind from it. A null or empty name becomes the by-style text
// and so gives kind 1, as does either of the two resource texts in any letter case. Other captions
// give kind 2, whose legend rows come from the expression's values.
void StyleNameKind(ExprItem* item, const char* name) {
    const char* byStyle = LoadResString(kStrLegendByStyle);
    std::string byStyleText = byStyle;
    std::string byObject = LoadResString(kStrLegendByObjectStyle);
    const char* use = name && *name ? name : byStyleText.c_str();
    std::memset(item->name, 0, sizeof item->name);
    StrCopyBounded(item->name, use, sizeof item->name);
    item->kind =
        strcasecmp(item->name, byStyleText.c_str()) == 0 || strcasecmp(item->name, byObject.c_str()) == 0 ? 1
                                                                                                          : 2;
}

void StyleNameSet(ExprItem* item, TableRec* table, const char* name, void* code) {
    StyleNameKind(item, name);
    ExprItemReplace(item, table, code);
}

// The old code is freed before the new one is stored, so `code` must not be the handle the item
// already holds. Ownership passes to the item whether or not a legend key is found.
void ExprItemReplace(ExprItem* item, TableRec* table, void* code) {
    FreeCode(&item->code);
    item->code = code;
    item->table = table;
    item->hasLegendKey = ExprItemFindLegendKey(code, table, item->legendKey, sizeof item->legendKey);
    if (!item->hasLegendKey) std::memset(item->legendKey, 0, sizeof item->legendKey);
}

// Only a plain column can have a legend key. Column State gives the path \Legend\State, which
// counts as present if it has a value size or can be read. On failure `key` is left untouched,
// which is why ExprItemReplace clears it.
Flag16 ExprItemFindLegendKey(void* code, TableRec* table, char* key, std::size_t size) {
    if (!code || !table) return 0;
    if (!ExprIsColumnRef(code, nullptr, nullptr)) return 0;
    char column[256] = {};
    int type = 0, width = 0;
    if (!ExpressionToText(code, &type, &width, column, sizeof column)) return 0;
    char path[512];
    std::snprintf(path, sizeof path, "%s\\%s", "\\Legend", column);
    // Room for a probe only; the value read here is dropped.
    char value[2] = {};
    if (TableMetadataValueSize(table, path) <= 0 && !TableMetadataGet(table, path, sizeof value, value))
        return 0;
    StrCopyBounded(key, path, size);
    return 1;
}

// The whole-struct assignment overwrites dst->code without freeing it, so `dst` must not own code
// beforehand. The shared handle is then replaced by a duplicate; if that fails it becomes null, so
// the two items never own the same code.
Flag16 ExprItemCopy(ExprItem* dst, const ExprItem* src) {
    if (!dst || !src) return 0;
    *dst = *src;
    dst->code = DupCode(src->code);
    return src->code && !dst->code ? 0 : 1;
}

ExprItem* ExprItemDup(const ExprItem* item) {
    if (!item) return nullptr;
    auto* out = new (std::nothrow) ExprItem;
    if (!out) return nullptr;
    if (!ExprItemCopy(out, item)) {
        // A plain delete is enough, since a failed copy leaves no code in the new item.
        delete out;
        return nullptr;
    }
    return out;
}

Flag16 ExprItemGetText(const ExprItem* item, char* out, std::size_t size) {
    if (!item) return 0;
    StrCopyBounded(out, item->name, size);
    return item->name[0] ? 1 : 0;
}

// Prefers the table's own name for the column when the code yields one, otherwise keeps the
// expression's text.
Flag16 ExprItemToText(const ExprItem* item, TableRec* table, char* out, std::size_t size) {
    if (!item || !item->code) return 0;
    int type = 0, width = 0;
    if (!ExpressionToText(item->code, &type, &width, out, size)) return 0;
    if (out && table) {
        char name[256] = {};
        if (QueryColumnName(table, item->code, name, sizeof name) && name[0]) StrCopyBounded(out, name, size);
    }
    return 1;
}

// An item without code has nothing to bind and succeeds. Binding may hand back a different handle,
// so it is stored again before use.
Flag16 ExprItemBindNames(ExprItem* item, TableRec** tables, int tableCount) {
    if (!item || !item->code) return 1;
    MemHandle code = item->code;
    if (!BindExpressionNames(tableCount, tables, &code)) return 0;
    item->code = code;
    char text[512];
    int type = 0, width = 0;
    // The text is dropped; turning the bound code back into text only checks that it can be done.
    return ExpressionToText(code, &type, &width, text, sizeof text);
}

// The evaluated text serves as the last step of a metadata path: key \Legend\State and text NY
// look up \Legend\State\NY. A value stored there replaces the text, otherwise the text itself
// stays as the label.
Flag16 ExprItemEvalText(const ExprItem* item, char* out, std::size_t size) {
    if (!item || !item->code || !out || size == 0) return 0;
    Flag16 ok = EvaluateExpressionToTextLocal(item->code, out, size);
    if (ok && item->hasLegendKey && item->table) {
        char path[1024];
        std::snprintf(path, sizeof path, "%s\\%s", item->legendKey, out);
        std::string value(size, '\0');
        if (TableMetadataValueSize(item->table, path) > 0 &&
            TableMetadataGet(item->table, path, static_cast<int>(size), value.data()))
            StrCopyBounded(out, value.c_str(), size);
    }
    // StyleSetMeasureText breaks lines at \n only, so carriage returns are turned into that.
    for (char* p = out; *p; ++p)
        if (*p == '\r') *p = '\n';
    return ok;
}

// Names count only for kind 2; two by-style items may differ in caption and still be equal. The
// table is not compared. Two nulls are unequal, so a list built without an item is rebuilt at each
// sync.
Flag16 ExprItemEqual(const ExprItem* a, const ExprItem* b) {
    if (!a || !b || a->kind != b->kind) return 0;
    if (a->kind == 2 && strcasecmp(a->name, b->name) != 0) return 0;
    if (a->code) {
        if (!b->code || !ExprCodeEqual(a->code, b->code)) return 0;
        if (a->hasLegendKey != b->hasLegendKey) return 0;
        return strcasecmp(a->legendKey, b->legendKey) == 0 ? 1 : 0;
    }
    return b->code ? 0 : 1;
}

void ExprItemFree(ExprItem** item) {
    if (!item || !*item) return;
    FreeCode(&(*item)->code);
    delete *item;
    *item = nullptr;
}

// Empties the owner but does not delete it; that is left to whoever allocated it.
void ExprItemFreeAll(StyleListRec* owner) {
    if (!owner) return;
    ExprItemFree(&owner->item);
    StyleListFreeAll(owner);
}

Flag16 StyleSetMakeSample(const StyleSet* set, MemHandle* handle, MapObject** object) {
    return MakeSample(set->type, GroupOf(set), set->partMask, handle, object);
}

// Chooses the parts of a mixed sample by visibility instead of a stored mask. The region is
// included when either its fill or its border shows, so an empty fill with a visible border still
// gives a rectangle.
Flag16 StyleRecMakeSample(std::int32_t type, const StyleGroup* g, MemHandle* handle, MapObject** object) {
    int parts = 0;
    if (type == kStyleSetMixed) {
        if (!SymbolShapeIsBlank(&g->symbol)) parts |= kCollMultipoint;
        if (g->linePen.pattern != 0 && g->linePen.pattern != 1 && g->linePen.width > 0)
            parts |= kCollPolyline;
        if ((g->brush.pattern != 0 && g->brush.pattern != 1) || PenVisible(&g->borderPen))
            parts |= kCollRegion;
    }
    return MakeSample(type, *g, parts, handle, object);
}

// Reads preferredWidth and minimumHeight from the layout and fills in the other fields, in pixels.
// The row height is the larger of the minimum height and the font's ascent.
void StyleSetMeasureSample(PwlWindow* w, const StyleSet* set, LegendSampleLayout* l, const FontStyle* font) {
    std::int32_t leading = 0, ascent = 0, descent = 0;
    FontMetrics(w, font, &leading, &ascent, &descent);
    const std::int32_t h = l->minimumHeight > ascent ? l->minimumHeight : ascent;
    // The cap is 300 points. At 96 pixels per inch, 200 points come to 267 pixels and the cap to
    // 400.
    const std::int32_t cap = static_cast<std::int32_t>(1.5 * LegendPointsToPixelsX(w, 200));
    // At least twice the height, at least the preferred width, at most the cap. With a preferred
    // width of 30, a height of 12 gives 30 and a height of 20 gives 40.
    auto width = [&](std::int32_t hh) {
        std::int32_t v = 2 * hh < l->preferredWidth ? l->preferredWidth : 2 * hh;
        return v > cap ? cap : v;
    };
    switch (set->type) {
        case kStyleSetArea:
            l->height = h;
            l->width = width(h);
            l->lineThickness = l->borderThickness = PenDeviceWidth(w, &set->borderPen);
            break;
        case kStyleSetLine:
            l->width = width(h);
            l->height = l->lineThickness = PenDeviceWidth(w, &set->linePen);
            l->borderThickness = 0;
            break;
        case kStyleSetSymbol:
            SymbolPixelExtent(w, &set->symbol, &l->height, &l->width);
            l->lineThickness = l->borderThickness = 0;
            break;
        // The parts are stacked, each followed by 3 pixels, with 3 more at the end. A symbol
        // adding 10, a line of 2 and a region of 12 with a border of 1 give 13, then 18, then 34,
        // and 37 in all.
        case kStyleSetMixed: {
            l->width = l->height = l->lineThickness = l->borderThickness = 0;
            if (set->partMask & kCollMultipoint) {
                SymbolPixelExtent(w, &set->symbol, &l->width, &l->height);  // the two values exchanged
                l->height += 3;
            }
            if (set->partMask & kCollPolyline) {
                const std::int32_t t = PenDeviceWidth(w, &set->linePen);
                l->height += t;
                l->width = width(h);
                l->lineThickness += t;
                l->height += 3;
            }
            if (set->partMask & kCollRegion) {
                l->height += h;
                l->width = width(h);
                const std::int32_t t = PenDeviceWidth(w, &set->borderPen);
                l->lineThickness += t;
                l->height += t + 3;
            }
            l->height += 3;
            break;
        }
        default:
            break;
    }
}

// Null or empty text leaves the box all zero. Otherwise the width is that of the widest line and
// the height counts every line, including an empty one after a final line break.
void StyleSetMeasureText(PwlWindow* w, const char* text, LegendTextBox* box, const FontStyle* font,
                         int wide) {
    std::memset(box, 0, sizeof *box);
    if (!text || !*text) return;
    std::int32_t leading = 0, ascent = 0, descent = 0;
    FontMetrics(w, font, &leading, &ascent, &descent);
    const std::int32_t lineHeight = leading + ascent + descent;
    std::int32_t lines = 0, widest = 0;
    const char* p = text;
    while (true) {
        const char* end = std::strchr(p, '\n');
        const std::int32_t n =
            end ? static_cast<std::int32_t>(end - p) : static_cast<std::int32_t>(std::strlen(p));
        const std::int32_t wd = n > 0 ? DrawTextWidth(w, p, n) : 0;
        if (wd > widest) widest = wd;
        ++lines;
        if (!end) break;
        p = end + 1;
    }
    box->width = widest;
    box->height = lines * lineHeight;
    box->textOffset = wide ? 4 : 2;
    // Text of several lines gets half a line more. Two lines of height 16 give a box height of 32
    // and an offset of 10, or 12 when `wide` is set.
    if (lines > 1) box->textOffset += lineHeight / 2;
}
