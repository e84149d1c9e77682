// The topology engine: one operation over the packs of a list, computed with
// GEOS; results, progress and errors go back through the rules' callbacks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/topology/qvx_geos.h"

namespace {

// Function codes of the rules record.
enum : std::int32_t {
    // Zero is also what qv_te_rules_init leaves in the record, so a caller that sets no function
    // gets this one.
    kFnPolygonize = 0,
    kFnSplit = 1,
    kFnCutterLines = 3,
    kFnUnion = 5,
    kFnErase = 6,
    kFnOverlap = 7,
    // Runs the same code as kFnBuffer: one result per object, no joining.
    kFnBufferEach = 8,
    kFnCommonBoundary = 10,
    kFnIntersect = 14,
    kFnNodes = 15,
    kFnOverlayNodes = 16,
    kFnBufferUnion = 32,
    kFnBuffer = 33,
    kFnConvexHull = 35,
    kFnNodeLines = 17,
    kFnCheckAreas = 24,
    kFnSnap = 12,
    kFnMakeValid = 40,
    kFnCleanEach = 43,
};
// Modes of the node function (rules 56).
enum : std::int32_t {
    kNodesCrossing = 30,
    kNodesCommon = 25,
    kNodesAll = 29,
    kNodesSelfRing = 26,
    kNodesSelfBetween = 27
};

// Progress events.
enum : int { kEvClustering = 1, kEvFeatures = 9, kEvEnd = 20, kEvBuffering = 21 };

// Sole owner of a GEOS geometry, destroyed with the wrapper. It moves but does not copy, so a
// handle has one owner at a time; the raw g may be lent to GEOS calls that only read it.
struct Geom {
    GEOSGeometry* g = nullptr;
    Geom() = default;
    explicit Geom(GEOSGeometry* p) : g(p) {}
    Geom(const Geom&) = delete;
    Geom& operator=(const Geom&) = delete;
    Geom(Geom&& o) noexcept : g(o.g) { o.g = nullptr; }
    // The swap leaves the old geometry in the source, which frees it when it dies. That is why
    // `acc = Geom(op(acc.g, ...))` works: the old value is still alive while the operation reads
    // it.
    Geom& operator=(Geom&& o) noexcept {
        std::swap(g, o.g);
        return *this;
    }
    ~Geom() {
        if (g) QVX_GEOS(GEOSGeom_destroy_r)(QvxGeos(), g);
    }
    // Gives up ownership; the caller must destroy the geometry or pass it to something that takes
    // it over, such as Emit.
    GEOSGeometry* release() {
        GEOSGeometry* p = g;
        g = nullptr;
        return p;
    }
};

// The pack is borrowed from the caller's list, while the geometry is the engine's own converted
// copy.
struct Input {
    const TopoPack* pack;
    Geom geom;
};

// State of one call. Once `stopped` is set nothing clears it, and the loops test it before taking
// the next object.
struct Run {
    TopoRules* rules;
    std::vector<Input> primary, secondary;
    bool stopped = false;
};

GEOSContextHandle_t H() {
    return QvxGeos();
}

// A pack marked as moved counts with its moved geometry, but only if it has one; otherwise the
// original is used.
const JqGeometry* PackGeometry(const TopoPack* p) {
    return p->moved && p->movedGeometry ? p->movedGeometry : &p->geometry;
}

// True means carry on. A callback that returns zero, or no callback at all, stops the run, so
// callers can return this value directly.
bool Error(Run& run, int code) {
    // The error callback says whether the engine goes on.
    if (run.rules->error && run.rules->error(run.rules->errorData, code)) return true;
    run.stopped = true;
    return false;
}

// Without a callback the run simply goes on; a zero return stops it. After a stop no more events
// are sent, the end event included.
void Progress(Run& run, int event) {
    if (run.stopped || !run.rules->progress) return;
    if (!run.rules->progress(run.rules->progressData, &event)) run.stopped = true;
}

// Hands one result to the caller, with the (role, id, third) triples of its inputs.
bool Emit(Run& run, GEOSGeometry* result, const std::vector<const TopoPack*>& from) {
    // Ownership is taken before the first test, so the geometry is freed on every way out and
    // callers must not touch it after the call.
    Geom owned(result);
    if (run.stopped) return false;
    // Null and empty results are passed over without a callback and count as success. A caller
    // that wants a failed operation reported has to test for null before it comes here.
    if (!result || QVX_GEOS(GEOSisEmpty_r)(H(), result)) return true;
    JqGeometry out;
    qv_te_spatialobject_init(&out, 0);
    // The conversion may have filled part of the output before failing, so it is freed here as
    // well.
    if (!QvxFromGeos(result, &out)) {
        jqgeo_free_geometry(&out);
        return Error(run, kTopoErrNoMemory);
    }
    jqgeo_envelop_geometry(&out);
    NList* ids = nlst_alloc(3 * sizeof(std::int32_t), static_cast<std::int32_t>(from.size()) + 1, 4, 0);
    for (const TopoPack* p : from) {
        std::int32_t t[3] = {p->role, p->id, 1};
        if (ids) nlst_append(ids, t);
    }
    Progress(run, kEvFeatures);
    // With no result callback the run goes on and the result is dropped. A zero return stops the
    // whole run, not just the current object.
    int goOn = run.rules->result ? run.rules->result(run.rules->resultData, &out, ids) : 1;
    // The receiver copies the ids and takes the items it keeps; the rest is ours.
    nlst_free(ids);
    jqgeo_free_geometry(&out);
    if (!goOn) run.stopped = true;
    return goOn != 0;
}

// Keeps the list order, so the id triples reach the caller in the order the packs came in.
std::vector<const TopoPack*> Packs(const std::vector<Input>& in) {
    std::vector<const TopoPack*> v;
    for (const Input& i : in) v.push_back(i.pack);
    return v;
}

// The union of a list's geometries (line work merged), or null when empty.
GEOSGeometry* UnionOf(const std::vector<Input>& in) {
    // The collection takes over its members, so the inputs are cloned first and stay usable for
    // later steps.
    std::vector<GEOSGeometry*> parts;
    for (const Input& i : in)
        if (i.geom.g) parts.push_back(QVX_GEOS(GEOSGeom_clone_r)(H(), i.geom.g));
    if (parts.empty()) return nullptr;
    Geom all(QVX_GEOS(GEOSGeom_createCollection_r)(H(), GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                   static_cast<unsigned>(parts.size())));
    if (!all.g) return nullptr;
    // The unary union also nodes line work: lines are split wherever they cross, and stretches
    // that coincide are kept once. The polygonizing functions depend on this.
    Geom u(QVX_GEOS(GEOSUnaryUnion_r)(H(), all.g));
    if (!u.g) return nullptr;
    // Merging joins pieces that meet end to end where just two of them meet. Two lines crossing in
    // an X become four pieces and stay four, since four ends meet at the node. Mixed results are
    // left unmerged, and if the merge fails the plain union is returned.
    int type = QVX_GEOS(GEOSGeomTypeId_r)(H(), u.g);
    if (type == GEOS_MULTILINESTRING || type == GEOS_LINESTRING) {
        if (GEOSGeometry* merged = QVX_GEOS(GEOSLineMerge_r)(H(), u.g)) return merged;
    }
    return u.release();
}

// Boundary line work of areas, lines as they are.
GEOSGeometry* LineWork(const GEOSGeometry* g) {
    // For an area this gives the outer ring and the holes as lines. The result is a new geometry
    // in both cases, and the caller owns it.
    int dim = QVX_GEOS(GEOSGeom_getDimensions_r)(H(), g);
    return dim == 2 ? QVX_GEOS(GEOSBoundary_r)(H(), g) : QVX_GEOS(GEOSGeom_clone_r)(H(), g);
}

bool RunUnion(Run& run) {
    return Emit(run, UnionOf(run.primary), Packs(run.primary));
}

bool RunIntersect(Run& run) {
    if (run.primary.empty()) return true;
    // Starts from a copy of the first object and narrows it by each further one, so a single
    // object comes back unchanged. The loop ends early when an operation fails and leaves null.
    Geom acc(QVX_GEOS(GEOSGeom_clone_r)(H(), run.primary[0].geom.g));
    for (std::size_t i = 1; i < run.primary.size() && acc.g; ++i)
        acc = Geom(QVX_GEOS(GEOSIntersection_r)(H(), acc.g, run.primary[i].geom.g));
    if (!acc.g) return Error(run, kTopoErrInvalid);
    return Emit(run, acc.release(), Packs(run.primary));
}

bool RunAgainstSecondary(Run& run, bool erase) {
    // The secondary objects are joined once, so each primary object needs a single operation. With
    // nothing to cut with, erase returns the object whole, while overlap yields null, which Emit
    // passes over.
    Geom cutter(UnionOf(run.secondary));
    for (Input& in : run.primary) {
        if (run.stopped) return false;
        GEOSGeometry* r;
        if (!cutter.g)
            r = erase ? QVX_GEOS(GEOSGeom_clone_r)(H(), in.geom.g) : nullptr;
        else
            r = erase ? QVX_GEOS(GEOSDifference_r)(H(), in.geom.g, cutter.g)
                      : QVX_GEOS(GEOSIntersection_r)(H(), in.geom.g, cutter.g);
        // Null without a cutter is the intended empty overlap; null with one means that GEOS
        // failed. Only the second is reported, and the callback decides whether the next object is
        // tried.
        if (!r && cutter.g) {
            if (!Error(run, kTopoErrInvalid)) return false;
            continue;
        }
        // The object comes first, followed by every secondary pack, whether or not that pack
        // touches it.
        std::vector<const TopoPack*> from{in.pack};
        for (const Input& s : run.secondary) from.push_back(s.pack);
        if (!Emit(run, r, from)) return false;
    }
    return true;
}

// A buffer by a distance in x and y: the shape is scaled so that both deltas
// become one distance, buffered, and scaled back.
GEOSGeometry* BufferBy(const GEOSGeometry* g, double dx, double dy, int quadSegs) {
    // A zero distance returns a copy because a GEOS buffer of zero would turn lines and points
    // into an empty polygon.
    if (dx == 0 && dy == 0) return QVX_GEOS(GEOSGeom_clone_r)(H(), g);
    // Equal distances, compared relative to dx, need no scaling. A dy of practically zero falls in
    // here too, so dx then serves both directions and the division below is avoided.
    if (std::fabs(dy) < 1e-300 || std::fabs(dx - dy) <= 1e-12 * std::fabs(dx))
        return QVX_GEOS(GEOSBuffer_r)(H(), g, dx, quadSegs);
    // With dx = 2 and dy = 1, k is 2: y is doubled, the shape is buffered by 2, and y is halved
    // again. The buffer then reaches 2 in x and 1 in y.
    double k = dx / dy;
    auto scaleY = [](const GEOSGeometry* src, double f) {
        return QVX_GEOS(GEOSGeom_transformXY_r)(
            H(), src,
            [](double*, double* y, void* u) -> int {
                *y *= *static_cast<double*>(u);
                // GEOS reads zero from this callback as failure, so it must return 1 for each
                // coordinate.
                return 1;
            },
            &f);
    };
    Geom scaled(scaleY(g, k));
    if (!scaled.g) return nullptr;
    Geom buffered(QVX_GEOS(GEOSBuffer_r)(H(), scaled.g, dx, quadSegs));
    if (!buffered.g) return nullptr;
    return scaleY(buffered.g, 1 / k);
}

bool RunBuffer(Run& run, bool unionAll) {
    TopoRules* r = run.rules;
    // GEOS counts segments per quarter circle, hence the division by four. It rounds down, so 30
    // gives 7; values of 4 or less give 1, the coarsest corner.
    int quadSegs = r->s180 > 4 ? r->s180 / 4 : 1;
    Progress(run, kEvBuffering);
    std::vector<Input> buffers;
    for (Input& in : run.primary) {
        if (run.stopped) return false;
        double dx, dy;
        // A pack's own distances count only if the rules allow them and the pack has some. The
        // pack's byDeltas flag then applies, not the one in the rules.
        if (r->perObjectBuffer && in.pack->hasBuffer) {
            dx = in.pack->byDeltas ? in.pack->bufferDeltaX : in.pack->bufferDistance;
            dy = in.pack->byDeltas ? in.pack->bufferDeltaY : in.pack->bufferDistance;
        } else {
            dx = r->byDeltas ? r->bufferDeltaX : r->bufferDistance;
            dy = r->byDeltas ? r->bufferDeltaY : r->bufferDistance;
        }
        GEOSGeometry* b = BufferBy(in.geom.g, dx, dy, quadSegs);
        if (!b) {
            if (!Error(run, kTopoErrInvalid)) return false;
            continue;
        }
        // For a joined result the buffers are held back and united after the loop; otherwise each
        // goes out at once with its own pack as the only source.
        if (unionAll) {
            buffers.push_back(Input{in.pack, Geom(b)});
        } else if (!Emit(run, b, {in.pack})) {
            return false;
        }
    }
    if (unionAll) return Emit(run, UnionOf(buffers), Packs(run.primary));
    return true;
}

bool RunConvexHull(Run& run) {
    // The hull is taken over all objects together, so there is one result, not one per object. An
    // empty list gives none and is no error.
    Geom all(UnionOf(run.primary));
    if (!all.g) return true;
    return Emit(run, QVX_GEOS(GEOSConvexHull_r)(H(), all.g), Packs(run.primary));
}

// Polygons formed by all line work of the primary list, noded.
bool RunPolygonize(Run& run) {
    // Polygonizing needs lines that meet only at their ends, which UnionOf provides. Two partly
    // overlapping squares give three faces: the overlap and the remainder of each square.
    std::vector<Input> lines;
    for (Input& in : run.primary)
        if (GEOSGeometry* l = LineWork(in.geom.g)) lines.push_back(Input{in.pack, Geom(l)});
    Geom noded(UnionOf(lines));
    if (!noded.g) return true;
    // GEOS expects an array of geometries here; the address of this pointer serves as an array of
    // one.
    const GEOSGeometry* one = noded.g;
    Geom polys(QVX_GEOS(GEOSPolygonize_r)(H(), &one, 1));
    if (!polys.g) return Error(run, kTopoErrInvalid);
    int n = QVX_GEOS(GEOSGetNumGeometries_r)(H(), polys.g);
    // The faces belong to the collection, so each is cloned before Emit takes it over. Every face
    // carries the ids of all primary packs, not just of those that border it.
    for (int i = 0; i < n; ++i)
        if (!Emit(run, QVX_GEOS(GEOSGeom_clone_r)(H(), QVX_GEOS(GEOSGetGeometryN_r)(H(), polys.g, i)),
                  Packs(run.primary)))
            return false;
    return true;
}

bool RunCutterLines(Run& run) {
    // The same noded outlines that RunPolygonize builds, but handed out as one line result without
    // forming faces.
    std::vector<Input> lines;
    for (Input& in : run.primary)
        if (GEOSGeometry* l = LineWork(in.geom.g)) lines.push_back(Input{in.pack, Geom(l)});
    return Emit(run, UnionOf(lines), Packs(run.primary));
}

bool RunCommonBoundary(Run& run) {
    // Looks only at the first two primary objects; with fewer there is no boundary to share and no
    // result.
    if (run.primary.size() < 2) return true;
    Geom a(LineWork(run.primary[0].geom.g)), b(LineWork(run.primary[1].geom.g));
    if (!a.g || !b.g) return Error(run, kTopoErrInvalid);
    Geom common(QVX_GEOS(GEOSIntersection_r)(H(), a.g, b.g));
    if (!common.g) return Error(run, kTopoErrInvalid);
    // The intersection comes in pieces broken at the nodes of both outlines, and merging joins
    // them again. Only lines survive the merge, so areas that touch at single points yield
    // nothing. If the merge fails, the raw pieces are used.
    Geom merged(QVX_GEOS(GEOSLineMerge_r)(H(), common.g));
    return Emit(run, (merged.g ? merged : common).release(), Packs(run.primary));
}

// Collects the points of a geometry.
void PointsOf(const GEOSGeometry* g, std::vector<JqCoord>* out) {
    // Descends through collections down to points and lines. Points reached twice are listed
    // twice, so callers must deal with duplicates themselves.
    int type = QVX_GEOS(GEOSGeomTypeId_r)(H(), g);
    if (type == GEOS_POINT) {
        double x, y;
        if (!QVX_GEOS(GEOSisEmpty_r)(H(), g) && QVX_GEOS(GEOSGeomGetX_r)(H(), g, &x) &&
            QVX_GEOS(GEOSGeomGetY_r)(H(), g, &y))
            out->push_back({x, y, kJqUnsetZ});
        return;
    }
    if (type == GEOS_LINESTRING) {
        // A shared stretch counts by its two ends.
        Geom s(QVX_GEOS(GEOSGeomGetStartPoint_r)(H(), g)), e(QVX_GEOS(GEOSGeomGetEndPoint_r)(H(), g));
        if (s.g) PointsOf(s.g, out);
        if (e.g) PointsOf(e.g, out);
        return;
    }
    int n = QVX_GEOS(GEOSGetNumGeometries_r)(H(), g);
    if (type == GEOS_POLYGON || n <= 1) return;
    for (int i = 0; i < n; ++i) PointsOf(QVX_GEOS(GEOSGetGeometryN_r)(H(), g, i), out);
}

bool HasVertex(const GEOSGeometry* g, const JqCoord& c) {
    // The comparison is exact, without tolerance: a computed crossing that lies merely near a node
    // does not count as that node. The points are extracted anew on each call, so the cost grows
    // with the size of the geometry.
    GEOSGeometry* pts = QVX_GEOS(GEOSGeom_extractUniquePoints_r)(H(), g);
    if (!pts) return false;
    bool found = false;
    int n = QVX_GEOS(GEOSGetNumGeometries_r)(H(), pts);
    for (int i = 0; i < n && !found; ++i) {
        double x, y;
        const GEOSGeometry* p = QVX_GEOS(GEOSGetGeometryN_r)(H(), pts, i);
        found = QVX_GEOS(GEOSGeomGetX_r)(H(), p, &x) && QVX_GEOS(GEOSGeomGetY_r)(H(), p, &y) && x == c.x &&
                y == c.y;
    }
    QVX_GEOS(GEOSGeom_destroy_r)(H(), pts);
    return found;
}

// Points where the first object's line work meets the second's: crossings,
// common points (shared stretches and shared vertices) or both.
bool RunSelfCrossings(Run& run, bool withinRing);

bool RunNodes(Run& run) {
    // The self modes use only the primary list, so they branch off before the test that needs both
    // lists filled.
    if (run.rules->s56 == kNodesSelfRing || run.rules->s56 == kNodesSelfBetween)
        return RunSelfCrossings(run, run.rules->s56 == kNodesSelfRing);
    if (run.primary.empty() || run.secondary.empty()) return true;
    Geom a(LineWork(run.primary[0].geom.g)), b(LineWork(run.secondary[0].geom.g));
    if (!a.g || !b.g) return Error(run, kTopoErrInvalid);
    Geom meet(QVX_GEOS(GEOSIntersection_r)(H(), a.g, b.g));
    if (!meet.g) return Error(run, kTopoErrInvalid);
    std::vector<JqCoord> pts;
    PointsOf(meet.g, &pts);
    std::int32_t mode = run.rules->s56;
    // An unknown mode always ends in failure; the callback's wish to go on is ignored because
    // there is nothing to go on with.
    if (mode != kNodesCrossing && mode != kNodesCommon && mode != kNodesAll)
        return Error(run, kTopoErrUnsupported) && false;
    std::vector<JqCoord> keep;
    for (const JqCoord& c : pts) {
        // A point is common only if both outlines have a node there. Lines (0,0)-(2,2) and
        // (0,2)-(2,0) meet at (1,1), a node of neither, so it is a crossing. An end that touches
        // the middle of the other line is a node of just one, and counts as a crossing too.
        bool common = HasVertex(a.g, c) && HasVertex(b.g, c);
        bool want = mode == kNodesAll || (mode == kNodesCommon ? common : !common);
        bool dup = false;
        // Adjoining shared stretches each report the node between them, so equal points are kept
        // once.
        for (const JqCoord& k : keep) dup = dup || (k.x == c.x && k.y == c.y);
        if (want && !dup) keep.push_back(c);
    }
    std::vector<const TopoPack*> from{run.primary[0].pack, run.secondary[0].pack};
    for (const JqCoord& c : keep)
        if (!Emit(run, QVX_GEOS(GEOSGeom_createPointFromXY_r)(H(), c.x, c.y), from)) return false;
    return true;
}

// Each primary object with nodes added where the line work of the secondary
// objects crosses its own.
bool RunOverlayNodes(Run& run) {
    if (run.primary.empty()) return true;
    std::vector<Input> others;
    for (const Input& s : run.secondary)
        if (GEOSGeometry* l = LineWork(s.geom.g)) others.push_back(Input{s.pack, Geom(l)});
    // One union of all secondary line work, built before the loop. If there is none, the objects
    // pass through unchanged.
    Geom other(UnionOf(others));
    for (const Input& in : run.primary) {
        if (run.stopped) return false;
        std::vector<const TopoPack*> from{in.pack};
        for (const Input& s : run.secondary) from.push_back(s.pack);
        if (!other.g) {
            if (!Emit(run, QVX_GEOS(GEOSGeom_clone_r)(H(), in.geom.g), from)) return false;
            continue;
        }
        Geom mine(LineWork(in.geom.g));
        if (!mine.g) return Error(run, kTopoErrInvalid);
        // Snapping the object to the crossing points puts them into its rings.
        Geom meet(QVX_GEOS(GEOSIntersection_r)(H(), mine.g, other.g));
        if (!meet.g) return Error(run, kTopoErrInvalid);
        std::vector<JqCoord> pts;
        PointsOf(meet.g, &pts);
        // Line work serves only to find the points; they are added to a copy of the object itself,
        // so an area stays an area.
        Geom result(QVX_GEOS(GEOSGeom_clone_r)(H(), in.geom.g));
        for (const JqCoord& c : pts) {
            // Points that are already nodes are skipped, including ones put in by an earlier turn
            // of this loop.
            if (HasVertex(result.g, c)) continue;
            Geom p(QVX_GEOS(GEOSGeom_createPointFromXY_r)(H(), c.x, c.y));
            // A computed crossing can miss the edge by rounding, and the small tolerance bridges
            // that. If a snap fails, the object keeps the nodes it has so far.
            Geom noded(QVX_GEOS(GEOSSnap_r)(H(), result.g, p.g, 1e-9));
            if (noded.g) result = std::move(noded);
        }
        if (!Emit(run, result.release(), from)) return false;
    }
    return true;
}

// Each primary object cut by the secondary areas: one piece per face of the
// areas' noded outlines that lies inside an area, and the rest of the object
// outside them all.
bool RunSplit(Run& run) {
    if (run.primary.empty()) return true;
    std::vector<Input> outlines;
    for (const Input& s : run.secondary)
        if (GEOSGeometry* l = LineWork(s.geom.g)) outlines.push_back(Input{s.pack, Geom(l)});
    // The secondary areas are needed in two forms: joined as areas to find what lies outside them,
    // and as noded outlines to form the faces between them.
    Geom cutters(UnionOf(run.secondary));
    Geom noded(UnionOf(outlines));
    std::vector<std::pair<Geom, std::vector<const TopoPack*>>> faces;
    if (noded.g && cutters.g) {
        const GEOSGeometry* one = noded.g;
        Geom polys(QVX_GEOS(GEOSPolygonize_r)(H(), &one, 1));
        if (!polys.g) return Error(run, kTopoErrInvalid);
        int n = QVX_GEOS(GEOSGetNumGeometries_r)(H(), polys.g);
        for (int i = 0; i < n; ++i) {
            const GEOSGeometry* f = QVX_GEOS(GEOSGetGeometryN_r)(H(), polys.g, i);
            // A point on the surface lies within the face even when it is C-shaped, where the
            // centroid could fall outside. No outline crosses a face, so this one point tells
            // which areas cover all of it.
            Geom inside(QVX_GEOS(GEOSPointOnSurface_r)(H(), f));
            std::vector<const TopoPack*> by;
            for (const Input& s : run.secondary)
                if (inside.g && QVX_GEOS(GEOSContains_r)(H(), s.geom.g, inside.g) == 1) by.push_back(s.pack);
            // Two overlapping areas A and B give faces with the sources A, B and A plus B. Faces
            // covered by none, such as holes, are dropped; whatever part of an object lies there
            // is returned with its rest.
            if (!by.empty()) faces.emplace_back(Geom(QVX_GEOS(GEOSGeom_clone_r)(H(), f)), by);
        }
    }
    for (const Input& in : run.primary) {
        if (run.stopped) return false;
        for (auto& f : faces) {
            // The test also returns a code other than 1 on failure, so such a face is skipped just
            // like one that does not meet the object.
            if (QVX_GEOS(GEOSIntersects_r)(H(), in.geom.g, f.first.g) != 1) continue;
            std::vector<const TopoPack*> from{in.pack};
            from.insert(from.end(), f.second.begin(), f.second.end());
            if (!Emit(run, QVX_GEOS(GEOSIntersection_r)(H(), in.geom.g, f.first.g), from)) return false;
        }
        // An object wholly inside the areas leaves an empty rest, which Emit passes over. The rest
        // names only the object as its source.
        GEOSGeometry* rest = cutters.g ? QVX_GEOS(GEOSDifference_r)(H(), in.geom.g, cutters.g)
                                       : QVX_GEOS(GEOSGeom_clone_r)(H(), in.geom.g);
        if (!Emit(run, rest, {in.pack})) return false;
    }
    return true;
}

// ---- checks and clean-up ----------------------------------------------------

struct Seg {
    double ax, ay, bx, by;
};

// The rings and lines of a geometry as coordinate runs.
void RunsOf(const GEOSGeometry* g, std::vector<std::vector<JqCoord>>* out) {
    int type = QVX_GEOS(GEOSGeomTypeId_r)(H(), g);
    auto take = [out](const GEOSGeometry* line) {
        // The sequence belongs to the line, so its coordinates are copied out; the runs stay valid
        // after the geometry is destroyed.
        const GEOSCoordSequence* seq = QVX_GEOS(GEOSGeom_getCoordSeq_r)(H(), line);
        unsigned n = 0;
        if (!seq || !QVX_GEOS(GEOSCoordSeq_getSize_r)(H(), seq, &n)) return;
        std::vector<JqCoord> run(n);
        for (unsigned i = 0; i < n; ++i) {
            QVX_GEOS(GEOSCoordSeq_getXY_r)(H(), seq, i, &run[i].x, &run[i].y);
            run[i].z = kJqUnsetZ;
        }
        out->push_back(std::move(run));
    };
    if (type == GEOS_LINESTRING || type == GEOS_LINEARRING) {
        take(g);
    } else if (type == GEOS_POLYGON) {
        // Outer ring first, then the holes, each as a run of its own. RunSelfCrossings relies on
        // this to tell one ring from another.
        take(QVX_GEOS(GEOSGetExteriorRing_r)(H(), g));
        int holes = QVX_GEOS(GEOSGetNumInteriorRings_r)(H(), g);
        for (int i = 0; i < holes; ++i) take(QVX_GEOS(GEOSGetInteriorRingN_r)(H(), g, i));
    } else if (type >= GEOS_MULTIPOINT) {
        int n = QVX_GEOS(GEOSGetNumGeometries_r)(H(), g);
        for (int i = 0; i < n; ++i) RunsOf(QVX_GEOS(GEOSGetGeometryN_r)(H(), g, i), out);
    }
}

// Where two segments cross at one point (touching ends excluded); false when
// they miss or run together.
bool SegCross(const Seg& p, const Seg& q, double* x, double* y) {
    double dx = p.bx - p.ax, dy = p.by - p.ay, ex = q.bx - q.ax, ey = q.by - q.ay;
    double den = dx * ey - dy * ex;
    // Zero for parallel and collinear segments and for those without length; x and y are then left
    // unset.
    if (den == 0) return false;
    double t = ((q.ax - p.ax) * ey - (q.ay - p.ay) * ex) / den;
    double u = ((q.ax - p.ax) * dy - (q.ay - p.ay) * dx) / den;
    // Both parameters may be exactly 0 or 1, so an end lying on the other segment counts as a hit.
    // For (0,0)-(4,4) and (0,4)-(4,0), den is -32, t and u are both 0.5, and the point is (2,2).
    if (t < 0 || t > 1 || u < 0 || u > 1) return false;
    *x = p.ax + t * dx;
    *y = p.ay + t * dy;
    return true;
}

// Points where an object's outline crosses itself: within one ring, or
// between two of its rings.
bool RunSelfCrossings(Run& run, bool withinRing) {
    for (Input& in : run.primary) {
        if (run.stopped) return false;
        // The input was repaired on the way in; the raw rings are what is checked.
        GEOSGeometry* raw = QvxToGeos(PackGeometry(in.pack));
        // An object that cannot be converted is passed over without an error.
        if (!raw) continue;
        std::vector<std::vector<JqCoord>> runs;
        RunsOf(raw, &runs);
        QVX_GEOS(GEOSGeom_destroy_r)(H(), raw);
        std::vector<JqCoord> found;
        // Several segment pairs can meet at one node, so exactly equal points are kept once.
        auto add = [&found](double x, double y) {
            for (const JqCoord& c : found)
                if (c.x == x && c.y == y) return;
            found.push_back({x, y, kJqUnsetZ});
        };
        for (std::size_t a = 0; a < runs.size(); ++a) {
            const auto& ra = runs[a];
            // Within a ring, a run is compared with itself only; between rings, each pair of runs
            // is taken once.
            for (std::size_t b = withinRing ? a : a + 1; b < (withinRing ? a + 1 : runs.size()); ++b) {
                const auto& rb = runs[b];
                for (std::size_t i = 0; i + 1 < ra.size(); ++i) {
                    Seg p{ra[i].x, ra[i].y, ra[i + 1].x, ra[i + 1].y};
                    // Starting after i tests each pair of segments once. In the ring (0,0), (4,4),
                    // (4,0), (0,4), (0,0) the pair 0 and 2 crosses at (2,2). Pair 0 and 3 is left
                    // out, as 3 + 2 equals the 5 points, which marks the last segment.
                    for (std::size_t j = withinRing ? i + 1 : 0; j + 1 < rb.size(); ++j) {
                        if (withinRing) {
                            // Neighbouring segments share their common node; so do the
                            // first and last of a closed ring.
                            if (j == i + 1) continue;
                            if (i == 0 && j + 2 == rb.size() && ra.front().x == ra.back().x &&
                                ra.front().y == ra.back().y)
                                continue;
                        }
                        Seg q{rb[j].x, rb[j].y, rb[j + 1].x, rb[j + 1].y};
                        double x, y;
                        if (SegCross(p, q, &x, &y)) add(x, y);
                    }
                }
            }
        }
        for (const JqCoord& c : found)
            if (!Emit(run, QVX_GEOS(GEOSGeom_createPointFromXY_r)(H(), c.x, c.y), {in.pack})) return false;
    }
    return true;
}

// Overlaps and gaps of a set of areas: every face of their noded outlines
// covered by two or more areas comes back with those areas' ids, every face
// covered by none (a gap enclosed by them) with no id. Faces of one overlap
// set are joined.
bool RunCheckAreas(Run& run) {
    std::vector<Input> lines;
    // These point into run.primary, which must not grow or shrink while they are in use. Objects
    // that are not areas take no part.
    std::vector<Input*> areas;
    for (Input& in : run.primary) {
        if (!in.geom.g || QVX_GEOS(GEOSGeom_getDimensions_r)(H(), in.geom.g) != 2) continue;
        areas.push_back(&in);
        if (GEOSGeometry* l = QVX_GEOS(GEOSBoundary_r)(H(), in.geom.g))
            lines.push_back(Input{in.pack, Geom(l)});
    }
    if (areas.empty()) return true;
    Geom noded(UnionOf(lines));
    if (!noded.g) return Error(run, kTopoErrInvalid);
    const GEOSGeometry* one = noded.g;
    Geom faces(QVX_GEOS(GEOSPolygonize_r)(H(), &one, 1));
    if (!faces.g) return Error(run, kTopoErrInvalid);
    // Every area is tested against every face, so each is prepared once to make the repeated tests
    // cheap. A prepared geometry refers to its source, which therefore has to outlive it.
    std::vector<const GEOSPreparedGeometry*> prepared;
    for (Input* a : areas) prepared.push_back(QVX_GEOS(GEOSPrepare_r)(H(), a->geom.g));
    std::vector<std::pair<std::vector<std::size_t>, std::vector<GEOSGeometry*>>> groups;
    int n = QVX_GEOS(GEOSGetNumGeometries_r)(H(), faces.g);
    for (int i = 0; i < n && !run.stopped; ++i) {
        const GEOSGeometry* face = QVX_GEOS(GEOSGetGeometryN_r)(H(), faces.g, i);
        Geom inside(QVX_GEOS(GEOSPointOnSurface_r)(H(), face));
        if (!inside.g) continue;
        std::vector<std::size_t> by;
        for (std::size_t k = 0; k < areas.size(); ++k)
            if (prepared[k] && QVX_GEOS(GEOSPreparedContains_r)(H(), prepared[k], inside.g) == 1)
                by.push_back(k);
        // Covered by exactly one area is the normal state, neither overlap nor gap.
        if (by.size() == 1) continue;
        bool placed = false;
        // The indexes are gathered in ascending order, so the same set of areas always gives an
        // equal list. If areas 0 and 1 overlap in two places, both faces land in one group and
        // become one result.
        for (auto& g : groups)
            if (g.first == by) {
                g.second.push_back(QVX_GEOS(GEOSGeom_clone_r)(H(), face));
                placed = true;
                break;
            }
        if (!placed) groups.push_back({by, {QVX_GEOS(GEOSGeom_clone_r)(H(), face)}});
    }
    for (const GEOSPreparedGeometry* p : prepared)
        if (p) QVX_GEOS(GEOSPreparedGeom_destroy_r)(H(), p);
    bool ok = true;
    for (auto& g : groups) {
        // The grouped faces are raw handles without an owner, so after a stop they have to be
        // destroyed by hand.
        if (!ok || run.stopped) {
            for (GEOSGeometry* f : g.second) QVX_GEOS(GEOSGeom_destroy_r)(H(), f);
            continue;
        }
        std::vector<const TopoPack*> from;
        for (std::size_t k : g.first) from.push_back(areas[k]->pack);
        if (g.first.empty()) {
            // Gaps stay one region each.
            for (GEOSGeometry* f : g.second) ok = ok && Emit(run, f, from);
            continue;
        }
        // The collection takes over the faces of the group; from here on they are freed with it.
        Geom all(QVX_GEOS(GEOSGeom_createCollection_r)(H(), GEOS_GEOMETRYCOLLECTION, g.second.data(),
                                                       static_cast<unsigned>(g.second.size())));
        ok = Emit(run, all.g ? QVX_GEOS(GEOSUnaryUnion_r)(H(), all.g) : nullptr, from);
    }
    return ok && !run.stopped;
}

// Drops polygon parts smaller than `area`.
GEOSGeometry* Cull(GEOSGeometry* g, double area) {
    // Takes over g and returns either the same handle or a new one, so callers must use the return
    // value. Lines, points and a limit of zero or less pass through unchanged.
    if (area <= 0 || QVX_GEOS(GEOSGeom_getDimensions_r)(H(), g) != 2) return g;
    std::vector<GEOSGeometry*> keep;
    int n = QVX_GEOS(GEOSGetNumGeometries_r)(H(), g);
    for (int i = 0; i < n; ++i) {
        const GEOSGeometry* part = QVX_GEOS(GEOSGetGeometryN_r)(H(), g, i);
        double a = 0;
        // A part exactly at the limit stays. If no part is left the result is an empty
        // multipolygon, for which Emit calls nobody.
        if (QVX_GEOS(GEOSArea_r)(H(), part, &a) && a >= area)
            keep.push_back(QVX_GEOS(GEOSGeom_clone_r)(H(), part));
    }
    QVX_GEOS(GEOSGeom_destroy_r)(H(), g);
    return QVX_GEOS(GEOSGeom_createCollection_r)(H(), GEOS_MULTIPOLYGON, keep.data(),
                                                 static_cast<unsigned>(keep.size()));
}

// Snap and thin: every object's nodes move onto the nodes of the objects
// before it within the node tolerance (and onto their outlines within the
// vector tolerance), then bends below the thin distance go, then parts
// smaller than the cull area.
bool RunSnap(Run& run) {
    const TopoTolerances& t = run.rules->tolerances;
    // Holds the finished shapes, not the inputs, so later objects snap to what was really handed
    // out. The order of the list matters: the first object is never snapped and sets the position
    // for the others.
    std::vector<Input> done;
    for (Input& in : run.primary) {
        if (run.stopped) return false;
        Geom g(QVX_GEOS(GEOSGeom_clone_r)(H(), in.geom.g));
        if (!g.g) return Error(run, kTopoErrNoMemory);
        // Tolerances up to defaultValue count as not set, so the record from qv_te_tol_init does
        // no snapping.
        if (!done.empty() && (t.nodeSnap > t.defaultValue || t.vertexSnap > t.defaultValue)) {
            Geom others(UnionOf(done));
            if (others.g) {
                // One snap serves nodes and outlines with the larger of the two values: 0.5 and
                // 0.1 snap both within 0.5.
                double tol = std::max(t.nodeSnap, t.vertexSnap);
                Geom snapped(QVX_GEOS(GEOSSnap_r)(H(), g.g, others.g, tol));
                if (snapped.g) g = std::move(snapped);
            }
        }
        double thin = std::max(t.overshoot, t.undershoot);
        if (thin > 0) {
            Geom thinned(QVX_GEOS(GEOSTopologyPreserveSimplify_r)(H(), g.g, thin));
            if (thinned.g) g = std::move(thinned);
        }
        if (t.sliverArea > 0) g = Geom(Cull(g.release(), t.sliverArea));
        // Snapping and thinning can make rings touch or cross, so validity is tested after them
        // and areas are repaired before they go out.
        if (g.g && QVX_GEOS(GEOSGeom_getDimensions_r)(H(), g.g) == 2 && !QVX_GEOS(GEOSisValid_r)(H(), g.g)) {
            Geom fixed(QVX_GEOS(GEOSMakeValid_r)(H(), g.g));
            if (fixed.g) g = std::move(fixed);
        }
        if (!g.g) return Error(run, kTopoErrInvalid);
        // A copy is kept because Emit takes over the geometry itself.
        done.push_back(Input{in.pack, Geom(QVX_GEOS(GEOSGeom_clone_r)(H(), g.g))});
        if (!Emit(run, g.release(), {in.pack})) return false;
    }
    return true;
}

// Every object repaired (make-valid); with `clean` repeated nodes go too and
// the outline is put in its normal form.
bool RunRepair(Run& run, bool clean) {
    for (Input& in : run.primary) {
        if (run.stopped) return false;
        Geom g(QVX_GEOS(GEOSMakeValid_r)(H(), in.geom.g));
        if (!g.g) {
            if (!Error(run, kTopoErrInvalid)) return false;
            continue;
        }
        if (clean) {
            // With a tolerance of zero the outline does not move; only nodes whose loss leaves it
            // unchanged are dropped.
            Geom simple(QVX_GEOS(GEOSTopologyPreserveSimplify_r)(H(), g.g, 0.0));
            if (simple.g) g = std::move(simple);
            // Works in place and fixes ring direction, start points and part order, so that equal
            // shapes get equal coordinate lists.
            QVX_GEOS(GEOSNormalize_r)(H(), g.g);
        }
        if (!Emit(run, g.release(), {in.pack})) return false;
    }
    return true;
}

// The line work of all objects noded at every crossing, as one result.
bool RunNodeLines(Run& run) {
    std::vector<Input> lines;
    for (Input& in : run.primary)
        if (GEOSGeometry* l = LineWork(in.geom.g)) lines.push_back(Input{in.pack, Geom(l)});
    // No line work at all is an empty success. After this test a null union can only mean failure,
    // and is reported as such.
    if (lines.empty()) return true;
    Geom noded(UnionOf(lines));
    if (!noded.g) return Error(run, kTopoErrInvalid);
    return Emit(run, noded.release(), Packs(run.primary));
}

}  // namespace

