// The Objects engine's row loop: the source rows of each group are checked
// and fed to the operation; at the end of a group the operation's topology
// rule runs and its results are written.
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "coordsys/measure.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "core/memory.h"
#include "geometry/collection.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/objwalk.h"
#include "geometry/spatial.h"
#include "objects/objjob.h"
#include "objects/objmove.h"
#include "objects/objops.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"
#include "tables/storedexpr.h"
#include "toposession/topology.h"

namespace {

// Works through the groups of source rows as a resumable task, with its position and results kept
// in the shared ObjectsJob. Each row is fetched by TakeRow and checked by TakeObject, which either
// writes results at once or adds the object to the topology session. When the rows of a group are
// used up, GroupEnd runs the rules, and their callbacks write, mark or repair the geometries.
// job->failed is the common stop signal: callbacks return little more than success or failure, so
// the callers test this flag as well.
enum : int { kInputOk = 1, kInputSkip = 2, kInputStop = 0 };

bool IsAreaClass(const MapObject* o) {
    return ObjClassOf(o) == 3;
}

// Operations without a case, union among them, get rule 0, the union rule.
std::int32_t TopoOpOf(std::int32_t op) {
    switch (op) {
        case kObjOpIntersect:
            return 1;
        case kObjOpConvexHull:
            return 8;
        case kObjOpBuffer:
            return 2;
        case kObjOpEnclose:
            return 9;
        case kObjOpSnap:
            return 16;
        case kObjOpClean:
            return 15;
        default:
            return 0;
    }
}

// Reports the error and returns 0, which serves both as kInputStop and as the failed Flag16 of the
// row procedures.
int Stop(MessageId id) {
    ReportError(kSevError, id);
    return kInputStop;
}

// Decides whether an object suits the operation and records the class of the group. groupCount
// must already include this object, because a count of 1 marks the first row, whose class later
// rows are compared with.
int CheckInput(ObjectsJob* job, const MapObject* o) {
    int cls = ObjClassOf(o);
    bool simple = ObjIsSimpleShape(o);
    switch (job->op) {
        case kObjOpSnap:
            if (!simple || o->kind == kObjText) return Stop(kMsgSnapNeedsShapes);
            // The two tolerances are compared for lines and other non-areas; area objects are
            // exempt.
            if (!IsAreaClass(o) && job->snap.vectorTolerance > job->snap.nodeTolerance)
                return Stop(kMsgSnapVectorTooLarge);
            // Only the split between areas and everything else matters for snapping, so classes 1
            // and 2 may share a group while 2 and 3 may not.
            if (job->groupCount == 1)
                job->groupClass = cls;
            else if ((cls == 3) != (job->groupClass == 3))
                return Stop(kMsgMixedAreaAndLines);
            return kInputOk;
        case kObjOpBuffer:
            if (o->kind == kObjFrame) return Stop(kMsgBufferOfFrame);
            return kInputOk;
        case kObjOpUnion:
            if (!simple && cls != 1 && cls != 4) {
                ReportError(kSevError, kMsgNotCombinable, "Combine");
                return kInputStop;
            }
            // The first row sets the mode and any later row of another class switches it on for
            // the rest of the group. Classes 3, 3, 2 start as a plain union and turn to collection
            // mode at the third row, which sends GroupEnd to UnionByClass.
            if (job->groupCount == 1) {
                job->groupClass = cls;
                job->collectionMode = cls == 4;
            } else if (cls != job->groupClass) {
                job->collectionMode = true;
            }
            return kInputOk;
        case kObjOpCheck:
        case kObjOpClean:
            if (!IsAreaClass(o)) return Stop(kMsgCheckNeedsAreas);
            return kInputOk;
        case kObjOpConvexHull:
            if (!simple && cls != 1 && cls != 4) return Stop(kMsgHullNeedsShapes);
            return kInputOk;
        case kObjOpEnclose:
            // An unsuitable object is reported and left out, but the statement goes on. TakeObject
            // then takes it out of the count again.
            if (!IsAreaClass(o) && cls != 2) {
                ReportError(1, kMsgEncloseNeedsLines);
                return kInputSkip;
            }
            return kInputOk;
        case kObjOpExplode:
            if (!simple && cls != 1 && cls != 4) return Stop(kMsgExplodeNeedsShapes);
            return kInputOk;
        case kObjOpMerge:
            if (o->kind != kObjRegion) return Stop(kMsgMergeNeedsRegions);
            return kInputOk;
        default:
            return kInputOk;
    }
}

// A result geometry of a run into the writer.
struct RunWrite {
    ObjectsJob* job;
};

// Rule callback that writes a result under the row of its first id, or under 0 when it has no ids.
// The sign of an id is dropped to get the row number.
Flag16 WriteGeometry(void* data, void* result, TopoIds* ids) {
    auto* job = static_cast<ObjectsJob*>(data);
    std::int32_t id = ids && ids->count > 0 ? std::abs(ids->triples[0][1]) : 0;
    TopoFreeIds(&ids);
    MemHandle o = ObjectsResultObject(job, result);
    // A null object is an error only if job->failed is set; otherwise this result is skipped and
    // the run continues.
    if (!o) return job->failed ? 0 : 1;
    return ObjectsWriteResult(job, id, &o);
}

// Tells the findings of a check apart by kind and ids. A point is a self-intersection, a region
// with the single id 0 is a gap, and any other region is an overlap: ids 4 and 7 mean an overlap,
// a lone 0 means a gap. Findings whose option is off are dropped without failing the run.
Flag16 CheckGeometry(void* data, void* result, TopoIds* ids) {
    auto* job = static_cast<ObjectsJob*>(data);
    std::int32_t id = ids && ids->count > 0 ? ids->triples[0][1] : 0;
    // The id and the count have to be read before the ids are freed on the next line.
    std::int32_t count = ids ? ids->count : 0;
    TopoFreeIds(&ids);
    MemHandle h = ObjectsResultObject(job, result);
    if (!h) return job->failed ? 0 : 1;
    auto* o = static_cast<MapObject*>(h);
    const ObjectsOptions& opt = job->options;
    bool keep = false;
    if (o->kind == kObjPoint && opt.selfInt) {
        o->u.point.symbol = opt.selfIntSymbol;
        keep = true;
    } else if (o->kind == kObjRegion && !(count == 1 && id == 0) && opt.overlap) {
        o->pen = opt.overlapPen;
        o->brush = opt.overlapBrush;
        keep = true;
    } else if (o->kind == kObjRegion && count == 1 && id == 0 && opt.gap) {
        double area = ObjArea(o, &job->cs, opt.gapUnits, 0, nullptr);
        // The limit itself is excluded: with a gapArea of 10, a gap of 9.9 is kept and one of
        // exactly 10 is dropped.
        if (area < opt.gapArea) {
            o->pen = opt.gapPen;
            o->brush = opt.gapBrush;
            keep = true;
        }
    }
    if (!keep) {
        FreeMapObject(&h);
        return 1;
    }
    // Findings belong to no single source row, so they are written under row 0.
    return ObjectsWriteResult(job, 0, &h);
}

// The current object of a source row (after earlier rewrites of this run).
MemHandle RowObject(ObjectsJob* job, std::int32_t row) {
    MapObject o;
    InitMapObject(&o, kObjNone);
    // The fetched object is local and its data is freed below, so the caller gets a clone that it
    // must free. Null means that the fetch or the clone failed.
    MemHandle h = ObjectsFetchSource(job, row, &o) ? ObjClone(&o) : nullptr;
    ObjFreeData(&o);
    return h;
}

// Stores the rewritten object of a row. An object with nothing left is consumed here and its base
// row is marked for deletion instead of being written.
Flag16 ReplaceRow(ObjectsJob* job, std::int32_t row, MemHandle* object) {
    auto* o = static_cast<MapObject*>(*object);
    if (ObjIsEmpty(o)) {
        FreeMapObject(object);
        std::int32_t base = ObjectsBaseRow(job, row);
        job->deleteRows.insert(base);
        auto it = job->current.find(base);
        // The earlier object of the row is freed before its slot in job->current is filled again,
        // otherwise its handle would be lost. An empty region then stands for the row.
        if (it != job->current.end()) FreeMapObject(&it->second);
        MapObject* e = nullptr;
        NewMapObject(&job->current[base], &e, kObjRegion, 0);
        job->written = true;
        return 1;
    }
    return ObjectsWriteResult(job, row, object);
}

// Clean: an overlap goes to one of the rows that made it, a small gap to the
// neighbour that shares the longest boundary with it.
Flag16 CleanGeometry(void* data, void* result, TopoIds* ids) {
    auto* job = static_cast<ObjectsJob*>(data);
    std::vector<std::int32_t> rows;
    // Id 0 stands for no row and is dropped, so an empty list marks a gap and a filled one an
    // overlap.
    for (std::int32_t i = 0; ids && i < ids->count; ++i)
        if (ids->triples[i][1] != 0) rows.push_back(std::abs(ids->triples[i][1]));
    TopoFreeIds(&ids);
    MemHandle h = ObjectsResultObject(job, result);
    if (!h) return job->failed ? 0 : 1;
    auto* piece = static_cast<MapObject*>(h);
    const ObjectsOptions& opt = job->options;
    Flag16 ok = 1;
    if (!rows.empty() && opt.overlap && !ObjIsEmpty(piece)) {
        std::int32_t owner = 0;
        MemHandle ownerObj = nullptr;
        // The rows compete in pairs for the piece. The loser has the piece erased and is stored at
        // once, and the winner meets the next row. With rows 4, 7 and 9 of areas 5, 3 and 8 and
        // none inside another, 7 loses to 4, then 4 loses to 9, so 9 alone keeps the piece.
        for (std::int32_t r : rows) {
            MemHandle cur = RowObject(job, r);
            if (!cur) continue;
            auto* co = static_cast<MapObject*>(cur);
            // Rows are read afresh, so one that no longer touches the piece after earlier rewrites
            // takes no part.
            if (!ObjIntersects(co, piece)) {
                FreeMapObject(&cur);
                continue;
            }
            if (!owner) {
                owner = r;
                ownerObj = cur;
                continue;
            }
            auto* oo = static_cast<MapObject*>(ownerObj);
            std::int32_t loser;
            // When one object lies inside the other, the outer one gives up the piece whatever the
            // areas are, since the inner one could otherwise vanish entirely.
            if (ObjEntirelyWithin(oo, co)) {
                loser = r;
            } else if (ObjEntirelyWithin(co, oo)) {
                loser = owner;
            } else {
                double a = ObjArea(oo, &job->cs, kUnitSquareMile, 0, nullptr);
                double b = ObjArea(co, &job->cs, kUnitSquareMile, 0, nullptr);
                // The larger object keeps the piece, and on equal areas the present owner does.
                loser = b <= a ? r : owner;
            }
            // From here loserObj alone holds the losing handle and ownerObj the winning one, so
            // each is freed exactly once: the loser after the erase, the owner after the loop.
            MemHandle loserObj = loser == r ? cur : ownerObj;
            if (loser == owner) {
                owner = r;
                ownerObj = cur;
            } else {
                cur = nullptr;
            }
            MemHandle erased = ObjErase(static_cast<MapObject*>(loserObj), piece, &job->cs);
            FreeMapObject(&loserObj);
            if (!erased) {
                ok = 0;
                break;
            }
            if (!(ok = ReplaceRow(job, loser, &erased))) break;
        }
        if (ownerObj) FreeMapObject(&ownerObj);
    } else if (rows.empty() && opt.gap && ObjArea(piece, &job->cs, opt.gapUnits, 0, nullptr) < opt.gapArea) {
        std::int32_t owner = 0;
        // Starting below zero lets a neighbour that meets the gap with no measurable boundary
        // still be chosen. The comparison is strict, so equal lengths keep the earlier row: 0,
        // 12.5 and 12.5 select the second.
        double best = -1;
        // A gap carries no ids that name its neighbours, so the rows of all groups are searched.
        for (auto& g : job->groups)
            for (std::int32_t r : g) {
                MemHandle cur = RowObject(job, r);
                if (!cur) continue;
                auto* co = static_cast<MapObject*>(cur);
                // The comparison of bounds comes first and spares distant rows the full
                // intersection test.
                if (ObjBoundsOverlap(co, piece) && ObjIntersects(co, piece)) {
                    double len = 0;
                    if (MemHandle common = ObjCommonBoundary(co, piece, &job->cs)) {
                        auto* cb = static_cast<MapObject*>(common);
                        if (cb->kind == kObjPolyline || cb->kind == kObjLine)
                            len = ObjLineLength(cb, &job->cs, kUnitMetre, 0, nullptr);
                        FreeMapObject(&common);
                    }
                    if (len > best) {
                        best = len;
                        owner = r;
                    }
                }
                FreeMapObject(&cur);
            }
        // Owner 0 means that no row touches the gap. It is then left open, and that is not a
        // failure.
        if (owner) {
            MemHandle cur = RowObject(job, owner);
            MemHandle joined = cur ? ObjCombine(static_cast<MapObject*>(cur), piece, &job->cs) : nullptr;
            if (cur) FreeMapObject(&cur);
            ok = joined ? ObjectsWriteResult(job, owner, &joined) : 0;
        }
    }
    FreeMapObject(&h);
    // The flag is set here as well as returning 0, so the callers of the rule stop too.
    if (!ok) job->failed = true;
    return ok;
}

// Runs one rule with a callback and turns its outcome into the job's state. A rule that finishes
// still counts as failed if a callback set job->failed. Rule 8, the convex hull, is the exception:
// a zero return from it does not by itself fail the group.
Flag16 RunInto(ObjectsJob* job, MemHandle* session, std::int32_t topoOp, TopoCallback cb) {
    if (!TopoRunRules(session, topoOp, cb, job, 0, nullptr)) {
        if (!job->failed && topoOp != 8) job->failed = true;
        return topoOp == 8 ? 1 : 0;
    }
    return job->failed ? 0 : 1;
}

// A union of mixed classes: each class unioned on its own, the results
// gathered into one collection.
Flag16 UnionByClass(ObjectsJob* job, const std::vector<std::int32_t>& rows) {
    // One slot for each of the classes 1 to 3, at index class minus 1, holds the running union of
    // that class. The rows are fetched again here, because the result is built from the objects
    // and not from the session.
    MemHandle classes[3] = {nullptr, nullptr, nullptr};
    Flag16 ok = 1;
    std::int32_t firstRow = rows.empty() ? 0 : rows[0];
    auto addPart = [&](const MapObject* part) {
        int cls = ObjClassOf(part);
        // A class without a slot is passed over and counts as success.
        if (cls < 1 || cls > 3) return true;
        MemHandle& slot = classes[cls - 1];
        if (!slot) {
            slot = ObjClone(part);
            return slot != nullptr;
        }
        MemHandle u = ObjCombine(static_cast<MapObject*>(slot), part, &job->cs);
        if (!u) return false;
        // The old union is released only once the new one exists, so a failed combine leaves the
        // slot valid for the cleanup below.
        FreeMapObject(&slot);
        slot = u;
        return true;
    };
    for (std::int32_t r : rows) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        if (ObjectsFetchSource(job, r, &o)) {
            if (o.kind == kObjCollection) {
                // A collection is taken apart, so that its regions, polylines and multipoints join
                // the unions of their own classes.
                for (ObjectKind k : {kObjRegion, kObjPolyline, kObjMultipoint})
                    if (const MapObject* part = ObjCollPart(&o, k))
                        if (!ObjIsEmpty(part) && !addPart(part)) ok = 0;
            } else if (!addPart(&o)) {
                ok = 0;
            }
        }
        ObjFreeData(&o);
        if (!ok) break;
    }
    MemHandle coll = nullptr;
    MapObject* c = nullptr;
    if (ok) ok = NewMapObject(&coll, &c, kObjCollection, 0);
    for (MemHandle& h : classes) {
        // Each class object is freed after the attempt to add it, and also when an earlier step
        // failed, so no slot outlives this loop.
        if (ok && h) ok = ObjCollAddObject(c, static_cast<MapObject*>(h), 0);
        if (h) FreeMapObject(&h);
    }
    if (!ok) {
        if (coll) FreeMapObject(&coll);
        ReportError(kSevError, kMsgObjectOperationFailed, "Combine");
        job->failed = true;
        return 0;
    }
    ObjRecalc(c, 1);
    job->collectionMode = false;
    return ObjectsWriteResult(job, firstRow, &coll);
}

