// The coordinate transform: the builder's choice of routines and the general
// floating-point path between two records.
#include "coordsys/xform.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "coordsys/units.h"
#include "core/utils.h"
#include "geometry/rect.h"

namespace {

// Points per pass. The point routines below work through a stack buffer of this many points, so an
// input of arbitrary length needs no heap allocation.
constexpr std::uint32_t kChunk = 256;

// Works in place on p: the source's steps are undone outwards towards longitude and latitude, then
// the target's are applied in mirrored order. Each flag cuts out everything nested inside its
// test, so an inner flag matters only when the outer ones are clear. With kXformSameAs set, only
// the scaling to raw units and back remains. A step added for one side needs its counterpart on
// the other, at the same depth.
void GeneralChain(const CoordSysRec* s, const CoordSysRec* t, std::uint32_t flags, DPoint* p,
                  std::uint32_t n) {
    CSysInternalToRawUnits(p, p, s, n);
    if (!(flags & kXformSameAs)) {
        CSysApplyRegAffine(p, p, s, n);
        if (!(flags & kXformSameDatum)) {
            CSysUndoAffine(p, p, s, n);
            if (!(flags & kXformSameProjection)) {
                s->inverse(p, p, s, n);
                // The shift works on geographic coordinates, so it must sit between the source's
                // inverse projection and the target's forward one.
                if (!(flags & kXformNoDatumShift))
                    DatumShift(p, &s->params.datum, &s->ellipsoid, p, &t->params.datum, &t->ellipsoid, n);
                t->forward(p, p, t, n);
            }
            CSysApplyAffine(p, p, t, n);
        }
        CSysUndoRegAffine(p, p, t, n);
    }
    CSysRawUnitsToInternal(p, p, t, n);
}

// Runs GeneralChain over the input in chunks. A chunk is read into buf completely before its
// results are written, so input and output may be the same array. XformViewToDataPointsD and
// XformDataToViewPointsD depend on this.
Flag16 GeneralPoints(const CoordSysRec* s, const CoordSysRec* t, std::uint32_t flags, const IntPoint* inI,
                     const DPoint* inD, IntPoint* outI, DPoint* outD, std::uint32_t count) {
    DPoint buf[kChunk];
    for (std::uint32_t base = 0; base < count; base += kChunk) {
        // The last chunk takes what is left: a count of 600 runs as 256, 256 and 88. A count of 0
        // skips the loop and still returns 1.
        const std::uint32_t n = count - base < kChunk ? count - base : kChunk;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (inI) {
                buf[i].x = inI[base + i].x;
                buf[i].y = inI[base + i].y;
            } else {
                buf[i] = inD[base + i];
            }
        }
        GeneralChain(s, t, flags, buf, n);
        for (std::uint32_t i = 0; i < n; ++i) {
            if (outI) {
                // Rounding happens only here, after the last step, so intermediate results keep
                // their fractions.
                outI[base + i].x = RoundToCoord(buf[i].x);
                outI[base + i].y = RoundToCoord(buf[i].y);
            } else {
                outD[base + i] = buf[i];
            }
        }
    }
    return 1;
}

