// The data side of the lists with check cells.
#include "commands/ownerlist.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "commands/dlgvalues.h"
#include "core/messages.h"
#include "core/strings.h"
#include "draw/scratchdc.h"
#include "maptools/snap.h"
#include "platform/native/native_draw.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_res.h"
#include "pwlwin/src/pwl_window.h"

// Packs check-cell flags and row text into one list string, and runs the list box that shows them:
// layout, hits, row dragging and drawing. An attached list has one state in a registry, and its
// window procedure finds that state for each message. Mouse handling writes the hit, drag point
// and drop target there before the parent gets an event; the parent then reads them back through
// the getters. Drawing parses the same string again, so the packed item is the one record of a
// row's cells. A list must be attached before the calls that take a window have any effect.
Flag16 OwnerListCellEnabled(const OwnerListCell* cell) {
    return cell && cell->kind == 1 ? 1 : 0;
}

// Yes and no are stored as 1 and 2 because the flags travel inside a C string, where a zero byte
// would end the item early.
void OwnerListCellSetEnabled(OwnerListCell* cell, int flag) {
    if (cell) cell->kind = flag ? 1 : 2;
}

void OwnerListCellSetChecked(OwnerListCell* cell, int flag) {
    if (cell) cell->checked = flag ? 1 : 2;
}

void OwnerListCellSetPlain(OwnerListCell* cell, int flag) {
    if (cell) cell->plain = flag ? 1 : 2;
}

// The starting cell is disabled and unchecked with the plain flag on; OwnerListClearHit puts the
// same three values back when no cell is hit.
void OwnerListCellsInit(OwnerListCell* cells, int count) {
    for (int i = 0; cells && i < count; ++i) cells[i] = OwnerListCell{2, 2, 1};
}

// The packed form is one count byte, three flag bytes for each cell, then the text. The buffer is
// zeroed first, so a size of 1 still leaves a terminated, empty string.
void OwnerListItemText(char* buffer, int size, const OwnerListCell* cells, int count, const char* text) {
    if (!buffer || size <= 0) return;
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    if (count > kOwnerListMaxCells) count = kOwnerListMaxCells;
    if (count < 0 || !cells) count = 0;
    if (size < 2) return;
    buffer[0] = static_cast<char>(count);
    int at = 1;
    // The bound keeps at least one byte behind the triples for the text's terminator. With size 8,
    // cells 0 and 1 pass (1 and 4 are below 5) and fill bytes 1 to 6, cell 2 fails, and byte 7 is
    // left for the text.
    for (int i = 0; i < count && i * 3 + 1 < size - 3; ++i) {
        buffer[at++] = static_cast<char>(cells[i].kind);
        buffer[at++] = static_cast<char>(cells[i].checked);
        buffer[at++] = static_cast<char>(cells[i].plain);
    }
    if (at < size) StrCopyBounded(buffer + at, text ? text : "", static_cast<std::size_t>(size - at));
}

// Reverses OwnerListItemText. Cells beyond max are stepped over but not stored, so the text still
// starts in the right place, and the result tells how many cells were filled. Either output may be
// null.
int OwnerListParseItem(const char* item, OwnerListCell* cells, int max, std::string* text) {
    if (text) text->clear();
    if (!item) return 0;
    auto count = static_cast<unsigned char>(item[0]);
    // A plain text: its first byte is a printable character, not a count.
    if (count == 0 || count > kOwnerListMaxCells) {
        if (text) *text = item;
        return 0;
    }
    const char* p = item + 1;
    int n = 0;
    // The three tests run left to right and stop at the first zero byte, so an item shorter than
    // its count claims is not read past its terminator.
    for (; n < count && p[0] && p[1] && p[2]; ++n, p += 3)
        if (cells && n < max)
            cells[n] = OwnerListCell{static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]),
                                     static_cast<std::uint8_t>(p[2])};
    if (text) *text = p;
    return n < max ? n : max;
}

int OwnerListWidthsFromString(std::int32_t stringId, int* out, int count) {
    if (!out || count <= 0) return 0;
    return DlgTabStopNumbers(LoadResString(static_cast<MessageId>(stringId)), out, count);
}

namespace {

// Four dialog units make one character width, so 6 units at a width of 8 give 12 pixels.
// Multiplying before dividing keeps the fraction that an early division would drop.
int Pixels(const OwnerListLayout& l, int dialogUnits) {
    return dialogUnits * l.charWidth / 4;
}

}  // namespace

