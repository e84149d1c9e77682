// The cartographic legend window (kind 27): its placement and creation, its
// events (paint, size, mouse, keys, scroll bars, notifications, commands),
// its menu and tool states, and its drawing into any target through the map
// render entry.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/events.h"
#include "draw/drawsurface.h"
#include "frame/dispatch.h"
#include "frame/mail.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/offscreen.h"
#include "frame/pads.h"
#include "frame/placement.h"
#include "frame/shortcut.h"
#include "frame/tablefacts.h"
#include "frame/tile.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "frame/wssave.h"
#include "mapwin/cartleg.h"
#include "mapwin/hooks.h"
#include "mapwin/labellists.h"
#include "mapwin/mapclip.h"
#include "mapwin/mapevents.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/mappipeline.h"
#include "mapwin/mapprint.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapscroll.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapupdate.h"
#include "mapwin/mapview.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/tablerec.h"

namespace {

// These are the values CartLegendEventHandler compares with MapUiEventKind. The mouse down and
// mouse up kinds also go the other way, into the events CartClickSelect builds for itself.
enum : int {
    kCartEvCreate = 0,
    kCartEvFocus = 2,
    kCartEvSize = 3,
    kCartEvPaint = 4,
    kCartEvClose = 5,
    kCartEvMouseDown = 6,
    kCartEvMouseUp = 7,
    kCartEvMouseMove = 8,
    kCartEvMouseDouble = 9,
    kCartEvKey = 10,
    kCartEvVScroll = 11,
    kCartEvHScroll = 12,
};
constexpr int kCartToolSelect = 0;
constexpr int kCartToolPan = 19;
constexpr int kCartKeyDelete = 127;
// Pixel widths of the window's surround. CartLegendInnerArea and CartLegendWindowRect both reckon
// with them, so changing one shifts the usable area and the default placement together.
constexpr int kCartFrameBorder = 4;
constexpr int kCartScrollBar = 17;
constexpr int kCartMenuSet = 31;

// Above zero while CartLegendWindowCreate runs. Size and paint events that arrive in that time are
// dropped, since the layout and transforms they need are not built yet. It is a count, so a
// creation nested in another does not end the guard early.
int gCartCreating = 0;

// Pixels per inch for turning page sizes into pixels and back. A resolution of zero or less falls
// back to 96, so callers may divide by the result. The sizing functions that run before there is a
// window pass null.
double CartScreenRes(PwlWindow* w) {
    const std::int32_t r = DrawSurfaceOf(w).resolution;
    return r > 0 ? r : 96;
}

const MapWinHooks* CartHooks() {
    return MapWinGetHooks();
}

// Reads the title from c->stmt, so it has to run before CartLegendWindowCreate clears that pointer
// at its end. Without a title in the statement the window takes the resource string as its base
// title and explicitTitle goes to 0.
void CartApplyWindowTitle(PwlWindow* window, MapWinRec* legend) {
    CartLegendRec* c = CartLegendOf(legend);
    WindowRec* r = WinGetRecord(window);
    if (!r) return;
    if (c && c->stmt && c->stmt->hasTitle) {
        r->explicitTitle = 1;
        WinSetKindTitle(window, kWinKindCartLegend, c->stmt->windowTitle.c_str());
        return;
    }
    r->explicitTitle = 0;
    WinSetBaseTitle(window, LoadResString(kStrLegendWindowTitle));
}

// Builds the legend's working state inside the create event. A return of 0 makes the event handler
// flag the window to be closed once creation is over, so a failure here frees nothing itself.
Flag16 CartLegendWindowCreate(PwlWindow* window, MapWinRec* legend) {
    if (legend) legend->window = window;
    CartLegendRec* c = CartLegendOf(legend);
    if (!c) return 0;
    CartApplyWindowTitle(window, legend);
    legend->content->zoom = 1.0;
    legend->editMode = 0;
    legend->content->editableLayer = nullptr;
    legend->closing = 0;
    MapWinResetDrawState(legend);
    legend->statusMode = 2;
    legend->resizeKeepsZoom = 0;
    MapViewInit(legend->content);
    MapDefaultUnitsArgs units{&legend->content->coordSys, &legend->content->xyUnits.unit,
                              &legend->content->distanceUnits.unit, &legend->content->areaUnits.unit};
    MapWinDefaultUnits(&units);
    // A label state already on the record is kept; a new one is made only when there is none,
    // bound to this window and to the distance unit that MapWinDefaultUnits has just had the
    // chance to set.
    if (!legend->labelState) {
        MapLabelState* labels = nullptr;
        if (!MapLabelStateCreate(&labels, legend->content, window, legend->content->distanceUnits.unit))
            return 0;
        legend->labelState = labels;
    }
    legend->content->cosmeticLayer = MapWinCreateCosmeticLayer(legend);
    if (!legend->content->cosmeticLayer) {
        ReportError(kSevError, kMsgCosmeticLayerFailed);
        return 0;
    }
    legend->content->cosmeticLayer->flags &= ~kLayerSelectable;
    MapWinRegisterTables(legend);
    // The first view: 1 inch of the page to 1 inch of the screen, over the frames' place.
    double x0 = 0, y0 = 0;
    CartLegendStartPoint(legend, &x0, &y0);
    // The view's corner goes 0.075 left of and above the start point, leaving a small margin. Y
    // grows upward, so above means adding: a start of (1.0, 10.0) gives the corner (0.925,
    // 10.075).
    CartLegendViewAt(legend, x0 - 0.075, y0 + 0.075, 0);
    if (!CartLegendLayoutInitial(legend)) {
        // The general layout message is reported only when no error is on record yet, so a more
        // exact one from the layout is not covered by it.
        if (ErrCount() == 0) ReportError(kSevError, kMsgLegendLayoutFailed);
        return 0;
    }
    if (!legend->content->clip) MapWinClipAlloc(&legend->content->clip);
    // The bounds can be computed only once the layout has placed the frames. The view is then
    // moved to their top left corner, replacing the provisional one above, and savedView and the
    // transforms follow from that final view.
    CartLegendRecomputeBounds(legend);
    CartLegendViewAt(legend, legend->content->wholeBounds.x1, legend->content->wholeBounds.y2, 0);
    legend->content->savedView = legend->content->view;
    MapWinRebuildTransforms(legend);
    // The statement serves creation only. Dropping the pointer keeps later code from reading it
    // after the statement is gone.
    c->stmt = nullptr;
    return 1;
}

// Refits the view to the new window size while the top left corner of the view (x1, y2) stays
// where it was, so a resize uncovers or hides content at the right and bottom.
void CartLegendWindowSized(PwlWindow* window, MapWinRec* legend) {
    CartLegendRec* c = CartLegendOf(legend);
    if (!c || legend->redrawSuspended) return;
    CartLegendViewAt(legend, legend->content->view.x1, legend->content->view.y2, 0);
    // A savedView whose x1 and x2 are both 0 counts as not set yet and takes the current view. One
    // already set is left alone.
    if (legend->content->savedView.x1 == 0 && legend->content->savedView.x2 == 0)
        legend->content->savedView = legend->content->view;
    MapWinRebuildTransforms(legend);
    // Compares the wanted scroll bar state with the one last seen here. Only the change from shown
    // to hidden asks for a repaint.
    if (legend->scrollBars != c->scrollBarState) {
        c->scrollBarState = legend->scrollBars;
        if (!legend->scrollBars) MapWinInvalidate(MapWinFromWindow(window));
    }
    NotifyWindowChanged(window);
}

void CartLegendPropertiesCmd(PwlWindow* window) {
    if (CartHooks()->dispatchCommand) CartHooks()->dispatchCommand(window, 1901);
}

// The select tool's press and release at a point, as a left click.
void CartClickSelect(PwlWindow* window, PwlEvent* event) {
    if (!CartHooks()->toolMouseEvent) return;
    int h = 0, v = 0;
    MapUiEventMouse(event, &h, &v);
    // Raw storage for an event made here, zeroed and aligned to 8 bytes. The same bytes serve the
    // press and then the release, so the tool must be done with the first event when its call
    // returns.
    alignas(8) unsigned char bytes[kMapUiEventBytes] = {};
    auto* e = reinterpret_cast<PwlEvent*>(bytes);
    MapUiMakeMouseEvent(e, kCartEvMouseDown, h, v);
    // Modifiers and button are all set to 0, so the tool sees a plain left click even though the
    // user pressed the other button, perhaps with shift or control held.
    MapUiSetEventButtons(e, 0, 0, 0);
    CartHooks()->toolMouseEvent(window, e);
    MapUiMakeMouseEvent(e, kCartEvMouseUp, h, v);
    MapUiSetEventButtons(e, 0, 0, 0);
    CartHooks()->toolMouseEvent(window, e);
}

// After the select tool let go: the frame holding the selection keeps its
// rows in place inside its border, wherever the border went.
void CartAfterSelectRelease(PwlWindow* window, MapWinRec* legend) {
    LayerRec* frame = CartLegendSelectedFrame(legend);
    CartFrameLayout* l = frame ? CartFrameLayoutRec(frame) : nullptr;
    DPoint corner{};
    if (!l || !CartLegendFramePosition(frame, &corner, nullptr, nullptr)) return;
    // Must be worked out before l->x and l->y are overwritten below. The tolerance absorbs
    // rounding: a corner at 2.0000005 against a stored 2.0 has not moved, one at 2.01 has.
    const bool moved = std::fabs(corner.x - l->x) > 1e-6 || std::fabs(corner.y - l->y) > 1e-6;
    // A frame that is not a theme frame is measured and sized again, and its rows are placed after
    // the new corner is stored. A theme frame just records the corner.
    if (!CartLegendFrameIsTheme(frame)) {
        CartFrameMeasure(legend, frame);
        CartFrameComputeSize(window, CartLegendOf(legend), l);
        l->x = corner.x;
        l->y = corner.y;
        CartFramePlaceRows(legend, frame);
    } else {
        l->x = corner.x;
        l->y = corner.y;
    }
    if (moved) CartLegendRefresh(CartLegendOfWindow(window));
    MapWinRegisterTables(legend);
    MapWinInvalidate(MapWinFromWindow(window));
}

// Handles the three internal events a legend cares about: notifications, commands and cancel.
// CartLegendNotify sees a notification first, and a nonzero answer from it ends the matter.
void CartLegendInternal(PwlWindow* window, MapWinRec* legend, PwlEvent* event) {
    const int sub = EventSubtype(event);
    if (sub == kEvNotify) {
        NotifyEvent* n = EventNotify(event);
        if (!n) return;
        if (CartLegendNotify(legend, n)) return;
        if (!CartLegendOfWindow(window)) return;  // the legend closed
        switch (n->code) {
            case 1:
                // The general handling runs first and the menu text second, because the wording
                // depends on which frame is selected when it is read.
                MapWinInternalEvent(n, legend);
                CartLegendMenuText(legend);
                return;
            case 2:
            case 3:
                // Codes 2 and 3 concern a table. The general handling gets them only when
                // CartLegendTableGoing answers 0.
                if (!CartLegendTableGoing(legend, n->table)) MapWinInternalEvent(n, legend);
                return;
            case 4:
                CartLegendUpdateMenus(CartLegendOfWindow(window));
                return;
            // These codes stop here on purpose of the switch: without their cases they would fall
            // to the default and reach MapWinInternalEvent.
            case 12:
            case kCartNtThemeChanged:
            case kCartNtSourceClosing:
            case kCartNtLayerRemoved:
            case kCartNtDisplayChanged:
            case kCartNtThemesRebuilt:
                return;
            default:
                MapWinInternalEvent(n, legend);
                return;
        }
    }
    if (sub == kEvCommand) {
        const std::int32_t command = EventCommand(event);
        // A nonzero answer means the command is not one of the legend's own, and it goes on to the
        // general dispatcher.
        if (CartLegendCommand(command, legend) && CartHooks()->dispatchCommand)
            CartHooks()->dispatchCommand(window, command);
        return;
    }
    if (sub == kEvCancel && CartHooks()->toolMouseEvent) CartHooks()->toolMouseEvent(window, event);
}

}  // namespace

