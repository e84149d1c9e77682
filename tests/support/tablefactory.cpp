// Tables made in memory for tests and benchmarks, over the records and the
// registry of tables/tablerec.h.
#include "tests/support/tablefactory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "core/strings.h"
#include "tables/observe.h"
#include "tables/opentables.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {
// Tables opened by MinTableOpen, oldest first. Those from TableMinNew are not listed, so
// MinTableCloseAll leaves them alone.
std::vector<TableRec*> gMinTables;

bool ColumnInRange(BaseTableRec* b, int column) {
    return b && b->columns && column >= 0 && column < b->columnCount;
}
}  // namespace

BaseTableRec* BaseTableMinNew(const char* alias) {
    return BaseTableNew(alias);
}

// The record is registered at once, so release it with TableMinFree, which also takes it out of
// the registry.
TableRec* TableMinNew(const char* alias, int kind) {
    TableRec* t = static_cast<TableRec*>(std::calloc(1, sizeof(TableRec)));
    if (!t) return nullptr;
    if (alias) StrCopyBounded(t->alias, alias, sizeof t->alias);
    t->kind = static_cast<std::uint8_t>(kind);
    t->live = 1;
    TableRegistryAppend(t);
    return t;
}

// A full table ignores the call silently. A base added to several tables keeps the first one as
// its owner.
void TableMinAddBase(TableRec* t, BaseTableRec* b) {
    if (!t || !b || t->baseCount >= kMaxBaseTables) return;
    t->bases[t->baseCount++] = b;
    if (!b->owner) b->owner = t;
}

// The registry entry goes before the memory does, so the registry never points at a freed record.
// The base tables are not passed to BaseTableFree here.
void TableMinFree(TableRec* t) {
    if (!t) return;
    TableExprIndexFree(t);
    TableRegistryRemove(t);
    std::free(t->joinSteps);
    std::free(t);
}

// names and types need columnCount entries; widths may be null. Zero columns is allowed and leaves
// the column array unallocated.
TableRec* MinTableOpen(const char* alias, int columnCount, const char* const* names, const int* types,
                       const int* widths) {
    if (!alias || columnCount < 0 || columnCount > 250) return nullptr;
    BaseTableRec* b = BaseTableMinNew(alias);
    if (!b) return nullptr;
    if (columnCount > 0) {
        b->columns = ColumnDescsAlloc(columnCount);
        if (!b->columns) {
            BaseTableFree(b);
            return nullptr;
        }
    }
    b->columnCount = columnCount;
    b->file.driverType = kDriverMemory;
    b->file.columnCount = columnCount;
    for (int i = 0; i < columnCount; ++i) {
        ColumnDesc& c = b->columns[i];
        StrCopyBounded(c.name, names[i], sizeof c.name);
        int width = widths ? widths[i] : 0;
        // Only 1 to 254 is stored: 40 stays 40, while 255 becomes 0.
        c.width = static_cast<std::uint8_t>(width > 0 && width < 255 ? width : 0);
        c.cell.type = static_cast<std::uint8_t>(types[i]);
        // A string column without a positive width gets a cell of 254.
        if (types[i] == kValString) InitValueString(&c.cell, kValString, width > 0 ? width : 254);
    }
    TableRecRequest rq{};
    rq.tableClass = kClassOrdinary;
    rq.base = b;
    TableRec* t = TableRecCreate(&rq);
    // The base still belongs to this function when creation fails, so it is freed here.
    if (!t) {
        BaseTableFree(b);
        return nullptr;
    }
    t->currentRow = 1;
    gMinTables.push_back(t);
    return t;
}

// Null, unlisted or already closed tables fail the lookup and are ignored, so a test may close a
// table before MinTableCloseAll runs.
void MinTableClose(TableRec* table) {
    auto it = std::find(gMinTables.begin(), gMinTables.end(), table);
    if (it == gMinTables.end()) return;
    gMinTables.erase(it);
    CloseTableRec(table, 1);
}

void MinTableCloseAll() {
    while (!gMinTables.empty()) MinTableClose(gMinTables.back());
}

BaseTableRec* MinTableBase(TableRec* table) {
    return table && table->baseCount > 0 ? table->bases[0] : nullptr;
}

// Points into the base table's own column array, not at a copy; columns count from 0, and one out
// of range gives null.
ValueCell* MinTableCell(TableRec* table, int column) {
    BaseTableRec* b = MinTableBase(table);
    return ColumnInRange(b, column) ? &b->columns[column].cell : nullptr;
}

void MinTableSetRow(TableRec* table, std::int32_t row) {
    if (table) table->currentRow = row;
}

// On failure the column count is unchanged and code has not been stored, so it remains the
// caller's.
Flag16 MinTableAddComputed(TableRec* table, const char* name, MemHandle code, int type) {
    if (!table || table->columnCount >= 255) return 0;
    int n = table->columnCount;
    MemHandle h = table->columns;
    QueryColumn* cols = nullptr;
    if (h) {
        if (!ResizeHandle(static_cast<std::uint32_t>(sizeof(QueryColumn) * (n + 1)), &h, &cols)) return 0;
    } else if (!AllocHandle(static_cast<std::uint32_t>(sizeof(QueryColumn)), &h, &cols)) {
        return 0;
    }
    // Resizing may change the handle, so it is stored back before anything else.
    table->columns = h;
    QueryColumn& c = cols[n];
    std::memset(&c, 0, sizeof c);
    StrCopyBounded(c.name, name, sizeof c.name);
    c.type = static_cast<std::uint8_t>(type);
    c.expression = code;
    // Raised last, once the new slot is filled in.
    table->columnCount = n + 1;
    return 1;
}

ScopedTableObserver::ScopedTableObserver(const TableObserverOps* ops, void* ctx) : ops_(ops), ctx_(ctx) {
    TableObserve(ops_, ctx_);
}

// Passes the same pair the constructor registered; the object holds bare pointers, so ops and ctx
// must outlive it.
ScopedTableObserver::~ScopedTableObserver() {
    TableUnobserve(ops_, ctx_);
}
