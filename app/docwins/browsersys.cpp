// Window-layer services for the browser window.
#include "docwins/browsersys.h"

#include <algorithm>

#include "core/strings.h"
#include "dialogs/events.h"
#include "docwins/browser.h"
#include "docwins/redistrict.h"
#include "frame/dispatch.h"
#include "frame/editctl.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/placement.h"
#include "frame/shortcut.h"
#include "frame/statusbar.h"
#include "frame/tile.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "maptools/infotool.h"
#include "maptools/infowin.h"
#include "maptools/tools.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_sysmetrics.h"
#include "pwlwin/src/pwl_window.h"
#include "tables/tablerec.h"

namespace {

// A program's plain tool: its clicks go to the program, over rows as well.
constexpr int kToolIdProgramPlain = 21;

// The menu numbers BrowserSysMenusFront chooses between when it reports which window is in front.
constexpr int kBrowserMenu = 8;
// The cell editor gets this id in BrowserSysEditorOpen, and the event handler matches it to tell
// the editor's change notices from those of other controls, so both places must use the same
// value.
constexpr int kEditorId = 101;
constexpr int kRedistrictMenu = 13;

// The browser's integer rectangles as the window layer's (cut to its range).
PwlRect BrowserRectToWindow(int l, int t, int r, int b) {
    // The window layer's coordinates are 16 bits wide. Without the cut, 40000 would wrap to -25536
    // and land on the far side of the window; here it becomes 32000.
    auto c = [](int v) { return static_cast<int16_t>(v < -32000 ? -32000 : v > 32000 ? 32000 : v); };
    return PwlRect{c(t), c(l), c(b), c(r)};
}

}  // namespace

// Offers each event in turn to the browser, the open cell editor and the default window handler,
// stopping at the first that takes it. The browser sees a BrowserEvent filled from the window
// layer's event, while the editor and the default handler get the original event.
void BrowserSysEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    if (!event) return;
    // Set Window ... Font: the cells take the font.
    if ((event->kind == kEvInternal ? EventSubtype(event) : event->kind) == kEvStyleChange) {
        const auto* change = static_cast<const StyleChangePayload*>(EventPayload(event));
        if (change && record)
            BrowserSetFont(window, static_cast<BrowserRec*>(record), &change->font, change->mask);
        // A font change ends here even when it has no payload or the window has no record, so
        // neither the editor nor the default handler sees it.
        return;
    }
    // Fields that a kind of event does not fill stay zero. The kind passes through unchanged,
    // except for creation and the editor's text change, which get the browser's own codes.
    BrowserEvent e{};
    e.kind = event->kind;
    switch (event->kind) {
        case kPwlEvCreate:
            e.kind = kBrEvCreate;
            break;
        case kPwlEvControl:
            // The cell editor's text changed: the Undo item follows it.
            if (event->control.id == kEditorId && event->control.a == 0 && event->control.b == 0)
                e.kind = kBrEvEditorChanged;
            break;
        case kPwlEvSize:
            e.width = event->size.width;
            e.height = event->size.height;
            break;
        case kPwlEvMouseDown:
        case kPwlEvMouseUp:
        case kPwlEvMouseMove:
        case kPwlEvMouseDouble:
            e.h = event->mouse.h;
            e.v = event->mouse.v;
            e.shift = event->mouse.shift;
            e.control = event->mouse.control;
            e.button = event->mouse.button;
            break;
        case kPwlEvFocus:
            e.active = event->focus.active ? 1 : 0;
            break;
        case kPwlEvVScroll:
        case kPwlEvHScroll:
            e.code = event->scroll.code;
            // The position is read as unsigned 16 bits, so one that arrives as -25536 counts as
            // 40000 and long tables can scroll past 32767.
            e.position = static_cast<std::uint16_t>(event->scroll.position);
            break;
        case kPwlEvChar:
            e.key = event->key.key;
            e.shift = event->key.shift;
            e.control = event->key.control;
            break;
        default:
            e.command = EventCommand(event);
            break;
    }
    e.notify = EventNotify(event);
    // The record is used again below when this returns 0, so a handler that has freed it must
    // return nonzero.
    if (BrowserEventHandler(window, &e, record)) return;

    // Keys and edit commands the browser leaves go to an open cell editor.
    if (ProgEditCtl* editor = BrowserEditorOf(record))
        if (EditCtlEventHandler(window, editor, event)) return;
    // Notifications stop here and never reach the default handler.
    if (e.notify) return;
    DefaultWindowEventHandler(window, event, record);
}

