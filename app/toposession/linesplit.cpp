// A cutting line extended to a box around the target and turned into the
// first region that the line and the box form.
#include "core/memory.h"
#include "toposession/topology.h"

namespace {

// Operation number of the second run, whose results go to LineSplitTakeResult.
constexpr std::int32_t kOpEnclose = 9;
constexpr std::int32_t kOpCutterLines = 20;

bool Within(const JqCoord& c, const JqCoord env[2]) {
    return c.x >= env[0].x && c.x <= env[1].x && c.y >= env[0].y && c.y <= env[1].y;
}

// Moves `end` to where the line from `inner` through it meets the box.
void Extend(JqCoord* end, const JqCoord& inner, const JqCoord env[2], const JqCoord box[5]) {
    // An end that already lies outside the box is left alone, since the line crosses the border
    // there without help.
    if (!Within(*end, env)) return;
    JqCoord hits[4];
    int n = 0;
    for (int e = 0; e < 4; ++e) {
        JqCoord hit;
        if (qv_te_cogo_int_lin_vec(&inner, end, &box[e], &box[e + 1], &hit, 0)) hits[n++] = hit;
    }
    if (n == 0) return;
    JqCoord chosen = hits[0];
    // A line through the box can meet it on both sides, so the hit nearer to the end than to the
    // inner point is the one ahead. With inner at x = 2, end at x = 4 and a box from 0 to 10, the
    // hit at 0 is 4 from the end and 2 from inner, while the hit at 10 is 6 and 8, so 10 is
    // chosen.
    if (n >= 2) {
        for (int i = 0; i < n; ++i)
            if (qv_te_cogo_dist_2pts(&hits[i], end) < qv_te_cogo_dist_2pts(&hits[i], &inner)) {
                chosen = hits[i];
                break;
            }
    }
    end->x = chosen.x;
    end->y = chosen.y;
    end->z = chosen.z;
}

// Keeps the first object a run delivers and frees the later ones. Clearing the caller's handle
// after taking it over leaves a single owner.
Flag16 LineSplitTakeResult(void* data, void* result, TopoIds* ids) {
    auto* out = static_cast<MemHandle*>(data);
    auto* made = static_cast<MemHandle*>(result);
    TopoFreeIds(&ids);
    if (!out) return 0;
    if (*out) {
        FreeMapObject(made);
        return 1;
    }
    *out = *made;
    *made = nullptr;
    return 1;
}

}  // namespace

// The caller's rectangle is changed: it comes back widened to hold the line. On success the caller
// owns whatever object is left in the output handle.
Flag16 LineSplit(const MapObject* line, IntRect* rect, const CoordSysRec* cs, MemHandle* out) {
    if (!out) return 0;
    *out = nullptr;
    if (!line || !rect || !ObjIsLinearKind(line)) return 0;
    if (line->kind == kObjPolyline && line->u.poly.sectionCount > 1) return 0;
    JqGeometry g;
    qv_te_spatialobject_init(&g, 0);
    if (!ObjectToClientGeometry(line, cs, &g)) return 0;
    // The margin of one unit keeps the line's outermost points off the border, so that Extend has
    // room to move them outwards.
    RectUnion(rect, &line->bounds);
    RectInflate(rect, 1, 1);
    JqCoord env[2];
    JqEnvelopeFromRect(rect, cs, env);
    JqCoord corners[5];
    jqgeo_make_box(env, corners);
    JqGeometry box;
    qv_te_spatialobject_init(&box, 0);
    JqCurve* curve = jqgeo_have_curve(&g);
    if (!curve || nlst_tally(curve->coords) < 2 || !jqgeo_make_polyline(corners, 5, &box)) {
        jqgeo_free_geometry(&g);
        jqgeo_free_geometry(&box);
        return 0;
    }
    std::int32_t n = nlst_tally(curve->coords);
    auto at = [curve](std::int32_t i) { return static_cast<JqCoord*>(nlst_index(curve->coords, i)); };
    // Both ends are moved in place inside the curve's list. For a line of two points the second
    // call starts from the first point's new position, which leaves the direction unchanged.
    Extend(at(0), *at(1), env, corners);
    Extend(at(n - 1), *at(n - 2), env, corners);
    box.envMin = env[0];
    box.envMax = env[1];

    MemHandle session = nullptr;
    if (!TopoSessionOpen(&session, 1, 0, cs, 2)) {
        jqgeo_free_geometry(&g);
        jqgeo_free_geometry(&box);
        return 0;
    }
    Flag16 ok = TopoAddGeometry(&session, &g, 0, 1, 1, 0, nullptr);
    // The session owns the geometry once it has accepted it, so it is freed here only after a
    // refusal.
    if (!ok) jqgeo_free_geometry(&g);
    bool addFailed = false;
    if (ok) {
        MemHandle first = nullptr;
        // The object of this run is thrown away; only its success matters, as it decides whether
        // the box joins the session before the enclosing run.
        if (TopoRunToObject(&session, kOpCutterLines, &first, 0)) {
            if (first) FreeMapObject(&first);
            if (!TopoAddGeometry(&session, &box, 0, 1, 2, 0, nullptr)) {
                addFailed = true;
                ok = 0;
            }
        }
        if (!addFailed) ok = TopoRunRules(&session, kOpEnclose, LineSplitTakeResult, out, 1, nullptr);
    }
    jqgeo_free_geometry(&box);
    TopoSessionClose(&session);
    return ok;
}
