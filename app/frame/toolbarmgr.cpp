// The toolbar manager: rows of docked button pads at the top of the frame.
#include "frame/toolbarmgr.h"

#include <algorithm>
#include <map>
#include <new>

#include "core/errors.h"
#include "frame/dispatch.h"
#include "frame/hooks.h"
#include "frame/menus.h"
#include "frame/winhelpers.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

PwlWindow* gMgr = nullptr;
// The record of the manager window, which holds it as kindData. It is made with the window and
// must be freed once, either by ToolbarMgrDestroy or by the window's destroy event.
ToolbarMgrRec* gToolbarMgr = nullptr;
int gButtonHeight = 22, gMargin = 3;
int gLastSizeState = 0;
// Pad states outlive docking, so a pad can return to its old place. A map keeps its elements in
// place as others are added, which matters because Dock and the row layout hold pointers into it
// across calls.
std::map<PwlWindow*, ToolbarPadState> gToolbarPads;

int H() {
    return ToolbarRowHeight();
}

// The pads of a row fill it from slot 0 without gaps, so the first null ends the row. Every
// insertion and removal has to keep this.
int RowLength(const ToolbarMgrRec* r, int row) {
    int n = 0;
    while (n < kToolbarSlots && r->slots[row][n]) ++n;
    return n;
}

// 40 stands in for the width of a pad that has no valid window or no positive width yet.
int PadWidth(PwlWindow* pad) {
    if (!pwl_win_is_valid(pad)) return 40;
    PwlRect o{};
    pwl_win_get_outer_rect(pad, &o);
    int w = o.right - o.left;
    return w > 0 ? w : 40;
}

bool FrameMaximised() {
    PwlWindow* t = FrameTaskWindow();
    return t && t->native && pwl_native_driver()->is_maximized(t->native);
}

// Reads rowCount, so callers must change the count first. With no rows left the manager window is
// hidden.
void Resize(ToolbarMgrRec* r) {
    int height = ToolbarHeightFor(r->rowCount);
    r->shown = r->rowCount > 0;
    if (pwl_win_is_valid(gMgr)) {
        PwlRect c{};
        PwlWindow* task = FrameTaskWindow();
        if (task) pwl_win_get_client_rect(task, &c);
        PwlRect place{0, 0, static_cast<int16_t>(height), c.right};
        pwl_win_move(gMgr, &place);
        WinShow(gMgr, r->shown);
        // The frame lays its client area out below the area again.
        if (task) {
            // The frame's size is unchanged, but its size handling must run so that the rest of
            // the client area moves up or down with the toolbar rows.
            PwlEvent size{};
            size.kind = kPwlEvSize;
            size.size.height = static_cast<int16_t>(c.bottom - c.top);
            size.size.width = static_cast<int16_t>(c.right - c.left);
            pwl_win_dispatch_event(task, &size);
        }
    }
}

// The row and slot of a point in manager coordinates; slot -1 when the point
// is past the row's pads.
void RowSlotAt(const ToolbarMgrRec* r, int h, int v, int* row, int* slot) {
    // Rows overlap by their edge: row i starts at i x (H - 1).
    *row = std::clamp(v / (H() - 1), 0, kToolbarRows - 1);
    *slot = -1;
    // A point on no pad gives the row's first free slot: 0 for an empty row, kToolbarSlots for a
    // full one. With H() at 30, v = 31 falls in row 31 / 29 = 1.
    for (int s = 0; s < kToolbarSlots && r->slots[*row][s]; ++s) {
        const ToolbarPadState* st = ToolbarPadStateOf(r->slots[*row][s]);
        const PwlRect& d = st->dockedRect;
        if (h >= d.left && h < d.right && v >= d.top && v < d.bottom) {
            *slot = s;
            return;
        }
    }
    *slot = RowLength(r, *row);
}

