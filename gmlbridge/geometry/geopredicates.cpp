// Point-in-shape tests, the spatial relations between two objects, the
// distance from a point, nodes found in a rectangle, arcs divided into
// points, and moving and scaling of coordinates.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "geometry/arcs.h"
#include "gmlbridge/geometry/geoobjectimpl.h"
#include "gmlbridge/geometry/geoprims.h"

namespace {
bool SamePt(const IntPoint& a, const IntPoint& b) {
    return a.x == b.x && a.y == b.y;
}

// Calls fn over every stored node of every ring of a node object.
template <class Fn>
bool AnyStoredNode(const GeoObject* o, Fn fn) {
    // A caller that wants to visit the whole set instead of searching, as DistanceToPoint does for
    // a multipoint, returns false from fn each time. An object without sections gives false.
    for (std::int16_t s = 0; s < o->GetRawSectionCount(); ++s) {
        const GeoSection* sec = o->GetSection(s);
        const IntPoint* p = GeoSectionNodes(sec);
        for (std::int32_t i = 0; i < sec->nodeCount; ++i)
            if (fn(p[i])) return true;
    }
    return false;
}

// Walks of the interface's iterations with a lambda.
template <class Fn>
bool AnyNodeOf(const GeoObject* o, Fn fn) {
    // The iteration takes a plain callback and a void pointer, so the lambda's address and the
    // result travel together in this struct. It lives on the stack and is read as soon as
    // ForEachNode returns.
    struct Walk {
        Fn* fn;
        bool hit;
    } w{&fn, false};
    o->ForEachNode(
        [](const IntPoint* p, void* u) {
            auto* w = static_cast<Walk*>(u);
            // Each call overwrites hit. That gives the right answer because a hit also returns
            // false, which asks the iteration to stop, so no later node can clear it.
            w->hit = (*w->fn)(*p);
            return !w->hit;
        },
        &w);
    return w.hit;
}

// Same scheme as AnyNodeOf, for pairs of segment ends. With no segments the result is false.
template <class Fn>
bool AnySegmentOf(const GeoObject* o, Fn fn) {
    struct Walk {
        Fn* fn;
        bool hit;
    } w{&fn, false};
    o->ForEachSegment(
        [](const IntPoint* a, const IntPoint* b, void* u) {
            auto* w = static_cast<Walk*>(u);
            w->hit = (*w->fn)(*a, *b);
            return !w->hit;
        },
        &w);
    return w.hit;
}

// Searches for a node that fails fn and negates the result, so an object without nodes passes.
template <class Fn>
bool AllNodesOf(const GeoObject* o, Fn fn) {
    return !AnyNodeOf(o, [&](const IntPoint& p) { return !fn(p); });
}

// Also passes when there are no segments at all. A caller that needs at least one must check for
// it, as OnLine does with its any flag.
template <class Fn>
bool AllSegmentsOf(const GeoObject* o, Fn fn) {
    return !AnySegmentOf(o, [&](const IntPoint& a, const IntPoint& b) { return !fn(a, b); });
}

// Any edge of the region's rings that meets the segment (touches included).
bool SegmentCrossesRegionEdge(const IntPoint& a, const IntPoint& b, const GeoObject* region) {
    IntRect box;
    RectFromPoints(&box, &a, &b);
    for (std::int16_t s = 0; s < region->GetRawSectionCount(); ++s) {
        const GeoSection* sec = region->GetSection(s);
        // A ring whose bounds miss the segment's box cannot meet the segment, so its edges need no
        // test. This relies on the section bounds being kept in step with the nodes, as OffsetBy
        // and ScaleStoredCoordinates do.
        if (!RectsOverlap(&box, &sec->bounds)) continue;
        const IntPoint* p = GeoSectionNodes(sec);
        // Only consecutive stored nodes form edges. No edge is added from the last node back to
        // the first, so a ring has to repeat its first node at the end to be closed.
        for (std::int32_t i = 0; i + 1 < sec->nodeCount; ++i) {
            std::int16_t code = 0;
            if (SegmentIntersection(&a, &b, &p[i], &p[i + 1], nullptr, &code)) return true;
        }
    }
    return false;
}

// The segment stays inside the region: the pieces between its ends and its
// meetings with the region's edges have their midpoints inside.
bool SegmentWithinRegionObject(const IntPoint& a, const IntPoint& b, const GeoObject* region) {
    // Region edges count as inside in PointInRegion, so a segment may start or end on the
    // boundary.
    if (!region->PointInRegion(&a) || !region->PointInRegion(&b)) return false;
    // The points of a vertical segment share one x, so they are ordered by y. Other segments are
    // ordered by x.
    const bool byY = a.x == b.x;
    auto key = [byY](const IntPoint& p) { return byY ? p.y : p.x; };
    GeoPointBuffer list;
    // If the buffer cannot grow, the answer is false, the same as for a segment that is not
    // inside.
    if (!list.Append(a) || !list.Append(b)) return false;
    IntRect box;
    RectFromPoints(&box, &a, &b);
    for (std::int16_t s = 0; s < region->GetRawSectionCount(); ++s) {
        const GeoSection* sec = region->GetSection(s);
        if (!RectsOverlap(&box, &sec->bounds)) continue;
        const IntPoint* p = GeoSectionNodes(sec);
        for (std::int32_t i = 0; i + 1 < sec->nodeCount; ++i) {
            std::int16_t code = 0;
            IntPoint meet[2] = {};
            if (!SegmentIntersection(&a, &b, &p[i], &p[i + 1], meet, &code)) continue;
            // The segment coincides with an edge of the region. The boundary counts as inside, so
            // no piece needs testing.
            if (code == kSegSame) return true;
            if (!list.Append(meet[0])) return false;
            // An overlap is a stretch with two ends, and both are needed as cut points. Other
            // meetings supply one point.
            if (code == kSegOverlap && !list.Append(meet[1])) return false;
        }
    }
    // The direction of the sort does not matter, since only the pieces between neighbours are
    // examined.
    IntPoint* v = list.Data();
    std::sort(v, v + list.Count(), [&](const IntPoint& p, const IntPoint& q) { return key(p) < key(q); });
    // A corner can be reported by both edges that share it. Dropping equal neighbours avoids
    // testing a piece of no length.
    const std::int32_t n = static_cast<std::int32_t>(
        std::unique(v, v + list.Count(), [](const IntPoint& p, const IntPoint& q) { return SamePt(p, q); }) -
        v);
    // Take a horizontal segment from x 0 to 10 over a notch that cuts it at 4 and 6. The list is
    // 0, 4, 6, 10 and the midpoints are 2, 5 and 8. The one at 5 is outside, so the result is
    // false although both ends are inside.
    for (std::int32_t i = 0; i + 1 < n; ++i) {
        IntPoint mid;
        Midpoint(&v[i], &v[i + 1], &mid);
        if (!region->PointInRegion(&mid)) return false;
    }
    return true;
}

// The object lies inside the region (every node, every segment, and for a
// closed object no hole of the region inside it).
bool WithinRegion(const GeoObject* o, const GeoObject* region) {
    if (!region || !region->IsRegion() || region->IsEmpty()) return false;
    if (!AllNodesOf(o, [&](const IntPoint& p) { return region->PointInRegion(&p); })) return false;
    if (o->IsPoint()) return true;
    if (!AllSegmentsOf(
            o, [&](const IntPoint& a, const IntPoint& b) { return SegmentWithinRegionObject(a, b, region); }))
        return false;
    if (o->IsClosed()) {
        // An outer ring at g is followed directly by its holes. With 2 holes, g + 1 and g + 2 are
        // holes and g + 3 is the next outer ring. The extra bound on g + h keeps a hole count that
        // is too large from reading past the sections.
        for (std::int16_t g = 0; g < region->GetRawSectionCount();) {
            const std::int16_t holes = region->GetHoleCount(g);
            for (std::int16_t h = 1; h <= holes && g + h < region->GetRawSectionCount(); ++h) {
                // Nodes and segments inside the region do not rule out a hole that the object
                // surrounds completely. Such a hole has its nodes in the object's area, which is
                // what this finds.
                const GeoSection* sec = region->GetSection(static_cast<std::int16_t>(g + h));
                const IntPoint* p = GeoSectionNodes(sec);
                for (std::int32_t i = 0; i < sec->nodeCount; ++i)
                    if (o->AreaContainsPoint(&p[i])) return false;
            }
            g = static_cast<std::int16_t>(g + 1 + holes);
        }
    }
    return true;
}

// The object lies on the linear object's segments.
bool OnLine(const GeoObject* o, const GeoObject* line) {
    // An object with an area cannot lie on a line, so closed objects are refused before any
    // segment is compared.
    if (!line || o->IsClosed()) return false;
    if (o->IsPoint()) {
        IntPoint p;
        o->GetPoint(&p);
        return AnySegmentOf(
            line, [&](const IntPoint& a, const IntPoint& b) { return PointOnSegment(&p, &a, &b) != 0; });
    }
    // AllSegmentsOf is true for an object without segments. This flag records that at least one
    // was seen, so such an object is not reported as lying on the line.
    bool any = false;
    const bool all = AllSegmentsOf(o, [&](const IntPoint& a, const IntPoint& b) {
        any = true;
        return AnySegmentOf(line, [&](const IntPoint& c, const IntPoint& d) {
            return SegmentOnSegment(&a, &b, &c, &d) != 0;
        });
    });
    return any && all;
}

// The ellipse of e's bounds against another object.
bool EllipseMeets(const GeoObject* e, const GeoObject* x) {
    IntRect eb;
    e->GetBounds(&eb);
    if (x->IsEllipse()) {
        IntRect xb;
        x->GetBounds(&xb);
        IntPoint corners[4];
        RectCorners(&xb, corners);
        for (const IntPoint& c : corners)
            if (EllipseRectContainsPoint(&c, &eb)) return true;
        RectCorners(&eb, corners);
        for (const IntPoint& c : corners)
            if (EllipseRectContainsPoint(&c, &xb)) return true;
        return EllipseRectsCross(&eb, &xb) != 0;
    }
    // An ellipse wholly inside a region may touch no edge and hold no node of it, so the later
    // tests would miss it. Its centre lying in the region catches that case.
    if (x->IsRegion()) {
        IntPoint c;
        RectCenter(&eb, &c);
        if (x->PointInRegion(&c)) return true;
    } else if (x->IsFrameBased()) {
        IntRect xb;
        x->GetBounds(&xb);
        // The matching case for a frame: an ellipse whose bounds fit inside the frame meets it
        // even when no side of the frame reaches the ellipse.
        if (RectIsInside(&eb, &xb)) return true;
    }
    // Nodes are tried first. The segment test that follows catches a segment that passes through
    // the ellipse with both ends outside.
    if (AnyNodeOf(x, [&](const IntPoint& p) { return EllipseRectContainsPoint(&p, &eb) != 0; })) return true;
    return AnySegmentOf(
        x, [&](const IntPoint& a, const IntPoint& b) { return SegmentMeetsEllipseRect(&a, &b, &eb) != 0; });
}

bool RegionMeets(const GeoObject* r, const GeoObject* x) {
    if (AnyNodeOf(x, [&](const IntPoint& p) { return r->PointInRegion(&p); })) return true;
    if (AnySegmentOf(x,
                     [&](const IntPoint& a, const IntPoint& b) { return SegmentCrossesRegionEdge(a, b, r); }))
        return true;
    // Reached when no node of x is in the region and no edges meet. Ring 0 is then either wholly
    // inside x or wholly outside, so its first node decides for that ring.
    if (x->IsClosed() && r->GetRawSectionCount() > 0) {
        const IntPoint* first = r->GetSectionNodes(0);
        if (first && x->AreaContainsPoint(first)) return true;
    }
    return false;
}

// Arcs are measured and tested through their outline of points.
struct ArcAsPline {
    // The object to work with: the original if it is not an arc, otherwise the outline. It is null
    // when the outline could not be made, so callers check it before use.
    const GeoObject* use;
    // Set only for an arc and owned here. The outline lives as long as this helper, so use must
    // not be kept beyond its scope.
    GeoObject* made = nullptr;
    explicit ArcAsPline(const GeoObject* o) : use(o) {
        if (o->IsArc()) {
            made = GeoObjectImpl::CreateFromGeometry(o, false);
            use = made;
        }
    }
    ~ArcAsPline() { delete made; }
    // A copy would delete the same outline a second time.
    ArcAsPline(const ArcAsPline&) = delete;
    ArcAsPline& operator=(const ArcAsPline&) = delete;
};
}  // namespace