void CartLegendReleaseRecord(PwlWindow* window) {
    MapWinRec* legend = CartLegendOfWindow(window);
    // Raised before the release so that mouse events arriving meanwhile are turned away by the
    // busy tests in the event handler.
    if (CartLegendRec* c = CartLegendOf(legend)) ++c->busy;
    MapWinReleaseRecord(window);
}

// ---- placement and creation ---------------------------------------------------------

Flag16 CartLegendInnerArea(double* width, double* height) {
    PwlRect area{};
    FrameGetClientArea(&area);
    const double res = CartScreenRes(nullptr);
    // Takes a border and a scroll bar off both sides, 2 * (4 + 17) = 42 pixels. A client area 1002
    // pixels wide at 96 per inch leaves 960, so 10 inches. If nothing is left the function returns
    // 0 and the outputs stay untouched.
    const int w = area.right - area.left - 2 * (kCartFrameBorder + kCartScrollBar);
    const int h = area.bottom - area.top - 2 * (kCartFrameBorder + kCartScrollBar);
    if (w <= 0 || h <= 0) return 0;
    *width = w / res;
    *height = h / res;
    return 1;
}

// Turns a statement's size and position into a window rectangle in pixels. Without a statement the
// size is the portrait default. A width or height above 0 replaces the default one by one, so a
// statement may give just one of them.
void CartLegendWindowRect(const CartLegendStmt* stmt, std::int16_t rect[4]) {
    double w = 0, h = 0;
    CartLegendDefaultSize(stmt ? stmt->orientation : kCartPortrait, &w, &h);
    if (stmt && stmt->width > 0) w = stmt->width;
    if (stmt && stmt->height > 0) h = stmt->height;
    const double res = CartScreenRes(nullptr);
    const int pw = static_cast<int>(std::lround(w * res)), ph = static_cast<int>(std::lround(h * res));
    PwlRect r{};
    // A position counts as given only when both coordinates differ from -1. Otherwise the window
    // goes to the top right of the frame's client area. With pw 192 the width is 192 + 12 + 17 =
    // 221, so an area ending at 1000 gives right 979 and left 758.
    if (!stmt || stmt->x == -1.0 || stmt->y == -1.0) {
        PwlRect area{};
        FrameGetClientArea(&area);
        const int inner = kCartFrameBorder + kCartScrollBar;
        const int width = pw + 3 * kCartFrameBorder + kCartScrollBar;
        r.top = static_cast<std::int16_t>(area.top + inner);
        r.right = static_cast<std::int16_t>(area.right - inner);
        r.left = static_cast<std::int16_t>(r.right - width);
        r.bottom = static_cast<std::int16_t>(r.top + ph);
        // A window too wide for the area is pinned to its left edge and keeps its width, running
        // over on the right instead.
        if (r.left < area.left) {
            r.left = area.left;
            r.right = static_cast<std::int16_t>(area.left + width);
        }
        WinDefaultPlacement(&r, 0);
    } else {
        r.left = static_cast<std::int16_t>(std::lround(stmt->x * res));
        r.top = static_cast<std::int16_t>(std::lround(stmt->y * res));
        r.right = static_cast<std::int16_t>(r.left + pw);
        r.bottom = static_cast<std::int16_t>(r.top + ph);
    }
    // The array's order is top, left, bottom, right, and CartLegendWindowOpen reads it back in the
    // same order.
    rect[0] = r.top;
    rect[1] = r.left;
    rect[2] = r.bottom;
    rect[3] = r.right;
    // A given position names the window's outer corner.
    if (stmt && stmt->x != -1.0 && stmt->y != -1.0) WinPositionRectToClient(rect);
}

