// The browser window's record: creation, font measurement, layout in the
// client area, row fetch, the status text, scrolling and closing.
#include "docwins/browser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/utils.h"
#include "docwins/browsersys.h"
#include "docwins/redistrict.h"
#include "draw/text.h"
#include "frame/notify.h"
#include "frame/tile.h"
#include "frame/winwrap.h"
#include "geometry/drawsvc.h"
#include "geometry/stylemerge.h"
#include "mapwin/maphost.h"
#include "mapwin/maphotlink.h"
#include "mapwin/mapsys.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"

namespace {

// Counts every call of BrowserFetchRow, including those that find no row; nothing here sets it
// back to zero.
std::int64_t gFetches = 0;

// Frees what each column holds before the array itself, since the columns can no longer be reached
// afterwards. Null columns are accepted, and clearing the pointer and count makes a second call
// harmless. FreeHandle takes the address of a handle, hence the local copy.
void BrowserFreeColumns(BrowserRec* rec) {
    for (int i = 0; rec->columns && i < rec->columnCount; ++i) QueryColumnFree(&rec->columns[i]);
    MemHandle h = rec->columns;
    if (h) FreeHandle(&h);
    rec->columns = nullptr;
    rec->columnCount = 0;
}

void ClientSize(PwlWindow* window, int* width, int* height) {
    PwlRect r{};
    WinGetClientRect(window, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
}

void Invalidate(PwlWindow* window, int l, int t, int r, int b) {
    BrowserSysInvalidate(window, l, t, r, b);
}

// The whole structure is zeroed first so that fields not set here, and the bytes after the face
// name, have a fixed value: BrowserFontIsDefault compares all the bytes of the style.
void DefaultFont(FontStyle* font) {
    std::memset(font, 0, sizeof *font);
    std::snprintf(font->faceName, sizeof font->faceName, "%s", FontDefaultFace());
    font->pointSize = 9;
    font->foreColour = 0x000000;
    font->backColour = 0xFFFFFF;
}

// A new window without a rectangle: whole columns for half the frame's
// width and rows for half its height, at most the table's when it has any.
void PlaceNew(PwlWindow* w, BrowserRec* rec) {
    int areaWidth = 0, areaHeight = 0, barHeight = 0, barWidth = 0;
    BrowserSysFrameArea(&areaWidth, &areaHeight);
    // Without a usable frame area the window keeps the size it was created with.
    if (areaWidth <= 0 || areaHeight <= 0) return;
    BrowserSysScrollBarSizes(&barHeight, &barWidth);
    // The window is placed by its client rectangle, so no frame is added here.
    int width = 0, height = 0;
    BrowserDefaultSize(rec, areaWidth, areaHeight, 0, 0, barHeight, &width, &height);
    // Narrow columns still leave the title readable: the title bar would
    // otherwise cut the table's name short.
    width = std::max(width + barWidth - 1, std::min(BrowserSysTitleWidth(w), areaWidth));
    // The order is top, left, bottom, right, as BrowserMoveResize reads it. With a computed width
    // of 180, a bar of 17 and a title needing 240 in an area of 800, the width becomes max(196,
    // 240) = 240. The limit of 32000 keeps both values within 16 bits.
    const std::int16_t rect[4] = {0, 0, static_cast<std::int16_t>(std::min(height, 32000)),
                                  static_cast<std::int16_t>(std::min(width, 32000))};
    // The origin is kept, so the two zeros at the start of the rectangle do not move the window;
    // they only make the other two values its height and width.
    BrowserMoveResize(w, rec, rect, 1, 0);
}

}  // namespace

std::int64_t BrowserFetchCount() {
    return gFetches;
}

namespace {

// The resolution of the device a page or picture is drawn on while that
// drawing runs (0: the screen), and the screen's own.
std::int32_t gPrintResolution = 0, gScreenResolution = 0;

}  // namespace

// The screen's resolution is saved only when no device drawing is running, so a second call before
// the end changes the device without overwriting the saved screen value. Each length measured
// until BrowserPrintDeviceEnd is then for the device.
void BrowserPrintDeviceBegin(std::int32_t resolution) {
    if (!gPrintResolution) gScreenResolution = PenDeviceResolution();
    gPrintResolution = resolution;
    SetPenDeviceResolution(resolution);
}

// Does nothing when no device drawing is running, so a stray call cannot set a resolution that was
// never saved. One call returns to the screen, however many times the beginning was called.
void BrowserPrintDeviceEnd() {
    if (!gPrintResolution) return;
    SetPenDeviceResolution(gScreenResolution);
    gPrintResolution = 0;
}

// Scales a length in screen pixels to the device being drawn on; on the screen itself it comes
// back unchanged. With a screen of 96 and a printer of 600, a length of 5 becomes 5 * 600 / 96,
// that is 31.
std::int32_t BrowserDeviceLen(std::int32_t length) {
    if (!gPrintResolution || gScreenResolution <= 0) return length;
    return MulDivRound(length, gPrintResolution, gScreenResolution);
}

// A result of 1 must be matched by one BrowserReleaseTable; after 0 there is nothing to release.
// Each successful call also refreshes the row count, so rows added or deleted elsewhere are
// noticed here.
Flag16 BrowserAcquireTable(BrowserRec* rec) {
    if (!rec || !AcquireTable(rec->table)) return 0;
    // A districts browser counts the districts it shows; a table browser the table's rows.
    if (rec->rowOrder.empty()) rec->rowCount = TableRowCount(rec->table);
    return 1;
}

void BrowserReleaseTable(BrowserRec* rec) {
    if (rec) ReleaseTable(rec->table);
}

// The window's data is cast only when its kind says it is a browser. Other kinds of window give
// null, and so does a browser whose data BrowserClose has already cleared.
BrowserRec* BrowserFromWindow(PwlWindow* window) {
    int kind = 0;
    void* data = MapSysKindData(window, &kind);
    return kind == kBrowserKind ? static_cast<BrowserRec*>(data) : nullptr;
}

ProgEditCtl* BrowserEditorOf(void* record) {
    return record ? static_cast<BrowserRec*>(record)->editor : nullptr;
}

// Sets the row height and the average character width from the font in use, measured on the 52
// letters in the normal and then the bold face. It works on a copy of the font, so the bold bit
// never reaches the record. The layout depends on these values, so a font change must measure
// first and lay out afterwards, as BrowserRefreshFont does.
void BrowserMeasureFont(PwlWindow* window, BrowserRec* rec) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    FontStyle f = rec->font;
    FontSelect(window, &f);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(window, &leading, &ascent, &descent);
    const std::int32_t normal = DrawTextWidth(window, kLetters, 52);
    // Adding half the divisor rounds to the nearest whole pixel: a width of 370 gives 396 / 52 =
    // 7, and 400 gives 426 / 52 = 8.
    const std::int32_t average = (normal + 26) / 52;
    rec->rowHeight = ascent + descent + leading;
    rec->cellDescent = descent;
    f.style |= 1;
    FontSelect(window, &f);
    std::int32_t bl = 0, ba = 0, bd = 0;
    DrawFontMetrics(window, &bl, &ba, &bd);
    rec->headerDescent = bd;
    const std::int32_t bold = DrawTextWidth(window, kLetters, 52);
    // The normal average is widened by the ratio of bold to normal so that header text has room
    // too. With widths of 364 and 416 the average is 7 and the result 7 * 416 / 364 = 8. The fixed
    // 7 avoids a division by zero when nothing could be measured.
    rec->charWidth = normal > 0 ? average * (static_cast<double>(bold) / normal) : 7;
    if (rec->charWidth <= 0) rec->charWidth = 7;
    if (rec->rowHeight <= 0) rec->rowHeight = 12;
    // The spacing is added after the fallback height, so it is there in either case, and it is
    // scaled for the device while printing.
    rec->rowHeight += BrowserDeviceLen(5);
}

