// Browse > Pick Fields: the columns the front browser shows, as a list of
// names and expressions the user adds to from the table's columns (or any
// expression), removes from, renames, rewrites and reorders; OK gives the
// browser the new columns, Cancel changes nothing.
#include <cstring>
#include <string>
#include <vector>

#include "commands/browseropts.h"
#include "commands/dispatch.h"
#include "commands/dlgvalues.h"
#include "commands/exprdlg.h"
#include "commands/listpair.h"
#include "commands/pickers.h"
#include "commands/tablecmds.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "docwins/browser.h"
#include "frame/help.h"
#include "kestrel/expr.h"
#include "kestrel/selectstmt.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

// Lets the user edit a copy of the front browser's columns and applies the result as a parsed
// select list. BrowserFieldsDialog fills a FieldsRun from the browser, runs the dialog on it, and
// after OK joins the items into one statement whose parsed columns go to the browser. The items
// and the rows of the chosen list run in parallel, so each add, remove or move has to change both.
// A typed expression waits in its edit field, marked by editedItem, and is checked before the next
// action that would disturb the rows.
constexpr int kFieldsDialog = 3630;
enum : int {
    kIdFlSource = 4,
    kIdFlChosen = 5,
    kIdFlAdd = 6,
    kIdFlRemove = 7,
    kIdFlUp = 8,
    kIdFlDown = 9,
    kIdFlName = 11,
    kIdFlExpression = 12,
    kIdFlAssist = 13,
    kIdFlHelp = 16,
    kIdFlSourceLabel = 21,
    kIdFlChosenLabel = 22,
    kIdFlNameLabel = 23,
    kIdFlExpressionLabel = 24,
};

// One row of the dialog's list: the column's name and its expression.
struct BrowserFieldItem {
    // Sizes include the closing zero, so an expression holds up to 256 characters, the same limit
    // the edit field gets.
    char name[33];
    char expression[257];
};

// Working state of one dialog run. The browser's own columns are untouched until the dialog has
// closed with OK.
struct FieldsRun {
    TableRec* table;
    std::vector<BrowserFieldItem> items;
    ListPairRec pair;
    int editedItem = -1;  // the item whose expression was typed over
    bool ok = false;
    // Set while the program itself writes the edit fields, so those changes are not taken for
    // typing.
    bool filling = false;
};

// The list chooser tells its changes without a context: the dialog running.
FieldsRun* gFieldsRun = nullptr;

BrowserFieldItem FieldItemOf(const char* text, TableRec* table) {
    BrowserFieldItem item{};
    StrCopyBounded(item.expression, text, sizeof item.expression);
    // The same text serves as expression and as the start of the name; the name is cut to 31
    // characters and then passed through QueryColumnNameFix.
    char name[32];
    StrCopyBounded(name, text, sizeof name);
    QueryColumnNameFix(table, name, sizeof name);
    StrCopyBounded(item.name, name, sizeof item.name);
    return item;
}

void FieldAdded(int, const char* text) {
    if (!gFieldsRun) return;
    // Appended at the end, to match the row the chooser has just put last in its list.
    gFieldsRun->items.push_back(FieldItemOf(text, gFieldsRun->table));
    // The chooser shows the new row's name, not the text it came from.
    if (PwlWindow* chosen = gFieldsRun->pair.chosen) {
        const int last = pwl_list_count(chosen) - 1;
        if (last >= 0 && std::strcmp(gFieldsRun->items.back().name, text) != 0) {
            ListCtlDelete(chosen, last);
            ListCtlInsert(chosen, -1, gFieldsRun->items.back().name, -1);
        }
    }
}

void FieldRemoved(int index, const char*) {
    // The callback has no context of its own, so the running dialog and the index are both checked
    // before the item goes. Later items move up by one, as the list rows do.
    if (!gFieldsRun || index < 0 || index >= static_cast<int>(gFieldsRun->items.size())) return;
    gFieldsRun->items.erase(gFieldsRun->items.begin() + index);
}

std::vector<int> FieldsSelected(PwlWindow* w) {
    std::vector<int> rows;
    PwlWindow* list = pwl_ctl_get(w, kIdFlChosen);
    for (int i = 0, n = list ? pwl_list_count(list) : 0; i < n; ++i)
        if (pwl_list_is_selected(list, i)) rows.push_back(i);
    return rows;
}

