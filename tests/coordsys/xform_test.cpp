/*
 * Checks the transform built between two coordinate system records, usually an integer table and a
 * 640 by 480 window. MakeTransform compares the two records, may reorder and refit its own copies
 * of them, and fills slots with point and rectangle functions that the Xform calls then use. Most
 * tests build a pair with the helpers, assert which path was chosen, and compare its answers with
 * the same conversion done through single CSys steps. Those steps must read the records inside the
 * transform wherever a refit is possible, since the caller's records no longer describe the
 * mapping then.
 */
#include "coordsys/xform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "csys_test_util.h"
#include "geometry/rect.h"

namespace {

// Defaults come first because DatumLookup fills only the datum part. Callers pair the result with
// system type 1.
ProjParams LonLat(int datum) {
    ProjParams p;
    CSysParamsDefault(&p);
    DatumLookup(datum, &p.datum);
    return p;
}

ProjParams Utm(int zone, int datum) {
    return csystest::UtmParams(zone, datum);
}

// Both axes get the same scale and a zero offset, so the scale alone sets the integer unit. At 1e6
// a unit is a millionth of a degree and 40 N is stored as 40000000; at 100 a metre system is
// stored in centimetres.
CoordSysRec Table(const ProjParams& p, std::int16_t type, double scale) {
    CoordSysRec rec;
    CSysInitScaled(&rec, type, &p, scale, scale, 0, 0);
    return rec;
}

// Here the scale is not given but follows from fitting the view into the device rectangle. The
// record is view-bound, which is what makes MakeTransform treat it as the view side.
CoordSysRec Window(const ProjParams& p, std::int16_t type, DRect view) {
    CoordSysRec rec;
    IntRect device{0, 0, 640, 480};
    CSysInitForView(&rec, type, &p, &device, &view);
    return rec;
}

// Points and rectangles have separate function tables, so a slot counts as a copy only if both of
// its entries are.
bool AllCopy(const CoordTransform& t) {
    for (int i = 0; i < 4; ++i)
        if (t.points[i] != XformCopyPoints || t.rects[i] != XformCopyRect) return false;
    return true;
}

}  // namespace

TEST(Transform, IdenticalViewRecordsCopyEverywhere) {
    const CoordSysRec w = Window(LonLat(104), 1, {-10, 40, 10, 60});
    CoordTransform t;
    MakeTransform(&t, &w, &w);
    EXPECT_TRUE(XformIsIdentity(&t));
    EXPECT_TRUE(AllCopy(t));
    XformInitIdentity(&t);
    EXPECT_TRUE(XformIsIdentity(&t));
    EXPECT_TRUE(AllCopy(t));
    IntPoint p{123, -456}, q;
    XformPoints(&t, &p, &q, 1);
    EXPECT_EQ(q.x, 123);
    EXPECT_EQ(q.y, -456);
}

// Two kinds of slot are told apart here. First and second follow the caller's argument order,
// while data and view follow the roles of the records. With the table passed first the records are
// swapped inside the transform, yet kSlotFirstToSecond still means table to window and so equals
// kSlotDataToView.
TEST(Transform, ViewSideGoesFirst) {
    const CoordSysRec table = Table(Utm(31, 104), 8, 100);
    const CoordSysRec window = Window(LonLat(104), 1, {0, 40, 6, 50});
    CoordTransform t;
    MakeTransform(&t, &table, &window);  // A not view-bound, B view-bound
    EXPECT_EQ(t.first.flags & kCSysViewBound, kCSysViewBound);
    EXPECT_EQ(t.points[kSlotFirstToSecond], t.points[kSlotDataToView]);
    EXPECT_EQ(t.points[kSlotSecondToFirst], t.points[kSlotViewToData]);
    EXPECT_EQ(t.rects[kSlotFirstToSecond], t.rects[kSlotDataToView]);
    EXPECT_EQ(t.points[kSlotDataToView], XformDataToViewGeneral);
    EXPECT_FALSE(XformIsLinear(&t));
    // The same pair the other way round needs no swap.
    CoordTransform u;
    // With the window passed first, the same slot must now hold the opposite direction, view to
    // data.
    MakeTransform(&u, &window, &table);
    EXPECT_EQ(u.points[kSlotFirstToSecond], XformViewToDataGeneral);
}

