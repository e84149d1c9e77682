// The drawing tools in the shown program, used with the mouse on a map of
// one magenta square whose layer is editable. A first run draws a polygon of
// three clicks ended by a double click and saves the table from the
// statement window; a second run opens the saved table, switches snap mode
// on with the S key (the snap cross comes near a node and leaves no trace
// when the pointer goes) and drags a line from beside a corner of the square.
// A last run without a display reads the table back: the polygon's nodes are
// where the clicks were, within a pixel, and the line begins exactly on the
// corner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kBorder{0, 0, 0};

// Where the square's edges lie on screen (in the frame's client), so that a
// pixel can be told in map coordinates: x 10 and 90 at the left and right
// border columns, y 90 and 10 at the top and bottom border rows.
struct SquareOnScreen {
    int x10 = 0, x90 = 0, y90 = 0, y10 = 0;
    bool Found() const { return x90 > x10 + 40 && y10 > y90 + 40; }
    double MapX(int px) const { return 10 + (px - x10) * 80.0 / (x90 - x10); }
    double MapY(int py) const { return 90 - (py - y90) * 80.0 / (y10 - y90); }
    double PixelSize() const { return 80.0 / (x90 - x10); }
    // The pixel at fractions of the square from its top left.
    int Px(double fx) const { return x10 + static_cast<int>(std::lround(fx * (x90 - x10))); }
    int Py(double fy) const { return y90 + static_cast<int>(std::lround(fy * (y10 - y90))); }
    std::string Describe() const {
        return std::to_string(x10) + ".." + std::to_string(x90) + " x " + std::to_string(y90) + ".." +
               std::to_string(y10);
    }
};

SquareOnScreen FindSquare(const Image& shot) {
    const Rect fill = BoxOf(shot, kMagenta, {}, 8);
    const Rect around{fill.x - 4, fill.y - 4, fill.w + 8, fill.h + 8};
    const Rect border = BoxOf(shot, kBorder, around, 60);
    SquareOnScreen s;
    if (border.Empty()) return s;
    s.x10 = border.x;
    s.x90 = border.Right() - 1;
    s.y90 = border.y;
    s.y10 = border.Bottom() - 1;
    return s;
}

class DrawToolsOnDesk : public DeskCase {
  protected:
    // Opens the square's table in a map with its layer editable and the
    // tool of `command` current (or the statements `then` run); the square
    // is found on screen.
    void Open(const std::string& table, int command, const std::string& then = "") {
        if (DeskNotReady()) return;
        ASSERT_TRUE(WriteTextFile(
            options.workDir + "/draw.kws",
            std::string(kWorkspaceHeader) + table + "Map From Patch\n" + "Set Map Layer 1 Editable On\n" +
                (command ? "Run Menu Command " + std::to_string(command) + "\n" : then)));
        frame = LaunchFrame(&app, {"draw.kws"});
        ASSERT_NE(frame.id, 0u);
        desk.Activate(frame.id);
        bool shown = false;
        desk.WaitForPicture(
            frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 20000; }, 15000,
            &shown);
        ASSERT_TRUE(shown) << "no map of the square\n" << app.Err();
        shot = desk.WaitForStill(frame.area, 300);
        square = FindSquare(shot);
        ASSERT_TRUE(square.Found()) << "no border round the square: " << square.Describe();
        titles = MenuBarTitles(shot, MenuBarBand(shot));
    }
    void ClickAt(int x, int y) { desk.Click(frame.area.x + x, frame.area.y + y); }
    // Saves the table from the statement window, waits until its data file
    // has changed and lets the program end, so that nothing reads the table
    // while it is written.
    void CommitAndClose() {
        const std::string data = options.workDir + "/patch.dat";
        const std::string before = ReadTextFile(data);
        Rect statements;
        ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles, &statements)) << app.Err();
        ASSERT_TRUE(TypeIntoStatementWindow(&desk, frame, statements, "Commit Table Patch"))
            << "the statement window never showed the typed line\n"
            << app.Err();
        ASSERT_TRUE(desk.Key("Return"));
        const bool saved = WaitUntil([&] { return ReadTextFile(data) != before; }, ScaledMs(15000));
        ASSERT_TRUE(saved) << "the table was not saved\n" << app.Err();
        app.Close();
    }
    // Statements run on the saved table in a run of their own; what they printed, trimmed.
    std::string Read(const std::string& statements) {
        RunResult r = RunStatements(
            std::string(kWorkspaceHeader) + "Open Table \"" + options.workDir +
            "/patch.tab\" As P\nSet CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n" + statements);
        if (!r.Succeeded()) return "";
        std::string out = r.out;
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
    void TearDown() override { KeepShotOfFailure("failed-draw-tools-"); }
    DeskProgram app;
    WindowInfo frame;
    Image shot;
    SquareOnScreen square;
    std::vector<Rect> titles;
};

