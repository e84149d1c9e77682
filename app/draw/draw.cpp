// Drawing primitives over the window layer (through the drawing device).
#include "draw/draw.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/utils.h"
#include "draw/drawdev.h"
#include "draw/drawstate.h"
#include "draw/drawsurface.h"
#include "geometry/drawsvc.h"
#include "geometry/rectclip.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// Pattern 1 means no outline here: PolylineChunked returns at once for it, and PolygonPlain draws
// nothing when brush and pen both carry it.
const DrawDevPen kHollowPen = {0, 1, 0, 0};

// Reinterprets the points in place without copying, so the counts passed beside the result are
// counts of points. The assertion stops the build if a point stops being one word.
const std::uint32_t* Words(const PwlPoint* p) {
    static_assert(sizeof(PwlPoint) == 4, "window points are one 32-bit word");
    return reinterpret_cast<const std::uint32_t*>(p);
}
// The device's order is top, left, bottom, right; PolygonPlain relies on the same order when it
// turns a clip back into a PwlRect.
void Rect4(const PwlRect* r, std::int16_t out[4]) {
    out[0] = r->top;
    out[1] = r->left;
    out[2] = r->bottom;
    out[3] = r->right;
}

// Keeps a width code within 0..2047 so that the narrowing to 16 bits cannot wrap: -3 gives 0 and
// 5000 gives 2047.
std::int16_t ClampWidth(std::int32_t w) {
    if (w < 0) return 0;
    if (w > 2047) return 2047;
    return static_cast<std::int16_t>(w);
}

// Built from the saved pen, whose width is still a code. PenDeviceWidthOn converts that code
// itself, so passing the realised pen would convert the width twice.
PenStyle SavedPenStyle(const DrawState& s) {
    PenStyle p{};
    p.width = ClampWidth(s.savedPen.width);
    p.pattern = static_cast<std::uint32_t>(s.savedPen.pattern);
    p.colour = s.savedPen.colour;
    return p;
}

// The primitive in progress on w begins: the window's pen and brush are kept
// and the pen's width code becomes pixels of w's device.
DrawState& Realize(PwlWindow* w) {
    // Pair this with Unrealize, and do not nest the pair on one state: a second call would save
    // the realised pen over the window's own. The surface is read first because the pixel width
    // depends on it.
    const DrawDevice* d = DrawDev();
    DrawState& s = DrawStateOf(w);
    s.device = DrawSurfaceOf(w);
    d->getPen(w, &s.savedPen);
    d->getBrush(w, &s.savedBrush);
    // The clamp is stored in the saved pen, so Unrealize puts back the clamped width, not a larger
    // one set before.
    s.savedPen.width = ClampWidth(s.savedPen.width);
    s.realised =
        DrawDevPen{PenWidthPixels(static_cast<std::int16_t>(s.savedPen.width), PenDeviceOf(s.device)),
                   s.savedPen.pattern, s.savedPen.style, s.savedPen.colour};
    d->setPen(w, &s.realised);
    return s;
}

void Unrealize(PwlWindow* w, const DrawState& s) {
    const DrawDevice* d = DrawDev();
    d->setPen(w, &s.savedPen);
    d->setBrush(w, &s.savedBrush);
}

// Tests the low seven bits against the table but the whole value against 2, so extra high bits
// still count as patterned. Lines, polylines and arcs use this test; closed shapes use
// PatternedWhole.
bool PatternedLow(const DrawState& s) {
    std::uint32_t p = static_cast<std::uint32_t>(s.savedPen.pattern);
    return p > 2 && static_cast<std::int32_t>(p & 127) < PenPatternCount();
}
bool PatternedWhole(const DrawState& s) {
    std::uint32_t p = static_cast<std::uint32_t>(s.savedPen.pattern);
    return p > 2 && p < static_cast<std::uint32_t>(PenPatternCount());
}

