// WMS tables through statement files: a map definition registered as a WMS
// table draws the server's picture under a native table, as the server
// itself draws it; answers that are no picture (an exception, an HTML page,
// a wrong type, a picture cut short, nothing at all) give their messages
// within the time-out, and the map still exports with its other layers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/busrun.h"
#include "tests/support/xdesk.h"
#include "tests/wms/wmsdesk.h"

namespace {

struct MapBox {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

bool ParseBox(const std::string& out, MapBox* box) {
    const std::size_t at = out.find("box ");
    if (at == std::string::npos) return false;
    std::istringstream in(out.substr(at + 4));
    return static_cast<bool>(in >> box->x1 >> box->y1 >> box->x2 >> box->y2);
}

// The settings that give the clients short time-outs, and answers of at
// most one megabyte.
std::string ShortTimeouts(int seconds) {
    char s[32];
    std::snprintf(s, sizeof s, "dword:%08x", seconds);
    std::string text = "[HKEY_LOCAL_MACHINE\\Software\\Orvane\\Orvane\\Common]\n";
    for (const char* name : {"WMSConnectTimeout", "WMSSendTimeout", "WMSReceiveTimeout"})
        text += std::string("\"") + name + "\"=" + s + "\n";
    return text + "\"HttpMaxAnswerSize\"=dword:00000001\n";
}

using WmsTables = WmsServerTest;

TEST_F(WmsTables, ATableOfTheServerMapsUnderANativeTableAsTheServerDrawsIt) {
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/wms.xml", WmsDefinition(*server_)));
    RunResult r = RunStatements(WmsMapStatements(), o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "done"));
    // The definition the register wrote names the map definition and its system.
    const std::string tab = ReadTextFile(o.workDir + "/web.TAB");
    EXPECT_TRUE(TextHas(tab, "!version 750")) << tab;
    EXPECT_TRUE(TextHas(tab, "Type \"WMS\"")) << tab;
    EXPECT_TRUE(TextHas(tab, "CoordSys Earth Projection 1, 104")) << tab;
    MapBox box;
    ASSERT_TRUE(ParseBox(r.out, &box)) << r.out;
    // The server's own picture of the same box at the same size.
    char query[256];
    std::snprintf(
        query, sizeof query,
        "VERSION=1.1.1&REQUEST=GetMap&LAYERS=regions&STYLES=&SRS=EPSG:4326&BBOX=%.12g,%.12g,%.12g,%.12g"
        "&WIDTH=400&HEIGHT=400&FORMAT=image/png",
        box.x1, box.y1, box.x2, box.y2);
    std::string why;
    ASSERT_TRUE(server_->Fetch(server_->Url() + query, o.workDir + "/own.png", &why)) << why;
    Image ours, own;
    ASSERT_TRUE(ours.LoadPng(o.workDir + "/map.png"));
    ASSERT_TRUE(own.LoadPng(o.workDir + "/own.png"));
    ASSERT_EQ(ours.width, 400);
    ASSERT_EQ(ours.height, 400);
    KeepShot(ours, "wms_map");
    KeepShot(own, "wms_own");
    // The pin of the native table lies on top, in the white gap at the centre.
    const Rect pin{190, 190, 20, 20};
    EXPECT_GT(400 - CountColour(ours, Rgb{255, 255, 255}, pin, 24), 0);
    Image masked = ours, reference = own;
    for (int y = pin.y; y < pin.Bottom(); ++y)
        for (int x = pin.x; x < pin.Right(); ++x) masked.Set(x, y, reference.At(x, y));
    // The regions: as the server drew them, but for the pixels of their edges.
    const long differing = CountDiffering(masked, reference, {}, 24);
    EXPECT_LT(differing, 400 * 400 / 50) << differing;
    EXPECT_GT(CountColour(ours, Rgb{200, 60, 60}, {}, 40), 10000);
    // One picture for the export; the picture is the server's answer to a request of this view.
    int getMaps = 0;
    for (const std::string& line : server_->Requests())
        if (TextHas(line, "REQUEST=GetMap") && TextHas(line, "CRS=EPSG:4326")) ++getMaps;
    EXPECT_GE(getMaps, 1);
}

TEST_F(WmsTables, AnswersThatAreNoPictureGiveTheirMessagesAndTheMapStillDraws) {
    struct Case {
        const char* route;
        const char* message;
    } cases[] = {
        {"exception", "The server refuses this request for the test."},
        {"html", "returned HTML data rather than the requested format"},
        {"wrongtype", "neither in the requested format nor a recognized WMS service exception"},
        {"truncated", "neither in the requested format nor a recognized WMS service exception"},
        {"silent", "The operation timed out"},
        // A server that misbehaves: an error status over a picture, an
        // answer that never ends, one that drips a byte a second, a picture
        // of another size than asked (one small file of 20000 x 20000
        // pixels, refused before it is decoded), text without a type.
        {"status404", "HTTP status 404"},
        {"status500", "HTTP status 500"},
        {"endless", "larger than an answer may be (1 MB)"},
        {"drip", "The operation timed out"},
        {"hugepng", "a picture of 20000 x 20000 pixels, where "},
        {"notypetext", "neither in the requested format nor a recognized WMS service exception"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        PrepareRunFolders(&o);
        ASSERT_TRUE(WriteTextFile(o.registry, ShortTimeouts(2)));
        ASSERT_TRUE(WriteTextFile(o.workDir + "/wms.xml", WmsDefinition(*server_, c.route)));
        RunResult r = RunStatements(WmsMapStatements(), o);
        // The export reports the server's failure, with the file and line of the statement,
        // and the statement file stops there as it stops at every error.
        EXPECT_TRUE(TextHas(r.err, c.message)) << c.route << "\n" << r.Describe();
        EXPECT_TRUE(TextHas(r.err, "test.kws:15")) << c.route << "\n" << r.Describe();
        EXPECT_FALSE(r.timedOut) << c.route;
        EXPECT_EQ(r.signal, 0) << c.route;
        Image map;
        ASSERT_TRUE(map.LoadPng(o.workDir + "/map.png")) << c.route;
        // The native table's pin is drawn; no region is.
        EXPECT_GT(400 - CountColour(map, Rgb{255, 255, 255}, Rect{190, 190, 20, 20}, 24), 0) << c.route;
        EXPECT_EQ(CountColour(map, Rgb{200, 60, 60}, {}, 40), 0) << c.route;
    }
}

// The value of a key of a request's query ("" when it has none).
std::string QueryValue(const std::string& request, const std::string& key) {
    const std::size_t at = request.find("&" + key + "=");
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size() + 2;
    return request.substr(from, request.find('&', from) - from);
}

std::vector<double> Numbers(const std::string& text) {
    std::vector<double> out;
    std::istringstream in(text);
    for (std::string piece; std::getline(in, piece, ',');) out.push_back(std::atof(piece.c_str()));
    return out;
}

// A WMS table alone in a 4 by 3 inch window: its type, the window's box in
// degrees, and the map exported at 100 dots an inch (400 by 300 pixels).
std::string WindowOfWebStatements() {
    return std::string(kWorkspaceHeader) +
           "Register Table \"wms.xml\" Type \"WMS\" CoordSys Earth Projection 1, 104 Into \"web.TAB\"\n"
           "Open Table \"web.TAB\" As Web\n"
           "Print \"type \" + TableInfo(Web, 3)\n"
           "Map From Web\n"
           "Set Window FrontWindow() Width 4 Height 3 Units \"in\"\n"
           "Set Map Center (0, 50) Zoom 20 Units \"degree\"\n"
           "Set CoordSys Earth Projection 1, 104\n"
           "Print \"box \" + Str$(MapperInfo(FrontWindow(), 5)) + \" \" + Str$(MapperInfo(FrontWindow(), 6)) "
           "+ \" \" + Str$(MapperInfo(FrontWindow(), 7)) + \" \" + Str$(MapperInfo(FrontWindow(), 8))\n"
           "Save Window FrontWindow() As \"map.png\" Type \"PNG\" Width 4 Units \"in\" Height 3 Units \"in\" "
           "Resolution 100\n";
}

// In either protocol version the GetMap of a window asks exactly its size and
// its box (in 1.3.0 with EPSG:4326's axes north first), and the map shows the
// picture OWSLib's GetMap of that box and size gets.
TEST_F(WmsTables, GetMapAsksExactlyTheWindowsSizeAndBoxInEitherVersion) {
    for (const char* version : {"1.1.1", "1.3.0"}) {
        RunOptions o;
        PrepareRunFolders(&o);
        ASSERT_TRUE(WriteTextFile(o.workDir + "/wms.xml", WmsDefinition(*server_, "wms", false, version)));
        const std::size_t asked = server_->Requests().size();
        RunResult r = RunStatements(WindowOfWebStatements(), o);
        ASSERT_TRUE(r.Succeeded()) << version << r.Describe();
        EXPECT_TRUE(TextHas(r.out, "type 6")) << r.out;
        MapBox box;
        ASSERT_TRUE(ParseBox(r.out, &box)) << r.out;
        std::string getMap;
        const std::vector<std::string> requests = server_->Requests();
        for (std::size_t i = asked; i < requests.size(); ++i)
            if (TextHas(requests[i], "REQUEST=GetMap")) getMap = requests[i];
        ASSERT_FALSE(getMap.empty()) << version;
        EXPECT_EQ(QueryValue(getMap, "WIDTH"), "400") << getMap;
        EXPECT_EQ(QueryValue(getMap, "HEIGHT"), "300") << getMap;
        const std::vector<double> bbox = Numbers(QueryValue(getMap, "BBOX"));
        ASSERT_EQ(bbox.size(), 4u) << getMap;
        const bool northFirst = std::string(version) == "1.3.0";
        const double want[4] = {northFirst ? box.y1 : box.x1, northFirst ? box.x1 : box.y1,
                                northFirst ? box.y2 : box.x2, northFirst ? box.x2 : box.y2};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(bbox[i], want[i], 1e-3) << version << " " << getMap;
        // OWSLib's picture of the same box and size.
        char extent[160];
        std::snprintf(extent, sizeof extent, "%.12g,%.12g,%.12g,%.12g", box.x1, box.y1, box.x2, box.y2);
        RunResult theirs = RunTool(
            {"/usr/bin/python3", std::string(ORV_WMS_TEST_SCRIPTS) + "/wms_owslib.py", "getmap",
             server_->Url(), version, "regions", "EPSG:4326", extent, "400x300", o.workDir + "/own.png"},
            server_->Folder(), 60000);
        if (!theirs.Succeeded() && TextHas(theirs.err, "No module named 'owslib'")) {
            if (OrvToolsRequired()) FAIL() << "OWSLib (Debian python3-owslib) is not installed";
            GTEST_SKIP() << "OWSLib (Debian python3-owslib) is not installed";
        }
        ASSERT_TRUE(theirs.Succeeded()) << theirs.Describe();
        Image ours, own;
        ASSERT_TRUE(ours.LoadPng(o.workDir + "/map.png"));
        ASSERT_TRUE(own.LoadPng(o.workDir + "/own.png"));
        ASSERT_EQ(ours.width, 400);
        ASSERT_EQ(ours.height, 300);
        EXPECT_GT(CountColour(ours, Rgb{200, 60, 60}, {}, 40), 10000) << version;
        EXPECT_LT(CountDiffering(ours, own, {}, 24), 400 * 300 / 50) << version;
    }
}

// An export whose WMS layer fails still writes the map with the native layer
// and says the library's failure once, in the program's words (message 1806);
// the map stays for the next export, which does the same.
TEST_F(WmsTables, AnExportWhoseWmsLayerFailsLeavesTheMapForTheNextExport) {
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/wms.xml", WmsDefinition(*server_, "exception")));
    AutomationSession s(o);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    const char* setup[] = {
        "Register Table \"wms.xml\" Type \"WMS\" CoordSys Earth Projection 1, 104 Into \"web.TAB\"",
        "Open Table \"web.TAB\" As Web",
        "Create Table Pins (Name Char(10)) File \"pins.tab\"",
        "Create Map For Pins CoordSys Earth Projection 1, 104",
        "Insert Into Pins (Name, Obj) Values (\"pin\", CreatePoint(0, 50))",
        "Commit Table Pins",
        "Map From Pins, Web",
        "Set Window FrontWindow() Width 4 Height 4 Units \"in\"",
        "Set Map Center (0, 50) Zoom 20 Units \"degree\"",
    };
    for (const char* statement : setup)
        ASSERT_TRUE(s.Do(statement).ok) << statement << s.Do(statement).Describe();
    for (const char* file : {"first.png", "second.png"}) {
        BusAnswer a = s.Do(std::string("Save Window FrontWindow() As \"") + o.workDir + "/" + file +
                           "\" Type \"PNG\" Width 4 Units \"in\" Height 4 Units \"in\" Resolution 100");
        EXPECT_FALSE(a.ok) << file;
        EXPECT_EQ(a.ErrorCode(), 1806 + 1000) << a.Describe();
        const std::string said = "The server refuses this request for the test.";
        const std::size_t at = a.errorText.find(said);
        EXPECT_NE(at, std::string::npos) << a.Describe();
        EXPECT_EQ(a.errorText.find(said, at + 1), std::string::npos) << "said twice: " << a.Describe();
        Image map;
        ASSERT_TRUE(map.LoadPng(o.workDir + "/" + file)) << file;
        EXPECT_GT(400 - CountColour(map, Rgb{255, 255, 255}, Rect{190, 190, 20, 20}, 24), 0) << file;
        EXPECT_EQ(CountColour(map, Rgb{200, 60, 60}, {}, 40), 0) << file;
    }
    EXPECT_TRUE(s.Do("Print \"still here\"").ok);
    s.Finish();
}

// One aspect rule for every map in longitude and latitude, whatever table it
// was made from: the scale is true at the view centre's latitude, and plain
// degrees hold while a web map is drawn; a web map's layer that comes or goes
// sets the view again by the rule.
TEST_F(WmsTables, EveryLongitudeLatitudeMapTakesItsAspectByOneRule) {
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/wms.xml", WmsDefinition(*server_)));
    // The height of a pixel over its width, in degrees, of the front map.
    const std::string ratio =
        "Print Round((MapperInfo(FrontWindow(), 8) - MapperInfo(FrontWindow(), 6)) / 300 / "
        "((MapperInfo(FrontWindow(), 7) - MapperInfo(FrontWindow(), 5)) / 400), 0.001)\n";
    const std::string view =
        "Set Window FrontWindow() Width 4 Height 3 Units \"in\"\n"
        "Set Map Center (0, 50) Zoom 20 Units \"degree\"\n";
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) +
            "Register Table \"wms.xml\" Type \"WMS\" CoordSys Earth Projection 1, 104 Into \"web.TAB\"\n"
            "Open Table \"web.TAB\" As Web\n"
            "Create Table Pins (Name Char(10)) File \"pins.tab\"\n"
            "Create Map For Pins CoordSys Earth Projection 1, 104\n"
            "Set CoordSys Earth Projection 1, 104\n"
            "Map From Pins\n" +
            view + ratio + "Add Map Layer Web\n" + ratio + "Remove Map Layer Web\n" + ratio +
            "Map From Web\n" + view + ratio + "Add Map Layer Pins\nRemove Map Layer Web\n" + ratio,
        o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    char cosine[16];
    std::snprintf(cosine, sizeof cosine, "%.3f", std::cos(50 * 3.14159265358979323846 / 180));
    const std::string c = cosine;
    EXPECT_EQ(r.out, c + "\n1\n" + c + "\n1\n" + c + "\n") << r.Describe();
}

// A picture whose server names no type for it is judged by its bytes.
TEST_F(WmsTables, APictureWithoutAContentTypeDrawsAsThePictureItIs) {
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/wms.xml", WmsDefinition(*server_, "notype")));
    RunResult r = RunStatements(WmsMapStatements(), o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    Image map;
    ASSERT_TRUE(map.LoadPng(o.workDir + "/map.png"));
    EXPECT_GT(CountColour(map, Rgb{200, 60, 60}, {}, 40), 10000) << r.Describe();
}

TEST_F(WmsTables, AWmsTypeWithoutACoordinateSystemIsRefused) {
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/wms.xml", WmsDefinition(*server_)));
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Register Table \"wms.xml\" Type \"WMS\" Into \"web.TAB\"\nPrint \"after\"\n",
                      o);
    EXPECT_FALSE(r.Succeeded());
    EXPECT_TRUE(TextHas(r.err, "CoordSys") || TextHas(r.err, "coordsys")) << r.Describe();
}

}  // namespace
