// Conversions between the five kinds of coordinates of one record: single
// steps and the fixed chains the rest of the program calls. Every routine
// may work in place on arrays of the same point type.
#include <cmath>
#include <cstring>

#include "coordsys/coordsys.h"
#include "coordsys/proj_internal.h"
#include "core/utils.h"
#include "geometry/rect.h"

namespace {

using projimpl::kD2R;
using projimpl::kR2D;
using projimpl::Lim;

// Orders the corners so that x1 <= x2 and y1 <= y2. Each axis is swapped on its own, and an edge
// that is NaN stays where it is because the comparison is false.
void Normalize(DRect* r) {
    if (r->x2 < r->x1) std::swap(r->x1, r->x2);
    if (r->y2 < r->y1) std::swap(r->y1, r->y2);
}

// The pass-through for steps that do not apply to a record. memmove allows partly overlapping
// arrays, and in-place calls cost nothing.
void Copy(const DPoint* in, DPoint* out, std::uint32_t count) {
    if (in != out) std::memmove(out, in, sizeof(DPoint) * count);
}

// The four corners through an affine, then their bounding box.
void AffineRect(const double c[6], const DRect* in, DRect* out) {
    // All input is read into p before out is written, so in and out may be the same rectangle.
    // With a rotation the box grows, and undoing the affine does not bring the old rectangle back:
    // x-y, x+y turns the square 0..1 into (-1,0)-(1,2), and the inverse of that box gives
    // (-0.5,-0.5)-(1.5,1.5).
    DPoint p[4] = {{in->x1, in->y1}, {in->x1, in->y2}, {in->x2, in->y2}, {in->x2, in->y1}};
    AffineApply(c, p, p, 4);
    DRect r{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int i = 1; i < 4; ++i) {
        if (p[i].x < r.x1) r.x1 = p[i].x;
        if (p[i].x > r.x2) r.x2 = p[i].x;
        if (p[i].y < r.y1) r.y1 = p[i].y;
        if (p[i].y > r.y2) r.y2 = p[i].y;
    }
    *out = r;
}

// The registration affine links raw units to coordinates; its presence is kept in the record's
// flags.
bool HasReg(const CoordSysRec* rec) {
    return (rec->flags & kCSysRegAffine) != 0;
}
// The clause affine links the projection's output to coordinates. Its presence is bit 0 of the
// stored block, apart from the record's flags, so a record can have either affine, both or
// neither.
bool HasAffine(const CoordSysRec* rec) {
    return (rec->params.affineFlags & 1) != 0;
}

void ToInt(const DPoint* in, IntPoint* out) {
    const DPoint p = *in;
    out->x = RoundToCoord(p.x);
    out->y = RoundToCoord(p.y);
}

void ToIntRect(const DRect* in, IntRect* out) {
    // Works on a copy, so the caller's rectangle keeps its corner order while the integer one
    // comes out ordered.
    DRect r = *in;
    Normalize(&r);
    out->x1 = RoundToCoord(r.x1);
    out->y1 = RoundToCoord(r.y1);
    out->x2 = RoundToCoord(r.x2);
    out->y2 = RoundToCoord(r.y2);
}

void FromInt(const IntPoint* in, DPoint* out, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const IntPoint p = in[i];
        out[i].x = p.x;
        out[i].y = p.y;
    }
}

void FromIntRect(const IntRect* in, DRect* out) {
    const IntRect r = *in;
    *out = {static_cast<double>(r.x1), static_cast<double>(r.y1), static_cast<double>(r.x2),
            static_cast<double>(r.y2)};
}

// Datum shift of a rectangle: the two corners as points, then normalised.
void ShiftRect(const DRect* in, DRect* out, const CoordSysRec* rec, const DatumRec* datum) {
    // Only two opposite corners are shifted; the other two do not influence the result. The local
    // array lets in and out be the same rectangle.
    DPoint c[2] = {{in->x1, in->y1}, {in->x2, in->y2}};
    CSysShiftDatum(c, c, rec, 2, datum);
    *out = {c[0].x, c[0].y, c[1].x, c[1].y};
    Normalize(out);
}

}  // namespace

// ---------------------------------------------------------------------------
// Clamps and angles

void ClampCoordMagnitude(DPoint* p) {
    // Infinities become +-1e50 and 1e-60 becomes 0, while a NaN fails every comparison and passes
    // through unchanged.
    p->x = ClampCoordValue(p->x);
    p->y = ClampCoordValue(p->y);
}

void ClampCoordPoint(DPoint* p) {
    ClampCoordMagnitude(p);
}

