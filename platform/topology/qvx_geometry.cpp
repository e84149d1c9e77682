// Geometry records of the client library: items, curves and paths; texts and
// blobs through GEOS.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/topology/qvx_geos.h"

namespace {

// Converts geometry records to and from GEOS geometries, and through them to text and binary
// blobs. Going out, QvxToGeos makes a GEOS part of each item it can; coming in, QvxFromGeos takes
// collections apart and AddSimple appends the parts as items. The GEOS calls share one context,
// made on first need by QvxGeos and given up by qv_te_release. Items, paths and curves are copied
// into lists byte for byte, so the lists they point to pass to the copy and are freed from
// jqgeo_free_geometry downwards.
void GeosNotice(const char*, ...) {}

bool SameXY(const JqCoord& a, const JqCoord& b) {
    return a.x == b.x && a.y == b.y;
}

// An unset minimum marks an envelope with nothing in it yet, so the first coordinate becomes both
// corners. The z values stay unset, as only x and y take part.
void Extend(JqCoord* mn, JqCoord* mx, const JqCoord& c) {
    if (JqCoordIsUnset(*mn)) {
        *mn = *mx = c;
        mn->z = mx->z = kJqUnsetZ;
        return;
    }
    mn->x = std::min(mn->x, c.x);
    mn->y = std::min(mn->y, c.y);
    mx->x = std::max(mx->x, c.x);
    mx->y = std::max(mx->y, c.y);
}

std::vector<JqCoord> CoordsOf(NList* l, int direction) {
    std::vector<JqCoord> v;
    for (std::int32_t i = 0; i < nlst_tally(l); ++i) v.push_back(*static_cast<JqCoord*>(nlst_index(l, i)));
    if (direction == 0) std::reverse(v.begin(), v.end());
    return v;
}

// Kinds 2 and 4 are read from their densified list once there is one, and from coords until then;
// other kinds ignore densified.
std::vector<JqCoord> CurveCoords(JqCurve* c) {
    NList* src = (c->kind == 2 || c->kind == 4) && c->densified ? c->densified : c->coords;
    return CoordsOf(src, c->direction);
}

// The coordinates of a path: its curves joined, each joint once.
std::vector<JqCoord> PathCoords(JqPath* p) {
    std::vector<JqCoord> out;
    for (std::int32_t i = 0; i < nlst_tally(p->curves); ++i) {
        std::vector<JqCoord> c = CurveCoords(static_cast<JqCurve*>(nlst_index(p->curves, i)));
        // A coordinate equal to the last one kept is dropped, also within one curve. Curves (0,0)
        // (1,0) and (1,0) (1,1) give (0,0) (1,0) (1,1). Only exact equality counts, so ends that
        // differ slightly both stay.
        for (const JqCoord& k : c)
            if (out.empty() || !SameXY(out.back(), k)) out.push_back(k);
    }
    if (p->direction == 0) std::reverse(out.begin(), out.end());
    return out;
}

NList* CoordList(const std::vector<JqCoord>& v) {
    NList* l = nlst_alloc(sizeof(JqCoord), static_cast<std::int32_t>(v.size()), 20, 0);
    if (!l) return nullptr;
    for (const JqCoord& c : v)
        if (!nlst_append(l, &c)) {
            nlst_free(l);
            return nullptr;
        }
    return l;
}

void FreeItem(JqItem* it) {
    switch (it->type) {
        case kJqItemCurve:
            jqgeo_free_curve(&it->u.curve);
            break;
        case kJqItemPath:
            jqgeo_free_path(&it->u.path);
            break;
        case kJqItemPolygon:
            jqgeo_free_path(&it->u.polygon.outer);
            // The hole paths go first, since nlst_free releases the array without looking into its
            // elements.
            for (std::int32_t i = 0; i < nlst_tally(it->u.polygon.holes); ++i)
                jqgeo_free_path(static_cast<JqPath*>(nlst_index(it->u.polygon.holes, i)));
            nlst_free(it->u.polygon.holes);
            it->u.polygon.holes = nullptr;
            break;
        default:
            break;
    }
}

GEOSCoordSequence* Sequence(const std::vector<JqCoord>& v, bool closeRing) {
    GEOSContextHandle_t h = QvxGeos();
    // A ring for GEOS must end on its first coordinate. Three corners A B C give n = 4 and the
    // loop takes A again for index 3; a ring already closed keeps its count.
    std::size_t n = v.size() + (closeRing && !v.empty() && !SameXY(v.front(), v.back()) ? 1 : 0);
    GEOSCoordSequence* s = QVX_GEOS(GEOSCoordSeq_create_r)(h, static_cast<unsigned>(n), 2);
    if (!s) return nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        const JqCoord& c = i < v.size() ? v[i] : v.front();
        QVX_GEOS(GEOSCoordSeq_setXY_r)(h, s, static_cast<unsigned>(i), c.x, c.y);
    }
    return s;
}

