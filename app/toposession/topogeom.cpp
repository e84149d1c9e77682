// Map objects to the spatial extension's geometry records and back.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "geometry/collection.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/objwalk.h"
#include "res/msgids.h"
#include "toposession/topology.h"

namespace {

// Largest number of coordinates CoordsToSection accepts for one section, 1048572; a longer list is
// refused as a whole and not cut short.
constexpr std::int32_t kMaxSectionNodes = 0xFFFFC;

// Map objects carry no height here, so z gets the unset mark and not zero.
JqCoord ToCoord(const IntPoint& p, const CoordSysRec* cs) {
    DPoint d;
    CSysIntToCoords(&p, &d, cs, 1);
    return JqCoord{d.x, d.y, kJqUnsetZ};
}

// A curve of a section's nodes; nodes closer than 1e-10 to the previous one are dropped.
bool CurveFromNodes(const IntPoint* nodes, std::int32_t count, const CoordSysRec* cs, int ring, JqCurve* c) {
    std::memset(c, 0, sizeof(*c));
    c->unused = c->envMin = c->envMax = JqUnsetCoord();
    c->isRing = ring;
    c->direction = 1;
    c->kind = 1;
    // Room for at least one coordinate is requested, so a section without nodes still gives a
    // valid empty list that callers can count.
    c->coords = nlst_alloc(sizeof(JqCoord), count > 0 ? count : 1, 20, 0);
    if (!c->coords) return false;
    JqCoord prev{};
    for (std::int32_t i = 0; i < count; ++i) {
        JqCoord k = ToCoord(nodes[i], cs);
        // The comparison is with the last node kept, not the last one read, so tiny steps add up.
        // With x steps of 0.6e-10 the second node is dropped, but the third is 1.2e-10 away from
        // the first and stays. Both axes must be close for a node to go.
        if (i > 0 && std::fabs(k.x - prev.x) < 1e-10 && std::fabs(k.y - prev.y) < 1e-10) continue;
        if (!jqgeo_add_coord_list(c->coords, &k)) {
            // A failure releases the list here, so callers have a curve to free only after a true
            // result.
            jqgeo_free_curve(c);
            return false;
        }
        prev = k;
    }
    return true;
}

void SectionEnvelope(const SectionRec* s, const CoordSysRec* cs, JqItem* it) {
    JqCoord env[2];
    JqEnvelopeFromRect(&s->bounds, cs, env);
    it->envMin = env[0];
    it->envMax = env[1];
}

// Adds one section as a curve item. The curve belongs to the geometry once the list has taken it;
// until then each way out has to free it.
bool AddPolylineSection(JqGeometry* g, const MapObject* o, int s, const CoordSysRec* cs) {
    JqItem it{};
    it.type = kJqItemCurve;
    if (!CurveFromNodes(ObjSectionNodes(o, s), ObjSections(o)[s].nodeCount, cs, 0, &it.u.curve)) return false;
    // A section that shrinks to a single distinct node is no line. It is left out and counts as
    // success, so the object's other sections still convert.
    if (nlst_tally(it.u.curve.coords) < 2) {
        jqgeo_free_curve(&it.u.curve);
        return true;
    }
    SectionEnvelope(&ObjSections(o)[s], cs, &it);
    if (!jqgeo_add_geometry_list(g, &it)) {
        jqgeo_free_curve(&it.u.curve);
        return false;
    }
    return true;
}

// Carried from section to section of one region. An outer ring announces its number of holes, and
// that many following sections are attached to it. With hole counts 2, 0, 0, 0 the first section
// is a polygon, the next two are its holes and the fourth starts a new polygon.
struct RegionState {
    std::int32_t holesExpected = 0;
    std::int32_t polygonIndex = -1;
};

bool AddRegionSection(JqGeometry* g, const IntPoint* nodes, std::int32_t count, const SectionRec* s,
                      const CoordSysRec* cs, RegionState* st) {
    if (RectIsEmpty(&s->bounds)) return true;
    JqCurve curve;
    if (!CurveFromNodes(nodes, count, cs, 1, &curve)) return false;
    // The smallest closed ring is a triangle with its first corner repeated, which takes four
    // coordinates.
    if (nlst_tally(curve.coords) < 4) {
        jqgeo_free_curve(&curve);
        return true;
    }
    JqPath path{};
    path.unused = JqUnsetCoord();
    path.valid1 = path.valid2 = 1;
    path.direction = 1;
    // From here on the curve hangs on the path, so later failures free the path and no longer the
    // curve.
    path.curves = jqgeo_create_curve_list(&curve);
    if (!path.curves) {
        jqgeo_free_curve(&curve);
        return false;
    }
    // The open polygon is looked up by its index on each call, so the state never holds a pointer
    // into the item list, which keeps growing.
    if (st->holesExpected > 0 && st->polygonIndex >= 0) {
        auto* poly = static_cast<JqItem*>(nlst_index(g->items, st->polygonIndex));
        if (!poly->u.polygon.holes)
            poly->u.polygon.holes = nlst_alloc(sizeof(JqPath), st->holesExpected, 10, 0);
        if (!poly->u.polygon.holes || !jqgeo_add_path_list(poly->u.polygon.holes, &path)) {
            jqgeo_free_path(&path);
            return false;
        }
        // After the last expected hole the index is reset, and the next section starts a polygon
        // of its own.
        if (--st->holesExpected == 0) st->polygonIndex = -1;
        return true;
    }
    JqItem it{};
    it.type = kJqItemPolygon;
    it.u.polygon.unused = JqUnsetCoord();
    it.u.polygon.one = 1;
    it.u.polygon.outer = path;
    SectionEnvelope(s, cs, &it);
    if (!jqgeo_add_geometry_list(g, &it)) {
        jqgeo_free_path(&path);
        return false;
    }
    // The ring just added is the last item, hence the tally minus one. A hole count of zero or
    // less leaves no polygon open.
    st->holesExpected = s->holeCount > 0 ? s->holeCount : 0;
    st->polygonIndex = st->holesExpected > 0 ? nlst_tally(g->items) - 1 : -1;
    return true;
}

// Counts outer rings by stepping over the holes that follow each one. With four sections and a
// hole count of 2 on the first, the index goes from 0 to 2, the loop moves it to 3, and the result
// is 2.
std::int32_t PolygonCount(const MapObject* r) {
    std::int32_t n = 0;
    for (int s = 0; s < r->u.poly.sectionCount; ++s) {
        ++n;
        s += ObjSections(r)[s].holeCount > 0 ? ObjSections(r)[s].holeCount : 0;
    }
    return n;
}

// Makes room for further items before they are added: the first call creates the list and later
// ones extend it. A request for nothing succeeds and may leave the list null.
bool Grow(JqGeometry* g, std::int32_t more) {
    if (more <= 0) return true;
    if (!g->items) return (g->items = nlst_alloc(sizeof(JqItem), more, 1, 0)) != nullptr;
    return nlst_adjust(g->items, more, 1) != 0;
}

bool AddObject(const MapObject* o, const CoordSysRec* cs, JqGeometry* g);

// A region without extent or data succeeds and adds nothing. The hole state lives for one region
// only, so the rings of one object never attach to a polygon of another.
bool AddRegion(const MapObject* o, const CoordSysRec* cs, JqGeometry* g) {
    if (RectIsEmpty(&o->bounds) || !o->data) return true;
    if (!Grow(g, PolygonCount(o))) return false;
    RegionState st;
    for (int s = 0; s < o->u.poly.sectionCount; ++s)
        if (!AddRegionSection(g, ObjSectionNodes(o, s), ObjSections(o)[s].nodeCount, &ObjSections(o)[s], cs,
                              &st))
            return false;
    return true;
}

// Appends the items of one object to the geometry and calls itself for converted shapes and
// collection parts. On false, items added earlier may remain; ObjectToClientGeometry then frees
// the whole geometry.
bool AddObject(const MapObject* o, const CoordSysRec* cs, JqGeometry* g) {
    switch (o->kind) {
        case kObjPoint: {
            if (!Grow(g, 1)) return false;
            JqItem it{};
            it.type = kJqItemPoint;
            it.u.point.at = ToCoord(IntPoint{o->u.point.x, o->u.point.y}, cs);
            it.envMin = it.envMax = it.u.point.at;
            return jqgeo_add_geometry_list(g, &it);
        }
        case kObjLine: {
            JqCoord c[2] = {ToCoord({o->u.line.x1, o->u.line.y1}, cs),
                            ToCoord({o->u.line.x2, o->u.line.y2}, cs)};
            return jqgeo_util_add_new_curve(g, 1, c, 2, 0, 0, 0);
        }
        case kObjArc:
        case kObjEllipse: {
            // Curved shapes are first turned into a temporary polyline or, for an ellipse, a
            // region. That object is owned here and is freed whether or not its conversion worked.
            MemHandle h = ObjToPolylineOrRegion(o, o->kind == kObjEllipse);
            if (!h) return false;
            bool ok = AddObject(static_cast<MapObject*>(h), cs, g);
            FreeMapObject(&h);
            return ok;
        }
        case kObjPolyline:
            if (!o->data || o->u.poly.sectionCount <= 0) return true;
            if (!Grow(g, o->u.poly.sectionCount)) return false;
            for (int s = 0; s < o->u.poly.sectionCount; ++s)
                if (!AddPolylineSection(g, o, s, cs)) return false;
            return true;
        case kObjRegion:
            return AddRegion(o, cs, g);
        case kObjRect:
        case kObjRoundRect: {
            if (!Grow(g, 1)) return false;
            const IntRect& b = o->bounds;
            // The first corner is repeated to close the ring. A rounded rectangle takes this path
            // too, so it comes out with square corners.
            IntPoint ring[5] = {{b.x1, b.y1}, {b.x2, b.y1}, {b.x2, b.y2}, {b.x1, b.y2}, {b.x1, b.y1}};
            // A stand-alone section record lets the ring pass through the region code. It needs
            // the bounds for the empty test and the envelope, and its zeroed hole count makes a
            // polygon without holes.
            SectionRec s{};
            s.bounds = b;
            RegionState st;
            return AddRegionSection(g, ring, 5, &s, cs, &st);
        }
        case kObjMultipoint: {
            const auto* p = static_cast<const IntPoint*>(o->data);
            if (!p || o->u.multipoint.count <= 0) return true;
            if (!Grow(g, o->u.multipoint.count)) return false;
            for (std::int32_t i = 0; i < o->u.multipoint.count; ++i) {
                JqItem it{};
                it.type = kJqItemPoint;
                it.u.point.at = ToCoord(p[i], cs);
                it.envMin = it.envMax = it.u.point.at;
                if (!jqgeo_add_geometry_list(g, &it)) return false;
            }
            return true;
        }
        case kObjCollection: {
            // Parts are added as regions, then lines, then points, and this is their order in the
            // item list. A part the collection does not have is passed over.
            for (ObjectKind k : {kObjRegion, kObjPolyline, kObjMultipoint})
                if (const MapObject* part = ObjCollPart(o, k))
                    if (!AddObject(part, cs, g)) return false;
            return true;
        }
        default:
            return false;
    }
}

// Coordinates of a list into a new or existing section; 0 when nothing was added.
bool CoordsToSection(NList* coords, int direction, bool closed, MapObject* o, int section,
                     const CoordSysRec* cs) {
    std::int32_t n = nlst_tally(coords);
    // Map sections are built without the repeated closing point, so a square given as five
    // coordinates continues with four. The match has to be exact at this stage.
    if (closed && n > 1) {
        auto* a = static_cast<JqCoord*>(nlst_index(coords, 0));
        auto* b = static_cast<JqCoord*>(nlst_index(coords, n - 1));
        if (a->x == b->x && a->y == b->y) --n;
    }
    if (n <= 0 || n > kMaxSectionNodes) return false;
    // An index at or past the section count asks for a new section. The callers here pass the
    // current count, so each list is appended as its own section.
    if (section >= ObjSectionCount(o)) {
        int idx = 0;
        if (!ObjAddSection(o, 0, &idx)) return false;
        section = idx;
    }
    std::vector<IntPoint> nodes;
    nodes.reserve(n);
    for (std::int32_t i = 0; i < n; ++i) {
        // A direction of zero reads the list from its end, so nodes are stored in the curve's
        // effective order.
        auto* c = static_cast<JqCoord*>(nlst_index(coords, direction ? i : n - 1 - i));
        DPoint d{c->x, c->y};
        IntPoint p;
        CSysCoordsToInt(&d, &p, cs, 1);
        // Different coordinates can land on the same integer point after conversion, so neighbours
        // are compared again in map units.
        if (!nodes.empty() && nodes.back().x == p.x && nodes.back().y == p.y) continue;
        nodes.push_back(p);
    }
    // Rounding can also bring the last node onto the first, which the exact test on the
    // coordinates did not catch.
    if (closed && nodes.size() > 1 && nodes.front().x == nodes.back().x && nodes.front().y == nodes.back().y)
        nodes.pop_back();
    // Fewer than three nodes enclose nothing. The section was already created above, so it has to
    // be deleted again, or an empty ring would stay in the object.
    if (closed && nodes.size() < 3) {
        ObjDeleteSection(o, section);
        return false;
    }
    return ObjInsertNodes(o, section, 0, nodes.data(), static_cast<std::int32_t>(nodes.size())) != 0;
}

// Uses the path's joined coordinate list and has jqgeo_path build one when there is none. Only a
// list built here is freed, so the path leaves in the state it came in.
bool PathToSection(JqPath* p, bool closed, MapObject* o, const CoordSysRec* cs) {
    bool made = false;
    if (!p->coords) {
        if (!jqgeo_path(p)) return false;
        made = true;
    }
    bool ok = CoordsToSection(p->coords, p->direction, closed, o, ObjSectionCount(o), cs);
    if (made) jqgeo_free_coord_list(&p->coords);
    return ok;
}

// Builders: 0 on an item type they cannot read; *skipped when another type was met.
bool PointsToMultipoint(JqGeometry* g, MapObject* o, const CoordSysRec* cs, bool* skipped) {
    for (std::int32_t i = 0; i < nlst_tally(g->items); ++i) {
        auto* it = static_cast<JqItem*>(nlst_index(g->items, i));
        // A type outside the known range stops the whole conversion, while a known type that does
        // not fit only sets the skipped mark.
        if (it->type < kJqItemPoint || it->type > kJqItemPolygon) return false;
        if (it->type != kJqItemPoint) {
            *skipped = true;
            continue;
        }
        DPoint d{it->u.point.at.x, it->u.point.at.y};
        IntPoint p;
        CSysCoordsToInt(&d, &p, cs, 1);
        if (!ObjMultipointAppend(o, 1, &p)) return false;
    }
    ObjRecalc(o, 1);
    return true;
}

// Each curve or path becomes a section of its own. The results of the section calls are not
// checked, so a curve that gives no section is dropped and the others are kept.
bool LinesToPolyline(JqGeometry* g, MapObject* o, const CoordSysRec* cs, bool* skipped) {
    for (std::int32_t i = 0; i < nlst_tally(g->items); ++i) {
        auto* it = static_cast<JqItem*>(nlst_index(g->items, i));
        if (it->type < kJqItemPoint || it->type > kJqItemPolygon) return false;
        if (it->type == kJqItemCurve) {
            JqCurve* c = &it->u.curve;
            // Kinds 1 and 3 are read from their own coordinates. Kinds 2 and 4 are read from the
            // densified list, which jqgeo_curve supplies when it is absent.
            if (c->kind == 1 || c->kind == 3) {
                CoordsToSection(c->coords, c->direction, false, o, ObjSectionCount(o), cs);
            } else if (c->kind == 2 || c->kind == 4) {
                // The flag is set only when the list was built by this call, so a list the curve
                // already had is not freed.
                bool made = !c->densified && jqgeo_curve(c);
                CoordsToSection(c->densified, c->direction, false, o, ObjSectionCount(o), cs);
                if (made) jqgeo_free_coord_list(&c->densified);
            }
        } else if (it->type == kJqItemPath) {
            PathToSection(&it->u.path, false, o, cs);
        } else {
            *skipped = true;
        }
    }
    ObjRecalc(o, 0);
    return true;
}

bool PolygonsToRegion(JqGeometry* g, MapObject* o, const CoordSysRec* cs, bool* skipped) {
    for (std::int32_t i = 0; i < nlst_tally(g->items); ++i) {
        auto* it = static_cast<JqItem*>(nlst_index(g->items, i));
        if (it->type < kJqItemPoint || it->type > kJqItemPolygon) return false;
        if (it->type != kJqItemPolygon) {
            *skipped = true;
            continue;
        }
        std::int32_t holes = nlst_tally(it->u.polygon.holes);
        // The outer ring and all of its holes must fit before any of them is added, so no polygon
        // is cut off at the section limit.
        if (ObjSectionCount(o) + 1 + holes > kMaxSections) return false;
        if (!PathToSection(&it->u.polygon.outer, true, o, cs)) continue;  // its holes are not read
        for (std::int32_t h = 0; h < holes; ++h) {
            auto* p = static_cast<JqPath*>(nlst_index(it->u.polygon.holes, h));
            // A hole flagged invalid is reported and left out; the polygon and its other holes are
            // still converted.
            if (p->valid1 && p->valid2) {
                PathToSection(p, true, o, cs);
            } else {
                ReportError(1, kMsgTopoInvalidPart, nullptr, nullptr);
            }
        }
    }
    ObjRecalc(o, 1);
    return true;
}

// Builds one part of a collection. Each builder walks the same full geometry and picks out its own
// item types, so skipped items are expected here and the mark is ignored.
bool FillPart(MapObject* coll, ObjectKind kind, JqGeometry* g, const CoordSysRec* cs) {
    MemHandle h = nullptr;
    MapObject* part = nullptr;
    if (!NewMapObject(&h, &part, kind, 0)) return false;
    bool skipped = false;
    bool ok = kind == kObjMultipoint ? PointsToMultipoint(g, part, cs, &skipped)
              : kind == kObjPolyline ? LinesToPolyline(g, part, cs, &skipped)
                                     : PolygonsToRegion(g, part, cs, &skipped);
    ok = ok && ObjCollAddObject(coll, part, 1);
    // The temporary part is freed whether or not it was added to the collection.
    FreeMapObject(&h);
    return ok;
}

}  // namespace

