// Create object, Alter Object, Set Style and Set Node.
#include "kestrel/objstmt.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/wintitle.h"
#include "geometry/arcs.h"
#include "geometry/collection.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/textobj.h"
#include "kestrel/altertable.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/dlgpresets.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/menustmt.h"
#include "kestrel/objbody.h"
#include "kestrel/scriptdlg.h"
#include "kestrel/tooltarget.h"
#include "res/msgids.h"
#include "values/value.h"
#include "winkinds/registry.h"
#include "winkinds/winkind.h"

namespace {

using Body = Flag16 (*)(MapObject*, const CoordSysRec*);

// One creatable kind: the keyword that selects it, the kind passed to NewMapObject, and the parser
// that reads the rest of the statement into the new object. The three must agree, because the body
// parser gets only the object and a coordinate system.
struct KindRow {
    KeywordId word;
    ObjectKind kind;
    Body body;
};

// CreateObjectStmt searches this table by keyword, so a new kind becomes creatable by adding one
// row with its body parser.
const KindRow kObjectKindRows[] = {
    {kKwLine, kObjLine, ParseLineBody},
    {kKwPoint, kObjPoint, ParsePointBody},
    {kKwPline, kObjPolyline, ParsePlineBody},
    {kKwRegion, kObjRegion, ParseRegionBody},
    {kKwArc, kObjArc, ParseArcBody},
    {kKwText, kObjText, ParseTextBody},
    {kKwRect, kObjRect, ParseRectBody},
    {kKwRoundRect, kObjRoundRect, ParseRoundRectBody},
    {kKwEllipse, kObjEllipse, ParseEllipseBody},
    {kKwFrame, kObjFrame, ParseFrameBody},
    {kKwMultipoint, kObjMultipoint, ParseMultipointBody},
    {kKwCollection, kObjCollection, ParseCollectionBody},
};

// Between the program's coordinates and an object's internal integers.
struct AlterContext {
    // AlterObjectStmt points this at its working copy, so clauses may change it freely before the
    // result is committed.
    MapObject* o;
    // Coordinate system table index of the object; incoming object values are transformed to it
    // before their geometry is used.
    std::uint8_t objIndex;
    CoordSysRec objCs;
    CoordSysRec progCs;
    // True when the object's index equals the current one, which lets the conversions skip the
    // detour through geographic coordinates.
    bool same;
};

// Converts n program points to the object's integers. With differing systems each point goes
// through geographic coordinates, and the datum filled in by the first call is handed to the
// second, so the two calls belong together. FromInt is the reverse path.
void ToInt(const AlterContext& c, const DPoint* in, IntPoint* out, int n) {
    if (c.same) {
        CSysCoordsToInt(in, out, &c.objCs, static_cast<std::uint32_t>(n));
        return;
    }
    for (int k = 0; k < n; ++k) {
        DatumRec datum{};
        DPoint g{};
        CSysCoordsToGeo(&in[k], &g, &datum, &c.progCs, 1);
        CSysGeoToInt(&g, &datum, &out[k], &c.objCs, 1);
    }
}

void FromInt(const AlterContext& c, const IntPoint* in, DPoint* out, int n) {
    if (c.same) {
        CSysIntToCoords(in, out, &c.objCs, static_cast<std::uint32_t>(n));
        return;
    }
    for (int k = 0; k < n; ++k) {
        DatumRec datum{};
        DPoint g{};
        CSysIntToGeo(&in[k], &g, &datum, &c.objCs, 1);
        CSysGeoToCoords(&g, &datum, &out[k], &c.progCs, 1);
    }
}

// One coordinate of a point replaced (axis 0 x, 1 y), in program coordinates.
void SetObjectPointValue(const AlterContext& c, std::int32_t* x, std::int32_t* y, int axis, double value) {
    IntPoint ip{*x, *y};
    DPoint p{};
    FromInt(c, &ip, &p, 1);
    (axis == 0 ? p.x : p.y) = value;
    ToInt(c, &p, &ip, 1);
    *x = ip.x;
    *y = ip.y;
}

// Replaces one side of an integer rectangle, with sides numbered as in SetObjectRectSide: 1 x1, 2
// y1, 3 x2, 4 y2. Only two opposite corners are converted, not the whole outline.
void SetRectSideOf(const AlterContext& c, IntRect* r, int side, double value) {
    IntPoint corners[2] = {{r->x1, r->y1}, {r->x2, r->y2}};
    DPoint d[2];
    FromInt(c, corners, d, 2);
    DRect dr{d[0].x, d[0].y, d[1].x, d[1].y};
    // Conversion can swap which corner holds the smaller value, so the rectangle is put in order
    // first; otherwise side 1 might address the wrong edge.
    DRectNormalize(&dr);
    SetObjectRectSide(value, &dr, side);
    DPoint nd[2] = {{dr.x1, dr.y1}, {dr.x2, dr.y2}};
    ToInt(c, nd, corners, 2);
    // The corners may change order again on the way back, so the rectangle is rebuilt from both
    // points instead of being assigned field by field.
    RectFromPoints(r, &corners[0], &corners[1]);
}

// Brings a text object's derived fields back in line after its box, line end or angle changed. The
// order matters: the height comes from the normalized box, TextObjRotateBox runs next, and the
// bounds are taken from the box last, extended to the label line's end if there is one.
void TextRefresh(MapObject* o) {
    ObjTextVariant& t = o->u.text;
    RectNormalize(&t.box);
    t.height = t.box.y2 - t.box.y1;
    TextObjRotateBox(o);
    o->bounds = t.box;
    if (ObjTextHasLabelLine(o)) RectExtendByPoint(&o->bounds, &t.lineEnd);
}

// Evaluates the expression at the cursor into a zeroed cell. On success the caller owns the cell
// and must call FreeValue; on failure it has already been released.
Flag16 EvalCell(ValueCell* cell) {
    std::memset(cell, 0, sizeof *cell);
    if (!EvaluateExpressionText(cell, 0)) {
        FreeValue(cell);
        return 0;
    }
    return 1;
}

// Logical counts as a number here, so a logical value is accepted wherever the Info clause wants a
// numeric one.
bool IsNumberType(int type) {
    return type == kValDecimal || type == kValInteger || type == kValSmallInt || type == kValFloat ||
           type == kValLogical;
}

Flag16 ReadCodeAndComma(std::int32_t* code) {
    return ParseIntExpr(code) && ExpectKeyword(kKwComma);
}

// Handles Node Add, Set and Remove. The chosen mode number goes to ObjNodeIndexStep and also
// decides which parts of the syntax are required: Set and Remove need Position, Add may omit it,
// and Remove takes no point.
Flag16 ObjectNodeClause(AlterContext& c) {
    AdvanceToken();
    MapObject* o = c.o;
    KeywordId word = CurrentKeyword();
    int mode = 0;
    MessageId failed = 0;
    if (word == kKwAdd) {
        mode = 4;
        failed = kMsgNodeAddFailed;
    } else if (word == kKwSet) {
        mode = 1;
        failed = kMsgNodeSetFailed;
    } else if (word == kKwRemove) {
        mode = 11;
        failed = kMsgNodeRemoveFailed;
    } else {
        ReportError(kSevError, kMsgNodeWord);
        return 0;
    }
    AdvanceToken();
    // These defaults stand when Add comes without Position, so the request is then for part 1,
    // node 1.
    std::int32_t part = 1, node = 1;
    bool position = CurrentKeyword() == kKwPosition;
    if (!position && mode != 4) {
        ReportExpected(kKwPosition);
        return 0;
    }
    if (position) {
        AdvanceToken();
        if (!ParseIntExpr(&part) || !ExpectKeyword(kKwComma) || !ParseIntExpr(&node)) return 0;
    }
    IntPoint ip{};
    if (mode != 11) {
        DPoint p{};
        if (!ParsePointExpr(&p.x, &p.y)) return 0;
        // The point is read in program coordinates, while nodes are stored as integers in the
        // object's own system.
        ToInt(c, &p, &ip, 1);
    }
    int section = part;
    std::int32_t first = node, second = node, count = 0;
    int status = 0;
    // Checks the requested position against the object and receives section and first by address.
    // The edits below must use those two variables, not the part and node that were parsed. A
    // nonzero result means the position is refused.
    if (ObjNodeIndexStep(o, &section, &first, &second, mode, &status, &count) != 0) {
        ReportError(kSevError, kMsgNodePosition);
        return 0;
    }
    Flag16 ok = 0;
    if (mode == 4)
        ok = ObjInsertNodes(o, section, first, &ip, 1);
    else if (mode == 1)
        ok = ObjSetNodes(o, section, first, &ip, 1);
    else
        ok = ObjDeleteNodes(o, section, first, 1, 0);
    if (!ok) {
        ReportError(kSevError, failed);
        return 0;
    }
    // Runs only after a successful edit, so that data derived from the nodes follows the change.
    ObjRecalc(o, 1);
    return 1;
}

// The part of a collection from an object value (8 region, 9 polyline, 10 multipoint).
Flag16 InfoCollectionPart(AlterContext& c, int code, ValueCell* value) {
    // The caller passes only 8, 9 or 10, so the last branch stands for 10.
    ObjectKind want = code == 8 ? kObjRegion : code == 9 ? kObjPolyline : kObjMultipoint;
    if (value->type != kValObject || !value->ptr || static_cast<MapObject*>(value->ptr)->kind != want) {
        ReportError(kSevError, kMsgInfoBadValue);
        return 0;
    }
    ValueCell target{};
    target.extra = c.objIndex;
    // The part is transformed to the collection's own coordinate system before it is added, since
    // the integers of two systems cannot be mixed in one object. This changes the value itself,
    // which the caller still frees.
    if (!TransformObjectValue(value, &target)) return 0;
    if (!ObjCollAddObject(c.o, static_cast<MapObject*>(value->ptr), 1)) {
        ReportError(kSevError, kMsgInfoBadValue);
        return 0;
    }
    return 1;
}

// Links a frame to a window found by title or by number. Both paths end in win, where 0 means no
// window and is reported as an error before any attribute is set.
Flag16 InfoFrameWindow(MapObject* o, ValueCell* value, bool byTitle) {
    std::int32_t win = 0;
    int kind = 0;
    if (byTitle) {
        const char* title = nullptr;
        if (!ValueIsStringFamily(value->type) || !ValueStringPtr(value, &title)) {
            ReportError(kSevError, kMsgInfoBadValue);
            return 0;
        }
        win = WinFindByTitle(title ? title : "", &kind);
    } else {
        if (!IsNumberType(value->type) || !ValueToInt(value, &win)) {
            ReportError(kSevError, kMsgInfoBadValue);
            return 0;
        }
        // A number that names no window is turned into 0, so it ends in the same error as a title
        // that is not found, and the kind is asked only for a real window.
        if (!WinIdWindow(win)) win = 0;
        if (win) kind = WinIdKind(win);
    }
    if (!win) {
        ReportError(kSevError, kMsgInfoNoWindow);
        return 0;
    }
    // The kind is copied into a 32-bit variable because the attribute is passed by address. The
    // second attribute receives this kind number, not a title string.
    std::int32_t k = kind;
    SetObjectAttribute(o, kAttrFrameWindow, &win);
    SetObjectAttribute(o, kAttrFrameTitle, &k);
    return 1;
}

// The meaning of a code depends on the object's kind: code 4 is a spacing attribute for text,
// smoothing for a polyline and the window number for a frame. A case that does not fit the kind
// breaks out to the bad-code error at the end, whereas a fitting code with a wrong value type
// reports a bad value.
Flag16 InfoApply(AlterContext& c, int code, ValueCell* value) {
    MapObject* o = c.o;
    const ObjectKind kind = o->kind;
    if (kind == kObjNone || kind == kObjArray12 || kind == kObjArray24 || kind > kObjCollection) {
        ReportError(kSevError, kMsgInfoBadKind);
        return 0;
    }
    auto bad = [] {
        ReportError(kSevError, kMsgInfoBadValue);
        return Flag16{0};
    };
    PenStyle pen{};
    BrushStyle brush{};
    switch (code) {
        case 2:
            if (kind == kObjPoint || kind == kObjMultipoint) {
                SymbolStyle s{};
                if (value->type != kValSymbol || !GetSymbolOfValue(value, &s)) return bad();
                return SetObjectAttribute(o, kAttrSymbol, &s);
            }
            if (kind == kObjText) {
                FontStyle f{};
                if (value->type != kValFont || !GetFontOfValue(value, &f)) return bad();
                return SetObjectAttribute(o, kAttrTextFont, &f);
            }
            // The getters serve as a test of whether this kind has a pen at all; what they read is
            // overwritten by the pen from the value. A border pen is set through the same
            // attribute.
            if (ObjGetPen(o, &pen) || ObjGetBorderPen(o, &pen)) {
                if (value->type != kValPen || !GetPenOfValue(value, &pen)) return bad();
                return SetObjectAttribute(o, kAttrPen, &pen);
            }
            break;
        case 3:
            if (kind == kObjText) {
                const char* text = nullptr;
                if (!ValueIsStringFamily(value->type) || !ValueStringPtr(value, &text)) return bad();
                if (!SetObjectAttribute(o, kAttrTextString, text ? text : "")) return bad();
                return 1;
            }
            if (ObjGetBrush(o, &brush)) {
                if (value->type != kValBrush || !GetBrushOfValue(value, &brush)) return bad();
                return SetObjectAttribute(o, kAttrBrush, &brush);
            }
            break;
        case 4:
        case 5:
        case 6:
            if (kind == kObjText) {
                std::int16_t n = 0;
                if (!IsNumberType(value->type) || !ValueToSmallInt(value, &n)) return bad();
                // Relies on three consecutive attribute ids: code 4 sets kAttrTextSpacing itself,
                // code 5 the next one and code 6 the one after. The value is passed as a 16-bit
                // integer.
                return SetObjectAttribute(o, kAttrTextSpacing + (code - 4), &n);
            }
            if (kind == kObjPolyline && code == 4) {
                if (!IsNumberType(value->type)) return bad();
                // Any number is reduced to 0 or 1 before it is stored.
                std::int16_t on = ValueToLogical(value) ? 1 : 0;
                return SetObjectAttribute(o, kAttrPolySmooth, &on);
            }
            // For a frame, code 4 takes a window number and code 6 a title; code 5 falls through
            // to the bad-code error.
            if (kind == kObjFrame && code != 5) return InfoFrameWindow(o, value, code == 6);
            break;
        case 8:
        case 9:
        case 10:
            if (kind == kObjCollection) return InfoCollectionPart(c, code, value);
            break;
        default:
            break;
    }
    ReportError(kSevError, kMsgInfoBadCode);
    return 0;
}

Flag16 ObjectInfoClause(AlterContext& c) {
    AdvanceToken();
    std::int32_t code = 0;
    if (!ReadCodeAndComma(&code)) return 0;
    ValueCell value;
    if (!EvalCell(&value)) return 0;
    // The result is kept in a variable so that the value is freed on success and failure alike.
    Flag16 ok = InfoApply(c, code, &value);
    FreeValue(&value);
    return ok;
}

// Takes a point object instead of a number as the new centroid. The caller keeps ownership of the
// value and frees it.
Flag16 GeographyRegion(AlterContext& c, int code, ValueCell* value) {
    if (code != 5) {
        // Only the centroid of a region is set here; the statement goes on.
        ReportError(kSevNotice, kMsgGeoRegionCode);
        return 1;
    }
    if (value->type != kValObject || !value->ptr || static_cast<MapObject*>(value->ptr)->kind != kObjPoint) {
        ReportError(kSevError, kMsgCentroidNotPoint);
        return 0;
    }
    ValueCell target{};
    target.extra = c.objIndex;
    // The point may come from another coordinate system, so its integers are read only after this
    // call has moved it to the region's system.
    if (!TransformObjectValue(value, &target)) return 0;
    const MapObject* p = static_cast<MapObject*>(value->ptr);
    IntPoint ip{p->u.point.x, p->u.point.y};
    if (!ObjSetCentroid(c.o, &ip, 1)) {
        ReportError(kSevError, kMsgCentroidRefused);
        return 0;
    }
    return 1;
}

// Changes one number of the object's geometry. The code picks the coordinate, and each kind then
// rebuilds its own bounds, because this clause makes no general recalculation call.
Flag16 ObjectGeographyClause(AlterContext& c) {
    AdvanceToken();
    std::int32_t code = 0;
    if (!ReadCodeAndComma(&code)) return 0;
    ValueCell value;
    if (!EvalCell(&value)) return 0;
    MapObject* o = c.o;
    // Regions branch off before the conversion to double, since their value is an object and not a
    // number.
    if (o->kind == kObjRegion) {
        Flag16 ok = GeographyRegion(c, code, &value);
        FreeValue(&value);
        return ok;
    }
    double v = 0;
    Flag16 converted = ValueToDouble(&value, &v);
    // The number is already in v, so the cell can be released here once for all the cases below.
    FreeValue(&value);
    if (!converted) return 0;
    auto badCode = [] {
        ReportError(kSevError, kMsgGeoBadCode);
        return Flag16{0};
    };
    switch (o->kind) {
        case kObjPoint:
            if (code < 1 || code > 2) return badCode();
            SetObjectPointValue(c, &o->u.point.x, &o->u.point.y, code - 1, v);
            // A point's bounds are a rectangle of zero size at its position, and they must move
            // with it.
            o->bounds = IntRect{o->u.point.x, o->u.point.y, o->u.point.x, o->u.point.y};
            return 1;
        case kObjLine: {
            if (code < 1 || code > 4) return badCode();
            // Codes 1 and 2 are x and y of the first end, 3 and 4 those of the second. Code 4, for
            // example, gives axis 4 - 3 = 1, the y of the second end.
            if (code <= 2)
                SetObjectPointValue(c, &o->u.line.x1, &o->u.line.y1, code - 1, v);
            else
                SetObjectPointValue(c, &o->u.line.x2, &o->u.line.y2, code - 3, v);
            IntPoint a{o->u.line.x1, o->u.line.y1}, b{o->u.line.x2, o->u.line.y2};
            RectFromPoints(&o->bounds, &a, &b);
            return 1;
        }
        case kObjArc:
            if (code < 1 || code > 6) return badCode();
            // Codes 1 to 4 move a side of the arc's full rectangle; 5 and 6 become 1 and 2 for
            // SetArcAngle, the start and the end angle. The bounds are computed afterwards because
            // both affect them.
            if (code <= 4)
                SetRectSideOf(c, &o->u.arc.rect, code, v);
            else
                SetArcAngle(o, code - 4, v);
            o->bounds = ArcObjComputeBounds(o);
            return 1;
        case kObjText: {
            ObjTextVariant& t = o->u.text;
            if (code < 1 || code > 7) return badCode();
            // Codes 1 to 4 are the sides of the text box, 5 and 6 the x and y of the label line's
            // end, and 7 the angle in degrees.
            if (code <= 4) {
                SetRectSideOf(c, &t.box, code, v);
            } else if (code <= 6) {
                SetObjectPointValue(c, &t.lineEnd.x, &t.lineEnd.y, code - 5, v);
            } else {
                double a = v;
                while (a <= 0) a += 360.0;
                // Stored in tenths of a degree, 0 to 3599. The remainder after rounding is needed:
                // 359.97 gives 3599.7, rounds to 3600 and becomes 0. An input of -45 arrives here
                // as 315 and is stored as 3150.
                t.angle = static_cast<std::int16_t>(std::lround(std::fmod(a, 360.0) * 10.0) % 3600);
            }
            TextRefresh(o);
            return 1;
        }
        case kObjRect:
        case kObjRoundRect:
        case kObjEllipse:
        case kObjFrame:
            if (code >= 1 && code <= 4) {
                // These kinds keep their geometry directly in the bounds, so nothing further has
                // to be refreshed.
                SetRectSideOf(c, &o->bounds, code, v);
                return 1;
            }
            if (o->kind == kObjRoundRect && code == 5) {
                // The corner size is a length, not a position, so it is converted as two points:
                // the origin and a point v along the x axis. SetRoundRectCorner gets both and can
                // work from their difference.
                DPoint g[2] = {{0, 0}, {v, 0}};
                IntPoint ip[2];
                ToInt(c, g, ip, 2);
                SetRoundRectCorner(o, ip);
                return 1;
            }
            return badCode();
        default:
            ReportError(kSevError, kMsgGeoBadKind);
            return 0;
    }
}

}  // namespace

