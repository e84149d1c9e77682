// The Create Points dialog and the session's last choices.
#include "commands/createpointscmd.h"

#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "commands/tablefacts.h"
#include "coordsys/sessioncs.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "frame/notify.h"
#include "kestrel/createpoints.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/opentables.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"

namespace {

// Runs a modal dialog over a working copy of the last accepted choices and, on OK, hands a filled
// settings record to CreatePointsRun. The command first looks for a table that qualifies, builds
// the control list and passes its state to the dialog procedure through the window's data pointer.
// The procedure fills the lists on create and refills the column lists when the table or the
// all-columns box changes. The run happens while the dialog is still open, so a refused run leaves
// the user's entries on screen. The session's choices are replaced after the dialog ends, and not
// unless the run succeeded.
constexpr int kCreatePointsDialog = 3620;
constexpr std::uint32_t kCreatePointsDlgEvents = 0x48023;

enum : int {
    kCpTable = 4,
    kCpX = 6,
    kCpY = 7,
    kCpXFactor = 8,
    kCpYFactor = 9,
    kCpHelp = 11,
    kCpAllColumns = 12,
    kCpReplace = 13,
};

// The table is held by alias rather than by pointer, so nothing here refers to a table record that
// may be closed between two uses of the dialog.
struct CreatePointsDefaults {
    std::string table;
    std::uint16_t allColumns = 0, replace = 0;
    SymbolStyle symbol{34, 0x0000FF, 12, 0, 0, 0, 0, 0, "", 0, "", 0, 0, 0};
};
CreatePointsDefaults gCreatePointsDefaults;

// shownTable names the table whose columns the two lists now hold. done stays false on Cancel or
// close, and the command then drops chosen.
struct CreatePointsDlgState {
    CreatePointsDefaults chosen;
    std::string shownTable;
    bool done = false;
};

// The same test decides whether the dialog opens at all and which tables its list offers. The base
// table is checked for null before its readOnly flag is read.
Flag16 CreatePointsTableAllowed(const TableRec* table) {
    return TableIsListable(table) && table->tableClass == kClassOrdinary && BaseTableOf(table) &&
           !BaseTableOf(table)->readOnly;
}

int CreatePointsNamed(const std::vector<std::string>& names, MessageId id) {
    const char* wanted = LoadResString(id);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (StrEqualNoCase(names[i].c_str(), wanted)) return static_cast<int>(i);
    return -1;
}

// Without force, choosing the table already shown returns early and keeps the user's column picks.
// The all-columns box passes force, because it changes the list while the table stays the same.
void CreatePointsFillColumns(PwlWindow* w, CreatePointsDlgState* s, bool force) {
    std::string name = DlgListChosenText(w, kCpTable);
    if (!force && name == s->shownTable) return;
    s->shownTable = name;
    TableRec* t = FindTableByName(name.c_str());
    const bool numeric = t && CreatePointsHasNumericColumns(t);
    PwlWindow* all = pwl_ctl_get(w, kCpAllColumns);
    // A table without numeric columns would leave a numeric-only list empty, so the box is checked
    // and locked. It stays checked when a later table unlocks it.
    if (!numeric) pwl_ctl_set_checked(all, 1);
    pwl_win_enable(all, numeric ? 1 : 0);
    const bool every = pwl_ctl_is_checked(all);
    std::vector<std::string> names =
        PickerColumnNames(&t, t ? 1 : 0, every ? ColumnIsPlainData : ColumnIsNumeric, 0);
    CtlComboSetItems(w, kCpX, names, 0);
    CtlComboSetItems(w, kCpY, names, 0);
    int x = CreatePointsNamed(names, kStrCreatePointsXName),
        y = CreatePointsNamed(names, kStrCreatePointsYName);
    // Names that are not found fall back on position, and y avoids the place x took. With no match
    // at all x is 0 and y is 1; with x matched at 2 and y unmatched, y is 0.
    if (x < 0) x = 0;
    if (y < 0) y = x == 0 ? 1 : 0;
    DlgListChoose(w, kCpX, x);
    DlgListChoose(w, kCpY, y);
}

// A false result keeps the dialog open, so the procedure destroys the window only after a run that
// succeeded.
bool CreatePointsOk(PwlWindow* w, CreatePointsDlgState* s) {
    TableRec* t = FindTableByName(DlgListChosenText(w, kCpTable).c_str());
    std::string x = DlgListChosenText(w, kCpX), y = DlgListChosenText(w, kCpY);
    if (!t || x.empty() || y.empty()) return false;
    if (x == y) {
        ShowWarningBox(LoadResString(kMsgCreatePointsSameColumn));
        return false;
    }
    CreatePointsSettings p;
    p.table = t;
    // The list may hold numeric columns alone, so its row is not a column index; the name is
    // looked up in the table instead.
    p.xColumn = PickerColumnIndex(t, x.c_str());
    p.yColumn = PickerColumnIndex(t, y.c_str());
    if (!DlgGetDouble(w, kCpXFactor, &p.xFactor) || !DlgGetDouble(w, kCpYFactor, &p.yFactor)) return false;
    BaseTableRec* base = BaseTableOf(t);
    // A nonzero storageKind means the points take the coordinate system held with the table's map
    // part; otherwise the session's current one is used.
    if (base && base->mapPart.storageKind)
        p.coordSys = base->mapPart.coordsys;
    else
        GetCurrentCoordSys(&p.coordSys);
    p.symbol = s->chosen.symbol;
    p.replaceObjects = pwl_ctl_is_checked(pwl_ctl_get(w, kCpReplace)) ? 1 : 0;
    if (!CreatePointsRun(&p)) {
        ErrFlush(0);
        return false;
    }
    // The factors are not among the remembered choices, so the next dialog starts them at 1 again.
    s->chosen.table = t->alias;
    s->chosen.allColumns = pwl_ctl_is_checked(pwl_ctl_get(w, kCpAllColumns)) ? 1 : 0;
    s->chosen.replace = p.replaceObjects;
    if (BaseTableRec* b = BaseTableOf(t)) NotifyTableChangedArea(b, nullptr, nullptr, 0, 0, 0);
    return true;
}

std::int32_t CreatePointsDlgProc(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<CreatePointsDlgState*>(pwl_win_get_data(w));
    if (!s) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgFillTableList(w, kCpTable, CreatePointsTableAllowed, 0);
        if (!s->chosen.table.empty()) DlgSelectListText(w, kCpTable, s->chosen.table.c_str());
        pwl_ctl_set_checked(pwl_ctl_get(w, kCpAllColumns), s->chosen.allColumns);
        pwl_ctl_set_checked(pwl_ctl_get(w, kCpReplace), s->chosen.replace);
        DlgSetItemText(w, kCpXFactor, "1");
        DlgSetItemText(w, kCpYFactor, "1");
        // This comes last because it reads both the chosen table and the all-columns box, which
        // must already be set.
        CreatePointsFillColumns(w, s, true);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        switch (e->control.id) {
            case kCpTable:
                CreatePointsFillColumns(w, s, false);
                break;
            case kCpAllColumns:
                CreatePointsFillColumns(w, s, true);
                break;
            case 1:
                if (CreatePointsOk(w, s)) {
                    s->done = true;
                    pwl_win_destroy(w);
                }
                break;
            case 2:
                pwl_win_destroy(w);
                break;
            case kCpHelp:
                ShowHelpTopic(1, kCreatePointsDialog);
                break;
            default:
                break;
        }
    }
    return 1;
}

}  // namespace