// A square two pixels lower than the row, centred in its spacing slot. With row height 16,
// character width 8, spacing 10 and offset 100, cell 1 of visible row 2 has side 14, centre 115 *
// 8 / 4 = 230 and top 33, which gives 223, 33, 237, 47.
OwnerListBox OwnerListCellBox(const OwnerListLayout& l, int visibleRow, int cell) {
    int side = l.rowHeight - 2;
    int centre = Pixels(l, cell * l.cellSpacing + l.cellSpacing / 2 + l.cellOffset);
    int top = visibleRow * l.rowHeight + 1;
    return OwnerListBox{centre - side / 2, top, centre - side / 2 + side, top + side};
}

// The text stops where the slot of the first cell begins, so this one offset divides the row
// between columns and boxes.
int OwnerListTextEnd(const OwnerListLayout& l) {
    return Pixels(l, l.cellOffset);
}

// The row depends on y alone; x matters just for the cell. Passing 0 cells therefore asks for the
// row only, as the drag code does.
OwnerListHit OwnerListHitTest(const OwnerListLayout& l, int x, int y, int topIndex, int rowCount, int cells) {
    OwnerListHit hit;
    // Negative y needs its own test because integer division rounds towards zero: -5 / 16 is 0 and
    // would count as the first visible row.
    if (l.rowHeight <= 0 || y < 0) return hit;
    int visible = y / l.rowHeight;
    if (topIndex + visible >= rowCount) return hit;
    hit.visibleRow = visible;
    hit.row = topIndex + visible;
    for (int i = 0; i < cells; ++i) {
        OwnerListBox b = OwnerListCellBox(l, visible, i);
        if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) {
            hit.cell = i;
            break;
        }
    }
    return hit;
}

// The target is the row after which the dragged rows would land, so -1 means before the first row.
// The line position is the matching gap in client pixels, held to the top or bottom edge when the
// gap is out of view.
OwnerListDrop OwnerListDropTarget(const OwnerListLayout& l, int y, int clientHeight, int topIndex,
                                  const std::vector<bool>& selected) {
    OwnerListDrop drop;
    int rows = static_cast<int>(selected.size());
    if (rows == 0 || l.rowHeight <= 0) return drop;
    // Counts whole rows only; a row cut off at the bottom edge lies past lastVisible and resolves
    // to the gap after the last full row.
    int perPage = clientHeight / l.rowHeight;
    int lastVisible = topIndex + perPage - 1;
    if (lastVisible >= rows) lastVisible = rows - 1;
    int target;
    if (y < 0) {
        target = topIndex - 1;
    } else {
        int visible = y / l.rowHeight;
        int row = topIndex + visible;
        if (row > lastVisible) {
            target = lastVisible;
        } else {
            target = (y % l.rowHeight) < l.rowHeight / 2 ? row - 1 : row;
        }
    }
    auto isSelected = [&](int r) { return r >= 0 && r < rows && selected[static_cast<std::size_t>(r)]; };
    // A gap inside a selected block would drop the rows among themselves, so it moves to the
    // nearer end of the block, downwards on a tie. With rows 2 to 5 selected, target 2 counts 1
    // above and 3 below and becomes 1; target 3 counts 2 and 2 and becomes 5.
    if (isSelected(target) && isSelected(target + 1)) {
        int above = 0, below = 0;
        for (int r = target; isSelected(r); --r) ++above;
        for (int r = target + 1; isSelected(r); ++r) ++below;
        target = above < below ? target - above : target + below;
    }
    drop.target = target;
    if (target < topIndex)
        drop.lineY = 0;
    else if (target > lastVisible)
        drop.lineY = clientHeight;
    else
        drop.lineY = (target - topIndex + 1) * l.rowHeight;
    return drop;
}

// ---- the list in a dialog ----

