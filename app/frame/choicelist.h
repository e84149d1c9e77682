#pragma once
// Choice lists: a drop-down list bound to a small table of items, each a
// resource text with a value, so that a dialog shows texts and stores
// values; and the two window option dialogs built on them.
#include <cstdint>
#include <vector>

#include "core/types.h"

struct PwlWindow;
struct PwlEvent;

struct ChoiceItem {
    MessageId text;
    std::int16_t value;
};
struct ChoiceItems {
    std::vector<ChoiceItem> items;
};
Flag16 ChoiceItemsBuild(ChoiceItems* table);

struct ChoiceList {
    PwlWindow* dialog = nullptr;
    int control = 0;
    ChoiceItems* items = nullptr;  // owned
    std::int32_t index = -1;
};
void ChoiceListInit(ChoiceList* list, PwlWindow* dialog, int control);
Flag16 ChoiceListFill(ChoiceList* list, std::int16_t value);
void ChoiceListTrack(ChoiceList* list);
std::int16_t ChoiceListValue(const ChoiceList* list);
void ChoiceListFree(ChoiceList* list);

// The export options (block 3) and printing options (block 2) of a window;
// 1 after OK (the window's block then holds the choices).
Flag16 WinOptions3Dialog(PwlWindow* window);
Flag16 WinOptions2Dialog(PwlWindow* window);
// Their dialog procedures (the dialog's data: the window and its kind).
std::int32_t WinOptions3DialogProc(PwlWindow* dialog, PwlEvent* event);
std::int32_t WinOptions2DialogProc(PwlWindow* dialog, PwlEvent* event);
