// Objects > Snap/Thin: snap, thin and cull settings from the last run on the
// same table, the table's own metadata and dialog 6330, and the Objects Snap
// statement they make.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/dlgvalues.h"
#include "commands/objcmds.h"
#include "coordsys/units.h"
#include "core/boxes.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "kestrel/objectschecks.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/metadata.h"
#include "tables/tablerec.h"

namespace {

// The number names the dialog to RunNumberedDialog and also picks the help topic, so both uses
// change together.
constexpr int kSnapDialog = 6330;
// Ids 1 and 2 are absent because they belong to the OK and Cancel buttons, which the dialog
// procedure handles as plain numbers. The static labels take 20 to 24, so a new control needs an
// id outside these groups.
enum : int {
    kIdSnapOn = 4,
    kIdSnapNode = 5,
    kIdSnapVector = 6,
    kIdSnapUnits = 7,
    kIdThinOn = 8,
    kIdThinBend = 9,
    kIdThinDistance = 10,
    kIdThinUnits = 11,
    kIdCullOn = 12,
    kIdCullArea = 13,
    kIdCullUnits = 14,
    kIdSnapHelp = 15,
};

// The settings of the last confirmed run. They count only while set is true and the table matches
// the one now selected; otherwise SnapInitSettings falls back to the defaults.
struct SnapMemory {
    bool set = false;
    TableRec* table = nullptr;
    SnapThinOptions settings{};
};
SnapMemory gSnapMemory;

std::string SnapNumber(double value) {
    char buffer[64] = {};
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// A control the dialog lacks is passed over, so callers need no check of their own.
void SnapEnable(PwlWindow* dialog, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_win_enable(c, on ? 1 : 0);
}

// Brings check marks and enabled states in line with the settings. It leaves the edit fields' text
// alone, so numbers typed but not yet taken survive a click on a check box.
void SnapRefresh(PwlWindow* w, const SnapThinOptions* s) {
    const bool region = s->region != 0;
    if (PwlWindow* c = pwl_ctl_get(w, kIdSnapOn)) pwl_ctl_set_checked(c, s->snap ? 1 : 0);
    if (PwlWindow* c = pwl_ctl_get(w, kIdThinOn)) pwl_ctl_set_checked(c, s->thin ? 1 : 0);
    if (PwlWindow* c = pwl_ctl_get(w, kIdCullOn)) pwl_ctl_set_checked(c, s->cull ? 1 : 0);
    // For regions the node field stays disabled even with snap on, because its text is copied from
    // the vector field.
    SnapEnable(w, kIdSnapNode, s->snap && !region);
    SnapEnable(w, kIdSnapVector, s->snap != 0);
    SnapEnable(w, kIdSnapUnits, s->snap != 0);
    SnapEnable(w, kIdThinBend, s->thin != 0);
    SnapEnable(w, kIdThinDistance, s->thin != 0);
    SnapEnable(w, kIdThinUnits, s->thin != 0);
    SnapEnable(w, kIdCullOn, region);
    // Culling applies to regions only, so its area and unit need both a region selection and the
    // check mark.
    SnapEnable(w, kIdCullArea, region && s->cull);
    SnapEnable(w, kIdCullUnits, region && s->cull);
}

// The range of a signed 32-bit integer, used as the limits of all five number fields.
constexpr double kSnapLow = -2147483648.0, kSnapHigh = 2147483647.0;

// Reads the fields into the settings when OK is pressed. It stops at the first field that fails
// and returns false, which keeps the dialog open. Values stored before that point remain in the
// settings, but the next OK reads every field again, and Cancel leaves the answer at 0, so they
// are never run.
bool SnapTake(PwlWindow* w, SnapThinOptions* s) {
    double node = 0, vector = 0;
    if (!DlgGetDoubleInRange(w, kIdSnapNode, &node, kSnapLow, kSnapHigh)) return false;
    if (!DlgGetDoubleInRange(w, kIdSnapVector, &vector, kSnapLow, kSnapHigh)) return false;
    // The vector tolerance may equal the node tolerance but not exceed it: 5 and 5 pass, while
    // vector 6 with node 5 warns. Regions pass because the two texts are kept the same. The check
    // comes before either value is stored.
    if (vector > node) {
        ShowWarningBox(LoadResString(kMsgSnapVectorTooLarge));
        return false;
    }
    s->nodeTolerance = node;
    s->vectorTolerance = vector;
    // The present unit goes in as the last argument, and the third tells distance lists (0) from
    // the area list (1), matching the calls that filled them.
    s->toleranceUnit = DlgGetListUnit(w, kIdSnapUnits, 0, s->toleranceUnit);
    double bend = 0, distance = 0, area = 0;
    // The thin and cull numbers are read even when their check boxes are off, so they too must be
    // in range before OK is accepted.
    if (!DlgGetDoubleInRange(w, kIdThinBend, &bend, kSnapLow, kSnapHigh)) return false;
    s->bend = bend;
    if (!DlgGetDoubleInRange(w, kIdThinDistance, &distance, kSnapLow, kSnapHigh)) return false;
    s->distance = distance;
    if (!DlgGetDoubleInRange(w, kIdCullArea, &area, kSnapLow, kSnapHigh)) return false;
    s->cullArea = area;
    s->thinUnit = DlgGetListUnit(w, kIdThinUnits, 0, s->thinUnit);
    s->areaUnit = DlgGetListUnit(w, kIdCullUnits, 1, s->areaUnit);
    return true;
}

// Works directly on the caller's SnapThinOptions, reached through the window data. Check boxes
// change it at once, whereas numbers and units wait for SnapTake on OK.
std::int32_t SnapDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<SnapThinOptions*>(pwl_win_get_data(w));
    if (!s) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        DlgSetDouble(w, kIdSnapNode, s->nodeTolerance);
        DlgSetDouble(w, kIdSnapVector, s->vectorTolerance);
        DlgSetDouble(w, kIdThinBend, s->bend);
        DlgSetDouble(w, kIdThinDistance, s->distance);
        DlgSetDouble(w, kIdCullArea, s->cullArea);
        DlgFillUnitList(w, kIdSnapUnits, 0, s->toleranceUnit);
        DlgFillUnitList(w, kIdThinUnits, 0, s->thinUnit);
        DlgFillUnitList(w, kIdCullUnits, 1, s->areaUnit);
        // Comes last in the setup so that enabled states follow the settings the fields were just
        // filled from.
        SnapRefresh(w, s);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case kIdSnapOn:
            // The flag in the settings is what counts. The click flips it, and SnapRefresh below
            // then sets the check mark from it.
            s->snap = s->snap ? 0 : 1;
            break;
        case kIdThinOn:
            s->thin = s->thin ? 0 : 1;
            break;
        case kIdCullOn:
            s->cull = s->cull ? 0 : 1;
            break;
        case kIdSnapVector:
            // For areas both tolerances are one.
            if (s->region) DlgSetItemText(w, kIdSnapNode, DlgControlText(w, kIdSnapVector).c_str());
            return 1;
        case 1:
            // The answer is set only after every field was accepted, and before the window goes;
            // SnapDialog's caller reads it afterwards.
            if (SnapTake(w, s)) {
                s->answer = 1;
                pwl_win_destroy(w);
            }
            return 1;
        case 2:
            s->answer = 0;
            pwl_win_destroy(w);
            return 1;
        case kIdSnapHelp:
            ShowHelpTopic(1, kSnapDialog);
            return 1;
        default:
            return 1;
    }
    // Only the three check boxes get here, since the other cases return by themselves.
    if (pwl_win_is_valid(w)) SnapRefresh(w, s);
    return 1;
}

