// The WFS table dialog on the desktop: File > Open WFS Table shows the
// feature types of the user's default server; a type chosen, a column
// condition given in the filter dialog and a table path typed make OK write
// the table description (the condition's value escaped as XML text),
// register the WFS table with only the features the condition lets through,
// and map it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskmenus.h"
#include "tests/support/serverdesk.h"
#include "tests/support/testsupport.h"
#include "tests/wfs/wfsfixture.h"

namespace {

// Statements that open a table and print its row count and first NAME.
std::string RowsOf(const std::string& table, const std::string& alias) {
    return "Open Table \"" + table + "\" As " + alias + "\nPrint \"rows \" + TableInfo(" + alias +
           ", 8)\nFetch First From " + alias + "\nPrint " + alias + ".NAME\n";
}

class WfsDialogOnDesk : public ServerDeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-wfsdialog-"); }

    // Waits for the table OK registers; on failure the message names the
    // program's windows (a box that stopped the run names itself).
    ::testing::AssertionResult TableMade(DeskProgram& app, const std::string& tab, int ms = 60000) {
        if (WaitUntil([&] { return std::filesystem::exists(tab); }, ScaledMs(ms)))
            return ::testing::AssertionSuccess();
        std::string made;
        std::error_code e;
        for (const auto& f : std::filesystem::directory_iterator(options.workDir, e))
            made += " " + f.path().filename().string();
        return ::testing::AssertionFailure()
               << "no " << tab << "\n"
               << app.Err() << "windows:" << Shown(app.Pid()) << "\nfiles:" << made;
    }

    // The titles of the program's windows, for a failure's message (a box
    // that stopped the run names itself).
    std::string Shown(long pid) {
        std::string titles;
        for (const WindowInfo& w : desk.Windows())
            if (w.pid == pid && w.viewable) titles += " [" + w.title + "]";
        return titles;
    }

    void SetUp() override {
        ServerDeskCase::SetUp();
        if (DeskNotReady()) return;
        ASSERT_FALSE(WriteServerList(true).empty());
    }

    // Opens the dialog and waits for the default server's feature types.
    WindowInfo OpenDialog(DeskProgram* app, const std::string& before = "", int times = 1) {
        std::string commands;
        for (int i = 0; i < times; ++i) commands += "Run Menu Command 119\n";
        EXPECT_TRUE(
            WriteTextFile(options.workDir + "/open.kws", std::string(kWorkspaceHeader) + before + commands));
        // The dialog comes up over a frame whose opening workspace is still
        // running: the frame's menus are not painted while it is up.
        std::string why;
        EXPECT_TRUE(desk.Launch(app, {options.workDir + "/open.kws"}, options, &why)) << why;
        WindowInfo dialog = app->WaitForTitle("Open WFS Table", ScaledMs(30000));
        EXPECT_NE(dialog.id, 0u) << "no dialog\n" << app->Err();
        if (!dialog.id) return {};
        frame_ = app->WaitForTitle("Orvane", ScaledMs(10000));
        EXPECT_NE(frame_.id, 0u) << "no frame window\n" << app->Err();
        if (!frame_.id) return {};
        desk.Activate(dialog.id);
        bool listed = false;
        desk.WaitForPicture(
            dialog.area,
            [](const Image& now) {
                return CountColour(now, Rgb{0, 0, 0}, Rect{12, 96, 460, 200}, 80) > 40;
            },
            ScaledMs(30000), &listed);
        EXPECT_TRUE(listed) << "the dialog listed no feature types";
        if (!listed) return {};
        desk.WaitForStill(desk.Info(dialog.id).area, 200);
        // Where the window manager has placed it by now: the clicks go by it.
        return desk.Info(dialog.id);
    }

    // Clicks at a point of a dialog (in dialog units) where the window is now.
    void At(const WindowInfo& w, double x, double y) {
        WindowInfo now = desk.Info(w.id);
        const Rect area = now.id && now.area.w > 0 ? now.area : w.area;
        desk.Click(area.x + static_cast<int>(2 * x), area.y + static_cast<int>(2 * y));
    }

    WindowInfo Titled(const char* title) {
        WindowInfo w = desk.WaitForWindow([&](const WindowInfo& w) { return w.viewable && w.title == title; },
                                          ScaledMs(10000));
        if (!w.id) return w;
        desk.WaitForStill(w.area, 200);
        return desk.Info(w.id);
    }

