// The transforms between two coordinate systems: the derived operations over
// the eight core ones, the three variants' core operations on the program's
// transform engine, and the creation that picks the variant.
#include "gmlbridge/coordsys/transform.h"

#include "core/utils.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"

namespace {

// Converts into a separate array: the output holds a different element type and needs room for
// count points. A 32-bit integer is exact in a double, so nothing is lost before the core
// operation runs. A count of 0 writes nothing.
void IntsToDoubles(const IntPoint* in, DPoint* out, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const IntPoint p = in[i];
        out[i] = {static_cast<double>(p.x), static_cast<double>(p.y)};
    }
}

// Corner for corner, with no reordering, so a rectangle given with x1 greater than x2 stays that
// way for the core operation.
DRect DoubleRectOf(const IntRect* r) {
    return {static_cast<double>(r->x1), static_cast<double>(r->y1), static_cast<double>(r->x2),
            static_cast<double>(r->y2)};
}

IntRect IntRectOf(const DRect& r) {
    return {RoundToCoord(r.x1), RoundToCoord(r.y1), RoundToCoord(r.x2), RoundToCoord(r.y2)};
}

// Expects lowest not to be above highest; the lower bound is tested first. With -32768 and 32767,
// 40000 gives 32767, while 120 passes unchanged.
std::int32_t HeldIn(std::int32_t v, std::int32_t lowest, std::int32_t highest) {
    return v < lowest ? lowest : (v > highest ? highest : v);
}

}  // namespace

// Takes ownership of both systems, which the destructor deletes, so the caller must not delete
// them afterwards. The engine is copied into the object, and its flags are read here once. The
// range provider is only pointed to: it may be null, and otherwise has to outlive the transform.
CoordSysTransformIdentity::CoordSysTransformIdentity(CoordSys* first, CoordSys* second,
                                                     const CoordTransform& engine,
                                                     const CoordSysRangeProvider* range)
    : first_(first),
      second_(second),
      identical_((engine.flags & kXformIdentical) != 0),
      sameAs_((engine.flags & kXformSameAs) != 0),
      linear_((engine.flags & kXformLinear) != 0),
      range_(range),
      engine_(engine) {}

// Deletes the two systems handed to the constructor. The range provider is left alone, since it
// belongs to whoever supplied it.
CoordSysTransformIdentity::~CoordSysTransformIdentity() {
    delete first_;
    delete second_;
}

// Writes the 16-bit range first, so both values are set even without a provider. The provider is
// asked again on each call instead of being remembered, so a changed device range takes effect
// with the next device conversion.
void CoordSysTransformIdentity::DeviceRange(std::int32_t* lowest, std::int32_t* highest) const {
    *lowest = -32768;
    *highest = 32767;
    if (range_) range_->DeviceRange(lowest, highest);
}

// The core argument is a pointer to a virtual member, so the call through it reaches the override
// of the actual variant, not the copying version named at the call site. The conversion stays in
// doubles until the end and is rounded once per coordinate: a result of 2.6 is stored as 3.
template <class Core>
void CoordSysTransformIdentity::DoublesToInt(Core core, const DPoint* in, IntPoint* out,
                                             std::uint32_t count) const {
    for (std::uint32_t i = 0; i < count; ++i) {
        // The core writes doubles, which the integer output cannot hold, so one local point
        // carries each result. Working on one point at a time avoids a scratch array of count
        // elements, at the price of one virtual call per point.
        DPoint p;
        (this->*core)(nullptr, &in[i], nullptr, &p, 1);
        out[i] = {RoundToCoord(p.x), RoundToCoord(p.y)};
    }
}

// ---------------------------------------------------------------------------
// The identity variant's core operations copy.

