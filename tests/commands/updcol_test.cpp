// The Update Column dialog driven as a user would: one table gives an Update
// statement, two tables an Add Column statement through the guessed join,
// Cancel runs nothing. The statements are read back from the statement
// window's echo.
#include "commands/updcol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "commands/layerlists.h"
#include "commands/tablefacts.h"
#include "core/errors.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/stmtwin.h"
#include "frame/winreg.h"
#include "kestrel/runtext.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "pwlwin/src/pwl_ctl.h"
#include "res/msgids.h"
#include "tables/tablerec.h"
#include "tests/commands/dlgdrive.h"
#include "tests/frame/frame_support.h"
#include "tests/support/testsupport.h"

namespace {

// Each test stores its user's moves here before it opens a dialog, and UpdColDriver plays them on
// the dialog while the command is still running. The lambdas capture locals of the test by
// reference, so whatever they read from the controls is left in those locals and checked once the
// command has returned.
std::function<void(PwlWindow*)> gUpdColAct;
void UpdColDriver(PwlWindow* dialog, void*) {
    // Calling an empty std::function throws, so a dialog that opens while no act is set is simply
    // left alone.
    if (gUpdColAct) gUpdColAct(dialog);
}

// Two tables, Towns and Counties, are made afresh for each test. FrameRun comes first and is
// deleted last, and the commands are started and stopped inside its life. SetUp puts the driver in
// place before any test opens a dialog.
struct UpdateColumnRun : ::testing::Test {
    FrameRun* run = nullptr;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        CommandsStart();
        pwl_dlg_set_test_driver(UpdColDriver, nullptr);
        ErrClear();
        const std::string dir = OrvTestFolder("updcol");
        // Tables still open from an earlier test would hold the names Towns and Counties, so they
        // go first. The result is not checked.
        ExecStatementText("Close All", 0);
        ASSERT_TRUE(ExecStatementText(
            ("Create Table Towns (Name Char(10), Pop Integer, Area Float, Dens Float) File \"" + dir +
             "/Towns.tab\"")
                .c_str(),
            0));
        // Dens gets no value here: it is only the column that the Update statement names as its
        // target.
        ASSERT_TRUE(ExecStatementText("Insert Into Towns (Name, Pop, Area) Values (\"Ash\", 100, 4)", 0));
        ASSERT_TRUE(ExecStatementText(
            ("Create Table Counties (Name Char(10), Total Integer) File \"" + dir + "/Counties.tab\"")
                .c_str(),
            0));
        ASSERT_TRUE(ExecStatementText("Insert Into Counties (Name, Total) Values (\"Ash\", 7)", 0));
        ASSERT_NE(StatementWindowEnsure(), nullptr);
        // Emptied as the last step, so that the searches in a test see only what its own dialog
        // ran. CancelRunsNothing depends on this, as it looks for "Update" in the whole text.
        StatementWindowSetText("");
    }
    void TearDown() override {
        // The test body has returned by now and the locals its act captured are gone. Driver and
        // act are therefore removed before Close All and the rest of the teardown run.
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
    // The tables in lists 4 and 6 are chosen before the column in list 5, because the column list
    // follows the chosen tables. An ASSERT that fails in here leaves only the lambda, not the
    // test, so offered is set after the last choice and checked outside.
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
        // The new column stands last, so its index is the count minus one. The check above keeps
        // an empty list from giving index -1. The selection is made on the control itself, and the
        // event sent next tells the dialog about it.
        pwl_list_select(columns, pwl_list_count(columns) - 1, 1);  // the new column
        DlgDriveEvent(d, 5, kPwlCtlListButton);
        // The value column also names the new one: choosing Total gives "Add Column Towns(Total"
        // and puts "Total" into the caller's buffer.
        ASSERT_TRUE(DlgDriveChoose(d, 11, "Total"));
        DlgDriveEvent(d, 13, kPwlCtlCheckBox);
        DlgDrivePress(d, 1);
    };
    // Receives the name of the added column. It starts empty, so the comparison at the end passes
    // only if the command wrote to it; the other tests pass null because they don't need the name.
    char name[32] = "";
    UpdateColumnCommand(nullptr, 3, name, kStrUpdateColumnTitle);
    const std::string text = StatementWindowText();
    EXPECT_NE(text.find("Add Column Towns(Total"), std::string::npos) << text;
    // COL1 is the first column by position. That is Name in both tables, and both hold a row
    // "Ash", so the guessed join pairs the two name columns.
    EXPECT_NE(text.find("From Counties Set To Total Where COL1 = COL1"), std::string::npos) << text;
    EXPECT_STREQ(name, "Total");
}

