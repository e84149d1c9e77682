// Expressions: compiling, binding column names, evaluating, and writing code
// back as text.
#include "kestrel/expr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "kestrel/lexer.h"
#include "kestrel/runstate.h"
#include "kestrel_lib/builtins.h"
#include "tables/opentables.h"
#include "tests/support/tablefactory.h"
#include "tests/support/testsupport.h"

namespace {

// Compiles expression text to a code block, binds its names to an open table, evaluates it and
// turns the outcome into a short string that lists of cases compare. A value shows as type number
// and text, so 1 + 2 gives 8:3, and a failure shows the queued message numbers instead. The
// fixture fills one table whose cells the expressions read. Lexer state, syntax version and the
// hooks for sub-selects and variables are global, so whatever changes them has to put them back.
std::string Show(const ValueCell& v) {
    char buf[400];
    ValueToPlainText(&v, buf, sizeof buf, -1);
    return std::to_string(v.type) + ":" + buf;
}

struct ExprFixture : ::testing::Test {
    TableRec* t = nullptr;
    // The expressions are read through the global lexer, so its state is copied before the test
    // and put back in TearDown.
    LexerState saved;
    void SetUp() override {
        saved = gLexer;
        ErrClear();
        ErrSetDisplayMode(2);
        const char* names[] = {"a", "b", "c", "i1", "i2", "d1", "d2", "s", "x"};
        int types[] = {kValFloat, kValFloat, kValFloat,  kValInteger, kValInteger,
                       kValDate,  kValDate,  kValString, kValSmallInt};
        int widths[] = {0, 0, 0, 0, 0, 0, 0, 20, 0};
        t = MinTableOpen("t", 9, names, types, widths);
        ASSERT_NE(t, nullptr);
        MinTableCell(t, 0)->num = 10;
        MinTableCell(t, 1)->num = 4;
        MinTableCell(t, 2)->num = 1;
        // The largest 32-bit integer: together with the 1 in i2 it shows integer addition wrapping
        // to -2147483648.
        MinTableCell(t, 3)->lng = 2147483647;
        MinTableCell(t, 4)->lng = 1;
        // The day before a leap day, so that d1 + 1 is 29 February and d1 + 2 is 1 March.
        MinTableCell(t, 5)->date = DateRec{2024, 2, 28};
        MinTableCell(t, 6)->date = DateRec{2024, 1, 1};
        std::strcpy(static_cast<char*>(MinTableCell(t, 7)->ptr), "Texas");
        MinTableCell(t, 8)->shrt = 2;
    }
    void TearDown() override {
        MinTableCloseAll();
        gLexer = saved;
        ErrSetDisplayMode(1);
        ErrClear();
    }

