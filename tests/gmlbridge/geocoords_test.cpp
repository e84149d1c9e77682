// The GML library's geometry in coordinate systems: measures (spherical
// areas and lengths against GeographicLib on the same sphere), buffers at a
// distance, transforms between systems, and GML coordinate text.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/coordsys/paramlist.h"
#include "gmlbridge/coordsys/transform.h"
#include "gmlbridge/geometry/geoprims.h"
#include "gmlbridge/geometry/gmlcoords.h"
#include "tests/gmlbridge/geotest.h"
#include "tests/support/testsupport.h"

namespace {

class GeoCoords : public GmlBaseTest {};

struct CsDeleter {
    void operator()(CoordSys* cs) const { delete cs; }
};
using CsPtr = std::unique_ptr<CoordSys, CsDeleter>;

// Makes a system that its CsPtr owns. For the planes used here, the last four numbers of the list
// are the bounds.
CsPtr Cs(const char* list, bool withBounds = true) {
    return CsPtr(CoordSysFromNumericList(list, withBounds));
}

// A Region of rings given in the system's coordinates.
GeoPtr RegionIn(const CoordSys* cs, const std::vector<std::vector<DPoint>>& rings) {
    // Each ring is appended as a section of its own, the index being the number of sections so
    // far. Recompute runs after the last ring, so what it derives covers all of them.
    GeoPtr r = MakeGeo(kGeoRegion);
    for (const auto& ring : rings) {
        std::vector<IntPoint> p(ring.size());
        cs->CoordsToInt(ring.data(), p.data(), static_cast<std::uint32_t>(ring.size()));
        EXPECT_TRUE(
            r->InsertNodes(r->GetRawSectionCount(), 0, p.data(), static_cast<std::int32_t>(p.size()), false));
    }
    r->Recompute(true, false);
    return r;
}

// Units are plain numbers, and lengths and areas share one numbering, so nothing but the value
// tells a caller's mistake apart.
constexpr std::int16_t kSquareMetre = 21, kMetre = 7, kKilometre = 1;

TEST_F(GeoCoords, CartesianMeasuresInTheSystemsUnits) {
    CsPtr plane = Cs("2000,7,0,0,1000,1000");
    ASSERT_TRUE(plane);
    // The outer ring is 100 by 50, with a hole of 10 by 10 in it. The hole's area is taken off,
    // but its edge adds to the perimeter: 300 + 40 = 340 metres, or 0.34 kilometres.
    GeoPtr r = RegionIn(plane.get(), {{{100, 100}, {200, 100}, {200, 150}, {100, 150}},
                                      {{120, 110}, {130, 110}, {130, 120}, {120, 120}}});
    // Mode 1 asks for a Cartesian measure, mode 0 for a spherical one. It is passed by pointer
    // because the call may change it.
    std::int16_t mode = 1;
    EXPECT_NEAR(r->GetArea(plane.get(), kSquareMetre, 0, &mode), 5000 - 100, 1e-6);
    EXPECT_NEAR(r->GetPerimeter(plane.get(), kMetre, 0, &mode), 300 + 40, 1e-6);
    EXPECT_NEAR(r->GetPerimeter(plane.get(), kKilometre, 0, &mode), 0.34, 1e-9);
    // A spherical measure of a non-earth system: nothing, or Cartesian when fixed.
    mode = 0;
    EXPECT_EQ(r->GetArea(plane.get(), kSquareMetre, 0, &mode), 0.0);
    // The flag lets the call write 1 into mode. The measures further down rely on that, as they
    // would otherwise ask for spherical ones again; the check for 0.0 has to come before this
    // call.
    EXPECT_NEAR(r->GetArea(plane.get(), kSquareMetre, kGeoMeasureFixMode, &mode), 4900, 1e-6);
    EXPECT_EQ(mode, 1);
    GeoPtr rect = MakeGeo(kGeoRect);
    IntRect frame;
    const DRect df{0, 0, 30, 40};
    plane->CoordsRectToInt(&df, &frame);
    rect->SetFrame(&frame);
    EXPECT_NEAR(rect->GetArea(plane.get(), kSquareMetre, 0, &mode), 1200, 1e-6);
    GeoPtr line = MakeGeo(kGeoLine);
    IntPoint ends[2];
    // A triangle of sides 30 and 40 gives the line a length of 50. A line has no area, which is 0
    // and not an error.
    const DPoint de[2] = {{0, 0}, {30, 40}};
    plane->CoordsToInt(de, ends, 2);
    line->SetLineEnds(&ends[0], &ends[1]);
    EXPECT_NEAR(line->GetLength(plane.get(), kMetre, 0, &mode), 50, 1e-6);
    EXPECT_EQ(line->GetArea(plane.get(), kSquareMetre, 0, &mode), 0.0);
}

// Rings and lines in longitude and latitude, measured here and by
// GeographicLib on the sphere of 6,370,997 metres.
TEST_F(GeoCoords, SphericalMeasuresAgreeWithGeographicLib) {
    CsPtr wgs = Cs("1,104");
    ASSERT_TRUE(wgs);
    // The rings differ in what makes a spherical area hard: a plain degree square, one of a
    // hundredth of a degree, an irregular five-sided one, one in the south, one reaching to 85
    // degrees, and one across both the equator and the zero meridian.
    const std::vector<std::vector<DPoint>> rings = {
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
        {{10, 50}, {10.01, 50}, {10.01, 50.01}, {10, 50.01}},
        {{-120, 30}, {-100, 32}, {-95, 48}, {-118, 45}, {-125, 40}},
        {{170, -60}, {179, -60}, {179, -50}, {170, -50}},
        {{10, 70}, {40, 70}, {40, 85}, {10, 85}},
        {{-10, -5}, {30, -5}, {30, 20}, {-10, 20}},
    };
    // Each ring adds two cases, its area and then its length, to the text and to the vector in
    // step. The script's answers are matched by position alone: case 5 is the length of the third
    // ring.
    std::ostringstream cases;
    std::vector<double> ours;
    for (const auto& ring : rings) {
        GeoPtr r = RegionIn(wgs.get(), {ring});
        std::int16_t mode = 0;
        ours.push_back(r->GetArea(wgs.get(), kSquareMetre, 0, &mode));
        // The nodes as stored, back in degrees: the same polygon for both.
        cases << "area";
        for (const IntPoint& p : StoredNodes(r.get(), 0)) {
            DPoint ll;
            wgs->IntToLonLat(&p, &ll, 1);
            // 17 significant digits bring a double back exactly, so the script measures the same
            // coordinates and not rounded ones.
            cases << " " << std::setprecision(17) << ll.x << " " << ll.y;
        }
        cases << "\n";
        // The same nodes as an open line: the side from the last node back to the first is not
        // part of the length.
        GeoPtr l = MakeGeo(kGeoPline);
        std::vector<IntPoint> p(ring.size());
        wgs->CoordsToInt(ring.data(), p.data(), static_cast<std::uint32_t>(ring.size()));
        ASSERT_TRUE(l->InsertNodes(0, 0, p.data(), static_cast<std::int32_t>(p.size()), true));
        ours.push_back(l->GetLength(wgs.get(), kMetre, 0, &mode));
        cases << "length";
        for (const IntPoint& q : StoredNodes(l.get(), 0)) {
            DPoint ll;
            wgs->IntToLonLat(&q, &ll, 1);
            cases << " " << std::setprecision(17) << ll.x << " " << ll.y;
        }
        cases << "\n";
    }
    const std::string path = OrvTestFolder("sphere") + "/cases.txt";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the script reads it.
    std::ofstream(path) << cases.str();
    std::istringstream theirs(
        OrvTestShellOutput("/usr/bin/python3 " ORV_GML_TEST_SCRIPTS "/geo_sphere.py '" + path + "'"));
    for (std::size_t i = 0; i < ours.size(); ++i) {
        // When the output ends early or holds no number, the value stays at -1 or becomes 0.
        // Either fails the next check, which also keeps a zero out of the division.
        double want = -1;
        theirs >> want;
        ASSERT_GT(want, 0) << "case " << i;
        // The ratio is compared, so the same tolerance suits the small ring and those that span a
        // continent.
        EXPECT_NEAR(ours[i] / want, 1.0, 1e-9) << "case " << i << ": " << ours[i] << " against " << want;
    }
}

TEST_F(GeoCoords, BuffersAtADistance) {
    CsPtr plane = Cs("2000,7,-1000,-1000,1000,1000");
    GeoPtr p = MakeGeo(kGeoPoint);
    IntPoint at;
    const DPoint origin{0, 0};
    plane->CoordsToInt(&origin, &at, 1);
    p->SetPoint(&at);
    // The 64 is the number of sides for a full circle. The result belongs to the caller.
    GeoPtr b(p->MakeBuffer(10, kMetre, 64, plane.get(), 0));
    ASSERT_TRUE(b && b->IsRegion());
    IntRect bounds;
    b->GetBounds(&bounds);
    DRect db;
    plane->IntRectToCoords(&bounds, &db);
    EXPECT_NEAR(db.x2, 10, 0.01);
    EXPECT_NEAR(db.y1, -10, 0.01);
    std::int16_t mode = 1;
    // The area of a regular polygon with 64 corners on a circle of radius 10, n / 2 * r * r *
    // sin(2 * pi / n), is about 313.65. The circle itself would have 314.16.
    EXPECT_NEAR(b->GetArea(plane.get(), kSquareMetre, 0, &mode), 64 / 2.0 * 100 * std::sin(2 * M_PI / 64),
                0.5);
    // An area unit is no distance.
    EXPECT_EQ(p->MakeBuffer(10, kSquareMetre, 64, plane.get(), 0), nullptr);
    // A square shrunk by a negative distance.
    GeoPtr square = RegionIn(plane.get(), {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}});
    GeoPtr shrunk(square->MakeBuffer(-10, kMetre, 64, plane.get(), 0));
    ASSERT_TRUE(shrunk);
    // Each side moves in by 10, so 100 becomes 80 both ways and the corners stay square.
    EXPECT_NEAR(shrunk->GetArea(plane.get(), kSquareMetre, 0, &mode), 80 * 80, 1.0);
    GeoPtr grown(square->MakeBuffer(10, kMetre, 64, plane.get(), 0));
    // The square, four strips of 100 by 10 and four quarter circles of radius 10 make about
    // 14,314. The tolerance leaves room for corners made of straight pieces.
    EXPECT_NEAR(grown->GetArea(plane.get(), kSquareMetre, 0, &mode), 100 * 100 + 4 * 100 * 10 + M_PI * 100,
                5.0);
}

