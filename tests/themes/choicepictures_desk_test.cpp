// The picture buttons of the thematic dialogs on the desktop: the wizard's
// first step shows each theme kind as a picture, the one chosen pressed, and
// the pie and bar chart styles show where the chart stands around its object.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"
#include "tests/themes/thmdesk.h"

namespace {

// Colours the pictures are drawn in (the button face around them is grey).
const Rgb kChoiceDarkRed{0xB0, 0, 0};
const Rgb kChoicePaleRed{0xFF, 0xC0, 0xC0};
const Rgb kChoiceCyan{0, 0xFF, 0xFF};
const Rgb kChoiceYellow{0xFF, 0xFF, 0};
const Rgb kChoiceRed{0xFF, 0, 0};
const Rgb kChoiceBlue{0, 0, 0xFF};
const Rgb kChoiceGreen{0, 0xC0, 0};
const Rgb kChoiceSea{0xBE, 0xDC, 0xF5};

// A control's rectangle in the client of its dialog, from dialog units (two pixels each).
Rect ChoiceUnits(int top, int left, int bottom, int right) {
    return Rect{left * 2, top * 2, (right - left) * 2, (bottom - top) * 2};
}

struct ChoiceChart {
    const char* shade;
    const char* title;
    int top;  // of the first row of position buttons, in dialog units
    Rgb ink;  // a colour of the chart in the pictures, besides blue
};

class ChoicePictures : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("choicepictures-"); }
    // The chart styles dialog of a theme `c.shade` over one point, through
    // Modify Thematic Map, its extra settings shown.
    void ChartPositionsShow(const ChoiceChart& c);
};

