// The legend of a built-in graph as the theme legend window shows it: the
// legend block's title and subtitle, then one row per series (per row of a
// pie) with its swatch and title.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/utils.h"
#include "docwins/graph.h"
#include "draw/draw.h"
#include "draw/drawbusy.h"
#include "draw/text.h"
#include "frame/winprint.h"
#include "mapwin/mapdraw.h"
#include "mapwin/symbol.h"

namespace {

// Measures and draws a graph's legend: centred headings, then one row for each entry with a swatch
// and a text. GraphLegendMeasure fills the box size, and GraphDrawLegendItems uses that box's
// width to centre what it draws, so measuring comes first. Both take the swatch column and row
// widths from GraphLegendRows and repeat the same vertical steps, so a change of spacing or row
// height in one must be made in the other. Measuring text selects fonts in the window, which is
// why the font is selected again before later text.
std::int32_t GraphLegendTextWidth(PwlWindow* w, const char* text) {
    return DrawTextWidth(w, text, static_cast<std::int32_t>(std::strlen(text)));
}

// Leaves the given font selected in the window, so callers that go on to measure other text must
// select their own.
std::int32_t GraphLegendLineHeight(PwlWindow* w, const FontStyle& font) {
    FontStyle f = font;
    FontSelect(w, &f);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    return leading + ascent + descent;
}

bool GraphLegendLined(const GraphRec* g) {
    return g->type == kGraphLine || g->type == kGraphXY;
}

// The entries listed: a pie's rows, else the value series (from the second
// for XY graphs, whose first gives the horizontal values).
std::int32_t GraphLegendFirstEntry(const GraphRec* g) {
    if (g->type == kGraphPie) return 1;
    return g->type == kGraphXY ? 2 : 1;
}
// Series 0 is not an entry: with a seriesCount of 4, a line graph lists series 1 to 3 and an XY
// graph 2 and 3.
std::int32_t GraphLegendLastEntry(const GraphRec* g) {
    return g->type == kGraphPie ? g->rowCount : g->seriesCount - 1;
}

// For a pie n is a row number, otherwise an index into the series; without series the text is
// empty.
std::string GraphLegendEntryText(const GraphRec* g, std::int32_t n) {
    if (g->type == kGraphPie) {
        char label[256] = {};
        GraphRowLabel(g, n, label, sizeof label);
        return label;
    }
    const GraphSeries* s = GraphSeriesOf(g);
    return s ? s[n].title : "";
}

struct GraphLegendRowsSize {
    std::int32_t height, width, swatch;
};

// The entry rows in the range font: each a line high (for lines and XY at
// least as high as the series' symbol), the swatch column " W  " wide (and
// at least as wide as the symbol).
GraphLegendRowsSize GraphLegendRows(PwlWindow* w, const GraphRec* g) {
    GraphLegendRowsSize size{};
    const std::int32_t line = GraphLegendLineHeight(w, g->legend.rangeFont);
    size.swatch = GraphLegendTextWidth(w, " W  ");
    std::int32_t widest = 0;
    const GraphSeries* s = GraphSeriesOf(g);
    for (std::int32_t n = GraphLegendFirstEntry(g); n <= GraphLegendLastEntry(g); ++n) {
        std::int32_t rowHeight = line;
        if (GraphLegendLined(g) && s) {
            std::int32_t sh = 0, sw = 0;
            SymbolPixelExtent(w, &s[n].symbol, &sh, &sw);
            rowHeight = std::max(rowHeight, sh);
            size.swatch = std::max(size.swatch, sw);
        }
        FontStyle f = g->legend.rangeFont;
        // Selected anew for each row, because the symbol of a line or XY entry is measured in
        // between.
        FontSelect(w, &f);
        widest = std::max(widest, GraphLegendTextWidth(w, GraphLegendEntryText(g, n).c_str()));
        size.height += rowHeight;
    }
    size.width = size.swatch + widest;
    return size;
}

// An empty heading counts as no width, so it cannot widen the box.
std::int32_t GraphLegendHeadWidth(PwlWindow* w, const FontStyle& font, const char* text) {
    if (!*text) return 0;
    FontStyle f = font;
    FontSelect(w, &f);
    return GraphLegendTextWidth(w, text);
}

}  // namespace

void GraphLegendMeasure(PwlWindow* w, GraphLegendBox* box, GraphRec* g) {
    if (!w || !box || !g) return;
    const GraphLegendBlock& legend = g->legend;
    std::int32_t height = 0;
    if (legend.title[0]) height += GraphLegendLineHeight(w, legend.titleFont);
    if (legend.subtitle[0]) height += GraphLegendLineHeight(w, legend.subtitleFont);
    // The gap under the headings appears only if there is one, just as when drawing.
    if (legend.title[0] || legend.subtitle[0]) height += PointsToPixelsY(6);
    const GraphLegendRowsSize rows = GraphLegendRows(w, g);
    height += PointsToPixelsY(4) + rows.height;
    const std::int32_t widest =
        std::max({GraphLegendHeadWidth(w, legend.titleFont, legend.title),
                  GraphLegendHeadWidth(w, legend.subtitleFont, legend.subtitle), rows.width});
    box->height = height;
    // Leaves 8 points at either side of the widest heading or row.
    box->width = 2 * PointsToPixelsX(8) + widest;
}

