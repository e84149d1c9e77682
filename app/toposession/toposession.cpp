// The topology session: input geometries in two lists with their statistics,
// the styles of the primary objects, buffer and clean settings.
#include <sys/sysinfo.h>

#include <algorithm>
#include <cstring>

#include "coordsys/units.h"
#include "core/errors.h"
#include "core/memory.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/objwalk.h"
#include "res/msgids.h"
#include "toposession/topology.h"

namespace {

// Holds the inputs of a topology run in one item list, where this marker identifies primary packs
// and secondary packs carry their id instead, so a secondary id must not be -1. TopoAddObject
// turns a map object into a geometry for TopoAddGeometry, which classifies it, updates its list's
// statistics through TopoResultKind and appends a pack that takes over the items. Buffer settings
// belong before the first geometry, since adding compares each object's buffer with them.
// Functions given an open session check it through TopoSessionOf, and TopoSessionClose releases
// what the packs hold.
constexpr std::int32_t kMarkerPrimary = -1;

// Groups kinds into areas (3), lines (2) and points (1), so a region matches an ellipse. Kinds
// outside these groups get 0 and match nothing, not even themselves. The range tests depend on the
// numeric order of the kind constants.
bool SameClass(std::int16_t a, std::int16_t b) {
    auto cls = [](std::int16_t k) {
        if (k >= kObjRegion && k <= kObjEllipse) return 3;
        if (k >= kObjLine && k <= kObjPolyline) return 2;
        if (k == kObjPoint || k == kObjMultipoint) return 1;
        return 0;
    };
    return cls(a) != 0 && cls(a) == cls(b);
}

// A rough memory need in bytes: 2 polygons with 100 coordinates give 1200 + 14400 + 360 = 15960.
// The products are 64-bit and capped, so huge inputs do not wrap. TopoCheckGeometries uses the
// same weights and must be kept in step.
std::int32_t Estimate(const JqCounts& n) {
    std::int64_t e = static_cast<std::int64_t>(n.lines + n.polygons) * 600 +
                     static_cast<std::int64_t>(n.coords) * 144 + 360;
    return static_cast<std::int32_t>(std::min<std::int64_t>(e, INT32_MAX));
}

TopoPack* PackAt(TopoSession* s, std::int32_t i) {
    return static_cast<TopoPack*>(nlst_index(s->items, i));
}

// Both the flag and the pointer must be set for the moved geometry to count. Code that reads or
// frees a pack's shape goes through here, so that it works on the one in use.
JqGeometry* PackGeometry(TopoPack* p) {
    return p->moved && p->movedGeometry ? p->movedGeometry : &p->geometry;
}

// allowMixed is a setting made at opening, not a statistic, so it survives the wipe.
void ResetStats(TopoListStats* st) {
    std::int16_t mixed = st->allowMixed;
    std::memset(st, 0, sizeof(*st));
    st->allowMixed = mixed;
    RectSetEmpty(&st->bounds);
}

// Begins with the current styles, so a style group that no object supplies still has usable
// values.
void ResetStyles(TopoSession* s) {
    s->styles = CurrentStyles;
    s->stylesCaptured = s->symbolCaptured = s->linePenCaptured = s->areaStyleCaptured = 0;
}

bool PenSame(const PenStyle& a, const PenStyle& b) {
    return a.width == b.width && a.pattern == b.pattern && a.colour == b.colour;
}
bool BrushSame(const BrushStyle& a, const BrushStyle& b) {
    return a.pattern == b.pattern && a.foreColour == b.foreColour && a.backColour == b.backColour &&
           a.transparent == b.transparent;
}
bool SymbolSame(const SymbolStyle& a, const SymbolStyle& b) {
    return a.kind == b.kind && a.shape == b.shape && a.colour == b.colour && a.size == b.size &&
           std::strcmp(a.fontName, b.fontName) == 0 && std::strcmp(a.bitmapName, b.bitmapName) == 0;
}

// Captures the primary objects' styles; false when a captured one differs.
bool CaptureStyles(TopoSession* s, const MapObject* o) {
    // Pen, border with brush, and symbol are three separate slots, each filled by the first object
    // that has that style. After a red line, a blue line gives false, but a first region still
    // fills its own slot and gives true.
    bool same = true;
    PenStyle pen, border;
    BrushStyle brush;
    SymbolStyle symbol;
    if (o->kind >= kObjLine && o->kind <= kObjPolyline && ObjGetPen(o, &pen)) {
        if (!s->linePenCaptured) {
            s->styles.linePen = pen;
            s->linePenCaptured = s->stylesCaptured = 1;
        } else if (!PenSame(pen, s->styles.linePen)) {
            same = false;
        }
    }
    // Border and brush are captured as a pair, so an object lacking either leaves the area slot
    // alone.
    if (ObjGetBorderPen(o, &border) && ObjGetBrush(o, &brush)) {
        if (!s->areaStyleCaptured) {
            s->styles.borderPen = border;
            s->styles.brush = brush;
            s->areaStyleCaptured = s->stylesCaptured = 1;
        } else if (!PenSame(border, s->styles.borderPen) || !BrushSame(brush, s->styles.brush)) {
            same = false;
        }
    }
    if (ObjGetSymbol(o, &symbol)) {
        if (!s->symbolCaptured) {
            s->styles.symbol = symbol;
            s->symbolCaptured = s->stylesCaptured = 1;
        } else if (!SymbolSame(symbol, s->styles.symbol)) {
            same = false;
        }
    }
    return same;
}

std::int16_t Units(TopoSession* s) {
    return CSysGetUnits(&s->coordSys);
}

}  // namespace

