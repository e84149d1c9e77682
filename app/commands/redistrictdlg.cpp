// Window > New Redistricting: the layer of the last map window to regroup,
// its district column and the values the districts browser shows (the row
// count, sums and shares of numeric columns, the district styles); OK runs
// the Create Redistricter statement they make.
#include "commands/redistrictdlg.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "commands/dlgvalues.h"
#include "commands/tablefacts.h"
#include "core/boxes.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "docwins/redistrict.h"
#include "frame/help.h"
#include "kestrel/runtext.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"

namespace {

// Lets the user compose a Create Redistricter statement in a modal dialog and runs it.
// RedistrictCommand gathers the usable tables of the last map window into a run record, whose
// address the dialog procedure gets as window data. Choosing a table rebuilds the columns, the
// available values and the chosen values, in that order; later events move items between the two
// value lists and redraw the list boxes from them. OK turns the chosen items into text and sets a
// flag, which the command reads once the dialog is gone.
constexpr int kRedistrictDialog = 1100;
// Ids 1 and 2 are missing here because OK and Cancel use them as plain numbers in the control
// table and in the dialog procedure.
enum : int {
    kIdRdSource = 4,
    kIdRdChosen = 5,
    kIdRdAdd = 6,
    kIdRdRemove = 7,
    kIdRdUp = 8,
    kIdRdDown = 9,
    kIdRdLayer = 10,
    kIdRdColumn = 11,
    kIdRdHelp = 14,
    kIdRdLayerLabel = 21,
    kIdRdColumnLabel = 22,
    kIdRdSourceLabel = 23,
    kIdRdChosenLabel = 24,
};

// Lives on the stack of RedistrictCommand for the length of the dialog. The row numbers of the
// layer and column list boxes index tables and columns directly, so each vector must be filled in
// the same order as its list box.
struct RedistrictDialogRun {
    std::vector<TableRec*> tables;  // of the offered layers
    // Entry 0 of chosen is the district column, the By part of the statement; the entries after it
    // form the With part in their order.
    std::vector<RedistrictItem> available, chosen;
    std::vector<int> columns;  // the district column list's column numbers
    std::string statement;
    // Set by OK alone, so Cancel and closing the window both leave it false and nothing is run.
    bool ok = false;
};

// Rebuilds the whole list box from the vector. The selection goes with the old rows, so a caller
// that wants a row selected must select it again afterwards.
void RedistrictListShow(PwlWindow* w, int id, const std::vector<RedistrictItem>& items) {
    PwlWindow* list = pwl_ctl_get(w, id);
    if (!list) return;
    pwl_list_clear(list);
    for (const RedistrictItem& item : items) pwl_list_insert(list, -1, item.display.c_str());
}

// Null when no row is selected or the row lies outside the tables; callers test for it before
// using the table.
TableRec* RedistChosenTable(PwlWindow* w, const RedistrictDialogRun* r) {
    PwlWindow* list = pwl_ctl_get(w, kIdRdLayer);
    const int at = list ? pwl_list_first_selected(list) : -1;
    return at >= 0 && at < static_cast<int>(r->tables.size()) ? r->tables[static_cast<std::size_t>(at)]
                                                              : nullptr;
}

// Without a table or a selected column the item comes back with empty texts. RedistButtons sees
// the empty statement in entry 0 and disables OK.
RedistrictItem RedistDistrictItem(PwlWindow* w, RedistrictDialogRun* r, TableRec* t) {
    RedistrictItem item;
    item.kind = 4;
    PwlWindow* list = pwl_ctl_get(w, kIdRdColumn);
    const int at = list ? pwl_list_first_selected(list) : -1;
    if (t && at >= 0 && at < static_cast<int>(r->columns.size())) {
        // The row has to be translated, since columns of other types are left out of the list.
        // With columns 0 and 2 listed, row 1 stands for table column 2.
        const int number = r->columns[static_cast<std::size_t>(at)];
        char name[40] = {};
        ColumnNameOrCol(name, sizeof name, &TableColumns(t)[number], number);
        // The list shows the column's own name, while the statement takes the text that
        // ColumnNameOrCol wrote for it.
        item.display = TableColumns(t)[number].name;
        item.statement = name;
    }
    return item;
}

// A new layer: its columns, its values and the first choices.
void RedistLayerChosen(PwlWindow* w, RedistrictDialogRun* r) {
    TableRec* t = RedistChosenTable(w, r);
    // Values picked for the previous layer belong to its columns, so they are dropped. If no table
    // is selected, chosen stays empty and OK is disabled.
    r->chosen.clear();
    r->columns.clear();
    PwlWindow* columns = pwl_ctl_get(w, kIdRdColumn);
    if (columns) pwl_list_clear(columns);
    if (!t) return;
    for (int i = 0; i < t->columnCount; ++i)
        if (ColumnIsCharOrNumeric(&TableColumns(t)[i])) {
            r->columns.push_back(i);
            if (columns) pwl_list_insert(columns, -1, TableColumns(t)[i].name);
        }
    // Must come before the district item is built below, because RedistDistrictItem reads the
    // column from this list's selection.
    if (columns && !r->columns.empty()) pwl_list_select(columns, 0, 1);
    RedistrictFillAvailable(t, &r->available);
    // Count is added first, then the district column is put in front of it and the style goes to
    // the end, giving column, Count, style.
    RedistrictItemCopy(RedistrictItem{"Count", "Count", 1}, &r->chosen, 1);
    // The district column always comes first.
    RedistrictItemCopy(RedistDistrictItem(w, r, t), &r->chosen, 0);
    const RedistrictItem brush{LoadResString(kStrRedistBrush), "Brush", 5},
        symbol{LoadResString(kStrRedistSymbol), "Symbol", 7}, pen{LoadResString(kStrRedistPen), "Pen", 6};
    const int objectClass = TableMainObjectClass(t);
    // The style that suits the table's main object class starts out chosen and the other two are
    // offered. For class 2 Pen is chosen, and Brush and Symbol follow the sums and shares in the
    // available list.
    const RedistrictItem& style = objectClass == 1 ? symbol : objectClass == 2 ? pen : brush;
    RedistrictItemCopy(style, &r->chosen, 1);
    for (const RedistrictItem* other : {&brush, &symbol, &pen})
        if (other->kind != style.kind) RedistrictItemCopy(*other, &r->available, 1);
    RedistrictListShow(w, kIdRdSource, r->available);
    RedistrictListShow(w, kIdRdChosen, r->chosen);
    // Row 1 is Count. Row 0 is the district column, which can be neither moved nor removed, so it
    // is not selected.
    if (PwlWindow* chosen = pwl_ctl_get(w, kIdRdChosen)) pwl_list_select(chosen, 1, 1);
}

// The items of the entries chosen in a list, found by their texts, moved to
// the end of another list (the last chosen first); with keepFirst the first
// entry (the district column) stays.
void RedistMoveChosen(PwlWindow* w, int id, std::vector<RedistrictItem>* from,
                      std::vector<RedistrictItem>* to, bool keepFirst) {
    PwlWindow* list = pwl_ctl_get(w, id);
    // Only the vectors change in this loop, not the list box, so the row numbers stay valid until
    // the caller redraws. Rows 2 and 5 selected are appended as 5, then 2.
    for (int i = list ? pwl_list_count(list) - 1 : -1; i >= 0; --i) {
        if (!pwl_list_is_selected(list, i) || (keepFirst && i == 0)) continue;
        // The limit of 250 counts the district column, which leaves room for 249 values. Selected
        // rows not yet reached stay in the available list. Removing has no such limit.
        if (id == kIdRdSource && to->size() >= 250) break;
        char text[64] = {};
        pwl_list_get_text(list, i, text, sizeof text);
        int at = -1;
        if (!RedistrictItemIndex(*from, text, &at)) continue;
        // The copy comes before the erase because the reference into the source vector is no
        // longer valid afterwards.
        RedistrictItemCopy((*from)[static_cast<std::size_t>(at)], to, 1);
        from->erase(from->begin() + at);
    }
}

// Row numbers in ascending order, empty when the control is missing or nothing is selected.
std::vector<int> RedistSelected(PwlWindow* w, int id) {
    std::vector<int> rows;
    PwlWindow* list = pwl_ctl_get(w, id);
    for (int i = 0, n = list ? pwl_list_count(list) : 0; i < n; ++i)
        if (pwl_list_is_selected(list, i)) rows.push_back(i);
    return rows;
}

// Add moves the chosen values across; Remove moves them back (never the
// district column, always first); Up and Down move the one at the cursor.
void RedistMove(PwlWindow* w, RedistrictDialogRun* r, int id) {
    if (id == kIdRdAdd || id == kIdRdSource) {
        RedistMoveChosen(w, kIdRdSource, &r->available, &r->chosen, false);
    } else if (id == kIdRdRemove) {
        RedistMoveChosen(w, kIdRdChosen, &r->chosen, &r->available, true);
    } else {
        // Up and Down work on exactly one selected row; with none or several nothing changes.
        std::vector<int> rows = RedistSelected(w, kIdRdChosen);
        if (rows.size() != 1) return;
        const int at = rows[0], to = id == kIdRdUp ? at - 1 : at + 1;
        // Neither end of the swap may be row 0. Up on row 1 gives 0 and is refused, as is Down on
        // row 3 of four entries, which gives 4.
        if (at < 1 || to < 1 || to >= static_cast<int>(r->chosen.size())) return;
        std::swap(r->chosen[static_cast<std::size_t>(at)], r->chosen[static_cast<std::size_t>(to)]);
        RedistrictListShow(w, kIdRdChosen, r->chosen);
        // The moved entry is selected again at its new row, so that pressing the button repeatedly
        // carries the same entry along.
        if (PwlWindow* chosen = pwl_ctl_get(w, kIdRdChosen)) pwl_list_select(chosen, to, 1);
        return;
    }
    RedistrictListShow(w, kIdRdSource, r->available);
    RedistrictListShow(w, kIdRdChosen, r->chosen);
}

// Derives the button states from the current selections and vectors, so it must run after each
// change to either.
void RedistButtons(PwlWindow* w, RedistrictDialogRun* r) {
    const std::vector<int> chosen = RedistSelected(w, kIdRdChosen);
    const bool one = chosen.size() == 1;
    DlgEnableControl(w, kIdRdAdd, !RedistSelected(w, kIdRdSource).empty() && r->chosen.size() < 250);
    // Disabled when row 0 is the sole selection. Row 0 together with others is allowed, since
    // RedistMoveChosen skips it.
    DlgEnableControl(w, kIdRdRemove, !chosen.empty() && !(one && chosen[0] == 0));
    // Row 1 is already the highest place a value can take, so Up needs row 2 or later.
    DlgEnableControl(w, kIdRdUp, one && chosen[0] > 1);
    DlgEnableControl(w, kIdRdDown,
                     one && chosen[0] > 0 && chosen[0] + 1 < static_cast<int>(r->chosen.size()));
    // An empty statement in entry 0 means there is no district column, and without it the By part
    // could not be written.
    DlgEnableControl(w, 1, r->chosen.size() > 0 && !r->chosen[0].statement.empty());
}

std::int32_t RedistrictDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<RedistrictDialogRun*>(pwl_win_get_data(w));
    // Events that arrive without the run record attached are passed over.
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrRedistDialogTitle));
        PwlWindow* layers = pwl_ctl_get(w, kIdRdLayer);
        for (TableRec* t : r->tables)
            if (layers) pwl_list_insert(layers, -1, t->alias);
        // A layer has to be selected before RedistLayerChosen runs, as it looks up the table
        // through this selection.
        if (layers) pwl_list_select(layers, 0, 1);
        RedistLayerChosen(w, r);
        RedistButtons(w, r);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    switch (id) {
        case 1: {
            TableRec* t = RedistChosenTable(w, r);
            if (!t || r->chosen.empty()) return 1;
            PwlWindow* list = pwl_ctl_get(w, kIdRdColumn);
            const int at = list ? pwl_list_first_selected(list) : -1;
            if (at >= 0 && at < static_cast<int>(r->columns.size())) {
                const QueryColumn& c = TableColumns(t)[r->columns[static_cast<std::size_t>(at)]];
                // A type 1 column of width 3 brings up the question, one of width 4 does not.
                // Answer 1 returns with the dialog still open and no statement made, so another
                // column can be picked.
                if (c.type == 1 && c.displayWidth < 4 &&
                    AskQuestion(LoadResString(kStrRedistRespecify), LoadResString(kStrContinue), nullptr,
                                MessageFill(LoadResString(kMsgRedistNarrowColumn),
                                            {std::to_string(c.displayWidth).c_str()})
                                    .c_str()) == 1)
                    return 1;
            }
            // The text is built before the window is destroyed and kept in the run record, which
            // outlives the dialog.
            r->statement = RedistrictStatementText(t->alias, r->chosen);
            r->ok = true;
            pwl_win_destroy(w);
            return 1;
        }
        case 2:
            pwl_win_destroy(w);
            return 1;
        case kIdRdLayer:
            RedistLayerChosen(w, r);
            break;
        case kIdRdColumn:
            if (!r->chosen.empty()) {
                // Only entry 0 is replaced; the values already chosen and their order are kept
                // when the district column changes.
                r->chosen[0] = RedistDistrictItem(w, r, RedistChosenTable(w, r));
                RedistrictListShow(w, kIdRdChosen, r->chosen);
            }
            break;
        case kIdRdSource:
            if (e->control.a == PWLN_LBN_DBLCLK) RedistMove(w, r, kIdRdAdd);
            break;
        case kIdRdChosen:
            if (e->control.a == PWLN_LBN_DBLCLK) RedistMove(w, r, kIdRdRemove);
            // The district column stays where it is.
            if (PwlWindow* chosen = pwl_ctl_get(w, kIdRdChosen))
                if (pwl_list_is_selected(chosen, 0)) pwl_list_select(chosen, 0, 0);
            break;
        case kIdRdAdd:
        case kIdRdRemove:
        case kIdRdUp:
        case kIdRdDown:
            RedistMove(w, r, id);
            break;
        case kIdRdHelp:
            ShowHelpTopic(1, kRedistrictDialog);
            break;
        default:
            break;
    }
    RedistButtons(w, r);
    return 1;
}

}  // namespace

