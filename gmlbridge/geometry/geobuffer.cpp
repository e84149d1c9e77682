// Buffers and the set operations of regions and polylines. The pieces of a
// buffer (ellipses around points, capsules around segments) are made here;
// uniting, intersecting and erasing run in the topology engine over GEOS on
// the objects' internal coordinates, and its results are rounded back.
#include "gmlbridge/geometry/geobuffer.h"

#include <cmath>
#include <cstring>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/geometry/geoobjectimpl.h"
#include "gmlbridge/geometry/geoprims.h"
#include "platform/topology/qvx.h"
#include "res/lexids.h"

namespace {
// The engine's function codes (the rules' function field).
enum : std::int32_t { kEngineUnion = 5, kEngineErase = 6, kEngineOverlap = 7, kEngineIntersect = 14 };

constexpr std::int32_t kCodeWrongType = 405;

// Dereferences o for the type name in the message, so callers must have ruled out null.
void ReportWrongType(const GeoObject* o) {
    UtilErrorFromResource(4, kCodeWrongType, kLexGeoWrongType, o->GetTypeName(), nullptr);
}

// The object as a new Region or Pline (arcs and ellipses at resolution 100),
// or a copy when it is one already.
GeoObject* AsNodes(const GeoObject* o, bool region) {
    // A non-null result is a new object even when the type already matches. Callers can therefore
    // delete it without asking where it came from, and the source object is not changed.
    if (!o) return nullptr;
    if (o->GetType() == (region ? kGeoRegion : kGeoPline)) return GeoObjectImpl::CreateCopy(o);
    return GeoObjectImpl::CreateFromGeometry(o, region);
}

// ---- Objects to the engine's geometry records ----

NList* CoordList(const IntPoint* p, std::int32_t n) {
    // Gives null when the list cannot be created or filled; a partly filled list is freed here, so
    // the caller has nothing to clean up.
    NList* l = nlst_alloc(sizeof(JqCoord), n, 16, 0);
    for (std::int32_t i = 0; l && i < n; ++i) {
        const JqCoord c{static_cast<double>(p[i].x), static_cast<double>(p[i].y), kJqUnsetZ};
        if (!nlst_append(l, &c)) {
            nlst_free(l);
            return nullptr;
        }
    }
    return l;
}

// Fills path with one closed curve made from the section's nodes. The path is reset first and gets
// its curves last, so after a failure it holds none and can still be passed to jqgeo_free_path, as
// AddRegion does.
bool RingPath(const GeoSection* s, JqPath* path) {
    *path = JqPath{};
    path->unused = JqUnsetCoord();
    path->valid1 = path->valid2 = 1;
    path->direction = 1;
    JqCurve c{};
    c.unused = c.envMin = c.envMax = JqUnsetCoord();
    c.isRing = 1;
    c.direction = 1;
    c.kind = 1;
    c.coords = CoordList(GeoSectionNodes(s), s->nodeCount);
    if (!c.coords) return false;
    path->curves = jqgeo_create_curve_list(&c);
    if (!path->curves) {
        // The coordinates are released here only when no curve list was made; otherwise they
        // belong to the path and go with it.
        nlst_free(c.coords);
        return false;
    }
    return true;
}

void FreePolygon(JqItem* it) {
    // The hole paths have to be freed one by one before the list that stores them, since the
    // list's memory is where they are found.
    jqgeo_free_path(&it->u.polygon.outer);
    for (std::int32_t i = 0; i < nlst_tally(it->u.polygon.holes); ++i)
        jqgeo_free_path(static_cast<JqPath*>(nlst_index(it->u.polygon.holes, i)));
    nlst_free(it->u.polygon.holes);
    it->u.polygon.holes = nullptr;
}

// A Region's polygon groups as polygon items.
bool AddRegion(const GeoObject* r, JqGeometry* g) {
    const std::int16_t n = r->GetRawSectionCount();
    // A Region stores an outer ring followed directly by its holes, so k moves from group to
    // group. With hole counts 2, 0, 0, 0 the groups start at sections 0 and 3.
    for (std::int16_t k = 0; k < n;) {
        const std::int16_t holes = r->GetHoleCount(k);
        JqItem it{};
        it.type = kJqItemPolygon;
        it.u.polygon.unused = JqUnsetCoord();
        it.u.polygon.one = 1;
        it.envMin = it.envMax = JqUnsetCoord();
        // Nothing needs freeing on this return: RingPath has cleaned up after itself and the hole
        // list does not exist yet.
        if (!RingPath(r->GetSection(k), &it.u.polygon.outer)) return false;
        if (holes > 0) {
            it.u.polygon.holes = nlst_alloc(sizeof(JqPath), holes, 4, 0);
            if (!it.u.polygon.holes) {
                FreePolygon(&it);
                return false;
            }
        }
        // The second condition stops at the last section even if the stored hole count reaches
        // beyond it.
        for (std::int16_t h = 1; h <= holes && k + h < n; ++h) {
            JqPath path;
            if (!RingPath(r->GetSection(static_cast<std::int16_t>(k + h)), &path) ||
                !jqgeo_add_path_list(it.u.polygon.holes, &path)) {
                // This path did not get into the hole list, so FreePolygon would miss it and it is
                // freed separately.
                jqgeo_free_path(&path);
                FreePolygon(&it);
                return false;
            }
        }
        // Once added, the rings belong to g. Items added before a failure stay in g and are
        // released by RunEngine.
        if (!jqgeo_add_geometry_list(g, &it)) {
            FreePolygon(&it);
            return false;
        }
        // A negative hole count advances by one section, as zero does, so the loop cannot stall or
        // run backwards.
        k = static_cast<std::int16_t>(k + 1 + (holes > 0 ? holes : 0));
    }
    return true;
}

// A Pline's sections as curve items.
bool AddPline(const GeoObject* p, JqGeometry* g) {
    for (std::int16_t k = 0; k < p->GetRawSectionCount(); ++k) {
        const GeoSection* s = p->GetSection(k);
        // A section with fewer than two nodes has no segment to hand to the engine and is passed
        // over without failing the call.
        if (s->nodeCount < 2) continue;
        void* room = nullptr;
        if (!UtilAlloc(static_cast<std::size_t>(s->nodeCount) * sizeof(JqCoord), &room, false, false))
            return false;
        // The array is scratch space for one section and is freed right after the call, before its
        // result is looked at.
        auto* c = static_cast<JqCoord*>(room);
        const IntPoint* n = GeoSectionNodes(s);
        for (std::int32_t i = 0; i < s->nodeCount; ++i)
            c[i] = JqCoord{static_cast<double>(n[i].x), static_cast<double>(n[i].y), kJqUnsetZ};
        const bool ok = jqgeo_util_add_new_curve(g, 1, c, s->nodeCount, 0, 0, 0) != 0;
        UtilFree(&room);
        if (!ok) return false;
    }
    return true;
}

// ---- The engine's results back to objects ----

// Rounded onto the integer grid without repeated nodes (nor the closing one
// of a ring).
std::int32_t RoundedNodes(NList* coords, bool ring, GeoPointBuffer* out) {
    // The buffer is reused from ring to ring, so the previous nodes are dropped first. The return
    // value is the node count, or -1 when memory ran out; 0 is a valid result.
    out->SetCount(0);
    const std::int32_t n = nlst_tally(coords);
    if (!out->Reserve(n)) return -1;
    for (std::int32_t i = 0; i < n; ++i) {
        const auto* c = static_cast<const JqCoord*>(nlst_index(coords, i));
        const IntPoint p{ClampToCoord(c->x), ClampToCoord(c->y)};
        const std::int32_t k = out->Count();
        // Points that differ in the engine can meet on the grid: (10.1, 5.2) and (10.2, 5.1) leave
        // one node. Only the last kept node is compared, so a path may still return to an earlier
        // place.
        if (k > 0 && out->Data()[k - 1].x == p.x && out->Data()[k - 1].y == p.y) continue;
        out->Append(p);
    }
    // The engine's ring may end on its first point while a section leaves that node out: (0,0),
    // (10,0), (10,10), (0,0) is stored as three nodes. The count test keeps a ring that shrank to
    // one point from comparing that point with itself.
    if (ring && out->Count() > 1) {
        const IntPoint& first = out->Data()[0];
        const IntPoint& last = out->Data()[out->Count() - 1];
        if (first.x == last.x && first.y == last.y) out->SetCount(out->Count() - 1);
    }
    return out->Count();
}

// State shared between RunEngine and its callback. out is borrowed, failed stays set once raised,
// and results counts the callback's calls so that a union that delivered nothing can be noticed.
struct Collected {
    GeoObject* out;
    bool areas;  // polygons into a Region, else lines into a Pline
    bool failed;
    std::int32_t results;
};

bool AddRing(GeoObject* out, JqPath* path, GeoPointBuffer* nodes) {
    // This call has to come first, as path->coords is read right after it.
    if (!jqgeo_path(path)) return false;
    const std::int32_t n = RoundedNodes(path->coords, true, nodes);
    if (n < 0) return false;
    // A ring that has collapsed on the grid counts as success although no section is added.
    // Callers have to compare section counts to learn whether it was stored.
    if (n < 3) return true;
    return out->AppendSection(n, nodes->Data());
}

// Receives results from the engine and appends them to the shared output object, so several calls
// add up. Returns 0 after a failure and 1 otherwise.
int TakeResult(void* data, JqGeometry* result, NList*) {
    auto* c = static_cast<Collected*>(data);
    ++c->results;
    GeoPointBuffer nodes;
    for (std::int32_t i = 0; i < nlst_tally(result->items) && !c->failed; ++i) {
        auto* it = static_cast<JqItem*>(nlst_index(result->items, i));
        if (c->areas && it->type == kJqItemPolygon) {
            // The count before appending is the index the outer ring will get, needed later to
            // attach the hole count to it.
            const std::int16_t outer = c->out->GetRawSectionCount();
            if (!AddRing(c->out, &it->u.polygon.outer, &nodes)) {
                c->failed = true;
                break;
            }
            // When the outer ring has vanished its holes must be skipped too, or they would be
            // stored as sections with no ring around them.
            if (c->out->GetRawSectionCount() == outer) continue;
            std::int16_t holes = 0;
            for (std::int32_t h = 0; h < nlst_tally(it->u.polygon.holes); ++h) {
                const std::int16_t before = c->out->GetRawSectionCount();
                if (!AddRing(c->out, static_cast<JqPath*>(nlst_index(it->u.polygon.holes, h)), &nodes)) {
                    c->failed = true;
                    break;
                }
                // Only holes that became sections are counted. If one of three holes collapses,
                // the outer ring gets a hole count of 2; a count of 3 would claim the next
                // polygon's outer ring as a hole.
                if (c->out->GetRawSectionCount() > before) ++holes;
            }
            c->out->SetHoleCount(outer, holes);
        } else if (!c->areas && it->type == kJqItemCurve) {
            const std::int32_t n = RoundedNodes(it->u.curve.coords, false, &nodes);
            // A curve that rounds to fewer than two nodes is dropped quietly; running out of
            // memory or a failed append marks the whole run as failed.
            if (n < 0 || (n >= 2 && !c->out->AppendSection(n, nodes.Data()))) c->failed = true;
        }
    }
    return c->failed ? 0 : 1;
}

int StopOnError(void*, int) {
    return 0;
}

// Runs one function of the engine over primary operands (and secondary ones
// for erase and overlap); the results go into out. False when the engine
// could not run or memory ran out.
bool RunEngine(std::int32_t function, const GeoObject* const* primary, std::int32_t primaryCount,
               const GeoObject* const* secondary, std::int32_t secondaryCount, bool areas, GeoObject* out) {
    // The engine's input is one list of packs, primary operands first and secondary ones behind
    // them. On a false return out may already hold some results, so callers discard it.
    NList* packs = nlst_alloc(sizeof(TopoPack), primaryCount + secondaryCount, 4, 0);
    if (!packs) return false;
    bool ok = true;
    for (std::int32_t i = 0; i < primaryCount + secondaryCount && ok; ++i) {
        const bool isPrimary = i < primaryCount;
        const GeoObject* o = isPrimary ? primary[i] : secondary[i - primaryCount];
        // Empty operands are left out, yet ids follow the position in the arguments, so the
        // numbering of the others does not shift.
        if (!o || o->IsEmpty()) continue;
        TopoPack pack;
        qv_te_pack_init(&pack);
        pack.id = i + 1;
        // The marker separates the two sides: with one primary and one secondary operand the ids
        // are 1 and 2 and the markers -1 and 2.
        pack.listMarker = isPrimary ? -1 : i + 1;
        pack.one = 1;
        ok = (o->IsRegion() ? AddRegion(o, &pack.geometry) : AddPline(o, &pack.geometry)) &&
             qv_te_append_item_to_list(&packs, &pack, sizeof pack);
        // A pack that did not get into the list is out of reach of the cleanup loop at the end, so
        // its geometry is freed here.
        if (!ok) jqgeo_free_geometry(&pack.geometry);
    }
    Collected c{out, areas, false, 0};
    if (ok) {
        TopoRules rules;
        qv_te_rules_init(&rules);
        rules.function = function;
        // The dimension goes with areas, which also tells TakeResult whether to keep polygons or
        // curves.
        rules.dimension = areas ? 3 : 2;
        rules.result = TakeResult;
        rules.resultData = &c;
        rules.error = StopOnError;
        // Verification comes before the run, and c.failed is tested as well, so a failure inside
        // the callback counts whatever the engine returns.
        ok = qv_te_rules_verify(&rules) && qv_te_func_abstract(packs, &rules) && !c.failed;
        // A union of something that gives nothing means the engine did not run.
        if (ok && function == kEngineUnion && nlst_tally(packs) > 0 && c.results == 0) ok = false;
    }
    // Runs on success and failure alike, since the packs own the converted geometry and freeing
    // the list alone would leave it behind.
    for (std::int32_t i = 0; i < nlst_tally(packs); ++i)
        jqgeo_free_geometry(&static_cast<TopoPack*>(nlst_index(packs, i))->geometry);
    nlst_free(packs);
    return ok;
}

// A new empty object of the type, or null.
GeoObject* Empty(GeoObjectType type) {
    return GeoObjectImpl::CreateOfType(type);
}

// The pieces united in one run of the engine into a new Region.
GeoObject* UniteAll(const GeoObject* const* pieces, std::int32_t count) {
    GeoObject* out = Empty(kGeoRegion);
    if (!out) return nullptr;
    if (!RunEngine(kEngineUnion, pieces, count, nullptr, 0, true, out)) {
        delete out;
        return nullptr;
    }
    // The engine's callback only appended sections, so the derived state is brought up to date
    // once at the end.
    out->Recompute(true, false);
    return out;
}

// A list of pieces that deletes what it holds.
class PieceList {
  public:
    PieceList() = default;
    ~PieceList() {
        for (std::int32_t i = 0; i < count_; ++i) delete items_[i];
        UtilFree(&items_);
    }
    // Copying is barred because two lists holding the same pointers would both delete them.
    PieceList(const PieceList&) = delete;
    PieceList& operator=(const PieceList&) = delete;
    // Takes ownership in both outcomes: a piece that cannot be stored is deleted here. Callers can
    // therefore nest the creating call in the argument and need one test for a null piece and a
    // failed growth.
    bool Add(GeoObject* o) {
        if (!o) return false;
        if (count_ == capacity_) {
            void* p = items_;
            // Room grows 16, 32, 64 and so on, so the 17th piece triggers the second allocation.
            const std::int32_t grown = capacity_ ? capacity_ * 2 : 16;
            if (!UtilRealloc(static_cast<std::size_t>(grown) * sizeof(GeoObject*), &p, true)) {
                delete o;
                return false;
            }
            items_ = static_cast<GeoObject**>(p);
            capacity_ = grown;
        }
        items_[count_++] = o;
        return true;
    }
    const GeoObject* const* Items() const { return items_; }
    std::int32_t Count() const { return count_; }