// Moves one side of an ordered rectangle. If the side passes the opposite one, that one is pushed
// along so the old width or height survives: with x1 = 0 and x2 = 10, setting side 1 to 15 gives
// x2 = 25. Landing exactly on the opposite side is allowed and leaves no extent. Other side
// numbers change nothing.
void SetObjectRectSide(double value, DRect* r, int side) {
    const double width = r->x2 - r->x1, height = r->y2 - r->y1;
    switch (side) {
        case 1:
            r->x1 = value;
            if (r->x1 > r->x2) r->x2 = r->x1 + width;
            break;
        case 2:
            r->y1 = value;
            if (r->y1 > r->y2) r->y2 = r->y1 + height;
            break;
        case 3:
            r->x2 = value;
            if (r->x2 < r->x1) r->x1 = r->x2 - width;
            break;
        case 4:
            r->y2 = value;
            if (r->y2 < r->y1) r->y1 = r->y2 - height;
            break;
        default:
            break;
    }
}

// Sets the start angle when which is 1, otherwise the end angle, in tenths of a degree. The pair
// is normalized before the change and again after it, since the new value may break the relation
// between the two.
void SetArcAngle(MapObject* arc, int which, double degrees) {
    ArcAnglesNormalize(&arc->u.arc.start, &arc->u.arc.end, 0, 0);
    long tenths = std::lround(std::fmod(degrees, 360.0) * 10.0);
    // fmod keeps the sign, so -90 gives -900 and is lifted to 2700.
    if (tenths < 0) tenths += 3600;
    // Rounding can reach a full turn: 359.97 gives 3600 tenths, which must wrap to 0 to stay
    // within 0 to 3599.
    if (tenths >= 3600) tenths -= 3600;
    (which == 1 ? arc->u.arc.start : arc->u.arc.end) = static_cast<std::int16_t>(tenths);
    ArcAnglesNormalize(&arc->u.arc.start, &arc->u.arc.end, 0, 0);
}

