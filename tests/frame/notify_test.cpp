// Delivery of notifications: the table rule, the windows showing a table,
// dependants, and windows leaving the registry during a walk.
#include <gtest/gtest.h>

#include <vector>

#include "fake_tables.h"
#include "frame/tablefacts.h"
#include "frame_support.h"

namespace {

// Two separate base tables for one test, released by the destructor even when an ASSERT returns
// early. Where a FrameRun is declared first, the tables go before the run ends, since locals are
// destroyed in reverse order.
struct Tables {
    BaseTableRec* t = FakeBase();
    BaseTableRec* other = FakeBase();
    ~Tables() { FakeTablesFree(); }
};

TEST(Notify, TableRuleDeliversOncePerWindowWithTheMatchingTable) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    Tables tb;
    BaseTableRec* justT[] = {tb.t};
    // The order matters: without a source count of its own, a table with several bases derives
    // from the last one, here T.
    BaseTableRec* joined[] = {tb.other, tb.t};
    TableRec* plain = FakeTable(justT, 1);
    TableRec* query = FakeTable(justT, 1);  // a query made from T
    TableRec* view2 = FakeTable(justT, 1);
    TableRec* join = FakeTable(joined, 2);  // T is a base, and the last one
    TableRec* unrelated = FakeTable(&tb.other, 1);

    PwlWindow* browser = FrameRun::window(2, "B");
    PwlWindow* map = FrameRun::window(1, "M");
    PwlWindow* all = FrameRun::window(4, "G");
    PwlWindow* none = FrameRun::window(3, "L");
    // This window never gets a table list and must stay silent for each code.
    PwlWindow* noList = FrameRun::window(1, "N");
    WinTableListAdd(1, browser, query);
    WinTableListAdd(1, map, plain);
    // The 0 keeps what the list already holds. The map ends up with three entries that all match
    // T, and still has to be told once.
    WinTableListAdd(0, map, view2);
    WinTableListAdd(1, all, WinTableAll());
    WinTableListAdd(1, none, unrelated);
    WinTableListAdd(0, map, join);

    // Sends a bare event straight through the table rule, for the codes whose row has no function
    // of its own. The event starts zeroed so that no stray field reaches the receivers.
    auto send = [&](int32_t code) {
        NotifyEvent n{};
        n.code = code;
        NotifyTableWindows(tb.t, &n);
    };
    // One code, the function that sends it, and how many notifications each window should get.
    struct Row {
        int32_t code;
        void (*send)(BaseTableRec*);
        int browser, map, all, none;
    };
    // Source-class codes (1, 8, 11, 32) follow the last base; base-class codes any base.
    const Row rows[] = {
        {kNotifyTableData, [](BaseTableRec* t) { NotifyTableChangedArea(t, nullptr, nullptr, 0, 0, 0); }, 1,
         1, 0, 0},
        {kNotifyColumnValues, nullptr, 1, 1, 0, 0},
        {kNotifySelectionChanged, nullptr, 1, 1, 1, 0},
        {kNotifyTableValue, [](BaseTableRec* t) { NotifyTableValue(t, nullptr); }, 1, 1, 0, 0},
        {kNotifyObjectsChanged, NotifyTableCode22, 1, 1, 0, 0},
        {kNotifyObjectStored, [](BaseTableRec* t) { NotifyTableCode11(t, 3, nullptr, nullptr, 0, 0); }, 1, 1,
         0, 0},
        {kNotifyEditBegins, [](BaseTableRec* t) { NotifyTableCode10(t, 1); }, 1, 1, 0, 0}};
    for (const Row& r : rows) {
        // The log gathers calls over the whole test, so it is emptied for each row to keep the
        // counts separate.
        KindLog::calls().clear();
        if (r.send)
            r.send(tb.t);
        else
            send(r.code);
        EXPECT_EQ(KindLog::notifications(browser, r.code), r.browser) << "code " << r.code;
        EXPECT_EQ(KindLog::notifications(map, r.code), r.map) << "code " << r.code;
        EXPECT_EQ(KindLog::notifications(all, r.code), r.all) << "code " << r.code;
        EXPECT_EQ(KindLog::notifications(none, r.code), r.none) << "code " << r.code;
        EXPECT_EQ(KindLog::notifications(noList, r.code), 0) << "code " << r.code;
    }
    KindLog::calls().clear();
    NotifyTableChangedArea(tb.t, nullptr, nullptr, 0, 0, 0);
    ASSERT_EQ(KindLog::of(browser).size(), 1u);
    // The receiver is given the table from its own list, not the base that changed, so the browser
    // sees its query.
    EXPECT_EQ(KindLog::of(browser)[0].table, query);
    // Although the call passes zeros, the row arrives as -1.
    EXPECT_EQ(KindLog::of(browser)[0].row, -1);
    // The map's first matching table is the one named first in its list.
    EXPECT_EQ(KindLog::of(map)[0].table, plain);
}