void ClampSlot(int* row, int* slot, const ToolbarMgrRec* r) {
    *row = std::clamp(*row, 0, kToolbarRows - 1);
    // An empty row is replaced by the one just below the nearest filled row above it, so no empty
    // row is left between. With rows 0 and 1 filled, any lower row becomes row 2.
    if (!r->slots[*row][0]) {
        int above = *row - 1;
        while (above >= 0 && !r->slots[above][0]) --above;
        *row = std::min(above + 1, kToolbarRows - 1);
    }
    *slot = std::clamp(*slot, 0, kToolbarSlots - 1);
    // A slot past the pads becomes the first free one. In a full row the slot asked for is taken,
    // so this line does not apply.
    if (!r->slots[*row][*slot]) *slot = std::min(RowLength(r, *row), kToolbarSlots - 1);
}

// Inserts a pad into a row at a slot; right of the middle of the pad there
// means the slot after it. 0 when the row is full.
Flag16 RowInsert(int slot, ToolbarMgrRec* r, PwlWindow* pad, int row, int h, int show) {
    if (slot >= kToolbarSlots) return 0;
    if (r->slots[row][slot]) {
        const PwlRect& d = ToolbarPadStateOf(r->slots[row][slot])->dockedRect;
        // For a pad from 100 to 200 the middle is 150: h = 160 goes after it, while h = 150 goes
        // before it.
        if (h > (d.left + d.right) / 2) ++slot;
        int n = RowLength(r, row);
        if (n >= kToolbarSlots || slot >= kToolbarSlots) return 0;
        // Moves from the right end, so no pad is overwritten before it has been copied.
        for (int s = n; s > slot; --s) r->slots[row][s] = r->slots[row][s - 1];
    } else {
        // A slot beyond the pads is drawn in to the first free one, so the row keeps no gap.
        slot = std::min(slot, RowLength(r, row));
    }
    r->slots[row][slot] = pad;
    // Pads left of the slot keep their places; the layout also records the new pad's row, slot and
    // rectangle.
    ToolbarRowLayout(r, row, slot, show);
    return 1;
}

// There must be a free row, as the last one is overwritten by the shift. Dock sees to this by not
// asking for a new row when all are in use.
void InsertRow(ToolbarMgrRec* r, int at, PwlWindow* pad, int show) {
    for (int row = kToolbarRows - 1; row > at; --row)
        std::copy(r->slots[row - 1], r->slots[row - 1] + kToolbarSlots, r->slots[row]);
    std::fill(r->slots[at], r->slots[at] + kToolbarSlots, nullptr);
    r->slots[at][0] = pad;
    ++r->rowCount;
    Resize(r);
    // Every row from here down has a new top, and its pads need their stored row numbers renewed.
    for (int row = at; row < r->rowCount; ++row) ToolbarRowLayout(r, row, 0, show);
}

// Leaves the manager's height alone: the caller resizes it, or leaves that to the end of a move.
void RemoveRow(ToolbarMgrRec* r, int at) {
    for (int row = at; row < kToolbarRows - 1; ++row)
        std::copy(r->slots[row + 1], r->slots[row + 1] + kToolbarSlots, r->slots[row]);
    std::fill(r->slots[kToolbarRows - 1], r->slots[kToolbarRows - 1] + kToolbarSlots, nullptr);
    --r->rowCount;
    for (int row = at; row < r->rowCount; ++row) ToolbarRowLayout(r, row, 0, 1);
}

bool FindPadSlot(const ToolbarMgrRec* r, PwlWindow* pad, int* row, int* slot) {
    for (int i = 0; i < r->rowCount; ++i)
        for (int s = 0; s < kToolbarSlots && r->slots[i][s]; ++s)
            if (r->slots[i][s] == pad) {
                *row = i;
                *slot = s;
                return true;
            }
    return false;
}

