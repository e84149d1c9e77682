// Thematic maps in the built program, from outside: every form of Shade over
// a map, its errors, the statement text a map window gives and runs again,
// an exported map whose towns carry their range's colour, and a theme on the
// desktop under a virtual display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kestrel_lib/builtins.h"
#include "tests/desktop/mappixels.h"
#include "tests/support/busrun.h"
#include "tests/support/deskcase.h"
#include "tests/support/ksxasm.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

// Four squares side by side with values 1, 5, 20 and 40 in A and 3, 2, 1, 4 in B.
std::string Squares() {
    // The text builds its own table and map, so each caller only adds statements after it. It
    // leaves one map window in front with the squares as layer 1, which the Shade statements and
    // the FrontWindow() calls of the tests rely on.
    std::string s =
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Create Table Sq (Name Char(8), A Float, B Float) File \"sq.tab\"\n"
        "Create Map For Sq CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Dim o As Object\n";
    // The sums of A and B are 4, 7, 21 and 44. The pie that sizes itself At Value 44 and the bars
    // At Value 8, twice the largest B, take their numbers from here, so a change of these values
    // changes what those themes show.
    const double a[4] = {1, 5, 20, 40}, b[4] = {3, 2, 1, 4};
    for (int i = 0; i < 4; ++i) {
        // Left edges fall at 5, 30, 55 and 80. With a width of 20 that leaves gaps of 5, and the
        // row ends at 95, inside the bounds of 100. The pixel tests compute their positions from
        // the same numbers.
        const int x = 5 + 25 * i;
        // One polygon of four corners, filled in solid black. No theme colour in these tests is
        // black, so the squares themselves can be found in an exported image.
        s += "Create Region Into Variable o 1 4 (" + std::to_string(x) + ", 30) (" + std::to_string(x + 20) +
             ", 30) (" + std::to_string(x + 20) + ", 50) (" + std::to_string(x) +
             ", 50) Brush (2, 0, 16777215)\n";
        // The variable o is filled anew on each pass, so the object must be created before the row
        // that stores it.
        s += "Insert Into Sq (Name, A, B, Obj) Values (\"s" + std::to_string(i) + "\", " +
             std::to_string(a[i]) + ", " + std::to_string(b[i]) + ", o)\n";
    }
    // The rows are committed before the map opens, and the zoom then fits the whole layer, so all
    // four squares are in view.
    return s + "Commit Table Sq\nMap From Sq\nSet Map Zoom Entire Layer 1\n";
}

// Each Shade puts a theme layer above the layer it shades, which pushes the squares down by one.
// That is why the statements count up from Shade 1 to Shade 6 though all of them shade the same
// table, while Set Shade 1 and Set Legend Layer 1 keep addressing the first theme.
TEST(ShadeStatement, EveryFormMakesItsThemeLayer) {
    const std::string body =
        Squares() +
        "Shade 1 With A Ranges Apply All Use All Brush (2, 16777215, 16777215)"
        " 0 : 10 Brush (2, 255, 16777215), 10 : 50 Brush (2, 16711680, 16777215) Default Brush (1, 0, 0)\n"
        "Print \"ranges \" + Str$(MapperInfo(FrontWindow(), 9)) + \" \" + LayerInfo(FrontWindow(), 1, 1)\n"
        "Set Shade 1 Ignore 5 Ranges 0 : 50 Brush (2, 8421504, 16777215)\n"
        "Set Legend Layer 1 Title \"Squares\" Ranges \"Others\", \"Low\"\n"
        "Shade 2 With Name Values \"s0\" Brush (2, 65280, 16777215), \"s3\" Brush (2, 65535, 16777215)\n"
        "Shade 3 With A Graduated 0.0:0 40:24 Symbol (34, 255, 24) Vary Size By \"SQRT\"\n"
        "Shade 4 With A, B Pie Angle 90 Max Size 0.5 Units \"in\" At Value 45 Vary Size By \"CONST\""
        " Border Pen (1, 2, 0) Position Center Center Style Brush (2, 255, 16777215), Brush (2, 65280, "
        "16777215)\n"
        "Shade 5 With A, B Bar Max Size 0.5 Units \"in\" At Value 40 Vary Size By \"CONST\" Border Pen (1, "
        "2, 0)"
        " Width 0.2 Units \"in\" Position Center Above Style Brush (2, 255, 16777215), Brush (2, 65280, "
        "16777215)\n"
        "Shade 6 With A Density 1 Square Width 2 Color 16711680\n"
        "Print \"layers \" + Str$(MapperInfo(FrontWindow(), 9))\n"
        "Print WindowInfo(FrontWindow(), 15)\n";
    // The body prints the first theme's state before the others exist, then the layer count and
    // the window's text at the end, so a single run serves all the checks below.
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + body);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // Two layers are the squares and one theme, and the new layer on top carries the table's name
    // with a number.
    EXPECT_NE(std::string::npos, r.out.find("ranges 2 Sq(1)")) << r.out;
    // Six themes and the squares themselves.
    EXPECT_NE(std::string::npos, r.out.find("layers 7")) << r.out;
    // The fragments are matched with their case as written. The window's text is taken last, so
    // "ignore 5 ranges" shows the change made by Set Shade, and "apply all use all" shows that a
    // clause Set Shade left out was kept. The two legend texts go to the default entry first and
    // then to the range, and the default entry is not displayed.
    for (const char* part :
         {"ranges apply all use all", "values ", "graduated 0.0:0 40:24", "pie Angle 90", "bar ",
          "density 1 square width 2 color 16711680", "ignore 5 ranges", "title \"Squares\"",
          "\"Low\" display on", "\"Others\" display off", "vary size by \"CONST\""})
        EXPECT_NE(std::string::npos, r.out.find(part)) << part << "\n" << r.out;
}

