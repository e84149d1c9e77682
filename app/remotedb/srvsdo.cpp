/*
 * Turns Oracle Spatial geometry records into map objects and back, and keeps the server's
 * metadata, spatial index and SRIDs in step with the program's coordinate systems. Reading starts
 * in OracleOrdinatesToObject: it works out type and dimensions, has SdoViewOf check the arrays,
 * and passes the checked view to a builder for points, lines, regions or collections. Writing goes
 * through ObjectToOracleOrdinates, which fills vectors first and points the record at them last.
 * The metadata functions send SQL through small probe helpers and compare coordinate systems by
 * their rewritten clause, looked up in one fixed SRID table.
 */
#include "remotedb/srvsdo.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "coordsys/prjlist.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/registry.h"
#include "geometry/collection.h"
#include "geometry/objderived.h"
#include "geometry/objwalk.h"
#include "remotedb/servergeom.h"
#include "remotedb/srvcatalog.h"
#include "remotedb/srvdriver.h"
#include "remotedb/srvlink.h"
#include "remotedb/srvsession.h"
#include "remotedb/srvsql.h"
#include "remotedb/srvstmt.h"
#include "remotedb/srvtransfer.h"

// Converts the points to the object's integer coordinates, then appends a section and fills it at
// the index ObjAddSection gave back. If the nodes can't be inserted, the new section is still
// there, so a caller that gets false has to give up the whole object, as the builders below do.
bool SdoAddSectionPoints(MapObject* o, const std::vector<DPoint>& pts, const CoordSysRec* cs) {
    std::vector<IntPoint> nodes(pts.size());
    CSysCoordsToInt(pts.data(), nodes.data(), cs, static_cast<std::uint32_t>(pts.size()));
    int index = 0;
    if (!ObjAddSection(o, 0, &index)) return false;
    return ObjInsertNodes(o, index, 0, nodes.data(), static_cast<std::int32_t>(nodes.size())) != 0;
}