// Finishes a group: runs what its operation still needs, then clears the session and the group
// state, even after a failure. Without that reset the next group would not see its first row as
// number 1 and would inherit the class and mode of this one.
Flag16 GroupEnd(ObjectsJob* job, const std::vector<std::int32_t>& rows) {
    Flag16 ok = 1;
    if (job->op == kObjOpExplode || job->op == kObjOpPline || job->op == kObjOpOffset) {
        // Written row by row.
    } else if (job->op == kObjOpMerge) {
        if (job->accumulator) ok = ObjectsWriteResult(job, rows.empty() ? 0 : rows[0], &job->accumulator);
    } else if (job->groupCount > 0) {
        if (job->op == kObjOpUnion && job->collectionMode) {
            ok = UnionByClass(job, rows);
        } else if (job->op == kObjOpCheck) {
            // Overlaps and gaps come out of the same rule, so it runs if either is wanted, and
            // CheckGeometry sorts them. Self-intersections need two further rules, each run only
            // if the one before it succeeded.
            if (job->options.overlap || job->options.gap) ok = RunInto(job, &job->session, 15, CheckGeometry);
            if (ok && job->options.selfInt) ok = RunInto(job, &job->session, 14, CheckGeometry);
            if (ok && job->options.selfInt) ok = RunInto(job, &job->session, 13, CheckGeometry);
        } else if (job->op == kObjOpClean) {
            ok = RunInto(job, &job->session, 15, CleanGeometry);
        } else if (job->op == kObjOpBuffer && job->groupColumn != kGroupRowId) {
            // Buffers first, then their union.
            MemHandle second = nullptr;
            // The buffers are made into a second, temporary session, and the union rule then runs
            // on that one. With one group per row there is nothing to unite, so that case takes
            // the plain branch below.
            ok = TopoRunTemp(&job->session, 2, &second);
            if (ok && TopoGeometryCount(&second) > 0) ok = RunInto(job, &second, 0, WriteGeometry);
            if (second) TopoSessionClose(&second);
            if (!ok) job->failed = true;
        } else {
            ok = RunInto(job, &job->session, TopoOpOf(job->op), WriteGeometry);
        }
    }
    TopoClearGeometries(&job->session);
    DataReset(job->data);
    job->groupCount = 0;
    job->collectionMode = false;
    job->groupClass = 0;
    if (!ok) job->failed = true;
    return ok;
}