namespace {

constexpr std::size_t kOwnerListFirstBuffer = 1000;

// Everything remembered about one attached list between messages. The hit belongs to the last
// press or double click, while the drag point follows the mouse during a drag.
struct OwnerListState {
    PwlWindow* list = nullptr;
    // The last hit.
    int hitVisible = -1, hitRow = -1, hitCell = -1;
    OwnerListCell hitBytes{2, 2, 1};
    int modifier = 0;
    // The drag point and the drop target.
    int dragX = 0, dragY = 0;
    OwnerListDrop drop;
    // The layout.
    bool initialised = false;
    OwnerListLayout layout;
    bool dragEnabled = false;
    bool tabStopsSet = false;
    std::vector<int> tabStops;  // pixels
    // The drag.
    bool armed = false, dragging = false;
    int startRow = -1;
    bool cancelAtStart = false;
    // The pressed row was selected already (a list of one selection tells no change then).
    bool pressedSelected = false;
    std::string item;  // the item text buffer
};

// States are held by pointer so that their addresses stay put when the vector grows or shrinks;
// the handlers and OwnerListLayoutOf hand out raw pointers into them.
std::vector<std::unique_ptr<OwnerListState>>& OwnerLists() {
    static std::vector<std::unique_ptr<OwnerListState>> lists;
    return lists;
}

OwnerListState* OwnerListFind(PwlWindow* list) {
    for (auto& s : OwnerLists())
        if (s->list == list) return s.get();
    return nullptr;
}

// Pixels of dialog units across: base units of the dialogs, 4 to a character.
int OwnerListCharWidth() {
    // Asking for 4 units across yields the width of a whole character, the figure that is later
    // divided by 4 again. A result of zero or less falls back to 8 pixels.
    std::int16_t h = 4, v = 0;
    pwl_units_convert(&h, &v, 2, 0);
    return h > 0 ? h : 8;
}

// Without a usable item height the state stays uninitialised, and OwnerListReady tries again on
// the next message or query.
void OwnerListInitLayout(OwnerListState* s) {
    const int height = pwl_list_item_height(s->list);
    if (height > 0) {
        s->layout.rowHeight = height;
        s->initialised = true;
    }
    int cw = 0, ch = 0;
    pwl_native_driver()->get_client_size(s->list->native, &cw, &ch);
    s->layout.rowsPerPage = s->layout.rowHeight > 0 ? ch / s->layout.rowHeight : 0;
    s->layout.charWidth = OwnerListCharWidth();
}

OwnerListState* OwnerListReady(PwlWindow* list) {
    OwnerListState* s = OwnerListFind(list);
    if (s && !s->initialised) OwnerListInitLayout(s);
    return s;
}

int OwnerListClientHeight(PwlWindow* list) {
    int cw = 0, ch = 0;
    pwl_native_driver()->get_client_size(list->native, &cw, &ch);
    return ch;
}

std::vector<bool> OwnerListSelected(PwlWindow* list) {
    std::vector<bool> selected;
    for (int i = 0, n = pwl_list_count(list); i < n; ++i)
        selected.push_back(pwl_list_is_selected(list, i) != 0);
    return selected;
}

void OwnerListClearHit(OwnerListState* s) {
    s->hitVisible = s->hitRow = s->hitCell = -1;
    s->hitBytes = OwnerListCell{2, 2, 1};
}

// The search covers the largest possible number of cells, then the hit is checked against the
// count packed in that row, since rows may carry fewer. A miss on the cells still records the row,
// with the cell left at -1.
void OwnerListHitAt(OwnerListState* s, int x, int y) {
    OwnerListClearHit(s);
    const int top = std::max(0, pwl_list_top_index(s->list));
    const int rows = pwl_list_count(s->list);
    OwnerListHit hit = OwnerListHitTest(s->layout, x, y, top, rows, kOwnerListMaxCells);
    s->hitVisible = hit.visibleRow;
    s->hitRow = hit.row;
    if (hit.row < 0 || hit.cell < 0) return;
    char text[300] = {};
    pwl_list_get_text(s->list, hit.row, text, sizeof text);
    OwnerListCell cells[kOwnerListMaxCells];
    int n = OwnerListParseItem(text, cells, kOwnerListMaxCells, nullptr);
    if (hit.cell < n) {
        s->hitCell = hit.cell;
        s->hitBytes = cells[hit.cell];
    }
}

// The event carries just a code and the list, so the drag point and drop target must be up to date
// in the state before this is called.
void OwnerListTellParent(OwnerListState* s, std::int32_t code) {
    PwlWindow* parent = pwl_win_get_parent(s->list);
    if (!parent) return;
    PwlEvent e{};
    e.kind = kPwlEvProgram;
    e.program.code = code;
    e.program.data = s->list;
    pwl_win_dispatch_event(parent, &e);
}

void OwnerListControlEvent(OwnerListState* s) {
    PwlWindow* parent = pwl_win_get_parent(s->list);
    if (!parent) return;
    PwlEvent e{};
    e.kind = kPwlEvControl;
    e.control.id = static_cast<std::int16_t>(s->list->control_id);
    e.control.type = s->list->type;
    e.control.control = s->list;
    pwl_win_dispatch_event(parent, &e);
}

void OwnerListComputeDrop(OwnerListState* s) {
    const int top = std::max(0, pwl_list_top_index(s->list));
    s->drop = OwnerListDropTarget(s->layout, s->dragY, OwnerListClientHeight(s->list), top,
                                  OwnerListSelected(s->list));
}

// Moves one row per call, driven by both mouse moves and the timer. Scrolling down ends when the
// last row is on the page: with 10 rows and 4 per page, the top index stops at 6.
void OwnerListAutoScroll(OwnerListState* s, int y) {
    const int top = pwl_list_top_index(s->list);
    if (top < 0) return;
    const int rows = pwl_list_count(s->list);
    const int height = OwnerListClientHeight(s->list);
    if (y < 0) {
        if (top > 0) pwl_list_set_top_index(s->list, top - 1);
    } else if (y >= height) {
        const int perPage = s->layout.rowHeight > 0 ? height / s->layout.rowHeight : rows;
        if (top + perPage < rows) pwl_list_set_top_index(s->list, top + 1);
    }
}

void OwnerListResetDrag(OwnerListState* s) {
    s->armed = s->dragging = false;
    s->startRow = -1;
}

// The drag is reset before the parent hears of it, so its handler sees a list that is no longer
// dragging.
void OwnerListCancelDrag(OwnerListState* s) {
    pwl_ctl_kill_timer(s->list, kOwnerListDragTimer);
    OwnerListResetDrag(s);
    pwl_ctl_release_capture();
    OwnerListTellParent(s, kOwnerListDragCancel);
}

bool OwnerListModifier() {
    return (pwl_msg_mods() & (PWLN_MOD_SHIFT | PWLN_MOD_CONTROL)) != 0;
}

int OwnerListX(intptr_t lp) {
    // The cast to 16 signed bits matters while the mouse is captured: a point left of or above the
    // client area arrives as 0xFFFB, say, and must read as -5, not 65531.
    return static_cast<std::int16_t>(lp & 0xFFFF);
}
int OwnerListY(intptr_t lp) {
    return static_cast<std::int16_t>((lp >> 16) & 0xFFFF);
}

// Records the hit, arms a possible drag, then decides whether the native list may see the press. A
// press below the last row leaves startRow at -1, which keeps OwnerListMouseMove from starting a
// drag.
intptr_t OwnerListButtonDown(OwnerListState* s, uintptr_t wp, intptr_t lp) {
    OwnerListHitAt(s, OwnerListX(lp), OwnerListY(lp));
    s->modifier = OwnerListModifier() ? 1 : 0;
    if (s->dragEnabled) {
        s->armed = true;
        s->startRow = s->hitRow;
        s->dragX = OwnerListX(lp);
        s->dragY = OwnerListY(lp);
    }
    const bool selected = s->hitRow >= 0 && pwl_list_is_selected(s->list, s->hitRow);
    const int count = pwl_list_count_selected(s->list);
    s->pressedSelected = selected && count == 1;
    // Without Shift or Control, a press on a selected row is withheld in two cases: off the cells
    // in a drag list, so that all selected rows can be dragged, and on a cell with several rows
    // selected, so that the parent can act on them all.
    if (!s->modifier && selected && ((s->dragEnabled && s->hitCell < 0) || (count > 1 && s->hitCell >= 0))) {
        // The selection stays as it is.
        pwl_ctl_capture(s->list);
        return 1;
    }
    return pwl_win_call_native_proc(s->list, PWLM_LBUTTONDOWN, wp, lp);
}

// Runs only while a press is armed, and each path returns 1, so the native list does not follow
// the mouse meanwhile.
intptr_t OwnerListMouseMove(OwnerListState* s, intptr_t lp) {
    s->dragX = OwnerListX(lp);
    s->dragY = OwnerListY(lp);
    if (s->dragging) {
        OwnerListComputeDrop(s);
        OwnerListTellParent(s, kOwnerListDragMove);
        OwnerListAutoScroll(s, s->dragY);
        return 1;
    }
    if (s->startRow < 0) return 1;
    const int top = std::max(0, pwl_list_top_index(s->list));
    OwnerListHit over = OwnerListHitTest(s->layout, s->dragX, s->dragY, top, pwl_list_count(s->list), 0);
    // A drag needs the pointer over a different row; small movements within the pressed row still
    // count as a click.
    if (over.row < 0 || over.row == s->startRow) return 1;
    // The drag begins: the list ends its own tracking first.
    s->dragging = true;
    // Once dragging starts, the press no longer counts as a click on a cell. The stored cell bytes
    // are left as they were.
    s->hitCell = -1;
    pwl_list_native_input(s->list, PWLM_LBUTTONUP, lp);
    pwl_ctl_capture(s->list);
    OwnerListComputeDrop(s);
    OwnerListTellParent(s, kOwnerListDragStart);
    if (s->cancelAtStart)
        OwnerListCancelDrag(s);
    else
        pwl_ctl_set_timer(s->list, kOwnerListDragTimer, 100);
    return 1;
}

// Finishes what the press held back: a cell click on several selected rows is reported here, since
// the native list saw no press to report. In a drag list the release ends as a drop, a click, or a
// plain native release.
intptr_t OwnerListButtonUp(OwnerListState* s, uintptr_t wp, intptr_t lp) {
    intptr_t answer = 0;
    if (!s->dragEnabled) {
        if (s->hitCell >= 0 && pwl_list_count_selected(s->list) > 1 && !s->modifier) {
            OwnerListControlEvent(s);
            pwl_ctl_release_capture();
            return 1;
        }
        // A cell of the one row already selected: the list box tells no change, so the list does.
        if (s->hitCell >= 0 && s->pressedSelected && !s->modifier && pwl_list_count_selected(s->list) == 1)
            OwnerListControlEvent(s);
        return pwl_win_call_native_proc(s->list, PWLM_LBUTTONUP, wp, lp);
    }
    if (s->armed) {
        s->armed = false;
        s->dragX = OwnerListX(lp);
        s->dragY = OwnerListY(lp);
        if (s->dragging) {
            pwl_ctl_kill_timer(s->list, kOwnerListDragTimer);
            OwnerListComputeDrop(s);
            OwnerListTellParent(s, kOwnerListDrop);
            answer = 1;
        } else if (s->hitRow >= 0 && pwl_list_count_selected(s->list) > 1 && !s->modifier) {
            // A click beside the cells that never became a drag narrows the selection to the
            // pressed row, which the withheld press did not do. A click on a cell keeps the
            // selection whole.
            if (s->hitCell < 0) {
                pwl_list_select(s->list, -1, 0);
                pwl_list_select(s->list, s->hitRow, 1);
            }
            OwnerListControlEvent(s);
            answer = 1;
        }
    }
    OwnerListResetDrag(s);
    pwl_ctl_release_capture();
    return answer ? answer : pwl_win_call_native_proc(s->list, PWLM_LBUTTONUP, wp, lp);
}

intptr_t OwnerListWndProc(PwlWindow* list, std::uint32_t msg, uintptr_t wp, intptr_t lp) {
    OwnerListState* s = OwnerListReady(list);
    if (!s) return pwl_win_call_native_proc(list, msg, wp, lp);
    switch (msg) {
        case PWLM_KEYDOWN:
            if (s->dragging && wp == PWLK_SPACE) {
                OwnerListCancelDrag(s);
                return 1;
            }
            // Clears the last mouse hit, so a selection change made by keyboard is not taken for a
            // click on a cell. An armed press keeps its hit.
            if (!s->armed) OwnerListClearHit(s);
            break;
        case PWLM_TIMER:
            if (static_cast<std::int32_t>(wp) == kOwnerListDragTimer) {
                // A pointer resting outside the list sends no moves, so the timer asks for its
                // position and keeps the list scrolling.
                if (s->dragging) {
                    IntPoint at{};
                    WinMousePosition(list, &at);
                    OwnerListAutoScroll(s, at.y);
                }
                return 1;
            }
            break;
        case PWLM_LBUTTONDOWN:
            return OwnerListButtonDown(s, wp, lp);
        case PWLM_MOUSEMOVE:
            if (s->dragEnabled && s->armed) return OwnerListMouseMove(s, lp);
            break;
        case PWLM_LBUTTONUP:
            return OwnerListButtonUp(s, wp, lp);
        case PWLM_LBUTTONDBLCLK:
            OwnerListHitAt(s, OwnerListX(lp), OwnerListY(lp));
            s->modifier = OwnerListModifier() ? 1 : 0;
            break;
        default:
            break;
    }
    return pwl_win_call_native_proc(list, msg, wp, lp);
}

// ---- drawing ----

constexpr std::uint32_t kOwnerListHighlight = 0x800000;  // navy, as red | green << 8 | blue << 16
constexpr std::uint32_t kOwnerListHighlightText = 0xFFFFFF;
constexpr std::uint32_t kOwnerListWindow = 0xFFFFFF;
constexpr std::uint32_t kOwnerListWindowText = 0x000000;

void OwnerListFill(PwlNdc dc, int l, int t, int r, int b, std::uint32_t colour) {
    if (r <= l || b <= t) return;
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    PwlNobj brush = d->create_brush(PWLN_BS_SOLID, 0, colour, nullptr);
    if (!brush) return;
    d->fill_rect(dc, l, t, r, b, brush);
    GdiDeleteObject(brush);
}

void OwnerListClip(PwlNdc dc, int l, int t, int r, int b) {
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    // An inverted rectangle is squeezed to zero width or height, so nothing shows when the text
    // end lies left of the row.
    PwlNobj region = d->create_rect_region(l, t, std::max(l, r), std::max(t, b));
    d->select_clip(dc, region, PWLN_RGN_COPY);
    GdiDeleteObject(region);
}

int OwnerListTextWidth(PwlNdc dc, const std::string& text) {
    int w = 0, h = 0;
    pwl_native_draw_driver()->text_extent(dc, text.c_str(), static_cast<int>(text.size()), &w, &h);
    return w;
}

// One column's text, cut from its end until it fits the room less one character.
void OwnerListDrawColumn(PwlNdc dc, std::string text, int left, int right, int top, int charWidth) {
    // The loop below measures again after each dropped character, so this cap limits it to 255
    // cuts.
    if (text.size() > 255) text.resize(255);
    while (!text.empty() && OwnerListTextWidth(dc, text) > right - left - charWidth) text.pop_back();
    pwl_native_draw_driver()->text_out(dc, left, top, text.c_str(), static_cast<int>(text.size()));
}

void OwnerListDrawText(PwlNdc dc, const OwnerListState* s, const std::string& text, const PwlRect& rect,
                       bool selected) {
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    const int end = OwnerListTextEnd(s->layout);
    const std::uint32_t back = selected ? kOwnerListHighlight : kOwnerListWindow;
    OwnerListFill(dc, rect.left, rect.top, rect.right, rect.bottom, kOwnerListWindow);
    // The highlight covers the text part only; the cells of a selected row keep the window colour
    // behind them.
    OwnerListFill(dc, rect.left, rect.top, std::min<int>(rect.right, end), rect.bottom, back);
    d->set_bk_mode(dc, 0);
    d->set_text_color(dc, selected ? kOwnerListHighlightText : kOwnerListWindowText);
    PwlNativeTextMetrics tm{};
    d->text_metrics(dc, &tm);
    const int top = rect.top + std::max(0, (rect.bottom - rect.top - tm.height) / 2);
    const int charWidth = tm.ave_char_width > 0 ? tm.ave_char_width : s->layout.charWidth;
    OwnerListClip(dc, rect.left, rect.top, std::min<int>(rect.right, end), rect.bottom);
    if (!s->tabStopsSet) {
        OwnerListDrawColumn(dc, text, rect.left + 2, end, top, 0);
    } else {
        std::size_t from = 0;
        int left = rect.left;
        for (std::size_t k = 0; from <= text.size(); ++k) {
            std::size_t tab = text.find('\t', from);
            const std::string column =
                text.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
            // The last column is reached when the tabs or the stops run out, and it extends to the
            // text end. With stops 80 and 160 and end 200, three columns start at 2, 82 and 162
            // and are bounded by 80, 160 and 200.
            const bool last = tab == std::string::npos || k >= s->tabStops.size();
            const int right = last ? end : std::min(end, s->tabStops[k]);
            OwnerListDrawColumn(dc, column, left + 2, right, top, charWidth);
            if (last || right >= end) break;
            left = right;
            from = tab + 1;
        }
    }
    // The clip has to go before the cells are drawn on the same device context, as they lie
    // outside the text area.
    d->select_clip(dc, nullptr, PWLN_RGN_COPY);
}

void OwnerListDrawTick(PwlNdc dc, int l, int t, int r, int b, std::uint32_t colour) {
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    const int h = b - t, w = r - l;
    if (h <= 0 || w <= 0) return;
    if (h <= 3) {
        d->set_pixel(dc, l + w / 2, t + h / 2, colour);
        return;
    }
    // Each stroke is a vertical run a third of the height, rounded up. In an 8 by 8 box the run is
    // 3 and the left arm ends in column 2; the right arm starts in column 3 and reaches the top in
    // column 7.
    const int run = (h + 2) / 3;
    auto stroke = [&](int x, int bottom) {
        for (int y = bottom - run + 1; y <= bottom; ++y)
            if (x >= l && x < r && y >= t && y < b) d->set_pixel(dc, x, y, colour);
    };
    // The left arm ends at the bottom and climbs left; the right arm climbs right from beside it.
    const int start = l + (w + 2) / 3 - 1;
    for (int x = start, bottom = b - 1; x >= l && bottom - run + 1 >= t; --x, --bottom) stroke(x, bottom);
    for (int x = start + 1, bottom = b - 2; x < r && bottom - run + 1 >= t; ++x, --bottom) stroke(x, bottom);
}

void OwnerListDrawCellBox(PwlNdc dc, OwnerListBox box, const OwnerListCell& cell) {
    int l = box.left, t = box.top, r = box.right, b = box.bottom;
    if (b - t < 2) return;
    OwnerListFill(dc, l, t, r, b, cell.kind == 1 ? 0xFFFFFF : 0xC0C0C0);
    if (b - t >= 4) {
        const std::uint32_t light = kOwnerListWindow == 0xFFFFFF ? 0xC0C0C0 : 0xFFFFFF;
        OwnerListFill(dc, l, t, r, t + 1, 0x808080);
        OwnerListFill(dc, l, t, l + 1, b, 0x808080);
        OwnerListFill(dc, l, b - 1, r, b, light);
        OwnerListFill(dc, r - 1, t, r, b, light);
        OwnerListFill(dc, l + 1, t + 1, r - 1, t + 2, 0x000000);
        OwnerListFill(dc, l + 1, t + 1, l + 2, b - 1, 0x000000);
        OwnerListFill(dc, l + 1, b - 2, r - 1, b - 1, 0xC0C0C0);
        OwnerListFill(dc, r - 2, t + 1, r - 1, b - 1, 0xC0C0C0);
        // Two pixels of frame and one of space on each side: a box of side 14 leaves 8 by 8 for
        // the tick. Sides 4 to 6 leave no room, and OwnerListDrawTick then draws nothing.
        l += 3;
        t += 3;
        r -= 3;
        b -= 3;
    }
    if (cell.checked != 1) return;
    // The disabled state wins over the plain flag, so a disabled checked cell has a grey tick
    // whatever its third byte says.
    const std::uint32_t ink = cell.kind == 2 ? 0x808080 : cell.plain == 2 ? 0xFF00FF : 0x000000;
    OwnerListDrawTick(dc, l, t, r, b, ink);
}

}  // namespace

