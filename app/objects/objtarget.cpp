// Objects Split, Erase, Intersect and Overlay: the editing target's objects
// cut by the objects of a cutter table; and the first phase of Objects
// Clean, which puts into every object of a table the nodes where the others
// cross it. Like the engine, a run writes nothing until it has ended well.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "coordsys/measure.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "geometry/idset.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/spatial.h"
#include "objects/objjob.h"
#include "objects/objops.h"
#include "res/msgids.h"
#include "tables/edittarget.h"
#include "tables/opentables.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "toposession/topology.h"

namespace {

// Picks the rule number that CutterRun hands to TopoRunRules. Whatever is not split, erase or
// intersect falls to 6, the same number CleanNodes passes directly.
std::int32_t TopoOp(std::int32_t op) {
    switch (op) {
        case kObjOpSplit:
            return 3;
        case kObjOpErase:
            return 4;
        case kObjOpIntersect:
            return 5;
        default:
            return 6;  // overlay, clean
    }
}

// True for the operations that put a result back into the row it came from. The others write their
// pieces as new rows, and the rows that were cut go into deleteRows.
bool InPlace(std::int32_t op) {
    return op == kObjOpOverlay || op == kObjOpClean;
}

// State handed through TopoRunRules to PieceResult. It points at the job of ObjectsTargetRun, and
// its clones must stay alive until the rules have ended, because QueuePiece reads style, centroid
// and area from them.
struct TargetRun {
    ObjectsJob* job;
    std::int32_t op;
    std::vector<std::int32_t> rows;  // target rows taken
    std::vector<MemHandle> objects;  // their objects, by position in rows
};

// The object a row had before this run.
const MapObject* Original(TargetRun* t, std::int32_t row) {
    // Found by row number, not by index: rows without an object are not taken, so the two differ.
    // With rows {4, 9}, row 9 is at position 1.
    for (std::size_t i = 0; i < t->rows.size(); ++i)
        if (t->rows[i] == row) return static_cast<MapObject*>(t->objects[i]);
    return nullptr;
}

// The values of a new piece's row: the target row's own columns, then the
// Data items (proportions by the piece's share of the object cut).
void PieceValues(TargetRun* t, std::int32_t row, const MapObject* piece, const MapObject* whole,
                 std::vector<std::pair<std::int32_t, ValueCell>>* out) {
    ObjectsJob* job = t->job;
    // Makes the target row current first; the column values read below and the aggregation of the
    // Data items both depend on it.
    FetchRow(job->target, kFetchRow, row, nullptr, nullptr, nullptr);
    BaseTableRec* base = job->targetBase;
    for (int c = 0; base && c < base->columnCount; ++c) {
        bool named = false;
        // A column that a Data item fills is left out here, so that it does not get a second value
        // from ObjectsCaptureValues.
        for (DataItem* d = job->data; d; d = d->next) named = named || d->column == c;
        if (named) continue;
        const ValueCell* v = BaseColumnValue(base, c);
        if (!v) continue;
        ValueCell copy{};
        if (CopyValue(&copy, v)) out->emplace_back(c, copy);
    }
    if (!job->data) return;
    // The aggregates are cleared and fed this one row, as a group of one, so nothing from the
    // piece before it leaks into the values.
    DataReset(job->data);
    DataAggregateRow(job->data, 1);
    job->groupCount = 1;
    // The share stays 1 for objects that have no area to divide, and also when the whole measures
    // 0, which keeps the division below defined.
    double share = 1;
    if (whole && ObjClassOf(whole) == 3) {
        double all = ObjArea(whole, &job->cs, kUnitSquareMile, 0, nullptr);
        // A piece of 2 square miles cut from an object of 8 gives a share of 0.25. An untouched
        // object is queued as its own clone and so gets 1.
        if (all != 0) share = ObjArea(piece, &job->cs, kUnitSquareMile, 0, nullptr) / all;
    }
    ObjectsCaptureValues(job, share, out);
}

// Turns one finished object into a pending write. It takes the handle over and nulls the caller's,
// so the caller must not free or use it afterwards. Nothing reaches the table here;
// ObjectsTargetRun applies the queue at the end.
Flag16 QueuePiece(TargetRun* t, std::int32_t row, MemHandle* piece, bool copyStyle) {
    ObjectsJob* job = t->job;
    auto* o = static_cast<MapObject*>(*piece);
    const MapObject* whole = Original(t, row);
    // Results built by the topology session get their look from the object they were cut from.
    // Clones of untouched objects come with copyStyle false, since they carry it already.
    if (copyStyle && whole) {
        ObjCopyStyle(o, whole);
        std::int16_t smooth = 0;
        if (GetObjectAttribute(whole, kAttrPolySmooth, &smooth))
            SetObjectAttribute(o, kAttrPolySmooth, &smooth);
        IntPoint c;
        // The centroid is carried over only from region to region; other kinds keep what they
        // have.
        if (whole->kind == kObjRegion && o->kind == kObjRegion && ObjGetCentroid(whole, &c))
            ObjSetCentroid(o, &c, 1);
    }
    PendingWrite w{};
    w.select = true;
    if (InPlace(t->op)) {
        w.row = row;
        // CutterRun marks each target row for deletion before the rules run. A row that gets its
        // result in place must leave that set again, or it would be both rewritten and deleted.
        job->deleteRows.erase(ObjectsBaseRow(job, row));
    } else {
        // New rows start without values, so they are collected now, while the row and its original
        // object are at hand.
        PieceValues(t, row, o, whole, &w.values);
    }
    w.object = *piece;
    *piece = nullptr;
    job->written = true;
    job->writes.push_back(std::move(w));
    return 1;
}

// Called by TopoRunRules for each result. The id read here is the row number given to
// TopoAddObject, which is how a piece finds its way back to its target row. Results with nothing
// to write return 1; 0 is returned when the job has failed.
Flag16 PieceResult(void* data, void* result, TopoIds* ids) {
    auto* t = static_cast<TargetRun*>(data);
    std::int32_t role = 0, id = 0;
    std::int16_t secondary = 0;
    // The ids are read before the list is freed; role, id and secondary are plain copies and stay
    // valid after that.
    bool have = TopoNextResultId(&ids, &role, &id, &secondary) != 0;
    TopoFreeIds(&ids);
    MemHandle h = ObjectsResultObject(t->job, result);
    if (!h) return t->job->failed ? 0 : 1;
    if (!have || id == 0) {
        ReportError(1, kMsgTopoInvalidPart);
        FreeMapObject(&h);
        return 1;
    }
    // An empty object is dropped without a message, so no row is written for it.
    if (ObjIsEmpty(static_cast<MapObject*>(h))) {
        FreeMapObject(&h);
        return 1;
    }
    // The sign of the id is dropped because the rows in TargetRun are positive numbers.
    return QueuePiece(t, std::abs(id), &h, true);
}

// Overlay and clean take simple shapes only. The cutting operations also take points, multipoints
// and collections.
bool TargetAccepts(std::int32_t op, const MapObject* o) {
    if (op == kObjOpOverlay || op == kObjOpClean) return ObjIsSimpleShape(o);
    return ObjIsSimpleShape(o) || o->kind == kObjPoint || o->kind == kObjMultipoint ||
           o->kind == kObjCollection;
}

// Clean's first phase: each object against all the others that meet it.
Flag16 CleanNodes(TargetRun* t) {
    // Each object gets a session of its own, with itself as the primary and its neighbours as
    // secondaries. The neighbours are the clones taken at the start, not results already queued,
    // so the order of the rows does not change what an object is crossed with.
    ObjectsJob* job = t->job;
    for (std::size_t i = 0; i < t->rows.size() && !job->failed; ++i) {
        auto* o = static_cast<MapObject*>(t->objects[i]);
        MemHandle session = nullptr;
        if (!TopoSessionOpen(&session, 1, 1, &job->cs, static_cast<std::int32_t>(t->rows.size()) + 1))
            return 0;
        bool ok = TopoAddObject(&session, o, 0, 1, t->rows[i], 0, 1, nullptr) != 0;
        for (std::size_t k = 0; ok && k < t->rows.size(); ++k) {
            if (k == i) continue;
            auto* other = static_cast<MapObject*>(t->objects[k]);
            // A cheap test on bounds that keeps distant objects out of the session. It can let
            // through objects that do not really touch.
            if (!ObjBoundsOverlap(o, other)) continue;
            ok = TopoAddObject(&session, other, 1, 2, t->rows[k], 0, 0, nullptr) != 0;
        }
        // With no neighbour in the session the rules are not run, and the object gets no pending
        // write.
        if (ok && TopoSecondaryCount(&session) > 0)
            ok = TopoRunRules(&session, 6, PieceResult, t, 0, nullptr) != 0;
        TopoSessionClose(&session);
        if (!ok) {
            job->failed = true;
            return 0;
        }
        ProgressTaskAddDone(&job->task, 1, 1);
        if (ProgressTaskCancelled(&job->task)) return 0;
    }
    return 1;
}

// Loads all cutters as secondaries first, because their joint bounds decide which target objects
// need cutting. Then the targets are sorted into touched and untouched, and the rules run once
// over the whole session.
Flag16 CutterRun(TargetRun* t, TableRec* cutters) {
    ObjectsJob* job = t->job;
    BaseTableRec* cutterBase = TableObjectBase(cutters);
    if (!cutterBase || cutterBase->mapPart.storageKind == 0) {
        ReportError(kSevError, kMsgCannotMap, cutters->alias);
        return 0;
    }
    if (!TopoSessionOpen(&job->session, 1, t->op == kObjOpOverlay ? 1 : 0, &job->cs,
                         TableRowCount(cutters) + static_cast<std::int32_t>(t->rows.size()))) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    TopoSetCallback(&job->session, &job->task, std::max<std::int32_t>(1, job->rowCount), 1);
    SearchCursor c;
    if (!SearchCursorOpen(&c, cutters)) {
        SearchCursorClose(&c);
        return 0;
    }
    bool ok = true;
    std::int32_t n = TableRowCount(cutters);
    for (std::int32_t r = 1; ok && r <= n; ++r) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        std::int16_t end = 0;
        // Cutter rows that cannot be fetched or have no object are passed over; a cutter of the
        // wrong kind ends the run.
        if (FetchRow(cutters, kFetchRow, r, nullptr, nullptr, &end) && !end &&
            SearchCursorFetch(&c, TableObjectRowOf(cutters, r), 1, &o, nullptr)) {
            if (!ObjIsSimpleShape(&o)) {
                ReportError(kSevError, kMsgCutterNotShape);
                ok = false;
            } else if (t->op != kObjOpOverlay && ObjClassOf(&o) != 3) {
                ReportError(kSevError, kMsgCutterNotRegion);
                ok = false;
            } else {
                // Cutters are brought into the job's coordinate system, the one the target objects
                // are in, since the session compares coordinates directly. A failed conversion
                // counts as an error, not as a cutter to skip.
                MemHandle moved = ObjectsTransformCopy(&o, &cutterBase->mapPart.coordsys, &job->cs);
                ok = moved &&
                     TopoAddObject(&job->session, static_cast<MapObject*>(moved), 1, 2, r, 0, 0, nullptr);
                if (moved) FreeMapObject(&moved);
            }
        }
        ObjFreeData(&o);
    }
    SearchCursorClose(&c);
    if (!ok) return 0;
    IntRect cutBounds{};
    bool haveCutters = TopoSecondaryCount(&job->session) > 0;
    // One rectangle around all the cutters together. A target lying between two distant cutters
    // therefore still goes into the session, though neither touches it.
    if (haveCutters) cutBounds = static_cast<TopoSession*>(job->session)->secondary.bounds;
    for (std::size_t i = 0; i < t->rows.size(); ++i) {
        auto* o = static_cast<MapObject*>(t->objects[i]);
        std::int32_t row = t->rows[i];
        // Every target row starts out marked for deletion, and the branches below take back what
        // must stay. Say row 4 overlaps the cutters and row 9 does not: row 4 goes into the
        // session, while row 9 is cloned for split and erase, unmarked for overlay, and simply
        // left marked for intersect.
        job->deleteRows.insert(ObjectsBaseRow(job, row));
        if (haveCutters && RectsOverlap(&o->bounds, &cutBounds)) {
            if (!TopoAddObject(&job->session, o, 0, 1, row, 0, 0, nullptr)) {
                ReportError(1, kMsgTopoInvalidPart);
            }
            continue;
        }
        // Untouched: written again as it is (intersect drops it; overlay leaves it).
        if (t->op == kObjOpOverlay) {
            job->deleteRows.erase(ObjectsBaseRow(job, row));
        } else if (t->op != kObjOpIntersect) {
            MemHandle copy = ObjClone(o);
            if (!copy || !QueuePiece(t, row, &copy, false)) return 0;
        }
    }
    // The rules need objects on both sides. Without them the queued clones and the delete set
    // already hold the whole outcome.
    if (TopoPrimaryCount(&job->session) > 0 && haveCutters) {
        if (!TopoRunRules(&job->session, TopoOp(t->op), PieceResult, t, 0, nullptr) || job->failed) {
            job->failed = true;
            return 0;
        }
    }
    return 1;
}

}  // namespace

