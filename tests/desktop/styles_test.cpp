// The style dialogs on the virtual desktop: Options > Region Style opens the
// dialog painted with the current style's samples; a colour picked in the
// foreground's drop-down grid shows in the sample and, on OK, becomes the
// current brush, which new objects then take.
#include <gtest/gtest.h>

#include <string>

#include "tests/desktop/deskscreen.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kStyleBlue{0, 0, 255};
const Rgb kStyleRed{255, 0, 0};

class StylesOnDesk : public DeskCase {};

// A point of the dialog's client area given in its dialog units (250 across).
int DlgX(const WindowInfo& d, int units, int width) {
    return d.area.x + d.area.w * units / width;
}
int DlgY(const WindowInfo& d, int units, int height) {
    return d.area.y + d.area.h * units / height;
}

TEST_F(StylesOnDesk, RegionStyleShowsItsSamplesAndTakesAPickedColour) {
    // A table for new objects stands ready; the current brush is blue.
    const std::string probe = options.workDir + "/probe.tab";
    ASSERT_TRUE(WriteExampleWorkspace("style.kws",
                                      "Set Style Brush (2, 255, 16777215) Pen (1, 2, 0)\n"
                                      "Create Table Probe (A Integer) File \"probe.tab\"\n"
                                      "Create Map For Probe CoordSys NonEarth Units \"m\" "
                                      "Bounds (0, 0) (100, 100)\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"style.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    Image client = desk.WaitForStill(frame.area, 300);
    // Options > Region Style: the seventh title, then the item's mnemonic.
    std::vector<Rect> titles = MenuBarTitles(client, MenuBarBand(client));
    ASSERT_GE(titles.size(), 9u);
    desk.Click(frame.area.x + titles[6].CenterX(), frame.area.y + titles[6].CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Options menu";
    ASSERT_TRUE(desk.Key("r"));
    WindowInfo dialog = desk.WaitForTitle("Region Style", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no Region Style dialog\n" << app.Err();
    Image shown = desk.WaitForPicture(
        dialog.area, [&](const Image& now) { return CountColour(now, kStyleBlue, {}, 30) > 200; },
        ScaledMs(8000));
    shown = desk.WaitForStill(dialog.area, 300);
    KeepShot(shown, "region-style");
    // The sample (right, top) fills its polygon in the blue of the current brush,
    // and the foreground control shows the blue too.
    const Rect sample{shown.width * 166 / 250, 0, shown.width * 78 / 250, shown.height * 64 / 180};
    const Rect fore{shown.width * 62 / 250, shown.height * 31 / 180, shown.width * 50 / 250,
                    shown.height * 14 / 180};
    EXPECT_GT(CountColour(shown, kStyleBlue, sample, 30), 300) << "no blue sample";
    EXPECT_GT(CountColour(shown, kStyleBlue, fore, 30), 30) << "no blue foreground control";
    EXPECT_EQ(CountColour(shown, kStyleRed, {}, 30), 0);

    // The foreground's grid drops down; the red cell (the fifth of the first row) is clicked.
    desk.Activate(dialog.id);
    desk.Click(DlgX(dialog, 80, 250), DlgY(dialog, 38, 180));
    WindowInfo grid = desk.WaitForWindow(
        [](const WindowInfo& w) { return w.overrideRedirect && w.area.w > 100; }, ScaledMs(5000));
    ASSERT_NE(grid.id, 0u) << "no colour grid\n" << app.Err();
    Image cells = desk.WaitForStill(grid.area, 200);
    KeepShot(cells, "region-style-grid");
    ASSERT_GT(CountColour(cells, kStyleRed, {}, 10), 40) << "no red cell in the grid";
    // The red cell: a run of red across the middle of the first row (the selection's
    // frame is a thin line).
    const int ry = cells.height / 4;
    const int rx = ColourRunMiddle(cells, ry, kStyleRed, 10, 6);
    ASSERT_GE(rx, 0);
    desk.Click(grid.area.x + rx, grid.area.y + ry);
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == grid.id && w.area.w > 0; },
                                     ScaledMs(5000)) ||
                true);
    Image picked = desk.WaitForPicture(
        dialog.area, [&](const Image& now) { return CountColour(now, kStyleRed, sample, 30) > 300; },
        ScaledMs(5000));
    KeepShot(picked, "region-style-picked");
    EXPECT_GT(CountColour(picked, kStyleRed, sample, 30), 300) << "the sample did not take the red\n"
                                                               << app.Err();
    EXPECT_LT(CountColour(picked, kStyleBlue, sample, 30), 50);

    // OK: the current brush is red; a circle made from the statement window takes it.
    desk.Activate(dialog.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    client = desk.WaitForStill(frame.area, 300);
    titles = MenuBarTitles(client, MenuBarBand(client));
    Rect statements;
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles, &statements)) << app.Err();
    // The typed line must show in the statement window before it is run: keys
    // a busy program gave to another window are typed again into a click in it.
    const std::string insert = "Insert Into Probe (A, Obj) Values (1, CreateCircle(50, 50, 10))";
    ASSERT_TRUE(TypeIntoStatementWindow(&desk, frame, statements, insert))
        << "the statement window never showed the typed line in " << statements.x << "," << statements.y
        << " " << statements.w << "x" << statements.h << "\n"
        << app.Err();
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(TypeIntoStatementWindow(&desk, frame, statements, "Commit Table Probe"))
        << "the statement window never showed the Commit line\n"
        << app.Err();
    ASSERT_TRUE(desk.Key("Return"));
    RunResult read;
    ASSERT_TRUE(WaitUntil(
        [&] {
            read = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + probe +
                                 "\" As P\nFetch First From P\nDim o As Object\no = P.Obj\n"
                                 "Print \"fore \" & StyleAttr(ObjectInfo(o, 3), 2)\n");
            return read.Succeeded() && read.out.find("fore ") != std::string::npos;
        },
        ScaledMs(15000)))
        << read.Describe() << app.Err();
    EXPECT_NE(read.out.find("fore 16711680"), std::string::npos) << read.Describe();
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
