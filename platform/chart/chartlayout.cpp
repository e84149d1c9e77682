// Laying out an engine graph for a destination: titles, legend, plot area,
// value and group axes with nice-number ticks and grid lines, and the data
// items of each chart type (bars flat and with depth, lines, areas, pies,
// scatter points and bubbles), each an item with its object id, series and
// group, in engine coordinates.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/chart/chartint.h"

namespace {

// ChartLayout rebuilds a graph's item list from its data, looks and moved places, in a square of
// kChartVirtual units that is stretched onto the destination. Titles, footnote and legend each cut
// their room off the free area. LayoutAxes then fixes the plot and its scales, and the layout of
// the chart type adds the data items through ChartBuilder. Items are drawn in the order they are
// added, so later ones cover earlier ones. Because the square is stretched, lengths that must look
// equal both ways are converted between x and y units with devW and devH.
constexpr double kChartPi = 3.14159265358979323846;
// In engine units: kMargin is the free edge round the chart, kGap the space between neighbouring
// parts.
constexpr std::int32_t kMargin = 300, kGap = 150;
constexpr std::uint32_t kAxisGrey = 0x808080, kGridGrey = 0xD0D0D0, kTextBlack = 0x000000;

// Below 1 the factor scales each channel towards black, above 1 it moves it towards white by the
// part over 1. A channel of 100 becomes 60 with 0.6 and 154 with 1.35.
std::uint32_t Shade(std::uint32_t c, double f) {
    auto ch = [&](int shift) {
        double v = ((c >> shift) & 0xFF) * f;
        if (f > 1) v = ((c >> shift) & 0xFF) + (255 - ((c >> shift) & 0xFF)) * (f - 1);
        // The clamp keeps a channel within its 8 bits, so it cannot spill into the next one.
        return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)) << shift;
    };
    return ch(16) | ch(8) | ch(0);
}

// Clamped first, because a double outside the 32-bit range has no defined conversion.
std::int32_t Round(double v) {
    return static_cast<std::int32_t>(std::lround(std::clamp(v, -2.0e9, 2.0e9)));
}

