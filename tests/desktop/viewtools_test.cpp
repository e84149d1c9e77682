// The view tools in the shown program, used with the mouse: a zoom-in click
// on the example map halves the map's zoom and the window repaints; a
// grabber drag moves the view; the ruler opens its window on the first
// click; the info tool shows a town's row in the Info window. The view is read
// back through statements typed into the statement window, which write it to a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kTownInk{0, 0, 0};

class ViewToolsOnDesk : public ::testing::Test {
  protected:
    // Opens the towns' map with the tool of `command` current and finds the towns.
    void Open(int command, const std::string& more = "", const std::string& last = "") {
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        if (work.empty()) PrepareRunFolders(&options);
        work = options.workDir;
        ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), work));
        ASSERT_TRUE(WriteTextFile(work + "/towns.kws", std::string(kWorkspaceHeader) +
                                                           "Open Table \"towns.tab\" As Towns\n"
                                                           "Map From Towns\n" +
                                                           more + SeenStatements(work + "/start.tab") +
                                                           "Run Menu Command " + std::to_string(command) +
                                                           "\n" + last));
        ASSERT_TRUE(desk.Launch(&app, {"towns.kws"}, options, &why)) << why;
        frame = app.WaitForTitle("Orvane");
        ASSERT_NE(frame.id, 0u) << "no frame\n" << app.Err();
        desk.Activate(frame.id);
        desk.WaitForPicture(
            frame.area, [&](const Image& now) { return CountColour(now, kTownInk, {}, 40) > 400; }, 10000);
        before = desk.WaitForStill(frame.area);
        KeepShot(before, "view-tools-start");
        titles = MenuBarTitles(before, MenuBarBand(before));
        long sx = 0, sy = 0, n = 0;
        for (int y = 60; y < before.height - 40; ++y)
            for (int x = 0; x < before.width; ++x)
                if (before.At(x, y).Near(kTownInk, 40)) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        ASSERT_GT(n, 100) << "no towns on screen\n" << app.Err();
        townX = frame.area.x + static_cast<int>(sx / n);
        townY = frame.area.y + static_cast<int>(sy / n);
        ASSERT_TRUE(ReadSeen(work + "/start.tab", &startZoom, &startX));
        startRows = lastRows;
        ASSERT_GT(startZoom, 0);
    }
    // With the info tool current, a click on a town opens the Info window on
    // its row: the pictures before and after that click, and whether the row
    // showed.
    void InfoOnATown(Image* stillOut, Image* afterOut, bool* shown) {
        // The towns' middle is empty ground: the click brings the map to the
        // front and shows nothing more.
        desk.Click(townX, townY);
        // Under load the map repaints after coming to the front with pauses
        // longer than the default quiet time, and may stand elsewhere than at the
        // start: the town is looked for in the picture the click lands on.
        desk.WaitForPicture(
            frame.area, [&](const Image& now) { return CountColour(now, kTownInk, {}, 40) > 400; }, 10000);
        Image still = desk.WaitForStill(frame.area, 300);
        // A town: the Info window opens on its row, a line for each column the
        // window holds, each value in an edit box, with the table's name below.
        // A town is a solid dot (the glyphs of the window's title-bar buttons are thin strokes).
        auto solid = [&](int x, int y) {
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 5; ++i)
                    if (!still.At(x + i, y + j).Near(kTownInk, 40)) return false;
            return true;
        };
        int tx = 0, ty = 0;
        for (int y = 60; y < still.height / 2 && !tx; ++y)
            for (int x = 0; x + 5 < still.width && !tx; ++x)
                if (solid(x, y)) {
                    tx = x + 2;
                    ty = y + 2;
                }
        ASSERT_GT(tx, 0);
        desk.Click(frame.area.x + tx, frame.area.y + ty);
        desk.WaitForPicture(
            frame.area, [&](const Image& now) { return InfoEditBoxes(now, Changed(still, now)).size() >= 2; },
            10000, shown);
        *afterOut = desk.WaitForStill(frame.area);
        *stillOut = still;
    }
    void TearDown() override {
        if (HasFailure() && desk.Ready())
            KeepShot(desk.Shot(),
                     "failed-view-tools-" +
                         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    // The statements that keep the front map's zoom, centre and the towns' row
    // count in a table. A second table made once the first is closed tells the
    // reader that the first is whole: opening it earlier would hold its files
    // while the program commits them.
    static std::string SeenStatements(const std::string& path) {
        return "Create Table Seen (Zoom Float, X Float, N Integer) File \"" + path +
               "\"\n"
               "Insert Into Seen (Zoom, X, N) Values (MapperInfo(FrontWindow(), 1), "
               "MapperInfo(FrontWindow(), 3), TableInfo(\"Towns\", 8))\n"
               "Commit Table Seen\n"
               "Close Table Seen\n"
               "Create Table SeenDone (N Integer) File \"" +
               DoneFile(path) +
               "\"\n"
               "Close Table SeenDone\n";
    }
    static std::string DoneFile(const std::string& path) {
        return path.substr(0, path.size() - 4) + "done.tab";
    }
    // Reads such a table back in a run of its own, once it is closed.
    bool ReadSeen(const std::string& path, double* zoom, double* x) {
        if (!WaitUntil([&] { return !ReadTextFile(DoneFile(path)).empty(); }, ScaledMs(10000))) return false;
        RunResult r =
            RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + path +
                          "\" As S\nFetch First From S\n"
                          "Print TableInfo(\"S\", 8) & \" \" & S.Zoom & \" \" & S.X & \" \" & S.N\n");
        if (!r.Succeeded() || std::atoi(r.out.c_str()) < 1) return false;
        const std::string line = r.out.substr(r.out.find(' ') + 1);
        const std::size_t gap = line.find(' ');
        const std::size_t gap2 = gap == std::string::npos ? gap : line.find(' ', gap + 1);
        if (gap2 == std::string::npos) return false;
        *zoom = std::atof(line.c_str());
        *x = std::atof(line.c_str() + gap + 1);
        lastRows = std::atoi(line.c_str() + gap2 + 1);
        return true;
    }
    // The map's zoom and centre as statements typed into the statement window see them.
    bool TypedSeen(double* zoom, double* x) {
        const std::string path = work + "/seen" + std::to_string(++asked) + ".tab";
        if (!statementsShown) {
            if (!ToggleStatementWindow(&desk, frame, titles)) return false;
            statementsShown = true;
        } else {
            desk.Key("End", kModCtrl);
        }
        std::string text = SeenStatements(path);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            desk.Key("Return", kModCtrl);
            desk.Type(text.substr(at, end - at));
            desk.Key("Return");
            at = end + 1;
        }
        return ReadSeen(path, zoom, x);
    }
    XDesk desk;
    RunOptions options;
    std::string work;
    DeskProgram app;
    WindowInfo frame;
    Image before;
    std::vector<Rect> titles;
    int townX = 0, townY = 0;
    int asked = 0;
    double startZoom = 0, startX = 0;
    int lastRows = -1, startRows = -1;
    bool statementsShown = false;
};

