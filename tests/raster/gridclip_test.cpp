// Create Grid with a Clipping clause: the cells outside every area of the
// clipping tables and objects are null, shown as no colour, and clipping
// that gives no area is refused before any file is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/desktop/mappixels.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const char* const kClipUtm = "CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0";

// Points of values 0 to 100 over a square of 2 km, a table of one region
// over its western half, and a table of points only.
std::string ClipGridSource() {
    std::string s = "Create Table Pts (V Float) File \"pts.tab\"\nCreate Map For Pts " +
                    std::string(kClipUtm) + "\nSet " + kClipUtm + "\n";
    const double points[][3] = {{500000, 5000000, 0},
                                {502000, 5000000, 100},
                                {500000, 4998000, 50},
                                {502000, 4998000, 80},
                                {501000, 4999000, 60}};
    for (const auto& p : points)
        s += "Insert Into Pts (V, Obj) Values (" + std::to_string(p[2]) + ", CreatePoint(" +
             std::to_string(p[0]) + ", " + std::to_string(p[1]) + "))\n";
    return s +
           "Commit Table Pts\n"
           "Create Table West (Name Char(8)) File \"west.tab\"\nCreate Map For West " +
           kClipUtm +
           "\n"
           "Dim half As Object\n"
           "Create Region Into Variable half 1 5 (499000, 4997000) (501000, 4997000) (501000, 5001000) "
           "(499000, "
           "5001000) (499000, 4997000)\n"
           "Insert Into West (Name, Obj) Values (\"w\", half)\nCommit Table West\n"
           "Create Table Dots (Name Char(8)) File \"dots.tab\"\nCreate Map For Dots " +
           kClipUtm +
           "\nInsert Into Dots (Name, Obj) Values (\"d\", CreatePoint(501000, 4999000))\nCommit Table Dots\n";
}

std::string ClipGridStatement(const std::string& file, const std::string& clipping) {
    return "Create Grid From Pts With V Into \"" + file + "\"" + clipping +
           " Inflect 2 At RGB(0, 0, 255) : 0, RGB(255, 0, 0) : 100 Cell Size 100 Units \"m\" Interpolate "
           "With "
           "\"idw\" Version \"100\" Using 1 \"Exponent\" : \"2\"\n";
}

// The grid alone in a map the size of its cells, saved as a picture.
std::string ClipGridPicture(const std::string& table, const std::string& picture) {
    return "Map From " + table +
           "\nSet Map Zoom Entire Layer 1\nSet Window FrontWindow() Width 4 Height 4 Units \"in\"\n"
           "Save Window FrontWindow() As \"" +
           picture + "\" Type \"PNG\" Width 4 Units \"in\" Height 4 Units \"in\" Resolution 50\n";
}

bool ClipGridColour(const Rgb& c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 60;
}

// Pixels of the grid's colours: anything strongly coloured, not white or grey.
long ClipGridColoured(const Image& im, const Rect& area) {
    long n = 0;
    for (int y = area.y; y < area.Bottom(); ++y)
        for (int x = area.x; x < area.Right(); ++x) n += ClipGridColour(im.At(x, y)) ? 1 : 0;
    return n;
}

// Where the grid's colours lie in the picture.
Rect ClipGridBox(const Image& im) {
    int left = im.width, top = im.height, right = -1, bottom = -1;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            if (ClipGridColour(im.At(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return right < 0 ? Rect{} : Rect{left, top, right + 1 - left, bottom + 1 - top};
}

// The region given as a table of areas, as an object value (in the grid's
// coordinates or in longitude and latitude), and as a table together with an
// object that lies outside the grid.
TEST(GridClipping, CellsOutsideTheClippingAreasAreNull) {
    RunOptions options;
    PrepareRunFolders(&options);
    const struct {
        const char* name;
        const char* clipping;
    } cases[] = {
        {"bytable", " Clipping Table West"},
        {"byobject", " Clipping Object half"},
        {"both", " Clipping Table West Object far"},
        {"longlat", " Clipping Object halfLongLat"},
    };
    std::string statements =
        std::string(kWorkspaceHeader) + ClipGridSource() +
        "Dim far As Object\nCreate Rect Into Variable far (600000, 4000000) (600100, 4000100)\n"
        // About the same western half in longitude and latitude.
        "Set CoordSys Earth Projection 1, 104\nDim halfLongLat As Object\n"
        "Create Region Into Variable halfLongLat 1 5 (14.9, 45.0) (15.0127, 45.0) (15.0127, "
        "45.3) (14.9, 45.3) (14.9, 45.0)\n" +
        ClipGridStatement("whole.tif", "") + ClipGridPicture("whole", "whole.png");
    for (const auto& c : cases)
        statements += ClipGridStatement(std::string(c.name) + ".tif", c.clipping) +
                      ClipGridPicture(c.name, std::string(c.name) + ".png");
    RunResult r = RunStatements(statements, options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    Image whole;
    ASSERT_TRUE(whole.LoadPng(options.workDir + "/whole.png"));
    // The region's eastern edge runs down the middle of the grid: the
    // western and the eastern third of the grid are compared.
    const Rect box = ClipGridBox(whole);
    ASSERT_FALSE(box.Empty()) << "no grid in the picture";
    const Rect west{box.x, box.y, box.w / 3, box.h}, east{box.x + box.w * 2 / 3, box.y, box.w / 3, box.h};
    const long wholeWest = ClipGridColoured(whole, west), wholeEast = ClipGridColoured(whole, east);
    ASSERT_GT(wholeWest, west.w * west.h / 2) << "no grid in the picture";
    ASSERT_GT(wholeEast, east.w * east.h / 2);
    for (const auto& c : cases) {
        Image clipped;
        ASSERT_TRUE(clipped.LoadPng(options.workDir + "/" + c.name + ".png")) << c.name;
        ASSERT_EQ(whole.width, clipped.width) << c.name;
        EXPECT_GT(ClipGridColoured(clipped, west), wholeWest * 9 / 10)
            << c.name << ": the clipped grid lost its western cells";
        EXPECT_EQ(ClipGridColoured(clipped, east), 0)
            << c.name << ": cells outside the clipping region have values";
    }
}

// Clipping that gives no area is refused, and the grid's file is not left behind.
TEST(GridClipping, ClippingWithoutAnAreaIsRefusedAndLeavesNoFile) {
    const struct {
        const char* clipping;
        const char* message;
    } cases[] = {
        {" Clipping Table Dots", "The clipping table cannot be made or used."},
        {" Clipping Object CreatePoint(501000, 4999000)",
         "The clipping object must be a region, rectangle, ellipse or text."},
    };
    for (const auto& c : cases) {
        RunOptions options;
        PrepareRunFolders(&options);
        RunResult r = RunStatements(
            std::string(kWorkspaceHeader) + ClipGridSource() + ClipGridStatement("refused.tif", c.clipping),
            options);
        EXPECT_FALSE(r.Succeeded()) << c.clipping;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.Describe();
        EXPECT_FALSE(std::filesystem::exists(options.workDir + "/refused.tif")) << c.clipping;
    }
}

}  // namespace