TEST_F(ChoicePictures, TheWizardShowsEachThemeKindAsAPictureButton) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), options.workDir + "/data"));
    ASSERT_TRUE(WriteTextFile(options.workDir + "/map.kws",
                              ReadTextFile(OrvExamplesPath("map.kws")) + "Run Menu Command 304\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"map.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    Image map = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountColour(now, kChoiceSea, {}, 6) > 2000; }, 15000);
    map = desk.WaitForStill(frame.area, 500);
    const Rect sea = BoxOf(map, kChoiceSea, Rect{0, 40, map.width / 2, map.height / 2}, 6);
    ASSERT_FALSE(sea.Empty()) << "no map on screen\n" << app.Err();
    ASSERT_TRUE(DropMenuByKey(
        desk,
        [&] {
            desk.Click(frame.area.x + sea.x + 4, frame.area.y + sea.y + 4);
            desk.WaitForStill(frame.area, 300);
        },
        "alt+m"))
        << "no Map menu";
    ASSERT_TRUE(desk.Key("t"));  // Create Thematic Map
    WindowInfo step = desk.WaitForTitle("Create Thematic Map - Step 1 of 3", app.Pid());
    ASSERT_NE(step.id, 0u) << "no first step\n" << app.Err();
    // The kind buttons stand in a column on the left, one every 18 units.
    auto kind = [](int k) { return ChoiceUnits(8 + 18 * k, 8, 22 + 18 * k, 31); };
    const struct {
        int kind;
        Rgb colour;
    } inks[] = {{0, kChoiceDarkRed}, {0, kChoicePaleRed}, {1, kChoiceBlue},  {2, kChoiceRed},
                {5, kChoiceYellow},  {6, kChoiceCyan},    {6, kChoiceYellow}};
    auto drawn = [&](const Image& now) {
        for (const auto& c : inks)
            if (CountColour(now, c.colour, kind(c.kind), 8) < 10) return false;
        return true;
    };
    bool shown = false;
    Image before = desk.WaitForPicture(step.area, drawn, 10000, &shown);
    before = desk.WaitForStill(step.area, 300);
    KeepShot(before, "choicepictures-kinds");
    for (const auto& c : inks)
        EXPECT_GE(CountColour(before, c.colour, kind(c.kind), 8), 10)
            << "kind " << c.kind << " lacks its picture's colour";
    // A click on the bar charts' picture presses it and lets the ranges' go.
    desk.Click(step.area.x + kind(1).CenterX(), step.area.y + kind(1).CenterY());
    Image after;
    const bool pressed = WaitUntil(
        [&] {
            after = desk.WaitForStill(step.area, 300);
            return CountDiffering(after, before, kind(1), 30) > 20 &&
                   CountDiffering(after, before, kind(0), 30) > 20;
        },
        ScaledMs(5000));
    KeepShot(after, "choicepictures-kinds-pressed");
    EXPECT_TRUE(pressed) << "the bar charts' button did not take the press from the ranges'";
    // Neither picture is lost in its change of state.
    EXPECT_GE(CountColour(after, kChoiceBlue, kind(1), 8), 10);
    EXPECT_GE(CountColour(after, kChoiceDarkRed, kind(0), 8), 10);
    desk.Activate(step.id);
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == step.id; }));
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The pie and the bar chart styles, their extra settings shown: nine
// pictures of the chart around its object, the theme's place pressed, and a
// click moves the press. (Each in a run of its own: a second program started
// at once would hand its workspace to the first.)
void ChoicePictures::ChartPositionsShow(const ChoiceChart& c) {
    SCOPED_TRACE(c.title);
    const std::string folder = options.workDir;
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/charts.kws",
                      std::string(kWorkspaceHeader) +
                          "Create Table Fields (Name Char(10), A Float, B Float) File \"" + folder +
                          "/fields.tab\"\n"
                          "Create Map For Fields CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                          "Insert Into Fields (Name, A, B, Obj) Values (\"p\", 2, 3, CreatePoint(50, 50))\n"
                          "Commit Table Fields\n"
                          "Map From Fields\n"
                          "Shade 1 With A, B " +
                          c.shade + "\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"charts.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.WaitForPicture(
        frame.area,
        [&](const Image& now) {
            return CountColour(now, Rgb{255, 255, 255}, {}, 4) > 2000;
        },
        10000);
    desk.WaitForStill(frame.area, 300);
    WindowInfo settings, dialog;
    ThemeDeskOpenStyles(desk, app, c.title, &settings, &dialog);
    if (HasFatalFailure()) return;
    const int small = desk.Info(dialog.id).area.h;
    KeepShot(desk.WaitForStill(desk.Info(dialog.id).area, 300),
             std::string("choicepictures-small-") + c.title);
    // Mo&re... A press that reached the dialog before it took keys is made
    // again; once grown the button says Le&ss, so a second press does nothing.
    auto taller = [&] { return desk.Info(dialog.id).area.h > small + 30; };
    ASSERT_TRUE(desk.Key("alt+r"));
    bool grew = WaitUntil(taller, ScaledMs(2500));
    if (!grew) {
        KeepShot(desk.Shot(), std::string("choicepictures-unpressed-") + c.title);
        desk.Activate(dialog.id);
        ASSERT_TRUE(WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, ScaledMs(5000)));
        desk.WaitForStill(desk.Info(dialog.id).area, 300);
        if (!taller()) {
            ASSERT_TRUE(desk.Key("alt+r"));
        }
        grew = WaitUntil(taller, ScaledMs(5000));
    }
    if (!grew) KeepShot(desk.Shot(), std::string("choicepictures-ungrown-") + c.title);
    ASSERT_TRUE(grew) << "the extra settings did not show";
    auto place = [&](int i) {
        return ChoiceUnits(c.top + (i / 3) * 18, 8 + (i % 3) * 22, c.top + 16 + (i / 3) * 18,
                           28 + (i % 3) * 22);
    };
    auto drawn = [&](const Image& now) {
        for (int i = 0; i < 9; ++i)
            if (CountColour(now, c.ink, place(i), 8) < 3 || CountColour(now, kChoiceBlue, place(i), 8) < 3)
                return false;
        return true;
    };
    // The grown dialog may still be moved to stay on the screen: its place is
    // taken once it keeps it while its picture holds still.
    WindowInfo grown = desk.Info(dialog.id);
    WaitUntil(
        [&] {
            desk.WaitForStill(grown.area, 300);
            const WindowInfo now = desk.Info(dialog.id);
            const bool kept = now.area.x == grown.area.x && now.area.y == grown.area.y &&
                              now.area.w == grown.area.w && now.area.h == grown.area.h;
            grown = now;
            return kept;
        },
        ScaledMs(5000));
    bool shown = false;
    Image before = desk.WaitForPicture(grown.area, drawn, 10000, &shown);
    before = desk.WaitForStill(grown.area, 300);
    KeepShot(before, std::string("choicepictures-") + c.title);
    EXPECT_TRUE(drawn(before)) << "the position buttons lack their pictures";
    // The chart at the centre of its object: the middle button is pressed, so it
    // differs from how it looks once the press moves away.
    desk.Click(grown.area.x + place(0).CenterX(), grown.area.y + place(0).CenterY());
    Image after;
    const bool moved = WaitUntil(
        [&] {
            after = desk.WaitForStill(grown.area, 300);
            return CountDiffering(after, before, place(0), 30) > 20 &&
                   CountDiffering(after, before, place(4), 30) > 20;
        },
        ScaledMs(5000));
    KeepShot(after, std::string("choicepictures-pressed-") + c.title);
    EXPECT_TRUE(moved) << "the press did not move from the centre to the top left";
    EXPECT_TRUE(drawn(after)) << "a position picture went with the press";
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    desk.Activate(settings.id);
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == settings.id; }));
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(ChoicePictures, ThePieStylesShowTheChartPositionsAsPictures) {
    if (DeskNotReady()) return;
    ChartPositionsShow({"Pie Angle 0 Fixed Max Size 1 Units \"in\" Position Center Center",
                        "Pie Chart Styles", 198, kChoiceRed});
}

TEST_F(ChoicePictures, TheBarStylesShowTheChartPositionsAsPictures) {
    if (DeskNotReady()) return;
    ChartPositionsShow({"Bar Max Size 0.5 Units \"in\" At Value 6 Position Center Center", "Bar Chart Styles",
                        216, kChoiceGreen});
}

}  // namespace