// Takes charge of the legend record: when the window cannot be made, the record is freed on the
// way out or along with the window, so a caller must not use it after a null result.
PwlWindow* CartLegendWindowOpen(const std::int16_t rect[4], MapWinRec* legend, int scrollBars, int behind) {
    if (!legend || !MapWinHostEnsure()) {
        CartLegendRecFree(legend);
        ReportError(kSevError, kMsgNotAvailable, "Create Cartographic Legend");
        return nullptr;
    }
    PwlRect r{rect[0], rect[1], rect[2], rect[3]};
    RectFitScreen(&r);
    legend->scrollBars = static_cast<std::int16_t>(scrollBars ? 1 : 0);
    // The attribute is set on no particular window and must be reset right after WinCreate, or
    // windows opened later would open behind as well.
    if (behind) pwl_attr_set(nullptr, kPwlAttrMdiOpenBehind, 1);
    PwlWindow* w = WinCreate({.rect = &r,
                              .title = "",
                              .layerType = kPwlTypeDocument,
                              .resizable = 1,
                              .vBar = scrollBars ? 1 : 0,
                              .hBar = scrollBars ? 1 : 0,
                              .closeBox = 1,
                              .kind = kWinKindCartLegend,
                              .kindData = legend});
    if (behind) pwl_attr_set(nullptr, kPwlAttrMdiOpenBehind, 0);
    if (!w || !MapSysIsValid(w) || !CartLegendOfWindow(w)) {
        // The failed creation's close freed the record with the window; a
        // window never made leaves it here.
        if (!w) {
            // A registered window that still points at this record owns it. Freeing the record
            // here as well would leave that window with a dangling pointer.
            bool owned = false;
            for (int i = 0; i < WinRegistryCount(); ++i)
                if (WindowRec* rr = WinRegistryAt(i); rr && rr->kindData == legend) owned = true;
            if (!owned && !legend->closing) CartLegendRecFree(legend);
        }
        return nullptr;
    }
    WinOffscreenMark(w);
    legend->paintHeld = 1;
    MapSysShow(w);
    MapSysProcessPending();
    legend->paintHeld = 0;
    // Showing the window ran pending events, and it may have been opened behind others, so the
    // menus are switched to the legend's set only if it really is in front.
    if (MapUiFrontWindow() == w) {
        MenuFrontWindowChanged(kCartMenuSet);
        CartLegendUpdateMenus(CartLegendOfWindow(w));
    }
    MapWinInvalidate(MapWinFromWindow(w));
    NotifyWindowChanged(w);
    return w;
}

