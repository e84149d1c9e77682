// The frame of the Objects commands, and convex hull, enclose, check and
// clean: one dialog, one statement each.
#include "commands/objcmds.h"

#include <cstring>
#include <string>

#include "commands/dlgvalues.h"
#include "commands/objop.h"
#include "commands/tablefacts.h"
#include "coordsys/units.h"
#include "core/identifier.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/styledlg.h"
#include "frame/help.h"
#include "frame/winreg.h"
#include "geometry/mapobject.h"
#include "geometry/styleclause.h"
#include "kestrel/objectschecks.h"
#include "kestrel/runtext.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/observe.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// Each number serves twice: RunNumberedDialog opens the dialog under it, and the Help button
// passes it to ShowHelpTopic, so the two stay in step.
constexpr int kHullDialog = 1930, kEncloseDialog = 6340, kCheckDialog = 6320, kCleanDialog = 6310;

// Remembered settings of a command with the table of its run.
struct ObjCmdMemory {
    // The owner of the base table the last run worked on, not the selection's table;
    // ObjectsCmdSameTable compares it with the owner found at the next run.
    TableRec* table = nullptr;
    // False until a run has got as far as its statement. A cancelled dialog leaves it, and the
    // older settings, as they were.
    bool set = false;
    ObjectsOptions options{};
};
// One slot for each command, holding the last table only: a run on table B drops what was
// remembered for table A. Check and clean share a dialog procedure but not a slot, so neither sees
// the other's settings.
ObjCmdMemory gHullMemory, gEncloseMemory, gCheckMemory, gCleanMemory;

// A table's record may be freed and a new table's made at the same place:
// a closed table's settings would pass for the new one's.
void ObjCmdForgetTable(TableRec* table) {
    // The list holds pointers because the slots themselves must be reset, not copies of them. A
    // fresh ObjCmdMemory clears the table, the flag and the options together.
    for (ObjCmdMemory* m : {&gHullMemory, &gEncloseMemory, &gCheckMemory, &gCleanMemory})
        if (m->table == table) *m = ObjCmdMemory{};
    ObjOpForgetTable(table);
}

std::string ObjCmdNumberText(double value) {
    char buffer[64] = {};
    FormatNumberAuto(value, buffer, sizeof buffer, 0);
    return buffer;
}

// A clause without the blank the writers end it with.
std::string ObjCmdClause(const char* text) {
    // All blanks at the end go, not just one, so a statement builder can put exactly one blank
    // between clauses. A text of blanks alone comes back empty.
    std::string clause = text;
    while (!clause.empty() && clause.back() == ' ') clause.pop_back();
    return clause;
}

std::string ObjCmdPenText(const PenStyle& pen) {
    char buffer[kStyleClauseSize] = {};
    PenClauseText(pen, buffer, sizeof buffer);
    return ObjCmdClause(buffer);
}

std::string ObjCmdBrushText(const BrushStyle& brush) {
    char buffer[kStyleClauseSize] = {};
    BrushClauseText(brush, buffer, sizeof buffer);
    return ObjCmdClause(buffer);
}

std::string ObjCmdSymbolText(const SymbolStyle& symbol) {
    char buffer[kStyleClauseSize] = {};
    SymbolClauseText(symbol, buffer, sizeof buffer);
    return ObjCmdClause(buffer);
}

// " Gap <area> Units "<unit>" "
std::string ObjCmdGapText(const ObjectsOptions& o) {
    // The blanks at both ends are part of the result: check appends the pen clause directly after
    // it, and both check and clean append it directly to what they have so far.
    return " Gap " + ObjCmdNumberText(o.gapArea) + " Units \"" + UnitShortNameText(o.gapUnits) + "\" ";
}

