#include "mapwin/mapclip.h"

#include <new>

#include "geometry/objderived.h"
#include "geometry/objwalk.h"
#include "geometry/spatial.h"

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
    return *rec ? 1 : 0;
}

void MapWinClipFree(MapClipRec** rec) {
    if (!rec || !*rec) return;
    FreeMapObject(&(*rec)->clipObject);
    FreeMapObject(&(*rec)->layerClip);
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
