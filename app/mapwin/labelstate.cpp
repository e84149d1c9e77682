// The label settings of a layer and the bookkeeping kept between redraws.
#include "mapwin/labelstate.h"

#include <cstring>
#include <new>

#include "coordsys/units.h"
#include "core/memory.h"
#include "core/strings.h"
#include "geometry/stylecmp.h"
#include "kestrel/expr.h"
#include "mapwin/labellists.h"
#include "mapwin/labelplace.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "tables/tablerec.h"

namespace {

// The process-wide font for new label settings. LabelStateCreate and LayerLabelDefaults copy it by
// value, so a change reaches only settings made or reset afterwards.
FontStyle gDefaultFont = [] {
    FontStyle f{};
    std::strcpy(f.faceName, "Arial");
    f.pointSize = 9;
    return f;
}();

// Copies an expression's bytes into a new handle the caller owns. Null means either that there was
// nothing to copy or that the allocation failed, so callers test the result before binding or
// storing it.
MemHandle CopyCode(MemHandle code) {
    if (!code) return nullptr;
    std::uint32_t size = GetHandleSize(&code);
    MemHandle h = nullptr;
    void* p = nullptr;
    if (!AllocHandle(size, &h, &p)) return nullptr;
    std::memcpy(p, code, size);
    return h;
}

// Frees what an entry points to, not the entry: entries lie side by side in the one block behind
// entriesHandle, which the caller frees afterwards.
void FreeEntry(LabelTableEntry* e) {
    for (IdSet& s : e->candidates) FreeHandle(&s);
    FreeHandle(&e->editedRows);
}

// Both expression handles share the single kLabelStExprOwned bit, so they are owned or borrowed
// together. The pointers are dropped in either case, which lets a shallow copy let go of borrowed
// handles without freeing them.
void ReleaseExpr(LabelState* s) {
    if (s->status & kLabelStExprOwned) {
        FreeHandle(&s->boundExpr);
        FreeHandle(&s->expr);
    }
    s->boundExpr = s->expr = nullptr;
    s->boundTable = nullptr;
    s->status &= ~kLabelStExprOwned;
}

// Any nonzero value turns the bit on, so -1 sets it here; the toggling meaning of -1 exists in
// LabelStateSetParallel alone.
Flag16 SetBit(LabelState* s, std::uint32_t bit, int on) {
    if (!s) return 0;
    if (on)
        s->flags |= bit;
    else
        s->flags &= ~bit;
    return 1;
}

// A missing state reads as the bit being off.
Flag16 GetBit(const LabelState* s, std::uint32_t bit) {
    return s && (s->flags & bit) ? 1 : 0;
}

// The table's default label: its first column.
MemHandle TableDefaultLabelExpr(TableRec* table) {
    // The column's expression is copied because the result is handed to LabelStateSetExpr, which
    // takes ownership and frees it later, while the table goes on using its own.
    QueryColumn* cols = TableColumns(table);
    if (!cols || table->columnCount < 1) return nullptr;
    return CopyCode(cols[0].expression);
}

// The layer wrappers below reach the settings through this. A null layer and a layer without label
// settings both give null, which the LabelState functions answer with 0.
LabelState* StateOf(const LayerRec* l) {
    return l ? l->labelState : nullptr;
}

}  // namespace

void LabelSetDefaultFont(const FontStyle* font) {
    if (font) gDefaultFont = *font;
}
// Points at the live global, so the contents change with the next LabelSetDefaultFont; copy the
// font to keep it.
const FontStyle* LabelDefaultFont() {
    return &gDefaultFont;
}

