// The browser's events: paint, size, scroll bars, clicks on the row buttons
// (the program's one selection) and on cells (the cell editor), keys, and
// the notifications of selection and table changes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/basics.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "docwins/browser.h"
#include "docwins/browsersys.h"
#include "docwins/redistrict.h"
#include "draw/drawsurface.h"
#include "frame/notify.h"
#include "frame/placement.h"
#include "frame/winstmts.h"
#include "frame/winwrap.h"
#include "geometry/idset.h"
#include "kestrel/expr.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"
#include "values/value.h"

void BrowserRelayout(PwlWindow* window, BrowserRec* rec);
void BrowserUpdateScrollBars(PwlWindow* window, BrowserRec* rec);

namespace {

// The text the editor started with: the reference for "changed" and the Undo item.
char gStartText[128];
std::int32_t gAnchorRow = 0;
// The kind of the Undo item while a cell's typing can be undone.
constexpr int kUndoTypingKind = 7;
constexpr int kCmdUndo = 201;

bool EditableType(int type) {
    return (type >= 1 && type <= 6) || type == 8 || type == 10 || type == 16 || type == 21 || type == 24;
}

bool RightAlignedType(int type) {
    return type == kValDecimal || type == kValInteger || type == kValSmallInt || type == kValFloat;
}

struct CellBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// A cell as drawn: its column edges (cut at the data's right) and its row's band.
CellBox CellRect(const BrowserRec* rec, std::int32_t row, std::int32_t column) {
    const std::size_t i = static_cast<std::size_t>(column - rec->firstColumn);
    const double h = BrowserHeaderHeight(rec);
    const int top = static_cast<int>(std::trunc(h + (row - rec->firstRow) * rec->rowHeight));
    CellBox r;
    if (column < rec->firstColumn || i + 1 >= rec->columnEdges.size()) return r;
    r.left = static_cast<int>(rec->columnEdges[i]);
    r.right = static_cast<int>(std::min<double>(rec->columnEdges[i + 1], rec->dataRight) + 1);
    r.top = top;
    r.bottom = static_cast<int>(top + rec->rowHeight + 1);
    return r;
}

bool CursorVisible(const BrowserRec* rec) {
    return rec->cursorRow >= rec->firstRow && rec->cursorRow <= rec->lastRow &&
           rec->cursorColumn >= rec->firstColumn && rec->cursorColumn <= rec->lastColumn;
}

void ClientExtent(PwlWindow* window, int* width, int* height) {
    PwlRect r{};
    WinGetClientRect(window, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
}

// A text that reads as the column's type, or false.
bool ParsesAs(const char* text, int type) {
    const char* p = text;
    while (*p == ' ') ++p;
    // A date that does not read would be stored as no date at all; an empty
    // text clears the date on purpose.
    if (type == kValDate) {
        DateRec d{};
        return !*p || DateParse(p, &d) != nullptr;
    }
    if (type != kValDecimal && type != kValFloat && type != kValInteger && type != kValSmallInt) return true;
    if (!*p) return true;  // an empty cell is 0
    const char* end = nullptr;
    if (type == kValDecimal || type == kValFloat) {
        double x = 0;
        end = ValueParseDouble(p, &x, 1);
    } else {
        std::int32_t n = 0;
        end = ValueParseLong(p, &n, 1);
        if (end && type == kValSmallInt && (n < -32768 || n > 32767)) return false;
    }
    if (!end) return false;
    while (*end == ' ') ++end;
    return *end == 0;
}

bool TableWritable(const BrowserRec* rec) {
    return !rec->readOnly && TableIsEditable(rec->table);
}

// The column takes typed values: editable, of a type the editor serves.
bool TypedColumn(const BrowserRec* rec, std::int32_t column) {
    if (column < 0 || column >= rec->columnCount) return false;
    const QueryColumn& c = rec->columns[column];
    return c.editable && EditableType(c.type);
}

}  // namespace

void BrowserInvalidateCell(PwlWindow* window, const BrowserRec* rec, std::int32_t row, std::int32_t column) {
    CellBox r = CellRect(rec, row, column);
    // The cursor frame stands a little outside the cell.
    if (r.right > r.left)
        BrowserSysInvalidate(window, r.left - BrowserDeviceLen(4), r.top - 3, r.right + BrowserDeviceLen(5),
                             r.bottom + 3);
}

void BrowserEditorRect(PwlWindow* window, BrowserRec* rec) {
    int w = 0, h = 0;
    ClientExtent(window, &w, &h);
    const CellBox cell = CellRect(rec, rec->cursorRow, rec->cursorColumn);
    int left = cell.left, right = cell.right;
    if (left > 0) left += BrowserDeviceLen(4);
    if (right < w) right -= BrowserDeviceLen(4);
    int bottom =
        static_cast<int>((rec->cursorRow - rec->firstRow + 1) * rec->rowHeight + BrowserHeaderHeight(rec)) -
        BrowserDeviceLen(2);
    const int top = bottom - static_cast<int>(rec->rowHeight - BrowserDeviceLen(5));
    bottom = std::min(bottom, h);
    auto c = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32000, 32000)); };
    rec->editorRect[0] = c(top);
    rec->editorRect[1] = c(left);
    rec->editorRect[2] = c(bottom);
    rec->editorRect[3] = c(right);
}

