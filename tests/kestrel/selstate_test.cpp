// The selection state: what every change announces (code, mode, row, ids,
// window), to the windows and to the running programs, in which order; the
// reshape candidate and its broadcast; the menu commands that follow the
// selection; the name "Selection"; tables that close under it; and the node
// range of the reshaped object.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/memory.h"
#include "geometry/idset.h"
#include "geometry/mapobject.h"
#include "selection/hooks.h"
#include "selection/selection.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "tests/kestrel/kestrel_test_util.h"
#include "tests/support/runtext.h"

namespace {

struct Notice {
    int code = 0;
    int second = 0;
    int mode = -1;
    std::int32_t row = 0;
    std::vector<std::int32_t> ids;
    bool hasIds = false;
    PwlWindow* window = nullptr;
    NodeRange nodes{};
};

struct Log {
    std::vector<Notice> notices;
    std::vector<int> broadcasts;
    std::vector<std::pair<int, int>> commands;       // command, enabled
    std::vector<std::pair<int, std::int32_t>> apps;  // kind, row
    int labels = 0;
    // Called inside the first code-1 notice, once.
    void (*reenter)() = nullptr;
};
Log gLog;

std::vector<std::int32_t> IdsOf(const IdSet* set) {
    std::vector<std::int32_t> out;
    if (!set || !*set) return out;
    IdSetIter it{};
    for (std::int32_t id = IdSetNext(set, 1, &it); id > 0; id = IdSetNext(set, 0, &it)) out.push_back(id);
    return out;
}

IdSet Ids(std::initializer_list<std::int32_t> ids) {
    IdSet set = nullptr;
    IdSetCreate(&set);
    for (std::int32_t id : ids) IdSetAdd(&set, id);
    return set;
}

class SelState : public ::testing::Test {
  protected:
    QueuedErrors errors;
    SelectionHooks saved{};
    TableRec* plots = nullptr;
    PwlWindow* const here = reinterpret_cast<PwlWindow*>(0x1000);

    void SetUp() override {
        std::string dir = OrvTestFolder("selstate");
        for (const char* ext : {".tab", ".dat", ".map", ".id"}) std::remove((dir + "/plots" + ext).c_str());
        RunText("Dim plot As Object");
        // Row 1: a region of one ring of ten nodes; 2: a point; 3: a
        // rectangle; 4: a line; 5: a region of two rings; 6 to 10: points.
        std::string text =
            "Create Table Plots (A Integer) File \"" + dir +
            "/plots\"\n"
            "Create Map For Plots CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)\n"
            "Create Region Into Variable plot 1 10 (0, 0) (10, 0) (20, 0) (30, 0) (30, 10) (30, 20) (20, 20) "
            "(10, 20) (0, 20) (0, 10)\n"
            "Insert Into Plots (A, Obj) Values (1, plot)\n"
            "Insert Into Plots (A, Obj) Values (2, CreatePoint(5, 5))\n"
            "Create Rect Into Variable plot (0, 0) (5, 5)\n"
            "Insert Into Plots (A, Obj) Values (3, plot)\n"
            "Create Line Into Variable plot (0, 0) (10, 10)\n"
            "Insert Into Plots (A, Obj) Values (4, plot)\n"
            "Create Region Into Variable plot 2 4 (0, 0) (10, 0) (10, 10) (0, 10) 4 (20, 20) (30, 20) (30, "
            "30) "
            "(20, 30)\n"
            "Insert Into Plots (A, Obj) Values (5, plot)\n";
        for (int i = 6; i <= 10; ++i)
            text += "Insert Into Plots (A, Obj) Values (" + std::to_string(i) + ", CreatePoint(" +
                    std::to_string(i) + ", 1))\n";
        text += "Commit Table Plots\n";
        ASSERT_EQ(RunText(text), 1) << OrvTestQueuedIds();
        plots = OrvTestFindTable("Plots");
        ASSERT_NE(plots, nullptr);
        SelectionClear(nullptr);
        saved = *SelectionGetHooks();
        SelectionHooks h = saved;
        h.notify = [](SelectionNotice* n) {
            Notice r;
            r.code = n->code;
            r.second = n->second;
            r.mode = n->mode;
            r.row = n->row;
            r.hasIds = n->ids != nullptr;
            r.ids = IdsOf(n->ids);
            r.window = n->window;
            r.nodes = {n->section, n->first, n->last};
            gLog.notices.push_back(r);
            if (n->code == 1 && gLog.reenter) {
                auto again = gLog.reenter;
                gLog.reenter = nullptr;
                again();
                // The ids handed over stay readable while the selection changes under them.
                EXPECT_EQ(IdsOf(n->ids), r.ids);
            }
        };
        h.broadcast = [](std::int32_t code) { gLog.broadcasts.push_back(code); };
        h.enableCommand = [](std::int32_t command, int on) { gLog.commands.push_back({command, on}); };
        h.appsNotify = [](int kind, std::int32_t row) { gLog.apps.push_back({kind, row}); };
        h.labelsChanged = [] { ++gLog.labels; };
        SelectionSetHooks(&h);
        gLog = Log{};
    }
    void TearDown() override {
        SelectionSetHooks(&saved);
        SelectionClear(nullptr);
        RunText("Close All");
        OrvTestQueuedIds();
    }
    // The enabled state last given to a command, or -1.
    static int Command(int command) {
        int state = -1;
        for (const auto& c : gLog.commands)
            if (c.first == command) state = c.second;
        return state;
    }
    MapObject Fetch(std::int32_t row) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        SearchCursor c;
        EXPECT_TRUE(SearchCursorOpen(&c, plots));
        EXPECT_TRUE(SearchCursorFetch(&c, row, 1, &o, nullptr)) << row;
        SearchCursorClose(&c);
        o.rowId = row;
        return o;
    }
};

