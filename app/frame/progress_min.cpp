// Headless progress runs.
#include "frame/progress_min.h"

#include <cstring>

#include "core/errors.h"
#include "core/strings.h"
#include "res/msgids.h"

namespace {
// One poll serves all tasks. While it is null, a task stops early only through its own cancelled
// flag.
ProgressCancelPoll gPoll = nullptr;
}

void ProgressSetCancelPoll(ProgressCancelPoll poll) {
    gPoll = poll;
}

void ProgressTaskInit(ProgressTask* task, void* data, const char* title, std::int32_t value,
                      std::int32_t steps) {
    // Clearing comes first, so the step, the amount and the done and cancelled flags start at
    // zero.
    std::memset(task, 0, sizeof *task);
    task->data = data;
    if (title) StrCopyBounded(task->title, title, sizeof task->title);
    task->result = value;
    // Progress is counted in hundredths of a step: 3 steps give a total of 300.
    task->total = steps * 100;
}

Flag16 ProgressTaskCancelled(ProgressTask* task) {
    if (!task) return 0;
    // A cancel is remembered in the task, so the poll is not asked again after it once answered
    // yes.
    if (!task->cancelled && gPoll && gPoll(task)) task->cancelled = 1;
    return task->cancelled ? 1 : 0;
}

Flag16 ProgressRunStep(ProgressTask* task, ProgressStep step) {
    task->step = step;
    return ProgressRun(task);
}

// Repeats the step until it returns 0 or sets done. Only done counts as success: a step that
// returns 0 without it is reported as cancelled.
Flag16 ProgressRun(ProgressTask* task) {
    if (!task || !task->step) return 0;
    task->running = 1;
    task->firstCall = 1;
    for (;;) {
        if (ProgressTaskCancelled(task)) break;
        Flag16 more = task->step(task);
        task->firstCall = 0;
        if (!more || task->done) break;
    }
    task->running = 0;
    if (!task->done) {
        ReportError(kSevError, kMsgOperationCancelled);
        return 0;
    }
    return 1;
}

void ProgressAdvance(ProgressTask* task, double fraction, double weight, int) {
    ProgressTaskAddDone(task, fraction, weight);
}

void ProgressTaskAddDone(ProgressTask* task, double fraction, double weight) {
    // A fraction of 0.5 with weight 2 adds 100, one whole step.
    task->amount += static_cast<std::int32_t>(fraction * weight * 100.0);
    // Excess is cut off, so added steps must be announced through ProgressTaskAddTotal before
    // their progress is.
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
