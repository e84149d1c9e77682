// The Objects engine's set-up, its entries and the writing of results.
// Results are held until the run has ended: a run that fails or is cancelled
// leaves the target table as it was.
#include "objects/objengine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/measure.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/apprec.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "geometry/collection.h"
#include "geometry/idset.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "objects/objjob.h"
#include "objects/objops.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/objstore.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/storedexpr.h"
#include "tables/tablerec.h"
#include "toposession/topology.h"

// The step that EngineRun hands to the progress task for operations other than Voronoi.
Flag16 RunObjectsStatement(ProgressTask* task);

namespace {

// Finds the table by the base's alias; null when there is no base or no table of that name.
TableRec* TableOfBase(BaseTableRec* base) {
    TableRec* t = nullptr;
    if (base && FindTableByNameEx(base->alias, nullptr, &t, 1) && t) return t;
    return nullptr;
}

// A title of 0 makes ObjectsRunTask show an empty text instead of loading a string.
MessageId TitleOf(std::int32_t op) {
    switch (op) {
        case kObjOpSnap:
            return kMsgProgressSnapping;
        case kObjOpBuffer:
            return kMsgProgressBuffering;
        case kObjOpMerge:
            return kMsgProgressMerging;
        case kObjOpUnion:
            return kMsgProgressCombining;
        case kObjOpIntersect:
            return 0;
        case kObjOpCheck:
            return kMsgProgressChecking;
        case kObjOpConvexHull:
            return kMsgProgressHull;
        case kObjOpEnclose:
            return kMsgProgressEnclosing;
        case kObjOpExplode:
            return kMsgProgressExploding;
        case kObjOpClean:
            return kMsgProgressCleaning;
        default:
            return kMsgProgressObjects;
    }
}

// Session mode 1 lets the primary list hold objects of mixed kinds.
std::int16_t SessionMode(const ObjectsJob* job) {
    switch (job->op) {
        case kObjOpUnion:
        case kObjOpIntersect:
        case kObjOpConvexHull:
        case kObjOpVoronoi:
            return 1;
        case kObjOpBuffer:
            return 1;
        case kObjOpEnclose:
            return job->encloseWord ? 1 : 0;
        default:
            return 0;
    }
}

// A null table counts as read-only. A query that is not editable itself still counts as writable
// when it has exactly one base and that base's own table is writable.
bool ReadOnly(TableRec* t) {
    if (!t || t->readOnlyBits != 0 || t->readOnlyTable) return true;
    if (TableIsEditable(t)) return false;
    // The selection's rows of one table change in that table's rows.
    BaseTableRec* b = t->baseCount == 1 ? t->bases[0] : nullptr;
    // The check that owner differs from t, made below, keeps the recursion from calling itself on
    // the same table for ever.
    TableRec* owner = b ? TableOfBase(b) : nullptr;
    const bool rowsOfOne = t->kind == kTableQuery || t->kind == kTableFourth;
    return !(rowsOfOne && owner && owner != t && !ReadOnly(owner));
}

// The group key of the current row: the column's value as text.
std::string GroupKey(TableRec* t, std::int32_t column) {
    QueryColumn* cols = TableColumns(t);
    if (!cols || column < 0 || column >= t->columnCount) return {};
    ValueCell v{};
    std::string key;
    if (StoredExprEvaluate(cols[column].expression, &v)) {
        if (const char* s = ValueText(&v)) {
            // The prefix keeps text and numbers in separate groups: the text "5.000000" becomes
            // "s5.000000", the number 5 becomes "n5.000000". Rows whose value is neither share the
            // empty key and so form one group.
            key = std::string("s") + s;
        } else {
            double x = 0;
            if (ValueToDouble(&v, &x)) key = "n" + std::to_string(x);
        }
    }
    FreeValue(&v);
    return key;
}

// Makes one group per row for kGroupRowId, one per distinct value for a column number, and
// otherwise a single group of all rows. Column values A, B, A in rows 1 to 3 give the groups {1,
// 3} and {2}. Groups keep the order in which their first row appears.
Flag16 BuildGroups(ObjectsJob* job) {
    std::int32_t n = TableRowCount(job->source);
    job->rowCount = 0;
    std::vector<std::int32_t> rows;
    for (std::int32_t r = 1; r <= n; ++r) {
        // The given row receives the result, so it must not feed into it as well. Base row numbers
        // are compared because source and target may be different views that number the same row
        // differently.
        if (job->givenRow && job->sameTable &&
            ObjectsBaseRow(job, r) == TableBaseRowOf(job->target, job->givenRow, job->targetBase))
            continue;
        // Deleted rows drop out when their objects are fetched.
        rows.push_back(r);
    }
    job->rowCount = static_cast<std::int32_t>(rows.size());
    if (job->groupColumn == kGroupRowId) {
        for (std::int32_t r : rows) job->groups.push_back({r});
    } else if (job->groupColumn >= 0) {
        std::map<std::string, std::size_t> at;
        for (std::int32_t r : rows) {
            // GroupKey evaluates its expression on the current row, so the row has to be fetched
            // first.
            FetchRow(job->source, kFetchRow, r, nullptr, nullptr, nullptr);
            std::string k = GroupKey(job->source, job->groupColumn);
            auto it = at.find(k);
            if (it == at.end()) {
                // The size before the push is the index of the group added on the next line.
                at.emplace(k, job->groups.size());
                job->groups.push_back({r});
            } else {
                job->groups[it->second].push_back(r);
            }
        }
    } else if (!rows.empty()) {
        job->groups.push_back(rows);
    }
    return 1;
}

// Prepares the job and then runs its steps; nothing is written to the target table here. The order
// matters: opening the tables sets the coordinate system and sameTable, the groups need the open
// source, and the per-operation checks need the groups.
Flag16 EngineRun(ObjectsJob* job) {
    if (!ObjectsOpenTables(job)) return 0;
    // A source row that is the given row is left out; the source rows go
    // when they are processed into the target that holds them.
    job->useDeleteSet = job->useDeleteSet && job->sameTable && !job->variable;
    BuildGroups(job);
    // Every source row is first marked for deletion; ObjectsWriteResult takes a row off again when
    // its result replaces the object in place. Clean does not mark its rows here.
    if (job->useDeleteSet && job->op != kObjOpClean)
        for (auto& g : job->groups)
            for (std::int32_t r : g) job->deleteRows.insert(ObjectsBaseRow(job, r));
    if (job->op == kObjOpPline && job->rowCount != 1) {
        ReportError(kSevError, kMsgPlineOneRow);
        return 0;
    }
    if (job->op == kObjOpCheck) {
        // Overlaps and gaps share one step per row and self-intersections take two, so asking for
        // both gives 3, or 30 steps for 10 rows. With nothing asked for, one step remains.
        job->stepsPerRow =
            ((job->options.overlap || job->options.gap) ? 1 : 0) + (job->options.selfInt ? 2 : 0);
        if (job->stepsPerRow == 0) job->stepsPerRow = 1;
    }
    if (job->op == kObjOpOffset) {
        // One displacement for every object, taken at the centre of them all.
        IntRect all;
        RectSetEmpty(&all);
        bool any = false;
        for (auto& g : job->groups)
            for (std::int32_t r : g) {
                MapObject o;
                InitMapObject(&o, kObjNone);
                if (ObjectsFetchSource(job, r, &o)) {
                    // The first object's bounds are taken as they are, so the union does not
                    // depend on what an empty rectangle holds.
                    if (!any)
                        all = o.bounds;
                    else
                        RectUnion(&all, &o.bounds);
                    any = true;
                }
                ObjFreeData(&o);
            }
        if (any) {
            IntPoint centre;
            RectCenter(&all, &centre);
            CSysOffsetByAngle(&job->displacement, &centre, job->offset.angle, job->offset.distance,
                              job->offset.units, job->offset.type, &job->cs);
        }
        // Results meant for another table cannot replace the source's objects, so the in-place
        // move is switched off.
        if (job->separate && !job->sameTable) job->offset.move = 0;
    }
    if (job->op == kObjOpBuffer && job->buffer && job->buffer->width && !job->groups.empty()) {
        // Tries the width expression on the first row of the first group, so that an unusable
        // width is reported before the session is opened and any step runs.
        FetchRow(job->source, kFetchRow, job->groups[0][0], nullptr, nullptr, nullptr);
        ValueCell v{};
        double w = 0;
        bool ok = StoredExprEvaluate(job->buffer->width, &v) && ValueToDouble(&v, &w);
        FreeValue(&v);
        if (!ok) {
            ReportError(kSevError, kMsgBufferWidthInvalid);
            return 0;
        }
    }
    DataReset(job->data);
    if (!TopoSessionOpen(&job->session, SessionMode(job), 0, &job->cs, std::max(job->rowCount, 2))) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    if (job->op == kObjOpBuffer && job->buffer) {
        bool cartesian = job->buffer->type == 1;
        TopoSetTolerances(&job->session, 0, job->buffer->units, cartesian ? 1 : 0, job->buffer->resolution,
                          cartesian ? 0 : 1, job->groupColumn == kGroupRowId ? 0 : 1);
    }
    if (job->op == kObjOpSnap) {
        // Each group of tolerances has its own enabling flag and units, so one can be given
        // without the others.
        TopoCleanSettings c{};
        c.enabled = job->snap.toleranceGiven;
        c.distanceA = job->snap.nodeTolerance;
        c.distanceB = job->snap.vectorTolerance;
        c.units = job->snap.toleranceUnits;
        c.secondEnabled = job->snap.thinGiven;
        c.distanceC = job->snap.bend;
        c.distanceD = job->snap.thinDistance;
        c.secondUnits = job->snap.thinUnits;
        c.areaEnabled = job->snap.cullGiven;
        c.area = job->snap.cullArea;
        c.areaUnits = job->snap.cullUnits;
        TopoSetCleanTolerances(&job->session, &c);
    }
    return ObjectsRunTask(job, job->op == kObjOpVoronoi ? VoronoiStep : RunObjectsStatement,
                          TitleOf(job->op));
}

// The writes need the tables still acquired, so they come before the closing, which also happens
// when the run failed. A failed run never reaches ObjectsApplyWrites.
Flag16 Engine(ObjectsJob* job) {
    Flag16 ok = EngineRun(job);
    if (ok) ok = ObjectsApplyWrites(job);
    ObjectsCloseTables(job);
    return ok;
}

}  // namespace

