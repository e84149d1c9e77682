// The Info window's record mode: the row's lines, their edit controls, the
// typed values collected as pending edits and written into the row.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/strings.h"
#include "frame/editctl.h"
#include "frame/editctl_font.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "kestrel/expr.h"
#include "maptools/infowin.h"
#include "maptools/tools.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

constexpr int kInfoToolId = 15;
constexpr std::int32_t kInfoCmdUndo = 201;
constexpr int kInfoUndoTypingKind = 7;

PwlWindow* InfoRowsWindow() {
    return InfoWindow();
}

// A column whose type is missing here gets no edit control, even when the column itself is marked
// editable.
bool InfoRowsEditableType(int type) {
    return (type >= 1 && type <= 6) || type == 8 || type == 10 || type == 16 || type == 21 || type == 24;
}

// The base table column a shown column stands for, when it may be edited.
bool InfoRowsColumnRef(const InfoWinRec* rec, int column, BaseTableRec** base, int* index) {
    QueryColumn* columns = TableColumns(rec->source);
    if (!columns || column < 0 || column >= rec->source->columnCount) return false;
    const QueryColumn& c = columns[column];
    if (!c.editable || !InfoRowsEditableType(c.type)) return false;
    // Only an expression that is a plain column reference can be written back. A computed column
    // fails here and stays plain text.
    return ExprIsColumnRef(static_cast<ExprCode>(c.expression), base, index) && *base;
}

// Either the table or the window can forbid editing. The answer is worked out at each call, so a
// change of the window's flag counts at once.
bool InfoRowsReadOnly(const InfoWinRec* rec) {
    const WindowRec* w = WinGetRecord(InfoRowsWindow());
    return rec->readOnlyByTable || (w && w->readOnly);
}

bool InfoRowsColumnEditable(const InfoWinRec* rec, int column) {
    BaseTableRec* base = nullptr;
    int index = -1;
    return !InfoRowsReadOnly(rec) && InfoRowsColumnRef(rec, column, &base, &index);
}

// Only trailing blanks go. Fetched and typed texts both pass through here, so "abc " typed over
// "abc" is no edit, while " abc" is one.
std::string InfoRowsTrimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

PwlRect InfoRowsClient() {
    PwlRect r{};
    WinGetClientRect(InfoRowsWindow(), &r);
    return r;
}

// Pending edits are keyed by the column number in the base table, so the shown column is
// translated first. A column that cannot be edited has no such number and gives null.
ColumnAssignment* InfoRowsPendingFor(const InfoWinRec* rec, int column) {
    BaseTableRec* base = nullptr;
    int index = -1;
    if (!InfoRowsColumnRef(rec, column, &base, &index)) return nullptr;
    for (ColumnAssignment* a = rec->pending; a; a = a->next)
        if (a->column == index) return a;
    return nullptr;
}

// Walks the links rather than the nodes, so the head of the list is removed like any other entry.
void InfoRowsDropPending(InfoWinRec* rec, int index) {
    ColumnAssignment** link = &rec->pending;
    while (*link) {
        if ((*link)->column == index) {
            ColumnAssignment* gone = *link;
            *link = gone->next;
            // The node is cut off before it is freed, because the call frees a whole list and
            // would take the remaining edits with it.
            gone->next = nullptr;
            AssignmentListFree(&gone);
        } else {
            link = &(*link)->next;
        }
    }
}

// Does nothing for a line without a control, and focusedLine then keeps its old value.
void InfoRowsFocus(InfoWinRec* rec, int line, bool select) {
    if (line < 0 || line >= kInfoWinMaxLines || !rec->slots[line].control) return;
    rec->focusedLine = line;
    CtlSetFocus(rec->slots[line].control, 1);
    if (select) EditSetSel(rec->slots[line].control, 0, -1);
}

}  // namespace

