// Theme legends drawn into the legend frames of a map: the frame layer's
// first object gives the box, the layer it stands for gives the theme.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "mapwin/cartleg.h"
#include "mapwin/maplayer.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapsys.h"
#include "mapwin/objdraw.h"
#include "mapwin/themelegend.h"
#include "tables/searchcursor.h"
#include "themes/theme.h"
#include "themes/thmlegend.h"
#include "themes/thmstyles.h"

namespace {

// The transform of a frame layer's objects in the drawing under way (rc null: the layer's own).
const CoordTransform* FrameXform(const MapRenderCtx* rc, LayerRec* layer) {
    return MapLayerXform(rc, layer);
}

// What the rows show: the samples of the kind of objects the theme's table holds.
std::uint32_t SamplesFor(const ThemeRec* theme) {
    if (theme->kind == kThmGraduated) return kLegendSymbolSamples;
    if (theme->kind != kThmRanges && theme->kind != kThmValues) return kLegendAreaSamples;
    SearchCursor c{};
    std::uint32_t flags = kLegendAreaSamples;
    if (theme->s.table && SearchCursorOpen(&c, theme->s.table)) {
        if (SearchCursorHasCounterC(&c))
            flags = kLegendAreaSamples;
        else if (SearchCursorHasCounterB(&c))
            flags = kLegendLineSamples;
        else if (SearchCursorHasCounterA(&c))
            flags = kLegendSymbolSamples;
    }
    SearchCursorClose(&c);
    return flags;
}

}  // namespace

Flag16 ThmLegendThemeFromTheme(const ThemeRec* theme, ThmLegendTheme* out, ThmLegendEntry** entries) {
    if (!theme || !out || !entries) return 0;
    *out = ThmLegendTheme{};
    *entries = nullptr;
    out->kind = theme->kind;
    StrCopyBounded(out->title, theme->title, sizeof out->title);
    StrCopyBounded(out->subtitle, theme->subtitle, sizeof out->subtitle);
    out->textFont = theme->rangesFont;
    if (out->textFont.pointSize <= 0) {
        out->textFont = CurrentStyles.font;
        if (out->textFont.pointSize <= 0) out->textFont.pointSize = 8;
    }
    out->titleFont = theme->titleFont.pointSize > 0 ? theme->titleFont : out->textFont;
    out->subtitleFont = theme->subtitleFont.pointSize > 0 ? theme->subtitleFont : out->textFont;
    out->legendFlags =
        theme->legendFlags & (kLegendAreaSamples | kLegendLineSamples | kLegendSymbolSamples | kLegendCounts);
    if (!(out->legendFlags & (kLegendAreaSamples | kLegendLineSamples | kLegendSymbolSamples)))
        out->legendFlags |= SamplesFor(theme);
    const ThemeSettings& st = theme->s;
    out->dotValue = st.dotValue;
    out->dotSize = static_cast<std::int16_t>(st.dotSize);
    out->dotStyle = st.dotShape;
    out->dotColour = st.dotColour;
    out->outlinePen = st.chartBorderPen;
    out->frameBrush = st.barFrameBrush;
    out->barWidth = st.barWidthPixels;
    out->barHeight = st.chartMaxPixels;
    out->chartFlags = st.chartFlags;
    out->startAngle = st.pieAngle;
    out->scaleValue = st.sizeValue;
    const std::int32_t n = st.entries && st.n >= 0 ? st.n + 1 : 0;
    if (n > 0) {
        auto* e =
            static_cast<ThmLegendEntry*>(std::calloc(static_cast<std::size_t>(n), sizeof(ThmLegendEntry)));
        if (!e) return 0;
        for (std::int32_t i = 0; i < n; ++i) {
            const ThemeEntry& s = st.entries[i];
            e[i].count = s.count;
            std::snprintf(e[i].label, sizeof e[i].label, "%s", s.legend);
            e[i].linePen = s.styles.linePen;
            e[i].borderPen = s.styles.borderPen;
            e[i].brush = s.styles.brush;
            e[i].symbol = s.styles.symbol;
            e[i].flags = s.flags;
            // A row's sample is the style its rows are drawn in: the entry's
            // style merged as the theme applies it (the base symbol in the
            // entry's colour, say), so that legend and map agree.
            if (theme->kind == kThmRanges || theme->kind == kThmValues) {
                // The resolvers only read the theme (its dominant class is cached on first use).
                auto* resolving = const_cast<ThemeRec*>(theme);
                ThmEntryResolveSymbol(resolving, i, &e[i].symbol);
                ThmEntryResolvePen(resolving, i, &e[i].linePen);
                ThmEntryResolveBrush(resolving, i, &e[i].brush);
                ThmEntryResolveBorderPen(theme, i, &e[i].borderPen);
            }
            // Bar and pie series take their brushes from the expression slots.
            if ((theme->kind == kThmBars || theme->kind == kThmPies) && i >= 1 && i <= st.exprCount)
                e[i].brush = st.slots[i - 1].brush;
        }
        // A grid's rows are its inflections, highest first unless the legend ascends.
        if (theme->kind == kThmGrid) {
            std::vector<ThmLegendEntry> rows(e, e + st.n);
            for (std::int32_t row = 0; row < st.n; ++row) {
                const std::int32_t at = ThmLegendRowEntry(&st, kThmGrid, row);
                e[row] = rows[static_cast<std::size_t>(at >= 0 && at < st.n ? at : row)];
            }
            e[st.n].flags = 0;
        }
        double high = 0;
        if (theme->kind == kThmRanges && st.n > 0) ThmEntryRange(theme, st.n, nullptr, &high);
        out->lastRangeBound = high;
        *entries = e;
    }
    out->entryCount = n;
    out->entries = *entries;
    return 1;
}

