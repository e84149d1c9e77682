// The map window's dialogs driven as a user would: the values they show, an
// OK with changes and the statements it gives, bad values refused with the
// dialog kept, and Cancel changing nothing; the commands reaching them.
#include "mapwin/mapdlgs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coordsys/units.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "frame/winids.h"
#include "kestrel/runstate.h"
#include "mapwin/mapcmds.h"
#include "mapwin/mapdlgwin.h"
#include "mapwin/maphost.h"
#include "mapwin/mapoptions.h"
#include "mapwin/maprec.h"
#include "mapwin/mapscroll.h"
#include "mapwin/mapview.h"
#include "mapwin/mapviewdlg.h"
#include "tables/tablerec.h"
#include "tests/mapwin/mapdlgs_testwin.h"
#include "tests/support/runtext.h"

namespace {

// Control ids of the dialogs.
enum : int {
    // These numbers must match the ids the dialogs give their controls. Each dialog numbers its
    // own, so 4 is the coordinate unit list in the options, the zoom field in the view dialog and
    // the list in the others.
    kOptCoordUnits = 4,
    kOptDistanceUnits = 5,
    kOptAreaUnits = 6,
    kOptStatusZoom = 8,
    kOptStatusPosition = 9,
    kOptResizeZoom = 11,
    kOptScrollBars = 12,
    kOptAutoscroll = 15,
    kOptClipOverlay = 22,
    kViewZoom = 4,
    kViewScale = 7,
    kViewX = 9,
    kViewY = 11,
    kList = 4,
};

// Finds a line by its exact text, so a test does not depend on the order of the list; -1 means no
// line matches.
int IndexOf(PwlWindow* d, int id, const char* text) {
    for (int i = 0; i < DlgListCount(d, id); ++i)
        if (DlgListText(d, id, i) == text) return i;
    return -1;
}

struct MapDlgTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    std::string name;
    // The same clause creates the map and becomes the current system, so the region's corners are
    // read in the system of the table. The points string must hold four corners, because the
    // statement announces one polygon of 4 nodes.
    void Open(const std::string& coordSys, const std::string& points) {
        static int round = 0;
        name = "Dlg" + std::to_string(++round);
        ASSERT_TRUE(RunText("Create Table " + name + " (N Integer) File \"" + name + ".tab\"\n" +
                            "Create Map For " + name + " " + coordSys + "\n" + "Set " + coordSys + "\n" +
                            "Dim o" + name + " As Object\n" + "Create Region Into Variable o" + name +
                            " 1 4 " + points + "\n" + "Insert Into " + name + " (N, Obj) Values (1, o" +
                            name + ")\n" + "Map From " + name + "\n"));
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
    }
    // Gives the tests round numbers to reckon with: a view from 0 to 400 on both axes and metres
    // for distances and coordinates. The units are written straight into the content, so the
    // transforms are rebuilt after them.
    void OpenMetres() {
        Open("CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)",
             "(100, 100) (300, 100) (300, 300) (100, 300)");
        DRect v{0, 0, 400, 400};
        ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
        rec->content->distanceUnits.unit = kUnitMetre;
        rec->content->xyUnits.unit = kUnitMetre;
        ASSERT_TRUE(MapWinRebuildTransforms(rec));
    }
    // A command run as in the desktop program, where the dialogs can be shown.
    void Command(int command) {
        // Windows are allowed for this one command only. A script must have been set with
        // DlgTestBegin before, since the script is what closes the dialog.
        FrameSetHeadless(0);
        MapWinCommand(command, rec);
        FrameSetHeadless(1);
    }
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        FrameLanguageHooksInstall();
        ErrClear();
    }
    // Undoes SetUp roughly backwards: the dialog script goes first, headless mode is set whatever
    // the test left, and the map is closed while the language hooks and the map window code are
    // still there.
    void TearDown() override {
        DlgTestEnd();
        FrameSetHeadless(1);
        RunText("Close All\n");
        FrameLanguageHooksRemove();
        MapWinStop();
        ErrClear();
    }
};

