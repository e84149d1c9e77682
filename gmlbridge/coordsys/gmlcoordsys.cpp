// The coordinate-system base: the conversion chains, the settings, the
// comparisons, the measurements and the text forms, each on the program's
// record that the object keeps.
#include "gmlbridge/coordsys/gmlcoordsys.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "coordsys/prjlist.h"
#include "coordsys/units.h"
#include "gmlbridge/base/proptree.h"
#include "gmlbridge/base/utiltext.h"

namespace {

// Swaps each axis on its own, so corners (10, 2) and (4, 8) become (4, 2) and (10, 8). Code that
// moves the two corners as plain points can turn an axis round, so it calls this last to restore
// x1 <= x2 and y1 <= y2. A NaN compares false and is left in place.
void NormalizeCorners(DRect* r) {
    if (r->x2 < r->x1) std::swap(r->x1, r->x2);
    if (r->y2 < r->y1) std::swap(r->y1, r->y2);
}

// The library writes its doubles at 16 significant digits, general form; a
// zero of either sign is "0".
void Number16Text(double value, char* out, std::size_t size) {
    // Negative zero compares equal to 0, so it is replaced by the literal 0.0 and loses its sign
    // before formatting.
    UtilFormatDouble(value == 0 ? 0.0 : value, out, size, false, 16, 0, -1);
}

}  // namespace

void CoordSysParamBlock::Clear(CoordSysParamBlock* block) {
    CSysParamsClear(block);
}

void CoordSysParamBlockDefault(CoordSysParamBlock* block) {
    CSysParamsDefault(block);
}

double ClampMagnitude(double value) {
    return ClampScaleMagnitude(value);
}

// Reduces the answer to 1 or 0: a code that UnitIsLinear refuses gives 0, whatever else it may be.
int CoordUnitKind(int code) {
    return UnitIsLinear(code) ? 1 : 0;
}

int CoordUnitCode(int code) {
    return UnitAreaUnit(code);
}

void CoordUnitConvert(double* out, int outputUnits, double value, int inputUnits) {
    UnitsConvert(out, outputUnits, value, inputUnits);
}

CoordSys::CoordSys(std::int32_t type) {
    // Clears the whole record, any padding included, because IsIdentical compares records byte by
    // byte. Without this, two objects with the same settings could differ in bytes nobody set.
    std::memset(&rec_, 0, sizeof rec_);
    // The record keeps the type in 16 bits while the parameter has 32, so a value outside that
    // range does not survive: 65537 would read back from GetType as 1.
    rec_.type = static_cast<std::int16_t>(type);
}

// ---------------------------------------------------------------------------
// Identity

bool CoordSys::Equals(const CoordSys* other) const {
    return IsIdentical(other);
}

// Plain negation of Equals, and Equals answers false for null, so an object differs from a null
// one.
bool CoordSys::Differs(const CoordSys* other) const {
    return !Equals(other);
}

bool CoordSys::IsIdentical(const CoordSys* other) const {
    if (!other) return false;
    // Strict equality: the bytes of both records must match, and then the data SameProjectionData
    // compares. Two doubles that are equal as numbers but not as bits, such as 0.0 and -0.0, count
    // as different here. Use SameAs or its neighbours where such a difference should not matter.
    return std::memcmp(&rec_, &other->rec_, sizeof rec_) == 0 && SameProjectionData(other);
}

// This and the next two comparisons differ in the record routine they ask. In each of them a null
// other gives false before its record is touched.
bool CoordSys::SameParams(const CoordSys* other, bool ignoreDatum) const {
    return other && CSysSameDatumAs(&rec_, &other->rec_, ignoreDatum ? 1 : 0);
}

bool CoordSys::SameParamsIgnoringAffine(const CoordSys* other, bool ignoreDatum) const {
    return other && CSysSameProjection(&rec_, &other->rec_, ignoreDatum ? 1 : 0);
}

bool CoordSys::SameAs(const CoordSys* other, bool ignoreDatum) const {
    return other && CSysSameAs(&rec_, &other->rec_, ignoreDatum ? 1 : 0);
}

bool CoordSys::SameAsUnrotated(const CoordSys* other, bool ignoreDatum, bool force) const {
    // With force set the answer is true before other is looked at, so even a null other passes.
    // Otherwise null gives false and the two records decide.
    if (force) return true;
    return other && XformLinearEligible(&rec_, &other->rec_, ignoreDatum ? 1 : 0, 0);
}

