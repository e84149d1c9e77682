#pragma once
// CoordTransform: converts internal coordinates of one coordinate system into
// those of another. MakeTransform compares the two records once and puts the
// cheapest correct routine into each of eight slots, so callers never test
// anything per call. A plain value: built in place, copied, never freed.
#include <cstdint>

#include "coordsys/coordsys.h"
#include "core/types.h"

struct PwlPoint;
struct PwlRect;
struct CoordTransform;

// Integer input is used when given, else the double input; likewise output.
using XformPointsFn = Flag16 (*)(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                                 const CoordTransform* t, std::uint32_t count);
using XformRectFn = Flag16 (*)(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD,
                               const CoordTransform* t);

enum : std::uint32_t {
    kXformIdentical = 1u << 0,
    kXformNoDatumShift = 1u << 1,
    kXformSameProjection = 1u << 2,
    kXformSameDatum = 1u << 3,
    kXformSameAs = 1u << 4,
    kXformLinear = 1u << 5,
    kXformOutputRange = 1u << 6,  // view coordinates of an output device: the wider window range
};

// Slot indices.
enum : int {
    kSlotFirstToSecond = 0,
    kSlotSecondToFirst = 1,
    kSlotViewToData = 2,
    kSlotDataToView = 3,
};

struct CoordTransform {
    CoordSysRec first;   // the view side
    CoordSysRec second;  // the data side
    double linScaleX, linScaleY, linOffsetX, linOffsetY;
    std::int32_t dataX, dataY, dataWidth, dataHeight, dataXLimit, dataYLimit;
    XformPointsFn points[4];  // slots 1..4
    XformRectFn rects[4];     // slots 5..8
    std::uint32_t flags;
    std::uint8_t zeroEnd[4];
};

void MakeTransform(CoordTransform* t, const CoordSysRec* a, const CoordSysRec* b);
// Whether the view side is an output device's (window coordinates then take
// the output range); MakeTransform leaves it off.
void XformSetOutputRange(CoordTransform* t, int on);
// The window coordinate range of the transform's view (kWinRangeScreen or kWinRangeOutput).
int XformWindowRange(const CoordTransform* t);
void XformInitIdentity(CoordTransform* t);
Flag16 XformIsLinear(const CoordTransform* t);
Flag16 XformIsIdentity(const CoordTransform* t);
// Process-wide identity transform, built at start-up (and on first use).
const CoordTransform* XformIdentity();

// Slot callers.
Flag16 XformPoints(const CoordTransform* t, const IntPoint* in, IntPoint* out, std::uint32_t count);
Flag16 XformPointsBack(const CoordTransform* t, const IntPoint* in, IntPoint* out, std::uint32_t count);
Flag16 XformRect(const CoordTransform* t, const IntRect* in, IntRect* out);
Flag16 XformRectBack(const CoordTransform* t, const IntRect* in, IntRect* out);
Flag16 XformDoubles(const CoordTransform* t, const DPoint* in, DPoint* out, std::uint32_t count);
Flag16 XformViewToDataPoints(const CoordTransform* t, const IntPoint* in, IntPoint* out, std::uint32_t count);
Flag16 XformDataToViewPoints(const CoordTransform* t, const IntPoint* in, IntPoint* out, std::uint32_t count);
Flag16 XformViewToDataRect(const CoordTransform* t, const IntRect* in, IntRect* out);
Flag16 XformDataToViewRect(const CoordTransform* t, const IntRect* in, IntRect* out);
Flag16 XformViewToDataDoubles(const CoordTransform* t, const DPoint* in, DPoint* out, std::uint32_t count);
Flag16 XformDataToViewDoubles(const CoordTransform* t, const DPoint* in, DPoint* out, std::uint32_t count);
Flag16 XformDataToViewDRect(const CoordTransform* t, const DRect* in, DRect* out);
Flag16 XformViewDRectToDataRect(const CoordTransform* t, const DRect* in, IntRect* out);
Flag16 XformViewDoublesToDataInt(const CoordTransform* t, const DPoint* in, IntPoint* out,
                                 std::uint32_t count);
