// The layout record: its paper from the print settings, the page counts and
// the whole extent, the view and zoom, and the window's life.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "coordsys/prjlist.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "docwins/layout.h"
#include "docwins/layoutsys.h"
#include "frame/dispatch.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/tablefacts.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "kestrel/runtext.h"
#include "mapwin/maphost.h"
#include "mapwin/mapstatus.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

// LayoutUpdatePageGeometry reports a change of paper by this comparison, so a field left out here
// could change without anyone being told.
bool operator==(const LayoutPaper& a, const LayoutPaper& b) {
    return a.paperWidth == b.paperWidth && a.paperHeight == b.paperHeight && a.leftMargin == b.leftMargin &&
           a.topMargin == b.topMargin && a.printableWidth == b.printableWidth &&
           a.printableHeight == b.printableHeight && a.resX == b.resX && a.resY == b.resY;
}

namespace {

// The twips of a length in printer pixels, truncated.
std::int32_t PixelsToTwips(std::int32_t pixels, std::int32_t res) {
    // A printer that gives no resolution counts as 96 dpi, which also keeps the division defined.
    // At 300 dpi, 2550 pixels are 12240 twips.
    if (res <= 0) res = 96;
    return static_cast<std::int32_t>(static_cast<double>(pixels) * kTwipsPerInch / res);
}

// Solves pixel = inch * scale + offset for the area's corners, so both scales must be nonzero.
// Sorting the results keeps x1 <= x2 and y1 <= y2 even when a scale is negative.
void LayoutViewRectOfSys(const CoordSysRec& sys, const IntRect& area, DRect* out) {
    const double x1 = (area.x1 - sys.offsetX) / sys.scaleX, x2 = (area.x2 - sys.offsetX) / sys.scaleX;
    const double y1 = (area.y1 - sys.offsetY) / sys.scaleY, y2 = (area.y2 - sys.offsetY) / sys.scaleY;
    *out = DRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// The view system mapping inches onto the area, with the view given.
void LayoutBindView(LayoutRec* layout, const IntRect& area, const DRect& view) {
    // The view is read back from the finished system instead of being copied from the request, so
    // view and viewSys describe the same mapping. The display transform and the zoom are not
    // touched: callers follow up with LayoutRebuildTransforms.
    CoordSysRec sys{};
    LayoutCoordSysInit(&sys);
    DRect v = view;
    CSysSetViewMapping(&sys, &area, &v);
    layout->viewSys = sys;
    LayoutViewRectOfSys(sys, area, &layout->view);
}

double LayoutZoomOf(const LayoutRec* layout, const IntRect& area) {
    int dx = 96, dy = 96;
    LayoutScreenDpi(&dx, &dy);
    const double w = layout->view.x2 - layout->view.x1;
    if (!(w > 0)) return 1;
    return (static_cast<double>(area.x2 - area.x1) / dx) / w;
}

// Keeps the zoom within its range and pulls a page that left the window back.
void LayoutClampView(PwlWindow* window, LayoutRec* layout) {
    // Works on view and viewSys as LayoutBindView left them and may bind them again up to twice,
    // so it has to run before LayoutRebuildTransforms.
    const IntRect area = LayoutViewArea(window, layout);
    int dx = 96, dy = 96;
    LayoutScreenDpi(&dx, &dy);
    double zoom = LayoutZoomOf(layout, area);
    if (zoom < kLayoutZoomMin || zoom > kLayoutZoomMax) {
        zoom = std::clamp(zoom, kLayoutZoomMin, kLayoutZoomMax);
        const double width = (static_cast<double>(area.x2 - area.x1) / dx) / zoom;
        const double height = (static_cast<double>(area.y2 - area.y1) / dy) / zoom;
        // The view is resized around its own middle, so the zoom limit doesn't shift what the user
        // is looking at.
        const DPoint c{(layout->view.x1 + layout->view.x2) / 2, (layout->view.y1 + layout->view.y2) / 2};
        LayoutBindView(layout, area,
                       DRect{c.x - width / 2, c.y - height / 2, c.x + width / 2, c.y + height / 2});
    }
    // The whole extent in pixels of the area.
    double l = 0, t = 0, r = 0, b = 0;
    // Converted only now, because the zoom step above may have bound a new viewSys.
    const DPoint tl{layout->whole.x1, layout->whole.y1}, br{layout->whole.x2, layout->whole.y2};
    LayoutInchesToPixel(layout, &tl, &l, &t);
    LayoutInchesToPixel(layout, &br, &r, &b);
    // How far the extent must move right and down, in pixels. In an area from 0 to 800, an extent
    // from -300 to 600 moves by min(200, 300) = 200 and ends at the right edge. One from -300 to
    // 100 moves by min(700, 300) = 300 and starts at the left edge.
    double sx = 0, sy = 0;
    // Extent ending left of the area's right while starting left of its left: pull it right.
    if (r < area.x2 && l < area.x1) sx = std::min(area.x2 - r, area.x1 - l);
    if (b < area.y2 && t < area.y1) sy = std::min(area.y2 - b, area.y1 - t);
    if (sx != 0 || sy != 0) {
        const double ppiX = (area.x2 - area.x1) / (layout->view.x2 - layout->view.x1);
        const double ppiY = (area.y2 - area.y1) / (layout->view.y2 - layout->view.y1);
        DRect v = layout->view;
        // Moving the page right on the screen means moving the view left over the layout, hence
        // the subtraction.
        v.x1 -= sx / ppiX;
        v.x2 -= sx / ppiX;
        v.y1 -= sy / ppiY;
        v.y2 -= sy / ppiY;
        LayoutBindView(layout, area, v);
    }
}

// Exact comparison is enough here, as previous is filled by copying view and not by computing it
// again.
bool SameRect(const DRect& a, const DRect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

}  // namespace

void LayoutScreenDpi(int* x, int* y) {
    // Missing metrics, or a value that isn't positive, fall back to 96, so callers can divide by
    // the results.
    const ScreenMetrics* m = FrameScreenMetrics();
    *x = m && m->ppiX > 0 ? m->ppiX : 96;
    *y = m && m->ppiY > 0 ? m->ppiY : 96;
}

// Coordinates in this system are twips over inches: a stored 1440 means 1 inch. The view's system
// and the layout's table both start from it, which lets LayoutRebuildTransforms join them.
void LayoutCoordSysInit(CoordSysRec* sys) {
    ProjParams p;
    CSysParamsClear(&p);
    CSysParamsSetNonEarth(&p, 1, 4, kUnitInch, 4);
    CSysInit(sys, 0, &p);
    CSysSetScaleOffset(sys, kTwipsPerInch, kTwipsPerInch, 0, 0);
}

void LayoutSetPaperUnits(PwlWindow*, LayoutRec* layout) {
    const int unit = MapWinPaperUnits();
    layout->coordUnit = layout->distUnit = static_cast<std::int16_t>(unit);
    layout->areaUnit = static_cast<std::int16_t>(UnitAreaUnit(unit));
    double twips = 0;
    // Despite its name the variable holds inches at this point, the length of one paper unit. A
    // centimetre gives 0.3937, which times 1440 rounds to 567 twips.
    UnitsConvert(&twips, kUnitInch, 1, unit);
    layout->twipsPerUnit =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(twips * kTwipsPerInch)));
    switch (unit) {
        case 3:
            layout->majorSubdivisions = 12, layout->labelStep = 5;
            break;
        case 5:
        case 6:
        case 7:
            layout->majorSubdivisions = 10, layout->labelStep = 10;
            break;
        case 11:
            layout->majorSubdivisions = 2, layout->labelStep = 12;
            break;
        case 12:
            layout->majorSubdivisions = 12, layout->labelStep = 6;
            break;
        default:
            layout->majorSubdivisions = 2, layout->labelStep = 5;
            break;
    }
}