// Null when no editing target is set; ObjectsTargetRun and ObjectsCreateCutter both answer a null
// target with a message.
TableRec* ObjectsTargetTable() {
    return TargetIsSet() ? TargetOwnerTable() : nullptr;
}

// Adds the target's ids to the caller's set. On a failed add it returns 0 and leaves the ids added
// so far in the set, which the caller still owns.
Flag16 ObjectsTargetRows(IdSet* rows) {
    const IdSet* ids = TargetObjectList();
    if (!ids || !rows) return 0;
    IdSetIter it{};
    // The 1 starts the iteration and the 0 continues it; an id of 0 or less ends it.
    for (std::int32_t id = IdSetNext(ids, 1, &it); id > 0; id = IdSetNext(ids, 0, &it))
        if (!IdSetAdd(rows, id)) return 0;
    return 1;
}

void ObjectsTargetClear(TableRec* table) {
    if (table) TargetClearForTable(BaseTableOf(table));
}

// Clones the target objects, lets CleanNodes or CutterRun queue the writes, and applies them only
// if everything succeeded. Any failure or cancellation before that leaves the queue unapplied.
Flag16 ObjectsTargetRun(TableRec* cutters, TableRec* target, DataItem* data, std::int32_t op) {
    if (!cutters || !target) {
        ReportError(kSevError, kMsgNoEditingTarget);
        return 0;
    }
    ObjectsJob job;
    job.op = op;
    job.source = target;
    job.target = target;
    job.separate = true;
    job.data = data;
    job.useDeleteSet = true;
    if (!ObjectsOpenTables(&job)) return 0;
    TargetRun t{&job, op, {}, {}};
    IdSet rows = nullptr;
    bool ok = IdSetCreate(&rows) != 0;
    // Clean works on all rows of the table, 1 to n, whatever the editing target holds; the other
    // operations take the editing target's rows.
    if (ok && op == kObjOpClean) {
        std::int32_t n = TableRowCount(target);
        if (n > 0) ok = IdSetAddRange(&rows, 1, n);
    } else if (ok && !ObjectsTargetRows(&rows)) {
        ReportError(kSevError, kMsgNoEditingTarget);
        ok = false;
    }
    IdSetIter it{};
    for (std::int32_t r = ok ? IdSetNext(&rows, 1, &it) : 0; ok && r > 0; r = IdSetNext(&rows, 0, &it)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        if (ObjectsFetchSource(&job, r, &o)) {
            if (!TargetAccepts(op, &o)) {
                ReportError(kSevError, kMsgTargetKindRefused);
                ok = false;
            } else {
                // Rows and objects are pushed as a pair, since position is what links them. The
                // object is cloned because the fetched one is freed at the end of each pass.
                t.rows.push_back(r);
                t.objects.push_back(ObjClone(&o));
            }
        }
        ObjFreeData(&o);
    }
    if (rows) FreeHandle(&rows);
    // Must be set before the run starts: the progress task and the session callback in CutterRun
    // take their totals from it.
    job.rowCount = static_cast<std::int32_t>(t.rows.size());
    if (ok) {
        ProgressTaskInit(&job.task, &job,
                         LoadResString(op == kObjOpClean ? kMsgProgressCleanOverlay : kMsgProgressObjects), 0,
                         std::max<std::int32_t>(1, job.rowCount));
        ok = op == kObjOpClean ? CleanNodes(&t) : CutterRun(&t, cutters);
        if (ok && ProgressTaskCancelled(&job.task)) {
            ReportError(kSevError, kMsgOperationCancelled);
            ok = false;
        }
    }
    // The originals are released only now that the rules have ended. Queued pieces have their own
    // handles in job.writes and are not affected.
    for (MemHandle& h : t.objects)
        if (h) FreeMapObject(&h);
    if (ok && op == kObjOpClean) {
        // Nothing is deleted by the node overlay; rows keep their objects.
        job.deleteRows.clear();
    }
    if (ok && !job.failed) {
        // A clean that found no crossings is a success with nothing to apply.
        if (op == kObjOpClean && job.writes.empty()) {
            ObjectsCloseTables(&job);
            return 1;
        }
        ok = ObjectsApplyWrites(&job);
        // The editing target is cleared only after the writes went through, so a failed run leaves
        // it set for another try. Clean did not use it and leaves it alone.
        if (ok && op != kObjOpClean) ObjectsTargetClear(target);
    } else {
        ok = false;
    }
    ObjectsCloseTables(&job);
    return ok;
}

