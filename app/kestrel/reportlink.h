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
// The same for a new report whose data file was made for it: when the
// designer ends without the report saved, the data file goes.
Flag16 ReportDesignerRunNew(const char* reportPath, const char* dataPath);