    // The table path's box, in the dialog's picture.
    static constexpr Rect kPathBox{110, 460, 480, 18};

    // Chooses the regions (the first type) and waits for the table's path
    // proposed from the type's title (a click the busy program lost is
    // given again).
    void ChooseRegions(const WindowInfo& dialog, int row = 0) {
        auto proposed = [](const Image& now) { return CountColour(now, Rgb{0, 0, 0}, kPathBox, 80) > 20; };
        bool shown = false;
        for (int attempt = 0; attempt < 2 && !shown; ++attempt) {
            At(dialog, 60, 51.5 + 7 * row);
            desk.WaitForPicture(desk.Info(dialog.id).area, proposed, ScaledMs(15000), &shown);
        }
        ASSERT_TRUE(shown) << "no table path proposed for the regions";
        desk.WaitForStill(desk.Info(dialog.id).area, 200);
    }

    // In the filter dialog, row 1 gets the column `downs` below the first
    // (the geometry) and, when given, the typed value.
    void FilterRowOne(long pid, const WindowInfo& dialog, int downs, const std::string& value) {
        At(dialog, 299, 75);  // Filter...
        WindowInfo filter = Titled("WFS Table Filter");
        if (!filter.id) {  // a click the busy program lost
            At(dialog, 299, 75);
            filter = Titled("WFS Table Filter");
        }
        ASSERT_NE(filter.id, 0u);
        desk.WaitForStill(filter.area, 200);
        At(filter, 100, 27);  // row 1's column: the list opens on "(none)"
        WindowInfo popup = desk.WaitForWindow(
            [&](const WindowInfo& w) { return w.viewable && w.overrideRedirect && w.pid == pid; },
            ScaledMs(10000));
        ASSERT_NE(popup.id, 0u);
        desk.WaitForStill(popup.area, 200);
        ASSERT_TRUE(desk.Key("Home"));
        for (int i = 0; i < downs; ++i) ASSERT_TRUE(desk.Key("Down"));
        ASSERT_TRUE(desk.Key("Return"));
        desk.WaitForStill(filter.area, 200);
        if (!value.empty()) {
            At(filter, 315, 27);  // the value
            desk.Type(value);
        }
        KeepShot(desk.WaitForStill(filter.area, 200), "wfs_filter_filled");
        At(filter, 236, 135);  // OK
        ASSERT_TRUE(
            desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == filter.id; }, ScaledMs(10000)));
    }

    // Types the table's path and presses OK; the dialog closes. The path's
    // box must show the change before OK (keys the busy program gave to
    // another window are typed again).
    void FinishAs(const WindowInfo& dialog, const std::string& table) {
        bool typed = false;
        for (int attempt = 0; attempt < 2 && !typed; ++attempt) {
            const Rect area = desk.Info(dialog.id).area;
            const Image before = desk.WaitForStill(area, 200);
            At(dialog, 200, 234);
            desk.WaitForStill(area, 200);  // the box has the keyboard before the keys
            desk.Key("ctrl+a");
            desk.Type(table);
            desk.WaitForPicture(
                area, [&](const Image& now) { return CountDiffering(now, before, kPathBox, 30) > 20; },
                ScaledMs(10000), &typed);
        }
        ASSERT_TRUE(typed) << "the path's box never showed " << table;
        KeepShot(desk.WaitForStill(desk.Info(dialog.id).area, 200), "wfs_dialog_filled");
        At(dialog, 221, 255);  // OK
        ASSERT_TRUE(
            desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(15000)));
    }

    void ChooseRegionsWhereNameIs(long pid, const WindowInfo& dialog, const std::string& value,
                                  const std::string& table) {
        ChooseRegions(dialog);
        if (HasFatalFailure()) return;
        FilterRowOne(pid, dialog, 1, value);
        if (HasFatalFailure()) return;
        FinishAs(dialog, table);
    }

    // The regions through a geometry condition (the geometry column alone) in
    // a dialog opened after the statements `before`: the table `name`.TAB
    // holds Brenn alone, and its description asks for it with `asked`.
    void OnlyBrennThroughAGeometryCondition(DeskProgram* app, const std::string& before,
                                            const std::string& name, const std::string& asked) {
        WindowInfo dialog = OpenDialog(app, before);
        ASSERT_NE(dialog.id, 0u) << app->Err();
        ChooseRegions(dialog);
        ASSERT_FALSE(HasFatalFailure());
        FilterRowOne(app->Pid(), dialog, 0, "");
        ASSERT_FALSE(HasFatalFailure());
        FinishAs(dialog, options.workDir + "/" + name + ".TAB");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(TableMade(*app, options.workDir + "/" + name + ".TAB"));
        const std::string description = ReadTextFile(options.workDir + "/" + name + ".xml");
        EXPECT_TRUE(TextHas(description, asked)) << description;
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + RowsOf(name + ".TAB", "T"), options);
        EXPECT_EQ(r.out, "rows 1\nBrenn\n") << r.Describe() << description;
    }

    WindowInfo frame_;
};

