// Object construction, measures and geometry queries.
#include <cmath>
#include <cstring>

#include "coordsys/coordsys.h"
#include "coordsys/measure.h"
#include "coordsys/mgrs.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/apprec.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/rect.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnfamilies.h"
#include "kestrel_lib/fnobjects.h"
#include "kestrel_lib/fnstyles.h"
#include "res/msgids.h"
#include "tables/opentables.h"

namespace {

// How far below zero an argument that must not be negative may stray by rounding.
constexpr double kNegativeSlack = 2.220446e-16;

Flag16 CurrentCsys(const FnCall& call, CoordSysRec* out) {
    if (!GetCurrentCoordSys(out)) return FnNotAvailable(call);
    return 1;
}

// Fetches the system an object is stored in, by the index from its cell. A failure is blamed on
// argument 1, so callers must have taken the object from there.
Flag16 ObjectCsys(const FnCall& call, std::uint8_t index, CoordSysRec* out) {
    if (!CoordSysTableGet(index, out)) return FnBadArg(call, 1);
    return 1;
}

// Chooses the method passed to the measuring calls: 1 for the ids that insist on a planar result,
// 2 for the older method, 0 for the rest. The choice is only a request; BiMeasure checks
// afterwards which method was really used.
int MeasureMode(int id) {
    switch (id) {
        case 513:
            return 0;
        case 514:
        case 515: {
            // Programs compiled before 550 keep the older method of lengths.
            return (RunningApp() && SyntaxVersion() < 550) ? 2 : 0;
        }
        case 521:
        case 523:
        case 525:
            return 1;
        default:
            return 0;
    }
}

}  // namespace

// Gives a pointer to the object held by the argument cell, not one the caller may free. It must be
// used before the result is written, because for argument 1 that is the same cell.
Flag16 FnArgObject(const FnCall& call, int k, const MapObject** object, std::uint8_t* csys) {
    ValueCell* cell = call.Arg(k);
    // A table's object column gives a reference to the current row: take its object.
    if (cell->type == kValObjectRef && !ObjectValueFinish(cell)) return 0;
    // A cell of the object type may still hold a null pointer; that is refused too, so callers can
    // use the object without a test.
    if (cell->type != kValObject || !cell->ptr) return FnBadArg(call, k);
    *object = static_cast<const MapObject*>(cell->ptr);
    *csys = static_cast<std::uint8_t>(cell->extra & 0xFF);
    return 1;
}

// Reads a unit name and insists on the right sort: an area unit when area is true, a distance unit
// otherwise. Each of the three refusals quotes the text as it was written.
Flag16 FnArgUnit(const FnCall& call, int k, bool area, std::int16_t* unit) {
    const char* text = nullptr;
    if (!FnArgText(call, k, &text)) return 0;
    if (!UnitParseShortName(text, unit)) {
        ReportError(kSevError, kMsgUnknownUnit, text);
        return 0;
    }
    bool linear = UnitIsLinear(*unit) != 0;
    if (area && linear) {
        ReportError(kSevError, kMsgUnitNotArea, text);
        return 0;
    }
    if (!area && !linear) {
        ReportError(kSevError, kMsgUnitNotDistance, text);
        return 0;
    }
    return 1;
}

// Takes over the new object: if no value can be made of it, the handle is freed here, so callers
// return this result directly and must not free the handle themselves. The value is built in a
// local cell first, which leaves the argument cell untouched on failure.
Flag16 SetObjectResult(ValueCell* cell, MemHandle handle, std::uint8_t csys) {
    ValueCell built{};
    if (!MakeValue(&built, kValObject, handle, static_cast<int>(csys))) {
        FreeMapObject(&handle);
        return 0;
    }
    FnSetCell(cell, &built);
    return 1;
}

// Turns stored integer points into coordinates of the current system. Equal indexes mean one and
// the same system, so the integers are converted directly and current is not used; otherwise the
// way leads through geographic coordinates.
void FnIntToCurrent(const IntPoint* in, DPoint* out, int count, const CoordSysRec* from,
                    std::uint8_t fromIndex, const CoordSysRec* current, std::uint8_t currentIndex) {
    if (fromIndex == currentIndex) {
        CSysIntToCoords(in, out, from, static_cast<std::uint32_t>(count));
        return;
    }
    DatumRec datum{};
    CSysIntToGeo(in, out, &datum, from, static_cast<std::uint32_t>(count));
    // The out array is both source and target of this second step. The datum filled in by the
    // first step must be passed along, as it says what the geographic values refer to.
    CSysGeoToCoords(out, &datum, out, current, static_cast<std::uint32_t>(count));
}

