// List controls and scroll bars.
#include <string>

#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_slist.h"
#include "tests/pwlwin/win_support.h"

namespace {

// Every control gets the same rectangle (top 10, left 10, bottom 120, right 160), so several under
// one parent overlap. The tests drive them by calls, so the place does not matter. The result can
// be null and is passed on unchecked.
PwlWindow* makeListControl(PwlWindow* parent, int32_t type, int32_t id, uint32_t flags = 0) {
    PwlRect r{10, 10, 120, 160};
    return pwl_ctl_create(type, &r, "", parent, flags, 0, id);
}

}  // namespace

// The limit lies between 299 and 300 characters: 299 plus the closing zero just fill 300 bytes.
// Each of the three list types must keep to it.
TEST(CtlLists, WholeListReadsStopAtThreeHundredCharacters) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("lists", 10, 10, 400, 300);
    for (int32_t type : {kPwlCtlListBox, kPwlCtlListButton, kPwlCtlListEdit}) {
        // The type doubles as the control's id.
        PwlWindow* list = makeListControl(doc, type, type);
        ASSERT_NE(list, nullptr);
        std::string fits(299, 'a'), tooLong(300, 'b');
        ASSERT_TRUE(pwl_list_insert(list, -1, "short"));
        ASSERT_TRUE(pwl_list_insert(list, -1, fits.c_str()));
        pwl_err_set_state(5);  // the caller's earlier state survives a good read
        PwlStringList* all = pwl_list_get_all(list);
        ASSERT_NE(all, nullptr) << type;
        EXPECT_EQ(texts(all), (std::vector<std::string>{"short", fits}));
        // Starts at -1 so that a data value never written fails the check. The second entry must
        // carry 1, its own index in the list.
        int32_t data = -1;
        pwl_slist_get_at(all, 1, &data);
        EXPECT_EQ(data, 1);
        pwl_slist_destroy(all);
        EXPECT_EQ(pwl_err_get_state(), 5);
        ASSERT_TRUE(pwl_list_insert(list, -1, tooLong.c_str()));
        // Cleared first, so the soft state checked below can only come from the refused read.
        pwl_err_set_state(0);
        // One overlong item makes the whole read fail. No shortened or partial list comes back, so
        // there is nothing to destroy.
        EXPECT_EQ(pwl_list_get_all(list), nullptr) << type;
        EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadLength);
        // Item 2 has 300 characters and would need 301 bytes, so it is refused. Item 1 has 299 and
        // fills the buffer exactly.
        char buffer[300];
        EXPECT_FALSE(pwl_list_get_text(list, 2, buffer, sizeof buffer));
        EXPECT_TRUE(pwl_list_get_text(list, 1, buffer, sizeof buffer));
        EXPECT_EQ(std::string(buffer), fits);
        // An index past the end is no error.
        pwl_err_set_state(0);
        // The list holds items 0 to 2, so 3 is the first index past the end. The read returns
        // false as for an overlong item, but only the overlong one sets the soft state.
        EXPECT_FALSE(pwl_list_get_text(list, 3, buffer, sizeof buffer));
        EXPECT_EQ(pwl_err_get_state(), 0);
    }
}

TEST(CtlLists, InsertionOrderSelectionAndDeletion) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("lists", 10, 10, 400, 300);
    PwlWindow* box = makeListControl(doc, kPwlCtlListBox, 1);
    PwlStringList* two = pwl_slist_create();
    pwl_slist_add(two, nullptr, "b", 0);
    pwl_slist_add(two, nullptr, "c", 0);
    ASSERT_TRUE(pwl_list_insert(box, -1, "z"));
    // A string list goes in as a block at the given index and keeps its own order, so "b" and "c"
    // at 0 push "z" to index 2.
    ASSERT_TRUE(pwl_list_insert(box, 0, two));
    PwlStringList* all = pwl_list_get_all(box);
    EXPECT_EQ(texts(all), (std::vector<std::string>{"b", "c", "z"}));
    pwl_slist_destroy(all);
    // The insert did not take the string list over; the caller still destroys it.
    pwl_slist_destroy(two);
    // Nothing selected.
    pwl_err_set_state(0);
    EXPECT_EQ(pwl_list_first_selected(box), -1);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftNoStream);
    // The last argument switches the selection: 1 selects the item, 0 takes the selection away
    // again.
    pwl_list_select(box, 2, 1);
    EXPECT_EQ(pwl_list_first_selected(box), 2);
    EXPECT_EQ(pwl_list_count_selected(box), 1);
    char text[20];
    EXPECT_TRUE(pwl_list_get_selected_text(box, text, sizeof text));
    EXPECT_STREQ(text, "z");
    pwl_list_select(box, 2, 0);
    EXPECT_EQ(pwl_list_count_selected(box), 0);
    // Empties the log so that the next check sees only the code of the null insert.
    WinLog::takeCodes();
    EXPECT_FALSE(pwl_list_insert(box, 0, nullptr));
    EXPECT_EQ(WinLog::takeCodes(), (std::vector<int32_t>{32311}));
    // Several selections in an extended list box.
    PwlWindow* multi = makeListControl(doc, kPwlCtlListBox, 2, kPwlCtlMultiple);
    for (const char* t : {"a", "b", "c"}) pwl_list_insert(multi, -1, t);
    // With the multiple flag a second selection adds to the first instead of replacing it. The
    // selected texts come back in list order, without "b".
    pwl_list_select(multi, 0, 1);
    pwl_list_select(multi, 2, 1);
    PwlStringList* sel = pwl_list_get_selected(multi);
    EXPECT_EQ(texts(sel), (std::vector<std::string>{"a", "c"}));
    pwl_slist_destroy(sel);

    // A list button selects its first item, not a list's worth.
    PwlWindow* button = makeListControl(doc, kPwlCtlListButton, 3);
    pwl_list_insert(button, -1, "only");
    EXPECT_EQ(pwl_list_first_selected(button), 0);
    PwlWindow* button2 = makeListControl(doc, kPwlCtlListButton, 4);
    PwlStringList* pair = pwl_slist_create();
    pwl_slist_add(pair, nullptr, "x", 0);
    pwl_slist_add(pair, nullptr, "y", 0);
    pwl_list_insert(button2, -1, pair);
    pwl_slist_destroy(pair);
    // Two items came in together through a string list, and none is selected, unlike the single
    // string above.
    EXPECT_EQ(pwl_list_first_selected(button2), -1);
    // Deleting the last item leaves no selection and no text.
    EXPECT_TRUE(pwl_list_delete(button, 0));
    EXPECT_EQ(pwl_list_count(button), 0);
    EXPECT_EQ(pwl_list_first_selected(button), -1);
    // The "?" shows whether the title was really fetched: a buffer left untouched would fail the
    // comparison with the empty text.
    char shown[20] = "?";
    pwl_win_get_title(button, shown, sizeof shown);
    EXPECT_STREQ(shown, "");
}

