// Node access and editing: by section and index, the uniform editing view, the
// 1-based node numbers of the language, and ring cursors.
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/apprec.h"
#include "core/errors.h"
#include "core/memory.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/objwalk.h"
#include "res/msgids.h"

namespace {
// The handle doubles as the block's address, so this pointer goes stale as soon as the block
// moves. Fetch it again after anything that can allocate.
IntPoint* MultiPoints(const MapObject* o) {
    return static_cast<IntPoint*>(o->data);
}

// The index has to name an existing point even when count is 0: with 5 points, index 3 and count 2
// pass, while index 5 and count 0 fail.
bool MultiRangeOk(const MapObject* o, std::int32_t index, std::int32_t count) {
    return o->data && count >= 0 && index >= 0 && index < o->u.multipoint.count &&
           index + count <= o->u.multipoint.count;
}

// The angle is the ellipse's parameter, not the direction seen from the centre; the two agree on a
// circle and on the axes. For a rect 0,0 to 200,100 the half axes are 100 and 50, and 900 tenths
// gives (100,100).
IntPoint EllipsePoint(const IntRect& r, int tenths) {
    IntPoint c;
    RectCenter(&r, &c);
    // Widening to double before subtracting keeps the width of a very large rect from overflowing
    // 32 bits.
    double a = (static_cast<double>(r.x2) - r.x1) / 2.0, b = (static_cast<double>(r.y2) - r.y1) / 2.0;
    double t = tenths * std::numbers::pi / 1800.0;
    IntPoint p{ClampToCoord(c.x + a * std::cos(t)), ClampToCoord(c.y + b * std::sin(t))};
    return p;
}

// Inverse of EllipsePoint. Dividing the offsets by the half axes turns the ellipse into a unit
// circle, so atan2 yields the same parameter angle, and p need not lie on the curve. For a rect
// 0,0 to 200,100 the point (100,0) gives dy = -1, so -900, which becomes 2700.
std::int16_t AngleOfPoint(const IntRect& r, const IntPoint& p) {
    IntPoint c;
    RectCenter(&r, &c);
    double a = (static_cast<double>(r.x2) - r.x1) / 2.0, b = (static_cast<double>(r.y2) - r.y1) / 2.0;
    // A flat rect has a zero half axis; its offset counts as 0 instead of being divided by zero.
    double dx = a != 0 ? (p.x - c.x) / a : 0.0, dy = b != 0 ? (p.y - c.y) / b : 0.0;
    double deg = std::atan2(dy, dx) * 1800.0 / std::numbers::pi;
    if (deg < 0) deg += 3600.0;
    int t = static_cast<int>(std::lround(deg));
    // Rounding can lift 3599.7 to 3600, which is folded to 0 so that the result stays within
    // 0..3599.
    return static_cast<std::int16_t>(t >= 3600 ? t - 3600 : t);
}
}  // namespace

// Extent of an arc: its end points and the axis extremes that its sweep passes.
static void ArcUpdateBounds(MapObject* o) {
    const IntRect& r = o->u.arc.rect;
    int s = o->u.arc.start, e = o->u.arc.end;
    IntRect b;
    RectSetEmpty(&b);
    IntPoint ps = EllipsePoint(r, s), pe = EllipsePoint(r, e);
    RectExtendByPoint(&b, &ps);
    RectExtendByPoint(&b, &pe);
    // The sweep runs from start towards rising angles. Start 3000 and end 600 give -2400, so 1200;
    // axis 0 lies 600 after the start and counts, axis 900 lies 1500 after it and does not. One
    // added turn is enough because the angles stay within a single turn.
    int sweep = e - s;
    if (sweep < 0) sweep += 3600;
    for (int axis = 0; axis < 3600; axis += 900) {
        int d = axis - s;
        if (d < 0) d += 3600;
        if (d <= sweep) {
            IntPoint q = EllipsePoint(r, axis);
            RectExtendByPoint(&b, &q);
        }
    }
    o->bounds = b;
}

// ---- by section and index ----