TEST_F(GeoCoords, ReprojectionMovesEveryCoordinateAsTheSystemsDo) {
    CsPtr wgs = Cs("1,104");
    CsPtr utm = Cs("8,104,7,9,0,0.9996,500000,0");
    ASSERT_TRUE(wgs && utm);
    GeoPtr r =
        RegionIn(wgs.get(), {{{8, 48}, {10, 48}, {10, 50}, {8, 50}}, {{8.5, 48.5}, {9, 48.5}, {9, 49}}});
    // Reproject changes the object itself, so each case works on a copy and r stays as the
    // reference.
    GeoPtr same(GeoObjectImpl::CreateCopy(r.get()));
    // A second object with the same definition: systems that are equal, though not the same
    // object, leave every node untouched.
    CsPtr twin = Cs("1,104");
    same->Reproject(wgs.get(), twin.get(), nullptr);
    EXPECT_TRUE(same->IsEqual(r.get()));
    GeoPtr moved(GeoObjectImpl::CreateCopy(r.get()));
    moved->Reproject(wgs.get(), utm.get(), nullptr);
    ASSERT_EQ(moved->GetRawSectionCount(), 2);
    for (std::int16_t s = 0; s < 2; ++s) {
        std::vector<IntPoint> from = StoredNodes(r.get(), s), to = StoredNodes(moved.get(), s);
        ASSERT_EQ(from.size(), to.size());
        for (std::size_t i = 0; i < from.size(); ++i) {
            DPoint ll;
            // The expected node starts from the stored integers, as the reprojection does.
            // Starting from the degrees of the list would add the rounding of the first
            // conversion.
            wgs->IntToLonLat(&from[i], &ll, 1);
            IntPoint want;
            utm->LonLatToInt(&ll, &want, 1);
            EXPECT_LE(std::abs(to[i].x - want.x), 1);
            EXPECT_LE(std::abs(to[i].y - want.y), 1);
        }
    }
    // The bounds follow the nodes; and back again the nodes return.
    IntRect b;
    moved->GetBounds(&b);
    IntRect nodes;
    // The outer ring is enough for the bounds, as the hole lies inside it.
    std::vector<IntPoint> outer = StoredNodes(moved.get(), 0);
    UtilIRect::Bounds(&nodes, outer.data(), static_cast<int>(outer.size()));
    EXPECT_EQ(b.x1, nodes.x1);
    EXPECT_EQ(b.y2, nodes.y2);
    moved->Reproject(utm.get(), wgs.get(), nullptr);
    std::vector<IntPoint> back = StoredNodes(moved.get(), 0), start = StoredNodes(r.get(), 0);
    // The way there and the way back each round to integers, so the tolerance is 2 here against 1
    // for a single step.
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_LE(std::abs(back[i].x - start[i].x), 2);
        EXPECT_LE(std::abs(back[i].y - start[i].y), 2);
    }
}