// Typed values of the old table are dropped here, not written, so a caller that wants them kept
// must call InfoWinCommitEdits first. Returns 0 when the table is already the shown one.
Flag16 InfoWinSetSource(InfoWinRec* rec, TableRec* table) {
    if (!rec || table == rec->source) return 0;
    rec->source = table;
    rec->firstColumn = 0;
    rec->row = 0;
    // Cleared before the layout below, which blanks the controls it reuses only while no row is
    // loaded.
    rec->rowLoaded = 0;
    rec->values.clear();
    InfoEditListFree(&rec->pending);
    // A table built on several bases is read only, so all the pending edits of a row belong to a
    // single base table.
    rec->readOnlyByTable = table && (!TableIsEditable(table) || table->baseCount > 1) ? 1 : 0;
    InfoWinLayoutRows(rec);
    rec->focusedLine = 0;
    if (rec->hasFocus) InfoRowsFocus(rec, 0, false);
    PwlWindow* w = InfoRowsWindow();
    if (w) WinInvalidateRect(w, nullptr);
    if (!table && w) NotifyWindowChanged(w);
    return 1;
}

std::int32_t InfoWinColumnCount(const InfoWinRec* rec) {
    return rec && rec->source ? rec->source->columnCount : 0;
}

// Refreshes only the texts in `values`; the controls are left alone, so what the user typed can
// still be compared with them. On failure the texts are empty.
Flag16 InfoWinFetchRow(InfoWinRec* rec) {
    if (!rec) return 0;
    rec->values.clear();
    if (!rec->source || rec->row <= 0 || !AcquireTable(rec->source)) return 0;
    const Flag16 fetched = FetchRow(rec->source, kFetchRow, rec->row, nullptr, nullptr, nullptr);
    if (fetched) {
        QueryColumn* columns = TableColumns(rec->source);
        for (std::int32_t i = 0; columns && i < rec->source->columnCount; ++i) {
            char text[257] = {};
            ValueCell v{};
            // Floats with 14 significant digits; dates as the browser shows
            // them, so that a typed date reads back alike.
            if (!QueryColumnEval(&columns[i], &v) ||
                !ValueToTextFull(&v, text, sizeof text,
                                 columns[i].type == kValDecimal ? columns[i].decimals : -1,
                                 v.type == kValDate ? 1 : 0))
                text[0] = 0;
            FreeValue(&v);
            // A column that fails to evaluate still adds an empty text, which keeps the positions
            // in `values` equal to the column numbers.
            rec->values.push_back(InfoRowsTrimmed(text));
        }
    }
    ReleaseTable(rec->source);
    return fetched ? 1 : 0;
}

Flag16 InfoWinValueText(InfoWinRec* rec, int column, char* out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    if (!rec || column < 0 || column >= static_cast<int>(rec->values.size())) return 0;
    StrCopyBounded(out, rec->values[static_cast<std::size_t>(column)].c_str(),
                   static_cast<std::size_t>(size));
    return 1;
}

// Gives 0 and an empty text when nothing is pending, which tells InfoWinSetRow to fall back on the
// row's own value.
Flag16 InfoWinPendingValueText(const InfoWinRec* rec, int column, char* out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = 0;
    const ColumnAssignment* a = rec ? InfoRowsPendingFor(rec, column) : nullptr;
    if (!a) return 0;
    QueryColumn* columns = TableColumns(rec->source);
    ValueToTextFull(&a->value, out, static_cast<std::size_t>(size), columns[column].decimals, 1);
    std::string trimmed = InfoRowsTrimmed(out);
    StrCopyBounded(out, trimmed.c_str(), static_cast<std::size_t>(size));
    return 1;
}

