// Options > Preferences: the hub from which each preference page opens.
#include "commands/prefshub.h"

#include <cstring>
#include <string>

#include "commands/dispatch.h"
#include "core/basics.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/dispatch.h"
#include "frame/help.h"
#include "frame/notify.h"
#include "frame/winprint.h"
#include "mapwin/mapstatus.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

constexpr int kPrefsHubDialog = 4100;
constexpr std::uint32_t kPrefsHubEvents = 0x48023;
constexpr int kPrefsHubFirstPage = 4;
constexpr int kPrefsHubPrinter = 11;
constexpr int kPrefsHubHelp = 13;
// The pages in the order of their buttons 4 to 12; 217 resets the default printer.
constexpr std::int32_t kPrefsHubPages[] = {210, 211, 212, 213, 214, 215, 216, 217, 218};

std::int32_t PrefsHubDialogProc(PwlWindow* w, PwlEvent* e) {
    if (e->kind == kPwlEvCreate) {
        if (PwlWindow* printer = pwl_ctl_get(w, kPrefsHubPrinter))
            pwl_win_enable(printer, PrinterHasDefaultCheck() ? 1 : 0);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id == 1 || id == 2) {
            pwl_win_destroy(w);
        } else if (id == kPrefsHubHelp) {
            ShowHelpTopic(1, kPrefsHubDialog);
        } else if (id >= kPrefsHubFirstPage && id < kPrefsHubFirstPage + 9) {
            CommandRecord record{kPrefsHubPages[id - kPrefsHubFirstPage], 0};
            DispatchCommand(&record);
        }
    }
    return 1;
}

// The stored screen size for paper conversions.
struct HubScreen {
    std::int16_t measured = 0;
    double width = 0, height = 0;
};

HubScreen HubScreenNow() {
    HubScreen s;
    PrefsGet(&s.measured, 0, 24, sizeof s.measured);
    PrefsGet(&s.width, 0, 16, sizeof s.width);
    PrefsGet(&s.height, 0, 8, sizeof s.height);
    return s;
}

// The style blocks of the selection (first) and of the editing target.
struct HubStyles {
    unsigned char selection[6 + 8 + 8] = {}, target[6 + 8 + 8] = {};
};

HubStyles HubStylesNow() {
    HubStyles s;
    PrefsGet(s.selection, 4, 38, 6);
    PrefsGet(s.selection + 6, 4, 8, 8);
    PrefsGet(s.selection + 14, 4, 322, 8);
    PrefsGet(s.target, 4, 24, 6);
    PrefsGet(s.target + 6, 4, 30, 8);
    PrefsGet(s.target + 14, 4, 330, 8);
    return s;
}

}  // namespace

Flag16 PrefsHubCmd(std::int32_t) {
    std::string captions[9];
    for (int i = 0; i < 9; ++i) {
        char text[96];
        CommandMenuText(kPrefsHubPages[i], text, sizeof text);
        captions[i] = text;
    }
    std::string title = LoadResString(kStrPrefsHubTitle), cancel = LoadResString(kStrCancel);
    PwlControlDef defs[14];
    int n = 0;
    defs[n++] = DialogDef(kPwlTypeModal, 40, 40, 190, 210, title.c_str(), 0);
    for (int i = 0; i < 9; ++i) {
        const int top = 6 + i * 14;
        defs[n++] =
            DialogDef(kPwlCtlPushButton, top, 8, top + 12, 162, captions[i].c_str(), kPrefsHubFirstPage + i);
    }
    defs[n++] = DialogDef(kPwlCtlPushButton, 134, 8, 148, 56, "OK", 1, kPwlCtlDefault);
    defs[n++] = DialogDef(kPwlCtlPushButton, 134, 60, 148, 108, cancel.c_str(), 2);
    defs[n++] = DialogDef(kPwlCtlPushButton, 134, 112, 148, 160, "Help", kPrefsHubHelp);
    defs[n] = PwlControlDef{};
    const HubScreen before = HubScreenNow();
    const HubStyles stylesBefore = HubStylesNow();
    RunNumberedDialog(kPrefsHubDialog, defs, kPrefsHubEvents, PrefsHubDialogProc, 0);
    // The screen size changed through a page is in force at once (the page
    // alone leaves it to the next start).
    const HubScreen after = HubScreenNow();
    if (after.measured != before.measured ||
        (after.measured && (after.width != before.width || after.height != before.height)))
        ScreenResolutionSet(after.measured, after.height, after.width);
    // So do the paper units the system settings show sizes in.
    std::int16_t paper = 0;
    PrefsGet(&paper, 0, 30, sizeof paper);
    if (paper != MapWinPaperUnits()) MapWinSetPaperUnits(paper);
    // The windows draw the selection and the editing target in their new styles.
    const HubStyles stylesAfter = HubStylesNow();
    if (std::memcmp(stylesAfter.selection, stylesBefore.selection, sizeof stylesAfter.selection) != 0)
        NotifyTargetSourceChanged();
    if (std::memcmp(stylesAfter.target, stylesBefore.target, sizeof stylesAfter.target) != 0)
        NotifyEditTargetChanged();
    return 1;
}