void ClampCoordRect(DRect* r) {
    r->x1 = ClampCoordValue(r->x1);
    r->y1 = ClampCoordValue(r->y1);
    r->x2 = ClampCoordValue(r->x2);
    r->y2 = ClampCoordValue(r->y2);
}

// Holds the latitude within +-85 degrees for the listed projection types and leaves the longitude
// alone. A latitude of 89 becomes 85 for type 10 and stays 89 for a type that is not listed.
void CSysClampLonLatPoint(DPoint* p, const CoordSysRec* rec) {
    switch (rec->type) {
        case 3:
        case 10:
        case 19:
        case 20:
        case 26:
        case 31:
            if (p->y < -85.0) p->y = -85.0;
            if (p->y > 85.0) p->y = 85.0;
            break;
        default:
            break;
    }
}

// Applies the latitude clamp to both corners. The corners are not reordered: a rectangle with x2 <
// x1 keeps that order.
void CSysNormalizeRectCorners(DRect* r, const CoordSysRec* rec) {
    DPoint a{r->x1, r->y1}, b{r->x2, r->y2};
    CSysClampLonLatPoint(&a, rec);
    CSysClampLonLatPoint(&b, rec);
    *r = {a.x, a.y, b.x, b.y};
}

void LonLatToRadians(const DPoint* in, DPoint* out) {
    // The limits are in degrees, so they are applied before the scaling here and after it in
    // RadiansToLonLat.
    out->x = Lim(in->x, -360.0, 360.0) * kD2R;
    out->y = Lim(in->y, -90.0, 90.0) * kD2R;
}

void RadiansToLonLat(const DPoint* in, DPoint* out) {
    out->x = Lim(in->x * kR2D, -360.0, 360.0);
    out->y = Lim(in->y * kR2D, -90.0, 90.0);
}

// ---------------------------------------------------------------------------
// Single steps

void CSysInternalToRawUnits(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const DPoint p = in[i];
        out[i].x = (p.x - rec->offsetX) / rec->scaleX;
        out[i].y = (p.y - rec->offsetY) / rec->scaleY;
    }
}

void CSysInternalRectToRawUnits(const DRect* in, DRect* out, const CoordSysRec* rec) {
    DPoint c[2] = {{in->x1, in->y1}, {in->x2, in->y2}};
    CSysInternalToRawUnits(c, c, rec, 2);
    *out = {c[0].x, c[0].y, c[1].x, c[1].y};
    // A negative scale reverses the edges, so they are put in order again: with scaleY -10 and
    // offset 0, y from 0 to 100 becomes 0 to -10 and then -10 to 0.
    Normalize(out);
}

void CSysRawUnitsToInternal(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        DPoint p = in[i];
        // The clamp comes before the scaling so that an infinite or huge raw value enters the
        // product as at most 1e50 in magnitude. It acts on the local copy, so the input array
        // keeps its values.
        ClampCoordMagnitude(&p);
        out[i].x = p.x * rec->scaleX + rec->offsetX;
        out[i].y = p.y * rec->scaleY + rec->offsetY;
    }
}

void CSysRawUnitsRectToInternal(const DRect* in, DRect* out, const CoordSysRec* rec) {
    DPoint c[2] = {{in->x1, in->y1}, {in->x2, in->y2}};
    CSysRawUnitsToInternal(c, c, rec, 2);
    *out = {c[0].x, c[0].y, c[1].x, c[1].y};
    Normalize(out);
}

// Goes from raw units to coordinates. Without a registration affine the two are the same numbers
// and the points are only copied.
void CSysApplyRegAffine(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    if (HasReg(rec))
        AffineApply(rec->regAffine, in, out, count);
    else
        Copy(in, out, count);
}

void CSysUndoRegAffine(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    // Uses the stored inverse rather than inverting on each call, so regAffine and regAffineInv
    // must change together.
    if (HasReg(rec))
        AffineApply(rec->regAffineInv, in, out, count);
    else
        Copy(in, out, count);
}

// Last step from longitude/latitude to coordinates, after the projection; CSysUndoAffine is the
// first step back.
void CSysApplyAffine(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    if (HasAffine(rec))
        AffineApply(rec->params.affine, in, out, count);
    else
        Copy(in, out, count);
}

void CSysUndoAffine(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    if (HasAffine(rec))
        AffineApply(rec->params.affineInv, in, out, count);
    else
        Copy(in, out, count);
}

