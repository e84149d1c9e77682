// The table tests the command states of the menus follow: over the
// selection's table (when the selection has rows) and every open table that
// is not hidden.
#include <vector>

#include "commands/dispatch.h"
#include "commands/tablefacts.h"
#include "frame/menus.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"

namespace {

// Taken when the menus count the tables, asked table by table right after.
std::vector<TableRec*>& CountedTables() {
    // Holds bare pointers, good only while the tables stay open, so the list has to be counted
    // afresh once tables open or close.
    static std::vector<TableRec*> tables;
    return tables;
}

TableRec* SelectionCounted() {
    return SelectionTableOrNull();
}

// The selection's table goes in first, at index 0, and is skipped in the walk so that it is not
// counted twice. With selection S, open table A and hidden table B, the list is S, A and the count
// is 2.
int CountedTableCount() {
    std::vector<TableRec*>& tables = CountedTables();
    tables.clear();
    TableRec* selection = SelectionCounted();
    if (selection) tables.push_back(selection);
    for (TableRec* t = TableUserListFirst(); t; t = t->next)
        if (!t->hidden && t != selection) tables.push_back(t);
    return static_cast<int>(tables.size());
}

// A storage kind of 0 means no map part; firstKind narrows the answer to kind 1.
bool MapPartOfKind(const TableRec* t, bool firstKind) {
    const BaseTableRec* base = BaseTableOf(t);
    if (!base || !base->mapPart.storageKind) return false;
    return !firstKind || base->mapPart.storageKind == 1;
}

// The index refers to the list left by the last count, so CountedTableCount must have run before.
// An index outside that list answers 0.
Flag16 CountedTableTest(int index, int test) {
    const std::vector<TableRec*>& tables = CountedTables();
    if (index < 0 || index >= static_cast<int>(tables.size())) return 0;
    const TableRec* t = tables[static_cast<std::size_t>(index)];
    // Index 0 alone does not prove it is the selection: when the selection has no rows, an
    // ordinary table stands there.
    bool selection = index == 0 && t == SelectionCounted();
    switch (test) {
        case kTestNotTemporary:
            return TblIsNotTemporary(t);
        case kTestCanPack:
            return TblCanPack(t);
        case kTestPendingEdits:
            return TblBaseHasPendingFlag(t);
        case kTestCanEditObjects:
            return TblCanEditObjects(t);
        case kTestFullyEditableBase:
            return TblIsFullyEditableBase(t);
        case kTestCanEditObjectsRec:
            return TblCanEditObjectsRec(t);
        case kTestEditableWithObjects:
            return TblIsEditableWithObjects(t);
        case kTestRasterNotWms:
            return TblIsRasterNotWms(t);
        case kTestImageRaster:
            return TblIsImageRaster(t);
        case kTestPlainEditable:
            return TableIsPlainEditable(t);
        case kTestListableForPicker:
            return TableListableForPicker(t);
        case kTestAllowsTheme:
            return TableAllowsTheme(t);
        case kTestCanBeListed:
            return TableCanBeListed(t);
        case kTestMappable:
            return TableMappable(t);
        case kTestCanEditObjectsBase:
            return TblCanEditObjectsBase(t);
        case kTestStyledColumns:
            return TblHasNumericColumns(t);
        case kTestEditableBase:
            return TblIsEditableBase(t);
        case kTestCanSave:
            return TblCanSave(t);
        case kTestCanEditStorage:
            // Any table or query can be browsed (New Browser Window).
            return TableIsListable(t);
        case kTestCanEditStructure:
            return TblCanEditStructure(t);
        case kTestCanSaveNoPending:
            return TblCanSaveNoPending(t);
        case kTestWmsRaster:
            return TblIsWmsRaster(t);
        case kTestLinkFlag2:
            return TblHasLinkFlag2(t);
        case kTestMapPart:
            // The selection's table is refused here even when its base has a map part, so these
            // tests depend on the other open tables.
            return !selection && TblIsEditableBase(t) && MapPartOfKind(t, false) ? 1 : 0;
        case kTestMapPartFirstKind:
            return !selection && TblIsEditableBase(t) && MapPartOfKind(t, true) ? 1 : 0;
        default:
            return 0;  // tests the tables cannot answer yet leave their commands greyed
    }
}

}  // namespace

void CommandsMenuStatesInstall(int install) {
    // Static because the menus are given its address and use it after this call has returned.
    static const MenuStateSource source{CountedTableCount, CountedTableTest, nullptr};
    MenuSetStateSource(install ? &source : nullptr);
    // Cleared after the source is withdrawn, so no table pointers are kept once the menus have
    // stopped asking.
    if (!install) CountedTables().clear();
}
