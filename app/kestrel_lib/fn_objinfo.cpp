// "ObjectInfo", "ObjectGeography", "ObjectNodeX" and "ObjectNodeY".
#include <cstring>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "core/memory.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objstyle.h"
#include "geometry/rect.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnfamilies.h"
#include "kestrel_lib/fnobjects.h"
#include "kestrel_lib/fnstyles.h"
#include "tables/opentables.h"

namespace {

// Answers questions about a map object: its styles, text, parts and node counts, its coordinates,
// and the position of one node. ArgObj turns the first argument into a borrowed object pointer
// plus the coordinate system index kept in the low byte of the cell's extra field, and sets both
// outputs just before returning 1. BiObjectInfo then picks ObjectInfo or ObjectGeography by
// function id, while BiObjectNode looks up a node itself. Stored coordinates are integers in the
// object's own system, so they pass through FnIntToCurrent on the way out.
Flag16 ArgObj(const FnCall& call, const MapObject** o, std::uint8_t* cs) {
    ValueCell* cell = call.Arg(1);
    // A table's object column gives a reference to the current row: take its object.
    if (cell->type == kValObjectRef && !ObjectValueFinish(cell)) return 0;
    if (cell->type != kValObject || !cell->ptr) return FnBadArg(call, 1);
    *o = static_cast<const MapObject*>(cell->ptr);
    *cs = static_cast<std::uint8_t>(cell->extra & 0xFF);
    return 1;
}

bool IsPenKind(ObjectKind k) {
    return k == kObjLine || k == kObjArc || k == kObjPolyline || k == kObjRegion || k == kObjRect ||
           k == kObjRoundRect || k == kObjEllipse || k == kObjFrame;
}

// Each kind listed here is also in IsPenKind. ObjectInfo depends on that, because it tests for a
// brush kind inside its pen branch.
bool IsBrushKind(ObjectKind k) {
    return k == kObjRegion || k == kObjRect || k == kObjRoundRect || k == kObjEllipse || k == kObjFrame;
}

// A part the collection lacks is not an error: the caller then gets a newly made object of the
// requested kind. An existing part is cloned, so the result has its own copy and the source
// collection stays untouched. The result keeps the coordinate system index of the collection.
Flag16 CollectionPart(const FnCall& call, const MapObject* o, std::uint8_t cs, ObjectKind kind) {
    MemHandle h = nullptr;
    const MapObject* part = ObjCollPart(o, kind);
    if (part) {
        h = ObjClone(part);
        if (!h) return 0;
    } else {
        MapObject* m = nullptr;
        if (!NewMapObject(&h, &m, kind, 0)) return 0;
    }
    ValueCell built{};
    // Until MakeValue succeeds the handle still belongs to this function, so the failure path has
    // to free it.
    if (!MakeValue(&built, kValObject, h, static_cast<int>(cs))) {
        FreeMapObject(&h);
        return 0;
    }
    FnSetCell(call.Result(), &built);
    return 1;
}

// The valid attribute numbers depend on the object's kind. A case that does not fit the kind
// breaks out of the switch and ends in the out-of-range error for argument 2, so a new kind needs
// its own return inside the case.
Flag16 ObjectInfo(const FnCall& call, const MapObject* o, std::uint8_t cs, int attr) {
    ValueCell* cell = call.Result();
    ObjectKind k = o->kind;
    switch (attr) {
        case 1:
            return FnSetSmallInt(cell, static_cast<std::int16_t>(FnObjectTypeNumber(o)));
        case 2:
            if (IsPenKind(k)) {
                PenStyle pen = o->pen;
                // Lines, arcs and polylines answer with the pen field itself; for filled kinds and
                // frames the border pen takes its place.
                if (IsBrushKind(k)) ObjGetBorderPen(o, &pen);
                return FnMakePen(cell, pen);
            }
            if (k == kObjPoint || k == kObjMultipoint) {
                SymbolStyle s{};
                ObjGetSymbol(o, &s);
                return FnMakeSymbol(cell, s);
            }
            if (k == kObjText) {
                // The font value is built in a local cell first, so a failure leaves the result
                // cell as it was.
                ValueCell built{};
                if (!MakeFontValue(&o->u.text.font, &built)) return 0;
                FnSetCell(cell, &built);
                return 1;
            }
            break;
        case 3:
            if (IsBrushKind(k)) return FnMakeBrush(cell, o->brush);
            if (k == kObjText) {
                // The buffer is zero-filled and one byte longer than the text, so a length of 5
                // gives 6 bytes. A negative length counts as 0, and an object without data yields
                // an empty string.
                std::string text(static_cast<std::size_t>(o->u.text.length > 0 ? o->u.text.length : 0) + 1,
                                 '\0');
                if (o->data) GetObjectAttribute(o, kAttrTextString, text.data());
                return FnSetText(cell, text.c_str());
            }
            break;
        case 4:
            if (k == kObjPolyline) return FnSetLogical(cell, (o->u.poly.flags & kPolySmooth) != 0);
            if (k == kObjText) {
                std::int16_t spacing = 0;
                GetObjectAttribute(o, kAttrTextSpacing, &spacing);
                // Codes 1 and 2 mean 1.5 and 2.0 lines; everything else, including the initial 0,
                // is single spacing.
                return FnSetDouble(cell, spacing == 1 ? 1.5 : (spacing == 2 ? 2.0 : 1.0));
            }
            if (k == kObjFrame) return FnSetInt(cell, o->u.frame.window);
            break;
        case 5:
        case 6:
            if (k == kObjText) {
                std::int16_t v = 0;
                GetObjectAttribute(o, attr == 5 ? kAttrTextJustify : kAttrTextLabelLine, &v);
                return FnSetSmallInt(cell, v);
            }
            if (k == kObjFrame && attr == 6) return FnNotAvailable(call);  // window titles
            break;
        case 7:
            if (k == kObjFrame) return FnNotAvailable(call);  // map windows
            break;
        case 8:
        case 9:
        case 10:
            if (k == kObjCollection) {
                ObjectKind kinds[] = {kObjRegion, kObjPolyline, kObjMultipoint};
                // The array order is tied to the attribute numbers: 8 gives the region, 9 the
                // polyline and 10 the multipoint.
                return CollectionPart(call, o, cs, kinds[attr - 8]);
            }
            break;
        case 11:
            if (k == kObjPolyline || k == kObjRegion || k == kObjMultipoint || k == kObjCollection)
                return FnSetLogical(cell, !ObjIsEmpty(o));
            break;
        case 20:
            if (k == kObjPolyline || k == kObjRegion || k == kObjMultipoint) {
                // GetObjectAttribute writes through a pointer, so the variable's width has to suit
                // the attribute: 32 bits here, 16 bits for the text settings above.
                std::int32_t n = 0;
                GetObjectAttribute(o, kAttrNodeTotal, &n);
                return FnSetInt(cell, n);
            }
            break;
        default:
            if (attr >= 21 && (k == kObjPolyline || k == kObjRegion)) {
                int sections = o->u.poly.sectionCount;
                if (attr == 21) return FnSetSmallInt(cell, static_cast<std::int16_t>(sections));
                // Attribute 21 is the section count and higher numbers pick one section, counted
                // from 1: 24 asks for section 3. The number is translated to an index into the
                // section records, and a negative index falls through to the out-of-range error.
                int idx = ObjSectionByStorageOrder(o, attr - 21);
                const SectionRec* t = ObjSections(o);
                if (idx >= 0 && t) return FnSetInt(cell, t[idx].nodeCount);
            }
            break;
    }
    return FnOutOfRange(call, 2);
}

Flag16 ObjectGeography(const FnCall& call, const MapObject* o, std::uint8_t csIndex, int attr) {
    CoordSysRec from, current;
    if (!CoordSysTableGet(csIndex, &from)) return FnBadArg(call, 1);
    if (!GetCurrentCoordSys(&current)) return FnNotAvailable(call);
    std::uint8_t cur = CurrentCoordSysIndex();
    ValueCell* cell = call.Result();
    ObjectKind k = o->kind;
    auto toCurrent = [&](IntPoint p) {
        DPoint d{};
        FnIntToCurrent(&p, &d, 1, &from, csIndex, &current, cur);
        return d;
    };
    // Converts all four corners, because a change of coordinate system can flip or turn the box,
    // and then takes the extremes. Corners with x of 5 and 9 and y of 8 and 2 give 5, 2, 9, 8, so
    // a = 4 returns 8. The argument a indexes the array directly and must be 1 to 4, which the
    // callers check first.
    auto boxValue = [&](const IntRect& r, int a) {
        IntPoint corners[4];
        RectCorners(&r, corners);
        DPoint c[4];
        FnIntToCurrent(corners, c, 4, &from, csIndex, &current, cur);
        double x1 = c[0].x, y1 = c[0].y, x2 = c[0].x, y2 = c[0].y;
        for (const DPoint& p : c) {
            if (p.x < x1) x1 = p.x;
            if (p.y < y1) y1 = p.y;
            if (p.x > x2) x2 = p.x;
            if (p.y > y2) y2 = p.y;
        }
        double v[4] = {x1, y1, x2, y2};
        return v[a - 1];
    };
    if (k == kObjPoint) {
        // A point is its own bounding box, so minimum and maximum share one value.
        DPoint p = toCurrent(IntPoint{o->u.point.x, o->u.point.y});
        if (attr == 1 || attr == 3) return FnSetDouble(cell, p.x);
        if (attr == 2 || attr == 4) return FnSetDouble(cell, p.y);
        return FnOutOfRange(call, 2);
    }
    if (k == kObjLine && attr >= 1 && attr <= 4) {
        // The end points are reported in stored order and are not sorted, so attribute 1 can be
        // larger than attribute 3. Odd attributes are x, even ones y.
        DPoint p = attr <= 2 ? toCurrent(IntPoint{o->u.line.x1, o->u.line.y1})
                             : toCurrent(IntPoint{o->u.line.x2, o->u.line.y2});
        return FnSetDouble(cell, (attr % 2) ? p.x : p.y);
    }
    if (k == kObjArc) {
        if (attr >= 1 && attr <= 4) return FnSetDouble(cell, boxValue(o->u.arc.rect, attr));
        // Arc angles are not yet normalised for mirrored axes here.
        if (attr == 5 || attr == 6) return FnNotAvailable(call);
        return FnOutOfRange(call, 2);
    }
    if (attr >= 1 && attr <= 4) return FnSetDouble(cell, boxValue(o->bounds, attr));
    if (k == kObjText) {
        if (attr == 5 || attr == 6) {
            DPoint p = toCurrent(o->u.text.lineEnd);
            return FnSetDouble(cell, attr == 5 ? p.x : p.y);
        }
        // The angle is stored in tenths of a degree: 450 is returned as 45.0.
        if (attr == 7) return FnSetDouble(cell, o->u.text.angle / 10.0);
    }
    if (k == kObjRoundRect && attr == 5) {
        // The corner diameter in coordinate units, measured along x.
        DPoint a = toCurrent(IntPoint{o->bounds.x1, o->bounds.y1});
        DPoint b = toCurrent(IntPoint{o->bounds.x1 + o->u.roundRect.cornerX, o->bounds.y1});
        double d = b.x - a.x;
        // The sign is dropped because x may run the other way after conversion.
        return FnSetDouble(cell, d < 0 ? -d : d);
    }
    if ((k == kObjPolyline || k == kObjRegion || k == kObjMultipoint || k == kObjCollection) && attr == 5) {
        IntPoint label{};
        if (!GetObjectAttribute(o, kAttrLabelPoint, &label)) return FnOutOfRange(call, 2);
        // The label point is converted to the current coordinate system and back to integers in
        // that system. The new point object must therefore carry the index cur, not the index of
        // the source object. It is drawn with the current symbol style.
        DPoint p = toCurrent(label);
        IntPoint ip{};
        CSysCoordsToInt(&p, &ip, &current, 1);
        MemHandle h = nullptr;
        MapObject* m = nullptr;
        if (!NewMapObject(&h, &m, kObjPoint, 0)) return 0;
        ObjSetPointAndSymbol(m, &ip, &CurrentStyles.symbol);
        return SetObjectResult(cell, h, static_cast<std::uint8_t>(cur));
    }
    return FnOutOfRange(call, 2);
}

}  // namespace

