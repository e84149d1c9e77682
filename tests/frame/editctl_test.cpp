// The Edit menu's commands on the program's own edit controls: the selection,
// cut, copy, paste and clear through the window layer's clipboard, and undo.
#include "frame/editctl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/dispatch.h"
#include "frame/editctl_font.h"
#include "frame_support.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"

namespace {

// Edit commands are sent to a single-line and a multi-line ProgEditCtl, as command events through
// EditCtlEventHandler or by direct calls, and the resulting text, selection and clipboard are
// compared. EditRun supplies the frame, the owner window and both controls. The clipboard belongs
// to the window layer and not to a control, so tests that depend on its contents fill it first.
// Fonts and long texts are checked on the same controls at the end.
std::string Text(ProgEditCtl* c) {
    char buf[512];
    CtlGetText(c, buf, sizeof buf);
    return buf;
}

// Sets the title directly, without going through an edit command, so the new text gives undo
// nothing to take back.
void SetText(ProgEditCtl* c, const char* text) {
    pwl_win_set_title(c->control, text);
}

// What the clipboard holds as text, or "<none>".
std::string ClipboardText() {
    std::string out = "<none>";
    if (!pwl_clip_open(0)) return out;
    uint32_t size = 0;
    if (pwl_clip_has_format(0, nullptr)) {
        auto* data = static_cast<const char*>(pwl_clip_get(0, nullptr, &size));
        // The text ends at the first zero byte or at size, whichever comes first, so a block
        // without a terminator is still read within its bounds.
        if (data) out.assign(data, strnlen(data, size));
    }
    pwl_clip_close();
    return out;
}

// Returns nothing because the ASSERT macros need a void function. A failure in here ends the
// helper, not the test that called it.
void PutClipboardText(const char* text) {
    ASSERT_TRUE(pwl_clip_open(1));
    auto length = static_cast<uint32_t>(std::strlen(text));
    void* block = pwl_clip_alloc(length);
    ASSERT_TRUE(block);
    std::memcpy(block, text, length);
    EXPECT_TRUE(pwl_clip_put(0, nullptr, length + 1, nullptr));
    pwl_clip_close();
}

// Sends the number as a command event, as the menu does: 201 undo, 202 cut, 203 copy, 204 paste,
// 205 clear. The result tells whether the handler took it.
Flag16 Command(PwlWindow* owner, ProgEditCtl* c, int32_t number) {
    PwlEvent e{};
    EventMakeCommand(&e, &number);
    return EditCtlEventHandler(owner, c, &e);
}

// The FrameRun base is built first, so ok is already known in the constructor, and the controls
// stay null if the frame failed. On the way out the destructor body runs before the base's, so the
// controls go before the frame that holds their owner.
struct EditRun : FrameRun {
    PwlWindow* owner = nullptr;
    ProgEditCtl* single = nullptr;
    ProgEditCtl* multi = nullptr;
    EditRun() {
        if (!ok) return;
        owner = window(kWinKindBrowser);
        PwlRect r1{5, 5, 25, 205};
        PwlRect r2{30, 5, 90, 205};
        single = CtlCreate(&r1, owner, 71, 0);
        // The last argument chooses the kind: 0 gives a single-line control, 1 a multi-line one.
        multi = CtlCreate(&r2, owner, 72, 1);
    }
    ~EditRun() {
        CtlDestroy(&single);
        CtlDestroy(&multi);
    }
};

TEST(EditCtlCommands, CutCopyPasteThroughTheClipboard) {
    EditRun run;
    ASSERT_TRUE(run.ok && run.single && run.multi);
    ProgEditCtl* c = run.single;
    SetText(c, "hello world");
    // The end is exclusive: 0 to 5 covers the five letters of "hello" and not the space after it.
    EditSetSel(c, 0, 5);
    int32_t first = -1, last = -1;
    EditGetSel(c, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 5);

    EXPECT_TRUE(Command(run.owner, c, 203));  // copy leaves the text
    EXPECT_EQ(ClipboardText(), "hello");
    EXPECT_EQ(Text(c), "hello world");

    // From 5 to 11 is " world" with its leading space, which is why the later paste gives "
    // worldhello".
    EditSetSel(c, 5, 11);
    EXPECT_TRUE(Command(run.owner, c, 202));  // cut
    EXPECT_EQ(ClipboardText(), " world");
    EXPECT_EQ(Text(c), "hello");

    EditSetSel(c, 0, 0);
    EXPECT_TRUE(Command(run.owner, c, 204));  // paste at the caret
    EXPECT_EQ(Text(c), " worldhello");
    EXPECT_EQ(ClipboardText(), " world");  // pasting keeps the clipboard

    // A paste replaces the selection; clear removes it without the clipboard.
    EditSetSel(c, 0, 6);
    // The selection, 0 to 6, is the same " world" that the clipboard holds, so the text looks
    // unchanged. An insert that kept the selection would give " world worldhello".
    EditCtlPaste(c);
    EXPECT_EQ(Text(c), " worldhello");
    EditSetSel(c, 6, 11);
    EXPECT_TRUE(Command(run.owner, c, 205));
    EXPECT_EQ(Text(c), " world");
    EXPECT_EQ(ClipboardText(), " world");
}

TEST(EditCtlCommands, EmptySelectionsLeaveTheClipboardAlone) {
    EditRun run;
    ASSERT_TRUE(run.ok && run.single);
    PutClipboardText("kept");
    SetText(run.single, "abc");
    // Equal ends make a caret and select nothing, so copy and cut must not replace the clipboard
    // with an empty text.
    EditSetSel(run.single, 1, 1);
    EditCtlCopy(run.single);
    EditCtlCut(run.single);
    EditCtlClear(run.single);
    EXPECT_EQ(ClipboardText(), "kept");
    EXPECT_EQ(Text(run.single), "abc");
}

TEST(EditCtlCommands, PastedLinesByControlKind) {
    EditRun run;
    ASSERT_TRUE(run.ok && run.single && run.multi);
    struct Case {
        const char* clip;
        const char* single;  // what a single-line control takes
        const char* multi;
    };
    // A single-line control takes the text before the first line break, so "\nlate" leaves it
    // empty. A multi-line control keeps the lines and reads back a carriage return and line feed
    // pair as one line feed.
    const Case cases[] = {
        {"one\ntwo", "one", "one\ntwo"},
        {"first\r\nsecond", "first", "first\nsecond"},
        {"\nlate", "", "\nlate"},
        {"plain", "plain", "plain"},
    };
    for (const Case& k : cases) {
        PutClipboardText(k.clip);
        // Both controls are emptied so that each paste stands alone and is not joined to the text
        // of the case before.
        SetText(run.single, "");
        SetText(run.multi, "");
        EditCtlPaste(run.single);
        EditCtlPaste(run.multi);
        EXPECT_EQ(Text(run.single), k.single) << k.clip;
        EXPECT_EQ(Text(run.multi), k.multi) << k.clip;
    }
}

TEST(EditCtlCommands, UndoTakesBackTheLastEditAndFlipsTheMenuWord) {
    EditRun run;
    ASSERT_TRUE(run.ok && run.single);
    ProgEditCtl* c = run.single;
    SetText(c, "value");
    // A freshly set text has nothing to undo.
    int16_t word = EditUndoRedoState();
    // An undo with nothing to take back reports not handled and must leave the menu word as it
    // was.
    EXPECT_FALSE(Command(run.owner, c, 201));
    EXPECT_EQ(EditUndoRedoState(), word);

    EditSetSel(c, 0, 5);
    EditCtlCut(c);
    EXPECT_EQ(Text(c), "");
    EXPECT_TRUE(Command(run.owner, c, 201));
    EXPECT_EQ(Text(c), "value");
    EXPECT_NE(EditUndoRedoState(), word);
    EXPECT_FALSE(EditCtlUndo(nullptr));
}

TEST(EditCtlCommands, ReadOnlyControlsOnlyCopy) {
    EditRun run;
    ASSERT_TRUE(run.ok);
    // Built from a definition because the CtlCreate calls used here have no argument for a native
    // style. The ProgEditCtl around it is filled by hand, so the control is destroyed directly at
    // the end.
    PwlControlDef def{};
    def.type = kPwlCtlEdit;
    def.rect = PwlRect{100, 5, 120, 205};
    def.title = const_cast<char*>("fixed text");
    def.word5 = 73;
    def.flags = kPwlCtlNativeStyle;
    def.native_style = 0x44000080 | 0x800;
    ProgEditCtl ro;
    ro.control = pwl_ctl_create_from_def(&def, run.owner, 0);
    ro.parent = run.owner;
    ro.shown = 1;
    ASSERT_TRUE(ro.control);
    PutClipboardText("pasted");
    EditSetSel(&ro, 0, 5);
    // On a read-only control cut behaves as copy: the five selected letters reach the clipboard
    // and the text stays whole.
    EditCtlCut(&ro);
    EXPECT_EQ(Text(&ro), "fixed text");
    EXPECT_EQ(ClipboardText(), "fixed");
    EditCtlPaste(&ro);
    EditCtlClear(&ro);
    EXPECT_EQ(Text(&ro), "fixed text");
    EXPECT_FALSE(EditCtlUndo(&ro));
    pwl_win_destroy(ro.control);
}

TEST(EditCtlCommands, OtherCommandsAndNullControlsAreNotHandled) {
    EditRun run;
    ASSERT_TRUE(run.ok && run.single);
    EXPECT_FALSE(Command(run.owner, run.single, 206));
    EXPECT_FALSE(Command(run.owner, nullptr, 203));
    EditCtlCut(nullptr);
    EditCtlCopy(nullptr);
    EditCtlPaste(nullptr);
    EditCtlClear(nullptr);
    // Started at 7 so that the zeros read back must have been written by the call.
    int32_t a = 7, b = 7;
    EditGetSel(nullptr, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

// Asks the native control for its font, so the checks see what the control uses and not what the
// program asked for. The structure's address travels as an integer argument.
PwlNativeLogFont FontOf(ProgEditCtl* c) {
    PwlNativeLogFont lf{};
    pwl_native_driver()->control_op(c->control->native, PWLN_CT_GET_FONT, reinterpret_cast<intptr_t>(&lf), 0,
                                    nullptr, 0);
    return lf;
}

FontStyle Style(const char* face, int16_t points, uint32_t bits) {
    FontStyle f{};
    // Copies at most one byte less than the field holds; the zeroed structure supplies the
    // terminator even for a name that is too long.
    std::strncpy(f.faceName, face, sizeof f.faceName - 1);
    f.pointSize = points;
    f.style = bits;
    return f;
}

TEST(EditCtlFonts, PlainAndRichControlsTakeTheProgramsFont) {
    EditRun run;
    ASSERT_TRUE(run.ok && run.single && run.multi);
    FontStyle big = Style("Sans", 20, 1 | 2);  // bold italic
    CtlApplyFont(run.owner, run.single, &big);
    PwlNativeLogFont lf = FontOf(run.single);
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.italic, 1);
    // The height comes back negative, hence the minus sign. At 96 dots per inch 20 points are
    // about 27 pixels and 8 points about 11, so 16 separates the two sizes.
    EXPECT_GT(-lf.height, 16);  // 20 points at the screen's resolution
    EXPECT_TRUE(run.single->font);
    void* first = run.single->font;
    FontStyle small = Style("Sans", 8, 0);
    CtlApplyFont(run.owner, run.single, &small);
    lf = FontOf(run.single);
    EXPECT_EQ(lf.weight, 400);
    EXPECT_EQ(lf.italic, 0);
    EXPECT_LT(-lf.height, 16);
    EXPECT_TRUE(run.single->font);
    (void)first;

    // The multi-line control takes the font as its text's format and keeps the selection.
    SetText(run.multi, "abcdefgh");
    EditSetSel(run.multi, 2, 5);
    CtlApplyFont(run.owner, run.multi, &big);
    int32_t a = 0, b = 0;
    EditGetSel(run.multi, &a, &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(FontOf(run.multi).weight, 700);
    // Here the font becomes a format of the text, so no font is kept in the ProgEditCtl, unlike
    // the single-line control above.
    EXPECT_EQ(run.multi->font, nullptr);
    CtlApplyFont(run.owner, nullptr, &big);
    CtlApplyFont(run.owner, run.multi, nullptr);
}

TEST(EditCtlFonts, LongTextsKeepEveryCharacter) {
    EditRun run;
    ASSERT_TRUE(run.ok && run.single);
    // 40000 characters are more than a signed 16-bit length can hold, whose largest value is
    // 32767.
    std::string text(40000, 'k');
    EditLimitText(run.single, 100);  // the largest limit whatever is asked
    EditSetLongText(run.single, text.c_str());
    // The spare bytes leave room for the terminator, so a shorter result would come from the
    // control and not from this buffer.
    std::vector<char> back(text.size() + 16);
    CtlGetText(run.single, back.data(), static_cast<int>(back.size()));
    EXPECT_EQ(std::strlen(back.data()), text.size());
}

}  // namespace