// Frees whatever the run left behind, on success and on failure alike. The pending writes still
// own their objects and values at this point, since ObjectsApplyWrites works from copies of the
// values.
ObjectsJob::~ObjectsJob() {
    for (PendingWrite& w : writes) {
        if (w.object) FreeMapObject(&w.object);
        for (auto& v : w.values) FreeValue(&v.second);
    }
    for (auto& c : current)
        if (c.second) FreeMapObject(&c.second);
    for (MemHandle& h : groupObjects)
        if (h) FreeMapObject(&h);
    if (accumulator) FreeMapObject(&accumulator);
    if (collection) FreeMapObject(&collection);
    if (session) TopoSessionClose(&session);
    // Does no second release after Engine has closed the tables, because the flags are cleared by
    // then.
    ObjectsCloseTables(this);
}

void InitObjectsOptions(ObjectsOptions* o) {
    // Everything not set below starts at zero, so overlap, gap and self-intersection checks are
    // off until a caller turns them on.
    std::memset(o, 0, sizeof *o);
    o->gapUnits = kUnitSquareMile;
    o->selfIntSymbol.kind = kSymbolVector;
    o->selfIntSymbol.shape = 67;
    o->selfIntSymbol.colour = 0xFF0000;
    o->selfIntSymbol.size = 28;
    o->overlapPen = PenStyle{1, 2, 0, 0};
    o->overlapBrush.pattern = 2;
    o->overlapBrush.foreColour = 0xFFFF00;
    o->gapPen = PenStyle{1, 2, 0, 0};
    o->gapBrush.pattern = 2;
    o->gapBrush.foreColour = 0x0000FF;
}