void qv_te_tol_init(TopoTolerances* t) {
    // The snap, thinning and cull values become zero, which turns each of those steps off in
    // RunSnap until the caller sets them.
    std::memset(t, 0, sizeof(*t));
    t->defaultValue = 1e-6;
}

void qv_te_pack_init(TopoPack* p) {
    // The list marker becomes 0, which puts the pack in the secondary list; a caller must set it
    // to -1 for a primary object.
    std::memset(p, 0, sizeof(*p));
    qv_te_spatialobject_init(&p->geometry, 0);
}

int qv_te_append_item_to_list(NList** list, const TopoPack* pack, std::int32_t) {
    if (!list || !*list || !pack) return 0;
    return nlst_append(*list, pack);
}

void qv_te_spatialobject_init(JqGeometry* g, int) {
    std::memset(g, 0, sizeof(*g));
    // Zero would be a real position, so these coordinates need the explicit unset value after the
    // memset.
    g->label = g->second = g->envMin = g->envMax = JqUnsetCoord();
}

int qv_te_rules_init(TopoRules* r) {
    if (!r) return 0;
    // Must come first, as it would wipe the unset envelope and the tolerances written below it.
    // All callbacks start out null.
    std::memset(r, 0, sizeof(*r));
    r->envelope[0] = r->envelope[1] = JqUnsetCoord();
    qv_te_tol_init(&r->tolerances);
    return 1;
}

