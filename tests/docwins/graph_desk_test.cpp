// Graphs in the real program on a virtual desktop: the example towns charted
// by the Graph statement show their bars in the frame, a click on a bar with
// the row-pick tool makes that town the one row of Selection (read back
// through a statement typed into the statement window), and Window > New
// Graph Window leads through the wizard to a new graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/xdesk.h"

namespace {

// The chart engine's first series colour.
const Rgb kFirstSeries{0x44, 0x72, 0xC4};

// The bars of the first series: columns of its colour, left to right.
std::vector<Rect> SeriesBars(const Image& im) {
    std::vector<Rect> bars;
    int start = -1, top = im.height, bottom = -1;
    for (int x = 0; x <= im.width; ++x) {
        int t = im.height, b = -1;
        for (int y = 0; x < im.width && y < im.height; ++y)
            if (im.At(x, y).Near(kFirstSeries, 12)) t = std::min(t, y), b = std::max(b, y);
        const bool bar = b - t >= 12;
        if (bar && start < 0) start = x, top = t, bottom = b;
        if (bar) top = std::min(top, t), bottom = std::max(bottom, b);
        if (!bar && start >= 0) {
            if (x - start >= 15) bars.push_back(Rect{start, top, x - start, bottom - top + 1});
            start = -1;
        }
    }
    return bars;
}

// The width of the dark text in an area: from the leftmost to the rightmost
// dark pixel, rows that are lines across the area (frames, grids) left out.
int TextWidth(const Image& im, const Rect& area) {
    int left = area.x + area.w, right = -1;
    for (int y = area.y; y < area.y + area.h && y < im.height; ++y) {
        int dark = 0, l = area.x + area.w, r = -1;
        for (int x = area.x; x < area.x + area.w && x < im.width; ++x)
            if (im.At(x, y).Near(Rgb{0, 0, 0}, 90)) ++dark, l = std::min(l, x), r = std::max(r, x);
        if (dark == 0 || dark > area.w * 4 / 5) continue;
        left = std::min(left, l), right = std::max(right, r);
    }
    return right < 0 ? 0 : right - left + 1;
}

class GraphOnDesk : public DeskCase {};

TEST_F(GraphOnDesk, TheTownsGraphIsPaintedAndAClickedBarSelectsItsTown) {
    // Every town a bar of its population, left to right in table order.
    ASSERT_TRUE(
        WriteExampleWorkspace("graph.kws",
                              "Open Table \"towns.tab\"\n"
                              "Graph Name, Population From Towns Using \"Clustered Bars.3tf\" Series In "
                              "Columns Position (0.2, 0.2) Width 7 Height 4.5\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/graph.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    Image shot = desk.WaitForPicture(
        frame.area, [](const Image& im) { return SeriesBars(im).size() >= 5; }, ScaledMs(20000));
    shot = desk.WaitForStill(frame.area, 300);
    KeepShot(shot, "graph-towns");
    std::vector<Rect> bars = SeriesBars(shot);
    ASSERT_GE(bars.size(), 5u) << "no bars on screen\n" << app.Err();
    // Bars stand on one base line.
    for (const Rect& b : bars) EXPECT_NEAR(b.Bottom(), bars[0].Bottom(), 2) << b.Describe();

    // The row-pick tool, chosen by its command from the statement window.
    std::vector<Rect> titles = MenuBarTitles(shot, MenuBarBand(shot));
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles)) << app.Err();
    ASSERT_TRUE(desk.Type("Run Menu Command 1735"));
    ASSERT_TRUE(desk.Key("Return"));
    Image ready = desk.WaitForStill(frame.area, 300);
    // The third bar, where the statement window leaves it in sight.
    bars = SeriesBars(ready);
    ASSERT_GE(bars.size(), 3u) << app.Err();
    const Rect bar = bars[2];
    desk.Click(frame.area.x + bar.CenterX(), frame.area.y + bar.Bottom() - 3);
    // The bar is drawn highlighted.
    bool marked = false;
    Image picked = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountDiffering(im, ready, bar, 30) > bar.w * bar.h / 20; },
        ScaledMs(5000), &marked);
    KeepShot(picked, "graph-picked");
    EXPECT_TRUE(marked) << "no highlight on " << bar.Describe() << "\n" << app.Err();

    // Selection holds the third town: saved from the statement window (hidden
    // and shown again, it comes to the front with the keyboard) and read back.
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles)) << app.Err();
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles)) << app.Err();
    ASSERT_TRUE(desk.Key("End", kModCtrl));
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    const std::string saved = options.workDir + "/picked.tab";
    ASSERT_TRUE(desk.Type("Commit Table Selection As \"" + saved + "\""));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(WaitUntil([&] { return !ReadTextFile(saved).empty(); }, ScaledMs(15000))) << app.Err();
    RunResult read = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + saved +
                                   "\" As Picked\nOpen Table \"" + options.workDir +
                                   "/towns.tab\"\nFetch Rec 3 From Towns\n"
                                   "Print \"rows \" & TableInfo(Picked, 8)\nFetch First From Picked\n"
                                   "Print \"same \" & (Picked.Name = Towns.Name)\n");
    ASSERT_TRUE(read.Succeeded()) << read.Describe();
    EXPECT_NE(read.out.find("rows 1"), std::string::npos) << read.Describe();
    EXPECT_NE(read.out.find("same T"), std::string::npos) << read.Describe();

    // Graph > Titles formats the graph in place: a click on the graph's
    // title brings it to the front with its menu, the dialog takes a new title.
    // The title stands over the plot, above the tallest bar.
    int tallest = bars.front().y;
    for (const Rect& b : bars) tallest = std::min(tallest, b.y);
    const Rect titleArea{bars.front().x, std::max(0, tallest - 60), bars.back().Right() - bars.front().x, 50};
    desk.Click(frame.area.x + bars[1].CenterX(), frame.area.y + bars[1].y - 60);
    Image front = desk.WaitForStill(frame.area, 300);
    std::vector<Rect> lines = DropFrameMenu(desk, frame, front, 7);
    ASSERT_GE(lines.size(), 6u) << "no Graph menu\n" << app.Err();
    desk.Click(lines[3].CenterX(), lines[3].CenterY());
    WindowInfo titles2 = desk.WaitForTitle("Titles", app.Pid(), ScaledMs(10000));
    ASSERT_NE(titles2.id, 0u) << "no Titles dialog\n" << app.Err();
    desk.WaitForStill(titles2.area, 300);
    desk.Activate(titles2.id);
    // The focus starts on OK: past Cancel and Help to the first field, the title.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(desk.Key("Tab"));
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    ASSERT_TRUE(desk.Type("Towns of Britain and more"));
    KeepShot(desk.WaitForStill(titles2.area, 300), "graph-titles");
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(
        desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == titles2.id; }, ScaledMs(10000)));
    // The longer title is drawn in the graph's white where the dialog stood.
    const int oldWidth = TextWidth(front, titleArea);
    ASSERT_GT(oldWidth, 40) << "no title over the plot in " << titleArea.Describe();
    bool retitled = false;
    Image after = desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            return DominantColour(im, titleArea).Near(Rgb{255, 255, 255}, 4) &&
                   TextWidth(im, titleArea) > oldWidth * 3 / 2;
        },
        ScaledMs(5000), &retitled);
    KeepShot(after, "graph-retitled");
    EXPECT_TRUE(retitled) << "the title did not change from " << oldWidth << " pixels wide to "
                          << TextWidth(after, titleArea) << "\n"
                          << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
    app.Close();
}

