// Drawing a laid-out built-in graph in plot units through the graph's
// transform: the axes with grid lines, ticks and labels, the data as areas,
// bars, lines, a pie or XY points, 3D faces, and the title. A rotated graph
// is computed unrotated and has x and y of each point swapped.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/utils.h"
#include "docwins/graph.h"
#include "docwins/graphplot.h"
#include "draw/bitmap.h"
#include "draw/draw.h"
#include "draw/drawbusy.h"
#include "draw/text.h"
#include "frame/dispatch.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "geometry/drawsvc.h"
#include "mapwin/mapdraw.h"
#include "mapwin/symbol.h"
#include "pwlwin/src/pwl_draw.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// True once a user break is pending. The data loops ask before each category, row or wedge and
// then return with whatever is already on the target, so a partly drawn graph is a normal result.
// The title is still drawn after a break inside the data.
bool GraphBreak() {
    return UserBreakPending(0) != 0;
}

// Data points are computed with x running along the label axis and y in the value direction, and
// go through here last, just before drawing. Axis end points and the plot rectangle are used as
// stored, without this swap.
IntPoint PlotSwap(const GraphRec* g, IntPoint p) {
    return g->rotated ? IntPoint{p.y, p.x} : p;
}

// Draws with the pen set last, so callers set their pen first. Both points are plot units and pass
// through the graph's transform.
void PlotLine(PwlWindow* w, const GraphRec* g, IntPoint a, IntPoint b) {
    DrawMoveToMapPoint(w, &a, &g->xform);
    DrawLineToMapPoint(w, &b, &g->xform);
}

// Takes the points by value because it closes the outline itself by repeating the first one: four
// corners go out as five points. The mapped call also wants the bounds of the outline, gathered
// here in plot units. Fewer than three points enclose nothing and are dropped.
void PlotPolygon(PwlWindow* w, const GraphRec* g, std::vector<IntPoint> pts) {
    if (pts.size() < 3) return;
    pts.push_back(pts.front());
    IntRect bounds{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const IntPoint& p : pts) {
        bounds.x1 = std::min(bounds.x1, p.x), bounds.y1 = std::min(bounds.y1, p.y);
        bounds.x2 = std::max(bounds.x2, p.x), bounds.y2 = std::max(bounds.y2, p.y);
    }
    DrawPolygonMapped(w, pts.data(), &bounds, &g->xform, static_cast<std::int32_t>(pts.size()));
}

// Sorts the corners first. A bar of negative height has its top below its base, and swapping x and
// y can change the order again, so callers may pass any two opposite corners.
void PlotRect(PwlWindow* w, const GraphRec* g, IntPoint a, IntPoint b) {
    IntRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    DrawRectMapped(w, &r, &g->xform);
}

void PlotSolidFill(PwlWindow* w, std::uint32_t colour) {
    DrawBrushRec b{2, colour, colour, 0};
    DrawSetBrushRecord(w, &b);
}

// Width 0 with pattern 1 draws no outline. It stays in force until the next pen is set, so each
// stroke that must show after it sets its own pen.
void PlotNoPen(PwlWindow* w) {
    DrawSetPenValues(w, 0, 1, 0);
}

// Text at a plot point: its left end and baseline.
void PlotTextAt(PwlWindow* w, const GraphRec* g, IntPoint at, const char* text) {
    DrawTextAtMapPoint(w, &at, &g->xform, text, static_cast<std::int32_t>(std::strlen(text)));
}

// Measures the font selected at the time, so FontSelect has to come first. The metrics arrive in
// device units and are turned into plot units; the line height is ascent plus descent without the
// leading, and may be skipped by passing null.
std::int32_t PlotAscent(PwlWindow* w, const GraphRec* g, std::int32_t* lineHeight) {
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    if (lineHeight) *lineHeight = GraphPlotY(g, ascent + descent);
    return GraphPlotY(g, ascent);
}

// One tick on its way to DrawTick: value is in data units, fraction is its place along the axis
// from 0 to 1. The other axis supplies the length of the grid line. Text is null for a minor tick,
// and odd picks the second row of staggered labels.
struct TickCall {
    GraphAxis* axis;
    const GraphAxis* other;
    double value, fraction;
    const char* text;
    bool minor, odd;
};

