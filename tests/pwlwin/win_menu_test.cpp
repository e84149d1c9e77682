// Menus: at most seven built at a time, item changes kept across eviction,
// text preparation, ids and their errors; and timers.
#include <cstring>

#include "tests/pwlwin/win_support.h"

namespace {

// A small tree owned by the test: one pop-up "Menu N" with three items.
struct TestMenu {
    // The items point into these buffers, and bar points to items, so a TestMenu must stay where
    // it was built; copying or moving it would leave pointers into the old object.
    char title[16], a[16], b[16], c[16];
    PwlMenuItem items[4];
    PwlMenuItem bar[2];
    explicit TestMenu(int n) {
        std::snprintf(title, sizeof title, "Menu %d", n);
        std::snprintf(a, sizeof a, "Check %d", n);
        std::snprintf(b, sizeof b, "Enable %d", n);
        std::snprintf(c, sizeof c, "Text %d", n);
        // Gives every menu its own ids: n = 0 has pop-up 100 with items 101 to 103, and n = 7 has
        // 800 with 801 to 803.
        int base = 100 * (n + 1);
        items[0] = PwlMenuItem{base + 1, a, 0, kPwlMenuEnabled, nullptr, 0};
        items[1] = PwlMenuItem{base + 2, b, 0, kPwlMenuEnabled, nullptr, 0};
        items[2] = PwlMenuItem{base + 3, c, 'T', kPwlMenuEnabled, nullptr, 0};
        // An item with id 0 ends a level, which is why each array has one slot more than it has
        // real items.
        items[3] = PwlMenuItem{};
        bar[0] = PwlMenuItem{base, title, 0, kPwlMenuEnabled, items, 0};
        bar[1] = PwlMenuItem{};
    }
};

// Searches depth first, testing an item before its sub-menu. A null level counts as empty, so
// items without a sub-menu need no special case.
const PwlMenuItem* findItem(const PwlMenuItem* level, int32_t id) {
    for (const PwlMenuItem* it = level; it && it->id != 0; ++it) {
        if (it->id == id) return it;
        if (const PwlMenuItem* s = findItem(it->sub, id)) return s;
    }
    return nullptr;
}

}  // namespace

