// Cartographic legends in the built program, from statement files: frames
// measured and placed in columns, rows or where they are put, their hidden
// tables, every statement that changes them and the errors they report,
// frames that follow their map, the legend printed and seen in pixels, and
// the statements a legend window gives that make it again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/desktop/mappixels.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

// Two tables of one map: Roads (one red line) above Parks (a green and a blue region).
std::string LegendMap() {
    // Later scripts build on what this one leaves behind. Roads is layer 1 and Parks layer 2, from
    // the order in Map From, and m must be read while the map is still the front window, because a
    // legend made later takes its place. The names o and m are then taken. Colours are red * 65536
    // + green * 256 + blue, so 65280 is green, 255 blue and 16711680 red, the colours the print
    // test looks for.
    return "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
           "Create Table Parks (Name Char(10)) File \"parks.tab\"\n"
           "Create Map For Parks CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
           "Dim o As Object\n"
           "Create Region Into Variable o 1 4 (10, 10) (40, 10) (40, 40) (10, 40) Brush (2, 65280, 16777215) "
           "Pen (1, 2, 0)\n"
           "Insert Into Parks (Name, Obj) Values (\"a\", o)\n"
           "Create Region Into Variable o 1 4 (50, 50) (90, 50) (90, 90) (50, 90) Brush (2, 255, 16777215) "
           "Pen (1, 2, 0)\n"
           "Insert Into Parks (Name, Obj) Values (\"b\", o)\n"
           "Commit Table Parks\n"
           "Create Table Roads (Name Char(10)) File \"roads.tab\"\n"
           "Create Map For Roads CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
           "Create Line Into Variable o (0, 0) (100, 100) Pen (3, 2, 16711680)\n"
           "Insert Into Roads (Name, Obj) Values (\"r\", o)\n"
           "Commit Table Roads\n"
           "Map From Roads, Parks\n"
           "Dim m As Integer\n"
           "m = FrontWindow()\n";
}

// The lines "key value..." a run printed.
std::map<std::string, std::string> Printed(const std::string& out) {
    // The key ends at the first space, so "layer gone 1 Parks" is kept as "gone 1 Parks" under
    // "layer". A line without a space is dropped, and a key printed twice keeps its last value.
    std::map<std::string, std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) lines[line.substr(0, space)] = line.substr(space + 1);
    }
    return lines;
}

// Reads up to the first token that is not a number: "0.5 Small" gives one value and an empty text
// gives none. Callers therefore check the size before they index the result.
std::vector<double> Numbers(const std::string& text) {
    std::vector<double> v;
    std::istringstream in(text);
    double x = 0;
    while (in >> x) v.push_back(x);
    return v;
}

// Prints "fN x y width height" of frames 1 and 2 of legend w (inches), and
// "sN x" the centre of frame N's first sample.
std::string FrameLines() {
    // The script this is appended to must already have declared w, on a legend of at least two
    // frames. Paper units and the coordinate system are both set to inches, so the frame positions
    // and the CentroidX of a sample can be subtracted from each other.
    std::string s = "Set Paper Units \"in\"\nSet CoordSys NonEarth Units \"in\" Bounds (0, 0) (300, 300)\n";
    for (int f = 1; f <= 2; ++f) {
        const std::string n = std::to_string(f);
        // The frame number is pasted in as a literal. For frame 1 the statement begins Print "f1 "
        // + LegendFrameInfo(w, 1, 4), and attributes 4 to 7 follow in the order x, y, width,
        // height, which is the index order the tests use on the parsed vector.
        s += "Print \"f" + n + " \" + LegendFrameInfo(w, " + n + ", 4) + \" \" + LegendFrameInfo(w, " + n +
             ", 5) + \" \" + LegendFrameInfo(w, " + n + ", 6) + \" \" + LegendFrameInfo(w, " + n + ", 7)\n";
        s += "Print \"s" + n + " \" + CentroidX(LegendStyleInfo(w, " + n + ", 1, 3))\n";
    }
    return s;
}

// One way of laying out a legend. The two clause texts are kept apart because the test puts its
// own Default Frame Style clause between them: defaults have to stand before the first Frame
// clause. The rule selects the branch of the switch that checks the positions.
struct PlacementCase {
    const char* name;
    const char* create;  // the Create statement's clauses before the frames
    const char* frames;
    // Expected: frame 2's corner from frame 1's (dx, dy in terms of frame 1's size and the gap).
    enum Rule { kColumnGap, kColumnTouch, kRowGap, kAtPositions } rule;
};

