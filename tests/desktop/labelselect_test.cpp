// Selecting placed labels with the select tool in the shown program: a click
// on a label shows it selected, a click on another selects that one alone,
// and a click on empty map leaves no label selected.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kWestInk{255, 0, 0}, kEastInk{0, 0, 255};

// Two points far apart, each in a table of its own whose names are labelled
// in a colour of their own, and the select tool.
std::string LabelSelectWorkspace() {
    std::string s =
        std::string(kWorkspaceHeader) + "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
    const char* const tables[][4] = {{"West", "150", "600", "16711680"}, {"East", "550", "300", "255"}};
    for (const auto& t : tables)
        s += std::string("Create Table ") + t[0] + " (Name Char(10)) File \"" + t[0] +
             ".tab\"\nCreate Map For " + t[0] +
             " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Insert Into " + t[0] +
             " (Name, Obj) Values (\"" + t[0] + "\", CreatePoint(" + t[1] + ", " + t[2] + "))\n";
    s += "Map From West, East\nSet Map Center (500, 500) Zoom 1100 Units \"m\"\n";
    for (int layer = 1; layer <= 2; ++layer)
        s += "Set Map Layer " + std::to_string(layer) + " Label With Name Auto On Font (\"Arial\", 1, 20, " +
             tables[layer - 1][3] + ")\n";
    return s + "Run Menu Command 1701\n";
}

Rect Grown(const Rect& r, int by) {
    return Rect{r.x - by, r.y - by, r.w + 2 * by, r.h + 2 * by};
}

class LabelSelectOnDesk : public DeskCase {};

TEST_F(LabelSelectOnDesk, AClickSelectsOneLabelAndEmptyMapDeselectsIt) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(WriteTextFile(options.workDir + "/spots.kws", LabelSelectWorkspace()));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/spots.kws"});
    ASSERT_NE(frame.id, 0u);
    bool drawn = false;
    desk.WaitForPicture(
        frame.area,
        [](const Image& im) {
            return CountColour(im, kWestInk, {}, 40) > 30 && CountColour(im, kEastInk, {}, 40) > 30;
        },
        ScaledMs(10000), &drawn);
    ASSERT_TRUE(drawn) << "no labels\n" << app.Err();
    desk.Activate(frame.id);
    const Image start = desk.WaitForStill(frame.area, 300);
    KeepShot(start, "labelselect-start");
    const Rect west = BoxOf(start, kWestInk, {}, 40), east = BoxOf(start, kEastInk, {}, 40);
    ASSERT_FALSE(west.Empty() || east.Empty());
    // What a selected label shows lies around its box: its handles.
    const Rect westArea = Grown(west, 12), eastArea = Grown(east, 12);
    ASSERT_TRUE(westArea.Intersect(eastArea).Empty()) << "the labels lie together";
    auto shows = [&](const Rect& area, bool selected) {
        bool held = false;
        desk.WaitForPicture(
            frame.area,
            [&](const Image& im) {
                const long differing = CountDiffering(im, start, area, 40);
                return selected ? differing > 8 : differing == 0;
            },
            ScaledMs(5000), &held);
        return held;
    };
    auto click = [&](const Rect& r) { desk.Click(frame.area.x + r.CenterX(), frame.area.y + r.CenterY()); };
    click(west);
    EXPECT_TRUE(shows(westArea, true)) << "a clicked label is not shown selected\n" << app.Err();
    EXPECT_TRUE(shows(eastArea, false));
    // A plain click on the other label selects that one alone.
    click(east);
    EXPECT_TRUE(shows(eastArea, true)) << "the second label is not shown selected\n" << app.Err();
    EXPECT_TRUE(shows(westArea, false)) << "the first label stays selected\n" << app.Err();
    // Empty map, between and below the two.
    const int emptyX = (west.Right() + east.x) / 2, emptyY = std::max(west.Bottom(), east.Bottom()) + 60;
    ASSERT_TRUE(start.At(emptyX, emptyY).Near(Rgb{255, 255, 255}, 8)) << "no empty map there";
    desk.Click(frame.area.x + emptyX, frame.area.y + emptyY);
    EXPECT_TRUE(shows(eastArea, false)) << "empty map leaves a label selected\n" << app.Err();
    EXPECT_TRUE(shows(westArea, false));
    EXPECT_TRUE(app.Running()) << app.Err();
    KeepShotOfFailure("labelselect-");
}

}  // namespace