TEST_F(UpdateColumnRun, CancelRunsNothing) {
    gUpdColAct = [&](PwlWindow* d) {
        // An expression is typed first so that Cancel has an entry to throw away.
        DlgDriveType(d, 9, "Pop * 2");
        DlgDrivePress(d, 2);
    };
    EXPECT_FALSE(UpdateColumnCommand(nullptr, 3, nullptr, kStrUpdateColumnTitle));
    EXPECT_EQ(StatementWindowText().find("Update"), std::string::npos);
}

TEST_F(UpdateColumnRun, TheMenuCommandOpensTheDialog) {
    // DispatchCommand returns false here because the dialog is cancelled. This flag tells that
    // apart from a command that opened no dialog at all.
    bool offered = false;
    gUpdColAct = [&](PwlWindow* d) {
        offered = true;
        DlgDrivePress(d, 2);
    };
    CommandRecord record{405, 0};
    EXPECT_FALSE(DispatchCommand(&record));
    EXPECT_TRUE(offered);
}

TEST_F(UpdateColumnRun, TheDialogsListsOfferColumnsAndAggregatesOfTheChosenTables) {
    std::vector<std::string> aggregates, columns, values;
    gUpdColAct = [&](PwlWindow* d) {
        ASSERT_TRUE(DlgDriveChoose(d, 4, "Towns"));
        ASSERT_TRUE(DlgDriveChoose(d, 6, "Counties"));
        // The lists are copied while the dialog is open, since the press on Cancel below ends it
        // and its controls with it.
        aggregates = DlgDriveListTexts(d, 8);
        columns = DlgDriveListTexts(d, 5);
        values = DlgDriveListTexts(d, 11);
        DlgDrivePress(d, 2);
    };
    CommandRecord record{405, 0};
    DispatchCommand(&record);
    // A source with numbers offers every aggregate.
    EXPECT_EQ(aggregates, (std::vector<std::string>{"Value", "Sum", "Min", "Max", "Avg", "Count", "WtAvg"}));
    // One table's columns by their names, the new column after a separator.
    ASSERT_GE(columns.size(), 4u);
    // Towns was created with Name, Pop, Area and Dens, so Dens has index 3. The names carry no
    // "Towns." prefix although two tables are chosen, because this list holds the columns of one
    // table only.
    EXPECT_EQ(columns[0], "Name");
    EXPECT_EQ(columns[3], "Dens");
    EXPECT_EQ(values.front(), "Name");
}

// A column callback returns 1 to go on and 0 to stop. The text is stored before the test: after
// the first column the size is 1 and the walk goes on, after the second it is 2 and the walk ends
// with both texts kept.
Flag16 StopAtSecond(const TableRec*, const QueryColumn*, const char* text, void* data) {
    auto* seen = static_cast<std::vector<std::string>*>(data);
    seen->push_back(text);
    return seen->size() < 2 ? 1 : 0;
}

// Returns 1 each time, so the walk ends only when the columns run out. The data pointer must be a
// vector of strings, as the cast does not check it.
Flag16 EveryColumn(const TableRec*, const QueryColumn*, const char* text, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(text);
    return 1;
}