TEST_F(ViewToolsOnDesk, AZoomInClickHalvesTheZoomAndTheMapRepaints) {
    ORV_REQUIRE_DESK_TOOLS();
    Open(1705);
    desk.Click(townX, townY);
    bool changed = false;
    Image after = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, before, {}, 8) > 200; }, 5000,
        &changed);
    KeepShot(after, "view-tools-zoomed");
    EXPECT_TRUE(changed) << "the map did not repaint after the zoom\n" << app.Err();
    double zoomed = 0, x = 0;
    ASSERT_TRUE(TypedSeen(&zoomed, &x)) << app.Err();
    EXPECT_NEAR(zoomed / startZoom, 0.5, 0.01) << zoomed << " after " << startZoom << "\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The shift to the right (1 to `most` pixels) that lays most of the towns'
// ink of `before` onto ink of `after`, and how many pixels it lays so.
int BestInkShift(const Image& before, const Image& after, int most, long* laid) {
    int best = 0;
    long bestCount = 0;
    for (int dx = 1; dx <= most; ++dx) {
        long n = 0;
        for (int y = 60; y < before.height - 40 && y < after.height; ++y)
            for (int x = 0; x + dx < after.width && x < before.width; ++x)
                if (before.At(x, y).Near(kTownInk, 40) && after.At(x + dx, y).Near(kTownInk, 40)) ++n;
        if (n > bestCount) {
            bestCount = n;
            best = dx;
        }
    }
    if (laid) *laid = bestCount;
    return best;
}