// The shortest segment handed to PatternLineDraw. With thinNodes set it is twice the pen's device
// width, so a 3 pixel pen gives 6.0; otherwise it is 1.0.
double MinSegment(const DrawState& s, bool thinnable) {
    if (thinnable && s.device.thinNodes) {
        PenStyle p = SavedPenStyle(s);
        return 2.0 * PenDeviceWidthOn(s.device, &p);
    }
    return 1.0;
}

// Between DrawStateSave and DrawStateRestore even an output device takes the screen limit, which
// is INT_MAX then, so PolygonPlain does not subdivide.
std::int32_t FillLimitOf(const DrawState& s, const DrawSurfaceInfo& device) {
    return device.output != 0 && !s.stateSaved ? kDrawFillLimitOutput : s.screenFillLimit;
}

// Works from the end of the list to its start, and neighbouring pieces share one point so the line
// has no gap. With a limit of 100, 250 points go out as 150..249, 51..150 and 0..51. The last
// point is not joined to the first.
void PolylineChunked(const DrawState& s, std::int32_t count, PwlWindow* w, const PwlPoint* points) {
    if (s.realised.pattern == 1 || count < 1) return;
    const DrawDevice* d = DrawDev();
    const std::int32_t n = kDrawPolyLimit;
    while (count > n) {
        d->polyline(w, Words(points + count - n), n);
        count = count - n + 1;
    }
    d->polyline(w, Words(points), count);
}

// Clips the outline to the rectangle and fills it if the result fits the limit; otherwise it
// splits the rectangle into quarters and tries each with the full outline. The caller sets the
// hollow pen first, so the seams between quarters get no lines.
void FillSubdivided(DrawState& s, PwlWindow* w, const PwlPoint* points, PwlRect rect, std::int32_t count,
                    int depth) {
    const DrawDevice* d = DrawDev();
    // Clipping to a rectangle one unit larger keeps the edges that clipping adds outside the real
    // one, where the device clip cuts them off.
    PwlRect grown = rect;
    WRectInflate(&grown, 1, 1);
    IntRect clip{grown.left, grown.top, grown.right, grown.bottom};
    std::int32_t n = count;
    std::int32_t limit = FillLimitOf(s, s.device);
    // The result is written to s.fill, which has kDrawPointBufferSize points, so the limit must
    // not exceed that. The recursion can share the buffer because it starts only after a failed
    // clip, when the contents are no longer needed.
    if (limit > kDrawPointBufferSize) limit = kDrawPointBufferSize;
    // Never the buffer of its input: a caller's points, or the shape buffer.
    if (s.fill.size() < static_cast<std::size_t>(kDrawPointBufferSize)) s.fill.resize(kDrawPointBufferSize);
    if (ClipPolyline(points, s.fill.data(), &clip, &n, limit, 1, 1)) {
        if (n > 1) {
            std::int16_t old[4], r4[4];
            // This replaces the window's clip instead of narrowing it. That is sound because
            // PolygonPlain has already intersected the starting rectangle with the clip, and the
            // quarters lie inside it.
            d->getClip(w, old);
            std::int32_t id = d->saveState(w);
            Rect4(&rect, r4);
            d->setClip(w, r4);
            d->polygon(w, Words(s.fill.data()), n);
            d->setClip(w, old);
            d->restoreState(w, id);
        }
        return;
    }
    // A rectangle too small to split further still holding too many points: stop.
    if (depth > 24) return;
    PwlPoint c;
    WRectCenter(&rect, &c);
    const PwlRect q[4] = {{rect.top, rect.left, c.v, c.h},
                          {rect.top, c.h, c.v, rect.right},
                          {c.v, rect.left, rect.bottom, c.h},
                          {c.v, c.h, rect.bottom, rect.right}};
    for (const PwlRect& r : q) {
        // A rectangle one unit wide and high has its centre on a corner, so one quarter equals the
        // whole; following it would repeat the same failed clip until the depth limit.
        if (r.top == rect.top && r.left == rect.left && r.bottom == rect.bottom && r.right == rect.right)
            continue;
        if (r.top >= r.bottom || r.left >= r.right) continue;
        FillSubdivided(s, w, points, r, count, depth + 1);
    }
}

