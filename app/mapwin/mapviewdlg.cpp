// The map view dialog: its state, the zoom and scale kept in step, and the
// statements it runs.
#include "mapwin/mapviewdlg.h"

#include <charconv>
#include <cmath>

#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "coordsys/units.h"
#include "core/messages.h"
#include "kestrel/runtext.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapupdate.h"
#include "mapwin/mapview.h"
#include "res/msgids.h"

namespace {

// Both pointers stay null until the setters below install a dialog. Until then the two dialog
// entry points return 0, as they do for a cancel.
MapViewDialogFn gViewDialog = nullptr;
MapViewEntireDialogFn gEntireDialog = nullptr;

// Numbers in statement text: shortest round-trip form, never the locale's.
std::string Num(double v) {
    // The shortest round-trip text of a double is at most 24 characters, so the call cannot run
    // out of room and its error code is not tested.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool Differs(double a, double b) {
    // The tolerance is relative to the larger value: near 1000000 a difference must exceed 0.001
    // to count. Two zeros are equal because 0 > 0 is false, while zero against anything else
    // differs.
    double m = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) > m * 1e-9;
}

}  // namespace

void MapViewSetDialog(MapViewDialogFn run) {
    gViewDialog = run;
}

void MapViewDlgFill(MapWinRec* rec, MapViewDlgState* s) {
    *s = MapViewDlgState{};
    // Without a map the state stays zeroed, so its result reads as a cancel.
    if (!rec) return;
    s->xyUnit = rec->content->xyUnits.unit;
    s->distanceUnit = rec->content->distanceUnits.unit;
    s->paperUnit = static_cast<std::int16_t>(MapWinPaperUnits());
    s->display = rec->content->xyUnits.display;
    s->coordSys = rec->content->coordSys;
    DPoint c{(rec->content->view.x1 + rec->content->view.x2) / 2,
             (rec->content->view.y1 + rec->content->view.y2) / 2};
    // The midpoint of the view is in the coordinate system's own units; the dialog shows it in
    // xyUnit. MapViewDlgStatements converts the other way.
    PointConvertUnits(&s->centre, s->xyUnit, &c, CSysGetUnits(&rec->content->coordSys),
                      &rec->content->coordSys);
    // The start values are what MapViewDlgStatements compares against, so they are copied after
    // the conversion, in the same units as the edited ones.
    s->startCentre = s->centre;
    s->zoom = s->startZoom = rec->content->zoom;
    double inches = 0;
    MapWinClientSizeInUnits(MapWinViewport(rec), &inches, nullptr);
    s->clientWidthPaper = inches;
    if (s->paperUnit != kUnitInch) UnitsConvert(&s->clientWidthPaper, s->paperUnit, inches, kUnitInch);
    // A zoom of 10 across a window 5 paper units wide gives a scale of 2. A window without width
    // gives 0 instead of a division by zero.
    s->scale = s->startScale = s->clientWidthPaper > 0 ? rec->content->zoom / s->clientWidthPaper : 0;
}

void ViewDlgZoomChanged(MapViewDlgState* s, double zoom) {
    s->zoom = zoom;
    s->scale = s->clientWidthPaper > 0 ? zoom / s->clientWidthPaper : 0;
    // The two edited flags exclude each other, so the statement carries the value typed last and
    // not the one derived from it.
    s->zoomEdited = 1;
    s->scaleEdited = 0;
}

void ViewDlgScaleChanged(MapViewDlgState* s, double scale) {
    s->scale = scale;
    s->zoom = scale * s->clientWidthPaper;
    s->scaleEdited = 1;
    s->zoomEdited = 0;
}