// The callback receives a single user pointer, so the row number comes from job->lastRow, which
// ExplodeRow sets before the walk.
Flag16 WritePart(MemHandle* part, void* user) {
    auto* job = static_cast<ObjectsJob*>(user);
    return ObjectsWriteResult(job, job->lastRow, part);
}

Flag16 ExplodeRow(ObjectsJob* job, std::int32_t row, const MapObject* o) {
    job->lastRow = row;
    // In this mode a collection is split into at most three objects, one per class, and empty
    // parts are left out. Multipart regions or polylines inside it stay whole.
    if (job->explodeCollection) {
        if (o->kind == kObjCollection) {
            for (ObjectKind k : {kObjMultipoint, kObjPolyline, kObjRegion}) {
                const MapObject* part = ObjCollPart(o, k);
                if (!part || ObjIsEmpty(part)) continue;
                MemHandle h = ObjClone(part);
                if (!h || !ObjectsWriteResult(job, row, &h)) return 0;
            }
            return 1;
        }
        // An object that is no collection needs no change within its own table: its row is taken
        // off the delete list and nothing is written. For another table it has to be copied.
        if (job->sameTable) {
            job->deleteRows.erase(ObjectsBaseRow(job, row));
            return 1;
        }
        MemHandle h = ObjClone(o);
        return h && ObjectsWriteResult(job, row, &h);
    }
    // Set before the walk, so the area of the whole is known while its parts are written. Objects
    // that are not areas get 0.
    job->wholeArea = IsAreaClass(o) ? ObjArea(o, &job->cs, kUnitSquareMile, 0, nullptr) : 0;
    return ForEachObjectPart(o, job->explodeAll, WritePart, job);
}