namespace {

// The grid as assistive technology reads it: the browser's rows and columns,
// the column names as titles and each cell's text as drawn.
int GridRowCount(void* record) {
    return static_cast<BrowserRec*>(record)->rowCount;
}
int GridColumnCount(void* record) {
    return static_cast<BrowserRec*>(record)->columnCount;
}
// A column out of range or a buffer without room returns 0 and leaves the buffer untouched; a
// longer name is cut to fit the size.
int GridTitle(void* record, int column, char* out, int size) {
    const BrowserRec* rec = static_cast<BrowserRec*>(record);
    if (column < 0 || column >= rec->columnCount || size <= 0) return 0;
    StrCopyBounded(out, rec->columns[column].name, static_cast<std::size_t>(size));
    return 1;
}
int GridCellText(void* record, int row, int column, char* out, int size) {
    // The grid interface counts rows from 0 and the browser from 1, so grid row 0 asks for
    // position 1. Columns count from 0 on both sides and pass unchanged.
    return BrowserCellText(static_cast<BrowserRec*>(record), row + 1, column, out, size);
}
const PwlNativeGridAccess kBrowserGrid = {GridRowCount, GridColumnCount, GridTitle, GridCellText};

}  // namespace

// The four numbers are top, left, bottom and right, in the order of PwlRect. The window is given
// the bare record pointer for the grid callbacks, which read it without a null test, so the record
// must outlive that link or BrowserSysForgetGrid must cut it first.
PwlWindow* BrowserSysCreate(const std::int16_t rect[4], void* record) {
    PwlRect r{rect[0], rect[1], rect[2], rect[3]};
    PwlWindow* w = WinCreate(WinScrollingDocument(&r, "", kWinKindBrowser, record));
    if (w && record) pwl_win_set_grid_access(w, &kBrowserGrid, record);
    return w;
}

void BrowserSysForgetGrid(PwlWindow* window) {
    pwl_win_set_grid_access(window, nullptr, nullptr);
}

void BrowserSysSetTitle(PwlWindow* window, const char* alias) {
    if (WinGetRecord(window)) WinSetKindTitle(window, kWinKindBrowser, alias);
}

Flag16 BrowserSysClosing(PwlWindow* window) {
    return WinTestSetClosing(window, 1);
}

PwlWindow* BrowserSysFront() {
    return GetFrontWindow();
}

void BrowserSysStatus(const char* text) {
    StatusBarSetPaneText(0, text);
}

void BrowserSysBeep() {
    pwl_beep();
}

void BrowserSysMenusFront() {
    // The districts browser of a redistricting session has the Redistrict menu.
    PwlWindow* front = GetFrontWindow();
    // The test of front matters when no window is in front and there is no redistricting window:
    // two nulls would compare equal and bring up the wrong menu.
    MenuFrontWindowChanged(front && front == RedistrictGetWindow() ? kRedistrictMenu : kBrowserMenu);
}

void BrowserSysEnable(int command, int enable) {
    MenuEnableCommand(command, enable);
}

void BrowserSysMenuText(int command, const char* text) {
    MenuSetCommandText(command, text);
}

