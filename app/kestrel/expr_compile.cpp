// The expression compiler: recursive descent over the token cursor into
// postfix byte code.
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "kestrel/expr.h"
#include "kestrel/lexcache.h"
#include "kestrel/lexer.h"
#include "kestrel/runstate.h"
#include "kestrel/wintext.h"
#include "kestrel_lib/builtins.h"
#include "res/msgids.h"
#include "tables/opentables.h"

// Compiles the expression at the token cursor into postfix byte code and later binds its names to
// columns. CompileExpressionOf prepares a work record and descends from ExprCompileOr, the loosest
// operators, to ExprCompilePrimary, the single operands; each level emits its operator after its
// operands. Code and constants grow in separate buffers, with offsets counted from the first
// constant, and are joined into one block at the end. Names stay in the code as text until
// BindExpressionNames turns them into column references or splices in a computed column's code.
// This state tracks nesting and sub-selects across nested compilations.
ExprCompileState gExprCompile = {};

namespace {

ExprVariableHooks gVarHooks = {};
// Fills the work record in place of the parser when the run mode is 2; without it, compiling in
// that mode reports that it is not supported.
Flag16 (*gCompiledReader)(ExprWork*) = nullptr;
ExprSubSelectHooks gSubHooks = {};

// Every "(", argument list and right-hand "^" recurses through all the
// precedence levels while emitting little or no code, so the code limit does
// not bound it; the depth is bounded here instead of by the stack.
constexpr int kMaxNesting = 400;  // two per level of parentheses
// Shared by nested compilations as well, so a column number inside table.col(n) counts towards the
// same limit as the expression around it.
int gNesting = 0;
struct NestingGuard {
    bool ok;
    // The count rises even when the level is refused, because the destructor lowers it in either
    // case. An operand inside 199 parentheses uses 2 * 200 = 400 levels and passes; one more pair
    // reaches level 401, which reports the error once.
    NestingGuard() : ok(++gNesting <= kMaxNesting) {
        if (!ok && gNesting == kMaxNesting + 1) ReportError(kSevError, kMsgTooComplex);
    }
    ~NestingGuard() { --gNesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// The class only rises, so it ends as the highest one that any part of the expression asked for.
void Raise(ExprWork* w, int cls) {
    if (w->code[0] < cls) w->code[0] = static_cast<std::uint8_t>(cls);
}

Flag16 ExprCompileOr(ExprWork* w);
Flag16 ExprCompileAdditive(ExprWork* w);

// Only for operators that are a single byte; any and all carry two more bytes and are written by
// CompileAnyAll.
Flag16 EmitOp(ExprWork* w, int op) {
    Raise(w, kExprClassOperator);
    return ExprEmitByte(w, op);
}

// A constant of `type` whose bytes are `data`, with at least `reserve` bytes.
Flag16 EmitConstant(ExprWork* w, int type, const void* data, int size, int reserve) {
    int at = 0;
    int n = size > reserve ? size : reserve;
    std::uint8_t zeros[16] = {0};
    // Data and padding are checked together, so a constant that does not fit is refused before any
    // of it is written.
    if (w->constLength + n > kExprConstMax) {
        ReportError(kSevError, kMsgTooComplex);
        return 0;
    }
    if (!ExprAppendBytes(0, w, &at, data, size)) return 0;
    int dummy = 0;
    // The padding uses a separate position variable so that `at` keeps the start of the data. With
    // 8-byte pointers the name "A" takes 2 bytes and gets 7 zero bytes to reach its reserve of 9.
    for (int left = n - size; left > 0; left -= 16)
        if (!ExprAppendBytes(0, w, &dummy, zeros, left > 16 ? 16 : left)) return 0;
    // The offset is stored low byte first and still counts from the first constant;
    // CompileExpressionOf adds the code length once that is known.
    std::uint8_t op[4] = {kOpConstant, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(at & 0xff),
                          static_cast<std::uint8_t>((at >> 8) & 0xff)};
    return ExprAppendBytes(1, w, &dummy, op, 4);
}

Flag16 EmitName(ExprWork* w, const char* name) {
    Raise(w, kExprClassNames);
    // The reserve leaves room for a pointer and a column number byte, because BindExpressionNames
    // overwrites the name in place. Without it, a short name's binding would run into the next
    // constant.
    return EmitConstant(w, kConstName, name, static_cast<int>(std::strlen(name)) + 1, kExprPtrSize + 1);
}

Flag16 EmitString(ExprWork* w, const char* text) {
    return EmitConstant(w, kConstString, text, static_cast<int>(std::strlen(text)) + 1, 0);
}

Flag16 EmitNumber(ExprWork* w, double x) {
    return EmitConstant(w, kConstNumber, &x, sizeof x, 0);
}

int SyntaxVersionInForce() {
    int v = SyntaxVersion();
    return v > 0 ? v : 9999;
}

// Compiles the query at the cursor, which is on "select", and emits its address as a constant. The
// caller handles the parentheses and, where a single value is needed, the row count.
Flag16 CompileSubSelect(ExprWork* w, TableRec** query) {
    *query = nullptr;
    ExprCacheMarkUnkept();
    if (!gExprCompile.subSelectAllowed || !gSubHooks.compile) {
        ReportError(kSevError, kMsgSubOutsideSelect);
        return 0;
    }
    if (gExprCompile.subSelectSeen) {
        ReportError(kSevError, kMsgSecondSubSelect);
        return 0;
    }
    // Set before the hook runs, and the depth is raised around it: CompileExpressionOf clears this
    // flag only at sub-select depth 0, so an expression compiled inside the query cannot clear it.
    // One expression therefore takes one sub-select, nested ones included.
    gExprCompile.subSelectSeen = 1;
    ++gExprCompile.subSelectDepth;
    TableRec* q = gSubHooks.compile();
    --gExprCompile.subSelectDepth;
    if (!q) {
        ReportError(kSevError, kMsgNoSubQuery);
        return 0;
    }
    if (gSubHooks.columnCount && gSubHooks.columnCount(q) != 1) {
        ReportError(kSevError, kMsgSubNotOneColumn);
        if (gSubHooks.discard) gSubHooks.discard(q);
        return 0;
    }
    Raise(w, kExprClassSubSelect);
    // The constant is the pointer itself, not what it points to, so the query must stay open as
    // long as the code is used.
    if (!EmitConstant(w, kConstSubSelect, &q, sizeof q, 0)) return 0;
    *query = q;
    return 1;
}

// The list form after any, all, in and not in: the cursor is on that word.
Flag16 CompileAnyAll(ExprWork* w, int op, int comparison) {
    AdvanceToken();
    if (!ExpectKeyword(kKwLParen)) return 0;
    int count = 0;
    if (CurrentKeyword() == kKwSelect) {
        TableRec* q = nullptr;
        if (!CompileSubSelect(w, &q)) return 0;
        // 255 marks a sub-select instead of a list. Written lists end at 253 entries, so the two
        // cannot be confused.
        count = 255;
    } else if (CurrentKeyword() != kKwRParen) {
        for (;;) {
            if (!ExprCompileOr(w)) return 0;
            // The 254th entry is refused, which keeps the count within its byte and clear of the
            // sub-select mark.
            if (++count >= 254) {
                ReportError(kSevError, kMsgListTooLong);
                return 0;
            }
            if (CurrentKeyword() != kKwComma) break;
            AdvanceToken();
        }
    }
    if (!ExpectKeyword(kKwRParen)) return 0;
    Raise(w, kExprClassOperator);
    // The entries are already in the code, so only their count and the comparison follow the
    // operator. For example, x in (1, 2) becomes x, 1, 2 and then the three bytes any, 2, equals.
    std::uint8_t bytes[3] = {static_cast<std::uint8_t>(op), static_cast<std::uint8_t>(count),
                             static_cast<std::uint8_t>(comparison)};
    int at = 0;
    return ExprAppendBytes(1, w, &at, bytes, 3);
}

Flag16 ExprCompileLike(ExprWork* w) {
    // The cursor is past "like": pattern, then an optional escape.
    if (!ExprCompileAdditive(w)) return 0;
    // The operator takes three operands, so when no escape is written a string constant is emitted
    // in its place.
    if (CurrentKeyword() == kKwEscape) {
        AdvanceToken();
        if (!ExprCompileAdditive(w)) return 0;
    } else if (!EmitString(w, "")) {
        return 0;
    }
    return EmitOp(w, kKwLike);
}

// A comparison operator (or spatial one) followed by an operand or a list.
Flag16 CompileCompareRest(ExprWork* w, int op) {
    int kw = CurrentKeyword();
    if (kw == kKwAny || kw == kKwAll) return CompileAnyAll(w, kw, op);
    if (!ExprCompileAdditive(w)) return 0;
    return EmitOp(w, op);
}

// Comparisons chain from the left without a limit: a = b = c becomes a, b, =, c, =, so the second
// one compares the first result with c.
Flag16 ExprCompileComparison(ExprWork* w) {
    if (!ExprCompileAdditive(w)) return 0;
    for (;;) {
        int kw = CurrentKeyword();
        switch (kw) {
            case kKwEq:
            case kKwNe:
            case kKwLe:
            case kKwGe:
            case kKwLt:
            case kKwGt:
            case kKwWithin:
            case kKwIntersects:
                AdvanceToken();
                if (!CompileCompareRest(w, kw)) return 0;
                continue;
            case kKwContains: {
                AdvanceToken();
                int op = kKwContains;
                if (CurrentKeyword() == kKwEntire) {
                    op = kKwContainsEntire;
                    AdvanceToken();
                } else if (CurrentKeyword() == kKwPart) {
                    // Contains part, partly within and intersects share one operator, since
                    // touching in part is the same test from either side.
                    op = kKwIntersects;
                    AdvanceToken();
                }
                if (!CompileCompareRest(w, op)) return 0;
                continue;
            }
            case kKwEntirely:
            case kKwPartly:
                AdvanceToken();
                if (!ExpectKeyword(kKwWithin)) return 0;
                if (!CompileCompareRest(w, kw == kKwEntirely ? kKwEntirelyWithin : kKwIntersects)) return 0;
                continue;
            case kKwIn:
                // The cursor stays on "in", because CompileAnyAll passes that word itself.
                // Membership is written as equal to any entry.
                if (!CompileAnyAll(w, kKwAny, kKwEq)) return 0;
                continue;
            case kKwNot:
                AdvanceToken();
                if (CurrentKeyword() == kKwIn) {
                    // Not in becomes unequal to all entries, so no separate not is emitted. Here
                    // too the cursor must still be on "in".
                    if (!CompileAnyAll(w, kKwAll, kKwNe)) return 0;
                    continue;
                }
                if (CurrentKeyword() == kKwLike) {
                    AdvanceToken();
                    // Unlike not in, this form is the plain like followed by a not on its result.
                    if (!ExprCompileLike(w) || !EmitOp(w, kKwNot)) return 0;
                    continue;
                }
                ReportExpected(kKwLike);
                return 0;
            case kKwBetween:
                AdvanceToken();
                // Both bounds are read as additive expressions, so the "and" between them is left
                // for this case. In a between 1 and 2 and b, the second "and" goes back to
                // ExprCompileAnd.
                if (!ExprCompileAdditive(w)) return 0;
                if (!ExpectKeyword(kKwAnd)) return 0;
                if (!ExprCompileAdditive(w)) return 0;
                if (!EmitOp(w, kKwBetween)) return 0;
                continue;
            case kKwLike:
                AdvanceToken();
                if (!ExprCompileLike(w)) return 0;
                continue;
            default:
                // A token that is no comparison is left at the cursor for the level above, or for
                // the caller, to judge.
                return 1;
        }
    }
}

// Not binds looser than a comparison: not a = b becomes a, b, =, not. The words are counted first
// and emitted after the operand, one operator for each.
Flag16 ExprCompileNot(ExprWork* w) {
    int nots = 0;
    while (CurrentKeyword() == kKwNot) {
        AdvanceToken();
        ++nots;
    }
    if (!ExprCompileComparison(w)) return 0;
    for (; nots > 0; --nots)
        if (!EmitOp(w, kKwNot)) return 0;
    return 1;
}

Flag16 ExprCompileAnd(ExprWork* w) {
    if (!ExprCompileNot(w)) return 0;
    while (CurrentKeyword() == kKwAnd) {
        AdvanceToken();
        if (!ExprCompileNot(w) || !EmitOp(w, kKwAnd)) return 0;
    }
    return 1;
}

// Entry level for whole expressions, parentheses, list entries and call arguments, which is why
// the nesting guard sits here.
Flag16 ExprCompileOr(ExprWork* w) {
    NestingGuard guard;
    if (!guard.ok) return 0;
    // Parentheses and arguments come back through this method, so the restriction holds inside
    // them too: (a = b) stops at the equals sign and fails for want of the closing parenthesis.
    if (gExprCompile.restricted) return ExprCompileAdditive(w);
    if (!ExprCompileAnd(w)) return 0;
    while (CurrentKeyword() == kKwOr) {
        AdvanceToken();
        if (!ExprCompileAnd(w) || !EmitOp(w, kKwOr)) return 0;
    }
    return 1;
}

Flag16 ExprCompileUnary(ExprWork* w);

// Emits the arguments in order, then the call with the function's index and the argument count.
// The count can be checked only after the closing parenthesis, when the arguments are already in
// the code; a mismatch fails the whole compilation.
Flag16 CompileCallArgs(ExprWork* w, const char* name, int index) {
    // The cursor is on "(".
    AdvanceToken();
    int count = 0;
    if (CurrentKeyword() != kKwRParen) {
        for (;;) {
            // When the text ends after "(" or a comma, the loop stops here, so the error is the
            // missing parenthesis with the function's name.
            if (!HaveToken()) break;
            if (!ExprCompileOr(w)) return 0;
            ++count;
            if (CurrentKeyword() != kKwComma) break;
            AdvanceToken();
        }
    }
    if (CurrentKeyword() != kKwRParen) {
        ReportError(kSevError, kMsgMissingParen, name, nullptr);
        return 0;
    }
    AdvanceToken();
    const BuiltinFunctionRec* row = BuiltinAt(index);
    if (!row || BuiltinArgCount(row) != count) {
        ReportError(kSevError, kMsgArgCount, name, nullptr);
        return 0;
    }
    if (w->code[0] == kExprClassConstant) w->code[0] = kExprClassBuiltin;
    // The index is split into two bytes, low byte first: 300 is stored as 44 and 1.
    std::uint8_t op[4] = {kOpCallBuiltin, static_cast<std::uint8_t>(index & 0xff),
                          static_cast<std::uint8_t>((index >> 8) & 0xff), static_cast<std::uint8_t>(count)};
    int at = 0;
    return ExprAppendBytes(1, w, &at, op, 4);
}

// Emits where the variable lives, not its value, so the cell array must stay in place as long as
// the code is used. An alias variable is the exception and compiles to the name it holds.
Flag16 CompileVarRef(ExprWork* w, ValueCell* cells, int index, void* app) {
    Raise(w, kExprClassVariable);
    const ValueCell* v = &cells[index];
    if (v->type == kValName) {
        // An alias variable stands for the name it holds now.
        ExprCacheMarkUnkept();
        const char* t = ValueText(v);
        // The name raises the class to names, so it goes through binding like a name written in
        // the text.
        return EmitName(w, t ? t : "");
    }
    std::uint8_t op[kExprVarOpSize];
    op[0] = kOpVarInteractive;
    op[1] = 33;
    // The pointers are copied bytewise because they have no alignment inside the code. With 8-byte
    // pointers the operation takes 2 + 8 + 8 + 2 = 20 bytes.
    std::memcpy(op + 2, &app, kExprPtrSize);
    std::memcpy(op + 2 + kExprPtrSize, &cells, kExprPtrSize);
    op[2 + 2 * kExprPtrSize] = static_cast<std::uint8_t>(index & 0xff);
    op[3 + 2 * kExprPtrSize] = static_cast<std::uint8_t>((index >> 8) & 0xff);
    int at = 0;
    return ExprAppendBytes(1, w, &at, op, kExprVarOpSize);
}

// table.col(n): the column-number expression, evaluated now.
Flag16 CompileColumnNumber(const char* table, char* out, std::size_t size) {
    // The number is evaluated now, from whatever it names.
    ExprCacheMarkUnkept();
    if (!ExpectKeyword(kKwLParen)) return 0;
    std::int16_t saved = gExprCompile.namesForbidden;
    // Refuses column names while the number is compiled, as no row is at hand to give them a
    // value. Variables and built-in functions are looked up before this flag is tested and remain
    // allowed.
    gExprCompile.namesForbidden = 1;
    ExprCode code = nullptr;
    // This runs as a nested compilation with a work record of its own, so the half-built record of
    // the outer expression is not disturbed.
    Flag16 ok = CompileExpression(&code, nullptr);
    gExprCompile.namesForbidden = saved;
    if (!ok) return 0;
    ValueCell v{};
    ok = EvaluateExpression(code, &v);
    FreeExprCode(&code);
    std::int16_t n = 0;
    if (ok) ok = ValueToSmallInt(&v, &n);
    FreeValue(&v);
    if (!ok) {
        ReportError(kSevError, kMsgBadColumnNumber, table, nullptr);
        return 0;
    }
    // The number becomes part of an ordinary column name, resolved later with the others: T.col(1
    // + 2) gives T.COL3.
    std::snprintf(out, size, "%s.COL%d", table, n);
    return ExpectKeyword(kKwRParen);
}

// Compiles one operand: a parenthesised expression or sub-select, a number, a string, a variable,
// a built-in call or a column name. A name is tried in that order, so a variable hides a function
// or column with the same name.
Flag16 ExprCompilePrimary(ExprWork* w) {
    ValueCell* t = CurrentToken();
    if (!t) {
        RequireKeyword(kWantString);
        return 0;
    }
    if (t->type == kValKeyword && t->keyword == kKwLParen) {
        AdvanceToken();
        if (CurrentKeyword() == kKwSelect) {
            TableRec* q = nullptr;
            if (!CompileSubSelect(w, &q)) return 0;
            // In parentheses a sub-select stands for one value, so it must give exactly one row;
            // the list form in CompileAnyAll has no such check.
            if (gSubHooks.rowCount && gSubHooks.rowCount(q) != 1) {
                ReportError(kSevError, kMsgSubNotOneRow);
                if (gSubHooks.discard) gSubHooks.discard(q);
                return 0;
            }
        } else if (!ExprCompileOr(w)) {
            return 0;
        }
        return ExpectKeyword(kKwRParen);
    }
    if (t->type == kValDecimal || t->type == kValFloat || t->type == kValInteger || t->type == kValSmallInt) {
        double x = 0;
        // Read before the cursor moves, since t points at the current token. Every numeric type
        // becomes a double constant.
        ValueToDouble(t, &x);
        AdvanceToken();
        return EmitNumber(w, x);
    }
    if (t->type == kValStringLit || t->type == kValString) {
        char* text = nullptr;
        // The token buffer is reused by the next scan: keep a copy first.
        const char* src = ValueText(t);
        std::size_t n = src ? std::strlen(src) : 0;
        MemHandle h = nullptr;
        if (!AllocHandle(static_cast<std::uint32_t>(n + 1), &h, &text)) return 0;
        if (n) std::memcpy(text, src, n);
        AdvanceToken();
        Flag16 ok = EmitString(w, text);
        // The text now lies among the constants, so the temporary copy can go whether or not that
        // succeeded.
        FreeHandle(&h);
        return ok;
    }
    if (t->type == kValKeyword && !TestKeyword(kWantName)) {
        RequireKeyword(kWantString);
        return 0;
    }
    // Tested again because asking for a name can turn a language word into one; whatever is still
    // not a name here cannot start an operand.
    if (t->type != kValName && t->type != kValNameLit) {
        RequireKeyword(kWantString);
        return 0;
    }
    char name[kNameTokenMax + 1];
    // Copied before the cursor moves on, because the next scan reuses the token's text buffer.
    StrCopyBounded(name, ValueText(t), sizeof name);
    AdvanceToken();

    if (gVarHooks.resolve) {
        ValueCell* cells = nullptr;
        int index = 0;
        void* app = nullptr;
        if (gVarHooks.resolve(name, &cells, &index, &app) && cells)
            return CompileVarRef(w, cells, index, app);
    }
    // Only a name followed by "(" is looked up as a function. If none is found, the name is
    // emitted as a column name and the parenthesis is left to the caller.
    if (CurrentKeyword() == kKwLParen) {
        int index = BuiltinLookup(name, SyntaxVersionInForce());
        if (index >= 0 && WindowTextFunctionsRestricted() && !WindowTextAllowsFunction(name)) return 0;
        if (index >= 0) return CompileCallArgs(w, name, index);
    }
    if (gExprCompile.namesForbidden) {
        ReportError(kSevError, kMsgNameInColumnNumber, name, nullptr);
        return 0;
    }
    if (CurrentKeyword() == kKwDot) {
        AdvanceToken();
        if (!TestKeyword(kWantName)) {
            ReportExpected(kWantName);
            return 0;
        }
        char column[kNameTokenMax + 1];
        StrCopyBounded(column, ValueText(CurrentToken()), sizeof column);
        AdvanceToken();
        char full[2 * kNameTokenMax + 16];
        // "col" after the dot, in any case, introduces a column number and must be followed by a
        // parenthesised expression.
        if (StrEqualNoCase(column, "col")) {
            if (!CompileColumnNumber(name, full, sizeof full)) return 0;
        } else {
            std::snprintf(full, sizeof full, "%s.%s", name, column);
        }
        return EmitName(w, full);
    }
    return EmitName(w, name);
}

// The right side goes back through ExprCompileUnary, which makes the operator group from the right
// and accept a sign: 2 ^ 3 ^ 2 becomes 2, 3, 2, ^, ^, that is 2 ^ 9 = 512.
Flag16 ExprCompilePower(ExprWork* w) {
    if (!ExprCompilePrimary(w)) return 0;
    if (CurrentKeyword() == kKwPower) {
        AdvanceToken();
        if (!ExprCompileUnary(w) || !EmitOp(w, kKwPower)) return 0;
    }
    return 1;
}

// Signs bind looser than the power operator: -2 ^ 2 becomes 2, 2, ^, negate and gives -4. Plus
// signs emit nothing. The guard is needed because a chain of powers recurses here without any
// parentheses.
Flag16 ExprCompileUnary(ExprWork* w) {
    NestingGuard guard;
    if (!guard.ok) return 0;
    int negations = 0;
    for (;;) {
        int kw = CurrentKeyword();
        if (kw == kKwPlus) {
            AdvanceToken();
        } else if (kw == kKwMinus) {
            AdvanceToken();
            ++negations;
        } else {
            break;
        }
    }
    if (!ExprCompilePower(w)) return 0;
    for (; negations > 0; --negations)
        if (!EmitOp(w, kKwNegate)) return 0;
    return 1;
}

// Operators of this level group from the left: 8 / 4 * 2 becomes 8, 4, /, 2, *, which is 4.
Flag16 ExprCompileMultiplicative(ExprWork* w) {
    if (!ExprCompileUnary(w)) return 0;
    for (;;) {
        int kw = CurrentKeyword();
        if (kw != kKwIntDiv && kw != kKwMod && kw != kKwTimes && kw != kKwDivide) return 1;
        AdvanceToken();
        if (!ExprCompileUnary(w) || !EmitOp(w, kw)) return 0;
    }
}

Flag16 ExprCompileAdditive(ExprWork* w) {
    if (!ExprCompileMultiplicative(w)) return 0;
    for (;;) {
        // Kept in a local because the cursor has moved past the operator by the time it is emitted
        // after its right operand.
        int kw = CurrentKeyword();
        if (kw != kKwPlus && kw != kKwMinus && kw != kKwConcat) return 1;
        AdvanceToken();
        if (!ExprCompileMultiplicative(w) || !EmitOp(w, kw)) return 0;
    }
}

// Length of the operation at p (at least 1).
int OpLength(const std::uint8_t* p) {
    // All walks over the code here step by this length. An operation with operand bytes must be
    // listed, or a walk would take its operands for operations and might stop early at a zero
    // byte.
    switch (*p) {
        case kKwAny:
        case kKwAll:
            return 3;
        case kOpVarProgram1:
        case kOpVarInteractive:
        case kOpVarProgram2:
        case kOpVarProgram3:
            return kExprVarOpSize;
        case kOpCallLibrary:
        case kOpCallProgram:
        case kOpConstant:
        case kOpCallBuiltin:
            return 4;
        default:
            return 1;
    }
}

// These operations keep a constant offset in bytes 2 and 3. A built-in call is also four bytes
// long but holds its index and count there, so shifting it would damage the call.
bool HasConstOffset(int op) {
    return op == kOpConstant || op == kOpCallLibrary || op == kOpCallProgram;
}

// Adds `delta` to every constant offset of the code at p (up to its end byte).
void ShiftOffsets(std::uint8_t* p, int delta) {
    // Stepping by whole operations makes sure that only the real end byte stops the loop, not a
    // zero inside an operand.
    while (*p) {
        if (HasConstOffset(*p)) {
            int off = ExprRead16(p + 2) + delta;
            p[2] = static_cast<std::uint8_t>(off & 0xff);
            p[3] = static_cast<std::uint8_t>((off >> 8) & 0xff);
        }
        p += OpLength(p);
    }
}

// Adds insideDelta to the constant offsets of the operations that start in
// [from, to) of the code at p, outsideDelta to those of the others.
void ShiftOffsetsSplit(std::uint8_t* p, int from, int to, int insideDelta, int outsideDelta) {
    for (std::uint8_t* q = p; *q; q += OpLength(q)) {
        if (!HasConstOffset(*q)) continue;
        // Operations are told apart by where they start in the joined code, so this must run after
        // the parts have been copied into place.
        const int at = static_cast<int>(q - p);
        const int off = ExprRead16(q + 2) + (at >= from && at < to ? insideDelta : outsideDelta);
        q[2] = static_cast<std::uint8_t>(off & 0xff);
        q[3] = static_cast<std::uint8_t>((off >> 8) & 0xff);
    }
}

bool NewCodeBlock(int size, MemHandle* h, std::uint8_t** p) {
    return ExprCodeAlloc(size, h, p) != 0;
}

int CodeLength(const std::uint8_t* code) {
    const std::uint8_t* p = code;
    while (*p) p += OpLength(p);
    // The end byte is counted, so the result is also the offset of the first constant: a single
    // constant operation gives 4 + 1 = 5.
    return static_cast<int>(p - code) + 1;
}

// Replaces the 4-byte name operation at `opAt` of *code by the operations of
// `column` (without its end byte), appending the column's constants.
Flag16 SpliceColumnCode(ExprCode* code, int opAt, ExprCode column) {
    auto* old = ExprBytes(*code);
    auto* col = ExprBytes(column);
    int oldSize = ExprByteSize(*code);
    int colSize = ExprByteSize(column);
    int oldCode = CodeLength(old);
    int colCode = CodeLength(col);
    int colOps = colCode - 1;
    // The name operation's 4 bytes go and the column's operations come in without their end byte.
    // With 10 code bytes on each side, the new code has 10 - 4 + 9 = 15.
    int newCode = oldCode - 4 + colOps;
    int newSize = newCode + (oldSize - oldCode) + (colSize - colCode);
    std::uint8_t* out = nullptr;
    MemHandle h = nullptr;
    if (!NewCodeBlock(newSize, &h, &out)) return 0;
    // Old code before the name, adjusted.
    std::memcpy(out, old, static_cast<std::size_t>(opAt));
    std::memcpy(out + opAt, col, static_cast<std::size_t>(colOps));
    std::memcpy(out + opAt + colOps, old + opAt + 4, static_cast<std::size_t>(oldCode - opAt - 4));
    // The old constants move as one run, including the replaced name, which nothing refers to any
    // more. Dropping it would give the constants on either side of it different shifts.
    std::memcpy(out + newCode, old + oldCode, static_cast<std::size_t>(oldSize - oldCode));
    std::memcpy(out + newCode + (oldSize - oldCode), col + colCode,
                static_cast<std::size_t>(colSize - colCode));
    // Renumber: old operations move their constants by the code growth, the
    // column's by the place its constants now take.
    int oldDelta = newCode - oldCode;
    // With 15 bytes of new code, 17 bytes of old constants and 10 bytes of column code this is 22,
    // so the column's first constant moves from offset 10 to 32, right after the old constants.
    int colDelta = newCode + (oldSize - oldCode) - colCode;
    ShiftOffsetsSplit(out, opAt, opAt + colOps, colDelta, oldDelta);
    // The old block is freed only once the new one is complete, so a failed allocation leaves the
    // caller's code as it was.
    FreeHandle(code);
    *code = h;
    return 1;
}

// Accepts code that is one constant operation and nothing else. The payload points into the block,
// so it is valid only while that block is.
Flag16 CodeIsSingleRef(ExprCode code, int* type, const std::uint8_t** payload) {
    const std::uint8_t* p = ExprBytes(code);
    if (!p || p[0] != kOpConstant || p[4] != kOpEnd) return 0;
    *type = p[1];
    *payload = p + ExprRead16(p + 2);
    return 1;
}

}  // namespace

void ExprSetCompiledReader(Flag16 (*read)(ExprWork* work)) {
    gCompiledReader = read;
}
Flag16 ExprCompileFromText(ExprWork* work) {
    return ExprCompileOr(work);
}
// The hooks are copied, so the caller's structure need not outlive the call; null clears them all.
void ExprSetVariableHooks(const ExprVariableHooks* hooks) {
    gVarHooks = hooks ? *hooks : ExprVariableHooks{};
}
void ExprSetSubSelectHooks(const ExprSubSelectHooks* hooks) {
    gSubHooks = hooks ? *hooks : ExprSubSelectHooks{};
}
const ExprSubSelectHooks* ExprGetSubSelectHooks() {
    return &gSubHooks;
}
const ExprVariableHooks* ExprGetVariableHooks() {
    return &gVarHooks;
}

// Appends to the code or to the constants and reports the position where the bytes begin. It
// writes all of them or none, so a refused append leaves the record's lengths unchanged.
Flag16 ExprAppendBytes(int toCode, ExprWork* w, int* at, const void* bytes, int count) {
    if (toCode) {
        if (w->codeLength + count > kExprCodeMax) {
            ReportError(kSevError, kMsgTooComplex);
            return 0;
        }
        *at = w->codeLength;
        std::memcpy(w->code + w->codeLength, bytes, static_cast<std::size_t>(count));
        w->codeLength = static_cast<std::int16_t>(w->codeLength + count);
        return 1;
    }
    if (w->constLength + count > kExprConstMax) {
        ReportError(kSevError, kMsgTooComplex);
        return 0;
    }
    *at = w->constLength;
    std::memcpy(w->consts + w->constLength, bytes, static_cast<std::size_t>(count));
    w->constLength = static_cast<std::int16_t>(w->constLength + count);
    return 1;
}

Flag16 ExprEmitByte(ExprWork* w, int byte) {
    std::uint8_t b = static_cast<std::uint8_t>(byte);
    int at = 0;
    return ExprAppendBytes(1, w, &at, &b, 1);
}

Flag16 ExprCompileSubSelect(ExprWork* w, TableRec** query) {
    return CompileSubSelect(w, query);
}

// Passes when no row counter is installed. On refusal the query is closed here, so the caller must
// not use it again.
Flag16 ExprSubSelectOneRow(TableRec* query) {
    if (!gSubHooks.rowCount || gSubHooks.rowCount(query) == 1) return 1;
    ReportError(kSevError, kMsgSubNotOneRow);
    if (gSubHooks.discard) gSubHooks.discard(query);
    return 0;
}

Flag16 ExprCompileOperand(ExprWork* w, int type, const void* data, int dataSize) {
    // Without data, `type` is the operator byte itself; with data it is the constant's type.
    if (!data) return EmitOp(w, type);
    return EmitConstant(w, type, data, dataSize, 0);
}

// What the tables and the layers over them call on a compiled expression.
const StoredExprOps kExprCodeOps = {
    .evaluate = [](void*, MemHandle code, ValueCell* result) { return EvaluateExpression(code, result); },
    .toText = [](void*, MemHandle code, int* type, int* width, char* buffer,
                 std::size_t size) { return ExpressionToText(code, type, width, buffer, size); },
    .refersToTable = [](void*, MemHandle code,
                        BaseTableRec* table) { return ExprRefersToTable(code, table); },
};

Flag16 ExprCodeAlloc(int size, ExprCode* code, std::uint8_t** bytes) {
    // Constant offsets are 16 bits wide, so no larger block could be addressed in full.
    if (size > 0xFFFF) {
        ReportError(kSevError, kMsgTooComplex);
        return 0;
    }
    return StoredExprAlloc(static_cast<std::uint32_t>(size < 10 ? 10 : size), &kExprCodeOps, code, bytes);
}

void FreeExprCode(ExprCode* code) {
    if (code) FreeHandle(code);
}

// Builds a new block and leaves both inputs untouched; they still belong to the caller, who also
// takes over the result.
Flag16 ExprCodeAnd(ExprCode a, ExprCode b, ExprCode* out) {
    const std::uint8_t* ca = ExprBytes(a);
    const std::uint8_t* cb = ExprBytes(b);
    if (!ca || !cb || !out) return 0;
    const int sizeA = ExprByteSize(a), sizeB = ExprByteSize(b);
    const int codeA = CodeLength(ca), codeB = CodeLength(cb);
    const int opsA = codeA - 1, opsB = codeB - 1;
    // Both end bytes are dropped, then the and operator and a single end byte are added: two lone
    // references of 5 code bytes each give 4 + 4 + 2 = 10.
    const int newCode = opsA + opsB + 2;
    const int constsA = sizeA - codeA, constsB = sizeB - codeB;
    std::uint8_t* p = nullptr;
    MemHandle h = nullptr;
    if (!NewCodeBlock(newCode + constsA + constsB, &h, &p)) return 0;
    std::memcpy(p, ca, static_cast<std::size_t>(opsA));
    std::memcpy(p + opsA, cb, static_cast<std::size_t>(opsB));
    p[opsA + opsB] = kKwAnd;
    p[opsA + opsB + 1] = kOpEnd;
    std::memcpy(p + newCode, ca + codeA, static_cast<std::size_t>(constsA));
    std::memcpy(p + newCode + constsA, cb + codeB, static_cast<std::size_t>(constsB));
    // a's constants move by the code's growth, b's to their place after a's.
    ShiftOffsetsSplit(p, 0, opsA, newCode - codeA, newCode + constsA - codeB);
    *out = h;
    return 1;
}

namespace {
// What the compiler emits for a lone number or string token.
Flag16 EmitLiteral(ExprWork* w, const ValueCell* literal) {
    if (ValueIsStringFamily(literal->type)) {
        const char* text = ValueText(literal);
        return EmitString(w, text ? text : "");
    }
    double x = 0;
    ValueToDouble(literal, &x);
    return EmitNumber(w, x);
}

// The expression at the cursor, or `literal` when given, into a code block.
Flag16 CompileExpressionOf(ExprCode* code, std::uint8_t* info, const ValueCell* literal) {
    if (code) *code = nullptr;
    // Every way out of this method must lower the depth again, since the depth decides which work
    // record the next compilation uses.
    ++gExprCompile.depth;
    // Starts a new expression's sub-select count, but not inside a sub-select, where the flag
    // still belongs to the outer expression.
    if (gExprCompile.subSelectDepth == 0) gExprCompile.subSelectSeen = 0;
    int errors = ErrCount();
    ExprWork* w = nullptr;
    MemHandle nested = nullptr;
    // The outermost compilation reuses one record between calls. A nested one needs its own,
    // because the outer record is only partly filled at that moment.
    if (gExprCompile.depth == 1) {
        if (!gExprCompile.kept) {
            MemHandle h = nullptr;
            if (!AllocHandle(sizeof(ExprWork), &h, &gExprCompile.kept)) {
                --gExprCompile.depth;
                return 0;
            }
        }
        w = gExprCompile.kept;
    } else if (!AllocHandle(sizeof(ExprWork), &nested, &w)) {
        --gExprCompile.depth;
        return 0;
    }
    w->code[0] = kExprClassConstant;
    w->codeLength = 1;
    w->constLength = 0;

    Flag16 ok = 0;
    if (GetRunMode() == 2) {
        if (gCompiledReader)
            ok = gCompiledReader(w);
        else
            ReportNotSupported();
    } else {
        ok = literal ? EmitLiteral(w, literal) : ExprCompileOr(w);
    }
    // An error queued along the way fails the compilation even if the parser reached its end.
    if (ok && ErrCount() > errors) ok = 0;
    if (ok) ok = ExprEmitByte(w, kOpEnd);
    // After a failure the kept record is freed as well, and the next outermost compilation
    // allocates a new one.
    if (!ok) {
        if (nested) {
            FreeHandle(&nested);
        } else {
            MemHandle h = gExprCompile.kept;
            FreeHandle(&h);
            gExprCompile.kept = nullptr;
        }
        --gExprCompile.depth;
        return 0;
    }
    // Leaves out the class byte. For 1 + 2 the length is 11, so the code takes 10 bytes: two
    // constants of 4, the operator and the end byte.
    int codeLen = w->codeLength - 1;
    int size = codeLen + w->constLength;
    std::uint8_t* block = nullptr;
    MemHandle h = nullptr;
    if (!ExprCodeAlloc(size, &h, &block)) {
        if (nested) FreeHandle(&nested);
        --gExprCompile.depth;
        return 0;
    }
    std::memcpy(block, w->code + 1, static_cast<std::size_t>(codeLen));
    std::memcpy(block + codeLen, w->consts, static_cast<std::size_t>(w->constLength));
    // The constants now follow the code, so their offsets grow by its length: in 1 + 2 they change
    // from 0 and 8 to 10 and 18.
    ShiftOffsets(block, codeLen);
    // The class is not stored in the block; this is the only place where a caller can get it.
    if (info) *info = w->code[0];
    if (nested) FreeHandle(&nested);
    --gExprCompile.depth;
    // Without a place for the result, the call only checks that the expression compiles.
    if (code)
        *code = h;
    else
        FreeHandle(&h);
    return 1;
}
}  // namespace

Flag16 CompileExpression(ExprCode* code, std::uint8_t* info) {
    return CompileExpressionOf(code, info, nullptr);
}

Flag16 CompileLiteralExpression(const ValueCell* literal, ExprCode* code) {
    if (!literal) return 0;
    return CompileExpressionOf(code, nullptr, literal);
}

Flag16 CompileExpressionText(const char* text, ExprCode* code, std::uint8_t* info) {
    *code = nullptr;
    // The text is scanned with the same global lexer that a running statement uses, so its whole
    // state is set aside and put back on success and failure alike.
    LexerState saved = gLexer;
    LexBeginText(text);
    AdvanceToken();
    Flag16 ok = CompileExpression(code, info);
    // A token left over means the text holds more than one expression, so the finished code is
    // dropped.
    if (ok && HaveToken()) {
        ReportExpected(kKwNone);
        FreeExprCode(code);
        ok = 0;
    }
    gLexer = saved;
    // After the state is copied back, the cursor and the text of a literal token are pointed at
    // the lexer's own token and buffer again.
    if (gLexer.cursor) gLexer.cursor = &gLexer.token;
    if (gLexer.token.type == kValNameLit || gLexer.token.type == kValStringLit)
        gLexer.token.ptr = gLexer.buffer;
    return ok;
}

ExprCode CompileExpressionTextQuiet(const char* text) {
    ExprCode code = nullptr;
    if (!text || !CompileExpressionText(text, &code, nullptr)) code = nullptr;
    ErrClear();
    return code;
}

bool ExprNameIsVariable(const char* name) {
    if (!gVarHooks.resolve || !name) return false;
    ValueCell* cells = nullptr;
    int index = 0;
    void* app = nullptr;
    return gVarHooks.resolve(name, &cells, &index, &app) && cells;
}

// A short cut for a lone name that avoids compiling it. Every doubtful case returns 0 with the
// cursor unmoved, so the caller can still compile the expression in full.
Flag16 TakePlainName(char* out, std::size_t size) {
    if (!out || size == 0 || GetRunMode() != kRunText || !gLexer.cursor || gLexer.cursor != &gLexer.token ||
        gExprCompile.namesForbidden)
        return 0;
    // A word of the language (Name, Type, Area...) reads as a name in name
    // mode as it is written; it is made one only once it is taken.
    const bool word = gLexer.token.type == kValKeyword;
    if (!word && gLexer.token.type != kValNameLit) return 0;
    const char* name = ValueText(&gLexer.token);
    if (word) {
        const char* text = KeywordText(gLexer.token.keyword);
        // Operators and punctuation are keywords too; only those spelled with a letter first can
        // serve as names.
        if (!text || !ChrIsAlpha(static_cast<unsigned char>(text[0]))) return 0;
        // Keeps the spelling in the statement when the buffer holds this word, and otherwise uses
        // the keyword's own text.
        name = StrEqualNoCase(gLexer.buffer, text) ? gLexer.buffer : text;
    }
    if (!name || std::strlen(name) >= size) return 0;
    // What follows must end the expression whatever the name is: a word in a
    // statement file may be a define, and the end of a file's line may go on
    // in the next; an operator, a dot or an unknown mark takes the long way.
    const char* p = SkipSpaces(gLexer.scan);
    const bool file = gLexer.fileReading != 0;
    char next = p ? *p : '\0';
    // An opening parenthesis counts as an end here only because names of built-in functions are
    // turned away further down.
    bool ends = next == ',' || next == ')' || next == '(' || next == '"' || next == '=';
    if (!file && !next) ends = true;
    // At the end of a file's line the name ends when the next line cannot go on with it.
    if (file && !next && LexPeekNextLineEnds()) ends = true;
    // Outside a file, a following word ends the name unless it begins with "mod", which may be the
    // operator. A longer word such as "model" is turned away too and merely takes the full
    // compilation.
    if (!file && ((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') || next == '_'))
        ends = !(ChrLower(static_cast<unsigned char>(p[0])) == 'm' && p[1] &&
                 ChrLower(static_cast<unsigned char>(p[1])) == 'o' && p[2] &&
                 ChrLower(static_cast<unsigned char>(p[2])) == 'd');
    if (!ends) return 0;
    if (ExprNameIsVariable(name)) return 0;
    if (next == '(' && BuiltinLookup(name, SyntaxVersionInForce()) >= 0) return 0;
    if (word) {
        // This may change the token into a name, so it waits until the other tests have passed;
        // the text and its length are then read again.
        if (!TestKeyword(kWantName)) return 0;
        name = ValueText(&gLexer.token);
        if (!name || std::strlen(name) >= size) return 0;
    }
    StrCopyBounded(out, name, size);
    AdvanceToken();
    return 1;
}

// Evaluates the expression at the cursor, from the cache if it is there, otherwise by compiling,
// binding and storing it first. With noBind set, names are left unbound.
Flag16 EvaluateExpressionText(ValueCell* cell, int noBind) {
    ExprCode code = nullptr;
    std::uint8_t cls = 0;
    // The cell is overwritten without being freed, so it must not own a value on entry. It has a
    // defined type even when compiling fails.
    std::memset(cell, 0, sizeof *cell);
    cell->type = kValLogical;
    ExprCacheSlot slot{};
    alignas(double) std::uint8_t kept[kExprKeptMax];
    if (ExprCacheFind(noBind, &slot, kept, sizeof kept)) return EvaluateExpression(kept, cell);
    if (!CompileExpression(&code, &cls)) return 0;
    // Only classes 5 and 6, names and sub-selects, can need binding; lower classes contain
    // neither.
    if (cls > kExprClassProgramCall && !noBind && !BindExpressionNames(0, nullptr, &code)) {
        FreeExprCode(&code);
        return 0;
    }
    // Stored after binding, so a later hit can be evaluated directly.
    ExprCacheStore(&slot, code);
    Flag16 ok = EvaluateExpression(code, cell);
    FreeExprCode(&code);
    return ok;
}

// Walks the code and rewrites each name constant in place as a column reference. A computed column
// brings in code of its own, which may hold further names, so the walk then starts again. On
// failure the block, perhaps partly bound, still belongs to the caller.
Flag16 BindExpressionNames(int tableCount, TableRec** tables, ExprCode* code) {
    if (!code || !*code) return 0;
    int subSelectAt = -1;
    int restarts = 0;
restart:
    // Computed columns that refer to each other without end would loop.
    if (++restarts > 200) {
        ReportError(kSevError, kMsgTooComplex);
        return 0;
    }
    // Fetched anew on each pass, because a replacement frees the old block and makes its pointers
    // invalid.
    std::uint8_t* base = ExprBytes(*code);
    for (std::uint8_t* p = base; *p; p += OpLength(p)) {
        if (*p != kOpConstant) continue;
        int offset = ExprRead16(p + 2);
        std::uint8_t* payload = base + offset;
        if (p[1] == kConstSubSelect) {
            // Only remembered for now, as the query is examined once all names are bound; after a
            // restart the walk finds the new offset itself.
            subSelectAt = offset;
            continue;
        }
        if (p[1] != kConstName) continue;
        const char* name = reinterpret_cast<const char*>(payload);
        // With no tables given, a table's name stays a name constant instead of being looked up as
        // a column.
        if (tableCount == 0 && FindTableByName(name)) continue;  // a table used as a value
        ColumnBinding b{};
        if (!ResolveColumnBinding(tableCount, tables, name, &b)) {
            ReportError(kSevError, kMsgUnknownName, name, nullptr);
            return 0;
        }
        std::size_t nameBytes = std::strlen(name) + 1;
        int type = 0;
        const std::uint8_t* ref = nullptr;
        void* ptr = nullptr;
        int number = -1;
        switch (b.kind) {
            case kColBindObject:
                type = kConstObjectColumn;
                ptr = b.base;
                break;
            case kColBindRowId:
                type = kConstRowId;
                ptr = b.table;
                break;
            case kColBindBase:
            case kColBindDerived:
            case kColBindThird:
                type = b.kind;
                ptr = b.base;
                number = b.number;
                break;
            case kColBindCode:
                // A computed column that is itself just one column reference is bound as that
                // reference, so the code does not grow and no restart is needed.
                if (CodeIsSingleRef(b.code, &type, &ref) &&
                    (type == kConstColumn || type == kConstDerived || type == kConstThird)) {
                    ptr = ExprReadPtr(ref);
                    number = ref[kExprPtrSize];
                    break;
                }
                if (p == base && base[4] == kOpEnd) {
                    // The whole expression is this one computed column.
                    MemHandle h = nullptr;
                    // The column's code belongs to its table, so the expression takes a copy that
                    // it can free.
                    if (!StoredExprCopy(b.code, &h)) return 0;
                    FreeHandle(code);
                    *code = h;
                    goto restart;
                }
                if (!SpliceColumnCode(code, static_cast<int>(p - base), b.code)) return 0;
                goto restart;
            default:
                ReportError(kSevError, kMsgUnknownName, name, nullptr);
                return 0;
        }
        // Clears the whole name first, so that no letters of a long name remain behind the shorter
        // binding.
        std::memset(payload, 0, nameBytes);
        p[1] = static_cast<std::uint8_t>(type);
        std::memcpy(payload, &ptr, kExprPtrSize);
        // Object and row number references have no column number, so this byte stays zero for
        // them.
        if (number >= 0) payload[kExprPtrSize] = static_cast<std::uint8_t>(number);
    }
    if (subSelectAt >= 0) ExprMarkCorrelated(*code, subSelectAt, nullptr);
    return 1;
}