// Draws the grid line first, then the tick mark over it, then the label. Each part sets its own
// pen or font, so the order of the parts matters for what covers what, not for the drawing state.
void DrawTick(PwlWindow* w, GraphRec* g, const TickCall& c) {
    GraphAxis* a = c.axis;
    const bool grid = c.minor ? a->minorGrid : a->majorGrid;
    // No grid line where it would fall on a line drawn anyway: at the start of the plot, at the
    // value where the axes cross, or at the far edge. The far one is drawn after all when the plot
    // pen has pattern 1, the pattern PlotNoPen uses, as no frame then marks that edge.
    if (grid && c.fraction > kGraphTiny && std::fabs(c.value - a->cross) >= kGraphTiny &&
        (std::fabs(c.fraction - 1) >= kGraphTiny || g->plotPen.pattern == 1)) {
        PenStyle pen = c.minor ? a->minorGridPen : a->majorGridPen;
        DrawSetPen(w, &pen);
        if (a->upright) {
            // With plotBottom 1000 and plotTop 5000, a fraction of 0.25 puts the line at 2000. Its
            // length is that of the other axis, starting from the plot's left edge.
            const std::int32_t y = g->plotBottom + RoundToInt(c.fraction * (g->plotTop - g->plotBottom));
            PlotLine(w, g, {g->plotLeft, y}, {g->plotLeft + (c.other->x2 - c.other->x1), y});
        } else {
            const std::int32_t x = g->plotLeft + RoundToInt(c.fraction * (g->plotRight - g->plotLeft));
            PlotLine(w, g, {x, g->plotBottom}, {x, g->plotBottom + (c.other->y2 - c.other->y1)});
        }
    }
    const std::uint8_t kind = c.minor ? a->minorTick : a->majorTick;
    // The tick's foot on the axis line, interpolated between its two ends. This works for upright
    // and flat axes alike, since one of the two differences is then zero.
    const IntPoint p{a->x1 + RoundToInt(c.fraction * (a->x2 - a->x1)),
                     a->y1 + RoundToInt(c.fraction * (a->y2 - a->y1))};
    // Into the plot: right of an upright axis, up from a flat one.
    const IntPoint in = a->upright ? IntPoint{1, 0} : IntPoint{0, 1};
    // Staggered odd ticks reach out twice as far, towards their label in the second row. Minor
    // ticks come with odd false and keep the short length.
    const std::int32_t outward = (a->staggered && c.odd) ? 480 : 240;
    PenStyle pen = a->linePen;
    DrawSetPen(w, &pen);
    if (kind == kTickInside || kind == kTickCross) PlotLine(w, g, p, {p.x + in.x * 240, p.y + in.y * 240});
    if (kind == kTickOutside || kind == kTickCross)
        PlotLine(w, g, p, {p.x - in.x * outward, p.y - in.y * outward});
    // Grid line and tick mark are done by now; the rest is for labels, which minor ticks do not
    // have.
    if (c.minor || !c.text || a->labelPosition != kLabelsAtAxis) return;
    FontStyle f = a->labels.font;
    FontSelect(w, &f);
    std::int32_t lineHeight = 0;
    const std::int32_t ascent = PlotAscent(w, g, &lineHeight);
    const std::int32_t W =
        GraphPlotX(g, DrawTextWidth(w, c.text, static_cast<std::int32_t>(std::strlen(c.text))));
    // Odd labels of a staggered axis move down by one line, so that neighbours do not run into
    // each other.
    const std::int32_t drop = (a->staggered && c.odd) ? lineHeight : 0;
    if (a->upright) {
        const IntPoint q{p.x - 360, p.y};
        // Puts the middle of the text line level with the tick and its right end 360 units left of
        // the axis. With a line height of 200 and an ascent of 160 the baseline lies 60 below the
        // tick, so the text reaches from 100 above to 100 below.
        PlotTextAt(w, g, {q.x - W, q.y + lineHeight / 2 - ascent - drop}, c.text);
    } else {
        const IntPoint q{p.x, p.y - 360};
        // Centred under the tick, with the top of the text 360 units below the axis; subtracting
        // the ascent turns that top into a baseline.
        PlotTextAt(w, g, {q.x - W / 2, q.y - ascent - drop}, c.text);
    }
}