// Each case runs as a program of its own, prints where its two frames landed, and is checked
// against arithmetic on frame 1's measured size, so no font or sample size is written into the
// test.
TEST(CartLegendLayout, FramesArePlacedInColumnsRowsOrWhereTheyArePut) {
    const PlacementCase cases[] = {
        {"portrait, bordered", "Portrait Default Frame Border Pen (1, 2, 0)",
         "Frame From Layer 1 Frame From Layer 2", PlacementCase::kColumnGap},
        {"portrait, no border", "Portrait", "Frame From Layer 1 Frame From Layer 2",
         PlacementCase::kColumnTouch},
        {"landscape, bordered", "Landscape Default Frame Border Pen (1, 2, 0)",
         "Frame From Layer 1 Frame From Layer 2", PlacementCase::kRowGap},
        {"custom", "Custom",
         "Frame From Layer 1 Position (5, 10) Units \"in\" Frame From Layer 2 Position (299.9, 50) Units "
         "\"in\"",
         PlacementCase::kAtPositions},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // w is read straight after the Create statement, while the new legend is the front window.
        // FrameLines comes last because it needs w.
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + LegendMap() +
                                    "Create Cartographic Legend From Window m " + c.create +
                                    " Default Frame Style \"%\" " + c.frames +
                                    "\nDim w As Integer\nw = FrontWindow()\n" + FrameLines());
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        // Not const, since looking up a key with [] may insert it. A line that was never printed
        // then reads as an empty text, which becomes an empty vector and stops at the size checks
        // below instead of being indexed out of range.
        auto p = Printed(r.out);
        const std::vector<double> f1 = Numbers(p["f1"]), f2 = Numbers(p["f2"]);
        ASSERT_EQ(f1.size(), 4u) << r.out;
        ASSERT_EQ(f2.size(), 4u) << r.out;
        // A frame holds at least its two margins and a sample.
        EXPECT_GT(f1[2], 0.15);
        EXPECT_GT(f1[3], 0.1);
        // In f1 and f2 the indexes 0 to 3 are x, y, width and height. The y values grow up the
        // page, so a frame lower down has a smaller y.
        switch (c.rule) {
            case PlacementCase::kColumnGap:
            case PlacementCase::kColumnTouch: {
                // The first frame stands at the page's start point, the second below it.
                EXPECT_NEAR(f1[0], 30, 1e-3);
                EXPECT_NEAR(f1[1], 270, 1e-3);
                EXPECT_NEAR(f2[0], 30, 1e-3);
                // Only bordered frames are held 0.1 inch apart; without a border the second begins
                // where the first ends. With a first frame 0.4 high, frame 2 stands at 270 - 0.4 -
                // 0.1 = 269.5 when bordered and at 269.6 when not.
                const double gap = c.rule == PlacementCase::kColumnGap ? 0.1 : 0;
                EXPECT_NEAR(f2[1], f1[1] - f1[3] - gap, 1e-3);
                break;
            }
            case PlacementCase::kRowGap:
                EXPECT_NEAR(f2[1], 270, 1e-3);
                // In a row the width takes the part the height has in a column: a first frame at
                // 30 that is 1.2 wide puts the second at 31.3, at the same height of 270.
                EXPECT_NEAR(f2[0], f1[0] + f1[2] + 0.1, 1e-3);
                break;
            case PlacementCase::kAtPositions:
                EXPECT_NEAR(f1[0], 5, 1e-3);
                EXPECT_NEAR(f1[1], 10, 1e-3);
                // Put past the page's right edge, the frame is kept inside it.
                EXPECT_NEAR(f2[0] + f2[2], 300, 1e-3);
                // Only x is corrected. Asked for at 299.9, the frame has 0.1 inch left before the
                // edge at 300 and is moved left by what sticks out, while its y stays as given.
                EXPECT_NEAR(f2[1], 50, 1e-3);
                break;
        }
        // The samples of every frame stand in one column (the legend aligns them).
        const std::vector<double> s1 = Numbers(p["s1"]), s2 = Numbers(p["s2"]);
        ASSERT_EQ(s1.size(), 1u) << r.out;
        ASSERT_EQ(s2.size(), 1u) << r.out;
        // Compares each sample's distance from its own frame's left edge, not its place on the
        // page, so the check also holds for frames side by side or at free positions.
        EXPECT_NEAR(s1[0] - f1[0], s2[0] - f2[0], 1e-3);
    }
}