// The rectangle form of GeneralChain, with the same nesting of flags. The two must be changed
// together, or points and rectangles under one transform would take different paths.
Flag16 GeneralRect(const CoordSysRec* s, const CoordSysRec* t, std::uint32_t flags, const IntRect* inI,
                   const DRect* inD, IntRect* outI, DRect* outD) {
    // The work is done on a local copy, so the output may be the input rectangle itself.
    DRect r;
    if (inI)
        r = {static_cast<double>(inI->x1), static_cast<double>(inI->y1), static_cast<double>(inI->x2),
             static_cast<double>(inI->y2)};
    else
        r = *inD;
    CSysInternalRectToRawUnits(&r, &r, s);
    if (!(flags & kXformSameAs)) {
        CSysApplyRegAffineRect(&r, &r, s);
        if (!(flags & kXformSameDatum)) {
            CSysUndoAffineRect(&r, &r, s);
            if (!(flags & kXformSameProjection)) {
                s->rectInverse(&r, &r, s);
                if (!(flags & kXformNoDatumShift))
                    DatumShiftRect(&r, &s->params.datum, &s->ellipsoid, &r, &t->params.datum, &t->ellipsoid);
                t->rectForward(&r, &r, t);
            }
            CSysApplyAffineRect(&r, &r, t);
        }
        CSysUndoRegAffineRect(&r, &r, t);
    }
    CSysRawUnitsRectToInternal(&r, &r, t);
    if (outI) {
        outI->x1 = RoundToCoord(r.x1);
        outI->y1 = RoundToCoord(r.y1);
        outI->x2 = RoundToCoord(r.x2);
        outI->y2 = RoundToCoord(r.y2);
    } else {
        *outD = r;
    }
    return 1;
}

// Two systems of one projection whose clause affines are absent or the
// identity, and which have no registration affine: the general chain then
// only scales, so the points take that step alone, in one pass, with the
// chain's own operations (the results are the same to the last bit).
bool IdentityOrNoAffine(const CoordSysRec* r) {
    // With bit 0 clear the coefficients are not looked at. With it set, both the affine and its
    // stored inverse must be exactly the identity, because the chain undoes the source's affine
    // and applies the target's. The comparison has no tolerance: a coefficient that is off in its
    // last bit keeps the general chain.
    if (!(r->params.affineFlags & 1)) return true;
    static const double kIdentity[6] = {1, 0, 0, 0, 1, 0};
    for (int k = 0; k < 6; ++k)
        if (r->params.affine[k] != kIdentity[k] || r->params.affineInv[k] != kIdentity[k]) return false;
    return true;
}

// Decides whether ScaledPoints may replace GeneralPoints. The projection must be shared, since
// otherwise the inverse and forward projections have to run, and neither record may carry a
// registration affine. The test is symmetric, so one answer serves both directions.
bool OnlyScaled(const CoordSysRec* a, const CoordSysRec* b, std::uint32_t flags) {
    return (flags & kXformSameProjection) && !(a->flags & kCSysRegAffine) && !(b->flags & kCSysRegAffine) &&
           IdentityOrNoAffine(a) && IdentityOrNoAffine(b);
}

// Goes from the source's internal coordinates to raw units and on to the target's internal ones.
// For example, with source offset 100 and scale 10, internal 250 is raw 15; with target scale 1000
// and offset 5 it becomes 15005.
Flag16 ScaledPoints(const CoordSysRec* s, const CoordSysRec* t, const IntPoint* inI, const DPoint* inD,
                    IntPoint* outI, DPoint* outD, std::uint32_t count) {
    // Local copies let the compiler keep the factors in registers. Read through the pointers, they
    // might have to be reloaded after each store to outD, which is also made of doubles.
    const double sox = s->offsetX, soy = s->offsetY, ssx = s->scaleX, ssy = s->scaleY;
    const double tox = t->offsetX, toy = t->offsetY, tsx = t->scaleX, tsy = t->scaleY;
    DPoint buf[kChunk];
    for (std::uint32_t base = 0; base < count; base += kChunk) {
        const std::uint32_t n = count - base < kChunk ? count - base : kChunk;
        // The divisions first, in a loop of their own, so they overlap.
        for (std::uint32_t i = 0; i < n; ++i) {
            const DPoint p =
                inI ? DPoint{static_cast<double>(inI[base + i].x), static_cast<double>(inI[base + i].y)}
                    : inD[base + i];
            buf[i] = {(p.x - sox) / ssx, (p.y - soy) / ssy};
        }
        // The clamp applies to the raw value, between the division and the target's scaling.
        // Moving it behind the multiplication would limit a different quantity.
        for (std::uint32_t i = 0; i < n; ++i) {
            const DPoint p{ClampCoordValue(buf[i].x) * tsx + tox, ClampCoordValue(buf[i].y) * tsy + toy};
            if (outI)
                outI[base + i] = {RoundToCoord(p.x), RoundToCoord(p.y)};
            else
                outD[base + i] = p;
        }
    }
    return 1;
}

