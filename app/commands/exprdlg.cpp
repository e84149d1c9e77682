// The expression dialog.
#include "commands/exprdlg.h"

#include <cstring>
#include <string>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Runs a modal dialog in which an expression is typed or put together from three lists. DlgRun3570
// keeps the caller's record and the list state on its stack and hands them to ExpressionDialogProc
// as window data. A list choice goes through ListChosen, which picks the text, to Insert, which
// puts it at the edit control. OK and Verify share DlgCheckExpression, but only OK copies the text
// back and sets the result.
constexpr std::uint32_t kExprDlgEvents = 0x48023;
constexpr int kExprDlgDialog = 3570;
enum : int {
    kIdColumns = 4,
    kIdOperators = 5,
    kIdFunctions = 6,
    kIdText = 7,
    kIdPrompt = 8,
    kIdVerify = 9,
    kIdExprDlgHelp = 10,
    kIdColumnsCaption = 11,
    kIdOperatorsCaption = 12,
    kIdFunctionsCaption = 13,
};
constexpr int kMaxText = 255;

struct ExprData {
    ExpressionDialogRec* record;
    // The -1 stands for no choice yet, so that row 0 counts as a change when it is picked first.
    int chosen[3] = {-1, -1, -1};  // the last choice of each list
};

MessageId PromptOf(int expected) {
    return expected == kExprExpectLogical   ? kStrExprPromptLogical
           : expected == kExprExpectNumeric ? kStrExprPromptNumeric
                                            : kStrExprPromptAny;
}

void Insert(PwlWindow* w, ExprData* d, const std::string& text, int caretOffset, int withBlanks) {
    // The choice was made in a list, so the edit control is brought forward and focused before the
    // text goes in.
    if (PwlWindow* edit = pwl_ctl_get(w, kIdText)) pwl_win_set_front(edit);
    DlgFocusControl(w, kIdText);
    // A caller without a size gets 256: the 255 characters the control is limited to and the
    // terminating zero.
    int size = d->record->size > 0 ? d->record->size : kMaxText + 1;
    CtlEditInsertText(w, kIdText, size, text.c_str(), caretOffset, 0, withBlanks);
}

void ListChosen(PwlWindow* w, ExprData* d, int id) {
    int index = DlgListChosenIndex(w, id);
    // Ids 4, 5 and 6 map to entries 0, 1 and 2, which needs the three list ids to stay consecutive
    // and in this order.
    int& last = d->chosen[id - kIdColumns];
    // A second event for the same row inserts nothing, so one choice does not put its text in
    // twice.
    if (index < 0 || index == last) return;
    // Noted before the text is looked at, so a row that inserts nothing still counts, and the row
    // before it can be chosen again.
    last = index;
    std::string text = DlgListChosenText(w, id).substr(0, 99);
    if (text.empty() || text == "(-") return;
    if (id == kIdFunctions) {
        // The count word has its own argument text and is tested before the general lookup.
        if (text == LoadResString(kStrCountWord)) {
            Insert(w, d, text + LoadResString(kStrExprCountArgs), 0, 0);
        } else if (FunctionArgTemplate(&text)) {
            // FunctionArgTemplate has already appended the arguments to text.
            Insert(w, d, text, 0, 0);
        } else {
            Insert(w, d, text + LoadResString(kStrExprArgs), -1, 0);
        }
    } else if (id == kIdOperators) {
        // The operator list may hold the argument text itself, which goes in without blanks; other
        // operators get them, so they do not run into their neighbours.
        if (text == LoadResString(kStrExprArgs))
            Insert(w, d, text, -1, 0);
        else
            Insert(w, d, text, 0, 1);
    } else {
        Insert(w, d, text, 0, 0);
    }
}

