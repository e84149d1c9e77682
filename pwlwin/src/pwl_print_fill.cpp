// Pattern fills painted by the layer on printers. A printer would draw a
// bitmap brush at its own resolution, a tiny dense texture; here every
// pattern cell becomes a block of printer dots in the screen's proportion.
// The ink cells are covered by few rectangles, painted in the brush colour,
// the background is left alone, and the outline follows with the pen.
//
// The fill works on tile-aligned regions: a region wholly inside the shape
// is painted by its pattern rectangles (merged into one long rectangle per
// tile row or column where a rectangle spans the pattern), a region outside
// is skipped, and only regions that the boundary cuts are split, down to
// single dots where the boundary passes. Tiles start at multiples of the
// tile size from the device origin, so neighbouring shapes line up.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_gdi_state.h"
#include "pwlwin/src/pwl_print.h"

namespace {

// The three ways a box of dots can stand to a shape. Fill paints a kInside box in one go, drops a
// kOutside one and splits a kMixed one. In doubt the answer must be kMixed: that only costs more
// splitting, down to the single dot that inside() settles, while a wrong kInside or kOutside would
// paint or lose dots.
enum Class { kOutside = 0, kInside = 1, kMixed = 2 };

struct Box {
    int x1, y1, x2, y2;  // half-open
};

// Whether the segment (ax, ay)-(bx, by) meets the closed box.
bool segmentMeetsBox(double ax, double ay, double bx, double by, const Box& r) {
    // Cuts the parameter range 0 to 1 of the segment by each of the four sides and keeps what is
    // left in t0 to t1. For (0, 0)-(10, 0) and a box from x 4 to 6 and y -1 to 1, the left side
    // raises t0 to 0.4 and the right side lowers t1 to 0.6, so they meet.
    double t0 = 0, t1 = 1, dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - r.x1, r.x2 - ax, ay - r.y1, r.y2 - ay};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so dividing would fail; it either lies beyond
        // the side, with no meeting at all, or the side sets no limit. A segment of no length
        // passes here four times and counts as a point.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        // A negative p means the segment enters across this side, a positive one that it leaves.
        // Equal values pass, so merely touching the box counts as meeting it.
        if (p[i] < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    return t0 <= t1;
}

// What a fill needs from an outline. The two answers have to agree: a box classified kInside must
// hold only dots for which inside() is true, since Fill then paints it without sampling.
struct Shape {
    virtual ~Shape() = default;
    // The dot (x, y), sampled at its centre.
    virtual bool inside(int x, int y) const = 0;
    virtual Class classify(const Box& r) const = 0;
};

// Convex shapes: all four corner dots inside means the box is inside.
Class convexClass(const Shape& s, const Box& r, const Box& bounds, bool boundaryMeets) {
    if (r.x1 >= r.x2 || r.y1 >= r.y2) return kOutside;
    // Both boxes are half-open, so boxes that only share an edge have no dot in common.
    if (r.x2 <= bounds.x1 || r.x1 >= bounds.x2 || r.y2 <= bounds.y1 || r.y1 >= bounds.y2) return kOutside;
    // The last dot in a half-open box is at x2 - 1 and y2 - 1; sampling at x2 would test a dot of
    // the neighbouring box.
    bool a = s.inside(r.x1, r.y1), b = s.inside(r.x2 - 1, r.y1), c = s.inside(r.x1, r.y2 - 1),
         d = s.inside(r.x2 - 1, r.y2 - 1);
    if (a && b && c && d) return kInside;
    if (a || b || c || d || boundaryMeets) return kMixed;
    // Every corner outside and no crossing of the sides: inside the box only if the shape is.
    if (bounds.x1 >= r.x1 && bounds.x2 <= r.x2 && bounds.y1 >= r.y1 && bounds.y2 <= r.y2) return kMixed;
    return kOutside;
}

// Also serves plain rectangles, with w and h 0. Here w and h are the full width and height of the
// corner ellipse, which inside() halves.
struct RoundRect : Shape {
    int l, t, r, b, w, h;
    bool inside(int x, int y) const override {
        if (x < l || x >= r || y < t || y >= b) return false;
        int hw = w / 2, hh = h / 2;
        // Without a corner radius no dot can be cut off, and the divisions by hw and hh below
        // would fail.
        if (hw == 0 || hh == 0) return true;
        if ((x >= l + hw && x < r - hw) || (y >= t + hh && y < b - hh)) return true;
        // A corner quarter: inside that corner's ellipse.
        double cx = x < l + hw ? l + hw : r - hw, cy = y < t + hh ? t + hh : b - hh;
        double u = (x + 0.5 - cx) / hw, v = (y + 0.5 - cy) / hh;
        return u * u + v * v < 1;
    }
    Class classify(const Box& bx) const override {
        // Meeting the shape's rectangle without every corner inside is a cut.
        bool meets = bx.x1 < r && bx.x2 > l && bx.y1 < b && bx.y2 > t;
        return convexClass(*this, bx, Box{l, t, r, b}, meets);
    }
};

struct Ellipse : Shape {
    int l, t, r, b;
    bool pie = false;
    double ax = 0, ay = 0, bxr = 0, byr = 0;  // the radials, about the centre
    // Scales the point so that the ellipse becomes a unit circle: with l = 0 and r = 10, x = 9.5
    // gives u = 0.9. The width and height must not be 0, which the ellipse and pie entries check
    // before filling.
    bool inEllipse(double x, double y) const {
        double u = (2 * x - l - r) / (r - l), v = (2 * y - t - b) / (b - t);
        return u * u + v * v < 1;
    }
    bool inSector(double x, double y) const {
        // The vector from the centre to the point, doubled like the radials, which avoids halves.
        // Only signs of cross products are used below, so the common factor does not matter.
        double px = 2 * x - l - r, py = 2 * y - t - b;
        auto cross = [](double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; };
        double ab = cross(ax, ay, bxr, byr), ap = cross(ax, ay, px, py), pb = cross(px, py, bxr, byr);
        // Page coordinates run downwards, so the sector runs counter-clockwise on the page.
        if (ab < 0) return !(ap < 0 && pb < 0);
        if (ab > 0) return ap >= 0 && pb >= 0;
        bool opposite = (ax * bxr < 0) || (ay * byr < 0);
        return opposite ? ap > 0 : false;
    }
    bool inside(int x, int y) const override {
        double px = x + 0.5, py = y + 0.5;
        return inEllipse(px, py) && (!pie || inSector(px, py));
    }
    // Whether the ellipse's boundary meets one side of the box.
    bool boundaryMeets(const Box& bx) const {
        double cx = (l + r) / 2.0, cy = (t + b) / 2.0, rx = (r - l) / 2.0, ry = (b - t) / 2.0;
        auto crossesV = [&](double x, double y1, double y2) {
            double u = (x - cx) / rx;
            // The vertical line misses the ellipse or just touches it, so there are no two
            // crossing points to compute.
            if (1 - u * u <= 0) return false;
            double q = ry * std::sqrt(1 - u * u);
            double a = cy - q, c = cy + q;
            return (a >= y1 && a <= y2) || (c >= y1 && c <= y2);
        };
        auto crossesH = [&](double y, double x1, double x2) {
            double v = (y - cy) / ry;
            if (1 - v * v <= 0) return false;
            double q = rx * std::sqrt(1 - v * v);
            double a = cx - q, c = cx + q;
            return (a >= x1 && a <= x2) || (c >= x1 && c <= x2);
        };
        return crossesV(bx.x1, bx.y1, bx.y2) || crossesV(bx.x2, bx.y1, bx.y2) ||
               crossesH(bx.y1, bx.x1, bx.x2) || crossesH(bx.y2, bx.x1, bx.x2);
    }
    // Tests the two straight sides of the pie, each taken as a segment from the centre along its
    // radial.
    bool radialMeets(const Box& bx) const {
        double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
        // Longer than the distance from the centre to any point of the ellipse, so the segment
        // surely passes the curve however near to the centre the given point was.
        double reach = 2.0 * std::max(r - l, b - t) + 2;
        for (int i = 0; i < 2; ++i) {
            double dx = i ? bxr : ax, dy = i ? byr : ay;
            double n = std::hypot(dx, dy);
            // A radial point exactly at the centre gives no direction, and dividing by n would
            // fail.
            if (n == 0) continue;
            if (segmentMeetsBox(cx, cy, cx + dx / n * reach, cy + dy / n * reach, bx)) return true;
        }
        return false;
    }
    Class classify(const Box& bx) const override {
        Class c = convexClass(*this, bx, Box{l, t, r, b}, boundaryMeets(bx));
        if (!pie) return c;
        if (c == kOutside) return kOutside;
        if (radialMeets(bx)) return kMixed;
        if (c == kMixed) return kMixed;
        // Reached only when the box is wholly inside the ellipse and no radial meets it. All its
        // dots then lie on the same side of the sector, so one sample decides for the box.
        return inSector(bx.x1 + 0.5, bx.y1 + 0.5) ? kInside : kOutside;
    }
};

// Even-odd polygons, closed from the last point back to the first.
struct Polygon : Shape {
    std::vector<double> xs, ys;
    bool inside(int x, int y) const override {
        double px = x + 0.5, py = y + 0.5;
        bool in = false;
        size_t n = xs.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            // True only when the two ends lie on different sides of the sample row, which leaves
            // out horizontal edges and so keeps the division below from a zero divisor. Vertices
            // are whole numbers and rows are sampled at a half, so no vertex falls on a row.
            if ((ys[i] > py) != (ys[j] > py)) {
                double cx = xs[j] + (py - ys[j]) * (xs[i] - xs[j]) / (ys[i] - ys[j]);
                if (px < cx) in = !in;
            }
        }
        return in;
    }
    // The polygon need not be convex, so four corners inside prove nothing; every edge is tested
    // against the box instead.
    Class classify(const Box& bx) const override {
        size_t n = xs.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++)
            if (segmentMeetsBox(xs[j], ys[j], xs[i], ys[i], bx)) return kMixed;
        // No edge meets the box: it lies wholly on one side.
        return inside(bx.x1, bx.y1) ? kInside : kOutside;
    }
};