namespace {

constexpr double kSdoPi = 3.14159265358979323846;

// The arrays of a record, checked once: every element's offset lies inside
// the ordinates, starts a point and follows the one before.
struct SdoView {
    // Borrowed, not copied: the record and its arrays must outlive the view.
    const SrvSdoGeometry* g;
    // Ordinates per point, 2 to 4 once SdoViewOf has accepted the record. It is the stride between
    // points and the divisor in Points.
    std::int32_t dims;
    std::int32_t elements;
    // The element array holds triplets of offset, type and interpretation, so element 2 starts at
    // index 6. Offsets are 1-based, as Oracle counts them.
    std::int32_t Offset(std::int32_t e) const { return g->elemInfo[3 * e]; }
    std::int32_t Type(std::int32_t e) const { return g->elemInfo[3 * e + 1]; }
    std::int32_t Interp(std::int32_t e) const { return g->elemInfo[3 * e + 2]; }
    // One past the element's last ordinate, 1-based.
    std::int32_t End(std::int32_t e) const { return e + 1 < elements ? Offset(e + 1) : g->ordCount + 1; }
    // Whole points between this offset and the next. With two dimensions and offsets 1 and 7, the
    // first element has (7 - 1) / 2 = 3 points. A compound header shares its offset with its first
    // sub-element and so has 0.
    std::int32_t Points(std::int32_t e) const { return (End(e) - Offset(e)) / dims; }
    // Takes x and y and passes over further dimensions. Since an accepted offset starts a point
    // and the ordinate count is a multiple of dims, the y beside it exists too.
    DPoint Point(std::int32_t ordinate) const {  // 1-based ordinate of the point's x
        return DPoint{g->ordinates[ordinate - 1], g->ordinates[ordinate]};
    }
};

// Must succeed before an accessor of the view is used, since those index the arrays without checks
// of their own. A record without elements is accepted, because a point may keep its coordinates
// outside the arrays; callers that need elements test for them separately.
bool SdoViewOf(const SrvSdoGeometry* g, std::int32_t dims, SdoView* v) {
    v->g = g;
    v->dims = dims;
    v->elements = 0;
    if (dims < 2 || dims > 4 || g->elemCount < 0 || g->ordCount < 0 || g->elemCount % 3 != 0 ||
        g->ordCount % dims != 0)
        return false;
    if ((g->elemCount && !g->elemInfo) || (g->ordCount && !g->ordinates)) return false;
    v->elements = g->elemCount / 3;
    std::int32_t previous = 0;
    for (std::int32_t e = 0; e < v->elements; ++e) {
        std::int32_t off = v->Offset(e);
        // Equal offsets are let through because a compound header and its first sub-element start
        // at the same ordinate. Falling offsets are refused, as they would make End smaller than
        // Offset and the point count negative.
        if (off < 1 || off > g->ordCount || off < previous || (off - 1) % dims != 0) return false;
        previous = off;
    }
    // Covers the whole array, so the circle and arc arithmetic below starts from finite numbers.
    // The separate pointX and pointY are not part of it and are tested where they are used.
    for (std::int32_t i = 0; i < g->ordCount; ++i)
        if (!std::isfinite(g->ordinates[i])) return false;
    return true;
}

// Works relative to p0 and solves for the point equally far from the three. For (0,0), (1,1),
// (2,0): b = 2, c = 0.25, d = 2, e = 4, which gives the centre (1,0) and radius 1. Points on one
// line make b zero, and then there is no circle and the result is false; coinciding points do the
// same.
bool CircleThroughPoints(const DPoint& p0, const DPoint& p1, const DPoint& p2, DPoint* centre, double* r) {
    double dx1 = p1.x - p0.x, dy1 = p1.y - p0.y, dx2 = p2.x - p0.x, dy2 = p2.y - p0.y;
    double b = dy1 * dx2 - dx1 * dy2;
    if (std::fabs(b) < 1e-20) return false;
    double c = 0.5 / b, d = dx1 * dx1 + dy1 * dy1, e = dx2 * dx2 + dy2 * dy2;
    centre->y = p0.y + c * (dx2 * d - dx1 * e);
    centre->x = p0.x + c * (dy1 * e - dy2 * d);
    *r = std::hypot(p0.x - centre->x, p0.y - centre->y);
    return std::isfinite(*r) && *r > 0;
}

// Segments of a full circle at the current resolution.
std::int32_t CircleSegments() {
    std::int32_t n = ObjGetCurveResolution();
    // The lower limit keeps a circle recognisable and the upper one bounds how many nodes a single
    // arc or circle can add, whatever the resolution setting is.
    return n < 8 ? 8 : n > 4096 ? 4096 : n;
}

// Arcs (p0, p1, p2), (p2, p3, p4), ... as nodes from p0 to the last point,
// both ends exact.
bool ArcsToPoints(const std::vector<DPoint>& pts, std::vector<DPoint>* out) {
    // Neighbouring arcs share an end point, so n arcs need 2n + 1 points: five points are two
    // arcs, four are refused.
    if (pts.size() < 3 || (pts.size() - 1) % 2 != 0) return false;
    out->push_back(pts[0]);
    for (std::size_t k = 0; k + 2 < pts.size(); k += 2) {
        const DPoint &a = pts[k], &m = pts[k + 1], &z = pts[k + 2];
        DPoint centre{};
        double r = 0;
        if (!CircleThroughPoints(a, m, z, &centre, &r)) return false;
        // The sign of the triangle's area tells which way the arc runs from a over m to z. For
        // (0,0), (1,1), (2,0) it is -2, so the arc goes clockwise over the top. Without it the two
        // angles alone would leave open which of the two arcs between a and z is meant.
        double twiceArea = m.x * (z.y - a.y) + z.x * (a.y - m.y) + a.x * (m.y - z.y);
        bool clockwise = twiceArea < 0;
        double start = std::atan2(a.y - centre.y, a.x - centre.x);
        double end = std::atan2(z.y - centre.y, z.x - centre.x);
        // The difference of two atan2 results can be zero or negative when the arc crosses the
        // jump at plus or minus pi. The loop below adds full turns until the sweep is positive in
        // the chosen direction.
        double sweep = clockwise ? start - end : end - start;
        while (sweep <= 0) sweep += 2 * kSdoPi;
        // The arc gets its share of a full circle's segments: at 8 segments a half circle has a
        // sweep of pi and takes 4 steps, which adds three computed nodes and the end. The minimum
        // of two steps keeps at least one node between the ends, so that a short arc doesn't
        // collapse into its chord.
        auto steps = static_cast<std::int32_t>(std::ceil(CircleSegments() * sweep / (2 * kSdoPi)));
        if (steps < 2) steps = 2;
        for (std::int32_t s = 1; s < steps; ++s) {
            double t = start + (clockwise ? -sweep : sweep) * s / steps;
            out->push_back(DPoint{centre.x + r * std::cos(t), centre.y + r * std::sin(t)});
        }
        // The given end point is stored, not one computed from the angle. Rounding would otherwise
        // open tiny gaps between arcs, and the exact comparison that finds a ring's closing point
        // in RingPoints would miss it.
        out->push_back(z);
    }
    return true;
}

std::vector<DPoint> ElementPoints(const SdoView& v, std::int32_t e) {
    std::vector<DPoint> pts;
    for (std::int32_t i = 0; i < v.Points(e); ++i) pts.push_back(v.Point(v.Offset(e) + i * v.dims));
    return pts;
}

// Elements first..last (straight or arc strings) as one chain; each element
// but the last ends at the next one's first point.
bool ChainPoints(const SdoView& v, std::int32_t first, std::int32_t last, std::vector<DPoint>* out) {
    // Appends to out and may leave part of the chain there when it returns false, so callers drop
    // the points on failure. The types of the elements are the caller's to check; here the
    // interpretation alone decides between straight (1) and arcs (2).
    for (std::int32_t e = first; e <= last; ++e) {
        std::vector<DPoint> pts = ElementPoints(v, e);
        bool more = e < last;
        if (v.Interp(e) == 1) {
            if (pts.empty()) return false;
            out->insert(out->end(), pts.begin(), pts.end());
        } else if (v.Interp(e) == 2) {
            // An arc element inside a chain doesn't store its own end, which is the next element's
            // first point. With A and M stored and the next element starting at Z, the arc becomes
            // A, M, Z.
            if (more && v.Points(e + 1) > 0) pts.push_back(v.Point(v.Offset(e + 1)));
            std::vector<DPoint> arc;
            if (!ArcsToPoints(pts, &arc)) return false;
            // The borrowed end is taken off again because the next element adds it as its own
            // first point. Keeping it would give the node twice.
            if (more) arc.pop_back();
            out->insert(out->end(), arc.begin(), arc.end());
        } else {
            return false;
        }
    }
    return true;
}

// One ring element (or a compound ring with its sub-elements) as open nodes;
// *next is the element after it.
bool RingPoints(const SdoView& v, std::int32_t e, std::vector<DPoint>* out, std::int32_t* next) {
    // Drops the thousands that tell outer from inner rings: 1003 and 2003 both become 3, 1005 and
    // 2005 both become 5.
    std::int32_t type = v.Type(e) % 1000;
    *next = e + 1;
    if (type == 4 || type == 5) {
        std::int32_t k = v.Interp(e);
        // The header's interpretation is the number of sub-elements after it, and they must all
        // exist: with 4 elements and the header at 0, k may be 1 to 3. Comparing with the
        // difference, and not adding k to e, avoids overflow for a huge k.
        if (k < 1 || k >= v.elements - e) return false;
        for (std::int32_t s = e + 1; s <= e + k; ++s)
            if (v.Type(s) % 1000 != 2) return false;
        if (!ChainPoints(v, e + 1, e + k, out)) return false;
        *next = e + k + 1;
    } else if (type == 3) {
        std::vector<DPoint> pts = ElementPoints(v, e);
        switch (v.Interp(e)) {
            case 1:
            case 2:
                if (!ChainPoints(v, e, e, out)) return false;
                break;
            case 3:
                // A rectangle is stored as two opposite corners. The other two are made by mixing
                // their coordinates: (0,0) and (4,3) give (0,0), (4,0), (4,3), (0,3).
                if (pts.size() != 2) return false;
                *out = {pts[0], {pts[1].x, pts[0].y}, pts[1], {pts[0].x, pts[1].y}};
                break;
            // A circle is stored as three points on its edge. Its nodes start at angle zero, not
            // at the first stored point, and the loop stops one step before the full turn, so no
            // closing node arises.
            case 4: {
                DPoint centre{};
                double r = 0;
                if (pts.size() != 3 || !CircleThroughPoints(pts[0], pts[1], pts[2], &centre, &r))
                    return false;
                std::int32_t n = CircleSegments();
                for (std::int32_t i = 0; i < n; ++i) {
                    double t = 2 * kSdoPi * i / n;
                    out->push_back(DPoint{centre.x + r * std::cos(t), centre.y + r * std::sin(t)});
                }
                break;
            }
            default:
                return false;
        }
    } else {
        return false;
    }
    // Sections are kept open here, whereas Oracle's rings repeat their first point at the end.
    // AppendSection puts the repeated point back when a ring is written.
    if (out->size() > 1 && out->front().x == out->back().x && out->front().y == out->back().y)
        out->pop_back();
    // Counted after the closing point is gone, so a ring stored as A, B, A has two nodes and is
    // refused.
    return out->size() >= 3;
}

// With oneChain the elements together form a single section, as a line string of several parts
// needs; otherwise an element, or a compound header with its parts, becomes a section of its own.
// A false result can leave sections in the object, which OracleOrdinatesToObject then clears.
bool SdoToPolyline(const SdoView& v, bool oneChain, const CurrentStylesRec* style, const CoordSysRec* cs,
                   MapObject* o) {
    if (!ObjSetKind(o, kObjPolyline, 0)) return false;
    std::int32_t e = 0;
    while (e < v.elements) {
        std::vector<DPoint> pts;
        std::int32_t type = v.Type(e) % 1000;
        std::int32_t last = e;
        std::int32_t first = e;
        if (type == 4) {
            std::int32_t k = v.Interp(e);
            if (k < 1 || k >= v.elements - e) return false;
            for (std::int32_t s = e + 1; s <= e + k; ++s)
                if (v.Type(s) % 1000 != 2) return false;
            first = e + 1;
            last = e + k;
        } else if (type != 2) {
            return false;
        }
        // A line string of several elements is one section; a multiline
        // takes one section per element.
        if (oneChain && last + 1 < v.elements) {
            // Checks the remaining elements before converting them: they must be lines or compound
            // headers. A header has to announce a count that fits and may not be followed directly
            // by another header. Stepping by one lets its sub-elements be checked as ordinary
            // lines.
            std::int32_t k = last + 1;
            while (k < v.elements) {
                std::int32_t t = v.Type(k) % 1000;
                if (t == 4) {
                    std::int32_t n = v.Interp(k);
                    if (n < 1 || n >= v.elements - k || v.Type(k + 1) % 1000 == 4) return false;
                    k += 1;
                    continue;
                }
                if (t != 2) return false;
                ++k;
            }
            // Headers inside the chain are stepped over.
            std::vector<std::int32_t> leaves;
            // Collecting the line elements first means that the end of an arc can be borrowed from
            // the next real line even when a header stands between the two.
            for (std::int32_t s = first; s < v.elements; ++s)
                if (v.Type(s) % 1000 == 2) leaves.push_back(s);
            for (std::size_t i = 0; i < leaves.size(); ++i) {
                std::int32_t s = leaves[i];
                std::vector<DPoint> part = ElementPoints(v, s);
                bool more = i + 1 < leaves.size();
                if (v.Interp(s) == 1) {
                    if (part.empty()) return false;
                    pts.insert(pts.end(), part.begin(), part.end());
                } else if (v.Interp(s) == 2) {
                    // The same borrowing as in ChainPoints, but from the next leaf, which need not
                    // be element s + 1.
                    if (more) part.push_back(v.Point(v.Offset(leaves[i + 1])));
                    std::vector<DPoint> arc;
                    if (!ArcsToPoints(part, &arc)) return false;
                    if (more) arc.pop_back();
                    pts.insert(pts.end(), arc.begin(), arc.end());
                } else {
                    return false;
                }
            }
            // The leaves took in the rest of the record, so the outer loop ends here with one
            // section made.
            e = v.elements;
        } else {
            if (!ChainPoints(v, first, last, &pts)) return false;
            e = last + 1;
        }
        if (pts.size() < 2 || !SdoAddSectionPoints(o, pts, cs)) return false;
    }
    if (ObjSectionCount(o) < 1) return false;
    ObjRecalc(o, 1);
    o->pen = style->linePen;
    return true;
}

// Adds one section per ring in the order of the record. RingPoints moves next past the
// sub-elements of a compound ring, which would otherwise be read again as rings and refused.
bool SdoToRegion(const SdoView& v, const CurrentStylesRec* style, const CoordSysRec* cs, MapObject* o) {
    if (!ObjSetKind(o, kObjRegion, 0)) return false;
    std::int32_t e = 0;
    while (e < v.elements) {
        std::vector<DPoint> pts;
        std::int32_t next = e + 1;
        if (!RingPoints(v, e, &pts, &next) || !SdoAddSectionPoints(o, pts, cs)) return false;
        e = next;
    }
    if (ObjSectionCount(o) < 1) return false;
    ObjRecalc(o, 1);
    o->pen = style->borderPen;
    o->brush = style->brush;
    return true;
}

bool SdoToPointKinds(const SdoView& v, std::int32_t type, const CurrentStylesRec* style,
                     const CoordSysRec* cs, MapObject* o) {
    const SrvSdoGeometry* g = v.g;
    if (type == 1) {
        // Ordinates win over the separate point fields when at least one pair is there. A plain
        // point usually has no arrays, and its pointX and pointY are then used, which is why the
        // values are tested for being finite here.
        DPoint d = g->ordCount >= 2 ? v.Point(1) : DPoint{g->pointX, g->pointY};
        if (!std::isfinite(d.x) || !std::isfinite(d.y)) return false;
        IntPoint p{};
        CSysCoordsToInt(&d, &p, cs, 1);
        if (!ObjSetKind(o, kObjPoint, 0)) return false;
        o->u.point.x = p.x;
        o->u.point.y = p.y;
        o->u.point.symbol = style->symbol;
        // A point's bounds are the point itself, set by hand as this branch returns without
        // ObjRecalc.
        o->bounds = IntRect{p.x, p.y, p.x, p.y};
        return true;
    }
    // A multipoint: its first element is a cluster of n points.
    if (v.elements < 1 || v.Type(0) % 1000 != 1) return false;
    // For a cluster the interpretation is the number of points. It may be smaller than what the
    // element holds, in which case the rest is ignored, but not larger, as that would read past
    // the element.
    std::int32_t n = v.Interp(0);
    if (n < 1 || n > v.Points(0)) return false;
    if (!ObjSetKind(o, kObjMultipoint, 0)) return false;
    o->u.multipoint.symbol = style->symbol;
    for (std::int32_t i = 0; i < n; ++i) {
        DPoint d = v.Point(v.Offset(0) + i * v.dims);
        IntPoint p{};
        CSysCoordsToInt(&d, &p, cs, 1);
        if (!ObjMultipointAppend(o, 1, &p)) return false;
    }
    ObjRecalc(o, 1);
    return true;
}

// A collection: clusters go to its multipoint part, line strings to its
// polyline part and rings to its region part; other elements are skipped.
bool SdoToCollection(const SdoView& v, const CurrentStylesRec* style, const CoordSysRec* cs, MapObject* o) {
    if (!ObjSetKind(o, kObjCollection, 0)) return false;
    MemHandle handles[3] = {nullptr, nullptr, nullptr};
    MapObject* parts[3] = {nullptr, nullptr, nullptr};  // multipoint, polyline, region
    const ObjectKind kinds[3] = {kObjMultipoint, kObjPolyline, kObjRegion};
    // Creates a part when the first element of its kind turns up, so a collection without rings
    // gets no empty region. A failed creation returns null, which the callers turn into a failure
    // of the whole collection.
    auto part = [&](int k) -> MapObject* {
        if (!parts[k] && !NewMapObject(&handles[k], &parts[k], kinds[k], 0)) parts[k] = nullptr;
        return parts[k];
    };
    bool ok = true;
    std::int32_t e = 0;
    while (ok && e < v.elements) {
        std::int32_t type = v.Type(e) % 1000;
        std::int32_t next = e + 1;
        if (type == 1) {
            std::int32_t n = v.Interp(e);
            MapObject* m = n > 0 ? part(0) : nullptr;
            // A count of zero or less passes as success and adds nothing; a count above the stored
            // points fails the collection.
            ok = n <= 0 || (m && n <= v.Points(e));
            for (std::int32_t i = 0; ok && m && i < n; ++i) {
                DPoint d = v.Point(v.Offset(e) + i * v.dims);
                IntPoint p{};
                CSysCoordsToInt(&d, &p, cs, 1);
                ok = ObjMultipointAppend(m, 1, &p) != 0;
            }
        } else if (type == 2 || type == 4) {
            std::vector<DPoint> pts;
            std::int32_t first = e, last = e;
            if (type == 4) {
                std::int32_t k = v.Interp(e);
                ok = k >= 1 && k < v.elements - e;
                for (std::int32_t s = e + 1; ok && s <= e + k; ++s) ok = v.Type(s) % 1000 == 2;
                first = e + 1;
                last = e + k;
            }
            MapObject* l = ok ? part(1) : nullptr;
            ok = l && ChainPoints(v, first, last, &pts) && pts.size() >= 2 && SdoAddSectionPoints(l, pts, cs);
            // Steps over a compound line's sub-elements, which have already gone into the section.
            // For a plain line last equals e, so this is simply the next element.
            next = last + 1;
        } else if (type == 3 || type == 5) {
            std::vector<DPoint> pts;
            MapObject* r = part(2);
            ok = r && RingPoints(v, e, &pts, &next) && SdoAddSectionPoints(r, pts, cs);
        }
        e = next;
    }
    // Stays false when the record had nothing but skipped elements. The result is then a failure,
    // not an empty collection.
    bool any = false;
    for (int k = 0; ok && k < 3; ++k) {
        if (!parts[k]) continue;
        if (k == 0) parts[k]->u.multipoint.symbol = style->symbol;
        if (k == 1) parts[k]->pen = style->linePen;
        if (k == 2) {
            parts[k]->pen = style->borderPen;
            parts[k]->brush = style->brush;
        }
        ObjRecalc(parts[k], 1);
        ok = ObjCollAddObject(o, parts[k], 1) != 0;
        any = true;
    }
    // Runs on success and on failure alike, since a part may have been created before a later
    // element stopped the loop.
    for (MemHandle& h : handles)
        if (h) FreeMapObject(&h);
    if (ok && any) ObjRecalc(o, 1);
    return ok && any;
}

// Frees before it initialises, so the object has to be initialised already. That makes it a
// precondition for the object passed to OracleOrdinatesToObject as well.
void MakeEmpty(MapObject* o) {
    ObjFreeData(o);
    InitMapObject(o, kObjNone);
}

// Twice the signed area of a ring given as x, y pairs.
double RingTwiceArea(const std::vector<double>& xy, std::size_t from, std::size_t count) {
    // The from argument indexes the doubles while count is in points. The modulo joins the last
    // point to the first, so the ring is passed open. The unit square (0,0), (1,0), (1,1), (0,1)
    // gives 2, and the same points in reverse order give -2.
    double a = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t j = (i + 1) % count;
        a += xy[from + 2 * i] * xy[from + 2 * j + 1] - xy[from + 2 * j] * xy[from + 2 * i + 1];
    }
    return a;
}

