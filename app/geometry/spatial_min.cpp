/*
 * Answers whether a point lies on a segment or within a ring, region, ellipse or other object.
 * Ring tests share one parity count: CrossSegments passes each edge that is not wholly left of the
 * point to EdgeCrossingTest and flips `inside` for every edge to the right. A point on the
 * boundary counts as inside and ends the count. ObjCoversPoint picks the test by object kind,
 * after a cheap check of the bounds.
 */
#include "geometry/spatial.h"

#include "geometry/collection.h"

#include <algorithm>
#include <cmath>

namespace {
// Crossing count of p over consecutive node pairs; returns 1 at once on the boundary.
void CrossSegments(const IntPoint* p, const IntPoint* nodes, std::int32_t count, bool closeRing, int* inside,
                   bool* onBoundary) {
    // Without closeRing the edge from the last node to the first is not tested, so such a ring
    // must repeat its first node at the end.
    std::int32_t last = closeRing ? count : count - 1;
    for (std::int32_t i = 0; i < last && !*onBoundary; ++i) {
        const IntPoint& a = nodes[i];
        const IntPoint& b = nodes[(i + 1) % count];
        if (std::max(a.x, b.x) < p->x) continue;
        std::int16_t code = 0;
        if (!EdgeCrossingTest(p, &a, &b, &code, 1)) continue;
        if (code == 0) {
            *inside = 1;
            *onBoundary = true;
        } else if (code == 1) {
            *inside ^= 1;
        }
    }
}
}  // namespace

Flag16 PointOnSegment(const IntPoint* p, const IntPoint* a, const IntPoint* b) {
    if (p->x < std::min(a->x, b->x) || p->x > std::max(a->x, b->x)) return 0;
    if (p->y < std::min(a->y, b->y) || p->y > std::max(a->y, b->y)) return 0;
    // Inside the bounding box, a point on a horizontal or vertical segment needs no further test.
    if (a->x == b->x || a->y == b->y) return 1;
    if ((p->x == a->x && p->y == a->y) || (p->x == b->x && p->y == b->y)) return 1;
    // The line equation multiplied out to avoid division and compared without tolerance. For
    // (0,0)-(4,2), the point (2,1) gives 4 on both sides, while (2,2) gives 4 and 8.
    double lhs = (static_cast<double>(b->y) - a->y) * p->x - static_cast<double>(b->y) * a->x +
                 static_cast<double>(a->y) * b->x;
    double rhs = (static_cast<double>(b->x) - a->x) * p->y;
    return lhs == rhs;
}

// Returns 0 when the edge does not count for p; otherwise `code` is 0 for on the edge, 1 for p
// left of it and 2 for right. With upperEndExcluded clear, points beside the edge's x range are
// not counted either.
Flag16 EdgeCrossingTest(const IntPoint* p, const IntPoint* a, const IntPoint* b, std::int16_t* code,
                        int upperEndExcluded) {
    std::int32_t ylo = std::min(a->y, b->y), yhi = std::max(a->y, b->y);
    if (p->y < ylo || p->y > yhi) return 0;
    if ((p->x == a->x && p->y == a->y) || (p->x == b->x && p->y == b->y)) {
        *code = 0;
        return 1;
    }
    std::int32_t xlo = std::min(a->x, b->x), xhi = std::max(a->x, b->x);
    // A node shared by an edge below and an edge above would flip the parity twice; dropping the
    // upper end counts it once. Horizontal edges matter only when p lies on them.
    if (upperEndExcluded && p->y == yhi) {
        if (a->y != b->y) return 0;
        if (xlo <= p->x && p->x <= xhi) {
            *code = 0;
            return 1;
        }
        return 0;
    }
    if (p->x < xlo) {
        if (!upperEndExcluded) return 0;
        *code = 1;
        return 1;
    }
    if (p->x > xhi) {
        if (!upperEndExcluded) return 0;
        *code = 2;
        return 1;
    }
    if (a->x == b->x || a->y == b->y) {
        *code = 0;
        return 1;
    }
    const IntPoint* lo = a->y < b->y ? a : b;
    const IntPoint* hi = a->y < b->y ? b : a;
    // Positive when p is left of the edge: for (0,0)-(10,10) and p (3,5) it is 50 - 30 = 20, so
    // the code is 1. Integer coordinates give whole values, so below 0.9 means zero, as far as
    // double holds the products exactly.
    double c = (static_cast<double>(p->y) - lo->y) * (static_cast<double>(hi->x) - lo->x) -
               (static_cast<double>(p->x) - lo->x) * (static_cast<double>(hi->y) - lo->y);
    if (std::fabs(c) < 0.9)
        *code = 0;
    else
        *code = c > 0 ? 1 : 2;
    return 1;
}