// The first corner is always the lower one on both axes, even if the coordinate system turns an
// axis round. Within in the line splitter depends on this order.
void JqEnvelopeFromRect(const IntRect* r, const CoordSysRec* cs, JqCoord env[2]) {
    DRect d;
    CSysIntRectToCoords(r, &d, cs);
    env[0] = JqCoord{std::min(d.x1, d.x2), std::min(d.y1, d.y2), kJqUnsetZ};
    env[1] = JqCoord{std::max(d.x1, d.x2), std::max(d.y1, d.y2), kJqUnsetZ};
}

// A reversed axis can swap the edges during conversion, so the rectangle is put back in order at
// the end.
void JqEnvelopeToRect(const JqCoord env[2], IntRect* r, const CoordSysRec* cs) {
    DRect d{env[0].x, env[0].y, env[1].x, env[1].y};
    CSysCoordsRectToInt(&d, r, cs);
    RectNormalize(r);
}

// Can be called repeatedly to gather several objects in one geometry. A refused kind leaves the
// geometry untouched, but a failure during conversion frees all of it, including what earlier
// calls added.
Flag16 ObjectToClientGeometry(const MapObject* o, const CoordSysRec* cs, JqGeometry* g) {
    if (!o || !g || o->kind == kObjNone || o->kind == kObjText || o->kind == kObjFrame ||
        o->kind == kObjArray12 || o->kind == kObjArray24 || o->kind > kObjCollection)
        return 0;
    JqCoord env[2];
    JqEnvelopeFromRect(&o->bounds, cs, env);
    // The first object sets the envelope and later ones widen it: x from 0 to 5 followed by 3 to 9
    // gives 0 to 9.
    if (JqCoordIsUnset(g->envMin)) {
        g->envMin = env[0];
        g->envMax = env[1];
    } else {
        g->envMin.x = std::min(g->envMin.x, env[0].x);
        g->envMin.y = std::min(g->envMin.y, env[0].y);
        g->envMax.x = std::max(g->envMax.x, env[1].x);
        g->envMax.y = std::max(g->envMax.y, env[1].y);
    }
    // The first object that has a centroid supplies the label point; later objects do not move it.
    if (JqCoordIsUnset(g->label)) {
        IntPoint c;
        if (ObjGetCentroid(o, &c)) g->label = ToCoord(c, cs);
    }
    if (!AddObject(o, cs, g)) {
        jqgeo_free_geometry(g);
        return 0;
    }
    return 1;
}

