// The progress dialog, driven offscreen.
#include "dialogs/progress_dialog.h"

#include <string>

#include "core/hooks.h"
#include "dialogs/dlgrun.h"
#include "frame/dispatch.h"
#include "pwlwin/src/pwl_ctl.h"
#include "tests/pwlwin/win_support.h"

namespace {

// The script for one run and the record of it. Step counts its calls here and drive stores the bar
// texts, so a test sets steps and pressAt first and reads calls and bars once ProgressRunStep has
// returned.
struct Work {
    int calls = 0;
    int steps = 4;
    // Compared with calls after it is incremented, so 1 is the first call and the default -1
    // matches no call.
    int pressAt = -1;  // press the button during this call
    PwlWindow* dialog = nullptr;
    std::vector<std::string> bars;
};
// Step and drive use this without a null check, so a test must set it before ProgressRunStep. It
// points at a local of the test and is reset at the end.
Work* gWork = nullptr;

// Does one unit of work per call and asks for another by returning 1. With steps at 4 the fourth
// call marks the task done and returns 0.
Flag16 Step(ProgressTask* task) {
    Work& w = *gWork;
    ++w.calls;
    // The button is pressed from inside the step, and the step still finishes its work. The null
    // check covers runs where no dialog was made.
    if (w.calls == w.pressAt && w.dialog) pwl_ctl_click(pwl_ctl_get(w.dialog, 2));
    ProgressAdvance(task, 1.0, 1.0, 0);
    if (w.calls >= w.steps) {
        task->done = 1;
        return 0;
    }
    return 1;
}

// Delivers the dialog's timer pulses until it ends; presses Stop between
// steps when asked to before the first.
void drive(PwlWindow* dlg, void* between) {
    gWork->dialog = dlg;
    if (between) pwl_ctl_click(pwl_ctl_get(dlg, 2));
    // The validity check ends the loop when a pulse closes the dialog; the limit of 50 keeps a
    // dialog that never ends from hanging the test.
    for (int i = 0; i < 50 && pwl_win_is_valid(dlg); ++i) {
        char bar[80];
        pwl_win_get_title(pwl_ctl_get(dlg, 5), bar, sizeof bar);
        // The bar is read before the pulse and stored only when it differs from the last one, so
        // bars holds each change once.
        if (gWork->bars.empty() || gWork->bars.back() != bar) gWork->bars.push_back(bar);
        PwlEvent ev{};
        ev.kind = kPwlEvTimer;
        ev.timer.id = 2;
        pwl_win_dispatch_event(dlg, &ev);
    }
}

struct Scope {
    // Copied by the member initializer, which runs before the constructor body, so it holds the
    // hooks as they were before ProgressDialogInstall.
    CoreHooks saved = *CoreGetHooks();
    Scope() {
        ProgressDialogInstall();
        ProgressDialogForce(1);
    }
    ~Scope() {
        ProgressDialogForce(0);
        pwl_dlg_set_test_driver(nullptr, nullptr);
        CoreSetHooks(&saved);
    }
};

}  // namespace

TEST(ProgressDialog, RunsTheStepsOnItsPulsesAndDrawsTheBar) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    Scope scope;
    Work work;
    gWork = &work;
    pwl_dlg_set_test_driver(drive, nullptr);
    ProgressTask task;
    ProgressTaskInit(&task, &work, "Packing", 2, 4);
    EXPECT_EQ(ProgressRunStep(&task, Step), 1);
    EXPECT_EQ(work.calls, 4);
    EXPECT_EQ(task.cancelled, 0);
    ASSERT_FALSE(work.bars.empty());
    EXPECT_EQ(work.bars.front(), "[------------------------------] 0%");
    // Three of four steps give 75%, which is 22 of the 30 cells. The pulse of the fourth step ends
    // the dialog, so 100% is never read.
    EXPECT_EQ(work.bars.back(), "[######################--------] 75%");
    gWork = nullptr;
}

