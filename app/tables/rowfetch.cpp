// Row fetch and row status.
#include "tables/rowfetch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/apprec.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tables/indexref.h"
#include "tables/queryrowids.h"
#include "tables/rowedit.h"
#include "tables/searchcursor.h"
#include "tables/tabledef.h"
#include "tables/tablerec.h"

// TableActivityFlag lives with the frame (frame/frame_min.h).

namespace {

// The object base number counts from 1, and zero or a number past the bases falls back to the last
// one. With three base tables, 2 gives index 1 while 0 or 7 gives index 2. A table with no bases
// gives -1, so callers need at least one.
int ObjectBaseIndex(const TableRec* t) {
    int n = t->objectBase;
    if (n <= 0 || n > t->baseCount) n = t->baseCount;
    return n - 1;
}

// Compares record addresses, so b must be the very record this table holds; -1 when it is not
// among them.
int BaseIndexOf(const TableRec* t, const BaseTableRec* b) {
    for (int i = 0; i < t->baseCount; ++i)
        if (t->bases[i] == b) return i;
    return -1;
}

// Follows the join steps from the last base table to the first.
bool LoadJoinSteps(TableRec* t) {
    // The caller must have loaded the last base table's row first, since the first step run takes
    // its key from that row's buffers. With three base tables the steps run as 1, then 0, and a
    // failing step ends the walk.
    for (int i = t->baseCount - 2; i >= 0; --i) {
        JoinStep& s = t->joinSteps[i];
        if (!s.b || !s.a || s.columnB < 0 || s.columnB >= s.b->columnCount) return false;
        IndexRef* ref = &s.refA;
        if (!ref->openFile && !IndexRefOpen(ref)) return false;
        // The key is built with the sort check of the index file it will be sought in; without an
        // open file the check is 0.
        std::uint16_t sortCheck = ref->openFile ? IndexFileSortCrc(ref->openFile) : 0;
        const ColumnDesc& cb = s.b->columns[s.columnB];
        bool ok = MakeFieldKey(&cb.cell, &s.search, cb.decimals, sortCheck) &&
                  IndexRefSeek(ref, kSeekFind, &s.search, &s.found);
        // The found index entry gives the row of the table on the other side of the step, and
        // loading it fills the buffers that a step further down can take its key from.
        if (ok) ok = BaseTableLoadRow(s.a, s.found.row) != 0;
        IndexRefClose(ref);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// Empties the column values of every base table but leaves the columns themselves in place. A base
// without a column array is passed over.
void TableClearRowBuffers(TableRec* t) {
    for (int i = 0; i < t->baseCount; ++i) {
        BaseTableRec* b = t->bases[i];
        if (!b) continue;
        for (int c = 0; b->columns && c < b->columnCount; ++c) {
            ValueCell& cell = b->columns[c].cell;
            // The type is kept across the clearing so that the empty cell still says what kind of
            // column it belongs to.
            std::uint8_t type = cell.type;
            ClearValue(&cell);
            cell.type = type;
        }
    }
}

// Judged by the first base table alone; queries are ruled out whatever their base is.
Flag16 TableIsServerDirect(const TableRec* t) {
    if (!t || t->kind == kTableQuery || t->baseCount < 1 || !t->bases[0]) return 0;
    return t->bases[0]->file.driverType == kDriverServer;
}

// Returns 1 when the pending edit settles the row, with outPresent telling whether the row is
// there; 0 means the caller must read the base file itself. outPresent may be set even when
// loading the changed record then fails, so it counts only together with a return of 1.
Flag16 BaseTableEditRow(BaseTableRec* b, std::int32_t row, std::int16_t* outPresent) {
    if (!b || !b->edit || b->bypassEdit) return 0;
    PendingEdit* e = b->edit;
    if (!e->index || !e->indexColumn || !e->key.bytes) return 0;
    bool noColumns = b->columnCount == 0;
    std::uint8_t kind = 0;
    std::int32_t record = 0;
    // The row just added is its own first entry: no look-up.
    if (!noColumns && row > 0 && e->lastAddedRow == row) {
        kind = e->lastAddedKind;
        record = e->lastAddedValue;
    } else if (!EditRowMapFind(e, row, noColumns ? kEditObjectLookup : 1, &kind, &record, 0)) {
        return 0;
    }
    Flag16 result = 0;
    // A base without columns is looked up for its object entries, one with columns for its row
    // entries, and the two use different kinds. A kind outside the matching group leaves the
    // result 0.
    if (noColumns && (kind == kEditObjectWritten || kind == kEditObjectDeleted)) {
        if (outPresent) *outPresent = kind == kEditObjectWritten;
        result = 1;
    } else if (!noColumns && (kind == kEditWritten || kind == kEditAdded || kind == kEditDeleted)) {
        if (outPresent) *outPresent = kind != kEditDeleted;
        result = 1;
        // A deleted row is settled without reading anything. A written or added one has its values
        // in the edit's own data file, at the record the index named, and they are loaded into the
        // base's columns.
        if (kind != kEditDeleted) {
            e->recordPos = record;
            if (BaseFileOpen(nullptr, &e->data, 1)) {
                if (!BaseFileLoadRow(&e->data, b->columns, record)) result = 0;
                BaseFileClose(&e->data);
            } else {
                result = 0;
            }
        }
    }
    return result;
}

// Asks the pending edit first, then the made-so-far range of a working table, and last the base
// file. The order matters: the base file may still hold the old values of a row that the edit has
// changed or deleted.
Flag16 BaseTableLoadRow(BaseTableRec* b, std::int32_t row) {
    if (!b) return 0;
    std::int16_t present = 0;
    if (b->edit && !b->bypassEdit) {
        Flag16 r = BaseTableEditRow(b, row, &present);
        if (r) {
            // The object column and the row id read the base's current row.
            if (present) b->file.currentRow = row;
            // A row the edit has deleted ends here as not loaded; going on would bring its old
            // values back from the base file.
            return present ? 1 : 0;
        }
    }
    // A working table (cosmetic, layout) keeps no row data: a row is there while
    // it lies within the rows made so far.
    if (b->columnCount == 0 && b->file.driverType == kDriverNone && row >= 1 &&
        row <= b->file.rowCount + b->appendedRows) {
        // With 10 rows in the file and 2 appended, rows 1 to 12 are found here, and row 13 goes on
        // to the general load below.
        b->file.currentRow = row;
        return 1;
    }
    return BaseFileLoadRow(&b->file, b->columns, row);
}

// Moves currentRow and loads that row into the base tables' buffers, returning nonzero only when a
// row was loaded. Position 0 stands before the first row and count + 1 after the last. With 10
// rows and currentRow 10, a next move gives 11, leaves the position there, sets outEnd and returns
// 0.
Flag16 FetchRow(TableRec* t, int mode, std::int32_t rowNumber, std::int32_t* outRowId,
                std::int16_t* outSelected, std::int16_t* outEnd) {
    if (!t) return 0;
    // A live view finds its rows again when its tables changed (TableRowCount does).
    std::int32_t count = TableRowCount(t);
    TableActivityFlag = 1;
    if (outRowId) *outRowId = 0;
    if (outSelected) *outSelected = 0;
    if (outEnd) *outEnd = 0;
    std::int32_t row = t->currentRow;
    switch (mode) {
        case kFetchNext:
            row = t->currentRow + 1;
            break;
        case kFetchPrev:
            row = t->currentRow - 1;
            break;
        // First and last move to the places outside the rows, not onto a row: they return 0 with
        // outEnd set and keep the row buffers as they were. A caller that wants the first row's
        // values asks for row 1.
        case kFetchFirst:
            row = 0;
            break;
        case kFetchLast:
            row = count + 1;
            break;
        case kFetchRow:
            row = rowNumber;
            break;
        // Any other mode loads the current row again.
        default:
            break;
    }
    if (row <= 0) {
        t->currentRow = 0;
        if (outEnd) *outEnd = 1;
        if (mode != kFetchFirst) TableClearRowBuffers(t);
        return 0;
    }
    // For memory rows the count does not bound the read; the load itself decides whether the row
    // exists.
    bool memoryRows = t->baseCount > 0 && t->bases[0] && t->bases[0]->file.driverType == kDriverMemory;
    if (row > count && !memoryRows) {
        t->currentRow = count + 1;
        if (outEnd) *outEnd = 1;
        if (mode != kFetchLast) TableClearRowBuffers(t);
        return 0;
    }
    // The position is set before the load, so a deleted row still becomes the current one. The
    // next move then steps past it, and outEnd stays 0 to tell a gap from the end.
    t->currentRow = row;
    // Memory rows are read past their count: a row that is not there is the end.
    auto missing = [&]() -> Flag16 {
        if (memoryRows && row > count) {
            t->currentRow = count + 1;
            if (outEnd) *outEnd = 1;
        }
        TableClearRowBuffers(t);
        return 0;
    };
    Flag16 result = 0;
    std::int32_t record[kMaxBaseTables] = {};
    // Rows of such a table are numbered as the rows of its last base table; the other base rows
    // are found from it through the join steps.
    if (t->joinByIndex) {
        BaseTableRec* last = t->bases[t->baseCount - 1];
        result = BaseTableLoadRow(last, row);
        if (result && t->baseCount > 1) result = LoadJoinSteps(t) ? 1 : 0;
        if (!result) return missing();
    } else {
        if (TableReadsRowIds(t)) {
            // One record holds a row id for each base table, in the order of the bases, and every
            // one of them must load for the row to count as loaded.
            if (!QueryRowIdRead(t, row, record)) return missing();
            for (int i = 0; i < t->baseCount; ++i) {
                result = BaseTableLoadRow(t->bases[i], record[i]);
                if (!result) break;
            }
        } else {
            // Only a join or query may have more than one base table; others read the first.
            result = t->baseCount > 0 ? BaseTableLoadRow(t->bases[0], row) : 0;
        }
        if (!result) {
            // A row asked for by number that a server table cannot give is taken as the end,
            // unless the pending edit answers for it. So a row deleted in the edit is a gap in a
            // walk and does not stop it.
            if (!TableReadsRowIds(t) && TableIsServerDirect(t) && outEnd && mode == kFetchRow) {
                std::int16_t present = 0;
                if (!BaseTableEditRow(t->bases[0], row, &present)) *outEnd = 1;
            }
            return missing();
        }
    }
    // The id is the row of the base table that carries the objects, for a join the current row of
    // the last base, and otherwise the table's own row number.
    std::int32_t id = t->currentRow;
    if (TableReadsRowIds(t))
        id = record[ObjectBaseIndex(t)];
    else if (t->kind == kTableJoin)
        id = t->bases[t->baseCount - 1]->file.currentRow;
    if (outRowId) *outRowId = id;
    // The selection is asked with the base row id, not with the row number of the join or query.
    if (outSelected) *outSelected = TableSelectionHasRow(t, id);
    return result;
}

// Looks up the file reader once so that RowScanNext need not do so for each row. Whenever the
// short way does not fit, base stays null and each row goes through FetchRow.
void RowScanStart(RowScan* s, TableRec* t) {
    *s = RowScan{};
    s->table = t;
    // A plain table read from its one file; anything else goes through FetchRow.
    if (!t || t->kind != kTableBase || t->joinByIndex || t->baseCount < 1 || !t->bases[0]) return;
    BaseTableRec* b = t->bases[0];
    const int type = b->file.driverType;
    if (type == kDriverNone || type == kDriverMemory) return;
    s->read = BaseFileReader(&b->file);
    if (s->read) s->base = b;
}

// The caller gives the row numbers itself, from 1 up. A return of 0 with end still 0 is a row that
// could not be loaded, such as a deleted one, and the scan should go on to the next.
Flag16 RowScanNext(RowScan* s, std::int32_t row, std::int16_t* end) {
    TableRec* t = s->table;
    BaseTableRec* b = s->base;
    *end = 0;
    // A table opened again between two rows of a walk has a base of its own.
    if (b && (t->baseCount < 1 || t->bases[0] != b)) {
        RowScanStart(s, t);
        b = s->base;
    }
    // An edit or a row cache may have come since the start: those rows take the long way.
    if (!b || (b->edit && !b->bypassEdit) || b->file.rowCache || row < 1) {
        // FetchRow is given no place for its end flag here, so the end is found from the row count
        // beforehand.
        if (!t || row > TableRowCount(t)) {
            *end = 1;
            return 0;
        }
        return FetchRow(t, kFetchRow, row, nullptr, nullptr, nullptr);
    }
    // With 10 rows in the file and 2 appended, row 12 is still read and row 13 is the end.
    if (row > b->file.rowCount + b->appendedRows) {
        *end = 1;
        return 0;
    }
    TableActivityFlag = 1;
    // The short way sets the same position and activity flag as FetchRow, since other code reads
    // the table's current row after the scan step.
    t->currentRow = row;
    Flag16 result = BaseFileReadRowWith(s->read, &b->file, b->columns, row);
    // The buffers are emptied after a failed read so that values of the row before are not taken
    // for this one.
    if (!result) TableClearRowBuffers(t);
    return result;
}

// Gives the row in the base table that carries the objects. The values -1 and -2 pass through
// unchanged, a table without row ids keeps its own numbering, and 0 means that no row was found.
std::int32_t TableObjectRowOf(TableRec* t, std::int32_t row) {
    if (row == -1 || row == -2) return row;
    if (!t || t->kind < kTableBase || t->kind > kTableFourth) return 0;
    if (!TableReadsRowIds(t)) return row;
    std::int32_t record[kMaxBaseTables] = {};
    if (!QueryRowIdRead(t, row, record)) return 0;
    return record[ObjectBaseIndex(t)];
}

// The same mapping for a base table of the caller's choice. If that base is not part of a row-id
// table the answer is 0, but for a table without row ids the base is not looked at.
std::int32_t TableBaseRowOf(TableRec* t, std::int32_t row, BaseTableRec* b) {
    if (row == -1 || row == -2) return row;
    if (!t || t->kind < kTableBase || t->kind > kTableFourth) return 0;
    if (!TableReadsRowIds(t)) return row;
    int i = BaseIndexOf(t, b);
    if (i < 0) return 0;
    std::int32_t record[kMaxBaseTables] = {};
    if (!QueryRowIdRead(t, row, record)) return 0;
    return record[i];
}

// Reads the row-id file in large pieces as far as it can and leaves the rest to TableBaseRowOf, so
// every one of the count places in out is filled whichever way fails.
void TableBaseRowsOf(TableRec* t, std::int32_t first, std::int32_t count, BaseTableRec* b,
                     std::int32_t* out) {
    std::int32_t done = 0;
    const int i = t && TableReadsRowIds(t) && first >= 1 ? BaseIndexOf(t, b) : -1;
    // A query's row ids are read in pieces of many records, each record as QueryRowIdRead decodes it.
    if (i >= 0 && t->rowIdFile > 0 && FileOpen(t->rowIdFile, kFileAccessRead, nullptr) >= 0) {
        // A record is one 4-byte id for each base table. With three bases, row 5 starts at byte
        // 48, and the id of the second base lies at byte 52.
        const std::int32_t stride = t->baseCount * 4;
        const std::int64_t off = static_cast<std::int64_t>(first - 1) * stride;
        constexpr std::int32_t kPieceRows = 4096;
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(kPieceRows) * stride);
        bool ok = off <= 0x7FFFFFFF && FileSeek(t->rowIdFile, static_cast<std::int32_t>(off), 0) == off;
        while (ok && done < count) {
            std::int32_t n = std::min(count - done, kPieceRows);
            // Rows whose record starts past the 31-bit offsets are left to the single read.
            const std::int64_t last = off + static_cast<std::int64_t>(done + n - 1) * stride;
            // Rounds up the number of rows to drop so that the last record left starts within the
            // limit. If it started 30 bytes past with a stride of 12, three rows are dropped and
            // the new last one starts 6 bytes below it.
            if (last > 0x7FFFFFFF) n -= static_cast<std::int32_t>((last - 0x7FFFFFFF + stride - 1) / stride);
            if (n <= 0) break;
            const std::int32_t got = FileRead(t->rowIdFile, buf.data(), n * stride);
            // Only whole records count; one cut short by the end of the read is read again singly
            // below.
            const std::int32_t whole = got > 0 ? got / stride : 0;
            for (std::int32_t r = 0; r < whole; ++r) {
                const std::uint8_t* p = &buf[static_cast<std::size_t>(r) * stride + 4u * i];
                out[done + r] = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                    (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
            }
            done += whole;
            // After a short read the file position no longer matches done, so the piecewise
            // reading stops.
            ok = whole == n;
        }
        FileClose(t->rowIdFile);
    }
    for (; done < count; ++done) out[done] = TableBaseRowOf(t, first + done, b);
}

int BaseTableOwnerKind(const BaseTableRec* b) {
    return b && b->owner ? b->owner->specialKind : 0;
}

// Only tables with exactly one base are considered; a join or query over several gives 0 even if
// one of them has an edit.
Flag16 TableHasPendingEdit(const TableRec* t) {
    return t && t->baseCount == 1 && t->bases[0] && t->bases[0]->edit ? 1 : 0;
}

// Gives the base that carries the objects and the row it stands on, without loading anything.
// outBase is left untouched when the table has no bases.
std::int32_t TableCurrentBase(TableRec* t, BaseTableRec** outBase) {
    if (!t || t->baseCount < 1) return 0;
    BaseTableRec* b = t->bases[ObjectBaseIndex(t)];
    if (outBase) *outBase = b;
    return b ? b->file.currentRow : 0;
}

// The reverse of TableBaseRowOf. A stored join is followed through its indexes, a query through
// its row-id index, and a table with rows of its own gives the row back as it is.
std::int32_t TableFindDerivedRow(TableRec* t, std::int32_t baseRow, BaseTableRec* b) {
    if (!t || t->kind < kTableBase || t->kind > kTableFourth) return 0;
    if (t->kind == kTableBase || t->kind == kTableFourth) return baseRow;
    if (t->kind == kTableJoin && !t->viewLive) {
        // A join's rows are numbered like those of its last base, so a row of that base needs no
        // search.
        if (!b || b == t->bases[t->baseCount - 1]) return baseRow;
        int i = BaseIndexOf(t, b);
        if (i < 0) return baseRow;
        std::int32_t current = baseRow;
        // Goes the opposite way to LoadJoinSteps: each step loads the row on its a side, seeks its
        // value in the index of the b side and takes the row found on to the next step. From the
        // first of three bases, steps 0 and 1 run.
        for (int step = i; step < t->baseCount - 1; ++step) {
            JoinStep& s = t->joinSteps[step];
            if (!BaseFileOpen(s.a, &s.a->file, 1)) return 0;
            bool ok = BaseTableLoadRow(s.a, current) != 0;
            if (ok) ok = IndexRefOpen(&s.refB) != 0;
            if (ok) {
                const ColumnDesc& ca = s.a->columns[s.columnA];
                std::uint16_t sortCheck = s.refB.openFile ? IndexFileSortCrc(s.refB.openFile) : 0;
                ok = MakeFieldKey(&ca.cell, &s.search, ca.decimals, sortCheck) &&
                     IndexRefSeek(&s.refB, kSeekFind, &s.search, &s.found);
                if (ok) current = s.found.row;
                IndexRefClose(&s.refB);
            }
            // The file opened for this step is closed on both outcomes, before a failed step
            // returns.
            BaseFileClose(&s.a->file);
            if (!ok) return 0;
        }
        return current;
    }
    // Query result: look the base row up in the query's row-id index. A live
    // view finds its rows first, which makes a new index.
    if (baseRow < 1 || TableRowCount(t) < 1) return 0;
    int i = b ? BaseIndexOf(t, b) : ObjectBaseIndex(t);
    if (i < 0) return 0;
    return QueryRowIdLookup(t, i, baseRow);
}

// For a query over a single owned base it is the owner that is positioned and loaded, while the
// query's own current row stays where it was. Any other table is positioned itself, on the derived
// row.
Flag16 FetchRowByBaseRow(TableRec* t, std::int32_t baseRow) {
    if (!t) return 0;
    if (t->kind == kTableQuery && t->baseCount == 1 && t->bases[0] && t->bases[0]->owner) {
        TableRec* source = t->bases[0]->owner;
        std::int32_t row = baseRow;
        if (source->kind == kTableQuery) row = TableFindDerivedRow(source, baseRow, t->bases[0]);
        return FetchRow(source, kFetchRow, row, nullptr, nullptr, nullptr);
    }
    return FetchRow(t, kFetchRow, TableFindDerivedRow(t, baseRow, nullptr), nullptr, nullptr, nullptr);
}

namespace {
SavedTablePos* FindSaved(AppRec* app, TableRec* t) {
    for (SavedTablePos* p = app->savedPositions; p; p = p->next)
        if (p->table == t) return p;
    return nullptr;
}
}  // namespace

// Reaching the end is not a failure: the move returns 1 and leaves endOfTable set. The table stays
// acquired from here until the move is done, and each way out after that releases it.
Flag16 FetchStatementMoveTable(TableRec* t, int mode, std::int32_t n) {
    if (!AcquireTable(t)) return 0;
    AppRec* app = GetRunMode() == 2 ? RunningApp() : nullptr;
    SavedTablePos* node = nullptr;
    if (app) {
        node = FindSaved(app, t);
        if (!node) {
            node = static_cast<SavedTablePos*>(std::calloc(1, sizeof(SavedTablePos)));
            if (!node) {
                ReportError(kSevError, kMsgNoMemoryForOperation);
                ReleaseTable(t);
                return 0;
            }
            node->table = t;
            SavedTablePos** tail = &app->savedPositions;
            while (*tail) tail = &(*tail)->next;
            *tail = node;
            // An application's first move in a table has no place to go on from, so next starts at
            // the first row and previous at the last.
            if (mode == kFetchNext) mode = kFetchFirst;
            if (mode == kFetchPrev) mode = kFetchLast;
        } else if ((mode == kFetchNext || mode == kFetchPrev) && node->row != t->currentRow) {
            FetchRow(t, kFetchRow, node->row, nullptr, nullptr, nullptr);
        }
    }
    std::int16_t end = 0;
    Flag16 loaded = 0;
    switch (mode) {
        case kFetchFirst:
            // Row 1 may be deleted, so the walk goes on until a row loads or the end comes. If
            // rows 1 and 2 are deleted, it stops on row 3.
            loaded = FetchRow(t, kFetchRow, 1, nullptr, nullptr, &end);
            while (!loaded && !end) loaded = FetchRow(t, kFetchNext, 0, nullptr, nullptr, &end);
            break;
        case kFetchLast:
            // In an empty table this asks for row 0, which sets the end at once and keeps the loop
            // from running.
            loaded = FetchRow(t, kFetchRow, TableRowCount(t), nullptr, nullptr, &end);
            while (!loaded && !end) loaded = FetchRow(t, kFetchPrev, 0, nullptr, nullptr, &end);
            break;
        case kFetchNext:
        case kFetchPrev:
            do {
                loaded = FetchRow(t, mode, 0, nullptr, nullptr, &end);
            } while (!loaded && !end);
            break;
        default:
            loaded = FetchRow(t, kFetchRow, n, nullptr, nullptr, &end);
            break;
    }
    t->endOfTable = static_cast<std::uint8_t>(end != 0);
    Flag16 result = 1;
    // Only a row asked for by number can get here, since the other moves go on until they have a
    // row or the end.
    if (!loaded && !end) {
        ReportError(kSevError, kMsgFetchNoRow);
        result = 0;
    }
    ReleaseTable(t);
    // Kept even after a failed or ended move, so that the application's next move goes on from
    // where this one stopped, although other code may move the table in between.
    if (node) node->row = t->currentRow;
    return result;
}

// Only notes the table and its row; the table is not held, so it must still be open when the
// position is restored.
void RowPositionSave(RowPosition* record, TableRec* t) {
    record->link = nullptr;
    record->table = t;
    record->row = t ? t->currentRow : 0;
}

// The result tells whether the table could be acquired, not whether the row loaded. A saved row of
// 0 puts the table back before its first row.
Flag16 RowPositionRestore(RowPosition* record) {
    Flag16 ok = AcquireTable(record->table);
    if (ok) {
        FetchRow(record->table, kFetchRow, record->row, nullptr, nullptr, nullptr);
        ReleaseTable(record->table);
    }
    return ok;
}

// Puts each table in the running application's list back on its saved row. A table that cannot be
// acquired is passed over and its entry stays.
void ReacquireAppTables() {
    AppRec* app = RunningApp();
    if (!app) return;
    for (SavedTablePos* p = app->savedPositions; p; p = p->next) {
        TableRec* t = static_cast<TableRec*>(p->table);
        if (AcquireTable(t)) {
            FetchRow(t, kFetchRow, p->row, nullptr, nullptr, nullptr);
            ReleaseTable(t);
        }
    }
}

// The list holds bare table pointers that ReacquireAppTables follows, so a table's entry has to go
// before the table does. Walking by the address of the link lets the first entry be removed like
// any other.
void AppTablePositionsForget(TableRec* t) {
    // Only the running application's list is reachable here.
    AppRec* app = RunningApp();
    if (!app) return;
    SavedTablePos** p = &app->savedPositions;
    while (*p) {
        if ((*p)->table == t) {
            SavedTablePos* gone = *p;
            *p = gone->next;
            std::free(gone);
        } else {
            p = &(*p)->next;
        }
    }
}

// The buffer holds an empty string for a null object or a kind without a name, such as 11 or 12;
// longer names are cut to size.
void ObjectKindText(const MapObject* object, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = 0;
    if (!object) return;
    int id = 0;
    switch (object->kind) {
        case 1:
            id = kMsgObjPoint;
            break;
        case 2:
            id = kMsgObjLine;
            break;
        case 3:
            id = kMsgObjArc;
            break;
        case 4:
            id = kMsgObjPolyline;
            break;
        case 5:
            id = kMsgObjRegion;
            break;
        case 6:
            id = kMsgObjText;
            break;
        case 7:
            id = kMsgObjRectangle;
            break;
        case 8:
            id = kMsgObjRoundedRectangle;
            break;
        case 9:
            id = kMsgObjEllipse;
            break;
        case 10:
            id = kMsgObjFrame;
            break;
        case 13:
            id = kMsgObjMultipoint;
            break;
        case 14:
            id = kMsgObjCollection;
            break;
        default:
            return;
    }
    StrCopyBounded(buffer, LoadResString(id), size);
}

Flag16 FetchStatementMove(const char* alias, int mode, std::int32_t n) {
    TableRec* t = TableMinFind(alias);
    if (!t) {
        ReportError(kSevError, kMsgEngineTableNotOpen, alias);
        return 0;
    }
    return FetchStatementMoveTable(t, mode, n);
}

// The row is the one the base already stands on, fetched through the table that owns it. The text
// is emptied first, so it is also empty when the fetch fails.
Flag16 ObjectRefValid(BaseTableRec* b, char* outKindText, std::size_t size, MapObject* outObject) {
    if (outKindText && size) outKindText[0] = 0;
    if (!b || !b->owner) return 0;
    SearchCursor cursor;
    if (!SearchCursorOpen(&cursor, b->owner)) {
        SearchCursorClose(&cursor);
        return 0;
    }
    MapObject object;
    InitMapObject(&object, kObjNone);
    // Object data is asked for only if the caller wants the name or the object; otherwise the
    // fetch just tells whether there is one.
    bool wantData = outObject || (outKindText && size);
    Flag16 ok = SearchCursorFetch(&cursor, b->file.currentRow, wantData ? 1 : 0, &object, nullptr);
    if (ok) {
        ObjectKindText(&object, outKindText, size);
        // The caller gets a copy of its own because the fetched object's data is freed below.
        if (outObject && !ObjCopy(&object, outObject)) ok = 0;
    }
    ObjFreeData(&object);
    SearchCursorClose(&cursor);
    return ok;
}
