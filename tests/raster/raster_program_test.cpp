// Raster images as tables through the built program: GeoTIFFs written by
// tifffile register from their own tags (checked against listgeo), an image
// is placed by its world file, damaged files are refused with their reason,
// and the map draws each picture where its registration puts it, with the
// layer's display settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace fs = std::filesystem;

namespace {

// An absolute path, so the tests do not depend on which python3 the search path finds first. The
// same interpreter makes the fixtures and runs the numpy checkers.
const char* const kPython = "/usr/bin/python3";

// The fixtures, made once into a folder of their own (never written again).
const std::string& Fixtures(std::string* why) {
    // Both strings outlast the call. A failure is kept like a success, so a later test in the same
    // process gets the stored reason at once instead of running the script again.
    static std::string folder, failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // The folder name stays local until the script has succeeded. A half-filled folder is
        // therefore not handed out, and an empty result means that no fixtures exist.
        std::string made = NewRunFolder("rasters");
        RunResult r = RunTool({kPython, std::string(ORV_RASTER_SCRIPTS) + "/make_rasters.py", made}, made);
        if (r.Succeeded())
            folder = made;
        else
            failure = "the rasters could not be made (python3-tifffile, python3-numpy): " + r.Describe();
    }
    *why = failure;
    // Returned by reference to the static string, which stays valid for the whole process. Callers
    // test it for being empty and then read the reason from why.
    return folder;
}