// A where of 0 inserts at the front, any other value appends.
void RedistrictItemCopy(const RedistrictItem& item, std::vector<RedistrictItem>* list, int where) {
    if (!list) return;
    list->insert(where == 0 ? list->begin() : list->end(), item);
}

Flag16 RedistrictItemIndex(const std::vector<RedistrictItem>& list, const std::string& text, int* index) {
    // Exact comparison, and the first match wins. On a miss *index is left untouched, so callers
    // must go by the return value.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].display == text) {
            if (index) *index = static_cast<int>(i);
            return 1;
        }
    return 0;
}

// Each column of the accepted types yields two items, a sum of kind 2 and a share of kind 3. A
// null table leaves the list empty.
void RedistrictFillAvailable(TableRec* table, std::vector<RedistrictItem>* available) {
    std::vector<RedistrictItem>& items = *available;
    items.clear();
    for (int i = 0; table && i < table->columnCount; ++i) {
        const QueryColumn& c = TableColumns(table)[i];
        if (c.type != 2 && c.type != 3 && c.type != 4 && c.type != 8) continue;
        char name[40] = {};
        ColumnNameOrCol(name, sizeof name, &c, i);
        // Cut to 31 characters, the display text fits the 64-byte buffer through which
        // RedistMoveChosen reads it back for its lookup.
        items.push_back(RedistrictItem{("Sum(" + std::string(c.name) + ")").substr(0, 31),
                                       ("Sum(" + std::string(name) + ")").substr(0, 31), 2});
        items.push_back(RedistrictItem{("Pct(" + std::string(c.name) + ")").substr(0, 31),
                                       ("Percent(" + std::string(name) + ")").substr(0, 31), 3});
    }
}