void CartLegendClose(PwlWindow* window) {
    MapWinRec* legend = CartLegendOfWindow(window);
    CartLegendRec* c = CartLegendOf(legend);
    // Stops a second close. WinTestSetClosing both tests and sets the closing mark, so it comes
    // last, after the checks that change nothing.
    if (!c || legend->closing || WinTestSetClosing(window, 0)) return;
    ++c->busy;
    // The tool is aborted while the window still exists, so it can let go of a drag in progress
    // before the window is closed.
    if (CartHooks()->toolAbort) CartHooks()->toolAbort(window);
    CloseDocumentWindow(window);
}

Flag16 CartLegendWindowStateNormal(PwlWindow* window) {
    return window && WinGetSizeState(window) == 0 ? 1 : 0;
}

void CartLegendResizeWindow(PwlWindow* window, double width, double height) {
    if (!MapSysIsValid(window)) return;
    const double res = CartScreenRes(window);
    PwlRect outer{}, client{};
    pwl_win_get_outer_rect(window, &outer);
    pwl_win_get_client_rect(window, &client);
    // The surround is the outer size less the client size. Adding it makes the client area, not
    // the whole window, the size asked for. With 420 outer and 400 client, 3 inches at 96 per inch
    // become 288 + 20 = 308 pixels. The top left corner stays put.
    const int dw = (outer.right - outer.left) - (client.right - client.left);
    const int dh = (outer.bottom - outer.top) - (client.bottom - client.top);
    PwlRect placed{};
    pwl_win_get_placed_client_rect(window, &placed);
    PwlRect r{};
    r.left = outer.left;
    r.top = outer.top;
    r.right = static_cast<std::int16_t>(outer.left + std::lround(width * res) + dw);
    r.bottom = static_cast<std::int16_t>(outer.top + std::lround(height * res) + dh);
    (void)placed;
    pwl_win_move(window, &r);
}

