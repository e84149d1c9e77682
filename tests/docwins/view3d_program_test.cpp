// 3D and prism maps through the program's statement files, rendered off
// screen on a virtual display: a prism map draped with its map's colours,
// whose prisms follow changed and added rows; a 3D map of a grid draped with
// the grid's own picture; a workspace that brings the camera back; the
// statements' errors; Map3DInfo; printing; and Create Report, which has no layout component.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

bool View3DHas(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The map's statements as the 3D window's workspace text holds them: the
// pieces of its string variable joined again, wherever the pieces were cut.
std::string View3DMapText(const std::string& text) {
    std::string out = text;
    const std::string joint = "\"\n  uniqueStringName = uniqueStringName + \"";
    for (std::size_t at = out.find(joint); at != std::string::npos; at = out.find(joint, at))
        out.erase(at, joint.size());
    return out;
}

// One virtual display for the whole file, without a window manager: the
// statement runs stay headless and render their scenes on it.
XDesk* View3DDesk() {
    static XDesk desk([] {
        XDesk::Options o;
        o.windowManager = false;
        o.width = 640;
        o.height = 480;
        return o;
    }());
    static const bool started = [] {
        std::string why;
        return desk.Start(&why);
    }();
    return started ? &desk : nullptr;
}

RunOptions View3DRunOptions() {
    RunOptions o;
    if (XDesk* d = View3DDesk()) o.env = {{"DISPLAY", d->Display()}};
    o.timeoutMs = 60000;
    return o;
}

#define ORV_REQUIRE_VIEW3D_DISPLAY()                                      \
    do {                                                                  \
        ORV_REQUIRE_DESK_TOOLS();                                         \
        ASSERT_NE(View3DDesk(), nullptr) << "no virtual display started"; \
    } while (0)

// Two squares: a red one standing 300 high and a blue one 100 high.
std::string View3DZones() {
    return std::string(kWorkspaceHeader) +
           "Create Table Zones (Name Char (10), H Float) File \"zones.tab\"\n"
           "Create Map For Zones CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Dim z As Object\n"
           "Create Region Into Variable z 1 4 (100, 300) (450, 300) (450, 700) (100, 700) Pen (1, 2, 0) "
           "Brush (2, 16711680, 16711680)\n"
           "Insert Into Zones (Name, H, Obj) Values (\"red\", 300, z)\n"
           "Create Region Into Variable z 1 4 (550, 300) (900, 300) (900, 700) (550, 700) Pen (1, 2, 0) "
           "Brush (2, 255, 255)\n"
           "Insert Into Zones (Name, H, Obj) Values (\"blue\", 100, z)\n"
           "Commit Table Zones\n"
           "Map From Zones\n";
}

std::string View3DSave(const std::string& name) {
    return "Save Window FrontWindow() As \"" + name +
           "\" Type \"PNG\" Width 3.2 Units \"in\" Height 2.4 Units \"in\" Resolution 100\n";
}

// Colours of a picture that are close to red, to blue, and white.
struct View3DCounts {
    long red = 0, blue = 0, white = 0, total = 0;
};
View3DCounts View3DCount(const std::string& path) {
    View3DCounts c;
    Image im;
    if (!im.LoadPng(path)) return c;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const Rgb p = im.At(x, y);
            ++c.total;
            if (p.r > 120 && p.g < 60 && p.b < 60) ++c.red;
            if (p.b > 120 && p.r < 60 && p.g < 60) ++c.blue;
            if (p.r > 245 && p.g > 245 && p.b > 245) ++c.white;
        }
    return c;
}

