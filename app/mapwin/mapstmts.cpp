// Set Map and Set Map3D / Set PrismMap: every clause is read into working
// values first; only when the whole statement was accepted is the window
// changed, in a fixed order, and redrawn once.
#include "mapwin/mapstmts.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/apprec.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/expr.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "mapwin/mapclip.h"
#include "mapwin/maplists.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapstmts_int.h"
#include "mapwin/mapupdate.h"
#include "mapwin/mapview.h"
#include "mapwin/movenodes.h"
#include "res/msgids.h"
#include "tables/opentables.h"
#include "winkinds/winkind.h"

namespace {

// Change-mask bits of Set Map.
enum : std::uint32_t {
    // Each bit records that a clause was read and that its fields in SetMapWork hold usable
    // values. ApplyMasked tests the bits in its own order, so the order of these clauses in the
    // statement does not decide the order of the changes. Where clauses exclude one another, as
    // the three status modes do, the reader clears the bits of the earlier one.
    kSmCentre = 0x1,
    kSmZoom = 0x2,
    kSmScale = 0x8,
    kSmPan = 0x10,
    kSmXyUnits = 0x20,
    kSmPreserveScale = 0x40,
    kSmPreserveZoom = 0x80,
    kSmDisplayScale = 0x100,
    kSmDisplayZoom = 0x200,
    kSmDisplayPosition = 0x400,
    kSmCoordSys = 0x800,
    kSmDistanceUnits = 0x1000,
    kSmAreaUnits = 0x2000,
    kSmZoomEntire = 0x4000,
    kSmContainerZoom = 0x8000,
    kSmDistanceType = 0x10000,
    kSmDisplayDecimal = 0x20000,
    kSmDisplayGrid = 0x40000,
};

enum : int { kPanNorth = 0, kPanSouth = 1, kPanEast = 2, kPanWest = 3 };

// Everything one Set Map statement asks for, filled by ReadClauses and used by ApplyMasked and
// SetMapStmt. A masked field counts only when its bit is set, since zero can be a real value; the
// others carry their own sign of absence: -1, a null handle, orderGiven or an empty list. The
// struct owns clipObject and the MapLayerWork records and has no destructor, so FreeWork must run
// on each way out. The layers in entireLayer and order belong to the map.
struct SetMapWork {
    std::uint32_t mask = 0;
    DPoint centre{};
    double zoom = 0;
    std::int16_t zoomUnit = 0;
    LayerRec* entireLayer = nullptr;  // null: every layer
    double paper = 0, mapDistance = 0;
    std::int16_t paperUnit = kUnitInch, mapUnit = 0;
    double pan = 0;
    std::int16_t panUnit = 0;
    int panDirection = kPanNorth;
    std::int16_t xyUnit = 0;
    std::uint8_t coordDisplay = 0;
    std::uint8_t keepZoom = 0;
    std::uint8_t statusMode = 0;
    std::int16_t csType = 0;
    ProjParams csParams{};
    DRect csBounds{};
    std::int16_t distanceUnit = 0, areaUnit = 0, distanceType = 0;
    double containerZoom = 0;
    // Applied after the masked changes, in this order.
    int redraw = -1;  // 0 Off, 1 On
    MemHandle clipObject = nullptr;
    std::int32_t clipCs = 0;
    int clipOn = -1;
    int clipMethod = -1;
    int moveNodes = -1;  // or kMoveNodesDefault
    bool orderGiven = false;
    std::vector<LayerRec*> order;
    std::vector<MapLayerWork*> layers;
};

// Runs after a failed read as well as after a finished statement, so it copes with a half-filled
// struct. What a layer record holds is released before the record itself.
void FreeWork(SetMapWork* w) {
    if (w->clipObject) FreeMapObject(&w->clipObject);
    for (MapLayerWork* l : w->layers) {
        MapLayerWorkFree(l);
        delete l;
    }
    w->layers.clear();
}

// Infinity would pass the test for a positive number, hence the separate finite test; zero,
// negative values and NaN are refused too. ReadScale uses it for both of its lengths.
Flag16 ZoomWidthValid(double width) {
    if (std::isfinite(width) && width > 0) return 1;
    char text[64];
    std::snprintf(text, sizeof text, "%g", width);
    ReportError(kSevError, kMsgMapZoomInvalid, text);
    return 0;
}

// Old sources name a unit in a string, up to an opening parenthesis.
Flag16 ParseOldUnitName(std::int16_t* unit) {
    MemHandle h = nullptr;
    if (!ParseStringExpr(&h)) return 0;
    char name[64];
    StrCopyBounded(name, static_cast<const char*>(h) ? static_cast<const char*>(h) : "", sizeof name);
    FreeHandle(&h);
    // The cut comes before the trimming because it can leave a blank at the end: "mi (miles)"
    // becomes "mi " and then "mi".
    if (char* paren = std::strchr(name, '(')) *paren = '\0';
    std::size_t n = std::strlen(name);
    while (n > 0 && name[n - 1] == ' ') name[--n] = '\0';
    const char* start = name;
    while (*start == ' ') ++start;
    std::int16_t code = 0;
    if (!UnitParseShortName(start, &code) || !UnitIsLinear(code)) {
        ReportError(kSevError, kMsgUnitNotDistance, start);
        return 0;
    }
    *unit = code;
    return 1;
}

// Units is only tested here and not consumed, because ParseUnitsClause starts at that word. The
// callers pass kind 1 for distances and 2 for areas.
Flag16 ParseRequiredUnits(int kind, std::int16_t* unit) {
    if (!TestKeyword(kKwUnits)) {
        ReportExpected(kKwUnits);
        return 0;
    }
    return ParseUnitsClause(kind, unit);
}

// "Smart Redraw" after Center and Pan: the window may scroll; it redraws here.
Flag16 SkipSmartRedraw() {
    if (!TestKeyword(kKwSmart)) return 1;
    AdvanceToken();
    return ExpectKeyword(kKwRedraw);
}

Flag16 ReadCentre(SetMapWork* w) {
    if (SyntaxVersion() < 200) {
        // Before version 200 the point is two integers in millionths, with the sign of x reversed:
        // 73500000 and 42650000 give (-73.5, 42.65).
        std::int32_t a = 0, b = 0;
        if (!ParseIntPair(&a, &b)) return 0;
        w->centre = DPoint{-static_cast<double>(a) / 1000000.0, static_cast<double>(b) / 1000000.0};
    } else if (!ParsePointExpr(&w->centre.x, &w->centre.y)) {
        return 0;
    }
    if (!std::isfinite(w->centre.x) || !std::isfinite(w->centre.y)) {
        ReportError(kSevError, kMsgCannotConvert);
        return 0;
    }
    // The point stays in the session's system for now. A CoordSys clause further on in the
    // statement may still change that system, so ApplyMasked does the conversion.
    w->mask |= kSmCentre;
    return SkipSmartRedraw();
}

// A width and Entire set different bits, so both may stand in one statement; ApplyMasked then sets
// the width first and fits the extent after it. Entire without a layer resets entireLayer to null,
// in case an earlier clause named one.
Flag16 ReadZoom(SetMapWork* w, std::int32_t id, MapWinRec* map) {
    if (TestKeyword(kKwEntire)) {
        AdvanceToken();
        w->entireLayer = nullptr;
        if (TestKeyword(kKwLayer)) {
            AdvanceToken();
            int index = 0;
            LayerRec* l = MapStmtLayer(id, map, &index, 1);
            if (!l) return 0;
            w->entireLayer = l;
        }
        w->mask |= kSmZoomEntire;
        return 1;
    }
    if (!ParseDoubleExpr(&w->zoom) || !ZoomWidthValid(w->zoom)) return 0;
    if (SyntaxVersion() < 200) {
        if (!ParseOldUnitName(&w->zoomUnit)) return 0;
    } else if (!ParseUnitsClause(1, &w->zoomUnit)) {
        return 0;
    }
    w->mask |= kSmZoom;
    return 1;
}

// Keeps the two lengths and their units apart instead of dividing them: one inch for two miles is
// stored as paper 1 and mapDistance 2. The old form has a colon between the lengths and no paper
// unit, so the inch is assumed.
Flag16 ReadScale(SetMapWork* w) {
    if (!ParseDoubleExpr(&w->paper)) return 0;
    if (SyntaxVersion() < 200) {
        w->paperUnit = kUnitInch;
        if (!ExpectKeyword(kKwColon) || !ParseDoubleExpr(&w->mapDistance) || !ParseOldUnitName(&w->mapUnit))
            return 0;
    } else {
        if (!ParseUnitsClause(0, &w->paperUnit) || !ExpectKeyword(kKwFor) ||
            !ParseDoubleExpr(&w->mapDistance) || !ParseUnitsClause(1, &w->mapUnit))
            return 0;
    }
    if (!ZoomWidthValid(w->paper) || !ZoomWidthValid(w->mapDistance)) return 0;
    w->mask |= kSmScale;
    return 1;
}

// The distance may be zero or negative, so it is checked for being finite only. A pan of -10 to
// the north ends up as a pan of 10 to the south.
Flag16 ReadPan(SetMapWork* w) {
    if (!ParseDoubleExpr(&w->pan)) return 0;
    if (!std::isfinite(w->pan)) {
        ReportError(kSevError, kMsgCannotConvert);
        return 0;
    }
    if (!ParseUnitsClause(1, &w->panUnit)) return 0;
    switch (CurrentKeyword()) {
        case kKwNorth:
            w->panDirection = kPanNorth;
            break;
        case kKwSouth:
            w->panDirection = kPanSouth;
            break;
        case kKwEast:
            w->panDirection = kPanEast;
            break;
        case kKwWest:
            w->panDirection = kPanWest;
            break;
        default: {
            char word[64];
            CurrentTokenText(word, sizeof word);
            ReportError(kSevError, kMsgBadPanDirection, word);
            return 0;
        }
    }
    AdvanceToken();
    w->mask |= kSmPan;
    return SkipSmartRedraw();
}

// The words form two independent groups, the status mode and the form of the coordinates, and in
// each group the last one given wins. Display Zoom followed by Display Position leaves only
// kSmDisplayPosition, with statusMode 2. The numbers stored are the ones the status-bar text is
// chosen by.
Flag16 ReadDisplay(SetMapWork* w) {
    switch (CurrentKeyword()) {
        case kKwScale:
            w->statusMode = 0;
            w->mask = (w->mask & ~(kSmDisplayZoom | kSmDisplayPosition)) | kSmDisplayScale;
            break;
        case kKwZoom:
            w->statusMode = 1;
            w->mask = (w->mask & ~(kSmDisplayScale | kSmDisplayPosition)) | kSmDisplayZoom;
            break;
        case kKwPosition:
            w->statusMode = 2;
            w->mask = (w->mask & ~(kSmDisplayScale | kSmDisplayZoom)) | kSmDisplayPosition;
            break;
        case kKwDecimal: {
            AdvanceToken();
            int on = ParseOnOff(-1);
            if (on < 0) {
                MapStmtSyntaxError();
                return 0;
            }
            // Decimal On is display form 0 and Off is form 1. This case returns at once because
            // ParseOnOff has already read its word; the shared AdvanceToken below would swallow
            // the next clause.
            w->coordDisplay = on ? 0 : 1;
            w->mask = (w->mask & ~kSmDisplayGrid) | kSmDisplayDecimal;
            return 1;
        }
        case kKwGrid:
            w->coordDisplay = 2;
            w->mask = (w->mask & ~kSmDisplayDecimal) | kSmDisplayGrid;
            break;
        default:
            MapStmtSyntaxError();
            return 0;
    }
    AdvanceToken();
    return 1;
}

// Reads one Clipping clause into w. On is accepted here even when no object is known yet, since
// the object may follow in a later clause; ReadClauses settles that at the end.
Flag16 ReadClipping(SetMapWork* w) {
    KeywordId word = CurrentKeyword();
    if (word == kKwObject) {
        AdvanceToken();
        ValueCell value{};
        if (!EvaluateExpressionText(&value, 0)) return 0;
        // A reference has to be resolved into an object before the type test below can accept it.
        // Until the handle is taken over, the value is freed on each way out.
        if (value.type == kValObjectRef && !ObjectValueFinish(&value)) {
            FreeValue(&value);
            return 0;
        }
        // A value that holds no object leaves the clipping as it is.
        if (value.type != kValObject || !value.ptr) {
            FreeValue(&value);
            return 1;
        }
        int kind = static_cast<MapObject*>(value.ptr)->kind;
        // Only regions, text, rectangles, rounded rectangles and ellipses may clip; a line or a
        // point is refused.
        if (kind != kObjRegion && kind != kObjText && kind != kObjRect && kind != kObjRoundRect &&
            kind != kObjEllipse) {
            FreeValue(&value);
            ReportError(kSevError, kMsgBadClipObject);
            return 0;
        }
        // A second object replaces the first, which is freed here. The handle then moves from the
        // value to w, and clearing ptr and type takes it out of the value, so that the object has
        // one owner.
        if (w->clipObject) FreeMapObject(&w->clipObject);
        w->clipObject = value.ptr;
        w->clipCs = value.extra & 0xff;
        value.ptr = nullptr;
        value.type = kValNone;
        // A workspace writes the method after the object.
        return TestKeyword(kKwUsing) ? ReadClipping(w) : 1;
    }
    if (word == kKwOn || word == kKwOff) {
        w->clipOn = word == kKwOn ? 1 : 0;
        AdvanceToken();
        return 1;
    }
    if (word == kKwUsing) {
        AdvanceToken();
        if (TestKeyword(kKwOverlay)) {
            AdvanceToken();
            w->clipMethod = kClipOverlay;
            return 1;
        }
        if (TestKeyword(kKwDisplay)) {
            AdvanceToken();
            // Display alone means the same as Display All; only the Polyobj word narrows it. Using
            // followed by a word other than Overlay or Display drops through to the error at the
            // end.
            w->clipMethod = kClipDisplayAll;
            if (TestKeyword(kKwPolyobj)) {
                AdvanceToken();
                w->clipMethod = kClipDisplayPolyObj;
            } else if (TestKeyword(kKwAll)) {
                AdvanceToken();
            }
            return 1;
        }
    }
    ReportError(kSevError, kMsgBadClipping);
    return 0;
}

Flag16 ReadMoveNodes(SetMapWork* w) {
    if (!ExpectKeyword(kKwNodes)) return 0;
    if (TestKeyword(kKwDefault)) {
        AdvanceToken();
        // The default has a value of its own, so that asking for it differs from leaving the
        // clause out (-1). SetMapStmt tests for it before the plain 0 and 1.
        w->moveNodes = kMoveNodesDefault;
        return 1;
    }
    std::int32_t n = 0;
    if (!ParseIntExpr(&n)) return 0;
    if (n != 0 && n != 1) {
        ReportError(kSevError, kMsgSettingOutOfRange);
        return 0;
    }
    w->moveNodes = n;
    return 1;
}

// The named layers first in the given order, then the others as they were.
Flag16 ReadOrder(SetMapWork* w, std::int32_t id, MapWinRec* map) {
    std::vector<LayerRec*> named;
    for (;;) {
        int index = 0;
        LayerRec* l = MapStmtLayer(id, map, &index, 0);
        if (!l) return 0;
        // A layer named twice is refused because ApplyOrder would link the same record into the
        // list twice. The message counts layers from 1, the index from 0.
        for (LayerRec* seen : named) {
            if (seen == l) {
                char text[16];
                std::snprintf(text, sizeof text, "%d", index + 1);
                ReportError(kSevError, kMsgLayerRepeated, text);
                return 0;
            }
        }
        named.push_back(l);
        if (!TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    // Completes the list so that it holds each layer of the map exactly once, which ApplyOrder
    // relies on when it rebuilds the map's list from it. With layers A, B, C and D, naming C and A
    // gives C, A, B, D.
    for (LayerRec* l = map->content->layers.first; l; l = l->next) {
        bool listed = false;
        for (LayerRec* n : named) listed = listed || n == l;
        if (!listed) named.push_back(l);
    }
    w->order = named;
    w->orderGiven = true;
    return 1;
}

// Reads clauses in any order until the statement ends, and gives up at the first one that fails.
// The map is only looked at, to find layers and the present clipping, so a refused statement
// leaves the window as it was. The caller frees w whatever the result.
Flag16 ReadClauses(SetMapWork* w, std::int32_t id, MapWinRec* map) {
    while (!MapStmtAtEnd()) {
        KeywordId word = CurrentKeyword();
        if (word == kKwLayer) {
            auto* lw = new MapLayerWork{};
            // Entered in w before it is read, so that FreeWork releases it when the reading fails.
            // The Layer word has not been consumed; MapLayerClauseRead starts at it.
            w->layers.push_back(lw);
            if (!MapLayerClauseRead(map, lw)) return 0;
            continue;
        }
        // Keyword code 0 leaves the loop, and the test after it reports the syntax error because
        // the statement is not at its end.
        if (word == 0) break;
        AdvanceToken();
        Flag16 ok = 1;
        switch (word) {
            case kKwCenter:
                ok = ReadCentre(w);
                break;
            case kKwZoom:
                ok = ReadZoom(w, id, map);
                break;
            case kKwScale:
                ok = ReadScale(w);
                break;
            case kKwPan:
                ok = ReadPan(w);
                break;
            case kKwXy:
                ok = ParseRequiredUnits(1, &w->xyUnit);
                if (ok) w->mask |= kSmXyUnits;
                break;
            case kKwPreserve:
                if (TestKeyword(kKwScale)) {
                    w->keepZoom = 0;
                    w->mask = (w->mask & ~kSmPreserveZoom) | kSmPreserveScale;
                } else if (TestKeyword(kKwZoom)) {
                    w->keepZoom = 1;
                    w->mask = (w->mask & ~kSmPreserveScale) | kSmPreserveZoom;
                } else {
                    MapStmtSyntaxError();
                    return 0;
                }
                AdvanceToken();
                break;
            case kKwDisplay:
                ok = ReadDisplay(w);
                break;
            case kKwCoordSys:
                // Cleared so that a second CoordSys clause takes over nothing from the first.
                std::memset(&w->csParams, 0, sizeof w->csParams);
                w->csBounds = DRect{};
                // The window gives the bounds (its own for a non-earth system), so
                // the clause needs none, as a workspace writes it.
                ok = ParseCoordSysClause(&w->csType, &w->csParams, nullptr);
                if (ok) w->mask |= kSmCoordSys;
                break;
            case kKwDistance:
                if (TestKeyword(kKwType)) {
                    w->distanceType = 0;
                    ok = ParseDistanceType(&w->distanceType);
                    // Adds a message only if the parser left none, so that a refused type does not
                    // end the statement without an error.
                    if (!ok && ErrCount() == 0) MapStmtSyntaxError();
                    if (ok) w->mask |= kSmDistanceType;
                } else {
                    ok = ParseRequiredUnits(1, &w->distanceUnit);
                    if (ok) w->mask |= kSmDistanceUnits;
                }
                break;
            case kKwArea:
                ok = ParseRequiredUnits(2, &w->areaUnit);
                if (ok) w->mask |= kSmAreaUnits;
                break;
            case kKwContainer:
                ok = ExpectKeyword(kKwZoom) && ParseDoubleExpr(&w->containerZoom);
                // Zero is allowed here, unlike in a zoom width. ZoomWidthValid is called only for
                // values already found bad, to report them and return 0.
                if (ok && !(std::isfinite(w->containerZoom) && w->containerZoom >= 0)) {
                    ok = ZoomWidthValid(w->containerZoom);
                }
                if (ok) w->mask |= kSmContainerZoom;
                break;
            case kKwRedraw:
                // -1 is what ParseOnOff gives back when neither word is there, and also the mark
                // of a clause that was not given, so it has to stop the statement here.
                w->redraw = ParseOnOff(-1);
                if (w->redraw < 0) {
                    MapStmtSyntaxError();
                    return 0;
                }
                break;
            case kKwClipping:
                ok = ReadClipping(w);
                break;
            case kKwMove:
                ok = ReadMoveNodes(w);
                break;
            case kKwOrder:
                ok = ReadOrder(w, id, map);
                break;
            default: {
                char text[64];
                StrCopyBounded(text, KeywordText(word) ? KeywordText(word) : "", sizeof text);
                ReportError(kSevError, kMsgSyntax, text);
                return 0;
            }
        }
        if (!ok) return 0;
    }
    if (!MapStmtAtEnd()) {
        MapStmtSyntaxError();
        return 0;
    }
    // Clipping on needs an object, one given here or the window's own.
    if (w->clipOn == 1 && !w->clipObject) {
        MemHandle existing = nullptr;
        std::int32_t cs = 0;
        if (!map->content->clip || !MapWinGetClipObject(map->content->clip, &existing, &cs) || !existing) {
            ReportError(kSevError, kMsgBadClipping);
            return 0;
        }
    }
    // Clipping changes are all made through content->clip, so a map without one refuses them
    // before anything is applied.
    if ((w->clipOn >= 0 || w->clipMethod >= 0 || w->clipObject) && !map->content->clip) {
        ReportError(kSevError, kMsgBadClipping);
        return 0;
    }
    return 1;
}

// A point of the session's system in the window's.
bool SessionToMap(const CoordSysRec* session, const CoordSysRec* mapSys, DPoint* p) {
    // Equal systems return early, which keeps the numbers exactly as they were written.
    if (CSysSameAs(session, mapSys, 0)) return true;
    if (CSysGetType(session) == 0 || CSysGetType(mapSys) == 0) {
        // Plane systems share their numbers, but a map of a raster image keeps
        // its view in the image's pixels: through the registrations.
        CSysApplyRegAffine(p, p, session, 1);
        CSysUndoRegAffine(p, p, mapSys, 1);
        return std::isfinite(p->x) && std::isfinite(p->y);
    }
    // The way leads through longitude and latitude: out of the session's system, then into the
    // window's with the session's datum as the source. It works on a copy, so on this path a point
    // that cannot be expressed there leaves *p unchanged.
    DPoint q = *p;
    CSysRawUnitsToLonLat(&q, &q, session, 1);
    DatumRec datum{};
    CSysDatumOf(session, &datum);
    CSysGeoToRawUnits(&q, &datum, &q, mapSys, 1);
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    *p = q;
    return true;
}

// Builds a full system from the clause, enters it in the session's table and puts the map into it.
// sessionIndex is set even when images make the map keep its present system, so that the centre in
// the same statement is still read in the new one.
Flag16 ApplyCoordSys(MapWinRec* map, SetMapWork* w, std::uint8_t* sessionIndex) {
    ProjParams params = w->csParams;
    // A clause without a datum borrows that of the first layer that has one; if no layer has, the
    // parameters stay as they were read.
    if (w->csType != 0 && params.datum.ellipsoid == kEllipsoidNoDatum) {
        unsigned char datum[72];
        if (MapWinLayersCoordSysCheck(map, datum)) DatumRecFromBytes(datum, &params.datum);
    }
    DRect bounds = w->csBounds;
    bool given = bounds.x1 != 0 || bounds.y1 != 0 || bounds.x2 != 0 || bounds.y2 != 0;
    if (!given) {
        if (w->csType != 0)
            CSysDefaultBounds(w->csType, &params, &bounds);
        else
            bounds = map->content->wholeBounds;
    }
    CoordSysRec cs;
    CSysInitWithBounds(&cs, w->csType, &params, &bounds);
    if (!CoordSysTableIntern(&cs, sessionIndex)) return 0;
    // An image drawn now is registered in the present system: the map keeps it.
    if (MapWinCountImageLayers(map, nullptr) != 0) return 1;
    if (!MapWinApplyRotation(map, &cs)) {
        ReportError(kSevError, kMsgMapCoordSysRefused);
        return 0;
    }
    return 1;
}

void SetDistanceUnits(MapWinRec* map, std::int16_t unit) {
    map->content->distanceUnits.unit = unit;
    // The zoom is a width in the distance units.
    MapWinComputeScale(map);
    // Taken after the scale was computed, not before, so that the settled zoom matches the zoom
    // the map now holds.
    map->content->settledZoom = map->content->zoom;
}

// The coordinate system goes first, because the centre is given in it. Centre, zoom, extent, pan
// and scale follow, each starting from the view the one before has left, then the distance type.
// The plain settings come last and only if all of that succeeded. A failure skips the remaining
// steps, but changes already made stay in the map.
Flag16 ApplyMasked(MapWinRec* map, SetMapWork* w) {
    const std::uint32_t m = w->mask;
    std::uint8_t savedIndex = CurrentCoordSysIndex();
    std::uint8_t newIndex = savedIndex;
    if (m & kSmCoordSys) {
        if (!ApplyCoordSys(map, w, &newIndex)) return 0;
        SetCurrentCoordSysIndex(newIndex);
    }
    Flag16 ok = 1;
    if (m & kSmCentre) {
        CoordSysRec session;
        DPoint c = w->centre;
        // If the map has just taken the statement's own system, the two are equal and the point
        // passes unchanged. If images made the map keep its system, the point is converted into
        // that one.
        if (GetCurrentCoordSys(&session) && !SessionToMap(&session, &map->content->coordSys, &c)) ok = 0;
        if (ok) ok = MapWinSetViewByCenter(map, &c, map->content->zoom, 1, 1);
    }
    if (ok && (m & kSmZoom)) ok = MapWinSetZoom(map, w->zoom, w->zoomUnit, nullptr, 1);
    if (ok && (m & kSmZoomEntire)) {
        // Layers without objects give no extent: the view stays.
        MapWinZoomToLayerExtent(map, w->entireLayer, 1);
    }
    if (ok && (m & kSmPan)) {
        // The four directions become two signed amounts: a pan of 5 to the west is north 0 and
        // east -5.
        double north = 0, east = 0;
        switch (w->panDirection) {
            case kPanNorth:
                north = w->pan;
                break;
            case kPanSouth:
                north = -w->pan;
                break;
            case kPanEast:
                east = w->pan;
                break;
            default:
                east = -w->pan;
                break;
        }
        ok = MapWinPanBy(map, north, east, w->panUnit, 1);
    }
    if (ok && (m & kSmScale))
        ok = MapWinSetZoomInUnits(map, w->paper, w->paperUnit, w->mapDistance, w->mapUnit, 1);
    if (ok && (m & kSmDistanceType)) {
        // The check works on a copy, so the type that was asked for is still at hand to choose the
        // message. The notice does not stop the statement: whatever the check left in the copy is
        // stored.
        std::int16_t type = w->distanceType;
        if (!DistanceTypeCheck(&type, &map->content->coordSys, nullptr, nullptr, 1)) {
            if (w->distanceType == 1)
                ReportError(kSevNotice, kMsgCartesianNotAllowed, LoadResString(kStrCartesian));
            else
                ReportError(kSevNotice, kMsgSphericalNotAllowed, LoadResString(kStrSpherical));
        }
        map->content->distanceType = static_cast<std::uint16_t>(type);
    }
    if (ok) {
        if (m & kSmXyUnits) map->content->xyUnits.unit = w->xyUnit;
        if (m & kSmDistanceUnits) SetDistanceUnits(map, w->distanceUnit);
        if (m & kSmAreaUnits) map->content->areaUnits.unit = w->areaUnit;
        if (m & (kSmPreserveScale | kSmPreserveZoom)) map->resizeKeepsZoom = w->keepZoom;
        if (m & (kSmDisplayScale | kSmDisplayZoom | kSmDisplayPosition)) map->statusMode = w->statusMode;
        if (m & (kSmDisplayDecimal | kSmDisplayGrid)) map->content->xyUnits.display = w->coordDisplay;
        // A container zoom of 1 is stored as 0, so the two inputs give the same setting; 2.5 stays
        // 2.5.
        if (m & kSmContainerZoom) map->containerZoom = w->containerZoom == 1 ? 0 : w->containerZoom;
    }
    // Done after a failure too: the session's system is only borrowed for this statement, and the
    // next one must find it as it was.
    if (m & kSmCoordSys) SetCurrentCoordSysIndex(savedIndex);
    // Some steps above clear ok without reporting, such as a centre that cannot be converted; this
    // gives them a message.
    if (!ok && ErrCount() == 0) ReportError(kSevError, kMsgCannotConvert);
    return ok;
}

// Finds the first place where the new order differs from the present one, since the layers before
// it need no redraw. With A, B, C, D reordered to A, C, B, D that place is index 1, and redrawing
// starts from layer 2, counted from 1. An order equal to the present one changes nothing.
void ApplyOrder(MapWinRec* map, const std::vector<LayerRec*>& order, MapRedrawOwed* owed) {
    int first = -1;
    int i = 0;
    for (LayerRec* l = map->content->layers.first; l; l = l->next, ++i) {
        if (i < static_cast<int>(order.size()) && order[i] != l) {
            first = i;
            break;
        }
    }
    if (first < 0) return;
    // Only the list is emptied. The layer records live on and are reached through order, which
    // holds each of them once.
    map->content->layers = LayerList{};
    for (LayerRec* l : order) LayerListInsert(&map->content->layers, l, 0);
    // A ranges layer at the first changed place asks for a full redraw. Otherwise the lowest
    // starting layer wins, so an earlier request that begins further up is kept.
    if (LayerKindCode(order[first]) == kLayerKindRanges)
        owed->full = true;
    else if (owed->fromLayer < 0 || first + 1 < owed->fromLayer)
        owed->fromLayer = first + 1;
    MapWinLayersChanged(map, first + 1, 1);
}

}  // namespace

Flag16 MapStmtAtEnd() {
    return StatementEndsHere();
}

void MapStmtSyntaxError() {
    char word[64];
    CurrentTokenText(word, sizeof word);
    ReportError(kSevError, kMsgSyntax, word);
}

// Both pointers are null until the window is found, so a caller has no stale ones after a failure.
// The id must not be 0, the kind must be a map and the window must have a map record; a miss on
// any of these gives the same message.
Flag16 MapStmtWindow(std::int32_t* id, PwlWindow** window, MapWinRec** map) {
    int kind = 0;
    *window = nullptr;
    *map = nullptr;
    if (!ParseWindowClause(id, &kind, kWinKindMap)) return 0;
    if (*id == 0 || kind != kWinKindMap) {
        ReportError(kSevError, kMsgNotMap);
        return 0;
    }
    *window = MapWinFromId(*id);
    *map = *window ? MapWinFromWindow(*window) : nullptr;
    if (!*map) {
        ReportError(kSevError, kMsgNotMap);
        return 0;
    }
    return 1;
}

// Adds what a statement owes to what the map already owed, then pays it unless redrawing is
// suspended. While it is suspended the debts pile up in pendingRedraw and pendingLayer: a pending
// 3 and a new 2 leave 2. A selection change asks for a refresh from 0 only when no layer is
// pending.
void MapRedrawSettle(MapWinRec* map, const MapRedrawOwed* owed) {
    if (owed->full) map->pendingRedraw = 1;
    if (owed->fromLayer >= 0 && (map->pendingLayer < 0 || owed->fromLayer < map->pendingLayer))
        map->pendingLayer = owed->fromLayer;
    if (owed->selection && map->pendingLayer < 0) map->pendingLayer = 0;
    if (map->redrawSuspended) return;
    if (map->pendingRedraw) {
        // A full redraw covers a partial one, so both marks are cleared. They are cleared before
        // the drawing, so that a debt entered while it runs is not wiped out.
        map->pendingRedraw = 0;
        map->pendingLayer = -1;
        MapWinRedraw(map);
    } else if (map->pendingLayer >= 0) {
        int from = map->pendingLayer;
        map->pendingLayer = -1;
        MapWinRefreshOrRedraw(map, from);
    }
}

// Runs in two phases: ReadClauses fills w without touching the map, then the changes are made with
// redrawing held back and settled in one go. An error during reading ends the statement before the
// second phase. A failure in the second phase still goes through the settling, since some changes
// may already be in.
Flag16 SetMapStmt() {
    AdvanceToken();  // "map"
    std::int32_t id = 0;
    PwlWindow* window = nullptr;
    MapWinRec* map = nullptr;
    if (!MapStmtWindow(&id, &window, &map)) return 0;
    SetMapWork w;
    if (!ReadClauses(&w, id, map) || ErrCount() != 0) {
        FreeWork(&w);
        return 0;
    }
    // The view routines only mark what they owe while the changes go in.
    const std::int16_t suspended = map->redrawSuspended;
    map->redrawSuspended = 1;
    Flag16 ok = ApplyMasked(map, &w);
    MapRedrawOwed owed{false, -1, false};
    if (ok) {
        // Every layer is drawn anew in another system.
        if (w.mask & kSmCoordSys) owed.full = true;
        if (w.clipObject) {
            // The object is set before the switch, so that On in the same statement finds the new
            // object.
            MapWinSetClipObject(map->content->clip, &w.clipObject, w.clipCs);
            owed.full = true;
        }
        if (w.clipOn >= 0) {
            MapWinSetClipOn(map->content->clip, static_cast<std::int16_t>(w.clipOn));
            owed.full = true;
        }
        if (w.clipMethod >= 0) {
            MapWinSetClipMethod(map->content->clip, static_cast<std::int16_t>(w.clipMethod));
            owed.full = true;
        }
        if (w.moveNodes == kMoveNodesDefault)
            MapWinSetMoveNodes(MapContentOfWindow(window), 0, 0);
        else if (w.moveNodes >= 0)
            MapWinSetMoveNodes(MapContentOfWindow(window), 1, w.moveNodes);
        if (w.orderGiven) ApplyOrder(map, w.order, &owed);
        // One clause that fails does not keep the others from being applied, but the statement
        // then returns 0.
        for (MapLayerWork* lw : w.layers)
            if (!MapLayerClauseApply(map, lw, &owed)) ok = 0;
        if (w.mask & (kSmDisplayScale | kSmDisplayZoom | kSmDisplayPosition)) {
            MapWinUpdateTitle(map);
            // The status bar's first pane shows what the map now displays.
            MapWinUpdateStatusBar(map);
        }
    }
    // Redraw Off leaves the map suspended and On releases it; without the clause the earlier state
    // returns. It has to be set before MapRedrawSettle, which draws or only records according to
    // it: after Off the debts wait until a later statement turns redrawing on.
    map->redrawSuspended = w.redraw >= 0 ? static_cast<std::int16_t>(w.redraw == 0) : suspended;
    MapRedrawSettle(map, &owed);
    FreeWork(&w);
    return ok;
}

// Takes the datum of the first layer whose system is not type 0 and has one, writes it to out as
// 72 bytes and returns 1. With a null map or no such layer the result is 0 and out is not written.
Flag16 MapWinLayersCoordSysCheck(const MapWinRec* map, unsigned char out[72]) {
    if (!map) return 0;
    for (const LayerRec* l = map->content->layers.first; l; l = l->next) {
        CoordSysRec cs;
        LayerGetCoordSys(l, &cs);
        if (CSysGetType(&cs) == 0 || cs.params.datum.ellipsoid == kEllipsoidNoDatum) continue;
        DatumRecToBytes(&cs.params.datum, out);
        return 1;
    }
    return 0;
}

// ---- Set Map3D / Set PrismMap ----------------------------------------------

Flag16 Map3DClausesRead(Map3DWork* w) {
    *w = Map3DWork{};
    // Each clause sets its bit in the mask only after its values were read. A repeated clause
    // overwrites the earlier values. After a failure w may already hold a compiled label
    // expression, so the caller calls Map3DWorkFree in either case.
    while (!MapStmtAtEnd()) {
        KeywordId word = CurrentKeyword();
        if (word == kKwCamera) {
            AdvanceToken();
            bool any = false;
            for (;;) {
                KeywordId c = CurrentKeyword();
                if (c == kKwZoom) {
                    AdvanceToken();
                    if (!ParseDoubleExpr(&w->cameraZoom)) return 0;
                    w->mask |= kM3CameraZoom;
                } else if (c == kKwPosition) {
                    AdvanceToken();
                    if (!ParseTripleExpr(&w->cameraPosition[0], &w->cameraPosition[1], &w->cameraPosition[2]))
                        return 0;
                    w->mask |= kM3CameraPosition;
                } else if (c == kKwFocalpoint) {
                    AdvanceToken();
                    if (!ParseTripleExpr(&w->focalPoint[0], &w->focalPoint[1], &w->focalPoint[2])) return 0;
                    w->mask |= kM3FocalPoint;
                } else if (c == kKwRoll || c == kKwYaw || c == kKwPitch || c == kKwElevation) {
                    AdvanceToken();
                    // The four single angles and heights share one reading step; this picks the
                    // field, and the same test further down picks the matching bit.
                    double* slot = c == kKwRoll    ? &w->roll
                                   : c == kKwYaw   ? &w->yaw
                                   : c == kKwPitch ? &w->pitch
                                                   : &w->elevation;
                    if (!ParseDoubleExpr(slot)) return 0;
                    w->mask |= c == kKwRoll    ? kM3Roll
                               : c == kKwYaw   ? kM3Yaw
                               : c == kKwPitch ? kM3Pitch
                                               : kM3Elevation;
                } else if (c == kKwOrientation) {
                    AdvanceToken();
                    if (!ExpectKeyword(kKwLParen)) return 0;
                    // Needs exactly eight numbers in parentheses, with a comma before each but the
                    // first.
                    for (int i = 0; i < 8; ++i) {
                        if (i > 0 && !ExpectKeyword(kKwComma)) return 0;
                        if (!ParseDoubleExpr(&w->orientation[i])) return 0;
                    }
                    if (!ExpectKeyword(kKwRParen)) return 0;
                    w->mask |= kM3Orientation;
                } else {
                    break;
                }
                any = true;
            }
            // The inner loop also ends at a word that belongs to the next clause, so Camera with
            // nothing of its own after it has to be caught here.
            if (!any) {
                MapStmtSyntaxError();
                return 0;
            }
        } else if (word == kKwLight) {
            AdvanceToken();
            bool any = false;
            for (;;) {
                if (TestKeyword(kKwPosition)) {
                    AdvanceToken();
                    if (!ParseTripleExpr(&w->lightPosition[0], &w->lightPosition[1], &w->lightPosition[2]))
                        return 0;
                    w->mask |= kM3LightPosition;
                } else if (TestKeyword(kKwColor)) {
                    AdvanceToken();
                    std::int32_t rgb = 0;
                    if (!ParseIntExpr(&rgb)) return 0;
                    // Only the low 24 bits are kept as the colour: -1 becomes 0xFFFFFF.
                    w->lightColour = static_cast<std::uint32_t>(rgb) & 0xFFFFFF;
                    w->mask |= kM3LightColour;
                } else {
                    break;
                }
                any = true;
            }
            if (!any) {
                MapStmtSyntaxError();
                return 0;
            }
        } else if (word == kKwBackground) {
            AdvanceToken();
            std::int32_t rgb = 0;
            if (!ParseIntExpr(&rgb)) return 0;
            w->background = static_cast<std::uint32_t>(rgb) & 0xFFFFFF;
            w->mask |= kM3Background;
        } else if (word == kKwScale) {
            AdvanceToken();
            if (!ParseDoubleExpr(&w->scale)) return 0;
            w->mask |= kM3Scale;
        } else if (word == kKwResolution) {
            AdvanceToken();
            std::int32_t nx = 0, ny = 0;
            if (!ParseIntPair(&nx, &ny)) return 0;
            // A grid needs two points a side.
            w->resolutionX = nx < 2 ? 2 : nx;
            // Values that are too small are raised, not refused: 1 and 40 give a grid of 2 by 40.
            w->resolutionY = ny < 2 ? 2 : ny;
            w->mask |= kM3Resolution;
        } else if (word == kKwLabel) {
            AdvanceToken();
            if (!ExpectKeyword(kKwWith)) return 0;
            // Frees the expression of an earlier Label clause, which the new one would otherwise
            // overwrite and leak.
            FreeExprCode(&w->labelExpr);
            if (!CompileExpression(&w->labelExpr, nullptr)) return 0;
            w->mask |= kM3Label;
        } else if (word == kKwRefresh) {
            AdvanceToken();
            w->mask |= kM3Refresh;
        } else {
            MapStmtSyntaxError();
            return 0;
        }
    }
    return 1;
}

void Map3DWorkFree(Map3DWork* w) {
    FreeExprCode(&w->labelExpr);
}

// Reads the whole statement first, so that a syntax error is reported as such before the window is
// refused. The values are then released unused, and the result is 0 in every case.
Flag16 SetMap3DStmt() {
    AdvanceToken();  // "map3d" or "prismmap"
    std::int32_t id = 0;
    int kind = 0;
    if (!ParseWindowClause(&id, &kind, kWinKind3D)) return 0;
    Map3DWork w;
    Flag16 ok = Map3DClausesRead(&w);
    Map3DWorkFree(&w);
    if (!ok) return 0;
    // No 3D or prism map window, and no scene renderer, exists in this build.
    if (ErrCount() == 0) ReportError(kSevError, kMsgNot3DWindow, std::to_string(id).c_str());
    return 0;
}

// ---- installation ------------------------------------------------------------

void MapStmtsInstall(int on) {
    // Turning the statements off passes null for the same word pairs that turning them on fills.
    // Map3D and PrismMap share one handler.
    StatementInstall(kKwSet, kKwMap, on ? &SetMapStmt : nullptr);
    StatementInstall(kKwSet, kKwMap3D, on ? &SetMap3DStmt : nullptr);
    StatementInstall(kKwSet, kKwPrismMap, on ? &SetMap3DStmt : nullptr);
    StatementInstall(kKwAdd, kKwMap, on ? &AddMapStatement : nullptr);
    StatementInstall(kKwRemove, 0, on ? &RemoveMapStatement : nullptr);
}