TEST(Notify, SourceClassFollowsTheSourceCount) {
    Tables tb;
    BaseTableRec* two[] = {tb.t, tb.other};
    // The third argument sets the source count to 1, and then the first base decides. With the
    // same two bases the query derives from T and not from the other, while TableHasBase still
    // finds either one.
    TableRec* q = FakeTable(two, 2, 1);  // one source: its table is the first base
    EXPECT_TRUE(TableDerivesFrom(q, tb.t));
    EXPECT_FALSE(TableDerivesFrom(q, tb.other));
    EXPECT_TRUE(TableHasBase(q, tb.other));
    // The all entry derives from no table, and a null table has no base, so both can be passed
    // without a check beforehand.
    EXPECT_FALSE(TableDerivesFrom(WinTableAll(), tb.t));
    EXPECT_FALSE(TableHasBase(nullptr, tb.t));
}

TEST(Notify, AReceiverRemovedDuringTheWalkSkipsNobody) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    Tables tb;
    TableRec* table = FakeTable(&tb.t, 1);
    PwlWindow* first = FrameRun::window(2, "A");
    PwlWindow* second = FrameRun::window(2, "B");
    PwlWindow* third = FrameRun::window(2, "C");
    for (PwlWindow* w : {first, second, third}) WinTableListAdd(1, w, table);
    // The second window closes itself while it is told.
    KindLog::hook() = [second](PwlWindow* w, PwlEvent* e) {
        // The hook sees each event for each window, so it has to pick out the second window and a
        // notification before it closes anything.
        if (w == second && EventNotify(e)) {
            // The window leaves the registry before it is destroyed, so the registry never holds a
            // window that is gone.
            WinUnregister(w);
            pwl_win_destroy(w);
        }
    };
    KindLog::calls().clear();
    NotifyTableChangedArea(tb.t, nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(KindLog::notifications(first, kNotifyTableData), 1);
    // From here on the second pointer serves only as a value to look up, because its window no
    // longer exists.
    EXPECT_EQ(KindLog::notifications(second, kNotifyTableData), 1);
    // A walk that simply counted positions would fail here: with the second window gone, the third
    // moves into its place and the next step passes over it.
    EXPECT_EQ(KindLog::notifications(third, kNotifyTableData), 1);
    EXPECT_FALSE(WinIsRegistered(second));
}

TEST(Notify, WindowsShowingTheTableIncludeTheAllEntry) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    Tables tb;
    TableRec* table = FakeTable(&tb.t, 1);
    TableRec* other = FakeTable(&tb.other, 1);
    PwlWindow* a = FrameRun::window(2, "A");
    PwlWindow* b = FrameRun::window(2, "B");
    PwlWindow* c = FrameRun::window(2, "C");
    WinTableListAdd(1, a, table);
    WinTableListAdd(1, b, WinTableAll());
    WinTableListAdd(1, c, other);
    KindLog::calls().clear();
    NotifyEvent n{};
    n.code = kNotifyTableRenamed;
    // This delivery looks for the table itself or the all entry in a window's list. That is why
    // the second window is told here, although the table rule passes it over for a change of data.
    NotifyWindowsShowingTable(table, &n);
    EXPECT_EQ(KindLog::notifications(a, kNotifyTableRenamed), 1);
    EXPECT_EQ(KindLog::notifications(b, kNotifyTableRenamed), 1);
    EXPECT_EQ(KindLog::notifications(c, kNotifyTableRenamed), 0);
}

