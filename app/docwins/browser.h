#pragma once
// The browser window (kind 2): the rows of one open table as a grid, one row
// a table row, one column a column expression, a header band with the names
// and a margin of row buttons that show and set each row's selection. Rows
// are read only for the visible positions, by row number.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "dialogs/cursorzone.h"
#include "geometry/rect.h"
#include "geometry/styles.h"

struct PwlWindow;
struct TableRec;
struct QueryColumn;
struct ProgEditCtl;
struct PrintSettings;
struct NotifyEvent;
struct ValueCell;
struct BrowserEvent;
struct HotlinkRec;

struct BrowserRowSlot {
    std::int32_t rowId = 0;  // the base row shown there; 0 until known
    std::int16_t selected = 0;
    std::int16_t present = 0;
};

// The hit zones are cursor zones: the low byte of a zone's id is its kind (1
// row buttons, 2 the header band, 3 a column's cells, 4 a column's resize
// handle), the next byte the column index.
enum : int { kZoneButtons = 1, kZoneHeader = 2, kZoneCells = 3, kZoneResize = 4 };

struct BrowserRec {
    TableRec* table = nullptr;
    QueryColumn* columns = nullptr;  // owned, with their expressions
    std::vector<BrowserRowSlot> rowSlots;
    std::int32_t rowSlotCount = 0;
    std::int32_t columnCount = 0;
    std::int32_t firstColumn = 0, lastColumn = 0, hitColumn = -1, cursorColumn = -1;
    std::int32_t rowCount = 0, firstRow = 1, lastRow = 0, hitRow = -1, cursorRow = -1;
    FontStyle font{};
    std::int16_t gridOn = 1;
    CursorZoneList zones;
    double charWidth = 7, rowHeight = 16;
    std::int32_t dataLeft = 0, dataTop = 0, dataRight = 0, dataBottom = 0;
    std::int16_t editorRect[4] = {};  // top, left, bottom, right
    ProgEditCtl* editor = nullptr;
    std::int32_t headerDescent = 3, cellDescent = 3;
    std::int16_t dragging = 0;
    std::int32_t dragAnchor = 0, dragEnd = 0;
    std::int16_t dragState = 0;
    std::int16_t readOnly = 0;
    std::vector<double> columnEdges;  // lastColumn - firstColumn + 2 entries
    std::int16_t beepOnRefusedEdit = 1;
    std::int16_t printing = 0;  // laid out for a page, not the screen
    std::int32_t hitX = 0;      // where a column move or resize began
    // Drawn into the bitmap of a picture: no status text, no row buttons.
    std::int16_t screen = 1;
    // The scroll bars as last set: column range and position, row range and position.
    std::int32_t bars[4] = {-1, -1, -1, -1};
    // The mouse drag under way: its zone kind (0 none), where a resize line
    // stands, and whether the drag changed the window.
    std::int16_t dragKind = 0;
    std::int32_t resizeX = -1;
    std::int16_t dragChanged = 0;
    std::int16_t dragReplace = 1;
    // Where the pointer was last seen over the window (-1: not yet), for the
    // cursor of the zone under it after a paint or a change of the front window.
    std::int32_t mouseH = -1, mouseV = -1;
    // The table row shown at each position (1-based), when the window keeps
    // an order of its own; empty: position and row number are one.
    std::vector<std::int32_t> rowOrder;
    // The table's hotlink (its metadata's), and the column that shows its
    // expression (-1 none): that column's cells are underlined and open
    // their row's target under the hotlink tool.
    HotlinkRec* hotlink = nullptr;
    std::int32_t hotlinkColumn = -1;
};

