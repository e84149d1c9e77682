// Text functions and number formatting.
#include <gtest/gtest.h>

#include <cstring>

#include "core/charset.h"
#include "core/errors.h"
#include "core/utils.h"
#include "kestrel_lib/numformat.h"
#include "tests/kestrel_lib/fntest.h"

namespace {

// Cells for the argument tables: t: text, n: number, i: integer.
struct Arg {
    // The kind decides which field counts: text for 't', number for 'n' and 'i'.
    char kind;
    const char* text;
    double number;
};
Arg t(const char* s) {
    return {'t', s, 0};
}
Arg n(double x) {
    return {'n', nullptr, x};
}
// An integer travels as a double, which holds every 32-bit value exactly, and Cells casts it back.
Arg i(int v) {
    return {'i', nullptr, static_cast<double>(v)};
}

// The cells are built anew for each row and in argument order, since CallFn takes over the list it
// is given.
std::vector<ValueCell> Cells(const std::vector<Arg>& args) {
    std::vector<ValueCell> out;
    for (const Arg& a : args)
        out.push_back(a.kind == 't' ? T(a.text)
                                    : (a.kind == 'n' ? N(a.number) : I(static_cast<int>(a.number))));
    return out;
}

struct TextCase {
    const char* name;
    std::vector<Arg> args;
    const char* expected;  // result as plain text, or "!305:2" for an error and its argument
};

void RunCases(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        FnOutcome r = CallFn(c.name, Cells(c.args));
        // The leading "!" marks an expected error, so a result that itself starts with "!" cannot
        // be written in these tables.
        if (c.expected[0] == '!') {
            EXPECT_FALSE(r.ok) << c.name;
            EXPECT_EQ(r.error, std::string(c.expected + 1)) << c.name;
        } else {
            EXPECT_TRUE(r.ok) << c.name << " " << r.error;
            EXPECT_EQ(r.Text(), c.expected) << c.name;
        }
    }
}

class TextFunctions : public ::testing::Test {
  protected:
    // The separators are shared state and affect every number that is formatted, so each test
    // starts from a decimal point and a grouping comma.
    void SetUp() override { LocSetValues('.', ',', 3, '/', 0); }
};

TEST_F(TextFunctions, CaseTrimAndSlices) {
    // Counts are clipped, not refused: Left$ with 9 on "abc" gives all of it, with -1 nothing.
    // Mid$ differs, as a negative length means the rest of the text. Its positions start at 1, so
    // 0 and 4 on "abc" both give nothing. String$ repeats only the first character of a text, or
    // the character of a code.
    RunCases({
        {"UCase$", {t("abc Def")}, "ABC DEF"},
        {"LCase$", {t("ABC Def")}, "abc def"},
        {"Proper$", {t("hELLO wORLD")}, "Hello World"},
        {"Proper$", {t("a\tb\nc")}, "A\tB\nC"},
        {"LTrim$", {t(" \t\r\n x ")}, "x "},
        {"RTrim$", {t(" x \t\f ")}, " x"},
        {"LTrim$", {n(5)}, "!305:1"},
        {"Left$", {t("abcdef"), i(2)}, "ab"},
        {"Left$", {t("abc"), i(-1)}, ""},
        {"Left$", {t("abc"), i(9)}, "abc"},
        {"Right$", {t("abcdef"), i(2)}, "ef"},
        {"Right$", {t("abc"), i(10)}, "abc"},
        {"Left$", {t("abc"), t("x")}, "!305:2"},
        {"Mid$", {t("abc"), i(3), i(5)}, "c"},
        {"Mid$", {t("abc"), i(4), i(1)}, ""},
        {"Mid$", {t("abcdef"), i(2), i(3)}, "bcd"},
        {"Mid$", {t("abcdef"), i(2), i(-1)}, "bcdef"},
        {"Mid$", {t("abc"), i(0), i(2)}, ""},
        {"MidByte$", {t("abcdef"), i(3), i(2)}, "cd"},
        {"Space$", {i(3)}, "   "},
        {"Space$", {i(-2)}, ""},
        {"String$", {i(3), t("xy")}, "xxx"},
        {"String$", {i(2), i(65)}, "AA"},
        {"String$", {i(-1), t("x")}, "!644:1"},
        {"Chr$", {i(65)}, "A"},
        {"Chr$", {i(256)}, "!644:1"},
        {"Chr$", {i(-1)}, "!644:1"},
        {"Asc", {t("A")}, "65"},
        {"Asc", {t("")}, "0"},
    });
}