// Builds settings with one table entry that has no table yet; LabelStateSetExpr or
// LabelStateFindEntry claims it later. Returns null, with nothing left allocated, when either
// allocation fails.
LabelState* LabelStateCreate(LayerRec* owner) {
    auto* s = new (std::nothrow) LabelState{};
    if (!s) return nullptr;
    LabelTableEntry* e = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(LabelTableEntry)), &s->entriesHandle, &e)) {
        delete s;
        return nullptr;
    }
    s->entryCount = 1;
    s->font = gDefaultFont;
    s->linePen = PenStyle{1, 2, 0, 0};
    s->zoomMin = 0;
    s->zoomMax = 100000.0;
    s->visibility = 1;
    s->flags = kLabelNoOverlap | kLabelNoDuplicates;
    // The largest count stands for no practical limit on the number of labels.
    s->maxLabels = INT_MAX;
    s->offset = 2;
    // A negative unit marks the zoom range as not yet tied to a unit. LabelStateSetVisibility
    // fills it in when the first range is set.
    s->zoomUnits = -1;
    s->owner = owner;
    s->status = kLabelStCollecting | kLabelStEditsSaved;
    // This points into the state itself, so a whole-struct assignment would leave it aimed at the
    // source; LabelStateCopy has to set it again.
    s->placedCurrent = &s->placed[kLabelPassScreen];
    return s;
}

// Accepts a null pointer or an already freed state, and sets the caller's pointer to null so that
// a second call does nothing.
void LabelStateFree(LabelState** state) {
    if (!state || !*state) return;
    LabelState* s = *state;
    ReleaseExpr(s);
    // A shallow state borrows its entries from the state it was copied from, so freeing them here
    // would pull them from under that owner.
    if (!(s->status & kLabelStShallow)) {
        // Placed labels keep a pointer to their LabelState, so they must be forgotten before it is
        // deleted.
        MapLabelForgetState(s);
        LabelTableEntry* e = LabelStateEntries(s);
        for (int i = 0; i < s->entryCount; ++i) FreeEntry(&e[i]);
        FreeHandle(&s->entriesHandle);
    }
    delete s;
    *state = nullptr;
}

namespace {
// Compares settings only, not entries or placed labels. The font and pen are compared byte by
// byte, so bytes after the end of the face name count too; a false difference merely costs a copy.
// Expressions differ when their handles differ, even if the contents match.
bool SettingsDiffer(const LabelState* a, const LabelState* b) {
    return std::memcmp(&a->font, &b->font, sizeof a->font) != 0 ||
           std::memcmp(&a->linePen, &b->linePen, sizeof a->linePen) != 0 || a->flags != b->flags ||
           a->maxLabels != b->maxLabels || a->zoomMin != b->zoomMin || a->zoomMax != b->zoomMax ||
           a->zoomUnits != b->zoomUnits || a->position != b->position || a->offset != b->offset ||
           a->visibility != b->visibility || a->expr != b->expr || a->boundExpr != b->boundExpr ||
           a->boundTable != b->boundTable;
}
}  // namespace

// With share, dst becomes a borrowing view of src: it uses the same entries and expressions and
// must not be used once src has freed them. Without share, dst keeps its own entries and takes
// over the settings, and with them the ownership of the expression.
Flag16 LabelStateCopy(LabelState* dst, LabelState* src, int share) {
    if (!dst || !src) return 0;
    if (dst == src) return 1;
    // Equal bound handles mean both states refer to the same expression, and releasing it would
    // free what src still uses.
    if (dst->boundExpr != src->boundExpr) ReleaseExpr(dst);
    if (share) {
        // A shallow copy frees neither the expression nor the entries it shares.
        if (!(dst->status & kLabelStShallow)) {
            // The assignment below overwrites dst's entries handle, so everything behind it has to
            // be freed first or it could no longer be reached.
            MapLabelForgetState(dst);
            LabelTableEntry* e = LabelStateEntries(dst);
            for (int i = 0; i < dst->entryCount; ++i) FreeEntry(&e[i]);
            FreeHandle(&dst->entriesHandle);
        }
        LayerRec* owner = dst->owner;
        *dst = *src;
        // The owner stays with dst because LabelStateSetVisibility finds the map, and so the
        // distance unit, through it.
        dst->owner = owner;
        dst->status |= kLabelStShallow;
        // The status bits came over from src with the assignment. Left set, the ownership bit
        // would make both states free the same handles.
        dst->status &= ~kLabelStExprOwned;
        // After the assignment this still points into src, so it is aimed at dst's own array
        // again.
        dst->placedCurrent = &dst->placed[kLabelPassScreen];
        return 1;
    }
    if (!SettingsDiffer(dst, src)) return 1;
    // Field by field, since a whole assignment would also replace dst's entries, owner and placed
    // labels, which belong to dst.
    dst->font = src->font;
    dst->linePen = src->linePen;
    dst->boundExpr = src->boundExpr;
    dst->expr = src->expr;
    dst->boundTable = src->boundTable;
    dst->flags = src->flags;
    dst->maxLabels = src->maxLabels;
    dst->zoomMin = src->zoomMin;
    dst->zoomMax = src->zoomMax;
    dst->zoomUnits = src->zoomUnits;
    dst->position = src->position;
    dst->offset = src->offset;
    dst->visibility = src->visibility;
    // The expression passes to dst.
    if (src->status & kLabelStExprOwned) dst->status |= kLabelStExprOwned;
    // Just one of the two may free the expression. src still holds the handles, but a ReleaseExpr
    // on it now only clears them.
    src->status &= ~kLabelStExprOwned;
    return 1;
}