// ---- layout arithmetic (pure: the record's widths, row height and counts) ----
// The header band H and the row-button margin M.
double BrowserHeaderHeight(const BrowserRec* rec);
std::int32_t BrowserMargin(const BrowserRec* rec);
// The drawn width of a column: (display width + 1) character widths.
double BrowserColumnWidth(const BrowserRec* rec, int column);
// What fits in a rectangle: rows, last row, last column, the data rectangle.
void BrowserComputeLayout(BrowserRec* rec, int left, int top, int right, int bottom, int printing);
void BrowserBuildColumnEdges(BrowserRec* rec, int fromDataLeft);
// The edges after the last column moved right from oldLast (the new ones
// added), and after a scroll of the columns by `shift` pixels from the old
// first and last column (the kept ones moved, the others computed afresh).
void BrowserExtendColumnEdges(BrowserRec* rec, std::int32_t oldLast);
void BrowserShiftColumnEdges(BrowserRec* rec, double shift, std::int32_t oldFirst, std::int32_t oldLast);
// The widths of the columns between two first columns: positive when the
// view moves to earlier columns.
double BrowserColumnSpan(const BrowserRec* rec, std::int32_t from, std::int32_t to);
std::int32_t BrowserMaxFirstColumn(const BrowserRec* rec, int clientWidth);
std::int32_t BrowserMaxFirstRow(const BrowserRec* rec, int clientHeight);
Flag16 BrowserHasPartialRow(int height, const BrowserRec* rec);
Flag16 BrowserRowsFitWhole(int height, const BrowserRec* rec);
// -1 left of the data, else the column under x (the last one past the end).
std::int32_t BrowserColumnAtX(const BrowserRec* rec, int x);
// 0 in the header band, else the row under y (at most the row count).
std::int32_t BrowserRowAtY(const BrowserRec* rec, int y);
// Moves the row slots with the view: d > 0 when it moves towards earlier
// rows; the slots that come into view are cleared.
void BrowserShiftRowSlots(BrowserRec* rec, std::int32_t d);
// The zone list from the layout and the column edges.
void BrowserLayoutColumns(BrowserRec* rec);
// The zone that holds a point (the narrowest), or null.
const CursorZone* BrowserZoneAt(const BrowserRec* rec, int x, int y);
// The vertical bar's halvings: row numbers above 32767 are shown divided by 2^s.
int BrowserScrollShift(const BrowserRec* rec);
// The first row a scroll request leads to (direction 11) or the first column
// (direction 12); step 1 line back, 2 line forward, 3 page back, 4 page
// forward, 5 to a position (a row, or the bar's position when row < 1).
std::int32_t BrowserScrollTarget(const BrowserRec* rec, int direction, int step, int position,
                                 std::int32_t row, int clientWidth, int clientHeight);

// What a key does to the view (no cell editor open): direction 11 rows, 12
// columns with a scroll step (1 line back, 2 line forward, 3 page back, 4
// page forward, 5 to `to`); direction -1 deletes the selected rows; 0 nothing.
struct BrowserKeyMove {
    int direction = 0;
    int step = 0;
    std::int32_t to = 0;
};
BrowserKeyMove BrowserKeyAction(const BrowserRec* rec, int key, int clientWidth, int clientHeight);
// The size of a new browser (no rectangle given) in a frame area: whole
// columns for half the area's width, whole rows for half its height and at
// most the row count of a table that has rows; extra the window's outer size
// less its client size.
void BrowserDefaultSize(const BrowserRec* rec, int areaWidth, int areaHeight, int extraWidth, int extraHeight,
                        int scrollBarHeight, int* width, int* height);
// The column a header drag moves to: the limits of the column's own band,
// widened so that the neighbour's place is reached once the pointer passes it.
void BrowserMoveLimits(const BrowserRec* rec, std::int32_t column, int clientWidth, int* left, int* right);
// The display width (characters, 0..255) a resize ending at x gives the column.
int BrowserWidthAtX(const BrowserRec* rec, std::int32_t column, int x);

// A length in screen pixels on the device a page or picture is drawn on
// while that drawing runs (between Begin and End), else the length itself.
std::int32_t BrowserDeviceLen(std::int32_t length);
void BrowserPrintDeviceBegin(std::int32_t resolution);
void BrowserPrintDeviceEnd();

