// The embedded map as a container's user meets it when things go wrong or
// when the container's own ways are used: the main program lost or never
// answering, the container's keys while the map is active, the Grabber, a box
// during Add Layers, a class that is not registered.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>

#include "tests/geoframe/embeddesk.h"

namespace {

const char* const kLostObject = "Object 1";

// How often `word` stands in `text`.
int Occurrences(const std::string& text, const std::string& word) {
    int n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// A box of the map server (titled as the server), or id 0 when none came.
WindowInfo ServerBox(EmbedDesk& e, long serverPid, int timeoutMs = 30000) {
    return e.desk.WaitForTitle("Orvane Map", serverPid, timeoutMs);
}

bool AnswerBox(EmbedDesk& e, const WindowInfo& box) {
    e.desk.Activate(box.id);
    WaitUntil([&] { return e.desk.FocusWindow() == box.id; }, 10000);
    e.desk.Key("Return");
    return e.desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == box.id; }, 20000);
}

// Boxes the map servers show now, each answered (a main program that lacks
// a function the server asks about says so in one).
void AnswerServerBoxes(EmbedDesk& e) {
    for (long pid : e.MapServers())
        for (int i = 0; i < 4; ++i) {
            const WindowInfo box = e.desk.FindWindow("Orvane Map", pid);
            if (!box.id || !AnswerBox(e, box)) break;
        }
}

// The main program lost while its map is active: the server says so at
// once, over the map's last picture; a save meanwhile keeps the map's last
// stored form; the server ends, and a double click brings the map back
// from that form with a main program of its own.
TEST(GeoframeLostServer, ALostMainProgramIsToldTheStoredMapStaysAndADoubleClickBringsItBack) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why, maps;
    ASSERT_TRUE(e.StartWithMaps(&maps, &why)) << why;
    const std::string document = e.Folder() + "/lost.stg";
    ActiveMap m;
    ASSERT_TRUE(m.OpenWithTowns(e, document, maps, &why)) << why;
    AnswerServerBoxes(e);
    m.window = e.desk.Info(m.window.id);
    ASSERT_TRUE(e.ContainerMenu(m.window, "s"));
    ASSERT_TRUE(WaitUntil([&] { return Occurrences(e.Output("host"), "saved") == 1; }, 30000))
        << e.Errors("host");
    const std::string stored = ObjectContents(document, kLostObject, &why);
    ASSERT_TRUE(TextHas(stored, "towns")) << why;

    const std::vector<long> servers = e.MapServers(), mains = e.MainPrograms();
    ASSERT_EQ(servers.size(), 1u);
    ASSERT_EQ(mains.size(), 1u);
    kill(static_cast<pid_t>(mains.front()), SIGKILL);
    const WindowInfo box = ServerBox(e, servers.front());
    ASSERT_NE(box.id, 0u) << e.bus.Log();
    EXPECT_TRUE(WaitUntil([&] { return TextHas(e.bus.Log(), "The connection to Orvane was lost."); }, 10000))
        << e.bus.Log();
    // Under the box the object shows the map as it was, not a black or white hole.
    const Rect inside = Inset(m.frame, 12);
    auto mapShown = [](const Image& i) {
        return DarkDots(i) >= 3 && CountColour(i, kPlaceholderGlobe, {}, 6) < 50;
    };
    Image shot = e.desk.WaitForPicture(inside, mapShown, 20000);
    KeepShot(shot, "geoframe_lost_under_box");
    EXPECT_TRUE(mapShown(shot)) << DarkDots(shot) << " towns";

    // Saved while the box is up: the map's stored form cannot be made again,
    // and the last one stays in the document.
    ASSERT_TRUE(e.ContainerMenu(m.window, "s"));
    ASSERT_TRUE(WaitUntil([&] { return Occurrences(e.Output("host"), "saved") == 2; }, 30000))
        << e.Errors("host");
    EXPECT_EQ(ObjectContents(document, kLostObject, &why), stored) << why;
    ASSERT_TRUE(AnswerBox(e, box));
    ASSERT_TRUE(WaitUntil([&] { return e.MapServers().empty(); }, 30000)) << e.bus.Log();
    EXPECT_TRUE(m.container.Running());

    // The object, inactive now, shows its picture; a double click makes the map again.
    const Rect place = Inset(m.frame, 6);
    shot = e.desk.WaitForPicture(
        place, [](const Image& i) { return DarkDots(i) >= 3; }, 20000);
    EXPECT_GE(DarkDots(shot), 3);
    e.desk.DoubleClick(m.frame.CenterX(), m.frame.CenterY());
    const Rect frame = e.WaitForObjectFrame(m.window.id);
    ASSERT_FALSE(frame.Empty()) << e.bus.Log();
    ASSERT_TRUE(WaitUntil([&] { return !e.MapWindow(m.window.id).Intersect(frame).Empty(); }, 40000))
        << e.bus.Log();
    shot = e.desk.WaitForPicture(
        frame, [](const Image& i) { return DarkDots(i) >= 3; }, 40000);
    EXPECT_GE(DarkDots(shot), 3) << e.bus.Log();
    AnswerServerBoxes(e);

    // The map server itself breaks down: the container shows the object's
    // picture again, and a double click starts another with the stored map.
    const std::vector<long> again = e.MapServers();
    ASSERT_EQ(again.size(), 1u);
    kill(static_cast<pid_t>(again.front()), SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return e.ObjectFrame(m.window.id).Empty(); }, 20000));
    shot = e.desk.WaitForPicture(
        place, [](const Image& i) { return DarkDots(i) >= 3; }, 20000);
    EXPECT_GE(DarkDots(shot), 3);
    EXPECT_TRUE(e.NoServersLeft(30000)) << e.bus.Log();
    e.desk.DoubleClick(m.frame.CenterX(), m.frame.CenterY());
    const Rect third = e.WaitForObjectFrame(m.window.id);
    ASSERT_FALSE(third.Empty()) << e.bus.Log();
    ASSERT_TRUE(WaitUntil([&] { return !e.MapWindow(m.window.id).Intersect(third).Empty(); }, 40000))
        << e.bus.Log();
    AnswerServerBoxes(e);
    EXPECT_TRUE(e.CloseContainer(&m.container, m.window)) << e.bus.Log();
}

