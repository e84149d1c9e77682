// Status-bar texts of the front map window.
#include "mapwin/mapstatus.h"

#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/mgrs.h"
#include "coordsys/units.h"
#include "core/messages.h"
#include "core/strings.h"
#include "frame/hooks.h"
#include "frame/winstmts.h"
#include "mapwin/distance.h"
#include "mapwin/hooks.h"
#include "mapwin/mapevents.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "res/msgids.h"
#include "tables/rowedit.h"
#include "tables/tablerec.h"
#include "themes/theme.h"

namespace {

// Composes the texts of status-bar panes 0 to 5 and hands them to MapUiStatusPane. For pane 0,
// MapWinStatusViewText chooses the text by the map's status mode and MapWinUpdateStatusBar writes
// it if the map's window is in front; pointer positions enter through MapWinStatusPosition, which
// stores them before it updates the pane. MapWinStatusLayerText goes through the whole bar,
// calling the writers of panes 0 and 2 on its way. The paper unit and the ratio switch are shared
// by all maps, while status mode and display units belong to each map.
int gPaperUnits = kUnitInch;
int gScaleAsRatio = 0;

void Pane(int pane, const char* text) {
    MapUiStatusPane(pane, text);
}

// The smaller of size and the local buffer limits the text, so a caller may ask for less room but
// not for more than 64 bytes.
std::string Format(double value, const UnitDisplayFormat& f, std::size_t size = 20) {
    char text[64];
    FormatDistanceText(text, size < sizeof text ? size : sizeof text, value, &f);
    return text;
}

// The display code picks the form: 2 gives a grid reference whatever the unit, and for degrees 0
// adds degree marks to the numbers. The work is done on copies, so the map keeps its position in
// the units of its own system.
std::string CursorText(const MapWinRec* map) {
    UnitDisplayFormat f = map->content->xyUnits;
    DPoint p = map->cursorPos;
    if (f.display == 2) {
        char ref[kMgrsBufferSize] = {};
        FormatGridReference(p.x, p.y, &map->content->coordSys, CSysGetUnits(&map->content->coordSys), 5, ref);
        return ref;
    }
    if (f.unit == kUnitDegree) {
        // The stored position is in the raw units of the map's system, so it has to become
        // longitude and latitude before it can be shown in degrees.
        CSysRawUnitsToLonLat(&p, &p, &map->content->coordSys, 1);
        std::string x = Format(p.x, f, 32), y = Format(p.y, f, 32);
        if (f.display == 0) {
            const char* mark = LoadResString(kStrDegreeMark);
            std::string m = mark ? mark : "";
            return MessageFill(LoadResString(kStrStatusCursor), {x.c_str(), m.c_str(), y.c_str(), m.c_str()});
        }
        return MessageFill(LoadResString(kStrStatusCursorDms), {x.c_str(), y.c_str()});
    }
    DPoint q = p;
    // Other units need only a change of unit: 1500 in a metre system shows as 1.5 in kilometres.
    UnitsConvert(&q.x, f.unit, p.x, CSysGetUnits(&map->content->coordSys));
    UnitsConvert(&q.y, f.unit, p.y, CSysGetUnits(&map->content->coordSys));
    std::string x = Format(q.x, f, 32), y = Format(q.y, f, 32);
    std::string unit = std::string(" ") + UnitLongName(f.unit);
    return MessageFill(LoadResString(kStrStatusCursor), {x.c_str(), unit.c_str(), y.c_str(), unit.c_str()});
}

}  // namespace

int MapWinPaperUnits() {
    return gPaperUnits;
}
void MapWinSetPaperUnits(int unit) {
    if (UnitIsValid(unit) && UnitIsLinear(unit)) gPaperUnits = unit;
    ThmSetPaperUnit(unit);
}
void MapWinSetScaleAsRatio(int on) {
    gScaleAsRatio = on ? 1 : 0;
}