// Places the lines and makes, moves or destroys their controls, but puts no row values in them.
// After a layout that may make new controls, rowLoaded must be cleared and InfoWinSetRow called,
// as InfoWinScrollTo does; otherwise an empty new control would be collected as typed text.
void InfoWinLayoutRows(InfoWinRec* rec) {
    PwlWindow* w = InfoRowsWindow();
    if (!rec || !w) return;
    const PwlRect c = InfoRowsClient();
    std::int32_t shown = 0;
    if (rec->source) {
        const std::int32_t count = InfoWinColumnCount(rec);
        const std::int32_t fit =
            rec->lineHeight > 0 ? (c.bottom - c.top - rec->statusHeight) / rec->lineHeight : 0;
        // The smallest of three limits wins. With 12 columns, firstColumn 5 and room for 10 lines,
        // 7 lines are shown; a window too low for a line gives 0, not a negative count.
        shown = std::max<std::int32_t>(0, std::min({count - rec->firstColumn, kInfoWinMaxLines, fit}));
        WinSetScrollRange(w, 1, 0, std::max<std::int32_t>(count - shown, 0));
        WinSetScrollPos(w, 1, rec->firstColumn);
        FontSelect(w, &rec->font);
        QueryColumn* columns = TableColumns(rec->source);
        rec->labelWidth = 0;
        // Measures the names of all columns, not just the shown ones, so the values do not shift
        // sideways while scrolling.
        for (std::int32_t i = 0; columns && i < count; ++i)
            rec->labelWidth = std::max(
                rec->labelWidth,
                DrawTextWidth(w, columns[i].name, static_cast<std::int32_t>(std::strlen(columns[i].name))));
        rec->labelWidth += DrawTextWidth(w, ":  ", 3);
        const int margins = EditMarginLeftGet() + EditMarginRightGet();
        for (std::int32_t n = 0; n < shown; ++n) {
            const int column = rec->firstColumn + n;
            InfoEditSlot& slot = rec->slots[n];
            const int right =
                std::min<int>(margins + rec->labelWidth + rec->widthW * (columns[column].displayWidth + 1),
                              c.right - c.left - 3);
            slot.rect = PwlRect{static_cast<std::int16_t>(c.top + n * rec->lineHeight + 2),
                                static_cast<std::int16_t>(c.left + rec->labelWidth),
                                static_cast<std::int16_t>(c.top + (n + 1) * rec->lineHeight + 3),
                                static_cast<std::int16_t>(c.left + right)};
            if (!InfoRowsColumnEditable(rec, column)) {
                // The slot may hold a control from the column that was on this line before.
                // Elsewhere a null control means a line without an edit.
                CtlDestroy(&slot.control);
                continue;
            }
            // The control fills its box but for the outline: a native edit needs its
            // frame's room around the text.
            const PwlRect box{static_cast<std::int16_t>(slot.rect.top + 2),
                              static_cast<std::int16_t>(slot.rect.left + 2),
                              static_cast<std::int16_t>(slot.rect.bottom - 2),
                              static_cast<std::int16_t>(slot.rect.right - 2)};
            rec->loading = 1;
            if (slot.control) {
                CtlShowAt(slot.control, &box, 0);
                if (rec->fontChanged) CtlApplyFont(w, slot.control, &rec->font);
                // Keeps the previous row's text from showing until InfoWinSetRow fills the
                // control.
                if (!rec->rowLoaded) EditSetLongText(slot.control, "");
            } else {
                slot.control = CtlCreate(&box, w, kInfoWinFirstEditId + n, 0);
                if (slot.control) {
                    CtlApplyFont(w, slot.control, &rec->font);
                    // Made without the focus, it shows with its window.
                    pwl_win_show(slot.control->control, 1);
                }
            }
            rec->loading = 0;
            // Numbers may take their thousands separators beyond the width.
            int limit = columns[column].displayWidth;
            // A width of 10 becomes 10 + 9 / 3 = 13, enough for "1,234,567,890". The cap of 256
            // below matches the 257 byte buffers the text is read into.
            if (ValueTypeIsNumber(columns[column].type)) limit += (limit - 1) / 3;
            if (slot.control) EditLimitText(slot.control, std::min(limit, 256));
        }
    } else {
        WinSetScrollRange(w, 1, 0, 0);
        WinSetScrollPos(w, 1, 0);
        rec->firstColumn = 0;
    }
    rec->lines = shown;
    // Without a source `shown` is 0, so this removes every control.
    for (std::int32_t n = shown; n < kInfoWinMaxLines; ++n) CtlDestroy(&rec->slots[n].control);
    rec->fontChanged = 0;
}

