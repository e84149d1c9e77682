// The linear integer fast path between a window and a table whose systems
// differ only by scale and offset, the rectangle-to-rectangle transforms and
// the size-keeping sampled rectangle transform.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "coordsys/xform.h"
#include "core/utils.h"
#include "geometry/rect.h"

namespace {

// Maps points and rectangles between window and data coordinates that differ by scale and offset,
// and estimates rectangles under other transforms by sampling. XformSetupLinear ties the view
// rectangle to integer data corners and fills the view and data slots; its point routines then
// work from those corners and the device rectangle in first. XformInitLinear instead derives a
// scale and offset from two rectangles. The rectangle routines send two opposite corners through
// the matching point routine, while the sized variants may rebuild a box from five transformed
// points.
constexpr std::int32_t kLimitBase = 1073741823;

std::int32_t Saturate32(std::int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// The magnitude is taken in 64 bits because INT32_MIN has no positive 32-bit counterpart, and an
// extent of 0 counts as 1 to keep the division defined. An extent of 1000 or -1000 gives 1073741.
std::int32_t Limit(std::int32_t extent) {
    const std::int64_t a = std::llabs(static_cast<std::int64_t>(extent));
    return static_cast<std::int32_t>(kLimitBase / (a == 0 ? 1 : a));
}

// Rounded quotient, halves away from zero, of a 128-bit product.
std::int64_t DivRoundWide(__int128 num, std::int64_t den) {
    // A zero divisor yields 0, so an axis of zero size sends its points to the target origin
    // instead of trapping.
    if (den == 0) return 0;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const __int128 half = den / 2;
    // Integer division truncates towards zero, so half the divisor is added to the magnitude and
    // the sign put back afterwards: 7/2 becomes (7+1)/2 = 4 and -7/2 becomes -4.
    const __int128 q = num >= 0 ? (num + half) / den : -((-num + half) / den);
    if (q > INT64_MAX) return INT64_MAX;
    if (q < INT64_MIN) return INT64_MIN;
    return static_cast<std::int64_t>(q);
}

// Data to view on one axis. The product is formed in 128 bits, so no
// halving (and no loss of the low bits) is needed; far points saturate
// rather than wrap to the other side of the window.
std::int32_t DataToViewAxis(std::int32_t v, std::int32_t dataOrigin, std::int32_t dataSize,
                            std::int32_t devOrigin, std::int32_t devSize) {
    // Widened first, since the difference of two 32-bit values may not fit in 32 bits. With v
    // 1500, data origin 1000 and size 2000, window origin 10 and size 400, d is 500, the quotient
    // 500*400/2000 = 100 and the result 110.
    const std::int64_t d = static_cast<std::int64_t>(v) - dataOrigin;
    const std::int64_t q = DivRoundWide(static_cast<__int128>(d) * devSize, dataSize);
    const __int128 r = static_cast<__int128>(q) + devOrigin;
    return Saturate32(r > INT64_MAX ? INT64_MAX : (r < INT64_MIN ? INT64_MIN : static_cast<std::int64_t>(r)));
}

// View to data on one axis, clamped to the integer coordinate range.
std::int32_t ViewToDataAxis(std::int32_t v, std::int32_t devOrigin, std::int32_t devSize,
                            std::int32_t dataOrigin, std::int32_t dataSize) {
    const std::int64_t d = static_cast<std::int64_t>(v) - devOrigin;
    // Inverts DataToViewAxis: with the same numbers, 110 gives 100*2000/400 = 500 and so 1500. One
    // window unit spans five data units there, so 1501 also maps to 110 and returns as 1500.
    const std::int64_t q = DivRoundWide(static_cast<__int128>(d) * dataSize, devSize);
    const __int128 r = static_cast<__int128>(q) + dataOrigin;
    if (r > kCoordLimit) return kCoordLimit;
    if (r < -kCoordLimit) return -kCoordLimit;
    return static_cast<std::int32_t>(r);
}

void NormalizeI(IntRect* r) {
    if (r->x2 < r->x1) std::swap(r->x1, r->x2);
    if (r->y2 < r->y1) std::swap(r->y1, r->y2);
}

void NormalizeD(DRect* r) {
    if (r->x2 < r->x1) std::swap(r->x1, r->x2);
    if (r->y2 < r->y1) std::swap(r->y1, r->y2);
}

}  // namespace

// Finds the integer data corners of the view rectangle, widens them if they lie too close, and
// stores origin and signed size for the point routines. Flags and both records must be filled in
// beforehand, and the record in first may be rewritten. Slots 0 and 1 keep what they held.
void XformSetupLinear(CoordTransform* t) {
    CoordSysRec* v = &t->first;
    const CoordSysRec* d = &t->second;
    const bool sameAs = (t->flags & kXformSameAs) != 0;
    DPoint raw[2] = {{v->viewX, v->viewY}, {v->viewX + v->viewWidth, v->viewY + v->viewHeight}};
    IntPoint p[2];
    if (sameAs) {
        CSysRawUnitsToInt(raw, p, d, 2);
    } else {
        DPoint c[2];
        CSysApplyRegAffine(raw, c, v, 2);
        CSysCoordsToInt(c, p, d, 2);
    }
    // A corner exactly on the coordinate limit is taken as clamped. The view must then be
    // recomputed from the corners, or it would describe a different area from the integer data
    // rectangle.
    bool refit = false;
    for (const IntPoint& q : p)
        if (q.x == -kCoordLimit || q.x == kCoordLimit || q.y == -kCoordLimit || q.y == kCoordLimit)
            refit = true;
    if (!refit) {
        if (std::llabs(static_cast<std::int64_t>(p[1].x) - p[0].x) < 100) {
            // The sign follows the direction of the axis so that both corners move outwards.
            // Corners 1000 and 1040 become 950 and 1090; on a reversed axis 1040 and 1000 become
            // 1090 and 950.
            const std::int32_t m = d->scaleX * v->viewWidth > 0 ? 50 : -50;
            p[0].x = AddClampBillion(p[0].x, -m);
            p[1].x = AddClampBillion(p[1].x, m);
            refit = true;
        }
        if (std::llabs(static_cast<std::int64_t>(p[1].y) - p[0].y) < 100) {
            const std::int32_t m = d->scaleY * v->viewHeight > 0 ? 50 : -50;
            p[0].y = AddClampBillion(p[0].y, -m);
            p[1].y = AddClampBillion(p[1].y, m);
            refit = true;
        }
    }
    if (refit) {
        // The window corners and raw units are computed through the view's old values, so this has
        // to come before the fields of v are overwritten below.
        IntPoint vp[2];
        if (sameAs) {
            CSysIntToRawUnits(p, raw, d, 2);
            CSysRawUnitsToInt(raw, vp, v, 2);
        } else {
            DPoint c[2];
            CSysIntToCoords(p, c, d, 2);
            CSysCoordsToInt(c, vp, v, 2);
            // The view keeps raw units of its own record.
            CSysUndoRegAffine(c, raw, v, 2);
        }
        IntRect dev{vp[0].x, vp[0].y, vp[1].x, vp[1].y};
        NormalizeI(&dev);
        CSysSetDeviceRect(&dev, v);
        v->viewX = raw[0].x;
        v->viewY = raw[0].y;
        v->viewWidth = ClampScaleMagnitude(raw[1].x - raw[0].x);
        v->viewHeight = ClampScaleMagnitude(raw[1].y - raw[0].y);
        // Scale and offset are rebuilt from the new rectangles so that viewX lands on devX. With
        // devX 10, devWidth 200, viewX 5 and viewWidth 50, the scale is 4 and the offset 10 - 4*5
        // = -10.
        v->scaleX = ClampScaleMagnitude(v->devWidth / v->viewWidth);
        v->scaleY = ClampScaleMagnitude(v->devHeight / v->viewHeight);
        v->offsetX = v->devX - v->scaleX * v->viewX;
        v->offsetY = v->devY - v->scaleY * v->viewY;
    }
    t->dataX = p[0].x;
    t->dataY = p[0].y;
    // The sizes keep their sign, which is how a reversed axis reaches the point routines. Zero
    // becomes 1 because the data size is a divisor in the data-to-view direction.
    const std::int64_t w = static_cast<std::int64_t>(p[1].x) - p[0].x;
    const std::int64_t h = static_cast<std::int64_t>(p[1].y) - p[0].y;
    t->dataWidth = w == 0 ? 1 : static_cast<std::int32_t>(w);
    t->dataHeight = h == 0 ? 1 : static_cast<std::int32_t>(h);
    t->dataXLimit = Limit(t->dataWidth);
    t->dataYLimit = Limit(t->dataHeight);
    t->points[kSlotViewToData] = XformLinearViewToData;
    t->points[kSlotDataToView] = XformLinearDataToView;
    t->rects[kSlotViewToData] = XformLinearViewToDataRect;
    t->rects[kSlotDataToView] = XformLinearDataToViewRect;
}

// The input type picks the arithmetic: integer points use exact wide products and give whole
// numbers even when doubles are asked for, while double points keep their fractions if the output
// is double too.
Flag16 XformLinearDataToView(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                             const CoordTransform* t, std::uint32_t count) {
    const CoordSysRec& v = t->first;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (inI) {
            // Copied before anything is written, so input and output may be the same array;
            // RectThrough relies on this.
            const IntPoint p = inI[i];
            IntPoint q{DataToViewAxis(p.x, t->dataX, t->dataWidth, v.devX, v.devWidth),
                       DataToViewAxis(p.y, t->dataY, t->dataHeight, v.devY, v.devHeight)};
            if (outI)
                outI[i] = q;
            else
                outD[i] = {static_cast<double>(q.x), static_cast<double>(q.y)};
        } else {
            const DPoint p = inD[i];
            DPoint q{(p.x - t->dataX) * v.devWidth / t->dataWidth + v.devX,
                     (p.y - t->dataY) * v.devHeight / t->dataHeight + v.devY};
            // The value is clamped before rounding because llround has no defined result beyond
            // its range. A NaN comes out as 2147483647, since fmin returns its other argument.
            if (outI)
                outI[i] = {Saturate32(std::llround(std::fmax(std::fmin(q.x, 2147483647.0), -2147483648.0))),
                           Saturate32(std::llround(std::fmax(std::fmin(q.y, 2147483647.0), -2147483648.0)))};
            else
                outD[i] = q;
        }
    }
    return 1;
}

