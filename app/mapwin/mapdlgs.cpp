// The map window's dialogs over the map records: the forms are filled from
// the state records and the answers taken back; and the map commands' runners.
#include "mapwin/mapdlgs.h"

#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/mgrs.h"
#include "coordsys/units.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/path.h"
#include "core/strings.h"
#include "dialogs/filedlgrun.h"
#include "dialogs/prefsfile.h"
#include "mapwin/hooks.h"
#include "mapwin/mapcmds.h"
#include "mapwin/mapdlgwin.h"
#include "mapwin/maplists.h"
#include "mapwin/mapoptions.h"
#include "mapwin/mapviewdlg.h"
#include "res/msgids.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"

namespace {

std::string UnitName(int unit) {
    char name[40] = {};
    UnitShortName(unit, name, sizeof name);
    return name;
}

// The units a list offers: lengths (for coordinates of a longitude/latitude
// system the degree alone, elsewhere never) or areas; the system's own units
// and the current ones are always there to choose.
std::vector<MapUnitChoice> UnitChoices(bool areas, bool degreesOnly, int current, int own) {
    std::vector<int> units;
    for (int u = 0; u < kUnitCount; ++u) {
        bool linear = UnitIsLinear(u) != 0;
        if (areas ? linear : !linear) continue;
        if (!areas && (degreesOnly ? u != kUnitDegree : u == kUnitDegree)) continue;
        units.push_back(u);
    }
    for (int extra : {own, current}) {
        bool found = false;
        for (int u : units) found = found || u == extra;
        if (!found && UnitIsValid(extra)) units.push_back(extra);
    }
    std::vector<MapUnitChoice> choices;
    for (int u : units) choices.push_back({u, UnitName(u)});
    return choices;
}

// The projection chooser on the dialog's copy of the system; a choice brings
// the system's own coordinate units and the distance types it allows.
bool Projection(void* context, MapOptionsForm* form) {
    auto* s = static_cast<MapOptionsState*>(context);
    if (!MapOptionsProjectionAllowed(s)) return false;
    const MapWinHooks* h = MapWinGetHooks();
    CoordSysRec chosen = s->coordSys;
    if (!h->chooseCoordSys || !h->chooseCoordSys(&chosen)) return false;
    s->coordSys = chosen;
    const int own = CSysGetUnits(&chosen);
    form->coordUnits = UnitChoices(false, own == kUnitDegree, own, own);
    form->coordUnit = own;
    std::int16_t type = static_cast<std::int16_t>(form->distanceType);
    Flag16 spherical = 0, cartesian = 0;
    DistanceTypeCheck(&type, &s->coordSys, &spherical, &cartesian, 1);
    form->distanceType = type;
    form->sphericalAllowed = spherical != 0;
    form->cartesianAllowed = cartesian != 0;
    return true;
}

// The grid reference of the centre is read in degrees for a degree display,
// else in the system's own units.
int GridUnits(const MapViewDlgState& s) {
    return s.xyUnit == kUnitDegree ? static_cast<int>(kUnitDegree) : CSysGetUnits(&s.coordSys);
}

std::string GridText(const MapViewDlgState& s) {
    DPoint p = s.centre;
    int units = GridUnits(s);
    if (units != s.xyUnit) PointConvertUnits(&p, units, &s.centre, s.xyUnit, &s.coordSys);
    char buffer[kMgrsBufferSize] = {};
    FormatGridReference(p.x, p.y, &s.coordSys, static_cast<std::int16_t>(units), 5, buffer);
    return buffer;
}

bool GridRead(void* context, const char* text, double* x, double* y) {
    const auto* s = static_cast<const MapViewDlgState*>(context);
    DPoint p{};
    int units = GridUnits(*s);
    if (ParseGridReference(text, &s->coordSys, static_cast<std::int16_t>(units), &p) != 0) {
        ReportError(kSevError, kMsgBadGridReference, text);
        return false;
    }
    if (units != s->xyUnit) PointConvertUnits(&p, s->xyUnit, &p, units, &s->coordSys);
    *x = p.x;
    *y = p.y;
    return true;
}

// Whether windows can be shown is known only once the frame has started,
// after the map window's start: each runner asks when it is used.
Flag16 Options(MapOptionsState* state) {
    return FrameIsHeadless() ? 0 : MapOptionsDialogRun(state);
}
Flag16 View(MapViewDlgState* state) {
    return FrameIsHeadless() ? 0 : MapViewDialogRun(state);
}
Flag16 Entire(MapViewEntireState* state) {
    return FrameIsHeadless() ? 0 : MapViewEntireDialogRun(state);
}
TableRec* CosmeticSave(MapWinRec* rec, int* made) {
    return FrameIsHeadless() ? nullptr : MapCosmeticSaveDialogRun(rec, made);
}

// The file of a new table for the cosmetic objects, asked in the table folder;
// false when cancelled.
bool CosmeticNewTablePath(char* path, std::size_t size) {
    char folder[kPathSize] = {};
    PrefsGetKindFolder(1, folder, sizeof folder);
    char name[kPathSize] = {};
    PathCopyWithKindExt(name, LoadResString(kStrSelectionFileName), 1);
    const std::string offered =
        std::string(folder) + (folder[0] && folder[std::strlen(folder) - 1] != '/' ? "/" : "") + name;
    StrCopyBounded(path, offered.c_str(), size);
    FileKind kind = 1;
    if (FileDlgSaveFull(path, LoadResString(kStrNewTableSaveTitle), 0x68, &kind, nullptr, nullptr, nullptr,
                        0) != 2)
        return false;
    return true;
}

}  // namespace