// Finds a row and slot from the screen point or from the pad's remembered place, then either joins
// a row or opens a new one. Bit 0x10 of mode docks without showing the pad, and bit 1 applies that
// visibility to the pad's window. The result is the row count, at least 1 on success, so 0 means
// that nothing was docked.
int32_t Dock(PwlWindow* pad, int32_t mode, const PwlPoint* screenPoint) {
    ToolbarMgrRec* r = gToolbarMgr;
    ToolbarPadState* st = ToolbarPadStateOf(pad);
    if (!st->dockable) return 0;
    int show = (mode & 0x10) ? 0 : 1;
    int row = 0, slot = 0, h = 1, v = 1;
    if (!screenPoint) {
        // A negative row means no remembered place. The last row and slot 0 then lead ClampSlot to
        // the first empty row, or to the last row when all are filled.
        row = st->row < 0 ? kToolbarRows - 1 : st->row;
        slot = st->row < 0 ? 0 : st->slot;
        ClampSlot(&row, &slot, r);
        if (PwlWindow* there = r->slots[row][slot]) {
            const PwlRect& d = ToolbarPadStateOf(there)->dockedRect;
            // The middle of the pad there makes the choices below fall on the same row and on the
            // slot before that pad, which gives the returning pad its old place.
            h = (d.left + d.right) / 2;
            v = (d.top + d.bottom) / 2;
        } else {
            h = 1;
            v = row * H() + 1;
        }
    } else {
        PwlPoint p = *screenPoint;
        if (pwl_win_is_valid(gMgr) && FrameScreenWindow())
            pwl_win_translate_points(FrameScreenWindow(), gMgr, &p, 1);
        h = pwl_point_h(p);
        v = pwl_point_v(p);
        RowSlotAt(r, h, v, &row, &slot);
    }
    if (slot < kToolbarSlots && r->slots[row][slot]) {
        const PwlRect& d = ToolbarPadStateOf(r->slots[row][slot])->dockedRect;
        // The pad under the point is divided into four bands. The top one opens a new row above,
        // the bottom one a new row below, and the two middle ones join this row. At a height of 30
        // a quarter is 7, so offsets 0 to 6 go above, 7 to 20 join, and 21 onward go below.
        int quarter = std::max(1, (d.bottom - d.top) / 4);
        int zone = std::clamp((v - d.top) / quarter, 0, 3);
        // With all rows in use no new one can open, so the pad can only join this row.
        if (r->rowCount >= kToolbarRows) zone = 1;
        if (zone == 0 || zone == 3) {
            InsertRow(r, zone == 0 ? row : row + 1, pad, show);
        } else if (!RowInsert(slot, r, pad, row, h, show)) {
            return 0;
        }
    } else if (slot >= 1 && slot < kToolbarSlots) {
        if (!RowInsert(slot, r, pad, row, h, show)) return 0;
    } else if (slot == 0) {
        if (r->rowCount >= kToolbarRows) return 0;
        // The row found from the point is dropped for the one after the last, so that filled rows
        // stay together from the top.
        row = r->rowCount;
        r->slots[row][0] = pad;
        ++r->rowCount;
        Resize(r);
        ToolbarRowLayout(r, row, 0, show);
    } else {
        // Reached for a point past the pads of a full row, where the slot equals kToolbarSlots.
        return 0;
    }
    // Set only once the pad has its slot; the failed paths above return with the flag unchanged.
    st->docked = 1;
    if ((mode & 1) && pwl_win_is_valid(pad)) WinShow(pad, show);
    return r->rowCount;
}

int32_t Undock(PwlWindow* pad, int32_t mode) {
    ToolbarMgrRec* r = gToolbarMgr;
    int row = 0, slot = 0;
    if (!FindPadSlot(r, pad, &row, &slot)) return 0;
    if (!(mode & 0x10) && pwl_win_is_valid(pad)) WinShow(pad, 0);
    // The last pad of a row takes the row with it, and the rows below move up.
    if (RowLength(r, row) == 1) {
        RemoveRow(r, row);
        if (!(mode & 0x10)) Resize(r);
    } else {
        int n = RowLength(r, row);
        for (int s = slot; s < n - 1; ++s) r->slots[row][s] = r->slots[row][s + 1];
        r->slots[row][n - 1] = nullptr;
        ToolbarRowLayout(r, row, slot, 1);
    }
    ToolbarPadState* st = ToolbarPadStateOf(pad);
    // The stored row and slot stay, so a later docking without a point can use them.
    if (mode & 1) st->docked = 0;
    // At least 1, so that taking away the last pad is not mistaken for a pad that was not found.
    return r->rowCount > 0 ? r->rowCount : 1;
}

}  // namespace