TEST(CartLegendLayout, LargeSamplesMakeTallerFrames) {
    // Returns the whole vector so that the size can be asserted in the test body: gtest's ASSERT
    // macros cannot be used in a function that returns a value, which is also why the run is
    // checked with EXPECT here.
    auto heightOf = [](const char* size) {
        RunResult r =
            RunStatements(std::string(kWorkspaceHeader) + LegendMap() +
                          "Create Cartographic Legend From Window m Style Size " + size +
                          " Frame From Layer 2\nDim w As Integer\nw = FrontWindow()\nSet Paper Units \"in\"\n"
                          "Print \"h \" + LegendFrameInfo(w, 1, 7) + \" \" + LegendInfo(w, 4)\n");
        EXPECT_TRUE(r.Succeeded()) << r.Describe();
        // The line holds the height and then LegendInfo(w, 4). Reading stops at a token that is
        // not a number, so the sizes of 1 asserted below also require that second value to be
        // printed as a word.
        return Numbers(Printed(r.out)["h"]);
    };
    const std::vector<double> small = heightOf("Small"), large = heightOf("Large");
    ASSERT_EQ(small.size(), 1u);
    ASSERT_EQ(large.size(), 1u);
    // At 96 pixels to the inch, two rows of 10 extra pixels make about 0.21 inch. The bound of 0.1
    // is about half of that, which leaves room for rounding.
    EXPECT_GT(large[0], small[0] + 0.1);  // two rows, each 10 pixels taller
}

// One statement that has to fail. The reported text is only a fragment looked up in the error
// output, so the wording around it may change without breaking the case.
struct StatementError {
    const char* name;
    const char* statements;  // after the map and a legend w of its two layers
    const char* reported;
};

TEST(CartLegendStatements, RefuseWhatTheyCannotDo) {
    // Cases that create a legend work on the map m; the others act on w, whose frames are 1 and 2.
    // That makes 3 the first number that names no layer and no frame.
    const StatementError cases[] = {
        {"a layer twice", "Create Cartographic Legend From Window m Frame From Layer 1 Frame From Layer 1",
         "1 is named more than once"},
        {"no such layer", "Create Cartographic Legend From Window m Frame From Layer 3",
         "frame 3 does not exist"},
        {"position outside a custom legend",
         "Create Cartographic Legend From Window m Frame From Layer 1 Position (1, 1)",
         "Syntax error at position"},
        {"custom frame without a position",
         "Create Cartographic Legend From Window m Custom Frame From Layer 1",
         "each frame of a custom legend has one"},
        {"NoRefresh without entries",
         "Create Cartographic Legend From Window m Frame From Layer 1 Style Norefresh",
         "NoRefresh (with Text entries)"},
        {"a region without its brush",
         "Create Cartographic Legend From Window m Frame From Layer 2 Style Text \"x\" Region Pen (1, 2, 0)",
         "Region (with a Pen and a Brush clause)"},
        {"a frame removed twice", "Remove Cartographic Frame Window w Id 2, 2", "2 is named more than once"},
        {"no frame there", "Remove Cartographic Frame Window w Id 3", "frame 3 does not exist"},
        {"Set with nothing to set", "Set Cartographic Legend Window w", "Syntax error"},
        {"a style row that is not there", "Alter Cartographic Frame Window w Id 1 Style Id 5 Text \"x\"",
         "Legend style row 5 does not exist"},
        {"the frame order repeats a frame", "Set Cartographic Legend Window w Frame Order 1, 1",
         "1 is named more than once"},
        {"a legend of a legend", "Create Cartographic Legend From Window w Frame From Layer 1",
         "not a map window"},
    };
    // A failing statement ends its program, so every case needs a fresh run with the map and the
    // legend built again.
    for (const StatementError& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r =
            RunStatements(std::string(kWorkspaceHeader) + LegendMap() +
                          "Create Cartographic Legend From Window m Frame From Layer 1 Frame From Layer "
                          "2\nDim w As Integer\nw = FrontWindow()\n" +
                          c.statements + "\nPrint \"not reached\"\n");
        // Three conditions together: the program exits with an error, it names the expected
        // reason, and the Print after the statement does not run. The last one shows that the
        // script stops at the error instead of reporting it and going on.
        EXPECT_NE(r.exitCode, 0) << r.Describe();
        EXPECT_NE(r.err.find(c.reported), std::string::npos) << r.Describe();
        EXPECT_EQ(r.out.find("not reached"), std::string::npos);
    }
}