// Draws the axis line, walks the major and then the minor units handing each to DrawTick, and ends
// with the axis title. Fractions grow from the x1, y1 end; a reversed axis counts down from its
// maximum there.
void DrawAxis(PwlWindow* w, GraphRec* g, GraphAxis* a) {
    const GraphAxis* other = a == &g->labelAxis ? &g->valueAxis : &g->labelAxis;
    PenStyle pen = a->linePen;
    DrawSetPen(w, &pen);
    PlotLine(w, g, {a->x1, a->y1}, {a->x2, a->y2});
    double lo = a->min, hi = a->max, span = hi - lo, offset = 0;
    // In an XY graph the label axis carries numbers from column 1; in the other types it counts
    // rows, and the label text is asked for by row.
    const bool rowLabels = a == &g->labelAxis && g->type != kGraphXY;
    // Bars stand in slots, one unit wide, so the axis gets one unit more and each tick moves half
    // a unit into its slot. With min 1 and max 4 the span is 4: category 1 lands at 0.125 and
    // category 4 at 0.875, the middle of the first and last slot. DrawBars divides by the same
    // widened span.
    if (a == &g->labelAxis && g->type == kGraphBar) {
        if (a->reversed)
            lo -= 0.5;
        else
            hi += 0.5;
        span += 1;
        offset = 0.5;
    }
    // A unit near zero would not advance and a span near zero cannot be divided by. Without major
    // ticks the labels and major grid lines are missing too, because DrawTick draws all three.
    if (!GraphTiny(a->majorUnit) && !GraphTiny(span) && a->majorTick != kTickNone) {
        int n = 0;
        for (int guard = 0; guard < 10000; ++guard, ++n) {
            // Computed from n each time rather than by adding up the unit, so rounding errors do
            // not pile up along the axis. The guard ends the loop after 10000 ticks if the unit is
            // tiny compared with the range.
            const double v = a->reversed ? hi - n * a->majorUnit : lo + n * a->majorUnit;
            if (a->reversed ? v < lo : v > hi) break;
            char text[80];
            GraphAxisLabelText(g, text, sizeof text, v, rowLabels ? 1 : 0);
            const double f = a->reversed ? (hi - v + offset) / span : (v - lo + offset) / span;
            DrawTick(w, g, TickCall{a, other, v, f, text, false, (n & 1) != 0});
        }
    }
    if (!GraphTiny(a->minorUnit) && !GraphTiny(span) && a->minorTick != kTickNone) {
        // Starts at 1 because the axis end itself is a major position.
        for (int n = 1; n < 20000; ++n) {
            const double v = a->reversed ? hi - n * a->minorUnit : lo + n * a->minorUnit;
            if (a->reversed ? v < lo : v > hi) break;
            if (!GraphTiny(a->majorUnit)) {
                // Skips minor ticks that coincide with a major one: with units of 2 and 10, n = 5
                // gives k = 1 and is left out, n = 4 gives 0.8 and is drawn. The test looks at the
                // major unit alone, so the gap remains when major ticks are turned off.
                const double k = n * a->minorUnit / a->majorUnit;
                if (std::fabs(k - std::round(k)) < kGraphTiny) continue;
            }
            const double f = a->reversed ? (hi - v + offset) / span : (v - lo + offset) / span;
            DrawTick(w, g, TickCall{a, other, v, f, nullptr, true, false});
        }
    }
    GraphDrawTextBlock(&a->titleBlock, w, g, a->title);
}

// Along the label axis and across it (the value direction), before swapping.
struct GraphGeometry {
    double start, extent;  // along the label axis
    double base;           // the label axis line across
    // Signed length of the value axis; ValueHeight scales data values by it.
    double valueLength;
};

// A rotated graph has its label axis upright, so the y ends are read there instead of the x ends.
// The callers then compute as if nothing were rotated and leave the rest to PlotSwap.
GraphGeometry GeometryOf(const GraphRec* g) {
    const GraphAxis& L = g->labelAxis;
    const GraphAxis& V = g->valueAxis;
    GraphGeometry geo{};
    geo.start = g->rotated ? L.y1 : L.x1;
    geo.extent = g->rotated ? L.y2 - L.y1 : L.x2 - L.x1;
    geo.base = g->rotated ? L.x1 : L.y1;
    geo.valueLength = g->rotated ? V.x2 - V.x1 : V.y2 - V.y1;
    return geo;
}

// A cell for which GraphCellValue stores nothing counts as 0; its result is not looked at.
double PlotCell(const GraphRec* g, std::int32_t row, std::int32_t column) {
    double v = 0;
    GraphCellValue(g, row, column, &v);
    return v;
}

// Signed distance of a value from the label axis line, measured from the crossing value. With a
// range of 0 to 200, a crossing at 100 and a length of 4000, the value 150 gives 1000 and 50 gives
// -1000. Values outside the range are not cut off here, and an empty range gives 0.
std::int32_t ValueHeight(const GraphRec* g, const GraphGeometry& geo, double v) {
    const GraphAxis& V = g->valueAxis;
    if (GraphTiny(V.max - V.min)) return 0;
    return RoundToInt((v - V.cross) / (V.max - V.min) * geo.valueLength);
}

// The whole row numbers inside the label axis range, limited to rows that exist. A range of 2.5 to
// 7 with 5 rows gives 3 to 5. When nothing fits, last comes out below first, which the callers
// test before dividing by the count.
void Categories(const GraphRec* g, std::int32_t* first, std::int32_t* last) {
    *first = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::ceil(g->labelAxis.min - kGraphTiny)));
    *last = std::min<std::int32_t>(g->rowCount,
                                   static_cast<std::int32_t>(std::floor(g->labelAxis.max + kGraphTiny)));
}

