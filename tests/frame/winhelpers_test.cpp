// Document windows enabled around modeless work, and list boxes filled from
// texts and walked by their selection.
#include "frame/winhelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/winwrap.h"
#include "frame_support.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"

namespace {

// Reads the list back through the control's own count and text calls, so the tests compare what
// the control holds and not what the fill function was given.
std::vector<std::string> Items(PwlWindow* list) {
    std::vector<std::string> out;
    for (int i = 0; i < pwl_list_count(list); ++i) {
        // Zeroed on each turn, so a text call that wrote nothing would give an empty string and
        // not the item before. It takes 299 characters and a zero, so a length of 255 read through
        // it is not a cut made by this buffer.
        char t[300] = {};
        pwl_list_get_text(list, i, t, sizeof t);
        out.push_back(t);
    }
    return out;
}

TEST(WinHelpers, AllButOneDocumentWindowDisabled) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* a = FrameRun::window(1, "A");
    PwlWindow* b = FrameRun::window(2, "B");
    PwlNativeDriver* d = pwl_native_driver();
    DocWindowsEnableExcept(b);
    // The state is asked of the native driver on the native handle, so the check does not rest on
    // any flag kept in the window objects.
    EXPECT_FALSE(d->is_enabled(a->native));
    EXPECT_TRUE(d->is_enabled(b->native));
    DocWindowsEnableAll();
    EXPECT_TRUE(d->is_enabled(a->native));
    // A window the registry does not know enables them all.
    DocWindowsEnableExcept(b);
    // The call just before disabled the first window again. Without it this check would pass on a
    // call that did nothing, since all were already enabled.
    DocWindowsEnableExcept(nullptr);
    EXPECT_TRUE(d->is_enabled(a->native));
    EXPECT_TRUE(d->is_enabled(b->native));
}

TEST(WinHelpers, ListsFromTextsAndTheirSelection) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(2, "Lists");
    PwlRect r{4, 4, 104, 154};
    PwlWindow* list = pwl_ctl_create(kPwlCtlListBox, &r, "", w, 0, 0, 31);
    ASSERT_TRUE(list);
    std::string longItem(300, 'x');
    // The text has five pieces between semicolons: "A", "(-rule", "B", an empty one and the 300
    // x's. The rule piece gives no item, the empty piece does, and the long one is cut to 255,
    // which leaves four.
    ListBoxFillFromText(list, ("A;(-rule;B;;" + longItem).c_str());
    std::vector<std::string> items = Items(list);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], "A");
    EXPECT_EQ(items[1], "B");
    EXPECT_EQ(items[2], "");
    EXPECT_EQ(items[3].size(), 255u);
    // Replacing keeps the item's place and its selection.
    pwl_list_select(list, 1, 1);
    ListBoxReplaceItem(list, 1, "Bee");
    items = Items(list);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1], "Bee");
    EXPECT_TRUE(pwl_list_is_selected(list, 1));
    // The walk sees the selected items and stops at a 0.
    struct Seen {
        std::vector<std::string> texts;
        int stopAfter;
    };
    // The callback goes on while fewer than stopAfter texts were seen. With 99 and one selected
    // item it never stops the walk, which answers 1; with 1 it returns 0 on the first item, and so
    // does the walk.
    Seen seen{{}, 99};
    auto each = [](const char* text, int32_t, void* data) -> int32_t {
        auto* s = static_cast<Seen*>(data);
        s->texts.push_back(text);
        return static_cast<int32_t>(s->texts.size()) < s->stopAfter ? 1 : 0;
    };
    EXPECT_EQ(ListCtlForEachSelected(list, each, &seen), 1);
    ASSERT_EQ(seen.texts.size(), 1u);
    EXPECT_EQ(seen.texts[0], "Bee");
    seen = Seen{{}, 1};
    EXPECT_EQ(ListCtlForEachSelected(list, each, &seen), 0);
    // Nothing selected: no call, and 1.
    pwl_list_select(list, 1, 0);
    seen = Seen{{}, 1};
    // A stopAfter of 1 would have turned the answer to 0 had the callback run, so the 1 and the
    // empty list of texts both show that it did not.
    EXPECT_EQ(ListCtlForEachSelected(list, each, &seen), 1);
    EXPECT_TRUE(seen.texts.empty());
}

}  // namespace

namespace {

TEST(WinHelpers, ListTopIndexItemHeightAndScrollStyle) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(2, "Lists");
    PwlRect r{4, 4, 104, 154};
    PwlWindow* list = pwl_ctl_create(kPwlCtlListBox, &r, "", w, 0, 0, 31);
    ASSERT_TRUE(list);
    EXPECT_EQ(ListBoxTopIndex(list), -1);
    ListBoxFillFromText(list, "A;B;C");
    EXPECT_EQ(ListBoxTopIndex(list), 0);
    EXPECT_GT(ListBoxItemHeight(list, 0), 0);
    // Three items have indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(ListBoxItemHeight(list, 3), -1);
    EXPECT_EQ(ListBoxTopIndex(nullptr), -1);
    EXPECT_FALSE(WinHasScrollStyle(nullptr));
}

TEST(WinHelpers, ModelessWindowsAreOwnedTopLevelWindowsWithACaption) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlRect r{50, 50, 150, 250};
    PwlWindow* m = ModelessWindowCreate(&r, "Tool", 0, nullptr, 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type, kPwlTypeModeless);
    uint32_t style = pwl_native_driver()->window_style(m->native);
    EXPECT_TRUE(style & PWLN_WS_CAPTION);
    EXPECT_FALSE(style & PWLN_WS_MAXBOX);
    EXPECT_FALSE(style & PWLN_WS_MINBOX);
    // The creation hook is back as it was and the attribute cleared.
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrCreateHook), 0);
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrMdiAsPopups), 0);
    pwl_win_destroy(m);
}

}  // namespace
