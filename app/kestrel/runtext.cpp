// The least of the statement-text entry points that the rest of the program calls.
#include "kestrel/runtext.h"

#include <cstring>

#include "core/errors.h"
#include "kestrel/expr.h"
#include "kestrel/hooks.h"
#include "kestrel/runstate.h"
#include "kestrel/variables.h"
#include "values/value.h"

namespace {

// Runs statement text and evaluates expression text for the rest of the program. Both statement
// entry points end in Run, which sets the error display mode to 1 or 2 for the run and then puts
// the previous one back; a null text runs as an empty one. EvaluateTextQuietly takes its own path
// of compile, bind and evaluate, and leaves the display mode alone.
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

Flag16 EvaluateTextQuietly(const char* text, std::string* value) {
    value->clear();
    if (!text) return 0;
    ExprCode code = nullptr;
    std::uint8_t info = 0;
    if (!CompileExpressionText(text, &code, &info)) return 0;
    BindExpressionNames(0, nullptr, &code);
    // Names that do not bind are told apart below; binding reports go.
    ErrClear();
    Flag16 have = 0;
    ValueCell cell{};
    if (EvaluateExpression(code, &cell)) {
        // A negative width counts as 0, and one extra byte is kept for the terminator.
        int width = ValueDisplayWidth(&cell);
        std::string buffer(static_cast<std::size_t>(width < 0 ? 0 : width) + 1, '\0');
        ValueToPlainText(&cell, buffer.data(), buffer.size(), -1);
        buffer.resize(std::strlen(buffer.c_str()));
        // An unknown name such as Foo evaluates to its own text, so a name result is refused when
        // it equals the input and no interactive variable has that name.
        bool unresolved = (cell.type == kValName || cell.type == kValNameLit) && cell.ptr &&
                          std::strcmp(static_cast<const char*>(cell.ptr), text) == 0 &&
                          InteractiveVarFind(text) < 0;
        if (!unresolved) {
            *value = buffer;
            have = 1;
        }
    }
    FreeValue(&cell);
    FreeExprCode(&code);
    return have;
}
