#pragma once
// The least of the frame's progress runs: a task whose step routine is called
// until it reports the end. Headless (no progress dialog), the Esc key is a
// cancel request that a caller or a test sets.
#include <cstdint>

#include "core/types.h"

struct ProgressTask;
// The step: works for a slice of time and returns 0 when it has nothing more to do.
using ProgressStep = Flag16 (*)(ProgressTask* task);

struct ProgressTask {
    ProgressStep step;
    void* data;
    char title[256];
    std::int16_t running;
    std::int16_t cancelled;
    std::int16_t done;
    std::int16_t firstCall;
    std::int32_t result;
    std::int32_t total;   // steps x 100
    std::int32_t amount;  // progress so far, in the same units
};

void ProgressTaskInit(ProgressTask* task, void* data, const char* title, std::int32_t value,
                      std::int32_t steps);
// Runs the task; 1 when it reached its end, 0 when it was cancelled or stopped early (message 1285).
Flag16 ProgressRun(ProgressTask* task);
Flag16 ProgressRunStep(ProgressTask* task, ProgressStep step);
void ProgressAdvance(ProgressTask* task, double fraction, double weight, int flag);
void ProgressTaskAddDone(ProgressTask* task, double fraction, double weight);
void ProgressTaskAddTotal(ProgressTask* task, std::int32_t steps);
// Whether the user asked to stop (Esc); a step polls it between rows.
Flag16 ProgressTaskCancelled(ProgressTask* task);
std::int32_t ProgressTaskGetResult(const ProgressTask* task);
void ProgressTaskSetResult(ProgressTask* task, std::int32_t result);

// Cancel requests without a dialog: a poll routine asked by ProgressTaskCancelled
// (the Esc check of the headless frame, or a test's), or null for none.
using ProgressCancelPoll = Flag16 (*)(ProgressTask* task);
void ProgressSetCancelPoll(ProgressCancelPoll poll);
