// Window > More Windows with more windows than the Window menu lists: eleven
// maps stacked at one place, the tenth of a magenta patch and the others of
// a green one. The menu lists the first nine; its last item opens the list
// of every window, and the tenth chosen there comes to the front.
#include <gtest/gtest.h>

#include <string>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/xdesk.h"

namespace {

constexpr Rgb kListGreen{0, 255, 0};

class WindowListOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-windowlist-"); }
};

TEST_F(WindowListOnDesk, MoreWindowsBringsAWindowPastTheNinthToTheFront) {
    const std::string square = " 1 4 (10, 10) (90, 10) (90, 90) (10, 90) Brush ";
    std::string ws = std::string(kWorkspaceHeader) +
                     "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                     "Dim o As Object\n"
                     "Create Table Patch (Name Char(10)) File \"patch.tab\"\n"
                     "Create Map For Patch CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                     "Create Region Into Variable o" +
                     square +
                     "(2, 16711935, 16711935)\n"
                     "Insert Into Patch (Name, Obj) Values (\"p\", o)\n"
                     "Commit Table Patch\n"
                     "Create Table Lawn (Name Char(10)) File \"lawn.tab\"\n"
                     "Create Map For Lawn CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                     "Create Region Into Variable o" +
                     square +
                     "(2, 65280, 65280)\n"
                     "Insert Into Lawn (Name, Obj) Values (\"l\", o)\n"
                     "Commit Table Lawn\n";
    const std::string place = " Position (0.5, 0.5) Width 4 Height 3 Units \"in\"\n";
    for (int i = 0; i < 9; ++i) ws += "Map From Lawn" + place;
    ws += "Map From Patch" + place + "Map From Lawn" + place;
    ASSERT_TRUE(WriteTextFile(options.workDir + "/maps.kws", ws));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/maps.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    bool shown = false;
    desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kListGreen, {}, 8) > 20000; }, ScaledMs(20000),
        &shown);
    ASSERT_TRUE(shown) << "no green map in front\n" << app.Err();
    ASSERT_EQ(CountColour(desk.WaitForStill(frame.area, 300), kMagenta, {}, 8), 0)
        << "the magenta map is not covered";

    // The Window menu's last item, More Windows (Up from the top wraps to it).
    ASSERT_TRUE(DropMenuByKey(
        desk, [&] { desk.Activate(frame.id); }, "alt+w"))
        << "no Window menu";
    ASSERT_TRUE(desk.Key("Up"));
    ASSERT_TRUE(desk.Key("Return"));
    WindowInfo list = app.WaitForTitle("Windows");
    ASSERT_NE(list.id, 0u) << "More Windows showed no list\n" << app.Err();
    const Image opened = desk.WaitForStill(list.area, 200);
    KeepShot(opened, "windowlist-dialog");
    // The front map, the eleventh, is chosen: Up chooses the tenth, the magenta map; OK.
    ASSERT_TRUE(desk.Key("Up"));
    ASSERT_TRUE(
        WaitUntil([&] { return CountDiffering(desk.Shot(list.area), opened, {}, 40) > 50; }, ScaledMs(5000)))
        << "the tenth line was not chosen";
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == list.id; }))
        << "the list stayed";
    Image after = desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 20000; }, ScaledMs(10000),
        &shown);
    KeepShot(after, "windowlist-after");
    EXPECT_TRUE(shown) << "the tenth map did not come to the front\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
