// The observers of table events: each event reaches the observers that fill
// its entry in the order they registered, with their own context, and an
// observer may leave while an event is told.
#include "tables/observe.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/tablefactory.h"

namespace {

std::string gObserveLog;

void LogGoing(void* ctx, TableRec*, int code) {
    gObserveLog += static_cast<const char*>(ctx);
    gObserveLog += std::to_string(code);
}

const TableObserverOps kGoingLogger = {.tableGoing = LogGoing};
const TableObserverOps kMenusOnly = {.menusChanged = [](void*) { gObserveLog += "m"; }};

TEST(TableObserve, EventsReachTheObserversInTheOrderTheyCame) {
    gObserveLog.clear();
    char a[] = "a", b[] = "b";
    {
        ScopedTableObserver first(&kGoingLogger, a);
        ScopedTableObserver menus(&kMenusOnly);
        ScopedTableObserver second(&kGoingLogger, b);
        // Registered again, the pair keeps its first place and hears once.
        TableObserve(&kGoingLogger, a);
        TableTell(&TableObserverOps::tableGoing, static_cast<TableRec*>(nullptr), 2);
        EXPECT_EQ(gObserveLog, "a2b2");
        TableTell(&TableObserverOps::menusChanged);
        EXPECT_EQ(gObserveLog, "a2b2m");
    }
    // Gone with their scopes: nobody hears.
    TableTell(&TableObserverOps::tableGoing, static_cast<TableRec*>(nullptr), 3);
    TableTell(&TableObserverOps::menusChanged);
    EXPECT_EQ(gObserveLog, "a2b2m");
}

// An observer that leaves while it hears, and takes the one after it along.
char gLeaverName[] = "x";
const TableObserverOps kLeaver = {.tableGoing = [](void* ctx, TableRec*, int) {
    gObserveLog += "L";
    TableUnobserve(&kLeaver, ctx);
    TableUnobserve(&kGoingLogger, gLeaverName);
}};

TEST(TableObserve, AnObserverMayLeaveWhileItHears) {
    gObserveLog.clear();
    char c[] = "c";
    ScopedTableObserver leaver(&kLeaver);
    ScopedTableObserver taken(&kGoingLogger, gLeaverName);
    ScopedTableObserver last(&kGoingLogger, c);
    TableTell(&TableObserverOps::tableGoing, static_cast<TableRec*>(nullptr), 1);
    EXPECT_EQ(gObserveLog, "Lc1");
    TableTell(&TableObserverOps::tableGoing, static_cast<TableRec*>(nullptr), 2);
    EXPECT_EQ(gObserveLog, "Lc1c2");
}

}  // namespace