// Splits a polyline of one section at plineNode. The node belongs to both halves, so they still
// meet: with 5 nodes and node 2, the results hold nodes 0 to 2 and 2 to 4.
Flag16 PlineRow(ObjectsJob* job, std::int32_t row, const MapObject* o) {
    if (o->kind != kObjPolyline) return Stop(kMsgPlineNotPolyline);
    if (ObjSectionCount(o) != 1) return Stop(kMsgPlineSections);
    std::int32_t n = ObjSections(o)[0].nodeCount, v = job->plineNode;
    // The end nodes have their own message and are tested before the range: of 5 nodes, 0 and 4
    // are refused as ends, -1 and 5 as out of range.
    if (v == 0 || v == n - 1) return Stop(kMsgPlineEndNode);
    if (v < 0 || v >= n) return Stop(kMsgPlineNodeRange);
    MemHandle a = ObjExtractNodes(o, 0, 0, v, 0);
    MemHandle b = ObjExtractNodes(o, 0, v, n - 1, 0);
    if (!a || !b) {
        if (a) FreeMapObject(&a);
        if (b) FreeMapObject(&b);
        return Stop(kMsgNoMemoryForOperation);
    }
    return ObjectsWriteResult(job, row, &a) && ObjectsWriteResult(job, row, &b);
}