// The inverse is derived from the copied matrix, so it has to come after the copy; a change to one
// without the other would make the two directions disagree.
ProjParams WithAffine(ProjParams p, const double a[6]) {
    p.affineFlags = 1;
    p.affineUnits = kUnitDegree;
    std::memcpy(p.affine, a, 6 * sizeof(double));
    AffineInvert(p.affine, p.affineInv);
    return p;
}

TEST(Transform, IdentityAffineViewOfPlainTableOnlyScales) {
    const double identity[6] = {1, 0, 0, 0, 1, 0};
    // The third element is the x offset, so this matrix moves by half a degree and must stay on
    // the general chain.
    const double shifted[6] = {1, 0, 0.5, 0, 1, 0};
    const CoordSysRec table = Table(LonLat(104), 1, 1e6);
    struct Case {
        const double* affine;
        bool scaled;
        DRect view;
    };
    // The last view has ten pixels a degree: points every 0.05 degree fall
    // on half pixels, where the rounding is decided by the chain itself.
    for (const Case& c :
         {Case{identity, true, {-1.72, 44.72, 11.72, 52.28}},
          Case{shifted, false, {-1.72, 44.72, 11.72, 52.28}}, Case{identity, true, {0, 0, 64, 48}}}) {
        // The affine sits on the window only. An identity matrix changes no coordinate, so a
        // cheaper scaling function may stand in for the general one, but the pair still does not
        // count as linear.
        const CoordSysRec window = Window(WithAffine(LonLat(104), c.affine), 1, c.view);
        CoordTransform t;
        MakeTransform(&t, &window, &table);
        EXPECT_FALSE(XformIsLinear(&t));
        EXPECT_EQ(t.points[kSlotDataToView] != XformDataToViewGeneral, c.scaled);
        EXPECT_EQ(t.points[kSlotViewToData] != XformViewToDataGeneral, c.scaled);
        // Every answer is the general chain's, to the last bit.
        std::vector<IntPoint> data, view2, general;
        std::vector<DPoint> dIn, dOut, dGeneral;
        for (int i = 0; i < 3000; ++i) {
            // In the last view 64 degrees span 640 pixels, so x = 150000 is 0.15 degree or 1.5
            // pixels, an exact tie. The i % 3 term leaves one y in three on the 50000 grid and
            // moves the others one or two units off it, so both sides of the rounding are tried.
            const IntPoint p = c.view.x1 == 0
                                   ? IntPoint{(i % 60) * 50000, (i / 60) * 50000 + (i % 3)}
                                   : IntPoint{-2000000 + i * 4567 + (i % 7), 44000000 + i * 2791 - (i % 5)};
            data.push_back(p);
            // Quarter and half units give the double path inputs that no integer point can have.
            // They are stored now because data is overwritten by the way back below.
            dIn.push_back({p.x + 0.25 * (i % 4), p.y - 0.5 * (i % 3)});
        }
        const auto n = static_cast<std::uint32_t>(data.size());
        view2.resize(n);
        general.resize(n);
        XformDataToViewPoints(&t, data.data(), view2.data(), n);
        // The general function takes an integer and a double pointer for input and again for
        // output; the pair not in use is null.
        XformDataToViewGeneral(data.data(), nullptr, general.data(), nullptr, &t, n);
        EXPECT_EQ(0, std::memcmp(view2.data(), general.data(), n * sizeof(IntPoint)));
        XformViewToDataPoints(&t, view2.data(), data.data(), n);
        XformViewToDataGeneral(view2.data(), nullptr, general.data(), nullptr, &t, n);
        EXPECT_EQ(0, std::memcmp(data.data(), general.data(), n * sizeof(IntPoint)));
        dOut.resize(n);
        dGeneral.resize(n);
        XformDataToViewDoubles(&t, dIn.data(), dOut.data(), n);
        XformDataToViewGeneral(nullptr, dIn.data(), nullptr, dGeneral.data(), &t, n);
        for (std::uint32_t i = 0; i < n; ++i) {
            EXPECT_EQ(dOut[i].x, dGeneral[i].x);
            EXPECT_EQ(dOut[i].y, dGeneral[i].y);
        }
    }
}