TEST(CtlLists, ListEditSelectionCopiesTheItemBeforeTheEvent) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("lists", 10, 10, 400, 300);
    PwlWindow* le = makeListControl(doc, kPwlCtlListEdit, 9);
    pwl_list_insert(le, -1, "first");
    pwl_list_insert(le, -1, "second");
    std::string seen;
    // The hook captures locals by reference, so it may only run while this test is running. It
    // reads the title during the event, which proves the text was copied before delivery and not
    // after.
    WinLog::hook() = [&](PwlWindow* w, PwlEvent* e) {
        if (w == doc && e->kind == kPwlEvControl) {
            char t[40];
            pwl_win_get_title(e->control.control, t, sizeof t);
            seen = t;
        }
    };
    // The double click goes in at the native driver, as a user's would, and names item 1,
    // "second".
    pwl_native_driver()->control_op(le->native, PWLN_CT_DOUBLE_CLICK, 1, 0, nullptr, 0);
    EXPECT_EQ(seen, "second");
}

TEST(CtlScroll, RangesProportionsAndClamping) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("scroll", 10, 10, 300, 200, 0x8f);
    // Top and bottom are both 10, so the bar is given no depth of its own; creation must succeed
    // all the same.
    PwlRect r{10, 10, 10, 200};
    PwlWindow* bar = pwl_ctl_create(kPwlCtlHScroll, &r, nullptr, doc, 0, 0, 5);
    ASSERT_NE(bar, nullptr);
    // Bars 0 and 1 are the document window's own, and 2 is the bar of a scroll-bar control. The
    // same arithmetic must hold for all three.
    for (auto [w, b] : {std::pair{doc, 0}, std::pair{doc, 1}, std::pair{bar, 2}}) {
        // A proportion larger than the range shrinks to it: the native range is empty.
        pwl_scroll_set_range(w, b, 0, 100);
        pwl_scroll_set_proportion(w, b, 150);
        EXPECT_EQ(pwl_scroll_get_proportion(w, b), 100);
        int mn = -1, mx = -1;
        pwl_native_driver()->scroll_get_range(w->native, b, &mn, &mx);
        EXPECT_EQ(mn, 0);
        EXPECT_EQ(mx, 0);
        // The greatest position is the range's end less the proportion: 100 - 10 = 90. So 95 is
        // held at 90, and -5 at the lower end, 0.
        pwl_scroll_set_proportion(w, b, 10);
        pwl_scroll_set_pos(w, b, 95);
        EXPECT_EQ(pwl_scroll_get_pos(w, b), 90);
        pwl_scroll_set_pos(w, b, -5);
        EXPECT_EQ(pwl_scroll_get_pos(w, b), 0);
        pwl_scroll_set_pos(w, b, 42);
        // A narrower range pulls the position in.
        pwl_scroll_set_range(w, b, 0, 30);
        // The limit is now 30 - 10 = 20, so the old position 42 moves to 20 without a further
        // call.
        EXPECT_EQ(pwl_scroll_get_pos(w, b), 20);
        int32_t lo = 0, hi = 0;
        // The range is given back as it was set, although the native range is shortened by the
        // proportion.
        pwl_scroll_get_range(w, b, &lo, &hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 30);
    }
    WinLog::takeCodes();
    pwl_scroll_set_pos(doc, 2, 1);  // bar 2 belongs to scroll-bar controls
    pwl_scroll_set_pos(doc, 7, 1);
    pwl_scroll_set_range(doc, 0, 5, 1);
    // The codes come in call order: bar 2 on a document, a bar number that does not exist, and a
    // range whose low end 5 lies above its high end 1.
    EXPECT_EQ(WinLog::takeCodes(), (std::vector<int32_t>{33901, 33900, 33911}));
    // A user's move of the control arrives as a control event with its code and position.
    WinLog::events().clear();
    // The native position is 3 while the message carries 7 in its high word. The event must report
    // the 7, and code 4 in the low word arrives as 5.
    pwl_native_driver()->scroll_set_pos(bar->native, 2, 3, 0);
    pwl_win_proc(doc->native, PWLM_HSCROLL, 4u | (7u << 16), reinterpret_cast<intptr_t>(bar->native));
    std::vector<PwlEvent> evs = WinLog::of(doc);
    ASSERT_FALSE(evs.empty());
    EXPECT_EQ(evs.back().kind, kPwlEvControl);
    EXPECT_EQ(evs.back().control.id, 5);
    EXPECT_EQ(evs.back().control.a, 5);
    EXPECT_EQ(evs.back().control.b, 7);
}