// ---- events ---------------------------------------------------------------------------

void CartLegendEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    auto* legend = static_cast<MapWinRec*>(record);
    if (!event) return;
    int kind = MapUiEventKind(event);
    if (kind == kCartEvCreate) {
        ++gCartCreating;
        const Flag16 ok = legend ? CartLegendWindowCreate(window, legend) : 0;
        --gCartCreating;
        // The window is still being made at this point, so a failure is noted as a flag on its
        // record instead of destroying the window inside its own create event.
        if (!ok)
            if (WindowRec* r = WinGetRecord(window)) r->flags |= kWinRecCloseAfterCreate;
        return;
    }
    // Handled ahead of the record test below, so a window without a legend record is destroyed
    // too. The record goes first because CartLegendReleaseRecord finds it through the window.
    if (kind == kCartEvClose) {
        CartLegendReleaseRecord(window);
        MapSysDestroy(window);
        return;
    }
    CartLegendRec* c = CartLegendOf(legend);
    if (!c) {
        DefaultWindowEventHandler(window, event, record);
        return;
    }
    const MapWinHooks* h = CartHooks();
    switch (kind) {
        case kCartEvFocus:
            if (MapUiEventFocusGained(event)) {
                MenuFrontWindowChanged(kCartMenuSet);
                CartLegendUpdateMenus(CartLegendOfWindow(window));
            } else if (h->toolAbort) {
                h->toolAbort(window);
            }
            return;
        case kCartEvSize:
            if (gCartCreating) return;
            // A nonzero result from WinOffscreenFit ends the handling of this size event, and the
            // view is not refitted.
            if (!WinOffscreenFit(window)) CartLegendWindowSized(window, legend);
            return;
        case kCartEvPaint:
            if (gCartCreating || !legend->content->layers.first) return;
            MapWinPaint(legend, event);
            return;
        case kCartEvMouseDown: {
            if (c->busy) return;
            int shift = 0, control = 0, button = 0;
            MapUiEventButtons(event, &shift, &control, &button);
            const int tool = h->toolCurrent ? h->toolCurrent() : kCartToolSelect;
            if (button == 1) {
                // With any tool but the grabber, a right click first selects what lies under the
                // pointer, so the shortcut menu applies to that frame. With the grabber nothing is
                // selected and the delete command is turned off.
                if (tool != kCartToolPan) {
                    CartClickSelect(window, event);
                    MenuEnableCommand(1904, CartLegendSelectedFrame(legend) ? 1 : 0);
                } else {
                    MenuEnableCommand(1904, 0);
                }
                int mh = 0, mv = 0;
                MapUiEventMouse(event, &mh, &mv);
                ShortcutMenuTrack(window, mh, mv);
                return;
            }
            if (h->toolMouseEvent) h->toolMouseEvent(window, event);
            // Set after the tool has run, since the click may have changed which frame is
            // selected.
            MenuEnableCommand(1904, CartLegendSelectedFrame(legend) ? 1 : 0);
            return;
        }
        case kCartEvMouseUp:
        case kCartEvMouseMove:
        case kCartEvMouseDouble: {
            if (c->busy) return;
            // Read before the event is delivered, so a release is judged by the tool in use when
            // it arrived, even if handling it switches tools.
            const int tool = h->toolCurrent ? h->toolCurrent() : kCartToolSelect;
            if (kind == kCartEvMouseDouble && tool == kCartToolSelect) {
                CartLegendPropertiesCmd(window);
                return;
            }
            if (h->toolMouseEvent) h->toolMouseEvent(window, event);
            // The window is looked up again because the tool's work may have closed it, in which
            // case the legend pointer held here would no longer be good.
            if (kind == kCartEvMouseUp && tool == kCartToolSelect && CartLegendOfWindow(window))
                CartAfterSelectRelease(window, legend);
            return;
        }
        case kCartEvKey:
            if (MapUiEventKey(event) == kCartKeyDelete) {
                CartLegendDeleteSelectedFrame(legend);
                return;
            }
            if (h->toolKeyEvent) h->toolKeyEvent(window, event);
            return;
        case kCartEvVScroll:
        case kCartEvHScroll:
            // Outstanding painting is finished before the scroll, so the scroll starts from up to
            // date contents.
            WinUpdateNow(window);
            if (h->scroll) h->scroll(window, event);
            return;
        case kEvInternal:
            CartLegendInternal(window, legend, event);
            return;
        default:
            DefaultWindowEventHandler(window, event, record);
            return;
    }
}