TEST_F(WfsDialogOnDesk, AFeatureTypeWithAConditionOpensAsAMappedWfsTableOfTheFeaturesItLetsThrough) {
    DeskProgram app;
    WindowInfo dialog = OpenDialog(&app);
    ASSERT_NE(dialog.id, 0u) << app.Err();
    KeepShot(desk.Shot(dialog.area), "wfs_dialog_types");
    ChooseRegionsWhereNameIs(app.Pid(), dialog, "Brenn", options.workDir + "/brenn.TAB");
    if (HasFatalFailure()) {
        KeepShotOfFailure("wfs_dialog_");
        return;
    }
    // The map of the one region: drawn in the frame.
    const std::string tab = options.workDir + "/brenn.TAB";
    ASSERT_TRUE(TableMade(app, tab));
    Image map = desk.WaitForPicture(
        frame_.area,
        [](const Image& now) {
            return CountColour(now, Rgb{0, 0, 0}, {}, 60) > 200;
        },
        ScaledMs(20000));
    KeepShot(desk.WaitForStill(frame_.area, 300), "wfs_dialog_map");
    const std::string description = ReadTextFile(options.workDir + "/brenn.xml");
    EXPECT_TRUE(TextHas(description, "<OV_WFS_TableDefinition")) << description;
    EXPECT_TRUE(TextHas(description, "Name=\"regions\"")) << description;
    EXPECT_TRUE(TextHas(description, "PropertyIsEqualTo")) << description;
    EXPECT_TRUE(TextHas(description, ">Brenn<")) << description;
    // The table is marked as a WFS table and keeps the current styles as its default styles.
    const std::string definition = ReadTextFile(tab);
    EXPECT_TRUE(TextHas(definition, "Type WFS")) << definition;
    EXPECT_TRUE(TextHas(definition, "\"\\DefaultStyles\\Brush\\Pattern\"")) << definition;
    EXPECT_TRUE(TextHas(definition, "\"\\DefaultStyles\\Symbol\\Pointsize\"")) << definition;
    // The table holds the one region, as does a table made again from the description.
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + RowsOf("brenn.TAB", "B") +
                                    "Register Table \"brenn.xml\" Type \"WFS\" Into \"again.TAB\"\n" +
                                    RowsOf("again.TAB", "A"),
                                options);
    EXPECT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "rows 1\nBrenn\nrows 1\nBrenn\n") << r.Describe();
    KeepShotOfFailure("wfs_dialog_");
    (void)map;
}

TEST_F(WfsDialogOnDesk, AConditionsValueIsWrittenAsXmlTextAndMatchesNothing) {
    DeskProgram app;
    WindowInfo dialog = OpenDialog(&app);
    ASSERT_NE(dialog.id, 0u) << app.Err();
    ChooseRegionsWhereNameIs(app.Pid(), dialog, "A&B <x>\"", options.workDir + "/none.TAB");
    if (HasFatalFailure()) {
        KeepShotOfFailure("wfs_escape_");
        return;
    }
    const std::string path = options.workDir + "/none.xml";
    ASSERT_TRUE(TableMade(app, options.workDir + "/none.TAB"));
    const std::string description = ReadTextFile(path);
    EXPECT_TRUE(TextHas(description, ">A&amp;B &lt;x&gt;\"<")) << description;
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Open Table \"none.TAB\" As N\n"
                                    "Print \"rows \" + TableInfo(N, 8)\n",
                                options);
    EXPECT_EQ(r.out, "rows 0\n") << r.Describe();
    KeepShotOfFailure("wfs_escape_");
}

