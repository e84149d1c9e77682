// Dialogs: templates and dialog units, creation from definitions and
// resources, the modal run offscreen, the owner's windows, file dialogs.
#include <cstring>
#include <string>

#include "pwlwin/src/pwl_alert.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_res.h"
#include "tests/pwlwin/win_support.h"

namespace {

// Makes one record of a definition array. The first record describes the dialog itself, the
// following ones its controls, and an empty record ends the array. The coordinates run top, left,
// bottom, right.
PwlControlDef entry(int32_t type, int16_t top, int16_t left, int16_t bottom, int16_t right, const char* title,
                    int32_t id, uint32_t flags = 0) {
    PwlControlDef d{};
    d.type = type;
    d.rect = PwlRect{top, left, bottom, right};
    // The field is not const, so the cast is needed. The tests pass string literals, which must
    // not be written through it.
    d.title = const_cast<char*>(title);
    // Unit 2 is dialog units, so the heights the tests expect in the template are the numbers
    // given here, unscaled.
    d.units = 2;
    // For a control this field is its id, the number that pwl_ctl_get and the control events use.
    d.word5 = id;
    d.flags = static_cast<int32_t>(flags);
    return d;
}

// The items of a built template: style, id, class and title of each.
struct Item {
    uint32_t style;
    int id;
    std::string cls, title;
};

// Reads a string of 16-bit little-endian characters up to its zero and moves the caller's pointer
// past it. Only the low byte of each character is kept, which is enough for the plain titles used
// here. There is no length check, so the string must be closed by a zero.
std::string narrow(const uint8_t*& p) {
    std::string s;
    for (;;) {
        uint16_t c = static_cast<uint16_t>(p[0] | (p[1] << 8));
        // Moves on before the test for zero, so that the pointer stands behind the terminator when
        // the loop ends.
        p += 2;
        if (!c) break;
        s += static_cast<char>(c);
    }
    return s;
}

// Builds a template and reads it back field by field in the Windows dialog template layout, so the
// tests check the bytes and not the builder's own records. A failed build gives an empty vector,
// which the callers' size checks catch.
std::vector<Item> items(const PwlControlDef* defs, uint32_t* dialogStyle = nullptr) {
    void* h = nullptr;
    void* a = nullptr;
    std::vector<Item> out;
    if (!pwl_dlg_template_build(defs, &h, &a)) {
        // A build that fails still hands its handle to the free call, as the tests themselves do.
        pwl_dlg_template_free(nullptr, h);
        return out;
    }
    const auto* base = static_cast<const uint8_t*>(a);
    const uint8_t* p = base;
    auto u16 = [&]() {
        uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
        p += 2;
        return v;
    };
    auto u32 = [&]() {
        // The low word is read in a statement of its own, because C++ does not fix which operand
        // of | is evaluated first and each u16 call moves the pointer.
        uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    };
    uint32_t ds = u32();
    if (dialogStyle) *dialogStyle = ds;
    u32();
    int n = u16();
    // Skips position and size (8 bytes), then the menu and the window class, each expected to be a
    // single zero word. A named menu or class would put every later read out of step.
    p += 8 + 4;
    narrow(p);
    for (int i = 0; i < n; ++i) {
        // Each item starts at a multiple of 4 counted from the template's start: offset 26 becomes
        // (26 + 3) & ~3 = 28, and 28 stays 28.
        p = base + (((p - base) + 3) & ~3);
        Item it;
        it.style = u32();
        u32();
        p += 8;
        it.id = u16();
        // The class is expected as a spelled-out name such as "BUTTON", not as a number.
        it.cls = narrow(p);
        const uint8_t* mark = p;
        // A title beginning with 0xFFFF is a resource number in the next word, and 7 would be
        // shown as "#7". Otherwise the word just read was the first character, so the pointer goes
        // back to the mark.
        if (u16() == 0xFFFF) {
            it.title = "#" + std::to_string(u16());
        } else {
            p = mark;
            it.title = narrow(p);
        }
        // The size of the item's creation data, expected to be zero, so nothing more is skipped
        // before the next item.
        u16();
        out.push_back(it);
    }
    // The items hold copies of their strings, so the template can go before they are returned.
    pwl_dlg_template_free(nullptr, h);
    return out;
}

}  // namespace