// ---- commands and menus ------------------------------------------------------------------

LayerRec* CartLegendSelectedFrame(MapWinRec* legend) {
    // Finds the frame for the current selection. A layer matches when it shows the selected table
    // itself or one sharing its base table, and the first match in layer order wins. With no base
    // table only the exact match counts. Null means nothing is selected or the selection belongs
    // to no frame here.
    if (!legend) return nullptr;
    TableRec* sel = SelectionGet()->table;
    if (!sel || SelectionIsEmpty()) return nullptr;
    BaseTableRec* base = TableObjectBase(sel);
    for (LayerRec* l = legend->content->layers.first; l; l = l->next)
        if (l->table && (l->table == sel || (base && TableHasBase(l->table, base)))) return l;
    return nullptr;
}

Flag16 CartLegendDeleteSelectedFrame(MapWinRec* legend) {
    PwlWindow* window = legend ? legend->window : nullptr;
    LayerRec* frame = CartLegendSelectedFrame(legend);
    if (!frame) return 0;
    // The frame has to be found before this call, because the lookup goes by the selection.
    // Clearing it before the removal keeps the selection from naming a table whose frame is gone.
    SelectionClear(window);
    std::int32_t index = 0;
    // CartLegendRemoveFrames takes positions counted from 0 along the layer list, so the third
    // layer gives 2.
    for (LayerRec* l = legend->content->layers.first; l && l != frame; l = l->next) ++index;
    return CartLegendRemoveFrames(legend, {index});
}