std::int32_t ExpressionDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<ExprData*>(pwl_win_get_data(w));
    if (!d) return 1;
    ExpressionDialogRec* r = d->record;
    if (e->kind == kPwlEvCreate) {
        DlgSetItemText(w, kIdPrompt, LoadResString(PromptOf(r->expected)));
        // Cut at ten to match the check, so that the list offers no column of a table that would
        // not be bound.
        DlgFillColumnList(w, kIdColumns, r->tables, r->tableCount < 10 ? r->tableCount : 10, nullptr,
                          kPickObjectColumn);
        DlgSetItemText(w, kIdText, r->text ? r->text : "");
        DlgLimitText(w, kIdText, kMaxText);
        if (PwlWindow* edit = pwl_ctl_get(w, kIdText)) pwl_ctl_set_text_sel(edit, 0, -1);
        CtlComboFill(w, kIdOperators, LoadResString(kStrExprOperatorItems), 1);
        // The function list is stored in four strings that form one when joined in this order.
        std::string functions = std::string(LoadResString(kStrExprFunctions1)) +
                                LoadResString(kStrExprFunctions2) + LoadResString(kStrExprFunctions3) +
                                LoadResString(kStrExprFunctions4);
        CtlComboFill(w, kIdFunctions, functions.c_str(), 1);
        // The lists start with nothing chosen: a choice inserts its text.
        for (int id : {kIdColumns, kIdOperators, kIdFunctions})
            if (PwlWindow* list = pwl_ctl_get(w, id)) pwl_list_select(list, -1, 0);
    } else if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        if (id == kIdColumns || id == kIdOperators || id == kIdFunctions) {
            // Events that do not change the choice are dropped here.
            if (CtlComboChanged(w, id)) ListChosen(w, d, id);
        } else if (id == 1) {
            // A refused expression keeps the dialog open with its text selected; the flush shows
            // the report now.
            if (!DlgCheckExpression(w, kIdText, r)) {
                ErrFlush(0);
                return 1;
            }
            std::string text = DlgControlText(w, kIdText);
            // The copy is bounded by the caller's size, which may be smaller than what the control
            // holds.
            if (r->text && r->size > 0)
                StrCopyBounded(r->text, text.c_str(), static_cast<std::size_t>(r->size));
            // Set before the window goes. Cancel and close leave it at its initial 0.
            r->result = 1;
            pwl_win_destroy(w);
        } else if (id == 2) {
            pwl_win_destroy(w);
        } else if (id == kIdVerify) {
            if (DlgCheckExpression(w, kIdText, r)) ReportError(kSevNotice, kMsgExpressionValid);
            // Flushed for either answer, so the user sees the notice or the refusal at once.
            ErrFlush(0);
        } else if (id == kIdExprDlgHelp) {
            ShowHelpTopic(1, kExprDlgDialog);
        }
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    }
    return 1;
}

}  // namespace

Flag16 DlgCheckExpression(PwlWindow* dialog, int id, const ExpressionDialogRec* record) {
    if (!record) return 0;
    char text[512] = {};
    // When the control is missing, the text stays empty and the check refuses it.
    if (PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr) pwl_win_get_title(c, text, sizeof text);
    if (ExpressionCheckText(text, record->tables, record->tableCount, record->expected)) return 1;
    if (PwlWindow* c = dialog ? pwl_ctl_get(dialog, id) : nullptr) pwl_ctl_set_text_sel(c, 0, 32767);
    return 0;
}

Flag16 DlgRun3570(char* text, int size, TableRec* const* tables, int count, int expected) {
    ExpressionDialogRec record;
    record.text = text;
    record.size = size;
    record.tables = tables;
    record.tableCount = count;
    record.expected = expected;
    ExprData d{&record};
    // The definitions below keep pointers into these strings, so the copies have to live until the
    // dialog has ended.
    std::string title = LoadResString(kStrExprTitle), columns = LoadResString(kStrExprColumns),
                operators = LoadResString(kStrExprOperators), functions = LoadResString(kStrExprFunctions),
                verify = LoadResString(kStrExprVerify), cancel = LoadResString(kStrCancel);
    // The first entry is the dialog itself and the empty one at the end closes the list.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 170, 330, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 8, 16, 280, "", kIdPrompt),
        DialogDef(kPwlCtlEdit, 18, 8, 30, 220, "", kIdText),
        DialogDef(kPwlCtlText, 18, 226, 26, 282, columns.c_str(), kIdColumnsCaption),
        DialogDef(kPwlCtlListButton, 28, 226, 100, 282, nullptr, kIdColumns),
        DialogDef(kPwlCtlText, 44, 226, 52, 282, operators.c_str(), kIdOperatorsCaption),
        DialogDef(kPwlCtlListButton, 54, 226, 126, 282, nullptr, kIdOperators),
        DialogDef(kPwlCtlText, 70, 226, 78, 282, functions.c_str(), kIdFunctionsCaption),
        DialogDef(kPwlCtlListButton, 80, 226, 152, 282, nullptr, kIdFunctions),
        DialogDef(kPwlCtlPushButton, 106, 8, 120, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 106, 64, 120, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 106, 120, 120, 170, verify.c_str(), kIdVerify),
        DialogDef(kPwlCtlPushButton, 106, 176, 120, 226, "Help", kIdExprDlgHelp),
        PwlControlDef{},
    };
    // Passing the address of a local works because the dialog is modal and has ended when this
    // returns.
    if (!RunNumberedDialog(kExprDlgDialog, defs, kExprDlgEvents, ExpressionDialogProc,
                           reinterpret_cast<PwlAttrValue>(&d)))
        return 0;
    return record.result;
}