// Whether a ring runs counter-clockwise: its signed area is positive.
bool RingIsCounterClockwise(const std::vector<double>& xy, std::size_t from, std::size_t count) {
    return RingTwiceArea(xy, from, count) > 0;
}

// One section's nodes as coordinates, closed when it is a ring, turned to
// the wanted orientation (0 keeps it).
void AppendSection(const MapObject* o, int section, const CoordSysRec* cs, bool ring, int orientation,
                   std::vector<double>* out) {
    std::int32_t n = ObjSectionNodeCount(o, nullptr, section);
    if (n <= 0) return;
    std::vector<IntPoint> nodes(static_cast<std::size_t>(n));
    ObjGetNodes(o, section, 0, nodes.data(), n);
    std::vector<DPoint> pts(nodes.size());
    CSysIntToCoords(nodes.data(), pts.data(), cs, static_cast<std::uint32_t>(n));
    std::vector<double> xy;
    for (const DPoint& p : pts) {
        xy.push_back(p.x);
        xy.push_back(p.y);
    }
    // A positive orientation asks for counter-clockwise, a negative one for clockwise. A ring with
    // zero area has no direction, and turning it would change nothing about that, so it stays as
    // it is.
    if (ring && orientation != 0 && n >= 3) {
        const bool counterClockwise = RingIsCounterClockwise(xy, 0, static_cast<std::size_t>(n));
        if (counterClockwise != (orientation > 0) && RingTwiceArea(xy, 0, static_cast<std::size_t>(n)) != 0) {
            for (std::size_t i = 0, j = static_cast<std::size_t>(n) - 1; i < j; ++i, --j) {
                std::swap(xy[2 * i], xy[2 * j]);
                std::swap(xy[2 * i + 1], xy[2 * j + 1]);
            }
        }
    }
    // Closed after the turning, so that the repeated point is the one that is now first. Closing
    // earlier would also hand the area sum one point too many.
    if (ring) {
        xy.push_back(xy[0]);
        xy.push_back(xy[1]);
    }
    out->insert(out->end(), xy.begin(), xy.end());
}

