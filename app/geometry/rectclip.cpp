/*
 * Cuts segments and point lists at a closed rectangle. Input points are widened to 64-bit CPt
 * values, cut with Cross, and narrowed when they are stored. ClipSegmentToRect moves the outside
 * ends of one segment inward by outcode. ClipPolyline feeds points in order through a Pipeline
 * whose stage for each edge passes its survivors to the next and at last to Emit. The pipeline
 * remembers each stage's first and previous point, so the input order matters and Close may run
 * only after the last point.
 */
#include "geometry/rectclip.h"

#include <cmath>
#include <utility>

#include "core/utils.h"

namespace {

// Halves away from zero, in 64 bits: an offset from a point far outside may
// itself lie outside the 32-bit range.
std::int64_t Round64(long double v) {
    return static_cast<std::int64_t>(v < 0 ? -std::floor(-v + 0.5L) : std::floor(v + 0.5L));
}

struct CPt {
    std::int64_t x, y;
};

// The crossing of segment a-b with a vertical (edge kind 0, 1) or horizontal
// (2, 3) edge; computed in long doubles so that no product overflows or
// loses the last unit.
CPt Cross(const CPt& a, const CPt& b, int e, std::int64_t edge) {
    CPt r{};
    if (e < 2) {
        r.x = edge;
        // The caller must pass points on different sides of the edge, which keeps the divisor from
        // being zero. From (0,0) to (10,5) with the edge at x = 4, y is 5 * 4 / 10 = 2.
        r.y = a.y + Round64(static_cast<long double>(b.y - a.y) * (edge - a.x) / (b.x - a.x));
    } else {
        r.y = edge;
        r.x = a.x + Round64(static_cast<long double>(b.x - a.x) * (edge - a.y) / (b.y - a.y));
    }
    return r;
}

// State of one clipping run. Each edge keeps the first point its stage received, needed to close
// the ring, and the previous one, needed to notice a crossing.
struct Pipeline {
    const IntRect* rect;
    void* out;
    std::int32_t maxOut;
    int output16;
    std::int32_t count = 0;
    bool emitted = false;
    CPt firstEmitted{}, lastEmitted{};
    bool hasFirst[4] = {false, false, false, false};
    CPt first[4]{}, prev[4]{};

    std::int64_t Edge(int e) const {
        switch (e) {
            case 0:
                return rect->x1;
            case 1:
                return rect->x2;
            case 2:
                return rect->y1;
            default:
                return rect->y2;
        }
    }
    bool Inside(const CPt& p, int e) const {
        switch (e) {
            case 0:
                return p.x >= rect->x1;
            case 1:
                return p.x <= rect->x2;
            case 2:
                return p.y >= rect->y1;
            default:
                return p.y <= rect->y2;
        }
    }
    void Emit(const CPt& p) {
        // Several stages can yield the same corner or crossing, so a repeat of the last point is
        // dropped before it is counted.
        if (emitted && p.x == lastEmitted.x && p.y == lastEmitted.y) return;
        if (count < maxOut) {
            if (output16) {
                auto* o = static_cast<PwlPoint*>(out) + count;
                o->v = static_cast<std::int16_t>(p.y);
                o->h = static_cast<std::int16_t>(p.x);
            } else {
                auto* o = static_cast<IntPoint*>(out) + count;
                o->x = static_cast<std::int32_t>(p.x);
                o->y = static_cast<std::int32_t>(p.y);
            }
        }
        // Counted even when the buffer is full, so that the caller learns the size it needs.
        ++count;
        if (!emitted) firstEmitted = p;
        emitted = true;
        lastEmitted = p;
    }
    // Recursion depth is the edge number; e = 4 means the point has survived all four edges.
    void Stage(int e, const CPt& p) {
        if (e == 4) {
            Emit(p);
            return;
        }
        bool in = Inside(p, e);
        if (!hasFirst[e]) {
            hasFirst[e] = true;
            first[e] = p;
        } else if (in != Inside(prev[e], e)) {
            // The crossing is passed on before the point itself, which keeps the output in path
            // order. When the path leaves, only the crossing goes on.
            Stage(e + 1, Cross(p, prev[e], e, Edge(e)));
        }
        prev[e] = p;
        if (in) Stage(e + 1, p);
    }
    // Treats the step from last to first point as one more segment at each edge. The edges must go
    // in rising order, because closing one stage can still feed points to the later ones.
    void Close() {
        for (int e = 0; e < 4; ++e)
            if (hasFirst[e] && Inside(first[e], e) != Inside(prev[e], e))
                Stage(e + 1, Cross(first[e], prev[e], e, Edge(e)));
        if (emitted) {
            CPt f = firstEmitted;
            // Repeats the first output point; Emit drops it if the output already ends there.
            Emit(f);
        }
    }
};

CPt PointAt(const void* points, std::int32_t i, int input16) {
    if (input16) {
        const PwlPoint& p = static_cast<const PwlPoint*>(points)[i];
        return CPt{p.h, p.v};
    }
    const IntPoint& p = static_cast<const IntPoint*>(points)[i];
    return CPt{p.x, p.y};
}

}  // namespace

