// Derived data: bounds, section order, hole nesting and label points.
#include "geometry/objderived.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/memory.h"
#include "geometry/collection.h"
#include "geometry/objattr.h"
#include "geometry/spatial.h"

namespace {
IntRect BoundsOfNodes(const IntPoint* p, std::int32_t n) {
    IntRect r;
    RectOfPoints(&r, p, n);
    return r;
}

// Size by which sections are ordered: ring area of a region, length of a polyline section.
double SectionSize(const MapObject* o, int s) {
    // Only the relative sizes matter to the sort, and regions and polylines are never compared
    // with each other.
    const IntPoint* p = ObjSectionNodes(o, s);
    std::int32_t n = ObjSections(o)[s].nodeCount;
    // A section without a segment measures 0, and the sorts never pick a size of 0 as the largest.
    if (!p || n < 2) return 0.0;
    double sum = 0.0;
    if (o->kind == kObjRegion) {
        // Shoelace sum without a wrap-around term, so it needs the last node to repeat the first.
        // The square 0,0 10,0 10,10 0,10 0,0 sums to 200 and gives 100. The products are formed in
        // double because int32 could overflow, and fabs makes the drawing direction irrelevant.
        for (std::int32_t i = 1; i < n; ++i)
            sum += static_cast<double>(p[i].y) * p[i - 1].x - static_cast<double>(p[i].x) * p[i - 1].y;
        return std::fabs(sum) * 0.5;
    }
    for (std::int32_t i = 1; i < n; ++i)
        sum += std::hypot(static_cast<double>(p[i].x) - p[i - 1].x, static_cast<double>(p[i].y) - p[i - 1].y);
    return sum;
}

// Rotates records [from, to] so that the block [at, at + len) comes first.
void MoveBlockToFront(SectionRec* t, int front, int at, int len) {
    // The number of records the block has to jump over; at 0 it is already in front.
    int before = at - front;
    if (before <= 0) return;
    // Reverse-rotate with a three-reversal, no work buffer needed.
    auto rev = [t](int a, int b) {
        while (a < b) {
            SectionRec tmp = t[a];
            t[a] = t[b];
            t[b] = tmp;
            ++a;
            --b;
        }
    };
    // Reversing both parts and then the whole swaps the parts but keeps the order inside each: A B
    // | C D E becomes B A | E D C, then C D E A B. A head therefore stays directly before its
    // holes.
    rev(front, at - 1);
    rev(at, at + len - 1);
    rev(front, at + len - 1);
}

// The order the pass-by-pass choice of the largest gives, in n log n steps: at
// each place, from the first on, the first of the largest sizes (above 0) at
// or after it is swapped into it. `sizes` and `t` follow the swaps.
bool SortLargestFirst(SectionRec* t, double* sizes, int n) {
    // The tree is an array with the root at 1, the children of node k at 2k and 2k + 1, and
    // position p at leaves + p. With n = 5 there are 8 leaves.
    int leaves = 1;
    while (leaves < n) leaves *= 2;
    // Each node holds the position of the first largest size below it (-1: none).
    std::vector<int> best(static_cast<std::size_t>(2 * leaves), -1);
    // The argument with the lower positions must come first, because a tie goes to a.
    auto pick = [&](int a, int b) {
        if (a < 0) return b;
        if (b < 0) return a;
        return sizes[b] > sizes[a] ? b : a;  // the earlier wins a tie
    };
    // Refreshes one leaf and then its ancestors up to the root, which is all that a changed size
    // can affect.
    auto set = [&](int p) {
        int node = leaves + p;
        best[static_cast<std::size_t>(node)] = sizes[p] > 0.0 ? p : -1;
        for (node /= 2; node >= 1; node /= 2)
            best[static_cast<std::size_t>(node)] =
                pick(best[static_cast<std::size_t>(2 * node)], best[static_cast<std::size_t>(2 * node + 1)]);
    };
    for (int p = 0; p < n; ++p) best[static_cast<std::size_t>(leaves + p)] = sizes[p] > 0.0 ? p : -1;
    // Runs downwards so that both children are final before their parent is computed.
    for (int node = leaves - 1; node >= 1; --node)
        best[static_cast<std::size_t>(node)] =
            pick(best[static_cast<std::size_t>(2 * node)], best[static_cast<std::size_t>(2 * node + 1)]);
    // The first largest within [from, n).
    auto query = [&](int from) {
        // Results from the left and right edges are gathered apart so that pick still gets them in
        // order of position.
        int left = -1, right = -1;
        // Covers the half-open range with whole subtrees. With 8 leaves, from = 1 and n = 5, it
        // takes leaves 9 and 12 first, then node 5, which stands for positions 2 and 3.
        for (int a = leaves + from, b = leaves + n; a < b; a /= 2, b /= 2) {
            if (a & 1) left = pick(left, best[static_cast<std::size_t>(a++)]);
            if (b & 1) right = pick(best[static_cast<std::size_t>(--b)], right);
        }
        return pick(left, right);
    };
    bool moved = false;
    // The last place is left out, since nothing remains to compare it with.
    for (int i = 0; i + 1 < n; ++i) {
        const int found = query(i);
        // The result is -1 when no positive size is left, and i when the largest already stands
        // there.
        if (found <= i) continue;
        moved = true;
        // Records and sizes must both be swapped before the tree is refreshed, because set reads
        // the new sizes. Sizes 3, 5, 5 become 5, 3, 5 and then 5, 5, 3.
        std::swap(t[i], t[found]);
        std::swap(sizes[i], sizes[found]);
        set(i);
        set(found);
    }
    return moved;
}

bool RingInsideRing(const MapObject* o, const SectionRec* locked, int inner, int outer) {
    // The bounds test is a cheap way out before each node is tested against the outer ring.
    if (!RectIsInside(&locked[inner].bounds, &locked[outer].bounds)) return false;
    // The nodes are reached through the record itself, so the sections must be locked while this
    // runs; a copy of the locked records works too.
    const IntPoint* p = SectionNodes(&locked[inner]);
    for (std::int32_t i = 0; i < locked[inner].nodeCount; ++i)
        if (!SectionContainsPoint(&p[i], &locked[outer])) return false;
    (void)o;
    // An empty ring passes the loop without a test and is turned away here.
    return locked[inner].nodeCount > 0;
}
}  // namespace

