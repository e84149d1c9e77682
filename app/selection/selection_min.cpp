// The selection as far as the statements need it: which rows are selected
// and the query table that holds them. Window highlighting, node selection
// and the notifications of the map tools come with the map tools.
#include "core/memory.h"
#include "core/strings.h"
#include "selection/selection.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"

namespace {

// `source` is the table the rows were chosen through, and null means no selection. `table` is the
// one that holds exactly the selected rows, null until it is made. `whole` with null `ids` stands
// for every row of `source`, not yet read.
SelectionState gSelection{};
Flag16 (*gRebuild)(char* nameOut) = nullptr;
char gAlias[32];

BaseTableRec* SelectedBase(TableRec* t) {
    if (!t || t->baseCount < 1) return nullptr;
    BaseTableRec* b = BaseTableOf(t);
    return b ? b : t->bases[t->baseCount - 1];
}

// The handle is freed first, because the reset overwrites the only reference to it.
void ForgetRows() {
    FreeHandle(&gSelection.ids);
    gSelection = SelectionState{};
}

}  // namespace

const SelectionState* SelectionGet() {
    return &gSelection;
}

const IdSet* SelectionIds() {
    if (!gSelection.source) return nullptr;
    if (gSelection.whole && !gSelection.ids) {
        // The whole table was selected: its rows' ids are read once, when first needed.
        TableRec* t = gSelection.source;
        IdSet ids = nullptr;
        if (!IdSetCreate(&ids)) return nullptr;
        if (AcquireTable(t)) {
            std::int32_t count = TableRowCount(t);
            for (std::int32_t row = 1; row <= count; ++row) {
                // Ids are asked for against the selection's base; a row without a positive id
                // there is skipped.
                std::int32_t id = TableBaseRowOf(t, row, gSelection.base);
                if (id > 0) IdSetAdd(&ids, id);
            }
            ReleaseTable(t);
        }
        // `whole` stays set, so SelectionHasRow can still answer from the row count alone.
        gSelection.ids = ids;
    }
    return &gSelection.ids;
}

Flag16 SelectionIsEmpty() {
    if (!gSelection.source) return 1;
    // The row count answers this without reading the ids of a whole table.
    if (gSelection.whole && !gSelection.ids) return TableRowCount(gSelection.source) > 0 ? 0 : 1;
    return IdSetCount(SelectionIds()) == 0 ? 1 : 0;
}

Flag16 SelectionSetTable(TableRec* table) {
    BaseTableRec* base = SelectedBase(table);
    ForgetRows();
    // A table without a base still ends the earlier selection before the call fails.
    if (!base) return 0;
    gSelection.source = table;
    gSelection.base = base;
    // With every row selected, the source itself is the table of the selection and needs no
    // rebuild.
    gSelection.table = table;
    gSelection.whole = 1;
    return 1;
}

// Mode 0 replaces, 2 removes, 3 toggles, and any other mode adds. With {2, 5} selected and {5, 6}
// given, mode 0 leaves {5, 6}, mode 2 leaves {2}, mode 3 leaves {2, 6} and mode 1 leaves {2, 5,
// 6}.
Flag16 SelectionUpdate(TableRec* table, const IdSet* ids, int mode) {
    BaseTableRec* base = SelectedBase(table);
    if (!base || gSelection.locked) return 0;
    if (mode == 0 || gSelection.base != base) {
        ForgetRows();
        if (!IdSetCreate(&gSelection.ids)) return 0;
        gSelection.source = table;
        gSelection.base = base;
        // On a fresh selection there is nothing to remove.
        if (mode == 2) return 1;
    }
    // Called for its effect: it turns an unread whole table into explicit ids, which must happen
    // before `whole` is cleared.
    SelectionIds();
    gSelection.whole = 0;
    // Rows added through the table itself: it holds every row the selection may name.
    if (table != gSelection.source && (table->kind == kTableBase || table->kind == kTableFourth))
        gSelection.source = table;
    gSelection.locked = 1;
    IdSetIter it{};
    for (std::int32_t id = ids ? IdSetNext(ids, 1, &it) : 0; id > 0; id = IdSetNext(ids, 0, &it)) {
        bool in = IdSetContains(&gSelection.ids, id) != 0;
        if (mode == 2 || (mode == 3 && in))
            IdSetRemove(&gSelection.ids, id);
        else if (!in)
            IdSetAdd(&gSelection.ids, id);
    }
    gSelection.locked = 0;
    // The rows changed: a query table of the selection is made again when asked for.
    gSelection.table = nullptr;
    // An emptied selection also lets go of its source, so the tests for a null `source` see no
    // selection.
    if (IdSetCount(&gSelection.ids) == 0) ForgetRows();
    return 1;
}

void SelectionClear() {
    ForgetRows();
}

void SelectionClearIfBase(BaseTableRec* base) {
    if (base && gSelection.base == base) ForgetRows();
}

TableRec* SelectionGetTable() {
    // Also null while rows are selected but their query table has not been made since the last
    // change.
    return gSelection.source ? gSelection.table : nullptr;
}

Flag16 SelectionGetTables(BaseTableRec** base, TableRec** table, int) {
    if (base) *base = gSelection.base;
    if (table) *table = gSelection.source;
    return gSelection.source ? 1 : 0;
}

// `row` is a row number of `table` and is translated to a row id of the base, except when the
// whole of that table is selected.
Flag16 SelectionHasRow(TableRec* table, std::int32_t row) {
    if (!gSelection.source || !table || row < 1) return 0;
    BaseTableRec* base = SelectedBase(table);
    if (base != gSelection.base) return 0;
    if (gSelection.whole && table == gSelection.source) return row <= TableRowCount(table) ? 1 : 0;
    std::int32_t id = TableBaseRowOf(table, row, base);
    return id > 0 && IdSetContains(SelectionIds(), id) ? 1 : 0;
}

void SelectionTableDropped(TableRec* table) {
    if (!table) return;
    if (gSelection.source == table) {
        ForgetRows();
        return;
    }
    // Losing only the query table keeps the rows; SelectionTableAlias makes another when asked.
    if (gSelection.table == table) gSelection.table = nullptr;
}

void SelectionSetRebuild(Flag16 (*rebuild)(char* nameOut)) {
    gRebuild = rebuild;
}

const char* SelectionTableAlias() {
    if (SelectionIsEmpty()) return nullptr;
    if (!gSelection.table) {
        char name[32] = {};
        if (!gRebuild || !gRebuild(name)) return nullptr;
        TableRec* made = nullptr;
        if (!FindTableByNameEx(name, nullptr, &made, 1) || !made) return nullptr;
        gSelection.table = made;
    }
    // The name is copied to one shared buffer, so the next successful call overwrites what an
    // earlier caller was given.
    StrCopyBounded(gAlias, gSelection.table->alias, sizeof gAlias);
    return gAlias;
}
