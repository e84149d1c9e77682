#pragma once
// The list-view controls of dialogs, addressed by dialog and control id:
// filling, reading and editing them, and reading what they tell the dialog's
// callback (the control event's notification, event->control.notify).
#include <cstdint>

#include "core/types.h"
#include "pwlwin/src/pwl_views.h"

// Deletes every item; 1, or 0 without such a list.
Flag16 CtlListClear(PwlWindow* dialog, std::int32_t id);
// Repaints the list now.
void CtlListUpdate(PwlWindow* dialog, std::int32_t id);
// Appends an item with an image (-1: none).
void CtlListAppend(PwlWindow* dialog, std::int32_t id, const char* text, std::int32_t image);
// Selects the item; 1, or 0 when there is no such list or item.
Flag16 CtlListSelect(PwlWindow* dialog, std::int32_t id, std::int32_t index);
// The first selected item, or -1.
std::int32_t CtlListGetSel(PwlWindow* dialog, std::int32_t id);
// 1 when an item is selected, its first column's text then copied into out
// (at most size bytes, when out is given); out is left alone otherwise.
Flag16 CtlListGetSelText(PwlWindow* dialog, std::int32_t id, char* out, int size);
// Sets a column's header text; a missing column is inserted with the text,
// one pixel narrower than the list's client area for column 0 and as wide
// as its text otherwise. 0 for column -1 or a failed insertion.
Flag16 CtlListSetColumn(PwlWindow* dialog, std::int32_t id, std::int32_t column, const char* text);
// An item became selected: 1 and its index.
Flag16 CtlListNotifySelChange(PwlWindow* dialog, std::int32_t id, const PwlNotify* notify,
                              std::int32_t* index);
// A label edit ended with a new label that is not empty once trimmed at both
// ends (in place): 1, the label into out (at most size bytes) and the item's
// index. A cancelled edit or a blank label gives 0 and leaves out alone.
Flag16 CtlListNotifyEndEdit(PwlWindow* dialog, std::int32_t id, PwlNotify* notify, char* out, int size,
                            std::int32_t* index);
// The Delete key was pressed in the list.
Flag16 CtlListNotifyDelete(PwlWindow* dialog, std::int32_t id, const PwlNotify* notify);
// A double click; with hit given, whether it fell on the clicked item's image.
Flag16 CtlListNotifyDblClick(PwlWindow* dialog, std::int32_t id, const PwlNotify* notify, Flag16* hit);
// The number of items (0 without such a list).
std::int32_t CtlListCount(PwlWindow* dialog, std::int32_t id);
// Selects the first item whose text equals text regardless of case; 1 when found.
Flag16 CtlListFind(PwlWindow* dialog, std::int32_t id, const char* text);
// The list's images: bitmap resource bitmapId cut into images width pixels
// wide, the top-left colour transparent when asked; 0 when loading failed.
Flag16 CtlListSetImages(PwlWindow* dialog, std::int32_t id, std::int32_t bitmapId, std::int32_t width,
                        Flag16 transparent);
// Sets the text of one cell; 1, or 0 when there is no such cell.
Flag16 CtlListSetItemText(PwlWindow* dialog, std::int32_t id, std::int32_t item, std::int32_t column,
                          const char* text);
// Gives the list the focus and starts editing the item's label.
void CtlListEditLabel(PwlWindow* dialog, std::int32_t id, std::int32_t item);
