// Primitives drawn offscreen and read back: every primitive in every mode
// against the formulas, the hollow-pen rule, inversion, arrowheads, pattern
// origins, text in xor mode and the bad-argument reports.
#include <cmath>
#include <set>

#include "tests/pwlwin/draw_support.h"

namespace {

// Pixels read back have red in the low byte, so these go through Native() before comparing; the
// arrowhead test reads a pen of 0x00FF0000 as 0x0000FF.
constexpr PwlColor kScreen = 0x00A05A30;  // layer colours: red high
constexpr PwlColor kPenC = 0x003C96C8;
constexpr PwlColor kBrushC = 0x0071E10F;

struct PrimCase {
    const char* name;
    std::function<void(PwlWindow*)> draw;
    int ph, pv;  // a pixel of the outline
    int bh, bv;  // a pixel of the fill, or -1
    int oh, ov;  // a pixel that must stay
};

std::vector<PrimCase> Prims() {
    return {
        {"line",
         [](PwlWindow* w) {
             pwl_draw_move_to(w, pwl_point_make(5, 5));
             // The end point is not drawn, which makes (30, 5) the pixel that must stay.
             pwl_draw_line_to(w, pwl_point_make(30, 5));
         },
         5, 5, -1, -1, 30, 5},
        {"rect",
         [](PwlWindow* w) {
             PwlRect r{5, 5, 25, 35};
             pwl_draw_rect(w, &r);
         },
         5, 5, 10, 10, 35, 25},
        {"round rect",
         [](PwlWindow* w) {
             PwlRect r{5, 5, 25, 35};
             pwl_draw_round_rect(w, &r, 6, 6);
         },
         20, 5, 20, 15, 35, 25},
        {"oval",
         [](PwlWindow* w) {
             PwlRect r{5, 5, 25, 35};
             pwl_draw_oval(w, &r);
         },
         -1, -1, 20, 15, 5, 5},
        {"pie",
         [](PwlWindow* w) {
             PwlRect r{5, 5, 25, 35};
             // The box is centred on h 20, v 15, so the two points lie due right and due up, and
             // the wedge runs counterclockwise between them: (25, 12) is inside, (10, 22) is in
             // the opposite quarter.
             pwl_draw_pie(w, &r, 35, 15, 20, 0);
         },
         -1, -1, 25, 12, 10, 22},
        {"polygon",
         [](PwlWindow* w) {
             PwlPoint pts[3] = {pwl_point_make(5, 5), pwl_point_make(35, 5), pwl_point_make(5, 35)};
             pwl_draw_polygon(w, pts, 3);
         },
         5, 5, 10, 10, 34, 34},
        {"polyline",
         [](PwlWindow* w) {
             PwlPoint pts[3] = {pwl_point_make(5, 5), pwl_point_make(35, 5), pwl_point_make(35, 35)};
             pwl_draw_polyline(w, pts, 3);
         },
         20, 5, -1, -1, 35, 35},
        {"arc",
         [](PwlWindow* w) {
             PwlRect r{5, 5, 25, 35};
             // Counterclockwise from the right end to the left end is the upper half, so the
             // bottom of the ellipse at (20, 24) stays untouched.
             pwl_draw_arc(w, &r, 35, 15, 5, 15);
         },
         -1, -1, -1, -1, 20, 24},
    };
}

}  // namespace

