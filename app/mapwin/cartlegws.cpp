// Cartographic legends written as workspace statements: each legend after
// the map it describes (its frames named by the layers' workspace numbers),
// and a legend window alone for the single-window texts.
#include <cstring>
#include <string>

#include "core/messages.h"
#include "frame/winreg.h"
#include "frame/wsdocs.h"
#include "frame/wssave.h"
#include "geometry/mapobject.h"
#include "kestrel/wsave.h"
#include "mapwin/cartleg.h"
#include "mapwin/labelstate.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsys.h"
#include "mapwin/styleset.h"
#include "mapwin/wsmap.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

// A title that the reading statement expands: its pattern kept literal.
std::string CartWsTitle(const std::string& text) {
    // The pattern is looked up in the resources on each call, so the escaping follows whatever
    // text the resource holds.
    const std::string pattern = LoadResString(kStrLegendTitlePattern);
    // An empty pattern would match at every position without moving i on, and the loop below would
    // never end.
    if (pattern.empty()) return text;
    std::string out;
    // Scans left to right and steps over each match whole, so an escaped pattern is not matched
    // again. Were the pattern "#", the title "A#B" would come out as "A\#B".
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, pattern.size(), pattern) == 0) {
            out += "\\" + pattern;
            i += pattern.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Fills *out from one legend frame. False means the frame's layer has no positive workspace
// number, so no statement could refer to it; the caller then drops the frame. d may be null when
// the legend has no defaults.
bool CartWsFrame(LayerRec* f, const MapWinRec* source, bool custom, const CartDefaultFrame* d,
                 WsLegendFrame* out) {
    LayerRec* s = LayerLegendFrameRef(f);
    const std::int32_t number = s ? WsMapLayerNumber(source, s) : 0;
    if (number <= 0) return false;
    out->layer = number;
    out->themeFrame = CartLegendFrameIsTheme(f) != 0;
    DPoint corner{};
    double w = 0, h = 0;
    if (CartLegendFramePosition(f, &corner, &w, &h)) {
        out->placement.left = corner.x;
        out->placement.top = corner.y;
    }
    (void)custom;
    PenStyle border{0, 1, 0, 0};
    CartLegendFrameBorderPen(f, &border);
    out->border = border;
    // A theme frame ends here with its layer number, position and border; the titles, fonts,
    // column and rows below are for the other frames.
    if (out->themeFrame) return true;
    // One buffer serves the title, the subtitle and later the row labels, so each text must be
    // copied out before the next call fills it.
    char text[260] = {};
    CartLegendFrameTitle(f, text, sizeof text);
    out->title = CartWsTitle(text);
    CartLegendFrameSubtitle(f, text, sizeof text);
    out->subtitle = CartWsTitle(text);
    out->titleFont = CartLegendFrameTitleFont(f, &out->titleFontStyle) != 0;
    out->subtitleFont = CartLegendFrameSubtitleFont(f, &out->subtitleFontStyle) != 0;
    // A title counts as wanted when the legend has a default title or the frame carries a title
    // key of its own, even if the title text itself is empty.
    out->titleWanted = (d && !d->title.empty()) || CartFrameHasTitleKey(f);
    if (const ExprItem* item = CartFrameItemRec(f)) {
        if (item->kind == 2) out->column = item->name;
        // The label is kept only where it adds something to the column. An item of kind 2 named
        // "State" whose expression is also "State" sets the column alone; with another expression
        // it sets both.
        char expr[512] = {};
        if (item->code && CartLegendFrameItemExpr(f, expr, sizeof expr) &&
            !(item->kind == 2 && std::strcmp(expr, item->name) == 0))
            out->label = expr;
    }
    CartLegendFrameFont(f, &out->style);
    out->noRefresh = !CartLegendFrameFlag(f);
    const std::int32_t n = CartLegendCountStyles(f);
    // Style rows count from 1. A row that yields no object or no recognised style is skipped, so
    // out->rows can be shorter than n.
    for (std::int32_t i = 1; i <= n; ++i) {
        MapObject o;
        if (!CartLegendFrameStyleRow(f, i, &o)) continue;
        StyleSet set;
        const bool known = StyleSetFromObject(&o, &set) != 0;
        // Freed before the test of known, so that the skipped rows release their object data too.
        ObjFreeData(&o);
        if (!known) continue;
        WsLegendRow row;
        CartLegendFrameRowLabel(f, i, text, sizeof text);
        row.label = text;
        row.kind = set.type == kStyleSetArea     ? 1
                   : set.type == kStyleSetLine   ? 2
                   : set.type == kStyleSetSymbol ? 3
                                                 : 4;
        row.pen = set.borderPen;
        row.brush = set.brush;
        row.linePen = set.linePen;
        row.symbol = set.symbol;
        // The three flags come from partMask and not from the kind, so one row can have several of
        // them set.
        row.hasSymbol = (set.partMask & kCollMultipoint) != 0;
        row.hasLine = (set.partMask & kCollPolyline) != 0;
        row.hasRegion = (set.partMask & kCollRegion) != 0;
        out->rows.push_back(row);
    }
    return true;
}

// Fits the legend writer to the signature that the table of window kinds expects; only the window,
// the output and the kWsSingle flag matter here.
Flag16 CartWsKindWrite(PwlWindow* window, void*, std::string* out, int, std::string*, int flags) {
    return WsWriteCartographicLegendOf(window, (flags & kWsSingle) ? 1 : 0, out);
}

}  // namespace

