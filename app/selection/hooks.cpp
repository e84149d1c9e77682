// The selection's start: the table engine's questions about the selection go
// to it from now on.
#include "selection/hooks.h"

#include <cstring>

#include "core/strings.h"
#include "selection/selection.h"
#include "tables/hooks.h"
#include "tables/tablerec.h"

namespace {

// The alias of the table of the selected rows, for the engine's own uses
// (deleting the selected rows, SelectionInfo): quiet without a selection.
const char* QuietAlias() {
    static char alias[32];
    if (SelectionIsEmpty() && !SelectionGet()->table) return nullptr;
    StrCopyBounded(alias, "Selection", sizeof alias);
    return SelectionTableByName(alias) ? alias : nullptr;
}

// A table record goes: the selection lets it go under the drop lock, so that
// it closes no other table meanwhile.
void Dropped(TableRec* table) {
    SelectionDropLock(1);
    SelectionTableDropped(table);
    SelectionDropLock(0);
}

void BaseGone(BaseTableRec* base) {
    SelectionDropLock(1);
    SelectionClearIfBase(base);
    SelectionDropLock(0);
}

void ClearForTarget() {
    SelectionClear(nullptr);
}

}  // namespace

void SelectionStart() {
    TablesHooks h = *TablesGetHooks();
    h.selectionHasRow = SelectionHasRow;
    h.selectionAlias = QuietAlias;
    h.selectionByName = SelectionTableByName;
    h.selectionForget = Dropped;
    h.clearSelectionOf = BaseGone;
    h.selectionClear = ClearForTarget;
    h.storeSelectionTable = [] { return SelectionGet()->table; };
    h.storeSelectionRows = SelectionIds;
    // Any selected node range: the object stored may no longer have those nodes.
    h.nodeSelActive = [] { return NodeSelGet(nullptr); };
    h.nodeSelClear = [] { NodeSelClear(nullptr); };
    h.selectionSetRow = [](TableRec* table, std::int32_t row) {
        SelectionUpdate(table, nullptr, row, nullptr, 1, 0);
    };
    TablesSetHooks(&h);
}

void SelectionStop() {
    TablesHooks h = *TablesGetHooks();
    h.selectionHasRow = nullptr;
    h.selectionAlias = nullptr;
    h.selectionByName = nullptr;
    h.selectionForget = nullptr;
    h.clearSelectionOf = nullptr;
    h.selectionClear = nullptr;
    h.storeSelectionTable = nullptr;
    h.storeSelectionRows = nullptr;
    h.nodeSelActive = nullptr;
    h.nodeSelClear = nullptr;
    h.selectionSetRow = nullptr;
    TablesSetHooks(&h);
}
