// Objects > Rotate and its dialog 6230, with the point picked by the rotate tool.
#include "commands/rotatecmd.h"

#include <cstdio>
#include <string>

#include "commands/dlgvalues.h"
#include "commands/objcmds.h"
#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "maptools/handlepick.h"
#include "maptools/rotatetool.h"
#include "maptools/seltool.h"
#include "maptools/toolpick.h"
#include "maptools/tools.h"
#include "mapwin/maprec.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/rowedit.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// Turns the selected objects about a point by building an Update statement and running it.
// ObjectsRotateCmd fills the shared record gRotate, runs the dialog and reads the state the dialog
// procedure left there: 1 goes on to the statement, 0 stops. State 2 means the dialog closed so
// that a point can be clicked; the record keeps its values and the next call resumes from it
// instead of starting afresh. The point is held as longitude and latitude with its datum, and is
// converted when shown, read back or written into the statement.
constexpr int kRotateDialog = 6230;
enum : int {
    kIdRotAngle = 4,
    kIdRotX = 5,
    kIdRotY = 6,
    kIdRotCentre = 7,
    kIdRotKeep = 8,
    kIdRotUnits = 9,
    kIdRotPick = 11,
    kIdRotHelp = 12,
};

RotateSettings gRotate{};

// The part kept from one confirmed run to the next start.
struct RotateMemory {
    bool set = false;
    double angle = 0;
    std::int16_t recompute = 0;
    PwlWindow* window = nullptr;
    DPoint point{};
    // Kept together with the point, whose longitude and latitude have a meaning only on their
    // datum.
    DatumRec datum{};
};
RotateMemory gRotateMemory;

std::string RotateNumber(double value) {
    char buffer[64] = {};
    FormatDoubleTrimmed(value, buffer, sizeof buffer);
    return buffer;
}

void RotateNoteTool(int tool) {
    ToolSelect(ToolCommandOf(tool));
    if (gRotate.window) ToolSetCursor(gRotate.window, tool, 0, -1);
}

// The angle and the point of the edits; false when one does not read.
bool RotateRead(PwlWindow* w, double* angle, DPoint* point) {
    // Stops at the first edit that does not read, so the outputs may be partly written on false;
    // callers pass locals and copy them only on success.
    return DlgGetDouble(w, kIdRotAngle, angle) && DlgGetDouble(w, kIdRotX, &point->x) &&
           DlgGetDouble(w, kIdRotY, &point->y);
}

void RotateEnableOk(PwlWindow* w) {
    double angle = 0;
    DPoint p{};
    // The values read here are thrown away; only whether all three edits read decides if button 1
    // can be pressed.
    if (PwlWindow* ok = pwl_ctl_get(w, 1)) pwl_win_enable(ok, RotateRead(w, &angle, &p) ? 1 : 0);
}

// Button 1 and the pick: the angle and the point, back to longitude and latitude.
void RotateTake(PwlWindow* w) {
    double angle = 0;
    DPoint typed{};
    // The pick button stays enabled with unreadable edits; the earlier angle and point are then
    // kept.
    if (!RotateRead(w, &angle, &typed)) return;
    gRotate.angle = angle;
    // The edits show the window's coordinate system, so this reverses the conversion in
    // RotateShowPoint.
    CSysCoordsToGeo(&typed, &gRotate.point, &gRotate.datum, &gRotate.coordSys, 1);
}

