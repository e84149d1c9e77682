// The graph window's events: creation, focus, size, paint, close, the mouse,
// notifications and menu commands; the Graph menu's states; drawing into
// layout frames and export targets, copying to the clipboard and printing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/basics.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/events.h"
#include "dialogs/filedlgrun.h"
#include "docwins/graph.h"
#include "docwins/legendwin.h"
#include "draw/drawbusy.h"
#include "draw/scratchdc.h"
#include "frame/dispatch.h"
#include "frame/mail.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/pads.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "geometry/drawsvc.h"
#include "maptools/tools.h"
#include "mapwin/mapsys.h"
#include "platform/chart/chart.h"
#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// The value MenuFrontWindowChanged gets for the graph's kind: 11 when builtIn is set, 29 for
// engine graphs.
constexpr int kGraphMenu = 11, kChartMenu = 29;
constexpr int kSelectToolCommand = 1701, kRowPickCommand = 1735;

bool Front(PwlWindow* w) {
    return w && w == GetFrontWindow();
}

// A null rectangle invalidates the whole window. Nothing is drawn here: the repaint comes later as
// kPwlEvUpdate, and that is also where a pending refill is carried out.
void Changed(PwlWindow* w) {
    WinInvalidateRect(w, nullptr);
    NotifyWindowChanged(w);
}

// GraphEventHandler calls this only with a graph record in hand. Codes without a case are dropped
// and do not go on to the default window handler.
void NotifiedEvent(PwlWindow* w, GraphRec* g, NotifyEvent* n) {
    switch (n->code) {
        case kNotifySelectionChanged:
            // A list of ids takes precedence over the single row: when n->ids is set, the row goes
            // in as 0. Built-in graphs, and engine graphs with linking off, ignore selection
            // changes.
            if (!g->builtIn && g->linking)
                GraphHighlightRows(w, g, n->ids ? 0 : n->row, n->ids, n->shortValue);
            break;
        case kNotifyTableLeaving:
            GraphWinClose(w, nullptr, g);
            break;
        case kNotifyMenusRebuilt:
            GraphUpdateMenus(w, g);
            break;
        case kNotifyTableData:
        case kNotifyColumnValues:
        case kNotifyQueryChanged:
            // Only a flag is set and a repaint asked for; the data is fetched when the next paint,
            // print or export asks GraphNeedsRefill. Several notices arriving before one paint
            // therefore need not each rebuild the graph.
            g->refillPending = 1;
            Changed(w);
            break;
        case kNotifyTableRenamed:
            // A window that was given a title of its own keeps it; otherwise the title follows the
            // table's new alias.
            if (!MapSysHasOwnTitle(w) && g->table) WinSetKindTitle(w, kGraphKind, g->table->alias);
            break;
        case kNotifyPrintSettings:
            // The fonts changed (of this window, or of every one).
            if (!n->sender || n->sender == w) GraphOnFontChange(w, g);
            break;
        case 14:
            // Only built-in pies react to this code; other built-in types and the engine's graphs
            // are left as they are.
            if (g->builtIn && g->type == kGraphPie) Changed(w);
            break;
        case 16:
            GraphPrint(w, g);
            break;
        default:
            break;
    }
}

}  // namespace

// GraphUpdateMenus comes last so that the command states are set on the menus just chosen for this
// kind of graph.
void GraphFrontChanged(PwlWindow* window, GraphRec* g) {
    MenuFrontWindowChanged(g->builtIn ? kGraphMenu : kChartMenu);
    ButtonPadsRefreshCustom(kWinKindNone);
    GraphUpdateMenus(window, g);
}

