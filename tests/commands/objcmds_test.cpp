// The Objects menu's commands driven as a user would, in their dialogs, on
// a map of an editable table with regions and points: the statement each
// builds is read back from the statement window's echo.
#include "commands/objcmds.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "commands/dispatch.h"
#include "commands/dlgvalues.h"
#include "commands/maintcmds.h"
#include "commands/objmenu.h"
#include "commands/objop.h"
#include "commands/rotatecmd.h"
#include "core/errors.h"
#include "dialogs/dlgrun.h"
#include "frame/stmtwin.h"
#include "geometry/mapobject.h"
#include "geometry/styleclause.h"
#include "kestrel/runtext.h"
#include "maptools/tools.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "tests/commands/dlgdrive.h"
#include "tests/frame/frame_support.h"
#include "tests/support/testsupport.h"

namespace {

// What the user does in each dialog, by its number; a dialog without an
// entry is answered by its default button.
std::map<int, std::function<void(PwlWindow*)>> gObjAct;
std::map<int, int> gObjSeen;
void ObjCmdDriver(PwlWindow* dialog, void*) {
    const int number = DlgCurrentId();
    ++gObjSeen[number];
    auto it = gObjAct.find(number);
    if (it != gObjAct.end()) it->second(dialog);
}

bool Checked(PwlWindow* d, int id) {
    PwlWindow* c = pwl_ctl_get(d, id);
    return c && pwl_ctl_is_checked(c);
}

bool Enabled(PwlWindow* d, int id) {
    PwlWindow* c = pwl_ctl_get(d, id);
    return c && c->native && pwl_native_driver()->is_enabled(c->native);
}

bool Visible(PwlWindow* d, int id) {
    PwlWindow* c = pwl_ctl_get(d, id);
    return c && c->native && pwl_native_driver()->is_visible(c->native);
}

void SelectLine(PwlWindow* d, int line) {
    PwlWindow* list = pwl_ctl_get(d, 4);
    for (int i = 0; i < pwl_list_count(list); ++i) pwl_list_select(list, i, 0);
    pwl_list_select(list, line, 1);
    DlgDriveEvent(d, 4, kPwlCtlListBox);
}

struct ObjCmds : ::testing::Test {
    FrameRun* run = nullptr;
    std::string dir;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        CommandsStart();
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        MapToolsStart();
        pwl_dlg_set_test_driver(ObjCmdDriver, nullptr);
        gObjAct.clear();
        gObjSeen.clear();
        ErrClear();
        static int round = 0;
        dir = OrvTestFolder("objcmds" + std::to_string(++round));
        ExecStatementText("Close All", 0);
        ASSERT_TRUE(Exec("Dim oc As Object"));
        MakeParcels(dir + "/parcels.tab");
        ASSERT_NE(StatementWindowEnsure(), nullptr);
        StatementWindowSetText("");
    }
    // The table Parcels in `file`, with two squares, a point and a line, on a map
    // whose layer is editable.
    void MakeParcels(const std::string& file) {
        const std::string cs = " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)";
        ASSERT_TRUE(Exec("Set" + cs));
        ASSERT_TRUE(
            Exec("Create Table Parcels (Name Char(10), Pop Integer, Share Float) File \"" + file + "\""));
        ASSERT_TRUE(Exec("Create Map For Parcels" + cs));
        ASSERT_TRUE(Exec("Create Region Into Variable oc 1 4 (0, 0) (100, 0) (100, 100) (0, 100)"));
        ASSERT_TRUE(Exec("Insert Into Parcels (Name, Pop, Share, Obj) Values (\"a\", 10, 0.5, oc)"));
        ASSERT_TRUE(Exec("Create Region Into Variable oc 1 4 (100, 0) (200, 0) (200, 100) (100, 100)"));
        ASSERT_TRUE(Exec("Insert Into Parcels (Name, Pop, Share, Obj) Values (\"b\", 20, 0.25, oc)"));
        ASSERT_TRUE(
            Exec("Insert Into Parcels (Name, Pop, Share, Obj) Values (\"p\", 1, 1, CreatePoint(50, 50))"));
        ASSERT_TRUE(Exec("Create Pline Into Variable oc 4 (0, 300) (100, 300) (200, 300) (300, 300)"));
        ASSERT_TRUE(Exec("Insert Into Parcels (Name, Pop, Share, Obj) Values (\"l\", 3, 1, oc)"));
        ASSERT_TRUE(Exec("Map From Parcels"));
        ASSERT_TRUE(Exec("Set Map Layer 1 Editable On"));
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gObjAct.clear();
        ExecStatementText("Close All", 0);
        MapToolsStop();
        MapWinStop();
        CommandsStop();
        ErrClear();
        delete run;
    }
    static bool Exec(const std::string& text) {
        ErrClear();
        return ExecStatementText(text.c_str(), 0) != 0;
    }
    void Select(const std::string& where) {
        ASSERT_TRUE(Exec("Select * From Parcels Where " + where)) << OrvTestQueuedIds();
        StatementWindowSetText("");
    }
    // The statement window's last line.
    static std::string Ran() {
        std::string text = StatementWindowText();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const std::size_t at = text.find_last_of('\n');
        return at == std::string::npos ? text : text.substr(at + 1);
    }
    static Flag16 Command(int n) {
        CommandRecord record{n, 0};
        return DispatchCommand(&record);
    }
};