// Returns 0 when the command was dealt with here and 1 when the caller should pass it on. Delete
// counts as dealt with even when no frame was selected.
Flag16 CartLegendCommand(std::int32_t command, MapWinRec* legend) {
    PwlWindow* window = legend ? legend->window : nullptr;
    switch (command) {
        case 112:
            MapWinPrint(legend);
            return 0;
        case 114:
        case 115:
            MailSendDocument(window, command == 114 ? 0 : 1);
            return 0;
        case 1904:
            CartLegendDeleteSelectedFrame(legend);
            return 0;
        default:
            return 1;
    }
}

void CartLegendMenuText(MapWinRec* legend) {
    PwlWindow* window = legend ? legend->window : nullptr;
    // The command's text is shared by the windows, so only the front one may change it.
    if (!window || MapUiFrontWindow() != window) return;
    MenuSetCommandText(1901, LoadResString(CartLegendSelectedFrame(legend) ? kStrLegendMenuFrameProps
                                                                           : kStrLegendMenuWindowProps));
}

void CartLegendUpdateMenus(MapWinRec* legend) {
    PwlWindow* window = legend ? legend->window : nullptr;
    if (!legend || MapUiFrontWindow() != window) return;
    // Holds back menu updates until the matching call with 0 below. An early return added between
    // the two would leave the menus deferred.
    MenuDeferUpdates(1);
    MenuEnableCommand(112, 1);
    MenuEnableCommand(111, 1);
    MenuEnableCommand(114, MailAvailable());
    MenuEnableCommand(115, MailAvailable());
    MenuEnableGroup(1900, 1);
    MenuEnableCommand(1904, CartLegendSelectedFrame(legend) ? 1 : 0);
    MenuEnableCommand(203, 1);
    MenuSetCommandText(203, LoadResString(kStrLegendMenuCopy));
    for (int group : {700, 800, 900, 1000, 1100, 1600}) MenuEnableGroup(group, 0);
    for (int command : {201, 202, 204, 205, 206, 207, 209, 303}) MenuEnableCommand(command, 0);
    // Of the tools only the select tool and the grabber serve here.
    for (int command = 1703; command <= 1737; ++command) MenuEnableCommand(command, 0);
    MenuEnableCommand(1701, 1);
    MenuEnableCommand(1702, 1);
    const MapWinHooks* h = CartHooks();
    const int tool = h->toolCurrent ? h->toolCurrent() : kCartToolSelect;
    // Turning off the menu items does not change a tool already chosen in another window, so one
    // the legend does not support is replaced by the select tool.
    if (tool != kCartToolSelect && tool != kCartToolPan && h->toolSelect) h->toolSelect(kCartToolSelect);
    MenuDeferUpdates(0);
    CartLegendMenuText(legend);
    ButtonPadsRefreshCustom(kWinKindCartLegend);
}

