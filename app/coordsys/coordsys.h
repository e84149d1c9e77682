#pragma once
// Coordinate systems: datums and ellipsoids, the stored parameter block
// (ProjParams), the in-memory record (CoordSysRec) with its constructors,
// accessors, comparisons and conversions between the five kinds of
// coordinates (internal integers, internal doubles, raw units, coordinates,
// longitude/latitude).
//
// CoordSysRec holds routine pointers: it is copied and compared only inside
// the process. What leaves the process is ProjParams (with its DatumRec),
// written field by field, little-endian (ProjParamsToBytes/FromBytes).
#include <cstdint>

#include "coordsys/projection.h"
#include "core/types.h"

struct DPoint;
struct DRect;
struct IntPoint;
struct IntRect;

// ---------------------------------------------------------------------------
// Datums and ellipsoids

constexpr int kEllipsoidCount = 53;
constexpr std::uint8_t kEllipsoidNoDatum = 29;  // in a parameter block: no datum
constexpr std::uint8_t kEllipsoidWgs84 = 28;

// 72 bytes, no implicit padding (compared byte for byte).
struct DatumRec {
    std::uint8_t ellipsoid;  // 0..52
    std::uint8_t zero[7];
    double dX, dY, dZ;     // metres
    double rX, rY, rZ;     // arc-seconds
    double scale;          // parts per million
    double primeMeridian;  // degrees east of Greenwich, added to longitudes
};
static_assert(sizeof(DatumRec) == 72, "DatumRec is 72 bytes");

struct EllipsoidParams {
    double a;           // semi-major axis, metres
    double e2;          // eccentricity squared
    double flattening;  // 0 for a sphere
};

void DatumLookup(int number, DatumRec* out);
Flag16 DatumFindNumber(const DatumRec* datum, int* number);
Flag16 DatumNumberIsValid(int number);
Flag16 DatumRecEqual(const DatumRec* a, const DatumRec* b);
void DatumRecordClear(DatumRec* datum);
Flag16 EllipsoidIsValid(int number);
void EllipsoidLookup(int number, EllipsoidParams* out);

Flag16 DatumIsNad27(const DatumRec* d);
Flag16 DatumIsGrs80Zero(const DatumRec* d);
Flag16 DatumIsWgs84Zero(const DatumRec* d);
Flag16 DatumIsTokyo(const DatumRec* d);
Flag16 DatumIsTokyoRegional(const DatumRec* d);
Flag16 DatumIsNtf(const DatumRec* d);

// ---------------------------------------------------------------------------
// Datum shifts (longitude/latitude DPoints in degrees; in and out may alias)

void DatumShift(const DPoint* in, const DatumRec* src, const EllipsoidParams* srcEll, DPoint* out,
                const DatumRec* dst, const EllipsoidParams* dstEll, std::uint32_t count);
void DatumShiftGeneral(const DPoint* in, const DatumRec* src, const EllipsoidParams* srcEll, DPoint* out,
                       const DatumRec* dst, const EllipsoidParams* dstEll, std::uint32_t count);
// The fixed Tokyo regional record (datum 1015) for the Tokyo side of a shift
// between a zero-shift GRS 80 or WGS 84 datum and a Tokyo datum: 1 when the
// pair is such a pair (and the points are shifted), else 0 and nothing done.
constexpr int kDatumTokyoFixed = 1015;
Flag16 DatumShiftFixedTokyo(const DPoint* in, const DatumRec* src, const EllipsoidParams* srcEll, DPoint* out,
                            const DatumRec* dst, const EllipsoidParams* dstEll, std::uint32_t count);
// Whether DatumShift takes that record where no grid shifted such a pair
// (off in the program, which shifts by the datums as given; the GML
// library's start turns it on).
void DatumShiftSetTokyoFixed(Flag16 on);
void DatumShiftMolodensky(const DPoint* in, const DatumRec* src, const EllipsoidParams* srcEll, DPoint* out,
                          const DatumRec* dst, const EllipsoidParams* dstEll, std::uint32_t count);

// ---------------------------------------------------------------------------
// Parameter block, 232 bytes stored