int qv_te_rules_verify(TopoRules* r) {
    // A result callback is the only thing required; the function code and the other callbacks are
    // not looked at.
    return r && r->result ? 1 : 0;
}

// Converts the packs, sorts them into the primary list (marker -1) and the secondary list (any
// other marker), runs one function and returns 1 only if it succeeded and no callback stopped it.
// Pointers into the list are kept throughout, so callbacks must not change it.
int qv_te_func_abstract(NList* packs, TopoRules* rules) {
    if (!rules) return 0;
    Run run{rules, {}, {}};
    Progress(run, kEvClustering);
    for (std::int32_t i = 0; i < nlst_tally(packs); ++i) {
        auto* p = static_cast<const TopoPack*>(nlst_index(packs, i));
        GEOSGeometry* g = QvxToGeos(PackGeometry(p));
        // A pack without a usable geometry is left out silently, so its id appears in no result.
        if (!g) continue;
        // GEOS overlay operations can fail on invalid areas, so these are repaired up front. If
        // the repair fails, the geometry goes on as it was.
        if (!QVX_GEOS(GEOSisValid_r)(H(), g) && QVX_GEOS(GEOSGeom_getDimensions_r)(H(), g) == 2) {
            if (GEOSGeometry* fixed = QVX_GEOS(GEOSMakeValid_r)(H(), g)) {
                QVX_GEOS(GEOSGeom_destroy_r)(H(), g);
                g = fixed;
            }
        }
        (p->listMarker == -1 ? run.primary : run.secondary).push_back(Input{p, Geom(g)});
    }
    bool ok;
    switch (rules->function) {
        case kFnUnion:
            ok = RunUnion(run);
            break;
        case kFnIntersect:
            ok = RunIntersect(run);
            break;
        case kFnErase:
            ok = RunAgainstSecondary(run, true);
            break;
        case kFnOverlap:
            ok = RunAgainstSecondary(run, false);
            break;
        case kFnBuffer:
        case kFnBufferEach:
            ok = RunBuffer(run, false);
            break;
        case kFnBufferUnion:
            ok = RunBuffer(run, true);
            break;
        case kFnConvexHull:
            ok = RunConvexHull(run);
            break;
        case kFnPolygonize:
            ok = RunPolygonize(run);
            break;
        case kFnSplit:
            ok = RunSplit(run);
            break;
        case kFnCutterLines:
            ok = RunCutterLines(run);
            break;
        case kFnCommonBoundary:
            ok = RunCommonBoundary(run);
            break;
        case kFnNodes:
            ok = RunNodes(run);
            break;
        case kFnOverlayNodes:
            ok = RunOverlayNodes(run);
            break;
        case kFnCheckAreas:
            ok = RunCheckAreas(run);
            break;
        case kFnSnap:
            ok = RunSnap(run);
            break;
        case kFnMakeValid:
            ok = RunRepair(run, false);
            break;
        case kFnCleanEach:
            ok = RunRepair(run, true);
            break;
        case kFnNodeLines:
            ok = RunNodeLines(run);
            break;
        default:
            // Returns 0 whatever the callback answers, and without an end event.
            Error(run, kTopoErrUnsupported);
            return 0;
    }
    // Sent after a failed function too, unless the run was stopped. A zero answer to this last
    // event still turns the return value to 0.
    Progress(run, kEvEnd);
    return ok && !run.stopped ? 1 : 0;
}

