// The display options of a raster or web map layer in Map > Layer Control:
// Image... opens the image styles window over the layer's picture, which shows
// the changes while it is open (a raster's on the map too); when it closes the
// picture gets its own settings back, and what OK kept there goes to the layer
// with the Layer Control's OK, leaving a raster table's own settings alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/raster/rasterdesk.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/mapserver.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"
#include "tests/wms/wmsdesk.h"

namespace {

// The picture of a map with the one layer `layer` (workspace `workspace`),
// whose colours include `ink`: Map > Layer Control, the layer's Display...,
// Style Override on and Image...; the grey box ticked in the image styles
// window greys the map while it is open; Escape, then the same with OK, each
// giving the picture its colours back; OK and OK, and the layer draws grey.
class LayerImageOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("layerimage-"); }
    // onMap: the map shows the window's settings while it is open, else only the window's preview does.
    void AdjustThroughDisplayOptions(const std::string& workspace, const char* layer, Rgb ink, int tolerance,
                                     bool onMap);
};

void LayerImageOnDesk::AdjustThroughDisplayOptions(const std::string& workspace, const char* layer, Rgb ink,
                                                   int tolerance, bool onMap) {
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/" + workspace});
    ASSERT_NE(frame.id, 0u);
    auto coloured = [&](const Image& im) { return CountColour(im, ink, im.Bounds(), tolerance) > 1000; };
    auto grey = [&](const Image& im) {
        return RasterDeskGreyPixels(im, im.Bounds()) > 2000 && !coloured(im);
    };
    bool shown = false;
    const Image first = desk.WaitForPicture(frame.area, coloured, ScaledMs(20000), &shown);
    ASSERT_TRUE(shown) << "no picture in the frame\n" << app.Err();
    desk.WaitForStill(frame.area, 500);
    // A click on the picture gives the map the keyboard; Map > Layer Control by the mnemonics.
    const Rect red = BoxOf(first, ink, {}, tolerance);
    ASSERT_FALSE(red.Empty());
    desk.Click(frame.area.x + red.CenterX(), frame.area.y + red.CenterY());
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+m"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Map menu";
    ASSERT_TRUE(desk.Key("l"));
    WindowInfo control = desk.WaitForTitle("Layer Control", app.Pid());
    ASSERT_NE(control.id, 0u) << "no Layer Control\n" << app.Err();
    KeepShot(desk.WaitForStill(control.area, 300), "layerimage-control");
    desk.Activate(control.id);
    // Display... on the bottom row: 144..190 by 156..170 of 290 by 174 units.
    desk.Click(control.area.x + control.area.w * 167 / 290, control.area.y + control.area.h * 163 / 174);
    WindowInfo display =
        desk.WaitForTitle(std::string(layer) + " Display Options", app.Pid(), ScaledMs(10000));
    ASSERT_NE(display.id, 0u) << "no display options of the picture\n" << app.Err();
    desk.WaitForStill(display.area, 300);
    desk.Activate(display.id);
    ASSERT_TRUE(WaitUntil([&] { return desk.FocusWindow() == display.id; }, ScaledMs(5000)));
    // Style Override on, then Image...: the image styles window over the picture.
    // Its grey box by the mnemonic, the map checked while it is open; then closed with `close`.
    auto styles = [&](const char* close) {
        ASSERT_TRUE(desk.Key("alt+i"));
        WindowInfo window = desk.WaitForTitle("Image Styles", app.Pid(), ScaledMs(10000));
        if (!window.id) KeepShot(desk.Shot(), "layerimage-no-styles");
        ASSERT_NE(window.id, 0u) << "no image styles window\n" << app.Err();
        desk.WaitForStill(window.area, 300);
        desk.Activate(window.id);
        ASSERT_TRUE(WaitUntil([&] { return desk.FocusWindow() == window.id; }, ScaledMs(5000)));
        ASSERT_TRUE(desk.Key("alt+g"));
        bool greyed = false;
        const Image now = desk.WaitForPicture(onMap ? frame.area : desk.Info(window.id).area, grey,
                                              ScaledMs(15000), &greyed);
        KeepShot(now, std::string("layerimage-meanwhile-") + close);
        EXPECT_TRUE(greyed) << "the map does not show the change meanwhile\n" << app.Err();
        ASSERT_TRUE(desk.Key(close));
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == window.id; }));
        // The picture's own settings are back on the map.
        bool back = false;
        desk.WaitForPicture(frame.area, coloured, ScaledMs(15000), &back);
        EXPECT_TRUE(back) << "the picture kept the window's settings after " << close << "\n" << app.Err();
        desk.Activate(display.id);
        ASSERT_TRUE(WaitUntil([&] { return desk.FocusWindow() == display.id; }, ScaledMs(5000)));
    };
    ASSERT_TRUE(desk.Key("alt+o"));
    desk.WaitForStill(display.area, 300);
    styles("Escape");
    if (HasFatalFailure()) return;
    styles("Return");
    if (HasFatalFailure()) return;
    // OK in the display options, OK in the Layer Control: the layer draws grey.
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == display.id; })) << app.Err();
    desk.WaitForStill(control.area, 300);
    desk.Activate(control.id);
    ASSERT_TRUE(WaitUntil([&] { return desk.FocusWindow() == control.id; }, ScaledMs(5000)));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == control.id; })) << app.Err();
    bool greyLayer = false;
    const Image after = desk.WaitForPicture(frame.area, grey, ScaledMs(15000), &greyLayer);
    KeepShot(after, "layerimage-after");
    EXPECT_TRUE(greyLayer) << "the layer did not take the grey\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(LayerImageOnDesk, TheDisplayOptionsAdjustTheLayersPictureAndNotTheTables) {
    if (DeskNotReady()) return;
    if (!RasterDeskFixtures(options.workDir)) {
        if (OrvToolsRequired()) FAIL() << "python3-tifffile is missing";
        GTEST_SKIP() << "python3-tifffile is missing";
    }
    ASSERT_TRUE(WriteTextFile(options.workDir + "/layer.kws",
                              std::string(kWorkspaceHeader) +
                                  "Register Table \"utm.tif\" Type \"RASTER\" Into \"utm.tab\"\n"
                                  "Open Table \"utm.tab\" As Utm\nMap From Utm\n"));
    AdjustThroughDisplayOptions("layer.kws", "Utm", Rgb{220, 30, 30}, 2, true);
    if (HasFatalFailure()) return;
    // The table's own display settings were left alone.
    EXPECT_EQ(ReadTextFile(options.workDir + "/utm.tab").find("RasterStyle 3 1"), std::string::npos)
        << ReadTextFile(options.workDir + "/utm.tab");
}

// A web map layer: the window works on the picture the map fetched for it.
TEST_F(LayerImageOnDesk, TheDisplayOptionsAdjustAWebMapLayersPicture) {
    ORV_REQUIRE_MAP_SERVER();
    if (DeskNotReady()) return;
    TestMapServer server;
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    ASSERT_TRUE(WriteTextFile(options.workDir + "/wms.xml", WmsDefinition(server)));
    ASSERT_TRUE(WriteTextFile(options.workDir + "/web.kws",
                              std::string(kWorkspaceHeader) +
                                  "Register Table \"wms.xml\" Type \"WMS\" CoordSys Earth Projection 1, 104 "
                                  "Into \"web.TAB\"\nOpen Table \"web.TAB\" As Web\nMap From Web\n"));
    AdjustThroughDisplayOptions("web.kws", "Web", Rgb{200, 60, 60}, 40, false);
}

}  // namespace