void BrowserFitToClient(PwlWindow* window, BrowserRec* rec) {
    PwlRect r{};
    WinGetClientRect(window, &r);
    BrowserComputeLayout(rec, 0, 0, r.right - r.left, r.bottom - r.top, 0);
}

// Turns a position in the browser, counted from 1, into a row of the table. Without a row order
// the two are the same and no range is checked. With the order {7, 3, 9}, position 2 gives row 3
// and position 4 gives 0, meaning no such row.
std::int32_t BrowserTableRow(const BrowserRec* rec, std::int32_t position) {
    if (!rec || rec->rowOrder.empty()) return position;
    if (position < 1 || position > static_cast<std::int32_t>(rec->rowOrder.size())) return 0;
    return rec->rowOrder[static_cast<std::size_t>(position - 1)];
}

Flag16 BrowserFetchRow(BrowserRec* rec, std::int32_t position, BrowserRowSlot* slot) {
    ++gFetches;
    const std::int32_t row = BrowserTableRow(rec, position);
    // Only a browser with a row order stops here; otherwise the position goes on to FetchRow,
    // which reports the end itself. The slot is reset so that it does not keep the row it held
    // before.
    if (row < 1 && !rec->rowOrder.empty()) {
        if (slot) *slot = BrowserRowSlot{};
        return 0;
    }
    std::int32_t id = 0;
    std::int16_t selected = 0, end = 0;
    const Flag16 ok = FetchRow(rec->table, kFetchRow, row, &id, &selected, &end);
    if (slot) {
        // A fetch that succeeds but reports the end still counts as no row, both in the slot and
        // in the result.
        slot->present = ok && !end ? 1 : 0;
        slot->rowId = ok ? id : 0;
        slot->selected = ok && SelectionHasRow(rec->table, id) ? 1 : 0;
    }
    return ok && !end ? 1 : 0;
}