// The menus are shared by the windows, so only the front one may set them. A call for a background
// window, as a notification can cause, returns without touching anything.
void GraphUpdateMenus(PwlWindow* window, GraphRec* g) {
    if (!Front(window) || !g) return;
    // Menu updates stay deferred until the matching call with 0 at the end. No return lies between
    // the two, and a new early exit would have to end the deferral first.
    MenuDeferUpdates(1);
    MenuEnableCommand(112, 1);
    MenuEnableCommand(111, 1);
    const bool mail = MailAvailable() != 0;
    MenuEnableCommand(114, mail);
    MenuEnableCommand(115, mail);
    MenuEnableCommand(307, 0);
    // The tools: the row-pick tool serves engine graphs that follow the selection.
    const int current = ToolGetCurrent();
    // A graph that can't follow the row selection has no use for the row-pick tool, so any tool
    // but the select tool is replaced by it. A linked engine graph, in the branch below, lets
    // either of the two tools stay.
    if (g->builtIn || !g->linking) {
        MenuEnableCommand(kRowPickCommand, 0);
        if (ToolCommandOf(current) != kSelectToolCommand) ToolSelect(kSelectToolCommand);
    } else {
        MenuEnableCommand(kRowPickCommand, 1);
        if (ToolCommandOf(current) != kRowPickCommand && ToolCommandOf(current) != kSelectToolCommand)
            ToolSelect(kSelectToolCommand);
    }
    MenuEnableCommand(202, 0);
    MenuSetCommandText(203, LoadResString(kStrMenuCopyGraph));
    MenuEnableCommand(203, 1);
    // One test decides both the wording and the state of command 204: it is enabled only while the
    // clipboard holds a window workspace.
    const bool window2 = pwl_clip_has_format(2, "Orvane Window Workspace") != 0;
    MenuSetCommandText(204, LoadResString(window2 ? kStrMenuPasteWindow : kStrMenuPaste));
    MenuEnableCommand(204, window2);
    for (int c : {205, 206, 207}) MenuEnableCommand(c, 0);
    MenuSetCommandText(303, LoadResString(kStrMenuSelectAll));
    MenuEnableCommand(303, 0);
    for (int group : {1600, 700, 800, 900, 1100}) MenuEnableGroup(group, 0);
    // The two groups exclude each other and match the ranges GraphHandleCommand checks: 1001 to
    // 1004 for built-in graphs, 2002 to 2008 for engine graphs.
    MenuEnableGroup(1000, g->builtIn ? 1 : 0);
    MenuEnableGroup(2000, g->builtIn ? 0 : 1);
    if (!g->builtIn) {
        std::int16_t type = 0, subtype = 0;
        GraphEngineType(g, &type, &subtype);
        // Types and subtypes are those of the kChartKinds table in graphkit.cpp. 3D bars (0, 13)
        // lose the series colour command 2003 but keep the depth angle 2006; plain bars (0, 0)
        // keep both; lines (1, 0) lose 2006; pies (4, 0) lose 2006 and the grid and scale command
        // 2004.
        if (type == 0 && subtype >= 13 && subtype <= 15) {
            MenuEnableCommand(2003, 0);
        } else if (type != 0) {
            MenuEnableCommand(2006, 0);
            if (type == 4) MenuEnableCommand(2004, 0);
        }
        MenuEnableCommand(2008, g->templatePath[0] != 0);
    }
    MenuDeferUpdates(0);
}

// Returns 1 when the command is dealt with, even if the user cancelled or an error was shown. A 0
// makes GraphEventHandler pass the event to the default window handler.
Flag16 GraphHandleCommand(PwlWindow* window, GraphRec* g, int command) {
    const bool builtInOnly = command >= 1001 && command <= 1004;
    const bool engineOnly = command >= 2002 && command <= 2008;
    // A command for the other kind of graph is reported and counted as handled, so the cases below
    // can rely on g->builtIn having the right value for their range.
    if ((builtInOnly && !g->builtIn) || (engineOnly && g->builtIn)) {
        ReportError(kSevError, kMsgGraphCommandWrongKind);
        return 1;
    }
    switch (command) {
        case 112:
            GraphPrint(window, g);
            return 1;
        case 114:
        case 115:
            MailSendDocument(window, command == 114 ? 0 : 1);
            return 1;
        case 203:
            GraphCopyToClipboard(window, g);
            return 1;
        case 1001:
            GraphRunDialog(window, g, 1300, 0);
            return 1;
        case 1002:
        case 1003:
            // Both commands open dialog 1340; the last argument, 0 for 1002 and 1 for 1003, tells
            // it which one was chosen.
            GraphRunDialog(window, g, 1340, command == 1002 ? 0 : 1);
            return 1;
        case 1004:
            GraphRunDialog(window, g, g->type == kGraphPie ? 1520 : 1500, 0);
            return 1;
        case 2008: {
            // The same condition disables the command in GraphUpdateMenus; it is tested again for
            // a command that comes in while the menu states are out of date.
            if (!g->templatePath[0]) return 1;
            char path[260] = {};
            GraphTemplatePath(g, path, sizeof path);
            FileKind kind = 71;
            if (FileDlgSaveAs(path, LoadResString(kStrGraphSaveTemplateTitle), 0, &kind, nullptr, nullptr) !=
                2)
                return 1;
            if (Save_TIFFGraph(g->engineGraph, kChartSaveAll, 1, 0, path) != 0) {
                ReportError(kSevError, kMsgGraphTemplateUnwritable, path);
                return 1;
            }
            // Remembered only after the write succeeded, so a cancelled or failed save leaves the
            // graph with its former template path.
            StrCopyBounded(g->templatePath, path, sizeof g->templatePath);
            return 1;
        }
        default:
            if (engineOnly) {
                // Commands 2002 to 2007 arrive here. A cancelled dialog gives 0, which skips the
                // repaint and the notice, but the command still counts as handled.
                if (GraphEngineFormatCommand(g, window, command)) Changed(window);
                return 1;
            }
            return 0;
    }
}