// One long script in which each stage starts from the state the stage before left, so the order of
// the statements matters. Each stage prints one line under its own first word, and all the lines
// are checked after the run.
TEST(CartLegendStatements, ChangeTheFramesAndFollowTheMap) {
    const std::string body =
        LegendMap() +
        "Print \"tables \" + NumTables()\n"
        "Create Cartographic Legend From Window m Default Frame Title \"# Legend\" Default Frame Style \"%\" "
        "Frame From Layer 1 Frame From Layer 2 Title \"Green spaces\" Font (\"Arial\", 1, 12, 255)\n"
        "Dim w As Integer\nw = FrontWindow()\n"
        "Dim folder As String\nfolder = PathToDirectory$(TempFileName$(\"\"))\n"
        // The hidden tables stay out of the user's tables, in the program's own folder.
        "Print \"hidden \" + NumTables() + \" \" + FileExists(folder + \"LGND0001.TAB\") + \" \" + "
        "FileExists(folder + \"LGND0002.TAB\")\n"
        "Print \"legend \" + WindowInfo(w, 3) + \" \" + (LegendInfo(w, 1) = m) + \" \" + LegendInfo(w, 2) + "
        "\" \" + LegendInfo(w, 3)\n"
        "Print \"titles \" + LegendFrameInfo(w, 1, 8) + \"|\" + LegendFrameInfo(w, 2, 8)\n"
        "Print \"rows \" + LegendFrameInfo(w, 1, 13) + \" \" + LegendFrameInfo(w, 2, 13) + \" \" + "
        "LegendStyleInfo(w, 2, 1, 1)\n"
        // Alter: a title without a font keeps the frame's own font; an entry's text.
        "Alter Cartographic Frame Window w Id 2 Title \"Parks\" Style Id 1 Text \"Meadow\"\n"
        "Print \"altered \" + LegendFrameInfo(w, 2, 8) + \" \" + StyleAttr(LegendFrameInfo(w, 2, 9), 3) + \" "
        "\" + LegendStyleInfo(w, 2, 1, 1)\n"
        // A position makes the legend custom.
        "Alter Cartographic Frame Window w Id 1 Position (10, 20) Units \"in\"\n"
        "Set Paper Units \"in\"\n"
        "Print \"moved \" + LegendFrameInfo(w, 1, 4) + \" \" + LegendFrameInfo(w, 1, 5) + \" \" + "
        "LegendInfo(w, 2)\n"
        "Set Cartographic Legend Window w Portrait Frame Order 2, 1\n"
        "Print \"ordered \" + LegendInfo(w, 2) + \" \" + LegendFrameInfo(w, 1, 2) + \" \" + "
        "LegendFrameInfo(w, 1, 4) + \" \" + LegendFrameInfo(w, 1, 5)\n"
        // The frame of a layer the map lets go goes with it.
        "Remove Map Window m Layer 1\n"
        "Print \"layer gone \" + LegendInfo(w, 3) + \" \" + LegendFrameInfo(w, 1, 8)\n"
        // Closing the last frame's legend deletes its tables; the map's closing closes its legend.
        "Dim windows As Integer\nwindows = NumWindows()\n"
        "Remove Cartographic Frame Window w Id 1\n"
        "Print \"closed \" + (windows - NumWindows()) + \" \" + FileExists(folder + \"LGND0001.TAB\") + \" "
        "\" "
        "+ FileExists(folder + \"LGND0002.TAB\")\n"
        // A table closed lets its layer and so its frame go; the map left without layers closes, and its
        // legend with it.
        "Add Map Window m Layer Roads\n"
        "Create Cartographic Legend From Window m Default Frame Title \"# Legend\" Frame From Layer 1 Frame "
        "From Layer 2\n"
        "Dim second As Integer\nsecond = FrontWindow()\n"
        "Close Table Roads\n"
        "Print \"table gone \" + LegendInfo(second, 3) + \" \" + LegendFrameInfo(second, 1, 8)\n"
        "Close Table Parks\n"
        "Print \"with map \" + NumWindows()\n";
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + body);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    auto p = Printed(r.out);
    // The number of tables was printed before the legend existed and must be the same after it,
    // while both files LGND0001.TAB and LGND0002.TAB exist. With two tables open the expected
    // value is "2 T T".
    EXPECT_EQ(p["hidden"], p["tables"] + " T T") << r.out;
    EXPECT_EQ(p["legend"], "27 T 1 2") << r.out;
    EXPECT_EQ(p["titles"], "Roads Legend|Green spaces") << r.out;
    EXPECT_EQ(p["rows"], "1 2 regions") << r.out;
    // The 12 is the size from the Font clause given when the frame was created. It must survive
    // the Alter statement, which gives a new title and no font.
    EXPECT_EQ(p["altered"], "Parks 12 Meadow") << r.out;
    // LegendInfo(w, 2) tells the layout: 1 for portrait, as in the "legend" line, and 3 once a
    // frame has been given a position.
    EXPECT_EQ(p["moved"], "10 20 3") << r.out;
    // Portrait puts the layout back from 3 to 1. With the order 2, 1 the Parks frame becomes frame
    // 1, so attribute 2 reads 2 and the frame moves to the start point of the page at (30, 270),
    // whatever position was set before.
    EXPECT_EQ(p["ordered"], "1 2 30 270") << r.out;
    EXPECT_EQ(p["layer"], "gone 1 Parks") << r.out;
    // The window count is taken just before the last frame is removed, so a difference of 1 means
    // that the legend's window alone has closed. Both of its table files must be gone too.
    EXPECT_EQ(p["closed"], "1 F F") << r.out;
    // This is the second legend, whose titles come from the "# Legend" pattern again; the title
    // "Parks" set by Alter belonged to the first one. The key is "table", apart from the "tables"
    // line printed at the start.
    EXPECT_EQ(p["table"], "gone 1 Parks Legend") << r.out;
    // Closing Parks takes the last layer from the map. The map and the second legend both close,
    // which leaves no window at all.
    EXPECT_EQ(p["with"], "map 0") << r.out;
}