// The buffer is emptied first, so a null map or a status mode outside 0 to 3 leaves an empty
// string.
void MapWinStatusViewText(const MapWinRec* map, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = 0;
    if (!map) return;
    std::string text;
    const UnitDisplayFormat& d = map->content->distanceUnits;
    switch (map->statusMode) {
        case 0: {
            UnitDisplayFormat f{d.unit, kNoDecimalLimit, 4, 0};
            if (gScaleAsRatio) {
                // The scale is a length in distance units for one paper unit. Turned into paper
                // units it becomes the ratio: 1 mile to the inch gives 63360.
                double r = map->content->scale;
                UnitsConvert(&r, gPaperUnits, map->content->scale, d.unit);
                std::string n = Format(r, f);
                text = MessageFill(LoadResString(kStrStatusScaleRatio), {n.c_str()});
            } else {
                std::string n = Format(map->content->scale, f);
                text = MessageFill(LoadResString(kStrStatusScale),
                                   {UnitLongName(gPaperUnits), n.c_str(), UnitLongName(d.unit)});
            }
            break;
        }
        case 1: {
            std::string n = Format(map->content->zoom, d);
            text = MessageFill(LoadResString(kStrStatusZoom), {n.c_str(), UnitLongName(d.unit)});
            break;
        }
        case 2:
            text = CursorText(map);
            break;
        case 3: {
            std::string n = Format(map->measuredDistance, d);
            text = MessageFill(LoadResString(kStrStatusDistance), {n.c_str(), UnitLongName(d.unit)});
            break;
        }
        default:
            break;
    }
    StrCopyBounded(buffer, text.c_str(), size);
}

// In the other status modes the position is not stored, so cursorPos keeps its last value until
// the next event after the mode becomes 2.
void MapWinStatusPosition(MapWinRec* map, int h, int v) {
    if (!map || map->statusMode != 2) return;
    MapWinPixelToMap(map->content, h, v, &map->cursorPos);
    MapWinUpdateStatusBar(map);
}

void MapWinUpdateStatusBar(MapWinRec* map) {
    PwlWindow* window = map ? map->window : nullptr;
    if (!map || window != MapUiFrontWindow()) return;
    char text[256];
    MapWinStatusViewText(map, text, sizeof text);
    Pane(0, text);
}

// The alias comes from the base of the layer's table, or from the table itself when it has no
// base; a layer without a table shows an empty name.
void MapWinStatusSelectionText(MapWinRec* map) {
    LayerRec* layer = MapWinSelectionLayer(map);
    std::string name;
    if (!layer) {
        name = LoadResString(kStrStatusNone);
    } else if (map && layer == map->content->cosmeticLayer) {
        name = LoadResString(kStrCosmeticLayerName);
    } else {
        char alias[32];
        BaseTableRec* base = layer->table ? TableObjectBase(layer->table) : nullptr;
        StrCopyBounded(alias, base ? base->alias : (layer->table ? layer->table->alias : ""), sizeof alias);
        name = alias;
    }
    Pane(2, MessageFill(LoadResString(kStrStatusSelection), {name.c_str()}).c_str());
}

void MapWinStatusLayerText(MapWinRec* map) {
    PwlWindow* window = map ? map->window : nullptr;
    LayerRec* layer = nullptr;
    MapEditLayerArgs args{window, &layer, nullptr, nullptr};
    MapWinEditLayerInfo(&args);
    char name[80];
    if (layer)
        LayerGetName(layer, name, sizeof name);
    else
        StrCopyBounded(name, LoadResString(kStrStatusNone), sizeof name);
    Pane(1, MessageFill(LoadResString(kStrStatusEditable), {name}).c_str());
    const MapWinHooks* h = MapWinGetHooks();
    // A hook may be unset, so it is tested before the call. The empty text clears what the pane
    // showed before.
    Pane(3, h->digitizerModeIsOn && h->digitizerModeIsOn() ? LoadResString(kStrStatusDigitizing) : "");
    MapWinUpdateStatusBar(map);
    MapWinStatusSelectionText(map);
    // Snap mode is the window's; tracing is the drawing tools' for every window.
    Pane(4, MapLayoutSnapMode(window) ? LoadResString(kStrStatusSnap) : "");
    const FrameHooks* f = FrameGetHooks();
    Pane(5, f->traceModeOn && f->traceModeOn() ? LoadResString(kStrStatusToolText) : "");
}