// Gives null for a null handle, an emptied handle or a block without the magic number, and callers
// treat these alike.
TopoSession* TopoSessionOf(MemHandle* handle) {
    if (!handle || !*handle) return nullptr;
    auto* s = static_cast<TopoSession*>(*handle);
    return s->magic == kTopoSessionMagic ? s : nullptr;
}

// Books one geometry into a list's statistics. The refusal comes before any change, so a rejected
// kind leaves the numbers as they were. A region followed by an ellipse is fine; a region followed
// by a line needs allowMixed and marks the list mixed, as a collection does even when it comes
// first.
Flag16 TopoResultKind(const IntRect* bounds, std::int16_t kind, TopoListStats* list, std::int32_t parts,
                      std::int32_t coords) {
    if ((list->count > 0 && !SameClass(kind, list->firstKind)) || kind == kObjCollection) {
        if (!list->allowMixed) return 0;
        list->mixed = 1;
    }
    if (list->count == 0) {
        list->firstKind = kind;
        list->bounds = *bounds;
    } else {
        RectUnion(&list->bounds, bounds);
    }
    list->parts += parts;
    list->coords += coords;
    ++list->count;
    return 1;
}

// *handle stays null until everything has succeeded, so a failed call leaves nothing to close.
Flag16 TopoSessionOpen(MemHandle* handle, std::int16_t allowMixed, std::int16_t allowNonAreaSecondary,
                       const CoordSysRec* cs, std::int32_t capacity) {
    if (!handle) return 0;
    *handle = nullptr;
    if (!cs) return 0;
    TopoSession* s = nullptr;
    MemHandle h = nullptr;
    if (!AllocHandle(sizeof(TopoSession), &h, &s)) return 0;
    std::memset(s, 0, sizeof(*s));
    s->coordSys = *cs;
    // The total is a divisor in TopoProgressEvent, so it must not start at 0.
    s->progressTotal = s->progressSpan = 1;
    s->allowNonAreaSecondary = allowNonAreaSecondary;
    // Stored one higher than the object setting. TopoAddObject uses it as it is for lines and arcs
    // and takes 1 off for the rest: a setting of 12 gives an arc 13 and an ellipse 12.
    s->bufferResolution = s->curveResolution = ObjGetCurveResolution() + 1;
    s->reportErrors = 1;
    ResetStats(&s->primary);
    ResetStats(&s->secondary);
    // Only the primary list gets the caller's choice; the secondary list keeps 0 and refuses a
    // second class of shape.
    s->primary.allowMixed = allowMixed;
    ResetStyles(s);
    qv_te_tol_init(&s->tolerances);
    qv_te_spatialobject_init(&s->reference, 0);
    struct sysinfo info {};
    double available =
        sysinfo(&info) == 0
            ? (static_cast<double>(info.freeram) + static_cast<double>(info.freeswap)) * info.mem_unit
            : 0;
    // A fifth of free memory and swap, capped to fit 32 bits: 4 GiB free gives about 859 million
    // bytes, and the cap takes effect at about 10 GiB. If sysinfo fails the budget is 0, and any
    // estimate exceeds it.
    s->memoryBudget = static_cast<std::int32_t>(std::min(available * 0.2, 2147483647.0));
    s->capacity = std::min(capacity, kTopoMaxCapacity);
    // A negative capacity counts as 0, so the list is still created with room for 3 packs.
    s->items = nlst_alloc(sizeof(TopoPack), std::max(s->capacity, 0) + 3, 100, 0);
    if (!s->items) {
        FreeHandle(&h);
        return 0;
    }
    // Set last, so TopoSessionOf accepts only a session that is fully built.
    s->magic = kTopoSessionMagic;
    *handle = h;
    return 1;
}