// The name and expression of the one selected row, or empty fields.
void FieldsShowSelected(PwlWindow* w, FieldsRun* r) {
    std::vector<int> rows = FieldsSelected(w);
    r->filling = true;
    // With no row or several selected both fields are emptied, as they can show only one item.
    const bool one = rows.size() == 1 && rows[0] < static_cast<int>(r->items.size());
    DlgSetItemText(w, kIdFlName, one ? r->items[static_cast<std::size_t>(rows[0])].name : "");
    DlgSetItemText(w, kIdFlExpression, one ? r->items[static_cast<std::size_t>(rows[0])].expression : "");
    r->filling = false;
    // The field now shows the stored text, so no edit is pending.
    r->editedItem = -1;
}

// An expression typed over is checked against the table before anything else
// happens; a wrong one keeps its row selected and its text for retyping.
bool FieldsTakeEdited(PwlWindow* w, FieldsRun* r) {
    const int at = r->editedItem;
    if (at < 0 || at >= static_cast<int>(r->items.size())) return true;
    const std::string text = DlgControlText(w, kIdFlExpression);
    // The expression is checked inside a whole statement: Pop/2 for a table with alias World is
    // tested as "select Pop/2 from World".
    const std::string check = "select " + text + " from " + r->table->alias;
    if (text.empty() || !SelectCheckText(check.c_str())) {
        // An empty text skips the statement check, so its error has to be raised here before the
        // flush shows it.
        if (text.empty()) ReportError(kSevError, kMsgSyntax, "");
        ErrFlush(1);
        PwlWindow* list = pwl_ctl_get(w, kIdFlChosen);
        // The selection may already have moved to another row, so it is cleared first and the row
        // with the wrong expression selected again.
        pwl_list_select(list, -1, 0);
        pwl_list_select(list, at, 1);
        if (PwlWindow* c = pwl_ctl_get(w, kIdFlExpression)) pwl_ctl_set_text_sel(c, 0, 32767);
        return false;
    }
    // Stored by editedItem and not by the selection, which may already be on another row.
    StrCopyBounded(r->items[static_cast<std::size_t>(at)].expression, text.c_str(),
                   sizeof r->items[0].expression);
    r->editedItem = -1;
    return true;
}

void FieldsRename(PwlWindow* w, FieldsRun* r) {
    std::vector<int> rows = FieldsSelected(w);
    if (rows.size() != 1 || rows[0] >= static_cast<int>(r->items.size())) return;
    std::string name = DlgControlText(w, kIdFlName).substr(0, 31);
    BrowserFieldItem& item = r->items[static_cast<std::size_t>(rows[0])];
    // An unchanged name leaves the list alone, avoiding a needless replacement of the row.
    if (name == item.name) return;
    StrCopyBounded(item.name, name.c_str(), sizeof item.name);
    PwlWindow* list = pwl_ctl_get(w, kIdFlChosen);
    // The row is replaced at the same index and selected again, so list and items stay aligned and
    // the user can go on typing the name.
    ListCtlDelete(list, rows[0]);
    ListCtlInsert(list, rows[0], item.name, -1);
    pwl_list_select(list, rows[0], 1);
}

void FieldsMove(PwlWindow* w, FieldsRun* r, int id) {
    std::vector<int> rows = FieldsSelected(w);
    if (rows.size() != 1) return;
    // Up on the first row gives -1 and Down on the last gives the item count; both return before
    // either the items or the list change.
    const int at = rows[0], to = id == kIdFlUp ? at - 1 : at + 1;
    if (to < 0 || to >= static_cast<int>(r->items.size())) return;
    // The items are swapped here and the chooser moves the row, so that index n means the same
    // column in both.
    std::swap(r->items[static_cast<std::size_t>(at)], r->items[static_cast<std::size_t>(to)]);
    DlgListMoveItems(&r->pair, id, 0);
}