// Resets a layer's settings to the defaults for its table. The zoom range, the maximum and the
// offset are left as they are.
Flag16 LayerLabelDefaults(LayerRec* layer) {
    if (!layer) return 0;
    // Without a table, or on a raster layer, there are no rows to label, so the settings are
    // removed altogether. That counts as success, and labelState is null afterwards.
    if (!layer->table || LayerIsRaster(layer)) {
        LabelStateFree(&layer->labelState);
        return 1;
    }
    LabelState* s = layer->labelState;
    if (!s) return 0;
    s->linePen = PenStyle{1, 2, 0, 0};
    LabelStateSetFont(s, &gDefaultFont);
    s->flags |= kLabelParallel;
    TableRec* table = LayerGetSourceTable(layer);
    MemHandle expr = TableDefaultLabelExpr(table);
    // With no default expression to be had, the one already set stays in place.
    if (expr) LabelStateSetExpr(s, table, expr);
    int cls = TableMainObjectClass(table);
    int position = 0, line = 0, noDup = 0;
    // The main object class chooses the starting values: class 1 or 4 gives position 5 with line
    // kind 2, class 2 gives position 2 with line kind 2 and refuses duplicates, and the others
    // keep zero for all three.
    switch (cls) {
        case 1:
        case 4:
            position = 5;
            line = 2;
            break;
        case 2:
            position = 2;
            line = 2;
            noDup = 1;
            break;
        default:
            break;
    }
    s->position = static_cast<std::uint16_t>(position);
    LabelStateSetLineKind(s, line);
    // LabelStateCreate starts with duplicates refused, so this switches the rule off for every
    // class but 2.
    LabelStateSetNoDuplicates(s, noDup);
    LabelStateSetNoOverlap(s, 1);
    LabelStateSetPartialSegments(s, 0);
    s->visibility = 1;
    LabelStateSetAuto(s, 0);
    return 1;
}

LabelTableEntry* LabelStateEntries(const LabelState* s) {
    return s ? static_cast<LabelTableEntry*>(s->entriesHandle) : nullptr;
}

// Finds the table's entry, or adds one when create is set. Adding can resize the block, so
// pointers to entries obtained earlier must be fetched again after a creating call.
LabelTableEntry* LabelStateFindEntry(LabelState* s, const TableRec* table, int create) {
    if (!s || !s->entriesHandle) return nullptr;
    LabelTableEntry* e = LabelStateEntries(s);
    // Repeated lookups mostly ask for the same table, so the last hit is tried first. Index and
    // table are both checked, as the remembered index alone proves nothing.
    if (s->entryLast >= 0 && s->entryLast < s->entryCount && e[s->entryLast].table == table)
        return &e[s->entryLast];
    for (int i = 0; i < s->entryCount; ++i) {
        // A null table matches the entry that has not been claimed yet.
        if (e[i].table == table) {
            s->entryLast = i;
            return &e[i];
        }
    }
    if (!create) return nullptr;
    // The first entry waits for its table until an expression is bound.
    if (s->entryCount == 1 && !e[0].table) {
        // Claiming the blank entry keeps a state that serves one table at a single entry; the
        // block grows only from the second table on.
        e[0].table = const_cast<TableRec*>(table);
        s->entryLast = 0;
        return &e[0];
    }
    std::uint32_t size = static_cast<std::uint32_t>(sizeof(LabelTableEntry)) * (s->entryCount + 1);
    if (!ResizeHandle(size, &s->entriesHandle, &e)) return nullptr;
    // The added space has to be zeroed, because FreeEntry frees whatever handles it finds in the
    // entry.
    std::memset(&e[s->entryCount], 0, sizeof(LabelTableEntry));
    e[s->entryCount].table = const_cast<TableRec*>(table);
    s->entryLast = s->entryCount;
    // The count goes up only after the resize has worked, so a failed one leaves the list as it
    // was. With one entry in use, the new one gets index 1 and the count becomes 2.
    return &e[s->entryCount++];
}