// For type 0 the first 8 bytes of the datum area hold: i16 aspect flag,
// u8 axis code, (pad), i16 units code, u8 orientation code (accessors below).
struct ProjParams {
    DatumRec datum;            // 0
    std::int16_t units;        // 72: projection units of types 2..31
    std::uint8_t axis;         // 74: axis code of a longitude/latitude system
    std::uint8_t zero75[5];    // 75
    double params[6];          // 80
    double affineInv[6];       // 128: inverse clause affine A'..F'
    double affine[6];          // 176: clause affine A..F
    std::uint8_t affineFlags;  // 224: bit 0 clause affine present
    std::uint8_t zero225[3];   // 225
    std::int16_t affineUnits;  // 228
    std::uint8_t zero230[2];   // 230
};
static_assert(sizeof(ProjParams) == 232, "ProjParams is 232 bytes");

constexpr std::size_t kProjParamsStoredSize = 232;

// Stored form, little-endian, field by field.
void ProjParamsToBytes(const ProjParams* params, unsigned char out[232]);
void ProjParamsFromBytes(const unsigned char in[232], ProjParams* params);
void DatumRecToBytes(const DatumRec* datum, unsigned char out[72]);
void DatumRecFromBytes(const unsigned char in[72], DatumRec* datum);

// Non-earth fields of the datum area.
std::int16_t CSysParamsNonEarthAspect(const ProjParams* p);
std::uint8_t CSysParamsNonEarthAxis(const ProjParams* p);
std::int16_t CSysParamsNonEarthUnits(const ProjParams* p);
std::uint8_t CSysParamsNonEarthOrientation(const ProjParams* p);
void CSysParamsSetNonEarth(ProjParams* p, std::int16_t aspect, std::uint8_t axis, std::int16_t units,
                           std::uint8_t orientation);

void CSysParamsClear(ProjParams* params);
void CSysParamsDefault(ProjParams* params);

// ---------------------------------------------------------------------------
// The record

enum : std::uint32_t {
    kCSysViewBound = 1u << 0,
    kCSysRegAffine = 1u << 1,
    kCSysNoDatum = 1u << 2,
};

// Plain value without implicit padding: copied by assignment, compared with
// memcmp; every constructor zeroes it first.
struct CoordSysRec {
    std::int16_t type;
    std::uint8_t zero2[6];
    ProjParams params;
    ProjConstants derived;  // filled by the type's init routine
    EllipsoidParams ellipsoid;
    double scaleX, scaleY, offsetX, offsetY;  // internal = raw * scale + offset
    double originLon, lonExtent, centralX, referenceY;
    double viewX, viewY, viewWidth, viewHeight;  // raw units
    double regAffine[6];
    double regAffineInv[6];
    std::int32_t devX, devY, devWidth, devHeight, devXLimit, devYLimit;
    ProjScaleFn scaleFactor;
    ProjPointsFn inverse;
    ProjPointsFn forward;
    ProjRectFn rectInverse;
    ProjRectFn rectForward;
    std::uint32_t flags;
    std::uint8_t zeroEnd[4];
};

// Construction
void CSysInit(CoordSysRec* rec, std::int16_t type, const ProjParams* params);
void CSysInitScaled(CoordSysRec* rec, std::int16_t type, const ProjParams* params, double sx, double sy,
                    double ox, double oy);
void CSysInitWithBounds(CoordSysRec* rec, std::int16_t type, const ProjParams* params, const DRect* bounds);
void CSysInitForView(CoordSysRec* rec, std::int16_t type, const ProjParams* params, const IntRect* deviceRect,
                     const DRect* viewRect);
void CSysInitByCenter(CoordSysRec* rec, std::int16_t type, const ProjParams* params,
                      const IntRect* deviceRect, const DPoint* centre, double width, std::int16_t units);
void CSysDefaultLonLat(CoordSysRec* rec);
void CSysInitPlain(CoordSysRec* rec);
void CSysCopyForView(CoordSysRec* rec, const CoordSysRec* src, const DRect* rect);
void CSysCopyWithBounds(CoordSysRec* rec, const CoordSysRec* src, const DRect* bounds);
void SetupProjection(CoordSysRec* rec);
// The steps of CSysInit, for a caller that runs the type's init routine
// itself (the GML library's projection classes): the block with its
// ellipsoid and no-datum flag, the routine slots of the record's type, and
// the origin x and edge y that follow from the init routine's origin.
void CSysApplyParams(CoordSysRec* rec, const ProjParams* params);
void CSysSetRoutines(CoordSysRec* rec);
void CSysFinishProjection(CoordSysRec* rec);