  private:
    GeoObject** items_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t capacity_ = 0;
};

// The capsules of consecutive points united with an optional first piece.
GeoObject* BufferPath(const IntPoint* p, std::int32_t n, std::int32_t dx, std::int32_t dy,
                      std::int32_t resolution, const GeoObject* with) {
    // The list owns the pieces and clears them on every return below, including the early ones.
    PieceList pieces;
    if (with && !with->IsEmpty()) {
        // The list deletes what it holds, so the caller's object goes in as a copy.
        GeoObject* copy = GeoObjectImpl::CreateCopy(with);
        if (!pieces.Add(copy)) return nullptr;
    }
    // Neighbouring points share a capsule: five points give four pieces, and their rounded ends
    // overlap at the inner points. A single point gives none and is handled after the loop.
    for (std::int32_t i = 0; i + 1 < n; ++i)
        if (!pieces.Add(SegmentBuffer(&p[i], &p[i + 1], dx, dy, resolution))) return nullptr;
    if (n == 1 && !pieces.Add(BufferAroundPoint(&p[0], dx, dy, resolution))) return nullptr;
    // Uniting everything in one run rounds the engine's result to the grid once instead of after
    // each added piece.
    return UniteAll(pieces.Items(), pieces.Count());
}
}  // namespace

// ---- Pieces ----

