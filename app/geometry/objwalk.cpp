// Walks over object geometry, and curves and boxes turned into nodes.
#include "geometry/objwalk.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/errors.h"
#include "core/memory.h"
#include "geometry/arcs.h"
#include "geometry/collection.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "res/msgids.h"

namespace {
// Default for ObjToPolylineOrRegion; the other converters take the resolution as an argument.
// ObjSetCurveResolution is the only writer and keeps it within the permitted range.
std::int32_t gCurveResolution = 100;

// Calls fn for consecutive node pairs; equal pairs are skipped when asked.
Flag16 PairWalk(const IntPoint* p, std::int32_t n, SegmentFn fn, void* user, bool skipEqual, Flag16* last) {
    // With fewer than two nodes fn is not called and *last keeps its value, which is why callers
    // preset it to 1. A return of 0 means that fn asked to stop.
    for (std::int32_t i = 1; i < n; ++i) {
        if (skipEqual && p[i - 1].x == p[i].x && p[i - 1].y == p[i].y) continue;
        *last = fn(&p[i - 1], &p[i], user);
        if (!*last) return 0;
    }
    return 1;
}
}  // namespace

// Returns 0 for an empty object or when fn stops the walk. Kinds without straight segments return
// 1 with no call to fn, so 1 does not prove that anything was visited.
Flag16 ObjForEachSegment(const MapObject* o, SegmentFn fn, void* user) {
    if (ObjIsEmpty(o)) return 0;
    Flag16 last = 1;
    if (o->kind == kObjLine) {
        IntPoint a{o->u.line.x1, o->u.line.y1}, b{o->u.line.x2, o->u.line.y2};
        return fn(&a, &b, user);
    }
    if (ObjIsPolyKind(o)) {
        for (int s = 0; s < o->u.poly.sectionCount; ++s) {
            // Each section is walked by itself, so no segment joins the end of one section to the
            // start of the next. Repeated nodes are skipped, so fn gets no zero-length segment
            // here.
            const IntPoint* p = ObjSectionNodes(o, s);
            if (!PairWalk(p, ObjSections(o)[s].nodeCount, fn, user, true, &last)) return last;
        }
        return last;
    }
    if (ObjIsBoxKind(o)) {
        IntPoint ring[5];
        ObjCornerRing(ring, o);
        // Boxes have no stored nodes, so their four sides are built from the bounds. Equal corners
        // are not skipped: a flat box still yields four calls unless fn stops.
        PairWalk(ring, 5, fn, user, false, &last);
        return last;
    }
    return 1;
}

// Hands fn curve pieces as start, control and end point. Only polylines with the smooth flag are
// walked; other non-empty objects return 1 without a call.
Flag16 ObjForEachSmoothSegment(const MapObject* o, SmoothSegmentFn fn, void* user) {
    if (ObjIsEmpty(o)) return 0;
    if (o->kind != kObjPolyline || !(o->u.poly.flags & kPolySmooth)) return 1;
    Flag16 last = 1;
    for (int s = 0; s < o->u.poly.sectionCount; ++s) {
        const IntPoint* p = ObjSectionNodes(o, s);
        std::int32_t n = ObjSections(o)[s].nodeCount;
        if (n == 1) {
            // A lone node and a pair still give one piece each, the pair with its midpoint as
            // control point, so short sections are not lost.
            last = fn(&p[0], &p[0], &p[0], user);
        } else if (n == 2) {
            IntPoint m;
            PointMidpoint(&p[0], &p[1], &m);
            last = fn(&p[0], &m, &p[1], user);
        } else if (n > 2) {
            // Every inner node is the control point of one piece, and neighbouring pieces meet
            // halfway between their control points. With four nodes there are two pieces: p0, p1,
            // mid(p1,p2) and then mid(p1,p2), p2, p3. With three nodes the single piece runs from
            // p0 to p2.
            for (std::int32_t q = 1; q <= n - 2; ++q) {
                IntPoint a = p[0], b = p[n - 1];
                if (q > 1) PointMidpoint(&p[q], &p[q - 1], &a);
                if (q < n - 2) PointMidpoint(&p[q], &p[q + 1], &b);
                last = fn(&a, &p[q], &b, user);
                if (!last) return 0;
            }
        }
        if (!last) return 0;
    }
    return last;
}

