// Every window call given a stale or wrong window, or a null argument,
// reports its code and fails without touching anything.
#include "tests/pwlwin/win_support.h"

namespace {

// One table row: a call that must fail and the single code it must report. The calls are
// std::function because some of them capture the test's buffer, rectangle, point or font by
// reference, so the rows must not outlive the test body.
struct BadCall {
    const char* name;
    int32_t code;
    // Every row gets all three windows and uses the ones it needs. A row that tests a null
    // argument works on the live doc and ignores bad, which leaves the null as the one reason for
    // the failure.
    std::function<void(PwlWindow* bad, PwlWindow* doc, PwlWindow* task)> call;
};

}  // namespace

// Runs the whole table twice, once with a destroyed window and once with memory that was never a
// window, then checks that the live document is unchanged.
TEST(WinErrors, BadWindowsAndNullArgumentsReportTheirCodes) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("doc");
    // The pointer is kept after the destroy on purpose. The assertion further down makes sure that
    // the layer has stopped accepting it, because otherwise the rows would act on a living window.
    PwlWindow* stale = WinLayer::doc("stale");
    pwl_win_destroy(stale);
    ASSERT_FALSE(pwl_win_is_valid(stale));
    // A block of zeros at a real address: not null, and never made by the layer, so it has to be
    // turned down by its content or by not being known.
    int notAWindow[64] = {};
    auto* wrong = reinterpret_cast<PwlWindow*>(notAWindow);
    char buf[16];
    PwlRect r{};
    PwlPoint pt{};
    PwlFont f{};
    // Related failures can share a code: both rectangle calls report kPwlErrWinRectWindow, and the
    // three translate rows report one code for a null array, a count of -1 and a null source. Rows
    // for calls that return something also check the failure value, which is 0 or nullptr.
    const BadCall calls[] = {
        {"destroy", kPwlErrWinDestroy, [](PwlWindow* b, PwlWindow*, PwlWindow*) { pwl_win_destroy(b); }},
        {"get data", kPwlErrWinGetData,
         [](PwlWindow* b, PwlWindow*, PwlWindow*) { EXPECT_EQ(pwl_win_get_data(b), 0); }},
        {"set data", kPwlErrWinSetData, [](PwlWindow* b, PwlWindow*, PwlWindow*) { pwl_win_set_data(b, 1); }},
        {"get title of null", kPwlErrWinTitleNullWindow,
         [&](PwlWindow*, PwlWindow*, PwlWindow*) { pwl_win_get_title(nullptr, buf, sizeof buf); }},
        {"get title into null", kPwlErrWinTitleNullBuffer,
         [](PwlWindow*, PwlWindow* d, PwlWindow*) { EXPECT_EQ(pwl_win_get_title(d, nullptr, 5), nullptr); }},
        {"set title", kPwlErrWinSetTitleWindow,
         [](PwlWindow* b, PwlWindow*, PwlWindow*) { pwl_win_set_title(b, "x"); }},
        {"set null title", kPwlErrWinSetTitleNull,
         [](PwlWindow*, PwlWindow* d, PwlWindow*) { pwl_win_set_title(d, nullptr); }},
        {"show", kPwlErrWinShow, [](PwlWindow* b, PwlWindow*, PwlWindow*) { pwl_win_show(b, 1); }},
        {"set front", kPwlErrWinSetFront, [](PwlWindow* b, PwlWindow*, PwlWindow*) { pwl_win_set_front(b); }},
        {"move", kPwlErrWinMove, [&](PwlWindow* b, PwlWindow*, PwlWindow*) { pwl_win_move(b, &r); }},
        {"client rect into null", kPwlErrWinRectNull,
         [](PwlWindow*, PwlWindow* d, PwlWindow*) { pwl_win_get_client_rect(d, nullptr); }},
        {"client rect", kPwlErrWinRectWindow,
         [&](PwlWindow* b, PwlWindow*, PwlWindow*) { pwl_win_get_client_rect(b, &r); }},
        {"outer rect", kPwlErrWinRectWindow,
         [&](PwlWindow* b, PwlWindow*, PwlWindow*) { pwl_win_get_outer_rect(b, &r); }},
        {"translate null array", kPwlErrWinTranslatePoints,
         [](PwlWindow*, PwlWindow* d, PwlWindow* t) { pwl_win_translate_points(d, t, nullptr, 1); }},
        {"translate negative count", kPwlErrWinTranslatePoints,
         [&](PwlWindow*, PwlWindow* d, PwlWindow* t) { pwl_win_translate_points(d, t, &pt, -1); }},
        {"translate from null", kPwlErrWinTranslatePoints,
         [&](PwlWindow*, PwlWindow*, PwlWindow* t) { pwl_win_translate_points(nullptr, t, &pt, 1); }},
        {"caret hide", kPwlErrCaretHideWindow,
         [](PwlWindow* b, PwlWindow*, PwlWindow*) { pwl_caret_hide(b); }},
        {"caret size", kPwlErrCaretSizeWindow,
         [](PwlWindow* b, PwlWindow*, PwlWindow*) { pwl_caret_set_size(b, 1, 1); }},
        {"caret size of the task", kPwlErrCaretSizeKind,
         [](PwlWindow*, PwlWindow*, PwlWindow* t) { pwl_caret_set_size(t, 1, 1); }},
        {"negative caret size", kPwlErrCaretSizeNegative,
         [](PwlWindow*, PwlWindow* d, PwlWindow*) { pwl_caret_set_size(d, -1, 2); }},
        {"caret position", 34512, [](PwlWindow* b, PwlWindow*, PwlWindow*) { pwl_caret_set_pos(b, 1, 1); }},
        {"cursor", kPwlErrCursorWindow, [](PwlWindow* b, PwlWindow*, PwlWindow*) { pwl_cursor_set(b, 0); }},
        {"resource cursor", kPwlErrCursorLoad,
         [](PwlWindow*, PwlWindow* d, PwlWindow*) { pwl_cursor_set(d, 7); }},
        {"cursor id", 34510, [](PwlWindow* b, PwlWindow*, PwlWindow*) { EXPECT_EQ(pwl_cursor_get(b), 0); }},
        {"font into null", kPwlErrFontMakeNull,
         [](PwlWindow*, PwlWindow*, PwlWindow*) { EXPECT_EQ(pwl_font_make(1, 0, 10, nullptr), nullptr); }},
        {"capture", 30903, [](PwlWindow* b, PwlWindow*, PwlWindow*) { pwl_mouse_capture(b); }},
        {"check without menu", 33005,
         [](PwlWindow*, PwlWindow* d, PwlWindow*) { pwl_menu_set_checked(d, 1, 1); }},
        {"check of a bad window", 33005,
         [](PwlWindow* b, PwlWindow*, PwlWindow*) { pwl_menu_set_checked(b, 1, 1); }},
        {"enable without menu", 33010,
         [](PwlWindow*, PwlWindow* d, PwlWindow*) { pwl_menu_set_enabled(d, 1, 1); }},
        {"text without menu", 33017,
         [](PwlWindow*, PwlWindow* d, PwlWindow*) {
             // Must be a writable array, because the text parameter is not const and the layer can
             // rewrite item text in place.
             char t[] = "x";
             pwl_menu_set_item_text(d, 1, t);
         }},
        {"get without menu", 33030,
         [](PwlWindow*, PwlWindow* d, PwlWindow*) { EXPECT_EQ(pwl_menu_get(d), nullptr); }},
        {"set without menu", 33027, [](PwlWindow*, PwlWindow* d, PwlWindow*) { pwl_menu_set(d, nullptr); }},
        {"redraw without menu", 33014, [](PwlWindow*, PwlWindow* d, PwlWindow*) { pwl_menu_redraw(d); }},
        {"font menu without menu", 33001,
         [&](PwlWindow*, PwlWindow* d, PwlWindow*) { pwl_menu_update_font(d, &f); }},
    };
    // Rows that ignore bad run a second time with the same arguments, so a row must not leave
    // behind state that would alter its own result.
    for (PwlWindow* bad : {stale, wrong}) {
        for (const BadCall& c : calls) {
            SCOPED_TRACE(testing::Message() << c.name << (bad == stale ? " (stale)" : " (wrong)"));
            // Throws away codes left by earlier calls, so that the list read after the call
            // belongs to this row alone.
            WinLog::takeCodes();
            c.call(bad, doc, WinLayer::task());
            // The whole list is compared, not just its last entry: a call that reports twice, or
            // not at all, fails its row.
            EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{c.code});
        }
    }
    // Nothing of the above touched the live windows.
    EXPECT_TRUE(pwl_win_is_valid(doc));
    // The "set data" row tried to store 1 through the bad window, so a 0 here shows that the value
    // did not land in the live document.
    EXPECT_EQ(pwl_win_get_data(doc), 0);
    // From here on failure is judged by the returned value alone: nullptr or 0 for lookups, -1 for
    // the timer and the dispatch. Codes are not collected.
    EXPECT_EQ(pwl_win_from_native(nullptr), nullptr);
    EXPECT_EQ(pwl_win_native_of(wrong), nullptr);
    EXPECT_EQ(pwl_win_check_kind(wrong, kPwlMaskAny), 0);
    EXPECT_EQ(pwl_win_check_kind(stale, kPwlMaskAny), 0);
    EXPECT_EQ(pwl_win_check_kind(stale, kPwlMaskAny), 0);  // the cache gives the same answer
    EXPECT_EQ(pwl_timer_create(wrong, 10), -1);
    PwlEvent ev{};
    EXPECT_EQ(pwl_win_dispatch_event(wrong, &ev), -1);
}

