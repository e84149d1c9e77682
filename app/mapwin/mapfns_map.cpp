// MapperInfo and LayerInfo: a map window's view, units, system and clipping,
// and one layer's settings, display styles and labels.
#include <algorithm>
#include <cstring>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/apprec.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel_lib/fnargs.h"
#include "kestrel_lib/fnstyles.h"
#include "mapwin/distance.h"
#include "mapwin/labelstate.h"
#include "mapwin/mapclip.h"
#include "mapwin/mapfnsimpl.h"
#include "mapwin/maphotlink.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/movenodes.h"
#include "res/msgids.h"
#include "tables/tablerec.h"
#include "values/value.h"
#include "winkinds/winkind.h"

namespace {

Flag16 UnitNameResult(ValueCell* cell, int unit) {
    char name[64] = {};
    UnitShortName(unit, name, sizeof name);
    return FnSetText(cell, name);
}

// The view's centre and corners in the current coordinate system.
void ViewInCurrent(const MapWinRec* rec, DPoint* centre, DRect* bounds) {
    // Works on a copy, so putting the corners in order does not touch the map's own view.
    DRect v = rec->content->view;
    DRectNormalize(&v);
    // The centre goes first, then the four corners in turn round the rectangle, so that one call
    // converts them all.
    DPoint p[5] = {
        {(v.x1 + v.x2) / 2, (v.y1 + v.y2) / 2}, {v.x1, v.y1}, {v.x2, v.y1}, {v.x2, v.y2}, {v.x1, v.y2}};
    MapFnsMapToCurrent(rec, p, 5);
    *centre = p[0];
    // A conversion can turn or bend the rectangle, so the bounds start at one corner and grow over
    // the other three. Corners that become (2,1), (6,2), (5,7) and (1,6) give x 1 to 6 and y 1 to
    // 7. The centre is the converted view centre, which need not be the middle of these bounds.
    bounds->x1 = bounds->x2 = p[1].x;
    bounds->y1 = bounds->y2 = p[1].y;
    for (int i = 2; i < 5; ++i) {
        bounds->x1 = std::min(bounds->x1, p[i].x);
        bounds->x2 = std::max(bounds->x2, p[i].x);
        bounds->y1 = std::min(bounds->y1, p[i].y);
        bounds->y2 = std::max(bounds->y2, p[i].y);
    }
}

// Gives the number by which MapFnsLayerArg would take the layer: 0 for the cosmetic layer, 1 and
// up in list order. The result is -1 when no layer is editable or the editable one is not in the
// list.
int EditableLayerNumber(const MapWinRec* rec) {
    if (!rec->content->editableLayer) return -1;
    if (rec->content->editableLayer == rec->content->cosmeticLayer) return 0;
    int n = 1;
    for (LayerRec* l = rec->content->layers.first; l; l = l->next, ++n)
        if (l == rec->content->editableLayer) return n;
    return -1;
}

Flag16 MapperInfo(const FnCall& call) {
    PwlWindow* window = nullptr;
    MapWinRec* rec = nullptr;
    std::int16_t attribute = 0;
    if (!MapFnsMapArg(call, 1, &window, &rec)) return 0;
    if (!FnArgSmallInt(call, 2, &attribute)) return 0;
    ValueCell* cell = call.Result();
    switch (attribute) {
        case 1: {
            // Rounded while still in the map's own distance unit; the conversion to the current
            // unit comes after, so the result itself may have more digits.
            double zoom = NumRoundSignificant(rec->content->zoom, &rec->content->distanceUnits);
            return FnSetDouble(cell, MapFnsToCurrentDistance(zoom, rec->content->distanceUnits.unit, true));
        }
        case 2: {
            // The record keeps distance units per inch of screen.
            double scale = rec->content->scale;
            // Below syntax version 300 the stored value is returned as it is. From 300 on it
            // becomes current distance units per paper unit: if an inch makes 2.54 paper units, a
            // converted scale of 2 gives 2 / 2.54, about 0.787.
            if (SyntaxVersion() >= 300) {
                scale = MapFnsToCurrentDistance(scale, rec->content->distanceUnits.unit, true);
                scale /= MapFnsInchesToPaper(1.0);
            }
            return FnSetDouble(cell, scale);
        }
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8: {
            DPoint c{};
            DRect b{};
            ViewInCurrent(rec, &c, &b);
            // The array follows the attribute numbers: 3 and 4 are the centre, 5 and 6 the lower
            // bounds, 7 and 8 the upper ones. Attribute 6, for example, reads v[3], the smallest
            // y. Reordering the entries would change what scripts get.
            const double v[6] = {c.x, c.y, b.x1, b.y1, b.x2, b.y2};
            return FnSetDouble(cell, v[attribute - 3]);
        }
        case 9:
            // The same count that limits the layer numbers accepted by MapFnsLayerArg.
            return FnSetSmallInt(cell, rec->content->layerCount);
        case 10:
            return FnSetSmallInt(cell, static_cast<std::int16_t>(EditableLayerNumber(rec)));
        case 11:
            return UnitNameResult(cell, rec->content->xyUnits.unit);
        case 12:
            return UnitNameResult(cell, rec->content->distanceUnits.unit);
        case 13:
            return UnitNameResult(cell, rec->content->areaUnits.unit);
        case 14:
            // The record stores the opposite, so the result is true while redrawing is not
            // suspended.
            return FnSetLogical(cell, rec->redrawSuspended == 0);
        case 15:
            // Modes above 2 are reported as 2.
            return FnSetInt(cell, std::min<int>(rec->statusMode, 2));
        // Counts just the layers that pass LayerIsNumbered, so the result can be lower than that
        // of attribute 9.
        case 16: {
            std::int32_t n = 0;
            for (LayerRec* l = rec->content->layers.first; l; l = l->next)
                if (LayerIsNumbered(l)) ++n;
            return FnSetInt(cell, n);
        }
        case 17:
        case 22: {
            char text[301] = {};
            // Both attributes give the system as clause text and differ only in the last argument,
            // 1 for attribute 22 and 0 for 17.
            CoordSysToClause(&rec->content->coordSys, text, sizeof text, attribute == 22 ? 1 : 0);
            return FnSetText(cell, text);
        }
        case 18: {
            char name[256] = {};
            // A system that is not found in the list gives an empty text, not an error.
            if (!CSysListFindName(&rec->content->coordSys, name, sizeof name)) name[0] = 0;
            return FnSetText(cell, name);
        }
        case 19: {
            std::int16_t moveNodes = 0;
            MapWinGetMoveNodes(MapContentOfWindow(window), &moveNodes);
            return FnSetSmallInt(cell, moveNodes);
        }
        case 20: {
            // The check gets a copy by pointer, so a type it changes to suit the coordinate system
            // shows in the result while the map keeps its setting.
            std::int16_t type = static_cast<std::int16_t>(rec->content->distanceType);
            Flag16 spherical = 0, cartesian = 0;
            DistanceTypeCheck(&type, &rec->content->coordSys, &spherical, &cartesian, 1);
            return FnSetSmallInt(cell, type);
        }
        case 21:
            return FnSetInt(cell, rec->content->xyUnits.display);
        case 23: {
            // Stays 0 when the map has no clip object.
            std::int16_t method = 0;
            if (rec->content->clip) MapWinClipMethod(rec->content->clip, &method);
            return FnSetSmallInt(cell, method);
        }
        case 24: {
            // On needs both a clip object and its switch; a map without one answers off. The word
            // comes from the keyword table, and a missing keyword gives empty text.
            const char* text =
                KeywordText(rec->content->clip && MapWinClipOn(rec->content->clip) ? kKwOn : kKwOff);
            return FnSetText(cell, text ? text : "");
        }
        default:
            return FnOutOfRange(call, 2);
    }
}

// The first test that holds decides, so the order counts: a cosmetic layer is 1 whatever else it
// is, and the numbered test comes last, for layers the special kinds did not claim. A layer that
// passes none gives 0.
int LayerTypeNumber(const LayerRec* l) {
    if (l->flags & kLayerCosmetic) return 1;
    if (LayerIsRaster(l)) return 2;
    if (LayerIsGrid(l)) return 4;
    if (LayerIsWmsImage(l)) return 5;
    if (LayerIsNumbered(l)) return 3;
    return 0;
}

// Gives one end of the zoom range in which labels show, in the current distance unit. A layer
// without label state gives 0.
Flag16 LabelZoom(ValueCell* cell, const LayerRec* l, bool max) {
    const LabelState* s = l->labelState;
    if (!s) return FnSetDouble(cell, 0);
    double lo = 0, hi = 0;
    LabelStateGetVisibility(s, &lo, &hi);
    // A negative unit means none was set for the labels: the map's distance unit is used then, or
    // miles when the layer belongs to no map.
    int unit = s->zoomUnits >= 0
                   ? s->zoomUnits
                   : (l->map ? l->map->distanceUnits.unit : static_cast<std::int16_t>(kUnitMile));
    return FnSetDouble(cell, MapFnsToCurrentDistance(max ? hi : lo, unit, false));
}

Flag16 LayerInfo(const FnCall& call) {
    MapWinRec* rec = nullptr;
    LayerRec* l = nullptr;
    std::int16_t attribute = 0;
    if (!MapFnsMapArg(call, 1, nullptr, &rec)) return 0;
    if (!MapFnsLayerArg(call, 2, rec, &l)) return 0;
    if (!FnArgSmallInt(call, 3, &attribute)) return 0;
    ValueCell* cell = call.Result();
    switch (attribute) {
        case 1: {
            char name[256] = {};
            if (l->flags & kLayerCosmetic) {
                // The cosmetic layer is named by its table's alias. The buffer starts zeroed and
                // the copy stops one byte short of its end, so a long alias is cut but still
                // terminated.
                if (l->table) std::strncpy(name, l->table->alias, sizeof name - 1);
            } else {
                LayerGetName(l, name, sizeof name);
            }
            return FnSetText(cell, name);
        }
        case 2:
            return FnSetLogical(cell, (l->flags & kLayerEditable) != 0);
        case 3:
            return FnSetLogical(cell, (l->flags & kLayerSelectable) != 0);
        case 4:
            return FnSetLogical(cell, (l->flags & kLayerZoomLayering) != 0);
        case 7:
            return FnSetLogical(cell, (l->flags & kLayerCosmetic) != 0);
        case 5:
        case 6:
            // The limits are kept in the layer's own zoom unit, not the map's distance unit, so
            // they are converted from that one.
            return FnSetDouble(
                cell, MapFnsToCurrentDistance(attribute == 5 ? l->zoomMin : l->zoomMax, l->zoomUnits, false));
        case 8: {
            char path[1024] = {};
            const TableRec* t = l->table;
            // The table's own definition file comes first. The file of a base table stands in only
            // when there is exactly one base, since several would give no single answer; otherwise
            // the path is empty.
            FileHandle file = t && t->definitionFile > 0 ? t->definitionFile : 0;
            if (!file && t && t->baseCount == 1 && t->bases[0]) file = t->bases[0]->definition;
            if (file > 0) FileGetPath(file, path);
            return FnSetText(cell, path);
        }
        case 9:
            return FnSetSmallInt(cell, l->displayMode);
        case 10:
            return FnMakePen(cell, l->globalLinePen);
        case 11:
            return FnMakePen(cell, l->globalBorderPen);
        case 12:
            return FnMakeBrush(cell, l->globalBrush);
        case 13:
            return FnMakeSymbol(cell, l->globalSymbol);
        case 14: {
            // Built in a local cell and moved to the result only on success, so a font that can't
            // be made leaves the result cell alone.
            ValueCell built{};
            if (!MakeFontValue(&l->globalFont, &built)) return 0;
            FnSetCell(cell, &built);
            return 1;
        }
        case 15: {
            char text[1024] = {};
            LayerGetLabelExprText(l, text, sizeof text);
            return FnSetText(cell, text);
        }
        case 16:
            // Whatever is stored, the caller gets 0, 1 or 2.
            return FnSetSmallInt(cell, std::clamp<std::int16_t>(LayerLabelGetLineKind(l), 0, 2));
        case 17: {
            // From syntax version 400 on this is false for every layer. For older programs it is
            // true unless the labels have a custom font.
            const bool custom = l->labelState && (l->labelState->flags & kLabelCustomFont);
            return FnSetLogical(cell, SyntaxVersion() < 400 && !custom);
        }
        case 18: {
            // Starts from the font in the label state, or the default label font without one, so
            // the style is filled in before LayerGetLabelFont is asked.
            FontStyle font = l->labelState ? l->labelState->font : *LabelDefaultFont();
            LayerGetLabelFont(l, &font);
            ValueCell built{};
            if (!MakeFontValue(&font, &built)) return 0;
            FnSetCell(cell, &built);
            return 1;
        }
        case 19:
            return FnSetLogical(cell, LayerLabelGetParallel(l) != 0);
        case 20:
            return FnSetSmallInt(cell, LayerLabelGetPosition(l));
        case 21:
            return FnSetLogical(cell, (l->flags & kLayerArrows) != 0);
        case 22:
            return FnSetLogical(cell, (l->flags & kLayerNodes) != 0);
        case 23:
            return FnSetLogical(cell, (l->flags & kLayerCentroids) != 0);
        case 24:
            return FnSetSmallInt(cell, static_cast<std::int16_t>(LayerTypeNumber(l)));
        case 25: {
            // Kept as -1 off, 0 by zoom, 1 on.
            std::int16_t v = l->labelState ? LabelStateGetVisibility(l->labelState, nullptr, nullptr) : -1;
            // Shifted by 2 for the caller: off gives 1, by zoom 2 and on 3. A layer without label
            // state counts as off and gives 1.
            return FnSetSmallInt(cell, static_cast<std::int16_t>(std::clamp<int>(v, -1, 1) + 2));
        }
        case 26:
        case 27:
            return LabelZoom(cell, l, attribute == 27);
        case 28:
            return FnSetLogical(cell, LayerLabelGetAuto(l) != 0);
        case 29:
            // The state keeps the prohibition and the result tells the permission, hence the
            // negation. The test for a label state comes first so that a layer without labels
            // answers false; the negation alone could turn its missing setting into true. The next
            // attribute works the same way for duplicates.
            return FnSetLogical(cell, l->labelState && !LayerLabelGetNoOverlap(l));
        case 30:
            return FnSetLogical(cell, l->labelState && !LayerLabelGetNoDuplicates(l));
        case 31:
            return FnSetSmallInt(cell, LayerLabelGetOffset(l));
        case 32:
            return FnSetInt(cell, LayerLabelGetMax(l));
        case 33:
            return FnSetLogical(cell, LayerLabelGetPartialSegments(l) != 0);
        // The hotlink's expression, mode (0 labels, 1 objects, 2 both) and relative paths.
        case 34: {
            char expr[256] = {};
            LayerHotlinkExprText(l, expr, sizeof expr);
            return FnSetText(cell, expr);
        }
        case 35:
            return FnSetSmallInt(cell, static_cast<std::int16_t>(LayerGetHotlink(l)));
        case 36:
            return FnSetLogical(cell, LayerHotlinkRelative(l) != 0);
        default:
            return FnOutOfRange(call, 3);
    }
}

}  // namespace