// Pending edits are matched by column alone and are not cleared here, so they must be written or
// freed before another row is set, or they would appear on that row.
Flag16 InfoWinSetRow(std::int32_t row, InfoWinRec* rec, int force) {
    if (!rec || !rec->source) return 0;
    const bool changed = row != rec->row;
    if (changed) {
        rec->row = row;
        rec->rowLoaded = 0;
    }
    Flag16 fetched = 1;
    // A hidden window puts off the fetch unless forced; rowLoaded stays 0, so a later call does
    // it. Force does not reload a row that is already loaded: callers clear rowLoaded for that.
    if ((force || rec->shown) && !rec->rowLoaded) {
        if (InfoWinFetchRow(rec)) {
            rec->loading = 1;
            for (std::int32_t n = 0; n < rec->lines; ++n) {
                InfoEditSlot& slot = rec->slots[n];
                if (!slot.control) continue;
                char text[257] = {};
                // A pending edit goes before the stored value, so typing survives when its column
                // scrolls out and back.
                if (!InfoWinPendingValueText(rec, rec->firstColumn + n, text, sizeof text))
                    InfoWinValueText(rec, rec->firstColumn + n, text, sizeof text);
                EditSetLongText(slot.control, text);
            }
            rec->loading = 0;
            if (PwlWindow* w = InfoRowsWindow()) WinInvalidateRect(w, nullptr);
            if (ToolGetCurrent() == kInfoToolId && rec->hasFocus) InfoRowsFocus(rec, rec->focusedLine, false);
            rec->rowLoaded = 1;
        } else {
            fetched = 0;
            // A row that cannot be fetched empties the window, and its pending edits go too.
            InfoWinSetSource(rec, nullptr);
        }
    }
    if (changed)
        if (PwlWindow* w = InfoRowsWindow()) NotifyWindowChanged(w);
    return fetched;
}

// Rebuilds the pending edits of the shown lines from their controls. Edits of columns scrolled out
// of view stay in the list untouched, so the list can cover more columns than are visible.
void InfoWinCollectEdits(InfoWinRec* rec) {
    if (!rec || !rec->source || rec->row <= 0 || InfoRowsReadOnly(rec) || !rec->shown || !rec->rowLoaded ||
        rec->loading)
        return;
    // The values are compared with the row as it is now.
    if (!InfoWinFetchRow(rec)) return;
    QueryColumn* columns = TableColumns(rec->source);
    for (std::int32_t n = 0; n < rec->lines; ++n) {
        const int column = rec->firstColumn + n;
        BaseTableRec* base = nullptr;
        int index = -1;
        if (!rec->slots[n].control || !InfoRowsColumnRef(rec, column, &base, &index)) continue;
        // The old edit goes before the comparison, so typing 15 over 12 and then 12 again leaves
        // nothing pending.
        InfoRowsDropPending(rec, index);
        char typed[257] = {};
        CtlGetText(rec->slots[n].control, typed, sizeof typed);
        const std::string text = InfoRowsTrimmed(typed);
        if (text == rec->values[static_cast<std::size_t>(column)]) continue;
        auto* a = static_cast<ColumnAssignment*>(std::calloc(1, sizeof(ColumnAssignment)));
        if (!a) break;
        a->column = index;
        a->valueKind = kAssignLiteral;
        const int type =
            columns[column].type == kValChar ? static_cast<int>(kValString) : columns[column].type;
        ParseValueEx(text.c_str(), type, -1, columns[column].decimals, 1, &a->value, 1);
        a->next = rec->pending;
        rec->pending = a;
        rec->pendingBase = base;
    }
}

// Collects only until undo has been offered. Later typing stays in the controls and is picked up
// by the next scroll or commit.
void InfoWinNoteEdit(InfoWinRec* rec) {
    if (!rec || rec->loading || rec->undoOffered) return;
    InfoWinCollectEdits(rec);
    if (!rec->pending) return;
    char text[64] = {};
    UndoMenuText(text, sizeof text, kInfoUndoTypingKind, 0);
    MenuSetCommandText(kInfoCmdUndo, text);
    MenuEnableCommand(kInfoCmdUndo, 1);
    rec->undoOffered = 1;
}

