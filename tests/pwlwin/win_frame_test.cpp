// A frame with three document windows, offscreen: key and mouse events go
// through the layer's queue and each window's handler gets its own.
#include "tests/pwlwin/win_support.h"

namespace {

intptr_t packPoint(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(y & 0xffff) << 16) | (x & 0xffff));
}

struct Got {
    std::vector<int> keys;
    std::vector<std::array<int, 6>> mice;  // kind, v, h, shift, control, button
    int focusGained = 0, focusLost = 0;
};

Got gotOf(PwlWindow* w) {
    Got g;
    for (const PwlEvent& e : WinLog::of(w)) {
        if (e.kind == kPwlEvChar) g.keys.push_back(e.key.key);
        if (e.kind >= kPwlEvMouseDown && e.kind <= kPwlEvMouseDouble)
            g.mice.push_back({e.kind, e.mouse.v, e.mouse.h, e.mouse.shift, e.mouse.control, e.mouse.button});
        if (e.kind == kPwlEvFocus) (e.focus.active ? g.focusGained : g.focusLost)++;
    }
    return g;
}

}  // namespace

TEST(WinFrame, ThreeDocumentsReceiveTheirOwnKeyAndMouseEvents) {
    WinLayer layer([] { pwl_attr_set(nullptr, kPwlAttrMdiMode, 1); });
    ASSERT_TRUE(layer.ok);
    PwlWindow* task = WinLayer::task();
    ASSERT_EQ(task->kind, kPwlKindMdiTask);
    PwlWindow* docs[3] = {WinLayer::doc("one", 0, 0), WinLayer::doc("two", 30, 30),
                          WinLayer::doc("three", 60, 60)};
    for (PwlWindow* d : docs) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind, kPwlKindMdiDoc);
        EXPECT_EQ(d->parent, task);
    }
    WinLayer::pump();
    EXPECT_EQ(pwl_win_get_focus(), docs[2]);
    EXPECT_EQ(pwl_win_get_focus_top(), docs[2]);
    PwlStringList* titled = pwl_win_list_titled();
    ASSERT_NE(titled, nullptr);
    EXPECT_EQ(pwl_slist_count(titled), 3);
    int32_t data = 0;
    EXPECT_STREQ(pwl_slist_get_at(titled, 0, &data), "one");
    EXPECT_EQ(pwl_win_from_word(data), docs[0]);
    pwl_slist_destroy(titled);

    WinLog::events().clear();
    // Typing into each window, with its own keys.
    pwl_queue_post(docs[0]->native, PWLM_CHAR, 'a', 1, 0);
    pwl_queue_post(docs[1]->native, PWLM_CHAR, 'b', 2, PWLN_MOD_SHIFT);
    pwl_queue_post(docs[2]->native, PWLM_KEYDOWN, PWLK_LEFT, 1, PWLN_MOD_CONTROL);
    pwl_queue_post(docs[2]->native, PWLM_KEYDOWN, PWLK_F15, 1, 0);
    // Mouse: a right click in the first, a move in the second, a middle double click in the third.
    pwl_queue_post(docs[0]->native, PWLM_RBUTTONDOWN, 0, packPoint(12, 34), PWLN_MOD_CONTROL);
    pwl_queue_post(docs[0]->native, PWLM_RBUTTONUP, 0, packPoint(12, 34), 0);
    pwl_queue_post(docs[1]->native, PWLM_MOUSEMOVE, 0, packPoint(5, 6), PWLN_MOD_SHIFT);
    pwl_queue_post(docs[2]->native, PWLM_MBUTTONDBLCLK, 0, packPoint(-3, 7), 0);
    WinLayer::pump();

    Got one = gotOf(docs[0]), two = gotOf(docs[1]), three = gotOf(docs[2]);
    EXPECT_EQ(one.keys, std::vector<int>{'a'});
    EXPECT_EQ(two.keys, (std::vector<int>{'b', 'b'}));
    EXPECT_EQ(three.keys, (std::vector<int>{313, 345}));
    using M = std::array<int, 6>;
    EXPECT_EQ(one.mice,
              (std::vector<M>{{kPwlEvMouseDown, 34, 12, 0, 1, 1}, {kPwlEvMouseUp, 34, 12, 0, 0, 1}}));
    EXPECT_EQ(two.mice, (std::vector<M>{{kPwlEvMouseMove, 6, 5, 1, 0, 0}}));
    EXPECT_EQ(three.mice, (std::vector<M>{{kPwlEvMouseDouble, 7, -3, 0, 0, 2}}));
    // The click in the first window took the focus there from the third, and
    // the double click in the third took it back.
    EXPECT_EQ(pwl_win_get_focus(), docs[2]);
    EXPECT_GE(one.focusGained, 1);
    EXPECT_GE(one.focusLost, 1);
    EXPECT_GE(three.focusLost, 1);
    EXPECT_GE(three.focusGained, 1);
    EXPECT_EQ(two.focusGained, 0);
    // Nothing reached the frame itself.
    for (const PwlEvent& e : WinLog::of(task)) EXPECT_NE(e.kind, kPwlEvChar);

    // A window whose mask lacks the move bit gets no moves.
    pwl_win_set_event_mask(docs[1], 0xffffffffu & ~(1u << kPwlEvMouseMove));
    WinLog::events().clear();
    pwl_queue_post(docs[1]->native, PWLM_MOUSEMOVE, 0, packPoint(1, 1), 0);
    WinLayer::pump();
    EXPECT_TRUE(gotOf(docs[1]).mice.empty());
    PwlEvent move{};
    move.kind = kPwlEvMouseMove;
    EXPECT_EQ(pwl_win_dispatch_event(docs[1], &move), -1);
    EXPECT_EQ(pwl_win_dispatch_event(docs[1], nullptr), -1);

    // Points between windows: the second's origin seen from the first.
    PwlPoint p = pwl_point_make(0, 0);
    pwl_win_translate_points(docs[1], docs[0], &p, 1);
    EXPECT_EQ(pwl_point_h(p), 30);
    EXPECT_EQ(pwl_point_v(p), 30);
    // Closing a document fires its close event; destroying it leaves the frame running.
    pwl_queue_post(docs[1]->native, PWLM_CLOSE, 0, 0, 0);
    WinLayer::pump();
    pwl_win_destroy(docs[1]);
    WinLayer::pump();
    EXPECT_FALSE(pwl_win_is_valid(docs[1]));
    EXPECT_TRUE(pwl_win_is_valid(task));
}

