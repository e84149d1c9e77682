// The area select tools and the digitizer tablet in the shown program, on
// the example map: a marquee dragged over some towns selects exactly the
// towns inside it; the scripted tablet, calibrated in the grid's metres and
// switched on with the digitizing key, moves its crosshair onto the town the
// script names and its button selects that town; the workspace saved then
// carries the calibration. The set-up dialog of the Map menu calibrates the
// tablet from three towns clicked with the puck and typed in degrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/desktop/townmap.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

// Commits Selection to a table through the statement window and reads it
// back: its rows and the name of its first town.
std::string TypedSelection(ExampleMap* m, const std::string& file, bool* shown) {
    if (!*shown) {
        std::vector<Rect> titles = MenuBarTitles(m->shot, MenuBarBand(m->shot));
        if (!ToggleStatementWindow(&m->desk, m->frame, titles)) return "no statement window";
        *shown = true;
    } else {
        m->desk.Key("Return", kModCtrl);
    }
    const std::string path = m->options.workDir + "/" + file;
    m->desk.Type("Commit Table Selection As \"" + path + "\"");
    m->desk.Key("Return");
    if (!WaitUntil([&] { return !ReadTextFile(path).empty(); }, ScaledMs(15000))) return "nothing committed";
    std::string out;
    WaitUntil(
        [&] {
            RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + path +
                                        "\" As Picked\nFetch First From Picked\n"
                                        "Print \"rows \" & TableInfo(Picked, 8) & \": \" & Picked.Name\n");
            out = r.out;
            return r.Succeeded() && out.find("rows ") != std::string::npos;
        },
        ScaledMs(10000));
    return out;
}

int RowsOf(const std::string& read) {
    const std::size_t at = read.find("rows ");
    return at == std::string::npos ? -1 : std::atoi(read.c_str() + at + 5);
}

TEST(AreaToolsOnDesk, AMarqueeOverSomeTownsSelectsExactlyThoseTowns) {
    ORV_REQUIRE_DESK_TOOLS();
    ExampleMap m;
    ASSERT_TRUE(m.Start("Run Menu Command 1722\n")) << m.why;
    std::vector<Rect> dots = TownDots(m.shot, m.map);
    dots.erase(std::remove_if(dots.begin(), dots.end(), [&](const Rect& d) { return !SolidDot(m.shot, d); }),
               dots.end());
    ASSERT_GE(dots.size(), 4u) << m.app.Err();
    KeepShot(m.shot, "marquee-before");
    // A band from the map's left edge to a gap between two towns, well clear
    // of every dot, with towns on both sides (as near the middle as the gaps allow).
    std::sort(dots.begin(), dots.end(),
              [](const Rect& a, const Rect& b) { return a.CenterX() < b.CenterX(); });
    int cut = -1;
    std::size_t inside = 0;
    for (std::size_t i = 0; i + 1 < dots.size(); ++i) {
        if (dots[i + 1].x - (dots[i].x + dots[i].w) < 16) continue;
        const long off = std::labs(static_cast<long>(2 * (i + 1)) - static_cast<long>(dots.size()));
        if (cut < 0 || off < std::labs(static_cast<long>(2 * inside) - static_cast<long>(dots.size()))) {
            cut = (dots[i].x + dots[i].w + dots[i + 1].x) / 2;
            inside = i + 1;
        }
    }
    ASSERT_GT(cut, 0) << "no gap between the towns";
    ASSERT_GE(inside, 2u);
    const int x1 = m.map.x + 6, y1 = m.map.y + 6, y2 = m.map.y + m.map.h - 6;
    m.desk.Drag(m.frame.area.x + x1, m.frame.area.y + y1, m.frame.area.x + cut, m.frame.area.y + y2, 1, 12);
    // The towns inside are drawn highlighted, those beyond stay as they were.
    auto changed = [&](const Image& now, const Rect& dot) { return CountDiffering(now, m.shot, dot, 30); };
    bool drawn = false;
    Image after = m.desk.WaitForPicture(
        m.frame.area,
        [&](const Image& now) {
            for (std::size_t i = 0; i < inside; ++i)
                if (changed(now, dots[i]) * 3 < dots[i].w * dots[i].h) return false;
            return true;
        },
        ScaledMs(8000), &drawn);
    after = m.desk.WaitForStill(m.frame.area, 300);
    KeepShot(after, "marquee-after");
    ASSERT_TRUE(drawn) << "not every town inside is highlighted\n" << m.app.Err();
    for (std::size_t i = inside; i < dots.size(); ++i)
        EXPECT_LT(changed(after, dots[i]) * 4, dots[i].w * dots[i].h) << "town " << i << " beyond the band";
    m.shot = after;
    bool shown = false;
    const std::string read = TypedSelection(&m, "band.tab", &shown);
    EXPECT_EQ(RowsOf(read), static_cast<int>(inside)) << read << "\n" << m.app.Err();
    EXPECT_TRUE(m.app.Running()) << m.app.Err();
    m.app.Close();
}

