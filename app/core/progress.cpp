// Progress runs: the plain loop, the reports of the steps, and the hand-over
// to the frame's progress dialog.
#include "core/progress.h"

#include <cmath>
#include <cstring>

#include "core/alerts.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/strings.h"
#include "core/utils.h"
#include "res/msgids.h"

namespace {
ProgressCancelPoll gPoll = nullptr;
// One dialog at a time: a run inside a shown run takes the plain loop.
bool gActive = false;

// The cancel test comes before the first step too, so a run cancelled in advance does no work. A
// step ends the loop by returning 0 or by setting done, but only done makes ProgressRun count it
// as a success.
void plainLoop(ProgressTask* task) {
    task->firstCall = 1;
    for (;;) {
        if (ProgressTaskCancelled(task)) break;
        Flag16 more = task->step(task);
        task->firstCall = 0;
        if (!more || task->done || task->cancelAsked) break;
    }
}
}  // namespace

void ProgressSetCancelPoll(ProgressCancelPoll poll) {
    gPoll = poll;
}

void ProgressTaskInit(ProgressTask* task, void* data, const char* title, std::int32_t cancelMode,
                      std::int32_t steps) {
    std::memset(task, 0, sizeof *task);
    task->data = data;
    if (title) StrCopyBounded(task->title, title, sizeof task->title);
    task->cancelMode = cancelMode;
    task->total = steps * 100;
}

// A cancel sticks: once the poll has answered yes, it is not asked again for this task.
Flag16 ProgressTaskCancelled(ProgressTask* task) {
    if (!task) return 0;
    if (!task->cancelled && gPoll && gPoll(task)) task->cancelled = 1;
    return task->cancelled ? 1 : 0;
}

Flag16 ProgressRunStep(ProgressTask* task, ProgressStep step) {
    task->step = step;
    return ProgressRun(task);
}

Flag16 ProgressRunActive() {
    return gActive ? 1 : 0;
}

// Neither done nor cancelled is cleared here, so a task needs ProgressTaskInit before it is run
// again.
Flag16 ProgressRun(ProgressTask* task) {
    if (!task || !task->step) return 0;
    task->running = 1;
    const CoreHooks* hooks = CoreGetHooks();
    bool shown = false;
    if (!gActive && !GetSuppressAlerts() && hooks->progressDialog) {
        gActive = true;
        task->show = 1;
        shown = hooks->progressDialog(task) != 0;
        gActive = false;
        if (!shown) task->show = 0;
    }
    // A dialog hook that answers 0 has not shown the run, and the steps then run in the plain
    // loop.
    if (!shown) plainLoop(task);
    task->show = 0;
    task->running = 0;
    // A cancel outweighs done: a step that finishes its work after the task was marked cancelled
    // still yields 0 and the message.
    if (!task->done || task->cancelled) {
        task->cancelled = 1;
        ReportError(kSevError, kMsgOperationCancelled);
        return 0;
    }
    return 1;
}

Flag16 ProgressAdvance(ProgressTask* task, double fraction, double weight, int force) {
    if (!task) return 1;
    if (fraction > 0) {
        // Halves round down: 2.5 adds 2, 2.51 adds 3.
        double v = fraction * weight * 100.0;
        task->amount += static_cast<std::int32_t>(std::ceil(v - 0.5));
        if (task->amount > task->total) task->amount = task->total;
    }
    const CoreHooks* hooks = CoreGetHooks();
    if (task->show && hooks->progressPump) {
        std::uint32_t now = TickCount100();
        // Pumps at most every two seconds, unless forced or when progress follows a report without
        // any. The unsigned difference stays right when the tick counter wraps.
        if (now - task->lastPump >= 200 || (task->pending && fraction > 0) || force) {
            int pulse = fraction > 0 ? 1 : 0;
            task->pending = pulse ? 0 : 1;
            hooks->progressPump(task, pulse);
            task->lastPump = TickCount100();
        }
    }
    // Tested after the pump, so that a button press handled during it stops the step in this same
    // call.
    if (task->cancelAsked == 1) {
        task->cancelled = 1;
        return 0;
    }
    return 1;
}

// Unlike ProgressAdvance, this truncates and pumps nothing: 0.029 with weight 1 adds 2 here and 3
// there.
void ProgressTaskAddDone(ProgressTask* task, double fraction, double weight) {
    if (!task || !(fraction > 0)) return;
    task->amount += static_cast<std::int32_t>(fraction * weight * 100.0);
    if (task->amount > task->total) task->amount = task->total;
}

void ProgressTaskAddTotal(ProgressTask* task, std::int32_t steps) {
    task->total += steps * 100;
}

std::int32_t ProgressTaskGetResult(const ProgressTask* task) {
    return task->result;
}
void ProgressTaskSetResult(ProgressTask* task, std::int32_t result) {
    task->result = result;
}

std::int32_t ProgressTaskPercent(const ProgressTask* task) {
    if (!task || task->total <= 0) return 100;
    // The product needs 64 bits: an amount of 30,000,000 times 100 passes the 32-bit range.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(task->amount) * 100 / task->total);
}
