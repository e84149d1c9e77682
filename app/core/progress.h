#pragma once
// Progress runs: a task whose step routine is called until it reports the
// end. The frame shows the run in its progress dialog through the core's
// hooks (core/layer.h); without a dialog (no window, dialogs suppressed, a
// run already showing) the steps run in a plain loop, where a cancel request
// comes from the poll routine that a caller or a test sets.
#include <cstdint>

#include "core/types.h"

struct ProgressTask;
// The step: works for a slice of time and returns 0 when it has nothing more to do.
using ProgressStep = Flag16 (*)(ProgressTask* task);
// The optional status line under the bar, written into a buffer of 256.
using ProgressStatusText = const char* (*)(ProgressTask* task, char* buffer);

struct ProgressTask {
    ProgressStep step;
    void* data;
    char title[256];
    std::int16_t running;
    std::int16_t cancelled;  // 1 when the run ended by cancel or without reaching its end
    std::int16_t done;       // set by the step when the work reached its end
    std::int16_t firstCall;  // plain loop: the first call; dialog: a step is running
    std::int32_t result;
    std::int32_t total;   // steps x 100
    std::int32_t amount;  // progress so far, in the same units
    // The dialog's share.
    std::int32_t cancelMode;  // 0 no button, 1 "Cancel", 2 "Stop"
    ProgressStatusText statusText;
    std::int32_t depth;        // nesting of the dialog's callback
    std::int32_t cancelAsked;  // the button was pressed while a step ran
    std::int32_t show;         // progress reports pump messages (a dialog shows the run)
    std::uint32_t lastPump;    // tick (hundredths of a second) of the last pump
    std::int16_t pending;      // a report without progress came since the last pump
};

// Clears the task; sets data, title, the cancel mode and total = steps x 100.
void ProgressTaskInit(ProgressTask* task, void* data, const char* title, std::int32_t cancelMode,
                      std::int32_t steps);
// Runs the task; 1 when it reached its end, 0 when it was cancelled or stopped early (message 1285).
Flag16 ProgressRun(ProgressTask* task);
Flag16 ProgressRunStep(ProgressTask* task, ProgressStep step);
// Reports progress from inside a step (fraction x weight x 100, halves
// rounded down); 0 when the user asked to cancel, which marks the task cancelled.
Flag16 ProgressAdvance(ProgressTask* task, double fraction, double weight, int force);
// Adds fraction x weight x 100, truncated, for a fraction above 0.
void ProgressTaskAddDone(ProgressTask* task, double fraction, double weight);
void ProgressTaskAddTotal(ProgressTask* task, std::int32_t steps);
// Whether the user asked to stop (Esc); a step polls it between rows.
Flag16 ProgressTaskCancelled(ProgressTask* task);
std::int32_t ProgressTaskGetResult(const ProgressTask* task);
void ProgressTaskSetResult(ProgressTask* task, std::int32_t result);
// The whole-number percentage the bar shows: 100 when there is no total.
std::int32_t ProgressTaskPercent(const ProgressTask* task);
// Whether a progress dialog is showing a run now.
Flag16 ProgressRunActive();

// Cancel requests without a dialog: a poll routine asked by ProgressTaskCancelled
// (the Esc check of the headless frame, or a test's), or null for none.
using ProgressCancelPoll = Flag16 (*)(ProgressTask* task);
void ProgressSetCancelPoll(ProgressCancelPoll poll);