// Three themes are stacked on the same squares: two graduated ones that test the limits of a
// symbol size, and between them a list of values whose order and legend switches are read back
// from the window's text.
TEST(ShadeStatement, GraduatedSizesValueListsAndLegendSwitches) {
    const std::string body =
        Squares() +
        "Shade 1 With A Graduated 0 : 0 1000000 : 500\n"
        "Shade 2 With A Values 1 Brush (2, 255, 0), 5 Brush (2, 65280, 0) Default Brush (1, 0, 0)\n"
        "Set Legend Layer 1 Shades Lines On Count On\n"
        "Shade 3 With A Graduated 0 : 0 10 : 0\n"
        "Print WindowInfo(FrontWindow(), 15)\n";
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + body);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // A size above 240 is held at 240, one of 0 becomes 1.
    EXPECT_NE(std::string::npos, r.out.find("graduated 0.0:0 1e+06:240")) << r.out;
    // Only the size paired with 10 is raised. The size at the low value keeps its 0.
    EXPECT_NE(std::string::npos, r.out.find("graduated 0.0:0 10:1")) << r.out;
    // The values in order after the default entry, which comes last in the text.
    const std::size_t values = r.out.find("values");
    // The searches below start from this position, so it has to exist before they mean anything.
    ASSERT_NE(std::string::npos, values) << r.out;
    // Searching from the word "values" onwards keeps text ahead of the list from being taken for
    // one of its entries.
    const std::size_t one = r.out.find("1 Brush (2,255,0)", values),
                      five = r.out.find("5 Brush (2,65280,0)", values),
                      other = r.out.find("default Brush (1,0,0)", values);
    // npos is the largest std::size_t, so a missing first entry fails this comparison too.
    EXPECT_LT(one, five);
    EXPECT_LT(five, other);
    // The order check alone would pass with the default entry missing, since npos lies above any
    // position found. This line rules that out.
    EXPECT_NE(std::string::npos, other) << r.out;
    // Shades without On or Off is Off.
    const std::size_t legend = r.out.find("set legend");
    // The switches are looked up from the legend statement on, so the same words earlier in the
    // text do not count.
    ASSERT_NE(std::string::npos, legend);
    EXPECT_NE(std::string::npos, r.out.find("shades off", legend)) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("lines on", legend)) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("count on", legend)) << r.out;
}

// Each case runs in a file of its own on fresh squares, so an earlier failure cannot affect a
// later one.
TEST(ShadeStatement, ErrorsAreReportedAndTheFileFails) {
    // The message need only occur somewhere in the error text, so "Nothing" asks no more than that
    // the unknown column is named. Where a case has two statements, the first must succeed: the
    // message belongs to the second, which acts on the theme the first one made.
    const struct {
        const char* statement;
        const char* message;
    } cases[] = {
        {"Set Shade 1 With A Ranges 0 : 1 Brush (2, 255, 0)", "The layer has no theme."},
        {"Shade 9 With A Ranges 0 : 1 Brush (2, 255, 0)", "No such layer: 9."},
        {"Shade 1 With Name Ranges 0 : 1 Brush (2, 255, 0)", "Wrong type of value."},
        {"Shade 1 With Nothing Ranges 0 : 1", "Nothing"},
        {"Shade 1 With A Ranges 0 : 1 Brush (2, 255, 0)\nSet Shade 1 With A Values 1 Brush (2, 255, 0)",
         "Set Shade cannot change the kind of a theme."},
        {"Shade 1 With A Values 1 Brush (2, 255, 0)\nSet Shade 1 Values Delete 7",
         "No entry of the theme holds the value 7."},
        {"Shade 1 With A, B Bar Style Brush (2, 255, 0)", "where , was expected"},
        {"Shade Selection With A Ranges 0 : 1 Brush (2, 255, 0)", "No layer of the map holds the selection."},
        {"Shade 1 With A Ranges 0 : 1 # use 5 round 1 #", "Syntax error"},
        {"Set Legend Layer 1 Display Off", "The layer has no theme."},
    };
    for (const auto& c : cases) {
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + Squares() + c.statement +
                                    "\nPrint \"not reached\"\n");
        // Three things are checked for each case: the run reports failure, the Print after the bad
        // statement gives nothing because the file stops there, and the error text holds the
        // expected message.
        EXPECT_FALSE(r.Succeeded()) << c.statement << "\n" << r.Describe();
        EXPECT_EQ(std::string::npos, r.out.find("not reached")) << c.statement;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << c.statement << "\n" << r.err;
    }
}