TEST_F(SelState, AddingAndRemovingOneRowAnnounceItOnce) {
    EXPECT_EQ(SelectionUpdate(plots, here, 2, nullptr, 1, 0), 1);
    ASSERT_EQ(gLog.notices.size(), 1u);
    const Notice& n = gLog.notices[0];
    EXPECT_EQ(n.code, 1);
    EXPECT_EQ(n.mode, 1);
    EXPECT_EQ(n.row, 2);
    EXPECT_FALSE(n.hasIds);
    EXPECT_EQ(n.window, here);
    EXPECT_EQ(gLog.apps, (std::vector<std::pair<int, std::int32_t>>{{1, 2}}));
    EXPECT_EQ(gLog.labels, 1);  // the label engine hears first
    EXPECT_EQ(SelectionGet()->table, plots);
    EXPECT_EQ(SelectionGet()->stale, 1);
    EXPECT_EQ(SelectionCount(), 1);
    EXPECT_EQ(Command(kCmdSelectionClear), 1);
    EXPECT_EQ(Command(kCmdSelectionInvert), 1);

    // Adding a row already selected: nothing to say, the mode still comes back.
    gLog = Log{};
    EXPECT_EQ(SelectionUpdate(plots, here, 2, nullptr, 1, 0), 1);
    EXPECT_TRUE(gLog.notices.empty());
    EXPECT_TRUE(gLog.apps.empty());
    // Removing a row not selected: nothing either.
    EXPECT_EQ(SelectionUpdate(plots, here, 7, nullptr, 0, 0), 0);
    EXPECT_TRUE(gLog.notices.empty());

    // Toggling a selected row takes it out; the last row gone greys the commands.
    EXPECT_EQ(SelectionUpdate(plots, nullptr, 2, nullptr, 2, 0), 0);
    ASSERT_EQ(gLog.notices.size(), 1u);
    EXPECT_EQ(gLog.notices[0].mode, 0);
    EXPECT_EQ(gLog.notices[0].row, 2);
    EXPECT_EQ(gLog.apps, (std::vector<std::pair<int, std::int32_t>>{{2, 2}}));
    EXPECT_EQ(SelectionIsEmpty(), 1);
    EXPECT_EQ(Command(kCmdSelectionClear), 0);
    EXPECT_EQ(Command(kCmdSelectionFind), 0);
    EXPECT_EQ(Command(kCmdSelectionInvert), 0);
}

