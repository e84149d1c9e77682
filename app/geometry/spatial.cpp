// Exact-integer spatial tests and the object predicates built on them.
#include "geometry/spatial.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/utils.h"
#include "geometry/collection.h"
#include "geometry/objwalk.h"

namespace {

bool SamePoint(const IntPoint* a, const IntPoint* b) {
    return a->x == b->x && a->y == b->y;
}

// A range test: it relies on the area kinds standing together in ObjectKind, from kObjRegion to
// kObjEllipse.
bool IsAreaKind(ObjectKind k) {
    return k >= kObjRegion && k <= kObjEllipse;
}

// Closed bounding boxes of two segments overlap.
bool SegmentBoxesOverlap(const IntPoint* p1, const IntPoint* p2, const IntPoint* q1, const IntPoint* q2) {
    return std::max(p1->x, p2->x) >= std::min(q1->x, q2->x) &&
           std::max(q1->x, q2->x) >= std::min(p1->x, p2->x) &&
           std::max(p1->y, p2->y) >= std::min(q1->y, q2->y) &&
           std::max(q1->y, q2->y) >= std::min(p1->y, p2->y);
}

IntPoint RoundedPoint(double x, double y) {
    return IntPoint{RoundToInt(x), RoundToInt(y)};
}

// The walks below follow one rule: a test runs per item, and the walk stops
// when a test gives the stop value. Any*: stop at the first pass; All*: stop
// at the first failure. A walk with nothing to visit answers false.
template <class Test>
struct WalkState {
    // Points at the caller's test, which has to live as long as the walk.
    Test* test;
    int stop;
    // The answer of the latest test. Its starting value of 0 is what makes an empty walk false.
    Flag16 result;
};

// Runs `test` over the nodes (or segments) until it gives `stop`.
template <class Test>
bool NodeWalk(const MapObject* o, Test& test, int stop) {
    WalkState<Test> st{&test, stop, 0};
    ObjForEachNode(
        o,
        [](const IntPoint* p, void* u) -> Flag16 {
            auto* s = static_cast<WalkState<Test>*>(u);
            s->result = (*s->test)(p) ? 1 : 0;
            // Returning 0 ends the walk, so the stored result is then the one that caused the
            // stop.
            return s->result != s->stop;
        },
        &st);
    // With stop 1 this is true when some node passed; with stop 0 it is true when the last node
    // visited passed, and hence all before it.
    return st.result != 0;
}

template <class Test>
bool SegmentWalk(const MapObject* o, Test& test, int stop) {
    WalkState<Test> st{&test, stop, 0};
    ObjForEachSegment(
        o,
        [](const IntPoint* a, const IntPoint* b, void* u) -> Flag16 {
            auto* s = static_cast<WalkState<Test>*>(u);
            s->result = (*s->test)(a, b) ? 1 : 0;
            return s->result != s->stop;
        },
        &st);
    return st.result != 0;
}

template <class Test>
bool AnyNode(const MapObject* o, Test test) {
    return NodeWalk(o, test, 1);
}
template <class Test>
bool AllNodes(const MapObject* o, Test test) {
    return NodeWalk(o, test, 0);
}
template <class Test>
bool AnySegment(const MapObject* o, Test test) {
    return SegmentWalk(o, test, 1);
}
template <class Test>
bool AllSegments(const MapObject* o, Test test) {
    return SegmentWalk(o, test, 0);
}

// First test that fails gives false; nothing to visit is no failure.
template <class Test>
bool NoNodeFails(const MapObject* o, Test test) {
    // A separate flag is needed because AnyNode answers false both for no failure and for no
    // nodes. The inner test stores and returns the failure in one step, which also stops the walk.
    // AllNodes differs in answering false for an object without nodes.
    bool failed = false;
    AnyNode(o, [&](const IntPoint* p) { return failed = !test(p); });
    return !failed;
}

template <class Test>
bool NoSegmentFails(const MapObject* o, Test test) {
    bool failed = false;
    AnySegment(o, [&](const IntPoint* a, const IntPoint* b) { return failed = !test(a, b); });
    return !failed;
}

// Crossing count of p over consecutive node pairs; a point on the boundary
// sets both flags and ends the count.
void CrossSegments(const IntPoint* p, const IntPoint* nodes, std::int32_t count, bool closeRing, int* inside,
                   bool* onBoundary) {
    // With closeRing the last node is joined back to the first. Without it the nodes must already
    // end where they began, or an edge would be absent from the count.
    std::int32_t last = closeRing ? count : count - 1;
    for (std::int32_t i = 0; i < last && !*onBoundary; ++i) {
        const IntPoint& a = nodes[i];
        const IntPoint& b = nodes[(i + 1) % count];
        // The count follows a ray from p toward larger x, so an edge wholly to its left cannot
        // matter. For p = (5,5) in the square 0..10, the right edge alone toggles the flag, giving
        // inside.
        if (std::max(a.x, b.x) < p->x) continue;
        std::int16_t code = 0;
        // The upper end of an edge is excluded so that a node shared by a rising pair of edges is
        // counted once and not twice.
        if (!EdgeCrossingTest(p, &a, &b, &code, 1)) continue;
        if (code == kEdgeOn) {
            *inside = 1;
            *onBoundary = true;
        } else if (code == kEdgeRight) {
            *inside ^= 1;
        }
    }
}

// Calls fn for every segment of every ring of a region.
template <class Fn>
bool AnyRegionSegment(const MapObject* region, Fn fn) {
    for (int s = 0; s < region->u.poly.sectionCount; ++s) {
        const IntPoint* n = ObjSectionNodes(region, s);
        std::int32_t count = ObjSections(region)[s].nodeCount;
        // Stored rings repeat their first node, so consecutive pairs cover the whole ring; a ring
        // of fewer than two nodes yields nothing.
        for (std::int32_t i = 1; i < count; ++i)
            if (fn(&n[i - 1], &n[i])) return true;
    }
    return false;
}

bool RegionUsable(const MapObject* r) {
    // The kind is checked before u.poly is read, because that member means something for
    // polygon-like objects alone.
    return r && r->kind == kObjRegion && r->data && r->u.poly.sectionCount > 0;
}

bool ObjRegionIntersects(const MapObject* r, const MapObject* x);
bool ObjBoxIntersects(const MapObject* a, const MapObject* b);
bool ObjLinesIntersect(const MapObject* a, const MapObject* b);
bool ObjWithinRegion(const MapObject* a, const MapObject* r);
bool ObjWithinLinear(const MapObject* a, const MapObject* l);

}  // namespace

