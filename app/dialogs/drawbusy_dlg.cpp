/*
 * Filters a dialog's events for keyboard use, brackets its lifetime and wraps list boxes.
 * DlgKeyNavigate is meant to see an event before the dialog's own handler: 1 means it is used up,
 * 0 means the handler goes on, perhaps with the event rewritten in place. Its focus moves come
 * from two searches that read the sibling controls anew from the native driver at each call, so no
 * state is kept between events. DlgOnCreate and DlgOnEnd belong in pairs with the same
 * countNesting, since they raise and lower a shared modal depth.
 */
#include "dialogs/drawbusy_dlg.h"

#include <cstring>
#include <vector>

#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgrun.h"
#include "dialogs/events.h"
#include "dialogs/hooks.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

PwlNativeDriver* N() {
    return pwl_native_driver();
}

// Reads a control's style bits; false when the driver gives no information, with the style left at
// 0 unless the driver wrote it. The class name is fetched but not used.
bool Style(PwlNwnd w, std::uint32_t* style) {
    char cls[40];
    *style = 0;
    return N()->control_info(w, cls, sizeof cls, style, nullptr) != 0;
}

// A hidden or disabled control must not receive the focus, so both searches skip it.
bool Reachable(PwlNwnd w) {
    return N()->is_visible(w) && N()->is_enabled(w);
}

// The siblings of a control in creation order, and where it stands among them.
std::vector<PwlNwnd> Siblings(PwlNwnd from, int* at) {
    std::vector<PwlNwnd> out;
    *at = -1;
    PwlNwnd parent = from ? N()->get_parent(from) : nullptr;
    if (!parent) return out;
    // The first call, without a buffer, only asks for the count; the second fills the vector,
    // which is then cut to the number really delivered. An index of -1 tells the callers that the
    // control has no parent or is not in the list.
    int n = N()->children(parent, nullptr, 0);
    if (n <= 0) return out;
    out.resize(static_cast<std::size_t>(n));
    n = N()->children(parent, out.data(), n);
    out.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] == from) *at = static_cast<int>(i);
    return out;
}

// Accepts a command event as it is or carried as the subtype of an internal event. The command is
// written only when the answer is true.
bool IsCommand(const PwlEvent* e, std::int32_t* command) {
    if (e->kind != kEvCommand && !(e->kind == kEvInternal && EventSubtype(e) == kEvCommand)) return false;
    *command = EventCommand(e);
    return true;
}

}  // namespace

PwlNwnd DlgNextTabItem(PwlNwnd from, int previous) {
    int at = -1;
    std::vector<PwlNwnd> kids = Siblings(from, &at);
    const int n = static_cast<int>(kids.size());
    if (at < 0) return nullptr;
    // Step stops short of n, so the starting control is never its own answer: a lone tab stop
    // gives null.
    for (int step = 1; step < n; ++step) {
        // Adding n before the second remainder keeps the index from going negative: going back
        // from 0 among 5 controls, -1 % 5 is -1, plus 5 gives 4, the last one.
        PwlNwnd c = kids[static_cast<std::size_t>(((previous ? at - step : at + step) % n + n) % n)];
        std::uint32_t style = 0;
        if (Style(c, &style) && (style & PWLN_CS_TABSTOP) && Reachable(c)) return c;
    }
    return nullptr;
}

PwlNwnd DlgNextGroupItem(PwlNwnd from, int previous) {
    int at = -1;
    std::vector<PwlNwnd> kids = Siblings(from, &at);
    const int n = static_cast<int>(kids.size());
    if (at < 0) return nullptr;
    // The group runs from the control that starts it to the one before the next start.
    auto starts = [&](int i) {
        std::uint32_t style = 0;
        return Style(kids[static_cast<std::size_t>(i)], &style) && (style & PWLN_CS_GROUP);
    };
    // Without a start flag anywhere before it, the group begins at the first sibling; without one
    // after it, it runs to the last.
    int first = at;
    while (first > 0 && !starts(first)) --first;
    int last = at;
    while (last + 1 < n && !starts(last + 1)) ++last;
    const int size = last - first + 1;
    for (int step = 1; step < size; ++step) {
        // Wraps within the group instead of the whole list. With starts at 2 and 5 and the focus
        // at 4, first is 2 and size 3; one step forward gives (2 + 1) % 3 = 0, so index 2.
        int i = first + (((at - first) + (previous ? -step : step)) % size + size) % size;
        PwlNwnd c = kids[static_cast<std::size_t>(i)];
        std::uint32_t style = 0;
        // No tab stop flag is asked for here, as opposed to DlgNextTabItem: group members may be
        // reached by arrow keys alone.
        if (Style(c, &style) && Reachable(c)) return c;
    }
    return nullptr;
}

