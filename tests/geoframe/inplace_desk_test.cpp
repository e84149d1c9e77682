// A live map in another program's document, as a person uses it: the
// container inserts the map object, which opens in place inside the
// container's window; its menus add the example towns as a layer, its tools
// zoom the map; the document is saved, closed and opened again, and the map
// comes back as it was.
#include <gtest/gtest.h>

#include "tests/geoframe/embeddesk.h"

namespace {

const char* const kObject = "Object 1";

TEST(GeoframeInPlace, TheTownsShowInPlaceTheToolsWorkAndTheSavedDocumentComesBack) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why, maps;
    ASSERT_TRUE(e.StartWithMaps(&maps, &why)) << why;
    const std::string document = e.Folder() + "/report.stg";

    ChildProcess container;
    WindowInfo window = e.OpenContainer(&container, {document, "--insert", "Orvane.Map"}, "host", &why);
    ASSERT_NE(window.id, 0u) << why;

    // In place: the server's frame inside the container's window, its view
    // showing the picture of a map with no tables yet (never a black hole).
    Rect frame = e.WaitForObjectFrame(window.id);
    ASSERT_FALSE(frame.Empty()) << e.bus.Log();
    window = e.desk.Info(window.id);
    EXPECT_FALSE(window.area.Intersect(frame).Empty());
    Image shot = e.desk.WaitForPicture(
        frame, [](const Image& i) { return CountColour(i, kPlaceholderGlobe, {}, 6) > 2000; }, 30000);
    KeepShot(shot, "geoframe_placeholder");
    ASSERT_GT(CountColour(shot, kPlaceholderGlobe, {}, 6), 2000) << e.bus.Log();
    EXPECT_LT(CountColour(shot, Rgb{0, 0, 0}, {}, 10), frame.w * frame.h / 4);

    // Map > Add Layers...: the towns become the map, drawn by the main
    // program in its own window inside the view.
    ASSERT_TRUE(e.AddTowns(window.id, frame, maps, &why)) << why;
    KeepShot(e.desk.Shot(frame), "geoframe_towns");
    const Rect map = e.MapWindow(window.id);
    EXPECT_FALSE(map.Intersect(frame).Empty()) << map.Describe() << " " << frame.Describe();
    const Image towns = e.desk.WaitForStill(frame, 300, 20000);
    EXPECT_EQ(e.MainPrograms().size(), 1u);

    // Tools > Zoom In, then a click on the map: the picture changes.
    ASSERT_TRUE(e.ChooseTool(window.id, "i", frame.CenterX(), frame.CenterY()));
    // Under load the click can reach the main program before the tool does:
    // a person clicks again when the map did not zoom.
    for (int attempt = 0; attempt < 3; ++attempt) {
        e.desk.Click(frame.CenterX(), frame.CenterY());
        shot = e.desk.WaitForPicture(
            frame, [&](const Image& i) { return CountDiffering(towns, i, {}, 16) > 200; }, 10000);
        if (CountDiffering(towns, shot, {}, 16) > 200) break;
    }
    ASSERT_GT(CountDiffering(towns, shot, {}, 16), 200) << e.bus.Log();
    const Image zoomed = e.desk.WaitForStill(frame, 300, 20000);
    KeepShot(zoomed, "geoframe_zoomed");
    // Where the object lies in the container's window, for the picture after reopening.
    window = e.desk.Info(window.id);
    const int dx = frame.x - window.area.x, dy = frame.y - window.area.y;

    // File > Save, then the container closes: its servers end with it.
    ASSERT_TRUE(e.ContainerMenu(window, "s"));
    ASSERT_TRUE(WaitUntil([&] { return TextHas(e.Output("host"), "saved"); }, 30000)) << e.Errors("host");
    e.desk.CloseWindow(window.id);
    ASSERT_TRUE(container.WaitExit(ScaledMs(30000))) << e.Errors("host");
    EXPECT_EQ(container.ExitCode(), 0);
    EXPECT_TRUE(e.NoServersLeft(30000)) << e.bus.Log();

