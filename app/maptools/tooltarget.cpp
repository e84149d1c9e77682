// Tool targets: a map tool acts on a layer's table, and may change it only
// where the layer is the editable one.
#include "maptools/tooltarget.h"

#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xformobject.h"
#include "core/errors.h"
#include "frame/notify.h"
#include "geometry/mapobject.h"
#include "maptools/handlepick.h"
#include "maptools/snap.h"
#include "maptools/toolpick.h"
#include "mapwin/hooks.h"
#include "mapwin/maplayer.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "res/msgids.h"
#include "tables/objstore.h"
#include "tables/predicates.h"
#include "tables/rowedit.h"
#include "winkinds/winkind.h"

namespace {

// New objects go in with this code and row 0; an edited object is written back under its own rowId
// with the caller's mode.
constexpr std::int32_t kEditNewObject = 10;

// Holds a copy of the ops, so the struct handed to ToolTargetKindRegister need not outlive that
// call.
struct ToolTargetKindEntry {
    int kind;
    ToolTargetKindOps ops;
};
// Holds at most one entry per kind. KindTarget hands out pointers into this vector, so they must
// not be kept across a registration, which may move or erase the entries.
std::vector<ToolTargetKindEntry> gToolTargetKinds;

// The registered table target of a window of such a kind, or null.
const ToolTargetKindOps* KindTarget(PwlWindow* window) {
    if (!window) return nullptr;
    const int kind = MapUiWindowKind(window);
    for (const ToolTargetKindEntry& e : gToolTargetKinds)
        if (e.kind == kind) return &e.ops;
    return nullptr;
}

// The kind alone is not enough: the window must also have its map record. WinLabelState
// dereferences that record without a test of its own and relies on this check.
bool HasTargets(PwlWindow* window) {
    const int kind = MapUiWindowKind(window);
    return (kind == kWinKindMap || kind == kWinKindCartLegend) && MapWinFromWindow(window);
}

// The windows that show the table draw it again with the stored object.
void ShowStoredObject(TableRec* table) {
    // A table without a base record is passed over silently, as there is nothing to notify for.
    if (BaseTableRec* base = TableObjectBase(table)) NotifyTableChangedArea(base, nullptr, nullptr, 0, 0, 0);
}

}  // namespace

// Compares addresses only. A reference {L, null} and the resolved {L, L->table} count as
// different, so resolve both through LayerResolveTable before comparing them.
Flag16 ObjRefEquals(const LayerRec* layer1, const TableRec* table1, const LayerRec* layer2,
                    const TableRec* table2) {
    return layer1 == layer2 && table1 == table2 ? 1 : 0;
}

void LayerRefInit(ObjRef* out, LayerRec* layer, TableRec* table) {
    if (out) *out = ObjRef{layer, table};
}

void LayerResolveTable(LayerRec* layer, TableRec* table, LayerRec** layerOut, TableRec** tableOut) {
    if (layerOut) *layerOut = layer;
    // An explicit table wins even over a layer that has another one; with neither, the result is
    // null.
    if (tableOut) *tableOut = table ? table : layer ? layer->table : nullptr;
}

// Both outputs are reset first, so a 0 return leaves null and 0 in them. A table given without a
// layer still returns 1, but with editable 0, because the permission comes from the layer's flag.
Flag16 WinToolTarget(PwlWindow* window, LayerRec* layer, TableRec* table, TableRec** tableOut,
                     int* editable) {
    if (tableOut) *tableOut = nullptr;
    if (editable) *editable = 0;
    if (!window || !HasTargets(window)) return 0;
    TableRec* t = nullptr;
    LayerResolveTable(layer, table, nullptr, &t);
    if (!t) return 0;
    if (tableOut) *tableOut = t;
    if (editable) *editable = layer && (layer->flags & kLayerEditable) ? 1 : 0;
    return 1;
}

Flag16 WinLabelState(PwlWindow* window, MapLabelState** out) {
    if (out) *out = nullptr;
    if (!HasTargets(window)) return 0;
    auto* state = static_cast<MapLabelState*>(MapWinFromWindow(window)->labelState);
    if (out) *out = state;
    return state ? 1 : 0;
}