// Eight windows are one more than the cache holds, so exactly one native menu must go. The first
// document is changed early, pushed out, and brought back to see whether its changes survived.
TEST(WinMenu, EightWindowsKeepSevenNativeMenusAndLoseNoItemChange) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    EXPECT_EQ(pwl_menu_cache_capacity(), 7);
    std::vector<std::unique_ptr<TestMenu>> menus;
    std::vector<PwlWindow*> docs;
    for (int i = 0; i < 8; ++i) {
        // Held by pointer, because the vector moves its elements when it grows and a TestMenu must
        // not move.
        menus.push_back(std::make_unique<TestMenu>(i));
        PwlRect r{10, 10, 100, 200};
        PwlWindow* w = pwl_win_create_tree(kPwlTypeDocument, &r, "doc", 0, menus.back()->bar,
                                           WinLayer::task(), 0x83, 0xffffffffu, WinHandler(), 0);
        ASSERT_NE(w, nullptr) << i;
        docs.push_back(w);
        if (i == 0) {
            // Changes made to the first menu before it is evicted.
            EXPECT_GE(pwl_menu_set_checked(w, 101, 1), 0);
            pwl_menu_set_enabled(w, 102, 0);
            // The call rewrites its argument: the ~ that marks the mnemonic comes back as &.
            char text[] = "Re~named";
            EXPECT_EQ(pwl_menu_set_item_text(w, 103, text), 1);
            EXPECT_STREQ(text, "Re&named");
        }
    }
    // Fronting the documents in order makes docs[0] the one shown longest ago and docs[7] the one
    // on display, which decides who is missing below.
    for (PwlWindow* w : docs) {
        pwl_win_set_front(w);
        WinLayer::pump();
        EXPECT_LE(pwl_menu_cache_count(), 7);
    }
    EXPECT_EQ(pwl_menu_cache_count(), 7);
    // The driver's own count has to match the cache, so an evicted menu must be destroyed and not
    // just forgotten.
    EXPECT_EQ(pwl_native_driver()->menu_live_count(1), 7);
    EXPECT_EQ(pwl_menu_native_of(docs[0]), nullptr);  // the oldest went
    EXPECT_NE(pwl_menu_native_of(docs[7]), nullptr);  // the shown one stays
    // The task window's bar shows the front document's menu.
    EXPECT_EQ(pwl_native_driver()->window_get_menu(WinLayer::task()->native), pwl_menu_native_of(docs[7]));

    // Showing the first document again builds its menu anew, and another one has to make room, so
    // both counts stay at 7.
    pwl_win_set_front(docs[0]);
    WinLayer::pump();
    EXPECT_NE(pwl_menu_native_of(docs[0]), nullptr);
    EXPECT_EQ(pwl_menu_cache_count(), 7);
    EXPECT_EQ(pwl_native_driver()->menu_live_count(1), 7);
    // The caller owns the returned tree and releases it with pwl_menu_free, after the last use of
    // the item pointers found in it.
    PwlMenuItem* tree = pwl_menu_get(docs[0]);
    ASSERT_NE(tree, nullptr);
    const PwlMenuItem* checked = findItem(tree, 101);
    const PwlMenuItem* disabled = findItem(tree, 102);
    const PwlMenuItem* renamed = findItem(tree, 103);
    ASSERT_TRUE(checked && disabled && renamed);
    EXPECT_TRUE(checked->flags & kPwlMenuChecked);
    EXPECT_TRUE(disabled->flags & kPwlMenuEnabled ? false : true);
    // 202 is an item of the second TestMenu, so its absence shows that the tree belongs to docs[0]
    // alone.
    EXPECT_TRUE(findItem(tree, 202) == nullptr);
    // The & is taken out of the text and the letter after it becomes the mnemonic: "Re&named"
    // gives "Renamed" and 'n'.
    EXPECT_STREQ(renamed->text, "Renamed");
    EXPECT_EQ(renamed->mnemonic, 'n');
    pwl_menu_free(tree);
    // A menu command of the shown menu reaches its document.
    WinLog::events().clear();
    EXPECT_EQ(pwl_native_driver()->menu_activate(WinLayer::task()->native, 103), 1);
    EXPECT_EQ(pwl_native_driver()->menu_activate(WinLayer::task()->native, 102), 0);  // greyed
    WinLayer::pump();
    bool got = false;
    for (const PwlEvent& e : WinLog::of(docs[0])) got |= e.kind == kPwlEvMenu && e.menu.id == 103;
    EXPECT_TRUE(got);
}

// The texts are rewritten in place while the window is created, so the test reads the results from
// its own arrays.
TEST(WinMenu, TextPreparationAndIds) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    // In memory these hold a backslash followed by a letter. Backslash and a becomes the single
    // character \b, backslash and t a tab, and a double backslash one; a leading | is dropped and
    // turns into a break flag on the item.
    char right[] = "\\aHelp", brk[] = "|Next", tab[] = "Cut\\tCtrl+X", slash[] = "A\\\\B";
    PwlMenuItem items[] = {{11, right, 0, kPwlMenuEnabled, nullptr, 0},
                           {12, brk, 0, kPwlMenuEnabled, nullptr, 0},
                           {13, tab, 0, kPwlMenuEnabled, nullptr, 0},
                           {14, slash, 0, kPwlMenuEnabled, nullptr, 0},
                           {}};
    PwlMenuItem bar[] = {{10, nullptr, 0, kPwlMenuEnabled, items, 0}, {}};
    PwlRect r{10, 10, 100, 200};
    PwlWindow* w = pwl_win_create_tree(kPwlTypeDocument, &r, "doc", 0, bar, WinLayer::task(), 0x83,
                                       0xffffffffu, WinHandler(), 0);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(right, "\bHelp");
    EXPECT_STREQ(brk, "Next");
    EXPECT_STREQ(tab, "Cut\tCtrl+X");
    EXPECT_STREQ(slash, "A\\B");
    PwlNmenu bar0 = pwl_menu_native_of(w);
    PwlNativeMenuItem pop{};
    ASSERT_EQ(pwl_native_driver()->menu_item(bar0, 0, &pop), 1);
    PwlNativeMenuItem item{};
    // Position 1 in the pop-up is item 12, whose text began with the |.
    pwl_native_driver()->menu_item(pop.sub, 1, &item);
    EXPECT_TRUE(item.flags & PWLN_MF_MENUBARBREAK);
    // The pop-up's own id addresses the pop-up itself.
    EXPECT_GE(pwl_menu_set_checked(w, 10, 1), 0);
    // pop is a snapshot, so the item is read again to see the new check mark.
    pwl_native_driver()->menu_item(bar0, 0, &pop);
    EXPECT_TRUE(pop.flags & PWLN_MF_CHECKED);
    // 32766 without a font menu does nothing; ids of 32000 and above that the menu lacks are ignored.
    WinLog::takeCodes();
    EXPECT_EQ(pwl_menu_set_enabled(w, 32766, 1), 0);
    EXPECT_EQ(pwl_menu_set_checked(w, 32500, 1), 0);
    EXPECT_TRUE(WinLog::takeCodes().empty());
    // 100 is below 32000, so here a missing id is reported.
    EXPECT_EQ(pwl_menu_set_enabled(w, 100, 1), 0);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{33012});
}

