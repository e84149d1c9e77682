// The selection's start: the table engine's questions about the selection go
// to it from now on.
#include "selection/hooks.h"

#include <cstring>

#include "core/strings.h"
#include "selection/selection.h"
#include "tables/edittarget.h"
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
    TableEngineHooks engine = *TableEngineGetHooks();
    engine.selectionHasRow = SelectionHasRow;
    engine.selectionAlias = QuietAlias;
    engine.selectionByName = SelectionTableByName;
    TableEngineSetHooks(&engine);
    TableForgetHooks forget = *TableGetForgetHooks();
    forget.selectionForget = Dropped;
    forget.clearSelectionOf = BaseGone;
    TableSetForgetHooks(&forget);
    TargetHooks target = *TargetGetHooks();
    target.selectionClear = ClearForTarget;
    TargetSetHooks(&target);
}

void SelectionStop() {
    TableEngineHooks engine = *TableEngineGetHooks();
    engine.selectionHasRow = nullptr;
    engine.selectionAlias = nullptr;
    engine.selectionByName = nullptr;
    TableEngineSetHooks(&engine);
    TableForgetHooks forget = *TableGetForgetHooks();
    forget.selectionForget = nullptr;
    forget.clearSelectionOf = nullptr;
    TableSetForgetHooks(&forget);
    TargetHooks target = *TargetGetHooks();
    target.selectionClear = nullptr;
    TargetSetHooks(&target);
}