// Gives each category an equal slot along the label axis and places its bars in it, side by side,
// overlapped or stacked. Series index 0 is not plotted, so a seriesCount of 2 means one series and
// anything less draws nothing.
void DrawBars(PwlWindow* w, GraphRec* g) {
    if (g->seriesCount < 2 || g->rowCount <= 0) return;
    std::int32_t first = 0, last = 0;
    Categories(g, &first, &last);
    if (last < first) return;
    const GraphGeometry geo = GeometryOf(g);
    const GraphAxis& L = g->labelAxis;
    const std::int32_t E = static_cast<std::int32_t>(geo.extent);
    const std::int32_t S = E / (last - first + 1);
    // G is the part of slot S that bars fill and F what stays free, split evenly on both sides.
    // For S = 1000, gutter 20 and three series, G is 800 and W 266. Without overlap F is 202; with
    // an overlap of 50 the step is 133 and F becomes 468.
    const std::int32_t G = (100 - g->gutter) * S / 100;
    std::int32_t W = 0, step = 0, F = 0;
    if (g->stacked) {
        W = G;
        F = S - G;
    } else {
        W = G / (g->seriesCount - 1);
        step = g->overlapped ? (100 - g->overlap) * W / 100 : W;
        F = S - (step * (g->seriesCount - 2) + W);
    }
    // Depth of the 3D faces: 0.4 of the bar width across and 0.7 up, rounded and held to 1000
    // units so that wide bars do not grow huge sides.
    std::int32_t across = (W * 4 + 5) / 10, up = (W * 7 + 5) / 10;
    if (across > 999) across = 1000;
    if (up > 999) up = 1000;
    GraphSeries* s = GraphSeriesOf(g);
    const bool reversed = L.reversed != 0;
    for (std::int32_t i = first; i <= last; ++i) {
        if (GraphBreak()) return;
        // Position i moves along the axis while the row is read from the other end: with rows 1 to
        // 4 shown, position 1 takes row 4 on a reversed axis.
        const std::int32_t row = reversed ? last - (i - first) : i;
        // For stacks this is a plot position, not a data value: each bar begins where the one
        // before ended. Heights are signed, so a negative value turns the stack back.
        double running = geo.base;
        for (std::int32_t n = 1; n < g->seriesCount; ++n) {
            const std::int32_t k = reversed ? g->seriesCount - n : n;
            std::int32_t x = static_cast<std::int32_t>(geo.start) + F / 2 +
                             RoundToInt((i - L.min) / (L.max - L.min + 1) * E);
            // In either direction the nth bar painted stands at place n - 1, so painting runs
            // along the axis and a bar covers the 3D side of the one before it where they meet.
            if (!g->stacked) x += (reversed ? g->seriesCount - k - 1 : k - 1) * step;
            const std::int32_t base =
                g->stacked ? static_cast<std::int32_t>(running) : static_cast<std::int32_t>(geo.base);
            const std::int32_t h = ValueHeight(g, geo, PlotCell(g, row, k));
            const std::int32_t top = base + h;
            if (g->stacked) running = top;
            if (g->show3D) {
                // The upper face sits on the higher edge, which for a negative bar is its base and
                // not its top.
                const std::int32_t edge = h >= 0 ? top : base;
                PenStyle border = s[k].borderPen;
                DrawSetPen(w, &border);
                PlotSolidFill(w, 0x808080);
                PlotPolygon(w, g,
                            {PlotSwap(g, {x, edge}), PlotSwap(g, {x + W, edge}),
                             PlotSwap(g, {x + W + across, edge + up}), PlotSwap(g, {x + across, edge + up})});
                // The side face is darker than the upper one and follows the bar from base to top,
                // whichever of them is higher.
                PlotSolidFill(w, 0x404040);
                PlotPolygon(
                    w, g,
                    {PlotSwap(g, {x + W, base}), PlotSwap(g, {x + W, top}),
                     PlotSwap(g, {x + W + across, top + up}), PlotSwap(g, {x + W + across, base + up})});
            }
            PenStyle border = s[k].borderPen;
            BrushStyle brush = s[k].brush;
            DrawSetPen(w, &border);
            DrawSetBrush(w, &brush);
            PlotRect(w, g, PlotSwap(g, {x, base}), PlotSwap(g, {x + W, top}));
        }
    }
}

// Takes points that are not swapped yet and swaps them itself. Drop lines use the series' line pen
// and run to the given base, which in a stack is the point below. Areas get no symbol.
void PointMarks(PwlWindow* w, GraphRec* g, GraphSeries* s, IntPoint p, IntPoint base, bool area) {
    if (g->dropLines) {
        PenStyle pen = s->linePen;
        DrawSetPen(w, &pen);
        PlotLine(w, g, PlotSwap(g, p), PlotSwap(g, base));
    }
    if (!area) {
        const IntPoint at = PlotSwap(g, p);
        DrawSymbolAtMapPoint(w, &at, &g->xform, &s->symbol, 0);
    }
}