// ---- Point tests ----

bool GeoObjectImpl::RegionContainsPoint(const IntPoint* point, std::int16_t* onEdge) const {
    // Cleared before any early return, so a caller that passes onEdge can read it after a false
    // result too.
    if (onEdge) *onEdge = 0;
    if (type_ != kGeoRegion || !point) return false;
    // Even-odd over every ring whose bounds hold the point, so holes count.
    int inside = 0;
    for (std::int32_t s = 0; s < u_.nodes.sectionCount; ++s) {
        const GeoSection* sec = &Sections()[s];
        // A point outside a ring's bounds is outside the ring and would add nothing to the parity,
        // so skipping the ring does not change the result.
        if (!RectContainsPoint(&sec->bounds, point)) continue;
        const int crossings = RingCrossings(point, GeoSectionNodes(sec), sec->nodeCount, false);
        // A negative value means the point is on the ring itself. That counts as inside at once,
        // on the edge of a hole as well as on an outer ring.
        if (crossings < 0) {
            if (onEdge) *onEdge = 1;
            return true;
        }
        // The value is used as a parity of 0 or 1. In an outer ring alone the result is 1. In a
        // hole of that ring it goes to 1 and back to 0, so the point is outside.
        inside ^= crossings;
    }
    return inside != 0;
}