// ---- fields ------------------------------------------------------------------

Flag16 LabelStateSetLineKind(LabelState* s, int kind) {
    if (!s) return 0;
    // The line kind shares the flags word with the on/off settings. Masking the new value keeps an
    // out-of-range kind from changing those bits.
    s->flags = (s->flags & ~kLabelLineKindMask) | (static_cast<std::uint32_t>(kind) & kLabelLineKindMask);
    return 1;
}
std::int16_t LabelStateGetLineKind(const LabelState* s) {
    return s ? static_cast<std::int16_t>(s->flags & kLabelLineKindMask) : 0;
}
Flag16 LabelStateSetPosition(LabelState* s, int position) {
    if (!s) return 0;
    s->position = static_cast<std::uint16_t>(position);
    return 1;
}
std::int16_t LabelStateGetPosition(const LabelState* s) {
    return s ? static_cast<std::int16_t>(s->position) : 0;
}
// Null does not erase the stored font; it only clears the mark that a font was chosen.
Flag16 LabelStateSetFont(LabelState* s, const FontStyle* font) {
    if (!s) return 0;
    if (!font) {
        s->flags &= ~kLabelCustomFont;
        return 1;
    }
    s->font = *font;
    s->font.angle = 0;  // labels take their angle from the line, never from the font
    s->flags |= kLabelCustomFont;
    return 1;
}
// The result tells whether a font was chosen, not whether out was filled: with a state present,
// out gets the stored font even when 0 is returned.
Flag16 LabelStateGetFont(const LabelState* s, FontStyle* out) {
    if (!s) return 0;
    if (out) *out = s->font;
    return (s->flags & kLabelCustomFont) ? 1 : 0;
}
Flag16 LabelStateSetLinePen(LabelState* s, const PenStyle* pen) {
    if (!s || !pen) return 0;
    s->linePen = *pen;
    return 1;
}
Flag16 LabelStateGetLinePen(const LabelState* s, PenStyle* out) {
    if (!s || !out) return 0;
    *out = s->linePen;
    return 1;
}
Flag16 LabelStateSetParallel(LabelState* s, int on) {
    if (!s) return 0;
    // -1 flips the current setting instead of assigning it.
    if (on == -1) {
        s->flags ^= kLabelParallel;
        return 1;
    }
    return SetBit(s, kLabelParallel, on);
}
Flag16 LabelStateGetParallel(const LabelState* s) {
    return GetBit(s, kLabelParallel);
}
// Mode 1 shows labels at any zoom, -1 hides them, and 0 shows them within the zoom range. Limits
// passed with 1 or -1 are ignored, so an earlier range survives switching labels off and on.
Flag16 LabelStateSetVisibility(LabelState* s, int mode, double zoomMin, double zoomMax) {
    if (!s || mode < -1 || mode > 1) return 0;
    s->visibility = static_cast<std::int16_t>(mode);
    if (mode == 0) {
        s->zoomMin = zoomMin;
        s->zoomMax = zoomMax;
        // The unit is chosen just once, from the owner's map or as miles without one. Later ranges
        // are taken to be in the unit already stored.
        if (s->zoomUnits < 0) {
            const MapContent* map = s->owner ? s->owner->map : nullptr;
            s->zoomUnits =
                static_cast<std::int16_t>(map ? static_cast<int>(map->distanceUnits.unit) : int{kUnitMile});
        }
    }
    return 1;
}
std::int16_t LabelStateGetVisibility(const LabelState* s, double* zoomMin, double* zoomMax) {
    // This 0 looks the same as zoom-range mode, so callers that care must check for a state first,
    // as LayerLabelZoomRange does.
    if (!s) return 0;
    if (zoomMin) *zoomMin = s->zoomMin;
    if (zoomMax) *zoomMax = s->zoomMax;
    return s->visibility;
}
Flag16 LabelStateSetAuto(LabelState* s, int on) {
    return SetBit(s, kLabelAuto, on);
}
Flag16 LabelStateGetAuto(const LabelState* s) {
    return GetBit(s, kLabelAuto);
}
Flag16 LabelStateSetNoOverlap(LabelState* s, int on) {
    return SetBit(s, kLabelNoOverlap, on);
}
Flag16 LabelStateGetNoOverlap(const LabelState* s) {
    return GetBit(s, kLabelNoOverlap);
}
Flag16 LabelStateSetNoDuplicates(LabelState* s, int on) {
    return SetBit(s, kLabelNoDuplicates, on);
}
Flag16 LabelStateGetNoDuplicates(const LabelState* s) {
    return GetBit(s, kLabelNoDuplicates);
}
Flag16 LabelStateSetOffset(LabelState* s, int offset) {
    if (!s) return 0;
    s->offset = static_cast<std::int16_t>(offset);
    return 1;
}
std::int16_t LabelStateGetOffset(const LabelState* s) {
    return s ? s->offset : 0;
}
Flag16 LabelStateSetMax(LabelState* s, std::int32_t maximum) {
    if (!s) return 0;
    s->maxLabels = maximum;
    return 1;
}
std::int32_t LabelStateGetMax(const LabelState* s) {
    return s ? s->maxLabels : 0;
}
Flag16 LabelStateSetPartialSegments(LabelState* s, int on) {
    return SetBit(s, kLabelPartialSegments, on);
}
Flag16 LabelStateGetPartialSegments(const LabelState* s) {
    return GetBit(s, kLabelPartialSegments);
}

