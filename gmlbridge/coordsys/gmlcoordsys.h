/*
 * Moves points and rectangles between the coordinate spaces listed below without the caller
 * knowing the projection. Calls arrive at the abstract interface; the base class answers those
 * that need no projection mathematics and leaves the rest to one class per projection family. The
 * base's state sits in a single record, which the setters change and the const conversions read. A
 * new object knows only its type, so the parameter block must follow before it converts anything,
 * and a scale and offset before integer results mean anything. The free functions at the end
 * create and copy such objects.
 */
#pragma once
// The GML library's coordinate systems: one object per system, of the class
// of its projection family, behind the interface CoordSysInterface. The
// object keeps the program's own coordinate-system record (coordsys/), and
// every projection formula, datum shift, unit conversion and measurement is
// the program's code running on it: the library's copy of the coordinate
// systems and the program's compute the same numbers (docs/gmlbridge.md).
//
// Spaces, from the earth to the integer store: geographic in a given datum,
// longitude/latitude (degrees in the system's datum), projected, coordinates
// (after the clause affine), raw (after the inverse registration affine),
// internal doubles (raw * scale + offset) and internal integers (rounded and
// clamped to +-1,000,000,000). Arrays may be converted in place.
#include <cstddef>
#include <cstdint>

#include "coordsys/coordsys.h"
#include "geometry/rect.h"
#include "gmlbridge/base/heap.h"

// Named ahead of its definition because the interface takes and returns pointers to its own
// derived class. Comparisons ask for a CoordSys rather than a CoordSysInterface, since only
// CoordSys gives access to the record that holds the parameters.
class CoordSys;
// Left incomplete: WritePropertyTree needs only a pointer to it. Code that walks the tree has to
// include the definition itself.
class PropertyNode;

// The parameter block: the program's block (datum or non-earth fields, units,
// orientation, six parameters, the clause affine and its inverse).
struct CoordSysParamBlock : ProjParams {
    // Zeroes the whole block.
    static void Clear(CoordSysParamBlock* block);
};
// The default block: datum 0, first parameter 0, orientation code 2.
void CoordSysParamBlockDefault(CoordSysParamBlock* block);

// The magnitude held between 1e-20 and 1e20 with its sign; 0 gives 1e-20.
double ClampMagnitude(double value);

// The unit table (UnitCode 0 .. 37, the program's).
// 1 for a linear unit, 0 for an area unit.
int CoordUnitKind(int code);
// A linear unit's square, an area unit's own code.
int CoordUnitCode(int code);
// value * size(input) / size(output) when both units are of one kind, else
// the value unchanged.
void CoordUnitConvert(double* out, int outputUnits, double value, int inputUnits);

