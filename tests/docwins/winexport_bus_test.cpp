// The map generator's export over automation takes the road of Save Window:
// the window's export options (Set Window ... Export) hold for its file, for
// the picture RenderMap draws ahead of it as well.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/busrun.h"
#include "tests/support/testsupport.h"

namespace {

// All three channels must be under 100, so black counts as dark while the white ground does not,
// nor does a pixel with even one channel at 100 or more.
bool WinExportBusDark(const Rgb& c) {
    return c.r < 100 && c.g < 100 && c.b < 100;
}

// The four edges of the picture, a third of the way along.
int WinExportBusDarkEdges(const Image& im) {
    // A third rather than a half keeps the samples off the map's own line, which runs through the
    // centre: at 200 by 150 they sit at column 66 and row 50, while the line lies near row 75 and
    // could darken the left and right edges by itself.
    const int midX = im.width / 3, midY = im.height / 3;
    const Rgb edges[4] = {im.At(0, midY), im.At(im.width - 1, midY), im.At(midX, 0),
                          im.At(midX, im.height - 1)};
    int n = 0;
    for (const Rgb& e : edges) n += WinExportBusDark(e) ? 1 : 0;
    return n;
}

}  // namespace

TEST(WinExportBus, TheMapGeneratorsExportKeepsTheWindowsExportBorder) {
    ORV_REQUIRE_BUS_TOOLS();
    struct Case {
        const char* what;
        // Appended as the last statements of the workspace, after Map From, so that FrontWindow()
        // is the map; text that is not empty ends in its own newline.
        const char* options;
        bool framed;
    };
    const Case cases[] = {
        {"no export options", "", false},
        {"export border on", "Set Window FrontWindow() Export Border On\n", true},
        {"border on for print only", "Set Window FrontWindow() Printer Border On\n", false},
    };
    // A failed ASSERT in the body leaves the whole test, so later cases do not run; a failed
    // EXPECT lets them go on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions o;
        PrepareRunFolders(&o);
        const std::string ws = o.folder + "/line.kws";
        ASSERT_TRUE(WriteTextFile(
            ws, std::string(kWorkspaceHeader) + "Create Table Ln (A Integer) File \"" + o.folder +
                    "/ln.tab\"\n"
                    "Create Map For Ln CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                    "Insert Into Ln (A, Obj) Values (1, CreateLine(0, 50, 100, 50))\n"
                    "Commit Table Ln\n"
                    "Map From Ln\n"
                    "Set Map CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100) Center (50, 50) "
                    "Zoom 100 Units \"m\"\n" +
                    c.options));
        AutomationSession s(o);
        std::string why;
        ASSERT_TRUE(s.Start(&why)) << why;
        ASSERT_TRUE(s.CreateInstance().ok);
        // The text names the generator object and is the target of every later Set and Call, hence
        // the check that it is not empty.
        const std::string gen = s.Get(s.App(), "IOrvane", "OVMapGen").Text();
        ASSERT_FALSE(gen.empty());
        BusAnswer set = s.Set(gen, "IOVMapGen", "Workspace", DbusValue::Text(ws));
        ASSERT_TRUE(set.ok) << set.Describe() << "\n" << s.Program().Err();
        ASSERT_TRUE(s.Set(gen, "IOVMapGen", "ImageWidth", DbusValue::Int32(200)).ok);
        ASSERT_TRUE(s.Set(gen, "IOVMapGen", "ImageHeight", DbusValue::Int32(150)).ok);
        // Straight to the file, and through the picture RenderMap keeps for it.
        for (const bool ahead : {false, true}) {
            SCOPED_TRACE(ahead ? "after RenderMap" : "export alone");
            // The plain export has to come first: both passes share one session, and after
            // RenderMap there would be a kept picture to export from.
            if (ahead) {
                ASSERT_TRUE(s.Call(gen, "IOVMapGen", "RenderMap").ok);
            }
            // Each pass has its own file name, so the second cannot pass by loading the picture
            // the first one left.
            const std::string png = o.folder + (ahead ? "/ahead.png" : "/map.png");
            BusAnswer a =
                s.Call(gen, "IOVMapGen", "ExportMap", {DbusValue::Text("PNG"), DbusValue::Text(png)});
            ASSERT_TRUE(a.ok) << a.Describe() << "\n" << s.Program().Err();
            Image im;
            ASSERT_TRUE(im.LoadPng(png)) << s.Program().Err();
            ASSERT_EQ(im.width, 200);
            ASSERT_EQ(im.height, 150);
            // The count must be exactly 4 or 0, so a frame missing one side fails, as does a
            // single stray dark edge where no border is due.
            EXPECT_EQ(WinExportBusDarkEdges(im), c.framed ? 4 : 0);
            // Only the edge: one pixel in, the ground.
            EXPECT_EQ(im.At(1, im.height / 3), (Rgb{255, 255, 255})) << im.At(1, im.height / 3).Hex();
        }
        RunResult end = s.Finish();
        EXPECT_TRUE(end.Succeeded()) << end.Describe();
    }
}