int qv_te_clean_all_poly_holes(JqGeometry* g, TopoRules*, std::int32_t* out) {
    std::int32_t removed = 0;
    // A null geometry skips the loop, so the count is 0 and so is the return value.
    for (std::int32_t i = 0; g && i < nlst_tally(g->items); ++i) {
        auto* it = static_cast<JqItem*>(nlst_index(g->items, i));
        if (it->type != kJqItemPolygon) continue;
        // The hole paths are freed before the list that holds them. The count runs across all
        // polygons: two holes in one and one in another give 3.
        for (std::int32_t h = 0; h < nlst_tally(it->u.polygon.holes); ++h, ++removed)
            jqgeo_free_path(static_cast<JqPath*>(nlst_index(it->u.polygon.holes, h)));
        nlst_free(it->u.polygon.holes);
        // Null marks the polygon as having no holes and keeps the freed list from being reached
        // again.
        it->u.polygon.holes = nullptr;
    }
    if (out) *out = removed;
    return g ? 1 : 0;
}

int qv_te_cogo_int_lin_vec(const JqCoord* a, const JqCoord* b, const JqCoord* e1, const JqCoord* e2,
                           JqCoord* out, int) {
    // The line through a and b against the edge e1-e2 (ends included).
    double dx = b->x - a->x, dy = b->y - a->y;
    double ex = e2->x - e1->x, ey = e2->y - e1->y;
    double den = dx * ey - dy * ex;
    // Parallel lines, and points a and b or edge ends that coincide, give no intersection.
    if (den == 0) return 0;
    double u = ((e1->x - a->x) * dy - (e1->y - a->y) * dx) / den;
    // Only the edge is bounded; the line runs on past a and b. For a = (0,0), b = (1,0) and the
    // edge (5,-1)-(5,3), den is 4 and u is 0.25, so the point is (5,0).
    if (u < 0 || u > 1) return 0;
    if (out) *out = JqCoord{e1->x + ex * u, e1->y + ey * u, kJqUnsetZ};
    return 1;
}

double qv_te_cogo_dist_2pts(const JqCoord* a, const JqCoord* b) {
    // Plain distance in x and y; z is ignored.
    return std::hypot(b->x - a->x, b->y - a->y);
}