// Draws one piece of an area between two neighbouring categories, in flat graphs as well; only the
// extra faces depend on show3D. These come first, so that the front covers them where they
// overlap.
void Draw3DSegment(PwlWindow* w, GraphRec* g, GraphSeries* s, IntPoint prev, IntPoint prevBase, IntPoint p,
                   IntPoint base, std::int32_t index) {
    if (g->show3D) {
        const GraphGeometry geo = GeometryOf(g);
        // The depth comes from the room per series, or per row when rotated: a tenth of it in x
        // and a fifth in y, rounded. For u = 1000 that is 100 and 200.
        const std::int32_t u = static_cast<std::int32_t>(geo.extent) /
                               std::max<std::int32_t>(1, g->rotated ? g->rowCount : g->seriesCount);
        std::int32_t dx = (2 * u + 5) / 20, dy = (4 * u + 5) / 20;
        // PlotSwap will exchange the two again, so after it the depth still leans 100 across and
        // 200 up on the target.
        if (g->rotated) std::swap(dx, dy);
        // Areas side by side in depth: the last series stays in front and each earlier one moves
        // back a step. With a seriesCount of 4, series 1 moves by two steps and series 3 by none.
        // The points are copies, so the caller's own points stay where they were.
        if (!g->stacked) {
            const std::int32_t k = g->seriesCount - index - 1;
            for (IntPoint* q : {&prev, &prevBase, &p, &base}) q->x += k * dx, q->y += k * dy;
        }
        PlotNoPen(w);
        PlotSolidFill(w, 0x808080);
        PlotPolygon(w, g,
                    {PlotSwap(g, prev), PlotSwap(g, p), PlotSwap(g, {p.x + dx, p.y + dy}),
                     PlotSwap(g, {prev.x + dx, prev.y + dy})});
        // Where the line runs below its base the base shows its own face.
        const double a = prev.y - prevBase.y, b = p.y - base.y;
        if (a < 0 || b < 0) {
            IntPoint from = prevBase, to = base;
            if (a < 0 && b >= 0 && a != b) {
                // The part of the way at which the line crosses its base. Heights of -30 and 10
                // give t = 0.75, so the face covers the first three quarters; 10 and -30 give 0.25
                // and it covers the rest. When both ends lie below, the whole base shows.
                const double t = a / (a - b);
                to = {prevBase.x + RoundToInt(t * (base.x - prevBase.x)),
                      prevBase.y + RoundToInt(t * (base.y - prevBase.y))};
            } else if (b < 0 && a >= 0 && a != b) {
                const double t = a / (a - b);
                from = {prevBase.x + RoundToInt(t * (base.x - prevBase.x)),
                        prevBase.y + RoundToInt(t * (base.y - prevBase.y))};
            }
            PlotSolidFill(w, 0x404040);
            PlotPolygon(w, g,
                        {PlotSwap(g, from), PlotSwap(g, to), PlotSwap(g, {to.x + dx, to.y + dy}),
                         PlotSwap(g, {from.x + dx, from.y + dy})});
        }
        // The closing face at the later end. It is drawn for each segment because nothing here
        // tells whether another follows; a following segment is painted over it.
        PlotSolidFill(w, 0xC0C0C0);
        PlotPolygon(w, g,
                    {PlotSwap(g, base), PlotSwap(g, p), PlotSwap(g, {p.x + dx, p.y + dy}),
                     PlotSwap(g, {base.x + dx, base.y + dy})});
    }
    // The front is filled without an outline and the border drawn along the data line alone. An
    // outline round each piece would leave an upright line at each category.
    PlotNoPen(w);
    BrushStyle brush = s->brush;
    DrawSetBrush(w, &brush);
    PlotPolygon(w, g, {PlotSwap(g, prevBase), PlotSwap(g, prev), PlotSwap(g, p), PlotSwap(g, base)});
    PenStyle border = s->borderPen;
    DrawSetPen(w, &border);
    PlotLine(w, g, PlotSwap(g, prev), PlotSwap(g, p));
}

