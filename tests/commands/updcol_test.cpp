// The Update Column dialog driven as a user would: one table gives an Update
// statement, two tables an Add Column statement through the guessed join,
// Cancel runs nothing. The statements are read back from the statement
// window's echo.
#include "commands/updcol.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "commands/dispatch.h"
#include "core/errors.h"
#include "frame/stmtwin.h"
#include "kestrel/runtext.h"
#include "pwlwin/src/pwl_ctl.h"
#include "res/msgids.h"
#include "tests/commands/dlgdrive.h"
#include "tests/frame/frame_support.h"
#include "tests/support/testsupport.h"

namespace {

std::function<void(PwlWindow*)> gUpdColAct;
void UpdColDriver(PwlWindow* dialog, void*) {
    if (gUpdColAct) gUpdColAct(dialog);
}

struct UpdateColumnRun : ::testing::Test {
    FrameRun* run = nullptr;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        CommandsStart();
        pwl_dlg_set_test_driver(UpdColDriver, nullptr);
        ErrClear();
        const std::string dir = OrvTestFolder("updcol");
        ExecStatementText("Close All", 0);
        ASSERT_TRUE(ExecStatementText(
            ("Create Table Towns (Name Char(10), Pop Integer, Area Float, Dens Float) File \"" + dir +
             "/Towns.tab\"")
                .c_str(),
            0));
        ASSERT_TRUE(ExecStatementText("Insert Into Towns (Name, Pop, Area) Values (\"Ash\", 100, 4)", 0));
        ASSERT_TRUE(ExecStatementText(
            ("Create Table Counties (Name Char(10), Total Integer) File \"" + dir + "/Counties.tab\"")
                .c_str(),
            0));
        ASSERT_TRUE(ExecStatementText("Insert Into Counties (Name, Total) Values (\"Ash\", 7)", 0));
        ASSERT_NE(StatementWindowEnsure(), nullptr);
        StatementWindowSetText("");
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gUpdColAct = nullptr;
        ExecStatementText("Close All", 0);
        CommandsStop();
        ErrClear();
        delete run;
    }
};

TEST_F(UpdateColumnRun, OneTableGivesAnUpdate) {
    bool offered = false;
    gUpdColAct = [&](PwlWindow* d) {
        ASSERT_TRUE(DlgDriveChoose(d, 4, "Towns"));
        ASSERT_TRUE(DlgDriveChoose(d, 6, "Towns"));
        ASSERT_TRUE(DlgDriveChoose(d, 5, "Dens"));
        DlgDriveType(d, 9, "Pop / Area");
        DlgDriveEvent(d, 13, kPwlCtlCheckBox);  // no browser afterwards
        offered = true;
        DlgDrivePress(d, 1);
    };
    // The statement is what counts here: the language runs Update only on a
    // redistricting session's districts table so far.
    UpdateColumnCommand(nullptr, 3, nullptr, kStrUpdateColumnTitle);
    EXPECT_TRUE(offered);
    EXPECT_NE(StatementWindowText().find("Update Towns Set Dens = Pop / Area"), std::string::npos)
        << StatementWindowText();
}

TEST_F(UpdateColumnRun, TwoTablesAddAColumnThroughTheGuessedJoin) {
    gUpdColAct = [&](PwlWindow* d) {
        ASSERT_TRUE(DlgDriveChoose(d, 4, "Towns"));
        ASSERT_TRUE(DlgDriveChoose(d, 6, "Counties"));
        PwlWindow* columns = pwl_ctl_get(d, 5);
        ASSERT_GT(pwl_list_count(columns), 0);
        pwl_list_select(columns, pwl_list_count(columns) - 1, 1);  // the new column
        DlgDriveEvent(d, 5, kPwlCtlListButton);
        ASSERT_TRUE(DlgDriveChoose(d, 11, "Total"));
        DlgDriveEvent(d, 13, kPwlCtlCheckBox);
        DlgDrivePress(d, 1);
    };
    char name[32] = "";
    UpdateColumnCommand(nullptr, 3, name, kStrUpdateColumnTitle);
    const std::string text = StatementWindowText();
    EXPECT_NE(text.find("Add Column Towns(Total"), std::string::npos) << text;
    EXPECT_NE(text.find("From Counties Set To Total Where COL1 = COL1"), std::string::npos) << text;
    EXPECT_STREQ(name, "Total");
}

TEST_F(UpdateColumnRun, CancelRunsNothing) {
    gUpdColAct = [&](PwlWindow* d) {
        DlgDriveType(d, 9, "Pop * 2");
        DlgDrivePress(d, 2);
    };
    EXPECT_FALSE(UpdateColumnCommand(nullptr, 3, nullptr, kStrUpdateColumnTitle));
    EXPECT_EQ(StatementWindowText().find("Update"), std::string::npos);
}

TEST_F(UpdateColumnRun, TheMenuCommandOpensTheDialog) {
    bool offered = false;
    gUpdColAct = [&](PwlWindow* d) {
        offered = true;
        DlgDrivePress(d, 2);
    };
    CommandRecord record{405, 0};
    EXPECT_FALSE(DispatchCommand(&record));
    EXPECT_TRUE(offered);
}

}  // namespace