// The state of one fill, built by fillShape, which also creates and deletes the brush. region()
// walks the tiles, whole() paints full ones, and tile() and dots() handle those that the boundary
// cuts.
struct Fill {
    PwlNdc dc;
    PwlNobj brush;
    const Shape* shape;
    PwlPatternScale sx, sy;
    std::vector<PwlPatternRect> rects;
    int w = 8, h = 8;
    // Cleared by the first rectangle the driver refuses and not set again; every step then returns
    // early and fillShape reports 0.
    bool ok = true;

    void rect(int l, int t, int r, int b) {
        // Empty rectangles are normal when a cell is smaller than a dot: a tile of 4 dots for 8
        // cells has the bounds 0, 1, 1, 2 and so on, so the second cell has no width.
        if (!ok || l >= r || t >= b) return;
        if (!pwl_gdi_drv()->fill_rect(dc, l, t, r, b, brush)) ok = false;
    }

    // A region wholly inside the shape.
    void whole(const Box& g) {
        // The region must start and end on tile boundaries, since the loops step by whole tiles
        // from its corner. A long rectangle may run over cells that other rectangles cover too;
        // with one solid colour the second painting changes nothing.
        for (const PwlPatternRect& e : rects) {
            bool spanW = (e.left == 0 && e.right == w) || e.spans_width;
            bool spanH = (e.top == 0 && e.bottom == h) || e.spans_height;
            if (spanW) {
                for (int y0 = g.y1; y0 < g.y2; y0 += sy.tile)
                    rect(g.x1, y0 + sy.bounds[e.top], g.x2, y0 + sy.bounds[e.bottom]);
            } else if (spanH) {
                for (int x0 = g.x1; x0 < g.x2; x0 += sx.tile)
                    rect(x0 + sx.bounds[e.left], g.y1, x0 + sx.bounds[e.right], g.y2);
            } else {
                for (int y0 = g.y1; y0 < g.y2; y0 += sy.tile)
                    for (int x0 = g.x1; x0 < g.x2; x0 += sx.tile)
                        rect(x0 + sx.bounds[e.left], y0 + sy.bounds[e.top], x0 + sx.bounds[e.right],
                             y0 + sy.bounds[e.bottom]);
            }
            if (!ok) return;
        }
    }

