// The grid picker's popup window: a bordered window over every other one,
// below (or above) its control, painting the cells' picture and framing the
// selected cell, with a scroll bar and an auto-scroll timer for tall grids.
#include <algorithm>

#include "dialogs/piccontrol.h"
#include "draw/bitmap.h"
#include "frame/gridpicker.h"
#include "frame/winhelpers.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// Shows, paints and scrolls the popup grid that belongs to one picker record, and turns the
// window's events into changes of that record. The record pointer travels as the window's data, so
// the event handler finds its state there, and shown, tracking, timer and topRow are shared
// between both sides. PickerPopupShow makes the window on demand and starts the timer, while
// hiding stops the timer and gives up the mouse. Closing hides first, then detaches the record,
// then destroys the window. Drawing happens only in answer to an update event, so changes just
// invalidate the popup.
constexpr std::int32_t kGridScrollId = 1;
constexpr std::int32_t kGridScrollMs = 100;
constexpr std::uint32_t kGridEvents = 0xFFFFFFFFu;

PwlWindow* GridScreen() {
    return reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrScreenRecord));
}

// PwlRect holds 16-bit coordinates. A plain cast of 40000 would wrap to -25536 and turn the
// rectangle over, so large values stop at 32000 instead.
std::int16_t GridS16(int v) {
    return static_cast<std::int16_t>(std::clamp(v, -32000, 32000));
}

int GridScrollBarWidth() {
    const int w = pwl_native_driver()->metric(PWLN_SM_CXVSCROLL);
    return w > 0 ? w : 16;
}

// The control's outer rectangle on the screen.
bool GridControlScreenRect(const PickerRec* r, PwlRect* out) {
    // The dialog is checked before its control is looked up, because a record can outlive its
    // dialog. On failure out is left untouched.
    PwlWindow* control = pwl_win_is_valid(r->dialog) ? pwl_ctl_get(r->dialog, r->id) : nullptr;
    if (!control || !control->native) return false;
    int x = 0, y = 0, w = 0, h = 0;
    // The driver gives position and size, but PwlRect is ordered top, left, bottom, right: x 10, y
    // 20, w 30, h 40 becomes {20, 10, 60, 40}.
    pwl_native_driver()->get_outer_rect(control->native, &x, &y, &w, &h);
    *out = PwlRect{GridS16(y), GridS16(x), GridS16(y + h), GridS16(x + w)};
    return true;
}

PwlRect GridPlace(const PickerRec* r) {
    PwlRect control{};
    if (!GridControlScreenRect(r, &control)) control = PwlRect{0, 0, 0, 0};
    // A screen height of zero or less is replaced by 30000, so the placement rule then sees ample
    // room below the control.
    const int screenHeight = static_cast<int>(pwl_attr_get(nullptr, kPwlAttrScreenHeight));
    return PickerPopupRect(*r, control, screenHeight > 0 ? screenHeight : 30000, GridScrollBarWidth());
}

void GridScrollBarSet(PickerRec* r) {
    if (!r->scrollBar) return;
    if (r->visibleRows < r->rows) {
        pwl_win_enable(r->scrollBar, 1);
        // The position is a top row, so the range ends at the last one that still fills the view:
        // 10 rows with 4 visible give 0 to 6. GridScroll keeps to the same limit.
        pwl_scroll_set_range(r->scrollBar, 2, 0, r->rows - r->visibleRows);
        pwl_scroll_set_proportion(r->scrollBar, 2, r->visibleRows);
    } else {
        pwl_win_enable(r->scrollBar, 0);
    }
    pwl_scroll_set_pos(r->scrollBar, 2, r->topRow);
}

// The client rectangle of the popup for its outer one (the border is the native window's).
PwlRect GridClientOf(const PwlRect& outer) {
    // The border takes one pixel on each side: an outer span of 40 to 120 leaves 41 to 119.
    return PwlRect{static_cast<std::int16_t>(outer.top + 1), static_cast<std::int16_t>(outer.left + 1),
                   static_cast<std::int16_t>(outer.bottom - 1), static_cast<std::int16_t>(outer.right - 1)};
}

