// Object operations: built-ins that make a new object, or an area figure, from
// one or two objects by a set operation.
#include <cstdio>

#include "coordsys/sessioncs.h"
#include "core/apprec.h"
#include "core/errors.h"
#include "geometry/collection.h"
#include "geometry/objderived.h"
#include "geometry/objwalk.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnfamilies.h"
#include "kestrel_lib/fnobjects.h"
#include "objects/objmove.h"
#include "objects/objops.h"
#include "res/msgids.h"
#include "tables/opentables.h"
#include "tables/rowfetch.h"

namespace {

// Runs the built-ins that derive something from map objects: buffers and offsets in BiObjectMove,
// node extraction, conversion and rotation in BiObjectConvert, and set operations, hulls and
// overlap figures in BiObjectOp. Each entry point reads the object through ReadObject, which
// refuses unsuitable kinds, loads the first object's coordinate system and then selects the
// operation by function id. New objects are returned in that same coordinate system. When an
// operation yields nothing, a general failure message is reported unless an error is already
// pending.
enum : int {
    kFnOverlayNodes = 2576,
    kFnIntersectNodes = 2577,
    kFnOverlap = 2578,
    kFnErase = 2579,
    kFnCombine = 2581,
    kFnProportionOverlap = 2584,
    kFnAreaOverlap = 2585,
    kFnConvexHull = 2589,
    kFnBuffer = 2587,
    kFnCartesianBuffer = 2588,
    kFnOffset = 2592,
    kFnSphericalOffset = 2593,
    kFnCartesianOffset = 2594,
    kFnOffsetXY = 2595,
    kFnSphericalOffsetXY = 2596,
    kFnCartesianOffsetXY = 2597,
};

enum : int {
    kFnExtractNodes = 2580,
    kFnConvertToRegion = 2582,
    kFnConvertToPline = 2583,
    kFnRotate = 2590,
    kFnRotateAtPoint = 2591,
};

// One bit per object kind, so a set of kinds fits in an unsigned. Kind numbers have to stay below
// the number of bits in that type.
constexpr unsigned Bit(ObjectKind k) {
    return 1u << k;
}
// These masks list kinds to refuse, not kinds to accept. Multipoints and collections are refused
// along with points and texts.
constexpr unsigned kNoPointsTexts =
    Bit(kObjPoint) | Bit(kObjText) | Bit(kObjMultipoint) | Bit(kObjCollection);
constexpr unsigned kNoLines = Bit(kObjLine) | Bit(kObjArc) | Bit(kObjPolyline);

struct Masks {
    unsigned first, second;
};

// Gives the refused kinds for each of the two arguments. Erase may cut a line, so its first mask
// lets lines through, but the second object must have an area. The overlap figures need an area on
// both sides. By default texts are refused as the first object and nothing is refused as the
// second.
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

// The argument number k serves both to fetch the object and to name the argument in the error
// text. The kind is tested after the fetch succeeds, since the object pointer is null until then.
Flag16 ReadObject(const FnCall& call, int k, unsigned refused, ObjArg* out) {
    if (!FnArgObject(call, k, &out->object, &out->csys)) return 0;
    if (refused & Bit(out->object->kind)) {
        char number[8], kind[64];
        std::snprintf(number, sizeof number, "%d", k);
        ObjectKindText(out->object, kind, sizeof kind);
        ReportError(kSevError, kMsgObjectKindRefused, number, kind);
        return 0;
    }
    return 1;
}

bool Collectable(const MapObject* o) {
    return o->kind == kObjCollection || ObjIsCollectable(o);
}

// The distance type the coordinate system allows for a checked offset.
Flag16 CheckDistanceType(std::int16_t type, const CoordSysRec* cs) {
    // The check gets a copy by address, so the tests below still compare the type the caller asked
    // for.
    std::int16_t t = type;
    Flag16 spherical = 0, cartesian = 0;
    DistanceTypeCheck(&t, cs, &spherical, &cartesian, 0);
    if (type == 0 && !spherical) {
        ReportError(kSevError, kMsgSphericalNotAllowed);
        return 0;
    }
    if (type == 1 && !cartesian) {
        ReportError(kSevError, kMsgCartesianNotAllowed);
        return 0;
    }
    return 1;
}

}  // namespace

