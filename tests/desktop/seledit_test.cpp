// Editing objects with the mouse in the shown program, as a person does: on
// an editable layer Ctrl+R switches reshape mode and a node of a square is
// dragged (a line's end on it follows, as Set Map Move Nodes asks); then the
// select tool drags the square (it moves), drags its corner handle (it
// grows), and Shift+Ctrl+Right nudges it ten pixels (Ctrl+Z undoes and
// redoes that); another square is
// clicked and Delete takes it away, and a polyline is smoothed from the
// Objects menu. The table is committed from the statement window,
// and a second run of the program finds every edit in the file.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/desktop/mappixels.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kParcelGreen{0, 160, 0};

// The squares: magenta (300, 300)-(600, 600) and green (750, 750)-(850, 850),
// and a blue line from the magenta square's lower left corner to (150, 150),
// in a map of 1000 metres, editable, whose shared nodes move together.
std::string ParcelWorkspace() {
    return std::string(kWorkspaceHeader) +
           "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Create Table Parcels (Name Char(10)) File \"parcels.tab\"\n"
           "Create Map For Parcels CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Dim o As Object\n"
           "Create Region Into Variable o 1 4 (300, 300) (600, 300) (600, 600) (300, 600) Brush (2, "
           "16711935, "
           "16711935)\n"
           "Insert Into Parcels (Name, Obj) Values (\"a\", o)\n"
           "Create Region Into Variable o 1 4 (750, 750) (850, 750) (850, 850) (750, 850) Brush (2, 40960, "
           "40960)\n"
           "Insert Into Parcels (Name, Obj) Values (\"b\", o)\n"
           "Create Line Into Variable o (300, 300) (150, 150) Pen (2, 2, 255)\n"
           "Insert Into Parcels (Name, Obj) Values (\"c\", o)\n"
           "Create Pline Into Variable o 3 (100, 700) (200, 800) (300, 700) Pen (3, 2, 16744448)\n"
           "Insert Into Parcels (Name, Obj) Values (\"d\", o)\n"
           "Commit Table Parcels\n"
           "Map From Parcels\n"
           "Set Map Center (500, 500) Zoom 1100 Units \"m\"\n"
           "Set Map Layer 1 Editable On\n"
           "Set Map Move Nodes 1\n";
}

// The nodes of the first ring of each row that has an object, as "x y" lines
// after the row's name.
std::string ParcelNodes(const std::string& path, RunResult* run) {
    std::string text = std::string(kWorkspaceHeader) +
                       "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\nOpen Table \"" + path +
                       "\" As P\nFetch Rec 1 From P\nPrint \"a \"";
    for (int i = 1; i <= 4; ++i)
        text += " & Round(ObjectNodeX(P.Obj, 1, " + std::to_string(i) +
                "), 0.01) & \" \" & Round(ObjectNodeY(P.Obj, 1, " + std::to_string(i) + "), 0.01) & \" \"";
    text +=
        "\nFetch Rec 3 From P\nPrint \"c \" & Round(ObjectGeography(P.Obj, 1), 0.01) & \" \" & "
        "Round(ObjectGeography(P.Obj, 2), 0.01)\n"
        "Select * From P Where Name = \"b\" Into Bs\nPrint \"b rows \" & TableInfo(Bs, 8)\n"
        "Fetch Rec 4 From P\nPrint \"d smooth \" & ObjectInfo(P.Obj, 4)\n";
    *run = RunStatements(text);
    return run->out;
}