// Gives 4 for collections, 3 for areas, 2 for lines, 1 for points and 0 for the rest. The range
// tests depend on the numeric order of the object kinds, so a new or reordered kind has to be
// checked against them.
int ObjClassOf(const MapObject* o) {
    if (o->kind == kObjCollection) return 4;
    if (o->kind >= kObjRegion && o->kind <= kObjEllipse && o->kind != kObjText) return 3;
    if (o->kind >= kObjLine && o->kind <= kObjPolyline) return 2;
    if (o->kind == kObjPoint || o->kind == kObjMultipoint) return 1;
    return 0;
}

// Translates a row of the source into its base table's numbering, which the delete set and the
// current objects are keyed by. A row without a base row keeps its own number.
std::int32_t ObjectsBaseRow(ObjectsJob* job, std::int32_t row) {
    std::int32_t b = TableBaseRowOf(job->source, row, job->sourceBase);
    return b > 0 ? b : row;
}

// Fills in the fields that the later stages rely on: both bases, sameTable, cs and csIndex. It may
// fail half-way; the acquired and cursorOpen flags then tell ObjectsCloseTables what has to be
// undone.
Flag16 ObjectsOpenTables(ObjectsJob* job) {
    job->sourceBase = job->source ? TableObjectBase(job->source) : nullptr;
    if (!job->sourceBase || job->sourceBase->mapPart.storageKind == 0) {
        ReportError(kSevError, kMsgCannotMap, job->source ? job->source->alias : "");
        return 0;
    }
    // Without a given target the results go to the table behind the source, so a query writes into
    // the table its rows come from. The source itself is the last resort.
    if (!job->target) job->target = TableOfBase(job->sourceBase);
    if (!job->target) job->target = job->source;
    job->targetBase = TableObjectBase(job->target);
    // A result that goes to a variable changes no table, so the target need not be mappable or
    // writable.
    if (!job->variable) {
        if (!job->targetBase || job->targetBase->mapPart.storageKind == 0) {
            ReportError(kSevError, kMsgCannotMap, job->target->alias);
            return 0;
        }
        if (ReadOnly(job->target)) {
            ReportError(kSevError, kMsgReadOnly);
            return 0;
        }
    }
    // Bases are compared, not the table records, so a query and the table it was drawn from count
    // as the same table.
    job->sameTable = job->targetBase == job->sourceBase;
    job->cs = job->sourceBase->mapPart.coordsys;
    if (!CoordSysTableIntern(&job->cs, &job->csIndex)) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    // The tables stay acquired (their files open) for the whole run.
    if (!AcquireTable(job->source)) return 0;
    job->sourceAcquired = true;
    if (job->target != job->source) {
        if (!AcquireTable(job->target)) return 0;
        job->targetAcquired = true;
    }
    if (!SearchCursorOpen(&job->cursor, job->source)) {
        // Closed here because cursorOpen is still false and ObjectsCloseTables would pass over the
        // cursor.
        SearchCursorClose(&job->cursor);
        return 0;
    }
    job->cursorOpen = true;
    if (!job->variable && job->op != kObjOpClean) SelectionClear(nullptr);
    return 1;
}