TEST(DrawPrimitives, EveryPrimitiveInEveryModeFollowsTheFormulas) {
    DrawWin dw;
    ASSERT_NE(dw.w, nullptr);
    uint32_t S = Native(kScreen), P = Native(kPenC), B = Native(kBrushC);
    for (const PrimCase& c : Prims()) {
        for (int mode = 0; mode < 8; ++mode) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
            dw.fill(S);
            dw.pen(1, kPwlPatSolid, 0, kPenC);
            dw.brush(kPwlPatSolid, kBrushC);
            pwl_dctx_set_mode(dw.w, mode);
            c.draw(dw.w);
            uint32_t wantPen = DrawFormula(mode, P, S), wantBrush = DrawFormula(mode, B, S);
            int width = 0, height = 0;
            ASSERT_TRUE(dw.size(&width, &height));
            int touched = 0;
            for (int v = 0; v < height; ++v)
                for (int h = 0; h < width; ++h) {
                    auto got = static_cast<uint32_t>(dw.px(h, v));
                    // A pixel may take the brush or the pen, not one on top of the other. With
                    // exclusive-or, both would leave 0x00ED2DF7 in layer order, which is none of
                    // the three allowed colours.
                    ASSERT_TRUE(got == S || got == wantPen || got == wantBrush)
                        << "pixel " << h << "," << v << " = " << std::hex << got;
                    if (got != S) ++touched;
                }
            // If both formulas give the screen colour back, a correct drawing changes nothing, and
            // a count of 0 is right.
            if (wantPen != S || wantBrush != S) {
                EXPECT_GT(touched, 0);
            }
            if (c.ph >= 0) {
                EXPECT_EQ(dw.px(c.ph, c.pv), wantPen);
            }
            if (c.bh >= 0) {
                EXPECT_EQ(dw.px(c.bh, c.bv), wantBrush);
            }
            EXPECT_EQ(dw.px(c.oh, c.ov), S);
        }
    }
    EXPECT_TRUE(WinLog::takeCodes().empty());
}

TEST(DrawPrimitives, HollowPenRectFillsTheSameAreaAsAnOutlinedOne) {
    DrawWin dw;
    // Pen and brush are both black, so outline and fill count alike and just the covered area is
    // compared. The scan runs to 40, well past the rectangle, to catch drawing that spills over.
    auto area = [&](int patternOfPen) {
        dw.fill(0xffffff);
        dw.pen(1, patternOfPen, 0, 0x00000000);
        dw.brush(kPwlPatSolid, 0x00000000);
        PwlRect r{10, 10, 20, 25};
        pwl_draw_rect(dw.w, &r);
        EXPECT_EQ(r.right, 25);  // the caller's rectangle is put back
        std::set<std::pair<int, int>> s;
        for (int v = 0; v < 40; ++v)
            for (int h = 0; h < 40; ++h)
                if (dw.px(h, v) == 0) s.insert({h, v});
        return s;
    };
    auto hollow = area(kPwlPatHollow);
    auto outlined = area(kPwlPatSolid);
    // GDI's Rectangle with a null pen comes out one pixel smaller each way, here 14 by 9 or 126
    // pixels. The layer has to make up for that so that both pens cover 15 by 10.
    EXPECT_EQ(hollow.size(), 15u * 10u);
    EXPECT_EQ(hollow, outlined);
    EXPECT_TRUE(hollow.count({10, 10}) && hollow.count({24, 19}));
    EXPECT_FALSE(hollow.count({25, 19}) || hollow.count({24, 20}));
}

TEST(DrawPrimitives, HollowPenBlackBrushInModeTwoInvertsExactlyTheRectangle) {
    DrawWin dw;
    dw.fill(0x123456);
    dw.pen(1, kPwlPatHollow, 0, 0);
    dw.brush(kPwlPatSolid, kPwlBlack);
    pwl_dctx_set_mode(dw.w, 2);
    PwlRect r{4, 6, 9, 16};
    pwl_draw_rect(dw.w, &r);
    for (int v = 0; v < 20; ++v)
        for (int h = 0; h < 20; ++h) {
            bool in = h >= 6 && h < 16 && v >= 4 && v < 9;
            // The mask drops the top byte that ~ sets: 0x123456 becomes 0xEDCBA9. Testing all 400
            // pixels also shows up a row or column too many or too few.
            EXPECT_EQ(dw.px(h, v), in ? (~0x123456u & 0xffffff) : 0x123456u) << h << "," << v;
        }
}