Flag16 OwnerListAttach(PwlWindow* list, int cellOffset, int cellSpacing, int dragEnabled) {
    if (!list) return 0;
    // A state left by a list that went without being detached gives way to the new list's.
    OwnerListDetach(list);
    auto state = std::make_unique<OwnerListState>();
    state->list = list;
    state->item.reserve(kOwnerListFirstBuffer);
    state->layout.cellOffset = cellOffset;
    state->layout.cellSpacing = cellSpacing;
    state->dragEnabled = dragEnabled != 0;
    OwnerListInitLayout(state.get());
    // The state is registered before the procedure is installed, so the first message routed there
    // already finds it.
    OwnerLists().push_back(std::move(state));
    pwl_ctl_set_proc(list, OwnerListWndProc);
    return 1;
}

// The timer runs only during a drag, so it is stopped only then. Returns 0 for a list that is not
// attached, which lets OwnerListAttach call this unconditionally.
Flag16 OwnerListDetach(PwlWindow* list) {
    auto& lists = OwnerLists();
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        if ((*it)->list != list) continue;
        if ((*it)->dragging) pwl_ctl_kill_timer(list, kOwnerListDragTimer);
        pwl_ctl_set_proc(list, nullptr);
        lists.erase(it);
        return 1;
    }
    return 0;
}