void CSysApplyRegAffineRect(const DRect* in, DRect* out, const CoordSysRec* rec) {
    // With an affine the result is an ordered bounding box; without one the rectangle is copied as
    // it is, corner order included.
    if (HasReg(rec))
        AffineRect(rec->regAffine, in, out);
    else
        *out = *in;
}

void CSysUndoRegAffineRect(const DRect* in, DRect* out, const CoordSysRec* rec) {
    if (HasReg(rec))
        AffineRect(rec->regAffineInv, in, out);
    else
        *out = *in;
}

void CSysApplyAffineRect(const DRect* in, DRect* out, const CoordSysRec* rec) {
    if (HasAffine(rec))
        AffineRect(rec->params.affine, in, out);
    else
        *out = *in;
}

void CSysUndoAffineRect(const DRect* in, DRect* out, const CoordSysRec* rec) {
    if (HasAffine(rec))
        AffineRect(rec->params.affineInv, in, out);
    else
        *out = *in;
}

void CSysProjectForward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    // The routine pointer is called without a check, so the record's slots must be filled before
    // any conversion. The chains below pass the same array as in and out, so each installed
    // routine has to work in place.
    rec->forward(in, out, rec, count);
}

void CSysProjectInverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    rec->inverse(in, out, rec, count);
}

void CSysProjectRectForward(const DRect* in, DRect* out, const CoordSysRec* rec) {
    rec->rectForward(in, out, rec);
}

void CSysProjectRectInverse(const DRect* in, DRect* out, const CoordSysRec* rec) {
    rec->rectInverse(in, out, rec);
}

void CSysDatumOf(const CoordSysRec* rec, DatumRec* out) {
    // A record without a datum reports ellipsoid 29, the mark that makes CSysShiftDatum skip the
    // shift when this datum is handed to it later. The mark is set after the clear, which is given
    // the whole record.
    if (rec->flags & kCSysNoDatum) {
        DatumRecordClear(out);
        out->ellipsoid = kEllipsoidNoDatum;
    } else {
        *out = rec->params.datum;
    }
}

void CSysShiftDatum(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count,
                    const DatumRec* given) {
    // Shifts from the given datum to the record's own, and only when both exist and differ;
    // otherwise the degrees are copied unchanged. The flag is tested first, so given is not read
    // for a record without a datum, but it must point to a datum for every other record.
    if (!(rec->flags & kCSysNoDatum) && given->ellipsoid != kEllipsoidNoDatum &&
        !DatumRecEqual(given, &rec->params.datum)) {
        EllipsoidParams ge;
        // The given datum carries only an ellipsoid number, so its parameters are looked up; those
        // of the record's datum are already stored in it.
        EllipsoidLookup(given->ellipsoid, &ge);
        DatumShift(in, given, &ge, out, &rec->params.datum, &rec->ellipsoid, count);
    } else {
        Copy(in, out, count);
    }
}

void CSysCopyWithDatum(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count,
                       DatumRec* datumOut) {
    Copy(in, out, count);
    // The caller may pass null when it does not need the datum. No shift takes place: the points
    // stay in the record's own datum, which is what gets reported.
    if (datumOut) CSysDatumOf(rec, datumOut);
}

void CSysCopyRectWithDatum(const DRect* in, DRect* out, const CoordSysRec* rec, DatumRec* datumOut) {
    *out = *in;
    Normalize(out);
    if (datumOut) CSysDatumOf(rec, datumOut);
}

// ---------------------------------------------------------------------------
// Chains

void CSysIntToRawUnits(const IntPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    // The integers are widened into out first, and the remaining steps run in place there, so no
    // temporary array is needed.
    FromInt(in, out, count);
    CSysInternalToRawUnits(out, out, rec, count);
}

void CSysIntRectToRawUnits(const IntRect* in, DRect* out, const CoordSysRec* rec) {
    FromIntRect(in, out);
    CSysInternalRectToRawUnits(out, out, rec);
}

void CSysRawUnitsToInt(const DPoint* in, IntPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        // Goes point by point through a local DPoint, because the IntPoint output cannot hold the
        // intermediate doubles. The input array is not changed.
        DPoint p = in[i];
        CSysRawUnitsToInternal(&p, &p, rec, 1);
        ToInt(&p, &out[i]);
    }
}

void CSysRawUnitsRectToInt(const DRect* in, IntRect* out, const CoordSysRec* rec) {
    DRect r;
    CSysRawUnitsRectToInternal(in, &r, rec);
    ToIntRect(&r, out);
}