// Sections are measured from their nodes, while a collection only joins the bounds stored in its
// parts, so the parts must be up to date first. Kinds not listed keep their bounds and still
// return 1.
Flag16 ObjUpdateBounds(MapObject* o) {
    switch (o->kind) {
        case kObjPolyline:
        case kObjRegion: {
            IntRect all;
            RectSetEmpty(&all);
            bool any = false;
            SectionRec* t = ObjSections(o);
            for (int s = 0; t && s < o->u.poly.sectionCount; ++s) {
                t[s].bounds = BoundsOfNodes(ObjSectionNodes(o, s), t[s].nodeCount);
                // An empty section has no extent and must not stretch the union.
                if (t[s].nodeCount > 0) {
                    RectUnion(&all, &t[s].bounds);
                    any = true;
                }
            }
            // With no nodes at all the object gets a zero rectangle, not the special empty one
            // that the union started from.
            o->bounds = any ? all : IntRect{0, 0, 0, 0};
            return 1;
        }
        case kObjMultipoint: {
            std::int32_t n = o->u.multipoint.count;
            o->bounds =
                (n > 0 && o->data) ? BoundsOfNodes(static_cast<IntPoint*>(o->data), n) : IntRect{0, 0, 0, 0};
            return 1;
        }
        case kObjCollection: {
            IntRect all;
            RectSetEmpty(&all);
            bool any = false;
            const MapObject* parts[3] = {o->u.collection.region, o->u.collection.polyline,
                                         o->u.collection.multipoint};
            for (const MapObject* p : parts) {
                if (!p || ObjIsEmpty(p)) continue;
                RectUnion(&all, &p->bounds);
                any = true;
            }
            o->bounds = any ? all : IntRect{0, 0, 0, 0};
            return 1;
        }
        default:
            return 1;
    }
}