// Takes dialog units, keeps at most 20 stops and stores them as pixels. A null array or a count of
// 0 removes the stops, and the text is then drawn as one column.
void OwnerListSetTabStops(PwlWindow* list, const int* stops, int count) {
    OwnerListState* s = OwnerListFind(list);
    if (!s) return;
    s->tabStops.clear();
    for (int i = 0; stops && i < count && i < 20; ++i)
        s->tabStops.push_back(stops[i] * OwnerListCharWidth() / 4);
    s->tabStopsSet = !s->tabStops.empty();
}

Flag16 OwnerListDrawItem(PwlEvent* event) {
    if (!event || event->kind != kPwlEvProgram || event->program.code != kPwlProgramDrawItem) return 0;
    auto* item = static_cast<PwlDrawItem*>(event->program.data);
    OwnerListState* s = item ? OwnerListReady(item->control) : nullptr;
    if (!s || item->item < 0 || item->item >= pwl_list_count(s->list)) return 0;
    // The rectangle handed in for drawing is the real row height, so it replaces the measured one
    // and later hit tests agree with what is on screen.
    if (!s->initialised || s->layout.rowHeight != item->rect.bottom - item->rect.top) {
        s->layout.rowHeight = item->rect.bottom - item->rect.top;
        s->initialised = true;
    }
    char text[1024] = {};
    pwl_list_get_text(s->list, item->item, text, sizeof text);
    s->item = text;
    OwnerListCell cells[kOwnerListMaxCells];
    std::string columns;
    const int count = OwnerListParseItem(text, cells, kOwnerListMaxCells, &columns);
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    PwlNdc dc = d->window_dc(s->list->native);
    if (!dc) return 0;
    d->select(dc, d->stock(PWLN_STOCK_SYSTEM_FONT));
    // Text goes first because it fills the whole row rectangle and would paint over the boxes.
    OwnerListDrawText(dc, s, columns, item->rect, (item->state & kPwlDrawSelected) != 0);
    const int visible = item->rect.top / std::max(1, s->layout.rowHeight);
    for (int i = 0; i < count; ++i) {
        OwnerListBox box = OwnerListCellBox(s->layout, visible, i);
        // Corrects for a row whose top is not a multiple of the row height. With height 16 and top
        // 35, visible is 2 and the shift 3, so the box top moves from 33 to 36, one pixel inside
        // the row.
        const int shift = item->rect.top - visible * s->layout.rowHeight;
        box.top += shift;
        box.bottom += shift;
        OwnerListDrawCellBox(dc, box, cells[i]);
    }
    d->delete_dc(dc);
    return 1;
}