Flag16 ThmLegendFrameRect(LayerRec* frameLayer, IntRect* out, const MapRenderCtx* rc) {
    TableRec* table = frameLayer ? LayerGetTable(frameLayer) : nullptr;
    if (!table || !out) return 0;
    SearchCursor c{};
    if (!SearchCursorOpen(&c, table)) {
        SearchCursorClose(&c);
        return 0;
    }
    MapObject o;
    InitMapObject(&o, kObjNone);
    Flag16 found = SearchCursorNext(&c, 0, &o, nullptr);
    IntRect data = o.bounds;
    ObjFreeData(&o);
    SearchCursorClose(&c);
    if (!found) return 0;
    IntRect view{};
    if (!XformDataToViewRect(FrameXform(rc, frameLayer), &data, &view)) return 0;
    *out = IntRect{std::min(view.x1, view.x2), std::min(view.y1, view.y2), std::max(view.x1, view.x2),
                   std::max(view.y1, view.y2)};
    return 1;
}

Flag16 ThmLegendDrawOnMap(const MapDrawCtx* ctx, LayerRec* frameLayer) {
    PwlWindow* window = ctx ? ctx->window : nullptr;
    LayerRec* described = LayerLegendFrameRef(frameLayer);
    if (!window || !ctx->rec || !described || !described->theme) return 0;
    IntRect frame{};
    if (!ThmLegendFrameRect(frameLayer, &frame, ctx->render)) return 0;
    ThmLegendTheme theme{};
    ThmLegendEntry* entries = nullptr;
    if (!ThmLegendThemeFromTheme(described->theme, &theme, &entries)) return 0;
    // The distance scale is that of the map the described layer belongs to; a
    // legend drawn in another window starts at the frame's left edge.
    ThmLegendRecord record{};
    record.startAtOrigin = 1;
    IntPoint origin{frame.x1 + ScreenToOutputX(window, 1), frame.y1 + ScreenToOutputY(window, 2)};
    const double s = ObjStyleScale(window);
    CoordTransform scaled{};
    const CoordTransform* t = nullptr;
    if (s > 0 && s != 1.0) {
        // Legend coordinates grow by s about the frame's top-left corner: a view of
        // the frame over a rectangle s times smaller, from a plain system whose
        // vertical runs down like the legend's.
        CoordSysRec view{}, legend{};
        ProjParams params{};
        const double w = (frame.x2 - frame.x1) / s, h = (frame.y2 - frame.y1) / s;
        const DRect area{static_cast<double>(frame.x1), -(frame.y1 + h), frame.x1 + w,
                         -static_cast<double>(frame.y1)};
        CSysInitForView(&view, 0, &params, &frame, &area);
        CSysInitScaled(&legend, 0, &params, 1, -1, 0, 0);
        MakeTransform(&scaled, &legend, &view);
        t = &scaled;
    }
    Flag16 drawn = ThmLegendDraw(window, &theme, &record, &origin, t, s > 0 ? s : 1.0);
    std::free(entries);
    return drawn;
}