// Declares two variables in the calling scope: with fx these are fx and fxWhy. FAIL and GTEST_SKIP
// both return from the enclosing function, so the macro belongs directly in a test body that
// returns void, and not under an if without braces. Absent tools fail the test where
// OrvToolsRequired() says so and otherwise skip it.
#define ORV_REQUIRE_RASTERS(var)                    \
    std::string var##Why;                           \
    const std::string var = Fixtures(&var##Why);    \
    if (var.empty()) {                              \
        if (OrvToolsRequired()) FAIL() << var##Why; \
        GTEST_SKIP() << var##Why;                   \
    }

// A run folder holding copies of the fixtures, and the statements run in it.
struct RasterRun {
    // Kept with the result because its workDir is where the pictures, definitions and grids of the
    // run are read back, and because a test can start a second run in the same folders.
    RunOptions options;
    RunResult result;
    std::string Dir() const { return options.workDir; }
};

// The folders come first, since workDir is the target of the copy. Each run works on its own
// copies, so statements that write beside the pictures leave the shared fixtures alone. The result
// is returned unchecked, because some tests expect the program to fail.
RasterRun RunIn(const std::string& fixtures, const std::string& body) {
    RasterRun run;
    PrepareRunFolders(&run.options);
    CopyFolderFiles(fixtures, run.options.workDir);
    run.result = RunStatements(std::string(kWorkspaceHeader) + body, run.options);
    return run;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A definition file's text with its lines ended by "\n" alone.
std::string ReadDefinition(const std::string& path) {
    // Dropping the carriage returns lets the tests look for whole lines such as a File clause
    // followed by a single line feed, whichever line ending the program writes.
    std::string text = ReadTextFile(path), out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// The text carries no line end and no leading Set, so it serves as a clause in Register Table and
// Create Map, as the tail of a Set statement, and as a line of a table definition.
const char* const kUtm = "CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0";
// A 400 x 200 picture of the front map at 10 m a pixel, centred on the UTM fixture.
const char* const kUtmView =
    "Set Window FrontWindow() Width 4 Height 2 Units \"in\"\n"
    "Set CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0\n"
    "Set Map Center (501000, 4999500) Zoom 4000 Units \"m\"\n";

// 4 by 2 inches at a resolution of 100 gives a picture of 400 x 200 pixels, the shape of the
// window the tests set. The pixel positions probed later rest on these numbers. The statement ends
// its own line, so others can be joined straight after it.
std::string SaveFront(const std::string& name) {
    return "Save Window FrontWindow() As \"" + name +
           "\" Type \"PNG\" Width 4 Units \"in\" Height 2 Units \"in\" Resolution 100\n";
}

// Clockwise from the upper left, the quarters of the test pictures are red, green, yellow and
// blue. With four different colours, a mirrored or turned picture fails as clearly as a shifted
// one.
const Rgb kRed{220, 30, 30}, kGreen{30, 180, 60}, kBlue{40, 60, 210}, kYellow{240, 220, 20},
    kWhite{255, 255, 255};

// The four quarters of a picture drawn over [left, right) x [top, bottom):
// each quarter's colour right inside its corners, white right outside.
void ExpectQuarters(const Image& im, int left, int top, int right, int bottom, const std::string& what) {
    // For a picture over 100, 50 to 300, 150 the middle is 200, 100. The right and bottom edges
    // are exclusive, so column 299 is the last one inside and column 300 must already be white.
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    struct Probe {
        int x, y;
        Rgb colour;
    };
    // Each quarter is probed at two opposite corners, and one probe lies just beyond each outer
    // edge. A shift of a single pixel is caught: drawn one column too far right, the picture
    // leaves white at left, top, where red is expected.
    const Probe probes[] = {
        {left, top, kRed},       {midX - 1, midY - 1, kRed},
        {midX, top, kGreen},     {right - 1, midY - 1, kGreen},
        {left, midY, kBlue},     {midX - 1, bottom - 1, kBlue},
        {midX, midY, kYellow},   {right - 1, bottom - 1, kYellow},
        {left - 1, top, kWhite}, {right, bottom - 1, kWhite},
        {midX, top - 1, kWhite}, {midX, bottom, kWhite},
    };
    // The small tolerance allows for rounding in the drawing. The casts to int make the channels
    // print as numbers even if they are stored as characters.
    for (const Probe& p : probes)
        EXPECT_TRUE(im.At(p.x, p.y).Near(p.colour, 2))
            << what << " at " << p.x << "," << p.y << ": " << int(im.At(p.x, p.y).r) << ","
            << int(im.At(p.x, p.y).g) << "," << int(im.At(p.x, p.y).b);
}

// listgeo's corners of a GeoTIFF: "Upper Left    (  500000.000, 5000000.000)".
bool ListgeoCorner(const std::string& out, const std::string& corner, double* x, double* y) {
    // The search goes from the corner's label to the next bracket, then reads two numbers. Blanks
    // in the sscanf pattern match any run of spaces, including none, so the padding does not
    // matter. When the result is false, x may already have been overwritten, so the values count
    // only after true.
    std::size_t at = out.find(corner);
    if (at == std::string::npos) return false;
    at = out.find('(', at);
    return at != std::string::npos && std::sscanf(out.c_str() + at, "( %lf , %lf", x, y) == 2;
}

// One run saves the same map three times with a layer change between the saves, so the pictures
// differ only by the display setting. Grayscale is turned off again before the brightness is
// raised, which lets the bright picture be compared with the plain one.
TEST(RasterTables, GeoTiffRegistersFromItsTagsAndDrawsWithinAPixel) {
    ORV_REQUIRE_RASTERS(fx);
    RasterRun run = RunIn(fx, std::string("Register Table \"utm.tif\" Type \"RASTER\" Into \"utm.tab\"\n"
                                          "Open Table \"utm.tab\" As Utm\n"
                                          "Map From Utm\n") +
                                  kUtmView + SaveFront("plain.png") + "Set Map Layer 1 Grayscale On\n" +
                                  SaveFront("grey.png") + "Set Map Layer 1 Grayscale Off Brightness 80\n" +
                                  SaveFront("bright.png") + "Print \"done\"\n");
    ASSERT_TRUE(run.result.Succeeded()) << run.result.Describe();
    // Registration alone wrote this definition: the Register Table statement names no coordinate
    // system and no control points, so what is found here was taken from the picture file.
    const std::string tab = ReadDefinition(run.Dir() + "/utm.tab");
    // The definition holds the corners that listgeo reads from the same file.
    EXPECT_TRUE(Has(tab, std::string("  ") + kUtm + "\n")) << tab;
    // listgeo gives a second reading of the tags, independent of the program. Without it the rest
    // of the test still runs, and its absence counts as a failure only where the tools are
    // required.
    if (ToolPresent("listgeo")) {
        RunResult geo = RunTool({"listgeo", "utm.tif"}, run.Dir());
        ASSERT_TRUE(geo.Succeeded()) << geo.Describe();
        double x = 0, y = 0;
        ASSERT_TRUE(ListgeoCorner(geo.out, "Upper Left", &x, &y)) << geo.out;
        // The cast to long cuts the decimals, so 500000.000 becomes 500000 as the definition
        // writes it. This works because the fixture's corners lie on whole metres.
        EXPECT_TRUE(Has(tab, "(" + std::to_string(static_cast<long>(x)) + "," +
                                 std::to_string(static_cast<long>(y)) + ") (0,0)"))
            << tab;
        ASSERT_TRUE(ListgeoCorner(geo.out, "Lower Right", &x, &y)) << geo.out;
        // The lower right corner belongs to pixel 200, 100. At 10 m a pixel that is 2000 m east
        // and 1000 m south of the upper left corner, so 502000, 4999000.
        EXPECT_TRUE(Has(tab, "(" + std::to_string(static_cast<long>(x)) + "," +
                                 std::to_string(static_cast<long>(y)) + ") (200,100)"))
            << tab;
    } else if (OrvToolsRequired()) {
        ADD_FAILURE() << "listgeo (geotiff-bin) is missing";
    }
    // 200 x 100 pixels of 10 m: 200 x 100 window pixels from (100, 50).
    Image plain, grey, bright;
    ASSERT_TRUE(plain.LoadPng(run.Dir() + "/plain.png"));
    ASSERT_EQ(plain.width, 400);
    // The view is 4000 m wide over 400 pixels and centred on 501000, 4999500, so its left edge is
    // at 499000 and its top at 5000500. The picture's corner at 500000, 5000000 therefore falls on
    // column 1000 / 10 = 100 and row 500 / 10 = 50.
    ExpectQuarters(plain, 100, 50, 300, 150, "plain");
    ASSERT_TRUE(grey.LoadPng(run.Dir() + "/grey.png"));
    ASSERT_TRUE(bright.LoadPng(run.Dir() + "/bright.png"));
    // The two columns and two rows give one point well inside each quarter, so all four colours
    // are tested.
    for (int x : {120, 220}) {
        for (int y : {70, 120}) {
            const Rgb g = grey.At(x, y), p = plain.At(x, y), b = bright.At(x, y);
            // Equal channels alone would also hold for the white background, so the next check
            // rules out that the picture is simply not drawn.
            EXPECT_TRUE(g.r == g.g && g.g == g.b) << x << "," << y;
            EXPECT_NE(g, kWhite) << x << "," << y;
            // Brightness is compared by the sum of the channels, because a channel that is already
            // high has little room left to rise.
            EXPECT_GT(b.r + b.g + b.b, p.r + p.g + p.b) << x << "," << y;
        }
    }
    // Column 99 is the last one left of the picture. It shows that the grey setting neither widens
    // the picture nor tints the map around it.
    EXPECT_EQ(grey.At(99, 70), kWhite);
}

TEST(RasterTables, GeographicTiffAndWorldFileRegistrations) {
    ORV_REQUIRE_RASTERS(fx);
    // The world file's picture in a projection and on a plane: the map's
    // centre reads back in the session's system and the picture lands there.
    const std::string systems[] = {kUtm, "CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000000, 10000000)"};
    // The same picture and numbers run once as UTM metres and once as a plane in metres. The
    // bounds of the plane are wide enough to hold a northing of 5000000.
    for (const std::string& cs : systems) {
        // The centre is printed before Set Map Center moves the map, so it tells where Map From
        // put the view by itself. The session's system is set first, because MapperInfo's
        // coordinates are to read back in it.
        RasterRun run = RunIn(fx,
                              "Register Table \"geo.tif\" Type \"RASTER\" Into \"geo.tab\"\n"
                              "Register Table \"plan.png\" Type \"RASTER\" " +
                                  cs +
                                  " Into \"plan.tab\"\n"
                                  "Open Table \"plan.tab\" As Plan\n"
                                  "Map From Plan\n"
                                  "Set Window FrontWindow() Width 4 Height 2 Units \"in\"\n"
                                  "Set " +
                                  cs +
                                  "\nPrint \"centre \" + MapperInfo(FrontWindow(), 3) + \" \" + "
                                  "MapperInfo(FrontWindow(), 4)\n"
                                  "Set Map Center (500100, 4999950) Zoom 400 Units \"m\"\n" +
                                  SaveFront("plan_map.png"));
        ASSERT_TRUE(run.result.Succeeded()) << run.result.Describe();
        // The picture covers 100 x 50 pixels of 2 m, which is 200 x 100 m from 500000, 5000000.
        // Its middle is thus 500100, 4999950.
        EXPECT_TRUE(Has(run.result.out, "centre 500100 4999950\n")) << cs << "\n" << run.result.Describe();
        const std::string geo = ReadDefinition(run.Dir() + "/geo.tab");
        EXPECT_TRUE(Has(geo, "  CoordSys Earth Projection 1, 104\n")) << geo;
        EXPECT_TRUE(Has(geo, "(10,50) (0,0)")) << geo;
        // 60 columns from 10 to 16 and 40 rows from 50 down to 46 make 0.1 degree a pixel both
        // ways. The second point is the outer corner of the last pixel, not its centre.
        EXPECT_TRUE(Has(geo, "(16,46) (60,40)")) << geo;
        // The world file names the first pixel's centre: its corner is a half pixel out.
        const std::string plan = ReadDefinition(run.Dir() + "/plan.tab");
        EXPECT_TRUE(Has(plan, "  File \"plan.png\"\n")) << plan;
        // With pixels of 2 m the half pixel is 1 m: a first centre at 500001, 4999999 gives the
        // corner 500000, 5000000. A definition that took the centre for the corner would miss
        // these numbers by a metre.
        EXPECT_TRUE(Has(plan, "(500000,5000000) (0,0)")) << plan;
        EXPECT_TRUE(Has(plan, "(500200,4999900) (100,50)")) << plan;
        // 100 x 50 pixels of 2 m at 1 m a window pixel.
        Image im;
        ASSERT_TRUE(im.LoadPng(run.Dir() + "/plan_map.png"));
        // The view is 400 m wide from 499900, with its top at 5000050. The picture's corner
        // therefore lies 100 pixels in and 50 down, and its 200 x 100 m fill as many window
        // pixels.
        ExpectQuarters(im, 100, 50, 300, 150, "world file, " + cs);
    }
}

TEST(RasterTables, DefinitionWithDisplaySettingsOpensAndDraws) {
    ORV_REQUIRE_RASTERS(fx);
    // A definition as a person writes it: three points, grey scale, half opaque.
    std::string def =
        "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  File \"utm.tif\"\n"
        "  Type \"RASTER\" (500000,5000000) (0,0) Label \"Pt 1\", (502000,5000000) (200,0) Label \"Pt 2\",\n"
        "  (500000,4999000) (0,100) Label \"Pt 3\"\n  " +
        std::string(kUtm) + "\n  Units \"m\"\n  RasterStyle 3 1\n  RasterStyle 8 128\n";
    // The steps of RunIn are written out here because the definition has to lie in the work folder
    // before the statements open it.
    RunOptions o;
    PrepareRunFolders(&o);
    CopyFolderFiles(fx, o.workDir);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/styled.tab", def));
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"styled.tab\" As Styled\n" +
                                    "Map From Styled\n" + kUtmView + SaveFront("styled.png") +
                                    "Print TableInfo(Styled, 1)\n",
                                o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(Has(r.out, "Styled\n")) << r.Describe();
    Image im;
    ASSERT_TRUE(im.LoadPng(o.workDir + "/styled.png"));
    // Grey and half way to the white under it.
    for (int x : {120, 220}) {
        // Black mixed half and half with white is already about 127, so a mixed grey stays above
        // 100, while a dark colour drawn fully opaque would not. The upper limit of 250 tells the
        // picture from bare background.
        const Rgb c = im.At(x, 70);
        EXPECT_TRUE(c.r == c.g && c.g == c.b) << x;
        EXPECT_GT(c.r, 100) << x;
        EXPECT_LT(c.r, 250) << x;
    }
    EXPECT_EQ(im.At(99, 70), kWhite);
}

// The reason is matched together with the file name and the closing full stop, so a message that
// adds to the reason or cuts it short fails the test.
TEST(RasterTables, DamagedPicturesAreRefusedWithTheirReason) {
    ORV_REQUIRE_RASTERS(fx);
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"badstrips.tif", "the file is damaged or cut short"},
        {"huge.tif", "the picture is too large for the memory the raster engine may use"},
        {"nosize.tif", "the file is damaged or cut short"},
        {"missing.tif", "the file cannot be read"},
    };
    for (const Case& c : cases) {
        // The Print after the refused statement shows whether the run went on. Its text must be
        // absent, since a failed statement is to end the run.
        RasterRun run = RunIn(fx, std::string("Register Table \"") + c.file +
                                      "\" Type \"RASTER\" Into \"bad.tab\"\nPrint \"not reached\"\n");
        EXPECT_NE(run.result.exitCode, 0) << c.file << "\n" << run.result.Describe();
        // A crash would also end the run without success. The zero signal tells an orderly refusal
        // from a program brought down by the damaged file.
        EXPECT_EQ(run.result.signal, 0) << c.file;
        EXPECT_FALSE(Has(run.result.out, "not reached")) << c.file;
        EXPECT_TRUE(Has(run.result.err,
                        std::string("The image or grid ") + c.file + " cannot be opened: " + c.reason + "."))
            << c.file << "\n"
            << run.result.Describe();
        // A refused picture must not leave a definition behind, or a later Open Table would find a
        // table without a usable picture.
        EXPECT_FALSE(fs::exists(run.Dir() + "/bad.tab")) << c.file;
    }
}

}  // namespace