    // A rectangle of dots that the boundary may cut.
    void dots(const Box& d) {
        if (!ok || d.x1 >= d.x2 || d.y1 >= d.y2) return;
        Class c = shape->classify(d);
        if (c == kOutside) return;
        if (c == kInside) return rect(d.x1, d.y1, d.x2, d.y2);
        // A single dot cannot be split, so its centre decides. This also ends the recursion.
        if (d.x2 - d.x1 == 1 && d.y2 - d.y1 == 1) {
            if (shape->inside(d.x1, d.y1)) rect(d.x1, d.y1, d.x2, d.y2);
            return;
        }
        // Halves the longer side, which has at least 2 dots here, so both parts are non-empty and
        // smaller: a side from 0 to 7 splits at 3.
        if (d.x2 - d.x1 >= d.y2 - d.y1) {
            int m = d.x1 + (d.x2 - d.x1) / 2;
            dots(Box{d.x1, d.y1, m, d.y2});
            dots(Box{m, d.y1, d.x2, d.y2});
        } else {
            int m = d.y1 + (d.y2 - d.y1) / 2;
            dots(Box{d.x1, d.y1, d.x2, m});
            dots(Box{d.x1, m, d.x2, d.y2});
        }
    }

    void tile(int x0, int y0) {
        for (const PwlPatternRect& e : rects) {
            // Uses the plain cell bounds and ignores the span flags, because a long rectangle
            // could leave the shape in a tile that is cut.
            dots(Box{x0 + sx.bounds[e.left], y0 + sy.bounds[e.top], x0 + sx.bounds[e.right],
                     y0 + sy.bounds[e.bottom]});
            if (!ok) return;
        }
    }