TEST_F(ObjCmds, ConvexHullOfRegionsAndOfAPoint) {
    Select("Name = \"a\" Or Name = \"b\"");
    Command(1616);
    EXPECT_EQ(Ran(), "Create Object As ConvexHull From Selection Into Table Parcels");
    // One hull for each object.
    gObjAct[1930] = [](PwlWindow* d) {
        EXPECT_TRUE(Checked(d, 5));
        DlgDriveEvent(d, 4, kPwlCtlRadio);
    };
    StatementWindowSetText("");
    Command(1616);
    EXPECT_EQ(Ran(), "Create Object As ConvexHull From Selection Into Table Parcels Group by Rowid");
    // With a point among them, one hull for all objects only.
    Select("Name = \"a\" Or Name = \"p\"");
    bool disabled = false;
    gObjAct[1930] = [&](PwlWindow* d) {
        disabled = !Enabled(d, 4) && Checked(d, 5);
        DlgDriveEvent(d, 4, kPwlCtlRadio);
    };
    Command(1616);
    EXPECT_TRUE(disabled);
    EXPECT_EQ(Ran(), "Create Object As ConvexHull From Selection Into Table Parcels");
    // Cancel runs nothing.
    Select("Name = \"a\"");
    gObjAct[1930] = [](PwlWindow* d) { DlgDrivePress(d, 2); };
    EXPECT_EQ(Command(1616), 0);
    EXPECT_EQ(StatementWindowText(), "");
}

TEST_F(ObjCmds, EncloseCheckAndCleanStatements) {
    Select("Name = \"l\"");
    gObjAct[6340] = [](PwlWindow* d) {
        EXPECT_TRUE(Checked(d, 4));
        DlgDriveEvent(d, 4, kPwlCtlCheckBox);
    };
    Command(1617);
    EXPECT_EQ(Ran(), "Objects Enclose Into Table Parcels Region");
    // Check: only the gap, 0.5 square miles.
    Select("Name = \"a\" Or Name = \"b\"");
    gObjAct[6320] = [](PwlWindow* d) {
        EXPECT_TRUE(Checked(d, 4));
        DlgDriveEvent(d, 4, kPwlCtlCheckBox);
        DlgDriveEvent(d, 8, kPwlCtlCheckBox);
        DlgDriveType(d, 9, "0.5");
        ASSERT_TRUE(DlgDriveChoose(d, 10, "sq mi"));
        DlgDrivePress(d, 1);
    };
    Command(1618);
    char pen[80], brush[80];
    PenClauseText(CurrentStyles.borderPen, pen);
    BrushStyle blue{};
    blue.pattern = 2;
    blue.foreColour = 0x0000FF;
    BrushClauseText(blue, brush);
    auto trimmed = [](std::string t) {
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    };
    EXPECT_EQ(Ran(), "Objects Check From Selection Into Table Parcels Gap 0.5 Units \"sq mi\" " +
                         trimmed(pen) + " " + trimmed(brush));
    // A second check on the same table opens with the first run's settings.
    Select("Name = \"a\" Or Name = \"b\"");
    bool kept = false;
    gObjAct[6320] = [&](PwlWindow* d) {
        kept = !Checked(d, 4) && Checked(d, 8) && DlgControlText(d, 9) == "0.5";
        DlgDrivePress(d, 2);
    };
    Command(1618);
    EXPECT_TRUE(kept);
    // Clean with both options off.
    Select("Name = \"a\" Or Name = \"b\"");
    gObjAct[6310] = [](PwlWindow* d) { DlgDrivePress(d, 1); };
    StatementWindowSetText("");
    Command(1619);
    EXPECT_EQ(Ran(), "Objects Clean From Selection");
    // A refused gap area keeps the dialog open; Cancel ends it.
    int shown = 0;
    gObjAct[6310] = [&](PwlWindow* d) {
        DlgDriveEvent(d, 5, kPwlCtlCheckBox);
        DlgDriveType(d, 6, "-3");
        DlgDrivePress(d, 1);
        shown = pwl_win_is_valid(d) ? 1 : 0;
        if (shown) DlgDrivePress(d, 2);
    };
    StatementWindowSetText("");
    Command(1619);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(StatementWindowText(), "");
    // Lines cannot be checked: the check says so and nothing runs.
    ErrClear();
    Select("Name = \"l\"");
    EXPECT_EQ(Command(1618), 0);
    EXPECT_TRUE(ErrIsQueued(1435));
    ErrClear();
}