// Themes of as many ranges or values as a theme holds are made in time that
// grows with them, and one more is refused with its count.
TEST(ShadeStatement, ThousandsOfRangesOrValuesUpToTheirLimit) {
    // Writes the entries from 0 up, one to a line. For ranges and a count of 2 it gives "0 : 1
    // Brush (2, 0, 16777215)" and "1 : 2 Brush (2, 1, 16777215)" joined by a comma. The index is
    // also the colour, so no two entries share a style.
    auto entries = [](bool ranges, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            if (i) text += ",\n";
            text += "  " + std::to_string(i) + (ranges ? " : " + std::to_string(i + 1) : std::string()) +
                    " Brush (2, " + std::to_string(i) + ", 16777215)";
        }
        return text;
    };
    // The limit is met exactly by both kinds, passed by one with ranges, and passed by far with
    // values. The last case also shows that an oversized list is refused without using up the time
    // allowed for a run.
    const struct {
        bool ranges;
        int count;
        const char* found;  // the statement after the theme, or the error
    } cases[] = {
        {true, 1600, "Set Legend Layer 1 Title \"Many\""},
        {false, 1600, "Set Shade 1 Values Delete 1599"},
        {true, 1601, "The theme is given 1601 ranges; a ranges theme holds at most 1600."},
        {false, 20000,
         "The expression has 20000 distinct values; an individual-values theme holds at most 1600."},
    };
    for (const auto& c : cases) {
        // Names the case in each failure message, as the statement text itself is far too long to
        // print.
        SCOPED_TRACE(std::to_string(c.count) + (c.ranges ? " ranges" : " values"));
        // The text in found is run as a statement only within the limit. Above it, the Shade
        // itself is expected to fail, and found is the error looked for.
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + Squares() + "Shade 1 With A " +
                                    (c.ranges ? "Ranges\n" : "Values\n") + entries(c.ranges, c.count) +
                                    (c.count <= 1600 ? "\n" + std::string(c.found) : std::string()) +
                                    "\nPrint WindowInfo(FrontWindow(), 15)\n");
        if (c.count <= 1600) {
            // The last value is there to delete.
            ASSERT_TRUE(r.Succeeded()) << r.Describe().substr(0, 2000);
            // Looks for the first entry in the window's text: "0 : 1 Brush (2,0," for ranges and
            // "0 Brush (2,0," for values. The colour 0 ties the match to entry 0, so 10 or 20
            // cannot pass for it. Messages are cut to 2000 characters because the output holds up
            // to 1600 entries.
            EXPECT_NE(std::string::npos,
                      r.out.find("0 " + std::string(c.ranges ? ": 1 " : "") + "Brush (2,0,"))
                << r.out.substr(0, 2000);
        } else {
            // A run that is stopped for taking too long would fail as well, so the timeout is
            // ruled out separately and the refusal must come with its own message.
            EXPECT_FALSE(r.Succeeded()) << r.Describe().substr(0, 2000);
            EXPECT_FALSE(r.timedOut);
            EXPECT_NE(std::string::npos, r.err.find(c.found)) << r.err;
        }
    }
}

// The map window's statement text, run again, gives the same text: every
// theme comes back with its ranges, styles, settings and legend.
TEST(ShadeStatement, AMapsTextRunsAgainIntoTheSameThemes) {
    // The first theme's bounds are written as 0 : 0 and are computed from the data by the closing
    // # use 1 round 1 #. The second has fixed bounds and applies colour only, the third is a pie.
    // After three Shades the layers are three themes and then the squares, so Layer 2 is the
    // second theme.
    const std::string themes =
        "Shade 1 With A Ranges Apply All Use All Brush (2, 16777215, 16777215)"
        " 0 : 0 Brush (2, 255, 16777215), 0 : 0 Brush (2, 65280, 16777215), 0 : 0 Brush (2, 16711680, "
        "16777215)"
        " Default Brush (1, 0, 0) # use 1 round 1 #\n"
        "Shade 2 With A Ranges Apply Color Use All 0 : 5 Brush (2, 8421504, 16777215), 5 : 40 Brush (2, 0, "
        "16777215)"
        " Default Brush (1, 0, 0)\n"
        "Shade 3 With A, B Pie Max Size 0.4 Units \"in\" At Value 44 Vary Size By \"SQRT\" Style Brush (2, "
        "255, 0),"
        " Brush (2, 65280, 0)\n"
        "Set Legend Layer 1 Title \"Computed\" SubTitle \"by count\" Count On\n"
        "Set Map Layer 2 Display Off\n";
    // The window's text is the only thing printed here. That matters, because the whole output is
    // run as statements further down.
    RunResult first = RunStatements(std::string(kWorkspaceHeader) + Squares() + themes +
                                    "Print WindowInfo(FrontWindow(), 15)\n");
    ASSERT_TRUE(first.Succeeded()) << first.Describe();
    // Equal count over 1, 5, 20, 40 in three ranges: two values, then one and one.
    EXPECT_NE(std::string::npos, first.out.find("1 : 20 Brush (2,255,16777215)")) << first.out;
    // Each high bound is the first value of the next range: 20 closes the first range and opens
    // this one, and 40 does the same for the last.
    EXPECT_NE(std::string::npos, first.out.find("20 : 40 Brush (2,65280,16777215)")) << first.out;
    // The last range holds the value 40 alone, which is also the largest, so its low and high
    // bounds meet.
    EXPECT_NE(std::string::npos, first.out.find("40 : 40 Brush (2,16711680,16777215)")) << first.out;
    // The directive is given back along with the computed bounds.
    EXPECT_NE(std::string::npos, first.out.find("# use 1 round 1")) << first.out;
    EXPECT_NE(std::string::npos, first.out.find("title \"Computed\"")) << first.out;
    // The hidden theme layer stays hidden.
    EXPECT_NE(std::string::npos, first.out.find("Layer 2\n    Display Off")) << first.out;
    // The second run gets new folders, so the only thing handed over is the text written here,
    // headed by a workspace header of its own.
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/again.kws", std::string(kWorkspaceHeader) + first.out));
    // The saved text is started from another statement file, which then prints the text of the map
    // window it opened.
    RunResult second =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Run Application \"again.kws\"\nPrint WindowInfo(FrontWindow(), 15)\n",
                      o);
    // The second text can only be compared once the saved one has run through without an error.
    ASSERT_TRUE(second.Succeeded()) << second.Describe();
    // The tables' lines name their folder, which differs between the runs.
    auto fromMap = [](const std::string& text) { return text.substr(text.find("Map From")); };
    // The comparison is exact from the first Map From on, so a change in order, spacing or number
    // format counts as a difference as well.
    EXPECT_EQ(fromMap(first.out), fromMap(second.out));
}