void CSysIntToCoords(const IntPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    // Internal to raw units first, then the registration affine; CSysCoordsToInt takes the same
    // steps backwards.
    CSysIntToRawUnits(in, out, rec, count);
    CSysApplyRegAffine(out, out, rec, count);
}

void CSysIntRectToCoords(const IntRect* in, DRect* out, const CoordSysRec* rec) {
    CSysIntRectToRawUnits(in, out, rec);
    CSysApplyRegAffineRect(out, out, rec);
}

void CSysCoordsToInt(const DPoint* in, IntPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        DPoint p = in[i];
        // The affine is undone before scaling because scale and offset are defined on raw units,
        // not on coordinates.
        CSysUndoRegAffine(&p, &p, rec, 1);
        CSysRawUnitsToInternal(&p, &p, rec, 1);
        ToInt(&p, &out[i]);
    }
}

void CSysCoordsRectToInt(const DRect* in, IntRect* out, const CoordSysRec* rec) {
    DRect r;
    CSysUndoRegAffineRect(in, &r, rec);
    CSysRawUnitsRectToInternal(&r, &r, rec);
    ToIntRect(&r, out);
}

void CSysInternalToCoordsD(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    CSysInternalToRawUnits(in, out, rec, count);
    CSysApplyRegAffine(out, out, rec, count);
}

void CSysCoordsToInternalD(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    CSysUndoRegAffine(in, out, rec, count);
    CSysRawUnitsToInternal(out, out, rec, count);
}

void CSysProjectPoints(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    // The projection yields values in its own plane, on which the clause affine is defined, so the
    // order cannot be swapped. CSysUnprojectPoints reverses both steps.
    CSysProjectForward(in, out, rec, count);
    CSysApplyAffine(out, out, rec, count);
}

void CSysProjectRect(const DRect* in, DRect* out, const CoordSysRec* rec) {
    CSysProjectRectForward(in, out, rec);
    CSysApplyAffineRect(out, out, rec);
}

void CSysUnprojectPoints(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    CSysUndoAffine(in, out, rec, count);
    CSysProjectInverse(out, out, rec, count);
}

void CSysUnprojectRect(const DRect* in, DRect* out, const CoordSysRec* rec) {
    CSysUndoAffineRect(in, out, rec);
    CSysProjectRectInverse(out, out, rec);
}

void CSysProjectToRawUnits(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    // No datum shift is made, so the longitudes and latitudes must already be in the record's
    // datum; CSysGeoToRawUnits is the variant that takes another datum.
    CSysProjectPoints(in, out, rec, count);
    CSysUndoRegAffine(out, out, rec, count);
}

void CSysGeoToCoords(const DPoint* in, const DatumRec* datum, DPoint* out, const CoordSysRec* rec,
                     std::uint32_t count) {
    // The shift works on degrees and has to come before the projection, which uses the record's
    // own ellipsoid.
    CSysShiftDatum(in, out, rec, count, datum);
    CSysProjectPoints(out, out, rec, count);
}

void CSysGeoRectToCoordsRect(const DRect* in, const DatumRec* datum, DRect* out, const CoordSysRec* rec) {
    // The shifted rectangle is ordered before the projection's rectangle routine receives it.
    ShiftRect(in, out, rec, datum);
    CSysProjectRect(out, out, rec);
}

void CSysGeoToRawUnits(const DPoint* in, const DatumRec* datum, DPoint* out, const CoordSysRec* rec,
                       std::uint32_t count) {
    CSysGeoToCoords(in, datum, out, rec, count);
    // Projected points are coordinates, so the registration affine is taken off to reach raw
    // units.
    CSysUndoRegAffine(out, out, rec, count);
}

void CSysGeoRectToRawRect(const DRect* in, const DatumRec* datum, DRect* out, const CoordSysRec* rec) {
    CSysGeoRectToCoordsRect(in, datum, out, rec);
    CSysUndoRegAffineRect(out, out, rec);
}

void CSysGeoToInternalD(const DPoint* in, const DatumRec* datum, DPoint* out, const CoordSysRec* rec,
                        std::uint32_t count) {
    CSysGeoToRawUnits(in, datum, out, rec, count);
    CSysRawUnitsToInternal(out, out, rec, count);
}

void CSysGeoToInt(const DPoint* in, const DatumRec* datum, IntPoint* out, const CoordSysRec* rec,
                  std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        DPoint p = in[i];
        // Runs shift, projection, affines and scaling in double, and rounds once at the end, so no
        // rounding error builds up between steps.
        CSysGeoToInternalD(&p, datum, &p, rec, 1);
        ToInt(&p, &out[i]);
    }
}

