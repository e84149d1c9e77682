// Query > Select: one table, a condition, an order column and a result name
// become one Select statement; the dialog starts from the last confirmed
// query of the run.
#include <algorithm>
#include <cstring>
#include <string>

#include "commands/dlgvalues.h"
#include "commands/exprdlg.h"
#include "commands/fileopen.h"
#include "commands/pickers.h"
#include "commands/querytemplate.h"
#include "commands/tablecmds.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/identifier.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "kestrel/runtext.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/predicates.h"
#include "tables/querydef.h"

namespace {

// Collects a table, condition, order and result name in a modal dialog, turns them into a Select
// statement and runs it, then browses the result if asked. SelectCommand owns a SelectState on its
// stack and hands its address to the dialog, whose callback finds it through the window data. On
// OK, SelectDlgValidate reads the controls again and copies them to the state once its tests pass.
// Templates and the last confirmed query both come back through SelLoadQuery, which has to choose
// the table before it can fill and search the order list.
constexpr int kSelectDialog = 3500;
constexpr std::uint32_t kSelectEvents = 0x48023;
enum : int {
    kIdSelTable = 4,
    kIdSelWhere = 5,
    kIdSelAssist = 6,
    kIdSelInto = 7,
    kIdSelOrder = 8,
    kIdSelBrowse = 9,
    kIdSelHelp = 10,
    kIdSelSaveTemplate = 11,
    kIdSelLoadTemplate = 12,
};

// A fresh query names the default selection as its result and asks for a browser.
struct SelectQuery {
    std::string table, condition, order, into = kSelectionName;
    Flag16 browse = 1;
};

// The last confirmed query of the run.
SelectQuery gLastSelect;
// False until the first OK; the dialog then opens with its defaults and does not look at
// gLastSelect.
bool gHaveLastSelect = false;

struct SelectState {
    SelectQuery q;
    // Set by OK alone, so Cancel and closing the window both leave it false and SelectCommand
    // stops.
    bool ok = false;
};

// Removes trailing spaces only: "Pop > 5  " becomes "Pop > 5", and a text of spaces becomes empty,
// which counts as not given. Leading spaces stay.
std::string SelTrimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

void SelFillOrderList(PwlWindow* w) {
    TableRec* tables[1] = {DlgGetChosenTable(w, kIdSelTable, 1)};
    DlgFillColumnList(w, kIdSelOrder, tables, 1, nullptr, kPickNoneEntry);
    PwlWindow* list = pwl_ctl_get(w, kIdSelOrder);
    // The last entry stands for no order and is the default. With three columns the list has four
    // entries and index 3 is chosen.
    if (list && pwl_list_count(list) > 0) DlgListChoose(w, kIdSelOrder, pwl_list_count(list) - 1);
}

bool SelOrderIsNone(PwlWindow* w) {
    PwlWindow* list = pwl_ctl_get(w, kIdSelOrder);
    int chosen = DlgListChosenIndex(w, kIdSelOrder);
    // A missing list or no choice counts as no order, like the last entry.
    return !list || chosen < 0 || chosen == pwl_list_count(list) - 1;
}

// Fills the dialog from a query; false when its table is not open.
bool SelLoadQuery(PwlWindow* w, const SelectQuery& q) {
    // A query may name several tables but the dialog takes one: "States, Cities" is cut to
    // "States". Without a space or comma the whole text is used.
    std::string table = q.table.substr(0, q.table.find_first_of(" ,"));
    if (!DlgSelectListText(w, kIdSelTable, table.c_str())) {
        ReportError(kSevError, kMsgTableNotOpen, table.c_str());
        ErrFlush(1);
        // The table list is filled again and the other controls are left untouched, so the caller
        // decides what to show instead.
        DlgFillTableList(w, kIdSelTable, TblCanEditObjects, 0);
        return false;
    }
    // Must follow the table choice, since the columns listed are those of the chosen table; the
    // search for the order column below depends on it.
    SelFillOrderList(w);
    DlgSetItemText(w, kIdSelWhere, q.condition.c_str());
    DlgSetItemText(w, kIdSelInto, q.into.empty() ? kSelectionName : q.into.c_str());
    // Only the first word counts, so "Pop desc, Name" looks for the column Pop.
    std::string order = q.order.substr(0, q.order.find_first_of(" ,"));
    PwlWindow* list = pwl_ctl_get(w, kIdSelOrder);
    bool found = false;
    // Stops one short of the end so that the no-order entry is never matched as a column name.
    for (int i = 0; list && !order.empty() && i < pwl_list_count(list) - 1; ++i) {
        char item[64] = {};
        pwl_list_get_text(list, i, item, sizeof item);
        if (StrEqualNoCase(item, order.c_str())) {
            DlgListChoose(w, kIdSelOrder, i);
            found = true;
            break;
        }
    }
    // An order column the table does not have falls back to no order instead of failing the load.
    if (!found) SelFillOrderList(w);
    return true;
}

// The query in the state is written only after both tests pass, so a refused OK leaves it
// unchanged. An empty condition or result name is accepted, and SelectStatementText then drops
// that clause.
bool SelectDlgValidate(PwlWindow* w, SelectState* s) {
    TableRec* tables[1] = {DlgGetChosenTable(w, kIdSelTable, 1)};
    std::string condition = SelTrimmed(DlgControlText(w, kIdSelWhere));
    if (!condition.empty()) {
        ExpressionDialogRec rec;
        rec.tables = tables;
        rec.tableCount = 1;
        rec.expected = kExprExpectLogical;
        if (!DlgCheckExpression(w, kIdSelWhere, &rec)) return false;
    }
    std::string into = SelTrimmed(DlgControlText(w, kIdSelInto));
    if (!into.empty() && !IsValidIdentifier(into.c_str())) {
        // An invalid name is repaired in the edit, but the OK is still refused, so the user sees
        // the new name and confirms it. The buffer has room for the 31 characters the edit allows
        // and the terminator.
        char name[32] = {};
        StrCopyBounded(name, into.c_str(), sizeof name);
        MakeValidIdentifier(name);
        DlgSetItemText(w, kIdSelInto, name);
        ReportError(kSevError, kMsgResultNameMadeValid);
        DlgFocusControl(w, kIdSelInto);
        return false;
    }
    s->q.table = DlgListChosenText(w, kIdSelTable);
    s->q.condition = condition;
    s->q.into = into;
    // Cleared first, so a column that cannot be read gives a statement without an order instead of
    // one with an earlier column.
    s->q.order.clear();
    if (!SelOrderIsNone(w)) {
        char column[64] = {};
        if (DlgGetChosenColumn(w, kIdSelOrder, -1, tables, 1, column, sizeof column)) s->q.order = column;
    }
    return true;
}

// SelectDlgStore: the dialog's table, condition, order and result name into
// a query record; the no-order entry is stored as no order.
Flag16 SelectDlgStore(QueryDef* query, PwlWindow* w, const SelectState* s) {
    std::string order = SelOrderIsNone(w) ? std::string() : DlgListChosenText(w, kIdSelOrder);
    const std::string texts[4] = {DlgListChosenText(w, kIdSelTable),
                                  SelTrimmed(DlgControlText(w, kIdSelWhere)), order,
                                  SelTrimmed(DlgControlText(w, kIdSelInto))};
    MemHandle* slots[4] = {&query->tables, &query->where, &query->order, &query->into};
    // Empty texts leave their slot as it was passed in. The first text that cannot be stored ends
    // the work with 0, before the browse flag is written.
    for (int i = 0; i < 4; ++i)
        if (!texts[i].empty() && !QueryTemplateSetText(slots[i], texts[i])) return 0;
    query->browse = s->q.browse;
    return 1;
}

// SelectDlgLoad: the dialog filled from a query record; 1 when its table is open.
Flag16 SelectDlgLoad(SelectState* s, PwlWindow* w, const QueryDef* query) {
    SelectQuery q;
    q.table = SelTrimmed(QueryTemplateText(query->tables));
    // Cut to the 255 characters the condition edit is limited to, then trimmed, because the cut
    // may end in a space.
    q.condition = SelTrimmed(QueryTemplateText(query->where).substr(0, 255));
    q.order = SelTrimmed(QueryTemplateText(query->order));
    // A template with no result name gets the default selection name.
    q.into = query->into ? SelTrimmed(QueryTemplateText(query->into)) : std::string(kSelectionName);
    q.browse = query->browse;
    // On failure the state is still untouched; SelTakeTemplate then rescues the condition.
    if (!SelLoadQuery(w, q)) return 0;
    // Recording the table keeps a later event for the same table from refilling the order list,
    // which would drop the order just loaded. Order and result name are not copied here; they are
    // read from the controls on OK.
    s->q.table = DlgListChosenText(w, kIdSelTable);
    s->q.condition = q.condition;
    s->q.browse = q.browse;
    if (PwlWindow* box = pwl_ctl_get(w, kIdSelBrowse)) pwl_ctl_set_checked(box, s->q.browse ? 1 : 0);
    return 1;
}

// The window and state passed through the template functions' single data pointer. It lives on the
// callback's stack, so it is good only while that call runs.
struct SelTemplateContext {
    PwlWindow* w;
    SelectState* s;
};

Flag16 SelStoreTemplate(QueryDef* query, void* data) {
    auto* c = static_cast<SelTemplateContext*>(data);
    return SelectDlgStore(query, c->w, c->s);
}

void SelTakeTemplate(const QueryDef* query, void* data) {
    auto* c = static_cast<SelTemplateContext*>(data);
    if (SelectDlgLoad(c->s, c->w, query)) return;
    // The template's table is not open, but its condition may still suit another one: it is put in
    // the edit and selected whole, ready to be kept or typed over.
    DlgSetItemText(c->w, kIdSelInto, kSelectionName);
    DlgSetItemText(c->w, kIdSelWhere, SelTrimmed(QueryTemplateText(query->where).substr(0, 255)).c_str());
    if (PwlWindow* where = pwl_ctl_get(c->w, kIdSelWhere)) pwl_ctl_set_text_sel(where, 0, 32767);
}

std::int32_t SelectDlgCallback(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<SelectState*>(pwl_win_get_data(w));
    if (!s) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrSelectTitle));
        DlgFillTableList(w, kIdSelTable, TblCanEditObjects, 0);
        DlgSetItemText(w, kIdSelInto, kSelectionName);
        DlgLimitText(w, kIdSelWhere, 255);
        DlgLimitText(w, kIdSelInto, 31);
        SelFillOrderList(w);
        // Runs after the defaults are in place, so if the last query's table has been closed the
        // dialog still opens usable and keeps the default browse flag.
        if (gHaveLastSelect && SelLoadQuery(w, gLastSelect)) s->q.browse = gLastSelect.browse;
        if (PwlWindow* box = pwl_ctl_get(w, kIdSelBrowse)) pwl_ctl_set_checked(box, s->q.browse ? 1 : 0);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 1:
            // A refused OK shows its errors and leaves the dialog open with the typed values.
            if (!SelectDlgValidate(w, s)) {
                ErrFlush(1);
                return 1;
            }
            // Remembered before the statement runs, so a query that then fails comes back for
            // correction the next time.
            gLastSelect = s->q;
            gHaveLastSelect = true;
            s->ok = true;
            pwl_win_destroy(w);
            return 1;
        case 2:
            pwl_win_destroy(w);
            return 1;
        case kIdSelTable:
            // Refilling resets the order to none, so it is done only when the table differs from
            // the recorded one.
            if (DlgListChosenText(w, kIdSelTable) != s->q.table) {
                s->q.table = DlgListChosenText(w, kIdSelTable);
                SelFillOrderList(w);
            }
            break;
        case kIdSelAssist: {
            // Holds the 255 characters of the edit and a terminator. The edit is rewritten only if
            // the assistant returns success.
            char text[256] = {};
            StrCopyBounded(text, SelTrimmed(DlgControlText(w, kIdSelWhere)).c_str(), sizeof text);
            TableRec* tables[1] = {DlgGetChosenTable(w, kIdSelTable, 1)};
            if (DlgRun3570(text, sizeof text, tables, 1, kExprExpectLogical))
                DlgSetItemText(w, kIdSelWhere, text);
            break;
        }
        case kIdSelBrowse:
            s->q.browse = s->q.browse ? 0 : 1;
            if (PwlWindow* box = pwl_ctl_get(w, kIdSelBrowse)) pwl_ctl_set_checked(box, s->q.browse ? 1 : 0);
            break;
        case kIdSelHelp:
            ShowHelpTopic(1, kSelectDialog);
            break;
        case kIdSelSaveTemplate:
        case kIdSelLoadTemplate: {
            SelTemplateContext c{w, s};
            if (e->control.id == kIdSelSaveTemplate)
                QueryTemplateSave(SelStoreTemplate, &c);
            else
                QueryTemplateLoad(SelTakeTemplate, &c);
            break;
        }
        default:
            break;
    }
    return 1;
}

}  // namespace

