#pragma once
// The frame's chrome as one piece: created and closed with the frame, fed
// the native messages it answers (middle button, wheel, tooltip timer), and
// the layout of the frame's client area around the status bar and toolbars.
#include <cstdint>

#include "core/types.h"
#include "pwlwin/src/pwl.h"

struct PwlWindow;

void FrameChromeStart();
// Registers the tables of the status bar, its panes and the toolbar manager (null: takes them back).
void ChromeKindInstall(int on);
void FrameChromeStop();

// A native message of a window; 1 when the message is handled here.
Flag16 FrameChromeMessage(PwlWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam,
                          int32_t* answer);

// The frame's client area shared out: the status bar at the bottom, the
// toolbars at the top, the document area between.
struct FrameLayout {
    PwlRect statusBar;
    PwlRect toolbars;
    PwlRect documents;
};
FrameLayout FrameLayoutFor(const PwlRect& client, int statusShown, int statusHeight, int toolbarHeight);
// The height of the bands above the document area: the toolbars' rows, then
// the rows of docked pads.
int FrameTopBandsHeight();
// Lays the frame's client area out again (the frame's size event, a pad
// docked or taken out).
void FrameChromeLayout();