// Chooses by point count: above the fill limit the fill is subdivided, above kDrawPolyLimit fill
// and outline are drawn separately, and otherwise one device call does both. In the first two
// cases the outline closes only if the last point repeats the first.
void PolygonPlain(DrawState& s, PwlWindow* w, const PwlPoint* points, std::int32_t count) {
    const DrawDevice* d = DrawDev();
    DrawDevBrush brush;
    d->getBrush(w, &brush);
    if (count > FillLimitOf(s, s.device)) {
        if (brush.pattern != 1) {
            PwlRect bounds;
            WRectSetEmpty(&bounds);
            for (std::int32_t i = 0; i < count; ++i) WRectExtendByPoint(&bounds, &points[i]);
            std::int16_t c4[4];
            d->getClip(w, c4);
            PwlRect clip{c4[0], c4[1], c4[2], c4[3]};
            // Limits the subdivision to the visible part; an outline wholly outside the clip needs
            // no fill.
            WRectIntersect(&bounds, &clip);
            if (!WRectIsEmpty(&bounds)) {
                d->setPen(w, &kHollowPen);
                FillSubdivided(s, w, points, bounds, count, 0);
                d->setPen(w, &s.realised);
            }
        }
        PolylineChunked(s, count, w, points);
        return;
    }
    if (count > kDrawPolyLimit) {
        if (brush.pattern != 1) {
            d->setPen(w, &kHollowPen);
            d->polygon(w, Words(points), count);
            d->setPen(w, &s.realised);
        }
        PolylineChunked(s, count, w, points);
        return;
    }
    if (count > 1 && !(brush.pattern == 1 && s.realised.pattern == 1)) d->polygon(w, Words(points), count);
}

// Fills the outline with the hollow pen when the brush is not hollow.
void FillUnderPattern(DrawState& s, PwlWindow* w, const PwlPoint* points, std::int32_t count) {
    if (s.savedBrush.pattern == 1) return;
    // PolygonPlain sets s.realised again after its fills and tests its pattern before outlining,
    // so the hollow pen must stand in the state as well as on the device.
    DrawDevPen realised = s.realised;
    s.realised = kHollowPen;
    DrawDev()->setPen(w, &kHollowPen);
    PolygonPlain(s, w, points, count);
    s.realised = realised;
    DrawDev()->setPen(w, &s.realised);
}

// Angles run counterclockwise from the right; v grows downwards, hence the minus. With centre h
// 100, v 50 and radii 10 and 5, a quarter turn gives h 100, v 45.
void EllipsePoints(int count, PwlPoint c, double rh, double rv, double start, double step, PwlPoint* out) {
    for (int i = 0; i < count; ++i) {
        double a = start + i * step;
        out[i].h = static_cast<std::int16_t>(c.h + static_cast<std::int32_t>(rh * std::cos(a)));
        out[i].v = static_cast<std::int16_t>(c.v - static_cast<std::int32_t>(rv * std::sin(a)));
    }
}

// Takes the downward distance first and returns an angle from 0 up to a full turn, in the sense
// EllipsePoints uses. Down and right by equal amounts gives 7/4 pi; two zeros give pi/2.
double VectorAngle(double a, double x) {
    if (x == 0) return a > 0 ? 4.71238898038469 : 1.5707963267948966;
    if (a == 0) return x > 0 ? 0 : kPi;
    double r = std::atan2(-a, x);
    return r < 0 ? r + kTwoPi : r;
}

}  // namespace

PwlPoint DrawCurrentPoint(PwlWindow* w) {
    // Shapes built in the same buffer start at shape + 1 so that this point survives them.
    return DrawStateOf(w).shape[0];
}

