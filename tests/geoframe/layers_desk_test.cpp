// Tables added to and closed from the embedded map, round after round, as a
// person works with the object in place: two tables added as layers, one of
// them closed again, two more added (one a worksheet without map objects,
// which is told and closed), the Add Layers dialog cancelled, and a click
// beside the object. Neither program of the pair faults (the sanitizer
// build's reports fail the test), no box says that a function the server
// calls is missing, and the worksheet, whose file is newer than its
// definition, is registered again as it opens and still opens next time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/geoframe/embeddesk.h"

namespace {

namespace fs = std::filesystem;

// The towns under other names, so that each round adds tables of its own.
bool LayersCopyTowns(const std::string& maps, const std::string& name) {
    std::error_code ec;
    for (const char* ext : {".tab", ".dat", ".map", ".id"}) {
        fs::copy_file(maps + "/towns" + ext, maps + "/" + name + ext, fs::copy_options::overwrite_existing,
                      ec);
        if (ec) return false;
    }
    return true;
}

// The box the server shows (its title is the server's name); id 0 when none.
WindowInfo LayersServerBox(EmbedDesk& e) {
    for (const WindowInfo& w : e.desk.Windows())
        if (w.viewable && w.title == "Orvane Map") return w;
    return WindowInfo{};
}

// An item of the object's Map menu (by its key), chosen again when the menu
// took no key (a tool tip showed as it opened, the item was still greyed
// while the server finished the step before): Esc closes what is open first.
bool LayersMapMenu(EmbedDesk& e, unsigned long container, const std::string& key) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (e.ObjectMenu(container, 0, key)) return true;
        for (int i = 0; i < 3 && !e.desk.Popups().empty(); ++i) {
            e.desk.Key("Escape");
            WaitUntil([&] { return e.desk.Popups().empty(); }, 5000);
        }
    }
    return false;
}

// Map > Add Layers..., the files typed into the dialog (all at once, each in
// quotes, as the dialog takes several), or Esc when `paths` is empty.
bool LayersAdd(EmbedDesk& e, unsigned long container, const std::vector<std::string>& paths,
               std::string* why) {
    if (!LayersMapMenu(e, container, "a")) {
        *why = "the object's Map menu did not open";
        return false;
    }
    WindowInfo dialog = e.desk.WaitForTitle("Add Layers", 0, 20000);
    if (!dialog.id) {
        *why = "no file dialog came";
        return false;
    }
    e.desk.Activate(dialog.id);
    if (!WaitUntil([&] { return e.desk.FocusWindow() == dialog.id; }, 10000)) {
        *why = "the file dialog did not get the keyboard";
        return false;
    }
    e.desk.WaitForStill(e.desk.Info(dialog.id).area, 300, 10000);
    std::string typed;
    for (const std::string& p : paths) typed += (typed.empty() ? "\"" : " \"") + p + "\"";
    // Typed again when the dialog stays, as a person would whose typing was lost.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (typed.empty()) {
            e.desk.Key("Escape");
        } else {
            e.desk.Key("ctrl+a");
            e.desk.Type(typed);
            e.desk.Key("Return");
        }
        if (e.desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, 10000))
            return true;
    }
    *why = "the file dialog stayed";
    return false;
}

// Map > Close Tables..., the first table (the one chosen as the dialog opens) closed.
bool LayersCloseFirst(EmbedDesk& e, unsigned long container, std::string* why) {
    if (!LayersMapMenu(e, container, "c")) {
        *why = "the object's Map menu did not open";
        return false;
    }
    WindowInfo dialog = e.desk.WaitForTitle("Close Tables", 0, 20000);
    if (!dialog.id) {
        *why = "no table list came";
        return false;
    }
    e.desk.Activate(dialog.id);
    WaitUntil([&] { return e.desk.FocusWindow() == dialog.id; }, 10000);
    e.desk.WaitForStill(e.desk.Info(dialog.id).area, 300, 10000);
    for (int attempt = 0; attempt < 3; ++attempt) {
        e.desk.Key("Return");
        if (e.desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, 10000))
            return true;
    }
    *why = "the table list stayed";
    return false;
}