TEST_F(WfsDialogOnDesk, AColumnChosenAsksForTheGeometryAndThatColumnOnly) {
    DeskProgram app;
    WindowInfo dialog = OpenDialog(&app);
    ASSERT_NE(dialog.id, 0u) << app.Err();
    ChooseRegions(dialog);
    ASSERT_FALSE(HasFatalFailure());
    At(dialog, 299, 55);  // Columns...
    WindowInfo columns = Titled("WFS Table Columns");
    ASSERT_NE(columns.id, 0u) << app.Err();
    desk.WaitForStill(columns.area, 200);
    // The type's columns: the name first, chosen at the opening; Add >>.
    At(columns, 165, 31);
    Image added = desk.WaitForStill(columns.area, 200);
    KeepShot(added, "wfs_columns_added");
    At(columns, 165, 185);  // OK
    ASSERT_TRUE(
        desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == columns.id; }, ScaledMs(10000)));
    FinishAs(dialog, options.workDir + "/named.TAB");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(TableMade(app, options.workDir + "/named.TAB"));
    const std::string description = ReadTextFile(options.workDir + "/named.xml");
    // The columns asked for: the geometry first, then the name.
    const std::size_t asked = description.find("<ColumnFilters");
    ASSERT_NE(asked, std::string::npos) << description;
    const std::size_t geometry = description.find("Name=\"msGeometry\"", asked);
    const std::size_t name = description.find("Name=\"NAME\"", asked);
    EXPECT_NE(geometry, std::string::npos) << description;
    EXPECT_NE(name, std::string::npos) << description;
    EXPECT_LT(geometry, name) << description;
    EXPECT_EQ(description.find("Name=\"CODE\"", asked), std::string::npos) << description;
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Open Table \"named.TAB\" As N\n"
                                    "Print \"rows \" + TableInfo(N, 8) + \" columns \" + TableInfo(N, 4)\n",
                                options);
    EXPECT_EQ(r.out, "rows 3 columns 1\n") << r.Describe();
    KeepShotOfFailure("wfs_columns_");
}

TEST_F(WfsDialogOnDesk, AGeometryConditionOnTheMapWindowAsksForTheFeaturesInItsView) {
    DeskProgram app;
    // A map window over the east of the regions: only Brenn lies in its view.
    ASSERT_NO_FATAL_FAILURE(OnlyBrennThroughAGeometryCondition(
        &app,
        "Create Table Pins (Name Char(10)) File \"pins.tab\"\n"
        "Create Map For Pins CoordSys Earth Projection 1, 104\n"
        "Insert Into Pins (Name, Obj) Values (\"pin\", CreatePoint(5, 45))\n"
        "Commit Table Pins\nMap From Pins\n"
        "Set Map Center (5, 45) Zoom 3 Units \"degree\"\n",
        "inview", "BBOX"));
    KeepShotOfFailure("wfs_box_");
}

// With a map window over all the regions and a selected area over the east
// one, a geometry condition offers the selection last and takes it: the
// table holds only the region the selection meets.
TEST_F(WfsDialogOnDesk, AGeometryConditionOnTheSelectionAsksForTheFeaturesItMeets) {
    DeskProgram app;
    ASSERT_NO_FATAL_FAILURE(OnlyBrennThroughAGeometryCondition(
        &app,
        "Create Table Zone (Name Char(10)) File \"zone.tab\"\n"
        "Create Map For Zone CoordSys Earth Projection 1, 104\n"
        "Set CoordSys Earth Projection 1, 104\n"
        "Dim o As Object\n"
        "Create Region Into Variable o 1 4 (3, 43) (3, 47) (7, 47) (7, 43)\n"
        "Insert Into Zone (Name, Obj) Values (\"east\", o)\nCommit Table Zone\n"
        "Map From Zone\nSet Map Center (0, 50) Zoom 30 Units \"degree\"\n"
        "Select * From Zone\n",
        "selected", "3,43 7,47"));
    KeepShotOfFailure("wfs_selection_");
}

