#pragma once
// Script-defined dialogs shown as window-layer dialogs: the controls built
// from the dialog record, their values kept in the record while the dialog
// runs (so handlers read what the user set), and the record's changes shown
// again after each handler.
#include "core/types.h"

struct ScriptDialog;

// Runs the dialog modally to its end; 1, or 0 when it could not be made.
Flag16 FrameRunScriptDialog(ScriptDialog* dialog);