Flag16 BiObjectInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const MapObject* o = nullptr;
    std::uint8_t cs = 0;
    if (!ArgObj(call, &o, &cs)) return 0;
    std::int16_t attr = 0;
    if (!FnArgSmallInt(call, 2, &attr)) return 0;
    // Id 1045 asks for attributes; another id routed here is treated as a geography request.
    if (call.Id() == 1045) return ObjectInfo(call, o, cs, attr);
    return ObjectGeography(call, o, cs, attr);
}

Flag16 BiObjectNode(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    const MapObject* o = nullptr;
    std::uint8_t csIndex = 0;
    if (!ArgObj(call, &o, &csIndex)) return 0;
    std::int16_t polygon = 0;
    std::int32_t node = 0;
    if (!FnArgSmallInt(call, 2, &polygon) || !FnArgInt(call, 3, &node)) return 0;
    int section = polygon;
    std::int32_t first = node, second = 0, count = 0;
    int status = 0;
    // Section and first go in as the caller's numbers and come back as the indexes used below. The
    // return code says which argument to blame: 1 for the object, 2 for the polygon, and other
    // non-zero values for the node.
    int r = ObjNodeIndexStep(o, &section, &first, &second, 0, &status, &count);
    if (r == 1) return FnBadArg(call, 1);
    if (r == 2) return FnOutOfRange(call, 2);
    if (r != 0) return FnOutOfRange(call, 3);
    IntPoint p{};
    // A multipoint has no sections to look up here; its data is read directly as an array of
    // points.
    if (o->kind == kObjMultipoint) {
        if (!o->data) return FnOutOfRange(call, 3);
        p = static_cast<const IntPoint*>(o->data)[first];
    } else {
        const IntPoint* nodes = ObjSectionNodes(o, section);
        if (!nodes) return FnOutOfRange(call, 3);
        p = nodes[first];
    }
    CoordSysRec from, current;
    if (!CoordSysTableGet(csIndex, &from)) return FnBadArg(call, 1);
    if (!GetCurrentCoordSys(&current)) return FnNotAvailable(call);
    DPoint d{};
    FnIntToCurrent(&p, &d, 1, &from, csIndex, &current, CurrentCoordSysIndex());
    // Id 1047 returns x, and the other id sharing this function returns y.
    return FnSetDouble(call.Result(), call.Id() == 1047 ? d.x : d.y);
}