TEST(Notify, AClosedTableLeavesEveryWindowsList) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    Tables tb;
    TableRec* base = FakeTable(&tb.t, 1);
    TableRec* query = FakeTable(&tb.t, 1);
    TableRec* other = FakeTable(&tb.other, 1);
    PwlWindow* map = FrameRun::window(1, "M");
    PwlWindow* browser = FrameRun::window(2, "B");
    PwlWindow* all = FrameRun::window(4, "G");
    // The map lists both tables that will close and one that stays, while the browser lists a
    // closing table alone. Together they cover a list that shrinks and a list that empties.
    WinTableListAdd(1, map, query);
    WinTableListAdd(0, map, base);
    WinTableListAdd(0, map, other);
    WinTableListAdd(1, browser, query);
    WinTableListAdd(1, all, WinTableAll());
    // The base closes and takes its query table along, each through the close.
    WinTableListDropEverywhere(query);
    // The two tables are separate entries even though they share a base, so each needs its own
    // drop.
    WinTableListDropEverywhere(base);
    ASSERT_EQ(WinGetRecord(map)->shownTables, std::vector<TableRec*>{other});
    // The flag follows the list: it stays set while one table is left and is cleared with the
    // last, as the browser shows.
    EXPECT_TRUE(WinGetRecord(map)->hasShownTables);
    EXPECT_TRUE(WinGetRecord(browser)->shownTables.empty());
    EXPECT_FALSE(WinGetRecord(browser)->hasShownTables);
    // The all entry names no single table, so closing tables leaves it in place.
    EXPECT_EQ(WinGetRecord(all)->shownTables, std::vector<TableRec*>{WinTableAll()});
    // Nothing is told of the closed tables any more; the rest still is.
    KindLog::calls().clear();
    NotifyTableChangedArea(tb.t, nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(KindLog::notifications(map, kNotifyTableData), 0);
    EXPECT_EQ(KindLog::notifications(browser, kNotifyTableData), 0);
    // The log is not cleared in between. The map's count was 0 just above, so the 1 below comes
    // from this call.
    NotifyTableChangedArea(tb.other, nullptr, nullptr, 0, 0, 0);
    EXPECT_EQ(KindLog::notifications(map, kNotifyTableData), 1);
}

TEST(Notify, DependantsAreToldWithTheirValueAndForgetOnClose) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* map = FrameRun::window(1, "Map");
    PwlWindow* legend = FrameRun::window(27, "Legend");
    PwlWindow* bystander = FrameRun::window(2, "Browser");
    KindLog::calls().clear();
    // The legend becomes a dependant of the map with the value 7. The window depended on, here the
    // map, is the one that is told of it.
    WinDependentAdd(1, legend, map, 7);
    EXPECT_EQ(KindLog::notifications(map, kNotifyDependencyAdded), 1);
    EXPECT_EQ(WinDependentCount(map), 1);
    KindLog::calls().clear();
    NotifyWindowChanged(map);
    ASSERT_EQ(KindLog::notifications(legend, kNotifyWindowChanged), 1);
    // The value given on registration comes back in the row field, which lets a dependant tell
    // what the notice refers to.
    EXPECT_EQ(KindLog::of(legend)[0].row, 7);
    EXPECT_EQ(KindLog::notifications(bystander, kNotifyWindowChanged), 0);
    // Nobody depends on the browser: nothing is sent for it.
    KindLog::calls().clear();
    NotifyWindowChanged(bystander);
    EXPECT_TRUE(KindLog::calls().empty());
    // The map closing tells the legend; the legend closing lowers the map's count.
    KindLog::calls().clear();
    // The legend goes while the map stays open, and the map's count has to fall from 1 to 0.
    // Otherwise the map would go on notifying a window that is gone.
    WinUnregister(legend);
    pwl_win_destroy(legend);
    EXPECT_EQ(WinDependentCount(map), 0);
}