// The pixel origin is the corner of the printable area, so the paper's left and top are zero or
// negative and their negatives are the margins. At 300 dpi a paper from -75 to 2475 is 2550 pixels
// or 12240 twips wide, with a left margin of 360.
LayoutPaper LayoutPaperFromPixels(std::int32_t paperLeft, std::int32_t paperTop, std::int32_t paperRight,
                                  std::int32_t paperBottom, std::int32_t printableWidth,
                                  std::int32_t printableHeight, std::int32_t resX, std::int32_t resY) {
    LayoutPaper p;
    p.paperWidth = PixelsToTwips(paperRight - paperLeft, resX);
    p.paperHeight = PixelsToTwips(paperBottom - paperTop, resY);
    p.leftMargin = PixelsToTwips(0 - paperLeft, resX);
    p.topMargin = PixelsToTwips(0 - paperTop, resY);
    // Kept at 1 or more, so a printable size of zero doesn't reach the page arithmetic.
    p.printableWidth = std::max(1, PixelsToTwips(printableWidth, resX));
    p.printableHeight = std::max(1, PixelsToTwips(printableHeight, resY));
    // Stored as given, zero included; LayoutPagesForExtent raises it to 1 before using it.
    p.resX = static_cast<std::int16_t>(resX);
    p.resY = static_cast<std::int16_t>(resY);
    return p;
}

