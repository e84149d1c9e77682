// The workspace statements of a map window, in the order a workspace runs
// them: the Map statement, the window's scroll settings, the Set Map block of
// the view, the cosmetic layer's state, the Set Map block of the layers with
// their labels, the cosmetic objects, the editable layer, the clip region and
// the title.
#include "mapwin/wsmap.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/basics.h"
#include "core/memory.h"
#include "core/messages.h"
#include "frame/placement.h"
#include "frame/winprint.h"
#include "frame/winstmts.h"
#include "frame/wssave.h"
#include "geometry/mapobject.h"
#include "geometry/styleclause.h"
#include "kestrel/wsave.h"
#include "mapwin/cartleg.h"
#include "mapwin/hooks.h"
#include "mapwin/labeledit.h"
#include "mapwin/labelstate.h"
#include "mapwin/mapclip.h"
#include "mapwin/maphotlink.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsaveneeds.h"
#include "mapwin/mapsearch.h"
#include "mapwin/themelayer.h"
#include "raster/rasterbind.h"
#include "raster/rasterdisplay.h"
#include "raster/rastertable.h"
#include "res/msgids.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "themes/theme.h"
#include "themes/thmgrid.h"
#include "themes/thmtext.h"
#include "winkinds/winkind.h"

namespace {

std::string Res(MessageId id) {
    return LoadResString(id);
}

// The arguments are often c_str() of temporary strings, which live until the end of the calling
// expression. The filled text is therefore returned as a string of its own.
std::string Fill(MessageId id, std::initializer_list<const char*> args) {
    return MessageFill(LoadResString(id), args);
}

// A unit code that has no name gives an empty string. The first byte is cleared again in case the
// lookup wrote something before it failed.
std::string Unit(int code) {
    char name[32] = {};
    if (!UnitShortName(code, name, sizeof name)) name[0] = '\0';
    return name;
}

std::string OnOff(bool on) {
    return Res(on ? kStrWsOn : kStrWsOff);
}

// The last argument 0 leaves the bounds out, where WsWriteEditedLabels asks for them with 1. A
// system that cannot be written as a clause gives an empty string.
std::string CoordSysClause(const CoordSysRec* cs) {
    char clause[301] = {};
    if (!CoordSysToClause(cs, clause, sizeof clause, 0)) return std::string();
    return clause;
}

// A layer without a table gives an empty alias. The buffer takes 32 characters and the terminator,
// so a longer alias is cut before it goes to WsName.
std::string LayerAliasWsName(const LayerRec* layer) {
    const TableRec* t = LayerGetTable(layer);
    char alias[33] = {};
    if (t) std::snprintf(alias, sizeof alias, "%s", t->alias);
    return WsName(alias);
}

// Newer readers are needed for the later projection types.
void RequireProjectionVersion(const CoordSysRec* cs) {
    switch (CSysGetType(cs)) {
        case 27:
            WsRequireVersion(550);
            break;
        case 28:
            WsRequireVersion(600);
            break;
        case 29:
            WsRequireVersion(650);
            break;
        case 30:
        case 31:
            WsRequireVersion(700);
            break;
        default:
            break;
    }
}

// Two passes over the layers: the first counts them, so that the second knows the last name and
// ends it with a space instead of a comma. Theme layers are not named here, as ThemeStatements
// makes them again. With no layer to write, nothing at all is appended.
void MapStatement(std::string* out, PwlWindow* window, MapWinRec* rec, int sizeState, int flags) {
    int listed = 0;
    for (LayerRec* l = rec->content->layers.first; l; l = l->next)
        if (WsMapLayerWritten(l)) ++listed;
    if (listed == 0) return;
    *out += Res(kStrWsMapFrom);
    int n = 0;
    for (LayerRec* l = rec->content->layers.first; l; l = l->next) {
        if (!WsMapLayerWritten(l)) continue;
        ++n;
        *out += Fill(kStrWsMapFromLayer, {LayerAliasWsName(l).c_str(), n < listed ? "," : " "});
        // The list is broken after every sixth name, but only when three or more names follow.
        // Nine layers break after the sixth (9 - 6 = 3), while eight stay together (8 - 6 = 2).
        if (n % 6 == 0 && listed - n >= 3) *out += Res(kStrWsMapFromMore);
    }
    *out += "\n";
    if (!(flags & kWsNoPosition)) *out += WsPositionLine(window);
    *out += WsSizeLine(window, sizeState);
    *out += "Set Window FrontWindow() ScrollBars " + OnOff(rec->scrollBars != 0) + " Autoscroll " +
            OnOff(rec->autoscroll != 0) + (rec->smartPan ? " Smart Pan On" : "");
    // Either reason is enough for the clause. A window with a threshold of its own but snapping
    // off gets "Snap Mode Off Threshold" and the number; a window with neither gets no clause and
    // asks for no newer reader.
    const bool snap = MapLayoutSnapMode(window) != 0, own = MapLayoutHasSnapThreshold(window) != 0;
    if (snap || own) {
        WsRequireVersion(550);
        *out += " Snap Mode " + OnOff(snap);
        if (own) *out += " Threshold " + std::to_string(MapLayoutGetSnapThreshold(window));
    }
    *out += "\n";
}

// What is appended here continues the Set Map block opened by the first append, so a separate
// statement must not be put in between. preserve may be null; the resize setting then goes into
// the block as it is.
void ViewBlock(std::string* out, MapWinRec* rec, std::string* preserve) {
    *out += Res(kStrWsSetMap);
    if (rec->content->moveNodesOwn) {
        WsRequireVersion(550);
        *out += "  Move Nodes " + std::to_string(rec->content->moveNodes) + "\n";
    }
    std::string clause = CoordSysClause(&rec->content->coordSys);
    RequireProjectionVersion(&rec->content->coordSys);
    *out += Fill(kStrWsMapCoordSys, {clause.c_str()});
    // The record keeps the view as a rectangle while the statement takes its centre: x from 100 to
    // 300 gives 200. The centre is worked out first and, for a registered image, converted in
    // place afterwards.
    DPoint centre{(rec->content->view.x1 + rec->content->view.x2) / 2,
                  (rec->content->view.y1 + rec->content->view.y2) / 2};
    // A map of a raster image keeps its view in the image's pixels: the
    // clause names the world those pixels are registered in.
    if (rec->content->coordSys.flags & kCSysRegAffine)
        CSysApplyRegAffine(&centre, &centre, &rec->content->coordSys, 1);
    *out += Fill(kStrWsMapCenter, {WsNumber(centre.x).c_str(), WsNumber(centre.y).c_str()});
    *out += Fill(kStrWsMapZoom,
                 {WsNumber(rec->content->zoom).c_str(), Unit(rec->content->distanceUnits.unit).c_str()});
    // What a resize keeps, and what the status bar shows of the map.
    std::string first = Res(rec->resizeKeepsZoom ? kStrWordZoom : kStrWordScale);
    // A maximised map keeps its zoom while the workspace opens, and gets
    // its own setting back at the end.
    if (preserve && !rec->resizeKeepsZoom) {
        *preserve = "Set Map Window %s Preserve " + Res(kStrWordScale) + "\n";
        // The block says Zoom for the time being, while *preserve holds a whole statement with
        // Scale. Its %s is still open and has to be filled before the statement can run.
        first = Res(kStrWordZoom);
    }
    // Status mode 0 is Scale and 2 is Position; any other value is written as Zoom, so there is a
    // word for every mode.
    std::string second = Res(rec->statusMode == 0   ? kStrWordScale
                             : rec->statusMode == 2 ? kStrWordPosition
                                                    : kStrWordZoom);
    *out += Fill(kStrWsMapPreserve, {first.c_str(), second.c_str()});
    *out += "  Distance Units " + WsQuote(Unit(rec->content->distanceUnits.unit)) + " Area Units " +
            WsQuote(Unit(rec->content->areaUnits.unit)) + " XY Units " +
            WsQuote(Unit(rec->content->xyUnits.unit)) + "\n";
    // The coordinate display, when it is not the one the preferences give new maps.
    std::int16_t preferred = 0;
    PrefsGet(&preferred, 4, 56, sizeof preferred);
    // Maps the preference to the codes of xyUnits.display: 1 and 0 stand for themselves, and any
    // other value becomes 2, the grid display.
    const int usual = preferred == 1 ? 1 : preferred == 0 ? 0 : 2;
    if (rec->content->xyUnits.display != usual) {
        // The grid display asks for a later reader than the two decimal ones. A map that agrees
        // with the preference gets no line and raises no version.
        WsRequireVersion(rec->content->xyUnits.display == 2 ? 650 : 550);
        *out += rec->content->xyUnits.display == 0   ? "    Display Decimal On\n"
                : rec->content->xyUnits.display == 1 ? "    Display Decimal Off\n"
                                                     : "    Display Grid\n";
    }
    // The check takes the type by pointer, so it gets a copy and the map's own value stays as it
    // is. Type 0 is written only when the version mark already stands at 550 or more; by itself it
    // is no reason to ask for a newer reader. The type is added to kStrWordSpherical below, so
    // those message ids must stay in the order of the types.
    std::int16_t type = static_cast<std::int16_t>(rec->content->distanceType);
    Flag16 spherical = 0, cartesian = 0;
    if ((type != 0 || WsVersionMark() >= 550) &&
        DistanceTypeCheck(&type, &rec->content->coordSys, &spherical, &cartesian, 0)) {
        *out +=
            "  " +
            Fill(kStrSetMapDistanceType, {Res(static_cast<MessageId>(kStrWordSpherical + type)).c_str()}) +
            "\n";
        WsRequireVersion(550);
    }
}

// The layer keeps overlap and duplicates as prohibitions, while the statement words them as
// permissions. Those two are therefore written inverted: a NoOverlap of 0 becomes "Overlap On".
void LabelLines(std::string* out, LayerRec* l, const MapWinRec* rec) {
    static const MessageId kLineWords[3] = {kStrWsLineNone, kStrWsLineSimple, kStrWsLineArrow};
    int line = LayerLabelGetLineKind(l);
    *out += Res(kStrWsLabelLine) + Res(kLineWords[line >= 0 && line <= 2 ? line : 0]);
    char text[kStyleClauseSize];
    LabelPositionText(LayerLabelGetPosition(l), text, sizeof text);
    *out += text;
    FontStyle font{};
    LayerGetLabelFont(l, &font);
    *out += " " + WsFontClause(font);
    PenStyle pen{};
    LayerGetLabelLinePen(l, &pen);
    *out += " " + WsPenClause(pen);
    // Without an expression the line still has to be ended, because the parallel setting starts
    // the next one.
    char expr[257] = {};
    if (LayerGetLabelExprText(l, expr, sizeof expr) && expr[0])
        *out += Fill(kStrWsLabelWith, {expr});
    else
        *out += "\n";
    *out += Res(kStrWsLabelParallel) + OnOff(LayerLabelGetParallel(l) != 0);
    *out += " Auto " + OnOff(LayerLabelGetAuto(l) != 0);
    *out += " Overlap " + OnOff(LayerLabelGetNoOverlap(l) == 0);
    *out += " Duplicates " + OnOff(LayerLabelGetNoDuplicates(l) == 0);
    if (LayerLabelGetPartialSegments(l)) *out += " PartialSegments " + OnOff(true);
    if (int offset = LayerLabelGetOffset(l)) *out += " Offset " + std::to_string(offset);
    std::int32_t max = LayerLabelGetMax(l);
    // The largest 32-bit value and negative values leave the clause out. Zero is a real setting
    // and is written as "Max 0".
    if (max != 2147483647 && max >= 0) *out += " Max " + std::to_string(max);
    *out += "\n      Visibility";
    double lo = 0, hi = 0;
    // The label state is tested first because the later terms and the units below read through it.
    // A range is written only for visibility code 0 with a range available; everything else
    // becomes plain On or Off. Negative zoom units mean the map's distance units.
    if (l->labelState && LabelStateGetVisibility(l->labelState, &lo, &hi) == 0 &&
        LayerLabelZoomRange(l, &lo, &hi))
        *out += " Zoom (" + WsNumber(lo) + ", " + WsNumber(hi) + ") Units " +
                WsQuote(Unit(l->labelState->zoomUnits >= 0 ? l->labelState->zoomUnits
                                                           : rec->content->distanceUnits.unit));
    else
        *out += " " + OnOff(LayerLabelVisibilityOn(l) != 0);
    *out += "\n";
}

// One layer's part of the layer block.
void LayerBlock(std::string* out, LayerRec* l, int number, const MapWinRec* rec) {
    static const MessageId kDisplayWords[4] = {kStrWsDisplayOff, kStrWsDisplayGraphic, kStrWsDisplayGlobal,
                                               kStrWsDisplayValue};
    *out += Fill(kStrWsMapLayer, {std::to_string(number).c_str()});
    // There are four display words, so a mode above 3 is written as 1, Graphic, instead of
    // indexing past the table.
    int mode = l->displayMode <= 3 ? l->displayMode : 1;
    *out += Res(kStrWsLayerDisplay) + Res(kDisplayWords[mode]);
    // The symbol clause can be empty. The space before it is then dropped too, so that the line
    // does not get two blanks in a row.
    const std::string symbol = WsSymbolClause(l->globalSymbol);
    std::string global = " " + WsPenClause(l->globalBorderPen) + " " + WsBrushClause(l->globalBrush) +
                         (symbol.empty() ? "" : " ") + symbol + " " + WsLineClause(l->globalLinePen) + " " +
                         WsFontClause(l->globalFont);
    *out += Fill(kStrWsLayerGlobal, {global.c_str()});
    // An ordinary selectable layer says nothing about it; only a WMS layer has the setting spelled
    // out as On.
    if (!(l->flags & kLayerSelectable))
        *out += Res(kStrWsLayerNotSelectable);
    else if (LayerIsWms(l))
        *out += "    Selectable On\n";
    if (l->flags & kLayerArrows) *out += Res(kStrWsLayerArrows);
    if (l->flags & kLayerCentroids) *out += Res(kStrWsLayerCentroids);
    if (l->flags & kLayerNodes) *out += Res(kStrWsLayerNodes);
    bool layering = (l->flags & kLayerZoomLayering) != 0;
    // A range of 0 to 100000 with zoom layering off counts as the usual state and gets no line. A
    // range of 0 to 50 with layering off is still written, with the off text behind it, so that
    // the numbers are not lost.
    if (l->zoomMin != 0 || l->zoomMax != 100000 || layering)
        *out += Fill(kStrWsLayerZoom,
                     {WsNumber(l->zoomMin).c_str(), WsNumber(l->zoomMax).c_str(), Unit(l->zoomUnits).c_str(),
                      layering ? "" : LoadResString(kStrWsLayerZoomOff)});
    if (LayerHasLabels(l)) LabelLines(out, l, rec);
    // A raster layer's own display settings, over those of its table.
    if (l->rasterDisplay && LayerIsImageLike(l))
        if (MemHandle text = RasterDisplayClauseText(l->rasterDisplay, 1)) {
            // One item a line, indented as the layer's other lines.
            const bool grid = LayerIsGrid(l) != 0;
            std::string item;
            // The terminating null is handled like a newline: the item collected so far is written
            // first, and the loop ends after that. Text without a closing newline thus keeps its
            // last item.
            for (const char* p = static_cast<const char*>(text);; ++p) {
                if (*p && *p != '\n') {
                    item += *p;
                    continue;
                }
                while (!item.empty() && item.back() == ' ') item.pop_back();
                // A blank item gives npos. It has to be ruled out before compare and substr, which
                // throw when the start lies beyond the end of the string.
                const std::size_t first = item.find_first_not_of(' ');
                // A grid's null colour is its own: a grid layer takes no transparency clause.
                const bool gridSkips =
                    grid && first != std::string::npos &&
                    (item.compare(first, 12, "transparency") == 0 || item.compare(first, 5, "color") == 0);
                if (first != std::string::npos && !gridSkips) *out += "    " + item.substr(first) + "\n";
                item.clear();
                if (!*p) break;
            }
            FreeHandle(&text);
        }
    // A grid layer's colours at its inflections, as its theme keeps them (at
    // values or percentages, with the step and spread method).
    if (LayerIsGrid(l) && ThmGridInflectionCount(l->theme) >= 2) {
        // The inflections of the layer's theme come first. Those read from the image in the next
        // branch serve a grid whose theme has fewer than two, and with fewer than two in both
        // places no inflections are written.
        WsRequireVersion(550);
        *out += "    " + ThmGridInflectClause(l->theme, 4, 1);
    } else if (InflectionBlock inflections{};
               LayerIsGrid(l) &&
               GridReadInflections(ImageOf(RasterPartOf(l->table)), &inflections, nullptr, nullptr) &&
               inflections.count >= 2) {
        WsRequireVersion(550);
        *out += "    Inflect " + std::to_string(inflections.count) + " At\n";
        for (int i = 0; i < inflections.count; ++i) {
            const OvInflectionColour& c = inflections.colours[i];
            char line[96];
            std::snprintf(line, sizeof line, "      RGB(%d, %d, %d) : ", c.red, c.green, c.blue);
            *out += line + WsNumber(inflections.values[i]) + "\n";
        }
    }
    if (LayerHasHotlinkAtZoom(l, rec)) {
        char expr[300];
        LayerHotlinkExprText(l, expr, sizeof expr);
        // This mode belongs to the hotlink and hides the display mode declared above. 0 activates
        // labels, 1 objects and 2 both; any other value leaves "On" without a target.
        std::int32_t mode = LayerGetHotlink(l);
        std::string line = "    Activate Using " + std::string(expr);
        line += std::string(" On") + (mode == 0 || mode == 2 ? " Labels" : "") +
                (mode == 1 || mode == 2 ? " Objects" : "") + " Relative Path " +
                (LayerHotlinkRelative(l) ? "On" : "Off") + "\n";
        // At most 512 characters: an expression that long is left out whole.
        if (line.size() <= 512) {
            *out += line;
            // Asked for only once the line is really in the output, so an expression left out for
            // its length does not raise the version.
            WsRequireVersion(600);
        }
    }
}

// The region travels as an object variable: its system is set, the object is created in the
// variable, handed to Set Map and the variable undeclared again. Each early return comes before
// the first append, so a region that cannot be written leaves no half statement behind.
void ClipRegion(std::string* out, MapWinRec* rec) {
    if (!rec->content->clip || !MapWinClipOn(rec->content->clip)) return;
    MemHandle object = nullptr;
    std::int32_t csIndex = 0;
    if (!MapWinGetClipObject(rec->content->clip, &object, &csIndex) || !object) return;
    CoordSysRec cs{};
    if (!CoordSysTableGet(static_cast<std::uint8_t>(csIndex), &cs)) return;
    std::string literal;
    if (!WsWriteObject(&literal, static_cast<const MapObject*>(object), &cs, 1, "TempClipObject")) return;
    *out += "Set " + CoordSysClause(&cs) + "\nDim TempClipObject As Object\nCreate " + literal;
    *out += "Set Map Clipping Object TempClipObject";
    std::int16_t method = 0;
    MapWinClipMethod(rec->content->clip, &method);
    if (method == 1) {
        *out += " Using Display PolyObj";
        WsRequireVersion(600);
    } else if (method == 2) {
        *out += " Using Overlay";
        WsRequireVersion(600);
    } else {
        // Any other method is spelled out as "Display All" only when the preference is not 0. With
        // 0 the clause is left out and version 600 is not asked for.
        std::int16_t preferred = 0;
        PrefsGet(&preferred, 4, 314, sizeof preferred);
        if (preferred != 0) {
            *out += " Using Display All";
            WsRequireVersion(600);
        }
    }
    *out += "\nUnDim TempClipObject\n";
}

// A theme layer is written when a workspace can make it again: not a theme
// of the selection or of a redistricting session, over a table the workspace reopens.
bool ThemeLayerWritten(const LayerRec* l) {
    if (!l || !l->theme || !LayerIsListed(l)) return false;
    // A grid's theme comes back with its layer's own lines.
    if (l->theme->kind == kThmGrid) return false;
    if (l->theme->s.chartFlags & kThmChartSelection) return false;
    // The districts theme comes back with its redistricting session.
    if (l->theme->s.chartFlags & kThmChartRedistricter) return false;
    // What counts is the table the theme's settings name, since the Shade statement needs that one
    // open again.
    const TableRec* t = l->theme->s.table;
    return t && WsTableWritable(t);
}

// Written layers of either sort count for the layer numbers a workspace runs with.
bool CountsAsWritten(const LayerRec* l) {
    // WsWriteMapWindow, WsWriteLegendClauses and WsMapLayerNumber count with this test, so it must
    // stay the same for them. For a plain layer, a theme, a layer left out and another plain layer
    // the numbers are 1, 2, none and 3.
    return WsMapLayerWritten(l) || ThemeLayerWritten(l);
}

// A layer left out only because the workspace does not keep its table (a
// selection's or a redistricting session's layers are left out by design).
bool TableNotKept(const LayerRec* l) {
    if (!l || !LayerIsListed(l) || CountsAsWritten(l)) return false;
    if (l->theme && !LayerIsGrid(l)) {
        // These are the exclusions of ThemeLayerWritten and have to be kept in step with it;
        // otherwise a layer left out by design would be reported to the user as lost.
        if (l->theme->kind == kThmGrid || (l->theme->s.chartFlags & kThmChartSelection) ||
            (l->theme->s.chartFlags & kThmChartRedistricter))
            return false;
        // After the exclusions above, a listed theme that is not written can only be failing on
        // its table. A theme without a table is not reported.
        return l->theme->s.table != nullptr;
    }
    // Plain and grid layers come here. One whose table is already closed, or that LayerIsNumbered
    // picks out, is missing for another reason than the workspace not keeping its table.
    return LayerTableStillOpen(l) && !LayerIsNumbered(l);
}

// Names what the workspace leaves out of the map: the layers, or the whole
// window when none of its layers is kept.
void NoteLayersLeftOut(PwlWindow* window, MapWinRec* rec, bool anyWritten) {
    std::vector<std::string> names;
    for (LayerRec* l = rec->content->layers.first; l; l = l->next) {
        if (!TableNotKept(l)) continue;
        char name[33] = {};
        LayerGetName(l, name, sizeof name);
        names.emplace_back(name);
    }
    // With no names, whatever is missing was left out by design and the user is told nothing.
    if (names.empty()) return;
    const std::string title = WsWindowShownTitle(window);
    // One note for the whole window stands in for the notes on its single layers.
    if (!anyWritten) {
        WsNoteLeftOut(kWsLeftWindow, title);
        return;
    }
    for (const std::string& n : names)
        WsNoteLeftOut(kWsLeftLayer, MessageFill(LoadResString(kStrWsLayerOfMap), {n.c_str(), title.c_str()}));
}

// Takes the handle over: the text is copied and the handle then freed, so the caller must not use
// it again. Null gives an empty string.
std::string TakeText(MemHandle h) {
    std::string text = h ? static_cast<const char*>(h) : "";
    if (h) FreeHandle(&h);
    return text;
}

// The Shade statements, bottom layer first: each names the layer it shades
// as the list will be when it runs.
void ThemeStatements(std::string* out, PwlWindow* window, MapWinRec* rec, int sizeState) {
    // Charts of a maximised window are written for the size the window takes when restored.
    double factor = 1.0;
    // The factor is the frame's width over the client area's: 600 over 800 gives 0.75. It stays
    // 1.0 when either width comes back as zero, which also keeps the division valid. The origin
    // and height are fetched only because the calls return them.
    if (sizeState == 2 && window) {
        double origin[2] = {0, 0}, frameWidth = 0, clientWidth = 0, height = 0;
        WinGetFrameExtent(window, origin, &frameWidth, &height);
        WinGetClientExtent(window, origin, &clientWidth, &height);
        if (frameWidth > 0 && clientWidth > 0) factor = frameWidth / clientWidth;
    }
    ThmSetChartSizeFactor(factor);
    std::vector<LayerRec*> layers;
    for (LayerRec* l = rec->content->layers.first; l; l = l->next) layers.push_back(l);
    // Holds the count of plain layers above each plain layer, and -1 for the others. A plain
    // layer, a theme and a plain layer give 0, -1 and 1; the loop below reads only the entries of
    // plain layers.
    std::vector<int> position(layers.size(), -1);
    int plain = 0;
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (WsMapLayerWritten(layers[i])) position[i] = plain++;
    int number = 0;
    // The index is unsigned, so it is tested before it is lowered: the body sees size - 1 down to
    // 0, and an empty list never enters it.
    for (std::size_t k = layers.size(); k-- > 0;) {
        LayerRec* l = layers[k];
        if (WsMapLayerWritten(l)) {
            number = position[k];
            continue;
        }
        if (!ThemeLayerWritten(l)) continue;
        // The number moves on only when a statement was really written. Several themes over one
        // layer thus get successive numbers, and a theme that failed leaves no gap.
        if (WsWriteTheme(l, number, rec, out)) ++number;
    }
    // The factor is kept outside this function, so it has to be put back or charts written later
    // would be scaled as well.
    ThmSetChartSizeFactor(1.0);
}

// This function and the two after it fit the map's functions to the signatures of the kind's
// writer. The record comes untyped, so the casts hold only for a MapWinRec; the window argument
// goes unused because the record has its own.
Flag16 KindWrite(PwlWindow*, void* record, std::string* out, int sizeState, std::string* preserve,
                 int flags) {
    return WsWriteMapWindow(static_cast<MapWinRec*>(record), out, sizeState, preserve, flags);
}

void KindMark(PwlWindow*, void* record) {
    WsMapMarkTables(static_cast<MapWinRec*>(record));
}

Flag16 KindPartial(PwlWindow*, void* record) {
    return WsMapPartialSegments(static_cast<const MapWinRec*>(record));
}

// Edited points are kept as integers of the layer's system. cs must be the same system that
// WsWriteEditedLabels sets before the lines, or the numbers would be read as other places.
std::string EditedLabelPoint(const IntPoint& p, const CoordSysRec& cs) {
    DPoint d{};
    CSysIntToRawUnits(&p, &d, &cs, 1);
    return "(" + WsNumber(d.x) + ", " + WsNumber(d.y) + ")";
}

}  // namespace

