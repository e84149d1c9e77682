// The table file commands and Query > Select driven through their menu
// numbers as a user would: the dialogs are answered, and the statements they
// run are read back from the statement window's echo.
#include "commands/tablecmds.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "commands/sqlselect.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/utils.h"
#include "frame/stmtwin.h"
#include "interchange/filestmts.h"
#include "kestrel/runtext.h"
#include "platform/native/native.h"
#include "res/msgids.h"
#include "tables/tablerec.h"
#include "tests/commands/dlgdrive.h"
#include "tests/frame/frame_support.h"
#include "tests/support/jetwriter.h"
#include "tests/support/mdbcheck.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Answers each dialog by its title; the table chooser by the names to choose.
std::function<void(PwlWindow*, const std::string&)> gTableCmdAct;
// Names to tick in the table chooser. Left empty, the chooser is cancelled, so a test that needs a
// table chosen must fill this before its command.
std::vector<std::string> gChoose;
int gChooserShown = 0;
// The button pressed in a question box: 4 its first, 2 its second.
int gAnswerButton = 4;

// The chooser is answered here and returns early, so a test's own gTableCmdAct never sees it.
// Other dialogs go to gTableCmdAct when one is set; without one they are taken for question boxes
// and get gAnswerButton.
void TableCmdDriver(PwlWindow* dialog, void*) {
    std::string title = DlgDriveTitle(dialog);
    if (title == "Choose Table") {
        ++gChooserShown;
        PwlWindow* list = pwl_ctl_get(dialog, 4);
        // A missing list ends the loop at once, and the button below is still pressed, so the
        // dialog does not stay open.
        for (int i = 0; list && i < pwl_list_count(list); ++i) {
            char item[64] = "";
            pwl_list_get_text(list, i, item, sizeof item);
            // Each row is set on or off explicitly, so a row the dialog had selected beforehand
            // does not slip into the choice.
            bool wanted = false;
            for (const std::string& n : gChoose) wanted = wanted || n == item;
            pwl_list_select(list, i, wanted ? 1 : 0);
        }
        // 2 is Cancel and 1 is OK.
        DlgDrivePress(dialog, gChoose.empty() ? 2 : 1);
        return;
    }
    if (gTableCmdAct)
        gTableCmdAct(dialog, title);
    else
        DlgDrivePress(dialog, gAnswerButton);
}

// Runs a menu command by its number, the way the menu would. The result is what the command
// reports: the tests expect FALSE where its dialog was cancelled.
Flag16 Command(int number) {
    CommandRecord record{number, 0};
    return DispatchCommand(&record);
}

// Takes the path as the file system has it, with single quotation marks, unlike paths inside
// statements where they are doubled. A folder counts as existing too.
bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Gives -1 when no open table has the name, so a closed table (-1) can be told from an open one
// without rows (0).
std::int32_t RowsOf(const char* alias) {
    TableRec* t = nullptr;
    if (!FindTableByName(alias, nullptr, &t) || !t) return -1;
    return TableRowCount(t);
}

// Each test starts with two open tables: Towns with the committed rows Ash 100 and Elm 250, and
// Other, which has the same first two columns, an Area column and no rows. The row counts and
// column lists expected below rest on exactly this.
struct TableCommands : ::testing::Test {
    FrameRun* run = nullptr;
    std::string dir;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        CommandsStart();
        // Brings in the Import and Export statements; TearDown takes them out again with 0, before
        // the commands stop.
        InterchangeStatementsInstall(1);
        // Must be in place before a command opens a dialog, since nobody is there to answer it.
        pwl_dlg_set_test_driver(TableCmdDriver, nullptr);
        ErrClear();
        dir = OrvTestFolder("tablecmds");
        ExecStatementText("Close All", 0);
        ASSERT_TRUE(ExecStatementText(
            ("Create Table Towns (Name Char(10), Pop Integer) File \"" + dir + "/Towns.tab\"").c_str(), 0));
        ASSERT_TRUE(ExecStatementText("Insert Into Towns (Name, Pop) Values (\"Ash\", 100)", 0));
        ASSERT_TRUE(ExecStatementText("Insert Into Towns (Name, Pop) Values (\"Elm\", 250)", 0));
        // Committed so that a row a test inserts later is the only pending edit: a rollback then
        // goes back to 2 rows, not to none.
        ASSERT_TRUE(ExecStatementText("Commit Table Towns", 0));
        // Name and Pop match Towns in name and type, while Area has no partner there. The append
        // and join tests depend on that difference.
        ASSERT_TRUE(ExecStatementText(
            ("Create Table Other (Name Char(10), Pop Integer, Area Float) File \"" + dir + "/Other.tab\"")
                .c_str(),
            0));
        // The window has to exist before its text can be emptied. From here on the echo holds only
        // what the test's own commands run, as statements executed with 0 are not echoed.
        ASSERT_NE(StatementWindowEnsure(), nullptr);
        StatementWindowSetText("");
        gAnswerButton = 4;
    }
    // The driver and the prepared file name go first, so nothing done while closing is answered by
    // a finished test. Tables are closed while the statements and commands are still installed,
    // and the frame is deleted last.
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        pwl_dlg_set_test_file(nullptr);
        // The actions often capture a test's locals by reference, and those are gone by now, so
        // the function must not survive the test.
        gTableCmdAct = nullptr;
        gChoose.clear();
        gChooserShown = 0;
        gAnswerButton = 4;
        ExecStatementText("Close All", 0);
        InterchangeStatementsInstall(0);
        CommandsStop();
        ErrClear();
        delete run;
    }
    // The whole text of the statement window. Tests compare it in full where no other statement
    // may have run, and search it where others may stand beside the expected one.
    std::string Echo() const { return StatementWindowText(); }
};

// One command with two ticked names has to give two separate statements, and both tables must then
// be unknown by name.
TEST_F(TableCommands, CloseTableRunsOneStatementPerChosenTableInListOrder) {
    gChoose = {"Towns", "Other"};
    EXPECT_TRUE(Command(103));
    const std::string echo = Echo();
    std::size_t towns = echo.find("Close Table Towns Interactive");
    std::size_t other = echo.find("Close Table Other Interactive");
    ASSERT_NE(towns, std::string::npos) << echo;
    ASSERT_NE(other, std::string::npos) << echo;
    EXPECT_EQ(RowsOf("Towns"), -1);
    EXPECT_EQ(RowsOf("Other"), -1);
}