// Takes no row: the text comes from the row fetched last, so BrowserFetchRow has to run first
// while the table is acquired. The output is emptied before any check, so a refused call leaves an
// empty text.
Flag16 BrowserColumnText(BrowserRec* rec, std::int32_t column, char* out, std::size_t size) {
    if (out && size) out[0] = 0;
    if (!rec || column < 0 || column >= rec->columnCount) return 0;
    return QueryColumnText(&rec->columns[column], out, size, 1);
}

Flag16 BrowserCellText(BrowserRec* rec, std::int32_t row, std::int32_t column, char* out, int size) {
    if (out && size > 0) out[0] = 0;
    if (!rec || column < 0 || column >= rec->columnCount || !BrowserAcquireTable(rec)) return 0;
    // No slot is needed here; the fetch is made to set the current row that the column's text is
    // then read from.
    Flag16 ok = BrowserFetchRow(rec, row, nullptr);
    if (ok) {
        ok = BrowserColumnText(rec, column, out, static_cast<std::size_t>(size));
        // A column that gives no text is told to the caller by the result alone, so no error is
        // left pending for later code.
        if (!ok) ErrClear();
    }
    BrowserReleaseTable(rec);
    return ok;
}

void BrowserUpdateStatusText(PwlWindow* window, BrowserRec* rec) {
    // The status line is shared by the windows, so only the front browser may write to it.
    if (!rec || window != BrowserSysFront()) return;
    std::string text;
    if (rec->rowCount > 0 && rec->lastRow >= rec->firstRow) {
        char a[16], b[16], c[16];
        std::snprintf(a, sizeof a, "%d", rec->firstRow);
        std::snprintf(b, sizeof b, "%d", rec->lastRow);
        std::snprintf(c, sizeof c, "%d", rec->rowCount);
        text = MessageFill(LoadResString(kStrBrowserRecords), {a, b, c});
    } else {
        text = LoadResString(kStrBrowserNoRecords);
    }
    BrowserSysStatus(text.c_str());
}

