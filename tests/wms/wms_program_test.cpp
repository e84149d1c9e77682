// WMS tables through statement files: a map definition registered as a WMS
// table draws the server's picture under a native table, as the server
// itself draws it; answers that are no picture (an exception, an HTML page,
// a wrong type, a picture cut short, nothing at all) give their messages
// within the time-out, and the map still exports with its other layers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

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
