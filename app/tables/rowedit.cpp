// Pending edits: the edit record, row writes, commit and rollback.
//
// The row map is one index column of 5-byte keys (the row in sortable form,
// then the entry kind) in a private temporary index file, and a run of
// entries held in memory whose keys sort after all of the file's. Data entries (2
// updated, 3 deleted, 4 inserted) carry the row of the private data file that
// holds the row's new values; object entries (12 stored, 13 deleted) say
// that the private map part holds, or the edit removed, the row's object.
#include "tables/rowedit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "core/basics.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "res/msgids.h"
#include "tables/access.h"
#include "tables/colindex.h"
#include "tables/commitconflict.h"
#include "tables/dbflayer.h"
#include "tables/driverops.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tables/mappart.h"
#include "tables/objstore.h"
#include "tables/observe.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/searchcursor.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

constexpr int kKeyWidth = 5;

std::int32_t gEditCounter = 0;

const char* AliasOf(const BaseTableRec* b) {
    return b->owner ? b->owner->alias : b->alias;
}

bool KeepsObjects(const BaseTableRec* b) {
    return b->mapPart.storageKind == kStorageMapFile || b->mapPart.storageKind == kStorageList;
}

void SetKey(PendingEdit* e, std::int32_t row, std::uint8_t kind) {
    auto* t = reinterpret_cast<std::uint8_t*>(const_cast<char*>(ValueText(&e->key.cell)));
    KeyEncodeInt32(row, t);
    t[4] = kind;
}

}  // namespace

// Entries of the row map held in memory: each range stands for the entries
// (row + i, kind, value + i), i below count; ranges follow in key order.
struct EditRowRun {
    struct Range {
        std::int32_t row;
        std::int32_t value;
        std::int32_t count;
        std::uint8_t kind;
    };
    std::vector<Range> ranges;
};

