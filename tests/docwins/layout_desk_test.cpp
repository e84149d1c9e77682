// The layout window in the real program on a virtual desktop: Window > New
// Layout Window makes a layout whose frame paints the front map, the select
// tool drags the frame along, File > Save Workspace keeps the layout, and the
// saved workspace rebuilds it with the frame where it was dragged. The Layout
// menu brings objects to the front, casts drop shadows and aligns them, the
// digits and Change Zoom zoom, the text tool types a text, File > Save
// Window As saves the page, and Layout Options takes the rulers away; its
// frame contents choices show their labels whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/xdesk.h"

namespace {

// The magenta pixels of `now` that were not magenta in `before`: what a new
// window shows of the map beside the map's own window.
Rect NewMagenta(const Image& now, const Image& before) {
    int x1 = now.width, y1 = now.height, x2 = -1, y2 = -1;
    for (int y = 0; y < now.height; ++y)
        for (int x = 0; x < now.width; ++x) {
            if (!now.At(x, y).Near(kMagenta, 8)) continue;
            if (x < before.width && y < before.height && before.At(x, y).Near(kMagenta, 8)) continue;
            x1 = std::min(x1, x);
            y1 = std::min(y1, y);
            x2 = std::max(x2, x);
            y2 = std::max(y2, y);
        }
    return x2 < 0 ? Rect{} : Rect{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

// Rows of a shot crossed by a black line longer than `run` pixels: the
// rulers' two-pixel edge along the layout's top.
int RulerEdgeRows(const Image& i, int longest) {
    int rows = 0;
    for (int y = 0; y < i.height; ++y) {
        int run = 0, best = 0;
        for (int x = 0; x < i.width; ++x) {
            run = i.At(x, y).Near(Rgb{0, 0, 0}, 30) ? run + 1 : 0;
            best = std::max(best, run);
        }
        rows += best > longest ? 1 : 0;
    }
    return rows;
}

class LayoutOnDesk : public DeskCase {
  protected:
    // File > Save Workspace, the path typed over the dialog's name: the text
    // written once it holds `mark` (empty, with a failure, when none came).
    std::string SaveWorkspaceByMenu(DeskProgram& app, const WindowInfo& frame, const std::string& path,
                                    const std::string& mark) {
        if (!desk.Key("alt+f") || !WaitForMenus(desk, 1)) {
            ADD_FAILURE() << "no File menu";
            return "";
        }
        desk.Key("w");
        WindowInfo save = desk.WaitForWindow(
            [&](const WindowInfo& w) {
                return w.pid == app.Pid() && w.id != frame.id && w.viewable && w.area.w > 200;
            },
            15000);
        if (!save.id) {
            ADD_FAILURE() << "no save dialog\n" << app.Err();
            return "";
        }
        desk.WaitForStill(save.area, 300);
        desk.Key("ctrl+a");
        desk.Type(path);
        desk.Key("Return");
        if (!WaitUntil([&] { return ReadTextFile(path).find(mark) != std::string::npos; }, ScaledMs(10000))) {
            ADD_FAILURE() << "no workspace written\n" << app.Err();
            return "";
        }
        return ReadTextFile(path);
    }
};

TEST_F(LayoutOnDesk, NewLayoutWindowFramesTheMapTheSelectToolMovesTheFrameAndWorkspacesKeepIt) {
    const std::string work = options.workDir;
    ASSERT_TRUE(WriteTextFile(work + "/make.kws", std::string(kWorkspaceHeader) + RegionStatements(work)));
    // The map stands to the right, clear of where the layout opens.
    ASSERT_TRUE(WriteTextFile(work + "/show.wor", std::string(kWorkspaceHeader) +
                                                      "Map From Patch Position (8, 0.5) Width 4 Height 3\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {work + "/make.kws", work + "/show.wor"});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    Image before = desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 2000; }, 15000, &shown);
    ASSERT_TRUE(shown) << "no map\n" << app.Err();
    // The map in front with the keyboard: a click beside its square.
    const Rect square = BoxOf(before, kMagenta, {}, 8);
    desk.Click(frame.area.x + square.Right() + 8, frame.area.y + square.CenterY());
    before = desk.WaitForStill(frame.area, 300);

    // Window > New Layout Window, by the mnemonics; the dialog offers the map.
    ASSERT_TRUE(desk.Key("alt+w"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Window menu";
    ASSERT_TRUE(desk.Key("l"));
    WindowInfo dialog = desk.WaitForTitle("New Layout Window", app.Pid());
    if (!dialog.id) KeepShot(desk.Shot(), "layout-nodialog");
    ASSERT_NE(dialog.id, 0u) << "no New Layout Window dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));

    // The layout's frame paints the map: a second magenta square, smaller, on the page.
    Rect patch;
    Image laid = desk.WaitForPicture(
        frame.area,
        [&](const Image& i) {
            patch = NewMagenta(i, before);
            return patch.w > 20 && patch.h > 20;
        },
        15000, &shown);
    KeepShot(laid, "layout-new");
    ASSERT_TRUE(shown) << "the layout shows no map\n" << app.Err();
    laid = desk.WaitForStill(frame.area, 300);
    patch = NewMagenta(laid, before);
    ASSERT_GT(patch.w, 20);
    // A square map of a square patch: the frame keeps its proportions.
    EXPECT_NEAR(patch.w, patch.h, 3);
    // White paper around it: the frame's fill inside the page.
    EXPECT_TRUE(laid.At(patch.x - 3, patch.CenterY()).Near(Rgb{255, 255, 255}, 8))
        << laid.At(patch.x - 3, patch.CenterY()).Hex();

    // The select tool drags the frame by 60 by 40 pixels.
    const int fromX = frame.area.x + patch.CenterX(), fromY = frame.area.y + patch.CenterY();
    desk.Drag(fromX, fromY, fromX + 60, fromY + 40, 1, 12);
    Rect moved;
    Image after = desk.WaitForPicture(
        frame.area,
        [&](const Image& i) {
            moved = NewMagenta(i, before);
            return moved.x >= patch.x + 50;
        },
        10000, &shown);
    KeepShot(after, "layout-moved");
    ASSERT_TRUE(shown) << "the frame did not move\n" << app.Err();
    after = desk.WaitForStill(frame.area, 300);
    moved = NewMagenta(after, before);
    EXPECT_NEAR(moved.x - patch.x, 60, 4);
    EXPECT_NEAR(moved.y - patch.y, 40, 4);
    EXPECT_NEAR(moved.w, patch.w, 3);

    // File > Save Workspace: the dialog takes the path typed over its name.
    const std::string kept = SaveWorkspaceByMenu(app, frame, work + "/kept.wor", "Layout");
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(kept.find("Create Frame"), std::string::npos) << kept;
    EXPECT_NE(kept.find("Set Layout Ruler On Pagebreaks On Frame Contents On"), std::string::npos) << kept;
    app.Close();

    // The saved workspace rebuilds the layout: its picture shows the patch in
    // the frame, moved off the place New Layout gave it. A run without
    // windows has no message or statement window: their lines are left out.
    std::string rebuild;
    bool skipping = false;
    for (std::size_t at = 0; at < kept.size();) {
        const std::size_t end = kept.find('\n', at);
        const std::string line = kept.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        at = end == std::string::npos ? kept.size() : end + 1;
        if (line.rfind("Set Window Message", 0) == 0 || line.rfind("Set Window Kestrel", 0) == 0)
            skipping = true;
        if (!skipping) rebuild += line;
        if (line.rfind("Open Window", 0) == 0) skipping = false;
    }
    RunResult r =
        RunStatements(rebuild + "Save Window FrontWindow() As \"" + work + "/kept.png\" Resolution 96\n",
                      options, "rebuild.wor");
    ASSERT_TRUE(r.Succeeded()) << r.Describe() << kept;
    Image page;
    ASSERT_TRUE(page.LoadPng(work + "/kept.png"));
    const Rect rebuilt = BoxOf(page, kMagenta, {}, 8);
    ASSERT_FALSE(rebuilt.Empty()) << kept;
    EXPECT_NEAR(rebuilt.w, rebuilt.h, 3);
    // New Layout centred the frame on the page (4.25 inches, 408 pixels
    // across); the drag moved it 60 screen pixels at the layout's zoom.
    EXPECT_NEAR(rebuilt.CenterX(), 408 + 60.0 * rebuilt.w / patch.w, 6) << kept;
}

}  // namespace

namespace {

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

// A framed map of point symbols leaves the rulers drawn: the symbols' drawing
// New Layout Window on a map with a cartographic legend frames both: the
// legend in a frame of its own, at its own size (FillFrame Off).
TEST_F(LayoutOnDesk, NewLayoutWindowFramesTheMapsCartographicLegendToo) {
    const std::string work = options.workDir;
    ASSERT_TRUE(WriteTextFile(work + "/make.kws", std::string(kWorkspaceHeader) + RegionStatements(work)));
    ASSERT_TRUE(WriteTextFile(work + "/show.wor", std::string(kWorkspaceHeader) +
                                                      "Map From Patch Position (8, 0.5) Width 4 Height 3\n"
                                                      "Dim m As Integer\nm = FrontWindow()\n"
                                                      "Create Cartographic Legend From Window m Frame From "
                                                      "Layer 1\nSet Window m Front\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {work + "/make.kws", work + "/show.wor"});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 2000; }, 15000, &shown);
    ASSERT_TRUE(shown) << "no map\n" << app.Err();
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+w"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Window menu";
    ASSERT_TRUE(desk.Key("l"));
    WindowInfo dialog = desk.WaitForTitle("New Layout Window", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no New Layout Window dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    desk.WaitForStill(frame.area, 300);
    // File > Save Workspace keeps both frames.
    const std::string kept = SaveWorkspaceByMenu(app, frame, work + "/kept.wor", "Create Frame");
    ASSERT_FALSE(kept.empty());
    std::size_t frames = 0;
    for (std::size_t at = kept.find("Create Frame"); at != std::string::npos;
         at = kept.find("Create Frame", at + 1))
        ++frames;
    EXPECT_EQ(frames, 2u) << kept;
    EXPECT_NE(kept.find("FillFrame Off"), std::string::npos) << kept;
    app.Close();
}

// New Layout Window on a themed map while the theme legend window is shown
// frames the map's theme legend too: the workspace keeps a frame titled in
// the legend form, which shows the legend's green sample on the page.
TEST_F(LayoutOnDesk, NewLayoutWindowFramesTheShownThemeLegendToo) {
    const std::string work = options.workDir;
    ASSERT_TRUE(WriteTextFile(work + "/make.kws", std::string(kWorkspaceHeader) + RegionStatements(work)));
    ASSERT_TRUE(
        WriteTextFile(work + "/show.wor", std::string(kWorkspaceHeader) +
                                              "Map From Patch Position (8, 0.5) Width 4 Height 3\n"
                                              "Shade 1 With Name Values \"p\" Brush (2, 65280, 16777215)\n"
                                              "Open Window Legend\nSet Window FrontWindow() Front\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {work + "/make.kws", work + "/show.wor"});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kGreen, {}, 8) > 2000; }, 15000, &shown);
    ASSERT_TRUE(shown) << "no themed map\n" << app.Err();
    const Image before = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+w"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Window menu";
    ASSERT_TRUE(desk.Key("l"));
    WindowInfo dialog = desk.WaitForTitle("New Layout Window", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no New Layout Window dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    // The page shows green in two frames: the map's and the legend's sample.
    const long greenBefore = CountColour(before, kGreen, {}, 8);
    desk.WaitForPicture(
        frame.area, [&](const Image& i) { return CountColour(i, kGreen, {}, 8) > greenBefore + 400; }, 15000,
        &shown);
    EXPECT_TRUE(shown) << "the layout shows no green\n" << app.Err();
    desk.WaitForStill(frame.area, 300);
    const std::string kept = SaveWorkspaceByMenu(app, frame, work + "/kept.wor", "Create Frame");
    ASSERT_FALSE(kept.empty());
    std::size_t frames = 0;
    for (std::size_t at = kept.find("Create Frame"); at != std::string::npos;
         at = kept.find("Create Frame", at + 1))
        ++frames;
    EXPECT_EQ(frames, 2u) << kept;
    EXPECT_NE(kept.find("Title \"Patch Map Legend\""), std::string::npos) << kept;
    app.Close();
}

// A legend window that stands beyond the page's width (on the frame's right)
// still gets its frame on the page from New Layout Window: every frame the
// workspace keeps lies inside the page.
TEST_F(LayoutOnDesk, NewLayoutWindowPutsEveryFrameOnThePage) {
    const std::string work = options.workDir;
    ASSERT_TRUE(WriteTextFile(work + "/make.kws", std::string(kWorkspaceHeader) + RegionStatements(work)));
    ASSERT_TRUE(
        WriteTextFile(work + "/show.wor", std::string(kWorkspaceHeader) +
                                              "Map From Patch Position (0.5, 0.5) Width 4 Height 3\n"
                                              "Shade 1 With Name Values \"p\" Brush (2, 65280, 16777215)\n"
                                              "Open Window Legend\n"
                                              "Set Window Legend Position (12, 1) Units \"in\"\n"
                                              "Set Window FrontWindow() Front\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {work + "/make.kws", work + "/show.wor"});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kGreen, {}, 8) > 2000; }, 15000, &shown);
    ASSERT_TRUE(shown) << "no themed map\n" << app.Err();
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+w"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Window menu";
    ASSERT_TRUE(desk.Key("l"));
    WindowInfo dialog = desk.WaitForTitle("New Layout Window", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no New Layout Window dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    desk.WaitForStill(frame.area, 300);
    const std::string kept = SaveWorkspaceByMenu(app, frame, work + "/kept.wor", "Create Frame");
    ASSERT_FALSE(kept.empty());
    // The map's frame is centred on the page: its corners give the page's size.
    std::vector<std::array<double, 4>> frames;
    for (std::size_t at = kept.find("Create Frame ("); at != std::string::npos;
         at = kept.find("Create Frame (", at + 1)) {
        std::array<double, 4> f{};
        ASSERT_EQ(
            std::sscanf(kept.c_str() + at, "Create Frame (%lf,%lf) (%lf,%lf)", &f[0], &f[1], &f[2], &f[3]), 4)
            << kept.substr(at, 80);
        frames.push_back(f);
    }
    ASSERT_EQ(frames.size(), 2u) << kept;
    const double pageWidth = frames[0][0] + frames[0][2], pageHeight = frames[0][1] + frames[0][3];
    for (const std::array<double, 4>& f : frames) {
        EXPECT_GE(std::min(f[0], f[2]), 0) << kept;
        EXPECT_GE(std::min(f[1], f[3]), 0) << kept;
        EXPECT_LE(std::max(f[0], f[2]), pageWidth) << "a frame beyond the page's width\n" << kept;
        EXPECT_LE(std::max(f[1], f[3]), pageHeight) << "a frame below the page\n" << kept;
    }
    app.Close();
}

// The frame tool draws a frame on the page; its dialog offers the map that no
// frame shows yet, and the frame shows it (saved with its title, FillFrame On).
TEST_F(LayoutOnDesk, TheFrameToolDrawsAFrameOfTheMapNotFramedYet) {
    const std::string work = options.workDir;
    ASSERT_TRUE(WriteTextFile(work + "/make.kws", std::string(kWorkspaceHeader) + RegionStatements(work)));
    ASSERT_TRUE(WriteTextFile(work + "/show.wor", std::string(kWorkspaceHeader) +
                                                      "Map From Patch\nLayout\nSet Window FrontWindow() Max\n"
                                                      "Run Menu Command 1719\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {work + "/make.kws", work + "/show.wor"});
    ASSERT_NE(frame.id, 0u);
    desk.WaitForStill(frame.area, 500);
    const std::set<unsigned long> before = [&] {
        std::set<unsigned long> ids;
        for (const WindowInfo& w : desk.Windows()) ids.insert(w.id);
        return ids;
    }();
    const int x1 = frame.area.x + frame.area.w * 2 / 5, y1 = frame.area.y + frame.area.h * 2 / 5;
    desk.Drag(x1, y1, x1 + frame.area.w / 6, y1 + frame.area.h / 6, 1, 12);
    WindowInfo dialog = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.pid == app.Pid() && w.viewable && !before.count(w.id); }, 15000);
    if (!dialog.id) KeepShot(desk.Shot(), "frametool-nodialog");
    ASSERT_NE(dialog.id, 0u) << "no frame dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 200);
    desk.Activate(dialog.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    // The frame paints the map: magenta on the page.
    bool shown = false;
    desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 200; }, 15000, &shown);
    EXPECT_TRUE(shown) << "the new frame shows no map\n" << app.Err();
    const std::string kept = SaveWorkspaceByMenu(app, frame, work + "/kept.wor", "Create Frame");
    ASSERT_FALSE(kept.empty());
    // The frame's clauses follow on its next lines.
    const std::string frameText = kept.substr(kept.find("Create Frame"), 300);
    EXPECT_NE(frameText.find("Title"), std::string::npos) << frameText;
    EXPECT_NE(frameText.find("Patch"), std::string::npos) << frameText;
    app.Close();
}

// Each drawing tool draws its object on the page of a layout, in the current
// styles, and the layout keeps it: the saved workspace makes it again.
TEST_F(LayoutOnDesk, TheDrawingToolsDrawTheirObjectsOnThePage) {
    struct DrawCase {
        int command;
        const char* made;  // what the workspace writes for the object
        bool clicks;       // nodes clicked, ended by a double click (else a drag)
    };
    const DrawCase cases[] = {
        {1712, "Create Line", false},  {1717, "Create Rect", false}, {1715, "Create Ellipse", false},
        {1716, "Create Arc", false},   {1713, "Create Pline", true}, {1714, "Create Region", true},
        {1711, "Create Point", false},
    };
    const Rgb blue{0, 0, 255};
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.made);
        const std::string work = options.workDir;
        ASSERT_TRUE(WriteTextFile(work + "/draw.wor", std::string(kWorkspaceHeader) +
                                                          "Layout\nSet Window FrontWindow() Max\n"
                                                          "Set Style Pen (3, 2, 255)\n"
                                                          "Set Style Brush (2, 255, 255)\n"
                                                          "Set Style Symbol (34, 255, 24)\n"
                                                          "Run Menu Command " +
                                                          std::to_string(c.command) + "\n"));
        DeskProgram app;
        WindowInfo frame = LaunchFrame(&app, {work + "/draw.wor"});
        ASSERT_NE(frame.id, 0u);
        const Image before = desk.WaitForStill(frame.area, 300);
        const int x = frame.area.x + frame.area.w * 2 / 5, y = frame.area.y + frame.area.h * 2 / 5;
        const int w = frame.area.w / 6, h = frame.area.h / 6;
        if (c.clicks) {
            desk.Click(x, y);
            desk.Click(x + w, y);
            desk.Click(x + w, y + h);
            desk.DoubleClick(x, y + h);
        } else if (c.command == 1711) {
            desk.Click(x, y);
        } else {
            desk.Drag(x, y, x + w, y + h, 1, 12);
        }
        bool drawn = false;
        const Image after = desk.WaitForPicture(
            frame.area,
            [&](const Image& i) {
                return CountColour(i, blue, {}, 8) > CountColour(before, blue, {}, 8) + 20;
            },
            ScaledMs(10000), &drawn);
        KeepShot(after, std::string("layout-drawn-") + std::to_string(c.command));
        EXPECT_TRUE(drawn) << "nothing drawn on the page\n" << app.Err();
        const std::string kept =
            SaveWorkspaceByMenu(app, frame, work + "/kept" + std::to_string(c.command) + ".wor", c.made);
        EXPECT_NE(kept.find(c.made), std::string::npos) << kept;
        app.Close();
    }
}

// once left the window clipped to the page area, and the rulers vanished.
TEST_F(LayoutOnDesk, RulersStandBesideAFramedMapOfTowns) {
    ASSERT_TRUE(WriteExampleWorkspace("framed.kws",
                                      "Open Table \"" + options.workDir +
                                          "/towns.tab\"\nMap From towns\nDim m As Integer\n"
                                          "m = FrontWindow()\nLayout\nSet CoordSys Layout Units "
                                          "\"in\"\nCreate Frame (1, 1) (5, 4) Title WindowInfo(m, 1)\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/framed.kws"});
    ASSERT_NE(frame.id, 0u);
    // The page's grey surroundings and the towns in the frame are drawn.
    bool shown = false;
    Image laid = desk.WaitForPicture(
        frame.area,
        [](const Image& i) {
            return CountColour(i, Rgb{64, 64, 64}, {}, 8) > 1000;
        },
        15000, &shown);
    ASSERT_TRUE(shown) << "no layout\n" << app.Err();
    laid = desk.WaitForStill(frame.area, 500);
    KeepShot(laid, "layout-framed-towns");
    // The rulers' two-pixel edge beside the one long line the page has of its own.
    EXPECT_GE(RulerEdgeRows(laid, 250), 3) << "no rulers over the layout";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A new layout's map frame keeps drawing its map while another window is in
// front: no blue placeholder stands in its place.
TEST_F(LayoutOnDesk, AMapFrameShowsItsMapWhileAnotherWindowIsInFront) {
    ASSERT_TRUE(WriteExampleWorkspace("behind.kws",
                                      "Open Table \"" + options.workDir +
                                          "/towns.tab\"\nMap From towns\nDim m As Integer\n"
                                          "m = FrontWindow()\n"
                                          "Set Window m Position (0.1, 0.1) Width 3 Height 3 Units \"in\"\n"
                                          "Layout Position (3.5, 0.1) Width 7 Height 6 Units \"in\"\n"
                                          "Set CoordSys Layout Units \"in\"\n"
                                          "Create Frame (1, 1) (5, 4) Title WindowInfo(m, 1)\n"
                                          "Set Window m Front\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/behind.kws"});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    Image laid = desk.WaitForPicture(
        frame.area,
        [](const Image& i) {
            return CountColour(i, Rgb{64, 64, 64}, {}, 8) > 1000;
        },
        ScaledMs(15000), &shown);
    ASSERT_TRUE(shown) << "no layout\n" << app.Err();
    laid = desk.WaitForStill(frame.area, 500);
    KeepShot(laid, "layout-frame-behind");
    // A frame of 4 by 3 inches at the layout's zoom holds tens of thousands
    // of pixels; its placeholder would fill them with pure blue.
    EXPECT_LT(CountColour(laid, kBlue, {}, 8), 2000) << "the map frame shows a placeholder while behind";
    EXPECT_TRUE(app.Running()) << app.Err();
}

class LayoutArrangeOnDesk : public DeskCase {};

// Drops the Layout menu and chooses the item of a mnemonic.
void LayoutMenuItem(XDesk& desk, const char* key) {
    ASSERT_TRUE(desk.Key("alt+l"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Layout menu";
    ASSERT_TRUE(desk.Key(key));
}

TEST_F(LayoutArrangeOnDesk, FrontShadowsAlignmentZoomAndSaveWindowAs) {
    const std::string work = options.workDir;
    // Red under green where they overlap, and blue apart; half size on screen.
    ASSERT_TRUE(WriteTextFile(work + "/shapes.wor",
                              std::string(kWorkspaceHeader) +
                                  "Layout Position (0.3, 0.3) Width 7 Height 8\n"
                                  "Set CoordSys Layout Units \"in\"\n"
                                  "Create Rect (1, 1) (3, 3) Pen (1, 1, 0) Brush (2, 16711680, 16777215)\n"
                                  "Create Rect (2, 2) (4, 4) Pen (1, 1, 0) Brush (2, 65280, 16777215)\n"
                                  "Create Rect (1.5, 5) (2.5, 6) Pen (1, 1, 0) Brush (2, 255, 16777215)\n"
                                  "Set Layout Zoom 50 Center (4.25, 5.5)\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {work + "/shapes.wor"});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    Image shot = desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kBlue, {}, 8) > 500; }, 15000, &shown);
    ASSERT_TRUE(shown) << "no layout\n" << app.Err();
    shot = desk.WaitForStill(frame.area, 300);
    const Rect red = BoxOf(shot, kRed), green = BoxOf(shot, kGreen), blue = BoxOf(shot, kBlue);
    ASSERT_FALSE(red.Empty());
    ASSERT_FALSE(green.Empty());
    // Where the two overlap, green (the later row) lies over red.
    const int overlapX = (green.x + red.Right()) / 2, overlapY = (green.y + red.Bottom()) / 2;
    ASSERT_TRUE(shot.At(overlapX, overlapY).Near(kGreen, 8));

    // A click on red selects it; Bring to Front puts it over green.
    desk.Click(frame.area.x + red.x + 10, frame.area.y + red.y + 10);
    // Selected: the handles at its corners.
    shot = desk.WaitForPicture(
        frame.area, [&](const Image& i) { return i.At(red.x, red.y).Near(kBlack, 30); }, 5000, &shown);
    ASSERT_TRUE(shown) << "red shows no handles\n" << app.Err();
    LayoutMenuItem(desk, "f");
    shot = desk.WaitForPicture(
        frame.area, [&](const Image& i) { return i.At(overlapX, overlapY).Near(kRed, 8); }, 5000, &shown);
    KeepShot(shot, "layout-front");
    EXPECT_TRUE(shown) << "red did not come to the front\n" << app.Err();

    // A drop shadow an eighth of an inch down and right, just behind red.
    LayoutMenuItem(desk, "s");
    WindowInfo dialog = desk.WaitForTitle("Create Drop Shadows", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no shadow dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    const int shadowX = red.Right() + 2, shadowY = (red.y + red.Bottom()) / 2;
    shot = desk.WaitForPicture(
        frame.area, [&](const Image& i) { return i.At(shadowX, shadowY).Near(kBlack, 30); }, 5000, &shown);
    KeepShot(shot, "layout-shadow");
    EXPECT_TRUE(shown) << "no shadow beside red\n" << app.Err();
    EXPECT_TRUE(shot.At(red.x + 15, red.y + 15).Near(kRed, 8)) << "the shadow is not behind red";

    // Select All, then Align Objects: left sides against the selection.
    ASSERT_TRUE(desk.Key("ctrl+a"));
    LayoutMenuItem(desk, "l");
    dialog = desk.WaitForTitle("Align Objects", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no align dialog\n" << app.Err();
    Image lists = desk.WaitForStill(dialog.area, 200);
    KeepShot(lists, "layout-align-dialog");
    // "Left sides", the item under the chosen "No change" of the first list.
    const Rgb chosen = lists.At(lists.width / 4, 0);
    Rect first = BoxOf(lists, Rgb{48, 140, 198}, Rect{0, 0, lists.width / 2, lists.height / 2}, 40);
    ASSERT_FALSE(first.Empty()) << "no chosen item in the first list " << chosen.Hex();
    desk.Click(dialog.area.x + first.x + 20, dialog.area.y + first.CenterY() + first.h);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    shot = desk.WaitForPicture(
        frame.area, [&](const Image& i) { return std::abs(BoxOf(i, kBlue).x - red.x) <= 1; }, 5000, &shown);
    KeepShot(shot, "layout-aligned");
    EXPECT_TRUE(shown) << "blue did not move to red's left side\n" << app.Err();
    EXPECT_NEAR(BoxOf(shot, kGreen).x, red.x, 1);
    EXPECT_EQ(BoxOf(shot, kBlue).y, blue.y);

    // The digit 5 shows the page at its printed size: twice the half size.
    ASSERT_TRUE(desk.Key("5"));
    shot = desk.WaitForPicture(
        frame.area, [&](const Image& i) { return std::abs(BoxOf(i, kBlue).w - 2 * blue.w) <= 2; }, 5000,
        &shown);
    EXPECT_TRUE(shown) << "the digit did not zoom to 100 per cent\n" << app.Err();
    // Tools > Mouse Tools > Text: a click on the page and the typed text, which
    // Esc makes an object four inches right of blue's left side.
    const Rect small = BoxOf(shot, kBlue);
    ASSERT_TRUE(desk.Key("alt+t"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Tools menu";
    ASSERT_TRUE(desk.Key("m"));
    ASSERT_TRUE(WaitForMenus(desk, 2)) << "no Mouse Tools menu";
    ASSERT_TRUE(desk.Key("x"));
    // The menus close before the page takes the click.
    ASSERT_TRUE(WaitUntil([&] { return DroppedMenus(desk).empty(); }, ScaledMs(5000))) << "a menu stays open";
    const int typeX = small.x + 4 * small.w, typeY = small.y;
    desk.Click(frame.area.x + typeX, frame.area.y + typeY);
    ASSERT_TRUE(desk.Type("Hello"));
    // The letters without the caret, the one dark column right of them.
    const Rect around{typeX - 4, typeY - 4, 200, 60};
    auto letters = [&](const Image& i, bool caret) {
        Rect b = BoxOf(i, kBlack, around, 60);
        if (b.Empty() || !caret) return b;
        auto dark = [&](int x) { return !BoxOf(i, kBlack, Rect{x, b.y, 1, b.h}, 60).Empty(); };
        int x = b.Right() - 1;
        while (x > b.x && dark(x)) --x;
        while (x > b.x && !dark(x)) --x;
        return BoxOf(i, kBlack, Rect{b.x, b.y, x - b.x + 1, b.h}, 60);
    };
    shot = desk.WaitForPicture(
        frame.area,
        [&](const Image& i) {
            return CountColour(i, kBlack, Rect{typeX, typeY, 60, 20}, 60) > 10;
        },
        5000, &shown);
    EXPECT_TRUE(shown) << "the typed text does not show\n" << app.Err();
    // A busy program draws the letters one by one: the text is measured once
    // its letters stop growing.
    Rect grown = letters(shot, true);
    for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledMs(5000));
         std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const Image now = desk.Shot(frame.area);
        const Rect b = letters(now, true);
        if (!b.Empty() && b.x == grown.x && b.w == grown.w && b.h == grown.h) break;
        grown = b;
        shot = now;
    }
    KeepShot(shot, "layout-typing");
    const Rect typedInk = letters(shot, true);
    ASSERT_FALSE(typedInk.Empty());
    ASSERT_TRUE(desk.Key("Escape"));
    // Stored, the text stands where it was typed and at the size it was typed.
    shot = desk.WaitForPicture(
        frame.area,
        [&](const Image& i) {
            const Rect b = letters(i, false);
            return !b.Empty() && std::abs(b.x - typedInk.x) <= 2 && std::abs(b.y - typedInk.y) <= 3 &&
                   std::abs(b.h - typedInk.h) <= 3 && std::abs(b.w - typedInk.w) <= typedInk.w / 8 + 2;
        },
        5000, &shown);
    KeepShot(shot, "layout-typed-stored");
    const Rect storedInk = letters(shot, false);
    EXPECT_TRUE(shown) << "typed " << typedInk.x << "," << typedInk.y << " " << typedInk.w << "x"
                       << typedInk.h << ", stored " << storedInk.x << "," << storedInk.y << " " << storedInk.w
                       << "x" << storedInk.h << "\n"
                       << app.Err();

    // Change Zoom to 25 per cent: a quarter of that.
    LayoutMenuItem(desk, "z");
    dialog = desk.WaitForTitle("Change Zoom", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no zoom dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 200);
    // Into the zoom's field (the dialog's right half, in its first line).
    desk.Click(dialog.area.x + dialog.area.w * 137 / 180, dialog.area.y + dialog.area.h * 13 / 60);
    ASSERT_TRUE(desk.Key("ctrl+a"));
    ASSERT_TRUE(desk.Type("25"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    shot = desk.WaitForPicture(
        frame.area, [&](const Image& i) { return std::abs(2 * BoxOf(i, kBlue).w - blue.w) <= 2; }, 5000,
        &shown);
    KeepShot(shot, "layout-zoom25");
    EXPECT_TRUE(shown) << "the zoom dialog did not zoom to 25 per cent\n" << app.Err();

    // File > Save Window As: a PNG of the page at the screen's size.
    ASSERT_TRUE(desk.Key("alt+f"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no File menu";
    ASSERT_TRUE(desk.Key("i"));
    WindowInfo save = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.pid == app.Pid() && w.id != frame.id && w.viewable && w.area.w > 200;
        },
        15000);
    ASSERT_NE(save.id, 0u) << "no save dialog\n" << app.Err();
    desk.WaitForStill(save.area, 300);
    ASSERT_TRUE(desk.Key("ctrl+a"));
    ASSERT_TRUE(desk.Type(work + "/page.png"));
    ASSERT_TRUE(desk.Key("Return"));
    WindowInfo options = desk.WaitForTitle("Save Window Options", app.Pid());
    ASSERT_NE(options.id, 0u) << "no options dialog\n" << app.Err();
    desk.WaitForStill(options.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    Image page;
    ASSERT_TRUE(WaitUntil([&] { return page.LoadPng(work + "/page.png"); }, ScaledMs(10000))) << app.Err();
    // The whole letter page at the screen's 96 pixels an inch, the shapes on it.
    EXPECT_EQ(page.width, 816);
    EXPECT_EQ(page.height, 1056);
    const Rect saved = BoxOf(page, kBlue);
    EXPECT_NEAR(saved.x, 96, 2);
    EXPECT_NEAR(saved.y, 480, 2);
    // The stored text: ink from five inches across, at blue's top.
    EXPECT_GT(CountColour(page, kBlack, Rect{saved.x + 4 * saved.w - 4, saved.y - 4, 140, 40}, 60), 40);

    // Layout Options without the rulers: their black edge lines go.
    auto rulerEdges = [](const Image& i) { return RulerEdgeRows(i, 300); };
    shot = desk.WaitForStill(frame.area, 200);
    const int withRulers = rulerEdges(shot);
    ASSERT_GE(withRulers, 2) << "no ruler on the layout";
    LayoutMenuItem(desk, "o");
    dialog = desk.WaitForTitle("Layout Display Options", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no options dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 200);
    // The rulers' box: the dialog's left, in its fourth line.
    desk.Click(dialog.area.x + dialog.area.w * 20 / 260, dialog.area.y + dialog.area.h * 39 / 170);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    shot = desk.WaitForPicture(
        frame.area, [&](const Image& i) { return rulerEdges(i) <= withRulers - 2; }, 5000, &shown);
    KeepShot(shot, "layout-no-ruler");
    EXPECT_TRUE(shown) << "the rulers stay: " << withRulers << " then " << rulerEdges(shot) << "\n"
                       << app.Err();
}

// The options dialog's frame contents choices stand in one row; each label
// is shown whole beside its button, the long middle one too.
TEST_F(LayoutArrangeOnDesk, TheFrameContentsChoicesShowTheirWholeLabels) {
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/page.wor",
                      std::string(kWorkspaceHeader) + "Layout Position (0.3, 0.3) Width 7 Height 8\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/page.wor"});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    desk.WaitForPicture(
        frame.area,
        [](const Image& i) {
            return CountColour(i, Rgb{64, 64, 64}, {}, 8) > 1000;
        },
        15000, &shown);
    ASSERT_TRUE(shown) << "no layout\n" << app.Err();
    desk.WaitForStill(frame.area, 300);
    LayoutMenuItem(desk, "o");
    WindowInfo dialog = desk.WaitForTitle("Layout Display Options", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no options dialog\n" << app.Err();
    const Image shot = desk.WaitForStill(dialog.area, 300);
    KeepShot(shot, "layout-options-labels");
    // The dialog is 170 units high: the choices fill units 18 to 28, the
    // autoscroll box units 62 to 72.
    auto band = [&](int top, int bottom) {
        return Rect{0, top * shot.height / 170, shot.width, (bottom - top) * shot.height / 170};
    };
    const std::vector<Rect> choices = InkRuns(shot, band(18, 28)), scroll = InkRuns(shot, band(62, 72));
    ASSERT_EQ(choices.size(), 3u) << "the three buttons with their labels, apart";
    ASSERT_EQ(scroll.size(), 1u);
    // "Only while the layout is in front" is about as long as "Scroll when a
    // drag reaches the edge", which has the dialog's width: cut short by the
    // next button it was little more than half as wide.
    EXPECT_GT(choices[1].w, scroll[0].w * 3 / 4) << choices[1].Describe() << " " << scroll[0].Describe();
    // Clear space between each label and the next button.
    const int unit = shot.width / 260;
    EXPECT_GT(choices[1].x - choices[0].Right(), 4 * unit);
    EXPECT_GT(choices[2].x - choices[1].Right(), 4 * unit);
    EXPECT_LT(choices[2].Right(), shot.width - 4 * unit);
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
}

// A double click on a map frame with the select tool opens the frame's page
// with its rectangle in inches. A new left edge typed and OK widens the frame
// and leaves the map's zoom alone; a scale typed on the page again sets the
// map's zoom through a statement, which the map's own window shows.
TEST_F(LayoutArrangeOnDesk, ADoubleClickedFrameIsWidenedAndRescaledOnItsPage) {
    const std::string work = options.workDir;
    ASSERT_TRUE(WriteTextFile(work + "/framed.wor",
                              std::string(kWorkspaceHeader) + RegionStatements(work) +
                                  "Map From Patch Position (8, 0.5) Width 4 Height 4\n"
                                  "Set Map Center (50, 50) Zoom 100 Units \"m\"\n"
                                  "Dim m As Integer\n"
                                  "m = FrontWindow()\n"
                                  // A second map below the first, its scroll bars taken away.
                                  "Map From Patch Position (8, 5) Width 4 Height 4\n"
                                  "Set Map Center (50, 50) Zoom 100 Units \"m\"\n"
                                  "Set Window FrontWindow() ScrollBars Off\n"
                                  "Layout Position (0.3, 0.3) Width 7 Height 8\n"
                                  "Set CoordSys Layout Units \"in\"\n"
                                  "Create Frame (1, 1) (3, 3) Pen (1, 1, 0) Brush (2, 16777215, 16777215) "
                                  "Title WindowInfo(m, 1) FillFrame On\n"
                                  "Set Layout Zoom 50 Center (4.25, 5.5)\n"));
    // The preferences ask new maps for their scroll bars: one section entry,
    // the map window defaults up to the scroll-bar word, the snap threshold kept.
    std::string prefs = {'\xD2', '\xD1', 1, 0, 4, 0, 46, 0};
    std::string section(46, '\0');
    section[20] = 5;
    section[44] = 1;
    std::filesystem::create_directories(options.configHome + "/orvane");
    ASSERT_TRUE(WriteTextFile(options.configHome + "/orvane/orvane.prf", prefs + section));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {work + "/framed.wor"});
    ASSERT_NE(frame.id, 0u);
    // The layout lies left of eight inches, the maps right of it, one above the other.
    const Rect left{0, 0, 740, frame.area.h}, right{760, 0, frame.area.w - 760, 520},
        below{760, 530, frame.area.w - 760, frame.area.h - 530};
    bool shown = false;
    Image shot = desk.WaitForPicture(
        frame.area,
        [&](const Image& i) {
            return BoxOf(i, kMagenta, left, 8).w > 20 && BoxOf(i, kMagenta, right, 8).w > 40;
        },
        15000, &shown);
    ASSERT_TRUE(shown) << "no framed map\n" << app.Err();
    shot = desk.WaitForStill(frame.area, 300);
    const Rect framed = BoxOf(shot, kMagenta, left, 8), mapped = BoxOf(shot, kMagenta, right, 8);
    KeepShot(shot, "layout-frame-start");
    // The first map's window shows the scroll bars the preferences ask for:
    // right of its patch the bar's edge and arrows stand where the second
    // window, whose bars were taken away, is white.
    const Rect bare = BoxOf(shot, kMagenta, below, 8);
    // Both windows stand at eight inches; the first one's zoom spans the width
    // its bar leaves, so its patch is a little narrower, centred the same.
    ASSERT_NEAR(bare.x, mapped.x, 8) << bare.Describe() << " " << mapped.Describe();
    EXPECT_LT(mapped.w, bare.w) << bare.Describe() << " " << mapped.Describe();
    long differ = 0;
    for (int y = 0; y < mapped.h; ++y)
        for (int x = mapped.Right() + 2; x < mapped.Right() + 40 && x < shot.width; ++x)
            differ += !shot.At(x, mapped.y + y).Near(shot.At(x, bare.y + y), 10);
    EXPECT_GT(differ, 100) << "no scroll bar beside the first map";

    // Opens the frame's page with a double click on the framed patch.
    auto openPage = [&](const Rect& patch, WindowInfo* page) {
        desk.DoubleClick(frame.area.x + patch.CenterX(), frame.area.y + patch.CenterY());
        *page = desk.WaitForTitle("Frame Object", app.Pid());
        ASSERT_NE(page->id, 0u) << "no frame page\n" << app.Err();
    };
    WindowInfo page;
    openPage(framed, &page);
    if (HasFatalFailure()) return;
    const Image pageShot = desk.WaitForStill(page.area, 300);
    KeepShot(pageShot, "layout-frame-page");
    double share = 0;
    DominantColour(pageShot, {}, &share);
    EXPECT_LT(share, 0.98) << "the page looks unpainted";
    // The left edge is selected: typed over, carried on by Tab, Return is OK.
    ASSERT_TRUE(desk.Type("0.5"));
    ASSERT_TRUE(desk.Key("Tab"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == page.id; }))
        << "the page stayed open\n"
        << app.Err();
    // Half an inch wider to the left, at the layout's half size (48 pixels an
    // inch): the chosen frame's top left handle stands 24 pixels left of where
    // the frame began, and the map's own window keeps its zoom.
    const Rect handle{framed.x - 24 - 5, framed.y - 5, 10, 10};
    shot = desk.WaitForPicture(
        frame.area,
        [&](const Image& i) {
            return CountColour(i, Rgb{0, 0, 0}, handle, 40) >= 9;
        },
        10000, &shown);
    KeepShot(shot, "layout-frame-widened");
    EXPECT_TRUE(shown) << "no handle half an inch left of " << framed.Describe() << "\n" << app.Err();
    shot = desk.WaitForStill(frame.area, 300);
    EXPECT_NEAR(BoxOf(shot, kMagenta, right, 8).w, mapped.w, 2) << "the map's own zoom changed";
    const Rect wider = BoxOf(shot, kMagenta, left, 8);
    ASSERT_FALSE(wider.Empty()) << "the frame shows no map";

    // The frame is 2.5 inches across 100 metres of map: 40 metres an inch.
    // Typed 80, the map's zoom doubles: its window shows the patch half as wide.
    openPage(wider, &page);
    if (HasFatalFailure()) return;
    desk.WaitForStill(page.area, 300);
    // The scale's box, in the page's lower half.
    desk.Click(page.area.x + page.area.w * 29 / 100, page.area.y + page.area.h * 64 / 100);
    ASSERT_TRUE(desk.Key("ctrl+a"));
    ASSERT_TRUE(desk.Type("80"));
    KeepShot(desk.WaitForStill(page.area, 300), "layout-frame-scale-typed");
    ASSERT_TRUE(desk.Key("Tab"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == page.id; }))
        << "the page stayed open\n"
        << app.Err();
    Rect halfMapped;
    shot = desk.WaitForPicture(
        frame.area,
        [&](const Image& i) {
            halfMapped = BoxOf(i, kMagenta, right, 8);
            return std::abs(halfMapped.w - mapped.w / 2) <= 3;
        },
        10000, &shown);
    KeepShot(shot, "layout-frame-rescaled");
    EXPECT_TRUE(shown) << "the map's patch is " << halfMapped.Describe() << " was " << mapped.Describe()
                       << "\n"
                       << app.Err();
}

}  // namespace
