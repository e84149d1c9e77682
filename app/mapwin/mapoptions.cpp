// Map options: the statements a change of the options turns into, and the
// setters of the map's display units.
#include "mapwin/mapoptions.h"

#include <cstring>

#include "coordsys/prjlist.h"
#include "coordsys/units.h"
#include "core/boxes.h"
#include "core/messages.h"
#include "kestrel/runtext.h"
#include "mapwin/mapclip.h"
#include "mapwin/mapevents.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "mapwin/ruler.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

// Turns a map's options into a state that a dialog edits, and the difference between two states
// into statements that are then run. MapWinOptionsDialog drives this: MapOptionsFill takes the
// first state, the registered hook edits a copy, MapOptionsStatements compares the two and
// RunStatementText carries out the result, so the dialog path does not store options in the map
// record itself. The unit setters do write the record; where it holds lengths or a position in the
// old unit, they convert these before storing the new unit.
MapOptionsDialogFn gOptionsDialog = nullptr;

std::string Text(MessageId id) {
    const char* s = LoadResString(id);
    return s ? s : "";
}

std::string Fill(MessageId id, const char* arg) {
    return MessageFill(LoadResString(id), {arg});
}

std::string SetMap() {
    return Text(kStrSetMap) + " ";
}

void Recompute(MapWinRec* map) {
    MapViewRecomputePrecision(map->content, MapWinViewport(map));
}

}  // namespace

void MapOptionsSetDialog(MapOptionsDialogFn run) {
    gOptionsDialog = run;
}

void MapOptionsFill(MapWinRec* map, MapOptionsState* s) {
    PwlWindow* window = map ? map->window : nullptr;
    *s = MapOptionsState{};
    if (!map) return;
    s->result = 0;
    s->scrollBars = map->scrollBars ? 1 : 0;
    s->autoscroll = map->autoscroll ? 1 : 0;
    s->coordDisplay = map->content->xyUnits.display;
    s->statusMode = map->statusMode;
    s->resizeMode = map->resizeKeepsZoom;
    s->coordUnits = static_cast<std::uint16_t>(map->content->xyUnits.unit);
    s->distanceUnits = static_cast<std::uint16_t>(map->content->distanceUnits.unit);
    s->areaUnits = static_cast<std::uint16_t>(map->content->areaUnits.unit);
    s->distanceType = static_cast<std::int16_t>(map->content->distanceType);
    // The type goes in by address, so the check can change it as well as the two allowed flags;
    // the dialog's two states then both start from the checked value.
    DistanceTypeCheck(&s->distanceType, &map->content->coordSys, &s->sphericalAllowed, &s->cartesianAllowed,
                      0);
    s->coordSys = map->content->coordSys;
    s->imageLayer = map->content->imageLayer;
    std::int16_t method = 0;
    // A map without a clip object reports method 0.
    if (map->content->clip) MapWinClipMethod(map->content->clip, &method);
    s->clipMethod = method;
    (void)window;
}

// Builds one combined Set Map statement for the units and the coordinate system, then a separate
// statement for each other option that differs. Equal states give an empty list.
void MapOptionsStatements(const MapOptionsState* b, const MapOptionsState* a, std::vector<std::string>* out) {
    out->clear();
    std::string text = SetMap();
    bool appended = false;
    const bool unitsChanged = a->coordUnits != b->coordUnits;
    const bool displayChanged = a->coordDisplay != b->coordDisplay;
    // Changing only the display from 0 to 2 still writes the current coordinate units, then
    // Display Grid.
    if (unitsChanged || displayChanged) {
        // The display clause follows the units it is about.
        text += Fill(kStrSetMapXyUnits, UnitShortNameText(a->coordUnits).c_str()) + " ";
        appended = true;
    }
    if (displayChanged) {
        static const char* const kDisplay[] = {"Display Decimal On ", "Display Decimal Off ",
                                               "Display Grid "};
        // An index past 2 falls back to the first entry, which keeps the lookup inside the table.
        text += kDisplay[a->coordDisplay <= 2 ? a->coordDisplay : 0];
    }
    if (a->distanceUnits != b->distanceUnits) {
        text += Fill(kStrSetMapDistanceUnits, UnitShortNameText(a->distanceUnits).c_str()) + " ";
        appended = true;
    }
    if (a->areaUnits != b->areaUnits) {
        text += Fill(kStrSetMapAreaUnits, UnitShortNameText(a->areaUnits).c_str()) + " ";
        appended = true;
    }
    // A system that cannot be written as a clause adds nothing and leaves appended alone, so a
    // bare Set Map prefix is not sent for it.
    if (!CSysSameAs(&a->coordSys, &b->coordSys, 0)) {
        char clause[500];
        if (CoordSysToClause(&a->coordSys, clause, sizeof clause, 1)) {
            text += clause;
            text += " ";
            appended = true;
        }
    }
    if (appended) out->push_back(text);
    static const MessageId kModes[] = {kStrWordScale, kStrWordZoom, kStrWordPosition};
    // Unlike the display clause, a mode past 2 produces no statement at all.
    if (a->statusMode != b->statusMode && a->statusMode <= 2)
        out->push_back(SetMap() + Fill(kStrSetMapDisplay, Text(kModes[a->statusMode]).c_str()) + " ");
    if (a->resizeMode != b->resizeMode)
        out->push_back(SetMap() +
                       Fill(kStrSetMapPreserve, Text(a->resizeMode ? kStrWordZoom : kStrWordScale).c_str()) +
                       " ");
    if (a->scrollBars != b->scrollBars)
        out->push_back(std::string("Set Window FrontWindow() ScrollBars ") + (a->scrollBars ? "On" : "Off") +
                       " ");
    if (a->autoscroll != b->autoscroll)
        out->push_back(std::string("Set Window FrontWindow() Autoscroll ") + (a->autoscroll ? "On" : "Off") +
                       " ");
    if (a->distanceType != b->distanceType)
        out->push_back(SetMap() +
                       Fill(kStrSetMapDistanceType,
                            Text(a->distanceType ? kStrWordCartesian : kStrWordSpherical).c_str()) +
                       " ");
    if (a->clipMethod != b->clipMethod) {
        static const char* const kMethods[] = {"Display All", "Display PolyObj", "Overlay"};
        int m = a->clipMethod >= 0 && a->clipMethod <= 2 ? a->clipMethod : 0;
        out->push_back(std::string("Set Map Clipping using ") + kMethods[m]);
    }
}