TEST_F(ObjCmds, SnapAndThinFromTheDialogAndTheTablesKeys) {
    Select("Name = \"a\" Or Name = \"b\"");
    bool regionRules = false;
    gObjAct[6330] = [&](PwlWindow* d) {
        // Regions: the node tolerance follows the vector tolerance.
        regionRules = Enabled(d, 12) && !Enabled(d, 13);
        DlgDriveEvent(d, 4, kPwlCtlCheckBox);
        regionRules = regionRules && !Enabled(d, 5);
        DlgDriveType(d, 6, "1");
        DlgDriveEvent(d, 8, kPwlCtlCheckBox);
        DlgDriveType(d, 9, "2");
        DlgDriveType(d, 10, "3");
        DlgDriveEvent(d, 12, kPwlCtlCheckBox);
        regionRules = regionRules && Enabled(d, 13);
        DlgDriveType(d, 13, "4");
        DlgDrivePress(d, 1);
    };
    Command(1620);
    EXPECT_TRUE(regionRules);
    EXPECT_EQ(Ran(),
              "Objects Snap From Selection Tolerance Node 1 Vector 1 Units \"m\" Thin Bend 2 Distance 3 "
              "Units \"m\" Cull Area 4 Units \"sq m\"");
    // The statement keeps the settings in the table's metadata, and the table's
    // TRUE and 5 open the next dialog; lower-case true does not count.
    ASSERT_TRUE(Exec("Metadata Table Parcels SetKey \"\\Objects\\Snap\\NodeTolerance\" To \"5\""));
    bool fromKeys = false;
    gObjAct[6330] = [&](PwlWindow* d) {
        fromKeys = Checked(d, 4) && DlgControlText(d, 5) == "5";
        DlgDrivePress(d, 2);
    };
    Command(1620);
    EXPECT_TRUE(fromKeys);
    ASSERT_TRUE(Exec("Metadata Table Parcels SetKey \"\\Objects\\Snap\\Tolerance\" To \"true\""));
    gObjAct[6330] = [&](PwlWindow* d) {
        fromKeys = Checked(d, 4);
        DlgDrivePress(d, 2);
    };
    Command(1620);
    EXPECT_FALSE(fromKeys);
    // Lines: a vector tolerance above the node tolerance is refused.
    Select("Name = \"l\"");
    bool refused = false;
    gObjAct[6330] = [&](PwlWindow* d) {
        refused = !Enabled(d, 12);
        DlgDriveEvent(d, 4, kPwlCtlCheckBox);
        DlgDriveType(d, 5, "5");
        DlgDriveType(d, 6, "10");
        DlgDrivePress(d, 1);
        refused = refused && pwl_win_is_valid(d);
        if (pwl_win_is_valid(d)) DlgDrivePress(d, 2);
    };
    StatementWindowSetText("");
    Command(1620);
    EXPECT_TRUE(refused);
    EXPECT_EQ(StatementWindowText(), "");
}