namespace {

using RunRange = EditRowRun::Range;

// Ranges held before the run goes into the file (entries that do not
// follow on from the last one each take a range).
constexpr std::size_t kRunRangesMax = 1u << 16;

// Row-map keys in their order: the row, then the kind.
bool KeyLess(std::int32_t rowA, std::uint8_t kindA, std::int32_t rowB, std::uint8_t kindB) {
    return rowA < rowB || (rowA == rowB && kindA < kindB);
}

bool RunEmpty(const PendingEdit* e) {
    return !e->rowRun || e->rowRun->ranges.empty();
}

// Whether the entry may join the run: its key sorts after every key held.
bool RunTakes(const PendingEdit* e, std::int32_t row, std::uint8_t kind) {
    if (row <= 0) return false;
    if (RunEmpty(e)) return row > e->mapHighRow;
    const RunRange& last = e->rowRun->ranges.back();
    return KeyLess(last.row + last.count - 1, last.kind, row, kind);
}

// Whether the key sorts at or after the run's first key (the file may not take it).
bool RunCovers(const PendingEdit* e, std::int32_t row, std::uint8_t kind) {
    if (RunEmpty(e)) return false;
    const RunRange& first = e->rowRun->ranges.front();
    return !KeyLess(row, kind, first.row, first.kind);
}

bool RunAppend(PendingEdit* e, std::int32_t row, std::uint8_t kind, std::int32_t value) {
    if (!e->rowRun) {
        e->rowRun = new (std::nothrow) EditRowRun;
        if (!e->rowRun) return false;
    }
    std::vector<RunRange>& ranges = e->rowRun->ranges;
    if (!ranges.empty()) {
        RunRange& last = ranges.back();
        if (last.kind == kind && last.row + last.count == row && last.value + last.count == value) {
            ++last.count;
            return true;
        }
    }
    try {
        ranges.push_back({row, value, 1, kind});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Writes the run into the row map's file (open for writing), in key order.
// What a failed write leaves behind stays in the run, after the file's keys.
bool RunSpill(PendingEdit* e) {
    if (RunEmpty(e)) return true;
    std::vector<RunRange>& ranges = e->rowRun->ranges;
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < ranges.size()) {
        RunRange& r = ranges[done];
        while (r.count > 0) {
            SetKey(e, r.row, r.kind);
            e->key.row = r.value;
            if (!IndexAddEntry(e->index, e->indexColumn, &e->key)) {
                ok = false;
                break;
            }
            if (r.row > e->mapHighRow) e->mapHighRow = r.row;
            ++r.row;
            ++r.value;
            --r.count;
        }
        if (ok) ++done;
    }
    ranges.erase(ranges.begin(), ranges.begin() + static_cast<std::ptrdiff_t>(done));
    return ok;
}

// The run's first entry of the row of a kind from `from` on.
bool RunFind(const PendingEdit* e, std::int32_t row, std::uint8_t from, std::uint8_t* kind,
             std::int32_t* value) {
    if (RunEmpty(e)) return false;
    const std::vector<RunRange>& ranges = e->rowRun->ranges;
    // The first range whose last key is not below (row, from).
    auto at = std::lower_bound(ranges.begin(), ranges.end(), 0, [&](const RunRange& r, int) {
        return KeyLess(r.row + r.count - 1, r.kind, row, from);
    });
    if (at == ranges.end()) return false;
    std::int32_t i = 0;
    if (at->row <= row) i = row - at->row + (at->kind < from ? 1 : 0);
    if (at->row + i != row) return false;
    *kind = at->kind;
    *value = at->value + i;
    return true;
}

// The file's first entry of the row of a kind from `from` on; the row map must be open.
bool FileFind(PendingEdit* e, std::int32_t row, std::uint8_t from, std::uint8_t* kind, std::int32_t* value) {
    if (row > e->mapHighRow) return false;
    SetKey(e, row, from);
    IndexFindEntry(e->index, e->indexColumn, &e->key);
    const auto* got = static_cast<const std::uint8_t*>(e->indexColumn->key.bytes);
    if (!got) return false;
    std::uint8_t enc[4];
    KeyEncodeInt32(row, enc);
    if (std::memcmp(got, enc, 4) != 0 || got[4] < from) return false;
    // A search past the last entry leaves the key as it was, with no value.
    if (got[4] == from && e->indexColumn->key.row == 0) return false;
    *kind = got[4];
    *value = e->indexColumn->key.row;
    return true;
}

// The first entry of the row whose kind lies in [from, to]; the row map must
// be open. The file's keys sort before the run's.
bool FindEntry(PendingEdit* e, std::int32_t row, std::uint8_t from, std::uint8_t to, std::uint8_t* kind,
               std::int32_t* value) {
    std::uint8_t k = 0;
    std::int32_t v = 0;
    if (!FileFind(e, row, from, &k, &v) && !RunFind(e, row, from, &k, &v)) return false;
    if (k > to) return false;
    if (kind) *kind = k;
    if (value) *value = v;
    return true;
}

bool AddEntry(PendingEdit* e, std::int32_t row, std::uint8_t kind, std::int32_t value) {
    e->lastAddedRow = 0;
    bool inRun = RunTakes(e, row, kind);
    if (inRun && e->rowRun && e->rowRun->ranges.size() >= kRunRangesMax) {
        if (!RunSpill(e)) return false;
        inRun = RunTakes(e, row, kind);
    }
    if (inRun) {
        if (!RunAppend(e, row, kind, value)) {
            ReportError(kSevError, kMsgNoMemoryForOperation);
            return false;
        }
    } else {
        // A key among the run's: the run goes into the file first.
        if (RunCovers(e, row, kind) && !RunSpill(e)) return false;
        SetKey(e, row, kind);
        e->key.row = value;
        if (!IndexAddEntry(e->index, e->indexColumn, &e->key)) return false;
        if (row > e->mapHighRow) e->mapHighRow = row;
    }
    if (kind != kEditFreeRow) ++e->recordCount;
    if (kind == kEditFreeRow) ++e->freeRows;
    if (kind >= kEditRowStart && kind <= kEditAdded && row > e->highestDataRow) e->highestDataRow = row;
    return true;
}

bool RemoveEntry(PendingEdit* e, std::int32_t row, std::uint8_t kind, std::int32_t value) {
    e->lastAddedRow = 0;
    if (RunCovers(e, row, kind) && !RunSpill(e)) return false;
    SetKey(e, row, kind);
    e->key.row = value;
    if (!IndexRemoveEntry(e->index, e->indexColumn, &e->key)) return false;
    if (kind != kEditFreeRow && e->recordCount > 0) --e->recordCount;
    if (kind == kEditFreeRow && e->freeRows > 0) --e->freeRows;
    return true;
}

struct Entry {
    std::int32_t row;
    std::uint8_t kind;
    std::int32_t value;
};

// Every entry of the row map in key order (rows ascending, data before objects).
bool ReadEntries(PendingEdit* e, std::vector<Entry>* out) {
    if (!IndexFileOpenMode(e->index, 1)) return false;
    out->reserve(out->size() + static_cast<std::size_t>(e->recordCount));
    bool ok = true;
    if (IndexFirstEntry(e->index, e->indexColumn, nullptr)) {
        do {
            const auto* got = static_cast<const std::uint8_t*>(e->indexColumn->key.bytes);
            Entry x{KeyDecodeInt32(got), got[4], e->indexColumn->key.row};
            if (x.kind != kEditFreeRow) out->push_back(x);
        } while (IndexNextEntry(e->index, e->indexColumn, nullptr));
    }
    // The run's entries follow the file's.
    if (!RunEmpty(e))
        for (const RunRange& r : e->rowRun->ranges)
            for (std::int32_t i = 0; i < r.count; ++i) out->push_back({r.row + i, r.kind, r.value + i});
    // A node of the map that could not be written fails the reading too.
    return IndexFileClose(e->index) != 0 && ok;
}

// Keys of the row's current values (in the base's columns) in the table's column indexes.
bool ChangeIndexKeys(BaseTableRec* b, std::int32_t row, bool add) {
    if (!b->indexFile) return true;
    std::uint16_t sortCheck = IndexFileSortCrc(b->indexFile);
    for (int i = 0; i < b->columnCount; ++i) {
        ColumnDesc& c = b->columns[i];
        if (!c.index) continue;
        if (!MakeFieldKey(&c.cell, &c.index->key, c.decimals, sortCheck)) return false;
        c.index->key.row = row;
        bool ok = add ? IndexAddEntry(b->indexFile, c.index, &c.index->key)
                      : IndexRemoveEntry(b->indexFile, c.index, &c.index->key);
        if (!ok && add) return false;  // a key that is not there need not be removed
    }
    return true;
}

bool HasIndexedColumns(const BaseTableRec* b) {
    if (!b->indexFile) return false;
    for (int i = 0; i < b->columnCount; ++i)
        if (b->columns[i].index) return true;
    return false;
}

void FreeEditColumns(PendingEdit* e) {
    if (!e->columns) return;
    ColumnDescsFree(e->columns, e->columnCount);
    e->columns = nullptr;
}

}  // namespace

// ---- undo -------------------------------------------------------------------

namespace {

constexpr std::int32_t kUndoEntryCost = 248;
constexpr std::int32_t kUndoValueCost = 32;

// Preferences: undo rows (section 0, 16 bits at 66) and undo memory (32 bits at 3796).
constexpr int kPrefUndoRows = 66;
constexpr int kPrefUndoBytes = 3796;

void AppendBounded(char* buffer, const char* text, std::size_t size) {
    std::size_t n = std::strlen(buffer);
    if (n + 1 < size) StrCopyBounded(buffer + n, text ? text : "", size - n);
}

struct OldValue {
    int column;
    ValueCell value;
};

struct UndoEntry {
    UndoEntry* next;
    std::uint8_t kind;  // 2 row values, 3 row to delete, 12 object to restore, 13 object to delete
    std::int32_t row;
    MapObject* object;
    std::vector<OldValue> values;
};

struct UndoState {
    BaseTableRec* base;
    PendingEdit* edit;
    int kind;
    bool redo;
    bool enabled;
    char text[128];
};
UndoState gUndo{};

// One entry freed is kept for the next: each undoable statement of a run of
// inserts logs one entry and frees the last statement's.
UndoEntry* gSpareUndoEntry = nullptr;

UndoEntry* NewUndoEntry() {
    UndoEntry* n = gSpareUndoEntry;
    if (!n) return new (std::nothrow) UndoEntry{};
    gSpareUndoEntry = nullptr;
    n->next = nullptr;
    n->kind = 0;
    n->row = 0;
    n->object = nullptr;
    n->values.clear();
    return n;
}

void FreeUndoList(PendingEdit* e) {
    if (!e) return;
    auto* n = static_cast<UndoEntry*>(e->undoList);
    e->undoList = nullptr;
    while (n) {
        UndoEntry* next = n->next;
        for (OldValue& v : n->values) FreeValue(&v.value);
        if (n->object) {
            ObjFreeData(n->object);
            delete n->object;
        }
        if (!gSpareUndoEntry) {
            n->values.clear();
            n->object = nullptr;
            gSpareUndoEntry = n;
        } else {
            delete n;
        }
        n = next;
    }
}

void UndoBudgetInit(PendingEdit* e, bool undoOn) {
    if (undoOn) {
        std::int16_t rows = 0;
        std::int32_t bytes = 0;
        PrefsGet(&rows, 0, kPrefUndoRows, 2);
        PrefsGet(&bytes, 0, kPrefUndoBytes, 4);
        e->undoRowsLeft = rows;
        e->undoBytesLeft = bytes;
    } else {
        e->undoRowsLeft = 0;
        e->undoBytesLeft = 1000000;
    }
    e->lastLoggedRow = 0;
}

// The menu's text is made when the menu asks for it: an edit begins for
// every statement that changes a row, far more often than a menu opens.
void UndoSetMenu() {
    gUndo.enabled = gUndo.base != nullptr;
    gUndo.text[0] = '\0';
    TableTell(&TableObserverOps::undoChanged);
}

void UndoMakeMenuText() {
    if (gUndo.base)
        UndoMenuText(gUndo.text, sizeof gUndo.text, gUndo.kind, gUndo.redo ? 1 : 0);
    else
        StrCopyBounded(gUndo.text, LoadResString(kStrUndo), sizeof gUndo.text);
}

void UndoSetState(BaseTableRec* b, PendingEdit* e, int kind) {
    if (gUndo.edit && gUndo.edit != e) {
        FreeUndoList(gUndo.edit);
        gUndo.edit->undoRowsLeft = -1;
    }
    gUndo.base = b;
    gUndo.edit = e;
    gUndo.kind = kind;
    gUndo.redo = false;
    UndoSetMenu();
}

bool UndoLogging(const PendingEdit* e) {
    return e && gUndo.edit == e && e->undoRowsLeft >= 0;
}

std::int32_t ValueCost(const ValueCell& v) {
    return kUndoValueCost + (ValueIsStringFamily(v.type) ? ValueStringLength(&v) + 1 : 0);
}

// Puts an entry at the front of the undo list; a budget that runs out drops the undo.
void UndoEntryAdd(PendingEdit* e, BaseTableRec* b, UndoEntry* entry) {
    std::int32_t cost = kUndoEntryCost;
    for (const OldValue& v : entry->values) cost += ValueCost(v.value);
    if (entry->object) {
        std::int32_t size = 0;
        ObjDataSize(entry->object, &size);
        cost += size;
    }
    if (e->undoBytesLeft < kUndoEntryCost + 1 || e->undoBytesLeft < cost) {
        entry->next = nullptr;
        e->undoList = entry;  // freed with the rest
        UndoDiscard(b);
        e->undoBytesLeft = 0;
        e->undoRowsLeft = -1;
        return;
    }
    e->undoBytesLeft -= cost;
    entry->next = static_cast<UndoEntry*>(e->undoList);
    e->undoList = entry;
}

bool IsTextCell(int type) {
    return type == kColChar || type == kColChar25;
}

bool SameColumnValue(const ColumnDesc& a, const ColumnDesc& b) {
    int type = a.cell.type;
    if (IsTextCell(type)) {
        const char* x = ValueText(&a.cell);
        const char* y = ValueText(&b.cell);
        return std::strcmp(x ? x : "", y ? y : "") == 0;
    }
    switch (type) {
        case kColDecimal:
        case kColFloat:
            return a.cell.num == b.cell.num;
        case kColInteger:
            return a.cell.lng == b.cell.lng;
        case kColSmallInt:
            return a.cell.shrt == b.cell.shrt;
        case kColDate:
            return a.cell.date.year == b.cell.date.year && a.cell.date.month == b.cell.date.month &&
                   a.cell.date.day == b.cell.date.day;
        case kColLogical:
            return a.cell.logical == b.cell.logical;
        default:
            return true;
    }
}

// A value cell that keeps a column's value.
bool SaveColumnValue(const ColumnDesc& c, ValueCell* out) {
    *out = ValueCell{};
    if (IsTextCell(c.cell.type)) {
        const char* t = ValueText(&c.cell);
        return MakeValue(out, kValString, t ? t : "") != 0;
    }
    *out = c.cell;
    return true;
}

// Logs the undo of a data change before it is written.
void LogDataUndo(PendingEdit* e, BaseTableRec* b, std::int32_t row, int kind) {
    bool present = kind != kWriteAdd && BaseTableLoadRow(b, row);
    auto* entry = NewUndoEntry();
    if (!entry) {
        UndoDiscard(b);
        return;
    }
    entry->row = row;
    if (!present) {
        entry->kind = kWriteDelete;  // undoing a new row deletes it
    } else {
        entry->kind = kWriteUpdate;
        for (int i = 0; i < b->columnCount && i < e->columnCount; ++i) {
            if (kind != kWriteDelete && SameColumnValue(e->columns[i], b->columns[i])) continue;
            OldValue v{i, {}};
            if (SaveColumnValue(b->columns[i], &v.value)) entry->values.push_back(v);
        }
    }
    UndoEntryAdd(e, b, entry);
}

void LogObjectUndo(PendingEdit* e, BaseTableRec* b, std::int32_t row) {
    auto* entry = NewUndoEntry();
    if (!entry) {
        UndoDiscard(b);
        return;
    }
    entry->row = row;
    entry->kind = kWriteObjectDelete;
    if (b->owner) {
        SearchCursor c;
        auto* o = new (std::nothrow) MapObject;
        if (o) {
            InitMapObject(o, kObjNone);
            if (SearchCursorOpen(&c, b->owner) && SearchCursorFetch(&c, row, 1, o, nullptr)) {
                entry->kind = kWriteObject;
                entry->object = o;
                o = nullptr;
            }
            SearchCursorClose(&c);
            if (o) {
                ObjFreeData(o);
                delete o;
            }
        }
    }
    UndoEntryAdd(e, b, entry);
}

// The undo allowance of one row; whether this change is logged.
bool UndoAllowance(PendingEdit* e, BaseTableRec* b, std::int32_t row) {
    if (!UndoLogging(e)) return false;
    if (row != e->lastLoggedRow) {
        --e->undoRowsLeft;
        e->lastLoggedRow = row;
        if (e->undoRowsLeft < 0) {
            UndoDiscard(b);
            return false;
        }
    }
    return true;
}

bool ApplyUndoEntry(BaseTableRec* b, const UndoEntry& u) {
    PendingEdit* e = b->edit;
    if (!e) return false;
    switch (u.kind) {
        case kWriteUpdate: {
            // The saved values go back over the row (a deleted row comes back with them).
            EditColumnsClear(b);
            if (BaseTableLoadRow(b, u.row))
                for (int i = 0; i < e->columnCount && i < b->columnCount; ++i) {
                    ValueCell v{};
                    if (SaveColumnValue(b->columns[i], &v)) ColumnAssignValue(&e->columns[i], &v);
                    FreeValue(&v);
                }
            for (const OldValue& v : u.values)
                if (v.column < e->columnCount && !ColumnAssignValue(&e->columns[v.column], &v.value))
                    return false;
            return TableWriteRow(b, u.row, kWriteUpdate) != 0;
        }
        case kWriteDelete:
            return TableWriteRow(b, u.row, kWriteDelete) != 0;
        case kWriteObject:
            if (!u.object) return false;
            if (b->owner) return ObjStoreInTableRow(b->owner, u.row, u.object, nullptr, nullptr, -1) != 0;
            ObjFreeData(e->object);
            if (!ObjCopy(u.object, e->object)) return false;
            return TableWriteRow(b, u.row, kWriteObject) != 0;
        case kWriteObjectDelete:
            return TableWriteRow(b, u.row, kWriteObjectDelete) != 0;
        default:
            return false;
    }
}

}  // namespace

void UndoDiscard(BaseTableRec* b) {
    if (b && gUndo.base != b) return;
    if (gUndo.edit) {
        FreeUndoList(gUndo.edit);
        gUndo.edit->undoRowsLeft = -1;
    }
    gUndo.base = nullptr;
    gUndo.edit = nullptr;
    gUndo.kind = 0;
    gUndo.redo = false;
    UndoSetMenu();
}

void UndoMenuText(char* buffer, std::size_t size, int kind, int redo) {
    static const MessageId kWords[29] = {0,
                                         kStrUndoKind1Update,
                                         kStrUndoKind2Insert,
                                         kStrUndoKind3Clear,
                                         kStrUndoKind4Edit,
                                         kStrUndoKind5Edit,
                                         kStrUndoKind6Edit,
                                         kStrUndoKind7Edit,
                                         0,
                                         0,
                                         kStrUndoKind10Geocode,
                                         kStrUndoKind11Edit,
                                         kStrUndoKind12Edit,
                                         kStrUndoKind13Edit,
                                         kStrUndoKind14Edit,
                                         kStrUndoKind15Edit,
                                         kStrUndoKind16Edit,
                                         kStrUndoKind17Edit,
                                         kStrUndoKind18Edit,
                                         kStrUndoKind19Edit,
                                         kStrUndoKind20Edit,
                                         kStrUndoKind21Edit,
                                         kStrUndoKind22Edit,
                                         0,
                                         0,
                                         kStrUndoKind25Edit,
                                         kStrUndoKind26Edit,
                                         kStrUndoKind27Objects,
                                         kStrUndoKind28Edit};
    if (!buffer || size == 0) return;
    StrCopyBounded(buffer, LoadResString(redo ? kStrRedo : kStrUndo), size);
    MessageId word = kind > 0 && kind <= 28 ? kWords[kind] : 0;
    const char* text = word && ResStringExists(word) ? LoadResString(word) : "";
    AppendBounded(buffer, " ", size);
    AppendBounded(buffer, text ? text : "", size);
    if (ResStringExists(kStrUndoEnd)) AppendBounded(buffer, LoadResString(kStrUndoEnd), size);
}

Flag16 UndoMenuState(char* text, std::size_t size) {
    if (!gUndo.text[0]) UndoMakeMenuText();
    if (text && size) StrCopyBounded(text, gUndo.text, size);
    return gUndo.enabled ? 1 : 0;
}

BaseTableRec* UndoTable() {
    return gUndo.base;
}

Flag16 UndoRun() {
    BaseTableRec* b = gUndo.base;
    PendingEdit* e = gUndo.edit;
    if (!b || !e || b->edit != e) return 0;
    auto* list = static_cast<UndoEntry*>(e->undoList);
    e->undoList = nullptr;
    UndoBudgetInit(e, true);
    bool acquired = b->owner && AcquireTable(b->owner);
    // Applying the entries logs their reverse into the emptied list: the redo.
    bool ok = true;
    for (UndoEntry* u = list; ok && u; u = u->next) ok = ApplyUndoEntry(b, *u);
    if (acquired) ReleaseTable(b->owner);
    PendingEdit holder{};
    holder.undoList = list;
    FreeUndoList(&holder);
    if (gUndo.edit == e) {
        gUndo.redo = !gUndo.redo;
        UndoSetMenu();
    }
    if (b->owner) TableNotifyLayers(b->owner, -1, -1);
    return ok ? 1 : 0;
}

BaseTableRec* TableObjectBase(TableRec* table) {
    if (!table || table->baseCount <= 0) return nullptr;
    int n = table->objectBase > 0 ? table->objectBase : table->baseCount;
    if (n > table->baseCount) return nullptr;
    return table->bases[n - 1];
}

void EditRecFree(BaseTableRec* b) {
    if (!b || !b->edit) return;
    CommitConflictForget(b);
    PendingEdit* e = b->edit;
    if (gUndo.edit == e) UndoDiscard(nullptr);
    FreeUndoList(e);
    b->edit = nullptr;
    if ((e->filesHeld & 1) && e->index) IndexFileClose(e->index);
    e->filesHeld = 0;
    if (e->index) {
        IndexColumnKeyFree(e->indexColumn);
        std::free(e->indexColumn);
        e->index->deleteOnClose = 1;
        IndexFileFree(e->index);
        std::free(e->index);
    }
    IndexKeyClear(&e->key);
    delete e->rowRun;
    e->rowRun = nullptr;
    if (e->mapPart) {
        MapPartTeardown(e->mapPart);
        delete e->mapPart;
    }
    if (e->object) {
        ObjFreeData(e->object);
        delete e->object;
    }
    if (e->data.data > 0 || e->data.driverType) {
        // The edit's own data file goes with the edit: what it still holds
        // unwritten is dropped, so a disk that refuses writes cannot keep the
        // close failing for ever.
        if (e->data.data > 0) CacheDiscardFile(e->data.data);
        while (e->data.useCount > 0 && e->data.useCount != kUseCountBroken) {
            if (BaseFileClose(&e->data)) continue;
            if ((e->data.driverType == kDriverDbase || e->data.driverType == kDriverNative) &&
                e->data.block.dbf.layer) {
                CacheDiscardFile(e->data.data);
                DbfLayerDiscard(e->data.block.dbf.layer);
                e->data.block.dbf.layer = nullptr;
            }
            e->data.useCount = 0;
        }
        BaseFileFreeStructure(&e->data, e->columns);
    }
    FreeEditColumns(e);
    std::free(e);
}

namespace {

Flag16 EditRecCreate(BaseTableRec* b) {
    auto* e = static_cast<PendingEdit*>(std::calloc(1, sizeof(PendingEdit)));
    if (!e) {
        ReportError(kSevError, kMsgNoMemoryForEdit, AliasOf(b));
        return 0;
    }
    e->versions[0] = b->version;
    e->versions[1] = b->readEntireVersion;
    e->versions[2] = b->editVersion;
    e->committedRows = b->file.rowCount;
    e->object = new (std::nothrow) MapObject;
    bool ok = e->object != nullptr;
    if (ok) InitMapObject(e->object, kObjNone);
    bool rowMapFailed = false;
    // The private data file: native form, the table's columns.
    if (ok && b->columnCount > 0) {
        e->columnCount = b->columnCount;
        e->columns = ColumnDescsAlloc(b->columnCount);
        ok = e->columns != nullptr;
        for (int i = 0; ok && i < b->columnCount; ++i) {
            ColumnDesc& d = e->columns[i];
            const ColumnDesc& s = b->columns[i];
            std::memcpy(d.name, s.name, sizeof d.name);
            d.width = s.width;
            d.decimals = s.decimals;
            d.cell.type = s.cell.type;
        }
        if (ok)
            ok = BaseFileCreate(0, nullptr, -1, 1, &e->data, kDriverNative, e->columnCount, e->columns,
                                nullptr, 0) != 0;
    }
    // The row map.
    if (ok) {
        e->index = static_cast<IndexFile*>(std::calloc(1, sizeof(IndexFile)));
        e->indexColumn = static_cast<IndexColumn*>(std::calloc(1, sizeof(IndexColumn)));
        ok = e->index && e->indexColumn && IndexFileOpen(nullptr, nullptr, -1, 1, e->index);
        if (ok && IndexFileOpenMode(e->index, 2)) {
            ok = IndexColumnCreate(e->index, e->indexColumn, kValTextBuf, kKeyWidth, 0) != 0;
            IndexFileClose(e->index);
        } else {
            ok = false;
        }
        if (ok) ok = IndexKeyInit(&e->key, kValTextBuf, kKeyWidth) != 0;
        rowMapFailed = !ok;
    }
    // The private files stay open for writing while the edit lasts: every
    // change then finds them open instead of opening and closing them.
    if (ok && IndexFileOpenMode(e->index, 2)) {
        e->filesHeld |= 1;
        IndexFileHoldWrites(e->index, 1);
    }
    if (ok && e->columns && BaseFileOpen(nullptr, &e->data, 2)) e->filesHeld |= 2;
    // The private map part for changed objects.
    if (ok && KeepsObjects(b)) {
        e->mapPart = new (std::nothrow) MapPartRec{};
        ok = e->mapPart && MapPartInit(e->mapPart, kStorageList, b, -1, &b->mapPart.coordsys, 1, 0);
        if (!ok && e->mapPart) {
            delete e->mapPart;
            e->mapPart = nullptr;
        }
    }
    b->edit = e;
    if (!ok) {
        EditRecFree(b);
        ReportError(kSevError, kMsgEditBegin, AliasOf(b));
        if (rowMapFailed)
            ReportError(kSevError, kMsgIndexMakeFailed);
        else if (!ErrIsQueued(kMsgTooManyFiles))
            ReportError(kSevError, kMsgEditFiles, AliasOf(b));
        return 0;
    }
    TableUpdateMenus();
    return 1;
}

}  // namespace

Flag16 TableBeginEdit(TableRec*, BaseTableRec* b, int kind) {
    if (!b) return 0;
    if (kind == 0 && b->edit) return 1;
    if (kind != 0) TableTell(&TableObserverOps::editBegins, b, 1);
    if (!b->edit && !EditRecCreate(b)) return 0;
    PendingEdit* e = b->edit;
    if (kind != 0) {
        if (!b->noUndo) {
            FreeUndoList(e);
            UndoSetState(b, e, kind);
            UndoBudgetInit(e, true);
        } else {
            UndoDiscard(b);
            e->undoRowsLeft = -1;
        }
    } else if (gUndo.edit != e) {
        e->undoRowsLeft = -1;
    }
    b->editStamp = ++gEditCounter;
    return 1;
}

std::int32_t NextNewRowNumber(BaseTableRec* b) {
    if (!b) return 0;
    ++b->appendedRows;
    std::int32_t row = b->file.rowCount + b->appendedRows;
    if (b->edit) b->edit->lastNewRow = row;
    return row;
}

MapObject* PendingEditObjectSlot(BaseTableRec* b) {
    return b && b->edit ? b->edit->object : nullptr;
}

Flag16 EditColumnsClear(BaseTableRec* b) {
    if (!b || !b->edit) return 0;
    PendingEdit* e = b->edit;
    for (int i = 0; e->columns && i < e->columnCount; ++i) {
        ValueCell& cell = e->columns[i].cell;
        if (ValueIsStringFamily(cell.type)) {
            if (char* t = const_cast<char*>(ValueText(&cell))) t[0] = 0;
        } else {
            std::uint8_t type = cell.type;
            std::memset(&cell, 0, sizeof cell);
            cell.type = type;
        }
    }
    return 1;
}

std::int32_t EditEntryCount(const BaseTableRec* b) {
    return b && b->edit ? b->edit->recordCount : 0;
}

Flag16 EditRowMapFind(PendingEdit* e, std::int32_t row, std::uint8_t fromKind, std::uint8_t* kind,
                      std::int32_t* value, int mapOpen) {
    if (!e || !e->index || !e->indexColumn || !ValueText(&e->key.cell) || e->key.width < kKeyWidth) return 0;
    // Only a row the file may hold needs the file.
    const bool opens = !mapOpen && row <= e->mapHighRow;
    if (opens && !IndexFileOpenMode(e->index, 1)) return 0;
    const bool found = FindEntry(e, row, fromKind, 0xff, kind, value);
    if (opens) IndexFileClose(e->index);
    return found ? 1 : 0;
}

int EditRecordRowState(PendingEdit* e, std::int32_t row) {
    if (!e || !e->index) return 0;
    if (!IndexFileOpenMode(e->index, 1)) return 0;
    std::uint8_t kind = 0;
    int state = FindEntry(e, row, kEditObjectLookup, kEditObjectDeleted, &kind, nullptr) ? kind : 0;
    IndexFileClose(e->index);
    return state == kEditObjectWritten || state == kEditObjectDeleted ? state : 0;
}

namespace {

bool WriteData(PendingEdit* e, std::int32_t row, int kind) {
    // A row above every data entry has none yet.
    const bool fresh = row > e->highestDataRow;
    // The row's present data entry.
    std::uint8_t old = 0;
    std::int32_t transRow = 0;
    bool had = row <= e->highestDataRow && FindEntry(e, row, kEditRowStart, kEditAdded, &old, &transRow) &&
               old >= kEditWritten;
    std::int32_t reuse = 0;
    if (had) {
        if (!RemoveEntry(e, row, old, transRow)) return false;
        if (old == kEditWritten || old == kEditAdded) {
            if (kind == kWriteDelete) {
                if (!AddEntry(e, 0, kEditFreeRow, transRow)) return false;
            } else {
                reuse = transRow;
            }
        }
    }
    bool committed = row <= e->committedRows;
    if (kind == kWriteDelete) return committed ? AddEntry(e, row, kEditDeleted, 1) : true;
    if (!BaseFileOpen(nullptr, &e->data, 2)) return false;
    bool ok = true;
    if (!reuse) {
        std::uint8_t k = 0;
        std::int32_t freeRow = 0;
        if (e->freeRows > 0 && FindEntry(e, 0, kEditFreeRow, kEditFreeRow, &k, &freeRow)) {
            ok = RemoveEntry(e, 0, kEditFreeRow, freeRow);
            reuse = freeRow;
        }
    }
    if (ok && reuse) {
        e->dataRewritten = 1;
        ok = BaseFileWriteRow(&e->data, e->columns, reuse) != 0;
    } else if (ok) {
        ok = BaseFileAppendRow(&e->data, e->columns, &reuse) != 0;
    }
    if (!BaseFileClose(&e->data)) ok = false;
    // A row beyond the committed ones stays an insert, however often it changes.
    std::uint8_t entry = committed && kind == kWriteUpdate ? kEditWritten : kEditAdded;
    if (committed && kind == kWriteAdd) entry = kEditWritten;
    if (!ok || !AddEntry(e, row, entry, reuse)) return false;
    if (fresh) {
        e->lastAddedRow = row;
        e->lastAddedValue = reuse;
        e->lastAddedKind = entry;
    }
    return true;
}

bool WriteObject(BaseTableRec* b, PendingEdit* e, std::int32_t row, int kind) {
    if (!e->mapPart) return false;
    MapPartWriteContext ctx{};
    MapPartWriteBegin(&ctx, e->mapPart);
    std::uint8_t old = 0;
    std::int32_t value = 0;
    bool had =
        FindEntry(e, row, kEditObjectLookup, kEditObjectDeleted, &old, &value) && old >= kEditObjectWritten;
    bool ok = true;
    if (had && !(kind == kWriteObject && old == kEditObjectWritten)) ok = RemoveEntry(e, row, old, value);
    if (ok && kind == kWriteObjectDelete) {
        ok = MapPartDeleteObject(&ctx, e->mapPart, row) != 0;
        if (ok && row <= e->committedRows) ok = AddEntry(e, row, kEditObjectDeleted, 1);
    } else if (ok) {
        e->object->rowId = row;
        ok = MapPartUpdateObject(&ctx, e->mapPart, e->object, row, -1) != 0;
        if (ok && !(had && old == kEditObjectWritten)) ok = AddEntry(e, row, kEditObjectWritten, 1);
        std::int32_t raised[3];
        if (ok && VersionsForObject(e->versions, raised, e->object, b))
            for (int i = 0; i < 3; ++i) e->versions[i] = raised[i];
    }
    MapPartWriteEnd(&ctx, e->mapPart);
    if (kind == kWriteObject) {
        ObjFreeData(e->object);
        InitMapObject(e->object, kObjNone);
    }
    return ok;
}

}  // namespace

Flag16 TableWriteRow(BaseTableRec* b, std::int32_t row, int kind) {
    if (!b || row <= 0) return 0;
    if (!b->edit && !TableBeginEdit(nullptr, b, 0)) return 0;
    PendingEdit* e = b->edit;
    CommitConflictKeepRow(b, row);
    if (UndoAllowance(e, b, row)) {
        bool acquired = b->owner && AcquireTable(b->owner);
        if (kind == kWriteObject || kind == kWriteObjectDelete)
            LogObjectUndo(e, b, row);
        else if (b->columnCount > 0)
            LogDataUndo(e, b, row, kind);
        if (acquired) ReleaseTable(b->owner);
    }
    bool ok = false;
    if (IndexFileOpenMode(e->index, 2)) {
        switch (kind) {
            case kWriteUpdate:
            case kWriteDelete:
            case kWriteAdd:
                ok = b->columnCount == 0 || WriteData(e, row, kind);
                break;
            case kWriteObject:
            case kWriteObjectDelete:
                ok = WriteObject(b, e, row, kind);
                break;
            default:
                break;
        }
        if (e->filesHeld & 1)
            IndexFileEndUse(e->index);
        else
            IndexFileClose(e->index);
    }
    if (!ok) {
        if (kind == kWriteObject && e->object) {
            ObjFreeData(e->object);
            InitMapObject(e->object, kObjNone);
        }
        ReportError(kSevError, kMsgRowChangeFailed, AliasOf(b));
        return 0;
    }
    b->changeStamp = TableChangeCounterBump();
    return 1;
}

namespace {

// Opens the table's data file for writing; a file held open for reading is
// opened again for writing and given back with its count afterwards.
struct DataWriteOpen {
    BaseFileRec* file = nullptr;
    std::uint8_t heldCount = 0;
    bool open = false;
};

bool OpenDataForWrite(BaseTableRec* b, DataWriteOpen* w) {
    w->file = &b->file;
    w->heldCount = b->file.useCount;
    if (w->heldCount == kUseCountBroken) return false;
    if (w->heldCount > 0) {
        b->file.useCount = 1;
        BaseFileClose(&b->file);
    }
    w->open = BaseFileOpen(b, &b->file, 2) != 0;
    if (!w->open && w->heldCount > 0 && BaseFileOpen(b, &b->file, 1)) b->file.useCount = w->heldCount;
    return w->open;
}

// Copies of the files a commit writes to, taken before it starts. Rows and
// objects are written in place one by one, so a commit that fails part way
// would leave some of its changes behind; the copies are renamed back instead.
// While the commit runs, a marker beside the definition names the files: a
// table opened while the marker is there (the program ended in the middle of
// a commit) gets its copies back first. Removing the marker is the moment
// the commit is done.
struct FileCopy {
    FileHandle file = 0;
    char path[1024] = {0};
    std::string copy;
};
struct CommitSnapshot {
    std::vector<FileCopy> files;
    bool map = false;
    std::string marker;
};

const char kCommitMarkerSuffix[] = "~commit";
const char kCopySuffix[] = "~old";

bool SnapshotAdd(FileHandle file, CommitSnapshot* s) {
    if (file <= 0) return true;
    FileCopy c;
    c.file = file;
    if (!FileGetPath(file, c.path) || !c.path[0]) return false;
    for (const FileCopy& have : s->files)
        if (std::strcmp(have.path, c.path) == 0) return true;
    if (PathAccess(c.path, 0) != 0) return true;  // not made yet: nothing to keep
    c.copy = std::string(c.path) + kCopySuffix;
    PathRemove(c.copy.c_str());
    FileHandle h = FileNewHandleAny(c.copy.c_str(), kFileKindAnyName);
    if (h <= 0) return false;
    bool ok = FileCopyContents(file, h, 0) != 0;
    if (FileCloseIfOpen(h) < 0) ok = false;
    FileRelease(h);
    if (!ok) {
        PathRemove(c.copy.c_str());
        return false;
    }
    s->files.push_back(c);
    return true;
}

// Writes the marker once every copy is complete; false when it cannot be written.
bool SnapshotMark(BaseTableRec* b, CommitSnapshot* s) {
    if (s->files.empty() || b->definition <= 0) return true;
    char def[kPathSize];
    if (!FileGetPath(b->definition, def) || !def[0]) return false;
    std::string marker = std::string(def) + kCommitMarkerSuffix;
    // The files are named relative to the definition's folder, so a folder
    // moved after a crash is still recovered, and a marker names nothing else.
    const char* slash = std::strrchr(def, '/');
    std::string folder(def, slash ? static_cast<std::size_t>(slash - def + 1) : 0);
    std::string text;
    for (const FileCopy& c : s->files) {
        if (folder.empty() || std::strncmp(c.path, folder.c_str(), folder.size()) != 0 ||
            std::strchr(c.path + folder.size(), '/'))
            return false;
        text += std::string(c.path + folder.size()) + "\n";
    }
    std::string spare = marker + "~new";
    PathRemove(spare.c_str());
    FileHandle h = FileNewHandleAny(spare.c_str(), kFileKindAnyName);
    if (h <= 0) return false;
    bool ok = FileOpen(h, kFileAccessCreate, nullptr) >= 0;
    if (ok) {
        std::int32_t n = static_cast<std::int32_t>(text.size());
        ok = FileWrite(h, text.data(), n) == n;
        if (FileClose(h) != 0) ok = false;
    }
    FileRelease(h);
    // The marker appears whole or not at all.
    if (ok) ok = PathRename(spare.c_str(), marker.c_str()) == 0;
    if (!ok) {
        PathRemove(spare.c_str());
        return false;
    }
    s->marker = marker;
    return true;
}

bool SnapshotTake(BaseTableRec* b, bool data, bool map, bool definition, CommitSnapshot* s) {
    if (data && (b->file.driverType == kDriverNative || b->file.driverType == kDriverDbase) &&
        !SnapshotAdd(b->file.data, s))
        return false;
    if (data && b->indexFile && !SnapshotAdd(b->indexFile->file, s)) return false;
    if (map && b->mapPart.storageKind == kStorageMapFile) {
        MapPartStorage* st = MapPartStorageOf(&b->mapPart);
        if ((st && !SnapshotAdd(st->map.file, s)) || !SnapshotAdd(b->mapPart.idFile, s)) return false;
        s->map = true;
    }
    if (definition && !SnapshotAdd(b->definition, s)) return false;
    return SnapshotMark(b, s);
}

void SnapshotDrop(CommitSnapshot* s) {
    if (!s->marker.empty()) PathRemove(s->marker.c_str());
    for (const FileCopy& c : s->files)
        if (!c.copy.empty()) PathRemove(c.copy.c_str());
    s->files.clear();
    s->map = false;
    s->marker.clear();
}

// Puts every file back as it was before the commit. The rename comes first:
// whatever is still cached or buffered for a file then reaches only the
// replaced copy, never the restored file.
void SnapshotRestore(BaseTableRec* b, CommitSnapshot* s, std::int32_t rowsBefore) {
    for (const FileCopy& c : s->files) {
        PathRename(c.copy.c_str(), c.path);
        CacheDropFile(c.file);
        if (c.file == b->file.data && b->file.block.dbf.layer) {
            DbfLayerDiscard(b->file.block.dbf.layer);
            b->file.block.dbf.layer = nullptr;
            b->file.useCount = 0;
        }
        if (FileGetOpenCount(c.file) == 0 && FileIsPhysicallyOpen(c.file)) FileCloseNow(c.file);
    }
    if (!s->marker.empty()) PathRemove(s->marker.c_str());
    b->file.rowCount = rowsBefore;
    if (s->map) MapPartReload(&b->mapPart);
    s->files.clear();
    s->map = false;
    s->marker.clear();
}

bool CloseDataAfterWrite(BaseTableRec* b, DataWriteOpen* w, bool failed = false,
                         CommitSnapshot* snapshot = nullptr, std::int32_t rowsBefore = 0) {
    bool ok = !w->open || BaseFileClose(&b->file) != 0;
    if (snapshot) {
        if (failed || !ok)
            SnapshotRestore(b, snapshot, rowsBefore);
        else
            SnapshotDrop(snapshot);
    }
    if (!w->open) return ok;
    w->open = false;
    if (w->heldCount > 0 && BaseFileOpen(b, &b->file, 1)) b->file.useCount = w->heldCount;
    return ok;
}

Flag16 CommitFail(BaseTableRec* b) {
    ReportError(kSevError, kMsgCommitFailed, AliasOf(b));
    if (!ErrIsQueued(kMsgTooManyFiles)) ReportError(kSevError, kMsgCommitNotDone, AliasOf(b));
    return 0;
}

}  // namespace

void EditChangesFree(std::vector<EditChange>* changes) {
    for (EditChange& c : *changes) {
        for (ValueCell& v : c.oldValues) FreeValue(&v);
        for (ValueCell& v : c.newValues) FreeValue(&v);
        if (c.object) {
            ObjFreeData(c.object);
            delete c.object;
        }
    }
    changes->clear();
}

namespace {

void EditCopyRowCells(const BaseTableRec* b, std::vector<ValueCell>* out) {
    out->assign(static_cast<std::size_t>(b->columnCount), ValueCell{});
    for (int i = 0; i < b->columnCount; ++i) {
        const ColumnDesc& c = b->columns[i];
        ValueCell& v = (*out)[static_cast<std::size_t>(i)];
        if (c.cell.type == kColChar || c.cell.type == kColChar25) {
            const char* text = ValueText(&c.cell);
            MakeValue(&v, kValString, text ? text : "");
        } else {
            CopyValue(&v, &c.cell);
        }
    }
}

}  // namespace

Flag16 EditCollectChanges(BaseTableRec* b, std::vector<EditChange>* out) {
    out->clear();
    if (!b || !b->edit) return 1;
    PendingEdit* e = b->edit;
    std::vector<Entry> entries;
    if (!ReadEntries(e, &entries)) {
        ReportError(kSevError, kMsgCommitStart, AliasOf(b));
        return 0;
    }
    std::uint8_t held = b->file.useCount;
    if (held == kUseCountBroken) {
        ReportError(kSevError, kMsgCommitStart, AliasOf(b));
        return 0;
    }
    bool baseOpened = false;
    if (held == 0 && b->columnCount > 0) {
        if (!BaseFileOpen(b, &b->file, 1)) {
            ReportError(kSevError, kMsgCommitStart, AliasOf(b));
            return 0;
        }
        baseOpened = true;
    }
    bool editOpen = b->columnCount > 0 && BaseFileOpen(nullptr, &e->data, 1) != 0;
    MapPartScan editScan{};
    bool scanOpen = e->mapPart && MapPartScanOpen(&editScan, e->mapPart) != 0;
    bool ok = b->columnCount == 0 || editOpen;
    for (std::size_t i = 0; ok && i < entries.size(); ++i) {
        const Entry& x = entries[i];
        if (out->empty() || out->back().row != x.row) {
            EditChange fresh;
            fresh.row = x.row;
            out->push_back(std::move(fresh));
        }
        EditChange& c = out->back();
        switch (x.kind) {
            case kEditWritten:
            case kEditAdded:
                c.valuesChanged = true;
                if (x.kind == kEditAdded) c.type = 1;
                if (c.type == 0) c.type = 2;
                if (b->columnCount > 0) {
                    ok = BaseFileLoadRow(&e->data, b->columns, x.value) != 0;
                    if (ok) EditCopyRowCells(b, &c.newValues);
                }
                break;
            case kEditDeleted:
                c.type = 3;
                break;
            case kEditObjectWritten:
            case kEditObjectDeleted:
                c.objectKind = x.kind;
                if (c.type == 0) c.type = 2;
                if (x.kind == kEditObjectWritten && scanOpen) {
                    c.object = new MapObject;
                    InitMapObject(c.object, kObjNone);
                    ok = MapPartScanFetch(&editScan, x.row, 1, c.object) != 0;
                }
                break;
            default:
                break;
        }
    }
    // Rows of the table's file (not new ones) give their values as they stand.
    for (std::size_t i = 0; ok && i < out->size(); ++i) {
        EditChange& c = (*out)[i];
        if (c.type == 1 || b->columnCount == 0) continue;
        if (c.row > b->file.rowCount) {
            c.type = c.type == 3 ? 0 : 1;
            continue;
        }
        ok = BaseFileLoadRow(&b->file, b->columns, c.row) != 0;
        if (ok) EditCopyRowCells(b, &c.oldValues);
    }
    if (scanOpen) MapPartScanClose(&editScan);
    if (editOpen) BaseFileClose(&e->data);
    if (baseOpened) BaseFileClose(&b->file);
    if (!ok) {
        EditChangesFree(out);
        ReportError(kSevError, kMsgCommitStart, AliasOf(b));
        return 0;
    }
    return 1;
}

Flag16 TableCommit(BaseTableRec* b, int serverOption) {
    if (!b) return 0;
    // Files a statement kept open are opened afresh by what follows.
    TableHeldClose(b);
    // Values still being typed in the table's windows are written first.
    TableTell(&TableObserverOps::editBegins, b, 1);
    if (!b->edit) return 1;
    // A map's cosmetic objects have no files of their own: they stay pending
    // until they are saved into another table or discarded.
    if (b->owner && b->owner->tableClass == kClassCosmetic) {
        ReportError(kSevError, kMsgCosmeticNotSaved);
        return 0;
    }
    // A table linked to a server sends its changes there first; the server
    // refusing them leaves the edit pending.
    if (b->linked && !DriverCommitLinked(b, serverOption)) return 0;
    // Rows another session changed meanwhile are resolved into the edit first.
    if (!CommitConflictCheck(b, serverOption)) return 0;
    PendingEdit* e = b->edit;
    std::vector<Entry> entries;
    if (!ReadEntries(e, &entries)) {
        ReportError(kSevError, kMsgCommitStart, AliasOf(b));
        return CommitFail(b);
    }
    bool dataEntries = false, objectEntries = false, rowDeletes = false;
    for (const Entry& x : entries) {
        if (x.kind >= kEditWritten && x.kind <= kEditAdded) dataEntries = true;
        if (x.kind == kEditObjectWritten || x.kind == kEditObjectDeleted) objectEntries = true;
        if (x.kind == kEditDeleted) rowDeletes = true;
    }
    // Nothing of a read-only part may change; the edits stay for a rollback.
    if ((dataEntries && (b->readOnly & 1)) || (objectEntries && (b->readOnly & 2))) {
        ReportError(kSevError, kMsgReadOnly);
        return CommitFail(b);
    }
    bool versionsRaised = e->versions[0] != b->version || e->versions[1] != b->readEntireVersion ||
                          e->versions[2] != b->editVersion;
    CommitSnapshot snapshot;
    // A deleted row takes its stored object with it.
    bool objectsChange = objectEntries || (rowDeletes && !(b->readOnly & 2));
    if (!SnapshotTake(b, dataEntries && b->columnCount > 0, objectsChange && KeepsObjects(b),
                      versionsRaised && b->definition > 0, &snapshot)) {
        SnapshotDrop(&snapshot);
        return CommitFail(b);
    }
    std::int32_t savedVersions[3] = {b->version, b->readEntireVersion, b->editVersion};
    if (versionsRaised) {
        b->version = e->versions[0];
        b->readEntireVersion = e->versions[1];
        b->editVersion = e->versions[2];
        if (b->definition > 0 && !SaveTableDefinition(b)) {
            b->version = savedVersions[0];
            b->readEntireVersion = savedVersions[1];
            b->editVersion = savedVersions[2];
            SnapshotRestore(b, &snapshot, b->file.rowCount);
            return CommitFail(b);
        }
    }
    DataWriteOpen data;
    bool indexOpen = false, mapOpen = false;
    bool ok = true;
    // An Access table's writes are one transaction of its database.
    const bool accessTrans = dataEntries && b->columnCount > 0 && b->file.driverType == kDriverAccess;
    if (ok && dataEntries && b->columnCount > 0) {
        ok = OpenDataForWrite(b, &data);
        if (ok && accessTrans) ok = AccessBeginTrans(&b->file) != 0;
        if (ok && HasIndexedColumns(b)) ok = indexOpen = IndexFileOpenMode(b->indexFile, 2) != 0;
    }
    if (ok && objectsChange && KeepsObjects(b))
        ok = mapOpen = MapPartOpen(&b->mapPart, kFileAccessUpdate) != 0;
    if (ok && data.open) ok = BaseFileOpen(nullptr, &e->data, 1) != 0;
    bool editDataOpen = ok && data.open;
    // A commit that could not open its files wrote nothing: its copies are
    // not renamed over the files (another session may be writing them).
    const bool writing = ok;
    MapPartScan editScan{};
    if (ok && e->mapPart) MapPartScanOpen(&editScan, e->mapPart);
    MapPartWriteContext ctx{};
    if (mapOpen) MapPartWriteBegin(&ctx, &b->mapPart);
    MapObject object;
    InitMapObject(&object, kObjNone);
    std::int32_t rowsBefore = b->file.rowCount;
    // Rows inserted in the edit may take other numbers in the file (rows
    // inserted and deleted again leave no row behind).
    std::map<std::int32_t, std::int32_t> moved;
    std::int32_t lastDeleted = 0;
    // New rows whose records need no new encoding (no index keys to make,
    // each record appended once to the edit's file) are copied as they stand.
    const bool copyRows = editDataOpen && !e->dataRewritten && !HasIndexedColumns(b) &&
                          BaseFileCanCopyRows(&e->data, &b->file, b->columns);
    // The edit's row last copied so, while the columns do not hold it.
    std::int32_t copiedLast = 0;
    for (std::size_t i = 0; ok && i < entries.size(); ++i) {
        const Entry& x = entries[i];
        bool entryOk = true;
        switch (x.kind) {
            case kEditWritten:
                if (!data.open) break;
                copiedLast = 0;
                if (BaseFileLoadRow(&b->file, b->columns, x.row)) ChangeIndexKeys(b, x.row, false);
                entryOk = BaseFileLoadRow(&e->data, b->columns, x.value) &&
                          BaseFileWriteRow(&b->file, b->columns, x.row) && ChangeIndexKeys(b, x.row, true);
                break;
            case kEditDeleted:
                if (!data.open) break;
                copiedLast = 0;
                if (BaseFileLoadRow(&b->file, b->columns, x.row)) ChangeIndexKeys(b, x.row, false);
                entryOk = BaseFileDeleteRow(&b->file, x.row) != 0;
                lastDeleted = x.row;
                if (entryOk && mapOpen) entryOk = MapPartDeleteObject(&ctx, &b->mapPart, x.row) != 0;
                break;
            case kEditAdded: {
                if (!data.open) break;
                std::int32_t newRow = 0;
                if (copyRows) {
                    // New rows whose records follow one another in the edit's file go at once.
                    std::size_t run = 1;
                    while (i + run < entries.size() && entries[i + run].kind == kEditAdded &&
                           entries[i + run].value == x.value + static_cast<std::int32_t>(run))
                        ++run;
                    entryOk = BaseFileCopyRows(&e->data, x.value, static_cast<std::int32_t>(run), &b->file,
                                               &newRow) != 0;
                    copiedLast = x.value + static_cast<std::int32_t>(run) - 1;
                    for (std::size_t k = 1; entryOk && k < run; ++k) {
                        const std::int32_t placed = newRow + static_cast<std::int32_t>(k);
                        if (placed != entries[i + k].row) moved[entries[i + k].row] = placed;
                    }
                    i += run - 1;
                } else {
                    copiedLast = 0;
                    entryOk = BaseFileLoadRow(&e->data, b->columns, x.value) &&
                              BaseFileAppendRow(&b->file, b->columns, &newRow) &&
                              ChangeIndexKeys(b, newRow, true);
                }
                if (entryOk && newRow != x.row) moved[x.row] = newRow;
                break;
            }
            case kEditObjectWritten:
            case kEditObjectDeleted: {
                if (!mapOpen || x.row == lastDeleted) break;
                auto m = moved.find(x.row);
                std::int32_t target = m != moved.end() ? m->second : x.row;
                if (x.kind == kEditObjectDeleted) {
                    entryOk = MapPartDeleteObject(&ctx, &b->mapPart, target) != 0;
                } else {
                    entryOk = MapPartScanFetch(&editScan, x.row, 1, &object) != 0;
                    if (entryOk) {
                        object.rowId = target;
                        entryOk = MapPartUpdateObject(&ctx, &b->mapPart, &object, target, -1) != 0;
                    }
                    ObjFreeData(&object);
                    InitMapObject(&object, kObjNone);
                }
                break;
            }
            default:
                break;
        }
        if (!entryOk) {
            ReportError(kSevError, kMsgChangedRowWriteFailed, AliasOf(b));
            ok = false;
        }
    }
    // The columns end holding the last row written, as when each is loaded.
    if (ok && copiedLast > 0) BaseFileLoadRow(&e->data, b->columns, copiedLast);
    // A table without columns has no data file to count its new rows.
    if (ok && b->columnCount == 0) b->file.rowCount += b->appendedRows;
    MapPartScanClose(&editScan);
    if (accessTrans && data.open) {
        if (ok)
            ok = AccessCommitTrans(&b->file) != 0;
        else
            AccessRollback(&b->file);
    }
    if (mapOpen) {
        MapPartWriteEnd(&ctx, &b->mapPart);
        if (!MapPartClose(&b->mapPart)) ok = false;
    }
    if (editDataOpen) BaseFileClose(&e->data);
    if (indexOpen && !IndexFileClose(b->indexFile)) ok = false;
    if (!writing) {
        // The definition written with the raised versions goes back; the rest was untouched.
        for (FileCopy& c : snapshot.files)
            if (c.file == b->definition && PathRename(c.copy.c_str(), c.path) == 0) c.copy.clear();
        SnapshotDrop(&snapshot);
    }
    if (!CloseDataAfterWrite(b, &data, !ok, writing ? &snapshot : nullptr, rowsBefore)) ok = false;
    if (!ok) {
        // The definition came back with the files; so do the versions it names.
        b->version = savedVersions[0];
        b->readEntireVersion = savedVersions[1];
        b->editVersion = savedVersions[2];
        return CommitFail(b);
    }
    if (b->definition > 0) FileTouch(b->definition);
    EditRecFree(b);
    b->appendedRows = 0;
    b->changeStamp = TableChangeCounterBump();
    if (b->file.rowCount != rowsBefore && b->owner) TableNotifyLayers(b->owner, -1, -1);
    TableUpdateMenus();
    return 1;
}

Flag16 TableCommitRecover(const char* definitionPath) {
    if (!definitionPath || !definitionPath[0]) return 1;
    std::string marker = std::string(definitionPath) + kCommitMarkerSuffix;
    if (PathAccess(marker.c_str(), 0) != 0) {
        // Without a marker a commit either finished or never began writing:
        // copies it left are of no use.
        static const FileKind kKinds[] = {1, 17, 18, 5, 6, 7};
        for (FileKind kind : kKinds) {
            char path[kPathSize], found[kPathSize];
            PathCopyWithKindExt(path, definitionPath, kind);
            std::string copy = std::string(path) + kCopySuffix;
            if (PathFindCase(copy.c_str(), found, sizeof found)) PathRemove(found);
        }
        return 1;
    }
    FileHandle h = FileNewHandleAny(marker.c_str(), kFileKindAnyName);
    if (h <= 0) return 0;
    std::string text;
    bool ok = FileOpen(h, kFileAccessRead, nullptr) >= 0;
    if (ok) {
        char buffer[4096];
        std::int32_t n = 0;
        while ((n = FileRead(h, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
        ok = n == 0;
        FileClose(h);
    }
    FileRelease(h);
    if (!ok) {
        ReportError(kSevError, kMsgFileExamineFailed, marker.c_str());
        return 0;
    }
    // Every file the interrupted commit wrote gets its copy back. Only files
    // beside the definition are named: a line is taken by its name part.
    const char* slash = std::strrchr(definitionPath, '/');
    std::string folder(definitionPath, slash ? static_cast<std::size_t>(slash - definitionPath + 1) : 0);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(at, end - at);
        at = end + 1;
        std::size_t last = name.rfind('/');
        if (last != std::string::npos) name.erase(0, last + 1);
        if (name.empty() || name == "." || name == "..") continue;
        std::string path = folder + name;
        std::string copy = path + kCopySuffix;
        if (PathAccess(copy.c_str(), 0) == 0 && PathRename(copy.c_str(), path.c_str()) != 0) {
            ReportError(kSevError, kMsgFileExamineFailed, path.c_str());
            return 0;
        }
    }
    PathRemove(marker.c_str());
    return 1;
}

Flag16 TableRollback(BaseTableRec* b) {
    if (!b) return 0;
    TableHeldClose(b);
    if (!b->edit) return 0;
    EditRecFree(b);
    b->appendedRows = 0;
    b->editStamp = ++gEditCounter;
    b->changeStamp = TableChangeCounterBump();
    TableUpdateMenus();
    TableTell(&TableObserverOps::editBegins, b, 0);
    if (b->owner) TableNotifyLayers(b->owner, -1, -1);
    return 1;
}

void EditRecDropObjects(BaseTableRec* b) {
    if (!b || !b->edit) return;
    PendingEdit* e = b->edit;
    UndoDiscard(b);
    std::vector<Entry> entries;
    if (e->index && ReadEntries(e, &entries) && IndexFileOpenMode(e->index, 2)) {
        for (const Entry& x : entries)
            if (x.kind == kEditObjectWritten || x.kind == kEditObjectDeleted)
                RemoveEntry(e, x.row, x.kind, x.value);
        IndexFileClose(e->index);
    }
    if (e->mapPart) {
        MapPartTeardown(e->mapPart);
        delete e->mapPart;
        e->mapPart = nullptr;
    }
}

void EditChangedRows(BaseTableRec* b, std::vector<std::int32_t>* rows) {
    if (!b || !b->edit || !rows) return;
    std::vector<Entry> entries;
    if (!ReadEntries(b->edit, &entries)) return;
    for (const Entry& x : entries) {
        const bool change =
            x.kind == kEditWritten || x.kind == kEditObjectWritten || x.kind == kEditObjectDeleted;
        if (change && (rows->empty() || rows->back() != x.row)) rows->push_back(x.row);
    }
}