void BrowserUpdateScrollBars(PwlWindow* window, BrowserRec* rec) {
    int w = 0, h = 0;
    ClientSize(window, &w, &h);
    // Row numbers are shifted right by s to fit the bar, and the range and position must use the
    // same shift. With s = 4, first row 1000 is shown at position 62. Columns are not shifted.
    const int s = BrowserScrollShift(rec);
    // A bar is set only when it changes: setting it repaints it.
    const std::int32_t bars[4] = {BrowserMaxFirstColumn(rec, w), rec->firstColumn,
                                  BrowserMaxFirstRow(rec, h) >> s, rec->firstRow >> s};
    if (bars[0] != rec->bars[0]) WinSetScrollRange(window, 0, 0, bars[0]);
    // The position is set again after a new range even if it is the same number, since its place
    // on the bar depends on the range.
    if (bars[0] != rec->bars[0] || bars[1] != rec->bars[1]) WinSetScrollPos(window, 0, bars[1]);
    if (bars[2] != rec->bars[2]) WinSetScrollRange(window, 1, 1, bars[2]);
    if (bars[2] != rec->bars[2] || bars[3] != rec->bars[3]) WinSetScrollPos(window, 1, bars[3]);
    std::memcpy(rec->bars, bars, sizeof bars);
}

// The order matters: the fit sets the visible rows and columns from the client size, the edges are
// built for those columns, and the column layout and the bars use the result. Scroll positions are
// taken as they are, so callers that may have passed the last valid one call BrowserClampScroll
// first.
void BrowserRelayout(PwlWindow* window, BrowserRec* rec) {
    BrowserFitToClient(window, rec);
    BrowserBuildColumnEdges(rec, 0);
    BrowserLayoutColumns(rec);
    BrowserUpdateScrollBars(window, rec);
}

void BrowserRefreshFont(PwlWindow* window, BrowserRec* rec) {
    BrowserMeasureFont(window, rec);
    BrowserRelayout(window, rec);
    BrowserPlaceEditor(window, rec, 0);
    BrowserSysInvalidateAll(window);
}

// A mask of 0 means all attributes. A merge that changes no byte gives 0 and skips the measuring,
// the repaint and the change notice.
Flag16 BrowserSetFont(PwlWindow* window, BrowserRec* rec, const FontStyle* font, std::uint32_t mask) {
    if (!rec || !font) return 0;
    const FontStyle before = rec->font;
    FontMergeAttrs(&rec->font, font, mask ? mask : kMergeFontAll);
    if (std::memcmp(&before, &rec->font, sizeof before) == 0) return 0;
    BrowserRefreshFont(window, rec);
    NotifyWindowChanged(window);
    return 1;
}

Flag16 BrowserFontIsDefault(const BrowserRec* rec) {
    FontStyle usual{};
    DefaultFont(&usual);
    return rec && std::memcmp(&usual, &rec->font, sizeof usual) == 0 ? 1 : 0;
}

