// The Layer Control dialog: a working copy of the front map's layers that
// the user shows, hides, makes editable or selectable, labels, reorders,
// adds to and removes from; the map itself is untouched until OK.
#include <algorithm>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "commands/dlgvalues.h"
#include "commands/gridlookdlg.h"
#include "commands/hotlinkdlg.h"
#include "commands/labeloptions.h"
#include "commands/layerctl.h"
#include "commands/layerdisplay.h"
#include "commands/layerlists.h"
#include "commands/ownerlist.h"
#include "commands/pickers.h"
#include "commands/tablefacts.h"
#include "commands/thmwizard.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "mapwin/labelstate.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/opentables.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"

namespace {

// Copies the front map's cosmetic layer and then its other layers into a list on the command's
// stack, lets a modal dialog edit that copy, and hands it to LayerControlApply after OK. List box
// row i is element i of the copy, row 0 being the cosmetic layer, so a change to the list needs a
// refill before selected rows serve as indexes again. One event procedure routes clicks to the
// helpers and then recomputes which controls apply. In the copy, controlPosition ties a layer to
// the map: -2 for cosmetic, -1 for newly added, otherwise its zero-based place.
constexpr int kLayerCtlDialog = 1800;
// These ids tie the control table in LayerControlCmd to the cases in LayerControlDialogProc. OK
// and Cancel are the bare numbers 1 and 2 in both places.
enum : int {
    kLcList = 4,
    kLcVisible = 5,
    kLcSelectable = 6,
    kLcEditable = 7,
    kLcLabels = 8,
    kLcAdd = 12,
    kLcRemove = 13,
    kLcUp = 14,
    kLcDown = 15,
    kLcDisplay = 9,
    kLcLabelOptions = 10,
    kLcTheme = 11,
    kLcHotlink = 21,
    kLcHelp = 20,
};
// The columns of a row.
enum : int { kColVisible = 0, kColEditable = 1, kColSelectable = 2, kColLabels = 3 };
// The list's check cells, after the names: from 122 units on, 20 apart.
constexpr int kLcCellOffset = 122, kLcCellSpacing = 20;

// Lives on LayerControlCmd's stack and reaches the dialog procedure as the window's data pointer,
// so it has to outlast the dialog.
struct LayerCtlState {
    PwlWindow* window = nullptr;
    MapWinRec* map = nullptr;
    // Points at the caller's list, which the caller also frees; the dialog replaces its contents
    // in place when layers move or go.
    LayerList* working = nullptr;
    // Once set, further control events are dropped, because the window has already been told to
    // destroy itself.
    bool cancelled = false;
    // Read after the dialog has ended. It stays false on Cancel and on a plain close, so both
    // discard the copy.
    bool accepted = false;
};

// A snapshot in list order, so a row number indexes it directly. The layers still belong to the
// working list, and the snapshot is out of date once that list is relinked or a layer is freed.
std::vector<LayerRec*> LcRows(const LayerCtlState* s) {
    std::vector<LayerRec*> v;
    for (LayerRec* l = s->working->first; l; l = l->next) v.push_back(l);
    return v;
}

// A theme number of 0 marks a plain layer, which can be the base of a group; any other value marks
// a thematic one.
bool LcIsThematic(const LayerRec* l) {
    return l->themeNumber != 0;
}

// The three states of a cell: available, checked, in effect.
struct LcCell {
    // Here available means the user may switch the cell, and checked is what is drawn. inEffect
    // matters just for a checked cell, where false gives the magenta tick.
    bool available, checked, inEffect;
};

// Works out a cell from the layer's present state on each call, so the rows, the check boxes and
// the toggling all follow the same rules. Nothing is cached that a change would have to refresh.
LcCell LcCellOf(LayerRec* l, int column, const MapWinRec* map) {
    const bool shown = l->displayMode != kLayerDisplayOff;
    switch (column) {
        case kColVisible:
            // A hidden layer counts as in effect, since the zoom range has no say over a layer
            // that is switched off.
            return {!(l->flags & kLayerCosmetic) && (LcIsThematic(l) || LayerControlRowShown(l)), shown,
                    !shown || LayerVisibleAtZoom(l, map->content)};
        case kColEditable:
            // Hiding a layer greys and unticks this cell but leaves the flag alone, so the tick
            // comes back when the layer is shown again.
            return {LayerIsEditable(l) && shown, shown && (l->flags & kLayerEditable), true};
        case kColSelectable:
            // While a layer is editable its selectable cell is greyed, because an editable layer
            // has to stay selectable.
            return {LayerKindClass(l) && shown && !(l->flags & kLayerEditable),
                    shown && (l->flags & kLayerSelectable), true};
        default: {
            double lo = 0, hi = 0;
            // A layer with labels still gets a grey cell when its label visibility is off and no
            // label zoom range is set, as automatic labels would then not appear.
            const bool available =
                LayerHasLabels(l) && (LayerLabelZoomRange(l, &lo, &hi) || LayerLabelVisibilityOn(l));
            return {available, available && LayerLabelGetAuto(l), LayerLabelVisible(l) != 0};
        }
    }
}

// The row of the owner-drawn list: the layer's name, then its four check
// cells (grey where the switch does not apply, the tick in magenta where the
// switch is on but not in effect, as a layer hidden at this zoom).
std::string LcRowText(LayerRec* l, const MapWinRec* map) {
    // One entry per kCol value, in that order; the index that OwnerListGetHit later reports is
    // used as the column again.
    OwnerListCell cells[4];
    for (int c = 0; c < 4; ++c) {
        LcCell cell = LcCellOf(l, c, map);
        OwnerListCellSetEnabled(&cells[c], cell.available ? 1 : 0);
        OwnerListCellSetChecked(&cells[c], cell.checked ? 1 : 0);
        // An unchecked cell is marked plain whatever inEffect says, so the magenta is left to
        // ticks that are on without effect.
        OwnerListCellSetPlain(&cells[c], !cell.checked || cell.inEffect ? 1 : 0);
    }
    char name[65] = {};
    const bool thematic = LcIsThematic(l);
    // A thematic layer shows the description of its theme; when none can be made, it falls back to
    // the layer's name like a plain layer.
    if (!thematic || !ThmLayerDescribe(l, name, 64, 1)) LayerGetName(l, name, sizeof name);
    // The two blanks indent a thematic layer, so that it reads as belonging to the plain layer
    // below it.
    const std::string text = thematic ? std::string("  ") + name : std::string(name);
    char item[96];
    OwnerListItemText(item, sizeof item, cells, 4, text.substr(0, 77).c_str());
    return item;
}

// Goes through the rows upwards, so the result is sorted. Callers depend on that: front() is the
// topmost selected row, and a look at front() alone tells whether the cosmetic row 0 is selected.
std::vector<int> LcSelected(PwlWindow* d) {
    std::vector<int> rows;
    PwlWindow* list = pwl_ctl_get(d, kLcList);
    for (int i = 0, n = list ? pwl_list_count(list) : 0; i < n; ++i)
        if (pwl_list_is_selected(list, i)) rows.push_back(i);
    return rows;
}

using LcRowTextFn = std::string (*)(LayerRec*, const MapWinRec*);
using LcRowFilter = bool (*)(const LayerRec*);

// One row for each layer of `layers` that passes `filter` (every layer
// without one), then `select` chosen; redrawn once.
bool LayerControlFillList(PwlWindow* d, int control, const LayerList* layers, const MapWinRec* map,
                          LcRowTextFn rowText, LcRowFilter filter, const std::vector<int>& select) {
    // Without the list control nothing is touched and the result is false.
    PwlWindow* list = pwl_ctl_get(d, control);
    if (!list) return false;
    // Drawing is held back while the rows are replaced; each path after this point must reach the
    // resume below.
    pwl_list_suspend(list);
    pwl_list_clear(list);
    for (LayerRec* l = layers->first; l; l = l->next)
        if (!filter || filter(l)) pwl_list_insert(list, -1, rowText(l, map).c_str());
    // Rows outside the list are passed over, so a caller may ask for row 1 even when just the
    // cosmetic row exists.
    for (int r : select)
        if (r >= 0 && r < pwl_list_count(list)) pwl_list_select(list, r, 1);
    pwl_list_resume(list);
    return true;
}

// Passes no filter, which keeps box rows and list elements in step; with some rows left out, the
// indexes from LcSelected would point at the wrong layers.
void LcFill(PwlWindow* d, LayerCtlState* s, const std::vector<int>& select) {
    LayerControlFillList(d, kLcList, s->working, s->map, LcRowText, nullptr, select);
}

// A plain layer's group: the thematic layers directly above it and itself.
// Gives the index of the group's first row.
int LcGroupTop(const std::vector<LayerRec*>& rows, int plain) {
    // With rows cosmetic, theme, theme, plain, a call for row 3 steps up over rows 2 and 1 and
    // gives 1. The bound keeps row 0 out of any group, so the cosmetic layer cannot be moved
    // along.
    int top = plain;
    while (top - 1 >= 1 && LcIsThematic(rows[static_cast<std::size_t>(top - 1)])) --top;
    return top;
}

bool LcMoveAllowed(const std::vector<LayerRec*>& rows, const std::vector<int>& sel) {
    // Row 0 stays on top, so a selection that includes it cannot move, nor can an empty one.
    if (rows.size() <= 1 || sel.empty() || sel.front() == 0) return false;
    // Thematic layers move only with their base layer.
    for (int r : sel)
        if (LcIsThematic(rows[static_cast<std::size_t>(r)])) return false;
    return true;
}

// The plain layers, top first: the index of each group's base row.
std::vector<int> LcPlainRows(const std::vector<LayerRec*>& rows) {
    // Starts at 1 to leave out the cosmetic layer, which is no group.
    std::vector<int> plain;
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (!LcIsThematic(rows[i])) plain.push_back(static_cast<int>(i));
    return plain;
}

// Moves each selected group one group up or down; false when one is at the end.
bool LcMoveGroups(LayerCtlState* s, const std::vector<int>& sel, bool down, std::vector<int>* newSel,
                  bool apply) {
    // The relinking below rewrites the list, so the work is done on a snapshot of rows and on an
    // order of group numbers. Up to the final assignment the working list is unchanged, and a
    // refusal needs no undoing.
    std::vector<LayerRec*> rows = LcRows(s);
    if (!LcMoveAllowed(rows, sel)) return false;
    std::vector<int> plain = LcPlainRows(rows);
    // Groups as [top, base] ranges in list order, with their selection.
    struct Group {
        int top, base;
        bool selected;
    };
    std::vector<Group> groups;
    for (int p : plain) {
        Group g{LcGroupTop(rows, p), p, std::find(sel.begin(), sel.end(), p) != sel.end()};
        groups.push_back(g);
    }
    // order[i] is the number of the group that will stand at place i; it starts as the present
    // order.
    std::vector<std::size_t> order(groups.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    bool any = false;
    if (down) {
        // Runs from the bottom, so that neighbouring selected groups move together. With groups A,
        // B, C and A and B selected, B changes places with C first, then A with C, giving C, A, B;
        // starting at A would find B in its way.
        for (std::size_t i = order.size(); i-- > 0;) {
            if (!groups[order[i]].selected) continue;
            if (i + 1 >= order.size() || groups[order[i + 1]].selected) {
                // A selected group already at the end refuses the move for the whole selection,
                // rather than closing up the others behind it.
                if (i + 1 >= order.size()) return false;
                continue;
            }
            std::swap(order[i], order[i + 1]);
            any = true;
        }
    } else {
        // The mirror of the downward case: it runs from the top, so an upper selected group has
        // made room before the one below it is looked at.
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (!groups[order[i]].selected) continue;
            if (i == 0 || groups[order[i - 1]].selected) {
                if (i == 0) return false;
                continue;
            }
            std::swap(order[i], order[i - 1]);
            any = true;
        }
    }
    // With apply false this is a dry run that tells LcSetButtons whether the button would do
    // anything; neither the list nor newSel is changed.
    if (!any || !apply) return any;
    LayerList rebuilt{};
    // The cosmetic layer goes in first, because the rest of the dialog takes element 0 to be it.
    LayerListInsert(&rebuilt, rows[0], 0);
    newSel->clear();
    // Counts the rows of the new list as they are laid down, starting after the cosmetic row, so
    // newSel gets the places the selected layers moved to.
    int index = 1;
    for (std::size_t g : order) {
        // Lays down the thematic layers before their base, keeping their order inside the group.
        for (int r = groups[g].top; r <= groups[g].base; ++r, ++index) {
            LayerListInsert(&rebuilt, rows[static_cast<std::size_t>(r)], 0);
            if (std::find(sel.begin(), sel.end(), r) != sel.end()) newSel->push_back(index);
        }
    }
    *s->working = rebuilt;
    return true;
}

// Decides both whether the Remove button is enabled and whether LcRemove goes ahead. At least one
// plain layer must remain beside the cosmetic one, and no selected plain layer may have a table
// that forbids removal from maps.
bool LcRemoveAllowed(const std::vector<LayerRec*>& rows, const std::vector<int>& sel) {
    if (sel.empty() || sel.front() == 0) return false;
    int plainLeft = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const bool selected = std::find(sel.begin(), sel.end(), static_cast<int>(i)) != sel.end();
        LayerRec* l = rows[i];
        // A thematic layer can go on its own, and one that stays does not count towards the plain
        // layers left.
        if (LcIsThematic(l)) continue;
        if (!selected) {
            ++plainLeft;
        } else if (l->table && l->table->userOff[kUserRemoveMap]) {
            return false;
        }
    }
    return plainLeft > 0;
}

