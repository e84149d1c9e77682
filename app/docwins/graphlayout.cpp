// Laying out a built-in graph in plot units: the title, the plot rectangle,
// the automatic axis values (range, units, cross) and tick labels that fit,
// staggered or with a doubled major unit.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/utils.h"
#include "docwins/graph.h"
#include "docwins/graphplot.h"
#include "draw/text.h"
#include "frame/winwrap.h"
#include "values/value.h"

namespace {

// Works out where a graph's title, plot rectangle, axis lines and axis titles go, in a square
// kGraphPlotSize units on a side with y growing upward. GraphSetPlotRect sets the view, measures
// the labels and hands over to GraphLayout, which places the title, makes a first plot rectangle,
// scales and fits the label axis, then the value axis, and last positions the axis lines and their
// titles. The steps pass their results on through the GraphRec, each starting from the plot edges
// the one before left, so their order matters. A pie stops once it has its rectangle.
std::int32_t BlockWidth(const GraphTextBlock& b) {
    return b.x2 - b.x1;
}
std::int32_t BlockHeight(const GraphTextBlock& b) {
    return b.y2 - b.y1;
}

// The size is read before any corner is overwritten, so the block moves without changing its width
// or height.
void MoveBlock(GraphTextBlock* b, std::int32_t x, std::int32_t y) {
    const std::int32_t w = BlockWidth(*b), h = BlockHeight(*b);
    b->x1 = x;
    b->y1 = y;
    b->x2 = x + w;
    b->y2 = y + h;
}

// The widest label text of an axis in window pixels.
std::int32_t MeasureAxisLabels(PwlWindow* window, GraphRec* g, GraphAxis* axis, bool labelAxis,
                               double scale) {
    FontStyle f = axis->labels.font;
    FontSelect(window, &f);
    double lo = 0, hi = 0, step = 1;
    if (labelAxis) {
        lo = 1;
        hi = g->rowCount;
    } else {
        const GraphSeries* s = GraphSeriesOf(g);
        bool first = true;
        // Series 0 is left out; the first series read seeds lo and hi, so their starting zeros
        // never widen the range.
        for (std::int32_t i = 1; s && i < g->seriesCount; ++i) {
            if (first) lo = s[i].minValue, hi = s[i].maxValue, first = false;
            lo = std::min(lo, s[i].minValue);
            hi = std::max(hi, s[i].maxValue);
        }
        // The final units are not known yet, so 101 evenly spaced values stand in for the tick
        // labels: data from 0 to 50 is sampled at 0, 0.5, 1 and so on up to 50.
        step = (hi - lo) / 100;
    }
    // A single row makes lo and hi both 1, and equal data values do the same for the value axis;
    // the extent is then 0.
    if (GraphTiny(hi - lo)) return 0;
    std::int32_t widest = 0;
    for (int i = 0; i <= (labelAxis ? g->rowCount : 100); ++i) {
        const double v = labelAxis ? 1 + i : lo + i * step;
        // The loop runs to i = rowCount, where v would be one past the last row, so this stops it
        // after the label of row rowCount.
        if (labelAxis && v > hi) break;
        char text[80];
        GraphAxisLabelText(g, text, sizeof text, v, labelAxis ? 1 : 0);
        widest = std::max(widest, DrawTextWidth(window, text, static_cast<std::int32_t>(std::strlen(text))));
    }
    return static_cast<std::int32_t>(widest * scale);
}

// Makes the tick labels fit by changing the axis units and the plot edges. It reads min, max,
// cross and majorUnit, so the axis must be scaled first. An upright axis compares tick spacing
// with text height; a flat one compares it with the widest label and may stagger the labels in two
// rows. A major unit that is not automatic is left alone.
void FitLabels(PwlWindow* window, double scale, GraphAxis* axis, GraphRec* g) {
    GraphAxis* extentOf = axis;
    if (axis == &g->labelAxis && g->type == kGraphXY && g->rotated) extentOf = &g->valueAxis;
    const double D = GraphPlotX(g, extentOf->labelExtent);
    const double span = axis->max - axis->min;
    const bool autoMajor = (axis->automatic & kAxisAutoMajor) != 0,
               autoMinor = (axis->automatic & kAxisAutoMinor) != 0;
    if (axis->upright) {
        axis->staggered = 0;
        if (axis->cross == axis->min)
            g->plotLeft = std::max<std::int32_t>(0, g->plotLeft + RoundToInt(D) + 240);
        g->plotBottom = std::max(g->plotBottom, 0);
        g->plotRight = std::max(g->plotRight, g->plotLeft);
        g->plotTop = std::max(g->plotTop, g->plotBottom);
        if (!GraphTiny(span) && autoMajor) {
            // A copy is measured: it carries the label font, and the axis's own label block stays
            // as it was.
            GraphTextBlock probe = axis->labels;
            GraphMeasureText(window, g, "A", 0, scale, &probe);
            const std::int32_t h = BlockHeight(probe);
            // Doubles the unit until ticks lie further apart than one text height. With a span of
            // 100, a unit of 10 and a plot 10000 high, ticks are 1000 apart; for text 1500 high
            // the unit becomes 20 and the spacing 2000. A spacing of zero or less ends the loop,
            // since doubling would not help.
            for (int guard = 0; guard < 64; ++guard) {
                const std::int32_t spacing =
                    RoundToInt(axis->majorUnit / span * (g->plotTop - g->plotBottom));
                if (!(spacing > 0 && spacing <= h)) break;
                axis->majorUnit *= 2;
                if (autoMinor) axis->minorUnit = axis->majorUnit / 2;
            }
        }
        return;
    }
    // Reads majorUnit afresh at each call, so it follows the doubling below. For an empty range it
    // returns D itself, which makes the test D < e fail and avoids dividing by zero.
    auto spacing = [&]() {
        return GraphTiny(span) ? D : RoundToInt(axis->majorUnit / span * (g->plotRight - g->plotLeft));
    };
    double e = spacing();
    if (D < e) {
        axis->staggered = 0;
    } else {
        axis->staggered = 1;
        if (!GraphTiny(span) && autoMajor) {
            // Staggered neighbours sit in different rows, so a label may take up to two tick
            // spacings. With D = 3000, a spacing of 2000 needs staggering only, while 1000 is not
            // above 1500 and the unit is doubled once.
            for (int guard = 0; guard < 64 && e > 0 && e <= D / 2; ++guard) {
                axis->majorUnit *= 2;
                e = spacing();
            }
            if (autoMinor) axis->minorUnit = axis->majorUnit / 2;
        }
    }
    // Only the height matters here, and it comes from the font metrics, so any one letter will do;
    // staggered labels then take two such rows.
    GraphMeasureText(window, g, "a", 0, scale, &axis->labels);
    if (axis->staggered) axis->labels.y2 = axis->labels.y1 + 2 * BlockHeight(axis->labels);
    if (axis->cross == axis->min)
        g->plotBottom = std::max(0, g->plotBottom + BlockHeight(axis->labels) + 240);
    g->plotLeft = std::max(g->plotLeft, 0);
    g->plotRight = std::max(g->plotRight, g->plotLeft);
    g->plotTop = std::max(g->plotTop, g->plotBottom);
}

// Gives the first plot rectangle from the title blocks alone; FitLabels later moves the left and
// bottom edges for the tick labels. The graph title must already be placed, because the top edge
// hangs from titleBlock.y1.
void ComputePlotRect(PwlWindow* window, GraphRec* g, double scale, bool* pie) {
    // Whichever axis stands upright gets its title measured as a column of letters, the other as a
    // line of text.
    GraphMeasureText(window, g, g->labelAxis.title, g->rotated ? 1 : 0, scale, &g->labelAxis.titleBlock);
    GraphMeasureText(window, g, g->valueAxis.title, g->rotated ? 0 : 1, scale, &g->valueAxis.titleBlock);
    GraphAxis* up = g->rotated ? &g->labelAxis : &g->valueAxis;
    GraphAxis* flat = g->rotated ? &g->valueAxis : &g->labelAxis;
    *pie = g->type == kGraphPie;
    if (*pie) {
        g->plotLeft = 666;
        g->plotBottom = 666;
        g->plotRight = 19334;
        g->plotTop = std::max(g->titleBlock.y1 - 666, 666);
        return;
    }
    g->plotLeft = std::max(BlockWidth(up->titleBlock), 0) + 1332;
    g->plotBottom = std::max(BlockHeight(flat->titleBlock), 0) + 1332;
    g->plotRight = std::max(g->plotLeft, 18668);
    // Without a graph title GraphLayout sets y1 to 19334, so the top comes to 18668, the same as
    // the right edge.
    g->plotTop = std::max(g->plotBottom, g->titleBlock.y1 - 666);
    // A label centred on the last tick reaches half its width past the plot, so the right edge
    // keeps that much room.
    g->plotRight = std::min(g->plotRight, kGraphPlotSize - GraphPlotX(g, flat->labelExtent) / 2);
    if (g->show3D) {
        g->plotLeft = std::max(g->plotLeft, 0);
        g->plotBottom = std::max(g->plotBottom, 0);
        // The 3D look takes 1332 units off the right and top, but never past the opposite edge.
        g->plotRight = std::max(g->plotRight - 1332, g->plotLeft);
        g->plotTop = std::max(g->plotTop - 1332, g->plotBottom);
    }
}

void ScaleLabelAxis(PwlWindow* window, GraphRec* g, double scale) {
    GraphAxis* a = &g->labelAxis;
    a->upright = g->rotated ? 1 : 0;
    const GraphSeries* s = GraphSeriesOf(g);
    // An XY graph's horizontal values come from series 1 and are rounded like any value range.
    // Other types count rows, from 1 to rowCount with one tick a row, so they need no rounding.
    if (g->type == kGraphXY) {
        if (s && g->seriesCount > 1) {
            if (a->automatic & kAxisAutoMin) a->min = s[1].minValue;
            if (a->automatic & kAxisAutoMax) a->max = s[1].maxValue;
        }
        GraphAxisRound(a);
    } else {
        if (a->automatic & kAxisAutoMin) a->min = 1;
        if (a->automatic & kAxisAutoMax) a->max = g->rowCount;
        if (a->automatic & kAxisAutoMajor) a->majorUnit = 1;
        if (a->automatic & kAxisAutoMinor) a->minorUnit = 0;
        if (a->automatic & kAxisAutoCross) a->cross = a->min;
    }
    // Comes after rounding so that the cross lands on the final maximum.
    if (a->crossAtMax) a->cross = a->max;
    FitLabels(window, scale, a, g);
}

void ScaleValueAxis(PwlWindow* window, GraphRec* g, double scale) {
    GraphAxis* a = &g->valueAxis;
    a->upright = g->rotated ? 0 : 1;
    const GraphSeries* s = GraphSeriesOf(g);
    double lo = 0, hi = 0;
    bool first = true;
    // Series 1 of an XY graph belongs to the label axis, so its value axis starts at series 2.
    for (std::int32_t i = g->type == kGraphXY ? 2 : 1; s && i < g->seriesCount; ++i) {
        const double mn = g->stacked ? s[i].minSum : s[i].minValue,
                     mx = g->stacked ? s[i].maxSum : s[i].maxValue;
        if (first) lo = mn, hi = mx, first = false;
        lo = std::min(lo, mn);
        hi = std::max(hi, mx);
    }
    // Bars grow from zero: data from 12 to 40 gives an automatic range from 0, while a negative
    // minimum is kept.
    if (g->type == kGraphBar && lo > 0) lo = 0;
    if (a->automatic & kAxisAutoMin) a->min = lo;
    if (a->automatic & kAxisAutoMax) a->max = hi;
    GraphAxisRound(a);
    if (a->crossAtMax) a->cross = a->max;
    FitLabels(window, scale, a, g);
}

void PlaceAxes(GraphRec* g) {
    GraphAxis* V = g->rotated ? &g->labelAxis : &g->valueAxis;
    GraphAxis* H = g->rotated ? &g->valueAxis : &g->labelAxis;
    std::int32_t y0 = g->plotBottom;
    if (!GraphTiny(V->max - V->min))
        y0 += RoundToInt((g->plotTop - g->plotBottom) * (V->cross - V->min) / (V->max - V->min));
    H->x1 = std::max(g->plotLeft, 0);
    H->y1 = H->y2 = std::max(y0, 0);
    H->x2 = std::max(std::max(g->plotRight, 0), H->x1);
    std::int32_t x0 = g->plotLeft;
    if (!GraphTiny(H->max - H->min))
        x0 += RoundToInt((g->plotRight - g->plotLeft) * (H->cross - H->min) / (H->max - H->min));
    V->x1 = V->x2 = std::max(x0, 0);
    V->y1 = std::max(g->plotBottom, 0);
    V->y2 = std::max(std::max(g->plotTop, 0), V->y1);
    MoveBlock(&H->titleBlock, g->plotLeft + (g->plotRight - BlockWidth(H->titleBlock) - g->plotLeft) / 2,
              666);
    MoveBlock(&V->titleBlock, 666,
              g->plotBottom + (g->plotTop - BlockHeight(V->titleBlock) - g->plotBottom) / 2);
}

}  // namespace