// The defaults of check and clean: the options' own, the current border pen,
// and the map's area unit.
void ObjCmdCheckDefaults(ObjectsOptions* o, PwlWindow* window) {
    // This has to come first, since it fills the whole options record; the three settings below
    // are then laid over it.
    InitObjectsOptions(o);
    o->overlapPen = CurrentStyles.borderPen;
    o->gapPen = CurrentStyles.borderPen;
    o->gapUnits = ObjectsCmdAreaUnit(window);
}

void ObjCmdEnable(PwlWindow* dialog, int id, bool on) {
    // A control the dialog lacks is passed over, so callers need not test for it.
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_win_enable(c, on ? 1 : 0);
}

void ObjCmdSetCheck(PwlWindow* dialog, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_ctl_set_checked(c, on ? 1 : 0);
}

// A picture button's caption: the style clause it stands for.
void ObjCmdShowStyle(PwlWindow* dialog, int id, const std::string& text) {
    DlgSetItemText(dialog, id, text.c_str());
}

// The region style of an overlap or gap: fill, then border.
bool ObjCmdRegionStyle(PenStyle* pen, BrushStyle* brush) {
    // The two style dialogs work on copies. Nothing reaches the caller until both are confirmed: a
    // new fill followed by a cancelled border dialog leaves the old fill in place too.
    BrushStyle b = *brush;
    PenStyle p = *pen;
    std::uint32_t changed = 0;
    if (!StyleDlgBrush(&b, &changed)) return false;
    if (!StyleDlgPen(&p, &changed)) return false;
    *brush = b;
    *pen = p;
    return true;
}

// ---- Convex hull (dialog 1930) ----

std::int32_t HullDialogProc(PwlWindow* w, PwlEvent* e) {
    // The record is the window's data, handed through RunNumberedDialog by HullDialog. Clicks
    // write straight into its options, and the frame reads them when the dialog is over.
    auto* r = reinterpret_cast<ObjectsCmdRecord*>(pwl_win_get_data(w));
    if (!r) return 1;
    // The hull's use of the first option word: 1 makes one hull for all objects, 0 one hull per
    // object.
    std::int16_t& all = r->options.selfInt;
    const bool point = r->options.overlap != 0;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        // A selected point rules out hulls per object, so the choice is forced to 1 here and radio
        // 4 is disabled below.
        if (point) all = 1;
        DlgCheckRadio(w, all ? 5 : 4, 4, 5);
        ObjCmdEnable(w, 4, !point);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 4:
        case 5:
            // With a point the choice stays 1 whatever arrives; the radios are set again
            // afterwards either way, so the display always follows the record.
            if (!point) all = e->control.id == 5 ? 1 : 0;
            DlgCheckRadio(w, all ? 5 : 4, 4, 5);
            break;
        case 1:
            // The answer has to be in the record before the window goes, because ObjCmdRunFrame
            // goes on only when it finds 1 there.
            r->answer = 1;
            pwl_win_destroy(w);
            break;
        case 2:
            // Cancel undoes nothing in the options. The answer is still the 0 the frame set, so
            // the frame returns before it builds a statement or remembers anything.
            pwl_win_destroy(w);
            break;
        case 6:
            ShowHelpTopic(1, kHullDialog);
            break;
        default:
            break;
    }
    return 1;
}

void HullDialog(ObjectsCmdRecord* r) {
    // These strings must stay alive until RunNumberedDialog returns: the definitions below keep
    // only their c_str pointers.
    std::string title = LoadResString(kStrHullTitle), per = LoadResString(kStrHullPerObject),
                all = LoadResString(kStrHullForAll), cancel = LoadResString(kStrCancel);
    // The last number of a definition is the control's id, and HullDialogProc switches on these
    // same ids. Places are given as top, left, bottom, right: the OK button at 50, 20, 64, 70 is
    // 14 high and 50 wide. The empty entry ends the list.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 112, 250, title.c_str(), 0),
        DialogDef(kPwlCtlRadio, 10, 10, 22, 200, per.c_str(), 4),
        DialogDef(kPwlCtlRadio, 26, 10, 38, 200, all.c_str(), 5, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 50, 20, 64, 70, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 50, 76, 64, 126, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 50, 132, 64, 182, "Help", 6),
        PwlControlDef{},
    };
    RunNumberedDialog(kHullDialog, defs, kDlgEventMask, HullDialogProc, reinterpret_cast<PwlAttrValue>(r));
}

