#include "tables/searchcursor.h"

#include <chrono>
#include <cstdint>
#include <cstring>

#include "coordsys/xform.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/progress.h"
#include "geometry/drawsvc.h"
#include "geometry/mapobject.h"
#include "geometry/objstyle.h"
#include "geometry/stylelist.h"
#include "geometry/winupdate.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/idfile.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tables/rowedit.h"
#include "values/value.h"

namespace {

// A base table without any storage kind carries no objects.
BaseTableRec* ObjectBaseWithMap(TableRec* table) {
    BaseTableRec* b = TableObjectBase(table);
    if (!b || b->mapPart.storageKind == 0) return nullptr;
    return b;
}

// Object rectangles must meet the search rectangle (edges count) and, when
// a window is being drawn, touch its update region once widened by the pen
// margin on the window. Node rectangles go through the same test: a node
// whose widened rectangle misses the update region holds no object that
// passes it.
int CursorRectFilter(const IntRect* r, int, void* data) {
    const auto* f = static_cast<const MapRectFilter*>(data);
    if (!RectsOverlap(r, &f->rect)) return 0;
    if (!f->window || !f->transform) return 1;
    PwlRect w{};
    XformDataToWindowRect(f->transform, r, &w);
    WRectInflate(&w, static_cast<std::int16_t>(f->marginX), static_cast<std::int16_t>(f->marginY));
    return WinRectInUpdate(f->window, &w) ? 1 : 0;
}

struct RectOpen {
    const IntRect* rect;
    const WindowRec* window;
    int withPenMargin;
    const CoordTransform* transform;
    bool area;  // scan 1 opens through the area variant
};

void FilterInit(MapRectFilter* f, const RectOpen& o) {
    *f = MapRectFilter{};
    f->rect = *o.rect;
    f->window = o.window;
    f->transform = o.transform;
    if (o.withPenMargin && o.transform) {
        std::int16_t code = PointsToPenWidthCode(static_cast<double>(StartupMbrExtraPoints()));
        std::int32_t half = PenWidthPixels(code) / 2;
        if (half > 4000) half = 4000;
        f->marginX = half;
        f->marginY = half;
        std::int32_t dy = XformViewDistYToData(static_cast<std::int16_t>(half), o.transform);
        std::int32_t dx = XformViewDistXToData(static_cast<std::int16_t>(half), o.transform);
        RectInflate(&f->rect, dx, dy);
    }
}

Flag16 ScanOpenRect(MapPartScan* scan, MapPartRec* part, MapRectFilter* f, const RectOpen& o, bool area) {
    FilterInit(f, o);
    if (!(area ? MapPartScanOpenArea(scan, part, &f->rect) : MapPartScanOpenRect(scan, part, &f->rect)))
        return 0;
    ScanSetFilter(scan, CursorRectFilter, f);
    return 1;
}

Flag16 OpenCommon(SearchCursor* c, TableRec* table, const RectOpen* rect) {
    *c = SearchCursor{};
    c->table = table;
    c->rowTable = table;
    BaseTableRec* b = ObjectBaseWithMap(table);
    if (!b) return 1;
    c->base = b;
    c->baseCopy = b;
    c->part1 = &b->mapPart;
    if (b->edit && !b->bypassEdit) {
        c->edit = b->edit;
        c->editCopy = b->edit;
        // Editing in place changes the table's own map part: there is no
        // second part, and no stored object is stale.
        if (!b->editInPlace && b->edit->mapPart != &b->mapPart) c->part2 = b->edit->mapPart;
    }
    if (!MapPartOpen(c->part1, kFileAccessRead)) {
        SearchCursorClose(c);
        return 0;
    }
    c->flags |= kCursorOpenedPart;
    if (TableReadsRowIds(table)) {
        c->flags |= kCursorRowIdMode;
        c->rowCounter = 0;
        if (!AcquireTable(table)) {
            SearchCursorClose(c);
            return 0;
        }
        c->flags |= kCursorAcquired;
        // The query may have closed its row-id file since writing it: the
        // cursor holds it open for its reads.
        if (table->rowIdFile > 0) {
            if (FileOpen(table->rowIdFile, kFileAccessRead, nullptr) < 0) {
                SearchCursorClose(c);
                return 0;
            }
            c->flags |= kCursorRowIdOpened;
        }
    }
    bool ok = rect ? ScanOpenRect(&c->scan1, c->part1, &c->filter1, *rect, rect->area)
                   : MapPartScanOpen(&c->scan1, c->part1);
    if (ok && c->part2)
        ok = rect ? ScanOpenRect(&c->scan2, c->part2, &c->filter2, *rect, false)
                  : MapPartScanOpen(&c->scan2, c->part2);
    if (!ok) {
        SearchCursorClose(c);
        return 0;
    }
    return 1;
}

Flag16 HasCounter(const SearchCursor* c, std::int32_t MapPartRec::*counter) {
    if (c->part1 && c->part1->*counter > 0) return 1;
    return c->part2 && c->part2->*counter > 0 ? 1 : 0;
}

// Row ids of a query result: one 32-bit id per base table in each record.
Flag16 NextRowIdRow(SearchCursor* c, int withData, MapObject* object, std::int32_t* position) {
    TableRec* t = c->table;
    // Records are as wide as the query's base tables (a From table that is a join brings several).
    std::int32_t width = t->baseCount > 0 ? t->baseCount : 1;
    std::int32_t column = t->objectBase > 0 ? t->objectBase - 1 : width - 1;
    if (column >= width) return 0;
    while (c->rowCounter < t->resultRows) {
        ++c->rowCounter;
        std::int64_t offset = (static_cast<std::int64_t>(c->rowCounter - 1) * width + column) * 4;
        if (offset > INT32_MAX || FileSeek(t->rowIdFile, static_cast<std::int32_t>(offset), 0) < 0) continue;
        std::uint8_t bytes[4];
        if (FileRead(t->rowIdFile, bytes, 4) != 4) continue;
        std::int32_t row = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
        if (row <= 0) continue;
        if (SearchCursorFetch(c, row, withData, object, position)) return 1;
    }
    return 0;
}

}  // namespace