void TopoSessionClose(MemHandle* handle) {
    TopoSession* s = TopoSessionOf(handle);
    if (!s) return;
    // The geometries have to go before the list, because the packs in the list are the way to
    // reach them.
    TopoClearGeometries(handle);
    nlst_free(s->items);
    s->magic = 0;
    FreeHandle(handle);
    *handle = nullptr;
}

// Returns 1 also when the object yields no geometry and nothing is added, so success does not mean
// that the item count has grown.
Flag16 TopoAddObject(MemHandle* handle, const MapObject* o, int list, std::int32_t role, std::int32_t id,
                     int packFlag, int cleanHoles, const TopoBufferSettings* buffer) {
    TopoSession* s = TopoSessionOf(handle);
    if (!s || !o) return 0;
    MemHandle converted = nullptr;
    const MapObject* use = o;
    switch (o->kind) {
        case kObjPoint:
        case kObjPolyline:
        case kObjRegion:
        case kObjMultipoint:
        case kObjCollection:
            break;
        case kObjText:
            if (list == 0) {
                // A text joins as the region of its bounds.
                MapObject box;
                InitMapObject(&box, kObjRect);
                box.bounds = o->bounds;
                converted = ObjConvertWithResolution(&box, 1, s->curveResolution - 1);
            } else {
                converted = ObjConvertWithResolution(o, 1, s->curveResolution - 1);
            }
            break;
        default: {
            bool linear = o->kind == kObjLine || o->kind == kObjArc;
            converted = ObjConvertWithResolution(o, linear ? 0 : 1,
                                                 linear ? s->curveResolution : s->curveResolution - 1);
            break;
        }
    }
    // Kinds the switch left alone are used directly. For the rest a null conversion ends the call
    // here, before there is anything to free.
    if (use->kind != kObjPoint && use->kind != kObjPolyline && use->kind != kObjRegion &&
        use->kind != kObjMultipoint && use->kind != kObjCollection) {
        if (!converted) return 0;
        use = static_cast<MapObject*>(converted);
    }
    JqGeometry g;
    qv_te_spatialobject_init(&g, 0);
    Flag16 ok = 1;
    if (!ObjectToClientGeometry(use, &s->coordSys, &g)) {
        ok = 0;
    } else if (nlst_tally(g.items) == 0) {
        jqgeo_free_geometry(&g);
    } else {
        // Holes are cleaned before the geometry is added, so the counts and the memory estimate
        // describe the cleaned shape.
        if (cleanHoles) {
            TopoRules rules;
            std::int32_t word = 0;
            if (!qv_te_rules_init(&rules) || !qv_te_clean_all_poly_holes(&g, &rules, &word)) ok = 0;
        }
        // A negative id marks a primary object whose style differs from the captured one: 7
        // becomes -7, while an id of 0 cannot carry the mark. Secondary objects are never compared
        // and capture nothing.
        if (ok && list == 0 && !CaptureStyles(s, use)) id = -id;
        if (ok) ok = TopoAddGeometry(handle, &g, list, role, id, packFlag, buffer);
        // Whatever the session did not take is freed here.
        jqgeo_free_geometry(&g);
    }
    if (converted) FreeMapObject(&converted);
    return ok;
}