void RectOfPoints(IntRect* out, const IntPoint* points, std::int32_t count) {
    // Kept in locals: stores through `out` could alias the points and would
    // be reloaded on every node.
    std::int32_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
    for (std::int32_t i = 0; i < count; ++i) {
        const IntPoint p = points[i];
        x1 = std::min(x1, p.x);
        y1 = std::min(y1, p.y);
        x2 = std::max(x2, p.x);
        y2 = std::max(y2, p.y);
    }
    // With no points the result is the same inverted rectangle that RectSetEmpty makes.
    RectSet(out, x1, y1, x2, y2);
}

Flag16 PointOnSegment(const IntPoint* p, const IntPoint* a, const IntPoint* b) {
    if (p->x < std::min(a->x, b->x) || p->x > std::max(a->x, b->x)) return 0;
    if (p->y < std::min(a->y, b->y) || p->y > std::max(a->y, b->y)) return 0;
    // p is already within the bounding box, and for a horizontal or vertical segment that box is
    // the segment itself.
    if (a->x == b->x || a->y == b->y) return 1;
    // End points are settled before the arithmetic, where products of large coordinates can round.
    if (SamePoint(p, a) || SamePoint(p, b)) return 1;
    // The line equation rearranged so that both sides can be compared without a division or
    // tolerance. For (0,0)-(10,5), the point (4,2) gives 20 on both sides and is on it; (4,3)
    // gives 20 against 30.
    double lhs = (static_cast<double>(b->y) - a->y) * p->x - static_cast<double>(b->y) * a->x +
                 static_cast<double>(a->y) * b->x;
    double rhs = (static_cast<double>(b->x) - a->x) * p->y;
    return lhs == rhs;
}

