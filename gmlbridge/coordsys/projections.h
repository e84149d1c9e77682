/*
 * Binds sets of free functions to the virtual interface of CoordSys at compile time, so that most
 * classes differ only in their template arguments. The factory makes an object by its type number
 * and gives it a block; from then on a call through a CoordSys pointer lands in the shared
 * template, which passes the object's record to the bound function. The set-up function derives
 * constants into that record, so it has to run before points are converted. Two classes are
 * written out because each overrides one more method; a macro, undefined again at the end,
 * produces the others.
 */
#pragma once
// The projection classes: one per projection family, each computing the
// program's own routines of its family (coordsys/projection.h) on the
// object's record. The factory CoordSysCreate picks the class by type.
#include <cstring>

#include "coordsys/projection.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"

// The set-up of the non-earth class: it derives nothing.
inline void ProjNonEarthInit(CoordSysRec*) {}

// Self is the concrete class, which Clone needs to copy the right type. The routines are template
// arguments, so an object stores no function pointers. Fwd and Inv have the same type, as do the
// two rectangle routines: swapping a pair still compiles and reverses the conversion.
template <class Self, ProjInitFn Init, ProjScaleFn Scale, ProjPointsFn Fwd, ProjPointsFn Inv,
          ProjRectFn RectFwd, ProjRectFn RectInv>
class ProjectionCoordSys : public CoordSys {
  public:
    void Forward(const DPoint* in, DPoint* out, std::uint32_t count) const override {
        // An empty batch never reaches the routine, so the pointers are not used when the count is
        // zero. The same holds for Inverse.
        if (count) Fwd(in, out, &rec_, count);
    }
    void Inverse(const DPoint* in, DPoint* out, std::uint32_t count) const override {
        if (count) Inv(in, out, &rec_, count);
    }
    // A straight edge can map to a curve, so converting two corners with Forward would not in
    // general give the enclosing rectangle. Families with similar shapes share a pair of these
    // routines.
    void ForwardRect(const DRect* in, DRect* out) const override { RectFwd(in, out, &rec_); }
    void InverseRect(const DRect* in, DRect* out) const override { RectInv(in, out, &rec_); }
    // The one method here that writes the record; the others are const and only read it.
    void InitProjection() override { Init(&rec_); }
    double PointScale(const DPoint* lonLat) const override { return Scale(&rec_, lonLat); }
    // The type and every constant the set-up derived.
    bool SameProjectionData(const CoordSys* other) const override {
        // The type is compared first because types that share a class, such as 3 and 19, are still
        // different. The constants are compared byte by byte, without tolerance: 0.0 and -0.0
        // differ, and so would padding or a field the set-up left undefined. A null argument gives
        // false.
        return other && other->GetType() == GetType() &&
               std::memcmp(&rec_.derived, &other->Record().derived, sizeof rec_.derived) == 0;
    }
    // The cast is valid only because each class passes its own name as Self. The caller owns the
    // copy.
    CoordSys* Clone() const override { return new Self(static_cast<const Self&>(*this)); }

  protected:
    // Protected, as is the copy constructor, so only a concrete class can be created or copied.
    explicit ProjectionCoordSys(std::int32_t type) : CoordSys(type) {}
    ProjectionCoordSys(const ProjectionCoordSys&) = default;
};

// The copy constructor has to be public because Clone calls it from the base template. With final,
// no class can derive further, so Clone cannot cut an object down to a base part.
#define ORV_GML_PROJECTION_CLASS(Name, Init, Scale, Fwd, Inv, RectFwd, RectInv)                   \
    class Name final : public ProjectionCoordSys<Name, Init, Scale, Fwd, Inv, RectFwd, RectInv> { \
      public:                                                                                     \
        explicit Name(std::int32_t type) : ProjectionCoordSys(type) {}                            \
        Name(const Name&) = default;                                                              \
    };

// Written out and not made by the macro because it replaces the comparison of the template.
class NonEarthCoordSys final
    : public ProjectionCoordSys<NonEarthCoordSys, ProjNonEarthInit, ProjConstScale, ProjNonEarthForward,
                                ProjNonEarthInverse, ProjRect0Forward, ProjRect0Inverse> {
  public:
    explicit NonEarthCoordSys(std::int32_t type) : ProjectionCoordSys(type) {}
    NonEarthCoordSys(const NonEarthCoordSys&) = default;
    // True for every argument, null and other types included, since there are no derived constants
    // to compare. A caller must compare the types separately.
    bool SameProjectionData(const CoordSys*) const override { return true; }
};

// Its coordinates already are longitude and latitude, so the same identity routine serves both
// directions.
class LonLatCoordSys final
    : public ProjectionCoordSys<LonLatCoordSys, ProjLonLatInit, ProjSecLatScale, ProjIdentity, ProjIdentity,
                                ProjRect0Forward, ProjRect0Inverse> {
  public:
    explicit LonLatCoordSys(std::int32_t type) : ProjectionCoordSys(type) {}
    LonLatCoordSys(const LonLatCoordSys&) = default;
    // Times the cosine of the aspect latitude, unless an affine is set.
    double AspectRatio(const double& numerator, const double& denominator) const override;
};

