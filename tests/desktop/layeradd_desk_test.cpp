// Building a map from the open tables through the dialogs: the towns in a
// map and the coastline open as a shapefile table beside it. Layer Control's
// Add offers the coastline, the one open table the map lacks, and once it is
// chosen the map draws the land under the towns; Window > New Map Window asks
// which of the open tables to map.
#include <gtest/gtest.h>

#include <string>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class LayerAddOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-layeradd-"); }

    // The towns mapped in the British National Grid, the land open beside them.
    void Start() {
        ASSERT_TRUE(WriteExampleWorkspace(
            "towns.kws",
            "Register Table \"/usr/share/cartopy/data/shapefiles/gshhs/c/GSHHS_c_L1.shp\" Type SHAPEFILE "
            "CoordSys Earth Projection 1, 104 PersistentCache Off Into \"land.tab\"\n"
            "Open Table \"land.tab\" As Land\n"
            "Open Table \"towns.tab\" As Towns\n"
            "Map From Towns Position (0.2, 0.2) Width 6 Height 6 Units \"in\"\n"
            "Set Map CoordSys Earth Projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, -100000\n"
            "Set Map Center (-4.0, 55.0) Zoom 1650 Units \"km\"\n"));
        frame = LaunchFrame(&app, {"towns.kws"});
        ASSERT_NE(frame.id, 0u);
        desk.Activate(frame.id);
        bool drawn = false;
        before = desk.WaitForPicture(
            frame.area,
            [&](const Image& now) {
                return CountColour(now, Rgb{0, 0, 0}, MapOf(now), 40) > 100;
            },
            ScaledMs(15000), &drawn);
        ASSERT_TRUE(drawn) << "no towns on screen\n" << app.Err();
        before = desk.WaitForStill(frame.area, 300);
        map = MapOf(before);
    }
    // The map window's picture: from the first row of the frame with a long
    // white run, as wide as the run and down its white left edge.
    static Rect MapOf(const Image& i) {
        for (int y = 40; y < i.height / 2; ++y) {
            int run = 0;
            for (int x = 0; x < i.width; ++x) {
                run = i.At(x, y).Near(Rgb{255, 255, 255}, 2) ? run + 1 : 0;
                if (run < 200 || (x + 1 < i.width && i.At(x + 1, y).Near(Rgb{255, 255, 255}, 2))) continue;
                const int left = x - run + 1;
                int bottom = y;
                while (bottom + 1 < i.height && i.At(left, bottom + 1).Near(Rgb{255, 255, 255}, 2)) ++bottom;
                return Rect{left, y, run, bottom - y + 1};
            }
        }
        return Rect{0, 40, i.width, i.height / 2};
    }
    DeskProgram app;
    WindowInfo frame;
    Image before;
    Rect map;
};

TEST_F(LayerAddOnDesk, AddOffersTheOpenTableTheMapLacks) {
    Start();
    if (HasFatalFailure()) return;
    // A click on a blank corner of the map gives it the keyboard; Ctrl+L opens Layer Control.
    desk.Click(frame.area.x + map.x + 4, frame.area.y + map.y + 4);
    before = desk.WaitForStill(frame.area, 300);
    ASSERT_NO_FATAL_FAILURE(AddTableByLayerControl(app, "layeradd-chooser"));
    // The coast is drawn in dark lines around the towns, once the dialogs
    // are gone from over the map (nothing but white and dark there).
    const long towns = CountColour(before, Rgb{0, 0, 0}, map, 60);
    auto coast = [&](const Image& now) {
        const long dark = CountColour(now, Rgb{0, 0, 0}, map, 60),
                   white = CountColour(now, Rgb{255, 255, 255}, map, 30);
        return dark > towns + 1000 && map.w * map.h - dark - white < map.w * map.h / 40;
    };
    bool land = false;
    Image after = desk.WaitForPicture(frame.area, coast, ScaledMs(15000), &land);
    KeepShot(after, "layeradd-after");
    EXPECT_TRUE(land) << "the map did not gain the land: " << CountColour(after, Rgb{0, 0, 0}, map, 60)
                      << " dark pixels, " << towns << " before, of " << map.Describe() << " white "
                      << CountColour(after, Rgb{255, 255, 255}, map, 30) << "\n"
                      << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(LayerAddOnDesk, NewMapWindowAsksWhichTable) {
    Start();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(DropMenuByKey(
        desk, [&] { desk.Click(frame.area.x + map.x + 4, frame.area.y + map.y + 4); }, "alt+w"))
        << "no Window menu";
    ASSERT_TRUE(desk.Key("m"));
    WindowInfo ask = app.WaitForTitle("New Map Window");
    EXPECT_NE(ask.id, 0u) << "New Map Window mapped a table without asking\n" << app.Err();
    if (ask.id) {
        desk.WaitForStill(ask.area, 200);
        ASSERT_TRUE(desk.Key("Escape"));
        EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == ask.id; }));
    }
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
