// The mouse wheel over a map zooms about the pointer: with the pointer on a
// square's corner, a notch away from the user doubles the square and a notch
// back halves it, and the corner stays under the pointer both times (in a
// plain system and in one of longitude and latitude, whose scale follows the
// view's latitude).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/xdesk.h"

namespace {

class WheelZoomOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-wheelzoom-"); }
};

TEST_F(WheelZoomOnDesk, TheWheelZoomsAboutThePointer) {
    const struct {
        const char* name;
        const char* coordSys;
        const char* square;
        const char* view;
    } cases[] = {
        {"plain", "NonEarth Units \"m\" Bounds (0, 0) (100, 100)", "(40, 40) (60, 40) (60, 60) (40, 60)",
         "Set Map Center (50, 50) Zoom 100 Units \"m\"\n"},
        {"longitude and latitude", "Earth Projection 1, 104", "(10, 50) (14, 50) (14, 54) (10, 54)",
         "Set Map Center (12, 52) Zoom 1500 Units \"km\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("wheel") + (c.name[0] == 'p' ? "1" : "2");
        ASSERT_TRUE(WriteTextFile(
            options.workDir + "/" + name + ".kws",
            std::string(kWorkspaceHeader) + "Set CoordSys " + c.coordSys + "\nCreate Table " + name +
                " (Name Char(10)) File \"" + name + ".tab\"\nCreate Map For " + name + " CoordSys " +
                c.coordSys + "\nDim o As Object\nCreate Region Into Variable o 1 4 " + c.square +
                " Brush (2, 16711935, 16711935)\nInsert Into " + name +
                " (Name, Obj) Values (\"p\", o)\nCommit Table " + name + "\nMap From " + name +
                " Position (0.5, 0.5) Width 6 Height 5 Units \"in\"\n" + c.view));
        DeskProgram app;
        WindowInfo frame = LaunchFrame(&app, {options.workDir + "/" + name + ".kws"});
        ASSERT_NE(frame.id, 0u);
        desk.Activate(frame.id);
        bool shown = false;
        Image before = desk.WaitForPicture(
            frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 1000; },
            ScaledMs(15000), &shown);
        ASSERT_TRUE(shown) << "no map\n" << app.Err();
        before = desk.WaitForStill(frame.area, 300);
        const Rect square = BoxOf(before, kMagenta, {}, 8);
        ASSERT_GT(square.w, 30);
        // The pointer on the square's top left corner.
        const int px = square.x, py = square.y;
        desk.Wheel(frame.area.x + px, frame.area.y + py, 1);
        Image in = desk.WaitForPicture(
            frame.area, [&](const Image& i) { return BoxOf(i, kMagenta, {}, 8).w > square.w * 3 / 2; },
            ScaledMs(10000), &shown);
        in = desk.WaitForStill(frame.area, 300);
        KeepShot(in, name + "-in");
        const Rect bigger = BoxOf(in, kMagenta, {}, 8);
        ASSERT_TRUE(shown) << "a notch did not zoom in: " << bigger.Describe() << "\n" << app.Err();
        // The scale of longitude and latitude follows the view centre's latitude: a few per cent.
        EXPECT_NEAR(bigger.w, 2 * square.w, 4 + square.w / 10);
        EXPECT_LE(std::abs(bigger.x - px), 2)
            << "the corner left the pointer: " << square.Describe() << " became " << bigger.Describe();
        EXPECT_LE(std::abs(bigger.y - py), 2)
            << "the corner left the pointer: " << square.Describe() << " became " << bigger.Describe();
        desk.Wheel(frame.area.x + px, frame.area.y + py, -1);
        Image out = desk.WaitForPicture(
            frame.area, [&](const Image& i) { return BoxOf(i, kMagenta, {}, 8).w < bigger.w * 3 / 4; },
            ScaledMs(10000), &shown);
        out = desk.WaitForStill(frame.area, 300);
        const Rect back = BoxOf(out, kMagenta, {}, 8);
        ASSERT_TRUE(shown) << "a notch back did not zoom out: " << back.Describe() << "\n" << app.Err();
        EXPECT_NEAR(back.w, square.w, 4 + square.w / 20);
        EXPECT_LE(std::abs(back.x - px), 2) << "the corner left the pointer: " << back.Describe();
        EXPECT_LE(std::abs(back.y - py), 2) << "the corner left the pointer: " << back.Describe();
        EXPECT_TRUE(app.Running()) << app.Err();
        app.Close();
    }
}

}  // namespace
