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
void BrowserRowMark(PwlWindow* w, const BrowserRec* rec, int position);

namespace {

char gStartText[128];
std::int32_t gAnchorRow = 0;

bool EditableType(int type) {
    return (type >= 1 && type <= 6) || type == 8 || type == 10 || type == 16 || type == 21 || type == 24;
}

struct CellBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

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

void InvalidateCell(PwlWindow* window, const BrowserRec* rec, std::int32_t row, std::int32_t column) {
    CellBox r = CellRect(rec, row, column);
    if (r.right > r.left) BrowserSysInvalidate(window, r.left - 3, r.top - 3, r.right + 3, r.bottom + 3);
}

CellBox EditorRect(const BrowserRec* rec) {
    CellBox r = CellRect(rec, rec->cursorRow, rec->cursorColumn);
    r.left += 4;
    r.right -= 4;
    r.top += 2;
    r.bottom -= 2;
    return r;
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

}  // namespace

void BrowserPlaceEditorAfterScroll(PwlWindow* window, BrowserRec* rec) {
    if (!rec->editor) return;
    if (CursorVisible(rec)) {
        CellBox r = EditorRect(rec);
        BrowserSysEditorMove(rec->editor, r.left, r.top, r.right, r.bottom);
    } else {
        BrowserSysEditorHide(rec->editor);
    }
    (void)window;
}

namespace {

// Rows from..to (view numbers) into the selection: mode 1 adds, 0 removes, 2 toggles.
void SelectRowRun(PwlWindow* window, BrowserRec* rec, std::int32_t from, std::int32_t to, int mode,
                  int replace) {
    if (from > to) std::swap(from, to);
    from = std::max(from, 1);
    to = std::min(to, rec->rowCount);
    if (from > to || !AcquireTable(rec->table)) return;
    IdSet ids = nullptr;
    if (!IdSetCreate(&ids)) {
        ReleaseTable(rec->table);
        return;
    }
    BaseTableRec* base = SelectionBaseOf(rec->table);
    for (std::int32_t r = from; r <= to; ++r) {
        const std::int32_t id = TableBaseRowOf(rec->table, BrowserTableRow(rec, r), base);
        if (id > 0) IdSetAdd(&ids, id);
    }
    ReleaseTable(rec->table);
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

Flag16 BrowserEndEdit(PwlWindow* window, BrowserRec* rec, int commit) {
    if (!rec || rec->cursorRow < 0) return 1;
    Flag16 ok = 1;
    if (rec->editor) {
        char text[257] = {};
        BrowserSysEditorText(rec->editor, text, sizeof text);
        StrTrimRight(text);
        BrowserSysEditorClose(&rec->editor);
        rec->editor = nullptr;
        if (commit && std::strcmp(text, gStartText) != 0)
            ok = BrowserCommitText(window, rec, rec->cursorRow, rec->cursorColumn, text);
    }
    if (window) InvalidateCell(window, rec, rec->cursorRow, rec->cursorColumn);
    rec->cursorRow = rec->cursorColumn = -1;
    return ok;
}

Flag16 BrowserCommitText(PwlWindow* window, BrowserRec* rec, std::int32_t row, std::int32_t column,
                         const char* text) {
    if (!rec || column < 0 || column >= rec->columnCount || row < 1 || row > rec->rowCount) return 0;
    QueryColumn* c = &rec->columns[column];
    BaseTableRec* base = nullptr;
    int index = -1;
    if (rec->readOnly || !c->editable ||
        !ExprIsColumnRef(static_cast<ExprCode>(c->expression), &base, &index) || !base) {
        if (rec->beepOnRefusedEdit) BrowserSysBeep();
        return 0;
    }
    // A text that is no value of the column's type is refused; the cell keeps its value.
    if (!ParsesAs(text, c->type)) {
        ReportError(kSevError, kMsgBrowserBadValue, text, c->name);
        return 0;
    }
    ColumnAssignment a{};
    a.column = index;
    a.valueKind = kAssignLiteral;
    if (!ParseValueEx(text, c->type == kValChar ? static_cast<int>(kValString) : c->type, -1, c->decimals, 1,
                      &a.value, 1))
        return 0;
    Flag16 ok = TableUpdateRows(rec->table, base, &a, BrowserTableRow(rec, row), 1, 0);
    FreeValue(&a.value);
    // A redistricting session over the table takes its totals again.
    RedistrictSettle();
    if (window) {
        if (rec->rowOrder.empty()) rec->rowCount = TableRowCount(rec->table);
        BrowserSysInvalidateAll(window);
    }
    return ok;
}

Flag16 BrowserBeginEdit(PwlWindow* window, BrowserRec* rec, std::int32_t row, std::int32_t column) {
    if (!rec || rec->readOnly || column < 0 || column >= rec->columnCount || row < 1 || row > rec->rowCount)
        return 0;
    QueryColumn* c = &rec->columns[column];
    if (!c->editable || !EditableType(c->type)) return 0;
    if (row == rec->cursorRow && column == rec->cursorColumn && rec->editor) return 1;
    BrowserEndEdit(window, rec, 1);
    rec->cursorRow = row;
    rec->cursorColumn = column;
    if (!CursorVisible(rec)) return 1;
    char text[257] = {};
    BrowserCellText(rec, row, column, text, sizeof text);
    StrTrimRight(text);
    StrCopyBounded(gStartText, text, sizeof gStartText);
    CellBox r = EditorRect(rec);
    rec->editor = BrowserSysEditorOpen(window, r.left, r.top, r.right, r.bottom, text);
    InvalidateCell(window, rec, row, column);
    return 1;
}

namespace {

void NextCell(PwlWindow* window, BrowserRec* rec, int step) {
    std::int32_t row = rec->cursorRow, column = rec->cursorColumn;
    if (row < 1) return;
    BrowserEndEdit(window, rec, 1);
    const std::int32_t startRow = row, startColumn = column;
    for (;;) {
        column += step;
        if (column >= rec->columnCount) {
            column = 0;
            row = row >= rec->rowCount ? 1 : row + 1;
        } else if (column < 0) {
            column = rec->columnCount - 1;
            row = row <= 1 ? rec->rowCount : row - 1;
        }
        if (row == startRow && column == startColumn) break;
        const QueryColumn& c = rec->columns[column];
        if (c.editable && EditableType(c.type)) break;
    }
    if (row < rec->firstRow || row > rec->lastRow) BrowserSetScroll(window, rec, rec->firstColumn, row);
    if (column < rec->firstColumn || column > rec->lastColumn)
        BrowserSetScroll(window, rec, column, rec->firstRow);
    BrowserBeginEdit(window, rec, row, column);
}

void ClientExtent(PwlWindow* window, int* width, int* height) {
    PwlRect r{};
    WinGetClientRect(window, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
}

bool TableWritable(const BrowserRec* rec) {
    return !rec->readOnly && TableIsEditable(rec->table);
}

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
    return static_cast<int>(std::trunc(left + 8 + rec->charWidth));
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

void MouseDown(PwlWindow* window, BrowserRec* rec, const BrowserEvent* event) {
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
            // click makes the row's district the target.
            if (window == RedistrictGetWindow()) {
                RedistrictBrowserRowChosen(window, row);
                break;
            }
            if (!BrowserBeginEdit(window, rec, row, column)) {
                BrowserEndEdit(window, rec, 1);
                if (rec->beepOnRefusedEdit && rec->readOnly) BrowserSysBeep();
            }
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

void MouseUp(PwlWindow* window, BrowserRec* rec) {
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
                if (AcquireTable(rec->table)) {
                    id = TableBaseRowOf(rec->table, BrowserTableRow(rec, rec->dragAnchor),
                                        SelectionBaseOf(rec->table));
                    ReleaseTable(rec->table);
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

void KeyPressed(PwlWindow* window, BrowserRec* rec, int key) {
    int w = 0, h = 0;
    ClientExtent(window, &w, &h);
    const BrowserKeyMove m = BrowserKeyAction(rec, key, w, h);
    if (m.direction == -1) {
        BrowserCommand(window, rec, 205);
    } else if (m.direction == 11) {
        BrowserScroll(window, rec, 11, m.step, 0, m.step == 5 ? m.to : 0);
    } else if (m.direction == 12) {
        BrowserScroll(window, rec, 12, m.step, m.to, 0);
    }
}

void Notified(PwlWindow* window, BrowserRec* rec, NotifyEvent* n) {
    switch (n->code) {
        case kNotifySelectionChanged:
            if (n->sender != window) BrowserSysInvalidateAll(window);
            BrowserUpdateMenus(window, rec);
            break;
        case kNotifyTableLeaving:
            BrowserClose(window);
            break;
        case kNotifyTableData:
        case kNotifyColumnValues:
        case kNotifyQueryChanged:
            if (rec->rowOrder.empty()) rec->rowCount = TableRowCount(rec->table);
            BrowserRelayout(window, rec);
            BrowserSysInvalidateAll(window);
            break;
        default:
            break;
    }
}

}  // namespace

int BrowserOnEvent(PwlWindow* window, const BrowserEvent* event, void* record) {
    auto* rec = static_cast<BrowserRec*>(record);
    if (!rec || !event) return 1;
    if (event->notify) {
        Notified(window, rec, event->notify);
        return 1;
    }
    switch (event->kind) {
        case kBrEvUpdate: {
            const DrawScreenScope smooth(window);
            BrowserDraw(window, rec, 1);
            return 1;
        }
        case kBrEvSize:
            rec->firstRow = std::min(rec->firstRow, BrowserMaxFirstRow(rec, event->height));
            rec->firstColumn = std::min(rec->firstColumn, BrowserMaxFirstColumn(rec, event->width));
            BrowserRelayout(window, rec);
            BrowserPlaceEditorAfterScroll(window, rec);
            BrowserSysInvalidateAll(window);
            return 1;
        case kBrEvClose:
            BrowserClose(window);
            return 1;
        case kBrEvVScroll:
        case kBrEvHScroll:
            if (event->code >= 1 && event->code <= 5)
                BrowserScroll(window, rec, event->kind == kBrEvVScroll ? 11 : 12, event->code,
                              event->position, 0);
            return 1;
        case kBrEvFocus:
            if (event->active) {
                BrowserSysMenusFront();
                BrowserUpdateMenus(window, rec);
                BrowserUpdateStatusText(window, rec);
            }
            return 0;
        case kBrEvMouseDown:
        case kBrEvMouseDouble:
            if (event->button == 1) {
                if (!rec->dragKind) BrowserSysShortcut(window, event->h, event->v);
            } else if (event->button == 0 && !rec->dragKind) {
                MouseDown(window, rec, event);
            }
            return 1;
        case kBrEvMouseMove:
            if (rec->dragKind)
                MouseDrag(window, rec, event);
            else
                BrowserSysZoneCursor(window, &rec->zones, event->h, event->v);
            return 1;
        case kBrEvMouseUp:
            // Only the button that began a drag ends it.
            if (rec->dragKind && event->button == 0) {
                MouseUp(window, rec);
                BrowserSysZoneCursor(window, &rec->zones, event->h, event->v);
            }
            return 1;
        case kBrEvChar:
            if (rec->dragKind) return 1;
            if (!rec->editor) {
                if (BrowserKeyAction(rec, event->key, 0, 0).direction == 0) return 0;
                KeyPressed(window, rec, event->key);
                return 1;
            }
            if (event->key == 13) {
                BrowserEndEdit(window, rec, 1);
                return 1;
            }
            if (event->key == 27) {
                BrowserEndEdit(window, rec, 0);
                return 1;
            }
            if (event->key == 9) {
                NextCell(window, rec, event->shift ? -1 : 1);
                return 1;
            }
            return 0;
        default:
            if ((event->command == 205 || event->command == 303) && !rec->editor) {
                BrowserCommand(window, rec, event->command);
                return 1;
            }
            if (event->command == 201 && !rec->editor) {
                // Undo: the last table edit goes back, and the rows show it.
                UndoRun();
                rec->rowCount = TableRowCount(rec->table);
                BrowserRelayout(window, rec);
                BrowserSysInvalidateAll(window);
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
        BrowserSetScroll(window, rec, 0, row);
    } else {
        const std::int32_t first =
            column >= rec->firstColumn && column <= rec->lastColumn ? rec->firstColumn : column;
        if (row < rec->firstRow || row > rec->lastRow || first != rec->firstColumn)
            BrowserSetScroll(window, rec, first, row);
        BrowserBeginEdit(window, rec, row, column);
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
    BrowserPlaceEditorAfterScroll(window, rec);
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
    BrowserPlaceEditorAfterScroll(window, rec);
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
}

int BrowserOnOption(PwlWindow* window, int option, int value, void* record) {
    auto* rec = static_cast<BrowserRec*>(record);
    if (!rec || option != kWinOptReadOnly) return 0;
    BrowserSetReadOnly(window, rec, value);
    return 1;
}
