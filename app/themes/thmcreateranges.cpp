// Create Ranges: the bounds a ranges theme would compute for an expression
// over a table, stored low and high in turn in a float array of a program.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/strings.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/program.h"
#include "res/msgids.h"
#include "tables/opentables.h"
#include "tables/tablerec.h"
#include "themes/theme.h"
#include "themes/thmclass.h"
#include "themes/thmranges.h"
#include "values/value.h"

namespace {

// What the statement holds while it parses; the codes go with it.
struct RangesRequest {
    // Both code handles are owned here until the theme takes them over; a handle that is null is
    // skipped on release.
    MemHandle value = nullptr, quantile = nullptr;
    ThemeRec* theme = nullptr;
    // Runs on each return once the request exists, so the parse and check failures in the
    // statement need no clean-up of their own.
    ~RangesRequest() {
        if (value) FreeExprCode(&value);
        if (quantile) FreeExprCode(&quantile);
        if (theme) {
            // The index is reset while the settings that hold it still exist; ThmFreeHandle then
            // releases the theme and clears the pointer.
            ThmIndexReset(&theme->s);
            ThmFreeHandle(&theme);
        }
    }
};

// Whether a bound code gives a number; 684 when it does not.
bool RangesNumeric(MemHandle code) {
    // The expression is turned into text only to learn its type; the text and the width are
    // dropped. A failed conversion returns false without adding a message here.
    int type = 0, width = 0;
    char text[260] = {};
    if (!ExpressionToText(code, &type, &width, text, sizeof text)) return false;
    if (!ValueTypeIsNumber(type)) {
        ReportError(kSevError, kMsgBadType);
        return false;
    }
    return true;
}

// The method named by a Use text (by its first characters), or -1.
int RangesMethodOf(const std::string& text) {
    // The length test keeps a shorter text from matching: "Std" is enough for standard deviation,
    // while "Equal" alone names no method.
    auto starts = [&](const char* word, std::size_t n) {
        return text.size() >= n && StrEqualNoCaseN(text.c_str(), word, n);
    };
    // Seven characters are the least that tell the two Equal methods apart, since they share the
    // first six: "equal count" fails here and matches on the next line.
    if (starts("Equal R", 7)) return kThmMethodEqualRanges;
    if (starts("Equal C", 7)) return kThmMethodEqualCount;
    if (starts("Natural", 7)) return kThmMethodNaturalBreak;
    if (starts("Std", 3)) return kThmMethodStdDev;
    return -1;
}

}  // namespace