    void region(const Box& g) {
        if (!ok || g.x1 >= g.x2 || g.y1 >= g.y2) return;
        Class c = shape->classify(g);
        if (c == kOutside) return;
        if (c == kInside) return whole(g);
        // One tile is the smallest unit that holds the whole pattern; from here on its rectangles
        // are cut one by one.
        if (g.x2 - g.x1 == sx.tile && g.y2 - g.y1 == sy.tile) return tile(g.x1, g.y1);
        if (g.x2 - g.x1 > g.y2 - g.y1) {
            int m = ((g.x1 / sx.tile + g.x2 / sx.tile) / 2) * sx.tile;
            if (m <= g.x1 || m >= g.x2) m = g.x1 + sx.tile;
            region(Box{g.x1, g.y1, m, g.y2});
            region(Box{m, g.y1, g.x2, g.y2});
        } else {
            int m = ((g.y1 / sy.tile + g.y2 / sy.tile) / 2) * sy.tile;
            if (m <= g.y1 || m >= g.y2) m = g.y1 + sy.tile;
            region(Box{g.x1, g.y1, g.x2, m});
            region(Box{g.x1, m, g.x2, g.y2});
        }
    }
};

// Rounds down for negative a as well, where plain division rounds towards zero: floorDiv(-5, 8) is
// -1, not 0. Shapes that begin left of or above the origin thus stay on the same tile grid. b must
// be positive.
int floorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The common part of every entry: 1 when the shape's fill is done.
int fillShape(PwlWindow* w, PwlNdc dc, const Shape& shape, Box bounds, int brushFlag) {
    if (!brushFlag) return 0;
    PwlDrawContext* ctx = pwl_dctx_of(w);
    if (!ctx || !dc) return 0;
    uint8_t rows[8];
    if (!pwl_gdi_pattern_bits(ctx->brush.pattern - 10, rows)) return 0;
    Fill f;
    f.dc = dc;
    f.shape = &shape;
    uint8_t ink[64];
    // The highest bit is the leftmost cell, and a clear bit is ink: a row of 0xF0 has ink in cells
    // 4 to 7.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ink[y * 8 + x] = (rows[y] & (0x80 >> x)) ? 0 : 1;
    // Room for the most rectangles an 8 x 8 pattern can give, one per cell; the second resize
    // keeps those written.
    f.rects.resize(64);
    f.rects.resize(static_cast<size_t>(pwl_print_pattern_rects(ink, 8, 8, f.rects.data())));
    pwl_print_scale_x(8, &f.sx);
    pwl_print_scale_y(8, &f.sy);
    // A zero tile, as pwl_print_scale leaves it for unusable input, would divide by zero below.
    if (f.sx.tile <= 0 || f.sy.tile <= 0) return 0;

    PwlRect clip{};
    pwl_win_get_clip(w, &clip);
    Box box{std::max<int>(bounds.x1, clip.left), std::max<int>(bounds.y1, clip.top),
            std::min<int>(bounds.x2, clip.right), std::min<int>(bounds.y2, clip.bottom)};
    // Nothing of the shape lies in the clip rectangle, so the fill counts as done and the caller
    // goes on to the outline.
    if (box.x1 >= box.x2 || box.y1 >= box.y2) return 1;
    // Widens the box to whole tiles, as region() and whole() need. With a tile of 50, 60 to 101
    // becomes 50 to 150, while an end at 100 stays, thanks to the - 1. The clip rectangle limits
    // only which tiles are visited; the shape decides which dots are painted.
    box.x1 = floorDiv(box.x1, f.sx.tile) * f.sx.tile;
    box.y1 = floorDiv(box.y1, f.sy.tile) * f.sy.tile;
    box.x2 = (floorDiv(box.x2 - 1, f.sx.tile) + 1) * f.sx.tile;
    box.y2 = (floorDiv(box.y2 - 1, f.sy.tile) + 1) * f.sy.tile;

    PwlNativeDrawDriver* d = pwl_gdi_drv();
    f.brush = d->create_brush(PWLN_BS_SOLID, 0, pwl_color_native(ctx->brush.color), nullptr);
    if (!f.brush) return 0;
    f.region(box);
    d->delete_object(f.brush);
    return f.ok ? 1 : 0;
}

