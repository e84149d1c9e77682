// Value cells: making, conversion, assignment, comparison and formatting.
#include "kestrel/value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/memory.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "geometry/styles.h"
#include "tests/support/testsupport.h"

namespace {

// Builds value cells of many types and checks what conversion, assignment, comparison and
// formatting make of them. The small helpers produce cells from plain C++ values, and Text turns a
// cell back into a string for checks and failure messages. Most tests walk a table of cases; cells
// that hold a block of memory are released with FreeValue after use. The error queue is shared
// between tests, so a test that checks message ids clears it beforehand. The number separators are
// shared settings too.
ValueCell Str(const char* text) {
    ValueCell c{};
    MakeValue(&c, kValString, text);
    return c;
}
// The type comes first here but second in MakeNumberValue, which wants the number before it.
ValueCell Num(int type, double x) {
    ValueCell c{};
    MakeNumberValue(x, type, &c);
    return c;
}
ValueCell Logical(int v) {
    ValueCell c{};
    MakeValue(&c, kValLogical, v);
    return c;
}
// The parts are narrowed to 16 and 8 bits without a check, so Date(0, 0, 0) can be built; the
// truth test uses it as the empty date.
ValueCell Date(int y, int m, int d) {
    ValueCell c{};
    DateRec r{static_cast<std::int16_t>(y), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
    MakeValue(&c, kValDate, &r);
    return c;
}
// Longer texts are cut to the 300 byte buffer. A precision of -1 asks for no fixed number of
// decimals.
std::string Text(const ValueCell& c, int precision = -1) {
    char buf[300];
    ValueToPlainText(&c, buf, sizeof buf, precision);
    return buf;
}

}  // namespace

TEST(ValueCell, PenWidthZeroOrTenBecomesSolidOnePixelUnlessHollow) {
    // Pattern 1 is the hollow one: {10, 2} comes back with width 1, while {10, 1} keeps its 10.
    // {3, 5} passes through unchanged.
    struct Case {
        double width, pattern;
        int wantWidth, wantPattern;
    } cases[] = {{0, 2, 1, 2}, {0, 1, 0, 1}, {10, 2, 1, 2}, {10, 1, 10, 1}, {3, 5, 3, 5}};
    for (const auto& k : cases) {
        ValueCell c{};
        // What follows the type depends on it: for a pen, width and pattern go in as doubles and
        // the colour as an integer. Keep literals in that form, as in 2.0 rather than 2.
        ASSERT_EQ(MakeValue(&c, kValPen, k.width, k.pattern, 0xFF0000), 1);
        PenStyle pen{};
        ASSERT_EQ(GetPenOfValue(&c, &pen), 1);
        EXPECT_EQ(pen.width, k.wantWidth) << k.width << "," << k.pattern;
        EXPECT_EQ(static_cast<int>(pen.pattern), k.wantPattern);
        FreeValue(&c);
    }
}

TEST(ValueCell, StyleRangeChecksReportTheOffendingNumber) {
    ErrClear();
    ValueCell c{};
    // A queued message is not queued twice: read the queue after each call.
    EXPECT_EQ(MakeValue(&c, kValPen, 2048.0, 2.0, 0), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "465");
    // A width within range is still refused when it is not a whole number.
    EXPECT_EQ(MakeValue(&c, kValPen, 1.5, 2.0, 0), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "465");
    EXPECT_EQ(MakeValue(&c, kValBrush, 0.0, 0, 0), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "465");
    EXPECT_EQ(MakeValue(&c, kValSymbol, 0, 35.0, 0, 241.0), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "465");
    // The refused calls left no block in the cell, so there is nothing to free.
    EXPECT_EQ(c.ptr, nullptr);
    ErrEntryView e{};
    // Fails once more on purpose, to have an entry to look at. Its first text is the refused
    // number written without decimals, 2048 for 2048.0.
    MakeValue(&c, kValPen, 2048.0, 2.0, 0);
    ASSERT_EQ(ErrGetEntry(0, &e), 1);
    EXPECT_STREQ(e.text1, "2048");
    ErrClear();
}

TEST(ValueCell, TransparentBrushPrintsTwoNumbersAndCopiesItsFlag) {
    ValueCell b{};
    // A background of -1 makes the brush transparent, and its text then leaves the third number
    // out.
    ASSERT_EQ(MakeValue(&b, kValBrush, 2.0, 255, -1), 1);
    EXPECT_EQ(Text(b), "Brush (2, 255)");
    ValueCell copy{};
    ASSERT_EQ(CopyValue(&copy, &b), 1);
    BrushStyle s{};
    ASSERT_EQ(GetBrushOfValue(&copy, &s), 1);
    EXPECT_EQ(s.transparent, 1);
    // The copy has a block of its own, so both cells must be freed.
    EXPECT_NE(copy.ptr, b.ptr);
    ValueCell opaque{};
    ASSERT_EQ(MakeValue(&opaque, kValBrush, 2.0, 255, 16777215), 1);
    EXPECT_EQ(Text(opaque), "Brush (2, 255, 16777215)");
    FreeValue(&b);
    FreeValue(&copy);
    FreeValue(&opaque);
}

TEST(ValueCell, SniffTextTypeTable) {
    // A leading zero keeps "01234" a string, as a number would lose it, yet "0" alone is a number.
    // 40000 is past the 16-bit limit of 32767 and becomes an integer. The largest integer is
    // 2147483646; 2147483647 already turns into a float. Blanks around a number do not matter, but
    // trailing letters make it a string.
    struct Case {
        const char* text;
        int type;
    } cases[] = {{"01234", kValString},       {"1234", kValSmallInt},   {"40000", kValInteger},
                 {"1.5", kValFloat},          {"", kValNone},           {"   ", kValNone},
                 {"0", kValSmallInt},         {"-32767", kValSmallInt}, {"2147483647", kValFloat},
                 {"2147483646", kValInteger}, {"abc", kValString},      {"1e3", kValFloat},
                 {" 12 ", kValSmallInt},      {"12abc", kValString}};
    for (const auto& k : cases) EXPECT_EQ(SniffTextType(k.text), k.type) << "'" << k.text << "'";
}

TEST(ValueCell, ConversionsTable) {
    ErrClear();
    // Success is kept apart for the two conversions because they differ: an empty text fails as a
    // double but gives 0 as an integer.
    struct Case {
        ValueCell v;
        double dbl;
        std::int32_t lng;
        int okDouble, okInt;
    };
    // Text and numbers reach an integer by different ways: "42.5" loses its fraction and gives 42,
    // while the float 2.5 is rounded to 3. A date becomes year * 10000 + month * 100 + day, so 29
    // February 2024 is 20240229.
    Case cases[] = {
        {Str("  42.5 "), 42.5, 42, 1, 1},  // the integer part of the text
        {Str("17"), 17, 17, 1, 1},
        {Str(""), 0, 0, 0, 1},                // an empty text is 0 as an integer
        {Num(kValFloat, 2.5), 2.5, 3, 1, 1},  // halves away from zero
        {Num(kValFloat, -2.5), -2.5, -3, 1, 1},
        {Num(kValSmallInt, -7), -7, -7, 1, 1},
        {Date(2024, 2, 29), 20240229, 20240229, 1, 1},
        {Str("x"), 0, 0, 0, 0},
    };
    for (auto& k : cases) {
        double d = -1;
        std::int32_t n = -1;
        EXPECT_EQ(ValueToDouble(&k.v, &d), k.okDouble) << Text(k.v);
        // The output is compared only after success; the table makes no promise about it on
        // failure.
        if (k.okDouble) {
            EXPECT_DOUBLE_EQ(d, k.dbl) << Text(k.v);
        }
        EXPECT_EQ(ValueToInt(&k.v, &n), k.okInt) << Text(k.v);
        if (k.okInt) {
            EXPECT_EQ(n, k.lng) << Text(k.v);
        }
        FreeValue(&k.v);
    }
    // The failing rows may have queued messages, which must not reach the next test.
    ErrClear();
}

TEST(ValueCell, IntegerRangeFailuresReport471) {
    ErrClear();
    // 3e9 is above 2147483647, the largest 32-bit integer, and 40000 below is above 32767, the
    // largest 16-bit one. Both report the same id.
    ValueCell big = Num(kValFloat, 3e9);
    std::int32_t n = 0;
    EXPECT_EQ(ValueToInt(&big, &n), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "471");
    ValueCell mid = Num(kValInteger, 40000);
    std::int16_t s = 0;
    EXPECT_EQ(ValueToSmallInt(&mid, &s), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "471");
}

TEST(ValueCell, DatesFromTextAndNumbers) {
    ErrClear();
    // Eight digits are read as year, month and day: 2024, 03, 15.
    ValueCell t = Str("20240315");
    DateRec d{};
    ASSERT_EQ(ValueToDate(&t, &d), 1);
    EXPECT_EQ(d.year, 2024);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 15);
    ValueCell n = Num(kValFloat, 19991231);
    ASSERT_EQ(ValueToDate(&n, &d), 1);
    EXPECT_EQ(DateToNumber(d), 19991231);
    ValueCell bad = Str("not a date");
    EXPECT_EQ(ValueToDate(&bad, &d), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "854");
    // An empty text is no error but gives the zero date. d still holds 31 December 1999 here, so
    // month 0 shows that it was overwritten.
    ValueCell empty = Str("");
    ASSERT_EQ(ValueToDate(&empty, &d), 1);
    EXPECT_EQ(d.month, 0);
    FreeValue(&t);
    FreeValue(&bad);
    FreeValue(&empty);
}