// Ten digits hide the noise of binary fractions and trailing zeros: 0.30000000000000004 prints as
// 0.3. Anything under 1e-12 prints as 0.
std::string NumberText(double v) {
    if (std::fabs(v) < 1e-12) v = 0;
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// Text sizes in engine units, measured through the port at the destination's size.
struct ChartMeasure {
    // Borrowed, so the environment must outlive the measure.
    const ChartEnv* env;
    double devW, devH;
    explicit ChartMeasure(const ChartEnv* e) : env(e) {
        // At least 1 in both directions, since the sizes are divisors below and an empty
        // destination would give 0.
        devW = std::max(1, e->dest.right - e->dest.left);
        devH = std::max(1, e->dest.bottom - e->dest.top);
    }
    // At least one pixel, so small text in a small destination still has a font size.
    std::int32_t DevicePixels(std::int32_t engineHeight) const {
        return std::max(1, Round(engineHeight * devH / kChartVirtual));
    }
    // Measures at the pixel size the text will have, then turns the pixels back into engine x
    // units. Height follows devH and width follows devW, so the same text takes more units in a
    // narrow destination.
    std::int32_t Width(const std::string& text, std::int32_t height, std::int16_t bold) const {
        if (text.empty()) return 0;
        ChartFont f{};
        std::snprintf(f.face, sizeof f.face, "%s", "Sans");
        f.height = DevicePixels(height);
        f.bold = bold;
        std::int32_t w = 0, h = 0;
        if (env->hasPort && env->port.measure) {
            env->port.measure(env->port.context, text.c_str(), &f, &w, &h);
        } else {
            // Without a port, a character counts as 0.55 of the height: 10 bytes at 20 pixels make
            // 110 pixels.
            w = Round(0.55 * f.height * static_cast<double>(text.size()));
        }
        return Round(w * kChartVirtual / devW);
    }
};

// Appends items to the graph and fills in their box, colours and text. The layout functions share
// one builder, and with it one scale for text and lines.
struct ChartBuilder {
    ChartGraph* g;
    ChartMeasure m;
    // In pixels; ChartLayout sets it from the destination's height.
    std::int32_t lineWidth;

    // The reference holds only until the next Add, because the vector may move its items when it
    // grows.
    ChartItem& Add(std::int16_t obj, std::int16_t series, std::int16_t group, ChartShape shape) {
        g->items.emplace_back();
        ChartItem& it = g->items.back();
        it.objectId = obj;
        it.series = series;
        it.group = group;
        it.shape = shape;
        // Series and group go into ref as well as into the item itself.
        it.ref.series = series;
        it.ref.group = group;
        return it;
    }
    // The smallest box round the points. An item without points keeps its zero box.
    static void Bound(ChartItem& it) {
        if (it.points.empty()) return;
        ChartRect b{it.points[0].x, it.points[0].y, it.points[0].x, it.points[0].y};
        for (const ChartPoint& p : it.points) {
            b.left = std::min(b.left, p.x), b.top = std::min(b.top, p.y);
            b.right = std::max(b.right, p.x), b.bottom = std::max(b.bottom, p.y);
        }
        it.box = b;
    }
    ChartItem& Polygon(std::int16_t obj, std::int16_t s, std::int16_t grp, std::vector<ChartPoint> pts,
                       std::uint32_t fill, std::uint32_t line, std::int16_t lineStyle = 1) {
        ChartItem& it = Add(obj, s, grp, ChartShape::kPolygon);
        it.points = std::move(pts);
        it.fill = fill;
        it.line = line;
        it.lineStyle = lineStyle;
        Bound(it);
        return it;
    }
    // The edges may come in either order, so callers can pass a bar that runs backwards. The
    // corners go clockwise from the top left.
    ChartItem& Box(std::int16_t obj, std::int16_t s, std::int16_t grp, double l, double t, double r, double b,
                   std::uint32_t fill, std::uint32_t line, std::int16_t lineStyle = 1) {
        if (r < l) std::swap(l, r);
        if (b < t) std::swap(t, b);
        const std::int32_t L = Round(l), T = Round(t), R = Round(r), B = Round(b);
        return Polygon(obj, s, grp, {{L, T}, {R, T}, {R, B}, {L, B}}, fill, line, lineStyle);
    }
    ChartItem& Line(std::int16_t obj, std::int16_t s, std::int16_t grp, std::vector<ChartPoint> pts,
                    std::uint32_t colour, std::int16_t width, std::int16_t style = 1) {
        ChartItem& it = Add(obj, s, grp, ChartShape::kPolyline);
        it.points = std::move(pts);
        it.line = colour;
        it.lineWidth = width;
        it.lineStyle = style;
        it.filled = 0;
        Bound(it);
        return it;
    }
    // A text with its top at y; align 0 left of x, 1 centred on x, 2 ending at x.
    ChartItem* Text(std::int16_t obj, std::int16_t s, std::int16_t grp, const std::string& text, double x,
                    double y, int align, const ChartTextLook& look) {
        // Null means that nothing was added. ChartLayout uses this to decide whether a title takes
        // up room.
        if (text.empty() || !look.shown) return nullptr;
        const std::int32_t w = m.Width(text, look.height, look.bold);
        // For x = 1000 and a width of 200, the left edge is 1000, 900 or 800 for align 0, 1 or 2.
        double left = align == 0 ? x : align == 1 ? x - w / 2.0 : x - w;
        ChartItem& it = Add(obj, s, grp, ChartShape::kText);
        it.text = text;
        it.textHeight = look.height;
        it.bold = look.bold;
        it.line = look.colour;
        it.filled = 0;
        it.box = ChartRect{Round(left), Round(y), Round(left + w), Round(y + look.height)};
        return &it;
    }
    // A text item the user placed: its box, the text as high as the box.
    ChartItem* PlacedText(std::int16_t obj, const std::string& text, const ChartRect& box,
                          const ChartTextLook& look) {
        if (text.empty() || !look.shown) return nullptr;
        ChartItem& it = Add(obj, -1, -1, ChartShape::kText);
        it.text = text;
        // The height of the look is ignored in favour of the box, with 60 units as the least.
        it.textHeight = std::max(60, (box.bottom - box.top));
        it.bold = look.bold;
        it.line = look.colour;
        it.filled = 0;
        const std::int32_t w = m.Width(text, it.textHeight, look.bold);
        // The text is centred on the box but keeps its own width: in a box from 1000 to 2000, a
        // text 1400 wide runs from 800 to 2200.
        const std::int32_t cx = (box.left + box.right) / 2;
        it.box = ChartRect{cx - w / 2, box.top, cx - w / 2 + w, box.bottom};
        return &it;
    }
};

// Leaves the rectangle alone when the user has not moved the item.
bool Placed(const ChartGraph& g, int obj, ChartRect* r) {
    auto it = g.places.find(obj);
    if (it == g.places.end()) return false;
    *r = it->second;
    return true;
}

bool IsHorizontalBar(const ChartGraph& g) {
    return g.type == 0 && g.subtype >= 3 && g.subtype <= 5;
}
bool IsThreeDBar(const ChartGraph& g) {
    return g.type == 0 && g.subtype >= 13 && g.subtype <= 15;
}
// Percent charts are not counted here, so code that piles series up for both has to ask IsPercent
// too.
bool IsStacked(const ChartGraph& g) {
    if (g.type == 0) return g.subtype == 1 || g.subtype == 4 || g.subtype == 14;
    return (g.type == 1 || g.type == 2) && g.subtype == 1;
}
bool IsPercent(const ChartGraph& g) {
    if (g.type == 0) return g.subtype == 2 || g.subtype == 5 || g.subtype == 15;
    return g.type == 2 && g.subtype == 2;
}

// A series' share of its group, in per cent of the group's absolute total.
double Percent(const ChartGraph& g, int s, int grp) {
    double total = 0;
    // Absolute values keep opposite signs from cancelling: 30 and -10 become 75 and -25 per cent.
    for (int k = 0; k < g.series; ++k) total += std::fabs(ChartValue(g, k, grp));
    // A group of zeros gives 0 instead of a division by zero.
    return total > 0 ? ChartValue(g, s, grp) / total * 100 : 0;
}

// The number that is plotted. DataRange, bars and areas must all take it from here, or the data
// would not fit the axis.
double Shown(const ChartGraph& g, int s, int grp) {
    return IsPercent(g) ? Percent(g, s, grp) : ChartValue(g, s, grp);
}

// The value range the data needs.
void DataRange(const ChartGraph& g, double* lo, double* hi) {
    *lo = 0;
    *hi = 0;
    // The first value sets both ends, so the range does not depend on their starting values. The
    // closing lines still bring zero in, for line charts as well.
    bool first = true;
    auto take = [&](double v) {
        if (first) *lo = *hi = v, first = false;
        *lo = std::min(*lo, v);
        *hi = std::max(*hi, v);
    };
    // Positive and negative values pile up apart: 5, -2 and 3 need the range -2..8. The running
    // sums of lines and areas mix the signs, but they stay within these two ends.
    if (IsStacked(g) || IsPercent(g)) {
        for (int grp = 0; grp < g.groups; ++grp) {
            double up = 0, down = 0;
            for (int s = 0; s < g.series; ++s) {
                const double v = Shown(g, s, grp);
                (v >= 0 ? up : down) += v;
            }
            take(up);
            take(down);
        }
    } else {
        for (int s = 0; s < g.series; ++s)
            for (int grp = 0; grp < g.groups; ++grp) take(Shown(g, s, grp));
    }
    // Bars and areas stand on zero.
    *lo = std::min(*lo, 0.0);
    *hi = std::max(*hi, 0.0);
}

// A value range and the distance between its ticks.
struct ChartAxis {
    double min = 0, max = 1, step = 1;
    // Not clamped: values outside the axis give less than 0 or more than 1, which LayoutScatter
    // uses to drop points. An axis without length gives 0.
    double Fraction(double v) const { return max > min ? (v - min) / (max - min) : 0; }
};

// An automatic scale widens the data range to round ends. A fixed one keeps the user's ends
// exactly and takes only the step from ChartNiceScale, so 3..47 gets ticks at 3, 13, 23, 33 and
// 43.
ChartAxis ScaleOf(const ChartGraph& g, double lo, double hi, bool automatic) {
    ChartAxis a;
    if (automatic) {
        ChartNiceScale(lo, hi, 5, &a.min, &a.max, &a.step);
    } else {
        double mn = 0, mx = 0;
        ChartNiceScale(g.scaleMin, g.scaleMax, 5, &mn, &mx, &a.step);
        // The two ends are set one at a time and may be the wrong way round.
        a.min = std::min(g.scaleMin, g.scaleMax);
        a.max = std::max(g.scaleMin, g.scaleMax);
        // Equal ends get a length of 1, so the axis can place values.
        if (a.max <= a.min) a.max = a.min + 1;
    }
    return a;
}

// Points have a size: an automatic scatter axis whose data reach an end
// (other than zero) gets one step more there, so no point sits on the frame.
ChartAxis RoomyScale(ChartAxis a, double lo, double hi) {
    // "Reaching" an end means lying within a fiftieth of a step of it.
    const double near = a.step * 0.02;
    if (a.step <= 0) return a;
    // Data of 10..40 on an axis of 10..40 with step 10 end up on 0..50. An end at 0 stays, so such
    // an axis still starts at zero.
    if (lo - a.min < near && a.min != 0) a.min -= a.step;
    if (a.max - hi < near && a.max != 0) a.max += a.step;
    return a;
}

// The tick values from min upwards, used for labels and grid lines alike so that the two agree.
std::vector<double> Ticks(const ChartAxis& a) {
    std::vector<double> t;
    if (a.step <= 0) return t;
    // The limit bounds labels and grid lines when a step is tiny against its range.
    for (int i = 0; i <= 200; ++i) {
        // Multiplied instead of added up, so rounding errors do not grow from tick to tick.
        const double v = a.min + i * a.step;
        // The slack keeps the last tick when rounding puts it a hair past the end.
        if (v > a.max + a.step * 1e-6) break;
        // Rounding leftovers near zero become 0, so the label reads 0.
        t.push_back(std::fabs(v) < a.step * 1e-9 ? 0 : v);
    }
    return t;
}

// The plot between the axes, laid out by LayoutAxes.
struct ChartPlot {
    // The edges of the plot in engine units. LayoutAxes receives the free area in them and narrows
    // it.
    double left, top, right, bottom;
    ChartAxis value, across;  // across: the group axis of scatter charts
    bool horizontal = false;
    double depth = 0;  // 3D depth in engine units across (and up, scaled)
    // The length along which the groups follow one another: the height for horizontal bars,
    // otherwise the width.
    double Len() const { return horizontal ? bottom - top : right - left; }
};

// The value axis maps values along y (or x for horizontal bars).
double ValueAt(const ChartPlot& p, double v) {
    // The clamp stops bars and lines at the frame when a fixed scale is smaller than the data. On
    // an axis of 0..100 between bottom 5000 and top 1000, the value 25 lies at 4000.
    const double f = p.value.Fraction(std::clamp(v, p.value.min, p.value.max));
    // y grows downwards, so larger values are taken off the bottom.
    return p.horizontal ? p.left + f * (p.right - p.left) : p.bottom - f * (p.bottom - p.top);
}

// Turns the free area in p into the final plot and sets its scales, direction and depth, so it has
// to run before the data items are laid out. It also adds the frame, grid, labels and axis lines,
// which therefore lie beneath the data.
void LayoutAxes(ChartBuilder& b, ChartPlot* p) {
    ChartGraph& g = *b.g;
    const bool scatter = g.type == 5;
    p->horizontal = IsHorizontalBar(g);
    // In a scatter chart each series is one point, with x in group 0 and y in group 1. The range
    // comes straight from the points, so zero is not forced in as DataRange does.
    if (scatter) {
        double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
        for (int s = 0; s < g.series; ++s) {
            const double x = ChartValue(g, s, 0), y = ChartValue(g, s, 1);
            // The first point sets the ends, otherwise the starting zeros would count as data.
            if (s == 0) xlo = xhi = x, ylo = yhi = y;
            xlo = std::min(xlo, x), xhi = std::max(xhi, x), ylo = std::min(ylo, y), yhi = std::max(yhi, y);
        }
        // The x axis is automatic in all cases; scaleAuto and the fixed ends apply to y alone.
        p->across = RoomyScale(ScaleOf(g, xlo, xhi, true), xlo, xhi);
        p->value = ScaleOf(g, ylo, yhi, g.scaleAuto != 0);
        if (g.scaleAuto) p->value = RoomyScale(p->value, ylo, yhi);
    } else {
        double lo = 0, hi = 0;
        DataRange(g, &lo, &hi);
        p->value = ScaleOf(g, lo, hi, g.scaleAuto != 0 && !IsPercent(g));
        // With scaleAuto on, a percent chart gets the scale of its shares here, in place of the
        // one just set.
        if (IsPercent(g) && g.scaleAuto) p->value = ScaleOf(g, lo, hi, true);
    }
    const ChartTextLook labelLook = ChartLookOf(g, kChObjValueLabels);
    const ChartTextLook groupLook = ChartLookOf(g, kChObjGroupLabels);
    // The ticks depend on the scale and not on the plot's size, so their labels can be measured
    // before the edges are known.
    const std::vector<double> ticks = Ticks(p->value);
    std::int32_t valueWidth = 0;
    for (double t : ticks) valueWidth = std::max(valueWidth, b.m.Width(NumberText(t), labelLook.height, 0));
    // Gathered once, because the texts are needed twice: for the widest one now and for drawing
    // later.
    std::vector<std::string> groupTexts;
    if (scatter) {
        for (double t : Ticks(p->across)) groupTexts.push_back(NumberText(t));
    } else {
        for (int grp = 0; grp < g.groups; ++grp)
            groupTexts.push_back(g.groupLabels[static_cast<std::size_t>(grp)]);
    }
    std::int32_t groupWidth = 0;
    for (const std::string& t : groupTexts)
        groupWidth = std::max(groupWidth, b.m.Width(t, groupLook.height, 0));

    // Axis titles: the value title above the plot's left edge, the group title under it.
    ChartRect placed{};
    const ChartTextLook y1 = ChartLookOf(g, kChObjY1Title), gt = ChartLookOf(g, kChObjGroupTitle);
    const std::string y1Text = ChartTextOfObject(g, kChObjY1Title),
                      gText = ChartTextOfObject(g, kChObjGroupTitle);
    // A title laid out automatically takes its room off the plot. One the user placed takes none.
    if (!y1Text.empty() && y1.shown) {
        if (Placed(g, kChObjY1Title, &placed)) {
            b.PlacedText(kChObjY1Title, y1Text, placed, y1);
        } else {
            b.Text(kChObjY1Title, -1, -1, y1Text, p->left, p->top, 0, y1);
            // Moved after the text is added, which needs the old top.
            p->top += y1.height + kGap;
        }
    }
    if (!gText.empty() && gt.shown) {
        if (Placed(g, kChObjGroupTitle, &placed)) {
            b.PlacedText(kChObjGroupTitle, gText, placed, gt);
        } else {
            // Centred on the area as it is before room for the tick labels is taken off its left
            // side.
            b.Text(kChObjGroupTitle, -1, -1, gText, (p->left + p->right) / 2, p->bottom - gt.height, 1, gt);
            p->bottom -= gt.height + kGap;
        }
    }
    // Room for the tick labels: down the left and along the bottom.
    const std::int32_t leftWidth = p->horizontal ? groupWidth : valueWidth;
    // Horizontal bars swap the two: group labels stand on the left and value labels along the
    // bottom.
    const std::int32_t bottomHeight = p->horizontal ? labelLook.height : groupLook.height;
    p->left += leftWidth + kGap;
    p->bottom -= bottomHeight + kGap;
    // The last value label may reach past the plot's right edge.
    p->right -= (p->horizontal ? valueWidth : groupWidth) / 4;
    if (IsThreeDBar(g) || (g.type == 2 && g.depth)) {
        // Bars have one layer of depth, while areas have one for each series, one behind the
        // other.
        const int layers = IsThreeDBar(g) ? 1 : std::max(1, g.series);
        const double slot = (p->right - p->left) / std::max(1, g.groups);
        // Bar depth follows the width of a group, area depth that of the plot. A width of 10000
        // with 4 groups and angle 40 gives 2500 * 0.6 * 0.4 = 600 for bars and 400 a layer for
        // areas.
        double d =
            IsThreeDBar(g) ? slot * 0.6 * g.angle / 100.0 : (p->right - p->left) * 0.04 * g.angle / 40.0;
        // All layers together may take up at most 30 per cent of the width. Ten area layers of 400
        // would need 4000, so each shrinks to 300.
        d = std::min(d * layers, (p->right - p->left) * 0.3) / layers;
        p->depth = d;
        p->right -= d * layers;
        // devW / devH turns x units into y units of the same pixel length, so the slant is 45
        // degrees on the device.
        p->top += d * layers * b.m.devW / b.m.devH;
    }
    // A plot the user placed replaces the edges worked out so far. The scales and the depth stay.
    if (Placed(g, kChObjPlot, &placed)) {
        p->left = placed.left, p->top = placed.top, p->right = placed.right, p->bottom = placed.bottom;
    }
    // At least 200 units each way, so that crowding by titles and labels cannot turn the plot
    // inside out. The height grows upwards, away from the labels at the bottom.
    if (p->right - p->left < 200) p->right = p->left + 200;
    if (p->bottom - p->top < 200) p->top = p->bottom - 200;

    // The frame comes first, as its fill would hide the grid.
    b.Box(kChObjPlot, -1, -1, p->left, p->top, p->right, p->bottom, g.plotFill, kAxisGrey);
    // Value grid lines and labels.
    for (double t : ticks) {
        // One position serves both the grid line and its label, so they line up.
        const double at = ValueAt(*p, t);
        if (g.grid & 1) {
            if (p->horizontal)
                b.Line(kChObjValueGrid, -1, -1, {{Round(at), Round(p->top)}, {Round(at), Round(p->bottom)}},
                       kGridGrey, 1);
            else
                b.Line(kChObjValueGrid, -1, -1, {{Round(p->left), Round(at)}, {Round(p->right), Round(at)}},
                       kGridGrey, 1);
        }
        // Labels stand half a gap from the plot, centred under the tick or ending left of it.
        if (p->horizontal)
            b.Text(kChObjValueLabels, -1, -1, NumberText(t), at, p->bottom + kGap / 2, 1, labelLook);
        else
            b.Text(kChObjValueLabels, -1, -1, NumberText(t), p->left - kGap / 2, at - labelLook.height / 2.0,
                   2, labelLook);
    }
    // Group labels (every k-th when they do not fit side by side) and grid.
    if (scatter) {
        for (double t : Ticks(p->across)) {
            const double x = p->left + p->across.Fraction(t) * (p->right - p->left);
            if (g.grid & 2)
                b.Line(kChObjGroupGrid, -1, -1, {{Round(x), Round(p->top)}, {Round(x), Round(p->bottom)}},
                       kGridGrey, 1);
            // Scatter charts label the ticks of the x axis here, in the place of group names.
            b.Text(kChObjGroupLabels, -1, -1, NumberText(t), x, p->bottom + kGap / 2, 1, groupLook);
        }
    } else {
        // Each group gets an equal slot. LayoutBars and LayoutLines divide the plot in the same
        // way, which keeps labels under their data.
        const double slot = p->Len() / std::max(1, g.groups);
        // The room one label needs along the groups: its height when they run down the side,
        // otherwise the widest text and a gap.
        const double need = p->horizontal ? groupLook.height * 1.1 : groupWidth + kGap;
        // With slots of 500 and a need of 1200, every is 3 and the labels stand at groups 0, 3, 6
        // and so on.
        const int every = need > 0 && slot > 0 ? std::max(1, static_cast<int>(std::ceil(need / slot))) : 1;
        for (int grp = 0; grp < g.groups; ++grp) {
            const double start = (p->horizontal ? p->top : p->left) + grp * slot;
            // No line before the first group, where the plot's edge already is.
            if ((g.grid & 2) && grp > 0) {
                if (p->horizontal)
                    b.Line(kChObjGroupGrid, -1, -1,
                           {{Round(p->left), Round(start)}, {Round(p->right), Round(start)}}, kGridGrey, 1);
                else
                    b.Line(kChObjGroupGrid, -1, -1,
                           {{Round(start), Round(p->top)}, {Round(start), Round(p->bottom)}}, kGridGrey, 1);
            }
            // This comes after the grid line, so groups without a label still get their line.
            if (grp % every) continue;
            const std::string& t = groupTexts[static_cast<std::size_t>(grp)];
            if (p->horizontal)
                b.Text(kChObjGroupLabels, -1, static_cast<std::int16_t>(grp), t, p->left - kGap / 2,
                       start + slot / 2 - groupLook.height / 2.0, 2, groupLook);
            else
                b.Text(kChObjGroupLabels, -1, static_cast<std::int16_t>(grp), t, start + slot / 2,
                       p->bottom + kGap / 2, 1, groupLook);
        }
    }
    // The axis lines: values along the left (or bottom), groups through zero.
    if (p->horizontal) {
        b.Line(kChObjValueLine, -1, -1,
               {{Round(p->left), Round(p->bottom)}, {Round(p->right), Round(p->bottom)}}, kTextBlack, 1);
        // ValueAt clamps, so when a fixed scale leaves zero out, the line lies on the nearer edge
        // of the plot.
        const double zero = ValueAt(*p, 0);
        b.Line(kChObjGroupLine, -1, -1, {{Round(zero), Round(p->top)}, {Round(zero), Round(p->bottom)}},
               kTextBlack, 1);
    } else {
        b.Line(kChObjValueLine, -1, -1, {{Round(p->left), Round(p->top)}, {Round(p->left), Round(p->bottom)}},
               kTextBlack, 1);
        // A scatter axis need not contain zero, so its line stays at the bottom.
        const double zero = scatter ? p->bottom : ValueAt(*p, 0);
        b.Line(kChObjGroupLine, -1, -1, {{Round(p->left), Round(zero)}, {Round(p->right), Round(zero)}},
               kTextBlack, 1);
    }
}

// Goes through the groups and, within each, through the series. Stacked and percent charts pile
// the series up in one bar; the others set them side by side.
void LayoutBars(ChartBuilder& b, const ChartPlot& p) {
    ChartGraph& g = *b.g;
    const bool stacked = IsStacked(g) || IsPercent(g), threeD = IsThreeDBar(g);
    const double slot = p.Len() / std::max(1, g.groups);
    // The rest of the slot is the space between groups. A slot of 1000 with 3 series side by side
    // gives bars of 250, starting 125 into the slot.
    const double groupWidth = slot * (stacked ? 0.6 : 0.75);
    const double barWidth = stacked ? groupWidth : groupWidth / std::max(1, g.series);
    // The same offset for which LayoutAxes kept room on the right and at the top.
    const double dx = threeD ? p.depth : 0, dy = threeD ? p.depth * b.m.devW / b.m.devH : 0;
    for (int grp = 0; grp < g.groups; ++grp) {
        // Where the stack has got to above and below zero, started afresh for each group.
        double up = 0, down = 0;
        const double start = (p.horizontal ? p.top : p.left) + grp * slot + (slot - groupWidth) / 2;
        for (int s = 0; s < g.series; ++s) {
            const double v = Shown(g, s, grp);
            double from = 0, to = v;
            if (stacked) {
                // Each sign continues its own pile: 5, -2 and 3 give the pieces 0..5, 0..-2 and
                // 5..8.
                double& base = v >= 0 ? up : down;
                from = base;
                to = base + v;
                base = to;
            }
            // The bar's two edges along the groups: x for upright bars, y for horizontal ones.
            const double a = start + (stacked ? 0 : s * barWidth), c = a + barWidth;
            const double v1 = ValueAt(p, from), v2 = ValueAt(p, to);
            const std::uint32_t colour = ChartSeriesColour(g, s);
            const auto S = static_cast<std::int16_t>(s), G = static_cast<std::int16_t>(grp);
            if (p.horizontal) {
                b.Box(kChObjBar, S, G, std::min(v1, v2), a, std::max(v1, v2), c, colour, kTextBlack);
                continue;
            }
            // Sorted by position and not by value: a negative bar has its top at zero and its base
            // below.
            const double top = std::min(v1, v2), base = std::max(v1, v2);
            if (!threeD) {
                b.Box(kChObjBar, S, G, a, top, c, base, colour, kTextBlack);
                continue;
            }
            // The side comes before the next bar, which stands to its right and has to cover it.
            b.Polygon(kChObjRiserSide, S, G,
                      {{Round(c), Round(top)},
                       {Round(c + dx), Round(top - dy)},
                       {Round(c + dx), Round(base - dy)},
                       {Round(c), Round(base)}},
                      Shade(colour, 0.6), kTextBlack);
            // The top is lighter and the side darker than the front, which keeps the series colour
            // and carries the bar's own shape.
            b.Polygon(kChObjRiserTop, S, G,
                      {{Round(a), Round(top)},
                       {Round(a + dx), Round(top - dy)},
                       {Round(c + dx), Round(top - dy)},
                       {Round(c), Round(top)}},
                      Shade(colour, 1.35), kTextBlack);
            b.Box(kChObjRiserFront, S, G, a, top, c, base, colour, kTextBlack);
        }
    }
}

// One polyline for each series, with a marker for each group on top of it.
void LayoutLines(ChartBuilder& b, const ChartPlot& p) {
    ChartGraph& g = *b.g;
    const double slot = p.Len() / std::max(1, g.groups);
    const bool stacked = IsStacked(g), markers = g.subtype != 2;
    // Running totals by group, carried from one series to the next.
    std::vector<double> sums(static_cast<std::size_t>(g.groups), 0.0);
    // Half a marker's height in y units, with halfX as the same pixel length in x units, so
    // markers are square on the device.
    const double half = 110, halfX = half * b.m.devH / b.m.devW;
    for (int s = 0; s < g.series; ++s) {
        std::vector<ChartPoint> pts;
        for (int grp = 0; grp < g.groups; ++grp) {
            double v = ChartValue(g, s, grp);
            // Adds the value to the group's total and plots the new total.
            if (stacked) v = sums[static_cast<std::size_t>(grp)] += v;
            // Points stand in the middle of their slots, above the group labels.
            pts.push_back({Round(p.left + (grp + 0.5) * slot), Round(ValueAt(p, v))});
        }
        const std::uint32_t colour = ChartSeriesColour(g, s);
        const auto S = static_cast<std::int16_t>(s);
        if (pts.size() > 1)
            b.Line(kChObjLine, S, -1, pts, colour, static_cast<std::int16_t>(b.lineWidth + 1));
        // Subtype 2 has no markers, but a single group has no line either, so it gets a marker to
        // be seen at all.
        if (!markers && pts.size() > 1) continue;
        for (int grp = 0; grp < g.groups; ++grp) {
            const ChartPoint q = pts[static_cast<std::size_t>(grp)];
            b.Box(kChObjMarker, S, static_cast<std::int16_t>(grp), q.x - halfX, q.y - half, q.x + halfX,
                  q.y + half, colour, Shade(colour, 0.5));
        }
    }
}

// Draws each series as one piece for each group, an edge line on top and, with depth, a band
// behind. Series stand one behind the other, or on one another when stacked.
void LayoutAreas(ChartBuilder& b, const ChartPlot& p) {
    ChartGraph& g = *b.g;
    const bool stacked = IsStacked(g) || IsPercent(g);
    // At least 1, so that the code below has a point to work with; ChartValue gives 0 for a group
    // that is not there.
    const int G = std::max(1, g.groups);
    const double span = p.right - p.left;
    // Points reach from edge to edge: with 5 groups they stand at 0, 1/4, 1/2, 3/4 and the full
    // width. A single group stands in the middle.
    auto xOf = [&](int grp) { return G == 1 ? p.left + span / 2 : p.left + grp * span / (G - 1); };
    // The top of the pile so far at each group, which is the bottom of the next stacked series.
    std::vector<double> base(static_cast<std::size_t>(G), 0.0);
    const double dx = g.depth ? p.depth : 0, dy = dx * b.m.devW / b.m.devH;
    // Without stacking the first series stands in front: draw from the last.
    for (int k = 0; k < g.series; ++k) {
        const int s = stacked ? k : g.series - 1 - k;
        // Each series further back is moved one layer to the right and up. Stacked series share
        // one plane and stay in place.
        const double shiftX = stacked ? 0 : dx * s, shiftY = stacked ? 0 : -dy * s;
        std::vector<double> top(static_cast<std::size_t>(G)), bottom(static_cast<std::size_t>(G));
        for (int grp = 0; grp < G; ++grp) {
            const double v = Shown(g, s, grp);
            bottom[grp] = stacked ? base[grp] : 0;
            top[grp] = bottom[grp] + v;
            if (stacked) base[grp] = top[grp];
        }
        const std::uint32_t colour = ChartSeriesColour(g, s);
        const auto S = static_cast<std::int16_t>(s);
        // Applies the scale and the shift of this series, so the code below can work in plain
        // values.
        auto pt = [&](double x, double v) {
            return ChartPoint{Round(x + shiftX), Round(ValueAt(p, v) + shiftY)};
        };
        // The height halfway to the neighbour, where two pieces meet. Both compute the same
        // middle, so no gap opens between them. At the ends the clamp picks the group itself.
        auto mid = [&](const std::vector<double>& vals, int grp, int side) {
            const int other = std::clamp(grp + side, 0, G - 1);
            return (vals[grp] + vals[other]) / 2;
        };
        if (dx > 0) {
            std::vector<ChartPoint> band;
            for (int grp = 0; grp < G; ++grp) band.push_back(pt(xOf(grp), top[grp]));
            // Runs back along the same edge one layer deeper, which closes the band.
            for (int grp = G - 1; grp >= 0; --grp) {
                ChartPoint q = pt(xOf(grp), top[grp]);
                band.push_back({Round(q.x + dx), Round(q.y - dy)});
            }
            b.Polygon(kChObjAreaDepth, S, -1, band, Shade(colour, 1.35), Shade(colour, 0.5));
        }
        // One piece for each group, so that an item knows its group as well as its series.
        for (int grp = 0; grp < G; ++grp) {
            const double x = xOf(grp);
            // A piece runs from halfway to the previous group to halfway to the next. A lone group
            // gets a block a quarter of the plot wide.
            const double xa = G == 1 ? x - span / 8 : grp == 0 ? x : (x + xOf(grp - 1)) / 2;
            const double xb = G == 1 ? x + span / 8 : grp == G - 1 ? x : (x + xOf(grp + 1)) / 2;
            const double ta = G == 1 ? top[grp] : mid(top, grp, -1),
                         tb = G == 1 ? top[grp] : mid(top, grp, 1);
            const double ba = G == 1 ? bottom[grp] : mid(bottom, grp, -1),
                         bb = G == 1 ? bottom[grp] : mid(bottom, grp, 1);
            b.Polygon(kChObjArea, S, static_cast<std::int16_t>(grp),
                      {pt(xa, ta), pt(x, top[grp]), pt(xb, tb), pt(xb, bb), pt(x, bottom[grp]), pt(xa, ba)},
                      colour, colour, 0);
        }
        std::vector<ChartPoint> edge;
        if (G == 1) {
            edge = {pt(xOf(0) - span / 8, top[0]), pt(xOf(0) + span / 8, top[0])};
        } else {
            for (int grp = 0; grp < G; ++grp) edge.push_back(pt(xOf(grp), top[grp]));
        }
        // Added after the pieces so that they do not cover it.
        b.Line(kChObjAreaEdge, S, -1, edge, Shade(colour, 0.5), static_cast<std::int16_t>(b.lineWidth));
    }
}

// One item for each series: a bubble for subtype 17, otherwise a diamond, which subtype 4 labels
// with the series' name.
void LayoutScatter(ChartBuilder& b, const ChartPlot& p) {
    ChartGraph& g = *b.g;
    const bool bubble = g.subtype == 17;
    double biggest = 0;
    // Bubble sizes come from group 2 and are relative to the largest, so that one has to be found
    // first.
    if (bubble)
        for (int s = 0; s < g.series; ++s) biggest = std::max(biggest, std::fabs(ChartValue(g, s, 2)));
    // The largest bubble has a radius of 8 per cent of the plot's shorter side, with the height
    // converted to x units for the comparison.
    const double maxR = std::min(p.right - p.left, (p.bottom - p.top) * b.m.devH / b.m.devW) * 0.08;
    const ChartTextLook look = ChartLookOf(g, kChObjPointLabel);
    for (int s = 0; s < g.series; ++s) {
        const double fx = p.across.Fraction(ChartValue(g, s, 0)), fy = p.value.Fraction(ChartValue(g, s, 1));
        // Points outside a fixed scale are left out. ValueAt would press them onto the frame and
        // show a false position.
        if (fx < -1e-9 || fx > 1 + 1e-9 || fy < -1e-9 || fy > 1 + 1e-9) continue;
        const double x = p.left + fx * (p.right - p.left), y = p.bottom - fy * (p.bottom - p.top);
        const std::uint32_t colour = ChartSeriesColour(g, s);
        const auto S = static_cast<std::int16_t>(s);
        if (bubble) {
            // The root makes the area, and not the radius, follow the value: a quarter of the
            // largest value gets half its radius. The sign does not count.
            const double r = biggest > 0 ? maxR * std::sqrt(std::fabs(ChartValue(g, s, 2)) / biggest) : 0;
            const double ry = r * b.m.devW / b.m.devH;
            std::vector<ChartPoint> circle;
            // A polygon of 32 corners stands in for the circle, with ry making it round on the
            // device.
            for (int k = 0; k < 32; ++k) {
                const double a = k * 2 * kChartPi / 32;
                circle.push_back({Round(x + r * std::cos(a)), Round(y - ry * std::sin(a))});
            }
            b.Polygon(kChObjBubble, S, 0, circle, colour, Shade(colour, 0.5));
            continue;
        }
        const double half = 160, halfX = half * b.m.devH / b.m.devW;
        b.Polygon(kChObjScatter, S, 0,
                  {{Round(x), Round(y - half)},
                   {Round(x + halfX), Round(y)},
                   {Round(x), Round(y + half)},
                   {Round(x - halfX), Round(y)}},
                  colour, Shade(colour, 0.5));
        // The label starts one half-width clear of the diamond's right corner and is centred on
        // its height.
        if (g.subtype == 4)
            b.Text(kChObjPointLabel, S, 0, g.seriesLabels[static_cast<std::size_t>(s)], x + 2 * halfX,
                   y - look.height / 2.0, 0, look);
    }
}

// One pie for each group, set out in a grid of equal cells. Slices run clockwise from twelve,
// sized by absolute values.
void LayoutPies(ChartBuilder& b, double left, double top, double right, double bottom) {
    ChartGraph& g = *b.g;
    const int pies = std::max(1, g.groups);
    // As close to a square grid as it goes: 5 pies make 3 columns and 2 rows.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(pies))));
    const int rows = (pies + columns - 1) / columns;
    const double cw = (right - left) / columns, chh = (bottom - top) / rows;
    const ChartTextLook labelLook = ChartLookOf(g, kChObjSliceLabel),
                        groupLook = ChartLookOf(g, kChObjGroupLabels);
    const double ratio = b.m.devW / b.m.devH;  // engine y units per engine x unit of one pixel
    for (int grp = 0; grp < pies; ++grp) {
        const double cellLeft = left + (grp % columns) * cw, cellTop = top + (grp / columns) * chh;
        // A single pie needs no name. Testing the count first also keeps a graph without groups
        // from reading a label it does not have.
        const bool named = pies > 1 && !g.groupLabels[static_cast<std::size_t>(grp)].empty();
        const double labelRoom = labelLook.height * 1.6;
        // The height left for the pie once its name and a row of share labels above and below are
        // taken off.
        const double usableH = chh - (named ? groupLook.height + kGap : 0) - 2 * labelRoom;
        // The radius in engine x units, round on the device.
        // Room for the share labels round the pie.
        const double r = std::max(50.0, 0.85 * std::min(cw * 0.5 - 2.5 * labelRoom, usableH * 0.5 / ratio));
        // The same number of pixels as r, in y units.
        const double ry = r * ratio;
        const double cx = cellLeft + cw / 2, cy = cellTop + labelRoom + usableH / 2;
        double total = 0;
        for (int s = 0; s < g.series; ++s) total += std::fabs(ChartValue(g, s, grp));
        if (named)
            b.Text(kChObjGroupLabels, -1, static_cast<std::int16_t>(grp),
                   g.groupLabels[static_cast<std::size_t>(grp)], cx, cellTop + chh - groupLook.height, 1,
                   groupLook);
        // A group of zeros has no shares, so it shows its name and no pie.
        if (total <= 0) continue;
        double angle = 90;  // degrees, anticlockwise from three o'clock: start at twelve
        for (int s = 0; s < g.series; ++s) {
            const double v = std::fabs(ChartValue(g, s, grp));
            if (v <= 0) continue;
            // A value of 25 in a total of 100 sweeps 90 degrees, from twelve to three o'clock.
            const double sweep = v / total * 360;
            std::vector<ChartPoint> slice;
            // A slice that fills the pie leaves out the centre, which would otherwise draw a spoke
            // into the full circle.
            if (sweep < 359.999) slice.push_back({Round(cx), Round(cy)});
            // The arc is cut into steps of at most 4 degrees, so 90 degrees take 23 of them.
            const int steps = std::max(2, static_cast<int>(std::ceil(sweep / 4)));
            for (int k = 0; k <= steps; ++k) {
                // Angles count anticlockwise, so going down in angle moves clockwise.
                const double a = (angle - sweep * k / steps) * kChartPi / 180;
                slice.push_back({Round(cx + r * std::cos(a)), Round(cy - ry * std::sin(a))});
            }
            const std::uint32_t colour = ChartSeriesColour(g, s);
            const auto S = static_cast<std::int16_t>(s), G = static_cast<std::int16_t>(grp);
            b.Polygon(kChObjSlice, S, G, slice, colour, 0xFFFFFF);
            // The middle of the slice, along which the feeler and the label point outwards.
            const double m = (angle - sweep / 2) * kChartPi / 180;
            const double ux = std::cos(m), uy = std::sin(m);
            b.Line(kChObjSliceFeeler, S, G,
                   {{Round(cx + r * ux), Round(cy - ry * uy)},
                    {Round(cx + r * 1.1 * ux), Round(cy - ry * 1.1 * uy)}},
                   kAxisGrey, 1);
            char pct[16];
            // Shares are rounded one by one and need not add up to 100: three equal values show
            // 33% each.
            std::snprintf(pct, sizeof pct, "%.0f%%", v / total * 100);
            const double lx = cx + r * 1.14 * ux, ly = cy - ry * 1.14 * uy - labelLook.height / 2.0;
            // Labels on the right start at the feeler and those on the left end at it, so both
            // grow away from the pie. Near the top and bottom they are centred.
            b.Text(kChObjSliceLabel, S, G, pct, lx, ly, ux > 0.2 ? 0 : ux < -0.2 ? 2 : 1, labelLook);
            angle -= sweep;
        }
    }
}

// Puts the legend at the right edge and moves that edge inwards for the plot. A legend the user
// placed leaves the edge where it was.
void LayoutLegend(ChartBuilder& b, double* right, double top, double bottom) {
    ChartGraph& g = *b.g;
    if (!g.legend || g.series < 1) return;
    const ChartTextLook look = ChartLookOf(g, kChObjLegendText),
                        titleLook = ChartLookOf(g, kChObjLegendTitle);
    const std::string title = ChartTextOfObject(g, kChObjLegendTitle);
    std::int32_t widest = title.empty() ? 0 : b.m.Width(title, titleLook.height, titleLook.bold);
    for (int s = 0; s < g.series; ++s)
        widest = std::max(widest, b.m.Width(g.seriesLabels[static_cast<std::size_t>(s)], look.height, 0));
    // As wide in pixels as it is high, so the swatch is square.
    const double swatchX = look.height * b.m.devH / b.m.devW;
    // Long names may take at most 35 per cent of the chart's width.
    const double width = std::min(swatchX + kGap + widest + 2.0 * kGap, kChartVirtual * 0.35);
    const double rowHeight = look.height * 1.35;
    const double titleHeight = title.empty() ? 0 : titleLook.height * 1.4;
    const double wanted = titleHeight + rowHeight * g.series + 2.0 * kGap;
    ChartRect placed{};
    // Centred between top and bottom, and no higher than the room between them.
    double l = *right - width, t = (top + bottom - std::min(wanted, bottom - top)) / 2;
    double r = *right, bt = t + std::min(wanted, bottom - top);
    if (Placed(g, kChObjLegend, &placed)) {
        l = placed.left, t = placed.top, r = placed.right, bt = placed.bottom;
    } else {
        *right -= width + 250;
    }
    b.Box(kChObjLegend, -1, -1, l, t, r, bt, 0xFFFFFF, kAxisGrey);
    double y = t + kGap;
    if (!title.empty()) {
        b.Text(kChObjLegendTitle, -1, -1, title, l + kGap, y, 0, titleLook);
        y += titleHeight;
    }
    // Rows that no longer fit are left out. The extra unit keeps the last one when rounding makes
    // the sum a fraction too large.
    for (int s = 0; s < g.series && y + rowHeight <= bt + 1; ++s) {
        const auto S = static_cast<std::int16_t>(s);
        // Centres swatch and text in a row that is a little higher than they are.
        const double sy = y + (rowHeight - look.height) / 2;
        b.Box(kChObjLegendSwatch, S, -1, l + kGap, sy, l + kGap + swatchX, sy + look.height,
              ChartSeriesColour(g, s), kTextBlack);
        b.Text(kChObjLegendText, S, -1, g.seriesLabels[static_cast<std::size_t>(s)], l + 2 * kGap + swatchX,
               sy, 0, look);
        y += rowHeight;
    }
}

}  // namespace

