// Index references, scan plans and the expression-index cache.
#include "tables/indexref.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tables/rowfetch.h"
#include "tables/storedexpr.h"
#include "tables/tablerec.h"

void IndexRefInit(IndexRef* ref) {
    std::memset(ref, 0, sizeof *ref);
}

Flag16 IndexRefIsSet(const IndexRef* ref) {
    return ref && ref->kind != kRefUnused;
}

// Opens are counted: only the first one opens the file, later ones just raise openCount, and each
// successful open needs its own IndexRefClose. A reference without a file or column is refused.
Flag16 IndexRefOpen(IndexRef* ref) {
    if (!ref || !ref->file || !ref->column) return 0;
    if (ref->openCount > 0) {
        ++ref->openCount;
        return 1;
    }
    if (!IndexFileOpenMode(ref->file, 1)) return 0;  // left closed: a later open tries again
    // The opened pair is kept apart from file and column, so that the last close reaches the file
    // that was really opened even if those two fields have been set anew.
    ref->openFile = ref->file;
    ref->openColumn = ref->column;
    ref->openCount = 1;
    return 1;
}

// Returns 0 when nothing is open. A close that leaves other opens standing returns 1 and touches
// nothing; the last one closes the file and passes on its result.
Flag16 IndexRefClose(IndexRef* ref) {
    if (!ref || ref->openCount == 0) return 0;
    if (--ref->openCount > 0) return 1;
    Flag16 ok = IndexFileClose(ref->openFile);
    ref->openFile = nullptr;
    ref->openColumn = nullptr;
    return ok;
}