// The numbers are spelled out rather than derived from the kind, so they stay the same if the kind
// constants are ever renumbered. An unlisted kind gives 0.
int FnObjectTypeNumber(const MapObject* o) {
    switch (o->kind) {
        case kObjArc:
            return 1;
        case kObjEllipse:
            return 2;
        case kObjLine:
            return 3;
        case kObjPolyline:
            return 4;
        case kObjPoint:
            return 5;
        case kObjFrame:
            return 6;
        case kObjRegion:
            return 7;
        case kObjRect:
            return 8;
        case kObjRoundRect:
            return 9;
        case kObjText:
            return 10;
        case kObjMultipoint:
            return 11;
        case kObjCollection:
            return 12;
    }
    return 0;
}

// Measures the object in the unit named by argument 2. The id decides three things: area,
// perimeter or length; the method asked for; and whether the answer must be planar or spherical.
Flag16 BiMeasure(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const MapObject* o = nullptr;
    std::uint8_t csIndex = 0;
    if (!FnArgObject(call, 1, &o, &csIndex)) return 0;
    int id = call.Id();
    // This also decides which sort of unit argument 2 must name, so it has to be known before
    // FnArgUnit is called.
    bool area = id == 513 || id == 521 || id == 522;
    std::int16_t unit = 0;
    if (!FnArgUnit(call, 2, area, &unit)) return 0;
    CoordSysRec cs;
    if (!ObjectCsys(call, csIndex, &cs)) return 0;
    std::int16_t planar = 0;
    int mode = MeasureMode(id);
    double r = 0;
    if (area)
        r = ObjArea(o, &cs, unit, mode, &planar);
    else if (id == 514 || id == 523 || id == 524)
        r = ObjPerimeter(o, &cs, unit, mode, &planar);
    else
        r = ObjLineLength(o, &cs, unit, mode, &planar);
    bool wantPlanar = id == 521 || id == 523 || id == 525;
    bool wantSpherical = id == 522 || id == 524 || id == 526;
    // The measuring call reports through planar how it worked. When an id insists on the other
    // way, the result is -1 instead of a misleading number: id 521 with 12.5 measured on the
    // sphere gives -1. A zero measure is the same either way and stays 0.
    if (r > 0 && ((wantPlanar && !planar) || (wantSpherical && planar))) r = -1;
    return FnSetDouble(call.Result(), r);
}

// The older forms take no unit argument: they use the current area or distance unit and ask for
// method 2 whatever the syntax version. The planar answer is needed for the call but has no effect
// on the result.
Flag16 BiMeasureV1(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const MapObject* o = nullptr;
    std::uint8_t csIndex = 0;
    if (!FnArgObject(call, 1, &o, &csIndex)) return 0;
    CoordSysRec cs;
    if (!ObjectCsys(call, csIndex, &cs)) return 0;
    std::int16_t planar = 0;
    double r = 0;
    switch (call.Id()) {
        case 2561:
            r = ObjArea(o, &cs, GetCurrentUnits(kUnitKindArea), 2, &planar);
            break;
        case 2562:
            r = ObjPerimeter(o, &cs, GetCurrentUnits(kUnitKindDistance), 2, &planar);
            break;
        default:
            r = ObjLineLength(o, &cs, GetCurrentUnits(kUnitKindDistance), 2, &planar);
            break;
    }
    return FnSetDouble(call.Result(), r);
}

// Arguments 1 to 4 are the two points as x1, y1, x2, y2 in the current coordinate system, and
// argument 5 is the distance unit.
Flag16 BiDistance(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    double v[4];
    for (int k = 1; k <= 4; ++k)
        if (!FnArgDouble(call, k, &v[k - 1])) return 0;
    std::int16_t unit = 0;
    if (!FnArgUnit(call, 5, false, &unit)) return 0;
    CoordSysRec cs;
    if (!CurrentCsys(call, &cs)) return 0;
    DPoint a{v[0], v[1]}, b{v[2], v[3]};
    int id = call.Id();
    // Only id 527 asks for the Cartesian measure; the test on kind below checks that the call
    // followed the request.
    std::int16_t type = id == 527 ? 1 : 0;
    std::int16_t kind = 0;
    double d = CSysDistance(&a, &b, &cs, unit, CSysGetUnits(&cs), type, &kind, 0);
    // kind 1 is a Cartesian measure; 0 and 2 are measures on the earth.
    if (d > 0 && ((id == 527 && kind != 1) || (id == 528 && kind == 1))) d = -1;
    return FnSetDouble(call.Result(), d);
}

