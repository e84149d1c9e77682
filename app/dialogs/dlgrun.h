#pragma once
// The dialog runner: every dialog of the program is made by the window layer
// with one callback of ours, the trampoline, which knows which program
// callback belongs to which dialog (dialogs opened from other dialogs
// included), re-applies the dialog's control rules after control events, and
// turns a close request into Cancel.
#include <cstdint>

#include "core/types.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"

using DlgCallback = std::int32_t (*)(PwlWindow* dialog, PwlEvent* event);

// The events the program's dialogs built from definition lists ask for.
constexpr std::uint32_t kDlgEventMask = 294947;

// A dialog of the resource library (kind 8 modal, 9 modeless); the layer's
// result. Refused with message 1540 while alerts are suppressed.
std::int32_t RunDialog(std::int32_t kind, std::int32_t resourceId, std::uint32_t eventMask,
                       DlgCallback callback, PwlAttrValue data);
// The same for a dialog built from a definition list; the current resource id
// and window stay as they are until the dialog's creation.
PwlWindow* RunModelessDialog(const PwlControlDef* definition, std::uint32_t eventMask, DlgCallback callback,
                             PwlAttrValue data);
// A dialog built from a definition list that carries a dialog number of its
// own: the number its presets and help are found by.
PwlWindow* RunNumberedDialog(std::int32_t number, const PwlControlDef* definition, std::uint32_t eventMask,
                             DlgCallback callback, PwlAttrValue data);
std::int32_t DlgCallbackTrampoline(PwlWindow* dialog, PwlEvent* event);

std::int32_t DlgCurrentId();
PwlWindow* DlgCurrentWindow();
// 1 when help is available and the current dialog is neither a definition
// dialog (id 0) nor the progress dialog (4000).
Flag16 DlgIsUserDialog();
// Passes Cancel to the current dialog; 1 when there was one.
Flag16 DlgSendCancel();
// Before and after a modal dialog: the nesting count (with countNesting) and
// what the frame does around it. DlgEndModal answers whether Esc was down.
void DlgBeginModal(PwlWindow* dialog, int countNesting);
Flag16 DlgEndModal(PwlWindow* dialog, int countNesting);
std::int32_t DlgModalDepth();
// Pumps events until DlgDialogLoopEnd (the frame came to the front) or quit.
void RunDialogLoop();
void DlgDialogLoopEnd();
// A question whose second button is the default; 1 for the first button
// (also the answer while alerts are suppressed).
int AskQuestion(const char* button1, const char* button2, const char* button3, const char* text);
// The window whose queue the next synchronisation concerns (null clears).
void WinSetSyncTarget(PwlWindow* window);
PwlWindow* WinSyncTarget();

#if ORV_TEST_HOOKS
// The depth of the dialog stack (dialogs pushed under the current one).
int DlgStackDepth();
#endif
