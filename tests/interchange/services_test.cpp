// The small services beside the automation objects: menu lookups by native
// id, selection of row ranges and the text buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/memory.h"
#include "geometry/idset.h"
#include "interchange/autoobject.h"
#include "interchange/hooks.h"
#include "interchange/selection.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/runstate.h"
#include "platform/dbus/dbusbus.h"
#include "selection/hooks.h"
#include "selection/selection.h"
#include "tables/opentables.h"
#include "tables/tablerec.h"
#include "tests/support/testsupport.h"
#include "values/value.h"

namespace {

// Menus: 1 is the bar; item 100 of it opens menu 2, whose item 200 opens menu 3.
struct Menu {
    // For a plain item the second number is the id a lookup returns and the third the key it is
    // found by. For a submenu item the second number is the id under which menuFind looks up the
    // menu it opens. The fourth is the value a lookup reports.
    std::vector<AutoMenuItem> items;
};
// Global because the hook lambdas capture nothing. A std::map leaves its elements where they are
// when others are added, so the Menu pointers handed out stay valid until gMenus is cleared.
std::map<std::int32_t, Menu> gMenus;

// The three hooks work together: menuItemCount bounds the index given to menuItem, and menuFind
// turns a submenu's id into the next menu to walk. The void pointers must be Menu pointers, as
// &gMenus[1] in the test is.
InterchangeHooks MenuHooks() {
    InterchangeHooks h{};
    h.menuItemCount = [](const void* m) {
        return static_cast<int>(static_cast<const Menu*>(m)->items.size());
    };
    // The index counts from 0 and isn't checked here, so it must stay below what menuItemCount
    // returned.
    h.menuItem = [](const void* m, int i, AutoMenuItem* out) -> Flag16 {
        *out = static_cast<const Menu*>(m)->items[static_cast<std::size_t>(i)];
        return 1;
    };
    // Uses find and not the [] operator, which would add an empty menu for an unknown id instead
    // of answering null.
    h.menuFind = [](std::int32_t id) -> const void* {
        auto it = gMenus.find(id);
        return it == gMenus.end() ? nullptr : &it->second;
    };
    return h;
}

// Reads slot 8 of the command info. A cell of another type gives -1, which none of the expected
// values equals. The number is copied out before the cell is freed.
std::int16_t Slot8() {
    ValueCell cell{};
    GetCommandInfo(&cell, 8);
    std::int16_t v = cell.type == kValSmallInt ? cell.shrt : static_cast<std::int16_t>(-1);
    FreeValue(&cell);
    return v;
}

}  // namespace

// Key 5030 lies in menu 3, reached from menu 1 through "Tools" and then "More". The lookup returns
// its id 30 and its own value 43, while slot 8 receives 41 from "Tools", the item of the starting
// menu, and not 42 from "More".
TEST(MenuLookup, AKeyTwoMenusDeepLeavesTheTopLevelValue) {
    gMenus.clear();
    gMenus[1].items = {{0, 10, 5010, 1, "Open"}, {kMenuItemSubMenu, 2, 0, 41, "Tools"}};
    gMenus[2].items = {{0, 20, 5020, 2, "Ruler"}, {kMenuItemSubMenu, 3, 0, 42, "More"}};
    gMenus[3].items = {{0, 30, 5030, 43, "Deep"}};
    InterchangeHooks h = MenuHooks();
    InterchangeSetHooks(&h);
    std::int16_t value = 0;
    EXPECT_EQ(MenuFindByKey(5030, &gMenus[1], &value), 30);
    EXPECT_EQ(value, 43);
    EXPECT_EQ(Slot8(), 41);
    EXPECT_STREQ(MenuFindTextByKey(&gMenus[1], 5020), "Ruler");

    // Puts a known 7 in the slot, so that a failed lookup that wrote to it would show.
    SetCommandInfo(8, kValSmallInt, 7);
    EXPECT_EQ(MenuFindByKey(9999, &gMenus[1], &value), 0);
    EXPECT_EQ(MenuFindTextByKey(&gMenus[1], 9999), nullptr);
    EXPECT_EQ(Slot8(), 7) << "a miss leaves the slots as they were";
    InterchangeSetHooks(nullptr);
}

namespace {
// Refilled by each notice of code 1 that carries ids, so it holds the ids of the latest one and
// not a sum of several.
std::vector<std::int32_t> gPassed;
}  // namespace