struct SridRow {
    std::int32_t srid;
    const char* clause;
};

// The SRIDs the program knows, in table order; rows of asterisks name
// systems that have no clause.
const SridRow kOracleSrids[] = {
    {1, "*******Sinusoidal (WGS 84)"},
    {8192, "CoordSys Earth Projection 1, 0"},
    {8265, "CoordSys Earth Projection 1, 33"},
    {8307, "CoordSys Earth Projection 1, 104"},
    {32774, "CoordSys Earth Projection 9, 62, \"m\", -96, 23, 20, 60, 0, 0"},
    {41008, "*******Demo Projection"},
    {81989, "CoordSys Earth Projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, -100000"},
    {82180, "*******Projection 3"},
    {90112, "CoordSys Earth Projection 20, 109, \"m\", 5.387638889, 52.156160556, 0.9999079, 155000, 463000"},
    {180224, "*******Projection 2"},
    {270336, "*******Danish System 45 Bornholm"},
    {278528, "*******Danish System 34 Jylland-Fyn"},
    {286720, "*******Danish System 34 Sjaelland"},
    {524288, "CoordSys Earth Projection 1, 33"},
    {557056, "*******Demo Projection 2"},
};

// A system's clause as the program writes it, so that two ways of writing
// one system compare equal.
bool CanonicalClause(const CoordSysRec* cs, std::string* out) {
    char text[256];
    if (!CoordSysToClause(cs, text, sizeof text, 0)) return false;
    *out = text;
    return true;
}

bool CanonicalRowClause(const char* clause, std::string* out) {
    // Rows of asterisks are placeholders and are turned away before they reach the parser. The
    // others are parsed and written again, which removes differences in spacing or number format
    // between the table's text and the program's.
    if (std::strncmp(clause, "*******", 7) == 0) return false;
    CoordSysRec cs{};
    return ClauseToCoordSys(&cs, clause, 0) && CanonicalClause(&cs, out);
}

// The first value of a probe; false when it gave none.
bool ProbeNumber(SrvConnection* c, const std::string& sql, double* value, bool* isNull) {
    // A NULL counts as a value that came: the result is true with *value 0 and *isNull set, so
    // callers test both. When no row came, *isNull is left as it was, and callers therefore
    // initialise it.
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) return false;
    bool got = false;
    if (SrvFetchRow(c, st, kSrvFetchNext) && !st->endFlag && st->columnCount >= 1) {
        const SrvBoundColumn& b = st->columns[0];
        *isNull = b.length == -1;
        *value = 0;
        if (b.length != -1 && b.buffer) {
            // Numbers can arrive as text or as a double, depending on how the column was bound.
            // Text is parsed; the bytes of other types are taken as a double.
            if (b.typeCode == kSrvTypeChar || b.typeCode == kSrvTypeChar2)
                *value = std::strtod(static_cast<const char*>(b.buffer), nullptr);
            else
                std::memcpy(value, b.buffer, sizeof *value);
        }
        got = std::isfinite(*value);
    }
    SrvCloseStatement(c, st);
    return got;
}

// The first column's text of a text's first row; empty when none came.
std::string ProbeText(SrvConnection* c, const std::string& sql, std::size_t room) {
    std::string out;
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) return out;
    if (SrvFetchRow(c, st, kSrvFetchNext) && !st->endFlag && st->columnCount >= 1) {
        // The length is limited by the buffer's size in case the text fills it without a
        // terminator. An empty result can mean a failed statement, no row, a NULL or a column that
        // isn't text.
        const SrvBoundColumn& b = st->columns[0];
        if (b.length != -1 && b.buffer && (b.typeCode == kSrvTypeChar || b.typeCode == kSrvTypeChar2))
            out.assign(static_cast<const char*>(b.buffer),
                       strnlen(static_cast<const char*>(b.buffer), static_cast<std::size_t>(b.bufferSize)));
    }
    SrvCloseStatement(c, st);
    if (out.size() > room) out.resize(room);
    return out;
}

