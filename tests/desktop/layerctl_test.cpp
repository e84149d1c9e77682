// Map > Layer Control on the virtual desktop: Ctrl+L over a map opens the
// dialog listing the map's layers; the towns unticked and OK, the map is
// drawn again without them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kLayerCtlInk{0, 0, 0};

// The map window in a picture of the frame: the white area of the frame's top
// half (the map lays white under its layers); false while there is none.
bool LayerCtlMapArea(const Image& shot, Rect* area) {
    for (int y = 0; y < shot.height / 2; ++y) {
        int run = 0;
        for (int x = 0; x < shot.width; ++x) {
            run = shot.At(x, y).Near(Rgb{255, 255, 255}, 4) ? run + 1 : 0;
            if (run > 100) {
                int right = x;
                const int left = x - run + 1;
                while (right + 1 < shot.width && shot.At(right + 1, y).Near(Rgb{255, 255, 255}, 4)) ++right;
                *area = Rect{left, y, right - left + 1, shot.height / 2 - y};
                return y >= 8;
            }
        }
    }
    return false;
}

class LayerControlOnDesk : public DeskCase {
  protected:
    // The example towns in a map, then Map > Layer Control by the mnemonics.
    void OpenLayerControl(DeskProgram& app, const std::string& more = "", const std::string& first = "") {
        ASSERT_TRUE(WriteExampleWorkspace("towns.kws", first +
                                                           "Open Table \"towns.tab\" As Towns\n"
                                                           "Map From Towns\n" +
                                                           more));
        frame = LaunchFrame(&app, {"towns.kws"});
        ASSERT_NE(frame.id, 0u);
        desk.Activate(frame.id);
        // The map window with the towns in it, black dots with black names (a
        // frame not painted yet is black all over; a loaded machine runs the
        // workspace's statements before the map appears).
        desk.WaitForPicture(
            frame.area,
            [&](const Image& now) {
                return LayerCtlMapArea(now, &mapArea) && CountColour(now, kLayerCtlInk, mapArea, 40) > 100;
            },
            ScaledMs(15000));
        before = desk.WaitForStill(frame.area);
        KeepShot(before, "layer-control-opened");
        ASSERT_GT(CountColour(before, kLayerCtlInk, {}, 40), 400) << "no towns on screen\n" << app.Err();
        ASSERT_TRUE(LayerCtlMapArea(before, &mapArea)) << "no map window in the frame\n" << app.Err();
        townInk = CountColour(before, kLayerCtlInk, mapArea, 40);
        ASSERT_GT(townInk, 100) << "no towns in the map " << mapArea.Describe();
        // A click on a blank spot gives the map the keyboard and the menu bar its Map menu.
        desk.Click(frame.area.x + mapArea.x + 4, frame.area.y + mapArea.y + 4);
        const Image clicked = desk.WaitForStill(frame.area, 300);
        menuTitles = InkRuns(clicked, MenuBandAndLine(clicked)).size();
        ASSERT_TRUE(desk.Key("alt+m"));  // Map > Layer Control by the mnemonics
        ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Map menu";
        ASSERT_TRUE(desk.Key("l"));
        dialog = desk.WaitForTitle("Layer Control", app.Pid());
        ASSERT_NE(dialog.id, 0u) << "no Layer Control dialog\n" << app.Err();
    }
    // Display... on Layer Control's bottom row (144..190 by 156..170 of its
    // 290 by 174 units); the display options of that title, id 0 when none came.
    WindowInfo ClickDisplay(DeskProgram& app, const std::string& title) {
        desk.WaitForStill(dialog.area);
        desk.Activate(dialog.id);
        desk.Click(dialog.area.x + dialog.area.w * 167 / 290, dialog.area.y + dialog.area.h * 163 / 174);
        return desk.WaitForTitle(title, app.Pid(), ScaledMs(10000));
    }
    WindowInfo frame, dialog;
    Image before;
    Rect mapArea;
    long townInk = 0;
    std::size_t menuTitles = 0;  // the menu bar's titles while the map is in front
};