Flag16 SegmentIntersection(const IntPoint* p1, const IntPoint* p2, const IntPoint* q1, const IntPoint* q2,
                           IntPoint* out, std::int16_t* kindOut) {
    // Written to `kindOut` even when the answer is 0, so callers must look at the return value
    // before using it.
    std::int16_t kind = kSegCross;
    bool shared = false;
    IntPoint pts[2] = {};
    auto finish = [&](Flag16 met) -> Flag16 {
        if (kindOut) *kindOut = kind;
        if (out && met) {
            // Both points are copied on any contact. The second has meaning for kSegSame and
            // kSegOverlap; otherwise it is (0, 0).
            out[0] = pts[0];
            out[1] = pts[1];
        }
        return met;
    };
    if (SamePoint(p1, q1) || SamePoint(p1, q2)) {
        pts[0] = *p1;
        kind = kSegSharedEnd;
        shared = true;
    }
    if (SamePoint(p2, q2) || SamePoint(p2, q1)) {
        if (shared) {
            kind = kSegSame;
            pts[1] = *p2;
        } else {
            pts[0] = *p2;
            kind = kSegSharedEnd;
            shared = true;
        }
    }
    // A shared end with a zero-length segment is complete here, because there is no direction to
    // work with further down.
    if (shared && (kind == kSegSame || SamePoint(p1, p2) || SamePoint(q1, q2))) return finish(1);
    if (!SegmentBoxesOverlap(p1, p2, q1, q2)) return finish(0);

    double dx = static_cast<double>(p2->x) - p1->x, dy = static_cast<double>(p2->y) - p1->y;
    double ex = static_cast<double>(q2->x) - q1->x, ey = static_cast<double>(q2->y) - q1->y;
    double v = static_cast<double>(q1->x) - p1->x, w = static_cast<double>(q1->y) - p1->y;
    double t = dx * ey - dy * ex;
    // Coordinates are whole numbers, so the true cross product is either 0 or at least 1 in size;
    // 0.5 parts parallel from crossing lines.
    if (std::fabs(t) > 0.5) {
        // Lines that are not parallel meet once, so the shared end is the whole contact.
        if (shared) return finish(1);
        // Position along the first segment. For (0,0)-(10,0) and (5,-5)-(5,5), t is 100 and s is
        // 0.5, which gives (5, 0).
        double s = (v * ey - w * ex) / t;
        double A = p1->x + dx * s, B = p1->y + dy * s;
        double xlo = std::max(std::min(p1->x, p2->x), std::min(q1->x, q2->x));
        double xhi = std::min(std::max(p1->x, p2->x), std::max(q1->x, q2->x));
        double ylo = std::max(std::min(p1->y, p2->y), std::min(q1->y, q2->y));
        double yhi = std::min(std::max(p1->y, p2->y), std::max(q1->y, q2->y));
        // The meeting point is held against the box common to both segments, widened by half a
        // unit, so a near miss that would round onto the segments still counts as contact.
        if (A < xlo - 0.5 || A > xhi + 0.5 || B < ylo - 0.5 || B > yhi + 0.5) return finish(0);
        pts[0] = RoundedPoint(A, B);
        kind = kSegCross;
        return finish(1);
    }
    // Parallel so far; a nonzero cross product of the offset with the first direction means two
    // separate lines. With a shared end they are known to be on one line.
    if (!shared && std::fabs(w * dx - v * dy) > 0.5) return finish(0);

    // A degenerate second segment on the first one's line meets it only where it lies.
    if (ex == 0 && ey == 0) {
        if (!PointOnSegment(q1, p1, p2)) return finish(0);
        if (!shared) pts[0] = *q1;
        return finish(1);
    }
    double s1, s2, L;
    // Places p1 and p2 along the second segment, 0 at q1 and 1 at q2. The longer axis is used as
    // divisor; it cannot be 0, since a zero-length second segment has returned above.
    if (std::fabs(ey) < std::fabs(ex)) {
        s1 = (p1->x - static_cast<double>(q1->x)) / ex;
        s2 = (p2->x - static_cast<double>(q1->x)) / ex;
        L = ex;
    } else {
        s1 = (p1->y - static_cast<double>(q1->y)) / ey;
        s2 = (p2->y - static_cast<double>(q1->y)) / ey;
        L = ey;
    }
    // Half a coordinate unit expressed in that parameter: for a length of 100 it is 0.005.
    double tol = 0.5 / std::fabs(L);
    double lo = s2 <= s1 ? s2 : s1, hi = s2 <= s1 ? s1 : s2;
    if (hi < -tol || lo > 1 + tol) return finish(0);
    auto clamp = [](double x) { return std::clamp(x, 0.0, 1.0); };
    double a, b;
    // Picks the two ends of the common stretch, a for the first point written. For (0,0)-(10,0)
    // against (5,0)-(20,0), s1 is -1/3 and s2 is 1/3, so lo < 0 applies: a = 0 and b = 1/3, which
    // are the points (5,0) and (10,0).
    if (s1 > 0 && s1 < 1) {
        a = s1;
        b = clamp(s2);
    } else if (lo < 0) {
        a = 0;
        b = clamp(hi);
    } else if (s2 > 0 && s2 < 1) {
        a = s2;
        b = clamp(s1);
    } else {
        bool s1End = std::fabs(s1) < tol || std::fabs(s1 - 1) < tol;
        bool s2End = std::fabs(s2) < tol || std::fabs(s2 - 1) < tol;
        if (s1End || !s2End) {
            a = clamp(s1);
            b = clamp(s2);
        } else {
            a = clamp(s2);
            b = clamp(s1);
        }
    }
    // A stretch shorter than the tolerance is a touch at one point. A shared end keeps its kind
    // and its exact coordinates.
    if (std::fabs(a - b) < tol) {
        if (!shared) pts[0] = RoundedPoint(q1->x + ex * a, q1->y + ey * a);
        return finish(1);
    }
    // A real overlap replaces a shared end found earlier, in both point and kind.
    pts[0] = RoundedPoint(q1->x + ex * a, q1->y + ey * a);
    pts[1] = RoundedPoint(q1->x + ex * b, q1->y + ey * b);
    kind = kSegOverlap;
    return finish(1);
}