// ---- pixels ----------------------------------------------------------------------

const Rgb kRangeColours[3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};

// Three ranges of the towns' population, each town a large circle of its range's colour.
std::string TownsTheme(const std::string& data) {
    // The colour numbers hold red times 65536, green times 256 and blue, so 255, 65280 and
    // 16711680 are blue, green and red, in the order of kRangeColours. Shape and size are the same
    // in all ranges, so only the colour tells them apart. Labels are off to keep text away from
    // the counted pixels.
    return "Open Table \"" + data +
           "/towns.tab\" As Towns\n"
           "Map From Towns\n"
           "Set Map Zoom Entire Layer 1\n"
           "Set Map Layer 1 Label Auto Off\n"
           "Shade 1 With Population Ranges Apply All Use All Symbol (34, 0, 24)"
           " 0 : 150000 Symbol (34, 255, 24), 150000 : 200000 Symbol (34, 65280, 24),"
           " 200000 : 1000000 Symbol (34, 16711680, 24) Default Symbol (34, 0, 24)\n";
}

int RangeOf(double population) {
    // Repeats the bounds written in TownsTheme and must change with them. A low bound belongs to
    // its range and a high bound to the next: 144000 gives 0, 150000 and 162100 give 1, and 202800
    // gives 2.
    return population < 150000 ? 0 : population < 200000 ? 1 : 2;
}

// The expected place of each town is worked out from its coordinates and the box of coloured
// pixels, with no knowledge of the map's own scale. The colour found there is then compared with
// the range of the town's population.
TEST(ShadeExport, EachTownTakesItsRangesColour) {
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string data = o.folder + "/data";
    // The program works on a copy of the example data in this run's folder, and the workspace
    // names that copy by its full path.
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), data));
    const std::string workspace = o.workDir + "/towns.kws";
    ASSERT_TRUE(WriteTextFile(workspace, std::string(kWorkspaceHeader) + TownsTheme(data)));
    AutomationSession s(o);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    ASSERT_TRUE(s.CreateInstance().ok);
    // The property's value names the generator object, and the calls below are addressed to it.
    BusAnswer gen = s.Get(s.App(), "IOrvane", "OVMapGen");
    ASSERT_TRUE(gen.ok && !gen.values.empty()) << gen.Describe();
    const std::string mapGen = gen.values[0].s;
    BusAnswer set = s.Set(mapGen, "IOVMapGen", "Workspace", DbusValue::Text(workspace));
    ASSERT_TRUE(set.ok) << set.Describe() << "\n" << s.Program().Err();
    ASSERT_TRUE(s.Set(mapGen, "IOVMapGen", "ImageWidth", DbusValue::Int32(400)).ok);
    ASSERT_TRUE(s.Set(mapGen, "IOVMapGen", "ImageHeight", DbusValue::Int32(300)).ok);
    ASSERT_TRUE(s.Call(mapGen, "IOVMapGen", "RenderMap").ok);
    const std::string png = o.workDir + "/towns.png";
    BusAnswer exported =
        s.Call(mapGen, "IOVMapGen", "ExportMap", {DbusValue::Text("png"), DbusValue::Text(png)});
    ASSERT_TRUE(exported.ok) << exported.Describe() << "\n" << s.Program().Err();
    Image image;
    ASSERT_TRUE(image.LoadPng(png)) << png;
    KeepShot(image, "themes-towns");
    // Each town's circle carries the colour of its population's range.
    ASSERT_TRUE(s.Do("Select Population, CentroidX(obj), CentroidY(obj) From Towns Into TownPlaces").ok);
    // The count bounds the loop of fetches below, and six is the number of example towns.
    const int count = std::atoi(s.Eval("TableInfo(TownPlaces, 8)").Text().c_str());
    ASSERT_EQ(6, count);
    struct Town {
        double population, x, y;
    };
    std::vector<Town> towns;
    for (int row = 1; row <= count; ++row) {
        // Fetch sets the current row, and the three column reads depend on it, so it must come
        // first in each pass. The columns follow the order of the Select: population, x, y.
        ASSERT_TRUE(s.Do("Fetch Rec " + std::to_string(row) + " From TownPlaces").ok);
        towns.push_back({std::atof(s.Eval("TownPlaces.col1").Text().c_str()),
                         std::atof(s.Eval("TownPlaces.col2").Text().c_str()),
                         std::atof(s.Eval("TownPlaces.col3").Text().c_str())});
    }
    // The map is longitude and latitude drawn straight: the westmost and
    // eastmost circles, and the southmost and northmost, give the scale.
    int left = image.width, right = -1, top = image.height, bottom = -1;
    // The box starts inside out, with left and top beyond the image and right and bottom at -1, so
    // the first coloured pixel sets all four sides.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Rgb p = image.At(x, y);
            bool coloured = false;
            // Any of the three range colours counts. The default style's black does not, so a town
            // left out of its theme would not stretch the box.
            for (const Rgb& c : kRangeColours) coloured = coloured || p.Near(c, 40);
            if (!coloured) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    // Without a single coloured pixel left would still be the image's width and right -1, which
    // stops the test before the scale is computed.
    ASSERT_GT(right, left);
    double west = 1e9, east = -1e9, south = 1e9, north = -1e9;
    for (const Town& t : towns) {
        west = std::min(west, t.x);
        east = std::max(east, t.x);
        south = std::min(south, t.y);
        north = std::max(north, t.y);
    }
    // The circles' centres lie half a circle inside the box of their pixels.
    int seen[3] = {0, 0, 0};
    // Half of the symbol size 24 that TownsTheme gives, taken as pixels.
    const int radiusX = 12, radiusY = 12;
    // The box reaches half a circle past the outermost centres on both sides, so a full circle is
    // taken off. With left at 40 and right at 360, 320 - 24 = 296 pixels lie between the westmost
    // and the eastmost centre.
    const double sx = (right - left - 2.0 * radiusX) / (east - west);
    // The vertical scale is measured by itself, so nothing here depends on the two scales being
    // equal.
    const double sy = (bottom - top - 2.0 * radiusY) / (north - south);
    for (std::size_t i = 0; i < towns.size(); ++i) {
        const Town& t = towns[i];
        const int px = static_cast<int>(std::lround(left + radiusX + (t.x - west) * sx));
        // Rows count downwards while latitude grows upwards, so the distance is taken from the
        // northmost town.
        const int py = static_cast<int>(std::lround(top + radiusY + (north - t.y) * sy));
        const int range = RangeOf(t.population);
        ++seen[range];
        // A box of 11 by 11 pixels centred on the town. Its corners lie about 7 pixels from the
        // middle, well inside a circle of radius 12, which leaves room for a small error in the
        // computed place.
        const Rect around{px - 5, py - 5, 11, 11};
        // More than 60 of the 121 pixels, about half, must have the range's colour.
        EXPECT_GT(CountColour(image, kRangeColours[range], around, 40), 60)
            << "town " << i << " (" << t.population << ") at " << px << "," << py;
        for (int other = 0; other < 3; ++other) {
            if (other == range) continue;
            // A single pixel of another range's colour fails the town, so neighbouring circles of
            // different ranges must not reach into each other's box.
            EXPECT_EQ(0, CountColour(image, kRangeColours[other], around, 40))
                << "town " << i << " shows range " << other;
        }
    }
    // A range without a town would leave its colour untested, so the data must reach all three.
    for (int range = 0; range < 3; ++range) EXPECT_GT(seen[range], 0) << "no town in range " << range;
    // No town is left in the base layer's black.
    EXPECT_LT(CountColour(image, Rgb{0, 0, 0}, {}, 30), 200);
    EXPECT_TRUE(s.Finish().Succeeded());
}