std::int32_t DrawFillLimit(PwlWindow* w) {
    // Asks for the surface afresh, since s.device dates from the last Realize.
    return FillLimitOf(DrawStateOf(w), DrawSurfaceOf(w));
}

// Saves do not nest: a second one would store INT_MAX as the limit to restore.
void DrawStateSave(PwlWindow* w) {
    DrawState& s = DrawStateOf(w);
    s.savedScreenLimit = s.screenFillLimit;
    s.stateSaved = true;
    s.screenFillLimit = INT_MAX;
}

void DrawStateRestore(PwlWindow* w) {
    DrawState& s = DrawStateOf(w);
    s.stateSaved = false;
    s.screenFillLimit = s.savedScreenLimit;
}

std::int32_t PenDeviceWidth(PwlWindow* w, const PenStyle* pen) {
    return PenDeviceWidthOn(DrawSurfaceOf(w), pen);
}

// Gives the full width a patterned pen covers; plain or unknown patterns give the plain width. The
// base is the smaller of line and record width, and the flags can only raise it: with w 6, rw 4
// and flag 8 the result is 10.
std::int32_t PenDeviceWidthOn(const DrawSurfaceInfo& device, const PenStyle* pen) {
    const PenDevice d = PenDeviceOf(device);
    std::int16_t width = ClampWidth(pen->width);
    std::int32_t r = 0, f = 0;
    if (pen->pattern <= 2 || static_cast<std::int32_t>(pen->pattern & 127) >= PenPatternCount() ||
        !PenPatternRecord(pen->pattern, &r, &f))
        return PenWidthPixels(width, d);
    std::int32_t w = PenWidthPixels(width, d);
    std::int32_t s = PenPatternScaledWidth(r, width, d);
    std::int32_t rw = PenWidthPixels(static_cast<std::int16_t>(r), d);
    std::int32_t e = (r != 0 && w >= rw) ? rw : w;
    if (f & 8) e = std::max(e, rw + w);
    if (f & (1 | 2 | 32)) e = std::max(e, s + w);
    if (f & 16) e = std::max(e, s);
    return e;
}

void DrawSetPen(PwlWindow* w, const PenStyle* pen) {
    // The width goes to the device as a code; Realize turns it into pixels for the time of a
    // primitive.
    DrawDevPen p{pen->width, static_cast<std::int32_t>(pen->pattern), 0, pen->colour & 0xFFFFFF};
    DrawDev()->setPen(w, &p);
}

void DrawSetPenValues(PwlWindow* w, std::int32_t width, std::int32_t pattern, std::uint32_t colour) {
    DrawDevPen p{width, pattern, 0, colour & 0xFFFFFF};
    DrawDev()->setPen(w, &p);
}

DrawBrushRec DrawBrushRecOf(const BrushStyle* brush) {
    return DrawBrushRec{brush->pattern, brush->foreColour, brush->transparent ? 0xFFFFFFu : brush->backColour,
                        static_cast<std::uint8_t>(brush->transparent ? 1 : 0)};
}

void DrawSetBrush(PwlWindow* w, const BrushStyle* brush) {
    const DrawBrushRec r = DrawBrushRecOf(brush);
    DrawSetBrushRecord(w, &r);
}

void DrawSetBrushRecord(PwlWindow* w, const DrawBrushRec* brush) {
    const DrawDevice* d = DrawDev();
    // This setting takes no window, so it belongs to the device and not to w.
    d->setPatternsTransparent(brush->mode);
    DrawDevBrush b{static_cast<std::int32_t>(brush->pattern), brush->fore & 0xFFFFFF};
    d->setBrush(w, &b);
    std::uint32_t fore = 0, back = 0;
    int opaque = 0;
    // The brush's background is kept as the window's text background, so the text colour and
    // opacity are read first and written back unchanged.
    d->getTextColours(w, &fore, &back, &opaque);
    d->setTextColours(w, fore, brush->back & 0xFFFFFF, opaque);
}

