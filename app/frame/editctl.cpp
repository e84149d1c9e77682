// The program's own edit controls.
#include "frame/editctl.h"

#include <strings.h>

#include <cstring>
#include <new>
#include <vector>

#include "core/errors.h"
#include "draw/scratchdc.h"
#include "frame/dispatch.h"
#include "frame/editctl_font.h"
#include "frame/winwrap.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Shared by all controls; EditCtlSetLogFont reads them, so a change reaches an existing control
// only when its font is next set.
int gMarginLeft = 3, gMarginRight = 3;
// One flag for the whole program, not one for each control.
int16_t gUndoRedo = 0;

// Null for a missing record, a window no longer valid or one without a native control; Op and
// several callers rely on this single check.
PwlNwnd NativeOf(ProgEditCtl* c) {
    return c && pwl_win_is_valid(c->control) ? c->control->native : nullptr;
}

// Gives -1 when there is no native control, which is why callers test for exactly 1 or for a
// positive length rather than for non-zero.
intptr_t Op(ProgEditCtl* c, int op, intptr_t a, intptr_t b, char* text, int size) {
    PwlNwnd n = NativeOf(c);
    return n ? pwl_native_driver()->control_op(n, op, a, b, text, size) : -1;
}

// The selected text in the system character set; empty when none.
std::vector<char> SelectedText(ProgEditCtl* c) {
    // The first call, without a buffer, only asks for the length; the second fills a buffer one
    // byte longer for the closing zero, so 5 characters take 6 bytes.
    intptr_t n = Op(c, PWLN_CT_SEL_TEXT, 0, 0, nullptr, 0);
    if (n <= 0) return {};
    std::vector<char> out(static_cast<size_t>(n) + 1);
    Op(c, PWLN_CT_SEL_TEXT, 0, 0, out.data(), static_cast<int>(out.size()));
    return out;
}

// Bit 0x4 is set in the multi-line style CtlCreate uses and clear in its single-line one. A
// control that cannot be queried counts as single-line.
bool IsMultiLine(ProgEditCtl* c) {
    uint32_t style = 0;
    PwlNwnd n = NativeOf(c);
    return n && pwl_native_driver()->control_info(n, nullptr, 0, &style, nullptr) && (style & 0x4);
}

// The selection onto the clipboard, in the system character set.
bool CopySelection(ProgEditCtl* c) {
    std::vector<char> text = SelectedText(c);
    // Returning before the clipboard is opened leaves its present contents alone when nothing is
    // selected.
    if (text.empty() || !text[0]) return false;
    uint32_t length = static_cast<uint32_t>(std::strlen(text.data()));
    if (!pwl_clip_open(1)) return false;
    void* block = pwl_clip_alloc(length);
    bool ok = false;
    if (block) {
        std::memcpy(block, text.data(), length);
        ok = pwl_clip_put(0, nullptr, length + 1, nullptr) == 1;
    }
    // Once opened, the clipboard is closed on every path, including a failed allocation.
    pwl_clip_close();
    return ok;
}

}  // namespace

// The caller owns the returned record and ends it with CtlDestroy. Null comes back for a missing
// rectangle, an invalid parent or a failed creation, and no record is left behind then.
ProgEditCtl* CtlCreate(const PwlRect* rect, PwlWindow* parent, int32_t id, int multiLine) {
    if (!rect || !pwl_win_is_valid(parent)) return nullptr;
    auto* c = new (std::nothrow) ProgEditCtl;
    if (!c) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    PwlControlDef def{};
    def.type = kPwlCtlEdit;
    def.rect = *rect;
    def.title = const_cast<char*>("");
    def.word5 = id;
    def.flags = kPwlCtlNativeStyle;
    def.native_style = multiLine ? 0x443000C4 : 0x44000080;
    c->control = pwl_ctl_create_from_def(&def, parent, 0);
    if (!c->control) {
        delete c;
        return nullptr;
    }
    c->parent = parent;
    c->shown = 1;
    return c;
}

ProgEditCtl* CtlCreateFocused(const PwlRect* rect, PwlWindow* parent, int32_t id) {
    ProgEditCtl* c = CtlCreate(rect, parent, id, 0);
    // A failed creation needs no check here, as CtlSetFocus ignores a null control.
    CtlSetFocus(c, 1);
    return c;
}