TEST_F(GeoCoords, MirroredArcsKeepTheirSweep) {
    // The sweep from 100 to 800 is 700. Mirroring left to right turns an angle a into 1800 - a and
    // swaps the ends, so that the sweep keeps its direction: 1800 - 800 = 1000 and 1800 - 100 =
    // 1700.
    std::int16_t start = 100, end = 800;
    NormaliseArcAngles(&start, &end, true, false);
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(end, 1700);
    start = 100;
    end = 800;
    // Mirroring both ways is half a turn: 100 + 1800 = 1900 and 800 + 1800 = 2600. The angles are
    // changed in place, which is why they were set again.
    NormaliseArcAngles(&start, &end, true, true);
    EXPECT_EQ(start, 1900);
    EXPECT_EQ(end, 2600);
}

TEST_F(GeoCoords, RotatedTextsGiveTheirUnrotatedRectangle) {
    CsPtr plane = Cs("2000,7,-1000,-1000,1000,1000");
    GeoPtr t = MakeGeo(kGeoText);
    // A text 40 wide and 10 high turned by 90 degrees: its frame is 10 x 40.
    DRect frame{-10, 0, 0, 40};
    IntRect f;
    plane->CoordsRectToInt(&frame, &f);
    t->SetTextFrame(&f);
    IntPoint h0, h1;
    const DPoint hd[2] = {{0, 0}, {0, 10}};
    plane->CoordsToInt(&hd[0], &h0, 1);
    plane->CoordsToInt(&hd[1], &h1, 1);
    // The height is given in the system's integers, so it is the difference of two converted
    // points 10 units apart.
    t->SetTextAttr260(h1.y - h0.y);
    t->SetTextAttr261(900);
    DRect r;
    t->ComputeTextCorners(plane.get(), &r, 1.0);
    EXPECT_NEAR(r.x1, 0, 1e-3);
    EXPECT_NEAR(r.x2, 40, 1e-3);
    EXPECT_NEAR(r.y2 - r.y1, 10, 1e-3);
    IntRect in;
    // The same rectangle again, now as integers, so only its width and height are compared, within
    // half a unit.
    t->GetTextFrameIn(plane.get(), &in, nullptr, 0, 0, 1.0);
    DRect din;
    plane->IntRectToCoords(&in, &din);
    EXPECT_NEAR(din.x2 - din.x1, 40, 0.5);
    EXPECT_NEAR(din.y2 - din.y1, 10, 0.5);
}