TEST_F(LayerControlOnDesk, HidingALayerRepaintsTheMapWithoutIt) {
    DeskProgram app;
    OpenLayerControl(app);
    if (HasFatalFailure()) return;
    Image shown = desk.WaitForStill(dialog.area);
    KeepShot(shown, "layer-control");
    // The list, left of the switches, holds the rows of the cosmetic layer and the towns.
    EXPECT_GT(
        CountColour(shown, kLayerCtlInk, Rect{0, shown.height / 8, shown.width / 2, shown.height / 3}, 60),
        60);

    // The towns row is chosen (in the highlight); a click on its Show cell in
    // the list switches it off, a second click on again.
    desk.Activate(dialog.id);
    int rowTop = -1, rowBottom = -1;
    const int listLeft = dialog.area.w * 6 / 290;
    for (int y = 0; y < shown.height / 2; ++y)
        if (shown.At(listLeft + 8, y).Near(Rgb{0, 0, 128}, 40)) {
            if (rowTop < 0) rowTop = y;
            rowBottom = y;
        }
    ASSERT_GE(rowTop, 0) << "no chosen row in the list";
    const int cellX = listLeft + 2 + dialog.area.w * 132 / 290, cellY = (rowTop + rowBottom) / 2;
    const Rect cell{cellX - 6, rowTop, 13, rowBottom - rowTop + 1};
    desk.Click(dialog.area.x + cellX, dialog.area.y + cellY);
    ASSERT_TRUE(
        WaitUntil([&] { return CountDiffering(desk.Shot(dialog.area), shown, cell, 8) > 3; }, ScaledMs(5000)))
        << "the Show cell did not switch";
    Image off = desk.WaitForStill(dialog.area, 200);
    KeepShot(off, "layer-control-cell-off");
    // The Visible switch beside the list follows the cell.
    const Rect visibleBox{dialog.area.w * 216 / 290, dialog.area.h * 18 / 174, dialog.area.w * 14 / 290,
                          dialog.area.h * 12 / 174};
    EXPECT_GT(CountDiffering(off, shown, visibleBox, 8), 3) << "the Visible switch did not follow";
    desk.Click(dialog.area.x + cellX, dialog.area.y + cellY);
    ASSERT_TRUE(WaitUntil([&] { return CountDiffering(desk.Shot(dialog.area), shown, cell, 8) == 0; },
                          ScaledMs(5000)))
        << "the Show cell did not switch back";
    desk.WaitForStill(dialog.area, 200);

    // Untick Visible, then OK.
    // Visible is the first switch right of the list: its box at 222 by 24 of the dialog's 290 by 174 units.
    desk.Click(dialog.area.x + dialog.area.w * 222 / 290, dialog.area.y + dialog.area.h * 24 / 174);
    ASSERT_TRUE(
        WaitUntil([&] { return CountDiffering(desk.Shot(dialog.area), shown, {}, 8) > 20; }, ScaledMs(5000)))
        << "the towns' row did not change";
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    bool changed = false;
    Image after = desk.WaitForPicture(
        frame.area,
        [&](const Image& now) { return CountColour(now, kLayerCtlInk, mapArea, 40) < townInk / 10; }, 5000,
        &changed);
    KeepShot(after, "layer-control-after");
    EXPECT_TRUE(changed) << "the towns are still drawn\n" << app.Err();
    // The map itself is still there, blank where the towns were.
    EXPECT_GT(CountColour(after, Rgb{255, 255, 255}, mapArea, 4), mapArea.w * mapArea.h / 2);
    // and still in front: the menu bar keeps the Map menu.
    after = desk.WaitForStill(frame.area, 300);
    EXPECT_EQ(InkRuns(after, MenuBandAndLine(after)).size(), menuTitles) << "the map lost the front";
    // The dialog's statements went to the statement window, made for them
    // but never shown: a workspace saved now does not open it.
    ASSERT_TRUE(desk.Key("alt+f"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no File menu";
    ASSERT_TRUE(desk.Key("w"));
    WindowInfo save = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.pid == app.Pid() && w.id != frame.id && !w.overrideRedirect && w.area.w > 200;
        },
        ScaledMs(10000));
    ASSERT_NE(save.id, 0u) << "no save dialog\n" << app.Err();
    desk.WaitForStill(save.area, 300);
    desk.Activate(save.id);
    const std::string saved = options.workDir + "/saved.kws";
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    ASSERT_TRUE(desk.Type(saved));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(
        WaitUntil([&] { return ReadTextFile(saved).find("Map From") != std::string::npos; }, ScaledMs(10000)))
        << ReadTextFile(saved) << app.Err();
    EXPECT_EQ(ReadTextFile(saved).find("Open Window Kestrel"), std::string::npos) << ReadTextFile(saved);
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Add... is on while a mappable table is open: it asks for tables and adds a
// layer of each chosen, a region layer below the towns' points; OK draws it.
TEST_F(LayerControlOnDesk, AddPutsAnOpenTableIntoTheMap) {
    DeskProgram app;
    const Rgb magenta{255, 0, 255};
    OpenLayerControl(app, "",
                     "Create Table Lots (Name Char(10)) File \"lots.tab\"\n"
                     "Create Map For Lots CoordSys Earth Projection 1, 104\n"
                     "Set Style Brush MakeBrush(2, 16711935, 16711935)\n"
                     "Dim o As Object\n"
                     "Create Region Into Variable o 1 4 (-179, -85) (179, -85) (179, 85) (-179, 85)\n"
                     "Insert Into Lots (Name, Obj) Values (\"all\", o)\n"
                     "Commit Table Lots\n");
    if (HasFatalFailure()) return;
    const Image shown = desk.WaitForStill(dialog.area);
    KeepShot(shown, "layer-control-add");
    // Add... at 216..276 by 116..130 of the dialog's 290 by 174 units: its
    // caption is black, not the grey of a button that is off.
    const Rect add{dialog.area.w * 220 / 290, dialog.area.h * 118 / 174, dialog.area.w * 52 / 290,
                   dialog.area.h * 10 / 174};
    EXPECT_GT(CountColour(shown, Rgb{0, 0, 0}, add, 40), 10) << "Add... is greyed";
    desk.Activate(dialog.id);
    desk.Click(dialog.area.x + add.CenterX(), dialog.area.y + add.CenterY());
    WindowInfo chooser = desk.WaitForTitle("Choose Table", app.Pid(), ScaledMs(10000));
    ASSERT_NE(chooser.id, 0u) << "no table chooser\n" << app.Err();
    KeepShot(desk.WaitForStill(chooser.area, 200), "layer-control-add-chooser");
    desk.Activate(chooser.id);
    // Every table listed, and OK.
    desk.Click(chooser.area.x + chooser.area.w / 2, chooser.area.y + chooser.area.h * 30 / 150);
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    KeepShot(desk.WaitForStill(chooser.area, 200), "layer-control-add-chosen");
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == chooser.id; })) << app.Err();
    // The list grew by the rows added.
    ASSERT_TRUE(
        WaitUntil([&] { return CountDiffering(desk.Shot(dialog.area), shown, {}, 8) > 20; }, ScaledMs(5000)))
        << "no layer was added";
    KeepShot(desk.WaitForStill(dialog.area, 200), "layer-control-added");
    desk.Activate(dialog.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; })) << app.Err();
    bool changed = false;
    Image after = desk.WaitForPicture(
        frame.area,
        [&](const Image& now) {
            return CountColour(now, magenta, mapArea, 30) > mapArea.w * mapArea.h / 4 &&
                   CountColour(now, kLayerCtlInk, mapArea, 40) > townInk / 2;
        },
        10000, &changed);
    KeepShot(after, "layer-control-add-after");
    EXPECT_TRUE(changed) << "magenta " << CountColour(after, magenta, mapArea, 30) << ", towns' ink "
                         << CountColour(after, kLayerCtlInk, mapArea, 40) << " of " << townInk << "\n"
                         << app.Err();
}
// A seamless layer draws its sheets' objects: its display options offer the
// style of the sheets' points, not that of the index's sheet boundaries.
TEST_F(LayerControlOnDesk, ASeamlessLayersDisplayOptionsOfferItsSheetsStyles) {
    const std::string w = options.workDir;
    const std::string plane = "CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)";
    ASSERT_TRUE(WriteTextFile(
        w + "/sheets.kws",
        std::string(kWorkspaceHeader) + "Dim oSheet As Object\nCreate Table West (Name Char(10)) File \"" +
            w + "/West.tab\"\nCreate Map For West " + plane +
            "\nInsert Into West (Name, Obj) Values (\"w\", CreatePoint(5, 5))\nCommit Table West\nClose "
            "Table "
            "West\nCreate Table Sheets (Path Char(100), Description Char(30)) File \"" +
            w + "/sheets.tab\"\nCreate Map For Sheets " + plane +
            "\nCreate Region Into Variable oSheet 1 4 (0, 0) (10, 0) (10, 10) (0, 10)\n"
            "Insert Into Sheets (Path, Description, Obj) Values (\"West.tab\", \"West\", oSheet)\n"
            "Commit Table Sheets\nSet Table Sheets Seamless On Preserve\nClose Table Sheets\n"
            "Open Table \"" +
            w + "/sheets.tab\" As Sheets\nMap From Sheets\n"));
    DeskProgram app;
    frame = LaunchFrame(&app, {"sheets.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    desk.WaitForPicture(
        frame.area, [&](const Image& now) { return LayerCtlMapArea(now, &mapArea); }, ScaledMs(15000));
    const Image shown = desk.WaitForStill(frame.area);
    ASSERT_TRUE(LayerCtlMapArea(shown, &mapArea)) << "no map window in the frame\n" << app.Err();
    desk.Click(frame.area.x + mapArea.x + 4, frame.area.y + mapArea.y + 4);
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+m"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Map menu";
    ASSERT_TRUE(desk.Key("l"));
    dialog = desk.WaitForTitle("Layer Control", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no Layer Control dialog\n" << app.Err();
    WindowInfo display = ClickDisplay(app, "Sheets Display Options");
    ASSERT_NE(display.id, 0u) << "no display options\n" << app.Err();
    const Image opened = desk.WaitForStill(display.area, 300);
    KeepShot(opened, "layer-display-seamless");
    // The style buttons' row, 24..38 of the dialog's 168 units down: Region
    // at 8..70 across its 280, Symbol at 140..202; a button not offered
    // leaves the dialog's ground there.
    const Rgb ground = opened.At(4, opened.height - 4);
    auto drawn = [&](int left, int right) {
        const Rect r{display.area.w * (left + 2) / 280, display.area.h * 26 / 168,
                     display.area.w * (right - left - 4) / 280, display.area.h * 10 / 168};
        return r.w * r.h - CountColour(opened, ground, r, 6);
    };
    EXPECT_GT(drawn(140, 202), 40) << "no Symbol button for the sheets' points\n" << app.Err();
    EXPECT_LT(drawn(8, 70), 5) << "a Region button for the index's boundaries\n" << app.Err();
    desk.Activate(display.id);
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& win) { return win.id == display.id; }))
        << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Display... opens the towns' display options; a zoom range that ends below
