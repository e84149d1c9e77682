// The Objects menu in the shown program: a map of an editable table of
// squares, the selection made, a command chosen; its dialog shows and is
// confirmed with Enter as a user would, and the table holds what the
// command's statement made of the editing target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/busrun.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class ObjectsMenuDesk : public ::testing::Test {
  protected:
    void SetUp() override {
        ORV_REQUIRE_DESK_TOOLS();
        ORV_REQUIRE_BUS_TOOLS();
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        PrepareRunFolders(&files);
        RunOptions o = files;
        o.display = desk.Display();
        session = std::make_unique<AutomationSession>(o);
        ASSERT_TRUE(session->Start(&why)) << why;
        ASSERT_TRUE(session->CreateInstance().ok);
        ASSERT_TRUE(session->Set(session->App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
        frame = desk.WaitForTitle("Orvane", session->Program().Pid());
        ASSERT_NE(frame.id, 0u) << session->Program().Err();
        // Squares a (0..100), b (100..200) side by side, c over both (50..150, 50..150).
        const char* const setup[] = {
            "Create Table Parcels (Name Char(10), Pop Integer) File \"parcels.tab\"",
            "Create Map For Parcels CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)",
            "Set CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)",
            "Dim o As Object",
            "Create Region Into Variable o 1 4 (0, 0) (100, 0) (100, 100) (0, 100)",
            "Insert Into Parcels (Name, Pop, Obj) Values (\"a\", 10, o)",
            "Create Region Into Variable o 1 4 (100, 0) (200, 0) (200, 100) (100, 100)",
            "Insert Into Parcels (Name, Pop, Obj) Values (\"b\", 20, o)",
            "Create Region Into Variable o 1 4 (50, 50) (150, 50) (150, 150) (50, 150)",
            "Insert Into Parcels (Name, Pop, Obj) Values (\"c\", 5, o)",
            "Commit Table Parcels",
            "Map From Parcels",
            "Set Map Layer 1 Editable On",
        };
        for (const char* s : setup) ASSERT_TRUE(session->Do(s).ok) << s << "\n" << session->Program().Err();
    }
    void TearDown() override {
        if (session) session->Finish();
    }
    // Selects by a condition, picks the command from the Objects menu by its
    // letter (the menu dropped by a click on its title).
    void Pick(const std::string& where, const std::string& letter) {
        desk.Activate(frame.id);
        WaitUntil([&] { return desk.FocusWindow() == frame.id; }, 3000);
        // The map window made the front window again by a click on a blank
        // spot of it, as a user does after a dialog (it empties the selection).
        ClickMapCorner();
        ASSERT_TRUE(session->Do("Select * From Parcels Where " + where).ok) << session->Program().Err();
        // The Objects title (the fourth of the bar) clicked.
        const Image client = desk.WaitForStill(frame.area, 150);
        const std::vector<Rect> lines = DropFrameMenu(desk, frame, client, 3);
        ASSERT_GT(lines.size(), 20u) << "the Objects menu did not drop";
        KeepShot(desk.Shot(Rect{lines.front().x, lines.front().y, lines.front().w,
                                lines.back().Bottom() - lines.front().y}),
                 "objects-menu-" + letter);
        ASSERT_TRUE(desk.Key(letter));
        EXPECT_TRUE(desk.WaitForNoWindow(
            [](const WindowInfo& w) { return w.overrideRedirect && w.area.h > 100; }, 5000));
    }
    // The top left corner of the map's white area: the first run of 200
    // white pixels below the menu bar and the pads that stays white 40 rows
    // down (a title bar out of focus is white too, but only as high as itself).
    void ClickMapCorner() {
        const Image shot = desk.WaitForStill(frame.area, 150);
        const Rgb white{255, 255, 255};
        auto whiteBelow = [&](int x, int y) {
            for (int dy = 0; dy < 40; ++dy)
                if (y + dy >= shot.height || !shot.At(x, y + dy).Near(white, 2)) return false;
            return true;
        };
        for (int y = 40; y < shot.height / 2; ++y) {
            int run = 0;
            for (int x = 0; x < shot.width; ++x) {
                run = shot.At(x, y).Near(white, 2) ? run + 1 : 0;
                if (run < 200 || !whiteBelow(x - run + 1 + 6, y)) continue;
                desk.Click(frame.area.x + x - run + 1 + 6, frame.area.y + y + 6);
                desk.WaitForStill(frame.area, 150);
                return;
            }
        }
        ADD_FAILURE() << "no map window on the screen";
    }
    // Picks the command and confirms its dialog with Enter.
    void Choose(const std::string& where, const std::string& letter) {
        Pick(where, letter);
        if (HasFatalFailure()) return;
        WindowInfo dialog = desk.WaitForWindow(
            [&](const WindowInfo& w) {
                return w.id != frame.id && !w.overrideRedirect && w.viewable && !w.title.empty() &&
                       w.title != "Orvane" && w.title != "Message" && w.title != "Parcels";
            },
            15000);
        ASSERT_NE(dialog.id, 0u) << "no dialog for " << letter << "\n" << session->Program().Err();
        desk.Activate(dialog.id);
        WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, 3000);
        desk.WaitForStill(dialog.area, 200);
        KeepShot(desk.Shot(dialog.area), "objects-" + letter);
        ASSERT_TRUE(desk.Key("Return"));
        EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    }
    // A figure of row `row` (0: the last row) as an expression over the
    // table's current row.
    double Figure(int row, const std::string& expression) {
        const std::string fetch = row > 0 ? "Rec " + std::to_string(row) : std::string("Last");
        if (!session->Do("Fetch " + fetch + " From Parcels").ok) return NAN;
        BusAnswer a = session->Eval(expression);
        return a.ok ? std::atof(a.Text().c_str()) : NAN;
    }
    // The rows that remain (deleted rows left out).
    int Rows() {
        if (!session->Do("Select Count(*) From Parcels Into Counted NoSelect").ok) return -1;
        session->Do("Fetch First From Counted");
        BusAnswer a = session->Eval("Counted.Col1");
        return a.ok ? std::atoi(a.Text().c_str()) : -1;
    }
    XDesk desk;
    WindowInfo frame;
    RunOptions files;
    std::unique_ptr<AutomationSession> session;
};