// What the paper has left beside the printable part and the left margin: 12240 - 11520 - 360 = 360
// twips.
std::int32_t LayoutRightMargin(const LayoutRec* l) {
    return l->paper.paperWidth - l->paper.printableWidth - l->paper.leftMargin;
}

std::int32_t LayoutBottomMargin(const LayoutRec* l) {
    return l->paper.paperHeight - l->paper.printableHeight - l->paper.topMargin;
}

// Returns 1 when the paper differs from before, and 0 both for no change and for failure. The
// totals and the whole extent still follow the old paper until LayoutUpdateExtent runs.
Flag16 LayoutUpdatePageGeometry(PwlWindow* window, LayoutRec* layout) {
    if (!layout || !layout->print) return 0;
    PrintComputeLayout(layout->print, nullptr, window, 0);
    // Not a printer's error to report: the layout keeps the paper it had.
    ErrClear();
    const PrintSettings* s = layout->print;
    std::int32_t w = 1, h = 1;
    PrintPageRect(s, &w, &h, nullptr, nullptr);
    LayoutPaper p = LayoutPaperFromPixels(s->pageLeft, s->pageTop, s->pageRight, s->pageBottom, s->pageWidth,
                                          s->pageHeight, s->dpiX, s->dpiY);
    // Settings without a usable paper size leave the layout's paper as it was.
    if (p.paperWidth <= 0 || p.paperHeight <= 0) return 0;
    // Compared before the assignment below, which would make the two equal.
    const bool changed = !(p == layout->paper);
    layout->paper = p;
    return changed ? 1 : 0;
}

// The first page counts with its full paper and each further one adds its printable part, as the
// inner margins aren't part of the layout. Two pages across of 12240 twips with 11520 printable
// make 23760 twips, or 16.5 inches. Run it after each change of paper or page counts, from which
// the totals are derived.
void LayoutUpdateExtent(PwlWindow*, LayoutRec* layout) {
    const LayoutPaper& p = layout->paper;
    layout->pagesAcross = std::max<std::int32_t>(layout->pagesAcross, 1);
    layout->pagesDown = std::max<std::int32_t>(layout->pagesDown, 1);
    if (p.paperWidth > 0) layout->pagesAcross = std::min(layout->pagesAcross, kLayoutMaxTwips / p.paperWidth);
    if (p.paperHeight > 0) layout->pagesDown = std::min(layout->pagesDown, kLayoutMaxTwips / p.paperHeight);
    // Raised to 1 a second time, because a paper larger than kLayoutMaxTwips makes the quotient
    // above 0.
    layout->pagesAcross = std::max<std::int32_t>(layout->pagesAcross, 1);
    layout->pagesDown = std::max<std::int32_t>(layout->pagesDown, 1);
    layout->totalWidth = p.paperWidth + (layout->pagesAcross - 1) * p.printableWidth;
    layout->totalHeight = p.paperHeight + (layout->pagesDown - 1) * p.printableHeight;
    layout->whole = DRect{0, 0, static_cast<double>(layout->totalWidth) / kTwipsPerInch,
                          static_cast<double>(layout->totalHeight) / kTwipsPerInch};
}