// ---- expression ----------------------------------------------------------------

Flag16 LabelStateSetExpr(LabelState* s, TableRec* table, MemHandle expr) {
    if (!s) return 0;
    // The old expression is released first, so expr must not be the handle this state already
    // owns. From here on the state owns the new one, even when binding fails and 0 is returned.
    ReleaseExpr(s);
    s->expr = expr;
    if (!expr) return 1;
    s->status |= kLabelStExprOwned;
    // The names are bound in a copy; the unbound original stays available for binding against
    // another table later.
    MemHandle copy = CopyCode(expr);
    if (copy && BindExpressionNames(1, &table, &copy)) {
        s->boundExpr = copy;
        s->boundTable = table;
    } else {
        FreeHandle(&copy);
    }
    LabelTableEntry* e = LabelStateEntries(s);
    // The entry made by LabelStateCreate gets its table here, and one that already has a table is
    // left alone.
    if (s->entryCount == 1 && e && !e[0].table) e[0].table = table;
    return s->boundExpr ? 1 : 0;
}

// Gives the expression bound to the table, reusing the binding while the table stays the same. The
// handle remains the state's: callers must not free it, and it lasts only until another expression
// is set or another table is bound.
Flag16 LabelStateGetBoundExpr(LabelState* s, TableRec* table, MemHandle* expr) {
    if (expr) *expr = nullptr;
    if (!s || !s->expr) return 0;
    if (table != s->boundTable || !s->boundExpr) {
        MemHandle copy = CopyCode(s->expr);
        if (!copy || !BindExpressionNames(1, &table, &copy)) {
            FreeHandle(&copy);
            // The earlier binding and its table are untouched at this point, so a failure for one
            // table does not spoil the other's.
            return 0;
        }
        if (s->status & kLabelStExprOwned) FreeHandle(&s->boundExpr);
        s->boundExpr = copy;
        s->boundTable = table;
        s->status |= kLabelStExprOwned;
    }
    if (expr) *expr = s->boundExpr;
    return 1;
}