void ToolTargetKindRegister(int kind, const ToolTargetKindOps* ops) {
    // Erasing first makes a second registration replace the earlier one, and leaves null ops with
    // nothing more to do than remove the kind.
    std::erase_if(gToolTargetKinds, [kind](const ToolTargetKindEntry& e) { return e.kind == kind; });
    if (ops) gToolTargetKinds.push_back(ToolTargetKindEntry{kind, *ops});
}

Flag16 ToolTargetIsTable(PwlWindow* window) {
    return KindTarget(window) ? 1 : 0;
}

// A registered kind is tried first and never falls through to the map layers: without a table it
// returns 0. Once a table is found, the reference is filled even when the store fails, so callers
// must go by the return value and not by a non-null table.
Flag16 ToolStoreNewObject(PwlWindow* window, MapObject* object, ObjRef* out) {
    LayerRefInit(out, nullptr, nullptr);
    if (!object) return 0;
    if (const ToolTargetKindOps* k = KindTarget(window)) {
        TableRec* table = k->table ? k->table(window) : nullptr;
        if (!table) return 0;
        const Flag16 stored = ObjStoreInTableRow(table, 0, object, nullptr, nullptr, kEditNewObject);
        LayerRefInit(out, nullptr, table);
        if (stored) ShowStoredObject(table);
        return stored;
    }
    if (!HasTargets(window)) return 0;
    LayerRec* layer = nullptr;
    // MapWinGetEditLayer answers through the pointer to `layer`; if it stays null there is no
    // editable layer and nothing is stored.
    MapEditLayerArgs args{window, &layer, nullptr, nullptr};
    MapWinGetEditLayer(&args);
    if (!layer || !layer->table) return 0;
    LayerRefInit(out, layer, nullptr);
    const Flag16 stored = ObjStoreInTableRow(layer->table, 0, object, nullptr, nullptr, kEditNewObject);
    LayerRefInit(out, layer, layer->table);
    if (stored) ShowStoredObject(layer->table);
    return stored;
}

Flag16 ToolStoreObject(PwlWindow* window, MapObject* object, LayerRec* layer, TableRec* table,
                       const IntRect* previousBounds, int mode) {
    TableRec* t = nullptr;
    int editable = 0;
    if (!object || !WinToolTarget(window, layer, table, &t, &editable)) return 0;
    // Two separate permissions are needed: the layer's editable flag and the table's own state. A
    // call with a table but no layer ends here too, with the message, while a window without
    // targets has already returned 0 silently.
    if (!editable || !TblIsEditable(t)) {
        ReportError(kSevError, kMsgReadOnly);
        return 0;
    }
    // The edit code opens the change that Undo takes back; the objects
    // stored after it with code 0 belong to the same change.
    if (mode > 0)
        if (BaseTableRec* base = TableObjectBase(t))
            if (!TableBeginEdit(t, base, mode)) return 0;
    if (!ObjStoreInTableRow(t, object->rowId, object, nullptr, previousBounds, mode)) return 0;
    // Every window of the table draws the changed object; the edited one's
    // menus offer the undo.
    ShowStoredObject(t);
    MapWinInvalidate(MapWinFromWindow(window));
    WinSendNotify(window, kNotifyMenusRebuilt);
    return 1;
}

// Registered kinds are not consulted here, so callers that serve them ask KindTarget first, as
// ToolTargetXformQuiet does.
ObjRef ToolTargetRef(PwlWindow* window) {
    LayerRec* layer = nullptr;
    if (HasTargets(window)) {
        MapEditLayerArgs args{window, &layer, nullptr, nullptr};
        MapWinEditLayerInfo(&args);
    }
    return ObjRef{layer, layer ? layer->table : nullptr};
}