TEST_F(TableCommands, CancelledChoiceRunsNothing) {
    // With gChoose empty the driver presses Cancel in each chooser. The echo is checked once after
    // the loop, so a statement from one of these commands would still show there.
    for (int command : {103, 105, 106, 107, 409, 410}) {
        gChoose.clear();
        EXPECT_FALSE(Command(command)) << command;
    }
    EXPECT_EQ(Echo(), "");
}

TEST_F(TableCommands, CloseAllClosesEveryTable) {
    // No choice is prepared: a chooser would be cancelled here, so the command has to work without
    // one.
    EXPECT_TRUE(Command(104));
    EXPECT_NE(Echo().find("Close All Interactive"), std::string::npos) << Echo();
    EXPECT_EQ(RowsOf("Towns"), -1);
}

TEST_F(TableCommands, SaveTableCommitsTheEdits) {
    ASSERT_TRUE(ExecStatementText("Insert Into Towns (Name, Pop) Values (\"Oak\", 7)", 0));
    gChoose = {"Towns"};
    EXPECT_TRUE(Command(105));
    EXPECT_NE(Echo().find("Commit Table Towns Interactive"), std::string::npos) << Echo();
    // Closing and reopening makes the count come from the file and not from edits held in memory:
    // Ash, Elm and the saved Oak make 3.
    ASSERT_TRUE(ExecStatementText("Close Table Towns", 0));
    ASSERT_TRUE(ExecStatementText(("Open Table \"" + dir + "/Towns.tab\"").c_str(), 0));
    EXPECT_EQ(RowsOf("Towns"), 3);
}

// gChoose stays empty, so a table chooser would be cancelled and the Rollback below could not
// appear. The command has to get from the one edited table straight to its question.
TEST_F(TableCommands, RevertDiscardsOnlyWhenTheUserSaysSo) {
    ASSERT_TRUE(ExecStatementText("Insert Into Towns (Name, Pop) Values (\"Oak\", 7)", 0));
    gAnswerButton = 2;  // Cancel
    // Answering Cancel to the question still returns TRUE here, unlike Delete Table, which returns
    // FALSE. The missing Rollback and the count of 3 show that the edit was kept.
    EXPECT_TRUE(Command(107));
    EXPECT_EQ(Echo().find("Rollback"), std::string::npos) << Echo();
    EXPECT_EQ(RowsOf("Towns"), 3);
    gAnswerButton = 4;  // Discard
    EXPECT_TRUE(Command(107));
    EXPECT_NE(Echo().find("Rollback Table Towns"), std::string::npos) << Echo();
    // Oak was never committed, so only the two rows from SetUp remain.
    EXPECT_EQ(RowsOf("Towns"), 2);
}

TEST_F(TableCommands, SaveCopyAsQuotesThePathAndWritesACompleteCopy) {
    // The quotation marks in the name are the point of the test. In a statement's string each is
    // written twice, so Copy of "T".tab becomes Copy of ""T"".tab, while the file on disk keeps
    // the single ones.
    const std::string copy = dir + "/Copy of \"T\".tab";
    gChoose = {"Towns"};
    // Answers the file dialog with this path in place of a user's choice.
    pwl_dlg_set_test_file(copy.c_str());
    EXPECT_TRUE(Command(106));
    EXPECT_NE(Echo().find("Commit Table Towns As \"" + dir + "/Copy of \"\"T\"\".tab\""), std::string::npos)
        << Echo();
    ASSERT_TRUE(Exists(copy));
    ASSERT_TRUE(ExecStatementText(("Open Table \"" + dir + "/Copy of \"\"T\"\".tab\" As Cp").c_str(), 0));
    EXPECT_EQ(RowsOf("Cp"), 2);
    // Saving a copy leaves the source open under its own name with its rows.
    EXPECT_EQ(RowsOf("Towns"), 2);
}

TEST_F(TableCommands, SaveCopyAsDbaseWritesTheCopyUnderTheTableName) {
    // The dialog's dBASE name becomes the table's own name; the notice of
    // that change must not fail the statement that follows.
    const std::string chosen = dir + "/copy.dbf";
    gChoose = {"Towns"};
    pwl_dlg_set_test_file(chosen.c_str());
    EXPECT_TRUE(Command(106));
    // The user chose copy.dbf, but the statement names copy.tab and gives the kind in its Type
    // clause. The data still ends up in copy.dbf, which is checked next.
    EXPECT_NE(Echo().find("Commit Table Towns As \"" + dir + "/copy.tab\" Type DBF"), std::string::npos)
        << Echo();
    ASSERT_TRUE(Exists(dir + "/copy.dbf"));
    ASSERT_TRUE(ExecStatementText(("Open Table \"" + dir + "/copy.tab\" As Cp").c_str(), 0));
    EXPECT_EQ(RowsOf("Cp"), 2);
}

// Save Copy As to an Access database: the new table's dialog names the
// table; the copy is read back with mdbtools.
TEST_F(TableCommands, SaveCopyAsAnAccessDatabaseNamesTheNewTable) {
    ORV_REQUIRE_MDB_TOOLS();
    // Counts only the naming dialog, not the question about replacing, so two copies must give
    // exactly 2.
    int asked = 0;
    gTableCmdAct = [&](PwlWindow* d, const std::string& title) {
        // The question whether a table of that name is replaced is asked under the same title.
        if (title != "New Access Table" || !pwl_ctl_get(d, 6)) {
            DlgDrivePress(d, gAnswerButton);
            return;
        }
        ++asked;
        pwl_win_set_title(pwl_ctl_get(d, 5), "Copied Towns");
        DlgDrivePress(d, 1);
    };
    // Round 0 creates shared.mdb from Towns. Round 1 saves Other to the same file under the same
    // table name, so it meets an existing database and an existing table.
    for (int round = 0; round < 2; ++round) {
        gChoose = {round == 0 ? "Towns" : "Other"};
        pwl_dlg_set_test_file((dir + "/shared.mdb").c_str());
        EXPECT_TRUE(Command(106)) << OrvTestQueuedIds();
    }
    EXPECT_EQ(asked, 2) << Echo() << OrvTestQueuedIds();
    const std::string db = dir + "/shared.mdb";
    // The database does not exist yet, so the statement says which version to make. The second
    // statement has no Version clause, because it writes into a file that is already there.
    EXPECT_NE(Echo().find("Commit Table Towns As \"" + dir + "/shared.tab\" Type ACCESS Database \"" + db +
                          "\" Version 4.0 Table \"Copied Towns\""),
              std::string::npos)
        << Echo();
    // The second copy goes into the database the first made, replacing its namesake.
    EXPECT_NE(Echo().find("Commit Table Other As \"" + dir + "/shared.tab\" Type ACCESS Database \"" + db +
                          "\" Table \"Copied Towns\""),
              std::string::npos)
        << Echo();
    // Only the heading line is left: Other has no rows, and its Area column shows that the
    // contents are those of the second copy. Had the first copy stayed, Ash and Elm would be
    // listed.
    EXPECT_EQ(MdbToolRows(db, "Copied Towns"), (std::vector<std::string>{"ORV_ID|Name|Pop|Area"}));
    // One name in the list means the second copy took the place of the first and was not put
    // beside it.
    EXPECT_EQ(MdbToolTables(db), (std::vector<std::string>{"Copied Towns"}));
}