namespace {

// Five points in UTM metres with their values, as statements and as checker arguments.
struct Sample {
    double x, y, v;
};
// Four corners of a rectangle of 2000 x 1000 m and its centre. The lowest and highest values, 0
// and 100, are the two inflection values of CreateGrid, so the pure end colours belong to known
// points.
const Sample kSamples[] = {{500000, 5000000, 0},
                           {502000, 5000000, 100},
                           {500000, 4999000, 50},
                           {502000, 4999000, 80},
                           {501000, 4999500, 20}};

// The session is set to the same system as the table's map before the inserts, because CreatePoint
// reads its coordinates in the session's system. Set later, the metres would be taken for
// something else. The Commit writes the points to the table file.
std::string PointsTable() {
    std::string s = "Create Table Pts (V Float) File \"pts.tab\"\nCreate Map For Pts " + std::string(kUtm) +
                    "\nSet " + kUtm + "\n";
    for (const Sample& p : kSamples)
        s += "Insert Into Pts (V, Obj) Values (" + std::to_string(p.v) + ", CreatePoint(" +
             std::to_string(p.x) + ", " + std::to_string(p.y) + "))\n";
    return s + "Commit Table Pts\n";
}

// The new grid is open as a table when the statement ends, under the file's name without its
// ending, so callers go on with Map From made. One caller searches the text for Inflect with a
// blank before it to add a clause there; keep that wording if the statement is changed.
std::string CreateGrid(const std::string& interpolator, const std::string& exponent,
                       const std::string& cell = "100", const std::string& file = "made.tif") {
    return "Create Grid From Pts With V Into \"" + file +
           "\" Inflect 2 At RGB(0, 0, 255) : 0, RGB(255, 0, 0) : 100 Cell Size " + cell +
           " Units \"m\" Interpolate With \"" + interpolator +
           "\" Version \"100\" Using 2 \"Exponent\" : \"" + exponent + "\", \"Search Radius\" : \"0\"\n";
}

}  // namespace