TEST(ValueCell, TruthTable) {
    // A text is true as soon as it has one character, even a blank, and a number when it is not
    // zero.
    struct Case {
        ValueCell v;
        int truth;
    } cases[] = {{Date(0, 0, 0), 0},        {Str(" "), 1},        {Str(""), 0}, {Num(kValFloat, 0.0), 0},
                 {Num(kValInteger, -1), 1}, {Date(2000, 1, 1), 1}};
    for (auto& k : cases) {
        EXPECT_EQ(ValueIsTrue(&k.v), k.truth) << Text(k.v);
        FreeValue(&k.v);
    }
    ValueCell y = Str("yes"), f = Str("false");
    // ValueToLogical reads the word itself, so "false" gives 0 although the text is not empty.
    EXPECT_EQ(ValueToLogical(&y), 1);
    EXPECT_EQ(ValueToLogical(&f), 0);
    FreeValue(&y);
    FreeValue(&f);
}

TEST(ValueCell, CharCellsKeepTheirWidth) {
    ValueCell c{};
    ASSERT_EQ(InitValueString(&c, kValChar, 10), 1);
    // Freeing drops the block but leaves the width in extra, so the storage size is still 10 with
    // a null ptr. The cell needs InitValueString again before it can take text.
    FreeValue(&c);
    EXPECT_EQ(c.extra, 10);
    EXPECT_EQ(c.ptr, nullptr);
    EXPECT_EQ(ValueStorageSize(&c), 10);
    ASSERT_EQ(InitValueString(&c, kValChar, 10), 1);
    ValueCell s = Str("abc");
    // Shorter text is padded to the width: "abc" and seven blanks.
    ASSERT_EQ(AssignValue(&c, &s), 1);
    EXPECT_STREQ(ValueText(&c), "abc       ");
    // Clearing fills the cell with blanks instead of making the text empty, so the width stays.
    ClearValue(&c);
    EXPECT_STREQ(ValueText(&c), "          ");
    FreeValue(&c);
    FreeValue(&s);
}