Flag16 ObjForEachNode(const MapObject* o, NodeFn fn, void* user) {
    if (ObjIsEmpty(o)) return 0;
    Flag16 last = 1;
    switch (o->kind) {
        case kObjPoint: {
            IntPoint p{o->u.point.x, o->u.point.y};
            return fn(&p, user);
        }
        case kObjLine: {
            IntPoint a{o->u.line.x1, o->u.line.y1}, b{o->u.line.x2, o->u.line.y2};
            last = fn(&a, user);
            return last ? fn(&b, user) : last;
        }
        case kObjPolyline:
        case kObjRegion:
            for (int s = 0; s < o->u.poly.sectionCount; ++s) {
                const IntPoint* p = ObjSectionNodes(o, s);
                for (std::int32_t i = 0; i < ObjSections(o)[s].nodeCount; ++i)
                    if (!(last = fn(&p[i], user))) return 0;
            }
            return last;
        case kObjText:
        case kObjRect:
        case kObjRoundRect: {
            IntPoint c[4];
            // These kinds store no nodes, so the four corners of the bounds stand in for them.
            // Unlike ObjCornerRing, no closing corner is repeated.
            RectCorners(&o->bounds, c);
            for (auto& p : c)
                if (!(last = fn(&p, user))) return 0;
            return last;
        }
        case kObjMultipoint: {
            const IntPoint* p = static_cast<const IntPoint*>(o->data);
            for (std::int32_t i = 0; p && i < o->u.multipoint.count; ++i)
                if (!(last = fn(&p[i], user))) return 0;
            return last;
        }
        // Arcs, ellipses and collections end up here and report success without any node being
        // visited.
        default:
            return 1;
    }
}

Flag16 ObjForEachSection(MapObject* o, SectionFn fn, void* user) {
    if (ObjIsEmpty(o) || !ObjIsPolyKind(o) || !o->data) return 0;
    // Read before locking, so that a table already locked by the caller stays locked afterwards
    // and pointers held into it are not disturbed.
    bool wasLocked = (o->flags & kObjFlagSectionsLocked) != 0;
    SectionRec* t = ObjLockSections(o, 1);
    Flag16 last = 1;
    for (int s = 0; s < o->u.poly.sectionCount; ++s)
        if (!(last = fn(&t[s], user))) break;
    if (!wasLocked) ObjUnlockSections(o, t, 1);
    return last;
}

Flag16 SectionForEachNode(const SectionRec* s, NodeFn fn, void* user) {
    const IntPoint* p = SectionNodes(s);
    Flag16 last = 1;
    for (std::int32_t i = 0; i < s->nodeCount; ++i)
        if (!(last = fn(&p[i], user))) return 0;
    return last;
}

// Unlike ObjForEachSegment, this passes on zero-length segments between repeated nodes. PairWalk's
// own result can be ignored because last is already 0 after a stop.
Flag16 SectionForEachSegment(const SectionRec* s, SegmentFn fn, void* user) {
    Flag16 last = 1;
    PairWalk(SectionNodes(s), s->nodeCount, fn, user, false, &last);
    return last;
}

// ---- parts ----