TEST_F(ViewToolsOnDesk, TheGrabberDragsTheViewWithThePointer) {
    ORV_REQUIRE_DESK_TOOLS();
    Open(1702);
    desk.Drag(townX, townY, townX + 80, townY);
    bool changed = false;
    Image after = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, before, {}, 8) > 200; }, 5000,
        &changed);
    KeepShot(after, "view-tools-grabbed");
    EXPECT_TRUE(changed) << "the map did not move\n" << app.Err();
    // The map went exactly as far as the pointer, also once it is drawn again
    // for the new view.
    after = desk.WaitForStill(frame.area, 300);
    long laid = 0;
    EXPECT_NEAR(BestInkShift(before, after, 240, &laid), 80, 2) << app.Err();
    EXPECT_GT(laid, 100);
    // The map went right under the pointer: the view's centre lies further west.
    double zoom = 0, x = 0;
    ASSERT_TRUE(TypedSeen(&zoom, &x)) << app.Err();
    EXPECT_LT(x, startX) << app.Err();
    EXPECT_NEAR(zoom, startZoom, startZoom * 1e-6) << app.Err();
}

// The box of the pixels that became the ruler's ground colour between two pictures.
Rect NewGround(const Image& before, const Image& after, Rgb ground) {
    int x1 = after.width, y1 = after.height, x2 = -1, y2 = -1;
    for (int y = 0; y < after.height && y < before.height; ++y)
        for (int x = 0; x < after.width && x < before.width; ++x)
            if (after.At(x, y).Near(ground, 2) && !before.At(x, y).Near(ground, 2)) {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
            }
    return x2 < 0 ? Rect{} : Rect{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

TEST_F(ViewToolsOnDesk, TheRulerOpensItsWindowOnTheFirstClick) {
    ORV_REQUIRE_DESK_TOOLS();
    Open(1710);
    const Rgb ground{0xF0, 0xF0, 0xF0};
    const long groundBefore = CountColour(before, ground, {}, 2);
    desk.Click(townX, townY);
    // The window stands whole over the map (two text lines' worth of its ground).
    bool shown = false;
    Image after = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountColour(now, ground, {}, 2) > groundBefore + 12000; },
        5000, &shown);
    after = desk.WaitForStill(frame.area);
    KeepShot(after, "view-tools-ruler");
    ASSERT_TRUE(shown) << "no ruler window in front\n" << app.Err();
    // The map keeps the measurement: moving the pointer away writes the
    // segment's length into the window.
    const Rect ruler = NewGround(before, after, ground);
    ASSERT_FALSE(ruler.Empty());
    desk.MouseMove(townX + 120, townY + 40);
    bool measured = false;
    Image moved = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, after, ruler, 40) > 20; }, 5000,
        &measured);
    KeepShot(moved, "view-tools-ruler-moved");
    EXPECT_TRUE(measured) << "the ruler measured nothing\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Open Window Ruler shows the ruler before the ruler tool was ever used.