std::int32_t GetLayerAttr105() {
    return DrawDev()->patternsTransparent();
}

void DrawSetHollowPen(PwlWindow* w) {
    DrawDev()->setPen(w, &kHollowPen);
}

void DrawMoveTo(PwlWindow* w, PwlPoint p) {
    // Both positions are needed: a plain line starts at the device's position, a patterned one at
    // shape[0].
    DrawDev()->moveTo(w, p.h, p.v);
    DrawStateOf(w).shape[0] = p;
}

void DrawLineTo(PwlWindow* w, PwlPoint p) {
    DrawState& s = Realize(w);
    if (PatternedLow(s)) {
        PenStyle pen = SavedPenStyle(s);
        s.shape[1] = p;
        PatternLineDraw(w, &pen, s.shape, 2, 0, 1.0);
        // The end becomes the start of the next patterned line.
        s.shape[0] = s.shape[1];
    } else {
        DrawDev()->lineTo(w, p.h, p.v);
    }
    Unrealize(w, s);
}

void DrawOpenPolyline(PwlWindow* w, const PwlPoint* points, std::int32_t count) {
    DrawState& s = Realize(w);
    if (PatternedLow(s)) {
        PenStyle pen = SavedPenStyle(s);
        PatternLineDraw(w, &pen, points, count, 0, MinSegment(s, true));
    } else {
        PolylineChunked(s, count, w, points);
    }
    Unrealize(w, s);
}

void DrawCurve(PwlWindow* w, const PwlPoint* points, std::int32_t count) {
    DrawState& s = Realize(w);
    PenStyle pen = SavedPenStyle(s);
    // Curves go through PatternLineDraw even for plain pens; the 1 is passed here where the other
    // primitives pass 0.
    PatternLineDraw(w, &pen, points, count, 1, MinSegment(s, true));
    Unrealize(w, s);
}

void DrawPolygon(PwlWindow* w, const PwlPoint* points, std::int32_t count) {
    DrawState& s = Realize(w);
    if (PatternedWhole(s)) {
        // The fill comes first so that the patterned outline lies on top of it.
        FillUnderPattern(s, w, points, count);
        PenStyle pen = SavedPenStyle(s);
        PatternLineDraw(w, &pen, points, count, 0, 1.0);
    } else {
        PolygonPlain(s, w, points, count);
    }
    Unrealize(w, s);
}

void DrawRectangle(PwlWindow* w, const PwlRect* rect) {
    DrawState& s = Realize(w);
    const DrawDevice* d = DrawDev();
    std::int16_t r4[4];
    Rect4(rect, r4);
    if (PatternedWhole(s)) {
        if (s.savedBrush.pattern != 1) {
            d->setPen(w, &kHollowPen);
            d->rectangle(w, r4);
            d->setPen(w, &s.realised);
        }
        PwlPoint* p = s.shape + 1;
        p[0] = PwlPoint{rect->top, rect->left};
        p[1] = PwlPoint{rect->top, rect->right};
        p[2] = PwlPoint{rect->bottom, rect->right};
        p[3] = PwlPoint{rect->bottom, rect->left};
        // The repeated corner closes the outline, as PatternLineDraw is given an open list of five
        // points.
        p[4] = p[0];
        PenStyle pen = SavedPenStyle(s);
        PatternLineDraw(w, &pen, p, 5, 0, 1.0);
    } else {
        d->rectangle(w, r4);
    }
    Unrealize(w, s);
}