TEST(GridCreation, IdwGridMatchesNumpyAndDrawsItsInflections) {
    ORV_REQUIRE_RASTERS(fx);
    // A whole and a fractional exponent are both tried, so a calculation that handles only whole
    // powers would be found out. The text is passed on unchanged, since the metadata must give it
    // back exactly as written.
    for (const char* exponent : {"2", "3.5"}) {
        RasterRun run =
            RunIn(fx, PointsTable() + CreateGrid("idw", exponent) +
                          "Map From made\nSet Window FrontWindow() Width 4 Height 2 Units \"in\"\n" +
                          SaveFront("made.png") + "Print \"made \" + TableInfo(made, 1)\n" +
                          // How it was made stays with the grid table, closed and opened again.
                          "Close Table made\nOpen Table \"made.tab\" As Again\n"
                          "Print \"how \" + GetMetadata$(Again, \"\\Interpolator\") + \"|\" + "
                          "GetMetadata$(Again, \"\\Interpolator\\Parameter\\Exponent\") + \"|\" + "
                          "GetMetadata$(Again, \"\\Interpolator\\Source Data\\Expression\")\n");
        ASSERT_TRUE(run.result.Succeeded()) << run.result.Describe();
        EXPECT_TRUE(Has(run.result.out, "made made\n")) << run.result.Describe();
        EXPECT_TRUE(Has(run.result.out, std::string("how idw|") + exponent + "|V\n"))
            << run.result.Describe();
        std::vector<std::string> argv = {kPython, std::string(ORV_RASTER_SCRIPTS) + "/check_idw.py",
                                         run.Dir() + "/made.tif", exponent};
        // Each point goes to the checker as x,y,value in one argument, taken from the same array
        // as the inserts. Grid and check therefore cannot drift apart when a sample is changed.
        for (const Sample& p : kSamples)
            argv.push_back(std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.v));
        RunResult check = RunTool(argv, run.Dir());
        ASSERT_TRUE(check.Succeeded()) << check.Describe();
        // Both start at values that fail the checks below. The result of sscanf is not tested, so
        // a number it could not read keeps its failing start.
        double difference = 1;
        long nulls = -1;
        const std::size_t at = check.out.find("difference ");
        ASSERT_NE(at, std::string::npos) << check.out;
        std::sscanf(check.out.c_str() + at, "difference %lf\nnulls %ld", &difference, &nulls);
        EXPECT_LT(difference, 1e-4) << exponent << "\n" << check.out;
        EXPECT_EQ(nulls, 0) << check.out;
        // The corners of the map: the point of value 0 blue, that of 100 red.
        Image im;
        ASSERT_TRUE(im.LoadPng(run.Dir() + "/made.png"));
        bool blue = false, red = false;
        // This run sets no centre or zoom, so the places of the extreme points in the picture are
        // not fixed. The whole picture is searched for one pixel close to each end colour.
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                const Rgb c = im.At(x, y);
                blue = blue || c.Near(Rgb{0, 0, 255}, 8);
                red = red || c.Near(Rgb{255, 0, 0}, 8);
            }
        EXPECT_TRUE(blue && red) << exponent;
    }
}