// ---- the window ----
// Creates a browser of a table with the columns (taken over, freed on
// failure), the first row and column shown, and a rectangle (top, left,
// bottom, right) or none. 0 when the table is not open or the window cannot be made.
Flag16 BrowserCreate(TableRec* table, std::int32_t columnCount, QueryColumn* columns, std::int32_t firstRow,
                     std::int32_t firstColumn, const std::int16_t* rect, PwlWindow** window);
BrowserRec* BrowserFromWindow(PwlWindow* window);
// The window's creation event: the drawing state, the first row (when the
// table can be read), the title and the table shown.
void BrowserInitRecord(BrowserRec* rec, PwlWindow* window);
void BrowserClose(PwlWindow* window);
// Acquires the table, its row count taken again (1 when it could be read); releases it.
Flag16 BrowserAcquireTable(BrowserRec* rec);
void BrowserReleaseTable(BrowserRec* rec);
// Sets the first column and row shown (clamped), scrolling the pixels.
void BrowserSetScroll(PwlWindow* window, BrowserRec* rec, std::int32_t column, std::int32_t row);
void BrowserScroll(PwlWindow* window, BrowserRec* rec, int direction, int step, int position,
                   std::int32_t row);
// A scroll bar's request: direction 11 rows, 12 columns; step as for BrowserScrollTarget.
struct BrowserScrollRequest {
    int direction = 0;
    int step = 0;
    int position = 0;
};
void BrowserScrollBy(PwlWindow* window, const BrowserScrollRequest& request, BrowserRec* rec);
// A first row or column past what the client area needs comes back (the
// uncovered part repainted); 1 when anything moved.
Flag16 BrowserClampScroll(PwlWindow* window, BrowserRec* rec);
// Scrolls until the cursor cell is in view.
void BrowserRevealCursor(PwlWindow* window, BrowserRec* rec);
// Moves (rect's top and left, unless keepOrigin) and sizes (its width and
// height, unless keepSize) the window, and lays it out again.
void BrowserMoveResize(PwlWindow* window, BrowserRec* rec, const std::int16_t rect[4], int keepOrigin,
                       int keepSize);
// The window's size event: the view clamped, laid out, the editor moved.
void BrowserSizeEvent(PwlWindow* window, BrowserRec* rec);
// The font measured and the window laid out again after a font change.
void BrowserRefreshFont(PwlWindow* window, BrowserRec* rec);
void BrowserMeasureFont(PwlWindow* window, BrowserRec* rec);
void BrowserFitToClient(PwlWindow* window, BrowserRec* rec);
void BrowserSetGrid(PwlWindow* window, BrowserRec* rec, int on);
// The status text: "Records first to last of count".
void BrowserUpdateStatusText(PwlWindow* window, BrowserRec* rec);
// Draws the browser in its window's client area (the screen) or on the
// current output of the window (a page or picture: screen 0).
void BrowserDraw(PwlWindow* window, BrowserRec* rec, int screen);
// The window's update event: drawn, and the pointer given its zone's shape.
void BrowserPaint(PwlWindow* window, BrowserRec* rec);
// Inverts the selection mark of a row position (twice restores the picture).
void BrowserToggleRowMark(PwlWindow* window, const BrowserRec* rec, int position);
// After a selection notification: the marks of the rows whose state changed.
void BrowserUpdateRowMarks(BrowserRec* rec, PwlWindow* window, const NotifyEvent* notification);
// The table row shown at a position (its number when no order is kept).
std::int32_t BrowserTableRow(const BrowserRec* rec, std::int32_t position);
// Reads a row into its slot (1 when it could be read).
Flag16 BrowserFetchRow(BrowserRec* rec, std::int32_t row, BrowserRowSlot* slot);
// How many rows the browsers have read (for the scrolling tests).
std::int64_t BrowserFetchCount();