// Returns 1 only when the statement has been appended; ThemeStatements relies on that to advance
// its layer number.
Flag16 WsWriteTheme(LayerRec* layer, int layerNumber, MapWinRec* rec, std::string* out) {
    ThemeRec* t = layer ? layer->theme : nullptr;
    if (!t || !rec || !out) return 0;
    MemHandle text = nullptr;
    if (t->kind == kThmBars || t->kind == kThmPies) {
        ThmZoomInfo zoom{};
        MapWinGetZoomInfo(rec, &zoom);
        // The map's current zoom goes into the size settings of a bar or pie theme. This has to
        // come before the statement is built, which reads the same theme.
        ThmSetSizeUnits(&zoom, &t->s);
        text = ThmWriteChartStatement(0, t, layerNumber, 1, 0);
    } else {
        text = ThmWriteShadeStatement(0, t, layerNumber, 1, 0);
    }
    if (!text) return 0;
    char* body = static_cast<char*>(text);
    ThmWriteSettingsClause(t, 1, body);
    std::string statement = TakeText(text);
    if (!statement.empty() && statement.back() != '\n') statement += "\n";
    *out += statement;
    // Reached only after the text was appended. A theme whose statement could not be made returns
    // earlier and keeps its flag.
    ThemeSetSavedFlag(t, 1);
    return 1;
}