// The environment must not be null, since its destination sets the scale. The order counts: each
// part takes its room from what the earlier ones left.
void ChartLayout(ChartGraph* g, const ChartEnv* env) {
    ChartBuilder b{g, ChartMeasure(env), 1};
    // Items of the last layout go, and pointers into them with them.
    g->items.clear();
    // One pixel for each 250 of height, rounded down: 480 pixels give 1 and 1000 give 4.
    b.lineWidth = static_cast<std::int32_t>(std::max(1.0, b.m.devH / 250));
    // The background covers the whole square and goes in first, beneath the rest.
    b.Box(kChObjChart, -1, -1, 0, 0, kChartVirtual, kChartVirtual, g->background, g->background, 0);
    double left = kMargin, top = kMargin, right = kChartVirtual - kMargin, bottom = kChartVirtual - kMargin;
    // Titles across the top, the footnote at the bottom left.
    for (int obj : {kChObjTitle, kChObjSubtitle}) {
        const ChartTextLook look = ChartLookOf(*g, obj);
        const std::string text = ChartTextOfObject(*g, obj);
        ChartRect placed{};
        if (Placed(*g, obj, &placed)) {
            b.PlacedText(static_cast<std::int16_t>(obj), text, placed, look);
        } else if (b.Text(static_cast<std::int16_t>(obj), -1, -1, text, kChartVirtual / 2.0, top, 1, look)) {
            // Only a text that was added, and not placed by the user, pushes the rest down. An
            // empty or hidden one leaves top as it was.
            top += look.height + kGap;
        }
    }
    {
        const ChartTextLook look = ChartLookOf(*g, kChObjFootnote);
        const std::string text = ChartTextOfObject(*g, kChObjFootnote);
        ChartRect placed{};
        if (Placed(*g, kChObjFootnote, &placed)) {
            b.PlacedText(kChObjFootnote, text, placed, look);
        } else if (b.Text(kChObjFootnote, -1, -1, text, left, bottom - look.height, 0, look)) {
            // The footnote raises the bottom in the same way, so legend and plot end above it.
            bottom -= look.height + kGap;
        }
    }
    // An extra gap below the titles, skipped when they took no room.
    if (top > kMargin) top += kGap;
    // After the titles, so it is centred in the height they leave, and before the plot, which
    // needs the new right edge.
    LayoutLegend(b, &right, top, bottom);
    // Pies have no axes, so they get the free area, or the user's box, directly.
    if (g->type == 4) {
        ChartRect placed{};
        if (Placed(*g, kChObjPlot, &placed))
            left = placed.left, top = placed.top, right = placed.right, bottom = placed.bottom;
        b.Box(kChObjPlot, -1, -1, left, top, right, bottom, g->plotFill, g->plotFill, 0);
        LayoutPies(b, left, top, right, bottom);
        return;
    }
    ChartPlot p{left, top, right, bottom, {}, {}, false, 0};
    // The layouts below read the plot's edges, scales and depth, which are final only after this
    // call.
    LayoutAxes(b, &p);
    switch (g->type) {
        case 0:
            LayoutBars(b, p);
            break;
        case 1:
            LayoutLines(b, p);
            break;
        case 2:
            LayoutAreas(b, p);
            break;
        case 5:
            LayoutScatter(b, p);
            break;
        default:
            break;
    }
}
