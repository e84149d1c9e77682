#pragma once
// The window of the hotlink chooser in the window layer's own terms: a list
// window owned by a map window, plain numbers and texts only.
#include <cstdint>

struct PwlWindow;

struct HotlinkListCallbacks {
    void (*choose)(int index);  // Enter, or a click on a line
    void (*close)();            // Esc, the close box, the focus or the pointer leaving
    void (*hover)(int index);   // the pointer or an arrow key moved to a line
};

// The list window at a window point of the owner, sized by the caller's
// rule; null when it cannot be made.
PwlWindow* HotlinkListCreate(PwlWindow* owner, int h, int v, const char* const* texts, int count,
                             const HotlinkListCallbacks* callbacks);
void HotlinkListDestroy(PwlWindow* list);
int HotlinkListCount(PwlWindow* list);
// The line shown selected (-1 none).
int HotlinkListSelected(PwlWindow* list);

// One look at the pointer (screen coordinates), as the chooser's 50 ms timer
// takes it: outside the chooser it closes; over another line than before
// that line is selected; a press on the list that selected nothing new opens
// the selected line.
void HotlinkListTick(int x, int y);
// The line under a point `y` pixels below the list's top, with lines of
// `lineHeight` from line `top` on; -1 when there is none.
int HotlinkListLineAt(int y, int lineHeight, int top, int count);

// The status bar's message (the frame's bar; nothing without one).
void HotlinkStatusMessage(const char* text);
// The message pane of a map's status bar.
void HotlinkStatusPaneMessage(const char* text);

// The list's size for n lines, the widest text and the line height: at least
// 50 wide, at most four lines high, a scroll bar beside more.
void FileListPopupSize(int lines, int widest, int lineHeight, int scrollBarWidth, int* width, int* height);
// Where a popup of that size goes for a point on a screen: {left, top, right, bottom}.
void FileListPopupPlace(int x, int y, int width, int height, int screenWidth, int screenHeight, int out[4]);