void CoordSysTransformIdentity::PointsForward(const IntPoint* inI, const DPoint* inD, IntPoint* outI,
                                              DPoint* outD, std::uint32_t count) const {
    // All four point directions make this same call: creation picks this variant only for a pair
    // the engine found identical, where source values are target values already. Forward and
    // backward therefore give the same result.
    XformCopyPoints(inI, inD, outI, outD, &engine_, count);
}
void CoordSysTransformIdentity::PointsBackward(const IntPoint* inI, const DPoint* inD, IntPoint* outI,
                                               DPoint* outD, std::uint32_t count) const {
    XformCopyPoints(inI, inD, outI, outD, &engine_, count);
}
void CoordSysTransformIdentity::PointsViewToData(const IntPoint* inI, const DPoint* inD, IntPoint* outI,
                                                 DPoint* outD, std::uint32_t count) const {
    XformCopyPoints(inI, inD, outI, outD, &engine_, count);
}
void CoordSysTransformIdentity::PointsDataToView(const IntPoint* inI, const DPoint* inD, IntPoint* outI,
                                                 DPoint* outD, std::uint32_t count) const {
    XformCopyPoints(inI, inD, outI, outD, &engine_, count);
}
void CoordSysTransformIdentity::RectForward(const IntRect* inI, const DRect* inD, IntRect* outI,
                                            DRect* outD) const {
    // The rectangle operations mirror the point ones and copy in all four directions.
    XformCopyRect(inI, inD, outI, outD, &engine_);
}
void CoordSysTransformIdentity::RectBackward(const IntRect* inI, const DRect* inD, IntRect* outI,
                                             DRect* outD) const {
    XformCopyRect(inI, inD, outI, outD, &engine_);
}
void CoordSysTransformIdentity::RectViewToData(const IntRect* inI, const DRect* inD, IntRect* outI,
                                               DRect* outD) const {
    XformCopyRect(inI, inD, outI, outD, &engine_);
}
void CoordSysTransformIdentity::RectDataToView(const IntRect* inI, const DRect* inD, IntRect* outI,
                                               DRect* outD) const {
    XformCopyRect(inI, inD, outI, outD, &engine_);
}

// ---------------------------------------------------------------------------
// Thin forms

void CoordSysTransformIdentity::ViewToDataInt(const IntPoint* in, IntPoint* out, std::uint32_t count) const {
    // The thin forms pick the integer or the double pair of pointers and leave the other pair
    // null. Because the core operation is virtual, these forms serve all three variants, and a new
    // variant needs to replace just the core operations.
    PointsViewToData(in, nullptr, out, nullptr, count);
}
void CoordSysTransformIdentity::ViewRectToDataInt(const IntRect* in, IntRect* out) const {
    RectViewToData(in, nullptr, out, nullptr);
}
void CoordSysTransformIdentity::ViewToDataDoubles(const DPoint* in, DPoint* out, std::uint32_t count) const {
    PointsViewToData(nullptr, in, nullptr, out, count);
}
void CoordSysTransformIdentity::ViewRectToDataDouble(const DRect* in, DRect* out) const {
    RectViewToData(nullptr, in, nullptr, out);
}
void CoordSysTransformIdentity::DataToViewDoubles(const DPoint* in, DPoint* out, std::uint32_t count) const {
    PointsDataToView(nullptr, in, nullptr, out, count);
}
void CoordSysTransformIdentity::DataRectToViewDouble(const DRect* in, DRect* out) const {
    RectDataToView(nullptr, in, nullptr, out);
}
void CoordSysTransformIdentity::ForwardDoubles(const DPoint* in, DPoint* out, std::uint32_t count) const {
    // Forward and backward are relative to the caller's source and target, unlike the view and
    // data forms above, which follow the view-bound system. The variant's core operation settles
    // which engine direction that means.
    PointsForward(nullptr, in, nullptr, out, count);
}
void CoordSysTransformIdentity::ForwardDoubleRect(const DRect* in, DRect* out) const {
    RectForward(nullptr, in, nullptr, out);
}
void CoordSysTransformIdentity::BackwardDoubles(const DPoint* in, DPoint* out, std::uint32_t count) const {
    PointsBackward(nullptr, in, nullptr, out, count);
}
void CoordSysTransformIdentity::BackwardDoubleRect(const DRect* in, DRect* out) const {
    RectBackward(nullptr, in, nullptr, out);
}
void CoordSysTransformIdentity::DataToViewInt(const IntPoint* in, IntPoint* out, std::uint32_t count) const {
    PointsDataToView(in, nullptr, out, nullptr, count);
}
void CoordSysTransformIdentity::DataRectToViewInt(const IntRect* in, IntRect* out) const {
    RectDataToView(in, nullptr, out, nullptr);
}
void CoordSysTransformIdentity::ForwardInt(const IntPoint* in, IntPoint* out, std::uint32_t count) const {
    PointsForward(in, nullptr, out, nullptr, count);
}
void CoordSysTransformIdentity::ForwardIntRect(const IntRect* in, IntRect* out) const {
    RectForward(in, nullptr, out, nullptr);
}
void CoordSysTransformIdentity::BackwardInt(const IntPoint* in, IntPoint* out, std::uint32_t count) const {
    PointsBackward(in, nullptr, out, nullptr, count);
}
void CoordSysTransformIdentity::BackwardIntRect(const IntRect* in, IntRect* out) const {
    RectBackward(in, nullptr, out, nullptr);
}

