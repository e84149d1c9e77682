// The least of the statement-text entry points that the rest of the program calls.
#include "kestrel/runtext.h"

#include "core/errors.h"
#include "kestrel/hooks.h"
#include "kestrel/runstate.h"

namespace {

Flag16 Run(const char* text, int showErrors) {
    int previous = ErrGetDisplayMode();
    ErrSetDisplayMode(showErrors ? 1 : 2);
    Flag16 ok = RunStatements(text ? text : "", 0, 0, nullptr);
    ErrSetDisplayMode(previous);
    return ok;
}

}  // namespace

Flag16 RunStatementText(const char* text, int showErrors) {
    if (const KestrelHooks* h = KestrelGetHooks(); h && h->statementRecord && text && text[0])
        h->statementRecord(text);
    return Run(text, showErrors);
}

Flag16 ExecStatementText(const char* text, int showErrors) {
    return Run(text, showErrors);
}
