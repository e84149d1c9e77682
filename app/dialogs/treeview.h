#pragma once
// The tree-view controls of dialogs, addressed by dialog and control id.
#include <cstdint>

#include "core/types.h"
#include "pwlwin/src/pwl_views.h"

// Deletes every item.
void CtlTreeClear(PwlWindow* dialog, std::int32_t id);
// Inserts an item last under parent (0: at the root) with a data word and an
// image shown whether it is selected or not (-1: none); its handle, or 0.
PwlTreeItem CtlTreeInsert(PwlWindow* dialog, std::int32_t id, const char* text, PwlAttrValue data,
                          std::int32_t image, PwlTreeItem parent);
// As CtlListSetImages, for the tree's items.
Flag16 CtlTreeSetImages(PwlWindow* dialog, std::int32_t id, std::int32_t bitmapId, std::int32_t width,
                        Flag16 transparent);
// The selected item (0: none) and, when asked, its data word.
PwlTreeItem CtlTreeGetSel(PwlWindow* dialog, std::int32_t id, PwlAttrValue* data);
// Expands (1) or collapses (0) an item; 1, or 0 without such an item.
Flag16 CtlTreeExpand(PwlWindow* dialog, std::int32_t id, PwlTreeItem item, Flag16 expand);
// The selection moved to an item: 1, the item and its data word (0 when the
// selection went away).
Flag16 CtlTreeNotifySelChange(const PwlNotify* notify, PwlTreeItem* item, PwlAttrValue* data);