std::int32_t BrowserFieldsProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<FieldsRun*>(pwl_win_get_data(w));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(kStrFieldsTitle));
        DlgLimitText(w, kIdFlName, 31);
        DlgLimitText(w, kIdFlExpression, 256);
        // The chooser record has to be complete before ListPairInit, including the two callbacks
        // that keep the items in step with the list.
        r->pair.flags = kPairExpression | kPairCopy;
        r->pair.dialog = w;
        r->pair.sourceId = kIdFlSource;
        r->pair.chosenId = kIdFlChosen;
        r->pair.addId = kIdFlAdd;
        r->pair.removeId = kIdFlRemove;
        r->pair.upId = kIdFlUp;
        r->pair.downId = kIdFlDown;
        r->pair.table = r->table;
        r->pair.maximum = 250;
        r->pair.added = FieldAdded;
        r->pair.removed = FieldRemoved;
        ListPairInit(&r->pair, kStrListPairAdd, kStrListPairRemove, kStrListPairUp, kStrListPairDown);
        // These rows go straight into the list, because their items already exist and must not be
        // added a second time.
        for (const BrowserFieldItem& item : r->items) ListCtlInsert(r->pair.chosen, -1, item.name, -1);
        if (!r->items.empty()) pwl_list_select(r->pair.chosen, 0, 1);
        FieldsShowSelected(w, r);
        DlgListButtonsUpdate(&r->pair);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    switch (id) {
        case 1:
            // A wrong expression keeps the dialog open. The ok flag is set only here, so Cancel
            // and closing the window leave it false and the browser unchanged.
            if (!FieldsTakeEdited(w, r)) return 1;
            r->ok = true;
            pwl_win_destroy(w);
            return 1;
        case 2:
            pwl_win_destroy(w);
            return 1;
        case kIdFlAdd:
        case kIdFlRemove:
        case kIdFlSource:
            // The pending expression is stored before rows move, since editedItem is an index and
            // would point to another item afterwards.
            if (!FieldsTakeEdited(w, r)) return 1;
            DlgListMoveItems(&r->pair, id, e->control.a == PWLN_LBN_DBLCLK ? 1 : 0);
            FieldsShowSelected(w, r);
            break;
        case kIdFlUp:
        case kIdFlDown:
            if (!FieldsTakeEdited(w, r)) return 1;
            FieldsMove(w, r, id);
            FieldsShowSelected(w, r);
            break;
        case kIdFlChosen:
            // By now the selection may be the newly clicked row. The check still uses the row that
            // was edited, and the fields are filled for the new row only after it passes.
            if (!FieldsTakeEdited(w, r)) return 1;
            if (e->control.a == PWLN_LBN_DBLCLK) DlgListMoveItems(&r->pair, id, 1);
            FieldsShowSelected(w, r);
            break;
        case kIdFlName:
            if (!r->filling && !(e->control.a && e->control.b)) FieldsRename(w, r);
            break;
        case kIdFlExpression:
            if (!r->filling && !(e->control.a && e->control.b)) {
                // Typing only marks the row; the check waits for the next action. With several
                // rows selected, the text belongs to none of them and is not marked.
                std::vector<int> rows = FieldsSelected(w);
                if (rows.size() == 1) r->editedItem = rows[0];
            }
            break;
        case kIdFlAssist: {
            char text[257] = {};
            StrCopyBounded(text, DlgControlText(w, kIdFlExpression).c_str(), sizeof text);
            TableRec* tables[1] = {r->table};
            // An accepted result is put in the field and the row is marked explicitly, so it goes
            // through the same check as typed text.
            if (DlgRun3570(text, sizeof text, tables, 1, 0)) {
                DlgSetItemText(w, kIdFlExpression, text);
                std::vector<int> rows = FieldsSelected(w);
                if (rows.size() == 1) r->editedItem = rows[0];
            }
            break;
        }
        case kIdFlHelp:
            ShowHelpTopic(1, kFieldsDialog);
            break;
        default:
            break;
    }
    DlgListButtonsUpdate(&r->pair);
    return 1;
}

}  // namespace