Flag16 XformViewToDataPointsD(const CoordTransform* t, const IntPoint* in, DPoint* out, std::uint32_t count);
Flag16 XformDataToViewPointsD(const CoordTransform* t, const IntPoint* in, DPoint* out, std::uint32_t count);
Flag16 XformDataRectToViewDRect(const CoordTransform* t, const IntRect* in, DRect* out);
Flag16 XformDataToWindowPoints(const CoordTransform* t, const IntPoint* in, PwlPoint* out,
                               std::uint32_t count);
Flag16 XformDataToWindowRect(const CoordTransform* t, const IntRect* in, PwlRect* out);
Flag16 XformWindowRectToData(const CoordTransform* t, const PwlRect* in, IntRect* out);
Flag16 XformWindowPointsToData(const CoordTransform* t, const PwlPoint* in, IntPoint* out,
                               std::uint32_t count);

std::int32_t XformViewDistYToData(std::int16_t distance, const CoordTransform* t);
std::int32_t XformViewDistXToData(std::int16_t distance, const CoordTransform* t);
std::int16_t XformDataDistYToView(std::int32_t distance, const CoordTransform* t);
std::int16_t XformDataDistXToView(std::int32_t distance, const CoordTransform* t);

// Routines the builder chooses from.
Flag16 XformCopyPoints(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                       const CoordTransform* t, std::uint32_t count);
Flag16 XformCopyRect(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD,
                     const CoordTransform* t);
Flag16 XformViewToDataGeneral(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                              const CoordTransform* t, std::uint32_t count);
Flag16 XformDataToViewGeneral(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                              const CoordTransform* t, std::uint32_t count);
Flag16 XformViewToDataRectGeneral(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD,
                                  const CoordTransform* t);
Flag16 XformDataToViewRectGeneral(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD,
                                  const CoordTransform* t);

// ---- linear integer fast path and rectangle sampling ----
// Set-up of the fast path inside MakeTransform (one-sided, linear-eligible).
void XformSetupLinear(CoordTransform* t);
Flag16 XformLinearViewToData(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                             const CoordTransform* t, std::uint32_t count);
Flag16 XformLinearDataToView(const IntPoint* inI, const DPoint* inD, IntPoint* outI, DPoint* outD,
                             const CoordTransform* t, std::uint32_t count);
Flag16 XformLinearViewToDataRect(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD,
                                 const CoordTransform* t);
Flag16 XformLinearDataToViewRect(const IntRect* inI, const DRect* inD, IntRect* outI, DRect* outD,
                                 const CoordTransform* t);
// A transform that only maps rectangle a onto rectangle b.
void XformInitLinear(CoordTransform* t, const IntRect* a, const IntRect* b);
void XformSetLinearRect(CoordTransform* t, const IntRect* dataRect);

void XformRectWithSampling(const DRect* in, const CoordTransform* t, DRect* out, XformPointsFn points,
                           XformRectFn rect);
void XformIntRectWithSampling(const IntRect* in, const CoordTransform* t, IntRect* out, XformPointsFn points,
                              XformRectFn rect);
// The two above with the choice given: `plain` takes the rectangle routine,
// else the four corners and the centre go through the point routine and the
// result keeps the mean lengths of the transformed edges around the centre.
void XformRectSized(const DRect* in, const CoordTransform* t, DRect* out, XformPointsFn points,
                    XformRectFn rect, Flag16 plain);
void XformIntRectSized(const IntRect* in, const CoordTransform* t, IntRect* out, XformPointsFn points,
                       XformRectFn rect, Flag16 plain);
void XformViewPointToDataRect(const CoordTransform* t, const IntRect* in, IntRect* out);
void XformDataRectToViewSampled(const CoordTransform* t, const IntRect* in, IntRect* out);
void XformViewDPointToDataRect(const CoordTransform* t, const DRect* in, IntRect* out);
void XformDataRectToViewD(const CoordTransform* t, const IntRect* in, DRect* out);
