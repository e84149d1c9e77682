// The desktop program under a virtual display: the frame window opens, its
// menu bar and the area below it are painted, a menu drops down when its
// title is clicked and goes away with Escape. Nothing here depends on the
// frame's size or on how many menus it has.
#include <gtest/gtest.h>

#include "tests/desktop/deskscreen.h"
#include "tests/support/xdesk.h"

namespace {

// What a person sees once the frame is painted: menu titles in a menu bar
// and, below it, more than one flat colour.
bool Painted(const Image& client) {
    if (client.Empty()) return false;
    Rect band = MenuBarBand(client);
    if (band.h < 12 || band.h >= 60 || MenuBarTitles(client, band).empty()) return false;
    Rect below{0, band.Bottom(), client.width, client.height - band.Bottom()};
    double share = 0;
    DominantColour(client, below, &share);
    return share < 0.97 && DistinctColours(client, below) >= 3;
}

class FrameOnDesk : public ::testing::Test {
  protected:
    void SetUp() override {
        ORV_REQUIRE_DESK_TOOLS();
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        ASSERT_TRUE(desk.Launch(&app, {}, {}, &why)) << why;
        frame = app.WaitForTitle("Orvane");
        ASSERT_NE(frame.id, 0u) << "no frame window\n" << app.Err();
        // Painted as a person would see it, then done once the picture holds still.
        desk.WaitForPicture(frame.area, Painted, 10000, &painted);
        shot = desk.WaitForStill(frame.area);
        painted = painted && Painted(shot);
        KeepShot(shot,
                 "frame-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    void TearDown() override {
        // The screen as it stood when a check failed, for a look (ORV_SHOT_DIR).
        if (HasFailure() && desk.Ready())
            KeepShot(
                desk.Shot(),
                "failed-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    XDesk desk;
    DeskProgram app;
    WindowInfo frame;
    Image shot;
    bool painted = false;
};

TEST_F(FrameOnDesk, OpensItsFramePaintedWithAMenuBar) {
    EXPECT_TRUE(frame.viewable);
    EXPECT_GT(frame.area.w, 100);
    EXPECT_GT(frame.area.h, 100);
    EXPECT_TRUE(desk.Screen().Intersect(frame.area).w > 0);
    ASSERT_EQ(shot.width, frame.area.w);
    EXPECT_TRUE(painted);

    Rect band = MenuBarBand(shot);
    EXPECT_GE(band.h, 12) << "menu bar " << band.Describe();
    EXPECT_LT(band.h, 60) << "menu bar " << band.Describe();
    std::vector<Rect> titles = MenuBarTitles(shot, band);
    EXPECT_GE(titles.size(), 1u) << "no menu titles in " << band.Describe();

    // Below the menu bar: the message window over the frame's background, not one flat colour.
    Rect below{0, band.Bottom(), shot.width, shot.height - band.Bottom()};
    double share = 0;
    DominantColour(shot, below, &share);
    EXPECT_LT(share, 0.97) << "the frame below its menu bar is one colour";
    EXPECT_GE(DistinctColours(shot, below), 3);
}

TEST_F(FrameOnDesk, AMenuDropsDownOnAClickAndEscapeClosesIt) {
    Rect band = MenuBarBand(shot);
    std::vector<Rect> titles = MenuBarTitles(shot, band);
    ASSERT_GE(titles.size(), 1u) << "no menu titles in " << band.Describe();
    Rect first = titles[0];
    // Where the menu drops: below its title, as wide as a menu may be.
    Rect drop{first.x, band.Bottom() + 2, std::min(160, shot.width - first.x),
              std::min(120, shot.height - band.Bottom() - 2)};
    Rect dropOnScreen{frame.area.x + drop.x, frame.area.y + drop.y, drop.w, drop.h};
    Image before = desk.Shot(dropOnScreen);

    desk.Click(frame.area.x + first.CenterX(), frame.area.y + first.CenterY());
    bool dropped = false;
    Image open = desk.WaitForPicture(
        dropOnScreen,
        [&](const Image& now) { return CountDiffering(before, now, {}, 8) > drop.w * drop.h / 10; }, 5000,
        &dropped);
    KeepShot(desk.Shot(), "frame-menu-open");
    ASSERT_TRUE(dropped) << "no menu below the first title " << first.Describe();
    // The menu is a window of its own over the frame, below the title.
    bool menuWindow = false;
    for (const WindowInfo& p : desk.Popups())
        if (p.pid == app.Pid() &&
            p.area.Contains(frame.area.x + first.x + 2, frame.area.y + band.Bottom() + 4))
            menuWindow = true;
    EXPECT_TRUE(menuWindow) << "no popup window of the program below the title";

    ASSERT_TRUE(desk.Key("Escape"));
    bool closed = false;
    desk.WaitForPicture(
        dropOnScreen, [&](const Image& now) { return CountDiffering(before, now, {}, 8) == 0; }, 5000,
        &closed);
    EXPECT_TRUE(closed) << "the menu stayed after Escape";
    EXPECT_TRUE(
        desk.WaitForNoWindow([](const WindowInfo& w) { return w.overrideRedirect && w.area.w > 40; }, 5000));
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(FrameOnDesk, ClosesWhenItsWindowIsClosed) {
    RunResult r = app.Close();
    EXPECT_FALSE(r.timedOut) << r.Describe();
    EXPECT_EQ(r.signal, 0) << r.Describe();
    EXPECT_EQ(r.exitCode, 0) << r.Describe();
}

}  // namespace
