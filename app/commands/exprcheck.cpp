// The expression check and the function argument texts, apart from the
// dialog (the tables' headers and the window layer's do not mix).
#include <cstring>
#include <string>

#include "commands/exprdlg.h"
#include "commands/tablefacts.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "kestrel/expr.h"
#include "kestrel_lib/builtins.h"
#include "res/msgids.h"
#include "selection/selection.h"

namespace {

// Judges whether an expression can be used and completes function names with argument text. The
// check trims the text, compiles it, binds its names to the tables and asks for its result type,
// stopping at the first step that fails. The type is then held against what the caller expects,
// and one message stands for whatever went wrong. FunctionArgTemplate is separate and looks the
// name up in the table of built-in functions.
constexpr int kMaxTables = 10;

}  // namespace

Flag16 ExpressionCheckText(const char* text, TableRec* const* tables, int count, int expected) {
    TableRec* bound[kMaxTables] = {};
    int n = 0;
    // Entries past the tenth are not bound, so names found only in them fail the check. With no
    // table list, n stays 0 and the expression must bind without one.
    for (int i = 0; tables && i < count && n < kMaxTables; ++i)
        bound[n++] = tables[i] ? tables[i] : CurrentSelectionTable();
    std::string t = text ? text : "";
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r'))
        t.pop_back();
    // The compiler's own reports give way to the dialog's one message.
    int before = ErrCount();
    ExprCode code = nullptr;
    int type = 0, width = 0;
    char shown[512];
    // The order matters: each step works on the code left by the one before, and text that was
    // empty or all blanks fails before it is compiled.
    bool ok = !t.empty() && (code = CompileExpressionTextQuiet(t.c_str())) != nullptr &&
              BindExpressionNames(n, bound, &code) &&
              ExpressionToText(code, &type, &width, shown, sizeof shown);
    // Freed on success as well, since the result type is all that is needed from here on.
    FreeExprCode(&code);
    // Cleared only if no report was waiting on entry, because ErrClear would drop the earlier ones
    // too.
    if (before == 0 && ErrCount() > 0) ErrClear();
    MessageId refusal = 0;
    if (!ok)
        refusal = kMsgExpressionInvalid;
    else if (expected == kExprExpectLogical && type != 6)
        refusal = kMsgExpressionNotLogical;
    else if (expected == kExprExpectNumeric && type != 2 && type != 3 && type != 4 && type != 8)
        refusal = kMsgExpressionNotNumeric;
    if (!refusal) return 1;
    ReportError(kSevError, refusal);
    return 0;
}

Flag16 FunctionArgTemplate(std::string* text) {
    if (!text) return 0;
    const BuiltinFunctionRec* found = nullptr;
    for (int i = 0; i < kBuiltinCount && !found; ++i) {
        const BuiltinFunctionRec* row = BuiltinAt(i);
        // Case is ignored, and the caller's spelling stays, since arguments are appended to it.
        if (row && StrEqualNoCase(row->name, text->c_str())) found = row;
    }
    if (!found) return 0;
    int id = BuiltinFunctionId(found), unitKind = 0;
    if (id == 513 || id == 521 || id == 522)
        unitKind = 2;
    else if (id == 514 || id == 515 || (id >= 523 && id <= 526))
        unitKind = 1;
    // The id decides which unit kind the argument is shown in; 0 means that it takes none.
    if (unitKind) {
        char unit[16] = {};
        UnitShortName(GetCurrentUnits(unitKind), unit, 11);
        std::string args = LoadResString(kStrExprUnitArgs);
        // The current unit's short name replaces the placeholder. A text without one is appended
        // as it is.
        std::size_t at = args.find("%s");
        if (at != std::string::npos) args.replace(at, 2, unit);
        *text += args;
        return 1;
    }
    if (id == 516 || id == 517 || id == 520) {
        *text += LoadResString(kStrExprObjArgs);
        return 1;
    }
    return 0;
}