// A region without keepGroups is sorted fully, largest ring first. A polyline, or a region with
// keepGroups, only gets its largest section or group brought to the front. The result tells
// whether a record moved. Hole counts are not recomputed here.
Flag16 ObjSortSectionsBySize(MapObject* o, int keepGroups) {
    if (!ObjIsPolyKind(o) || !o->data) return 0;
    int n = o->u.poly.sectionCount;
    if (n < 2) return 0;
    bool region = o->kind == kObjRegion;
    bool groups = region && keepGroups;
    SectionRec* t = ObjSections(o);
    // Plain heap: without a buffer the sizes are measured again when needed.
    auto* sizes = static_cast<double*>(BlockAlloc(sizeof(double) * static_cast<std::size_t>(n)));
    // Walks from head to head by skipping each head's holes: hole counts 2, 0, 0, 1, 0 put the
    // heads at 0 and 3. Holes then count as size 0 and are never picked on their own.
    auto isHead = [&](int s) {
        if (!groups) return true;
        for (int h = 0; h < n; h += 1 + t[h].holeCount)
            if (h == s) return true;
        return false;
    };
    auto sizeOf = [&](int s) {
        if (sizes) return sizes[s];
        return isHead(s) ? SectionSize(o, s) : 0.0;
    };
    if (sizes)
        for (int s = 0; s < n; ++s) sizes[s] = isHead(s) ? SectionSize(o, s) : 0.0;
    int passes = region && !keepGroups ? n - 1 : 1;
    // Two rings need just one pass, and without the buffer there is nothing to build the tree on;
    // both cases use the loop below.
    if (passes > 1 && sizes) {
        const bool sorted = SortLargestFirst(t, sizes, n);
        BlockFree(sizes);
        return sorted;
    }
    bool moved = false;
    for (int i = 0; i < passes; ++i) {
        double best = 0.0;
        int found = -1;
        for (int k = i; k < n; ++k) {
            double sz = sizeOf(k);
            // The strict comparison keeps the first of equal sizes, as SortLargestFirst does, so
            // both ways give the same order.
            if (sz > best) {
                best = sz;
                found = k;
            }
        }
        // Either no section has a size above 0 or the largest is already in place.
        if (found <= i) continue;
        moved = true;
        if (groups) {
            int len = 1 + t[found].holeCount;
            // A hole count that reaches past the last record is cut to the records that exist.
            if (found + len > n) len = n - found;
            MoveBlockToFront(t, i, found, len);
            if (sizes) {
                // Keep the sizes in step with the records.
                double* tmp = static_cast<double*>(BlockAlloc(sizeof(double) * static_cast<std::size_t>(n)));
                if (tmp) {
                    int w = 0;
                    // The copies repeat the move made on the records: those before i, the moved
                    // group, those it jumped over, then the rest.
                    for (int k = 0; k < i; ++k) tmp[w++] = sizes[k];
                    for (int k = found; k < found + len; ++k) tmp[w++] = sizes[k];
                    for (int k = i; k < found; ++k) tmp[w++] = sizes[k];
                    for (int k = found + len; k < n; ++k) tmp[w++] = sizes[k];
                    std::memcpy(sizes, tmp, sizeof(double) * static_cast<std::size_t>(n));
                    BlockFree(tmp);
                } else {
                    // With sizes null, sizeOf measures from the nodes again, so a failed
                    // allocation costs time but does not change the order.
                    BlockFree(sizes);
                    sizes = nullptr;
                }
            }
        } else {
            SectionRec r = t[i];
            t[i] = t[found];
            t[found] = r;
            if (sizes) std::swap(sizes[i], sizes[found]);
        }
    }
    BlockFree(sizes);
    return moved;
}