void LayoutPagesForExtent(const LayoutRec* layout, std::int32_t right, std::int32_t bottom,
                          std::int32_t* across, std::int32_t* down) {
    const LayoutPaper& p = layout->paper;
    // One page for the paper itself, plus as many printable parts as the rest needs, rounded up.
    // With paper 12240 and printable 11520, an edge at 12240 gives n = 0 and one page, 12241 gives
    // two and 23761 gives three. The 64-bit sum can't overflow for large edges.
    auto count = [](std::int32_t printable, std::int32_t edge, std::int32_t paper) {
        if (printable <= 0) return 1;
        const std::int64_t n = (static_cast<std::int64_t>(printable) + edge - paper - 1) / printable;
        return n <= 0 ? 1 : static_cast<std::int32_t>(n + 1);
    };
    *across = count(p.printableWidth, right, p.paperWidth);
    *down = count(p.printableHeight, bottom, p.paperHeight);
    // In printer pixels of the paper, as the print loop counts its sheets.
    const std::int32_t paperPixelsX = std::max(1, p.paperWidth * std::max<int>(1, p.resX) / kTwipsPerInch);
    const std::int32_t paperPixelsY = std::max(1, p.paperHeight * std::max<int>(1, p.resY) / kTwipsPerInch);
    *across = std::min(*across, std::max(1, kLayoutMaxTwips / paperPixelsX));
    *down = std::min(*down, std::max(1, kLayoutMaxTwips / paperPixelsY));
}

// Sets the page counts from the furthest right and bottom edges of the objects. The edges start at
// 0, so an empty table, or one that can't be read, gives one page each way. With force the
// geometry is worked out again even when the counts stay the same.
Flag16 LayoutExtentsToFit(PwlWindow* window, LayoutRec* layout, int force) {
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    std::int32_t right = 0, bottom = 0;
    for (const LayoutObject& o : objects) {
        IntRect r = o.object.bounds;
        RectNormalize(&r);
        right = std::max(right, r.x2);
        bottom = std::max(bottom, r.y2);
    }
    LayoutObjectsFree(&objects);
    std::int32_t across = 1, down = 1;
    LayoutPagesForExtent(layout, right, bottom, &across, &down);
    if (!force && across == layout->pagesAcross && down == layout->pagesDown) return 1;
    layout->pagesAcross = across;
    layout->pagesDown = down;
    LayoutUpdateExtent(window, layout);
    // Without a window only the counts and the extent change. With one, the view is clamped first,
    // since that can replace the viewSys from which the transforms and the zoom are made.
    if (window) {
        LayoutClampView(window, layout);
        LayoutRebuildTransforms(window, layout);
        LayoutUpdateScrollBars(window, layout);
        LayoutChanged(window, layout);
    }
    return 1;
}

// The client area less the ruler's bands: 800 pixels with a band of 20 leave 20 to 800. At least
// one pixel remains each way, even in a window smaller than its bands, so callers can divide by
// the size.
IntRect LayoutViewArea(PwlWindow* window, const LayoutRec* layout) {
    int w = 0, h = 0;
    LayoutSysClientSize(window, &w, &h);
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    IntRect a{0, 0, w, h};
    if (layout->ruler) {
        a.x1 = std::min(w - 1, static_cast<int>(layout->bandWidth));
        a.y1 = std::min(h - 1, static_cast<int>(layout->bandHeight));
    }
    return a;
}

// The inverse of LayoutInchesToPixel. It reads viewSys directly, so it is right as soon as a view
// is bound, before the display transform is rebuilt.
void LayoutPixelToInches(const LayoutRec* l, double h, double v, DPoint* out) {
    out->x = (h - l->viewSys.offsetX) / l->viewSys.scaleX;
    out->y = (v - l->viewSys.offsetY) / l->viewSys.scaleY;
}

void LayoutInchesToPixel(const LayoutRec* l, const DPoint* in, double* h, double* v) {
    *h = in->x * l->viewSys.scaleX + l->viewSys.offsetX;
    *v = in->y * l->viewSys.scaleY + l->viewSys.offsetY;
}

// Must follow every change of viewSys or of the table's coordinate system, or drawing goes on with
// the old mapping. The zoom is refreshed here too, and LayoutSetZoom counts on it matching the
// view; without a window it keeps its old value.
void LayoutRebuildTransforms(PwlWindow* window, LayoutRec* layout) {
    CoordSysRec tableSys{};
    LayoutCoordSysInit(&tableSys);
    if (layout->base) tableSys = layout->base->mapPart.coordsys;
    MakeTransform(&layout->display, &layout->viewSys, &tableSys);
    if (window) layout->zoom = LayoutZoomOf(layout, LayoutViewArea(window, layout));
}