// Direction 11 scrolls rows and the other branch scrolls columns. Where part of the old picture
// stays in view its pixels are moved and only the rest is drawn; otherwise the whole window is.
// The target comes from BrowserScrollTarget, and a target equal to the present place ends the call
// before anything is touched.
void BrowserScroll(PwlWindow* window, BrowserRec* rec, int direction, int step, int position,
                   std::int32_t row) {
    int w = 0, h = 0;
    ClientSize(window, &w, &h);
    const std::int32_t target = BrowserScrollTarget(rec, direction, step, position, row, w, h);
    if (direction == 11) {
        // Positive when scrolling towards the first row. Going from row 10 to row 13 gives d = -3,
        // and with rows 17 pixels high the picture moves by -51, that is upwards.
        const std::int32_t d = rec->firstRow - target;
        if (d == 0) return;
        // Taken before the new layout, which changes the last row. If the move is as large as this
        // count, no row stays in view and there are no pixels worth moving.
        const std::int32_t shown = rec->lastRow - rec->firstRow + 1;
        // The fetched rows move by the same distance as the first row, so each slot still belongs
        // to the row on its line and rows that stay in view keep their data.
        BrowserShiftRowSlots(rec, d);
        rec->firstRow = target;
        BrowserRelayout(window, rec);
        const int dy = static_cast<int>(std::trunc(d * rec->rowHeight));
        const int top = rec->dataTop + 1, right = rec->dataRight + 1;
        if (std::abs(d) < shown && std::abs(d) < rec->rowSlotCount) {
            // The window layer draws the band that came into view.
            BrowserSysScrollPixels(window, 0, top, right, h, 0, dy);
            // Once the last row has come into view, the space below it would still show moved
            // pixels, so it is drawn again together with the data's bottom line.
            if (dy < 0 && rec->lastRow == rec->rowCount) Invalidate(window, 0, rec->dataBottom - 1, w, h);
        } else {
            BrowserSysInvalidateAll(window);
        }
    } else {
        if (target == rec->firstColumn) return;
        // The old columns and outline are kept because the fit below replaces them, and both the
        // edge shift and the invalidated areas are measured from them.
        const std::int32_t oldFirst = rec->firstColumn, oldLast = rec->lastColumn;
        const int oldLeft = rec->dataLeft, oldRight = rec->dataRight;
        // Whole pixels, so that the columns kept in view land where the moved pixels do.
        const int dx = static_cast<int>(std::lround(BrowserColumnSpan(rec, oldFirst, target)));
        rec->firstColumn = target;
        BrowserFitToClient(window, rec);
        // Edges of columns that stay in view are moved by the same whole number of pixels as the
        // picture, instead of being built afresh, so lines drawn later meet those already on the
        // screen.
        BrowserShiftColumnEdges(rec, dx, oldFirst, oldLast);
        BrowserLayoutColumns(rec);
        BrowserUpdateScrollBars(window, rec);
        if (dx != 0 && std::abs(dx) < oldRight - oldLeft) {
            // The window layer draws the columns that came into view.
            BrowserSysScrollPixels(window, rec->dataLeft, 0, w, rec->dataBottom + 2, dx, 0);
            // The data's outline moved with the pixels, and the page beyond
            // the last column follows the new data right.
            if (dx > 0) Invalidate(window, oldLeft + dx - 2, 0, oldLeft + dx + 3, h);
            // Starts at whichever lies further left, the moved old outline or the new one. With an
            // old right of 400, dx = -60 and a new right of 380, it is min(340, 380) - 2 = 338.
            Invalidate(window, std::min(oldRight + std::min(dx, 0), rec->dataRight) - 2, 0, w, h);
        } else {
            BrowserSysInvalidateAll(window);
        }
    }
    BrowserPlaceEditor(window, rec, 0);
    BrowserUpdateStatusText(window, rec);
    NotifyWindowChanged(window);
}

// Requests with a step outside 1 to 5 or an unknown direction are dropped here; without the check,
// BrowserScroll would treat any direction other than 11 as columns.
void BrowserScrollBy(PwlWindow* window, const BrowserScrollRequest& request, BrowserRec* rec) {
    if (request.step < 1 || request.step > 5) return;
    if (request.direction != 11 && request.direction != 12) return;
    BrowserScroll(window, rec, request.direction, request.step, request.position, 0);
}

// Pulls the scroll position back when the window or the data no longer allows it, and never moves
// it forward. It changes the position and marks areas for drawing but computes no layout, so the
// callers here do that afterwards. Gives 1 when something moved.
Flag16 BrowserClampScroll(PwlWindow* window, BrowserRec* rec) {
    int w = 0, h = 0;
    ClientSize(window, &w, &h);
    const std::int32_t row = BrowserMaxFirstRow(rec, h), column = BrowserMaxFirstColumn(rec, w);
    const bool rows = rec->firstRow > row, columns = rec->firstColumn > column;
    if (!rows && !columns) return 0;
    if (rows) {
        // The distance needs the old first row, so the slots move before it is replaced: from row
        // 50 back to 41 they shift by 9.
        BrowserShiftRowSlots(rec, rec->firstRow - row);
        rec->firstRow = row;
    }
    if (columns) rec->firstColumn = column;
    if (rows && columns)
        BrowserSysInvalidateAll(window);
    else if (rows)
        Invalidate(window, 0, static_cast<int>(BrowserHeaderHeight(rec)), w, h);
    else
        Invalidate(window, BrowserMargin(rec), 0, w, h);
    NotifyWindowChanged(window);
    return 1;
}

