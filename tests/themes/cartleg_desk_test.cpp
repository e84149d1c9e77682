// Cartographic legends on the desktop: the example map's legend made by
// statement and through Map > Create Legend, each a window of one frame per
// layer, in the layers' order, with each layer's swatch in its frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

// The example map's styles: the towns' black symbols, the land's global
// brush and the sea's brush.
const Rgb kLandGreen{0xCC, 0xFF, 0xCC};
const Rgb kSeaBlue{0xBE, 0xDC, 0xF5};
const Rgb kTownBlack{0, 0, 0};

class LegendOnDesk : public DeskCase {
  protected:
    bool WriteExampleMap(const std::string& name, const std::string& after) {
        return CopyFolderFiles(OrvExamplesPath("data"), options.workDir + "/data") &&
               WriteTextFile(options.workDir + "/" + name, ReadTextFile(OrvExamplesPath("map.kws")) + after);
    }
    // The example map launched and in front (a click on its sea), then Map >
    // Create Legend by the mnemonics; the map's picture before in `before`.
    void ChooseCreateLegend(DeskProgram* app, WindowInfo* frame, Image* before) {
        ASSERT_TRUE(WriteExampleMap("map.kws", ""));
        *frame = LaunchFrame(app, {"map.kws"});
        ASSERT_NE(frame->id, 0u);
        desk.Activate(frame->id);
        *before = desk.WaitForPicture(
            frame->area, [&](const Image& now) { return CountColour(now, kSeaBlue, {}, 6) > 2000; }, 15000);
        *before = desk.WaitForStill(frame->area, 500);
        const Rect sea = BoxOf(*before, kSeaBlue, Rect{0, 40, before->width / 2, before->height / 2}, 6);
        ASSERT_FALSE(sea.Empty()) << "no map on screen\n" << app->Err();
        const Rect area = frame->area;
        ASSERT_TRUE(DropMenuByKey(
            desk,
            [&] {
                desk.Click(area.x + sea.x + 4, area.y + sea.y + 4);
                desk.WaitForStill(area, 300);
            },
            "alt+m"))
            << "no Map menu";
        // "g" also marks Set Clip Region: it picks Create Legend, Return chooses it.
        ASSERT_TRUE(desk.Key("g"));
        WaitForMenus(desk, 1);
        ASSERT_TRUE(desk.Key("Return"));
    }
    // Escape in the dialog: it goes, and the program stays.
    void EscapeDialog(DeskProgram& app, const WindowInfo& dialog) {
        desk.Activate(dialog.id);
        WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, 3000);
        ASSERT_TRUE(desk.Key("Escape"));
        EXPECT_TRUE(
            desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(10000)));
        EXPECT_TRUE(app.Running()) << app.Err();
    }
    // The step `step` of Create Legend taken with its default button.
    void TakeStep(DeskProgram& app, const char* step) {
        WindowInfo dialog = desk.WaitForTitle(step, app.Pid());
        ASSERT_NE(dialog.id, 0u) << "no dialog " << step << "\n" << app.Err();
        KeepShot(desk.WaitForStill(dialog.area), std::string("cartleg-") + step);
        desk.Activate(dialog.id);
        ASSERT_TRUE(desk.Key("Return"));
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; })) << step;
    }
    // The legend opens at the right of the document area, clear of the map:
    // its client area begins below its title bar, at the first row there
    // that is mostly the legend's white.
    static Rect LegendArea(const Image& shot) {
        const Rect right{shot.width * 3 / 5, 40, shot.width * 2 / 5, shot.height / 2};
        for (int y = right.y; y < right.Bottom(); ++y)
            if (CountColour(shot, Rgb{255, 255, 255}, Rect{right.x, y, right.w, 1}, 4) > right.w / 3)
                return Rect{right.x, y, right.w, right.Bottom() - y};
        return Rect{0, 0, 1, 1};  // no legend: a corner of the frame, never a swatch
    }
    static bool LegendShown(const Image& shot) {
        const Rect area = LegendArea(shot);
        return CountColour(shot, kLandGreen, area, 6) > 150 && CountColour(shot, kSeaBlue, area, 6) > 150;
    }
    // Each layer's swatch in its own frame, top to bottom as the map lists the layers.
    // A dark line across more than twice a swatch's width is a frame's border.
    static int BorderRows(const Image& shot, int x, int from, int to, int width) {
        int rows = 0;
        for (int y = from; y < to; ++y) {
            int run = 0, longest = 0;
            for (int px = x; px < x + 4 * width && px < shot.width; ++px) {
                run = shot.At(px, y).Near(kTownBlack, 60) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            if (longest > 2 * width) ++rows;
        }
        return rows;
    }
    void ExpectFramePerLayer(const Image& shot, const std::string& why, bool bordered) {
        const Rect area = LegendArea(shot);
        const Rect land = BoxOf(shot, kLandGreen, area, 6), sea = BoxOf(shot, kSeaBlue, area, 6);
        ASSERT_FALSE(land.Empty()) << why;
        ASSERT_FALSE(sea.Empty()) << why;
        // An area swatch is a filled box: most of its box is its colour.
        EXPECT_GT(CountColour(shot, kLandGreen, land, 6), land.w * land.h * 3 / 5) << land.Describe();
        EXPECT_GT(CountColour(shot, kSeaBlue, sea, 6), sea.w * sea.h * 3 / 5) << sea.Describe();
        EXPECT_GT(sea.y, land.Bottom()) << "the sea's frame is not below the land's";
        // The towns' symbol stands above the land's frame, in line with the swatches.
        const Rect above{area.x, area.y, area.w, land.y - area.y};
        const Rect town = BoxOf(shot, kTownBlack, Rect{land.x, above.y, land.w, above.h}, 30);
        ASSERT_FALSE(town.Empty()) << "no town symbol above the land's swatch " << why;
        EXPECT_LT(std::abs(town.CenterX() - land.CenterX()), land.w / 2 + 2);
        // Between two bordered frames lie the bottom of one and the top of the next.
        const int rows = BorderRows(shot, std::max(0, land.x - land.w / 2), land.Bottom(), sea.y, land.w);
        if (bordered)
            EXPECT_GE(rows, 2) << "no frame borders between the land's and the sea's swatches";
        else
            EXPECT_EQ(rows, 0) << "a border where the frames have none";
    }
};