bool RunOracleText(SrvConnection* c, const std::string& sql) {
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) return false;
    SrvCloseStatement(c, st);
    return true;
}

// The server's release against 8.1.7, over five characters.
int CompareTo817(const SrvConnection* c) {
    return std::strncmp(c->version, "8.1.7", 5);
}

// One tenth of the step from internal (0, 0) to (1, 0) and to (0, 1), in the
// system's own units, or in metres.
void OracleTolerances(const CoordSysRec* cs, bool metres, double* tx, double* ty) {
    // One internal step is the finest difference the integer coordinates can express. A tenth of
    // it as tolerance keeps neighbouring grid points distinct on the server: a step of 0.001 units
    // gives 0.0001.
    const IntPoint origin{0, 0}, east{1, 0}, north{0, 1};
    if (metres) {
        std::int16_t kind = 0;
        *tx = CSysIntDistance(&origin, &east, cs, 7, 0, &kind, 1) / 10;
        *ty = CSysIntDistance(&origin, &north, cs, 7, 0, &kind, 1) / 10;
        return;
    }
    DPoint o{}, e{}, n{};
    CSysIntToCoords(&origin, &o, cs, 1);
    CSysIntToCoords(&east, &e, cs, 1);
    CSysIntToCoords(&north, &n, cs, 1);
    *tx = std::hypot(e.x - o.x, e.y - o.y) / 10;
    *ty = std::hypot(n.x - o.x, n.y - o.y) / 10;
}

}  // namespace

Flag16 SrvOracleRegisterMetadata(SrvConnection* c, const char* table, const char* column,
                                 const CoordSysRec* cs) {
    if (!c || !table || !column || !cs) return 0;
    const std::string where =
        " where table_name = " + SqlQuoteLiteral(table) + " and column_name = " + SqlQuoteLiteral(column);
    // An earlier registration of the same column goes first, so the insert below doesn't meet an
    // old row. Its failure is no reason to stop, hence the cleared errors.
    RunOracleText(c, "delete from user_sdo_geom_metadata" + where);
    ErrClear();
    // Later releases know longitude/latitude without a datum only as WGS 84.
    CoordSysRec adjusted = *cs;
    const DatumRec& d = cs->params.datum;
    if (CompareTo817(c) > 0 && CSysGetType(cs) == 1 && d.ellipsoid == kEllipsoidNoDatum && d.dX == 0 &&
        d.dY == 0 && d.dZ == 0) {
        // The caller's system is const and stays untouched: the datum is changed in a copy of the
        // parameters, and the bounds are read in the system's own units and carried over. From
        // here on cs points at the local copy, so the SRID lookup, the bounds and the tolerances
        // see the WGS 84 version.
        ProjParams params = cs->params;
        params.datum.ellipsoid = kEllipsoidWgs84;
        DRect own{};
        CSysGetBounds(cs, &own, CSysGetUnits(cs));
        CSysInitWithBounds(&adjusted, 1, &params, &own);
        cs = &adjusted;
    }
    std::int32_t srid = 0;
    // Without a known SRID the metadata row gets NULL, and the geodetic question below isn't
    // asked.
    const bool haveSrid = SrvOracleSridOfCoordSys(cs, &srid) && srid != 0;
    const std::string sridText = haveSrid ? std::to_string(srid) : std::string("NULL");
    DRect bounds{};
    CSysGetBounds(cs, &bounds, CSysGetUnits(cs));
    double tx = 0, ty = 0;
    bool geodetic = false;
    if (haveSrid && CompareTo817(c) > 0) {
        double value = 0;
        bool isNull = false;
        // The server itself is asked whether it treats this SRID as geodetic. That decides the
        // unit of the tolerance, which Oracle expects in metres for geodetic data and in the units
        // of the coordinates otherwise.
        geodetic = ProbeNumber(c, "select SRID from MDSYS.GEODETIC_SRIDS where SRID = " + sridText, &value,
                               &isNull) &&
                   !isNull && value == srid;
        ErrClear();
    }
    OracleTolerances(cs, geodetic, &tx, &ty);
    // Geodetic longitude/latitude is registered with the whole earth as its extent, in place of
    // the bounds of the coordinate system. SrvOracleReadCoordSys recognises this extent and
    // doesn't take it over as bounds.
    if (geodetic && CSysGetType(cs) == 1) bounds = DRect{-180, -90, 180, 90};
    char dims[400];
    // The text ends with the SRID and a closing bracket, which belongs to the "values (" of the
    // insert below. The two pieces have to be changed together.
    std::snprintf(dims, sizeof dims,
                  "mdsys.sdo_dim_array \t\t(mdsys.sdo_dim_element( 'X', %.12g, %.12g, %21.10f), "
                  "mdsys.sdo_dim_element( 'Y', %.12g, %.12g, %21.10f) ), %s)",
                  bounds.x1, bounds.x2, tx, bounds.y1, bounds.y2, ty, sridText.c_str());
    RunOracleText(c, "insert into user_sdo_geom_metadata values (" + SqlQuoteLiteral(table) + ", " +
                         SqlQuoteLiteral(column) + ", " + dims);
    return SrvCallCommit(c);
}

Flag16 SrvOracleReadCoordSys(SrvConnection* c, const char* owner, const char* table, const char* column,
                             CoordSysRec* out) {
    if (!c || !table || !column || !out) return 0;
    const std::string sql = "SELECT DIMINFO, SRID FROM MDSYS.ALL_SDO_GEOM_METADATA WHERE OWNER = " +
                            SqlQuoteLiteral(owner ? owner : "") +
                            " AND TABLE_NAME = " + SqlQuoteLiteral(table) +
                            " AND COLUMN_NAME = " + SqlQuoteLiteral(column);
    SrvStatement* st = SrvRunSql(c, sql.c_str());
    if (!st) return 0;
    // DIMINFO: three doubles per dimension (lower, upper, tolerance).
    double dims[6] = {};
    double srid = 0;
    bool row = false;
    const bool fetched = SrvFetchRow(c, st, kSrvFetchNext) != 0;
    // A fetch that worked but found no row gets its own message naming table and column. A failed
    // fetch goes on to the plain return of 0 further down.
    if (fetched && st->endFlag) {
        // The column was never registered in the server's spatial metadata.
        const std::string where = std::string(owner ? owner : "") + "." + table;
        SrvCloseStatement(c, st);
        ReportError(kSevError, kMsgSrvOracleNoMetadata, column, where.c_str());
        return 0;
    }
    if (fetched && st->columnCount >= 2) {
        const SrvBoundColumn& d = st->columns[0];
        const SrvBoundColumn& n = st->columns[1];
        // DIMINFO must bring at least the 48 bytes of six doubles and claim no more than its
        // buffer holds, or the copy would read beyond it. The SRID must be a number; with a NULL
        // one the function returns 0.
        row = d.length >= static_cast<std::int32_t>(sizeof dims) && d.length <= d.bufferSize && d.buffer &&
              n.length != -1 && n.buffer && n.typeCode != kSrvTypeChar && n.typeCode != kSrvTypeChar2;
        if (row) {
            std::memcpy(dims, d.buffer, sizeof dims);
            std::memcpy(&srid, n.buffer, sizeof srid);
        }
    }
    SrvCloseStatement(c, st);
    // Tested before the cast, because converting a double outside the range of the integer type is
    // undefined.
    if (!row || !std::isfinite(srid) || std::fabs(srid) > 2147483647.0) return 0;
    for (double v : dims)
        if (!std::isfinite(v)) return 0;
    const auto number = static_cast<std::int32_t>(srid);
    const char* clause = SrvOracleSridClause(number);
    if (!clause) {
        char text[24];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(number));
        ReportError(kSevError, kMsgSrvOracleSridUnknown, text);
        return 0;
    }
    // Picks lower and upper out of the order X lower, X upper, X tolerance, Y lower, Y upper, Y
    // tolerance. The values -180, 180, t, -90, 90, t give the rectangle (-180, -90) to (180, 90).
    const DRect bounds{dims[0], dims[3], dims[1], dims[4]};
    if (ClauseToCoordSys(out, clause, 1)) {
        const bool wholeEarth =
            (bounds.x1 == -180 && bounds.y1 == -90 && bounds.x2 == 180 && bounds.y2 == 90) ||
            (bounds.x1 == -360 && bounds.y1 == -90 && bounds.x2 == 360 && bounds.y2 == 90);
        // A whole-earth extent on longitude/latitude says nothing about the data, so the bounds
        // from the clause stay. Other extents replace them.
        if (!(CSysGetType(out) == 1 && wholeEarth)) CSysSetBoundsFromRect(out, &bounds);
        return 1;
    }
    if (ClauseToCoordSys(out, clause, 0) && CSysGetType(out) == 0) {
        CSysSetBoundsFromRect(out, &bounds);
        return 1;
    }
    return 0;
}

