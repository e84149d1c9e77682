// The map options dialog, built in code: the three unit lists, the radio
// groups and check boxes of the options, and the projection button.
#include <cstdint>
#include <string>
#include <vector>

#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "mapwin/mapdlgwin.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Creation, close request, control and program events.
constexpr int kOptionsDialog = 3640;
// Shows the map options form as a dialog and hands back the edited form. MapOptionsFormRun copies
// the form into an OptionsData on its stack and passes the address to the dialog, where
// MapOptionsDialogProc finds it through the window data. Show moves the working copy into the
// controls and Read moves the controls back; the projection button uses both around its callback.
// The caller's form is written only when OK was pressed. The ids in a radio group must be
// consecutive, because the offset from the first is the option's value.
enum : int {
    kIdCoordUnits = 4,
    kIdDistanceUnits = 5,
    kIdAreaUnits = 6,
    kIdStatusFirst = 7,   // 7 to 9
    kIdResizeFirst = 10,  // 10 and 11
    kIdScrollBars = 12,
    kIdProjection = 13,
    kIdHelp = 14,
    kIdAutoscroll = 15,
    kIdDistanceTypeFirst = 17,  // 17 and 18
    kIdClipFirst = 20,          // 20 to 22
    kIdDisplayFirst = 23,       // 23 to 25
};

struct Group {
    int first, count;
};
// Show and Read pick groups by position: 0 status, 1 resize, 2 distance type, 3 clipping, 4
// coordinate display. A new group belongs at the end, and none can have more than the three radios
// CheckRadio has room for.
constexpr Group kGroups[] = {
    {kIdStatusFirst, 3}, {kIdResizeFirst, 2},  {kIdDistanceTypeFirst, 2},
    {kIdClipFirst, 3},   {kIdDisplayFirst, 3},
};

struct OptionsData {
    MapOptionsForm work;
    bool accepted = false;
};

// Rows are added in the order of units, so a row number is also an index into that vector, and
// ChosenUnit relies on this. A current unit that is not in the list selects row 0.
void FillUnitList(PwlWindow* dialog, int id, const std::vector<MapUnitChoice>& units, int current) {
    PwlWindow* list = pwl_ctl_get(dialog, id);
    if (!list) return;
    pwl_list_clear(list);
    int chosen = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        pwl_list_insert(list, -1, units[i].name.c_str());
        if (units[i].unit == current) chosen = static_cast<int>(i);
    }
    pwl_list_select(list, chosen, 1);
}

// Maps the selected row back to its unit. The fallback comes back when the control is missing,
// nothing is selected or the row lies past the vector.
int ChosenUnit(PwlWindow* dialog, int id, const std::vector<MapUnitChoice>& units, int fallback) {
    PwlWindow* list = pwl_ctl_get(dialog, id);
    int i = list ? pwl_list_first_selected(list) : -1;
    return i >= 0 && i < static_cast<int>(units.size()) ? units[static_cast<std::size_t>(i)].unit : fallback;
}

void CheckRadio(PwlWindow* dialog, const Group& g, int offset) {
    PwlWindow* radios[3] = {};
    for (int i = 0; i < g.count; ++i) radios[i] = pwl_ctl_get(dialog, g.first + i);
    // A value outside the group checks its first radio: 3 in a group of two becomes 0.
    if (offset < 0 || offset >= g.count) offset = 0;
    pwl_ctl_check_radio(radios[offset], radios, g.count);
}

int CheckedRadio(PwlWindow* dialog, const Group& g, int fallback) {
    // The offset of the first checked radio is the value: with radio 18 checked in the group that
    // starts at 17, the result is 1. With none checked, the fallback keeps the old value.
    for (int i = 0; i < g.count; ++i)
        if (PwlWindow* r = pwl_ctl_get(dialog, g.first + i); r && pwl_ctl_is_checked(r)) return i;
    return fallback;
}

void SetChecked(PwlWindow* dialog, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_ctl_set_checked(c, on ? 1 : 0);
}

bool Checked(PwlWindow* dialog, int id) {
    PwlWindow* c = pwl_ctl_get(dialog, id);
    return c && pwl_ctl_is_checked(c);
}