Flag16 ObjMultipointAppend(MapObject* o, std::int32_t count, const IntPoint* points) {
    if (o->kind != kObjMultipoint || count < 0) return 0;
    if (count == 0) return 1;
    // Computed in 64 bits so that neither the sum nor the multiplication by the 8 bytes of a point
    // can wrap before the limit check below.
    std::int64_t need = (static_cast<std::int64_t>(o->u.multipoint.count) + count) * 8;
    // Spare room left in the block is used first; allocation happens when there is no block or it
    // is too small.
    if (!o->data || static_cast<std::int64_t>(GetHandleSize(&o->data)) < need) {
        // Growing can move the block, so a fixed or borrowed one is refused before anything
        // changes. An object without a block skips this test, as there is nothing to move.
        if (o->data && !ObjBlockMayGrow(o)) return 0;
        void* p = nullptr;
        // The limit of 0x7FFFFF bytes allows 1048575 points, which take 8388600 bytes.
        if (need > static_cast<std::int64_t>(kMaxObjectData) ||
            !ObjDataAlloc(static_cast<std::uint32_t>(need), &o->data, &p, 1)) {
            ReportError(kSevError, kMsgRegionTooLarge);
            return 0;
        }
    }
    // The address is taken again here because the allocation may have replaced it. For the same
    // reason the source points must not lie in this object's own block. The bounds are left as
    // they were.
    std::memcpy(MultiPoints(o) + o->u.multipoint.count, points, static_cast<std::size_t>(count) * 8);
    o->u.multipoint.count += count;
    return 1;
}

// A multipoint ignores section and position and appends at its end. For polylines and regions,
// section may equal the section count, which adds a new section. A count of 0 succeeds without
// adding one.
Flag16 ObjInsertNodes(MapObject* o, int section, std::int32_t position, const IntPoint* nodes,
                      std::int32_t count) {
    if (o->kind == kObjMultipoint) return ObjMultipointAppend(o, count, nodes);
    if (!ObjIsPolyKind(o)) return 0;
    if (count == 0) return 1;
    if (count < 0 || section < 0 || section > o->u.poly.sectionCount) return 0;
    // An existing section takes positions 0 to nodeCount, the last meaning append; a section still
    // to be created accepts just 0.
    if (section < o->u.poly.sectionCount) {
        std::int32_t cnt = ObjSections(o)[section].nodeCount;
        if (position < 0 || position > cnt) return 0;
    } else if (position != 0) {
        return 0;
    }
    bool added = false;
    // Room is made before the table is locked, since growth can move the block and addresses taken
    // earlier would then point into the old one.
    if (section == o->u.poly.sectionCount) {
        int idx = 0;
        if (!ObjAddSection(o, count, &idx)) return 0;
        added = true;
    } else if (!ObjGrowDataBlock(count, o, nullptr, 0)) {
        return 0;
    }
    // The caller may already hold the table locked. Its state is noted so that the unlock below
    // undoes nothing but this function's own lock.
    bool locked = (o->flags & kObjFlagSectionsLocked) != 0;
    SectionRec* t = ObjLockSections(o, 1);
    Flag16 ok = SectionTableInsertNodes(o, t, section, position, nodes, count);
    if (!locked) ObjUnlockSections(o, t, 1);
    // A section added for this call is removed again when the nodes could not be stored, so a
    // failure leaves no empty section behind.
    if (!ok && added) ObjDeleteSection(o, section);
    return ok;
}