// Ids 516 and 517 give the x and y of the centroid, 519 gives the bounding rectangle as a new
// object, and the other ids give the centroid as a new point. All answers are in the current
// coordinate system, whatever system the object is stored in.
Flag16 BiCentroid(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const MapObject* o = nullptr;
    std::uint8_t csIndex = 0;
    if (!FnArgObject(call, 1, &o, &csIndex)) return 0;
    CoordSysRec from, current;
    if (!ObjectCsys(call, csIndex, &from) || !CurrentCsys(call, &current)) return 0;
    std::uint8_t curIndex = CurrentCoordSysIndex();
    int id = call.Id();
    if (id == 519) {
        IntPoint corners[4];
        // All four corners are converted, not just two opposite ones, since a rectangle in the
        // object's system may come out turned or skewed in the current one.
        RectCorners(&o->bounds, corners);
        DPoint c[4];
        FnIntToCurrent(corners, c, 4, &from, csIndex, &current, curIndex);
        // Starts from the first corner; a box started at zero would stretch to the origin.
        DRect box{c[0].x, c[0].y, c[0].x, c[0].y};
        for (const DPoint& p : c) {
            box.x1 = std::fmin(box.x1, p.x);
            box.y1 = std::fmin(box.y1, p.y);
            box.x2 = std::fmax(box.x2, p.x);
            box.y2 = std::fmax(box.y2, p.y);
        }
        IntRect r;
        CSysCoordsRectToInt(&box, &r, &current);
        RectNormalize(&r);
        MemHandle h = nullptr;
        MapObject* m = nullptr;
        if (!NewMapObject(&h, &m, kObjRect, 0)) return 0;
        ObjApplyCurrentStyle(m);
        m->bounds = r;
        // The bounds were converted to integers of the current system, so the object must carry
        // that system's index and not the one of the source object.
        return SetObjectResult(call.Result(), h, curIndex);
    }
    IntPoint c{};
    if (!ObjGetCentroid(o, &c)) return FnBadArg(call, 1);
    DPoint p{};
    FnIntToCurrent(&c, &p, 1, &from, csIndex, &current, curIndex);
    // The two number results leave before an object is made, so nothing has to be freed.
    if (id == 516) return FnSetDouble(call.Result(), p.x);
    if (id == 517) return FnSetDouble(call.Result(), p.y);
    IntPoint ip{};
    // The integers must be made anew from the converted point, because those from ObjGetCentroid
    // count in the source object's system.
    CSysCoordsToInt(&p, &ip, &current, 1);
    MemHandle h = nullptr;
    MapObject* m = nullptr;
    if (!NewMapObject(&h, &m, kObjPoint, 0)) return 0;
    ObjSetPointAndSymbol(m, &ip, &CurrentStyles.symbol);
    return SetObjectResult(call.Result(), h, curIndex);
}

// Makes a point (2305), a line (2307) or, for the remaining ids, a circle stored as an ellipse.
// Coordinates are read in the current system, and the new object carries that system's index.
Flag16 BiCreate(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    int id = call.Id();
    double v[4] = {0, 0, 0, 0};
    int n = call.argc;
    // The row's argument count drives this loop and must not exceed the four slots of v. Slots
    // without an argument stay 0.
    for (int k = 1; k <= n; ++k)
        if (!FnArgDouble(call, k, &v[k - 1])) return 0;
    // A rounding remnant such as -1e-17 passes and becomes radius 0 further down, while -0.5 is
    // reported as argument 3 out of range.
    if (id == 2306 && v[2] < -kNegativeSlack) return FnOutOfRange(call, 3);
    CoordSysRec cs;
    if (!CurrentCsys(call, &cs)) return 0;
    std::uint8_t index = CurrentCoordSysIndex();
    MemHandle h = nullptr;
    MapObject* m = nullptr;
    if (id == 2305) {
        DPoint p{v[0], v[1]};
        IntPoint ip{};
        CSysCoordsToInt(&p, &ip, &cs, 1);
        if (!NewMapObject(&h, &m, kObjPoint, 0)) return 0;
        ObjSetPointAndSymbol(m, &ip, &CurrentStyles.symbol);
    } else if (id == 2307) {
        DPoint p[2] = {{v[0], v[1]}, {v[2], v[3]}};
        IntPoint ip[2];
        CSysCoordsToInt(p, ip, &cs, 2);
        if (!NewMapObject(&h, &m, kObjLine, 0)) return 0;
        ObjApplyCurrentStyle(m);
        SetObjectAttribute(m, kAttrLineEnds, ip);
        // The bounds are stored apart from the end points, so they have to be set here to enclose
        // both ends.
        RectFromPoints(&m->bounds, &ip[0], &ip[1]);
    } else {
        double radius = v[2] > 0 ? v[2] : 0;
        DPoint c{v[0], v[1]};
        double dx = 0, dy = 0;
        if (radius > 0) {
            std::int16_t kind = 0;
            // Two probe points start one unit to the right of the centre and one unit above it,
            // and are then moved to the distance of the radius. Both axes need a probe, since the
            // same distance can span different amounts of x and y, as with degrees.
            DPoint a = c, bx{c.x + 1, c.y}, by{c.x, c.y + 1};
            std::int16_t units = GetCurrentUnits(kUnitKindDistance);
            CSysAdjustLineLength(&a, &bx, &cs, radius, units, CSysGetUnits(&cs), 0, &kind, 0, 0);
            // The start point is passed by address, so it is set back to the centre before the
            // second probe.
            a = c;
            CSysAdjustLineLength(&a, &by, &cs, radius, units, CSysGetUnits(&cs), 0, &kind, 0, 1);
            dx = std::fabs(bx.x - c.x);
            dy = std::fabs(by.y - c.y);
        }
        // With centre (10, 50) and probes that end at (10.5, 50) and (10, 50.25), the box runs
        // from (9.5, 49.75) to (10.5, 50.25). Radius 0 skips the probes and leaves a box of no
        // size at the centre.
        DRect box{c.x - dx, c.y - dy, c.x + dx, c.y + dy};
        IntRect r;
        CSysCoordsRectToInt(&box, &r, &cs);
        RectNormalize(&r);
        if (!NewMapObject(&h, &m, kObjEllipse, 0)) return 0;
        ObjApplyCurrentStyle(m);
        m->bounds = r;
    }
    return SetObjectResult(call.Result(), h, index);
}