// ---- Enclose (dialog 6340) ----

std::int32_t EncloseDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<ObjectsCmdRecord*>(pwl_win_get_data(w));
    if (!r) return 1;
    // The check box says the opposite of the flag: it reads "lines only", so it is checked when
    // the flag is 0 and the statement gets no Region word.
    std::int16_t& region = r->options.selfInt;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        ObjCmdSetCheck(w, 4, region == 0);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 4:
            // The box does not keep its own state; the flag is turned over and the box set from
            // it. From 0 (checked) a click gives 1 (unchecked), and the statement then ends in
            // Region.
            region = region ? 0 : 1;
            ObjCmdSetCheck(w, 4, region == 0);
            break;
        case 1:
            r->answer = 1;
            pwl_win_destroy(w);
            break;
        case 2:
            pwl_win_destroy(w);
            break;
        case 6:
            ShowHelpTopic(1, kEncloseDialog);
            break;
        default:
            break;
    }
    return 1;
}

void EncloseDialog(ObjectsCmdRecord* r) {
    std::string title = LoadResString(kStrEncloseTitle), lines = LoadResString(kStrEncloseLinesOnly),
                cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 96, 250, title.c_str(), 0),
        DialogDef(kPwlCtlCheckBox, 10, 10, 22, 200, lines.c_str(), 4),
        DialogDef(kPwlCtlPushButton, 34, 20, 48, 70, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 34, 76, 48, 126, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 34, 132, 48, 182, "Help", 6),
        PwlControlDef{},
    };
    RunNumberedDialog(kEncloseDialog, defs, kDlgEventMask, EncloseDialogProc,
                      reinterpret_cast<PwlAttrValue>(r));
}

// ---- Check (dialog 6320) and clean (dialog 6310) ----

struct CheckDialogIds {
    // The ids let one procedure serve two dialogs that number their controls differently: 4 is the
    // self-intersection box in check but the overlap box in clean. A change to a dialog's
    // definitions needs the same change in its table below.
    int selfInt, selfIntPicture, overlap, overlapPicture, gap, gapArea, gapUnits, gapPicture, help;
};
constexpr CheckDialogIds kCheckIds{4, 5, 6, 7, 8, 9, 10, 11, 12};
// Clean has neither self-intersections nor pictures (0: no such control).
constexpr CheckDialogIds kCleanIds{0, 0, 4, 0, 5, 6, 7, 0, 8};

struct CheckDialogData {
    // Borrowed from the command, which keeps the record on its stack for the whole run of the
    // dialog.
    ObjectsCmdRecord* record;
    const CheckDialogIds* ids;
    int number;
};

void CheckDialogRefresh(PwlWindow* w, const CheckDialogData* d) {
    // Sets boxes, captions and enabled states from the options. The gap area's text and the unit
    // list's choice are left alone, so what the user has typed survives a click on a box.
    const ObjectsOptions& o = d->record->options;
    const CheckDialogIds& ids = *d->ids;
    if (ids.selfInt) {
        ObjCmdSetCheck(w, ids.selfInt, o.selfInt != 0);
        ObjCmdEnable(w, ids.selfIntPicture, o.selfInt != 0);
        ObjCmdShowStyle(w, ids.selfIntPicture, ObjCmdSymbolText(o.selfIntSymbol));
    }
    ObjCmdSetCheck(w, ids.overlap, o.overlap != 0);
    ObjCmdSetCheck(w, ids.gap, o.gap != 0);
    // One test covers both region pictures, as a dialog has either both or neither.
    if (ids.overlapPicture) {
        ObjCmdEnable(w, ids.overlapPicture, o.overlap != 0);
        // The caption shows the fill clause alone, although the button sets the border pen as
        // well.
        ObjCmdShowStyle(w, ids.overlapPicture, ObjCmdBrushText(o.overlapBrush));
        ObjCmdEnable(w, ids.gapPicture, o.gap != 0);
        ObjCmdShowStyle(w, ids.gapPicture, ObjCmdBrushText(o.gapBrush));
    }
    // Area and unit count only while gaps are asked for; CheckDialogTake does not read them
    // otherwise.
    ObjCmdEnable(w, ids.gapArea, o.gap != 0);
    ObjCmdEnable(w, ids.gapUnits, o.gap != 0);
}