bool GeoObjectImpl::PointInRegion(const IntPoint* point) const {
    return RegionContainsPoint(point, nullptr);
}

bool GeoObjectImpl::RingCrossingParity(const IntPoint* point, const IntPoint* ringStart,
                                       const IntPoint* ringEnd, bool swapped) const {
    // Unlike RegionContainsPoint, this accepts any node object, looks at every section without a
    // bounds test, and does not report a point on an edge.
    if (!IsNodeObject() || !point) return false;
    bool parity = false;
    for (std::int32_t s = 0; s < u_.nodes.sectionCount; ++s) {
        const GeoSection* sec = &Sections()[s];
        const IntPoint* p = GeoSectionNodes(sec);
        for (std::int32_t i = 0; i + 1 < sec->nodeCount; ++i) {
            // Leaves out the edge from ringStart to ringEnd, and only if both are given. It is
            // matched by coordinates and in that direction, so an equal edge in another section is
            // left out as well, but a reversed one is not.
            if (ringStart && ringEnd && SamePt(p[i], *ringStart) && SamePt(p[i + 1], *ringEnd)) continue;
            std::int16_t code = kRayMisses;
            const bool met = swapped ? SegmentCrossesRaySwapped(point, &p[i], &p[i + 1], &code, true)
                                     : SegmentCrossesRay(point, &p[i], &p[i + 1], &code, true);
            // Only a true crossing flips the parity. A meeting that comes back with another code
            // leaves it as it was.
            if (met && code == kRayCrosses) parity = !parity;
        }
    }
    return parity;
}