TEST_F(GraphOnDesk, NewGraphWindowLeadsThroughTheWizardToAGraph) {
    ASSERT_TRUE(WriteExampleWorkspace("towns.kws", "Open Table \"towns.tab\"\nBrowse * From Towns\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/towns.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    Image before = desk.WaitForStill(frame.area, 500);
    EXPECT_LT(CountColour(before, kFirstSeries, {}, 12), 20);
    // Window > New Graph Window.
    std::vector<Rect> lines = DropFrameMenu(desk, frame, before, -2);
    ASSERT_FALSE(lines.empty()) << "no Window menu\n" << app.Err();
    ASSERT_TRUE(desk.Key("g"));
    // The gallery: the first category's first template is chosen; Next.
    auto dialog = [&](unsigned long not1, unsigned long not2) {
        return desk.WaitForWindow(
            [&](const WindowInfo& w) {
                return w.viewable && w.pid == app.Pid() && w.id != frame.id && w.id != not1 && w.id != not2 &&
                       !w.overrideRedirect && w.area.w > 100;
            },
            ScaledMs(10000));
    };
    WindowInfo gallery = dialog(0, 0);
    ASSERT_NE(gallery.id, 0u) << "no gallery\n" << app.Err();
    Image galleryShot = desk.WaitForStill(gallery.area, 300);
    KeepShot(galleryShot, "graph-gallery");
    // The previews are drawn: more than a handful of colours.
    EXPECT_GT(DistinctColours(galleryShot), 8);
    // The categories are one plain column without a header: the chosen first
    // one stands at the list's top edge.
    {
        const Rect chosen = BoxOf(galleryShot, Rgb{0x30, 0x8c, 0xc6},
                                  Rect{0, 0, galleryShot.width / 3, galleryShot.height}, 40);
        ASSERT_FALSE(chosen.Empty()) << "no chosen category";
        // Above it, clear of the label, only the list's frame line: an empty
        // header would add its own lines and shading.
        int marks = 0;
        for (int y = std::max(0, chosen.y - 22); y < chosen.y; ++y)
            marks += !galleryShot.At(chosen.Right() - 10, y).Near(galleryShot.At(chosen.Right() + 10, y), 6);
        EXPECT_LE(marks, 2) << "something stands above the first category: " << chosen.Describe();
    }
    desk.Activate(gallery.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(
        desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == gallery.id; }, ScaledMs(10000)));
    // The columns: the first numeric column goes to the series; Finish.
    WindowInfo columns = dialog(gallery.id, 0);
    ASSERT_NE(columns.id, 0u) << "no columns step\n" << app.Err();
    desk.WaitForStill(columns.area, 300);
    desk.Activate(columns.id);
    ASSERT_TRUE(desk.Key("a", kModAlt));
    KeepShot(desk.WaitForStill(columns.area, 300), "graph-columns");
    // Labels from: the columns, then a line, then "(None)": the line is drawn
    // alone, as the list's own separator, not as an item with a text.
    desk.Click(columns.area.x + 332, columns.area.y + 286);
    WindowInfo drop = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.viewable && w.overrideRedirect && w.area.w > 100 && w.area.h > 60;
        },
        ScaledMs(5000));
    ASSERT_NE(drop.id, 0u) << "the labels list did not drop down\n" << app.Err();
    const Image list = desk.WaitForStill(drop.area, 300);
    KeepShot(list, "graph-labels-list");
    // Above the chosen "(None)": the six column names, each a band of text
    // rows, and one thin line across the list.
    const Rgb chosen = list.At(list.width / 2, list.height - 4), paper = list.At(list.width / 2, 2);
    int chosenTop = list.height - 4;
    while (chosenTop > 0 && list.At(list.width / 2, chosenTop - 1).Near(chosen, 24)) --chosenTop;
    int texts = 0, rules = 0, run = 0;
    for (int y = 1; y <= chosenTop; ++y) {
        int left = 0, across = 0;
        for (int x = 2; y < chosenTop - 1 && x < list.width - 2; ++x) {
            if (list.At(x, y).Near(paper, 24)) continue;
            ++across;
            if (x < 60) ++left;
        }
        if (across > (list.width - 4) * 3 / 4) {
            ++rules;
        } else if (left > 0) {
            ++run;
            continue;
        }
        if (run >= 5) ++texts;
        run = 0;
    }
    EXPECT_EQ(texts, 6) << "texts above (None)";
    EXPECT_EQ(rules, 1) << "lines above (None)";
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == drop.id && w.viewable; }));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(
        desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == columns.id; }, ScaledMs(10000)));
    // A graph window in the frame, in the engine's colours.
    bool drawn = false;
    Image after = desk.WaitForPicture(
        frame.area, [](const Image& im) { return CountColour(im, kFirstSeries, {}, 12) > 200; },
        ScaledMs(15000), &drawn);
    KeepShot(after, "graph-wizard");
    EXPECT_TRUE(drawn) << "no graph\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
    app.Close();
}