namespace {

// The base table whose index file is open, or null while the reference is closed. Row lookups need
// it to know which base the row number counts in.
BaseTableRec* OwnerOf(const IndexRef* ref) {
    return ref->openFile ? ref->openFile->owner : nullptr;
}

// Whether the current entry's row has a row in the reference's table.
bool Belongs(IndexRef* ref) {
    // 0 stands for "no row" both in the entry and in the lookup's answer. The reference must be
    // open here, since the row is read from the open column's current key.
    std::int32_t row = ref->openColumn->key.row;
    return row != 0 && TableFindDerivedRow(ref->table, row, OwnerOf(ref)) != 0;
}

// Steps first and tests afterwards, so a caller that may stay where it is must ask Belongs
// beforehand. With entries for rows 4, 7 and 9 of which only 9 is in the table, a forward call
// from 4 stops at 9. False means the entries ran out.
bool StepUntilBelongs(IndexRef* ref, bool forward) {
    IndexFile* f = ref->openFile;
    IndexColumn* c = ref->openColumn;
    for (;;) {
        if (!(forward ? IndexNextEntry(f, c, nullptr) : IndexPrevEntry(f, c, nullptr))) return false;
        if (Belongs(ref)) return true;
    }
}

// Compares a key with the column's current entry by encoding it in the column's own type and
// width. A key that had to be cut never matches: at width 4, "abcdef" is not equal to an entry
// "abcd", though the stored bytes would agree.
bool KeyEquals(IndexColumn* c, const IndexKey* key) {
    IndexKey probe{};
    if (!IndexKeyInit(&probe, c->key.cell.type, c->key.width)) return false;
    int truncated = 0;
    bool eq = IndexKeyFromField(&probe, key, &truncated) && !truncated && IndexKeyEncode(&probe, nullptr) &&
              std::memcmp(probe.bytes, c->key.bytes, c->key.width) == 0;
    // Once IndexKeyInit has succeeded the probe is cleared whatever the comparison gave.
    IndexKeyClear(&probe);
    return eq;
}

// Seeks in an index that also holds rows the table lacks: each move is made on the raw index, then
// carried on in the same direction until an entry belongs. Modes not listed give 0.
Flag16 FilteredSeek(IndexRef* ref, int mode, IndexKey* key) {
    IndexFile* f = ref->openFile;
    IndexColumn* c = ref->openColumn;
    switch (mode) {
        case kSeekFind: {
            if (!key) return 0;
            if (!IndexFindEntry(f, c, key)) return 0;
            if (!Belongs(ref) && !StepUntilBelongs(ref, true)) return 0;
            // Equality is tested after the stepping, which may have run past the last duplicate.
            // With 5 (row 2), 5 (row 8) and 6 (row 9), and only row 9 in the table, finding 5 ends
            // on 6 and gives 0.
            return KeyEquals(c, key) ? 1 : 0;
        }
        case kSeekNext:
        case kSeekNextEqual: {
            if (!StepUntilBelongs(ref, true)) return 0;
            // The move has already happened when the key is compared, so a 0 here can leave the
            // column on the first unequal entry. Without a key the equal modes act as plain next
            // and previous.
            return mode == kSeekNextEqual && key ? (KeyEquals(c, key) ? 1 : 0) : 1;
        }
        case kSeekPrev:
        case kSeekPrevEqual: {
            if (!StepUntilBelongs(ref, false)) return 0;
            return mode == kSeekPrevEqual && key ? (KeyEquals(c, key) ? 1 : 0) : 1;
        }
        case kSeekNextDistinct:
            if (!IndexNextDistinct(f, c, nullptr)) return 0;
            // The first entry of the next distinct value may be one to pass over; the search then
            // goes on entry by entry, through the duplicates of that value first.
            return Belongs(ref) || StepUntilBelongs(ref, true);
        case kSeekPrevDistinct:
            if (!IndexPrevDistinct(f, c, nullptr)) return 0;
            return Belongs(ref) || StepUntilBelongs(ref, false);
        case kSeekFirst:
            if (!IndexFirstEntry(f, c, nullptr)) return 0;
            return Belongs(ref) || StepUntilBelongs(ref, true);
        case kSeekLast:
            if (!IndexLastEntry(f, c, nullptr)) return 0;
            return Belongs(ref) || StepUntilBelongs(ref, false);
        case kSeekRewind:
        case kSeekWind:
            // These two modes go straight to the index, with no test of the row.
            return IndexSeek(f, c, nullptr, mode, nullptr);
        case kSeekFindLast: {
            if (!key) return 0;
            if (IndexFindLastEntry(f, c, key)) {
                if (Belongs(ref)) return 1;
                // Steps back through the duplicates for the last one that belongs. If none does,
                // the step below moves forward again: with 4, 5 and 6, where only the row of 5 is
                // missing from the table, finding 5 goes back to 4, on to 6, and returns 0.
                if (StepUntilBelongs(ref, false) && KeyEquals(c, key)) return 1;
                StepUntilBelongs(ref, true);
                return 0;
            }
            StepUntilBelongs(ref, true);
            return 0;
        }
        default:
            return 0;
    }
}

}  // namespace

// Needs an open reference. Filtered references go through FilteredSeek, the others directly to the
// index; outKey, when given, receives the entry's key and a row number in terms of the reference's
// table.
Flag16 IndexRefSeek(IndexRef* ref, int mode, IndexKey* key, IndexKey* outKey) {
    if (!ref || !ref->openFile || !ref->openColumn) return 0;
    Flag16 ok;
    if (ref->kind == kRefFiltered) {
        ok = FilteredSeek(ref, mode, key);
        if (ok && outKey) ok = IndexKeyFromField(outKey, &ref->openColumn->key, nullptr);
    } else {
        ok = IndexSeek(ref->openFile, ref->openColumn, outKey, mode, key);
        // For the two find modes the row is taken from the column's current entry, and this must
        // come before the translation below, which replaces it.
        if (ok && outKey && (mode == kSeekFind || mode == kSeekFindLast))
            outKey->row = ref->openColumn->key.row;
    }
    // Derived and filtered indexes store row numbers of the base table, so these are turned into
    // the table's own. A direct reference's row is passed on as it stands.
    if (ok && outKey && (ref->kind == kRefDerived || ref->kind == kRefFiltered) && ref->table)
        outKey->row = TableFindDerivedRow(ref->table, outKey->row, OwnerOf(ref));
    return ok;
}

