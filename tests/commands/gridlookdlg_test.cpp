// The grid appearance dialog's rules: a new number of inflections by each
// spread method (even ones anew, kept ones continued, blended inner colours,
// the old last colour at the new end), and the statements OK hands the map.
#include "commands/gridlookdlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two inflections over values 0..100: blue at 0, red at 100.
GridLook BlueToRed(int method) {
    GridLook g;
    g.method = method;
    g.lowest = 0;
    g.highest = 100;
    g.count = 2;
    g.values[0] = 0, g.values[1] = 100;
    g.percents[0] = 0, g.percents[1] = 100;
    g.colours[0] = 0x0000FF, g.colours[1] = 0xFF0000;
    return g;
}

TEST(GridLookCount, EachSpreadMethodPlacesTheNewInflections) {
    const struct {
        int method, from, to;
        std::vector<double> values;
    } cases[] = {
        {0, 2, 5, {0, 25, 50, 75, 100}},
        {1, 2, 5, {0, 25, 50, 75, 100}},
        {2, 2, 5, {0, 25, 50, 75, 100}},
        {3, 2, 3, {0, 50, 100}},
        // Three to two keeps the first and takes the old last one's place.
        {3, 3, 2, {0, 100}},
    };
    for (const auto& c : cases) {
        GridLook g = BlueToRed(c.method);
        if (c.from != 2) GridLookSetCount(&g, c.from);
        GridLookSetCount(&g, c.to);
        ASSERT_EQ(g.count, c.to) << c.method;
        for (int i = 0; i < c.to; ++i)
            EXPECT_NEAR(g.values[i], c.values[static_cast<std::size_t>(i)], 1e-9)
                << "method " << c.method << " inflection " << i;
        // The old last colour ends the ramp.
        EXPECT_EQ(g.colours[c.to - 1], 0xFF0000u) << c.method;
        EXPECT_EQ(g.colours[0], 0x0000FFu) << c.method;
    }
}

TEST(GridLookCount, GrowingBlendsTheInnerColoursAndKeepsTheFirstOnes) {
    GridLook g = BlueToRed(0);
    GridLookSetCount(&g, 5);
    // From blue towards red in quarters, each channel truncated.
    EXPECT_EQ(g.colours[1], 0x3F00BFu);
    EXPECT_EQ(g.colours[2], 0x7F007Fu);
    EXPECT_EQ(g.colours[3], 0xBF003Fu);
    // Kept by value: growing again leaves the first three as they were.
    g.method = 3;
    g.values[1] = 10;
    GridLookSetCount(&g, 7);
    EXPECT_EQ(g.values[0], 0);
    EXPECT_EQ(g.values[1], 10);
    EXPECT_EQ(g.values[2], 50);
    EXPECT_EQ(g.colours[6], 0xFF0000u);
    // Counts outside 2..255 are taken to the nearest.
    GridLookSetCount(&g, 1);
    EXPECT_EQ(g.count, 2);
    GridLookSetCount(&g, 300);
    EXPECT_EQ(g.count, 255);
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