// Settles the target first, then builds the object in the current coordinate system, then delivers
// it. A bad target therefore fails before anything is allocated. An unknown keyword returns 0
// without reporting an error.
Flag16 CreateObjectStmt(KeywordId kindKeyword) {
    const KindRow* row = nullptr;
    for (const KindRow& r : kObjectKindRows)
        if (r.word == kindKeyword) row = &r;
    if (!row) return 0;
    AdvanceToken();

    // Target: Into Variable, [Into] Window, or the default window.
    ValueCell* var = nullptr;
    std::int32_t window = 0;
    int windowKind = 0;
    bool intoVariable = false;
    if (CurrentKeyword() == kKwInto) {
        AdvanceToken();
        if (CurrentKeyword() == kKwVariable) {
            AdvanceToken();
            int index = -1;
            if (!ParseVariableRef(&var, &index)) return 0;
            // The variable must already have the object type; it may still be empty, since its old
            // content is only freed and replaced.
            if (var->type != kValObject) {
                ReportError(kSevError, kMsgBadType);
                return 0;
            }
            intoVariable = true;
        } else if (!TestKeyword(kKwWindow)) {
            ReportExpected(kKwVariable);
            return 0;
        }
    }
    CoordSysRec windowCs;
    if (!intoVariable) {
        if (!ParseWindowClause(&window, &windowKind, kWinKindNone)) return 0;
        if (!window || (windowKind != kWinKindMap && windowKind != kWinKindLayout)) {
            ReportError(kSevError, kMsgObjWindowNotMapOrLayout);
            return 0;
        }
        // The window's coordinate system comes from the operations of its kind, and a window that
        // cannot supply one is refused before the object's body is parsed.
        PwlWindow* w = nullptr;
        const WinKindOps* ops = WinKindOpsOfId(window, windowKind, &w);
        if (!ops || !ops->coordSys || !ops->coordSys(w, &windowCs, nullptr)) {
            ReportError(kSevError, kMsgNoWindowCoordSys);
            return 0;
        }
    }

    CoordSysRec cs;
    if (!GetCurrentCoordSys(&cs)) return 0;
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&h, &o, row->kind, 0)) {
        FreeMapObject(&h);
        return 0;
    }
    // Until the handle is put into a value, this function owns it and must free it on every
    // failing exit.
    if (!row->body(o, &cs)) {
        FreeMapObject(&h);
        return 0;
    }
    std::uint8_t csIndex = CurrentCoordSysIndex();
    if (intoVariable) {
        // The old object is released only once the new one is complete, so a failure in the body
        // does not empty the variable. The value is tagged with the index of the system the
        // coordinates were parsed in.
        FreeValue(var);
        MakeValue(var, kValObject, h, static_cast<int>(csIndex));
        return 1;
    }
    // Into a window: the object moves into the window's coordinate system.
    ValueCell value{};
    // From here on the value owns the handle, so cleanup goes through FreeValue and no longer
    // through FreeMapObject.
    MakeValue(&value, kValObject, h, static_cast<int>(csIndex));
    std::uint8_t windowIndex = 0;
    Flag16 ok = CoordSysTableIntern(&windowCs, &windowIndex);
    ValueCell target{};
    target.extra = windowIndex;
    // Each step runs only if the one before succeeded, and all outcomes meet at the single
    // FreeValue below. The object must be transformed before it is handed over, as the window
    // receives its raw integers.
    if (ok) ok = TransformObjectValue(&value, &target);
    std::int32_t ref = 0;
    if (ok) ok = ToolTargetObjRef(window, static_cast<MapObject*>(value.ptr), &ref);
    FreeValue(&value);
    return ok;
}