// Walks the categories and keeps the last point of each series, so a segment is drawn when its
// second end is reached. Points are spread from one end of the label axis to the other, without
// the half slot bars have at each side.
void DrawLinesOrAreas(PwlWindow* w, GraphRec* g, bool area) {
    if (g->seriesCount < 2 || g->rowCount <= 0) return;
    std::int32_t first = 0, last = 0;
    Categories(g, &first, &last);
    if (last < first) return;
    const GraphGeometry geo = GeometryOf(g);
    const GraphAxis& L = g->labelAxis;
    GraphSeries* s = GraphSeriesOf(g);
    // Where a series stood at the category before, with the base under it. Until has is set there
    // is nothing to join up with, so the first category draws no segment.
    struct Previous {
        bool has = false;
        IntPoint point{}, base{};
    };
    std::vector<Previous> prev(static_cast<std::size_t>(g->seriesCount));
    const bool reversed = L.reversed != 0;
    const double span = L.max - L.min;
    for (std::int32_t i = first; i <= last; ++i) {
        if (GraphBreak()) return;
        const std::int32_t row = reversed ? last - (i - first) : i;
        const std::int32_t x = static_cast<std::int32_t>(geo.start) +
                               (GraphTiny(span) ? 0 : RoundToInt((i - L.min) / span * geo.extent));
        // Stacked values are added up in data units and converted as a total, so the rounding of
        // single heights does not build up. The base of each series is then the point of the one
        // below.
        double running = 0;
        IntPoint below{x, static_cast<std::int32_t>(geo.base)};
        for (std::int32_t j = 1; j < g->seriesCount; ++j) {
            const double v = PlotCell(g, row, j);
            running += v;
            const IntPoint p{
                x, static_cast<std::int32_t>(geo.base) + ValueHeight(g, geo, g->stacked ? running : v)};
            const IntPoint base = g->stacked ? below : IntPoint{x, static_cast<std::int32_t>(geo.base)};
            Previous& q = prev[static_cast<std::size_t>(j)];
            if (q.has) {
                if (area) {
                    Draw3DSegment(w, g, &s[j], q.point, q.base, p, base, j);
                } else {
                    PenStyle pen = s[j].linePen;
                    DrawSetPen(w, &pen);
                    PlotLine(w, g, PlotSwap(g, q.point), PlotSwap(g, p));
                }
                // The marks of a point wait until the segment leaving it is drawn; done earlier,
                // that segment would run across the symbol.
                PointMarks(w, g, &s[j], q.point, q.base, area);
            }
            q.has = true;
            q.point = p;
            q.base = base;
            // No segment leaves the last category, so its points get their marks here. This also
            // covers a graph with one category.
            if (i == last) PointMarks(w, g, &s[j], p, base, area);
            below = p;
        }
    }
}

// Column 1 holds the x values and the columns from 2 on the y values, hence the minimum of 3.
// Points get symbols and drop lines but are not joined.
void DrawXY(PwlWindow* w, GraphRec* g) {
    if (g->seriesCount < 3 || g->rowCount <= 0) return;
    const GraphGeometry geo = GeometryOf(g);
    const GraphAxis& L = g->labelAxis;
    const GraphAxis& V = g->valueAxis;
    GraphSeries* s = GraphSeriesOf(g);
    const double span = L.max - L.min;
    for (std::int32_t n = 1; n <= g->rowCount; ++n) {
        if (GraphBreak()) return;
        const std::int32_t row = L.reversed ? g->rowCount + 1 - n : n;
        const double xv = PlotCell(g, row, 1);
        if (xv < L.min || xv > L.max) continue;
        const std::int32_t x = static_cast<std::int32_t>(geo.start) +
                               (GraphTiny(span) ? 0 : RoundToInt((xv - L.min) / span * geo.extent));
        double running = 0;
        IntPoint below{x, static_cast<std::int32_t>(geo.base)};
        for (std::int32_t j = 2; j < g->seriesCount; ++j) {
            const double v = PlotCell(g, row, j);
            running += v;
            const double shown = g->stacked ? running : v;
            // A point outside the value range is left out, yet its value stays in the running
            // total. Values 60, 50 and -20 on a range of 0 to 100 give totals 60, 110 and 90: the
            // second is skipped, and the third rests on the point at 60.
            if (shown < V.min || shown > V.max) continue;
            const IntPoint p{x, static_cast<std::int32_t>(geo.base) + ValueHeight(g, geo, shown)};
            const IntPoint base = g->stacked ? below : IntPoint{x, static_cast<std::int32_t>(geo.base)};
            PointMarks(w, g, &s[j], p, base, false);
            below = p;
        }
    }
}