bool CoordSys::RegAffineIsUnrotated() const {
    return AffineIsUnrotated(rec_.regAffine);
}

// ---------------------------------------------------------------------------
// Settings

void CoordSys::SetParams(const CoordSysParamBlock* block) {
    // The block goes into the record first, since the steps below work on the record and not on
    // the block.
    CSysApplyParams(&rec_, block);
    CSysSetRoutines(&rec_);
    // For types 0 and 1 both longitude fields are forced to zero, whatever applying the block left
    // in them. This stands before InitProjection and CSysFinishProjection so that both work with
    // the zeros.
    if (rec_.type == 0 || rec_.type == 1) {
        rec_.originLon = 0.0;
        rec_.lonExtent = 0.0;
    }
    // Initialization sits between choosing the routines and finishing the record. Keep this order:
    // CSysFinishProjection is meant to see the record as InitProjection leaves it.
    InitProjection();
    CSysFinishProjection(&rec_);
}

void CoordSys::SetScaleOffset(const double& scaleX, const double& scaleY, const double& offsetX,
                              const double& offsetY) {
    CSysSetScaleOffset(&rec_, scaleX, scaleY, offsetX, offsetY);
}

void CoordSys::SetBoundsFromRect(const DRect* bounds) {
    CSysSetBoundsFromRect(&rec_, bounds);
}

void CoordSys::SetDeviceRect(const IntRect* device) {
    CSysSetDeviceRect(device, &rec_);
}

void CoordSys::SetViewMapping(const IntRect* device, const DRect* coordinates, double aspectNumerator,
                              double aspectDenominator) {
    // The two aspect numbers reach the record as a single quotient, so 4 and 2 have the same
    // effect as 2 and 1.
    CSysSetViewMappingAspect(&rec_, device, coordinates, AspectRatio(aspectNumerator, aspectDenominator));
}

void CoordSys::SetViewByCenter(const IntRect* device, const DPoint* centre, double zoomWidth,
                               std::int16_t zoomUnits, double aspectNumerator, double aspectDenominator) {
    CSysSetViewByCenterAspect(&rec_, device, centre, zoomWidth, zoomUnits,
                              AspectRatio(aspectNumerator, aspectDenominator));
}

void CoordSys::ShiftViewOrigin(std::int32_t dx, std::int32_t dy) {
    CSysShiftViewOrigin(&rec_, dx, dy);
}

void CoordSys::SetRegAffine(const double coefficients[12], bool viewBound) {
    CSysSetRegAffine(&rec_, coefficients, viewBound ? 1 : 0);
}

double CoordSys::AspectRatio(const double& numerator, const double& denominator) const {
    return numerator / denominator;
}

// Clone supplies the new object, then CSysCopyForView fills its record from this object's record
// and the rectangle. This object is const and stays as it was. If Clone yields null, null is
// returned.
CoordSys* CoordSys::CopyForView(const DRect* rect) const {
    CoordSys* copy = Clone();
    if (copy) CSysCopyForView(&copy->rec_, &rec_, rect);
    return copy;
}

// Same pattern as CopyForView with another record routine: clone first, then rewrite the clone's
// record, with null handed on when there is no clone.
CoordSys* CoordSys::CopyWithBounds(const DRect* bounds) const {
    CoordSys* copy = Clone();
    if (copy) CSysCopyWithBounds(&copy->rec_, &rec_, bounds);
    return copy;
}

// ---------------------------------------------------------------------------
// Queries

std::int32_t CoordSys::GetType() const {
    return rec_.type;
}

void CoordSys::GetParams(CoordSysParamBlock* out) const {
    CSysGetParams(&rec_, out);
}

std::int16_t CoordSys::GetProjUnits() const {
    return CSysGetProjUnits(&rec_);
}

std::int16_t CoordSys::GetUnits() const {
    return CSysGetUnits(&rec_);
}

// Forwards to GetUnits, so a change to the units reported there shows here too.
std::int16_t CoordSys::GetDisplayUnits() const {
    return GetUnits();
}

double CoordSys::GetOriginLongitude() const {
    return rec_.originLon;
}

std::int16_t CoordSys::GetAxisCode() const {
    return CSysGetAxisCode(&rec_);
}

std::int16_t CoordSys::GetAxisCodeEx() const {
    return CSysGetOrientation(&rec_);
}