// Lays out the dialog and runs it. The title and label strings are locals because the definitions
// hold only their c_str pointers, which must stay valid until RunNumberedDialog returns.
void SnapDialog(SnapThinOptions* s) {
    std::string title = LoadResString(kStrSnapTitle), snap = LoadResString(kStrSnapNodes),
                node = LoadResString(kStrSnapNodeTol), vector = LoadResString(kStrSnapVectorTol),
                thin = LoadResString(kStrSnapThinNodes), bend = LoadResString(kStrSnapBendTol),
                distance = LoadResString(kStrSnapDistanceTol), cull = LoadResString(kStrSnapCullRegions),
                area = LoadResString(kStrSnapCullAreaLabel), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 214, 300, title.c_str(), 0),
        DialogDef(kPwlCtlCheckBox, 8, 8, 20, 200, snap.c_str(), kIdSnapOn),
        DialogDef(kPwlCtlText, 26, 20, 36, 110, node.c_str(), 20),
        DialogDef(kPwlCtlEdit, 24, 114, 36, 180, "", kIdSnapNode),
        DialogDef(kPwlCtlText, 42, 20, 52, 110, vector.c_str(), 21),
        DialogDef(kPwlCtlEdit, 40, 114, 52, 180, "", kIdSnapVector),
        DialogDef(kPwlCtlListButton, 40, 186, 110, 250, nullptr, kIdSnapUnits),
        DialogDef(kPwlCtlCheckBox, 60, 8, 72, 200, thin.c_str(), kIdThinOn),
        DialogDef(kPwlCtlText, 78, 20, 88, 110, bend.c_str(), 22),
        DialogDef(kPwlCtlEdit, 76, 114, 88, 180, "", kIdThinBend),
        DialogDef(kPwlCtlText, 94, 20, 104, 110, distance.c_str(), 23),
        DialogDef(kPwlCtlEdit, 92, 114, 104, 180, "", kIdThinDistance),
        DialogDef(kPwlCtlListButton, 92, 186, 162, 250, nullptr, kIdThinUnits),
        DialogDef(kPwlCtlCheckBox, 112, 8, 124, 200, cull.c_str(), kIdCullOn),
        DialogDef(kPwlCtlText, 130, 20, 140, 110, area.c_str(), 24),
        DialogDef(kPwlCtlEdit, 128, 114, 140, 180, "", kIdCullArea),
        DialogDef(kPwlCtlListButton, 128, 186, 198, 250, nullptr, kIdCullUnits),
        DialogDef(kPwlCtlPushButton, 156, 40, 170, 90, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 156, 96, 170, 146, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 156, 152, 170, 202, "Help", kIdSnapHelp),
        PwlControlDef{},
    };
    // The settings pointer travels as the window data that SnapDialogProc reads back, so the
    // object must outlive the dialog.
    RunNumberedDialog(kSnapDialog, defs, kDlgEventMask, SnapDialogProc, reinterpret_cast<PwlAttrValue>(s));
}