// Shade puts the theme in as layer 1 and moves the plots to layer 2, so frame 1 is the theme's and
// frame 2 the plain layer's. Attribute 1 tells them apart: 2 for a theme, 1 for a layer.
TEST(CartLegendStatements, AThemesFrameShowsTheThemesLegend) {
    const std::string body =
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Create Table Plots (Size Float) File \"plots.tab\"\n"
        "Create Map For Plots CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Dim o As Object\n"
        "Create Region Into Variable o 1 4 (10, 10) (40, 10) (40, 40) (10, 40)\n"
        "Insert Into Plots (Size, Obj) Values (5, o)\n"
        "Create Region Into Variable o 1 4 (50, 50) (90, 50) (90, 90) (50, 90)\n"
        "Insert Into Plots (Size, Obj) Values (50, o)\n"
        "Commit Table Plots\n"
        "Map From Plots\n"
        "Dim m As Integer\nm = FrontWindow()\n"
        "Shade 1 With Size Ranges Apply All Use All Brush (2, 16777215, 16777215) 0 : 10 Brush (2, 255, "
        "16777215), "
        "10 : 100 Brush (2, 16711680, 16777215) Default Brush (1, 0, 0)\n"
        "Create Cartographic Legend From Window m Frame From Layer 1 Title \"Sizes\" Frame From Layer 2\n"
        "Dim w As Integer\nw = FrontWindow()\n"
        "Print \"theme \" + LegendFrameInfo(w, 1, 1) + \" \" + LegendFrameInfo(w, 1, 8) + \" \" + "
        "LegendFrameInfo(w, 1, 13)\n"
        "Print \"plain \" + LegendFrameInfo(w, 2, 1) + \" \" + LegendFrameInfo(w, 2, 13)\n"
        // The frame's title is the theme's: a Set Legend shows in it.
        "Set Legend Window m Layer 1 Title \"Plot sizes\"\n"
        "Print \"retitled \" + LegendFrameInfo(w, 1, 8)\n"
        "Print LegendStyleInfo(w, 1, 1, 1)\n";
    // Success is not asserted, because the last statement of the script is meant to fail. The
    // lines printed before it must still be in the output.
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + body);
    auto p = Printed(r.out);
    EXPECT_EQ(p["theme"], "2 Sizes 0") << r.Describe();
    EXPECT_EQ(p["plain"], "1 1") << r.Describe();
    EXPECT_EQ(p["retitled"], "Plot sizes") << r.Describe();
    // A theme frame counts 0 style rows, as the "theme" line shows, so asking for its row 1 has to
    // end in this error.
    EXPECT_NE(r.err.find("The styles of a theme frame cannot be read one by one"), std::string::npos)
        << r.Describe();
}