// The column (or, across, the row) of the map where a crosshair line runs:
// drawn exclusive-or, it changes nearly every pixel of the map's height
// from the picture before; -1 when there is none.
int CrosshairColumn(const Image& image, const Image& before, const Rect& map, bool vertical) {
    const int along = vertical ? map.h : map.w, across = vertical ? map.w : map.h;
    for (int i = 4; i < across - 4; ++i) {
        int changed = 0;
        for (int j = 0; j < along; ++j) {
            const int x = vertical ? map.x + i : map.x + j, y = vertical ? map.y + j : map.y + i;
            if (!image.At(x, y).Near(before.At(x, y), 30)) ++changed;
        }
        if (changed * 10 >= along * 9) return (vertical ? map.x : map.y) + i;
    }
    return -1;
}

TEST(AreaToolsOnDesk, TheScriptedTabletMovesItsCrosshairOntoATownAndItsButtonSelectsIt) {
    ORV_REQUIRE_DESK_TOOLS();
    // Where the first town lies in the grid's metres.
    RunOptions probe;
    PrepareRunFolders(&probe);
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), probe.workDir + "/data"));
    RunResult town =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Open Table \"data/towns.tab\" As Towns\n"
                          "Set CoordSys Earth Projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, "
                          "-100000\nFetch First From Towns\n"
                          "Print \"at \" & Round(CentroidX(Towns.obj), 1) & \" \" & "
                          "Round(CentroidY(Towns.obj), 1) & \" \" & Towns.Name\n",
                      probe);
    ASSERT_TRUE(town.Succeeded()) << town.Describe();
    const std::size_t at = town.out.find("at ");
    ASSERT_NE(at, std::string::npos) << town.Describe();
    char name[64] = {};
    long gx = 0, gy = 0;
    ASSERT_EQ(std::sscanf(town.out.c_str() + at, "at %ld %ld %63s", &gx, &gy, name), 3) << town.Describe();

    // The tablet counts a hundredth of the grid's metres; the script holds the
    // puck over the town, then clicks the first button.
    ExampleMap m;
    PrepareRunFolders(&m.options);
    const std::string script = m.options.workDir + "/tablet.txt";
    const std::string tx = std::to_string(gx / 100), ty = std::to_string(gy / 100);
    ASSERT_TRUE(WriteTextFile(script, "buttons 4\n" + tx + " " + ty + " 0 400\n" + tx + " " + ty + " 1 10\n" +
                                          tx + " " + ty + " 0\n"));
    ASSERT_TRUE(WriteTextFile(m.options.registry,
                              "[Software\\Orvane\\Orvane\\Digitizer]\n\"Driver\"=\"script\"\n"
                              "\"Script\"=\"" +
                                  script + "\"\n"));
    const std::string calibration =
        "Set Digitizer (0, 0) (0, 0) Label \"origin\", (1000000, 0) (10000, 0), (0, 1000000) (0, 10000) "
        "CoordSys Earth Projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, -100000 Units \"m\"\n";
    ASSERT_TRUE(m.Start(calibration)) << m.why;
    std::vector<Rect> dots = TownDots(m.shot, m.map);
    ASSERT_GE(dots.size(), 3u) << m.app.Err();
    // The map's title bar gives it the keyboard; its digitizing key turns the mode on.
    m.desk.Click(m.frame.area.x + m.map.CenterX(), m.frame.area.y + m.map.y - 8);
    m.shot = m.desk.WaitForStill(m.frame.area, 300);
    const Image before = m.shot;
    ASSERT_TRUE(m.desk.Key("d"));
    bool seen = false;
    Image lines = m.desk.WaitForPicture(
        m.frame.area,
        [&](const Image& now) {
            return CrosshairColumn(now, before, m.map, true) >= 0 &&
                   CrosshairColumn(now, before, m.map, false) >= 0;
        },
        ScaledMs(20000), &seen);
    KeepShot(lines, "digitizer-crosshair");
    ASSERT_TRUE(seen) << "no crosshair\n" << m.app.Err();
    const int cx = CrosshairColumn(lines, before, m.map, true),
              cy = CrosshairColumn(lines, before, m.map, false);
    // It crosses on a town dot.
    const Rect* under = nullptr;
    for (const Rect& d : dots)
        if (std::abs(d.CenterX() - cx) <= 4 && std::abs(d.CenterY() - cy) <= 4) under = &d;
    ASSERT_NE(under, nullptr) << "the crosshair at " << cx << "," << cy << " is on no town";
    // The button's click selects that town: it is drawn highlighted (off the
    // crosshair's lines).
    auto highlighted = [&](const Image& now) {
        int n = 0;
        for (int y = under->y; y < under->y + under->h; ++y)
            for (int x = under->x; x < under->x + under->w; ++x)
                if (std::abs(x - cx) > 1 && std::abs(y - cy) > 1 && !now.At(x, y).Near(before.At(x, y), 30))
                    ++n;
        return n * 3 >= under->w * under->h / 2;
    };
    bool drawn = false;
    Image picked = m.desk.WaitForPicture(m.frame.area, highlighted, ScaledMs(20000), &drawn);
    picked = m.desk.WaitForStill(m.frame.area, 300);
    KeepShot(picked, "digitizer-picked");
    ASSERT_TRUE(drawn) << "no highlight at the town\n" << m.app.Err();
    m.shot = picked;
    bool shown = false;
    const std::string read = TypedSelection(&m, "puck.tab", &shown);
    EXPECT_EQ(RowsOf(read), 1) << read;
    EXPECT_NE(read.find(std::string(" ") + name), std::string::npos) << read;
    // The workspace saved now carries the calibration with the mode on.
    // File, Save Workspace, by the menu's keys.
    m.desk.Activate(m.frame.id);
    m.desk.Key("alt+f");
    ASSERT_TRUE(WaitUntil([&] { return !m.desk.Popups().empty(); }, ScaledMs(5000))) << "no File menu";
    m.desk.Key("w");
    // The save dialog: the program's one new top-level window.
    const unsigned long frameId = m.frame.id;
    const long pid = m.app.Pid();
    WindowInfo save = m.desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.pid == pid && w.id != frameId && !w.overrideRedirect && w.area.w > 200;
        },
        ScaledMs(10000));
    if (!save.id) KeepShot(m.desk.Shot(), "digitizer-no-save-dialog");
    ASSERT_NE(save.id, 0u) << "no save dialog\n" << m.app.Err();
    m.desk.Activate(save.id);
    const std::string saved = m.options.workDir + "/saved.kws";
    m.desk.Key("a", kModCtrl);
    m.desk.Type(saved);
    m.desk.Key("Return");
    ASSERT_TRUE(
        WaitUntil([&] { return ReadTextFile(saved).find("Mode On") != std::string::npos; }, ScaledMs(10000)))
        << ReadTextFile(saved) << m.app.Err();
    const std::string text = ReadTextFile(saved);
    EXPECT_NE(text.find("Set Digitizer\n  (0,0) (0,0) Label \"origin\",\n  (1000000,0) (10000,0)"),
              std::string::npos)
        << text;
    EXPECT_TRUE(m.app.Running()) << m.app.Err();
    m.app.Close();
}