// A metadata key as text (at most 32 bytes); false when the table lacks it.
bool SnapKey(TableRec* table, MessageId key, char value[33]) {
    // An empty value counts as a missing key, so the caller's setting stays as it was.
    value[0] = '\0';
    return TableMetadataGet(table, LoadResString(key), 33, value) && value[0];
}

}  // namespace

// Starting values for a table without remembered settings: everything off and zero, units taken
// from the window. ObjectsSnapCmd replaces the region flag with what the selection really holds.
void SnapDefaultSettings(SnapThinOptions* s, PwlWindow* window) {
    *s = SnapThinOptions{};
    s->toleranceUnit = s->thinUnit = ObjectsCmdDistanceUnit(window);
    s->areaUnit = ObjectsCmdAreaUnit(window);
    s->region = 1;
}

// Lays the table's own metadata over the settings already present. Each key works alone: a missing
// one leaves its setting untouched, so a table with only some keys gets a mixture.
void SnapOptionsFromMetadata(SnapThinOptions* s, BaseTableRec* base) {
    TableRec* table = base ? BaseTableOwner(base) : nullptr;
    if (!table || !TableMetadata(table, 0)) return;
    char v[33];
    auto flag = [&](MessageId key, std::int16_t* out) {
        // Only the exact capitals TRUE switch a flag on; any other text that is present, such as
        // true or 1, switches it off.
        if (SnapKey(table, key, v)) *out = std::strcmp(v, "TRUE") == 0 ? 1 : 0;
    };
    auto number = [&](MessageId key, double* out) {
        // Text that does not start with a number gives 0, which SnapOptionsText later treats as
        // not given.
        if (SnapKey(table, key, v)) *out = std::strtod(v, nullptr);
    };
    auto unit = [&](MessageId key, std::int16_t* out) {
        if (SnapKey(table, key, v)) *out = static_cast<std::int16_t>(std::strtol(v, nullptr, 10));
    };
    flag(kStrSnapToleranceGiven, &s->snap);
    number(kStrSnapNodeTolerance, &s->nodeTolerance);
    number(kStrSnapVectorTolerance, &s->vectorTolerance);
    unit(kStrSnapToleranceUnits, &s->toleranceUnit);
    flag(kStrSnapThinGiven, &s->thin);
    number(kStrSnapBend, &s->bend);
    number(kStrSnapThinDistance, &s->distance);
    unit(kStrSnapThinUnits, &s->thinUnit);
    flag(kStrSnapCullGiven, &s->cull);
    number(kStrSnapCullArea, &s->cullArea);
    unit(kStrSnapCullUnits, &s->areaUnit);
}