TEST(DrawPrimitives, ArrowheadsForPenWidthsZeroToThreeInEightDirections) {
    DrawWin dw(120, 120);
    const int dirs[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (int width = 0; width <= 3; ++width)
        for (const auto& dir : dirs) {
            SCOPED_TRACE("width " + std::to_string(width) + " dir " + std::to_string(dir[0]) + "," +
                         std::to_string(dir[1]));
            // The head grows with k, the pen width plus one, where width 0 counts as 1. Widths 0
            // and 1 both give k = 2, a head about 8 long and 3.4 to each side; width 3 gives k =
            // 4, about 16 and 6.8.
            int k = (width == 0 ? 1 : width) + 1;
            PwlPoint from = pwl_point_make(60, 60);
            PwlPoint tip = pwl_point_make(static_cast<int16_t>(60 + 40 * dir[0]),
                                          static_cast<int16_t>(60 + 40 * dir[1]));
            int32_t p[6];
            pwl_arrowhead_points(width, from, tip, p);
            EXPECT_EQ(p[0], 60 + 40 * dir[0]);
            EXPECT_EQ(p[1], 60 + 40 * dir[1]);
            double bh = (p[2] + p[4]) / 2.0, bv = (p[3] + p[5]) / 2.0;
            double len = std::hypot(bh - p[0], bv - p[1]);
            double half = std::hypot(p[4] - p[2], p[5] - p[3]) / 2.0;
            EXPECT_NEAR(len, 4.0 * k, 1.0);
            EXPECT_NEAR(half, 1.69 * k, 1.0);
            // The base is square to the shaft.
            double dot = (p[4] - p[2]) * dir[0] + (p[5] - p[3]) * dir[1];
            EXPECT_NEAR(dot, 0.0, 1.5);

            dw.fill(0xffffff);
            dw.pen(width, kPwlPatSolid, 0, 0x00FF0000);
            pwl_draw_move_to(dw.w, from);
            pwl_draw_line_arrows(dw.w, tip, 0, 1);
            // A point inside the head, a pixel back from the tip along the shaft, is drawn.
            int ih = static_cast<int>(std::lround((2 * p[0] + bh) / 3.0)),
                iv = static_cast<int>(std::lround((2 * p[1] + bv) / 3.0));
            // The point tested lies a third of the way from the tip to the middle of the base. For
            // a head 8 long pointing right that is h = (200 + 92) / 3, rounded to 97.
            EXPECT_EQ(dw.px(ih, iv), 0x0000FFu);
            // The pen and brush are given back.
            PwlDrawContext dc{};
            pwl_dctx_get(dw.w, &dc);
            // This test sets no brush, so solid white is what the window had before. Drawing the
            // head must not leave a brush in the pen's colour behind.
            EXPECT_EQ(dc.brush.pattern, kPwlPatSolid);
            EXPECT_EQ(dc.brush.color, kPwlWhite);
            EXPECT_EQ(dc.pen.width, width);
        }
    EXPECT_TRUE(WinLog::takeCodes().empty());
}

TEST(DrawPrimitives, ArrowFlagsChooseTheEnds) {
    DrawWin dw(120, 60);
    // Returns the number of black pixels for a line from h 20 to h 100, and checks on the way that
    // the current position is the line's end whatever heads were drawn.
    auto count = [&](int s, int e) {
        dw.fill(0xffffff);
        dw.pen(1, kPwlPatSolid, 0, 0x00000000);
        pwl_draw_move_to(dw.w, pwl_point_make(20, 30));
        pwl_draw_line_arrows(dw.w, pwl_point_make(100, 30), s, e);
        int n = 0;
        for (int v = 0; v < 60; ++v)
            for (int h = 0; h < 120; ++h) n += dw.px(h, v) == 0;
        int cx = 0, cy = 0;
        pwl_gdi_drv()->current_pos(dw.dc(), &cx, &cy);
        EXPECT_EQ(cx, 100);
        EXPECT_EQ(cy, 30);
        return n;
    };
    int plain = count(0, 0), one = count(0, 1), other = count(1, 0), both = count(1, 1);
    EXPECT_EQ(plain, 80);
    EXPECT_GT(one, plain);
    EXPECT_NEAR(one - plain, other - plain, 1);  // the line itself covers its start pixel, not its end
    EXPECT_GT(both, one);
}

TEST(DrawPrimitives, IntegerSquareRoot) {
    // The result is about four times the root, that is the root of 16 * n, with 2 either way
    // allowed. Zero gives 2, not 0.
    EXPECT_EQ(pwl_isqrt16(0), 2);
    EXPECT_NEAR(pwl_isqrt16(16), 16, 2);   // sqrt(256)
    EXPECT_NEAR(pwl_isqrt16(100), 40, 2);  // sqrt(1600)
    EXPECT_NEAR(pwl_isqrt16(6400), 320, 2);
}

TEST(DrawPrimitives, PatternOriginWrapsAndMovesTheHatch) {
    DrawWin dw;
    pwl_win_offset_pattern(dw.w, -5, 0);
    EXPECT_EQ(dw.w->pattern_h, -5);
    // Offsets accumulate: without this reset, -5 + 37 would make 32 and wrap to 0.
    dw.w->pattern_h = 0;
    pwl_win_offset_pattern(dw.w, 37, -40);
    // The sum is kept as a remainder of 32 that keeps its sign: 37 gives 5, -40 gives -8, and the
    // -5 above stayed -5.
    EXPECT_EQ(dw.w->pattern_h, 5);
    EXPECT_EQ(dw.w->pattern_v, -8);
    EXPECT_EQ(pwl_win_offset_pattern(nullptr, 1, 1), nullptr);

    auto columns = [&]() {
        dw.fill(0xffffff);
        dw.pen(1, kPwlPatHollow, 0, 0);
        dw.brush(4, 0x00000000);  // vertical hatch
        PwlRect r{0, 0, 8, 16};
        pwl_draw_rect(dw.w, &r);
        std::vector<int> cols;
        for (int h = 0; h < 16; ++h)
            if (dw.px(h, 3) == 0) cols.push_back(h);
        return cols;
    };
    dw.w->pattern_h = dw.w->pattern_v = 0;
    EXPECT_EQ(columns(), (std::vector<int>{0, 8}));
    pwl_win_offset_pattern(dw.w, 3, 0);
    EXPECT_EQ(columns(), (std::vector<int>{3, 11}));
    pwl_win_offset_pattern(dw.w, 30, 0);  // 33 wraps to 1
    // 32 is a multiple of the 8 pixels between hatch lines, so wrapping 33 to 1 keeps the lines
    // where an unwrapped origin would put them.
    EXPECT_EQ(dw.w->pattern_h, 1);
    EXPECT_EQ(columns(), (std::vector<int>{1, 9}));
}

TEST(DrawPrimitives, HatchBackgroundIsOpaqueUnlessTransparencyIsAsked) {
    DrawWin dw;
    PwlRect r{0, 0, 8, 8};
    dw.pen(1, kPwlPatHollow, 0, 0);
    dw.brush(3, 0x00000000);  // horizontal hatch
    pwl_dctx_set_back_color(dw.w, 0x0000FF00);
    dw.fill(0xff0000);
    pwl_draw_rect(dw.w, &r);
    EXPECT_EQ(dw.px(2, 0), 0u);
    // Row 0 is a hatch line and row 3 a gap. Here the gap takes the back colour; with attribute
    // 105 set to 1 it keeps the screen.
    EXPECT_EQ(dw.px(2, 3), Native(0x0000FF00));
    pwl_attr_set(nullptr, 105, 1);
    dw.fill(0xff0000);
    pwl_draw_rect(dw.w, &r);
    EXPECT_EQ(dw.px(2, 0), 0u);
    EXPECT_EQ(dw.px(2, 3), 0xff0000u);
    // The attribute is set without a window, so it would carry over into later drawing unless put
    // back.
    pwl_attr_set(nullptr, 105, 0);
}

TEST(DrawPrimitives, TextInXorModeDrawnTwiceRestoresTheScreen) {
    DrawWin dw(120, 40);
    dw.fill(0x336699);
    pwl_dctx_set_mode(dw.w, 6);
    PwlFont f{};
    pwl_font_make(8, 0, 12, &f);
    pwl_dctx_set_font(dw.w, &f, 0);
    pwl_draw_text(dw.w, 4, 25, "Orvane", -1);
    int changed = 0;
    for (int v = 0; v < 40; ++v)
        for (int h = 0; h < 120; ++h) changed += dw.px(h, v) != 0x336699;
    // Without this, text that drew nothing would pass the restore check too.
    EXPECT_GT(changed, 10);
    pwl_draw_text(dw.w, 4, 25, "Orvane", -1);
    for (int v = 0; v < 40; ++v)
        for (int h = 0; h < 120; ++h) ASSERT_EQ(dw.px(h, v), 0x336699) << h << "," << v;
}

TEST(DrawPrimitives, TextInCopyModeUsesTheForeColourAboveTheBaseline) {
    DrawWin dw(120, 40);
    dw.fill(0xffffff);
    pwl_dctx_set_fore_color(dw.w, 0x00FF0000);
    PwlFont f{};
    pwl_font_make(8, 0, 12, &f);
    pwl_dctx_set_font(dw.w, &f, 0);
    int32_t lead = -1, ascent = 0, descent = 0;
    pwl_font_get_metrics(dw.w, &lead, &ascent, &descent);
    EXPECT_GT(ascent, 8);
    EXPECT_GT(descent, 0);
    EXPECT_GE(lead, 0);
    pwl_draw_text(dw.w, 4, 30, "HH", 2);
    int red = 0, top = 99;
    for (int v = 0; v < 40; ++v)
        for (int h = 0; h < 120; ++h) {
            int64_t p = dw.px(h, v);
            // Two colours and no blend between them: glyphs with smoothed edges would fail here.
            ASSERT_TRUE(p == 0xffffff || p == 0x0000ff);
            if (p == 0x0000ff) {
                ++red;
                top = std::min(top, v);
                EXPECT_LT(v, 30);  // H has no descender
            }
        }
    EXPECT_GT(red, 10);
    EXPECT_GE(top, 30 - ascent);
    int16_t wide = pwl_font_text_width(dw.w, "HH", -1);
    EXPECT_GT(wide, pwl_font_text_width(dw.w, "H", 1));
    EXPECT_EQ(pwl_font_text_width(dw.w, "", 0), 0);
}

TEST(DrawPrimitives, BadWindowsAndArgumentsReportTheirCodes) {
    DrawWin dw;
    // A non-null address of some other object, so the calls have to tell a real window from other
    // memory before they use it.
    PwlWindow* bad = reinterpret_cast<PwlWindow*>(&dw);
    PwlRect r{0, 0, 5, 5};
    PwlPoint pts[2] = {0, 0};
    struct Case {
        std::function<void()> call;
        int32_t code;
    };
    // Each function has its own code for a bad window. With a good window, a missing rectangle and
    // a negative count have separate codes, 31116 and 31114. A null window gets the same code as a
    // bad one, 31121 for the polyline.
    std::vector<Case> cases = {
        {[&] { pwl_draw_line_arrows(bad, PwlPoint{}, 1, 1); }, 31124},
        {[&] { pwl_draw_arc(bad, &r, 0, 0, 0, 0); }, 31119},
        {[&] { pwl_draw_icon(bad, 0, 0, 1); }, 31113},
        {[&] { pwl_draw_line_to(bad, PwlPoint{}); }, 31125},
        {[&] { pwl_draw_oval(bad, &r); }, 31117},
        {[&] { pwl_draw_pie(bad, &r, 0, 0, 0, 0); }, 31120},
        {[&] { pwl_draw_polygon(bad, pts, 2); }, 31122},
        {[&] { pwl_draw_polyline(bad, pts, 2); }, 31121},
        {[&] { pwl_draw_rect(bad, &r); }, 31115},
        {[&] { pwl_draw_round_rect(bad, &r, 2, 2); }, 31118},
        {[&] { pwl_draw_text(bad, 0, 0, "x", 1); }, 31126},
        {[&] { pwl_font_get_metrics(bad, nullptr, nullptr, nullptr); }, 31127},
        {[&] { pwl_font_text_width(bad, "x", 1); }, 31128},
        {[&] { pwl_draw_move_to(bad, PwlPoint{}); }, 31123},
        {[&] { pwl_draw_rect(dw.w, nullptr); }, 31116},
        {[&] { pwl_draw_polygon(dw.w, pts, -1); }, 31114},
        {[&] { pwl_draw_polyline(nullptr, pts, 2); }, 31121},
    };
    for (const Case& c : cases) {
        c.call();
        // Taking the codes empties the log, so each case is compared with its own code alone, and
        // a second report from the same call fails.
        EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{c.code});
    }
    // A polygon of no points draws nothing and reports nothing.
    dw.fill(0xffffff);
    pwl_draw_polygon(dw.w, pts, 0);
    EXPECT_TRUE(WinLog::takeCodes().empty());
    EXPECT_EQ(dw.px(0, 0), 0xffffff);
}