namespace {
// The holes a head ring has taken so far, found by the corner of a ring's
// bounds: a hole that holds the ring holds that corner. Each hole is kept in
// the cells of a grid over the head's bounds that its own bounds cover, a
// wide one in a list looked at for every ring.
class HoleGrid {
  public:
    explicit HoleGrid(const IntRect& area) : area_(area) {}
    void Add(int hole, const IntRect& b) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        CellOf(b.x1, b.y1, &x1, &y1);
        CellOf(b.x2, b.y2, &x2, &y2);
        // A hole covering 4 by 4 cells still goes into the grid; one covering 5 by 4 goes into the
        // wide list, which limits the entries per hole to 16.
        if ((x2 - x1 + 1) * (y2 - y1 + 1) > kMostCells) {
            wide_.push_back(hole);
            return;
        }
        // The cells are made with the first hole: most heads take none.
        if (cells_.empty()) cells_.resize(kCells * kCells);
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) cells_[static_cast<std::size_t>(y * kCells + x)].push_back(hole);
    }
    // Calls `test` with each hole that may hold the bounds; true once one does.
    template <class Test>
    bool AnyHolds(const IntRect& b, Test test) const {
        // One cell is enough: a hole that holds these bounds also covers their x1, y1 corner, so
        // Add has put it into that cell or into the wide list.
        int x = 0, y = 0;
        CellOf(b.x1, b.y1, &x, &y);
        if (!cells_.empty())
            for (int hole : cells_[static_cast<std::size_t>(y * kCells + x)])
                if (test(hole)) return true;
        for (int hole : wide_)
            if (test(hole)) return true;
        return false;
    }

  private:
    static constexpr int kCells = 32, kMostCells = 16;
    void CellOf(std::int32_t px, std::int32_t py, int* cx, int* cy) const {
        auto cell = [](std::int64_t v, std::int64_t lo, std::int64_t hi) {
            // A head without extent in this direction puts everything into cell 0, and the
            // division below is not reached.
            if (hi <= lo) return 0;
            // For a range of 0 to 99, a value of 50 gives 50 * 32 / 100 = 16 and 99 gives 31; the
            // + 1 keeps the upper edge inside the last cell. The arithmetic is 64-bit so that wide
            // ranges do not overflow.
            const std::int64_t c = (std::clamp(v, lo, hi) - lo) * kCells / (hi - lo + 1);
            return static_cast<int>(std::clamp<std::int64_t>(c, 0, kCells - 1));
        };
        *cx = cell(px, area_.x1, area_.x2);
        *cy = cell(py, area_.y1, area_.y2);
    }
    IntRect area_;
    std::vector<std::vector<int>> cells_;
    std::vector<int> wide_;
};
}  // namespace