Flag16 BrowserFieldsDialog() {
    PwlWindow* window = nullptr;
    BrowserRec* rec = BrowserFront(&window);
    // Without a front browser that has a table there is nothing to edit, and the command reports
    // failure.
    if (!rec || !rec->table) return 0;
    FieldsRun run;
    run.table = rec->table;
    for (int i = 0; i < rec->columnCount; ++i) {
        BrowserFieldItem item{};
        StrCopyBounded(item.name, rec->columns[i].name, sizeof item.name);
        int type = 0, width = 0;
        // A column without an expression, or one that cannot be turned into text, uses its own
        // name as the expression.
        if (!rec->columns[i].expression ||
            !ExpressionToText(static_cast<ExprCode>(rec->columns[i].expression), &type, &width,
                              item.expression, sizeof item.expression))
            StrCopyBounded(item.expression, item.name, sizeof item.expression);
        run.items.push_back(item);
    }
    const std::string cancel = LoadResString(kStrCancel), inTable = LoadResString(kStrFieldsInTable),
                      inBrowser = LoadResString(kStrFieldsInBrowser), name = LoadResString(kStrFieldsName),
                      expression = LoadResString(kStrFieldsExpression),
                      assist = LoadResString(kStrFieldsAssist);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 224, 320, "", 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 110, inTable.c_str(), kIdFlSourceLabel),
        DialogDef(kPwlCtlListBox, 18, 6, 122, 110, nullptr, kIdFlSource, kPwlCtlMultiple),
        DialogDef(kPwlCtlPushButton, 40, 116, 54, 170, "", kIdFlAdd),
        DialogDef(kPwlCtlPushButton, 60, 116, 74, 170, "", kIdFlRemove),
        DialogDef(kPwlCtlText, 6, 176, 16, 280, inBrowser.c_str(), kIdFlChosenLabel),
        DialogDef(kPwlCtlListBox, 18, 176, 104, 280, nullptr, kIdFlChosen, kPwlCtlMultiple),
        DialogDef(kPwlCtlPushButton, 108, 176, 122, 226, "", kIdFlUp),
        DialogDef(kPwlCtlPushButton, 108, 230, 122, 280, "", kIdFlDown),
        DialogDef(kPwlCtlText, 132, 6, 142, 60, name.c_str(), kIdFlNameLabel),
        DialogDef(kPwlCtlEdit, 130, 62, 142, 170, "", kIdFlName),
        DialogDef(kPwlCtlText, 148, 6, 158, 60, expression.c_str(), kIdFlExpressionLabel),
        DialogDef(kPwlCtlEdit, 146, 62, 158, 226, "", kIdFlExpression),
        DialogDef(kPwlCtlPushButton, 145, 230, 159, 280, assist.c_str(), kIdFlAssist),
        DialogDef(kPwlCtlPushButton, 170, 100, 184, 150, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 170, 156, 184, 206, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 170, 212, 184, 262, "Help", kIdFlHelp),
        PwlControlDef{},
    };
    // The earlier pointer is restored after the run, so an outer run of this dialog would get its
    // callbacks back.
    FieldsRun* outer = gFieldsRun;
    gFieldsRun = &run;
    PwlWindow* ran = RunNumberedDialog(kFieldsDialog, defs, kDlgEventMask, BrowserFieldsProc,
                                       reinterpret_cast<PwlAttrValue>(&run));
    gFieldsRun = outer;
    // A list emptied by the user counts as no change, since a browser cannot be built from zero
    // columns here.
    if (!ran || !run.ok || run.items.empty()) return 0;
    // The new columns come from the items, in their order; one that fails gives none.
    std::string text;
    // Each item adds its expression and its quoted name, joined by commas, and the table's alias
    // follows after From. The order of the items becomes the order of the columns.
    for (const BrowserFieldItem& item : run.items) {
        if (!text.empty()) text += ", ";
        text += std::string(item.expression) + " " + QuotedPath(item.name);
    }
    text += std::string(" From ") + run.table->alias;
    TableRec* table = nullptr;
    MemHandle columns = nullptr;
    std::int32_t count = 0;
    if (!ParseSelectListText(text.c_str(), &table, &columns, &count)) {
        ErrFlush(1);
        return 0;
    }
    // The window may have gone while the dialog ran (the front window may be another now).
    if (!CommandWindowStillOpen(window) || BrowserFromWindow(window) != rec ||
        !BrowserApplyFields(window, rec, static_cast<QueryColumn*>(columns), count)) {
        // The columns were not applied, so they are released here: first what each column holds,
        // then the block itself. After a successful apply they are not freed here.
        auto* c = static_cast<QueryColumn*>(columns);
        for (int i = 0; c && i < count; ++i) QueryColumnFree(&c[i]);
        if (columns) FreeHandle(&columns);
        return 0;
    }
    return 1;
}
