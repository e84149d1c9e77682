// Save Window at a resolution: what is drawn in screen pixels keeps its size
// on paper (a map's 3-pixel line, a browser's grid), and the window's export
// options (Set Window ... Export) are the ones its picture is drawn with.
#include <gtest/gtest.h>

#include <string>

#include "tests/docwins/legendcase.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kWinExportRed{255, 0, 0};

bool WinExportDark(const Rgb& c) {
    return c.r < 100 && c.g < 100 && c.b < 100;
}

// A map of one horizontal red line, 3 pixels wide, across the middle of a
// 2-inch square window.
std::string WinExportLineMap() {
    return std::string(kWorkspaceHeader) +
           "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
           "Create Table Ln (A Integer) File \"ln.tab\"\n"
           "Create Map For Ln CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
           "Dim o As Object\n"
           "Create Line Into Variable o (0, 50) (100, 50) Pen (3, 2, 16711680)\n"
           "Insert Into Ln (A, Obj) Values (1, o)\n"
           "Commit Table Ln\n"
           "Map From Ln\n"
           "Dim m As Integer\n"
           "m = FrontWindow()\n"
           "Set Window m Width 2 Height 2 Units \"in\"\n"
           "Set Map Window m Center (50, 50) Zoom 100 Units \"m\"\n";
}

// The rows of column x in the colour's pixels.
int WinExportRunDown(const Image& im, int x, const Rgb& colour) {
    int n = 0;
    for (int y = 0; y < im.height; ++y)
        if (im.At(x, y).Near(colour, 60)) ++n;
    return n;
}

// The dark pixels of column x: across a browser's grid, its rules.
int WinExportDarkDown(const Image& im, int x) {
    int n = 0;
    for (int y = 0; y < im.height; ++y)
        if (WinExportDark(im.At(x, y))) ++n;
    return n;
}

}  // namespace

// A map's line of 3 screen pixels is 3 pixels at the screen's 96 dots an
// inch and 9 at 288; a browser's grid of 1 pixel becomes 3, its picture
// three times as large each way.
TEST(WinExportScaling, LinesKeepTheirWeightAtThePicturesResolution) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string statements = WinExportLineMap() +
                                   "Save Window m As \"line96.png\" Type \"PNG\" Resolution 96\n"
                                   "Save Window m As \"line288.png\" Type \"PNG\" Resolution 288\n"
                                   "Create Table Rows (Name Char(10), Num Integer) File \"rows.tab\"\n"
                                   "Insert Into Rows (Name, Num) Values (\"alpha\", 1)\n"
                                   "Insert Into Rows (Name, Num) Values (\"beta\", 2)\n"
                                   "Commit Table Rows\n"
                                   "Browse * From Rows\n"
                                   "Dim bw As Integer\n"
                                   "bw = FrontWindow()\n"
                                   "Set Window bw Width 3 Height 1 Units \"in\"\n"
                                   "Save Window bw As \"grid96.png\" Type \"PNG\" Resolution 96\n"
                                   "Save Window bw As \"grid288.png\" Type \"PNG\" Resolution 288\n";
    const RunResult run = RunStatements(statements, o);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    Image line96, line288, grid96, grid288;
    ASSERT_TRUE(line96.LoadPng(o.workDir + "/line96.png")) << run.Describe();
    ASSERT_TRUE(line288.LoadPng(o.workDir + "/line288.png"));
    ASSERT_TRUE(grid96.LoadPng(o.workDir + "/grid96.png"));
    ASSERT_TRUE(grid288.LoadPng(o.workDir + "/grid288.png"));
    ASSERT_EQ(line96.width, 192);
    ASSERT_EQ(line288.width, 576);
    EXPECT_EQ(WinExportRunDown(line96, line96.width / 2, kWinExportRed), 3);
    EXPECT_EQ(WinExportRunDown(line288, line288.width / 2, kWinExportRed), 9);
    ASSERT_NEAR(static_cast<double>(grid288.width) / grid96.width, 3.0, 0.05);
    // A column through the first column's cells right of their texts crosses
    // only the grid's horizontal rules: about three times their weight.
    const Rect ink96 = InkBounds(grid96), ink288 = InkBounds(grid288);
    ASSERT_FALSE(ink96.Empty());
    ASSERT_FALSE(ink288.Empty());
    const int rules96 = WinExportDarkDown(grid96, ink96.x + ink96.w * 45 / 100);
    const int rules288 = WinExportDarkDown(grid288, ink288.x + ink288.w * 45 / 100);
    ASSERT_GE(rules96, 4);
    // About: the rule along the picture's top edge is cut by it.
    const double ratio = static_cast<double>(rules288) / rules96;
    EXPECT_GE(ratio, 2.3) << rules96 << " " << rules288;
    EXPECT_LE(ratio, 3.2) << rules96 << " " << rules288;
}

