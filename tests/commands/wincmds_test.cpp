// The Window menu's new map and redraw commands driven as a user would: the
// table chooser offers the tables with map objects and builds one "Map From"
// of the chosen ones; one such table opens without asking. The statements
// are read back from the statement window's echo (the maps themselves open
// in the desktop tests).
#include "commands/wincmds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "core/errors.h"
#include "frame/stmtwin.h"
#include "kestrel/runtext.h"
#include "pwlwin/src/pwl_ctl.h"
#include "tests/commands/dlgdrive.h"
#include "tests/frame/frame_support.h"
#include "tests/support/testsupport.h"

namespace {

// The moves a test makes in the table chooser, played by MapTablesDriver while the command waits
// for the dialog. The test then compares the lists it copied and the echoed "Map From" statement,
// or its absence.
std::function<void(PwlWindow*)> gMapTablesAct;
// Counts each dialog, even when no act is set. Zero proves that a map opened without asking, and
// one proves that a false result came from Cancel in a dialog that was really shown.
int gMapTablesOffered = 0;
void MapTablesDriver(PwlWindow* dialog, void*) {
    ++gMapTablesOffered;
    if (gMapTablesAct) gMapTablesAct(dialog);
}

// Starts each test with two tables, of which only Towns can be mapped. Plain stays without map
// objects so that the chooser has a table to leave out. Tests that need the chooser add a second
// map table themselves.
struct WindowCommandsRun : ::testing::Test {
    FrameRun* run = nullptr;
    std::string dir;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        CommandsStart();
        pwl_dlg_set_test_driver(MapTablesDriver, nullptr);
        gMapTablesOffered = 0;
        ErrClear();
        dir = OrvTestFolder("wincmds");
        ExecStatementText("Close All", 0);
        ASSERT_TRUE(ExecStatementText(
            ("Create Table Plain (Name Char(10)) File \"" + dir + "/Plain.tab\"").c_str(), 0));
        AddMapTable("Towns");
        ASSERT_NE(StatementWindowEnsure(), nullptr);
        StatementWindowSetText("");
    }
    // Create Table alone gives a table like Plain; it is the Create Map statement that makes the
    // chooser offer it. The folder is a member so that tests can still add tables after SetUp.
    void AddMapTable(const std::string& name) {
        ASSERT_TRUE(ExecStatementText(
            ("Create Table " + name + " (Name Char(10)) File \"" + dir + "/" + name + ".tab\"").c_str(), 0));
        ASSERT_TRUE(ExecStatementText(
            ("Create Map For " + name + " CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)").c_str(),
            0));
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gMapTablesAct = nullptr;
        ExecStatementText("Close All", 0);
        CommandsStop();
        ErrClear();
        delete run;
    }
};

TEST_F(WindowCommandsRun, OneMapTableOpensWithoutAsking) {
    CommandRecord record{602, 0};
    DispatchCommand(&record);
    EXPECT_EQ(gMapTablesOffered, 0);
    EXPECT_NE(StatementWindowText().find("Map From Towns"), std::string::npos) << StatementWindowText();
}

TEST_F(WindowCommandsRun, TheChooserOffersMapTablesAndMapsTheChosenOnes) {
    AddMapTable("Roads");
    std::vector<std::string> first, second;
    gMapTablesAct = [&](PwlWindow* d) {
        first = DlgDriveListTexts(d, 4);
        second = DlgDriveListTexts(d, 5);
        ASSERT_TRUE(DlgDriveChoose(d, 4, "Roads"));
        // List 5, between the two used ones, is left as it opened and adds nothing to the
        // statement. The names follow the order of the lists, so Roads from list 4 comes before
        // Towns from list 6, although Towns was created first.
        ASSERT_TRUE(DlgDriveChoose(d, 6, "Towns"));
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    CommandRecord record{602, 0};
    DispatchCommand(&record);
    EXPECT_EQ(gMapTablesOffered, 1);
    // A table without map objects is not offered; the further lists end with "no table".
    EXPECT_EQ(first, (std::vector<std::string>{"Towns", "Roads"}));
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second.back(), "(None)");
    EXPECT_NE(StatementWindowText().find("Map From Roads, Towns"), std::string::npos)
        << StatementWindowText();
}

TEST_F(WindowCommandsRun, TheSameTableTwiceIsNamedTwice) {
    AddMapTable("Roads");
    gMapTablesAct = [&](PwlWindow* d) {
        ASSERT_TRUE(DlgDriveChoose(d, 4, "Towns"));
        ASSERT_TRUE(DlgDriveChoose(d, 7, "Towns"));
        pwl_ctl_click(pwl_ctl_get(d, 1));
    };
    std::string names;
    // Calls the chooser directly, so only the text it builds is looked at. Names are joined with a
    // comma as chosen, and a duplicate is kept.
    EXPECT_TRUE(MapTablesChoose(&names));
    EXPECT_EQ(names, "Towns, Towns");
}

TEST_F(WindowCommandsRun, CancelOpensNoMap) {
    AddMapTable("Roads");
    // Nothing is chosen first, so the dialog's initial choice is in place when button 2 is
    // pressed, and even that must not be mapped.
    gMapTablesAct = [&](PwlWindow* d) { pwl_ctl_click(pwl_ctl_get(d, 2)); };
    CommandRecord record{602, 0};
    EXPECT_FALSE(DispatchCommand(&record));
    EXPECT_EQ(gMapTablesOffered, 1);
    EXPECT_EQ(StatementWindowText().find("Map From"), std::string::npos) << StatementWindowText();
}

}  // namespace