// A handler installed for the word after Alter is tried first and so takes precedence over the
// built-in branches below.
Flag16 AlterStatement() {
    AdvanceToken();
    if (HaveToken())
        if (StatementHandler owned = InstalledStatementPair(kKwAlter, CurrentKeyword())) return owned();
    if (CurrentKeyword() == kKwObject) {
        AdvanceToken();
        return AlterObjectStmt();
    }
    if (CurrentKeyword() == kKwTable) {
        AdvanceToken();
        return AlterTableStmt();
    }
    if (CurrentKeyword() == kKwControl) {
        AdvanceToken();
        return AlterControlStmt();
    }
    if (CurrentKeyword() == kKwOrvanedialog) {
        AdvanceToken();
        return AlterDialogStmt();
    }
    // The unknown word goes into the error message; with no token left it stays empty. At most 39
    // characters follow "Alter ", so the text fits the 64-byte buffer.
    char word[40];
    word[0] = '\0';
    if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
    char name[64];
    std::snprintf(name, sizeof name, "Alter %s", word);
    ReportError(kSevError, kMsgNotAvailable, name);
    // Steps over the unknown word so that the cursor does not stay on it after the error.
    if (HaveToken()) AdvanceToken();
    return 0;
}

Flag16 AlterObjectStmt() {
    ValueCell* var = nullptr;
    int index = -1;
    if (!ParseVariableRef(&var, &index)) return 0;
    if (var->type != kValObject) {
        ReportError(kSevError, kMsgBadType);
        return 0;
    }
    if (!var->ptr) {
        ReportError(kSevError, kMsgNoObject);
        return 0;
    }
    auto* held = static_cast<MapObject*>(var->ptr);
    AlterContext c{};
    // The low byte of extra holds the coordinate system index. The marker for "current" is
    // replaced by the real index before the table lookup and the comparison for same, which both
    // need a concrete one.
    c.objIndex = static_cast<std::uint8_t>(var->extra & 0xFF);
    if (c.objIndex == kCoordSysCurrentIndex) c.objIndex = CurrentCoordSysIndex();
    if (!CoordSysTableGet(c.objIndex, &c.objCs) || !GetCurrentCoordSys(&c.progCs)) return 0;
    c.same = c.objIndex == CurrentCoordSysIndex();
    // The clauses work on a copy, so that a failing clause leaves the variable as it was.
    MapObject work;
    std::memset(&work, 0, sizeof work);
    if (!ObjCopy(held, &work)) return 0;
    c.o = &work;
    Flag16 ok = 1;
    // Clauses may come in any number and order, and each sees the result of those before it. The
    // first other word ends the loop without an error.
    for (;;) {
        KeywordId id = CurrentKeyword();
        if (id == kKwNode)
            ok = ObjectNodeClause(c);
        else if (id == kKwInfo)
            ok = ObjectInfoClause(c);
        else if (id == kKwGeography)
            ok = ObjectGeographyClause(c);
        else
            break;
        if (!ok) break;
    }
    if (!ok) {
        ObjFreeData(&work);
        return 0;
    }
    // The old data is freed and the copy's contents are moved into the same object, so var->ptr
    // stays valid. The data now belongs to the variable, and work must not be freed after this.
    ObjFreeData(held);
    *held = work;
    return 1;
}