Flag16 DlgKeyNavigate(PwlWindow* dialog, PwlEvent* event, std::int32_t helpTopic, std::int32_t cancelId,
                      int groupKeys) {
    if (!event) return 0;
    if (event->kind == kPwlEvChar) {
        // Without a focused control there is no place to start from, and of the keys only Esc,
        // handled further down, still has an effect.
        PwlNwnd focus = N()->get_focus();
        if (focus) {
            PwlNwnd next = nullptr;
            switch (event->key.key) {
                case kDlgKeyTab:
                    next = DlgNextTabItem(focus, 0);
                    break;
                case kDlgKeyBackTab:
                    next = DlgNextTabItem(focus, 1);
                    break;
                case kDlgKeyUp:
                case kDlgKeyLeft:
                    // Without groupKeys the arrows stay unhandled and go on to the dialog, which
                    // may need them itself.
                    if (groupKeys) next = DlgNextGroupItem(focus, 1);
                    break;
                case kDlgKeyDown:
                case kDlgKeyRight:
                    if (groupKeys) next = DlgNextGroupItem(focus, 0);
                    break;
                case kDlgKeyHelp:
                case kDlgKeyF1:
                    DlgShowHelp(1, helpTopic);
                    return 1;
                default:
                    break;
            }
            // When the search finds no other control the key is not used up, and the dialog's
            // handler receives it.
            if (next) {
                N()->set_focus(next);
                return 1;
            }
        }
    }
    std::int32_t command = 0;
    if (IsCommand(event, &command) && (command == 1206 || command == 1207)) {
        DlgShowHelp(1, helpTopic);
        return 1;
    }
    if ((event->kind == kPwlEvChar && event->key.key == kDlgKeyEsc) || event->kind == kPwlEvClose) {
        // The dialog's handler goes on as if its cancel control had been pressed.
        PwlWindow* cancel = dialog ? pwl_ctl_get(dialog, cancelId) : nullptr;
        // Cleared first so that the fields not set below are zero instead of left from the old
        // event.
        std::memset(&event->control, 0, sizeof event->control);
        event->kind = kPwlEvControl;
        // The id field has 16 bits, so cancelId has to fit them.
        event->control.id = static_cast<std::int16_t>(cancelId);
        event->control.control = cancel;
        // A dialog without such a control still gets its cancel event, with a null control and the
        // push button type.
        event->control.type = cancel ? cancel->type : kPwlCtlPushButton;
    }
    return 0;
}

void DlgOnCreate(PwlWindow* dialog, int countNesting) {
    // Controls have their raised look from the toolkit already.
    if (DlgHelpAvailable()) DlgStatusMessage(LoadResString(kStrStatusUserDialog));
    DlgBeginModal(dialog, countNesting);
}

void DlgOnEnd(PwlWindow* dialog, int countNesting) {
    // The Esc state that DlgEndModal returns is dropped here; a caller that needs it has to call
    // DlgEndModal itself.
    DlgEndModal(dialog, countNesting);
}

PwlWindow* ListBoxCreate(const PwlRect* rect, PwlWindow* parent, int visible, std::int32_t id) {
    if (!rect || !parent) return nullptr;
    PwlControlDef def{};
    def.type = kPwlCtlListBox;
    def.rect = *rect;
    def.title = const_cast<char*>("");
    def.units = 0;
    // The control id travels in this field of the definition; the fields not named here stay zero.
    def.word5 = id;
    def.flags = visible ? 0 : kPwlCtlInvisible;
    return pwl_ctl_create_from_def(&def, parent, 0);
}

void ListBoxClear(PwlWindow* control) {
    if (control) pwl_list_clear(control);
}

std::int32_t ListBoxAppend(PwlWindow* control, const char* text) {
    // Validity is tested first, because native may only be read from a window that still exists.
    if (!pwl_win_is_valid(control) || !control->native || !text) return -1;
    return static_cast<std::int32_t>(
        N()->control_op(control->native, PWLN_CT_INSERT, -1, 0, const_cast<char*>(text), 0));
}

Flag16 ListBoxSelect(PwlWindow* control, std::int32_t index, int select) {
    if (!pwl_win_is_valid(control)) return 0;
    // The index matters only when selecting. With 3 items, index 3 is refused with 0, while select
    // 0 ignores the index and passes -1 to clear the selection.
    if (select) {
        std::int32_t n = pwl_list_count(control);
        if (index < 0 || index >= n) return 0;
    }
    return pwl_list_select(control, select ? index : -1, 1);
}

std::int32_t ListBoxGetSelText(PwlWindow* control, char* out, std::int32_t size) {
    // Emptied before any check, so each early return leaves an empty text rather than old
    // contents.
    if (out && size > 0) out[0] = 0;
    if (!pwl_win_is_valid(control) || !control->native) return -1;
    auto index =
        static_cast<std::int32_t>(N()->control_op(control->native, PWLN_CT_CUR_SEL, 0, 0, nullptr, 0));
    if (index < 0) return -1;
    // A caller may ask for the index alone by giving no buffer.
    if (!out || size <= 0) return index;
    intptr_t len = N()->control_op(control->native, PWLN_CT_TEXT_LEN, index, 0, nullptr, 0);
    if (len < 0) return index;
    // The whole item is read into a buffer of its own length plus the terminator, 11 bytes for 10,
    // and only then cut to the caller's size, so a small output buffer is never handed to the
    // driver.
    std::vector<char> text(static_cast<std::size_t>(len) + 1, 0);
    N()->control_op(control->native, PWLN_CT_TEXT, index, 0, text.data(), static_cast<int>(text.size()));
    StrCopyBounded(out, text.data(), static_cast<std::size_t>(size));
    return index;
}

void WinMoveAndRedraw(PwlWindow* window, const PwlRect* rect, int redraw) {
    if (!pwl_win_is_valid(window) || !rect) return;
    pwl_win_move(window, rect);
    // The rectangle is in the parent's coordinates, the same one the window was moved to. A window
    // without a valid parent is moved only.
    if (redraw && pwl_win_is_valid(window->parent)) pwl_win_invalidate_rect(window->parent, rect);
}