// Counts by walking the whole index, which costs time in step with its size and moves the column's
// current entry. For a filtered reference only entries with a row in the table count. outCount is
// 0 when the open fails.
Flag16 IndexRefCount(IndexRef* ref, std::int32_t* outCount) {
    if (outCount) *outCount = 0;
    if (!IndexRefOpen(ref)) return 0;
    std::int32_t n = 0;
    IndexFile* f = ref->openFile;
    IndexColumn* c = ref->openColumn;
    for (Flag16 ok = IndexFirstEntry(f, c, nullptr); ok; ok = IndexNextEntry(f, c, nullptr))
        if (ref->kind != kRefFiltered || Belongs(ref)) ++n;
    IndexRefClose(ref);
    if (outCount) *outCount = n;
    return 1;
}

// Prepares an empty key of the column's type and width. It reads column, not openColumn, so the
// reference need not be open.
Flag16 IndexRefMakeKey(const IndexRef* ref, IndexKey* key) {
    if (!ref || !ref->column) return 0;
    return IndexKeyInit(key, ref->column->key.cell.type, ref->column->key.width);
}

// Tells which plan suits a column without opening or making an index. The choice of kind follows
// the same table kinds and row ratio as IndexPlanChooseColumn, so the two must be changed
// together.
int IndexPlanKindForColumn(TableRec* t, BaseTableRec* b, int column, int noColumnIndex, int requireIndex,
                           int* outHasIndex) {
    bool has = b && column >= 0 && column < b->columnCount && b->columns[column].index;
    if (outHasIndex) *outHasIndex = has;
    if (requireIndex && !has) return kPlanNone;
    if (noColumnIndex || !t || !b || TableIsServerDirect(t)) return kPlanExpression;
    int plan = kPlanExpression;
    switch (t->kind) {
        case kTableBase:
        case kTableFourth:
            plan = kPlanBaseIndex;
            break;
        case kTableJoin:
            // In a join only the last base table can be read through its own index.
            plan = b == t->bases[t->baseCount - 1] ? kPlanBaseIndex : kPlanExpression;
            break;
        case kTableQuery: {
            std::int32_t n = TableRowCount(t);
            std::int32_t m = b->file.rowCount + b->appendedRows;
            // Filtering a base index pays only if the query keeps enough of the base's rows. With
            // 10 query rows, 99 base rows give 9 and the base index is filtered, while 100 give 10
            // and an expression index is chosen. An empty query, where no division is possible,
            // switches at 10 base rows.
            bool expr = (n > 0 && m / n > 9) || (n == 0 && m >= 10);
            plan = expr ? kPlanExpression : kPlanQueryRows;
            break;
        }
        default:
            plan = kPlanExpression;
            break;
    }
    // A column without an index keeps the base plan only if its base table may change; filtering
    // query rows always needs an index that exists.
    if (plan == kPlanBaseIndex && !has && !BaseTableMayChange(b)) plan = kPlanExpression;
    if (plan == kPlanQueryRows && !has) plan = kPlanExpression;
    return plan;
}

// On failure the reference is left unused, so IndexRefIsSet gives 0 for it. Base and fourth-kind
// tables share row numbers with the index; all other kinds get a filtered reference.
Flag16 IndexRefForColumnIndex(TableRec* t, BaseTableRec* b, int column, IndexRef* ref) {
    IndexRefInit(ref);
    if (!t || !b || TableIsServerDirect(t)) return 0;
    bool ownBase = false;
    for (int i = 0; i < t->baseCount; ++i)
        if (t->bases[i] == b) ownBase = true;
    IndexFile* f = nullptr;
    IndexColumn* c = nullptr;
    if (!ownBase || !TableIndexOf(b, column, &f, &c)) return 0;
    ref->kind = t->kind == kTableBase || t->kind == kTableFourth ? kRefDirect : kRefFiltered;
    ref->file = f;
    ref->column = c;
    ref->table = t;
    return 1;
}

