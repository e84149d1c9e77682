#pragma once
// Tables made in memory for tests and benchmarks.
#include <cstdint>

#include "core/types.h"

struct BaseTableRec;
struct TableRec;
struct ValueCell;

// Records for tests and tools: a base table over a data file, and a table of
// kind 1 around it. Both are zero-filled; the caller sets what it needs.
BaseTableRec* BaseTableMinNew(const char* alias);
TableRec* TableMinNew(const char* alias, int kind);
void TableMinAddBase(TableRec* table, BaseTableRec* baseTable);
void TableMinFree(TableRec* table);

// In-memory tables: a registered base table with named columns whose current
// values are set directly. Column types are ValueTypes; string columns (1) get a width.
TableRec* MinTableOpen(const char* alias, int columnCount, const char* const* names, const int* types,
                       const int* widths);
void MinTableClose(TableRec* table);
void MinTableCloseAll();
BaseTableRec* MinTableBase(TableRec* table);
// The column's current value cell, to be written by the caller.
ValueCell* MinTableCell(TableRec* table, int column);
void MinTableSetRow(TableRec* table, std::int32_t row);
// A computed column: its expression code (taken over by the table).
Flag16 MinTableAddComputed(TableRec* table, const char* name, MemHandle code, int type);

// Observes the table events for a test's time: the observer leaves when it goes.
struct TableObserverOps;
class ScopedTableObserver {
  public:
    explicit ScopedTableObserver(const TableObserverOps* ops, void* ctx = nullptr);
    ~ScopedTableObserver();
    ScopedTableObserver(const ScopedTableObserver&) = delete;
    ScopedTableObserver& operator=(const ScopedTableObserver&) = delete;

  private:
    const TableObserverOps* ops_;
    void* ctx_;
};