TEST(DlgTemplate, DialogUnitsConvertBothWays) {
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height: 100 * 4 / 8 = 50 and 48 * 8 / 16 = 24.
    pwl_units_set_base(8, 16);
    int16_t h = 100, v = 48;
    pwl_units_convert(&h, &v, 0, 2);
    EXPECT_EQ(h, 50);
    EXPECT_EQ(v, 24);
    pwl_units_convert(&h, &v, 2, 0);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(v, 48);
    int16_t ch = 3, cv = 3;
    // Unit 1 counts whole characters of the base size: 3 * 8 = 24 across and 3 * 16 = 48 down.
    pwl_units_convert(&ch, &cv, 1, 0);
    EXPECT_EQ(ch, 24);
    EXPECT_EQ(cv, 48);
}

// A dialog grows to hold its controls with a margin of 6 units, but a
// drop-down list only by its closed box (14 units): its rectangle's depth is
// that of its open list, which drops past the dialog.
TEST(DlgTemplate, ADialogGrowsToItsControlsAndTheClosedBoxOfAList) {
    struct Case {
        const char* what;
        int32_t type;
        int16_t top, bottom;
        int height;
    } cases[] = {
        {"an edit inside", kPwlCtlEdit, 60, 74, 100},
        {"an edit past the bottom", kPwlCtlEdit, 100, 114, 120},
        {"a list whose open list drops past", kPwlCtlListButton, 70, 160, 100},
        {"a list whose closed box is past", kPwlCtlListButton, 90, 170, 110},
        {"an editable list", kPwlCtlListEdit, 90, 170, 110},
    };
    // The edit ending at 114 needs 114 + 6 = 120. The list at 70 needs 70 + 14 + 6 = 90, so the
    // dialog keeps its 100. The lists at 90 need 110, although their rectangles end at 170.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PwlControlDef defs[] = {
            entry(kPwlTypeModal, 0, 0, 100, 200, "", 0),
            entry(c.type, c.top, 10, c.bottom, 100, nullptr, 5),
            {},
        };
        void* h = nullptr;
        void* a = nullptr;
        ASSERT_TRUE(pwl_dlg_template_build(defs, &h, &a));
        // Style, extended style, count, x, y, width, then the height.
        const auto* p = static_cast<const uint8_t*>(a) + 4 + 4 + 2 + 2 + 2 + 2;
        EXPECT_EQ(p[0] | (p[1] << 8), c.height);
        pwl_dlg_template_free(nullptr, h);
    }
}