// Returns 1 with a plan on the column's index, or 0 with the plan wiped, its table included, when
// an expression index is needed. In that case outCount is not written.
Flag16 IndexPlanChooseColumn(TableRec* t, BaseTableRec* b, int column, IndexRef* plan,
                             std::int32_t* outCount) {
    IndexRefInit(plan);
    plan->table = t;
    int kind = kPlanExpression;
    if (t && b && !TableIsServerDirect(t)) {
        switch (t->kind) {
            case kTableBase:
            case kTableFourth:
                kind = kPlanBaseIndex;
                break;
            case kTableJoin:
                kind = b == t->bases[t->baseCount - 1] ? kPlanBaseIndex : kPlanExpression;
                break;
            case kTableQuery: {
                std::int32_t n = TableRowCount(t);
                std::int32_t m = b->file.rowCount + b->appendedRows;
                kind = ((n > 0 && m / n > 9) || (n == 0 && m >= 10)) ? kPlanExpression : kPlanQueryRows;
                break;
            }
            default:
                break;
        }
    }
    if (kind != kPlanExpression) {
        IndexFile* f = nullptr;
        IndexColumn* c = nullptr;
        if (!TableOpenColumnIndex(b, column, 0, &f, &c)) {
            ErrClear();  // the plan falls back to an index of its own
            kind = kPlanExpression;
        } else {
            plan->file = f;
            plan->column = c;
            plan->kind = kind == kPlanBaseIndex ? kRefDirect : kRefFiltered;
        }
    }
    if (kind == kPlanExpression) {
        // Expression indexes are built from compiled conditions (TableExprIndex).
        IndexRefInit(plan);
        return 0;
    }
    if (outCount) IndexRefCount(plan, outCount);
    return 1;
}

// Expression-index cache of a table.
namespace {
// One cached index: code is the entry's own copy of the condition, freed with it. The address of
// column is handed to callers, so an entry must stay where it is until it is freed.
struct ExprIndexEntry {
    ExprIndexEntry* next;
    MemHandle code;
    int type;
    int width;
    int unique;
    IndexColumn column;
    std::int32_t entries;
    std::int64_t modTime;
    std::uint32_t counter;
};
// One file holds the trees of all the table's entries. made tells whether that file has been
// opened, so a failed attempt is repeated on the next request.
struct ExprCache {
    IndexFile file;
    bool made;
    ExprIndexEntry* entries;
};
}  // namespace

// Frees the entries, then the shared file, then the cache itself. Clearing exprCache makes a
// second call do nothing and lets TableExprIndex start afresh.
void TableExprIndexFree(TableRec* t) {
    if (!t || !t->exprCache) return;
    ExprCache* cache = static_cast<ExprCache*>(t->exprCache);
    for (ExprIndexEntry* e = cache->entries; e;) {
        ExprIndexEntry* next = e->next;
        IndexKeyClear(&e->column.key);
        if (e->code) FreeHandle(&e->code);
        std::free(e);
        e = next;
    }
    if (cache->made) IndexFileFree(&cache->file);
    std::free(cache);
    t->exprCache = nullptr;
}

namespace {

// The three text types share one key type, so equal conditions find the same entry. 0 means that
// no index can be built on such a value.
int KeyTypeOfValue(int type) {
    switch (type) {
        case kValString:
        case kValStringLit:
        case kValChar:
            return kValString;
        case kValDecimal:
        case kValInteger:
        case kValSmallInt:
        case kValDate:
        case kValLogical:
        case kValFloat:
            return type;
        default:
            return 0;
    }
}

// Looks only at base tables the condition refers to. A server table counts as changed every time,
// since its condition is indexed anew on each request.
bool EntryIsStale(TableRec* t, const ExprIndexEntry* e) {
    if (t->specialKind == 6) return true;
    for (int i = 0; i < t->baseCount; ++i) {
        BaseTableRec* b = t->bases[i];
        if (!b || !StoredExprRefersToTable(e->code, b)) continue;
        if (b->file.driverType == kDriverServer) return true;
        FileHandle data = b->edit ? b->edit->data.data : b->file.data;
        // Equal times count as stale, because a change within the same clock tick as the build
        // could not be told from an earlier one.
        if (data > 0 && FileGetModTime(data) >= e->modTime) return true;
        if (b->changeStamp > e->counter) return true;
    }
    return false;
}

void FreeEntry(ExprIndexEntry* e) {
    IndexKeyClear(&e->column.key);
    if (e->code) FreeHandle(&e->code);
    std::free(e);
}

}  // namespace