// ---- GML coordinate text ----

struct GmlDeleter {
    void operator()(GmlCoordinatesText* c) const { delete c; }
};
using GmlPtr = std::unique_ptr<GmlCoordinatesText, GmlDeleter>;

class GeoGmlCoordinates : public GeoCoords {
  protected:
    void SetUp() override {
        GeoCoords::SetUp();
        plane_ = Cs("2000,7,-1000,-1000,1000,1000");
        ASSERT_TRUE(plane_);
        // The comma parts the numbers of a tuple and the blank parts the tuples.
        coords_ = GmlPtr(GmlCoordinates::Create(plane_.get(), u",", u" ", true));
        ASSERT_TRUE(coords_);
    }
    void TearDown() override {
        // The reader was made with a pointer to the plane, so it goes first.
        coords_.reset();
        plane_.reset();
        GeoCoords::TearDown();
    }
    IntPoint At(double x, double y) const {
        IntPoint p;
        const DPoint d{x, y};
        plane_->CoordsToInt(&d, &p, 1);
        return p;
    }
    // Hands the finished object to the caller, who owns it from then on. After that,
    // CreateGeometry has to be called before more text is read.
    GeoPtr Take(bool regroup = false) {
        GeoObject* o = nullptr;
        EXPECT_TRUE(coords_->GetGeometry(&o, regroup));
        return GeoPtr(o);
    }
    CsPtr plane_;
    GmlPtr coords_;
};

