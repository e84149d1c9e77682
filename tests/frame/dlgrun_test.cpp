// The dialog runner offscreen: a dialog opened from another dialog's callback,
// the outer dialog current again after the inner one ends, the close box
// reaching the callback as Cancel, and dialogs refused while alerts are
// suppressed.
#include "dialogs/dlgrun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/alerts.h"
#include "core/errors.h"
#include "dialogs/dlgdef.h"
#include "tests/pwlwin/win_support.h"
#include "tests/support/testsupport.h"

namespace {

// Small dialogs run through RunModelessDialog while Driver, set as the window layer's test driver,
// presses the buttons listed in gPresses. The callbacks Outer and Inner write what they receive to
// gLog, so the order of its lines shows how nested dialogs start, end and hand back control. The
// fixture empties this shared state before it installs the driver and removes the driver
// afterwards.
std::vector<std::string> gLog;
std::vector<std::vector<int>> gPresses;  // per dialog shown, the ids pressed in turn
int gShown = 0;

// The index is taken and advanced before any press, because a press can open another dialog and
// enter this function again. With {{10, 1}, {1}} the outer dialog takes entry 0 and presses 10,
// the inner one takes entry 1 and presses 1, and the outer loop then goes on to its own 1. A
// dialog without an entry gets no press.
void Driver(PwlWindow* dialog, void*) {
    int index = gShown++;
    if (index >= static_cast<int>(gPresses.size())) return;
    for (int id : gPresses[index]) {
        // An earlier press may have destroyed the dialog, and its controls with it, so the
        // remaining ids are dropped.
        if (!pwl_win_is_valid(dialog)) break;
        // The value -1 stands for the close box, which is reached by an event and not by a
        // control.
        if (id == -1) {
            PwlEvent close{};
            close.kind = kPwlEvClose;
            pwl_win_dispatch_event(dialog, &close);
        } else {
            pwl_ctl_click(pwl_ctl_get(dialog, id));
        }
    }
}

// Declared ahead because Outer opens the inner dialog with it.
PwlWindow* RunDef(const char* title, DlgCallback callback);

std::int32_t Inner(PwlWindow* w, PwlEvent* e) {
    if (e->kind == kPwlEvCreate) gLog.push_back("inner create");
    if (e->kind == kPwlEvControl) {
        gLog.push_back("inner control " + std::to_string(e->control.id));
        // Destroying the window is what ends the dialog; any other control leaves it open.
        if (e->control.id == 1 || e->control.id == 2) pwl_win_destroy(w);
    }
    return 1;
}

std::int32_t Outer(PwlWindow* w, PwlEvent* e) {
    if (e->kind == kPwlEvCreate) gLog.push_back("outer create");
    if (e->kind != kPwlEvControl) return 1;
    gLog.push_back("outer control " + std::to_string(e->control.id));
    if (e->control.id == 10) {
        // This returns after the inner dialog has ended, so the next log line tells whether the
        // outer window is current again by then.
        RunDef("inner", Inner);
        gLog.push_back(std::string("outer current again: ") + (DlgCurrentWindow() == w ? "yes" : "no"));
    } else if (e->control.id == 1 || e->control.id == 2) {
        pwl_win_destroy(w);
    }
    return 1;
}

PwlWindow* RunDef(const char* title, DlgCallback callback) {
    // The list has no count; the zeroed definition at the end marks where it stops.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 100, 200, title, 0),
        DialogDef(kPwlCtlPushButton, 10, 10, 24, 60, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 10, 70, 24, 120, "Cancel", 2),
        DialogDef(kPwlCtlPushButton, 30, 10, 44, 60, "More", 10),
        PwlControlDef{},
    };
    return RunModelessDialog(defs, 0xffffffffu, callback, 0);
}

class DialogRunner : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(layer.ok);
        gLog.clear();
        gPresses.clear();
        gShown = 0;
        pwl_dlg_set_test_driver(Driver, nullptr);
    }
    void TearDown() override { pwl_dlg_set_test_driver(nullptr, nullptr); }
    WinLayer layer;
};

}  // namespace

TEST_F(DialogRunner, DialogOpenedFromADialogHandsBackToTheOuterOne) {
    // Outer: More (opens inner), then OK. Inner: OK.
    gPresses = {{10, 1}, {1}};
    RunDef("outer", Outer);
    const std::vector<std::string> want = {"outer create",    "outer control 10",         "inner create",
                                           "inner control 1", "outer current again: yes", "outer control 1"};
    EXPECT_EQ(gLog, want);
    EXPECT_EQ(DlgCurrentWindow(), nullptr);
    EXPECT_EQ(DlgStackDepth(), 0);
}

TEST_F(DialogRunner, CloseBoxReachesTheCallbackAsCancel) {
    gPresses = {{-1}};
    RunDef("outer", Outer);
    // Two lines, the creation and one control event: the close box came in as id 2, the same as
    // pressing Cancel, and Outer then destroyed the window.
    ASSERT_EQ(gLog.size(), 2u);
    EXPECT_EQ(gLog[1], "outer control 2");
    EXPECT_EQ(DlgStackDepth(), 0);
}

TEST_F(DialogRunner, RefusedWhileAlertsAreSuppressed) {
    std::int16_t saved = GetSuppressAlerts();
    SetSuppressAlerts(1);
    {
        // Each refusal gets its own QueuedErrors scope, so the expected text is one id and not the
        // two together.
        QueuedErrors q;
        EXPECT_EQ(RunDef("outer", Outer), nullptr);
        EXPECT_EQ(OrvTestQueuedIds(), "1540");
    }
    {
        QueuedErrors q;
        EXPECT_EQ(RunDialog(kPwlTypeModal, 3000, 0xffffffffu, Outer, 0), 0);
        EXPECT_EQ(OrvTestQueuedIds(), "1540");
    }
    // The question still returns an answer, 1, while alerts are suppressed.
    EXPECT_EQ(AskQuestion("Yes", "No", nullptr, "Go on?"), 1);
    SetSuppressAlerts(saved);
    // An empty log shows that Outer did not even get a create event from the refused dialogs.
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(DlgStackDepth(), 0);
}

TEST_F(DialogRunner, UserDialogAndModalDepth) {
    EXPECT_EQ(DlgIsUserDialog(), 0);
    EXPECT_EQ(DlgModalDepth(), 0);
    DlgBeginModal(nullptr, 1);
    // A begin with 0 does not add to the depth, so two begins give a depth of 1.
    DlgBeginModal(nullptr, 0);
    EXPECT_EQ(DlgModalDepth(), 1);
    DlgEndModal(nullptr, 1);
    EXPECT_EQ(DlgModalDepth(), 0);
    DlgEndModal(nullptr, 1);
    EXPECT_EQ(DlgModalDepth(), 0) << "never below zero";
    EXPECT_EQ(DlgSendCancel(), 0) << "no dialog is current";
}