// Adds nothing to DeskCase but a suite name of its own. The desk, the options and the helpers used
// in the test come from the base class.
class ThemeOnDesk : public DeskCase {};

TEST_F(ThemeOnDesk, TheMapWindowShowsTheRangesColours) {
    if (DeskNotReady()) return;
    // The copied workspace opens its table from the run's work folder, and the program is then
    // started with the bare file name.
    ASSERT_TRUE(WriteExampleWorkspace("towns.kws", TownsTheme(options.workDir)));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"towns.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    // Waits until each of the three colours has at least 100 pixels in the frame, as the window
    // can be on screen before its map is drawn.
    Image shot = desk.WaitForPicture(
        frame.area,
        [&](const Image& now) {
            for (const Rgb& c : kRangeColours)
                if (CountColour(now, c, {}, 40) < 100) return false;
            return true;
        },
        15000);
    // The wait above ends as soon as enough colour shows, which may be in the middle of drawing,
    // so the check is made on a picture that has come to rest.
    shot = desk.WaitForStill(frame.area);
    KeepShot(shot, "themes-desk");
    for (const Rgb& c : kRangeColours)
        EXPECT_GT(CountColour(shot, c, {}, 40), 100) << "a range's colour is missing\n" << app.Err();
    KeepShotOfFailure("themes-");
}

}  // namespace