TEST_F(LegendOnDesk, CreateCartographicLegendShowsEachLayersSwatch) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(
        WriteExampleMap("legend.kws",
                        "Create Cartographic Legend From Window FrontWindow() Default Frame Title \"# "
                        "Legend\" Default Frame Style \"%\" Default Frame Border Pen (1, 2, 0) Frame From "
                        "Layer 1 Frame From Layer 2 Frame From Layer 3\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"legend.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    bool shown = false;
    Image shot = desk.WaitForPicture(frame.area, LegendShown, 20000, &shown);
    shot = desk.WaitForStill(frame.area);
    KeepShot(shot, "cartleg-statement");
    ASSERT_TRUE(LegendShown(shot)) << "no legend window with the land's and the sea's swatches\n"
                                   << app.Err();
    ExpectFramePerLayer(shot, app.Err(), true);
    KeepShotOfFailure("cartleg-");
}

// A double click on a frame opens its style dialog, whose list of entries
// shows each entry's sample: a frame of two patches, a red and a blue one,
// lists both brushes (the selected entry's picture may show in the
// selection's tint, the other in its own colour).
TEST_F(LegendOnDesk, TheFrameStyleDialogListsEachEntryWithItsSample) {
    if (DeskNotReady()) return;
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    ASSERT_TRUE(WriteTextFile(
        options.workDir + "/patches.kws",
        std::string(kWorkspaceHeader) +
            "Create Table Patches (Name Char (8)) File \"patches.tab\"\n"
            "Create Map For Patches CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\nDim o As Object\n"
            "Create Region Into Variable o 1 4 (10, 10) (40, 10) (40, 40) (10, 40) Brush (2, 16711680, "
            "16777215)\n"
            "Insert Into Patches (Name, Obj) Values (\"red\", o)\n"
            "Create Region Into Variable o 1 4 (60, 10) (90, 10) (90, 40) (60, 40) Brush (2, 255, 16777215)\n"
            "Insert Into Patches (Name, Obj) Values (\"blue\", o)\n"
            "Commit Table Patches\nMap From Patches\n"
            "Create Cartographic Legend From Window FrontWindow() Frame From Layer 1\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"patches.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    auto both = [&](const Image& now) {
        const Rect area = LegendArea(now);
        return CountColour(now, red, area, 6) > 40 && CountColour(now, blue, area, 6) > 40;
    };
    bool shown = false;
    Image shot = desk.WaitForPicture(frame.area, both, 20000, &shown);
    shot = desk.WaitForStill(frame.area);
    KeepShot(shot, "cartleg-patches");
    ASSERT_TRUE(shown) << "no legend with the patches' swatches\n" << app.Err();
    const Rect swatch = BoxOf(shot, blue, LegendArea(shot), 6);
    desk.DoubleClick(frame.area.x + swatch.CenterX(), frame.area.y + swatch.CenterY());
    WindowInfo dialog = desk.WaitForTitle("Legend Frame Style", app.Pid(), ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no frame style dialog\n" << app.Err();
    // Painted: the dialog's face all over, not the map it was opened over.
    auto painted = [&](const Image& now) {
        double share = 0;
        DominantColour(now, {}, &share);
        return share > 0.4 && CountColour(now, red, {}, 10) + CountColour(now, blue, {}, 10) < 4000 &&
               CountColour(now, Rgb{0, 0, 0}, {}, 60) > 50;
    };
    desk.WaitForPicture(dialog.area, painted, ScaledMs(10000));
    const Image box = desk.WaitForStill(dialog.area, 300);
    KeepShot(box, "cartleg-style-dialog");
    ASSERT_TRUE(painted(box)) << "the dialog was not drawn\n" << app.Err();
    // The samples: boxes of the patches' brushes in the list, below the fonts' buttons.
    const Rect list{0, box.height / 3, box.width, box.height * 2 / 3};
    long filled = 0;
    for (const Rgb& c : {red, blue}) {
        const Rect sample = BoxOf(box, c, list, 6);
        if (!sample.Empty() && sample.w >= 20 && CountColour(box, c, sample, 6) > sample.w * sample.h / 2)
            ++filled;
    }
    EXPECT_GE(filled, 1) << "no sample of the patches' brushes in the entries\n" << app.Err();
    ASSERT_NO_FATAL_FAILURE(EscapeDialog(app, dialog));
}

// A double click on a theme's frame opens the theme's settings, not the
// legend window's properties.
TEST_F(LegendOnDesk, ADoubleClickOnAThemesFrameOpensTheThemesSettings) {
    if (DeskNotReady()) return;
    const Rgb blue{0, 0, 255};
    ASSERT_TRUE(WriteTextFile(
        options.workDir + "/ranges.kws",
        std::string(kWorkspaceHeader) +
            "Create Table Patches (Name Char (8), A Float) File \"patches.tab\"\n"
            "Create Map For Patches CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\nDim o As Object\n"
            "Create Region Into Variable o 1 4 (10, 10) (40, 10) (40, 40) (10, 40)\n"
            "Insert Into Patches (Name, A, Obj) Values (\"low\", 1, o)\n"
            "Create Region Into Variable o 1 4 (60, 10) (90, 10) (90, 40) (60, 40)\n"
            "Insert Into Patches (Name, A, Obj) Values (\"high\", 20, o)\n"
            "Commit Table Patches\nMap From Patches\n"
            "Shade 1 With A Ranges 0 : 10 Brush (2, 255, 16777215), 10 : 50 Brush (2, 16711680, 16777215)\n"
            "Create Cartographic Legend From Window FrontWindow() Frame From Layer 1\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"ranges.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    bool shown = false;
    Image shot = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountColour(now, blue, LegendArea(now), 6) > 40; }, 20000,
        &shown);
    shot = desk.WaitForStill(frame.area);
    ASSERT_TRUE(shown) << "no legend with the theme's swatches\n" << app.Err();
    const Rect swatch = BoxOf(shot, blue, LegendArea(shot), 6);
    desk.DoubleClick(frame.area.x + swatch.CenterX(), frame.area.y + swatch.CenterY());
    WindowInfo dialog = desk.WaitForTitle("Modify Thematic Map", app.Pid(), ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no theme settings\n" << app.Err();
    KeepShot(desk.WaitForStill(dialog.area, 200), "cartleg-theme-settings");
    ASSERT_NO_FATAL_FAILURE(EscapeDialog(app, dialog));
}

TEST_F(LegendOnDesk, CreateLegendThroughItsThreeSteps) {
    if (DeskNotReady()) return;
    DeskProgram app;
    WindowInfo frame;
    Image before;
    ASSERT_NO_FATAL_FAILURE(ChooseCreateLegend(&app, &frame, &before));
    ASSERT_FALSE(LegendShown(before));
    // The three steps, each taken with its default button: every layer chosen,
    // the frame defaults of the preferences, each frame's own texts.
    for (const char* step :
         {"Create Legend - Step 1 of 3", "Create Legend - Step 2 of 3", "Create Legend - Step 3 of 3"})
        ASSERT_NO_FATAL_FAILURE(TakeStep(app, step));
    bool shown = false;
    Image shot = desk.WaitForPicture(frame.area, LegendShown, 20000, &shown);
    shot = desk.WaitForStill(frame.area);
    KeepShot(shot, "cartleg-dialogs");
    ASSERT_TRUE(LegendShown(shot)) << "no legend window after the three steps\n" << app.Err();
    ExpectFramePerLayer(shot, app.Err(), false);
    EXPECT_TRUE(app.Running()) << app.Err();
    KeepShotOfFailure("cartleg-");
}

// The label list of the third step offers "(All)" while another table is
// open to take a column from: it runs the Update Column dialog for the
// frame's table, and a cancel there keeps the step open.
TEST_F(LegendOnDesk, TheLabelListsAllRunsTheColumnChooser) {
    if (DeskNotReady()) return;
    DeskProgram app;
    WindowInfo frame;
    Image before;
    ASSERT_NO_FATAL_FAILURE(ChooseCreateLegend(&app, &frame, &before));
    for (const char* step : {"Create Legend - Step 1 of 3", "Create Legend - Step 2 of 3"})
        ASSERT_NO_FATAL_FAILURE(TakeStep(app, step));
    WindowInfo third = desk.WaitForTitle("Create Legend - Step 3 of 3", app.Pid());
    ASSERT_NE(third.id, 0u) << app.Err();
    desk.Activate(third.id);
    desk.WaitForStill(third.area);
    // The label list (dialog units 192..330 across, from 82 down; two pixels
    // each) opens; its last entry is "Expression...", the one above it "(All)".
    const std::size_t popups = desk.Popups().size();
    desk.Click(third.area.x + 2 * 260, third.area.y + 2 * 88);
    ASSERT_TRUE(WaitUntil([&] { return desk.Popups().size() > popups; }, ScaledMs(5000)))
        << "the label list did not open\n"
        << app.Err();
    ASSERT_TRUE(desk.Key("End"));
    ASSERT_TRUE(desk.Key("Up"));
    ASSERT_TRUE(desk.Key("Return"));
    WindowInfo chooser = desk.WaitForTitle("Update Column", app.Pid());
    ASSERT_NE(chooser.id, 0u) << "no column chooser\n" << app.Err();
    KeepShot(desk.WaitForStill(chooser.area), "cartleg-column-chooser");
    desk.Activate(chooser.id);
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == chooser.id; }));
    EXPECT_NE(desk.WaitForTitle("Create Legend - Step 3 of 3", app.Pid()).id, 0u) << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
    KeepShotOfFailure("cartleg-all-");
}

}  // namespace
