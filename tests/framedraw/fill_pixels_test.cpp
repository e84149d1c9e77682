// Pixels of fills cut into quadrants and of patterned lines in a real window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "tests/support/colours.h"
#include "tests/support/drawwindow.h"
#include "tests/support/testsupport.h"

namespace {

TEST(FillPixels, QuadrantFillLeavesNoSeams) {
    DrawTestWindow win(200, 200);
    ASSERT_TRUE(win.ok);
    std::vector<PwlPoint> p;
    for (int i = 0; i < 9000; ++i) {
        double a = 2 * 3.141592653589793 * i / 9000, radius = i % 2 ? 70 : 90;
        p.push_back(PwlPoint{static_cast<std::int16_t>(100 + radius * std::sin(a)),
                             static_cast<std::int16_t>(100 + radius * std::cos(a))});
    }
    p.push_back(p[0]);
    auto Fill = [&](bool oneCall) {
        win.fill(kWhite);
        DrawSetPenValues(win.w, 1, 1, 0);  // no outline: the fill alone
        DrawBrushRec b{2, kRed, kWhite, 0};
        DrawSetBrushRecord(win.w, &b);
        if (oneCall) DrawStateSave(win.w);
        DrawPolygon(win.w, p.data(), static_cast<std::int32_t>(p.size()));
        if (oneCall) DrawStateRestore(win.w);
        return win.count(kRed, 200, 200);
    };
    int whole = Fill(true);
    int cut = Fill(false);
    EXPECT_GT(whole, 3 * 70 * 70);
    EXPECT_NEAR(whole, cut, whole / 200);  // within half a percent: no gaps along the cuts
    EXPECT_EQ(kRed, win.px(100, 40));      // on the vertical cut through the centre
    EXPECT_EQ(kRed, win.px(40, 100));      // on the horizontal cut
}

TEST(FillPixels, DashedLineLeavesItsGaps) {
    DrawTestWindow win(64, 16);
    ASSERT_TRUE(win.ok);
    std::vector<std::uint8_t> bytes = {0, 0, 0, 0, 0, 0, 4, 0, 16, 0, 16, 0, 16, 0, 22, 0,
                                       1, 0, 0, 2, 1, 0, 1, 0, 0,  7, 5,  2, 10, 3, 5,  0};
    bytes[4] = static_cast<std::uint8_t>(bytes.size());
    std::string path = OrvTestTempDir() + "/dash.pen";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ASSERT_EQ(1, PenPatternsLoadFile(path.c_str()));
    ASSERT_EQ(4, PenPatternCount());
    DrawSetPenValues(win.w, 1, 3, kRed);
    PwlPoint pts[2] = {{8, 0}, {8, 60}};
    DrawOpenPolyline(win.w, pts, 2);
    std::string row;
    for (int h = 0; h < 31; ++h) row += win.px(h, 8) == kRed ? '#' : '.';
    EXPECT_EQ("##########.....##########.....#", row);
    PenPatternsFree();
}

}  // namespace

namespace {

// Every filled shape keeps its brush inside whatever the width of its pen:
// the outline is drawn over the edge, the inside is never the pen's colour.
TEST(FillPixels, ThickPensOutlineFilledShapesWithoutFillingThem) {
    constexpr std::uint32_t kPen = 0x008000, kBrush = 0xCCFFCC;
    enum Shape { kPolygon, kRectangle, kRounded, kOval };
    const char* names[] = {"polygon", "rectangle", "rounded rectangle", "oval"};
    for (int shape = kPolygon; shape <= kOval; ++shape) {
        for (std::int16_t width = 1; width <= 7; ++width) {
            SCOPED_TRACE(std::string(names[shape]) + " pen width " + std::to_string(width));
            DrawTestWindow win(80, 80);
            ASSERT_TRUE(win.ok);
            win.fill(kWhite);
            PenStyle pen{width, 2, 0, kPen};
            BrushStyle brush{2, kBrush, kWhite, 0};
            DrawSetPen(win.w, &pen);
            DrawSetBrush(win.w, &brush);
            PwlRect r{10, 10, 70, 70};
            PwlPoint p[5] = {{10, 10}, {10, 70}, {70, 70}, {70, 10}, {10, 10}};
            switch (shape) {
                case kPolygon:
                    DrawPolygon(win.w, p, 5);
                    break;
                case kRectangle:
                    DrawRectangle(win.w, &r);
                    break;
                case kRounded:
                    DrawRoundedRect(win.w, &r, 12, 12);
                    break;
                default:
                    DrawOval(win.w, &r);
                    break;
            }
            EXPECT_EQ(kBrush, win.px(40, 40));
            EXPECT_EQ(kBrush, win.px(40, 20));  // inside, clear of the widest pen
            EXPECT_EQ(kPen, win.px(10, 40));    // on the left edge
            EXPECT_EQ(kWhite, win.px(2, 2));
            // The pen covers a band about its width along the edge, not the inside.
            const int ink = win.count(kPen, 80, 80);
            EXPECT_GT(ink, 4 * 40 * width / 2) << ink;
            EXPECT_LT(ink, 4 * 62 * (width + 2)) << ink;
        }
    }
}

}  // namespace