GEOSGeometry* Ring(const std::vector<JqCoord>& v) {
    if (v.size() < 3) return nullptr;
    GEOSCoordSequence* s = Sequence(v, true);
    // GEOS takes the sequence over, so it is not destroyed here.
    return s ? QVX_GEOS(GEOSGeom_createLinearRing_r)(QvxGeos(), s) : nullptr;
}

GEOSGeometry* ItemToGeos(JqItem* it) {
    GEOSContextHandle_t h = QvxGeos();
    switch (it->type) {
        case kJqItemPoint:
            return QVX_GEOS(GEOSGeom_createPointFromXY_r)(h, it->u.point.at.x, it->u.point.at.y);
        case kJqItemCurve:
        case kJqItemPath: {
            std::vector<JqCoord> v =
                it->type == kJqItemCurve ? CurveCoords(&it->u.curve) : PathCoords(&it->u.path);
            if (v.size() < 2) return nullptr;
            GEOSCoordSequence* s = Sequence(v, false);
            return s ? QVX_GEOS(GEOSGeom_createLineString_r)(h, s) : nullptr;
        }
        case kJqItemPolygon: {
            GEOSGeometry* shell = Ring(PathCoords(&it->u.polygon.outer));
            if (!shell) return nullptr;
            std::vector<GEOSGeometry*> holes;
            for (std::int32_t i = 0; i < nlst_tally(it->u.polygon.holes); ++i) {
                auto* p = static_cast<JqPath*>(nlst_index(it->u.polygon.holes, i));
                if (!p->valid1 || !p->valid2) continue;
                if (GEOSGeometry* r = Ring(PathCoords(p))) holes.push_back(r);
            }
            // The polygon takes over the shell and the holes, but the array that lists them stays
            // here, so a local vector will do.
            return QVX_GEOS(GEOSGeom_createPolygon_r)(h, shell, holes.empty() ? nullptr : holes.data(),
                                                      static_cast<unsigned>(holes.size()));
        }
        default:
            return nullptr;
    }
}

std::vector<JqCoord> SequenceCoords(const GEOSGeometry* g) {
    GEOSContextHandle_t h = QvxGeos();
    std::vector<JqCoord> v;
    // The sequence still belongs to g and must not be destroyed.
    const GEOSCoordSequence* s = QVX_GEOS(GEOSGeom_getCoordSeq_r)(h, g);
    unsigned n = 0;
    if (!s || !QVX_GEOS(GEOSCoordSeq_getSize_r)(h, s, &n)) return v;
    for (unsigned i = 0; i < n; ++i) {
        double x = 0, y = 0;
        QVX_GEOS(GEOSCoordSeq_getXY_r)(h, s, i, &x, &y);
        v.push_back(JqCoord{x, y, kJqUnsetZ});
    }
    return v;
}

void ItemEnvelope(JqItem* it, const std::vector<JqCoord>& v) {
    it->envMin = it->envMax = JqUnsetCoord();
    for (const JqCoord& c : v) Extend(&it->envMin, &it->envMax, c);
}

// Wraps the coordinates as one curve in a path. Both directions are 1, so PathCoords reads them in
// the order of v. The path owns the new lists; jqgeo_free_path releases them.
JqPath PathOf(const std::vector<JqCoord>& v, int ring) {
    JqPath p{};
    p.unused = JqUnsetCoord();
    p.valid1 = p.valid2 = 1;
    p.direction = 1;
    JqCurve c{};
    c.unused = c.envMin = c.envMax = JqUnsetCoord();
    c.isRing = ring;
    c.direction = 1;
    c.kind = 1;
    c.coords = CoordList(v);
    p.curves = jqgeo_create_curve_list(&c);
    return p;
}