void CSysGeoRectToIntRect(const DRect* in, const DatumRec* datum, IntRect* out, const CoordSysRec* rec) {
    DRect r;
    CSysGeoRectToRawRect(in, datum, &r, rec);
    CSysRawUnitsRectToInternal(&r, &r, rec);
    ToIntRect(&r, out);
}

void CSysGeoToGridUnits(const DPoint* in, const DatumRec* datum, DPoint* out, const CoordSysRec* rec,
                        std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        DPoint p = in[i];
        // Gives coordinates snapped to the internal integer grid, by going to integers and back.
        // With scale 100, offset 0 and no registration affine, 1.2345 becomes 123.45 internally;
        // rounded to 123, it returns as 1.23.
        CSysGeoToCoords(&p, datum, &p, rec, 1);
        IntPoint ip;
        CSysCoordsToInt(&p, &ip, rec, 1);
        CSysIntToCoords(&ip, &out[i], rec, 1);
    }
}

void CSysGeoRectToGridUnits(const DRect* in, const DatumRec* datum, DRect* out, const CoordSysRec* rec) {
    DRect r;
    CSysGeoRectToCoordsRect(in, datum, &r, rec);
    IntRect ir;
    // The snapping is done on the rectangle's edges after projection, so the result is what a
    // stored integer rectangle would give back.
    CSysCoordsRectToInt(&r, &ir, rec);
    CSysIntRectToCoords(&ir, out, rec);
}

void CSysRawUnitsToLonLat(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    // Raw units become coordinates, then projection values, then longitude/latitude. Both affines
    // are needed in this order since the clause affine is defined on coordinates. The result is in
    // the record's own datum.
    CSysApplyRegAffine(in, out, rec, count);
    CSysUndoAffine(out, out, rec, count);
    CSysProjectInverse(out, out, rec, count);
}

void CSysRawUnitsToGeo(const DPoint* in, DPoint* out, DatumRec* datumOut, const CoordSysRec* rec,
                       std::uint32_t count) {
    CSysRawUnitsToLonLat(in, out, rec, count);
    if (datumOut) CSysDatumOf(rec, datumOut);
}

void CSysRawUnitsRectToGeoRect(const DRect* in, DRect* out, DatumRec* datumOut, const CoordSysRec* rec) {
    // Each affine step takes a new bounding box, so with rotated affines the result can be larger
    // than the area that was passed in.
    CSysApplyRegAffineRect(in, out, rec);
    CSysUndoAffineRect(out, out, rec);
    CSysProjectRectInverse(out, out, rec);
    if (datumOut) CSysDatumOf(rec, datumOut);
}

void CSysInternalDToGeo(const DPoint* in, DPoint* out, DatumRec* datumOut, const CoordSysRec* rec,
                        std::uint32_t count) {
    CSysInternalToRawUnits(in, out, rec, count);
    // datumOut is handed on as it is, so null is allowed here too.
    CSysRawUnitsToGeo(out, out, datumOut, rec, count);
}

void CSysIntToLonLat(const IntPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count) {
    CSysIntToRawUnits(in, out, rec, count);
    CSysRawUnitsToLonLat(out, out, rec, count);
}

void CSysIntToGeo(const IntPoint* in, DPoint* out, DatumRec* datumOut, const CoordSysRec* rec,
                  std::uint32_t count) {
    CSysIntToLonLat(in, out, rec, count);
    if (datumOut) CSysDatumOf(rec, datumOut);
}

void CSysIntRectToGeoRect(const IntRect* in, DRect* out, DatumRec* datumOut, const CoordSysRec* rec) {
    CSysIntRectToRawUnits(in, out, rec);
    // The raw rectangle is already ordered at this point, even when a negative scale turned it
    // over.
    CSysRawUnitsRectToGeoRect(out, out, datumOut, rec);
}

void CSysCoordsToGeo(const DPoint* in, DPoint* out, DatumRec* datumOut, const CoordSysRec* rec,
                     std::uint32_t count) {
    // Starts from coordinates, so neither the scale and offset nor the registration affine is
    // involved, only the clause affine and the inverse projection.
    CSysUnprojectPoints(in, out, rec, count);
    if (datumOut) CSysDatumOf(rec, datumOut);
}

void CSysCoordsRectToGeoRect(const DRect* in, DRect* out, DatumRec* datumOut, const CoordSysRec* rec) {
    CSysUnprojectRect(in, out, rec);
    if (datumOut) CSysDatumOf(rec, datumOut);
}