// Treats the bounds as the frame of the ellipse and does not check the type, so the caller must
// know that the object is an ellipse.
bool GeoObjectImpl::PointInEllipse(const IntPoint* point) const {
    return point && EllipseRectContainsPoint(point, &bounds_) != 0;
}

bool GeoObjectImpl::AreaContainsPoint(const IntPoint* point) const {
    if (!point) return false;
    if (type_ == kGeoCollection) {
        // Only the region part of a collection has an area. Points on its line or among its single
        // points are not in the area, though ContainsPoint does accept them.
        const GeoObject* r = u_.parts.region;
        if (!r) return false;
        IntRect rb;
        r->GetBounds(&rb);
        return RectContainsPoint(&rb, point) && r->PointInRegion(point);
    }
    if (!IsClosed() || !RectContainsPoint(&bounds_, point)) return false;
    switch (type_) {
        case kGeoRegion:
            return PointInRegion(point);
        case kGeoEllipse:
            return PointInEllipse(point);
        case kGeoRect:
        case kGeoRoundRect:
        case kGeoText:
        // For these types the bounds test above is already the answer. A rounded rectangle
        // therefore counts with its full corners.
        case kGeoWindowport:
            return true;
        default:
            return false;
    }
}

bool GeoObjectImpl::ContainsPoint(const IntPoint* point) const {
    // Rejects most points cheaply, and for the frame and chart types below it is the whole test,
    // so bounds_ must be current.
    if (!point || !RectContainsPoint(&bounds_, point)) return false;
    switch (type_) {
        case kGeoLine:
            return PointOnSegment(point, &u_.line.start, &u_.line.end) != 0;
        case kGeoPline:
            return AnySegmentOf(this, [&](const IntPoint& a, const IntPoint& b) {
                return PointOnSegment(point, &a, &b) != 0;
            });
        case kGeoArc: {
            // The test is repeated on the outline. The outline must not be an arc itself, or this
            // would call itself without end.
            ArcAsPline arc(this);
            return arc.use && arc.use->ContainsPoint(point);
        }
        case kGeoRegion:
            return PointInRegion(point);
        case kGeoEllipse:
            return PointInEllipse(point);
        case kGeoText:
        case kGeoRect:
        case kGeoRoundRect:
        case kGeoWindowport:
        case kGeoPieChart:
        case kGeoBarChart:
            return true;
        case kGeoMultipoint:
            // A multipoint needs exactly equal coordinates; there is no tolerance.
            return AnyStoredNode(this, [&](const IntPoint& p) { return SamePt(p, *point); });
        case kGeoCollection: {
            const GeoObject* parts[3] = {u_.parts.region, u_.parts.pline, u_.parts.multipoint};
            for (const GeoObject* p : parts)
                if (p && p->ContainsPoint(point)) return true;
            return false;
        }
        default:
            return false;
    }
}

// ---- Relations ----

bool GeoObjectImpl::IsCentroidWithin(const GeoObject* other) const {
    if (!other) return false;
    IntPoint c;
    GetCentroid(&c);
    // An object without an area, such as a line, gives false even if the centroid lies on it.
    return other->AreaContainsPoint(&c);
}

