// Table > Maintenance > Table Structure and File > New Table driven through
// their dialogs as a user would: the column list edited, the check cell of an
// index mark clicked, and the exact statements they run read back from the
// statement window's echo.
#include "commands/tablestruct.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "commands/dlgvalues.h"
#include "commands/ownerlist.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/strings.h"
#include "core/utils.h"
#include "docwins/browser.h"
#include "frame/stmtwin.h"
#include "kestrel/runtext.h"
#include "pwlwin/src/pwl_winstate.h"
#include "tables/tablerec.h"
#include "tests/commands/dlgdrive.h"
#include "tests/frame/frame_support.h"
#include "tests/support/testsupport.h"

namespace {

// The step for the dialog now open, given its window and title. Tests set it before they send a
// command, and TearDown clears it.
std::function<void(PwlWindow*, const std::string&)> gStructAct;
std::vector<std::string> gStructTitles;
// Name the driver picks in Choose Table; when it is empty the driver presses button 2 instead of
// 1.
std::string gStructChoose;

// Plays the user for the dialogs the commands open. It deals with Choose Table itself, and passes
// other titles to gStructAct when one is set.
void StructDriver(PwlWindow* dialog, void*) {
    const std::string title = DlgDriveTitle(dialog);
    gStructTitles.push_back(title);
    if (title == "Choose Table") {
        // The count is read only when the list control exists, so a dialog without it still gets
        // its button pressed.
        PwlWindow* list = pwl_ctl_get(dialog, 4);
        for (int i = 0; list && i < pwl_list_count(list); ++i) {
            char item[64] = "";
            pwl_list_get_text(list, i, item, sizeof item);
            // Each row is set or cleared explicitly, so a selection the dialog began with does not
            // survive beside the wanted one.
            pwl_list_select(list, i, gStructChoose == item ? 1 : 0);
        }
        DlgDrivePress(dialog, gStructChoose.empty() ? 2 : 1);
        return;
    }
    if (gStructAct) gStructAct(dialog, title);
}

// Sends a menu command by number. The driver works the dialogs during this call, so the echo and
// tables can be checked as soon as it returns.
Flag16 StructCommand(int number) {
    CommandRecord record{number, 0};
    return DispatchCommand(&record);
}

// The structure dialog as a user works it.
struct StructDialog {
    PwlWindow* d;
    PwlWindow* List() const { return pwl_ctl_get(d, 4); }
    // Selecting a row in code is followed by the list's own event, so that the dialog handles it
    // like a user's choice and the fields can then be read or typed for that row.
    void Choose(int row) const {
        pwl_list_select(List(), row, 1);
        DlgDriveEvent(d, 4, kPwlCtlListBox);
    }
    // Reads the list back as plain text. Each item holds the state of its check cell along with
    // its text, so it is parsed first; the indexed Pop row comes out as "[x] Pop", padding, a tab
    // and "Integer".
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < pwl_list_count(List()); ++i) {
            char item[160] = "";
            pwl_list_get_text(List(), i, item, sizeof item);
            std::string text;
            OwnerListCell cell{};
            OwnerListParseItem(item, &cell, 1, &text);
            rows.push_back(std::string(cell.checked == 1 ? "[x] " : "[ ] ") + text);
        }
        return rows;
    }
    // A click on the index mark of a row, as the mouse gives it.
    void ClickIndexMark(int row) const {
        // ASSERT_NE returns from the function on failure, which is why this helper returns void;
        // without a layout there is no box to aim at.
        const OwnerListLayout* l = OwnerListLayoutOf(List());
        ASSERT_NE(l, nullptr);
        OwnerListBox b = OwnerListCellBox(*l, row, 0);
        // Packs the middle of the cell as a mouse message does, x in the low 16 bits and y above
        // them. A box from 4 to 14 across and 20 to 30 down gives 9 | (25 << 16), or 1638409.
        const intptr_t lp = ((b.left + b.right) / 2) | (((b.top + b.bottom) / 2) << 16);
        // A click takes both the press and the release. When the window procedure answers 0, the
        // same message is handed straight to the list's input routine.
        for (std::uint32_t msg : {PWLM_LBUTTONDOWN, PWLM_LBUTTONUP})
            if (pwl_win_proc(List()->native, msg, 0, lp) == 0) pwl_list_native_input(List(), msg, lp);
        // Lets queued work run now, so the next step or a following click starts from the updated
        // mark.
        pwl_app_process_pending();
    }
    void Type(int id, const char* text) const { DlgDriveType(d, id, text); }
    void Press(int id) const { DlgDrivePress(d, id); }
    // An unknown type name fails the test here, by name, but the steps after it still run.
    void ChooseType(const char* name) const { EXPECT_TRUE(DlgDriveChoose(d, 12, name)) << name; }
    std::string Field(int id) const {
        char text[64] = "";
        pwl_win_get_title(pwl_ctl_get(d, id), text, sizeof text);
        return text;
    }
};