// The gap area and unit when the gap is asked for; false keeps the dialog open.
bool CheckDialogTake(PwlWindow* w, const CheckDialogData* d) {
    ObjectsOptions& o = d->record->options;
    // With gaps off the fields are not read, so unfinished text in the disabled area field cannot
    // stop OK, and the earlier area and unit stay in the options.
    if (!o.gap) return true;
    double area = 0;
    // The number goes to a local first: when it is refused, the options keep their old area and
    // unit. Both ends of the range are whole numbers, 0 and 2147483647.
    if (!DlgGetDoubleInRange(w, d->ids->gapArea, &area, 0, 2147483647.0)) return false;
    o.gapArea = area;
    // The unit already in the options is the fallback, so a list with nothing chosen changes
    // nothing.
    o.gapUnits = DlgGetListUnit(w, d->ids->gapUnits, 1, static_cast<std::int16_t>(o.gapUnits));
    return true;
}

std::int32_t CheckDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<CheckDialogData*>(pwl_win_get_data(w));
    if (!d) return 1;
    ObjectsOptions& o = d->record->options;
    const CheckDialogIds& ids = *d->ids;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        // Area and unit list are filled once, here, and not in the refresh, which would otherwise
        // overwrite the user's entries at each click.
        DlgSetDouble(w, ids.gapArea, o.gapArea);
        DlgFillUnitList(w, ids.gapUnits, 1, o.gapUnits);
        CheckDialogRefresh(w, d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    // The test for a nonzero id comes first because clean's table holds 0 for controls it lacks;
    // an event with id 0 must not turn over a setting the dialog does not show.
    if (ids.selfInt && id == ids.selfInt) {
        o.selfInt = o.selfInt ? 0 : 1;
    } else if (id == ids.overlap) {
        o.overlap = o.overlap ? 0 : 1;
    } else if (id == ids.gap) {
        o.gap = o.gap ? 0 : 1;
    } else if (ids.selfIntPicture && id == ids.selfIntPicture) {
        // The symbol dialog edits a copy, which is taken over only when it is confirmed.
        SymbolStyle symbol = o.selfIntSymbol;
        if (StyleDlgSymbol(&symbol, nullptr, 0xFF0001C1u)) o.selfIntSymbol = symbol;
    } else if (ids.overlapPicture && id == ids.overlapPicture) {
        // The result can be ignored: a cancelled style dialog has left pen and brush alone, and
        // the refresh below then shows the same caption again.
        ObjCmdRegionStyle(&o.overlapPen, &o.overlapBrush);
    } else if (ids.gapPicture && id == ids.gapPicture) {
        ObjCmdRegionStyle(&o.gapPen, &o.gapBrush);
    } else if (id == 1) {
        // A refused gap area leaves the window open and the answer at 0, so the user can correct
        // it and press OK again.
        if (CheckDialogTake(w, d)) {
            d->record->answer = 1;
            pwl_win_destroy(w);
        }
        // Returns here rather than falling through to the refresh, as the window may just have
        // been destroyed.
        return 1;
    } else if (id == 2) {
        pwl_win_destroy(w);
        return 1;
    } else if (id == ids.help) {
        ShowHelpTopic(1, d->number);
        return 1;
    } else {
        // Events from the area field, the unit list and the label end here; the first two are read
        // when OK is pressed.
        return 1;
    }
    // A style dialog may have run since this event arrived, so the window is tested before its
    // controls are touched.
    if (pwl_win_is_valid(w)) CheckDialogRefresh(w, d);
    return 1;
}