// Counts the items by type and derives the object kind that can hold them all. Either output may
// be null, and a null geometry gives zero counts and kind 0.
Flag16 JqGeometryClassify(JqGeometry* g, std::int16_t* kind, JqCounts* counts) {
    JqCounts n{};
    for (std::int32_t i = 0; g && i < nlst_tally(g->items); ++i) {
        auto* it = static_cast<JqItem*>(nlst_index(g->items, i));
        switch (it->type) {
            case kJqItemPoint:
                ++n.points;
                ++n.coords;
                break;
            case kJqItemCurve:
                ++n.lines;
                n.coords += nlst_tally(it->u.curve.coords);
                break;
            case kJqItemPath: {
                std::int32_t curves = nlst_tally(it->u.path.curves);
                n.lines += curves;
                for (std::int32_t c = 0; c < curves; ++c)
                    n.coords += nlst_tally(static_cast<JqCurve*>(nlst_index(it->u.path.curves, c))->coords);
                // Neighbouring curves of a path share their joint, which is counted once: curves
                // of 4 and 3 coordinates make 6. The polygon rings below are summed without this
                // correction.
                if (curves > 1) n.coords -= curves - 1;
                break;
            }
            case kJqItemPolygon: {
                ++n.polygons;
                auto pathCoords = [](JqPath* p) {
                    std::int32_t total = 0;
                    for (std::int32_t c = 0; c < nlst_tally(p->curves); ++c)
                        total += nlst_tally(static_cast<JqCurve*>(nlst_index(p->curves, c))->coords);
                    return total;
                };
                n.coords += pathCoords(&it->u.polygon.outer);
                for (std::int32_t h = 0; h < nlst_tally(it->u.polygon.holes); ++h)
                    n.coords += pathCoords(static_cast<JqPath*>(nlst_index(it->u.polygon.holes, h)));
                break;
            }
            default:
                break;
        }
    }
    std::int16_t k = 0;
    // A single type gives its own kind and a mixture gives a collection. One point alone is a
    // point, three points are a multipoint, and one polygon with one point is a collection.
    if (n.polygons) k = kObjRegion;
    if (n.lines) k = (k == 0 || k == kObjPolyline) ? kObjPolyline : kObjCollection;
    if (n.points)
        k = (k == 0 || k == kObjPoint) ? (n.points >= 2 ? kObjMultipoint : kObjPoint) : kObjCollection;
    if (kind) *kind = k;
    if (counts) *counts = n;
    return 1;
}

