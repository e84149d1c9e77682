#pragma once
// Running a statement text from inside the program (menu commands, handlers,
// automation): the error display mode is set for the run and restored after.
#include <string>

#include "core/types.h"

// Errors shown at the end of each failing statement when showErrors is set,
// else kept queued for the caller. Both give 1 on success. Only
// RunStatementText hands the text to the statement recording (the statement
// window's echo); ExecStatementText is for texts that must not be shown
// (passwords) or that the statement window itself runs.
Flag16 RunStatementText(const char* text, int showErrors);
Flag16 ExecStatementText(const char* text, int showErrors);

// An expression text evaluated as automation's Eval and a DDE item do: its
// value as plain text. 0 when it does not compile or evaluate (its errors
// stay queued), or when it is only a name that names nothing (it would
// evaluate to itself).
Flag16 EvaluateTextQuietly(const char* text, std::string* value);
