// Progress runs: the reports' rounding, the plain loop, cancel paths and the
// hand-over to a dialog through the core's hooks.
#include "core/progress.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "res/msgids.h"
#include "tests/support/testsupport.h"

namespace {

struct Counter {
    int calls = 0;
    int stopAt = 3;
};

Flag16 CountingStep(ProgressTask* task) {
    auto* c = static_cast<Counter*>(task->data);
    ++c->calls;
    ProgressTaskAddDone(task, 1.0, 1.0);
    if (c->calls >= c->stopAt) {
        task->done = 1;
        return 0;
    }
    return 1;
}

// Restores the core's hooks after a test that replaced them.
struct HookScope {
    CoreHooks saved = *CoreGetHooks();
    ~HookScope() { CoreSetHooks(&saved); }
};

}  // namespace

TEST(Progress, ReportsRoundHalvesDown) {
    struct Case {
        double fraction, weight;
        int added;
    };
    const Case cases[] = {{0.025, 1.0, 2}, {0.0251, 1.0, 3}, {0.5, 0.05, 2}, {0.0, 1.0, 0}, {-0.5, 1.0, 0}};
    for (const Case& c : cases) {
        ProgressTask task;
        ProgressTaskInit(&task, nullptr, "t", 0, 10);
        EXPECT_EQ(ProgressAdvance(&task, c.fraction, c.weight, 0), 1);
        EXPECT_EQ(task.amount, c.added) << c.fraction << " x " << c.weight;
    }
    ProgressTask task;
    ProgressTaskInit(&task, nullptr, "t", 0, 1);
    ProgressTaskAddDone(&task, 0.0259, 1.0);  // truncated
    EXPECT_EQ(task.amount, 2);
    ProgressTaskAddDone(&task, 5.0, 1.0);  // never past the total
    EXPECT_EQ(task.amount, 100);
    EXPECT_EQ(ProgressTaskPercent(&task), 100);
    ProgressTask empty;
    ProgressTaskInit(&empty, nullptr, "t", 0, 0);
    EXPECT_EQ(ProgressTaskPercent(&empty), 100);
}

TEST(Progress, PlainLoopRunsToTheEndOrReportsTheCancel) {
    HookScope scope;
    CoreHooks none = *CoreGetHooks();
    none.progressDialog = nullptr;
    CoreSetHooks(&none);
    Counter c;
    ProgressTask task;
    ProgressTaskInit(&task, &c, "count", 1, 3);
    QueuedErrors queued;
    EXPECT_EQ(ProgressRunStep(&task, CountingStep), 1);
    EXPECT_EQ(c.calls, 3);
    EXPECT_EQ(task.cancelled, 0);
    EXPECT_EQ(OrvTestQueuedIds(), "");
    // A cancel request between steps ends the run with message 1285.
    Counter c2;
    ProgressTaskInit(&task, &c2, "count", 1, 3);
    ProgressSetCancelPoll(
        [](ProgressTask* t) -> Flag16 { return static_cast<Counter*>(t->data)->calls >= 1; });
    EXPECT_EQ(ProgressRunStep(&task, CountingStep), 0);
    ProgressSetCancelPoll(nullptr);
    EXPECT_EQ(c2.calls, 1);
    EXPECT_EQ(task.cancelled, 1);
    EXPECT_EQ(OrvTestQueuedIds(), std::to_string(kMsgOperationCancelled));
}

namespace {
int gDialogRuns = 0;
// A dialog stand-in: runs the steps, presses Stop during the second one.
Flag16 FakeDialog(ProgressTask* task) {
    ++gDialogRuns;
    EXPECT_TRUE(ProgressRunActive());
    // A run inside the shown run takes the plain loop.
    Counter inner;
    ProgressTask nested;
    ProgressTaskInit(&nested, &inner, "inner", 0, 2);
    inner.stopAt = 2;
    EXPECT_EQ(ProgressRunStep(&nested, CountingStep), 1);
    EXPECT_EQ(gDialogRuns, 1);
    for (int i = 0; i < 10; ++i) {
        task->firstCall = 1;
        if (i == 1) task->cancelAsked = 1;
        Flag16 more = task->step(task);
        task->firstCall = 0;
        if (task->cancelAsked) {
            task->cancelled = 1;
            break;
        }
        if (!more) break;
    }
    return 1;
}
Flag16 AdvancingStep(ProgressTask* task) {
    auto* c = static_cast<Counter*>(task->data);
    ++c->calls;
    // The step learns of the Stop through its report.
    if (!ProgressAdvance(task, 0.1, 1.0, 1)) return 0;
    return c->calls < 5 ? 1 : (task->done = 1, 0);
}
}  // namespace

TEST(Progress, ADialogShowsTheRunAndStopEndsItAfterTheStep) {
    HookScope scope;
    CoreHooks hooks = *CoreGetHooks();
    hooks.progressDialog = FakeDialog;
    int pumps = 0;
    static int* gPumps = nullptr;
    gPumps = &pumps;
    hooks.progressPump = [](ProgressTask*, int) { ++*gPumps; };
    CoreSetHooks(&hooks);
    gDialogRuns = 0;
    Counter c;
    ProgressTask task;
    ProgressTaskInit(&task, &c, "stop", 2, 5);
    QueuedErrors queued;
    EXPECT_EQ(ProgressRunStep(&task, AdvancingStep), 0);
    EXPECT_EQ(c.calls, 2);  // the second step finished, no third came
    EXPECT_EQ(task.cancelled, 1);
    EXPECT_GE(pumps, 1);  // forced reports pump while the dialog shows
    EXPECT_EQ(OrvTestQueuedIds(), std::to_string(kMsgOperationCancelled));
    EXPECT_FALSE(ProgressRunActive());
}