// The new text replaces the whole stored item, so it must be in packed form with its cell bytes,
// or the row loses its cells.
Flag16 OwnerListRedrawItem(PwlWindow* list, int row, const char* itemText) {
    if (!OwnerListFind(list) || row < 0 || row >= pwl_list_count(list)) return 0;
    return pwl_list_set_text(list, row, itemText ? itemText : "");
}

Flag16 OwnerListGetHit(PwlWindow* list, std::int32_t out[5]) {
    OwnerListState* s = OwnerListFind(list);
    if (!s || !out) return 0;
    out[0] = s->hitVisible;
    out[1] = s->hitRow;
    out[2] = s->hitCell;
    // One byte per flag, lowest first: the cleared cell 2, 2, 1 reads as 0x010202. Check out[2]
    // first, because the start of a drag sets the cell to -1 without clearing these bytes.
    out[3] = s->hitBytes.kind | (s->hitBytes.checked << 8) | (s->hitBytes.plain << 16);
    out[4] = s->modifier;
    return 1;
}

Flag16 OwnerListGetDrop(PwlWindow* list, std::int32_t out[4]) {
    OwnerListState* s = OwnerListFind(list);
    if (!s || !out) return 0;
    out[0] = s->dragX;
    out[1] = s->dragY;
    out[2] = s->drop.target;
    out[3] = s->drop.lineY;
    return 1;
}

// The flag is tested right after the parent is told of a drag start, so it may be set from that
// handler. It stays in force for later drags until it is cleared here.
void OwnerListSetDragCancel(PwlWindow* list, int flag) {
    if (OwnerListState* s = OwnerListFind(list)) s->cancelAtStart = flag != 0;
}

void OwnerListSetCursor(std::int32_t cursorId) {
    // Applies to all attached lists, and skips windows that are gone but were not detached.
    for (auto& s : OwnerLists())
        if (pwl_win_is_valid(s->list)) pwl_cursor_set(s->list, cursorId);
}

// The pointer leads into the list's state, so it must not be kept past a detach or a new attach of
// the same list.
const OwnerListLayout* OwnerListLayoutOf(PwlWindow* list) {
    OwnerListState* s = OwnerListReady(list);
    return s ? &s->layout : nullptr;
}