void CtlDestroy(ProgEditCtl** control) {
    if (!control || !*control) return;
    // The window may already be gone, for instance with its parent, so it is checked first. It
    // goes before the font, which it may still be using.
    if (pwl_win_is_valid((*control)->control)) pwl_win_destroy((*control)->control);
    GdiDeleteObject((*control)->font);
    delete *control;
    *control = nullptr;
}

void CtlHide(ProgEditCtl* c) {
    if (!c || !c->shown) return;
    c->shown = 0;
    pwl_win_enable(c->control, 0);
    pwl_win_show(c->control, 0);
}

void CtlShowAt(ProgEditCtl* c, const PwlRect* rect, int repaint) {
    if (!c) return;
    // Moving comes before showing, so a hidden control does not appear at its old place first.
    if (rect) pwl_win_move(c->control, rect);
    if (!c->shown) {
        c->shown = 1;
        pwl_win_show(c->control, 1);
        pwl_win_enable(c->control, 1);
        // Focus is taken only on the change from hidden to shown; moving a visible control leaves
        // the focus where it is.
        if (c->control->native) pwl_native_driver()->set_focus(c->control->native);
    }
    if (repaint) WinInvalidateRect(c->control, nullptr);
}

void CtlSetFocus(ProgEditCtl* c, int doIt) {
    if (c && c->shown && doIt && c->control->native) pwl_native_driver()->set_focus(c->control->native);
}

Flag16 CtlIsVisible(const ProgEditCtl* c) {
    return c ? c->shown : 0;
}

void CtlGetText(ProgEditCtl* c, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    // Emptied first, so the caller has a valid string even for a null control.
    buffer[0] = 0;
    if (c) pwl_win_get_title(c->control, buffer, size);
}

// Translates Tab to 9 and Enter to a line feed, 10. With Ctrl held, or for any other key, it
// returns 0 and leaves both out values untouched.
Flag16 EditCtlKeyChar(int32_t key, int ctrl, int32_t* character, uint32_t* keyData) {
    if (ctrl) return 0;
    if (key == 9) {
        *character = 9;
        *keyData = 0x000F0001;
        return 1;
    }
    if (key == 13) {
        *character = 10;
        *keyData = 0x401C0001;
        return 1;
    }
    return 0;
}

void EditLimitText(ProgEditCtl* c, int32_t) {
    // The platform's controls take any length: the largest limit, as on the newer shells.
    Op(c, PWLN_CT_LIMIT_TEXT, 0, 0, nullptr, 0);
}

void EditSetLongText(ProgEditCtl* c, const char* text) {
    if (NativeOf(c)) pwl_win_set_title(c->control, text ? text : "");
}

void EditCtlSetLogFont(ProgEditCtl* c, const PwlNativeLogFont* lf) {
    PwlNwnd n = NativeOf(c);
    if (!n || !lf) return;
    char cls[40] = "";
    // The native class decides how the font is applied; if the query fails, cls stays empty and
    // the plain edit branch is taken.
    pwl_native_driver()->control_info(n, cls, sizeof cls, nullptr, nullptr);
    void* before = c->font;
    if (strcasecmp(cls, "RICHEDIT") == 0) {
        // The character format of every character; the selection stays the user's.
        c->font = nullptr;
        Op(c, PWLN_CT_SET_FONT, reinterpret_cast<intptr_t>(lf), -1, nullptr, 0);
    } else {
        c->font = pwl_native_draw_driver()->create_font(lf);
        // Left margin in the low 16 bits, right margin in the high ones: 3 and 3 pack to
        // 0x00030003.
        intptr_t margins =
            (EditMarginLeftGet() & 0xFFFF) | (static_cast<intptr_t>(EditMarginRightGet() & 0xFFFF) << 16);
        Op(c, PWLN_CT_SET_FONT, reinterpret_cast<intptr_t>(lf), margins, nullptr, 0);
    }
    // The former font is released only after the control has been given the new one, so it never
    // draws with a deleted font.
    GdiDeleteObject(before);
}

void EditSetSel(ProgEditCtl* c, int32_t start, int32_t end) {
    Op(c, PWLN_CT_TEXT_SELECT, start, end, nullptr, 0);
}