// the map's zoom, OK and OK, and the map is drawn without the towns.
TEST_F(LayerControlOnDesk, ADisplayZoomRangeHidesTheLayerBeyondIt) {
    DeskProgram app;
    OpenLayerControl(app);
    if (HasFatalFailure()) return;
    WindowInfo options = ClickDisplay(app, "Towns Display Options");
    ASSERT_NE(options.id, 0u) << "no display options\n" << app.Err();
    const Image opened = desk.WaitForStill(options.area, 300);
    KeepShot(opened, "layer-display-options");
    // Display within Zoom Range: its box at 14 by 52 of the dialog's 280 by 168 units.
    desk.Click(options.area.x + options.area.w * 14 / 280, options.area.y + options.area.h * 52 / 168);
    ASSERT_TRUE(WaitUntil([&] { return CountDiffering(desk.Shot(options.area), opened, {}, 8) > 20; },
                          ScaledMs(5000)))
        << "the zoom range did not switch on";
    // The maximum: 84..160 by 78..90 units; its text replaced.
    desk.Click(options.area.x + options.area.w * 120 / 280, options.area.y + options.area.h * 84 / 168);
    desk.WaitForStill(options.area, 200);
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    ASSERT_TRUE(desk.Type("0.001"));
    ASSERT_TRUE(desk.Key("Tab"));
    KeepShot(desk.WaitForStill(options.area, 200), "layer-display-zoom");
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == options.id; })) << app.Err();
    desk.WaitForStill(dialog.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; })) << app.Err();
    bool changed = false;
    Image after = desk.WaitForPicture(
        frame.area,
        [&](const Image& now) { return CountColour(now, kLayerCtlInk, mapArea, 40) < townInk / 10; }, 8000,
        &changed);
    KeepShot(after, "layer-display-after");
    EXPECT_TRUE(changed) << "the towns are still drawn\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Label... opens the towns' label options; labels switched off, OK and OK,