// Yes-or-no variant that reports no point. Contacts at end points are settled by exact
// comparisons, and what remains is decided by line equations without the half-unit margin of
// SegmentIntersection.
Flag16 SegmentsCross(const IntPoint* p1, const IntPoint* p2, const IntPoint* q1, const IntPoint* q2) {
    if (!SegmentBoxesOverlap(p1, p2, q1, q2)) return 0;
    if (SamePoint(p1, q1) || SamePoint(p1, q2) || SamePoint(p2, q1) || SamePoint(p2, q2)) return 1;
    if (PointOnSegment(p1, q1, q2) || PointOnSegment(p2, q1, q2) || PointOnSegment(q1, p1, p2) ||
        PointOnSegment(q2, p1, p2))
        return 1;
    auto slope = [](const IntPoint* a, const IntPoint* b) {
        // Divides by the x difference, so vertical segments must be handled before slope or
        // intercept is used.
        return (static_cast<double>(b->y) - a->y) / (static_cast<double>(b->x) - a->x);
    };
    auto intercept = [](const IntPoint* a, const IntPoint* b) {
        return (static_cast<double>(b->y) * a->x - static_cast<double>(a->y) * b->x) /
               (static_cast<double>(a->x) - b->x);
    };
    bool pVertical = p1->x == p2->x, qVertical = q1->x == q2->x;
    if (pVertical) {
        if (qVertical) return q1->x == p1->x;
        // Height of the other line at the vertical's x. The box test has already shown that this x
        // lies within the other segment's range.
        double y = p1->x * slope(q1, q2) + intercept(q1, q2);
        return std::min(p1->y, p2->y) <= y && y <= std::max(p1->y, p2->y);
    }
    if (qVertical) {
        double y = q1->x * slope(p1, p2) + intercept(p1, p2);
        return std::min(q1->y, q2->y) <= y && y <= std::max(q1->y, q2->y);
    }
    double mp = slope(p1, p2), mq = slope(q1, q2);
    double bp = intercept(p1, p2), bq = intercept(q1, q2);
    // Equal slopes would divide by zero below; such lines meet only if their intercepts agree as
    // well.
    if (mp == mq) return bp == bq;
    // For (0,0)-(10,10) and (0,10)-(10,0) the slopes are 1 and -1 and the intercepts 0 and 10, so
    // x = 5. Neither segment is vertical, so checking x against the common range is enough.
    double x = (bq - bp) / (mp - mq);
    double xlo = std::max(std::min(p1->x, p2->x), std::min(q1->x, q2->x));
    double xhi = std::min(std::max(p1->x, p2->x), std::max(q1->x, q2->x));
    return xlo <= x && x <= xhi;
}

Flag16 SegmentOnSegment(const IntPoint* a, const IntPoint* b, const IntPoint* c, const IntPoint* d) {
    // A segment is convex, so having both ends of ab on cd puts everything between them there too.
    return PointOnSegment(a, c, d) && PointOnSegment(b, c, d);
}

Flag16 EdgeCrossingTest(const IntPoint* p, const IntPoint* a, const IntPoint* b, std::int16_t* code,
                        int upperEndExcluded) {
    std::int32_t ylo = std::min(a->y, b->y), yhi = std::max(a->y, b->y);
    // On a 0 answer `code` is left as the caller set it.
    if (p->y < ylo || p->y > yhi) return 0;
    if (SamePoint(p, a) || SamePoint(p, b)) {
        *code = kEdgeOn;
        return 1;
    }
    std::int32_t xlo = std::min(a->x, b->x), xhi = std::max(a->x, b->x);
    // Excludes the end with the larger y. For p = (3,5) and a node at (10,5) between (10,0) and
    // (10,10), the lower edge is skipped and the upper one counted. Horizontal edges never count
    // as a crossing, but a point on one is reported as kEdgeOn.
    if (upperEndExcluded && p->y == yhi) {
        if (a->y != b->y) return 0;
        if (xlo <= p->x && p->x <= xhi) {
            *code = kEdgeOn;
            return 1;
        }
        return 0;
    }
    // The edge lies to the right of p along its whole length, so no arithmetic is needed. Without
    // upperEndExcluded, points outside the edge's box get no answer.
    if (p->x < xlo) {
        if (!upperEndExcluded) return 0;
        *code = kEdgeRight;
        return 1;
    }
    if (p->x > xhi) {
        if (!upperEndExcluded) return 0;
        *code = kEdgeLeft;
        return 1;
    }
    // Inside the box of a vertical or horizontal edge means on the edge.
    if (a->x == b->x || a->y == b->y) {
        *code = kEdgeOn;
        return 1;
    }
    // Ordering the ends by y makes the sign of c independent of the direction in which the ring
    // runs.
    const IntPoint* lo = a->y < b->y ? a : b;
    const IntPoint* hi = a->y < b->y ? b : a;
    double c = (static_cast<double>(p->y) - lo->y) * (static_cast<double>(hi->x) - lo->x) -
               (static_cast<double>(p->x) - lo->x) * (static_cast<double>(hi->y) - lo->y);
    // c is built from whole numbers, so anything below 0.9 stands for 0. From (0,0) to (10,10),
    // the point (2,5) gives 30: positive, with the edge to its right.
    if (std::fabs(c) < 0.9)
        *code = kEdgeOn;
    else
        *code = c > 0 ? kEdgeRight : kEdgeLeft;
    return 1;
}