// ---------------------------------------------------------------------------
// Integers in, doubles out: converted into the output, then in place.

void CoordSysTransformIdentity::ViewIntToDataDoubles(const IntPoint* in, DPoint* out,
                                                     std::uint32_t count) const {
    // The order matters: the output is filled with the converted input first, then serves as both
    // source and target of the core operation. This relies on the core operations accepting the
    // same array on both sides.
    IntsToDoubles(in, out, count);
    PointsViewToData(nullptr, out, nullptr, out, count);
}
void CoordSysTransformIdentity::ViewIntRectToDataDoubleRect(const IntRect* in, DRect* out) const {
    *out = DoubleRectOf(in);
    // The rectangle is transformed in place too, so the output must already hold the converted
    // input when the core operation starts.
    RectViewToData(nullptr, out, nullptr, out);
}
void CoordSysTransformIdentity::DataIntToViewDoubles(const IntPoint* in, DPoint* out,
                                                     std::uint32_t count) const {
    IntsToDoubles(in, out, count);
    PointsDataToView(nullptr, out, nullptr, out, count);
}
void CoordSysTransformIdentity::DataIntRectToViewDoubleRect(const IntRect* in, DRect* out) const {
    *out = DoubleRectOf(in);
    RectDataToView(nullptr, out, nullptr, out);
}
void CoordSysTransformIdentity::ForwardIntToDoubles(const IntPoint* in, DPoint* out,
                                                    std::uint32_t count) const {
    IntsToDoubles(in, out, count);
    // The core operation receives doubles on both sides, so the integer input does not cause the
    // results to be rounded; fractions from the conversion reach the caller.
    PointsForward(nullptr, out, nullptr, out, count);
}
void CoordSysTransformIdentity::ForwardIntRectToDoubleRect(const IntRect* in, DRect* out) const {
    *out = DoubleRectOf(in);
    RectForward(nullptr, out, nullptr, out);
}
void CoordSysTransformIdentity::BackwardIntToDoubles(const IntPoint* in, DPoint* out,
                                                     std::uint32_t count) const {
    IntsToDoubles(in, out, count);
    PointsBackward(nullptr, out, nullptr, out, count);
}
void CoordSysTransformIdentity::BackwardIntRectToDoubleRect(const IntRect* in, DRect* out) const {
    *out = DoubleRectOf(in);
    RectBackward(nullptr, out, nullptr, out);
}

// ---------------------------------------------------------------------------
// Doubles in, integers out: point by point through doubles.