// May be called more than once: every flag is cleared after its release. The cursor is closed
// before the source table it reads is released.
void ObjectsCloseTables(ObjectsJob* job) {
    if (job->cursorOpen) SearchCursorClose(&job->cursor);
    job->cursorOpen = false;
    if (job->targetAcquired) ReleaseTable(job->target);
    if (job->sourceAcquired) ReleaseTable(job->source);
    job->sourceAcquired = job->targetAcquired = false;
    TableUpdateMenus();
}

// Fetching the row also makes it the current one, which the data expressions are evaluated on
// afterwards. The caller initialises o and frees its data. Returns 0 when the row cannot be
// fetched.
Flag16 ObjectsFetchSource(ObjectsJob* job, std::int32_t row, MapObject* o) {
    std::int16_t end = 0;
    if (!FetchRow(job->source, kFetchRow, row, nullptr, nullptr, &end) || end) return 0;
    std::int32_t base = ObjectsBaseRow(job, row);
    auto it = job->current.find(base);
    // Writes are held back until the end of the run, so the table still has the old object. A step
    // that comes back to a row has to see the result of the earlier step.
    if (it != job->current.end()) return ObjCopy(static_cast<MapObject*>(it->second), o);
    return SearchCursorFetch(&job->cursor, TableObjectRowOf(job->source, row), 1, o, nullptr);
}

// Returns a new object that the caller owns, or null on failure; the input stays unchanged. When
// both systems resolve to the same index, a plain clone is enough.
MemHandle ObjectsTransformCopy(const MapObject* o, const CoordSysRec* from, const CoordSysRec* to) {
    std::uint8_t a = 0, b = 0;
    if (!CoordSysTableIntern(from, &a) || !CoordSysTableIntern(to, &b)) return nullptr;
    if (a == b) return ObjClone(o);
    ValueCell v{};
    if (!MakeObjectValue(o, a, &v)) return nullptr;
    ValueCell other{};
    // This value carries no object; it only names the coordinate system to transform into.
    other.type = kValObject;
    other.extra = b;
    MemHandle out = nullptr;
    if (TransformObjectValue(&v, &other) && v.ptr) out = ObjClone(static_cast<MapObject*>(v.ptr));
    FreeValue(&v);
    return out;
}