TEST(ValueCell, NumberAssignedToShortCharIsCut) {
    ValueCell c{};
    ASSERT_EQ(InitValueString(&c, kValChar, 3), 1);
    ValueCell x = Num(kValFloat, 3.75);
    // The number is written as "3.75" and cut after three characters; it is not rounded to 3.8.
    ASSERT_EQ(AssignValue(&c, &x), 1);
    EXPECT_STREQ(ValueText(&c), "3.7");
    FreeValue(&c);
}

TEST(ValueCell, AssignToStringStaysInsideItsBlockUnlessGrown) {
    ValueCell target{};
    ASSERT_EQ(InitValueString(&target, kValString, 4), 1);
    ValueCell src = Str(std::string(500, 'x').c_str());
    // The cut is silent: the call returns 1 although most of the 500 characters are lost.
    ASSERT_EQ(AssignValue(&target, &src), 1);
    // Never more than the block holds.
    MemHandle h = target.ptr;
    // The length must be strictly less than the block size, as the terminating zero needs a byte
    // too.
    EXPECT_LT(std::strlen(ValueText(&target)), GetHandleSize(&h));
    // Growing may replace the block, so h is not used after this call.
    ASSERT_EQ(AssignValueGrow(&target, &src), 1);
    EXPECT_EQ(std::strlen(ValueText(&target)), 500u);
    ValueCell n = Num(kValInteger, 12345);
    ASSERT_EQ(AssignValueGrow(&target, &n), 1);
    EXPECT_STREQ(ValueText(&target), "12345");
    FreeValue(&target);
    FreeValue(&src);
}