// Mapping setters
void CSysSetScaleOffset(CoordSysRec* rec, double sx, double sy, double ox, double oy);
void CSysSetBoundsFromRect(CoordSysRec* rec, const DRect* bounds);
void CSysSetRegAffine(CoordSysRec* rec, const double coeffs12[12], Flag16 setViewBound);

// Accessors
std::int16_t CSysGetType(const CoordSysRec* rec);
void CSysGetParams(const CoordSysRec* rec, ProjParams* out);
Flag16 CSysGetRegAffine(const CoordSysRec* rec, double out12[12]);
std::int16_t CSysGetProjUnits(const CoordSysRec* rec);
std::int16_t CSysGetUnits(const CoordSysRec* rec);
std::int16_t CSysGetOrientation(const CoordSysRec* rec);
std::int16_t CSysGetAxisCode(const CoordSysRec* rec);
void CSysGetStorageParams(const CoordSysRec* rec, std::int16_t* type, ProjParams* params, double* sx,
                          double* sy, double* ox, double* oy);
Flag16 ProjTypeIsValid(int type);
int ProjParamCount(int type);
void CSysDefaultBounds(std::int16_t type, const ProjParams* params, DRect* bounds);
void CSysGetBounds(const CoordSysRec* rec, DRect* bounds, std::int16_t units);
Flag16 CSysHasAffine(const CoordSysRec* rec);

// Comparisons
Flag16 CSysIsIdentical(const CoordSysRec* a, const CoordSysRec* b);
Flag16 CSysParamsEqual(std::int16_t typeA, const ProjParams* a, std::int16_t typeB, const ProjParams* b,
                       Flag16 ignoreDatum);
Flag16 CSysSameDatumAs(const CoordSysRec* a, const CoordSysRec* b, Flag16 ignoreDatum);
Flag16 CSysSameProjection(const CoordSysRec* a, const CoordSysRec* b, Flag16 ignoreDatum);
Flag16 CSysSameAs(const CoordSysRec* a, const CoordSysRec* b, Flag16 ignoreDatum);
Flag16 AffineIsUnrotated(const double coeffs[6]);
Flag16 XformLinearEligible(const CoordSysRec* a, const CoordSysRec* b, Flag16 ignoreDatum, Flag16 sameAs);

// Affine helpers: (x, y) -> (A x + B y + C, D x + E y + F). Invert gives 0
// for a singular affine.
void AffineApply(const double c[6], const DPoint* in, DPoint* out, std::uint32_t count);
Flag16 AffineInvert(const double c[6], double inv[6]);

// ---------------------------------------------------------------------------
// View mappings and device rectangles

void CSysSetDeviceRect(const IntRect* device, CoordSysRec* rec);
void CSysSetViewMapping(CoordSysRec* rec, const IntRect* device, const DRect* view);
void CSysSetViewByCenter(CoordSysRec* rec, const IntRect* device, const DPoint* centre, double zoomWidth,
                         std::int16_t units);
void CSysShiftViewOrigin(CoordSysRec* rec, double dx, double dy);

// Device resolution ratio used by the view mappings (horizontal over
// vertical); the low 16 bits horizontal, high 16 bits vertical resolution.
void CSysSetDeviceResolution(std::uint32_t resolution);
double DeviceAspectRatio(const CoordSysRec* rec);
// numerator / denominator, times the cosine that a longitude/latitude
// record keeps when it has neither a registration nor a clause affine.
double CSysAspectRatio(const CoordSysRec* rec, double numerator, double denominator);
// The two view mappings with the aspect ratio given (the ones above take
// the screen's, DeviceAspectRatio).
void CSysSetViewMappingAspect(CoordSysRec* rec, const IntRect* device, const DRect* view, double aspect);
void CSysSetViewByCenterAspect(CoordSysRec* rec, const IntRect* device, const DPoint* centre,
                               double zoomWidth, std::int16_t units, double aspect);

// ---------------------------------------------------------------------------
// Conversions of one coordinate system (arrays may alias)