// Has the signature of XformPointsFn so that it can stand in a slot. The first record is the
// source here, and the second in ScaledDataToView.
Flag16 ScaledViewToData(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                        const CoordTransform* t, std::uint32_t count) {
    return ScaledPoints(&t->first, &t->second, inI, inD, outI, outD, count);
}

Flag16 ScaledDataToView(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                        const CoordTransform* t, std::uint32_t count) {
    return ScaledPoints(&t->second, &t->first, inI, inD, outI, outD, count);
}

// The middle of the device area in whole pixels; the fraction of an odd size is dropped. With devX
// 10 and devWidth 101 the x is 60.
IntPoint DeviceCentre(const CoordSysRec* rec) {
    return {static_cast<std::int32_t>(rec->devX + rec->devWidth / 2),
            static_cast<std::int32_t>(rec->devY + rec->devHeight / 2)};
}

// Tells whether leaving out the datum shift would move the picture by less than a pixel. It is
// judged at the centre of the view alone: the centre goes to longitude and latitude, is shifted,
// and the metres between the two positions are compared with the metres to the next pixel on the
// right. A shift of 5 m is dropped at 10 m per pixel and kept at 2 m. The answer holds for the
// scale of this view record, so a transform must be rebuilt when the view changes.
bool ShiftBelowOnePixel(const CoordSysRec* view, const CoordSysRec* data) {
    const IntPoint c = DeviceCentre(view);
    DPoint here;
    CSysIntToLonLat(&c, &here, view, 1);
    DPoint there;
    DatumShift(&here, &view->params.datum, &view->ellipsoid, &there, &data->params.datum, &data->ellipsoid,
               1);
    const double shift = CSysDistance(&here, &there, view, kUnitMetre, kUnitDegree, 0, nullptr, 0);
    const IntPoint right{AddLongSat(c.x, 1), c.y};
    const double pixel = CSysIntDistance(&c, &right, view, kUnitMetre, 0, nullptr, 0);
    // Strictly greater, so a shift of exactly one pixel is kept. A NaN on either side compares
    // false and also keeps the shift.
    return pixel > shift;
}

}  // namespace

// Changes only the number type, in the four combinations of integer and double. The transform is
// not used, hence the unnamed parameter.
Flag16 XformCopyPoints(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                       const CoordTransform*, std::uint32_t count) {
    if (inI) {
        if (outI) {
            // Copying onto itself is skipped, and memmove allows the two arrays to overlap partly.
            if (outI != inI) std::memmove(outI, inI, sizeof(IntPoint) * count);
        } else {
            for (std::uint32_t i = 0; i < count; ++i)
                outD[i] = {static_cast<double>(inI[i].x), static_cast<double>(inI[i].y)};
        }
    } else if (outI) {
        // Double to integer is the one combination that can lose something: fractions are rounded
        // to whole coordinates.
        for (std::uint32_t i = 0; i < count; ++i) outI[i] = {RoundToCoord(inD[i].x), RoundToCoord(inD[i].y)};
    } else if (outD != inD) {
        std::memmove(outD, inD, sizeof(DPoint) * count);
    }
    return 1;
}

// The rectangle counterpart of XformCopyPoints. Corners are copied as they stand, with no sorting
// of x1 against x2 or y1 against y2.
Flag16 XformCopyRect(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD,
                     const CoordTransform*) {
    if (inI) {
        if (outI) {
            if (outI != inI) *outI = *inI;
        } else {
            *outD = {static_cast<double>(inI->x1), static_cast<double>(inI->y1), static_cast<double>(inI->x2),
                     static_cast<double>(inI->y2)};
        }
    } else if (outI) {
        *outI = {RoundToCoord(inD->x1), RoundToCoord(inD->y1), RoundToCoord(inD->x2), RoundToCoord(inD->y2)};
    } else if (outD != inD) {
        *outD = *inD;
    }
    return 1;
}