TEST_F(MapDlgTest, OptionsShowTheMapsStateAndOkGivesItsStatements) {
    OpenMetres();
    // The modes match radio buttons: statusMode 0, 1 and 2 go with controls 7, 8 and 9, and
    // resizing that keeps the scale or the zoom goes with 10 and 11. Starting both at 0 makes the
    // later clicks on 8 and 11 real changes.
    rec->statusMode = 0;
    rec->resizeKeepsZoom = 0;
    MapOptionsState before{};
    MapOptionsFill(rec, &before);
    // Set in the copied state and not in the map, so the checks do not depend on how the window
    // was opened. This copy is also the base that the statements are worked out from.
    before.scrollBars = 0;
    before.autoscroll = 1;
    MapOptionsState s = before;
    std::string coordShown, distanceShown, areaShown;
    // The flags start at the opposite of what is expected, so a script that never ran would fail
    // the checks.
    bool scaleChecked = false, keepScaleChecked = false, scrollChecked = true, autoChecked = false;
    // The script runs later, while MapOptionsDialogRun has the dialog open, so the locals it
    // captures by reference must still exist then. It reads the controls before it changes them.
    DlgTestBegin([&](PwlWindow* d) {
        coordShown = DlgListText(d, kOptCoordUnits, DlgListSelected(d, kOptCoordUnits));
        distanceShown = DlgListText(d, kOptDistanceUnits, DlgListSelected(d, kOptDistanceUnits));
        areaShown = DlgListText(d, kOptAreaUnits, DlgListSelected(d, kOptAreaUnits));
        scaleChecked = DlgChecked(d, 7) && !DlgChecked(d, kOptStatusZoom);
        keepScaleChecked = DlgChecked(d, 10);
        scrollChecked = DlgChecked(d, kOptScrollBars);
        autoChecked = DlgChecked(d, kOptAutoscroll);
        DlgListPick(d, kOptDistanceUnits, IndexOf(d, kOptDistanceUnits, "km"));
        DlgListPick(d, kOptAreaUnits, IndexOf(d, kOptAreaUnits, "hectare"));
        DlgClick(d, kOptStatusZoom);
        DlgClick(d, kOptResizeZoom);
        DlgClick(d, kOptScrollBars);
        DlgClick(d, kOptClipOverlay);
        // Control 1 is OK in each of these dialogs and control 2 is Cancel.
        DlgClick(d, 1);
    });
    ASSERT_EQ(1, MapOptionsDialogRun(&s));
    EXPECT_EQ("m", coordShown);
    EXPECT_EQ("m", distanceShown);
    EXPECT_TRUE(scaleChecked);
    EXPECT_TRUE(keepScaleChecked);
    EXPECT_FALSE(scrollChecked);
    EXPECT_TRUE(autoChecked);
    char area[40] = {};
    // OpenMetres does not fix the area unit, so the expected text is taken from the state and not
    // written out.
    UnitShortName(before.areaUnits, area, sizeof area);
    EXPECT_EQ(area, areaShown);
    EXPECT_EQ(1, s.result);
    EXPECT_EQ(kUnitKilometre, s.distanceUnits);
    EXPECT_EQ(1, s.statusMode);
    EXPECT_EQ(1, s.resizeMode);
    EXPECT_EQ(1, s.scrollBars);
    EXPECT_EQ(1, s.autoscroll);
    EXPECT_EQ(2, s.clipMethod);
    EXPECT_EQ(before.coordUnits, s.coordUnits);
    std::vector<std::string> out;
    // Only differences between the two states become statements: the coordinate units and
    // autoscroll did not change and are missing, while the two changed units share one line. The
    // order and the trailing spaces are compared too.
    MapOptionsStatements(&before, &s, &out);
    std::vector<std::string> want = {
        "Set Map Distance Units \"km\" Area Units \"hectare\" ",
        "Set Map Display Zoom ",
        "Set Map Preserve Zoom ",
        "Set Window FrontWindow() ScrollBars On ",
        "Set Map Clipping using Overlay",
    };
    EXPECT_EQ(want, out);
}

TEST_F(MapDlgTest, OptionsCancelAndTheCloseBoxChangeNothing) {
    OpenMetres();
    MapOptionsState before{};
    MapOptionsFill(rec, &before);
    // The first pass leaves by Cancel and the second by the close box; both must return 0 and drop
    // the edits made in the controls.
    for (int close : {0, 1}) {
        MapOptionsState s = before;
        DlgTestBegin([&](PwlWindow* d) {
            DlgListPick(d, kOptDistanceUnits, IndexOf(d, kOptDistanceUnits, "km"));
            DlgClick(d, kOptStatusPosition);
            DlgClick(d, kOptScrollBars);
            if (close)
                DlgCloseBox(d);
            else
                DlgClick(d, 2);
        });
        EXPECT_EQ(0, MapOptionsDialogRun(&s));
        EXPECT_EQ(before.distanceUnits, s.distanceUnits);
        EXPECT_EQ(before.statusMode, s.statusMode);
        EXPECT_EQ(before.scrollBars, s.scrollBars);
        EXPECT_EQ(before.result, s.result);
    }
}