void CheckDialog(ObjectsCmdRecord* r) {
    // The data sits on this stack frame and the window holds a pointer to it, which works because
    // RunNumberedDialog returns only after the modal dialog has ended.
    CheckDialogData data{r, &kCheckIds, kCheckDialog};
    std::string title = LoadResString(kStrCheckTitle), self = LoadResString(kStrCheckSelfInt),
                overlap = LoadResString(kStrCheckOverlaps), gap = LoadResString(kStrCheckGaps),
                area = LoadResString(kStrCheckGapArea), cancel = LoadResString(kStrCancel);
    // Ids 4 to 12 must agree with kCheckIds; 13 is a plain label outside that table. The three
    // picture buttons start with an empty caption, which CheckDialogRefresh fills when the dialog
    // is created.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 150, 330, title.c_str(), 0),
        DialogDef(kPwlCtlCheckBox, 10, 10, 22, 150, self.c_str(), 4),
        DialogDef(kPwlCtlPushButton, 8, 160, 24, 310, "", 5),
        DialogDef(kPwlCtlCheckBox, 30, 10, 42, 150, overlap.c_str(), 6),
        DialogDef(kPwlCtlPushButton, 28, 160, 44, 310, "", 7),
        DialogDef(kPwlCtlCheckBox, 50, 10, 62, 150, gap.c_str(), 8),
        DialogDef(kPwlCtlPushButton, 48, 160, 64, 310, "", 11),
        DialogDef(kPwlCtlText, 72, 20, 82, 90, area.c_str(), 13),
        DialogDef(kPwlCtlEdit, 70, 94, 82, 160, "", 9),
        DialogDef(kPwlCtlListButton, 70, 166, 140, 230, nullptr, 10),
        DialogDef(kPwlCtlPushButton, 96, 60, 110, 110, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 96, 116, 110, 166, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 96, 172, 110, 222, "Help", 12),
        PwlControlDef{},
    };
    RunNumberedDialog(kCheckDialog, defs, kDlgEventMask, CheckDialogProc,
                      reinterpret_cast<PwlAttrValue>(&data));
}

void CleanDialog(ObjectsCmdRecord* r) {
    // Same procedure as check; the id table and the dialog number make the difference, the number
    // choosing the help topic.
    CheckDialogData data{r, &kCleanIds, kCleanDialog};
    std::string title = LoadResString(kStrCleanTitle), overlap = LoadResString(kStrCleanOverlaps),
                gap = LoadResString(kStrCleanGaps), area = LoadResString(kStrCheckGapArea),
                cancel = LoadResString(kStrCancel);
    // Ids 4 to 8 must agree with kCleanIds, and 9 is the label. With no picture buttons, the
    // overlap and gap styles in the options cannot be changed from here.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 124, 260, title.c_str(), 0),
        DialogDef(kPwlCtlCheckBox, 10, 10, 22, 220, overlap.c_str(), 4),
        DialogDef(kPwlCtlCheckBox, 28, 10, 40, 220, gap.c_str(), 5),
        DialogDef(kPwlCtlText, 48, 20, 58, 90, area.c_str(), 9),
        DialogDef(kPwlCtlEdit, 46, 94, 58, 160, "", 6),
        DialogDef(kPwlCtlListButton, 46, 166, 116, 230, nullptr, 7),
        DialogDef(kPwlCtlPushButton, 70, 30, 84, 80, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 70, 86, 84, 136, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 70, 142, 84, 192, "Help", 8),
        PwlControlDef{},
    };
    RunNumberedDialog(kCleanDialog, defs, kDlgEventMask, CheckDialogProc,
                      reinterpret_cast<PwlAttrValue>(&data));
}