GeoObject* BufferAroundPoint(const IntPoint* point, std::int32_t dx, std::int32_t dy,
                             std::int32_t resolution) {
    if (!point) return nullptr;
    // This test must stand before the next one, which would turn 2 into 3. So 2 becomes 4, while
    // 1, 0 and negative values become 3.
    if (resolution == 2) resolution = 4;
    if (resolution < 3) resolution = 3;
    if (resolution > kGeoResolutionMax) resolution = kGeoResolutionMax;
    GeoObject* out = Empty(kGeoRegion);
    GeoPointBuffer ring;
    if (!out || !ring.Reserve(resolution)) {
        delete out;
        return nullptr;
    }
    // The step is a full turn divided by the number of points, so the last point stops one step
    // short of the first: resolution 4 gives 0, 90, 180 and 270 degrees. The signs of dx and dy
    // are dropped, so a negative distance does not shrink anything.
    EllipsePoints(nullptr, point, std::fabs(static_cast<double>(dx)), std::fabs(static_cast<double>(dy)), 0.0,
                  2 * M_PI / resolution, resolution, ring.Data());
    if (!out->InsertNodes(0, 0, ring.Data(), resolution, true)) {
        delete out;
        return nullptr;
    }
    return out;
}

GeoObject* SegmentBuffer(const IntPoint* a, const IntPoint* b, std::int32_t dx, std::int32_t dy,
                         std::int32_t resolution) {
    if (!a || !b) return nullptr;
    // Coinciding ends give no direction to align the caps with, so the result is the ellipse
    // around that one point.
    if (a->x == b->x && a->y == b->y) return BufferAroundPoint(a, dx, dy, resolution);
    GeoObject* out = Empty(kGeoRegion);
    if (!out) return nullptr;
    // With no width on either axis there are no caps to build, and the Region simply holds the two
    // end points.
    if (dx == 0 && dy == 0) {
        const IntPoint two[2] = {*a, *b};
        if (!out->InsertNodes(0, 0, two, 2, true)) {
            delete out;
            return nullptr;
        }
        return out;
    }
    if (resolution < 2) resolution = 2;
    if (resolution > kGeoResolutionMax) resolution = kGeoResolutionMax;
    // Half the resolution, rounded up, is the number of steps in one cap. Resolutions 7 and 8 both
    // give h = 4, so 5 points per cap and 10 in the ring.
    const std::int32_t h = resolution / 2 + resolution % 2;
    // These are divisors for the angle below, so a zero radius is replaced by 1. The caps
    // themselves are still drawn with the real radii.
    const double ex = dx ? std::fabs(static_cast<double>(dx)) : 1.0;
    const double ey = dy ? std::fabs(static_cast<double>(dy)) : 1.0;
    // Dividing by the radii makes the ellipse a circle before the slope is taken. From (0,0) to
    // (30,-30) with both radii 10 the quotient is 3 / 3 = 1 and the angle a quarter of pi. A
    // horizontal segment would divide by zero and gets pi / 2 directly.
    const double start = a->y == b->y ? M_PI / 2
                                      : std::atan(((static_cast<double>(b->x) - a->x) / ex) /
                                                  ((static_cast<double>(a->y) - b->y) / ey));
    GeoPointBuffer ring;
    if (!ring.Reserve(2 * (h + 1))) {
        delete out;
        return nullptr;
    }
    // The cap around b first, then the cap around a: one ring.
    EllipsePoints(a, b, std::fabs(static_cast<double>(dx)), std::fabs(static_cast<double>(dy)), start,
                  M_PI / h, h + 1, ring.Data());
    // The ends are swapped and the start angle is kept; the points go directly behind the first
    // cap, from index h + 1, which uses up the room reserved above.
    EllipsePoints(b, a, std::fabs(static_cast<double>(dx)), std::fabs(static_cast<double>(dy)), start,
                  M_PI / h, h + 1, ring.Data() + h + 1);
    if (!out->InsertNodes(0, 0, ring.Data(), 2 * (h + 1), true)) {
        delete out;
        return nullptr;
    }
    return out;
}