// Sets the object's kind from the contents of the geometry and then fills it with the matching
// builder. On failure the object may already have its new kind, bounds and some sections, so the
// caller should not go on using it.
Flag16 ClientGeometryToObject(JqGeometry* g, const CoordSysRec* cs, MapObject* o) {
    if (!g || !o) return 0;
    // A missing envelope or label is computed first, since both are read below. A result other
    // than 1 is handed back to the caller as it is.
    if (JqCoordIsUnset(g->envMin) || JqCoordIsUnset(g->label)) {
        int r = jqgeo_envelop_geometry(g);
        if (r != 1) return static_cast<Flag16>(r);
    }
    std::int16_t kind = 0;
    JqGeometryClassify(g, &kind, nullptr);
    if (!ObjSetKind(o, static_cast<ObjectKind>(kind), 0)) return 0;
    JqCoord env[2] = {g->envMin, g->envMax};
    IntRect bounds;
    JqEnvelopeToRect(env, &bounds, cs);
    o->bounds = bounds;
    IntPoint label;
    {
        DPoint d{g->label.x, g->label.y};
        CSysCoordsToInt(&d, &label, cs, 1);
    }
    bool skipped = false;
    switch (kind) {
        case kObjPoint: {
            auto* it = static_cast<JqItem*>(nlst_index(g->items, 0));
            DPoint d{it->u.point.at.x, it->u.point.at.y};
            IntPoint p;
            CSysCoordsToInt(&d, &p, cs, 1);
            return ObjSetPointAndSymbol(o, &p, nullptr);
        }
        case kObjPolyline:
            // Classification found only lines, so a skipped item means the geometry holds
            // something this object cannot show, and the conversion fails.
            if (!LinesToPolyline(g, o, cs, &skipped) || skipped) return 0;
            ObjSetCentroid(o, &label, 0);
            return 1;
        case kObjRegion:
            if (!PolygonsToRegion(g, o, cs, &skipped) || skipped) return 0;
            // A label outside the region leaves the one the region found for itself.
            ObjSetCentroid(o, &label, 1);
            return 1;
        case kObjMultipoint:
            return PointsToMultipoint(g, o, cs, &skipped) && !skipped;
        case kObjCollection: {
            // The counts decide which parts are built, so the collection gets no part for a type
            // that does not occur.
            JqCounts n{};
            JqGeometryClassify(g, nullptr, &n);
            if (n.points && !FillPart(o, kObjMultipoint, g, cs)) return 0;
            if (n.lines && !FillPart(o, kObjPolyline, g, cs)) return 0;
            if (n.polygons && !FillPart(o, kObjRegion, g, cs)) return 0;
            ObjRecalc(o, 1);
            return 1;
        }
        // A geometry with nothing countable has kind 0 and ends here as a success without nodes.
        default:
            return 1;
    }
}