// The parameters are consulted for type 0 alone; any other type answers the constant 1.
std::int16_t CoordSys::GetStorageAxisCode() const {
    return rec_.type == 0 ? CSysParamsNonEarthOrientation(&rec_.params) : 1;
}

// True for type 0 with orientation 4. The type test comes first, so the parameters of other types
// are not read.
bool CoordSys::IsNonEarthAltForm() const {
    return rec_.type == 0 && CSysParamsNonEarthOrientation(&rec_.params) == 4;
}

bool CoordSys::GetRegAffine(double out[12]) const {
    return CSysGetRegAffine(&rec_, out) != 0;
}

void CoordSys::GetStorageParams(std::int16_t* type, CoordSysParamBlock* block, double* scaleX, double* scaleY,
                                double* offsetX, double* offsetY) const {
    CSysGetStorageParams(&rec_, type, block, scaleX, scaleY, offsetX, offsetY);
}

// Works from the type and parameters alone, so bounds set on this object earlier are not passed
// in. GetBounds is the one that hands over the whole record.
void CoordSys::GetDefaultBounds(DRect* out) const {
    CSysDefaultBounds(rec_.type, &rec_.params, out);
}

void CoordSys::GetBounds(DRect* out, std::int16_t units) const {
    CSysGetBounds(&rec_, out, units);
}

EllipsoidParams CoordSys::EllipsoidConstants() const {
    return rec_.ellipsoid;
}

// ---------------------------------------------------------------------------
// Primitive steps

void CoordSys::ShiftDatumFrom(const DPoint* in, DPoint* out, std::uint32_t count,
                              const DatumRec* datum) const {
    CSysShiftDatum(in, out, &rec_, count, datum);
}

void CoordSys::ShiftDatumFromRect(const DRect* in, DRect* out, const DatumRec* datum) const {
    // The corners are copied out before out is written, so in and out may be the same rectangle.
    // GeoRectToCoords and the chains built on it write through out from here on.
    DPoint c[2] = {{in->x1, in->y1}, {in->x2, in->y2}};
    ShiftDatumFrom(c, c, 2, datum);
    *out = {c[0].x, c[0].y, c[1].x, c[1].y};
    // The shift treats the corners as two separate points and does not keep their order, so it is
    // restored here.
    NormalizeCorners(out);
}

void CoordSys::CopyWithDatum(const DPoint* in, DPoint* out, std::uint32_t count, DatumRec* datum) const {
    CSysCopyWithDatum(in, out, &rec_, count, datum);
}

void CoordSys::CopyRectWithDatum(const DRect* in, DRect* out, DatumRec* datum) const {
    CSysCopyRectWithDatum(in, out, &rec_, datum);
}

// ApplyAffine and RemoveAffine work between the projection's result and the coordinates. They are
// a different pair from CoordsToRaw and RawToCoords, which undo and apply the registration affine
// between coordinates and raw values.
void CoordSys::ApplyAffine(const DPoint* in, DPoint* out, std::uint32_t count) const {
    CSysApplyAffine(in, out, &rec_, count);
}

void CoordSys::ApplyAffineRect(const DRect* in, DRect* out) const {
    CSysApplyAffineRect(in, out, &rec_);
}

void CoordSys::RemoveAffine(const DPoint* in, DPoint* out, std::uint32_t count) const {
    CSysUndoAffine(in, out, &rec_, count);
}

void CoordSys::RemoveAffineRect(const DRect* in, DRect* out) const {
    CSysUndoAffineRect(in, out, &rec_);
}

// Going to raw undoes the registration affine and coming back applies it. The direction is easy to
// swap by mistake, since the projection affine is applied on the way towards coordinates and this
// one is too, but from the raw side.
void CoordSys::CoordsToRaw(const DPoint* in, DPoint* out, std::uint32_t count) const {
    CSysUndoRegAffine(in, out, &rec_, count);
}

void CoordSys::CoordsRectToRaw(const DRect* in, DRect* out) const {
    CSysUndoRegAffineRect(in, out, &rec_);
}

void CoordSys::RawToCoords(const DPoint* in, DPoint* out, std::uint32_t count) const {
    CSysApplyRegAffine(in, out, &rec_, count);
}

void CoordSys::RawRectToCoords(const DRect* in, DRect* out) const {
    CSysApplyRegAffineRect(in, out, &rec_);
}