Flag16 LabelStateGetExprText(LabelState* s, TableRec* table, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    MemHandle code = nullptr;
    if (!LabelStateGetBoundExpr(s, table, &code)) return 0;
    int type = 0, width = 0;
    if (!ExpressionToText(code, &type, &width, buffer, size)) {
        buffer[0] = 0;
        return 0;
    }
    // For a query table the column's name replaces the expression text, if the query has a column
    // for it; otherwise the text stays.
    if (table && table->kind == kTableQuery) {
        char name[256];
        if (QueryColumnName(table, code, name, sizeof name)) StrCopyBounded(buffer, name, size);
    }
    return 1;
}

// Shortens the text in place to at most maxBytes bytes, not counting the terminator.
void LabelCutText(char* text, std::size_t maxBytes) {
    if (!text) return;
    std::size_t n = std::strlen(text);
    if (n <= maxBytes) return;
    // Walk whole characters so that a double-byte character is never split.
    const char* p = text;
    while (*p) {
        const char* next = StrNextChar(p);
        // With a limit of 3 and two double-byte characters, the first ends at 2 and fits, the
        // second would end at 4, so the text is cut to 2 bytes.
        if (static_cast<std::size_t>(next - text) > maxBytes) break;
        p = next;
    }
    text[p - text] = 0;
}

// An empty text returns 0 just as a failed evaluation does, and the buffer is then an empty
// string.
Flag16 LabelStateEvalText(LabelState* s, TableRec* table, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    MemHandle code = nullptr;
    if (!LabelStateGetBoundExpr(s, table, &code)) return 0;
    // Evaluated into a wider buffer and cut at a character boundary.
    char wide[1024];
    if (!EvaluateExpressionToTextLocal(code, wide, sizeof wide)) {
        buffer[0] = 0;
        return 0;
    }
    // The tighter of the buffer's space and the label limit wins, with one byte kept for the
    // terminator. A buffer of size 1 leaves no room, so the result is empty.
    std::size_t room = size - 1 < static_cast<std::size_t>(kLabelTextMax) ? size - 1 : kLabelTextMax;
    LabelCutText(wide, room);
    std::memcpy(buffer, wide, std::strlen(wide) + 1);
    return buffer[0] ? 1 : 0;
}

// Tests the zoom, given in mapUnits, against the settings; both limits are included. The state is
// not const because the stored range may be rewritten in the map's unit.
Flag16 LabelStateZoomVisible(double zoom, LabelState* s, int mapUnits) {
    if (!s) return 0;
    if (s->visibility == 1) return 1;
    if (s->visibility != 0) return 0;
    if (s->zoomUnits >= 0 && UnitIsLinear(s->zoomUnits) && s->zoomUnits != mapUnits &&
        UnitIsLinear(mapUnits)) {
        // Converting once and storing the result lets later calls compare directly: a range of 0
        // to 100 miles becomes 0 to about 160.9 on a map in kilometers. If either unit is not
        // linear, the numbers are compared as they stand.
        double lo = 0, hi = 0;
        UnitsConvert(&lo, mapUnits, s->zoomMin, s->zoomUnits);
        UnitsConvert(&hi, mapUnits, s->zoomMax, s->zoomUnits);
        s->zoomMin = lo;
        s->zoomMax = hi;
        s->zoomUnits = static_cast<std::int16_t>(mapUnits);
    }
    return s->zoomMin <= zoom && zoom <= s->zoomMax ? 1 : 0;
}

// ---- layer wrappers --------------------------------------------------------------

