#include "mapwin/mapclip.h"

#include <new>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "coordsys/xform.h"
#include "core/basics.h"
#include "draw/draw.h"
#include "geometry/objderived.h"
#include "geometry/objwalk.h"
#include "geometry/spatial.h"
#include "kestrel/xformobject.h"
#include "mapwin/mapclipregion.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/objdraw.h"

namespace {

MapObject* Obj(MemHandle h) {
    return static_cast<MapObject*>(h);
}

const MapObject* ClipFor(const MapClipRec* rec) {
    return Obj(rec->layerClip ? rec->layerClip : rec->clipObject);
}

}  // namespace

Flag16 MapWinClipAlloc(MapClipRec** rec) {
    *rec = new (std::nothrow) MapClipRec{};
    if (!*rec) return 0;
    // New maps clip by the method the preferences name.
    std::int16_t method = 0;
    PrefsGet(&method, 4, 314, sizeof method);
    (*rec)->method = method >= 0 && method <= 2 ? method : 0;
    return 1;
}

void MapWinClipFree(MapClipRec** rec) {
    if (!rec || !*rec) return;
    FreeMapObject(&(*rec)->clipObject);
    FreeMapObject(&(*rec)->layerClip);
    MapClipRegionDelete((*rec)->region);
    delete *rec;
    *rec = nullptr;
}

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
            use = ObjConvertWithResolution(Obj(*object), 1, ObjGetCurveResolution());
            if (!use) return 0;
            FreeMapObject(object);
            break;
        default:
            return 0;
    }
    *object = nullptr;
    FreeMapObject(&rec->clipObject);
    FreeMapObject(&rec->layerClip);
    rec->clipObject = use;
    rec->csIndex = csIndex;
    rec->layerClipKey = nullptr;
    rec->on = 1;
    return 1;
}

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

Flag16 LayerClipContainsPoint(const MapClipRec* rec, const IntPoint* point) {
    if (!rec || !rec->on || !rec->clipObject) return 1;
    return ObjCoversPoint(point, ClipFor(rec));
}

Flag16 MapClipSkipObject(const MapClipRec* rec, const MapObject* object) {
    if (!rec || !rec->on || !rec->clipObject || rec->method == kClipDisplayAll || object->kind == kObjText)
        return 0;
    IntPoint c;
    if (!ObjGetCentroid(object, &c)) return 0;
    return ObjCoversPoint(&c, ClipFor(rec)) ? 0 : 1;
}

Flag16 MapClipActive(const MapContent* map) {
    return map && map->clip && map->clip->on && map->clip->clipObject ? 1 : 0;
}

void MapClipRegionRelease(MapClipRec* rec, PwlWindow* window) {
    if (!rec) return;
    if (rec->regionSelected) MapClipSelectRegion(window, rec, 0);
    MapClipRegionDelete(rec->region);
    rec->region = nullptr;
}

void MapClipRegionBuild(PwlWindow* window, const MapContent* map) {
    MapClipRec* rec = map ? map->clip : nullptr;
    if (!rec || !rec->clipObject) return;
    MapClipRegionRelease(rec, window);
    CoordSysRec cs;
    if (rec->csIndex < 0 || rec->csIndex > 255 ||
        !CoordSysTableGet(static_cast<std::uint8_t>(rec->csIndex), &cs))
        return;  // drawn unclipped
    CoordTransform t;
    MakeTransform(&t, MapRenderSys(map), &cs);
    XformSetOutputRange(
        &t, MapRenderOutputKind(map) == kMapOutputExport || MapRenderOutputKind(map) == kMapOutputPrint);
    MemHandle clone = ObjClone(Obj(rec->clipObject));
    if (!clone) return;
    // The region is the clip object's outline traced as a path of the window.
    ObjDrawStyle style = CurrentStyles;
    style.borderPen = PenStyle{1, 2, 0, 0};
    style.brush = BrushStyle{2, 0, 0xFFFFFF, 0};
    DrawStateSave(window);
    if (MapClipPathBegin(window)) {
        ObjDraw(window, Obj(clone), &t, &style, 0, 0, 0, 0);
        rec->region = MapClipPathEnd(window);
    }
    DrawStateRestore(window);
    FreeMapObject(&clone);
}

Flag16 MapClipSelectRegion(PwlWindow* window, MapClipRec* rec, int select) {
    if (!rec || !rec->on || !rec->clipObject) return 0;
    if (select) {
        if (rec->regionSelected || !rec->region) return 0;
        if (!MapClipRegionSelectInto(window, rec->region)) return 0;
        rec->regionSelected = 1;
        return 1;
    }
    if (!rec->regionSelected) return 0;
    MapClipRegionUnselect(window);
    rec->regionSelected = 0;
    return 1;
}

void MapClipBegin(PwlWindow* window, const MapContent* map) {
    MapClipRec* rec = map ? map->clip : nullptr;
    if (!rec) return;
    rec->layerClipKey = nullptr;
    if (!rec->on || !rec->clipObject || rec->method == kClipOverlay) return;
    MapClipRegionBuild(window, map);
    if (rec->method == kClipDisplayAll) MapClipSelectRegion(window, rec, 1);
}

void MapClipEnd(PwlWindow* window, const MapContent* map) {
    MapClipRec* rec = map ? map->clip : nullptr;
    if (!rec) return;
    if (!rec->on) {
        // Clipping went off during the pass: the region it built still goes.
        if (rec->regionSelected) MapClipRegionUnselect(window);
        rec->regionSelected = 0;
        MapClipRegionDelete(rec->region);
        rec->region = nullptr;
        return;
    }
    if (rec->method == kClipDisplayAll) MapClipSelectRegion(window, rec, 0);
    if (rec->method != kClipOverlay) MapClipRegionRelease(rec, window);
    FreeMapObject(&rec->layerClip);
    rec->layerClipKey = nullptr;
}

void LayerClipObjectPrepare(MapClipRec* rec, const LayerRec* layer) {
    if (!rec || !rec->clipObject || !layer) return;
    if (rec->layerClip && rec->layerClipKey == layer->baseTable) return;
    FreeMapObject(&rec->layerClip);
    rec->layerClipKey = nullptr;
    CoordSysRec from, to;
    if (rec->csIndex < 0 || rec->csIndex > 255 ||
        !CoordSysTableGet(static_cast<std::uint8_t>(rec->csIndex), &from))
        return;
    LayerGetCoordSys(layer, &to);
    MemHandle clone = ObjClone(Obj(rec->clipObject));
    if (!clone) return;
    if (!CSysSameAs(&from, &to, 0)) {
        CoordTransform t;
        MakeTransform(&t, &from, &to);
        if (!XformObject(Obj(clone), &t)) {
            FreeMapObject(&clone);
            return;
        }
    }
    rec->layerClip = clone;
    rec->layerClipKey = layer->baseTable;
}