// The working list Add offers tables for, while its chooser is open.
const LayerList* gLcAddingTo = nullptr;

// An open table of the user's (the selection's entry is none) that a map can
// show and the working list has no layer of, the hidden ones aside.
Flag16 LcAddable(const TableRec* t) {
    bool listed = false;
    // Compares pointers before anything of t is read, so a t that is not on the user's list is
    // turned down without being dereferenced.
    for (TableRec* u = TableUserListFirst(); u && !listed; u = u->next) listed = u == t;
    if (!listed || t->hidden || !TableMappable(t)) return 0;
    // A thematic layer of the same table does not count; it is a plain layer of the table that
    // rules out a second one.
    for (LayerRec* l = gLcAddingTo ? gLcAddingTo->first : nullptr; l; l = l->next)
        if (l->table == t && !LcIsThematic(l)) return 0;
    return 1;
}

// Tells whether Add would have anything to offer, stopping at the first table that would do.
bool LayerControlAddAllowed(const LayerCtlState* s) {
    gLcAddingTo = s->working;
    bool any = false;
    for (TableRec* t = TableUserListFirst(); t && !any; t = t->next) any = TableIsListable(t) && LcAddable(t);
    gLcAddingTo = nullptr;
    return any;
}

void LcShowCell(PwlWindow* d, int id, LayerRec* l, int column, const MapWinRec* map) {
    PwlWindow* c = pwl_ctl_get(d, id);
    if (!c) return;
    // No layer gives an unchecked, disabled box, which is how an empty selection is shown.
    LcCell cell = l ? LcCellOf(l, column, map) : LcCell{false, false, false};
    pwl_ctl_set_checked(c, cell.checked ? 1 : 0);
    pwl_win_enable(c, cell.available ? 1 : 0);
}