Flag16 XformLinearViewToData(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                             const CoordTransform* t, std::uint32_t count) {
    const CoordSysRec& v = t->first;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (inI) {
            const IntPoint p = inI[i];
            IntPoint q{ViewToDataAxis(p.x, v.devX, v.devWidth, t->dataX, t->dataWidth),
                       ViewToDataAxis(p.y, v.devY, v.devHeight, t->dataY, t->dataHeight)};
            if (outI)
                outI[i] = q;
            else
                outD[i] = {static_cast<double>(q.x), static_cast<double>(q.y)};
        } else {
            const DPoint p = inD[i];
            DPoint q{(p.x - v.devX) * t->dataWidth / v.devWidth + t->dataX,
                     (p.y - v.devY) * t->dataHeight / v.devHeight + t->dataY};
            if (outI)
                outI[i] = {RoundToCoord(q.x), RoundToCoord(q.y)};
            else
                outD[i] = q;
        }
    }
    return 1;
}

namespace {

// Two opposite corners are enough because the routines passed in treat x and y independently. A
// negative scale swaps the corners, hence the normalising. Input is read into locals first, so a
// rectangle can be transformed in place.
Flag16 RectThrough(XformPointsFn fn, const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD,
                   const CoordTransform* t) {
    if (inI) {
        IntPoint c[2] = {{inI->x1, inI->y1}, {inI->x2, inI->y2}};
        if (outI) {
            fn(c, nullptr, c, nullptr, t, 2);
            *outI = {c[0].x, c[0].y, c[1].x, c[1].y};
            NormalizeI(outI);
        } else {
            DPoint o[2];
            fn(c, nullptr, nullptr, o, t, 2);
            *outD = {o[0].x, o[0].y, o[1].x, o[1].y};
            NormalizeD(outD);
        }
    } else {
        DPoint c[2] = {{inD->x1, inD->y1}, {inD->x2, inD->y2}};
        if (outI) {
            IntPoint o[2];
            fn(nullptr, c, o, nullptr, t, 2);
            *outI = {o[0].x, o[0].y, o[1].x, o[1].y};
            NormalizeI(outI);
        } else {
            fn(nullptr, c, nullptr, c, t, 2);
            *outD = {c[0].x, c[0].y, c[1].x, c[1].y};
            NormalizeD(outD);
        }
    }
    return 1;
}

}  // namespace

