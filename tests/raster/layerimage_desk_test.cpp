// The display options of a raster layer in Map > Layer Control: Image...
// opens the image styles window over the picture, which shows the changes on
// the map while it is open; when it closes the picture gets its own settings
// back, and what OK kept there goes to the layer with the Layer Control's OK,
// leaving the table's own settings as they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/raster/rasterdesk.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class LayerImageOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("layerimage-"); }
};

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
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/layer.kws"});
    ASSERT_NE(frame.id, 0u);
    const Rgb kRed{220, 30, 30};
    auto coloured = [&](const Image& im) { return CountColour(im, kRed, im.Bounds(), 2) > 1000; };
    auto grey = [&](const Image& im) {
        return RasterDeskGreyPixels(im, im.Bounds()) > 2000 && !coloured(im);
    };
    bool shown = false;
    const Image first = desk.WaitForPicture(frame.area, coloured, ScaledMs(20000), &shown);
    ASSERT_TRUE(shown) << "no picture in the frame\n" << app.Err();
    desk.WaitForStill(frame.area, 500);
    // A click on the picture gives the map the keyboard; Map > Layer Control by the mnemonics.
    const Rect red = BoxOf(first, kRed, {}, 2);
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
    WindowInfo display = desk.WaitForTitle("Utm Display Options", app.Pid(), ScaledMs(10000));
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
        const Image now = desk.WaitForPicture(frame.area, grey, ScaledMs(15000), &greyed);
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
    // The table's own display settings were left alone.
    EXPECT_EQ(ReadTextFile(options.workDir + "/utm.tab").find("RasterStyle 3 1"), std::string::npos)
        << ReadTextFile(options.workDir + "/utm.tab");
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
