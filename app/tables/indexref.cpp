// Index references, scan plans and the expression-index cache.
#include "tables/indexref.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "kestrel/expr.h"
#include "tables/colindex.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tables/rowfetch.h"
#include "tables/tablerec_min.h"

void IndexRefInit(IndexRef* ref) { std::memset(ref, 0, sizeof *ref); }

Flag16 IndexRefIsSet(const IndexRef* ref) { return ref && ref->kind != kRefUnused; }

Flag16 IndexRefOpen(IndexRef* ref) {
    if (!ref || !ref->file || !ref->column) return 0;
    if (ref->openCount > 0) {
        ++ref->openCount;
        return 1;
    }
    if (!IndexFileOpenMode(ref->file, 1)) return 0;  // left closed: a later open tries again
    ref->openFile = ref->file;
    ref->openColumn = ref->column;
    ref->openCount = 1;
    return 1;
}

Flag16 IndexRefClose(IndexRef* ref) {
    if (!ref || ref->openCount == 0) return 0;
    if (--ref->openCount > 0) return 1;
    Flag16 ok = IndexFileClose(ref->openFile);
    ref->openFile = nullptr;
    ref->openColumn = nullptr;
    return ok;
}

namespace {

BaseTableRec* OwnerOf(const IndexRef* ref) { return ref->openFile ? ref->openFile->owner : nullptr; }

// Whether the current entry's row has a row in the reference's table.
bool Belongs(IndexRef* ref) {
    std::int32_t row = ref->openColumn->key.row;
    return row != 0 && TableFindDerivedRow(ref->table, row, OwnerOf(ref)) != 0;
}

bool StepUntilBelongs(IndexRef* ref, bool forward) {
    IndexFile* f = ref->openFile;
    IndexColumn* c = ref->openColumn;
    for (;;) {
        if (!(forward ? IndexNextEntry(f, c, nullptr) : IndexPrevEntry(f, c, nullptr))) return false;
        if (Belongs(ref)) return true;
    }
}

bool KeyEquals(IndexColumn* c, const IndexKey* key) {
    IndexKey probe{};
    if (!IndexKeyInit(&probe, c->key.cell.type, c->key.width)) return false;
    int truncated = 0;
    bool eq = IndexKeyFromField(&probe, key, &truncated) && !truncated && IndexKeyEncode(&probe, nullptr) &&
              std::memcmp(probe.bytes, c->key.bytes, c->key.width) == 0;
    IndexKeyClear(&probe);
    return eq;
}

Flag16 FilteredSeek(IndexRef* ref, int mode, IndexKey* key) {
    IndexFile* f = ref->openFile;
    IndexColumn* c = ref->openColumn;
    switch (mode) {
        case kSeekFind: {
            if (!key) return 0;
            if (!IndexFindEntry(f, c, key)) return 0;
            if (!Belongs(ref) && !StepUntilBelongs(ref, true)) return 0;
            return KeyEquals(c, key) ? 1 : 0;
        }
        case kSeekNext:
        case kSeekNextEqual: {
            if (!StepUntilBelongs(ref, true)) return 0;
            return mode == kSeekNextEqual && key ? (KeyEquals(c, key) ? 1 : 0) : 1;
        }
        case kSeekPrev:
        case kSeekPrevEqual: {
            if (!StepUntilBelongs(ref, false)) return 0;
            return mode == kSeekPrevEqual && key ? (KeyEquals(c, key) ? 1 : 0) : 1;
        }
        case kSeekNextDistinct:
            if (!IndexNextDistinct(f, c, nullptr)) return 0;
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
        case kSeekWind: return IndexSeek(f, c, nullptr, mode, nullptr);
        case kSeekFindLast: {
            if (!key) return 0;
            if (IndexFindLastEntry(f, c, key)) {
                if (Belongs(ref)) return 1;
                if (StepUntilBelongs(ref, false) && KeyEquals(c, key)) return 1;
                StepUntilBelongs(ref, true);
                return 0;
            }
            StepUntilBelongs(ref, true);
            return 0;
        }
        default: return 0;
    }
}

}  // namespace

Flag16 IndexRefSeek(IndexRef* ref, int mode, IndexKey* key, IndexKey* outKey) {
    if (!ref || !ref->openFile || !ref->openColumn) return 0;
    Flag16 ok;
    if (ref->kind == kRefFiltered) {
        ok = FilteredSeek(ref, mode, key);
        if (ok && outKey) ok = IndexKeyFromField(outKey, &ref->openColumn->key, nullptr);
    } else {
        ok = IndexSeek(ref->openFile, ref->openColumn, outKey, mode, key);
        if (ok && outKey && (mode == kSeekFind || mode == kSeekFindLast)) outKey->row = ref->openColumn->key.row;
    }
    if (ok && outKey && (ref->kind == kRefDerived || ref->kind == kRefFiltered) && ref->table)
        outKey->row = TableFindDerivedRow(ref->table, outKey->row, OwnerOf(ref));
    return ok;
}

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

Flag16 IndexRefMakeKey(const IndexRef* ref, IndexKey* key) {
    if (!ref || !ref->column) return 0;
    return IndexKeyInit(key, ref->column->key.cell.type, ref->column->key.width);
}

int IndexPlanKindForColumn(TableRec* t, BaseTableRec* b, int column, int noColumnIndex, int requireIndex,
                           int* outHasIndex) {
    bool has = b && column >= 0 && column < b->columnCount && b->columns[column].index;
    if (outHasIndex) *outHasIndex = has;
    if (requireIndex && !has) return kPlanNone;
    if (noColumnIndex || !t || !b || TableIsServerDirect(t)) return kPlanExpression;
    int plan = kPlanExpression;
    switch (t->kind) {
        case kTableBase:
        case kTableFourth: plan = kPlanBaseIndex; break;
        case kTableJoin: plan = b == t->bases[t->baseCount - 1] ? kPlanBaseIndex : kPlanExpression; break;
        case kTableQuery: {
            std::int32_t n = TableRowCount(t);
            std::int32_t m = b->file.rowCount + b->appendedRows;
            bool expr = (n > 0 && m / n > 9) || (n == 0 && m >= 10);
            plan = expr ? kPlanExpression : kPlanQueryRows;
            break;
        }
        default: plan = kPlanExpression; break;
    }
    if (plan == kPlanBaseIndex && !has && !BaseTableMayChange(b)) plan = kPlanExpression;
    if (plan == kPlanQueryRows && !has) plan = kPlanExpression;
    return plan;
}

Flag16 IndexPlanChooseColumn(TableRec* t, BaseTableRec* b, int column, IndexRef* plan, std::int32_t* outCount) {
    IndexRefInit(plan);
    plan->table = t;
    int kind = kPlanExpression;
    if (t && b && !TableIsServerDirect(t)) {
        switch (t->kind) {
            case kTableBase:
            case kTableFourth: kind = kPlanBaseIndex; break;
            case kTableJoin: kind = b == t->bases[t->baseCount - 1] ? kPlanBaseIndex : kPlanExpression; break;
            case kTableQuery: {
                std::int32_t n = TableRowCount(t);
                std::int32_t m = b->file.rowCount + b->appendedRows;
                kind = ((n > 0 && m / n > 9) || (n == 0 && m >= 10)) ? kPlanExpression : kPlanQueryRows;
                break;
            }
            default: break;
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
struct ExprCache {
    IndexFile file;
    bool made;
    ExprIndexEntry* entries;
};
}  // namespace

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