// Needs current bounds and the rings sorted largest first, because a ring can only be taken by one
// that stands before it. ObjRecalcWith calls the steps in that order. The result tells whether the
// order changed, not whether a hole count did.
Flag16 ObjNestRegionHoles(MapObject* o) {
    if (o->kind != kObjRegion || !o->data) return 0;
    int n = o->u.poly.sectionCount;
    if (n == 0) return 0;
    // Remembered so that a lock held by the caller is still in force on return.
    bool wasLocked = (o->flags & kObjFlagSectionsLocked) != 0;
    SectionRec* t = ObjLockSections(o, 1);
    if (n == 1) {
        // One ring is its own head, without holes.
        t[0].holeCount = 0;
        if (!wasLocked) ObjUnlockSections(o, t, 1);
        return 0;
    }
    // Each ring in turn that no ring before it took is a head: it takes, in
    // their order, the later rings that lie inside it and inside none of the
    // holes it took already; they follow it. Only rings whose bounds lie
    // within the head's are looked at: the rings are kept in a grid over the
    // object by the corner of their bounds.
    const std::vector<SectionRec> rings(t, t + n);
    // The search works on the copy in rings, whose indices stay fixed while the new order is
    // built; the object's own records are overwritten only at the end.
    IntRect all = rings[0].bounds;
    for (const SectionRec& r : rings) RectUnion(&all, &r.bounds);
    // About one cell per ring: 100 rings give a grid of 10 by 10.
    const int side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(n))), 1, 1024);
    auto cellOf = [&](std::int32_t v, std::int32_t lo, std::int32_t hi) {
        if (hi <= lo) return 0;
        const std::int64_t c = (static_cast<std::int64_t>(std::clamp(v, lo, hi)) - lo) * side /
                               (static_cast<std::int64_t>(hi) - lo + 1);
        return static_cast<int>(c);
    };
    std::vector<std::vector<int>> cells(static_cast<std::size_t>(side) * side);
    for (int i = 0; i < n; ++i) {
        // Each ring is entered once, under its x1, y1 corner, so it cannot turn up twice among the
        // candidates.
        const IntRect& b = rings[static_cast<std::size_t>(i)].bounds;
        cells[static_cast<std::size_t>(cellOf(b.y1, all.y1, all.y2) * side + cellOf(b.x1, all.x1, all.x2))]
            .push_back(i);
    }
    std::vector<char> taken(static_cast<std::size_t>(n), 0);
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(n));
    std::vector<std::int16_t> holeCounts(static_cast<std::size_t>(n), 0);
    std::vector<int> candidates;
    for (int h = 0; h < n; ++h) {
        // A ring already taken is a hole of an earlier head and cannot become a head.
        if (taken[static_cast<std::size_t>(h)]) continue;
        taken[static_cast<std::size_t>(h)] = 1;
        order.push_back(h);
        // Hole counts are filed by place in the new order, not by the ring's old index.
        const std::size_t headAt = order.size() - 1;
        const IntRect& hb = rings[static_cast<std::size_t>(h)].bounds;
        candidates.clear();
        // A ring within the head's bounds has its corner there too, so the cells between the
        // head's own corners hold every candidate.
        const int cx1 = cellOf(hb.x1, all.x1, all.x2), cx2 = cellOf(hb.x2, all.x1, all.x2);
        const int cy1 = cellOf(hb.y1, all.y1, all.y2), cy2 = cellOf(hb.y2, all.y1, all.y2);
        for (int cy = cy1; cy <= cy2; ++cy)
            for (int cx = cx1; cx <= cx2; ++cx)
                for (int k : cells[static_cast<std::size_t>(cy * side + cx)])
                    if (k > h && !taken[static_cast<std::size_t>(k)] &&
                        RectIsInside(&rings[static_cast<std::size_t>(k)].bounds, &hb))
                        candidates.push_back(k);
        // The cells deliver rings by location. Sorting restores the size order, so that a hole is
        // taken before the smaller rings inside it are tested.
        std::sort(candidates.begin(), candidates.end());
        HoleGrid holes(hb);
        int count = 0;
        for (int k : candidates) {
            if (!RingInsideRing(o, rings.data(), k, h)) continue;
            // A ring inside a hole is an island and stays free to become a head later. If A holds
            // B and B holds C, then A takes B, C heads its own group, and the counts are 1, 0, 0.
            if (holes.AnyHolds(rings[static_cast<std::size_t>(k)].bounds,
                               [&](int j) { return RingInsideRing(o, rings.data(), k, j); }))
                continue;
            holes.Add(k, rings[static_cast<std::size_t>(k)].bounds);
            taken[static_cast<std::size_t>(k)] = 1;
            order.push_back(k);
            ++count;
        }
        holeCounts[headAt] = static_cast<std::int16_t>(count);
    }
    bool moved = false;
    for (int i = 0; i < n; ++i) {
        const int from = order[static_cast<std::size_t>(i)];
        if (from != i) moved = true;
        t[i] = rings[static_cast<std::size_t>(from)];
        // Overwrites the count copied along with the record, which belongs to the former grouping.
        t[i].holeCount = holeCounts[static_cast<std::size_t>(i)];
    }
    if (!wasLocked) ObjUnlockSections(o, t, 1);
    return moved;
}