// Needs a record, since commands 1709 and 1736 are decided from its fields. Call it again after
// readOnly or hotlinkColumn changes, or the menu keeps the old state.
void BrowserUpdateTools(const BrowserRec* rec) {
    // A browser serves the Info tool, the program's plain tool, where rows
    // may change the tool of 1709, and the hotlink tool where a column shows
    // the table's hotlink; every other tool gives way to select.
    auto allowed = [rec](std::int32_t command) {
        return command == 1701 || command == 1707 || command == 1720 || (command == 1709 && !rec->readOnly) ||
               (command == 1736 && rec->hotlinkColumn >= 0);
    };
    // The loop starts after 1701 because that command is the fallback and is not disabled here.
    // Numbers in the range that are not tools are skipped.
    for (std::int32_t c = 1702; c <= 1737; ++c)
        if (ToolCmdIsTool(c)) MenuEnableCommand(c, allowed(c) ? 1 : 0);
    // A current tool that has just been disabled must not stay selected: with 1736 current and
    // hotlinkColumn at -1, the tool changes to 1701.
    if (!allowed(ToolCommandOf(ToolGetCurrent()))) ToolSelect(1701);
}

void BrowserSysCheck(int command, int checked) {
    MenuCheckCommand(command, checked);
}

void BrowserSysShortcut(PwlWindow* window, int h, int v) {
    ShortcutMenuTrack(window, h, v);
}

// Release happens only if this window holds the capture, so a late call cannot take the mouse from
// another window.
void BrowserSysCapture(PwlWindow* window, int on) {
    if (on)
        MouseCaptureSet(window);
    else if (MouseCaptureWindow() == window)
        MouseCaptureRelease();
}

Flag16 BrowserSysInfoToolCurrent() {
    return ToolGetCurrent() == kToolIdInfo ? 1 : 0;
}

// A null table clears the rows shown, whatever row says.
void BrowserSysInfoRow(TableRec* table, std::int32_t row) {
    if (table)
        InfoWinSetRows(table, row, 1, 0);
    else
        InfoWinSetRows(nullptr, 0, 0, 0);
}

void BrowserSysZoneCursor(PwlWindow* window, const CursorZoneList* zones, int h, int v) {
    // Points beyond 16 bits are dropped, not cut to the edge, because a wrapped or shifted point
    // could match a zone the pointer is not over.
    if (!window || h < -32768 || h > 32767 || v < -32768 || v > 32767) return;
    const int tool = ToolGetCurrent();
    PwlPoint p{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)};
    CursorZoneApply(zones, window, p, 0, tool == kToolIdInfo || tool == kToolIdProgramPlain);
}

void BrowserSysFrameArea(int* width, int* height) {
    PwlRect area{};
    FrameGetClientArea(&area);
    *width = area.right - area.left;
    *height = area.bottom - area.top;
}

// A metric of zero or less is replaced by 16, so the layout always has a positive bar size to
// subtract.
void BrowserSysScrollBarSizes(int* horizontalHeight, int* verticalWidth) {
    const int h = pwl_sys_metric(kPwlSmHScrollHeight), v = pwl_sys_metric(kPwlSmVScrollWidth);
    *horizontalHeight = h > 0 ? h : 16;
    *verticalWidth = v > 0 ? v : 16;
}

// The origin is top then left, and null keeps the window where it stands. With origin {100, 50},
// width 400 and height 300, the window gets top 100, left 50, bottom 400 and right 450.
void BrowserSysPlace(PwlWindow* window, const int* origin, int width, int height) {
    // Where the window stands in the document area, which is what the move
    // takes; the frame's client origin would add the pads' rows above it.
    PwlRect r{};
    pwl_win_get_placed_client_rect(window, &r);
    const int top = origin ? origin[0] : r.top, left = origin ? origin[1] : r.left;
    r = PwlRect{static_cast<int16_t>(top), static_cast<int16_t>(left),
                static_cast<int16_t>(std::min(top + height, 32000)),
                static_cast<int16_t>(std::min(left + width, 32000))};
    pwl_win_move(window, &r);
}

int BrowserSysTitleWidth(PwlWindow* window) {
    return WinTitleClientWidth(window);
}