// Merges the attributes of `font` that `mask` names into the browser's font
// (Set Window ... Font); a change is measured, laid out and drawn. 1 when it changed.
Flag16 BrowserSetFont(PwlWindow* window, BrowserRec* rec, const FontStyle* font, std::uint32_t mask);
// Whether the browser shows the program's default browser font.
Flag16 BrowserFontIsDefault(const BrowserRec* rec);

// A command the browser answers itself on its window (new row 702, delete
// the selected rows 205, select all 303); 0 when it is none of them.
Flag16 BrowserCommand(PwlWindow* window, BrowserRec* rec, int command);
// The same for the front window, when it is a browser; 0 otherwise.
Flag16 BrowserFrontCommand(int command);
// The front window's browser (and its window), or null.
BrowserRec* BrowserFront(PwlWindow** window);
// Appends an empty row and opens the editor on its first editable cell.
Flag16 BrowserNewRow(PwlWindow* window, BrowserRec* rec);
// Moves a column one place (left: -1, right: +1); 1 when it moved.
Flag16 BrowserMoveColumn(PwlWindow* window, BrowserRec* rec, std::int32_t column, int step);
// The browser shows these columns (taken over) in place of its own, from its
// first column on; 0 (and nothing taken) for none.
Flag16 BrowserApplyFields(PwlWindow* window, BrowserRec* rec, QueryColumn* columns, std::int32_t count);
// Gives a column a display width in characters and lays out again.
void BrowserSetColumnWidth(PwlWindow* window, BrowserRec* rec, std::int32_t column, int width);
// The window is read-only (1) or takes the table's own access again (0).
void BrowserSetReadOnly(PwlWindow* window, BrowserRec* rec, int on);
// The menus of the front browser: the Browse menu's and the edit commands' states.
void BrowserUpdateMenus(PwlWindow* window, BrowserRec* rec);
// The tools a browser serves are enabled, the others not.
void BrowserUpdateTools(const BrowserRec* rec);
// The front browser: its menu bar, and the pointer's shape over its zones.
void BrowserUpdateCursor(PwlWindow* window, BrowserRec* rec);
// The window's mouse and key events (1 when handled) and its notifications.
int BrowserMouseEvent(PwlWindow* window, const BrowserEvent* event, BrowserRec* rec);
int BrowserKeyEvent(PwlWindow* window, const BrowserEvent* event, BrowserRec* rec);
void BrowserNotify(PwlWindow* window, NotifyEvent* notification, BrowserRec* rec);
// Scrolls to the row that shows row `baseRow` of the table's base, keeping the first column.
void BrowserShowTableRow(PwlWindow* window, BrowserRec* rec, std::int32_t baseRow);

// ---- selection and editing ----
// A click on a row button or with the selection tool: mode 0 replaces, 1
// adds (Shift: the range from the anchor), 3 toggles (Ctrl).
void BrowserSelectRow(PwlWindow* window, BrowserRec* rec, std::int32_t row, int mode);
// Starts editing the cell under the last press (hit row and column): 0
// when it cannot be edited (read-only, computed column, other value types),
// else nonzero (the press then belongs to the editor).
Flag16 BrowserEditCell(BrowserRec* rec, PwlWindow* window);
// Brings the cursor cell into view and opens the editor on it; 0 when the
// table cannot be read.
Flag16 BrowserScrollToCursor(PwlWindow* window, BrowserRec* rec);
// Ends the edit; with commit, a changed text is written into the table as a
// one-row undoable update. 0 when a changed text was refused.
Flag16 BrowserEndEdit(PwlWindow* window, BrowserRec* rec, int commit);
// 1 when the editor's text differs from the one it started with; with a
// value, the text read as the column's type into it (a text that does not
// read is reported, and gives 0).
Flag16 BrowserEditChanged(const BrowserRec* rec, ValueCell* value);
// Writes a value into a row of a column that names a table's column; 1 when written.
Flag16 BrowserCommitCell(std::int32_t column, BrowserRec* rec, const ValueCell* value, std::int32_t row);
// Puts a cell's text into the editor (and the starting text when given,
// at most length - 1 characters); with reread, the row is read first.
Flag16 BrowserLoadCellText(char* start, BrowserRec* rec, ProgEditCtl* editor, std::int32_t row,
                           std::int32_t column, int length, int reread);