// Returns 1 when the nodes are in, 2 when they are in and the caller must use the table pointer
// now in *lockedTable, 0 when no room could be made, -1 for a wrong kind or a refused insertion,
// and -3 without a table pointer.
int ObjInsertSectionNodes(MapObject* o, SectionRec** lockedTable, int section, std::int32_t position,
                          const IntPoint* nodes, std::int32_t count) {
    if (!lockedTable) return -3;
    if (!ObjIsPolyKind(o)) return -1;
    int result = 1;
    // Without a table, section and position are ignored: a new section is added and the table is
    // handed back locked, so the caller has to unlock it, also after -1.
    if (!*lockedTable) {
        int idx = 0;
        if (!ObjAddSection(o, count, &idx)) return 0;
        section = idx;
        position = 0;
        *lockedTable = ObjLockSections(o, 1);
        result = 2;
    } else {
        // The growth receives the caller's table pointer so that it can replace it along with the
        // block; its 2 is passed on as the result.
        Flag16 g = ObjGrowDataBlock(count, o, lockedTable, 0);
        if (!g) return 0;
        if (g == 2) result = 2;
    }
    if (!SectionTableInsertNodes(o, *lockedTable, section, position, nodes, count)) return -1;
    return result;
}

// Returns 1 on success, -1 when the worker refuses, -2 for a wrong kind and -3 without a table
// pointer. Unlike the insertion, a table locked here is not handed back.
int ObjDeleteSectionNodes(MapObject* o, SectionRec** lockedTable, int section, std::int32_t index,
                          std::int32_t count, int dropSmall) {
    if (!ObjIsPolyKind(o)) return -2;
    if (!lockedTable) return -3;
    bool locked = (o->flags & kObjFlagSectionsLocked) != 0;
    SectionRec* t = *lockedTable ? *lockedTable : ObjLockSections(o, 1);
    Flag16 ok = SectionTableDeleteNodes(o, t, section, index, count, dropSmall);
    // Unlocks just the lock taken above; a table supplied by the caller or locked earlier stays
    // locked.
    if (!*lockedTable && !locked) ObjUnlockSections(o, t, 1);
    return ok ? 1 : -1;
}

Flag16 ObjDeleteNodes(MapObject* o, int section, std::int32_t index, std::int32_t count, int dropSmall) {
    if (ObjIsPolyKind(o)) {
        // A null table makes the worker lock and unlock by itself.
        SectionRec* t = nullptr;
        return ObjDeleteSectionNodes(o, &t, section, index, count, dropSmall) == 1;
    }
    if (o->kind == kObjMultipoint) {
        if (!MultiRangeOk(o, index, count)) return 0;
        IntPoint* p = MultiPoints(o);
        // Source and target can overlap, hence memmove. Deleting 2 of 5 points at index 1 moves 2
        // points from index 3 to index 1. The block keeps its size, and ObjMultipointAppend can
        // fill the freed room later.
        std::memmove(p + index, p + index + count,
                     static_cast<std::size_t>(o->u.multipoint.count - index - count) * 8);
        o->u.multipoint.count -= count;
        return 1;
    }
    return 0;
}

int ObjSetSectionNodes(MapObject* o, SectionRec** lockedTable, int section, std::int32_t index,
                       const IntPoint* nodes, std::int32_t count) {
    if (!ObjIsPolyKind(o)) return -2;
    if (!lockedTable) return -3;
    return SectionTableSetNodes(o, *lockedTable, section, index, nodes, count) ? 1 : -1;
}

Flag16 ObjSetNodes(MapObject* o, int section, std::int32_t index, const IntPoint* nodes, std::int32_t count) {
    if (ObjIsPolyKind(o)) {
        SectionRec* t = ObjSections(o);
        return ObjSetSectionNodes(o, &t, section, index, nodes, count) == 1;
    }
    if (o->kind == kObjMultipoint) {
        // Overwrites existing points and cannot extend the list, so the block never has to grow
        // here.
        if (!MultiRangeOk(o, index, count)) return 0;
        std::memcpy(MultiPoints(o) + index, nodes, static_cast<std::size_t>(count) * 8);
        return 1;
    }
    return 0;
}

Flag16 ObjGetNodes(const MapObject* o, int section, std::int32_t index, IntPoint* buffer,
                   std::int32_t count) {
    if (ObjIsPolyKind(o)) return SectionTableGetNodes(o, ObjSections(o), section, index, buffer, count);
    if (o->kind == kObjMultipoint) {
        if (!MultiRangeOk(o, index, count)) return 0;
        std::memcpy(buffer, MultiPoints(o) + index, static_cast<std::size_t>(count) * 8);
        return 1;
    }
    return 0;
}