// The records differ in datum alone, with equal type and scale. Treating them as the same
// projection would let the points be copied and lose the shift.
TEST(Transform, DatumOnlyDifferenceAlwaysShifts) {
    const CoordSysRec a = Table(LonLat(104), 1, 1e6);
    const CoordSysRec b = Table(LonLat(62), 1, 1e6);
    CoordTransform t;
    MakeTransform(&t, &a, &b);
    EXPECT_FALSE(t.flags & kXformNoDatumShift);
    EXPECT_FALSE(t.flags & kXformSameDatum);
    // With the datum compared, nothing can be skipped.
    EXPECT_FALSE(t.flags & kXformSameProjection);
    EXPECT_FALSE(XformIsIdentity(&t));
    IntPoint p{100000000, 40000000}, q;  // 100 W (axis code 2), 40 N
    XformPoints(&t, &p, &q, 1);
    // The same through the single steps.
    DPoint g;
    // The reference result goes to longitude and latitude on the first datum, shifts to the
    // second, and only then rounds to integers.
    CSysIntToLonLat(&p, &g, &a, 1);
    DPoint s;
    DatumShift(&g, &a.params.datum, &a.ellipsoid, &s, &b.params.datum, &b.ellipsoid, 1);
    IntPoint want;
    CSysRawUnitsToInt(&s, &want, &b, 1);
    EXPECT_EQ(q.x, want.x);
    EXPECT_EQ(q.y, want.y);
    EXPECT_NE(q.x, p.x);
    IntPoint back;
    XformPointsBack(&t, &q, &back, 1);
    // Each direction rounds to whole units, so the return may miss by 2 units, or two millionths
    // of a degree.
    EXPECT_LE(std::abs(back.x - p.x), 2);
    EXPECT_LE(std::abs(back.y - p.y), 2);
}

// The world view puts 360 degrees on 640 pixels, about 0.56 degree a pixel, while the close view
// has about 0.0000016 degree a pixel. The same datum pair is therefore invisible in one and plain
// in the other, and the skip depends on the window's scale. Reusing the transform also shows that
// MakeTransform clears the earlier flag.
TEST(Transform, ShiftBelowOnePixelIsSkippedForWindows) {
    // A world view: one pixel is far more than the datum shift.
    const CoordSysRec window = Window(LonLat(104), 1, {-180, -90, 180, 90});
    const CoordSysRec table = Table(LonLat(62), 1, 1e6);
    CoordTransform t;
    MakeTransform(&t, &window, &table);
    EXPECT_TRUE(t.flags & kXformNoDatumShift);
    EXPECT_TRUE(XformIsLinear(&t));
    // A street-level view: the shift is many pixels.
    const CoordSysRec close = Window(LonLat(104), 1, {-100.001, 40, -100, 40.001});
    MakeTransform(&t, &close, &table);
    EXPECT_FALSE(t.flags & kXformNoDatumShift);
    EXPECT_FALSE(XformIsLinear(&t));
}

// The records differ in both projection and datum, so each point needs the full chain.
// CSysGeoToInt receives the source datum because the longitude and latitude it is given are still
// on it.
TEST(Transform, GeneralPathMatchesTheChains) {
    const CoordSysRec utm = Table(Utm(31, 104), 8, 100);
    const CoordSysRec ll = Table(LonLat(79), 1, 1e6);
    CoordTransform t;
    MakeTransform(&t, &utm, &ll);
    const IntPoint pts[3] = {{50000000, 550000000}, {-3000000, 600000000}, {1, 2}};
    IntPoint out[3];
    DPoint dout[3];
    XformPoints(&t, pts, out, 3);
    for (int i = 0; i < 3; ++i) {
        DPoint g;
        CSysIntToLonLat(&pts[i], &g, &utm, 1);
        DatumRec d;
        CSysDatumOf(&utm, &d);
        IntPoint want;
        CSysGeoToInt(&g, &d, &want, &ll, 1);
        EXPECT_EQ(out[i].x, want.x);
        EXPECT_EQ(out[i].y, want.y);
        DPoint in{static_cast<double>(pts[i].x), static_cast<double>(pts[i].y)};
        XformDoubles(&t, &in, &dout[i], 1);
        // The integer answer is the double one rounded, hence at most half a unit apart.
        EXPECT_LE(std::fabs(dout[i].x - out[i].x), 0.5);
    }
    // The first two points are opposite corners of this rectangle, so its image has to reach at
    // least as far as both of theirs.
    IntRect r{-3000000, 550000000, 50000000, 600000000}, rr;
    XformRect(&t, &r, &rr);
    EXPECT_LE(rr.x1, std::min(out[0].x, out[1].x));
    EXPECT_GE(rr.x2, std::max(out[0].x, out[1].x));
}