// The Undo item while a cell is edited; the Undo command (the typing first,
// then the last table edit).
void BrowserUpdateUndoMenu(const BrowserRec* rec);
void BrowserUndo(PwlWindow* window, BrowserRec* rec);
// Tab and Shift+Tab: the next or previous cell that takes typing.
void BrowserNextCell(PwlWindow* window, BrowserRec* rec);
void BrowserPrevCell(PwlWindow* window, BrowserRec* rec);
// The editor follows its cell (hidden while the cell is out of view).
void BrowserPlaceEditor(PwlWindow* window, BrowserRec* rec, int invalidate);
// The editor's rectangle over the cursor cell, into the record.
void BrowserEditorRect(PwlWindow* window, BrowserRec* rec);
void BrowserInvalidateCell(PwlWindow* window, const BrowserRec* rec, std::int32_t row, std::int32_t column);
// The text of a column on the row read last, as the browser draws and edits
// it: a date in the user's date form (which the editor reads back), any other
// value plainly. 0 when the column cannot be evaluated.
Flag16 BrowserColumnText(BrowserRec* rec, std::int32_t column, char* out, std::size_t size);
// The text of a cell as drawn.
Flag16 BrowserCellText(BrowserRec* rec, std::int32_t row, std::int32_t column, char* out, int size);

// ---- hotlinks ----
// The hotlink column found again among the browser's columns.
void BrowserFindHotlinkColumn(BrowserRec* rec);
// The hotlink target of a row position; its length, 0 when there is none.
int BrowserHotlinkTarget(BrowserRec* rec, std::int32_t position, char* buffer, int size);
// Whether the hotlink tool is current and a client point lies over cells.
Flag16 BrowserHotlinkToolOverCells(const BrowserRec* rec, int h, int v);
// The hotlink tool's pointer over cells: its active shape over a hotlink
// column cell whose row names a target.
void BrowserHotlinkCursor(PwlWindow* window, BrowserRec* rec, int h, int v);
// The pointer's shape at a client point: the hotlink tool's over cells,
// else the zone's.
void BrowserPointerCursor(PwlWindow* window, BrowserRec* rec, int h, int v);
// A press of the hotlink tool on a cell: the row's target, in the hotlink
// column, is published for programs and opened. 1 when it was opened.
Flag16 BrowserHotlinkOpen(PwlWindow* window, BrowserRec* rec, int h, int v);

// ---- printing and pictures ----
// Command 112: the browser printed across and down pages through the print loop.
Flag16 BrowserPrint(PwlWindow* window, BrowserRec* rec);
// The print loop's page set-up (1 while a page follows) and page drawing.
Flag16 BrowserPrintSetup(PwlWindow* printWindow, void** data, PrintSettings* settings, int first);
void BrowserPrintPage(PwlWindow* printWindow, void* data, PrintSettings* settings);
// Draws the browser into a rectangle of another window (a picture, a layout
// frame): the whole columns and rows that fit, from its first shown row and
// column, at the target's resolution and style scale.
Flag16 BrowserRenderInto(PwlWindow* window, PwlWindow* target, const IntRect* rect);
// The size a browser's content takes in a rectangle of width x height pixels.
void BrowserContentSize(PwlWindow* window, std::int32_t width, std::int32_t height, std::int32_t* outWidth,
                        std::int32_t* outHeight);

// The workspace writer of the kind (its table's workspace entry).
struct WsKindWriter;
const WsKindWriter* BrowserWsWriter();
// The page callbacks of the kind (its table's print entry).
struct WinPrintKindOps;
const WinPrintKindOps* BrowserPrintKindOps();
// Registers (1) or takes back (0) the kind operations of browser windows.
void BrowserKindInstall(int on);
// The kind's handler, its statements, its workspace lines and its answer to a
// table that closes.
void BrowserStart();
void BrowserStop();
