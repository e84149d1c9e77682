// The grid picker's records, their geometry, keys and mouse, and the
// notification of the owning dialog.
#include "frame/gridpicker.h"

#include <algorithm>
#include <new>

#include "core/errors.h"
#include "dialogs/hooks.h"
#include "dialogs/piccontrol.h"
#include "dialogs/stylepalette.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Keeps a linked list of pickers, one per dialog and control id, and turns keys and pointer
// positions into a selected cell and a message to the owning dialog. A definition is copied into a
// record, PickerValidate brings it into range, and the geometry functions then work from the
// record alone. Input ends in PickerSetIndex, whose answer decides whether the popup is redrawn.
// The registry and the current popup's owner are shared state, so records are looked up afresh by
// dialog and id. GridPickerInstall puts the entry points into the dialogs' hooks.
PickerRec* gPickers = nullptr;
// The owner of the popup that is shown, or none.
PwlWindow* gPickerOwnerDialog = nullptr;
// Read together with gPickerOwnerDialog; it means nothing while that is null.
std::int32_t gPickerOwnerId = 0;

// The dialog pointer is tested with the serial taken from it at registration, so the address alone
// does not make a record live.
bool PickerIsLive(const PickerRec* r) {
    return PicDialogIsStill(r->dialog, r->dialogSerial);
}

// Records of dialogs that have gone are passed over here and stay linked until the next
// PickerCreateFromPicture sweeps them out.
PickerRec* PickerFind(PwlWindow* dialog, std::int32_t id) {
    for (PickerRec* r = gPickers; r; r = r->next)
        if (r->dialog == dialog && r->id == id && PickerIsLive(r)) return r;
    return nullptr;
}

void PickerFree(PickerRec* r);

// A definition into a record's fields: a list is one column of its lines.
void PickerTakeDefinition(PickerRec* r, const PickerParams* d) {
    // Only the described fields are written. The link, popup, shown, tracking and topRow fields
    // are left to the caller, which lets PickerLayout use this on a copy.
    r->dialog = d->dialog;
    r->dialogSerial = PicDialogSerial(d->dialog);
    r->id = d->id;
    r->picture = d->picture;
    r->background = d->background & 0xFFFFFF;
    if (d->isList) {
        // An empty list still gets one row, because the cell arithmetic divides by and counts on
        // at least one cell.
        r->rows = std::max(d->count, 1);
        r->columns = 1;
        r->cellWidth = d->width;
        r->cellHeight = d->itemHeight;
        r->margin = 0;
        r->gap = 1;
        // A negative lastItem means the last line: 12 lines give 11. An empty list gives -1 here,
        // which PickerValidate turns into 0.
        r->lastIndex = d->lastItem >= 0 ? d->lastItem : d->count - 1;
        r->visibleRows = d->visibleRows;
        // 12 lines with 5 visible scroll; 5 lines with 5 visible do not.
        r->scrolling = d->count > d->visibleRows ? 1 : 0;
    } else {
        r->rows = d->rows;
        r->columns = d->columns;
        r->cellWidth = d->cellWidth;
        r->cellHeight = d->cellHeight;
        r->margin = d->margin;
        r->gap = d->gap;
        r->lastIndex = d->lastItem;
        r->visibleRows = d->visibleRows;
        r->scrolling = d->scrolling;
    }
    r->selected = d->selected;
    r->commitOnly = d->commitOnly;
    r->ownsPicture = d->ownsPicture;
}

// The dispatch runs the dialog's own handling, which may remove the picker, so callers here make
// this their last use of the record. A commitOnly picker stays silent while its popup is shown;
// that is why a commit hides the popup first.
void PickerNotifyOwner(PickerRec* r) {
    if (r->commitOnly && r->shown) return;
    if (!pwl_win_is_valid(r->dialog)) return;
    PwlEvent e{};
    e.kind = kPwlEvControl;
    e.control.id = static_cast<std::int16_t>(r->id);
    e.control.type = kPwlCtlBitmapView;
    e.control.control = pwl_ctl_get(r->dialog, r->id);
    pwl_win_dispatch_event(r->dialog, &e);
}

int PickerRowsShown(const PickerRec& r) {
    return r.scrolling ? r.visibleRows : r.rows;
}

}  // namespace

// ---- The rules ----