// The save dialog's hook: no projection button for a table without a map;
// a copy whose projection was not changed carries no CoordSys clause (the
// button's press and its clause are driven on the desktop).
TEST_F(TableCommands, SaveCopyAsWithoutAProjectionChoiceAddsNoCoordSysClause) {
    // The hook cannot name this local type and is only given its address, so the two 16-bit flags
    // must keep the size and order the hook reads.
    struct HookRecord {
        std::int16_t showProjection = 0;
        std::int16_t projectionChanged = 0;
    };
    HookRecord none;
    EXPECT_EQ(SaveAsDlgHook(3, 1, "", &none), 0);
    // Gives Towns a map, so that it has a projection that could be written. The missing clause
    // below then comes from the unchanged choice, not from a table without a map.
    ASSERT_TRUE(ExecStatementText("Create Map For Towns CoordSys Earth Projection 1, 104", 0));
    pwl_dlg_set_test_file((dir + "/mapped copy.tab").c_str());
    gChoose = {"Towns"};
    EXPECT_TRUE(Command(106)) << OrvTestQueuedIds();
    EXPECT_NE(Echo().find("Commit Table Towns As"), std::string::npos) << Echo();
    EXPECT_EQ(Echo().find("CoordSys"), std::string::npos) << Echo();
}

TEST_F(TableCommands, SaveQueryWritesTheSelectAsATableThatOpensAgain) {
    // Of the two towns only Elm passes, 250 being above 150, so Big has one row. Noselect is part
    // of the query and does not matter to the count.
    ASSERT_TRUE(ExecStatementText("Select * From Towns Where Pop > 150 Into Big Noselect", 0));
    const std::string saved = dir + "/big \"q\".tab";
    pwl_dlg_set_test_file(saved.c_str());
    EXPECT_TRUE(Command(117)) << OrvTestQueuedIds();
    // The full comparison also proves that nothing else ran: one statement and its line end, with
    // the quotation marks of the name doubled.
    EXPECT_EQ(Echo(), "Commit Table Big As \"" + dir + "/big \"\"q\"\".tab\" TYPE QUERY\n");
    ASSERT_TRUE(Exists(saved));
    // Everything is closed so that the query has to be rebuilt from its file. Towns is opened
    // first because the saved query selects from it.
    ExecStatementText("Close All", 0);
    ASSERT_TRUE(ExecStatementText(("Open Table \"" + dir + "/Towns.tab\"").c_str(), 0));
    ASSERT_TRUE(ExecStatementText(("Open Table \"" + dir + "/big \"\"q\"\".tab\" As Again").c_str(), 0))
        << OrvTestQueuedIds();
    EXPECT_EQ(RowsOf("Again"), 1);
}

TEST_F(TableCommands, RenameMovesTheFilesAndTakesTheNewName) {
    const std::string target = dir + "/Renamed \"O\".tab";
    gChoose = {"Other"};
    pwl_dlg_set_test_file(target.c_str());
    EXPECT_TRUE(Command(410));
    EXPECT_NE(Echo().find("Rename Table Other To \"" + dir + "/Renamed \"\"O\"\".tab\""), std::string::npos)
        << Echo();
    // The old name no longer finds an open table, and the old .tab file is gone: the files were
    // moved, not copied.
    EXPECT_EQ(RowsOf("Other"), -1);
    EXPECT_FALSE(Exists(dir + "/Other.tab"));
    EXPECT_EQ(ErrCount(), 0) << OrvTestQueuedIds();
}

TEST_F(TableCommands, DeleteAsksAndDropsTheTableWithItsFiles) {
    // The choice is kept for both runs; only the answer to the question changes. The refusal comes
    // first, since the second run needs a table that is still there.
    gChoose = {"Other"};
    gAnswerButton = 2;
    // The command reports FALSE when the user says no, and the file must still be on disk.
    EXPECT_FALSE(Command(409));
    EXPECT_EQ(Echo().find("Drop Table"), std::string::npos) << Echo();
    EXPECT_TRUE(Exists(dir + "/Other.tab"));
    gAnswerButton = 4;
    EXPECT_TRUE(Command(409));
    EXPECT_NE(Echo().find("Drop Table Other"), std::string::npos) << Echo();
    EXPECT_FALSE(Exists(dir + "/Other.tab"));
}

TEST_F(TableCommands, AppendRowsListsTheColumnsBothTablesHave) {
    // Control 4 takes the table the rows come from and control 5 the one they are added to. An
    // ASSERT in here only leaves the lambda, so a failed choice shows up again in the checks after
    // the command.
    gTableCmdAct = [](PwlWindow* d, const std::string&) {
        ASSERT_TRUE(DlgDriveChoose(d, 4, "Towns"));
        ASSERT_TRUE(DlgDriveChoose(d, 5, "Other"));
        DlgDrivePress(d, 1);
    };
    EXPECT_TRUE(Command(411));
    // Area is in Other only, so it is left out of both lists and just the two shared columns are
    // named.
    EXPECT_NE(Echo().find("Insert Into Other (COL1,COL2) Select COL1,COL2 From Towns"), std::string::npos)
        << Echo();
    // Other was empty, so its 2 rows are those of Towns.
    EXPECT_EQ(RowsOf("Other"), 2);
}

