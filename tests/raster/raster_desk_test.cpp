// GeoTIFFs in the shown program: a statement file registers one and shows it
// grey in a map window of the frame; File > Save Workspace keeps the layer's
// display settings, and the saved workspace run again draws it grey too.
// File > Open of another, typed into the dialog, registers it from its tags
// and shows it in a map. Table > Raster > Adjust Image Styles greys a
// picture on the map while its box is ticked, keeps it in the table's
// definition on OK, and puts it back on Cancel.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/raster/rasterdesk.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

std::string Listing(const std::string& dir) {
    std::string out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out += e.path().filename().string() + "\n";
    return out;
}

class RasterOnDesk : public DeskCase {};

TEST_F(RasterOnDesk, ImageStylesChangeThePictureOnTheMap) {
    if (DeskNotReady()) return;
    if (!RasterDeskFixtures(options.workDir)) {
        if (OrvToolsRequired()) FAIL() << "python3-tifffile is missing";
        GTEST_SKIP() << "python3-tifffile is missing";
    }
    ASSERT_TRUE(WriteTextFile(options.workDir + "/styles.kws",
                              std::string(kWorkspaceHeader) +
                                  "Register Table \"utm.tif\" Type \"RASTER\" Into \"utm.tab\"\n"
                                  "Open Table \"utm.tab\" As Utm\nMap From Utm\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/styles.kws"});
    ASSERT_NE(frame.id, 0u);
    const Rgb kRed{220, 30, 30};
    auto coloured = [&](const Image& im) { return CountColour(im, kRed, im.Bounds(), 2) > 1000; };
    auto grey = [&](const Image& im) {
        return RasterDeskGreyPixels(im, im.Bounds()) > 2000 && !coloured(im);
    };
    bool shown = false;
    desk.WaitForPicture(frame.area, coloured, ScaledMs(20000), &shown);
    ASSERT_TRUE(shown) << "no picture in the frame\n" << app.Err();
    desk.WaitForStill(frame.area, 500);
    const long pid = app.Pid();
    // Table by its title, Raster > Adjust Image Styles by the menus' keys; the grey box
    // ticked by its mnemonic; the map checked while the box is open.
    auto styles = [&](const std::function<bool(const Image&)>& meanwhile, const char* close) {
        const WindowInfo dialog = RasterDeskOpenImageStyles(desk, frame, pid);
        if (!dialog.id) KeepShot(desk.Shot(), "imgstyles-none");
        ASSERT_NE(dialog.id, 0u) << "no image styles\n" << app.Err();
        desk.WaitForStill(dialog.area, 300);
        desk.Activate(dialog.id);
        ASSERT_TRUE(desk.Key("alt+g"));
        bool changed = false;
        const Image now = desk.WaitForPicture(frame.area, meanwhile, ScaledMs(15000), &changed);
        KeepShot(now, std::string("imgstyles-") + close);
        EXPECT_TRUE(changed) << close << "\n" << app.Err();
        desk.Activate(dialog.id);
        ASSERT_TRUE(desk.Key(close));
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    };
    const std::string tab = options.workDir + "/utm.tab";
    styles(grey, "Return");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitUntil([&] { return ReadTextFile(tab).find("RasterStyle 3 1") != std::string::npos; },
                          ScaledMs(10000)))
        << ReadTextFile(tab);
    // Ticked off and cancelled: the colours show meanwhile, the grey comes back.
    styles(coloured, "Escape");
    if (HasFatalFailure()) return;
    bool back = false;
    desk.WaitForPicture(frame.area, grey, ScaledMs(15000), &back);
    EXPECT_TRUE(back) << app.Err();
    EXPECT_NE(ReadTextFile(tab).find("RasterStyle 3 1"), std::string::npos) << ReadTextFile(tab);
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The image styles window's swatch shows the transparent colour as the
// raster engine adjusts it with the picture's brightness: the blue quarter's
// (40, 60, 210) made 40 % brighter, (142, 162, 255). The preview draws that
// quarter transparent, so the raw blue shows nowhere in the window.
TEST_F(RasterOnDesk, TheSwatchShowsTheTransparentColourAsTheEngineAdjustsIt) {
    if (DeskNotReady()) return;
    if (!RasterDeskFixtures(options.workDir)) {
        if (OrvToolsRequired()) FAIL() << "python3-tifffile is missing";
        GTEST_SKIP() << "python3-tifffile is missing";
    }
    // The table's own styles: brightness 70, the blue transparent.
    const std::uint32_t blue = (40u << 16) | (60u << 8) | 210u;
    ASSERT_TRUE(WriteTextFile(options.workDir + "/utm.tab",
                              "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n"
                              "  File \"utm.tif\"\n  Type \"RASTER\"\n"
                              "  (500000,5000000) (0,0) Label \"Point 1\",\n"
                              "  (502000,5000000) (200,0) Label \"Point 2\",\n"
                              "  (500000,4999000) (0,100) Label \"Point 3\",\n"
                              "  (502000,4999000) (200,100) Label \"Point 4\"\n"
                              "  CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0\n"
                              "  Units \"m\"\n  RasterStyle 1 70\n  RasterStyle 4 1\n  RasterStyle 7 " +
                                  std::to_string(blue) + "\n"));
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/swatch.kws",
                      std::string(kWorkspaceHeader) + "Open Table \"utm.tab\" As Utm\nMap From Utm\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/swatch.kws"});
    ASSERT_NE(frame.id, 0u);
    const Rgb kBrightRed{255, 132, 132};
    bool shown = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountColour(im, kBrightRed, im.Bounds(), 3) > 1000; },
        ScaledMs(20000), &shown);
    ASSERT_TRUE(shown) << "no brightened picture in the frame\n" << app.Err();
    desk.WaitForStill(frame.area, 500);
    const WindowInfo dialog = RasterDeskOpenImageStyles(desk, frame, app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no image styles\n" << app.Err();
    const Rgb kAdjusted{142, 162, 255}, kRaw{40, 60, 210};
    bool adjusted = false;
    const Image now = desk.WaitForPicture(
        dialog.area, [&](const Image& im) { return CountColour(im, kAdjusted, im.Bounds(), 3) > 100; },
        ScaledMs(10000), &adjusted);
    KeepShot(now, "imgstyles-swatch");
    EXPECT_TRUE(adjusted) << "the swatch does not show the adjusted colour\n" << app.Err();
    EXPECT_LT(CountColour(now, kRaw, now.Bounds(), 3), 20) << "the swatch shows the colour unadjusted";

    // Pick Colour, then a click on the preview's red quarter: red becomes the
    // transparent colour (the swatch shows it brightened, the quarter goes
    // grey) and the blue quarter shows again.
    const Rect red = BoxOf(now, kBrightRed, now.Bounds(), 3);
    ASSERT_GT(red.w * red.h, 5000) << "no red quarter in the preview";
    desk.Activate(dialog.id);
    ASSERT_TRUE(desk.Key("alt+p"));
    desk.WaitForStill(dialog.area, 300);
    desk.Click(dialog.area.x + red.CenterX(), dialog.area.y + red.CenterY());
    bool picked = false;
    const Image after = desk.WaitForPicture(
        dialog.area,
        [&](const Image& im) {
            const long reds = CountColour(im, kBrightRed, im.Bounds(), 3);
            return reds > 100 && reds < 5000 && CountColour(im, kAdjusted, im.Bounds(), 3) > 5000;
        },
        ScaledMs(10000), &picked);
    KeepShot(after, "imgstyles-picked");
    EXPECT_TRUE(picked) << "the click did not pick red\n" << app.Err();
    desk.Activate(dialog.id);
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The image styles window keeps the rest of the program from the user while
// it is open: the frame's menus are greyed until it closes.
TEST_F(RasterOnDesk, TheImageStylesWindowHoldsTheFrameUntilItCloses) {
    if (DeskNotReady()) return;
    if (!RasterDeskFixtures(options.workDir)) {
        if (OrvToolsRequired()) FAIL() << "python3-tifffile is missing";
        GTEST_SKIP() << "python3-tifffile is missing";
    }
    ASSERT_TRUE(WriteTextFile(options.workDir + "/again.kws",
                              std::string(kWorkspaceHeader) +
                                  "Register Table \"utm.tif\" Type \"RASTER\" Into \"utm.tab\"\n"
                                  "Open Table \"utm.tab\" As Utm\nMap From Utm\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/again.kws"});
    ASSERT_NE(frame.id, 0u);
    const Rgb kRed{220, 30, 30};
    bool shown = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountColour(im, kRed, im.Bounds(), 2) > 1000; },
        ScaledMs(20000), &shown);
    ASSERT_TRUE(shown) << "no picture in the frame\n" << app.Err();
    desk.WaitForStill(frame.area, 500);
    const long pid = app.Pid();
    // Dark pixels of the menu titles: black while the menus can be used, grey while they cannot.
    auto menuInk = [&](const Image& im) {
        const Rect band = MenuBarBand(im);
        return band.Empty() ? -1L : CountColour(im, Rgb{0, 0, 0}, band, 40);
    };
    const long before = menuInk(desk.WaitForStill(frame.area, 300));
    ASSERT_GT(before, 50) << "no menu titles";
    const WindowInfo first = RasterDeskOpenImageStyles(desk, frame, pid);
    ASSERT_NE(first.id, 0u) << "no image styles\n" << app.Err();
    desk.WaitForStill(first.area, 300);
    bool held = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& im) { return menuInk(im) >= 0 && menuInk(im) * 4 < before; },
        ScaledMs(10000), &held);
    EXPECT_TRUE(held) << "the frame's menus stay usable";
    desk.Activate(first.id);
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == first.id; })) << app.Err();
    bool back = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& im) { return menuInk(im) * 4 > before * 3; }, ScaledMs(10000), &back);
    EXPECT_TRUE(back) << "the frame's menus stay greyed";
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(RasterOnDesk, AGreyGeoTiffSurvivesTheSavedWorkspace) {
    if (DeskNotReady()) return;
    if (!RasterDeskFixtures(options.workDir)) {
        if (OrvToolsRequired()) FAIL() << "python3-tifffile is missing";
        GTEST_SKIP() << "python3-tifffile is missing";
    }
    ASSERT_TRUE(WriteTextFile(options.workDir + "/start.kws",
                              std::string(kWorkspaceHeader) +
                                  "Register Table \"utm.tif\" Type \"RASTER\" Into \"utm.tab\"\n"
                                  "Open Table \"utm.tab\" As Utm\nMap From Utm\n"
                                  "Set Map Layer 1 Grayscale On Brightness 60\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/start.kws"});
    ASSERT_NE(frame.id, 0u);
    bool grey = false;
    Image shown = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return RasterDeskGreyPixels(im, im.Bounds()) > 2000; },
        ScaledMs(20000), &grey);
    KeepShot(shown, "raster-grey");
    ASSERT_TRUE(grey) << "no grey picture in the frame\n" << app.Err();
    // File, Save Workspace, by the menu's keys, once the frame has settled
    // (the message window opens after the start-up file); a menu that closed
    // before it took the key is opened again, as a person would.
    desk.WaitForStill(frame.area, 500);
    const long pid = app.Pid();
    WindowInfo save;
    for (int attempt = 0; attempt < 3 && !save.id; ++attempt) {
        desk.Activate(frame.id);
        desk.Key("alt+f");
        if (!WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000))) continue;
        const std::vector<WindowInfo> popups = desk.Popups();
        if (!popups.empty()) desk.WaitForStill(popups.back().area, 200);
        desk.Key("w");
        save = desk.WaitForWindow(
            [&](const WindowInfo& w) {
                return w.pid == pid && w.id != frame.id && !w.overrideRedirect && w.area.w > 200;
            },
            ScaledMs(5000));
    }
    if (!save.id) KeepShot(desk.Shot(), "raster-no-save-dialog");
    ASSERT_NE(save.id, 0u) << "no save dialog\n" << app.Err();
    desk.Activate(save.id);
    const std::string saved = options.workDir + "/saved.kws";
    desk.Key("a", kModCtrl);
    desk.Type(saved);
    desk.Key("Return");
    const bool written = WaitUntil(
        [&] { return ReadTextFile(saved).find("    grayscale on\n") != std::string::npos; }, ScaledMs(10000));
    if (!written) KeepShot(desk.Shot(), "raster-not-saved");
    ASSERT_TRUE(written) << ReadTextFile(saved) << Listing(options.workDir) << app.Err();
    const std::string text = ReadTextFile(saved);
    EXPECT_NE(text.find("\n    brightness 60\n"), std::string::npos) << text;
    // File > Open (Ctrl+O) of a GeoTIFF typed into the dialog: registered
    // beside itself from its own tags and shown in a map of its own.
    desk.Activate(frame.id);
    ASSERT_TRUE(desk.Key("o", kModCtrl));
    WindowInfo dialog = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.viewable && w.pid == pid && w.id != frame.id; }, ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no file dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 300);
    ASSERT_TRUE(desk.Type(options.workDir + "/geo.tif"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return ReadTextFile(options.workDir + "/geo.tab").find("(16,46) (60,40)") != std::string::npos;
        },
        ScaledMs(10000)))
        << Listing(options.workDir) << app.Err();
    bool red = false;
    Image opened = desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            return CountColour(im, Rgb{220, 30, 30}, im.Bounds(), 2) > 1000;
        },
        ScaledMs(20000), &red);
    KeepShot(opened, "raster-opened");
    EXPECT_TRUE(red) << "the opened GeoTIFF is not shown\n" << app.Err();
    app.Close();
    // The message window's lines need a display: the map's part runs again
    // without one, and draws the picture grey.
    const std::size_t open = text.find("Open Table"), map = text.find("Map From Utm");
    ASSERT_TRUE(open != std::string::npos && map != std::string::npos) << text;
    const std::string mapPart = std::string(kWorkspaceHeader) +
                                text.substr(open, text.find('\n', open) + 1 - open) + text.substr(map);
    ASSERT_TRUE(WriteTextFile(saved, mapPart));
    RunOptions again;
    again.workDir = options.workDir;
    PrepareRunFolders(&again);
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) + "Run Application \"" + saved +
                          "\"\nSave Window FrontWindow() As \"again.png\" Type \"PNG\" Width 4 Units "
                          "\"in\" Height 2 Units \"in\" Resolution 100\n",
                      again, "again.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe() << text;
    Image im;
    ASSERT_TRUE(im.LoadPng(options.workDir + "/again.png"));
    EXPECT_GT(RasterDeskGreyPixels(im, im.Bounds()), 2000);
}

}  // namespace