// The towns' longitude, latitude and grid metres, from a statement file.
struct TownPlace {
    double lon = 0, lat = 0;
    long gx = 0, gy = 0;
    std::string name;
};
std::vector<TownPlace> TownPlaces(int count) {
    RunOptions probe;
    PrepareRunFolders(&probe);
    if (!CopyFolderFiles(OrvExamplesPath("data"), probe.workDir + "/data")) return {};
    std::string text = std::string(kWorkspaceHeader) + "Open Table \"data/towns.tab\" As Towns\n";
    for (int i = 1; i <= count; ++i)
        text += "Fetch Rec " + std::to_string(i) +
                " From Towns\nSet CoordSys Earth Projection 1, 104\n"
                "Print \"ll \" & Format$(CentroidX(Towns.obj), \"0.000000\") & \" \" & "
                "Format$(CentroidY(Towns.obj), \"0.000000\") & \" \" & Towns.Name\n"
                "Set CoordSys Earth Projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, -100000\n"
                "Print \"g \" & Format$(CentroidX(Towns.obj), \"0\") & \" \" & Format$(CentroidY(Towns.obj), "
                "\"0\")\n";
    RunResult r = RunStatements(text, probe);
    std::vector<TownPlace> places;
    std::size_t at = 0;
    while ((at = r.out.find("ll ", at)) != std::string::npos) {
        TownPlace t;
        char name[64] = {};
        if (std::sscanf(r.out.c_str() + at, "ll %lf %lf %63s", &t.lon, &t.lat, name) != 3) break;
        t.name = name;
        const std::size_t g = r.out.find("g ", at);
        if (g == std::string::npos || std::sscanf(r.out.c_str() + g, "g %ld %ld", &t.gx, &t.gy) != 2) break;
        places.push_back(t);
        at = g;
    }
    return places;
}