void PickerValidate(PickerRec* r, int registering) {
    if (!r) return;
    // Rows and columns are corrected first, since the cell count depends on them, then lastIndex,
    // then the selection that is tested against it.
    if (r->rows < 1) r->rows = 1;
    if (r->columns < 1) r->columns = 1;
    const std::int32_t cells = r->rows * r->columns;
    // A last index below 1 counts as not given: 3 rows of 4 columns then end at 11.
    if (r->lastIndex < 1 || r->lastIndex > cells) r->lastIndex = cells - 1;
    if (r->selected < 0 || r->selected > r->lastIndex) r->selected = 0;
    // Registration starts with no popup and refuses scrolling with a margin or without visible
    // rows. A later layout change skips this, so an open popup and its scroll position survive.
    if (registering) {
        if (r->scrolling && (r->visibleRows < 1 || r->margin != 0)) r->scrolling = 0;
        r->popup = nullptr;
        r->shown = 0;
        r->tracking = 0;
        r->topRow = 0;
    }
    if (r->scrolling) {
        r->visibleRows = std::min(r->visibleRows, r->rows);
        // With 10 rows and 4 visible the top row stays within 0 to 6.
        r->topRow = std::clamp(r->topRow, 0, std::max(0, r->rows - r->visibleRows));
    } else {
        r->topRow = 0;
    }
}

// Neighbouring frames overlap by one gap, as the frame has a gap on both sides but the pitch
// counts it once. With margin 2, cell width 10 and gap 1, column 0 spans 2 to 14 and column 1
// spans 13 to 25. Rows scrolled off above the top get a position above the popup.
PwlRect PickerCellFrame(const PickerRec& r, std::int32_t index) {
    const int column = index % r.columns, row = index / r.columns;
    const int left = r.margin + column * (r.cellWidth + r.gap);
    const int top = r.margin + (row - r.topRow) * (r.cellHeight + r.gap);
    return PwlRect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                   static_cast<std::int16_t>(top + r.cellHeight + 2 * r.gap),
                   static_cast<std::int16_t>(left + r.cellWidth + 2 * r.gap)};
}

// The gap before a cell belongs to that cell: with margin 2, gap 1 and width 10, x 13 gives 11 /
// 11, column 1. The answer is not held to lastIndex, which PickerSetIndex does. A row below the
// visible ones is still returned, and selecting it scrolls it into view.
std::int32_t PickerCellAt(const PickerRec& r, int x, int y) {
    if (x < r.margin || y < r.margin) return -1;
    const int column = (x - r.margin) / (r.gap + r.cellWidth);
    const int row = (y - r.margin) / (r.cellHeight + r.gap) + r.topRow;
    if (row >= r.rows || column >= r.columns || row < 0) return -1;
    return row * r.columns + column;
}

// Three rows of four 10 by 10 cells with gap 1 and margin 2, not scrolling, give height 1 + 33 + 4
// = 38 and width 1 + 44 + 4 + 1 = 50. On a screen 600 high, a control from 570 to 590 gets its
// popup at 532 to 570. If neither side has room, it stays below the control.
PwlRect PickerPopupRect(const PickerRec& r, const PwlRect& control, int screenHeight, int scrollBarWidth) {
    const int shown = PickerRowsShown(r);
    const int bar = r.scrolling ? scrollBarWidth - 1 : 0;
    const int height = r.gap + shown * (r.gap + r.cellHeight) + 2 * r.margin;
    const int width = bar + r.gap + r.columns * (r.cellWidth + r.gap) + 2 * r.margin + 1;
    int top = control.bottom;
    const int left = control.left + 1;
    // Below the control unless it would pass the screen's foot and fits above.
    if (top + height > screenHeight && control.top - height >= 0) top = control.top - height;
    return PwlRect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                   static_cast<std::int16_t>(top + height), static_cast<std::int16_t>(left + width)};
}

namespace {

// The row brought into view: above the top it becomes the top row, below the
// last visible row the last visible row.
void PickerScrollIntoView(PickerRec* r, std::int32_t index) {
    if (!r->scrolling) return;
    const int row = index / r->columns;
    if (row < r->topRow) r->topRow = row;
    // With 5 visible rows from row 0, row 7 makes row 3 the top, showing 3 to 7.
    if (row >= r->topRow + r->visibleRows) r->topRow = row - r->visibleRows + 1;
}

// True only when the selection really changed, which callers take as the sign to redraw. An index
// out of range is refused, not clamped.
bool PickerSetIndex(PickerRec* r, std::int32_t index) {
    if (index < 0 || index > r->lastIndex || index == r->selected) return false;
    r->selected = index;
    PickerScrollIntoView(r, index);
    return true;
}

}  // namespace

