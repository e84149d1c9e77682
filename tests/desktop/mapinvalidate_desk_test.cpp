// A map drawn through its off-screen picture shows an object that moves: the
// area the table reports changed is drawn again, not copied from the old
// picture.
#include <gtest/gtest.h>

#include <string>

#include "tests/desktop/mappixels.h"
#include "tests/support/busrun.h"
#include "tests/support/deskbus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

TEST(MapInvalidateDesk, AnObjectMovedByUpdateIsDrawnWhereItWent) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string dir = o.workDir;
    // A red square in the west, a blue one in the east that keeps the map's extent.
    ASSERT_TRUE(WriteTextFile(
        dir + "/squares.kws",
        std::string(kWorkspaceHeader) + "Create Table Squares (N Integer) File \"" + dir +
            "/squares.tab\"\n"
            "Create Map For Squares CoordSys Earth Projection 1, 104\n"
            "Set CoordSys Earth Projection 1, 104\n"
            "Dim r As Object\n"
            "Create Rect Into Variable r (0, 0) (10, 10) Pen (1, 2, 16711680) Brush (2, 16711680, 16711680)\n"
            "Insert Into Squares (N, Obj) Values (1, r)\n"
            "Create Rect Into Variable r (40, 0) (50, 10) Pen (1, 2, 255) Brush (2, 255, 255)\n"
            "Insert Into Squares (N, Obj) Values (2, r)\nCommit Table Squares\n"
            "Map From Squares\nSet Window FrontWindow() Width 5 Height 2 Units \"in\"\n"));
    XDesk desk;
    AutomationSession s(o);
    std::string why;
    const WindowInfo frame = ShowOnDesk(&desk, &s, &why);
    ASSERT_NE(frame.id, 0u) << why;
    BusAnswer ran = s.Do("Run Application \"" + dir + "/squares.kws\"");
    ASSERT_TRUE(ran.ok) << ran.Describe() << "\n" << s.Program().Err();
    const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255};
    bool shown = false;
    desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            return CountColour(im, kRed, {}, 40) > 200 && CountColour(im, kBlue, {}, 40) > 200;
        },
        ScaledMs(20000), &shown);
    ASSERT_TRUE(shown) << "the squares are not shown\n" << s.Program().Err();
    const Image before = desk.WaitForStill(frame.area, 500);
    const Rect red = BoxOf(before, kRed, {}, 40), blue = BoxOf(before, kBlue, {}, 40);
    ASSERT_FALSE(red.Empty() || blue.Empty());
    ASSERT_LT(red.Right(), blue.x);

    // The red square goes 20 degrees east, half way to the blue one.
    BusAnswer moved = s.Do("Update Squares Set Obj = Offset(Obj, 0, 20, \"degree\") Where RowID = 1");
    ASSERT_TRUE(moved.ok) << moved.Describe() << "\n" << s.Program().Err();
    bool redrawn = false;
    Rect now{};
    desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            now = BoxOf(im, kRed, {}, 40);
            return !now.Empty() && now.x > red.Right() && now.Right() < blue.x;
        },
        ScaledMs(10000), &redrawn);
    KeepShot(desk.Shot(), "map-object-moved");
    EXPECT_TRUE(redrawn) << "the red square was at " << red.x << ".." << red.Right() << ", now " << now.x
                         << ".." << now.Right() << "\n"
                         << s.Program().Err();
    s.Finish();
}

}  // namespace
