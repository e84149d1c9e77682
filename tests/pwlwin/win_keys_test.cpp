// Native keys become the layer's key codes, with control variants and
// repeat counts, through the layer's queue.
#include "tests/pwlwin/win_support.h"

namespace {

// One posted key message and the char events it must produce. When keys is empty no char event is
// expected, and shift and control are then not compared.
struct KeyCase {
    uint32_t message;
    uint32_t native;
    uint32_t mods;
    int repeat;
    std::vector<int> keys;  // the key codes of the char events, in order
    int shift, control;
};

// The repeat count sets the number of events: 'x' with 3 gives three, with 0 none. A modifier can
// change the code itself, as with Left, 304 alone and 313 with control, or Tab, 9 alone and 315
// with shift. Characters are cut to 8 bits and read as signed: 0x180 becomes 0x80, which is -128.
const KeyCase kKeys[] = {
    {PWLM_KEYDOWN, PWLK_UP, 0, 1, {301}, 0, 0},
    {PWLM_KEYDOWN, PWLK_DOWN, 0, 1, {302}, 0, 0},
    {PWLM_KEYDOWN, PWLK_RIGHT, 0, 1, {303}, 0, 0},
    {PWLM_KEYDOWN, PWLK_RIGHT, PWLN_MOD_CONTROL, 1, {314}, 0, 1},
    {PWLM_KEYDOWN, PWLK_LEFT, 0, 1, {304}, 0, 0},
    {PWLM_KEYDOWN, PWLK_LEFT, PWLN_MOD_CONTROL, 1, {313}, 0, 1},
    {PWLM_KEYDOWN, PWLK_PRIOR, 0, 1, {305}, 0, 0},
    {PWLM_KEYDOWN, PWLK_NEXT, 0, 1, {306}, 0, 0},
    {PWLM_KEYDOWN, PWLK_HOME, 0, 1, {307}, 0, 0},
    {PWLM_KEYDOWN, PWLK_HOME, PWLN_MOD_CONTROL, 1, {309}, 0, 1},
    {PWLM_KEYDOWN, PWLK_END, 0, 1, {308}, 0, 0},
    {PWLM_KEYDOWN, PWLK_END, PWLN_MOD_CONTROL | PWLN_MOD_SHIFT, 1, {310}, 1, 1},
    {PWLM_KEYDOWN, PWLK_INSERT, 0, 1, {312}, 0, 0},
    {PWLM_KEYDOWN, PWLK_DELETE, 0, 1, {127}, 0, 0},
    {PWLM_KEYDOWN, PWLK_HELP, 0, 1, {316}, 0, 0},
    {PWLM_KEYDOWN, PWLK_CLEAR, 0, 1, {317}, 0, 0},
    {PWLM_KEYDOWN, PWLK_F1, 0, 1, {331}, 0, 0},
    {PWLM_KEYDOWN, PWLK_F15, 0, 1, {345}, 0, 0},
    {PWLM_KEYDOWN, PWLK_F16, 0, 1, {}, 0, 0},
    {PWLM_KEYDOWN, 200, 0, 1, {}, 0, 0},
    {PWLM_KEYDOWN, 11, 0, 1, {}, 0, 0},
    {PWLM_KEYDOWN, 'A', 0, 1, {}, 0, 0},  // letters arrive as chars
    {PWLM_CHAR, 'a', 0, 1, {'a'}, 0, 0},
    {PWLM_CHAR, 'A', PWLN_MOD_SHIFT, 1, {'A'}, 1, 0},
    {PWLM_CHAR, 9, 0, 1, {9}, 0, 0},
    {PWLM_CHAR, 9, PWLN_MOD_SHIFT, 1, {315}, 1, 0},
    {PWLM_CHAR, 0xE9, 0, 1, {0xE9 - 256}, 0, 0},  // 233 arrives as 65513
    {PWLM_CHAR, 0x180, 0, 1, {-128}, 0, 0},       // only the low 8 bits count
    {PWLM_CHAR, 'x', 0, 3, {'x', 'x', 'x'}, 0, 0},
    {PWLM_KEYDOWN, PWLK_DOWN, 0, 4, {302, 302, 302, 302}, 0, 0},
    {PWLM_CHAR, 'x', 0, 0, {}, 0, 0},
};

}  // namespace

// Sends each row through the real queue to one document and compares the char events that its
// handler recorded.
TEST(WinKeys, NativeKeysGiveLayerCodesThroughTheQueue) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    pwl_attr_set(nullptr, kPwlAttrAccelerators, 0);  // F1 stays a key
    PwlWindow* doc = WinLayer::doc("keys");
    ASSERT_NE(doc, nullptr);
    WinLayer::pump();
    for (const KeyCase& c : kKeys) {
        SCOPED_TRACE(testing::Message() << "message " << c.message << " key " << c.native << " mods "
                                        << c.mods << " repeat " << c.repeat);
        // The log is shared by all rows, so it is emptied before each one.
        WinLog::events().clear();
        // The repeat count goes before the modifiers here, the reverse of their order in KeyCase.
        pwl_queue_post(doc->native, c.message, c.native, c.repeat, c.mods);
        pwl_app_process_pending();
        std::vector<int> got;
        for (const PwlEvent& e : WinLog::of(doc)) {
            // The window may get other kinds of event in the same round; only char events carry a
            // key record to compare.
            if (e.kind != kPwlEvChar) continue;
            got.push_back(e.key.key);
            EXPECT_EQ(e.key.shift, c.shift);
            EXPECT_EQ(e.key.control, c.control);
        }
        EXPECT_EQ(got, c.keys);
    }
}