// Returns 1 also when there was nothing to write, and 0 when the write failed or the window was in
// no state to commit.
Flag16 InfoWinCommitEdits(InfoWinRec* rec) {
    if (!rec || !rec->source || rec->row <= 0 || InfoRowsReadOnly(rec) || !rec->rowLoaded || rec->committing)
        return 0;
    // Makes a nested call return at once, should the write or its effects lead back here.
    rec->committing = 1;
    InfoWinCollectEdits(rec);
    Flag16 ok = 1;
    const bool wrote = rec->pending != nullptr;
    if (wrote) {
        ok = TableUpdateRows(rec->source, rec->pendingBase, rec->pending, rec->row, 1, 0);
        rec->undoOffered = 0;
    }
    // The list is freed whether or not the write succeeded. After a failure the reload below
    // therefore shows the stored values again.
    InfoEditListFree(&rec->pending);
    BaseTableRec* base = rec->pendingBase;
    rec->pendingBase = nullptr;
    rec->committing = 0;
    if (wrote) {
        // The other windows of the table show the new values.
        if (base) NotifyTableChangedArea(base, nullptr, nullptr, 0, 0, 0);
        // Forces a new fetch, so the controls show the values as the table now holds them rather
        // than as they were typed.
        rec->rowLoaded = 0;
        InfoWinSetRow(rec->row, rec, 0);
    }
    return ok;
}

void InfoEditListFree(ColumnAssignment** list) {
    AssignmentListFree(list);
}

Flag16 InfoWinUndoTyping() {
    InfoWinRec* rec = InfoWinRecord();
    if (!rec || rec->listMode || !rec->source) return 0;
    // Catches typing that has not been collected yet; without it, undoOffered might still be 0
    // although a control was changed.
    InfoWinNoteEdit(rec);
    if (!rec->undoOffered) return 0;
    // The list must be empty before the row is set again, or InfoWinSetRow would put the typed
    // texts back.
    InfoEditListFree(&rec->pending);
    rec->rowLoaded = 0;
    InfoWinSetRow(rec->row, rec, 1);
    rec->undoOffered = 0;
    UndoDiscard(nullptr);
    return 1;
}

// In list mode `index` is a hit, in record mode the column for the first line.
void InfoWinScrollTo(std::int32_t index, InfoWinRec* rec, int moveFocus) {
    if (!rec) return;
    if (rec->listMode) {
        if (index != rec->currentHit) {
            rec->currentHit = index;
            InfoWinFill(1);
        }
        return;
    }
    const std::int32_t count = InfoWinColumnCount(rec);
    if (count <= 0) return;
    // Wraps at both ends: with 12 columns, 12 becomes 0 and -1 becomes 11.
    index %= count;
    if (index < 0) index += count;
    if (index == rec->firstColumn) return;
    // Must run before firstColumn changes, because that is what ties each control to its column.
    InfoWinCollectEdits(rec);
    // The focus stays on its column as the lines move under it.
    rec->focusedLine += rec->firstColumn - index;
    rec->firstColumn = index;
    rec->rowLoaded = 0;
    InfoWinLayoutRows(rec);
    rec->focusedLine =
        std::clamp<std::int32_t>(rec->focusedLine, 0, std::max<std::int32_t>(0, rec->lines - 1));
    InfoWinSetRow(rec->row, rec, 1);
    if (PwlWindow* w = InfoRowsWindow()) WinInvalidateRect(w, nullptr);
    if (rec->hasFocus || moveFocus) InfoRowsFocus(rec, rec->focusedLine, true);
}

// Goes to the next editable column in the direction of `step`, past the ends and scrolling if
// needed. It needs a control on the focused line to start from.
void InfoWinMoveFocus(int step, InfoWinRec* rec) {
    if (!rec || rec->focusedLine < 0 || rec->focusedLine >= kInfoWinMaxLines ||
        !rec->slots[rec->focusedLine].control)
        return;
    const std::int32_t count = InfoWinColumnCount(rec);
    std::int32_t column = rec->firstColumn + rec->focusedLine;
    // At most one round of the columns, so the search ends even when none can be edited. Adding
    // count keeps the remainder from going negative for a step of -1.
    for (std::int32_t tries = 0; tries < count; ++tries) {
        column = (column + count + step) % count;
        if (!InfoRowsColumnEditable(rec, column)) continue;
        if (column < rec->firstColumn) {
            InfoWinScrollTo(column, rec, 0);
        } else if (column >= rec->firstColumn + rec->lines) {
            InfoWinScrollTo(column - rec->lines + 1, rec, 0);
        }
        InfoRowsFocus(rec, column - rec->firstColumn, true);
        return;
    }
}