Flag16 PointInPointRing(const IntPoint* p, const IntPoint* points, std::int32_t count) {
    if (!points || count < 1) return 0;
    int inside = 0;
    bool on = false;
    // The closing edge is supplied, so the first node need not be repeated; if it is, the extra
    // zero-length edge adds no crossing. Points on the boundary count as inside.
    CrossSegments(p, points, count, true, &inside, &on);
    return inside;
}

// `count` applies to both rings, and closing edges are included. Touching counts as crossing,
// while a ring lying wholly within the other gives 0.
Flag16 RingEdgesCross(const IntPoint* a, const IntPoint* b, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        const IntPoint* a1 = &a[i];
        const IntPoint* a2 = &a[(i + 1) % count];
        for (std::int32_t j = 0; j < count; ++j) {
            std::int16_t kind = 0;
            if (SegmentIntersection(a1, a2, &b[j], &b[(j + 1) % count], nullptr, &kind)) return 1;
        }
    }
    return 0;
}

Flag16 QuadsOverlap(const IntPoint a[4], const IntPoint b[4], int boundsOnly) {
    IntRect ra, rb;
    RectOfPoints(&ra, a, 4);
    RectOfPoints(&rb, b, 4);
    if (!RectsOverlap(&ra, &rb)) return 0;
    if (boundsOnly) return 1;
    // Without crossing edges, one quad is either apart from the other or wholly inside it, so
    // testing a single corner each way settles the matter.
    return RingEdgesCross(a, b, 4) || PointInPointRing(&a[0], b, 4) || PointInPointRing(&b[0], a, 4);
}

Flag16 ObjRegionContainsPoint(const IntPoint* p, const MapObject* region) {
    if (!region || region->kind != kObjRegion || !region->data) return 0;
    int inside = 0;
    bool on = false;
    // The inside flag carries on across the rings, so a hole undoes its outer ring: inside both,
    // it goes to 1 and back to 0. A boundary hit on any ring ends the loop with inside set.
    for (int s = 0; s < region->u.poly.sectionCount && !on; ++s) {
        const IntPoint* nodes = ObjSectionNodes(region, s);
        std::int32_t n = ObjSections(region)[s].nodeCount;
        if (n >= 2) CrossSegments(p, nodes, n, false, &inside, &on);
    }
    return inside;
}

// Looks at this ring alone: a hole stored in another section is not taken into account.
Flag16 SectionContainsPoint(const IntPoint* p, const SectionRec* section) {
    if (!RectContainsPoint(&section->bounds, p)) return 0;
    if (section->nodeCount < 2) return 0;
    int inside = 0;
    bool on = false;
    CrossSegments(p, SectionNodes(section), section->nodeCount, false, &inside, &on);
    return inside;
}

Flag16 ObjHasPoint(const IntPoint* p, const MapObject* o) {
    // Besides being cheap, this bounds test is the entire answer for the kinds in the default
    // case.
    if (!o || o->kind == kObjNone || !RectContainsPoint(&o->bounds, p)) return 0;
    switch (o->kind) {
        case kObjLine: {
            IntPoint a{o->u.line.x1, o->u.line.y1}, b{o->u.line.x2, o->u.line.y2};
            return PointOnSegment(p, &a, &b);
        }
        case kObjArc:
        case kObjPolyline:
            return AnySegment(o,
                              [p](const IntPoint* a, const IntPoint* b) { return PointOnSegment(p, a, b); });
        case kObjRegion:
            return ObjRegionContainsPoint(p, o);
        case kObjEllipse:
            return EllipseContainsPoint(p, o);
        case kObjMultipoint:
            return AnyNode(o, [p](const IntPoint* n) { return SamePoint(n, p); });
        case kObjCollection: {
            // The parts are tried in turn and one hit is enough; the polyline and multipoint go
            // back through ObjHasPoint and its bounds check.
            if (const MapObject* r = ObjCollPart(o, kObjRegion)) {
                if (ObjRegionContainsPoint(p, r)) return 1;
            }
            if (const MapObject* l = ObjCollPart(o, kObjPolyline)) {
                if (ObjHasPoint(p, l)) return 1;
            }
            if (const MapObject* m = ObjCollPart(o, kObjMultipoint)) {
                if (ObjHasPoint(p, m)) return 1;
            }
            return 0;
        }
        default:
            // The bounds stand for the object here, so the cut-off corners of a rounded rectangle
            // count as part of it.
            return 1;
    }
}

Flag16 SegmentCrossesRect(const IntPoint* a, const IntPoint* b, const IntRect* r) {
    IntRect box;
    RectFromPoints(&box, a, b);
    if (!RectsOverlap(&box, r)) return 0;
    if (RectContainsPoint(r, a) || RectContainsPoint(r, b)) return 1;
    // The first corner is repeated so that the four edges are consecutive pairs. With both ends
    // outside, a segment passing through the rectangle must cross one of them.
    IntPoint c[5] = {{r->x1, r->y1}, {r->x2, r->y1}, {r->x2, r->y2}, {r->x1, r->y2}, {r->x1, r->y1}};
    for (int i = 0; i < 4; ++i)
        if (SegmentsCross(a, b, &c[i], &c[i + 1])) return 1;
    return 0;
}