// ---- Set operations ----

GeoObject* RegionBoolean(const GeoObject* a, const GeoObject* b, std::int32_t operation) {
    if (!a || !b) return nullptr;
    // Operation 3 is accepted as a second code for intersection.
    if (operation == 3) operation = kGeoIntersect;
    // Both operands are worked on as Regions owned by this function, so the caller's objects stay
    // untouched and may be of other closed types.
    GeoObject* ra = AsNodes(a, true);
    GeoObject* rb = AsNodes(b, true);
    GeoObject* out = nullptr;
    bool engineFailed = false;
    // A failed conversion skips the work and ends in a null result; the exception is kept for a
    // failure of the engine run.
    if (ra && rb) {
        if (ra->IsEmpty() || rb->IsEmpty()) {
            // Nothing meets an empty operand: what is left is a copy or nothing.
            const GeoObject* keep = nullptr;
            // If both are empty this picks rb, and the copy is simply empty. For a difference the
            // first operand is kept, whether it is the empty one or not; an intersection keeps
            // nothing.
            if (operation == kGeoUnion) keep = ra->IsEmpty() ? rb : ra;
            if (operation == kGeoDifference) keep = ra;
            out = keep ? GeoObjectImpl::CreateCopy(keep) : Empty(kGeoRegion);
        } else if ((out = Empty(kGeoRegion)) != nullptr) {
            // Erase needs its operands on separate sides, so the array is split there: pair is the
            // primary side and pair + 1 the secondary. Union and intersection pass both as
            // primary.
            const GeoObject* pair[2] = {ra, rb};
            bool ran;
            if (operation == kGeoUnion)
                ran = RunEngine(kEngineUnion, pair, 2, nullptr, 0, true, out);
            else if (operation == kGeoDifference)
                ran = RunEngine(kEngineErase, pair, 1, pair + 1, 1, true, out);
            else
                ran = RunEngine(kEngineIntersect, pair, 2, nullptr, 0, true, out);
            if (!ran) {
                delete out;
                out = nullptr;
                engineFailed = true;
            }
        }
    }
    delete ra;
    delete rb;
    // The throw waits until both converted operands are deleted, as raw pointers would leak if it
    // left from inside the block.
    if (engineFailed) throw GeoObjectImpl::kBooleanFailed;
    if (out) out->Recompute(true, false);
    return out;
}