std::int32_t RotateDialogProc(PwlWindow* w, PwlEvent* e) {
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        gRotate.dialog = w;
        gRotate.notedTool = ToolGetCurrent();
        // The box means "keep the point", the opposite of the flag: recompute 0 shows it checked,
        // recompute 1 unchecked.
        if (PwlWindow* keep = pwl_ctl_get(w, kIdRotKeep))
            pwl_ctl_set_checked(keep, gRotate.recompute ? 0 : 1);
        DlgSetDouble(w, kIdRotAngle, gRotate.angle);
        RotateShowPoint(w);
        RotateEnableOk(w);
        return 1;
    }
    if (e->kind == kPwlEvDestroy) {
        gRotate.dialog = nullptr;
        // Gives back the tool noted at creation, except in state 2, where the rotate tool has just
        // been selected for the pick and must stay. The buttons therefore set the state before
        // they destroy the window.
        if (gRotate.state != 2) RotateNoteTool(gRotate.notedTool);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case kIdRotAngle:
        case kIdRotX:
        case kIdRotY:
            break;
        case kIdRotCentre:
            // Without a usable selection the stored point stays, and showing it replaces whatever
            // was typed in the two edits. The angle edit is not touched.
            RotateDefaultPoint(gRotate.window, &gRotate.point, &gRotate.datum);
            RotateShowPoint(w);
            break;
        case kIdRotKeep:
            gRotate.recompute = gRotate.recompute ? 0 : 1;
            if (PwlWindow* keep = pwl_ctl_get(w, kIdRotKeep))
                pwl_ctl_set_checked(keep, gRotate.recompute ? 0 : 1);
            return 1;
        case 1:
            RotateTake(w);
            gRotate.state = 1;
            pwl_win_destroy(w);
            return 1;
        case 2:
            gRotate.state = 0;
            pwl_win_destroy(w);
            return 1;
        case kIdRotPick:
            // The edits vanish with the window, so their values are saved first and shown again
            // when the dialog reopens after the pick.
            RotateTake(w);
            gRotate.state = 2;
            RotatePickStart(gRotate.notedTool);
            ToolSelect(ToolCommandOf(kToolIdRotate));
            if (gRotate.window) ToolSetCursor(gRotate.window, kToolIdRotate, 0, -1);
            pwl_win_destroy(w);
            return 1;
        case kIdRotHelp:
            ShowHelpTopic(1, kRotateDialog);
            return 1;
        default:
            return 1;
    }
    // Reached after an edit changed or the centre was computed again; the other cases return
    // before it.
    if (pwl_win_is_valid(w)) RotateEnableOk(w);
    return 1;
}

void RotateDialog() {
    // The control table holds bare pointers into these strings, so they must stay alive until the
    // dialog has returned. The unit label comes from the window's coordinate system, which has to
    // be set by now.
    std::string title = LoadResString(kStrRotateTitle), angle = LoadResString(kStrRotateAngle),
                about = LoadResString(kStrRotateAbout), centre = LoadResString(kStrRotateCentre),
                keep = LoadResString(kStrRotateKeepPoint), pick = LoadResString(kStrRotatePick),
                units = UnitShortNameText(CSysGetUnits(&gRotate.coordSys)),
                cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 150, 280, title.c_str(), 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 80, angle.c_str(), 13),
        DialogDef(kPwlCtlEdit, 8, 84, 20, 150, "", kIdRotAngle),
        DialogDef(kPwlCtlText, 28, 8, 38, 80, about.c_str(), 14),
        DialogDef(kPwlCtlEdit, 26, 84, 38, 150, "", kIdRotX),
        DialogDef(kPwlCtlEdit, 42, 84, 54, 150, "", kIdRotY),
        DialogDef(kPwlCtlText, 34, 156, 44, 200, units.c_str(), kIdRotUnits),
        DialogDef(kPwlCtlPushButton, 26, 206, 40, 266, centre.c_str(), kIdRotCentre),
        DialogDef(kPwlCtlPushButton, 44, 206, 58, 266, pick.c_str(), kIdRotPick),
        DialogDef(kPwlCtlCheckBox, 62, 8, 74, 260, keep.c_str(), kIdRotKeep),
        DialogDef(kPwlCtlPushButton, 86, 20, 100, 80, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 86, 86, 100, 146, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 86, 152, 100, 212, "Help", kIdRotHelp),
        PwlControlDef{},
    };
    RunNumberedDialog(kRotateDialog, defs, kDlgEventMask, RotateDialogProc, 0);
}

}  // namespace

// Angle 30 about 10.5,20.25 gives "Update Selection set obj = RotateAtPoint(obj, 30,
// CreatePoint(10.5,20.25))". The coordinates are appended as strings, so the fixed buffer holds
// just the opening text and the angle.
std::string RotateStatement(double angle, double x, double y) {
    char head[128] = {};
    std::snprintf(head, sizeof head, "Update %s set obj = RotateAtPoint(obj, %g, CreatePoint(", "Selection",
                  angle);
    return std::string(head) + RotateNumber(x) + "," + RotateNumber(y) + "))";
}