    // Compiles and binds `text`; null on failure.
    ExprCode Compile(const char* text, std::uint8_t* cls = nullptr) {
        ExprCode code = nullptr;
        std::uint8_t c = 0;
        if (!CompileExpressionText(text, &code, &c)) return nullptr;
        if (cls) *cls = c;
        // With t as the only table, names bind with or without the prefix, as in a and t.a.
        TableRec* list[1] = {t};
        // Classes up to kExprClassProgramCall contain no names to bind. When binding fails the
        // block is freed here, so a caller gets either code that is ready to evaluate or null.
        if (c > kExprClassProgramCall && !BindExpressionNames(1, list, &code)) {
            FreeExprCode(&code);
            return nullptr;
        }
        return code;
    }
    // "type:text", or "fail" and the queued message numbers.
    std::string Eval(const char* text) {
        // A null result covers failed binding as well as failed compiling, so both are reported
        // with the prefix "compile:".
        ExprCode code = Compile(text);
        if (!code) return "compile:" + OrvTestQueuedIds();
        ValueCell v{};
        Flag16 ok = EvaluateExpression(code, &v);
        FreeExprCode(&code);
        // The code is already freed when the value is shown, so a string result must own its text
        // and not point into the block. After a failure the value is shown too, because evaluation
        // has to leave a logical false in it.
        std::string r = ok ? Show(v) : "fail:" + OrvTestQueuedIds() + " " + Show(v);
        FreeValue(&v);
        return r;
    }
    std::string Text(const char* text, int* type = nullptr, int* width = nullptr, std::size_t size = 256) {
        ExprCode code = Compile(text);
        if (!code) return "compile:" + OrvTestQueuedIds();
        // One byte more than the size passed on, and filled with '#' rather than zeros, so that
        // the terminator read below has to come from ExpressionToText.
        std::vector<char> buf(size + 1, '#');
        int ty = 0, w = 0;
        Flag16 ok = ExpressionToText(code, &ty, &w, buf.data(), size);
        FreeExprCode(&code);
        if (type) *type = ty;
        if (width) *width = w;
        return ok ? std::string(buf.data()) : "fail:" + OrvTestQueuedIds();
    }
    // The operation bytes of compiled code, without constants.
    std::string Ops(const char* text) {
        ExprCode code = nullptr;
        // Compiled but not bound, so the cases can use names such as o, p and q that the table
        // does not have.
        if (!CompileExpressionText(text, &code, nullptr)) return "compile:" + OrvTestQueuedIds();
        std::string out;
        const std::uint8_t* p = ExprBytes(code);
        for (;;) {
            int type = 0, operand = 0;
            // ExprNextOp moves p past the operation, so its start is kept for reading the bytes
            // that follow the operation number.
            const std::uint8_t* at = p;
            int op = ExprNextOp(&p, &type, &operand);
            if (!out.empty()) out += " ";
            if (op == kOpConstant) {
                out += "c" + std::to_string(type);
            } else if (op == kKwAny || op == kKwAll) {
                // Two bytes follow an any or all operation: the number of list values, then the
                // comparison to apply. For x in (1, 2, 3) that gives 27,3,20.
                out += std::to_string(op) + "," + std::to_string(at[1]) + "," + std::to_string(at[2]);
            } else {
                out += std::to_string(op);
            }
            if (op == kOpEnd) break;
        }
        FreeExprCode(&code);
        return out;
    }
};

TEST_F(ExprFixture, ValuesOfOperatorsAndTypes) {
    struct Case {
        const char* text;
        // Comparisons have no tolerance. Doubles just below 1 lie about 1.1E-16 apart, so 1 -
        // 1E-16 is a different number from 1; just above 1 they lie about 2.2E-16 apart, so 1 +
        // 1E-16 rounds back to 1.
        const char* value;
    } cases[] = {
        // Numeric literals are decimals: arithmetic on them gives floats.
        {"1 + 2", "8:3"},
        {"7 - 10", "8:-3"},
        {"6 * 7", "8:42"},
        {"7 / 2", "8:3.5"},
        {"7 \\ 2", "3:3"},
        {"-7 \\ 2", "3:-3"},
        {"-7 mod 2", "3:-1"},
        {"7.9 \\ 2", "3:3"},
        {"2 ^ 3 ^ 2", "8:512"},
        {"-2 ^ 2", "8:-4"},
        {"2 ^ -1", "8:0.5"},
        {"1 + 2 * 3", "8:7"},
        {"(1 + 2) * 3", "8:9"},
        {"--3", "8:3"},
        {"+3", "2:3"},
        // Integer values stay integers, without an overflow test.
        {"i1 + i2", "3:-2147483648"},
        {"i2 - i1", "3:-2147483646"},
        {"i2 * x", "3:2"},
        {"-i2", "3:-1"},
        {"i1 \\ x", "3:1073741823"},
        {"i1 mod x", "3:1"},
        // Strings.
        {"\"ab\" & 12", "1:ab12"},
        {"\"a\" + 1", "1:a1"},
        {"s & \"!\"", "1:Texas!"},
        {"\"abc\" < \"abd\"", "6:T"},
        {"\"abc\" like \"a%\"", "6:T"},
        {"\"abc\" not like \"a%\"", "6:F"},
        {"\"a_c\" like \"a\\_c\" escape \"\\\"", "6:T"},
        // Dates.
        {"d1 + 1", "5:20240229"},
        {"1 + d1", "5:20240229"},
        {"d1 + 2", "5:20240301"},
        {"d1 - 28", "5:20240131"},
        {"d1 - d2", "3:58"},
        {"d1 > d2", "6:T"},
        {"d2 = \"20240101\"", "6:T"},
        // Comparisons and logic.
        {"1 = 1", "6:T"},
        {"1 - 1E-16 = 1", "6:F"},
        {"1 - 1E-16 < 1", "6:T"},
        {"1 + 1E-16 = 1", "6:T"},
        {"1 - 1E-16 between 1 and 2", "6:F"},
        {"1 <> 1", "6:F"},
        {"1 <= 1", "6:T"},
        {"2 >= 3", "6:F"},
        {"1 < 2", "6:T"},
        {"1 > 2", "6:F"},
        {"1 between 1 and 3", "6:T"},
        {"3 between 1 and 3", "6:T"},
        {"4 between 1 and 3", "6:F"},
        {"0 between 1 and 3", "6:F"},
        {"1 = 1 and 2 = 3", "6:F"},
        {"1 = 1 or 2 = 3", "6:T"},
        {"not 1 = 2", "6:T"},
        {"not not 1 = 2", "6:F"},
        {"2 in (1, 2, 3)", "6:T"},
        {"4 in (1, 2, 3)", "6:F"},
        {"4 not in (1, 2)", "6:T"},
        {"2 not in (2)", "6:F"},
        {"2 = any (1, 2)", "6:T"},
        {"2 > all (1, 0)", "6:T"},
        {"2 > all (1, 3)", "6:F"},
        {"x in ()", "6:F"},
        {"x not in ()", "6:T"},
        {"a = 10 and b = 4 and c = 1", "6:T"},
        {"t.a / t.b", "8:2.5"},
        {"t.col(1+1) * 2", "8:8"},
        {"t.RowID", "3:1"},
    };
    // An empty list is valid: in finds nothing and gives false, and not in gives true.
    for (const auto& k : cases) EXPECT_EQ(Eval(k.text), k.value) << k.text;
}

// Eval gives "fail:", the message number and then the value that was left. 2 ^ 1024 is the first
// power of two beyond the range of a double, so it reports an overflow instead of returning
// infinity.
TEST_F(ExprFixture, FailuresGiveLogicalFalseWithTheirMessage) {
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"5 \\ 0", "fail:309 6:F"},
        {"5 / 0", "fail:309 6:F"},
        {"5 mod 0", "fail:309 6:F"},
        {"2 ^ 1024", "fail:634 6:F"},
        {"\"a\" - 1", "fail:306 6:F"},
        {"\"a\" * 2", "fail:306 6:F"},
        {"-\"a\"", "fail:306 6:F"},
        {"d1 = 20240228", "fail:906 6:F"},
        {"d1 < 1", "fail:906 6:F"},
        // No short cut: the right side of and/or is evaluated even when the
        // left side decides.
        {"1 = 2 and 1 / 0 = 1", "fail:309 6:F"},
        {"1 = 1 or 1 / 0 = 1", "fail:309 6:F"},
    };
    for (const auto& k : cases) EXPECT_EQ(Eval(k.text), k.result) << k.text;
}