static Flag16 PolyParts(const MapObject* o, int eachSection, PartFn fn, void* user) {
    const SectionRec* t = ObjSections(o);
    int n = o->u.poly.sectionCount;
    Flag16 last = 1;
    for (int s = 0; s < n;) {
        // A group is an outer section followed directly by its holes. With holeCount 2 at section
        // 0, sections 0 to 2 form one part and the next part starts at 3. With eachSection set,
        // holes become parts of their own.
        int groupLen = eachSection ? 1 : 1 + t[s].holeCount;
        // Keeps a hole count that reaches past the table from reading beyond the last section.
        if (s + groupLen > n) groupLen = n - s;
        MemHandle h = nullptr;
        MapObject* part = nullptr;
        std::int32_t nodes = 0;
        // Counts closing nodes too, although fewer are inserted for a region, because the
        // insertion adds the closing node back and needs room for it.
        for (int k = s; k < s + groupLen; ++k) nodes += t[k].nodeCount;
        int first = 0;
        if (!NewMapObject(&h, &part, o->kind, 0) || !ObjAddSections(part, groupLen, nodes, &first)) {
            FreeMapObject(&h);
            return 0;
        }
        for (int k = 0; k < groupLen; ++k) {
            const SectionRec& sec = t[s + k];
            std::int32_t cnt = sec.nodeCount;
            if (o->kind == kObjRegion && cnt > 0) cnt -= 1;  // the insertion closes the ring again
            if (cnt > 0 && !ObjInsertNodes(part, first + k, 0, ObjSectionNodes(o, s + k), cnt)) {
                FreeMapObject(&h);
                return 0;
            }
        }
        // The sections were copied in group order, outer ring first, so the variant that keeps
        // groups is used.
        ObjRecalcKeepGroups(part, 1);
        ObjCopyStyle(part, o);
        // The part is not freed after the call: fn receives the handle and takes over the object.
        // The same holds for every part passed out by ForEachObjectPart.
        last = fn(&h, user);
        if (!last) return 0;
        s += groupLen;
    }
    return last;
}

// Splits an object into standalone objects and passes them to fn one at a time. Simple shapes
// yield one clone, a multipoint one point object per node with the shared symbol, and a collection
// the parts of its members in turn. Kinds not listed return 0.
Flag16 ForEachObjectPart(const MapObject* o, int eachSection, PartFn fn, void* user) {
    switch (o->kind) {
        case kObjPoint:
        case kObjLine:
        case kObjArc:
        case kObjRect:
        case kObjRoundRect:
        case kObjEllipse: {
            MemHandle h = ObjClone(o);
            if (!h) return 0;
            return fn(&h, user);
        }
        case kObjPolyline:
        case kObjRegion:
            if (!o->data) return 0;
            return PolyParts(o, eachSection, fn, user);
        case kObjMultipoint: {
            const IntPoint* p = static_cast<const IntPoint*>(o->data);
            Flag16 last = 1;
            for (std::int32_t i = 0; p && i < o->u.multipoint.count; ++i) {
                MemHandle h = nullptr;
                MapObject* pt = nullptr;
                if (!NewMapObject(&h, &pt, kObjPoint, 0)) {
                    FreeMapObject(&h);
                    return 0;
                }
                ObjSetPointAndSymbol(pt, &p[i], &o->u.multipoint.symbol);
                if (!(last = fn(&h, user))) return 0;
            }
            return last;
        }
        case kObjCollection: {
            const MapObject* parts[3] = {o->u.collection.region, o->u.collection.polyline,
                                         o->u.collection.multipoint};
            Flag16 last = 1;
            for (const MapObject* part : parts) {
                // Missing and empty members are passed over, since the recursive call could return
                // 0 for them and end the walk early.
                if (!part || ObjIsEmpty(part)) continue;
                if (!(last = ForEachObjectPart(part, eachSection, fn, user))) return 0;
            }
            return last;
        }
        default:
            return 0;
    }
}

// ---- curves and shapes ----

Flag16 ObjSetCurveResolution(std::int32_t n) {
    if (n < kCurveResolutionMin || n > kCurveResolutionMax) {
        // The limits are literal text here, so changing the constants means changing this message
        // as well. The old setting stays in force after a rejected value.
        ReportError(kSevError, kMsgValueNotBetween, "2", "1048570");
        return 0;
    }
    gCurveResolution = n;
    return 1;
}

std::int32_t ObjGetCurveResolution() {
    return gCurveResolution;
}

