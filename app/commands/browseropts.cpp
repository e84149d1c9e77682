// The browser options dialog.
#include "commands/browseropts.h"

#include <cstdio>

#include "commands/dispatch.h"
#include "commands/dlgvalues.h"
#include "core/basics.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "docwins/browser.h"
#include "docwins/redistrict.h"
#include "frame/help.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "kestrel/runtext.h"
#include "mapwin/mapsys.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Runs two modal dialogs for a browser window, one with the district mode, the grid and a save
// box, the other with the grid box alone. Each passes the address of a local state to its
// procedure as window data; the procedure edits only that state, so the browser is not touched
// until the dialog has ended. A grid change is then carried out by running a statement, whereas
// the district mode is set directly and can also go into the preferences.
constexpr std::uint32_t kBrowserOptsEvents = 0x48023;
constexpr int kBrowserOptsDialog = 6760;
// The mode ids must stay consecutive, because the procedure turns an id into a mode by subtracting
// kIdMode0: id 5 gives mode 1.
enum : int { kIdMode0 = 4, kIdMode2 = 6, kIdGrid = 7, kIdSave = 8, kIdBrowserOptsHelp = 9 };

// A choice goes into the state first and show then sets the controls from it, so the state alone
// decides what is ticked. The result stays 0 unless OK is pressed, which makes Cancel and the
// close event alike for the caller.
std::int32_t BrowserOptionsProc(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<BrowserOptionsState*>(pwl_win_get_data(w));
    if (!s) return 1;
    auto show = [&] {
        DlgCheckRadio(w, kIdMode0 + s->mode, kIdMode0, kIdMode2);
        if (PwlWindow* c = pwl_ctl_get(w, kIdGrid)) pwl_ctl_set_checked(c, s->grid ? 1 : 0);
        if (PwlWindow* c = pwl_ctl_get(w, kIdSave)) pwl_ctl_set_checked(c, s->saveDefault ? 1 : 0);
    };
    if (e->kind == kPwlEvCreate) {
        show();
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        if (id >= kIdMode0 && id <= kIdMode2) {
            s->mode = static_cast<std::int16_t>(id - kIdMode0);
        } else if (id == kIdGrid) {
            s->grid = s->grid ? 0 : 1;
        } else if (id == kIdSave) {
            s->saveDefault = s->saveDefault ? 0 : 1;
        } else if (id == kIdBrowserOptsHelp) {
            ShowHelpTopic(1, kBrowserOptsDialog);
        } else if (id == 1 || id == 2) {
            // Id 1 is OK and id 2 is Cancel. The early return skips show, which would otherwise
            // look up controls of a window already destroyed.
            s->result = id == 1 ? 1 : 0;
            pwl_win_destroy(w);
            return 1;
        }
        show();
    }
    return 1;
}

constexpr int kBrowserGridDialog = 3635;
enum : int { kIdGridBox = 4 };

// The window data is a single flag here, not a BrowserOptionsState. It is 0 or 1 while the box is
// toggled and -1 after Cancel.
std::int32_t BrowserGridProc(PwlWindow* w, PwlEvent* e) {
    auto* on = reinterpret_cast<std::int16_t*>(pwl_win_get_data(w));
    if (!on) return 1;
    if (e->kind == kPwlEvCreate) {
        if (PwlWindow* c = pwl_ctl_get(w, kIdGridBox)) pwl_ctl_set_checked(c, *on ? 1 : 0);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id == kIdGridBox) {
            *on = *on ? 0 : 1;
            if (PwlWindow* c = pwl_ctl_get(w, kIdGridBox)) pwl_ctl_set_checked(c, *on ? 1 : 0);
        } else if (id == 1 || id == 2) {
            // Cancel gives the state the dialog began with.
            if (id == 2) *on = -1;
            pwl_win_destroy(w);
        }
    }
    return 1;
}
}  // namespace

std::int16_t RedistrictBrowseModeGet() {
    return static_cast<std::int16_t>(RedistrictOrderGet());
}

void RedistrictBrowseModeSet(std::int16_t mode) {
    RedistrictOrderSet(mode);
}

// Window 3 with a nonzero flag gives Set Browse Window 3 Grid On. The longest result, with an 11
// character number and Off, has 38 characters and fits the buffer.
std::string BrowserGridStatement(std::int32_t window, int on) {
    char text[64];
    std::snprintf(text, sizeof text, "Set Browse Window %ld Grid %s", static_cast<long>(window),
                  on ? "On" : "Off");
    return text;
}