// Set Window ... Export Border On frames the map's picture with a black line
// at its edges (at every resolution, one pixel); Border Off and a window
// without export options draw none.
TEST(WinExportOptions, TheWindowsExportBorderFramesItsPicture) {
    struct Case {
        const char* what;
        const char* options;
        const char* resolution;
        bool framed;
    };
    const Case cases[] = {
        {"no export options", "", "96", false},
        {"border on", "Set Window m Export Border On\n", "96", true},
        {"border on at 288", "Set Window m Export Border On\n", "288", true},
        {"true colour alone", "Set Window m Export TrueColor On Border Off\n", "96", false},
        {"border on, then the defaults", "Set Window m Export Border On\nSet Window m Export Default\n", "96",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions o;
        PrepareRunFolders(&o);
        const RunResult run = RunStatements(WinExportLineMap() + c.options +
                                                "Print WindowInfo(m, 35)\n"
                                                "Save Window m As \"map.png\" Type \"PNG\" Resolution " +
                                                c.resolution + "\n",
                                            o);
        ASSERT_TRUE(run.Succeeded()) << run.Describe();
        EXPECT_EQ(run.out, std::string(c.framed ? "on" : "off") + "\n");
        Image im;
        ASSERT_TRUE(im.LoadPng(o.workDir + "/map.png")) << run.Describe();
        const int midX = im.width / 3, midY = im.height / 3;
        const Rgb edges[4] = {im.At(0, midY), im.At(im.width - 1, midY), im.At(midX, 0),
                              im.At(midX, im.height - 1)};
        for (const Rgb& e : edges) EXPECT_EQ(WinExportDark(e), c.framed) << e.Hex();
        // Only the edge: one pixel in, the ground.
        EXPECT_EQ(im.At(1, midY), (Rgb{255, 255, 255})) << im.At(1, midY).Hex();
        EXPECT_EQ(im.At(midX, 1), (Rgb{255, 255, 255}));
    }
}

// The theme legend window saved at three times the screen's resolution:
// the picture three times as large each way, its swatches with it. The
// legend window needs the frame, so the statements run on a virtual display
// (without a window manager: nothing is clicked) and end the program.
TEST(WinExportScaling, ALegendWindowsSwatchesGrowWithTheResolution) {
    ORV_REQUIRE_DESK_TOOLS();
    XDesk::Options deskOptions;
    deskOptions.windowManager = false;
    deskOptions.width = 800;
    deskOptions.height = 600;
    XDesk desk(deskOptions);
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    RunOptions o;
    PrepareRunFolders(&o);
    o.display = desk.Display();
    o.timeoutMs = 60000;
    const RunResult run =
        RunStatements(LegendSquaresMap() + kLegendSquaresShade +
                          "Open Window Legend\n"
                          "Save Window Legend As \"legend96.png\" Type \"PNG\" Resolution 96\n"
                          "Save Window Legend As \"legend288.png\" Type \"PNG\" Resolution 288\n"
                          "End Orvane\n",
                      o);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    Image at96, at288;
    ASSERT_TRUE(at96.LoadPng(o.workDir + "/legend96.png")) << run.Describe();
    ASSERT_TRUE(at288.LoadPng(o.workDir + "/legend288.png"));
    EXPECT_NEAR(static_cast<double>(at288.width) / at96.width, 3.0, 0.05);
    EXPECT_NEAR(static_cast<double>(at288.height) / at96.height, 3.0, 0.05);
    const Rgb blue{0, 0, 255};
    const Rect s96 = LegendColourBox(at96, blue, 60), s288 = LegendColourBox(at288, blue, 60);
    ASSERT_FALSE(s96.Empty()) << "no blue swatch at 96";
    ASSERT_FALSE(s288.Empty()) << "no blue swatch at 288";
    // About three times: each side rounds on its own.
    EXPECT_GE(s288.w, s96.w * 5 / 2);
    EXPECT_LE(s288.w, s96.w * 4);
    EXPECT_GE(s288.h, s96.h * 5 / 2);
    EXPECT_LE(s288.h, s96.h * 4);
}

namespace {

// A table of one region of the corners, filled with the pattern in the
// colour on white, outlined in the colour.
std::string WinExportRegionTable(const std::string& name, const std::string& corners, int pattern,
                                 int colour) {
    const std::string c = std::to_string(colour);
    return "Create Table " + name + " (A Integer) File \"" + name + ".tab\"\n" + "Create Map For " + name +
           " CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
           "Create Region Into Variable o 1 5 " +
           corners + " Pen (1, 1, " + c + ") Brush (" + std::to_string(pattern) + ", " + c +
           (pattern == 2 ? ", " + c : std::string(", 16777215")) + ")\n" + "Insert Into " + name +
           " (A, Obj) Values (1, o)\n" + "Commit Table " + name + "\n";
}

// The front map a 1-inch window of the 100-metre square, whole.
const char* const kWinExportSquareView =
    "Set Window FrontWindow() Width 1 Height 1 Units \"in\"\n"
    "Set Map Window FrontWindow() Center (50, 50) Zoom 100 Units \"m\"\n";

// The colour an enhanced metafile's bitmaps (its stretch-DIB records, the
// last one over the point winning) give picture pixel (x, y); false when no
// bitmap covers it.
bool WinExportEmfBitmapAt(const std::string& emf, int x, int y, Rgb* out) {
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(emf[at + i]);
        return v;
    };
    auto i32 = [&](std::size_t at) { return static_cast<std::int32_t>(u32(at)); };
    bool found = false;
    for (std::size_t at = 0; at + 8 <= emf.size();) {
        const std::uint32_t type = u32(at), size = u32(at + 4);
        if (size < 8 || at + size > emf.size()) break;
        if (type == 81 && size >= 80) {
            const int xd = i32(at + 24), yd = i32(at + 28), xs = i32(at + 32), ys = i32(at + 36);
            const int cxs = i32(at + 40), cys = i32(at + 44), cxd = i32(at + 72), cyd = i32(at + 76);
            const std::size_t info = at + u32(at + 48), bits = at + u32(at + 56);
            if (x >= xd && y >= yd && x < xd + cxd && y < yd + cyd && info + 16 <= at + size) {
                const int w = i32(info + 4), h = i32(info + 8);
                const int bpp = static_cast<std::uint8_t>(emf[info + 14]) |
                                static_cast<std::uint8_t>(emf[info + 15]) << 8;
                const int sx = xs + (x - xd) * cxs / cxd, sy = ys + (y - yd) * cys / cyd;
                const int row = (w * bpp + 31) / 32 * 4, line = h < 0 ? sy : std::abs(h) - 1 - sy;
                const std::size_t px = bits + static_cast<std::size_t>(line) * row + sx * (bpp / 8);
                if ((bpp == 24 || bpp == 32) && px + 3 <= at + size) {
                    *out = Rgb{static_cast<std::uint8_t>(emf[px + 2]), static_cast<std::uint8_t>(emf[px + 1]),
                               static_cast<std::uint8_t>(emf[px])};
                    found = true;
                }
            }
        }
        at += size;
    }
    return found;
}

}  // namespace

