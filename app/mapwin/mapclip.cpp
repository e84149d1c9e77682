/*
 * Keeps a map's clip region and applies it in two ways: as a device region that limits what is
 * painted, and as a shape that points and object centroids are tested against. The settings own
 * the clip object and outlive a drawing, while a work record belongs to one drawing. MapClipBegin
 * resets the work and may trace the region, LayerClipObjectPrepare then brings the shape into a
 * layer's coordinates for the tests, and MapClipEnd frees both. The tests answer as if there were
 * no clip while clipping is off.
 */
#include "mapwin/mapclip.h"

#include <new>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "coordsys/xform.h"
#include "coordsys/xformobject.h"
#include "core/basics.h"
#include "draw/draw.h"
#include "geometry/objderived.h"
#include "geometry/objwalk.h"
#include "geometry/spatial.h"
#include "mapwin/mapclipregion.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/objdraw.h"

namespace {

MapObject* Obj(MemHandle h) {
    return static_cast<MapObject*>(h);
}

// The converted copy wins over the stored object. Callers check InForce first, because rec is read
// here without a null test.
const MapObject* ClipFor(const MapClipWork* work) {
    return Obj(work->layerClip ? work->layerClip : work->rec->clipObject);
}

bool InForce(const MapClipWork* work) {
    return work && work->rec && work->rec->on && work->rec->clipObject;
}

// Unselecting comes before deleting, so the window does not go on clipping by a region that is
// gone.
void RegionRelease(MapClipWork* work, PwlWindow* window) {
    if (work->regionSelected) MapClipRegionUnselect(window);
    work->regionSelected = 0;
    MapClipRegionDelete(work->region);
    work->region = nullptr;
}

// The clip object's outline traced as a region of the window, in the view
// being drawn.
void RegionBuild(const MapRenderCtx* rc, MapClipWork* work) {
    PwlWindow* window = rc->draw;
    const MapClipRec* rec = work->rec;
    RegionRelease(work, window);
    CoordSysRec cs;
    // The range test must precede the cast: an index of 256 would wrap to 0 and pick the wrong
    // system.
    if (rec->csIndex < 0 || rec->csIndex > 255 ||
        !CoordSysTableGet(static_cast<std::uint8_t>(rec->csIndex), &cs))
        return;  // drawn unclipped
    CoordTransform t;
    MakeTransform(&t, MapRenderSys(rc, rc->content), &cs);
    XformSetOutputRange(
        &t, MapRenderOutputKind(rc) == kMapOutputExport || MapRenderOutputKind(rc) == kMapOutputPrint);
    // The outline is drawn from a copy, which is freed below; the settings keep their own object.
    MemHandle clone = ObjClone(Obj(rec->clipObject));
    if (!clone) return;
    ObjDrawStyle style = CurrentStyles;
    style.borderPen = PenStyle{1, 2, 0, 0};
    style.brush = BrushStyle{2, 0, 0xFFFFFF, 0};
    // Save and restore stand outside the path test, so they stay paired even when no path could be
    // begun.
    DrawStateSave(window);
    if (MapClipPathBegin(window)) {
        ObjDraw(window, Obj(clone), &t, &style, 0, 0, 0, 0);
        work->region = MapClipPathEnd(window);
    }
    DrawStateRestore(window);
    FreeMapObject(&clone);
}

}  // namespace

Flag16 MapWinClipAlloc(MapClipRec** rec) {
    *rec = new (std::nothrow) MapClipRec{};
    if (!*rec) return 0;
    // New maps clip by the method the preferences name.
    std::int16_t method = 0;
    // A preference outside 0 to 2 falls back to 0: a stored 5 gives method 0, a stored 2 stays 2.
    PrefsGet(&method, 4, 314, sizeof method);
    (*rec)->method = method >= 0 && method <= 2 ? method : 0;
    return 1;
}

// Nulls the caller's pointer, so a second call does nothing.
void MapWinClipFree(MapClipRec** rec) {
    if (!rec || !*rec) return;
    FreeMapObject(&(*rec)->clipObject);
    delete *rec;
    *rec = nullptr;
}

// Ownership passes only on success, when *object becomes null; after a 0 the caller still owns it.
// The object must not be the one already stored, since that one is freed before the new handle is
// put in place. Success also turns clipping on.
Flag16 MapWinSetClipObject(MapClipRec* rec, MemHandle* object, std::int32_t csIndex) {
    if (!rec || !object || !*object) return 0;
    MemHandle use = nullptr;
    switch (Obj(*object)->kind) {
        case kObjRegion:
            use = *object;
            break;
        case kObjText:
        case kObjRect:
        case kObjRoundRect:
        case kObjEllipse:
            // Conversion runs before anything is freed, so a failure leaves both the given object
            // and the old clip intact.
            use = ObjConvertWithResolution(Obj(*object), 1, ObjGetCurveResolution());
            if (!use) return 0;
            FreeMapObject(object);
            break;
        default:
            return 0;
    }
    *object = nullptr;
    FreeMapObject(&rec->clipObject);
    rec->clipObject = use;
    rec->csIndex = csIndex;
    rec->on = 1;
    return 1;
}