// Part of Show, so that a projection change that alters the allowed flags updates these radios as
// well.
void EnableDistanceTypes(PwlWindow* dialog, const MapOptionsForm& s) {
    if (PwlWindow* r = pwl_ctl_get(dialog, kIdDistanceTypeFirst))
        pwl_win_enable(r, s.sphericalAllowed ? 1 : 0);
    if (PwlWindow* r = pwl_ctl_get(dialog, kIdDistanceTypeFirst + 1))
        pwl_win_enable(r, s.cartesianAllowed ? 1 : 0);
    CheckRadio(dialog, kGroups[2], s.distanceType);
}

void Show(PwlWindow* dialog, const MapOptionsForm& s) {
    FillUnitList(dialog, kIdCoordUnits, s.coordUnits, s.coordUnit);
    FillUnitList(dialog, kIdDistanceUnits, s.distanceUnits, s.distanceUnit);
    FillUnitList(dialog, kIdAreaUnits, s.areaUnits, s.areaUnit);
    CheckRadio(dialog, kGroups[0], s.statusMode);
    CheckRadio(dialog, kGroups[1], s.resizeMode);
    CheckRadio(dialog, kGroups[3], s.clipMethod);
    CheckRadio(dialog, kGroups[4], s.coordDisplay);
    EnableDistanceTypes(dialog, s);
    SetChecked(dialog, kIdScrollBars, s.scrollBars);
    SetChecked(dialog, kIdAutoscroll, s.autoscroll);
}

// Everything the controls hold goes into the working copy.
void Read(PwlWindow* dialog, MapOptionsForm* s) {
    s->coordUnit = ChosenUnit(dialog, kIdCoordUnits, s->coordUnits, s->coordUnit);
    s->distanceUnit = ChosenUnit(dialog, kIdDistanceUnits, s->distanceUnits, s->distanceUnit);
    s->areaUnit = ChosenUnit(dialog, kIdAreaUnits, s->areaUnits, s->areaUnit);
    s->statusMode = CheckedRadio(dialog, kGroups[0], s->statusMode);
    s->resizeMode = CheckedRadio(dialog, kGroups[1], s->resizeMode);
    s->distanceType = CheckedRadio(dialog, kGroups[2], s->distanceType);
    s->clipMethod = CheckedRadio(dialog, kGroups[3], s->clipMethod);
    s->coordDisplay = CheckedRadio(dialog, kGroups[4], s->coordDisplay);
    s->scrollBars = Checked(dialog, kIdScrollBars);
    s->autoscroll = Checked(dialog, kIdAutoscroll);
}

// The upper bound is exclusive: for the clipping group, first 20 and count 3, ids 20 to 22 match
// and 23 already belongs to the display group.
const Group* GroupOf(int id) {
    for (const Group& g : kGroups)
        if (id >= g.first && id < g.first + g.count) return &g;
    return nullptr;
}

int32_t MapOptionsDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<OptionsData*>(pwl_win_get_data(w));
    // Without window data there is no working copy to show or fill, so the event is passed over.
    if (!d) return 1;
    if (e->kind == kPwlEvCreate) {
        Show(w, d->work);
    } else if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        if (const Group* g = GroupOf(id)) {
            // The dialog moves the radio mark itself: id 24 lies in the group that starts at 23,
            // so offset 1 is checked.
            CheckRadio(w, *g, id - g->first);
        } else if (id == kIdScrollBars || id == kIdAutoscroll) {
            // Plain check boxes: the dialog turns them.
            SetChecked(w, id, !Checked(w, id));
        } else if (id == kIdProjection) {
            // What the controls hold stays; the units and distance types follow the new system.
            Read(w, &d->work);
            // Read has to come before the callback: it turns rows into units with the lists the
            // controls were filled from, and the callback gets the whole form and can replace
            // those lists. The controls are refilled only when it returns nonzero.
            if (d->work.projection && d->work.projection(d->work.context, &d->work)) Show(w, d->work);
        } else if (id == kIdHelp) {
            ShowHelpTopic(1, kOptionsDialog);
        } else if (id == 1) {
            // The choices are in the controls until now, so they are read before the window is
            // destroyed.
            Read(w, &d->work);
            d->accepted = true;
            pwl_win_destroy(w);
        } else if (id == 2) {
            pwl_win_destroy(w);
        }
    } else if (e->kind == kPwlEvClose) {
        // A close request acts as Cancel: accepted stays false.
        pwl_win_destroy(w);
    }
    return 1;
}

}  // namespace