// Writes the styles straight into the object's fields. Lines take the line pen and areas the
// border pen, so the two can differ within one collection.
void ApplyStyleBlock(MapObject* o, const StyleBlock* s) {
    switch (o->kind) {
        case kObjPoint:
            o->u.point.symbol = s->symbol;
            break;
        case kObjMultipoint:
            o->u.multipoint.symbol = s->symbol;
            break;
        case kObjLine:
            o->pen = s->linePen;
            break;
        case kObjArc:
            o->pen = s->linePen;
            // The arc's own rectangle is set to the object's bounds along with the pen.
            o->u.arc.rect = o->bounds;
            break;
        case kObjPolyline:
            o->pen = s->linePen;
            // The smooth flag is cleared so that the nodes are drawn as the plain polyline they
            // describe.
            o->u.poly.flags &= ~kPolySmooth;
            break;
        case kObjRegion:
            o->brush = s->brush;
            o->pen = s->borderPen;
            o->u.poly.flags &= ~kPolySmooth;
            break;
        case kObjRect:
        case kObjEllipse:
            o->pen = s->borderPen;
            o->brush = s->brush;
            break;
        case kObjCollection:
            // Each part present is styled by its own kind through a recursive call.
            for (ObjectKind k : {kObjRegion, kObjPolyline, kObjMultipoint})
                if (MapObject* part = ObjCollPart(o, k)) ApplyStyleBlock(part, s);
            break;
        default:
            break;
    }
}

