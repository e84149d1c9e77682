#pragma once
// The progress dialog (dialog 4000): a title, a bar, a status line and an
// optional Cancel or Stop button over a core progress task. The steps run in
// slices on the dialog's timer pulses.
#include "core/progress.h"
#include "core/types.h"

// Fills the core's progress hooks (keeping the others); call once the window
// layer runs, after the runtime has started.
void ProgressDialogInstall();
// The hooks themselves.
Flag16 ProgressDialogRun(ProgressTask* task);
void ProgressDialogPump(ProgressTask* task, int pulse);
// The bar's text for a percentage.
void ProgressDialogBarText(int percent, char* out, int size);

#if ORV_TEST_HOOKS
// Shows the dialog even in a run without a display, so tests can drive it.
void ProgressDialogForce(int force);
#endif