Flag16 WsWriteLegendClauses(MapWinRec* rec, std::string* out) {
    if (!rec || !out) return 0;
    int number = 0;
    for (LayerRec* l = rec->content->layers.first; l; l = l->next) {
        if (!CountsAsWritten(l)) continue;
        // Raised for layers without a legend clause too, since the clause names a position among
        // all written layers. A plain layer above a theme gives the theme's clause number 2.
        ++number;
        const bool gridTheme =
            l->theme && l->theme->kind == kThmGrid && ThmGridInflectionCount(l->theme) >= 2;
        if (!ThemeLayerWritten(l) && !gridTheme) continue;
        std::string text = TakeText(ThmWriteLegendClause(0, number, l->theme, 1, 0));
        if (!text.empty() && text.back() != '\n') text += "\n";
        *out += text;
    }
    return 1;
}

// Apart from the text, which is judged by its pointer, a property is written only when its bit in
// present is set, so what the user did not edit stays out of the statement.
Flag16 WsWriteEditedLabel(const LabelEditRec& r, int layerNumber, const CoordSysRec& layerCs,
                          std::string* out) {
    if (!out) return 0;
    std::string line =
        "Set Map Layer " + std::to_string(layerNumber) + " Label Object " + std::to_string(r.row);
    if (r.present & kLabelEdLabelPoint) line += " Anchor " + EditedLabelPoint(r.labelPoint, layerCs);
    if (r.present & kLabelEdCallout) line += " Callout " + EditedLabelPoint(r.calloutPoint, layerCs);
    if (r.present & kLabelEdPosition) {
        char text[kStyleClauseSize];
        LabelPositionText(r.position, text, sizeof text);
        line += text;
    }
    if (r.text) line += " Text " + WsQuote(static_cast<const char*>(r.text), kLabelTextMax);
    // The angle is kept in tenths of a degree: 450 is written as 45.
    if (r.present & kLabelEdAngle) line += " Angle " + WsNumber(r.angle / 10.0);
    if (r.present & kLabelEdFont) line += " " + WsFontClause(r.font);
    if (r.present & kLabelEdPen) line += " " + WsPenClause(r.pen);
    if (r.present & kLabelEdLineKind) {
        static const MessageId kLineWords[3] = {kStrWsLineNone, kStrWsLineSimple, kStrWsLineArrow};
        line += " Line " + Res(kLineWords[r.lineKind >= 0 && r.lineKind <= 2 ? r.lineKind : 0]);
    }
    if (r.present & kLabelEdOffset) line += " Offset " + std::to_string(r.offset);
    // Only a hidden label is mentioned; an edited visibility that is on adds nothing.
    if ((r.present & kLabelEdVisibility) && !r.visibility) line += " Visibility " + OnOff(false);
    *out += line + "\n";
    return 1;
}