Flag16 ToolbarMgrCreate() {
    if (gMgr) return 1;
    gToolbarMgr = new (std::nothrow) ToolbarMgrRec;
    if (!gToolbarMgr) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    // With the default sizes this is 30 / 2 + 1 = 16, the height used while no pad is docked.
    gToolbarMgr->initialHeight = H() / 2 + 1;
    PwlWindow* task = FrameTaskWindow();
    PwlRect c{0, 0, 0, 600};
    if (task) pwl_win_get_client_rect(task, &c);
    PwlRect r{0, 0, static_cast<int16_t>(gToolbarMgr->initialHeight), c.right};
    // Set just around the creation of this window and cleared after it, whether or not that
    // succeeds, so later windows are not affected.
    pwl_attr_set(nullptr, kPwlAttrMdiAsChildren, 1);
    gMgr = WinCreate({.rect = &r,
                      .title = "toolbarMgr",
                      .layerType = kPwlTypeDocument,
                      .parent = task,
                      .background = -3,
                      .kind = kWinKindToolbarManager,
                      .kindData = gToolbarMgr});
    pwl_attr_set(nullptr, kPwlAttrMdiAsChildren, 0);
    if (!gMgr) {
        // No window took the record over, so it is freed here, and a later call can start afresh.
        delete gToolbarMgr;
        gToolbarMgr = nullptr;
        return 0;
    }
    // Hidden until a pad docks (the toolkit shows children with their frame).
    pwl_win_show(gMgr, 0);
    return 1;
}

void ToolbarMgrDestroy() {
    PwlWindow* w = gMgr;
    // Cleared before the window closes, because the destroy event frees the record when its window
    // equals gMgr; the record would otherwise be freed twice.
    gMgr = nullptr;
    if (w && pwl_win_is_valid(w)) {
        if (WindowRec* r = WinGetRecord(w)) r->kindData = nullptr;
        CloseDocumentWindow(w);
    }
    delete gToolbarMgr;
    gToolbarMgr = nullptr;
    gToolbarPads.clear();
}

PwlWindow* ToolbarMgrWindow() {
    return gMgr;
}

ToolbarMgrRec* ToolbarMgrRecord() {
    return gToolbarMgr;
}

void ToolbarManagerEventHandler(PwlWindow* window, PwlEvent* event, void*) {
    switch (event->kind) {
        case kPwlEvUpdate: {
            PwlRect c{};
            WinGetClientRect(window, &c);
            PwlPen pen{1, kPwlPatSolid, 0, 0x808080};
            pwl_dctx_set_pen(window, &pen);
            // Draws the grey line along the bottom edge, on the last pixel row inside the client
            // area.
            pwl_draw_move_to(window, pwl_point_make(c.left, static_cast<int16_t>(c.bottom - 1)));
            pwl_draw_line_to(window, pwl_point_make(c.right, static_cast<int16_t>(c.bottom - 1)));
            break;
        }
        case kPwlEvChar:
        case kEvCommand: {
            // Keys and commands that reach the manager belong to the window in front. The test
            // against window keeps the event from being sent back here without end.
            PwlWindow* front = GetFrontWindow();
            if (front && front != window)
                DispatchWindowEvent(front, event);
            else
                DefaultWindowEventHandler(nullptr, event, nullptr);
            break;
        }
        case kPwlEvDestroy:
            // For a window destroyed other than by ToolbarMgrDestroy, which has already cleared
            // gMgr and frees the record itself.
            if (window == gMgr) {
                gMgr = nullptr;
                if (WindowRec* r = WinGetRecord(window)) r->kindData = nullptr;
                delete gToolbarMgr;
                gToolbarMgr = nullptr;
            }
            break;
        default:
            break;
    }
}

