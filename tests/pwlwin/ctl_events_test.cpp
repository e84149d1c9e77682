// Controls: creation, native forms, check states, and the control events that
// native notifications become.
#include <cstring>

#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_sysmetrics.h"
#include "pwlwin/src/pwl_winstate.h"
#include "tests/pwlwin/win_support.h"

namespace {

// Puts controls into a document window and checks how native notifications, clicks and keys come
// out as events of that window, and how controls are created, checked and freed. A control event
// carries the control's id and type and two values, a and b. The layer's events gather in a log
// shared by the tests' steps, and controlEvents picks the control events of one window out of it.
// Creating a control can add to the log, so a test clears it right before the step it measures.
PwlWindow* make(PwlWindow* parent, int32_t type, int32_t id, uint32_t flags = 0, const char* title = "x") {
    PwlRect r{10, 10, 40, 120};
    return pwl_ctl_create(type, &r, title, parent, flags, 0, id);
}

std::vector<PwlEvent> controlEvents(PwlWindow* w) {
    // The events are copied, so the result stays usable after the log is cleared.
    std::vector<PwlEvent> out;
    for (const PwlEvent& e : WinLog::of(w))
        if (e.kind == kPwlEvControl) out.push_back(e);
    return out;
}

}  // namespace

TEST(CtlEvents, NotificationTableByControlType) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("controls", 10, 10, 400, 300);
    ASSERT_NE(doc, nullptr);
    struct Case {
        int32_t type;
        uint32_t code;
        // False means that the notification must be swallowed: the call gives 0 and the log stays
        // empty. The two values after it are then not looked at.
        bool event;
        int32_t a;
        int16_t b;
    };
    // In the focus rows a is 1, and b is 1 for gaining the focus and 0 for losing it; a change of
    // the text has 0 in both. A double click sets a to 1 for a list box but not for a list button.
    // The group box and the scroll bar pass on a code that the other types have no row for.
    const Case cases[] = {
        {kPwlCtlPushButton, PWLN_BN_CLICKED, true, 0, 0},
        {kPwlCtlPushButton, 5, false, 0, 0},
        {kPwlCtlRadio, PWLN_BN_CLICKED, true, 0, 0},
        {kPwlCtlCheckBox, PWLN_BN_CLICKED, true, 0, 0},
        {kPwlCtlCheckBox, 1, false, 0, 0},
        {kPwlCtlEdit, PWLN_EN_SETFOCUS, true, 1, 1},
        {kPwlCtlEdit, PWLN_EN_KILLFOCUS, true, 1, 0},
        {kPwlCtlEdit, PWLN_EN_CHANGE, true, 0, 0},
        {kPwlCtlEdit, 0x400, false, 0, 0},
        {kPwlCtlText, PWLN_BN_CLICKED, false, 0, 0},
        {kPwlCtlListBox, PWLN_LBN_SELCHANGE, true, 0, 0},
        {kPwlCtlListBox, PWLN_LBN_DBLCLK, true, 1, 0},
        {kPwlCtlListBox, 4, false, 0, 0},
        {kPwlCtlListButton, PWLN_LBN_SELCHANGE, true, 0, 0},
        {kPwlCtlListButton, PWLN_LBN_DBLCLK, true, 0, 0},
        {kPwlCtlListButton, PWLN_CBN_DROPDOWN, false, 0, 0},
        {kPwlCtlListButton, PWLN_CBN_SETFOCUS, false, 0, 0},
        {kPwlCtlListEdit, PWLN_LBN_SELCHANGE, true, 0, 0},
        {kPwlCtlListEdit, PWLN_CBN_EDITCHANGE, true, 0, 0},
        {kPwlCtlListEdit, PWLN_CBN_SETFOCUS, true, 1, 1},
        {kPwlCtlListEdit, PWLN_CBN_KILLFOCUS, true, 1, 0},
        {kPwlCtlListEdit, PWLN_CBN_DROPDOWN, false, 0, 0},
        {kPwlCtlGroupBox, 9, true, 0, 0},
        {kPwlCtlHScroll, 3, true, 0, 0},
    };
    // Raised before each use, so the first control is 101 and no two share an id. A wrong id in an
    // event therefore shows up.
    int id = 100;
    for (const Case& c : cases) {
        PwlWindow* ctl = make(doc, c.type, ++id);
        ASSERT_NE(ctl, nullptr) << c.type;
        // Cleared after the control is made, so the count below covers this one notification.
        WinLog::events().clear();
        // The notification is handed in directly, as if the native side had sent it, so codes that
        // are hard to bring about by hand can be tried too.
        PwlFlag sent = pwl_ev_control(doc->native, id, ctl->native, c.code);
        std::vector<PwlEvent> evs = controlEvents(doc);
        EXPECT_EQ(sent != 0, c.event) << "type " << c.type << " code " << c.code;
        ASSERT_EQ(evs.size(), c.event ? 1u : 0u) << "type " << c.type << " code " << c.code;
        if (!c.event) continue;
        EXPECT_EQ(evs[0].control.id, id);
        EXPECT_EQ(evs[0].control.type, c.type);
        EXPECT_EQ(evs[0].control.control, ctl);
        EXPECT_EQ(evs[0].control.a, c.a) << "type " << c.type << " code " << c.code;
        EXPECT_EQ(evs[0].control.b, c.b) << "type " << c.type << " code " << c.code;
    }
    // A drop-down notification makes the control the open drop-down list.
    PwlWindow* lb = make(doc, kPwlCtlListButton, 300);
    // The table above expects no event for this code. What it leaves behind is the native handle
    // in the layer's shared state.
    pwl_ev_control(doc->native, 300, lb->native, PWLN_CBN_DROPDOWN);
    EXPECT_EQ(pwl_ws().open_dropdown, lb->native);
}