namespace {

// Charts, symbols and dots stand where their rows' objects are: over each
// black square of the squares map, exported through the map generator.
TEST(ShadeExport, ChartsSymbolsAndDotsStandOnTheirObjects) {
    // One session and one map generator serve all four cases, each of which loads its own
    // workspace into it. Places are measured from the black squares in the image, so the test
    // needs no knowledge of how the map was scaled to 400 by 300.
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions o;
    PrepareRunFolders(&o);
    AutomationSession s(o);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    ASSERT_TRUE(s.CreateInstance().ok);
    BusAnswer gen = s.Get(s.App(), "IOrvane", "OVMapGen");
    ASSERT_TRUE(gen.ok && !gen.values.empty()) << gen.Describe();
    const std::string mapGen = gen.values[0].s;
    const Rgb kBlue{0, 0, 255}, kGreen{0, 255, 0}, kBlack{0, 0, 0};
    // Both colours must appear at each square. Forms that draw in one colour name it twice, so the
    // same check fits every case.
    const struct {
        const char* name;
        const char* shade;
        Rgb first, second;
    } cases[] = {
        {"pie",
         "Shade 1 With A, B Pie Fixed Max Size 0.6 Units \"in\" Position Center Center"
         " Style Brush (2, 255, 16777215), Brush (2, 65280, 16777215)",
         kBlue, kGreen},
        {"bar",
         "Shade 1 With B, B * 2 Bar Max Size 0.8 Units \"in\" At Value 8 Vary Size By \"CONST\" Width 0.3 "
         "Units \"in\""
         " Position Center Center Style Brush (2, 255, 16777215), Brush (2, 65280, 16777215)",
         kBlue, kGreen},
        {"graduated", "Shade 1 With A Graduated 0.0:0 40:30 Symbol (34, 255, 30) Vary Size By \"CONST\"",
         kBlue, kBlue},
        {"density", "Shade 1 With A * 10 Density 1 Square Width 3 Color 65280", kGreen, kGreen},
    };
    for (const auto& c : cases) {
        const std::string workspace = o.workDir + "/" + c.name + ".kws";
        // Only the squares' text is renamed. The Shade statement is added afterwards, because the
        // word Square in the density case begins with Sq too and would be changed with it.
        std::string body = Squares();
        // Each case its own table, so the loaded workspaces never meet.
        for (std::size_t at = body.find("Sq"); at != std::string::npos; at = body.find("Sq", at + 1))
            body.replace(at, 2, std::string("Sq") + c.name);
        // For the pie case the variable o becomes opie.
        const std::string var = std::string("o") + c.name;
        // A plain search for the letter o would hit half the words, so the variable is found by
        // the text around it. In each of the three pieces it is the last o, which is what rfind
        // picks: "Into Variable o " becomes "Into Variable opie ".
        for (const std::string& word :
             {std::string("Dim o "), std::string("Into Variable o "), std::string(", o)")}) {
            std::string renamed = word;
            renamed.replace(word.rfind('o'), 1, var);
            // The search goes on behind the text just put in, so a replaced piece is not looked at
            // again.
            for (std::size_t at = body.find(word); at != std::string::npos;
                 at = body.find(word, at + renamed.size()))
                body.replace(at, word.size(), renamed);
        }
        ASSERT_TRUE(WriteTextFile(workspace, std::string(kWorkspaceHeader) + body + c.shade + "\n"));
        BusAnswer set = s.Set(mapGen, "IOVMapGen", "Workspace", DbusValue::Text(workspace));
        ASSERT_TRUE(set.ok) << c.name << " " << set.Describe() << "\n" << s.Program().Err();
        ASSERT_TRUE(s.Set(mapGen, "IOVMapGen", "ImageWidth", DbusValue::Int32(400)).ok);
        ASSERT_TRUE(s.Set(mapGen, "IOVMapGen", "ImageHeight", DbusValue::Int32(300)).ok);
        const std::string png = o.workDir + "/" + c.name + ".png";
        BusAnswer exported =
            s.Call(mapGen, "IOVMapGen", "ExportMap", {DbusValue::Text("png"), DbusValue::Text(png)});
        ASSERT_TRUE(exported.ok) << exported.Describe() << "\n" << s.Program().Err();
        Image image;
        ASSERT_TRUE(image.LoadPng(png)) << png;
        KeepShot(image, std::string("themes-") + c.name);
        // The squares span 5..95 across; each is 20 wide, 25 apart.
        const Rect squares = BoxOf(image, kBlack, {}, 30);
        // Every position below is taken from this box, so without black pixels there is nothing to
        // measure by.
        ASSERT_FALSE(squares.Empty()) << c.name;
        // The box covers the 90 units from 5 to 95. A box 360 pixels wide gives 4 pixels a unit.
        const double perUnit = squares.w / 90.0;
        for (int i = 0; i < 4; ++i) {
            // The centre of square i lies at 15 + 25 * i, and the 5 is taken off because the box
            // starts there. For square 2 that is 60 units, or 240 pixels from the left side at 4
            // pixels a unit.
            const int cx = squares.x + static_cast<int>(std::lround((15 + 25 * i - 5) * perUnit));
            const int cy = squares.CenterY();
            // Half a square and 12 pixels more, since a chart may stand out over its square. At 4
            // pixels a unit this is 52 pixels, short of the next square's edge 60 pixels away.
            const int reach = static_cast<int>(10 * perUnit) + 12;
            const Rect around{cx - reach, cy - reach, 2 * reach, 2 * reach};
            // A few pixels are enough, because this asks only whether something was drawn there,
            // even for the smallest value.
            EXPECT_GT(CountColour(image, c.first, around, 40), 4) << c.name << " square " << i;
            EXPECT_GT(CountColour(image, c.second, around, 40), 4) << c.name << " square " << i;
        }
        if (std::string(c.name) == "graduated") {
            // A larger value, a larger symbol.
            auto symbolAt = [&](int i) {
                const int cx = squares.x + static_cast<int>(std::lround((15 + 25 * i - 5) * perUnit));
                // Windows of 24 units stand 25 units apart, so no symbol is counted for its
                // neighbour.
                const int reach = static_cast<int>(12 * perUnit);
                return CountColour(image, c.first,
                                   Rect{cx - reach, squares.y - reach, 2 * reach, squares.h + 2 * reach}, 40);
            };
            // The values compared are 1, 20 and 40.
            EXPECT_LT(symbolAt(0), symbolAt(2));
            EXPECT_LT(symbolAt(2), symbolAt(3));
        }
        if (std::string(c.name) == "density") {
            // Ten dots a unit: the square of 40 holds many more than the one of 1.
            auto dotsIn = [&](int i) {
                // Takes just the area of the square itself. Its left edge lies 25 * i units from
                // the start of the box.
                const int x = squares.x + static_cast<int>(std::lround(25 * i * perUnit));
                return CountColour(image, c.first,
                                   Rect{x, squares.y, static_cast<int>(20 * perUnit), squares.h}, 40);
            };
            // The expression A * 10 gives 10 dots for the first square and 400 for the last.
            // Asking for five times the pixels, not forty, leaves room for dots that overlap.
            EXPECT_GT(dotsIn(3), dotsIn(0) * 5);
        }
    }
    // A Shade that fails leaves no theme layer behind.
    BusAnswer bad = s.Do("Shade 1 With Nothing Ranges 0 : 1 Brush (2, 255, 0)");
    EXPECT_FALSE(bad.ok);
    // The two layers are the squares and the density theme of the last case.
    EXPECT_EQ("2", s.Eval("MapperInfo(FrontWindow(), 9)").Text());
    EXPECT_TRUE(s.Finish().Succeeded());
}

}  // namespace

