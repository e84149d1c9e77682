// The theme record and its parts as the map drawing, the legends and the
// statement text read them: entries, defaults by kind, legend texts and
// number formats, ramps and the style an entry makes of an object's own,
// which entry a value falls in, and the sizes of charts and symbols.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "geometry/mapobject.h"
#include "res/msgids.h"
#include "tests/themes/themetables.h"
#include "themes/theme.h"
#include "themes/thmcharts.h"
#include "themes/thmclass.h"
#include "themes/thmlegend.h"
#include "themes/thmranges.h"
#include "themes/thmstyles.h"

namespace {

// Checks the theme record through its own functions, without drawing anything: a test makes a
// theme of one kind, fills entries, slots or styles, calls one operation and reads the result
// back. Some tests bind expressions over a small table first; others write fields of the record
// directly to reach a state without a table. Entries count from 1 and entry 0 stands apart, while
// expression slots and ramp cells count from 0. Ranges builds a theme with given bounds, and Cells
// holds and frees what a ramp returns. Tests that alter the default font or paper unit put the old
// one back.
ValueCell Number(double x) {
    ValueCell c{};
    MakeNumberValue(x, kValFloat, &c);
    return c;
}

// Packs a colour as 0xRRGGBB, so (100, 0, 0) is 0x640000. The parts are not masked and must lie in
// 0 to 255, or they would run into the next channel.
std::uint32_t ThmRecRgb(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
           static_cast<std::uint32_t>(b);
}

// ---- the record ------------------------------------------------------------------

TEST(ThemeRecord, EveryKindStartsWithItsEntriesAndSlots) {
    ThemeHolder density(ThmNewDensity());
    ASSERT_NE(nullptr, density.t);
    // The raw count leaves out entry 0, whereas ThmEntryCount gives 1 for this theme although
    // nothing has been allocated.
    EXPECT_EQ(0, ThmEntryCountRaw(density.t));
    EXPECT_EQ(1, ThmEntryCount(density.t));  // entry 0 is still there
    EXPECT_NE(nullptr, ThmEntryAt(density.t, 0));
    EXPECT_EQ(1, ThmExprCount(density.t));

    ThemeHolder graduated(ThmNewGraduated());
    EXPECT_EQ(6, ThmEntryCountRaw(graduated.t));
    // The loop runs from 0 to 6 inclusive: entry 0 and the six counted ones.
    for (int i = 0; i <= 6; ++i) EXPECT_EQ(0u, ThmEntryAt(graduated.t, i)->flags) << i;
    ThmGraduatedDefaults(graduated.t);
    ThmSetChartSizeMode(graduated.t, 0, kThmSizeSqrt);
    ThmRecomputeDefaults(graduated.t, 0);
    // Once the defaults are set and the size mode is a square root, recomputing brings the six
    // entries down to one.
    EXPECT_EQ(1, ThmEntryCountRaw(graduated.t));

    ThemeHolder pie(ThmNewPie());
    // A pie has no expression slots until some are bound, unlike the density theme above, which
    // starts with one.
    EXPECT_EQ(0, ThmExprCount(pie.t));
    EXPECT_TRUE(ThmPieClockwise(pie.t));
    EXPECT_EQ(180, ThmPieAngle(pie.t));
    int h = 0, v = 0;
    ThmChartPosition(pie.t, &h, &v);
    EXPECT_EQ(3, h);
    EXPECT_EQ(3, v);
}

TEST(ThemeRecord, TextsAreBoundedAndIgnoreValuesComeAndGo) {
    ThemeHolder t(ThmNewRanges());
    const std::string title(300, 'x');
    ThmSetLegendTitle(t.t, title.c_str(), 1);
    // The buffer is larger than the 300-character title, so the cut to 255 comes from the record
    // and not from reading it back.
    char got[400];
    EXPECT_TRUE(ThmLegendTitle(t.t, got, sizeof got));
    EXPECT_EQ(255u, std::strlen(got));

    ASSERT_TRUE(ThmSetIgnoreValue(t.t, 5, 1));
    EXPECT_TRUE(ThmHasIgnoreValue(t.t));
    EXPECT_EQ(5, ThmIgnoreValue(t.t));
    // The last argument sets the value with 1 and removes it with 0. Removal has to reset the
    // cell's type as well, which is checked below.
    ASSERT_TRUE(ThmSetIgnoreValue(t.t, 5, 0));
    EXPECT_FALSE(ThmHasIgnoreValue(t.t));
    EXPECT_EQ(kValNone, t->s.ignore.type);

    EXPECT_EQ(0, ThmDominantClass(t.t));  // no table, no class
}

TEST(ThemeRecord, ExpressionTextsAndValueTexts) {
    TableRec* table = ThemeTestTable("Texts", {1, 2});
    ASSERT_NE(nullptr, table);
    ThemeHolder t(ThmNewRanges());
    ASSERT_TRUE(ThemeTestBind(t.t, table, {"V * 2"}));
    char text[100];
    ASSERT_TRUE(ThmGetExprTextFor(t.t, 3, text, sizeof text, nullptr));  // a ranges theme reads slot 0
    // The text comes back without the spaces it was bound with, so comparisons must use the
    // compact form.
    EXPECT_STREQ("V*2", text);

    ValueCell quoted{};
    MakeValue(&quoted, kValString, "say \"hi\"");
    char out[64];
    ThmValueText(&quoted, out, sizeof out);
    // A string value is put in quotes and each quote inside it is doubled: say "hi" becomes "say
    // ""hi""".
    EXPECT_STREQ("\"say \"\"hi\"\"\"", out);
    FreeValue(&quoted);
    ValueCell n = Number(0.1);
    ThmValueText(&n, out, sizeof out);
    // A number appears in its short form, not as the seventeen digits 0.10000000000000001.
    EXPECT_STREQ("0.1", out);
    RunText("Close Table Texts\n");
}

TEST(ThemeRecord, ExpressionSlotsShrinkWithTheirTexts) {
    TableRec* table = ThemeTestTable("Slots", {1});
    ASSERT_NE(nullptr, table);
    ThemeHolder t(ThmNewBar());
    ASSERT_TRUE(ThemeTestBind(t.t, table, {"V", "W", "V + W"}));
    ASSERT_EQ(3, ThmExprCount(t.t));
    // Reducing the count keeps the first slots and clears those beyond it, so slot 0 stays set
    // while slot 1 no longer is.
    ASSERT_TRUE(ThmSetExprCount(t.t, 1));
    EXPECT_EQ(1, ThmExprCount(t.t));
    EXPECT_TRUE(ThmExprIsSet(t.t, 0));
    EXPECT_FALSE(ThmExprIsSet(t.t, 1));
    RunText("Close Table Slots\n");
}

TEST(ThemeRecord, ResizingKeepsTheTurningPointInside) {
    struct Case {
        std::int32_t n, index;
        int inflectAfter;
        std::int32_t indexAfter;
    };
    // The turning point has to lie strictly between the first and last entry. With 10 entries
    // index 1 moves up to 2, with 4 entries index 7 moves down to 3, and index 3 of 6 stays. Two
    // entries have nothing between them, so it is switched off and its index becomes 0.
    const Case cases[] = {{2, 1, 0, 0}, {10, 1, 1, 2}, {4, 7, 1, 3}, {6, 3, 1, 3}};
    for (const Case& c : cases) {
        ThemeHolder t(ThmNewRanges());
        ThmSetStyleVariation(t.t, 1, 0, 1, c.index);
        ASSERT_TRUE(ThmResizeEntries(t.t, c.n));
        int inflect = 0;
        std::int32_t index = 0;
        ThmGetStyleVariation(t.t, nullptr, nullptr, &inflect, &index);
        EXPECT_EQ(c.inflectAfter, inflect) << c.n << " " << c.index;
        EXPECT_EQ(c.indexAfter, index) << c.n << " " << c.index;
    }
}

TEST(ThemeRecord, LegendFontsAreOneSmallerButNeverBelowEight) {
    // The smaller fonts lose one point but stop at 8: 12 gives 11, 9 gives 8, 8 stays, and 7 is
    // raised to 8. The title font keeps the size it was given.
    const struct { int font, small; } cases[] = {{9, 8}, {7, 8}, {12, 11}, {8, 8}};
    // Copied by value, because the setter in the loop changes the default this pointer leads to.
    const FontStyle saved = *ThmDefaultLegendFont();
    for (const auto& c : cases) {
        FontStyle f = saved;
        f.pointSize = static_cast<std::int16_t>(c.font);
        ThmSetDefaultLegendFont(&f);
        ThemeHolder t(ThmNewRanges());
        ThmRangesDefaults(t.t);
        EXPECT_EQ(c.font, t->titleFont.pointSize);
        EXPECT_EQ(c.small, t->subtitleFont.pointSize) << c.font;
        EXPECT_EQ(c.small, t->rangesFont.pointSize) << c.font;
    }
    // The default is shared by themes made later, so leaving the last case in place would alter
    // other tests.
    ThmSetDefaultLegendFont(&saved);
}

TEST(ThemeRecord, ChartSizesFollowThePaperUnit) {
    // The paper unit is not part of a theme record, so it is kept here and restored after the
    // loop.
    const std::int16_t saved = ThmPaperUnit();
    const struct {
        int unit;
        double size;
    } cases[] = {{11, 72}, {12, 6}, {5, 20}, {6, 2}, {2, 1}};
    for (const auto& c : cases) {
        ThmSetPaperUnit(c.unit);
        double size = 0;
        std::int16_t unit = 0;
        // Size and unit come back as a pair: the number means nothing without the unit, and the
        // unit must be the one just set.
        ThmDefaultChartSize(&size, &unit);
        EXPECT_EQ(c.unit, unit);
        EXPECT_NEAR(c.size, size, 1e-9) << c.unit;
    }
    ThmSetPaperUnit(saved);
}

TEST(ThemeRecord, EntriesOutOfRangeAreMendedFromTheBaseStyles) {
    ThemeHolder t(ThmNewRanges());
    ASSERT_TRUE(ThmAllocEntries(t.t, 2));
    for (int size : {0, 241}) {
        ThmEntryAt(t.t, 1)->styles.symbol.size = static_cast<std::int16_t>(size);
        // Asking again for the same count of 2 must still look through the existing entries and
        // replace a symbol size outside the limits with that of the base symbol.
        ASSERT_TRUE(ThmAllocEntries(t.t, 2));
        EXPECT_EQ(t->s.baseSymbol.size, ThmEntryAt(t.t, 1)->styles.symbol.size) << size;
    }
}

// ---- classification ----------------------------------------------------------

struct Ranges {
    // The theme is made before the constructor body runs, so the body can allocate entries in it
    // straight away. In tests r.t is the holder and r.t.t the record itself.
    ThemeHolder t{ThmNewRanges()};
    explicit Ranges(std::initializer_list<std::pair<double, double>> bounds) {
        ThmAllocEntries(t.t, static_cast<std::int32_t>(bounds.size()));
        int i = 0;
        // The index goes up before it is used, so the first pair lands in entry 1 and entry 0 is
        // left alone.
        for (auto [lo, hi] : bounds) ThmSetEntryBounds(t.t, ++i, lo, hi);
    }
};

TEST(ThemeClassify, ValuesFindTheirRange) {
    Ranges r({{0, 10}, {10, 20}, {20, 30}});
    const struct {
        double x;
        // Entry 0 means that no range holds the value. A shared bound belongs to the upper range,
        // so 10 gives entry 2, but the last range includes its high, so 30 gives entry 3 and
        // 30.001 gives 0.
        std::int32_t entry;
    } cases[] = {{-1, 0}, {0, 1}, {5, 1}, {10, 2}, {19.999, 2}, {20, 3}, {30, 3}, {30.001, 0}};
    for (const auto& c : cases) {
        ValueCell v = Number(c.x);
        // The same values go through both search modes, which must agree at every bound.
        EXPECT_EQ(c.entry, ThmFindEntry(r.t->s.entries, 3, &v, 0)) << c.x;
        EXPECT_EQ(c.entry, ThmFindEntry(r.t->s.entries, 3, &v, 1)) << c.x << " linear";
    }
}

TEST(ThemeClassify, SortingSwapsReversedBoundsAndKeepsEqualEntriesInOrder) {
    // The first entry has its bounds reversed: sorting turns it into 10 to 20 and moves it to the
    // end. The other two are equal, so only their texts show whether their order was kept.
    Ranges r({{20, 10}, {0, 5}, {0, 5}});
    ThmEntrySetLegendText(r.t.t, 2, "first", 1);
    ThmEntrySetLegendText(r.t.t, 3, "second", 1);
    ThmSortEntries(r.t.t);
    double lo = 0, hi = 0;
    ThmEntryRange(r.t.t, 3, &lo, &hi);
    EXPECT_EQ(10, lo);
    EXPECT_EQ(20, hi);
    EXPECT_STREQ("first", ThmEntryLegendTextGet(r.t.t, 1));
    EXPECT_STREQ("second", ThmEntryLegendTextGet(r.t.t, 2));
}

TEST(ThemeClassify, RecountLeavesIgnoredValuesOutOfEveryEntry) {
    TableRec* table = ThemeTestTable("Counted", {0, 0, 3, 5, 12, 0});
    ASSERT_NE(nullptr, table);
    Ranges r({{0, 10}, {10, 20}});
    ASSERT_TRUE(ThemeTestBind(r.t.t, table, {"V"}));
    ThmSetLegendCount(r.t.t, 1);
    ThmSetIgnoreValue(r.t.t, 0, 1);
    r.t->s.recount = 1;
    ASSERT_TRUE(ThmRecountEntries(r.t.t));
    // Of the six rows the three zeros are ignored, leaving 3 and 5 here and 12 in the next entry.
    // Counted normally the zeros would fall in this range and make it 5.
    EXPECT_EQ(2, ThmEntryAt(r.t.t, 1)->count);
    EXPECT_EQ(1, ThmEntryAt(r.t.t, 2)->count);
    EXPECT_EQ(0, ThmEntryAt(r.t.t, 0)->count);
    // The total covers only the rows that were classified, 2 + 1, and not the six in the table.
    EXPECT_EQ(3, r.t->s.rowTotal);
    RunText("Close Table Counted\n");
}

TEST(ThemeClassify, NaturalBreaksOnOneRangeChangeNothingButRounding) {
    const std::vector<double> values{1.2, 2.7, 3.1, 9.6};
    double lows[1] = {0}, highs[1] = {100};
    ASSERT_TRUE(ThmNaturalBreaksOver(values, 1, 1, lows, highs));
    // The results come from the data and not from the 0 and 100 passed in: the smallest value,
    // 1.2, goes down to 1 and the largest, 9.6, up to 10, by a step of 1.
    EXPECT_EQ(1, lows[0]);
    EXPECT_EQ(10, highs[0]);
}

TEST(ThemeClassify, NaturalBreaksMoveABoundaryOnlyWhenTheClassesGetTighter) {
    // Two tight groups: the boundary settles between them.
    const std::vector<double> values{1, 2, 3, 4, 50, 51, 52};
    double lows[2] = {0, 0}, highs[2] = {2, 52};
    ASSERT_TRUE(ThmNaturalBreaksOver(values, 2, 1, lows, highs));
    EXPECT_EQ(1, lows[0]);
    // The boundary starts at 2 and ends at 50, the first value of the upper group, since a high
    // bound belongs to the next class. That leaves 1 to 4 below it and 50 to 52 above.
    EXPECT_EQ(50, highs[0]);
    EXPECT_EQ(52, highs[1]);
    // Evenly spaced values: moving the middle boundary either way is no better, so it stays.
    const std::vector<double> even{1, 2, 3, 4};
    // With the boundary at 3 the classes {1, 2} and {3, 4} have squared deviations of 0.5 + 0.5 =
    // 1. Moving it to 2 or to 4 leaves one value alone and three together, which makes 2.
    double l2[2] = {0, 0}, h2[2] = {3, 4};
    ASSERT_TRUE(ThmNaturalBreaksOver(even, 2, 1, l2, h2));
    EXPECT_EQ(3, h2[0]);
}

// ---- legend texts --------------------------------------------------------------

TEST(ThemeLegend, DigitCounts) {
    // Trailing zeros of 1200 and leading zeros of 0.05 do not count. 12.5 and 1.05 give 4, one
    // more than their three significant digits, and a negative number gives 0.
    const struct {
        double x;
        int digits;
    } cases[] = {{1200, 2}, {0.05, 1}, {12.5, 4}, {1.05, 4}, {0.25, 2}, {-3, 0}, {7, 1}};
    for (const auto& c : cases) EXPECT_EQ(c.digits, ThmValueDigits(c.x)) << c.x;
}

TEST(ThemeLegend, LargeBoundsTakeENotation) {
    // Between 1e8, written in full, and 1e12 the text changes to e notation. Both ends of a range
    // are written in the same way.
    const struct {
        double lo, hi;
        const char* text;
    } cases[] = {{1e12, 2e12, "1e+12 to 2e+12"},
                 {1e8, 2e8, "100000000 to 200000000"},
                 {0.25, 12.5, "0.25 to 12.5"},
                 {-5, -2, "-5 to -2"}};
    for (const auto& c : cases) {
        Ranges r({{c.lo, c.hi}});
        ThmBuildLegendTexts(r.t.t, 0);
        EXPECT_STREQ(c.text, ThmEntryLegendTextGet(r.t.t, 1)) << c.lo;
    }
    Ranges sci({{0.25, 12.5}});
    // The digits of a legend are the larger need of its bounds: 0.25 takes 2 and 12.5 takes 4.
    EXPECT_EQ(4, ThmLegendDigits(sci.t.t, kThmRanges));
    Ranges negative({{-5, -2}});
    EXPECT_EQ(0, ThmLegendDigits(negative.t.t, kThmRanges));
    char text[32];
    ValueCell big = Number(-5e12);
    ValueFormatForLegend(&big, text, sizeof text, 0, 1);
    EXPECT_STREQ("-5e+12", text);  // no decimals with no digits
}

TEST(ThemeLegend, UserTextsSurviveUnlessForced) {
    Ranges r({{0, 10}});
    ThmEntrySetLegendText(r.t.t, 1, "Small", 1);
    ThmBuildLegendTexts(r.t.t, 0);
    EXPECT_STREQ("Small", ThmEntryLegendTextGet(r.t.t, 1));
    // With the second argument at 1 even a text set by the user is replaced by the one built from
    // the bounds; with 0, as above, it is kept.
    ThmBuildLegendTexts(r.t.t, 1);
    EXPECT_STREQ("0 to 10", ThmEntryLegendTextGet(r.t.t, 1));
}

TEST(ThemeLegend, LogicalValuesAlwaysRewriteTheirTwoTexts) {
    TableRec* table = ThemeTestTable("Truths", {1});
    ASSERT_NE(nullptr, table);
    ThemeHolder t(ThmNewValues());
    ASSERT_TRUE(ThemeTestBind(t.t, table, {"V > 0"}));
    ASSERT_TRUE(ThmAllocEntries(t.t, 2));
    ValueCell yes{}, no{};
    MakeValue(&yes, kValLogical, 1);
    MakeValue(&no, kValLogical, 0);
    ThmEntryAt(t.t, 1)->low = yes;
    ThmEntryAt(t.t, 2)->low = no;
    ThmEntrySetLegendText(t.t, 1, "mine", 1);
    // The force argument is 0, yet "mine" is replaced: a theme over a logical expression builds
    // both texts from the expression itself.
    ThmBuildLegendTexts(t.t, 0);
    EXPECT_STREQ("(V>0)", ThmEntryLegendTextGet(t.t, 1));
    // The word for "not" is loaded from the resources here too, so the check does not depend on
    // its wording.
    EXPECT_EQ(std::string(LoadResString(kStrThemeNot)) + " (V>0)", ThmEntryLegendTextGet(t.t, 2));
    RunText("Close Table Truths\n");
}

TEST(ThemeLegend, FrameTextsTreatOnlySixteenValues) {
    ThemeHolder t(ThmNewValues());
    ASSERT_TRUE(ThmAllocEntries(t.t, 20));
    for (int i = 1; i <= 20; ++i) ThmEntrySetNumber(t.t, i, i);
    ThmLegendRebuild(t.t);
    EXPECT_EQ(MessageFill(LoadResString(kStrThemeFrameValue), {"16"}), ThmEntryLegendTextGet(t.t, 16));
    // Entries after the sixteenth get an empty text and are hidden as well, so a legend of 20
    // values shows no blank lines for the last four.
    EXPECT_STREQ("", ThmEntryLegendTextGet(t.t, 17));
    EXPECT_TRUE(ThmEntryShown(t.t, 16));
    EXPECT_FALSE(ThmEntryShown(t.t, 17));
}

// ---- ramps and resolution ------------------------------------------------------

struct Cells {
    // A ramp puts a pointer to a style into each cell. Pen, Brush and Symbol cast that pointer
    // without looking at the cell's type, so the one used must match the kind the ramp was asked
    // for.
    std::vector<ValueCell> v;
    explicit Cells(int n) : v(static_cast<std::size_t>(n)) {
        // The destructor frees every cell, including those a failed ramp never filled, so they all
        // start out cleared.
        for (ValueCell& c : v) std::memset(&c, 0, sizeof c);
    }
    ~Cells() {
        for (ValueCell& c : v) FreeValue(&c);
    }
    const PenStyle& Pen(int i) const {
        return *static_cast<const PenStyle*>(v[static_cast<std::size_t>(i)].ptr);
    }
    const BrushStyle& Brush(int i) const {
        return *static_cast<const BrushStyle*>(v[static_cast<std::size_t>(i)].ptr);
    }
    const SymbolStyle& Symbol(int i) const {
        return *static_cast<const SymbolStyle*>(v[static_cast<std::size_t>(i)].ptr);
    }
};

// A style set with only the line pen filled in; the rest stays zero, which is enough for ramps of
// kValPen.
ThemeStyleSet PenSet(std::uint32_t colour, std::int16_t width = 1) {
    ThemeStyleSet s{};
    s.linePen = PenStyle{width, 2, 0, colour};
    return s;
}

TEST(ThemeRamp, RgbStepsAreQuantizedAndTheEndsExact) {
    {
        ThemeStyleSet a = PenSet(0), b = PenSet(ThmRecRgb(100, 0, 0));
        Cells c(5);
        ASSERT_TRUE(ThmColorRamp(&a, &b, nullptr, kValPen, 5, 0, 0, c.v.data()));
        // Even steps would be 0, 25, 50, 75 and 100. The inner ones go to the nearest multiple of
        // 16, giving 32, 48 and 80, while the last stays at 100 although it is no such multiple.
        const int reds[5] = {0, 32, 48, 80, 100};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(ThmRecRgb(reds[i], 0, 0), c.Pen(i).colour) << i;
    }
    {
        ThemeStyleSet a = PenSet(0xFFFFFF), b = PenSet(0);
        Cells c(3);
        ASSERT_TRUE(ThmColorRamp(&a, &b, nullptr, kValPen, 3, 0, 0, c.v.data()));
        EXPECT_EQ(ThmRecRgb(128, 128, 128), c.Pen(1).colour);
    }
    // Each channel goes to the nearest multiple of 16: 100 to 96, and 200, exactly halfway, up to
    // 208. 250 would become 256 and is held at 255.
    EXPECT_EQ(ThmRecRgb(96, 208, 255), ColorQuantize16(100, 200, 250));
}

TEST(ThemeRamp, HsvTakesTheShorterWayRound) {
    // Red has hue 0 and magenta 300. The short way is 60 degrees back through 330; the long way
    // would put the middle at 150.
    ThemeStyleSet a = PenSet(ThmRecRgb(255, 0, 0)), b = PenSet(ThmRecRgb(255, 0, 255));
    Cells c(3);
    ASSERT_TRUE(ThmColorRamp(&a, &b, nullptr, kValPen, 3, 1, 0, c.v.data()));
    double hue = 0;
    ColorToHsv(c.Pen(1).colour, &hue, nullptr, nullptr);
    // The tolerance leaves room for the rounding of the middle colour's channels, which shifts its
    // hue a little.
    EXPECT_NEAR(330, hue, 8);  // through rose, not green
}

TEST(ThemeRamp, SizeRamps) {
    {
        ThemeStyleSet a = PenSet(0, 4), b = PenSet(0, 16);
        Cells c(4);
        ASSERT_TRUE(ThmSizeRamp(&a, &b, nullptr, kValPen, 4, kThmSizeSqrt, 0, c.v.data()));
        // Equal steps would give 8 and 12 in the middle. These widths fit equal steps of the
        // squared width, from 16 to 256: the roots of 96 and 176 are 9.8 and 13.3, cut to 9 and
        // 13.
        const int widths[4] = {4, 9, 13, 16};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(widths[i], c.Pen(i).width) << i;
    }
    {
        ThemeStyleSet a = PenSet(0, 4), b = PenSet(0, 16);
        Cells c(2);
        ASSERT_TRUE(ThmSizeRamp(&a, &b, nullptr, kValPen, 2, kThmSizeLog, 0, c.v.data()));
        // With only two steps there is nothing in between, and the second must reach the end width
        // exactly.
        EXPECT_EQ(16, c.Pen(1).width);
    }
}

TEST(ThemeRamp, ABackgroundRampClearsTransparency) {
    ThemeStyleSet a{}, b{};
    a.brush = BrushStyle{3, 0, 0x000000, 1};
    b.brush = BrushStyle{3, 0, 0xFFFFFF, 1};
    Cells c(3);
    ASSERT_TRUE(ThmColorRamp(&a, &b, nullptr, kValBrush, 3, 64, 0, c.v.data()));
    // Both ends are transparent, which would hide the colours being ramped, so the result has to
    // be opaque. The foreground is not part of this ramp and stays black.
    EXPECT_EQ(0, c.Brush(1).transparent);
    EXPECT_EQ(ThmRecRgb(128, 128, 128), c.Brush(1).backColour);
    EXPECT_EQ(0u, c.Brush(1).foreColour);
}

TEST(ThemeResolve, SizeOnlyChangesTheSymbolSize) {
    TableRec* table = ThemeTestTable("Points", {1});
    ASSERT_NE(nullptr, table);
    ThemeHolder t(ThmNewRanges());
    ThmAllocEntries(t.t, 1);
    // The class is written directly because this theme is never bound to the table and so cannot
    // take it from there.
    t->s.dominantClass = 1;
    SymbolStyle entry{};
    entry.shape = 40;
    entry.size = 30;
    entry.colour = 0xFF;
    entry.kind = kSymbolVector;
    ThmEntrySetStyles(&t->s, 1, nullptr, nullptr, &entry, nullptr);
    SymbolStyle object{};
    object.shape = 35;
    object.size = 10;
    object.kind = kSymbolFont;
    object.colour = 0;
    // Entry and object differ in shape, size, kind and colour, so the checks below show that only
    // the size is carried over.
    ThmSetVariedStyles(t.t, 2);
    ThmEntryResolveSymbol(t.t, 1, &object);
    EXPECT_EQ(30, object.size);
    EXPECT_EQ(kSymbolFont, object.kind);
    EXPECT_EQ(35, object.shape);
    EXPECT_EQ(0u, object.colour);
    RunText("Close Table Points\n");
}

TEST(ThemeResolve, APenMergeOfNoFlagsChangesNothing) {
    PenStyle a{1, 2, 0, 5}, b{3, 4, 0, 6};
    // The result tells whether anything was merged. The flag 0x4 takes the colour alone, so a
    // merge can change one attribute and leave the pen's others as they were.
    EXPECT_EQ(0, PenMergeAttrs(&a, &b, 0));
    EXPECT_EQ(1, a.width);
    EXPECT_EQ(1, PenMergeAttrs(&a, &b, 0x4));
    EXPECT_EQ(6u, a.colour);
}

TEST(ThemeResolve, RegionsTakeTheEntrysColourOrWholeBrushByTheApplyByte) {
    ThemeHolder t(ThmNewRanges());
    ThmAllocEntries(t.t, 1);
    t->s.dominantClass = 3;
    const BrushStyle entry{5, 0xFF0000, 0x00FF00, 0};
    ThmEntrySetStyles(&t->s, 1, &entry, nullptr, nullptr, nullptr);
    BrushStyle object{2, 0, 0xFFFFFF, 0};
    ThmSetVariedStyles(t.t, 1);
    ThmEntryResolveBrush(t.t, 1, &object);
    // With 1 the object keeps its own pattern and takes only the entry's foreground colour; with
    // 15 the pattern and background follow too.
    EXPECT_EQ(2u, object.pattern);
    EXPECT_EQ(0xFF0000u, object.foreColour);
    // The first resolve wrote into the object, so it is rebuilt before the second one.
    object = BrushStyle{2, 0, 0xFFFFFF, 0};
    ThmSetVariedStyles(t.t, 15);
    ThmEntryResolveBrush(t.t, 1, &object);
    EXPECT_EQ(5u, object.pattern);
    EXPECT_EQ(0x00FF00u, object.backColour);
    EXPECT_EQ(0xFF0000u, ThmEntryColor(t.t, 1));
}

// ---- charts and graduated symbols ----------------------------------------------

TEST(ThemeCharts, GraduatedSizes) {
    ThemeHolder t(ThmNewGraduated());
    ThmGraduatedDefaults(t.t);
    IntPoint at{0, 0};
    const struct {
        double sizeValue;
        int base;
        double value;
        // A size value of 0 cannot serve as a divisor and gives the smallest size, 2. A value
        // equal to the size value gives the base size, even 60. A value ten times larger stops at
        // 48 from a base of 30.
        int size;
    } cases[] = {{0, 36, 100, 2}, {100, 60, 100, 60}, {100, 30, 1000, 48}, {100, 36, 100, 36}};
    for (const auto& c : cases) {
        ThmSetSizeValue(t.t, c.sizeValue);
        t->s.positiveSymbol.size = static_cast<std::int16_t>(c.base);
        MapObject o;
        // The object is prepared before each build and its data freed after it, so no case sees
        // what the one before left behind.
        InitMapObject(&o, kObjNone);
        ASSERT_TRUE(ThmBuildGradSymbol(t.t, &at, c.value, &o));
        EXPECT_EQ(c.size, o.u.point.symbol.size) << c.sizeValue << " " << c.base << " " << c.value;
        ObjFreeData(&o);
    }
}

TEST(ThemeCharts, PieRadiusByFunction) {
    ThemeHolder t(ThmNewPie());
    // The limit is a width across the chart, so the largest radius is half of it, 20 pixels.
    t->s.chartMaxPixels = 40;
    t->s.sizeValue = 100;
    ThmSetChartSizeMode(t.t, 1, kThmSizeLog);
    // The logarithm of 1 is 0, so this value gets no radius at all, while 100, equal to the size
    // value, gets the full 20.
    EXPECT_EQ(0, ThmScaledSize(2, &t->s, 0, 1));
    EXPECT_EQ(20, ThmScaledSize(2, &t->s, 0, 100));
    ThmSetChartSizeMode(t.t, 1, kThmSizeConst);
    // In this mode the radius grows in proportion: 50 / 100 * 20 = 10.
    EXPECT_EQ(10, ThmScaledSize(2, &t->s, 0, 50));
    // With the first argument at 0 sizes are not graduated, so even a value of 1 gets the full
    // radius.
    ThmSetChartSizeMode(t.t, 0, kThmSizeConst);
    EXPECT_EQ(20, ThmScaledSize(2, &t->s, 0, 1));  // fixed
}

}  // namespace