// Answers -1 for a key that does not apply, 0 for no change, 1 for a new selection, 2 to close and
// notify, 3 to close without notice. PickerForwardKey acts on these.
int PickerKeyApply(PickerRec* r, std::int32_t key) {
    if (!r) return 0;
    const int column = r->selected % r->columns, row = r->selected / r->columns;
    switch (key) {
        case 13:
            return 2;
        case 27:
            return 3;
        case 301:
            return row > 0 && PickerSetIndex(r, r->selected - r->columns) ? 1 : 0;
        case 302:
            // No row test is needed: with 4 columns and last index 9, going down from 7 asks for
            // 11, which PickerSetIndex refuses.
            return PickerSetIndex(r, r->selected + r->columns) ? 1 : 0;
        case 303:
            // The column test stops the selection from running on into the next row.
            return column < r->columns - 1 && PickerSetIndex(r, r->selected + 1) ? 1 : 0;
        case 304:
            return column > 0 && PickerSetIndex(r, r->selected - 1) ? 1 : 0;
        case 305: {
            if (!r->scrolling) return -1;
            // The first press goes to the top visible row; from there the view moves back a page
            // less one row. With 5 visible and row 8 on top, the top becomes 4 and row 8 stays in
            // sight.
            if (row == r->topRow) r->topRow = std::max(0, r->topRow - (r->visibleRows - 1));
            std::int32_t index = r->topRow * r->columns + column;
            return PickerSetIndex(r, std::min(index, r->lastIndex)) ? 1 : 0;
        }
        case 306: {
            if (!r->scrolling) return -1;
            int last = r->topRow + r->visibleRows - 1;
            if (row == last) {
                // With 12 rows, 5 visible and row 4 selected at the foot, last becomes 8 and the
                // top row 4. Near the end last stops at the final row.
                last = std::min(r->rows - 1, last + r->visibleRows - 1);
                r->topRow = std::max(0, last - r->visibleRows + 1);
            }
            std::int32_t index = last * r->columns + column;
            // The final row may be only partly filled, so the same column can lie past the last
            // cell.
            return PickerSetIndex(r, std::min(index, r->lastIndex)) ? 1 : 0;
        }
        case 309:
            r->topRow = 0;
            return PickerSetIndex(r, 0) ? 1 : 0;
        case 310:
            if (r->scrolling) r->topRow = std::max(0, r->rows - r->visibleRows);
            return PickerSetIndex(r, r->lastIndex) ? 1 : 0;
        default:
            return -1;
    }
}

// ---- The registry ----

Flag16 PickerCreateFromPicture(const PickerParams* d) {
    // Records of vanished dialogs are dropped first, even when d is null. Each is unlinked before
    // it is freed; one marked removing is left to the call already freeing it.
    for (PickerRec** p = &gPickers; *p;) {
        PickerRec* r = *p;
        if (PickerIsLive(r) || r->removing) {
            p = &r->next;
        } else {
            *p = r->next;
            PickerFree(r);
        }
    }
    // A second registration for the same dialog and id answers 0 and leaves the first record as it
    // was.
    if (!d || PickerFind(d->dialog, d->id)) return 0;
    auto* r = new (std::nothrow) PickerRec;
    if (!r) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    PickerTakeDefinition(r, d);
    PickerValidate(r, 1);
    r->next = gPickers;
    gPickers = r;
    return 1;
}

Flag16 PickerLayout(const PickerParams* d, std::uint32_t bits) {
    if (!d) return 0;
    PickerRec* r = PickerFind(d->dialog, d->id);
    if (!r) return 0;
    // The definition is read into a copy, so the list rules apply as at registration while only
    // the fields named in bits reach the record.
    PickerRec u = *r;
    PickerTakeDefinition(&u, d);
    if (bits & kPickerSetBackground) r->background = u.background;
    // The comparison keeps an owned picture from being freed when the same one is handed in again.
    if ((bits & kPickerSetPicture) && u.picture != r->picture) {
        if (r->ownsPicture) GdiRecordFree(&r->picture);
        r->picture = u.picture;
    }
    if (bits & kPickerSetRows) r->rows = u.rows;
    if (bits & kPickerSetColumns) r->columns = u.columns;
    if (bits & kPickerSetCellWidth) r->cellWidth = u.cellWidth;
    if (bits & kPickerSetCellHeight) r->cellHeight = u.cellHeight;
    if (bits & kPickerSetMargin) r->margin = u.margin;
    if (bits & kPickerSetLastIndex) r->lastIndex = u.lastIndex;
    if (bits & kPickerSetGap) r->gap = u.gap;
    if (bits & kPickerSetSelected) r->selected = u.selected;
    if (bits & kPickerSetVisibleRows) r->visibleRows = u.visibleRows;
    // A list's scrolling follows from its line count, so it is worked out again when the rows
    // change.
    if (d->isList && (bits & kPickerSetRows)) r->scrolling = u.scrolling;
    PickerValidate(r, 0);
    PickerPopupPlaced(r);
    return 1;
}