Flag16 SrvOracleCreateSpatialIndex(const char* table, const char* column, SrvConnection* c) {
    if (!c || !table || !column) return 0;
    // Oracle's dialect writes the names plain; one that is no identifier is quoted.
    const std::string name = SqlIdentifierPlain(c->quote, (std::string(table) + "_SX").c_str());
    const std::string tableText = SqlIdentifierPlain(c->quote, table);
    // Stays 0 unless the server is older than 8.1.7, since nothing else counts the rows. The
    // statistics step at the end depends on it and is skipped in that case.
    double rows = 0;
    std::string sql = "create index " + name + " on " + tableText + " (" +
                      SqlIdentifierPlain(c->quote, column) + ") indextype is mdsys.spatial_index";
    if (CompareTo817(c) < 0) {
        double value = 0;
        bool isNull = false;
        if (ProbeNumber(c, "Select count(*) from " + tableText, &value, &isNull) && !isNull) rows = value;
        ErrClear();
        // The tiling level follows the table's size: below 2500 rows, or when the count failed, it
        // is 6; 5000 rows give 8. From 7500 rows on the server's tuning function is asked, and 4
        // is used if it gives nothing positive.
        int level = 6;
        if (rows >= 2500 && rows < 7500) {
            level = 8;
        } else if (rows >= 7500) {
            level = 0;
            if (ProbeNumber(c,
                            "select mdsys.sdo_tune.estimate_tiling_level(" + SqlQuoteLiteral(table) + ", " +
                                SqlQuoteLiteral(column) + ", 10000,'ALL_GID_EXTENT') from dual",
                            &value, &isNull) &&
                !isNull)
                level = static_cast<int>(value);
            ErrClear();
            if (level <= 0) level = 4;
        }
        sql += " parameters ('SDO_LEVEL=" + std::to_string(level) + ", SDO_NUMTILES=4')";
    }
    // This statement decides the result. Looking up and analysing the index table afterwards is an
    // extra whose errors are cleared.
    if (!RunOracleText(c, sql)) return 0;
    if (rows > 0) {
        // Oracle's dictionary holds unquoted names in upper case, so the table name is folded
        // before it is compared there. The column is looked for both with and without double
        // quotes around it.
        std::string upper(table);
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (upper.size() > 35) upper.resize(35);
        const std::string indexTable = ProbeText(
            c,
            "select SDO_INDEX_TABLE from user_sdo_index_metadata A, all_indexes B where B.table_name = " +
                SqlQuoteLiteral(upper.c_str()) +
                " \t\t\t\t\t\t   and B.OWNER = " + SqlQuoteLiteral(c->userName) +
                " and (SDO_COLUMN_NAME = " + SqlQuoteLiteral(("\"" + std::string(column) + "\"").c_str()) +
                " or SDO_COLUMN_NAME = " + SqlQuoteLiteral(column) + ") and SDO_INDEX_NAME = INDEX_NAME",
            32);
        ErrClear();
        // The index table's name is the server's own: only an identifier goes in.
        if (!indexTable.empty())
            RunOracleText(c, "ANALYZE table " + SqlIdentifierPlain(c->quote, indexTable.c_str()) +
                                 " compute statistics");
        ErrClear();
    }
    return 1;
}

// Returns 1 with an empty object for a type that can't be drawn, and 0 with an empty object for a
// record it can't use, so the return value and the object's kind have to be looked at together.
// The oldFormat pointer may be null.
Flag16 OracleOrdinatesToObject(const SrvSdoGeometry* g, const CurrentStylesRec* style, const CoordSysRec* cs,
                               MapObject* o, std::int16_t* oldFormat) {
    MakeEmpty(o);
    if (!g || !style || !cs) return 0;
    std::int32_t type = g->gtype;
    std::int32_t dims = g->dims;
    // Below 8 the number is the bare type and the dimensions come from the record. Otherwise the
    // thousands are the dimensions: 3007 is type 7 in three dimensions.
    if (g->gtype < 8) {
        if (oldFormat) *oldFormat = 1;
    } else {
        if (oldFormat) *oldFormat = 0;
        dims = g->gtype / 1000;
        type = g->gtype % 1000;
    }
    // Reached by an old-format record without dimensions, or by a number from 8 to 999, whose
    // thousands are zero.
    if (dims == 0) return 0;
    if (type > 7 || type == 0) return 1;  // nothing that can be drawn
    if (type < 0) return 0;
    SdoView v{};
    bool ok = SdoViewOf(g, dims, &v);
    if (ok) {
        switch (type) {
            case 1:
            case 5:
                ok = SdoToPointKinds(v, type, style, cs, o);
                break;
            case 2:
                // A straight line of exactly two points becomes the simpler line object; other
                // line strings become polylines. The second point starts at ordinate 1 + dims,
                // which is 4 in three dimensions.
                if (g->ordCount / dims == 2 && v.elements == 1 && v.Interp(0) == 1 && v.Type(0) % 1000 == 2) {
                    DPoint d[2] = {v.Point(1), v.Point(1 + dims)};
                    IntPoint p[2];
                    CSysCoordsToInt(d, p, cs, 2);
                    ok = ObjSetKind(o, kObjLine, 0) != 0;
                    if (ok) {
                        o->u.line = {p[0].x, p[0].y, p[1].x, p[1].y};
                        o->bounds = IntRect{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y),
                                            std::max(p[0].x, p[1].x), std::max(p[0].y, p[1].y)};
                        o->pen = style->linePen;
                    }
                } else {
                    // SdoViewOf accepts a record without elements, so the cases that read element
                    // 0 or build sections ask for at least one first.
                    ok = v.elements > 0 && SdoToPolyline(v, true, style, cs, o);
                }
                break;
            case 4:
                ok = v.elements > 0 && SdoToCollection(v, style, cs, o);
                break;
            case 6:
                ok = v.elements > 0 && SdoToPolyline(v, false, style, cs, o);
                break;
            default:  // 3 and 7
                ok = v.elements > 0 && SdoToRegion(v, style, cs, o);
                break;
        }
    }
    // A builder can fail with sections already added. Clearing the object here means callers don't
    // see a half-built one.
    if (!ok) {
        MakeEmpty(o);
        return 0;
    }
    return 1;
}