// For a layer the result points into the layer's own record and is no copy, so it must not be used
// after the layer is gone.
Flag16 ToolTargetXformQuiet(PwlWindow* window, const CoordTransform** out) {
    if (out) *out = nullptr;
    const CoordTransform* t = nullptr;
    // A registered kind whose transform is missing or returns null gives 0; the editable layer is
    // not tried in its place.
    if (const ToolTargetKindOps* k = KindTarget(window)) {
        if (k->transform) t = k->transform(window);
    } else if (const ObjRef target = ToolTargetRef(window); target.layer) {
        t = &target.layer->mapTransform;
    }
    if (out) *out = t;
    return t ? 1 : 0;
}

Flag16 ToolTargetXform(PwlWindow* window, const CoordTransform** out) {
    if (ToolTargetXformQuiet(window, out)) return 1;
    ReportError(kSevError, kMsgNoWindowCoordSys);
    return 0;
}

Flag16 WinIsMap(PwlWindow* window) {
    return window && MapUiWindowKind(window) == kWinKindMap ? 1 : 0;
}

Flag16 ToolShowObjectInfo(PwlWindow* window, LayerRec* layer, TableRec* table, MapObject* object) {
    auto dialog = MapWinGetHooks()->objectInfoDialog;
    // Only map windows have object pages; a legend window shows nothing.
    if (!dialog || !WinIsMap(window)) return 0;
    if (object) return dialog(window, layer, table, object, layer && LayerIsEditable(layer) ? 1 : 0, 1);
    SelectionWalk walk;
    MapObject o;
    // Initialised before the walk because ObjFreeData below runs whether or not a selected object
    // was found.
    InitMapObject(&o, kObjNone);
    ObjRef ref{};
    Flag16 changed = 0;
    if (SelectionFetchNextObject(&walk, window, &o, &ref, 1, 0, nullptr)) {
        // Passes nothing to receive a further object: only the first selected one is shown,
        // however many are selected.
        SelectionFetchNextObject(&walk, window, nullptr, nullptr, 0, 0, nullptr);
        changed =
            dialog(window, ref.layer, ref.table, &o, ref.layer && LayerIsEditable(ref.layer) ? 1 : 0, 1);
    }
    ObjFreeData(&o);
    return changed;
}

// The snapped node in `system`: as its layer stores it, through longitude and
// latitude when the two earth systems differ.
static bool SnappedNodeIn(PwlWindow* window, const CoordSysRec* system, DPoint* out) {
    ObjRef ref{};
    IntPoint node{};
    // Any missing piece returns false with `out` untouched, which lets the caller fall back to the
    // pixel's position.
    if (!system || !SnapPointRef(window, &ref) || !ref.layer || !SnapPointNode(window, &node)) return false;
    CoordSysRec own{};
    LayerGetCoordSys(ref.layer, &own);
    DPoint stored{};
    CSysIntToCoords(&node, &stored, &own, 1);
    // A type of 0 on either side also takes the stored coordinates as they are, without a
    // conversion.
    if (CSysGetType(&own) == 0 || CSysGetType(system) == 0 || CSysSameAs(system, &own, 0)) {
        *out = stored;
        return true;
    }
    // There is no direct step between two systems: the node is unprojected from its layer's system
    // to longitude and latitude, then projected into the requested one.
    DPoint lonLat{};
    CSysUnprojectPoints(&stored, &lonLat, &own, 1);
    CSysProjectPoints(&lonLat, out, system, 1);
    return true;
}

// Acts on the press alone. `coordSys` should be the map's own system: the pixel fallback does not
// take it, yet the hook receives it as the system of the point in both cases.
void ControlPointToolEvent(PwlWindow* window, const CoordSysRec* coordSys, PwlEvent* event) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !event || MapUiEventKind(event) != kMapUiMouseDown) return;
    int h = 0, v = 0;
    MapUiEventMouse(event, &h, &v);
    // A node that snapping finds gives its stored coordinates, not its pixel's.
    DPoint at{};
    if (!SnappedNodeIn(window, coordSys, &at)) MapWinPixelToMap(map->content, h, v, &at);
    if (const MapWinHooks* hooks = MapWinGetHooks(); hooks->rasterPointPicked)
        hooks->rasterPointPicked(&at, coordSys);
}
