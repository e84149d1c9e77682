#pragma once
// Projection routines: the five routines and the init routine that every
// coordinate-system record carries, chosen by its projection type.
//
// Contract shared by all routines:
// - longitude/latitude points are (x = longitude, y = latitude) in degrees on
//   the record's datum; projected points are easting/northing in the record's
//   projection units, false origin included, before any affine;
// - `in` and `out` may be the same array; count 0 does nothing;
// - nothing is reported and nothing fails: inputs outside the domain are
//   clamped and undefined results take the far value 1e9.
#include <cstdint>

#include "core/types.h"

struct CoordSysRec;
struct DPoint;
struct DRect;

using ProjScaleFn = double (*)(const CoordSysRec* rec, const DPoint* point);
using ProjPointsFn = void (*)(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
using ProjRectFn = void (*)(const DRect* in, DRect* out, const CoordSysRec* rec);
using ProjInitFn = void (*)(CoordSysRec* rec);

// Derived constants of one record, written only by the type's init routine.
// The layout inside `value` belongs to each family (see the proj_*.cpp files).
// Plain data: the record is copied and compared byte for byte.
struct ProjConstants {
    double value[20];
    const double* table[2];
    std::int16_t code;
    std::uint8_t zero[6];  // explicit padding, kept zero
};

// One row of the routine table, slots in record order (scale, inverse,
// forward, rectangle inverse, rectangle forward) plus the init routine
// (null for type 0).
struct ProjRoutines {
    ProjScaleFn scale;
    ProjPointsFn inverse;
    ProjPointsFn forward;
    ProjRectFn rectInverse;
    ProjRectFn rectForward;
    ProjInitFn init;
};

// The routine row of a projection type; types outside 0..31 get the
// longitude/latitude row. Never null.
const ProjRoutines* ProjRoutinesForType(std::int16_t type);

// Magnitude limited to 1e-20..1e20, sign kept (0 gives +1e-20).
double ClampScaleMagnitude(double v);

// Four corners of rect shifted from datum A to datum B, then their bounding box.
struct DatumRec;
struct EllipsoidParams;
void DatumShiftRect(const DRect* rect, const DatumRec* datumA, const EllipsoidParams* ellipsoidA, DRect* out,
                    const DatumRec* datumB, const EllipsoidParams* ellipsoidB);

// ---- longitude/latitude, non-earth and shared routines ----
void ProjLonLatInit(CoordSysRec* rec);
void ProjIdentity(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
double ProjSecLatScale(const CoordSysRec* rec, const DPoint* point);
double ProjConstScale(const CoordSysRec* rec, const DPoint* point);
void ProjNonEarthForward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void ProjNonEarthInverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
void ProjRect0Forward(const DRect* in, DRect* out, const CoordSysRec* rec);
void ProjRect0Inverse(const DRect* in, DRect* out, const CoordSysRec* rec);

// ---- families: NInit, NScale, NForward, NInverse per type N ----
#define ORV_PROJ_DECLARE(N)                                                                            \
    void Proj##N##Init(CoordSysRec* rec);                                                              \
    void Proj##N##Forward(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count); \
    void Proj##N##Inverse(const DPoint* in, DPoint* out, const CoordSysRec* rec, std::uint32_t count);
ORV_PROJ_DECLARE(2)
ORV_PROJ_DECLARE(3)
ORV_PROJ_DECLARE(4)
ORV_PROJ_DECLARE(5)
ORV_PROJ_DECLARE(6)
ORV_PROJ_DECLARE(7)
ORV_PROJ_DECLARE(8)
ORV_PROJ_DECLARE(9)
ORV_PROJ_DECLARE(10)
ORV_PROJ_DECLARE(11)
ORV_PROJ_DECLARE(12)
ORV_PROJ_DECLARE(13)
ORV_PROJ_DECLARE(14)
ORV_PROJ_DECLARE(15)
ORV_PROJ_DECLARE(16)
ORV_PROJ_DECLARE(17)
ORV_PROJ_DECLARE(18)
ORV_PROJ_DECLARE(20)
ORV_PROJ_DECLARE(25)
ORV_PROJ_DECLARE(27)
ORV_PROJ_DECLARE(30)
ORV_PROJ_DECLARE(31)
#undef ORV_PROJ_DECLARE

double Proj2Scale(const CoordSysRec* rec, const DPoint* point);
double Proj3Scale(const CoordSysRec* rec, const DPoint* point);
double Proj4Scale(const CoordSysRec* rec, const DPoint* point);
double Proj6Scale(const CoordSysRec* rec, const DPoint* point);
double Proj7Scale(const CoordSysRec* rec, const DPoint* point);
double Proj8Scale(const CoordSysRec* rec, const DPoint* point);
double Proj9Scale(const CoordSysRec* rec, const DPoint* point);
double Proj10Scale(const CoordSysRec* rec, const DPoint* point);
double Proj12Scale(const CoordSysRec* rec, const DPoint* point);
double Proj13Scale(const CoordSysRec* rec, const DPoint* point);
double Proj14Scale(const CoordSysRec* rec, const DPoint* point);
double Proj15Scale(const CoordSysRec* rec, const DPoint* point);
double Proj17Scale(const CoordSysRec* rec, const DPoint* point);
double Proj18Scale(const CoordSysRec* rec, const DPoint* point);
double Proj20Scale(const CoordSysRec* rec, const DPoint* point);
double Proj25Scale(const CoordSysRec* rec, const DPoint* point);
double Proj31Scale(const CoordSysRec* rec, const DPoint* point);

// Rectangle pairs.
#define ORV_PROJ_RECT(N)                                                            \
    void ProjRect##N##Forward(const DRect* in, DRect* out, const CoordSysRec* rec); \
    void ProjRect##N##Inverse(const DRect* in, DRect* out, const CoordSysRec* rec);
ORV_PROJ_RECT(3)
ORV_PROJ_RECT(4)
ORV_PROJ_RECT(7)
ORV_PROJ_RECT(8)
ORV_PROJ_RECT(12)
ORV_PROJ_RECT(18)
ORV_PROJ_RECT(25)
#undef ORV_PROJ_RECT

// Regional grids of types 21..23: a type without its polynomial tables cannot
// be used. Reports the error and returns 0 for such a type, 1 otherwise.
std::int16_t ProjTypeIsUsable(std::int16_t type);
// The same question, answered without a report.
Flag16 ProjRegionalTablesPresent(std::int16_t type);