// The outline with the window's pen and no fill.
template <typename F>
int outline(PwlWindow* w, PwlNdc dc, F draw) {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlDrawContext* ctx = pwl_dctx_of(w);
    PwlNobj oldPen = d->selected(dc, PWLN_OBJ_PEN), oldBrush = d->selected(dc, PWLN_OBJ_BRUSH);
    if (PwlNobj pen = pwl_gdi_get_pen(w, &ctx->pen, nullptr)) d->select(dc, pen);
    // With the null brush the driver's figure draws its outline only and leaves the pattern just
    // painted.
    d->select(dc, d->stock(PWLN_STOCK_NULL_BRUSH));
    d->set_rop2(dc, PWLN_R2_COPYPEN);
    int ok = draw(d);
    if (oldPen) d->select(dc, oldPen);
    if (oldBrush) d->select(dc, oldBrush);
    return ok ? 1 : 0;
}

}  // namespace

// Rounds the tile first and then each cell boundary within it, so neighbouring cells share a
// boundary without gap or overlap. At 600 printer and 96 screen dots per inch, 8 cells give a tile
// of 50 and the bounds 0, 6, 13, 19, 25, 31, 38, 44, 50.
void pwl_print_scale(int32_t printer, int32_t screen, int32_t cells, PwlPatternScale* out) {
    if (!out) return;
    *out = PwlPatternScale{};
    // More than 32 cells would overrun the 33 bounds. Refused input leaves the result all zero, so
    // callers can test the tile.
    if (cells <= 0 || cells > 32 || screen <= 0) return;
    out->cells = cells;
    out->tile = static_cast<int32_t>(static_cast<double>(printer * cells) / screen + 0.5);
    for (int i = 0; i <= cells; ++i)
        out->bounds[i] = static_cast<int32_t>(static_cast<double>(i) * out->tile / cells + 0.5);
}

