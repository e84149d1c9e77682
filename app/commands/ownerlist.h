#pragma once
// The rows of the lists with check cells (the commit-conflict, Layer Control,
// button pad and tool manager dialogs): an item's text carries its check
// cells in front of its tab-separated columns. Here are the item text, the
// cells, the row and cell geometry, the hit test and the drop target of a
// drag. Drawing the rows and tracking the mouse in the list itself need
// owner-drawn lists of the window layer, which it does not offer yet.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

constexpr int kOwnerListMaxCells = 10;

// One check cell: kind 1 enabled, 2 disabled; checked 1 yes, 2 no; plain 1,
// 2 marked (the tick drawn in magenta). Every byte is 1 or 2, so an item
// with cells is an ordinary zero-terminated text.
struct OwnerListCell {
    std::uint8_t kind;
    std::uint8_t checked;
    std::uint8_t plain;
};

Flag16 OwnerListCellEnabled(const OwnerListCell* cell);
void OwnerListCellSetEnabled(OwnerListCell* cell, int flag);
void OwnerListCellSetChecked(OwnerListCell* cell, int flag);
void OwnerListCellSetPlain(OwnerListCell* cell, int flag);
// Each cell disabled, unchecked and plain (2, 2, 1).
void OwnerListCellsInit(OwnerListCell* cells, int count);

// The item text: the cell count, 3 bytes a cell (while they fit), then the
// row's text in what remains; the buffer zero-filled first.
void OwnerListItemText(char* buffer, int size, const OwnerListCell* cells, int count, const char* text);
// The cells and the text of an item (count 0 for a text without cells).
int OwnerListParseItem(const char* item, OwnerListCell* cells, int max, std::string* text);

// Up to `count` integers of a ";" list of a resource text (offset and spacing).
int OwnerListWidthsFromString(std::int32_t stringId, int* out, int count);

// The layout of a list: row height and rows per page in pixels, the cell
// offset and spacing in dialog units, converted by charWidth / 4.
struct OwnerListLayout {
    int rowHeight = 16;
    int rowsPerPage = 0;
    int cellOffset = 0;
    int cellSpacing = 0;
    int charWidth = 8;
};
struct OwnerListBox {
    int left, top, right, bottom;
};
// Check cell i of visible row r: a square of side rowHeight - 2, centred on
// i x spacing + spacing / 2 + offset, from y = r x rowHeight + 1.
OwnerListBox OwnerListCellBox(const OwnerListLayout& layout, int visibleRow, int cell);
// Where the text part of a row ends (x in pixels).
int OwnerListTextEnd(const OwnerListLayout& layout);
// The hit of a point: the visible row and the row (top index added), the
// cell of the row's `cells` whose square holds the point (-1 none).
struct OwnerListHit {
    int visibleRow = -1;
    int row = -1;
    int cell = -1;
};
OwnerListHit OwnerListHitTest(const OwnerListLayout& layout, int x, int y, int topIndex, int rowCount,
                              int cells);

// The drop target of a drag at y (client coordinates; clientHeight the list's
// height): the row after which the dragged rows go (-1 before the first),
// moved to the nearer end of a selected block it lies in, and the y of the
// insertion line.
struct OwnerListDrop {
    int target = -1;
    int lineY = 0;
};
OwnerListDrop OwnerListDropTarget(const OwnerListLayout& layout, int y, int clientHeight, int topIndex,
                                  const std::vector<bool>& selected);
