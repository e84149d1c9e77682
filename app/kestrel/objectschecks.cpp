// Selection checks of the Objects menu commands.
#include "kestrel/objectschecks.h"

#include "core/errors.h"
#include "core/memory.h"
#include "geometry/mapobject.h"
#include "objects/objengine.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

// Decides whether the selected objects, and for some commands those of the editing target, suit an
// Objects menu command. The selection is turned into a list of row ids, and one walk fetches the
// object of each row and hands it to a callback that may end the walk early. Callbacks leave their
// verdict in a struct passed through `user`, and the check reads it after the walk to choose a
// message. A check that builds a list must free it before returning.
bool IsArea(const MapObject* o) {
    return o->kind >= kObjRegion && o->kind <= kObjEllipse;
}
// Like IsArea this compares a range of kinds, so both depend on the order of the ObjectKind
// values. A kind inserted inside a range joins the group.
bool IsLinear(const MapObject* o) {
    return o->kind >= kObjLine && o->kind <= kObjPolyline;
}
bool IsPointKind(const MapObject* o) {
    return o->kind == kObjPoint || o->kind == kObjMultipoint;
}
bool Drawable(const MapObject* o) {
    return o->kind != kObjText && o->kind != kObjFrame;
}
// Not a point, text, frame, multipoint or collection.
bool PlainShape(const MapObject* o) {
    return !(o->kind == kObjPoint || o->kind == kObjText || o->kind == kObjFrame ||
             o->kind == kObjMultipoint || o->kind == kObjCollection);
}

// The selection as a row list (rows 1 to n of its table).
bool SelectionList(ObjOpRowList* list) {
    *list = ObjOpRowList{};
    // The list has already been reset, so after an early false it holds neither table nor set. The
    // walk then answers 0 and freeing does nothing, which is why callers need not test the result.
    const char* alias = TableSelectionAlias();
    TableRec* t = nullptr;
    if (!alias || !FindTableByNameEx(alias, nullptr, &t, 1) || !t) return false;
    list->table = t;
    std::int32_t n = TableRowCount(t);
    for (std::int32_t r = 1; r <= n; ++r) ObjOpRowSetAdd(list, r);
    return true;
}

struct Scan {
    bool (*test)(const MapObject*);
    MessageId message;
    bool failed;
};

Flag16 ScanStep(const MapObject* o, void* user) {
    auto* s = static_cast<Scan*>(user);
    if (s->test(o)) return 1;
    s->failed = true;
    return 0;
}

// Every selected object passes `test`, else the message.
Flag16 EverySelected(bool (*test)(const MapObject*), MessageId message) {
    ObjOpRowList list;
    SelectionList(&list);
    Scan s{test, message, false};
    TableForEachSelectedObject(&list, 1, ScanStep, &s);
    ObjOpRowSetFree(&list);
    // The flag decides and not the answer of the walk, which is 0 also when there was nothing to
    // visit. An empty selection therefore passes.
    if (s.failed) {
        ReportError(kSevError, message);
        return 0;
    }
    return 1;
}

// Shared by several checks, each using only some fields. firstArea is -1 until an object has been
// seen, then 1 if the first was an area and 0 if not.
struct Counter {
    std::int32_t objects = 0, points = 0;
    int firstArea = -1;
    bool mixed = false, undrawable = false, sawPoint = false;
};

}  // namespace

Flag16 ObjOpRowSetAdd(ObjOpRowList* list, std::int32_t row) {
    if (!list) return 0;
    // The set is created with the first row, so a list to which no row was added has none, and the
    // walk treats it as empty.
    if (!list->ids && !IdSetCreate(&list->ids)) return 0;
    return IdSetAdd(&list->ids, row);
}

void ObjOpRowSetFree(ObjOpRowList* list) {
    if (list && list->ids) FreeHandle(&list->ids);
}