Flag16 CreatePointsCommand() {
    bool any = false;
    for (TableRec* t = TableUserListFirst(); t && !any; t = t->next) any = CreatePointsTableAllowed(t);
    if (!any) {
        ShowWarningBox(LoadResString(kMsgCreatePointsNoTable));
        return 0;
    }
    CreatePointsDlgState s;
    s.chosen = gCreatePointsDefaults;
    // The texts are copied into strings that outlive the dialog, since the definitions below hold
    // pointers to their characters.
    std::string title = LoadResString(kStrCreatePointsTitle), table = LoadResString(kStrCreatePointsTable),
                x = LoadResString(kStrCreatePointsX), y = LoadResString(kStrCreatePointsY),
                xf = LoadResString(kStrCreatePointsXFactor), yf = LoadResString(kStrCreatePointsYFactor),
                all = LoadResString(kStrCreatePointsAllColumns),
                replace = LoadResString(kStrCreatePointsReplace), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 184, 290, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 6, 18, 130, table.c_str(), 20),
        DialogDef(kPwlCtlListButton, 6, 134, 80, 244, nullptr, kCpTable),
        DialogDef(kPwlCtlText, 26, 6, 36, 130, x.c_str(), 21),
        DialogDef(kPwlCtlListButton, 24, 134, 98, 244, nullptr, kCpX),
        DialogDef(kPwlCtlText, 44, 6, 54, 130, y.c_str(), 22),
        DialogDef(kPwlCtlListButton, 42, 134, 116, 244, nullptr, kCpY),
        DialogDef(kPwlCtlText, 62, 6, 72, 130, xf.c_str(), 23),
        DialogDef(kPwlCtlEdit, 60, 134, 72, 190, "1", kCpXFactor),
        DialogDef(kPwlCtlText, 78, 6, 88, 130, yf.c_str(), 24),
        DialogDef(kPwlCtlEdit, 76, 134, 88, 190, "1", kCpYFactor),
        DialogDef(kPwlCtlCheckBox, 94, 6, 104, 244, all.c_str(), kCpAllColumns),
        DialogDef(kPwlCtlCheckBox, 106, 6, 116, 244, replace.c_str(), kCpReplace),
        DialogDef(kPwlCtlPushButton, 124, 40, 138, 90, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 124, 98, 138, 148, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 124, 156, 138, 206, "Help", kCpHelp),
        PwlControlDef{},
    };
    RunNumberedDialog(kCreatePointsDialog, defs, kCreatePointsDlgEvents, CreatePointsDlgProc,
                      reinterpret_cast<PwlAttrValue>(&s));
    if (s.done) gCreatePointsDefaults = s.chosen;
    return s.done ? 1 : 0;
}