Flag16 MapOptionsProjectionAllowed(const MapOptionsState* s) {
    if (!s->imageLayer) return 1;
    const TableRec* t = s->imageLayer->table;
    const char* alias = t ? t->alias : "";
    char name[256] = {};
    // The warning names the projection when the list knows this system, otherwise only the image's
    // table.
    if (CSysListFindName(&s->coordSys, name, sizeof name))
        ShowWarningBox(MessageFill(LoadResString(kMsgProjectionFromImage), {name, alias}).c_str());
    else
        ShowWarningBox(MessageFill(LoadResString(kMsgProjectionFromImageTable), {alias}).c_str());
    return 0;
}

Flag16 MapWinOptionsDialog(MapWinRec* map) {
    PwlWindow* window = MapUiFrontWindow();
    // Some of the statements address FrontWindow(), so the dialog is refused for a map that is not
    // in front.
    if (!map || MapWinFromWindow(window) != map) return 0;
    MapOptionsState before{}, after{};
    MapOptionsFill(map, &before);
    after = before;
    // after starts with the result 0 that MapOptionsFill stored, so the hook must set it to 1 for
    // the changes to count.
    if (!gOptionsDialog || !gOptionsDialog(&after) || after.result != 1) return 0;
    std::vector<std::string> statements;
    MapOptionsStatements(&before, &after, &statements);
    Flag16 ok = 1;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        // A failing statement does not stop the later ones; it only turns the result to 0. With no
        // changes nothing runs and the result is 1.
        if (!RunStatementText(statements[i].c_str(), 1)) ok = 0;
        if (i == 0) MapWinUpdateStatusBar(map);
    }
    return ok;
}

void MapWinSetCoordUnits(MapWinRec* map, int unit) {
    PwlWindow* window = map ? map->window : nullptr;
    if (!map || !UnitIsValid(unit)) return;
    // The copy gives the conversion a destination apart from its source. The conversion must run
    // while xyUnits.unit still holds the old unit.
    DPoint p = map->cursorPos;
    PointConvertUnits(&p, unit, &map->cursorPos, map->content->xyUnits.unit, &map->content->coordSys);
    map->cursorPos = p;
    map->content->xyUnits.unit = static_cast<std::int16_t>(unit);
    Recompute(map);
    MapWinComputeScale(map);
    MapWinNotifyLegends(window);
}

void MapWinSetAreaUnits(MapWinRec* map, int unit) {
    if (!map || !UnitIsValid(unit)) return;
    map->content->areaUnits.unit = static_cast<std::int16_t>(unit);
    Recompute(map);
}

void MapWinSetRulerUnits(const MapRulerUnitsArgs* a) {
    if (!a || !a->map || !UnitIsValid(a->unit)) return;
    MapWinRec* map = a->map;
    // Saved before the field changes, since the conversions below all start from it.
    const int old = map->content->distanceUnits.unit;
    RulerRec* r = RulerRecord();
    // A ruler bound to another window keeps its lengths as they are.
    if (r && a->window && r->boundWindow == a->window) {
        UnitsConvert(&r->segmentLength, a->unit, r->segmentLength, old);
        UnitsConvert(&r->pathLength, a->unit, r->pathLength, old);
        MapUiInvalidate(RulerWindow());
    }
    // The values are converted so that the view keeps its size: a zoom of 1 mile becomes about
    // 1.609 when the unit turns to kilometres.
    UnitsConvert(&map->content->settledZoom, a->unit, map->content->settledZoom, old);
    UnitsConvert(&map->content->zoom, a->unit, map->content->zoom, old);
    UnitsConvert(&map->measuredDistance, a->unit, map->measuredDistance, old);
    map->content->distanceUnits.unit = static_cast<std::int16_t>(a->unit);
    Recompute(map);
    MapWinComputeScale(map);
    MapWinNotifyLegends(a->window);
}

int MapWinDistanceUnits(const MapWinRec* map) {
    // Without a map the answer is miles.
    return map ? map->content->distanceUnits.unit : static_cast<std::int16_t>(kUnitMile);
}