bool GridCreate(PickerRec* r) {
    const PwlRect client = GridClientOf(GridPlace(r));
    // Only the popup being made: no caption, a plain border, over every window.
    NextWindowPopup popup(PWLN_WS_BORDER | PWLN_WS_TOPMOST);
    // This attribute is global to the window layer. It is on for this one creation and is put back
    // before the result is tested, so that a failed creation does not leave it on either.
    pwl_attr_set(nullptr, kPwlAttrMdiAsPopups, 1);
    PwlWindow* w = pwl_win_create(
        kPwlTypePlain, &client, "", 0, GridScreen(), kPwlWinNoMenu | kPwlWinInvisible, kGridEvents,
        reinterpret_cast<void*>(&MatrixPickerEventHandler), reinterpret_cast<PwlAttrValue>(r));
    pwl_attr_set(nullptr, kPwlAttrMdiAsPopups, 0);
    if (!w) return false;
    r->popup = w;
    // The scroll bar is a child at the right edge of the client area. Whether it exists is decided
    // here alone, so a later change of scrolling needs a new window, which PickerPopupPlaced takes
    // care of.
    if (r->scrolling) {
        PwlRect inner{};
        pwl_win_get_client_rect(w, &inner);
        const int sb = GridScrollBarWidth();
        PwlRect bar{0, GridS16(inner.right - sb), inner.bottom, inner.right};
        r->scrollBar = pwl_ctl_create(kPwlCtlVScroll, &bar, "", w, 0, 0, kGridScrollId);
        GridScrollBarSet(r);
    }
    return true;
}

void GridPaint(PickerRec* r) {
    PwlWindow* w = r->popup;
    // Events can arrive while the window is being made or hidden, and nothing is painted for them.
    if (!r->shown || !pwl_win_is_valid(w)) return;
    PwlRect client{};
    pwl_win_get_client_rect(w, &client);
    PwlBrush ground{kPwlPatSolid, r->background};
    PwlPen none{1, kPwlPatHollow, 0, 0};
    pwl_dctx_set_pen(w, &none);
    pwl_dctx_set_brush(w, &ground);
    PwlRect all{client.top, client.left, GridS16(client.bottom + 1), GridS16(client.right + 1)};
    pwl_draw_rect(w, &all);
    if (r->picture && r->picture->bitmap) {
        // The whole picture is drawn shifted up by the rows scrolled away: topRow 2 with gap 1 and
        // cell height 16 puts its top at -34, and the window cuts off the rest.
        const int shift = r->scrolling ? r->topRow * (r->gap + r->cellHeight) : 0;
        PwlRect dest{GridS16(-shift), 0, GridS16(r->picture->height - shift), GridS16(r->picture->width)};
        pwl_pict_draw(w, r->picture->bitmap, &dest);
    }
    // The frame is as thick as the gap between cells, so without a gap there is none. It comes
    // after the picture, which would otherwise cover it, and its hollow brush leaves the cell
    // visible.
    if (r->gap > 0 && r->selected >= 0) {
        PwlRect frame = PickerCellFrame(*r, r->selected);
        PwlPen pen{r->gap, kPwlPatSolid, 0, SysColourGet(8)};
        PwlBrush hollow{kPwlPatHollow, 0};
        pwl_dctx_set_pen(w, &pen);
        pwl_dctx_set_brush(w, &hollow);
        pwl_draw_rect(w, &frame);
        r->framed = r->selected;
    }
}

// May be called with no timer running. Resetting the id to 0 lets PickerPopupShow start a new one.
void GridTimerStop(PickerRec* r) {
    if (r->timer > 0) pwl_timer_kill(r->timer);
    r->timer = 0;
}