// A main program that holds its name but never answers: the server gives
// it up well within the bus's own two minutes, shows its wait cursor
// meanwhile and then its box, and a click beside the object leaves the
// object's picture.
TEST(GeoframeLostServer, AMainProgramThatNeverAnswersIsGivenUpAndTheObjectKeepsItsPicture) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why;
    ASSERT_TRUE(e.Start(&why)) << why;
    // The test's own connection holds the main program's name and reads nothing.
    DbusBus* silent = e.bus.Connect(&why);
    ASSERT_NE(silent, nullptr) << why;
    ASSERT_TRUE(DbusRequestName(silent, "org.orvane.Runtime", &why)) << why;
    ChildProcess server;
    ASSERT_TRUE(e.StartMapServer(&server, "server", &why)) << why;
    ActiveMap m;
    ASSERT_TRUE(m.Open(e, e.Folder() + "/silent.stg", &why)) << why;
    // The pointer over the object shows that it waits: another picture than
    // over the container's own document.
    const Rect area = e.DocumentArea(m.window.id);
    e.desk.MouseMove(area.x + area.w - 20, area.y + area.h - 20);
    unsigned long plain = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            plain = e.desk.PointerPicture();
            return plain != 0;
        },
        10000));
    EXPECT_TRUE(WaitUntil(
        [&] {
            e.desk.MouseMove(m.frame.CenterX(), m.frame.CenterY());
            const unsigned long over = e.desk.PointerPicture();
            return over != 0 && over != plain;
        },
        20000));
    // A click beside it ends in-place editing; the container shows the
    // object's picture, not a blank one.
    e.desk.Click(area.x + area.w - 20, area.y + area.h - 20);
    EXPECT_TRUE(WaitUntil([&] { return e.ObjectFrame(m.window.id).Empty(); }, 20000));
    const Image after = e.desk.WaitForPicture(
        m.frame, [](const Image& i) { return CountColour(i, kPlaceholderGlobe, {}, 6) > 2000; }, 20000);
    KeepShot(after, "geoframe_silent_picture");
    EXPECT_GT(CountColour(after, kPlaceholderGlobe, {}, 6), 2000);
    // Given up and told, then the server ends.
    WindowInfo box = ServerBox(e, server.Pid(), 90000);
    ASSERT_NE(box.id, 0u) << e.Errors("server");
    EXPECT_TRUE(TextHas(e.Errors("server"), "did not answer")) << e.Errors("server");
    ASSERT_TRUE(AnswerBox(e, box));
    box = ServerBox(e, server.Pid());
    if (box.id) AnswerBox(e, box);
    ASSERT_TRUE(server.WaitExit(ScaledMs(30000))) << e.Errors("server");
    EXPECT_TRUE(m.container.Running());
    const Image kept = e.desk.WaitForStill(m.frame, 300, 10000);
    EXPECT_GT(CountColour(kept, kPlaceholderGlobe, {}, 6), 2000);
    DbusClose(silent);
    AnswerServerBoxes(e);
    EXPECT_TRUE(e.CloseContainer(&m.container, m.window)) << e.bus.Log();
}