// Create Grid into the file of a grid table that is open (and shown): the
// table reads the new grid and keeps the new settings, its definition stays.
TEST(GridCreation, AGridMadeAgainUnderItsOpenTableIsReadAgain) {
    ORV_REQUIRE_RASTERS(fx);
    // The second Create Grid runs while the table made is open and mapped, without a Close
    // between. The picture saved after it and the metadata printed last both come from that open
    // table.
    RasterRun run =
        RunIn(fx, PointsTable() + CreateGrid("idw", "2") +
                      "Map From made\nSet Window FrontWindow() Width 4 Height 2 Units \"in\"\n" +
                      SaveFront("before.png") + CreateGrid("idw", "4") + SaveFront("after.png") +
                      "Print \"how \" + GetMetadata$(made, \"\\Interpolator\\Parameter\\Exponent\")\n");
    ASSERT_TRUE(run.result.Succeeded()) << run.result.Describe();
    EXPECT_TRUE(Has(run.result.out, "how 4\n")) << run.result.Describe();
    // The checker gets exponent 4, so the file on disk must hold the second grid. The metadata
    // alone would not show that.
    std::vector<std::string> argv = {kPython, std::string(ORV_RASTER_SCRIPTS) + "/check_idw.py",
                                     run.Dir() + "/made.tif", "4"};
    for (const Sample& p : kSamples)
        argv.push_back(std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.v));
    RunResult check = RunTool(argv, run.Dir());
    ASSERT_TRUE(check.Succeeded()) << check.Describe();
    double difference = 1;
    const std::size_t at = check.out.find("difference ");
    ASSERT_NE(at, std::string::npos) << check.out;
    std::sscanf(check.out.c_str() + at, "difference %lf", &difference);
    EXPECT_LT(difference, 1e-4) << check.out;
    // The map draws the new grid: the fourth power changes the picture.
    Image before, after;
    ASSERT_TRUE(before.LoadPng(run.Dir() + "/before.png"));
    ASSERT_TRUE(after.LoadPng(run.Dir() + "/after.png"));
    // Counts the pixels that differ between the two pictures, over the area they share. More than
    // 100 of them must change, so a few stray pixels do not pass for a new grid.
    long changed = 0;
    for (int y = 0; y < before.height && y < after.height; ++y)
        for (int x = 0; x < before.width && x < after.width; ++x)
            changed += before.At(x, y).Near(after.At(x, y), 8) ? 0 : 1;
    EXPECT_GT(changed, 100) << "the map shows the old grid";
}

// The control points a grid table's definition places its grid by.
std::vector<std::string> DefinitionPoints(const std::string& path) {
    // Whole lines are kept, with map position, pixel position and label together, so comparing two
    // lists compares the full placing of the grids in order.
    std::istringstream in(ReadTextFile(path));
    std::vector<std::string> points;
    for (std::string line; std::getline(in, line);)
        if (line.find(") Label ") != std::string::npos) points.push_back(line);
    return points;
}

// Made again of another cell size under its open (and shown) table, a grid is
// drawn and placed by its definition as one made afresh, which keeps how it was made.
TEST(GridCreation, AGridMadeAgainUnderItsOpenTableKeepsItsNewPlace) {
    ORV_REQUIRE_RASTERS(fx);
    const std::string view = std::string("Set Window FrontWindow() Width 4 Height 2 Units \"in\"\nSet ") +
                             kUtm + "\nSet Map Center (501000, 4999000) Zoom 4000 Units \"m\"\n";
    // made is first built with cells of 100 m and rebuilt with 250 m while it is open. fresh has
    // the same settings as the rebuilt grid but a new file, and plain has the old cell size. After
    // that made is opened again from its definition, to compare with the picture of the live
    // table.
    RasterRun run = RunIn(
        fx, PointsTable() + CreateGrid("idw", "2") + "Map From made\n" + view +
                CreateGrid("idw", "4", "250") + SaveFront("remade.png") + "Close Table made\n" +
                CreateGrid("idw", "4", "250", "fresh.tif") + "Close Table fresh\n" +
                CreateGrid("idw", "4", "100", "plain.tif") + "Close Table plain\n" +
                "Open Table \"made.tab\" As Again\nMap From Again\n" + view + SaveFront("reopened.png") +
                "Print \"how \" + GetMetadata$(Again, \"\\Interpolator\\Parameter\\Exponent\")\n");
    ASSERT_TRUE(run.result.Succeeded()) << run.result.Describe();
    Image remade, reopened;
    ASSERT_TRUE(remade.LoadPng(run.Dir() + "/remade.png"));
    ASSERT_TRUE(reopened.LoadPng(run.Dir() + "/reopened.png"));
    // At 400 x 200 pixels the limit is 800 differing pixels, one in a hundred. That leaves room
    // for small differences along edges but not for a grid drawn in another place.
    EXPECT_LT(CountDiffering(remade, reopened, {}, 8), remade.width * remade.height / 100)
        << "the map draws the new grid where its old one lay";
    EXPECT_TRUE(Has(run.result.out, "how 4\n")) << run.result.Describe();
    const std::vector<std::string> made = DefinitionPoints(run.Dir() + "/made.TAB"),
                                   fresh = DefinitionPoints(run.Dir() + "/fresh.TAB"),
                                   plain = DefinitionPoints(run.Dir() + "/plain.TAB");
    // Two empty lists would compare as equal, so the last check would mean nothing if no control
    // points had been found.
    ASSERT_FALSE(fresh.empty());
    // The cell size moves the points, so a definition left as it was shows.
    ASSERT_NE(fresh, plain);
    EXPECT_EQ(made, fresh);
}