void MapViewDlgStatements(const MapWinRec* rec, const MapViewDlgState* s, std::string* coordSys,
                          std::string* map) {
    coordSys->clear();
    map->clear();
    if (!rec || !s) return;
    std::string parts;
    if (Differs(s->centre.x, s->startCentre.x) || Differs(s->centre.y, s->startCentre.y)) {
        char clause[600];
        // If no clause can be made, the coordinate system statement stays empty and the centre is
        // still written.
        if (CoordSysToClause(&rec->content->coordSys, clause, sizeof clause, 1))
            *coordSys = std::string("Set ") + clause;
        // Back into the system's own units, in which the clause reads them.
        DPoint c{};
        PointConvertUnits(&c, CSysGetUnits(&rec->content->coordSys), &s->centre, s->xyUnit,
                          &rec->content->coordSys);
        parts +=
            " " + MessageFill(LoadResString(kStrSetMapCenterClause), {Num(c.x).c_str(), Num(c.y).c_str()});
    }
    // The flag alone is not enough: a value typed back to where it started adds nothing, and zero
    // or a negative number never reaches the statement.
    if (s->zoomEdited && Differs(s->zoom, s->startZoom) && s->zoom > 0)
        parts += " " + MessageFill(LoadResString(kStrSetMapZoomClause),
                                   {Num(s->zoom).c_str(), UnitShortNameText(s->distanceUnit).c_str()});
    if (s->scaleEdited && Differs(s->scale, s->startScale) && s->scale > 0)
        parts += " " + MessageFill(LoadResString(kStrSetMapScaleClause),
                                   {UnitShortNameText(s->paperUnit).c_str(), Num(s->scale).c_str(),
                                    UnitShortNameText(s->distanceUnit).c_str()});
    if (parts.empty()) {
        coordSys->clear();
        return;
    }
    *map = LoadResString(kStrSetMap) + parts;
}

Flag16 MapWinViewDialog(MapWinRec* rec) {
    if (!rec) return 0;
    MapViewDlgState s{};
    MapViewDlgFill(rec, &s);
    if (!gViewDialog || !gViewDialog(&s) || s.result != 1) return 0;
    std::string coordSys, map;
    MapViewDlgStatements(rec, &s, &coordSys, &map);
    // An OK without changes counts as success, with nothing run.
    if (map.empty()) return 1;
    // The centre in the second statement is read in the system set by the first, so a failure here
    // must stop the second.
    if (!coordSys.empty() && !RunStatementText(coordSys.c_str(), 1)) return 0;
    return RunStatementText(map.c_str(), 1);
}

void MapViewEntireSetDialog(MapViewEntireDialogFn run) {
    gEntireDialog = run;
}

void MapViewEntireFill(const MapWinRec* rec, MapViewEntireState* s) {
    *s = MapViewEntireState{};
    if (rec)
        for (LayerRec* l = rec->content->layers.first; l; l = l->next) {
            if (!LayerIsListed(l)) continue;
            char name[128];
            LayerGetName(l, name, sizeof name);
            s->entries.emplace_back(name);
        }
    // Counted before the separator goes in, so layerCount is also the separator's index. Two
    // layers give entries 0 and 1, the separator at 2 and "all layers" at 3, which is chosen;
    // without layers "all layers" is entry 0.
    s->layerCount = static_cast<int>(s->entries.size());
    if (!s->entries.empty()) s->entries.emplace_back("(-");
    s->entries.emplace_back(LoadResString(kStrAllLayers));
    s->chosen = static_cast<int>(s->entries.size()) - 1;
}

std::string MapViewEntireStatement(std::int32_t id, const MapViewEntireState* s) {
    std::string text = MessageFill(LoadResString(kStrSetMapZoomEntire), {std::to_string(id).c_str()});
    // "All layers" has an index at or beyond layerCount, so it adds no layer clause.
    if (s && s->chosen >= 0 && s->chosen < s->layerCount)
        text +=
            " " + MessageFill(LoadResString(kStrZoomEntireLayer), {std::to_string(s->chosen + 1).c_str()});
    return text;
}

Flag16 MapWinViewEntireDialog(MapWinRec* rec) {
    PwlWindow* window = rec ? rec->window : nullptr;
    if (!rec) return 0;
    MapViewEntireState s{};
    MapViewEntireFill(rec, &s);
    if (!gEntireDialog || !gEntireDialog(&s) || s.result != 1) return 0;
    // The separator is no choice.
    if (s.chosen == s.layerCount && s.layerCount > 0) return 0;
    return RunStatementText(MapViewEntireStatement(MapWinIdOf(window), &s).c_str(), 1);
}