// Raw values are the meeting point: the internal and integer forms convert to and from raw here,
// and the longer chains below are built by joining these steps to the raw ones.
void CoordSys::InternalToRaw(const DPoint* in, DPoint* out, std::uint32_t count) const {
    CSysInternalToRawUnits(in, out, &rec_, count);
}

void CoordSys::InternalRectToRaw(const DRect* in, DRect* out) const {
    CSysInternalRectToRawUnits(in, out, &rec_);
}

void CoordSys::RawToInternal(const DPoint* in, DPoint* out, std::uint32_t count) const {
    CSysRawUnitsToInternal(in, out, &rec_, count);
}

void CoordSys::RawRectToInternal(const DRect* in, DRect* out) const {
    CSysRawUnitsRectToInternal(in, out, &rec_);
}

void CoordSys::IntToRaw(const IntPoint* in, DPoint* out, std::uint32_t count) const {
    CSysIntToRawUnits(in, out, &rec_, count);
}

void CoordSys::IntRectToRaw(const IntRect* in, DRect* out) const {
    CSysIntRectToRawUnits(in, out, &rec_);
}

void CoordSys::RawToInt(const DPoint* in, IntPoint* out, std::uint32_t count) const {
    CSysRawUnitsToInt(in, out, &rec_, count);
}

void CoordSys::RawRectToInt(const DRect* in, IntRect* out) const {
    CSysRawUnitsRectToInt(in, out, &rec_);
}

void CoordSys::ClampLatitude(DPoint* point) const {
    CSysClampLonLatPoint(point, &rec_);
}

void CoordSys::ClampLatitudeRect(DRect* rect) const {
    CSysNormalizeRectCorners(rect, &rec_);
}

// ---------------------------------------------------------------------------
// Chains

void CoordSys::LonLatToCoords(const DPoint* in, DPoint* out, std::uint32_t count) const {
    // The first step reads in and writes out; the next one works in place on out. The chains below
    // repeat this pattern, so each step, Forward and Inverse included, must accept the same array
    // for input and output.
    Forward(in, out, count);
    ApplyAffine(out, out, count);
}

void CoordSys::LonLatRectToCoords(const DRect* in, DRect* out) const {
    // Follows the point chain step for step with the rectangle routines. A change to the order of
    // steps in one has to be made in the other as well.
    ForwardRect(in, out);
    ApplyAffineRect(out, out);
}

void CoordSys::CoordsToLonLat(const DPoint* in, DPoint* out, std::uint32_t count) const {
    // Exact reverse of LonLatToCoords: the affine was applied last, so it is taken off first, and
    // Inverse then sees what Forward produced.
    RemoveAffine(in, out, count);
    Inverse(out, out, count);
}

void CoordSys::CoordsRectToLonLat(const DRect* in, DRect* out) const {
    RemoveAffineRect(in, out);
    InverseRect(out, out);
}

void CoordSys::GeoToCoords(const DPoint* in, DPoint* out, std::uint32_t count, const DatumRec* datum) const {
    // The datum shift works on longitude and latitude, so it must come before the projection.
    // Afterwards in is no longer needed, and the rest runs in place on out.
    ShiftDatumFrom(in, out, count, datum);
    LonLatToCoords(out, out, count);
}

void CoordSys::GeoRectToCoords(const DRect* in, DRect* out, const DatumRec* datum) const {
    ShiftDatumFromRect(in, out, datum);
    LonLatRectToCoords(out, out);
}

void CoordSys::GeoToGridCoords(const DPoint* in, DPoint* out, std::uint32_t count,
                               const DatumRec* datum) const {
    GeoToCoords(in, out, count, datum);
    // Each point goes to the integer grid and back, so the result is a position the grid can hold.
    // With a scale of 100 and no offset, 3.14159 becomes 314 and returns as 3.14.
    for (std::uint32_t i = 0; i < count; ++i) {
        IntPoint p;
        CoordsToInt(&out[i], &p, 1);
        IntToCoords(&p, &out[i], 1);
    }
}