// Every 100 ms while a tall grid shows: a press held below or above the
// grid walks the selection on by one row.
void GridTick(PickerRec* r) {
    if (!r->shown) {
        GridTimerStop(r);
        return;
    }
    if (!r->tracking || !r->popup) return;
    int cx = 0, cy = 0, ox = 0, oy = 0, w = 0, h = 0;
    pwl_native_driver()->cursor_pos(&cx, &cy);
    pwl_native_driver()->client_origin(r->popup->native, &ox, &oy);
    pwl_native_driver()->get_client_size(r->popup->native, &w, &h);
    // The cursor is in screen coordinates, so the popup's client origin is taken off: cursor 300
    // with origin 200 gives 100, which is below a client area 80 high.
    const int y = cy - oy;
    std::int32_t next = -1;
    if (y >= h) {
        next = r->selected + r->columns;
        // There is no cell a full row further down, so the selection stays and only the view
        // moves, until the last row shows.
        if (next > r->lastIndex) {
            next = -1;
            if (r->topRow + r->visibleRows < r->rows) ++r->topRow;
        }
    } else if (y < 0) {
        next = r->selected - r->columns;
    }
    // Going through the key path applies the same selection rules as the keyboard. With selected 5
    // and 4 columns, next is 9 and key 302 is sent; upward it is 301.
    if (next >= 0) PickerForwardKey(r->dialog, r->id, next > r->selected ? 302 : 301, 0);
    PickerPopupRefresh(r);
}

void GridScroll(PickerRec* r, int code, int position) {
    if (!r->scrolling) return;
    const int most = std::max(0, r->rows - r->visibleRows);
    int top = r->topRow;
    switch (code) {
        case 1:
            top = std::max(0, top - 1);
            break;
        case 2:
            top = std::min(most, top + 1);
            break;
        case 3:
            // A page keeps one row of the old view: with 4 visible rows, top row 6 goes back to 3,
            // and code 4 goes from 3 to 6.
            top = std::max(0, top - r->visibleRows + 1);
            break;
        case 4:
            top = std::min(most, top + r->visibleRows - 1);
            break;
        default:
            top = std::clamp(position, 0, most);
            break;
    }
    if (top == r->topRow) return;
    r->topRow = top;
    PickerPopupRefresh(r);
}

}  // namespace

Flag16 PickerPopupShow(PickerRec* r) {
    if (!r) return 0;
    // The window may have been destroyed without the record being told, so stale pointers are
    // dropped before a new one is made.
    if (!pwl_win_is_valid(r->popup)) {
        r->popup = nullptr;
        r->scrollBar = nullptr;
        if (!GridCreate(r)) return 0;
    } else {
        const PwlRect outer = GridPlace(r);
        pwl_win_move(r->popup, &outer);
    }
    // Must be set before the window is invalidated, because GridPaint draws nothing for a hidden
    // record.
    r->shown = 1;
    GridScrollBarSet(r);
    // Shown without activation, so the dialog keeps the keyboard focus.
    pwl_native_driver()->show_window(r->popup->native, PWLN_SW_SHOWNA);
    pwl_native_driver()->raise_window(r->popup->native);
    pwl_win_invalidate_rect(r->popup, nullptr);
    if (r->scrolling && r->timer <= 0) r->timer = pwl_timer_create(r->popup, kGridScrollMs);
    return 1;
}

namespace {
// The popup is the record's while it is a live window that carries it.
bool PopupOwned(const PickerRec* r) {
    // Being alive is not enough: another window may since have been made at the same address, and
    // it would carry other data.
    return pwl_win_is_valid(r->popup) && pwl_win_get_data(r->popup) == reinterpret_cast<PwlAttrValue>(r);
}
}  // namespace

void PickerPopupHide(PickerRec* r) {
    if (!r) return;
    // The state is cleared before the window is touched, and tracking before the mouse is
    // released, so a nested call through a focus event finds nothing left to undo.
    r->shown = 0;
    GridTimerStop(r);
    if (r->tracking) {
        r->tracking = 0;
        pwl_mouse_release();
    }
    if (PopupOwned(r)) pwl_native_driver()->show_window(r->popup->native, PWLN_SW_HIDE);
}