// Builds a cutter object from a table of lines and adds it to the target table: join the lines,
// find the rectangle of the target objects they meet, then let LineSplit make the cutter from
// both.
Flag16 ObjectsCreateCutter(TableRec* lines, TableRec* target) {
    if (!lines || !target) {
        ReportError(kSevError, kMsgNoEditingTarget);
        return 0;
    }
    ObjectsJob job;
    job.op = 0;
    job.source = lines;
    job.target = target;
    job.separate = true;
    if (!ObjectsOpenTables(&job)) return 0;
    BaseTableRec* targetBase = TableObjectBase(target);
    // The lines, joined into one cutting line (in the lines' system).
    if (!TopoSessionOpen(&job.session, 1, 0, &job.cs, TableRowCount(lines) + 2)) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    std::int32_t n = TableRowCount(lines);
    for (std::int32_t r = 1; r <= n; ++r) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        bool have = ObjectsFetchSource(&job, r, &o) != 0;
        // A row without an object is fine and is skipped; an object of any other class than lines
        // stops the work.
        bool ok = !have || ObjClassOf(&o) == 2;
        if (have && ok) ok = TopoAddObject(&job.session, &o, 0, 1, r, 0, 1, nullptr) != 0;
        ObjFreeData(&o);
        if (!ok) {
            ReportError(kSevError, kMsgCutterLinesOnly);
            return 0;
        }
    }
    MemHandle line = nullptr;
    if (TopoPrimaryCount(&job.session) == 0 || !TopoRunToObject(&job.session, 20, &line, 0) || !line) {
        if (line) FreeMapObject(&line);
        ReportError(kSevError, kMsgCutterUnionFailed);
        return 0;
    }
    // The rectangle of the target objects that the line meets.
    IdSet rows = nullptr;
    IntRect rect;
    RectSetEmpty(&rect);
    bool any = false;
    if (IdSetCreate(&rows) && ObjectsTargetRows(&rows)) {
        SearchCursor c;
        if (SearchCursorOpen(&c, target)) {
            IdSetIter it{};
            for (std::int32_t r = IdSetNext(&rows, 1, &it); r > 0; r = IdSetNext(&rows, 0, &it)) {
                MapObject o;
                InitMapObject(&o, kObjNone);
                if (SearchCursorFetch(&c, TableObjectRowOf(target, r), 1, &o, nullptr)) {
                    // The line is in the lines' system, so each target object is converted to it
                    // before the two are compared.
                    MemHandle moved = ObjectsTransformCopy(&o, &targetBase->mapPart.coordsys, &job.cs);
                    if (moved) {
                        // The test uses the object's bounding rectangle, not its shape, so an
                        // object counts as met when the line passes through a corner of its box.
                        MapObject box;
                        InitMapObject(&box, kObjRect);
                        box.bounds = static_cast<MapObject*>(moved)->bounds;
                        if (ObjIntersects(&box, static_cast<MapObject*>(line))) {
                            // The first box is taken as it is and later ones widen it: x from 0 to
                            // 10 and then from 30 to 40 gives 0 to 40.
                            if (!any)
                                rect = box.bounds;
                            else
                                RectUnion(&rect, &box.bounds);
                            any = true;
                        }
                        FreeMapObject(&moved);
                    }
                }
                ObjFreeData(&o);
            }
        }
        SearchCursorClose(&c);
    }
    if (rows) FreeHandle(&rows);
    // With no object met there is no rectangle to split, so the line is freed and the work ends
    // before LineSplit.
    if (!any) {
        FreeMapObject(&line);
        ReportError(kSevError, kMsgNothingWritten);
        return 0;
    }
    MemHandle cutter = nullptr;
    bool ok = LineSplit(static_cast<MapObject*>(line), &rect, &job.cs, &cutter) && cutter;
    FreeMapObject(&line);
    if (!ok) {
        if (cutter) FreeMapObject(&cutter);
        ReportError(kSevError, kMsgCutterUnionFailed);
        return 0;
    }
    // The cutter's handle passes to the pending write, which is applied like those of the other
    // operations and leaves the new object selected.
    PendingWrite w{};
    w.object = cutter;
    w.select = true;
    job.written = true;
    job.writes.push_back(std::move(w));
    ok = ObjectsApplyWrites(&job);
    ObjectsCloseTables(&job);
    return ok;
}