TEST(CtlEvents, RealNotificationsAndTheIgnoreFlag) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("controls", 10, 10, 400, 300);
    PwlWindow* edit = make(doc, kPwlCtlEdit, 7, 0, "");
    PwlWindow* button = make(doc, kPwlCtlPushButton, 8);
    ASSERT_NE(edit, nullptr);
    WinLog::events().clear();
    // The layer's own change gives no event.
    pwl_win_set_title(edit, "typed by the layer");
    EXPECT_TRUE(controlEvents(doc).empty());
    char text[64];
    pwl_win_get_title(edit, text, sizeof text);
    EXPECT_STREQ(text, "typed by the layer");
    // Typing does.
    pwl_native_driver()->control_op(edit->native, PWLN_CT_KEY, 'A', 'a', nullptr, 0);
    std::vector<PwlEvent> evs = controlEvents(doc);
    // Only the last event is looked at, as one key may give more than one. The click below must
    // give exactly one.
    ASSERT_FALSE(evs.empty());
    EXPECT_EQ(evs.back().control.id, 7);
    EXPECT_EQ(evs.back().control.a, 0);
    WinLog::events().clear();
    EXPECT_TRUE(pwl_ctl_click(button));
    evs = controlEvents(doc);
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].control.id, 8);
    EXPECT_EQ(evs[0].control.type, kPwlCtlPushButton);
}

TEST(CtlEvents, EscapeInAnEditFieldBecomesACharOfTheParent) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("controls", 10, 10, 400, 300);
    PwlWindow* edit = make(doc, kPwlCtlEdit, 7, 0, "");
    PwlWindow* button = make(doc, kPwlCtlPushButton, 8);
    PwlWindow* list = make(doc, kPwlCtlListBox, 9);
    WinLog::events().clear();
    pwl_native_driver()->control_op(edit->native, PWLN_CT_KEY, PWLK_ESCAPE, 27, nullptr, 0);
    // The character reaches the parent through the message queue, so without this step the log
    // would not hold it yet.
    WinLayer::pump();
    bool sawEscape = false;
    for (const PwlEvent& e : WinLog::of(doc))
        if (e.kind == kPwlEvChar && e.key.key == 27) sawEscape = true;
    EXPECT_TRUE(sawEscape);
    // The down arrow on a push button goes to the parent; on a list box it stays there.
    EXPECT_EQ(pwl_ctl_proc(button, PWLM_KEYDOWN, PWLK_DOWN, 0), 1);
    EXPECT_EQ(pwl_ctl_proc(list, PWLM_KEYDOWN, PWLK_DOWN, 0), 0);
    EXPECT_EQ(pwl_ctl_proc(edit, PWLM_KEYDOWN, PWLK_F1, 0), 1);
    // A right click in an edit field is a mouse-down of the parent with button 1.
    WinLog::events().clear();
    // The position is packed with v in the upper 16 bits and h in the lower: (5 << 16) | 12 is
    // read back as h 12 and v 5.
    EXPECT_EQ(pwl_ctl_proc(edit, PWLM_RBUTTONDOWN, 0, (5 << 16) | 12), 1);
    std::vector<PwlEvent> evs = WinLog::of(doc);
    ASSERT_FALSE(evs.empty());
    EXPECT_EQ(evs.back().kind, kPwlEvMouseDown);
    EXPECT_EQ(evs.back().mouse.button, 1);
    EXPECT_EQ(evs.back().mouse.h, 12);
    EXPECT_EQ(evs.back().mouse.v, 5);
}