void CoordSysTransformIdentity::ViewDoublesToDataInt(const DPoint* in, IntPoint* out,
                                                     std::uint32_t count) const {
    // Naming the base class member here does not fix the implementation: in the linear variant the
    // same pointer runs the linear mapping.
    DoublesToInt(&CoordSysTransformIdentity::PointsViewToData, in, out, count);
}
void CoordSysTransformIdentity::ViewDoubleRectToDataInt(const DRect* in, IntRect* out) const {
    // The result is kept in doubles and rounded only after the whole rectangle has been
    // transformed, as the point forms do for each point.
    DRect r;
    RectViewToData(nullptr, in, nullptr, &r);
    *out = IntRectOf(r);
}
void CoordSysTransformIdentity::DataDoublesToViewInt(const DPoint* in, IntPoint* out,
                                                     std::uint32_t count) const {
    DoublesToInt(&CoordSysTransformIdentity::PointsDataToView, in, out, count);
}
void CoordSysTransformIdentity::DataDoubleRectToViewInt(const DRect* in, IntRect* out) const {
    DRect r;
    RectDataToView(nullptr, in, nullptr, &r);
    *out = IntRectOf(r);
}
void CoordSysTransformIdentity::ForwardDoublesToInt(const DPoint* in, IntPoint* out,
                                                    std::uint32_t count) const {
    DoublesToInt(&CoordSysTransformIdentity::PointsForward, in, out, count);
}
void CoordSysTransformIdentity::ForwardDoubleRectToInt(const DRect* in, IntRect* out) const {
    DRect r;
    RectForward(nullptr, in, nullptr, &r);
    *out = IntRectOf(r);
}
void CoordSysTransformIdentity::BackwardDoublesToInt(const DPoint* in, IntPoint* out,
                                                     std::uint32_t count) const {
    DoublesToInt(&CoordSysTransformIdentity::PointsBackward, in, out, count);
}
void CoordSysTransformIdentity::BackwardDoubleRectToInt(const DRect* in, IntRect* out) const {
    DRect r;
    RectBackward(nullptr, in, nullptr, &r);
    *out = IntRectOf(r);
}

// ---------------------------------------------------------------------------
// Device forms: data to view, then into the device range.

void CoordSysTransformIdentity::DataDoublesToDevice(const DPoint* in, IntPoint* out,
                                                    std::uint32_t count) const {
    std::int32_t lowest, highest;
    // The range is fetched once before the loop, so all points of one call are held to the same
    // bounds.
    DeviceRange(&lowest, &highest);
    for (std::uint32_t i = 0; i < count; ++i) {
        IntPoint p;
        // Two limits apply in turn: the rounding step first brings the value into the coordinate
        // range, then the device range narrows it. A view x of 40000.7 becomes 40001 and, without
        // a provider, ends as 32767.
        DoublesToInt(&CoordSysTransformIdentity::PointsDataToView, &in[i], &p, 1);
        // Each axis is held on its own, so a far point is moved to the edge and not dropped:
        // (70000, 100) becomes (32767, 100). A line drawn to such a point changes its slope.
        out[i] = {HeldIn(p.x, lowest, highest), HeldIn(p.y, lowest, highest)};
    }
}
// Edges are held one by one, so a rectangle wholly outside the range collapses onto its border: x1
// = 40000 and x2 = 50000 both become 32767 without a provider, leaving a width of 0.
void CoordSysTransformIdentity::DataDoubleRectToDevice(const DRect* in, IntRect* out) const {
    std::int32_t lowest, highest;
    DeviceRange(&lowest, &highest);
    IntRect r;
    DataDoubleRectToViewInt(in, &r);
    *out = {HeldIn(r.x1, lowest, highest), HeldIn(r.y1, lowest, highest), HeldIn(r.x2, lowest, highest),
            HeldIn(r.y2, lowest, highest)};
}
void CoordSysTransformIdentity::DataIntToDevice(const IntPoint* in, IntPoint* out,
                                                std::uint32_t count) const {
    std::int32_t lowest, highest;
    DeviceRange(&lowest, &highest);
    for (std::uint32_t i = 0; i < count; ++i) {
        IntPoint p;
        // Integers go straight through the integer side of the core operation here, with no detour
        // through doubles; only the device bounds are added afterwards.
        PointsDataToView(&in[i], nullptr, &p, nullptr, 1);
        out[i] = {HeldIn(p.x, lowest, highest), HeldIn(p.y, lowest, highest)};
    }
}
void CoordSysTransformIdentity::DataIntRectToDevice(const IntRect* in, IntRect* out) const {
    std::int32_t lowest, highest;
    DeviceRange(&lowest, &highest);
    IntRect r;
    RectDataToView(in, nullptr, &r, nullptr);
    *out = {HeldIn(r.x1, lowest, highest), HeldIn(r.y1, lowest, highest), HeldIn(r.x2, lowest, highest),
            HeldIn(r.y2, lowest, highest)};
}