void CoordSys::GeoRectToGridCoords(const DRect* in, DRect* out, const DatumRec* datum) const {
    GeoRectToCoords(in, out, datum);
    // The corners are snapped as points, in a local copy, just as GeoToGridCoords does it.
    DPoint c[2] = {{out->x1, out->y1}, {out->x2, out->y2}};
    for (DPoint& p : c) {
        IntPoint i;
        CoordsToInt(&p, &i, 1);
        IntToCoords(&i, &p, 1);
    }
    *out = {c[0].x, c[0].y, c[1].x, c[1].y};
    // The corners were snapped independently, so their order is settled again at the end.
    NormalizeCorners(out);
}

void CoordSys::CoordsToGeo(const DPoint* in, DPoint* out, std::uint32_t count, DatumRec* datum) const {
    // Here the datum comes last, the mirror of GeoToCoords, because it applies to longitude and
    // latitude and those exist once Inverse has run.
    CoordsToLonLat(in, out, count);
    CopyWithDatum(out, out, count, datum);
}

void CoordSys::CoordsRectToGeo(const DRect* in, DRect* out, DatumRec* datum) const {
    CoordsRectToLonLat(in, out);
    CopyRectWithDatum(out, out, datum);
}

void CoordSys::LonLatToRaw(const DPoint* in, DPoint* out, std::uint32_t count) const {
    LonLatToCoords(in, out, count);
    CoordsToRaw(out, out, count);
}

void CoordSys::LonLatRectToRaw(const DRect* in, DRect* out) const {
    LonLatRectToCoords(in, out);
    CoordsRectToRaw(out, out);
}

void CoordSys::GeoToRaw(const DPoint* in, DPoint* out, std::uint32_t count, const DatumRec* datum) const {
    // The full path is datum shift, Forward, projection affine, then removal of the registration
    // affine. RawToGeo walks it backwards.
    GeoToCoords(in, out, count, datum);
    CoordsToRaw(out, out, count);
}

void CoordSys::GeoRectToRaw(const DRect* in, DRect* out, const DatumRec* datum) const {
    GeoRectToCoords(in, out, datum);
    CoordsRectToRaw(out, out);
}

void CoordSys::RawToLonLat(const DPoint* in, DPoint* out, std::uint32_t count) const {
    RawToCoords(in, out, count);
    CoordsToLonLat(out, out, count);
}

void CoordSys::RawRectToLonLat(const DRect* in, DRect* out) const {
    RawRectToCoords(in, out);
    CoordsRectToLonLat(out, out);
}

void CoordSys::RawToGeo(const DPoint* in, DPoint* out, std::uint32_t count, DatumRec* datum) const {
    // The full path is registration affine applied, projection affine removed, Inverse, then the
    // datum step.
    RawToLonLat(in, out, count);
    CopyWithDatum(out, out, count, datum);
}

void CoordSys::RawRectToGeo(const DRect* in, DRect* out, DatumRec* datum) const {
    RawRectToLonLat(in, out);
    CopyRectWithDatum(out, out, datum);
}

void CoordSys::LonLatToInt(const DPoint* in, IntPoint* out, std::uint32_t count) const {
    // An IntPoint array cannot hold the doubles between the steps, so each point passes through a
    // local DPoint. This needs no allocation, whatever the count; a count of 0 writes nothing.
    for (std::uint32_t i = 0; i < count; ++i) {
        DPoint p;
        LonLatToRaw(&in[i], &p, 1);
        RawToInt(&p, &out[i], 1);
    }
}

void CoordSys::LonLatRectToInt(const DRect* in, IntRect* out) const {
    // The local rectangle holds the doubles that an IntRect cannot; GeoRectToInt does the same.
    DRect r;
    LonLatRectToRaw(in, &r);
    RawRectToInt(&r, out);
}

void CoordSys::GeoToInt(const DPoint* in, IntPoint* out, std::uint32_t count, const DatumRec* datum) const {
    for (std::uint32_t i = 0; i < count; ++i) {
        DPoint p;
        GeoToRaw(&in[i], &p, 1, datum);
        RawToInt(&p, &out[i], 1);
    }
}

void CoordSys::GeoRectToInt(const DRect* in, IntRect* out, const DatumRec* datum) const {
    DRect r;
    GeoRectToRaw(in, &r, datum);
    RawRectToInt(&r, out);
}

void CoordSys::CoordsToInt(const DPoint* in, IntPoint* out, std::uint32_t count) const {
    // Goes straight through one record routine instead of joining CoordsToRaw and RawToInt, as
    // does IntToCoords in the other direction.
    CSysCoordsToInt(in, out, &rec_, count);
}

