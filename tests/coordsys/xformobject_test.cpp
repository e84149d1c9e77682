// Map objects moved between coordinate systems: every stored coordinate of
// every kind, checked against PROJ, and the kind-specific extras.
#include "coordsys/xformobject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "geometry/arcs.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/rect.h"
#include "tests/coordsys/csys_test_util.h"
#include "tests/coordsys/proj_oracle.h"
#include "tests/geometry/geomtest.h"

namespace {

// Longitude/latitude in millionths of a degree (csystest::LonLatRec); UTM
// zone 31 in centimetres.
using csystest::LonLatRec;

// Scale 100 with zero offset on both axes: an easting of 500000 m is stored as 50000000. Northings
// in this hemisphere stay near or below 1000000000, inside the 32-bit range.
CoordSysRec Utm31Rec() {
    const ProjParams p = csystest::UtmParams(31, 104);
    CoordSysRec rec;
    CSysInitScaled(&rec, 8, &p, 100, 100, 0, 0);
    return rec;
}

// Has to describe the same projection as Utm31Rec, or the place checks compare two different
// systems. The central meridian of zone 31 is 31 * 6 - 183 = 3 degrees.
const char* kUtm31 = "+proj=tmerc +lon_0=3 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84";

// Builds the stored integer point for a position in degrees. The record is static, so it is set up
// once and shared by later calls. One unit is a millionth of a degree, so 0.25 degrees between two
// nodes is 250000 units.
IntPoint LL(double lon, double lat) {
    static const CoordSysRec ll = LonLatRec();
    const DPoint d{lon, lat};
    IntPoint p;
    CSysCoordsToInt(&d, &p, &ll, 1);
    return p;
}

// The reverse of LL, for whichever record is passed: degrees for the longitude/latitude record,
// metres for Utm31Rec. Passing a record other than the one the point is stored in gives
// meaningless numbers.
DPoint Coords(const IntPoint& p, const CoordSysRec& rec) {
    DPoint d;
    CSysIntToCoords(&p, &d, &rec, 1);
    return d;
}

// Equal edges count as normalised, so the zero-size box of a point object passes.
bool Normalised(const IntRect& r) {
    return r.x1 <= r.x2 && r.y1 <= r.y2;
}

// Every coordinate of an object that names a place (not a size or a box):
// the ones that must come back where they started.
std::vector<IntPoint> PlacePoints(const MapObject* o) {
    // The order is fixed by kind, so index i means the same place before and after a transform and
    // two lists can be compared element by element. Arcs, rectangles, round rectangles and
    // ellipses yield an empty list; for them the round-trip test rests on the bounds alone.
    std::vector<IntPoint> out;
    switch (o->kind) {
        case kObjPoint:
            out.push_back({o->u.point.x, o->u.point.y});
            break;
        case kObjLine:
            out.push_back({o->u.line.x1, o->u.line.y1});
            out.push_back({o->u.line.x2, o->u.line.y2});
            break;
        case kObjPolyline:
        case kObjRegion:
            // The label comes first, then the nodes of each section in turn, so "place 0" in a
            // failure message is the label.
            out.push_back(o->u.poly.label);
            for (int s = 0; s < o->u.poly.sectionCount; ++s) {
                std::vector<IntPoint> n = SectionNodesOf(o, s);
                out.insert(out.end(), n.begin(), n.end());
            }
            break;
        case kObjMultipoint: {
            out.push_back(o->u.multipoint.label);
            const auto* p = static_cast<const IntPoint*>(o->data);
            out.insert(out.end(), p, p + o->u.multipoint.count);
            break;
        }
        case kObjCollection:
            // Recurses into the three parts in a fixed order. The call reads the kind of the part
            // at once, so the collection must have all three, as MakeKind builds it.
            for (ObjectKind k : {kObjRegion, kObjPolyline, kObjMultipoint}) {
                std::vector<IntPoint> part = PlacePoints(ObjCollPart(o, k));
                out.insert(out.end(), part.begin(), part.end());
            }
            break;
        // The text box is left out because it is a box, not a place. Its handling is checked in
        // the separate text test.
        case kObjText:
            out.push_back(o->u.text.lineEnd);
            break;
        default:
            break;
    }
    return out;
}

// Returns a new object with fixed coordinates around 1 to 5.5 degrees east, close to the central
// meridian of zone 31. The handle is null if creation fails, so callers wrap it in an ObjPtr and
// test that before use.
MemHandle MakeKind(ObjectKind kind) {
    switch (kind) {
        case kObjPolyline:
        case kObjRegion: {
            MemHandle h = MakePoly(kind, {{LL(1.5, 50.0), LL(2.25, 50.5), LL(3.125, 50.25), LL(4.0, 51.0)},
                                          {LL(2.0, 49.5), LL(2.5, 49.75), LL(2.75, 49.25)}});
            ObjUpdateBounds(static_cast<MapObject*>(h));
            // A label chosen here rather than left to a computed default gives the round trip a
            // known place to follow. It lies inside the bounds, which the containment check relies
            // on.
            const IntPoint label = LL(2.5, 50.125);
            ObjSetCentroid(static_cast<MapObject*>(h), &label, 0);
            return h;
        }
        case kObjCollection: {
            MemHandle h = nullptr;
            MapObject* o = nullptr;
            if (!NewMapObject(&h, &o, kObjCollection, 0)) return h;
            // Builds each part by calling MakeKind again. The local ObjPtr still owns the part
            // when the pass ends, so the collection must not depend on that handle afterwards. The
            // collection's bounds are computed once all parts are in.
            for (ObjectKind k : {kObjRegion, kObjPolyline, kObjMultipoint}) {
                ObjPtr part(MakeKind(k));
                EXPECT_TRUE(ObjCollAddObject(o, part.get(), 0));
            }
            ObjUpdateBounds(o);
            return h;
        }
        default:
            break;
    }
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&h, &o, kind, 0)) return h;
    const IntPoint a = LL(2.0, 50.0), b = LL(4.0, 51.0);
    // Default extent of 2 to 4 degrees east and 50 to 51 north. Rectangles and ellipses need
    // nothing more and fall through to the default case below.
    RectFromPoints(&o->bounds, &a, &b);
    switch (kind) {
        case kObjPoint:
            o->u.point.x = a.x;
            o->u.point.y = a.y;
            o->bounds = {a.x, a.y, a.x, a.y};
            break;
        case kObjLine:
            // Runs along the falling diagonal, from (2, 51) to (4, 50). Code that sorted the
            // coordinates of the ends into a normalised box would turn it into the other diagonal
            // and fail the place checks.
            o->u.line = {a.x, b.y, b.x, a.y};
            break;
        case kObjArc:
            // The ellipse rectangle and both angles must be filled in before ArcObjComputeBounds,
            // which works from the object. Angles are in tenths of a degree, so 300 to 1200 is a
            // sweep from 30 to 120 degrees.
            o->u.arc.rect = o->bounds;
            o->u.arc.start = 300;
            o->u.arc.end = 1200;
            o->bounds = ArcObjComputeBounds(o);
            break;
        case kObjText: {
            EXPECT_TRUE(ObjSetText(o, "Calais"));
            o->u.text.box = o->bounds;
            // A fifth of a degree, while the box is one degree high.
            o->u.text.height = 200000;
            o->u.text.flags |= 0x20;  // with a label line
            o->u.text.lineEnd = LL(1.75, 49.5);
            // The turned corners start as the plain box corners, because this text has no
            // rotation. The line end at (1.75, 49.5) lies outside the box, so the bounds must be
            // stretched to take it in.
            RectCorners(&o->u.text.box, o->u.text.rotated);
            RectExtendByPoint(&o->bounds, &o->u.text.lineEnd);
            break;
        }
        case kObjRoundRect:
            o->u.roundRect.cornerX = 100000;
            o->u.roundRect.cornerY = 50000;
            break;
        case kObjMultipoint: {
            const IntPoint pts[3] = {LL(1.0, 48.0), LL(3.0, 52.0), LL(5.5, 50.5)};
            EXPECT_TRUE(ObjMultipointAppend(o, 3, pts));
            ObjUpdateBounds(o);
            // The label sits on the second point, so it is inside the bounds and both entries must
            // move to the same place.
            const IntPoint label = pts[1];
            ObjSetCentroid(o, &label, 0);
            break;
        }
        default:
            break;
    }
    return h;
}