// Makes the same choice of pen, brush and symbol, but through SetObjectAttribute and not by
// writing fields. It also covers text, which takes the font, and rounded rectangles.
void ApplyStyleBlockByAttribute(MapObject* o, const StyleBlock* s) {
    switch (o->kind) {
        case kObjPoint:
        case kObjMultipoint:
            SetObjectAttribute(o, kAttrSymbol, &s->symbol);
            break;
        case kObjLine:
        case kObjArc:
        case kObjPolyline:
            SetObjectAttribute(o, kAttrPen, &s->linePen);
            break;
        case kObjRegion:
        case kObjRect:
        case kObjRoundRect:
        case kObjEllipse:
            SetObjectAttribute(o, kAttrBrush, &s->brush);
            SetObjectAttribute(o, kAttrPen, &s->borderPen);
            break;
        case kObjText:
            SetObjectAttribute(o, kAttrTextFont, &s->font);
            break;
        case kObjCollection:
            // The parts are handled one at a time because a single pen for the whole collection
            // could not give lines the line pen and regions the border pen.
            if (MapObject* m = ObjCollPart(o, kObjMultipoint)) SetObjectAttribute(m, kAttrSymbol, &s->symbol);
            if (MapObject* l = ObjCollPart(o, kObjPolyline)) SetObjectAttribute(l, kAttrPen, &s->linePen);
            if (MapObject* r = ObjCollPart(o, kObjRegion)) {
                SetObjectAttribute(r, kAttrPen, &s->borderPen);
                SetObjectAttribute(r, kAttrBrush, &s->brush);
            }
            break;
        default:
            break;
    }
}