TEST(ProgressDialog, StopBetweenStepsEndsAtOnceAndDuringAStepAfterIt) {
    WinLayer layer;
    Scope scope;
    Work between;
    gWork = &between;
    // Only the address matters: a non-null pointer makes drive press Stop before the first pulse.
    int marker = 1;
    pwl_dlg_set_test_driver(drive, &marker);
    ProgressTask task;
    ProgressTaskInit(&task, &between, "Stop", 2, 4);
    EXPECT_EQ(ProgressRunStep(&task, Step), 0);
    EXPECT_EQ(between.calls, 0);
    EXPECT_EQ(task.cancelled, 1);

    Work during;
    during.pressAt = 2;
    gWork = &during;
    pwl_dlg_set_test_driver(drive, nullptr);
    ProgressTaskInit(&task, &during, "Stop", 2, 4);
    EXPECT_EQ(ProgressRunStep(&task, Step), 0);
    EXPECT_EQ(during.calls, 2);
    EXPECT_EQ(task.cancelled, 1);
    gWork = nullptr;
}

TEST(ProgressDialog, WithoutADisplayTheTaskRunsInAPlainLoop) {
    WinLayer layer;
    Scope scope;
    // Takes back the force that Scope has just set.
    ProgressDialogForce(0);
    Work work;
    gWork = &work;
    int created = 0;
    WinLog::hook() = [&](PwlWindow* w, PwlEvent* e) {
        if (w->kind == kPwlKindDialog && e->kind == kPwlEvCreate) ++created;
    };
    ProgressTask task;
    ProgressTaskInit(&task, &work, "Plain", 1, 4);
    EXPECT_EQ(ProgressRunStep(&task, Step), 1);
    EXPECT_EQ(work.calls, 4);
    EXPECT_EQ(created, 0);
    gWork = nullptr;
}

namespace {

struct RunnerSeen {
    bool current = false;
    bool sync = false;
};
RunnerSeen* gSeen = nullptr;

// Looks before driving, because the dialog has normally ended by the time drive returns.
void driveAndLook(PwlWindow* dlg, void*) {
    gSeen->current = DlgCurrentWindow() == dlg;
    gSeen->sync = WinSyncTarget() == dlg;
    drive(dlg, nullptr);
}

}  // namespace

TEST(ProgressDialog, RunsThroughTheDialogRunnerAndItsWindowCloseIsAStop) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    Scope scope;
    Work work;
    gWork = &work;
    RunnerSeen seen;
    gSeen = &seen;
    pwl_dlg_set_test_driver(driveAndLook, nullptr);
    ProgressTask task;
    ProgressTaskInit(&task, &work, "Runner", 2, 4);
    EXPECT_EQ(ProgressRunStep(&task, Step), 1);
    EXPECT_TRUE(seen.current);
    EXPECT_TRUE(seen.sync);
    // The runner forgets the dialog and the sync target with it.
    EXPECT_EQ(DlgCurrentWindow(), nullptr);
    EXPECT_EQ(WinSyncTarget(), nullptr);
    EXPECT_EQ(FramePaintSuppressed(), 0);
    // Closing the window of a Stop dialog between steps stops the run.
    Work closed;
    gWork = &closed;
    pwl_dlg_set_test_driver(
        [](PwlWindow* dlg, void*) {
            gWork->dialog = dlg;
            PwlEvent close{};
            close.kind = kPwlEvClose;
            // The close arrives before any pulse, so no step may run even though drive follows.
            pwl_win_dispatch_event(dlg, &close);
            drive(dlg, nullptr);
        },
        nullptr);
    ProgressTaskInit(&task, &closed, "Runner", 2, 4);
    EXPECT_EQ(ProgressRunStep(&task, Step), 0);
    EXPECT_EQ(closed.calls, 0);
    EXPECT_EQ(task.cancelled, 1);
    gWork = nullptr;
    gSeen = nullptr;
}