TEST_F(TextFunctions, SearchCompareAndConvert) {
    // InStr counts from 1 and reports positions in the whole text: searching "banana" for "an"
    // from 3 gives 4. Len of a number is its size in bytes, 8 or 4. Comparison goes by character
    // code, so "B" (66) sorts before "a" (97). Val reads as far as the text makes a number, so
    // "1e" gives 1 and "abc" gives 0.
    RunCases({
        {"InStr", {i(1), t("banana"), t("an")}, "2"},
        {"InStr", {i(3), t("banana"), t("an")}, "4"},
        {"InStr", {i(1), t("banana"), t("")}, "0"},
        {"InStr", {i(1), t("banana"), t("x")}, "0"},
        {"InStr", {i(7), t("banana"), t("a")}, "0"},
        {"InStr", {i(20), t("banana"), t("a")}, "0"},
        {"InStr", {i(0), t("banana"), t("a")}, "!644:1"},
        {"Len", {t("hello")}, "5"},
        {"Len", {n(2.5)}, "8"},
        {"Len", {i(2)}, "4"},
        {"StringCompare", {t("a"), t("b")}, "-1"},
        {"StringCompare", {t("b"), t("a")}, "1"},
        {"StringCompare", {t("a"), t("a")}, "0"},
        {"StringCompare", {t("B"), t("a")}, "-1"},
        {"Val", {t("&H1F")}, "31"},
        {"Val", {t("  3.5e2x")}, "350"},
        {"Val", {t("12abc")}, "12"},
        {"Val", {t("abc")}, "0"},
        {"Val", {t("-4.25")}, "-4.25"},
        {"Val", {t("1e")}, "1"},
        {"Str$", {n(2.5)}, "2.5"},
        {"Str$", {t("as is")}, "as is"},
        {"Str$", {i(-7)}, "-7"},
        {"FormatNumber$", {n(1234567.5)}, "1,234,567.5"},
        {"FormatNumber$", {i(1234)}, "1,234"},
        {"FormatNumber$", {t("12345")}, "12,345"},
        {"DeformatNumber$", {t("1,234,567.5")}, "1234567.5"},
    });
}

TEST_F(TextFunctions, FormatPictures) {
    // Sections are separated by semicolons, and a value as tiny as 1e-20 counts as zero when one
    // is chosen. A percent sign multiplies by 100, and a trailing comma divides by 1000: 1234567
    // becomes 1234.567 and rounds to 1235. E+ shows the sign of a positive exponent, E- leaves it
    // out. A second decimal point, a second exponent or an E without a sign is refused with 643.
    RunCases({
        {"Format$", {n(1234.5), t("#,##0.00")}, "1,234.50"},
        {"Format$", {n(-5), t("0;(0)")}, "(5)"},
        {"Format$", {n(5), t("0;(0)")}, "5"},
        {"Format$", {n(0), t("0;(0);zero")}, "zero"},
        {"Format$", {n(0), t("0;(0)")}, "(0)"},  // zero without a zero section: the negative one
        {"Format$", {n(1e-20), t("0;(0)")}, "(0)"},
        {"Format$", {n(0), t("0")}, "0"},
        {"Format$", {n(0), t("0.0;-0.0;")}, "0"},  // an empty zero section: the number as it stands
        {"Format$", {n(-1e-20), t("0;(0)")}, "(0)"},
        {"Format$", {n(0.25), t("0%")}, "25%"},
        {"Format$", {n(0.5), t("#.00")}, ".50"},
        {"Format$", {n(0.5), t("0.00")}, "0.50"},
        {"Format$", {n(12.5), t("0.0#")}, "12.5"},
        {"Format$", {n(12.345), t("0.0#")}, "12.35"},
        {"Format$", {n(7), t("000")}, "007"},
        {"Format$", {n(12345), t("#")}, "12345"},
        {"Format$", {n(-12.5), t("0.0")}, "-12.5"},
        {"Format$", {n(1234567), t("#,##0")}, "1,234,567"},
        {"Format$", {n(1234567), t("0,")}, "1235"},
        {"Format$", {n(3), t("\"$\"0.00")}, "$3.00"},
        {"Format$", {n(3), t("0\\%")}, "3%"},
        {"Format$", {n(12345), t("0.00E+00")}, "1.23e+04"},
        {"Format$", {n(0.00012), t("0.0E-0")}, "1.2e-4"},
        {"Format$", {n(12345), t("0.00e-00")}, "1.23e04"},
        {"Format$", {n(2.5), t("")}, "2.5"},
        {"Format$", {n(1), t("0.0.0")}, "!643:"},
        {"Format$", {n(1), t("0E0")}, "!643:"},
        {"Format$", {n(1), t("0E+0E+0")}, "!643:"},
        {"Format$", {t("x"), t("0")}, "!305:1"},
        {"Format$", {n(1), n(0)}, "!305:2"},
    });
}