Flag16 TableForEachSelectedObject(ObjOpRowList* list, int, ObjOpRowFn fn, void* user) {
    if (!list || !list->ids || !list->table || !fn) return 0;
    SearchCursor c;
    if (!SearchCursorOpen(&c, list->table)) {
        SearchCursorClose(&c);
        return 0;
    }
    Flag16 last = 0;
    IdSetIter it{};
    // The 1 starts the iteration and the 0 continues it; an id of 0 or less ends it.
    for (std::int32_t r = IdSetNext(&list->ids, 1, &it); r > 0; r = IdSetNext(&list->ids, 0, &it)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        // A row whose object cannot be fetched is passed over: the walk goes on and keeps the
        // previous answer. A fetched object is freed right after the callback, so callbacks must
        // copy what they need and not keep the pointer.
        if (SearchCursorFetch(&c, TableObjectRowOf(list->table, r), 1, &o, nullptr)) {
            last = fn(&o, user);
            ObjFreeData(&o);
            if (!last) break;
        } else {
            ObjFreeData(&o);
        }
    }
    SearchCursorClose(&c);
    return last;
}

Flag16 CheckSelectionForCmd1605() {
    IdSet rows = nullptr;
    // The target is refused only if it has more than one row. Having no target at all is accepted
    // here, and the selection alone then decides. The set is freed on both paths.
    if (ObjectsTargetTable() && IdSetCreate(&rows) && ObjectsTargetRows(&rows) && IdSetCount(&rows) > 1) {
        FreeHandle(&rows);
        ReportError(kSevError, kMsgTargetNeedsOneObject);
        return 0;
    }
    if (rows) FreeHandle(&rows);
    return EverySelected(Drawable, kMsgNotCombinable);
}

Flag16 CheckSelectionForCmd1620(std::int16_t* areas) {
    ObjOpRowList list;
    SelectionList(&list);
    Counter c;
    TableForEachSelectedObject(
        &list, 1,
        [](const MapObject* o, void* user) -> Flag16 {
            auto* k = static_cast<Counter*>(user);
            if (!Drawable(o)) {
                k->undrawable = true;
                return 0;
            }
            int area = IsArea(o) ? 1 : 0;
            // The first object sets the group and the others must match it. A region followed by a
            // line is mixed, and so is a region followed by a point, because points count as not
            // area.
            if (k->firstArea < 0) k->firstArea = area;
            if (area != k->firstArea) {
                k->mixed = true;
                return 0;
            }
            return 1;
        },
        &c);
    ObjOpRowSetFree(&list);
    if (c.undrawable) return ReportError(kSevError, kMsgSnapNeedsShapes), 0;
    if (c.mixed) return ReportError(kSevError, kMsgMixedAreaAndLines), 0;
    // Gives 1 only if areas were found; lines, points and an empty selection all give 0.
    if (areas) *areas = c.firstArea == 1;
    return 1;
}

Flag16 TargetForEachRow(int fetch, ObjOpRowFn fn, void* user) {
    TableRec* t = ObjectsTargetTable();
    ObjOpRowList target{};
    IdSet rows = nullptr;
    if (t && IdSetCreate(&rows) && ObjectsTargetRows(&rows)) {
        target.table = t;
        target.ids = rows;
        // The set now belongs to `target` and is freed with it. Clearing `rows` prevents a second
        // free below, which is there for a set whose filling failed.
        rows = nullptr;
    }
    if (rows) FreeHandle(&rows);
    Flag16 last = target.ids ? TableForEachSelectedObject(&target, fetch, fn, user) : 0;
    ObjOpRowSetFree(&target);
    return last;
}

Flag16 CheckSelectionForCmd1612(int mode, std::int16_t* targetHasObject) {
    if (targetHasObject) *targetHasObject = 0;
    Counter c;
    bool refused = false;
    struct TargetScan {
        int mode;
        Counter* c;
        bool* refused;
    } ts{mode, &c, &refused};
    TargetForEachRow(
        1,
        [](const MapObject* o, void* user) -> Flag16 {
            auto* s = static_cast<TargetScan*>(user);
            ++s->c->objects;
            // Text and frames are refused in every mode. Mode 7 also refuses points, multipoints
            // and collections.
            bool ok = PlainShape(o) || (s->mode != 7 && (o->kind == kObjPoint || o->kind == kObjMultipoint ||
                                                         o->kind == kObjCollection));
            if (!ok) *s->refused = true;
            return ok ? 1 : 0;
        },
        &ts);
    // A target without objects has nothing to cut: it is refused like a wrong kind.
    if (refused || c.objects == 0) return ReportError(kSevError, kMsgTargetKindRefused), 0;
    if (targetHasObject) *targetHasObject = 1;
    if (mode == 7) return EverySelected(PlainShape, kMsgCutterNotShape);
    if (mode == 9) return EverySelected(IsLinear, kMsgCutterLinesOnly);
    // The remaining modes scan twice to tell two messages apart: a text or frame fails here, while
    // a line passes and is refused by the area test that follows.
    if (!EverySelected(Drawable, kMsgCutterNotShape)) return 0;
    return EverySelected(IsArea, kMsgCutterNotRegion);
}

