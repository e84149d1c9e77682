#pragma once
// The rows of the lists with check cells (the commit-conflict, Layer Control,
// button pad and tool manager dialogs): an item's text carries its check
// cells in front of its tab-separated columns. Here are the item text, the
// cells, the row and cell geometry, the hit test and the drop target of a
// drag, and the list control itself: an owner-drawn list box of the window
// layer whose rows this code draws and whose mouse it tracks.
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

// ---- the list in a dialog ----
// The owner-drawn list control (a list box made with kPwlCtlOwnerDraw) gets
// the program's procedure: clicks on check cells, dragging rows with an
// insertion line and auto-scrolling. Events to the list's parent: kind 18
// with 108 drag started, 109 moved, 110 dropped, 111 cancelled (the data the
// list), and a control event of the list after a click it handled itself.
struct PwlWindow;
struct PwlEvent;

constexpr std::int32_t kOwnerListDragTimer = 348;
enum : std::int32_t {
    kOwnerListDragStart = 108,
    kOwnerListDragMove = 109,
    kOwnerListDrop = 110,
    kOwnerListDragCancel = 111,
};

// Registers the list with its cell offset and spacing (dialog units) and
// whether its rows may be dragged; 0 when it could not be registered.
Flag16 OwnerListAttach(PwlWindow* list, int cellOffset, int cellSpacing, int dragEnabled);
// Forgets the list; 1 when it was attached. Dialogs call it before they close.
Flag16 OwnerListDetach(PwlWindow* list);
// The tab stops of the text columns (dialog units, at most 20).
void OwnerListSetTabStops(PwlWindow* list, const int* stops, int count);
// Draws the row of a draw-item event (kind 18, code 107); 1 when drawn.
Flag16 OwnerListDrawItem(PwlEvent* event);
// Replaces a row's text in place: its selection and the scrolling stay.
Flag16 OwnerListRedrawItem(PwlWindow* list, int row, const char* itemText);
// The last hit: visible position, row, cell (each -1 for none), the cell's
// bytes as one word (kind | checked << 8 | plain << 16) and the modifier flag.
Flag16 OwnerListGetHit(PwlWindow* list, std::int32_t out[5]);
// The drag point (x, y) and the drop target (row, line position).
Flag16 OwnerListGetDrop(PwlWindow* list, std::int32_t out[4]);
// A drag that starts while the flag is set is cancelled at once.
void OwnerListSetDragCancel(PwlWindow* list, int flag);
// The cursor of the lists while a row is dragged: a cursor of the
// program's resources, or the arrow for 0.
void OwnerListSetCursor(std::int32_t cursorId);
// The layout in use for a list (for hit tests and drawing).
const OwnerListLayout* OwnerListLayoutOf(PwlWindow* list);