// ---------------------------------------------------------------------------
// Distances at the device centre (the engine's, over the same routines).

std::int32_t CoordSysTransformIdentity::ViewDistYToData(std::int16_t distance) const {
    // The distance forms call the engine directly and bypass the virtual core operations. The
    // direction is fixed as view to data or data to view, so whether source and target were
    // exchanged at creation plays no part.
    return XformViewDistYToData(distance, &engine_);
}
std::int32_t CoordSysTransformIdentity::ViewDistXToData(std::int16_t distance) const {
    return XformViewDistXToData(distance, &engine_);
}
std::int16_t CoordSysTransformIdentity::DataDistYToView(std::int32_t distance) const {
    return XformDataDistYToView(distance, &engine_);
}
std::int16_t CoordSysTransformIdentity::DataDistXToView(std::int32_t distance) const {
    return XformDataDistXToView(distance, &engine_);
}

// ---------------------------------------------------------------------------
// Sized rectangles: the plain rectangle when the systems differ only in
// scale and offset, else the corners and the centre through the points.

void CoordSysTransformIdentity::ViewRectToDataSized(const IntRect* in, IntRect* out) const {
    // The point and rectangle routines come from the engine's own table, by slot, and not from the
    // virtual core operations. Overriding a core operation in a variant therefore leaves the sized
    // forms unchanged. The last argument passes on the flag that lets the engine use the plain
    // rectangle.
    XformIntRectSized(in, &engine_, out, engine_.points[kSlotViewToData], engine_.rects[kSlotViewToData],
                      sameAs_ ? 1 : 0);
}
void CoordSysTransformIdentity::ViewDoubleRectToDataSized(const DRect* in, IntRect* out) const {
    // The size is worked out in doubles and the edges are rounded last, so the integer width can
    // differ slightly from the computed one.
    DRect r;
    XformRectSized(in, &engine_, &r, engine_.points[kSlotViewToData], engine_.rects[kSlotViewToData],
                   sameAs_ ? 1 : 0);
    *out = IntRectOf(r);
}
void CoordSysTransformIdentity::DataRectToViewSized(const IntRect* in, IntRect* out) const {
    XformIntRectSized(in, &engine_, out, engine_.points[kSlotDataToView], engine_.rects[kSlotDataToView],
                      sameAs_ ? 1 : 0);
}
void CoordSysTransformIdentity::DataRectToViewDoubleSized(const IntRect* in, DRect* out) const {
    // The engine's double form takes a double rectangle, so the integer input is widened first;
    // the result keeps its fractions.
    const DRect r = DoubleRectOf(in);
    XformRectSized(&r, &engine_, out, engine_.points[kSlotDataToView], engine_.rects[kSlotDataToView],
                   sameAs_ ? 1 : 0);
}
void CoordSysTransformIdentity::DataRectToDeviceSized(const IntRect* in, IntRect* out) const {
    std::int32_t lowest, highest;
    DeviceRange(&lowest, &highest);
    IntRect r;
    // The size is kept only up to this step. Holding the edges afterwards can shorten the
    // rectangle: x from 32000 to 34000 becomes 32000 to 32767 without a provider, a width of 767
    // instead of 2000.
    DataRectToViewSized(in, &r);
    *out = {HeldIn(r.x1, lowest, highest), HeldIn(r.y1, lowest, highest), HeldIn(r.x2, lowest, highest),
            HeldIn(r.y2, lowest, highest)};
}
void CoordSysTransformIdentity::ForwardRectSized(const IntRect* in, IntRect* out) const {
    XformIntRectSized(in, &engine_, out, engine_.points[kSlotFirstToSecond],
                      engine_.rects[kSlotFirstToSecond], sameAs_ ? 1 : 0);
}
void CoordSysTransformIdentity::BackwardRectSized(const IntRect* in, IntRect* out) const {
    XformIntRectSized(in, &engine_, out, engine_.points[kSlotSecondToFirst],
                      engine_.rects[kSlotSecondToFirst], sameAs_ ? 1 : 0);
}