namespace {

// A compiled program's arrays give a ranges theme its bounds and styles.
std::string ArraysProgram(const char* valueType) {
    // Function numbers are looked up by name when the program text is built, so the test holds
    // none of its own.
    auto fn = [](const char* name) { return std::to_string(BuiltinLookup(name, 9999)); };
    // In the program text the arguments come first, followed by the function and the number of its
    // arguments, so a brush is written as its three numbers and then this.
    const std::string brush = "fn:" + fn("MakeBrush") + "/3";
    // The bounds stand low and high in turn, so the four values make the ranges 0 to 150000 and
    // 150000 to 1000000. The style array holds one brush for the two of them.
    return std::string("version 780\ncharset WindowsLatin1\nglobal ") + valueType +
           " v array 4\nglobal brush st array 1\nproc Main\n"
           "  assign g:v[1] {0}\n  assign g:v[2] {150000}\n  assign g:v[3] {150000}\n  assign g:v[4] "
           "{1000000}\n"
           "  assign g:st[1] {2 255 16777215 " +
           brush +
           "}\n"
           "  stmt Open Table {\"towns.tab\"} As {@Towns}\n  stmt Map From {@Towns}\n"
           "  stmt Shade {1} With {@Population} Ranges From Variable {&g:v} Style Variable {&g:st} Default "
           "Brush "
           "{1 0 0 " +
           brush + "}\n  stmt Print {fn:" + fn("FrontWindow") + "/0 15 fn:" + fn("WindowInfo") +
           "/2}\n  end_program\nend\n";
}

TEST(ShadeProgram, RangesComeFromArraysAndARangeWithoutAStyleRepeatsTheOneBefore) {
    // The same values are given in both array types. They are whole numbers, so the integer array
    // is refused for its type and not for what it holds.
    for (const char* type : {"float", "integer"}) {
        RunOptions o;
        PrepareRunFolders(&o);
        // The program opens towns.tab by its bare name, so the data is copied straight into the
        // work folder.
        ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), o.workDir));
        std::vector<std::uint8_t> bytes;
        std::string why;
        ASSERT_TRUE(ksxasm::Assemble(ArraysProgram(type), &bytes, &why)) << why;
        // Building the string from iterators keeps zero bytes in the program, where a C string
        // would end at the first.
        ASSERT_TRUE(WriteTextFile(o.workDir + "/arrays.ksx", std::string(bytes.begin(), bytes.end())));
        RunResult r = RunProgram({"arrays.ksx"}, o);
        if (std::string(type) == "float") {
            ASSERT_TRUE(r.Succeeded()) << r.Describe();
            EXPECT_NE(std::string::npos, r.out.find("0 : 150000 Brush (2,255,16777215)")) << r.out;
            // This range has no element in the style array and takes the brush of the one before.
            EXPECT_NE(std::string::npos, r.out.find("150000 : 1000000 Brush (2,255,16777215)")) << r.out;
            EXPECT_NE(std::string::npos, r.out.find("default Brush (1,0,0)")) << r.out;
        } else {
            EXPECT_FALSE(r.Succeeded()) << r.Describe();
            EXPECT_NE(std::string::npos, r.err.find("Wrong type of value.")) << r.Describe();
        }
    }
}

}  // namespace