// Once the geometry is taken, g comes back empty. If its kind is refused, or it has no kind and is
// skipped with 1, g is unchanged and still the caller's to free.
Flag16 TopoAddGeometry(MemHandle* handle, JqGeometry* g, int list, std::int32_t role, std::int32_t id,
                       int packFlag, const TopoBufferSettings* buffer) {
    TopoSession* s = TopoSessionOf(handle);
    if (!s || !g) return 0;
    std::int16_t kind = 0;
    JqCounts counts{};
    JqGeometryClassify(g, &kind, &counts);
    if (list == 1 && !s->allowNonAreaSecondary && kind != kObjRegion) {
        if (s->reportErrors) ReportError(4, kMsgCutterNotRegion, nullptr, nullptr);
        return 0;
    }
    if (kind == 0) return 1;
    TopoPack pack;
    qv_te_pack_init(&pack);
    // The role argument matters only for primary items. Secondary ones always get 2, which
    // TopoTakeItem and the overlap tests rely on.
    pack.role = list == 0 ? role : 2;
    pack.id = id;
    pack.listMarker = list == 0 ? kMarkerPrimary : id;
    pack.one = 1;
    pack.packFlag = packFlag;
    pack.geometry = *g;
    std::int32_t estimate = Estimate(counts);
    TopoListStats* stats = list == 0 ? &s->primary : &s->secondary;
    JqCoord env[2] = {g->envMin, g->envMax};
    IntRect bounds;
    JqEnvelopeToRect(env, &bounds, &s->coordSys);
    // Kept because the statistics change before the append; if the append fails, this copy puts
    // them back.
    TopoListStats before = *stats;
    if (!TopoResultKind(&bounds, kind, stats, counts.lines + counts.polygons, counts.coords)) return 0;
    if (buffer) {
        pack.hasBuffer = 1;
        if (s->bufferByDeltas) {
            // The offsets are taken at this object's own centre, so one distance can give
            // different deltas in different places. That alone is enough to set buffersDiffer
            // below.
            IntPoint centre;
            RectCenter(&bounds, &centre);
            double dx = 0, dy = 0;
            CSysDistanceToDeltas(&centre, buffer->distance, &dx, &dy, &s->coordSys, buffer->units,
                                 buffer->method);
            pack.bufferDeltaX = dx;
            pack.bufferDeltaY = dy;
            pack.byDeltas = 1;
            if (!s->deltasSet) {
                s->firstDeltaX = dx;
                s->firstDeltaY = dy;
                s->deltasSet = 1;
            } else if (dx != s->firstDeltaX || dy != s->firstDeltaY) {
                s->buffersDiffer = 1;
            }
        } else {
            double d = buffer->distance;
            UnitsConvert(&d, Units(s), buffer->distance, buffer->units);
            pack.bufferDistance = d;
        }
        // Compares the settings as given, not the converted lengths: 1000 m against 1 km counts as
        // different. A differing resolution is enough too.
        if (buffer->distance != s->bufferDistance || buffer->units != s->bufferUnits ||
            buffer->resolution != s->bufferResolution)
            s->buffersDiffer = 1;
    } else {
        s->objectWithoutBuffer = 1;
    }
    if (s->hasReference) {
        // The pack only points at the session's reference, which must therefore stay in place as
        // long as the pack does.
        pack.reference = &s->reference;
        pack.referenceMode = 2;
    }
    if (!qv_te_append_item_to_list(&s->items, &pack, sizeof(TopoPack))) {
        *stats = before;
        jqgeo_free_geometry(g);
        return 0;
    }
    // Updated only after the append has succeeded, so a rejected geometry does not raise the
    // largest single estimate.
    s->maxEstimate = std::max(s->maxEstimate, estimate);
    qv_te_spatialobject_init(g, 0);  // taken over
    return 1;
}

// Stores the buffer settings, not the clean tolerances. The distance stays in the caller's units
// and is converted when a buffer operation runs. Objects already added are not compared again, so
// call this first.
void TopoSetTolerances(MemHandle* handle, double distance, std::int16_t units, std::int16_t method,
                       std::int32_t resolution, std::int16_t byDeltas, std::int16_t bufferMode) {
    TopoSession* s = TopoSessionOf(handle);
    if (!s) return;
    s->bufferDistance = distance;
    s->bufferUnits = units;
    s->bufferMethod = method;
    s->bufferResolution = resolution;
    s->bufferByDeltas = byDeltas;
    s->bufferMode = bufferMode;
}