Flag16 CheckSelectionForCmd1617() {
    return EverySelected([](const MapObject* o) { return IsLinear(o) || (IsArea(o) && o->kind != kObjText); },
                         kMsgEncloseNeedsLines);
}

Flag16 CheckSelectionForCmd1621() {
    return EverySelected(Drawable, kMsgExplodeNeedsShapes);
}

Flag16 CheckSelectionForCmd1618() {
    return EverySelected(IsArea, kMsgCheckNeedsAreas);
}

Flag16 CheckSelectionForCmd1606() {
    return EverySelected([](const MapObject* o) { return o->kind != kObjFrame; }, kMsgBufferOfFrame);
}

Flag16 CheckSelectionForCmd1616(std::int16_t* sawPoint) {
    ObjOpRowList list;
    SelectionList(&list);
    Counter c;
    bool refused = false;
    struct S {
        Counter* c;
        bool* refused;
    } s{&c, &refused};
    TableForEachSelectedObject(
        &list, 1,
        [](const MapObject* o, void* user) -> Flag16 {
            auto* k = static_cast<S*>(user);
            // Only single points set this, not multipoints. The caller's variable is written only
            // when the whole selection was accepted.
            if (o->kind == kObjPoint) k->c->sawPoint = true;
            bool ok = PlainShape(o) || IsPointKind(o) || o->kind == kObjCollection;
            if (!ok) *k->refused = true;
            return ok ? 1 : 0;
        },
        &s);
    ObjOpRowSetFree(&list);
    if (refused) return ReportError(kSevError, kMsgHullNeedsShapes), 0;
    if (sawPoint) *sawPoint = c.sawPoint;
    return 1;
}

Flag16 CheckSelectionForCmd1622() {
    ObjOpRowList list;
    SelectionList(&list);
    Counter c;
    TableForEachSelectedObject(
        &list, 1,
        [](const MapObject* o, void* user) -> Flag16 {
            auto* k = static_cast<Counter*>(user);
            if (o->kind == kObjPoint) ++k->points;
            // Stops at the third point, as more cannot change the answer. Other kinds are passed
            // over without counting, so two points and five regions give 0. This check reports no
            // message of its own.
            return k->points < 3 ? 1 : 0;
        },
        &c);
    ObjOpRowSetFree(&list);
    return c.points >= 3;
}

Flag16 CheckSelectionForCmd1626(std::int32_t selectedNode, std::int32_t* nodeIndex) {
    ObjOpRowList list;
    SelectionList(&list);
    struct One {
        std::int32_t objects = 0;
        ObjectKind kind = kObjNone;
        std::int32_t sections = 0, nodes = 0;
    } one;
    TableForEachSelectedObject(
        &list, 1,
        [](const MapObject* o, void* user) -> Flag16 {
            auto* k = static_cast<One*>(user);
            // A second object settles the matter, so the walk ends there. The other fields are
            // used only if the count is exactly one.
            if (++k->objects > 1) return 0;
            k->kind = o->kind;
            if (o->kind == kObjPolyline) {
                k->sections = ObjSectionCount(o);
                if (k->sections > 0) k->nodes = ObjSections(o)[0].nodeCount;
            }
            return 1;
        },
        &one);
    ObjOpRowSetFree(&list);
    if (one.objects != 1) return ReportError(kSevError, kMsgPlineOneRow), 0;
    if (one.kind != kObjPolyline) return ReportError(kSevError, kMsgPlineNotPolyline), 0;
    if (one.sections != 1) return ReportError(kSevError, kMsgPlineSections), 0;
    if (selectedNode < 0 || selectedNode >= one.nodes) return ReportError(kSevError, kMsgPlineOneNode), 0;
    // The node must lie between the ends: of 5 nodes, 1 to 3 are accepted and 0 and 4 are refused,
    // while -1 and 5 were caught by the test before. A polyline of two nodes has none that
    // qualifies.
    if (selectedNode == 0 || selectedNode == one.nodes - 1)
        return ReportError(kSevError, kMsgPlineEndNode), 0;
    if (nodeIndex) *nodeIndex = selectedNode;
    return 1;
}