// Counts calls so a test can see that nothing was touched.
int gXformCalls = 0;
// Stands in for a point transform. It writes no output and reports success, so a caller would
// carry on as normal and the counter is what betrays the call.
Flag16 CountPoints(const IntPoint*, const DPoint*, IntPoint*, DPoint*, const CoordTransform*, std::uint32_t) {
    ++gXformCalls;
    return 1;
}
// Rectangle counterpart of CountPoints, adding to the same counter, so a single zero check covers
// both callbacks.
Flag16 CountRect(const IntRect*, const DRect*, IntRect*, DRect*, const CoordTransform*) {
    ++gXformCalls;
    return 1;
}

}  // namespace

// With equal source and target systems the object must come through bit for bit. The counting
// callbacks show that XformObjectWith returns success without calling either of them; XformObject
// is then held to the same result.
TEST(XformObject, IdentityLeavesTheObjectAlone) {
    const CoordSysRec ll = LonLatRec();
    CoordTransform t;
    MakeTransform(&t, &ll, &ll);
    ASSERT_TRUE(XformIsIdentity(&t));
    for (ObjectKind kind : {kObjPoint, kObjRegion, kObjText, kObjCollection}) {
        ObjPtr o(MakeKind(kind));
        ASSERT_NE(o.get(), nullptr);
        MapObject before;
        // This snapshot covers the fixed record only. Nodes and points lie outside it, which is
        // why PlacePoints is compared as well.
        std::memcpy(&before, o.get(), sizeof before);
        const std::vector<IntPoint> places = PlacePoints(o.get());
        gXformCalls = 0;
        EXPECT_EQ(XformObjectWith(o.get(), &t, CountPoints, CountRect), 1);
        EXPECT_EQ(gXformCalls, 0) << int(kind);
        EXPECT_EQ(XformObject(o.get(), &t), 1);
        EXPECT_EQ(std::memcmp(&before, o.get(), sizeof before), 0) << int(kind);
        EXPECT_EQ(PlacePoints(o.get()), places) << int(kind);
    }
}