// While the map is active, and the main program's map window has the
// keyboard, the container's own keys reach the container: Ctrl+S saves the
// document, Ctrl+Q closes the container, and in the document opened again
// Ctrl+D ends in-place editing.
TEST(GeoframeKeys, TheContainersKeysReachItWhileTheMapIsActive) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why, maps;
    ASSERT_TRUE(e.StartWithMaps(&maps, &why)) << why;
    const std::string document = e.Folder() + "/keys.stg";
    ActiveMap m;
    ASSERT_TRUE(m.OpenWithTowns(e, document, maps, &why)) << why;
    AnswerServerBoxes(e);
    // The keys go to the window under the pointer inside the container's:
    // the main program's map window.
    const Rect map = e.MapWindow(m.window.id);
    e.desk.Click(map.x + 8, map.y + 8);
    e.desk.Key("ctrl+s");
    EXPECT_TRUE(WaitUntil([&] { return TextHas(e.Output("host"), "saved"); }, 20000)) << e.Errors("host");
    EXPECT_EQ(e.desk.FindWindow("Choose Table").id, 0u);
    EXPECT_FALSE(e.ObjectFrame(m.window.id).Empty());
    e.desk.Key("ctrl+q");
    ASSERT_TRUE(m.container.WaitExit(ScaledMs(30000))) << e.Errors("host");
    EXPECT_TRUE(e.NoServersLeft(30000)) << e.bus.Log();
    EXPECT_TRUE(TextHas(ObjectContents(document, kLostObject, &why), "towns")) << why;

    ChildProcess again;
    WindowInfo window = e.OpenContainer(&again, {document}, "host2", &why);
    ASSERT_NE(window.id, 0u) << why;
    const Rect area = e.DocumentArea(window.id);
    e.desk.DoubleClick(area.x + 40 + 192, area.y + 40 + 144);
    const Rect frame = e.WaitForObjectFrame(window.id);
    ASSERT_FALSE(frame.Empty()) << e.bus.Log();
    ASSERT_TRUE(WaitUntil([&] { return !e.MapWindow(window.id).Intersect(frame).Empty(); }, 40000))
        << e.bus.Log();
    AnswerServerBoxes(e);
    const Rect shown = e.MapWindow(window.id);
    e.desk.Click(shown.x + 8, shown.y + 8);
    e.desk.Key("ctrl+d");
    ASSERT_TRUE(WaitUntil([&] { return e.ObjectFrame(window.id).Empty(); }, 20000));
    // A double click at once makes it active again, with its map.
    e.desk.DoubleClick(frame.CenterX(), frame.CenterY());
    const Rect active = e.WaitForObjectFrame(window.id);
    ASSERT_FALSE(active.Empty()) << e.bus.Log();
    EXPECT_TRUE(WaitUntil([&] { return !e.MapWindow(window.id).Intersect(active).Empty(); }, 20000))
        << e.bus.Log();
    AnswerServerBoxes(e);
    EXPECT_TRUE(e.CloseContainer(&again, window)) << e.bus.Log();
}

// Tools > Grabber, then a drag on the map: the map moves with the mouse.
TEST(GeoframeTools, TheGrabberMovesTheMapWithTheMouse) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why, maps;
    ASSERT_TRUE(e.StartWithMaps(&maps, &why)) << why;
    ActiveMap m;
    ASSERT_TRUE(m.OpenWithTowns(e, e.Folder() + "/grab.stg", maps, &why)) << why;
    AnswerServerBoxes(e);
    const Image still = e.desk.WaitForStill(m.frame, 300, 20000);
    std::vector<std::pair<int, int>> before;
    DarkDots(still, {}, &before);
    ASSERT_GE(before.size(), 3u);
    const int x = m.frame.CenterX(), y = m.frame.CenterY();
    ASSERT_TRUE(e.ChooseTool(m.window.id, "g", x, y));
    const int dx = 50, dy = 30;
    e.desk.Drag(x, y, x + dx, y + dy);
    const Image moved = e.desk.WaitForPicture(
        m.frame, [&](const Image& i) { return CountDiffering(still, i, {}, 16) > 100; }, 20000);
    const Image shot = e.desk.WaitForStill(m.frame, 300, 20000);
    KeepShot(shot, "geoframe_grabbed");
    std::vector<std::pair<int, int>> after;
    DarkDots(shot, {}, &after);
    // Each town that stays in the frame lies where the drag took it.
    int followed = 0, stayed = 0;
    for (const auto& b : before) {
        const int tx = b.first + dx, ty = b.second + dy;
        if (tx < 8 || ty < 8 || tx > m.frame.w - 8 || ty > m.frame.h - 8) continue;
        ++stayed;
        for (const auto& a : after)
            if (std::abs(a.first - tx) <= 6 && std::abs(a.second - ty) <= 6) {
                ++followed;
                break;
            }
    }
    ASSERT_GT(stayed, 0);
    EXPECT_GE(followed * 2, stayed + 1) << followed << " of " << stayed << " towns followed the drag";
    EXPECT_GT(CountDiffering(still, moved, {}, 16), 100);
    AnswerServerBoxes(e);
    EXPECT_TRUE(e.CloseContainer(&m.container, m.window)) << e.bus.Log();
}