// Takes the pointer's address so that it can be set to null, which makes a second call harmless.
void SdoBuffersFree(SdoBuffers** blocks) {
    if (!blocks) return;
    delete *blocks;
    *blocks = nullptr;
}

Flag16 GeomTextToSdo(const char* text, ServerTableLink* link, std::int16_t oldFormat) {
    const SrvCatalogEntry* e = link ? link->catalogEntry : nullptr;
    // An empty text makes no record, and so no arrays.
    if (!e || !e->coordSys || !text || !*text) return 0;
    std::vector<unsigned char> record;
    std::int32_t length = 0;
    if (!GeomTextToTransfer(text, e->coordSys, &record, &length) || record.empty()) return 0;
    MapObject o;
    InitMapObject(&o, kObjNone);
    auto* blocks = new SdoBuffers;
    // The text's record is first read into a map object and then written as Oracle arrays, both
    // with the catalogue entry's coordinate system. The second step is skipped when the first
    // fails, and the object is freed either way.
    Flag16 ok = ServerGeometryToObject(record.data(), length, &e->style, e->coordSys, &o, 1) &&
                ObjectToOracleOrdinates(&o, e->coordSys, blocks, oldFormat, e->sridNull, e->srid);
    ObjFreeData(&o);
    if (!ok) {
        SdoBuffersFree(&blocks);
        return 0;
    }
    // The link owns its search geometry. The old one is freed once the new one is complete, so a
    // text that can't be converted leaves the previous search in place.
    SdoBuffersFree(&link->oracleSearch);
    link->oracleSearch = blocks;
    return 1;
}

// The record in out->geometry points into the vectors of the same SdoBuffers. It stays usable as
// long as that object lives and its vectors aren't changed. After a return of 0 the vectors can
// hold partial data and the record's pointers aren't set.
Flag16 ObjectToOracleOrdinates(const MapObject* o, const CoordSysRec* cs, SdoBuffers* out,
                               std::int16_t oldFormat, std::int16_t sridNull, std::int32_t srid) {
    out->elemInfo.clear();
    out->ordinates.clear();
    SrvSdoGeometry& g = out->geometry;
    g = SrvSdoGeometry{};
    g.dims = 2;
    if (!sridNull) g.srid = srid;
    bool old = oldFormat != 0;
    // The new format puts the two dimensions in the thousands: type 7 is written as 2007, or as
    // plain 7 for the old format.
    auto gtype = [old](int t) { return old ? t : 2000 + t; };
    if (!o || !cs) return 0;
    switch (o->kind) {
        // A point is written to the point fields alone. Its arrays stay empty, which is the case
        // SdoToPointKinds covers when it finds no ordinates.
        case kObjPoint: {
            IntPoint p{o->u.point.x, o->u.point.y};
            DPoint d{};
            CSysIntToCoords(&p, &d, cs, 1);
            g.gtype = gtype(1);
            g.pointX = d.x;
            g.pointY = d.y;
            break;
        }
        case kObjLine: {
            IntPoint p[2] = {{o->u.line.x1, o->u.line.y1}, {o->u.line.x2, o->u.line.y2}};
            DPoint d[2];
            CSysIntToCoords(p, d, cs, 2);
            g.gtype = gtype(2);
            out->elemInfo = {1, 2, 1};
            out->ordinates = {d[0].x, d[0].y, d[1].x, d[1].y};
            break;
        }
        case kObjPolyline:
        case kObjRegion: {
            bool region = o->kind == kObjRegion;
            int n = ObjSectionCount(o);
            if (n < 1) return 0;
            g.gtype = gtype(region ? (n == 1 ? 3 : 7) : (n == 1 ? 2 : 6));
            const SectionRec* table = ObjSections(o);
            int holesLeft = 0;
            for (int s = 0; s < n; ++s) {
                // An outer ring's holeCount says how many of the sections after it are its holes.
                // An outer ring with two holes followed by another outer ring gives the types
                // 1003, 2003, 2003, 1003; the old format writes 3 for each of them.
                bool hole = region && holesLeft > 0;
                if (hole)
                    --holesLeft;
                else if (region && table)
                    holesLeft = table[s].holeCount > 0 ? table[s].holeCount : 0;
                // Taken before the section is appended, and 1-based: after ten ordinates the next
                // element starts at 11.
                auto offset = static_cast<std::int32_t>(out->ordinates.size()) + 1;
                std::int32_t type = !region ? 2 : old ? 3 : hole ? 2003 : 1003;
                // In the new format Oracle wants outer rings counter-clockwise and holes
                // clockwise. Old-format rings and lines keep the order of their nodes.
                int orientation = region && !old ? (hole ? -1 : 1) : 0;
                AppendSection(o, s, cs, region, orientation, &out->ordinates);
                out->elemInfo.insert(out->elemInfo.end(), {offset, type, 1});
            }
            // A region that has more than one polygon is a multipolygon even
            // when it has a single ring per polygon.
            if (region && !old && n > 1) {
                // The type set above went by the number of sections, which counts holes too. One
                // outer ring with a hole has n = 2 and was marked 7; one 1003 entry found here
                // brings it back to 3.
                int polygons = 0;
                for (std::size_t k = 1; k < out->elemInfo.size(); k += 3)
                    if (out->elemInfo[k] == 1003) ++polygons;
                g.gtype = gtype(polygons > 1 ? 7 : 3);
            }
            if (region) {
                IntPoint label = o->u.poly.label;
                DPoint d{};
                CSysIntToCoords(&label, &d, cs, 1);
                g.pointX = d.x;
                g.pointY = d.y;
            }
            break;
        }
        case kObjMultipoint: {
            std::int32_t n = o->u.multipoint.count;
            if (n < 1) return 0;
            std::vector<IntPoint> nodes(static_cast<std::size_t>(n));
            if (!ObjGetNodes(o, 0, 0, nodes.data(), n)) return 0;
            std::vector<DPoint> pts(nodes.size());
            CSysIntToCoords(nodes.data(), pts.data(), cs, static_cast<std::uint32_t>(n));
            g.gtype = gtype(5);
            out->elemInfo = {1, 1, n};
            for (const DPoint& p : pts) out->ordinates.insert(out->ordinates.end(), {p.x, p.y});
            break;
        }
        case kObjCollection: {
            // The parts one after the other: points, lines, then rings.
            g.gtype = gtype(4);
            // Each part goes through this same function into buffers of its own and is then
            // appended. A part that is missing or can't be written is left out, and the collection
            // fails only if no elements result.
            for (ObjectKind kind : {kObjMultipoint, kObjPolyline, kObjRegion}) {
                MapObject part;
                InitMapObject(&part, kObjNone);
                if (ObjCollExtractPart(o, &part, kind) && part.kind == kind) {
                    SdoBuffers piece;
                    if (ObjectToOracleOrdinates(&part, cs, &piece, oldFormat, sridNull, srid)) {
                        auto shift = static_cast<std::int32_t>(out->ordinates.size());
                        // The first number of a triplet is an offset and moves by the ordinates
                        // already there; type and interpretation stay. After three points with six
                        // ordinates, a line's offset 1 becomes 7.
                        for (std::size_t k = 0; k < piece.elemInfo.size(); ++k)
                            out->elemInfo.push_back(k % 3 == 0 ? piece.elemInfo[k] + shift
                                                               : piece.elemInfo[k]);
                        out->ordinates.insert(out->ordinates.end(), piece.ordinates.begin(),
                                              piece.ordinates.end());
                    }
                }
                ObjFreeData(&part);
            }
            if (out->elemInfo.empty()) return 0;
            break;
        }
        default:
            return 0;
    }
    // The pointers are taken last, because a vector that still grows may move its storage and
    // leave them dangling. Empty vectors give null pointers with a count of 0.
    g.elemCount = static_cast<std::int32_t>(out->elemInfo.size());
    g.elemInfo = out->elemInfo.empty() ? nullptr : out->elemInfo.data();
    g.ordCount = static_cast<std::int32_t>(out->ordinates.size());
    g.ordinates = out->ordinates.empty() ? nullptr : out->ordinates.data();
    return 1;
}

