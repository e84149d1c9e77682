// Layout frames: what a frame shows, the Create Frame text that makes one,
// the New Layout command with its choice of frames and their placement, the
// size of a frame's content by the window's kind, the view a map takes in a
// frame, and the bookkeeping that keeps frames fresh as their windows change.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "coordsys/prjlist.h"
#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "core/utils.h"
#include "docwins/browser.h"
#include "docwins/layout.h"
#include "docwins/layoutdlgs.h"
#include "docwins/layoutsys.h"
#include "docwins/legendwin.h"
#include "docwins/statswin.h"
#include "draw/drawsurface.h"
#include "frame/notify.h"
#include "frame/winreg.h"
#include "kestrel/runtext.h"
#include "maptools/infowin.h"
#include "mapwin/cartleg.h"
#include "mapwin/maprec.h"
#include "tables/objstore.h"

namespace {

// Makes layout frames and keeps them tied to the windows they show. A frame is created by
// composing a Create Frame statement and running it, with its box worked out beforehand from the
// window's size, the page margins and the content. Later, LayoutFrameWindow resolves a stored
// frame back to an open window and a kind, and measuring, scaling, invalidating and dependency
// tracking all build on that answer. The layout's drawnFrames set records which frames are up to
// date: invalidating a frame takes it out of the set, and LayoutRefreshFrames without force
// repaints those not in it. Frame bounds are in twips, while the boxes used for creation are in
// inches.
bool LyfKindPrintable(int kind) {
    return kind == kWinKindMap || kind == kWinKindBrowser || kind == kWinKindGraph ||
           kind == kWinKindMessage || kind == kWinKindInfo || kind == kWinKindStatistics ||
           kind == kWinKind3D;
}

// Writes six significant digits at most and drops trailing zeros, so 8.123456 becomes 8.12346 and
// 0.50 becomes 0.5.
std::string LyfNumber(double v) {
    char text[48];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The window's client size in inches.
void LyfClientSize(PwlWindow* window, double* width, double* height) {
    DRect r{};
    LayoutSysClientExtent(window, &r);
    *width = r.x2 - r.x1;
    *height = r.y2 - r.y1;
}

// Keeps overwriting the result while walking the list, so of several windows the last in list
// order wins; null means none is open.
PwlWindow* LyfLastOfKind(int kind) {
    PwlWindow* last = nullptr;
    for (PwlWindow* w : LayoutSysDocumentWindows())
        if (LayoutSysKindOf(w) == kind) last = w;
    return last;
}

// The aspect of a map's view fitted into a rectangle, centred.
IntRect LyfFitAspect(const IntRect& r, double viewWidth, double viewHeight) {
    const double w = r.x2 - r.x1, h = r.y2 - r.y1;
    if (!(viewWidth > 0) || !(viewHeight > 0) || !(w > 0) || !(h > 0)) return r;
    // The smaller ratio lets the whole view fit. A 400 by 200 rectangle at the origin and a 100 by
    // 100 view give k = min(4, 2) = 2, a 200 by 200 result, and a left edge of (400 - 200) / 2 =
    // 100.
    const double k = std::min(w / viewWidth, h / viewHeight);
    const double fw = viewWidth * k, fh = viewHeight * k;
    const std::int32_t x1 = r.x1 + static_cast<std::int32_t>(std::lround((w - fw) / 2));
    const std::int32_t y1 = r.y1 + static_cast<std::int32_t>(std::lround((h - fh) / 2));
    return IntRect{x1, y1, x1 + static_cast<std::int32_t>(std::lround(fw)),
                   y1 + static_cast<std::int32_t>(std::lround(fh))};
}

// The map or graph whose theme legend bears `title`.
PwlWindow* LyfLegendTitled(const char* title) {
    for (PwlWindow* w : LayoutSysDocumentWindows()) {
        const int k = LayoutSysKindOf(w);
        if (k != kWinKindMap && k != kWinKindGraph) continue;
        char legend[101] = {};
        WinGetTitle(kWinKindLegend, w, legend, sizeof legend);
        // Case is ignored and the first match wins. A window without a legend title is skipped, so
        // it cannot match an empty one.
        if (legend[0] && StrEqualNoCase(legend, title)) return w;
    }
    return nullptr;
}

}  // namespace

// Resolves a frame in one of two ways: by window id, or by legend title when the id is 0. The kind
// returned is that of the content, which can differ from the window's own: a map returned with
// kWinKindLegend means its theme legend is shown. Callers should therefore go by kind and not ask
// the window. Without a match the result is null and kind is 0.
PwlWindow* LayoutFrameWindow(const MapObject* frame, int* kind) {
    if (kind) *kind = 0;
    if (!frame || frame->kind != kObjFrame) return nullptr;
    if (!frame->u.frame.window) {
        // A title in the legend form names the theme legend of the map or
        // graph it wraps: shown in the frame while that window is open.
        PwlWindow* w = frame->u.frame.windowTitle[0] ? LyfLegendTitled(frame->u.frame.windowTitle) : nullptr;
        if (w && kind) *kind = kWinKindLegend;
        return w;
    }
    PwlWindow* w = LayoutSysFromId(frame->u.frame.window);
    if (!LayoutSysIsValid(w)) return nullptr;
    const int own = LayoutSysKindOf(w);
    // The frame's title field holds a kind number here, and 0 means the window's own kind. If the
    // window found has another kind the frame shows nothing, apart from the legend case below.
    const int k = frame->u.frame.title ? frame->u.frame.title : own;
    // A legend frame may name the map or graph whose theme legend it shows.
    const bool legendOf = k == kWinKindLegend && (own == kWinKindMap || own == kWinKindGraph);
    if (own != k && !legendOf) return nullptr;
    if (kind) *kind = k;
    return w;
}

// Turns a legend window into the window whose legend it shows. Other windows come back unchanged,
// so a frame that names the map directly and one that names the legend window lead to the same
// source.
PwlWindow* LayoutFrameLegendSource(PwlWindow* shown) {
    if (!shown) return nullptr;
    if (LayoutSysKindOf(shown) != kWinKindLegend) return shown;
    const LegendWinRecord* rec = LegendWinRecordOf(shown);
    return rec ? rec->source : nullptr;
}

// The content owns whichever record LayoutFrameContentMeasure allocated, also after a measure that
// failed halfway. The pointers not used are null, and deleting those does nothing.
LayoutFrameContent::~LayoutFrameContent() {
    delete legend;
    delete info;
    delete stats;
}

// Fills out with a private record for the kind and its size in device pixels. Legend, Info and
// statistics are the kinds handled, and others return 0. Pass a fresh content: a record already
// held would be overwritten without being freed.
Flag16 LayoutFrameContentMeasure(PwlWindow* device, int kind, PwlWindow* shown, LayoutFrameContent* out) {
    if (!device || !shown || !out) return 0;
    out->kind = kind;
    if (kind == kWinKindLegend) {
        PwlWindow* source = LayoutFrameLegendSource(shown);
        if (!source || !(out->legend = new (std::nothrow) LegendWinRecord{})) return 0;
        // The layout call receives just the device and this new record, so the source has to be
        // set before it.
        out->legend->source = source;
        LegendWinLayout(device, out->legend);
        out->width = out->legend->scroll.contentWidth;
        out->height = out->legend->scroll.contentHeight;
        return 1;
    }
    // The Info and statistics windows: copies, as the windows keep their own
    // metrics; their lines with a margin of 6 pixels.
    if (kind == kWinKindInfo) {
        // The Info and statistics records are reached through global accessors, so a shown window
        // other than the current one of its kind is refused.
        if (shown != InfoWindow() || !InfoWinRecord() ||
            !(out->info = new (std::nothrow) InfoWinRec(*InfoWinRecord())))
            return 0;
        InfoWinMeasure(device, out->info);
        out->width = out->info->measuredWidth + 6;
        out->height = out->info->measuredHeight + 6;
        return 1;
    }
    if (kind == kWinKindStatistics) {
        if (shown != StatsWinWindow() || !StatsWinRecordOf()) return 0;
        // A hidden window sums its figures first, so that the frame is current.
        StatsWinExportBegin(shown);
        if (!(out->stats = new (std::nothrow) StatsWinRecord(*StatsWinRecordOf()))) return 0;
        StatsWinLayout(device, out->stats);
        out->width = out->stats->scroll.contentWidth + 6;
        out->height = out->stats->scroll.contentHeight + 6;
        return 1;
    }
    return 0;
}

// The record that was set by measuring picks the painter; with none set, nothing is drawn.
void LayoutFrameContentDraw(PwlWindow* device, LayoutFrameContent* content, const CoordTransform* t) {
    if (content->legend)
        LegendWinPaint(device, content->legend, t, 1);
    else if (content->info)
        InfoWinDrawRows(device, content->info, t);
    else if (content->stats)
        StatsWinDraw(device, content->stats, t, 1);
}

// Builds in out the coordinate system that draws the map's view inside the frame. With fillFrame
// the frame keeps its size and the map is set by centre and zoom. Otherwise the view is mapped
// into the frame and frameRect is cut down to what the view covers. A frame under one pixel either
// way returns 0 with both outputs untouched.
Flag16 MapViewIntoFrame(const MapContent* map, IntRect* frameRect, CoordSysRec* out, int fillFrame) {
    if (!map || !frameRect || !out) return 0;
    IntRect f = *frameRect;
    RectNormalize(&f);
    if (f.x2 - f.x1 < 1 || f.y2 - f.y1 < 1) return 0;
    *out = map->coordSys;
    const DPoint centre{(map->view.x1 + map->view.x2) / 2, (map->view.y1 + map->view.y2) / 2};
    if (fillFrame) {
        CSysSetViewByCenter(out, &f, &centre, map->zoom, map->distanceUnits.unit);
        *frameRect = f;
        return 1;
    }
    DRect view = map->view;
    CSysSetViewMapping(out, &f, &view);
    // The frame shrinks to the pixels of the map's own view.
    const double h1 = map->view.x1 * out->scaleX + out->offsetX,
                 h2 = map->view.x2 * out->scaleX + out->offsetX;
    const double v1 = map->view.y1 * out->scaleY + out->offsetY,
                 v2 = map->view.y2 * out->scaleY + out->offsetY;
    *frameRect = IntRect{RoundToInt(std::min(h1, h2)), RoundToInt(std::min(v1, v2)),
                         RoundToInt(std::max(h1, h2)), RoundToInt(std::max(v1, v2))};
    return 1;
}

Flag16 LayoutCreateFrameText(double width, double height, const DPoint* topLeft, int kind,
                             PwlWindow* window) {
    // Corner plus size gives the second point: a corner of 1,2 with width 3 and height 4 is
    // written as "Create Frame (1,2) (4,6)". The numbers are inches, so the current coordinate
    // system must be the layout's when the statement runs.
    std::string text = "Create Frame (" + LyfNumber(topLeft->x) + "," + LyfNumber(topLeft->y) + ") (" +
                       LyfNumber(topLeft->x + width) + "," + LyfNumber(topLeft->y + height) +
                       ") Pen (1,2,0) Brush (2,16777215,16777215)";
    // The window is named by title. For a theme legend this is the legend's title, taken from the
    // map or graph, which is the same text LyfLegendTitled later searches for.
    if (kind && window) {
        char title[101] = {};
        if (kind == kWinKindLegend)
            WinGetTitle(kWinKindLegend, window, title, sizeof title);
        else
            LayoutSysTitle(window, title, sizeof title);
        // A title has at most 100 characters, so 260 bytes are enough even if quoting doubled each
        // one and added the outer quotes.
        char quoted[260] = {};
        StrQuoteDouble(quoted, title, sizeof quoted);
        text += std::string(" Title ") + quoted +
                (kind == kWinKindCartLegend ? " FillFrame Off" : " FillFrame On");
    }
    return RunStatementText(text.c_str(), 1);
}

// Gives the box frames may fill, in inches. Without a layout record it is the client extent of the
// window passed, or 8.5 by 11 when there is no window either.
void LayoutPrintableBox(PwlWindow* window, double* height, DPoint* topLeft, double* width) {
    LayoutRec* l = LayoutFromWindow(window);
    if (!l) {
        DRect r{0, 0, 8.5, 11};
        if (window) LayoutSysClientExtent(window, &r);
        *topLeft = DPoint{r.x1, r.y1};
        *width = r.x2 - r.x1;
        *height = r.y2 - r.y1;
        return;
    }
    const double in = kTwipsPerInch;
    // Opposite margins are made equal by taking the larger, with half an inch as the least, so the
    // box is centred on the paper. Left 0.25 and right 0.75 give 0.75 on both sides, and 8.5 inch
    // paper leaves 7 inches.
    const double side = std::max({l->paper.leftMargin / in, LayoutRightMargin(l) / in, 0.5});
    const double top = std::max({l->paper.topMargin / in, LayoutBottomMargin(l) / in, 0.5});
    *topLeft = DPoint{side, top};
    *width = l->paper.paperWidth / in - 2 * side;
    *height = l->paper.paperHeight / in - 2 * top;
}

void LayoutFitBoxCentered(double* height, DPoint* topLeft, double* width) {
    double bh = 0, bw = 0;
    DPoint corner{};
    LayoutPrintableBox(LayoutLastWindow(), &bh, &corner, &bw);
    if (!(*width > 0) || !(*height > 0)) {
        *width = bw;
        *height = bh;
        *topLeft = corner;
        return;
    }
    // Enlarges as well as shrinks. A 3 by 3 map in a box of 7.5 by 10 at 0.5,0.5 gets k = 2.5,
    // becomes 7.5 by 7.5, and its top moves to 0.5 + (10 - 7.5) / 2 = 1.75.
    const double k = std::min(bw / *width, bh / *height);
    *width *= k;
    *height *= k;
    *topLeft = DPoint{corner.x + (bw - *width) / 2, corner.y + (bh - *height) / 2};
}

// Chooses where a new frame goes and how large it is, in inches. The whole printable box is used
// when asked for or when there is no window to copy from. Otherwise the frame takes the window's
// place on screen, moved by dx and dy.
void LayoutFrameBoxFor(DPoint* topLeft, int kind, PwlWindow* window, double dx, double dy, int wholeBox,
                       double* width, double* height) {
    if (!kind || !window || wholeBox) {
        PwlWindow* layout = LayoutLastWindow();
        LayoutPrintableBox(layout ? layout : window, height, topLeft, width);
    } else {
        // A theme legend's frame stands where the legend window does.
        PwlWindow* placed =
            kind == kWinKindLegend && LayoutSysKindOf(window) != kWinKindLegend && LegendWinFloating()
                ? LegendWinFloating()
                : window;
        DRect r{};
        LayoutSysClientExtent(placed, &r);
        *topLeft = DPoint{r.x1 + dx, r.y1 + dy};
        *width = r.x2 - r.x1;
        *height = r.y2 - r.y1;
        // Content kinds take their content's size once a layout exists to measure on.
        PwlWindow* layout = LayoutLastWindow();
        if (layout && (kind == kWinKindLegend || kind == kWinKindInfo || kind == kWinKindStatistics)) {
            // A one inch square goes in and comes back with the content's size from the same
            // corner. If the content cannot be measured the square is unchanged and the frame
            // becomes 1 by 1 inch.
            IntRect inch{0, 0, kTwipsPerInch, kTwipsPerInch};
            LayoutFrameContentRect(layout, LayoutFromWindow(layout), window, kind, 0, &inch);
            *width = (inch.x2 - inch.x1) / static_cast<double>(kTwipsPerInch);
            *height = (inch.y2 - inch.y1) / static_cast<double>(kTwipsPerInch);
        }
    }
    // Applies to both ways of placing: no frame starts closer than half an inch to the left or top
    // edge.
    topLeft->x = std::max(topLeft->x, 0.5);
    topLeft->y = std::max(topLeft->y, 0.5);
}

// A frame placed where its window stands may lie beyond the page (a legend
// window on the frame's right): it moves into the layout's printable box,
// shrunk to it, keeping its shape, when it is larger.
namespace {
void LayoutKeepOnPage(DPoint* topLeft, double* width, double* height) {
    PwlWindow* layout = LayoutLastWindow();
    if (!layout || !LayoutFromWindow(layout) || !(*width > 0) || !(*height > 0)) return;
    double bw = 0, bh = 0;
    DPoint corner{};
    LayoutPrintableBox(layout, &bh, &corner, &bw);
    if (!(bw > 0) || !(bh > 0)) return;
    // The 1.0 in the list means a frame is shrunk if need be but never enlarged.
    const double k = std::min({1.0, bw / *width, bh / *height});
    *width *= k;
    *height *= k;
    // The inner min pulls the frame back from the far edge and the outer max keeps it inside the
    // near one. With the box from 0.5 to 8, a frame 2 wide standing at 9 moves to 8 - 2 = 6.
    topLeft->x = std::max(corner.x, std::min(topLeft->x, corner.x + bw - *width));
    topLeft->y = std::max(corner.y, std::min(topLeft->y, corner.y + bh - *height));
}
}  // namespace

// Places, then keeps on the page, then creates; the result is that of the Create Frame statement.
// The box must be final before the text is composed, as the statement carries its corners.
Flag16 LayoutAddFrameFor(double dx, double dy, PwlWindow* window, int wholeBox, int kind) {
    DPoint corner{};
    double w = 0, h = 0;
    LayoutFrameBoxFor(&corner, kind, window, dx, dy, wholeBox, &w, &h);
    LayoutKeepOnPage(&corner, &w, &h);
    return LayoutCreateFrameText(w, h, &corner, kind, window);
}

Flag16 LayoutAddFramesForAll() {
    double x0 = 0.5, y0 = 0.5;
    if (LayoutRec* l = LayoutFromWindow(LayoutLastWindow())) {
        x0 = std::max(x0, l->paper.leftMargin / static_cast<double>(kTwipsPerInch));
        y0 = std::max(y0, l->paper.topMargin / static_cast<double>(kTwipsPerInch));
    }
    // The windows are listed before the first statement runs, so the loops below work on a fixed
    // set.
    std::vector<PwlWindow*> shown;
    for (PwlWindow* w : LayoutSysDocumentWindows()) {
        const int k = LayoutSysKindOf(w);
        if (k == kWinKindMap || k == kWinKindBrowser || k == kWinKindGraph || k == kWinKindCartLegend ||
            k == kWinKind3D)
            shown.push_back(w);
    }
    double dx = 0, dy = 0;
    for (PwlWindow* w : shown) {
        DRect r{};
        LayoutSysClientExtent(w, &r);
        // One shift serves all windows, so their arrangement on screen is kept. It is the largest
        // any window needs: with x0 = 0.5 and left edges at -1 and 2, dx is 1.5 and the frames
        // start at 0.5 and 3.5. Starting from 0, it never moves frames left or up.
        dx = std::max(dx, x0 - r.x1);
        dy = std::max(dy, y0 - r.y1);
    }
    Flag16 ok = 1;
    for (PwlWindow* w : shown) {
        DPoint corner{};
        double width = 0, height = 0;
        const int k = LayoutSysKindOf(w);
        LayoutFrameBoxFor(&corner, k, w, dx, dy, 0, &width, &height);
        if (!LayoutCreateFrameText(width, height, &corner, k, w)) {
            ok = 0;
            break;
        }
    }
    // Runs even after a frame failed, so the frames already made are still brought into view.
    if (!RunStatementText("Set Layout Extents To Fit Zoom To Fit", 1)) ok = 0;
    return ok;
}

Flag16 LayoutAddLegendFramesOf(int kind, PwlWindow* window) {
    // Having nothing to add counts as success, so the caller can join this to its own result with
    // &&.
    if (kind != kWinKindMap || !window) return 1;
    // Every cartographic legend of the map comes along in a frame of its own.
    for (PwlWindow* w : LayoutSysDocumentWindows()) {
        if (LayoutSysKindOf(w) != kWinKindCartLegend) continue;
        const MapWinRec* legend = MapWinFromWindow(w);
        if (legend && CartLegendSourceWindow(legend) == window &&
            !LayoutAddFrameFor(0, 0, w, 0, kWinKindCartLegend))
            return 0;
    }
    return 1;
}

Flag16 NewLayoutCommand() {
    const int kinds[] = {1, 4, 2, 28};
    bool any = false;
    for (int k : kinds) any = any || LyfLastOfKind(k);
    // With none of these kinds open there is nothing to offer, so an empty layout opens without
    // the dialog.
    if (!any) return RunStatementText("Layout", 1);
    NewLayoutChoice choice{};
    PwlWindow* front = LayoutSysFront();
    if (front && LyfKindPrintable(LayoutSysKindOf(front))) {
        choice.window = front;
    } else {
        // The order of kinds is the preference: the last window of the first kind that has one
        // open is proposed.
        for (int k : kinds)
            if (!choice.window) choice.window = LyfLastOfKind(k);
    }
    // Choice 4 means a frame for the one window and 6 an empty layout; other values reach the
    // branch that frames all windows.
    choice.choice = choice.window ? 4 : 6;
    choice.kind = choice.window ? LayoutSysKindOf(choice.window) : 0;
    if (!NewLayoutDialog(&choice) || !choice.ok) return 0;
    if (choice.choice == 6 || (choice.choice == 4 && !choice.window)) return RunStatementText("Layout", 1);
    double width = 0, height = 0;
    // The map's size is taken before the Layout statement opens a new window.
    if (choice.choice == 4 && choice.kind == kWinKindMap) LyfClientSize(choice.window, &width, &height);
    if (!RunStatementText("Layout", 1)) return 0;
    // Create Frame coordinates are read in the current coordinate system, so the session's own is
    // saved, the layout's is put in place, and the saved one is restored at the end even when a
    // frame failed.
    CoordSysRec saved{};
    const bool haveSaved = GetCurrentCoordSys(&saved) != 0;
    LayoutSetCurrentCoordSys();
    Flag16 ok = 1;
    if (choice.choice == 4 && choice.kind == kWinKindMap) {
        // A map is scaled to fill the page, then its cartographic legends follow.
        DPoint corner{};
        LayoutFitBoxCentered(&height, &corner, &width);
        ok = LayoutCreateFrameText(width, height, &corner, 1, choice.window) &&
             LayoutAddLegendFramesOf(1, choice.window);
    } else if (choice.choice == 4) {
        // A browser asks for the whole printable box, while other kinds stand where their window
        // does.
        ok = LayoutAddFrameFor(0, 0, choice.window, choice.kind == kWinKindBrowser ? 1 : 0, choice.kind);
    } else {
        ok = LayoutAddFramesForAll();
    }
    // The window's theme legend, when the legend window shows it, comes along.
    if (ok && choice.choice == 4 && choice.kind != kWinKindNone && choice.kind != kWinKindLegend &&
        WinHasLegendContent(choice.window) && LegendWinFloating() && FloatWinIsShown(LegendWinFloating()))
        ok = LayoutAddFrameFor(0, 0, choice.window, 0, kWinKindLegend);
    if (haveSaved) {
        char clause[304] = {};
        if (CoordSysToClause(&saved, clause, sizeof clause, 1))
            RunStatementText((std::string("Set ") + clause).c_str(), 1);
    }
    return ok;
}

// Answers from the first layout window found on the table; further windows on that table are not
// read. The match needs both window and kind, so a map's legend frame does not count as a frame of
// the map.
Flag16 LayoutHasFrameOf(TableRec* table, PwlWindow* window, int kind) {
    for (PwlWindow* lw : LayoutSysWindows()) {
        LayoutRec* l = LayoutFromWindow(lw);
        if (!l || l->table != table) continue;
        std::vector<LayoutObject> objects;
        LayoutReadObjects(l, &objects);
        bool found = false;
        for (const LayoutObject& o : objects) {
            int k = 0;
            if (o.object.kind == kObjFrame && LayoutFrameWindow(&o.object, &k) == window && k == kind)
                found = true;
        }
        // The flag is used in place of an early return so that the objects are freed on the way
        // out.
        LayoutObjectsFree(&objects);
        return found ? 1 : 0;
    }
    return 0;
}

// If several frames show the map, the last one read wins. Without one, out is left as it was.
Flag16 LayoutFindMapFrame(LayoutRec* layout, IntRect* out, PwlWindow* window) {
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    bool found = false;
    for (const LayoutObject& o : objects) {
        int k = 0;
        if (o.object.kind == kObjFrame && LayoutFrameWindow(&o.object, &k) == window && k == kWinKindMap) {
            *out = o.object.bounds;
            found = true;
        }
    }
    LayoutObjectsFree(&objects);
    return found ? 1 : 0;
}

// Narrows a frame rectangle, in twips, to the part its content takes up. Kinds not named here,
// such as graphs, just get their corners put in order.
void LayoutFrameContentRect(PwlWindow* layoutWindow, LayoutRec*, PwlWindow* window, int kind, int fillFrame,
                            IntRect* rect) {
    RectNormalize(rect);
    if (kind == kWinKindMap) {
        MapWinRec* map = MapWinFromWindow(window);
        if (!map || fillFrame) return;
        // The map's view keeps its shape on the page as on its window.
        int cw = 0, ch = 0;
        LayoutSysClientSize(window, &cw, &ch);
        // A window without a client size falls back on the proportions of the map's own view. The
        // units do not matter, as LyfFitAspect uses just the ratio.
        const double vw = cw > 0 ? cw : map->content->view.x2 - map->content->view.x1;
        const double vh = ch > 0 ? ch : map->content->view.y2 - map->content->view.y1;
        *rect = LyfFitAspect(*rect, vw, vh);
        return;
    }
    if (kind == kWinKindLegend || kind == kWinKindInfo || kind == kWinKindStatistics) {
        // The content at its size in its own window: measured in screen
        // pixels, whatever device the layout is drawing on just now.
        PwlWindow* device = layoutWindow ? layoutWindow : window;
        const DrawSurfaceInfo screen = DrawScreenSurface();
        // The previous surface is put back right after measuring, before the failure return, so
        // the device is never left attached to the screen.
        const DrawSurfaceInfo* before = DrawSurfaceAttach(device, &screen);
        LayoutFrameContent content;
        const bool measured = LayoutFrameContentMeasure(device, kind, window, &content) != 0;
        DrawSurfaceAttach(device, before);
        if (!measured) return;
        int dx = 96, dy = 96;
        LayoutScreenDpi(&dx, &dy);
        // Pixels become twips, with the top left corner fixed: 192 pixels at 96 dpi are 192 * 1440
        // / 96 = 2880 twips, or 2 inches.
        rect->x2 = rect->x1 + content.width * kTwipsPerInch / dx;
        rect->y2 = rect->y1 + content.height * kTwipsPerInch / dy;
        return;
    }
    if (kind == kWinKindBrowser) {
        BrowserRec* b = BrowserFromWindow(window);
        if (!b) return;
        int dx = 96, dy = 96;
        LayoutScreenDpi(&dx, &dy);
        std::int32_t w = 0, h = 0;
        // The frame is offered to the browser in pixels, and the size it answers with is turned
        // back into twips.
        BrowserContentSize(window, (rect->x2 - rect->x1) * dx / kTwipsPerInch,
                           (rect->y2 - rect->y1) * dy / kTwipsPerInch, &w, &h);
        rect->x2 = rect->x1 + w * kTwipsPerInch / dx;
        rect->y2 = rect->y1 + h * kTwipsPerInch / dy;
    }
}

void LayoutFrameRect(PwlWindow* layoutWindow, LayoutRec* layout, const MapObject* frame, IntRect* out) {
    *out = frame->bounds;
    RectNormalize(out);
    int kind = 0;
    PwlWindow* w = LayoutFrameWindow(frame, &kind);
    if (!w) return;
    // Apart from maps, a frame shrinks to its content when both fill and border have pattern 1.
    // Otherwise the stored bounds stand, also when the frame's window is not open.
    const bool hollow = frame->brush.pattern == 1 && frame->pen.pattern == 1;
    if (kind == kWinKindMap || hollow)
        LayoutFrameContentRect(layoutWindow, layout, w, kind, frame->u.frame.flags & 1, out);
}

// Gives the map's zoom width for each inch of frame width, in the map's distance unit: a zoom of
// 10 in a frame 5 inches wide gives 2. Frames that show no open map return 1 and leave the outputs
// untouched.
double LayoutFrameScale(PwlWindow* layoutWindow, const MapObject* frame, DRect* rect, double* zoomWidth,
                        std::int16_t* zoomUnit) {
    int kind = 0;
    PwlWindow* w = LayoutFrameWindow(frame, &kind);
    MapWinRec* map = kind == kWinKindMap ? MapWinFromWindow(w) : nullptr;
    if (!map || !rect) return 1;
    IntRect r = frame->bounds;
    // The scale counts the part the map really covers, which can be narrower than the frame.
    LayoutFrameContentRect(layoutWindow, LayoutFromWindow(layoutWindow), w, 1, frame->u.frame.flags & 1, &r);
    *rect = DRect{r.x1 / 1440.0, r.y1 / 1440.0, r.x2 / 1440.0, r.y2 / 1440.0};
    if (zoomWidth) *zoomWidth = map->content->zoom;
    if (zoomUnit) *zoomUnit = map->content->distanceUnits.unit;
    const double width = rect->x2 - rect->x1;
    return width > 0 ? map->content->zoom / width : 1;
}

// Calls fn for frames in the order read and stops when it returns 0. The objects are a private
// list freed at the end, so fn must not keep the pointer it gets.
void LayoutForEachFrame(PwlWindow* window, LayoutRec* layout, LayoutFrameFn fn, void* arg) {
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    for (const LayoutObject& o : objects)
        if (o.object.kind == kObjFrame && !fn(window, layout, &o.object, arg)) break;
    LayoutObjectsFree(&objects);
}

Flag16 LayoutFrameMarkDrawn(LayoutRec* layout, std::int32_t row, int drawn) {
    // Without a set nothing can be recorded. LayoutFrameIsDrawn then answers 0, and each refresh
    // repaints all the frames.
    if (!layout->drawnFrames) return 0;
    // Membership is tested before adding and removing, so marking a frame twice is harmless.
    if (drawn) return IdSetContains(&layout->drawnFrames, row) ? 1 : IdSetAdd(&layout->drawnFrames, row);
    if (IdSetContains(&layout->drawnFrames, row)) IdSetRemove(&layout->drawnFrames, row);
    return 1;
}

Flag16 LayoutFrameIsDrawn(const LayoutRec* layout, std::int32_t row) {
    return layout->drawnFrames && IdSetContains(&layout->drawnFrames, row) ? 1 : 0;
}

namespace {

// A kind of -1 selects every frame, and -2 selects by the drawn marks and force. With another
// kind, the frame must also show the window in shown.
struct LyfInvalidateArg {
    int kind;
    PwlWindow* shown;
    int force;
};

Flag16 LyfInvalidateFrame(PwlWindow* window, LayoutRec* layout, const MapObject* frame, void* arg) {
    auto* a = static_cast<LyfInvalidateArg*>(arg);
    int kind = 0;
    PwlWindow* w = LayoutFrameWindow(frame, &kind);
    // A legend window's frame answers for the legends of its source too.
    const bool match =
        a->kind == -1 ||
        (kind == a->kind &&
         (w == a->shown || (kind == kWinKindLegend && a->shown && LayoutFrameLegendSource(w) == a->shown)));
    const bool stale = a->force || !LayoutFrameIsDrawn(layout, frame->rowId);
    if (a->kind == -2 ? stale : match) {
        IntRect px{};
        XformDataToViewRect(&layout->display, &frame->bounds, &px);
        RectNormalize(&px);
        // Two pixels are added on each side, so that what is drawn just outside the bounds is
        // repainted as well.
        px = IntRect{px.x1 - 2, px.y1 - 2, px.x2 + 2, px.y2 + 2};
        LayoutSysInvalidate(window, &px);
        // The mark is cleared with the invalidation, so a refresh still finds the frame stale
        // until it is marked as drawn again.
        LayoutFrameMarkDrawn(layout, frame->rowId, 0);
    }
    return 1;
}

}  // namespace

void LayoutRefreshFrames(PwlWindow* window, LayoutRec* layout, int force) {
    LyfInvalidateArg a{-2, nullptr, force};
    LayoutForEachFrame(window, layout, LyfInvalidateFrame, &a);
}

// The frames are selected by kind and window. Force has no effect on this path, as it is read for
// kind -2.
void LayoutInvalidateFramesOf(int kind, LayoutRec* layout, PwlWindow* window, PwlWindow* layoutWindow) {
    LyfInvalidateArg a{kind, window, 1};
    LayoutForEachFrame(layoutWindow, layout, LyfInvalidateFrame, &a);
}

void LayoutDetachFramesOf(LayoutRec* layout, PwlWindow* closing, PwlWindow* layoutWindow) {
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    const std::int32_t id = LayoutSysIdOf(closing);
    for (LayoutObject& o : objects) {
        // An id of 0 means no window, and frames without a window hold 0 too, so without this test
        // they would match and be rewritten.
        if (o.object.kind != kObjFrame || !id || o.object.u.frame.window != id) continue;
        // The title text stays in the frame. With the id at 0, LayoutFrameWindow goes by that text
        // and can still find a legend of that name.
        o.object.u.frame.window = 0;
        o.object.u.frame.title = 0;
        ObjStoreInTableRow(layout->table, o.row, &o.object, nullptr, &o.object.bounds, 0);
        LayoutFrameMarkDrawn(layout, o.row, 0);
    }
    LayoutObjectsFree(&objects);
    LayoutInvalidate(layoutWindow);
}

// Registers the layout with each window its frames show, so that it hears of their changes. Run it
// again whenever frames or windows change, as it works from the frames stored at the time.
void LayoutRebuildDependents(PwlWindow* layoutWindow, LayoutRec* layout) {
    WinDependentAdd(1, layoutWindow, nullptr, 0);
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    for (const LayoutObject& o : objects) {
        int kind = 0;
        PwlWindow* w = o.object.kind == kObjFrame ? LayoutFrameWindow(&o.object, &kind) : nullptr;
        if (w) WinDependentAdd(0, layoutWindow, w, kind);
        // A legend window's frame hears of its map's legend changes.
        PwlWindow* source = kind == kWinKindLegend ? LayoutFrameLegendSource(w) : nullptr;
        // When the frame names the map directly, source and w are the same window and one
        // registration is enough.
        if (source && source != w) WinDependentAdd(0, layoutWindow, source, kind);
    }
    LayoutObjectsFree(&objects);
}