void RotateDefaultPoint(PwlWindow* window, DPoint* point, DatumRec* datum) {
    TableRec* table = nullptr;
    BaseTableRec* base = nullptr;
    // Each early return leaves point and datum as the caller had them.
    if (!window || !SelectionGetTables(&table, &base, 1) || !base) return;
    IntRect mapRect{}, deviceRect{};
    const int count = SelectionExtentOnWindow(window, &mapRect, &deviceRect);
    if (count <= 0) return;
    IntPoint at{};
    // The integer coordinates found below mean something only in the system of the table they come
    // from; the base table's serves for the extent rectangle.
    const CoordSysRec* cs = &base->mapPart.coordsys;
    if (count > 1) {
        RectCenter(&mapRect, &at);
    } else {
        SelectionWalk walk;
        MapObject o;
        InitMapObject(&o, kObjNone);
        ObjRef ref{};
        if (!SelectionFetchNextObject(&walk, window, &o, &ref, 1, 0, nullptr)) return;
        const bool anchored = ObjGetAnchorPoint(&o, &at) != 0;
        // A single object's anchor is in the units of its own table, so that table's system
        // replaces the base one when it is found.
        if (ref.table)
            if (BaseTableRec* b = TableObjectBase(ref.table)) cs = &b->mapPart.coordsys;
        // The object is released and the walk called once more without an object before the anchor
        // test, so an object without an anchor goes through both too.
        ObjFreeData(&o);
        SelectionFetchNextObject(&walk, window, nullptr, nullptr, 0, 0, nullptr);
        if (!anchored) return;
    }
    CSysIntToGeo(&at, point, datum, cs, 1);
}

void RotateShowPoint(PwlWindow* dialog) {
    DPoint shown{};
    CSysGeoToCoords(&gRotate.point, &gRotate.datum, &shown, &gRotate.coordSys, 1);
    DlgSetItemText(dialog, kIdRotX, RotateNumber(shown.x).c_str());
    DlgSetItemText(dialog, kIdRotY, RotateNumber(shown.y).c_str());
}

void RotateInitSettings(RotateSettings* s, PwlWindow* window) {
    if (gRotateMemory.set) {
        s->angle = gRotateMemory.angle;
        s->recompute = gRotateMemory.recompute;
        s->window = gRotateMemory.window;
        s->point = gRotateMemory.point;
        s->datum = gRotateMemory.datum;
    }
    // Every window here is a map: only the recompute flag, or a first run, asks again.
    if (!gRotateMemory.set || s->recompute) RotateDefaultPoint(window, &s->point, &s->datum);
    s->window = window;
    if (MapWinRec* rec = window ? MapWinFromWindow(window) : nullptr) s->coordSys = rec->content->coordSys;
}

Flag16 ObjectsRotateCmd(PwlWindow* window) {
    if (gRotate.state == 2) {
        // Back from the pick: the point clicked, or the old one after Esc.
        DPoint picked{};
        DatumRec datum{};
        if (RotatePickResult(&picked, &datum)) {
            gRotate.point = picked;
            gRotate.datum = datum;
        }
        // The window passed in is ignored after a pick; the dialog goes on with the one it was
        // started for.
        window = gRotate.window;
    } else {
        gRotate = RotateSettings{};
        RotateInitSettings(&gRotate, window);
    }
    if (!window) {
        gRotate.state = 0;
        return 0;
    }
    // Cleared before the dialog runs, so a close that sets no state counts as cancelled and the
    // pick is not resumed twice.
    gRotate.state = 0;
    RotateDialog();
    if (gRotate.state != 1) return 0;
    // Saved before the statement runs, so the values are remembered even if it fails. Cancel and
    // the pick never get here.
    gRotateMemory =
        RotateMemory{true, gRotate.angle, gRotate.recompute, gRotate.window, gRotate.point, gRotate.datum};
    CoordSysRec current{};
    GetCurrentCoordSys(&current);
    DPoint at{};
    // The statement takes its point in the current coordinate system, which may differ from the
    // window's system used in the edits.
    CSysGeoToCoords(&gRotate.point, &gRotate.datum, &at, &current, 1);
    return ObjectsCmdRun(RotateStatement(gRotate.angle, at.x, at.y));
}
