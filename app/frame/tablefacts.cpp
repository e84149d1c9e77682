// The open-table questions of the frame.
#include "frame/tablefacts.h"

#include <cstdint>

#include "tables/tablerec.h"

namespace {
// The pointer value -1 is a marker and not a record, so it must be caught before any field is
// read.
bool IsAll(const TableRec* t) {
    return reinterpret_cast<intptr_t>(t) == -1;
}
}  // namespace

int FrameOpenTableCount() {
    int n = 0;
    for (TableRec* t = TableUserListFirst(); t; t = t->next)
        if (!t->hidden) ++n;
    return n;
}

BaseTableRec* FrameBaseTableOf(TableRec* table) {
    return table && !IsAll(table) ? BaseTableOf(table) : nullptr;
}

TableRec* FrameBaseTableOwner(BaseTableRec* base) {
    return base ? BaseTableOwner(base) : nullptr;
}

Flag16 FrameTableIsOpen(const TableRec* table) {
    return TableIsRegistered(table);
}

Flag16 TableDerivesFrom(const TableRec* table, const BaseTableRec* other) {
    if (!table || IsAll(table) || !other) return 0;
    // sourceCount, when not zero, picks a base counted from 1. With sourceCount 2 and baseCount 3
    // only bases[1] matches; with sourceCount 0 it is bases[2].
    int n = table->sourceCount ? table->sourceCount : table->baseCount;
    // n becomes an index below, so it must lie within both the used bases and the array.
    if (n < 1 || n > table->baseCount || n > kMaxBaseTables) return 0;
    return table->bases[n - 1] == other ? 1 : 0;
}

Flag16 TableHasBase(const TableRec* table, const BaseTableRec* base) {
    if (!table || IsAll(table) || !base) return 0;
    // The second bound keeps the scan inside the array whatever baseCount says.
    for (int i = 0; i < table->baseCount && i < kMaxBaseTables; ++i)
        if (table->bases[i] == base) return 1;
    return 0;
}

BaseTableRec* FrameTableFirstBase(const TableRec* table) {
    if (!table || IsAll(table) || table->baseCount < 1) return nullptr;
    return table->bases[0];
}

BaseTableRec* FrameTableLastBase(const TableRec* table) {
    // The index comes from baseCount itself, so an upper bound is needed here, unlike for the
    // first base.
    if (!table || IsAll(table) || table->baseCount < 1 || table->baseCount > kMaxBaseTables) return nullptr;
    return table->bases[table->baseCount - 1];
}

BaseTableRec* FrameQueryTableSource(const TableRec* table) {
    return table && !IsAll(table) && table->kind == kTableQuery ? FrameTableLastBase(table) : nullptr;
}