void CoordSys::CoordsRectToInt(const DRect* in, IntRect* out) const {
    CSysCoordsRectToInt(in, out, &rec_);
}

void CoordSys::IntToCoords(const IntPoint* in, DPoint* out, std::uint32_t count) const {
    CSysIntToCoords(in, out, &rec_, count);
}

void CoordSys::IntRectToCoords(const IntRect* in, DRect* out) const {
    CSysIntRectToCoords(in, out, &rec_);
}

void CoordSys::IntToLonLat(const IntPoint* in, DPoint* out, std::uint32_t count) const {
    // From integers to doubles no temporary is needed: out can hold the raw values, and the
    // remaining steps overwrite them in place.
    IntToRaw(in, out, count);
    RawToLonLat(out, out, count);
}

void CoordSys::IntRectToLonLat(const IntRect* in, DRect* out) const {
    IntRectToRaw(in, out);
    RawRectToLonLat(out, out);
}

void CoordSys::IntToGeo(const IntPoint* in, DPoint* out, std::uint32_t count, DatumRec* datum) const {
    IntToLonLat(in, out, count);
    CopyWithDatum(out, out, count, datum);
}

void CoordSys::IntRectToGeo(const IntRect* in, DRect* out, DatumRec* datum) const {
    IntRectToLonLat(in, out);
    CopyRectWithDatum(out, out, datum);
}

void CoordSys::InternalToCoords(const DPoint* in, DPoint* out, std::uint32_t count) const {
    // Internal values have to become raw first; RawToCoords then finishes in place. The other
    // chains that start from internal values share this first step.
    InternalToRaw(in, out, count);
    RawToCoords(out, out, count);
}

void CoordSys::InternalRectToCoords(const DRect* in, DRect* out) const {
    InternalRectToRaw(in, out);
    RawRectToCoords(out, out);
}

void CoordSys::InternalToLonLat(const DPoint* in, DPoint* out, std::uint32_t count) const {
    InternalToRaw(in, out, count);
    RawToLonLat(out, out, count);
}

void CoordSys::InternalRectToLonLat(const DRect* in, DRect* out) const {
    InternalRectToRaw(in, out);
    RawRectToLonLat(out, out);
}

void CoordSys::InternalToGeo(const DPoint* in, DPoint* out, std::uint32_t count, DatumRec* datum) const {
    InternalToRaw(in, out, count);
    RawToGeo(out, out, count, datum);
}

void CoordSys::InternalRectToGeo(const DRect* in, DRect* out, DatumRec* datum) const {
    InternalRectToRaw(in, out);
    RawRectToGeo(out, out, datum);
}

void CoordSys::CoordsToInternal(const DPoint* in, DPoint* out, std::uint32_t count) const {
    // The reverse entry: whatever the source, the values are brought to raw, and RawToInternal is
    // the last step.
    CoordsToRaw(in, out, count);
    RawToInternal(out, out, count);
}

void CoordSys::CoordsRectToInternal(const DRect* in, DRect* out) const {
    CoordsRectToRaw(in, out);
    RawRectToInternal(out, out);
}

void CoordSys::LonLatToInternal(const DPoint* in, DPoint* out, std::uint32_t count) const {
    LonLatToRaw(in, out, count);
    RawToInternal(out, out, count);
}

void CoordSys::LonLatRectToInternal(const DRect* in, DRect* out) const {
    LonLatRectToRaw(in, out);
    RawRectToInternal(out, out);
}

void CoordSys::GeoToInternal(const DPoint* in, DPoint* out, std::uint32_t count,
                             const DatumRec* datum) const {
    GeoToRaw(in, out, count, datum);
    RawToInternal(out, out, count);
}

void CoordSys::GeoRectToInternal(const DRect* in, DRect* out, const DatumRec* datum) const {
    GeoRectToRaw(in, out, datum);
    RawRectToInternal(out, out);
}

// ---------------------------------------------------------------------------
// Units and measurement

void CoordSys::ConvertPointUnits(DPoint* out, std::int16_t outputUnits, const DPoint* in,
                                 std::int16_t inputUnits) const {
    PointConvertUnits(out, outputUnits, in, inputUnits, &rec_);
}

void CoordSys::ConvertRectUnits(DRect* out, std::int16_t outputUnits, const DRect* in,
                                std::int16_t inputUnits) const {
    RectConvertUnits(out, outputUnits, in, inputUnits, &rec_);
}

