// The chart engine on its own: nice numbers of value scales, each chart type
// drawn into pixels by the engine's rasteriser (bars as tall as their values,
// stacks, lines, areas, pies, scatter points and bubbles, 3D faces), picking
// and selection lists, moving a box item, and templates that read back into
// the same graph while a damaged one is refused whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/chart/chart.h"
#include "platform/chart/chartint.h"

namespace {

// The first two numbers are the range of the data as given, the other three the scale expected for
// it.
struct NiceCase {
    double lo, hi;
    double min, max, step;
};

TEST(ChartScale, NiceNumbersAsATable) {
    const NiceCase cases[] = {
        {0, 97, 0, 100, 20},      {0, 1, 0, 1, 0.2},
        {-12, 17, -20, 20, 10},   {3, 97, 0, 100, 20},
        {0, 0.3, 0, 0.3, 0.1},    {5, 5, 4.4, 5.6, 0.2},
        {0, 0, 0, 1, 0.2},        {-0.5, -0.1, -0.5, -0.1, 0.1},
        {1200, 50, 0, 1500, 500}, {0, 1e6, 0, 1e6, 2e5},
        {-42, 17, -60, 20, 20},
    };
    for (const NiceCase& c : cases) {
        double mn = 0, mx = 0, st = 0;
        // Five steps are asked for, and the expected step is the range over five taken up to 1, 2
        // or 5 times a power of ten, with the ends moved out to multiples of it. For -42 to 17
        // that is 59 / 5 = 11.8, so 20, and the scale runs from -60 to 20. A range of one value
        // still gets a scale with room around it.
        ChartNiceScale(c.lo, c.hi, 5, &mn, &mx, &st);
        EXPECT_NEAR(c.min, mn, 1e-9) << c.lo << ".." << c.hi;
        EXPECT_NEAR(c.max, mx, 1e-9) << c.lo << ".." << c.hi;
        EXPECT_NEAR(c.step, st, 1e-9) << c.lo << ".." << c.hi;
        // One case gives its ends the wrong way round (1200, 50), so the smaller and larger are
        // picked here before checking that the scale encloses the data.
        EXPECT_LE(mn, std::min(c.lo, c.hi));
        EXPECT_GE(mx, std::max(c.lo, c.hi));
    }
}

// A graph of S series and G groups with the values given series by series.
ChartHandle Graph(int type, int subtype, int series, int groups, const std::vector<double>& values) {
    // The caller owns the graph and releases it with FreeGraphPtr. Its size is set before the
    // labels and values, whose indexes refer to that size.
    ChartHandle g = AllocGraphPtr();
    ChartDataInfo info{};
    info.series = static_cast<std::int16_t>(series);
    info.groups = static_cast<std::int16_t>(groups);
    EXPECT_EQ(0, SetGraphDataInfo(g, &info));
    // The kind of chart is one attribute of two 16-bit numbers, type and subtype, passed together
    // as an array.
    const std::int16_t t[2] = {static_cast<std::int16_t>(type), static_cast<std::int16_t>(subtype)};
    EXPECT_EQ(0, SetGraphAttr(g, 1, -3, -3, -3, kChartAttrType, t));
    for (int s = 0; s < series; ++s) {
        SetGraphSeriesLabel(g, s, ("S" + std::to_string(s)).c_str());
        // Values lie series after series: with four groups, series 1 starts at values[4]. The
        // vector must hold at least series * groups numbers, as the index is not checked.
        for (int n = 0; n < groups; ++n)
            SetGraphRowColData(g, s, n, values[static_cast<std::size_t>(s * groups + n)]);
    }
    for (int n = 0; n < groups; ++n) SetGraphGroupsLabel(g, n, ("G" + std::to_string(n)).c_str());
    return g;
}

// A white raster with a drawing environment that paints into it. The port is made from the
// raster's address and the destructor frees the environment, so a Picture must stay where it was
// made: a copy would free the same environment a second time.
struct Picture {
    ChartRaster raster;
    ChartHandle env = 0;
    Picture(int w, int h) {
        raster.width = w;
        raster.height = h;
        // The pixels need their full size before the port is made from the raster. White is the
        // background that the tests later leave out of their counts.
        raster.pixels.assign(static_cast<std::size_t>(w * h), 0xFFFFFF);
        env = AllocDrawEnvPtr(nullptr, 1);
        const ChartPort port = ChartRasterPort(&raster);
        DESetPortInfo(env, &port, 1);
        const ChartRect dest{0, 0, w, h};
        DESetDestRect(env, &dest);
    }
    ~Picture() { FreeDrawEnvPtr(env); }
    // DrawBegin and DrawEnd must enclose the drawing. Draw does not itself turn the pixels white
    // again, so a second call paints over the first.
    void Draw(ChartHandle g) {
        DrawBegin(env);
        DrawTheGraph(env, g, 1, 1, 1);
        DrawEnd(env);
    }
    // Rows follow each other from the top. There is no range check, so x and y must lie inside the
    // raster.
    std::uint32_t At(int x, int y) const {
        return raster.pixels[static_cast<std::size_t>(y * raster.width + x)];
    }
    // Only exact matches count, so shaded or blended pixels of a series are left out.
    long Count(std::uint32_t colour) const {
        long n = 0;
        for (std::uint32_t p : raster.pixels) n += p == colour;
        return n;
    }
    // The height of the longest run of a colour down any column.
    int TallestRun(std::uint32_t colour) const {
        // The run starts again at 0 whenever another colour comes between, in contrast to a plain
        // count of the column.
        int best = 0;
        for (int x = 0; x < raster.width; ++x) {
            int run = 0;
            for (int y = 0; y < raster.height; ++y) {
                run = At(x, y) == colour ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    }
};

std::uint32_t SeriesColour(ChartHandle g, int s) {
    // The colour is asked of the graph, so the tests do not depend on a particular palette. The 0
    // is there so that a failed call gives black and not a random value.
    std::uint32_t c = 0;
    GetGraphAttr(g, 1, -3, s, -3, kChartAttrSeriesColour, &c);
    return c;
}

TEST(ChartDraw, BarsAreAsTallAsTheirValues) {
    ChartHandle g = Graph(0, 0, 2, 1, {20, 80});
    // The legend is switched off because it would show the series colours too and could disturb
    // the measured heights.
    const std::int16_t off = 0;
    SetGraphAttr(g, 1, -3, -3, -3, kChartAttrLegend, &off);
    Picture p(400, 300);
    p.Draw(g);
    const int a = p.TallestRun(SeriesColour(g, 0)), b = p.TallestRun(SeriesColour(g, 1));
    // This keeps the division below away from zero and from bars so short that one pixel would
    // upset the ratio.
    ASSERT_GT(a, 5);
    // Values of 80 and 20 must give heights of 4 to 1, which also holds only if the bars start
    // from zero on the scale.
    EXPECT_NEAR(4.0, static_cast<double>(b) / a, 0.25) << a << " " << b;
    FreeGraphPtr(g);
}

TEST(ChartDraw, StackedBarsStackOnEachOther) {
    // Series by series, the values give group 0 the segments 10 and 30 and group 1 the segments 30
    // and 10, so both stacks sum to 40.
    ChartHandle g = Graph(0, 1, 2, 2, {10, 30, 30, 10});
    const std::int16_t off = 0;
    SetGraphAttr(g, 1, -3, -3, -3, kChartAttrLegend, &off);
    Picture p(400, 300);
    p.Draw(g);
    // In each group's half the two segments stand 1:3 and 3:1, and the stacks are equally tall.
    auto runs = [&](int from, int to, std::uint32_t colour) {
        int best = 0;
        for (int x = from; x < to; ++x) {
            int run = 0;
            // All pixels of the colour in the column are added up, so a line drawn across a
            // segment costs its own pixels and does not restart the count.
            for (int y = 0; y < 300; ++y) run += p.At(x, y) == colour ? 1 : 0;
            best = std::max(best, run);
        }
        return best;
    };
    const std::uint32_t a = SeriesColour(g, 0), b = SeriesColour(g, 1);
    // Column 220 has to fall between the two groups; if it cut through a bar, that bar would be
    // measured in both halves.
    const int a0 = runs(0, 220, a), b0 = runs(0, 220, b), a1 = runs(220, 400, a), b1 = runs(220, 400, b);
    ASSERT_GT(a0, 5);
    EXPECT_NEAR(3.0, static_cast<double>(b0) / a0, 0.3);
    EXPECT_NEAR(3.0, static_cast<double>(a1) / b1, 0.3);
    // Four measured segments can each be off by rounding, hence a tolerance of a few pixels.
    EXPECT_NEAR(a0 + b0, a1 + b1, 3);
    FreeGraphPtr(g);
}

TEST(ChartDraw, EveryKindDrawsItsSeries) {
    struct Kind {
        int type, subtype, series, groups;
        std::vector<double> values;
        const char* name;
    };
    // The type picks the family (0 bars, 1 lines, 2 areas, 4 pie, 5 scatter and bubbles) and the
    // subtype the form within it. Each list must hold series times groups values.
    const Kind kinds[] = {
        {0, 3, 2, 3, {1, 2, 3, 3, 2, 1}, "horizontal bars"},
        {0, 13, 2, 3, {1, 2, 3, 3, 2, 1}, "3D bars"},
        {1, 0, 2, 4, {1, 3, 2, 4, 2, 1, 3, 2}, "lines"},
        {2, 1, 2, 4, {1, 3, 2, 4, 2, 1, 3, 2}, "stacked areas"},
        {4, 0, 3, 1, {1, 1, 2}, "pie"},
        {5, 3, 3, 2, {1, 2, 3, 5, 2, 4}, "scatter"},
        {5, 17, 3, 3, {1, 2, 3, 5, 2, 4, 2, 4, 8}, "bubbles"},
    };
    for (const Kind& k : kinds) {
        ChartHandle g = Graph(k.type, k.subtype, k.series, k.groups, k.values);
        Picture p(400, 300);
        p.Draw(g);
        for (int s = 0; s < k.series; ++s)
            EXPECT_GT(p.Count(SeriesColour(g, s)), 20) << k.name << " series " << s;
        FreeGraphPtr(g);
    }
}

TEST(ChartDraw, APieShowsEachShareAsItsPartOfTheCircle) {
    // The values sum to 4, so the slices are a quarter, a quarter and a half of the circle, and
    // their pixel counts must stand 1 : 1 : 2.
    ChartHandle g = Graph(4, 0, 3, 1, {1, 1, 2});
    Picture p(400, 300);
    p.Draw(g);
    const long a = p.Count(SeriesColour(g, 0)), b = p.Count(SeriesColour(g, 1)),
               c = p.Count(SeriesColour(g, 2));
    EXPECT_NEAR(1.0, static_cast<double>(a) / b, 0.1);
    EXPECT_NEAR(2.0, static_cast<double>(c) / a, 0.2);
    FreeGraphPtr(g);
}

TEST(ChartDraw, ThreeDBarsHaveShadedSideAndTopFaces) {
    ChartHandle g = Graph(0, 13, 1, 2, {5, 8});
    Picture flat(400, 300);
    flat.Draw(g);
    std::map<std::uint32_t, long> colours;
    for (std::uint32_t px : flat.raster.pixels) ++colours[px];
    int faces = 0;
    // What is left after the filter are the shaded faces: small groups of pixels, the white
    // background, the front face's own colour and anything with equal red and green, which covers
    // all greys, are dropped.
    for (const auto& [c, n] : colours)
        if (n > 30 && c != 0xFFFFFF && c != SeriesColour(g, 0) && ((c >> 16) & 0xFF) != ((c >> 8) & 0xFF))
            ++faces;
    // The side and the top need different shades from each other as well as from the front, or
    // fewer than two colours would be found.
    EXPECT_GE(faces, 2);
    FreeGraphPtr(g);
}

TEST(ChartPick, AClickFindsTheBarOfItsSeriesAndGroup) {
    ChartHandle g = Graph(0, 0, 2, 3, {5, 6, 7, 8, 9, 10});
    Picture p(400, 300);
    p.Draw(g);
    ChartNode node = 0;
    // Object 256 is a bar, here that of series 1 in group 2, both counted from 0. The node is
    // looked up after drawing.
    ASSERT_EQ(1, GetDetNode(g, 256, 1, 2, -3, &node));
    ChartNodeRef* ref = LockDetNodeRef(g, node);
    ASSERT_NE(nullptr, ref);
    EXPECT_EQ(1, ref->series);
    EXPECT_EQ(2, ref->group);
    UnlockDetNodeRef(g, node);
    // The middle of that bar, from device pixels.
    ChartHandle list = Select_AllocList();
    ASSERT_EQ(1, Select_AddItem(g, list, node));
    // The environment is needed because this fills in the items' rectangles in device pixels,
    // which the next lines read.
    Select_CalcHandlesList(p.env, list);
    ChartSelItem* it = Select_GetFirstItem(list, 0);
    ASSERT_NE(nullptr, it);
    ChartPoint at{(it->device[0] + it->device[2]) / 2, (it->device[1] + it->device[3]) / 2};
    // FindDetNode takes a point in the chart's own units, so the pixel position is converted in
    // place first.
    dvPoint(p.env, &at);
    ChartNode hit = 0;
    ASSERT_EQ(1, FindDetNode(g, at, &hit));
    EXPECT_EQ(256, GetDetNodeObjectID(g, hit));
    EXPECT_EQ(1, LockDetNodeRef(g, hit)->series);
    EXPECT_EQ(2, LockDetNodeRef(g, hit)->group);
    // The series' other bars come with it.
    Select_ClearList(list);
    // Mode 1 gathers the bars of the hit series, one for each of the three groups.
    EXPECT_EQ(1, Select_AddRelatedItems(g, list, hit, 1, 1, 256));
    EXPECT_EQ(3, Select_GetListInfo(list, 0));
    Select_ClearList(list);
    // Mode 2 gathers the bars of the hit group instead, one for each of the two series.
    EXPECT_EQ(1, Select_AddRelatedItems(g, list, hit, 2, 1, 256));
    EXPECT_EQ(2, Select_GetListInfo(list, 0));
    // Empty space far from the data is the chart itself.
    ChartPoint corner{2, 2};
    dvPoint(p.env, &corner);
    ASSERT_EQ(1, FindDetNode(g, corner, &hit));
    EXPECT_EQ(1, GetDetNodeObjectID(g, hit));
    Select_FreeList(list);
    FreeGraphPtr(g);
}

TEST(ChartPick, ABoxItemMovesAndItsHandlesSizeIt) {
    ChartHandle g = Graph(0, 0, 1, 2, {1, 2});
    SetGraphTitle(g, "Towns");
    Picture p(400, 300);
    p.Draw(g);
    ChartNode node = 0;
    // Object 2 is the title, which needs no series or group to be found.
    ASSERT_EQ(1, GetDetNode(g, 2, -3, -3, -3, &node));
    ChartHandle list = Select_AllocList();
    Select_AddItem(g, list, node);
    Select_CalcHandlesList(p.env, list);
    ChartSelItem* it = Select_GetFirstItem(list, 0);
    std::int32_t handle = -1;
    ChartSelItem* on = nullptr;
    // The corner at device[2], device[3] is handle 3 and the middle of the edge at device[0] is
    // handle 6. The return value also depends on the handle: 2 for this corner and 6 for that
    // edge.
    EXPECT_EQ(2, Select_HandleHitTest(list, it->device[2], it->device[3], &handle, &on));
    EXPECT_EQ(3, handle);
    EXPECT_EQ(it, on);
    EXPECT_EQ(6,
              Select_HandleHitTest(list, it->device[0], (it->device[1] + it->device[3]) / 2, &handle, &on));
    EXPECT_EQ(6, handle);
    // The target is in chart units, not pixels: 12000 would lie far outside a picture 300 pixels
    // high.
    ChartRect to{200, 12000, 6200, 13000};
    ASSERT_EQ(0, MoveSelectedItem(p.env, g, it, &to));
    p.Draw(g);
    // The move shows in the list only after the graph is drawn again and the list rebuilt. The
    // item is then fetched anew, since the old pointer may no longer hold after the rebuild.
    Select_RebuildList(g, list);
    it = Select_GetFirstItem(list, 0);
    ASSERT_NE(nullptr, it);
    EXPECT_EQ(12000, it->box[1]);
    // Bars are no box items: they stay where the data puts them.
    ASSERT_EQ(1, GetDetNode(g, 256, 0, 0, -3, &node));
    Select_ClearList(list);
    Select_AddItem(g, list, node);
    // The call must report failure with anything but 0, the value it returned for the title.
    EXPECT_NE(0, MoveSelectedItem(p.env, g, Select_GetFirstItem(list, 0), &to));
    Select_FreeList(list);
    FreeGraphPtr(g);
}

std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + "/" + name;
}

TEST(ChartTemplate, ASavedTemplateLoadsAsTheSameGraph) {
    ChartHandle g = Graph(0, 14, 2, 3, {1, 2, 3, 4, 5, 6});
    // The quotation marks in the title check that a text containing the template's own delimiter
    // survives writing and reading.
    SetGraphTitle(g, "Say \"hello\"");
    const std::uint32_t red = 0xFF0000;
    // This and the settings below are changed from what a new graph has, so that a loader which
    // dropped one of them would be noticed.
    SetGraphAttr(g, 1, -3, 1, -3, kChartAttrSeriesColour, &red);
    const std::int16_t grid = 3, pick = 2;
    SetGraphAttr(g, 1, -3, -3, -3, kChartAttrGrid, &grid);
    SetGraphAttr(g, 1, -3, -3, -3, kChartAttrPickMode, &pick);
    const std::int32_t big = 900;
    SetGraphAttr(g, 1, 2, -3, -3, kChartAttrTextHeight, &big);
    const std::string path = TempPath("look.3tf");
    ASSERT_EQ(0, Save_TIFFGraph(g, kChartSaveAll, 1, 0, path.c_str()));
    ChartHandle back = AllocGraphPtr();
    ASSERT_EQ(0, Load_TIFFGraph(back, kChartLoadRestore, path.c_str()));
    // The texts compare all that a template stores, the pixels below what the drawing makes of it.
    EXPECT_EQ(ChartTemplateText(*ChartGraphOf(g)), ChartTemplateText(*ChartGraphOf(back)));
    Picture a(300, 200), b(300, 200);
    a.Draw(g);
    b.Draw(back);
    EXPECT_EQ(a.raster.pixels, b.raster.pixels);
    // Without restoring, the look comes but the texts stay empty.
    ASSERT_EQ(0, Load_TIFFGraph(back, kChartLoadLook, path.c_str()));
    // The buffer starts with a letter so that a call which wrote nothing would not pass for an
    // empty title.
    char title[64] = "x";
    GetGraphText(back, kChartTextTitle, title, sizeof title);
    EXPECT_STREQ("", title);
    std::int16_t t[2] = {};
    GetGraphAttr(back, 1, -3, -3, -3, kChartAttrType, t);
    EXPECT_EQ(0, t[0]);
    EXPECT_EQ(14, t[1]);
    FreeGraphPtr(g);
    FreeGraphPtr(back);
}

TEST(ChartTemplate, ADamagedTemplateIsRefusedWhole) {
    ChartHandle g = Graph(1, 0, 1, 2, {1, 2});
    const std::string path = TempPath("cut.3tf");
    ASSERT_EQ(0, Save_TIFFGraph(g, kChartSaveAll, 1, 0, path.c_str()));
    std::string text;
    {
        std::ifstream in(path);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The target is a pie while the saved template is a line chart, so even a partly applied
    // template would change its text.
    ChartHandle h = Graph(4, 0, 1, 1, {1});
    const std::string before = ChartTemplateText(*ChartGraphOf(h));
    // Cut before its end, a bad value, an unknown line, another file.
    const std::string bad[] = {text.substr(0, text.size() / 2), "Orvane Chart Template 1\nType 9 9\nEnd\n",
                               "Orvane Chart Template 1\nType 0 0\nSparkle 3\nEnd\n", "hello\n"};
    for (const std::string& b : bad) {
        const std::string p = TempPath("bad.3tf");
        // The unnamed stream closes at the end of this statement, so the whole text is on disk
        // before the load below.
        std::ofstream(p, std::ios::binary) << b;
        EXPECT_EQ(kChartErrFormat, Load_TIFFGraph(h, kChartLoadRestore, p.c_str())) << b;
        EXPECT_EQ(before, ChartTemplateText(*ChartGraphOf(h)));
    }
    // A file that cannot be opened has its own error code, apart from one that opens but is
    // malformed.
    EXPECT_EQ(kChartErrOpen, Load_TIFFGraph(h, kChartLoadRestore, TempPath("missing.3tf").c_str()));
    FreeGraphPtr(g);
    FreeGraphPtr(h);
}

TEST(ChartTemplate, AThumbnailShowsTheTemplatesKind) {
    ChartHandle g = Graph(4, 0, 2, 1, {1, 3});
    const std::string path = TempPath("pie.3tf");
    ASSERT_EQ(0, Save_TIFFGraph(g, kChartSaveAll, 1, 0, path.c_str()));
    auto* picture = new ChartPicture;
    // The thumbnail is made from the template file alone, without a graph or drawing environment
    // from the caller.
    ASSERT_EQ(0, ThumbWIN_LoadThumbnail(path.c_str(), picture));
    EXPECT_EQ(kChartThumbWidth, picture->width);
    long a = 0, b = 0;
    for (std::uint32_t px : picture->pixels) a += px == SeriesColour(g, 0), b += px == SeriesColour(g, 1);
    EXPECT_GT(a, 20);
    // The saved values 1 and 3 must show as slices of 1 to 3. The tolerance is wider than for the
    // full-size pie, since a small picture has fewer pixels and rounding weighs more.
    EXPECT_NEAR(3.0, static_cast<double>(b) / a, 0.6);
    delete picture;
    FreeGraphPtr(g);
}

}  // namespace
