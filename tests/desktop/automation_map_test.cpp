// Map windows under `orvanepro -Automation`, driven through Do and read back
// through Eval as another program would: the window statements reach the map
// a Map From made, from Do and from a workspace the server runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/support/busrun.h"

namespace {

double Number(const BusAnswer& a) {
    return std::atof(a.Text().c_str());
}

TEST(AutomationMap, SetMapZoomCenterAndLayerLabelReadBackThroughEval) {
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions o;
    PrepareRunFolders(&o);
    std::string data = o.folder + "/data";
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), data));
    AutomationSession s(o);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;

    ASSERT_TRUE(s.Do("Open Table \"" + data + "/towns.tab\"").ok) << s.Program().Err();
    BusAnswer map = s.Do("Map From Towns");
    ASSERT_TRUE(map.ok) << map.Describe() << "\n" << s.Program().Err();
    BusAnswer front = s.Eval("FrontWindow()");
    ASSERT_TRUE(front.ok) << front.Describe();
    const std::string id = front.Text();
    ASSERT_NE(std::atoi(id.c_str()), 0) << id;
    EXPECT_EQ(s.Eval("WindowInfo(" + id + ", 3)").Text(), "1") << "the front window is no map";

    // Zoom, in the session's distance units.
    ASSERT_TRUE(s.Do("Set Distance Units \"km\"").ok);
    BusAnswer zoom = s.Do("Set Map Window " + id + " Zoom 50 Units \"km\"");
    ASSERT_TRUE(zoom.ok) << zoom.Describe();
    EXPECT_NEAR(Number(s.Eval("MapperInfo(" + id + ", 1)")), 50, 0.01);

    // Centre, in the map's coordinates.
    BusAnswer centre = s.Do("Set Map Window " + id + " Center (-1.5, 52.25)");
    ASSERT_TRUE(centre.ok) << centre.Describe();
    EXPECT_NEAR(Number(s.Eval("MapperInfo(" + id + ", 3)")), -1.5, 1e-6);
    EXPECT_NEAR(Number(s.Eval("MapperInfo(" + id + ", 4)")), 52.25, 1e-6);

    // A layer's labels: the expression and automatic labelling.
    EXPECT_EQ(s.Eval("LayerInfo(" + id + ", 1, 28)").Text(), "F");
    BusAnswer label = s.Do("Set Map Window " + id + " Layer 1 Label With Name Auto On");
    ASSERT_TRUE(label.ok) << label.Describe();
    EXPECT_EQ(s.Eval("LayerInfo(" + id + ", 1, 28)").Text(), "T");
    EXPECT_EQ(s.Eval("LayerInfo(" + id + ", 1, 15)").Text(), "Name");

    // The window statements of any window kind reach it too.
    BusAnswer size = s.Do("Set Window " + id + " Width 5 Units \"in\"");
    EXPECT_TRUE(size.ok) << size.Describe();

    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
}

TEST(AutomationMap, AWorkspaceRunByTheServerSetsItsMap) {
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions o;
    PrepareRunFolders(&o);
    std::string data = o.folder + "/data";
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), data));
    std::string ws = o.folder + "/towns.kws";
    ASSERT_TRUE(WriteTextFile(ws, std::string(kWorkspaceHeader) + "Open Table \"" + data +
                                      "/towns.tab\"\n"
                                      "Map From Towns\n"
                                      "Set Map Zoom 40 Units \"km\" Distance Units \"km\"\n"
                                      "Set Map Layer 1 Label With Name Auto On\n"));
    AutomationSession s(o);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    BusAnswer run = s.Do("Run Application \"" + ws + "\"");
    ASSERT_TRUE(run.ok) << run.Describe() << "\n" << s.Program().Err();
    const std::string id = s.Eval("FrontWindow()").Text();
    ASSERT_NE(std::atoi(id.c_str()), 0) << id;
    ASSERT_TRUE(s.Do("Set Distance Units \"km\"").ok);
    EXPECT_NEAR(Number(s.Eval("MapperInfo(" + id + ", 1)")), 40, 0.01);
    EXPECT_EQ(s.Eval("LayerInfo(" + id + ", 1, 28)").Text(), "T");
    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
}

}  // namespace
