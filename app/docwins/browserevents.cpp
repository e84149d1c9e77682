// The browser's events: paint, size, scroll bars, clicks on the row buttons
// (the program's one selection) and on cells (the cell editor), keys, and
// the notifications of selection and table changes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/basics.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "docwins/browser.h"
#include "docwins/browsersys.h"
#include "frame/notify.h"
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
    if (type != kValDecimal && type != kValFloat && type != kValInteger && type != kValSmallInt) return true;
    const char* p = text;
    while (*p == ' ') ++p;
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

void BrowserSelectRow(PwlWindow* window, BrowserRec* rec, std::int32_t row, int mode) {
    if (!rec || row < 1 || row > rec->rowCount) return;
    if (!AcquireTable(rec->table)) return;
    IdSet ids = nullptr;
    if (!IdSetCreate(&ids)) {
        ReleaseTable(rec->table);
        return;
    }
    std::int32_t from = row, to = row;
    if (mode == 1 && gAnchorRow >= 1) {
        from = std::min(gAnchorRow, row);
        to = std::max(gAnchorRow, row);
    }
    BaseTableRec* base = SelectionBaseOf(rec->table);
    for (std::int32_t r = from; r <= to; ++r) {
        const std::int32_t id = TableBaseRowOf(rec->table, r, base);
        if (id > 0) IdSetAdd(&ids, id);
    }
    ReleaseTable(rec->table);
    if (mode != 1) gAnchorRow = row;
    // A click replaces the selection, Shift makes it the run from the anchor, Ctrl toggles one row.
    SelectionUpdate(rec->table, window, 0, &ids, mode == 3 ? 2 : 1, mode == 3 ? 0 : 1);
    FreeHandle(&ids);
    // The other windows of the table hear of it from the selection; this one repaints its marks.
    BrowserSysInvalidateAll(window);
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
    Flag16 ok = TableUpdateRows(rec->table, base, &a, row, 1, 0);
    FreeValue(&a.value);
    if (window) {
        rec->rowCount = TableRowCount(rec->table);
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

void MouseDown(PwlWindow* window, BrowserRec* rec, const BrowserEvent* event) {
    const int x = event->h, y = event->v;
    const BrowserZone* z = BrowserZoneAt(rec, x, y);
    if (!z) return;
    const std::int32_t row = BrowserRowAtY(rec, y);
    switch (z->id & 0xFF) {
        case kZoneButtons:
            BrowserEndEdit(window, rec, 1);
            if (row >= 1) BrowserSelectRow(window, rec, row, event->shift ? 1 : event->control ? 3 : 0);
            break;
        case kZoneCells: {
            const std::int32_t column = (z->id >> 8) & 0xFF;
            if (row < 1) break;
            if (!BrowserBeginEdit(window, rec, row, column)) BrowserEndEdit(window, rec, 1);
            break;
        }
        default:
            BrowserEndEdit(window, rec, 1);
            break;
    }
}

void Notified(PwlWindow* window, BrowserRec* rec, NotifyEvent* n) {
    switch (n->code) {
        case kNotifySelectionChanged:
            if (n->sender != window) BrowserSysInvalidateAll(window);
            break;
        case kNotifyTableLeaving:
            BrowserClose(window);
            break;
        case kNotifyTableData:
        case kNotifyColumnValues:
        case kNotifyQueryChanged:
            rec->rowCount = TableRowCount(rec->table);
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
        case kBrEvUpdate:
            BrowserDraw(window, rec, 1);
            return 1;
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
        case kBrEvMouseDown:
        case kBrEvMouseDouble:
            MouseDown(window, rec, event);
            return 1;
        case kBrEvChar:
            if (!rec->editor) return 0;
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