Flag16 XformLinearDataToViewRect(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD,
                                 const CoordTransform* t) {
    return RectThrough(XformLinearDataToView, inI, inD, outI, outD, t);
}

Flag16 XformLinearViewToDataRect(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD,
                                 const CoordTransform* t) {
    return RectThrough(XformLinearViewToData, inI, inD, outI, outD, t);
}

// ---------------------------------------------------------------------------
// Rectangle-to-rectangle transforms

namespace {

// A-space to B-space: (value - offset) / scale.
Flag16 LinearToUnits(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                     const CoordTransform* t, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        DPoint p = inI ? DPoint{static_cast<double>(inI[i].x), static_cast<double>(inI[i].y)} : inD[i];
        p.x = (p.x - t->linOffsetX) / t->linScaleX;
        p.y = (p.y - t->linOffsetY) / t->linScaleY;
        if (outI)
            outI[i] = {RoundToCoord(p.x), RoundToCoord(p.y)};
        else
            outD[i] = p;
    }
    return 1;
}

Flag16 LinearFromUnits(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                       const CoordTransform* t, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        DPoint p = inI ? DPoint{static_cast<double>(inI[i].x), static_cast<double>(inI[i].y)} : inD[i];
        p.x = p.x * t->linScaleX + t->linOffsetX;
        p.y = p.y * t->linScaleY + t->linOffsetY;
        if (outI)
            outI[i] = {RoundToCoord(p.x), RoundToCoord(p.y)};
        else
            outD[i] = p;
    }
    return 1;
}