// Buffers and offsets share the object, the unit in argument 4 and the result handling. The
// numeric arguments between them differ: a buffer takes a resolution and a width, an offset takes
// two doubles.
Flag16 BiObjectMove(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    int id = call.Id();
    ObjArg a;
    if (!ReadObject(call, 1, Bit(kObjText), &a)) return 0;
    CoordSysRec cs;
    if (!CoordSysTableGet(a.csys, &cs)) return FnBadArg(call, 1);
    MemHandle result = nullptr;
    std::int16_t unit = 0;
    if (id == kFnBuffer || id == kFnCartesianBuffer) {
        std::int32_t resolution = 0;
        double width = 0;
        if (!FnArgInt(call, 2, &resolution) || !FnArgDouble(call, 3, &width) ||
            !FnArgUnit(call, 4, false, &unit))
            return 0;
        if (!BufferResolutionRange(resolution, nullptr, nullptr, nullptr)) return FnOutOfRange(call, 2);
        result = ObjResizeBy(a.object, width, resolution, id == kFnCartesianBuffer, unit, &cs, nullptr);
    } else {
        double first = 0, second = 0;
        if (!FnArgDouble(call, 2, &first) || !FnArgDouble(call, 3, &second) ||
            !FnArgUnit(call, 4, false, &unit))
            return 0;
        // This relies on the numbering: the three XY ids, 2595 to 2597, come after the three plain
        // offsets, 2592 to 2594.
        bool xy = id >= kFnOffsetXY;
        std::int16_t type = (id == kFnCartesianOffset || id == kFnCartesianOffsetXY) ? 1 : 0;
        // The plain forms go ahead with type 0 without a check, while the named spherical and
        // Cartesian forms fail if the coordinate system does not allow their type.
        bool checked = id != kFnOffset && id != kFnOffsetXY;
        if (checked && !CheckDistanceType(type, &cs)) return 0;
        if (!xy) {
            result = ObjOffset(a.object, first, second, unit, type, &cs);
        } else if ((result = ObjClone(a.object))) {
            // Each distance in its own axis, as coordinate deltas at the bounds' centre.
            IntPoint centre;
            RectCenter(&a.object->bounds, &centre);
            double dx = 0, dy = 0, ignored = 0;
            // Each call converts one distance and keeps the delta for one axis; the other delta is
            // thrown away.
            CSysDistanceToDeltas(&centre, first, &dx, &ignored, &cs, unit, type);
            CSysDistanceToDeltas(&centre, second, &ignored, &dy, &cs, unit, type);
            DPoint c0;
            CSysIntToCoords(&centre, &c0, &cs, 1);
            DPoint c1{c0.x + dx, c0.y + dy};
            IntPoint moved;
            CSysCoordsToInt(&c1, &moved, &cs, 1);
            // The move is made in integer units: the centre is converted to coordinates, shifted,
            // converted back, and the difference is applied to the clone. A centre at 1000 that
            // comes back as 1250 moves the object by 250.
            ObjMoveBy(static_cast<MapObject*>(result), moved.x - centre.x, moved.y - centre.y);
        }
    }
    if (!result) {
        // An operation that has already reported its own error keeps that more exact message.
        if (ErrCount() == 0) ReportError(kSevError, kMsgObjectOperationFailed, call.Name());
        return 0;
    }
    return SetObjectResult(call.Result(), result, a.csys);
}