// Builds a tree from text with no layer running. As in the other menus, an item with id 0 closes
// both the pop-up and the top level.
TEST(WinMenu, MenuTextOfTheResourceLibrary) {
    PwlMenuItem* t = pwl_menu_parse_text(
        "# comment\npopup \"&File\"\nitem 101 \"&Open\"\nseparator\nitem 102 \"E&xit\"\nend\nitem 200 "
        "\"&Help\"\n");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0].id, 100);  // one below its first item
    EXPECT_STREQ(t[0].text, "File");
    EXPECT_EQ(t[0].mnemonic, 'F');
    ASSERT_NE(t[0].sub, nullptr);
    EXPECT_EQ(t[0].sub[0].id, 101);
    EXPECT_EQ(t[0].sub[1].flags, kPwlMenuSeparator);
    EXPECT_EQ(t[0].sub[2].mnemonic, 'x');
    EXPECT_EQ(t[0].sub[3].id, 0);
    EXPECT_EQ(t[1].id, 200);
    EXPECT_EQ(t[2].id, 0);
    pwl_menu_free(t);
    // Text without any item gives no tree at all, not an empty one.
    EXPECT_EQ(pwl_menu_parse_text("# nothing\n"), nullptr);
    EXPECT_EQ(pwl_menu_parse_text(nullptr), nullptr);
}

// First counts real deliveries, then fills the timer table to see how ids are handed out, refused
// and reused.
TEST(WinTimer, DeliveriesOverASecondAndTheTimerTable) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("ticks");
    ASSERT_NE(doc, nullptr);
    int32_t id = pwl_timer_create(doc, 100);
    EXPECT_EQ(id, 2);
    WinLog::events().clear();
    WinLayer::pumpFor(1000);
    int ticks = 0;
    for (const PwlEvent& e : WinLog::of(doc))
        if (e.kind == kPwlEvTimer) {
            ++ticks;
            EXPECT_EQ(e.timer.id, id);
        }
    // A 100 ms timer over one second: a sane range, not a timing assertion.
    EXPECT_GE(ticks, 3);
    EXPECT_LE(ticks, 11);
    EXPECT_EQ(pwl_timer_kill(id), 1);
    EXPECT_EQ(pwl_timer_kill(id), 0);
    // Ids run from 2 to 16, so 1 and 17 lie just outside on either side.
    EXPECT_EQ(pwl_timer_kill(1), 0);
    EXPECT_EQ(pwl_timer_kill(17), 0);

    std::vector<int32_t> ids;
    // At 100 seconds none of these timers is due while the test runs.
    for (int i = 0; i < 15; ++i) ids.push_back(pwl_timer_create(doc, 100000));
    EXPECT_EQ(ids.front(), 2);
    EXPECT_EQ(ids.back(), 16);
    EXPECT_EQ(pwl_timer_create(doc, 100), -1);  // a sixteenth
    extern uint32_t pwl_timer_interval(int32_t id);
    EXPECT_EQ(pwl_timer_interval(2), 100000u);
    // With the table full, the id just freed is the only one left, so the next timer must get 5.
    EXPECT_EQ(pwl_timer_kill(5), 1);
    EXPECT_EQ(pwl_timer_create(doc, 50), 5);
    EXPECT_EQ(pwl_timer_create(nullptr, 50), -1);
    // Destroying the window stops its timers.
    pwl_win_destroy(doc);
    // Timer 3 was never killed by the test, so a 0 here means that it went with its window.
    EXPECT_EQ(pwl_timer_kill(3), 0);
}