// A raster layer over a red region, its blue half see-through or the whole
// picture half translucent, saved as PNG and as EMF under each raster
// transparency the window's export options may name: the layer below shows
// through in both files alike, the picture's white stays.
TEST(WinExportOptions, ASeeThroughRasterShowsTheLayerBelowInEveryFile) {
    struct Case {
        const char* what;
        const char* display;
        const char* options;
        Rgb blueHalf, whiteHalf;
    };
    const Rgb red{255, 0, 0}, white{255, 255, 255};
    const Case cases[] = {
        {"see-through blue", "Transparency On Color RGB(0, 0, 255)", "", red, white},
        {"see-through, device", "Transparency On Color RGB(0, 0, 255)", "Export Transparency Raster Device",
         red, white},
        {"see-through, internal", "Transparency On Color RGB(0, 0, 255)",
         "Export Transparency Raster Internal", red, white},
        {"see-through, raster operations", "Transparency On Color RGB(0, 0, 255)",
         "Export Transparency Raster ROP Vector Internal", red, white},
        {"translucent", "Alpha 128", "", Rgb{127, 0, 128}, Rgb{255, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions o;
        PrepareRunFolders(&o);
        // The picture's pixels are metres: its left half blue, its right white.
        ASSERT_TRUE(WriteTextFile(o.workDir + "/pic.pgw", "1\n0\n0\n-1\n0.5\n99.5\n"));
        const std::string statements =
            std::string(kWorkspaceHeader) +
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\nDim o As Object\n" +
            WinExportRegionTable("Half", "(0, 0) (50, 0) (50, 100) (0, 100) (0, 0)", 2, 255) +
            "Map From Half\n" + kWinExportSquareView +
            "Save Window FrontWindow() As \"pic.png\" Type \"PNG\" Resolution 96\n"
            "Close All\n" +
            WinExportRegionTable("Red", "(0, 0) (100, 0) (100, 100) (0, 100) (0, 0)", 2, 16711680) +
            "Register Table \"pic.png\" Type \"RASTER\" CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, "
            "100) "
            "Into \"pic.tab\"\n"
            "Open Table \"pic.tab\" As Pic\n"
            "Map From Pic, Red\n" +
            kWinExportSquareView + "Set Map Layer 1 " + c.display + "\n" +
            (*c.options ? std::string("Set Window FrontWindow() ") + c.options + "\n" : "") +
            "Save Window FrontWindow() As \"map.png\" Type \"PNG\" Resolution 96\n"
            "Save Window FrontWindow() As \"map.emf\" Type \"EMF\" Resolution 96\n";
        const RunResult run = RunStatements(statements, o);
        ASSERT_TRUE(run.Succeeded()) << run.Describe();
        Image im;
        ASSERT_TRUE(im.LoadPng(o.workDir + "/map.png")) << run.Describe();
        ASSERT_EQ(im.width, 96);
        const std::string emf = ReadTextFile(o.workDir + "/map.emf");
        ASSERT_FALSE(emf.empty());
        // Inside the blue half and inside the white one, clear of the edges.
        const int blueX = 20, whiteX = 72, y = 48;
        EXPECT_TRUE(im.At(blueX, y).Near(c.blueHalf, 3)) << im.At(blueX, y).Hex();
        EXPECT_TRUE(im.At(whiteX, y).Near(c.whiteHalf, 3)) << im.At(whiteX, y).Hex();
        Rgb inBlue{}, inWhite{};
        ASSERT_TRUE(WinExportEmfBitmapAt(emf, blueX, y, &inBlue))
            << "no bitmap of the picture in the metafile";
        ASSERT_TRUE(WinExportEmfBitmapAt(emf, whiteX, y, &inWhite));
        EXPECT_TRUE(inBlue.Near(c.blueHalf, 3)) << inBlue.Hex();
        EXPECT_TRUE(inWhite.Near(c.whiteHalf, 3)) << inWhite.Hex();
    }
}

// A region filled with a bitmap pattern saved at the screen's 96 dots an inch
// and at 288: the pattern keeps its size on paper, so a row across the region
// crosses as many of its strokes in both pictures (unstretched, three times
// as many at 288).
TEST(WinExportScaling, BitmapPatternsKeepTheirSizeAtThePicturesResolution) {
    RunOptions o;
    PrepareRunFolders(&o);
    const RunResult run =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\nDim o As Object\n" +
                          WinExportRegionTable("Pat", "(0, 0) (100, 0) (100, 100) (0, 100) (0, 0)", 12, 0) +
                          "Map From Pat\n" + kWinExportSquareView +
                          "Save Window FrontWindow() As \"p96.png\" Type \"PNG\" Resolution 96\n"
                          "Save Window FrontWindow() As \"p288.png\" Type \"PNG\" Resolution 288\n",
                      o);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    // The changes between dark and light along the middle half's rows, a row on average.
    auto strokes = [](const Image& im) {
        long changes = 0;
        for (int y = im.height / 4; y < im.height * 3 / 4; ++y)
            for (int x = im.width / 8 + 1; x < im.width * 7 / 8; ++x)
                changes += WinExportDark(im.At(x, y)) != WinExportDark(im.At(x - 1, y)) ? 1 : 0;
        return static_cast<double>(changes) / (im.height / 2);
    };
    Image at96, at288;
    ASSERT_TRUE(at96.LoadPng(o.workDir + "/p96.png")) << run.Describe();
    ASSERT_TRUE(at288.LoadPng(o.workDir + "/p288.png"));
    ASSERT_EQ(at288.width, 3 * at96.width);
    const double s96 = strokes(at96), s288 = strokes(at288);
    ASSERT_GT(s96, 3) << "no pattern in the region";
    EXPECT_NEAR(s288 / s96, 1.0, 0.25) << s96 << " " << s288;
}

// A table closed while a map shows it takes its layers (and those of a
// query over it) off the map at once: the map's next picture is that of the
// tables left, drawn with no word about a layer gone, and the map closes
// with its last table.
TEST(WinExportClosedTable, TheMapsPictureAfterATableClosesIsThatOfTheTablesLeft) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string twoInches = " Width 2 Height 2 Units \"in\"\n";
    const std::string view = " Center (50, 50) Zoom 100 Units \"m\"\n";
    const RunResult run = RunStatements(
        std::string(kWorkspaceHeader) +
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
            "Dim o As Object\n"
            "Create Table Roads (A Integer) File \"roads.tab\"\n"
            "Create Map For Roads CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
            "Create Line Into Variable o (0, 20) (100, 20) Pen (5, 2, 16711680)\n"
            "Insert Into Roads (A, Obj) Values (1, o)\n"
            "Commit Table Roads\n" +
            WinExportRegionTable("Parks", "(10, 40) (90, 40) (90, 90) (10, 90) (10, 40)", 2, 65280) +
            "Select * From Parks Into Big\n"
            "Map From Roads, Parks\n"
            "Add Map Layer Big\n"
            "Dim m As Integer\n"
            "m = FrontWindow()\n"
            "Set Window m" +
            twoInches + "Set Map Window m" + view +
            "Save Window m As \"before.png\" Type \"PNG\"\n"
            "Close Table Parks\n"
            "Print \"layers \" & MapperInfo(m, 9)\n"
            "Save Window m As \"after.png\" Type \"PNG\"\n"
            "Map From Roads\n"
            "Dim alone As Integer\n"
            "alone = FrontWindow()\n"
            "Set Window alone" +
            twoInches + "Set Map Window alone" + view +
            "Save Window alone As \"alone.png\" Type \"PNG\"\n"
            "Close Window alone\n"
            "Close Table Roads\n"
            "Print \"windows \" & NumWindows()\n",
        o);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    EXPECT_EQ(run.out, "layers 1\nwindows 0\n") << run.Describe();
    EXPECT_EQ(run.err, "") << run.Describe();
    Image before, after, alone;
    ASSERT_TRUE(before.LoadPng(o.workDir + "/before.png")) << run.Describe();
    ASSERT_TRUE(after.LoadPng(o.workDir + "/after.png")) << run.Describe();
    ASSERT_TRUE(alone.LoadPng(o.workDir + "/alone.png")) << run.Describe();
    const Rgb green{0, 255, 0};
    EXPECT_GT(CountColour(before, green, {}, 40), before.width * before.height / 8);
    EXPECT_EQ(CountColour(after, green, {}, 40), 0);
    EXPECT_GT(CountColour(after, kWinExportRed, {}, 60), after.width);
    EXPECT_EQ(CountDiffering(after, alone), 0);
}