// The two sub-select texts are refused because sub-selects are not switched on here; further down,
// with SubSelects in scope, the same form compiles.
TEST_F(ExprFixture, SyntaxAndNameErrors) {
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"t.nosuch + 1", "compile:414"},
        {"1 +", "compile:615"},
        {"(1 + 2", "compile:615"},
        {"1 between 2 3", "compile:615"},
        {"x not between 1 and 2", "compile:615"},
        {"Abs(1, 2)", "compile:303"},
        {"Abs(1", "compile:809"},
        {"t.col(a)", "compile:676"},
        {"(select a from t)", "compile:970"},
        {"x in (select a from t)", "compile:970"},
    };
    for (const auto& k : cases) EXPECT_EQ(Eval(k.text), k.result) << k.text;
}

TEST_F(ExprFixture, EmptyCodeIsTrueAndNullCodeFails) {
    MemHandle h = nullptr;
    std::uint8_t* p = nullptr;
    // Nothing is written into the block, so the test relies on AllocHandle handing out zeroed
    // memory: a first byte of 0 is the end operation, which makes the code empty.
    ASSERT_EQ(AllocHandle(10, &h, &p), 1);
    ValueCell v{};
    EXPECT_EQ(EvaluateExpression(h, &v), 1);
    EXPECT_EQ(Show(v), "6:T");
    EXPECT_EQ(EvaluateExpression(nullptr, &v), 0);
    EXPECT_EQ(Show(v), "6:F");
    FreeHandle(&h);
    // The depth counter must be back at 0 after the failed call too, or later evaluations would
    // count as nested.
    EXPECT_EQ(ExprEvalDepth(), 0);
}