// The theme of a thematic layer, or the colours of a continuous grid, of a
// layer the map already has (the dialogs change the map's own layer).
bool LcHasThemeDialog(const LayerRec* l) {
    // Added layers have position -1 and the cosmetic one -2, so neither passes: the map has no
    // numbered layer for the dialog to open on.
    return l->controlPosition >= 0 && (LcIsThematic(l) || LayerTableIsContinuousGrid(l));
}

// Derives the state of the controls afresh from the selection and the working list, so it has to
// run after both have settled.
void LcSetButtons(PwlWindow* d, LayerCtlState* s) {
    std::vector<LayerRec*> rows = LcRows(s);
    std::vector<int> sel = LcSelected(d);
    // Safe to index as long as the box was refilled after the last change to the list. With
    // several rows selected, the topmost stands for them all in the check boxes.
    LayerRec* first = sel.empty() ? nullptr : rows[static_cast<std::size_t>(sel.front())];
    LcShowCell(d, kLcVisible, first, kColVisible, s->map);
    // One layer at most may be editable, so with several rows selected the box is blank and
    // disabled.
    LcShowCell(d, kLcEditable, sel.size() == 1 ? first : nullptr, kColEditable, s->map);
    LcShowCell(d, kLcSelectable, first, kColSelectable, s->map);
    LcShowCell(d, kLcLabels, first, kColLabels, s->map);
    std::vector<int> ignored;
    // Asks the move itself, without applying it, so the buttons and the action cannot disagree
    // about what is allowed.
    DlgEnableControl(d, kLcUp, LcMoveGroups(s, sel, false, &ignored, false));
    DlgEnableControl(d, kLcDown, LcMoveGroups(s, sel, true, &ignored, false));
    DlgEnableControl(d, kLcAdd, LayerControlAddAllowed(s));
    DlgEnableControl(d, kLcRemove, LcRemoveAllowed(rows, sel));
    DlgEnableControl(d, kLcDisplay, sel.size() == 1);
    DlgEnableControl(d, kLcHotlink, sel.size() == 1 && first && !(first->flags & kLayerCosmetic));
    DlgEnableControl(d, kLcLabelOptions,
                     sel.size() == 1 && first && !LcIsThematic(first) && LayerHasLabels(first));
    DlgEnableControl(d, kLcTheme, sel.size() == 1 && first && LcHasThemeDialog(first));
}