TEST(GridCreation, FailuresLeaveEarlierFilesAsTheyWere) {
    ORV_REQUIRE_RASTERS(fx);
    struct Case {
        std::string statement, message;
    };
    // An empty message marks the case that must succeed. In the third case the cells are far too
    // small: 2000 m at 0.00001 m is 200 million columns, with 100 million rows, so the size has to
    // be refused before the grid is built.
    const Case cases[] = {
        {CreateGrid("kriging", "2"), "There is no interpolator named kriging."},
        {"Create Grid From Nowhere With V Into \"made.tif\" Inflect 0 Cell Size 1 Interpolate With \"IDW\" "
         "Using 0\n",
         "Nowhere"},
        {"Create Grid From Pts With V Into \"made.tif\" Inflect 0 Cell Size 0.00001 Units \"m\" Interpolate "
         "With \"IDW\" Using 0\n",
         "The grid of Pts would be too large: choose larger cells."},
        {"Create Grid From Pts With V Ignore 0 Into \"made.tif\" Inflect 0 Cell Size 100 Units \"m\" "
         "Interpolate With \"TIN\" Using 1 \"Exponent\" : \"0\"\n",
         ""},
    };
    for (const Case& c : cases) {
        RunOptions o;
        PrepareRunFolders(&o);
        // The file planted under the target name is no grid at all. Finding its text unchanged
        // shows that a failed statement did not touch it, and finding it replaced shows that the
        // last case really wrote.
        ASSERT_TRUE(WriteTextFile(o.workDir + "/made.tif", "an earlier file"));
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + PointsTable() + c.statement, o);
        if (c.message.empty()) {
            // A plug-in that interpolates: the file is the new grid.
            EXPECT_TRUE(r.Succeeded()) << r.Describe();
            EXPECT_NE(ReadTextFile(o.workDir + "/made.tif"), "an earlier file");
            continue;
        }
        EXPECT_NE(r.exitCode, 0) << c.statement;
        EXPECT_TRUE(Has(r.err, c.message)) << c.statement << "\n" << r.Describe();
        EXPECT_EQ(ReadTextFile(o.workDir + "/made.tif"), "an earlier file") << c.statement;
    }
}