// Approximates an arc or ellipse by a chain of nodes in a newly allocated block that the caller
// must free through handle. Returns the node count, or 0 for other kinds, a resolution below 2, an
// oversized result or a failed allocation.
std::int32_t ObjCurveToNodes(const MapObject* o, std::int32_t resolution, MemHandle* handle,
                             IntPoint** nodes) {
    if ((o->kind != kObjArc && o->kind != kObjEllipse) || resolution < 2) return 0;
    IntRect r = o->kind == kObjArc ? o->u.arc.rect : o->bounds;
    int start = o->kind == kObjArc ? o->u.arc.start : 0;
    int end = o->kind == kObjArc ? o->u.arc.end : 3600;
    if (resolution > kCurveResolutionMax) resolution = kCurveResolutionMax;
    std::int64_t sweep = end - start;
    // Angles are in tenths of a degree, and an arc may pass through zero. From 2700 to 900 the
    // difference is -1800, which becomes a sweep of 1800, half a turn.
    if (end < start) sweep += 3600;
    // The resolution applies to a full turn and is scaled by the sweep. At 100, half a turn gives
    // 2 + 50 = 52 nodes and a full ellipse 102. The constant 2 guarantees both end points even for
    // a tiny sweep.
    std::int64_t count = 2 + (static_cast<std::int64_t>(resolution) * sweep) / 3600;
    if (count * 8 > static_cast<std::int64_t>(kMaxObjectData)) return 0;
    void* p = nullptr;
    if (!ObjBlockAlloc(static_cast<std::uint32_t>(count * 8), handle, &p)) return 0;
    auto* out = static_cast<IntPoint*>(p);
    IntPoint c;
    RectCenter(&r, &c);
    // Widened to 64 bits before subtracting, since the distance between two 32-bit coordinates may
    // not fit in 32 bits. The halving is a whole-number division, so a width of 5 gives a half
    // axis of 2.
    double a = static_cast<double>((static_cast<std::int64_t>(r.x2) - r.x1) / 2);
    double b = static_cast<double>((static_cast<std::int64_t>(r.y2) - r.y1) / 2);
    // Divides by count - 1 because that many gaps lie between count nodes, which puts the last
    // node at the end angle.
    double step = static_cast<double>(sweep) * std::numbers::pi / (static_cast<double>(count - 1) * 1800.0);
    double t0 = start * std::numbers::pi / 1800.0;
    EllipseArcPoints(c, a, b, t0, step, static_cast<std::int32_t>(count), out);
    // Rounding error at a full turn would leave the chain a unit short of closed.
    if (sweep == 3600) out[count - 1] = out[0];
    if (nodes) *nodes = out;
    return static_cast<std::int32_t>(count);
}

// Writes the bounds as a closed ring, the fifth point repeating the first. Callers rely on this
// order and on room for five points.
int ObjCornerRing(IntPoint out[5], const MapObject* o) {
    const IntRect& r = o->bounds;
    out[0] = {r.x1, r.y1};
    out[1] = {r.x1, r.y2};
    out[2] = {r.x2, r.y2};
    out[3] = {r.x2, r.y1};
    out[4] = {r.x1, r.y1};
    return 5;
}

// Turns a simple shape into a node block owned by the caller through handle. A rounded rectangle
// gives its plain corners, without the rounding. On failure the count is 0.
std::int32_t ObjShapeToNodes(MemHandle* handle, const MapObject* o, IntPoint** nodes, int forRegion,
                             std::int32_t resolution) {
    std::int32_t n = 0;
    void* p = nullptr;
    switch (o->kind) {
        case kObjLine:
            // Sizes are in bytes at 8 per node: 16 holds the two line ends, and 40 below holds the
            // five ring points.
            if (!ObjBlockAlloc(16, handle, &p)) return 0;
            static_cast<IntPoint*>(p)[0] = {o->u.line.x1, o->u.line.y1};
            static_cast<IntPoint*>(p)[1] = {o->u.line.x2, o->u.line.y2};
            n = 2;
            break;
        case kObjRect:
        case kObjRoundRect:
            if (!ObjBlockAlloc(40, handle, &p)) return 0;
            n = ObjCornerRing(static_cast<IntPoint*>(p), o);
            break;
        case kObjArc:
        case kObjEllipse: {
            IntPoint* q = nullptr;
            n = ObjCurveToNodes(o, resolution, handle, &q);
            p = q;
            break;
        }
        default:
            return 0;
    }
    if (nodes) *nodes = static_cast<IntPoint*>(p);
    // Region insertion closes the ring itself, so the repeated last node is left out of the count,
    // turning a rectangle's 5 into 4. The node stays in the block. The test depends on the enum
    // order.
    if (forRegion && o->kind >= kObjRegion && o->kind <= kObjEllipse && n > 0) n -= 1;
    return n;
}