void GraphAxisRound(GraphAxis* a) {
    const double span = a->max - a->min;
    // Leaves early because the logarithm of a zero span has no finite value; units, ends and cross
    // stay as they were.
    if (GraphTiny(span)) return;
    const double p = std::pow(10.0, std::floor(std::log10(std::fabs(span))));
    // p is the largest power of ten not above the span. A span of 37 gives p = 10 and, as 3.7 is
    // below 5, a major unit of 5 and a minor of 2.5; a span of 80 gives 10 and 5.
    if (a->automatic & kAxisAutoMajor) a->majorUnit = (GraphTiny(p) || span / p < 5) ? p / 2 : p;
    if (a->automatic & kAxisAutoMinor) a->minorUnit = a->majorUnit / 2;
    // Automatic ends move outward to multiples of the minor unit, so the data stays inside: with a
    // minor unit of 2.5, a minimum of 3 becomes 2.5. A zero minor unit is skipped, as it would be
    // a divisor.
    if ((a->automatic & kAxisAutoMin) && !GraphTiny(a->minorUnit))
        a->min = std::floor(a->min / a->minorUnit) * a->minorUnit;
    if ((a->automatic & kAxisAutoMax) && !GraphTiny(a->minorUnit))
        a->max = std::ceil(a->max / a->minorUnit) * a->minorUnit;
    if (a->automatic & kAxisAutoCross) a->cross = (a->min <= 0 && 0 <= a->max) ? 0 : a->min;
}