void BrowserPlaceEditor(PwlWindow* window, BrowserRec* rec, int invalidate) {
    if (!rec->editor) return;
    if (CursorVisible(rec)) {
        BrowserEditorRect(window, rec);
        const std::int16_t* r = rec->editorRect;
        BrowserSysEditorMove(rec->editor, r[1], r[0], r[3], r[2], invalidate);
    } else {
        BrowserSysEditorHide(rec->editor);
        const std::int16_t* r = rec->editorRect;
        if (invalidate) BrowserSysInvalidate(window, r[1] - 4, r[0] - 4, r[3] + 4, r[2] + 4);
    }
}

Flag16 BrowserLoadCellText(char* start, BrowserRec* rec, ProgEditCtl* editor, std::int32_t row,
                           std::int32_t column, int length, int reread) {
    char text[257] = {};
    if (reread) {
        if (!BrowserCellText(rec, row, column, text, sizeof text)) return 0;
    } else if (!BrowserColumnText(rec, column, text, sizeof text)) {
        ErrClear();
    }
    StrTrimRight(text);
    if (start && length > 0) StrCopyBounded(start, text, static_cast<std::size_t>(length));
    BrowserSysEditorSetText(editor, text);
    return 1;
}

Flag16 BrowserScrollToCursor(PwlWindow* window, BrowserRec* rec) {
    BrowserRevealCursor(window, rec);
    if (!CursorVisible(rec)) return 1;
    if (!BrowserAcquireTable(rec)) return 0;
    Flag16 ok = 1;
    if (BrowserFetchRow(rec, rec->cursorRow, nullptr) && TypedColumn(rec, rec->cursorColumn)) {
        const QueryColumn& c = rec->columns[rec->cursorColumn];
        BrowserEditorRect(window, rec);
        const std::int16_t* r = rec->editorRect;
        // Texts take the column's width, numbers room for digit grouping too;
        // dates and the other kinds are typed in forms of their own length.
        const int width = c.displayWidth;
        int limit = 32767;
        if (c.type == kValChar || c.type == kValString) limit = width;
        if (RightAlignedType(c.type)) limit = width + (width - 1) / 3;
        char shown[257] = {};
        if (BrowserColumnText(rec, rec->cursorColumn, shown, sizeof shown))
            limit = std::max(limit, static_cast<int>(std::strlen(shown)));
        else
            ErrClear();
        rec->editor = BrowserSysEditorOpen(window, r[1], r[0], r[3], r[2], limit);
        if (rec->editor)
            ok = BrowserLoadCellText(gStartText, rec, rec->editor, rec->cursorRow, rec->cursorColumn,
                                     static_cast<int>(sizeof gStartText), 0);
        BrowserSysEditorSelectAll(rec->editor);
    }
    BrowserInvalidateCell(window, rec, rec->cursorRow, rec->cursorColumn);
    BrowserReleaseTable(rec);
    return ok;
}

Flag16 BrowserEditCell(BrowserRec* rec, PwlWindow* window) {
    if (!rec || !TableWritable(rec) || rec->hitRow < 1 || rec->hitRow > rec->rowCount) return 0;
    if (!TypedColumn(rec, rec->hitColumn)) return 0;
    // A click on the cell being edited is the editor's.
    if (rec->hitRow == rec->cursorRow && rec->hitColumn == rec->cursorColumn && rec->editor) return 1;
    BrowserEndEdit(window, rec, 1);
    rec->cursorRow = rec->hitRow;
    rec->cursorColumn = rec->hitColumn;
    return BrowserScrollToCursor(window, rec);
}

Flag16 BrowserEditChanged(const BrowserRec* rec, ValueCell* value) {
    if (!rec || !rec->editor) return 0;
    char text[257] = {};
    BrowserSysEditorText(rec->editor, text, sizeof text);
    StrTrimRight(text);
    if (std::strcmp(text, gStartText) == 0) return 0;
    if (!value) return 1;
    const QueryColumn& c = rec->columns[rec->cursorColumn];
    // A text that is no value of the column's type is refused; the cell keeps its value.
    if (!ParsesAs(text, c.type)) {
        ReportError(kSevError, kMsgBrowserBadValue, text, c.name);
        return 0;
    }
    return ParseValueEx(text, c.type == kValChar ? static_cast<int>(kValString) : c.type, -1, c.decimals, 1,
                        value, 1)
               ? 1
               : 0;
}