// Steps 3 to 6 of the frame: tables, settings, dialog, statement, memory.
using ObjCmdDialogFn = void (*)(ObjectsCmdRecord*);
using ObjCmdStatementFn = std::string (*)(const ObjectsCmdRecord&);

// The course of each command: find the tables, lay remembered settings over the defaults, show the
// dialog, build the statement, run it, remember. Whatever stops it before the run gives 0 and
// leaves the memory untouched.
Flag16 ObjCmdRunFrame(PwlWindow* window, ObjectsCmdRecord* r, ObjCmdMemory* memory, ObjCmdDialogFn dialog,
                      ObjCmdStatementFn statement, void (*defaults)(ObjectsCmdRecord*, PwlWindow*),
                      void (*restore)(ObjectsCmdRecord*, const ObjCmdMemory&)) {
    if (!window || !ObjectsCmdTables(window, r)) return 0;
    r->answer = 0;
    // Defaults are always set, even when remembered settings follow, since a restore function may
    // copy back only part of the options, as those of hull and enclose do.
    defaults(r, window);
    if (memory->set && ObjectsCmdSameTable(memory->table, r->baseTable)) restore(r, *memory);
    dialog(r);
    if (r->answer != 1) return 0;
    std::string text = statement(*r);
    // Empty means the target table's name cannot stand in statement text; clean's statement is
    // never empty.
    if (text.empty()) return 0;
    Flag16 result = ObjectsCmdRun(text);
    // The settings are kept whatever flag the statement returned, so after a failed run the dialog
    // opens again with the same choices.
    memory->set = true;
    // The owner is stored because ObjectsCmdSameTable looks it up from the base again; the
    // selection's own table would not serve for that comparison.
    memory->table = BaseTableOwner(r->baseTable);
    memory->options = r->options;
    return result;
}

}  // namespace

// ---- the shared frame ----

PwlWindow* ObjectsCmdWindow() {
    // A floating window (the statement window) in front leaves the map the
    // last document window.
    for (PwlWindow* w : {MapUiFrontWindow(), GetLastDocumentWindow()})
        if (w && MapUiWindowKind(w) == kWinKindMap && MapWinFromWindow(w)) return w;
    return nullptr;
}

Flag16 ObjectsCmdTables(PwlWindow* window, ObjectsCmdRecord* record) {
    TableRec* table = nullptr;
    BaseTableRec* base = nullptr;
    // The record is written only after all three tables are found, so a failure leaves it as it
    // came in.
    if (!SelectionGetTables(&table, &base, 1) || !table || !base) return 0;
    TableRec* target = WinEditableTable(MapContentOfWindow(window));
    if (!target) return 0;
    record->selectionTable = table;
    record->baseTable = base;
    record->targetTable = target;
    record->useSelection = 1;
    record->spare = 1;
    return 1;
}

Flag16 ObjectsCmdRun(const std::string& statement) {
    return RunStatementText(statement.c_str(), 0);
}

std::string ObjectsCmdTableName(const TableRec* table) {
    if (!table) return "";
    std::string name = PickerTableAlias(table);
    // A name that is no plain identifier becomes empty, and the hull, enclose and check builders
    // then return an empty statement, which stops the frame.
    return IsValidIdentifier(name.c_str()) ? name : "";
}

void ObjectsCmdChoicesInstall(int on) {
    // Static, so that installing and removing pass the same address and the observer outlives the
    // call that installs it.
    static const TableObserverOps kChoicesObserver = {
        .tableForgetting = [](void*, TableRec* table) { ObjCmdForgetTable(table); }};
    if (on)
        TableObserve(&kChoicesObserver, nullptr);
    else
        TableUnobserve(&kChoicesObserver, nullptr);
}

Flag16 ObjectsCmdSameTable(const TableRec* remembered, BaseTableRec* base) {
    // The null tests keep an empty slot from matching a base without an owner.
    return remembered && base && BaseTableOwner(base) == remembered ? 1 : 0;
}