// The integer fast path stays within one unit of the double path.
TEST(Transform, LinearFastPathAgreesWithDoublePath) {
    const CoordSysRec window = Window(LonLat(104), 1, {-10, 40, 10, 60});
    const CoordSysRec table = Table(LonLat(104), 1, 1e6);
    CoordTransform t;
    MakeTransform(&t, &window, &table);
    ASSERT_TRUE(XformIsLinear(&t));
    EXPECT_EQ(t.points[kSlotDataToView], XformLinearDataToView);
    // The y values run from about 40 to 60 degrees and the x values to about 13.6 degrees either
    // side of zero, past the 10 degree edges.
    for (int i = -50; i <= 50; ++i) {
        // Points across the window and a little beyond it.
        const IntPoint d{i * 271829 + 12345, 50000000 + i * 199999};
        IntPoint v;
        XformDataToViewPoints(&t, &d, &v, 1);
        DPoint raw, want;
        // The reference uses the transform's own records, because the fast path works from those
        // after any refit.
        CSysIntToRawUnits(&d, &raw, &t.second, 1);
        CSysRawUnitsToInternal(&raw, &want, &t.first, 1);
        EXPECT_LE(std::fabs(v.x - want.x), 1.0) << i;
        EXPECT_LE(std::fabs(v.y - want.y), 1.0) << i;
        // And back from the pixel.
        IntPoint back;
        XformViewToDataPoints(&t, &v, &back, 1);
        DPoint vd{static_cast<double>(v.x), static_cast<double>(v.y)}, r2, dwant;
        CSysInternalToRawUnits(&vd, &r2, &t.first, 1);
        CSysRawUnitsToInternal(&r2, &dwant, &t.second, 1);
        EXPECT_LE(std::fabs(back.x - dwant.x), 1.0) << i;
        EXPECT_LE(std::fabs(back.y - dwant.y), 1.0) << i;
    }
}

TEST(Transform, LinearHalvingAndSaturation) {
    const CoordSysRec window = Window(LonLat(104), 1, {-10, 40, 10, 60});
    const CoordSysRec table = Table(LonLat(104), 1, 1e6);
    CoordTransform t;
    MakeTransform(&t, &window, &table);
    ASSERT_TRUE(XformIsLinear(&t));
    // Far beyond the limit: the quotient is computed with halved terms.
    const IntPoint far{-1000000000, 1000000000};
    IntPoint v;
    XformDataToViewPoints(&t, &far, &v, 1);
    DPoint raw, want;
    CSysIntToRawUnits(&far, &raw, &t.second, 1);
    CSysRawUnitsToInternal(&raw, &want, &t.first, 1);
    EXPECT_LE(std::fabs(v.x - want.x), std::fabs(want.x) * 1e-6 + 2);
    EXPECT_LE(std::fabs(v.y - want.y), std::fabs(want.y) * 1e-6 + 2);
    // A pixel far outside maps to the edge of the integer range exactly.
    const IntPoint off{2000000000, -2000000000};
    IntPoint d;
    XformViewToDataPoints(&t, &off, &d, 1);
    // Only the size is compared, because the sign depends on the direction of each axis.
    EXPECT_EQ(std::abs(d.x), 1000000000);
    EXPECT_EQ(std::abs(d.y), 1000000000);
}