// Each kind through longitude/latitude -> UTM 31 and back: the places land
// where PROJ puts them and come back within a unit; the bounds stay sound.
TEST(XformObject, EveryKindThroughUtmAndBack) {
    const CoordSysRec ll = LonLatRec(), utm = Utm31Rec();
    ProjOracle oracle(kUtm31);
    ASSERT_TRUE(oracle.ok());
    CoordTransform there, back;
    MakeTransform(&there, &ll, &utm);
    MakeTransform(&back, &utm, &ll);
    ASSERT_FALSE(XformIsIdentity(&there));
    // Guards the purpose of the test: a linear transform could take a shorter route and leave the
    // projection handling unexercised.
    ASSERT_FALSE(XformIsLinear(&there));
    const ObjectKind kinds[] = {kObjPoint,   kObjLine,       kObjArc,       kObjPolyline,
                                kObjRegion,  kObjText,       kObjRect,      kObjRoundRect,
                                kObjEllipse, kObjMultipoint, kObjCollection};
    for (ObjectKind kind : kinds) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        ObjPtr o(MakeKind(kind));
        ASSERT_NE(o.get(), nullptr);
        // Both copies must be taken now, because XformObject changes the object in place.
        const std::vector<IntPoint> start = PlacePoints(o.get());
        const IntRect startBounds = o->bounds;

        ASSERT_EQ(XformObject(o.get(), &there), 1);
        EXPECT_TRUE(Normalised(o->bounds));
        const std::vector<IntPoint> moved = PlacePoints(o.get());
        // Stops here if nodes were lost or gained, since the loop below indexes both lists
        // together.
        ASSERT_EQ(moved.size(), start.size());
        for (std::size_t i = 0; i < moved.size(); ++i) {
            // The expected value starts from the stored integer, not from the literal degrees, so
            // the rounding done by LL does not count as an error. The tolerance of 0.05 m is five
            // stored units.
            const DPoint deg = Coords(start[i], ll);
            const DPoint want = oracle.Fwd(deg.x, deg.y);
            const DPoint got = Coords(moved[i], utm);
            EXPECT_NEAR(got.x, want.x, 0.05) << "place " << i;
            EXPECT_NEAR(got.y, want.y, 0.05) << "place " << i;
            EXPECT_TRUE(RectContainsPoint(&o->bounds, &moved[i])) << "place " << i;
        }
        // The bounds hold the whole transformed extent of the start bounds'
        // corners (the object's own extreme points move with them).
        if (kind == kObjRect || kind == kObjEllipse || kind == kObjRoundRect) {
            IntPoint c[4];
            RectCorners(&startBounds, c);
            // Source and destination are the same array, so the corners are replaced by their
            // images. These three kinds have no place points, and this is their check that the new
            // bounds reach far enough.
            XformPoints(&there, c, c, 4);
            for (const IntPoint& p : c) EXPECT_TRUE(RectContainsPoint(&o->bounds, &p));
        }

        ASSERT_EQ(XformObject(o.get(), &back), 1);
        const std::vector<IntPoint> home = PlacePoints(o.get());
        for (std::size_t i = 0; i < home.size(); ++i) {
            // A unit of latitude is about 11 cm and one of longitude about 7 cm at this latitude,
            // both coarser than the centimetre grid of the UTM record. Rounding on the way there
            // therefore costs less than a unit, and 2 leaves room for the rounding back.
            EXPECT_NEAR(home[i].x, start[i].x, 2) << "place " << i;
            EXPECT_NEAR(home[i].y, start[i].y, 2) << "place " << i;
        }
        EXPECT_TRUE(Normalised(o->bounds));
        if (kind == kObjPolyline || kind == kObjRegion) ExpectPolyInvariants(o.get());
    }
}