// Never returns null: no map, no layers or a first layer without a table all give an empty string.
// Otherwise the text is the table's own alias, not a copy, so it must not be used after the table
// is gone.
const char* MapFnsFirstTableName(const MapContent* map) {
    LayerRec* first = map ? map->layers.first : nullptr;
    return first && first->table ? first->table->alias : "";
}

// Setting 0 is the autoscroll, any other number the smart pan; without a record both are off.
bool MapFnsViewSetting(const MapWinRec* rec, int which) {
    if (!rec) return false;
    return (which == 0 ? rec->autoscroll : rec->smartPan) != 0;
}

// Turns argument k into a window and its map record, with separate reports for an id that is no
// window and a window that is no map. Callers may pass null for an output they don't need; neither
// is written unless all checks pass.
Flag16 MapFnsMapArg(const FnCall& call, int k, PwlWindow** window, MapWinRec** rec, bool byArgNumber) {
    std::int32_t id = 0;
    if (!FnArgInt(call, k, &id)) return 0;
    // Only the wording of the reports depends on this: they name the window by the argument's text
    // or by the id as a number.
    const std::string text = byArgNumber ? BuiltinArgText(k) : std::to_string(id);
    PwlWindow* w = MapFnsRegistered(id);
    if (!w) {
        ReportError(kSevError, kMsgNoSuchWindow, text.c_str());
        return 0;
    }
    // The kind is tested first, so a window of another kind is never asked for a map record.
    MapWinRec* r = MapFnsKindOf(w) == kWinKindMap ? MapWinFromWindow(w) : nullptr;
    if (!r) {
        ReportError(kSevError, kMsgNotMap, text.c_str());
        return 0;
    }
    if (window) *window = w;
    if (rec) *rec = r;
    return 1;
}