Flag16 BrowserCommitCell(std::int32_t column, BrowserRec* rec, const ValueCell* value, std::int32_t row) {
    if (!rec || !value || column < 0 || column >= rec->columnCount) return 0;
    BaseTableRec* base = nullptr;
    int index = -1;
    // Only a plain column of a table is written.
    if (!ExprIsColumnRef(static_cast<ExprCode>(rec->columns[column].expression), &base, &index) || !base)
        return 0;
    ColumnAssignment a{};
    a.column = index;
    a.valueKind = kAssignLiteral;
    a.value = *value;
    const Flag16 ok = TableUpdateRows(rec->table, base, &a, BrowserTableRow(rec, row), 1, 0);
    // A redistricting session over the table takes its totals again.
    RedistrictSettle();
    return ok;
}

Flag16 BrowserEndEdit(PwlWindow* window, BrowserRec* rec, int commit) {
    if (!rec || rec->cursorRow < 0) return 1;
    Flag16 ok = 1;
    if (rec->editor) {
        ValueCell value{};
        bool changed = false;
        if (commit) {
            const int errors = ErrCount();
            changed = BrowserEditChanged(rec, &value) != 0;
            if (!changed && ErrCount() > errors) ok = 0;
        }
        BrowserSysEditorClose(&rec->editor);
        rec->editor = nullptr;
        if (changed) {
            ok = BrowserCommitCell(rec->cursorColumn, rec, &value, rec->cursorRow);
            FreeValue(&value);
            if (window) {
                if (rec->rowOrder.empty()) rec->rowCount = TableRowCount(rec->table);
                BrowserSysInvalidateAll(window);
            }
        }
    }
    if (window) BrowserInvalidateCell(window, rec, rec->cursorRow, rec->cursorColumn);
    std::memset(rec->editorRect, 0, sizeof rec->editorRect);
    rec->cursorRow = rec->cursorColumn = -1;
    return ok;
}

void BrowserUpdateUndoMenu(const BrowserRec* rec) {
    if (!rec || !rec->editor) return;
    if (!BrowserEditChanged(rec, nullptr) && !UndoTable()) {
        UndoDiscard(nullptr);
        return;
    }
    char text[64] = {};
    UndoMenuText(text, sizeof text, kUndoTypingKind, 0);
    BrowserSysMenuText(kCmdUndo, text);
    BrowserSysEnable(kCmdUndo, 1);
}

void BrowserUndo(PwlWindow* window, BrowserRec* rec) {
    if (rec->editor && BrowserEditChanged(rec, nullptr)) {
        // The typing goes first: the cell shows what the table holds.
        BrowserLoadCellText(nullptr, rec, rec->editor, rec->cursorRow, rec->cursorColumn, 0, 1);
        UndoDiscard(nullptr);
        return;
    }
    BrowserEndEdit(window, rec, 0);
    UndoRun();
    if (rec->rowOrder.empty()) rec->rowCount = TableRowCount(rec->table);
    BrowserRelayout(window, rec);
    BrowserSysInvalidateAll(window);
}

namespace {

// Steps from the cursor cell to the next (step 1) or previous (-1) cell of
// a typed column on a row that can be read, round the table; the search
// ends where it began.
void StepCell(PwlWindow* window, BrowserRec* rec, int step) {
    std::int32_t row = rec->cursorRow, column = rec->cursorColumn;
    if (row < 1) return;
    BrowserEndEdit(window, rec, 1);
    if (!BrowserAcquireTable(rec)) return;
    const std::int32_t startRow = row, startColumn = column;
    for (;;) {
        column += step;
        if (column >= rec->columnCount || column < 0) {
            // The next row that can be read, after the last the first (before the first the last).
            const std::int32_t from = row;
            do {
                row = step > 0 ? (row >= rec->rowCount ? 1 : row + 1) : (row <= 1 ? rec->rowCount : row - 1);
            } while (row != from && !BrowserFetchRow(rec, row, nullptr));
            column = step > 0 ? 0 : rec->columnCount - 1;
        }
        if (row == startRow && column == startColumn) break;
        if (TypedColumn(rec, column)) break;
    }
    BrowserReleaseTable(rec);
    rec->cursorRow = row;
    rec->cursorColumn = column;
    BrowserScrollToCursor(window, rec);
}

}  // namespace

void BrowserNextCell(PwlWindow* window, BrowserRec* rec) {
    StepCell(window, rec, 1);
}

void BrowserPrevCell(PwlWindow* window, BrowserRec* rec) {
    StepCell(window, rec, -1);
}