// Zero means inside or exactly on an edge. At most one horizontal and one vertical bit are set, so
// a corner region such as left and above gives 5.
int ClipOutcode(std::int64_t x, std::int64_t y, const IntRect* r) {
    int c = 0;
    if (x < r->x1)
        c |= kClipLeft;
    else if (x > r->x2)
        c |= kClipRight;
    if (y < r->y1)
        c |= kClipAbove;
    else if (y > r->y2)
        c |= kClipBelow;
    return c;
}

// Both points stay unchanged when the answer is 0. With the rectangle 0,0,10,10 the segment
// (-10,5)-(20,5) first moves its left end to (0,5), then swaps ends and moves the other to (10,5),
// and swaps back before storing.
Flag16 ClipSegmentToRect(IntPoint* p1, IntPoint* p2, const IntRect* rect) {
    CPt a{p1->x, p1->y}, b{p2->x, p2->y};
    bool swapped = false;
    // Each pass puts one point on an edge, so four passes per point suffice.
    for (int guard = 0; guard < 16; ++guard) {
        int c1 = ClipOutcode(a.x, a.y, rect), c2 = ClipOutcode(b.x, b.y, rect);
        if (!c1 && !c2) {
            if (swapped) std::swap(a, b);
            *p1 = IntPoint{static_cast<std::int32_t>(a.x), static_cast<std::int32_t>(a.y)};
            *p2 = IntPoint{static_cast<std::int32_t>(b.x), static_cast<std::int32_t>(b.y)};
            return 1;
        }
        // Both ends lie beyond the same edge, so no part can be inside.
        if (c1 & c2) return 0;
        // From here on a is the outside end; swapped remembers whether the direction must be
        // restored.
        if (!c1) {
            std::swap(a, b);
            std::swap(c1, c2);
            swapped = !swapped;
        }
        if (c1 & kClipLeft)
            a = Cross(a, b, 0, rect->x1);
        else if (c1 & kClipRight)
            a = Cross(a, b, 1, rect->x2);
        else if (c1 & kClipAbove)
            a = Cross(a, b, 2, rect->y1);
        else
            a = Cross(a, b, 3, rect->y2);
    }
    return 0;
}

Flag16 ClipPolyline(const void* points, void* out, const IntRect* rect, std::int32_t* count,
                    std::int32_t maxOut, int input16, int output16) {
    std::int32_t n = *count;
    Pipeline pl;
    pl.rect = rect;
    pl.out = out;
    // A limit of zero or less makes this a pure counting run in which out is never written.
    pl.maxOut = maxOut < 0 ? 0 : maxOut;
    pl.output16 = output16;
    if (n <= 0 || !points) {
        *count = 0;
        return 1;
    }
    CPt f = PointAt(points, 0, input16), l = PointAt(points, n - 1, input16);
    bool closed = n > 1 && f.x == l.x && f.y == l.y;
    int prevCode = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        CPt p = PointAt(points, i, input16);
        int code = ClipOutcode(p.x, p.y, rect);
        // Two successive inside points cannot cross an edge, so they skip the stages. prevCode
        // starts at 0, which lets an inside first point take the short way too.
        if (code || prevCode) {
            pl.Stage(0, p);
        } else {
            pl.Emit(p);
            // The stages did not see this point, so their memory is brought up to date by hand;
            // otherwise the next crossing would be computed from a stale predecessor.
            for (int e = 3; e >= 0; --e) {
                pl.prev[e] = p;
                if (!pl.hasFirst[e]) {
                    pl.hasFirst[e] = true;
                    pl.first[e] = p;
                }
            }
        }
        prevCode = code;
    }
    // Only a ring gets the last-to-first step; an open line ends where its points end.
    if (closed) pl.Close();
    *count = pl.count;
    return pl.count <= pl.maxOut ? 1 : 0;
}