int32_t ToolbarManagerRowCount() {
    return gMgr && gToolbarMgr ? gToolbarMgr->rowCount : 0;
}

void ToolbarSetButtonSize(int buttonHeight, int margin) {
    gButtonHeight = buttonHeight;
    gMargin = margin;
}

int32_t ToolbarRowHeight() {
    // The default button height of 22 and margin of 3 give 22 + 6 + 2 = 30; very small buttons
    // still get a row of 14.
    return std::max(14, gButtonHeight + 2 * gMargin + 2);
}

int32_t ToolbarHeightFor(int rows) {
    // The rows overlap by their one-pixel edge; the modern shell adds one.
    return rows * (ToolbarRowHeight() - 1) + 1;
}

void ToolsResetToSelect() {
    constexpr int32_t kSelectTool = 1701, kLastTool = 1737;
    MenuEnableCommand(kSelectTool, 1);
    if (FrameGetHooks()->padToolSelect) FrameGetHooks()->padToolSelect(8, kSelectTool);
    // Commands 1702 to 1737 go off, leaving 1701 as the only one on in this range.
    for (int32_t c = kSelectTool + 1; c <= kLastTool; ++c) MenuEnableCommand(c, 0);
}

Flag16 WinIsButtonPad(PwlWindow* window) {
    int32_t kind = 0;
    GetWindowKind(window, &kind, nullptr);
    return kind == kWinKindButtonPad || kind == kWinKindToolbar ? 1 : 0;
}

ToolbarPadState* ToolbarPadStateOf(PwlWindow* pad) {
    if (!pad) return nullptr;
    // The first question about a pad creates its state, so the result is null only for a null pad.
    // The pointer holds until ToolbarPadForget or ToolbarMgrDestroy.
    return &gToolbarPads[pad];
}

void ToolbarPadForget(PwlWindow* pad) {
    if (gToolbarMgr) {
        int row = 0, slot = 0;
        // The pad must leave the rows before its state goes, or a slot would keep a pointer to a
        // forgotten window. Undock also asks for the state and would create it again after an
        // earlier erase.
        if (FindPadSlot(gToolbarMgr, pad, &row, &slot)) Undock(pad, kDockUndock);
    }
    gToolbarPads.erase(pad);
}

// Places a row's pads from left to right, starting at firstSlot. Each pad's state gets its
// rectangle, row and slot, which hit testing and later docking rely on. A show of 0 moves the pads
// without showing them.
void ToolbarRowLayout(ToolbarMgrRec* r, int row, int firstSlot, int show) {
    if (!r || row < 0 || row >= kToolbarRows) return;
    const int top = row * H() - row;
    int prevRight = 0, prevTop = top;
    for (int s = 0; s < kToolbarSlots && r->slots[row][s]; ++s) {
        PwlWindow* pad = r->slots[row][s];
        ToolbarPadState* st = ToolbarPadStateOf(pad);
        // Pads before firstSlot are not moved; they only supply the edge where the next one
        // starts.
        if (s < firstSlot) {
            prevRight = st->dockedRect.right;
            prevTop = st->dockedRect.top;
            continue;
        }
        int left = prevRight > 0 ? prevRight : 0;
        // Each later pad overlaps its neighbour's edge by a pixel: with widths of 100 the first
        // spans 0 to 100 and the second 99 to 199. The first pad starts at -1 while the frame is
        // maximised.
        if (s > 0)
            --left;
        else if (FrameMaximised())
            --left;
        int padTop = s == 0 ? top : prevTop;
        PwlRect rect{static_cast<int16_t>(padTop), static_cast<int16_t>(left),
                     static_cast<int16_t>(padTop + H()), static_cast<int16_t>(left + PadWidth(pad))};
        // Only children of the manager are moved, but the place below is recorded for every pad in
        // the row.
        if (pwl_win_is_valid(pad) && pwl_win_get_parent(pad) == gMgr) {
            pwl_win_move(pad, &rect);
            if (show) pwl_win_show(pad, 1);
        }
        st->dockedRect = rect;
        st->row = static_cast<int16_t>(row);
        st->slot = static_cast<int16_t>(s);
        prevRight = rect.right;
        prevTop = rect.top;
    }
}