namespace {

// Rows from..to (view numbers) into the selection: mode 1 adds, 0 removes, 2 toggles.
void SelectRowRun(PwlWindow* window, BrowserRec* rec, std::int32_t from, std::int32_t to, int mode,
                  int replace) {
    if (from > to) std::swap(from, to);
    from = std::max(from, 1);
    to = std::min(to, rec->rowCount);
    if (from > to || !BrowserAcquireTable(rec)) return;
    IdSet ids = nullptr;
    if (!IdSetCreate(&ids)) {
        BrowserReleaseTable(rec);
        return;
    }
    BaseTableRec* base = SelectionBaseOf(rec->table);
    for (std::int32_t r = from; r <= to; ++r) {
        const std::int32_t id = TableBaseRowOf(rec->table, BrowserTableRow(rec, r), base);
        if (id > 0) IdSetAdd(&ids, id);
    }
    BrowserReleaseTable(rec);
    SelectionUpdate(rec->table, window, 0, &ids, mode, replace);
    FreeHandle(&ids);
    // The other windows of the table hear of it from the selection; this one repaints its marks.
    BrowserSysInvalidateAll(window);
}

}  // namespace

void BrowserSelectRow(PwlWindow* window, BrowserRec* rec, std::int32_t row, int mode) {
    if (!rec || row < 1 || row > rec->rowCount) return;
    std::int32_t from = row;
    if (mode == 1 && gAnchorRow >= 1) from = gAnchorRow;
    if (mode != 1) gAnchorRow = row;
    // A click replaces the selection, Shift makes it the run from the anchor, Ctrl toggles one row.
    SelectRowRun(window, rec, from, row, mode == 3 ? 2 : 1, mode == 3 ? 0 : 1);
}

void BrowserUpdateRowMarks(BrowserRec* rec, PwlWindow* window, const NotifyEvent* n) {
    if (!rec || !n) return;
    // All rows from elsewhere, or rows that are themselves picked by the
    // selection: the whole window is drawn again.
    if ((n->row == -1 && n->sender != window) || TableReadsRowIds(rec->table)) {
        BrowserSysInvalidateAll(window);
        return;
    }
    // The marks of the rows whose state changed are drawn again, no other part of the window.
    const double h = BrowserHeaderHeight(rec);
    for (std::int32_t p = 0; p < rec->rowSlotCount; ++p) {
        BrowserRowSlot& slot = rec->rowSlots[static_cast<std::size_t>(p)];
        if (!slot.present || slot.rowId <= 0) continue;
        const std::int16_t now = SelectionHasRow(rec->table, slot.rowId) ? 1 : 0;
        if (now == slot.selected && n->code == kNotifySelectionChanged) continue;
        slot.selected = now;
        const int top = static_cast<int>(std::trunc(h + p * rec->rowHeight));
        BrowserSysInvalidate(window, 0, top, rec->dataLeft,
                             static_cast<int>(std::trunc(top + rec->rowHeight + 1)));
    }
}