// and the map keeps the towns' dots without their names.
TEST_F(LayerControlOnDesk, LabelOptionsSwitchTheNamesOff) {
    DeskProgram app;
    OpenLayerControl(app, "Set Map Layer 1 Label Auto On\n");
    if (HasFatalFailure()) return;
    desk.WaitForStill(dialog.area);
    desk.Activate(dialog.id);
    // Label... on the bottom row: 194..240 by 156..170 of 290 by 174 units.
    desk.Click(dialog.area.x + dialog.area.w * 217 / 290, dialog.area.y + dialog.area.h * 163 / 174);
    WindowInfo options = desk.WaitForTitle("Towns Label Options", app.Pid(), ScaledMs(10000));
    ASSERT_NE(options.id, 0u) << "no label options\n" << app.Err();
    const Image opened = desk.WaitForStill(options.area, 300);
    KeepShot(opened, "label-options");
    // The nine positions are pictures (176..302 by 104..174 units): an anchor
    // dot with the label's grey lines beside it, one pressed.
    const Rect grid{opened.width * 176 / 340, opened.height * 104 / 260, opened.width * 126 / 340,
                    opened.height * 70 / 260};
    EXPECT_GT(CountColour(opened, Rgb{0x60, 0x60, 0x60}, grid, 12), 9 * 8) << "no position pictures";
    // Above Left (the first of the top row, 176..214 by 104..126) is pressed by a click.
    desk.Click(options.area.x + options.area.w * 195 / 340, options.area.y + options.area.h * 115 / 260);
    ASSERT_TRUE(WaitUntil([&] { return CountDiffering(desk.Shot(options.area), opened, grid, 8) > 10; },
                          ScaledMs(5000)))
        << "the position picture did not take the click";
    const Image positioned = desk.WaitForStill(options.area, 200);
    KeepShot(positioned, "label-options-above-left");
    // The font's sample (54..150 by 164..184) shows text.
    const Rect fontSample{opened.width * 54 / 340, opened.height * 164 / 260, opened.width * 96 / 340,
                          opened.height * 20 / 260};
    EXPECT_GT(CountColour(opened, Rgb{0, 0, 0}, fontSample, 90), 20) << "no font sample";
    // Off: the second visibility button, at 14 by 46 of the dialog's 340 by 260 units.
    desk.Click(options.area.x + options.area.w * 14 / 340, options.area.y + options.area.h * 46 / 260);
    ASSERT_TRUE(WaitUntil([&] { return CountDiffering(desk.Shot(options.area), positioned, {}, 8) > 10; },
                          ScaledMs(5000)))
        << "Off was not chosen";
    KeepShot(desk.WaitForStill(options.area, 200), "label-options-off");
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == options.id; })) << app.Err();
    desk.WaitForStill(dialog.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; })) << app.Err();
    bool changed = false;
    Image after = desk.WaitForPicture(
        frame.area,
        [&](const Image& now) {
            const long ink = CountColour(now, kLayerCtlInk, mapArea, 40);
            return ink < townInk * 7 / 10 && ink > townInk / 20;
        },
        8000, &changed);
    KeepShot(after, "label-options-after");
    EXPECT_TRUE(changed) << "ink " << CountColour(after, kLayerCtlInk, mapArea, 40) << " of " << townInk
                         << "\n"
                         << app.Err();
}