Flag16 WsWriteEditedLabels(std::string* out, LayerRec* layer, MapWinRec* rec, int layerNumber) {
    // Having nothing to write counts as success, as does each later way out of this function.
    if (!out || !rec || !LayerHasEditedLabels(layer)) return 1;
    // The points are written in the layer's own system.
    CoordSysRec cs{};
    LayerGetCoordSys(layer, &cs);
    std::string lines;
    LabelEditRec r{};
    MapLabelEntry* cursor = nullptr;
    // The cursor starts as null and is moved on by the call. The record is filled anew on each
    // turn, so what it holds is released before the next one.
    while (LayerEditedLabelText(rec, layer, &r, &cursor)) {
        WsWriteEditedLabel(r, layerNumber, cs, &lines);
        LabelEditRelease(&r);
    }
    // The lines are collected apart so that the system is set and reset only around real ones. If
    // the system cannot be written, the lines are dropped with it and the edits are not marked as
    // saved.
    if (lines.empty()) return 1;
    // With its bounds: a system without an earth needs them to be set.
    char clause[301] = {};
    if (!CoordSysToClause(&cs, clause, sizeof clause, 1)) return 1;
    *out += std::string("Set ") + clause + "\n" + lines + "Set CoordSys Earth\n";
    // A workspace file keeps them now; a window's text for a transfer does not.
    if (WsCurrentWorkspace()) LayerMarkLabelEditsSaved(layer);
    return 1;
}

