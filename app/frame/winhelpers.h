#pragma once
// Small window and list helpers: all document windows enabled or all but one
// disabled around modeless work, and list boxes filled from texts and walked
// by their selection.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;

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