bool GeoObjectImpl::IsEntirelyWithin(const GeoObject* other) const {
    if (!other) return false;
    IntRect ob;
    other->GetBounds(&ob);
    // More than a quick rejection: the plain return of true for frame types further down depends
    // on this test having passed.
    if (!RectIsInside(&bounds_, &ob)) return false;
    if (type_ == kGeoArc || type_ == kGeoEllipse) {
        // Arcs and ellipses are replaced by an outline, and the call starts again with that. A
        // failed conversion gives false. The outline is released here in either case.
        GeoObject* outline = CreateFromGeometry(this, type_ == kGeoEllipse);
        const bool within = outline && outline->IsEntirelyWithin(other);
        delete outline;
        return within;
    }
    if (other->IsArc()) {
        ArcAsPline arc(other);
        return arc.use && IsEntirelyWithin(arc.use);
    }
    switch (type_) {
        case kGeoPoint:
            return other->ContainsPoint(&u_.point);
        case kGeoMultipoint:
            // Without the check for empty, a multipoint with no nodes would pass, since no node
            // could fail.
            return !IsEmpty() &&
                   !AnyStoredNode(this, [&](const IntPoint& p) { return !other->ContainsPoint(&p); });
        case kGeoCollection: {
            if (!u_.parts.region) return false;
            if (!u_.parts.region->IsEntirelyWithin(other)) return false;
            if (u_.parts.pline && !u_.parts.pline->IsEntirelyWithin(other)) return false;
            if (u_.parts.multipoint && !u_.parts.multipoint->IsEntirelyWithin(other)) return false;
            return true;
        }
        default:
            break;
    }
    // The single points and collections have returned above. What remains has length or area and
    // cannot fit into points.
    if (other->IsPoint() || other->IsMultipoint()) return false;
    if (other->IsCollection()) {
        const GeoObject* region = other->GetRegionPart();
        const GeoObject* line = other->GetPlinePart();
        if (type_ == kGeoPline) {
            // Each segment is judged alone, so a polyline may run through the region part and
            // continue along the line part. Testing the whole polyline against one part would
            // refuse that.
            return AllSegmentsOf(this, [&](const IntPoint& a, const IntPoint& b) {
                if (region && !region->IsEmpty() && SegmentWithinRegionObject(a, b, region)) return true;
                return line && AnySegmentOf(line, [&](const IntPoint& c, const IntPoint& d) {
                           return SegmentOnSegment(&a, &b, &c, &d) != 0;
                       });
            });
        }
        if (region && WithinRegion(this, region)) return true;
        return line && OnLine(this, line);
    }
    if (other->IsClosed()) {
        if (other->IsEllipse())
            return AllNodesOf(this, [&](const IntPoint& p) { return other->PointInEllipse(&p); });
        if (other->IsRegion()) return WithinRegion(this, other);
        return true;
    }
    return OnLine(this, other);
}

bool GeoObjectImpl::Intersects(const GeoObject* other) const {
    if (!other) return false;
    IntRect ob;
    other->GetBounds(&ob);
    // Every later case assumes overlapping bounds; for two frame objects this is already the full
    // answer.
    if (!RectsOverlap(&bounds_, &ob)) return false;
    if (type_ == kGeoArc || other->IsArc()) {
        // Both sides go through the helper, which leaves a side that is not an arc as it is. The
        // repeated call then has no arcs on either side.
        ArcAsPline a(this), b(other);
        return a.use && b.use && a.use->Intersects(b.use);
    }
    if (type_ == kGeoPoint) return other->ContainsPoint(&u_.point);
    if (other->IsPoint()) {
        IntPoint p;
        other->GetPoint(&p);
        return ContainsPoint(&p);
    }
    if (type_ == kGeoMultipoint)
        return AnyStoredNode(this, [&](const IntPoint& p) { return other->ContainsPoint(&p); });
    if (other->IsMultipoint())
        return AnyStoredNode(other, [&](const IntPoint& p) { return ContainsPoint(&p); });
    if (type_ == kGeoCollection) {
        const GeoObject* parts[3] = {u_.parts.region, u_.parts.pline, u_.parts.multipoint};
        for (const GeoObject* p : parts)
            if (p && !p->IsEmpty() && p->Intersects(other)) return true;
        return false;
    }
    // This object is not a collection here, so swapping the sides brings the call back once with
    // the collection first, where its parts are tried one by one.
    if (other->IsCollection()) return other->Intersects(this);
    // Ellipses come before regions because EllipseMeets can take a region as its second object,
    // while RegionMeets expects straight segments.
    if (type_ == kGeoEllipse) return EllipseMeets(this, other);
    if (other->IsEllipse()) return EllipseMeets(other, this);
    if (type_ == kGeoRegion) return RegionMeets(this, other);
    if (other->IsRegion()) return RegionMeets(other, this);
    if (IsFrameBased() || other->IsFrameBased()) {
        if (IsFrameBased() && other->IsFrameBased()) return true;
        const GeoObject* frame = IsFrameBased() ? static_cast<const GeoObject*>(this) : other;
        const GeoObject* x = frame == this ? other : static_cast<const GeoObject*>(this);
        IntRect fb;
        frame->GetBounds(&fb);
        // A linear object meets the frame if a node is inside, or if a segment crosses it with
        // both ends outside, which the next test covers.
        if (AnyNodeOf(x, [&](const IntPoint& p) { return RectContainsPoint(&fb, &p) != 0; })) return true;
        return AnySegmentOf(
            x, [&](const IntPoint& a, const IntPoint& b) { return SegmentIntersectsRect(&a, &b, &fb); });
    }
    // Two linear objects: their segments meet.
    return AnySegmentOf(this, [&](const IntPoint& a, const IntPoint& b) {
        return AnySegmentOf(
            other, [&](const IntPoint& c, const IntPoint& d) { return SegmentsMeet(&a, &b, &c, &d); });
    });
}