// Appends one item for a point, line or polygon. Empty or too short parts and other types add
// nothing yet answer 1, so the rest of a collection is still read; 0 stops the conversion.
int AddSimple(const GEOSGeometry* geom, JqGeometry* g) {
    GEOSContextHandle_t h = QvxGeos();
    JqItem it{};
    switch (QVX_GEOS(GEOSGeomTypeId_r)(h, geom)) {
        case GEOS_POINT: {
            if (QVX_GEOS(GEOSisEmpty_r)(h, geom)) return 1;
            std::vector<JqCoord> v = SequenceCoords(geom);
            if (v.empty()) return 1;
            it.type = kJqItemPoint;
            it.u.point.at = v[0];
            ItemEnvelope(&it, v);
            return jqgeo_add_geometry_list(g, &it);
        }
        case GEOS_LINESTRING:
        case GEOS_LINEARRING: {
            std::vector<JqCoord> v = SequenceCoords(geom);
            if (v.size() < 2) return 1;
            it.type = kJqItemCurve;
            it.u.curve.unused = it.u.curve.envMin = it.u.curve.envMax = JqUnsetCoord();
            it.u.curve.direction = 1;
            it.u.curve.kind = 1;
            it.u.curve.coords = CoordList(v);
            if (!it.u.curve.coords) return 0;
            ItemEnvelope(&it, v);
            return jqgeo_add_geometry_list(g, &it);
        }
        case GEOS_POLYGON: {
            if (QVX_GEOS(GEOSisEmpty_r)(h, geom)) return 1;
            std::vector<JqCoord> shell = SequenceCoords(QVX_GEOS(GEOSGetExteriorRing_r)(h, geom));
            // GEOS rings repeat their first coordinate at the end, so a triangle has 4 and
            // anything shorter encloses no area.
            if (shell.size() < 4) return 1;
            it.type = kJqItemPolygon;
            it.u.polygon.unused = JqUnsetCoord();
            it.u.polygon.one = 1;
            it.u.polygon.outer = PathOf(shell, 1);
            int holes = QVX_GEOS(GEOSGetNumInteriorRings_r)(h, geom);
            // Without holes the list stays null, which nlst_tally counts as 0.
            if (holes > 0) it.u.polygon.holes = nlst_alloc(sizeof(JqPath), holes, 10, 0);
            for (int i = 0; i < holes; ++i) {
                JqPath p = PathOf(SequenceCoords(QVX_GEOS(GEOSGetInteriorRingN_r)(h, geom, i)), 1);
                if (!jqgeo_add_path_list(it.u.polygon.holes, &p)) {
                    // The path was not taken into the list, so FreeItem would miss its coordinates
                    // and it is freed by itself first.
                    jqgeo_free_path(&p);
                    FreeItem(&it);
                    return 0;
                }
            }
            ItemEnvelope(&it, shell);
            return jqgeo_add_geometry_list(g, &it);
        }
        default:
            return 1;
    }
}

}  // namespace

bool JqCoordIsUnset(const JqCoord& c) {
    return c.x <= kJqUnsetXY;
}

JqCoord JqUnsetCoord() {
    return JqCoord{kJqUnsetXY, kJqUnsetXY, kJqUnsetZ};
}

namespace {
GEOSContextHandle_t gQvxContext = nullptr;
}  // namespace

GEOSContextHandle_t QvxGeos() {
    if (!gQvxContext) {
        gQvxContext = QVX_GEOS(GEOS_init_r)();
        QVX_GEOS(GEOSContext_setNoticeHandler_r)(gQvxContext, GeosNotice);
        QVX_GEOS(GEOSContext_setErrorHandler_r)(gQvxContext, GeosNotice);
    }
    return gQvxContext;
}

void qv_te_release() {
    if (gQvxContext) QVX_GEOS(GEOS_finish_r)(gQvxContext);
    gQvxContext = nullptr;
}