// The box of the pixels in an area in the built-in graph's two series
// colours, pure green and blue: a legend's swatches.
Rect SaturatedBox(const Image& im, const Rect& area, int* count) {
    int x1 = area.Right(), y1 = area.Bottom(), x2 = -1, y2 = -1, n = 0;
    for (int y = area.y; y < area.Bottom(); ++y)
        for (int x = area.x; x < area.Right(); ++x) {
            const Rgb c = im.At(x, y);
            if (!c.Near(Rgb{0, 255, 0}, 40) && !c.Near(Rgb{0, 0, 255}, 40)) continue;
            ++n, x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
        }
    if (count) *count = n;
    return x2 < 0 ? Rect{} : Rect{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

// The theme legend window shows a built-in graph's legend, a swatch and a
// title for each series; a double-click on it opens the legend dialog, whose
// title the legend then shows above the rows.
TEST_F(GraphOnDesk, TheLegendWindowShowsABuiltInGraphsSeriesAndItsDialogRetitlesThem) {
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/legend.kws",
                      std::string(kWorkspaceHeader) +
                          "Create Table Crops (Name Char(8), Wheat Float, Barley Float) File \"crops.tab\"\n"
                          "Insert Into Crops (Name, Wheat, Barley) Values (\"north\", 10, 4)\n"
                          "Insert Into Crops (Name, Wheat, Barley) Values (\"south\", 6, 9)\n"
                          "Commit Table Crops\n"
                          "Graph Name, Wheat, Barley From Crops\n"
                          "Set Window Legend Position (9.2, 6.6) Units \"in\" Width 3 Units \"in\" Height "
                          "2.2 Units \"in\"\n"
                          "Open Window Legend\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/legend.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    // The legend stands right of and below the graph, clear of it.
    Image shot = desk.WaitForStill(frame.area, 500);
    const Rect lower{shot.width * 3 / 5, shot.height * 3 / 5, shot.width * 2 / 5, shot.height * 2 / 5};
    int swatch = 0;
    shot = desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            SaturatedBox(im, lower, &swatch);
            return swatch > 60;
        },
        ScaledMs(10000));
    shot = desk.WaitForStill(frame.area, 300);
    KeepShot(shot, "graph-legend");
    const Rect swatches = SaturatedBox(shot, lower, &swatch);
    ASSERT_GT(swatch, 60) << "no series swatches in the legend window\n" << app.Err();
    // One swatch a series, one above the other.
    EXPECT_GT(swatches.h, swatches.w / 2) << swatches.Describe();

    desk.DoubleClick(frame.area.x + swatches.CenterX(), frame.area.y + swatches.CenterY());
    WindowInfo dialog = app.WaitForTitle("Graph Legend", ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no legend dialog\n" << app.Err();
    desk.Activate(dialog.id);
    desk.WaitForStill(dialog.area, 300);
    desk.Type("Crops sown");
    desk.Key("Return");
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(10000)))
        << app.Err();
    // The title's line pushes the rows down.
    bool moved = false;
    Image titled = desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            int n = 0;
            const Rect now = SaturatedBox(im, lower, &n);
            return n > 60 && now.y > swatches.y + 6;
        },
        ScaledMs(10000), &moved);
    KeepShot(titled, "graph-legend-titled");
    EXPECT_TRUE(moved) << "the legend shows no title\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
    app.Close();
}

}  // namespace
