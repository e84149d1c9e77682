// Transforms between two coordinate systems of the GML library: the variant
// each pair gets, the datum test of a view against its pixel, the view
// fitting, and the derived operations' limits.
#include "gmlbridge/coordsys/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <typeinfo>

#include "tests/gmlbridge/coordsystest.h"

namespace {

using CsTransformTest = GmlCoordSysTest;
using TransformPtr = std::unique_ptr<CoordSysTransform>;

TransformPtr MakeTransformOf(const CoordSys* a, const CoordSys* b,
                             const CoordSysRangeProvider* range = nullptr) {
    return TransformPtr(CoordSysCreateTransform(a, b, range));
}

// A view of a system: its device rectangle over an area of its coordinates.
CoordSysPtr ViewOf(const char* list, const IntRect& device, const DRect& area) {
    CoordSysPtr cs = CsList(list);
    cs->SetViewMapping(&device, &area, 1, 1);
    return cs;
}

class FixedRange : public CoordSysRangeProvider {
  public:
    void DeviceRange(std::int32_t* lowest, std::int32_t* highest) const override {
        *lowest = -100;
        *highest = 100;
    }
};

TEST_F(CsTransformTest, IdenticalSystemsCopy) {
    CoordSysPtr a = CsList("8,104,7,9,0,0.9996,500000,0", true);
    CoordSysPtr b(a->Clone());
    TransformPtr t = MakeTransformOf(a.get(), b.get());
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(typeid(*t) == typeid(CoordSysTransformIdentity));
    EXPECT_TRUE(t->IsIdentity());
    const IntPoint in[] = {{123, -456}, {1000000000, -1000000000}};
    IntPoint out[2];
    t->ForwardInt(in, out, 2);
    EXPECT_EQ(out[0].x, 123);
    EXPECT_EQ(out[1].y, -1000000000);
    t->BackwardInt(out, out, 2);
    EXPECT_EQ(out[0].y, -456);
    // The transform keeps clones: the caller's systems are its own.
    a.reset();
    t->ForwardInt(in, out, 1);
    EXPECT_EQ(out[0].x, 123);
}

TEST_F(CsTransformTest, SystemsDifferingInBoundsOnlyScaleAndOffset) {
    CoordSysPtr wide = CsList("1,104", true);
    CoordSysPtr narrow = CsList("2001,104,-10,-10,10,10", true);
    TransformPtr t = MakeTransformOf(wide.get(), narrow.get());
    ASSERT_NE(t, nullptr);
    auto* general = dynamic_cast<CoordSysTransformGeneral*>(t.get());
    ASSERT_NE(general, nullptr);
    EXPECT_FALSE(t->IsIdentity());
    EXPECT_TRUE(general->SameAsFlag());
    EXPECT_FALSE(general->ViewFlag());
    // A millionth of a degree becomes a hundred millionth of its range.
    IntPoint p[] = {{1000000, 2000000}, {1000000000, 0}};
    t->ForwardInt(p, p, 2);
    EXPECT_EQ(p[0].x, 100000000);
    EXPECT_EQ(p[0].y, 200000000);
    // 1000 degrees is far outside the narrow system: the clamp limit.
    EXPECT_EQ(p[1].x, 1000000000);
    // The view directions copy between two data systems.
    IntPoint q{5, 6};
    t->ViewToDataInt(&q, &q, 1);
    EXPECT_EQ(q.x, 5);
}

TEST_F(CsTransformTest, ProjectionsAndDatumsRunTheWholeChain) {
    CoordSysPtr utm = CsList("8,104,7,-177,0,0.9996,500000,0", true);
    CoordSysPtr nad27 = CsList("1,62", true);
    TransformPtr t = MakeTransformOf(utm.get(), nad27.get());
    auto* general = dynamic_cast<CoordSysTransformGeneral*>(t.get());
    ASSERT_NE(general, nullptr);
    EXPECT_FALSE(general->SameParamsFlag());
    EXPECT_FALSE(general->SameDatumFlag());
    // A point of the UTM zone goes through the projection and the datum shift.
    const DPoint at{500000, 5000000};
    IntPoint i;
    utm->CoordsToInt(&at, &i, 1);
    IntPoint o;
    t->ForwardInt(&i, &o, 1);
    DPoint lonLat;
    nad27->IntToCoords(&o, &lonLat, 1);
    DPoint wgs;
    utm->CoordsToLonLat(&at, &wgs, 1);
    DatumRec wgsDatum;
    DatumLookup(104, &wgsDatum);
    DPoint shifted;
    nad27->ShiftDatumFrom(&wgs, &shifted, 1, &wgsDatum);
    EXPECT_NEAR(lonLat.x, shifted.x, 2e-6);
    EXPECT_NEAR(lonLat.y, shifted.y, 2e-6);
    EXPECT_GT(std::fabs(shifted.y - wgs.y), 1e-5);
    // Back again, within the integer grids of the two systems.
    IntPoint back;
    t->BackwardInt(&o, &back, 1);
    DPoint again;
    utm->IntToCoords(&back, &again, 1);
    EXPECT_NEAR(again.x, at.x, 0.2);
    EXPECT_NEAR(again.y, at.y, 0.2);
}

TEST_F(CsTransformTest, AViewOfItsOwnSystemMapsLinearly) {
    const IntRect device{0, 0, 640, 480};
    const DRect area{490000, 4000000, 510000, 4015000};
    CoordSysPtr view = ViewOf("8,104,7,9,0,0.9996,500000,0", device, area);
    CoordSysPtr data = CsList("8,104,7,9,0,0.9996,500000,0", true);
    TransformPtr t = MakeTransformOf(view.get(), data.get());
    auto* linear = dynamic_cast<CoordSysTransformLinear*>(t.get());
    ASSERT_NE(linear, nullptr);
    EXPECT_TRUE(t->IsLinear());
    EXPECT_FALSE(linear->Swapped());
    // The device corners land on the view's area.
    IntPoint corner{0, 480};
    IntPoint d;
    t->ViewToDataInt(&corner, &d, 1);
    DPoint c;
    data->IntToCoords(&d, &c, 1);
    EXPECT_NEAR(c.x, view->Record().viewX, 1);
    // A device point far outside maps without overflow, clamped.
    IntPoint far[] = {{2000000000, -2000000000}};
    t->ViewToDataInt(far, far, 1);
    EXPECT_EQ(far[0].x, 1000000000);
    EXPECT_EQ(far[0].y, 1000000000);
    // Distances at the device centre.
    EXPECT_EQ(t->DataDistYToView(0), 1);
    EXPECT_EQ(t->DataDistXToView(2000000000), 32767);
    EXPECT_GT(t->ViewDistXToData(10), 0);
    // The device forms clamp to the device range.
    IntPoint outside{-1000000000, 1000000000};
    IntPoint raw, dev;
    t->DataToViewInt(&outside, &raw, 1);
    ASSERT_LT(raw.x, -32768);
    ASSERT_LT(raw.y, -32768);
    t->DataIntToDevice(&outside, &dev, 1);
    EXPECT_EQ(dev.x, -32768);
    EXPECT_EQ(dev.y, -32768);
    FixedRange range;
    TransformPtr ranged = MakeTransformOf(view.get(), data.get(), &range);
    ranged->DataIntToDevice(&outside, &dev, 1);
    EXPECT_EQ(dev.x, -100);
    EXPECT_EQ(dev.y, -100);
    const DPoint outsideD{-1e9, 1e9};
    ranged->DataDoublesToDevice(&outsideD, &dev, 1);
    EXPECT_EQ(dev.x, -100);
}

TEST_F(CsTransformTest, AViewAsTheTargetSwapsTheSystems) {
    const IntRect device{0, 0, 640, 480};
    const DRect area{-10, -10, 10, 10};
    CoordSysPtr view = ViewOf("1,104", device, area);
    CoordSysPtr data = CsList("1,104", true);
    TransformPtr t = MakeTransformOf(data.get(), view.get());
    auto* linear = dynamic_cast<CoordSysTransformLinear*>(t.get());
    ASSERT_NE(linear, nullptr);
    EXPECT_TRUE(linear->Swapped());
    EXPECT_TRUE(linear->First()->Record().flags & kCSysViewBound);
    // Forward runs from the data to the device.
    IntPoint centre;
    const DPoint zero{0, 0};
    data->CoordsToInt(&zero, &centre, 1);
    IntPoint onDevice;
    t->ForwardInt(&centre, &onDevice, 1);
    EXPECT_NEAR(onDevice.x, 320, 1);
    EXPECT_NEAR(onDevice.y, 240, 1);
}

TEST_F(CsTransformTest, ADatumShiftBelowAPixelIsIgnored) {
    const IntRect device{0, 0, 100, 100};
    CoordSysPtr nad83 = CsList("1,74", true);
    // A pixel of a tenth of a degree is far larger than the NAD 27 shift.
    CoordSysPtr coarse = ViewOf("1,62", device, DRect{-100, 30, -90, 40});
    TransformPtr t = MakeTransformOf(coarse.get(), nad83.get());
    EXPECT_TRUE(dynamic_cast<CoordSysTransformLinear*>(t.get()) != nullptr);
    // A pixel of a millionth of a degree is not.
    CoordSysPtr fine = ViewOf("1,62", device, DRect{-95, 35, -94.9999, 35.0001});
    TransformPtr u = MakeTransformOf(fine.get(), nad83.get());
    auto* general = dynamic_cast<CoordSysTransformGeneral*>(u.get());
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(general->ViewFlag());
    EXPECT_FALSE(general->SameDatumFlag());
    EXPECT_FALSE(u->IsLinear());
}

TEST_F(CsTransformTest, ViewFittingWidensNarrowViewsButNotOverflowingOnes) {
    const IntRect device{0, 0, 640, 480};
    CoordSysPtr data = CsList("1,104", true);  // a millionth of a degree per unit
    CoordSysPtr tiny = ViewOf("1,104", device, DRect{10, 10, 10.00001, 10.00001});
    TransformPtr t = MakeTransformOf(tiny.get(), data.get());
    auto* linear = dynamic_cast<CoordSysTransformLinear*>(t.get());
    ASSERT_NE(linear, nullptr);
    const IntRect area = linear->DataArea();
    EXPECT_GE(std::abs(area.x2), 100);
    EXPECT_GE(std::abs(area.y2), 100);
    // A view outside the data's integer range is not widened: both edges at
    // the limit, an extent of 0 stored as 1.
    CoordSysPtr narrowData = CsList("2001,104,-1,-1,1,1", true);
    CoordSysPtr away = ViewOf("1,104", device, DRect{100, 50, 100.0001, 50.0001});
    TransformPtr u = MakeTransformOf(away.get(), narrowData.get());
    auto* clamped = dynamic_cast<CoordSysTransformLinear*>(u.get());
    ASSERT_NE(clamped, nullptr);
    const IntRect edge = clamped->DataArea();
    EXPECT_EQ(std::abs(edge.x1), 1000000000);
    EXPECT_EQ(std::abs(edge.y1), 1000000000);
    EXPECT_EQ(edge.x2, 1);
    EXPECT_EQ(edge.y2, 1);
}

TEST_F(CsTransformTest, ARotatedRegistrationMakesTheGeneralKind) {
    const IntRect device{0, 0, 640, 480};
    CoordSysPtr view = ViewOf("0,7", device, DRect{0, 0, 1000, 750});
    CoordSysPtr rotated = CsList("0,7");
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const double coefficients[12] = {c, -s, 0, s, c, 0, c, s, 0, -s, c, 0};
    rotated->SetRegAffine(coefficients, false);
    TransformPtr t = MakeTransformOf(view.get(), rotated.get());
    auto* general = dynamic_cast<CoordSysTransformGeneral*>(t.get());
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(general->ViewFlag());
    EXPECT_FALSE(t->IsLinear());
    // A rectangle keeps its size across the rotation where the plain form
    // grows to the bounding box of the rotated corners.
    CoordSysPtr plane = CsList("0,7");
    const double one = 1, zero = 0;
    plane->SetScaleOffset(one, one, zero, zero);
    TransformPtr r = MakeTransformOf(plane.get(), rotated.get());
    const IntRect box{0, 0, 1000, 500};
    IntRect sized, plain;
    r->ForwardRectSized(&box, &sized);
    r->ForwardIntRect(&box, &plain);
    EXPECT_NEAR(sized.x2 - sized.x1, 1000, 2);
    EXPECT_NEAR(sized.y2 - sized.y1, 500, 2);
    EXPECT_GT(plain.x2 - plain.x1, 1100);
}

}  // namespace