TEST(DlgTemplate, RadioGroupsGroupBoxesLastAndMnemonics) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    const PwlControlDef defs[] = {
        entry(kPwlTypeModal, 0, 0, 100, 200, "Radios", 0),
        entry(kPwlCtlGroupBox, 2, 2, 90, 190, "~Group", 20),
        entry(kPwlCtlRadio, 10, 10, 20, 100, "~One", 11),
        entry(kPwlCtlRadio, 22, 10, 32, 100, "Two", 12, kPwlCtlRadioGroupEnd),
        entry(kPwlCtlRadio, 34, 10, 44, 100, "Three", 13),
        entry(kPwlCtlText, 46, 10, 56, 100, "~Label", 14),
        entry(kPwlCtlRadio, 58, 10, 68, 100, "Four", 15),
        entry(kPwlCtlEdit, 70, 10, 80, 100, "~keep", 16),
        {},
    };
    uint32_t ds = 0;
    // The order read back is One, Two, Three, Label, Four, keep, Group, so the indexes below run
    // from 0 to 6 in that order.
    std::vector<Item> got = items(defs, &ds);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(ds & 0xC00000u, 0xC00000u);  // a titled modal dialog has a caption
    // Group boxes come after every other control.
    EXPECT_EQ(got.back().id, 20);
    EXPECT_EQ(got.back().cls, "BUTTON");
    EXPECT_EQ(got.back().title, "&Group");
    // Both the Windows group bit (0x20000) and the tab stop bit (0x10000) must be set. An item
    // with just one of them does not count as opening a group.
    auto grouped = [](const Item& i) { return (i.style & 0x30000u) == 0x30000u; };
    EXPECT_TRUE(grouped(got[0]));   // One opens a group
    EXPECT_FALSE(grouped(got[1]));  // Two closes it
    EXPECT_TRUE(grouped(got[2]));   // Three starts a new one
    EXPECT_TRUE(grouped(got[4]));   // Four follows another control
    EXPECT_EQ(got[0].title, "&One");
    EXPECT_EQ(got[3].title, "&Label");
    // The tilde marks a mnemonic only where the text is a caption. In an edit field it is content
    // and must stay as it is.
    EXPECT_EQ(got[5].title, "~keep");
    // Without the closing flag only the first of a row of radios opens a group.
    const PwlControlDef row[] = {
        entry(kPwlTypeModal, 0, 0, 100, 200, "", 0),
        entry(kPwlCtlRadio, 10, 10, 20, 100, "a", 1),
        entry(kPwlCtlRadio, 22, 10, 32, 100, "b", 2),
        entry(kPwlCtlRadio, 34, 10, 44, 100, "c", 3),
        {},
    };
    got = items(row, &ds);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(grouped(got[0]));
    EXPECT_FALSE(grouped(got[1]));
    EXPECT_FALSE(grouped(got[2]));
    // The dialog's title is empty this time, so the caption bits are missing.
    EXPECT_EQ(ds & 0xC00000u, 0u);
    // A type without a class stops the build.
    const PwlControlDef bad[] = {entry(kPwlTypeModal, 0, 0, 10, 10, "", 0), entry(77, 0, 0, 5, 5, "", 1), {}};
    // Both start as null, so the handle passed to the free call below has a defined value wherever
    // the build stopped.
    void* h = nullptr;
    void* a = nullptr;
    EXPECT_FALSE(pwl_dlg_template_build(bad, &h, &a));
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadLength);
    pwl_dlg_template_free(nullptr, h);
}

namespace {

// What the handler collects before the dialog goes. The -1 values tell "never collected" from a
// real 0, such as an unchecked box or the first item.
struct Values {
    std::string edit;
    int checked = -1, radio = -1, listIndex = -1, buttonIndex = -1, scroll = -1;
    std::string listEdit;
    int ended = 0;
    int creates = 0, destroys = 0;
};
// The handler gets no context argument, so the test passes its record here. It must be set for the
// whole run of the dialog, as the handler uses it unchecked.
Values* gValues = nullptr;

// Fills the lists and the scroll range at creation, collects every value when button 1 or 2
// arrives, and counts creations and destructions. The ids are those of the definition in the test
// that uses it.
int32_t everyKindHandler(PwlWindow* w, PwlEvent* e) {
    Values& v = *gValues;
    if (e->kind == kPwlEvCreate) {
        ++v.creates;
        for (const char* t : {"red", "green", "blue"}) pwl_list_insert(pwl_ctl_get(w, 7), -1, t);
        for (const char* t : {"one", "two"}) pwl_list_insert(pwl_ctl_get(w, 8), -1, t);
        for (const char* t : {"north", "south"}) pwl_list_insert(pwl_ctl_get(w, 9), -1, t);
        // The range must be there before fillIn sets position 17, because positions are clamped to
        // the range.
        pwl_scroll_set_range(pwl_ctl_get(w, 10), 2, 0, 50);
    } else if (e->kind == kPwlEvControl && (e->control.id == 1 || e->control.id == 2)) {
        char text[100];
        pwl_win_get_title(pwl_ctl_get(w, 3), text, sizeof text);
        v.edit = text;
        v.checked = pwl_ctl_is_checked(pwl_ctl_get(w, 4));
        // Button 6 is asked first, so 5 is reported only when 6 is off, and 0 means that neither
        // is checked.
        v.radio = pwl_ctl_is_checked(pwl_ctl_get(w, 6)) ? 6 : pwl_ctl_is_checked(pwl_ctl_get(w, 5)) ? 5 : 0;
        v.listIndex = pwl_list_first_selected(pwl_ctl_get(w, 7));
        v.buttonIndex = pwl_list_first_selected(pwl_ctl_get(w, 8));
        pwl_win_get_title(pwl_ctl_get(w, 9), text, sizeof text);
        v.listEdit = text;
        v.scroll = pwl_scroll_get_pos(pwl_ctl_get(w, 10), 2);
        v.ended = e->control.id;
        // Comes after all the reads, since the controls go with the dialog. Destroying it also
        // ends the modal run.
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvDestroy) {
        ++v.destroys;
    }
    return 1;
}

// Plays the user while the modal dialog runs. It needs the create event to have been handled,
// because it selects items which that event put into the lists.
void fillIn(PwlWindow* dlg, void*) {
    pwl_win_set_title(pwl_ctl_get(dlg, 3), "typed");
    pwl_ctl_set_checked(pwl_ctl_get(dlg, 4), 1);
    PwlWindow* radios[] = {pwl_ctl_get(dlg, 5), pwl_ctl_get(dlg, 6)};
    // Takes the button to check and its whole group. Button 5 starts out checked by its flag, so
    // the choice has to move to 6.
    pwl_ctl_check_radio(radios[1], radios, 2);
    pwl_list_select(pwl_ctl_get(dlg, 7), 2, 1);
    pwl_list_select(pwl_ctl_get(dlg, 8), 1, 1);
    // "west" is not among the items of this list, so the control must keep free text and not only
    // its choices.
    pwl_win_set_title(pwl_ctl_get(dlg, 9), "west");
    pwl_scroll_set_pos(pwl_ctl_get(dlg, 10), 2, 17);
    // Must be the last step: the handler destroys the dialog on this click, and dlg is not valid
    // afterwards.
    pwl_ctl_click(pwl_ctl_get(dlg, 1));
}

}  // namespace

