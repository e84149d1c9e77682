// Create Object As Voronoi: one region per distinct point of the source,
// clipped to the box of the source's objects or to the editing target's
// first object, written with the Data values of the point inside it.
#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "coordsys/coordsys.h"
#include "core/errors.h"
#include "core/memory.h"
#include "geometry/idset.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/spatial.h"
#include "objects/objengine.h"
#include "objects/objjob.h"
#include "objects/objops.h"
#include "objects/voronoi_vtk.h"
#include "res/msgids.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "toposession/topology.h"

namespace {

// Turns the source's points into Voronoi regions through a topology session. VoronoiStep gathers
// the distinct points, asks VoronoiDiagramEdges for loose edge segments, and adds these and the
// box rectangle to the session as objects. The rule run then hands every result to
// VoronoiResultStep, which passes the regions on to VoronoiWriteCell to be cut, matched to a point
// and stored. VoronoiRun carries the points, clip and box between these steps, so all of them must
// be set before the run starts.
struct Site {
    IntPoint at;
    std::int32_t row;
};

// Lives on VoronoiStep's stack and reaches the callback as its data pointer. The clip is owned
// here and is freed only after the topology run, because each cell reads it.
struct VoronoiRun {
    ObjectsJob* job;
    std::vector<Site> sites;
    MemHandle clip;  // the editing target's object, or null
    MapObject box;   // rectangle of the box
    std::int32_t results;
};

// The editing target's first object, in the job's system.
MemHandle TargetClipObject(ObjectsJob* job) {
    TableRec* t = ObjectsTargetTable();
    if (!t) return nullptr;
    IdSet rows = nullptr;
    if (!IdSetCreate(&rows) || !ObjectsTargetRows(&rows)) {
        // The set may exist although reading the target rows failed, so it is freed on this path
        // too.
        if (rows) FreeHandle(&rows);
        return nullptr;
    }
    IdSetIter it{};
    // Only the first row is wanted, so the set can go at once; a result of zero or less means
    // there is no target row.
    std::int32_t row = IdSetNext(&rows, 1, &it);
    FreeHandle(&rows);
    if (row <= 0) return nullptr;
    BaseTableRec* base = TableObjectBase(t);
    if (!base) return nullptr;
    SearchCursor c;
    MapObject o;
    InitMapObject(&o, kObjNone);
    MemHandle out = nullptr;
    if (SearchCursorOpen(&c, t) && SearchCursorFetch(&c, TableObjectRowOf(t, row), 1, &o, nullptr))
        out = ObjectsTransformCopy(&o, &base->mapPart.coordsys, &job->cs);
    ObjFreeData(&o);
    SearchCursorClose(&c);
    return out;
}

// One cell of the diagram: written when its label point lies in the clip
// and one of the sites lies in it; the handle is taken over.
Flag16 VoronoiWriteCell(VoronoiRun* v, MemHandle h) {
    ObjectsJob* job = v->job;
    auto* region = static_cast<MapObject*>(h);
    if (region->kind != kObjRegion) {
        FreeMapObject(&h);
        return 1;
    }
    if (v->clip) {
        // The cut piece replaces the cell. The old handle is freed whether or not a piece came
        // back, and a cell with no piece is skipped without stopping the run.
        MemHandle cut = ObjAreaOp(region, static_cast<MapObject*>(v->clip), 5, &job->cs, 1);
        FreeMapObject(&h);
        if (!cut) return 1;
        h = cut;
        region = static_cast<MapObject*>(h);
    }
    IntPoint label;
    // A rectangle is tested by its bounds alone; any other clip needs the region test.
    const MapObject* within = v->clip ? static_cast<MapObject*>(v->clip) : &v->box;
    bool inside = !ObjIsEmpty(region) && ObjGetCentroid(region, &label) &&
                  (within->kind == kObjRect ? RectContainsPoint(&within->bounds, &label)
                                            : ObjRegionContainsPoint(&label, within));
    const Site* site = nullptr;
    // The bounds test spares most region tests. The region is already the cut piece here, so a
    // cell whose point lies outside the clip is dropped even if part of it is inside.
    for (const Site& s : v->sites)
        if (RectContainsPoint(&region->bounds, &s.at) && ObjRegionContainsPoint(&s.at, region)) {
            site = &s;
            break;
        }
    if (!inside || !site) {
        FreeMapObject(&h);
        return 1;
    }
    ObjApplyCurrentStyle(region);
    // VoronoiStep reads this flag after the run to tell an empty outcome from a good one.
    job->written = true;
    if (job->variable) {
        ValueCell val{};
        // With a variable as the destination nothing is queued: each cell replaces the value
        // before it, so the last one stays. The region is freed either way.
        if (MakeObjectValue(region, job->csIndex, &val)) {
            FreeValue(job->variable);
            *job->variable = val;
        }
        FreeMapObject(&h);
        return 1;
    }
    PendingWrite w{};
    // The site's row has to be current before its data are taken and captured; that is what gives
    // the region the values of its own point.
    FetchRow(job->source, kFetchRow, site->row, nullptr, nullptr, nullptr);
    DataTakeRow(job->data);
    job->groupCount = 1;
    ObjectsCaptureValues(job, -1, &w.values);
    // The queued write now holds the handle, so it must not be freed here.
    w.object = h;
    w.select = true;
    job->writes.push_back(std::move(w));
    return 1;
}

// The result callback of the topology run: the progress, then the cell.
Flag16 VoronoiResultStep(void* data, void* result, TopoIds* ids) {
    auto* v = static_cast<VoronoiRun*>(data);
    ObjectsJob* job = v->job;
    TopoFreeIds(&ids);
    ++v->results;
    ProgressTaskAddDone(&job->task, 1.0 / std::max<std::int32_t>(1, job->rowCount), 1);
    MemHandle h = ObjectsResultObject(job, result);
    // A null object stops the run only when the job has failed; otherwise the result is just
    // passed over.
    if (!h) return job->failed ? 0 : 1;
    return VoronoiWriteCell(v, h);
}

// Ends the task with an error and returns 0 so callers can return it directly. An id of 0 shows no
// message.
Flag16 Fail(ObjectsJob* job, ProgressTask* task, MessageId id) {
    if (id) ReportError(kSevError, id);
    job->failed = true;
    task->done = 1;
    return 0;
}

}  // namespace

