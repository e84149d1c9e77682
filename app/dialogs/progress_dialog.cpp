// The progress dialog over the window layer.
#include "dialogs/progress_dialog.h"

#include <cstdio>
#include <cstring>

#include "core/hooks.h"
#include "dialogs/dlgrun.h"
#include "dialogs/hooks.h"
#include "pwlwin/src/pwl_ctl.h"

namespace {

// Runs a core progress task in slices inside a dialog. ProgressDialogInstall hooks two entry
// points into the core: ProgressDialogRun opens the dialog, whose events then call the task's step
// from pulse, and ProgressDialogPump handles waiting events while a step is running. They share
// the current Run through gRun, which ProgressDialogRun sets before the dialog opens and clears
// after it. The task's firstCall flag marks a running step: it keeps pulses from nesting and turns
// a cancel into a request that is honoured once the step returns.
constexpr int kTitle = 3, kStatus = 4, kBar = 5, kButton = 2;
constexpr int kPulse = 8999;  // the idle pulse's control id
constexpr int kBarCells = 30;

struct Run {
    ProgressTask* task = nullptr;
    PwlWindow* dialog = nullptr;
    int lastPercent = -1;
    int timer = -1;
    // Lets one timer tick start one slice. A tick that arrives during a step clears it without
    // effect, and the end of the step sets it again.
    bool pulseWanted = false;
};
Run* gRun = nullptr;
#if ORV_TEST_HOOKS
// Nonzero lifts only the headless check in ProgressDialogRun, not the ones for a nested dialog or
// a missing application instance.
int gForce = 0;
#endif

PwlControlDef entry(int32_t type, int16_t top, int16_t left, int16_t bottom, int16_t right, const char* title,
                    int32_t id, uint32_t flags = 0) {
    PwlControlDef d{};
    d.type = type;
    d.rect = PwlRect{top, left, bottom, right};
    d.title = const_cast<char*>(title);
    d.units = 2;
    d.word5 = id;
    d.flags = static_cast<int32_t>(flags);
    return d;
}

void drawBar(Run& r) {
    ProgressTask* t = r.task;
    int percent = ProgressTaskPercent(t);
    char bar[64];
    ProgressDialogBarText(percent, bar, sizeof bar);
    if (PwlWindow* c = pwl_ctl_get(r.dialog, kBar)) pwl_win_set_title(c, bar);
    // The status line is refreshed only together with the bar, so a new text at an unchanged
    // percentage waits.
    if (t->statusText) {
        char buffer[256] = "";
        const char* s = t->statusText(t, buffer);
        if (PwlWindow* c = pwl_ctl_get(r.dialog, kStatus)) pwl_win_set_title(c, s ? s : "");
    }
    r.lastPercent = percent;
}

void close(Run& r, int cancelled) {
    r.task->cancelled = static_cast<std::int16_t>(cancelled);
    if (WinSyncTarget() == r.dialog) WinSetSyncTarget(nullptr);
    if (r.timer >= 0) pwl_timer_kill(r.timer);
    r.timer = -1;
    PwlWindow* d = r.dialog;
    // Cleared before the destroy, so that events it may send and pulse's check after the step find
    // no dialog.
    r.dialog = nullptr;
    if (d && pwl_win_is_valid(d)) pwl_win_destroy(d);
}

// One slice of the work, outside any other step.
void pulse(Run& r) {
    ProgressTask* t = r.task;
    if (t->firstCall) return;  // a step is running: its reports pump
    t->firstCall = 1;
    ++t->depth;
    Flag16 more = t->step(t);
    --t->depth;
    t->firstCall = 0;
    // The step may have pumped events that destroyed the window, in which case nothing is left to
    // draw or close.
    if (!r.dialog) return;
    if (!more || t->done) {
        // A step that reports no more work without setting done ends as cancelled.
        close(r, t->done ? 0 : 1);
        return;
    }
    if (ProgressTaskPercent(t) != r.lastPercent) drawBar(r);
    r.pulseWanted = true;
}

int32_t callback(PwlWindow* w, PwlEvent* e) {
    Run* r = gRun;
    if (!r || !r->task) return 1;
    ProgressTask* t = r->task;
    switch (e->kind) {
        case kPwlEvCreate: {
            r->dialog = w;
            t->depth = 1;
            t->cancelAsked = 0;
            PwlWindow* button = pwl_ctl_get(w, kButton);
            if (t->cancelMode == 0)
                pwl_win_show(button, 0);
            else
                pwl_win_set_title(button, t->cancelMode == 2 ? "Stop" : "Cancel");
            pwl_win_set_title(pwl_ctl_get(w, kStatus), "");
            pwl_win_set_title(pwl_ctl_get(w, kTitle), t->title);
            drawBar(*r);
            r->timer = pwl_timer_create(w, 1);
            r->pulseWanted = true;
            WinSetSyncTarget(w);
            t->firstCall = 0;
            return 1;
        }
        case kPwlEvControl:
            if (e->control.id == kButton && t->cancelMode != 0) {
                if (t->firstCall)
                    t->cancelAsked = 1;  // during a step: it ends when the step returns
                else
                    close(*r, 1);
                return 1;
            }
            if (e->control.id == kPulse) pulse(*r);
            break;
        case kPwlEvTimer:
            if (r->pulseWanted) {
                r->pulseWanted = false;
                pulse(*r);
            }
            break;
        case kPwlEvClose:
            if (t->cancelMode != 0) {
                if (t->firstCall)
                    t->cancelAsked = 1;
                else
                    close(*r, 1);
            }
            return 1;
        case kPwlEvDestroy:
            if (WinSyncTarget() == w) WinSetSyncTarget(nullptr);
            r->dialog = nullptr;
            return 1;
        default:
            break;
    }
    // Carries out a cancel asked for during the step that pulse has just finished; closing inside
    // the step would pull the dialog from under it.
    if (r->dialog && t->cancelAsked && !t->firstCall) close(*r, 1);
    return 1;
}

}  // namespace