// The common path of view changes: bind, clamp, rebuild, then update scroll bars and menus. With
// keepPrevious the view being left is stored in previous. Without it, a previous equal to the old
// view moves along to the new one, and any other stays.
Flag16 LayoutSetViewRect(PwlWindow* window, LayoutRec* layout, const DRect* rect, int redraw,
                         int keepPrevious) {
    if (!layout || !rect) return 0;
    // Has to be read before the view is replaced, as it decides further down whether previous
    // follows.
    const bool wasSame = SameRect(layout->previous, layout->view);
    if (keepPrevious) layout->previous = layout->view;
    const IntRect area = LayoutViewArea(window, layout);
    DRect r = *rect;
    // Written as negated comparisons so that NaN edges are refused along with empty and reversed
    // rectangles.
    if (!(r.x2 > r.x1) || !(r.y2 > r.y1)) return 0;
    LayoutBindView(layout, area, r);
    LayoutClampView(window, layout);
    if (!keepPrevious && wasSame) layout->previous = layout->view;
    LayoutRebuildTransforms(window, layout);
    LayoutUpdateScrollBars(window, layout);
    LayoutUpdateMenus(layout, window);
    if (redraw) LayoutChanged(window, layout);
    return 1;
}

// Takes the width in inches and derives the height from the window's shape: 8 inches across an
// area of 800 by 600 pixels make 6 down. The centre is first moved onto the layout, so a point far
// outside it can't carry the view away.
Flag16 LayoutSetView(PwlWindow* window, LayoutRec* layout, const DPoint* centre, double width, int redraw,
                     int keepPrevious) {
    if (!layout || !centre || !(width > 0)) return 0;
    DPoint c{std::clamp(centre->x, layout->whole.x1, layout->whole.x2),
             std::clamp(centre->y, layout->whole.y1, layout->whole.y2)};
    const IntRect area = LayoutViewArea(window, layout);
    const double height = width * (area.y2 - area.y1) / std::max(1, area.x2 - area.x1);
    const DRect r{c.x - width / 2, c.y - height / 2, c.x + width / 2, c.y + height / 2};
    return LayoutSetViewRect(window, layout, &r, redraw, keepPrevious);
}