// Does nothing unless the state carries the result of OK. A null sessionMode or grid pointer skips
// that part of the target, while the program-wide mode is set in either case.
void BrowserOptionsApply(const BrowserOptionsTarget* t, const BrowserOptionsState* s) {
    if (!t || !s || !s->result) return;
    if (t->sessionMode) {
        // The district list is rebuilt only on a change into mode 1: going from 0 to 1 rebuilds
        // it, staying at 1 or going from 1 to 2 does not.
        if (s->mode == 1 && *t->sessionMode != 1 && t->rebuildDistricts) {
            t->rebuildDistricts();
            if (PwlWindow* front = GetFrontWindow()) WinInvalidateRect(front, nullptr);
        }
        *t->sessionMode = s->mode;
    }
    RedistrictBrowseModeSet(s->mode);
    if (t->grid && (*t->grid ? 1 : 0) != (s->grid ? 1 : 0)) {
        RunStatementText(BrowserGridStatement(t->window, s->grid).c_str(), 1);
        *t->grid = s->grid;
    }
    if (s->saveDefault) PrefsSet(&s->mode, 3, 0, 2);
}

Flag16 BrowserOptionsDialog(const BrowserOptionsTarget* t) {
    if (!t) return 0;
    BrowserOptionsState s;
    s.mode = RedistrictBrowseModeGet();
    s.grid = t->grid ? *t->grid : 0;
    std::string title = LoadResString(kStrBrowserOptionsTitle), grid = LoadResString(kStrBrowserOptionsGrid),
                save = LoadResString(kStrBrowserOptionsSave), m0 = LoadResString(kStrBrowserOptionsMode0),
                m1 = LoadResString(kStrBrowserOptionsMode1), m2 = LoadResString(kStrBrowserOptionsMode2),
                cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 150, 260, title.c_str(), 0),
        DialogDef(kPwlCtlRadio, 6, 8, 16, 210, m0.c_str(), kIdMode0),
        DialogDef(kPwlCtlRadio, 20, 8, 30, 210, m1.c_str(), kIdMode0 + 1),
        DialogDef(kPwlCtlRadio, 34, 8, 44, 210, m2.c_str(), kIdMode2, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlCheckBox, 52, 8, 62, 210, grid.c_str(), kIdGrid),
        DialogDef(kPwlCtlCheckBox, 66, 8, 76, 210, save.c_str(), kIdSave),
        DialogDef(kPwlCtlPushButton, 86, 8, 100, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 86, 64, 100, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 86, 120, 100, 170, "Help", kIdBrowserOptsHelp),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(kBrowserOptsDialog, defs, kBrowserOptsEvents, BrowserOptionsProc,
                           reinterpret_cast<PwlAttrValue>(&s)))
        return 0;
    BrowserOptionsApply(t, &s);
    return s.result;
}

Flag16 BrowserGridDialog(BrowserRec* rec, PwlWindow* window) {
    if (!rec || !window) return 0;
    // Reduced to 0 or 1 so that it compares directly with the toggled flag: ticking and unticking
    // the box comes back to the same value and runs nothing.
    const std::int16_t before = rec->gridOn ? 1 : 0;
    std::int16_t on = before;
    std::string title = LoadResString(kStrBrowserOptionsTitle), grid = LoadResString(kStrBrowserOptionsGrid),
                cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 82, 200, title.c_str(), 0),
        DialogDef(kPwlCtlCheckBox, 8, 8, 18, 150, grid.c_str(), kIdGridBox),
        DialogDef(kPwlCtlPushButton, 26, 8, 40, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 26, 64, 40, 114, cancel.c_str(), 2),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(kBrowserGridDialog, defs, kBrowserOptsEvents, BrowserGridProc,
                           reinterpret_cast<PwlAttrValue>(&on)))
        return 0;
    // An unchanged box runs nothing; the statement is what a recorded session replays.
    if (on < 0 || on == before || !CommandWindowStillOpen(window)) return 1;
    // The record is not written here; the new flag travels only in the statement, whose result
    // becomes the return value.
    return RunStatementText(BrowserGridStatement(MapSysIdOf(window), on).c_str(), 1);
}