TEST(Transform, NarrowDataRectangleIsWidened) {
    // 10 data units across the window: widened by 50 each side and refitted.
    const CoordSysRec table = Table(LonLat(104), 1, 1e6);
    const CoordSysRec window = Window(LonLat(104), 1, {0, 0, 0.00001, 0.00001});
    CoordTransform t;
    MakeTransform(&t, &window, &table);
    ASSERT_TRUE(XformIsLinear(&t));
    // The view covers 0.00001 degree, or 10 units; 50 more on each side make 110. The sizes may be
    // negative, hence the absolute values.
    EXPECT_GE(std::abs(t.dataWidth), 100);
    EXPECT_GE(std::abs(t.dataHeight), 100);
    // The refitted window still maps the data rectangle onto its device rectangle.
    const IntPoint corner{t.dataX, t.dataY};
    IntPoint v;
    XformDataToViewPoints(&t, &corner, &v, 1);
    EXPECT_EQ(v.x, t.first.devX);
    EXPECT_EQ(v.y, t.first.devY);
}

TEST(Transform, ViewBeyondTheDataRangeIsRefitted) {
    const CoordSysRec table = Table(LonLat(104), 1, 1e7);  // +-100 degrees of integer range
    // At 1e7 units a degree, 180 degrees would be 1800000000, beyond the 1000000000 limit, so the
    // window cannot be used as given.
    const CoordSysRec window = Window(LonLat(104), 1, {-180, -90, 180, 90});
    CoordTransform t;
    MakeTransform(&t, &window, &table);
    ASSERT_TRUE(XformIsLinear(&t));
    EXPECT_LE(std::abs(t.dataX), 1000000000);
    // Both pixels of the new device rectangle land inside the data space.
    const IntPoint a{t.first.devX, t.first.devY};
    IntPoint d;
    XformViewToDataPoints(&t, &a, &d, 1);
    EXPECT_LE(std::abs(d.x), 1000000000);
    DPoint raw, want;
    const DPoint ad{static_cast<double>(a.x), static_cast<double>(a.y)};
    CSysInternalToRawUnits(&ad, &raw, &t.first, 1);
    CSysRawUnitsToInternal(&raw, &want, &t.second, 1);
    EXPECT_LE(std::fabs(d.x - want.x), 1.0);
}

// Distances are sizes without sign. One data unit is a tiny part of a pixel but still gives 1
// rather than 0, and a huge negative distance gives the 16-bit maximum, 32767.
TEST(Transform, ViewDistances) {
    const CoordSysRec window = Window(LonLat(104), 1, {-10, 40, 10, 60});
    const CoordSysRec table = Table(LonLat(104), 1, 1e6);
    CoordTransform t;
    MakeTransform(&t, &window, &table);
    EXPECT_EQ(XformDataDistYToView(1, &t), 1);
    EXPECT_EQ(XformDataDistYToView(-2000000000, &t), 32767);
    const std::int16_t px = XformDataDistXToView(1000000, &t);  // one degree
    EXPECT_NEAR(px, std::fabs(t.first.scaleX), 1);
    const std::int32_t back = XformViewDistXToData(px, &t);
    // A pixel spans tens of thousands of data units here, so rounding to whole pixels limits how
    // well the degree can be recovered.
    EXPECT_NEAR(back, 1000000, 40000);
}

// Each axis maps on its own: x = 50 is half of 100, so it lands at 1000 + 500 = 1500, and y = 100
// is half of 200, so it lands at 2000. XformIsLinear stays false, as it does not cover transforms
// set up this way.
TEST(Transform, RectangleToRectangle) {
    const IntRect a{0, 0, 100, 200}, b{1000, 1000, 2000, 3000};
    CoordTransform t;
    XformInitLinear(&t, &a, &b);
    EXPECT_FALSE(XformIsIdentity(&t));
    EXPECT_FALSE(XformIsLinear(&t));
    IntPoint p{50, 100}, q;
    XformPoints(&t, &p, &q, 1);
    EXPECT_EQ(q.x, 1500);
    EXPECT_EQ(q.y, 2000);
    XformPointsBack(&t, &q, &p, 1);
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 100);
    XformInitLinear(&t, &a, &a);
    EXPECT_TRUE(XformIsIdentity(&t));
    // Both rectangles have zero width, where a quotient would be 0 / 0, and the scale is then 1.
    // The heights 10 and 20 give 0.5, so the stored scale is first size over second size.
    const IntRect z{5, 0, 5, 10}, z2{7, 0, 7, 20};
    XformInitLinear(&t, &z, &z2);
    EXPECT_EQ(t.linScaleX, 1.0);
    EXPECT_EQ(t.linScaleY, 0.5);
}