// Table States, condition "Pop > 100", order Name and result Big give "select * from States where
// Pop > 100 order by Name into Big". An empty part is left out with its keyword; the table is not
// tested and must be given.
std::string SelectStatementText(const std::string& table, const std::string& condition,
                                const std::string& order, const std::string& into) {
    std::string text = "select * from " + table;
    if (!condition.empty()) text += " where " + condition;
    if (!order.empty()) text += " order by " + order;
    if (!into.empty()) text += " into " + into;
    return text;
}

Flag16 SelectCommand() {
    SelectState s;
    std::string cancel = LoadResString(kStrCancel);
    std::string from = LoadResString(kStrSelectFromLabel), where = LoadResString(kStrSelectWhereLabel);
    std::string into = LoadResString(kStrSelectIntoLabel), order = LoadResString(kStrSelectOrderLabel);
    std::string browse = LoadResString(kStrSelectBrowseLabel), assist = LoadResString(kStrSelectAssist);
    std::string saveTemplate = LoadResString(kStrSelectSaveTemplate),
                loadTemplate = LoadResString(kStrSelectLoadTemplate);
    // The entries point into the label strings above, which therefore have to outlive the dialog.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 180, 300, "", 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 120, from.c_str(), 21),
        DialogDef(kPwlCtlListButton, 6, 124, 80, 250, nullptr, kIdSelTable),
        DialogDef(kPwlCtlText, 26, 8, 36, 120, where.c_str(), 22),
        DialogDef(kPwlCtlEdit, 24, 124, 36, 200, "", kIdSelWhere),
        DialogDef(kPwlCtlPushButton, 24, 204, 36, 250, assist.c_str(), kIdSelAssist),
        DialogDef(kPwlCtlText, 44, 8, 54, 120, into.c_str(), 23),
        DialogDef(kPwlCtlEdit, 42, 124, 54, 250, "", kIdSelInto),
        DialogDef(kPwlCtlText, 62, 8, 72, 120, order.c_str(), 24),
        DialogDef(kPwlCtlListButton, 60, 124, 134, 250, nullptr, kIdSelOrder),
        DialogDef(kPwlCtlCheckBox, 80, 8, 90, 160, browse.c_str(), kIdSelBrowse),
        DialogDef(kPwlCtlPushButton, 100, 30, 114, 80, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 100, 86, 114, 136, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 100, 142, 114, 192, "Help", kIdSelHelp),
        DialogDef(kPwlCtlPushButton, 78, 164, 92, 250, saveTemplate.c_str(), kIdSelSaveTemplate),
        DialogDef(kPwlCtlPushButton, 118, 164, 132, 250, loadTemplate.c_str(), kIdSelLoadTemplate),
        PwlControlDef{},
    };
    // The address of the local state becomes the window data, so the dialog must be finished
    // before this function returns.
    if (!RunNumberedDialog(kSelectDialog, defs, kSelectEvents, SelectDlgCallback,
                           reinterpret_cast<PwlAttrValue>(&s)) ||
        !s.ok)
        return 0;
    std::string text = SelectStatementText(s.q.table, s.q.condition, s.q.order, s.q.into);
    if (!RunStatementText(text.c_str(), 1)) return 0;
    if (!s.q.browse) return 1;
    // The statement itself ran, so finding nothing still returns 1; only the message replaces the
    // browser.
    if (SelectionIsEmpty()) {
        ReportError(kSevError, kMsgSelectFoundNothing);
        return 1;
    }
    // Without an into clause the rows are browsed under the default selection name. From here the
    // result is that of the browse statement, not of the select.
    std::string result = s.q.into.empty() ? std::string(kSelectionName) : s.q.into;
    return RunStatementText(StatementWithName(kStrStmtBrowse, result.c_str()).c_str(), 1);
}
