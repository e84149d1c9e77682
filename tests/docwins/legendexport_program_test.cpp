// A theme legend made inside its map is part of the map's picture: Save
// Window draws it at its place in the map, at its own size, whatever the
// picture's size; a legend of its own beside the map is not drawn into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/docwins/legendcase.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kLegendExportBlue{0, 0, 255}, kLegendExportRed{255, 0, 0};

// Squares with A 1 and 20 shaded blue and red, panned out of sight, so the
// only colours in a picture are the legend's swatches.
std::string LegendExportMap(const std::string& legend) {
    return LegendSquaresMap() +
           "Dim m As Integer\n"
           "m = FrontWindow()\n"
           "Set Window m Width 6 Height 4 Units \"in\"\n" +
           kLegendSquaresShade + "Set Map Window m Center (5000, 5000)\n" + legend +
           "Save Window m As \"narrow.png\" Type \"PNG\" Width 6 Units \"in\" Height 4 Units \"in\" "
           "Resolution 50\n"
           "Save Window m As \"wide.png\" Type \"PNG\" Width 12 Units \"in\" Height 4 Units \"in\" "
           "Resolution 50\n";
}

}  // namespace

TEST(LegendInExport, ALegendInsideTheMapIsDrawnAtItsPlaceAndItsOwnSize) {
    RunOptions o;
    PrepareRunFolders(&o);
    const RunResult run = RunStatements(
        LegendExportMap("Set Next Document Parent WindowInfo(m, 12) Style 1\nCreate Legend\n"), o);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    Image narrow, wide;
    ASSERT_TRUE(narrow.LoadPng(o.workDir + "/narrow.png")) << run.Describe();
    ASSERT_TRUE(wide.LoadPng(o.workDir + "/wide.png")) << run.Describe();
    ASSERT_EQ(narrow.width, 300);
    ASSERT_EQ(wide.width, 600);
    const Rect blue = LegendColourBox(narrow, kLegendExportBlue),
               red = LegendColourBox(narrow, kLegendExportRed);
    ASSERT_FALSE(blue.Empty()) << "no legend in the picture";
    ASSERT_FALSE(red.Empty());
    // One legend: its two swatches one above the other.
    EXPECT_LT(std::abs(blue.x - red.x), 3);
    EXPECT_GT(red.y, blue.y);
    // It lies at the map's top left corner, inside its frame.
    EXPECT_LT(blue.x, 40);
    EXPECT_LT(blue.y, 60);
    auto dark = [](const Image& im, int x, int y) {
        const Rgb c = im.At(x, y);
        return c.r < 80 && c.g < 80 && c.b < 80;
    };
    bool framed = false;
    for (int x = blue.x - 1; x >= 0 && !framed; --x) framed = dark(narrow, x, blue.CenterY());
    EXPECT_TRUE(framed) << "no frame left of the swatches";
    // A picture twice as wide: the corner keeps its share (none), the legend its size.
    const Rect wideBlue = LegendColourBox(wide, kLegendExportBlue);
    ASSERT_FALSE(wideBlue.Empty());
    EXPECT_EQ(wideBlue.x, blue.x);
    EXPECT_EQ(wideBlue.y, blue.y);
    EXPECT_EQ(wideBlue.w, blue.w);
    EXPECT_EQ(wideBlue.h, blue.h);
}

TEST(LegendInExport, ALegendOfItsOwnStaysOutOfTheMapsPicture) {
    RunOptions o;
    PrepareRunFolders(&o);
    const RunResult run = RunStatements(LegendExportMap("Create Legend From Window m\n"), o);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    Image narrow;
    ASSERT_TRUE(narrow.LoadPng(o.workDir + "/narrow.png")) << run.Describe();
    EXPECT_TRUE(LegendColourBox(narrow, kLegendExportBlue).Empty());
    EXPECT_TRUE(LegendColourBox(narrow, kLegendExportRed).Empty());
}

TEST(LegendInExport, APrintedMapShowsItsLegendAtItsSizeOnPaper) {
    RunOptions o;
    PrepareRunFolders(&o);
    std::string statements =
        LegendExportMap("Set Next Document Parent WindowInfo(m, 12) Style 1\nCreate Legend\n");
    statements += "PrintWin Window m File \"" + o.workDir + "/map.pdf\"\n";
    const RunResult run = RunStatements(statements, o);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    const std::string sheet = o.workDir + "/sheet";
    ASSERT_EQ(
        std::system(("pdftoppm -r 50 -png -singlefile '" + o.workDir + "/map.pdf' '" + sheet + "'").c_str()),
        0);
    Image paper;
    ASSERT_TRUE(paper.LoadPng(sheet + ".png"));
    const Rect blue = LegendColourBox(paper, kLegendExportBlue),
               red = LegendColourBox(paper, kLegendExportRed);
    ASSERT_FALSE(blue.Empty()) << "no legend on the paper";
    ASSERT_FALSE(red.Empty());
    EXPECT_GT(red.y, blue.y);
    // A swatch keeps its size on paper: about a tenth of an inch at 50 dots an
    // inch, not a screen's pixels shrunk to the printer's dots.
    EXPECT_GE(blue.w, 3);
    EXPECT_LE(blue.w, 12);
    EXPECT_GE(blue.h, 3);
}