TEST_F(SelState, ListsAnnounceTheirIdsAndProgramsHearOfSeveralRows) {
    IdSet some = Ids({2, 6, 7});
    EXPECT_EQ(SelectionUpdate(plots, nullptr, 0, &some, 1, 0), 1);
    ASSERT_EQ(gLog.notices.size(), 1u);
    EXPECT_EQ(gLog.notices[0].ids, (std::vector<std::int32_t>{2, 6, 7}));
    EXPECT_EQ(gLog.notices[0].row, 0);
    EXPECT_EQ(gLog.apps, (std::vector<std::pair<int, std::int32_t>>{{3, 0}}));
    // A one-id list reads to the programs as that row.
    gLog = Log{};
    IdSet one = Ids({6});
    EXPECT_EQ(SelectionUpdate(plots, nullptr, 0, &one, 0, 0), 0);
    EXPECT_EQ(gLog.apps, (std::vector<std::pair<int, std::int32_t>>{{2, 6}}));
    EXPECT_EQ(IdsOf(SelectionIds()), (std::vector<std::int32_t>{2, 7}));
    // A toggle with a list adds.
    gLog = Log{};
    IdSet toggle = Ids({2, 9});
    EXPECT_EQ(SelectionUpdate(plots, nullptr, 0, &toggle, 5, 0), 1);
    EXPECT_EQ(IdsOf(SelectionIds()), (std::vector<std::int32_t>{2, 7, 9}));
    // Replacing: the earlier rows go first, then the new ones come.
    gLog = Log{};
    IdSet fresh = Ids({8});
    EXPECT_EQ(SelectionUpdate(plots, nullptr, 0, &fresh, 1, 1), 1);
    EXPECT_EQ(IdsOf(SelectionIds()), (std::vector<std::int32_t>{8}));
    ASSERT_EQ(gLog.notices.size(), 2u);
    EXPECT_EQ(gLog.notices[0].mode, 0);
    EXPECT_EQ(gLog.notices[0].ids, (std::vector<std::int32_t>{2, 7, 9}));
    EXPECT_EQ(gLog.notices[1].mode, 1);
    // Consecutive rows are still several rows to the programs.
    gLog = Log{};
    IdSet run = Ids({3, 4, 5});
    EXPECT_EQ(SelectionUpdate(plots, nullptr, 0, &run, 1, 1), 1);
    EXPECT_EQ(gLog.apps, (std::vector<std::pair<int, std::int32_t>>{{2, 8}, {3, 0}}));
    EXPECT_EQ(SelectionCount(), 2);
    for (IdSet* s : {&some, &one, &toggle, &fresh, &run}) FreeHandle(s);
}