TEST_F(ExprFixture, DeepExpressionsAreBoundedNotOverrun) {
    // 60 pending operands: more than the 50-cell stack holds.
    std::string nested;
    // Each 1 waits on the stack until the parenthesis to its right is worked out, so the operands
    // pile up. The code itself still fits its area, and the failure comes at evaluation.
    for (int i = 0; i < 60; ++i) nested += "1+(";
    nested += "1";
    nested += std::string(60, ')');
    EXPECT_EQ(Eval(nested.c_str()), "fail:965 6:F");

    std::string list = "x in (";
    // List values are all pushed before the comparison, so a flat list fills the stack just as
    // nesting does.
    for (int i = 0; i < 60; ++i) list += (i ? ",1" : "1");
    list += ")";
    EXPECT_EQ(Eval(list.c_str()), "fail:965 6:F");

    // Code longer than the code area.
    std::string sum = "1";
    // Adding from left to right keeps at most two operands waiting, so depth is no problem here.
    // What runs out is room for the code, and the error therefore comes from compiling.
    for (int i = 0; i < 200; ++i) sum += "+1";
    EXPECT_EQ(Eval(sum.c_str()), "compile:965");

    // Constants beyond their area.
    std::string strings = "\"" + std::string(1500, 'a') + "\" & \"" + std::string(1500, 'b') + "\"";
    EXPECT_EQ(Eval(strings.c_str()), "compile:965");

    std::string longList = "x in (";
    for (int i = 0; i < 260; ++i) longList += (i ? ",x" : "x");
    longList += ")";
    EXPECT_EQ(Eval(longList.c_str()), "compile:965");
    EXPECT_EQ(ExprEvalDepth(), 0);
}