// The arguments follow the macro's order: set-up, scale, forward, inverse, then the two rectangle
// routines. The number in a routine's name is a type it serves, but the factory may send more
// types to the class: the Proj8 routines also get 21 to 24, and the Proj3 routines get 19. A
// change to one routine therefore reaches all types of its class, and a change to a shared
// rectangle pair such as ProjRect12 reaches several classes.
ORV_GML_PROJECTION_CLASS(CylEqualAreaCoordSys, Proj2Init, Proj2Scale, Proj2Forward, Proj2Inverse,
                         ProjRect0Forward, ProjRect0Inverse)
ORV_GML_PROJECTION_CLASS(LambertConicCoordSys, Proj3Init, Proj3Scale, Proj3Forward, Proj3Inverse,
                         ProjRect3Forward, ProjRect3Inverse)
ORV_GML_PROJECTION_CLASS(LambertAzimuthalCoordSys, Proj4Init, Proj4Scale, Proj4Forward, Proj4Inverse,
                         ProjRect4Forward, ProjRect4Inverse)
ORV_GML_PROJECTION_CLASS(AzimuthalEquidistantCoordSys, Proj5Init, ProjConstScale, Proj5Forward, Proj5Inverse,
                         ProjRect4Forward, ProjRect4Inverse)
ORV_GML_PROJECTION_CLASS(EquidistantConicCoordSys, Proj6Init, Proj6Scale, Proj6Forward, Proj6Inverse,
                         ProjRect3Forward, ProjRect3Inverse)
ORV_GML_PROJECTION_CLASS(HotineObliqueCoordSys, Proj7Init, Proj7Scale, Proj7Forward, Proj7Inverse,
                         ProjRect7Forward, ProjRect7Inverse)
ORV_GML_PROJECTION_CLASS(TransverseMercatorCoordSys, Proj8Init, Proj8Scale, Proj8Forward, Proj8Inverse,
                         ProjRect8Forward, ProjRect8Inverse)
ORV_GML_PROJECTION_CLASS(AlbersCoordSys, Proj9Init, Proj9Scale, Proj9Forward, Proj9Inverse, ProjRect3Forward,
                         ProjRect3Inverse)
ORV_GML_PROJECTION_CLASS(MercatorCoordSys, Proj10Init, Proj10Scale, Proj10Forward, Proj10Inverse,
                         ProjRect0Forward, ProjRect0Inverse)
ORV_GML_PROJECTION_CLASS(MillerCoordSys, Proj11Init, ProjSecLatScale, Proj11Forward, Proj11Inverse,
                         ProjRect0Forward, ProjRect0Inverse)
ORV_GML_PROJECTION_CLASS(RobinsonCoordSys, Proj12Init, Proj12Scale, Proj12Forward, Proj12Inverse,
                         ProjRect12Forward, ProjRect12Inverse)
ORV_GML_PROJECTION_CLASS(MollweideCoordSys, Proj13Init, Proj13Scale, Proj13Forward, Proj13Inverse,
                         ProjRect12Forward, ProjRect12Inverse)
ORV_GML_PROJECTION_CLASS(EckertIVCoordSys, Proj14Init, Proj14Scale, Proj14Forward, Proj14Inverse,
                         ProjRect12Forward, ProjRect12Inverse)
ORV_GML_PROJECTION_CLASS(EckertVICoordSys, Proj15Init, Proj15Scale, Proj15Forward, Proj15Inverse,
                         ProjRect12Forward, ProjRect12Inverse)
ORV_GML_PROJECTION_CLASS(SinusoidalCoordSys, Proj16Init, ProjConstScale, Proj16Forward, Proj16Inverse,
                         ProjRect12Forward, ProjRect12Inverse)
ORV_GML_PROJECTION_CLASS(GallCoordSys, Proj17Init, Proj17Scale, Proj17Forward, Proj17Inverse,
                         ProjRect0Forward, ProjRect0Inverse)
ORV_GML_PROJECTION_CLASS(NZMapGridCoordSys, Proj18Init, Proj18Scale, Proj18Forward, Proj18Inverse,
                         ProjRect18Forward, ProjRect18Inverse)
ORV_GML_PROJECTION_CLASS(StereographicCoordSys, Proj20Init, Proj20Scale, Proj20Forward, Proj20Inverse,
                         ProjRect4Forward, ProjRect4Inverse)
ORV_GML_PROJECTION_CLASS(SwissObliqueCoordSys, Proj25Init, Proj25Scale, Proj25Forward, Proj25Inverse,
                         ProjRect25Forward, ProjRect25Inverse)
ORV_GML_PROJECTION_CLASS(PolyconicCoordSys, Proj27Init, ProjConstScale, Proj27Forward, Proj27Inverse,
                         ProjRect4Forward, ProjRect4Inverse)
ORV_GML_PROJECTION_CLASS(CassiniCoordSys, Proj30Init, ProjConstScale, Proj30Forward, Proj30Inverse,
                         ProjRect8Forward, ProjRect8Inverse)
ORV_GML_PROJECTION_CLASS(DoubleStereographicCoordSys, Proj31Init, Proj31Scale, Proj31Forward, Proj31Inverse,
                         ProjRect4Forward, ProjRect4Inverse)

#undef ORV_GML_PROJECTION_CLASS
