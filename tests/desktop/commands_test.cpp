// Menu commands on the virtual desktop, as a person uses them: the Options
// menu shows the statement window, statements typed there run with Enter,
// and File > Open (Ctrl+O) opens a table typed into the file dialog. What
// they did is read from the files the statements write.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/desktop/deskmenu.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class CommandsOnDesk : public ::testing::Test {
  protected:
    void SetUp() override {
        ORV_REQUIRE_DESK_TOOLS();
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        PrepareRunFolders(&options);
        work = options.workDir;
        ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), work));
        ASSERT_TRUE(desk.Launch(&app, {}, options, &why)) << why;
        frame = app.WaitForTitle("Orvane");
        ASSERT_NE(frame.id, 0u) << "no frame window\n" << app.Err();
        shot = desk.WaitForStill(frame.area, 300);
        band = MenuBarBand(shot);
        titles = MenuBarTitles(shot, band);
    }
    void TearDown() override {
        if (HasFailure() && desk.Ready())
            KeepShot(desk.Shot(),
                     "failed-commands-" +
                         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    bool FileAppears(const std::string& path) {
        return WaitUntil([&] { return !ReadTextFile(path).empty(); }, ScaledMs(15000));
    }
    // Options > Show (or Hide) Statement Window: the seventh title, then its
    // mnemonic. The frame changes where the window shows or hides.
    bool ShowStatementWindow() { return ToggleStatementWindow(&desk, frame, titles); }
    XDesk desk;
    RunOptions options;
    std::string work;
    DeskProgram app;
    WindowInfo frame;
    Image shot;
    Rect band;
    std::vector<Rect> titles;
};

TEST_F(CommandsOnDesk, StatementsTypedInTheStatementWindowRun) {
    ASSERT_GE(titles.size(), 9u) << "menu titles in " << band.Describe();
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(desk.Type("Open Table \"" + work + "/towns.tab\""));
    ASSERT_TRUE(desk.Key("Return"));
    // Ctrl+Enter starts a new line without running the one typed.
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Commit Table towns As \"" + work + "/typed.tab\""));
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(FileAppears(work + "/typed.tab")) << app.Err();
    // A statement that fails leaves the program and the window as they were.
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Frobnicate the tables"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Commit Table towns As \"" + work + "/after.tab\""));
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(FileAppears(work + "/after.tab")) << app.Err();
    // A query typed by hand: its rows are the selection.
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Select * From towns"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Commit Table Selection As \"" + work + "/picked.tab\""));
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(FileAppears(work + "/picked.tab")) << app.Err();
    // A map typed by hand opens over much of the document area.
    Image before = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Map From towns"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(WaitUntil([&] { return Changed(before, desk.Shot(frame.area)).w > frame.area.w / 2; },
                          ScaledMs(10000)))
        << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(CommandsOnDesk, FileOpenOpensTheTableTypedIntoTheDialog) {
    ASSERT_GE(titles.size(), 9u) << "menu titles in " << band.Describe();
    // The statement window first, so that it can tell what the dialog opened.
    ASSERT_TRUE(ShowStatementWindow());

    ASSERT_TRUE(desk.Key("o", kModCtrl));
    WindowInfo dialog = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.viewable && w.pid == app.Pid() && w.id != frame.id; },
        ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no file dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 300);
    ASSERT_TRUE(desk.Type(work + "/towns.tab"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(
        desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(10000)));
    desk.WaitForStill(frame.area, 300);

    // The table's map window now covers the statement window: hiding and
    // showing it again brings it to the front, with the table to save.
    // Shown again, it has the keyboard.
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(desk.Key("End", kModCtrl));
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Commit Table towns As \"" + work + "/opened.tab\""));
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(FileAppears(work + "/opened.tab")) << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(CommandsOnDesk, ASetMapTypedInTheStatementWindowRepaintsTheMap) {
    ASSERT_GE(titles.size(), 9u) << "menu titles in " << band.Describe();
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(desk.Type("Open Table \"" + work + "/towns.tab\""));
    ASSERT_TRUE(desk.Key("Return"));
    Image before = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Map From towns"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(WaitUntil([&] { return Changed(before, desk.Shot(frame.area)).w > frame.area.w / 2; },
                          ScaledMs(10000)))
        << app.Err();
    // The map covers the statement window: shown again, it has the keyboard.
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(desk.Key("End", kModCtrl));
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Set Map Zoom 20 Units \"mi\""));
    Image ready = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("Return"));
    // With no other action the map's towns change: the zoom is drawn by the
    // next paint. The map opens in the frame's top half, the statement window
    // in its bottom half, so the dark pixels of the top half tell.
    auto mapChanged = [&] {
        Image now = desk.Shot(frame.area);
        long n = 0;
        for (int y = 0; y < now.height / 2 && y < ready.height; ++y)
            for (int x = 0; x < now.width && x < ready.width; ++x) {
                bool darkNow = now.At(x, y).r < 60 && now.At(x, y).g < 60 && now.At(x, y).b < 60;
                bool darkBefore = ready.At(x, y).r < 60 && ready.At(x, y).g < 60 && ready.At(x, y).b < 60;
                if (darkNow != darkBefore) ++n;
            }
        return n > 200;
    };
    EXPECT_TRUE(WaitUntil(mapChanged, ScaledMs(5000))) << "the map did not repaint\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