// ---- conversion ----

MemHandle ObjFromNodesWithStyle(const IntPoint* nodes, std::int32_t count, const MapObject* styleSource,
                                int asRegion) {
    // The nodes are copied into the new object, so the caller keeps its own array. Returns null
    // for no nodes or if the object cannot be built.
    if (!nodes || count <= 0) return nullptr;
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&h, &o, asRegion ? kObjRegion : kObjPolyline, 0) ||
        !ObjInsertNodes(o, 0, 0, nodes, count)) {
        FreeMapObject(&h);
        return nullptr;
    }
    bool labelCopied = false;
    if (styleSource) {
        // A label point is only taken over between objects of the same kind. It is set before
        // ObjRecalc, which then gets 0 so that it is not forced to search for a new one.
        if (styleSource->kind == o->kind) {
            IntPoint label;
            if (GetObjectAttribute(styleSource, kAttrLabelPoint, &label)) {
                ObjSetCentroid(o, &label, 0);
                labelCopied = true;
            }
        }
        ObjCopyStyleFrom(styleSource, o);
    }
    ObjRecalc(o, labelCopied ? 0 : 1);
    return h;
}

MemHandle ObjFromNodes(const IntPoint* nodes, std::int32_t count, int asRegion) {
    return ObjFromNodesWithStyle(nodes, count, nullptr, asRegion);
}

MemHandle ObjPolyRegionSwap(int toRegion, const MapObject* o) {
    if (!ObjIsPolyKind(o)) return nullptr;
    MemHandle h = ObjCloneIf(o);
    if (!h) return nullptr;
    auto* c = static_cast<MapObject*>(h);
    ObjectKind want = toRegion ? kObjRegion : kObjPolyline;
    // Already the wanted kind, so the plain clone is the result, with its smoothing and label
    // untouched.
    if (c->kind == want) return h;
    if (toRegion) {
        // Open sections get their first node appended so that every ring is closed.
        for (int s = 0; s < c->u.poly.sectionCount; ++s) {
            std::int32_t n = ObjSections(c)[s].nodeCount;
            if (n == 0) continue;
            IntPoint* p = ObjSectionNodes(c, s);
            // Already closed, which includes a section with a single node.
            if (p[0].x == p[n - 1].x && p[0].y == p[n - 1].y) continue;
            // Copied by value because p points into the data block that is about to grow.
            IntPoint first = p[0];
            c->kind = kObjPolyline;  // append as a plain path node
            if (!ObjGrowDataBlock(1, c, nullptr, 0) ||
                !SectionTableInsertNodes(c, nullptr, s, n, &first, 1)) {
                FreeMapObject(&h);
                return nullptr;
            }
        }
        c->kind = kObjRegion;
    } else {
        c->kind = kObjPolyline;
    }
    // ObjCopyStyleFrom carries the smooth flag over only between two polylines; the kinds differ
    // here, so it stays cleared.
    c->u.poly.flags &= ~kPolySmooth;
    ObjCopyStyleFrom(o, c);
    ObjRecalc(c, 1);
    return h;
}

MemHandle ObjConvertWithResolution(const MapObject* o, int toRegion, std::int32_t resolution) {
    switch (o->kind) {
        case kObjPolyline:
        case kObjRegion:
            return ObjPolyRegionSwap(toRegion, o);
        case kObjLine:
        case kObjArc:
        case kObjRect:
        case kObjRoundRect:
        case kObjEllipse: {
            MemHandle nodesHandle = nullptr;
            IntPoint* nodes = nullptr;
            std::int32_t n = ObjShapeToNodes(&nodesHandle, o, &nodes, toRegion, resolution);
            MemHandle h = n > 0 ? ObjFromNodesWithStyle(nodes, n, o, toRegion) : nullptr;
            // Runs whether or not the conversion worked; the new object holds its own copy of the
            // nodes by then.
            FreeHandle(&nodesHandle);
            return h;
        }
        default:
            return nullptr;
    }
}

MemHandle ObjToPolylineOrRegion(const MapObject* o, int toRegion) {
    return ObjConvertWithResolution(o, toRegion, gCurveResolution);
}
