// Graph windows over tables made here: the table read into the data matrix
// and read again when it changes, the automatic axis values as a table of
// cases, each kind of built-in graph drawn into an image (bars as tall as
// their values), an engine graph's bar clicked with the row-pick tool
// selecting its row and the selection highlighted, a template saved and read
// back drawing the same graph, the workspace lines, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/errors.h"
#include "docwins/graph.h"
#include "frame/dispatch.h"
#include "frame/winids.h"
#include "frame/winstmts.h"
#include "frame/winwrap.h"
#include "kestrel/filerun.h"
#include "kestrel/runstate.h"
#include "kestrel/wsave.h"
#include "maptools/tools.h"
#include "mapwin/mapsys.h"
#include "platform/chart/chart.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/tablerec.h"
#include "tests/support/testsupport.h"

namespace {

bool GraphRun(const std::string& text) {
    ErrClear();
    return RunStatements(text.c_str(), 0, 0, nullptr) == 1;
}

struct GraphPixels {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF; }
    long Count(std::uint32_t c) const {
        long n = 0;
        for (std::uint32_t p : px) n += (p & 0xFFFFFF) == c;
        return n;
    }
    // The longest run of a colour down any column, and the column count it fills.
    int TallestRun(std::uint32_t c, int fromX = 0, int toX = -1) const {
        int best = 0;
        for (int x = fromX; x < (toX < 0 ? w : toX); ++x) {
            int run = 0;
            for (int y = 0; y < h; ++y) {
                run = At(x, y) == c ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    }
};

// The graph drawn as for an export, into an image of its own.
GraphPixels Render(PwlWindow* graph, int width = 480, int height = 360) {
    GraphPixels p;
    PwlWindow* surface = pwl_surface_create(width, height);
    EXPECT_NE(nullptr, surface);
    if (!surface) return p;
    const PwlRect r{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
    EXPECT_TRUE(GraphRenderForExport(graph, surface, &r));
    p.w = width;
    p.h = height;
    p.px.resize(static_cast<std::size_t>(width) * height);
    EXPECT_TRUE(pwl_surface_pixels(surface, p.px.data(), static_cast<std::int32_t>(p.px.size())));
    pwl_surface_destroy(surface);
    return p;
}

struct GraphTest : ::testing::Test {
    std::string towns;
    void SetUp() override {
        GraphStart();
        // The frame's window statements, as the program has them.
        FrameLanguageHooksInstall();
        WinStmtsInstall(1);
        static int round = 0;
        towns = "GTowns" + std::to_string(++round);
        ASSERT_TRUE(GraphRun("Create Table " + towns + " (Name Char (12), Pop Integer, Area Float) File \"" +
                             towns +
                             ".tab\"\n"
                             "Insert Into " +
                             towns + " (Name, Pop, Area) Values (\"Arden\", 100, 5)\nInsert Into " + towns +
                             " (Name, Pop, Area) Values (\"Bree\", 400, 2)\nInsert Into " + towns +
                             " (Name, Pop, Area) Values (\"ARDEN\", 250, 1)\nCommit Table " + towns))
            << OrvTestQueuedIds();
    }
    void TearDown() override {
        SelectionClear(nullptr);
        GraphStop();
        WinStmtsInstall(0);
        FrameLanguageHooksRemove();
        ErrClear();
    }
    PwlWindow* Open(const std::string& clauses) {
        EXPECT_TRUE(GraphRun("Graph " + clauses)) << OrvTestQueuedIds();
        PwlWindow* w = MapSysLastOfKind(kGraphKind);
        EXPECT_NE(nullptr, GraphFromWindow(w));
        return w;
    }
};

TEST_F(GraphTest, TheTableFillsTheMatrixAndARefillFollowsItsChanges) {
    PwlWindow* w = Open("Name, Pop, Area, Name From " + towns + " Width 5 Height 4");
    GraphRec* g = GraphFromWindow(w);
    ASSERT_NE(nullptr, g);
    EXPECT_TRUE(g->builtIn);
    // The label column and the two numeric ones; the text column after them does not count.
    EXPECT_EQ(3, g->seriesCount);
    EXPECT_EQ(3, g->rowCount);
    double v = 0;
    ASSERT_TRUE(GraphCellValue(g, 2, 1, &v));
    EXPECT_EQ(400, v);
    ASSERT_TRUE(GraphCellValue(g, 3, 2, &v));
    EXPECT_EQ(1, v);
    const GraphSeries* s = GraphSeriesOf(g);
    EXPECT_EQ(100, s[1].minValue);
    EXPECT_EQ(400, s[1].maxValue);
    EXPECT_EQ(750, s[1].absSum);
    // Running sums: Pop then Pop + Area.
    EXPECT_EQ(105, s[2].minSum);
    EXPECT_EQ(402, s[2].maxSum);
    EXPECT_STREQ("Pop", s[1].title);
    // Labels equal but for case share one entry: the third row shows the first's spelling.
    char label[80];
    GraphRowLabel(g, 3, label, sizeof label);
    EXPECT_STREQ("Arden", label);
    EXPECT_EQ("Graph of " + towns, std::string(g->title));
    // A new row: the next drawing reads the table again.
    ASSERT_TRUE(GraphRun("Insert Into " + towns +
                         " (Name, Pop, Area) Values (\"Carn\", 50, 9)\nCommit Table " + towns));
    EXPECT_TRUE(GraphNeedsRefill(g));
    Render(w);
    EXPECT_EQ(4, GraphFromWindow(w)->rowCount);
    EXPECT_FALSE(GraphFromWindow(w)->refillPending);
}

struct AxisCase {
    double lo, hi;
    double min, max, major, minor, cross;
};

TEST(GraphAxis, AutomaticValuesAsATable) {
    const AxisCase cases[] = {
        {0, 97, 0, 100, 10, 5, 0},          // a bar graph of 3..97 starts at 0
        {-12, 17, -12.5, 17.5, 5, 2.5, 0},  // span / p below 5: the unit halves
        {-42, 17, -45, 20, 10, 5, 0},
        {3, 8, 3, 8, 1, 0.5, 3},  // no zero in the range: the cross is the minimum
        {0, 0.003, 0, 0.003, 0.0005, 0.00025, 0},
    };
    for (const AxisCase& c : cases) {
        GraphAxis a{};
        a.automatic = 0xFFFF;
        a.min = c.lo;
        a.max = c.hi;
        GraphAxisRound(&a);
        EXPECT_NEAR(c.min, a.min, 1e-9) << c.lo << ".." << c.hi;
        EXPECT_NEAR(c.max, a.max, 1e-9) << c.lo << ".." << c.hi;
        EXPECT_NEAR(c.major, a.majorUnit, 1e-12) << c.lo << ".." << c.hi;
        EXPECT_NEAR(c.minor, a.minorUnit, 1e-12) << c.lo << ".." << c.hi;
        EXPECT_NEAR(c.cross, a.cross, 1e-9) << c.lo << ".." << c.hi;
    }
    // All values equal: nothing is rounded and the units keep what they had.
    GraphAxis flat{};
    flat.automatic = 0xFFFF;
    flat.min = flat.max = 7;
    flat.majorUnit = 3;
    flat.cross = 1;
    GraphAxisRound(&flat);
    EXPECT_EQ(7, flat.min);
    EXPECT_EQ(7, flat.max);
    EXPECT_EQ(3, flat.majorUnit);
    EXPECT_EQ(1, flat.cross);
    // Values set by hand stay.
    GraphAxis hand{};
    hand.automatic = kAxisAutoAll & ~kAxisAutoMin;
    hand.min = 2;
    hand.max = 97;
    GraphAxisRound(&hand);
    EXPECT_EQ(2, hand.min);
    EXPECT_EQ(100, hand.max);
}

TEST_F(GraphTest, BarsAreDrawnAsTallAsTheirValues) {
    PwlWindow* w = Open("Name, Pop From " + towns);
    // Upright bars in a solid red.
    ASSERT_TRUE(GraphRun("Set Graph Rotated Off Series 2 Brush (2, 16711680, 16777215)"))
        << OrvTestQueuedIds();
    GraphPixels p = Render(w);
    // Three bars of 100, 400 and 250 from a value axis starting at 0.
    std::vector<int> bars;
    for (int x = 0; x < p.w;) {
        int run = 0;
        for (int y = 0; y < p.h; ++y) run += p.At(x, y) == 0xFF0000;
        if (run == 0) {
            ++x;
            continue;
        }
        int tallest = run;
        while (++x < p.w) {
            int r = 0;
            for (int y = 0; y < p.h; ++y) r += p.At(x, y) == 0xFF0000;
            if (r == 0) break;
            tallest = std::max(tallest, r);
        }
        bars.push_back(tallest);
    }
    ASSERT_EQ(3u, bars.size()) << p.Count(0xFF0000);
    EXPECT_NEAR(4.0, static_cast<double>(bars[1]) / bars[0], 0.15);
    EXPECT_NEAR(2.5, static_cast<double>(bars[2]) / bars[0], 0.15);
}

TEST_F(GraphTest, EveryBuiltInKindDrawsItsData) {
    PwlWindow* w = Open("Name, Pop, Area From " + towns);
    ASSERT_TRUE(GraphRun(
        "Set Graph Series 2 Brush (2, 16711680, 16777215) Line (3, 2, 16711680) Symbol (34, "
        "16711680, 14)\nSet Graph Series 3 Brush (2, 255, 16777215) Line (3, 2, 255) Symbol (34, 255, "
        "14)"))
        << OrvTestQueuedIds();
    struct Kind {
        const char* set;
        long red, blue;
    };
    const Kind kinds[] = {
        {"Type Bar Rotated Off", 200, 10}, {"Type Bar Rotated On Stacked On", 200, 10},
        {"Type Line Stacked Off", 40, 40}, {"Type Area Rotated Off", 200, 100},
        {"Type Area Show3D On", 200, 100}, {"Type XY Show3D Off", 0, 40},
    };
    for (const Kind& k : kinds) {
        ASSERT_TRUE(GraphRun(std::string("Set Graph ") + k.set)) << k.set << OrvTestQueuedIds();
        GraphPixels p = Render(w);
        EXPECT_GE(p.Count(0xFF0000), k.red) << k.set;
        EXPECT_GE(p.Count(0x0000FF), k.blue) << k.set;
        if (std::strstr(k.set, "Show3D On")) {
            EXPECT_GT(p.Count(0xC0C0C0) + p.Count(0x808080), 100) << k.set;
        }
    }
    // A pie: one wedge a row, each as large as its share.
    ASSERT_TRUE(
        GraphRun("Set Graph Type Pie\nSet Graph Wedge 1 Brush (2, 16711680, 16777215)\n"
                 "Set Graph Wedge 2 Brush (2, 255, 16777215)\nSet Graph Wedge 3 Brush (2, 65280, 16777215)"))
        << OrvTestQueuedIds();
    GraphPixels pie = Render(w);
    const long a = pie.Count(0xFF0000), b = pie.Count(0x0000FF), c = pie.Count(0x00FF00);
    ASSERT_GT(a, 100);
    EXPECT_NEAR(4.0, static_cast<double>(b) / a, 0.4);
    EXPECT_NEAR(2.5, static_cast<double>(c) / a, 0.3);
}

// The device middle of an engine graph's item.
bool ItemCentre(GraphRec* g, int objectId, int series, int group, int* x, int* y) {
    ChartNode node = 0;
    if (!GetDetNode(g->engineGraph, objectId, series, group, -3, &node)) return false;
    const std::uint32_t list = Select_AllocList();
    Select_AddItem(g->engineGraph, list, node);
    Select_CalcHandlesList(g->drawEnv, list);
    ChartSelItem* i = Select_GetFirstItem(list, 0);
    *x = (i->device[0] + i->device[2]) / 2;
    *y = (i->device[1] + i->device[3]) / 2;
    Select_FreeList(list);
    return true;
}

void Click(PwlWindow* w, int x, int y, bool up) {
    PwlEvent e{};
    e.kind = up ? kPwlEvMouseUp : kPwlEvMouseDown;
    e.mouse.h = static_cast<std::int16_t>(x);
    e.mouse.v = static_cast<std::int16_t>(y);
    e.mouse.button = 0;
    DispatchWindowEvent(w, &e);
}

TEST_F(GraphTest, AClickedBarSelectsItsRowAndTheSelectionIsHighlighted) {
    PwlWindow* w = Open("Name, Pop, Area From " + towns + " Using \"Clustered Bars.3tf\" Width 5 Height 4");
    GraphRec* g = GraphFromWindow(w);
    ASSERT_NE(nullptr, g);
    EXPECT_FALSE(g->builtIn);
    EXPECT_TRUE(g->linking);
    // Series in rows: each row a series, each value column a group.
    ChartDataInfo info{};
    GetGraphDataInfo(g->engineGraph, &info);
    EXPECT_EQ(3, info.series);
    EXPECT_EQ(2, info.groups);
    EXPECT_EQ(1, GraphTableRowOfRow(g, 0));
    EXPECT_EQ(2, GraphRowOfTableRow(g, 3));
    // Painted once at the window's size, then clicked with the row-pick tool.
    MapSysProcessPending();
    WinUpdateNow(w);
    ToolSelect(1735);
    int x = 0, y = 0;
    ASSERT_TRUE(ItemCentre(g, 256, 1, 0, &x, &y));
    Click(w, x, y, false);
    Click(w, x, y, true);
    EXPECT_TRUE(SelectionHasRow(g->table, 2));
    EXPECT_FALSE(SelectionHasRow(g->table, 1));
    // The selection's row is highlighted: its items are in the highlight list.
    int highlighted = 0;
    for (ChartSelItem* i = Select_GetFirstItem(g->highlightList, 0); i; i = Select_GetNextItem(i, 0))
        highlighted += i->series == 1 ? 1 : 0;
    EXPECT_EQ(2, highlighted);
    // Another bar replaces it; the old row's highlight goes.
    ASSERT_TRUE(ItemCentre(g, 256, 2, 0, &x, &y));
    Click(w, x, y, false);
    Click(w, x, y, true);
    EXPECT_TRUE(SelectionHasRow(g->table, 3));
    EXPECT_FALSE(SelectionHasRow(g->table, 2));
    for (ChartSelItem* i = Select_GetFirstItem(g->highlightList, 0); i; i = Select_GetNextItem(i, 0))
        EXPECT_EQ(2, i->series);
    ToolSelect(1701);
}

TEST_F(GraphTest, ASavedTemplateDrawsTheSameGraph) {
    PwlWindow* w = Open("Name, Pop, Area From " + towns + " Using \"Stacked Bars.3tf\"");
    GraphRec* g = GraphFromWindow(w);
    ASSERT_NE(nullptr, g);
    const std::uint32_t green = 0x00AA00;
    SetGraphAttr(g->engineGraph, 1, -3, 0, -3, kChartAttrSeriesColour, &green);
    ASSERT_TRUE(GraphRun("Set Graph Title \"Kept\" Subtitle \"Also kept\""));
    const std::string path = ::testing::TempDir() + "/kept.3tf";
    ASSERT_EQ(0, Save_TIFFGraph(g->engineGraph, kChartSaveAll, 1, 0, path.c_str()));
    GraphPixels before = Render(w);
    PwlWindow* again = Open("Name, Pop, Area From " + towns + " Using \"" + path + "\" Restore");
    ASSERT_NE(w, again);
    GraphPixels after = Render(again);
    EXPECT_GT(before.Count(0x00AA00), 100);
    EXPECT_EQ(before.px, after.px);
    // Without Restore the title is the graph's own again.
    PwlWindow* plain = Open("Name, Pop, Area From " + towns + " Using \"" + path + "\"");
    char title[64] = {};
    GetGraphText(GraphFromWindow(plain)->engineGraph, kChartTextTitle, title, sizeof title);
    EXPECT_EQ("Graph of " + towns, std::string(title));
}

TEST_F(GraphTest, WorkspaceLinesWriteWhatDiffersFromTheDefaults) {
    PwlWindow* w = Open("Name, Pop From " + towns);
    std::string text;
    QueuedErrors keep;
    ASSERT_TRUE(WsWindowText(w, kWsNoTables, &text)) << OrvTestQueuedIds();
    EXPECT_NE(std::string::npos, text.find("Graph Name,\n  Pop \n  From " + towns)) << text;
    EXPECT_NE(std::string::npos,
              text.find("Set Graph\n  Type Bar Stacked Off Overlapped Off Droplines Off Rotated On "
                        "Show3D Off\n  Overlap 30 Gutter 10 Angle 0\n  Title \"Graph of "))
        << text;
    EXPECT_NE(std::string::npos, text.find("Set Graph Label Axis\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Set Graph Value Axis\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Set Graph Legend\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("Set Graph Series")) << text;
    // A changed title alone, a quote in it, and one value set by hand.
    ASSERT_TRUE(GraphRun("Set Graph Series 2 Title \"Say \"\"hi\"\"\"\nSet Graph Value Axis Min 5"))
        << OrvTestQueuedIds();
    ASSERT_TRUE(WsWindowText(w, kWsNoTables, &text));
    EXPECT_NE(std::string::npos, text.find("Set Graph Series 2\n  Title \"Say \"\"hi\"\"\"\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\n  Min 5 \n")) << text;
    // The text reads back into the same lines (the window's place aside).
    ASSERT_TRUE(GraphRun(text)) << OrvTestQueuedIds() << text;
    std::string back;
    ASSERT_TRUE(WsWindowText(MapSysLastOfKind(kGraphKind), kWsNoTables, &back));
    EXPECT_EQ(text.substr(text.find("Set Graph\n")), back.substr(back.find("Set Graph\n")));
}

TEST_F(GraphTest, AWorkspaceKeepsAnEngineGraphInATemplateBesideIt) {
    PwlWindow* w = Open("Name, Pop, Area From " + towns + " Using \"Clustered Bars.3tf\"");
    GraphRec* g = GraphFromWindow(w);
    ASSERT_NE(nullptr, g);
    const std::uint32_t gold = 0xDDAA00;
    SetGraphAttr(g->engineGraph, 1, -3, 1, -3, kChartAttrSeriesColour, &gold);
    ASSERT_TRUE(GraphRun("Set Graph Title \"Towns by size\""));
    GraphPixels before = Render(w);
    const std::string dir = OrvTestFolder("graphws");
    const std::string first = dir + "/round1.kws", second = dir + "/round2.kws";
    ASSERT_TRUE(SaveWorkspace(first.c_str())) << OrvTestQueuedIds();
    const std::string a = OrvTestReadFile(first);
    // The template is named after the workspace and the window, and read back with Restore.
    const std::string title = std::string(towns) + " Graph";
    EXPECT_NE(std::string::npos, a.find("  Using \"round1, " + title + ".3tf\" Restore\n")) << a;
    EXPECT_TRUE(OrvTestFileExists(dir + "/round1, " + title + ".3tf")) << a;
    CloseDocumentWindow(w);
    ASSERT_TRUE(GraphRun("Close All\n")) << OrvTestQueuedIds();
    ASSERT_TRUE(RunFileByHeader(first.c_str(), 0, nullptr, 0)) << OrvTestQueuedIds();
    PwlWindow* back = MapSysLastOfKind(kGraphKind);
    ASSERT_NE(nullptr, GraphFromWindow(back));
    GraphPixels after = Render(back);
    EXPECT_GT(after.Count(0xDDAA00), 100);
    EXPECT_EQ(before.px, after.px);
    ASSERT_TRUE(SaveWorkspace(second.c_str())) << OrvTestQueuedIds();
    std::string b = OrvTestReadFile(second);
    // The second save names its own template; otherwise the files agree.
    const std::size_t at = b.find("round2, ");
    ASSERT_NE(std::string::npos, at);
    b.replace(at, 8, "round1, ");
    EXPECT_EQ(a, b);
}

TEST_F(GraphTest, TemplateNamesAreMadeSafeBesideTheWorkspace) {
    char name[] = "Sales: 2004/05 <a>|\"b\".c\\d";
    GraphSanitizeName(name);
    EXPECT_STREQ("Sales_ 2004_05 _a___b__c_d", name);
    PwlWindow* w = Open("Name, Pop From " + towns + " Using \"Clustered Bars.3tf\"");
    ASSERT_TRUE(GraphRun("Set Window " + std::to_string(MapSysIdOf(w)) + " Title \"Sales: 2004/05\""))
        << OrvTestQueuedIds();
    char path[260] = "/maps/area.kws";
    ASSERT_TRUE(GraphTemplateFileName(w, path, sizeof path));
    EXPECT_STREQ("/maps/area, Sales_ 2004_05.3tf", path);
    std::string longName(250, 'x');
    char tooLong[260] = {};
    std::snprintf(tooLong, sizeof tooLong, "/%s.kws", longName.c_str());
    EXPECT_FALSE(GraphTemplateFileName(w, tooLong, sizeof tooLong));
}

TEST_F(GraphTest, StatementsRefuseWhatCannotBeGraphed) {
    QueuedErrors keep;
    // Text columns only after the label: nothing to graph, no window.
    const int before = static_cast<int>(MapSysWindowsOfKind(kGraphKind).size());
    EXPECT_FALSE(GraphRun("Graph Name, Name From " + towns));
    EXPECT_TRUE(ErrIsQueued(kMsgGraphNoData));
    EXPECT_EQ(before, static_cast<int>(MapSysWindowsOfKind(kGraphKind).size()));
    // An empty select list makes no graph and still succeeds.
    EXPECT_TRUE(GraphRun("Graph From " + towns)) << OrvTestQueuedIds();
    EXPECT_EQ(before, static_cast<int>(MapSysWindowsOfKind(kGraphKind).size()));
    EXPECT_FALSE(GraphRun("Graph Name, Pop From " + towns + " Using \"nowhere.3tf\""));
    EXPECT_TRUE(ErrIsQueued(kMsgGraphTemplateNotFound));
    PwlWindow* w = Open("Name, Pop From " + towns);
    GraphRec* g = GraphFromWindow(w);
    EXPECT_FALSE(GraphRun("Set Graph Gutter 101"));
    EXPECT_EQ(10, g->gutter);
    EXPECT_FALSE(GraphRun("Set Graph Type Donut"));
    EXPECT_TRUE(ErrIsQueued(kMsgGraphBadType));
    EXPECT_FALSE(GraphRun("Set Graph Label Axis Major Tick Sideways"));
    EXPECT_TRUE(ErrIsQueued(kMsgGraphBadTick));
    EXPECT_FALSE(GraphRun("Set Graph Value Axis Labels Everywhere"));
    EXPECT_TRUE(ErrIsQueued(kMsgGraphBadLabels));
    EXPECT_FALSE(GraphRun("Set Graph Value Axis Sparkle"));
    EXPECT_TRUE(ErrIsQueued(kMsgGraphBadAxisClause));
    // Min Auto, Max 100: the first automatic, the second not.
    ASSERT_TRUE(GraphRun("Set Graph Value Axis Min Auto Max 100 Title \"one\" \"two\""));
    EXPECT_TRUE(g->valueAxis.automatic & kAxisAutoMin);
    EXPECT_FALSE(g->valueAxis.automatic & kAxisAutoMax);
    EXPECT_EQ(100, g->valueAxis.max);
    EXPECT_STREQ("two", g->valueAxis.title);
    // A command of the other kind of graph.
    ErrClear();
    EXPECT_TRUE(GraphHandleCommand(w, g, 2002));
    EXPECT_TRUE(ErrIsQueued(kMsgGraphCommandWrongKind));
}

TEST_F(GraphTest, TooManyValuesAreRefused) {
    QueuedErrors keep;
    ASSERT_TRUE(GraphRun("Create Table Big (Name Char (4), A Integer, B Integer) File \"big.tab\""));
    std::string rows;
    for (int i = 1; i <= 2049; ++i)
        rows += "Insert Into Big (Name, A, B) Values (\"r\", " + std::to_string(i) + ", 1)\n";
    ASSERT_TRUE(GraphRun(rows + "Commit Table Big")) << OrvTestQueuedIds();
    // 3 counted columns over 2,049 rows pass 6,144 cells; 2,048 rows are taken.
    EXPECT_FALSE(GraphRun("Graph Name, A, B From Big"));
    EXPECT_TRUE(ErrIsQueued(kMsgGraphTooManyCells));
    ASSERT_TRUE(GraphRun("Select * From Big Where RowID <= 2048 Into Most"));
    EXPECT_TRUE(GraphRun("Graph Name, A, B From Most")) << OrvTestQueuedIds();
    // An engine graph with series in rows takes 1,000 rows.
    EXPECT_FALSE(GraphRun("Graph Name, A From Big Using \"Clustered Bars.3tf\""));
    EXPECT_TRUE(ErrIsQueued(kMsgGraphTooManyRowsSeries));
    ASSERT_TRUE(GraphRun("Select * From Big Where RowID <= 1000 Into Thousand"));
    EXPECT_TRUE(GraphRun("Graph Name, A From Thousand Using \"Clustered Bars.3tf\"")) << OrvTestQueuedIds();
}

TEST(GraphShape, EachChartTypeAsksForItsData) {
    struct ShapeCase {
        int type, subtype, series, groups;
        MessageId message;  // 0: accepted
    };
    const ShapeCase cases[] = {
        {0, 0, 0, 3, kMsgGraphNoSeries},
        {0, 0, 2, 0, kMsgGraphNoGroups},
        {0, 0, 1, 1, 0},
        {0, 13, 1, 3, kMsgGraphNeedsSeriesAndGroups},
        {0, 13, 2, 2, 0},
        {1, 0, 5, 1, kMsgGraphLineNeedsGroups},
        {5, 17, 4, 2, kMsgGraphNeedsThreeGroups},
        {5, 17, 4, 3, 0},
        {5, 3, 4, 3, kMsgGraphNeedsTwoGroups},
        {5, 0, 2, 5, kMsgGraphOneSeries},
    };
    for (const ShapeCase& c : cases) {
        ErrClear();
        EXPECT_EQ(c.message == 0 ? 1 : 0, GraphCheckDataShape(c.type, c.subtype, c.series, c.groups, 1))
            << c.type << "/" << c.subtype;
        if (c.message) {
            EXPECT_TRUE(ErrIsQueued(c.message)) << c.type << "/" << c.subtype;
        }
    }
    ErrClear();
}

}  // namespace