// With rows 2 and 4 selected, selecting 1 to 5 passes on 1, 3 and 5, the rows that change. With
// the last argument 1 it passes on all five. Deselecting the range passes on only 2 and 4 and
// leaves the selection empty.
TEST(SelectionRange, OnlyRowsWhoseStateChangesArePassedUnlessAll) {
    QueuedErrors q;
    std::string dir = OrvTestFolder("selrange");
    // Removes the table files of an earlier run, so that Create Table starts afresh and the rows
    // get ids 1 to 5.
    for (const char* ext : {".tab", ".dat", ".map", ".id"}) std::remove((dir + "/sel" + ext).c_str());
    std::string text = "Create Table SelRows (A Integer) File \"" + dir + "/sel\"\n";
    for (int i = 1; i <= 5; ++i) text += "Insert Into SelRows (A) Values (" + std::to_string(i) + ")\n";
    ASSERT_EQ(RunStatements(text.c_str(), 0, 0, nullptr), 1) << OrvTestQueuedIds();
    TableRec* table = FindTableByName("SelRows");
    ASSERT_NE(table, nullptr);

    // What the selection announces: the ids each range passes on.
    SelectionHooks saved = *SelectionGetHooks();
    // Starts from a copy of the current hooks, so only notify differs while the test runs.
    SelectionHooks h = saved;
    h.notify = [](SelectionNotice* n) {
        if (n->code != 1 || !n->ids) return;
        gPassed.clear();
        IdSetIter it{};
        // The second argument is 1 to start the walk and 0 to go on with it; an id of 0 or below
        // ends it.
        for (std::int32_t id = IdSetNext(n->ids, 1, &it); id > 0; id = IdSetNext(n->ids, 0, &it))
            gPassed.push_back(id);
    };
    // Rows 2 and 4 selected before each range.
    auto twoAndFour = [&] {
        SelectionClear(nullptr);
        IdSet set = nullptr;
        IdSetCreate(&set);
        IdSetAdd(&set, 2);
        IdSetAdd(&set, 4);
        SelectionUpdate(table, nullptr, 0, &set, 1, 0);
        // SelectionUpdate is given the set's address, but the set remains the caller's to free.
        FreeHandle(&set);
        // Emptied last, because the notify hook is already in place and may have recorded the
        // changes made by this setup.
        gPassed.clear();
    };
    SelectionSetHooks(&h);
    twoAndFour();
    EXPECT_EQ(SelectionSetRowRange(table, 0, 1, 5, 1, 0), 1);
    EXPECT_EQ(gPassed, (std::vector<std::int32_t>{1, 3, 5}));
    twoAndFour();
    EXPECT_EQ(SelectionSetRowRange(table, 0, 1, 5, 1, 1), 1);
    EXPECT_EQ(gPassed, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    twoAndFour();
    EXPECT_EQ(SelectionSetRowRange(table, 0, 1, 5, 0, 0), 0);
    EXPECT_EQ(gPassed, (std::vector<std::int32_t>{2, 4}));
    EXPECT_EQ(SelectionIsEmpty(), 1);
    // The saved hooks go back before the final clear, so that clear no longer reaches the test's
    // notify.
    SelectionSetHooks(&saved);
    SelectionClear(nullptr);
    RunStatements("Close Table SelRows", 0, 0, nullptr);
}

// The result of BstrToAnsi points into a shared buffer, so each text must be compared or copied
// before the next conversion, which may overwrite or move it.
TEST(TextConversion, TheSharedBufferGrowsAndIsReused) {
    const char* a = BstrToAnsi("short");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a, "short");
    EXPECT_GE(AutoConversionBufferSize(), 1024u);
    std::string longer(3000, 'x');
    const char* b = BstrToAnsi(longer);
    EXPECT_EQ(std::string(b), longer);
    std::size_t grown = AutoConversionBufferSize();
    // Room for two bytes per character and a two-byte end: 3000 characters need at least 6002
    // bytes.
    EXPECT_GE(grown, 2 * longer.size() + 2);
    BstrToAnsi("again");
    EXPECT_EQ(AutoConversionBufferSize(), grown) << "never shrunk";
    // The accented letter is the single byte E9 in the ANSI text and the two bytes C3 A9 in UTF-8.
    // Both directions are checked.
    EXPECT_EQ(AnsiToBstr("caf\xe9"), "caf\xc3\xa9");
    EXPECT_STREQ(BstrToAnsi("caf\xc3\xa9"), "caf\xe9");
}

TEST(SessionBus, AnAddressOverTcpIsRefused) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    std::string keep = saved ? saved : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "tcp:host=127.0.0.1,port=55556", 1);
    DbusBus* bus = nullptr;
    std::string why;
    EXPECT_EQ(DbusOpenSession(&bus, &why), 0);
    EXPECT_EQ(bus, nullptr);
    EXPECT_NE(why.find("TCP"), std::string::npos) << why;
    // The process shares its environment with the other tests, so the old state must come back
    // exactly: a variable that was unset is removed again, not left as an empty string.
    if (saved)
        setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