TEST(GeoframeLayers, TablesAddedAndClosedRoundAfterRoundLeaveBothProgramsSound) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why, maps;
    ASSERT_TRUE(e.StartWithMaps(&maps, &why)) << why;
    // The worksheet written after its definition, as a copy of a folder may leave it.
    std::error_code ec;
    fs::last_write_time(maps + "/rivers.wk1",
                        fs::last_write_time(maps + "/rivers.tab", ec) + std::chrono::minutes(1), ec);
    ASSERT_FALSE(ec);
    constexpr int kRounds = 2;
    for (int round = 0; round < kRounds; ++round)
        for (const char* t : {"a", "b", "c"})
            ASSERT_TRUE(LayersCopyTowns(maps, "place" + std::to_string(round) + t));

    ChildProcess container;
    WindowInfo window =
        e.OpenContainer(&container, {e.Folder() + "/layers.stg", "--insert", "Orvane.Map"}, "host", &why);
    ASSERT_NE(window.id, 0u) << why;
    Rect frame = e.WaitForObjectFrame(window.id);
    ASSERT_FALSE(frame.Empty()) << e.bus.Log();

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string stem = maps + "/place" + std::to_string(round);
        // Two tables as layers: the map shows their towns, and no box comes.
        ASSERT_TRUE(LayersAdd(e, window.id, {stem + "a.tab", stem + "b.tab"}, &why)) << why;
        ASSERT_TRUE(WaitUntil([&] { return !e.MapWindow(window.id).Intersect(frame).Empty(); }, 40000))
            << e.bus.Log();
        Image shot = e.desk.WaitForPicture(
            frame, [](const Image& i) { return DarkDots(i) >= 3; }, 40000);
        ASSERT_GE(DarkDots(shot), 3) << e.bus.Log();
        e.desk.WaitForStill(frame, 300, 20000);
        EXPECT_EQ(LayersServerBox(e).id, 0u) << e.bus.Log();

        // One of the map's tables closed.
        ASSERT_TRUE(LayersCloseFirst(e, window.id, &why)) << why;
        e.desk.WaitForStill(frame, 300, 20000);

        // Two more: a map table and the worksheet, which has no objects: told, and closed again.
        ASSERT_TRUE(LayersAdd(e, window.id, {stem + "c.tab", maps + "/rivers.tab"}, &why)) << why;
        WindowInfo box;
        ASSERT_TRUE(WaitUntil(
            [&] {
                box = LayersServerBox(e);
                return box.id != 0;
            },
            40000))
            << e.bus.Log();
        e.desk.Activate(box.id);
        WaitUntil([&] { return e.desk.FocusWindow() == box.id; }, 10000);
        e.desk.WaitForStill(e.desk.Info(box.id).area, 300, 10000);
        e.desk.Key("Return");
        ASSERT_TRUE(WaitUntil([&] { return LayersServerBox(e).id == 0; }, 20000)) << e.bus.Log();
        e.desk.WaitForStill(frame, 300, 20000);

        // The dialog once more, left with Esc; then a click beside the object ends editing.
        ASSERT_TRUE(LayersAdd(e, window.id, {}, &why)) << why;
        const Rect area = e.DocumentArea(window.id);
        e.desk.Click(area.x + area.w - 20, area.y + 20);
        ASSERT_TRUE(WaitUntil([&] { return e.ObjectFrame(window.id).Empty(); }, 30000)) << e.bus.Log();
        // Active again for the next round: a double click on the object.
        if (round + 1 < kRounds) {
            e.desk.DoubleClick(frame.CenterX(), frame.CenterY());
            frame = e.WaitForObjectFrame(window.id);
            ASSERT_FALSE(frame.Empty()) << e.bus.Log();
        }
    }

    // The server writes what its boxes said to its standard error, which the
    // bus keeps: the worksheet opened (and was told) in every round.
    const std::string log = e.bus.Log();
    int told = 0;
    for (std::size_t at = log.find("rivers holds no map objects"); at != std::string::npos;
         at = log.find("rivers holds no map objects", at + 1))
        ++told;
    EXPECT_EQ(told, kRounds) << log;
    EXPECT_TRUE(TextHas(ReadTextFile(maps + "/rivers.tab"), "File \"rivers.wk1\""));
    EXPECT_FALSE(TextHas(e.bus.Log(), "not available in this version")) << e.bus.Log();
    e.desk.CloseWindow(window.id);
    ASSERT_TRUE(container.WaitExit(ScaledMs(30000))) << e.Errors("host");
    EXPECT_TRUE(e.NoServersLeft(30000)) << e.bus.Log();
}

}  // namespace