// A share of 0 or more scales the proportional items by it; a negative share finishes the averages
// with the group's row count instead. The captured values are appended to out.
void ObjectsCaptureValues(ObjectsJob* job, double share,
                          std::vector<std::pair<std::int32_t, ValueCell>>* out) {
    // The list is finished on a copy, so that every result of a group sees
    // the same gathered values.
    std::vector<DataItem> copy;
    for (DataItem* it = job->data; it; it = it->next) copy.push_back(*it);
    for (DataItem& d : copy) {
        // The pushed items are shallow copies. Clearing code and value before the real copy keeps
        // them from sharing memory with the job's own list, which would otherwise be freed twice.
        d.code = nullptr;
        d.value = ValueCell{};
    }
    std::size_t i = 0;
    for (DataItem* it = job->data; it; it = it->next, ++i) {
        CopyValue(&copy[i].value, &it->value);
        // The copied next pointers still lead into the job's list and must be redirected, or a
        // weighted average would read the weight of the original. The addresses hold because the
        // vector no longer grows.
        copy[i].next = i + 1 < copy.size() ? &copy[i + 1] : nullptr;
    }
    DataItem* head = copy.empty() ? nullptr : &copy[0];
    if (share >= 0)
        DataProportion(head, share);
    else
        DataFinish(head, job->groupCount);
    for (DataItem& d : copy) {
        // Items of kind 3 take part in the calculation but are not passed on as column values.
        if (d.kind == 3) {
            FreeValue(&d.value);
            continue;
        }
        out->emplace_back(d.column, d.value);  // taken over
    }
}

// Returns an object owned by the caller, or null. A result that is too large or runs out of memory
// sets failed, which stops all writing; one that cannot be converted is only reported, and
// ObjectsWriteResult accepts its null as nothing to write.
MemHandle ObjectsResultObject(ObjectsJob* job, void* geometry) {
    auto* g = static_cast<JqGeometry*>(geometry);
    std::int16_t kind = 0;
    JqCounts n{};
    JqGeometryClassify(g, &kind, &n);
    // A result the object record cannot hold is refused before it is built.
    std::int64_t rings = 0;
    for (std::int32_t i = 0; i < nlst_tally(g->items); ++i) {
        auto* it = static_cast<JqItem*>(nlst_index(g->items, i));
        // A polygon takes one section for its outline and one per hole, so two holes make 3; other
        // items take one.
        rings += it->type == kJqItemPolygon ? 1 + nlst_tally(it->u.polygon.holes) : 1;
    }
    // Eight bytes per coordinate pair plus one record per section: 1000 coordinates in 3 sections
    // need 8000 bytes and three records. The 64-bit sum cannot wrap around before it is compared
    // with the limit.
    std::int64_t bytes = static_cast<std::int64_t>(n.coords) * 8 + rings * kStoredSectionRecSize;
    if (rings > kMaxSections || bytes > static_cast<std::int64_t>(kMaxObjectData)) {
        ReportError(kSevError, kMsgRegionTooLarge);
        job->failed = true;
        return nullptr;
    }
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&h, &o, kObjRegion, 0)) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        job->failed = true;
        return nullptr;
    }
    if (!ClientGeometryToObject(g, &job->cs, o)) {
        FreeMapObject(&h);
        ReportError(1, kMsgTopoResultUnconverted);
        return nullptr;
    }
    return h;
}