Flag16 LayerLabelSetLineKind(LayerRec* l, int kind) {
    return LabelStateSetLineKind(StateOf(l), kind);
}
Flag16 LayerLabelSetPosition(LayerRec* l, int position) {
    return LabelStateSetPosition(StateOf(l), position);
}
Flag16 LayerSetLabelFont(LayerRec* l, const FontStyle* font) {
    return LabelStateSetFont(StateOf(l), font);
}
Flag16 LayerSetLabelLinePen(LayerRec* l, const PenStyle* pen) {
    return LabelStateSetLinePen(StateOf(l), pen);
}
Flag16 LayerLabelSetParallel(LayerRec* l, int on) {
    return LabelStateSetParallel(StateOf(l), on);
}
Flag16 LayerLabelSetAuto(LayerRec* l, int on) {
    return LabelStateSetAuto(StateOf(l), on);
}
Flag16 LayerLabelSetNoOverlap(LayerRec* l, int on) {
    return LabelStateSetNoOverlap(StateOf(l), on);
}
Flag16 LayerLabelSetNoDuplicates(LayerRec* l, int on) {
    return LabelStateSetNoDuplicates(StateOf(l), on);
}
Flag16 LayerLabelSetMax(LayerRec* l, std::int32_t maximum) {
    return LabelStateSetMax(StateOf(l), maximum);
}
Flag16 LayerLabelSetPartialSegments(LayerRec* l, int on) {
    return LabelStateSetPartialSegments(StateOf(l), on);
}
Flag16 LayerLabelSetOffset(LayerRec* l, int offset) {
    // The upper limit is checked in this wrapper only; LabelStateSetOffset stores what it is
    // given.
    if (offset > 200) return 0;
    return LabelStateSetOffset(StateOf(l), offset);
}
Flag16 LayerLabelSetZoomRange(LayerRec* l, double zoomMin, double zoomMax) {
    return LabelStateSetVisibility(StateOf(l), 0, zoomMin, zoomMax);
}
Flag16 LayerLabelSetVisibility(LayerRec* l, int on) {
    // Off is -1, since 0 would select the zoom range. The zero limits are not stored in either
    // mode.
    return LabelStateSetVisibility(StateOf(l), on ? 1 : -1, 0, 0);
}
Flag16 LayerSetLabelExpr(LayerRec* l, TableRec* table, MemHandle expr) {
    // Without a table the expression is bound to the layer's source table, the same fallback
    // LayerGetLabelExpr uses, so both normally work on the same binding.
    return LabelStateSetExpr(StateOf(l), table ? table : LayerGetSourceTable(l), expr);
}
Flag16 LayerGetLabelExpr(LayerRec* l, TableRec* table, MemHandle* expr) {
    return LabelStateGetBoundExpr(StateOf(l), table ? table : LayerGetSourceTable(l), expr);
}
Flag16 LayerGetLabelExprText(LayerRec* l, char* buffer, std::size_t size) {
    if (buffer && size) buffer[0] = 0;
    return LabelStateGetExprText(StateOf(l), LayerGetSourceTable(l), buffer, size);
}
std::int16_t LayerLabelGetLineKind(const LayerRec* l) {
    return LabelStateGetLineKind(StateOf(l));
}
std::int16_t LayerLabelGetPosition(const LayerRec* l) {
    return LabelStateGetPosition(StateOf(l));
}
Flag16 LayerLabelGetParallel(const LayerRec* l) {
    return LabelStateGetParallel(StateOf(l));
}
Flag16 LayerGetLabelFont(const LayerRec* l, FontStyle* out) {
    return LabelStateGetFont(StateOf(l), out);
}
Flag16 LayerGetLabelLinePen(const LayerRec* l, PenStyle* out) {
    return LabelStateGetLinePen(StateOf(l), out);
}
Flag16 LayerLabelGetAuto(const LayerRec* l) {
    return LabelStateGetAuto(StateOf(l));
}
Flag16 LayerLabelGetNoOverlap(const LayerRec* l) {
    return LabelStateGetNoOverlap(StateOf(l));
}
Flag16 LayerLabelGetNoDuplicates(const LayerRec* l) {
    return LabelStateGetNoDuplicates(StateOf(l));
}
std::int16_t LayerLabelGetOffset(const LayerRec* l) {
    return LabelStateGetOffset(StateOf(l));
}
std::int32_t LayerLabelGetMax(const LayerRec* l) {
    return LabelStateGetMax(StateOf(l));
}
Flag16 LayerLabelGetPartialSegments(const LayerRec* l) {
    return LabelStateGetPartialSegments(StateOf(l));
}
Flag16 LayerLabelZoomRange(const LayerRec* l, double* zoomMin, double* zoomMax) {
    // The state is tested first because a missing one would also read as mode 0.
    return StateOf(l) && LabelStateGetVisibility(StateOf(l), zoomMin, zoomMax) == 0 ? 1 : 0;
}
Flag16 LayerLabelVisibilityOn(const LayerRec* l) {
    return StateOf(l) && LabelStateGetVisibility(StateOf(l), nullptr, nullptr) == 1 ? 1 : 0;
}
Flag16 LayerHasLabels(const LayerRec* l) {
    return StateOf(l) ? 1 : 0;
}
Flag16 LayerLabelVisible(LayerRec* l) {
    return LabelStateVisible(StateOf(l), 1);
}