// Gives each test an open Towns table with three columns, one row and an index on Pop, plus a
// table named Other. Tests act through Restructure or StructCommand and then compare Echo with the
// expected statements.
struct TableStructure : ::testing::Test {
    FrameRun* run = nullptr;
    std::string dir;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        CommandsStart();
        pwl_dlg_set_test_driver(StructDriver, nullptr);
        ErrClear();
        dir = OrvTestFolder("tablestruct");
        ExecStatementText("Close All", 0);
        ASSERT_TRUE(ExecStatementText(
            ("Create Table Towns (Name Char(10), Pop Integer, Area Float) File \"" + dir + "/Towns.tab\"")
                .c_str(),
            0));
        // The Area of 1.5 matters later: the Pick Fields test doubles it and expects to read 3.
        ASSERT_TRUE(ExecStatementText("Insert Into Towns (Name, Pop, Area) Values (\"Ash\", 100, 1.5)", 0));
        ASSERT_TRUE(ExecStatementText("Commit Table Towns", 0));
        // Makes row 1 of the dialog start with its index mark checked, which the index cases rely
        // on.
        ASSERT_TRUE(ExecStatementText("Create Index On Towns (Pop)", 0));
        ASSERT_TRUE(ExecStatementText(
            ("Create Table Other (Code Char(4)) File \"" + dir + "/Other.tab\"").c_str(), 0));
        ASSERT_NE(StatementWindowEnsure(), nullptr);
        // Emptied after the tables are built, so that Echo starts blank for the test.
        StatementWindowSetText("");
        gStructChoose = "Towns";
        gStructTitles.clear();
    }
    void TearDown() override {
        // The driver goes first, so closing the tables cannot call an action whose captured locals
        // have already ended. The frame is deleted last, after the commands have stopped.
        pwl_dlg_set_test_driver(nullptr, nullptr);
        pwl_dlg_set_test_file(nullptr);
        gStructAct = nullptr;
        ExecStatementText("Close All", 0);
        CommandsStop();
        ErrClear();
        delete run;
    }
    std::string Echo() const { return StatementWindowText(); }
    // Runs Table Structure with the dialog worked by `work`, then OK.
    Flag16 Restructure(const std::function<void(const StructDialog&)>& work, int button = 1) {
        // Captures work and button by reference, which holds because the dialogs run before
        // StructCommand returns. A test that opens more dialogs afterwards must set its own action
        // first.
        gStructAct = [&](PwlWindow* d, const std::string& title) {
            // Other dialogs are answered so that the command can go on: button 4 if the dialog has
            // a control 4, otherwise button 1.
            if (title != "Modify Table Structure") {
                // A question's first button (OK).
                DlgDrivePress(d, pwl_ctl_get(d, 4) ? 4 : 1);
                return;
            }
            StructDialog s{d};
            work(s);
            s.Press(button);
        };
        return StructCommand(404);
    }
};