Flag16 MapOptionsFormRun(MapOptionsForm* form) {
    if (!form) return 0;
    OptionsData d;
    d.work = *form;
    // Kept in a local string because defs holds a pointer into it, so it must outlive the dialog's
    // creation.
    std::string cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 262, 330, "Map Options", 0),
        DialogDef(kPwlCtlText, 8, 6, 18, 90, "Coordinate Units:", 30),
        DialogDef(kPwlCtlListButton, 6, 92, 80, 180, nullptr, kIdCoordUnits),
        DialogDef(kPwlCtlText, 24, 6, 34, 90, "Distance Units:", 31),
        DialogDef(kPwlCtlListButton, 22, 92, 96, 180, nullptr, kIdDistanceUnits),
        DialogDef(kPwlCtlText, 40, 6, 50, 90, "Area Units:", 32),
        DialogDef(kPwlCtlListButton, 38, 92, 112, 180, nullptr, kIdAreaUnits),
        DialogDef(kPwlCtlText, 56, 6, 66, 120, "Coordinate Display:", 33),
        DialogDef(kPwlCtlRadio, 68, 12, 78, 140, "Decimal Degrees", kIdDisplayFirst),
        DialogDef(kPwlCtlRadio, 80, 12, 90, 140, "Degrees Minutes Seconds", kIdDisplayFirst + 1),
        DialogDef(kPwlCtlRadio, 92, 12, 102, 140, "Grid Reference", kIdDisplayFirst + 2,
                  kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 108, 6, 118, 120, "Distance Type:", 34),
        DialogDef(kPwlCtlRadio, 120, 12, 130, 140, "Spherical", kIdDistanceTypeFirst),
        DialogDef(kPwlCtlRadio, 132, 12, 142, 140, "Cartesian", kIdDistanceTypeFirst + 1,
                  kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 148, 6, 158, 140, "Clipping:", 35),
        DialogDef(kPwlCtlRadio, 160, 12, 170, 140, "Display All", kIdClipFirst),
        DialogDef(kPwlCtlRadio, 172, 12, 182, 140, "Display Regions Only", kIdClipFirst + 1),
        DialogDef(kPwlCtlRadio, 184, 12, 194, 140, "Overlay", kIdClipFirst + 2, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 56, 156, 66, 294, "Window Status Bar Displays:", 36),
        DialogDef(kPwlCtlRadio, 68, 162, 78, 294, "Map Scale", kIdStatusFirst),
        DialogDef(kPwlCtlRadio, 80, 162, 90, 294, "Zoom (Window Width)", kIdStatusFirst + 1),
        DialogDef(kPwlCtlRadio, 92, 162, 102, 294, "Cursor Location", kIdStatusFirst + 2,
                  kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 108, 156, 118, 294, "When Resizing the Window:", 37),
        DialogDef(kPwlCtlRadio, 120, 162, 130, 294, "Preserve Scale", kIdResizeFirst),
        DialogDef(kPwlCtlRadio, 132, 162, 142, 294, "Preserve Zoom", kIdResizeFirst + 1,
                  kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlCheckBox, 160, 156, 170, 294, "Show Scroll Bars", kIdScrollBars),
        DialogDef(kPwlCtlCheckBox, 172, 156, 182, 294, "Autoscroll", kIdAutoscroll),
        DialogDef(kPwlCtlPushButton, 206, 6, 220, 72, "Projection...", kIdProjection),
        DialogDef(kPwlCtlPushButton, 206, 120, 220, 170, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 206, 176, 220, 226, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 206, 232, 220, 282, "Help", kIdHelp),
        PwlControlDef{},
    };
    // d is on this stack and the dialog holds its address, so this call must last until the dialog
    // is gone; accepted is read right after it.
    if (!RunModelessDialog(defs, kDlgEventMask, MapOptionsDialogProc, reinterpret_cast<PwlAttrValue>(&d)))
        return 0;
    if (!d.accepted) return 0;
    *form = d.work;
    return 1;
}