// Cuts ab wherever it meets a region edge, sorts the cuts along ab and tests the middle of each
// piece, since inside and outside can change only at a cut. For (1,5)-(9,5) in a square 0..10 with
// a hole 4..6, the cuts are 1, 4, 6, 9 and the midpoints 2, 5, 7; 5 lies in the hole, so the
// answer is 0.
Flag16 SegmentWithinRegion(const IntPoint* a, const IntPoint* b, const MapObject* region) {
    if (!RegionUsable(region)) return 0;
    // The x of a vertical segment is constant and could not order the cuts, so y is used there.
    bool byY = a->x == b->x;
    auto key = [byY](const IntPoint& p) { return byY ? p.y : p.x; };
    // The point list grows by one point per contact; it is plain heap so that a
    // failed allocation needs no report to be cleared.
    std::int32_t count = 0, room = 8;
    auto* list = static_cast<IntPoint*>(std::malloc(sizeof(IntPoint) * room));
    if (!list) return 0;
    bool failed = false;
    auto insert = [&](const IntPoint& p) {
        std::int32_t at = 0;
        while (at < count && key(list[at]) < key(p)) ++at;
        // Region edges that meet at a node report the same cut, which is kept once.
        if (at < count && key(list[at]) == key(p)) return;
        if (count == room) {
            room *= 2;
            // Held apart from `list`, because the old block remains allocated when realloc fails
            // and is still freed at the end.
            auto* grown = static_cast<IntPoint*>(std::realloc(list, sizeof(IntPoint) * room));
            if (!grown) {
                failed = true;
                return;
            }
            list = grown;
        }
        for (std::int32_t i = count; i > at; --i) list[i] = list[i - 1];
        list[at] = p;
        ++count;
    };
    insert(*a);
    insert(*b);
    bool isEdge = AnyRegionSegment(region, [&](const IntPoint* e1, const IntPoint* e2) {
        IntPoint pts[2];
        std::int16_t kind = 0;
        if (!SegmentIntersection(a, b, e1, e2, pts, &kind)) return false;
        // ab is itself an edge of the region, and the boundary counts as inside, so no midpoints
        // are needed.
        if (kind == kSegSame) return true;
        insert(pts[0]);
        // Returning true stops the walk over the edges once memory has run out.
        return failed;
    });
    Flag16 answer = 1;
    // Must be tested before isEdge, because a failed allocation also makes AnyRegionSegment return
    // true.
    if (failed) {
        answer = 0;
    } else if (!isEdge) {
        for (std::int32_t i = 1; i < count; ++i) {
            IntPoint m;
            PointMidpoint(&list[i - 1], &list[i], &m);
            if (!ObjRegionContainsPoint(&m, region)) {
                answer = 0;
                break;
            }
        }
    }
    std::free(list);
    return answer;
}

// All of ab has to lie on one segment of the object; a stretch covered by two segments together
// does not qualify.
Flag16 SegmentOnObjSegments(const IntPoint* a, const IntPoint* b, const MapObject* o) {
    return AnySegment(o,
                      [a, b](const IntPoint* c, const IntPoint* d) { return SegmentOnSegment(a, b, c, d); });
}

Flag16 ObjBoundsOverlap(const MapObject* a, const MapObject* b) {
    return RectsOverlap(&a->bounds, &b->bounds);
}

Flag16 ObjBoundsInside(const MapObject* a, const MapObject* b) {
    return RectIsInside(&a->bounds, &b->bounds);
}