// Takes the starting height in *y and moves it down past everything drawn, so the caller can carry
// on below. If a needed pointer is null, nothing is drawn and *y stays put.
void GraphDrawLegendItems(PwlWindow* w, GraphRec* g, const GraphLegendBox* box, std::int32_t* y,
                          const CoordTransform* t) {
    if (!w || !g || !box || !y) return;
    const GraphLegendBlock& legend = g->legend;
    auto head = [&](const char* text, const FontStyle& font) {
        if (!*text) return;
        FontStyle f = font;
        FontSelect(w, &f);
        std::int32_t leading = 0, ascent = 0, descent = 0;
        DrawFontMetrics(w, &leading, &ascent, &descent);
        // Text is placed by its baseline, which lies the leading and ascent below the top of the
        // line; the heading is centred in the box width.
        const IntPoint at{(box->width - GraphLegendTextWidth(w, text)) / 2, *y + leading + ascent};
        DrawTextAtMapPoint(w, &at, t, text, static_cast<std::int32_t>(std::strlen(text)));
        *y += leading + ascent + descent;
    };
    head(legend.title, legend.titleFont);
    head(legend.subtitle, legend.subtitleFont);
    if (legend.title[0] || legend.subtitle[0]) *y += PointsToPixelsY(6);
    *y += PointsToPixelsY(4);
    const GraphLegendRowsSize rows = GraphLegendRows(w, g);
    // The rows are centred as one block, so swatches and texts line up on the left instead of each
    // row being centred.
    const std::int32_t left = (box->width - rows.width) / 2;
    FontStyle f = legend.rangeFont;
    FontSelect(w, &f);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    const std::int32_t line = leading + ascent + descent, textHeight = ascent + descent;
    // The difference of these widths makes a filled swatch about one W wide, set in by one blank.
    const std::int32_t blank = GraphLegendTextWidth(w, " "), blankW = GraphLegendTextWidth(w, " W");
    const GraphSeries* series = GraphSeriesOf(g);
    const GraphWedge* wedges = g->type == kGraphPie ? GraphWedgesOf(g) : nullptr;
    for (std::int32_t n = GraphLegendFirstEntry(g); n <= GraphLegendLastEntry(g); ++n) {
        // A break by the user stops between rows and leaves *y below the last finished one.
        if (UserBreakPending(0)) return;
        std::int32_t rowHeight = line;
        if (GraphLegendLined(g) && series) {
            std::int32_t sh = 0, sw = 0;
            SymbolPixelExtent(w, &series[n].symbol, &sh, &sw);
            // Must match the height GraphLegendRows counted, or the rows would outgrow the
            // measured box.
            rowHeight = std::max(rowHeight, sh);
        }
        const std::int32_t top = *y;
        if (g->type == kGraphPie) {
            if (wedges) {
                // Entries count from 1 but wedges from 0.
                PenStyle pen = wedges[n - 1].borderPen;
                BrushStyle brush = wedges[n - 1].brush;
                DrawSetPen(w, &pen);
                DrawSetBrush(w, &brush);
                // The swatch covers the middle three fifths of the text height: for 20 it runs
                // from 4 to 16 below the row's top.
                const IntRect r{left + blank, top + textHeight / 5, left + blankW, top + textHeight * 4 / 5};
                DrawRectMapped(w, &r, t);
            }
        } else if (series) {
            const GraphSeries& s = series[n];
            if (GraphLegendLined(g)) {
                const std::int32_t mid = top + rowHeight / 2;
                // Only a line graph gets a stroke through the swatch, half a blank short of either
                // end of the column; an XY entry shows its symbol alone. The symbol is drawn after
                // the stroke so that it lies on top.
                if (g->type == kGraphLine) {
                    PenStyle pen = s.linePen;
                    DrawSetPen(w, &pen);
                    const IntPoint a{left + blank / 2, mid}, b{left + rows.swatch - blank / 2, mid};
                    DrawMoveToMapPoint(w, &a, t);
                    DrawLineToMapPoint(w, &b, t);
                }
                const IntPoint at{left + rows.swatch / 2, mid};
                SymbolStyle symbol = s.symbol;
                DrawSymbolAtMapPoint(w, &at, t, &symbol, 0);
            } else {
                PenStyle pen = s.borderPen;
                BrushStyle brush = s.brush;
                DrawSetPen(w, &pen);
                DrawSetBrush(w, &brush);
                const IntRect r{left + blank, top + textHeight / 5, left + blankW, top + textHeight * 4 / 5};
                DrawRectMapped(w, &r, t);
            }
        }
        FontSelect(w, &f);
        const std::string text = GraphLegendEntryText(g, n);
        // In a row made higher by its symbol the text is centred: a row of 20 with a line of 14
        // moves it down by 3, level with the symbol.
        const IntPoint at{left + rows.swatch, top + (rowHeight - line) / 2 + leading + ascent};
        DrawTextAtMapPoint(w, &at, t, text.c_str(), static_cast<std::int32_t>(text.size()));
        *y += rowHeight;
    }
}