// Each long case drives a different way of nesting: parentheses, calls, right operands, powers and
// signs. Texts with missing parentheses must report the depth as well, not the syntax error. The
// last case sets the lower bound: 150 levels still have to compile.
TEST_F(ExprFixture, DeepNestingIsReportedNotAStackOverflow) {
    auto repeat = [](const char* piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    };
    struct Case {
        std::string text;
        const char* want;
    } cases[] = {
        {std::string(30000, '(') + "1" + std::string(30000, ')'), "compile:965"},
        {std::string(30000, '('), "compile:965"},
        {repeat("abs(", 30000) + "1" + std::string(30000, ')'), "compile:965"},
        {repeat("(1+", 30000) + "1", "compile:965"},
        {repeat("2^", 30000) + "2", "compile:965"},
        {repeat("-", 30000) + "1", "compile:965"},
        {std::string(150, '(') + "1" + std::string(150, ')'), "2:1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(c.text.c_str()), c.want) << c.text.substr(0, 12);
        // Eval returns all queued numbers, so those of one case must not remain for the next.
        ErrClear();
    }
    // Through the statement runner too: one report, the run fails.
    std::string print = "Print " + std::string(30000, '(') + "1";
    EXPECT_EQ(RunStatements(print.c_str(), 0, 0, nullptr), 0);
    std::string ids = OrvTestQueuedIds();
    // Only the first number is fixed; others may follow it.
    EXPECT_EQ(ids.rfind("965", 0), 0u) << ids;
}

TEST_F(ExprFixture, ListOf254ValuesReports575) {
    std::string list = "x in (";
    for (int i = 0; i < 254; ++i) list += (i ? ",1" : "1");
    list += ")";
    // 254 number constants also overflow the code area first: the list
    // bound is checked as the values are counted.
    std::string r = Eval(list.c_str());
    EXPECT_TRUE(r == "compile:965" || r == "compile:575") << r;
}

// Operands come before their operation, and the final 0 is the end operation. In -2 ^ 2 the power
// (30) therefore stands before the negation (16). not like is the like operation followed by a not
// (19), and like carries a second string constant even when the text gives no escape.
TEST_F(ExprFixture, CompiledForms) {
    struct Case {
        const char* text;
        const char* ops;
    } cases[] = {
        {"x in (1, 2, 3)", "c24 c2 c2 c2 27,3,20 0"},
        {"x not in (1)", "c24 c2 28,1,21 0"},
        {"o contains part p", "c24 c24 33 0"},
        {"o entirely within p", "c24 c24 35 0"},
        {"o contains entire p", "c24 c24 34 0"},
        {"o partly within p", "c24 c24 33 0"},
        {"o within any (p, q)", "c24 c24 c24 27,2,31 0"},
        {"s like \"a%\"", "c24 c10 c10 36 0"},
        {"s not like \"a%\"", "c24 c10 c10 36 19 0"},
        {"a ^ b ^ c", "c24 c24 c24 30 30 0"},
        {"-2 ^ 2", "c2 c2 30 16 0"},
        {"a - b - c", "c24 c24 13 c24 13 0"},
    };
    for (const auto& k : cases) EXPECT_EQ(Ops(k.text), k.ops) << k.text;
}

// The class grows with what the expression contains: Abs(1) alone is 1, Abs(1) + 1 is 2, and a
// column name raises it to 5. Compile relies on this number to decide whether binding is needed.
TEST_F(ExprFixture, ClassBytes) {
    struct Case {
        const char* text;
        int cls;
    } cases[] = {{"1", 0},          {"\"s\"", 0}, {"Abs(1)", 1}, {"1 + 1", 2},
                 {"Abs(1) + 1", 2}, {"a", 5},     {"t.a + 1", 5}};
    for (const auto& k : cases) {
        ExprCode code = nullptr;
        // A value no case expects, so a class that was not written is noticed.
        std::uint8_t cls = 99;
        ASSERT_EQ(CompileExpressionText(k.text, &code, &cls), 1) << k.text;
        EXPECT_EQ(cls, k.cls) << k.text;
        FreeExprCode(&code);
    }
}

TEST_F(ExprFixture, ColumnNumberBecomesAGenericName) {
    ExprCode code = nullptr;
    // The number in parentheses is worked out while compiling, 1 + 1 to COL2. No table called
    // States is needed because the name is not bound here.
    ASSERT_EQ(CompileExpressionText("States.col(1+1)", &code, nullptr), 1);
    const std::uint8_t* p = ExprBytes(code);
    ASSERT_EQ(p[0], kOpConstant);
    ASSERT_EQ(p[1], kConstName);
    // The two bytes after the constant's type hold the distance to its data, counted from the
    // operation's own first byte.
    EXPECT_STREQ(reinterpret_cast<const char*>(p + ExprRead16(p + 2)), "States.COL2");
    FreeExprCode(&code);
}

TEST_F(ExprFixture, SingleConstantBlockIsAtLeastTenBytes) {
    ExprCode code = nullptr;
    ASSERT_EQ(CompileExpressionText("\"\"", &code, nullptr), 1);
    EXPECT_GE(ExprByteSize(code), 10);
    FreeExprCode(&code);
}

TEST_F(ExprFixture, OldSyntaxRenamesFunctions) {
    std::int16_t before = SyntaxVersion();
    SetSyntaxVersion(199);
    ExprCode code = nullptr;
    Flag16 ok = CompileExpressionText("Upper(\"a\")", &code, nullptr);
    // Put back before the check, so that a failure cannot leave the old syntax on for later tests.
    SetSyntaxVersion(before);
    ASSERT_EQ(ok, 1);
    const std::uint8_t* p = ExprBytes(code);
    // The argument comes first and takes four bytes: operation, type and a two-byte offset. The
    // call follows directly.
    const std::uint8_t* call = p + 4;
    ASSERT_EQ(call[0], kOpCallBuiltin);
    EXPECT_EQ(ExprRead16(call + 1), BuiltinLookup("UCase$", 9999));
    FreeExprCode(&code);
    // Without the old syntax, Upper is no function: the name stays a name.
    EXPECT_EQ(Eval("Upper(\"a\")"), "compile:615");
}

// The engine's own reference to a column and the compiler's code of the
// column's name are the same code: each reads through the operations its
// block carries, and both give the same value and the same text.
TEST_F(ExprFixture, TheEnginesColumnReferenceReadsAsTheCompilersDoes) {
    const char* names[] = {"a", "i1", "d1", "s", "x"};
    // Positions of the names above in the table that SetUp opens; the two lists must stay in step.
    const int columns[] = {0, 3, 5, 7, 8};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(names[k]);
        MemHandle engine = nullptr;
        ASSERT_TRUE(StoredExprColumn(MinTableBase(t), columns[k], &engine));
        ExprCode compiled = Compile(names[k]);
        ASSERT_NE(compiled, nullptr);
        EXPECT_TRUE(StoredExprEqual(engine, compiled));
        ValueCell a{}, b{};
        EXPECT_EQ(StoredExprEvaluate(engine, &a), EvaluateExpression(compiled, &b));
        EXPECT_EQ(Show(a), Show(b));
        ValueCell c{};
        // The cross check: the engine's evaluator is given the compiler's block, not its own.
        EXPECT_EQ(StoredExprEvaluate(compiled, &c), 1);
        EXPECT_EQ(Show(c), Show(b));
        FreeValue(&a);
        FreeValue(&b);
        FreeValue(&c);
        // A two-letter name needs three bytes with its terminator, so size 2 forces both writers
        // to shorten it, and they must do so in the same way.
        for (std::size_t size : {std::size_t{2}, std::size_t{4}, std::size_t{64}}) {
            char ta[64] = "", tb[64] = "";
            int typeA = -1, typeB = -1, widthA = -1, widthB = -1;
            EXPECT_EQ(StoredExprToText(engine, &typeA, &widthA, ta, size),
                      ExpressionToText(compiled, &typeB, &widthB, tb, size));
            EXPECT_STREQ(ta, tb);
            EXPECT_EQ(typeA, typeB);
            EXPECT_EQ(widthA, widthB);
        }
        EXPECT_EQ(StoredExprRefersToTable(engine, MinTableBase(t)),
                  ExprRefersToTable(compiled, MinTableBase(t)));
        FreeHandle(&engine);
        FreeExprCode(&compiled);
    }
}