// Queues a result for ObjectsApplyWrites, or puts it straight into the collection or the variable.
// A null object is a success with nothing to do. A queued object belongs to the job, and the
// caller's handle becomes null.
Flag16 ObjectsWriteResult(ObjectsJob* job, std::int32_t sourceRow, MemHandle* object) {
    if (!object || !*object) return 1;
    auto* o = static_cast<MapObject*>(*object);
    if (job->op == kObjOpUnion && job->collectionMode) {
        // The results of the union gather in one collection, created when the first one arrives.
        // They are merged here and not queued one by one.
        if (!job->collection) {
            MapObject* c = nullptr;
            if (!NewMapObject(&job->collection, &c, kObjCollection, 0)) return 0;
        }
        auto* c = static_cast<MapObject*>(job->collection);
        Flag16 ok = ObjIsEmpty(o) ? 1 : ObjCollMerge(c, o, &job->cs);
        ObjRecalc(c, 1);
        FreeMapObject(object);
        return ok;
    }
    if (ObjIsEmpty(o)) {
        FreeMapObject(object);
        return 1;
    }
    // Set for a variable too, where the queue stays empty, so that ObjectsApplyWrites does not
    // report that nothing was written.
    job->written = true;
    if (job->variable) {
        ValueCell v{};
        Flag16 ok = MakeObjectValue(o, job->csIndex, &v);
        if (ok) {
            // The old value is freed only once the new one has been made. With several results,
            // the last one remains.
            FreeValue(job->variable);
            *job->variable = v;
        }
        FreeMapObject(object);
        return ok;
    }
    bool rereadRow = job->op == kObjOpSnap || job->op == kObjOpPline || job->op == kObjOpClean ||
                     (job->op == kObjOpBuffer && job->groupColumn == kGroupRowId) ||
                     (job->op == kObjOpExplode && !job->explodeAll) || job->op == kObjOpOffset ||
                     job->op == kObjOpConvexHull || job->op == kObjOpCheck || job->op == kObjOpEnclose;
    if (sourceRow > 0) {
        MapObject src;
        InitMapObject(&src, kObjNone);
        bool have = ObjectsFetchSource(job, sourceRow, &src) != 0;
        // Fetching the source object above made its row current, so the data items can be gathered
        // afresh from that row. A group of several rows keeps the totals already gathered.
        if (rereadRow && job->groupCount <= 1) {
            DataReset(job->data);
            DataAggregateRow(job->data, 1);
        }
        // Results of Explode and Check keep the style they already have; the others take over the
        // source's style, and between regions also its centroid.
        if (have && job->op != kObjOpExplode && job->op != kObjOpCheck) {
            ObjCopyStyle(o, &src);
            if (src.kind == kObjRegion && o->kind == kObjRegion) {
                IntPoint c;
                if (ObjGetCentroid(&src, &c)) ObjSetCentroid(o, &c, 1);
            }
        }
        ObjFreeData(&src);
    }
    PendingWrite w{};
    w.object = *object;
    *object = nullptr;
    // Only a moving Offset, Snap and Clean replace the object of the source row, and only when
    // source and target share a base. All other results go through the queue with their column
    // values.
    bool inPlace =
        job->sameTable && sourceRow > 0 &&
        ((job->op == kObjOpOffset && job->offset.move) || job->op == kObjOpSnap || job->op == kObjOpClean);
    if (inPlace) {
        std::int32_t base = ObjectsBaseRow(job, sourceRow);
        // The write carries no column values, so only the object changes. The base row number is
        // turned back into the target's numbering, and the row leaves the delete set because it
        // now holds the result.
        w.row = TableFindDerivedRow(job->target, base, job->targetBase);
        w.select = job->op != kObjOpClean;
        job->deleteRows.erase(base);
        // Later steps of the run read the row's new object.
        auto it = job->current.find(base);
        if (it != job->current.end()) FreeMapObject(&it->second);
        job->current[base] = ObjClone(static_cast<MapObject*>(w.object));
        job->writes.push_back(std::move(w));
        return 1;
    }
    // Stays negative except for Explode, where it is the part's fraction of the whole area: 25 out
    // of 100 gives 0.25. Objects without an area use 1, which leaves the totals unchanged.
    double share = -1;
    if (job->op == kObjOpExplode)
        share = job->wholeArea != 0
                    ? ObjArea(static_cast<MapObject*>(w.object), &job->cs, kUnitSquareMile, 0, nullptr) /
                          job->wholeArea
                    : 1;
    ObjectsCaptureValues(job, share, &w.values);
    // With a given row above 0 that row is updated; with 0 a new row is inserted.
    w.row = job->givenRow;
    w.select = true;
    job->writes.push_back(std::move(w));
    return 1;
}

namespace {

// Appends a copy of the value to the end of the list, so the caller still has to free its own v.
ColumnAssignment* Literal(ColumnAssignment** list, std::int32_t column, const ValueCell& v) {
    auto* n = static_cast<ColumnAssignment*>(std::calloc(1, sizeof(ColumnAssignment)));
    if (!n) return nullptr;
    n->column = column;
    n->valueKind = kAssignLiteral;
    CopyValue(&n->value, &v);
    ColumnAssignment** tail = list;
    while (*tail) tail = &(*tail)->next;
    *tail = n;
    return n;
}

}  // namespace

