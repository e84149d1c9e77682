/*
 * Keeps singly linked lists of distinct styles, each node holding a style and a count. A set is
 * read from a map object, looked up by type and style fields, and appended as a copy that the list
 * owns. Nodes may gather in four lists by type and are then relinked into the main list, which the
 * counting functions read. An owner has to be initialised before use, and its nodes are released
 * together at the end.
 */
#include "geometry/stylelist.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "core/strings.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objstyle.h"
#include "geometry/stylecmp.h"

namespace {

StyleSetList* TypeList(StyleListRec* owner, std::int32_t type) {
    switch (type) {
        case kStyleSetArea:
            return &owner->area;
        case kStyleSetLine:
            return &owner->line;
        case kStyleSetSymbol:
            return &owner->symbol;
        case kStyleSetMixed:
            return &owner->mixed;
        default:
            return nullptr;
    }
}

// The count passed in replaces the one in the set, and the link is cleared because the source may
// itself be a node of another list. The caller keeps its set.
Flag16 Append(StyleSetList* list, const StyleSet* set, std::int32_t count) {
    auto* node = new (std::nothrow) StyleSet;
    if (!node) return 0;
    *node = *set;
    node->next = nullptr;
    node->count = count;
    if (list->last)
        list->last->next = node;
    else
        list->first = node;
    list->last = node;
    return 1;
}

// Gives the first match. On a miss the entry pointer is not written, so a caller that uses it
// afterwards must set it beforehand.
Flag16 Find(const StyleSetList* list, const StyleSet* set, StyleSet** entry) {
    for (StyleSet* s = list->first; s; s = s->next) {
        if (StyleSetEqual(s, set)) {
            if (entry) *entry = s;
            return 1;
        }
    }
    return 0;
}

// Relinks the nodes without copying or merging equal styles. The source is emptied so that a node
// belongs to one list and is freed once.
void MoveToEnd(StyleSetList* to, StyleSetList* from) {
    if (!from->first) return;
    if (to->last)
        to->last->next = from->first;
    else
        to->first = from->first;
    to->last = from->last;
    from->first = from->last = nullptr;
}

void FreeList(StyleSetList* list) {
    for (StyleSet* s = list->first; s;) {
        // The link must be read before the node is deleted.
        StyleSet* next = s->next;
        delete s;
        s = next;
    }
    list->first = list->last = nullptr;
}

}  // namespace

void StyleSetInit(StyleSet* set, std::int32_t type) {
    std::memset(set, 0, sizeof *set);
    set->type = type;
    set->count = -1;
}

// The next link is copied too, so a target that is already in a list would lose its own link.
void StyleSetCopy(StyleSet* dst, const StyleSet* src) {
    *dst = *src;
}

Flag16 StyleSetFromObject(const MapObject* o, StyleSet* set) {
    StyleSetInit(set, kStyleSetNone);
    if (!o) return 0;
    if (o->kind == kObjCollection) {
        int mask = 0;
        ObjCollPartMask(o, &mask);
        set->partMask = static_cast<std::int16_t>(mask);
        // The getter stands before "|| any" in the lines below so that it runs even after an
        // earlier success; the other order would skip it and leave that style zero.
        bool any = ObjGetSymbol(o, &set->symbol) != 0;
        any = (ObjGetPen(o, &set->linePen) != 0) || any;
        any = (ObjGetBrush(o, &set->brush) != 0) || any;
        any = (ObjGetBorderPen(o, &set->borderPen) != 0) || any;
        if (any) set->type = kStyleSetMixed;
        return any ? 1 : 0;
    }
    if (ObjGetSymbol(o, &set->symbol)) {
        set->type = kStyleSetSymbol;
        return 1;
    }
    // The order of the tests sets the type: symbol, then line, then area. Text objects skip the
    // line test and can only become an area set here.
    if (o->kind != kObjText && ObjGetPen(o, &set->linePen)) {
        set->type = kStyleSetLine;
        return 1;
    }
    if (ObjGetBrush(o, &set->brush) && ObjGetBorderPen(o, &set->borderPen)) {
        set->type = kStyleSetArea;
        return 1;
    }
    // The brush may have been filled before the border pen failed, so the set is cleared again.
    StyleSetInit(set, kStyleSetNone);
    return 0;
}

// Count, label, mark and part mask play no part, so two mixed sets with different part masks can
// be equal. A set of type none does not even equal itself.
Flag16 StyleSetEqual(const StyleSet* a, const StyleSet* b) {
    if (a->type != b->type) return 0;
    switch (a->type) {
        case kStyleSetArea:
            return BrushEqual(&a->brush, &b->brush) && PenEqual(&a->borderPen, &b->borderPen);
        case kStyleSetLine:
            return PenEqual(&a->linePen, &b->linePen);
        case kStyleSetSymbol:
            return SymbolEqual(&a->symbol, &b->symbol);
        case kStyleSetMixed:
            return BrushEqual(&a->brush, &b->brush) && PenEqual(&a->borderPen, &b->borderPen) &&
                   PenEqual(&a->linePen, &b->linePen) && SymbolEqual(&a->symbol, &b->symbol);
        default:
            return 0;
    }
}

// Meant for an owner without nodes: the memset drops the list heads without freeing what they
// point to.
void StyleOwnerInit(StyleListRec* owner, const char* name) {
    std::memset(owner, 0, sizeof *owner);
    if (name) StrCopyBounded(owner->name, name, sizeof owner->name);
}

Flag16 StyleListAdd(StyleListRec* owner, const StyleSet* set, std::int32_t count) {
    return Append(&owner->main, set, count);
}

Flag16 StyleListAddByType(StyleListRec* owner, const StyleSet* set, std::int32_t count) {
    StyleSetList* list = TypeList(owner, set->type);
    return list ? Append(list, set, count) : 0;
}

Flag16 StyleListFind(StyleListRec* owner, const StyleSet* set, StyleSet** entry) {
    return Find(&owner->main, set, entry);
}

Flag16 StyleListFindByType(StyleListRec* owner, const StyleSet* set, StyleSet** entry) {
    StyleSetList* list = TypeList(owner, set->type);
    return list ? Find(list, set, entry) : 0;
}

// An entry from a find call is the live node, so its count changes in place.
void StyleEntryAddCount(StyleSet* entry, std::int32_t n) {
    if (entry) entry->count += n;
}

void StyleListsGather(StyleListRec* owner) {
    MoveToEnd(&owner->main, &owner->symbol);
    MoveToEnd(&owner->main, &owner->line);
    MoveToEnd(&owner->main, &owner->area);
    MoveToEnd(&owner->main, &owner->mixed);
}

// Counts distinct styles in the main list; entries still in the type lists are left out until they
// are gathered.
std::int32_t StyleListCount(const StyleListRec* owner) {
    std::int32_t n = 0;
    for (const StyleSet* s = owner->main.first; s; s = s->next) ++n;
    return n;
}

// Adds up object counts, not entries: two line entries with counts 5 and 3 give 8.
std::int32_t StyleListCountType(const StyleListRec* owner, std::int32_t type) {
    std::int32_t n = 0;
    for (const StyleSet* s = owner->main.first; s; s = s->next)
        if (s->type == type) n += s->count;
    return n;
}

void* ExprItemGetCode(const ExprItem* item) {
    return item ? item->code : nullptr;
}

// The lists are left empty and can be filled again. The owner's expression item is not touched.
void StyleListFreeAll(StyleListRec* owner) {
    for (StyleSetList* l : {&owner->main, &owner->area, &owner->line, &owner->symbol, &owner->mixed})
        FreeList(l);
}