GeoObject* ClipLine(const GeoObject* a, const GeoObject* b, std::int32_t mode) {
    GeoObject* line = AsNodes(a, false);
    GeoObject* region = AsNodes(b, true);
    GeoObject* out = line && region ? Empty(kGeoPline) : nullptr;
    // An empty line skips the engine and returns an empty Pline, not null.
    if (out && !line->IsEmpty()) {
        bool ran = true;
        // RunEngine expects arrays of pointers; the address of one pointer serves as an array of
        // length one.
        const GeoObject* l = line;
        const GeoObject* r = region;
        // Nothing lies inside an empty region, so the inside mode leaves out empty, while the
        // outside mode keeps the whole line.
        if (region->IsEmpty())
            ran = mode == kGeoClipInside || out->CopyFrom(line);
        else
            ran = RunEngine(mode == kGeoClipInside ? kEngineOverlap : kEngineErase, &l, 1, &r, 1, false, out);
        // Failure is reported by null here, without the exception RegionBoolean throws, so callers
        // need no handler.
        if (!ran) {
            delete out;
            out = nullptr;
        }
    }
    delete line;
    delete region;
    if (out) out->Recompute(true, false);
    return out;
}

GeoObject* PolylineUnion(const GeoObject* a, const GeoObject* b) {
    GeoObject* pa = AsNodes(a, false);
    GeoObject* pb = AsNodes(b, false);
    GeoObject* out = nullptr;
    if (pa && pb) {
        // Two empty operands give null, whereas one empty operand gives a copy of the other. A
        // null result therefore does not by itself mean that the engine failed.
        if (pa->IsEmpty() && pb->IsEmpty()) {
            out = nullptr;
        } else if (pa->IsEmpty() || pb->IsEmpty()) {
            out = GeoObjectImpl::CreateCopy(pa->IsEmpty() ? pb : pa);
        } else if ((out = Empty(kGeoPline)) != nullptr) {
            const GeoObject* pair[2] = {pa, pb};
            if (!RunEngine(kEngineUnion, pair, 2, nullptr, 0, false, out)) {
                delete out;
                out = nullptr;
            } else {
                out->Recompute(true, false);
            }
        }
    }
    delete pa;
    delete pb;
    return out;
}