    // The stored form: magic, version 780, the workspace text of the map
    // window with its length and prefix, the flags and the object's size.
    const std::string contents = ObjectContents(document, kObject, &why);
    ASSERT_GE(contents.size(), 23u) << why;
    EXPECT_EQ(LittleEndian(contents, 0, 4), 0x02100D02u);
    EXPECT_EQ(LittleEndian(contents, 4, 2), 780u);
    const std::uint32_t length = LittleEndian(contents, 6, 4);
    ASSERT_GT(length, 0u);
    std::size_t text = 11;
    if (length < 255) {
        EXPECT_EQ(LittleEndian(contents, 10, 1), length);
    } else {
        EXPECT_EQ(LittleEndian(contents, 10, 1), 0xFFu);
        EXPECT_EQ(LittleEndian(contents, 11, 2), length);
        text = 13;
    }
    ASSERT_EQ(contents.size(), text + length + 14) << "length " << length;
    const std::string workspace = contents.substr(text, length);
    EXPECT_TRUE(TextHas(workspace, "towns")) << workspace;
    EXPECT_TRUE(TextHas(workspace, "Map From")) << workspace;
    const std::size_t tail = text + length;
    EXPECT_EQ(LittleEndian(contents, tail, 2), 1u);  // the text is present
    EXPECT_EQ(LittleEndian(contents, tail + 4, 4), 10160u);
    EXPECT_EQ(LittleEndian(contents, tail + 8, 4), 7620u);
    EXPECT_LE(LittleEndian(contents, tail + 12, 2), 1u);

    // Opened again: the picture the document kept, then in place the same
    // map at the same extent and zoom.
    ChildProcess again;
    window = e.OpenContainer(&again, {document}, "host2", &why);
    ASSERT_NE(window.id, 0u) << why;
    const Rect place{window.area.x + dx, window.area.y + dy, frame.w, frame.h};
    const Rect inside{3, 3, frame.w - 6, frame.h - 6};
    shot = e.desk.WaitForPicture(
        place,
        [&](const Image& i) { return CountDiffering(zoomed, i, inside, 24) < inside.w * inside.h / 50; },
        20000);
    KeepShot(shot, "geoframe_kept_picture");
    EXPECT_LT(CountDiffering(zoomed, shot, inside, 24), inside.w * inside.h / 50);
    EXPECT_TRUE(e.MapServers().empty());
    e.desk.DoubleClick(place.CenterX(), place.CenterY());
    frame = e.WaitForObjectFrame(window.id);
    ASSERT_FALSE(frame.Empty()) << e.bus.Log();
    // The stored map made again by the main program, in the view.
    ASSERT_TRUE(WaitUntil([&] { return !e.MapWindow(window.id).Intersect(frame).Empty(); }, 40000))
        << e.bus.Log();
    shot = e.desk.WaitForPicture(
        frame,
        [&](const Image& i) {
            return DarkDots(i) >= 1 && CountDiffering(zoomed, i, inside, 24) < inside.w * inside.h / 50;
        },
        40000);
    KeepShot(shot, "geoframe_reopened");
    EXPECT_LT(CountDiffering(zoomed, shot, inside, 24), inside.w * inside.h / 50) << e.bus.Log();
    e.desk.CloseWindow(window.id);
    ASSERT_TRUE(again.WaitExit(ScaledMs(30000))) << e.Errors("host2");
    EXPECT_TRUE(e.NoServersLeft(30000)) << e.bus.Log();
}