// ---- comparisons ------------------------------------------------------------------

Flag16 LayerLabelFontEqual(const LayerRec* a, const LayerRec* b) {
    const LabelState *sa = StateOf(a), *sb = StateOf(b);
    // Two layers without label settings count as equal, one with and one without as different.
    if (!sa || !sb) return sa == sb ? 1 : 0;
    return FontEqual(&sa->font, &sb->font);
}
Flag16 LayerLabelLinePenEqual(const LayerRec* a, const LayerRec* b) {
    PenStyle pa{}, pb{};
    if (!LayerGetLabelLinePen(a, &pa) || !LayerGetLabelLinePen(b, &pb)) return 0;
    return PenEqual(&pa, &pb);
}
Flag16 LayerLabelVisibilityEqual(const LayerRec* a, const LayerRec* b) {
    const LabelState *sa = StateOf(a), *sb = StateOf(b);
    if (!sa || !sb) return sa == sb ? 1 : 0;
    if (sa->visibility != sb->visibility) return 0;
    // The limits count only in zoom-range mode; those left over from an earlier range are ignored
    // in the other modes.
    if (sa->visibility == 0) return sa->zoomMin == sb->zoomMin && sa->zoomMax == sb->zoomMax ? 1 : 0;
    return 1;
}
Flag16 LayerLabelOffsetEqual(const LayerRec* a, const LayerRec* b) {
    const LabelState *sa = StateOf(a), *sb = StateOf(b);
    // A missing state counts as equal here. LayerLabelSettingsEqual is not misled by that, since
    // its font comparison has already rejected a pair where only one layer has settings.
    if (!sa || !sb) return 1;
    return sa->offset == sb->offset ? 1 : 0;
}
Flag16 LayerLabelMaxEqual(const LayerRec* a, const LayerRec* b) {
    const LabelState *sa = StateOf(a), *sb = StateOf(b);
    if (!sa || !sb) return 1;
    return sa->maxLabels == sb->maxLabels ? 1 : 0;
}
// Covers appearance, placement and visibility. The label expression is not compared, so layers
// that label with different columns can still be equal here.
Flag16 LayerLabelSettingsEqual(const LayerRec* a, const LayerRec* b) {
    if (!LayerLabelFontEqual(a, b)) return 0;
    if (!LayerLabelLinePenEqual(a, b)) return 0;
    if (!LayerLabelVisibilityEqual(a, b)) return 0;
    if (!LayerLabelOffsetEqual(a, b)) return 0;
    if (!LayerLabelMaxEqual(a, b)) return 0;
    if (LayerLabelGetLineKind(a) != LayerLabelGetLineKind(b)) return 0;
    if (LayerLabelGetParallel(a) != LayerLabelGetParallel(b)) return 0;
    if (LayerLabelGetPosition(a) != LayerLabelGetPosition(b)) return 0;
    if (LayerLabelGetAuto(a) != LayerLabelGetAuto(b)) return 0;
    if (LayerLabelGetNoOverlap(a) != LayerLabelGetNoOverlap(b)) return 0;
    if (LayerLabelGetNoDuplicates(a) != LayerLabelGetNoDuplicates(b)) return 0;
    return LayerLabelGetPartialSegments(a) == LayerLabelGetPartialSegments(b) ? 1 : 0;
}