GeoObject* UniteObjects(const GeoObject* a, const GeoObject* b) {
    if (!a || !b) return nullptr;
    // Reports the first operand of an unsuitable type and stops, so two bad operands yield one
    // message.
    for (const GeoObject* o : {a, b}) {
        if (o->IsText() || o->IsWindowport() || (!o->IsClosed() && !o->IsLinear())) {
            ReportWrongType(o);
            return nullptr;
        }
    }
    // The engine failure thrown by RegionBoolean becomes a null result here, so it does not travel
    // through the buffer methods that call this function.
    try {
        if (a->IsClosed() && b->IsClosed()) return RegionBoolean(a, b, kGeoUnion);
    } catch (GeoObjectImpl::eCreateError) {
        return nullptr;
    }
    // Mixing a closed object with a linear one passes the type test above but has no union; it
    // falls through to null without an error entry.
    if (a->IsLinear() && b->IsLinear()) return PolylineUnion(a, b);
    return nullptr;
}

GeoObject* EraseObject(const GeoObject* a, const GeoObject* b) {
    if (!a || !b) return nullptr;
    // The eraser is tested first and must be closed, as only an area can take something away. The
    // object being erased may also be linear.
    if (b->IsText() || b->IsWindowport() || !b->IsClosed()) {
        ReportWrongType(b);
        return nullptr;
    }
    if (a->IsText() || a->IsWindowport() || (!a->IsClosed() && !a->IsLinear())) {
        ReportWrongType(a);
        return nullptr;
    }
    if (a->IsClosed()) {
        try {
            return RegionBoolean(a, b, kGeoDifference);
        } catch (GeoObjectImpl::eCreateError) {
            return nullptr;
        }
    }
    // What is left of a linear object is its part outside the eraser.
    return ClipLine(a, b, kGeoClipOutside);
}

// ---- Buffers ----

GeoObject* GeoObjectImpl::BufferPoint(std::int32_t dx, std::int32_t dy, std::int32_t resolution) const {
    return type_ == kGeoPoint ? BufferAroundPoint(&u_.point, dx, dy, resolution) : nullptr;
}

GeoObject* GeoObjectImpl::BufferLine(std::int32_t dx, std::int32_t dy, std::int32_t resolution) const {
    if (type_ != kGeoLine) return nullptr;
    return SegmentBuffer(&u_.line.start, &u_.line.end, dx, dy, resolution);
}