TEST(ValueCell, AssignAcrossIncompatibleTypesClearsAndReports854) {
    ErrClear();
    ValueCell pen{};
    ASSERT_EQ(MakeValue(&pen, kValPen, 1.0, 2.0, 0), 1);
    ValueCell s = Str("Pen");
    // A failed assignment does not leave the target as it was: the pen is gone and ptr is null, so
    // the cell needs no FreeValue.
    EXPECT_EQ(AssignValue(&pen, &s), 0);
    EXPECT_EQ(pen.ptr, nullptr);
    EXPECT_EQ(OrvTestQueuedIds(), "854");
    FreeValue(&s);
}

TEST(ValueCell, BorrowedTextIsReadButNeverFreed) {
    MemHandle h = nullptr;
    char* buf = nullptr;
    ASSERT_EQ(AllocHandle(32, &h, &buf), 1);
    std::strcpy(buf, "ab");
    // The text starts at offset 8, behind another one at offset 0; a cell that ignored its offset
    // would read "ab".
    std::strcpy(buf + 8, "field");
    ValueCell c{};
    c.type = kValString;
    ValueSetStringRef(&c, buf, 8);
    EXPECT_STREQ(ValueText(&c), "field");
    ValueCell copy{};
    ASSERT_EQ(CopyValue(&copy, &c), 1);
    // The copy carries -1 in extra rather than an offset into the buffer, and it is freed
    // separately.
    EXPECT_EQ(copy.extra, -1);
    FreeValue(&c);  // borrowed: the buffer stays
    EXPECT_STREQ(buf + 8, "field");
    FreeValue(&copy);
    // The test allocated the buffer and must release it itself, after the last cell that reads
    // from it.
    FreeHandle(&h);
}

TEST(ValueCell, MemoCopiesAreDeep) {
    ValueCell m{};
    ASSERT_EQ(InitValueString(&m, kValMemo, 8), 1);
    // A memo cell's ptr is plain memory and can be written directly, unlike the handle in a string
    // cell. "note" with its zero takes 5 bytes of the 8 asked for.
    std::strcpy(static_cast<char*>(m.ptr), "note");
    ValueCell copy{};
    ASSERT_EQ(CopyValue(&copy, &m), 1);
    EXPECT_NE(copy.ptr, m.ptr);
    EXPECT_STREQ(ValueText(&copy), "note");
    FreeValue(&m);
    FreeValue(&copy);
}

TEST(ValueCell, CompareValuesRules) {
    ErrClear();
    // Floating-point numbers match when they differ by a few last-place steps: 0.1 + 0.2 is one
    // step above 0.3, and 2.0 + 8e-16 is two steps above 2, yet both pairs are equal. 1.0 + 4e-15
    // is 18 steps away and counts as greater. 1.0 + 1e-16 is stored as exactly 1, so that row
    // needs no tolerance.
    struct Case {
        ValueCell a, b;
        int ok, result;
    } cases[] = {
        {Date(2024, 1, 2), Str("20240102"), 1, 0},
        {Date(2024, 1, 2), Str("20231231"), 1, 1},
        {Num(kValInteger, 3), Num(kValSmallInt, 4), 1, -1},
        {Num(kValDecimal, 0.1 + 0.2), Num(kValFloat, 0.3), 1, 0},
        {Num(kValFloat, 1.0 + 1e-16), Num(kValInteger, 1), 1, 0},
        {Num(kValFloat, 1 - 1e-16), Num(kValInteger, 1), 1, -1},  // the double below 1 has another exponent
        {Num(kValFloat, 1.0), Num(kValFloat, 1.0 + 4e-15), 1, -1},
        {Num(kValFloat, 2.0), Num(kValDecimal, 2.0 + 8e-16), 1, 0},
        {Num(kValFloat, 0.0), Num(kValFloat, 1e-300), 1, -1},
        {Str("abc"), Str("abd"), 1, -1},
        {Logical(1), Str("x"), 1, 0},
        {Date(2024, 1, 2), Num(kValInteger, 20240102), 0, -2},
    };
    for (auto& k : cases) {
        // Starts at 99, a value no row expects, so the -2 of the last row shows that the result is
        // written even when the types cannot be compared.
        int r = 99;
        EXPECT_EQ(CompareValues(&k.a, &k.b, &r, 0), k.ok) << Text(k.a) << " vs " << Text(k.b);
        EXPECT_EQ(r, k.result) << Text(k.a) << " vs " << Text(k.b);
        FreeValue(&k.a);
        FreeValue(&k.b);
    }
    // The last argument was 0 in the loop, so the failing pair queued nothing. With 1, the same
    // kind of pair reports 906.
    EXPECT_EQ(OrvTestQueuedIds(), "");
    ValueCell d = Date(2024, 1, 2), n = Num(kValFloat, 1);
    int r = 0;
    EXPECT_EQ(CompareValues(&d, &n, &r, 1), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "906");
    EXPECT_EQ(CompareValues(&d, &n, nullptr, 0), 0);
}