// Hotlink... sets the towns' filename expression and mode; OK and OK, and the
// workspace File > Save Workspace writes carries them.
TEST_F(LayerControlOnDesk, HotlinkOptionsGoIntoTheLayerAndItsWorkspace) {
    DeskProgram app;
    OpenLayerControl(app);
    if (HasFatalFailure()) return;
    desk.WaitForStill(dialog.area);
    desk.Activate(dialog.id);
    // Hotlink... on the bottom row: 244..286 by 156..170 of 290 by 174 units.
    desk.Click(dialog.area.x + dialog.area.w * 265 / 290, dialog.area.y + dialog.area.h * 163 / 174);
    WindowInfo page = desk.WaitForTitle("Towns Hotlink Options", app.Pid(), ScaledMs(10000));
    ASSERT_NE(page.id, 0u) << "no hotlink options\n" << app.Err();
    const Image opened = desk.WaitForStill(page.area, 300);
    KeepShot(opened, "hotlink-options");
    // The expression's edit (74..270 by 6..18 of 280 by 130 units), its text replaced.
    desk.Click(page.area.x + page.area.w * 150 / 280, page.area.y + page.area.h * 12 / 130);
    desk.WaitForStill(page.area, 200);
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    ASSERT_TRUE(desk.Type("Name"));
    // Activate on labels and objects: the third button, at 14 by 60.
    desk.Click(page.area.x + page.area.w * 14 / 280, page.area.y + page.area.h * 60 / 130);
    KeepShot(desk.WaitForStill(page.area, 200), "hotlink-options-set");
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == page.id; })) << app.Err();
    desk.WaitForStill(dialog.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; })) << app.Err();
    desk.WaitForStill(frame.area, 300);
    // File, Save Workspace, by the menu's keys, and a path typed into the file dialog.
    desk.Activate(frame.id);
    ASSERT_TRUE(desk.Key("alt+f"));
    ASSERT_TRUE(WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000))) << "no File menu";
    ASSERT_TRUE(desk.Key("w"));
    const unsigned long frameId = frame.id;
    const long pid = app.Pid();
    WindowInfo save = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.pid == pid && w.id != frameId && !w.overrideRedirect && w.area.w > 200;
        },
        ScaledMs(10000));
    ASSERT_NE(save.id, 0u) << "no save dialog\n" << app.Err();
    desk.Activate(save.id);
    const std::string saved = this->options.workDir + "/hotlinked.kws";
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    ASSERT_TRUE(desk.Type(saved));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(WaitUntil([&] { return ReadTextFile(saved).find("Activate Using") != std::string::npos; },
                          ScaledMs(10000)))
        << ReadTextFile(saved) << app.Err();
    EXPECT_NE(ReadTextFile(saved).find("Activate Using Name On Labels Objects Relative Path On"),
              std::string::npos)
        << ReadTextFile(saved);
}

// LayerInfo gives a layer's hotlink expression, mode and relative switch.
TEST(LayerHotlinkInfo, LayerInfoGivesTheHotlinkSettings) {
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                      "Create Table Spots (Name Char(10)) File \"spots.tab\"\n"
                      "Create Map For Spots CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                      "Map From Spots\n"
                      "Print \"before \" + LayerInfo(FrontWindow(), 1, 34) + \"|\" + "
                      "LayerInfo(FrontWindow(), 1, 35)\n"
                      "Set Map Layer 1 Activate Using Name On Objects Relative Path Off\n"
                      "Print \"after \" + LayerInfo(FrontWindow(), 1, 34) + \"|\" + "
                      "LayerInfo(FrontWindow(), 1, 35) + \"|\" + LayerInfo(FrontWindow(), 1, 36)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_NE(r.out.find("before |"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("after Name|1|F"), std::string::npos) << r.out;
}

}  // namespace