// The compression of a TIFF's first page (tag 259); 0 when it cannot be read.
int TiffCompression(const std::string& path) {
    const std::string b = ReadTextFile(path);
    // Reads two bytes, low byte first, and gives 0 past the end, so a short file cannot lead to a
    // read outside the string. The step through unsigned char keeps a byte such as 0x80 from
    // becoming a negative number and filling the upper bits.
    auto u16 = [&](std::size_t at) {
        return at + 2 <= b.size() ? static_cast<unsigned>(static_cast<unsigned char>(b[at])) |
                                        static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8
                                  : 0u;
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    // Only little-endian classic TIFF is accepted. The length 4 is given to the string because its
    // last byte is zero and would otherwise end the text after three characters.
    if (b.size() < 8 || b.compare(0, 4, std::string("II*\0", 4)) != 0) return 0;
    const std::size_t ifd = u32(4);
    for (unsigned i = 0, n = u16(ifd); i < n; ++i) {
        // The entries follow a two-byte count and take 12 bytes each, so the second one starts at
        // ifd + 14. Its value lies 8 bytes into the entry, after the tag, the type and the count.
        const std::size_t e = ifd + 2 + 12 * static_cast<std::size_t>(i);
        if (u16(e) == 259) return static_cast<int>(u16(e + 8));
    }
    return 0;
}

// A preferences file of one entry: the map window section up to its grid
// handler, which names `handler`.
bool WritePreferredHandler(const RunOptions& o, const std::string& handler) {
    // 59 + 255 = 314 bytes, with the name written at 59 and zeros after it. A name of up to 255
    // characters leaves the length as it is, and an empty one leaves the section all zeros.
    std::string section(59 + 255, '\0');
    section.replace(59, handler.size(), handler);
    // The last two bytes give the section's length, low byte first: 314 is 0x013A, so they are
    // 0x3A and 0x01. They are taken from the section itself and follow any change of its size.
    std::string file = {'\xD2',
                        '\xD1',
                        1,
                        0,
                        4,
                        0,
                        static_cast<char>(section.size() & 0xFF),
                        static_cast<char>(section.size() >> 8)};
    std::filesystem::create_directories(o.configHome + "/orvane");
    return WriteTextFile(o.configHome + "/orvane/orvane.prf", file + section);
}

TEST(GridCreation, TheGridIsWrittenInTheTypeAskedElseThePreferredOne) {
    // Values of the TIFF compression tag: 8 stands for Deflate and 1 for no compression. The
    // compression is what tells the two grid types apart here, as both write a file named
    // made.tif.
    constexpr int kDeflated = 8, kPlain = 1;
    const struct {
        const char *preferred, *type;
        int compression;
    } cases[] = {
        {"", "", kDeflated},                    // the engine's default
        {"GTIFF-RAW", "", kPlain},              // the map window page's choice
        {"GTIFF-RAW", "GTIFF", kDeflated},      // the statement's own type first
        {"", "gtiff-raw", kPlain},              // names in any letter case
        {"GTIFF-RAW", "no such type", kPlain},  // an unknown type: the preferred one
        {"no such type", "", kDeflated},        // an unknown preference: the default
    };
    for (const auto& c : cases) {
        RunOptions o;
        PrepareRunFolders(&o);
        // The preferences go in after the folders are prepared, because configHome is set there,
        // and before the program starts. A case without a preference still gets a file, with an
        // empty name in it.
        ASSERT_TRUE(WritePreferredHandler(o, c.preferred));
        std::string create = CreateGrid("idw", "2");
        // The clause goes between the file name and Inflect, giving for example Into "made.tif"
        // Type "GTIFF" Inflect 2. An empty type adds no clause at all, which is the case that
        // falls back to the preference.
        if (c.type[0]) create.insert(create.find(" Inflect"), std::string(" Type \"") + c.type + "\"");
        const RunResult r = RunStatements(
            std::string(kWorkspaceHeader) + PointsTable() + create + "Print \"grid \" + TableInfo(made, 1)\n",
            o);
        ASSERT_TRUE(r.Succeeded()) << c.preferred << "/" << c.type << "\n" << r.Describe();
        EXPECT_TRUE(Has(r.out, "grid made\n")) << r.Describe();
        EXPECT_EQ(TiffCompression(o.workDir + "/made.tif"), c.compression) << c.preferred << "/" << c.type;
    }
}

TEST(GridCreation, ReliefShadingMatchesNumpyAndShowsOnTheLayer) {
    ORV_REQUIRE_RASTERS(fx);
    struct Light {
        const char *horizontal, *vertical, *scale;
    };
    const Light lights[] = {{"135", "45", "50"}, {"300", "20", "5"}};
    for (const Light& l : lights) {
        // The last statement is meant to fail, so this run must end with an error. What the
        // earlier statements printed and saved is still checked, which is why the refused shading
        // has to stay at the end.
        RasterRun run = RunIn(
            fx,
            PointsTable() + CreateGrid("IDW", "2") + "Relief Shade Grid made Horizontal " + l.horizontal +
                " Vertical " + l.vertical + " Scale " + l.scale + "\nMap From made\n" +
                SaveFront("flat.png") + "Set Map Layer 1 Relief On\n" + SaveFront("lit.png") +
                "Register Table \"utm.tif\" Type \"RASTER\" Into \"utm.tab\"\n"
                "Open Table \"utm.tab\" As Photo\n"
                // The table keeps the light, closed and opened again.
                "Close Table made\nOpen Table \"made.tab\" As Again\n"
                "Print \"light \" + GetMetadata$(Again, \"\\Relief Shading\\Horizontal Angle\") + \"|\" + "
                "GetMetadata$(Again, \"\\Relief Shading\\Vertical Angle\") + \"|\" + "
                "GetMetadata$(Again, \"\\Relief Shading\\Vertical Scale Factor\")\n"
                "Relief Shade Grid Photo Horizontal 1 Vertical 2 Scale 3\n");
        // The shading of a picture that is no grid is refused.
        EXPECT_NE(run.result.exitCode, 0) << run.result.Describe();
        EXPECT_TRUE(Has(run.result.err, "Photo is not a grid table.")) << run.result.Describe();
        EXPECT_TRUE(Has(run.result.out,
                        std::string("light ") + l.horizontal + "|" + l.vertical + "|" + l.scale + "\n"))
            << run.result.Describe();
        RunResult check = RunTool({kPython, std::string(ORV_RASTER_SCRIPTS) + "/check_relief.py",
                                   run.Dir() + "/made.tif", l.horizontal, l.vertical, l.scale},
                                  run.Dir());
        ASSERT_TRUE(check.Succeeded()) << check.Describe();
        double difference = 9, spread = 0;
        // Both numbers must be read. The starting values would fail the limits below in any case,
        // but this check also shows the checker's output.
        ASSERT_EQ(std::sscanf(check.out.c_str(), "difference %lf\nspread %lf", &difference, &spread), 2)
            << check.out;
        EXPECT_LE(difference, 1) << l.horizontal << "\n" << check.out;
        EXPECT_GT(spread, 10) << check.out;
        Image flat, lit;
        ASSERT_TRUE(flat.LoadPng(run.Dir() + "/flat.png"));
        ASSERT_TRUE(lit.LoadPng(run.Dir() + "/lit.png"));
        // More than a tenth of the picture must change when relief is turned on, which for 400 x
        // 200 pixels is 8000. The flat picture was saved after the shading was made, so the
        // layer's switch alone makes the difference.
        EXPECT_GT(CountDiffering(flat, lit, {}, 8), flat.width * flat.height / 10) << l.horizontal;
    }
}

// Work files of a grid save that was cut short (a relief shading killed
// midway left "made.tif.new~" beside the grid) go at the next run that reads
// or saves the grid; the grid itself reads as it was saved.
TEST(GridCreation, WorkFilesOfASaveCutShortGoAtTheNextRun) {
    // This test needs none of the raster fixtures, so it runs without Python too. The options are
    // kept for all its runs, as each later run opens the grid made by the first.
    RunOptions o;
    PrepareRunFolders(&o);
    RunResult made = RunStatements(std::string(kWorkspaceHeader) + PointsTable() + CreateGrid("idw", "2"), o);
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    // rfind with position 0 can match only at the start of the name, so this counts the names that
    // begin with the work name, with or without a suffix.
    auto workFiles = [&] {
        int n = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(o.workDir))
            n += e.path().filename().string().rfind("made.tif.new~", 0) == 0;
        return n;
    };
    // A save that ran to its end leaves no work file, so those found later are the ones planted
    // below.
    ASSERT_EQ(workFiles(), 0);
    const std::string grid = ReadTextFile(o.workDir + "/made.tif");
    const struct {
        const char* what;
        const char* statements;
    } runs[] = {
        {"a map of the grid", "Open Table \"made.tab\" As G\nMap From G\nPrint \"mapped\"\n"},
        {"its relief shading",
         "Open Table \"made.tab\" As G\nRelief Shade Grid G Horizontal 135 Vertical 45 Scale 50\n"
         "Print \"mapped\"\n"},
    };
    // The files are planted anew in each round, since the run before has cleared them. One round
    // only reads the grid and the other saves it, so the clearing is tested on both ways.
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        // What a save cut short leaves: a part of the grid under a work name.
        ASSERT_TRUE(WriteTextFile(o.workDir + "/made.tif.new~", grid.substr(0, grid.size() / 2)));
        ASSERT_TRUE(WriteTextFile(o.workDir + "/made.tif.new~h3Kd9q", grid.substr(0, grid.size() / 3)));
        // Success and the printed word show that the grid beside the planted parts could still be
        // opened and used.
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + run.statements, o);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_TRUE(Has(r.out, "mapped")) << r.Describe();
        EXPECT_EQ(workFiles(), 0) << "a work file of the save cut short is still there";
    }
}