Flag16 LinearToUnitsRect(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD,
                         const CoordTransform* t) {
    return RectThrough(LinearToUnits, inI, inD, outI, outD, t);
}

Flag16 LinearFromUnitsRect(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD,
                           const CoordTransform* t) {
    return RectThrough(LinearFromUnits, inI, inD, outI, outD, t);
}

}  // namespace

// Solves a = b * scale + offset on each axis, with a as the view side and b as the data side. With
// a from 100 to 300 and b from 0 to 50, the scale is 200/50 = 4 and the offset 100, so 200 in a
// corresponds to 25 in b.
void XformInitLinear(CoordTransform* t, const IntRect* a, const IntRect* b) {
    // Copied first, so the rectangles may lie inside the transform that is about to be cleared.
    const IntRect ra = *a, rb = *b;
    std::memset(t, 0, sizeof *t);
    t->flags = kXformNoDatumShift | kXformSameProjection | kXformSameDatum | kXformSameAs;
    if (std::memcmp(&ra, &rb, sizeof ra) == 0) t->flags |= kXformIdentical;
    double aw = static_cast<double>(ra.x2) - ra.x1, ah = static_cast<double>(ra.y2) - ra.y1;
    double bw = static_cast<double>(rb.x2) - rb.x1, bh = static_cast<double>(rb.y2) - rb.y1;
    // An empty extent counts as 1, which keeps the scale from becoming zero or infinite;
    // LinearToUnits divides by it.
    if (aw == 0) aw = 1;
    if (ah == 0) ah = 1;
    if (bw == 0) bw = 1;
    if (bh == 0) bh = 1;
    t->linScaleX = aw / bw;
    t->linScaleY = ah / bh;
    t->linOffsetX = ra.x1 - rb.x1 * t->linScaleX;
    t->linOffsetY = ra.y1 - rb.y1 * t->linScaleY;
    t->points[0] = t->points[2] = LinearToUnits;
    t->points[1] = t->points[3] = LinearFromUnits;
    t->rects[0] = t->rects[2] = LinearToUnitsRect;
    t->rects[1] = t->rects[3] = LinearFromUnitsRect;
}

// Replaces a transform not marked kXformLinear by one fitted to dataRect. The view rectangle has
// to be worked out through the old slots before XformInitLinear clears them.
void XformSetLinearRect(CoordTransform* t, const IntRect* dataRect) {
    if (t->flags & kXformLinear) return;
    const IntRect data = *dataRect;
    IntRect view;
    XformDataRectToViewSampled(t, &data, &view);
    XformInitLinear(t, &view, &data);
}

// ---------------------------------------------------------------------------
// Sampled rectangles

void XformRectWithSampling(const DRect* in, const CoordTransform* t, DRect* out, XformPointsFn points,
                           XformRectFn rect) {
    XformRectSized(in, t, out, points, rect, (t->flags & kXformLinear) ? 1 : 0);
}