TEST(Dlg, EveryControlKindOpensOffscreenAndReturnsItsValues) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("behind", 10, 10, 200, 100);
    PwlWindow* off = WinLayer::doc("disabled before", 30, 30, 200, 100);
    // Disabled before the dialog opens, to show that the end of the run enables only the windows
    // the dialog itself had disabled.
    pwl_win_enable(off, 0);
    const PwlControlDef defs[] = {
        entry(kPwlTypeModal, 0, 0, 200, 260, "Every kind", 0),
        entry(kPwlCtlText, 4, 4, 12, 100, "Name:", 20),
        entry(kPwlCtlEdit, 4, 104, 16, 250, "", 3),
        entry(kPwlCtlCheckBox, 20, 4, 30, 120, "Check", 4),
        entry(kPwlCtlRadio, 32, 4, 42, 120, "A", 5, kPwlCtlChecked),
        entry(kPwlCtlRadio, 44, 4, 54, 120, "B", 6),
        entry(kPwlCtlListBox, 58, 4, 110, 120, nullptr, 7),
        entry(kPwlCtlListButton, 58, 130, 110, 250, nullptr, 8),
        entry(kPwlCtlListEdit, 114, 130, 160, 250, "", 9),
        entry(kPwlCtlHScroll, 114, 4, 114, 120, nullptr, 10),
        entry(kPwlCtlVScroll, 124, 4, 160, 4, nullptr, 11),
        entry(kPwlCtlGroupBox, 120, 10, 160, 110, "Group", 12),
        entry(kPwlCtlIcon, 164, 4, 184, 24, nullptr, 13),
        entry(kPwlCtlPushButton, 180, 130, 194, 190, "OK", 1, kPwlCtlDefault),
        entry(kPwlCtlPushButton, 180, 194, 194, 254, "Cancel", 2),
        {},
    };
    Values v;
    gValues = &v;
    // Has to be set before the creation call, which for a modal dialog returns only after the run
    // has ended.
    pwl_dlg_set_test_driver(fillIn, nullptr);
    WinLog::takeCodes();
    PwlWindow* r = pwl_dlg_create_from_def(defs, 0xffffffffu, reinterpret_cast<void*>(everyKindHandler), 0);
    // The driver is shared by all dialogs, so it is removed at once and cannot act on a later one.
    pwl_dlg_set_test_driver(nullptr, nullptr);
    // The dialog is already destroyed here, so the result is only compared with null and never
    // used as a window.
    EXPECT_NE(r, nullptr);
    EXPECT_EQ(v.ended, 1);
    EXPECT_EQ(v.edit, "typed");
    EXPECT_EQ(v.checked, 1);
    EXPECT_EQ(v.radio, 6);
    EXPECT_EQ(v.listIndex, 2);
    EXPECT_EQ(v.buttonIndex, 1);
    EXPECT_EQ(v.listEdit, "west");
    EXPECT_EQ(v.scroll, 17);
    EXPECT_EQ(v.creates, 1);
    EXPECT_EQ(v.destroys, 1);
    EXPECT_TRUE(WinLog::takeCodes().empty());  // the test drove it: no default answer
    // The owner's windows are enabled again; the one disabled before stays so.
    EXPECT_TRUE(pwl_native_driver()->is_enabled(doc->native));
    EXPECT_TRUE(pwl_native_driver()->is_enabled(WinLayer::task()->native));
    EXPECT_FALSE(pwl_native_driver()->is_enabled(off->native));
    // No record of the dialog or its controls is left.
    for (PwlWindow* o = nullptr; (o = pwl_win_list_next(nullptr, nullptr));)
        EXPECT_FALSE(o->kind & (kPwlKindDialog | kPwlKindControl));
    // The record is a local of this test, and the pointer must not outlive it.
    gValues = nullptr;
}