// Returns the cached index for an equal condition if it is still current, and otherwise builds it
// from every row the table delivers. The file and column handed out belong to the cache and must
// not be freed by the caller.
Flag16 TableExprIndex(TableRec* t, MemHandle condition, int unique, IndexFile** outFile,
                      IndexColumn** outColumn, std::int32_t* outCount) {
    if (!t || !condition) return 0;
    ExprCache* cache = static_cast<ExprCache*>(t->exprCache);
    if (!cache) {
        cache = static_cast<ExprCache*>(std::calloc(1, sizeof(ExprCache)));
        if (!cache) {
            ReportError(kSevError, kMsgNoMemoryForOperation);
            return 0;
        }
        t->exprCache = cache;
    }
    if (!cache->made) {
        if (!IndexFileOpen(nullptr, nullptr, 0, 1, &cache->file)) return 0;
        cache->made = true;
    }
    int type = 0, width = 0;
    char text[16];
    if (!StoredExprToText(condition, &type, &width, text, sizeof text)) {
        // Only the type is needed; a text that does not fit the buffer is no failure.
        ErrClear();
    }
    int keyType = KeyTypeOfValue(type);
    if (keyType == 0) {
        ReportError(kSevError, kMsgIndexMakeFailed);
        return 0;
    }
    // Text keys need a width from 1 to kIndexMaxKey, so 0 becomes 1. This precedes the cache
    // search, which compares widths.
    if (keyType == kValString && (width < 1 || width > kIndexMaxKey)) width = width < 1 ? 1 : kIndexMaxKey;
    ExprIndexEntry* entry = nullptr;
    for (ExprIndexEntry* e = cache->entries; e; e = e->next)
        if (e->type == keyType && e->width == width && e->unique == (unique != 0) &&
            StoredExprEqual(e->code, condition)) {
            entry = e;
            break;
        }
    if (entry && !EntryIsStale(t, entry)) {
        if (outFile) *outFile = &cache->file;
        if (outColumn) *outColumn = &entry->column;
        if (outCount) *outCount = entry->entries;
        return 1;
    }
    bool fresh = entry == nullptr;
    if (fresh) {
        entry = static_cast<ExprIndexEntry*>(std::calloc(1, sizeof(ExprIndexEntry)));
        if (!entry) {
            ReportError(kSevError, kMsgNoMemoryForOperation);
            return 0;
        }
        if (!StoredExprCopy(condition, &entry->code)) {
            std::free(entry);
            return 0;
        }
        entry->type = keyType;
        entry->width = width;
        entry->unique = unique != 0;
    }
    if (!IndexFileOpenMode(&cache->file, 2)) {
        if (fresh) FreeEntry(entry);
        return 0;
    }
    // A stale entry is rebuilt in place: its old tree and key go first, while the entry stays in
    // the list.
    if (!fresh) {
        IndexTreeDrop(&cache->file, entry->column.number);
        IndexKeyClear(&entry->column.key);
    }
    bool ok = IndexColumnCreate(&cache->file, &entry->column, keyType, width, unique) != 0;
    std::int32_t added = 0;
    if (ok && AcquireTable(t)) {
        std::int16_t end = 0;
        FetchRow(t, kFetchFirst, 0, nullptr, nullptr, &end);
        for (;;) {
            end = 0;
            Flag16 loaded = FetchRow(t, kFetchNext, 0, nullptr, nullptr, &end);
            // Only end stops the loop; a row that could not be loaded is passed over and gets no
            // entry.
            if (end) break;
            if (!loaded) continue;
            ValueCell value{};
            if (!StoredExprEvaluate(condition, &value)) {
                FreeValue(&value);
                std::memset(&value, 0, sizeof value);  // a failed evaluation counts as an empty value
                value.type = static_cast<std::uint8_t>(keyType == kValString ? kValStringLit : keyType);
                if (keyType == kValString) value.ptr = const_cast<char*>("");
            }
            bool made = MakeFieldKey(&value, &entry->column.key, -1, 0) != 0;
            FreeValue(&value);
            if (!made) {
                ReportError(kSevError, kMsgIndexMakeFailed);
                ok = false;
                break;
            }
            // The row stored is the table's own, not a base table's, which is why IndexPlanChoose
            // can use the result as a direct reference.
            entry->column.key.row = t->currentRow;
            if (IndexAddEntry(&cache->file, &entry->column, &entry->column.key)) ++added;
        }
        ReleaseTable(t);
    } else if (ok) {
        ok = false;
    }
    IndexFileClose(&cache->file);
    if (!ok) {
        if (entry->column.number) {
            IndexFileOpenMode(&cache->file, 2);
            IndexTreeDrop(&cache->file, entry->column.number);
            IndexFileClose(&cache->file);
        }
        if (fresh) {
            FreeEntry(entry);
        } else {
            // A stale entry whose rebuild failed is dropped from the cache.
            for (ExprIndexEntry** p = &cache->entries; *p; p = &(*p)->next)
                if (*p == entry) {
                    *p = entry->next;
                    break;
                }
            FreeEntry(entry);
        }
        return 0;
    }
    entry->entries = added;
    // Taken after the file is closed, so that EntryIsStale compares the data files with the
    // finished index.
    entry->modTime = FileGetModTime(cache->file.file);
    entry->counter = TableChangeCounter();
    // A new entry joins the list only now, so a failed build can free it without unlinking.
    if (fresh) {
        entry->next = cache->entries;
        cache->entries = entry;
    }
    if (outFile) *outFile = &cache->file;
    if (outColumn) *outColumn = &entry->column;
    if (outCount) *outCount = added;
    return 1;
}

