// Map > Create 3D Map and Map > Create Prism Map driven as a user would: the
// statement each dialog builds is read back from the statement window's echo,
// and values out of range keep the dialog open with nothing run.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "core/errors.h"
#include "dialogs/dlgrun.h"
#include "dialogs/piccontrol.h"
#include "frame/stmtwin.h"
#include "kestrel/runtext.h"
#include "maptools/tools.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "pwlwin/src/pwl_ctl.h"
#include "tests/commands/dlgdrive.h"
#include "tests/frame/frame_support.h"
#include "tests/support/testsupport.h"

namespace {

// Acts are kept by dialog number because one dialog can open another: the prism dialog 7503 opens
// the expression dialog 3570 while its own act is still running. The driver asks for the current
// number and plays the act stored for it. What an act reads or finds out goes back through
// captured locals, and the statement that was run is read from the statement window.
std::map<int, std::function<void(PwlWindow*)>> gView3DAct;
void View3DDlgDriver(PwlWindow* dialog, void*) {
    // Uses find because operator[] would add an empty function for an unknown number, and calling
    // that would throw. A dialog without an act gets no input.
    auto it = gView3DAct.find(DlgCurrentId());
    if (it != gView3DAct.end()) it->second(dialog);
}

// Opens a map of a one-row table before each test, since the commands work on the front map
// window. Commands, map windows and map tools start in that order; TearDown closes the tables and
// then stops the three in the reverse order.
struct View3DDlg : ::testing::Test {
    FrameRun* run = nullptr;
    // The map window's number as text. It differs from run to run, so the expected statements are
    // put together with it.
    std::string window;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        CommandsStart();
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        MapToolsStart();
        pwl_dlg_set_test_driver(View3DDlgDriver, nullptr);
        gView3DAct.clear();
        ErrClear();
        const std::string dir = OrvTestFolder("view3ddlg");
        ExecStatementText("Close All", 0);
        const std::string cs = " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)";
        // Pop_1990 is the only numeric column. Name and Label are there so that the prism dialog's
        // list has columns to leave out.
        ASSERT_TRUE(Exec("Create Table World (Name Char(10), Pop_1990 Integer, Label Char(4)) File \"" + dir +
                         "/world.tab\""));
        ASSERT_TRUE(Exec("Create Map For World" + cs));
        // The variable must exist before Create Region can fill it, and it outlives the single
        // statement: the Insert two steps later still reads the region from it.
        ASSERT_TRUE(Exec("Dim oc As Object"));
        ASSERT_TRUE(Exec("Create Region Into Variable oc 1 4 (0, 0) (100, 0) (100, 100) (0, 100)"));
        ASSERT_TRUE(Exec("Insert Into World (Name, Pop_1990, Obj) Values (\"a\", 1000, oc)"));
        ASSERT_TRUE(Exec("Map From World"));
        PwlWindow* front = MapUiFrontWindow();
        ASSERT_NE(front, nullptr);
        window = std::to_string(MapWinIdOf(front));
        ASSERT_NE(StatementWindowEnsure(), nullptr);
        StatementWindowSetText("");
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gView3DAct.clear();
        ExecStatementText("Close All", 0);
        MapToolsStop();
        MapWinStop();
        CommandsStop();
        ErrClear();
        delete run;
    }
    static bool Exec(const std::string& text) {
        // Errors left by an earlier statement are dropped first, so that what is queued afterwards
        // belongs to this one.
        ErrClear();
        return ExecStatementText(text.c_str(), 0) != 0;
    }
    // The first line the statement window echoed ("" when nothing ran).
    static std::string Ran() {
        const std::string text = StatementWindowText();
        // If the text has no line end, find_first_of gives npos and substr returns all of it, so
        // an empty window gives "".
        return text.substr(0, text.find_first_of("\r\n"));
    }
    static void Command(int n) {
        CommandRecord record{n, 0};
        DispatchCommand(&record);
        // A refused value or a cancelled dialog may leave errors queued, and they must not reach
        // the next case. The dispatch result is ignored because the tests judge by the echoed
        // statement.
        ErrClear();
    }
};

struct DialogCase {
    const char* what;
    std::function<void(PwlWindow*)> act;
    // An empty text is not the same as null: it means that the statement runs with nothing added.
    // The 3D map test puts this text after its common tail, the prism test puts it before.
    const char* statement;  // after "Create Map3D From Window N"; null: refused
};