// Reports the engine's flag, not the variant in use. Creation also requires exactly one view-bound
// system before it makes the linear variant, so true here does not prove that the object is one.
bool CoordSysTransformIdentity::IsLinear() const {
    return linear_;
}
// Likewise the engine's flag: a pair with one view-bound system gets the linear or general variant
// even when this is true, so the answer must not be read as "view to data copies".
bool CoordSysTransformIdentity::IsIdentity() const {
    return identical_;
}

// ---------------------------------------------------------------------------
// The general variant: forward from the first system unless swapped; the
// view and data directions copy when neither system is view-bound.

CoordSysTransformGeneral::CoordSysTransformGeneral(CoordSys* first, CoordSys* second,
                                                   const CoordTransform& engine,
                                                   const CoordSysRangeProvider* range, bool swapped,
                                                   bool viewBound)
    : CoordSysTransformIdentity(first, second, engine, range),
      swapped_(swapped),
      sameParams_((engine.flags & kXformSameDatum) != 0),
      sameParamsIgnoringAffine_((engine.flags & kXformSameProjection) != 0),
      sameDatum_((engine.flags & kXformNoDatumShift) != 0),
      view_(viewBound) {}

// The engine's view to data direction means first system to second, even when both are data
// systems. If the caller's source was the data side and its target the view, creation stored the
// target first, so forward has to run data to view.
void CoordSysTransformGeneral::PointsForward(const IntPoint* inI, const DPoint* inD, IntPoint* outI,
                                             DPoint* outD, std::uint32_t count) const {
    if (swapped_)
        XformDataToViewGeneral(inI, inD, outI, outD, &Engine(), count);
    else
        XformViewToDataGeneral(inI, inD, outI, outD, &Engine(), count);
}
// The exact opposite choice to forward; the two must change together, or a round trip would apply
// the same direction twice.
void CoordSysTransformGeneral::PointsBackward(const IntPoint* inI, const DPoint* inD, IntPoint* outI,
                                              DPoint* outD, std::uint32_t count) const {
    if (swapped_)
        XformViewToDataGeneral(inI, inD, outI, outD, &Engine(), count);
    else
        XformDataToViewGeneral(inI, inD, outI, outD, &Engine(), count);
}
// Without a single view-bound system there is no view side, so the points are copied. For two data
// systems with different projections, the forward form converts while this one returns its input;
// such pairs need the forward and backward forms.
void CoordSysTransformGeneral::PointsViewToData(const IntPoint* inI, const DPoint* inD, IntPoint* outI,
                                                DPoint* outD, std::uint32_t count) const {
    if (view_)
        XformViewToDataGeneral(inI, inD, outI, outD, &Engine(), count);
    else
        XformCopyPoints(inI, inD, outI, outD, &Engine(), count);
}
// Copies under the same condition. The device forms come through here as well, so for a pair of
// data systems they only round where needed and hold the input values to the device range.
void CoordSysTransformGeneral::PointsDataToView(const IntPoint* inI, const DPoint* inD, IntPoint* outI,
                                                DPoint* outD, std::uint32_t count) const {
    if (view_)
        XformDataToViewGeneral(inI, inD, outI, outD, &Engine(), count);
    else
        XformCopyPoints(inI, inD, outI, outD, &Engine(), count);
}
// Tests the swap just as the point version does; a different choice here would send rectangles and
// points of the same transform in opposite directions.
void CoordSysTransformGeneral::RectForward(const IntRect* inI, const DRect* inD, IntRect* outI,
                                           DRect* outD) const {
    if (swapped_)
        XformDataToViewRectGeneral(inI, inD, outI, outD, &Engine());
    else
        XformViewToDataRectGeneral(inI, inD, outI, outD, &Engine());
}
void CoordSysTransformGeneral::RectBackward(const IntRect* inI, const DRect* inD, IntRect* outI,
                                            DRect* outD) const {
    if (swapped_)
        XformViewToDataRectGeneral(inI, inD, outI, outD, &Engine());
    else
        XformDataToViewRectGeneral(inI, inD, outI, outD, &Engine());
}
// Follows the point version: the engine converts for a view pair, and otherwise the rectangle is
// copied.
void CoordSysTransformGeneral::RectViewToData(const IntRect* inI, const DRect* inD, IntRect* outI,
                                              DRect* outD) const {
    if (view_)
        XformViewToDataRectGeneral(inI, inD, outI, outD, &Engine());
    else
        XformCopyRect(inI, inD, outI, outD, &Engine());
}
void CoordSysTransformGeneral::RectDataToView(const IntRect* inI, const DRect* inD, IntRect* outI,
                                              DRect* outD) const {
    if (view_)
        XformDataToViewRectGeneral(inI, inD, outI, outD, &Engine());
    else
        XformCopyRect(inI, inD, outI, outD, &Engine());
}