// ---- editing view ----

std::int32_t ObjWrapNodeIndex(const MapObject* o, const SectionRec* table, int section, std::int32_t index) {
    // Closed kinds wrap and open ones clamp: with 4 nodes, -1 gives 3 and 5 gives 1 on a closed
    // kind, but 0 and 3 on an open one. An empty section also gives 0, so callers must test for
    // emptiness before using the index.
    std::int32_t n = ObjSectionNodeCount(o, table, section);
    if (n <= 0) return 0;
    if (ObjIsClosedKind(o)) {
        // The remainder keeps the sign of the index, so a negative one needs n added.
        std::int32_t r = index % n;
        return r < 0 ? r + n : r;
    }
    return index < 0 ? 0 : (index > n - 1 ? n - 1 : index);
}

Flag16 ObjGetNodeAt(const MapObject* o, const SectionRec* table, int section, std::int32_t index,
                    IntPoint* out) {
    // Kinds other than polylines and regions appear as a single section 0.
    int count = ObjIsPolyKind(o) ? o->u.poly.sectionCount : 1;
    if (section < 0 || section >= count) return 0;
    std::int32_t i = ObjWrapNodeIndex(o, table, section, index);
    switch (o->kind) {
        case kObjPoint:
            *out = IntPoint{o->u.point.x, o->u.point.y};
            return 1;
        case kObjLine:
            *out = i == 0 ? IntPoint{o->u.line.x1, o->u.line.y1} : IntPoint{o->u.line.x2, o->u.line.y2};
            return 1;
        // An arc stores angles rather than end points, so its two nodes are computed on each
        // request.
        case kObjArc:
            *out = EllipsePoint(o->u.arc.rect, i == 0 ? o->u.arc.start : o->u.arc.end);
            return 1;
        case kObjPolyline:
        case kObjRegion: {
            const IntPoint* p = ObjSectionNodes(o, section);
            // Index 0 is also what an empty section wraps to, so the count is checked before
            // reading.
            if (!p || ObjSectionNodeCount(o, table, section) == 0) return 0;
            *out = p[i];
            return 1;
        }
        case kObjRect: {
            IntPoint c[4];
            // The corner order must match the one ObjSetNodeAt assumes: 0 is x1,y1, 1 is x1,y2, 2
            // is x2,y2 and 3 is x2,y1.
            RectCorners(&o->bounds, c);
            *out = c[i];
            return 1;
        }
        case kObjMultipoint:
            if (o->u.multipoint.count == 0 || !o->data) return 0;
            *out = MultiPoints(o)[i];
            return 1;
        default:
            return 0;
    }
}

