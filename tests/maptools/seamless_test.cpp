// Seamless tables: an index of three sheets side by side (West, Middle and
// East, each a square of 1000 metres with points of its own). A map of the
// index opens the sheets its view meets and closes those it leaves, except
// the template (the first row's) and the selection's; two maps share the
// sheets; the marquee picks the sheet under it and selects from that sheet.
// The same through statement files run by the program.
#include "tables/seamless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "geometry/idset.h"
#include "maptools/seamlesschooser.h"
#include "maptools/tools.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "mapwin/seamlesslayer.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "selection/selection.h"
#include "tables/tablerec.h"
#include "tests/maptools/mapcase.h"
#include "tests/support/progrun.h"

namespace {

// The statements that make the sheets and the index, and mark it seamless.
std::string SeamlessSheetsText() {
    // One clause serves the session, every sheet and the index, so all coordinates are metres in
    // the same plane. The bounds leave room around the sheets, which cover x from 0 to 3000, for
    // views such as 5000 to 6000 that meet none of them.
    const std::string plane = "CoordSys NonEarth Units \"m\" Bounds (-10000, -10000) (10000, 10000)";
    std::string text = "Set " + plane + "\nDim oSheet As Object\n";
    struct Sheet {
        const char* name;
        std::vector<int> xs;
    };
    // The order matters: the loop further down places sheet i at x from i * 1000 to i * 1000 +
    // 1000 and inserts its row in that order, which makes West the template. Each point must lie
    // within its own sheet's range, as 1500 does for Middle.
    const Sheet sheets[] = {{"West", {200, 800}}, {"Middle", {1500}}, {"East", {2500}}};
    for (const Sheet& s : sheets) {
        const std::string n = s.name;
        text += "Create Table " + n + " (Name Char(10)) File \"" + n + ".tab\"\nCreate Map For " + n + " " +
                plane + "\n";
        // Points are named by the sheet's initial and a number from 1: W1 and W2, M1, E1. The
        // statement test selects M1 by that name.
        for (std::size_t i = 0; i < s.xs.size(); ++i)
            text += "Insert Into " + n + " (Name, Obj) Values (\"" + n.substr(0, 1) + std::to_string(i + 1) +
                    "\", CreatePoint(" + std::to_string(s.xs[i]) + ", 500))\n";
        // Each sheet is committed and closed here, so that a sheet found open later was opened
        // through the index.
        text += "Commit Table " + n + "\nClose Table " + n + "\n";
    }
    text +=
        "Create Table Sheets (Path Char(100), Description Char(30)) File \"sheets.tab\"\nCreate Map For "
        "Sheets " +
        plane + "\n";
    for (int i = 0; i < 3; ++i) {
        const std::string x1 = std::to_string(i * 1000), x2 = std::to_string(i * 1000 + 1000);
        // One ring of four nodes; for i = 1 it runs (1000, 0), (2000, 0), (2000, 1000), (1000,
        // 1000). The path is a bare file name, with no folder.
        text += "Create Region Into Variable oSheet 1 4 (" + x1 + ", 0) (" + x2 + ", 0) (" + x2 +
                ", 1000) (" + x1 + ", 1000)\nInsert Into Sheets (Path, Description, Obj) Values (\"" +
                std::string(sheets[i].name) + ".tab\", \"" + sheets[i].name + "\", oSheet)\n";
    }
    // The seamless mark has to outlast the Close, because the tests open the index again and
    // expect to find it marked.
    text += "Commit Table Sheets\nSet Table Sheets Seamless On Preserve\nClose Table Sheets\n";
    return text;
}

TEST(SeamlessStatements, AMapOpensTheSheetsItsViewMeetsAndKeepsTheSelectionsOpen) {
    RunOptions o;
    // The same options go to every run of this test, so that the later runs find the tables
    // written by make.kws.
    PrepareRunFolders(&o);
    RunResult made = RunStatements(std::string(kWorkspaceHeader) + SeamlessSheetsText(), o, "make.kws");
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    const std::string use = std::string(kWorkspaceHeader) +
                            "Open Table \"sheets.tab\" As Sheets\n"
                            "Print \"seamless \" & TableInfo(Sheets, 24) & \" tables \" & NumTables()\n"
                            "Print \"template \" & TableInfo(\"West\", 8)\n"
                            "Map From Sheets\n"
                            "Set Map Center (1500, 500) Zoom 3000 Units \"m\"\n"
                            "Print \"all \" & TableInfo(\"Middle\", 8) & TableInfo(\"East\", 8)\n"
                            "Select * From Middle Where Name = \"M1\"\n"
                            "Print \"selected \" & SelectionInfo(3)\n"
                            "Set Map Center (500, 500) Zoom 500 Units \"m\"\n"
                            "Print \"kept \" & TableInfo(\"West\", 8) & TableInfo(\"Middle\", 8)\n"
                            "Select * From Sheets Where Description = \"East\"\n"
                            "Print \"index \" & SelectionInfo(3)\n"
                            "Set Map Center (500, 500) Zoom 400 Units \"m\"\n"
                            "Print \"not reached \" & TableInfo(\"Middle\", 8)\n";
    RunResult r = RunStatements(use, o, "use.kws");
    // The count is 1 although West is open as well, as the next check shows: the sheets an index
    // opens are not counted by NumTables.
    EXPECT_NE(r.out.find("seamless T tables 1"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("template 2"), std::string::npos) << r.Describe();
    // Two answers printed side by side, one row in Middle and one in East, not the number eleven.
    EXPECT_NE(r.out.find("all 11"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("selected 1"), std::string::npos) << r.Describe();
    // Centre 500 and zoom 500 show x from 250 to 750, which is West alone. West answers its 2
    // rows, and Middle still answers 1 because M1 is selected.
    EXPECT_NE(r.out.find("kept 21"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("index 1"), std::string::npos) << r.Describe();
    // The selection moved to the index: the middle sheet went with the next view.
    EXPECT_EQ(r.out.find("not reached"), std::string::npos) << r.Describe();
    // The failing statement ends the run before it prints anything, hence the missing text above
    // and the exit code that is not zero.
    EXPECT_NE(r.err.find("use.kws:17) Table Middle is not open"), std::string::npos) << r.Describe();
    EXPECT_NE(r.exitCode, 0);
    // Closing the index closes its sheets.
    RunResult closed = RunStatements(std::string(kWorkspaceHeader) +
                                         "Open Table \"sheets.tab\" As Sheets\nMap From Sheets\n"
                                         "Close Table Sheets\nPrint \"left \" & NumTables()\n"
                                         "Print TableInfo(\"West\", 8)\n",
                                     o, "close.kws");
    EXPECT_NE(closed.out.find("left 0"), std::string::npos) << closed.Describe();
    EXPECT_NE(closed.err.find("Table West is not open"), std::string::npos) << closed.Describe();
}

// The same sheets in the test's own process.
struct SeamlessMaps : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    TableRec* index = nullptr;
    // Any selection left in the process is cleared before the tables are made, since a selection
    // would hold a sheet open. The map is fetched right after Map From, while it is still the last
    // one made.
    void SetUp() override {
        ASSERT_TRUE(StartMapTools());
        SelectionClear(nullptr);
        ASSERT_TRUE(
            RunMapText(SeamlessSheetsText() + "Open Table \"sheets.tab\" As Sheets\nMap From Sheets\n"));
        ASSERT_TRUE(LastMapWindow(&w, &rec));
        ASSERT_TRUE(FindTableByName("Sheets", nullptr, &index) && index);
        ASSERT_NE(TableSeamless(index), nullptr);
    }
    // Another tool replaces the 1722 that the marquee test picks, and the selection goes before
    // the tables it may refer to. The map tools stop last, as they were started first.
    void TearDown() override {
        ToolSelect(1701);
        SelectionClear(nullptr);
        RunMapText("Close All\n");
        StopMapTools();
    }
    // Lists the sheets that the map's first layer draws, which is the index's layer as the map is
    // made from Sheets alone. Sorting makes the result independent of the order in which sheets
    // were opened; no sheets give an empty string.
    static std::string Drawn(MapWinRec* map) {
        std::vector<std::string> names;
        for (TableRec* t = LayerFirstComponentTable(map->content->layers.first); t;
             t = LayerNextComponentTable(map->content->layers.first))
            names.push_back(t->alias);
        std::sort(names.begin(), names.end());
        std::string out;
        for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
        return out;
    }
    // Asks for each sheet by name, whether or not a map draws it, so the template and a selected
    // sheet show up here when Drawn leaves them out. The names are tried in alphabetical order to
    // match Drawn's.
    std::string Open() const {
        std::string out;
        for (const char* n : {"East", "Middle", "West"}) {
            TableRec* t = nullptr;
            if (FindTableByName(n, nullptr, &t) && t) out += (out.empty() ? "" : " ") + std::string(n);
        }
        return out;
    }
    // The view from x1 to x2 (its height follows the window's shape).
    void View(MapWinRec* map, double x1, double x2) {
        // For 1100 to 1900 this is a centre of 1500 and a width of 800 metres. The y of 500 is the
        // middle of all three sheets.
        const DPoint centre{(x1 + x2) / 2, 500};
        ASSERT_TRUE(MapWinSetViewByCenter(map, &centre, x2 - x1, 1, 1));
    }
};

TEST_F(SeamlessMaps, EachViewDrawsTheSheetsItMeetsAndTwoMapsShareThem) {
    struct Case {
        double x1, x2;
        const char* drawn;
        const char* open;
    };
    // The cases build on each other: every view starts with the sheets the one before left open.
    // Going from 0..3000 to 2100..2900, for example, has to close Middle and keep East.
    const Case cases[] = {
        {100, 900, "West", "West"},
        {1100, 1900, "Middle", "Middle West"},  // the template stays
        {1500, 2600, "East Middle", "East Middle West"},
        {0, 3000, "East Middle West", "East Middle West"},
        {2100, 2900, "East", "East West"},
        {5000, 6000, "", "West"},  // no sheet in view: only the template
    };
    for (const Case& c : cases) {
        View(rec, c.x1, c.x2);
        EXPECT_EQ(Drawn(rec), c.drawn) << c.x1 << ".." << c.x2;
        EXPECT_EQ(Open(), c.open) << c.x1 << ".." << c.x2;
    }
    // A second map keeps the middle sheet open while the first leaves it.
    View(rec, 1100, 1900);
    ASSERT_TRUE(RunMapText("Map From Sheets\n"));
    PwlWindow* w2 = nullptr;
    MapWinRec* rec2 = nullptr;
    ASSERT_TRUE(LastMapWindow(&w2, &rec2));
    // With the same window twice, the checks below would say nothing about sharing.
    ASSERT_NE(w2, w);
    View(rec2, 1200, 1800);
    EXPECT_EQ(Drawn(rec2), "Middle");
    View(rec, 2100, 2900);
    EXPECT_EQ(Drawn(rec), "East");
    EXPECT_EQ(Open(), "East Middle West");
    View(rec2, 5000, 6000);
    // Middle closes once the second map, the last to draw it, has left it. East stays for the
    // first map and West as the template.
    EXPECT_EQ(Open(), "East West");
}

TEST_F(SeamlessMaps, TheMarqueeSelectsFromTheSheetUnderItWhichThenStaysOpen) {
    View(rec, 0, 3000);
    ToolSelect(1722);
    // Drags from (x1, 100) to (x2, 900), through press, move and release. The corner's y is chosen
    // by comparing x with x1, so the two must differ.
    auto drag = [&](double x1, double x2) {
        int h1 = 0, h2 = 0, v1 = 0, v2 = 0;
        for (auto [x, h, v] : {std::tuple{x1, &h1, &v1}, std::tuple{x2, &h2, &v2}}) {
            DPoint d{x, x == x1 ? 100.0 : 900.0};
            double fh = 0, fv = 0;
            MapWinMapToPixel(rec->content, &d, &fh, &fv);
            *h = static_cast<int>(fh);
            *v = static_cast<int>(fv);
        }
        // The event is built in raw storage of the size the map code asks for, aligned for the
        // structure it is then read as.
        alignas(8) unsigned char bytes[kMapUiEventBytes];
        auto* e = reinterpret_cast<PwlEvent*>(bytes);
        for (auto [kind, h, v] : {std::tuple{kMapUiMouseDown, h1, v1}, std::tuple{kMapUiMouseMove, h2, v2},
                                  std::tuple{kMapUiMouseUp, h2, v2}}) {
            MapUiMakeMouseEvent(e, kind, h, v);
            MapUiSetEventButtons(e, 0, 0, 0);
            ToolMouseEvent(w, e);
        }
    };
    drag(100, 900);
    ASSERT_NE(SelectionGet()->table, nullptr);
    EXPECT_STREQ(SelectionGet()->table->alias, "West");
    // The box from (100, 100) to (900, 900) holds both of West's points, at x 200 and 800.
    EXPECT_EQ(IdSetCount(SelectionIds()), 2);
    drag(1100, 1900);
    ASSERT_NE(SelectionGet()->table, nullptr);
    EXPECT_STREQ(SelectionGet()->table->alias, "Middle");
    EXPECT_EQ(IdSetCount(SelectionIds()), 1);
    // Out of view, the middle sheet stays: it holds the selection.
    View(rec, 2100, 2900);
    EXPECT_EQ(Open(), "East Middle West");
    SelectionClear(nullptr);
    // Clearing the selection is followed by a new view, because sheets are closed when a view is
    // set.
    View(rec, 2200, 2800);
    EXPECT_EQ(Open(), "East West");
}

// The sheet chooser, driven as a user would: what is typed, then OK.
std::function<void(PwlWindow*)> gChooserAct;
// The lookup returns after the dialog has ended, so a test stores its steps in gChooserAct
// beforehand and this driver plays them on the open dialog.
void ChooserDriver(PwlWindow* dialog, void*) {
    if (gChooserAct) gChooserAct(dialog);
}

// The text is set before the edit control's event is sent, so that a dialog reading the field on
// that event finds the new text.
void ChooserType(PwlWindow* d, const char* text) {
    pwl_win_set_title(pwl_ctl_get(d, 5), text);
    PwlEvent e{};
    e.kind = kPwlEvControl;
    e.control.id = 5;
    e.control.type = kPwlCtlEdit;
    pwl_win_dispatch_event(d, &e);
}

TEST_F(SeamlessMaps, TheChooserFindsASheetByItsDescriptionLooselyOrFromAPage) {
    pwl_dlg_set_test_driver(ChooserDriver, nullptr);
    struct Case {
        const char* typed;
        const char* sheet;
    };
    // These differ from the descriptions by case, by a missing letter and by spaces around the
    // word; each must be accepted on the first OK.
    const Case cases[] = {{"middle", "Middle"}, {"Midle", "Middle"}, {" East ", "East"}};
    for (const Case& c : cases) {
        gChooserAct = [&](PwlWindow* d) {
            ChooserType(d, c.typed);
            pwl_ctl_click(pwl_ctl_get(d, 1));
        };
        TableRec* sheet = SeamlessSheetLookup(index);
        ASSERT_NE(sheet, nullptr) << c.typed;
        EXPECT_STREQ(sheet->alias, c.sheet) << c.typed;
    }
    // A text like none: a page of the descriptions, the closest chosen; a
    // double click on another takes that one.
    std::vector<std::string> page;
    std::string status;
    // Neither a row nor a usual "none" answer, so the check for 0 or more also fails if the driver
    // never ran.
    int selected = -2;
    gChooserAct = [&](PwlWindow* d) {
        ChooserType(d, "Northern Isles");
        pwl_ctl_click(pwl_ctl_get(d, 1));
        // OK on a text that matches nothing must leave the dialog open, as the list is read from
        // it next.
        ASSERT_TRUE(pwl_win_is_valid(d));
        PwlWindow* list = pwl_ctl_get(d, 8);
        for (int i = 0; i < pwl_list_count(list); ++i) {
            char item[64] = {};
            pwl_list_get_text(list, i, item, sizeof item);
            page.push_back(item);
        }
        // Read before the test selects a row itself, which would hide the chooser's own
        // suggestion.
        selected = pwl_list_first_selected(list);
        char text[128] = {};
        pwl_win_get_title(pwl_ctl_get(d, 11), text, sizeof text);
        status = text;
        // Rows count from 0, so 2 is West in the page East, Middle, West.
        pwl_list_select(list, 2, 1);
        PwlEvent e{};
        e.kind = kPwlEvControl;
        e.control.id = 8;
        e.control.type = kPwlCtlListBox;
        e.control.a = 1;
        pwl_win_dispatch_event(d, &e);
    };
    TableRec* chosen = SeamlessSheetLookup(index);
    EXPECT_EQ(page, (std::vector<std::string>{"East", "Middle", "West"}));
    EXPECT_GE(selected, 0);
    EXPECT_FALSE(status.empty());
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen->alias, "West");
    // Cancel opens nothing.
    gChooserAct = [&](PwlWindow* d) { pwl_ctl_click(pwl_ctl_get(d, 2)); };
    EXPECT_EQ(SeamlessSheetLookup(index), nullptr);
    // The stored steps refer to local variables of this test and must not outlive it.
    gChooserAct = nullptr;
    pwl_dlg_set_test_driver(nullptr, nullptr);
}

TEST(SeamlessStatements, GetSeamlessSheetWantsASeamlessTable) {
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(
        RunStatements(std::string(kWorkspaceHeader) + SeamlessSheetsText(), o, "make.kws").Succeeded());
    // Without a display the chooser cannot be shown: it answers as cancelled.
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Open Table \"sheets.tab\" As Sheets\n"
                                    "Print \"chosen [\" & GetSeamlessSheet(\"Sheets\") & \"]\"\n"
                                    "Open Table \"Middle.tab\" As Plain\n"
                                    "Print GetSeamlessSheet(\"Plain\")\n",
                                o, "choose.kws");
    EXPECT_NE(r.out.find("chosen []"), std::string::npos) << r.Describe();
    EXPECT_NE(r.err.find("choose.kws:7) Table Plain is not a seamless table"), std::string::npos)
        << r.Describe();
}

}  // namespace