void DrawOval(PwlWindow* w, const PwlRect* rect) {
    DrawState& s = Realize(w);
    if (PatternedWhole(s)) {
        PwlPoint c;
        WRectCenter(rect, &c);
        int rh = (rect->right - rect->left) / 2, rv = (rect->bottom - rect->top) / 2;
        // The 65 points end at shape[65], so the shape buffer must hold at least 66.
        PwlPoint* p = s.shape + 1;
        // The step is 2 pi / 64; the 65th point is copied from the first so that rounding cannot
        // leave a gap.
        EllipsePoints(64, c, rh, rv, 0, 0.09817477042468103, p);
        p[64] = p[0];
        FillUnderPattern(s, w, p, 65);
        PenStyle pen = SavedPenStyle(s);
        PatternLineDraw(w, &pen, p, 65, 0, 1.0);
    } else {
        std::int16_t r4[4];
        Rect4(rect, r4);
        DrawDev()->oval(w, r4);
    }
    Unrealize(w, s);
}

void DrawArc(PwlWindow* w, const PwlRect* rect, int sh, int sv, int eh, int ev) {
    DrawState& s = Realize(w);
    if (PatternedLow(s)) {
        PwlPoint c;
        WRectCenter(rect, &c);
        int rh = (rect->right - rect->left) / 2, rv = (rect->bottom - rect->top) / 2;
        // Scaling by the opposite radius turns the ellipse into a circle, which gives the
        // parameter EllipsePoints expects. With radii 20 and 10, a point 10 right and 5 up gives
        // 45 degrees, and the arc starts on the same ray.
        double a = VectorAngle(static_cast<double>(sv - c.v) * rh, static_cast<double>(sh - c.h) * rv);
        double b = VectorAngle(static_cast<double>(ev - c.v) * rh, static_cast<double>(eh - c.h) * rv);
        while (b <= a) b += kTwoPi;
        PwlPoint* p = s.shape + 1;
        // The end angle has been raised above the start, so the arc runs counterclockwise, and
        // equal angles give the full ellipse. 64 steps need 65 points to include both ends.
        EllipsePoints(65, c, rh, rv, a, (b - a) / 64, p);
        PenStyle pen = SavedPenStyle(s);
        PatternLineDraw(w, &pen, p, 65, 0, MinSegment(s, true));
    } else {
        std::int16_t r4[4];
        Rect4(rect, r4);
        DrawDev()->arc(w, r4, sh, sv, eh, ev);
    }
    Unrealize(w, s);
}

void DrawRoundedRect(PwlWindow* w, const PwlRect* rect, int cw, int ch) {
    DrawState& s = Realize(w);
    if (PatternedWhole(s)) {
        // The corner sizes are full widths and heights, so they are halved, then limited to half
        // the rectangle.
        int rh = std::min((rect->right - rect->left) / 2, cw / 2);
        int rv = std::min((rect->bottom - rect->top) / 2, ch / 2);
        PwlPoint c;
        WRectCenter(rect, &c);
        std::int16_t lx = static_cast<std::int16_t>(std::min<int>(c.h, rect->left + rh));
        std::int16_t rx = static_cast<std::int16_t>(std::max<int>(c.h, rect->right - rh));
        std::int16_t ty = static_cast<std::int16_t>(std::min<int>(c.v, rect->top + rv));
        std::int16_t by = static_cast<std::int16_t>(std::max<int>(c.v, rect->bottom - rv));
        // The step is -pi/14, clockwise. A quarter turn has seven steps, so six points fill each
        // corner between the straight sides' ends: the first runs from 6/14 pi to 1/14 pi. Four
        // corners of eight points plus the closing one make 33.
        const double step = -0.2243994752564138;
        PwlPoint* p = s.shape + 1;
        p[0] = PwlPoint{rect->top, lx};
        p[1] = PwlPoint{rect->top, rx};
        EllipsePoints(6, PwlPoint{ty, rx}, rh, rv, 1.3463968515384828, step, p + 2);
        p[8] = PwlPoint{ty, rect->right};
        p[9] = PwlPoint{by, rect->right};
        EllipsePoints(6, PwlPoint{by, rx}, rh, rv, -kPi / 14, step, p + 10);
        p[16] = PwlPoint{rect->bottom, rx};
        p[17] = PwlPoint{rect->bottom, lx};
        EllipsePoints(6, PwlPoint{by, lx}, rh, rv, 4.487989505128276, step, p + 18);
        p[24] = PwlPoint{by, rect->left};
        p[25] = PwlPoint{ty, rect->left};
        EllipsePoints(6, PwlPoint{ty, lx}, rh, rv, 2.9171931783333793, step, p + 26);
        p[32] = PwlPoint{rect->top, lx};
        FillUnderPattern(s, w, p, 33);
        PenStyle pen = SavedPenStyle(s);
        PatternLineDraw(w, &pen, p, 33, 0, 1.0);
    } else {
        std::int16_t r4[4];
        Rect4(rect, r4);
        DrawDev()->roundRect(w, r4, cw, ch);
    }
    Unrealize(w, s);
}