TEST_F(ExprFixture, BoundColumnReferences) {
    ExprCode code = Compile("t.b");
    ASSERT_NE(code, nullptr);
    BaseTableRec* base = nullptr;
    int column = -1;
    EXPECT_EQ(ExprIsColumnRef(code, &base, &column), 1);
    EXPECT_EQ(base, MinTableBase(t));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(ExprRefersToTable(code, base), 1);
    EXPECT_EQ(ExprRefersToColumn(code, base, 1), 1);
    EXPECT_EQ(ExprRefersToColumn(code, base, 2), 0);
    // Adding 0 keeps the value but not the form: a column reference must be the whole code, and
    // equality compares code, not results.
    ExprCode other = Compile("t.b + 0");
    EXPECT_EQ(ExprIsColumnRef(other, &base, &column), 0);
    EXPECT_EQ(ExprCodeEqual(code, other), 0);
    ExprCode same = Compile("t.b");
    EXPECT_EQ(ExprCodeEqual(code, same), 1);
    FreeExprCode(&code);
    FreeExprCode(&other);
    FreeExprCode(&same);

    ExprCode made = nullptr;
    ASSERT_EQ(ExprMakeColumnRef(&made, MinTableBase(t), 3), 1);
    EXPECT_EQ(ExprFirstColumnRef(made, &base, &column, 1), 1);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(ExprIsEmpty(made), 0);
    FreeExprCode(&made);
}

// Column a holds 10, so twice is 20, and adding the 4 in b gives 24.
TEST_F(ExprFixture, ComputedColumnIsSplicedIntoTheCode) {
    ExprCode doubled = Compile("t.a * 2");
    ASSERT_NE(doubled, nullptr);
    ASSERT_EQ(MinTableAddComputed(t, "twice", doubled, kValFloat), 1);
    EXPECT_EQ(Eval("t.twice + t.b"), "8:24");
    EXPECT_EQ(Eval("t.twice"), "8:20");
    EXPECT_EQ(Eval("s & t.twice"), "1:Texas20");
}

// The text is rebuilt from the operations, so parentheses appear only where the grouping needs
// them: a-(b-c) keeps them and (a - b) - c loses them. in comes back as = any, and not in as <>
// all, because they share the same code.
TEST_F(ExprFixture, TextOfCode) {
    struct Case {
        const char* text;
        const char* printed;
    } cases[] = {
        {"a - (b - c)", "a-(b-c)"},
        {"(a - b) - c", "a-b-c"},
        {"a and (b or c)", "a and (b or c)"},
        {"(a and b) or c", "a and b or c"},
        {"x in (1, 2)", "x = any(1, 2)"},
        {"x not in (1)", "x <> all(1)"},
        {"\"a\"\"b\" & s", "\"a\"\"b\"&s"},
        {"not (a > b)", "not a>b"},
        {"-(a + b)", "-(a+b)"},
        {"a between b and c", "a between b and c"},
        {"s like \"T%\"", "s like \"T%\""},
        {"s like \"T!%\" escape \"!\"", "s like \"T!%\" escape \"!\""},
        {"2 ^ a", "2^a"},
        {"Abs(a - 1)", "Abs(a-1)"},
        {"t.RowID + 1", "RowID+1"},
    };
    for (const auto& k : cases) EXPECT_EQ(Text(k.text), k.printed) << k.text;
}

TEST_F(ExprFixture, ResultTypesAndWidths) {
    struct Case {
        const char* text;
        int type, width;
    } cases[] = {{"\"a\" & 1", kValString, 21}, {"s & s", kValString, 40}, {"d1 + 1", kValDate, 10},
                 {"d1 - d2", kValInteger, 17},  {"a * 2", kValFloat, 27},  {"a > 1", kValLogical, 1},
                 {"x", kValSmallInt, 8},        {"-x", kValSmallInt, 8}};
    for (const auto& k : cases) {
        int type = -1, width = -1;
        ExprCode code = Compile(k.text);
        ASSERT_NE(code, nullptr) << k.text;
        // A null buffer of size 0 asks for the type and width alone. Joining strings adds the
        // widths, so s & s is 20 + 20 = 40.
        EXPECT_EQ(ExpressionToText(code, &type, &width, nullptr, 0), 1) << k.text;
        EXPECT_EQ(type, k.type) << k.text;
        EXPECT_EQ(width, k.width) << k.text;
        FreeExprCode(&code);
    }
    // These compile; the type conflict is found only when the code is turned into text.
    EXPECT_EQ(Text("d1 * 2"), "fail:906");
    EXPECT_EQ(Text("s - 1"), "fail:906");
    EXPECT_EQ(Text("d1 = 1"), "fail:906");
}