Flag16 XformViewToDataGeneral(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                              const CoordTransform* t, std::uint32_t count) {
    return GeneralPoints(&t->first, &t->second, t->flags, inI, inD, outI, outD, count);
}

// Source and target records change places, but the flags stay the same, because they describe how
// the pair compares and not a direction.
Flag16 XformDataToViewGeneral(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                              const CoordTransform* t, std::uint32_t count) {
    return GeneralPoints(&t->second, &t->first, t->flags, inI, inD, outI, outD, count);
}

Flag16 XformViewToDataRectGeneral(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD,
                                  const CoordTransform* t) {
    return GeneralRect(&t->first, &t->second, t->flags, inI, inD, outI, outD);
}

Flag16 XformDataToViewRectGeneral(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD,
                                  const CoordTransform* t) {
    return GeneralRect(&t->second, &t->first, t->flags, inI, inD, outI, outD);
}

// Puts the view-bound record first, compares the pair once to get the flags, then fills the slots
// from them. The records are stored by value, so later changes to a or b do not reach the
// transform.
void MakeTransform(CoordTransform* t, const CoordSysRec* a, const CoordSysRec* b) {
    // a or b may live inside t; copy them out first.
    // Byte copies: the records are compared byte for byte below.
    CoordSysRec ra, rb;
    // Plain assignment need not carry over padding bytes, which a byte comparison would see;
    // memcpy does.
    std::memcpy(&ra, a, sizeof ra);
    std::memcpy(&rb, b, sizeof rb);
    // Must follow the two copies above, as it would wipe a or b if they lie inside t. It also
    // clears what this function does not set on every path, such as the linear fields.
    std::memset(t, 0, sizeof *t);
    bool swapped = false;
    // The order changes only when b is view-bound and a is not. If both or neither are, a stays
    // first.
    if ((ra.flags & kCSysViewBound) || !(rb.flags & kCSysViewBound)) {
        std::memcpy(&t->first, &ra, sizeof ra);
        std::memcpy(&t->second, &rb, sizeof rb);
    } else {
        std::memcpy(&t->first, &rb, sizeof rb);
        std::memcpy(&t->second, &ra, sizeof ra);
        // Remembers that the caller's a now sits in t->second, so that the first-to-second slots
        // can still mean a to b.
        swapped = true;
    }
    const CoordSysRec* f = &t->first;
    const CoordSysRec* s = &t->second;
    // True when exactly one record is view-bound, since the ordering above has already put that
    // one first.
    const bool oneSided = (f->flags & kCSysViewBound) && !(s->flags & kCSysViewBound);

    std::uint32_t flags = 0;
    // The flag is settled by the cheap tests if possible: a record without a datum, or equal
    // datums. The pixel test comes last because it needs real coordinate conversions, and it
    // applies only to a view paired with data, where a visible pixel is the measure.
    if ((f->flags & kCSysNoDatum) || (s->flags & kCSysNoDatum) ||
        DatumRecEqual(&f->params.datum, &s->params.datum))
        flags |= kXformNoDatumShift;
    else if (oneSided && ShiftBelowOnePixel(f, s))
        flags |= kXformNoDatumShift;
    // The comparisons below are told whether the datum shift is being skipped, so that flag has to
    // be final before they run.
    const Flag16 ignore = (flags & kXformNoDatumShift) ? 1 : 0;
    if (CSysSameProjection(f, s, ignore)) flags |= kXformSameProjection;
    if (CSysSameDatumAs(f, s, ignore)) flags |= kXformSameDatum;
    if (CSysSameAs(f, s, ignore)) flags |= kXformSameAs;
    if (XformLinearEligible(f, s, ignore, (flags & kXformSameAs) ? 1 : 0)) flags |= kXformLinear;
    t->flags = flags;

    if (oneSided) {
        t->flags &= ~kXformIdentical;
        // This branch assigns no slots itself, so XformSetupLinear has to fill the view-to-data
        // and data-to-view ones, which are copied further down.
        if (t->flags & kXformLinear) {
            XformSetupLinear(t);
        } else {
            // Only the point slots have a scaled shortcut; rectangles take the general routine
            // either way.
            const bool scaled = OnlyScaled(f, s, t->flags);
            t->points[kSlotViewToData] = scaled ? ScaledViewToData : XformViewToDataGeneral;
            t->points[kSlotDataToView] = scaled ? ScaledDataToView : XformDataToViewGeneral;
            t->rects[kSlotViewToData] = XformViewToDataRectGeneral;
            t->rects[kSlotDataToView] = XformDataToViewRectGeneral;
        }
        // The first-to-second slots follow the caller's argument order, not the order of the
        // fields. After MakeTransform(t, data, view), first-to-second is therefore data to view,
        // although t->first holds the view.
        if (swapped) {
            t->points[kSlotFirstToSecond] = t->points[kSlotDataToView];
            t->points[kSlotSecondToFirst] = t->points[kSlotViewToData];
            t->rects[kSlotFirstToSecond] = t->rects[kSlotDataToView];
            t->rects[kSlotSecondToFirst] = t->rects[kSlotViewToData];
        } else {
            t->points[kSlotFirstToSecond] = t->points[kSlotViewToData];
            t->points[kSlotSecondToFirst] = t->points[kSlotDataToView];
            t->rects[kSlotFirstToSecond] = t->rects[kSlotViewToData];
            t->rects[kSlotSecondToFirst] = t->rects[kSlotDataToView];
        }
        return;
    }
    // With no single view side there is nothing to convert between view and data, so those slots
    // hand coordinates through unchanged. Only the first-to-second and second-to-first slots
    // convert for such a pair.
    t->points[kSlotViewToData] = XformCopyPoints;
    t->points[kSlotDataToView] = XformCopyPoints;
    t->rects[kSlotViewToData] = XformCopyRect;
    t->rects[kSlotDataToView] = XformCopyRect;
    // Reached only when the pair is not one-sided. A view paired with data is therefore not marked
    // identical, even if its mapping happens to change nothing.
    if (CSysIsIdentical(f, s)) {
        t->flags |= kXformIdentical;
        t->points[kSlotFirstToSecond] = XformCopyPoints;
        t->points[kSlotSecondToFirst] = XformCopyPoints;
        t->rects[kSlotFirstToSecond] = XformCopyRect;
        t->rects[kSlotSecondToFirst] = XformCopyRect;
    } else {
        // A swap makes the pair one-sided, so none has happened here: a is t->first, and the
        // view-to-data routines run from a to b.
        const bool scaled = OnlyScaled(f, s, t->flags);
        t->points[kSlotFirstToSecond] = scaled ? ScaledViewToData : XformViewToDataGeneral;
        t->points[kSlotSecondToFirst] = scaled ? ScaledDataToView : XformDataToViewGeneral;
        t->rects[kSlotFirstToSecond] = XformViewToDataRectGeneral;
        t->rects[kSlotSecondToFirst] = XformDataToViewRectGeneral;
    }
}