namespace {
// Holds -1 until the driver has run, then 1 if the window was disabled and 0 if it was enabled.
int gDisabledSeen = -1;
// Only looks and presses nothing, which leaves the dialog to find its own answer. The context is
// the document window given to pwl_dlg_set_test_driver.
void seeDisabled(PwlWindow*, void* ctx) {
    auto* doc = static_cast<PwlWindow*>(ctx);
    gDisabledSeen = pwl_native_driver()->is_enabled(doc->native) ? 0 : 1;
}
int32_t recordingHandler(PwlWindow* w, PwlEvent* e) {
    return WinLog::handler(w, e);
}
}  // namespace

TEST(Dlg, HeadlessModalAnswersWithItsDefaultButtonAndSaysSo) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("owner", 10, 10, 200, 100);
    const PwlControlDef defs[] = {
        entry(kPwlTypeModal, 0, 0, 60, 120, "Default", 0),
        entry(kPwlCtlPushButton, 40, 4, 54, 50, "Yes", 1),
        entry(kPwlCtlPushButton, 40, 60, 54, 110, "No", 3, kPwlCtlDefault),
        {},
    };
    gDisabledSeen = -1;
    pwl_dlg_set_test_driver(seeDisabled, doc);
    WinLog::takeCodes();
    // Destroying the dialog on its first control event ends the run, just as an application's
    // handler would.
    WinLog::hook() = [](PwlWindow* w, PwlEvent* e) {
        if (e->kind == kPwlEvControl && (w->kind == kPwlKindDialog)) pwl_win_destroy(w);
    };
    EXPECT_NE(pwl_dlg_create_from_def(defs, 0xffffffffu, reinterpret_cast<void*>(recordingHandler), 0),
              nullptr);
    pwl_dlg_set_test_driver(nullptr, nullptr);
    EXPECT_EQ(gDisabledSeen, 1);  // disabled while the dialog ran
    EXPECT_TRUE(pwl_native_driver()->is_enabled(doc->native));
    // This code says that the dialog answered itself. It must be the only report.
    EXPECT_EQ(WinLog::takeCodes(), (std::vector<int32_t>{31010}));
    int answered = 0;
    for (const WinSeen& s : WinLog::events())
        if (s.event.kind == kPwlEvControl) answered = s.event.control.id;
    // The answer is "No", id 3, because it has the default flag, not "Yes", which comes first.
    EXPECT_EQ(answered, 3);
}