bool GeoObjectImpl::BufferSegmentInto(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                                      const IntPoint segment[2]) {
    if (type_ != kGeoRegion || !segment) return false;
    // Builds the capsule separately and changes this object last, so a failed union leaves its
    // content as it was.
    GeoObject* piece = SegmentBuffer(&segment[0], &segment[1], dx, dy, resolution);
    if (!piece) return false;
    // For an empty object the piece itself is the result, so the two pointers may be equal. The
    // comparison on the next line keeps it from being deleted here and again after the copy.
    GeoObject* united = IsEmpty() ? piece : UniteObjects(this, piece);
    if (united != piece) delete piece;
    if (!united) return false;
    const bool ok = CopyFrom(united);
    delete united;
    return ok;
}

GeoObject* GeoObjectImpl::BufferArc(std::int32_t dx, std::int32_t dy, std::int32_t resolution, bool) const {
    if (type_ != kGeoArc) return nullptr;
    GeoPointBuffer points;
    // The arc is first turned into points and then buffered like an open path; the resolution sets
    // both the points of the arc and those of the caps. The unnamed last parameter is not used.
    const std::int32_t n = GetArcPoints(&points, resolution);
    if (n <= 0) return nullptr;
    // A single point has no segment and gets an ellipse, even when both distances are zero.
    if (n == 1) return BufferAroundPoint(&points.Data()[0], dx, dy, resolution);
    if (dx == 0 && dy == 0) return CreateFromPath(points.Data(), n);
    return BufferPath(points.Data(), n, dx, dy, resolution, nullptr);
}

bool GeoObjectImpl::BufferSection(const GeoSection* section, std::int32_t dx, std::int32_t dy,
                                  std::int32_t resolution, bool keep, bool isPolyline) {
    if (type_ != kGeoRegion || !section) return false;
    const IntPoint* p = GeoSectionNodes(section);
    const std::int32_t n = section->nodeCount;
    // With no distance the section's nodes are added unchanged and the engine is not used.
    if (dx == 0 && dy == 0) {
        if (!AppendSection(n, p)) return false;
    } else {
        // Passing this object as the first piece merges the band with what it already holds, so
        // the copy back replaces the content without losing any of it.
        GeoObject* band = BufferPath(p, n, dx, dy, resolution, this);
        if (!band) return false;
        const bool copied = CopyFrom(band);
        delete band;
        if (!copied) return false;
        // Around a closed ring the band is a strip with an outer and an inner edge, and one of
        // them is dropped to leave a filled area. A polyline's band is the wanted result itself,
        // holes included.
        if (GetRawSectionCount() > 1 && !isPolyline)
            DropSectionsByRing(section, keep);
        else if (!keep)
            SetType(kGeoRegion);
    }
    Recompute(true, false);
    return true;
}

bool GeoObjectImpl::DropSectionsByRing(const GeoSection* ring, bool inside) {
    if (type_ != kGeoRegion || !ring || u_.nodes.sectionCount == 0) return false;
    // Only the first group is examined: section 0 and the holes counted for it. Take a square from
    // 0 to 100 with distance 10: the band has its outer edge near -10 and 110 and a hole from 10
    // to 90. With inside true the hole goes, leaving the enlarged square; with inside false the
    // outer edge goes, leaving the reduced one.
    const std::int32_t holes = Sections()[0].holeCount;
    // Counting down keeps the indices still to be visited valid, since deleting a section moves
    // those behind it.
    for (std::int32_t h = holes; h >= 1; --h) {
        if (h >= u_.nodes.sectionCount) continue;
        const GeoSection* s = &Sections()[h];
        if (s->nodeCount == 0) continue;
        // A section is judged by its first node alone, tested against the original ring.
        if (RingContainsPoint(GeoSectionNodes(s), ring) == inside)
            DeleteSection(static_cast<std::int16_t>(h), false);
    }
    // The outer edge is handled after the holes, because removing section 0 first would shift
    // their indices.
    if (!inside && u_.nodes.sectionCount > 0) {
        const GeoSection* first = &Sections()[0];
        if (first->nodeCount > 0 && !RingContainsPoint(GeoSectionNodes(first), ring)) DeleteSection(0, false);
    }
    return true;
}