TEST(View3DProgram, PrismMapShowsTheMapsColoursAndFollowsItsRows) {
    ORV_REQUIRE_VIEW3D_DISPLAY();
    RunOptions o = View3DRunOptions();
    RunResult r = RunStatements(
        View3DZones() +
            "Create PrismMap From Window FrontWindow() Zones With H Camera Roll -45 Elevation -55\n"
            "Print \"kind \" + WindowInfo(FrontWindow(), 3)\n" +
            View3DSave("both.png") +
            // The red row's object becomes a point, which makes no prism; the blue one stands lower.
            "Update Zones Set Obj = CreatePoint(200, 500), H = 300 Where RowID = 1\n"
            "Update Zones Set H = 50 Where RowID = 2\n" +
            View3DSave("blue.png") +
            "Create Region Into Variable z 1 4 (100, 300) (450, 300) (450, 700) (100, 700)\n"
            "Insert Into Zones (Name, H, Obj) Values (\"again\", 300, z)\n" +
            View3DSave("again.png"),
        o, "prisms.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(View3DHas(r.out, "kind 28")) << r.Describe();
    const View3DCounts both = View3DCount(r.folder + "/work/both.png");
    ASSERT_GT(both.total, 0) << r.Describe();
    // The prisms' tops and sides show the map's red and blue; the rest is the white background.
    EXPECT_GT(both.red, 500) << r.Describe();
    EXPECT_GT(both.blue, 500) << r.Describe();
    EXPECT_GT(both.white, both.total / 4);
    // The red row lost its prism, and only it; the lower blue prism shows less of itself.
    const View3DCounts blue = View3DCount(r.folder + "/work/blue.png");
    EXPECT_LT(blue.red, both.red / 10) << blue.red;
    EXPECT_GT(blue.blue, both.blue / 2) << blue.blue;
    EXPECT_LT(blue.blue, both.blue) << blue.blue;
    // The new row gained one, draped with the same picture.
    const View3DCounts again = View3DCount(r.folder + "/work/again.png");
    EXPECT_GT(again.red, both.red / 2) << again.red;
    EXPECT_GT(again.blue, both.blue / 2) << again.blue;
}

// Five points interpolated into a grid from blue (value 0) to red (100).
std::string View3DGrid() {
    return std::string(kWorkspaceHeader) +
           "Create Table Pts (V Float) File \"pts.tab\"\n"
           "Create Map For Pts CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000, 10000)\n"
           "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000, 10000)\n"
           "Insert Into Pts (V, Obj) Values (0, CreatePoint(1000, 1000))\n"
           "Insert Into Pts (V, Obj) Values (100, CreatePoint(3000, 1000))\n"
           "Insert Into Pts (V, Obj) Values (50, CreatePoint(1000, 2000))\n"
           "Insert Into Pts (V, Obj) Values (80, CreatePoint(3000, 2000))\n"
           "Insert Into Pts (V, Obj) Values (20, CreatePoint(2000, 1500))\n"
           "Commit Table Pts\n"
           "Create Grid From Pts With V Into \"made.tif\" Inflect 2 At RGB(0, 0, 255) : 0, RGB(255, 0, 0) : "
           "100 "
           "Cell Size 100 Units \"m\" Interpolate With \"idw\" Version \"100\" Using 2 \"Exponent\" : \"2\", "
           "\"Search Radius\" : \"0\"\n"
           "Map From made\n";
}

TEST(View3DProgram, AGridBecomesASurfaceDrapedWithItsMap) {
    ORV_REQUIRE_VIEW3D_DISPLAY();
    RunResult r = RunStatements(View3DGrid() +
                                    "Create Map3D From Window FrontWindow() Resolution (30, 30) Background "
                                    "RGB(255, 255, 255)\n"
                                    "Print \"kind \" + WindowInfo(FrontWindow(), 3)\n" +
                                    View3DSave("grid.png") + "Print WindowInfo(FrontWindow(), 15)\n",
                                View3DRunOptions(), "grid.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(View3DHas(r.out, "kind 28")) << r.Describe();
    EXPECT_TRUE(View3DHas(r.out, "Create Map3D MapString uniqueStringName")) << r.Describe();
    EXPECT_TRUE(View3DHas(r.out, "Resolution(30,30)")) << r.Describe();
    // The surface shows the grid's own colours, its low corner blue and its high one red.
    const View3DCounts c = View3DCount(r.folder + "/work/grid.png");
    ASSERT_GT(c.total, 0) << r.Describe();
    EXPECT_GT(c.red, 200) << r.Describe();
    EXPECT_GT(c.blue, 200) << r.Describe();
    EXPECT_GT(c.white, c.total / 4);
}

// The grid's map with a second layer over it, empty at first.
std::string View3DGridWithMarks() {
    return View3DGrid() +
           "Create Table Marks (Name Char (10)) File \"marks.tab\"\n"
           "Create Map For Marks CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000, 10000)\n"
           "Add Map Layer Marks\n"
           "Create Map3D From Window FrontWindow() Resolution (30, 30) Background RGB(255, 255, 255)\n";
}

long View3DGreen(const std::string& path) {
    Image im;
    if (!im.LoadPng(path)) return -1;
    long n = 0;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const Rgb p = im.At(x, y);
            if (p.g > 120 && p.r < 80 && p.b < 80) ++n;
        }
    return n;
}

std::vector<double> View3DNumbers(const std::string& text, const std::string& word);

TEST(View3DProgram, RefreshedTexturesShowWhatTheMapGainedSinceTheWindowWasMade) {
    ORV_REQUIRE_VIEW3D_DISPLAY();
    const std::string green =
        "Dim g As Object\n"
        "Create Region Into Variable g 1 4 (1000, 1000) (2000, 1000) (2000, 1500) (1000, 1500) Pen (1, 2, 0) "
        "Brush (2, 65280, 65280)\n"
        "Insert Into Marks (Name, Obj) Values (\"green\", g)\n";
    RunResult r = RunStatements(View3DGridWithMarks() + "Dim w As Integer\nw = FrontWindow()\n" +
                                    View3DSave("before.png") + green + View3DSave("unchanged.png") +
                                    "Set Map3D Window w Refresh\n" + View3DSave("after.png") +
                                    "Print \"ids \" + FrontWindow() + \" \" + w\n",
                                View3DRunOptions(), "refresh.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The texture is the map at the window's making until it is refreshed.
    const long before = View3DGreen(r.folder + "/work/before.png"),
               unchanged = View3DGreen(r.folder + "/work/unchanged.png"),
               after = View3DGreen(r.folder + "/work/after.png");
    ASSERT_GE(before, 0) << r.Describe();
    EXPECT_LT(before, 20) << r.Describe();
    EXPECT_LT(unchanged, 20) << r.Describe();
    EXPECT_GT(after, 500) << r.Describe();
    // The grid's own colours still drape the rest of the surface, and the 3D window stays in front.
    const View3DCounts rest = View3DCount(r.folder + "/work/after.png");
    EXPECT_GT(rest.blue + rest.red, 200) << r.Describe();
    const std::vector<double> ids = View3DNumbers(r.out, "ids ");
    ASSERT_EQ(ids.size(), 2u) << r.Describe();
    EXPECT_EQ(ids[0], ids[1]) << r.Describe();
    // A map that cannot be made again leaves the texture as it was, with the reason.
    RunResult gone = RunStatements(
        View3DGridWithMarks() + green + "Close Table Marks\n" + "Set Map3D Window FrontWindow() Refresh\n",
        View3DRunOptions(), "gone.kws");
    EXPECT_NE(gone.exitCode, 0) << gone.Describe();
    EXPECT_TRUE(View3DHas(gone.err, "Marks")) << gone.Describe();
}

TEST(View3DProgram, ARasterImageOnTheMapIsDrapedOverTheRelief) {
    ORV_REQUIRE_VIEW3D_DISPLAY();
    RunOptions o = View3DRunOptions();
    PrepareRunFolders(&o);
    // A green picture with a world file over the grid's south-west quarter.
    Image picture;
    picture.width = 100;
    picture.height = 50;
    picture.rgb.assign(static_cast<std::size_t>(picture.width * picture.height * 3), 0);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) picture.Set(x, y, Rgb{0, 200, 0});
    ASSERT_TRUE(picture.SavePng(o.workDir + "/photo.png"));
    ASSERT_TRUE(WriteTextFile(o.workDir + "/photo.pgw", "10\n0\n0\n-10\n1005\n1495\n"));
    RunResult r =
        RunStatements(View3DGrid() +
                          "Register Table \"photo.png\" Type \"RASTER\" CoordSys NonEarth Units \"m\" "
                          "Bounds (0, 0) (10000, 10000) Into \"photo.tab\"\n"
                          "Open Table \"photo.tab\" As Photo\n"
                          "Add Map Layer Photo\n"
                          "Create Map3D From Window FrontWindow() Resolution (30, 30) Background "
                          "RGB(255, 255, 255)\n" +
                          View3DSave("draped.png"),
                      o, "draped.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_GT(View3DGreen(o.workDir + "/draped.png"), 500) << r.Describe();
    const View3DCounts rest = View3DCount(o.workDir + "/draped.png");
    EXPECT_GT(rest.red, 200) << r.Describe();
}

// DrapeImage: an image file stands in for the map's picture on the surface
// and stays with the window's workspace text; one that cannot be read is told.
TEST(View3DProgram, AnImageFileDrapesTheSurfaceInsteadOfTheMap) {
    ORV_REQUIRE_VIEW3D_DISPLAY();
    RunOptions o = View3DRunOptions();
    PrepareRunFolders(&o);
    Image picture;
    picture.width = 64;
    picture.height = 64;
    picture.rgb.assign(static_cast<std::size_t>(picture.width * picture.height * 3), 0);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) picture.Set(x, y, Rgb{0, 200, 0});
    ASSERT_TRUE(picture.SavePng(o.workDir + "/cover.png"));
    RunResult r = RunStatements(View3DGrid() +
                                    "Create Map3D From Window FrontWindow() Resolution (30, 30) Background "
                                    "RGB(255, 255, 255) DrapeImage \"cover.png\"\n" +
                                    View3DSave("covered.png") + "Print WindowInfo(FrontWindow(), 15)\n",
                                o, "covered.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_GT(View3DGreen(o.workDir + "/covered.png"), 2000) << r.Describe();
    // None of the grid's own colours: the image replaces the map's picture.
    const View3DCounts own = View3DCount(o.workDir + "/covered.png");
    EXPECT_LT(own.red + own.blue, 50) << r.Describe();
    EXPECT_TRUE(View3DHas(r.out, "DrapeImage \"cover.png\"")) << r.Describe();

    RunResult missing = RunStatements(View3DGrid() +
                                          "Create Map3D From Window FrontWindow() Resolution (30, 30) "
                                          "DrapeImage \"nowhere.png\"\n",
                                      View3DRunOptions(), "missing.kws");
    ASSERT_TRUE(missing.started) << missing.Describe();
    EXPECT_EQ(missing.signal, 0) << missing.Describe();
    EXPECT_TRUE(View3DHas(missing.err, "The texture image nowhere.png could not be read."))
        << missing.Describe();
}

TEST(View3DProgram, ANewResolutionRefitsTheSurface) {
    ORV_REQUIRE_VIEW3D_DISPLAY();
    RunResult r =
        RunStatements(View3DGrid() +
                          "Create Map3D From Window FrontWindow() Resolution (3, 3) Background "
                          "RGB(255, 255, 255)\n" +
                          View3DSave("coarse.png") + View3DSave("coarse2.png") +
                          "Set Map3D Window FrontWindow() Resolution (60, 60)\n" + View3DSave("fine.png") +
                          "Print \"res \" + Map3DInfo(FrontWindow(), 2)\n" +
                          "Set Map3D Window FrontWindow() Resolution (3, 3)\n" + View3DSave("coarse3.png"),
                      View3DRunOptions(), "resolution.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(View3DHas(r.out, "res 60")) << r.Describe();
    Image coarse, coarse2, fine, coarse3;
    ASSERT_TRUE(coarse.LoadPng(r.folder + "/work/coarse.png")) << r.Describe();
    ASSERT_TRUE(coarse2.LoadPng(r.folder + "/work/coarse2.png"));
    ASSERT_TRUE(fine.LoadPng(r.folder + "/work/fine.png"));
    ASSERT_TRUE(coarse3.LoadPng(r.folder + "/work/coarse3.png"));
    // Two renders of one mesh agree; the finer mesh shows a surface of another shape,
    // and going back gives the coarse one again.
    const long same = CountDiffering(coarse, coarse2, {}, 30), changed = CountDiffering(coarse, fine, {}, 30),
               back = CountDiffering(coarse, coarse3, {}, 30);
    EXPECT_LT(same, 20);
    EXPECT_GT(changed, 200) << same;
    EXPECT_LT(back, changed / 4) << changed;
}

// The numbers of a workspace line after its word, in order.
std::vector<double> View3DNumbers(const std::string& text, const std::string& word) {
    std::vector<double> v;
    const std::size_t at = text.find(word);
    if (at == std::string::npos) return v;
    const std::size_t end = text.find('\n', at);
    std::string line = text.substr(at + word.size(), end - at - word.size());
    for (char& ch : line)
        if (ch == '(' || ch == ')' || ch == ',' || std::isalpha(static_cast<unsigned char>(ch))) ch = ' ';
    std::istringstream in(line);
    double x = 0;
    while (in >> x) v.push_back(x);
    return v;
}

TEST(View3DProgram, AMapThatClipsShowsOnlyTheSurfaceInsideItsClipRegion) {
    ORV_REQUIRE_VIEW3D_DISPLAY();
    // The grid runs from blue on the west to red on the east; the clip keeps its western part.
    const std::string clip =
        "Dim c As Object\n"
        "Create Region Into Variable c 1 4 (0, 0) (1800, 0) (1800, 10000) (0, 10000)\n"
        "Set Map Clipping Object c\n";
    const std::string make =
        "Create Map3D From Window FrontWindow() Resolution (30, 30) Background RGB(255, 255, 255)\n";
    RunResult whole =
        RunStatements(View3DGrid() + make + View3DSave("whole.png"), View3DRunOptions(), "whole.kws");
    RunResult part = RunStatements(
        View3DGrid() + clip + make + View3DSave("part.png") + "Print WindowInfo(FrontWindow(), 15)\n",
        View3DRunOptions(), "part.kws");
    ASSERT_TRUE(whole.Succeeded()) << whole.Describe();
    ASSERT_TRUE(part.Succeeded()) << part.Describe();
    const View3DCounts w = View3DCount(whole.folder + "/work/whole.png"),
                       p = View3DCount(part.folder + "/work/part.png");
    ASSERT_GT(w.red, 200) << whole.Describe();
    // The red east is cut away; the blue west stands.
    EXPECT_LT(p.red, w.red / 5) << p.red << " of " << w.red;
    EXPECT_GT(p.blue, 100) << part.Describe();
    // The window's statements carry the clip region along.
    EXPECT_TRUE(View3DHas(View3DMapText(part.out), "Set Map Clipping Object")) << part.out;
}

// A prism map of a map that clips: each prism is the part of its region
// inside the clip region; a region wholly outside it gets none.
TEST(View3DProgram, APrismMapOfAMapThatClipsShowsOnlyWhatLiesInsideTheClip) {
    ORV_REQUIRE_VIEW3D_DISPLAY();
    // The clip keeps the western half of the red square and nothing of the blue one.
    const std::string clip =
        "Dim c As Object\n"
        "Create Region Into Variable c 1 4 (0, 0) (275, 0) (275, 1000) (0, 1000)\n"
        "Set Map Clipping Object c\n";
    const std::string make =
        "Create PrismMap From Window FrontWindow() Zones With H Background RGB(255, 255, 255)\n";
    RunResult whole =
        RunStatements(View3DZones() + make + View3DSave("whole.png"), View3DRunOptions(), "whole.kws");
    RunResult part =
        RunStatements(View3DZones() + clip + make + View3DSave("part.png"), View3DRunOptions(), "part.kws");
    ASSERT_TRUE(whole.Succeeded()) << whole.Describe();
    ASSERT_TRUE(part.Succeeded()) << part.Describe();
    const View3DCounts w = View3DCount(whole.folder + "/work/whole.png"),
                       p = View3DCount(part.folder + "/work/part.png");
    ASSERT_GT(w.red, 200) << whole.Describe();
    ASSERT_GT(w.blue, 200) << whole.Describe();
    EXPECT_GT(p.red, 100) << "nothing of the red prism inside the clip";
    EXPECT_LT(p.blue, w.blue / 10) << "the blue region outside the clip got a prism: " << p.blue;
}

TEST(View3DProgram, AWorkspaceBringsBackThePrismMapWithItsCamera) {
    ORV_REQUIRE_VIEW3D_DISPLAY();
    RunOptions o = View3DRunOptions();
    PrepareRunFolders(&o);
    RunResult first =
        RunStatements(View3DZones() +
                          "Create PrismMap From Window FrontWindow() Zones With H * 2\n"
                          "Set PrismMap Camera Elevation 20 Roll 10 Light Color RGB(255, 255, 0)\n"
                          "Print WindowInfo(FrontWindow(), 15)\n",
                      o, "first.kws");
    ASSERT_TRUE(first.Succeeded()) << first.Describe();
    EXPECT_TRUE(View3DHas(first.out, "With H*2")) << first.out;
    EXPECT_TRUE(View3DHas(first.out, "Color RGB(255,255,0)")) << first.out;
    // Run again from the workspace text alone, the same camera comes back.
    RunResult second = RunStatements(std::string(kWorkspaceHeader) + first.out +
                                         "Print \"kind \" + WindowInfo(FrontWindow(), 3)\n"
                                         "Print WindowInfo(FrontWindow(), 15)\n",
                                     o, "second.kws");
    ASSERT_TRUE(second.Succeeded()) << second.Describe();
    EXPECT_TRUE(View3DHas(second.out, "kind 28")) << second.out;
    for (const char* word : {"Camera Position", "FocalPoint", "Orientation", "Light Position"}) {
        const std::vector<double> a = View3DNumbers(first.out, word), b = View3DNumbers(second.out, word);
        ASSERT_FALSE(a.empty()) << word << "\n" << first.out;
        ASSERT_EQ(a.size(), b.size()) << word << "\n" << second.out;
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], 1e-6 * (1 + std::fabs(a[i]))) << word;
    }
}

// The value Print gave on the line that starts with `word` and a space.
std::string View3DLineValue(const std::string& text, const std::string& word) {
    const std::string key = "\n" + word + " ";
    const std::size_t at = ("\n" + text).find(key);
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size() - 1, end = text.find('\n', from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

TEST(View3DProgram, Map3DInfoReadsTheWindowAsItsWorkspaceTextDoes) {
    ORV_REQUIRE_VIEW3D_DISPLAY();
    std::string text = View3DZones() +
                       "Create PrismMap From Window FrontWindow() Zones With H * 2\n"
                       "Set PrismMap Camera Elevation 20 Roll 10 Light Color RGB(255, 255, 0)\n"
                       "Print WindowInfo(FrontWindow(), 15)\n";
    for (int k : {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 24})
        text += "Print \"attr" + std::to_string(k) + " \" + Map3DInfo(FrontWindow(), " + std::to_string(k) +
                ")\n";
    RunResult r = RunStatements(text, View3DRunOptions(), "info.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(View3DLineValue(r.out, "attr1"), "1") << r.out;
    EXPECT_EQ(View3DLineValue(r.out, "attr4"), "16777215") << r.out;
    EXPECT_EQ(View3DLineValue(r.out, "attr5"), "None") << r.out;
    EXPECT_EQ(View3DLineValue(r.out, "attr9"), std::to_string(255 * 65536 + 255 * 256)) << r.out;
    EXPECT_TRUE(View3DHas(View3DLineValue(r.out, "attr24"), "H")) << r.out;
    // The light, the camera and the focal point as the workspace text writes them.
    struct Group {
        const char* word;
        int first;
    };
    for (const Group& g :
         {Group{"Light Position", 6}, Group{"Camera Position", 10}, Group{"FocalPoint", 13}}) {
        const std::vector<double> want = View3DNumbers(r.out, g.word);
        ASSERT_GE(want.size(), 3u) << g.word << "\n" << r.out;
        for (int i = 0; i < 3; ++i) {
            const std::string got = View3DLineValue(r.out, "attr" + std::to_string(g.first + i));
            ASSERT_FALSE(got.empty()) << g.word << "\n" << r.out;
            EXPECT_NEAR(std::stod(got), want[static_cast<std::size_t>(i)],
                        1e-4 * (1 + std::fabs(want[static_cast<std::size_t>(i)])))
                << g.word << " " << i;
        }
    }
    // A prism map has no resolution, no window has attribute 99, and a map window is no 3D window.
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {"Create PrismMap From Window FrontWindow() Zones With H\nPrint Map3DInfo(FrontWindow(), 2)\n",
         "out of range"},
        {"Create PrismMap From Window FrontWindow() Zones With H\nPrint Map3DInfo(FrontWindow(), 99)\n",
         "out of range"},
        {"Print Map3DInfo(FrontWindow(), 1)\n", "not a 3D or prism map window"},
    };
    for (const Case& c : cases) {
        RunResult e = RunStatements(View3DZones() + c.text, View3DRunOptions(), "infoerr.kws");
        EXPECT_NE(e.exitCode, 0) << c.text << e.Describe();
        EXPECT_TRUE(View3DHas(e.err, c.message)) << c.text << e.Describe();
    }
}

// PrintWin prints the scene on one page: the PDF's page shows the red prism.
TEST(View3DProgram, PrintWinPrintsThePrismMapOnOnePage) {
    ORV_REQUIRE_VIEW3D_DISPLAY();
    if (std::system("command -v pdftoppm >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils are missing";
    RunOptions o = View3DRunOptions();
    PrepareRunFolders(&o);
    const std::string pdf = o.workDir + "/prism.pdf";
    RunResult r = RunStatements(View3DZones() +
                                    "Create PrismMap From Window FrontWindow() Zones With H\n"
                                    "Set Window FrontWindow() Width 4 Height 3 Units \"in\"\n"
                                    "PrintWin File \"" +
                                    pdf + "\"\nPrint \"printed\"\n",
                                o, "print.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    ASSERT_TRUE(View3DHas(r.out, "printed")) << r.Describe();
    const std::string info = o.workDir + "/info.txt";
    ASSERT_EQ(0, std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()));
    std::ifstream in(info);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(View3DHas(text.str(), "Pages:           1")) << text.str();
    const std::string base = o.workDir + "/page";
    ASSERT_EQ(0, std::system(("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + base + "'").c_str()));
    const View3DCounts c = View3DCount(base + ".png");
    EXPECT_GT(c.red, 500) << c.total;
    EXPECT_GT(c.blue, 100) << c.total;
}

// A picture wider than the page is tiled over two pages side by side.
TEST(View3DProgram, PrintWinTilesAWidePrismMapOverThePagesItNeeds) {
    ORV_REQUIRE_VIEW3D_DISPLAY();
    if (std::system("command -v pdftoppm >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils are missing";
    RunOptions o = View3DRunOptions();
    PrepareRunFolders(&o);
    const std::string pdf = o.workDir + "/wide.pdf";
    RunResult r = RunStatements(View3DZones() +
                                    "Create PrismMap From Window FrontWindow() Zones With H\n"
                                    "Set Window FrontWindow() Width 12 Height 4 Units \"in\"\n"
                                    "PrintWin File \"" +
                                    pdf + "\"\n",
                                o, "wide.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::string info = o.workDir + "/info.txt";
    ASSERT_EQ(0, std::system(("pdfinfo '" + pdf + "' > '" + info + "'").c_str()));
    std::ifstream in(info);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(View3DHas(text.str(), "Pages:           2")) << text.str();
    // The red prism stands left of the middle: on the first page; the blue one on the second.
    const std::string base = o.workDir + "/page";
    ASSERT_EQ(0, std::system(("pdftoppm -r 40 -png '" + pdf + "' '" + base + "'").c_str()));
    const View3DCounts first = View3DCount(base + "-1.png"), second = View3DCount(base + "-2.png");
    EXPECT_GT(first.red, 100) << first.total;
    EXPECT_GT(second.blue, 100) << second.total;
    EXPECT_LT(second.red, first.red / 4);
}

// The 3D window's title is made of its layers' names; its picture goes into
// a layout frame and into a metafile.
TEST(View3DProgram, APrismMapIsTitledByItsLayerAndDrawsInAFrameAndAMetafile) {
    ORV_REQUIRE_VIEW3D_DISPLAY();
    RunOptions o = View3DRunOptions();
    PrepareRunFolders(&o);
    RunResult r = RunStatements(
        View3DZones() +
            "Create PrismMap From Window FrontWindow() Zones With H\n"
            "Dim p As Integer\np = FrontWindow()\n"
            "Print \"title \" + WindowInfo(p, 1)\n"
            "Save Window p As \"prism.emf\" Type \"EMF\" Width 4 Units \"in\" Height 3 Units \"in\"\n"
            "Layout\nSet CoordSys Layout Units \"in\"\n"
            "Create Frame (1, 1) (5, 4) Pen (1, 1, 0) Brush (2, 16777215, 16777215) Title WindowInfo(p, 1)\n"
            "Save Window FrontWindow() As \"layout.png\" Type \"PNG\" Width 6 Units \"in\" Height 5 Units "
            "\"in\" Resolution 72\n",
        o, "frame.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(View3DHas(View3DLineValue(r.out, "title"), "Zones")) << r.out;
    const View3DCounts c = View3DCount(o.workDir + "/layout.png");
    EXPECT_GT(c.red, 300) << c.total;
    EXPECT_GT(c.blue, 100) << c.total;
    // The metafile holds the scene as one stretched picture (record 81).
    std::ifstream emf(o.workDir + "/prism.emf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(emf)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(40, 4), " EMF");
    bool picture = false;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        auto word = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 2])) << 16 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 3])) << 24;
        };
        const std::uint32_t type = word(at), size = word(at + 4);
        if (type == 81) picture = true;
        if (size < 8) break;
        at += size;
    }
    EXPECT_TRUE(picture);
    EXPECT_GT(bytes.size(), 100000u);
}

// A table in longitude and latitude shown in a projected map: the prisms
// take the map's picture of their own extent (it was a picture of nothing).
TEST(View3DProgram, PrismsOfATableInAnotherSystemThanTheMapsTakeTheirColours) {
    ORV_REQUIRE_VIEW3D_DISPLAY();
    RunOptions o = View3DRunOptions();
    PrepareRunFolders(&o);
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) +
            "Create Table Zones (Name Char (10), H Float) File \"zones.tab\"\n"
            "Create Map For Zones CoordSys Earth Projection 1, 104\n"
            "Set CoordSys Earth Projection 1, 104\n"
            "Dim z As Object\n"
            "Create Region Into Variable z 1 4 (10, 50) (10.4, 50) (10.4, 50.5) (10, 50.5) Pen (1, 2, 0) "
            "Brush (2, 16711680, 16711680)\n"
            "Insert Into Zones (Name, H, Obj) Values (\"red\", 300, z)\n"
            "Create Region Into Variable z 1 4 (10.6, 50) (11, 50) (11, 50.5) (10.6, 50.5) Pen (1, 2, 0) "
            "Brush (2, 255, 255)\n"
            "Insert Into Zones (Name, H, Obj) Values (\"blue\", 100, z)\n"
            "Commit Table Zones\n"
            "Map From Zones\n"
            "Set Map CoordSys Earth Projection 10, 104, \"m\", 0\n"
            "Create PrismMap From Window FrontWindow() Zones With H\n" +
            View3DSave("ll.png"),
        o, "ll.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const View3DCounts c = View3DCount(o.workDir + "/ll.png");
    EXPECT_GT(c.red, 2000) << c.total;
    EXPECT_GT(c.blue, 2000) << c.total;
}

TEST(View3DProgram, StatementErrorsAndTheMissingReportDesigner) {
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {"Create Map3D From Zones\n", "Syntax error at Zones"},
        {"Browse * From Zones\nCreate Map3D From Window FrontWindow()\n", "not a map window"},
        {"Create Map3D\n", "no continuous grid"},
        {"Create PrismMap From Window FrontWindow() Zones H\n", "where with was expected"},
        {"Set Map3D Camera Zoom 2\n", "not a 3D or prism map window"},
        {"Create Report From Table Zones Into \"zones.rpt\"\n", "New reports cannot be made"},
    };
    for (const Case& c : cases) {
        RunResult r = RunStatements(View3DZones() + c.text, View3DRunOptions(), "errors.kws");
        EXPECT_NE(r.exitCode, 0) << c.text << r.Describe();
        EXPECT_TRUE(View3DHas(r.err, c.message)) << c.text << r.Describe();
    }
    // Without a display the program says why it makes no 3D window.
    RunResult none = RunStatements(View3DZones() + "Create PrismMap From Window FrontWindow() Zones With H\n",
                                   {}, "nodisplay.kws");
    EXPECT_NE(none.exitCode, 0) << none.Describe();
    EXPECT_TRUE(View3DHas(none.err, "X display")) << none.Describe();
}

}  // namespace