// The map options command shows the dialog where windows can be shown and
// runs what changed; in a run without windows it cancels at once.
TEST_F(MapDlgTest, OptionsCommandShowsTheDialogOnlyWithWindows) {
    OpenMetres();
    rec->statusMode = 0;
    // One script serves both commands below. The headless one must leave it unused, which is why
    // the count of opened dialogs goes from 0 to 1.
    DlgTestBegin([](PwlWindow* d) {
        DlgClick(d, kOptStatusPosition);
        DlgClick(d, 1);
    });
    MapWinCommand(802, rec);
    EXPECT_EQ(0, DlgTestOpened());
    EXPECT_EQ(0, rec->statusMode);
    Command(802);
    EXPECT_EQ(1, DlgTestOpened());
    EXPECT_EQ(2, rec->statusMode);
}

TEST_F(MapDlgTest, ViewShowsZoomScaleAndCentreAndOkGivesTheStatement) {
    OpenMetres();
    MapViewDlgState start{};
    MapViewDlgFill(rec, &start);
    // The scale is the zoom divided by this width, so it must be above 0 before the checks below
    // divide by it.
    ASSERT_GT(start.clientWidthPaper, 0);
    MapViewDlgState s = start;
    std::string zoom, x, y, scaleAfter;
    DlgTestBegin([&](PwlWindow* d) {
        zoom = DlgField(d, kViewZoom);
        x = DlgField(d, kViewX);
        y = DlgField(d, kViewY);
        DlgType(d, kViewZoom, "250");
        DlgClick(d, 1);
    });
    ASSERT_EQ(1, MapViewDialogRun(&s));
    // The field holds the zoom as text, which may be rounded, so the comparison allows one part in
    // a million.
    EXPECT_NEAR(start.zoom, std::stod(zoom), start.zoom * 1e-6);
    EXPECT_NEAR(start.centre.x, std::stod(x), 1e-6);
    EXPECT_NEAR(start.centre.y, std::stod(y), 1e-6);
    EXPECT_EQ(1, s.result);
    EXPECT_EQ(1, s.zoomEdited);
    EXPECT_EQ(250, s.zoom);
    // Typing a zoom recalculates the scale, the width of the view over the width of the window on
    // paper.
    EXPECT_NEAR(250 / s.clientWidthPaper, s.scale, 1e-9);
    // The centre not touched stays exactly where it was.
    EXPECT_EQ(start.centre.x, s.centre.x);
    EXPECT_EQ(start.centre.y, s.centre.y);
    std::string cs, map;
    MapViewDlgStatements(rec, &s, &cs, &map);
    // Only the zoom changed, so no centre is written and no coordinate system has to be set for
    // it.
    EXPECT_TRUE(cs.empty());
    EXPECT_EQ("Set Map Zoom 250 Units \"m\"", map);
    // A scale and a centre typed: the zoom follows the scale.
    s = start;
    DlgTestBegin([&](PwlWindow* d) {
        DlgType(d, kViewScale, "1000");
        DlgType(d, kViewX, "250");
        DlgType(d, kViewY, "300.5");
        DlgClick(d, 1);
    });
    ASSERT_EQ(1, MapViewDialogRun(&s));
    EXPECT_EQ(1, s.scaleEdited);
    // The same relation the other way round: at 1000 metres to the inch, a window 5 inches wide
    // would give a zoom of 5000.
    EXPECT_NEAR(1000 * s.clientWidthPaper, s.zoom, 1e-9);
    MapViewDlgStatements(rec, &s, &cs, &map);
    // A typed centre is written as coordinates, so the system they belong to is set in a statement
    // of its own.
    EXPECT_EQ(0u, cs.find("Set CoordSys NonEarth"));
    EXPECT_NE(std::string::npos, map.find("Center (250, 300.5)"));
    EXPECT_NE(std::string::npos, map.find("Scale 1 Units \"in\" For 1000 Units \"m\""));
}