namespace {

// The band a resize line stands in, painted again at once (the paint draws
// the line where it stands now, or none once the drag ended).
void RepaintResizeLine(PwlWindow* window, const BrowserRec* rec, int x) {
    if (x < 0) return;
    BrowserSysInvalidate(window, x - 2, 0, x + 3, std::min(rec->dataBottom, 32767) + 2);
}

// The header band and the data rectangle's frame, for the column outline.
void RepaintColumnOutline(PwlWindow* window, const BrowserRec* rec) {
    BrowserSysInvalidateAll(window);
    (void)rec;
}

// The left limit of a resize: the column's own left edge and a character more.
int ResizeLeftLimit(const BrowserRec* rec, std::int32_t column) {
    const std::size_t i = static_cast<std::size_t>(column - rec->firstColumn);
    const double left =
        column >= rec->firstColumn && i < rec->columnEdges.size() ? rec->columnEdges[i] : rec->dataLeft;
    return static_cast<int>(std::trunc(left + BrowserDeviceLen(8) + rec->charWidth));
}

void EndDrag(PwlWindow* window, BrowserRec* rec) {
    const int kind = rec->dragKind, x = rec->resizeX;
    BrowserSysCapture(window, 0);
    rec->dragKind = 0;
    rec->dragging = 0;
    rec->hitColumn = rec->hitRow = -1;
    rec->resizeX = -1;
    // The feedback goes with the drag.
    if (kind == kZoneResize) RepaintResizeLine(window, rec, x);
    if (kind == kZoneHeader) RepaintColumnOutline(window, rec);
    if (kind == kZoneResize || kind == kZoneHeader) BrowserSysUpdateNow(window);
}

void MousePress(PwlWindow* window, BrowserRec* rec, const BrowserEvent* event) {
    const int x = event->h, y = event->v;
    const CursorZone* z = BrowserZoneAt(rec, x, y);
    if (!z) return;
    const std::int32_t row = BrowserRowAtY(rec, y);
    const int kind = z->zone & 0xFF;
    const std::int32_t column = (z->zone >> 8) & 0xFF;
    if (kind != kZoneCells) {
        // An edit that was refused keeps its cell; no drag starts then.
        const int errors = ErrCount();
        BrowserEndEdit(window, rec, 1);
        if (ErrCount() > errors) return;
    }
    // The Info tool shows the row pressed on (a districts browser has none to show).
    const bool redistricting = window == RedistrictGetWindow();
    if ((kind == kZoneButtons || kind == kZoneCells) && row >= 1 && BrowserSysInfoToolCurrent()) {
        BrowserSysInfoRow(redistricting ? nullptr : rec->table, BrowserTableRow(rec, row));
        return;
    }
    // A double click on a row button shows the row too, then presses as a click does.
    if (kind == kZoneButtons && row >= 1 && event->kind == kBrEvMouseDouble)
        BrowserSysInfoRow(redistricting ? nullptr : rec->table, BrowserTableRow(rec, row));
    switch (kind) {
        case kZoneButtons:
            if (row < 1) break;
            // The row marks follow the pointer; the selection changes at release.
            rec->dragKind = kZoneButtons;
            rec->dragReplace = event->shift ? 0 : 1;
            rec->dragAnchor = rec->dragEnd = row;
            rec->dragState = static_cast<std::int16_t>(event->shift ? 1 : event->control ? 3 : 0);
            rec->dragging = 1;
            BrowserSysCapture(window, 1);
            break;
        case kZoneHeader:
            rec->hitColumn = BrowserColumnAtX(rec, x);
            if (rec->hitColumn < 0) break;
            rec->dragKind = kZoneHeader;
            rec->dragging = 1;
            BrowserSysCapture(window, 1);
            RepaintColumnOutline(window, rec);
            BrowserSysUpdateNow(window);
            break;
        case kZoneResize: {
            rec->hitColumn = column;
            rec->dragKind = kZoneResize;
            int w = 0, h = 0;
            ClientExtent(window, &w, &h);
            rec->resizeX =
                std::clamp(x, ResizeLeftLimit(rec, column), std::max(w, ResizeLeftLimit(rec, column)));
            rec->dragging = 1;
            BrowserSysCapture(window, 1);
            RepaintResizeLine(window, rec, rec->resizeX);
            BrowserSysUpdateNow(window);
            break;
        }
        case kZoneCells:
            if (row < 1) break;
            // The districts of a redistricting session are not typed over: a
            // click makes the row's district the target (and a style cell
            // opens that style).
            if (redistricting) {
                RedistrictBrowserRowChosen(window, row, column);
                break;
            }
            rec->hitRow = row;
            rec->hitColumn = column;
            if (!BrowserEditCell(rec, window)) {
                BrowserEndEdit(window, rec, 1);
                if (rec->beepOnRefusedEdit && rec->readOnly) BrowserSysBeep();
            }
            rec->hitRow = rec->hitColumn = -1;
            break;
        default:
            break;
    }
}

void MouseDrag(PwlWindow* window, BrowserRec* rec, const BrowserEvent* event) {
    const int x = event->h, y = event->v;
    switch (rec->dragKind) {
        case kZoneButtons: {
            std::int32_t to = 0;
            if (y < rec->dataTop) {
                if (rec->firstRow > 1) BrowserScroll(window, rec, 11, 1, 0, 0);
                to = rec->firstRow;
            } else if (y >= rec->dataBottom) {
                if (rec->lastRow < rec->rowCount) BrowserScroll(window, rec, 11, 2, 0, 0);
                to = rec->lastRow;
            } else {
                to = BrowserRowAtY(rec, y);
            }
            if (to >= 1) rec->dragEnd = std::min(to, rec->rowCount);
            break;
        }
        case kZoneHeader: {
            int w = 0, h = 0, left = 0, right = 0;
            ClientExtent(window, &w, &h);
            BrowserMoveLimits(rec, rec->hitColumn, w, &left, &right);
            Flag16 moved = 0;
            if (x < left)
                moved = BrowserMoveColumn(window, rec, rec->hitColumn, -1);
            else if (x > right)
                moved = BrowserMoveColumn(window, rec, rec->hitColumn, 1);
            // The outline follows the column at once.
            if (moved) BrowserSysUpdateNow(window);
            break;
        }
        case kZoneResize: {
            int w = 0, h = 0;
            ClientExtent(window, &w, &h);
            const int left = ResizeLeftLimit(rec, rec->hitColumn);
            const int to = std::clamp(x, left, std::max(w, left));
            if (to == rec->resizeX) break;
            RepaintResizeLine(window, rec, rec->resizeX);
            rec->resizeX = to;
            RepaintResizeLine(window, rec, to);
            BrowserSysUpdateNow(window);
            break;
        }
        default:
            break;
    }
}

void MouseRelease(PwlWindow* window, BrowserRec* rec) {
    switch (rec->dragKind) {
        case kZoneButtons:
            if (rec->dragEnd == rec->dragAnchor) {
                BrowserSelectRow(window, rec, rec->dragAnchor, rec->dragState);
            } else if (rec->dragReplace) {
                // A plain drag selects the row it ends on.
                BrowserSelectRow(window, rec, rec->dragEnd, 0);
            } else {
                // With Shift the run gets the opposite of the anchor row's state.
                std::int32_t id = 0;
                if (BrowserAcquireTable(rec)) {
                    id = TableBaseRowOf(rec->table, BrowserTableRow(rec, rec->dragAnchor),
                                        SelectionBaseOf(rec->table));
                    BrowserReleaseTable(rec);
                }
                const int state = id > 0 && SelectionHasRow(rec->table, id) ? 0 : 1;
                SelectRowRun(window, rec, rec->dragAnchor, rec->dragEnd, state, 0);
                gAnchorRow = rec->dragAnchor;
            }
            break;
        case kZoneResize: {
            // The pointer may not pass the column's own left edge and one character.
            const std::int32_t c = rec->hitColumn;
            if (c >= 0 && c < rec->columnCount)
                BrowserSetColumnWidth(window, rec, c, BrowserWidthAtX(rec, c, rec->resizeX));
            break;
        }
        default:
            break;
    }
    EndDrag(window, rec);
}

}  // namespace

