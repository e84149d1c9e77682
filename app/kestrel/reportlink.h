#pragma once
// The link to the report designer, an outside program that makes and edits
// report files: where it is installed, and starting it on a report.
#include "core/types.h"

// Looks for the designer once per run: <program folder>/<designer folder>/<designer
// program>, else the "Path" setting of the designer's own key. 1 when found.
Flag16 ReportDesignerLocate();
// Starts the designer with the report path as its one argument. 1 started;
// 0 when not found or not started (the error is reported).
Flag16 ReportDesignerRun(const char* reportPath);