double CoordSys::ScaleFactorAt(const DPoint* coordinates) const {
    return CSysScaleFactorAt(&rec_, coordinates);
}

double CoordSys::ScaleFactorAtRaw(const DPoint* raw) const {
    return CSysScaleFactorAtRaw(&rec_, raw);
}

double CoordSys::Distance(const DPoint* p, const DPoint* q, std::int16_t outputUnits, std::int16_t inputUnits,
                          bool quick, std::int16_t distanceType, std::int16_t* method) const {
    // The argument order changes here: quick goes from before the distance type to the very end,
    // and the record is slipped in after the points.
    return CSysDistance(p, q, &rec_, outputUnits, inputUnits, distanceType, method, quick ? 1 : 0);
}

double CoordSys::DistanceInt(const IntPoint* p, const IntPoint* q, std::int16_t outputUnits, bool quick,
                             std::int16_t distanceType, std::int16_t* method) const {
    return CSysIntDistance(p, q, &rec_, outputUnits, distanceType, method, quick ? 1 : 0);
}

bool CoordSys::CheckDistanceType(std::int16_t* distanceType, bool* sphericalAllowed, bool* cartesianAllowed,
                                 bool correct) const {
    // The record routine reports through 16-bit flags, so these locals stand in for the caller's
    // bools. They start at 0, so a flag the check does not set reads as not allowed.
    Flag16 spherical = 0, cartesian = 0;
    const bool ok = DistanceTypeCheck(distanceType, &rec_, &spherical, &cartesian, correct ? 1 : 0) != 0;
    // Either answer may be declined by passing null. distanceType itself goes straight to the
    // check, so with correct set the caller should read it again afterwards.
    if (sphericalAllowed) *sphericalAllowed = spherical != 0;
    if (cartesianAllowed) *cartesianAllowed = cartesian != 0;
    return ok;
}

void CoordSys::AdjustLineLength(DPoint* p, DPoint* q, const double& target, std::int16_t outputUnits,
                                std::int16_t inputUnits, std::int16_t distanceType, std::int16_t* method,
                                bool moveBoth, bool alongX) const {
    CSysAdjustLineLength(p, q, &rec_, target, outputUnits, inputUnits, distanceType, method, moveBoth ? 1 : 0,
                         alongX ? 1 : 0);
}

bool CoordSys::DistanceToDeltas(const DPoint* point, double distance, double* dx, double* dy,
                                std::int16_t units, std::int16_t distanceType) const {
    return CSysDistanceToDeltasAt(point, distance, dx, dy, &rec_, units, distanceType) != 0;
}

bool CoordSys::DistanceToDeltasInt(const IntPoint* point, double distance, std::int32_t* dx, std::int32_t* dy,
                                   std::int16_t units, std::int16_t distanceType) const {
    DPoint c;
    // The deltas are worked out in coordinates, so the integer point is converted first and the
    // ends are converted back below.
    IntToCoords(point, &c, 1);
    double ddx = 0, ddy = 0;
    const bool ok = DistanceToDeltas(&c, distance, &ddx, &ddy, units, distanceType);
    // Each delta back on the integer grid, with the sign of the distance.
    const DPoint ends[2] = {{c.x + ddx, c.y}, {c.x, c.y + ddy}};
    IntPoint e[2];
    CoordsToInt(ends, e, 2);
    // Widening to 64 bits before subtracting keeps the difference from overflowing: between the
    // extreme 32-bit values it is 4294967295. Taking the magnitude drops the direction in which
    // the grid axis runs.
    const std::int64_t ix = std::llabs(static_cast<std::int64_t>(e[0].x) - point->x);
    const std::int64_t iy = std::llabs(static_cast<std::int64_t>(e[1].y) - point->y);
    // The sign follows the distance, not the grid: from x 100 with distance -5, an end at either
    // 95 or 105 gives dx -5. A distance of 0 counts as positive.
    const std::int32_t sign = distance < 0 ? -1 : 1;
    // Holds the magnitude at 2147483647 before the cast. Multiplying by -1 afterwards still fits
    // in 32 bits.
    auto held = [](std::int64_t v) { return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v); };
    // A null dx or dy is skipped. Both are written even when the result is false, so check the
    // result before using them.
    if (dx) *dx = sign * held(ix);
    if (dy) *dy = sign * held(iy);
    return ok;
}