TEST_F(TableStructure, TheDialogShowsTheColumnsWithTheirIndexMarks) {
    std::vector<std::string> rows;
    std::string name, width;
    Restructure(
        [&](const StructDialog& s) {
            rows = s.Rows();
            s.Choose(0);
            name = s.Field(11);
            width = s.Field(14);
        },
        2);
    EXPECT_EQ(rows,
              (std::vector<std::string>{"[ ] Name             \tCharacter(10)",
                                        "[x] Pop              \tInteger", "[ ] Area             \tFloat"}));
    EXPECT_EQ(name, "Name");
    EXPECT_EQ(width, "10");
    // Cancelled: nothing runs.
    EXPECT_EQ(Echo(), "");
}

// Column edits are gathered into one Alter Table, and index statements follow on lines of their
// own. Changing only index marks gives no Alter Table, and edits that cancel out give no text at
// all.
TEST_F(TableStructure, EditsBecomeOneAlterTableAndTheIndexStatements) {
    struct Case {
        const char* what;
        std::function<void(const StructDialog&)> work;
        const char* echo;
    } cases[] = {
        {"rename and widen",
         [](const StructDialog& s) {
             // The rename comes first in the statement, so the modify clause after it already uses
             // the new name Town.
             s.Choose(0);
             s.Type(11, "Town");
             s.Type(14, "20");
         },
         "Alter Table \"Towns\" ( rename Name Town modify Town Char(20) ) Interactive\n"},
        {"the last column to the top",
         [](const StructDialog& s) {
             s.Choose(2);
             // Each press moves the chosen row up one place and the choice moves with it: Area
             // goes from row 2 to 1 to 0, giving the order Area,Name,Pop.
             s.Press(19);
             s.Press(19);
         },
         "Alter Table \"Towns\" ( order Area,Name,Pop) Interactive\n"},
        {"drop, add, retype",
         [](const StructDialog& s) {
             s.Choose(2);
             s.Press(8);
             // A column added while Pop is chosen starts as Pop's type.
             s.Press(17);
             s.Type(11, "Note");
             s.ChooseType("Character");
             s.Type(14, "8");
             // The indexed Pop retyped keeps its width; its index is made again.
             s.Choose(1);
             // With Area dropped and Note added at the end, Pop is still row 1. Its integer width
             // of 4 carries over with no decimals, hence Decimal(4,0).
             s.ChooseType("Decimal");
         },
         "Alter Table \"Towns\" ( drop Area add Note Char(8) modify Pop Decimal(4,0) ) Interactive\ndrop "
         "index "
         "Towns (Pop)\nCreate Index On Towns (Pop)\n"},
        {"index marks alone: one made, one dropped",
         [](const StructDialog& s) {
             s.Choose(0);
             // Name had no index, so its click leads to a create; Pop had one, so the click below
             // leads to a drop.
             s.ClickIndexMark(0);
             s.Choose(1);
             s.ClickIndexMark(1);
         },
         "Create Index On Towns (Name)\ndrop index Towns (Pop)\n"},
        {"an index mark clicked twice",
         [](const StructDialog& s) {
             s.Choose(1);
             // The mark goes off and on again. The end state equals the starting one, so no index
             // statement is due.
             s.ClickIndexMark(1);
             s.ClickIndexMark(1);
         },
         ""},
        {"an indexed column renamed",
         [](const StructDialog& s) {
             s.Choose(1);
             // The Alter Table runs before the index statements, so both the drop and the create
             // must name the column People.
             s.Type(11, "People");
         },
         "Alter Table \"Towns\" ( rename Pop People ) Interactive\ndrop index Towns (People)\nCreate Index "
         "On "
         "Towns (People)\n"},
    };
    for (const Case& c : cases) {
        ExecStatementText("Close All", 0);
        ASSERT_TRUE(ExecStatementText(("Open Table \"" + dir + "/Towns.tab\"").c_str(), 0));
        ExecStatementText(("Open Table \"" + dir + "/Other.tab\"").c_str(), 0);
        // Cleared after the tables are reopened, leaving just what the dialog runs to compare.
        StatementWindowSetText("");
        // A failed expectation does not leave the loop, so the table is still rebuilt and the
        // remaining cases run.
        EXPECT_TRUE(Restructure(c.work)) << c.what << " " << OrvTestQueuedIds();
        EXPECT_EQ(Echo(), c.echo) << c.what;
        // Put the table back as it was for the next case.
        ExecStatementText("Close All", 0);
        ASSERT_TRUE(ExecStatementText(
            ("Create Table Towns (Name Char(10), Pop Integer, Area Float) File \"" + dir + "/Towns.tab\"")
                .c_str(),
            0));
        ASSERT_TRUE(ExecStatementText("Create Index On Towns (Pop)", 0));
    }
}