struct DragSession {
    XDesk& desk;
    // Press, hold past the drag threshold (half a second), move in steps, let go.
    void HoldDrag(int x1, int y1, int x2, int y2) {
        desk.MouseMove(x1, y1);
        desk.ButtonDown();
        desk.Sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        for (int i = 1; i <= 8; ++i) {
            desk.MouseMove(x1 + (x2 - x1) * i / 8, y1 + (y2 - y1) * i / 8);
            desk.Sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        desk.ButtonUp();
        desk.Sync();
    }
};

TEST(SelectToolOnDesk, MovesResizesNudgesReshapesAndDeletesAndTheFileKeepsIt) {
    ORV_REQUIRE_DESK_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/parcels.kws", ParcelWorkspace()));
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {"parcels.kws"}, o, &why)) << why;
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << "no frame\n" << app.Err();
    desk.Activate(frame.id);
    auto squareOf = [&](const Image& now) { return BoxOf(now, kMagenta, {}, 40); };
    Image shot = desk.WaitForPicture(
        frame.area,
        [&](const Image& now) { return squareOf(now).w > 60 && BoxOf(now, kParcelGreen, {}, 40).w > 10; },
        ScaledMs(20000));
    shot = desk.WaitForStill(frame.area, 500);
    KeepShot(shot, "seledit-start");
    const Rect start = squareOf(shot);
    ASSERT_GT(start.w, 60) << "no square on screen\n" << app.Err();
    const Rect green = BoxOf(shot, kParcelGreen, {}, 40);
    ASSERT_GT(green.w, 10) << app.Err();
    const double k = 300.0 / start.w;  // metres a pixel
    const int fx = frame.area.x, fy = frame.area.y;
    DragSession drag{desk};
    auto waitSquare = [&](auto ok, const char* what) {
        bool seen = false;
        Image now = desk.WaitForPicture(
            frame.area, [&](const Image& i) { return ok(squareOf(i)); }, ScaledMs(8000), &seen);
        now = desk.WaitForStill(frame.area, 300);
        KeepShot(now, std::string("seledit-") + what);
        EXPECT_TRUE(seen) << what << ": the square is at " << squareOf(now).Describe() << "\n" << app.Err();
        return squareOf(now);
    };

    // A click selects the square; in reshape mode (Ctrl+R) its lower left
    // node goes down and left, and the line's end that lay on it follows.
    desk.Click(fx + start.CenterX(), fy + start.CenterY());
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("r", kModCtrl));
    desk.WaitForStill(frame.area, 300);
    drag.HoldDrag(fx + start.x, fy + start.Bottom() - 1, fx + start.x - 40, fy + start.Bottom() - 1 + 30);
    const Rect reshaped = waitSquare(
        [&](const Rect& r) { return r.x <= start.x - 37 && r.Bottom() >= start.Bottom() + 27; }, "reshaped");
    ASSERT_TRUE(desk.Key("r", kModCtrl));
    desk.WaitForStill(frame.area, 300);
    // A drag on the selected square moves it.
    drag.HoldDrag(fx + start.CenterX(), fy + start.CenterY(), fx + start.CenterX() + 60,
                  fy + start.CenterY() + 40);
    const Rect moved = waitSquare(
        [&](const Rect& r) {
            return std::abs(r.x - (reshaped.x + 60)) <= 3 && std::abs(r.y - (reshaped.y + 40)) <= 3;
        },
        "moved");
    // The upper right corner handle: the square grows from its lower left corner.
    drag.HoldDrag(fx + moved.Right() - 1, fy + moved.y, fx + moved.Right() - 1 + 50, fy + moved.y - 30);
    const Rect grown = waitSquare(
        [&](const Rect& r) {
            return std::abs(r.w - (moved.w + 50)) <= 3 && std::abs(r.h - (moved.h + 30)) <= 3 &&
                   std::abs(r.x - moved.x) <= 2;
        },
        "resized");
    // Shift+Ctrl+Right: ten pixels to the right; Ctrl+Z takes it back, and again redoes it.
    ASSERT_TRUE(desk.Key("Right", kModShift | kModCtrl));
    waitSquare([&](const Rect& r) { return std::abs(r.x - (grown.x + 10)) <= 1; }, "nudged");
    ASSERT_TRUE(desk.Key("z", kModCtrl));
    waitSquare([&](const Rect& r) { return std::abs(r.x - grown.x) <= 1; }, "undone");
    ASSERT_TRUE(desk.Key("z", kModCtrl));
    waitSquare([&](const Rect& r) { return std::abs(r.x - (grown.x + 10)) <= 1; }, "redone");
    // The green square is clicked and Delete takes it away.
    desk.Click(fx + green.CenterX(), fy + green.CenterY());
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("Delete"));
    bool gone = false;
    Image after = desk.WaitForPicture(
        frame.area, [&](const Image& i) { return CountColour(i, kParcelGreen, {}, 40) == 0; }, ScaledMs(8000),
        &gone);
    KeepShot(after, "seledit-deleted");
    EXPECT_TRUE(gone) << "the green square stayed\n" << app.Err();

    // The polyline is clicked at its middle node and Objects > Smooth smooths it.
    after = desk.WaitForStill(frame.area, 300);
    std::vector<Rect> titles = MenuBarTitles(after, MenuBarBand(after));
    ASSERT_GE(titles.size(), 9u) << app.Err();
    const int vx = start.x + static_cast<int>(std::lround((200 - 300) / k));
    const int vy = start.Bottom() - 1 - static_cast<int>(std::lround((800 - 300) / k));
    desk.Click(fx + vx, fy + vy);
    desk.WaitForStill(frame.area, 300);
    desk.Click(fx + titles[3].CenterX(), fy + titles[3].CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1)) << app.Err();
    ASSERT_TRUE(desk.Key("m"));
    after = desk.WaitForStill(frame.area, 300);
    KeepShot(after, "seledit-smoothed");

    // Committed from the statement window.
    Rect statements;
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles, &statements)) << app.Err();
    ASSERT_TRUE(TypeIntoStatementWindow(&desk, frame, statements, "Commit Table Parcels"))
        << "the statement window never showed the typed line\n"
        << app.Err();
    ASSERT_TRUE(desk.Key("Return"));

    // A second run finds the edits: the square's nodes, the line's end, and no green square.
    const double bx = 300 - 40 * k, by = 300 - 30 * k;  // the dragged node
    const double w0 = 600 - bx, h0 = 600 - by, sx = (w0 + 50 * k) / w0, sy = (h0 + 30 * k) / h0;
    auto edited = [&](double x, double y) {
        x += 60 * k;
        y -= 40 * k;
        const double ox = bx + 60 * k, oy = by - 40 * k;
        return std::pair<double, double>{ox + (x - ox) * sx + 10 * k, oy + (y - oy) * sy};
    };
    const std::pair<double, double> want[4] = {edited(bx, by), edited(600, 300), edited(600, 600),
                                               edited(300, 600)};
    std::string out;
    RunResult read;
    std::vector<std::pair<double, double>> nodes;
    auto parse = [&] {
        nodes.clear();
        const std::size_t at = out.find("a ");
        if (at == std::string::npos || out.find("b rows 0") == std::string::npos ||
            out.find("d smooth T") == std::string::npos)
            return false;
        std::istringstream line(out.substr(at + 2));
        for (int i = 0; i < 4; ++i) {
            double x = 0, y = 0;
            if (!(line >> x >> y)) return false;
            nodes.push_back({x, y});
        }
        return std::fabs(nodes[0].first - 300) > 1 || std::fabs(nodes[0].second - 300) > 1;
    };
    const bool found = WaitUntil(
        [&] {
            out = ParcelNodes(o.workDir + "/parcels.tab", &read);
            return read.Succeeded() && parse();
        },
        ScaledMs(15000));
    ASSERT_TRUE(found) << out << read.Describe() << app.Err();
    const double tol = 2.5 * k;
    for (const auto& [x, y] : nodes) {
        bool matched = false;
        for (const auto& w : want)
            matched = matched || (std::fabs(w.first - x) <= tol && std::fabs(w.second - y) <= tol);
        EXPECT_TRUE(matched) << "node " << x << " " << y << " is none of the edited corners\n" << out;
    }
    double lx = 0, ly = 0;
    const std::size_t line = out.find("c ");
    ASSERT_NE(line, std::string::npos) << out;
    std::istringstream(out.substr(line + 2)) >> lx >> ly;
    EXPECT_NEAR(bx, lx, tol) << out;
    EXPECT_NEAR(by, ly, tol) << out;
    EXPECT_TRUE(app.Running()) << app.Err();
    app.Close();
}

}  // namespace
