// Runs of one numbered operation over a topology session: the engine's
// settings per operation, the shortcuts that need no engine, and the results
// handed back as objects, as geometries or into a second session.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "coordsys/units.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/progress.h"
#include "res/msgids.h"
#include "toposession/topology.h"

namespace {

// Turns an operation number into engine rules, runs the engine over the session's item list and
// passes the results on through a callback. TopoRunRules sets defaults from the primary data, lets
// OperationSettings overwrite them, then either hands the inputs over directly or calls the
// engine, which reports back through ResultDispatch, TopoProgressEvent and TopoErrorEvent.
// Dispatch sits on TopoRunRules' stack and carries the caller's callback and the wanted output
// form to ResultDispatch. With makeObjects set the callback gets a MemHandle*, otherwise a
// JqGeometry*; either way it takes over the ids. A run also writes progress fields into the
// session.
struct Dispatch {
    TopoCallback callback;
    void* data;
    const CoordSysRec* cs;
    const StyleBlock* styles;
    int makeObjects;
    int reportErrors;
    std::int32_t operation;
    TopoSession* session;
};

// The struct has room for one triple, so only count - 1 more are added: a count of 4 adds 3 * 12 =
// 36 bytes, a count of 0 or 1 adds none. The zeroed memory matters, because callers leave triple
// members unset and read them as 0. Release with std::free.
TopoIds* MakeIds(std::int32_t operation, std::int32_t count) {
    std::size_t bytes = sizeof(TopoIds) + sizeof(std::int32_t[3]) * (count > 1 ? count - 1 : 0);
    auto* ids = static_cast<TopoIds*>(std::calloc(1, bytes));
    if (!ids) return nullptr;
    ids->operation = operation;
    ids->count = count;
    return ids;
}

// Returns 1 both for a delivered result and for one that is skipped, and 0 when conversion or the
// callback fails. From the moment the callback is called, the ids are no longer freed here.
int ResultDispatch(void* data, JqGeometry* result, NList* list) {
    auto* d = static_cast<Dispatch*>(data);
    if (!result || !d || !list || nlst_tally(result->items) == 0) return 1;
    std::int32_t n = nlst_tally(list);
    // Operation 15 drops a result that comes from exactly one triple; results with none, or with
    // two or more, go on.
    if (d->operation == 15 && n == 1) return 1;
    // For these operations a result is not dropped for having no triples, nor when the ids cannot
    // be allocated, so their callbacks must cope with null ids.
    bool alwaysIds = d->operation == 9 || d->operation == 15 || d->operation == 18;
    TopoIds* ids = nullptr;
    if (n == 0) {
        if (!alwaysIds) return 1;
        ids = MakeIds(d->operation, 1);
        if (ids) {
            // Stands in for the missing list with the triple {1, 0, 1}; the middle value, the id,
            // is 0 from calloc.
            ids->triples[0][0] = 1;
            ids->triples[0][2] = 1;
        }
    } else {
        ids = MakeIds(d->operation, n);
        if (ids) nlst_get_many(list, ids->triples, 0, n);
        if (!ids && !alwaysIds) return 1;
    }
    // Operation 18 ends here once it has ids: they are freed and the callback is not called. What
    // its run can still give the caller are the counters copied at the end of TopoRunRules.
    if (d->operation == 18 && ids) {
        std::free(ids);
        return 1;
    }
    if (!d->makeObjects) return d->callback(d->data, result, ids);
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    // The conversion is tried only if the object could be made, so on failure h may or may not be
    // set and is tested before it is freed.
    if (!NewMapObject(&h, &o, kObjRegion, 0) || !ClientGeometryToObject(result, d->cs, o)) {
        if (h) FreeMapObject(&h);
        std::free(ids);
        ReportError(1, kMsgTopoResultUnconverted, nullptr, nullptr);
        return 0;
    }
    // The object starts as a region and the conversion can change its kind. A hull that comes out
    // as anything else is reported and skipped, and the run goes on.
    if (d->operation == kTopoOpConvexHull && o->kind != kObjRegion) {
        FreeMapObject(&h);
        std::free(ids);
        ReportError(1, kMsgTooFewPointsForHull, nullptr, nullptr);
        return 1;
    }
    if (d->styles) ApplyStyleBlockByAttribute(o, d->styles);
    // The callback gets the handle's address so that it can null the handle when it keeps the
    // object. On failure whatever is still in h is freed here; on success nothing is, so a
    // callback returning nonzero must have taken or freed the object.
    if (!d->callback(d->data, &h, ids)) {
        if (h) FreeMapObject(&h);
        return 0;
    }
    return 1;
}

// Returns 0 only when the user has cancelled the task; missing data, progress switched off and
// events that do not count all return 1.
int TopoProgressEvent(void* data, const int* event) {
    auto* s = static_cast<TopoSession*>(data);
    if (!s || !event || !s->progressOn || !s->progressTask) return 1;
    static const bool kAdvances[22] = {false, true, true,  true,  true,  true,  true,  true,
                                       false, true, false, false, false, false, false, false,
                                       false, true, false, false, true,  true};
    // The upper bound has to match the size of kAdvances, which is indexed directly by the event
    // number.
    if (*event < 0 || *event > 21 || !kAdvances[*event]) return 1;
    // With two lists the work is counted in pairs: 4 primary and 3 secondary give 12 units. The
    // cast comes before the multiplication, so large counts do not overflow. With one list
    // progressDone is taken off: 5 primary give 5 units in an object run and 4 in a geometry run.
    double units = s->secondary.count > 0 ? static_cast<double>(s->secondary.count) * s->primary.count
                                          : static_cast<double>(s->primary.count - s->progressDone);
    ProgressAdvance(s->progressTask, units * s->progressWeight / s->progressTotal, s->progressSpan, 0);
    return ProgressTaskCancelled(s->progressTask) ? 0 : 1;
}

// Sorts engine codes into those the run survives (1) and those that end it (0). reportErrors
// decides only whether a message appears, never the return value, so a silent session stops at the
// same points.
int TopoErrorEvent(void* data, int code) {
    auto* s = static_cast<TopoSession*>(data);
    bool report = s && s->reportErrors;
    switch (code) {
        case -46:
            if (report) ReportError(1, kMsgTopoDegeneratePart, nullptr, nullptr);
            return 1;
        case -45:
            if (report) ReportError(1, kMsgTopoInvalidPart, nullptr, nullptr);
            return 1;
        case -43:
            if (report) ReportError(4, kMsgBufferWidthInvalid, nullptr, nullptr);
            return 1;
        case -42:
            if (report) ReportError(4, kMsgCutterNotRegion, nullptr, nullptr);
            return 0;
        case -40:
            if (report) ReportError(4, kMsgNoMemoryForOperation, nullptr, nullptr);
            return 0;
        // These four codes end the run without a message even when reporting is on.
        case -17:
        case -15:
        case -14:
        case -11:
            return 0;
        // Shows the same message as -45, but here the run ends, while -45 lets it go on.
        case -1:
            if (report) ReportError(1, kMsgTopoInvalidPart, nullptr, nullptr);
            return 0;
        default:
            return 1;
    }
}

int AlwaysTrue(void*) {
    return 1;
}

// Finds the smallest coordinate distance between neighbouring integer grid points at the centre of
// the rectangle. It starts from the larger axis scale, so scales of 100 and 50 give 0.01, or from
// 1 when both are zero. Three neighbours are then measured through the real conversion and can
// only lower that value.
double GridStep(TopoSession* s, const IntRect* r) {
    double scale = std::max(std::fabs(s->coordSys.scaleX), std::fabs(s->coordSys.scaleY));
    double step = scale > 0 ? 1.0 / scale : 1.0;
    IntPoint c;
    RectCenter(r, &c);
    IntPoint around[3] = {{c.x + 1, c.y}, {c.x, c.y + 1}, {c.x + 1, c.y + 1}};
    DPoint dc;
    CSysIntToCoords(&c, &dc, &s->coordSys, 1);
    for (const IntPoint& p : around) {
        DPoint d;
        CSysIntToCoords(&p, &d, &s->coordSys, 1);
        step = std::min(step, PointDistance(&dc, &d));
    }
    return step;
}

// Runs after the defaults for the data kind are set, so a field assigned here wins and one left
// alone keeps its default. It also changes the session's progressWeight. An unknown operation
// leaves the rules as they came in.
void OperationSettings(TopoSession* s, std::int32_t op, TopoRules* r, const IntRect* work) {
    switch (op) {
        case 0:
            r->function = 5;
            r->s88 = 1;
            r->s84 = 1;
            r->s60 = 0;
            break;
        case 1:
            r->function = 14;
            if (s->primary.mixed) r->s56 = 45;
            break;
        case 2: {
            r->s172 = 2;
            r->dimension = 0;
            r->s56 = 21;
            r->s84 = 1;
            // A shrinking buffer gets two small steps tied to the integer grid: a grid step of
            // 0.01 gives 0.0025 and 0.001.
            if (s->bufferDistance < 0) {
                double step = GridStep(s, work);
                r->negativeStep2 = step * 0.25;
                r->negativeStep1 = step * 0.1;
            }
            // With deltas, the distance becomes separate x and y offsets measured at the centre of
            // the primary bounds; otherwise it is converted to one length in the coordinate
            // system's units.
            if (s->bufferByDeltas) {
                IntPoint c;
                RectCenter(&s->primary.bounds, &c);
                CSysDistanceToDeltas(&c, s->bufferDistance, &r->bufferDeltaX, &r->bufferDeltaY, &s->coordSys,
                                     s->bufferUnits, s->bufferMethod);
                r->byDeltas = 1;
            } else {
                double d = s->bufferDistance;
                UnitsConvert(&d, CSysGetUnits(&s->coordSys), s->bufferDistance, s->bufferUnits);
                r->bufferDistance = d;
                r->byDeltas = 0;
            }
            // Separate buffers per object count only if they differ and every object added has its
            // own. A single object without one sends the whole run back to the session's distance.
            bool perObject = s->buffersDiffer && !s->objectWithoutBuffer;
            if (s->bufferMode) {
                bool firstIsRegion = s->primary.firstKind == kObjRegion;
                // Function 32 is kept for growing plain regions. An unmixed region list with
                // distance 5 gets 32, with 0 it gets 5, and with -5 it gets 8; lines, mixed data
                // or differing buffers get 8 at any distance. Testing firstKind is enough, because
                // in an unmixed list it speaks for all entries.
                if (s->bufferDistance < 0 || s->primary.mixed || !firstIsRegion || perObject) {
                    r->function = 8;
                    s->progressWeight = 0.1;
                    r->perObjectBuffer = perObject ? 1 : 0;
                } else if (s->bufferDistance != 0) {
                    r->function = 32;
                    s->progressWeight = 1.0 / 11;
                    r->perObjectBuffer = 0;
                } else {
                    r->function = 5;
                }
            } else {
                r->function = 33;
                s->progressWeight = 1.0 / 3;
                r->perObjectBuffer = perObject ? 1 : 0;
            }
            r->s176 = 1;
            r->s180 = s->bufferResolution;
            r->s184 = 1;
            break;
        }
        case 3:
            r->function = 1;
            r->s124 = 0;
            break;
        case 4:
            r->function = 6;
            r->s124 = 0;
            break;
        case 5:
            r->function = 7;
            r->s124 = 0;
            break;
        case 6:
            r->function = 16;
            break;
        case 7:
            r->function = 40;
            r->s56 = 19;
            r->s64 = 1;
            r->s72 = 1;
            r->s108 = 0;
            r->s76 = 0;
            r->s88 = 0;
            break;
        case 8:
            r->function = 35;
            r->s56 = 19;
            r->dimension = 3;
            r->s80 = 1;
            break;
        case 9:
            r->function = 0;
            r->s56 = 21;
            r->dimension = 3;
            r->s80 = 1;
            r->s84 = 1;
            break;
        case 10:
        case 11:
        case 12:
            // Operations 10 to 14 share function 15 and the same weight; s56 alone tells them
            // apart.
            r->function = 15;
            r->s56 = op == 10 ? 30 : op == 11 ? 25 : 29;
            s->progressWeight = 0.25;
            break;
        case 13:
        case 14:
            r->function = 15;
            r->s56 = op == 13 ? 27 : 26;
            s->progressWeight = 0.25;
            break;
        case 15:
        case 18:
            // Both operations run under identical rules; they part only in ResultDispatch.
            r->function = 24;
            r->s56 = 21;
            r->s84 = 1;
            r->dimension = 3;
            r->s80 = 1;
            break;
        case 16:
            r->function = 12;
            r->s56 = 21;
            r->s84 = 1;
            r->s88 = 1;
            // This is the one operation that passes the clean tolerances to the engine, so
            // TopoSetCleanTolerances must be called before it runs.
            r->tolerances = s->tolerances;
            break;
        case 17:
            r->function = 43;
            r->s56 = 19;
            r->dimension = 3;
            break;
        case 19:
            r->function = 17;
            r->s56 = 21;
            r->s84 = 1;
            break;
        case 20:
            r->function = 3;
            r->s56 = 19;
            r->dimension = 2;
            r->s128 = 1;
            r->s124 = 0;
            break;
        case 21:
            r->function = 10;
            r->s56 = 19;
            break;
        default:
            break;
    }
}

// Every geometry made into an object and handed over as it is.
Flag16 HandOverInputs(TopoSession* s, MemHandle* handle, std::int32_t op, TopoCallback cb, void* data) {
    // The objects are new copies: remove is 0, so the session keeps its items and can be run
    // again.
    for (std::int32_t i = 0; i < nlst_tally(s->items); ++i) {
        MemHandle o = nullptr;
        std::int32_t id = 0;
        std::int16_t secondary = 0;
        if (!TopoTakeItem(handle, i, 0, &o, &id, &secondary)) return 0;
        // A secondary item ends the pass with failure, though the callback may already have
        // received the items before it.
        if (secondary) {
            FreeMapObject(&o);
            return 0;
        }
        TopoIds* ids = MakeIds(op, 1);
        if (ids) {
            ids->triples[0][0] = 1;
            // Unlike the triple made up in ResultDispatch, this one carries the input's own id, so
            // the caller can match the object to its source.
            ids->triples[0][1] = id;
            ids->triples[0][2] = 1;
        }
        if (!cb(data, &o, ids)) {
            if (o) FreeMapObject(&o);
            return 0;
        }
    }
    return 1;
}

// Passed through a geometry run started by TopoRunTemp; running numbers the results of an enclose
// run, beginning at 1.
struct TempRun {
    MemHandle* second;
    std::int32_t operation;
    std::int32_t running;
};

// Adds each result as a primary item of the second session. Without ids there is no role or id to
// give it, so null ids end the run.
Flag16 TopoResultCallback(void* data, void* result, TopoIds* ids) {
    auto* t = static_cast<TempRun*>(data);
    auto* g = static_cast<JqGeometry*>(result);
    if (!ids) return 0;
    // Only the first triple is used: a result formed from several inputs keeps the role and id of
    // the first one. An enclose result gets the next running number instead.
    std::int32_t role = ids->count > 0 ? ids->triples[0][0] : 1;
    std::int32_t id = t->operation == kTopoOpEnclose ? ++t->running : ids->count > 0 ? ids->triples[0][1] : 0;
    std::free(ids);
    // The copy shares its items with g until g is emptied, so that afterwards only one of the two
    // refers to them.
    JqGeometry copy = *g;
    qv_te_spatialobject_init(g, 0);  // the second session takes the items over
    // Passing no buffer marks the second session as holding an object without one, so a later
    // buffer run there uses the session's distance.
    return TopoAddGeometry(t->second, &copy, 0, role, id, 1, nullptr);
}

}  // namespace