// Counts from 1 at the top of the list. 0 means that the layer is not among the written ones, or
// that there is no map.
std::int32_t WsMapLayerNumber(const MapWinRec* rec, const LayerRec* layer) {
    std::int32_t number = 0;
    for (LayerRec* l = rec ? rec->content->layers.first : nullptr; l; l = l->next) {
        if (!CountsAsWritten(l)) continue;
        ++number;
        if (l == layer) return number;
    }
    return 0;
}

// Decides whether a layer goes into the Map statement. A theme layer does not, being made by a
// Shade statement, but a grid with a theme does. The table is asked for only after it is known to
// be still open.
Flag16 WsMapLayerWritten(const LayerRec* l) {
    if (!l || !LayerIsListed(l) || !LayerTableStillOpen(l)) return 0;
    if ((l->theme && !LayerIsGrid(l)) || LayerIsNumbered(l)) return 0;
    return WsTableWritable(LayerGetTable(l));
}

void WsMapMarkTables(MapWinRec* rec) {
    if (!rec) return;
    for (LayerRec* l = rec->content->layers.first; l; l = l->next)
        if (WsMapLayerWritten(l)) WsMarkTable(LayerGetTable(l));
}

// Looks for the same layers whose label lines get a PartialSegments clause, so the two conditions
// belong together.
Flag16 WsMapPartialSegments(const MapWinRec* rec) {
    if (!rec) return 0;
    for (LayerRec* l = rec->content->layers.first; l; l = l->next)
        if (WsMapLayerWritten(l) && LayerHasLabels(l) && LayerLabelGetPartialSegments(l)) return 1;
    return 0;
}

