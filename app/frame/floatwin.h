#pragma once
// Floating windows (button pads and the special windows: message, ruler,
// Info, theme legend, statistics) shown, hidden and toggled one at a time or
// all together; the Open and Close Window requests of scripts for them; and
// the scrolling services of simple scrolled windows.
#include <cstdint>

#include "core/types.h"
#include "pwlwin/src/pwl.h"

struct PwlWindow;
struct PwlEvent;

// The first word of a floating window's kind record: its shown flag.
Flag16 FloatWinIsShown(PwlWindow* window);
// show 1 or 0, negative toggles; place: the wanted client rectangle in the
// parent's coordinates (null keeps the window where it is). 0 when nothing was done.
Flag16 FloatWinShow(PwlWindow* window, int show, const PwlRect* place);
// Shown over the other windows without taking the keyboard or the front place
// from the window that has them.
Flag16 FloatWinShowInactive(PwlWindow* window, const PwlRect* place);
void FloatWinsHideAll(int show);
// Open Window, Close Window, Set Window Show or Hide of the special windows
// (request: a window kind). 0 when the request is not handled.
Flag16 SpecialWindowRequest(int request, PwlWindow* window, int value);
// The parent of the floating window of a kind (Set Window ... Parent): a
// native window number of ours or of another program (the window of a
// program that embeds our map), 0 for the frame again. The window moves
// into it now, and whenever it shows.
void FloatWinSetParent(int kind, std::int32_t nativeNumber);

// The head of a simple scrolled window's kind record; a floating window's
// record starts with it, so its first word is the shown flag.
struct ScrollState {
    std::int16_t shown;
    std::int16_t v, h;
    std::int16_t contentHeight, contentWidth;
    std::int16_t viewHeight, viewWidth;
    PwlRect client;
};
void WinScrollFromView(PwlWindow* window, ScrollState* state);
void WinScrollByEvent(PwlWindow* window, PwlEvent* event, ScrollState* state);
// The position arithmetic of one scroll step (code 1 line up .. 5 thumb).
std::int16_t ScrollStepPosition(int code, int position, int thumb, int view, int content);

// Shell folders of the file dialogs: a folder's identifier list is its
// absolute, cleaned path.
struct ShellIdList {
    char path[260];
};
Flag16 ShellParsePath(const char* path, ShellIdList* idList);
// 0 when size is below 260 (nothing is written).
Flag16 ShellPathFromIdList(const ShellIdList* idList, char* path, int size);
Flag16 ShellIdListsEqual(const ShellIdList* a, const ShellIdList* b);