// Keeps the rule that one layer at most is editable, the cosmetic layer included, since that is a
// row of the list too.
void LcClearEditable(LayerCtlState* s, LayerRec* keep) {
    for (LayerRec* l : LcRows(s))
        if (l != keep) l->flags &= ~kLayerEditable;
}

// Toggles one column of the selection: the first selected row decides, or,
// when its cell is unavailable, the first other one whose cell is available.
void LcToggleColumn(PwlWindow* d, LayerCtlState* s, int column) {
    std::vector<LayerRec*> rows = LcRows(s);
    std::vector<int> sel = LcSelected(d);
    if (sel.empty()) return;
    // Refused with a message, since turning on several layers would break the rule of a single
    // editable one.
    if (column == kColEditable && sel.size() > 1) {
        ShowWarningBox(LoadResString(kMsgLayerCtlOneEditable));
        return;
    }
    LayerRec* decider = rows[static_cast<std::size_t>(sel.front())];
    // With rows 0, 2 and 3 selected and the visible column clicked, the cosmetic row has no
    // switch, so row 2 decides if its cell is available, otherwise row 3.
    if (!LcCellOf(decider, column, s->map).available) {
        decider = nullptr;
        for (int r : sel)
            if (r != 0 && LcCellOf(rows[static_cast<std::size_t>(r)], column, s->map).available) {
                decider = rows[static_cast<std::size_t>(r)];
                break;
            }
        if (!decider) return;
    }
    switch (column) {
        case kColVisible: {
            // The decider's opposite state becomes the goal for the whole selection, so a mixed
            // selection ends up uniform instead of each row flipping.
            const bool on = decider->displayMode == kLayerDisplayOff;
            for (int r : sel) {
                LayerRec* l = rows[static_cast<std::size_t>(r)];
                if (r == 0 || !LcCellOf(l, column, s->map).available) continue;
                // Layers already in the wanted state are left alone. A layer shown with mode 2 or
                // 3 would otherwise be set back to mode 1.
                if ((l->displayMode != kLayerDisplayOff) != on) LayerSetDisplayMode(l, on ? 1 : 0);
            }
            break;
        }
        case kColEditable:
            // A layer that is neither is made selectable as well. Switching editable off later
            // leaves it selectable.
            if (!(decider->flags & (kLayerEditable | kLayerSelectable))) decider->flags |= kLayerSelectable;
            decider->flags ^= kLayerEditable;
            // Done after the flip and just when switching on, so the former editable layer gives
            // way to this one.
            if (decider->flags & kLayerEditable) LcClearEditable(s, decider);
            break;
        case kColSelectable: {
            const bool on = !(decider->flags & kLayerSelectable);
            for (int r : sel) {
                LayerRec* l = rows[static_cast<std::size_t>(r)];
                // An editable layer's cell is unavailable here, so it keeps its selectable flag
                // even when the rest of the selection loses it.
                if (l != decider && !LcCellOf(l, column, s->map).available) continue;
                l->flags = on ? (l->flags | kLayerSelectable) : (l->flags & ~kLayerSelectable);
            }
            break;
        }
        default: {
            const bool on = !LayerLabelGetAuto(decider);
            for (int r : sel) {
                LayerRec* l = rows[static_cast<std::size_t>(r)];
                if (l == decider || (LayerHasLabels(l) && (LayerLabelGetAuto(l) != 0) != on))
                    LayerLabelSetAuto(l, on ? 1 : 0);
            }
            break;
        }
    }
    // The switches do not move rows, so the same selection still fits; refilling rebuilds the row
    // texts with the new ticks.
    LcFill(d, s, sel);
}