TEST(AreaToolsOnDesk, TheSetUpDialogOfTheMapMenuCalibratesTheTabletWithThePuck) {
    ORV_REQUIRE_DESK_TOOLS();
    const std::vector<TownPlace> towns = TownPlaces(3);
    ASSERT_EQ(towns.size(), 3u);
    // Three control points at three towns (the tablet counts a hundredth of
    // the grid's metres), then the puck over the second town.
    ExampleMap m;
    PrepareRunFolders(&m.options);
    std::string steps = "buttons 4\n";
    auto tablet = [](const TownPlace& t) {
        return std::to_string(t.gx / 100) + " " + std::to_string(t.gy / 100);
    };
    for (const TownPlace& t : towns)
        steps += tablet(t) + " 0 30\n" + tablet(t) + " 1 3\n" + tablet(t) + " 0\n";
    steps += tablet(towns[1]) + " 0\n";
    const std::string script = m.options.workDir + "/tablet.txt";
    ASSERT_TRUE(WriteTextFile(script, steps));
    ASSERT_TRUE(WriteTextFile(m.options.registry,
                              "[Software\\Orvane\\Orvane\\Digitizer]\n\"Driver\"=\"script\"\n"
                              "\"Script\"=\"" +
                                  script + "\"\n"));
    ASSERT_TRUE(m.Start()) << m.why;
    std::vector<Rect> dots = TownDots(m.shot, m.map);
    ASSERT_GE(dots.size(), 3u) << m.app.Err();
    m.desk.Click(m.frame.area.x + m.map.CenterX(), m.frame.area.y + m.map.y - 8);
    m.shot = m.desk.WaitForStill(m.frame.area, 300);
    const Image before = m.shot;
    // Map, Digitizer Setup, by the menu's keys.
    m.desk.Key("alt+m");
    ASSERT_TRUE(WaitUntil([&] { return !m.desk.Popups().empty(); }, ScaledMs(5000))) << "no Map menu";
    m.desk.Key("d");
    WindowInfo setup = m.desk.WaitForTitle("Digitizer Setup", m.app.Pid(), ScaledMs(10000));
    if (!setup.id) KeepShot(m.desk.Shot(), "digitizer-setup-missing");
    ASSERT_NE(setup.id, 0u) << "no set-up dialog\n" << m.app.Err();
    KeepShot(m.desk.WaitForStill(setup.area, 250), "digitizer-setup");
    // The dialog is laid out in units that scale with it (350 by 200).
    auto press = [&](const WindowInfo& d, int ux, int uy) {
        const WindowInfo now = m.desk.Info(d.id);
        m.desk.Click(now.area.x + now.area.w * ux / 350, now.area.y + now.area.h * uy / 200);
    };
    // The Add right after the second point's Return comes only after that
    // point is in the list, even when it reaches the program together with
    // the Return: taken before, it gives a point of the same name twice,
    // which fixes no plane.
    for (std::size_t i = 0; i < towns.size(); ++i) {
        const TownPlace& t = towns[i];
        if (i != 2) press(setup, 316, 25);  // Add (the third's comes with the second's Return)
        // The puck's click takes the place and closes the tablet dialog.
        WindowInfo point = m.desk.WaitForTitle("New Control Point", m.app.Pid(), ScaledMs(15000));
        if (!point.id) KeepShot(m.desk.Shot(), "digitizer-point-missing");
        ASSERT_NE(point.id, 0u) << "no point dialog for " << t.name << "\n" << m.app.Err();
        m.desk.Activate(point.id);
        ASSERT_TRUE(WaitUntil([&] { return m.desk.FocusWindow() == point.id; }, ScaledMs(5000)))
            << "the point dialog for " << t.name << " does not take the keyboard";
        char lon[32], lat[32];
        std::snprintf(lon, sizeof lon, "%.6f", t.lon);
        std::snprintf(lat, sizeof lat, "%.6f", t.lat);
        m.desk.Type(lon);
        m.desk.Key("Tab");
        m.desk.Type(lat);
        m.desk.Key("Return");
        if (i == 1) press(setup, 316, 25);
        const bool closed =
            m.desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == point.id; }, ScaledMs(5000));
        if (!closed) KeepShot(m.desk.Shot(), "digitizer-point-stays");
        ASSERT_TRUE(closed) << "the point dialog for " << t.name << " stays";
    }
    KeepShot(m.desk.WaitForStill(m.desk.Info(setup.id).area, 250), "digitizer-setup-points");
    press(setup, 33, 179);  // OK
    ASSERT_TRUE(
        m.desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == setup.id; }, ScaledMs(5000)));
    // Digitizer mode is on: the crosshair stands on the second town.
    bool seen = false;
    Image lines = m.desk.WaitForPicture(
        m.frame.area,
        [&](const Image& now) {
            return CrosshairColumn(now, before, m.map, true) >= 0 &&
                   CrosshairColumn(now, before, m.map, false) >= 0;
        },
        ScaledMs(20000), &seen);
    KeepShot(lines, "digitizer-setup-crosshair");
    ASSERT_TRUE(seen) << "no crosshair\n" << m.app.Err();
    const int cx = CrosshairColumn(lines, before, m.map, true),
              cy = CrosshairColumn(lines, before, m.map, false);
    bool onTown = false;
    for (const Rect& d : dots)
        if (std::abs(d.CenterX() - cx) <= 4 && std::abs(d.CenterY() - cy) <= 4) onTown = true;
    EXPECT_TRUE(onTown) << "the crosshair at " << cx << "," << cy << " is on no town";
    // The map drawn again (Window > Redraw, Ctrl+D) keeps the crosshair where
    // the puck stands: the picture is drawn anew under it.
    m.desk.Key("ctrl+d");
    const Image redrawn = m.desk.WaitForStill(m.frame.area, 1000);
    KeepShot(redrawn, "digitizer-setup-redrawn");
    EXPECT_EQ(CrosshairColumn(redrawn, before, m.map, true), cx) << "the redraw took the crosshair away";
    EXPECT_EQ(CrosshairColumn(redrawn, before, m.map, false), cy) << "the redraw took the crosshair away";
    EXPECT_TRUE(m.app.Running()) << m.app.Err();
    m.app.Close();
}

}  // namespace