void PickerRemove(PwlWindow* dialog, std::int32_t id) {
    PickerRec* r = PickerFind(dialog, id);
    if (!r || r->removing) return;
    // Marked and unlinked before PickerFree, so nothing that runs while the popup closes can find
    // the record again.
    r->removing = 1;
    for (PickerRec** p = &gPickers; *p; p = &(*p)->next)
        if (*p == r) {
            *p = r->next;
            break;
        }
    PickerFree(r);
}

namespace {
// An unlinked record goes with its picture; its popup closes.
void PickerFree(PickerRec* r) {
    r->removing = 1;
    // The popup closes while the record and its picture still exist.
    PickerPopupClose(r);
    if (gPickerOwnerDialog == r->dialog && gPickerOwnerId == r->id) gPickerOwnerDialog = nullptr;
    if (r->ownsPicture) GdiRecordFree(&r->picture);
    delete r;
}
}  // namespace

std::int32_t PickerGetSelection(PwlWindow* dialog, std::int32_t id) {
    PickerRec* r = PickerFind(dialog, id);
    return r ? r->selected : -1;
}

// The owner is not notified of a selection made by the program.
void PickerSelect(PwlWindow* dialog, std::int32_t id, std::int32_t index) {
    PickerRec* r = PickerFind(dialog, id);
    if (r && PickerSetIndex(r, index)) PickerPopupRefresh(r);
}

Flag16 PickerIsShown(PwlWindow* dialog, std::int32_t id) {
    PickerRec* r = PickerFind(dialog, id);
    return r ? r->shown : 0;
}

// The record still belongs to the registry; the pointer is good only until the picker is removed
// or swept out.
PickerRec* ToolbarFindButton(PwlWindow* dialog, std::int32_t id) {
    return PickerFind(dialog, id);
}

// Acts as a toggle: a second call hides the popup and also answers 1.
Flag16 PickerShowPopup(PwlWindow* dialog, std::int32_t id) {
    PickerRec* r = PickerFind(dialog, id);
    if (!r) return 0;
    if (r->shown) {
        PickerPopupHide(r);
        return 1;
    }
    // One popup at a time.
    if (gPickerOwnerDialog && (gPickerOwnerDialog != dialog || gPickerOwnerId != id))
        PickerRelease(gPickerOwnerDialog, gPickerOwnerId);
    PickerScrollIntoView(r, r->selected);
    if (!PickerPopupShow(r)) return 0;
    // Recorded only after the popup has opened, so a failed show does not name a new owner.
    gPickerOwnerDialog = dialog;
    gPickerOwnerId = id;
    return 1;
}

void PickerRelease(PwlWindow* dialog, std::int32_t id) {
    PickerRec* r = PickerFind(dialog, id);
    if (!r) return;
    if (r->shown) PickerPopupHide(r);
    if (r->tracking) {
        r->tracking = 0;
        pwl_mouse_release();
    }
}

void PickerReleaseCurrent() {
    if (gPickerOwnerDialog) PickerRelease(gPickerOwnerDialog, gPickerOwnerId);
}

// FrameMessageHook calls this on a window's close message. The owner is checked for validity
// before its native handle is read, and other windows' closes change nothing.
void PickerReleaseForHwnd(PwlNwnd native) {
    if (gPickerOwnerDialog && pwl_win_is_valid(gPickerOwnerDialog) && native &&
        gPickerOwnerDialog->native == native)
        PickerReleaseCurrent();
}

// The old picture serves only for comparison and is not freed here.
void PickerReplacePicture(BitmapRec* picture, BitmapRec* old) {
    if (!picture || picture == old) return;
    for (PickerRec* r = gPickers; r; r = r->next) {
        if (r->picture != old) continue;
        r->picture = picture;
        // The cell is asked from the control again for the new picture; an answer outside the
        // range keeps the present selection.
        const std::int32_t cell = ColorControlSelected(r->dialog, r->id);
        if (cell >= 0 && cell <= r->lastIndex) r->selected = cell;
        PickerPopupRefresh(r);
    }
}

// ---- Input ----