std::int16_t ObjectsCmdDistanceUnit(PwlWindow* window) {
    MapWinRec* rec = window ? MapWinFromWindow(window) : nullptr;
    // Miles stand in when there is no map or when its stored unit is not a valid one.
    return rec && UnitIsValid(rec->content->distanceUnits.unit) ? rec->content->distanceUnits.unit
                                                                : static_cast<std::int16_t>(kUnitMile);
}

std::int16_t ObjectsCmdAreaUnit(PwlWindow* window) {
    MapWinRec* rec = window ? MapWinFromWindow(window) : nullptr;
    return rec && UnitIsValid(rec->content->areaUnits.unit) ? rec->content->areaUnits.unit
                                                            : static_cast<std::int16_t>(kUnitSquareMile);
}

std::int16_t ObjectsCmdDistanceType(PwlWindow* window) {
    MapWinRec* rec = window ? MapWinFromWindow(window) : nullptr;
    return rec ? static_cast<std::int16_t>(rec->content->distanceType ? 1 : 0) : 0;
}

void DlgFillUnitList(PwlWindow* dialog, int id, int areas, int current) {
    PwlWindow* list = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (!list) return;
    pwl_list_clear(list);
    int chosen = 0, n = 0;
    for (int u = 0; u < kUnitCount; ++u) {
        const bool linear = UnitIsLinear(u) != 0;
        // Area lists take the units that are not linear; distance lists take the linear ones
        // except degrees.
        if (areas ? linear : (!linear || u == kUnitDegree)) continue;
        std::string name = UnitShortNameText(u);
        if (name.empty()) continue;
        pwl_list_insert(list, -1, name.c_str());
        // Rows are counted apart from units because some units are skipped: if unit 0 is left out
        // and unit 1 is the first inserted, unit 1 is row 0. A current unit that is not listed
        // leaves row 0 chosen.
        if (u == current) chosen = n;
        ++n;
    }
    if (n > 0) pwl_list_select(list, chosen, 1);
}

std::int16_t DlgGetListUnit(PwlWindow* dialog, int id, int areas, std::int16_t fallback) {
    PwlWindow* list = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    // A missing list counts as no choice, so both cases end in the fallback.
    const int index = list ? pwl_list_first_selected(list) : -1;
    if (index < 0) return fallback;
    char text[64] = {};
    pwl_list_get_text(list, index, text, sizeof text);
    std::int16_t unit = fallback;
    // A row carries no unit number, only its text, so the short name DlgFillUnitList put there is
    // parsed back into a unit.
    if (!UnitParseShortName(text, &unit)) return fallback;
    const bool linear = UnitIsLinear(unit) != 0;
    // The kind is checked once more after parsing: a name read as a linear unit from an area list
    // gives the fallback instead.
    return (areas ? !linear : linear) ? unit : fallback;
}

// ---- the statements ----

std::string ObjectsHullStatement(const ObjectsCmdRecord& r) {
    std::string target = ObjectsCmdTableName(r.targetTable);
    if (target.empty()) return "";
    std::string text = "Create Object As ConvexHull From Selection Into Table " + target;
    // Grouping by row gives each object its own hull. For a target Roads and flag 0 the text is:
    // Create Object As ConvexHull From Selection Into Table Roads Group by Rowid.
    if (!r.options.selfInt) text += " Group by Rowid";
    return text;
}

std::string ObjectsEncloseStatement(const ObjectsCmdRecord& r) {
    std::string target = ObjectsCmdTableName(r.targetTable);
    if (target.empty()) return "";
    std::string text = "Objects Enclose Into Table " + target;
    if (r.options.selfInt) text += " Region";
    return text;
}