// An enhanced metafile of the map holds the legend's drawing too: its title
// is among the metafile's texts.
TEST(LegendInExport, AMetafileOfTheMapHoldsItsLegend) {
    struct Case {
        const char* what;
        const char* legend;
        bool drawn;
    };
    const Case cases[] = {
        {"inside the map", "Set Next Document Parent WindowInfo(m, 12) Style 1\nCreate Legend\n", true},
        {"of its own", "Create Legend From Window m\n", false},
    };
    // "Sq by A" as a metafile keeps its texts, in UTF-16.
    const std::string title("S\0q\0 \0b\0y\0 \0A\0", 14);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions o;
        PrepareRunFolders(&o);
        const RunResult run = RunStatements(
            LegendExportMap(std::string(c.legend) + "Save Window m As \"map.emf\" Type \"EMF\" Width 6 "
                                                    "Units \"in\" Height 4 Units \"in\"\n"),
            o);
        ASSERT_TRUE(run.Succeeded()) << run.Describe();
        const std::string emf = ReadTextFile(o.workDir + "/map.emf");
        ASSERT_FALSE(emf.empty());
        EXPECT_EQ(emf.find(title) != std::string::npos, c.drawn);
    }
}

// The statements after Create Legend reach the legend through WindowID(0);
// the map keeps its place and size, and FrontWindow() stays the map. A map
// made later is WindowID(0) again.
TEST(LegendInExport, WindowIdZeroAfterCreateLegendIsTheNewLegend) {
    RunOptions o;
    PrepareRunFolders(&o);
    const RunResult run = RunStatements(
        LegendExportMap(
            "Set Window m Position (0.5, 0.5) Units \"in\"\n"
            "Create Legend From Window m Hide\n"
            "Dim g As Integer\n"
            "g = WindowID(0)\n"
            "Set Window WindowID(0) Position (7, 1) Units \"in\" Width 2 Units \"in\" Height 3 "
            "Units \"in\" Show\n"
            "Print \"legend \" & (g <> m) & \" \" & WindowInfo(g, 3) & \" \" & (FrontWindow() = m)\n"
            "Print \"legend at \" & WindowInfo(g, 6) & \" \" & WindowInfo(g, 4)\n"
            "Print \"map at \" & WindowInfo(m, 6) & \" \" & WindowInfo(m, 4)\n"
            "Map From Sq\n"
            "Print \"next \" & (WindowID(0) = FrontWindow()) & \" \" & (WindowID(0) <> g)\n"),
        o);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    EXPECT_NE(run.out.find("legend T 1009 T"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("legend at 7 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("map at 0.5 6\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("next T T"), std::string::npos) << run.out;
}

// A legend inside its map is part of the map's workspace text and comes back
// from it at its place: the picture of the map made again from the text
// shows it where the first one did.
TEST(LegendInExport, ALegendInsideTheMapComesBackFromTheMapsWorkspaceText) {
    RunOptions o;
    PrepareRunFolders(&o);
    const RunResult first =
        RunStatements(LegendExportMap("Set Next Document Parent WindowInfo(m, 12) Style 1\n"
                                      "Create Legend From Window m Hide\n"
                                      "Set Window WindowID(0) Position (1.5, 1) Units \"in\" Show\n"
                                      "Print \"<<\" & WindowInfo(m, 14) & \">>\"\n"),
                      o);
    ASSERT_TRUE(first.Succeeded()) << first.Describe();
    const std::size_t from = first.out.find("<<"), to = first.out.find(">>");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << first.out;
    const std::string text = first.out.substr(from + 2, to - from - 2);
    EXPECT_NE(text.find("Create Legend From Window"), std::string::npos) << text;
    Image before;
    ASSERT_TRUE(before.LoadPng(o.workDir + "/narrow.png")) << first.Describe();
    const Rect placed = LegendColourBox(before, kLegendExportBlue);
    ASSERT_FALSE(placed.Empty()) << "no legend in the first picture";
    // Away from the map's corner, where a legend made without a place sits.
    EXPECT_GT(placed.x, 60);

    const RunResult again = RunStatements(std::string(kWorkspaceHeader) + text +
                                              "Save Window FrontWindow() As \"again.png\" Type \"PNG\" Width "
                                              "6 Units \"in\" Height 4 Units \"in\" "
                                              "Resolution 50\n",
                                          o, "again.kws");
    ASSERT_TRUE(again.Succeeded()) << again.Describe() << text;
    Image after;
    ASSERT_TRUE(after.LoadPng(o.workDir + "/again.png")) << again.Describe();
    const Rect back = LegendColourBox(after, kLegendExportBlue);
    ASSERT_FALSE(back.Empty()) << "no legend in the picture made from the text\n" << text;
    EXPECT_EQ(back.x, placed.x);
    EXPECT_EQ(back.y, placed.y);
    EXPECT_EQ(back.w, placed.w);
}