// The size includes the terminator. a+b+c needs 6 bytes, so it fits in 8; in 5 there is room for
// four characters, "a...", and in 3 for nothing but two dots.
TEST_F(ExprFixture, LongTextEndsInDots) {
    EXPECT_EQ(Text("a + b + c", nullptr, nullptr, 8), "a+b+c");
    EXPECT_EQ(Text("a + b + c", nullptr, nullptr, 5), "a...");
    EXPECT_EQ(Text("a + b + c", nullptr, nullptr, 3), "..");
}

TEST_F(ExprFixture, NestedEvaluationKeepsTheOuterStack) {
    // A computed column is evaluated from inside the outer evaluation when
    // its code is kept whole; here the outer expression keeps operands
    // pending across a nested EvaluateExpressionText.
    ExprCode outer = Compile("1 + 2 + 3");
    ASSERT_NE(outer, nullptr);
    ValueCell v{};
    ASSERT_EQ(EvaluateExpression(outer, &v), 1);
    EXPECT_EQ(Show(v), "8:6");
    FreeExprCode(&outer);
    LexBeginText("4 * 5");
    // Loads the first token, since EvaluateExpressionText starts from the current one.
    AdvanceToken();
    ValueCell w{};
    ASSERT_EQ(EvaluateExpressionText(&w, 0), 1);
    EXPECT_EQ(Show(w), "8:20");
}

// A stand-in for the Select statement's sub-select form: it reads up to the
// closing parenthesis and answers rows 10, 20, ... of one column.
int gFakeRows = 1;
// Only its address is used, as a non-null query pointer; the fakes below do not look inside it.
int gFakeQuery = 0;
// The table whose base FakeReadsBase claims to read; SubSelects sets it.
TableRec* gFakeBaseOwner = nullptr;

// Stops on the closing parenthesis without consuming it, leaving it for the compiler. With (b))
// ahead, the first ")" finds depth 1 and lowers it to 0, and the second finds 0 and ends the loop.
TableRec* FakeCompile() {
    int depth = 0;
    while (HaveToken()) {
        int kw = CurrentKeyword();
        if (kw == kKwLParen) ++depth;
        if (kw == kKwRParen && depth-- == 0) break;
        AdvanceToken();
    }
    return reinterpret_cast<TableRec*>(&gFakeQuery);
}
int FakeColumns(TableRec*) {
    return 1;
}
std::int32_t FakeRowCount(TableRec*) {
    return gFakeRows;
}
// Rows count from 1. Asking for a row past the last returns 0 and leaves the value alone.
Flag16 FakeRowValue(TableRec*, std::int32_t row, int, ValueCell* out) {
    if (row > gFakeRows) return 0;
    return MakeNumberValue(10.0 * row, kValFloat, out);
}
Flag16 FakeReadsBase(TableRec*, BaseTableRec* base) {
    return base == MinTableBase(gFakeBaseOwner);
}
int FakeFirstType(TableRec*) {
    return kValFloat;
}

// Copies the current hooks before the constructor body replaces them, and puts them back on
// leaving the scope. Code that contains a sub-select must be evaluated while this object is alive,
// because the rows come through the hooks.
struct SubSelects {
    ExprSubSelectHooks saved = *ExprGetSubSelectHooks();
    explicit SubSelects(TableRec* t, int rows) {
        gFakeRows = rows;
        gFakeBaseOwner = t;
        ExprSubSelectHooks h{FakeCompile,   FakeColumns,   FakeRowCount, FakeRowValue,
                             FakeReadsBase, FakeFirstType, nullptr};
        ExprSetSubSelectHooks(&h);
        gExprCompile.subSelectAllowed = 1;
    }
    ~SubSelects() {
        gExprCompile.subSelectAllowed = 0;
        ExprSetSubSelectHooks(&saved);
    }
};