// Follows one column through its limits. Width 40 is fine for Character, but turning it into
// Decimal cuts it to 20 with 0 decimals; 18 decimals become 16, and 19 with 16 is accepted as
// typed.
TEST_F(TableStructure, TheFieldsKeepWidthsAndDecimalsWithinTheirLimits) {
    std::vector<std::string> seen;
    // Starts the message log afresh, so the text checked at the end comes from this dialog.
    FrameBoxLogReset();
    Restructure(
        [&](const StructDialog& s) {
            s.Choose(0);
            s.Type(14, "40");
            s.ChooseType("Decimal");
            seen.push_back(s.Field(14) + "," + s.Field(16));
            s.Type(16, "18");
            seen.push_back(s.Field(16));
            s.Type(14, "19");
            s.Type(16, "16");
            seen.push_back(s.Field(14) + "," + s.Field(16));
            // Too wide for a decimal column: the maximum is shown and the entry refused.
            s.Type(14, "30");
            seen.push_back(s.Field(14));
            // The last old column cannot go.
            s.Choose(2);
            // Rows are dropped from the bottom up, so the lower row numbers stay right. The third
            // drop is refused with a message, leaving one row.
            s.Press(8);
            s.Choose(1);
            s.Press(8);
            s.Choose(0);
            s.Press(8);
            seen.push_back(std::to_string(pwl_list_count(s.List())));
        },
        2);
    EXPECT_EQ(seen, (std::vector<std::string>{"20,0", "16", "19,16", "20", "1"}));
    EXPECT_NE(std::string(FrameBoxLog()->lastText).find("last column"), std::string::npos)
        << FrameBoxLog()->lastText;
}

// The file name holds a space and quotation marks on purpose. In the table name each becomes an
// underscore, so New "T" turns into New__T_, while the statement must keep the real path in quoted
// form.
TEST_F(TableStructure, NewTableMakesTheTableOfTheColumnsGiven) {
    const std::string file = dir + "/New \"T\".tab";
    pwl_dlg_set_test_file(file.c_str());
    gStructAct = [&](PwlWindow* d, const std::string& title) {
        if (title == "New Table") {
            // No window to show it in (the browser is the desktop's); a new structure.
            if (pwl_ctl_is_checked(pwl_ctl_get(d, 4))) DlgDrivePress(d, 4);
            // A press toggles a check box, so it is pressed only when it is on; otherwise the
            // press would turn it on.
            if (pwl_ctl_is_checked(pwl_ctl_get(d, 5))) DlgDrivePress(d, 5);
            DlgDrivePress(d, 7);
            DlgDrivePress(d, 1);
            return;
        }
        if (title == "New Table Structure") {
            StructDialog s{d};
            s.Press(17);
            s.Type(11, "Town");
            s.Type(14, "12");
            s.Press(17);
            s.Type(11, "Pop");
            // The second column starts with the first one's type, Character, so it has to be
            // changed before the result can read "Pop Integer".
            s.ChooseType("Integer");
            s.ClickIndexMark(1);
            s.Press(1);
            return;
        }
        DlgDrivePress(d, 1);
    };
    EXPECT_TRUE(StructCommand(101)) << OrvTestQueuedIds();
    char quoted[600];
    StrQuoteDouble(quoted, file.c_str(), sizeof quoted);
    EXPECT_EQ(Echo(), std::string("Create Table New__T_ (Town Char(12),Pop Integer) file ") + quoted +
                          " TYPE NATIVE\nCreate Index On New__T_ (Pop)\n");
    TableRec* t = nullptr;
    // Looks the table up as well as reading the echo, which shows that the statement really ran
    // and left the table open.
    ASSERT_TRUE(FindTableByName("New__T_", nullptr, &t) && t);
    EXPECT_EQ(t->columnCount, 2);
}

}  // namespace