// Takes the same wrapped or clamped index as ObjGetNodeAt. Points, lines, arcs and rectangles get
// their bounds updated here; for polylines, regions and multipoints that is left to the caller.
Flag16 ObjSetNodeAt(MapObject* o, SectionRec* table, const IntPoint* p, int section, std::int32_t index) {
    int count = ObjIsPolyKind(o) ? o->u.poly.sectionCount : 1;
    if (section < 0 || section >= count) return 0;
    std::int32_t i = ObjWrapNodeIndex(o, table, section, index);
    switch (o->kind) {
        case kObjPoint:
            o->u.point.x = p->x;
            o->u.point.y = p->y;
            o->bounds = IntRect{p->x, p->y, p->x, p->y};
            return 1;
        case kObjLine: {
            if (i == 0) {
                o->u.line.x1 = p->x;
                o->u.line.y1 = p->y;
            } else {
                o->u.line.x2 = p->x;
                o->u.line.y2 = p->y;
            }
            IntPoint a{o->u.line.x1, o->u.line.y1}, b{o->u.line.x2, o->u.line.y2};
            RectFromPoints(&o->bounds, &a, &b);
            return 1;
        }
        case kObjArc: {
            // Just the direction of p counts: the end slides along the ellipse, whose rect stays
            // the same, so reading the node back can give another point than p.
            std::int16_t angle = AngleOfPoint(o->u.arc.rect, *p);
            if (i == 0)
                o->u.arc.start = angle;
            else
                o->u.arc.end = angle;
            ArcUpdateBounds(o);
            return 1;
        }
        case kObjPolyline:
        case kObjRegion: {
            IntPoint* nodes = ObjSectionNodes(o, section);
            std::int32_t n = ObjSections(o)[section].nodeCount;
            if (!nodes || ObjSectionNodeCount(o, table, section) == 0) return 0;
            nodes[i] = *p;
            // A region stores its first node again as the last one. Both must change together or
            // the ring would no longer close.
            if (o->kind == kObjRegion && i == 0) nodes[n - 1] = *p;
            return 1;
        }
        case kObjRect: {
            IntRect& b = o->bounds;
            if (i == 0 || i == 1)
                b.x1 = p->x;
            else
                b.x2 = p->x;
            if (i == 0 || i == 3)
                b.y1 = p->y;
            else
                b.y2 = p->y;
            // Dragging a corner past the opposite one swaps sides and so renumbers the corners. In
            // a rect 0,0 to 10,10, moving node 0 to (20,5) gives 10,5 to 20,10, and the moved
            // corner is now node 3.
            RectNormalize(&b);
            return 1;
        }
        case kObjMultipoint:
            if (o->u.multipoint.count == 0 || !o->data) return 0;
            MultiPoints(o)[i] = *p;
            return 1;
        default:
            return 0;
    }
}

// Matches exact coordinates and stops at the first hit, so of several equal nodes the lowest
// section and index win. Either output may be null, and both stay untouched when nothing matches.
Flag16 ObjFindNode(const MapObject* o, const SectionRec* table, const IntPoint* p, int* section,
                   std::int32_t* index) {
    if (ObjIsPolyKind(o)) {
        for (int s = 0; s < o->u.poly.sectionCount; ++s) {
            const IntPoint* nodes = ObjSectionNodes(o, s);
            std::int32_t n = ObjSectionNodeCount(o, table, s);
            for (std::int32_t i = 0; i < n; ++i) {
                if (nodes[i].x == p->x && nodes[i].y == p->y) {
                    if (section) *section = s;
                    if (index) *index = i;
                    return 1;
                }
            }
        }
        return 0;
    }
    std::int32_t n = ObjSectionNodeCount(o, table, 0);
    for (std::int32_t i = 0; i < n; ++i) {
        IntPoint q;
        if (ObjGetNodeAt(o, table, 0, i, &q) && q.x == p->x && q.y == p->y) {
            if (section) *section = 0;
            if (index) *index = i;
            return 1;
        }
    }
    return 0;
}

// ---- node numbers of the language ----