TEST_F(View3DDlg, CreateMap3DWritesItsStatementAndRefusesValuesOutOfRange) {
    const std::string tail =
        " Camera Roll -45.000000 Elevation -55.000000 Light Position(0.000000,0.000000,1.000000) Color "
        "RGB(255,255,255) Resolution(75,75) Scale 1 Background RGB(255,255,255)";
    const DialogCase cases[] = {
        {"initial values", [](PwlWindow*) {}, ""},
        {"metre height units", [](PwlWindow* d) { DlgDriveChoose(d, 19, "m"); }, " Units \"m\""},
        {"roll 400", [](PwlWindow* d) { DlgDriveType(d, 11, "400"); }, nullptr},
        {"elevation -10", [](PwlWindow* d) { DlgDriveType(d, 12, "-10"); }, nullptr},
        {"resolution 1", [](PwlWindow* d) { DlgDriveType(d, 17, "1"); }, nullptr},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared inside the loop so that each case starts with failing values and no result is
        // carried over from the case before.
        bool open = false, units = false, swatches = false;
        std::string distance;
        gView3DAct[7500] = [&](PwlWindow* d) {
            // The light colour and the background show as samples below their buttons.
            const PicCtlRec* light = PicCtlFind(d, 22);
            const PicCtlRec* back = PicCtlFind(d, 23);
            swatches = light && back && light->content && back->content && light->content->width > 50;
            // The unit list ends with "(None)", which is chosen; the light's
            // fields show the map's distance unit.
            const auto items = DlgDriveListTexts(d, 19);
            units = !items.empty() && items.back() == "(None)" && DlgListChosenText(d, 19) == "(None)";
            distance = DlgControlText(d, 25);
            c.act(d);
            DlgDrivePress(d, 1);
            // An accepted OK destroys the dialog, so a window that is still valid means the values
            // were refused. Button 2 then has to close it, as nothing else in the act would end
            // the dialog.
            open = pwl_win_is_valid(d) != 0;
            if (open) DlgDrivePress(d, 2);
        };
        StatementWindowSetText("");
        Command(817);
        EXPECT_TRUE(units);
        EXPECT_TRUE(swatches);
        EXPECT_EQ(distance, "m");
        if (c.statement) {
            EXPECT_FALSE(open);
            EXPECT_EQ(Ran(), "Create Map3D From Window " + window + tail + c.statement);
        } else {
            EXPECT_TRUE(open);
            EXPECT_EQ(Ran(), "");
        }
    }
    // Cancel runs nothing.
    gView3DAct[7500] = [](PwlWindow* d) { DlgDrivePress(d, 2); };
    StatementWindowSetText("");
    Command(817);
    EXPECT_EQ(Ran(), "");
}