namespace {

// Create Styles into a program's array: each case prints one attribute of
// every element, or fails with its message.
TEST(CreateStyles, RampsFillTheArrayOrTheStatementSaysWhyNot) {
    // The leading space lets the call be added directly after its arguments in the program text.
    auto fn = [](const char* name, int count) {
        return " fn:" + std::to_string(BuiltinLookup(name, 9999)) + "/" + std::to_string(count);
    };
    const std::string brush = fn("MakeBrush", 3), pen = fn("MakePen", 3), symbol = fn("MakeSymbol", 3),
                      font = fn("MakeFont", 5);
    struct Case {
        const char* name;
        const char* type;  // of the array
        std::string clauses;
        int attribute;  // StyleAttr of each element
        // Also tells the outcome: more than 1 means the statement succeeds and this many elements
        // are read back, 1 means it must fail with the message in want.
        int count;
        const char* want;  // the printed line, or the error
    };
    // From red to blue, left open at the method's name so that a case can add any method and the
    // clauses after it.
    const std::string redToBlue =
        "From Brush {2 16711680 0" + brush + "} To Brush {2 255 0" + brush + "} Vary Color By ";
    // In the first case red falls and blue rises by half of 255, which the 16-step grid makes 128,
    // and 128 * 65536 + 128 is 8388736. Attribute 2 is a brush's foreground, 3 its background or
    // the size of a symbol or font, and 4 a pen's colour. Constant steps are even: 10, 25, 40 for
    // symbols and 10, 15, 20 for fonts.
    const Case cases[] = {
        // The middle of red and blue in RGB steps, on a 16-step grid.
        {"rgb", "brush", redToBlue + "{\"RGB\"} Number {3}", 2, 3, "16711680 8388736 255"},
        // The background colour varies, the foreground stays.
        {"background", "brush",
         "From Brush {2 0 16711680" + brush + "} To Brush {2 0 255" + brush +
             "} Vary Background By {\"rgb\"} Number {3}",
         3, 3, "16711680 8388736 255"},
        {"foreground kept", "brush",
         "From Brush {2 0 16711680" + brush + "} To Brush {2 0 255" + brush +
             "} Vary Background By {\"rgb\"} Number {3}",
         2, 3, "0 0 0"},
        // Logarithmic sizes: the method's first three letters count.
        {"log", "symbol",
         "From Symbol {35 255 10" + symbol + "} To Symbol {35 255 40" + symbol +
             "} Vary Size By {\"LOGarithmic\"} Number {3}",
         3, 3, "10 26 40"},
        {"constant", "symbol",
         "From Symbol {35 255 10" + symbol + "} To Symbol {35 255 40" + symbol +
             "} Vary Size By {\"constant\"} Number {3}",
         3, 3, "10 25 40"},
        // Fonts step their point size like symbols.
        {"font", "font",
         "From Font {\"Arial\" 0 10 0 16777215" + font + "} To Font {\"Arial\" 0 20 0 16777215" + font +
             "} Vary Size By {\"const\"} Number {3}",
         3, 3, "10 15 20"},
        // Four elements when no Number is given; the inflection style stands at its place.
        {"inflect", "pen",
         "From Pen {1 2 0" + pen + "} To Pen {1 2 16777215" + pen +
             "} Vary Color By {\"HSV\"} Inflect At {2} " + "With Pen {1 2 65280" + pen + "}",
         4, 4, "0 65280"},
        {"number 1", "brush", redToBlue + "{\"RGB\"} Number {1}", 2, 1,
         "The number of styles must lie between 2 and 256."},
        {"inflect 6 of 5", "brush",
         redToBlue + "{\"RGB\"} Number {5} Inflect At {6} With Brush {2 0 0" + brush + "}", 2, 1,
         "The inflection must lie between 1 and the number of styles."},
        {"colour method", "brush", redToBlue + "{\"CMYK\"}", 2, 1, "CMYK is not a way of varying colours"},
        {"size method", "symbol",
         "From Symbol {35 255 10" + symbol + "} To Symbol {35 255 40" + symbol +
             "} Vary Size By {\"linear\"}",
         3, 1, "linear is not a way of varying sizes"},
        {"array type", "pen", redToBlue + "{\"RGB\"}", 2, 1, "Wrong type of value."},
    };
    for (const Case& c : cases) {
        std::string print = "{";
        // The joining operator follows its operands, so from the second element on each adds a
        // blank, an &, its own attribute and another &. Three elements print as three numbers with
        // single blanks between them.
        for (int i = 1; i <= c.count; ++i)
            print += std::string(i > 1 ? " \" \" &" : "") + " g:st[" + std::to_string(i) + "] " +
                     std::to_string(c.attribute) + fn("StyleAttr", 2) + (i > 1 ? " &" : "");
        // The inflection case prints its first two elements only.
        if (std::string(c.name) == "inflect")
            print = "{g:st[1] 4" + fn("StyleAttr", 2) + " \" \" & g:st[2] 4" + fn("StyleAttr", 2) + " &";
        print += "}";
        // The array is declared with one element though a case reads up to three, so the statement
        // has to enlarge it to the number of styles it makes.
        const std::string program = std::string("version 780\ncharset WindowsLatin1\nglobal ") + c.type +
                                    " st array 1\nproc Main\n  stmt Create Styles " + c.clauses +
                                    " Into Variable {&g:st}\n  stmt Print " + print +
                                    "\n  end_program\nend\n";
        // New folders for every case, so all of them can use the same program name.
        RunOptions o;
        PrepareRunFolders(&o);
        std::vector<std::uint8_t> bytes;
        std::string why;
        ASSERT_TRUE(ksxasm::Assemble(program, &bytes, &why)) << c.name << ": " << why;
        ASSERT_TRUE(WriteTextFile(o.workDir + "/styles.ksx", std::string(bytes.begin(), bytes.end())));
        RunResult r = RunProgram({"styles.ksx"}, o);
        if (c.count > 1) {
            ASSERT_TRUE(r.Succeeded()) << c.name << "\n" << r.Describe();
            // The line end is part of the match, so a longer last number cannot pass for the
            // expected one.
            EXPECT_NE(std::string::npos, r.out.find(std::string(c.want) + "\n")) << c.name << "\n" << r.out;
        } else {
            // The Print still reads element 1, but the result rests on the failure and its message
            // alone.
            EXPECT_FALSE(r.Succeeded()) << c.name << "\n" << r.Describe();
            EXPECT_NE(std::string::npos, r.err.find(c.want)) << c.name << "\n" << r.Describe();
        }
    }
}

}  // namespace