void pwl_print_scale_x(int32_t cells, PwlPatternScale* out) {
    auto screen = static_cast<int32_t>(pwl_attr_get(nullptr, kPwlAttrDpiX));
    // Takes the first resolution that is not 0: the printer's, attribute 406, then the screen's
    // own, which makes each cell one dot.
    int32_t printer = pwl_print_get_dpi_x();
    if (!printer) printer = static_cast<int32_t>(pwl_attr_get(nullptr, 406));
    if (!printer) printer = screen;
    pwl_print_scale(printer, screen, cells, out);
}

void pwl_print_scale_y(int32_t cells, PwlPatternScale* out) {
    auto screen = static_cast<int32_t>(pwl_attr_get(nullptr, kPwlAttrDpiY));
    int32_t printer = pwl_print_get_dpi_y();
    if (!printer) printer = static_cast<int32_t>(pwl_attr_get(nullptr, 407));
    if (!printer) printer = screen;
    pwl_print_scale(printer, screen, cells, out);
}

int pwl_print_pattern_rects(const uint8_t* ink, int w, int h, PwlPatternRect* out) {
    if (!ink || !out || w <= 0 || h <= 0 || w > 32 || h > 32) return 0;
    // A working copy in which covered cells are cleared, while ink itself stays unchanged for the
    // span tests.
    std::vector<uint8_t> m(ink, ink + w * h);
    auto at = [&](int x, int y) -> uint8_t& { return m[static_cast<size_t>(y * w + x)]; };
    auto orig = [&](int x, int y) { return ink[y * w + x] != 0; };
    int count = 0;
    // Each round takes the largest rectangle of ink left and clears it. The rectangles share no
    // cell, so there are at most w * h of them and the loop ends.
    for (;;) {
        int bestArea = 0, bx = 0, by = 0, bw = 0, bh = 0;
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                int run = h - y;  // rows still ink in every column so far
                // Grows to the right from (x, y) one column at a time; run can only shrink, to the
                // shortest column so far. Only a strictly larger area replaces the best, so the
                // first one found wins a tie.
                for (int c = x; c < w && at(c, y); ++c) {
                    int k = 0;
                    while (k < run && at(c, y + k)) ++k;
                    run = k;
                    int area = run * (c - x + 1);
                    if (area > bestArea) {
                        bestArea = area;
                        bx = x, by = y, bw = c - x + 1, bh = run;
                    }
                }
            }
        if (bestArea == 0) break;
        // No two ink cells left are neighbours in a row or column, so the rest go out singly
        // without further searches.
        if (bestArea == 1) {
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y)
                    if (at(x, y)) out[count++] = PwlPatternRect{x, y, x + 1, y + 1, 0, 0};
            break;
        }
        // The spans ask whether the original pattern has ink all the way across beside the
        // rectangle. With ink in the top row and left column, the column goes first as 1 x 8; the
        // 7 cells left of the row still get spans_width, as the corner was ink, and whole() paints
        // them as one line.
        PwlPatternRect e{bx, by, bx + bw, by + bh, 1, 1};
        for (int y = by; y < by + bh && e.spans_width; ++y)
            for (int x = 0; x < w; ++x)
                if ((x < bx || x >= bx + bw) && !orig(x, y)) {
                    e.spans_width = 0;
                    break;
                }
        for (int x = bx; x < bx + bw && e.spans_height; ++x)
            for (int y = 0; y < h; ++y)
                if ((y < by || y >= by + bh) && !orig(x, y)) {
                    e.spans_height = 0;
                    break;
                }
        out[count++] = e;
        for (int y = by; y < by + bh; ++y)
            for (int x = bx; x < bx + bw; ++x) at(x, y) = 0;
    }
    return count;
}