void ProgressDialogBarText(int percent, char* out, int size) {
    if (!out || size <= 0) return;
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    char cells[kBarCells + 1];
    // Rounds down, so 99 percent fills 29 cells and only 100 fills all 30.
    int filled = percent * kBarCells / 100;
    for (int i = 0; i < kBarCells; ++i) cells[i] = i < filled ? '#' : '-';
    cells[kBarCells] = 0;
    std::snprintf(out, static_cast<size_t>(size), "[%s] %d%%", cells, percent);
}

Flag16 ProgressDialogRun(ProgressTask* task) {
    bool headless = pwl_app_is_headless() != 0;
#if ORV_TEST_HOOKS
    if (gForce) headless = false;
#endif
    // No dialog inside another, and none that nobody could see.
    if (gRun || headless || !pwl_app_get_instance()) return 0;
    Run run;
    run.task = task;
    gRun = &run;
    const PwlControlDef defs[] = {
        entry(kPwlTypeModal, 0, 0, 76, 220, "Orvane", 0),
        entry(kPwlCtlText, 6, 8, 16, 212, "", kTitle),
        entry(kPwlCtlText, 20, 8, 34, 212, "", kBar),
        entry(kPwlCtlText, 38, 8, 48, 212, "", kStatus),
        entry(kPwlCtlPushButton, 54, 80, 68, 140, "Cancel", kButton),
        {},
    };
    // Document windows wait for the end of the work to be painted, once.
    DlgDocumentPaintHold(1);
    PwlWindow* made = RunModelessDialog(defs, 0xffffffffu, callback, 0);
    DlgDocumentPaintHold(0);
    // The Run is a local, so the shared pointer must not outlive this call.
    gRun = nullptr;
    if (!made) return 0;
    // A dialog still open here was not closed by the end of the task, so it counts as cancelled.
    if (run.dialog && pwl_win_is_valid(run.dialog)) close(run, 1);
    return 1;
}

void ProgressDialogPump(ProgressTask* task, int wantPulse) {
    Run* r = gRun;
    if (!r || r->task != task || !r->dialog) return;
    if (wantPulse && ProgressTaskPercent(task) != r->lastPercent) drawBar(*r);
    // A cancel arriving here finds firstCall set while a step runs, so it is only noted in
    // cancelAsked.
    pwl_app_process_pending();
    pwl_cursor_set_wait();
}

void ProgressDialogInstall() {
    CoreHooks hooks = *CoreGetHooks();
    hooks.progressDialog = ProgressDialogRun;
    hooks.progressPump = ProgressDialogPump;
    CoreSetHooks(&hooks);
}

#if ORV_TEST_HOOKS
void ProgressDialogForce(int force) {
    gForce = force;
}
#endif
