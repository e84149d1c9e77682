#pragma once
// A test on its own virtual desktop with fresh run folders for the program,
// the shape most desktop tests start from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

class DeskCase : public ::testing::Test {
  protected:
    DeskCase() = default;
    // A desktop of another size than the usual one.
    explicit DeskCase(const XDesk::Options& screen) : desk(screen) {}
    void SetUp() override {
        ORV_REQUIRE_DESK_TOOLS();
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        PrepareRunFolders(&options);
    }
    // True when SetUp skipped or failed, so a derived SetUp stops there.
    bool DeskNotReady() const { return IsSkipped() || HasFatalFailure(); }
    // The frame of a launch with `args`; its id is 0 when none came.
    WindowInfo LaunchFrame(DeskProgram* app, const std::vector<std::string>& args) {
        std::string why;
        EXPECT_TRUE(desk.Launch(app, args, options, &why)) << why;
        WindowInfo frame = app->WaitForTitle("Orvane");
        EXPECT_NE(frame.id, 0u) << "no frame window\n" << app->Err();
        // Mapped is not yet painted: a loaded machine shows the frame empty
        // (black all over) for a while. Its menu titles are the first thing a
        // person reads: dark text on the light menu bar.
        if (frame.id)
            desk.WaitForPicture(
                frame.area,
                [](const Image& now) {
                    const long ink = CountColour(now, Rgb{0, 0, 0}, Rect{0, 0, now.width, 30}, 60);
                    return ink > 60 && ink < static_cast<long>(now.width) * 30 / 4;
                },
                ScaledMs(10000));
        return frame;
    }
    // The example tables copied into the work folder, and there the workspace
    // `name` of the statements `body`.
    bool WriteExampleWorkspace(const std::string& name, const std::string& body) {
        return CopyFolderFiles(OrvExamplesPath("data"), options.workDir) &&
               WriteTextFile(options.workDir + "/" + name, std::string(kWorkspaceHeader) + body);
    }
    // Waits for a map of the example towns in the frame: their black dots
    // below the menus and pads. False when it did not come.
    bool WaitForTownsDrawn(const WindowInfo& frame) {
        bool drawn = false;
        desk.WaitForPicture(
            frame.area,
            [](const Image& now) {
                return CountColour(now, Rgb{0, 0, 0}, Rect{0, 120, now.width, now.height - 160}, 60) > 100;
            },
            ScaledMs(10000), &drawn);
        return drawn;
    }
    // Ctrl+L's Layer Control, its Add with the chooser's first table (shown
    // to KeepShot as `chooserShot`) and OK: the map that has the keyboard
    // gains the table. A fatal failure when a dialog does not come or go.
    void AddTableByLayerControl(DeskProgram& app, const std::string& chooserShot) {
        ASSERT_TRUE(desk.Key("ctrl+l"));
        WindowInfo control = app.WaitForTitle("Layer Control");
        ASSERT_NE(control.id, 0u) << "no Layer Control\n" << app.Err();
        desk.WaitForStill(control.area, 200);
        // Add: the chooser comes with its first table chosen, which OK takes.
        ASSERT_TRUE(desk.Key("alt+a"));
        WindowInfo chooser = app.WaitForTitle("Choose Table");
        ASSERT_NE(chooser.id, 0u) << "Add showed no table chooser\n" << app.Err();
        KeepShot(desk.WaitForStill(chooser.area, 200), chooserShot);
        ASSERT_TRUE(desk.Key("Return"));
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == chooser.id; }));
        desk.WaitForStill(control.area, 200);
        ASSERT_TRUE(desk.Key("Return"));
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == control.id; }));
    }
    // The screen as it stood when a check failed, for a look (ORV_SHOT_DIR).
    void KeepShotOfFailure(const std::string& prefix) {
        if (HasFailure() && desk.Ready())
            KeepShot(desk.Shot(),
                     prefix + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    XDesk desk;
    RunOptions options;
};
