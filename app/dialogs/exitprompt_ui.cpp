// The exit questions' boxes and the table dialog over the window layer.
#include "dialogs/exitprompt_ui.h"

#include <string>

#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/hooks.h"
#include "pwlwin/src/pwl_alert.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Asks the exit questions through message boxes and one table dialog, and turns each outcome into
// an answer code. The table dialog and its handler share a TableDialog that lives on the stack of
// ExitTableDialog and is reached through the window's data pointer. The text goes in when the
// window is created, and the answer is read once the run has returned.
struct TableDialog {
    std::string text;
    int answer = kAnsCancel;
};

int32_t TableDialogHandler(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<TableDialog*>(pwl_win_get_data(w));
    if (!d) return 1;
    if (e->kind == kPwlEvCreate) {
        if (PwlWindow* text = pwl_ctl_get(w, 8)) pwl_win_set_title(text, d->text.c_str());
    } else if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        // The buttons' ids are the answer codes themselves, so the id is stored as it is. Other
        // controls, such as the text with id 8, leave the dialog open.
        if (id == kAnsSave || id == kAnsCancel || id == kAnsSaveAll || id == kAnsDiscard ||
            id == kAnsDiscardAll) {
            d->answer = id;
            pwl_win_destroy(w);
        }
    } else if (e->kind == kPwlEvClose) {
        d->answer = kAnsCancel;
        pwl_win_destroy(w);
    }
    return 1;
}

}  // namespace

std::string ExitText(int id) {
    const char* t = LoadResString(id);
    return t ? t : "";
}

int ExitAskYesNoCancel(const char* text) {
    std::string yes = ExitText(kStrYes), no = ExitText(kStrNo), cancel = ExitText(kStrCancel);
    // The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
    int pressed = pwl_msg_ask_v(yes.c_str(), no.c_str(), cancel.c_str(), "%s", text ? text : "");
    // Anything but the first two buttons counts as Cancel.
    return pressed == 0 ? kAskYes : pressed == 1 ? kAskNo : kAskCancel;
}

int ExitAskSaveDiscard(const char* text, int allowCancel) {
    std::string save = ExitText(kStrSave), discard = ExitText(kStrDiscard), cancel = ExitText(kStrCancel);
    // Without allowCancel the third label is null, yet a result other than 0 or 1 still gives
    // kAnsCancel.
    int pressed = pwl_msg_ask_v(save.c_str(), discard.c_str(), allowCancel ? cancel.c_str() : nullptr, "%s",
                                text ? text : "");
    return pressed == 0 ? kAnsSave : pressed == 1 ? kAnsDiscard : kAnsCancel;
}

int ExitTableDialog(const char* text) {
    TableDialog d;
    d.text = text ? text : "";
    std::string save = ExitText(kStrSave), cancel = ExitText(kStrCancel), saveAll = ExitText(kStrSaveAll),
                discard = ExitText(kStrDiscard), discardAll = ExitText(kStrDiscardAll);
    // The definitions point into the strings above, which must outlive the run. The empty last
    // element ends the array.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 112, 320, "Orvane", 0),
        DialogDef(kPwlCtlText, 8, 8, 40, 272, "", 8),
        DialogDef(kPwlCtlPushButton, 48, 8, 62, 58, save.c_str(), kAnsSave, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 48, 62, 62, 112, saveAll.c_str(), kAnsSaveAll),
        DialogDef(kPwlCtlPushButton, 48, 116, 62, 166, discard.c_str(), kAnsDiscard),
        DialogDef(kPwlCtlPushButton, 48, 170, 62, 220, discardAll.c_str(), kAnsDiscardAll),
        DialogDef(kPwlCtlPushButton, 48, 224, 62, 274, cancel.c_str(), kAnsCancel),
        PwlControlDef{},
    };
    // A dialog that could not run answers Cancel, so a failure never discards a table.
    if (!RunModelessDialog(defs, 0xffffffffu, TableDialogHandler, reinterpret_cast<PwlAttrValue>(&d)))
        return kAnsCancel;
    return d.answer;
}

void ExitErrorBox(const char* text) {
    pwl_msg_error_v("%s", text ? text : "");
}

void ExitRaiseWindow(PwlWindow* window, int enable) {
    if (!window) window = DlgFrameWindow();
    if (!window || !pwl_win_is_valid(window)) return;
    if (enable) pwl_win_enable(window, 1);
    pwl_win_set_front(window);
}

bool ExitNoUser() {
    return pwl_app_is_headless() != 0;
}