// Tries the index of a plain column first and falls back to an expression index over the table's
// rows. A private index skips the first attempt.
Flag16 IndexPlanChoose(TableRec* t, MemHandle condition, int privateIndex, int noColumnIndex, IndexRef* plan,
                       std::int32_t* outCount) {
    IndexRefInit(plan);
    plan->table = t;
    BaseTableRec* b = nullptr;
    int column = -1;
    if (!privateIndex && !noColumnIndex && !TableIsServerDirect(t) &&
        StoredExprColumnRef(condition, &b, &column)) {
        if (IndexPlanChooseColumn(t, b, column, plan, outCount)) return 1;
        // The failed attempt has wiped the plan, so the table is set again.
        plan->table = t;
    }
    IndexFile* f = nullptr;
    IndexColumn* c = nullptr;
    std::int32_t count = 0;
    if (!TableExprIndex(t, condition, privateIndex, &f, &c, &count)) {
        IndexRefInit(plan);
        return 0;
    }
    plan->kind = kRefDirect;
    plan->file = f;
    plan->column = c;
    plan->table = t;
    if (outCount) *outCount = count;
    return 1;
}

// As IndexPlanChoose, but only names the plan. A condition that is not a plain column has no
// column index, hence kPlanNone when one is required.
int IndexPlanKind(TableRec* t, MemHandle condition, int noColumnIndex, int requireIndex, int* outHasIndex) {
    if (outHasIndex) *outHasIndex = 0;
    BaseTableRec* b = nullptr;
    int column = -1;
    if (noColumnIndex || TableIsServerDirect(t) || !StoredExprColumnRef(condition, &b, &column))
        return requireIndex ? kPlanNone : kPlanExpression;
    return IndexPlanKindForColumn(t, b, column, noColumnIndex, requireIndex, outHasIndex);
}