// The region style button shows the dialog's brush (the current one, blue)
// and opens the region style dialog, whose red brush its sample then shows;
// Browse... chooses the table's path; the table takes the red brush as its
// default style and lies where Browse... put it.
TEST_F(WfsDialogOnDesk, TheRegionStyleButtonAndBrowseGiveTheTableItsBrushAndPath) {
    const Rgb blue{0, 0, 255}, red{255, 0, 0};
    DeskProgram app;
    WindowInfo dialog = OpenDialog(&app, "Set Style Brush (2, 255, 16777215) Pen (1, 2, 0)\n");
    ASSERT_NE(dialog.id, 0u) << app.Err();
    ChooseRegions(dialog);
    ASSERT_FALSE(HasFatalFailure());
    const Rect sample{642, 270, 64, 32};  // the region style button's face
    Image shown = desk.WaitForStill(desk.Info(dialog.id).area, 200);
    EXPECT_GT(CountColour(shown, blue, sample, 40), 100) << "the sample is not the current blue brush";
    At(dialog, 337, 143);
    WindowInfo style = desk.WaitForTitle("Region Style", app.Pid(), ScaledMs(10000));
    ASSERT_NE(style.id, 0u) << app.Err();
    desk.WaitForStill(style.area, 300);
    // The foreground's colour grid drops down; its red cell (a run of red across
    // the middle of the first row) is clicked.
    desk.Activate(style.id);
    desk.Click(style.area.x + style.area.w * 80 / 250, style.area.y + style.area.h * 38 / 180);
    WindowInfo grid = desk.WaitForWindow(
        [](const WindowInfo& w) { return w.overrideRedirect && w.area.w > 100; }, ScaledMs(5000));
    ASSERT_NE(grid.id, 0u) << "no colour grid\n" << app.Err();
    Image cells = desk.WaitForStill(grid.area, 200);
    const int ry = cells.height / 4;
    const int rx = ColourRunMiddle(cells, ry, red, 10, 6);
    ASSERT_GE(rx, 0);
    desk.Click(grid.area.x + rx, grid.area.y + ry);
    desk.WaitForPicture(
        style.area, [&](const Image& now) { return CountColour(now, red, {}, 30) > 300; }, ScaledMs(5000));
    desk.Activate(style.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == style.id; }, ScaledMs(10000)));
    Image restyled = desk.WaitForPicture(
        desk.Info(dialog.id).area, [&](const Image& now) { return CountColour(now, red, sample, 40) > 100; },
        ScaledMs(10000));
    KeepShot(restyled, "wfs_dialog_restyled");
    EXPECT_GT(CountColour(restyled, red, sample, 40), 100) << "the sample did not take the red brush";
    // Browse...: the save dialog's path becomes the table's.
    At(dialog, 329, 234);
    WindowInfo save = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.viewable && w.pid == app.Pid() && w.id != dialog.id && w.id != frame_.id &&
                   !w.overrideRedirect;
        },
        ScaledMs(10000));
    ASSERT_NE(save.id, 0u) << app.Err();
    desk.WaitForStill(save.area, 300);
    const std::string browsed = options.workDir + "/browsed.TAB";
    ASSERT_TRUE(desk.Type(browsed));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == save.id; }, ScaledMs(10000)));
    desk.WaitForStill(desk.Info(dialog.id).area, 300);
    At(dialog, 221, 255);  // OK
    ASSERT_TRUE(TableMade(app, browsed));
    const std::string definition = ReadTextFile(browsed);
    EXPECT_TRUE(TextHas(definition, "\"\\DefaultStyles\\Brush\\Forecolor\" = \"16711680\"")) << definition;
    EXPECT_TRUE(TextHas(definition, "File \"browsed.xml\"")) << definition;
    KeepShotOfFailure("wfs_styles_");
}