std::int16_t CoordSys::PrecisionForUnits(const IntPoint* point, CoordFormat* coordinates,
                                         CoordFormat* distances, CoordFormat* areas,
                                         std::int16_t distanceType) const {
    // All three outputs go to the routine as given, and any of them may be null in the choice
    // below. The returned format is that of the areas if asked for, else of the distances, else of
    // the coordinates, and 0 if none was.
    CSysPrecisionForKind(&rec_, point, coordinates, distances, areas, distanceType);
    if (areas) return areas->format;
    if (distances) return distances->format;
    return coordinates ? coordinates->format : 0;
}

// ---------------------------------------------------------------------------
// Text forms

bool CoordSys::WriteParamText(char* text, std::size_t size, bool withBounds) const {
    // Number16Text is handed over as the number writer, so the list follows the same rule for
    // doubles as the scale text in WriteNumericList.
    return CSysWriteParamList(&rec_, text, size, withBounds ? 1 : 0, Number16Text) != 0;
}

bool CoordSys::WriteNumericList(char* text, std::size_t size, char* scaleText, std::size_t scaleSize) const {
    // A record that is view bound or has a registration affine is refused before anything is
    // written, so text is untouched in that case.
    if ((rec_.flags & (kCSysViewBound | kCSysRegAffine)) || !text || size == 0) return false;
    if (!CSysWriteParamList(&rec_, text, size, 0, Number16Text)) return false;
    // The scale text is optional. If it is wanted but fails below, text already holds the complete
    // list although the result is false.
    if (!scaleText) return true;
    if (scaleSize == 0) return false;
    double v[4];
    // The type and the parameter block are not wanted here, so null stands in for both; the four
    // doubles come in the order scale x, scale y, offset x, offset y.
    GetStorageParams(nullptr, nullptr, &v[0], &v[1], &v[2], &v[3]);
    scaleText[0] = 0;
    std::size_t used = 0;
    for (int i = 0; i < 4; ++i) {
        char number[64];
        Number16Text(v[i], number, sizeof number);
        // Counts the comma that precedes every number but the first.
        const std::size_t n = std::strlen(number) + (i ? 1 : 0);
        // The >= keeps one byte for the terminator. "1,1,0,0" has 7 characters: with size 7 the
        // last step finds 5 + 2 >= 7 and fails, with size 8 it passes. On failure the numbers
        // written so far remain in scaleText.
        if (used + n >= scaleSize) return false;
        std::snprintf(scaleText + used, scaleSize - used, i ? ",%s" : "%s", number);
        used += n;
    }
    return true;
}

bool CoordSys::WriteSrsText(char* text, std::size_t size, bool withBounds) const {
    static constexpr char kPrefix[] = "orvane:coordsys ";
    // Caps the parameter text at 511 characters and a terminator, however large the caller's
    // buffer is.
    char work[512];
    if (!text || size == 0) return false;
    // From here on a failure leaves the caller an empty string instead of old contents.
    text[0] = 0;
    if (!WriteParamText(work, sizeof work, withBounds)) return false;
    // sizeof counts the terminator of the prefix, hence the 1 taken off: 16 characters for the
    // prefix plus the list.
    const std::size_t n = sizeof kPrefix - 1 + std::strlen(work);
    // The length is checked before writing, so the text is never cut short: a list of 20
    // characters makes 36 and needs a size of at least 37.
    if (n >= size) return false;
    std::snprintf(text, size, "%s%s", kPrefix, work);
    return true;
}

bool CoordSys::WritePropertyTree(PropertyNode** out) const {
    if (!out) return false;
    *out = nullptr;
    char list[1024];
    char scale[128];
    // Inherits the refusals of WriteNumericList, so a view-bound record or one with a registration
    // affine yields no tree. Doing this before creating the tree leaves nothing to release on that
    // path.
    if (!WriteNumericList(list, sizeof list, scale, sizeof scale)) return false;
    PropertyNode* tree = PropertyTree::Create(nullptr);
    if (!tree) return false;
    // The two texts belong together. If either cannot be stored, the tree is released and out
    // keeps the null set at the start, so the caller does not receive half a tree.
    if (!tree->PutTextAt("\\Parms", list) || !tree->PutTextAt("\\Multiplier", scale)) {
        tree->Release();
        return false;
    }
    *out = tree;
    // On success the tree passes to the caller, and this function does not release it.
    return true;
}