// A new layer of the table named, at its default place in the working list;
// false when the table is gone (after a warning) or no memory is left.
bool LayerControlAddTable(LayerCtlState* s, const std::string& name) {
    // Looked up by name at the moment of adding, so a table closed since it was chosen is reported
    // rather than used.
    TableRec* table = FindTableByName(name.c_str());
    if (!table) {
        ShowWarningBox(MessageFill(LoadResString(kMsgLayerCtlNoTable), {name.c_str()}).c_str());
        return false;
    }
    MemHandle h = nullptr;
    LayerRec* layer = nullptr;
    if (!LayerAlloc(&h, &layer)) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return false;
    }
    LayerInit(layer, table);
    // The -1 is what LayerControlStatements looks for to write an Add statement and hand out a
    // number.
    layer->controlPosition = -1;
    // With no source to compare with, LcLayerStatement writes the settings in full instead of just
    // the differences.
    layer->sourceLayer = nullptr;
    layer->map = s->map->content;
    int index = 0;
    // The working list owns the layer from here on. The index is not needed, as LcAdd refills the
    // box afterwards.
    LayerListInsertByClass(s->working, layer, &index);
    return true;
}

void LcAdd(PwlWindow* d, LayerCtlState* s) {
    std::vector<std::string> names;
    gLcAddingTo = s->working;
    const Flag16 chosen = DlgChooseTable(1850, LcAddable, &names, 1);
    gLcAddingTo = nullptr;
    if (!chosen) return;
    for (const std::string& name : names) {
        // The selection stands for its base table's rows; a layer shows a table.
        if (name.empty()) continue;
        if (LayerControlAddTable(s, name)) LcFill(d, s, {});
    }
    // Row 1, the topmost layer under the cosmetic one, is selected at the end, wherever the new
    // layers were placed.
    LcFill(d, s, {1});
}