// A built-in graph's plot rectangle is worked out again before the repaint. Engine graphs return
// at once, without even a repaint.
void GraphOnFontChange(PwlWindow* window, GraphRec* g) {
    if (!g->builtIn) return;
    GraphSetPlotRect(window, g, nullptr, 1);
    Changed(window);
}

// Notifications are taken out first and end here, with or without a record. Other events without a
// record get the default handling. Of the cases below, only an unhandled command and unknown
// events reach the default handler.
void GraphEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    auto* g = static_cast<GraphRec*>(record);
    if (!event) return;
    if (NotifyEvent* n = EventNotify(event)) {
        if (g) NotifiedEvent(window, g, n);
        return;
    }
    if (!g) {
        DefaultWindowEventHandler(window, event, record);
        return;
    }
    switch (event->kind) {
        case kPwlEvCreate:
            if (!GraphWinOnCreate(window, g)) {
                // A failed creation only leaves a mark on the window's record; the window is not
                // destroyed from inside its own create event.
                if (WindowRec* r = WinGetRecord(window)) r->flags |= kWinRecCloseAfterCreate;
            }
            if (g->table) WinSetKindTitle(window, kGraphKind, g->table->alias);
            return;
        case kPwlEvFocus:
            if (!event->focus.active) return;
            GraphFrontChanged(window, g);
            if (g->builtIn) LegendWinNotify(window, 2);
            return;
        case kPwlEvSize:
            Changed(window);
            if (g->builtIn) LegendWinNotify(window, 4);
            return;
        case kPwlEvUpdate:
            // The refill has to come before either painter, because the notifications only mark
            // the data as out of date.
            if (GraphNeedsRefill(g)) GraphRefill(window, g);
            if (g->builtIn)
                GraphPaintBuiltIn(g, window);
            else
                GraphPaintEngine(g, window);
            return;
        case kPwlEvClose:
            GraphWinClose(window, nullptr, g);
            return;
        case kPwlEvMouseDown:
        case kPwlEvMouseUp:
        case kPwlEvMouseMove:
        case kPwlEvMouseDouble:
            GraphMouseDispatch(window, event, g);
            return;
        case kEvCommand:
            if (GraphHandleCommand(window, g, EventCommand(event))) return;
            break;
        default:
            break;
    }
    DefaultWindowEventHandler(window, event, record);
}

// The scale matters to built-in graphs only; the engine fits its drawing to the frame without it.
void GraphDrawInFrame(GraphRec* g, PwlWindow* window, double scale, const PwlRect* frame,
                      const PwlRect* clip) {
    if (g->builtIn)
        GraphDrawBuiltInInFrame(g, scale, frame, clip, window);
    else
        GraphDrawEngineInFrame(window, g, frame, clip);
}

// Returns 0 only when the graph, the target or the rectangle is missing. Once those are there the
// result is 1, whatever the drawing calls do.
Flag16 GraphRenderForExport(PwlWindow* graphWindow, PwlWindow* target, const PwlRect* rect) {
    GraphRec* g = GraphFromWindow(graphWindow);
    if (!g || !target || !rect) return 0;
    if (GraphNeedsRefill(g)) {
        // The window repaints itself as well.
        GraphRefill(graphWindow, g);
        WinInvalidateRect(graphWindow, nullptr);
    }
    if (g->builtIn)
        GraphRenderBuiltInCopy(g, nullptr, target, rect);
    else
        GraphDrawEngine(target, g, g->drawEnv, g->formatList, g->highlightList, 2, rect);
    return 1;
}