TEST_F(ExprFixture, SubSelectAsValueAndAsList) {
    {
        SubSelects s(t, 1);
        EXPECT_EQ(Eval("(select a from t) + 1"), "8:11");
        EXPECT_EQ(Text("(select a from t) + 1"), "(sub-select)+1");
    }
    {
        SubSelects s(t, 2);
        // Two rows cannot stand for one value, but the same query is fine as a list. The list is
        // 10, 20: 5 is below both, while 15 is below 20 only, so < all fails.
        EXPECT_EQ(Eval("(select a from t)"), "compile:879");
        EXPECT_EQ(Eval("20 in (select a from t)"), "6:T");
        EXPECT_EQ(Eval("30 in (select a from t)"), "6:F");
        EXPECT_EQ(Eval("5 < all (select a from t)"), "6:T");
        EXPECT_EQ(Eval("15 < all (select a from t)"), "6:F");
        EXPECT_EQ(Eval("1 in (select a from t) or 2 in (select a from t)"), "compile:919");
    }
}

TEST_F(ExprFixture, SubSelectOverTheOuterTableIsMarkedCorrelated) {
    SubSelects s(t, 1);
    ExprCode code = Compile("t.a = (select a from t)");
    ASSERT_NE(code, nullptr);
    const std::uint8_t* p = ExprBytes(code);
    int types[3] = {0, 0, 0};
    // Steps over the column, the sub-select and the comparison; the types of the first two are
    // checked below. The sub-select is marked because FakeReadsBase answers yes for the base of t.
    for (int i = 0; i < 3; ++i) {
        int operand = 0;
        ExprNextOp(&p, &types[i], &operand);
    }
    EXPECT_EQ(types[0], kConstColumn);
    EXPECT_EQ(types[1], kConstSubSelectCorr);
    ValueCell v{};
    EXPECT_EQ(EvaluateExpression(code, &v), 1);
    EXPECT_EQ(Show(v), "6:T");
    FreeExprCode(&code);
}

TEST_F(ExprFixture, FunctionsThatChangeTheirArgumentLeaveTheCodeIntact) {
    ExprCode code = Compile("UCase$(\"abc\") & \"abc\"");
    ASSERT_NE(code, nullptr);
    // Evaluated twice on purpose: if UCase$ changed the constant inside the block, the damage
    // would show in the second pass. The other "abc" must stay in lower case.
    for (int i = 0; i < 2; ++i) {
        ValueCell v{};
        ASSERT_EQ(EvaluateExpression(code, &v), 1) << OrvTestQueuedIds();
        EXPECT_EQ(Show(v), "1:ABCabc");
        FreeValue(&v);
    }
    FreeExprCode(&code);
    EXPECT_EQ(Eval("\"lit\""), "1:lit");
    EXPECT_EQ(Eval("Abs(-3)"), "8:3");
}

// Interactive variables as the variable layer would hand them to the compiler.
ValueCell gVars[3];
// Answers with the whole array and an index into it, so the compiled code can refer to the cell
// itself. Names are compared exactly, including case.
Flag16 FakeResolve(const char* name, ValueCell** cells, int* index, void** app) {
    static const char* const kNames[] = {"n", "held", "nopen"};
    for (int i = 0; i < 3; ++i) {
        if (std::strcmp(name, kNames[i]) == 0) {
            *cells = gVars;
            *index = i;
            *app = nullptr;
            return 1;
        }
    }
    return 0;
}

TEST_F(ExprFixture, VariablesArePushedAsCopies) {
    MakeNumberValue(41, kValInteger, &gVars[0]);
    InitValueString(&gVars[1], kValName, 8);  // a variable that holds a column name
    std::strcpy(static_cast<char*>(gVars[1].ptr), "t.a");
    std::memset(&gVars[2], 0, sizeof gVars[2]);
    gVars[2].type = kValPen;  // declared, never given a pen
    ExprVariableHooks saved = *ExprGetVariableHooks();
    ExprVariableHooks hooks{FakeResolve, nullptr, nullptr};
    ExprSetVariableHooks(&hooks);
    std::uint8_t cls = 0;
    ExprCode code = Compile("n + 1", &cls);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(cls, kExprClassVariable);
    gVars[0].lng = 99;  // the value at evaluation time counts
    ValueCell v{};
    ASSERT_EQ(EvaluateExpression(code, &v), 1);
    EXPECT_EQ(Show(v), "8:100");  // integer and decimal literal: a float
    FreeExprCode(&code);
    // The name kept in the variable is followed to column a, so this is 10 * 2.
    EXPECT_EQ(Eval("held * 2"), "8:20");
    EXPECT_EQ(Eval("nopen"), "fail:909 6:F");
    // The hooks lead to the cells of gVars, so they are taken out before the cells are freed.
    ExprSetVariableHooks(&saved);
    for (auto& c : gVars) FreeValue(&c);
}

}  // namespace