// Fits a circle into the plot rectangle after setting room aside for the labels, then lays one
// wedge per row of series 1 clockwise. The label axis has no line here; it lends its font, pen and
// tick and label settings.
void DrawPie(PwlWindow* w, GraphRec* g, const GraphResolution* res) {
    if (g->seriesCount < 2 || g->rowCount <= 0) return;
    if (!GraphEnsureWedges(g)) return;
    GraphWedge* wedges = GraphWedgesOf(g);
    // The number of wedge records comes from the size of the handle. Rows beyond it share the last
    // record, so the index stays inside the block.
    const std::int32_t wedgeCount = static_cast<std::int32_t>(GetHandleSize(&g->wedges) / sizeof(GraphWedge));
    FontStyle f = g->labelAxis.labels.font;
    FontSelect(w, &f);
    std::int32_t lineHeight = 0;
    const std::int32_t ascent = PlotAscent(w, g, &lineHeight);
    // Room on each side for a label plus its distance of 960 from the rim. It is set aside even
    // when labels are turned off; if nothing remains, no pie is drawn.
    const std::int32_t side = GraphPlotX(g, g->labelAxis.labelExtent) + 960, cap = lineHeight + 960;
    double l = g->plotLeft + side, r = g->plotRight - side, b = g->plotBottom + cap, t = g->plotTop - cap;
    if (r <= l || t <= b) return;
    // Round on the target: compare the sides in inches.
    const double dw = XformDataDistXToView(static_cast<std::int32_t>(r - l), &g->xform) /
                      std::max<double>(1, res->horizontal);
    const double dh = XformDataDistYToView(static_cast<std::int32_t>(t - b), &g->xform) /
                      std::max<double>(1, res->vertical);
    if (dw <= 0 || dh <= 0) return;
    if (dw > dh) {
        // Narrows the longer side to match the shorter in inches. A width of 9000 units that shows
        // as 6 inches against a height of 4 keeps 6000, so 1500 go on the left and 1500 on the
        // right.
        const double keep = (r - l) * dh / dw, cut = (r - l - keep) / 2;
        l += cut, r -= cut;
    } else if (dh > dw) {
        const double keep = (t - b) * dw / dh, cut = (t - b - keep) / 2;
        b += cut, t -= cut;
    }
    if (r - l < 1 || t - b < 1) return;
    const double cx = (l + r) / 2, cy = (b + t) / 2, rx = (r - l) / 2, ry = (t - b) / 2;
    // Starts at the top and turns clockwise by the graph's angle: 0 begins at twelve o'clock, 90
    // at three.
    double a0 = kPi / 2 - g->angle * kPi / 180;
    const GraphSeries* s = GraphSeriesOf(g);
    const double total = s[1].absSum;
    if (GraphTiny(total)) return;
    for (std::int32_t row = 1; row <= g->rowCount; ++row) {
        if (GraphBreak()) return;
        const double v = PlotCell(g, row, 1);
        if (std::fabs(v) < kGraphTiny) continue;
        // Shares go by size without sign, and the sweep is negative because the pie runs
        // clockwise. A value of -25 in a total of 100 takes a quarter turn. Values near zero are
        // skipped before this and leave the angle alone.
        const double sweep = -std::fabs(v) / total * 2 * kPi;
        // The middle direction of the wedge. The shift of an exploded wedge, its label line and
        // its label all follow it.
        const double m = a0 + sweep / 2;
        const GraphWedge& wedge = wedges[std::min(row, wedgeCount) - 1];
        const std::int32_t ox = RoundToInt(wedge.explode * std::cos(m)),
                           oy = RoundToInt(wedge.explode * std::sin(m));
        const double ccx = cx + ox, ccy = cy + oy;
        IntRect box{RoundToInt(ccx - rx), RoundToInt(ccy - ry), RoundToInt(ccx + rx), RoundToInt(ccy + ry)};
        const IntPoint start{RoundToInt(ccx + rx * std::cos(a0)), RoundToInt(ccy + ry * std::sin(a0))};
        const IntPoint end{RoundToInt(ccx + rx * std::cos(a0 + sweep)),
                           RoundToInt(ccy + ry * std::sin(a0 + sweep))};
        PenStyle border = wedge.borderPen;
        BrushStyle brush = wedge.brush;
        DrawSetPen(w, &border);
        DrawSetBrush(w, &brush);
        // The window layer's wedges run anticlockwise: from the end back to the start.
        DrawArcSegmentMapped(w, &box, &end, &start, &g->xform, 0);
        if (g->labelAxis.majorTick != kTickNone) {
            PenStyle pen = g->labelAxis.linePen;
            DrawSetPen(w, &pen);
            // The line runs from the rim to 720 units outside it, leaving 240 before the label's
            // anchor.
            PlotLine(
                w, g, {RoundToInt(ccx + rx * std::cos(m)), RoundToInt(ccy + ry * std::sin(m))},
                {RoundToInt(ccx + (rx + 720) * std::cos(m)), RoundToInt(ccy + (ry + 720) * std::sin(m))});
        }
        if (g->labelAxis.labelPosition != kLabelsNone) {
            char text[80];
            GraphAxisLabelText(g, text, sizeof text, row, 1);
            FontSelect(w, &f);
            const std::int32_t W =
                GraphPlotX(g, DrawTextWidth(w, text, static_cast<std::int32_t>(std::strlen(text))));
            const std::int32_t H = lineHeight;
            // The label slides sideways with the direction: at three o'clock it begins at the
            // anchor, at nine it ends there, at the top and bottom it is centred. No label reaches
            // back over the pie this way.
            const std::int32_t x =
                RoundToInt(ccx + (rx + 960) * std::cos(m)) - W / 2 + RoundToInt(W * std::cos(m) / 2);
            // The same upright: above the pie the text's bottom edge is at the anchor, below the
            // pie its top edge, at the sides its middle.
            const std::int32_t y =
                RoundToInt(ccy + (ry + 960) * std::sin(m)) + RoundToInt(H * std::sin(m) / 2) + H / 2 - ascent;
            PlotTextAt(w, g, {x, y}, text);
        }
        a0 += sweep;
    }
}