// Does the whole operation in one call: every way out sets task->done and returns 0.
Flag16 VoronoiStep(ProgressTask* task) {
    auto* job = static_cast<ObjectsJob*>(task->data);
    VoronoiRun v{job, {}, nullptr, {}, 0};
    InitMapObject(&v.box, kObjRect);
    // Distinct points, equal at single precision.
    std::set<std::pair<float, float>> seen;
    IntRect all;
    RectSetEmpty(&all);
    bool any = false;
    for (auto& g : job->groups)
        for (std::int32_t r : g) {
            MapObject o;
            InitMapObject(&o, kObjNone);
            if (ObjectsFetchSource(job, r, &o)) {
                // Objects of every kind widen the box, though only points become sites. The first
                // bounds are copied, not joined to the empty rectangle.
                if (!any)
                    all = o.bounds;
                else
                    RectUnion(&all, &o.bounds);
                any = true;
                if (o.kind == kObjPoint) {
                    IntPoint p{o.u.point.x, o.u.point.y};
                    DPoint d;
                    // The comparison is made in coordinates: x values 16777216 and 16777217 become
                    // the same float, so with equal y only the first row is kept.
                    CSysIntToCoords(&p, &d, &job->cs, 1);
                    if (seen.insert({static_cast<float>(d.x), static_cast<float>(d.y)}).second)
                        v.sites.push_back({p, r});
                }
            }
            ObjFreeData(&o);
        }
    // VoronoiDiagramEdges needs three points as well. The clip is not fetched yet, so nothing has
    // to be freed.
    if (v.sites.size() < 3) return Fail(job, task, kMsgVoronoiFewPoints);
    v.clip = TargetClipObject(job);
    IntRect boxRect = v.clip ? static_cast<MapObject*>(v.clip)->bounds : all;
    DRect box;
    CSysIntRectToCoords(&boxRect, &box, &job->cs);
    double w = box.x2 - box.x1, h = box.y2 - box.y1;
    // A box without width or height (points in one line) is widened.
    double pad = std::max(w, h) * 0.05;
    // For a box 100 wide and 0 high the pad is 5, so y grows by 5 each way and x stays.
    if (w <= 0) box.x1 -= pad, box.x2 += pad;
    if (h <= 0) box.y1 -= pad, box.y2 += pad;
    // The order is minimum x, maximum x, minimum y, maximum y, as VoronoiDiagramEdges expects.
    double limits[4] = {static_cast<float>(box.x1), static_cast<float>(box.x2), static_cast<float>(box.y1),
                        static_cast<float>(box.y2)};
    std::vector<double> xy;
    for (const Site& s : v.sites) {
        DPoint d;
        CSysIntToCoords(&s.at, &d, &job->cs, 1);
        xy.push_back(d.x);
        xy.push_back(d.y);
    }
    std::vector<std::array<double, 4>> segments;
    if (!VoronoiDiagramEdges(xy, limits, &segments)) {
        if (v.clip) FreeMapObject(&v.clip);
        return Fail(job, task, kMsgObjectOperationFailed);
    }
    // The rectangle is rebuilt from the rounded limits, so it matches the box given to the
    // diagram; the order changes to both minimums, then both maximums.
    DRect boxCoords{limits[0], limits[2], limits[1], limits[3]};
    CSysCoordsRectToInt(&boxCoords, &v.box.bounds, &job->cs);
    bool ok = true;
    std::int32_t id = 0;
    for (const auto& s : segments) {
        DPoint d[2] = {{s[0], s[1]}, {s[2], s[3]}};
        IntPoint p[2];
        CSysCoordsToInt(d, p, &job->cs, 2);
        // A very short edge can collapse to one point in integer coordinates, and such a line is
        // left out.
        if (p[0].x == p[1].x && p[0].y == p[1].y) continue;
        MapObject line;
        InitMapObject(&line, kObjLine);
        line.u.line = {p[0].x, p[0].y, p[1].x, p[1].y};
        line.bounds = {std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
                       std::max(p[0].y, p[1].y)};
        // After a first failure ok stays false and no further line is added.
        ok = ok && TopoAddObject(&job->session, &line, 0, 1, ++id, 0, 1, nullptr);
    }
    // The box goes in beside the lines to close the outer cells; its id of -1 keeps it apart from
    // theirs, which count up from 1.
    ok = ok && TopoAddObject(&job->session, &v.box, 0, 1, -1, 0, 1, nullptr);
    if (ok) ok = TopoRunRules(&job->session, 9, VoronoiResultStep, &v, 0, nullptr) && !job->failed;
    if (v.clip) FreeMapObject(&v.clip);
    // If the job has already failed, Fail gets 0 and adds no second message.
    if (!ok) return Fail(job, task, job->failed ? 0 : kMsgObjectOperationFailed);
    if (!job->written) return Fail(job, task, kMsgNothingWritten);
    task->done = 1;
    return 0;
}