// Collects the regions of a group into job->accumulator, which GroupEnd writes. The first region
// is simply cloned, and each later one replaces the accumulator with a merged object.
Flag16 MergeRow(ObjectsJob* job, const MapObject* o) {
    if (!job->accumulator) {
        job->accumulator = ObjClone(o);
        return job->accumulator != nullptr;
    }
    auto* acc = static_cast<MapObject*>(job->accumulator);
    if (acc->kind != kObjRegion) return Stop(kMsgMergeNeedsRegions);
    MemHandle merged = ObjRegionMerge(acc, o);
    if (!merged) return 0;
    // The old accumulator is freed after the merge has succeeded, because it is an input of that
    // merge.
    FreeMapObject(&job->accumulator);
    job->accumulator = merged;
    return 1;
}

// Returns 0 to stop the job, 1 when the object was added and 2 when the session refused it.
// TakeObject treats 2 as a warning and goes on with the next row.
Flag16 AddToSession(ObjectsJob* job, std::int32_t row, const MapObject* o) {
    std::int32_t id = row;
    TopoBufferSettings b{};
    const TopoBufferSettings* bp = nullptr;
    if (job->op == kObjOpBuffer && job->buffer) {
        ValueCell v{};
        double w = 0;
        // The width is evaluated for each row, so it can differ from object to object. The steps
        // are chained, and a missing expression, a failed evaluation or a value that is no number
        // all end in the same error.
        bool ok = job->buffer->width && StoredExprEvaluate(job->buffer->width, &v) && ValueToDouble(&v, &w);
        FreeValue(&v);
        // A width of 0 is accepted for areas alone, as other objects have no interior that would
        // remain.
        if (!ok || (w == 0 && !IsAreaClass(o))) return Stop(kMsgBufferWidthInvalid);
        b.distance = w;
        b.resolution = job->buffer->resolution;
        b.units = job->buffer->units;
        b.method = job->buffer->type == 1 ? 1 : 0;
        bp = &b;
    }
    if (job->op == kObjOpCheck || job->op == kObjOpClean) {
        // Each part of a row is its own input, under the row's id.
        if (ObjClassOf(o) == 3 && o->kind == kObjRegion && ObjSectionCount(o) > 1) {
            job->partCount = 0;
            struct Ctx {
                ObjectsJob* job;
                std::int32_t row;
                bool ok;
            } ctx{job, row, true};
            // The callback returns 1 even after a failed add, so the walk reaches the remaining
            // parts and frees them. ctx.ok remembers the failure and stops further adds.
            ForEachObjectPart(
                o, 0,
                [](MemHandle* part, void* user) -> Flag16 {
                    auto* c = static_cast<Ctx*>(user);
                    c->ok = c->ok && TopoAddObject(&c->job->session, static_cast<MapObject*>(*part), 0, 1,
                                                   c->row, 0, c->job->op != kObjOpCheck, nullptr);
                    FreeMapObject(part);
                    return 1;
                },
                &ctx);
            return ctx.ok ? 1 : 2;
        }
    }
    return TopoAddObject(&job->session, o, 0, 1, id, 0, job->op != kObjOpCheck, bp) ? 1 : 2;
}