static int NodeIndexCore(const MapObject* o, int* section, std::int32_t* first, std::int32_t* second,
                         int mode, int closed, int* status, std::int32_t* outCount) {
    // Turns 1-based numbers into 0-based indexes in place. Mode bit 2 asks for the complement of
    // the range, 4 admits one position past the end, and 8 says that second is given. Returns 0
    // when fine, 1 for a wrong kind, 2 for a bad section, 3 for a bad first and 4 for a bad second
    // number. A multipoint leaves section, status and outCount untouched.
    if (o->kind == kObjMultipoint) {
        std::int32_t e = (mode & 4) ? 1 : 0;
        if (*first < 1 || *first > o->u.multipoint.count + e) return 3;
        *first -= 1;
        if (mode & 8) *second -= 1;
        return 0;
    }
    if (!ObjIsPolyKind(o)) return 1;
    std::int32_t count = 0;
    if (status) *status = 0;
    bool complement = (mode & 2) != 0;
    std::int32_t e = (mode & 4) ? 1 : 0;
    int sc = o->u.poly.sectionCount;
    int sectionNumber = *section;
    // Below syntax version 300 the section number given for a polyline is ignored and section 1 is
    // used.
    if (o->kind == kObjPolyline && SyntaxVersion() < 300) sectionNumber = 1;
    int idx = ObjSectionByStorageOrder(o, sectionNumber);
    std::int32_t f = 0;
    if (idx < 0) {
        // With the extra position allowed, the number after the last section stands for a new one,
        // reported as status 1. Its node count f stays 0, so 1 is the sole node number accepted.
        if (e == 1 && sectionNumber == sc + 1) {
            if (status) *status = 1;
            idx = sc;
        } else {
            return 2;
        }
    } else {
        // This is the stored count, so a region's closing node has a number too: a ring of 4
        // corners accepts 1 to 5.
        f = ObjSections(o)[idx].nodeCount;
    }
    *section = idx;
    // *section already holds an index at this point, so after a result of 3 or 4 the caller's
    // values are partly converted and must not be passed in again.
    std::int32_t firstIdx = *first - 1;
    if (firstIdx < 0 || firstIdx > f - 1 + e) return 3;
    *first = firstIdx;
    if (!(mode & 8)) {
        if (outCount) *outCount = 0;
        return 0;
    }
    std::int32_t secondNumber = *second;
    std::int32_t secondIdx = secondNumber - 1;
    if (secondIdx < 0 || secondIdx > f - 1 + e) return 4;
    std::int32_t n = f + e;
    bool countSet = false;
    bool isRegion = o->kind == kObjRegion;
    // The closing node is the first node again, so a range that touches it is moved onto real
    // nodes. In a closed ring with f = 5, the numbers 5 to 3 start at index 0 and count 3, and 2
    // to 5 end at index 3 and also count 3.
    if (isRegion && !complement) {
        if (firstIdx == n - 1) {
            if (secondNumber == n || secondNumber == 1) {
                count = 1;
                countSet = true;
            } else {
                firstIdx = 0;
            }
        }
        if (secondIdx == n - 1) {
            if (closed) secondIdx = n - 2;
            if (firstIdx == secondIdx) {
                count = 1;
                countSet = true;
            }
        }
    }
    // A second node that is not after the first means running over the end. Numbers 4 to 2 in a
    // polyline of 5 give (5 - 3) + 2 = 4 nodes: 4, 5, 1, 2. Equal numbers go once around; with
    // closed set the start node is not counted twice.
    if (!countSet) {
        if (secondIdx > firstIdx)
            count = secondIdx - firstIdx + 1;
        else
            count = (n - firstIdx - (isRegion ? 1 : 0)) +
                    ((closed && secondIdx == firstIdx) ? secondIdx : secondIdx + 1);
    }
    // Counts what remains when the range is taken out; for a region the closing node is left out
    // as well. Removing 2 to 3 from a polyline of 5 leaves 3.
    if (complement) {
        std::int32_t t = secondIdx == firstIdx ? 1 : count;
        count = isRegion ? f - t - (1 - e) : n - t;
    }
    if ((closed && count <= 2) || count < 2) count = 0;
    if (count == 0 && status) *status = (sc + e == 1) ? 3 : 2;
    *first = firstIdx;
    *second = secondIdx;
    if (outCount) *outCount = count;
    return 0;
}

// Whether the range counts as a ring follows from the object's kind here, whereas
// ObjNodeIndexResolve lets the caller decide.
int ObjNodeIndexStep(const MapObject* o, int* section, std::int32_t* first, std::int32_t* second, int mode,
                     int* status, std::int32_t* count) {
    return NodeIndexCore(o, section, first, second, mode, o->kind == kObjRegion, status, count);
}

int ObjNodeIndexResolve(const MapObject* o, int* section, std::int32_t* first, std::int32_t* second,
                        int closed, std::int32_t* count) {
    // Of the bits in 9 the core tests just 8, so a second number is expected, with neither
    // complement nor extra position.
    return NodeIndexCore(o, section, first, second, 9, closed, nullptr, count);
}

// ---- new objects from nodes ----

