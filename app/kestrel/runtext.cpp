// The least of the statement-text entry points that the rest of the program calls.
#include "kestrel/runtext.h"

#include "core/errors.h"
#include "kestrel/runstate.h"

Flag16 RunStatementText(const char* text, int showErrors) {
    int previous = ErrGetDisplayMode();
    ErrSetDisplayMode(showErrors ? 1 : 2);
    Flag16 ok = RunStatements(text ? text : "", 0, 0, nullptr);
    ErrSetDisplayMode(previous);
    return ok;
}

Flag16 ExecStatementText(const char* text, int showErrors) {
    return RunStatementText(text, showErrors);
}
