// Selections on themed maps, as a person makes them: two maps of one table
// side by side, both shaded by a theme. A click on a square with the select
// tool hatches it in both maps at once, a click beside it clears the hatching
// in both, and Query > Select All (Ctrl+A) with a map in front hatches every
// square of that map's selectable layer, drawn again without a redraw asked.
#include <gtest/gtest.h>

#include <string>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/xdesk.h"

namespace {

constexpr Rgb kThemeGreen{0, 255, 0};

class SelectionRedrawOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-selredraw-"); }

    // Two squares (west and east) shaded green by a theme, in two maps: the
    // first on the left, the second on the right and in front.
    bool Start() {
        const std::string ws =
            std::string(kWorkspaceHeader) +
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
            "Create Table Patch (Name Char(10), V Integer) File \"" +
            options.workDir +
            "/patch.tab\"\n"
            "Create Map For Patch CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
            "Dim o As Object\n"
            "Create Region Into Variable o 1 4 (10, 30) (45, 30) (45, 70) (10, 70) Brush (2, 16711935, "
            "16711935)\n"
            "Insert Into Patch (Name, V, Obj) Values (\"west\", 1, o)\n"
            "Create Region Into Variable o 1 4 (55, 30) (90, 30) (90, 70) (55, 70) Brush (2, 16711935, "
            "16711935)\n"
            "Insert Into Patch (Name, V, Obj) Values (\"east\", 2, o)\n"
            "Commit Table Patch\n"
            "Map From Patch Position (0.2, 0.2) Width 5 Height 4 Units \"in\"\n"
            "Shade Patch With V Ranges 0 : 10 Brush (2, 65280, 65280)\n"
            "Map From Patch Position (5.6, 0.2) Width 5 Height 4 Units \"in\"\n"
            "Shade Patch With V Ranges 0 : 10 Brush (2, 65280, 65280)\n";
        if (!WriteTextFile(options.workDir + "/patch.kws", ws)) return false;
        frame = LaunchFrame(&app, {options.workDir + "/patch.kws"});
        if (!frame.id) return false;
        bool shown = false;
        shot = desk.WaitForPicture(
            frame.area, [&](const Image& i) { return Squares(i).size() == 4; }, ScaledMs(15000), &shown);
        if (!shown) return false;
        shot = desk.WaitForStill(frame.area, 300);
        return true;
    }
    // The green squares from the left: the west and east squares of the
    // first map, then those of the second (columns with green, apart).
    static std::vector<Rect> Squares(const Image& i) {
        std::vector<Rect> squares;
        int start = -1;
        for (int x = 0; x <= i.width; ++x) {
            const bool green = x < i.width && CountColour(i, kThemeGreen, Rect{x, 0, 1, i.height}, 8) > 20;
            if (green && start < 0) start = x;
            if (!green && start >= 0) {
                squares.push_back(BoxOf(i, kThemeGreen, Rect{start, 0, x - start, i.height}, 8));
                start = -1;
            }
        }
        return squares;
    }
    // Whether the square is hatched: a good share of its green is covered.
    bool Hatched(const Image& now, const Rect& square) {
        return CountColour(now, kThemeGreen, square, 8) < CountColour(shot, kThemeGreen, square, 8) * 9 / 10;
    }

    DeskProgram app;
    WindowInfo frame;
    Image shot;
};

TEST_F(SelectionRedrawOnDesk, EveryThemedMapDrawsEachSelectionChange) {
    ASSERT_TRUE(Start()) << "no two themed maps\n" << app.Err();
    const std::vector<Rect> squares = Squares(shot);
    const std::vector<Rect> left{squares[0], squares[1]}, right{squares[2], squares[3]};
    KeepShot(shot, "selredraw-start");
    // A click on the west square of the map in front selects it: both maps hatch it.
    desk.Click(frame.area.x + right[0].CenterX(), frame.area.y + right[0].CenterY());
    bool drawn = false;
    Image now = desk.WaitForPicture(
        frame.area, [&](const Image& i) { return Hatched(i, right[0]) && Hatched(i, left[0]); },
        ScaledMs(8000), &drawn);
    KeepShot(now, "selredraw-selected");
    ASSERT_TRUE(drawn) << "the selected square is not hatched in both maps: in front "
                       << Hatched(now, right[0]) << ", behind " << Hatched(now, left[0]) << "\n"
                       << app.Err();
    EXPECT_FALSE(Hatched(now, right[1]) || Hatched(now, left[1])) << "the east square is hatched too";
    // A click beside the squares clears the selection: both maps show the plain theme.
    desk.Click(frame.area.x + right[0].CenterX(), frame.area.y + right[0].y - 20);
    now = desk.WaitForPicture(
        frame.area, [&](const Image& i) { return !Hatched(i, right[0]) && !Hatched(i, left[0]); },
        ScaledMs(8000), &drawn);
    KeepShot(now, "selredraw-cleared");
    EXPECT_TRUE(drawn) << "the hatching stayed after the selection was cleared: in front "
                       << Hatched(now, right[0]) << ", behind " << Hatched(now, left[0]) << "\n"
                       << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(SelectionRedrawOnDesk, SelectAllWithAMapInFrontSelectsItsLayer) {
    ASSERT_TRUE(Start()) << "no two themed maps\n" << app.Err();
    const std::vector<Rect> squares = Squares(shot);
    const std::vector<Rect> left{squares[0], squares[1]}, right{squares[2], squares[3]};
    desk.Click(frame.area.x + right[0].CenterX(), frame.area.y + right[0].y - 20);
    shot = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("ctrl+a"));
    bool drawn = false;
    Image now = desk.WaitForPicture(
        frame.area,
        [&](const Image& i) {
            return Hatched(i, right[0]) && Hatched(i, right[1]) && Hatched(i, left[0]) && Hatched(i, left[1]);
        },
        ScaledMs(8000), &drawn);
    KeepShot(now, "selredraw-all");
    EXPECT_TRUE(drawn) << "Ctrl+A did not hatch every square: " << Hatched(now, right[0])
                       << Hatched(now, right[1]) << Hatched(now, left[0]) << Hatched(now, left[1]) << "\n"
                       << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