TEST_F(GeoGmlCoordinates, ARingClosesOnceAndALineKeepsEveryTuple) {
    ASSERT_TRUE(coords_->CreateGeometry(kGeoRegion));
    // The -1 means the text runs to its terminator; otherwise the number is its length in
    // characters. The last argument marks an inner ring.
    ASSERT_TRUE(coords_->SetCoordinatesText(u"0,0 10,0 10,10 0,10 0,0", -1, false));
    GeoPtr r = Take();
    ASSERT_EQ(r->GetRawSectionCount(), 1);
    std::vector<IntPoint> n = StoredNodes(r.get(), 0);
    // The text closes the ring itself, so the five tuples stay five nodes and no second closing
    // node is added.
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n[2], At(10, 10));
    ASSERT_TRUE(coords_->CreateGeometry(kGeoPline));
    ASSERT_TRUE(coords_->SetCoordinatesText(u"0,0 10,0 10,10 0,10 0,0", -1, false));
    GeoPtr l = Take();
    EXPECT_EQ(StoredNodes(l.get(), 0).size(), 5u);
    // The first object was handed over whole: the second is a new one.
    EXPECT_EQ(StoredNodes(r.get(), 0).size(), 5u);
}

TEST_F(GeoGmlCoordinates, InnerRingsBecomeHolesOfTheRingBefore) {
    ASSERT_TRUE(coords_->CreateGeometry(kGeoRegion));
    ASSERT_TRUE(coords_->SetCoordinatesText(u"0,0 100,0 100,100 0,100 0,0", -1, false));
    ASSERT_TRUE(coords_->SetCoordinatesText(u"10,10 20,10 20,20 10,10", -1, true));
    ASSERT_TRUE(coords_->SetCoordinatesText(u"50,50 60,50 60,60 50,50", -1, true));
    GeoObject* peek = nullptr;
    ASSERT_TRUE(coords_->GetGeometry(&peek, false));
    GeoPtr r(peek);
    ASSERT_EQ(r->GetRawSectionCount(), 3);
    EXPECT_EQ(r->GetHoleCount(0), 2);
    // The point lies in the first hole, the triangle (10,10), (20,10), (20,20), as its y of 12 is
    // below its x of 15. It is inside the outer ring and still not in the region.
    const IntPoint inHole = At(15, 12);
    EXPECT_FALSE(r->PointInRegion(&inHole));
}

TEST_F(GeoGmlCoordinates, PointsTriplesAndBareNumbers) {
    ASSERT_TRUE(coords_->CreateGeometry(kGeoPoint));
    ASSERT_TRUE(coords_->SetCoordinatesText(u"3.5,4", -1, false));
    GeoPtr p = Take();
    IntPoint got;
    EXPECT_EQ(*p->GetPoint(&got), At(3.5, 4));
    ASSERT_TRUE(coords_->CreateGeometry(kGeoPoint));
    // A Point takes one tuple. The second makes the call fail, but the first has already been set.
    EXPECT_FALSE(coords_->SetCoordinatesText(u"1,2 3,4", -1, false));
    p = Take();
    EXPECT_EQ(*p->GetPoint(&got), At(1, 2));
    ASSERT_TRUE(coords_->CreateGeometry(kGeoPline));
    // The third number of each tuple is read and dropped.
    ASSERT_TRUE(coords_->SetCoordinatesText(u"1,2,9 3,4,9", -1, false));
    std::vector<IntPoint> want{At(1, 2), At(3, 4)};
    EXPECT_EQ(StoredNodes(Take().get(), 0), want);
    ASSERT_TRUE(coords_->CreateGeometry(kGeoPline));
    // Blanks, tabs and line breaks may part the numbers even where a comma was asked for, and
    // those at either end are ignored.
    ASSERT_TRUE(coords_->SetCoordinatesText(u"  1 2\n3\t4 ", -1, false));
    EXPECT_EQ(StoredNodes(Take().get(), 0), want);
    // A tuple without its y fails and leaves the target as it was.
    ASSERT_TRUE(coords_->CreateGeometry(kGeoPline));
    // 7 is the exact length of this text, so both tuples are read.
    ASSERT_TRUE(coords_->SetCoordinatesText(u"1,2 3,4", 7, false));
    // The tuple 5,6 is complete, yet nothing of this text is added. The one section left is that
    // of the text before.
    EXPECT_FALSE(coords_->SetCoordinatesText(u"5,6 7", -1, false));
    GeoPtr kept = Take();
    EXPECT_EQ(kept->GetRawSectionCount(), 1);
}

}  // namespace