// The legend printed to a file, seen as an image at 96 pixels an inch.
Image PrintedLegend(const RunOptions& o, const std::string& pdf) {
    // Both legends are converted to the same page.png, so the second call overwrites the file of
    // the first. That does no harm because the picture is loaded before the function returns.
    // Failures are recorded with EXPECT, since a function with a result cannot use ASSERT; the
    // callers check that they got a picture.
    Image image;
    const std::string png = o.workDir + "/page";
    // With -singlefile pdftoppm adds ".png" to the given name and no page number, so the name is
    // passed without its ending. At 96 pixels an inch a gap of 0.1 inch is about 10 pixels.
    const std::string command =
        "pdftoppm -r 96 -singlefile -png \"" + o.workDir + "/" + pdf + "\" \"" + png + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(image.LoadPng(png + ".png")) << png;
    return image;
}

// Prints the legend twice in one run, with a change of the layer's style and a Refresh between the
// two, and then compares the colours found on the two pages.
TEST(CartLegendPrint, ShowsEachLayersStyleAndFollowsARefresh) {
    ASSERT_EQ(std::system("command -v pdftoppm >/dev/null 2>&1"), 0) << "pdftoppm (poppler-utils) is missing";
    RunOptions o;
    // The folders are prepared by the test and o is handed to the run, so the test knows the
    // folder in which to look for the printed files afterwards.
    PrepareRunFolders(&o);
    const std::string body =
        LegendMap() +
        "Create Cartographic Legend From Window m Default Frame Border Pen (1, 2, 0) Default Frame Title "
        "\"# Legend\" Default Frame Style \"%\" Frame From Layer 1 Frame From Layer 2\n"
        "Dim w As Integer\nw = FrontWindow()\n"
        "PrintWin Window w File \"before.pdf\"\n"
        "Set Map Window m Layer 2 Display Global Global Brush (2, 16711935, 16777215)\n"
        "Set Cartographic Legend Window w Refresh\n"
        "PrintWin Window w File \"after.pdf\"\n";
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + body, o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The first three are the pens and brushes of LegendMap. Magenta is the new brush, 16711935 =
    // 255 * 65536 + 255.
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, magenta{255, 0, 255};
    Image before = PrintedLegend(o, "before.pdf");
    ASSERT_FALSE(before.Empty());
    KeepShot(before, "cartleg-print-before");
    // The road's line sample above the parks' two swatches, each a filled box.
    const Rect road = BoxOf(before, red, {}, 30), parkA = BoxOf(before, green, {}, 30),
               parkB = BoxOf(before, blue, {}, 30);
    ASSERT_FALSE(road.Empty());
    ASSERT_FALSE(parkA.Empty());
    ASSERT_FALSE(parkB.Empty());
    EXPECT_LT(road.Bottom(), parkA.y);
    EXPECT_LT(parkA.Bottom(), parkB.y);
    EXPECT_GT(road.w, 3 * road.h) << "the line sample is no line: " << road.Describe();
    // A filled swatch covers most of its bounding box. A box of 40 by 20 has 800 pixels, of which
    // more than 480 must be green; an outline or a hatch would stay well below that.
    EXPECT_GT(CountColour(before, green, parkA, 30), parkA.w * parkA.h * 3 / 5);
    EXPECT_NEAR(parkA.CenterX(), road.CenterX(), 2) << "the samples are not in one column";
    // No magenta may be on the page before the change, or finding it afterwards would prove
    // nothing about the refresh.
    EXPECT_EQ(CountColour(before, magenta, {}, 30), 0);
    // The texts stand where the window shows them: each frame's title above its first sample, each
    // row's text to the right of its sample (dark ink; the borders are grey).
    const Rgb ink{0, 0, 0};
    // The line sample's width serves as the measure for how far to look for text, both above the
    // samples and to the right of them.
    const int textWidth = road.w;
    // The strip begins 30 pixels above the sample and is 26 high, so it ends 4 pixels short of it
    // and the sample's own dark edge pixels are not counted as a title.
    EXPECT_GT(CountColour(before, ink, Rect{road.x, road.y - 30, textWidth, 26}, 90), 30) << "no title";
    EXPECT_GT(CountColour(before, ink, Rect{parkA.x, parkA.y - 30, textWidth, 26}, 90), 30) << "no title";
    for (const Rect& sample : {road, parkA, parkB})
        EXPECT_GT(
            CountColour(before, ink, Rect{sample.Right() + 2, sample.y - 4, textWidth, sample.h + 8}, 90), 15)
            << "no row text beside " << sample.Describe();
    // Refreshed from the layer's new style, the frame shows one swatch of it.
    Image after = PrintedLegend(o, "after.pdf");
    KeepShot(after, "cartleg-print-after");
    const Rect park = BoxOf(after, magenta, {}, 30);
    ASSERT_FALSE(park.Empty()) << "the refreshed frame does not show the layer's new brush";
    EXPECT_GT(CountColour(after, magenta, park, 30), park.w * park.h * 3 / 5);
    // The global style stands in for the styles of both regions, so neither old colour may remain.
    // The road's red must still be there, as only layer 2 was changed.
    EXPECT_EQ(CountColour(after, green, {}, 30), 0);
    EXPECT_EQ(CountColour(after, blue, {}, 30), 0);
    EXPECT_FALSE(BoxOf(after, red, {}, 30).Empty());
}