int BrowserMouseEvent(PwlWindow* window, const BrowserEvent* event, BrowserRec* rec) {
    rec->mouseH = event->h;
    rec->mouseV = event->v;
    switch (event->kind) {
        case kBrEvMouseDown:
        case kBrEvMouseDouble:
            if (event->button == 1) {
                if (!rec->dragKind) BrowserSysShortcut(window, event->h, event->v);
            } else if (event->button == 0 && !rec->dragKind) {
                // The hotlink tool follows a cell's hotlink on the press; a
                // second press of a double click follows nothing more.
                if (BrowserHotlinkToolOverCells(rec, event->h, event->v)) {
                    if (event->kind == kBrEvMouseDown) BrowserHotlinkOpen(window, rec, event->h, event->v);
                } else {
                    MousePress(window, rec, event);
                }
            }
            return 1;
        case kBrEvMouseMove:
            if (rec->dragKind)
                MouseDrag(window, rec, event);
            else
                BrowserPointerCursor(window, rec, event->h, event->v);
            return 1;
        case kBrEvMouseUp:
            // Only the button that began a drag ends it.
            if (rec->dragKind && event->button == 0) {
                MouseRelease(window, rec);
                BrowserPointerCursor(window, rec, event->h, event->v);
            }
            return 1;
        default:
            return 0;
    }
}

int BrowserKeyEvent(PwlWindow* window, const BrowserEvent* event, BrowserRec* rec) {
    // Keys wait while a drag holds the mouse.
    if (rec->dragKind) return 1;
    if (rec->editor) {
        if (event->key == 13) {
            BrowserEndEdit(window, rec, 1);
            return 1;
        }
        if (event->key == 27) {
            BrowserEndEdit(window, rec, 0);
            return 1;
        }
        if (event->key == 9) {
            if (event->shift)
                BrowserPrevCell(window, rec);
            else
                BrowserNextCell(window, rec);
            return 1;
        }
        // Any other key is the editor's, over a cell in view.
        BrowserRevealCursor(window, rec);
        return 0;
    }
    int w = 0, h = 0;
    ClientExtent(window, &w, &h);
    const BrowserKeyMove m = BrowserKeyAction(rec, event->key, w, h);
    if (m.direction == 0) return 0;
    if (m.direction == -1) {
        BrowserCommand(window, rec, 205);
    } else if (m.direction == 11) {
        BrowserScroll(window, rec, 11, m.step, 0, m.step == 5 ? m.to : 0);
    } else {
        BrowserScroll(window, rec, 12, m.step, m.to, 0);
    }
    return 1;
}

void BrowserNotify(PwlWindow* window, NotifyEvent* n, BrowserRec* rec) {
    switch (n->code) {
        case kNotifySelectionChanged:
            if (!WinIsIconic(window)) BrowserUpdateRowMarks(rec, window, n);
            BrowserUpdateMenus(window, rec);
            break;
        case kNotifyTableLeaving:
            BrowserClose(window);
            break;
        case kNotifyMenusRebuilt:
            BrowserUpdateMenus(window, rec);
            break;
        case kNotifyTableData:
        case kNotifyColumnValues:
        case kNotifyQueryChanged:
            if (rec->rowOrder.empty()) rec->rowCount = TableRowCount(rec->table);
            BrowserClampScroll(window, rec);
            BrowserRelayout(window, rec);
            BrowserSysInvalidateAll(window);
            break;
        case kNotifyTableRenamed:
            BrowserSysSetTitle(window, rec->table->alias);
            break;
        case kNotifyEditBegins:
            // A commit or a rollback is about to run: what is typed is written first, or dropped.
            if (rec->editor) BrowserEndEdit(window, rec, n->shortValue ? 1 : 0);
            break;
        case kNotifyShowRow:
            if (!n->sender || n->sender == window) BrowserShowTableRow(window, rec, n->row);
            break;
        case kNotifyPrintSettings:
            // The printer's fonts may measure otherwise now.
            if (!n->sender || n->sender == window) BrowserRefreshFont(window, rec);
            break;
        default:
            break;
    }
}

