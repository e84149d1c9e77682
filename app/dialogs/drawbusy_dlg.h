#pragma once
// What the program's dialogs share: keyboard navigation, help and cancel
// handling in one event filter, what happens when a dialog is made and ends,
// and thin list-box wrappers for the status bar's popups.
#include <cstdint>

#include "core/types.h"
#include "platform/native/native.h"

struct PwlWindow;
struct PwlRect;
struct PwlEvent;

// Key codes of character events the filter knows.
enum : int {
    kDlgKeyTab = 9,
    kDlgKeyEsc = 27,
    kDlgKeyUp = 301,
    kDlgKeyDown = 302,
    kDlgKeyRight = 303,
    kDlgKeyLeft = 304,
    kDlgKeyBackTab = 315,
    kDlgKeyHelp = 316,
    kDlgKeyF1 = 331,
};

// 1 when the event was handled: Tab and Shift+Tab move the focus to the next
// or previous tab stop, the arrow keys (with groupKeys) within the focused
// control's group; Help, F1 and the help commands 1206 and 1207 open
// helpTopic. Esc and a close request become a control event of the control
// cancelId, and the answer is 0 so that the dialog's own handler goes on.
Flag16 DlgKeyNavigate(PwlWindow* dialog, PwlEvent* event, std::int32_t helpTopic, std::int32_t cancelId,
                      int groupKeys);
// The control the focus goes to from `from` among its siblings: the next (or
// previous) visible, enabled tab stop, or within its group; null when none.
PwlNwnd DlgNextTabItem(PwlNwnd from, int previous);
PwlNwnd DlgNextGroupItem(PwlNwnd from, int previous);
// A dialog was made: the status bar asks for a choice (while help is
// available), then the modal bracket begins. At its end the bracket closes.
void DlgOnCreate(PwlWindow* dialog, int countNesting);
void DlgOnEnd(PwlWindow* dialog, int countNesting);

// A list box in `parent` with the rectangle and control id; hidden unless `visible`.
PwlWindow* ListBoxCreate(const PwlRect* rect, PwlWindow* parent, int visible, std::int32_t id);
// Null controls are ignored (results 0 or -1).
void ListBoxClear(PwlWindow* control);
// The new item's index, or -1.
std::int32_t ListBoxAppend(PwlWindow* control, const char* text);
// Selects the item (select 0: none); 0 for a bad index.
Flag16 ListBoxSelect(PwlWindow* control, std::int32_t index, int select);
// The selected item's index (-1 when none) and its text, cut to `size`.
std::int32_t ListBoxGetSelText(PwlWindow* control, char* out, std::int32_t size);
// Moves the window; with redraw the rectangle is invalidated in its parent.
void WinMoveAndRedraw(PwlWindow* window, const PwlRect* rect, int redraw);
