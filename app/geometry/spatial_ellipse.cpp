// Analytic tests of ellipses: a segment against the line-ellipse equation, two
// ellipses by the sign of a quartic along quarter arcs in Bernstein form.
#include <algorithm>
#include <cmath>

#include "core/utils.h"
#include "geometry/objwalk.h"
#include "geometry/spatial.h"

namespace {

struct Ellipse {
    double cx, cy, rx, ry;
};

// The first coordinate is widened to double before each sum or difference, so bounds near the ends
// of the 32-bit range cannot overflow. Bounds from 0 to 5 give a centre and a semi-axis of 2.5.
Ellipse EllipseOf(const IntRect& r) {
    return Ellipse{(static_cast<double>(r.x1) + r.x2) / 2, (static_cast<double>(r.y1) + r.y2) / 2,
                   (static_cast<double>(r.x2) - r.x1) / 2, (static_cast<double>(r.y2) - r.y1) / 2};
}

bool InRange(std::int32_t v, std::int32_t a, std::int32_t b) {
    return std::min(a, b) <= v && v <= std::max(a, b);
}

struct NodeTest {
    const MapObject* ellipse;
    bool all;  // every node inside (else: some node inside)
    bool result;
    bool visited;
};

// Returns nonzero while the answer is still open: with `all` as long as nodes are inside,
// otherwise as long as they are outside. The result of the last node seen is therefore the answer
// for the object.
Flag16 NodeInEllipse(const IntPoint* p, void* u) {
    auto* t = static_cast<NodeTest*>(u);
    t->visited = true;
    t->result = EllipseContainsPoint(p, t->ellipse) != 0;
    return t->all ? t->result : !t->result;
}

bool NodesInEllipse(const MapObject* o, const MapObject* e, bool all) {
    NodeTest t{e, all, false, false};
    ObjForEachNode(o, NodeInEllipse, &t);
    // Without `visited`, an object that has no nodes could not be told from one whose nodes
    // failed; it yields false in both modes.
    return t.visited && t.result;
}

struct SegmentTest {
    const MapObject* ellipse;
    bool hit;
};

Flag16 SegmentHitsEllipse(const IntPoint* a, const IntPoint* b, void* u) {
    auto* t = static_cast<SegmentTest*>(u);
    t->hit = SegmentMeetsEllipse(a, b, t->ellipse) != 0;
    return !t->hit;
}

}  // namespace

Flag16 SegmentMeetsEllipse(const IntPoint* p, const IntPoint* q, const MapObject* e) {
    return SegmentMeetsEllipseRect(p, q, &e->bounds);
}

// Tests the outline only, so a segment wholly inside gives 0 and callers must test containment
// separately. For bounds 0,0 to 10,10 and the segment (5,5)-(20,5), F is 125, G is 25 and H is
// 15625; the crossings are x = 10 and x = 0, and 10 lies on the segment.
Flag16 SegmentMeetsEllipseRect(const IntPoint* p, const IntPoint* q, const IntRect* bounds) {
    Ellipse el = EllipseOf(*bounds);
    if (el.rx == 0 || el.ry == 0) return 0;
    if (p->x == q->x) {
        double dx = p->x - el.cx;
        double s = el.rx * el.rx - dx * dx;
        // A vertical line that only touches the side of the ellipse is no hit, while a sloping
        // tangent (H of zero) goes on to the range test below.
        if (s <= 0) return 0;
        double d = std::sqrt(s) * el.ry / el.rx;
        return InRange(RoundToInt(el.cy + d), p->y, q->y) || InRange(RoundToInt(el.cy - d), p->y, q->y);
    }
    // Putting y = m*x + k into the ellipse equation gives a quadratic with the roots (F ± sqrt(H))
    // / G. The slope is finite here because vertical segments have already returned.
    double px = p->x, py = p->y, qx = q->x, qy = q->y;
    double m = (py - qy) / (px - qx);
    double k = (py * qx - qy * px) / (qx - px);
    double k1 = k - el.cy, R = el.ry * el.ry, rx2 = el.rx * el.rx;
    double F = R * el.cx - m * k1 * rx2;
    double G = m * m * rx2 + R;
    double H = F * F - (R * el.cx * el.cx + k1 * k1 * rx2 - R * rx2) * G;
    if (H < 0) return 0;
    double root = std::sqrt(H);
    return InRange(RoundToInt((F + root) / G), p->x, q->x) || InRange(RoundToInt((F - root) / G), p->x, q->x);
}

// Looks for a root on [0,1]. The curve stays within the range of its coefficients, so five of one
// sign rule a root out, and ends of opposite sign prove one. Otherwise the interval is halved:
// {1,-1,-1,-1,1} has the midpoint -0.75, so its left half changes sign.
Flag16 BernsteinHasRoot(const double c[5], int depth) {
    constexpr double eps = 1e-10;
    if (c[0] > eps && c[1] > 0 && c[2] > 0 && c[3] > 0 && c[4] > eps) return 0;
    if (c[0] < -eps && c[1] < 0 && c[2] < 0 && c[3] < 0 && c[4] < -eps) return 0;
    if (c[0] >= -eps && c[4] <= eps) return 1;
    if (c[0] <= eps && c[4] >= -eps) return 1;
    // Eleven halvings leave 1/2048 of the arc; a piece still undecided counts as a root, so near
    // contact is reported as contact.
    if (depth >= 11) return 1;
    double m = (c[0] + 4 * c[1] + 6 * c[2] + 4 * c[3] + c[4]) / 16;
    double left[5] = {c[0], (c[0] + c[1]) / 2, (c[0] + 2 * c[1] + c[2]) / 4,
                      (c[0] + 3 * c[1] + 3 * c[2] + c[3]) / 8, m};
    double right[5] = {m, (c[1] + 3 * c[2] + 3 * c[3] + c[4]) / 8, (c[2] + 2 * c[3] + c[4]) / 4,
                       (c[3] + c[4]) / 2, c[4]};
    return BernsteinHasRoot(left, depth + 1) || BernsteinHasRoot(right, depth + 1);
}