// Both sides come from the same bytes, so they match even in the padding of this uninitialised
// local.
void XformInitIdentity(CoordTransform* t) {
    CoordSysRec plain;
    CSysInitPlain(&plain);
    MakeTransform(t, &plain, &plain);
}

// The object is static: the pointer stays valid for the life of the program, and callers must not
// free it.
const CoordTransform* XformIdentity() {
    static CoordTransform identity;
    static bool built = false;
    if (!built) {
        XformInitIdentity(&identity);
        built = true;
    }
    return &identity;
}

Flag16 XformIsLinear(const CoordTransform* t) {
    return (t->flags & kXformLinear) ? 1 : 0;
}
// Reports the identical-records case only. A result of 0 does not mean that coordinates will
// change.
Flag16 XformIsIdentity(const CoordTransform* t) {
    return (t->flags & kXformIdentical) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Slot callers

Flag16 XformPoints(const CoordTransform* t, const IntPoint* in, IntPoint* out, std::uint32_t count) {
    // The null pointers tell the routine which number type to use. The other slot callers pass
    // them in the same way.
    return t->points[kSlotFirstToSecond](in, nullptr, out, nullptr, t, count);
}
// Integer results are rounded, so going there and back need not return the starting point.
Flag16 XformPointsBack(const CoordTransform* t, const IntPoint* in, IntPoint* out, std::uint32_t count) {
    return t->points[kSlotSecondToFirst](in, nullptr, out, nullptr, t, count);
}
Flag16 XformRect(const CoordTransform* t, const IntRect* in, IntRect* out) {
    return t->rects[kSlotFirstToSecond](in, nullptr, out, nullptr, t);
}
Flag16 XformRectBack(const CoordTransform* t, const IntRect* in, IntRect* out) {
    return t->rects[kSlotSecondToFirst](in, nullptr, out, nullptr, t);
}
Flag16 XformDoubles(const CoordTransform* t, const DPoint* in, DPoint* out, std::uint32_t count) {
    return t->points[kSlotFirstToSecond](nullptr, in, nullptr, out, t, count);
}
// The view and data callers convert only when exactly one of the two records was view-bound;
// otherwise their slots copy.
Flag16 XformViewToDataPoints(const CoordTransform* t, const IntPoint* in, IntPoint* out,
                             std::uint32_t count) {
    return t->points[kSlotViewToData](in, nullptr, out, nullptr, t, count);
}
Flag16 XformDataToViewPoints(const CoordTransform* t, const IntPoint* in, IntPoint* out,
                             std::uint32_t count) {
    return t->points[kSlotDataToView](in, nullptr, out, nullptr, t, count);
}
Flag16 XformViewToDataRect(const CoordTransform* t, const IntRect* in, IntRect* out) {
    return t->rects[kSlotViewToData](in, nullptr, out, nullptr, t);
}
Flag16 XformDataToViewRect(const CoordTransform* t, const IntRect* in, IntRect* out) {
    return t->rects[kSlotDataToView](in, nullptr, out, nullptr, t);
}
Flag16 XformViewToDataDoubles(const CoordTransform* t, const DPoint* in, DPoint* out, std::uint32_t count) {
    return t->points[kSlotViewToData](nullptr, in, nullptr, out, t, count);
}
Flag16 XformDataToViewDoubles(const CoordTransform* t, const DPoint* in, DPoint* out, std::uint32_t count) {
    return t->points[kSlotDataToView](nullptr, in, nullptr, out, t, count);
}
Flag16 XformDataToViewDRect(const CoordTransform* t, const DRect* in, DRect* out) {
    return t->rects[kSlotDataToView](nullptr, in, nullptr, out, t);
}
// Takes the slot's double output and rounds it here, so the fractions of the input take part in
// the conversion.
Flag16 XformViewDRectToDataRect(const CoordTransform* t, const DRect* in, IntRect* out) {
    DRect r;
    const Flag16 ok = t->rects[kSlotViewToData](nullptr, in, nullptr, &r, t);
    *out = {RoundToCoord(r.x1), RoundToCoord(r.y1), RoundToCoord(r.x2), RoundToCoord(r.y2)};
    return ok;
}
// One slot call per point through a local double, which needs no scratch array. The return value
// is that of the last point, or 1 for a count of 0.
Flag16 XformViewDoublesToDataInt(const CoordTransform* t, const DPoint* in, IntPoint* out,
                                 std::uint32_t count) {
    Flag16 ok = 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        DPoint p;
        ok = t->points[kSlotViewToData](nullptr, &in[i], nullptr, &p, t, 1);
        out[i] = {RoundToCoord(p.x), RoundToCoord(p.y)};
    }
    return ok;
}
// The integers are first widened into out, which then serves as both input and output of the slot.
// The arrays must not overlap: an output point takes more room than an input point, so writing
// out[0] would overwrite in[1] before it is read.
Flag16 XformViewToDataPointsD(const CoordTransform* t, const IntPoint* in, DPoint* out, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = {static_cast<double>(in[i].x), static_cast<double>(in[i].y)};
    return t->points[kSlotViewToData](nullptr, out, nullptr, out, t, count);
}
Flag16 XformDataToViewPointsD(const CoordTransform* t, const IntPoint* in, DPoint* out, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = {static_cast<double>(in[i].x), static_cast<double>(in[i].y)};
    return t->points[kSlotDataToView](nullptr, out, nullptr, out, t, count);
}
Flag16 XformDataRectToViewDRect(const CoordTransform* t, const IntRect* in, DRect* out) {
    const DRect r{static_cast<double>(in->x1), static_cast<double>(in->y1), static_cast<double>(in->x2),
                  static_cast<double>(in->y2)};
    return t->rects[kSlotDataToView](nullptr, &r, nullptr, out, t);
}
// Changes only which window range the window functions use; the slots and their results stay as
// they are. MakeTransform clears the flag, so it must be set again after a rebuild. A null
// transform is ignored.
void XformSetOutputRange(CoordTransform* t, int on) {
    if (!t) return;
    if (on)
        t->flags |= kXformOutputRange;
    else
        t->flags &= ~kXformOutputRange;
}