GEOSGeometry* QvxToGeos(const JqGeometry* g) {
    std::vector<GEOSGeometry*> parts;
    for (std::int32_t i = 0; i < nlst_tally(g->items); ++i)
        if (GEOSGeometry* p = ItemToGeos(static_cast<JqItem*>(nlst_index(g->items, i)))) parts.push_back(p);
    if (parts.empty()) return nullptr;
    // One part is returned as it is, so a single polygon is written as a polygon and not as a
    // collection of one.
    if (parts.size() == 1) return parts[0];
    return QVX_GEOS(GEOSGeom_createCollection_r)(QvxGeos(), GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                 static_cast<unsigned>(parts.size()));
}

// Collections are opened recursively, so a multipolygon inside a collection ends up as plain
// polygon items in g, in order. On 0 the items added so far stay in g, and the callers here free
// them.
int QvxFromGeos(const GEOSGeometry* geom, JqGeometry* g) {
    GEOSContextHandle_t h = QvxGeos();
    if (!geom) return 1;
    int type = QVX_GEOS(GEOSGeomTypeId_r)(h, geom);
    if (type == GEOS_MULTIPOINT || type == GEOS_MULTILINESTRING || type == GEOS_MULTIPOLYGON ||
        type == GEOS_GEOMETRYCOLLECTION) {
        int n = QVX_GEOS(GEOSGetNumGeometries_r)(h, geom);
        for (int i = 0; i < n; ++i)
            if (!QvxFromGeos(QVX_GEOS(GEOSGetGeometryN_r)(h, geom, i), g)) return 0;
        return 1;
    }
    return AddSimple(geom, g);
}

void qv_free(void* p) {
    std::free(p);
}

int jqgeo_add_geometry_list(JqGeometry* g, const JqItem* item) {
    if (!g || !item) return 0;
    if (!g->items && !(g->items = nlst_alloc(sizeof(JqItem), 1, 1, 0))) return 0;
    // The item is copied with its pointers. On 1 its lists belong to g; on 0 they are still the
    // caller's to free.
    return nlst_append(g->items, item);
}

// Copies the coordinates into a new curve item. The direction is stored and applied when the curve
// is read; the last three arguments are ignored.
int jqgeo_util_add_new_curve(JqGeometry* g, int direction, const JqCoord* coords, std::int32_t count, int,
                             int, int) {
    if (!g || !coords || count < 2) return 0;
    JqItem it{};
    it.type = kJqItemCurve;
    it.u.curve.unused = it.u.curve.envMin = it.u.curve.envMax = JqUnsetCoord();
    it.u.curve.direction = direction;
    it.u.curve.kind = 1;
    std::vector<JqCoord> v(coords, coords + count);
    it.u.curve.coords = CoordList(v);
    if (!it.u.curve.coords) return 0;
    ItemEnvelope(&it, v);
    if (!jqgeo_add_geometry_list(g, &it)) {
        FreeItem(&it);
        return 0;
    }
    return 1;
}

int jqgeo_add_coord_list(NList* coords, const JqCoord* c) {
    return nlst_append(coords, c);
}

// The list takes over the curve's pointers. When the append fails only the list is freed, and the
// curve's own lists stay with the caller.
NList* jqgeo_create_curve_list(const JqCurve* curve) {
    NList* l = nlst_alloc(sizeof(JqCurve), 1, 1, 0);
    if (l && curve && !nlst_append(l, curve)) {
        nlst_free(l);
        return nullptr;
    }
    return l;
}

int jqgeo_add_path_list(NList* paths, const JqPath* path) {
    return nlst_append(paths, path);
}

void jqgeo_free_curve(JqCurve* c) {
    if (!c) return;
    nlst_free(c->coords);
    nlst_free(c->densified);
    c->coords = c->densified = nullptr;
}

void jqgeo_free_path(JqPath* p) {
    if (!p) return;
    for (std::int32_t i = 0; i < nlst_tally(p->curves); ++i)
        jqgeo_free_curve(static_cast<JqCurve*>(nlst_index(p->curves, i)));
    nlst_free(p->curves);
    nlst_free(p->coords);
    p->curves = p->coords = nullptr;
}

void jqgeo_free_geometry(JqGeometry* g) {
    if (!g) return;
    for (std::int32_t i = 0; i < nlst_tally(g->items); ++i)
        FreeItem(static_cast<JqItem*>(nlst_index(g->items, i)));
    nlst_free(g->items);
    qv_te_spatialobject_init(g, 0);
}

