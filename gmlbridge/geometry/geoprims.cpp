// The library's primitives that the program's geometry does not give as they are.
#include "gmlbridge/geometry/geoprims.h"

#include <algorithm>
#include <cmath>

#include "geometry/arcs.h"

// The points are mirrored into local copies, so the caller's stay as they are; a point (3, 5) is
// tested as (5, 3), and code keeps its meaning.
bool SegmentCrossesRaySwapped(const IntPoint* p, const IntPoint* a, const IntPoint* b, std::int16_t* code,
                              bool halfOpen) {
    const IntPoint sp{p->y, p->x}, sa{a->y, a->x}, sb{b->y, b->x};
    return SegmentCrossesRay(&sp, &sa, &sb, code, halfOpen);
}

void EllipsePoints(const IntPoint* from, const IntPoint* centre, double rx, double ry, double start,
                   double step, std::int32_t count, IntPoint* out) {
    // Half a turn less negates both cosine and sine, so each point lands opposite through the
    // centre. A null from leaves start as given.
    if (from && (centre->y < from->y || (centre->y == from->y && centre->x > from->x))) start -= M_PI;
    EllipseArcPoints(*centre, rx, ry, start, step, count, out);
}

int RingCrossings(const IntPoint* point, const IntPoint* nodes, std::int32_t count, bool closeRing) {
    if (!nodes || count < 2) return 0;
    int inside = 0;
    const std::int32_t edges = closeRing ? count : count - 1;
    for (std::int32_t i = 0; i < edges; ++i) {
        const IntPoint& a = nodes[i];
        // After the last node the index wraps to 0, which is reached only when closeRing adds the
        // extra edge.
        const IntPoint& b = nodes[i + 1 < count ? i + 1 : 0];
        // An edge wholly left of the point can neither hold it nor meet a ray towards +x.
        if (std::max(a.x, b.x) < point->x) continue;
        std::int16_t code = kRayMisses;
        // Half-open, so that a vertex shared by two edges does not flip the parity twice.
        if (!SegmentCrossesRay(point, &a, &b, &code, true)) continue;
        if (code == kRayOnSegment) return -1;
        if (code == kRayCrosses) inside ^= 1;
    }
    return inside;
}

bool PointInRing(const IntPoint* point, const IntPoint* nodes, std::int32_t count) {
    return RingCrossings(point, nodes, count, true) == 1;
}

bool RingContainsPoint(const IntPoint* point, const GeoSection* section) {
    if (!section || !RectContainsPoint(&section->bounds, point)) return false;
    // The closing edge is not asked for, so the stored ring must repeat its first node at the end,
    // as AddSection stores it. The -1 of a point on an edge counts as inside.
    return RingCrossings(point, GeoSectionNodes(section), section->nodeCount, false) != 0;
}