// Collects the clauses in a local copy of the current styles and stores it only when all of them
// parsed, so an error in a later clause leaves the earlier ones without effect.
Flag16 SetStyleStmt() {
    AdvanceToken();
    CurrentStylesRec styles = CurrentStyles;
    bool any = false;
    for (;;) {
        KeywordId id = CurrentKeyword();
        Flag16 ok = 1;
        if (id == kKwPen) {
            PenStyle pen = styles.linePen;
            ok = ParsePenClause(&pen);
            // Pen sets both pens, so order counts: a BorderPen clause after Pen changes only the
            // border, while one before it is overwritten.
            if (ok) styles.linePen = styles.borderPen = pen;
        } else if (id == kKwLinePen) {
            ok = ParsePenClause(&styles.linePen);
        } else if (id == kKwBorderPen) {
            ok = ParsePenClause(&styles.borderPen);
        } else if (id == kKwBrush) {
            ok = ParseBrushClause(&styles.brush);
        } else if (id == kKwSymbol) {
            ok = ParseSymbolClause(&styles.symbol);
        } else if (id == kKwFont) {
            ok = ParseFontClause(&styles.font);
        } else {
            break;
        }
        if (!ok) return 0;
        any = true;
    }
    // A statement without a single style clause is an error, not a silent no-op.
    if (!any) {
        ReportError(kSevError, kMsgStyleClauseMissing);
        return 0;
    }
    CurrentStyles = styles;
    return 1;
}

// Reads Window, Within, Layer and Snap clauses in any order and returns 1 at the first other word,
// so a statement with no clause at all also succeeds.
Flag16 SetNodeStmt() {
    AdvanceToken();
    for (;;) {
        KeywordId id = CurrentKeyword();
        if (id == kKwWindow) {
            AdvanceToken();
            std::int32_t n = 0;
            if (!ParseIntExpr(&n)) return 0;
        } else if (id == kKwWithin) {
            AdvanceToken();
            ExprCode code = nullptr;
            if (!CompileExpression(&code, nullptr)) return 0;
            // CompileExpression hands over an allocated code block; it is not evaluated here and
            // has to be released at once.
            FreeExprCode(&code);
        } else if (id == kKwLayer || id == kKwSnap) {
            AdvanceToken();
            KeywordId w = CurrentKeyword();
            // Layer and Snap share one branch because both accept the same three words; the error
            // names the offending word together with the keyword it followed.
            if (w != kKwAll && w != kKwNoneWord && w != kKwSame) {
                char word[40];
                word[0] = '\0';
                if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
                ReportError(kSevError, kMsgWordAfterKeyword, word, KeywordText(id));
                return 0;
            }
            AdvanceToken();
        } else {
            return 1;
        }
    }
}