TEST_F(UpdateColumnRun, ColumnWalksQualifyNamesOverSeveralTablesAndStopWhenAsked) {
    TableRec* towns = nullptr;
    TableRec* counties = nullptr;
    ASSERT_TRUE(FindTableByName("Towns", nullptr, &towns));
    ASSERT_TRUE(FindTableByName("Counties", nullptr, &counties));
    TableRec* both[2] = {towns, counties};
    std::vector<std::string> seen;
    ColumnsForEach(both, 2, 0, 0, EveryColumn, &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"Towns.Name", "Towns.Pop", "Towns.Area", "Towns.Dens",
                                              "Counties.Name", "Counties.Total"}));
    // Without this the six names from the first walk would still count: StopAtSecond would see a
    // size of 7 at its first call and stop there.
    seen.clear();
    ColumnsForEach(both, 2, 0, 0, StopAtSecond, &seen);
    EXPECT_EQ(seen.size(), 2u);
    // The list of two tables qualifies its names; one table's list does not.
    std::vector<std::string> names = PickerColumnNames(both, 2, ColumnIsNumeric, kPickAll);
    // Of the six columns the two Name columns are character columns and drop out. Integer and
    // Float columns both pass as numeric. kPickAll adds the separator "(-" and the "*" entry
    // behind them.
    EXPECT_EQ(names, (std::vector<std::string>{"Towns.Pop", "Towns.Area", "Towns.Dens", "Counties.Total",
                                               "(-", "*"}));
    // The count of 1 limits the call to Towns although the array holds two tables. With flags 0
    // nothing follows the columns.
    EXPECT_EQ(PickerColumnNames(both, 1, ColumnIsCharacter, 0), std::vector<std::string>{"Name"});
}

TEST(TextArrays, GrowByTenEntriesAtATime) {
    std::vector<std::string> texts;
    int count = 0, capacity = 0;
    // Eleven texts are one more than a single step of ten holds, so the capacity has to grow
    // twice, from 0 to 10 and then to 20.
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(TextArrayAppend(&texts, std::to_string(i).c_str(), &count, &capacity));
    EXPECT_EQ(count, 11);
    EXPECT_EQ(capacity, 20);
    EXPECT_EQ(texts.back(), "10");
    EXPECT_FALSE(TextArrayAppend(nullptr, "x", &count, &capacity));
}

TEST_F(UpdateColumnRun, TableFiltersTellThemesAndShownTables) {
    TableRec* towns = nullptr;
    ASSERT_TRUE(FindTableByName("Towns", nullptr, &towns));
    EXPECT_TRUE(TableAllowsTheme(towns));
    // Without map objects no row picker lists the table.
    EXPECT_FALSE(TableCanBeListed(towns));
    EXPECT_FALSE(TableListableForPicker(towns));
    EXPECT_FALSE(TableNotInGeocodeSession(towns));
    EXPECT_FALSE(TableShownInMapOrBrowser(towns));
    // A browser window that lists the table among those it shows.
    PwlRect where{10, 10, 100, 200};
    PwlWindow* browser = WinCreate({.rect = &where,
                                    .title = "Towns Browser",
                                    .layerType = kPwlTypeDocument,
                                    .resizable = 1,
                                    .closeBox = 1,
                                    .visible = 1,
                                    .kind = kWinKindBrowser});
    ASSERT_NE(browser, nullptr);
    // The table is entered in the window's record by hand, as the bare window created above shows
    // no table of its own accord. The filter looks through such records, so this entry alone turns
    // its answer to true.
    WinGetRecord(browser)->shownTables.push_back(towns);
    EXPECT_TRUE(TableShownInMapOrBrowser(towns));
    WinUnregister(browser);
    pwl_win_destroy(browser);
    EXPECT_FALSE(TableShownInMapOrBrowser(towns));
    EXPECT_FALSE(TableAllowsTheme(nullptr));
}