MemHandle ObjExtractNodes(const MapObject* o, int section, std::int32_t first, std::int32_t last,
                          int asRegion) {
    // Indexes are 0-based, and a last not after first runs over the end of the section. The caller
    // owns the returned handle; null means bad input or a failed allocation.
    if (!ObjIsPolyKind(o) || section < 0 || section >= o->u.poly.sectionCount) return nullptr;
    const IntPoint* p = ObjSectionNodes(o, section);
    std::int32_t stored = ObjSections(o)[section].nodeCount;
    // The closing node of a region is left out, so running over the end does not yield the same
    // point twice.
    std::int32_t n = o->kind == kObjRegion ? stored - 1 : stored;
    if (n <= 0 || first < 0 || first >= n || last < 0 || last >= n) return nullptr;
    std::int32_t total = last > first ? last - first + 1 : (n - first) + (last + 1);
    // Equal indexes take the whole ring. With 4 nodes and index 2, a region gets 2, 3, 0, 1, while
    // a polyline gets 2, 3, 0, 1, 2 and so ends where it began. The loops below must fill exactly
    // this many.
    if (asRegion && last == first) total = (n - first) + last;
    IntPoint* buf = static_cast<IntPoint*>(BlockAlloc(static_cast<std::size_t>(total > 0 ? total : 1) * 8));
    if (!buf) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    std::int32_t k = 0;
    if (last > first) {
        for (std::int32_t i = first; i <= last; ++i) buf[k++] = p[i];
    } else {
        for (std::int32_t i = first; i < n; ++i) buf[k++] = p[i];
        std::int32_t upto = (asRegion && last == first) ? last - 1 : last;
        for (std::int32_t i = 0; i <= upto; ++i) buf[k++] = p[i];
    }
    MemHandle h = nullptr;
    MapObject* r = nullptr;
    if (!NewMapObject(&h, &r, asRegion ? kObjRegion : kObjPolyline, 0) || !ObjInsertNodes(r, 0, 0, buf, k)) {
        BlockFree(buf);
        FreeMapObject(&h);
        return nullptr;
    }
    BlockFree(buf);
    ObjCopyStyleFrom(o, r);
    // The label point is carried over when the kind stays the same; otherwise ObjRecalc is called
    // with 1 instead of 0.
    bool sameKind = r->kind == o->kind;
    if (sameKind) r->u.poly.label = o->u.poly.label;
    ObjRecalc(r, sameKind ? 0 : 1);
    return h;
}

// ---- ring cursors ----

static bool CursorOpenOn(RingCursor* c, MemHandle h) {
    // Zeroing comes first so that a cursor that gets no handle has no object and owns nothing,
    // which the other cursor functions detect and RingCursorClose can handle.
    std::memset(c, 0, sizeof *c);
    if (!h) return false;
    c->handle = h;
    c->object = static_cast<MapObject*>(h);
    c->ownsObject = 1;
    c->closed = c->object->kind == kObjRegion;
    // The table stays locked with node addresses while the cursor is open. The section count
    // beside it is a copy that has to be refreshed after edits.
    c->table = ObjLockSections(c->object, 1);
    c->sectionCount = c->object->u.poly.sectionCount;
    return true;
}

// The cursor will free what it gets here, so the source object itself is not handed over but a
// clone or a conversion of it.
static MemHandle CursorInput(const MapObject* o) {
    if (o->kind == kObjLine || o->kind == kObjArc) return ObjToPolylineOrRegion(o, 0);
    if (ObjIsPolyKind(o)) return ObjCloneIf(o);
    return ObjToPolylineOrRegion(o, 1);
}

Flag16 RingCursorsOpen(const MapObject* a, const MapObject* b, RingCursor* inA, RingCursor* inB,
                       RingCursor* out1, RingCursor* out2, int asPolylines) {
    bool ok = true;
    // The call stands before "&& ok" so that it runs even after an earlier failure. Each requested
    // cursor is thus initialised and can be closed when the result is 0. Asking for an input
    // cursor without its object counts as a failure.
    if (inA) ok = CursorOpenOn(inA, a ? CursorInput(a) : nullptr) && ok;
    if (inB) ok = CursorOpenOn(inB, b ? CursorInput(b) : nullptr) && ok;
    // The output kind depends on a and asPolylines; b has no say in it.
    ObjectKind outKind = (asPolylines || (a && a->kind == kObjPolyline)) ? kObjPolyline : kObjRegion;
    RingCursor* outs[2] = {out1, out2};
    for (RingCursor* c : outs) {
        if (!c) continue;
        MemHandle h = nullptr;
        MapObject* o = nullptr;
        if (!NewMapObject(&h, &o, outKind, 0)) {
            FreeMapObject(&h);
            std::memset(c, 0, sizeof *c);
            ok = false;
            continue;
        }
        if (a) ObjCopyStyle(o, a);
        ok = CursorOpenOn(c, h) && ok;
    }
    return ok;
}