TEST(RasterTables, ASavedCopyOfARasterTableOpensAndDrawsAsTheSource) {
    ORV_REQUIRE_RASTERS(fx);
    RasterRun run;
    PrepareRunFolders(&run.options);
    CopyFolderFiles(fx, run.options.workDir);
    // The folder must exist before the run, as the statements save their copies into it.
    fs::create_directory(run.Dir() + "/copies");
    // A grid's copy takes a copy of its grid file; a picture's copy names the
    // source's picture from wherever the copy lies.
    const std::string body =
        PointsTable() + CreateGrid("idw", "2") + "Map From made\n" + kUtmView + SaveFront("grid.png") +
        "Commit Table made As \"copies/gridcopy.tab\"\n"
        "Register Table \"utm.tif\" Type \"RASTER\" Into \"utm.tab\"\nOpen Table \"utm.tab\" As Utm\n"
        "Map From Utm\n" +
        kUtmView + SaveFront("photo.png") +
        "Commit Table Utm As \"copies/photocopy.tab\"\nClose All\n"
        "Open Table \"copies/gridcopy.tab\" As GridCopy\nMap From GridCopy\n" +
        kUtmView + SaveFront("gridcopy.png") +
        "Print \"how \" + GetMetadata$(GridCopy, \"\\Interpolator\")\n"
        "Open Table \"copies/photocopy.tab\" As PhotoCopy\nMap From PhotoCopy\n" +
        kUtmView + SaveFront("photocopy.png");
    // Close All comes between saving the copies and opening them, so the second pair of pictures
    // is drawn from the files of the copies and not from tables still open.
    run.result = RunStatements(std::string(kWorkspaceHeader) + body, run.options);
    ASSERT_TRUE(run.result.Succeeded()) << run.result.Describe();
    EXPECT_TRUE(Has(run.result.out, "how idw\n")) << run.result.Describe();
    // The two grid files must agree byte for byte, so the copy is neither calculated again nor
    // written in another form.
    EXPECT_EQ(ReadTextFile(run.Dir() + "/copies/gridcopy.tif"), ReadTextFile(run.Dir() + "/made.tif"));
    const std::string grid = ReadDefinition(run.Dir() + "/copies/gridcopy.tab");
    // The copy names its grid by the bare file name and so refers to the file beside it, not to
    // the source's grid one folder up.
    EXPECT_TRUE(Has(grid, "  File \"gridcopy.tif\"\n")) << grid;
    const std::string photo = ReadDefinition(run.Dir() + "/copies/photocopy.tab");
    // Only the end of the path is checked, since the way back to the source folder may be written
    // in more than one form. That the path works is shown by the picture drawn from the copy.
    EXPECT_TRUE(Has(photo, "utm.tif\"\n")) << photo;
    EXPECT_FALSE(fs::exists(run.Dir() + "/copies/photocopy.tif"));
    for (const char* name : {"grid", "photo"}) {
        Image source, copy;
        ASSERT_TRUE(source.LoadPng(run.Dir() + "/" + name + ".png")) << name;
        ASSERT_TRUE(copy.LoadPng(run.Dir() + "/" + name + "copy.png")) << name;
        // Source and copy are drawn in the same view, so not a single pixel may differ beyond the
        // tolerance.
        EXPECT_EQ(CountDiffering(source, copy, {}, 8), 0) << name;
    }
    // A copy over the source's own definition is refused and leaves it whole.
    const std::string before = ReadDefinition(run.Dir() + "/utm.tab");
    // Runs in the same folders as before, where utm.tab already lies. The table is open from the
    // very file it is to be saved to, and that is what the expected message names.
    RunResult again = RunStatements(
        std::string(kWorkspaceHeader) + "Open Table \"utm.tab\" As Utm\nCommit Table Utm As \"utm.tab\"\n",
        run.options);
    EXPECT_NE(again.exitCode, 0) << again.Describe();
    EXPECT_TRUE(Has(again.err, "is already open.")) << again.Describe();
    EXPECT_EQ(ReadDefinition(run.Dir() + "/utm.tab"), before);
}