// A second Open WFS offers the last table's server and feature type in a
// table of its own: OK at once makes a new table beside the first, which
// keeps its features.
TEST_F(WfsDialogOnDesk, ASecondOpenWfsOffersANewTableNotTheLastOne) {
    DeskProgram app;
    WindowInfo dialog = OpenDialog(&app, "", 2);
    ASSERT_NE(dialog.id, 0u) << app.Err();
    ChooseRegions(dialog);
    ASSERT_FALSE(HasFatalFailure());
    At(dialog, 221, 255);  // OK: the table the path proposes
    const std::string first = options.workDir + "/Regions.TAB";
    ASSERT_TRUE(TableMade(app, first));
    // The dialog again, with the regions chosen and a path proposed.
    WindowInfo again = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.viewable && w.title == "Open WFS Table" && w.id != dialog.id; },
        ScaledMs(30000));
    ASSERT_NE(again.id, 0u) << app.Err();
    desk.Activate(again.id);
    desk.WaitForPicture(
        desk.Info(again.id).area,
        [](const Image& now) {
            return CountColour(now, Rgb{0, 0, 0}, kPathBox, 80) > 20;
        },
        ScaledMs(30000));
    desk.WaitForStill(desk.Info(again.id).area, 300);
    At(again, 221, 255);  // OK
    const std::string second = options.workDir + "/Regions_2.TAB";
    ASSERT_TRUE(TableMade(app, second));
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) + RowsOf("Regions.TAB", "A") + RowsOf("Regions_2.TAB", "B"), options);
    EXPECT_EQ(r.out, "rows 3\nAvon\nrows 3\nAvon\n") << r.Describe();
    KeepShotOfFailure("wfs_second_");
}

// A condition on a number column (the parcels' integer CODE) sends the
// number its text reads, 1.2e1 as 12.
TEST_F(WfsDialogOnDesk, ANumberConditionSendsTheNumberItsValueReads) {
    DeskProgram app;
    WindowInfo dialog = OpenDialog(&app);
    ASSERT_NE(dialog.id, 0u) << app.Err();
    ChooseRegions(dialog, 2);
    ASSERT_FALSE(HasFatalFailure());
    FilterRowOne(app.Pid(), dialog, 2, "1.2e1");
    ASSERT_FALSE(HasFatalFailure());
    FinishAs(dialog, options.workDir + "/coded.TAB");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(TableMade(app, options.workDir + "/coded.TAB"));
    const std::string description = ReadTextFile(options.workDir + "/coded.xml");
    EXPECT_TRUE(TextHas(description, ">12</ogc:Literal>")) << description;
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + RowsOf("coded.TAB", "C"), options);
    EXPECT_EQ(r.out, "rows 1\n\xC3\x86r\xC3\xB8 & <Sons>\n") << r.Describe() << description;
    KeepShotOfFailure("wfs_number_");
}

TEST_F(WfsDialogOnDesk, RefreshWfsTablesFetchesTheOneOpenWfsTableAgain) {
    // The table is made of the parcels whose CODE is below 13; then its
    // description asks for all of them, and the menu's refresh reads them.
    ASSERT_TRUE(WriteTextFile(options.workDir + "/parcels.xml",
                              ParcelsDescription(server_, "wms",
                                                 "<ogc:Filter><ogc:PropertyIsLessThan><ogc:PropertyName>CODE"
                                                 "</ogc:PropertyName><ogc:Literal>13</ogc:Literal>"
                                                 "</ogc:PropertyIsLessThan></ogc:Filter>")));
    ASSERT_TRUE(WriteTextFile(options.workDir + "/all.xml", ParcelsDescription(server_)));
    ASSERT_TRUE(WriteTextFile(options.workDir + "/refresh.kws",
                              std::string(kWorkspaceHeader) +
                                  "Register Table \"parcels.xml\" Type \"WFS\" Into \"parcels.TAB\"\n"
                                  "Open Table \"parcels.TAB\" As P\nMap From P\n"
                                  "Create Table Plain (Name Char(10)) File \"plain.tab\"\n"
                                  "Save File \"all.xml\" As \"parcels.xml\"\n"
                                  "Run Menu Command 422\n"));
    DeskProgram app;
    frame_ = LaunchFrame(&app, {options.workDir + "/refresh.kws"});
    ASSERT_NE(frame_.id, 0u);
    const std::string count = std::string(kWorkspaceHeader) +
                              "Open Table \"parcels.TAB\" As Q\nPrint \"rows \" + TableInfo(Q, 8)\n";
    std::string last;
    ASSERT_TRUE(WaitUntil(
        [&] {
            last = RunStatements(count, options, "count.kws").out;
            return last == "rows 4\n";
        },
        ScaledMs(20000)))
        << last << app.Err();
    // No dialog asked which table: the one WFS table was refreshed.
    KeepShot(desk.WaitForStill(frame_.area, 300), "wfs_refreshed");
    const std::string tab = ReadTextFile(options.workDir + "/parcels.TAB");
    EXPECT_TRUE(TextHas(tab, "Type WFS")) << tab;
}

}  // namespace