void BrowserShowTableRow(PwlWindow* window, BrowserRec* rec, std::int32_t baseRow) {
    if (!rec || !rec->table || baseRow < 1) return;
    std::int32_t row = TableFindDerivedRow(rec->table, baseRow, nullptr);
    if (row < 1) return;
    if (!rec->rowOrder.empty()) {
        const auto at = std::find(rec->rowOrder.begin(), rec->rowOrder.end(), row);
        if (at == rec->rowOrder.end()) return;
        row = static_cast<std::int32_t>(at - rec->rowOrder.begin()) + 1;
    }
    BrowserSetScroll(window, rec, rec->firstColumn, row);
    NotifyWindowChanged(window);
}

void BrowserUpdateCursor(PwlWindow* window, BrowserRec* rec) {
    BrowserSysMenusFront();
    if (rec->mouseH >= 0) BrowserPointerCursor(window, rec, rec->mouseH, rec->mouseV);
}

int BrowserEventHandler(PwlWindow* window, const BrowserEvent* event, void* record) {
    auto* rec = static_cast<BrowserRec*>(record);
    if (!rec || !event) return 1;
    if (event->notify) {
        BrowserNotify(window, event->notify, rec);
        return 1;
    }
    switch (event->kind) {
        case kBrEvCreate:
            BrowserInitRecord(rec, window);
            return 1;
        case kBrEvUpdate:
            BrowserPaint(window, rec);
            return 1;
        case kBrEvSize:
            BrowserSizeEvent(window, rec);
            return 1;
        case kBrEvClose:
            BrowserClose(window);
            return 1;
        case kBrEvVScroll:
        case kBrEvHScroll: {
            BrowserScrollRequest request;
            request.direction = event->kind == kBrEvVScroll ? 11 : 12;
            request.step = event->code;
            request.position = event->position;
            BrowserScrollBy(window, request, rec);
            return 1;
        }
        case kBrEvFocus:
            if (event->active) {
                BrowserUpdateCursor(window, rec);
                BrowserUpdateMenus(window, rec);
                BrowserUpdateStatusText(window, rec);
            } else if (rec->editor) {
                // The keyboard went to another window: what was typed is written.
                BrowserEndEdit(window, rec, 1);
            }
            return 0;
        case kBrEvMouseDown:
        case kBrEvMouseDouble:
        case kBrEvMouseMove:
        case kBrEvMouseUp:
            return BrowserMouseEvent(window, event, rec);
        case kBrEvChar:
            return BrowserKeyEvent(window, event, rec);
        case kBrEvEditorChanged:
            BrowserUpdateUndoMenu(rec);
            return 1;
        default:
            if (event->command == kCmdUndo) {
                BrowserUndo(window, rec);
                return 1;
            }
            if ((event->command == 205 || event->command == 303) && !rec->editor) {
                BrowserCommand(window, rec, event->command);
                return 1;
            }
            return 0;
    }
}

Flag16 BrowserCommand(PwlWindow* window, BrowserRec* rec, int command) {
    if (!rec) return 0;
    switch (command) {
        case 702:
            return BrowserNewRow(window, rec);
        case 205:
            // Only the selection this table shows, and only where rows may go.
            if (!TableWritable(rec) || !WinShowsSelection(window)) return 0;
            BrowserEndEdit(window, rec, 1);
            return TableDeleteSelectedRows(0);
        case 303:
            CursorBeginWait();
            SelectionUpdate(rec->table, window, -1, nullptr, 1, 1);
            BrowserSysInvalidateAll(window);
            return 1;
        default:
            return 0;
    }
}

BrowserRec* BrowserFront(PwlWindow** window) {
    PwlWindow* w = BrowserSysFront();
    BrowserRec* rec = w ? BrowserFromWindow(w) : nullptr;
    if (window) *window = rec ? w : nullptr;
    return rec;
}

Flag16 BrowserFrontCommand(int command) {
    PwlWindow* w = nullptr;
    BrowserRec* rec = BrowserFront(&w);
    return rec ? BrowserCommand(w, rec, command) : 0;
}

