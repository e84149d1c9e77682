// The selection's highlight on the desktop: a click with the select tool
// hatches the region it selects, and the hatching stays when a menu has been
// over the map and the window is painted again from its picture.
#include <gtest/gtest.h>

#include "tests/desktop/mappixels.h"
#include "tests/support/xdesk.h"

namespace {

class HighlightOnDesk : public ::testing::Test {
  protected:
    void SetUp() override {
        ORV_REQUIRE_DESK_TOOLS();
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        PrepareRunFolders(&options);
    }
    XDesk desk;
    RunOptions options;
};

TEST_F(HighlightOnDesk, ASelectedRegionStaysHatchedAfterAMenuWasOverIt) {
    const std::string work = options.workDir;
    ASSERT_TRUE(WriteTextFile(work + "/patch.kws",
                              std::string(kWorkspaceHeader) + RegionStatements(work) + "Map From Patch\n"));
    DeskProgram app;
    std::string why;
    ASSERT_TRUE(desk.Launch(&app, {work + "/patch.kws"}, options, &why)) << why;
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << app.Err();
    bool shown = false;
    Image plain = desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 20000; }, 15000, &shown);
    ASSERT_TRUE(shown) << "no map of the square\n" << app.Err();
    plain = desk.WaitForStill(frame.area, 300);
    const Rect square = BoxOf(plain, kMagenta, {}, 8);
    const long solid = CountColour(plain, kMagenta, square, 8);
    ASSERT_GT(solid, square.w * square.h * 9 / 10) << "the square is not filled before the click";

    // The hatching takes a good share of the square's pixels.
    auto hatched = [&](const Image& i) { return CountColour(i, kMagenta, square, 8) < solid * 9 / 10; };
    desk.Click(frame.area.x + square.x + square.w / 2, frame.area.y + square.y + square.h / 2);
    Image selected = desk.WaitForPicture(frame.area, hatched, 10000, &shown);
    KeepShot(selected, "highlight-selected");
    ASSERT_TRUE(shown) << "the click did not hatch the square\n" << app.Err();

    // The File menu drops over the map, then goes: the map is painted again.
    desk.Click(frame.area.x + 16, frame.area.y + 8);
    WindowInfo menu =
        desk.WaitForWindow([](const WindowInfo& w) { return w.overrideRedirect && w.viewable; }, 5000);
    EXPECT_NE(menu.id, 0u) << "the File menu did not drop down";
    ASSERT_TRUE(desk.Key("Escape"));
    desk.WaitForNoWindow([](const WindowInfo& w) { return w.overrideRedirect && w.viewable; }, 5000);
    Image after = desk.WaitForStill(frame.area, 300);
    KeepShot(after, "highlight-after-menu");
    EXPECT_TRUE(hatched(after)) << "the hatching went with the menu: "
                                << CountColour(after, kMagenta, square, 8) << " of " << solid
                                << " pixels are plain magenta again";
    app.Close();
}

}  // namespace