// Each time in-place editing ends, the object shows the map as it was left:
// zoomed in the first session, and further in the second.
TEST(GeoframeInPlace, EndingInPlaceEditingShowsTheMapAsItWasLeft) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why, maps;
    ASSERT_TRUE(e.StartWithMaps(&maps, &why)) << why;
    ActiveMap m;
    ASSERT_TRUE(m.OpenWithTowns(e, e.Folder() + "/left.stg", maps, &why)) << why;
    Rect frame = m.frame;
    Image before = e.desk.WaitForStill(frame, 300, 20000);
    for (int session = 0; session < 2; ++session) {
        const std::string at = "session " + std::to_string(session) + "\n";
        // Tools > Zoom In (it stays chosen for the second session) and a click
        // on the map, clicked again when it did not zoom.
        if (session == 0) {
            ASSERT_TRUE(e.ChooseTool(m.window.id, "i", frame.CenterX(), frame.CenterY()));
        }
        Image zoomed;
        for (int attempt = 0; attempt < 3; ++attempt) {
            e.desk.Click(frame.CenterX(), frame.CenterY());
            zoomed = e.desk.WaitForPicture(
                frame, [&](const Image& i) { return CountDiffering(before, i, {}, 16) > 200; }, 10000);
            if (CountDiffering(before, zoomed, {}, 16) > 200) break;
        }
        ASSERT_GT(CountDiffering(before, zoomed, {}, 16), 200) << at << e.bus.Log();
        zoomed = e.desk.WaitForStill(frame, 300, 20000);
        // A click beside the object ends editing: its picture is the map as left.
        const Rect area = e.DocumentArea(m.window.id);
        e.desk.Click(area.x + area.w - 20, area.y + 20);
        ASSERT_TRUE(WaitUntil([&] { return e.ObjectFrame(m.window.id).Empty(); }, 30000))
            << at << e.bus.Log();
        const Rect inside{3, 3, frame.w - 6, frame.h - 6};
        const long few = inside.w * inside.h / 50;
        Image shown = e.desk.WaitForPicture(
            frame, [&](const Image& i) { return CountDiffering(zoomed, i, inside, 24) < few; }, 20000);
        KeepShot(shown, "geoframe_left_" + std::to_string(session));
        EXPECT_LT(CountDiffering(zoomed, shown, inside, 24), few) << at;
        // The container asks for the picture more than once; the last is the same map.
        shown = e.desk.WaitForStill(frame, 500, 20000);
        EXPECT_LT(CountDiffering(zoomed, shown, inside, 24), few) << at;
        if (session > 0) break;
        e.desk.DoubleClick(frame.CenterX(), frame.CenterY());
        frame = e.WaitForObjectFrame(m.window.id);
        ASSERT_FALSE(frame.Empty()) << e.bus.Log();
        before = e.desk.WaitForStill(frame, 300, 20000);
    }
    EXPECT_TRUE(e.CloseContainer(&m.container, m.window)) << e.Errors("host") << e.bus.Log();
}

TEST(GeoframeInPlace, TheInfoWindowShowsInsideTheContainerAndGoesWithTheObject) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why, maps;
    ASSERT_TRUE(e.StartWithMaps(&maps, &why)) << why;
    ActiveMap m;
    ASSERT_TRUE(m.OpenWithTowns(e, e.Folder() + "/info.stg", maps, &why)) << why;
    WindowInfo& window = m.window;
    const Rect frame = m.frame;
    std::vector<std::pair<int, int>> towns;
    DarkDots(e.desk.WaitForStill(frame, 300, 20000), {}, &towns);
    ASSERT_FALSE(towns.empty());

    // Tools > Info, then a click on a town: the main program's Info window
    // opens inside the container's window, beside the object.
    // The town nearest the middle of the map.
    std::pair<int, int> town = towns.front();
    auto away = [&](const std::pair<int, int>& t) {
        return std::abs(t.first - frame.w / 2) + std::abs(t.second - frame.h / 2);
    };
    for (const auto& t : towns)
        if (away(t) < away(town)) town = t;
    const int townX = frame.x + town.first, townY = frame.y + town.second;
    ASSERT_TRUE(e.ChooseTool(window.id, "n", townX, townY));
    // The main program's window that lies in one of the container's own
    // (the map lies in the server's view).
    auto info = [&]() {
        const std::vector<WindowInfo> all = e.desk.Descendants(window.id);
        for (const WindowInfo& w : all) {
            if (!w.viewable || w.className != "orvane") continue;
            for (const WindowInfo& p : all)
                if (p.id == w.parent && p.className == "embedhost") return w.area;
        }
        return Rect{};
    };
    // Clicked again when nothing came, as a person would.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        e.desk.Click(townX, townY);
        opened = WaitUntil([&] { return !info().Empty(); }, 10000);
    }
    if (!opened) KeepShot(e.desk.Shot(e.desk.Info(window.id).area), "geoframe_no_info");
    ASSERT_TRUE(opened) << e.bus.Log();
    const Rect shown = info();
    const Image box = e.desk.WaitForStill(shown, 300, 10000);
    KeepShot(box, "geoframe_info");
    EXPECT_GT(DistinctColours(box), 2);
    window = e.desk.Info(window.id);
    EXPECT_FALSE(window.area.Intersect(shown).Empty());

    // A click beside the object ends in-place editing, and the Info window goes with it.
    const Rect area = e.DocumentArea(window.id);
    e.desk.Click(area.x + area.w - 20, area.y + 20);
    EXPECT_TRUE(WaitUntil([&] { return info().Empty() && e.ObjectFrame(window.id).Empty(); }, 20000));
    e.desk.CloseWindow(window.id);
    ASSERT_TRUE(m.container.WaitExit(ScaledMs(30000))) << e.Errors("host");
    EXPECT_TRUE(e.NoServersLeft(30000)) << e.bus.Log();
}

}  // namespace