Flag16 TakeObject(ObjectsJob* job, std::int32_t row, MapObject& o);

// One source row; 0 stops the job.
Flag16 TakeRow(ObjectsJob* job, std::int32_t row) {
    MapObject o;
    InitMapObject(&o, kObjNone);
    // A row whose object cannot be fetched is passed over without being counted, and the job
    // continues.
    if (!ObjectsFetchSource(job, row, &o)) {
        ObjFreeData(&o);
        return 1;
    }
    // TakeObject frees the data of o on each of its paths, so it must not be freed again here.
    return TakeObject(job, row, o);
}

// The given row of the target comes before the source rows and takes part
// in the result it receives; its object is brought into the run's system.
// It goes into the session without a source row (id 0).
Flag16 TakeGivenRow(ObjectsJob* job) {
    TableRec* t = job->target;
    SearchCursor c{};
    MapObject o;
    InitMapObject(&o, kObjNone);
    std::int16_t end = 0;
    // The steps depend on each other and stop at the first failure. The object's row is looked up
    // separately, since TableObjectRowOf translates the table row for the cursor.
    bool have = SearchCursorOpen(&c, t) && FetchRow(t, kFetchRow, job->givenRow, nullptr, nullptr, &end) &&
                !end && SearchCursorFetch(&c, TableObjectRowOf(t, job->givenRow), 1, &o, nullptr);
    SearchCursorClose(&c);
    // A missing or empty object is no error: the result is then made from the source rows alone.
    if (!have || ObjIsEmpty(&o)) {
        ObjFreeData(&o);
        return 1;
    }
    if (!job->sameTable) {
        MemHandle moved = ObjectsTransformCopy(&o, &job->targetBase->mapPart.coordsys, &job->cs);
        ObjFreeData(&o);
        if (!moved) return Stop(kMsgNoMemoryForOperation);
        // The data of o has just been freed, so it is initialised again before the converted copy
        // goes in.
        InitMapObject(&o, kObjNone);
        Flag16 copied = ObjCopy(static_cast<MapObject*>(moved), &o);
        FreeMapObject(&moved);
        if (!copied) return Stop(kMsgNoMemoryForOperation);
    }
    return TakeObject(job, 0, o);
}