Flag16 BiCreateText(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    std::int32_t window = 0;
    if (!FnArgInt(call, 1, &window)) return 0;
    // The map windows' owner answers once it runs; without it no number names a map.
    return FnNotAvailable(call);
}

Flag16 BiTextSize(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    return FnNotAvailable(call);
}

// Id 3124 turns a point object into grid reference text; otherwise the text is read and becomes a
// point object. Both ways need a current system tied to the earth, and system type 0 is refused.
Flag16 BiGridRef(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    CoordSysRec current;
    if (call.Id() == 3124) {
        const MapObject* o = nullptr;
        std::uint8_t csIndex = 0;
        if (!FnArgObject(call, 1, &o, &csIndex)) return 0;
        // This test must come before the coordinates are read from o->u.point below, which holds
        // for point objects only.
        if (o->kind != kObjPoint) return FnBadArg(call, 1);
        if (!CurrentCsys(call, &current)) return 0;
        if (CSysGetType(&current) == 0) {
            ReportError(kSevError, kMsgNotEarth, call.Name());
            return 0;
        }
        CoordSysRec from;
        if (!ObjectCsys(call, csIndex, &from)) return 0;
        IntPoint ip{o->u.point.x, o->u.point.y};
        DPoint p{};
        FnIntToCurrent(&ip, &p, 1, &from, csIndex, &current, CurrentCoordSysIndex());
        char text[kMgrsBufferSize + 1];
        // The buffer has one byte more than the formatter's size and is zeroed first, so the text
        // is terminated in any case.
        std::memset(text, 0, sizeof text);
        FormatGridReference(p.x, p.y, &current, CSysGetUnits(&current), 5, text);
        text[kMgrsBufferSize] = 0;
        return FnSetText(call.Result(), text);
    }
    const char* text = nullptr;
    if (!FnArgText(call, 1, &text)) return 0;
    if (!*text) return FnBadArg(call, 1);
    if (!CurrentCsys(call, &current)) return 0;
    if (CSysGetType(&current) == 0) {
        ReportError(kSevError, kMsgNotEarth, call.Name());
        return 0;
    }
    DPoint p{};
    // Here 0 means success, the reverse of the Flag16 functions around it.
    if (ParseGridReference(text, &current, CSysGetUnits(&current), &p) != 0) {
        ReportError(kSevError, kMsgBadGridReference, text);
        return 0;
    }
    IntPoint ip{};
    CSysCoordsToInt(&p, &ip, &current, 1);
    MemHandle h = nullptr;
    MapObject* m = nullptr;
    // The object is made last, after the checks on the text and the system, so the failures above
    // have nothing to free.
    if (!NewMapObject(&h, &m, kObjPoint, 0)) return 0;
    ObjSetPointAndSymbol(m, &ip, &CurrentStyles.symbol);
    return SetObjectResult(call.Result(), h, CurrentCoordSysIndex());
}