// Null means that the SRID isn't in the table. A row of asterisks still returns its text, so
// callers that need a real clause have to find out by parsing it. The text is static and not to be
// freed.
const char* SrvOracleSridClause(std::int32_t srid) {
    for (const SridRow& row : kOracleSrids)
        if (row.srid == srid) return row.clause;
    return nullptr;
}

Flag16 SrvOracleSridOfCoordSys(const CoordSysRec* cs, std::int32_t* srid) {
    std::string wanted, row;
    if (!cs || !CanonicalClause(cs, &wanted)) return 0;
    // The first match wins, so the order of the table matters: 8265 and 524288 have the same
    // clause, and a system with that clause gets 8265.
    for (const SridRow& r : kOracleSrids) {
        if (CanonicalRowClause(r.clause, &row) && row == wanted) {
            *srid = r.srid;
            return 1;
        }
    }
    return 0;
}

namespace {

// An 8.1.5 server's table is tiled: its tiling level, and the tile's size
// from the extent of the grid (the first two DIMINFO elements) quartered
// that many times. Nothing when the server gives neither.
void OracleLoadTiling(SrvConnection* c, SrvCatalogEntry* e) {
    // Cleared first, so that the early returns below leave zeros and not values from an earlier
    // load.
    e->sdoLevel = 0;
    e->tileWidth = e->tileHeight = 0;
    double level = 0;
    bool isNull = false;
    const std::string levelSql =
        "select SDO_LEVEL from sdo_index_metadata A, all_indexes B where B.table_name = " +
        SqlQuoteLiteral(e->tableName) + " and B.OWNER = " + SqlQuoteLiteral(e->ownerName) +
        " and (SDO_COLUMN_NAME = " + SqlQuoteLiteral((std::string("\"") + e->spatialColumn + "\"").c_str()) +
        " or SDO_COLUMN_NAME = " + SqlQuoteLiteral(e->spatialColumn) + ") and SDO_INDEX_NAME = INDEX_NAME";
    // NULL, negative and very large levels count as not found. The limit also keeps the power of
    // two and the conversion to an integer below in range.
    const bool found = ProbeNumber(c, levelSql, &level, &isNull) && !isNull && level >= 0 && level <= 62;
    ErrClear();
    if (!found) return;
    e->sdoLevel = static_cast<std::int32_t>(level);
    const std::string sizeSql = "select DIMINFO  from " + SrvQuoteIdentifier(c, e->ownerName) +
                                ".sdo_geom_metadata where table_name = " + SqlQuoteLiteral(e->tableName) +
                                " AND column_name = " + SqlQuoteLiteral(e->spatialColumn);
    SrvStatement* st = SrvRunSql(c, sizeSql.c_str());
    if (!st) {
        ErrClear();
        return;
    }
    double dims[6] = {};
    bool row = false;
    if (SrvFetchRow(c, st, kSrvFetchNext) && !st->endFlag && st->columnCount >= 1) {
        const SrvBoundColumn& d = st->columns[0];
        row = d.buffer && d.length >= static_cast<std::int32_t>(sizeof dims) && d.length <= d.bufferSize;
        if (row) std::memcpy(dims, d.buffer, sizeof dims);
    }
    SrvCloseStatement(c, st);
    ErrClear();
    if (!row) return;
    // A level halves each side that many times: at level 3 a side of 360 units is cut into 8 tiles
    // of 45. The tolerances at positions 2 and 5 of DIMINFO are not needed for this.
    const double parts = std::ldexp(1.0, e->sdoLevel);
    const double width = std::fabs(dims[0] - dims[1]) / parts, height = std::fabs(dims[3] - dims[4]) / parts;
    if (std::isfinite(width) && std::isfinite(height)) {
        e->tileWidth = width;
        e->tileHeight = height;
    }
}

}  // namespace

void SrvOracleLoadTableInfo(SrvConnection* c, SrvCatalogEntry* e) {
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, 25000, "MaxOracleTiles",
                        kRegReadNumber);
    e->maxTiles = ReadRegistryValue(nullptr, 0);
    std::string view = "all_sdo_geom_metadata";
    std::string ownerCondition = " and owner = " + SqlQuoteLiteral(e->ownerName);
    // On an 8.1.5 server the metadata is read from a table in the owner's schema, so the owner
    // goes into the table's name and the condition on an owner column is dropped.
    if (c->oracle815) {
        view = SrvQuoteIdentifier(c, e->ownerName) + ".sdo_geom_metadata";
        ownerCondition.clear();
    }
    std::string where = " where table_name = " + SqlQuoteLiteral(e->tableName) +
                        " and column_name = " + SqlQuoteLiteral(e->spatialColumn) + ownerCondition;
    double value = 0;
    bool isNull = false;
    // Zero until the count succeeds. If the probe fails, the function returns with it, and the
    // SRID fields are not touched.
    e->dimensions = 0;
    if (ProbeNumber(c, "select count(*) from the(select diminfo from " + view + where + ")", &value, &isNull))
        e->dimensions = static_cast<std::int32_t>(value);
    else
        return;
    e->sridNull = 0;
    e->srid = 0;
    // A query that fails is treated like a NULL SRID, and its error is cleared below. In both
    // cases the entry carries no SRID, and the check at the end is skipped.
    if (ProbeNumber(c, "select SRID from " + view + where, &value, &isNull)) {
        e->sridNull = isNull ? 1 : 0;
        if (!isNull && std::fabs(value) < 2147483647.0) e->srid = static_cast<std::int32_t>(value);
    } else {
        e->sridNull = 1;
    }
    ErrClear();
    if (c->oracle815 && e->dimensions > 1) OracleLoadTiling(c, e);
    if (e->sridNull) return;
    // An SRID that is unknown, or that belongs to another coordinate system than the catalogue's,
    // has been reported by then. Setting the dimensions to 0 leaves the entry looking like one
    // without registered spatial metadata.
    if (!SrvOracleCheckSrid(e->coordSys, e->srid)) e->dimensions = 0;
}

Flag16 SrvOracleCheckSrid(const CoordSysRec* cs, std::int32_t srid) {
    char number[24];
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(srid));
    const char* clause = SrvOracleSridClause(srid);
    if (!clause) {
        ReportError(kSevError, kMsgSrvOracleSridUnknown, number);
        return 0;
    }
    std::string row, mine;
    // A mismatch is reported when both clauses can be written and differ. If the entry has no
    // coordinate system, or the SRID's row is one of asterisks, there is nothing to compare and
    // the SRID is accepted.
    if (cs && CanonicalClause(cs, &mine) && CanonicalRowClause(clause, &row) && row != mine) {
        ReportError(kSevError, kMsgSrvOracleCoordSys);
        return 0;
    }
    return 1;
}