// A theme's frame printed: each row's symbol sample stands two points or
// more apart from its label (the widest label beside the largest symbol too),
// at the page's fine resolution as on the screen.
TEST(CartLegendPrint, AThemesSamplesStandApartFromTheirLabels) {
    ASSERT_EQ(std::system("command -v pdftoppm >/dev/null 2>&1"), 0) << "pdftoppm (poppler-utils) is missing";
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string body =
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Create Table Towns (Pop Float) File \"towns.tab\"\n"
        "Create Map For Towns CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Insert Into Towns (Pop, Obj) Values (5000, CreatePoint(20, 20))\n"
        "Insert Into Towns (Pop, Obj) Values (200000, CreatePoint(50, 50))\n"
        "Insert Into Towns (Pop, Obj) Values (900000, CreatePoint(80, 80))\n"
        "Commit Table Towns\n"
        "Map From Towns\n"
        "Dim m As Integer\nm = FrontWindow()\n"
        "Shade Window m 1 With Pop Ranges 0: 150000 Symbol (35, 255, 12), 150000: 250000 Symbol (35, 65280, "
        "18), 250000: 10000000 Symbol (35, 16711680, 24)\n"
        "Create Cartographic Legend From Window m Portrait Frame From Layer 1\n"
        "Dim w As Integer\nw = FrontWindow()\n"
        "PrintWin Window w File \"ranges.pdf\"\n";
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + body, o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::string png = o.workDir + "/ranges";
    ASSERT_EQ(
        std::system(
            ("pdftoppm -r 300 -singlefile -png \"" + o.workDir + "/ranges.pdf\" \"" + png + "\"").c_str()),
        0);
    Image page;
    ASSERT_TRUE(page.LoadPng(png + ".png"));
    KeepShot(page, "cartleg-ranges-print");
    // A point is 1/72 inch, so two points at 300 pixels an inch are 600 / 72, which integer
    // division makes 8 pixels.
    const int points2 = 2 * 300 / 72;
    // These are the symbol colours of the three ranges, with sizes 12, 18 and 24. Each belongs to
    // one range only, so the box around a colour is the box of one sample.
    for (const Rgb colour : {Rgb{0, 0, 255}, Rgb{0, 255, 0}, Rgb{255, 0, 0}}) {
        SCOPED_TRACE(colour.Hex());
        const Rect sample = BoxOf(page, colour, {}, 60);
        ASSERT_FALSE(sample.Empty()) << "no sample";
        // The label's ink in the sample's rows, right of the sample's middle.
        int labelLeft = -1;
        // Goes column by column to the right and stops at the first dark pixel. It starts at the
        // sample's middle and not at its right edge, so a label drawn over the sample is found as
        // well and gives a negative distance below.
        for (int x = sample.CenterX(); x < page.width && labelLeft < 0; ++x)
            for (int y = sample.y; y < sample.Bottom(); ++y) {
                const Rgb p = page.At(x, y);
                // All three channels must be dark. The samples' pure colours each have one channel
                // at 255, so they are not taken for ink.
                if (p.r < 90 && p.g < 90 && p.b < 90) {
                    labelLeft = x;
                    break;
                }
            }
        ASSERT_GE(labelLeft, 0) << "no label beside the sample " << sample.Describe();
        EXPECT_GE(labelLeft - sample.Right(), points2) << "the label begins " << labelLeft - sample.Right()
                                                       << " pixels after the sample " << sample.Describe();
    }
}