// Tries the centre of the first ring's bounds. If that is outside the region, a horizontal line
// through it is cut with the first ring and its holes, and the label goes midway between the two
// leftmost crossings.
Flag16 ObjCentroidIntoRegion(MapObject* o) {
    if (o->kind != kObjRegion || o->u.poly.sectionCount == 0 || !o->data) return 0;
    const SectionRec* t = ObjSections(o);
    IntPoint c;
    RectCenter(&t[0].bounds, &c);
    if (t[0].nodeCount > 2 && !ObjRegionContainsPoint(&c, o)) {
        std::int64_t lo1 = std::numeric_limits<std::int64_t>::max(), lo2 = lo1;
        int found = 0;
        int groupEnd = 1 + t[0].holeCount;
        // Only the first group is searched, so islands and other outer rings do not affect the
        // result.
        if (groupEnd > o->u.poly.sectionCount) groupEnd = o->u.poly.sectionCount;
        for (int s = 0; s < groupEnd; ++s) {
            const IntPoint* p = ObjSectionNodes(o, s);
            for (std::int32_t i = 1; i < t[s].nodeCount; ++i) {
                const IntPoint& a = p[i - 1];
                const IntPoint& b = p[i];
                // A node exactly on the line counts as above it, so a corner touching from below
                // gives two crossings and one from above gives none. Horizontal edges never cross,
                // which keeps the divisor below from being 0.
                bool crosses = (a.y < c.y && b.y >= c.y) || (b.y < c.y && a.y >= c.y);
                if (!crosses) continue;
                // Finds x on the edge at height c.y: from 0,0 to 10,20 at height 5 it is 2.5, cut
                // to 2.
                double xd = a.x + (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) /
                                      (static_cast<double>(b.y) - a.y);
                std::int64_t x = static_cast<std::int64_t>(std::trunc(xd));
                ++found;
                // Keeps the two smallest values; a second crossing at the same x goes into lo2.
                if (x < lo1) {
                    lo2 = lo1;
                    lo1 = x;
                } else if (x < lo2) {
                    lo2 = x;
                }
            }
        }
        // Crossings at 10, 20, 30 and 40 put the label at 15. With fewer than two, the centre of
        // the bounds is kept.
        if (found >= 2) c.x = static_cast<std::int32_t>((lo1 + lo2) / 2);
    }
    o->u.poly.label = c;
    return 1;
}

Flag16 ObjPolylineMidPoint(MapObject* o) {
    if (o->kind != kObjPolyline || o->u.poly.sectionCount == 0 || !o->data) return 0;
    // Section 0 is the longest once ObjSortSectionsBySize has run, so the label depends on that
    // call coming first.
    const IntPoint* p = ObjSectionNodes(o, 0);
    std::int32_t n = ObjSections(o)[0].nodeCount;
    if (n == 0) return 0;
    // The middle is counted in nodes, not in length: 5 nodes give p[2], and 4 nodes give the point
    // midway between p[1] and p[2].
    if (n % 2)
        o->u.poly.label = p[(n - 1) / 2];
    else
        PointMidpoint(&p[n / 2 - 1], &p[n / 2], &o->u.poly.label);
    return 1;
}

// Takes the stored point nearest to the mean, so the label always sits on a real point and not in
// a gap between them.
Flag16 ObjMultipointLabelPoint(MapObject* o) {
    if (o->kind != kObjMultipoint || o->u.multipoint.count == 0 || !o->data) return 0;
    const IntPoint* p = static_cast<const IntPoint*>(o->data);
    std::int32_t n = o->u.multipoint.count;
    double mx = 0, my = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        mx += p[i].x;
        my += p[i].y;
    }
    mx /= n;
    my /= n;
    std::int32_t best = 0;
    double bestD = std::numeric_limits<double>::infinity();
    for (std::int32_t i = 0; i < n; ++i) {
        double d = std::hypot(p[i].x - mx, p[i].y - my);
        // Of several points equally near, the first is kept.
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    o->u.multipoint.label = p[best];
    return 1;
}

Flag16 ObjRecalcWith(MapObject* o, int keepGroups, int forceLabelSearch) {
    // A collection keeps its contents in its parts, so it alone may come without a data block.
    if (!o->data && o->kind != kObjCollection) return 0;
    switch (o->kind) {
        case kObjPolyline: {
            ObjUpdateBounds(o);
            Flag16 moved = ObjSortSectionsBySize(o, 0);
            ObjPolylineMidPoint(o);
            return moved;
        }
        case kObjRegion: {
            // The order matters: nesting and the label use the bounds, nesting needs the sorted
            // rings, and the label search needs the final first group.
            ObjUpdateBounds(o);
            Flag16 moved = ObjSortSectionsBySize(o, keepGroups);
            // The call stands left of the || so that nesting also runs when the sort has already
            // moved something. With keepGroups the existing hole counts remain in force.
            if (!keepGroups) moved = ObjNestRegionHoles(o) || moved;
            // A label that still lies in the region is kept, which preserves one placed by hand,
            // unless the caller forces a new search.
            if (o->u.poly.sectionCount > 0 &&
                (forceLabelSearch || !ObjRegionContainsPoint(&o->u.poly.label, o)))
                ObjCentroidIntoRegion(o);
            return moved;
        }
        case kObjMultipoint:
            ObjUpdateBounds(o);
            ObjMultipointLabelPoint(o);
            return 1;
        case kObjCollection:
            ObjUpdateBounds(o);
            return 1;
        default:
            return 0;
    }
}