// For table Counties with the chosen statements Region, Count and Brush the result is "Create
// Redistricter Counties By Region With Count, Brush". With the district column alone the With part
// is left out.
std::string RedistrictStatementText(const std::string& table, const std::vector<RedistrictItem>& chosen) {
    if (chosen.empty()) return "";
    std::string text = "Create Redistricter " + table + " By " + chosen[0].statement;
    if (chosen.size() > 1) {
        text += " With ";
        for (std::size_t i = 1; i < chosen.size(); ++i) text += chosen[i].statement + ", ";
        // Each value was followed by a comma and a space; this drops the last pair.
        text.resize(text.size() - 2);
    }
    return text;
}

Flag16 RedistrictCommand() {
    // A second redistricting is refused while a redistrict window exists.
    if (RedistrictGetWindow()) {
        ShowWarningBox(LoadResString(kMsgRedistRunning));
        return 0;
    }
    PwlWindow* map = MapWinLastWindow();
    if (!map || !MapWinFromWindow(map)) {
        ShowWarningBox(LoadResString(kMsgRedistNoMap));
        return 0;
    }
    RedistrictDialogRun run;
    for (int i = 0; i < MapWinLayerCount(MapContentOfWindow(map)); ++i) {
        LayerRec* l = MapWinGetLayer(MapContentOfWindow(map), i);
        if (!l || l->theme || LayerIsSeamless(l) || !l->table) continue;
        // Accepts a table only if it is itself the owner of its base table.
        if (BaseTableOwner(BaseTableOf(l->table)) != l->table) continue;
        // A table shown by several layers is offered once, at the place of its first layer.
        if (std::find(run.tables.begin(), run.tables.end(), l->table) == run.tables.end())
            run.tables.push_back(l->table);
    }
    if (run.tables.empty()) {
        ShowWarningBox(LoadResString(kMsgRedistNoLayers));
        return 0;
    }
    // The control definitions keep pointers into these strings, so they are held in locals that
    // last until the dialog has finished.
    const std::string layer = LoadResString(kStrRedistDialogTable),
                      column = LoadResString(kStrRedistDialogColumn),
                      available = LoadResString(kStrRedistDialogAvailable),
                      chosen = LoadResString(kStrRedistDialogChosen), cancel = LoadResString(kStrCancel),
                      add = LoadResString(kStrListPairAdd), remove = LoadResString(kStrListPairRemove),
                      up = LoadResString(kStrListPairUp), down = LoadResString(kStrListPairDown);
    // Each control's four numbers are top, left, bottom and right. The two value lists allow
    // multiple selection, which Add and Remove rely on; the layer and column lists are read
    // through their first selected row.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 238, 330, "", 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 150, layer.c_str(), kIdRdLayerLabel),
        DialogDef(kPwlCtlListBox, 18, 6, 62, 150, nullptr, kIdRdLayer),
        DialogDef(kPwlCtlText, 6, 166, 16, 320, column.c_str(), kIdRdColumnLabel),
        DialogDef(kPwlCtlListBox, 18, 166, 62, 320, nullptr, kIdRdColumn),
        DialogDef(kPwlCtlText, 70, 6, 80, 120, available.c_str(), kIdRdSourceLabel),
        DialogDef(kPwlCtlListBox, 82, 6, 186, 120, nullptr, kIdRdSource, kPwlCtlMultiple),
        DialogDef(kPwlCtlPushButton, 100, 126, 114, 196, add.c_str(), kIdRdAdd),
        DialogDef(kPwlCtlPushButton, 120, 126, 134, 196, remove.c_str(), kIdRdRemove),
        DialogDef(kPwlCtlText, 70, 202, 80, 320, chosen.c_str(), kIdRdChosenLabel),
        DialogDef(kPwlCtlListBox, 82, 202, 168, 320, nullptr, kIdRdChosen, kPwlCtlMultiple),
        DialogDef(kPwlCtlPushButton, 172, 202, 186, 258, up.c_str(), kIdRdUp),
        DialogDef(kPwlCtlPushButton, 172, 262, 186, 320, down.c_str(), kIdRdDown),
        DialogDef(kPwlCtlPushButton, 200, 110, 214, 170, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 200, 176, 214, 236, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 200, 242, 214, 302, "Help", kIdRdHelp),
        PwlControlDef{},
    };
    PwlWindow* ran = RunNumberedDialog(kRedistrictDialog, defs, kDlgEventMask, RedistrictDialogProc,
                                       reinterpret_cast<PwlAttrValue>(&run));
    // Without an accepted statement the command reports 0; otherwise its result is that of running
    // the statement.
    if (!ran || !run.ok || run.statement.empty()) return 0;
    return RunStatementText(run.statement.c_str(), 1);
}
