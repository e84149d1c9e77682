#pragma once
// Selection changes for one row or a range of rows, and finding a menu item
// by its native id.
#include <cstdint>

#include "core/types.h"

struct TableRec;

Flag16 SelectionSetRow(TableRec* table, std::int32_t window, std::int32_t row, int mode);
// Selects (or deselects) rows first..last: only the ids whose state would
// change, or all of them with `all`. Gives `select`.
Flag16 SelectionSetRowRange(TableRec* table, std::int32_t window, std::int32_t first, std::int32_t last,
                            int select, int all);
// The item id of the item carrying the native id (its value handed back, and
// CommandInfo slot 8 left holding the top-level item's value), or 0.
std::int32_t MenuFindByKey(std::int32_t nativeId, const void* menu, std::int16_t* value);
// The text of the item carrying the native id, or null.
const char* MenuFindTextByKey(const void* menu, std::int32_t nativeId);