// ---------------------------------------------------------------------------
// The linear variant: forward is view to data unless swapped.

CoordSysTransformLinear::CoordSysTransformLinear(CoordSys* first, CoordSys* second,
                                                 const CoordTransform& engine,
                                                 const CoordSysRangeProvider* range, bool swapped)
    : CoordSysTransformIdentity(first, second, engine, range), swapped_(swapped) {}

// The rectangle type serves as a plain container of four numbers: x2 and y2 carry the width and
// height, not a corner. With dataX = 100 and dataWidth = 50, x1 is 100 and x2 is 50.
IntRect CoordSysTransformLinear::DataArea() const {
    const CoordTransform& e = Engine();
    return {e.dataX, e.dataY, e.dataWidth, e.dataHeight};
}

// Same rule as in the general variant: a swapped pair has the caller's target as its first,
// view-bound system, so forward runs data to view.
void CoordSysTransformLinear::PointsForward(const IntPoint* inI, const DPoint* inD, IntPoint* outI,
                                            DPoint* outD, std::uint32_t count) const {
    if (swapped_)
        XformLinearDataToView(inI, inD, outI, outD, &Engine(), count);
    else
        XformLinearViewToData(inI, inD, outI, outD, &Engine(), count);
}
void CoordSysTransformLinear::PointsBackward(const IntPoint* inI, const DPoint* inD, IntPoint* outI,
                                             DPoint* outD, std::uint32_t count) const {
    if (swapped_)
        XformLinearViewToData(inI, inD, outI, outD, &Engine(), count);
    else
        XformLinearDataToView(inI, inD, outI, outD, &Engine(), count);
}
// Needs no test of the swap, because the view-bound system is first whichever side the caller
// named it on. There is no copying branch either, since creation makes this variant only for a
// pair with exactly one view.
void CoordSysTransformLinear::PointsViewToData(const IntPoint* inI, const DPoint* inD, IntPoint* outI,
                                               DPoint* outD, std::uint32_t count) const {
    XformLinearViewToData(inI, inD, outI, outD, &Engine(), count);
}
void CoordSysTransformLinear::PointsDataToView(const IntPoint* inI, const DPoint* inD, IntPoint* outI,
                                               DPoint* outD, std::uint32_t count) const {
    XformLinearDataToView(inI, inD, outI, outD, &Engine(), count);
}
// The rectangle operations repeat the direction choices of the point operations, so a rectangle
// and its corners travel the same way.
void CoordSysTransformLinear::RectForward(const IntRect* inI, const DRect* inD, IntRect* outI,
                                          DRect* outD) const {
    if (swapped_)
        XformLinearDataToViewRect(inI, inD, outI, outD, &Engine());
    else
        XformLinearViewToDataRect(inI, inD, outI, outD, &Engine());
}
void CoordSysTransformLinear::RectBackward(const IntRect* inI, const DRect* inD, IntRect* outI,
                                           DRect* outD) const {
    if (swapped_)
        XformLinearViewToDataRect(inI, inD, outI, outD, &Engine());
    else
        XformLinearDataToViewRect(inI, inD, outI, outD, &Engine());
}
void CoordSysTransformLinear::RectViewToData(const IntRect* inI, const DRect* inD, IntRect* outI,
                                             DRect* outD) const {
    XformLinearViewToDataRect(inI, inD, outI, outD, &Engine());
}
void CoordSysTransformLinear::RectDataToView(const IntRect* inI, const DRect* inD, IntRect* outI,
                                             DRect* outD) const {
    XformLinearDataToViewRect(inI, inD, outI, outD, &Engine());
}