// What users of coordinate systems call, in slot order.
class CoordSysInterface : public UtilHeapObject {
  public:
    // Virtual so that deleting through an interface or CoordSys pointer runs the projection
    // class's destructor. Adding, removing or moving a virtual function shifts the slots after it,
    // and code built against the old order would then call the wrong function. Even one added at
    // the end moves the virtuals CoordSys declares for itself, so all users of either class must
    // be rebuilt together.
    virtual ~CoordSysInterface() = default;
    virtual bool Equals(const CoordSys* other) const = 0;
    virtual bool Differs(const CoordSys* other) const = 0;
    // The ends are changed in place through p and q. target is a reference, so it must not refer
    // to a field of p or q, or it could change while the ends are being moved.
    virtual void AdjustLineLength(DPoint* p, DPoint* q, const double& target, std::int16_t outputUnits,
                                  std::int16_t inputUnits, std::int16_t distanceType, std::int16_t* method,
                                  bool moveBoth, bool alongX) const = 0;
    // The useful number of decimals depends on the integer step, which is worth 1 / scale in raw
    // units: with a scale of 1000 one step is 0.001, and a fourth decimal would show digits the
    // integer store cannot hold.
    virtual std::int16_t PrecisionForUnits(const IntPoint* point, CoordFormat* coordinates,
                                           CoordFormat* distances, CoordFormat* areas,
                                           std::int16_t distanceType) const = 0;
    // The result and its unit come before the input and its unit, as in CoordUnitConvert. Both
    // units are plain 16-bit codes, so swapping them still compiles. By the formula given there, 5
    // of a unit of size 1000 becomes 5 * 1000 / 1 = 5000 of a unit of size 1; with the codes
    // swapped it would become 0.005.
    virtual void ConvertPointUnits(DPoint* out, std::int16_t outputUnits, const DPoint* in,
                                   std::int16_t inputUnits) const = 0;
    virtual void ConvertRectUnits(DRect* out, std::int16_t outputUnits, const DRect* in,
                                  std::int16_t inputUnits) const = 0;
    // Hands out the same set that CoordSysCreateBounded takes, so a system's integer space can be
    // rebuilt from it. The type has 16 bits here but 32 in GetType and the creation functions, so
    // type numbers must stay within -32768 to 32767 to survive the round trip. The registration
    // affine is not among the results and has to be carried over with GetRegAffine and
    // SetRegAffine.
    virtual void GetStorageParams(std::int16_t* type, CoordSysParamBlock* block, double* scaleX,
                                  double* scaleY, double* offsetX, double* offsetY) const = 0;
    virtual void GetDefaultBounds(DRect* out) const = 0;
    // datum describes the incoming points and is only read. count is a number of points, not of
    // doubles or bytes.
    virtual void ShiftDatumFrom(const DPoint* in, DPoint* out, std::uint32_t count,
                                const DatumRec* datum) const = 0;
    virtual void ShiftDatumFromRect(const DRect* in, DRect* out, const DatumRec* datum) const = 0;
    virtual void GeoToRaw(const DPoint* in, DPoint* out, std::uint32_t count,
                          const DatumRec* datum) const = 0;
    virtual void GeoRectToRaw(const DRect* in, DRect* out, const DatumRec* datum) const = 0;
    // Ends in the integer store, so it rounds and clamps. With scale 1000 and offset 0, raw
    // 12.3456 is internal 12345.6 and integer 12346, while raw 2,000,000 would be internal
    // 2,000,000,000 and is held at 1,000,000,000, which converts back to 1,000,000. Nothing is
    // returned to say that a point was clamped, so the mapping must cover the data beforehand.
    virtual void GeoToInt(const DPoint* in, IntPoint* out, std::uint32_t count,
                          const DatumRec* datum) const = 0;
    virtual void GeoRectToInt(const DRect* in, IntRect* out, const DatumRec* datum) const = 0;
    // Const, so this object keeps its own mapping and an adapted one can only be in the system
    // returned. The result is a bare pointer: its type does nothing to release it.
    virtual CoordSys* CopyForView(const DRect* rect) const = 0;
    virtual CoordSys* CopyWithBounds(const DRect* bounds) const = 0;
    virtual void CopyWithDatum(const DPoint* in, DPoint* out, std::uint32_t count, DatumRec* datum) const = 0;
    virtual void CopyRectWithDatum(const DRect* in, DRect* out, DatumRec* datum) const = 0;
    virtual void LonLatToRaw(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void LonLatRectToRaw(const DRect* in, DRect* out) const = 0;
    virtual void LonLatToInt(const DPoint* in, IntPoint* out, std::uint32_t count) const = 0;
    virtual void LonLatRectToInt(const DRect* in, IntRect* out) const = 0;
    // From here to ShiftViewOrigin the functions change the object; apart from these and
    // SetRegAffine, the interface's operations are const. Integers made under an old mapping do
    // not follow a change: 5000 is raw 5 at scale 1000 but raw 50 at scale 100, both with offset
    // 0. Convert stored integers to raw first, then change the mapping.
    virtual void SetBoundsFromRect(const DRect* bounds) = 0;
    // Going back to raw is (internal - offset) / scale, so neither scale may be zero. With scale
    // 1000 and offset -500000, raw 512.25 becomes 512250 - 500000 = 12250, and (12250 + 500000) /
    // 1000 gives 512.25 again.
    virtual void SetScaleOffset(const double& scaleX, const double& scaleY, const double& offsetX,
                                const double& offsetY) = 0;
    // The scale follows from the sizes of the two rectangles, so neither may have zero width or
    // height. By the origin rule stated at SetDeviceRect, a device rectangle of x 0 to 640 and y 0
    // to 480 starts at (0, 480), its bottom left corner where device y grows downwards.
    virtual void SetViewMapping(const IntRect* device, const DRect* coordinates, double aspectNumerator,
                                double aspectDenominator) = 0;
    // zoomWidth is counted in zoomUnits, which need not be the system's own units. No height is
    // passed, so it has to follow from the device's shape: with equal scales on both axes, a
    // device of 600 by 400 and a width of 30 shows a height of 20.
    virtual void SetViewByCenter(const IntRect* device, const DPoint* centre, double zoomWidth,
                                 std::int16_t zoomUnits, double aspectNumerator,
                                 double aspectDenominator) = 0;
    // Supplies the block that the constructor leaves out, so it has to come before any conversion
    // on a newly constructed object.
    virtual void SetParams(const CoordSysParamBlock* block) = 0;
    // dx and dy are whole integer-space steps. In raw * scale + offset a shift concerns the offset
    // alone, so distances between converted points stay as they were, up to rounding.
    virtual void ShiftViewOrigin(std::int32_t dx, std::int32_t dy) = 0;
    // datum is const where geographic points come in and writable where they go out, because
    // degrees do not fix a place without their datum. To go from one system to another, keep the
    // datum given with RawToGeo and pass it to the other system's GeoToRaw; passing a different
    // one displaces the points.
    virtual void RawToGeo(const DPoint* in, DPoint* out, std::uint32_t count, DatumRec* datum) const = 0;
    virtual void RawRectToGeo(const DRect* in, DRect* out, DatumRec* datum) const = 0;
    virtual void RawToLonLat(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void RawRectToLonLat(const DRect* in, DRect* out) const = 0;
    virtual void RawToInt(const DPoint* in, IntPoint* out, std::uint32_t count) const = 0;
    virtual void RawRectToInt(const DRect* in, IntRect* out) const = 0;
    virtual void Inverse(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void InverseRect(const DRect* in, DRect* out) const = 0;
    virtual void ApplyAffine(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    // A rectangle needs more than its two extreme corners once the affine rotates. Turned by 45
    // degrees about the origin, (0, 0) to (2, 1) spans about -0.71 to 1.41 in x and 0 to 2.12 in
    // y, yet the images of those two corners alone span only 0 to 0.71 in x.
    virtual void ApplyAffineRect(const DRect* in, DRect* out) const = 0;
    virtual void IntToGeo(const IntPoint* in, DPoint* out, std::uint32_t count, DatumRec* datum) const = 0;
    virtual void IntRectToGeo(const IntRect* in, DRect* out, DatumRec* datum) const = 0;
    virtual void IntToLonLat(const IntPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void IntRectToLonLat(const IntRect* in, DRect* out) const = 0;
    virtual void IntToRaw(const IntPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void IntRectToRaw(const IntRect* in, DRect* out) const = 0;
    // CoordSys does not override Forward, Inverse or their rectangle forms, so a projection class
    // has to define all four before an object of it can be made.
    virtual void Forward(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    // Separate from Forward because a projection can bend the rectangle's edges. On a conic
    // projection a parallel becomes an arc, so the extreme y may lie in the middle of an edge and
    // converting the corners alone would cut it off.
    virtual void ForwardRect(const DRect* in, DRect* out) const = 0;
    virtual void LonLatToCoords(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void LonLatRectToCoords(const DRect* in, DRect* out) const = 0;
    virtual void CoordsToLonLat(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void CoordsRectToLonLat(const DRect* in, DRect* out) const = 0;
    virtual void CoordsToRaw(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void CoordsRectToRaw(const DRect* in, DRect* out) const = 0;
    virtual void RemoveAffine(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void RemoveAffineRect(const DRect* in, DRect* out) const = 0;
    virtual std::int16_t GetDisplayUnits() const = 0;
    virtual std::int16_t GetProjUnits() const = 0;
    virtual std::int16_t GetUnits() const = 0;
    virtual void GetParams(CoordSysParamBlock* out) const = 0;
    virtual std::int32_t GetType() const = 0;
    virtual double GetOriginLongitude() const = 0;
    virtual std::int16_t GetStorageAxisCode() const = 0;
    virtual void GeoToCoords(const DPoint* in, DPoint* out, std::uint32_t count,
                             const DatumRec* datum) const = 0;
    virtual void GeoToGridCoords(const DPoint* in, DPoint* out, std::uint32_t count,
                                 const DatumRec* datum) const = 0;
    virtual void GeoRectToCoords(const DRect* in, DRect* out, const DatumRec* datum) const = 0;
    virtual void GeoRectToGridCoords(const DRect* in, DRect* out, const DatumRec* datum) const = 0;
    virtual void CoordsToGeo(const DPoint* in, DPoint* out, std::uint32_t count, DatumRec* datum) const = 0;
    virtual void CoordsRectToGeo(const DRect* in, DRect* out, DatumRec* datum) const = 0;
    virtual void CoordsToInt(const DPoint* in, IntPoint* out, std::uint32_t count) const = 0;
    virtual void CoordsRectToInt(const DRect* in, IntRect* out) const = 0;
    virtual void IntToCoords(const IntPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void IntRectToCoords(const IntRect* in, DRect* out) const = 0;
    virtual double ScaleFactorAtRaw(const DPoint* raw) const = 0;
    virtual void GetBounds(DRect* out, std::int16_t units) const = 0;
    // Changes the caller's point, not the system. Such a limit matters before projecting: on
    // Mercator, for one, y grows without bound as the latitude nears 90 degrees.
    virtual void ClampLatitude(DPoint* point) const = 0;
    virtual void ClampLatitudeRect(DRect* rect) const = 0;
    // The [12] in the parameter is no check: the array arrives as a bare pointer, so the caller
    // must provide twelve readable doubles. GetRegAffine likewise needs room for twelve.
    virtual void SetRegAffine(const double coefficients[12], bool viewBound) = 0;
    virtual bool IsIdentical(const CoordSys* other) const = 0;
    // With ignoreDatum set, a match does not mean that equal degrees mark the same place on the
    // ground, so a datum shift may still be due between the two systems.
    virtual bool SameAs(const CoordSys* other, bool ignoreDatum) const = 0;
    virtual bool SameAsUnrotated(const CoordSys* other, bool ignoreDatum, bool force) const = 0;
    virtual bool SameParamsIgnoringAffine(const CoordSys* other, bool ignoreDatum) const = 0;
    virtual bool SameParams(const CoordSys* other, bool ignoreDatum) const = 0;
    virtual std::int16_t GetAxisCode() const = 0;
    virtual std::int16_t GetAxisCodeEx() const = 0;
    virtual bool GetRegAffine(double out[12]) const = 0;
    virtual bool IsNonEarthAltForm() const = 0;
    virtual void InternalToRaw(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void InternalRectToRaw(const DRect* in, DRect* out) const = 0;
    virtual void RawToInternal(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void RawRectToInternal(const DRect* in, DRect* out) const = 0;
    // Takes a point in coordinates, whereas ScaleFactorAtRaw takes a raw one. Both are a const
    // DPoint*, so the compiler cannot tell a point in the wrong space.
    virtual double ScaleFactorAt(const DPoint* coordinates) const = 0;
    virtual void InternalToGeo(const DPoint* in, DPoint* out, std::uint32_t count, DatumRec* datum) const = 0;
    virtual void InternalRectToGeo(const DRect* in, DRect* out, DatumRec* datum) const = 0;
    virtual void InternalToLonLat(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void InternalRectToLonLat(const DRect* in, DRect* out) const = 0;
    virtual void InternalToCoords(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void InternalRectToCoords(const DRect* in, DRect* out) const = 0;
    virtual void GeoToInternal(const DPoint* in, DPoint* out, std::uint32_t count,
                               const DatumRec* datum) const = 0;
    virtual void GeoRectToInternal(const DRect* in, DRect* out, const DatumRec* datum) const = 0;
    virtual void LonLatToInternal(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void LonLatRectToInternal(const DRect* in, DRect* out) const = 0;
    virtual void CoordsToInternal(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void CoordsRectToInternal(const DRect* in, DRect* out) const = 0;
    virtual void RawToCoords(const DPoint* in, DPoint* out, std::uint32_t count) const = 0;
    virtual void RawRectToCoords(const DRect* in, DRect* out) const = 0;
    // Has no input unit because the points are in the system's own integer space. Each ordinate
    // carries the rounding of the store, up to 0.0005 raw units at scale 1000, which counts for
    // short distances; Distance takes unrounded points.
    virtual double DistanceInt(const IntPoint* p, const IntPoint* q, std::int16_t outputUnits, bool quick,
                               std::int16_t distanceType, std::int16_t* method) const = 0;
    virtual double Distance(const DPoint* p, const DPoint* q, std::int16_t outputUnits,
                            std::int16_t inputUnits, bool quick, std::int16_t distanceType,
                            std::int16_t* method) const = 0;
    // distanceType is passed by pointer and may come back changed, while the distance functions
    // take it by value. After this call, pass them the value left here, not an earlier copy.
    virtual bool CheckDistanceType(std::int16_t* distanceType, bool* sphericalAllowed, bool* cartesianAllowed,
                                   bool correct) const = 0;
    // The point is needed because the same distance can give different deltas in different places.
    // On a sphere of the earth's size, 111 km east is about 1 degree of longitude at the equator
    // but about 2 degrees at latitude 60, where the cosine is 0.5.
    virtual bool DistanceToDeltas(const DPoint* point, double distance, double* dx, double* dy,
                                  std::int16_t units, std::int16_t distanceType) const = 0;
    // The deltas are whole integer-space steps, so a distance shorter than half a step can round
    // to nothing; at scale 1000 that is below 0.0005 raw units.
    virtual bool DistanceToDeltasInt(const IntPoint* point, double distance, std::int32_t* dx,
                                     std::int32_t* dy, std::int16_t units,
                                     std::int16_t distanceType) const = 0;
    // Each buffer has its own size, the only limit the function is told. Pass the full capacity of
    // the buffer, not the length of the text in it.
    virtual bool WriteNumericList(char* text, std::size_t size, char* scaleText,
                                  std::size_t scaleSize) const = 0;
    virtual bool WritePropertyTree(PropertyNode** out) const = 0;
    virtual bool WriteParamText(char* text, std::size_t size, bool withBounds) const = 0;
    virtual bool WriteSrsText(char* text, std::size_t size, bool withBounds) const = 0;
};

// The base of the projection classes: everything that does not depend on the
// projection's mathematics. A projection class supplies the projection and
// its rectangle forms, the point scale, its set-up and its copy.
class CoordSys : public CoordSysInterface {
  public:
    // The overrides keep the interface's signatures exactly, including 16-bit against 32-bit
    // integers; with the override keyword a change made in only one of the two classes fails to
    // compile instead of adding a second function.
    bool Equals(const CoordSys* other) const override;
    bool Differs(const CoordSys* other) const override;
    void AdjustLineLength(DPoint* p, DPoint* q, const double& target, std::int16_t outputUnits,
                          std::int16_t inputUnits, std::int16_t distanceType, std::int16_t* method,
                          bool moveBoth, bool alongX) const override;
    std::int16_t PrecisionForUnits(const IntPoint* point, CoordFormat* coordinates, CoordFormat* distances,
                                   CoordFormat* areas, std::int16_t distanceType) const override;
    void ConvertPointUnits(DPoint* out, std::int16_t outputUnits, const DPoint* in,
                           std::int16_t inputUnits) const override;
    void ConvertRectUnits(DRect* out, std::int16_t outputUnits, const DRect* in,
                          std::int16_t inputUnits) const override;
    void GetStorageParams(std::int16_t* type, CoordSysParamBlock* block, double* scaleX, double* scaleY,
                          double* offsetX, double* offsetY) const override;
    void GetDefaultBounds(DRect* out) const override;
    void ShiftDatumFrom(const DPoint* in, DPoint* out, std::uint32_t count,
                        const DatumRec* datum) const override;
    void ShiftDatumFromRect(const DRect* in, DRect* out, const DatumRec* datum) const override;
    void GeoToRaw(const DPoint* in, DPoint* out, std::uint32_t count, const DatumRec* datum) const override;
    void GeoRectToRaw(const DRect* in, DRect* out, const DatumRec* datum) const override;
    void GeoToInt(const DPoint* in, IntPoint* out, std::uint32_t count, const DatumRec* datum) const override;
    void GeoRectToInt(const DRect* in, IntRect* out, const DatumRec* datum) const override;
    CoordSys* CopyForView(const DRect* rect) const override;
    CoordSys* CopyWithBounds(const DRect* bounds) const override;
    void CopyWithDatum(const DPoint* in, DPoint* out, std::uint32_t count, DatumRec* datum) const override;
    void CopyRectWithDatum(const DRect* in, DRect* out, DatumRec* datum) const override;
    void LonLatToRaw(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void LonLatRectToRaw(const DRect* in, DRect* out) const override;
    void LonLatToInt(const DPoint* in, IntPoint* out, std::uint32_t count) const override;
    void LonLatRectToInt(const DRect* in, IntRect* out) const override;
    void SetBoundsFromRect(const DRect* bounds) override;
    void SetScaleOffset(const double& scaleX, const double& scaleY, const double& offsetX,
                        const double& offsetY) override;
    void SetViewMapping(const IntRect* device, const DRect* coordinates, double aspectNumerator,
                        double aspectDenominator) override;
    void SetViewByCenter(const IntRect* device, const DPoint* centre, double zoomWidth,
                         std::int16_t zoomUnits, double aspectNumerator, double aspectDenominator) override;
    void SetParams(const CoordSysParamBlock* block) override;
    void ShiftViewOrigin(std::int32_t dx, std::int32_t dy) override;
    void RawToGeo(const DPoint* in, DPoint* out, std::uint32_t count, DatumRec* datum) const override;
    void RawRectToGeo(const DRect* in, DRect* out, DatumRec* datum) const override;
    void RawToLonLat(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void RawRectToLonLat(const DRect* in, DRect* out) const override;
    void RawToInt(const DPoint* in, IntPoint* out, std::uint32_t count) const override;
    void RawRectToInt(const DRect* in, IntRect* out) const override;
    void ApplyAffine(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void ApplyAffineRect(const DRect* in, DRect* out) const override;
    void IntToGeo(const IntPoint* in, DPoint* out, std::uint32_t count, DatumRec* datum) const override;
    void IntRectToGeo(const IntRect* in, DRect* out, DatumRec* datum) const override;
    void IntToLonLat(const IntPoint* in, DPoint* out, std::uint32_t count) const override;
    void IntRectToLonLat(const IntRect* in, DRect* out) const override;
    void IntToRaw(const IntPoint* in, DPoint* out, std::uint32_t count) const override;
    void IntRectToRaw(const IntRect* in, DRect* out) const override;
    void LonLatToCoords(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void LonLatRectToCoords(const DRect* in, DRect* out) const override;
    void CoordsToLonLat(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void CoordsRectToLonLat(const DRect* in, DRect* out) const override;
    void CoordsToRaw(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void CoordsRectToRaw(const DRect* in, DRect* out) const override;
    void RemoveAffine(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void RemoveAffineRect(const DRect* in, DRect* out) const override;
    std::int16_t GetDisplayUnits() const override;
    std::int16_t GetProjUnits() const override;
    std::int16_t GetUnits() const override;
    void GetParams(CoordSysParamBlock* out) const override;
    std::int32_t GetType() const override;
    double GetOriginLongitude() const override;
    std::int16_t GetStorageAxisCode() const override;
    void GeoToCoords(const DPoint* in, DPoint* out, std::uint32_t count,
                     const DatumRec* datum) const override;
    void GeoToGridCoords(const DPoint* in, DPoint* out, std::uint32_t count,
                         const DatumRec* datum) const override;
    void GeoRectToCoords(const DRect* in, DRect* out, const DatumRec* datum) const override;
    void GeoRectToGridCoords(const DRect* in, DRect* out, const DatumRec* datum) const override;
    void CoordsToGeo(const DPoint* in, DPoint* out, std::uint32_t count, DatumRec* datum) const override;
    void CoordsRectToGeo(const DRect* in, DRect* out, DatumRec* datum) const override;
    void CoordsToInt(const DPoint* in, IntPoint* out, std::uint32_t count) const override;
    void CoordsRectToInt(const DRect* in, IntRect* out) const override;
    void IntToCoords(const IntPoint* in, DPoint* out, std::uint32_t count) const override;
    void IntRectToCoords(const IntRect* in, DRect* out) const override;
    double ScaleFactorAtRaw(const DPoint* raw) const override;
    void GetBounds(DRect* out, std::int16_t units) const override;
    void ClampLatitude(DPoint* point) const override;
    void ClampLatitudeRect(DRect* rect) const override;
    void SetRegAffine(const double coefficients[12], bool viewBound) override;
    bool IsIdentical(const CoordSys* other) const override;
    bool SameAs(const CoordSys* other, bool ignoreDatum) const override;
    bool SameAsUnrotated(const CoordSys* other, bool ignoreDatum, bool force) const override;
    bool SameParamsIgnoringAffine(const CoordSys* other, bool ignoreDatum) const override;
    bool SameParams(const CoordSys* other, bool ignoreDatum) const override;
    std::int16_t GetAxisCode() const override;
    std::int16_t GetAxisCodeEx() const override;
    bool GetRegAffine(double out[12]) const override;
    bool IsNonEarthAltForm() const override;
    void InternalToRaw(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void InternalRectToRaw(const DRect* in, DRect* out) const override;
    void RawToInternal(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void RawRectToInternal(const DRect* in, DRect* out) const override;
    double ScaleFactorAt(const DPoint* coordinates) const override;
    void InternalToGeo(const DPoint* in, DPoint* out, std::uint32_t count, DatumRec* datum) const override;
    void InternalRectToGeo(const DRect* in, DRect* out, DatumRec* datum) const override;
    void InternalToLonLat(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void InternalRectToLonLat(const DRect* in, DRect* out) const override;
    void InternalToCoords(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void InternalRectToCoords(const DRect* in, DRect* out) const override;
    void GeoToInternal(const DPoint* in, DPoint* out, std::uint32_t count,
                       const DatumRec* datum) const override;
    void GeoRectToInternal(const DRect* in, DRect* out, const DatumRec* datum) const override;
    void LonLatToInternal(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void LonLatRectToInternal(const DRect* in, DRect* out) const override;
    void CoordsToInternal(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void CoordsRectToInternal(const DRect* in, DRect* out) const override;
    void RawToCoords(const DPoint* in, DPoint* out, std::uint32_t count) const override;
    void RawRectToCoords(const DRect* in, DRect* out) const override;
    double DistanceInt(const IntPoint* p, const IntPoint* q, std::int16_t outputUnits, bool quick,
                       std::int16_t distanceType, std::int16_t* method) const override;
    double Distance(const DPoint* p, const DPoint* q, std::int16_t outputUnits, std::int16_t inputUnits,
                    bool quick, std::int16_t distanceType, std::int16_t* method) const override;
    bool CheckDistanceType(std::int16_t* distanceType, bool* sphericalAllowed, bool* cartesianAllowed,
                           bool correct) const override;
    bool DistanceToDeltas(const DPoint* point, double distance, double* dx, double* dy, std::int16_t units,
                          std::int16_t distanceType) const override;
    bool DistanceToDeltasInt(const IntPoint* point, double distance, std::int32_t* dx, std::int32_t* dy,
                             std::int16_t units, std::int16_t distanceType) const override;
    bool WriteNumericList(char* text, std::size_t size, char* scaleText,
                          std::size_t scaleSize) const override;
    bool WritePropertyTree(PropertyNode** out) const override;
    bool WriteParamText(char* text, std::size_t size, bool withBounds) const override;
    bool WriteSrsText(char* text, std::size_t size, bool withBounds) const override;

    // The projection class's own operations.
    virtual CoordSys* Clone() const = 0;
    // Takes no arguments, so what it needs of the parameters must already be in the record: the
    // block comes first, then this. The base constructor cannot call it, since virtual calls made
    // there do not reach the projection class, and so construction and set-up are separate steps.
    virtual void InitProjection() = 0;
    // other arrives as the base type. An override that reads its own class's fields must first be
    // sure that other is of that class, because a cast to the wrong projection class reads fields
    // that are not there.
    virtual bool SameProjectionData(const CoordSys* other) const = 0;
    // Expects longitude/latitude. A caller holding a raw or coordinates point converts it first,
    // or calls ScaleFactorAtRaw or ScaleFactorAt, which take those spaces.
    virtual double PointScale(const DPoint* lonLat) const = 0;
    // Not pure: a projection class inherits the base's answer unless it has a reason to give its
    // own. The same holds for RegAffineIsUnrotated.
    virtual double AspectRatio(const double& numerator, const double& denominator) const;
    // An affine without rotation keeps the sides of a rectangle parallel to the axes, so two
    // opposite corners are enough to convert it; otherwise all four count.
    virtual bool RegAffineIsUnrotated() const;

    // The device rectangle of a view mapping, from a normalised integer
    // rectangle (origin at the smaller x and the larger y).
    void SetDeviceRect(const IntRect* device);
    // Semi-major axis, eccentricity squared and flattening.
    EllipsoidParams EllipsoidConstants() const;
    // The record the program's code runs on (transforms pair two of them).
    const CoordSysRec& Record() const { return rec_; }
    // Copies the whole record but does not run InitProjection, so data a projection class keeps
    // outside the record stays as it was. The object's class cannot change either: its Forward and
    // Inverse remain those of the class it was created as, so the record should come from a system
    // of the same type.
    void SetRecord(const CoordSysRec& record) { rec_ = record; }

  protected:
    // The type is set; the block comes with SetParams.
    explicit CoordSys(std::int32_t type);
    // Protected, so that copies are made inside the projection classes, where Clone can build the
    // full type; copying through the base would lose the derived part. A class derived from a
    // projection class must override Clone again, or its copies come out as the parent class.
    CoordSys(const CoordSys& other) = default;
    // Assignment through base references would replace the record and leave the projection class's
    // own data behind, giving a mixed object. Deleting it here also removes the default assignment
    // of the derived classes.
    CoordSys& operator=(const CoordSys&) = delete;

    // The base's only field, shared by its conversions, measurements and comparisons. Record
    // returns a reference to it, which shows later changes and is valid only as long as the
    // object; copy the record to keep a snapshot.
    CoordSysRec rec_;
};

// Creation; each gives a new object owned by the caller, or null.
CoordSys* CoordSysCreate(std::int32_t type, const CoordSysParamBlock* block);
// Takes the extent as a rectangle, where CoordSysCreateBounded takes scales and offsets. Use the
// latter to reproduce an existing integer space exactly, for instance from the values of
// GetStorageParams, so that stored integers keep their meaning.
CoordSys* CoordSysCreateWithBounds(std::int32_t type, const CoordSysParamBlock* block, const DRect* bounds);
CoordSys* CoordSysCreateBounded(std::int32_t type, const CoordSysParamBlock* block, const double& scaleX,
                                const double& scaleY, const double& offsetX, const double& offsetY);
// Works from a base pointer without the caller knowing the projection class. Test the result for
// null before use, as with the creation functions, and release it separately from the original.
CoordSys* CoordSysClone(const CoordSys* system);
// The default bounds of a type; (0, 0, 10, 10) when no object of it can be made.
void CoordSysDefaultBoundsForType(std::int32_t type, const CoordSysParamBlock* block, DRect* out);