Flag16 BrowserSysNeedsUpdate(PwlWindow* window, int l, int t, int r, int b) {
    PwlRect rect = BrowserRectToWindow(l, t, r, b);
    return pwl_win_needs_update(window, &rect) ? 1 : 0;
}

// An empty or inverted rectangle is ignored, as is a window that is no longer valid.
void BrowserSysInvalidate(PwlWindow* window, int l, int t, int r, int b) {
    if (r <= l || b <= t || !pwl_win_is_valid(window)) return;
    PwlRect rect = BrowserRectToWindow(l, t, r, b);
    pwl_win_invalidate_rect(window, &rect);
}

void BrowserSysInvalidateAll(PwlWindow* window) {
    if (pwl_win_is_valid(window)) pwl_win_invalidate_rect(window, nullptr);
}

void BrowserSysScrollPixels(PwlWindow* window, int l, int t, int r, int b, int dh, int dv) {
    PwlRect rect = BrowserRectToWindow(l, t, r, b);
    pwl_win_scroll_rect(window, &rect, dh, dv);
}

// The clip stays on the window until BrowserSysUnclip removes it, so drawing after a clipped part
// needs that call first.
void BrowserSysClip(PwlWindow* window, int l, int t, int r, int b) {
    PwlRect rect = BrowserRectToWindow(l, t, r, b);
    pwl_win_set_clip(window, &rect);
}

void BrowserSysUnclip(PwlWindow* window) {
    pwl_win_set_clip(window, nullptr);
}

void BrowserSysMode(PwlWindow* window, int mode) {
    pwl_dctx_set_mode(window, mode);
}

void BrowserSysUpdateNow(PwlWindow* window) {
    if (pwl_win_is_valid(window)) pwl_win_update_now(window);
}

// Returns null if the control cannot be created. A limit of 0 or less is raised to 1. The caller
// keeps the editor and gives it up through BrowserSysEditorClose.
ProgEditCtl* BrowserSysEditorOpen(PwlWindow* window, int l, int t, int r, int b, int limit) {
    PwlRect rect = BrowserRectToWindow(l, t, r, b);
    ProgEditCtl* c = CtlCreateFocused(&rect, window, kEditorId);
    if (!c) return nullptr;
    EditLimitText(c, std::max(1, limit));
    return c;
}

void BrowserSysEditorSelectAll(ProgEditCtl* editor) {
    if (editor) EditSetSel(editor, 0, 32767);
}

void BrowserSysEditorText(ProgEditCtl* editor, char* out, int size) {
    // The buffer is emptied first, so a caller without an editor reads an empty string and not old
    // contents.
    if (out && size > 0) out[0] = 0;
    if (editor) CtlGetText(editor, out, size);
}

void BrowserSysEditorSetText(ProgEditCtl* editor, const char* text) {
    if (editor) EditSetLongText(editor, text);
}

void BrowserSysEditorMove(ProgEditCtl* editor, int l, int t, int r, int b, int focus) {
    PwlRect rect = BrowserRectToWindow(l, t, r, b);
    if (!editor) return;
    // The editor is placed and shown before it takes the focus; with focus 0 the focus stays where
    // it was.
    CtlShowAt(editor, &rect, 1);
    if (focus) CtlSetFocus(editor, 1);
}

void BrowserSysEditorHide(ProgEditCtl* editor) {
    if (editor) CtlHide(editor);
}

void BrowserSysEditorClose(ProgEditCtl** editor) {
    CtlDestroy(editor);
}

// The kind and record stay zero and null for a window without a record, so such a window, like one
// of another kind, returns 0 before the option is tried.
std::int16_t BrowserWindowOption(PwlWindow* window, int option, int value) {
    std::int32_t kind = 0;
    void* record = nullptr;
    if (WinGetRecord(window)) GetWindowKind(window, &kind, &record);
    if (kind != kBrowserKind || !record) return 0;
    return BrowserOnOption(window, option, value, record) ? 1 : 0;
}