TEST_F(DrawToolsOnDesk, APolygonOfClicksAndALineSnappedToACornerAreSavedWhereTheyWereDrawn) {
    Open(RegionStatements(options.workDir), 1714);
    if (HasFatalFailure() || IsSkipped()) return;
    // Three clicks and a double click on the last one.
    const int fx[] = {square.Px(0.25), square.Px(0.8), square.Px(0.5)};
    const int fy[] = {square.Py(0.25), square.Py(0.35), square.Py(0.8)};
    for (int i = 0; i < 3; ++i) ClickAt(fx[i], fy[i]);
    ClickAt(fx[2], fy[2]);
    bool drawn = false;
    const Rect inside{square.x10 + 2, square.y90 + 2, square.x90 - square.x10 - 4,
                      square.y10 - square.y90 - 4};
    const long magenta = CountColour(shot, kMagenta, inside, 8);
    Image polygon = desk.WaitForPicture(
        frame.area,
        [&](const Image& now) { return CountColour(now, kMagenta, inside, 8) < magenta * 9 / 10; },
        ScaledMs(10000), &drawn);
    KeepShot(polygon, "draw-tools-polygon");
    ASSERT_TRUE(drawn) << "the new region is not drawn over the square\n" << app.Close().err;
    CommitAndClose();
    if (HasFatalFailure()) return;
    ASSERT_EQ("2", Read("Print TableInfo(P, 8)\n"));

    // The second run: the saved table with its polygon, and the line tool.
    const SquareOnScreen first = square;
    Open("Open Table \"" + options.workDir + "/patch.tab\" As Patch\n", 1712);
    if (HasFatalFailure()) return;
    // A click gives the map the keyboard and draws nothing (the press is the release).
    ClickAt(square.Px(0.5), square.Py(0.5));
    ASSERT_TRUE(desk.Key("s"));
    const Image plain = desk.WaitForStill(frame.area, 300);
    const Rect corner{square.x10 - 30, square.y10 - 30, 60, 60};
    desk.MouseMove(frame.area.x + square.x10 + 2, frame.area.y + square.y10 - 2);
    bool crossed = false;
    Image cross = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, plain, corner, 8) > 20; },
        ScaledMs(5000), &crossed);
    KeepShot(cross, "draw-tools-snap-cross");
    EXPECT_TRUE(crossed) << "no snap mark at the corner\n" << app.Err();
    // The pointer leaves the map (over the menu bar): the mark goes with it.
    desk.MouseMove(frame.area.x + frame.area.w / 2, frame.area.y + 8);
    bool left = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, plain, corner, 0) == 0; },
        ScaledMs(5000), &left);
    EXPECT_TRUE(left) << "the snap mark stayed after the pointer left the map\n" << app.Err();
    desk.MouseMove(frame.area.x + square.x10 + 2, frame.area.y + square.y10 - 2);
    EXPECT_TRUE(WaitUntil([&] { return CountDiffering(desk.Shot(frame.area), plain, corner, 8) > 20; },
                          ScaledMs(5000)))
        << "no snap mark on coming back\n"
        << app.Err();
    desk.MouseMove(frame.area.x + square.Px(0.6), frame.area.y + square.Py(0.5));
    bool gone = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, plain, corner, 0) == 0; },
        ScaledMs(5000), &gone);
    EXPECT_TRUE(gone) << "the snap mark left pixels behind\n" << app.Err();
    desk.Drag(frame.area.x + square.x10 + 2, frame.area.y + square.y10 - 2, frame.area.x + square.Px(0.6),
              frame.area.y + square.Py(0.4));
    const Image line = desk.WaitForStill(frame.area, 300);
    KeepShot(line, "draw-tools-line");
    CommitAndClose();
    if (HasFatalFailure()) return;
    ASSERT_EQ("3", Read("Print TableInfo(P, 8)\n"));

    // What was saved: the polygon's nodes where the clicks were, the line's
    // start on the corner exactly.
    std::string nodes = Read(
        "Fetch Rec 2 From P\nPrint ObjectInfo(P.Obj, 1)\n"
        "Print ObjectNodeX(P.Obj, 1, 1) & \" \" & ObjectNodeY(P.Obj, 1, 1)\n"
        "Print ObjectNodeX(P.Obj, 1, 2) & \" \" & ObjectNodeY(P.Obj, 1, 2)\n"
        "Print ObjectNodeX(P.Obj, 1, 3) & \" \" & ObjectNodeY(P.Obj, 1, 3)\n");
    std::istringstream in(nodes);
    int kind = 0;
    in >> kind;
    EXPECT_EQ(7, kind) << "a region\n" << nodes;
    std::vector<std::pair<double, double>> read;
    double x = 0, y = 0;
    while (in >> x >> y) read.emplace_back(x, y);
    ASSERT_EQ(3u, read.size()) << nodes;
    for (int i = 0; i < 3; ++i) {
        const double wantX = first.MapX(fx[i]), wantY = first.MapY(fy[i]);
        bool matched = false;
        for (const auto& [rx, ry] : read)
            if (std::fabs(rx - wantX) <= first.PixelSize() && std::fabs(ry - wantY) <= first.PixelSize())
                matched = true;
        EXPECT_TRUE(matched) << "no node near the click at " << wantX << ", " << wantY << "\n" << nodes;
    }
    const std::string start = Read(
        "Fetch Rec 3 From P\nPrint ObjectInfo(P.Obj, 1) & \" \" & (ObjectGeography(P.Obj, 1) - 10) & \" \" & "
        "(ObjectGeography(P.Obj, 2) - 10)\n");
    EXPECT_EQ("3 0 0", start) << "the line does not begin exactly on the corner (10, 10)";
}