GeoObject* GeoObjectImpl::BufferNodes(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                                      bool grow) const {
    if (!IsNodeObject()) return nullptr;
    // Zero distances need no bands: the object is converted to a Region as it stands.
    if (dx == 0 && dy == 0) return CreateFromGeometry(this, true);
    GeoObject* result = Empty(kGeoRegion);
    if (!result) return nullptr;
    const std::int32_t n = u_.nodes.sectionCount;
    // Index just past the current group. With two holes at section 0 it becomes 3, so sections 1
    // and 2 count as holes and section 3 starts the next group.
    std::int32_t groupEnd = 0;
    for (std::int32_t k = 0; k < n && result; ++k) {
        // Must be evaluated before groupEnd moves on the next line, or the ring that opens a group
        // would look like one of its own holes. Sections of other types are all treated as outer.
        const bool outer = type_ != kGeoRegion || k >= groupEnd;
        if (type_ == kGeoRegion && k >= groupEnd) groupEnd = k + 1 + Sections()[k].holeCount;
        GeoObject* piece = Empty(kGeoRegion);
        // Holes run against the outer ring: growing the area has to shrink them, and shrinking the
        // area has to enlarge them.
        const bool flag = type_ != kGeoRegion ? true : (outer ? grow : !grow);
        if (!piece || !piece->BufferSection(&Sections()[k], dx, dy, resolution, flag, type_ == kGeoPline)) {
            delete piece;
            delete result;
            return nullptr;
        }
        // A section that left nothing behind adds nothing and takes nothing away.
        if (piece->IsEmpty()) {
            delete piece;
            continue;
        }
        // Outer pieces are united with the result and hole pieces erased from it, so a hole must
        // come after its own outer ring. A hole that meets an empty result leaves it empty.
        GeoObject* next = outer ? (result->IsEmpty() ? CreateCopy(piece) : UniteObjects(result, piece))
                                : (result->IsEmpty() ? CreateCopy(result) : EraseObject(result, piece));
        delete piece;
        delete result;
        // next is a separate object, so piece and the old result can be deleted before it takes
        // over. If it is null the loop condition ends the run and null is returned.
        result = next;
    }
    if (result) result->Recompute(true, false);
    return result;
}

GeoObject* GeoObjectImpl::BufferNodesAlias(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                                           bool grow) const {
    return BufferNodes(dx, dy, resolution, grow);
}

// Fixes grow to true, so outer rings expand and holes close in.
GeoObject* GeoObjectImpl::BufferNodesGrow(std::int32_t dx, std::int32_t dy, std::int32_t resolution) const {
    return BufferNodes(dx, dy, resolution, true);
}

GeoObject* GeoObjectImpl::BufferEllipse(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                                        bool grow) const {
    if (type_ != kGeoEllipse) return nullptr;
    // The subtraction is done in double, so frames with far-apart edges cannot overflow the
    // integer type.
    const double w = (static_cast<double>(bounds_.x2) - bounds_.x1) / 2;
    const double h = (static_cast<double>(bounds_.y2) - bounds_.y1) / 2;
    const double ex = std::fabs(static_cast<double>(dx)), ey = std::fabs(static_cast<double>(dy));
    GeoObject* out = Empty(kGeoRegion);
    if (!out) return nullptr;
    // Shrinking by more than a half-axis leaves nothing, which is an empty Region and not null. An
    // ellipse 100 wide and 40 high has h = 20, so a dy of 25 ends here.
    if (!grow && (w < ex || h < ey)) return out;
    if (resolution < 3) resolution = 3;
    if (resolution > kGeoResolutionMax) resolution = kGeoResolutionMax;
    GeoPointBuffer ring;
    // One point more than the resolution, because the call below also writes the closing point.
    if (!ring.Reserve(resolution + 1)) {
        delete out;
        return nullptr;
    }
    IntPoint centre;
    RectCenter(&bounds_, &centre);
    // The result is a new ellipse with changed half-axes, so no engine run is needed. From 50 and
    // 20, a distance of 10 gives 60 and 30 when growing and 40 and 10 when shrinking.
    EllipsePoints(nullptr, &centre, grow ? w + ex : w - ex, grow ? h + ey : h - ey, 0.0,
                  2 * M_PI / resolution, resolution + 1, ring.Data());
    // The last point repeats the first: the ring closes itself.
    if (!out->InsertNodes(0, 0, ring.Data(), resolution, true)) {
        delete out;
        return nullptr;
    }
    return out;
}

GeoObject* GeoObjectImpl::BufferFrame(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                                      bool grow) const {
    if (!IsFrameBased()) return nullptr;
    const double w = (static_cast<double>(bounds_.x2) - bounds_.x1) / 2;
    const double h = (static_cast<double>(bounds_.y2) - bounds_.y1) / 2;
    // Tested on the frame before any conversion: when the shrink exceeds half the width or height
    // the result is an empty Region, and BufferNodes is not run.
    if (!grow && (w < std::fabs(static_cast<double>(dx)) || h < std::fabs(static_cast<double>(dy))))
        return Empty(kGeoRegion);
    // The shape becomes a temporary Region so that BufferNodes can treat it like any other ring.
    // The buffer is a separate object, so the temporary is deleted before returning.
    GeoObject* frame = CreateFromGeometry(this, true);
    if (!frame) return nullptr;
    GeoObject* out = frame->BufferNodes(dx, dy, resolution, grow);
    delete frame;
    return out;
}