void PickerPopupClose(PickerRec* r) {
    if (!r) return;
    PickerPopupHide(r);
    if (PopupOwned(r)) {
        // With its data at 0 the handler ignores the events sent during destruction, which would
        // otherwise reach the record.
        pwl_win_set_data(r->popup, 0);
        pwl_win_destroy(r->popup);
    }
    r->popup = nullptr;
    r->scrollBar = nullptr;
}

void PickerPopupPlaced(PickerRec* r) {
    if (!r || !pwl_win_is_valid(r->popup)) return;
    // A grid that changed its scrolling is made again at its next showing.
    if ((r->scrollBar != nullptr) != (r->scrolling != 0)) {
        // Closing clears shown, so it is remembered here to decide whether the new window appears
        // at once.
        const bool shown = r->shown;
        PickerPopupClose(r);
        if (shown) PickerPopupShow(r);
        return;
    }
    PwlRect outer = GridPlace(r);
    pwl_win_move(r->popup, &outer);
    GridScrollBarSet(r);
    PickerPopupRefresh(r);
}

void PickerPopupRefresh(PickerRec* r) {
    if (!r || !pwl_win_is_valid(r->popup)) return;
    GridScrollBarSet(r);
    if (r->shown) pwl_win_invalidate_rect(r->popup, nullptr);
}

// Goes through screen coordinates: a control origin of 100,50 and a popup origin of 101,72 turn
// the point 5,30 into 4,8. Returns 0 and leaves px and py alone when either window is gone.
Flag16 PickerFieldToPopup(const PickerRec* r, int x, int y, int* px, int* py) {
    if (!r || !pwl_win_is_valid(r->popup)) return 0;
    PwlWindow* control = pwl_win_is_valid(r->dialog) ? pwl_ctl_get(r->dialog, r->id) : nullptr;
    if (!control || !control->native) return 0;
    int fx = 0, fy = 0, ox = 0, oy = 0;
    pwl_native_driver()->client_origin(control->native, &fx, &fy);
    pwl_native_driver()->client_origin(r->popup->native, &ox, &oy);
    *px = x + fx - ox;
    *py = y + fy - oy;
    return 1;
}

std::int32_t MatrixPickerEventHandler(PwlWindow* window, PwlEvent* event) {
    auto* r = reinterpret_cast<PickerRec*>(pwl_win_get_data(window));
    if (!event) return 0;
    // The record goes before its window: the window's last events find none.
    if (!r) return 0;
    switch (event->kind) {
        case kPwlEvUpdate:
            GridPaint(r);
            return 0;
        case kPwlEvMouseDown:
        case kPwlEvMouseUp:
        case kPwlEvMouseMove: {
            const int x = event->mouse.h, y = event->mouse.v;
            if (event->kind == kPwlEvMouseDown && (event->mouse.shift || event->mouse.control)) {
                // With a modifier the press only starts tracking.
                if (PickerCellAt(*r, x, y) < 0) {
                    PickerPopupHide(r);
                } else {
                    r->tracking = 1;
                    pwl_mouse_capture(window);
                }
                return 0;
            }
            // Moves count only between a press and its release; merely passing over the cells
            // selects nothing.
            if (event->kind == kPwlEvMouseMove && !r->tracking) return 0;
            PickerPointerAt(r, x, y, event->kind);
            return 0;
        }
        case kPwlEvTimer:
            if (event->timer.id == r->timer) GridTick(r);
            return 0;
        case kPwlEvFocus:
            if (!event->focus.active) PickerPopupHide(r);
            return 0;
        case kPwlEvVScroll:
            GridScroll(r, event->scroll.code, event->scroll.position);
            return 0;
        case kPwlEvControl:
            // The child scroll bar reports as a control, with its code and position in a and b,
            // and takes the same path as the window's own scroll events.
            if (event->control.id == kGridScrollId) GridScroll(r, event->control.a, event->control.b);
            return 0;
        default:
            return 0;
    }
}