// Goes to a given column (from 0) and row (from 1), both first limited to the valid range. A move
// along one axis is left to BrowserScroll, which can reuse pixels; a move along both is laid out
// and drawn whole.
void BrowserSetScroll(PwlWindow* window, BrowserRec* rec, std::int32_t column, std::int32_t row) {
    int w = 0, h = 0;
    ClientSize(window, &w, &h);
    column = std::clamp(column, 0, BrowserMaxFirstColumn(rec, w));
    row = std::clamp(row, 1, BrowserMaxFirstRow(rec, h));
    if (column == rec->firstColumn && row == rec->firstRow) return;
    if (column == rec->firstColumn) return BrowserScroll(window, rec, 11, 5, 0, row);
    if (row == rec->firstRow) return BrowserScroll(window, rec, 12, 5, column, 0);
    BrowserShiftRowSlots(rec, rec->firstRow - row);
    rec->firstColumn = column;
    rec->firstRow = row;
    BrowserClampScroll(window, rec);
    BrowserRelayout(window, rec);
    BrowserPlaceEditor(window, rec, 0);
    BrowserSysInvalidateAll(window);
    BrowserUpdateStatusText(window, rec);
    NotifyWindowChanged(window);
}

// Scrolls as little as needed to bring the cursor cell into view, and does nothing when there is
// no cursor or its column is out of range.
void BrowserRevealCursor(PwlWindow* window, BrowserRec* rec) {
    if (!rec || rec->cursorRow < 1 || rec->cursorColumn < 0 || rec->cursorColumn >= rec->columnCount) return;
    int w = 0, h = 0;
    ClientSize(window, &w, &h);
    std::int32_t row = rec->firstRow, column = rec->firstColumn;
    if (rec->cursorRow < rec->firstRow) {
        row = rec->cursorRow;
    } else if (rec->cursorRow >= rec->lastRow) {
        // The last row may be cut by the window's bottom: the cursor row comes wholly into view.
        row = rec->cursorRow - (rec->lastRow - rec->firstRow);
        // With rows 10 to 20 shown and the cursor on 25, the line above gives 25 - 10 = 15, which
        // would put the cursor on the last, perhaps cut, line. One more gives 16, unless the end
        // of the scroll range is already reached.
        if (row < BrowserMaxFirstRow(rec, h)) ++row;
    }
    const double width = BrowserColumnWidth(rec, rec->cursorColumn);
    if (rec->cursorColumn < rec->firstColumn) {
        column = rec->cursorColumn;
    } else if (rec->cursorColumn > rec->lastColumn ||
               (rec->cursorColumn == rec->lastColumn && rec->cursorColumn > rec->firstColumn &&
                !rec->columnEdges.empty() && rec->columnEdges.back() > rec->dataRight)) {
        // Earlier columns stay in view as far as the room allows.
        const double dataWidth = w - BrowserMargin(rec);
        // With 300 pixels for data and a cursor column 100 wide, 200 are left. An earlier column
        // of 80 fits and leaves 120, the next of 150 does not, so the column of 80 becomes the
        // first. A cursor column wider than the data leaves negative room and becomes the first
        // itself.
        double room = dataWidth - width;
        column = rec->cursorColumn;
        while (column > 0 && room - BrowserColumnWidth(rec, column - 1) >= 0) {
            --column;
            room -= BrowserColumnWidth(rec, column);
        }
    }
    if (row != rec->firstRow || column != rec->firstColumn) BrowserSetScroll(window, rec, column, row);
}