TEST_F(ObjCmds, CombineWritesTheDataClauseOfTheColumnRules) {
    Select("Name = \"a\" Or Name = \"b\"");
    // Defaults: numbers summed, the text's value kept.
    Command(1605);
    EXPECT_EQ(Ran(), "Objects Combine Data Name=Name,Pop=sum(Pop),Share=sum(Share)");
    // Blank name; the share averaged, weighted by the area; a typed population.
    gObjAct[6280] = [](PwlWindow* d) {
        // The rules of the first run come back.
        EXPECT_TRUE(Checked(d, 9));
        DlgDriveEvent(d, 8, kPwlCtlRadio);
        SelectLine(d, 2);
        DlgDriveEvent(d, 11, kPwlCtlRadio);
        EXPECT_TRUE(Enabled(d, 13));
        ASSERT_TRUE(DlgDriveChoose(d, 13, "Area"));
        SelectLine(d, 1);
        DlgDriveEvent(d, 9, kPwlCtlRadio);
        DlgDriveType(d, 6, "77");
        DlgDrivePress(d, 1);
    };
    StatementWindowSetText("");
    Command(1605);
    EXPECT_EQ(Ran(), "Objects Combine Data Pop=77,Share=wtavg(Share,Area(obj,\"sq mi\"))");
    // A typed text is quoted; no data clause when the box says so.
    gObjAct[6280] = [](PwlWindow* d) {
        SelectLine(d, 0);
        DlgDriveEvent(d, 9, kPwlCtlRadio);
        DlgDriveType(d, 6, "big \"one\"");
        SelectLine(d, 1);
        DlgDrivePress(d, 1);
    };
    StatementWindowSetText("");
    Command(1605);
    EXPECT_NE(Ran().find("Name=\"big \"\"one\"\"\""), std::string::npos) << Ran();
    gObjAct[6280] = [](PwlWindow* d) {
        DlgDriveEvent(d, 5, kPwlCtlCheckBox);
        EXPECT_FALSE(Enabled(d, 4));
        EXPECT_FALSE(Enabled(d, 8));
        DlgDrivePress(d, 1);
    };
    StatementWindowSetText("");
    Command(1605);
    EXPECT_EQ(Ran(), "Objects Combine");
}

TEST_F(ObjCmds, ObjectOperationsAndTheirSettingsPages) {
    Select("Name = \"a\"");
    gObjAct[1910] = [](PwlWindow* d) {
        EXPECT_FALSE(Visible(d, 12));
        DlgDriveType(d, 4, "25");
        DlgDriveEvent(d, 10, kPwlCtlRadio);
        DlgDriveType(d, 6, "12.5");
        DlgDrivePress(d, 1);
        EXPECT_TRUE(pwl_win_is_valid(d));  // a smoothness with a fraction is refused
        DlgDriveType(d, 6, "20");
        DlgDrivePress(d, 1);
    };
    gObjAct[6280] = [](PwlWindow* d) { DlgDriveEvent(d, 5, kPwlCtlCheckBox); };
    Command(1606);
    EXPECT_EQ(Ran(),
              "Create Object As Buffer From Selection Width 25 Units \"m\" Type Cartesian Resolution 20 "
              "Into Table Parcels Group by Rowid");
    gObjAct.clear();
    // Offset into the same table is a move.
    StatementWindowSetText("");
    gObjAct[6275] = [](PwlWindow* d) {
        DlgDriveType(d, 4, "90");
        DlgDriveType(d, 5, "10");
        DlgDrivePress(d, 1);
    };
    Command(1624);
    EXPECT_EQ(Ran(), "objects Move angle 90.000000 distance 10.000000 units \"m\" type Cartesian");
    // Disaggregate: all parts, holes kept in their regions.
    StatementWindowSetText("");
    gObjAct[6270] = [](PwlWindow* d) { DlgDrivePress(d, 1); };
    gObjAct[6240] = [](PwlWindow* d) { DlgDriveEvent(d, 5, kPwlCtlCheckBox); };
    Command(1621);
    EXPECT_EQ(Ran(), "Objects Disaggregate Into Table Parcels");
    gObjAct[6270] = [](PwlWindow* d) {
        DlgDriveEvent(d, 6, kPwlCtlCheckBox);
        DlgDrivePress(d, 1);
    };
    gObjAct.erase(6240);  // the page remembers that no data was wanted
    StatementWindowSetText("");
    Command(1621);
    EXPECT_EQ(Ran(), "Objects Disaggregate All Into Table Parcels");
    // Voronoi needs three points.
    ErrClear();
    EXPECT_EQ(Command(1622), 0);
    EXPECT_TRUE(ErrIsQueued(1429));
    ErrClear();
}