TEST(ValueCell, KeyComparisonPutsAPrefixFirst) {
    ValueCell a = Str("ab"), b = Str("abc");
    int r = 0;
    // The first two characters are equal, so length decides. The call is repeated with the cells
    // swapped to check that the sign turns round.
    ASSERT_EQ(CompareKeyValues(&a, &b, &r, 0), 1);
    EXPECT_EQ(r, -1);
    ASSERT_EQ(CompareKeyValues(&b, &a, &r, 0), 1);
    EXPECT_EQ(r, 1);
    FreeValue(&a);
    FreeValue(&b);
}

TEST(ValueCell, NumberFormats) {
    char buf[64];
    struct Case {
        double x;
        const char* autoText;
    } cases[] = {{0, "0"}, {123456.789, "123456.79"}, {1e20, "1e+20"}, {2.5, "2.5"}, {-0.125, "-0.125"}};
    for (const auto& k : cases) {
        // The automatic format keeps eight significant digits here, so 123456.789 loses its last
        // decimal and is rounded to 123456.79.
        FormatNumberAuto(k.x, buf, sizeof buf, 0);
        EXPECT_STREQ(buf, k.autoText);
    }
    FormatDoubleTrimmed(2.5, buf, sizeof buf);
    EXPECT_STREQ(buf, "2.5");
    FormatDoubleTrimmed(3.0, buf, sizeof buf);
    EXPECT_STREQ(buf, "3");
    // One third comes out with 14 decimals.
    FormatNumber14(1.0 / 3.0, buf, sizeof buf, 0);
    EXPECT_STREQ(buf, "0.33333333333333");
}

TEST(ValueCell, TextsOfEachType) {
    // Cells and expected texts are matched by position, and the loop runs to a fixed 6, so a new
    // entry means changing both arrays and the bound.
    ValueCell cases[] = {
        Num(kValDecimal, 1.5), Num(kValInteger, -12), Num(kValSmallInt, 7), Date(2024, 3, 5), Logical(1),
        Str("plain")};
    const char* want[] = {"1.5", "-12", "7", "20240305", "T", "plain"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Text(cases[i]), want[i]);
        FreeValue(&cases[i]);
    }
    ValueCell d = Num(kValDecimal, 2.0);
    EXPECT_EQ(Text(d, 2), "2.00");
    char small[4];
    ValueCell s = Str("longer text");
    // Four bytes hold three characters and the terminating zero, so the text is cut to "lon".
    ValueToPlainText(&s, small, sizeof small, -1);
    EXPECT_STREQ(small, "lon");
    FreeValue(&s);
}

TEST(ValueCell, LocalisedNumbersAndBack) {
    // Sets the decimal mark to a comma and the thousands mark to a point. The functions below take
    // no marks as arguments but read these settings.
    LocSetValues(',', '.', 3, '/', 1);
    char text[32] = "1234567.5";
    LocalizeNumberText(text, sizeof text);
    EXPECT_STREQ(text, "1.234.567,5");
    DelocalizeNumberText(text);
    EXPECT_STREQ(text, "1234567.5");
    // Nine bytes leave room for eight characters. Marks go in from the right, so "1234.567" just
    // fits, while "1.234.567" would need a tenth byte for the zero.
    char tight[9] = "1234567";
    LocalizeNumberText(tight, sizeof tight);  // room for one mark only
    EXPECT_STREQ(tight, "1234.567");
    // These settings stay in force after the test, for whatever runs next in the same process.
    LocSetValues('.', ',', 3, '/', 0);
    char plain[32] = "-1234.25";
    LocalizeNumberText(plain, sizeof plain);
    EXPECT_STREQ(plain, "-1,234.25");
}

