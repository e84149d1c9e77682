#pragma once
// Stand-ins for the layer's alerts and fatal box until the alert dialogs
// exist: texts are recorded in the instance and written to stderr.
#include "pwlwin/src/pwl.h"

enum PwlBoxIcon : int { kPwlBoxNone = 0, kPwlBoxStop = 1, kPwlBoxWarning = 2, kPwlBoxInfo = 3 };

// A message box with an OK button; answers 1.
int pwl_alert_box(void* owner, const char* text, const char* caption, int icon);
// Writes to the debug log (the file named by attribute 700) when one is set.
void pwl_debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