TEST(WinFrame, CaretFollowsTheFocus) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* a = WinLayer::doc("a");
    PwlWindow* b = WinLayer::doc("b", 220, 10);
    WinLayer::pump();
    ASSERT_EQ(pwl_win_get_focus(), b);
    pwl_caret_set_size(a, 2, 0);
    pwl_caret_set_pos(a, 5, 20);  // a has no focus: no native caret yet
    PwlNativeCaret c{};
    pwl_native_driver()->caret_info(&c);
    EXPECT_EQ(c.owner, nullptr);
    pwl_win_set_front(a);
    WinLayer::pump();
    pwl_native_driver()->caret_info(&c);
    EXPECT_EQ(c.owner, a->native);
    EXPECT_EQ(c.w, 2);
    EXPECT_EQ(c.x, 5);
    EXPECT_EQ(a->caret.height, 16);
    EXPECT_EQ(c.y, 20 - 13);  // the top is the baseline less the ascent
    EXPECT_EQ(c.visible, 1);
    pwl_win_set_front(b);
    WinLayer::pump();
    pwl_native_driver()->caret_info(&c);
    EXPECT_EQ(c.owner, nullptr);
    pwl_caret_hide(a);
    EXPECT_EQ(a->caret.height, 0);
    pwl_win_set_front(a);
    WinLayer::pump();
    pwl_native_driver()->caret_info(&c);
    EXPECT_EQ(c.owner, nullptr);  // a window without a caret never gets one
}

TEST(WinFrame, WindowOperations) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* d = WinLayer::doc("before", 10, 20, 120, 80);
    char title[32];
    EXPECT_STREQ(pwl_win_get_title(d, title, sizeof title), "before");
    pwl_win_set_title(d, "after");
    EXPECT_STREQ(pwl_win_get_title(d, title, sizeof title), "after");
    EXPECT_STREQ(pwl_win_get_title(d, title, 3), "af");
    PwlRect r{};
    pwl_win_get_client_rect(d, &r);
    EXPECT_EQ((std::array<int, 4>{r.top, r.left, r.bottom, r.right}), (std::array<int, 4>{0, 0, 80, 120}));
    PwlRect move{5, 6, 105, 206};
    pwl_win_move(d, &move);
    pwl_win_get_client_rect(d, &r);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 100);
    pwl_win_get_outer_rect(d, &r);
    EXPECT_EQ(r.left, 6);
    EXPECT_EQ(r.top, 5);
    pwl_win_show(d, 0);
    EXPECT_FALSE(pwl_native_driver()->is_visible(d->native));
    pwl_win_show(d, 1);
    EXPECT_TRUE(pwl_native_driver()->is_visible(d->native));
    pwl_win_enable(d, 0);
    EXPECT_FALSE(pwl_native_driver()->is_enabled(d->native));
    pwl_win_enable(d, 1);
    pwl_win_set_data(d, 42);
    EXPECT_EQ(pwl_win_get_data(d), 42);
    EXPECT_EQ(pwl_win_get_type(d), kPwlTypeDocument);
    EXPECT_EQ(pwl_win_get_parent(d), WinLayer::task());
    PwlFont f{};
    pwl_font_make(1, 3, 10, &f);
    EXPECT_EQ(f.family, 48);
    EXPECT_EQ(f.style, 3);
    EXPECT_EQ(f.options, 1 | 2);
    EXPECT_EQ(f.size, 10);
    pwl_font_make(1, 8, 10, &f);
    EXPECT_EQ(f.options, 1);
    pwl_cursor_set(d, 4);
    EXPECT_EQ(pwl_cursor_get(d), 4);
    PwlStringList* fonts = pwl_font_list();
    ASSERT_NE(fonts, nullptr);
    EXPECT_GE(pwl_slist_count(fonts), 1);
    pwl_slist_destroy(fonts);
    *pwl_app_user_word1() = 7;
    EXPECT_EQ(*pwl_app_user_word1(), 7);
    EXPECT_EQ(*pwl_app_user_word2(), 0);
}