// A program's tool that draws a line: its handler gets the two ends in
// CommandInfo and keeps them in a table of its own.
TEST_F(DrawToolsOnDesk, AProgramsLineToolHandsItsEndsToItsHandler) {
    if (DeskNotReady()) return;
    // CommandInfo and Str$ are rows 20 and 45 of the built-in functions.
    const std::string picked = options.workDir + "/picked.tab";
    auto end = [](int slot) { return std::to_string(slot) + " fn:20/1 fn:45/1 &"; };
    ASSERT_TRUE(WriteTextFile(
        options.workDir + "/line.lst",
        "version 780\nproc Main\n"
        "  stmt Create ButtonPad {\"Drawn\"} As ToolButton Calling Drawn ID {3001} DrawMode {33}\n"
        "  stmt Run Menu Command ID {3001}\nend\n"
        "proc Drawn\n"
        "  stmt Run Command {\"Insert Into Picked (X1, Y1, X2, Y2) Values (\" " +
            end(1) + " \", \" & " + end(2) + " \", \" & " + end(5) + " \", \" & " + end(6) +
            " \")\" &}\n"
            "  stmt Run Command {\"Commit Table Picked\"}\nend\n"));
    const std::string program = OrvProgramPath();
    ChildSpec spec;
    spec.argv = {program.substr(0, program.rfind('/')) + "/ksxasm", options.workDir + "/line.lst",
                 options.workDir + "/line.ksx"};
    ChildProcess assembler;
    std::string why;
    ASSERT_TRUE(assembler.Start(spec, &why)) << why;
    ASSERT_TRUE(assembler.WaitExit(ScaledMs(10000)));
    ASSERT_EQ(assembler.ExitCode(), 0);
    // The program runs (and chooses its tool) before the map opens.
    Open(RegionStatements(options.workDir) +
             "Create Table Picked (X1 Float, Y1 Float, X2 Float, Y2 Float) File \"" + picked +
             "\"\nRun Application \"" + options.workDir + "/line.ksx\"\n",
         0);
    if (HasFatalFailure()) return;
    const std::string pickedBefore = ReadTextFile(options.workDir + "/picked.dat");
    const int x1 = square.Px(0.2), y1 = square.Py(0.7), x2 = square.Px(0.75), y2 = square.Py(0.3);
    desk.Drag(frame.area.x + x1, frame.area.y + y1, frame.area.x + x2, frame.area.y + y2);
    // The handler commits its table: once its data changed the program may end.
    const std::string data = options.workDir + "/picked.dat";
    const bool called = WaitUntil([&] { return ReadTextFile(data) != pickedBefore; }, ScaledMs(15000));
    ASSERT_TRUE(called) << "the handler kept no ends\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
    app.Close();
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + picked +
                      "\" As K\nFetch First From K\n"
                      "Print TableInfo(K, 8) & \" \" & K.X1 & \" \" & K.Y1 & \" \" & K.X2 & \" \" & K.Y2\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::string ends = r.out;
    std::istringstream in(ends);
    int rows = 0;
    double got[4] = {};
    in >> rows >> got[0] >> got[1] >> got[2] >> got[3];
    const double want[4] = {square.MapX(x1), square.MapY(y1), square.MapX(x2), square.MapY(y2)};
    EXPECT_EQ(1, rows) << ends;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(want[i], got[i], square.PixelSize()) << i << ": " << ends;
}

// Snap mode set by a statement is what WindowInfo reads back.
TEST(DrawToolsStatements, SetWindowSwitchesSnapModeAndWindowInfoReadsIt) {
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                      "Create Table T (A Integer) File \"t.tab\"\n"
                      "Create Map For T CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                      "Insert Into T (A, Obj) Values (1, CreatePoint(50, 50))\nMap From T\n"
                      "Print WindowInfo(FrontWindow(), 19)\n"
                      "Set Window FrontWindow() Snap Mode On\nPrint WindowInfo(FrontWindow(), 19)\n"
                      "Set Window FrontWindow() Snap Mode Off\nPrint WindowInfo(FrontWindow(), 19)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ("F\nT\nF\n", r.out) << r.Describe();
}

}  // namespace