namespace {
// The outer dialog's run opens a second modal dialog; while that one runs,
// the outer one is seen disabled, and enabled again once it ended.
struct NestedSeen {
    // Null also means that the driver has not been called yet; the driver relies on this to tell
    // the two dialogs apart.
    PwlWindow* outer = nullptr;
    int outerDisabled = -1, outerEnabledAfter = -1;
};
NestedSeen gNested;
const PwlControlDef kNestedInner[] = {
    entry(kPwlTypeModal, 0, 0, 60, 120, "Inner", 0),
    entry(kPwlCtlPushButton, 40, 4, 54, 50, "OK", 1, kPwlCtlDefault),
    {},
};
// Runs once for each dialog. The first call, for the outer one, opens the inner dialog, whose run
// calls this function again before the creation call returns.
void nestedDriver(PwlWindow* w, void*) {
    if (!gNested.outer) {
        // Must be stored before the inner dialog opens. Otherwise the nested call would take
        // itself for the first and open dialogs without end.
        gNested.outer = w;
        pwl_dlg_create_from_def(kNestedInner, 0xffffffffu, reinterpret_cast<void*>(recordingHandler), 0);
        // The inner run is over here, but the outer dialog still exists: its own default answer
        // comes only after this driver returns.
        gNested.outerEnabledAfter = pwl_native_driver()->is_enabled(w->native) ? 1 : 0;
        return;
    }
    gNested.outerDisabled = pwl_native_driver()->is_enabled(gNested.outer->native) ? 0 : 1;
}
}  // namespace

// A modal dialog opened from a modal dialog disables it for its run: left
// enabled, the dialog under it took clicks and keys (a second Add, its Return).
TEST(Dlg, AModalDialogDisablesTheModalDialogItWasOpenedFrom) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    const PwlControlDef outer[] = {
        entry(kPwlTypeModal, 0, 0, 60, 120, "Outer", 0),
        entry(kPwlCtlPushButton, 40, 4, 54, 50, "OK", 1, kPwlCtlDefault),
        {},
    };
    // A pointer left from an earlier run would make the driver take the outer dialog for the inner
    // one.
    gNested = NestedSeen{};
    pwl_dlg_set_test_driver(nestedDriver, nullptr);
    // Serves both dialogs: each answers with its default button and is destroyed on that event.
    WinLog::hook() = [](PwlWindow* w, PwlEvent* e) {
        if (e->kind == kPwlEvControl && (w->kind == kPwlKindDialog)) pwl_win_destroy(w);
    };
    EXPECT_NE(pwl_dlg_create_from_def(outer, 0xffffffffu, reinterpret_cast<void*>(recordingHandler), 0),
              nullptr);
    pwl_dlg_set_test_driver(nullptr, nullptr);
    WinLog::takeCodes();
    EXPECT_EQ(gNested.outerDisabled, 1);
    EXPECT_EQ(gNested.outerEnabledAfter, 1);
    EXPECT_TRUE(pwl_native_driver()->is_enabled(WinLayer::task()->native));
}

TEST(Dlg, CancelWithoutControlTwoArrivesAsControlOne) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    const PwlControlDef defs[] = {
        entry(kPwlTypeModeless, 0, 0, 60, 120, "Modeless", 0),
        entry(kPwlCtlPushButton, 40, 4, 54, 50, "OK", 1),
        {},
    };
    // A modeless dialog comes back from creation still open, so the test can send it messages and
    // must destroy it itself.
    PwlWindow* dlg = pwl_dlg_create_from_def(defs, 0xffffffffu, WinHandler(), 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->kind, kPwlKindDialog);
    // Drops the events of the creation, because exactly one event is expected from the key.
    WinLog::events().clear();
    pwl_win_proc(dlg->native, PWLM_CHAR, 27, 1);  // escape
    std::vector<PwlEvent> evs = WinLog::of(dlg);
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].kind, kPwlEvControl);
    // The event keeps id 2, so a handler testing for cancel still sees it. The control pointer and
    // type are those of control 1, as the dialog has no control 2.
    EXPECT_EQ(evs[0].control.id, 2);
    EXPECT_EQ(evs[0].control.control, pwl_ctl_get(dlg, 1));
    EXPECT_EQ(evs[0].control.type, kPwlCtlPushButton);
    pwl_win_destroy(dlg);
    EXPECT_FALSE(pwl_win_is_valid(dlg));
}