// Suits operations that should give a single object. data must point to a handle that starts null:
// the first result is stored there, while a second one frees both objects, empties the handle and
// fails the run.
Flag16 TopoTakeFirstResult(void* data, void* result, TopoIds* ids) {
    auto* out = static_cast<MemHandle*>(data);
    auto* made = static_cast<MemHandle*>(result);
    std::free(ids);
    if (*out) {
        FreeMapObject(out);
        *out = nullptr;
        FreeMapObject(made);
        return 0;
    }
    *out = *made;
    *made = nullptr;
    return 1;
}

// Returns 1 without touching counters when the inputs are handed over directly, since the engine
// then never runs.
Flag16 TopoRunRules(MemHandle* handle, std::int32_t op, TopoCallback callback, void* data, int makeObjects,
                    std::int32_t counters[3]) {
    TopoSession* s = TopoSessionOf(handle);
    if (!s || !callback) return 0;
    TopoRules r;
    if (!qv_te_rules_init(&r)) return 0;
    IntRect work = s->primary.bounds;
    // An empty list's bounds must not be merged in, so with no primary items the secondary bounds
    // replace the rectangle instead of widening it.
    if (s->secondary.count > 0) {
        if (s->primary.count > 0)
            RectUnion(&work, &s->secondary.bounds);
        else
            work = s->secondary.bounds;
    }
    if (s->hasReference) {
        JqCoord env[2] = {s->reference.envMin, s->reference.envMax};
        IntRect rr;
        JqEnvelopeToRect(env, &rr, &s->coordSys);
        RectUnion(&work, &rr);
    }
    JqEnvelopeFromRect(&work, &s->coordSys, r.envelope);
    s->progressDone = makeObjects ? 0 : 1;
    // Reset for each run, because OperationSettings may have left another operation's weight in
    // the session.
    s->progressWeight = 0.1;
    r.s88 = 1;
    r.s108 = 1;
    // An estimate with spare room: 10 primary and 5 secondary parts give 15 * 2 + 10 = 40.
    r.expectedParts = (s->primary.parts + s->secondary.parts) * 2 + 10;
    Dispatch d{
        callback, data, &s->coordSys, s->stylesCaptured ? &s->styles : nullptr, makeObjects, s->reportErrors,
        op,       s};
    r.result = ResultDispatch;
    r.resultData = &d;
    r.alwaysTrue = AlwaysTrue;
    r.progress = TopoProgressEvent;
    r.progressData = s;
    r.error = TopoErrorEvent;
    r.errorData = s;
    if (s->primary.mixed) {
        r.dimension = 0;
        r.s56 = 21;
        r.s84 = 1;
    } else {
        // An unmixed list holds a single class of shapes, so the first kind can choose the
        // settings for all of them. An empty list has kind 0 and falls through to the last branch.
        std::int16_t k = s->primary.firstKind;
        if (k == kObjPoint || k == kObjMultipoint) {
            r.dimension = 1;
        } else if (k >= kObjLine && k <= kObjPolyline) {
            r.dimension = 2;
            if (op >= 3 && op <= 6) r.s108 = r.s124 = 0;
            if (op == 0) r.s124 = 0;
        } else if (k == kObjRegion || k == kObjRect || k == kObjRoundRect || k == kObjEllipse) {
            r.dimension = 3;
            r.s56 = 21;
            r.s84 = 1;
        } else {
            r.dimension = 0;
            r.s56 = 21;
            r.s84 = 1;
        }
    }
    OperationSettings(s, op, &r, &work);
    // Counts the coordinates of both lists, so two single points are refused here before the
    // engine starts.
    if (op == kTopoOpConvexHull && s->primary.coords + s->secondary.coords < 3) {
        ReportError(1, kMsgTooFewPointsForHull, nullptr, nullptr);
        return 0;
    }
    // These shortcuts produce objects, so geometry runs go through the engine even then. The test
    // reads perObjectBuffer and therefore has to follow OperationSettings.
    if (makeObjects) {
        bool single = op == kTopoOpIntersect && s->primary.count == 1 && s->secondary.count == 0;
        bool noBuffer =
            op == kTopoOpBuffer && s->bufferMode == 0 && !r.perObjectBuffer && s->bufferDistance == 0;
        if (single || noBuffer) return HandOverInputs(s, handle, op, callback, data);
    }
    if (!qv_te_rules_verify(&r) || !qv_te_func_abstract(s->items, &r)) return 0;
    if (counters) {
        counters[0] = r.counter376;
        counters[1] = r.counter388;
        counters[2] = r.counter512;
    }
    return 1;
}