// Tiny magnitudes to 0, huge ones to +-1e50; inline, as every converted point passes here.
inline double ClampCoordValue(double v) {
    if (v > -1e-50 && v < 1e-50) return 0.0;
    if (v < -1e50) return -1e50;
    if (v > 1e50) return 1e50;
    return v;
}
void ClampCoordMagnitude(DPoint* p);
void ClampCoordPoint(DPoint* p);
void ClampCoordRect(DRect* r);
void CSysClampLonLatPoint(DPoint* p, const CoordSysRec* rec);
void CSysNormalizeRectCorners(DRect* r, const CoordSysRec* rec);
void LonLatToRadians(const DPoint* in, DPoint* out);
void RadiansToLonLat(const DPoint* in, DPoint* out);

void CSysInternalToRawUnits(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysInternalRectToRawUnits(const DRect* in, DRect* out, const CoordSysRec* rec);
void CSysRawUnitsToInternal(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysRawUnitsRectToInternal(const DRect* in, DRect* out, const CoordSysRec* rec);
void CSysApplyRegAffine(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysUndoRegAffine(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysApplyAffine(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysUndoAffine(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysApplyRegAffineRect(const DRect* in, DRect* out, const CoordSysRec* rec);
void CSysUndoRegAffineRect(const DRect* in, DRect* out, const CoordSysRec* rec);
void CSysApplyAffineRect(const DRect* in, DRect* out, const CoordSysRec* rec);
void CSysUndoAffineRect(const DRect* in, DRect* out, const CoordSysRec* rec);
void CSysProjectForward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysProjectInverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysProjectRectForward(const DRect* in, DRect* out, const CoordSysRec* rec);
void CSysProjectRectInverse(const DRect* in, DRect* out, const CoordSysRec* rec);
void CSysShiftDatum(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count,
                    const DatumRec* given);
void CSysCopyWithDatum(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count,
                       DatumRec* datumOut);
void CSysCopyRectWithDatum(const DRect* in, DRect* out, const CoordSysRec* rec, DatumRec* datumOut);
void CSysDatumOf(const CoordSysRec* rec, DatumRec* out);

// Chains
void CSysIntToRawUnits(const IntPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysIntRectToRawUnits(const IntRect* in, DRect* out, const CoordSysRec* rec);
void CSysRawUnitsToInt(const DPoint* in, IntPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysRawUnitsRectToInt(const DRect* in, IntRect* out, const CoordSysRec* rec);
void CSysIntToCoords(const IntPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysIntRectToCoords(const IntRect* in, DRect* out, const CoordSysRec* rec);
void CSysCoordsToInt(const DPoint* in, IntPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysCoordsRectToInt(const DRect* in, IntRect* out, const CoordSysRec* rec);
void CSysInternalToCoordsD(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysCoordsToInternalD(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysProjectPoints(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysProjectRect(const DRect* in, DRect* out, const CoordSysRec* rec);
void CSysUnprojectPoints(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysUnprojectRect(const DRect* in, DRect* out, const CoordSysRec* rec);
void CSysProjectToRawUnits(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysGeoToCoords(const DPoint* in, const DatumRec* datum, DPoint* out, const CoordSysRec* rec,
                     std::uint32_t count);
void CSysGeoRectToCoordsRect(const DRect* in, const DatumRec* datum, DRect* out, const CoordSysRec* rec);
void CSysGeoToRawUnits(const DPoint* in, const DatumRec* datum, DPoint* out, const CoordSysRec* rec,
                       std::uint32_t count);
void CSysGeoRectToRawRect(const DRect* in, const DatumRec* datum, DRect* out, const CoordSysRec* rec);
void CSysGeoToInternalD(const DPoint* in, const DatumRec* datum, DPoint* out, const CoordSysRec* rec,
                        std::uint32_t count);
void CSysGeoToInt(const DPoint* in, const DatumRec* datum, IntPoint* out, const CoordSysRec* rec,
                  std::uint32_t count);
void CSysGeoRectToIntRect(const DRect* in, const DatumRec* datum, IntRect* out, const CoordSysRec* rec);
void CSysGeoToGridUnits(const DPoint* in, const DatumRec* datum, DPoint* out, const CoordSysRec* rec,
                        std::uint32_t count);
void CSysGeoRectToGridUnits(const DRect* in, const DatumRec* datum, DRect* out, const CoordSysRec* rec);
void CSysRawUnitsToLonLat(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysRawUnitsToGeo(const DPoint* in, DPoint* out, DatumRec* datumOut, const CoordSysRec* rec,
                       std::uint32_t count);
void CSysRawUnitsRectToGeoRect(const DRect* in, DRect* out, DatumRec* datumOut, const CoordSysRec* rec);
void CSysInternalDToGeo(const DPoint* in, DPoint* out, DatumRec* datumOut, const CoordSysRec* rec,
                        std::uint32_t count);
void CSysIntToLonLat(const IntPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void CSysIntToGeo(const IntPoint* in, DPoint* out, DatumRec* datumOut, const CoordSysRec* rec,
                  std::uint32_t count);
void CSysIntRectToGeoRect(const IntRect* in, DRect* out, DatumRec* datumOut, const CoordSysRec* rec);
void CSysCoordsToGeo(const DPoint* in, DPoint* out, DatumRec* datumOut, const CoordSysRec* rec,
                     std::uint32_t count);
void CSysCoordsRectToGeoRect(const DRect* in, DRect* out, DatumRec* datumOut, const CoordSysRec* rec);

// ---------------------------------------------------------------------------
// Distances (distance type 0 spherical, 1 Cartesian; result kind 0
// great-circle, 1 Cartesian, 2 flat approximation on longitude/latitude)

double PointDistance(const DPoint* a, const DPoint* b);
double GreatCircleAngle(const DPoint* a, const DPoint* b);
double GreatCircleDistance(std::int16_t* kind, const DPoint* a, const DPoint* b, std::int16_t distanceType,
                           Flag16 allowFlat);
double CSysDistance(const DPoint* a, const DPoint* b, const CoordSysRec* rec, std::int16_t outUnits,
                    std::int16_t inUnits, std::int16_t distanceType, std::int16_t* kind, Flag16 allowFlat);
double CSysIntDistance(const IntPoint* a, const IntPoint* b, const CoordSysRec* rec, std::int16_t outUnits,
                       std::int16_t distanceType, std::int16_t* kind, Flag16 allowFlat);
Flag16 DistanceTypeCheck(std::int16_t* distanceType, const CoordSysRec* rec, Flag16* sphericalAllowed,
                         Flag16* cartesianAllowed, Flag16 correct);
void CSysAdjustLineLength(DPoint* a, DPoint* b, const CoordSysRec* rec, double target, std::int16_t outUnits,
                          std::int16_t inUnits, std::int16_t distanceType, std::int16_t* kind,
                          Flag16 moveBoth, Flag16 axis);
Flag16 CSysDistanceToDeltas(const IntPoint* point, double distance, double* dx, double* dy,
                            const CoordSysRec* rec, std::int16_t units, std::int16_t distanceType);
// The same from a point in coordinates.
Flag16 CSysDistanceToDeltasAt(const DPoint* coords, double distance, double* dx, double* dy,
                              const CoordSysRec* rec, std::int16_t units, std::int16_t distanceType);
void CSysOffsetByAngle(IntPoint* delta, const IntPoint* point, double angle, double distance,
                       std::int16_t units, std::int16_t distanceType, const CoordSysRec* rec);

// ---------------------------------------------------------------------------
// Point scale factor and display precision

struct CoordFormat {
    std::int16_t unit;
    std::int16_t decimals;  // 50: unset
    std::int16_t format;    // 3 step 0, 10 coordinates, 4 distances/areas, 8 Cartesian
};

void UnitsPrecisionInit(CoordFormat* format, const std::int16_t* source);
int RoundAwayNearInt(double x);
void CSysPrecisionForUnits(const CoordSysRec* rec, const IntPoint* point, CoordFormat* coord,
                           CoordFormat* dist, CoordFormat* area);
void CSysPrecisionForKind(const CoordSysRec* rec, const IntPoint* point, CoordFormat* coord,
                          CoordFormat* dist, CoordFormat* area, std::int16_t distanceType);
double CSysScaleFactorAt(const CoordSysRec* rec, const DPoint* coordPoint);
double CSysScaleFactorAtRaw(const CoordSysRec* rec, const DPoint* rawPoint);