TEST(Notify, AQueryTablesFamilyIsTheTableItWasMadeFrom) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    Tables tb;
    TableRec* plain = FakeTable(&tb.t, 1);
    // Same base as the plain table, but built as a query table. That difference alone decides how
    // far its family reaches below.
    TableRec* query = FakeQueryTable(&tb.t, 1);
    PwlWindow* ofPlain = FrameRun::window(1, "M");
    PwlWindow* ofQuery = FrameRun::window(2, "B");
    WinTableListAdd(1, ofPlain, plain);
    WinTableListAdd(1, ofQuery, query);
    // A query's notice goes to every window of its source table, the query's own included.
    KindLog::calls().clear();
    NotifyEvent n{};
    n.code = 6;
    NotifyTableFamily(query, &n);
    EXPECT_EQ(KindLog::notifications(ofPlain, 6), 1);
    EXPECT_EQ(KindLog::notifications(ofQuery, 6), 1);
    // A plain table's goes to the windows that show that very table.
    KindLog::calls().clear();
    // The event starts over from zeros, so nothing the first delivery may have filled in is
    // carried into the second.
    n = NotifyEvent{};
    n.code = 6;
    NotifyTableFamily(plain, &n);
    EXPECT_EQ(KindLog::notifications(ofPlain, 6), 1);
    EXPECT_EQ(KindLog::notifications(ofQuery, 6), 0);
    // A window shows the table of a query on the same base.
    EXPECT_TRUE(WinShowsTableOf(query, ofPlain));
    EXPECT_FALSE(WinShowsTableOf(FakeTable(&tb.other, 1), ofPlain));
}

TEST(Notify, Code33ReachesDependantsAndCartographicLegends) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* map = FrameRun::window(1, "Map");
    PwlWindow* layout = FrameRun::window(3, "Layout");
    PwlWindow* legend = FrameRun::window(27, "Legend");
    PwlWindow* bystander = FrameRun::window(2, "Browser");
    // Only the layout is registered as a dependant of the map. The legend is left out on purpose
    // of the setup, so that what it receives below cannot come from a dependency.
    WinDependentAdd(1, layout, map, 3);
    KindLog::calls().clear();
    // The legend is reached by what kind of window it is. The browser is neither a legend nor a
    // dependant and hears nothing.
    NotifyDependentsCode33(map, 9);
    EXPECT_EQ(KindLog::notifications(layout, kNotifyThemeAdded), 1);
    EXPECT_EQ(KindLog::notifications(legend, kNotifyThemeAdded), 1);
    EXPECT_EQ(KindLog::notifications(bystander, kNotifyThemeAdded), 0);
    // The legend content of the map changed: its dependants hear it as kind 13.
    KindLog::calls().clear();
    // This notice goes to registered dependants alone, so the legend that heard the previous one
    // is passed over.
    NotifyWindowKind13(map);
    EXPECT_EQ(KindLog::notifications(layout, kNotifyWindowChanged), 1);
    EXPECT_EQ(KindLog::notifications(legend, kNotifyWindowChanged), 0);
}

TEST(Notify, FrontWindowAndBroadcast) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* a = FrameRun::window(1, "A");
    PwlWindow* b = FrameRun::window(2, "B");
    // The window made last is the front one, which the next step relies on.
    ASSERT_EQ(GetFrontWindow(), b);
    KindLog::calls().clear();
    FrontWinSendNotify(kNotifyMenusRebuilt);
    EXPECT_EQ(KindLog::notifications(b, kNotifyMenusRebuilt), 1);
    EXPECT_EQ(KindLog::notifications(a, kNotifyMenusRebuilt), 0);
    // The broadcast reaches both windows, front or not. Its code differs from the one before, so
    // the log needs no clearing.
    BroadcastNotify(kNotifyPrintSettings);
    EXPECT_EQ(KindLog::notifications(a, kNotifyPrintSettings), 1);
    EXPECT_EQ(KindLog::notifications(b, kNotifyPrintSettings), 1);
}

}  // namespace