int32_t ToolbarDock(PwlWindow* pad, int32_t mode, const PwlPoint* point) {
    if (!gMgr || !gToolbarMgr || !pad) return 0;
    switch (mode) {
        case kDockDock:
        case kDockDockShow:
        case kDockMoveDock:
            return Dock(pad, mode, point);
        case kDockUndock:
        case kDockUndockShow:
        case kDockMoveUndock:
            // Undock answers at least 1 on success, so the real count is read again here; it may
            // be 0 after the last row went.
            return Undock(pad, mode) ? gToolbarMgr->rowCount : 0;
        case kDockMove: {
            ToolbarPadState* st = ToolbarPadStateOf(pad);
            int row = 0, slot = 0;
            if (!st->docked || !FindPadSlot(gToolbarMgr, pad, &row, &slot) || !point) return 0;
            PwlPoint p = *point;
            if (pwl_win_is_valid(gMgr) && FrameScreenWindow())
                pwl_win_translate_points(FrameScreenWindow(), gMgr, &p, 1);
            int pointRow = pwl_point_v(p) / (H() - 1);
            // A pad alone in its row and dropped on that row would come back to the same place, so
            // nothing is done.
            if (RowLength(gToolbarMgr, row) == 1 && pointRow == row) return 0;
            // When the pad's row disappears above the point, everything below moves up by H() - 1,
            // and the point must follow. With rows 30 high, a pad alone in row 0 and dropped at v
            // = 70, in row 2, docks at v = 41, now row 1.
            bool removesRowAbove = RowLength(gToolbarMgr, row) == 1 && row < pointRow;
            Undock(pad, kDockMoveUndock);
            PwlPoint again = *point;
            if (removesRowAbove)
                again =
                    pwl_point_make(pwl_point_h(again), static_cast<int16_t>(pwl_point_v(again) - (H() - 1)));
            int32_t rows = Dock(pad, kDockMoveDock, &again);
            // The move may have changed the number of rows, so the height is settled once both
            // steps are done.
            Resize(gToolbarMgr);
            return rows;
        }
        default:
            return 0;
    }
}

void ToolbarMgrFrameSized(PwlWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    // 5 is the Windows message WM_SIZE: wparam holds the kind of sizing, and the low and high
    // words of lparam hold the width and height.
    if (message != 5) return;
    ToolbarMgrFollowFrame(window, static_cast<int>(wparam), static_cast<int>(lparam & 0xffff),
                          static_cast<int>((lparam >> 16) & 0xffff));
}

void ToolbarMgrFollowFrame(PwlWindow*, int sizeType, int width, int) {
    // A width of 0, as when the frame is minimised, would squeeze the manager to nothing, so it
    // keeps its last place.
    if (!gMgr || !gToolbarMgr || width == 0) return;
    PwlRect c{};
    pwl_win_get_client_rect(gMgr, &c);
    PwlRect place{0, 0, static_cast<int16_t>(ToolbarHeightFor(gToolbarMgr->rowCount)),
                  static_cast<int16_t>(width)};
    // ToolbarHeightFor gives 1 for no rows; the height from creation is used instead.
    if (gToolbarMgr->rowCount == 0) place.bottom = static_cast<int16_t>(gToolbarMgr->initialHeight);
    pwl_win_move(gMgr, &place);
    WinInvalidateRect(gMgr, nullptr);
    // The pads need a new layout only when the sizing kind changes, because the first pad of each
    // row shifts by a pixel between a maximised frame and a normal one.
    if (sizeType != gLastSizeState) {
        gLastSizeState = sizeType;
        for (int row = 0; row < gToolbarMgr->rowCount; ++row) ToolbarRowLayout(gToolbarMgr, row, 0, 0);
    }
}