void LcRemove(PwlWindow* d, LayerCtlState* s) {
    std::vector<LayerRec*> rows = LcRows(s);
    std::vector<int> sel = LcSelected(d);
    if (!LcRemoveAllowed(rows, sel)) return;
    // A thematic layer goes with its base.
    std::vector<bool> drop(rows.size(), false);
    for (int r : sel) {
        drop[static_cast<std::size_t>(r)] = true;
        // For a plain layer the rows of its group above it are marked too. With themes in rows 1
        // and 2 over a base in row 3, selecting 3 drops 1 to 3, while selecting 2 drops that theme
        // alone.
        if (!LcIsThematic(rows[static_cast<std::size_t>(r)]))
            for (int t = LcGroupTop(rows, r); t < r; ++t) drop[static_cast<std::size_t>(t)] = true;
    }
    LayerList kept{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Layers are taken from the snapshot, so a freed layer's link is not needed to reach the
        // next one.
        if (drop[i])
            LayerFree(nullptr, rows[i]);
        else
            LayerListInsert(&kept, rows[i], 0);
    }
    *s->working = kept;
    const int count = static_cast<int>(LcRows(s).size());
    // Keeps the selection near the gap. Dropping rows 3 and 4 of 5 leaves 3 rows, and the smaller
    // of 3 and 2 selects row 2, the new last one.
    LcFill(d, s, {std::min(sel.front(), count - 1)});
}

// The sub-dialog of one row (display, label or hotlink options of the
// working copy; the theme or grid colours of the map's own layer); the rows
// are shown again when it took.
void LayerControlOpenSubDialog(PwlWindow* d, LayerCtlState* s, int command) {
    const std::vector<int> sel = LcSelected(d);
    const std::vector<LayerRec*> rows = LcRows(s);
    // A sub-dialog works on a single layer, and the row is checked against the list before it is
    // used as an index.
    if (sel.size() != 1 || sel[0] < 0 || sel[0] >= static_cast<int>(rows.size())) return;
    LayerRec* layer = rows[static_cast<std::size_t>(sel[0])];
    if (command == kLcTheme) {
        if (!LcHasThemeDialog(layer) || !CommandWindowStillOpen(s->window)) return;
        if (LayerTableIsContinuousGrid(layer))
            GridLookDialog(s->window, layer->controlPosition);
        else
            ThemeModifyLayer(s->window, s->map, layer->controlPosition);
        // The dialog may be gone by the time the theme dialog returns, so it is checked before the
        // box is filled.
        if (pwl_win_is_valid(d)) LcFill(d, s, sel);
        return;
    }
    const Flag16 taken = command == kLcDisplay        ? LayerDisplayDialogRun(s->map, layer)
                         : command == kLcLabelOptions ? LabelOptionsDialogRun(s->map, layer)
                                                      : HotlinkDialogRun(layer);
    if (taken) LcFill(d, s, sel);
}

std::int32_t LayerControlDialogProc(PwlWindow* d, PwlEvent* e) {
    auto* s = reinterpret_cast<LayerCtlState*>(pwl_win_get_data(d));
    if (!s) return 1;
    if (e->kind == kPwlEvCreate) {
        s->cancelled = false;
        // The owner-drawn list has to be set up before rows go in, since the row texts from
        // OwnerListItemText carry the cells it draws.
        OwnerListAttach(pwl_ctl_get(d, kLcList), kLcCellOffset, kLcCellSpacing, 0);
        LcFill(d, s, {1});
        LcSetButtons(d, s);
    } else if (e->kind == kPwlEvProgram) {
        if (e->program.code == kPwlProgramDrawItem) return OwnerListDrawItem(e);
    } else if (e->kind == kPwlEvClose) {
        // The list is detached while its control still exists, ahead of the destroy; OK and Cancel
        // keep the same order.
        OwnerListDetach(pwl_ctl_get(d, kLcList));
        pwl_win_destroy(d);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (s->cancelled) return 1;
        switch (id) {
            case 1:
                // Just records the choice. The statements run in LayerControlCmd once the dialog
                // has ended.
                s->accepted = true;
                OwnerListDetach(pwl_ctl_get(d, kLcList));
                pwl_win_destroy(d);
                // Returns here instead of leaving the switch, as LcSetButtons below would work on
                // a window that is being destroyed.
                return 1;
            case 2:
                s->cancelled = true;
                OwnerListDetach(pwl_ctl_get(d, kLcList));
                pwl_win_destroy(d);
                return 1;
            case kLcList: {
                // A double click on a layer's name opens its display options.
                if (e->control.a == PWLN_LBN_DBLCLK) {
                    LayerControlOpenSubDialog(d, s, kLcDisplay);
                    break;
                }
                // A click on a check cell switches that column for the selected rows.
                std::int32_t hit[5] = {};
                PwlWindow* list = pwl_ctl_get(d, kLcList);
                // hit[1] is used as the row and hit[2] as the column. The clicked row must be
                // selected, because the toggle acts on the selection and not on the row that was
                // hit.
                if (OwnerListGetHit(list, hit) && hit[2] >= 0 && hit[2] < 4 && hit[1] >= 0 &&
                    pwl_list_is_selected(list, hit[1])) {
                    // A switch the user sees greyed is not taken.
                    if ((hit[3] & 0xFF) == 1) LcToggleColumn(d, s, hit[2]);
                }
                break;
            }
            case kLcVisible:
                LcToggleColumn(d, s, kColVisible);
                break;
            case kLcSelectable:
                LcToggleColumn(d, s, kColSelectable);
                break;
            case kLcEditable:
                LcToggleColumn(d, s, kColEditable);
                break;
            case kLcLabels:
                LcToggleColumn(d, s, kColLabels);
                break;
            case kLcAdd:
                LcAdd(d, s);
                break;
            case kLcRemove:
                LcRemove(d, s);
                break;
            case kLcUp:
            case kLcDown: {
                std::vector<int> moved;
                // A refused move gives false and leaves the box as it is; otherwise the moved rows
                // are selected again at their new places.
                if (LcMoveGroups(s, LcSelected(d), id == kLcDown, &moved, true)) LcFill(d, s, moved);
                break;
            }
            case kLcDisplay:
            case kLcLabelOptions:
            case kLcHotlink:
            case kLcTheme:
                LayerControlOpenSubDialog(d, s, id);
                break;
            case kLcHelp:
                ShowHelpTopic(1, kLayerCtlDialog);
                break;
            default:
                break;
        }
        LcSetButtons(d, s);
    }
    return 1;
}

}  // namespace

