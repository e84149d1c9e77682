// Theme legends: label splitting, the exponent rule, the layout of rows and
// columns (measured on a recording device with fixed text metrics), and the
// samples drawn into a window for each theme kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "draw/drawsurface.h"
#include "draw/text.h"
#include "geometry/drawsvc.h"
#include "geometry/rect.h"
#include "mapwin/objdraw.h"
#include "mapwin/themelegend.h"
#include "tests/support/colours.h"
#include "tests/support/drawrecorder.h"
#include "tests/support/drawwindow.h"

namespace {

// The five parts are the first number up to its decimal point, its fraction or exponent, the text
// between, and the same two parts of the second number. The result is the count of numbers found;
// with 0 the whole label is in the first part. Range labels that start with a word are not split,
// nor are the value and bar labels here.
TEST(ThemeLegendLabels, SplitAtNumbers) {
    struct Case {
        std::int32_t kind;
        const char* text;
        int result;
        const char* parts[5];
    } cases[] = {
        {kThemeRanges, "10.5 to 20.25", 2, {"10", ".5", " to ", "20", ".25"}},
        {kThemeRanges, "1.5 to 2", 2, {"1", ".5", " to ", "2", ""}},
        {kThemeRanges, "  -3 to 4", 2, {"-3", "", " to ", "4", ""}},
        {kThemeRanges, "$100 and above", 1, {"$100", "", " and above", "", ""}},
        {kThemeRanges, "1e9 to 2e9", 2, {"1", "e9", " to ", "2", "e9"}},
        {kThemeRanges, "Over 100", 0, {"Over 100", "", "", "", ""}},
        {kThemeGraduated, "7.25", 1, {"7", ".25", "", "", ""}},
        {kThemeValues, "10 to 20", 0, {"10 to 20", "", "", "", ""}},
        {kThemeBars, "1.5", 0, {"1.5", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        // The function fills all five buffers, with empty strings for the parts a label lacks, so
        // the loop below can compare each of them.
        char parts[5][256];
        EXPECT_EQ(c.result, ThmLabelSplit(c.kind, c.text, parts)) << c.text;
        for (int i = 0; i < 5; ++i) EXPECT_STREQ(c.parts[i], parts[i]) << c.text << " part " << i;
    }
}

// Each kind looks at its own field: charts at scaleValue, dot density at dotValue, ranges at
// lastRangeBound. The fields keep their earlier values, so the checks also show that a kind
// ignores the others.
TEST(ThemeLegendLabels, ExponentForLargeOrSmallValues) {
    ThmLegendTheme t{};
    t.scaleValue = 1e9;
    EXPECT_TRUE(ThmValuesNeedExponent(&t, kThemeBars));
    t.scaleValue = 1e8;
    EXPECT_FALSE(ThmValuesNeedExponent(&t, kThemePies));
    t.dotValue = 1e-9;
    EXPECT_TRUE(ThmValuesNeedExponent(&t, kThemeDotDensity));
    // Zero is small but needs no exponent. The negative bound after it does, so the size is judged
    // without the sign.
    t.lastRangeBound = 0;
    EXPECT_FALSE(ThmValuesNeedExponent(&t, kThemeRanges));
    t.lastRangeBound = -2e10;
    EXPECT_TRUE(ThmValuesNeedExponent(&t, kThemeRanges));
    // A theme of individual values needs no exponent, although both dotValue and lastRangeBound
    // still hold extreme numbers.
    EXPECT_FALSE(ThmValuesNeedExponent(&t, kThemeValues));
}

TEST(ThemeLegendLabels, ScreenLengthsOnTheOutputDevice) {
    PwlWindow* page = DrawImageSurfaceCreate(8, 8);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(36, ScreenToOutputX(page, 36));
    // Lengths are given in screen pixels at 96 to the inch, so 96 become 300 on this surface. 36
    // become 112.5, and the expected 113 shows rounding to the nearest pixel.
    const DrawSurfaceInfo printer = DrawOutputSurface(300);
    DrawSurfaceAttach(page, &printer);
    EXPECT_EQ(300, ScreenToOutputX(page, 96));
    EXPECT_EQ(113, ScreenToOutputY(page, 36));
    // A null window stands for the screen, which is not affected by the surface attached to the
    // page.
    EXPECT_EQ(36, ScreenToOutputX(nullptr, 36));  // the screen meanwhile
    DrawImageSurfaceDestroy(page);
}

// Uses one colour for the fill, the line and the symbol, so a test can look for that colour
// whichever sample is drawn. The flag of 1 puts the entry in the legend; 0 hides it.
ThmLegendEntry Entry(const char* label, std::uint32_t colour, std::int32_t count = 0) {
    ThmLegendEntry e{};
    std::snprintf(e.label, sizeof e.label, "%s", label);
    e.count = count;
    e.brush = BrushStyle{2, colour, kWhite, 0};
    e.borderPen = PenStyle{1, 2, 0, 0};
    e.linePen = PenStyle{1, 2, 0, colour};
    e.symbol.kind = kSymbolVector;
    e.symbol.shape = 32;
    e.symbol.colour = colour;
    e.symbol.size = 12;
    e.flags = 1;
    return e;
}

// The theme only points at the entries. The vector passed in must outlive the theme and must not
// grow while the theme is in use.
ThmLegendTheme Theme(std::int32_t kind, const std::vector<ThmLegendEntry>& entries) {
    ThmLegendTheme t{};
    t.kind = kind;
    std::strcpy(t.textFont.faceName, "DejaVu Sans");
    t.textFont.pointSize = 9;
    t.titleFont = t.subtitleFont = t.textFont;
    // Area samples are the default here; tests that want line or symbol samples replace the flags.
    t.legendFlags = kLegendAreaSamples;
    t.entryCount = static_cast<std::int32_t>(entries.size());
    t.entries = entries.data();
    return t;
}

// The recording device measures every character 7 wide, lines 1 + 10 + 3 high.
struct LayoutTest : ::testing::Test {
    // Collects the drawing calls in order, so a test can check positions and text without looking
    // at pixels.
    DrawRecorder rec;
    PwlWindow* const w = nullptr;
    void SetUp() override { SetPenDeviceResolution(96); }
    void TearDown() override { FontWindowGone(w); }
};

TEST_F(LayoutTest, RangeLabelsLineUpOnTheirDecimalPoints) {
    std::vector<ThmLegendEntry> e = {Entry("1.5 to 2", kRed), Entry("10 to 20.25", kRed),
                                     Entry("100 to 200", kRed)};
    ThmLegendTheme t = Theme(kThemeRanges, e);
    std::int16_t size[2];
    ThmLegendColumns c{};
    std::int32_t width = 0;
    ASSERT_TRUE(ThmLegendLayout(w, &t, size, &c, &width, 1));
    // lh 14, g 2, area column 14: label start after the empty symbol column.
    EXPECT_EQ(2, c.gap);
    EXPECT_EQ(14 + 4, c.lineColumn);
    EXPECT_EQ(14 + 6, c.symbolColumn);
    EXPECT_EQ(24, c.labelStart);
    // The widest first number, "100", takes 3 * 7 = 21, which puts the decimal position at 45. The
    // widest fraction, ".5", takes 14 and puts the middle text at 59. The four characters of " to
    // " take 28 and "200" takes 21, so the second decimal position is 108.
    EXPECT_EQ(24 + 21, c.decimal1);          // "100"
    EXPECT_EQ(24 + 21 + 14, c.middleStart);  // ".5"
    EXPECT_EQ(c.middleStart + 28 + 21, c.decimal2);
    EXPECT_EQ(3 * 14, size[0]);
    // Drawing puts each first number's end at the decimal position.
    rec.calls.clear();
    ThmLegendRecord r{1, 1, 0, 0, 0, 0};
    IntPoint origin{0, 0};
    ASSERT_TRUE(ThmLegendDraw(w, &t, &r, &origin, nullptr, 1));
    std::vector<int> ends1, starts2;
    for (const DrawCall& call : rec.calls) {
        if (call.op != "text") continue;
        // These are the first numbers of the three labels; the second numbers are 2, 20 and 200
        // and do not match. The end is the start plus 7 for each character, so "1" has to start 14
        // to the right of "100" for the ends to agree.
        if (call.text == "1" || call.text == "10" || call.text == "100")
            ends1.push_back(call.a + 7 * static_cast<int>(call.text.size()));
        if (call.text == ".25") starts2.push_back(call.a);
    }
    ASSERT_EQ(3u, ends1.size());
    EXPECT_EQ(ends1[0], ends1[1]);
    EXPECT_EQ(ends1[1], ends1[2]);
    // Drawing moves the origin by the size of the legend: down by three rows of 14 and right by
    // the width of the box.
    EXPECT_EQ(3 * 14, origin.y);
    EXPECT_EQ(r.boxWidth, origin.x);
}

// A label without a leading number must arrive at the device as one piece of text; a split label
// would show up as several calls.
TEST_F(LayoutTest, WordLabelsAreNotSplit) {
    std::vector<ThmLegendEntry> e = {Entry("Other values", kRed)};
    ThmLegendTheme t = Theme(kThemeRanges, e);
    ThmLegendRecord r{1, 1, 0, 0, 0, 0};
    IntPoint origin{0, 0};
    ThmLegendDraw(w, &t, &r, &origin, nullptr, 1);
    bool found = false;
    for (const DrawCall& call : rec.calls)
        if (call.op == "text" && call.text == "Other values") found = true;
    EXPECT_TRUE(found);
}

TEST_F(LayoutTest, RowHeightsTitlesAndHiddenEntries) {
    std::vector<ThmLegendEntry> e = {Entry("1 to 2", kRed), Entry("2 to 3", kRed), Entry("3 to 4", kRed)};
    // The border has to be set before drawing but may be set before or after Theme, because the
    // theme reads the entries through a pointer.
    e[1].borderPen.width = 3;  // a 3-pixel border makes its row lh + 2 high
    e[2].flags = 0;            // not in the legend
    ThmLegendTheme t = Theme(kThemeRanges, e);
    std::int16_t size[2];
    ThmLegendColumns c{};
    ThmLegendLayout(w, &t, size, &c, nullptr, 1);
    // A plain row of 14 and the bordered row of 16 make 30. The third entry is hidden and adds no
    // height.
    EXPECT_EQ(14 + 16, size[0]);
    // A subtitle alone still brings the 10-point gap and its line.
    std::strcpy(t.subtitle, "Tracts");
    std::int16_t titled[2];
    ThmLegendLayout(w, &t, titled, &c, nullptr, 1);
    // Ten points at 96 dots per inch are 13 pixels, and the subtitle line adds 14. The empty title
    // adds no line of its own.
    EXPECT_EQ(size[0] + 13 + 14, titled[0]);
    // Drawing: the title spacing of 4 and 6 points, then the rows.
    ThmLegendRecord r{1, 1, 0, 0, 0, 0};
    IntPoint origin{0, 0};
    ThmLegendDraw(w, &t, &r, &origin, nullptr, 1);
    // Four points come to 5 pixels and six points to 8, so the rows start at 5 + 14 + 8 = 27. The
    // two rows add 30, which gives 57, the same total that the layout measured.
    EXPECT_EQ(5 + 14 + 8 + 14 + 16, origin.y);
    // The bordered row's sample box is centred on its height: rows start at 27.
    int boxes = 0;
    for (const DrawCall& call : rec.calls)
        if (call.op == "rectangle") {
            ++boxes;
            if (boxes == 2) {
                // The second row starts at 27 + 14 = 41 and is 16 high, so its middle is at 49 and
                // the sample box is expected to begin at 43.
                const int top = 27 + 14, h = 16, m = top + h / 2;
                EXPECT_EQ(m - 5 - 1, call.rect[0]);
            }
        }
    EXPECT_EQ(2, boxes);  // the hidden entry draws nothing
}

TEST_F(LayoutTest, CountsAndLineSamplesWidenTheLegend) {
    std::vector<ThmLegendEntry> e = {Entry("A", kRed, 5), Entry("B", kRed, 12345)};
    ThmLegendTheme t = Theme(kThemeValues, e);
    t.legendFlags = kLegendLineSamples | kLegendCounts;
    std::int16_t size[2];
    ThmLegendColumns c{};
    ThmLegendLayout(w, &t, size, &c, nullptr, 1);
    // A column that is not shown has no width but keeps its gaps. With no area column the lines
    // start at 4, and the 48 wide line column puts the symbols at 48 + 6 = 54.
    EXPECT_EQ(4, c.lineColumn);  // no area column
    EXPECT_EQ(48 + 6, c.symbolColumn);
    // Beyond the label of one character there is room for nine more characters and a gap of 2: 7 +
    // 63 + 2 = 72. The whole legend then adds a margin of 11 on either side.
    EXPECT_EQ(c.labelStart + 7 + 7 * 9 + 2, c.totalWidth);
    EXPECT_EQ(c.totalWidth + 2 * 11, size[1]);
}

// The size scale shows the full value, half of it and a tenth of it. Up to 1e8 the values are
// written in full; from 1e9 the exponent rule applies and they take the exponent form.
TEST_F(LayoutTest, SizeScaleOfChartsWritesItsValues) {
    std::vector<ThmLegendEntry> e = {Entry("Men", kRed), Entry("Women", kBlue)};
    ThmLegendTheme t = Theme(kThemePies, e);
    t.barHeight = 40;
    t.chartFlags = kChartSizeMode1;
    t.referenceSize = 1;
    struct Case {
        double value;
        const char* texts[3];
    } cases[] = {{1e8, {"100000000", "50000000", "10000000"}},
                 {1e9, {"1.00000000e+09", "5.00000000e+08", "1.00000000e+08"}}};
    for (const Case& c : cases) {
        t.scaleValue = c.value;
        rec.calls.clear();
        ThmLegendRecord r{1, 1, 0, 0, 0, 0};
        IntPoint origin{0, 0};
        ASSERT_TRUE(ThmLegendDraw(w, &t, &r, &origin, nullptr, 1));
        std::vector<std::string> texts;
        int pies = 0, greyLines = 0;
        std::vector<int> baselines;
        for (const DrawCall& call : rec.calls) {
            // The entry labels "Men" and "Women" are also drawn as text; testing the first
            // character leaves just the three scale values.
            if (call.op == "text" && (call.text[0] == '1' || call.text[0] == '5')) {
                texts.push_back(call.text);
                baselines.push_back(call.b);
            }
            if (call.op == "pie") ++pies;
            if (call.op == "lineTo" && call.pen.colour == 0xC0C0C0) ++greyLines;
        }
        ASSERT_EQ(3u, texts.size());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(c.texts[i], texts[static_cast<std::size_t>(i)]);
        EXPECT_EQ(6, pies);  // three pies of two series
        EXPECT_EQ(6, greyLines);
        // The labels keep a line apart although the small pies' tops are close.
        EXPECT_GE(baselines[1] - baselines[0], 11);
        EXPECT_GE(baselines[2] - baselines[1], 11);
    }
    std::int32_t h = 0, wd = 0;
    ThmChartSampleSize(w, &t, 1, &h, &wd);
    EXPECT_EQ(40 + 8, h);
    // The theme still holds 1e9 from the last case, so the labels have the 14 characters of
    // "1.00000000e+09" and take 98. Together that is 40 + 98 + 24 + 22 = 184.
    EXPECT_EQ(40 + 7 * 14 + 3 * 8 + 2 * 11, wd);
}

// Draws into a real window, for what the recorder cannot show: which pixels a sample really
// covers.
struct DrawLegendTest : ::testing::Test {
    DrawTestWindow win{96, 96};
    void SetUp() override {
        ASSERT_TRUE(win.ok);
        FontListInit();
        SetPenDeviceResolution(96);
        win.fill(kWhite);
    }
    // Copies the window row by row, so two drawings can be compared as a whole.
    std::vector<std::int64_t> Image() const {
        std::vector<std::int64_t> px;
        for (int v = 0; v < 96; ++v)
            for (int h = 0; h < 96; ++h) px.push_back(win.px(h, v));
        return px;
    }
    void Draw(const ThmLegendTheme& t) {
        ThmLegendRecord r{1, 1, 0, 0, 0, 0};
        IntPoint origin{0, 0};
        ASSERT_TRUE(ThmLegendDraw(win.w, &t, &r, &origin, nullptr, 1));
    }
};

// The dots look scattered but must fall in the same places on each redraw, or the legend would
// flicker. The whole image is compared after clearing and drawing again.
TEST_F(DrawLegendTest, DotDensitySampleIsTheSameOnEveryRedraw) {
    std::vector<ThmLegendEntry> e = {Entry("1 dot = 100", kBlue)};
    ThmLegendTheme t = Theme(kThemeDotDensity, e);
    t.dotColour = kBlue;
    t.dotSize = 2;
    t.dotStyle = 1;  // squares
    Draw(t);
    auto first = Image();
    // Guards the comparison below, which two blank windows would pass as well.
    EXPECT_GT(win.count(kBlue, 96, 96), 10);
    win.fill(kWhite);
    Draw(t);
    EXPECT_EQ(first, Image());
    // Another colour seeds another pattern.
    win.fill(kWhite);
    t.dotColour = 0x0000FE;
    Draw(t);
    auto other = Image();
    // Puts the new dot colour back to the old one, so the images can differ only in where the dots
    // lie and not in their colour.
    for (auto& p : other)
        if (p == 0x0000FE) p = kBlue;
    EXPECT_NE(first, other);
}

TEST_F(DrawLegendTest, RangesShowAreaLineAndSymbolSamples) {
    std::vector<ThmLegendEntry> e = {Entry("1 to 2", kRed), Entry("2 to 3", kBlue)};
    ThmLegendTheme t = Theme(kThemeRanges, e);
    Draw(t);
    EXPECT_GT(win.count(kRed, 96, 96), 30);
    EXPECT_GT(win.count(kBlue, 96, 96), 30);
    // The window is cleared between the runs, so pixels left by the area samples cannot satisfy
    // the checks for symbols and lines.
    win.fill(kWhite);
    t.legendFlags = kLegendSymbolSamples;
    Draw(t);
    EXPECT_GT(win.count(kRed, 96, 96), 20);
    win.fill(kWhite);
    t.legendFlags = kLegendLineSamples;
    Draw(t);
    EXPECT_GT(win.count(kRed, 96, 96), 20);
}

TEST_F(DrawLegendTest, ChartSamplesDrawTheSeries) {
    std::vector<ThmLegendEntry> e = {Entry("Men", kRed), Entry("Women", kBlue)};
    ThmLegendTheme t = Theme(kThemePies, e);
    t.barHeight = 30;
    t.outlinePen = PenStyle{1, 2, 0, 0};
    std::int32_t h = 0, wd = 0;
    ThmChartSampleSize(win.w, &t, 1, &h, &wd);
    // Without a size scale the sample is as high as barHeight, with nothing added for the scale. A
    // half pie needs half of that, 15.
    EXPECT_EQ(30, h);
    t.chartFlags = kChartHalfPie;
    ThmChartSampleSize(win.w, &t, 1, &h, &wd);
    EXPECT_EQ(15, h);
    // Back to full pies before drawing, since the flag set for the measurement would halve the
    // sample.
    t.chartFlags = 0;
    Draw(t);
    EXPECT_GT(win.count(kRed, 96, 96), 200);
    EXPECT_GT(win.count(kBlue, 96, 96), 200);
    win.fill(kWhite);
    t.kind = kThemeBars;
    t.barWidth = 20;
    Draw(t);
    EXPECT_GT(win.count(kRed, 96, 96), 100);
    EXPECT_GT(win.count(kBlue, 96, 96), 200);  // the second bar stands twice as high
}

}  // namespace