// Calls the translation directly, with no window and no queue, for each key number from 0 to 255
// without modifiers. The return value tells whether the key has a code at all.
TEST(WinKeys, NoNativeKeyGives311) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    int codes = 0;
    for (uint32_t vk = 0; vk < 256; ++vk) {
        PwlKeyRecord k{};
        if (!pwl_key_translate(nullptr, PWLM_KEYDOWN, vk, 1, &k)) continue;
        ++codes;
        EXPECT_NE(k.key, 311) << vk;
    }
    // The twelve are the four arrows, Prior, Next, Home, End, Insert, Delete, Help and Clear. A
    // key added to the translation changes this sum.
    EXPECT_EQ(codes, 12 + 15);  // the table's keys and F1 to F15
}

// 'Q' as a key-down gives no char event by itself, so the 999 in the log can only come from the
// hook.
TEST(WinKeys, KeyHookFillsTheRecordItself) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    // Static, so that the lambda needs no capture and converts to a plain function pointer. It is
    // set to 0 again below because a static keeps its value if the test is repeated in one
    // process.
    static int calls = 0;
    calls = 0;
    layer.record.call_key_hook = [](void*, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t rec) -> int32_t {
        ++calls;
        reinterpret_cast<PwlKeyRecord*>(rec)->key = 999;
        return 1;
    };
    // The layer has already begun by now, so the hook is also placed on the running instance.
    pwl_app_get_instance()->call_key_hook = layer.record.call_key_hook;
    pwl_attr_set(nullptr, kPwlAttrKeyHook, reinterpret_cast<PwlAttrValue>(&calls));
    PwlWindow* doc = WinLayer::doc("hooked");
    ASSERT_NE(doc, nullptr);
    WinLayer::pump();
    WinLog::events().clear();
    pwl_queue_post(doc->native, PWLM_KEYDOWN, 'Q', 2, 0);
    pwl_app_process_pending();
    std::vector<int> got;
    for (const PwlEvent& e : WinLog::of(doc))
        if (e.kind == kPwlEvChar) got.push_back(e.key.key);
    // Two events from one hook call: the hook is asked once for the message, and the posted repeat
    // count of 2 is applied to its answer.
    EXPECT_EQ(got, (std::vector<int>{999, 999}));
    EXPECT_EQ(calls, 1);
    pwl_attr_set(nullptr, kPwlAttrKeyHook, 0);
}

// The ids 53249 and 53250 are not in the menu built here, so the commands come from the
// accelerators and not from a menu item.
TEST(WinKeys, AcceleratorsTurnKeysIntoCommandsOfTheTopLevelWindow) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    ASSERT_EQ(pwl_attr_get(nullptr, kPwlAttrAccelerators), 9001);
    char text[] = "Item";
    PwlMenuItem items[] = {{101, text, 0, kPwlMenuEnabled, nullptr, 0}, {}};
    PwlMenuItem bar[] = {{100, text, 0, kPwlMenuEnabled, items, 0}, {}};
    PwlRect r{10, 10, 100, 200};
    PwlWindow* doc = pwl_win_create_tree(kPwlTypeDocument, &r, "doc", 0, bar, WinLayer::task(), 0x83,
                                         0xffffffffu, WinHandler(), 0);
    ASSERT_NE(doc, nullptr);
    WinLayer::pump();
    // A command of 0 marks a combination that no accelerator takes: F1 with control stays a key
    // and arrives as 331.
    struct Case {
        uint32_t mods;
        int command;
    } cases[] = {{0, 53249}, {PWLN_MOD_SHIFT, 53250}, {PWLN_MOD_CONTROL, 0}};
    for (const Case& c : cases) {
        WinLog::events().clear();
        pwl_queue_post(doc->native, PWLM_KEYDOWN, PWLK_F1, 1, c.mods);
        pwl_app_process_pending();
        std::vector<int> menus, keys;
        for (const PwlEvent& e : WinLog::of(doc)) {
            if (e.kind == kPwlEvMenu) menus.push_back(e.menu.id);
            if (e.kind == kPwlEvChar) keys.push_back(e.key.key);
        }
        // A key press ends up as a command or as a char, never as both, so each branch also checks
        // that the other list is empty.
        if (c.command) {
            EXPECT_EQ(menus, std::vector<int>{c.command});
            EXPECT_TRUE(keys.empty());
        } else {
            EXPECT_TRUE(menus.empty());
            EXPECT_EQ(keys, std::vector<int>{331});
        }
    }
}