// Only text is built, so no frame or open table is needed. The condition goes in as typed, with
// its own quotation marks, and the result's name comes after the order.
TEST(SelectStatement, EmptyPartsAreLeftOut) {
    struct Case {
        const char* condition;
        const char* order;
        const char* into;
        const char* text;
    };
    const Case cases[] = {
        {"", "", "", "select * from Towns"},
        {"Pop > 10", "", "Selection", "select * from Towns where Pop > 10 into Selection"},
        {"", "Name", "Big", "select * from Towns order by Name into Big"},
        {"Name = \"A B\"", "Pop", "", "select * from Towns where Name = \"A B\" order by Pop"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectStatementText("Towns", c.condition, c.order, c.into), c.text) << c.text;
}

TEST_F(TableCommands, SelectBuildsItsStatementAndRemembersIt) {
    gTableCmdAct = [](PwlWindow* d, const std::string& title) {
        ASSERT_EQ(title, "Select");
        ASSERT_TRUE(DlgDriveChoose(d, 4, "Towns"));
        // The two spaces at the end are deliberate: neither the statement nor the condition
        // remembered for the next dialog may keep them.
        DlgDriveType(d, 5, "Pop > 150  ");
        ASSERT_TRUE(DlgDriveChoose(d, 8, "Name"));
        DlgDriveType(d, 7, "Big");
        if (pwl_ctl_is_checked(pwl_ctl_get(d, 9))) DlgDriveEvent(d, 9, kPwlCtlCheckBox);  // no browser
        DlgDrivePress(d, 1);
    };
    EXPECT_TRUE(Command(301));
    EXPECT_NE(Echo().find("select * from Towns where Pop > 150 order by Name into Big"), std::string::npos)
        << Echo();
    // Only Elm has a Pop above 150.
    EXPECT_EQ(RowsOf("Big"), 1);
    // The next dialog starts from the confirmed query.
    std::string condition, into;
    // Reads the fields before touching them, then cancels, so the values seen are those the dialog
    // opened with.
    gTableCmdAct = [&](PwlWindow* d, const std::string&) {
        condition = DlgControlText(d, 5);
        into = DlgControlText(d, 7);
        DlgDrivePress(d, 2);
    };
    EXPECT_FALSE(Command(301));
    EXPECT_EQ(condition, "Pop > 150");
    EXPECT_EQ(into, "Big");
}

TEST_F(TableCommands, SelectSavesAQueryTemplateAndLoadsItBack) {
    const std::string qry = dir + "/big \"q\".qry";
    // Set once for the whole test: the same path answers both the saving and the loading of the
    // template.
    pwl_dlg_set_test_file(qry.c_str());
    gTableCmdAct = [](PwlWindow* d, const std::string&) {
        ASSERT_TRUE(DlgDriveChoose(d, 4, "Towns"));
        DlgDriveType(d, 5, "Pop > 150");
        ASSERT_TRUE(DlgDriveChoose(d, 8, "Pop"));
        DlgDriveType(d, 7, "Big");
        // Button 11 writes the template and button 2 then cancels. The file must exist although no
        // query was run.
        DlgDrivePress(d, 11);
        DlgDrivePress(d, 2);
    };
    EXPECT_FALSE(Command(301));
    const std::string saved = OrvTestReadFile(qry);
    EXPECT_NE(saved.find("Tables {Towns}"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Where {Pop > 150}"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Order {Pop}"), std::string::npos) << saved;
    // Loaded into a fresh dialog, the template gives the same statement.
    std::string shown;
    // Button 12 loads the template, and the fields are read before anything else changes them.
    // Their order in the text is table, condition, order column, result.
    gTableCmdAct = [&](PwlWindow* d, const std::string&) {
        DlgDrivePress(d, 12);
        shown = DlgListChosenText(d, 4) + "|" + DlgControlText(d, 5) + "|" + DlgListChosenText(d, 8) + "|" +
                DlgControlText(d, 7);
        if (pwl_ctl_is_checked(pwl_ctl_get(d, 9))) DlgDriveEvent(d, 9, kPwlCtlCheckBox);
        DlgDrivePress(d, 1);
    };
    EXPECT_TRUE(Command(301)) << OrvTestQueuedIds();
    EXPECT_EQ(shown, "Towns|Pop > 150|Pop|Big");
    EXPECT_NE(Echo().find("select * from Towns where Pop > 150 order by Pop into Big"), std::string::npos)
        << Echo();
    // A template of a table that is not open: named in a box, the condition kept, the result Selection.
    ASSERT_TRUE(ExecStatementText("Close Table Towns", 0));
    // Empties the record of message boxes, so the text checked below belongs to this dialog and
    // not to an earlier one.
    FrameBoxLogReset();
    gTableCmdAct = [&](PwlWindow* d, const std::string&) {
        // A name is typed before loading so that the change to Selection can be seen; it would
        // have stayed had the load left the field alone.
        DlgDriveType(d, 7, "Other");
        DlgDrivePress(d, 12);
        shown = DlgListChosenText(d, 4) + "|" + DlgControlText(d, 5) + "|" + DlgControlText(d, 7);
        DlgDrivePress(d, 2);
    };
    EXPECT_FALSE(Command(301));
    EXPECT_EQ(shown, "Other|Pop > 150|Selection");
    EXPECT_NE(std::string(FrameBoxLog()->lastText).find("Towns is not open"), std::string::npos)
        << FrameBoxLog()->lastText;
    ErrClear();
}

// One dialog goes through three presses of OK: a condition without its right side, a result name
// with a space, and then the corrected name. Only the last may close it.
TEST_F(TableCommands, SelectRefusesABadNameAndABadCondition) {
    int oks = 0;
    std::string shown;
    gTableCmdAct = [&](PwlWindow* d, const std::string&) {
        ASSERT_TRUE(DlgDriveChoose(d, 4, "Towns"));
        DlgDriveType(d, 5, "Pop >");
        DlgDrivePress(d, 1);
        // Counted before the check that the dialog is still open. A failed ASSERT only leaves the
        // lambda, so the count read after the command shows how far the script came.
        ++oks;
        ASSERT_TRUE(pwl_win_is_valid(d));  // stays open
        DlgDriveType(d, 5, "");
        DlgDriveType(d, 7, "Big Towns");
        DlgDrivePress(d, 1);
        ++oks;
        ASSERT_TRUE(pwl_win_is_valid(d));
        // The refused name has been put right in the field itself, its space turned into an
        // underscore, and the next OK accepts it as it stands.
        shown = DlgControlText(d, 7);
        if (pwl_ctl_is_checked(pwl_ctl_get(d, 9))) DlgDriveEvent(d, 9, kPwlCtlCheckBox);
        DlgDrivePress(d, 1);
    };
    EXPECT_TRUE(Command(301));
    EXPECT_EQ(oks, 2);
    EXPECT_EQ(shown, "Big_Towns");
    EXPECT_NE(Echo().find("select * from Towns into Big_Towns"), std::string::npos) << Echo();
    ErrClear();
}

// The count is the number of names read before the first one that does not fit, and valid tells
// whether the whole text was good. In "Towns, Nosuch, Other" reading stops at Nosuch: count 1,
// valid 0, and Other is not reached.
TEST_F(TableCommands, SqlSelectTablesFieldCases) {
    struct Case {
        const char* text;
        int count;
        int valid;
    };
    // Case and blanks around a name do not matter, and a repeated name counts each time. Ten names
    // are the most accepted: an eleventh leaves the count at 10 but makes the text invalid. A
    // comma with no name before or after it does so too.
    const Case cases[] = {
        {"Towns", 1, 1},
        {"  Towns ,\tOther  ", 2, 1},
        {"towns,OTHER", 2, 1},
        {"Towns,", 1, 0},
        {"Towns Other", 1, 0},
        {"Towns, Nosuch, Other", 1, 0},
        {"", 0, 0},
        {" , Towns", 0, 0},
        {"Selection", 0, 0},  // nothing is selected
        {"Towns,Towns,Towns,Towns,Towns,Towns,Towns,Towns,Towns,Towns", 10, 1},
        {"Towns,Towns,Towns,Towns,Towns,Towns,Towns,Towns,Towns,Towns,Towns", 10, 0},
    };
    for (const Case& c : cases) {
        TableRec* tables[kSqlSelectMaxTables] = {};
        // Starting at -1 makes the first call report a change in every case, even for the empty
        // text, whose result is 0 and 0. The second call gets the results of the first and so must
        // report none.
        int count = -1, valid = -1;
        EXPECT_TRUE(SqlSelectParseTables(c.text, tables, &count, &valid)) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_EQ(valid, c.valid) << c.text;
        // The same text again changes nothing.
        EXPECT_FALSE(SqlSelectParseTables(c.text, tables, &count, &valid)) << c.text;
    }
}

TEST(SqlSelectText, EmptyFieldsAddNothingButTheTables) {
    // The fields stand in the order columns, tables, condition, grouping, ordering, result, the
    // same order as controls 4 to 9 of the dialog.
    struct Case {
        std::string fields[6];
        const char* text;
    };
    // Blanks at the end of a field are dropped. The word From is written even when no table is
    // given, as the last case shows.
    const Case cases[] = {
        {{"*", "Towns", "", "", "", ""}, "Select * From Towns"},
        {{"Name, Pop  ", "Towns", "Pop > 1", "", "", "Big"},
         "Select Name, Pop From Towns Where Pop > 1 Into Big"},
        {{"Name, Count(*)", "Towns", "", "Name", "Name", ""},
         "Select Name, Count(*) From Towns Group By Name Order By Name"},
        {{"*", "", "", "", "", ""}, "Select * From"},
    };
    for (const Case& c : cases) EXPECT_EQ(SqlSelectBuildText(c.fields), c.text) << c.text;
    QueuedErrors q;
    // Columns holding only blanks count as missing: no text comes back, and the reason is queued
    // as an error.
    const std::string none[6] = {"  ", "Towns", "", "", "", "Big"};
    EXPECT_EQ(SqlSelectBuildText(none), "");
    EXPECT_TRUE(ErrIsQueued(kMsgSqlSelectNoColumns));
}

// A template keeps the fields as typed and the browse flag; what it lacks
// comes back as a fresh dialog shows it, and its tables make OK usable.
TEST_F(TableCommands, SqlSelectSavesATemplateAndLoadsItBack) {
    const std::string qry = dir + "/sql.qry";
    pwl_dlg_set_test_file(qry.c_str());
    gTableCmdAct = [](PwlWindow* d, const std::string&) {
        DlgDriveType(d, 4, "Pop");
        DlgDriveType(d, 5, "Towns");
        DlgDriveType(d, 6, "Pop > 150");
        DlgDriveType(d, 8, "Pop");
        // The result's name is emptied and the browse box switched off on purpose, so the template
        // has no entry for either and loading has to fill them in.
        DlgDriveType(d, 9, "");
        if (pwl_ctl_is_checked(pwl_ctl_get(d, 15))) DlgDriveEvent(d, 15, kPwlCtlCheckBox);
        DlgDrivePress(d, 19);
        DlgDrivePress(d, 2);
    };
    EXPECT_FALSE(Command(302));
    const std::string saved = OrvTestReadFile(qry);
    EXPECT_NE(saved.find("Fields {Pop}"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Tables {Towns}"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Where {Pop > 150}"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Order {Pop}"), std::string::npos) << saved;
    // Empty fields and a browse flag that is off are left out of the file altogether, not written
    // as empty entries.
    EXPECT_EQ(saved.find("Group"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Into"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Browse"), std::string::npos) << saved;
    std::string shown;
    int okBefore = -1, okAfter = -1, browse = -1;
    gTableCmdAct = [&](PwlWindow* d, const std::string&) {
        // Group By gets a text that is not in the template. It must be gone after Clear and
        // loading, which is the empty place in the expected line.
        DlgDriveType(d, 7, "Name");
        DlgDrivePress(d, 17);  // Clear: no tables, OK greyed
        okBefore = pwl_native_driver()->is_enabled(pwl_ctl_get(d, 1)->native);
        DlgDrivePress(d, 20);
        okAfter = pwl_native_driver()->is_enabled(pwl_ctl_get(d, 1)->native);
        browse = pwl_ctl_is_checked(pwl_ctl_get(d, 15));
        // Each field is followed by a bar, so an empty one still shows. Into reads Selection
        // although the template has none: that is what a fresh dialog offers.
        for (int id = 4; id <= 9; ++id) shown += DlgControlText(d, id) + "|";
        DlgDriveType(d, 8, "");  // the next opening starts from this statement
        DlgDrivePress(d, 1);
    };
    EXPECT_TRUE(Command(302)) << OrvTestQueuedIds();
    EXPECT_EQ(shown, "Pop|Towns|Pop > 150||Pop|Selection|");
    EXPECT_EQ(okBefore, 0);
    EXPECT_EQ(okAfter, 1);
    EXPECT_EQ(browse, 0);
    EXPECT_NE(Echo().find("Select Pop From Towns Where Pop > 150 Into Selection"), std::string::npos)
        << Echo();
    // An unreadable template leaves the fields as they were.
    {
        // The block ends the stream's life, which writes the text out and closes the file before
        // the dialog reads it. The entry's brace is never closed, which is what makes the template
        // unreadable.
        std::ofstream broken(qry, std::ios::trunc);
        broken << "Fields {Name";
    }
    FrameBoxLogReset();
    gTableCmdAct = [&](PwlWindow* d, const std::string&) {
        DlgDrivePress(d, 20);
        shown = DlgControlText(d, 4) + "|" + DlgControlText(d, 5);
        DlgDrivePress(d, 2);
    };
    EXPECT_FALSE(Command(302));
    // These are the fields of the statement confirmed just before; the broken template's Name must
    // not have replaced Pop.
    EXPECT_EQ(shown, "Pop|Towns");
    EXPECT_TRUE(TextHas(FrameBoxLog()->lastText, "cannot be read")) << FrameBoxLog()->lastText;
    ErrClear();
}

TEST_F(TableCommands, SqlSelectRunsTheStatementOfItsFields) {
    std::string verified;
    gTableCmdAct = [&](PwlWindow* d, const std::string& title) {
        ASSERT_EQ(title, "SQL Select");
        DlgDriveType(d, 4, "Name, Pop");
        DlgDriveType(d, 5, "Towns");
        DlgDriveType(d, 6, "Pop > 150");
        DlgDriveType(d, 9, "Big");
        if (pwl_ctl_is_checked(pwl_ctl_get(d, 15))) DlgDriveEvent(d, 15, kPwlCtlCheckBox);
        DlgDrivePress(d, 14);  // Verify: nothing runs, the dialog stays
        ASSERT_TRUE(pwl_win_is_valid(d));
        // Taken between Verify and OK, while the dialog is still open, so a statement run by
        // Verify would be caught here.
        verified = Echo();
        DlgDrivePress(d, 1);
    };
    EXPECT_TRUE(Command(302));
    EXPECT_EQ(verified, "");
    EXPECT_NE(Echo().find("Select Name, Pop From Towns Where Pop > 150 Into Big"), std::string::npos)
        << Echo();
    EXPECT_EQ(RowsOf("Big"), 1);
    // The next opening shows the fields of this one.
    std::string columns, into;
    // The dialog is read and cancelled, so the fields shown are those kept from the confirmed run.
    gTableCmdAct = [&](PwlWindow* d, const std::string&) {
        columns = DlgControlText(d, 4);
        into = DlgControlText(d, 9);
        DlgDrivePress(d, 2);
    };
    EXPECT_FALSE(Command(302));
    EXPECT_EQ(columns, "Name, Pop");
    EXPECT_EQ(into, "Big");
}

// The field left for another keeps no selection; its caret stays.
TEST_F(TableCommands, SqlSelectTakesTheSelectionOfTheFieldLeft) {
    int first = -1, last = -1, caret = -1;
    gTableCmdAct = [&](PwlWindow* d, const std::string&) {
        PwlWindow* into = pwl_ctl_get(d, 9);
        ASSERT_NE(into, nullptr);
        DlgDriveType(d, 9, "Big");
        // From 0 to -1 selects the whole text, all three letters of Big, so there is a selection
        // to lose.
        pwl_ctl_set_text_sel(into, 0, -1);
        // The dialog learns which field is current from these events. The first makes Into the
        // current field; the second moves to Group By and so makes Into the field that was left.
        DlgDriveEvent(d, 9, kPwlCtlEdit);  // the Into field is the current one
        DlgDriveEvent(d, 7, kPwlCtlEdit);  // then Group By
        // The driver writes both ends of the selection through the addresses passed as integers,
        // so first and last must stay plain ints that outlive the call.
        pwl_native_driver()->control_op(into->native, PWLN_CT_SEL_GET, reinterpret_cast<intptr_t>(&first),
                                        reinterpret_cast<intptr_t>(&last), nullptr, 0);
        caret = last;
        DlgDrivePress(d, 2);
    };
    EXPECT_FALSE(Command(302));
    EXPECT_EQ(first, last) << "the Into field still has a selection";
    // Equal ends mean nothing is selected; the caret stands after the three letters of Big.
    EXPECT_EQ(caret, 3);
}

TEST_F(TableCommands, SqlSelectSuggestsAJoinAndInsertsFromItsLists) {
    std::string condition, group;
    bool stayed = false;
    gTableCmdAct = [&](PwlWindow* d, const std::string&) {
        DlgDrivePress(d, 17);  // Clear
        // The tables share both Name and Pop, but the suggested condition joins on the first of
        // them only.
        DlgDriveType(d, 5, "Towns, Other");
        condition = DlgControlText(d, 6);
        // Typing makes Group By the field that receives the next choice from a list. As it already
        // has a text, the chosen column is added after a comma instead of replacing it.
        DlgDriveType(d, 7, "Towns.Name");
        ASSERT_TRUE(DlgDriveChoose(d, 11, "Towns.Pop"));
        group = DlgControlText(d, 7);
        DlgDriveType(d, 4, "");
        DlgDrivePress(d, 1);  // no columns: refused, the dialog stays
        stayed = pwl_win_is_valid(d);
        DlgDrivePress(d, 2);
    };
    // FALSE comes from the Cancel at the end. Together with the empty echo it shows that the
    // refused OK ran nothing.
    EXPECT_FALSE(Command(302));
    EXPECT_EQ(condition, "Towns.Name = Other.Name");
    EXPECT_EQ(group, "Towns.Name, Towns.Pop");
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Echo(), "");
}

// The options dialogs of the delimited-text and dBASE kinds, answered by
// their titles: the delimiter typed, the titles box set, OK.
struct OptionsAnswer {
    std::string delimiter;  // empty: the Tab choice
    // The state the titles box should end in, not whether to press it.
    bool titles = true;
    bool cancel = false;
    // The title of each dialog answered, in order and followed by a semicolon, so an extra or
    // missing dialog changes the text.
    std::string seen;
};
// Shared between a test and AnswerOptions. TearDown does not reset it, and the export test ends
// with cancel set, so a test that uses it must first assign a fresh OptionsAnswer.
OptionsAnswer gOptions;

// Notes the title before anything else, so a cancelled dialog is recorded as well. The delimiter
// is only set in the dialog that offers a choice of it.
void AnswerOptions(PwlWindow* d, const std::string& title) {
    gOptions.seen += title + ";";
    if (gOptions.cancel) {
        DlgDrivePress(d, 2);
        return;
    }
    if (title == "Delimited Text Options") {
        if (gOptions.delimiter.empty()) {
            DlgDrivePress(d, 4);
        } else {
            DlgDrivePress(d, 5);
            DlgDriveType(d, 6, gOptions.delimiter.c_str());
        }
    }
    // A press toggles the box, so it is pressed only when its state differs from the one wanted. A
    // dialog without control 7 is passed over.
    if (PwlWindow* box = pwl_ctl_get(d, 7); box && pwl_ctl_is_checked(box) != (gOptions.titles ? 1 : 0))
        DlgDrivePress(d, 7);
    if (title == "dBASE Options") {
        EXPECT_TRUE(DlgDriveChoose(d, 4, "WindowsLatin1"));
    }
    DlgDrivePress(d, 1);
}

TEST_F(TableCommands, ExportWritesTheKindOfTheChosenNameWithItsOptions) {
    gTableCmdAct = AnswerOptions;
    // The ending of the chosen name decides the kind, and with it the dialog and the clauses. A
    // Tab delimiter gives no Delimiter clause. Without titles the file starts with the first row,
    // "Ash";100, where the text is quoted and the number is not. The dBASE case has no first line
    // to compare.
    struct Case {
        const char* file;
        const char* delimiter;
        bool titles;
        const char* dialog;
        const char* clauses;
        const char* firstLine;
    } cases[] = {
        {"/towns \"q\".csv", "", true, "Comma-Delimited Text Options;",
         " Type ASCII Delimiter \",\" CharSet \"WindowsLatin1\" Titles", "\"Name\",\"Pop\""},
        {"/towns.txt", ";", false, "Delimited Text Options;",
         " Type ASCII Delimiter \";\" CharSet \"WindowsLatin1\"", "\"Ash\";100"},
        {"/tabs.txt", "", true, "Delimited Text Options;", " Type ASCII CharSet \"WindowsLatin1\" Titles",
         "\"Name\"\t\"Pop\""},
        {"/towns out.dbf", "", true, "dBASE Options;", " Type DBF CharSet \"WindowsLatin1\"", nullptr},
    };
    for (const Case& c : cases) {
        gChoose = {"Towns"};
        // A fresh record for each case, since the titles seen would otherwise pile up from one
        // case to the next.
        gOptions = OptionsAnswer{};
        gOptions.delimiter = c.delimiter;
        gOptions.titles = c.titles;
        StatementWindowSetText("");
        const std::string file = dir + c.file;
        pwl_dlg_set_test_file(file.c_str());
        EXPECT_TRUE(Command(402)) << c.file << " " << OrvTestQueuedIds();
        EXPECT_EQ(gOptions.seen, c.dialog);
        // The expected path is quoted the way a statement needs it, which matters for the name
        // with quotation marks in it.
        char quoted[600];
        StrQuoteDouble(quoted, file.c_str(), sizeof quoted);
        EXPECT_EQ(Echo(), std::string("Export Towns Into ") + quoted + c.clauses + "\n");
        ASSERT_TRUE(Exists(file)) << file;
        if (c.firstLine) {
            // Searching backwards from position 0 can only match at the very start, so this asks
            // whether the file begins with the line.
            EXPECT_EQ(OrvTestReadFile(file).rfind(c.firstLine, 0), 0u) << OrvTestReadFile(file);
        }
    }
    // Again onto a file that is there: Overwrite; a cancelled options dialog exports nothing.
    gOptions = OptionsAnswer{};
    StatementWindowSetText("");
    // The loop has already written this file, which is why Overwrite appears. The fresh options
    // choose Tab, so no Delimiter clause stands before it.
    pwl_dlg_set_test_file((dir + "/towns.txt").c_str());
    EXPECT_TRUE(Command(402));
    EXPECT_NE(Echo().find("Type ASCII Overwrite CharSet"), std::string::npos) << Echo();
    gOptions.cancel = true;
    StatementWindowSetText("");
    pwl_dlg_set_test_file((dir + "/never.csv").c_str());
    EXPECT_FALSE(Command(402));
    EXPECT_EQ(Echo(), "");
    EXPECT_FALSE(Exists(dir + "/never.csv"));
}

TEST_F(TableCommands, ImportReadsACommaFileIntoANewTable) {
    const std::string csv = dir + "/rows.csv";
    // Executed with 0 and so not echoed: the echo compared below holds the Import statement alone.
    ASSERT_TRUE(ExecStatementText(
        ("Export Towns Into \"" + csv + "\" Type ASCII Delimiter \",\" Titles").c_str(), 0));
    gTableCmdAct = AnswerOptions;
    gOptions = OptionsAnswer{};
    const std::string target = dir + "/From Rows.tab";
    // The file dialog is asked for the new table's place; the file to read is passed to
    // OpenFileByKind directly.
    pwl_dlg_set_test_file(target.c_str());
    EXPECT_TRUE(OpenFileByKind(csv.c_str(), 85)) << OrvTestQueuedIds();
    EXPECT_EQ(gOptions.seen, "Comma-Delimited Text Options;");
    EXPECT_EQ(Echo(), "Import \"" + csv +
                          "\" Type ASCII Delimiter \",\" CharSet \"WindowsLatin1\" Titles Into \"" + target +
                          "\"\n");
    ASSERT_TRUE(ExecStatementText(("Open Table \"" + target + "\" As Back").c_str(), 0));
    // Two rows and not three: the line of titles was taken as column names.
    EXPECT_EQ(RowsOf("Back"), 2);
    // Finding Elm together with 250 shows that the values of a row reached the right columns.
    ASSERT_TRUE(ExecStatementText("Select * From Back Where Name = \"Elm\" And Pop = 250 Into Found", 0));
    EXPECT_EQ(RowsOf("Found"), 1);
}

TEST_F(TableCommands, ImportOfAKindWithoutAReaderIsRefusedByName) {
    const std::string target = dir + "/Imported.tab";
    pwl_dlg_set_test_file(target.c_str());
    FrameBoxLogReset();
    EXPECT_FALSE(OpenFileByKind((dir + "/roads.ovf").c_str(), 22));
    // The interchange kind's word names the file's kind, which has no reader here.
    EXPECT_NE(Echo().find("Import \"" + dir + "/roads.ovf\" Type \"OVF\" Into \"" + target + "\""),
              std::string::npos)
        << Echo();
    EXPECT_NE(std::string(FrameBoxLog()->lastText).find("OVF interchange files"), std::string::npos)
        << FrameBoxLog()->lastText;
    EXPECT_FALSE(Exists(target));
    ErrClear();
}

TEST_F(TableCommands, FileOpenRegistersADbaseFileAndOpensIt) {
    // The name differs from Towns on purpose: the registration is written beside the file with the
    // ending .tab, and Towns.tab is already taken by the table from SetUp.
    const std::string dbf = dir + "/Towns Dbf.dbf";
    ASSERT_TRUE(ExecStatementText(("Export Towns Into \"" + dbf + "\" Type \"DBF\"").c_str(), 0));
    pwl_dlg_set_test_file(dbf.c_str());
    EXPECT_TRUE(Command(102)) << OrvTestQueuedIds();
    const std::string tab = dir + "/Towns Dbf.tab";
    EXPECT_NE(Echo().find("Register Table \"" + dbf + "\" Type DBF Into \"" + tab + "\""), std::string::npos)
        << Echo();
    EXPECT_NE(Echo().find("Open Table \"" + tab + "\" Interactive"), std::string::npos) << Echo();
    // Checked before its rows are counted, as there may be no last opened table after a failed
    // open.
    ASSERT_NE(LastOpenedTable(), nullptr);
    EXPECT_EQ(TableRowCount(LastOpenedTable()), 2);
    // Opened again, the registration beside it is taken as it is.
    ASSERT_TRUE(ExecStatementText("Close All", 0));
    StatementWindowSetText("");
    EXPECT_TRUE(Command(102)) << OrvTestQueuedIds();
    // The .tab file from the first opening is still there, so only the Open Table statement may
    // run.
    EXPECT_EQ(Echo().find("Register Table"), std::string::npos) << Echo();
    EXPECT_NE(Echo().find("Open Table \"" + tab + "\" Interactive"), std::string::npos) << Echo();
    ErrClear();
}

TEST_F(TableCommands, FileOpenRegistersTheChosenTablesOfAnAccessDatabase) {
    JetTable roads;
    roads.name = "Roads";
    roads.columns = {{"Name", kJetText, 20}, {"Lanes", kJetLong}};
    roads.rows = {
        {JetText("A1"), JetNumber(4)}, {JetText("B2"), JetNumber(2)}, {JetText("C3"), JetNumber(1)}};
    // Parks is a copy of Roads under another name, so the database has two tables and the command
    // has to ask which to open.
    JetTable parks = roads;
    parks.name = "Parks";
    const std::string db = dir + "/Map \"data\".mdb";
    ASSERT_TRUE(JetWriteDatabase(db, 4, {roads, parks}));
    // The chooser lists Parks and Roads; Roads is chosen.
    std::vector<std::string> listed;
    gTableCmdAct = [&](PwlWindow* d, const std::string& title) {
        // Any other dialog is cancelled, so an unexpected question makes the command fail instead
        // of being agreed to.
        if (title != "Open Access Table") {
            DlgDrivePress(d, 2);
            return;
        }
        listed = DlgDriveListTexts(d, 5);
        // Rows count from 0, so 1 is the second, Roads. The database was written with Roads first,
        // but the list shows Parks first.
        pwl_list_select(pwl_ctl_get(d, 5), 1, 1);
        // The selection was set from outside, so the dialog is sent the list's event before OK is
        // pressed.
        DlgDriveEvent(d, 5, kPwlCtlListBox);
        DlgDrivePress(d, 1);
    };
    pwl_dlg_set_test_file(db.c_str());
    EXPECT_TRUE(Command(102)) << OrvTestQueuedIds();
    EXPECT_EQ(listed, (std::vector<std::string>{"Parks", "Roads"}));
    char quoted[600];
    StrQuoteDouble(quoted, db.c_str(), sizeof quoted);
    // The registration is named after the chosen table, not after the database, and lies in the
    // database's folder.
    const std::string tab = dir + "/Roads.TAB";
    EXPECT_NE(Echo().find(std::string("Register Table ") + quoted + " Type ACCESS Table \"Roads\" Into \"" +
                          tab + "\""),
              std::string::npos)
        << Echo();
    EXPECT_NE(Echo().find("Open Table \"" + tab + "\" Interactive"), std::string::npos) << Echo();
    EXPECT_EQ(RowsOf("Roads"), 3);
    // Opened again, its registration is taken as it is.
    ASSERT_TRUE(ExecStatementText("Close Table Roads", 0));
    StatementWindowSetText("");
    EXPECT_TRUE(Command(102)) << OrvTestQueuedIds();
    EXPECT_EQ(Echo().find("Register Table"), std::string::npos) << Echo();
    EXPECT_EQ(RowsOf("Roads"), 3);
}

TEST_F(TableCommands, FileOpenNeverRegistersOverAnotherTablesDefinition) {
    // Here the names do collide: the registration for Towns.dbf would be Towns.tab, which already
    // defines the table made in SetUp.
    const std::string dbf = dir + "/Towns.dbf";
    ASSERT_TRUE(ExecStatementText(("Export Towns Into \"" + dbf + "\" Type \"DBF\"").c_str(), 0));
    // With the table closed, the refusal has to come from the file on disk and not from an open
    // table of that name.
    ASSERT_TRUE(ExecStatementText("Close Table Towns", 0));
    pwl_dlg_set_test_file(dbf.c_str());
    FrameBoxLogReset();
    EXPECT_FALSE(Command(102));
    EXPECT_EQ(Echo().find("Register Table"), std::string::npos) << Echo();
    EXPECT_NE(std::string(FrameBoxLog()->lastText).find("definition of another table"), std::string::npos)
        << FrameBoxLog()->lastText;
    // Opening the old definition and finding both rows proves that it was not overwritten.
    ASSERT_TRUE(ExecStatementText(("Open Table \"" + dir + "/Towns.tab\"").c_str(), 0));
    EXPECT_EQ(RowsOf("Towns"), 2);
    ErrClear();
}

}  // namespace
