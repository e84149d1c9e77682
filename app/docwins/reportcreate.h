#pragma once
// Create Report From Table <table> [Into <report>] [Interactive].
#include <string>

#include "core/types.h"

// Copies the open table into an Access database beside the report (a new
// report path is made in the reports folder when none is given, and handed
// back) and starts the report designer on the report.
Flag16 CreateReport(std::string* reportPath, const char* alias, int interactive);
Flag16 CreateReportStatement();