TEST_F(SelState, SelectingAllRowsMakesTheTableTheSelection) {
    ASSERT_EQ(SelectionUpdate(plots, nullptr, 1, nullptr, 1, 0), 1);
    EXPECT_EQ(SelectionIsEditable(), 1);  // one region
    gLog = Log{};
    EXPECT_EQ(SelectionUpdate(plots, nullptr, -1, nullptr, 1, 0), 1);
    // The row that was selected is announced gone, then all ten as one range.
    ASSERT_EQ(gLog.notices.size(), 2u);
    EXPECT_EQ(gLog.notices[0].mode, 0);
    EXPECT_EQ(gLog.notices[0].ids, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(gLog.notices[1].mode, 1);
    EXPECT_EQ(gLog.notices[1].ids.size(), 10u);
    const IdSet* ids = SelectionIds();
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(IdSetRunCount(ids), 1);
    EXPECT_EQ(SelectionCount(), 2);
    EXPECT_EQ(SelectionIsEditable(), 0);  // two or more rows, though the first is a region
    EXPECT_EQ(SelectionGet()->stale, 0);
    // "Selection" is then the table itself.
    char name[32] = "Selection";
    EXPECT_EQ(SelectionTableByName(name), 1);
    EXPECT_STREQ(name, "Plots");
    // Every row selected: inverting leaves none, and the commands grey.
    gLog = Log{};
    EXPECT_EQ(SelectionInvertCommand(nullptr), 1);
    EXPECT_EQ(SelectionIsEmpty(), 1);
    EXPECT_EQ(Command(kCmdSelectionClear), 0);
    EXPECT_EQ(Command(kCmdSelectionFind), 0);
    EXPECT_EQ(Command(kCmdSelectionInvert), 0);
}

TEST_F(SelState, InvertingTakesTheRowsThatWereNotSelected) {
    IdSet some = Ids({1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(SelectionUpdate(plots, nullptr, 0, &some, 1, 0), 1);
    gLog = Log{};
    EXPECT_EQ(SelectionInvertCommand(nullptr), 1);
    EXPECT_EQ(IdsOf(SelectionIds()), (std::vector<std::int32_t>{8, 9, 10}));
    ASSERT_EQ(gLog.notices.size(), 2u);
    EXPECT_EQ(gLog.notices[0].mode, 0);
    EXPECT_EQ(gLog.notices[0].ids.size(), 7u);
    EXPECT_EQ(gLog.notices[1].mode, 1);
    EXPECT_EQ(gLog.notices[1].ids, (std::vector<std::int32_t>{8, 9, 10}));
    EXPECT_EQ(SelectionGet()->stale, 1);
    EXPECT_EQ(Command(kCmdSelectionInvert), 1);
    FreeHandle(&some);
}

TEST_F(SelState, TheReshapeCandidateFollowsOneSimpleObject) {
    EXPECT_EQ(SelectionIsEditable(), 1);  // nothing selected
    ASSERT_EQ(SelectionUpdate(plots, nullptr, 1, nullptr, 1, 0), 1);
    EXPECT_EQ(SelectionIsEditable(), 1);
    EXPECT_TRUE(gLog.broadcasts.empty());
    // A second row: no longer a candidate, and the windows hear 17 once.
    ASSERT_EQ(SelectionUpdate(plots, nullptr, 2, nullptr, 1, 0), 1);
    EXPECT_EQ(SelectionIsEditable(), 0);
    EXPECT_EQ(gLog.broadcasts, (std::vector<int>{17}));
    ASSERT_EQ(SelectionUpdate(plots, nullptr, 6, nullptr, 1, 0), 1);
    EXPECT_EQ(gLog.broadcasts, (std::vector<int>{17}));
    // A rectangle alone cannot be reshaped.
    SelectionClear(nullptr);
    EXPECT_EQ(SelectionIsEditable(), 1);
    gLog = Log{};
    ASSERT_EQ(SelectionUpdate(plots, nullptr, 3, nullptr, 1, 0), 1);
    EXPECT_EQ(SelectionIsEditable(), 0);
    EXPECT_EQ(gLog.broadcasts, (std::vector<int>{17}));
}

TEST_F(SelState, AHandlerMayChangeTheSelectionWhileItIsAnnounced) {
    gLog.reenter = [] {
        TableRec* t = SelectionGet()->table;
        SelectionUpdate(t, nullptr, 9, nullptr, 1, 0);
    };
    IdSet some = Ids({6, 7});
    ASSERT_EQ(SelectionUpdate(plots, nullptr, 0, &some, 1, 0), 1);
    EXPECT_EQ(IdsOf(SelectionIds()), (std::vector<std::int32_t>{6, 7, 9}));
    // The inner change is announced inside the outer one, each with its own rows.
    ASSERT_EQ(gLog.notices.size(), 2u);
    EXPECT_EQ(gLog.notices[0].ids, (std::vector<std::int32_t>{6, 7}));
    EXPECT_EQ(gLog.notices[1].row, 9);
    // Clearing from inside the announcement of a clear.
    gLog = Log{};
    gLog.reenter = [] { SelectionClear(nullptr); };
    SelectionClear(here);
    EXPECT_EQ(SelectionIsEmpty(), 1);
    ASSERT_EQ(gLog.notices.size(), 1u);
    EXPECT_EQ(gLog.notices[0].mode, 0);
    EXPECT_EQ(gLog.notices[0].window, here);
    EXPECT_EQ(gLog.notices[0].ids, (std::vector<std::int32_t>{6, 7, 9}));
    FreeHandle(&some);
}

TEST_F(SelState, TheNameSelectionIsATableOfExactlyTheSelectedRows) {
    char name[32] = "Selection";
    EXPECT_EQ(SelectionTableByName(name), 0);  // nothing selected: a warning, the name stays
    EXPECT_STREQ(name, "Selection");
    IdSet some = Ids({2, 4});
    ASSERT_EQ(SelectionUpdate(plots, nullptr, 0, &some, 1, 0), 1);
    EXPECT_EQ(SelectionGet()->stale, 1);
    ASSERT_EQ(SelectionTableByName(name), 1);
    TableRec* made = OrvTestFindTable(name);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, plots);
    EXPECT_EQ(TableRowCount(made), 2);
    EXPECT_EQ(SelectionGet()->table, made);
    EXPECT_EQ(SelectionGet()->stale, 0);
    EXPECT_EQ(SelectionGet()->base, SelectionBaseOf(plots));
    // Asked again without a change: the same table.
    char again[32] = "selection";
    ASSERT_EQ(SelectionTableByName(again), 1);
    EXPECT_STREQ(again, name);
    // Other names are left alone.
    char other[32] = "Plots";
    EXPECT_EQ(SelectionTableByName(other), 0);
    // A statement reads it.
    ASSERT_EQ(RunText("Select A From Selection Into Two Noselect"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(TableRowCount(OrvTestFindTable("Two")), 2);
    FreeHandle(&some);
}

TEST_F(SelState, TheUnnamedResultOfASelectClosesWithTheSelection) {
    ASSERT_EQ(RunText("Select * From Plots Where A > 7"), 1) << OrvTestQueuedIds();
    TableRec* result = SelectionGet()->table;
    ASSERT_NE(result, nullptr);
    if (result->alias[0]) GTEST_SKIP() << "a Select without a target names its result " << result->alias;
    auto open = [](TableRec* t) {
        for (TableRec* o = TableUserListFirst(); o; o = o->next)
            if (o == t) return true;
        return false;
    };
    // Not while the table engine is dropping a table.
    SelectionDropLock(1);
    SelectionClear(nullptr);
    SelectionDropLock(0);
    EXPECT_TRUE(open(result));
    ASSERT_EQ(RunText("Select * From Plots Where A > 7"), 1) << OrvTestQueuedIds();
    result = SelectionGet()->table;
    SelectionClear(nullptr);
    EXPECT_FALSE(open(result));
}

TEST_F(SelState, ClosingTheTableEndsTheSelection) {
    IdSet some = Ids({2, 4});
    ASSERT_EQ(SelectionUpdate(plots, nullptr, 0, &some, 1, 0), 1);
    gLog = Log{};
    ASSERT_EQ(RunText("Close Table Plots"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(SelectionIsEmpty(), 1);
    EXPECT_EQ(SelectionGet()->table, nullptr);
    EXPECT_EQ(SelectionGet()->base, nullptr);
    FreeHandle(&some);
}

// ---- Node ranges ----

TEST_F(SelState, ShiftExtendingAcrossTheRingsStartAddsOnlyTheNewNodes) {
    ASSERT_EQ(SelectionUpdate(plots, nullptr, 1, nullptr, 1, 0), 1);
    MapObject ring = Fetch(1);
    ASSERT_EQ(ring.kind, kObjRegion);
    gLog = Log{};
    NodeRange r{0, 8, 9};
    ASSERT_EQ(NodeSelUpdate(here, &ring, &r), 1);
    ASSERT_EQ(gLog.notices.size(), 1u);
    EXPECT_EQ(gLog.notices[0].code, 18);
    EXPECT_EQ(gLog.notices[0].second, 2);
    EXPECT_EQ(gLog.notices[0].mode, 1);
    EXPECT_EQ(gLog.notices[0].nodes.first, 8);
    EXPECT_EQ(gLog.notices[0].nodes.last, 9);
    gLog = Log{};
    NodeRange wider{0, 8, 11};
    ASSERT_EQ(NodeSelUpdate(here, &ring, &wider), 1);
    ASSERT_EQ(gLog.notices.size(), 1u);
    EXPECT_EQ(gLog.notices[0].mode, 1);
    EXPECT_EQ(gLog.notices[0].nodes.first, 10);
    EXPECT_EQ(gLog.notices[0].nodes.last, 11);
    NodeRange now{};
    ASSERT_EQ(NodeSelGet(&now), 1);
    EXPECT_EQ(now.first, 8);
    EXPECT_EQ(now.last, 11);
    EXPECT_EQ(NodeSelContains(&ring, 0, 1), 1);  // node 11 is node 1 one lap on
    EXPECT_EQ(NodeSelContains(&ring, 0, 2), 0);
    EXPECT_EQ(NodeSelActive(), 0);
    // A range longer than the ring is the whole ring.
    NodeRange all{0, 0, 12};
    ASSERT_EQ(NodeSelUpdate(here, &ring, &all), 1);
    ASSERT_EQ(NodeSelGet(&now), 1);
    EXPECT_EQ(now.first, 0);
    EXPECT_EQ(now.last, 9);
    EXPECT_EQ(NodeSelActive(), 1);
    // A change of the row selection drops the range without a node notice.
    gLog = Log{};
    ASSERT_EQ(SelectionUpdate(plots, nullptr, 6, nullptr, 1, 0), 1);
    EXPECT_EQ(NodeSelGet(nullptr), 0);
    for (const Notice& n : gLog.notices) EXPECT_NE(n.code, 18);
    ObjFreeData(&ring);
}

TEST_F(SelState, ALineTakesSingleNodesOnly) {
    ASSERT_EQ(SelectionUpdate(plots, nullptr, 4, nullptr, 1, 0), 1);
    MapObject line = Fetch(4);
    ASSERT_EQ(line.kind, kObjLine);
    NodeRange range{0, 0, 1};
    EXPECT_EQ(NodeSelUpdate(nullptr, &line, &range), 0);
    EXPECT_EQ(NodeSelGet(nullptr), 0);
    EXPECT_EQ(NodeSelSet(nullptr, &line, 0, 1), 1);
    std::int32_t node = -1;
    EXPECT_EQ(NodeSelSingleNode(&node), 1);
    EXPECT_EQ(node, 1);
    // Not a row of the selection: refused.
    MapObject other = Fetch(1);
    EXPECT_EQ(NodeSelSet(nullptr, &other, 0, 3), 0);
    ObjFreeData(&line);
    ObjFreeData(&other);
}

TEST_F(SelState, ARangeOnAnotherSectionReplacesTheOldOne) {
    ASSERT_EQ(SelectionUpdate(plots, nullptr, 5, nullptr, 1, 0), 1);
    MapObject two = Fetch(5);
    ASSERT_EQ(ObjSectionCount(&two), 2);
    NodeRange first{0, 1, 2};
    ASSERT_EQ(NodeSelUpdate(nullptr, &two, &first), 1);
    gLog = Log{};
    NodeRange second{1, 0, 1};
    ASSERT_EQ(NodeSelUpdate(nullptr, &two, &second), 1);
    ASSERT_EQ(gLog.notices.size(), 2u);
    EXPECT_EQ(gLog.notices[0].mode, 0);
    EXPECT_EQ(gLog.notices[0].nodes.section, 0);
    EXPECT_EQ(gLog.notices[0].nodes.first, 1);
    EXPECT_EQ(gLog.notices[0].nodes.last, 2);
    EXPECT_EQ(gLog.notices[1].mode, 1);
    EXPECT_EQ(gLog.notices[1].nodes.section, 1);
    // Clearing says which nodes are no longer selected.
    gLog = Log{};
    NodeSelClear(nullptr);
    ASSERT_EQ(gLog.notices.size(), 1u);
    EXPECT_EQ(gLog.notices[0].mode, 0);
    EXPECT_EQ(gLog.notices[0].nodes.first, 0);
    EXPECT_EQ(gLog.notices[0].nodes.last, 1);
    ObjFreeData(&two);
}

}  // namespace