namespace {

bool ObjRegionIntersects(const MapObject* r, const MapObject* x) {
    // Accepts the region on either side; only the local pointers are exchanged.
    if (r->kind != kObjRegion) std::swap(r, x);
    if (!RegionUsable(r)) return false;
    if (AnyNode(x, [r](const IntPoint* p) { return ObjRegionContainsPoint(p, r) != 0; })) return true;
    bool meets = AnySegment(x, [r](const IntPoint* a, const IntPoint* b) {
        return AnyRegionSegment(r, [a, b](const IntPoint* e1, const IntPoint* e2) {
            std::int16_t kind = 0;
            return SegmentIntersection(a, b, e1, e2, nullptr, &kind) != 0;
        });
    });
    if (meets) return true;
    // No node of x is in the region and no edges meet, so the one contact left is the region, or
    // one of its rings, lying inside x. That takes an x with an area.
    if (!IsAreaKind(x->kind)) return false;
    for (int s = 0; s < r->u.poly.sectionCount; ++s) {
        if (ObjSections(r)[s].nodeCount < 1) continue;
        // One node stands for the ring: as no edges meet, the ring is entirely inside x or
        // entirely outside.
        if (ObjCoversPoint(ObjSectionNodes(r, s), x)) return true;
    }
    return false;
}

bool ObjBoxIntersects(const MapObject* a, const MapObject* b) {
    const MapObject* box = ObjIsBoxKind(a) ? a : b;
    const MapObject* other = box == a ? b : a;
    // Relies on the caller having found that the bounds overlap, as ObjIntersects does; for two
    // boxes that is the whole test.
    if (ObjIsBoxKind(other)) return true;
    const IntRect* r = &box->bounds;
    if (AnyNode(other, [r](const IntPoint* p) { return RectContainsPoint(r, p) != 0; })) return true;
    // Catches segments that pass through the box with both ends outside.
    return AnySegment(other,
                      [r](const IntPoint* p, const IntPoint* q) { return SegmentCrossesRect(p, q, r) != 0; });
}

bool ObjLinesIntersect(const MapObject* a, const MapObject* b) {
    return AnySegment(b, [a](const IntPoint* q1, const IntPoint* q2) {
        return AnySegment(a, [q1, q2](const IntPoint* p1, const IntPoint* p2) {
            return SegmentsCross(p1, p2, q1, q2) != 0;
        });
    });
}

bool ObjWithinRegion(const MapObject* a, const MapObject* r) {
    if (!RegionUsable(r)) return false;
    // The cheaper node test comes first and spares most outside objects the per-segment work.
    if (!NoNodeFails(a, [r](const IntPoint* p) { return ObjRegionContainsPoint(p, r) != 0; })) return false;
    if (a->kind == kObjPoint) return true;
    if (!NoSegmentFails(
            a, [r](const IntPoint* p, const IntPoint* q) { return SegmentWithinRegion(p, q, r) != 0; }))
        return false;
    if (IsAreaKind(a->kind)) {
        // A hole of the container that the object covers leaves part of the object outside.
        int sections = r->u.poly.sectionCount;
        // An outer ring is followed directly by its holes, holeCount of them. The nodes and edges
        // of the object can all be inside the container while its area surrounds a hole, so hole
        // nodes are tested against the object.
        for (int s = 0; s < sections; ++s) {
            int holes = ObjSections(r)[s].holeCount;
            for (int h = 1; h <= holes && s + h < sections; ++h) {
                const IntPoint* n = ObjSectionNodes(r, s + h);
                std::int32_t count = ObjSections(r)[s + h].nodeCount;
                for (std::int32_t i = 0; i < count; ++i)
                    if (ObjCoversPoint(&n[i], a)) return false;
            }
            // Steps over the holes just handled: with two holes at s = 0, s becomes 2 and the loop
            // goes on to the next outer ring at 3.
            s += holes;
        }
    }
    return true;
}

bool ObjWithinLinear(const MapObject* a, const MapObject* l) {
    if (IsAreaKind(a->kind)) return false;
    if (a->kind == kObjPoint) {
        if (l->kind == kObjPoint) return true;
        IntPoint p{a->u.point.x, a->u.point.y};
        return AnySegment(
            l, [&p](const IntPoint* c, const IntPoint* d) { return PointOnSegment(&p, c, d) != 0; });
    }
    // Each segment of `a` may lie on a different segment of `l`. An object without segments gives
    // false.
    return AllSegments(
        a, [l](const IntPoint* p, const IntPoint* q) { return SegmentOnObjSegments(p, q, l) != 0; });
}

}  // namespace

Flag16 ObjIntersects(const MapObject* a, const MapObject* b) {
    if (!a || !b || a->kind == kObjNone || b->kind == kObjNone) return 0;
    // Not just a shortcut: ObjBoxIntersects depends on it.
    if (!ObjBoundsOverlap(a, b)) return 0;
    // The order of the cases matters. Points, multipoints and collections are dealt with first, so
    // the area and line helpers at the end do not meet them.
    if (a->kind == kObjPoint) {
        IntPoint p{a->u.point.x, a->u.point.y};
        return ObjHasPoint(&p, b);
    }
    if (b->kind == kObjPoint) {
        IntPoint p{b->u.point.x, b->u.point.y};
        return ObjHasPoint(&p, a);
    }
    if (a->kind == kObjMultipoint || b->kind == kObjMultipoint) {
        const MapObject* m = a->kind == kObjMultipoint ? a : b;
        const MapObject* x = m == a ? b : a;
        return AnyNode(m, [x](const IntPoint* p) { return ObjHasPoint(p, x) != 0; });
    }
    if (a->kind == kObjCollection || b->kind == kObjCollection) {
        const MapObject* c = a->kind == kObjCollection ? a : b;
        const MapObject* x = c == a ? b : a;
        if (const MapObject* r = ObjCollPart(c, kObjRegion)) {
            if (ObjRegionIntersects(r, x)) return 1;
        }
        if (const MapObject* l = ObjCollPart(c, kObjPolyline)) {
            // Goes through the full dispatch again, so if x is a collection as well, it is split
            // into its parts there.
            if (ObjIntersects(x, l)) return 1;
        }
        if (const MapObject* m = ObjCollPart(c, kObjMultipoint)) {
            if (ObjIntersects(x, m)) return 1;
        }
        return 0;
    }
    if (IsAreaKind(a->kind) || IsAreaKind(b->kind)) {
        // Ellipses are taken before regions, so a pair of the two goes to the ellipse test.
        if (a->kind == kObjEllipse || b->kind == kObjEllipse) return ObjEllipseIntersects(a, b);
        if (a->kind == kObjRegion || b->kind == kObjRegion) return ObjRegionIntersects(a, b);
        return ObjBoxIntersects(a, b);
    }
    return ObjLinesIntersect(a, b);
}