// Carries out the queued updates and inserts, then the deletions, and finally selects the rows
// written. A run marked as failed returns before the table is touched.
Flag16 ObjectsApplyWrites(ObjectsJob* job) {
    if (job->failed) return 0;
    if (!job->written && job->writes.empty() && job->deleteRows.empty()) {
        // Finding nothing is a success with a note. The note is left out for Clean and while a
        // program is running.
        if (job->op != kObjOpClean && GetRunMode() != kRunProgram)
            ReportError(1, job->op == kObjOpCheck ? kMsgCheckFoundNothing : kMsgNothingWritten);
        return 1;
    }
    // ObjectsWriteResult has already stored the result in the variable.
    if (job->variable) return 1;
    TableRec* t = job->target;
    // Has to be read before the first write, since this run's own writes also count as pending. A
    // rollback would discard earlier unsaved edits too, so it is made only when there were none.
    bool hadEdit = TableHasPendingEdit(t);
    bool ok = true;
    std::vector<std::int32_t> selected;
    for (PendingWrite& w : job->writes) {
        ColumnAssignment* list = nullptr;
        for (auto& v : w.values) Literal(&list, v.first, v.second);
        if (w.object) {
            ValueCell ov{};
            ok = MakeObjectValue(static_cast<MapObject*>(w.object), job->csIndex, &ov) != 0;
            if (ok) Literal(&list, kColumnObject, ov);
            FreeValue(&ov);
        }
        if (ok) {
            if (w.row > 0) {
                ok = TableUpdateRows(t, job->targetBase, list, w.row, 0, 0) != 0;
                if (ok && w.select) selected.push_back(w.row);
            } else {
                // The insert reports a base row number, which is translated into t's own numbering
                // before it is kept for the selection.
                std::int32_t last = 0;
                ok = TableInsertRows(t, list, nullptr, 0, &last) != 0;
                if (ok && w.select && last > 0)
                    selected.push_back(TableFindDerivedRow(t, last, job->targetBase));
            }
        }
        AssignmentListFree(&list);
        if (!ok) break;
    }
    if (ok && job->sameTable && job->useDeleteSet) {
        // Runs from the highest base row down, for instance 7 before 3, so that a deletion cannot
        // affect the numbers of rows still to be deleted. It comes after the writes, so a failed
        // write deletes nothing.
        for (auto it = job->deleteRows.rbegin(); ok && it != job->deleteRows.rend(); ++it) {
            std::int32_t row = TableFindDerivedRow(t, *it, job->targetBase);
            if (row > 0) ok = TableDeleteRow(t, row, 0, 0) != 0;
        }
    }
    if (!ok) {
        // A write that fails half-way takes back what this run wrote.
        if (!hadEdit && job->targetBase) TableRollback(job->targetBase);
        return 0;
    }
    // The rows written become the selection.
    if (!selected.empty()) {
        IdSet ids = nullptr;
        if (IdSetCreate(&ids)) {
            // The id set is filled with base rows, so each row of t is translated back, and a row
            // without a base row is left out.
            BaseTableRec* base = BaseTableOf(t);
            for (std::int32_t r : selected)
                if (std::int32_t id = TableBaseRowOf(t, r, base); id > 0) IdSetAdd(&ids, id);
            SelectionUpdate(t, nullptr, 0, &ids, 1, 0);
            FreeHandle(&ids);
        }
    }
    return 1;
}

// Runs the step with a total of rows times steps per row, at least 1, and lets the session report
// to the same task. A run that stops early marks the job as failed; a step can also set failed
// itself, so both are checked.
Flag16 ObjectsRunTask(ObjectsJob* job, ProgressStep step, MessageId title) {
    const char* text = title ? LoadResString(title) : "";
    std::int32_t steps = std::max(1, job->rowCount * job->stepsPerRow);
    ProgressTaskInit(&job->task, job, text ? text : "", 0, steps);
    if (job->session) TopoSetCallback(&job->session, &job->task, steps, 1);
    Flag16 ran = ProgressRunStep(&job->task, step);
    if (!ran) job->failed = true;
    return ran && !job->failed;
}

// ---- entries -------------------------------------------------------------------

