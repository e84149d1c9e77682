// The formatting dialogs of graphs driven as a user would: the type dialog
// keeps a value out of range open and changes the graph on OK, the axis
// dialog of a bar graph takes minimums among its rows only, cancelling the
// series dialog leaves the series as they were, the chart dialog kit sets
// an engine graph's titles, a command without a picked series is refused,
// and a graph copied to the clipboard is there as a picture.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "dialogs/dlgrun.h"
#include "docwins/graph.h"
#include "kestrel/runstate.h"
#include "mapwin/mapsys.h"
#include "platform/chart/chart.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tests/frame/frame_support.h"
#include "tests/support/testsupport.h"

namespace {

std::function<void(PwlWindow*)> gGraphDlgAct;
void GraphDlgDriver(PwlWindow* dialog, void*) {
    if (gGraphDlgAct) gGraphDlgAct(dialog);
}

void Press(PwlWindow* d, int id) {
    pwl_ctl_click(pwl_ctl_get(d, id));
}

void TypeInto(PwlWindow* d, int id, const char* text) {
    pwl_win_set_title(pwl_ctl_get(d, id), text);
}

bool GraphDlgRun(const std::string& text) {
    ErrClear();
    return RunStatements(text.c_str(), 0, 0, nullptr) == 1;
}

struct GraphDialogTest : ::testing::Test {
    FrameRun* run = nullptr;
    PwlWindow* w = nullptr;
    GraphRec* g = nullptr;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        GraphStart();
        pwl_dlg_set_test_driver(GraphDlgDriver, nullptr);
        const std::string dir = OrvTestFolder("graphdlg");
        ASSERT_TRUE(GraphDlgRun("Close All\nCreate Table Dlg (Name Char (8), Pop Integer) File \"" + dir +
                                "/dlg.tab\"\nInsert Into Dlg (Name, Pop) Values (\"a\", 1)\n"
                                "Insert Into Dlg (Name, Pop) Values (\"b\", 2)\n"
                                "Insert Into Dlg (Name, Pop) Values (\"c\", 3)\n"
                                "Graph Name, Pop From Dlg"))
            << OrvTestQueuedIds();
        w = MapSysLastOfKind(kGraphKind);
        g = GraphFromWindow(w);
        ASSERT_NE(nullptr, g);
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gGraphDlgAct = nullptr;
        GraphDlgRun("Close All");
        GraphStop();
        ErrClear();
        delete run;
    }
};

TEST_F(GraphDialogTest, TheTypeDialogKeepsAValueOutOfRangeOpenAndChangesTheGraphOnOk) {
    int shown = 0;
    gGraphDlgAct = [&](PwlWindow* d) {
        if (DlgCurrentId() != 1300) return;  // the warning box of the refused overlap
        ++shown;
        Press(d, 4 + kGraphLine);
        TypeInto(d, 17, "101");
        Press(d, 1);
        // Still open: the overlap was refused. A good one is taken.
        TypeInto(d, 17, "-40");
        TypeInto(d, 20, "Lines of Dlg");
        Press(d, 1);
    };
    ASSERT_TRUE(GraphHandleCommand(w, g, 1001));
    EXPECT_EQ(1, shown);
    EXPECT_EQ(kGraphLine, g->type);
    EXPECT_EQ(-40, g->overlap);
    EXPECT_STREQ("Lines of Dlg", g->title);
}

TEST_F(GraphDialogTest, TheLabelAxisOfABarGraphTakesItsRowsOnly) {
    int shown = 0;
    gGraphDlgAct = [&](PwlWindow* d) {
        if (DlgCurrentId() != 1340) return;
        ++shown;
        Press(d, 17);  // the minimum by hand
        TypeInto(d, 22, "0");
        Press(d, 1);
        // 0 is no row: the dialog stays for another value.
        TypeInto(d, 22, "2");
        Press(d, 1);
    };
    ASSERT_TRUE(GraphHandleCommand(w, g, 1002));
    EXPECT_EQ(1, shown);
    EXPECT_FALSE(g->labelAxis.automatic & kAxisAutoMin);
    EXPECT_EQ(2, g->labelAxis.min);
}