void GraphAxisLabelText(const GraphRec* g, char* out, std::size_t size, double value, int rowLabels) {
    if (!out || !size) return;
    out[0] = 0;
    if (rowLabels && g->matrix) {
        const double r = std::floor(value);
        // A value outside the rows falls through and is written as a plain number.
        if (r >= 1 && r <= g->rowCount) {
            GraphRowLabel(g, static_cast<std::int32_t>(r), out, size);
            return;
        }
    }
    FormatNumberAuto(value, out, size, 0);
}

// Leaves the block at the origin with its size in plot units, ready for MoveBlock. The font is
// taken from the block itself, so that must be set beforehand; null or empty text gives a block of
// zero size.
void GraphMeasureText(PwlWindow* window, GraphRec* g, const char* text, int vertical, double scale,
                      GraphTextBlock* block) {
    block->x1 = block->y1 = block->x2 = block->y2 = 0;
    if (!text || !*text) return;
    FontStyle f = block->font;
    FontSelect(window, &f);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(window, &leading, &ascent, &descent);
    const double h = GraphPlotY(g, ascent + descent);
    double w = 0, height = h * scale;
    const std::int32_t n = static_cast<std::int32_t>(std::strlen(text));
    if (vertical) {
        std::int32_t widest = 0;
        // Stacked text is as wide as its widest single byte and as high as one line per byte, so
        // "Sales" takes five lines.
        for (std::int32_t i = 0; i < n; ++i) widest = std::max(widest, DrawTextWidth(window, text + i, 1));
        w = GraphPlotX(g, widest) * scale;
        height = h * scale * n;
        block->vertical = 1;
    } else {
        w = GraphPlotX(g, DrawTextWidth(window, text, n)) * scale;
        block->vertical = 0;
    }
    block->x2 = std::max(0, static_cast<std::int32_t>(w));
    block->y2 = std::max(0, static_cast<std::int32_t>(height));
}