// The rectangle is top, left, bottom, right. Either the origin or the size can be kept, and the
// matching values are then ignored. A taller or wider window lowers the largest valid scroll
// position, so the clamp comes before the layout.
void BrowserMoveResize(PwlWindow* window, BrowserRec* rec, const std::int16_t rect[4], int keepOrigin,
                       int keepSize) {
    if (!window || !rec || !rect) return;
    int w = 0, h = 0;
    ClientSize(window, &w, &h);
    const int origin[2] = {rect[0], rect[1]};
    BrowserSysPlace(window, keepOrigin ? nullptr : origin, keepSize ? w : rect[3] - rect[1],
                    keepSize ? h : rect[2] - rect[0]);
    BrowserClampScroll(window, rec);
    BrowserRelayout(window, rec);
    BrowserPlaceEditor(window, rec, 0);
}

void BrowserSizeEvent(PwlWindow* window, BrowserRec* rec) {
    // Read before the clamp and the fit, which both can change them; the comparison below decides
    // whether the old edges can be kept.
    const std::int32_t oldFirst = rec->firstColumn, oldLast = rec->lastColumn;
    BrowserClampScroll(window, rec);
    BrowserFitToClient(window, rec);
    // A wider window keeps the edges it had and adds the columns that came
    // into view; a first column that moved left starts them afresh.
    if (rec->firstColumn == oldFirst && rec->lastColumn >= oldLast)
        BrowserExtendColumnEdges(rec, oldLast);
    else
        BrowserBuildColumnEdges(rec, 0);
    BrowserLayoutColumns(rec);
    BrowserUpdateScrollBars(window, rec);
    BrowserPlaceEditor(window, rec, 0);
    BrowserSysInvalidateAll(window);
}

// Runs from the window's creation event, inside BrowserSysCreate, so the record's table must be
// set before the window is made. The value -1 stands for no cursor and no hit cell.
void BrowserInitRecord(BrowserRec* rec, PwlWindow* window) {
    rec->gridOn = 1;
    rec->firstColumn = 0;
    rec->hitColumn = rec->cursorColumn = rec->hitRow = rec->cursorRow = -1;
    if (BrowserAcquireTable(rec)) {
        rec->firstRow = 1;
        BrowserReleaseTable(rec);
    }
    BrowserSysSetTitle(window, rec->table->alias);
    WinTableListAdd(1, window, rec->table);
}

void BrowserSetGrid(PwlWindow* window, BrowserRec* rec, int on) {
    // Compared as on or off, so two different non-zero values do not cause a repaint.
    if ((rec->gridOn != 0) == (on != 0)) return;
    rec->gridOn = on ? 1 : 0;
    BrowserSysInvalidateAll(window);
    NotifyWindowChanged(window);
}