bool GeoObjectImpl::TestEntirelyWithin(const GeoObject* other) const {
    return IsEntirelyWithin(other);
}
bool GeoObjectImpl::TestCentroidWithin(const GeoObject* other) const {
    return IsCentroidWithin(other);
}
bool GeoObjectImpl::TestIntersects(const GeoObject* other) const {
    return Intersects(other);
}

// ---- Distance and nodes in a rectangle ----

std::int32_t GeoObjectImpl::DistanceToPoint(const IntPoint* point, const CoordSys*) const {
    // INT32_MAX stands for no distance. It is also the starting value of the searches below, so it
    // loses to any real distance.
    if (!point || IsEmpty()) return INT32_MAX;
    switch (type_) {
        case kGeoPoint:
            return PointDistanceInt(&u_.point, point);
        case kGeoArc:
            return ArcPointDistance(&u_.arc.frame, point, u_.arc.start, u_.arc.end, nullptr);
        case kGeoEllipse:
            // Angles are in tenths of a degree, so 0 to 3600 is the full turn of the ellipse.
            return ArcPointDistance(&bounds_, point, 0, 3600, nullptr);
        case kGeoText: {
            IntPoint centre;
            RectCenter(&u_.text.frame, &centre);
            // A text is measured to the line from the centre of its frame to its callout point. A
            // point inside the frame but off that line has a distance above zero.
            return PointSegmentDistance(point, &centre, &u_.text.callout, nullptr);
        }
        case kGeoMultipoint: {
            std::int32_t best = INT32_MAX;
            AnyStoredNode(this, [&](const IntPoint& p) {
                best = std::min(best, PointDistanceInt(&p, point));
                return false;
            });
            return best;
        }
        case kGeoCollection: {
            std::int32_t best = INT32_MAX;
            const GeoObject* parts[3] = {u_.parts.region, u_.parts.pline, u_.parts.multipoint};
            // Absent parts are skipped, and an empty part returns INT32_MAX, which the minimum
            // ignores.
            for (const GeoObject* p : parts)
                if (p) best = std::min(best, p->DistanceToPoint(point, nullptr));
            return best;
        }
        default:
            break;
    }
    struct Nearest {
        const IntPoint* p;
        std::int32_t best;
    } w{point, INT32_MAX};
    if (type_ == kGeoPline && IsSmooth()) {
        ForEachCurveSegment(
            [](const IntPoint* a, const IntPoint* c, const IntPoint* b, void* u) {
                auto* w = static_cast<Nearest*>(u);
                // The best distance so far goes in and the result replaces it, so no separate
                // minimum is taken here.
                w->best = QuadPiecePointDistance(w->p, a, c, b, w->best);
                return true;
            },
            &w);
        return w.best;
    }
    // No inside test is made first, so a point within a region gets the distance to the nearest
    // segment and not zero.
    ForEachSegment(
        [](const IntPoint* a, const IntPoint* b, void* u) {
            auto* w = static_cast<Nearest*>(u);
            w->best = std::min(w->best, PointSegmentDistance(w->p, a, b, nullptr));
            return true;
        },
        &w);
    return w.best;
}

bool GeoObjectImpl::FindNodeInRect(const IntRect* rect, std::int16_t* section, std::int32_t* index,
                                   std::int16_t* startSection, std::int32_t* startNode) const {
    if (!rect || !HasEditableNodes() || !RectsOverlap(&bounds_, rect)) return false;
    // startSection and startNode are both input and output: they say where to begin and are moved
    // on after a hit, so repeated calls walk through the matches. Without them the search starts
    // at the first node.
    std::int16_t s = startSection ? *startSection : 0;
    std::int32_t i = startNode ? *startNode : 0;
    if (s < 0) s = 0;
    if (i < 0) i = 0;
    // The start node applies to the first section searched only; each later section begins at node
    // 0.
    for (; s < GetSectionCount(); ++s, i = 0) {
        const std::int32_t n = GetNodeCount(s);
        for (; i < n; ++i) {
            IntPoint p{};
            GetNodeAt(&p, s, i);
            if (!RectContainsPoint(rect, &p)) continue;
            if (section) *section = s;
            if (index) *index = i;
            if (startSection) *startSection = s;
            // Points past the hit, so that the next call does not find it again. After a hit at
            // node 4 it holds 5. If that is past the end of the section, the search goes on with
            // the next one. When nothing is found, no output is written.
            if (startNode) *startNode = i + 1;
            return true;
        }
    }
    return false;
}