void EditGetSel(ProgEditCtl* c, int32_t* start, int32_t* end) {
    // Starting from zero makes a missing native control report an empty selection, on which
    // EditCtlClear then does nothing.
    int first = 0, last = 0;
    Op(c, PWLN_CT_SEL_GET, reinterpret_cast<intptr_t>(&first), reinterpret_cast<intptr_t>(&last), nullptr, 0);
    if (start) *start = first;
    if (end) *end = last;
}

Flag16 EditCtlUndo(ProgEditCtl* c) {
    if (Op(c, PWLN_CT_CAN_UNDO, 0, 0, nullptr, 0) != 1) return 0;
    if (Op(c, PWLN_CT_UNDO, 0, 0, nullptr, 0) != 1) return 0;
    // Flipped only after an undo that succeeded: the first turns 0 into 1, the next turns it back
    // to 0.
    gUndoRedo = static_cast<int16_t>(!gUndoRedo);
    return 1;
}

int16_t EditUndoRedoState() {
    return gUndoRedo;
}

void EditCtlCopy(ProgEditCtl* c) {
    CopySelection(c);
}

void EditCtlCut(ProgEditCtl* c) {
    // The text leaves the control only once the clipboard holds it.
    if (CopySelection(c)) EditCtlClear(c);
}

void EditCtlClear(ProgEditCtl* c) {
    int32_t first = 0, last = 0;
    EditGetSel(c, &first, &last);
    // With only a caret and no selected text, no replacement is sent.
    if (first != last) Op(c, PWLN_CT_SEL_REPLACE, 0, 0, const_cast<char*>(""), 0);
}

void EditCtlPaste(ProgEditCtl* c) {
    if (!NativeOf(c) || !pwl_clip_open(0)) return;
    std::vector<char> text;
    if (pwl_clip_has_format(0, nullptr)) {
        uint32_t size = 0;
        auto* data = static_cast<const char*>(pwl_clip_get(0, nullptr, &size));
        // The block need not end in a zero: only its own bytes are read.
        if (data) text.assign(data, data + ::strnlen(data, size));
    }
    // The text has been copied into the vector by now, so the clipboard's block is not read after
    // closing.
    pwl_clip_close();
    if (text.empty()) return;
    // A single-line control takes the first line only.
    if (!IsMultiLine(c)) {
        // "ab\r\ncd" is cut to "ab". Text that begins with a line break becomes empty, and the
        // paste then leaves the selection as it was.
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\r' || text[i] == '\n') {
                text.resize(i);
                break;
            }
        if (text.empty()) return;
    }
    // The copy stopped before any zero, so one is added to end the string passed on.
    text.push_back(0);
    Op(c, PWLN_CT_SEL_REPLACE, 0, 0, text.data(), 0);
}

Flag16 EditCtlEventHandler(PwlWindow*, ProgEditCtl* c, PwlEvent* event) {
    if (!c || !event) return 0;
    // A command is settled here and never reaches the key handling; an unknown one returns 0, as
    // not handled.
    if (int32_t command = EventCommand(event)) {
        switch (command) {
            case 201:
                // Undo reports whether it happened, whereas the other four commands return 1 even
                // when they had nothing to do.
                return EditCtlUndo(c);
            case 202:
                EditCtlCut(c);
                return 1;
            case 203:
                EditCtlCopy(c);
                return 1;
            case 204:
                EditCtlPaste(c);
                return 1;
            case 205:
                EditCtlClear(c);
                return 1;
            default:
                return 0;
        }
    }
    if (event->kind != kPwlEvChar) return 0;
    int32_t ch = 0;
    uint32_t data = 0;
    // Only Tab and Enter are passed to the control from here; other characters return 0 for the
    // caller to deal with.
    if (!EditCtlKeyChar(event->key.key, event->key.control, &ch, &data)) return 0;
    if (c->control->native)
        pwl_native_driver()->control_op(c->control->native, PWLN_CT_KEY, 0, ch, nullptr, 0);
    return 1;
}

int EditMarginLeftGet() {
    return gMarginLeft;
}
int EditMarginRightGet() {
    return gMarginRight;
}
void EditMarginsSet(int left, int right) {
    // A negative value (no resource text) leaves that margin as it was.
    if (left >= 0) gMarginLeft = left;
    if (right >= 0) gMarginRight = right;
}