Flag16 TopoRunRulesWith(MemHandle* handle, std::int32_t op, TopoCallback callback, void* data) {
    return TopoRunRules(handle, op, callback, data, 1, nullptr);
}

// A run can succeed with no result, leaving *object null; emptyRegion turns that case into an
// empty region object.
Flag16 TopoRunToObject(MemHandle* handle, std::int32_t op, MemHandle* object, int emptyRegion) {
    if (!object) return 0;
    *object = nullptr;
    Flag16 ok = TopoRunRules(handle, op, TopoTakeFirstResult, object, 1, nullptr);
    if (ok && !*object && emptyRegion) {
        MapObject* o = nullptr;
        ok = NewMapObject(object, &o, kObjRegion, 0);
    }
    return ok;
}

// *second must be null or an open session. Null opens one with this session's settings; an open
// session keeps its own settings and the results are added to what it holds.
Flag16 TopoRunTemp(MemHandle* handle, std::int32_t op, MemHandle* second) {
    TopoSession* s = TopoSessionOf(handle);
    if (!s || !second) return 0;
    if (!*second) {
        std::int32_t capacity = std::max(nlst_tally(s->items), s->capacity);
        if (!TopoSessionOpen(second, s->primary.allowMixed, s->allowNonAreaSecondary, &s->coordSys, capacity))
            return 0;
        auto* t = static_cast<TopoSession*>(*second);
        // The copied settings let a follow-up operation run on the results with the same look,
        // buffer and progress task. Clean tolerances and the reference geometry are not copied and
        // must be set on the second session if needed there.
        t->memoryBudget = s->memoryBudget;
        t->styles = s->styles;
        t->stylesCaptured = s->stylesCaptured;
        t->symbolCaptured = s->symbolCaptured;
        t->linePenCaptured = s->linePenCaptured;
        t->areaStyleCaptured = s->areaStyleCaptured;
        t->progressOn = s->progressOn;
        t->progressTask = s->progressTask;
        t->progressTotal = s->progressTotal;
        t->progressSpan = s->progressSpan;
        t->bufferDistance = s->bufferDistance;
        t->bufferUnits = s->bufferUnits;
        t->bufferMethod = s->bufferMethod;
        t->bufferResolution = s->bufferResolution;
        t->bufferByDeltas = s->bufferByDeltas;
        t->bufferMode = s->bufferMode;
    }
    TempRun t{second, op, 0};
    return TopoRunRules(handle, op, TopoResultCallback, &t, 0, nullptr);
}