bool GeoObjectImpl::ExtractRunAround(const CoordSys*, const IntPoint* point, GeoPointBuffer* out,
                                     double length, std::int32_t* index, std::int32_t* count) const {
    if (!point || !out || !IsNodeObject() || IsEmpty()) return false;
    // The node nearest the point.
    std::int16_t bestSection = -1;
    std::int32_t bestNode = 0;
    double best = -1;
    for (std::int16_t s = 0; s < u_.nodes.sectionCount; ++s) {
        const std::int32_t n = GetNodeCount(s);
        const IntPoint* p = GetSectionNodes(s);
        for (std::int32_t i = 0; i < n; ++i) {
            // The coordinates become doubles before the subtraction, since the difference of two
            // far apart 32-bit values could overflow.
            const double d =
                std::hypot(static_cast<double>(p[i].x) - point->x, static_cast<double>(p[i].y) - point->y);
            // A negative best means nothing has been found yet. On equal distances the earlier
            // node is kept.
            if (best < 0 || d < best) {
                best = d;
                bestSection = s;
                bestNode = i;
            }
        }
    }
    if (bestSection < 0) return false;
    const std::int32_t n = GetNodeCount(bestSection);
    const IntPoint* p = GetSectionNodes(bestSection);
    // The section in the order of growing x.
    const bool reversed = n > 1 && p[n - 1].x < p[0].x;
    // Gives node k in the chosen direction without moving the stored nodes. Only the two end nodes
    // decide the direction, so x may still go back in between. With 5 nodes reversed, stored node
    // 1 becomes position 3, and at(3) reads p[1] again.
    auto at = [&](std::int32_t k) { return reversed ? p[n - 1 - k] : p[k]; };
    const std::int32_t centre = reversed ? n - 1 - bestNode : bestNode;
    auto seg = [&](std::int32_t k) {
        const IntPoint a = at(k), b = at(k + 1);
        return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
    };
    std::int32_t first = centre, last = centre;
    // Each side takes whole segments until it has half the length or the section ends, so the run
    // can be longer than asked. For a length of 10 and segments of 3, each side takes two, since 3
    // is below 5 and 6 is not. A length of 0 leaves just the centre node.
    for (double run = 0; first > 0 && run < length / 2; --first) run += seg(first - 1);
    for (double run = 0; last < n - 1 && run < length / 2; ++last) run += seg(last);
    if (!out->Reserve(last - first + 1)) return false;
    // Written straight into the reserved memory; the count is set afterwards and makes the points
    // part of the buffer.
    for (std::int32_t k = first; k <= last; ++k) out->Data()[k - first] = at(k);
    out->SetCount(last - first + 1);
    // The position of the nearest node within the copied run, not in the stored section.
    if (index) *index = centre - first;
    if (count) *count = last - first + 1;
    return true;
}

// ---- Arcs ----

std::int32_t GeoObjectImpl::GetArcPoints(GeoPointBuffer* buffer, std::int32_t resolution) const {
    if (!buffer || (type_ != kGeoArc && type_ != kGeoEllipse)) return 0;
    resolution = std::clamp(resolution, kGeoResolutionMin, kGeoResolutionMax);
    const IntRect frame = type_ == kGeoArc ? u_.arc.frame : bounds_;
    const std::int32_t start = type_ == kGeoArc ? u_.arc.start : 0;
    const std::int32_t end = type_ == kGeoArc ? u_.arc.end : 3600;
    // A stored arc runs less than a turn from its start; angles from outside
    // are held to that.
    std::int64_t sweep = end - start;
    // An end below the start means the arc passes the zero angle. From 2700 to 900 the difference
    // is -1800, which becomes 1800, half a turn.
    if (end < start) sweep += 3600;
    if (sweep < 0) sweep = ((sweep % 3600) + 3600) % 3600;
    if (sweep > 3600) sweep = 3600;
    // The resolution is the number of steps for a full turn, and 2 keeps both ends for the
    // shortest arc. At a resolution of 360, a quarter turn of 900 gives 2 + 90 = 92 points.
    const std::int64_t count = 2 + static_cast<std::int64_t>(resolution) * sweep / 3600;
    // The limit keeps the count well inside 32 bits for the casts below. A return of 0 means that
    // no points were made.
    if (count > (1 << 26) || !buffer->Reserve(static_cast<std::int32_t>(count))) return 0;
    IntPoint centre;
    RectCenter(&frame, &centre);
    const double rx = (static_cast<double>(frame.x2) - frame.x1) / 2;
    const double ry = (static_cast<double>(frame.y2) - frame.y1) / 2;
    // Converts tenths of a degree to radians and divides by the gaps between points, one fewer
    // than the points, so the last point falls on the end angle. The count is at least 2, so the
    // divisor is never zero.
    const double step = static_cast<double>(sweep) * M_PI / 1800.0 / static_cast<double>(count - 1);
    EllipsePoints(nullptr, &centre, rx, ry, start * M_PI / 1800.0, step, static_cast<std::int32_t>(count),
                  buffer->Data());
    // A whole turn ends where it began, whatever the rounding.
    if (sweep == 3600) buffer->Data()[count - 1] = buffer->Data()[0];
    buffer->SetCount(static_cast<std::int32_t>(count));
    return static_cast<std::int32_t>(count);
}