// Draws from shape[0] to the given end. The pen and brush set for the heads stay on the window
// afterwards, so callers must set their own again.
void DrawArrow(PwlWindow* w, PwlPoint end, int startHead, int endHead) {
    const DrawDevice* d = DrawDev();
    DrawDevPen pen;
    d->getPen(w, &pen);
    PenStyle ps{};
    ps.width = ClampWidth(pen.width);
    ps.pattern = static_cast<std::uint32_t>(pen.pattern);
    const DrawSurfaceInfo device = DrawSurfaceOf(w);
    std::int32_t pw = PenDeviceWidthOn(device, &ps);
    std::int32_t scale = device.scaleFactor;
    // The head's length, also half its base width: with scale 2 and a pen 4 wide it is 10.
    std::int32_t s = static_cast<std::int32_t>(scale > 0 ? 3.0 * scale : 3.0) + pw;
    PwlPoint S = DrawStateOf(w).shape[0], E = end;
    double dh = E.h - S.h, dv = E.v - S.v;
    // Returning here avoids a division by zero length and leaves the pen and brush as they were.
    if (dh * dh + dv * dv < 1) return;
    double L = std::sqrt(dh * dh + dv * dv);
    std::int32_t fh = RoundToInt(dh * s / L), fv = RoundToInt(dv * s / L);
    auto P = [](std::int32_t v, std::int32_t h) {
        return PwlPoint{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)};
    };
    PwlPoint startHeadPts[4], endHeadPts[4];
    PwlPoint from = S, to = E;
    if (startHead) {
        // The base corners lie s back along the shaft and s to either side. For s 4 and a shaft
        // going right from v 50, h 10, they are v 46 and v 54 at h 14.
        PwlPoint A = P(S.v + fv - fh, S.h + fh + fv), B = P(S.v + fv + fh, S.h + fh - fv);
        startHeadPts[0] = S;
        startHeadPts[1] = A;
        startHeadPts[2] = B;
        startHeadPts[3] = S;
        WPointMidpoint(&A, &B, &from);
    }
    if (endHead) {
        PwlPoint C = P(E.v - fv + fh, E.h - fv - fh), D = P(E.v - fv - fh, E.h + fv - fh);
        endHeadPts[0] = E;
        endHeadPts[1] = C;
        endHeadPts[2] = D;
        endHeadPts[3] = E;
        // The shaft stops at the middle of the head's base, so a thick line does not cover the
        // tip.
        WPointMidpoint(&C, &D, &to);
    }
    // The shaft must come before the pen changes, as it uses the caller's width and pattern.
    DrawMoveTo(w, from);
    DrawLineTo(w, to);
    DrawSetPenValues(w, 1, 2, pen.colour);
    DrawBrushRec br{2, pen.colour, 0xFFFFFF, 0};
    DrawSetBrushRecord(w, &br);
    if (startHead) DrawPolygon(w, startHeadPts, 4);
    if (endHead) DrawPolygon(w, endHeadPts, 4);
}