namespace {

// One clipboard format: the graph drawn over the client rectangle into a
// picture (3 a metafile picture, 4 an enhanced metafile) or a bitmap (1).
Flag16 RenderToClipboard(PwlWindow* w, int format) {
    // Runs while GraphCopyToClipboard holds the clipboard open. Each call adds one format, and 0
    // means that this format was not put there.
    PwlRect client{};
    WinGetClientRect(w, &client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return 0;
    // The rectangle's order is top, left, bottom, right, so the height comes before the width: a
    // client area 400 wide and 300 high gives {0, 0, 300, 400}.
    const PwlRect area{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
    if (format == 1) {
        PwlWindow* surface = pwl_surface_create(width, height);
        if (!surface) return 0;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
        GraphRenderForExport(w, surface, &area);
        const bool got =
            pwl_surface_pixels(surface, pixels.data(), static_cast<std::int32_t>(pixels.size())) != 0;
        // Destroyed before the result is looked at, so the failure path releases the surface too.
        pwl_surface_destroy(surface);
        if (!got) return 0;
        // The memory image is the descriptor followed directly by the pixels, four bytes each. For
        // 400 by 300 that is 1600 bytes a row and 480000 bytes of pixels after the descriptor.
        std::vector<std::uint8_t> image(sizeof(PwlBitmapDesc) + pixels.size() * 4);
        const PwlBitmapDesc desc{0, width, height, width * 4, 1, 32, 0};
        std::memcpy(image.data(), &desc, sizeof desc);
        std::memcpy(image.data() + sizeof desc, pixels.data(), pixels.size() * 4);
        PwlNobj bitmap = pwl_bitmap_from_memory(image.data(), image.size());
        if (!bitmap) return 0;
        // The clipboard keeps a copy of the picture.
        const Flag16 put = pwl_clip_put(1, nullptr, 0, bitmap) ? 1 : 0;
        GdiDeleteObject(bitmap);
        return put;
    }
    // The picture records what a metafile picture (2) or an enhanced metafile (3) can hold.
    pwl_attr_set(nullptr, kPwlAttrPictureKind, format == 3 ? 2 : 3);
    if (!PictureOpen(w, &area)) return 0;
    // The window is source and target at once: between PictureOpen and PictureClose its drawing
    // goes into the picture.
    GraphRenderForExport(w, w, &area);
    void* picture = PictureClose(w);
    if (!picture) return 0;
    return pwl_clip_put(format, nullptr, 0, picture) ? 1 : 0;
}

}  // namespace

Flag16 GraphCopyToClipboard(PwlWindow* window, GraphRec*) {
    UserBreakPending(1);
    if (!pwl_clip_open(1)) return 0;
    std::int16_t bitmap = 0, picture = 0;
    PrefsGet(&bitmap, 0, 28, sizeof bitmap);
    PrefsGet(&picture, 0, 100, sizeof picture);
    // With both preferences off the bitmap is switched on, so formats 4 and 1 are put. With only
    // the picture preference on, formats 3 and 4 are put. Format 4 does not depend on the
    // preferences, and the first failure skips the formats after it.
    if (!bitmap && !picture) bitmap = 1;
    bool ok = true;
    if (picture) ok = RenderToClipboard(window, 3) != 0;
    if (ok) ok = RenderToClipboard(window, 4) != 0;
    if (ok && bitmap) ok = RenderToClipboard(window, 1) != 0;
    pwl_clip_close();
    // Sent after the clipboard is closed, because the notice leads to GraphUpdateMenus, which
    // looks at the clipboard to set the Paste command.
    FrontWinSendNotify(kNotifyMenusRebuilt);
    if (!ok) ShowWarningBox(LoadResString(kStrGraphCopyFailed));
    return ok ? 1 : 0;
}

// ---- printing: a poster of whole pages, centred ----
namespace {

// State kept between the pages of one print run. The graph is laid over a grid of whole pages, and
// each page shows one cell of that grid.
struct GraphPrintJob {
    std::int32_t pageW = 1, pageH = 1, left = 0, top = 0;
    std::int32_t width = 1, height = 1;
    // The blank margins that centre the graph on the page grid.
    std::int32_t ox = 0, oy = 0;
    // The graph coordinates that fall on the current page's left and top edge. They start
    // negative, since the first page begins with the margin.
    std::int32_t bandX = 0, bandY = 0;
};

// Moves to the next page and returns 0 when none is left. The first call sets up the job; later
// calls step across a row of pages and then down to the next row.
Flag16 GraphPrintSetPage(PwlWindow*, void** data, PrintSettings* s, int first) {
    GraphRec* g = GraphFromWindow(s->window);
    if (!g) return 0;
    auto* job = static_cast<GraphPrintJob*>(*data);
    if (first || !job) {
        if (!job) {
            job = new (std::nothrow) GraphPrintJob;
            if (!job) return 0;
            *data = job;
        }
        if (!g->builtIn) s->printMode = 1;
        PrintPageRect(s, &job->pageW, &job->pageH, &job->left, &job->top);
        job->width = std::max<std::int32_t>(1, s->wantWidth > 0 ? s->wantWidth : s->winWidth);
        job->height = std::max<std::int32_t>(1, s->wantHeight > 0 ? s->wantHeight : s->winHeight);
        // Rounds up to whole pages. A width of 2500 on pages of 1000 needs 3499 / 1000 = 3 pages,
        // the margin is (3000 - 2500) / 2 = 250, and bandX takes the values -250, 750 and 1750
        // before the row ends.
        const std::int32_t across = (job->width + job->pageW - 1) / job->pageW;
        const std::int32_t down = (job->height + job->pageH - 1) / job->pageH;
        job->ox = (across * job->pageW - job->width) / 2;
        job->oy = (down * job->pageH - job->height) / 2;
        job->bandX = -job->ox;
        job->bandY = -job->oy;
        return 1;
    }
    if (job->bandX + job->pageW < job->width) {
        job->bandX += job->pageW;
        return 1;
    }
    job->bandX = -job->ox;
    job->bandY += job->pageH;
    return job->bandY < job->height ? 1 : 0;
}

// Each page draws the entire graph, shifted by the band, and the clip rectangle keeps only the
// part that belongs to this page.
void GraphPrintPage(PwlWindow* printWindow, void* data, PrintSettings* s) {
    GraphRec* g = GraphFromWindow(s->window);
    auto* job = static_cast<GraphPrintJob*>(data);
    if (!g || !job) return;
    UserBreakPending(1);
    auto c16 = [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32000, 32000)); };
    // With left at 100, a bandX of -250 puts the graph's left edge at 350 on the first page; the
    // next page's bandX of 750 moves it to -650.
    const std::int32_t x = job->left - job->bandX, y = job->top - job->bandY;
    const PwlRect rect{c16(y), c16(x), c16(y + job->height), c16(x + job->width)};
    const PwlRect clip{c16(job->top), c16(job->left), c16(job->top + job->pageH),
                       c16(job->left + job->pageW)};
    // The pen resolution is shared state, so the screen's value is saved here and put back after
    // drawing. No return may come in between.
    const std::int32_t screen = PenDeviceResolution();
    SetPenDeviceResolution(s->dpiY > 0 ? s->dpiY : screen);
    if (g->builtIn) {
        GraphDrawBuiltInInFrame(g, 1, &rect, &clip, printWindow);
    } else {
        // GraphDrawEngine takes no clip rectangle, so the clip is set on the print window itself
        // and removed again afterwards.
        pwl_win_set_clip(printWindow, &clip);
        GraphDrawEngine(printWindow, g, g->drawEnv, g->formatList, g->highlightList, 1, &rect);
        pwl_win_set_clip(printWindow, nullptr);
    }
    SetPenDeviceResolution(screen);
}

void GraphPrintFinish(void* data) {
    delete static_cast<GraphPrintJob*>(data);
}

const WinPrintKindOps kGraphPrintOps{&GraphPrintSetPage, nullptr, &GraphPrintPage, nullptr,
                                     &GraphPrintFinish};

}  // namespace

Flag16 GraphPrint(PwlWindow* window, GraphRec* g) {
    // The refill happens before the print run because the page callbacks draw the data as it
    // stands and do not check for a pending refill.
    if (GraphNeedsRefill(g)) GraphRefill(window, g);
    const Flag16 ok = PrintWindow(window);
    // Works out the built-in graph's plot rectangle for the window again after it was drawn for
    // the page, also when printing failed.
    if (g->builtIn) GraphSetPlotRect(window, g, nullptr, 1);
    return ok;
}

const WinPrintKindOps* GraphPrintKindOps() {
    return &kGraphPrintOps;
}