// Through a projection a rectangle's image is no rectangle: the bounds of a
// polyline come from its transformed nodes, section by section.
TEST(XformObject, NonLinearPolylineBoundsComeFromTheNodes) {
    const CoordSysRec ll = LonLatRec(), utm = Utm31Rec();
    CoordTransform t;
    MakeTransform(&t, &ll, &utm);
    ASSERT_FALSE(XformIsLinear(&t));
    // Along a parallel far north: its image bows, the corners of its box do not.
    ObjPtr o(MakePoly(kObjPolyline,
                      {{LL(-1.0, 65.0), LL(3.0, 65.0), LL(7.0, 65.0)}, {LL(0.0, 60.0), LL(6.0, 60.5)}}));
    ObjUpdateBounds(o.get());
    IntRect asRect = o->bounds;
    // Transforms the object's box as a plain rectangle, in place and without the floating-point
    // outputs, for comparison. Its lower corners, at latitude 60 and 4 degrees off the central
    // meridian, lie about 223 km from that meridian. The farthest node, at latitude 65, is about
    // 189 km away, so node bounds come out narrower.
    t.rects[kSlotFirstToSecond](&asRect, nullptr, &asRect, nullptr, &t);

    ASSERT_EQ(XformObject(o.get(), &t), 1);
    IntRect all;
    RectSetEmpty(&all);
    // Rebuilds the bounds from the transformed integer nodes, so exact equality can be asked for,
    // first of each section and then of their union.
    for (int s = 0; s < o->u.poly.sectionCount; ++s) {
        IntRect sec;
        RectSetEmpty(&sec);
        for (const IntPoint& p : SectionNodesOf(o.get(), s)) RectExtendByPoint(&sec, &p);
        EXPECT_TRUE(ObjSections(o.get())[s].bounds == sec) << "section " << s;
        RectUnion(&all, &sec);
    }
    EXPECT_TRUE(o->bounds == all);
    EXPECT_FALSE(o->bounds == asRect);  // the test tells the two ways apart
}

