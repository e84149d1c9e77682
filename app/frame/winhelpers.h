#pragma once
// Small window and list helpers: all document windows enabled or all but one
// disabled around modeless work, and list boxes filled from texts and walked
// by their selection.
#include <cstddef>
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct PwlRect;

// The frame: the window layer's task window, or null when there is none.
PwlWindow* FrameTaskWindow();
// The window layer's screen record.
PwlWindow* FrameScreenWindow();
// The screen's dots per inch across (or down when vertical); 96 when unknown.
double ScreenDotsPerInch(int vertical);

void DocWindowsEnableAll();
// Disables every registered window but this one (enabled); a window that is
// not registered enables them all.
void DocWindowsEnableExcept(PwlWindow* window);

// Replaces the item at index, keeping its selection.
void ListBoxReplaceItem(PwlWindow* list, int32_t index, const char* text);
// Appends the ";"-separated items (at most 255 characters each); "(-" items are skipped.
void ListBoxFillFromText(PwlWindow* list, const char* text);
// Calls back (text, index, data) for each selected item until a callback gives
// 0; gives the last answer (1 when none was called).
using ListSelectedRoutine = int32_t (*)(const char* text, int32_t index, void* data);
int32_t ListCtlForEachSelected(PwlWindow* list, ListSelectedRoutine callback, void* data);

// The list's first visible item (-1 for an empty list or no list) and an
// item's height in pixels (-1 for a bad index).
int32_t ListBoxTopIndex(PwlWindow* list);
int32_t ListBoxItemHeight(PwlWindow* list, int32_t index);
// Whether the window was made with a horizontal or vertical scroll bar.
Flag16 WinHasScrollStyle(PwlWindow* window);

// While one lives, the next window the layer makes (only that one) is a
// popup of the frame's own making (a drop-down, a tooltip): no caption and
// its boxes, no sizing or dialog frame, no scroll bars, and the style bits
// `add` (PWLN_WS_...) besides.
class NextWindowPopup {
  public:
    explicit NextWindowPopup(uint32_t add);
    ~NextWindowPopup();
    NextWindowPopup(const NextWindowPopup&) = delete;
    NextWindowPopup& operator=(const NextWindowPopup&) = delete;
};

// A modeless top-level window owned by the frame (or by the outside window
// that owns the program's dialogs), with a caption and a close box only.
// The handler takes every event; null when the window cannot be made.
PwlWindow* ModelessWindowCreate(const PwlRect* rect, const char* title, uint32_t flags, void* handler,
                                std::intptr_t data);