Flag16 BiObjectConvert(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    int id = call.Id();
    unsigned refused = 0;
    switch (id) {
        case kFnExtractNodes:
            // The inverted mask refuses every kind except polylines and regions.
            refused = ~(Bit(kObjPolyline) | Bit(kObjRegion));
            break;
        case kFnConvertToRegion:
            refused =
                Bit(kObjPoint) | Bit(kObjLine) | Bit(kObjText) | Bit(kObjMultipoint) | Bit(kObjCollection);
            break;
        case kFnConvertToPline:
            refused = kNoPointsTexts;
            break;
        default:
            // For rotation nothing is refused at this stage; the kind is tested further down,
            // where a message specific to rotation is given.
            break;
    }
    ObjArg a;
    if (!ReadObject(call, 1, refused, &a)) return 0;
    CoordSysRec cs;
    if (!CoordSysTableGet(a.csys, &cs)) return FnBadArg(call, 1);
    MemHandle result = nullptr;
    if (id == kFnExtractNodes) {
        std::int16_t polygon = 0, closed = 0;
        std::int32_t first = 0, last = 0;
        if (!FnArgSmallInt(call, 2, &polygon) || !FnArgInt(call, 3, &first) || !FnArgInt(call, 4, &last) ||
            !FnArgSmallInt(call, 5, &closed))
            return 0;
        int section = polygon;
        std::int32_t count = 0;
        // Section, first and last are passed by address and hold resolved indexes afterwards.
        // Codes 2 to 4 equal the number of the argument at fault and are passed straight on; other
        // failures are blamed on the object.
        int failed = ObjNodeIndexResolve(a.object, &section, &first, &last, closed, &count);
        if (failed >= 2 && failed <= 4) return FnOutOfRange(call, failed);
        if (failed) return FnBadArg(call, 1);
        result = ObjExtractNodes(a.object, section, first, last, closed);
    } else if (id == kFnConvertToRegion || id == kFnConvertToPline) {
        result = ObjToPolylineOrRegion(a.object, id == kFnConvertToRegion);
    } else {
        double angle = 0;
        if (!FnArgDouble(call, 2, &angle)) return 0;
        unsigned rotatable = Bit(kObjLine) | Bit(kObjArc) | Bit(kObjPolyline) | Bit(kObjRegion) |
                             Bit(kObjRect) | Bit(kObjRoundRect) | Bit(kObjEllipse) | Bit(kObjMultipoint) |
                             Bit(kObjCollection);
        // A point can be turned about another point, but plain rotation refuses it. Texts and
        // frames are refused in both forms.
        if (id == kFnRotateAtPoint) rotatable |= Bit(kObjPoint);
        if (!(rotatable & Bit(a.object->kind))) {
            char kind[64];
            ObjectKindText(a.object, kind, sizeof kind);
            ReportError(kSevError, kMsgCannotRotateKind, kind);
            return 0;
        }
        IntPoint anchor;
        if (id == kFnRotateAtPoint) {
            ObjArg p;
            if (!ReadObject(call, 3, 0, &p)) return 0;
            if (p.object->kind != kObjPoint) {
                ReportError(kSevError, kMsgRotateAboutNonPoint);
                return 0;
            }
            anchor = IntPoint{p.object->u.point.x, p.object->u.point.y};
            // The anchor must be in the same integer units as the object. It goes through
            // geographic coordinates, and the datum filled in by the first conversion is handed to
            // the second.
            if (p.csys != a.csys) {
                // The point joins the object's coordinate system.
                CoordSysRec pcs;
                if (!CoordSysTableGet(p.csys, &pcs)) return FnBadArg(call, 3);
                DPoint d;
                DatumRec datum{};
                CSysIntToGeo(&anchor, &d, &datum, &pcs, 1);
                CSysGeoToInt(&d, &datum, &anchor, &cs, 1);
            }
        } else if (!ObjGetAnchorPoint(a.object, &anchor)) {
            return FnBadArg(call, 1);
        }
        // Rotation works on a clone, so the argument object stays as it was. The angle becomes
        // whole tenths of a degree by truncation: 12.39 turns into 123. A failed rotation frees
        // the clone, and the test below needs the handle to be null afterwards.
        result = ObjClone(a.object);
        if (result &&
            !ObjRotate(static_cast<MapObject*>(result), &cs, &anchor, static_cast<std::int32_t>(angle * 10)))
            FreeMapObject(&result);
    }
    if (!result) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgObjectOperationFailed, call.Name());
        return 0;
    }
    return SetObjectResult(call.Result(), result, a.csys);
}

Flag16 BiObjectOp(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    int id = call.Id();
    Masks masks = KindMasks(id);
    ObjArg a, b;
    if (!ReadObject(call, 1, masks.first, &a)) return 0;
    // The convex hull takes one object; b then stays empty and must not be touched.
    bool two = id != kFnConvexHull;
    if (two && !ReadObject(call, 2, masks.second, &b)) return 0;
    std::int16_t mode = 0;
    if (id == kFnIntersectNodes) {
        if (!FnArgSmallInt(call, 3, &mode)) return 0;
        if (mode < 1 || mode > 7) return FnOutOfRange(call, 3);
    }
    // Combine has no kind mask of its own, so this test decides which objects can be merged. A
    // text as first object is already stopped by ReadObject.
    if (id == kFnCombine && (!Collectable(a.object) || !Collectable(b.object))) {
        ReportError(kSevError, kMsgNotCombinable, call.Name());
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
        // From here b.object points into the copy, so second has to live until the operation is
        // done. With equal coordinate systems second stays empty and b.object still refers to the
        // argument.
        b.object = static_cast<const MapObject*>(second.ptr);
    }
    MemHandle result = nullptr;
    double figure = 0;
    // Kept apart from the figure, so that an overlap of 0 counts as a valid answer and not as a
    // failure.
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
            // Programs running with a syntax version below 550 get the legacy calculation. With no
            // running program the flag is 0.
            int legacy = RunningApp() && SyntaxVersion() < 550;
            haveFigure = id == kFnProportionOverlap
                             ? ObjProportionOverlap(a.object, b.object, &figure, &cs, legacy)
                             : ObjAreaOverlap(a.object, b.object, &figure, &cs, GetCurrentUnits(2), 0, 0);
            break;
        }
        default:
            break;
    }
    // Releases the converted copy on the success and failure paths alike, so it must come before
    // the returns below.
    FreeValue(&second);
    if (haveFigure) return FnSetDouble(call.Result(), figure);
    if (!result) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgObjectOperationFailed, call.Name());
        return 0;
    }
    return SetObjectResult(call.Result(), result, a.csys);
}
