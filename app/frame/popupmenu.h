#pragma once
// The popup-menu control "OrvanePopupMenu": a button-like control with a
// fixed label and a drop-down mark; a press opens a popup menu of its items
// and the choice goes to the parent as a combo box reports a new selection.
#include <cstdint>
#include <string>

#include "core/types.h"
#include "platform/native/native.h"

// The messages the control answers beyond the window messages of the layer.
enum : std::uint32_t {
    kPopupMsgDestroy = 2,
    kPopupMsgSetText = 12,
    kPopupMsgCtlColorBtn = 0x135,
    EM_GETSEL = 0xB0,
    CB_ADDSTRING = 0x143,
    CB_DELETESTRING = 0x144,
    CB_GETCOUNT = 0x146,
    CB_GETCURSEL = 0x147,
    CB_GETLBTEXT = 0x148,
    CB_GETLBTEXTLEN = 0x149,
    CB_INSERTSTRING = 0x14A,
    CB_RESETCONTENT = 0x14B,
};
constexpr std::uint32_t CBN_SELCHANGE = 1;
// Item texts are copied out up to this many bytes, the terminating zero included.
constexpr int kPopupItemTextMax = 256;

constexpr const char* kPopupMenuClass = "OrvanePopupMenu";
// Registers the control's window class with the window layer, so every
// control of that class name answers through the procedure below; a failure
// is shown as a warning. 1 when registered.
int PopupMenuClassRegister();
// Whether a window class name is the popup-menu control's (ignoring case).
Flag16 WinIsPopupMenuClass(const char* className);
// The window procedure of the control.
intptr_t PopupMenuCtlWndProc(PwlNwnd control, std::uint32_t msg, uintptr_t wparam, intptr_t lparam);
// Opens the control's menu below it; the chosen item becomes the selection
// and is reported to the parent. 1 when an item was chosen.
int PopupMenuCtlShow(PwlNwnd control);

// Items per menu column for a screen height, caption height and the system
// font's height and external leading.
std::int32_t PopupMenuRowsFor(int screenHeight, int captionHeight, int fontHeight, int leading);
// The label as it fits `width` pixels: the title, or its beginning followed
// by "...", or nothing when not even "..." fits.
std::string PopupMenuFitLabel(const char* title, int width,
                              int (*measure)(const char* text, int length, void* ctx), void* ctx);

// What sends the control's messages to its parent (null: the window layer's
// procedure); and what shows the menu and gives the chosen native item id
// (0: none; null: the toolkit's popup menu).
using PopupMenuSender = intptr_t (*)(PwlNwnd window, std::uint32_t msg, uintptr_t wparam, intptr_t lparam);
using PopupMenuTracker = std::uint32_t (*)(PwlNmenu menu, PwlNwnd owner, int x, int y);
void PopupMenuSetSender(PopupMenuSender sender);
void PopupMenuSetTracker(PopupMenuTracker tracker);
#if ORV_TEST_HOOKS
// Puts the process-wide items per column in place of the measured value (0: measure again).
void PopupMenuSetRowsPerColumn(std::int32_t rows);
#endif