std::int32_t TopoResultCount(const TopoIds* ids) {
    return ids ? ids->count : 0;
}

// The output pointers are optional and stay unwritten when the index is out of range.
// fromSecondary can be set only for operations 3 to 6; for others a role of 2 does not count as
// secondary.
Flag16 TopoResultIdAt(const TopoIds* ids, std::int32_t index, std::int32_t* role, std::int32_t* id,
                      std::int16_t* fromSecondary) {
    if (!ids || ids->count <= 0 || index < 0 || index >= ids->count) return 0;
    if (role) *role = ids->triples[index][0];
    if (id) *id = ids->triples[index][1];
    if (fromSecondary)
        *fromSecondary = ids->operation >= 3 && ids->operation <= 6 && ids->triples[index][0] == 2;
    return 1;
}

// Searches from index 0 at each call, so repeated calls return the same triple. For operation 4
// with roles 2, 1, 2 it gives the second triple and sets fromSecondary, because a secondary one
// was passed over. With secondary triples alone it returns 0, but fromSecondary is still 1.
Flag16 TopoNextResultId(TopoIds** ids, std::int32_t* role, std::int32_t* id, std::int16_t* fromSecondary) {
    if (!ids || !*ids || (*ids)->count <= 0) return 0;
    TopoIds* t = *ids;
    if (fromSecondary) *fromSecondary = 0;
    for (std::int32_t i = 0; i < t->count; ++i) {
        if (t->operation >= 3 && t->operation <= 6 && t->triples[i][0] == 2) {
            if (fromSecondary) *fromSecondary = 1;
            continue;
        }
        if (role) *role = t->triples[i][0];
        if (id) *id = t->triples[i][1];
        return 1;
    }
    return 0;
}

void TopoFreeIds(TopoIds** ids) {
    if (!ids) return;
    std::free(*ids);
    *ids = nullptr;
}