// Falls back to 96 when the device reports no resolution, and uses one figure for both directions.
GraphResolution ScreenResolution() {
    const std::int16_t ppi =
        static_cast<std::int16_t>(PenDeviceResolution() > 0 ? PenDeviceResolution() : 96);
    return GraphResolution{ppi, ppi};
}

}  // namespace

// Null or empty text draws nothing. Level text starts at the block's left edge with its top at y2,
// so any centring must already be in the block's rectangle; vertical text is placed at the middle
// of its width instead.
void GraphDrawTextBlock(const GraphTextBlock* block, PwlWindow* window, GraphRec* g, const char* text) {
    if (!text || !*text) return;
    FontStyle f = block->font;
    FontSelect(window, &f);
    const std::int32_t ascent = PlotAscent(window, g, nullptr);
    if (!block->vertical) {
        PlotTextAt(window, g, {block->x1, block->y2 - ascent}, text);
    } else {
        const IntPoint at{(block->x1 + block->x2) / 2, block->y2 - ascent};
        DrawGraphTextAt(window, &at, &g->xform, text, 0, 255);
    }
}

// Needs plot coordinates that GraphLayout or GraphSetPlotRect has filled in; a plot without width
// or height draws nothing, not even the title. Axes come first so that the data covers the grid
// lines, and the title comes last.
void GraphDrawBuiltIn(PwlWindow* window, GraphRec* g, const GraphResolution* resolution) {
    PwlDrawContext dc{};
    pwl_dctx_init(&dc);
    pwl_dctx_set(window, &dc);
    pwl_dctx_set_back_color(window, static_cast<PwlColor>(g->background & 0xFFFFFF));
    if (g->plotLeft == g->plotRight || g->plotBottom == g->plotTop) return;
    if (g->type != kGraphPie) {
        if (GraphBreak()) return;
        DrawAxis(window, g, &g->labelAxis);
        if (GraphBreak()) return;
        DrawAxis(window, g, &g->valueAxis);
    }
    switch (g->type) {
        case kGraphArea:
            DrawLinesOrAreas(window, g, true);
            break;
        case kGraphBar:
            DrawBars(window, g);
            break;
        case kGraphLine:
            DrawLinesOrAreas(window, g, false);
            break;
        case kGraphPie:
            DrawPie(window, g, resolution);
            break;
        case kGraphXY:
            DrawXY(window, g);
            break;
        default:
            break;
    }
    GraphDrawTextBlock(&g->titleBlock, window, g, g->title);
}

// Lays the graph out again for the present client area on each paint, so a resized window needs no
// other step. The background is filled before; a window without a record passes -1 as its colour.
void GraphPaintBuiltIn(GraphRec* g, PwlWindow* window) {
    PwlRect client{};
    WinGetClientRect(window, &client);
    WindowRec* r = WinGetRecord(window);
    const std::int32_t background = r ? r->background : -1;
    WinFillRectSolid(window, &client, SysColourResolve(background));
    GraphLayout(window, g, &client, 1);
    const GraphResolution res = ScreenResolution();
    GraphDrawBuiltInClipped(window, g, &res, &client);
}

// Clips to the rectangle while drawing and then sets a null clip rather than an earlier one, so a
// caller that had its own clip must set it again.
void GraphDrawBuiltInClipped(PwlWindow* window, GraphRec* g, const GraphResolution* resolution,
                             const PwlRect* rect) {
    CursorBeginWait();
    pwl_win_set_clip(window, rect);
    GraphDrawBuiltIn(window, g, resolution);
    pwl_win_set_clip(window, nullptr);
}

// Draws into a frame without touching the layout the graph has for its own window: the plot
// rectangle is set in the copy alone. Without a clip the frame itself limits the drawing.
void GraphDrawBuiltInInFrame(GraphRec* g, double scale, const PwlRect* frame, const PwlRect* clip,
                             PwlWindow* window) {
    // A copy takes the frame's layout; it shares the data and frees nothing.
    GraphRec copy = *g;
    GraphSetPlotRect(window, &copy, frame, scale);
    GraphResolution res = ScreenResolution();
    GraphDrawBuiltInClipped(window, &copy, &res, clip ? clip : frame);
    // Wedges made while drawing the copy belong to the graph.
    if (copy.wedges && !g->wedges) g->wedges = copy.wedges;
}

void GraphRenderBuiltInCopy(GraphRec* g, const void*, PwlWindow* window, const PwlRect* rect) {
    GraphDrawBuiltInInFrame(g, 1, rect, rect, window);
}