void GraphSetViewBox(GraphRec* g, const PwlRect* rect) {
    const IntRect device{rect->left, rect->top, rect->right, rect->bottom};
    const DRect box{0, 0, static_cast<double>(kGraphPlotSize), static_cast<double>(kGraphPlotSize)};
    ProjParams p{};
    CSysParamsClear(&p);
    CSysInitForView(&g->viewSys, 0, &p, &device, &box);
    // The first two numbers are the low corner and the last two the high one, so both views cover
    // the whole square.
    for (int i = 0; i < 4; ++i) g->previousView[i] = g->currentView[i] = i < 2 ? 0 : kGraphPlotSize;
    // Built last, since it reads the viewSys set up just above.
    MakeTransform(&g->xform, &g->viewSys, &g->planeSys);
}

void GraphLayout(PwlWindow* window, GraphRec* g, const PwlRect* rect, double scale) {
    GraphSetViewBox(g, rect);
    g->labelAxis.reversed = g->rotated;
    if (g->title[0]) {
        GraphMeasureText(window, g, g->title, 0, scale, &g->titleBlock);
        MoveBlock(&g->titleBlock, (kGraphPlotSize - BlockWidth(g->titleBlock)) / 2,
                  19334 - BlockHeight(g->titleBlock));
    } else {
        // An untitled graph still gets a block of no width, because ComputePlotRect reads y1
        // either way.
        g->titleBlock.x1 = g->titleBlock.x2 = kGraphPlotSize;
        g->titleBlock.y1 = 19334;
        g->titleBlock.y2 = kGraphPlotSize;
    }
    bool pie = false;
    ComputePlotRect(window, g, scale, &pie);
    if (pie) return;
    // The value axis is fitted into the rectangle the label axis leaves, and PlaceAxes needs the
    // final edges and both cross values.
    ScaleLabelAxis(window, g, scale);
    ScaleValueAxis(window, g, scale);
    PlaceAxes(g);
}

void GraphSetPlotRect(PwlWindow* window, GraphRec* g, const PwlRect* rect, double scale) {
    PwlRect r{};
    if (rect)
        r = *rect;
    else
        WinGetClientRect(window, &r);
    GraphSetViewBox(g, &r);
    // Other graphs get only their view; measuring and layout are for built-in ones.
    if (!g->builtIn) return;
    // Both extents must be known before GraphLayout, which reads them for the right edge and for
    // fitting the labels.
    g->labelAxis.labelExtent = MeasureAxisLabels(window, g, &g->labelAxis, true, scale);
    g->valueAxis.labelExtent = MeasureAxisLabels(window, g, &g->valueAxis, false, scale);
    GraphLayout(window, g, &r, scale);
}