Flag16 SearchCursorOpen(SearchCursor* cursor, TableRec* table) {
    return OpenCommon(cursor, table, nullptr);
}

Flag16 SearchCursorOpenRect(SearchCursor* cursor, TableRec* table, const IntRect* rect,
                            const WindowRec* window, int withPenMargin, const CoordTransform* transform) {
    if (!rect) {
        *cursor = SearchCursor{};
        return 0;
    }
    RectOpen o{rect, window, withPenMargin, transform, false};
    return OpenCommon(cursor, table, &o);
}

Flag16 SearchCursorOpenArea(SearchCursor* cursor, TableRec* table, const IntRect* rect,
                            const WindowRec* window, int withPenMargin, const CoordTransform* transform) {
    if (!rect) {
        *cursor = SearchCursor{};
        return 0;
    }
    RectOpen o{rect, window, withPenMargin, transform, true};
    return OpenCommon(cursor, table, &o);
}

void SearchCursorReset(SearchCursor* c) {
    for (MapPartRec* part : {c->part1, c->part2}) {
        if (part && part->rowCache && part->rowCache->loading) part->rowCache->area = IntRect{0, 0, 0, 0};
    }
}

namespace {

// The kind of the row's first row-map record from `fromKind` on, 0 when the
// row has none there; the row map is open.
int EditEntryKind(PendingEdit* e, std::int32_t row, std::uint8_t fromKind) {
    std::uint8_t kind = 0;
    std::int32_t value = 0;
    return EditRowMapFind(e, row, fromKind, &kind, &value, 1) ? kind : 0;
}

}  // namespace

int SearchCursorRowState(SearchCursor* c, std::int32_t row) {
    PendingEdit* e = c->edit;
    if (!e || (c->base && c->base->editInPlace)) return kCursorRowUntouched;
    if (e->index && e->indexColumn && e->key.bytes && e->key.width >= 5) {
        // The edit's object records sort after the row's data records: look
        // for the first record of the row from the object-lookup kind on.
        if (ValueText(&e->key.cell) && IndexFileOpenMode(e->index, 1)) {
            int state = kCursorRowUntouched;
            int kind = EditEntryKind(e, row, kEditObjectLookup);
            if (kind == kEditObjectWritten || kind == kEditObjectDeleted) {
                state = kind;
            } else if (EditEntryKind(e, row, 1) == kEditDeleted) {
                // A row deleted in the edit takes its stored object with it.
                state = kCursorRowDeleted;
            }
            IndexFileClose(e->index);
            return state;
        }
    }
    // Without an index the edit's own map part says which rows it replaces
    // and, through its deletion marks, which it deleted. Asked without the
    // filter: an edited object outside the search rectangle still makes the
    // stored one stale.
    if (!c->part2) return kCursorRowUntouched;
    switch (MapPartRowEntry(c->part2, row)) {
        case 1:
            return kCursorRowEdited;
        case 2:
            return kCursorRowDeleted;
        default:
            return kCursorRowUntouched;
    }
}