TEST(Transform, SampledRectangleKeepsSize) {
    const CoordSysRec utm = Table(Utm(31, 104), 8, 1);
    const CoordSysRec ll = Table(LonLat(104), 1, 1e6);
    CoordTransform t;
    MakeTransform(&t, &ll, &utm);
    const IntRect text{-3000000, 45000000, -2990000, 45010000};  // 0.01 degree square
    IntRect out;
    XformIntRectWithSampling(&text, &t, &out, t.points[kSlotFirstToSecond], t.rects[kSlotFirstToSecond]);
    // About 787 m wide and 1111 m high at 45 degrees.
    EXPECT_NEAR(out.x2 - out.x1, 787, 5);
    EXPECT_NEAR(out.y2 - out.y1, 1111, 5);
}

TEST(Transform, SetLinearRectFreezesANonLinearPair) {
    const CoordSysRec window = Window(LonLat(104), 1, {0, 40, 6, 50});
    const CoordSysRec table = Table(Utm(31, 104), 8, 100);
    CoordTransform t;
    MakeTransform(&t, &window, &table);
    ASSERT_FALSE(XformIsLinear(&t));
    const IntRect data{20000000, 500000000, 60000000, 520000000};
    IntRect sampled;
    // The sampled rectangle must be taken before XformSetLinearRect, which replaces the mapping it
    // is measured with.
    XformDataRectToViewSampled(&t, &data, &sampled);
    XformSetLinearRect(&t, &data);
    // From now on the data rectangle maps linearly onto the sampled view one.
    const IntPoint corner{data.x1, data.y1};
    IntPoint v;
    XformDataToViewPoints(&t, &corner, &v, 1);
    EXPECT_EQ(v.x, sampled.x1);
    EXPECT_EQ(v.y, sampled.y1);
    const IntPoint far{data.x2, data.y2};
    // Two opposite corners fix scale and offset on both axes, so matching them pins down the whole
    // linear map.
    XformDataToViewPoints(&t, &far, &v, 1);
    EXPECT_EQ(v.x, sampled.x2);
    EXPECT_EQ(v.y, sampled.y2);
    // A linear transform is left as it is.
    CoordTransform lin;
    MakeTransform(&lin, &window, &window);
    const CoordTransform before = lin;
    XformSetLinearRect(&lin, &data);
    // The comparison covers the whole structure, so on an already linear transform the call may
    // not touch even a field that leaves the results alike.
    EXPECT_EQ(std::memcmp(&before, &lin, sizeof lin), 0);
}

TEST(Transform, WindowPointsAreClampedToTheWindowRange) {
    const CoordSysRec window = Window(LonLat(104), 1, {-10, 40, 10, 60});
    const CoordSysRec table = Table(LonLat(104), 1, 1e6);
    CoordTransform t;
    MakeTransform(&t, &window, &table);
    // Positive data x is west in these tables, so the far point lies to the east and south. Both
    // window coordinates therefore stop at +12000 and neither at a negative limit.
    const IntPoint pts[2] = {{0, 50000000}, {-1000000000, -1000000000}};  // the centre; far away
    PwlPoint w[2];
    XformDataToWindowPoints(&t, pts, w, 2);
    EXPECT_NEAR(w[0].h, 320, 1);
    EXPECT_NEAR(w[0].v, 240, 1);
    EXPECT_EQ(w[1].h, 12000);
    EXPECT_EQ(w[1].v, 12000);
    IntPoint back[1];
    XformWindowPointsToData(&t, w, back, 1);
    // The centre returns only to within about a pixel, because the window point holds whole
    // pixels.
    EXPECT_NEAR(back[0].x, 0, 50000);
    EXPECT_NEAR(back[0].y, 50000000, 50000);
}