// ---- drawing into a target --------------------------------------------------------------------

Flag16 CartLegendRender(MapWinRec* legend, MapRenderTarget* target, const IntRect* device,
                        const MapRenderSettings* settings, const DRect* area) {
    if (!legend || !target || !device || !settings || !legend->content->layers.first) return 0;
    const DRect a = area ? *area : legend->content->wholeBounds;
    // The mapping is set on a copy, so drawing to a printer or image leaves the window's own
    // coordinate system as it was. Without an area the legend's whole bounds are drawn.
    CoordSysRec sys = legend->content->coordSys;
    CSysSetViewMapping(&sys, device, &a);
    MapRenderSettings s = *settings;
    MapRenderViewOfSystem(&sys, device, &s.view);
    // A legend places the labels it keeps, when it keeps any.
    if (!legend->labelState) s.labels = 0;
    MapRenderResult result{static_cast<MapLabelState*>(legend->labelState), 0};
    return MapRender(legend->content, s, target, &result);
}

Flag16 CartLegendRenderPixels(MapWinRec* legend, std::int32_t resolution, std::int32_t* width,
                              std::int32_t* height, std::vector<std::uint32_t>* pixels) {
    PwlWindow* window = legend ? legend->window : nullptr;
    if (!legend || !width || !height || !pixels) return 0;
    // A resolution of zero or less means the screen's. Bounds of 8.5 by 11 at 100 per inch give an
    // image of 850 by 1100 pixels. Width and height are written before the size test, so they may
    // hold values even when the function returns 0.
    const double res = resolution > 0 ? resolution : CartScreenRes(window);
    const DRect a = legend->content->wholeBounds;
    *width = static_cast<std::int32_t>(std::lround((a.x2 - a.x1) * res));
    *height = static_cast<std::int32_t>(std::lround((a.y2 - a.y1) * res));
    if (*width <= 0 || *height <= 0) return 0;
    MapRenderTarget target{};
    if (!MapTargetImageBegin(&target, *width, *height)) return 0;
    const IntRect device{0, 0, *width, *height};
    MapRenderSettings settings = MapRenderSettingsFor(kMapOutputExport, MapRenderView{});
    settings.resolution = resolution;
    CartLegendRender(legend, &target, &device, &settings);
    return MapTargetImageEnd(&target, pixels);
}

// ---- start ---------------------------------------------------------------------------------------

void CartLegendInstall(int on) {
    CartLegendStatementsInstall(on);
    CartLegendFunctionsInstall(on);
}