// Fails only when an object cannot be written. Nothing is appended until all objects are
// converted, so a failure leaves the output as it was; a missing table or an empty layer is a
// success.
Flag16 WsWriteCosmetic(std::string* out, MapWinRec* rec, int editableLayer) {
    LayerRec* cosmetic = rec ? rec->content->cosmeticLayer : nullptr;
    TableRec* table = cosmetic ? LayerGetTable(cosmetic) : nullptr;
    if (!table || !AcquireTable(table)) return 1;
    CoordSysRec cs{};
    LayerGetCoordSys(cosmetic, &cs);
    std::string objects;
    // A flag and a break instead of a return inside the loop, so that the object's data, the
    // cursor and the table are given back on failure too.
    bool ok = true;
    SearchCursor c;
    if (SearchCursorOpen(&c, table)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        while (SearchCursorNext(&c, 1, &o, nullptr)) {
            std::string literal;
            if (!WsWriteObject(&literal, &o, &cs, 1, nullptr)) {
                ok = false;
                break;
            }
            objects += "Create " + literal;
        }
        ObjFreeData(&o);
    }
    SearchCursorClose(&c);
    ReleaseTable(table);
    if (!ok) return 0;
    // An empty cosmetic layer is marked as well, but only while a workspace file is being written,
    // not for a window's text for a transfer.
    if (WsCurrentWorkspace()) MapWinMarkCosmeticSaved(rec);
    if (objects.empty()) return 1;
    *out += "Set " + CoordSysClause(&cs) + "\n";
    *out += "Set Map Layer 0 Editable\n";
    *out += objects;
    // Below 0 no layer was editable, so the state needed for Create is taken back. 0 means the
    // cosmetic layer itself and leaves it on; above 0, WsWriteMapWindow names the other layer
    // after this block.
    if (editableLayer < 0) *out += "Set Map Layer 0 Editable Off\n";
    *out += "Set CoordSys Earth\n";
    return 1;
}