// Parses the whole statement first, then checks table, expression and target, and computes the
// bounds in a scratch theme. The results go into the variable last, converted to floats.
Flag16 CreateRangesStmt() {
    AdvanceToken();  // "ranges"
    if (!ExpectKeyword(kKwFrom)) return 0;
    char name[32] = {};
    if (!ParseNameExpr(name)) return 0;
    if (!ExpectKeyword(kKwWith)) return 0;
    RangesRequest r;
    if (!CompileExpression(&r.value, nullptr)) return 0;
    std::string use;
    bool haveUse = false;
    // Without clauses the statement makes four ranges with a rounding step of 0.1 and no forced
    // break (mode 0).
    std::int32_t n = 4;
    double round = 0.1, forceValue = 0;
    std::uint8_t forceMode = 0;
    // The optional clauses may come in any order, and a repeated one replaces the earlier value.
    // The first other token ends the loop and has to be Into.
    for (;;) {
        if (TestKeyword(kKwUse)) {
            AdvanceToken();
            if (!ParseStringExprText(&use)) return 0;
            haveUse = true;
        } else if (TestKeyword(kKwNumber)) {
            AdvanceToken();
            if (!ParseIntExpr(&n)) return 0;
        } else if (TestKeyword(kKwRound)) {
            AdvanceToken();
            if (!ParseDoubleExpr(&round)) return 0;
        } else if (TestKeyword(kKwQuantile)) {
            AdvanceToken();
            if (!ExpectKeyword(kKwUsing)) return 0;
            // A second Quantile clause would overwrite the handle of the first, so that code is
            // freed before compiling again.
            if (r.quantile) FreeExprCode(&r.quantile);
            if (!CompileExpression(&r.quantile, nullptr)) return 0;
        } else if (TestKeyword(kKwForce)) {
            AdvanceToken();
            if (!ExpectKeyword(kKwBreak) || !ExpectKeyword(kKwAt)) return 0;
            // Mode 1 breaks at the mean, 2 at the median and 3 at the number given; forceValue is
            // set only for mode 3.
            if (TestKeyword(kKwMean)) {
                forceMode = 1;
                AdvanceToken();
            } else if (TestKeyword(kKwMedian)) {
                forceMode = 2;
                AdvanceToken();
            } else {
                if (!ParseDoubleExpr(&forceValue)) return 0;
                forceMode = 3;
            }
        } else {
            break;
        }
    }
    if (!ExpectKeyword(kKwInto)) return 0;
    if (!TestKeyword(kKwVariable)) return 0;
    AdvanceToken();
    ValueCell* target = nullptr;
    int index = 0;
    if (!ParseVariableRef(&target, &index)) return 0;

    TableRec* table = FindTableByName(name);
    if (!table) {
        ReportError(kSevError, kMsgEngineTableNotOpen, name);
        return 0;
    }
    if (table->tableClass == kClassSeamless) {
        ReportError(kSevError, kMsgRangesSeamless, table->alias);
        return 0;
    }
    // The value is bound through a theme that never reaches a map: the
    // theme's own computation gives the bounds.
    r.theme = ThmNewRanges();
    if (!r.theme) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    // The table goes in before binding, because the bind call is handed only the theme and the
    // code.
    ThmSetTable(r.theme, table);
    if (!ThmBindExpressions(r.theme, &r.value, nullptr, 1) || !RangesNumeric(ThmExprAt(r.theme, 0))) return 0;
    const auto* block =
        target && target->type == kValArray ? static_cast<const VarBlock*>(target->ptr) : nullptr;
    // The variable must already be an array of floats; this is settled before ArraySetSize touches
    // it.
    if (!block || block->elementType != kValFloat) {
        ReportError(kSevError, kMsgBadType);
        return 0;
    }
    if (n < 2 || n > kThmMaxComputedRanges) return 0;
    // Each range takes two cells, so the default of four ranges gives an array of eight.
    if (!ArraySetSize(nullptr, target, 2 * n, kValFloat, 0, 0)) return 0;
    int method = kThmMethodEqualCount;
    // A Quantile clause outranks Use: when both are given, the method is quantile and the Use text
    // is not even checked.
    if (r.quantile) {
        TableRec* tables[1] = {table};
        // The quantile code has only been compiled so far; its names are bound to the one table
        // here, and its type is tested after that.
        if (!BindExpressionNames(1, tables, &r.quantile) || !RangesNumeric(r.quantile)) return 0;
        method = kThmMethodQuantile;
    } else if (haveUse) {
        method = RangesMethodOf(use);
        if (method < 0) {
            ReportError(kSevError, kMsgRangesMethod, use.c_str());
            return 0;
        }
    }

    ThemeSettings& s = r.theme->s;
    s.n = n;
    s.method = static_cast<std::uint8_t>(method);
    s.roundStep = round;
    s.forceMode = forceMode;
    s.forceBreak = forceValue;
    s.secondary = r.quantile;
    // The theme holds the code from here on. Clearing the handle keeps the destructor from freeing
    // it a second time.
    r.quantile = nullptr;
    ThmIndexReset(&s);
    // The minimum and maximum are gathered through the freshly reset index before the ranges are
    // computed from the same settings.
    if (!ThmIndexMinMax(&s, table, ThmExprAt(r.theme, 0))) return 0;
    std::vector<ValueCell> bounds(static_cast<std::size_t>(2 * n));
    // Zeroed cells can go through FreeValue below even if the computation stops before filling
    // them.
    for (ValueCell& c : bounds) std::memset(&c, 0, sizeof c);
    const Flag16 ok = ThmComputeRanges(&s, table, method, bounds.data(), ThmExprAt(r.theme, 0), s.secondary);
    // Read again from the variable, since block was taken before the array was resized.
    auto* cells = static_cast<VarBlock*>(target->ptr);
    for (std::int32_t i = 0; i < 2 * n; ++i) {
        ValueCell& from = bounds[static_cast<std::size_t>(i)];
        double x = 0;
        // A bound that does not convert to a number or date is stored as 0.
        if (ok && !ValueToDoubleOrDate(&from, &x)) x = 0;
        FreeValue(&from);
        // The loop also runs after a failed computation, to free the temporary values, but then
        // writes nothing to the variable.
        if (ok && i < cells->count) {
            FreeVariableCell(&cells->cells[i]);
            MakeValueFromDouble(x, kValFloat, &cells->cells[i]);
        }
    }
    return ok;
}