TEST(CtlCreate, FormsChecksAndErrors) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("controls", 10, 10, 400, 300);
    // Empties the list of codes, so the four below belong to the four refused calls.
    WinLog::takeCodes();
    // A dialog or the task window holds no controls of this call.
    PwlRect r{0, 0, 20, 80};
    // Each call breaks one rule: the task window as parent, no rectangle, an unknown type, and no
    // definition. The codes are expected in the order of the calls.
    EXPECT_EQ(pwl_ctl_create(kPwlCtlPushButton, &r, "b", WinLayer::task(), 0, 0, 1), nullptr);
    EXPECT_EQ(pwl_ctl_create(kPwlCtlPushButton, nullptr, "b", doc, 0, 0, 1), nullptr);
    EXPECT_EQ(pwl_ctl_create(99, &r, "b", doc, 0, 0, 1), nullptr);
    EXPECT_EQ(pwl_ctl_create_from_def(nullptr, doc, 0), nullptr);
    EXPECT_EQ(WinLog::takeCodes(), (std::vector<int32_t>{30804, 30805, 30807, 30801}));
    // A horizontal bar without height takes the system's.
    PwlRect flat{50, 10, 50, 200};
    PwlWindow* hs = pwl_ctl_create(kPwlCtlHScroll, &flat, nullptr, doc, 0, 0, 3);
    ASSERT_NE(hs, nullptr);
    PwlRect got{};
    pwl_win_get_client_rect(hs, &got);
    EXPECT_EQ(got.bottom - got.top, pwl_sys_metric(kPwlSmHScrollHeight));
    PwlRect tall{60, 10, 90, 200};
    PwlWindow* hs2 = pwl_ctl_create(kPwlCtlHScroll, &tall, nullptr, doc, 0, 0, 4);
    pwl_win_get_client_rect(hs2, &got);
    EXPECT_EQ(got.bottom - got.top, 30);
    // An edit field with the multi-line bit in its native style is the rich edit class.
    PwlControlDef def{};
    def.type = kPwlCtlEdit;
    def.rect = PwlRect{100, 10, 160, 200};
    def.word5 = 5;
    // This flag goes together with native_style, which carries the multi-line bit 0x4.
    def.flags = static_cast<int32_t>(kPwlCtlNativeStyle);
    def.native_style = 0x4;
    PwlWindow* rich = pwl_ctl_create_from_def(&def, doc, 0);
    ASSERT_NE(rich, nullptr);
    char cls[40];
    pwl_native_driver()->control_info(rich->native, cls, sizeof cls, nullptr, nullptr);
    EXPECT_STREQ(cls, "RICHEDIT");
    // The native class differs, but to the layer it is still an edit field.
    EXPECT_EQ(pwl_ctl_classify(rich->native), kPwlCtlEdit);
    // Checked at creation, without an event.
    WinLog::events().clear();
    PwlWindow* box = make(doc, kPwlCtlCheckBox, 6, kPwlCtlChecked);
    EXPECT_TRUE(controlEvents(doc).empty());
    EXPECT_EQ(pwl_ctl_is_checked(box), 1);
    PwlWindow* push = make(doc, kPwlCtlPushButton, 2);
    // A push button has no check state: the answer is 0, and a code is reported as well.
    EXPECT_EQ(pwl_ctl_is_checked(push), 0);
    EXPECT_EQ(WinLog::takeCodes(), (std::vector<int32_t>{30809}));
    // Radio arrays.
    PwlWindow* r1 = make(doc, kPwlCtlRadio, 11);
    PwlWindow* r2 = make(doc, kPwlCtlRadio, 12);
    PwlWindow* radios[] = {r1, r2};
    // With a count of 0 the array is taken as empty, so not even r2 itself is checked. With 2, r2
    // is checked and r1 is not.
    pwl_ctl_check_radio(r2, radios, 0);
    EXPECT_EQ(pwl_ctl_is_checked(r2), 0);
    pwl_ctl_check_radio(r2, radios, 2);
    EXPECT_EQ(pwl_ctl_is_checked(r1), 0);
    EXPECT_EQ(pwl_ctl_is_checked(r2), 1);
    // A click on a plain radio button leaves its state to the program.
    pwl_ctl_click(r1);
    EXPECT_EQ(pwl_ctl_is_checked(r1), 0);
    // Lookup by id.
    EXPECT_EQ(pwl_ctl_get(doc, 12), r2);
    EXPECT_EQ(pwl_ctl_get(doc, 4242), nullptr);
    EXPECT_EQ(pwl_ctl_classify(r1->native), kPwlCtlRadio);
    EXPECT_EQ(pwl_ctl_classify(push->native), kPwlCtlPushButton);
    EXPECT_EQ(pwl_ctl_classify(hs->native), kPwlCtlHScroll);
}

TEST(CtlCreate, DestroyingTheParentFreesEveryControlRecord) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("controls", 10, 10, 400, 300);
    PwlWindow* le = make(doc, kPwlCtlListEdit, 1);
    ASSERT_NE(le, nullptr);
    ASSERT_NE(le->edit_part, nullptr);
    // A list edit has a second record for its edit part. The pointer is taken now, because le may
    // not be read once the parent is destroyed.
    PwlWindow* part = le->edit_part;
    EXPECT_EQ(part->kind, kPwlKindListEdit);
    PwlWindow* b = make(doc, kPwlCtlPushButton, 2);
    // One call on the parent must free the list edit, its edit part and the button. The pointers
    // are afterwards only asked about, never followed by the test.
    pwl_win_destroy(doc);
    EXPECT_FALSE(pwl_win_is_valid(le));
    EXPECT_FALSE(pwl_win_is_valid(part));
    EXPECT_FALSE(pwl_win_is_valid(b));
}