// Query > Find Selection on a map in its own (non-earth) coordinates: one
// object is centred at the zoom the map had, two are fitted with a margin.
TEST_F(ObjectsMenuDesk, FindSelectionBringsTheSelectedObjectsIntoView) {
    if (IsSkipped() || HasFatalFailure()) return;
    auto mapper = [&](int what) {
        BusAnswer a = session->Eval("MapperInfo(FrontWindow(), " + std::to_string(what) + ")");
        return a.ok ? std::atof(a.Text().c_str()) : NAN;
    };
    auto findSelection = [&](const std::string& where) {
        ASSERT_TRUE(session->Do("Set Distance Units \"m\"").ok);
        ASSERT_TRUE(session->Do("Set Map Zoom 60 Units \"m\" Center (600, 600)").ok);
        desk.Activate(frame.id);
        WaitUntil([&] { return desk.FocusWindow() == frame.id; }, 3000);
        ClickMapCorner();
        ASSERT_TRUE(session->Do("Select * From Parcels Where " + where).ok) << session->Program().Err();
        // The Query title, the fifth of the bar; Find Selection by its letter.
        const Image client = desk.WaitForStill(frame.area, 150);
        const std::vector<Rect> lines = DropFrameMenu(desk, frame, client, 4);
        ASSERT_GE(lines.size(), 7u) << "the Query menu did not drop";
        ASSERT_TRUE(desk.Key("e"));
    };
    findSelection("Name = \"c\"");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitUntil([&] { return std::fabs(mapper(3) - 100) < 0.5; }, 10000))
        << mapper(3) << ", " << mapper(4) << "\n"
        << session->Program().Err();
    EXPECT_NEAR(mapper(4), 100, 0.5);
    EXPECT_NEAR(mapper(1), 60, 0.01);
    KeepShot(desk.Shot(frame.area), "find-selection-one");
    findSelection("Name = \"a\" Or Name = \"b\"");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(
        WaitUntil([&] { return std::fabs(mapper(3) - 100) < 0.5 && std::fabs(mapper(4) - 50) < 0.5; }, 10000))
        << mapper(3) << ", " << mapper(4);
    EXPECT_GE(mapper(1), 200);
    EXPECT_LT(mapper(1), 600);
}

TEST_F(ObjectsMenuDesk, CombineEraseAndConvexHullOnTheEditingTarget) {
    if (IsSkipped() || HasFatalFailure()) return;
    // Objects > Combine: a and b become one region in a new row, populations summed.
    Choose("Name = \"a\" Or Name = \"b\"", "c");
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 2; }, 10000)) << Rows() << "\n" << session->Program().Err();
    EXPECT_NEAR(Figure(0, "Area(Parcels.Obj, \"sq m\")"), 20000, 1e-6);
    EXPECT_NEAR(Figure(0, "Parcels.Pop"), 30, 1e-9);
    // Objects > Set Target on the combined region, then Objects > Erase with
    // c: c's part (100 by 50) goes out of the target, c stays.
    Pick("Name = \"a\"", "s");
    Choose("Name = \"c\"", "a");
    ASSERT_TRUE(
        WaitUntil([&] { return std::fabs(Figure(0, "Area(Parcels.Obj, \"sq m\")") - 15000) < 1e-6; }, 10000))
        << Figure(0, "Area(Parcels.Obj, \"sq m\")") << "\n"
        << session->Program().Err();
    EXPECT_EQ(Rows(), 2);
    EXPECT_NEAR(Figure(3, "Area(Parcels.Obj, \"sq m\")"), 10000, 1e-6) << "the cutter stays";
    // Objects > Convex Hull of the erased region: a new row, the hull of its
    // nodes (the whole 200 by 100 rectangle).
    Choose("Name = \"a\"", "v");
    ASSERT_TRUE(WaitUntil([&] { return Rows() == 3; }, 10000)) << Rows();
    EXPECT_NEAR(Figure(0, "Area(Parcels.Obj, \"sq m\")"), 20000, 1e-6);
}

}  // namespace