Flag16 WsWriteMapWindow(MapWinRec* rec, std::string* out, int sizeState, std::string* preserve, int flags) {
    PwlWindow* window = rec ? rec->window : nullptr;
    if (!window || !rec || !out) return 0;
    // Without a layer to reopen there is no window for the Set Map blocks:
    // they would change whichever window was opened before.
    bool any = false;
    for (LayerRec* l = rec->content->layers.first; l && !any; l = l->next) any = WsMapLayerWritten(l) != 0;
    // Must run before the early return below, which would otherwise drop a window without a word
    // to the user.
    NoteLayersLeftOut(window, rec, any);
    if (!any) return 1;
    // Comes first because it opens the window; the later statements name it as FrontWindow() or
    // act on it without naming it.
    MapStatement(out, window, rec, sizeState, flags);
    ViewBlock(out, rec, preserve);
    // The themes must exist before the layer block, whose numbers count them along with the plain
    // layers.
    ThemeStatements(out, window, rec, sizeState);
    // -1 is no editable layer, 0 the cosmetic layer and above 0 a layer's number. The loop below
    // can replace a 0, and the last editable layer in the list wins.
    int editable = -1;
    if (rec->content->cosmeticLayer && (rec->content->cosmeticLayer->flags & kLayerEditable))
        editable = 0;
    else if (rec->content->cosmeticLayer && (rec->content->cosmeticLayer->flags & kLayerSelectable))
        *out += "Set Map Layer 0 Selectable\n";
    *out += Res(kStrWsSetMap);
    int number = 0;
    for (LayerRec* l = rec->content->layers.first; l; l = l->next) {
        if (!CountsAsWritten(l)) continue;
        ++number;
        std::size_t start = out->size();
        // A theme layer keeps its own display, zoom range and selectability.
        LayerBlock(out, l, number, rec);
        // A layer that outgrows the limit is left out with every layer after it.
        if (!WsBlockFits(out, start, flags)) break;
        // Set only after the block was found to fit, so a layer that was left out is not named as
        // editable later.
        if (l->flags & kLayerEditable) editable = number;
    }
    number = 0;
    for (LayerRec* l = rec->content->layers.first; l; l = l->next) {
        if (!WsMapLayerWritten(l)) continue;
        std::size_t blockStart = out->size();
        WsWriteEditedLabels(out, l, rec, ++number);
        if (!WsBlockFits(out, blockStart, flags)) break;
    }
    std::size_t start = out->size();
    if (!WsWriteCosmetic(out, rec, editable)) return 0;
    WsBlockFits(out, start, flags, 31231, 63998);
    // Has to follow the cosmetic objects, whose block makes layer 0 editable for their creation
    // and would take this setting away again.
    if (editable > 0) *out += "Set Map Layer " + std::to_string(editable) + " Editable\n";
    start = out->size();
    ClipRegion(out, rec);
    WsBlockFits(out, start, flags, 31743, 64511);
    WsWriteLegendClauses(rec, out);
    // The hook is optional. When it is set and fails, the whole call fails, though out already
    // holds the statements before it.
    if (const auto write = MapWinGetHooks()->legendWindowsWrite; write && !write(window, flags, out))
        return 0;
    std::string title;
    if (WsWindowUserTitle(window, &title)) {
        *out += "Set Window FrontWindow() Title " + WsQuote(title, 100) + "\n";
    }
    *out += WinPrintSettingsStatements(window);
    // The number is taken while this map is still the front window, hence before its legends are
    // written. A window written by itself (kWsSingle) does not get the variable.
    if (sizeState == 2 && !(flags & kWsSingle))
        *out += "Dim WorkspaceMaximizedWindow As Integer\nWorkspaceMaximizedWindow = Frontwindow()\n";
    // The map's cartographic legends follow it, so that they find it as the last map.
    return WsWriteMapCartographicLegends(window, flags, out);
}

// The table is a function's static, so the pointer stays valid for the whole run and is not the
// caller's to free.
const WsKindWriter* WsMapWriter() {
    static const WsKindWriter kWriter{&WsKindWrite<&KindWrite, 1>, &KindMark, &KindPartial};
    return &kWriter;
}