// Add Layers of a table without map objects: the box that says so takes
// a click on OK though the view holds the mouse for its wait cursor, and
// the object shows its picture under the box.
TEST(GeoframeBoxes, ABoxDuringAddLayersTakesAClickOnOk) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why, maps;
    ASSERT_TRUE(e.StartWithMaps(&maps, &why)) << why;
    ActiveMap m;
    ASSERT_TRUE(m.Open(e, e.Folder() + "/box.stg", &why)) << why;
    const std::vector<long> servers = e.MapServers();
    ASSERT_EQ(servers.size(), 1u);
    ASSERT_TRUE(e.ChooseLayer(m.window.id, maps + "/rivers.tab", &why)) << why;
    const WindowInfo box = ServerBox(e, servers.front(), 40000);
    ASSERT_NE(box.id, 0u) << e.bus.Log();
    EXPECT_TRUE(TextHas(e.bus.Log(), "holds no map objects")) << e.bus.Log();
    const Image under = e.desk.WaitForPicture(
        m.frame, [](const Image& i) { return CountColour(i, kPlaceholderGlobe, {}, 6) > 2000; }, 20000);
    KeepShot(under, "geoframe_under_box");
    EXPECT_GT(CountColour(under, kPlaceholderGlobe, {}, 6), 2000);
    // OK lies at the box's lower right.
    const Rect b = e.desk.Info(box.id).area;
    KeepShot(e.desk.WaitForStill(b, 200, 10000), "geoframe_box");
    e.desk.Click(b.x + b.w - 55, b.y + b.h - 26);
    EXPECT_TRUE(e.desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == box.id; }, 20000));
    AnswerServerBoxes(e);
    EXPECT_TRUE(e.CloseContainer(&m.container, m.window)) << e.bus.Log();
}

// Inserting an object of a class that is not registered leaves no frame in
// the document, and the saved document holds no object.
TEST(GeoframeRegistration, AnObjectOfAClassNotRegisteredLeavesNoFrame) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why;
    ASSERT_TRUE(e.Start(&why)) << why;
    const std::string document = e.Folder() + "/none.stg";
    ChildProcess container;
    WindowInfo window = e.OpenContainer(&container, {document, "--insert", "Orvane.Nothing"}, "host", &why);
    ASSERT_NE(window.id, 0u) << why;
    ASSERT_TRUE(WaitUntil([&] { return TextHas(e.Errors("host"), "not registered"); }, 20000))
        << e.Errors("host");
    Rect area;
    ASSERT_TRUE(WaitUntil(
        [&] {
            area = e.DocumentArea(window.id);
            return !area.Empty();
        },
        10000));
    // Where the object would lie, the document's own grey, no frame.
    const Rect place{area.x + 30, area.y + 30, 404, 308};
    const Image shot = e.desk.WaitForStill(place, 300, 10000);
    KeepShot(shot, "geoframe_not_registered");
    EXPECT_EQ(CountColour(shot, Rgb{0xF0, 0xF0, 0xF0}, {}, 2), place.w * place.h);
    window = e.desk.Info(window.id);
    ASSERT_TRUE(e.ContainerMenu(window, "s"));
    ASSERT_TRUE(WaitUntil([&] { return TextHas(e.Output("host"), "saved"); }, 20000)) << e.Errors("host");
    EmbedStorage doc;
    ASSERT_TRUE(EmbedStorageLoad(document, &doc, &why)) << why;
    EXPECT_TRUE(doc.storages.empty());
    EXPECT_FALSE(TextHas(doc.streams["Document"], "Object"));
    EXPECT_TRUE(e.CloseContainer(&container, window));
}

}  // namespace