// Gathers the window's state into one record and writes it in a single call at the end. Returns 0
// when the window has no legend, source map or output, and 1 with nothing written when no frame
// could be kept.
Flag16 WsWriteCartographicLegendOf(PwlWindow* window, int single, std::string* out) {
    MapWinRec* legend = CartLegendOfWindow(window);
    CartLegendRec* c = CartLegendOf(legend);
    if (!c || !out || !c->sourceMap) return 0;
    WsCartographicLegendRec rec;
    rec.sourceWindowId = MapSysIdOf(c->sourceWindow);
    WsWindowPlacement(window, &rec.placement.left, &rec.placement.top, &rec.placement.width,
                      &rec.placement.height);
    rec.placement.sizeState = WinGetSizeState(window);
    // The length is bounded by the array, so a title that fills it without a terminator is still
    // read within bounds.
    if (WindowRec* r = WinGetRecord(window)) rec.title.assign(r->title, strnlen(r->title, sizeof r->title));
    rec.scrollBars = legend->scrollBars != 0;
    rec.orientation = c->orientation;
    rec.styleLarge = CartLegendStyleSizeLarge(legend) != 0;
    const CartDefaultFrame* d = c->defaults.get();
    if (d) {
        rec.defaultTitle = d->title;
        rec.defaultSubtitle = d->subtitle;
        rec.defaultStyle = d->style;
        rec.defaultTitleFont = d->titleFont;
        rec.defaultSubtitleFont = d->subtitleFont;
        rec.defaultStyleFont = d->styleFont;
        rec.defaultBorder = d->border;
    } else {
        // Without defaults the border still needs a definite pen, the same one that CartWsFrame
        // starts each frame with.
        rec.defaultBorder = PenStyle{0, 1, 0, 0};
    }
    // Frames are written in the order of the legend's own layer list; dropped ones leave no gap.
    for (LayerRec* f = legend->content->layers.first; f; f = f->next) {
        WsLegendFrame frame;
        if (CartWsFrame(f, c->sourceMap, c->orientation == kCartCustom, d, &frame))
            rec.frames.push_back(std::move(frame));
    }
    // A legend none of whose layers a workspace rebuilds is left out.
    if (rec.frames.empty()) return 1;
    return WsWriteCartographicLegend(rec, single, out);
}

// Having nothing to do counts as success, also for single-window texts. A failed legend ends the
// loop with 0, and the text already added stays in *out.
Flag16 WsWriteMapCartographicLegends(PwlWindow* map, int flags, std::string* out) {
    if (!map || !out || (flags & kWsSingle)) return 1;
    for (PwlWindow* w : CartLegendWindows()) {
        if (CartLegendSourceWindow(CartLegendOfWindow(w)) != map) continue;
        // Asked for only once a legend of this map turns up, so a map without one does not raise
        // the version.
        WsRequireVersion(500);
        if (!WsWriteCartographicLegendOf(w, 0, out)) return 0;
        // These statements take whichever window is in front when they run, so they must directly
        // follow this legend's own text.
        if (WinGetSizeState(w) == 2)
            *out += "Dim WorkspaceMaximizedWindow As Integer\nWorkspaceMaximizedWindow = Frontwindow()\n";
    }
    return 1;
}

const WsKindWriter* CartLegendWsWriter() {
    // Static, so the pointer handed out stays valid after the return.
    static const WsKindWriter kWriter{&WsKindWrite<&CartWsKindWrite, 1>, nullptr, nullptr};
    return &kWriter;
}