int jqgeo_curve(JqCurve* c) {
    if (!c) return 0;
    // The copy keeps the stored order, hence 1 in place of the curve's direction. CurveCoords
    // turns the densified list itself, so a list turned here would come out turned twice.
    if (!c->densified) c->densified = CoordList(CoordsOf(c->coords, 1));
    return c->densified != nullptr;
}

int jqgeo_path(JqPath* p) {
    if (!p) return 0;
    if (!p->coords) {
        std::vector<JqCoord> v = PathCoords(p);
        // PathCoords has just turned a path of direction 0, and this undoes it: curves running A B
        // C are read as C B A and kept as A B C.
        if (p->direction == 0) std::reverse(v.begin(), v.end());  // stored first to last
        p->coords = CoordList(v);
    }
    return p->coords != nullptr;
}

void jqgeo_free_coord_list(NList** list) {
    if (!list) return;
    nlst_free(*list);
    *list = nullptr;
}

int jqgeo_envelop_geometry(JqGeometry* g) {
    if (!g) return 0;
    JqCoord mn = JqUnsetCoord(), mx = JqUnsetCoord();
    for (std::int32_t i = 0; i < nlst_tally(g->items); ++i) {
        auto* it = static_cast<JqItem*>(nlst_index(g->items, i));
        // An unset corner taken as a number would drag the minimum down to kJqUnsetXY, so items
        // without an envelope are passed over.
        if (!JqCoordIsUnset(it->envMin)) {
            Extend(&mn, &mx, it->envMin);
            Extend(&mn, &mx, it->envMax);
        }
    }
    if (JqCoordIsUnset(mn)) return 0;
    // Items reaching (0,0) to (2,2) and (1,1) to (5,3) give (0,0) to (5,3) and the label
    // (2.5,1.5). A label already set is not moved.
    g->envMin = mn;
    g->envMax = mx;
    // The label point is the envelope's centre; readers that need it inside an
    // area place it themselves.
    if (JqCoordIsUnset(g->label)) g->label = JqCoord{(mn.x + mx.x) / 2, (mn.y + mx.y) / 2, kJqUnsetZ};
    return 1;
}

int jqgeo_prepare_geometry(JqGeometry* g) {
    return g ? 1 : 0;
}

int jqgeo_parse_geometry(const char* text, JqGeometry* g) {
    if (!text || !g) return 0;
    GEOSContextHandle_t h = QvxGeos();
    GEOSWKTReader* r = QVX_GEOS(GEOSWKTReader_create_r)(h);
    GEOSGeometry* geom = QVX_GEOS(GEOSWKTReader_read_r)(h, r, text);
    QVX_GEOS(GEOSWKTReader_destroy_r)(h, r);
    // g is touched only after the text was read, so text GEOS cannot parse leaves it as it was.
    if (!geom) return 0;
    qv_te_spatialobject_init(g, 0);
    int ok = QvxFromGeos(geom, g);
    QVX_GEOS(GEOSGeom_destroy_r)(h, geom);
    // A conversion that stopped midway may have left items in g; they are freed rather than handed
    // back as half a geometry.
    if (!ok) jqgeo_free_geometry(g);
    return ok;
}

char* jqgeo_output_geometry(const JqGeometry* g) {
    GEOSContextHandle_t h = QvxGeos();
    GEOSGeometry* geom = g ? QvxToGeos(g) : nullptr;
    if (!geom) return nullptr;
    GEOSWKTWriter* w = QVX_GEOS(GEOSWKTWriter_create_r)(h);
    QVX_GEOS(GEOSWKTWriter_setTrim_r)(h, w, 1);
    char* text = QVX_GEOS(GEOSWKTWriter_write_r)(h, w, geom);
    QVX_GEOS(GEOSWKTWriter_destroy_r)(h, w);
    QVX_GEOS(GEOSGeom_destroy_r)(h, geom);
    if (!text) return nullptr;
    // The text is GEOS's memory and must go back through GEOSFree_r, so the caller gets a malloc
    // copy that qv_free can release.
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    if (copy) std::strcpy(copy, text);
    QVX_GEOS(GEOSFree_r)(h, text);
    return copy;
}