// The rectangle is in window pixels and may be dragged in any direction. One without width or
// height is refused, which also protects the divisions of the zoom-out branch.
Flag16 LayoutZoomToRect(PwlWindow* window, LayoutRec* layout, const IntRect* rect, int zoomOut) {
    if (!layout || !rect) return 0;
    IntRect px = *rect;
    RectNormalize(&px);
    if (px.x2 - px.x1 < 1 || px.y2 - px.y1 < 1) return 0;
    DPoint a{}, b{};
    LayoutPixelToInches(layout, px.x1, px.y1, &a);
    LayoutPixelToInches(layout, px.x2, px.y2, &b);
    DRect target{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (zoomOut) {
        // The area shown now goes into the dragged rectangle.
        const IntRect area = LayoutViewArea(window, layout);
        const double kx = static_cast<double>(area.x2 - area.x1) / (px.x2 - px.x1);
        const double ky = static_cast<double>(area.y2 - area.y1) / (px.y2 - px.y1);
        // The smaller factor decides: dragging 200 by 300 pixels in an area of 800 by 600 gives 4
        // and 2, so the view grows to twice its size around the middle of the drag.
        const double k = std::min(kx, ky);
        const DPoint c{(target.x1 + target.x2) / 2, (target.y1 + target.y2) / 2};
        const double w = (layout->view.x2 - layout->view.x1) * k, h = (layout->view.y2 - layout->view.y1) * k;
        target = DRect{c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
    }
    layout->previous = layout->view;
    Flag16 ok = LayoutSetViewRect(window, layout, &target, 0, 0);
    layout->previous = layout->previous.x2 > layout->previous.x1 ? layout->previous : layout->view;
    // The view was set with redraw off, so this is the one repaint, and it comes even if the view
    // was refused.
    LayoutChanged(window, layout);
    return ok;
}

// The width shown is inversely proportional to the zoom: 16 inches at 0.5 become 8 inches at 1.
// The result depends on layout->zoom fitting the current view, as LayoutRebuildTransforms leaves
// it.
Flag16 LayoutSetZoom(PwlWindow* window, LayoutRec* layout, double zoom) {
    if (!layout || !(zoom > 0)) return 0;
    zoom = std::clamp(zoom, kLayoutZoomMin, kLayoutZoomMax);
    const double width = (layout->view.x2 - layout->view.x1) * layout->zoom / zoom;
    const DPoint c{(layout->view.x1 + layout->view.x2) / 2, (layout->view.y1 + layout->view.y2) / 2};
    return LayoutSetView(window, layout, &c, width, 1, 1);
}

void LayoutShowZoomText(PwlWindow* window, LayoutRec* layout) {
    if (!window || window != LayoutSysFront()) return;
    char number[32];
    // Four significant digits of the percentage: a zoom of 0.33333 shows as 33.33.
    std::snprintf(number, sizeof number, "%.4g", layout->zoom * 100);
    const std::string text = MessageFill(LoadResString(kStrLayoutZoomText), {number, nullptr});
    LayoutSysStatus(0, text.c_str());
}

// The size at zoom 1 on this screen, whatever the current zoom is: 12240 twips at 96 pixels per
// inch are 816 pixels.
void LayoutPixelSize(const LayoutRec* layout, std::int32_t* width, std::int32_t* height) {
    int dx = 96, dy = 96;
    LayoutScreenDpi(&dx, &dy);
    *width =
        static_cast<std::int32_t>(std::lround(static_cast<double>(layout->totalWidth) * dx / kTwipsPerInch));
    *height =
        static_cast<std::int32_t>(std::lround(static_cast<double>(layout->totalHeight) * dy / kTwipsPerInch));
}

TableRec* LayoutTargetTable(PwlWindow* window) {
    LayoutRec* l = LayoutFromWindow(window);
    return l ? l->table : nullptr;
}

Flag16 LayoutSetCurrentCoordSys() {
    // Takes the layout window used last, not necessarily the front one. The table's system is
    // turned into a clause and run as a Set statement, whose result is returned.
    LayoutRec* l = LayoutFromWindow(LayoutLastWindow());
    if (!l || !l->base) return 0;
    char clause[304] = {};
    if (!CoordSysToClause(&l->base->mapPart.coordsys, clause, sizeof clause, 0)) return 0;
    return RunStatementText((std::string("Set ") + clause).c_str(), 0);
}

void LayoutInvalidate(PwlWindow* window) {
    LayoutSysInvalidate(window, nullptr);
}

void LayoutChanged(PwlWindow* window, LayoutRec*) {
    if (!window) return;
    LayoutInvalidate(window);
    NotifyWindowChanged(window);
}

// ---- the window ----

Flag16 LayoutCreate(const std::int16_t* placement, PwlWindow** window) {
    // The caller's pointer is cleared first, so it reads null after each failure below. The
    // placement is four values in the order top, left, bottom, right.
    if (window) *window = nullptr;
    if (!MapWinHostEnsure()) {
        ReportError(kSevError, kMsgNotAvailable, "Layout");
        return 0;
    }
    auto* layout = new (std::nothrow) LayoutRec;
    auto* print = new (std::nothrow) PrintSettings;
    // Any of the three may have failed, so the cleanup takes them one by one; deleting a null
    // pointer does nothing.
    if (!layout || !print || !IdSetCreate(&layout->drawnFrames)) {
        if (layout && layout->drawnFrames) FreeHandle(&layout->drawnFrames);
        delete layout;
        delete print;
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    // The order matters: the settings give the paper, and the paper gives the extent and the
    // proportions of the default window.
    PrintSettingsInit(kWinKindLayout, print, nullptr);
    layout->print = print;
    LayoutUpdatePageGeometry(nullptr, layout);
    LayoutSetPaperUnits(nullptr, layout);
    LayoutUpdateExtent(nullptr, layout);
    std::int16_t rect[4] = {};
    if (placement && placement[2] > placement[0] && placement[3] > placement[1]) {
        std::memcpy(rect, placement, sizeof rect);
    } else {
        int fw = 800, fh = 600;
        LayoutSysFrameArea(&fw, &fh);
        // Starts from 70 percent of the frame and shrinks one side to the page's shape. A frame of
        // 1000 by 800 gives 700 by 560; for a page of 8.5 by 11 inches on square pixels the width
        // then drops to 433.
        double w = fw * 7 / 10, h = fh * 7 / 10;
        int dx = 96, dy = 96;
        LayoutScreenDpi(&dx, &dy);
        const double page =
            static_cast<double>(layout->paper.paperWidth) / std::max(1, layout->paper.paperHeight);
        const double dev = static_cast<double>(dx) / dy;
        if ((w / h) / dev > page)
            w = std::round(h * dev * page);
        else
            h = std::round(w / (dev * page));
        // Placed as a new map window is, below the frame's bars.
        rect[0] = 20;
        rect[1] = 20;
        // The limit of 30000 keeps the sum within 16 bits, and the 50 keeps a window of usable
        // size.
        rect[2] = static_cast<std::int16_t>(20 + std::clamp(h, 50.0, 30000.0));
        rect[3] = static_cast<std::int16_t>(20 + std::clamp(w, 50.0, 30000.0));
    }
    // The creation event is expected to fill in the layout's table through LayoutInitOnCreate, so
    // a window with a null table counts as a failure as well.
    PwlWindow* w = LayoutSysCreate(rect, layout, 0);
    if (!w || !layout->table) {
        // The creation event failed (and reported) or the window never came.
        if (w) LayoutSysDestroy(w);
        if (layout->drawnFrames) FreeHandle(&layout->drawnFrames);
        delete layout->print;
        delete layout;
        return 0;
    }
    LayoutSysShow(w);
    // The view follows the client size the shown window has.
    LayoutSetViewRect(w, layout, &layout->whole, 0, 0);
    // A new window has no earlier view, so previous starts out equal to the view.
    layout->previous = layout->view;
    LayoutInvalidate(w);
    if (w == LayoutSysFront()) {
        LayoutSysMenusFront();
        LayoutUpdateMenus(layout, w);
    }
    if (window) *window = w;
    return 1;
}

// Prepares the record for its new window. A failure to get the private table returns 0 with
// layout->table still null, which is what LayoutCreate checks for.
Flag16 LayoutInitOnCreate(LayoutRec* layout, PwlWindow* window) {
    layout->window = window;
    layout->tools = kMapLayoutToolStateDefault;
    WinSetToolState(window, &layout->tools);
    TableRec* table = CreatePrivateTable(kClassLayout, window);
    if (!table) return 0;
    table->hidden = 1;
    layout->table = table;
    layout->base = BaseTableOf(table);
    // The table gets its twips system before the view is set below, because
    // LayoutRebuildTransforms reads the system from the base table.
    if (layout->base) {
        CoordSysRec cs{};
        LayoutCoordSysInit(&cs);
        layout->base->mapPart.coordsys = cs;
    }
    // The ruler's metrics come before the view, as LayoutViewArea leaves the ruler's bands out of
    // the area the view is fitted to.
    LayoutSysRulerMetrics(window, layout);
    LayoutUpdateExtent(window, layout);
    LayoutSetViewRect(window, layout, &layout->whole, 0, 0);
    layout->previous = layout->view;
    layout->autoscroll = 1;
    LayoutSysShowTable(window, table);
    LayoutSysSetTitle(window);
    return 1;
}

// Ends the record's life: layout is deleted here, so the caller must not use it afterwards.
void LayoutClose(PwlWindow* window, LayoutRec* layout) {
    if (!layout || layout->closing) return;
    // Set before anything is taken down, so a nested call for the same record returns at once
    // instead of freeing it twice.
    layout->closing = 1;
    LayoutToolsForget(window);
    LayoutSysWindowClosing(window);
    // The table may have been closed by another path already, so it is closed here only while it
    // is still registered.
    if (layout->table && TableIsRegistered(layout->table)) CloseTable(layout->table);
    layout->table = nullptr;
    layout->base = nullptr;
    if (layout->drawnFrames) FreeHandle(&layout->drawnFrames);
    delete layout->print;
    layout->print = nullptr;
    // The window lets go of the record before the delete, so a later lookup can't return freed
    // memory.
    LayoutSysSetRecord(window, nullptr);
    delete layout;
    // Close All has nothing left to close.
    if (!LayoutSysAnyOther(window) && FrameOpenTableCount() == 0) MenuEnableCommand(104, 0);
}
