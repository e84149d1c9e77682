// Segment and object crossings, packed coordinates, and the loose
// comparison of names.
#include "frame/helpers.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/utils.h"
#include "geometry/objwalk.h"
#include "geometry/rect.h"

namespace {
// Exact match of both coordinates, with no tolerance.
bool Equal(const IntPoint* a, const IntPoint* b) {
    return a->x == b->x && a->y == b->y;
}
// The bounds may come in either order, and both ends count as inside.
bool Within(int32_t v, int32_t a, int32_t b) {
    return v >= std::min(a, b) && v <= std::max(a, b);
}
// Tests the box spanned by a and b, not the line between them, so callers must already know that p
// lies on the line.
bool InExtent(const IntPoint* p, const IntPoint* a, const IntPoint* b) {
    return Within(p->x, a->x, b->x) && Within(p->y, a->y, b->y);
}
}  // namespace

// Rejects by extents, then tries shared ends, then solves for the crossing. On 0 the caller's
// point is left untouched; point may be null when only the answer matters.
Flag16 QuadEdgeOrder(const IntPoint* p1, const IntPoint* p2, const IntPoint* q1, const IntPoint* q2,
                     IntPoint* point) {
    if (!p1 || !p2 || !q1 || !q2) return 0;
    // The comparisons are strict, so ranges that just touch (0..5 and 5..9) are not apart and go
    // on to the exact tests.
    auto apart = [](int32_t a1, int32_t a2, int32_t b1, int32_t b2) {
        return (a1 < b1 && a1 < b2 && a2 < b1 && a2 < b2) || (a1 > b1 && a1 > b2 && a2 > b1 && a2 > b2);
    };
    if (apart(p1->x, p2->x, q1->x, q2->x) || apart(p1->y, p2->y, q1->y, q2->y)) return 0;
    IntPoint at{};
    // A shared end is returned as it stands, without going through the division and rounding
    // below.
    if (Equal(p1, q1) || Equal(p1, q2)) {
        if (point) *point = *p1;
        return 1;
    }
    if (Equal(p2, q1) || Equal(p2, q2)) {
        if (point) *point = *p2;
        return 1;
    }
    // Widened to double before subtracting, since the difference of two distant int32 values could
    // overflow.
    const double dxp = static_cast<double>(p2->x) - p1->x, dyp = static_cast<double>(p2->y) - p1->y;
    const double dxq = static_cast<double>(q2->x) - q1->x, dyq = static_cast<double>(q2->y) - q1->y;
    const double cross = dxp * dyq - dyp * dxq;
    if (cross == 0) {
        // Parallel: they meet only on one line.
        double side = dxp * (static_cast<double>(q1->y) - p1->y) - dyp * (static_cast<double>(q1->x) - p1->x);
        // side is the cross product of p's direction with the step from p1 to q1; nonzero means
        // parallel lines some way apart.
        if (side != 0) return 0;
        if (InExtent(p1, q1, q2))
            at = *p1;
        else if (InExtent(p2, q1, q2))
            at = *p2;
        else if (InExtent(q1, p1, p2))
            at = *q1;
        else
            at = *q2;
        if (point) *point = at;
        return 1;
    }
    // t is the crossing's position along p1-p2. For (0,0)-(10,10) and (0,10)-(10,0), cross is -200
    // and t is -100 / -200 = 0.5, giving (5,5).
    const double t =
        ((static_cast<double>(q1->x) - p1->x) * dyq - (static_cast<double>(q1->y) - p1->y) * dxq) / cross;
    at.x = RoundToInt(p1->x + t * dxp);
    at.y = RoundToInt(p1->y + t * dyp);
    // The extents are tested after rounding, so the whole-number point handed back lies within the
    // boxes of both segments.
    if (!InExtent(&at, p1, p2) || !InExtent(&at, q1, q2)) return 0;
    if (point) *point = at;
    return 1;
}

void PackedPointOffset(const uint32_t* packed, IntPoint* point, const IntPoint* origin) {
    if (!packed || !point || !origin) return;
    // The int16_t cast restores the sign: 0xFFFE0003 holds dx 3 and dy -2, so an origin of
    // (100,100) gives (103,98).
    auto dx = static_cast<int16_t>(*packed & 0xffff);
    auto dy = static_cast<int16_t>(*packed >> 16);
    point->x = origin->x + dx;
    point->y = origin->y + dy;
}

void PackPointRelative(const IntPoint* point, uint32_t* packed, const IntPoint* origin) {
    if (!packed || !point || !origin) return;
    // Unsigned halves keep a negative dx from spreading its sign bits over dy when they are
    // joined. Offsets must lie within -32768..32767 to read back unchanged.
    auto dx = static_cast<uint16_t>(point->x - origin->x);
    auto dy = static_cast<uint16_t>(point->y - origin->y);
    *packed = (static_cast<uint32_t>(dy) << 16) | dx;
}

// The two corners are unpacked in their stored order and are not sorted.
void PackedRectOffset(const uint32_t packed[2], IntRect* rect, const IntPoint* origin) {
    if (!packed || !rect || !origin) return;
    IntPoint a{}, b{};
    PackedPointOffset(&packed[0], &a, origin);
    PackedPointOffset(&packed[1], &b, origin);
    *rect = IntRect{a.x, a.y, b.x, b.y};
}

void PackRectRelative(const IntRect* rect, uint32_t packed[2], const IntPoint* origin) {
    if (!packed || !rect || !origin) return;
    const IntPoint a{rect->x1, rect->y1}, b{rect->x2, rect->y2};
    PackPointRelative(&a, &packed[0], origin);
    PackPointRelative(&b, &packed[1], origin);
}

// ---- crossing objects ----

namespace {

// State shared by the two nested walks: a and b are the outer segment in hand, set by OuterSegment
// before each inner walk.
struct EdgeWalk {
    const MapObject* other;
    const IntPoint* a;
    const IntPoint* b;
    IntPoint* point;
    bool found;
};

// Returns 0 at the first crossing to end the walk, 1 to go on.
Flag16 InnerSegment(const IntPoint* q1, const IntPoint* q2, void* user) {
    auto* w = static_cast<EdgeWalk*>(user);
    IntPoint at{};
    if (QuadEdgeOrder(w->a, w->b, q1, q2, &at)) {
        if (w->point) *w->point = at;
        w->found = true;
        return 0;
    }
    return 1;
}

Flag16 OuterSegment(const IntPoint* p1, const IntPoint* p2, void* user) {
    auto* w = static_cast<EdgeWalk*>(user);
    w->a = p1;
    w->b = p2;
    ObjForEachSegment(w->other, InnerSegment, w);
    // The inner walk's stop ends only that walk; found carries it on to the outer one.
    return w->found ? 0 : 1;
}

}  // namespace

// Pairs each segment of a with those of b until two meet. An object wholly inside another, with no
// segments meeting, gives 0.
Flag16 WinEdgeWalk(const MapObject* a, const MapObject* b, IntPoint* point) {
    if (!a || !b) return 0;
    EdgeWalk w{b, nullptr, nullptr, point, false};
    ObjForEachSegment(a, OuterSegment, &w);
    return w.found ? 1 : 0;
}

void* ReturnSelf(void* object) {
    return object;
}

std::int32_t ReturnZeroCallback() {
    return 0;
}