// A blob: a 4-byte little-endian length, then the well-known binary.
void* jqgeo_cast_to_blob(const JqGeometry* g) {
    GEOSContextHandle_t h = QvxGeos();
    GEOSGeometry* geom = g ? QvxToGeos(g) : nullptr;
    if (!geom) return nullptr;
    GEOSWKBWriter* w = QVX_GEOS(GEOSWKBWriter_create_r)(h);
    QVX_GEOS(GEOSWKBWriter_setByteOrder_r)(h, w, GEOS_WKB_NDR);
    std::size_t size = 0;
    unsigned char* wkb = QVX_GEOS(GEOSWKBWriter_write_r)(h, w, geom, &size);
    QVX_GEOS(GEOSWKBWriter_destroy_r)(h, w);
    QVX_GEOS(GEOSGeom_destroy_r)(h, geom);
    // The limit leaves room for the 4 length bytes: size + 4 is at most 0x7FFFFFF4, which still
    // fits the signed 32-bit answer of jqgeo_blob_get_size.
    if (!wkb || size > 0x7FFFFFF0u) {
        if (wkb) QVX_GEOS(GEOSFree_r)(h, wkb);
        return nullptr;
    }
    auto* blob = static_cast<unsigned char*>(std::malloc(size + 4));
    if (blob) {
        std::uint32_t n = static_cast<std::uint32_t>(size);
        // Lowest byte first: a size of 300 (0x12C) is stored as 44, 1, 0, 0, and
        // jqgeo_blob_get_size answers 304 for it.
        for (int i = 0; i < 4; ++i) blob[i] = static_cast<unsigned char>(n >> (8 * i));
        std::memcpy(blob + 4, wkb, size);
    }
    QVX_GEOS(GEOSFree_r)(h, wkb);
    return blob;
}

std::int32_t jqgeo_blob_get_size(const void* blob) {
    if (!blob) return 0;
    auto* b = static_cast<const unsigned char*>(blob);
    std::uint32_t n = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return static_cast<std::int32_t>(n + 4);
}

int jqgeo_cast_from_blob(const void* blob, JqGeometry* g) {
    if (!blob || !g) return 0;
    GEOSContextHandle_t h = QvxGeos();
    auto* b = static_cast<const unsigned char*>(blob);
    GEOSWKBReader* r = QVX_GEOS(GEOSWKBReader_create_r)(h);
    // The size counts the 4 length bytes, so they are taken off again and the reader starts behind
    // them.
    GEOSGeometry* geom =
        QVX_GEOS(GEOSWKBReader_read_r)(h, r, b + 4, static_cast<std::size_t>(jqgeo_blob_get_size(blob) - 4));
    QVX_GEOS(GEOSWKBReader_destroy_r)(h, r);
    if (!geom) return 0;
    qv_te_spatialobject_init(g, 0);
    int ok = QvxFromGeos(geom, g);
    QVX_GEOS(GEOSGeom_destroy_r)(h, geom);
    if (!ok) jqgeo_free_geometry(g);
    return ok ? 1 : 0;
}

// Goes round from env[0] and repeats it to close the ring: (0,0) and (4,2) give (0,0) (4,0) (4,2)
// (0,2) (0,0).
int jqgeo_make_box(const JqCoord env[2], JqCoord corners[5]) {
    corners[0] = {env[0].x, env[0].y, kJqUnsetZ};
    corners[1] = {env[1].x, env[0].y, kJqUnsetZ};
    corners[2] = {env[1].x, env[1].y, kJqUnsetZ};
    corners[3] = {env[0].x, env[1].y, kJqUnsetZ};
    corners[4] = corners[0];
    return 1;
}

int jqgeo_make_polyline(const JqCoord* points, std::int32_t count, JqGeometry* g) {
    return jqgeo_util_add_new_curve(g, 1, points, count, 0, 0, 0);
}

// Finds the first curve item. The pointer leads into the item list, so it holds only until an item
// is added, as the array may move, or the geometry is freed.
JqCurve* jqgeo_have_curve(JqGeometry* g) {
    for (std::int32_t i = 0; g && i < nlst_tally(g->items); ++i) {
        auto* it = static_cast<JqItem*>(nlst_index(g->items, i));
        if (it->type == kJqItemCurve) return &it->u.curve;
    }
    return nullptr;
}