Flag16 ObjectsRunOp(std::int32_t op, TableRec* source, TableRec* target, DataItem* data,
                    std::int32_t groupColumn, const BufferBlock* buffer, ValueCell* variable) {
    ObjectsJob job;
    job.op = op;
    job.source = source;
    // A variable takes precedence over a target table: the target is dropped and the result does
    // not count as going to a separate table.
    job.target = variable ? nullptr : target;
    job.separate = target && !variable;
    job.data = data;
    job.groupColumn = groupColumn;
    job.buffer = buffer;
    job.variable = variable;
    return Engine(&job);
}

Flag16 ObjectsRunOpRows(std::int32_t op, TableRec* source, TableRec* target, DataItem* data,
                        std::int32_t targetRow) {
    ObjectsJob job;
    job.op = op;
    job.source = source;
    job.target = target;
    job.separate = target != nullptr;
    job.data = data;
    // Zero and negative rows both mean that no row was given, so the results are inserted as new
    // rows.
    job.givenRow = targetRow > 0 ? targetRow : 0;
    job.useDeleteSet = true;
    return Engine(&job);
}

Flag16 ObjectsExplode(TableRec* source, TableRec* target, DataItem* data, std::int16_t all,
                      std::int16_t collection) {
    ObjectsJob job;
    job.op = kObjOpExplode;
    job.source = source;
    job.target = target;
    job.separate = target != nullptr;
    job.data = data;
    job.explodeAll = all;
    // The collection choice counts only when not everything is exploded.
    job.explodeCollection = all ? 0 : collection;
    job.useDeleteSet = true;
    return Engine(&job);
}

// Needs exactly one source row; EngineRun reports an error for any other number.
Flag16 ObjectsPline(TableRec* source, TableRec* target, DataItem* data, std::int32_t node) {
    ObjectsJob job;
    job.op = kObjOpPline;
    job.source = source;
    job.target = target;
    job.separate = target != nullptr;
    job.data = data;
    job.plineNode = node;
    job.useDeleteSet = true;
    return Engine(&job);
}

// The region word also selects session mode 1, which admits mixed kinds of objects.
Flag16 ObjectsEnclose(TableRec* source, TableRec* target, DataItem* data, std::int16_t regionWord) {
    ObjectsJob job;
    job.op = kObjOpEnclose;
    job.source = source;
    job.target = target;
    job.separate = target != nullptr;
    job.data = data;
    job.encloseWord = regionWord;
    return Engine(&job);
}

// Without options only self-intersections are looked for, which takes two steps per row.
Flag16 ObjectsCheck(TableRec* source, TableRec* target, DataItem* data, const ObjectsOptions* options) {
    ObjectsJob job;
    job.op = kObjOpCheck;
    job.source = source;
    job.target = target;
    job.separate = target != nullptr;
    job.data = data;
    if (options) {
        job.options = *options;
    } else {
        InitObjectsOptions(&job.options);
        job.options.selfInt = 1;
    }
    return Engine(&job);
}

// Has no separate target, so results replace the objects in the table's own rows. A row for which
// no result is queued stays in the delete set and is deleted at the end.
Flag16 ObjectsSnap(TableRec* table, const SnapSettings* settings) {
    ObjectsJob job;
    job.op = kObjOpSnap;
    job.source = table;
    job.useDeleteSet = true;
    if (settings) job.snap = *settings;
    return Engine(&job);
}

// Works in up to two runs. ObjectsTargetRun always goes first, and a second run follows only when
// overlaps or gaps are asked for; without options both are off and the first run is all.
Flag16 ObjectsClean(TableRec* table, const ObjectsOptions* options) {
    ObjectsOptions o;
    if (options)
        o = *options;
    else
        InitObjectsOptions(&o);
    if (!ObjectsTargetRun(table, table, nullptr, kObjOpClean)) return 0;
    if (!o.overlap && !o.gap) return 1;
    ObjectsJob job;
    job.op = kObjOpClean;
    job.source = table;
    job.options = o;
    job.useDeleteSet = true;
    return Engine(&job);
}

// One displacement, computed in EngineRun from the centre of all objects, applies to every object.
// With the move setting and a shared base the objects are replaced in their rows; otherwise the
// results are queued with their column values.
Flag16 ObjectsOffset(TableRec* source, TableRec* target, DataItem* data, const OffsetSettings* settings) {
    ObjectsJob job;
    job.op = kObjOpOffset;
    job.source = source;
    job.target = target;
    job.separate = target != nullptr;
    job.data = data;
    if (settings) job.offset = *settings;
    return Engine(&job);
}