std::string ObjectsCheckStatement(const ObjectsCmdRecord& r) {
    std::string target = ObjectsCmdTableName(r.targetTable);
    if (target.empty()) return "";
    const ObjectsOptions& o = r.options;
    std::string text = "Objects Check From Selection Into Table " + target;
    if (o.selfInt) text += " SelfInt " + ObjCmdSymbolText(o.selfIntSymbol);
    // The clauses come back without their end blanks, so the one between pen and brush is put in
    // here.
    if (o.overlap) text += " Overlap " + ObjCmdPenText(o.overlapPen) + " " + ObjCmdBrushText(o.overlapBrush);
    // No blank is added before or after the gap text, which brings its own at both ends.
    if (o.gap) text += ObjCmdGapText(o) + ObjCmdPenText(o.gapPen) + " " + ObjCmdBrushText(o.gapBrush);
    return text;
}

std::string ObjectsCleanStatement(const ObjectsCmdRecord& r) {
    const ObjectsOptions& o = r.options;
    // Clean names no target table, so it needs no usable name; the frame still requires an
    // editable table to be there. With both boxes off the statement is just this text.
    std::string text = "Objects Clean From Selection";
    if (o.overlap) text += " Overlap";
    if (o.gap) text += ObjCmdGapText(o);
    return text;
}

// ---- the commands ----

Flag16 ObjectsConvexHullCmd(PwlWindow* window) {
    ObjectsCmdRecord r{};
    r.kind = kObjCmdHull;
    std::int16_t point = 0;
    if (!CheckSelectionForCmd1616(&point)) return 0;
    // The flag travels in the record because the frame takes plain function pointers: the lambdas
    // below can capture nothing, and HullDialogProc sees only the record.
    r.options.overlap = point;
    return ObjCmdRunFrame(
        window, &r, &gHullMemory, HullDialog, ObjectsHullStatement,
        [](ObjectsCmdRecord* rec, PwlWindow*) { rec->options.selfInt = 1; },
        [](ObjectsCmdRecord* rec, const ObjCmdMemory& m) {
            // With a point selected the remembered choice is not used, and the default of 1
            // stands. The point flag itself is never restored, as it describes the present
            // selection.
            if (!rec->options.overlap) rec->options.selfInt = m.options.selfInt;
        });
}

Flag16 ObjectsEncloseCmd(PwlWindow* window) {
    ObjectsCmdRecord r{};
    r.kind = kObjCmdEnclose;
    if (!CheckSelectionForCmd1617()) return 0;
    return ObjCmdRunFrame(
        window, &r, &gEncloseMemory, EncloseDialog, ObjectsEncloseStatement,
        [](ObjectsCmdRecord* rec, PwlWindow*) { rec->options.selfInt = 0; },
        [](ObjectsCmdRecord* rec, const ObjCmdMemory& m) { rec->options.selfInt = m.options.selfInt; });
}

Flag16 ObjectsCheckCmd(PwlWindow* window) {
    ObjectsCmdRecord r{};
    r.kind = kObjCmdCheck;
    if (!CheckSelectionForCmd1618()) return 0;
    return ObjCmdRunFrame(
        window, &r, &gCheckMemory, CheckDialog, ObjectsCheckStatement,
        [](ObjectsCmdRecord* rec, PwlWindow* w) {
            // This call fills the options anew, so the self-intersection setting must come after
            // it.
            ObjCmdCheckDefaults(&rec->options, w);
            rec->options.selfInt = 1;
        },
        [](ObjectsCmdRecord* rec, const ObjCmdMemory& m) { rec->options = m.options; });
}

Flag16 ObjectsCleanCmd(PwlWindow* window) {
    ObjectsCmdRecord r{};
    // Clean runs under check's kind, and its selection passes the same test as check's.
    r.kind = kObjCmdCheck;
    if (!CheckSelectionForCmd1618()) return 0;
    return ObjCmdRunFrame(
        window, &r, &gCleanMemory, CleanDialog, ObjectsCleanStatement,
        [](ObjectsCmdRecord* rec, PwlWindow* w) {
            ObjCmdCheckDefaults(&rec->options, w);
            rec->options.selfInt = 1;
        },
        [](ObjectsCmdRecord* rec, const ObjCmdMemory& m) { rec->options = m.options; });
}