TEST_F(TextFunctions, FormatUsesLocaleSeparators) {
    // The picture keeps its own notation, with "," for grouping and "." for decimals, whatever the
    // locale. Only the output uses the locale's characters.
    LocSetValues(',', '.', 3, '.', 1);
    char out[kFormatResultMax + 1];
    ASSERT_TRUE(FormatPictureNumber(1234.5, "#,##0.00", out, sizeof out));
    EXPECT_STREQ(out, "1.234,50");
    LocSetValues('.', ',', 3, '/', 0);
}

TEST_F(TextFunctions, FormatResultIsBounded) {
    char out[kFormatResultMax + 1];
    // Sixty digits and 200 quoted characters around a value of 301 digits ask for far more than
    // the buffer holds. The result is cut to the limit, and the call still reports success.
    std::string picture(60, '0');
    picture += "\"" + std::string(200, 'x') + "\"";
    ASSERT_TRUE(FormatPictureNumber(1e300, picture.c_str(), out, sizeof out));
    EXPECT_LE(std::strlen(out), kFormatResultMax);
    // Eight bytes leave room for seven digits and the terminator, so 123456789 ends as "1234567".
    // The return value does not show that digits were lost.
    char small[8];
    ASSERT_TRUE(FormatPictureNumber(123456789, "0", small, sizeof small));
    EXPECT_STREQ(small, "1234567");
}

TEST_F(TextFunctions, LengthsBeyondASmallIntegerAreRefused) {
    // 40000 is above 32767, the largest 16-bit signed value. Len fails on its result with 465,
    // while Space$ refuses the count as a bad argument.
    std::string big(40000, 'x');
    FnOutcome len = CallFn("Len", {T(big.c_str())});
    EXPECT_FALSE(len.ok);
    EXPECT_EQ(len.errorId, 465);
    FnOutcome space = CallFn("Space$", {I(40000)});
    EXPECT_FALSE(space.ok);
    EXPECT_EQ(space.error, "644:1");
}

TEST_F(TextFunctions, InPlaceFamilyLeavesLiteralsAlone) {
    // A borrowed text (a constant of compiled code) must not be changed.
    char constant[] = "keep me";
    ValueCell lit{};
    lit.type = kValStringLit;
    lit.ptr = constant;
    // The upper-case text has to be made in new storage, because the cell only points at the
    // caller's array.
    FnOutcome r = CallFn("UCase$", {lit});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Text(), "KEEP ME");
    EXPECT_STREQ(constant, "keep me");
}

TEST_F(TextFunctions, DoubleByteCharactersCountAsOne) {
    // The character set applies to the whole process, so it is saved here and restored after the
    // cases.
    CharsetCode saved = SysCharset();
    SetSysCharset(kCharsetWindowsJapanese);
    // The two bytes form one code, 0x82 * 256 + 0xA0 = 33280 + 160 = 33440, which Asc returns
    // below and Chr$ turns back into the same bytes.
    const char* a = "\x82\xa0";                   // one double-byte character
    std::string text = std::string(a) + "b" + a;  // three characters, five bytes
    // MidByte$ counts bytes, so "b" is at 3, while Mid$ and InStr count characters and find it at
    // 2. In Like each "_" matches one whole character. The temporary strings behind the c_str()
    // calls live until RunCases returns, so their pointers stay valid.
    RunCases({
        {"Len", {t(text.c_str())}, "3"},
        {"Left$", {t(text.c_str()), i(1)}, a},
        {"Right$", {t(text.c_str()), i(2)}, (std::string("b") + a).c_str()},
        {"Mid$", {t(text.c_str()), i(2), i(1)}, "b"},
        {"MidByte$", {t(text.c_str()), i(3), i(1)}, "b"},
        {"InStr", {i(1), t(text.c_str()), t("b")}, "2"},
        {"Asc", {t(a)}, "33440"},
        {"Chr$", {i(0x82a0)}, a},
        {"String$", {i(2), t(a)}, (std::string(a) + a).c_str()},
        {"Like", {t(text.c_str()), t("_b_"), t("")}, "T"},
        {"Like", {t(text.c_str()), t("__b"), t("")}, "F"},
    });
    SetSysCharset(saved);
}

}  // namespace
