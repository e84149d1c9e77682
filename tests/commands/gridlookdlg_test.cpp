// The grid appearance dialog's rules: a new number of inflections by each
// spread method (even ones anew, kept ones continued, blended inner colours,
// the old last colour at the new end), the ramp's colours, and the
// statements OK hands the map.
#include "commands/gridlookdlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "themes/thmgrid.h"

namespace {

struct GridTheme {
    ThemeRec* t = ThmNewGrid();
    ~GridTheme() { ThmFreeHandle(&t); }
};

// Two inflections over values 0..100: blue at 0, red at 100.
void BlueToRed(ThemeRec* t, int method) {
    ThmGridSetRange(t, 0, 100);
    ThmGridSetSpreadMethod(t, method);
    const std::uint32_t colours[2] = {0x0000FF, 0xFF0000};
    const double at[2] = {0, 100};
    ASSERT_TRUE(ThmGridSetInflections(t, 2, colours, at, 0));
}

// The dialog's count box and method list regenerate the working theme's
// inflections by the theme's rule.
TEST(GridLookCount, EachSpreadMethodPlacesTheNewInflections) {
    const struct {
        int method, from, to;
        std::vector<double> values;
    } cases[] = {
        {0, 2, 5, {0, 25, 50, 75, 100}},
        {1, 2, 5, {0, 25, 50, 75, 100}},
        {2, 2, 5, {0, 25, 50, 75, 100}},
        {3, 2, 3, {0, 50, 100}},
        // Three to two keeps the first and gives the second the old last colour.
        {3, 3, 2, {0, 50}},
    };
    for (const auto& c : cases) {
        GridTheme g;
        BlueToRed(g.t, c.method);
        if (c.from != 2) ThmGridSetInflectionCount(g.t, c.from);
        ThmGridSetInflectionCount(g.t, c.to);
        ASSERT_EQ(ThmGridInflectionCount(g.t), c.to) << c.method;
        for (int i = 0; i < c.to; ++i)
            EXPECT_NEAR(ThmGridInflectionValue(g.t, i), c.values[static_cast<std::size_t>(i)], 1e-9)
                << "method " << c.method << " inflection " << i;
        // The old last colour ends the ramp.
        EXPECT_EQ(ThmGridInflectionColor(g.t, c.to - 1), 0xFF0000u) << c.method;
        EXPECT_EQ(ThmGridInflectionColor(g.t, 0), 0x0000FFu) << c.method;
    }
}

TEST(GridLookCount, GrowingBlendsTheInnerColoursAndKeepsTheFirstOnes) {
    GridTheme g;
    BlueToRed(g.t, 0);
    ThmGridSetInflectionCount(g.t, 5);
    // From blue towards red in quarters, each channel truncated.
    EXPECT_EQ(ThmGridInflectionColor(g.t, 1), 0x3F00BFu);
    EXPECT_EQ(ThmGridInflectionColor(g.t, 2), 0x7F007Fu);
    EXPECT_EQ(ThmGridInflectionColor(g.t, 3), 0xBF003Fu);
    // Kept by value: growing again leaves the first three as they were.
    ThmGridSetSpreadMethod(g.t, 3);
    ThmGridSetInflectionValue(g.t, 1, 10);
    ThmGridSetInflectionCount(g.t, 7);
    EXPECT_EQ(ThmGridInflectionValue(g.t, 0), 0);
    EXPECT_EQ(ThmGridInflectionValue(g.t, 1), 10);
    EXPECT_EQ(ThmGridInflectionValue(g.t, 2), 50);
    EXPECT_EQ(ThmGridInflectionColor(g.t, 6), 0xFF0000u);
    // Reverse Colors swaps the ends and keeps the values where they were.
    ThmGridReverseColors(g.t);
    EXPECT_EQ(ThmGridInflectionColor(g.t, 0), 0xFF0000u);
    EXPECT_EQ(ThmGridInflectionColor(g.t, 6), 0x0000FFu);
    EXPECT_EQ(ThmGridInflectionValue(g.t, 1), 10);
}

// The ramp preview's colours: blended between inflections, then grey scale
// and the brightness and contrast table.
TEST(GridLookRamp, ColoursBlendAndFollowBrightnessContrastAndGrey) {
    GridTheme g;
    BlueToRed(g.t, 3);
    // Midway: each channel's midpoint, whole parts.
    EXPECT_EQ(ThmGridColorForValue(g.t, 50, 1), 0x7F007Fu);
    EXPECT_EQ(ThmGridColorForValue(g.t, -5, 1), 0x0000FFu);
    EXPECT_EQ(ThmGridColorForValue(g.t, 500, 1), 0xFF0000u);
    EXPECT_EQ(ThmGridColorForClass(g.t, 100, 1), 0xFF0000u);
    ThmGridSetContrast(g.t, 100);
    EXPECT_EQ(ThmGridColorForValue(g.t, 50, 1), 0xFFFFFFu) << "contrast 100 is all white";
    EXPECT_EQ(ThmGridColorForValue(g.t, 50, 0), 0x7F007Fu) << "unmapped";
    ThmGridSetContrast(g.t, 50);
    ThmGridSetGrayscale(g.t, 1);
    // 0.30 x 255 + 0.11 x 0 at the red end.
    EXPECT_EQ(ThmGridColorForValue(g.t, 100, 1), 0x4C4C4Cu);
    // Translucency is alpha's percentage form.
    ThmGridSetTranslucency(g.t, 50);
    EXPECT_EQ(ThmGridAlpha(g.t), 127);
    ThmGridSetAlpha(g.t, 255);
    EXPECT_EQ(ThmGridTranslucency(g.t), 0);
}

TEST(GridLookStatementsTest, TheLayerClauseAndTheReliefStatements) {
    GridLookState s;
    s.count = 2;
    s.colours[0] = 0x00FF00, s.colours[1] = 0xFF00FF;
    s.positions[0] = 0, s.positions[1] = 100;
    s.contrast = 60, s.brightness = 40, s.translucency = 25;
    s.grey = true;
    EXPECT_EQ(GridLookStatements(7, 2, "Surface", s),
              "Set Map Window 7 Layer 2 Inflect 2 At RGB(0, 255, 0) : 0, RGB(255, 0, 255) : 100 Contrast 60 "
              "Brightness 40 Translucency 25 Grayscale On\n");
    s.byPercent = true;
    s.reliefAllowed = s.relief = s.shade = true;
    s.horizontal = 300, s.vertical = 20, s.scale = 5;
    const std::string text = GridLookStatements(7, 2, "Surface", s);
    EXPECT_NE(text.find(" Inflect 2 By Percent At "), std::string::npos) << text;
    EXPECT_NE(text.find("\nRelief Shade Grid Surface Horizontal 300 Vertical 20 Scale 5\n"
                        "Set Map Window 7 Layer 2 Relief On\n"),
              std::string::npos)
        << text;
}

TEST(GridLookSlider, ScrollCodesMoveByLinesPagesAndTheThumb) {
    const struct {
        int code, thumb, from, to;
    } cases[] = {{1, 0, 50, 49},  {2, 0, 50, 51},  {3, 0, 50, 40}, {4, 0, 95, 100},
                 {5, 70, 50, 70}, {6, 20, 50, 20}, {1, 0, 0, 0},   {9, 0, 33, 33}};
    for (const auto& c : cases)
        EXPECT_EQ(SliderStep(c.code, c.thumb, c.from), c.to) << c.code << " " << c.from;
}

}  // namespace