// Places a new layer above the first layer whose class number is the same or higher. For class 3
// in a list of cosmetic, 1, 2, 3, 5 it goes before the 3, and index becomes 3. Grids count as 5
// and raster or WMS images as 6, so they sink below the lower classes.
void LayerListInsertByClass(LayerList* list, LayerRec* layer, int* index) {
    auto classOf = [](const LayerRec* l, bool themeTable) {
        if (LayerIsGrid(l)) return 5;
        if (LayerIsRaster(l) || LayerIsWmsImage(l)) return 6;
        const int c = TableMainObjectClass(l->table);
        // For a plain layer class 4 is ranked as 1, which puts it above classes 2 and 3.
        return c == 4 && !themeTable ? 1 : c;
    };
    const int own = classOf(layer, false);
    LayerRec* prev = nullptr;
    int i = 0;
    for (LayerRec* l = list->first; l; prev = l, l = l->next, ++i) {
        // Skipped but still remembered as prev, so a new layer lands below the cosmetic layer at
        // the top and not above it.
        if (l->flags & kLayerCosmetic) continue;
        const int c = LcIsThematic(l) ? (l->table ? TableMainObjectClass(l->table) : 3) : classOf(l, false);
        if (c >= own) break;
    }
    if (!prev) {
        // Reached with an empty list, or when the very first layer already ranks the same or lower
        // down; the layer then becomes the first.
        LayerListInsert(list, layer, 1);
    } else {
        layer->next = prev->next;
        prev->next = layer;
        // When no layer stopped the search, prev was the last one, and the list's end has to move
        // to the new layer or later appends would lose it.
        if (list->last == prev) list->last = layer;
    }
    if (index) *index = i;
}

namespace {

// A copy of `source` at the end of `list`, numbered `position`.
bool LcCopyLayerInto(LayerList* list, const LayerRec* source, int position) {
    MemHandle h = nullptr;
    LayerRec* copy = nullptr;
    LayerCopyArgs args{source, &h, &copy};
    if (!LayerListCopy(&args)) return false;
    // Clears the link before inserting, so the copy cannot lead from the working list into the
    // map's own list.
    copy->next = nullptr;
    copy->controlPosition = position;
    if (copy->labelState && source->labelState) LabelStateCopy(copy->labelState, source->labelState, 1);
    LayerListInsert(list, copy, 0);
    return true;
}

}  // namespace

// Numbers the copies 0, 1, 2 and so on as the map holds them; a null map list adds nothing and
// succeeds. On failure the whole working list is freed, including layers that were in it before
// the call.
Flag16 LayerListCopyNumbered(const LayerList* mapLayers, LayerList* working) {
    int i = 0;
    for (const LayerRec* l = mapLayers ? mapLayers->first : nullptr; l; l = l->next, ++i)
        if (!LcCopyLayerInto(working, l, i)) {
            LayerListFree(working);
            return 0;
        }
    return 1;
}