// The window does have a menu here, so these codes differ from the "without menu" ones in the
// table above.
TEST(WinErrors, MenuIdsTheMenuDoesNotHold) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    char a[] = "A";
    // An empty item ends each level. The items array comes before bar because the pop-up 100
    // points to it.
    PwlMenuItem items[] = {{101, a, 0, kPwlMenuEnabled, nullptr, 0}, {}};
    PwlMenuItem bar[] = {{100, a, 0, kPwlMenuEnabled, items, 0}, {}};
    PwlRect r{10, 10, 100, 200};
    PwlWindow* w = pwl_win_create_tree(kPwlTypeDocument, &r, "doc", 0, bar, WinLayer::task(), 0x83,
                                       0xffffffffu, WinHandler(), 0);
    ASSERT_NE(w, nullptr);
    char t[] = "x";
    // Id 5 is simply absent, while 32766 is the font menu's id and this menu has no font menu;
    // checking them gives 33008 and 33006. Id 101 does exist, so in the last case the null text is
    // the only thing wrong.
    struct Case {
        std::function<void()> call;
        int32_t code;
    } cases[] = {
        {[&] { pwl_menu_set_checked(w, 5, 1); }, 33008},
        {[&] { pwl_menu_set_checked(w, 32766, 1); }, 33006},
        {[&] { pwl_menu_set_enabled(w, 5, 1); }, 33012},
        {[&] { pwl_menu_set_item_text(w, 5, t); }, 33020},
        {[&] { pwl_menu_set_item_text(w, 32766, t); }, 33018},
        {[&] { pwl_menu_set_item_text(w, 101, nullptr); }, 33021},
    };
    for (const Case& c : cases) {
        WinLog::takeCodes();
        c.call();
        EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{c.code});
    }
    pwl_menu_set(w, nullptr);
    // Taking the menu away is checked through the layer's error state and not through the
    // collected codes.
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadLength);
}