void PickerPointerAt(PickerRec* r, int x, int y, int kind) {
    // A press outside the cells closes the popup without notice. A press on a cell starts
    // tracking, moves carry the selection along, and the release commits it.
    const std::int32_t cell = PickerCellAt(*r, x, y);
    if (kind == kPwlEvMouseDown) {
        if (cell < 0) {
            PickerPopupHide(r);
            return;
        }
        if (!r->tracking) pwl_mouse_capture(r->popup);
        r->tracking = 1;
        if (PickerSetIndex(r, cell)) PickerPopupRefresh(r);
        // Sent even when the pressed cell was already selected.
        PickerNotifyOwner(r);
    } else if (kind == kPwlEvMouseMove) {
        if (cell < 0) return;
        // A move alone starts tracking, so a press begun in the dialog's field can be dragged into
        // the popup and released there.
        r->tracking = 1;
        if (PickerSetIndex(r, cell)) {
            PickerPopupRefresh(r);
            PickerNotifyOwner(r);
        }
    } else if (kind == kPwlEvMouseUp) {
        const bool was = r->tracking != 0;
        if (r->tracking) {
            r->tracking = 0;
            pwl_mouse_release();
        }
        // After tracking, a release outside the cells closes the popup without notifying; the
        // selection made by the drag remains.
        if (was || cell >= 0) {
            if (cell >= 0 && PickerSetIndex(r, cell)) PickerPopupRefresh(r);
            PickerPopupHide(r);
            if (cell >= 0) PickerNotifyOwner(r);
        }
    }
}

void PickerForwardMouseMove(PwlWindow* dialog, std::int32_t id, int x, int y) {
    PickerRec* r = PickerFind(dialog, id);
    if (!r || !r->shown) return;
    int px = 0, py = 0;
    if (!PickerFieldToPopup(r, x, y, &px, &py)) return;
    PickerPointerAt(r, px, py, kPwlEvMouseMove);
}

void PickerForwardMouseUp(PwlWindow* dialog, std::int32_t id, int x, int y) {
    PickerRec* r = PickerFind(dialog, id);
    if (!r || !r->shown) return;
    int px = 0, py = 0;
    if (!PickerFieldToPopup(r, x, y, &px, &py)) return;
    // A release over the field leaves the popup open for a click in it.
    if (PickerCellAt(*r, px, py) < 0 && !r->tracking) return;
    PickerPointerAt(r, px, py, kPwlEvMouseUp);
}

void PickerForwardKey(PwlWindow* dialog, std::int32_t id, std::int32_t key, int ctrl) {
    PickerRec* r = PickerFind(dialog, id);
    if (!r) return;
    // A commitOnly picker takes keys only while its popup is open; others change their selection
    // with it closed.
    if (ctrl || (r->commitOnly && !r->shown)) {
        pwl_native_driver()->beep();
        return;
    }
    const int result = PickerKeyApply(r, key);
    if (result < 0) {
        pwl_native_driver()->beep();
    } else if (result == 1) {
        PickerPopupRefresh(r);
        PickerNotifyOwner(r);
    } else if (result >= 2) {
        // Hidden before the notice, or a commitOnly picker would suppress it.
        PickerPopupHide(r);
        if (result == 2) PickerNotifyOwner(r);
    }
}

void GridPickerInstall(int on) {
    // The whole table is read, changed and written back, so slots set by others, such as
    // DialogShell, keep their values.
    DialogsHooks h = DialogsGetHooks();
    h.pickerCreate = on ? PickerCreateFromPicture : nullptr;
    // The wrapper drops PickerLayout's answer, as the slot returns nothing; the cast gives both
    // branches one pointer type.
    h.pickerLayout = on ? [](const PickerParams* p, std::uint32_t bits) { PickerLayout(p, bits); }
                        : static_cast<void (*)(const PickerParams*, std::uint32_t)>(nullptr);
    h.pickerRemove = on ? PickerRemove : nullptr;
    h.pickerGetSelection = on ? PickerGetSelection : nullptr;
    h.pickerSelect = on ? PickerSelect : nullptr;
    h.pickerShowPopup = on ? PickerShowPopup : nullptr;
    h.pickerRelease = on ? PickerRelease : nullptr;
    h.pickerPopupMove = on ? PickerForwardMouseMove : nullptr;
    h.pickerPopupRelease = on ? PickerForwardMouseUp : nullptr;
    h.pickerPopupKey = on ? PickerForwardKey : nullptr;
    h.pickerReplacePicture = on ? PickerReplacePicture : nullptr;
    h.pickerIsShown = on ? PickerIsShown : nullptr;
    DialogsSetHooks(&h);
}