// The relation has a direction: `a` must lie within `b`.
Flag16 ObjEntirelyWithin(const MapObject* a, const MapObject* b) {
    if (!a || !b || a->kind == kObjNone || b->kind == kObjNone) return 0;
    // A necessary condition for any kind, and for text and rectangles as containers already the
    // full answer below.
    if (!ObjBoundsInside(a, b)) return 0;
    if (a->kind == kObjPoint) {
        IntPoint p{a->u.point.x, a->u.point.y};
        return ObjHasPoint(&p, b);
    }
    if (a->kind == kObjMultipoint)
        return AllNodes(a, [b](const IntPoint* p) { return ObjHasPoint(p, b) != 0; });
    if (a->kind == kObjCollection) {
        // Each part the collection has must be within `b`; a part it lacks is passed over.
        for (ObjectKind k : {kObjRegion, kObjPolyline, kObjMultipoint}) {
            if (const MapObject* part = ObjCollPart(a, k)) {
                if (!ObjEntirelyWithin(part, b)) return 0;
            }
        }
        return 1;
    }
    switch (b->kind) {
        case kObjRegion:
            return ObjWithinRegion(a, b);
        case kObjText:
        case kObjRect:
        case kObjRoundRect:
            return 1;
        case kObjEllipse:
            return ObjWithinEllipse(a, b);
        case kObjCollection: {
            const MapObject* r = ObjCollPart(b, kObjRegion);
            const MapObject* l = ObjCollPart(b, kObjPolyline);
            if (a->kind == kObjPolyline) {
                // Segments may be divided between the parts, some inside the region and others
                // along the polyline, but one segment must fit in a single part.
                return AllSegments(a, [r, l](const IntPoint* p, const IntPoint* q) {
                    if (r && SegmentWithinRegion(p, q, r)) return true;
                    return l && SegmentOnObjSegments(p, q, l);
                });
            }
            if (r && ObjWithinRegion(a, r)) return 1;
            if (l) return ObjWithinLinear(a, l);
            return 0;
        }
        case kObjPoint:
        case kObjMultipoint:
            // Here `a` is no point, multipoint or collection, and what remains cannot lie within
            // separate points.
            return 0;
        default:
            return ObjWithinLinear(a, b);
    }
}

Flag16 EllipseContainsPoint(const IntPoint* p, const MapObject* o) {
    return EllipseRectContainsPoint(p, &o->bounds);
}

Flag16 EllipseRectContainsPoint(const IntPoint* p, const IntRect* rect) {
    const IntRect& r = *rect;
    double a = (static_cast<double>(r.x2) - r.x1) / 2.0, b = (static_cast<double>(r.y2) - r.y1) / 2.0;
    // An ellipse without width or height contains no point; the return also keeps the divisions
    // below from dividing by zero.
    if (a == 0.0 || b == 0.0) return 0;
    double dx = p->x - (static_cast<double>(r.x1) + r.x2) / 2.0;
    double dy = p->y - (static_cast<double>(r.y1) + r.y2) / 2.0;
    // Points on the curve count as inside. In the rectangle {0, 0, 20, 10}, (16,8) gives 0.36 +
    // 0.36 = 0.72 and is in; (19,9) gives 0.64 + 0.81 = 1.45 and is out.
    return dy * dy / (b * b) + dx * dx / (a * a) <= 1.0;
}

// Asks whether the area of an object covers the point. Unlike ObjHasPoint, it answers 0 for lines
// and points, and looks at the region part alone in a collection.
Flag16 ObjCoversPoint(const IntPoint* p, const MapObject* o) {
    if (o->kind == kObjCollection) {
        const MapObject* r = ObjCollPart(o, kObjRegion);
        if (!r || !RectContainsPoint(&r->bounds, p)) return 0;
        return ObjRegionContainsPoint(p, r);
    }
    if (o->kind < kObjRegion || o->kind > kObjEllipse) return 0;
    if (!RectContainsPoint(&o->bounds, p)) return 0;
    switch (o->kind) {
        case kObjRegion:
            return ObjRegionContainsPoint(p, o);
        case kObjEllipse:
            return EllipseContainsPoint(p, o);
        default:
            // The remaining area kinds fill their bounds, which were checked above.
            return 1;
    }
}