// Plain pointer distance: node must belong to this very section, which is not checked. A bad
// section gives -1.
std::int32_t RingCursorNodeIndex(const RingCursor* c, int section, const IntPoint* node) {
    if (!c->object || section < 0 || section >= c->sectionCount) return -1;
    return static_cast<std::int32_t>(node - SectionNodes(&c->table[section]));
}

IntPoint* RingCursorNode(const RingCursor* c, int section, std::int32_t n) {
    if (!c->object || section < 0 || section >= c->sectionCount) return nullptr;
    // The stored count applies, so a region's closing node can be reached here, unlike in
    // RingCursorNextNode.
    if (n < 0 || n >= c->table[section].nodeCount) return nullptr;
    return SectionNodes(&c->table[section]) + n;
}

IntPoint* RingCursorNextNode(const RingCursor* c, int section, const IntPoint* node, int forward) {
    if (!c->object || section < 0 || section >= c->sectionCount) return nullptr;
    IntPoint* first = SectionNodes(&c->table[section]);
    std::int32_t cnt = c->table[section].nodeCount;
    std::int32_t i = static_cast<std::int32_t>(node - first);
    // Stepping skips the closing node. With 5 stored nodes in a region, index 3 is followed by 0,
    // and going back from 0 leads to 3. An open section gives null at its ends; a ring does not,
    // so a loop around it must stop at its own start node.
    std::int32_t real = c->closed ? cnt - 1 : cnt;
    if (real <= 0) return nullptr;
    if (forward) {
        if (i + 1 < real) return first + i + 1;
        return c->closed ? first : nullptr;
    }
    if (i > 0) return first + i - 1;
    return c->closed ? first + real - 1 : nullptr;
}

Flag16 RingCursorDeleteNodes(RingCursor* c, int section, std::int32_t index, std::int32_t count) {
    if (!c->object) return 0;
    Flag16 ok = SectionTableDeleteNodes(c->object, c->table, section, index, count, 1);
    // Deleting can also drop a section that became too small, so the table and the count are read
    // again. Node pointers and section numbers held from before may no longer fit.
    c->table = ObjSections(c->object);
    c->sectionCount = c->object->u.poly.sectionCount;
    return ok;
}

Flag16 RingCursorAppendSection(RingCursor* c, const IntPoint* nodes, std::int32_t count) {
    if (!c->object) return 0;
    // The insertion can move the block, which would leave the locked addresses dangling, so the
    // table goes back to offsets first. It is locked again even after a failure, keeping the
    // cursor usable. Node pointers taken earlier are void, and nodes must not point into this
    // cursor's own block.
    ObjUnlockSections(c->object, c->table, 1);
    Flag16 ok = ObjInsertNodes(c->object, c->object->u.poly.sectionCount, 0, nodes, count);
    c->table = ObjLockSections(c->object, 1);
    c->sectionCount = c->object->u.poly.sectionCount;
    return ok;
}

void RingCursorClose(RingCursor* c) {
    // Unlocking needs the table, so it has to come before the block is freed.
    if (c->object) ObjUnlockSections(c->object, c->table, 1);
    if (c->ownsObject == 1)
        FreeMapObject(&c->handle);
    else if (c->ownsObject == 2 && c->object)
        ObjFreeData(c->object);
    // Clearing the cursor also clears ownsObject, so closing it a second time frees nothing.
    std::memset(c, 0, sizeof *c);
}