// Makes a legend, reads the statements its window gives, runs them on a newly made map and
// compares what the two legends report about themselves.
TEST(CartLegendWorkspace, TheLegendsStatementsMakeItAgain) {
    RunOptions o;
    PrepareRunFolders(&o);
    // The title holds an escaped "#", which must come out as the character itself and not as the
    // table's name. The texts changed by Style and by Alter must also survive the round trip.
    const std::string make =
        LegendMap() +
        "Create Cartographic Legend From Window m Landscape Default Frame Title \"# Legend\" Default Frame "
        "Style \"%\" "
        "Default Frame Border Pen (2, 2, 255) Frame From Layer 1 Frame From Layer 2 Title \"Green \\# "
        "spaces\" "
        "Style Text \"Meadow\" Region Pen (1, 2, 0) Brush (2, 65280, 16777215) Text \"Lake\" Region Pen (1, "
        "2, 0) "
        "Brush (2, 255, 16777215)\n"
        "Dim w As Integer\nw = FrontWindow()\n"
        "Alter Cartographic Frame Window w Id 1 Style Id 1 Text \"Main road\"\n";
    // Added unchanged to both scripts, so the two lines can be compared as plain text. It relies
    // on w being set to the legend in each.
    const std::string facts =
        "Set Paper Units \"in\"\n"
        "Print \"facts \" + LegendInfo(w, 2) + \" \" + LegendInfo(w, 3) + \" \" + LegendFrameInfo(w, 1, 8) + "
        "\"|\" + "
        "LegendFrameInfo(w, 2, 8) + \"|\" + LegendStyleInfo(w, 1, 1, 1) + \"|\" + LegendStyleInfo(w, 2, 2, "
        "1) + "
        "\"|\" + StyleAttr(LegendFrameInfo(w, 2, 12), 4) + \"|\" + LegendFrameInfo(w, 2, 4) + \",\" + "
        "LegendFrameInfo(w, 2, 5)\n";
    // The window's statements are printed last because they run over several lines: everything
    // from there to the end of the output then belongs to them.
    RunResult first =
        RunStatements(std::string(kWorkspaceHeader) + make + facts + "Print \"text \" + WindowInfo(w, 15)\n",
                      o, "first.kws");
    ASSERT_TRUE(first.Succeeded()) << first.Describe();
    const std::string facts1 = Printed(first.out)["facts"];
    const std::size_t at = first.out.find("text Create Cartographic Legend");
    ASSERT_NE(at, std::string::npos) << first.out;
    // Skips the 5 characters of "text " and keeps the rest of the output, newlines included.
    // Printed would have kept only the first line.
    std::string text = first.out.substr(at + 5);
    // The text names the map by its id in that run; here the last map is it.
    const std::size_t from = text.find("  From Window ");
    ASSERT_NE(from, std::string::npos) << text;
    // Takes out the whole line together with its newline, hence the + 1: a clause starting at 40
    // with its newline at 70 loses 31 characters.
    text.erase(from, text.find('\n', from) - from + 1);
    RunResult again = RunStatements(
        std::string(kWorkspaceHeader) + LegendMap() + text + "Dim w As Integer\nw = FrontWindow()\n" + facts,
        o, "again.kws");
    ASSERT_TRUE(again.Succeeded()) << again.Describe() << "\n" << text;
    EXPECT_EQ(Printed(again.out)["facts"], facts1) << text;
    // A search from the end limited to position 0 finds the text only at the very start, so this
    // is a test for a prefix. It keeps two equally wrong results from passing the comparison
    // above. The first 2 is the landscape layout, the second the number of frames, and 255 the
    // border pen's colour; the frame position that follows is compared only between the runs.
    EXPECT_EQ(facts1.rfind("2 2 Roads Legend|Green # spaces|Main road|Lake|255|", 0), 0u) << first.out;
}

}  // namespace