Flag16 MapOptionsDialogRun(MapOptionsState* state) {
    if (!state) return 0;
    MapOptionsForm f;
    bool longLat = CSysGetUnits(&state->coordSys) == kUnitDegree;
    f.coordUnits = UnitChoices(false, longLat, state->coordUnits, CSysGetUnits(&state->coordSys));
    f.distanceUnits = UnitChoices(false, false, state->distanceUnits, -1);
    f.areaUnits = UnitChoices(true, false, state->areaUnits, -1);
    f.coordUnit = state->coordUnits;
    f.distanceUnit = state->distanceUnits;
    f.areaUnit = state->areaUnits;
    f.statusMode = state->statusMode;
    f.resizeMode = state->resizeMode;
    f.distanceType = state->distanceType;
    f.clipMethod = state->clipMethod;
    f.coordDisplay = state->coordDisplay;
    f.scrollBars = state->scrollBars != 0;
    f.autoscroll = state->autoscroll != 0;
    f.sphericalAllowed = state->sphericalAllowed != 0;
    f.cartesianAllowed = state->cartesianAllowed != 0;
    f.projection = Projection;
    f.context = state;
    if (!MapOptionsFormRun(&f)) return 0;
    MapOptionsState s = *state;
    s.coordUnits = static_cast<std::uint16_t>(f.coordUnit);
    s.distanceUnits = static_cast<std::uint16_t>(f.distanceUnit);
    s.areaUnits = static_cast<std::uint16_t>(f.areaUnit);
    s.statusMode = static_cast<std::uint8_t>(f.statusMode);
    s.resizeMode = static_cast<std::uint8_t>(f.resizeMode);
    s.distanceType = static_cast<std::int16_t>(f.distanceType);
    s.clipMethod = static_cast<std::int16_t>(f.clipMethod);
    s.coordDisplay = static_cast<std::uint8_t>(f.coordDisplay);
    s.scrollBars = f.scrollBars ? 1 : 0;
    s.autoscroll = f.autoscroll ? 1 : 0;
    // A distance type the system does not allow becomes one it does.
    DistanceTypeCheck(&s.distanceType, &s.coordSys, &s.sphericalAllowed, &s.cartesianAllowed, 1);
    s.result = 1;
    *state = s;
    return 1;
}

Flag16 MapViewDialogRun(MapViewDlgState* state) {
    if (!state) return 0;
    MapViewForm f;
    f.zoom = state->zoom;
    f.scale = state->scale;
    f.clientWidthPaper = state->clientWidthPaper;
    f.centreX = state->centre.x;
    f.centreY = state->centre.y;
    f.zoomUnit = UnitName(state->distanceUnit);
    f.paperUnit = UnitName(state->paperUnit);
    f.degrees = state->xyUnit == kUnitDegree;
    f.grid = state->display == 2;
    if (f.grid) f.gridRef = GridText(*state);
    f.gridRead = GridRead;
    f.context = state;
    if (!MapViewFormRun(&f)) return 0;
    MapViewDlgState s = *state;
    if (f.edited == 1) ViewDlgZoomChanged(&s, f.zoom);
    if (f.edited == 2) ViewDlgScaleChanged(&s, f.scale);
    s.centre = DPoint{f.centreX, f.centreY};
    s.result = 1;
    *state = s;
    return 1;
}

Flag16 MapViewEntireDialogRun(MapViewEntireState* state) {
    if (!state) return 0;
    int chosen = state->chosen;
    if (!MapViewEntireFormRun(state->entries, &chosen)) return 0;
    state->chosen = chosen;
    state->result = 1;
    return 1;
}

TableRec* MapCosmeticSaveDialogRun(MapWinRec* rec, int* made) {
    if (made) *made = 0;
    if (!rec) return nullptr;
    const TableRec* cosmetic = MapWinCosmeticTable(rec);
    // The open tables whose objects can be written, the cosmetic table aside.
    std::vector<TableRec*> tables;
    std::vector<std::string> aliases;
    for (TableRec* t = TableUserListFirst(); t; t = t->next)
        if (!t->hidden && t != cosmetic && TblHasObjectsWritable(t) && !TblIsRaster(t)) {
            tables.push_back(t);
            aliases.emplace_back(t->alias);
        }
    // The last entry makes a new table; alone in the list, its file is asked at once.
    const int fresh = static_cast<int>(tables.size());
    aliases.emplace_back(LoadResString(kStrPickerNewTable));
    int chosen = fresh;
    if (fresh > 0 && !MapCosmeticFormRun(aliases, &chosen)) return nullptr;
    if (chosen == fresh) {
        char path[kPathSize] = {};
        if (!CosmeticNewTablePath(path, sizeof path)) return nullptr;
        TableRec* table = MapWinNewTableForCosmetic(rec, path);
        if (table && made) *made = 1;
        return table;
    }
    return chosen >= 0 && chosen < fresh ? tables[static_cast<std::size_t>(chosen)] : nullptr;
}

void MapWinDialogsInstall(int on) {
    MapOptionsSetDialog(on ? Options : nullptr);
    MapViewSetDialog(on ? View : nullptr);
    MapViewEntireSetDialog(on ? Entire : nullptr);
    MapWinSetCosmeticSaveDialog(on ? CosmeticSave : nullptr);
}