TEST_F(MapDlgTest, ViewRefusesBadValuesAndKeepsTheDialogOpen) {
    OpenMetres();
    MapViewDlgState start{};
    MapViewDlgFill(rec, &start);
    // The rows cover text that is no number, zero, a negative, a number with a letter after it and
    // an empty field. The whole text must be a number, so 12x is refused and not read as 12. The
    // empty field leaves two spaces side by side in its message.
    struct Case {
        int field;
        const char* text;
        const char* message;
    } cases[] = {
        {kViewZoom, "abc", "The zoom abc is not a width above 0; the view is left as it is."},
        {kViewZoom, "0", "The zoom 0 is not a width above 0; the view is left as it is."},
        {kViewScale, "-3", "The scale -3 is not a number above 0."},
        {kViewX, "12x", "The centre coordinate 12x is not a number."},
        {kViewY, "", "The centre coordinate  is not a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MapViewDlgState s = start;
        int boxes = 0;
        std::string kept, message;
        DlgTestBegin([&](PwlWindow* d) {
            DlgType(d, c.field, c.text);
            // The log is emptied after the typing and just before OK, so the one box counted comes
            // from OK.
            FrameBoxLogReset();
            DlgClick(d, 1);
            boxes = FrameBoxLog()->count;
            message = FrameBoxLog()->lastText;
            // Reading the field after OK shows two things: the dialog is still open, and the
            // refused text is left for the user to correct.
            kept = DlgField(d, c.field);
            // The refused OK did not end the dialog, so Cancel has to; that is why the run returns
            // 0.
            DlgClick(d, 2);
        });
        EXPECT_EQ(0, MapViewDialogRun(&s));
        EXPECT_EQ(1, boxes);
        EXPECT_NE(std::string::npos, message.find(c.message)) << message;
        EXPECT_EQ(c.text, kept);
        EXPECT_EQ(start.zoom, s.zoom);
        EXPECT_EQ(start.centre.x, s.centre.x);
        EXPECT_EQ(0, s.result);
    }
}

TEST_F(MapDlgTest, ViewCancelChangesNothingAndTheCommandMovesTheMap) {
    OpenMetres();
    MapViewDlgState start{};
    MapViewDlgFill(rec, &start);
    MapViewDlgState s = start;
    DlgTestBegin([](PwlWindow* d) {
        DlgType(d, kViewZoom, "50");
        DlgType(d, kViewX, "10");
        DlgClick(d, 2);
    });
    EXPECT_EQ(0, MapViewDialogRun(&s));
    EXPECT_EQ(start.zoom, s.zoom);
    EXPECT_EQ(start.centre.x, s.centre.x);
    // The edited mark in the state stays 0 as well, though the zoom field was typed in before
    // Cancel.
    EXPECT_EQ(0, s.zoomEdited);
    // Command 805 as the desktop runs it.
    DlgTestBegin([](PwlWindow* d) {
        DlgType(d, kViewZoom, "100");
        DlgType(d, kViewX, "300");
        DlgType(d, kViewY, "200");
        DlgClick(d, 1);
    });
    Command(805);
    EXPECT_EQ(1, DlgTestOpened());
    EXPECT_NEAR(100, rec->content->zoom, 1e-6);
    // The content keeps no typed centre to compare, so it is worked out from the view's edges: a
    // zoom of 100 round 300 runs from about 250 to 350, and half their sum is 300.
    EXPECT_NEAR(300, (rec->content->view.x1 + rec->content->view.x2) / 2, 1e-3);
    EXPECT_NEAR(200, (rec->content->view.y1 + rec->content->view.y2) / 2, 1e-3);
}

TEST_F(MapDlgTest, ViewReadsDegreesMinutesAndSeconds) {
    Open("CoordSys Earth Projection 1, 0", "(10, 55) (12, 55) (12, 65) (10, 65)");
    rec->content->xyUnits.unit = kUnitDegree;
    // Display 1 makes the centre fields take degrees, minutes and seconds separated by spaces;
    // parts left out count as 0, as in "11 30".
    rec->content->xyUnits.display = 1;
    MapViewDlgState s{};
    MapViewDlgFill(rec, &s);
    DlgTestBegin([](PwlWindow* d) {
        DlgType(d, kViewX, "11 30");
        DlgType(d, kViewY, "-60 15 36");
        DlgClick(d, 1);
    });
    ASSERT_EQ(1, MapViewDialogRun(&s));
    EXPECT_NEAR(11.5, s.centre.x, 1e-12);
    // The minus sign covers the minutes and seconds too: 60 + 15/60 + 36/3600 is 60.26, so the
    // value is -60.26 and not -59.74.
    EXPECT_NEAR(-60.26, s.centre.y, 1e-12);
}

// With the grid display the centre is a grid reference: a good one moves the
// centre, a bad one is refused and the reference goes back to the centre's.
TEST_F(MapDlgTest, ViewReadsTheCentreAsAGridReference) {
    Open("CoordSys Earth Projection 1, 104", "(10, 55) (12, 55) (12, 65) (10, 65)");
    rec->content->xyUnits.unit = kUnitDegree;
    // Display 2 turns the centre into a grid reference, which is read from and typed into control
    // 17.
    rec->content->xyUnits.display = 2;
    MapViewDlgState start{};
    MapViewDlgFill(rec, &start);
    MapViewDlgState s = start;
    std::string shown, kept, message;
    int boxes = 0;
    DlgTestBegin([&](PwlWindow* d) {
        shown = DlgField(d, 17);
        DlgType(d, 17, "not a reference");
        FrameBoxLogReset();
        DlgClick(d, 1);
        boxes = FrameBoxLog()->count;
        message = FrameBoxLog()->lastText;
        kept = DlgField(d, 17);
        DlgClick(d, 2);
    });
    EXPECT_EQ(0, MapViewDialogRun(&s));
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(1, boxes);
    EXPECT_NE(std::string::npos, message.find("not a reference is not a valid grid reference.")) << message;
    // Unlike the number fields, which keep a refused text, this one is filled again from the
    // centre that still holds.
    EXPECT_EQ(shown, kept);
    EXPECT_EQ(start.centre.x, s.centre.x);
    // A reference a little east of the shown one: the centre follows it.
    DlgTestBegin([&](PwlWindow* d) {
        std::string ref = DlgField(d, 17);
        // The easting is the first half of the digits after the square letters.
        std::size_t digits = ref.find_first_of("0123456789", 5);
        ASSERT_NE(std::string::npos, digits);
        // Changes one digit and keeps the length, so the reference stays well formed: 4 becomes 5,
        // but 9 becomes 8 because 10 would add a digit. The centre moves sideways in both cases.
        ref[digits] = ref[digits] == '9' ? '8' : static_cast<char>(ref[digits] + 1);
        DlgType(d, 17, ref.c_str());
        DlgClick(d, 1);
    });
    ASSERT_EQ(1, MapViewDialogRun(&s));
    EXPECT_NE(start.centre.x, s.centre.x);
    // Only the easting was changed, but the centre is held in degrees and grid lines do not run
    // exactly along parallels, so a small shift in latitude is allowed.
    EXPECT_NEAR(start.centre.y, s.centre.y, 0.01);
}

TEST_F(MapDlgTest, ViewEntireListsTheLayersAndTheCommandZoomsToTheChosenOne) {
    OpenMetres();
    MapViewEntireState s{};
    MapViewEntireFill(rec, &s);
    std::vector<std::string> lines;
    int selected = -1;
    DlgTestBegin([&](PwlWindow* d) {
        for (int i = 0; i < DlgListCount(d, kList); ++i) lines.push_back(DlgListText(d, kList, i));
        selected = DlgListSelected(d, kList);
        DlgListPick(d, kList, 0);
        DlgClick(d, 1);
    });
    ASSERT_EQ(1, MapViewEntireDialogRun(&s));
    // The separator is no line of the list.
    EXPECT_EQ((std::vector<std::string>{name, "All Layers"}), lines);
    EXPECT_EQ(1, selected);
    EXPECT_EQ(0, s.chosen);
    EXPECT_EQ(1, s.result);
    // Cancel leaves the choice alone.
    MapViewEntireState c{};
    MapViewEntireFill(rec, &c);
    DlgTestBegin([](PwlWindow* d) {
        DlgListPick(d, kList, 0);
        DlgClick(d, 2);
    });
    EXPECT_EQ(0, MapViewEntireDialogRun(&c));
    EXPECT_EQ(2, c.chosen);
    EXPECT_EQ(0, c.result);
    // Command 807 as the desktop runs it: the view goes back round the layer.
    DRect small{0, 0, 50, 50};
    // This view from 0 to 50 misses the region, which starts at 100, so only the command can bring
    // the region into view.
    ASSERT_TRUE(MapWinSetView(rec, &small, 0, 1));
    DlgTestBegin([](PwlWindow* d) {
        DlgListPick(d, kList, 0);
        DlgClick(d, 1);
    });
    Command(807);
    EXPECT_EQ(1, DlgTestOpened());
    // The edges 100 and 300 are those of the region; the view may be wider, so it only has to
    // reach them.
    EXPECT_LE(rec->content->view.x1, 100);
    EXPECT_GE(rec->content->view.x2, 300);
}

TEST_F(MapDlgTest, CosmeticSaveOffersTheWritableTablesAndRefusesAnEmptyChoice) {
    OpenMetres();
    // A table without objects takes no cosmetic objects.
    ASSERT_TRUE(RunText("Create Table Plain (N Integer) File \"Plain.tab\"\n"));
    std::vector<std::string> shown;
    DlgTestBegin([&](PwlWindow* d) {
        for (int i = 0; i < DlgListCount(d, kList); ++i) shown.push_back(DlgListText(d, kList, i));
        DlgListPick(d, kList, 0);
        DlgClick(d, 1);
    });
    // Starts at 7 so that the 0 checked below must have been written; 0 says an existing table was
    // picked and not the entry for a new one.
    int made = 7;
    TableRec* chosen = MapCosmeticSaveDialogRun(rec, &made);
    ASSERT_NE(nullptr, chosen);
    EXPECT_EQ(name, chosen->alias);
    EXPECT_EQ(0, made);
    // The writable table, then the entry that makes a new one.
    EXPECT_EQ((std::vector<std::string>{name, "(New Table)"}), shown);
    // Cancel gives no table.
    DlgTestBegin([](PwlWindow* d) { DlgClick(d, 2); });
    // The second argument may be null when the caller does not need to know whether a new table
    // was asked for.
    EXPECT_EQ(nullptr, MapCosmeticSaveDialogRun(rec, nullptr));
    // With no table to take them, OK is refused and the dialog stays.
    int boxes = 0;
    std::string message;
    DlgTestBegin([&](PwlWindow* d) {
        FrameBoxLogReset();
        DlgClick(d, 1);
        boxes = FrameBoxLog()->count;
        message = FrameBoxLog()->lastText;
        DlgClick(d, 2);
    });
    int index = 7;
    // An empty list of tables is passed straight to the form, which is how OK comes to have
    // nothing to accept.
    EXPECT_EQ(0, MapCosmeticFormRun({}, &index));
    EXPECT_EQ(1, boxes);
    EXPECT_NE(std::string::npos, message.find("The cosmetic objects of this map cannot be saved."))
        << message;
    // The index is written only for an accepted choice, so it keeps its 7.
    EXPECT_EQ(7, index);
}

// The scroll bars follow where the view lies in the whole extent; a view that
// takes in the extent on an axis leaves that bar nothing to scroll.
TEST_F(MapDlgTest, ScrollBarsFollowTheViewWithinTheWholeExtent) {
    OpenMetres();
    struct Case {
        DRect whole, view;
        // Index 0 is the horizontal bar and 1 the vertical. Positions run from 0 to 16384 over the
        // room left to scroll, and the vertical one counts from the top, so a view at the bottom
        // gives 16384. In the last row the room is 1000 - 100 = 900 and the view's top is 500
        // below the extent's, so 500 / 900 * 16384 is about 9102. Its horizontal range is 0
        // because -10 to 1010 covers the whole extent, and the position rests at 8192.
        int range[2], position[2];
    } cases[] = {
        {{0, 0, 1000, 1000}, {0, 0, 100, 100}, {16384, 16384}, {0, 16384}},  // bottom left
        {{0, 0, 1000, 1000}, {900, 900, 1000, 1000}, {16384, 16384}, {16384, 0}},
        {{0, 0, 1000, 1000}, {450, 450, 550, 550}, {16384, 16384}, {8192, 8192}},
        {{0, 0, 1000, 1000}, {-10, 400, 1010, 500}, {0, 16384}, {8192, 9102}},
    };
    for (const Case& c : cases) {
        // Both rectangles are written straight into the content, so a row can pair any view with
        // any extent without moving the map.
        rec->content->wholeBounds = c.whole;
        rec->content->view = c.view;
        MapScrollBars bars{};
        MapWinScrollBarsFor(rec, &bars);
        EXPECT_EQ(c.range[0], bars.range[0]);
        EXPECT_EQ(c.range[1], bars.range[1]);
        // Positions are whole numbers, so 9102.2 may be rounded either way; the ranges above are
        // compared exactly.
        EXPECT_NEAR(c.position[0], bars.position[0], 1);
        EXPECT_NEAR(c.position[1], bars.position[1], 1);
        // Working out the bars also records the width of the whole extent in the map's scroll
        // data.
        EXPECT_EQ(1000, rec->scroll.width);
    }
    // A map window whose bars are hidden keeps them, set, for when they show.
    EXPECT_EQ(1, MapSysHasScrollBars(w));
    MapWinUpdateScrollBars(rec);
}

}  // namespace