// The quarter arc from (a,0) to (0,b) is a rational quadratic with middle weight sqrt(0.5). Put
// into the equation of the ellipse with semi-axes c, d and centre (e,f), it gives a quartic that
// is negative inside that ellipse and zero on it. For unit circles with e = 1 and f = 0, the end
// coefficients are -1 and 1, so they cross.
Flag16 EllipseArcQuartic(double a, double b, double c, double d, double e, double f) {
    const double w = std::sqrt(0.5);
    double hx = (a - e) / c, hy = (b - f) / d, p = e / c, q = f / d;
    double k[5] = {hx * hx + q * q - 1, w * (hx * hx - q * hy - 1),
                   (hx * hx + hy * hy - p * hx - q * hy - 2) / 3, w * (hy * hy - p * hx - 1),
                   p * p + hy * hy - 1};
    return BernsteinHasRoot(k, 0);
}

Flag16 EllipsesCross(const MapObject* e1, const MapObject* e2) {
    return EllipseRectsCross(&e1->bounds, &e2->bounds);
}

Flag16 EllipseRectsCross(const IntRect* r1, const IntRect* r2) {
    Ellipse a = EllipseOf(*r1), b = EllipseOf(*r2);
    // The arcs run on the ellipse with the smaller minor semi-axis.
    const Ellipse& arc = std::min(b.rx, b.ry) < std::min(a.rx, a.ry) ? b : a;
    const Ellipse& other = &arc == &a ? b : a;
    // Only the semi-axes of `other` are divisors, so a flat `arc` can still be tested.
    if (other.rx == 0 || other.ry == 0) return 0;
    double e = other.cx - arc.cx, f = other.cy - arc.cy;
    const double sa[4] = {arc.rx, arc.rx, -arc.rx, -arc.rx};
    const double sb[4] = {arc.ry, -arc.ry, -arc.ry, arc.ry};
    for (int i = 0; i < 4; ++i)
        if (EllipseArcQuartic(sa[i], sb[i], other.rx, other.ry, e, f)) return 1;
    return 0;
}

Flag16 EllipseWithinEllipse(const MapObject* e1, const MapObject* e2) {
    const IntRect& r = e2->bounds;
    const IntRect& o = e1->bounds;
    // Equal ellipses must be caught before the crossing test, which reports coinciding outlines as
    // crossing.
    if (r.x1 == o.x1 && r.y1 == o.y1 && r.x2 == o.x2 && r.y2 == o.y2) return 1;
    IntPoint corners[4];
    RectCorners(&r, corners);
    bool all = true;
    for (const IntPoint& c : corners) all = all && EllipseContainsPoint(&c, e1);
    if (all) return 1;
    // Once the outlines do not cross, one point of e2 settles whether it is nested or outside.
    // With e1 from 0 to 100 and e2 from 10 to 90 on both axes, the corner (10,10) is outside e1,
    // but (90,50) is inside.
    if (EllipsesCross(e1, e2)) return 0;
    IntPoint right{r.x2, static_cast<std::int32_t>((static_cast<std::int64_t>(r.y1) + r.y2) / 2)};
    return EllipseContainsPoint(&right, e1);
}

Flag16 ObjWithinEllipse(const MapObject* a, const MapObject* e) {
    if (a->kind == kObjEllipse) return EllipseWithinEllipse(e, a);
    if (a->kind == kObjRegion) {
        int sections = a->data ? a->u.poly.sectionCount : 0;
        if (sections <= 0) return 0;
        // An ellipse is convex: the outer rings' nodes decide.
        for (int s = 0; s < sections; ++s) {
            const IntPoint* n = ObjSectionNodes(a, s);
            std::int32_t count = ObjSections(a)[s].nodeCount;
            for (std::int32_t i = 0; i < count; ++i)
                if (!EllipseContainsPoint(&n[i], e)) return 0;
            // Together with the loop's own increment this steps over the holes stored after an
            // outer ring: with two holes, section 0 is followed by section 3.
            s += ObjSections(a)[s].holeCount;
        }
        return 1;
    }
    return NodesInEllipse(a, e, true);
}

Flag16 ObjEllipseIntersects(const MapObject* a, const MapObject* b) {
    const MapObject* e = a->kind == kObjEllipse ? a : b;
    const MapObject* x = e == a ? b : a;
    if (x->kind == kObjEllipse)
        return EllipsesCross(b, a) || EllipseWithinEllipse(b, a) || EllipseWithinEllipse(a, b);
    if (x->kind == kObjRegion) {
        IntPoint c;
        RectCenter(&e->bounds, &c);
        if (ObjRegionContainsPoint(&c, x)) return 1;
    } else if (x->kind == kObjText || x->kind == kObjRect || x->kind == kObjRoundRect) {
        if (RectIsInside(&e->bounds, &x->bounds)) return 1;
    }
    // Nodes are needed as well as segments, because a line wholly inside the ellipse never meets
    // its outline, and a long line may cross it with both ends outside.
    if (NodesInEllipse(x, e, false)) return 1;
    SegmentTest t{e, false};
    ObjForEachSegment(x, SegmentHitsEllipse, &t);
    return t.hit;
}