// The handle is lent, not copied: the settings still own it, and it ends with the next
// MapWinSetClipObject or MapWinClipFree.
Flag16 MapWinGetClipObject(const MapClipRec* rec, MemHandle* object, std::int32_t* csIndex) {
    if (!rec || !rec->clipObject) return 0;
    if (object) *object = rec->clipObject;
    if (csIndex) *csIndex = rec->csIndex;
    return 1;
}

Flag16 MapWinSetClipOn(MapClipRec* rec, std::int16_t on) {
    if (!rec || !rec->clipObject) return 0;
    rec->on = on ? 1 : 0;
    return 1;
}

Flag16 MapWinClipOn(const MapClipRec* rec) {
    return rec && rec->on ? 1 : 0;
}

Flag16 MapWinSetClipMethod(MapClipRec* rec, std::int16_t method) {
    if (rec) rec->method = method;
    return 1;
}

void MapWinClipMethod(const MapClipRec* rec, std::int16_t* method) {
    if (method) *method = rec ? rec->method : 0;
}

Flag16 LayerClipContainsPoint(const MapClipWork* work, const IntPoint* point) {
    if (!InForce(work)) return 1;
    return ObjCoversPoint(point, ClipFor(work));
}

Flag16 MapClipSkipObject(const MapClipWork* work, const MapObject* object) {
    if (!InForce(work) || work->rec->method == kClipDisplayAll || object->kind == kObjText) return 0;
    IntPoint c;
    // An object without a centroid is kept. The test looks at that one point, so an object
    // reaching into the clip region is still skipped when its centroid lies outside.
    if (!ObjGetCentroid(object, &c)) return 0;
    return ObjCoversPoint(&c, ClipFor(work)) ? 0 : 1;
}

MapClipWork* MapClipInForce(MapClipWork* work) {
    return InForce(work) ? work : nullptr;
}

// Returns 1 just when the selection changed. A second select in a row gives 0, so a caller can
// tell whether it has something to undo.
Flag16 MapClipSelectRegion(PwlWindow* window, MapClipWork* work, int select) {
    if (!InForce(work)) return 0;
    if (select) {
        if (work->regionSelected || !work->region) return 0;
        if (!MapClipRegionSelectInto(window, work->region)) return 0;
        work->regionSelected = 1;
        return 1;
    }
    if (!work->regionSelected) return 0;
    MapClipRegionUnselect(window);
    work->regionSelected = 0;
    return 1;
}

// The work is overwritten without freeing what it held, so one still in use must go through
// MapClipEnd first.
void MapClipBegin(const MapRenderCtx* rc, MapClipWork* work, int buildRegion) {
    if (!work) return;
    *work = MapClipWork{};
    work->rec = rc && rc->content ? rc->content->clip : nullptr;
    work->window = rc ? rc->draw : nullptr;
    if (!buildRegion || !InForce(work) || work->rec->method == kClipOverlay) return;
    RegionBuild(rc, work);
    if (work->rec->method == kClipDisplayAll) MapClipSelectRegion(work->window, work, 1);
}

void MapClipEnd(MapClipWork* work) {
    if (!work) return;
    // Whatever clipping did meanwhile, the region built goes.
    RegionRelease(work, work->window);
    FreeMapObject(&work->layerClip);
    *work = MapClipWork{};
}

void LayerClipObjectPrepare(MapClipWork* work, const LayerRec* layer) {
    if (!work || !work->rec || !work->rec->clipObject || !layer) return;
    const MapClipRec* rec = work->rec;
    // Both the layer's base table and the source handle must match, so a replaced clip object
    // forces a new conversion.
    if (work->layerClip && work->layerClipKey == layer->baseTable && work->layerClipSource == rec->clipObject)
        return;
    FreeMapObject(&work->layerClip);
    work->layerClipKey = nullptr;
    CoordSysRec from, to;
    if (rec->csIndex < 0 || rec->csIndex > 255 ||
        !CoordSysTableGet(static_cast<std::uint8_t>(rec->csIndex), &from))
        return;
    LayerGetCoordSys(layer, &to);
    MemHandle clone = ObjClone(Obj(rec->clipObject));
    if (!clone) return;
    // Between equal systems the plain copy serves as it is.
    if (!CSysSameAs(&from, &to, 0)) {
        CoordTransform t;
        MakeTransform(&t, &from, &to);
        if (!XformObject(Obj(clone), &t)) {
            FreeMapObject(&clone);
            return;
        }
    }
    work->layerClip = clone;
    work->layerClipKey = layer->baseTable;
    work->layerClipSource = rec->clipObject;
}
