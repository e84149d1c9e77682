// Two maps in one document: each object has a map server of its own, and
// each server a main program of its own, so what one map shows leaves the
// other as it was. A container that is killed takes them all with it.
#include <gtest/gtest.h>

#include "tests/geoframe/embeddesk.h"

namespace {

TEST(GeoframeTwoObjects, EachMapHasItsOwnServersAndAKilledContainerLeavesNoneBehind) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why, maps;
    ASSERT_TRUE(e.StartWithMaps(&maps, &why)) << why;
    ChildProcess container;
    WindowInfo window = e.OpenContainer(
        &container, {e.Folder() + "/two.stg", "--insert", "Orvane.Map", "--insert", "Orvane.Map"}, "host",
        &why);
    ASSERT_NE(window.id, 0u) << why;
    ASSERT_TRUE(WaitUntil([&] { return e.MapServers().size() == 2 && e.MainPrograms().size() == 2; }, 60000))
        << e.MapServers().size() << " map servers, " << e.MainPrograms().size() << " main programs\n"
        << e.bus.Log();

    // The second object is the active one, beside the first.
    const Rect frame = e.WaitForObjectFrame(window.id);
    ASSERT_FALSE(frame.Empty()) << e.bus.Log();
    const Rect area = e.DocumentArea(window.id);
    const Rect first{area.x + 40, area.y + 40, 384, 288};
    ASSERT_TRUE(first.Intersect(frame).Empty()) << first.Describe() << " " << frame.Describe();
    ASSERT_TRUE(e.AddTowns(window.id, frame, maps, &why)) << why;
    // The first map still has no tables: its picture is the globe over the grid.
    const Image shot = e.desk.WaitForPicture(
        first, [](const Image& i) { return CountColour(i, kPlaceholderGlobe, {}, 6) > 2000; }, 20000);
    EXPECT_GT(CountColour(shot, kPlaceholderGlobe, {}, 6), 2000);
    EXPECT_EQ(DarkDots(shot), 0);

    // Killed: nothing it started stays behind.
    container.Kill();
    EXPECT_TRUE(e.NoServersLeft(30000))
        << e.MapServers().size() << " map servers, " << e.MainPrograms().size() << " main programs\n"
        << e.bus.Log();
}

}  // namespace