// Takes over the columns whatever the result: each failure frees them, so the caller must not use
// them after the call. On success the record belongs to the window until BrowserClose. A missing
// or empty rectangle gives the next default place and a size fitted to the table.
Flag16 BrowserCreate(TableRec* table, std::int32_t columnCount, QueryColumn* columns, std::int32_t firstRow,
                     std::int32_t firstColumn, const std::int16_t* rect, PwlWindow** window) {
    if (window) *window = nullptr;
    auto* rec = new (std::nothrow) BrowserRec;
    if (!rec) {
        // Without a record, a temporary one carries the columns to the function that frees them,
        // so they are not leaked.
        BrowserRec tmp;
        tmp.columns = columns;
        tmp.columnCount = columnCount;
        BrowserFreeColumns(&tmp);
        return 0;
    }
    rec->columns = columns;
    rec->columnCount = columnCount;
    if (!table || !MapWinHostEnsure()) {
        BrowserFreeColumns(rec);
        delete rec;
        return 0;
    }
    rec->table = table;
    rec->rowCount = TableRowCount(table);
    rec->readOnly = TableIsEditable(table) ? 0 : 1;
    rec->beepOnRefusedEdit = 1;
    DefaultFont(&rec->font);
    std::int16_t where[4] = {0, 0, 0, 0};
    const bool given = rect && rect[2] > rect[0] && rect[3] > rect[1];
    if (given) {
        std::memcpy(where, rect, sizeof where);
    } else {
        // The next default place; the size follows once the font is measured.
        WinDefaultDocumentRect(where, 300, 500);
    }
    PwlWindow* w = BrowserSysCreate(where, rec);
    if (!w || !MapSysIsValid(w)) {
        BrowserFreeColumns(rec);
        delete rec;
        return 0;
    }
    // The window's creation event has initialised the record (BrowserInitRecord).
    // The table's stored hotlink, and the column that shows it.
    rec->hotlink = HotlinkAlloc();
    // The hotlink is optional: when it cannot be allocated the browser still opens.
    if (rec->hotlink) {
        HotlinkReset(rec->hotlink, table);
        BrowserFindHotlinkColumn(rec);
    }
    // The font is measured first because the default size, the layout and the scroll limits all
    // depend on the row height and character width.
    BrowserMeasureFont(w, rec);
    if (!given) PlaceNew(w, rec);
    WinLayoutScrollBars(w, nullptr);
    BrowserRelayout(w, rec);
    MapSysShow(w);
    WinLayoutScrollBars(w, nullptr);
    BrowserRelayout(w, rec);
    // A first column of 256 or more falls back to 0 and a row below 1 to 1; BrowserSetScroll then
    // limits both to what the table and the window allow.
    BrowserSetScroll(w, rec, firstColumn >= 256 ? 0 : firstColumn, firstRow < 1 ? 1 : firstRow);
    BrowserSysInvalidateAll(w);
    BrowserUpdateStatusText(w, rec);
    // A browser that opens in front shows its own menu at once.
    if (w == BrowserSysFront()) {
        BrowserSysMenusFront();
        BrowserUpdateMenus(w, rec);
    }
    if (window) *window = w;
    return 1;
}

// Replaces the columns and takes ownership of the new ones. When it gives 0 they still belong to
// the caller and the old ones stay in place.
Flag16 BrowserApplyFields(PwlWindow* window, BrowserRec* rec, QueryColumn* columns, std::int32_t count) {
    if (!rec || !columns || count <= 0) return 0;
    // The edit ends while the column it belongs to still exists; the next line frees the old
    // columns.
    BrowserEndEdit(window, rec, 1);
    BrowserFreeColumns(rec);
    rec->columns = columns;
    rec->columnCount = count;
    rec->firstColumn = 0;
    // Column numbers now mean other columns, so the cursor and hit columns are dropped. The first
    // row is kept.
    rec->cursorColumn = rec->hitColumn = -1;
    BrowserFindHotlinkColumn(rec);
    BrowserRelayout(window, rec);
    BrowserUpdateMenus(window, rec);
    BrowserSysInvalidateAll(window);
    NotifyWindowChanged(window);
    return 1;
}

// Frees what the record owns, with the edit ended first while the record is still whole. The table
// is not freed here.
void BrowserFreeRecord(PwlWindow* window, BrowserRec* rec) {
    if (!rec) return;
    BrowserEndEdit(window, rec, 1);
    BrowserFreeColumns(rec);
    HotlinkFree(&rec->hotlink);
    delete rec;
}

void BrowserClose(PwlWindow* window) {
    BrowserRec* rec = BrowserFromWindow(window);
    // A window that is already closing is left alone, so a second call during the close cannot
    // free the record twice.
    if (!rec || BrowserSysClosing(window)) return;
    // A redistricting session ends with its browser, once the browser no
    // longer reads the districts table the session closes.
    const bool session = RedistrictGetWindow() == window;
    BrowserSysForgetGrid(window);
    BrowserFreeRecord(window, rec);
    // The window still exists here, so its pointer to the freed record is cleared before it is
    // destroyed; events sent during the destruction then find no browser record.
    MapSysSetKindData(window, nullptr);
    MapSysDestroy(window);
    if (session) RedistrictBrowserClosing(window);
}