// Uses a round rectangle without corners. An empty rectangle is not refused here, unlike in the
// ellipse entry.
PwlFlag pwl_print_fill_rect(PwlWindow* w, PwlNdc dc, const PwlRect* r, int brushFlag) {
    if (!r) return 0;
    RoundRect s;
    s.l = r->left, s.t = r->top, s.r = r->right, s.b = r->bottom, s.w = 0, s.h = 0;
    if (!fillShape(w, dc, s, Box{s.l, s.t, s.r, s.b}, brushFlag)) return 0;
    return outline(w, dc, [&](PwlNativeDrawDriver* d) { return d->rectangle(dc, s.l, s.t, s.r, s.b); });
}

PwlFlag pwl_print_fill_round_rect(PwlWindow* w, PwlNdc dc, const PwlRect* r, int cw, int ch, int brushFlag) {
    if (!r) return 0;
    RoundRect s;
    s.l = r->left, s.t = r->top, s.r = r->right, s.b = r->bottom, s.w = cw, s.h = ch;
    if (!fillShape(w, dc, s, Box{s.l, s.t, s.r, s.b}, brushFlag)) return 0;
    return outline(w, dc,
                   [&](PwlNativeDrawDriver* d) { return d->round_rect(dc, s.l, s.t, s.r, s.b, cw, ch); });
}

PwlFlag pwl_print_fill_ellipse(PwlWindow* w, PwlNdc dc, const PwlRect* r, int brushFlag) {
    if (!r || r->right <= r->left || r->bottom <= r->top) return 0;
    Ellipse s;
    s.l = r->left, s.t = r->top, s.r = r->right, s.b = r->bottom;
    if (!fillShape(w, dc, s, Box{s.l, s.t, s.r, s.b}, brushFlag)) return 0;
    return outline(w, dc, [&](PwlNativeDrawDriver* d) { return d->ellipse(dc, s.l, s.t, s.r, s.b); });
}

PwlFlag pwl_print_fill_pie(PwlWindow* w, PwlNdc dc, const PwlRect* r, PwlPoint start, PwlPoint end,
                           int brushFlag) {
    if (!r || r->right <= r->left || r->bottom <= r->top) return 0;
    Ellipse s;
    s.l = r->left, s.t = r->top, s.r = r->right, s.b = r->bottom;
    s.pie = true;
    // Twice the vector from the centre to the given point: with l = 0, r = 101 and h = 60 the
    // centre is 50.5 and the result 19.
    s.ax = 2.0 * pwl_point_h(start) - s.l - s.r, s.ay = 2.0 * pwl_point_v(start) - s.t - s.b;
    s.bxr = 2.0 * pwl_point_h(end) - s.l - s.r, s.byr = 2.0 * pwl_point_v(end) - s.t - s.b;
    if (!fillShape(w, dc, s, Box{s.l, s.t, s.r, s.b}, brushFlag)) return 0;
    return outline(w, dc, [&](PwlNativeDrawDriver* d) {
        return d->pie(dc, s.l, s.t, s.r, s.b, pwl_point_h(start), pwl_point_v(start), pwl_point_h(end),
                      pwl_point_v(end));
    });
}

PwlFlag pwl_print_fill_polygon(PwlWindow* w, PwlNdc dc, const int32_t* xy, int count, int brushFlag) {
    if (!xy || count < 3) return 0;
    Polygon s;
    // Bounds are half-open, so the largest coordinate gets 1 added; starting from the first point
    // keeps them valid for negative coordinates too.
    Box bounds{xy[0], xy[1], xy[0] + 1, xy[1] + 1};
    for (int i = 0; i < count; ++i) {
        s.xs.push_back(xy[2 * i]);
        s.ys.push_back(xy[2 * i + 1]);
        bounds.x1 = std::min(bounds.x1, xy[2 * i]);
        bounds.y1 = std::min(bounds.y1, xy[2 * i + 1]);
        bounds.x2 = std::max(bounds.x2, xy[2 * i] + 1);
        bounds.y2 = std::max(bounds.y2, xy[2 * i + 1] + 1);
    }
    if (!fillShape(w, dc, s, bounds, brushFlag)) return 0;
    return outline(w, dc, [&](PwlNativeDrawDriver* d) { return d->polygon(dc, xy, count); });
}