// Closes the dialog on button 1, button 2 or the close event. Events from other controls, such as
// list 4, leave it open, which lets the act refill that list several times.
std::int32_t PlainListDialog(PwlWindow* w, PwlEvent* e) {
    if (e->kind == kPwlEvControl && (e->control.id == 1 || e->control.id == 2)) pwl_win_destroy(w);
    if (e->kind == kPwlEvClose) pwl_win_destroy(w);
    return 1;
}

TEST_F(UpdateColumnRun, LayerListsNameTheLayersAndGiveTheChosenOneBack) {
    const std::string dir = OrvTestFolder("updcol");
    ASSERT_TRUE(ExecStatementText(
        ("Create Table Parcels (Name Char(10)) File \"" + dir + "/Parcels.tab\"").c_str(), 0));
    ASSERT_TRUE(ExecStatementText(
        "Create Map For Parcels CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)", 0));
    // Parcels gets a circle and Sites below gets a point. That difference is what the themable
    // filter has to tell apart later.
    ASSERT_TRUE(
        ExecStatementText("Insert Into Parcels (Name, Obj) Values (\"a\", CreateCircle(3, 3, 2))", 0));
    ASSERT_TRUE(
        ExecStatementText(("Create Table Sites (Name Char(10)) File \"" + dir + "/Sites.tab\"").c_str(), 0));
    ASSERT_TRUE(
        ExecStatementText("Create Map For Sites CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)", 0));
    ASSERT_TRUE(ExecStatementText("Insert Into Sites (Name, Obj) Values (\"b\", CreatePoint(2, 2))", 0));
    // The fixture does not start the map windows, so this test does it before its Map statement
    // and stops them again after Close All has closed the map.
    MapWinStart();
    ASSERT_TRUE(ExecStatementText("Map From Parcels, Sites", 0)) << OrvTestQueuedIds();
    MapWinRec* map = MapWinFromWindow(MapWinLastWindow());
    ASSERT_NE(map, nullptr);
    std::vector<std::string> all, themable;
    std::string chosen;
    gUpdColAct = [&](PwlWindow* d) {
        // A null filter lets each layer through, and kPickNoneEntry adds a separator and one entry
        // after the layers. That is why the separator is expected at the last index but one.
        DlgFillNamedList(d, 4, &map->content->layers, nullptr, kPickNoneEntry);
        all = DlgDriveListTexts(d, 4);
        DlgDriveChoose(d, 4, "Sites");
        LayerRec* layer = DlgGetListItemByName(d, 4, &map->content->layers);
        // If no layer or no table comes back, chosen stays empty and the comparison below fails
        // instead of a null pointer being read.
        chosen = layer && layer->table ? layer->table->alias : "";
        // Only the regions' layer can take a theme.
        DlgFillNamedList(d, 4, &map->content->layers, LayerFilterEditableThemable, 0);
        themable = DlgDriveListTexts(d, 4);
        DlgDrivePress(d, 2);
    };
    // The first record describes the dialog itself and the following ones its controls. No count
    // is passed to RunNumberedDialog, so the empty record has to stay last.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 150, 200, "Layers", 0),
        DialogDef(kPwlCtlListButton, 6, 6, 90, 150, nullptr, 4),
        DialogDef(kPwlCtlPushButton, 100, 6, 114, 60, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 100, 70, 114, 120, "Cancel", 2),
        PwlControlDef{},
    };
    RunNumberedDialog(0, defs, 0x48023, PlainListDialog, 0);
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[all.size() - 2], "(-");
    EXPECT_NE(std::find(all.begin(), all.end(), "Parcels"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "Sites"), all.end());
    EXPECT_EQ(chosen, "Sites");
    EXPECT_EQ(themable, std::vector<std::string>{"Parcels"});
    ExecStatementText("Close All", 0);
    MapWinStop();
}

}  // namespace