// Converts the distances to the coordinate system's units. Null settings return 0, but an invalid
// session returns 1 with nothing set.
Flag16 TopoSetCleanTolerances(MemHandle* handle, const TopoCleanSettings* c) {
    if (!c) return 0;
    TopoSession* s = TopoSessionOf(handle);
    if (!s) return 1;
    std::int16_t u = Units(s);
    auto conv = [u](double v, std::int16_t from) {
        double out = v;
        UnitsConvert(&out, u, v, from);
        return out;
    };
    TopoTolerances& t = s->tolerances;
    if (c->enabled) {
        // The vertex distance must be worked out first, because sameDistance copies it: 2 in
        // distanceB then serves for both. A distance that is not positive falls back to the
        // default. With the group disabled, both keep their earlier values.
        t.vertexSnap = c->distanceB > 0 ? conv(c->distanceB, c->units) : t.defaultValue;
        t.nodeSnap = c->sameDistance    ? t.vertexSnap
                     : c->distanceA > 0 ? conv(c->distanceA, c->units)
                                        : t.defaultValue;
    }
    if (c->secondEnabled) {
        // Here a distance that is not positive means 0, not the default used by the snap
        // distances.
        t.overshoot = c->distanceC > 0 ? conv(c->distanceC, c->secondUnits) : 0;
        t.undershoot = c->distanceD > 0 ? conv(c->distanceD, c->secondUnits) : 0;
    }
    // Unlike the two groups above, a disabled area setting does not keep the old value but clears
    // it to 0.
    if (c->areaEnabled && c->area > 0) {
        double a = c->area;
        UnitsConvert(&a, UnitAreaUnit(u), c->area, c->areaUnits);
        t.sliverArea = a;
    } else {
        t.sliverArea = 0;
    }
    return 1;
}

void TopoSetCallback(MemHandle* handle, ProgressTask* task, std::int32_t total, std::int32_t span) {
    TopoSession* s = TopoSessionOf(handle);
    if (!s) return;
    s->progressOn = 1;
    s->progressTask = task;
    // The total is later divided by, so anything not positive becomes 1.
    s->progressTotal = total > 0 ? total : 1;
    s->progressSpan = span > 0 ? span : 1;
}

void TopoAddTotals(MemHandle* handle, const MapObject*, std::int32_t total, std::int32_t span) {
    TopoSession* s = TopoSessionOf(handle);
    if (!s) return;
    // Adds to the present values, including the 1 set at opening: a new session given 9 ends at
    // 10.
    s->progressTotal += total;
    s->progressSpan += span;
}

// Copies an item out, removes it, or both. The object is made first and removal comes last, so a
// failed conversion leaves the session unchanged. The caller owns the object; an index without a
// pack returns 0.
Flag16 TopoTakeItem(MemHandle* handle, std::int32_t index, int remove, MemHandle* object, std::int32_t* id,
                    std::int16_t* isSecondary) {
    TopoSession* s = TopoSessionOf(handle);
    if (!s) return 0;
    TopoPack* p = PackAt(s, index);
    if (!p) return 0;
    if (object) {
        *object = nullptr;
        MapObject* o = nullptr;
        if (!NewMapObject(object, &o, kObjRegion, 0)) return 0;
        if (!ClientGeometryToObject(PackGeometry(p), &s->coordSys, o)) {
            FreeMapObject(object);
            return 0;
        }
        if (s->stylesCaptured) ApplyStyleBlockByAttribute(o, &s->styles);
    }
    if (id) *id = p->id;
    if (isSecondary) *isSecondary = p->role == 2;
    if (remove) {
        // Removal lowers count, parts and coords, but not bounds, first kind or the mixed flag, so
        // the bounds may be wider than what remains.
        TopoListStats* st = p->listMarker == kMarkerPrimary ? &s->primary : &s->secondary;
        JqCounts n{};
        // The counts must be read before the geometry is freed, and the geometry freed before its
        // pack leaves the list.
        JqGeometryClassify(PackGeometry(p), nullptr, &n);
        st->count = std::max(0, st->count - 1);
        st->parts = std::max(0, st->parts - (n.lines + n.polygons));
        st->coords = std::max(0, st->coords - n.coords);
        jqgeo_free_geometry(PackGeometry(p));
        nlst_remove(s->items, index);
    }
    return 1;
}

