/*
 * Turns a click on a map object into a change of the selection. The click first goes through
 * WinToolTarget, which names the table to select in; a refusal there ends it with 0 before
 * SelectionUpdate is reached. The mode handed to SelectionUpdate then decides between toggling the
 * row and making it the only one selected.
 */
#include "maptools/selclick.h"

#include "geometry/mapobject.h"
#include "maptools/toolpick.h"
#include "maptools/tooltarget.h"
#include "mapwin/labellists.h"
#include "mapwin/maplayer.h"
#include "mapwin/mapuisys.h"
#include "selection/selection.h"

namespace {

// The table a click selects in: the tool's target; the window is named as
// the sender only where the layer may be edited.
bool Target(PwlWindow* window, const ObjRef* ref, TableRec** table, PwlWindow** sender) {
    int editable = 0;
    if (!ref || !WinToolTarget(window, ref->layer, ref->table, table, &editable)) return false;
    *sender = editable ? window : nullptr;
    return true;
}

}  // namespace

void SelectionClearAll() {
    const SelectionState* s = SelectionGet();
    if (s->table && !SelectionIsEmpty()) SelectionUpdate(s->table, nullptr, -1, nullptr, 0, 0);
}

Flag16 SelectionClickObject(PwlWindow* window, const ObjRef* ref, const MapObject* object, int add) {
    TableRec* table = nullptr;
    PwlWindow* sender = nullptr;
    if (!object || !Target(window, ref, &table, &sender)) return 0;
    const std::int32_t row = object->rowId;
    // Labels and objects are never selected together.
    if (add && WinHasSelectedLabel(window)) return 0;
    // Mode -1 toggles, so an added click on a selected row takes it out and the result is then not
    // 1.
    if (add) return SelectionUpdate(table, sender, row, nullptr, -1, 0) == 1 ? 1 : 0;
    // Returns before the update, so a press on one of several selected objects keeps them all for
    // a drag.
    if (SelectionHasRow(table, row)) return 1;
    return SelectionUpdate(table, sender, row, nullptr, 1, 1) == 1 ? 1 : 0;
}

Flag16 SelectionHasTargetRow(PwlWindow* window, LayerRec* layer, TableRec* table, std::int32_t row) {
    TableRec* target = nullptr;
    if (!WinToolTarget(window, layer, table, &target, nullptr)) return 0;
    return SelectionHasRow(target, row) ? 1 : 0;
}

Flag16 WinHasSelectedLabel(PwlWindow* window) {
    MapLabelState* m = nullptr;
    PwlWindow* holder = nullptr;
    // Labels selected in another window do not count here.
    return window && MapLabelSelectionOwner(&m, &holder) && holder == window && MapLabelSelectionSize(m) > 0
               ? 1
               : 0;
}

Flag16 SelectionToggleObject(PwlWindow* window, const ObjRef* ref, const MapObject* object, int add) {
    return SelectionClickObject(window, ref, object, add);
}