Flag16 LayerControlWorkingList(const MapWinRec* map, LayerList* working) {
    *working = LayerList{};
    // The cosmetic layer must be copied first to become row 0. Its position of -2 keeps it apart
    // from the map's places and from the -1 of added layers.
    if (!map || !map->content->cosmeticLayer || !LcCopyLayerInto(working, map->content->cosmeticLayer, -2) ||
        !LayerListCopyNumbered(&map->content->layers, working)) {
        LayerListFree(working);
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    return 1;
}

// Gives 0 when the dialog could not be started for want of a window, a map or a working copy, and
// 1 once it has been run, whether the user took it or not.
Flag16 LayerControlCmd(PwlWindow* window, MapWinRec* map) {
    if (!window || !map) return 0;
    LayerList working{};
    if (!LayerControlWorkingList(map, &working)) return 0;
    LayerCtlState s;
    s.window = window;
    s.map = map;
    s.working = &working;
    // Held in named strings because the control table takes their raw c_str pointers, which are
    // good just while the strings live.
    std::string title = LoadResString(kStrLayerCtlTitle), layers = LoadResString(kStrLayerCtlLayers),
                visible = LoadResString(kStrLayerCtlVisible), editable = LoadResString(kStrLayerCtlEditable),
                selectable = LoadResString(kStrLayerCtlSelectable),
                labels = LoadResString(kStrLayerCtlLabels), add = LoadResString(kStrLayerCtlAdd),
                remove = LoadResString(kStrLayerCtlRemove), up = LoadResString(kStrLayerCtlUp),
                down = LoadResString(kStrLayerCtlDown), cancel = LoadResString(kStrCancel),
                headVisible = LoadResString(kStrLayerCtlHeadVisible),
                headEditable = LoadResString(kStrLayerCtlHeadEditable),
                headSelectable = LoadResString(kStrLayerCtlHeadSelectable),
                headLabels = LoadResString(kStrLayerCtlHeadLabels),
                display = LoadResString(kStrLayerCtlDisplay), labelOptions = LoadResString(kStrLayerCtlLabel),
                hotlink = LoadResString(kStrLayerCtlHotlink);
    // The rectangles read top, left, bottom, right. The four column headings are 20 wide and side
    // by side to match kLcCellSpacing, so a change to the cells' layout has to be made in both
    // places.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 214, 330, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 120, layers.c_str(), 3),
        DialogDef(kPwlCtlText, 6, 124, 16, 144, headVisible.c_str(), 30, kPwlCtlCentre),
        DialogDef(kPwlCtlText, 6, 144, 16, 164, headEditable.c_str(), 31, kPwlCtlCentre),
        DialogDef(kPwlCtlText, 6, 164, 16, 184, headSelectable.c_str(), 32, kPwlCtlCentre),
        DialogDef(kPwlCtlText, 6, 184, 16, 204, headLabels.c_str(), 33, kPwlCtlCentre),
        DialogDef(kPwlCtlListBox, 18, 6, 150, 210, nullptr, kLcList, kPwlCtlMultiple | kPwlCtlOwnerDraw),
        DialogDef(kPwlCtlCheckBox, 18, 216, 30, 284, visible.c_str(), kLcVisible),
        DialogDef(kPwlCtlCheckBox, 32, 216, 44, 284, editable.c_str(), kLcEditable),
        DialogDef(kPwlCtlCheckBox, 46, 216, 58, 284, selectable.c_str(), kLcSelectable),
        DialogDef(kPwlCtlCheckBox, 60, 216, 72, 284, labels.c_str(), kLcLabels),
        DialogDef(kPwlCtlPushButton, 80, 216, 94, 276, up.c_str(), kLcUp),
        DialogDef(kPwlCtlPushButton, 98, 216, 112, 276, down.c_str(), kLcDown),
        DialogDef(kPwlCtlPushButton, 116, 216, 130, 276, add.c_str(), kLcAdd),
        DialogDef(kPwlCtlPushButton, 134, 216, 148, 276, remove.c_str(), kLcRemove),
        DialogDef(kPwlCtlPushButton, 156, 6, 170, 48, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 156, 52, 170, 94, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 156, 98, 170, 140, "Help", kLcHelp),
        DialogDef(kPwlCtlPushButton, 156, 144, 170, 190, display.c_str(), kLcDisplay),
        DialogDef(kPwlCtlPushButton, 156, 194, 170, 240, labelOptions.c_str(), kLcLabelOptions),
        DialogDef(kPwlCtlPushButton, 156, 244, 170, 286, hotlink.c_str(), kLcHotlink),
        DialogDef(kPwlCtlPushButton, 2, 216, 15, 284, "&Theme...", kLcTheme),
        PwlControlDef{},
    };
    RunNumberedDialog(kLayerCtlDialog, defs, kDlgEventMask, LayerControlDialogProc,
                      reinterpret_cast<PwlAttrValue>(&s));
    // The map window is checked again, since it may have closed while the dialog was up, and then
    // there is nothing left to apply to.
    if (s.accepted && CommandWindowStillOpen(window))
        LayerControlApply(&working, map->content->cosmeticLayer, &map->content->layers, map);
    // Freed after applying, which reads the working layers, and on Cancel as well.
    LayerListFree(&working);
    return 1;
}

// kind stays 0 without a front window, so that case and a front window other than a map both leave
// here.
Flag16 LayerControlCommand(std::int32_t) {
    PwlWindow* front = GetFrontWindow();
    std::int32_t kind = 0;
    if (front) GetWindowKind(front, &kind, nullptr);
    if (kind != kWinKindMap) return 0;
    return LayerControlCmd(front, MapWinFromWindow(front));
}