TEST(ValueCell, DateDigitOrders) {
    DateRec d{2024, 3, 5};
    char buf[16];
    // Order 0 is month, day, year; 1 is day, month, year; 2 is year, month, day; 5 is year, day,
    // month. Order 3 gives an empty text, and a separator of 0 joins the digits directly.
    struct Case {
        int order;
        char sep;
        const char* text;
    } cases[] = {{0, '/', "03/05/2024"}, {1, '.', "05.03.2024"}, {2, '-', "2024-03-05"},
                 {5, '/', "2024/05/03"}, {2, 0, "20240305"},     {3, '/', ""}};
    for (const auto& k : cases) {
        FormatDateDigits(buf, d, k.order, k.sep);
        EXPECT_STREQ(buf, k.text) << k.order;
    }
}

TEST(ValueCell, ParseValueIntoEachType) {
    ValueCell c{};
    // The fourth argument is the number of decimals: with 2, 3.14159 is stored as 3.14.
    ASSERT_EQ(ParseValue("3.14159", kValDecimal, 0, 2, 1, &c), 1);
    EXPECT_DOUBLE_EQ(c.num, 3.14);
    ASSERT_EQ(ParseValue("yes", kValLogical, 0, 0, 1, &c), 1);
    EXPECT_EQ(c.logical, 1);
    ASSERT_EQ(ParseValue("hello", kValChar, 8, 0, 1, &c), 1);
    EXPECT_STREQ(ValueText(&c), "hello   ");
    // With the fifth argument 0, the cell keeps what it was set up with in the call before, so the
    // text is cut to eight characters.
    ASSERT_EQ(ParseValue("toolongtext", kValChar, 0, 0, 0, &c), 1);  // keeps width 8
    EXPECT_STREQ(ValueText(&c), "toolongt");
    FreeValue(&c);
    // The literal type is only a request: the finished cell is an ordinary kValString, cut to the
    // width of 3.
    ASSERT_EQ(ParseValue("abcdef", kValStringLit, 3, 0, 1, &c), 1);
    EXPECT_EQ(c.type, kValString);
    EXPECT_STREQ(ValueText(&c), "abc");
    FreeValue(&c);
}

TEST(ValueCell, ObjectValuesAreDeepCopiesWithTheirCoordinateSystem) {
    MemHandle h = nullptr;
    MapObject* point = nullptr;
    ASSERT_EQ(NewMapObject(&h, &point, kObjPoint, 0), 1);
    point->u.point.x = 5;
    point->u.point.y = 7;
    ValueCell a{};
    // The cell takes its own copy of the point and keeps the coordinate system number, 3, in
    // extra. The original still belongs to h.
    ASSERT_EQ(MakeObjectValue(point, 3, &a), 1);
    ASSERT_NE(a.ptr, nullptr);
    EXPECT_NE(a.ptr, static_cast<void*>(point));
    EXPECT_EQ(a.extra, 3);
    EXPECT_EQ(ValueIsTrue(&a), 1);
    ValueCell b{};
    ASSERT_EQ(CopyValue(&b, &a), 1);
    EXPECT_NE(b.ptr, a.ptr);
    EXPECT_EQ(static_cast<MapObject*>(b.ptr)->u.point.y, 7);
    EXPECT_EQ(b.extra, 3);
    EXPECT_GE(ValueSizeBytes(&b), 224u);
    // Only another object (or a reference) can be assigned to an object.
    ErrClear();
    ValueCell n = Num(kValFloat, 1);
    // The refused number costs b its object, but the emptied cell can take one again, as the next
    // assignment shows.
    EXPECT_EQ(AssignValue(&b, &n), 0);
    EXPECT_EQ(b.ptr, nullptr);
    EXPECT_EQ(OrvTestQueuedIds(), "854");
    ASSERT_EQ(AssignValue(&b, &a), 1);
    EXPECT_NE(b.ptr, nullptr);
    FreeValue(&a);
    FreeValue(&b);
    FreeMapObject(&h);
    ValueCell none{};
    // A null object is accepted and gives a cell that counts as false.
    ASSERT_EQ(MakeObjectValue(nullptr, 0, &none), 1);
    EXPECT_EQ(ValueIsTrue(&none), 0);
}