TEST_F(View3DDlg, CreatePrismMapWritesTheLayerAndTheExpressionAsTheyStand) {
    const std::string tail =
        " Camera Roll -45.000000 Elevation -55.000000 Light Color RGB(255,255,255) Scale 1 Background "
        "RGB(255,255,255)";
    bool numeric = false;
    const DialogCase cases[] = {
        {"a column",
         [&](PwlWindow* d) {
             // Only the numeric columns, then the expression entry.
             const auto items = DlgDriveListTexts(d, 51);
             // The first and last entries are checked by position, and the loop then makes sure
             // that neither character column appears anywhere between them. Only this case sets
             // numeric, so it is checked once after all cases.
             numeric = !items.empty() && items.front() == "Pop_1990" && items.back() == "Expression...";
             for (const std::string& item : items) numeric = numeric && item != "Name" && item != "Label";
         },
         " World With Pop_1990"},
        {"an expression",
         [](PwlWindow* d) {
             // Choosing "Expression..." opens dialog 3570 at once, so its act has to be stored
             // before the choice. Adding an entry to a std::map does not move the others, so the
             // act of 7503 that is running now stays valid.
             gView3DAct[3570] = [](PwlWindow* e) {
                 DlgDriveType(e, 7, "Pop_1990 / 1000");
                 DlgDrivePress(e, 1);
             };
             DlgDriveChoose(d, 51, "Expression...");
         },
         " World With Pop_1990 / 1000"},
        {"an expression given up",
         [](PwlWindow* d) {
             // Cancel chooses the list's first entry again.
             gView3DAct[3570] = [](PwlWindow* e) { DlgDrivePress(e, 2); };
             DlgDriveChoose(d, 51, "Expression...");
         },
         " World With Pop_1990"},
        {"a changed camera",
         [](PwlWindow* d) {
             // The dialog takes the angles without their sign and the statement writes them
             // negated with six decimals: 30 becomes -30.000000 and 90 becomes -90.000000.
             DlgDriveType(d, 11, "30");
             DlgDriveType(d, 12, "90");
         },
         nullptr},
        {"roll 400", [](PwlWindow* d) { DlgDriveType(d, 11, "400"); }, nullptr},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.what);
        bool open = false;
        std::string layers;
        // Removes the expression act of the case before, so a case that opens dialog 3570 must
        // have stored its own.
        gView3DAct.erase(3570);
        gView3DAct[7503] = [&](PwlWindow* d) {
            // The separator makes the comparison exact: "World;" means one entry, and a second
            // layer would add another part.
            for (const std::string& l : DlgDriveListTexts(d, 50)) layers += l + ";";
            c.act(d);
            DlgDrivePress(d, 1);
            open = pwl_win_is_valid(d) != 0;
            if (open) DlgDrivePress(d, 2);
        };
        StatementWindowSetText("");
        Command(818);
        EXPECT_EQ(layers, "World;");
        const std::string what = c.what;
        // This case has a null statement but is not a refusal. Its camera values differ from the
        // common tail, so the whole statement is written out here. The branch must come before the
        // test of c.statement, which would otherwise expect the dialog to stay open.
        if (what == "a changed camera") {
            EXPECT_EQ(Ran(),
                      "Create PrismMap From Window " + window +
                          " World With Pop_1990 Camera Roll -30.000000 Elevation -90.000000 Light Color "
                          "RGB(255,255,255) Scale 1 Background RGB(255,255,255)");
        } else if (c.statement) {
            EXPECT_FALSE(open);
            EXPECT_EQ(Ran(), "Create PrismMap From Window " + window + c.statement + tail);
        } else {
            EXPECT_TRUE(open);
            EXPECT_EQ(Ran(), "");
        }
    }
    EXPECT_TRUE(numeric);
}

// Window > New Redistricting over the same map: the district column first,
// Count and the brush chosen; Add and Remove move values between the lists by
// their texts, and the statement lists the chosen values in their order.
TEST_F(View3DDlg, NewRedistrictingMovesValuesBetweenTheListsByTheirTexts) {
    std::vector<std::string> available, chosen, after;
    gView3DAct[1100] = [&](PwlWindow* d) {
        available = DlgDriveListTexts(d, 4);
        chosen = DlgDriveListTexts(d, 5);
        for (const char* add : {"Sum(Pop_1990)", "Pct(Pop_1990)"}) {
            PwlWindow* list = pwl_ctl_get(d, 4);
            // The loop goes over the whole list so that exactly the wanted entry is selected and
            // any earlier selection is dropped. It searches by text each time, because a value
            // that moves to the other list shifts the positions of those behind it.
            for (int i = 0; list && i < pwl_list_count(list); ++i) {
                char item[64] = "";
                pwl_list_get_text(list, i, item, sizeof item);
                pwl_list_select(list, i, std::string(item) == add ? 1 : 0);
            }
            DlgDriveEvent(d, 4, 0);
            DlgDrivePress(d, 6);
        }
        // Count goes back; the district column cannot.
        PwlWindow* list = pwl_ctl_get(d, 5);
        // The list now holds the three initial entries followed by Sum and Pct, five in all.
        // Entries 0 and 1, Name and Count, are selected, but only Count leaves. Four remain, and
        // Sum moves from index 3 to 2, Pct from 4 to 3.
        for (int i = 0; list && i < pwl_list_count(list); ++i) pwl_list_select(list, i, i <= 1 ? 1 : 0);
        DlgDriveEvent(d, 5, 0);
        DlgDrivePress(d, 7);
        after = DlgDriveListTexts(d, 5);
        DlgDrivePress(d, 2);
    };
    Command(615);
    ASSERT_FALSE(available.empty());
    EXPECT_EQ(available.front(), "Sum(Pop_1990)");
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(chosen[0], "Name");
    EXPECT_EQ(chosen[1], "Count");
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], "Name");
    EXPECT_EQ(after[2], "Sum(Pop_1990)");
    EXPECT_EQ(after[3], "Pct(Pop_1990)");
}

}  // namespace