// ---------------------------------------------------------------------------
// Creation

CoordSysTransform* CoordSysCreateTransform(const CoordSys* source, const CoordSys* target,
                                           const CoordSysRangeProvider* range) {
    if (!source || !target) return nullptr;
    // Works on clones because the records are replaced below; the caller's systems stay as they
    // were and may be deleted while the transform lives.
    CoordSys* a = source->Clone();
    CoordSys* b = target->Clone();
    // One clone may exist when the other failed. Deleting a null pointer does nothing, so both can
    // be deleted without a test.
    if (!a || !b) {
        delete a;
        delete b;
        return nullptr;
    }
    // The engine compares the two records once; its view fitting refits the
    // view-bound one, which the transform's first system then carries.
    CoordTransform engine;
    MakeTransform(&engine, &a->Record(), &b->Record());
    // Read from the clones before their records are replaced below. It is true only for a data
    // source with a view-bound target; with two views, or none, the caller's order stands.
    const bool swapped = !(a->Record().flags & kCSysViewBound) && (b->Record().flags & kCSysViewBound);
    CoordSys* first = swapped ? b : a;
    CoordSys* second = swapped ? a : b;
    // The engine's first record goes to the system chosen as first, so the swap worked out here
    // has to agree with the order in which the engine keeps its two records. Otherwise each clone
    // would receive the other's record.
    first->SetRecord(engine.first);
    second->SetRecord(engine.second);
    // Taken from the engine's records, which the conversions use. Two view-bound systems count as
    // no single view, and the view and data directions then copy.
    const bool oneView = (engine.first.flags & kCSysViewBound) && !(engine.second.flags & kCSysViewBound);
    CoordSysTransform* t;
    // The linear case must be tested first, since the next condition accepts every pair with one
    // view. An identical pair with one view still gets the general variant. Two data systems give
    // the identity variant when identical and the general one otherwise, even if the linear flag
    // is set.
    if (oneView && (engine.flags & kXformLinear))
        t = new CoordSysTransformLinear(first, second, engine, range, swapped);
    else if (oneView || !(engine.flags & kXformIdentical))
        t = new CoordSysTransformGeneral(first, second, engine, range, swapped, oneView);
    else
        t = new CoordSysTransformIdentity(first, second, engine, range);
    // Until a transform exists nothing else owns the clones, so they are deleted here and the
    // caller gets null. Once it exists, its destructor deletes them.
    if (!t) {
        delete first;
        delete second;
    }
    return t;
}