void GeoObjectImpl::ComputeArcBounds() {
    if (type_ == kGeoArc) bounds_ = ArcBounds(&u_.arc.frame, u_.arc.start, u_.arc.end);
}

// ---- Moving and scaling ----

void GeoObjectImpl::OffsetBy(std::int32_t dx, std::int32_t dy) {
    const std::int32_t lo = -kGeoCoordLimit, hi = kGeoCoordLimit;
    auto move = [&](IntPoint* p) { PointsOffsetClamped(p, 1, dx, dy, lo, hi); };
    auto moveRect = [&](IntRect* r) { UtilIRect::Offset(r, dx, dy, lo, hi); };
    switch (type_) {
        case kGeoPoint:
            move(&u_.point);
            break;
        case kGeoLine:
            move(&u_.line.start);
            move(&u_.line.end);
            break;
        case kGeoArc:
            moveRect(&u_.arc.frame);
            break;
        case kGeoPline:
        case kGeoRegion:
        case kGeoMultipoint:
            // The centroid is stored, not derived on demand, so it has to move with the nodes.
            move(&u_.nodes.centroid);
            for (std::int32_t s = 0; s < u_.nodes.sectionCount; ++s) {
                GeoSection* sec = &Sections()[s];
                PointsOffsetClamped(GeoSectionNodes(sec), sec->nodeCount, dx, dy, lo, hi);
                // The bounds of a section without nodes describe nothing and are left alone.
                if (sec->nodeCount > 0) moveRect(&sec->bounds);
            }
            break;
        case kGeoText:
            moveRect(&u_.text.frame);
            if (!(IsFlaggedText() && u_.text.a258 == 0)) move(&u_.text.callout);
            break;
        case kGeoCollection: {
            GeoObject* parts[3] = {u_.parts.region, u_.parts.pline, u_.parts.multipoint};
            // Each part moves its own coordinates and bounds. The collection's own bounds follow
            // at the end of this method.
            for (GeoObject* p : parts)
                if (p) p->OffsetBy(dx, dy);
            break;
        }
        default:
            break;
    }
    // Shared by all types. For ellipses and other types without a case above, the bounds are the
    // geometry, so this is their whole move. An empty object keeps its bounds unchanged.
    if (!IsEmpty()) moveRect(&bounds_);
}

// Scales nodes and section bounds of node objects; for other types only bounds_ can change. The
// scale is a plain function pointer, so a lambda passed here cannot capture anything.
void GeoObjectImpl::ScaleStoredCoordinates(std::int32_t (*scale)(std::int32_t), bool includeBounds) {
    auto scaleRect = [&](IntRect* r) {
        *r = IntRect{scale(r->x1), scale(r->y1), scale(r->x2), scale(r->y2)};
    };
    if (IsNodeObject()) {
        for (std::int32_t s = 0; s < u_.nodes.sectionCount; ++s) {
            GeoSection* sec = &Sections()[s];
            IntPoint* p = GeoSectionNodes(sec);
            for (std::int32_t i = 0; i < sec->nodeCount; ++i) p[i] = IntPoint{scale(p[i].x), scale(p[i].y)};
            if (sec->nodeCount > 0) scaleRect(&sec->bounds);
        }
        // The flag covers the centroid as well as bounds_, whereas section bounds are scaled with
        // their nodes regardless.
        if (includeBounds)
            u_.nodes.centroid = IntPoint{scale(u_.nodes.centroid.x), scale(u_.nodes.centroid.y)};
    }
    if (includeBounds) scaleRect(&bounds_);
}

void GeoObjectImpl::DoubleCoordinates() {
    // Doubling can leave the 32-bit range, so the sum saturates. A coordinate that hit the limit
    // does not return to its old value when halved.
    ScaleStoredCoordinates([](std::int32_t v) { return UtilSaturatingAdd(v, v); }, true);
}

void GeoObjectImpl::HalveCoordinates(bool includeBounds) {
    // The shift rounds down and not toward zero: 3 becomes 1 and -3 becomes -2. Values doubled
    // without saturation come back exactly.
    ScaleStoredCoordinates([](std::int32_t v) { return v >> 1; }, includeBounds);
}