Flag16 ObjRecalc(MapObject* o, int forceLabelSearch) {
    return ObjRecalcWith(o, 0, forceLabelSearch);
}
Flag16 ObjRecalcKeepGroups(MapObject* o, int forceLabelSearch) {
    return ObjRecalcWith(o, 1, forceLabelSearch);
}

Flag16 ObjSetCentroid(MapObject* o, const IntPoint* p, int checkInside) {
    if (!p) return 0;
    // The inside test applies to regions only; for other kinds checkInside has no effect.
    if (checkInside && o->kind == kObjRegion && !ObjRegionContainsPoint(p, o)) return 0;
    // Kinds without a label, such as lines and text, return 0 here. For a collection the point
    // goes to its first non-empty part.
    return SetObjectAttribute(o, kAttrLabelPoint, p);
}

Flag16 ObjGetCentroid(const MapObject* o, IntPoint* out) {
    switch (o->kind) {
        case kObjPoint:
            *out = IntPoint{o->u.point.x, o->u.point.y};
            return 1;
        case kObjPolyline:
        case kObjRegion:
        case kObjMultipoint:
        case kObjCollection:
            // For a collection without a non-empty part this returns 1 and leaves out as it was.
            return GetObjectAttribute(o, kAttrLabelPoint, out);
        case kObjText:
            // Text uses its own box, not the object's bounds, so the result does not depend on the
            // bounds being current.
            RectCenter(&o->u.text.box, out);
            return 1;
        default:
            RectCenter(&o->bounds, out);
            return 1;
    }
}

Flag16 ObjGetAnchorPoint(const MapObject* o, IntPoint* out) {
    // A polyline is anchored at the centre of its bounds, not at its stored label, which
    // ObjGetCentroid would return.
    if (o->kind == kObjPolyline) {
        RectCenter(&o->bounds, out);
        return 1;
    }
    return ObjGetCentroid(o, out);
}

// Not symmetric: one point of the first object is tested against the second, so the rest of the
// first may lie outside.
Flag16 ObjCentroidWithin(const MapObject* first, const MapObject* second) {
    IntPoint c;
    if (!ObjGetCentroid(first, &c)) return 0;
    return ObjCoversPoint(&c, second);
}

Flag16 ObjMiddleSegment(const MapObject* o, IntPoint seg[2]) {
    if (o->kind == kObjLine) {
        seg[0] = {o->u.line.x1, o->u.line.y1};
        seg[1] = {o->u.line.x2, o->u.line.y2};
        return 1;
    }
    if (o->kind != kObjPolyline || !o->data) return 0;
    for (int s = 0; s < o->u.poly.sectionCount; ++s) {
        std::int32_t n = ObjSections(o)[s].nodeCount;
        // Sections without a segment are skipped, which also keeps n / 2 - 1 from going below 0.
        if (n <= 1) continue;
        const IntPoint* p = ObjSectionNodes(o, s);
        // Two nodes give p[0] and p[1]; five nodes give p[1] and p[2].
        seg[0] = p[n / 2 - 1];
        seg[1] = p[n / 2];
        return 1;
    }
    return 0;
}

// A result of 1 means point is the middle of a segment and seg, if given, holds its ends. A result
// of 0 means point came from ObjGetCentroid and seg was not filled.
Flag16 ObjLabelAnchor(const MapObject* o, IntPoint* point, IntPoint seg[2]) {
    IntPoint local[2];
    // Callers that do not want the segment may pass null; the local pair then takes its place.
    IntPoint* s = seg ? seg : local;
    if (ObjMiddleSegment(o, s)) {
        PointMidpoint(&s[0], &s[1], point);
        return 1;
    }
    ObjGetCentroid(o, point);
    return 0;
}