Flag16 MapFnsLayerArg(const FnCall& call, int k, MapWinRec* rec, LayerRec** layer) {
    std::int16_t n = 0;
    if (!FnArgSmallInt(call, k, &n)) return 0;
    LayerRec* l = nullptr;
    // Number 0 is the cosmetic layer and the others count from 1, while the list counts from 0.
    // With three layers, 3 reads list entry 2, and both 4 and -1 are out of range. A map lacking a
    // cosmetic layer ends in the same error for 0.
    if (n == 0)
        l = rec->content->cosmeticLayer;
    else if (n > 0 && n <= rec->content->layerCount)
        l = LayerListNth(&rec->content->layers, n - 1);
    if (!l) return FnOutOfRange(call, k);
    *layer = l;
    return 1;
}

// Plane systems share their numbers, but a map of a raster image keeps its
// view in the image's pixels: such points go through the registrations.
static bool PlaneThroughRegistrations(const CoordSysRec* from, const CoordSysRec* to, DPoint* points,
                                      int count) {
    // One plane system of the two is enough to handle the points here, since there is no way
    // through geographic coordinates then. False, with the points unchanged, sends the caller on
    // to the datum route.
    if (CSysGetType(from) != 0 && CSysGetType(to) != 0) return false;
    // The order matters: the source's registration is applied first, then the target's is undone
    // on that result. The points are replaced in place.
    CSysApplyRegAffine(points, points, from, static_cast<std::uint32_t>(count));
    CSysUndoRegAffine(points, points, to, static_cast<std::uint32_t>(count));
    return true;
}