Flag16 SearchCursorNext(SearchCursor* c, int withData, MapObject* object, std::int32_t* position) {
    if (position) *position = 0;
    if (!c->part1 || !object) return 0;
    if (c->flags & kCursorRowIdMode) return NextRowIdRow(c, withData, object, position);
    while (MapPartScanNext(&c->scan1, withData, object, position)) {
        if (!c->edit) return 1;
        int state = SearchCursorRowState(c, object->rowId);
        if (state != kCursorRowEdited && state != kCursorRowDeleted) return 1;
    }
    if (c->part2 && MapPartScanNext(&c->scan2, withData, object, position)) return 1;
    return 0;
}

Flag16 SearchCursorFetch(SearchCursor* c, std::int32_t row, int withData, MapObject* object,
                         std::int32_t* position) {
    if (position) *position = 0;
    int state = c->edit ? SearchCursorRowState(c, row) : kCursorRowUntouched;
    if (state == kCursorRowEdited && c->part2) return MapPartScanFetch(&c->scan2, row, withData, object);
    if (c->part1 && state != kCursorRowDeleted) return MapPartScanFetch(&c->scan1, row, withData, object);
    return 0;
}

void SearchCursorSetFilter(SearchCursor* c, MapFilterFn filter, void* data) {
    ScanSetFilter(&c->scan1, filter, data);
    if (c->part2) ScanSetFilter(&c->scan2, filter, data);
}

void SearchCursorGetFilter(const SearchCursor* c, MapFilterFn* filter, void** data) {
    if (filter) *filter = c->scan1.filter;
    if (data) *data = c->scan1.filterData;
}

Flag16 SearchCursorHasCounterA(const SearchCursor* c) {
    return HasCounter(c, &MapPartRec::counterA);
}
Flag16 SearchCursorHasCounterB(const SearchCursor* c) {
    return HasCounter(c, &MapPartRec::counterB);
}
Flag16 SearchCursorHasCounterC(const SearchCursor* c) {
    return HasCounter(c, &MapPartRec::counterC);
}

Flag16 SearchCursorClose(SearchCursor* c) {
    MapPartScanClose(&c->scan1);
    MapPartScanClose(&c->scan2);
    if ((c->flags & kCursorOpenedPart) && c->part1) MapPartClose(c->part1);
    if ((c->flags & kCursorRowIdOpened) && c->table) FileClose(c->table->rowIdFile);
    if ((c->flags & kCursorAcquired) && c->rowTable) ReleaseTable(c->rowTable);
    *c = SearchCursor{};
    return 0;
}

namespace {

struct StylePass {
    SearchCursor* cursor;
    StyleListRec* list;
    MemHandle handle;
    MapObject* object;
    bool failed;
};

// Counts objects into the lists by type for up to two seconds a step.
Flag16 StylePassStep(ProgressTask* task) {
    auto* p = static_cast<StylePass*>(task->data);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    do {
        if (!SearchCursorNext(p->cursor, 0, p->object, nullptr)) {
            task->done = 1;
            return 0;
        }
        StyleSet set;
        if (!StyleSetFromObject(p->object, &set)) continue;
        StyleSet* entry = nullptr;
        if (StyleListFindByType(p->list, &set, &entry)) {
            StyleEntryAddCount(entry, 1);
        } else if (!StyleListAddByType(p->list, &set, 1)) {
            p->failed = true;
            return 0;
        }
        ProgressAdvance(task, 1.0, 1.0, 0);
    } while (std::chrono::steady_clock::now() < until);
    return 1;
}

}  // namespace

Flag16 SearchCursorCollectStyles(SearchCursor* c, StyleListRec* list) {
    if (!list) return 0;
    if (!c->part1) return StyleListCount(list) > 0 ? 1 : 0;
    bool pass =
        ExprItemGetCode(list->item) != nullptr || c->part2 != nullptr || MapPartStylesIncomplete(c->part1);
    if (!pass) {
        MapPartStyleList(c->part1, list);
        return StyleListCount(list) > 0 ? 1 : 0;
    }
    StylePass p{c, list, nullptr, nullptr, false};
    if (!NewMapObject(&p.handle, &p.object, kObjNone, 0)) return 0;
    char title[256] = {};
    TableFormatMessage(title, sizeof title, kStrCollectingStyles, c->table ? c->table->alias : "", nullptr);
    std::int32_t total = MapPartSizeHint(c->part1) + (c->part2 ? MapPartSizeHint(c->part2) : 0);
    ProgressTask task;
    ProgressTaskInit(&task, &p, title, 0, total);
    task.step = StylePassStep;
    ProgressRun(&task);
    FreeMapObject(&p.handle);
    if (ErrCount()) ErrClear();
    StyleListsGather(list);
    return StyleListCount(list) > 0 ? 1 : 0;
}
