#pragma once
// The program's own picture controls (bitmap push and toggle buttons,
// picker fields, static pictures): how they answer the mouse and the keys.
#include <cstdint>

#include "core/types.h"
#include "platform/native/native.h"

enum : int32_t {
    kPicPushButton = 4,
    kPicToggleButton = 8,
    kPicPicker = 16,
    kPicPickerAlt = 128,
    kPicStatic = 32,
};
enum : uint32_t { kPicReleased = 2, kPicLatched = 11, kPicReleasedDisabled = 4, kPicDownDisabled = 13 };

struct PicCtlState {
    int16_t type = kPicPushButton;
    uint32_t state = kPicReleased;
    int32_t width = 0, height = 0;
    int16_t focus = 0;
    int16_t pressOrigin = 0;  // 0 button-down or Space, 1 double click
};

// The tracking of the one captured control.
struct PicCtlTracking {
    const PicCtlState* captured = nullptr;
    int16_t inside = 0;
};
PicCtlTracking* PicCtlTrack();

// A press (button down or double click): the control captures the mouse.
void BitmapCtlPress(PicCtlState* c, int origin);
// A move while captured; 1 when the pressed look changed.
Flag16 BitmapCtlMove(PicCtlState* c, int x, int y);
// The release; 1 when the control reports a click to its dialog.
Flag16 BitmapCtlRelease(PicCtlState* c, int x, int y);
// Space down (not repeated) shows the press; Space up clicks. 1 when a click is reported.
Flag16 BitmapCtlKeyDown(PicCtlState* c, int key, int repeated);
Flag16 BitmapCtlKeyUp(PicCtlState* c, int key);
// Whether the control shows pressed now.
Flag16 BitmapCtlPressedLook(const PicCtlState* c);

// Answers of the control to the dialog manager and the window manager.
int32_t BitmapCtlDialogCode(int type);     // 0x2000 button, 0x40 radio, 1 arrows, 0 default
int32_t BitmapCtlHitTest(int type);        // 1 client, -1 transparent, 0 default
int32_t BitmapCtlMouseActivate(int type);  // 1 activate, 3 no activate, 0

// 1 for an edit control ("EDIT" or "RICHEDIT") outside a modal dialog frame.
Flag16 FocusIsEditControl(const char* className, int hasParent, int parentIsModalFrame);

// The same for a native window: its class, whether it has a parent and whether
// that parent is a modal dialog.
Flag16 FocusIsEditControlNative(PwlNwnd focus);
// Every heartbeat: while an edit control outside a modal dialog has the
// focus, Undo follows its undo answer, Cut, Copy and Clear its selection and
// Paste whether the clipboard holds text. When the focus leaves it, Undo
// follows the program's own undo and the front document window is told to set
// the Edit commands (without one they are greyed).
void EditMenuStateUpdate();
// Whether the last update found an edit control with the focus.
Flag16 EditMenuHasEditFocus();

struct PwlWindow;
// Greys Close for a window: its close box is disabled.
void SysMenuDisableClose(PwlWindow* window);
// Sets a window's cursor; with an owner module the cursor is taken from that
// module (the resource module is the owner's while it is set, then restored).
void CursorSetWithOwner(PwlWindow* window, std::int32_t cursorId, void* owner);