void MapFnsMapToCurrent(const MapWinRec* rec, DPoint* points, int count) {
    CoordSysRec current;
    // When the current system can't be had or is the same as the map's, the points stay as they
    // are; callers get no sign of which it was.
    if (!GetCurrentCoordSys(&current) || CSysSameAs(&rec->content->coordSys, &current, 0)) return;
    if (PlaneThroughRegistrations(&rec->content->coordSys, &current, points, count)) return;
    DatumRec datum{};
    // The map's view is in its raw units: through its registration, if any.
    CSysRawUnitsToGeo(points, points, &datum, &rec->content->coordSys, static_cast<std::uint32_t>(count));
    // The datum set while going to geographic coordinates is passed on here, so the second step
    // knows what the coordinates refer to.
    CSysGeoToRawUnits(points, &datum, points, &current, static_cast<std::uint32_t>(count));
}

// The way back from MapFnsMapToCurrent, with the two systems swapped in each step. A change to one
// needs the same change in the other, or points would not return to where they came from.
void MapFnsCurrentToMap(const MapWinRec* rec, DPoint* points, int count) {
    CoordSysRec current;
    if (!GetCurrentCoordSys(&current) || CSysSameAs(&rec->content->coordSys, &current, 0)) return;
    if (PlaneThroughRegistrations(&current, &rec->content->coordSys, points, count)) return;
    DatumRec datum{};
    CSysRawUnitsToGeo(points, points, &datum, &current, static_cast<std::uint32_t>(count));
    CSysGeoToRawUnits(points, &datum, points, &rec->content->coordSys, static_cast<std::uint32_t>(count));
}

std::uint8_t MapFnsLayerCsysIndex(const LayerRec* layer) {
    CoordSysRec cs;
    LayerGetCoordSys(layer, &cs);
    std::uint8_t index = CurrentCoordSysIndex();
    // If the layer's system gets no place in the table, the current system's index stands in. It
    // is read afresh rather than taken from `index`, which the failed call may have changed.
    if (!CoordSysTableIntern(&cs, &index)) return CurrentCoordSysIndex();
    return index;
}

Flag16 BiMapperInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    return MapperInfo(call);
}

Flag16 BiLayerInfo(ValueCell** top, const BuiltinFunctionRec* row) {
    FnCall call(top, row);
    return LayerInfo(call);
}