namespace {

// Checks the clause text alone, without a frame or open tables. A null spec leaves out the
// optional parts, and kinds 3 and 67 give an empty clause.
TEST(CreateTableText, TheTypeClauseOfEachFileKind) {
    TableTypeSpec text;
    // The delimiter is written as its character code, so a tab appears as 9.
    text.delimiter = '\t';
    text.titles = 1;
    text.charset = 10;
    TableTypeSpec sheet;
    sheet.titles = 1;
    sheet.tableName = "A1:D20";
    TableTypeSpec access3, access4;
    // The stored number is not the one written: 4 comes out as Version 3.0 and 8 as Version 4.0.
    // This spec sets no database path, so no Database part appears.
    access3.accessVersion = 4;
    access3.tableName = "Roads";
    access4.accessVersion = 8;
    // Quotation marks inside the path must be doubled in the clause, or the quoted text would end
    // early.
    access4.databasePath = "/data/a \"b\".mdb";
    TableTypeSpec native;
    native.charset = 10;
    struct Case {
        int kind;
        const TableTypeSpec* spec;
        const char* clause;
    } cases[] = {
        {1, nullptr, " TYPE NATIVE"},
        {2, nullptr, " TYPE NATIVE Version 100"},
        {17, &native, " TYPE NATIVE Charset \"WindowsLatin1\""},
        {18, &native, " TYPE DBF Charset \"WindowsLatin1\""},
        {4, &text, " TYPE ASCII Delimiter 9 Titles Charset \"WindowsLatin1\""},
        {20, &sheet, " TYPE WKS Titles  Range \"A1:D20\""},
        {21, nullptr, " TYPE XLS"},
        {63, &access3, " Type ACCESS Version 3.0 Table \"Roads\""},
        {63, &access4, " Type ACCESS Database \"/data/a \"\"b\"\".mdb\" Version 4.0"},
        {3, &text, ""},
        {67, nullptr, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        CreateTableClauseText(&out, c.kind, c.spec);
        EXPECT_EQ(out, c.clause) << c.kind;
    }
    // The first column keeps its default type, which is written as Char. Width shows for Char and
    // Decimal but not for Date, and the text ends with the closing bracket, so the caller supplies
    // just the opening one.
    ColumnList list(3);
    StrCopyBounded(list[0].name, "Name", sizeof list[0].name);
    list[0].width = 12;
    StrCopyBounded(list[1].name, "Rate", sizeof list[1].name);
    list[1].type = 2;
    list[1].width = 8;
    list[1].decimals = 2;
    StrCopyBounded(list[2].name, "Day", sizeof list[2].name);
    list[2].type = 5;
    std::string columns;
    ColumnListText(&columns, list);
    EXPECT_EQ(columns, "Name Char(12),Rate Decimal(8,2),Day Date)");
}

}  // namespace

namespace {

// Browse > Pick Fields over a browser of Towns.
struct PickFields : TableStructure {
    PwlWindow* window = nullptr;
    // Belongs to the browser code, not to the fixture; it is used until Close All in TearDown.
    BrowserRec* rec = nullptr;
    void SetUp() override {
        TableStructure::SetUp();
        BrowserStart();
        ASSERT_TRUE(ExecStatementText("Browse * From Towns", 0)) << OrvTestQueuedIds();
        rec = BrowserFront(&window);
        ASSERT_NE(rec, nullptr);
    }
    void TearDown() override {
        // The browser is closed while its module is still running, then the module stops, and the
        // base fixture takes down the rest.
        ExecStatementText("Close All", 0);
        BrowserStop();
        TableStructure::TearDown();
    }
    // Reads the live record on each call, so it shows the columns as the last command left them.
    std::vector<std::string> Columns() const {
        std::vector<std::string> names;
        for (int i = 0; i < rec->columnCount; ++i) names.push_back(rec->columns[i].name);
        return names;
    }
};

TEST_F(PickFields, TheChosenNamesExpressionsAndOrderBecomeTheBrowsersColumns) {
    std::vector<std::string> listed, shownFirst;
    int refused = 0;
    gStructAct = [&](PwlWindow* d, const std::string& title) {
        if (title != "Pick Fields") {
            DlgDrivePress(d, 1);
            return;
        }
        listed = DlgDriveListTexts(d, 5);
        PwlWindow* chosen = pwl_ctl_get(d, 5);
        PwlWindow* source = pwl_ctl_get(d, 4);
        // Controls 11 and 12 show the name and the expression of the chosen row; for an untouched
        // column both are the column's own name.
        shownFirst = {DlgControlText(d, 11), DlgControlText(d, 12)};
        // Pop and Area go; Area comes back, named and doubled, and moves to the top.
        pwl_list_select(chosen, -1, 0);
        pwl_list_select(chosen, 1, 1);
        pwl_list_select(chosen, 2, 1);
        DlgDriveEvent(d, 5, kPwlCtlListBox);
        DlgDrivePress(d, 7);
        // Finds Area by its text, so the test does not depend on the order of the source list.
        for (int i = 0; i < pwl_list_count(source); ++i) {
            char text[64] = "";
            pwl_list_get_text(source, i, text, sizeof text);
            pwl_list_select(source, i, std::string(text) == "Area" ? 1 : 0);
        }
        DlgDriveEvent(d, 4, kPwlCtlListBox);
        DlgDrivePress(d, 6);
        DlgDriveType(d, 11, "Twice");
        // A wrong expression keeps the dialog on its row.
        DlgDriveType(d, 12, "Area * Nowhere");
        DlgDrivePress(d, 1);
        // A dialog whose window is still valid after OK has refused the entry; that is noted here,
        // since it can't be seen once the dialog closes.
        refused = pwl_win_is_valid(d) ? 1 : 0;
        DlgDriveType(d, 12, "Area * 2");
        // Area was added below Name, so one move up puts it first and the browser ends with Twice,
        // Name.
        DlgDrivePress(d, 8);
        DlgDrivePress(d, 1);
    };
    EXPECT_TRUE(StructCommand(704)) << OrvTestQueuedIds();
    EXPECT_EQ(listed, (std::vector<std::string>{"Name", "Pop", "Area"}));
    EXPECT_EQ(shownFirst, (std::vector<std::string>{"Name", "Name"}));
    EXPECT_EQ(refused, 1);  // the wrong expression kept the dialog open
    EXPECT_EQ(Columns(), (std::vector<std::string>{"Twice", "Name"}));
    char text[32] = {};
    // Row 1, column 0 is now Twice for the single Towns row: 1.5 * 2 reads as 3, so the expression
    // is evaluated and not just stored.
    BrowserCellText(rec, 1, 0, text, sizeof text);
    EXPECT_STREQ(text, "3");
    // Cancel changes nothing.
    gStructAct = [](PwlWindow* d, const std::string&) {
        // A column is removed before the cancel, so there is a real change for it to discard.
        DlgDrivePress(d, 7);
        DlgDrivePress(d, 2);
    };
    EXPECT_FALSE(StructCommand(704));
    EXPECT_EQ(Columns(), (std::vector<std::string>{"Twice", "Name"}));
}

}  // namespace