Flag16 BrowserNewRow(PwlWindow* window, BrowserRec* rec) {
    if (!rec) return 0;
    BrowserEndEdit(window, rec, 1);
    if (rec->readOnly) {
        if (rec->beepOnRefusedEdit) BrowserSysBeep();
        return 0;
    }
    std::int32_t last = 0;
    if (!TableInsertRows(rec->table, nullptr, nullptr, 1, &last)) return 0;
    rec->rowCount = TableRowCount(rec->table);
    const std::int32_t row = rec->rowCount;
    std::int32_t column = -1;
    for (std::int32_t c = 0; c < rec->columnCount && column < 0; ++c)
        if (rec->columns[c].editable && EditableType(rec->columns[c].type)) column = c;
    BrowserRelayout(window, rec);
    if (column < 0) {
        // No cell takes typing: the new row stands at the top, from column 0.
        BrowserSetScroll(window, rec, 0, row);
    } else {
        rec->cursorRow = row;
        rec->cursorColumn = column;
        BrowserScrollToCursor(window, rec);
    }
    BrowserSysInvalidateAll(window);
    BrowserUpdateStatusText(window, rec);
    return 1;
}

Flag16 BrowserMoveColumn(PwlWindow* window, BrowserRec* rec, std::int32_t column, int step) {
    const std::int32_t to = column + (step < 0 ? -1 : 1);
    if (!rec || column < 0 || column >= rec->columnCount || to < 0 || to >= rec->columnCount) return 0;
    std::swap(rec->columns[column], rec->columns[to]);
    if (rec->cursorColumn == column)
        rec->cursorColumn = to;
    else if (rec->cursorColumn == to)
        rec->cursorColumn = column;
    if (rec->hitColumn == column) rec->hitColumn = to;
    // The hotlink's underlining goes with its column.
    if (rec->hotlinkColumn == column)
        rec->hotlinkColumn = to;
    else if (rec->hotlinkColumn == to)
        rec->hotlinkColumn = column;
    // The moved column stays in view.
    if (to < rec->firstColumn) rec->firstColumn = to;
    BrowserRelayout(window, rec);
    if (to > rec->lastColumn || (to == rec->lastColumn && rec->columnEdges.size() >= 2 &&
                                 rec->columnEdges.back() > rec->dataRight && to > rec->firstColumn)) {
        int w = 0, h = 0;
        ClientExtent(window, &w, &h);
        rec->firstColumn = std::min(rec->firstColumn + 1, BrowserMaxFirstColumn(rec, w));
        BrowserRelayout(window, rec);
    }
    rec->dragChanged = 1;
    BrowserPlaceEditor(window, rec, 0);
    BrowserSysInvalidateAll(window);
    NotifyWindowChanged(window);
    return 1;
}

void BrowserSetColumnWidth(PwlWindow* window, BrowserRec* rec, std::int32_t column, int width) {
    if (!rec || column < 0 || column >= rec->columnCount) return;
    width = std::clamp(width, 0, 255);
    if (rec->columns[column].browserWidth == width) return;
    rec->columns[column].browserWidth = static_cast<std::uint8_t>(width);
    int w = 0, h = 0;
    ClientExtent(window, &w, &h);
    rec->firstColumn = std::min(rec->firstColumn, BrowserMaxFirstColumn(rec, w));
    BrowserRelayout(window, rec);
    BrowserPlaceEditor(window, rec, 0);
    BrowserSysInvalidateAll(window);
    NotifyWindowChanged(window);
}

void BrowserSetReadOnly(PwlWindow* window, BrowserRec* rec, int on) {
    if (!rec) return;
    if (on) {
        BrowserEndEdit(window, rec, 1);
        rec->readOnly = 1;
        rec->beepOnRefusedEdit = 0;
    } else {
        rec->readOnly = TableIsEditable(rec->table) ? 0 : 1;
        rec->beepOnRefusedEdit = 1;
    }
    BrowserLayoutColumns(rec);
    BrowserUpdateMenus(window, rec);
}

void BrowserUpdateMenus(PwlWindow* window, BrowserRec* rec) {
    if (!rec || window != BrowserSysFront()) return;
    const bool editable = TableWritable(rec);
    const bool notQuery = editable && !TableReadsRowIds(rec->table);
    const bool shows = WinShowsSelection(window);
    for (int c : {111, 112}) BrowserSysEnable(c, 1);
    BrowserSysEnable(205, editable && shows);
    // Copy takes the shown selection. Paste brings rows, or opens a copied
    // window; another program may fill the clipboard at any time, so Paste
    // looks when chosen and says why a table takes nothing.
    BrowserSysEnable(203, shows);
    BrowserSysEnable(204, 1);
    BrowserSysEnable(702, notQuery);
    BrowserSysEnable(703, 1);
    BrowserSysCheck(703, rec->gridOn);
    BrowserSysEnable(704, 1);
    BrowserSysEnable(303, 1);
    // The Redistrict menu of a session's districts browser.
    if (window == RedistrictGetWindow())
        for (int c = 705; c <= 709; ++c) BrowserSysEnable(c, 1);
    BrowserUpdateTools(rec);
}

int BrowserOnOption(PwlWindow* window, int option, int value, void* record) {
    auto* rec = static_cast<BrowserRec*>(record);
    if (!rec || option != kWinOptReadOnly) return 0;
    BrowserSetReadOnly(window, rec, value);
    return 1;
}