// Feeds one row's object (owned by the call) to the operation.
Flag16 TakeObject(ObjectsJob* job, std::int32_t row, MapObject& o) {
    // Counted before the check, because CheckInput recognises the first object of a group by a
    // count of 1.
    ++job->groupCount;
    int in = CheckInput(job, &o);
    if (in == kInputStop) {
        ObjFreeData(&o);
        return 0;
    }
    if (in == kInputSkip) {
        --job->groupCount;
        ObjFreeData(&o);
        return 1;
    }
    // Runs after the check, so refused and skipped objects add nothing to the aggregates. The flag
    // tells whether this is the first row of the group.
    DataAggregateRow(job->data, job->groupCount == 1);
    Flag16 ok = 1;
    switch (job->op) {
        case kObjOpPline:
            ok = PlineRow(job, row, &o);
            break;
        case kObjOpMerge:
            ok = MergeRow(job, &o);
            break;
        case kObjOpOffset: {
            MemHandle h = ObjClone(&o);
            ok = h != nullptr;
            if (ok) {
                ObjMoveBy(static_cast<MapObject*>(h), job->displacement.x, job->displacement.y);
                ok = ObjectsWriteResult(job, row, &h);
            }
            // Each row is a result of its own here, so the aggregates and the count start over
            // with the next one. Explode does the same.
            DataReset(job->data);
            job->groupCount = 0;
            break;
        }
        case kObjOpExplode:
            ok = ExplodeRow(job, row, &o);
            DataReset(job->data);
            job->groupCount = 0;
            break;
        default: {
            Flag16 added = AddToSession(job, row, &o);
            if (added == 0) {
                ok = 0;
            } else if (added == 2) {
                if (!job->failed) ReportError(1, kMsgTopoInvalidPart);
            } else if (job->op == kObjOpUnion && !job->collectionMode && TopoCheckGeometries(&job->session)) {
                // A full session is combined into a partial result first.
                MemHandle second = nullptr;
                if (TopoRunTemp(&job->session, 0, &second)) {
                    TopoSessionClose(&job->session);
                    job->session = second;
                } else if (second) {
                    TopoSessionClose(&second);
                }
            }
            break;
        }
    }
    ObjFreeData(&o);
    return ok;
}