TEST_F(ViewToolsOnDesk, OpenWindowRulerShowsTheRulerByStatement) {
    ORV_REQUIRE_DESK_TOOLS();
    Open(1701, "", "Open Window Ruler\n");
    const Rgb ground{0xF0, 0xF0, 0xF0};
    // Below the bars and above the status bar: the document area, where only
    // the ruler has that ground.
    const Rect documents{0, 90, frame.area.w, frame.area.h - 130};
    bool shown = false;
    Image now = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountColour(im, ground, documents, 2) > 12000; }, 5000,
        &shown);
    KeepShot(now, "view-tools-ruler-opened");
    EXPECT_TRUE(shown) << "no ruler window\n" << app.Err();
    // And no box that says it could not be opened.
    const long pid = app.Pid();
    const unsigned long frameId = frame.id;
    EXPECT_EQ(desk.WaitForWindow(
                      [&](const WindowInfo& w) {
                          return w.viewable && !w.overrideRedirect && w.pid == pid && w.id != frameId;
                      },
                      ScaledMs(1000))
                  .id,
              0u)
        << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(ViewToolsOnDesk, TheTextToolTypesInPlaceAndEscStoresTheText) {
    ORV_REQUIRE_DESK_TOOLS();
    Open(1709, "Set Map Layer 1 Editable On\n");
    // An empty place left of the towns.
    const int x = frame.area.x + 40, y = townY;
    desk.Click(x, y);
    desk.Type("Hello");
    bool typed = false;
    Image shown = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, before, {}, 8) > 40; }, 5000, &typed);
    KeepShot(shown, "view-tools-typed");
    EXPECT_TRUE(typed) << "the typed text is not shown\n" << app.Err();
    desk.Key("Escape");
    double zoom = 0, cx = 0;
    ASSERT_TRUE(TypedSeen(&zoom, &cx)) << app.Err();
    EXPECT_EQ(lastRows, startRows + 1) << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(ViewToolsOnDesk, TypedTextShowsInTheTextStyleAndIsStoredAtTheSizeItWasTyped) {
    ORV_REQUIRE_DESK_TOOLS();
    // A large red text style: the typing shows in it, not in the window's own font.
    Open(1709, "Set Map Layer 1 Editable On\nSet Style Font (\"Arial\", 0, 40, 16711680)\n");
    const Rgb red{255, 0, 0};
    const int x = frame.area.x + 40, y = townY;
    desk.Click(x, y);
    desk.Type("HHH");
    bool typed = false;
    Image shown = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountColour(now, red, {}, 60) > 300; }, 5000, &typed);
    shown = desk.WaitForStill(frame.area);
    KeepShot(shown, "view-tools-typed-style");
    ASSERT_TRUE(typed) << "the typing is not in the text style\n" << app.Err();
    const Rect ink = BoxOf(shown, red, {}, 60);
    // Forty points are some fifty pixels a line; capitals more than half of it.
    EXPECT_GT(ink.h, 24);
    EXPECT_NEAR(ink.x, x - frame.area.x, 6);
    // Esc stores it and the map paints it again: where and as large as it was typed.
    desk.Key("Escape");
    desk.WaitForStill(frame.area, 300);
    bool same = false;
    Image stored = desk.WaitForPicture(
        frame.area,
        [&](const Image& now) {
            const Rect b = BoxOf(now, red, {}, 60);
            return !b.Empty() && std::abs(b.x - ink.x) <= 3 && std::abs(b.y - ink.y) <= 4 &&
                   std::abs(b.h - ink.h) <= ink.h / 8 + 2 && std::abs(b.w - ink.w) <= ink.w / 6 + 3;
        },
        5000, &same);
    KeepShot(stored, "view-tools-stored-style");
    const Rect b = BoxOf(stored, red, {}, 60);
    EXPECT_TRUE(same) << "typed at " << ink.x << "," << ink.y << " " << ink.w << "x" << ink.h
                      << ", stored at " << b.x << "," << b.y << " " << b.w << "x" << b.h << "\n"
                      << app.Err();
    double zoom = 0, cx = 0;
    ASSERT_TRUE(TypedSeen(&zoom, &cx)) << app.Err();
    EXPECT_EQ(lastRows, startRows + 1) << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(ViewToolsOnDesk, TheInfoToolShowsTheRowUnderTheClickInTheInfoWindow) {
    ORV_REQUIRE_DESK_TOOLS();
    Open(1707);
    Image still, after;
    bool shown = false;
    InfoOnATown(&still, &after, &shown);
    if (HasFatalFailure()) return;
    KeepShot(after, "view-tools-info");
    EXPECT_TRUE(shown) << "no row in the Info window\n" << app.Err();
    const Rect info = Changed(still, after);
    for (const Rect& box : InfoEditBoxes(after, info))
        EXPECT_GT(CountDiffering(after, still, Rect{box.x + 2, box.y + 2, box.w - 4, box.h - 4}, 60), 5)
            << "an empty value box";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A value typed into the Info window is written when the focus leaves it; a
// rollback of the table then gives the window the row's own value back.
TEST_F(ViewToolsOnDesk, ARollbackGivesTheInfoWindowTheRowsValuesBack) {
    ORV_REQUIRE_DESK_TOOLS();
    Open(1707);
    Image still, shown;
    bool ok = false;
    InfoOnATown(&still, &shown, &ok);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ok) << "no row in the Info window\n" << app.Err();
    const std::vector<Rect> boxes = InfoEditBoxes(shown, Changed(still, shown));
    ASSERT_FALSE(boxes.empty());
    const Rect box = boxes.front();
    const Rect inside{box.x + 2, box.y + 2, box.w - 4, box.h - 4};
    // A new value typed over the first one.
    desk.Click(frame.area.x + box.CenterX(), frame.area.y + box.CenterY());
    desk.Key("End");
    desk.Key("Home", kModShift);
    desk.Type("WWWWWWWW");
    bool typed = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, shown, inside, 60) > 20; }, 5000,
        &typed);
    ASSERT_TRUE(typed) << "the typing did not show\n" << app.Err();
    // The statement window takes the focus (the value is written) and rolls the table back.
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles)) << app.Err();
    desk.Key("Return", kModCtrl);
    desk.Type("Rollback Table Towns");
    desk.Key("Return");
    bool back = false;
    Image after = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, shown, inside, 60) <= 3; },
        ScaledMs(10000), &back);
    KeepShot(after, "view-tools-info-rollback");
    EXPECT_TRUE(back) << "the Info window keeps the rolled-back value\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(ViewToolsOnDesk, AProgramsToolCallsItsHandlerOnAMapClick) {
    ORV_REQUIRE_DESK_TOOLS();
    // A program with a tool handler: its Main chooses its tool, the handler
    // prints where Print writes (the message window).
    std::string why;
    PrepareRunFolders(&options);
    ASSERT_TRUE(WriteTextFile(options.workDir + "/tool.lst",
                              "version 780\nproc Main\n"
                              "  stmt Run Menu Command {1720}\nend\n"
                              "proc ToolHandler\n"
                              "  stmt Print {\"the tool was used here\"}\nend\n"));
    const std::string program = OrvProgramPath();
    ChildSpec spec;
    spec.argv = {program.substr(0, program.rfind('/')) + "/ksxasm", options.workDir + "/tool.lst",
                 options.workDir + "/tool.ksx"};
    ChildProcess assembler;
    ASSERT_TRUE(assembler.Start(spec, &why)) << why;
    ASSERT_TRUE(assembler.WaitExit(ScaledMs(10000)));
    ASSERT_EQ(assembler.ExitCode(), 0);
    Open(1701, "", "Run Application \"" + options.workDir + "/tool.ksx\"\n");
    Image still = desk.WaitForStill(frame.area);
    desk.Click(townX, townY);
    bool called = false;
    const Rect lower{0, before.height / 2, before.width, before.height / 2};
    Image after = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, still, lower, 8) > 200; }, 5000,
        &called);
    after = desk.WaitForStill(frame.area);
    KeepShot(after, "view-tools-program-tool");
    EXPECT_TRUE(called) << "the handler was not called\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