TEST_F(GraphDialogTest, CancellingTheSeriesDialogLeavesTheSeries) {
    const GraphSeries before = GraphSeriesOf(g)[1];
    gGraphDlgAct = [&](PwlWindow* d) {
        if (DlgCurrentId() != 1500) return;
        Press(d, 9);  // the other style set
        TypeInto(d, 5, "Changed");
        Press(d, 2);
    };
    ASSERT_TRUE(GraphHandleCommand(w, g, 1004));
    EXPECT_EQ(0, std::memcmp(&before, &GraphSeriesOf(g)[1], sizeof before));
    // On OK the title is the series' own.
    gGraphDlgAct = [&](PwlWindow* d) {
        if (DlgCurrentId() != 1500) return;
        TypeInto(d, 5, "People");
        Press(d, 1);
    };
    ASSERT_TRUE(GraphHandleCommand(w, g, 1004));
    EXPECT_STREQ("People", GraphSeriesOf(g)[1].title);
}

TEST_F(GraphDialogTest, TheChartKitFormatsAnEngineGraph) {
    ASSERT_TRUE(GraphDlgRun("Graph Name, Pop From Dlg Using \"Clustered Bars.3tf\"")) << OrvTestQueuedIds();
    PwlWindow* e = MapSysLastOfKind(kGraphKind);
    GraphRec* eg = GraphFromWindow(e);
    ASSERT_NE(nullptr, eg);
    // No series picked: the series options are refused.
    ErrClear();
    {
        QueuedErrors keep;
        EXPECT_TRUE(GraphHandleCommand(e, eg, 2003));
        EXPECT_TRUE(ErrIsQueued(kMsgGraphNoSeriesPicked));
    }
    gGraphDlgAct = [&](PwlWindow* d) {
        if (DlgCurrentId() != 2005) return;
        TypeInto(d, 10, "Kit title");
        TypeInto(d, 15, "Population");
        Press(d, 1);
    };
    ASSERT_TRUE(GraphHandleCommand(e, eg, 2005));
    char text[64] = {};
    GetGraphText(eg->engineGraph, kChartTextTitle, text, sizeof text);
    EXPECT_STREQ("Kit title", text);
    GetGraphText(eg->engineGraph, kChartTextY1, text, sizeof text);
    EXPECT_STREQ("Population", text);
    // The chart options change the kind of chart.
    gGraphDlgAct = [&](PwlWindow* d) {
        if (DlgCurrentId() != 2002) return;
        PwlWindow* list = pwl_ctl_get(d, 4);
        for (int i = 0; i < pwl_list_count(list); ++i) {
            char item[64] = {};
            pwl_list_get_text(list, i, item, sizeof item);
            if (std::string(item) == "Pies") pwl_list_select(list, i, 1);
        }
        Press(d, 1);
    };
    ASSERT_TRUE(GraphHandleCommand(e, eg, 2002));
    std::int16_t type[2] = {};
    GetGraphAttr(eg->engineGraph, 1, -3, -3, -3, kChartAttrType, type);
    EXPECT_EQ(4, type[0]);
    // A built-in graph's command on an engine graph.
    ErrClear();
    QueuedErrors keep;
    EXPECT_TRUE(GraphHandleCommand(e, eg, 1002));
    EXPECT_TRUE(ErrIsQueued(kMsgGraphCommandWrongKind));
}

TEST_F(GraphDialogTest, ACopiedGraphIsOnTheClipboardAsAPicture) {
    ASSERT_TRUE(GraphHandleCommand(w, g, 203));
    ASSERT_EQ(1, pwl_clip_open(0));
    EXPECT_EQ(1, pwl_clip_has_format(4, nullptr));
    EXPECT_EQ(1, pwl_clip_has_format(1, nullptr));
    pwl_clip_close();
}

}  // namespace