Flag16 PointInPointRing(const IntPoint* p, const IntPoint* points, std::int32_t count) {
    if (!points || count < 1) return 0;
    int inside = 0;
    bool on = false;
    CrossSegments(p, points, count, true, &inside, &on);
    return inside;
}

// One parity runs through all sections, so a point within an outer ring and its hole flips twice
// and is outside. The edge of a hole still belongs to the region.
Flag16 ObjRegionContainsPoint(const IntPoint* p, const MapObject* region) {
    if (!region || region->kind != kObjRegion || !region->data) return 0;
    int inside = 0;
    bool on = false;
    for (int s = 0; s < region->u.poly.sectionCount && !on; ++s) {
        const IntPoint* nodes = ObjSectionNodes(region, s);
        std::int32_t n = ObjSections(region)[s].nodeCount;
        if (n >= 2) CrossSegments(p, nodes, n, false, &inside, &on);
    }
    return inside;
}

Flag16 SectionContainsPoint(const IntPoint* p, const SectionRec* section) {
    if (!RectContainsPoint(&section->bounds, p)) return 0;
    if (section->nodeCount < 2) return 0;
    int inside = 0;
    bool on = false;
    CrossSegments(p, SectionNodes(section), section->nodeCount, false, &inside, &on);
    return inside;
}

void RectOfPoints(IntRect* out, const IntPoint* points, std::int32_t count) {
    RectSetEmpty(out);
    for (std::int32_t i = 0; i < count; ++i) RectExtendByPoint(out, &points[i]);
}

// The outline counts as inside, and an ellipse of zero width or height contains nothing.
Flag16 EllipseContainsPoint(const IntPoint* p, const MapObject* o) {
    const IntRect& r = o->bounds;
    double a = (static_cast<double>(r.x2) - r.x1) / 2.0, b = (static_cast<double>(r.y2) - r.y1) / 2.0;
    if (a == 0.0 || b == 0.0) return 0;
    double dx = p->x - (static_cast<double>(r.x1) + r.x2) / 2.0;
    double dy = p->y - (static_cast<double>(r.y1) + r.y2) / 2.0;
    return dy * dy / (b * b) + dx * dx / (a * a) <= 1.0;
}

Flag16 ObjCoversPoint(const IntPoint* p, const MapObject* o) {
    if (o->kind == kObjCollection) {
        const MapObject* r = ObjCollPart(o, kObjRegion);
        if (!r || !RectContainsPoint(&r->bounds, p)) return 0;
        return ObjRegionContainsPoint(p, r);
    }
    // This relies on the order of the kind constants: kinds between region and ellipse that have
    // no case below are covered wherever their bounds are.
    if (o->kind < kObjRegion || o->kind > kObjEllipse) return 0;
    if (!RectContainsPoint(&o->bounds, p)) return 0;
    switch (o->kind) {
        case kObjRegion:
            return ObjRegionContainsPoint(p, o);
        case kObjEllipse:
            return EllipseContainsPoint(p, o);
        default:
            return 1;
    }
}