// A null transform counts as a screen.
int XformWindowRange(const CoordTransform* t) {
    return t && (t->flags & kXformOutputRange) ? kWinRangeOutput : kWinRangeScreen;
}

// Points become whole view coordinates first and window coordinates second, so both roundings
// apply. As above, the last point decides the return value.
Flag16 XformDataToWindowPoints(const CoordTransform* t, const IntPoint* in, PwlPoint* out,
                               std::uint32_t count) {
    Flag16 ok = 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        IntPoint p;
        ok = t->points[kSlotDataToView](&in[i], nullptr, &p, nullptr, t, 1);
        IntPointsToWindowPoints(&p, &out[i], 1, nullptr, XformWindowRange(t));
    }
    return ok;
}
Flag16 XformDataToWindowRect(const CoordTransform* t, const IntRect* in, PwlRect* out) {
    IntRect r;
    const Flag16 ok = t->rects[kSlotDataToView](in, nullptr, &r, nullptr, t);
    // The window rectangle is written whatever the slot returned, so a caller that cares must look
    // at the return value.
    RectToWindowRect(&r, out, XformWindowRange(t));
    return ok;
}
Flag16 XformWindowRectToData(const CoordTransform* t, const PwlRect* in, IntRect* out) {
    IntRect r;
    WindowRectToRect(in, &r);
    return t->rects[kSlotViewToData](&r, nullptr, out, nullptr, t);
}
// The window points are turned into integers in out, which the slot then converts in place. The
// count is narrowed to int on the way and must fit in one.
Flag16 XformWindowPointsToData(const CoordTransform* t, const PwlPoint* in, IntPoint* out,
                               std::uint32_t count) {
    WPointsToInt(in, out, static_cast<int>(count));
    return t->points[kSlotViewToData](out, nullptr, out, nullptr, t, count);
}