// These operations do their work row by row, so they can pause between two rows once their time is
// used up.
bool Sliced(std::int32_t op) {
    return op == kObjOpPline || op == kObjOpMerge || op == kObjOpOffset || op == kObjOpExplode;
}

}  // namespace

// Returns 0 with task->done set when the job has finished or failed, and 1 when it pauses or is
// cancelled. The position lives in the job, so a further call carries on with the next row.
Flag16 RunObjectsStatement(ProgressTask* task) {
    auto* job = static_cast<ObjectsJob*>(task->data);
    auto start = std::chrono::steady_clock::now();
    while (job->groupIndex < job->groups.size()) {
        const std::vector<std::int32_t>& g = job->groups[job->groupIndex];
        // Marked as taken before the call, so the given row is used once, at the start of the
        // first group processed, and not again after a pause.
        if (job->givenRow && !job->givenTaken) {
            job->givenTaken = true;
            if (!TakeGivenRow(job) || job->failed) {
                job->failed = true;
                task->done = 1;
                return 0;
            }
        }
        if (job->rowIndex < g.size()) {
            // The index moves on before the row is processed, so a return further down does not
            // repeat the row.
            std::int32_t row = g[job->rowIndex++];
            if (!TakeRow(job, row) || job->failed) {
                job->failed = true;
                task->done = 1;
                return 0;
            }
            ProgressTaskAddDone(task, 1, job->stepsPerRow);
            if (ProgressTaskCancelled(task)) return 1;
            // The clock starts anew with each call and is read after a row is done, so each call
            // makes progress even if one row takes longer than 2000 ms.
            if (Sliced(job->op) && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(2000))
                return 1;
            continue;
        }
        // Reached when the rows of the group are used up, and at once for a group without rows.
        // The group index advances only after success, and rowIndex goes back to 0 with it.
        if (!GroupEnd(job, g)) {
            job->failed = true;
            task->done = 1;
            return 0;
        }
        ++job->groupIndex;
        job->rowIndex = 0;
        if (ProgressTaskCancelled(task)) return 1;
    }
    task->done = 1;
    return 0;
}
