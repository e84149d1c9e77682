// Object operations: built-ins that make a new object, or an area figure, from
// one or two objects by a set operation.
#include <cstdio>

#include "core/errors.h"
#include "geometry/collection.h"
#include "kestrel/expr.h"
#include "kestrel/runstate.h"
#include "kestrel_lib/apprec.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnfamilies.h"
#include "kestrel_lib/fnobjects.h"
#include "kestrel_lib/sessioncs.h"
#include "objects/objops.h"
#include "tables/rowfetch.h"

namespace {

constexpr MessageId kMsgKindRefused = 651;
constexpr MessageId kMsgNotCollectable = 1281;
constexpr MessageId kMsgOperationFailed = 989;

enum : int {
    kFnOverlayNodes = 2576,
    kFnIntersectNodes = 2577,
    kFnOverlap = 2578,
    kFnErase = 2579,
    kFnCombine = 2581,
    kFnProportionOverlap = 2584,
    kFnAreaOverlap = 2585,
    kFnConvexHull = 2589,
};

constexpr unsigned Bit(ObjectKind k) {
    return 1u << k;
}
constexpr unsigned kNoPointsTexts =
    Bit(kObjPoint) | Bit(kObjText) | Bit(kObjMultipoint) | Bit(kObjCollection);
constexpr unsigned kNoLines = Bit(kObjLine) | Bit(kObjArc) | Bit(kObjPolyline);

struct Masks {
    unsigned first, second;
};

Masks KindMasks(int id) {
    switch (id) {
        case kFnOverlayNodes:
        case kFnIntersectNodes:
        case kFnOverlap:
            return {kNoPointsTexts, kNoPointsTexts};
        case kFnErase:
            return {kNoPointsTexts, kNoPointsTexts | kNoLines};
        case kFnProportionOverlap:
        case kFnAreaOverlap:
            return {kNoPointsTexts | kNoLines, kNoPointsTexts | kNoLines};
        default:
            return {Bit(kObjText), 0};
    }
}

struct ObjArg {
    const MapObject* object = nullptr;
    std::uint8_t csys = 0;
};

Flag16 ReadObject(const FnCall& call, int k, unsigned refused, ObjArg* out) {
    ValueCell* cell = call.Arg(k);
    if (cell->type == kValObjectRef && !ObjectValueFinish(cell)) return 0;
    if (cell->type != kValObject || !cell->ptr) return FnBadArg(call, k);
    out->object = static_cast<const MapObject*>(cell->ptr);
    out->csys = static_cast<std::uint8_t>(cell->extra & 0xFF);
    if (refused & Bit(out->object->kind)) {
        char number[8], kind[64];
        std::snprintf(number, sizeof number, "%d", k);
        ObjectKindText(out->object, kind, sizeof kind);
        ReportError(kSevError, kMsgKindRefused, number, kind);
        return 0;
    }
    return 1;
}

bool Collectable(const MapObject* o) {
    return o->kind == kObjCollection || ObjIsCollectable(o);
}

}  // namespace

Flag16 BiObjectOp(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    int id = call.Id();
    Masks masks = KindMasks(id);
    ObjArg a, b;
    if (!ReadObject(call, 1, masks.first, &a)) return 0;
    bool two = id != kFnConvexHull;
    if (two && !ReadObject(call, 2, masks.second, &b)) return 0;
    std::int16_t mode = 0;
    if (id == kFnIntersectNodes) {
        if (!FnArgSmallInt(call, 3, &mode)) return 0;
        if (mode < 1 || mode > 7) return FnOutOfRange(call, 3);
    }
    if (id == kFnCombine && (!Collectable(a.object) || !Collectable(b.object))) {
        ReportError(kSevError, kMsgNotCollectable, call.Name());
        return 0;
    }
    CoordSysRec cs;
    if (!CoordSysTableGet(a.csys, &cs)) return FnBadArg(call, 1);
    // The second object joins the first one's coordinate system, as a copy.
    ValueCell second{};
    if (two && b.csys != a.csys) {
        if (!CopyValue(&second, call.Arg(2))) return 0;
        if (!TransformObjectValue(&second, call.Arg(1))) {
            FreeValue(&second);
            return 0;
        }
        b.object = static_cast<const MapObject*>(second.ptr);
    }
    MemHandle result = nullptr;
    double figure = 0;
    Flag16 haveFigure = 0;
    switch (id) {
        case kFnOverlayNodes:
            result = ObjOverlayNodes(a.object, b.object, &cs);
            break;
        case kFnIntersectNodes:
            result = ObjIntersectNodes(a.object, b.object, mode, &cs);
            break;
        case kFnOverlap:
            result = ObjOverlap(a.object, b.object, &cs);
            break;
        case kFnErase:
            result = ObjErase(a.object, b.object, &cs);
            break;
        case kFnCombine:
            result = ObjCombine(a.object, b.object, &cs);
            break;
        case kFnConvexHull:
            result = ObjConvexHull(a.object, &cs);
            break;
        case kFnProportionOverlap:
        case kFnAreaOverlap: {
            int legacy = RunningApp() && SyntaxVersion() < 550;
            haveFigure = id == kFnProportionOverlap
                             ? ObjProportionOverlap(a.object, b.object, &figure, &cs, legacy)
                             : ObjAreaOverlap(a.object, b.object, &figure, &cs, GetCurrentUnits(2), 0, 0);
            break;
        }
        default:
            break;
    }
    FreeValue(&second);
    if (haveFigure) return FnSetDouble(call.Result(), figure);
    if (!result) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgOperationFailed, call.Name());
        return 0;
    }
    return SetObjectResult(call.Result(), result, a.csys);
}