void XformRectSized(const DRect* in, const CoordTransform* t, DRect* out, XformPointsFn points,
                    XformRectFn rect, Flag16 plain) {
    if (plain) {
        rect(nullptr, in, nullptr, out, t);
        return;
    }
    // The corners run around the rectangle, so 0-3 and 1-2 are the width edges and 0-1 and 3-2 the
    // height edges; 4 is the centre.
    DPoint p[5] = {{in->x1, in->y1},
                   {in->x1, in->y2},
                   {in->x2, in->y2},
                   {in->x2, in->y1},
                   {(in->x1 + in->x2) * 0.5, (in->y1 + in->y2) * 0.5}};
    points(nullptr, p, nullptr, p, t, 5);
    double w, h;
    // If both height edges stay vertical the width is a plain difference in x, otherwise the mean
    // length of the width edges: 100 and 104 give 102, which around a centre at 500 makes 449 to
    // 551. A square turned by 45 degrees thus keeps its side length rather than growing to enclose
    // its corners.
    if (p[0].x == p[1].x && p[2].x == p[3].x)
        w = std::fabs(p[0].x - p[3].x);
    else
        w = (std::hypot(p[2].x - p[1].x, p[2].y - p[1].y) + std::hypot(p[3].x - p[0].x, p[3].y - p[0].y)) /
            2.0;
    if (p[0].y == p[3].y && p[1].y == p[2].y)
        h = std::fabs(p[0].y - p[1].y);
    else
        h = (std::hypot(p[3].x - p[2].x, p[3].y - p[2].y) + std::hypot(p[1].x - p[0].x, p[1].y - p[0].y)) /
            2.0;
    *out = {p[4].x - w / 2.0, p[4].y - h / 2.0, p[4].x + w / 2.0, p[4].y + h / 2.0};
}

void XformIntRectWithSampling(const IntRect* in, const CoordTransform* t, IntRect* out, XformPointsFn points,
                              XformRectFn rect) {
    XformIntRectSized(in, t, out, points, rect, (t->flags & kXformLinear) ? 1 : 0);
}

void XformIntRectSized(const IntRect* in, const CoordTransform* t, IntRect* out, XformPointsFn points,
                       XformRectFn rect, Flag16 plain) {
    if (plain) {
        rect(in, nullptr, out, nullptr, t);
        return;
    }
    // The input is read into p before out is written, so both may be the same rectangle, as
    // TextGeometry passes them.
    IntPoint c;
    RectCenter(in, &c);
    IntPoint p[5] = {{in->x1, in->y1}, {in->x1, in->y2}, {in->x2, in->y2}, {in->x2, in->y1}, c};
    points(p, nullptr, p, nullptr, t, 5);
    auto len = [](const IntPoint& a, const IntPoint& b) {
        const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
        return Saturate32(static_cast<std::int64_t>(std::sqrt(dx * dx + dy * dy)));
    };
    std::int32_t w, h;
    if (p[0].x == p[1].x && p[2].x == p[3].x)
        w = Saturate32(std::llabs(static_cast<std::int64_t>(p[0].x) - p[3].x));
    else
        w = AddLongSat(len(p[1], p[2]), len(p[0], p[3])) / 2;
    if (p[0].y == p[3].y && p[1].y == p[2].y)
        h = Saturate32(std::llabs(static_cast<std::int64_t>(p[0].y) - p[1].y));
    else
        h = AddLongSat(len(p[2], p[3]), len(p[0], p[1])) / 2;
    // The halves are truncated, so a width of 101 is passed on as 50.
    RectAroundPoint(out, &p[4], w / 2, h / 2);
}

void XformViewPointToDataRect(const CoordTransform* t, const IntRect* in, IntRect* out) {
    XformIntRectWithSampling(in, t, out, t->points[kSlotViewToData], t->rects[kSlotViewToData]);
}

void XformDataRectToViewSampled(const CoordTransform* t, const IntRect* in, IntRect* out) {
    XformIntRectWithSampling(in, t, out, t->points[kSlotDataToView], t->rects[kSlotDataToView]);
}

// Samples in doubles and rounds just the final edges, so centre and half-widths are not rounded
// separately.
void XformViewDPointToDataRect(const CoordTransform* t, const DRect* in, IntRect* out) {
    DRect r;
    XformRectWithSampling(in, t, &r, t->points[kSlotViewToData], t->rects[kSlotViewToData]);
    *out = {RoundToCoord(r.x1), RoundToCoord(r.y1), RoundToCoord(r.x2), RoundToCoord(r.y2)};
}

// Converting the input to doubles selects the floating-point branch of the point routines, so
// fractions of a window unit survive.
void XformDataRectToViewD(const CoordTransform* t, const IntRect* in, DRect* out) {
    const DRect r{static_cast<double>(in->x1), static_cast<double>(in->y1), static_cast<double>(in->x2),
                  static_cast<double>(in->y2)};
    XformRectWithSampling(&r, t, out, t->points[kSlotDataToView], t->rects[kSlotDataToView]);
}