// Appends the clauses to the statement. A clause needs its flag on and at least one nonzero
// number, and zero parts are left out: node 0.5 with vector 0 gives Tolerance Node 0.5 and its
// units, without the word Vector.
void SnapOptionsText(const SnapThinOptions* s, std::string* text) {
    if (s->snap && (s->nodeTolerance != 0 || s->vectorTolerance != 0)) {
        *text += " Tolerance";
        if (s->nodeTolerance != 0) *text += " Node " + SnapNumber(s->nodeTolerance);
        if (s->vectorTolerance != 0) *text += " Vector " + SnapNumber(s->vectorTolerance);
        *text += " Units \"" + UnitShortNameText(s->toleranceUnit) + "\"";
    }
    if (s->thin && (s->bend != 0 || s->distance != 0)) {
        *text += " Thin";
        if (s->bend != 0) *text += " Bend " + SnapNumber(s->bend);
        if (s->distance != 0) *text += " Distance " + SnapNumber(s->distance);
        *text += " Units \"" + UnitShortNameText(s->thinUnit) + "\"";
    }
    if (s->cull && s->cullArea != 0)
        *text +=
            " Cull Area " + SnapNumber(s->cullArea) + " Units \"" + UnitShortNameText(s->areaUnit) + "\"";
}

// Chooses the base layer of settings, which the table's metadata then overrides.
void SnapInitSettings(SnapThinOptions* s, BaseTableRec* base, PwlWindow* window) {
    if (gSnapMemory.set && ObjectsCmdSameTable(gSnapMemory.table, base))
        *s = gSnapMemory.settings;
    else
        SnapDefaultSettings(s, window);
}

// Returns 0 when the selection is unsuitable or the dialog is cancelled, otherwise the result of
// the statement. Settings are layered in a fixed order: remembered or default values, the region
// flag, then metadata.
Flag16 ObjectsSnapCmd(PwlWindow* window) {
    std::int16_t areas = 0;
    if (!CheckSelectionForCmd1620(&areas)) return 0;
    if (!window) return 0;
    TableRec* table = nullptr;
    BaseTableRec* base = nullptr;
    if (!SelectionGetTables(&table, &base, 1) || !table || !base) return 0;
    SnapThinOptions s{};
    SnapInitSettings(&s, base, window);
    // Must follow SnapInitSettings, which overwrites the whole structure with a region flag from
    // an earlier run or the default of 1.
    s.region = areas ? 1 : 0;
    SnapOptionsFromMetadata(&s, base);
    // Remembered settings carry the answer 1 of their own run. Without this reset, a dialog that
    // ended without OK or Cancel would count as confirmed.
    s.answer = 0;
    SnapDialog(&s);
    if (s.answer != 1) return 0;
    // With no clause added, this bare statement is still run.
    std::string text = "Objects Snap From Selection";
    SnapOptionsText(&s, &text);
    Flag16 result = ObjectsCmdRun(text);
    // Settings are remembered whatever the result, so after a failed run the dialog opens with the
    // same entries, apart from those the metadata overrides.
    gSnapMemory.set = true;
    gSnapMemory.table = BaseTableOwner(base);
    gSnapMemory.settings = s;
    return result;
}