// ---------------------------------------------------------------------------
// Distances between the view and the data side

namespace {

// Maps a segment reaching d pixels to both sides of the view's centre; the callers halve the
// result. Doubling the length and halving afterwards also halves the error of rounding the ends.
// At 10 data units per pixel, d = 3 around 100 covers 97 to 103, which is 60 data units long and
// gives 30. The centre is used because the scale of a curved projection varies across the view.
IntRect DataSegmentRect(const CoordTransform* t, std::int64_t d, bool vertical) {
    const IntPoint c = DeviceCentre(&t->first);
    // The callers pass the magnitude of a 16-bit value, at most 32768, so the cast loses nothing.
    const std::int32_t h = static_cast<std::int32_t>(d);
    IntRect r = vertical ? IntRect{c.x, AddLongSat(c.y, -h), c.x, AddLongSat(c.y, h)}
                         : IntRect{AddLongSat(c.x, -h), c.y, AddLongSat(c.x, h), c.y};
    IntRect out;
    t->rects[kSlotViewToData](&r, nullptr, &out, nullptr, t);
    return out;
}

std::int16_t DataDistToView(std::int32_t distance, const CoordTransform* t, bool vertical) {
    IntPoint c = DeviceCentre(&t->first);
    IntPoint dc;
    // The view's centre is taken to the data side first, so the segment built there is measured in
    // the middle of the view.
    t->points[kSlotViewToData](&c, nullptr, &dc, nullptr, t, 1);
    // INT32_MIN has no positive counterpart in 32 bits, so it becomes INT32_MAX instead of
    // overflowing.
    const std::int32_t d = distance < 0 ? (distance == INT32_MIN ? INT32_MAX : -distance) : distance;
    IntRect r = vertical ? IntRect{dc.x, AddLongSat(dc.y, -d), dc.x, AddLongSat(dc.y, d)}
                         : IntRect{AddLongSat(dc.x, -d), dc.y, AddLongSat(dc.x, d), dc.y};
    IntRect out;
    t->rects[kSlotDataToView](&r, nullptr, &out, nullptr, t);
    // Subtracted in 64 bits, because two 32-bit ends can lie further apart than 32 bits can hold.
    // The extent may be negative where an axis runs the other way: ends at 300 and 100 give -200,
    // and half the magnitude is 100.
    const std::int64_t extent =
        vertical ? static_cast<std::int64_t>(out.y2) - out.y1 : static_cast<std::int64_t>(out.x2) - out.x1;
    std::int64_t half = std::llabs(extent) / 2;
    // The result is kept within 1 to 32767, so even a distance of 0 gives one pixel and a large
    // one still fits the 16-bit return type.
    if (half < 1) half = 1;
    if (half > 32767) half = 32767;
    return static_cast<std::int16_t>(half);
}

}  // namespace

// The distance is widened before abs, so -32768 becomes 32768. The largest possible difference of
// the ends, 4294967295, halves to 2147483647 and still fits the result. Unlike the opposite
// direction there is no minimum, so 0 can be returned.
std::int32_t XformViewDistYToData(std::int16_t distance, const CoordTransform* t) {
    const IntRect r = DataSegmentRect(t, std::abs(static_cast<int>(distance)), true);
    return static_cast<std::int32_t>(std::llabs(static_cast<std::int64_t>(r.y2) - r.y1) / 2);
}

// The horizontal form: the segment runs along x, and its y extent is ignored.
std::int32_t XformViewDistXToData(std::int16_t distance, const CoordTransform* t) {
    const IntRect r = DataSegmentRect(t, std::abs(static_cast<int>(distance)), false);
    return static_cast<std::int32_t>(std::llabs(static_cast<std::int64_t>(r.x2) - r.x1) / 2);
}

std::int16_t XformDataDistYToView(std::int32_t distance, const CoordTransform* t) {
    return DataDistToView(distance, t, true);
}

std::int16_t XformDataDistXToView(std::int32_t distance, const CoordTransform* t) {
    return DataDistToView(distance, t, false);
}