// Checks that the text height is scaled by what the projection does at the text's own position,
// and that the box, line end and turned corners follow it.
TEST(XformObject, TextKeepsItsHeightMeasuredInTheTargetSystem) {
    const CoordSysRec ll = LonLatRec(), utm = Utm31Rec();
    ProjOracle oracle(kUtm31);
    ASSERT_TRUE(oracle.ok());
    CoordTransform t;
    MakeTransform(&t, &ll, &utm);
    // Three lines of text: the box is three times the text height.
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    ASSERT_TRUE(NewMapObject(&h, &o, kObjText, 0));
    ObjPtr guard(h);
    ASSERT_TRUE(ObjSetText(o, "one\ntwo\nthree"));
    // The box is 0.3 degrees high and the height below is 0.1 degrees, which gives the ratio of 3
    // for the three lines.
    const IntPoint a = LL(1.0, 60.0), b = LL(2.5, 60.3);
    RectFromPoints(&o->u.text.box, &a, &b);
    o->u.text.height = 100000;
    o->bounds = o->u.text.box;
    ASSERT_FALSE(ObjTextHasLabelLine(o));

    // The sampled height: the mean length of the two side edges over one text height.
    const IntRect box = o->u.text.box;
    // Length in metres of a piece of one side edge, one text height long from y1 upwards. Both
    // ends go through PROJ, and hypot takes in the sideways lean that an edge has away from the
    // central meridian.
    auto edge = [&](std::int32_t x) {
        const DPoint a = Coords({x, box.y1}, ll), b = Coords({x, box.y1 + o->u.text.height}, ll);
        const DPoint p = oracle.Fwd(a.x, a.y), q = oracle.Fwd(b.x, b.y);
        return std::hypot(q.x - p.x, q.y - p.y);
    };
    // Must be worked out before the transform: edge reads the height through the object, and that
    // value is about to be replaced. At this latitude a tenth of a degree is roughly 11.1 km.
    const double want = (edge(box.x1) + edge(box.x2)) / 2;
    ASSERT_EQ(XformObject(o, &t), 1);
    // Dividing by the scale turns stored units into metres, so about 1.11 million units become
    // 11.1 km. The absolute value keeps the height positive for a system whose y scale is
    // negative.
    EXPECT_NEAR(o->u.text.height / std::fabs(utm.scaleY), want, 0.5);
    std::int32_t w, hBox;
    RectSize(&o->u.text.box, &w, &hBox);
    EXPECT_NEAR(static_cast<double>(hBox) / o->u.text.height, 3.0, 0.01);
    // Without a label line the line end is the box centre; the bounds are the box.
    IntPoint c;
    RectCenter(&o->u.text.box, &c);
    EXPECT_TRUE(o->u.text.lineEnd == c);
    EXPECT_TRUE(o->bounds == o->u.text.box);
    // The turned corners follow the new box (the text is not turned).
    IntPoint corners[4];
    RectCorners(&o->u.text.box, corners);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(o->u.text.rotated[i] == corners[i]) << "corner " << i;
}

// A system whose y axis runs the other way mirrors every object: an arc must
// still cover the same stretch of its ellipse.
TEST(XformObject, ArcIntoAReversedYAxisKeepsItsSweep) {
    CoordSysRec up, down;
    CSysInitPlain(&up);
    CSysInitPlain(&down);
    // The x axis is kept and y is negated with no offset, so (3, 5) must become (3, -5). The probe
    // confirms this before the arcs depend on it.
    CSysSetScaleOffset(&down, 1.0, -1.0, 0.0, 0.0);
    CoordTransform t;
    MakeTransform(&t, &up, &down);
    IntPoint probe{3, 5};
    XformPoints(&t, &probe, &probe, 1);
    ASSERT_EQ(probe.x, 3);
    ASSERT_EQ(probe.y, -5);

    struct Case {
        std::int16_t start, end;
    };
    // The third arc passes through zero: 600 - 3000 = -2400, and adding a full turn of 3600 gives
    // a sweep of 1200. Mirroring turns an angle a into -a and swaps the ends, so 300..2000 covers
    // the same stretch as 1600..3300.
    for (const Case& c : {Case{0, 900}, Case{300, 2000}, Case{3000, 600}}) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        MemHandle h = nullptr;
        MapObject* o = nullptr;
        ASSERT_TRUE(NewMapObject(&h, &o, kObjArc, 0));
        ObjPtr guard(h);
        o->u.arc.rect = {-1000, -400, 1000, 600};
        o->u.arc.start = c.start;
        o->u.arc.end = c.end;
        o->bounds = ArcObjComputeBounds(o);
        const IntRect oldBounds = o->bounds;

        ASSERT_EQ(XformObject(o, &t), 1);
        EXPECT_TRUE(o->u.arc.rect == (IntRect{-1000, -600, 1000, 400}));
        EXPECT_TRUE(Normalised(o->bounds));
        // Points along the new sweep, taken back, lie on the old sweep.
        const IntRect& e = o->u.arc.rect;
        const double cx = (e.x1 + e.x2) / 2.0, cy = (e.y1 + e.y2) / 2.0;
        const double ax = (e.x2 - e.x1) / 2.0, ay = (e.y2 - e.y1) / 2.0;
        int sweep = o->u.arc.end - o->u.arc.start;
        // A difference of zero or less means the arc passes through angle zero. A start of 2700
        // with an end of 0 gives -2700 + 3600 = 900.
        if (sweep <= 0) sweep += 3600;
        int oldSweep = c.end - c.start;
        if (oldSweep <= 0) oldSweep += 3600;
        EXPECT_EQ(sweep, oldSweep);
        // Samples the nine inner tenths and leaves out the ends. At the start, rounding could put
        // a point just before the old start, and the wrap below would then turn that small error
        // into nearly 3600.
        for (int k = 1; k < 10; ++k) {
            const double a = (o->u.arc.start + sweep * k / 10.0) * M_PI / 1800.0;
            IntPoint p{static_cast<std::int32_t>(std::lround(cx + ax * std::cos(a))),
                       static_cast<std::int32_t>(std::lround(cy + ay * std::sin(a)))};
            XformPointsBack(&t, &p, &p, 1);
            // The old ellipse's centre is (0, 100), semi-axes 1000 and 500.
            double deg = std::atan2((p.y - 100) / 500.0, p.x / 1000.0) * 1800.0 / M_PI;
            int off = static_cast<int>(std::lround(deg)) - c.start;
            // Brings the offset into 0..3599, since % keeps the sign of a negative value. With
            // start 3000 and an angle of -300 the offset is -3300, which becomes 300 and lies
            // within the sweep of 1200. Two tenths of a degree are allowed for rounding.
            off = ((off % 3600) + 3600) % 3600;
            EXPECT_LE(off, oldSweep + 2) << "sample " << k;
        }
        // The bounds are the mirrored old bounds.
        EXPECT_TRUE(o->bounds == (IntRect{oldBounds.x1, -oldBounds.y2, oldBounds.x2, -oldBounds.y1}));
    }
}