TEST_F(ObjCmds, OperationsAgainstTheEditingTarget) {
    Select("Name = \"a\"");
    ASSERT_TRUE(Exec("Set Target On")) << OrvTestQueuedIds();
    Select("Name = \"b\"");
    ErrClear();
    gObjAct[6240] = [](PwlWindow* d) {
        // Proportions for numbers; no average for operations on the target.
        EXPECT_FALSE(Visible(d, 11));
        DlgDrivePress(d, 1);
    };
    Command(1613);
    EXPECT_EQ(OrvTestQueuedIds(), "");
    EXPECT_EQ(Ran(), "Objects Erase Into Target Data Name=Name,Pop=Pop,Share=Share");
    // The erase took the target's rows away; overlay asks for no data.
    Select("Name = \"a\"");
    ASSERT_TRUE(Exec("Set Target On")) << OrvTestQueuedIds();
    Select("Name = \"b\"");
    gObjAct.clear();
    gObjSeen.clear();
    Command(1615);
    EXPECT_EQ(Ran(), "Objects Overlay Into Target");
    EXPECT_EQ(gObjSeen.count(6240), 0u);
}

// The data page remembers "no data" for the table it ran on; a table opened
// after that one closed (its record perhaps where the old one was) starts afresh.
TEST_F(ObjCmds, AClosedTablesSettingsDoNotPassToTheNextTable) {
    auto eraseIntoTarget = [&](bool noData) {
        Select("Name = \"a\"");
        ASSERT_TRUE(Exec("Set Target On")) << OrvTestQueuedIds();
        Select("Name = \"b\"");
        gObjAct.clear();
        gObjAct[6240] = [noData](PwlWindow* d) {
            if (noData) DlgDriveEvent(d, 5, kPwlCtlCheckBox);
            DlgDrivePress(d, 1);
        };
        Command(1613);
    };
    eraseIntoTarget(true);
    EXPECT_EQ(Ran(), "Objects Erase Into Target");
    // Another table in its place.
    ASSERT_TRUE(Exec("Close All"));
    MakeParcels(dir + "/parcels2.tab");
    eraseIntoTarget(false);
    EXPECT_EQ(Ran(), "Objects Erase Into Target Data Name=Name,Pop=Pop,Share=Share");
}

TEST_F(ObjCmds, RotateAboutATypedPointAndTheSelectionsCentre) {
    Select("Name = \"a\" Or Name = \"b\"");
    std::string centre;
    gObjAct[6230] = [&](PwlWindow* d) {
        centre = DlgControlText(d, 5) + "," + DlgControlText(d, 6);
        DlgDriveType(d, 4, "45");
        DlgDriveType(d, 5, "10");
        DlgDriveType(d, 6, "20");
        DlgDrivePress(d, 1);
    };
    Command(1625);
    EXPECT_EQ(centre, "100,50");
    EXPECT_EQ(Ran(), "Update Selection set obj = RotateAtPoint(obj, 45, CreatePoint(10,20))");
    // A word in the angle leaves OK disabled.
    bool disabled = false;
    gObjAct[6230] = [&](PwlWindow* d) {
        DlgDriveType(d, 4, "forty");
        disabled = !Enabled(d, 1);
        DlgDrivePress(d, 2);
    };
    StatementWindowSetText("");
    Command(1625);
    EXPECT_TRUE(disabled);
    EXPECT_EQ(StatementWindowText(), "");
}

TEST_F(ObjCmds, PackAndFindSelectionStatements) {
    EXPECT_EQ(PackTableStatementText("Parcels", 1, 1), "Pack Table Parcels Graphic Data Interactive");
    EXPECT_EQ(PackTableStatementText("Parcels", 1, 0), "Pack Table Parcels Data Interactive");
    EXPECT_EQ(PackTableStatementText("bad name", 1, 0), "");
    gObjAct[3730] = [](PwlWindow* d) {
        EXPECT_TRUE(Checked(d, 7));
        DlgDriveEvent(d, 5, kPwlCtlRadio);
        DlgDrivePress(d, 1);
    };
    Command(403);
    EXPECT_EQ(Ran(), "Pack Table Parcels Data Interactive");
}

}  // namespace