TEST(Dlg, CreationErrorsAndAFailedCreationGivesTheWindowsBack) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("owner", 10, 10, 200, 100);
    WinLog::takeCodes();
    EXPECT_EQ(pwl_dlg_create_from_def(nullptr, 0, WinHandler(), 0), nullptr);
    EXPECT_EQ(pwl_dlg_create_from_res(kPwlTypeModeless, 0, 0, WinHandler(), 0), nullptr);
    pwl_err_set_state(0);
    EXPECT_EQ(pwl_dlg_create_from_res(kPwlTypeModeless, 4711, 0, WinHandler(), 0), nullptr);
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftNotFound);
    EXPECT_EQ(pwl_dlg_create_from_res(kPwlTypeModal, 4711, 0, WinHandler(), 0), nullptr);
    // In call order: no definition at all, resource id 0, then a resource that is not found, once
    // modeless and once modal.
    EXPECT_EQ(WinLog::takeCodes(), (std::vector<int32_t>{31002, 31004, 31001, 31001}));
    // The failed modal creation must leave no window disabled, or the program could no longer be
    // used.
    EXPECT_TRUE(pwl_native_driver()->is_enabled(doc->native));
    EXPECT_TRUE(pwl_native_driver()->is_enabled(WinLayer::task()->native));
}

TEST(Dlg, ModalOwner) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlWindow* doc = WinLayer::doc("owner", 10, 10, 200, 100);
    // A focused document does not become the owner; the task window does. A focused dialog is the
    // owner itself, and without any focus it is the task window again.
    pwl_native_driver()->set_focus(doc->native);
    EXPECT_EQ(pwl_win_get_modal_owner(kPwlTypeModal), WinLayer::task()->native);
    const PwlControlDef defs[] = {entry(kPwlTypeModeless, 0, 0, 60, 120, "Active", 0), {}};
    PwlWindow* dlg = pwl_dlg_create_from_def(defs, 0xffffffffu, WinHandler(), 0);
    ASSERT_NE(dlg, nullptr);
    pwl_native_driver()->set_focus(dlg->native);
    EXPECT_EQ(pwl_win_get_modal_owner(kPwlTypeModal), dlg->native);
    pwl_native_driver()->set_focus(nullptr);
    EXPECT_EQ(pwl_win_get_modal_owner(kPwlTypeModal), WinLayer::task()->native);
    // Its address only stands in for a window handle: it is compared and never used as a window.
    // The attribute must win over the usual choice.
    int marker = 0;
    pwl_attr_set(nullptr, kPwlAttrModalOwner, reinterpret_cast<PwlAttrValue>(&marker));
    EXPECT_EQ(pwl_win_get_modal_owner(kPwlTypeModal), reinterpret_cast<PwlNwnd>(&marker));
    // Cleared again, since the attribute belongs to no single window and would keep the address of
    // a local.
    pwl_attr_set(nullptr, kPwlAttrModalOwner, 0);
    pwl_win_destroy(dlg);
}

TEST(Dlg, FileDialogsFillTheRecord) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlFileSpec spec{};
    std::strcpy(spec.type, "tab");
    WinLog::takeCodes();
    // Offscreen nobody chooses: cancelled, and said so.
    EXPECT_EQ(pwl_dlg_open_file(&spec, "Open"), 1);
    EXPECT_EQ(WinLog::takeCodes(), (std::vector<int32_t>{31010}));
    pwl_dlg_set_test_file("/data/maps/World.TAB");
    EXPECT_EQ(pwl_dlg_open_file(&spec, "Open"), 2);
    // The name keeps its extension. The type is the part after the dot, in the path's own case,
    // and replaces the "tab" set before. The directory has no closing slash.
    EXPECT_STREQ(spec.name, "World.TAB");
    EXPECT_STREQ(spec.type, "TAB");
    EXPECT_STREQ(spec.directory, "/data/maps");
    pwl_dlg_set_test_file("/data/maps/README");
    EXPECT_EQ(pwl_dlg_save_file(&spec, ""), 2);
    // A name without a dot empties the type, so the "TAB" of the earlier call does not stay
    // behind.
    EXPECT_STREQ(spec.type, "");
    pwl_dlg_set_test_file(nullptr);
    // A directory that cannot be used is reported and left out.
    PwlFileSpec bad{};
    std::strcpy(bad.directory, "no/such/dir*");
    WinLog::takeCodes();
    EXPECT_EQ(pwl_dlg_save_file(&bad, ""), 1);
    // The directory is reported first, then the cancelling: a bad directory does not keep the
    // dialog from running.
    EXPECT_EQ(WinLog::takeCodes(), (std::vector<int32_t>{31503, 31010}));
}