TEST(XformObject, RoundRectCornersScaleWithTheTransform) {
    CoordSysRec a, b;
    CSysInitPlain(&a);
    CSysInitPlain(&b);
    // The offset of 10 moves positions but not sizes. The left edge becomes 100 * 2 + 10 = 210,
    // while the corner width becomes 40 * 2 = 80; a corner treated as a point would give 90.
    CSysSetScaleOffset(&b, 2.0, 3.0, 10.0, 0.0);
    CoordTransform t;
    MakeTransform(&t, &a, &b);
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    ASSERT_TRUE(NewMapObject(&h, &o, kObjRoundRect, 0));
    ObjPtr guard(h);
    o->bounds = {100, 200, 500, 400};
    o->u.roundRect.cornerX = 40;
    o->u.roundRect.cornerY = 30;
    ASSERT_EQ(XformObject(o, &t), 1);
    EXPECT_EQ(o->u.roundRect.cornerX, 80);
    EXPECT_EQ(o->u.roundRect.cornerY, 90);
    EXPECT_TRUE(o->bounds == (IntRect{210, 600, 1010, 1200}));
}

TEST(XformObject, ToViewUsesTheDataToViewSlots) {
    const CoordSysRec table = LonLatRec();
    ProjParams p;
    CSysParamsDefault(&p);
    DatumLookup(104, &p.datum);
    CoordSysRec window;
    // 640 pixels over 8 degrees and 480 over 6 both give 80 pixels per degree, so the view is not
    // stretched.
    const IntRect device{0, 0, 640, 480};
    const DRect view{0, 48, 8, 54};
    CSysInitForView(&window, 1, &p, &device, &view);
    CoordTransform t;
    // The window is the first system and the table the second, so data to view runs against the
    // transform's first-to-second direction. Using the ordinary slots would take the nodes for
    // window coordinates.
    MakeTransform(&t, &window, &table);
    ObjPtr o(MakeKind(kObjPolyline));
    // Expected nodes are computed from a copy taken before the object moves. Both routes should
    // use the same point function, so they are compared exactly, with no tolerance.
    std::vector<IntPoint> want = SectionNodesOf(o.get(), 0);
    XformDataToViewPoints(&t, want.data(), want.data(), static_cast<std::uint32_t>(want.size()));
    ASSERT_EQ(XformObjectToView(o.get(), &t), 1);
    EXPECT_EQ(SectionNodesOf(o.get(), 0), want);
    for (const IntPoint& q : want) EXPECT_TRUE(RectContainsPoint(&o->bounds, &q));
}