// Keeps the secondary items so that new primary ones can be run against them. The largest estimate
// is rebuilt from those left, and walking backwards keeps the indexes still to be visited valid.
Flag16 TopoRemovePrimary(MemHandle* handle) {
    TopoSession* s = TopoSessionOf(handle);
    if (!s) return 0;
    s->maxEstimate = 0;
    for (std::int32_t i = nlst_tally(s->items) - 1; i >= 0; --i) {
        TopoPack* p = PackAt(s, i);
        if (p->listMarker == kMarkerPrimary) {
            jqgeo_free_geometry(PackGeometry(p));
            nlst_remove(s->items, i);
        } else {
            JqCounts n{};
            JqGeometryClassify(PackGeometry(p), nullptr, &n);
            s->maxEstimate = std::max(s->maxEstimate, Estimate(n));
        }
    }
    ResetStats(&s->primary);
    // Only the flags are cleared; the next primary object with a style then overwrites the old
    // values.
    s->stylesCaptured = s->symbolCaptured = s->linePenCaptured = s->areaStyleCaptured = 0;
    return 1;
}

void TopoClearGeometries(MemHandle* handle) {
    TopoSession* s = TopoSessionOf(handle);
    if (!s) return;
    // From the end, so that no pack is moved.
    for (std::int32_t i = nlst_tally(s->items) - 1; i >= 0; --i) {
        jqgeo_free_geometry(PackGeometry(PackAt(s, i)));
        nlst_remove(s->items, i);
    }
    // Freed after the packs, since they may point to it.
    if (s->hasReference) jqgeo_free_geometry(&s->reference);
    s->hasReference = 0;
    ResetStats(&s->primary);
    ResetStats(&s->secondary);
    s->maxEstimate = 0;
    ResetStyles(s);
}

// Tells whether the load is too big for the budget while still made up of several sizeable
// geometries. With a budget of 1,000,000 and an estimate of 1,050,000, 90 percent is 945,000: a
// largest geometry of 900,000 gives 1, but one of 1,000,000 gives 0, as it makes up nearly the
// whole load.
Flag16 TopoCheckGeometries(MemHandle* handle) {
    TopoSession* s = TopoSessionOf(handle);
    if (!s) return 0;
    std::int32_t count = nlst_tally(s->items);
    std::int64_t parts = s->primary.parts + s->secondary.parts;
    std::int64_t coords = s->primary.coords + s->secondary.coords;
    std::int64_t geometries = count + (s->hasReference ? 1 : 0);
    if (s->hasReference) {
        JqCounts n{};
        JqGeometryClassify(&s->reference, nullptr, &n);
        parts += n.lines + n.polygons;
        coords += n.coords;
    }
    double estimate =
        static_cast<double>(parts) * 600 + static_cast<double>(coords) * 144 + geometries * 360.0;
    return count >= 2 && estimate > s->memoryBudget && 0.9 * estimate >= s->maxEstimate;
}

std::int32_t TopoGeometryCount(MemHandle* handle) {
    TopoSession* s = TopoSessionOf(handle);
    return s ? nlst_tally(s->items) : 0;
}
std::int32_t TopoPrimaryCount(MemHandle* handle) {
    TopoSession* s = TopoSessionOf(handle);
    return s ? s->primary.count : 0;
}
std::int32_t TopoSecondaryCount(MemHandle* handle) {
    TopoSession* s = TopoSessionOf(handle);
    return s ? s->secondary.count : 0;
}

// Compares bounding rectangles only, so a hit means the shapes may meet, not that they do. It
// stops at the first hit.
static Flag16 RoleOverlaps(MemHandle* handle, const IntRect* r, std::int32_t role) {
    TopoSession* s = TopoSessionOf(handle);
    if (!s || !r) return 0;
    for (std::int32_t i = 0; i < nlst_tally(s->items); ++i) {
        TopoPack* p = PackAt(s, i);
        if (p->role != role) continue;
        JqGeometry* g = PackGeometry(p);
        JqCoord env[2] = {g->envMin, g->envMax};
        IntRect b;
        JqEnvelopeToRect(env, &b, &s->coordSys);
        if (RectsOverlap(&b, r)) return 1;
    }
    return 0;
}
Flag16 TopoPrimaryOverlaps(MemHandle* handle, const IntRect* r) {
    // Looks for role 1, not for the list, so a primary item added under another role is not seen.
    return RoleOverlaps(handle, r, 1);
}
Flag16 TopoSecondaryOverlaps(MemHandle* handle, const IntRect* r) {
    return RoleOverlaps(handle, r, 2);
}
