// The commands of the object operations: each checks the selection, runs its
// settings pages (which may go back and forth), then the data aggregation
// page when the target has columns, and runs the statement the builder made.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/exprdlg.h"
#include "commands/objcmds.h"
#include "commands/objop.h"
#include "commands/pickers.h"
#include "commands/tablefacts.h"
#include "coordsys/coordsys.h"
#include "coordsys/sessioncs.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "frame/notify.h"
#include "geometry/idset.h"
#include "kestrel/objectschecks.h"
#include "mapwin/maprec.h"
#include "objects/objengine.h"
#include "objects/objops.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/edittarget.h"
#include "tables/predicates.h"
#include "tables/rowedit.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"

namespace {

// Each page number is passed both to RunNumberedDialog and, from the Help button, to
// ShowHelpTopic, so a dialog and its help topic share one number. The two kAgg values go to
// ObjOpRunAggregation instead: buffer, Voronoi, offset and both combines pass kAggFewColumns,
// while the target operations, disaggregate and split at node pass kAggManyColumns.
constexpr int kBufferDialog = 1910, kAggFewColumns = 6280, kAggManyColumns = 6240;
constexpr int kOpTablesBuffer = 6260, kOpTablesVoronoi = 6265, kOffsetDialog = 6275;
constexpr int kCombineTablesDialog = 6300, kDisaggregateDialog = 6270, kCutterDialog = 6250;

// A null table gives a null base, so callers can compare or look up a source or target that has
// not been chosen yet.
BaseTableRec* OpBase(TableRec* t) {
    return t ? TableObjectBase(t) : nullptr;
}

// Points into the base table's own record, so the caller must not free it. Null means there is no
// table or no base, and callers then skip the distance type check.
const CoordSysRec* OpCoordSys(TableRec* t) {
    BaseTableRec* b = OpBase(t);
    return b ? &b->mapPart.coordsys : nullptr;
}

// Runs the statement of a finished record; 0 otherwise.
Flag16 OpRunStatement(ObjOpRecord* r) {
    // A record left at cancel or move, or one whose statement came out empty, runs nothing. That
    // lets the commands call this straight after the data page without testing for cancel
    // themselves.
    if (r->state != kOpStateDone || r->statement.empty()) return 0;
    return ObjectsCmdRun(r->statement);
}

// A control id the page does not have is passed over silently.
void OpEnable(PwlWindow* w, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_win_enable(c, on ? 1 : 0);
}

void OpCheck(PwlWindow* w, int id, bool on) {
    if (PwlWindow* c = pwl_ctl_get(w, id)) pwl_ctl_set_checked(c, on ? 1 : 0);
}

// The editing target's rows counted.
std::int32_t OpTargetRows() {
    IdSet rows = nullptr;
    std::int32_t n = 0;
    // The chain stops at the first step that fails and leaves the count at 0, so no target, a
    // failed allocation and an empty target all look alike to the caller.
    if (ObjectsTargetTable() && IdSetCreate(&rows) && ObjectsTargetRows(&rows)) n = IdSetCount(&rows);
    // The set may have been created even though filling it failed, so it is freed on its own test
    // and not inside the success branch.
    if (rows) FreeHandle(&rows);
    return n;
}

// ---- The tables page of the Table menu's buffer and Voronoi (6260, 6265) ----

struct OpTablesPage {
    // Shared by the buffer and Voronoi commands. The number picks the title, dialog and help
    // topic, and the filter decides which tables the source list offers. The page lives in the
    // command's frame, not the dialog's, so the chosen names survive when the user comes back from
    // a later page.
    ObjOpRecord* r;
    int number;
    TableFilter sources;
    std::string source, target;  // the earlier choices
};

// Results travel through the record: Next stores the tables and sets the move state, Cancel sets
// the cancel state, and the caller reads the state once the dialog has closed.
std::int32_t OpTablesProc(PwlWindow* w, PwlEvent* e) {
    auto* p = reinterpret_cast<OpTablesPage*>(pwl_win_get_data(w));
    if (!p) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        DlgFillTableList(w, 4, p->sources, 0);
        DlgFillTableList(w, 5, TblIsEditableWithObjects, 0);
        // The lists have to be filled before the earlier choices can be selected in them by their
        // text. On the first showing both strings are empty and the lists keep their own starting
        // choice.
        if (!p->source.empty()) DlgSelectListText(w, 4, p->source.c_str());
        if (!p->target.empty()) DlgSelectListText(w, 5, p->target.c_str());
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 6: {
            Flag16 selection = 0;
            TableRec* source = DlgGetListTable(w, 4, &selection);
            TableRec* target = DlgGetListTable(w, 5, nullptr);
            // Without both tables the page simply stays open, and nothing has been written to the
            // record yet.
            if (!source || !target) return 1;
            p->source = DlgListChosenText(w, 4);
            p->target = DlgListChosenText(w, 5);
            p->r->sourceTable = source;
            p->r->useSelection = selection;
            p->r->targetTable = target;
            p->r->state = kOpStateMove;
            pwl_win_destroy(w);
            return 1;
        }
        case 2:
            p->r->state = kOpStateCancel;
            pwl_win_destroy(w);
            return 1;
        case 7:
            ShowHelpTopic(1, p->number);
            return 1;
        default:
            return 1;
    }
}

void OpTablesDialog(OpTablesPage* page) {
    // Cancel is set before the dialog runs, so closing it in a way that sets no state counts as a
    // cancel and not as the leftover state of an earlier pass.
    page->r->state = kOpStateCancel;
    std::string title = LoadResString(page->number == kOpTablesBuffer ? kStrOpBufferTablesTitle
                                                                      : kStrOpVoronoiTablesTitle),
                from = LoadResString(kStrOpSourceTable), into = LoadResString(kStrOpTargetTable),
                next = LoadResString(kStrDxfNextButton), cancel = LoadResString(kStrCancel);
    // The captions are held in local strings so that their c_str pointers stay valid while the
    // dialog runs. An empty PwlControlDef ends the list, and the last number of each caption, list
    // or button entry is the control id that OpTablesProc handles.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 110, 270, title.c_str(), 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 80, from.c_str(), 8),
        DialogDef(kPwlCtlListButton, 8, 84, 80, 250, nullptr, 4),
        DialogDef(kPwlCtlText, 30, 8, 40, 80, into.c_str(), 9),
        DialogDef(kPwlCtlListButton, 28, 84, 100, 250, nullptr, 5),
        DialogDef(kPwlCtlPushButton, 52, 30, 66, 90, next.c_str(), 6, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 52, 96, 66, 156, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 52, 162, 66, 222, "Help", 7),
        PwlControlDef{},
    };
    RunNumberedDialog(page->number, defs, kDlgEventMask, OpTablesProc, reinterpret_cast<PwlAttrValue>(page));
}

// The source and target of a Table menu's page as the data page needs them.
void OpTablesForData(ObjOpRecord* r) {
    // Here the data page works from the source table; TableCombineByColumnCmd sets the target
    // table instead. The comparison of the two bases comes before the column count is taken for
    // the record.
    r->dataTable = r->sourceTable;
    ObjOpCompareTables(r, OpBase(r->sourceTable), OpBase(r->targetTable));
    r->columnCount = ObjOpColumnCount(r);
}

// ---- Buffer (dialog 1910) ----

struct BufferMemory {
    // False until a buffer command has stored its settings; BufferInitSettings ignores the other
    // fields until then.
    bool set = false;
    // The owner of the base table the settings were used with. They are offered again only when
    // ObjectsCmdSameTable matches it with the new source.
    TableRec* source = nullptr;
    double distance = 1.0;
    std::int32_t smoothness = 12, smoothMin = 3, smoothMax = 100;
    // Flags held as 0 or 1. A type of 0 is the spherical radio button and 1 the cartesian one.
    std::int16_t oneForAll = 1, useExpression = 0, unit = 0, type = 0;
    std::int32_t distanceColumn = 0;
};
BufferMemory gBufferMemory;

// Fills the record before the settings page is first shown, either from the last buffer on the
// same source or from defaults. A null window means the command came from the Table menu.
void BufferInitSettings(ObjOpRecord* r, PwlWindow* window) {
    std::int32_t low = 3, high = 100, byDefault = 12;
    // The smoothness limits are asked for on each run, even when remembered settings follow,
    // because BufferTake checks the typed number against them. The values 3, 100 and 12 are the
    // starting values handed to the call.
    BufferResolutionRange(0, &low, &high, &byDefault);
    r->smoothMin = low;
    r->smoothMax = high;
    r->smoothness = byDefault;
    BaseTableRec* source = OpBase(r->sourceTable);
    if (gBufferMemory.set && ObjectsCmdSameTable(gBufferMemory.source, source)) {
        r->distance = gBufferMemory.distance;
        r->smoothness = gBufferMemory.smoothness;
        r->oneForAll = gBufferMemory.oneForAll;
        r->useExpression = gBufferMemory.useExpression;
        r->distanceColumn = gBufferMemory.distanceColumn;
        r->distanceUnit = gBufferMemory.unit;
        r->distanceType = gBufferMemory.type;
        // The remembered distance type has not been checked against the target's coordinate system
        // here. BufferProc does that when the page is created.
        return;
    }
    r->distance = 1.0;
    r->oneForAll = 1;
    r->bufferFlag = 1;
    r->distanceColumn = 0;
    // With a map window the unit and distance type follow that window. Without one the unit comes
    // from the session and the type starts as spherical.
    if (window) {
        r->distanceUnit = ObjectsCmdDistanceUnit(window);
        r->distanceType = ObjectsCmdDistanceType(window);
    } else {
        r->distanceType = 0;
        r->distanceUnit = GetCurrentUnits(1);
    }
    // The distance type is passed by address so the check can change it to one the target's
    // coordinate system permits. The two allowed flags are dropped here; BufferProc asks again and
    // stores them for BufferRefresh.
    if (const CoordSysRec* cs = OpCoordSys(r->targetTable)) {
        Flag16 spherical = 1, cartesian = 1;
        DistanceTypeCheck(&r->distanceType, cs, &spherical, &cartesian, 1);
    }
}

// Called on the way out of ObjectsBufferCmd once the settings were initialised, after a cancel
// too. It copies what the record holds at that moment, including radio choices made before the
// cancel.
void BufferRemember(const ObjOpRecord* r) {
    BaseTableRec* source = OpBase(r->sourceTable);
    gBufferMemory.set = source != nullptr;
    gBufferMemory.source = source ? BaseTableOwner(source) : nullptr;
    gBufferMemory.distance = r->distance;
    gBufferMemory.smoothness = r->smoothness;
    gBufferMemory.smoothMin = r->smoothMin;
    gBufferMemory.smoothMax = r->smoothMax;
    gBufferMemory.oneForAll = r->oneForAll;
    gBufferMemory.useExpression = r->useExpression;
    gBufferMemory.distanceColumn = r->distanceColumn;
    gBufferMemory.unit = r->distanceUnit;
    gBufferMemory.type = r->distanceType;
}

struct BufferPage {
    ObjOpRecord* r;
    // True when a map window supplied the tables. There is then no tables page to return to, so
    // the Back button is hidden.
    bool fromWindow;
    // Set when the choice between one buffer per row and one for all changes, and not reset for
    // the rest of the command. Switching away and back again therefore still counts as a change.
    bool groupingChanged = false;
};

// Brings the radio buttons and enabled states in line with the record. The window procedure
// changes the record first and then calls this, so the record, not the controls, decides what is
// shown.
void BufferRefresh(PwlWindow* w, BufferPage* p) {
    ObjOpRecord* r = p->r;
    DlgCheckRadio(w, r->useExpression ? 9 : 8, 8, 9);
    // The fixed distance can be typed only while it is in use. BufferTake follows the same flag
    // and reads either this field or the column list.
    OpEnable(w, 4, !r->useExpression);
    DlgCheckRadio(w, r->oneForAll ? 11 : 10, 10, 11);
    DlgCheckRadio(w, r->distanceType ? 16 : 15, 15, 16);
    OpEnable(w, 15, r->sphericalAllowed != 0);
    OpEnable(w, 16, r->cartesianAllowed != 0);
}

// Numbers as they stand (the Back button) or validated (OK); false keeps the page.
bool BufferTake(PwlWindow* w, BufferPage* p, bool validate) {
    ObjOpRecord* r = p->r;
    if (!r->useExpression) {
        double d = r->distance;
        if (validate) {
            // The number is read into a local copy, so a rejected entry leaves the record's
            // distance as it was.
            if (!DlgGetDoubleInRange(w, 4, &d, -2147483648.0, 2147483647.0)) return false;
        } else {
            DlgGetDouble(w, 4, &d);
        }
        r->distance = d;
    } else {
        TableRec* tables[1] = {r->sourceTable};
        char text[257] = {};
        // The list may hold a plain column or an expression. When no column name comes back, the
        // text shown in the list is taken as the expression, cut to fit the 257 byte buffer with
        // its ending zero.
        if (!DlgGetChosenColumn(w, 7, -1, tables, 1, text, sizeof text))
            StrCopyBounded(text, DlgListChosenText(w, 7).c_str(), sizeof text);
        r->expression = text;
        r->distanceColumn = DlgListChosenIndex(w, 7);
    }
    double smooth = r->smoothness;
    if (validate) {
        // The whole number test comes before the range test so each mistake gets its own message.
        // With limits of 3 and 100, an entry of 12.5 fails here because its floor is 12, while 120
        // passes here and is turned down by the range check below.
        if (!DlgGetDouble(w, 6, &smooth) || smooth != std::floor(smooth)) {
            const std::string low = std::to_string(r->smoothMin), high = std::to_string(r->smoothMax);
            ShowWarningBox(
                MessageFill(LoadResString(kMsgBufferSmoothWhole), {low.c_str(), high.c_str()}).c_str());
            return false;
        }
        if (!DlgGetDoubleInRange(w, 6, &smooth, r->smoothMin, r->smoothMax)) return false;
    } else {
        DlgGetDouble(w, 6, &smooth);
    }
    // After OK the value is whole, so the cast changes nothing. On the way back it is not checked,
    // and the cast drops the fraction: 12.7 is kept as 12.
    r->smoothness = static_cast<std::int32_t>(smooth);
    r->distanceUnit = DlgGetListUnit(w, 5, 0, r->distanceUnit);
    return true;
}

// Radio buttons write to the record at once, while the typed numbers, unit and column reach it
// only through BufferTake. On this page the done state means go on and the move state means go
// back to the tables.
std::int32_t BufferProc(PwlWindow* w, PwlEvent* e) {
    auto* p = reinterpret_cast<BufferPage*>(pwl_win_get_data(w));
    if (!p) return 1;
    ObjOpRecord* r = p->r;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        DlgSetDouble(w, 4, r->distance);
        DlgFillUnitList(w, 5, 0, r->distanceUnit);
        DlgSetInt(w, 6, r->smoothness);
        // The column list is built from the source table, since the distance is read from the rows
        // being buffered. An earlier expression is selected again after the fill, which matters
        // when the user returns from the data page.
        TableRec* tables[1] = {r->sourceTable};
        DlgFillColumnListByType(w, 7, tables, 1, 1, kPickExpression);
        if (r->useExpression && !r->expression.empty()) DlgSelectListText(w, 7, r->expression.c_str());
        DlgShowControl(w, 12, p->fromWindow ? 0 : 1);
        // The button reads Next when the target has columns, since the data page will follow, and
        // OK when the statement will run at once.
        if (PwlWindow* ok = pwl_ctl_get(w, 1))
            pwl_win_set_title(ok, ObjOpColumnCount(r) > 0 ? LoadResString(kStrDxfNextButton) : "OK");
        if (const CoordSysRec* cs = OpCoordSys(r->targetTable)) {
            Flag16 spherical = 1, cartesian = 1;
            // Checked again although BufferInitSettings may have done so, because remembered
            // settings skip that check and the user may have gone back and picked another target.
            DistanceTypeCheck(&r->distanceType, cs, &spherical, &cartesian, 1);
            r->sphericalAllowed = spherical;
            r->cartesianAllowed = cartesian;
        }
        BufferRefresh(w, p);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 7: {
            // Using the column list also switches to the column choice, without a separate click
            // on its radio button.
            r->useExpression = 1;
            char text[257] = {};
            // The expression dialog works on this local copy. The record's expression is not
            // updated here; BufferTake reads it from the list when the page is left.
            StrCopyBounded(text, r->expression.c_str(), sizeof text);
            TableRec* tables[1] = {r->sourceTable};
            DlgExpressionRequest request{tables, 1, text, sizeof text, 1};
            DlgComboExpressionChoice(w, 7, &request);
            break;
        }
        case 8:
            r->useExpression = 0;
            break;
        case 9:
            r->useExpression = 1;
            break;
        case 10:
        case 11: {
            const std::int16_t all = e->control.id == 11 ? 1 : 0;
            // Compared before the new value is stored. Clicking the button that is already on
            // changes nothing and so keeps the remembered aggregation rules.
            if (all != r->oneForAll) p->groupingChanged = true;
            r->oneForAll = all;
            break;
        }
        case 15:
        case 16:
            r->distanceType = e->control.id == 16 ? 1 : 0;
            break;
        case 1:
            // If a value is rejected the page stays open and the state remains cancel, as
            // BufferDialog set it.
            if (BufferTake(w, p, true)) {
                r->state = kOpStateDone;
                pwl_win_destroy(w);
            }
            return 1;
        case 2:
            r->state = kOpStateCancel;
            pwl_win_destroy(w);
            return 1;
        case 12:
            // The result can be ignored because BufferTake returns false only when it validates.
            // Half-finished numbers are thus carried along and do not stop the user from going
            // back.
            BufferTake(w, p, false);
            r->state = kOpStateMove;
            pwl_win_destroy(w);
            return 1;
        case 13:
            ShowHelpTopic(1, kBufferDialog);
            return 1;
        default:
            return 1;
    }
    // The refresh touches the page's controls, so it runs only if the window still exists after
    // the work done in the case above.
    if (pwl_win_is_valid(w)) BufferRefresh(w, p);
    return 1;
}

void BufferDialog(BufferPage* page) {
    page->r->state = kOpStateCancel;
    std::string title = LoadResString(kStrBufferTitle), radius = LoadResString(kStrBufferRadius),
                fixed = LoadResString(kStrBufferFixed), column = LoadResString(kStrBufferFromColumn),
                smooth = LoadResString(kStrBufferSmoothness), perRow = LoadResString(kStrBufferPerRow),
                forAll = LoadResString(kStrBufferForAll), spherical = LoadResString(kStrWordSpherical),
                cartesian = LoadResString(kStrWordCartesian), back = LoadResString(kStrAggBackButton),
                cancel = LoadResString(kStrCancel);
    // The ids tie these entries to BufferProc and BufferRefresh. Each pair of radio buttons is
    // listed together, its second button carrying the group end flag, so that the three choices
    // stay separate.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 176, 300, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 120, radius.c_str(), 17),
        DialogDef(kPwlCtlRadio, 22, 8, 34, 80, fixed.c_str(), 8),
        DialogDef(kPwlCtlRadio, 38, 8, 50, 80, column.c_str(), 9, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlEdit, 22, 84, 34, 150, "", 4),
        DialogDef(kPwlCtlListButton, 22, 156, 92, 220, nullptr, 5),
        DialogDef(kPwlCtlListButton, 38, 84, 108, 220, nullptr, 7),
        DialogDef(kPwlCtlText, 58, 8, 68, 80, smooth.c_str(), 18),
        DialogDef(kPwlCtlEdit, 56, 84, 68, 130, "", 6),
        DialogDef(kPwlCtlRadio, 76, 8, 88, 150, perRow.c_str(), 10),
        DialogDef(kPwlCtlRadio, 90, 8, 102, 150, forAll.c_str(), 11, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlRadio, 76, 160, 88, 280, spherical.c_str(), 15),
        DialogDef(kPwlCtlRadio, 90, 160, 102, 280, cartesian.c_str(), 16, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 116, 10, 130, 64, back.c_str(), 12),
        DialogDef(kPwlCtlPushButton, 116, 70, 130, 124, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 116, 130, 130, 184, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 116, 190, 130, 244, "Help", 13),
        PwlControlDef{},
    };
    RunNumberedDialog(kBufferDialog, defs, kDlgEventMask, BufferProc, reinterpret_cast<PwlAttrValue>(page));
}

// ---- Offset (dialog 6275) ----

struct OffsetMemory {
    // Settings of the last offset, reused by OffsetInitSettings when the next one starts from the
    // same source table.
    bool set = false;
    TableRec* source = nullptr;
    double angle = 0, distance = 1.0;
    std::int16_t unit = 0, intoTable = 1, cartesian = 0;
};
OffsetMemory gOffsetMemory;

// The window data is the record itself, with no page structure around it. On this page the move
// state means go on to the data page and the done state means run at once, unlike the buffer page,
// where move means back.
std::int32_t OffsetProc(PwlWindow* w, PwlEvent* e) {
    auto* r = reinterpret_cast<ObjOpRecord*>(pwl_win_get_data(w));
    if (!r) return 1;
    // Moving the objects in place is offered only when source and target share one base table.
    // With different tables the result has to go into the target.
    const bool sameTable = OpBase(r->sourceTable) == OpBase(r->targetTable);
    auto refresh = [&]() {
        DlgCheckRadio(w, r->offsetIntoTable ? 7 : 8, 7, 8);
        OpEnable(w, 8, sameTable);
        DlgCheckRadio(w, r->cartesian ? 10 : 9, 9, 10);
        OpEnable(w, 9, r->sphericalAllowed != 0);
        OpEnable(w, 10, r->cartesianAllowed != 0);
        // Columns matter only when new objects are put into the table. This is the same test that
        // OK uses to choose the next state, so the button's title and its effect must be changed
        // together.
        const bool next = r->offsetIntoTable && ObjOpColumnCount(r) > 0;
        if (PwlWindow* ok = pwl_ctl_get(w, 1))
            pwl_win_set_title(ok, next ? LoadResString(kStrDxfNextButton) : "OK");
    };
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        DlgSetDouble(w, 4, r->angle);
        DlgSetDouble(w, 5, r->offsetDistance);
        DlgFillUnitList(w, 6, 0, r->offsetUnit);
        // Done before the first refresh, so the page never opens with the disabled move button
        // checked.
        if (!sameTable) r->offsetIntoTable = 1;
        refresh();
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 7:
        case 8:
            // The conditional covers the whole test: button 7 gives 1, and button 8 gives 0 only
            // when both tables are the same. With different tables even button 8 gives 1.
            r->offsetIntoTable = e->control.id == 7 || !sameTable ? 1 : 0;
            break;
        case 9:
        case 10:
            r->cartesian = e->control.id == 10 ? 1 : 0;
            break;
        case 1: {
            // Both numbers are checked in locals before either is stored, so a bad distance does
            // not leave a new angle in the record. The distance cannot be negative; the angle,
            // from -360 to 360, gives the direction.
            double angle = 0, distance = 0;
            if (!DlgGetDoubleInRange(w, 4, &angle, -360, 360)) return 1;
            if (!DlgGetDoubleInRange(w, 5, &distance, 0, 2147483647.0)) return 1;
            r->angle = angle;
            r->offsetDistance = distance;
            r->offsetUnit = DlgGetListUnit(w, 6, 0, r->offsetUnit);
            // The data page is skipped when the objects are moved in place or there are no columns
            // to fill.
            r->state = r->offsetIntoTable && ObjOpColumnCount(r) > 0 ? kOpStateMove : kOpStateDone;
            pwl_win_destroy(w);
            return 1;
        }
        case 2:
            r->state = kOpStateCancel;
            pwl_win_destroy(w);
            return 1;
        case 11:
            ShowHelpTopic(1, kOffsetDialog);
            return 1;
        default:
            return 1;
    }
    if (pwl_win_is_valid(w)) refresh();
    return 1;
}

void OffsetDialog(ObjOpRecord* r) {
    r->state = kOpStateCancel;
    std::string title = LoadResString(kStrOffsetTitle), angle = LoadResString(kStrOffsetAngle),
                distance = LoadResString(kStrOffsetDistance), into = LoadResString(kStrOffsetIntoTable),
                move = LoadResString(kStrOffsetMove), spherical = LoadResString(kStrWordSpherical),
                cartesian = LoadResString(kStrWordCartesian), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 150, 280, title.c_str(), 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 80, angle.c_str(), 12),
        DialogDef(kPwlCtlEdit, 8, 84, 20, 150, "", 4),
        DialogDef(kPwlCtlText, 28, 8, 38, 80, distance.c_str(), 13),
        DialogDef(kPwlCtlEdit, 26, 84, 38, 150, "", 5),
        DialogDef(kPwlCtlListButton, 26, 156, 96, 220, nullptr, 6),
        DialogDef(kPwlCtlRadio, 46, 8, 58, 130, into.c_str(), 7),
        DialogDef(kPwlCtlRadio, 60, 8, 72, 130, move.c_str(), 8, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlRadio, 46, 140, 58, 260, spherical.c_str(), 9),
        DialogDef(kPwlCtlRadio, 60, 140, 72, 260, cartesian.c_str(), 10, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 90, 20, 104, 80, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 90, 86, 104, 146, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 90, 152, 104, 212, "Help", 11),
        PwlControlDef{},
    };
    RunNumberedDialog(kOffsetDialog, defs, kDlgEventMask, OffsetProc, reinterpret_cast<PwlAttrValue>(r));
}

// Loads the remembered or default settings and then corrects them for the current tables. The
// command has already made sure that the window is not null.
void OffsetInitSettings(ObjOpRecord* r, PwlWindow* window) {
    BaseTableRec* source = OpBase(r->sourceTable);
    const bool same = source == OpBase(r->targetTable);
    if (gOffsetMemory.set && ObjectsCmdSameTable(gOffsetMemory.source, source)) {
        r->angle = gOffsetMemory.angle;
        r->offsetDistance = gOffsetMemory.distance;
        r->offsetUnit = gOffsetMemory.unit;
        r->offsetIntoTable = gOffsetMemory.intoTable;
        r->cartesian = gOffsetMemory.cartesian;
    } else {
        r->angle = 0;
        r->offsetDistance = 1.0;
        r->offsetUnit = ObjectsCmdDistanceUnit(window);
        r->offsetIntoTable = same ? 0 : 1;
        r->cartesian = ObjectsCmdDistanceType(window);
    }
    // The remembered choice may be to move in place, made when source and target were the same
    // table. It is overruled here when they now differ.
    if (!same) r->offsetIntoTable = 1;
    if (const CoordSysRec* cs = OpCoordSys(r->sourceTable)) {
        // The check works on a local copy, and whatever it leaves is stored as 0 or 1. The
        // coordinate system is that of the source, whereas the buffer uses the target's.
        std::int16_t type = r->cartesian;
        Flag16 spherical = 1, cartesian = 1;
        DistanceTypeCheck(&type, cs, &spherical, &cartesian, 1);
        r->cartesian = type ? 1 : 0;
        r->sphericalAllowed = spherical;
        r->cartesianAllowed = cartesian;
    }
}

// ---- Combine by column (dialog 6300) ----

struct CombineTablesPage {
    ObjOpRecord* r;
    // The chosen names, kept so that the lists show them again when the user returns from the data
    // page.
    std::string source, target;
};

// Reads the source from list 4, so that list must be filled and its choice made first. The group
// column is a position in this list, and a negative value leaves the column unselected here.
void CombineFillColumns(PwlWindow* w, CombineTablesPage* p) {
    TableRec* source = DlgGetListTable(w, 4, nullptr);
    TableRec* tables[1] = {source};
    DlgFillColumnList(w, 5, tables, 1, nullptr, 0);
    if (p->r->groupColumn >= 0) DlgListChoose(w, 5, p->r->groupColumn);
}

std::int32_t CombineTablesProc(PwlWindow* w, PwlEvent* e) {
    auto* p = reinterpret_cast<CombineTablesPage*>(pwl_win_get_data(w));
    if (!p) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        DlgFillTableList(w, 4, TblCanEditObjectsBase, 0);
        if (!p->source.empty()) DlgSelectListText(w, 4, p->source.c_str());
        DlgFillTableList(w, 6, TblIsEditableWithObjects, 0);
        if (!p->target.empty()) DlgSelectListText(w, 6, p->target.c_str());
        CombineFillColumns(w, p);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 4:
            // A position in the old table's column list says nothing about the new one, so the
            // choice is dropped before the list is filled again. Position 0 is a valid column,
            // which is why -1 stands for none.
            p->r->groupColumn = -1;
            CombineFillColumns(w, p);
            return 1;
        case 5:
            p->r->groupColumn = DlgListChosenIndex(w, 5);
            return 1;
        case 7: {
            Flag16 selection = 0;
            TableRec* source = DlgGetListTable(w, 4, &selection);
            TableRec* target = DlgGetListTable(w, 6, nullptr);
            const int column = DlgListChosenIndex(w, 5);
            // All three choices are needed. If one is missing the page stays open and the record
            // keeps its earlier tables.
            if (!source || !target || column < 0) return 1;
            p->source = DlgListChosenText(w, 4);
            p->target = DlgListChosenText(w, 6);
            p->r->sourceTable = source;
            p->r->useSelection = selection;
            p->r->targetTable = target;
            p->r->groupColumn = column;
            // Move means go on to the data page here, as it does on the tables page of the buffer
            // and Voronoi commands.
            p->r->state = kOpStateMove;
            pwl_win_destroy(w);
            return 1;
        }
        case 2:
            p->r->state = kOpStateCancel;
            pwl_win_destroy(w);
            return 1;
        case 8:
            ShowHelpTopic(1, kCombineTablesDialog);
            return 1;
        default:
            return 1;
    }
}

void CombineTablesDialog(CombineTablesPage* page) {
    page->r->state = kOpStateCancel;
    std::string title = LoadResString(kStrCombineColumnTitle), from = LoadResString(kStrOpSourceTable),
                by = LoadResString(kStrCombineGroupBy), into = LoadResString(kStrOpTargetTable),
                next = LoadResString(kStrDxfNextButton), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 128, 270, title.c_str(), 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 80, from.c_str(), 9),
        DialogDef(kPwlCtlListButton, 8, 84, 80, 250, nullptr, 4),
        DialogDef(kPwlCtlText, 28, 8, 38, 80, by.c_str(), 10),
        DialogDef(kPwlCtlListButton, 26, 84, 98, 250, nullptr, 5),
        DialogDef(kPwlCtlText, 46, 8, 56, 80, into.c_str(), 11),
        DialogDef(kPwlCtlListButton, 44, 84, 116, 250, nullptr, 6),
        DialogDef(kPwlCtlPushButton, 68, 30, 82, 90, next.c_str(), 7, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 68, 96, 82, 156, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 68, 162, 82, 222, "Help", 8),
        PwlControlDef{},
    };
    RunNumberedDialog(kCombineTablesDialog, defs, kDlgEventMask, CombineTablesProc,
                      reinterpret_cast<PwlAttrValue>(page));
}

// ---- Disaggregate (dialog 6270) ----

struct DisaggregateMemory {
    // Settings of the last confirmed disaggregation. ObjOpDisaggregateForget clears them for a
    // given table.
    bool set = false;
    TableRec* table = nullptr;
    std::int16_t collection = 0, all = 0;
};
DisaggregateMemory gDisaggregateMemory;

struct DisaggregatePage {
    ObjOpRecord* r;
    // This page reports through a flag of its own and leaves the record's state alone. Closing the
    // dialog without OK leaves it false.
    bool confirmed = false;
};

std::int32_t DisaggregateProc(PwlWindow* w, PwlEvent* e) {
    auto* p = reinterpret_cast<DisaggregatePage*>(pwl_win_get_data(w));
    if (!p) return 1;
    ObjOpRecord* r = p->r;
    auto refresh = [&]() {
        DlgCheckRadio(w, r->collection ? 5 : 4, 4, 5);
        OpEnable(w, 6, !r->collection);
        // The box shows the opposite of the stored flag: ticked means that all is 0. A click
        // therefore flips the flag, and the refresh draws the box from it.
        OpCheck(w, 6, !r->all);
    };
    if (e->kind == kPwlEvCreate) {
        DlgCenter(w);
        refresh();
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 4:
        case 5:
            r->collection = e->control.id == 5 ? 1 : 0;
            break;
        case 6:
            r->all = r->all ? 0 : 1;
            break;
        case 1:
            p->confirmed = true;
            pwl_win_destroy(w);
            return 1;
        case 2:
            pwl_win_destroy(w);
            return 1;
        case 7:
            ShowHelpTopic(1, kDisaggregateDialog);
            return 1;
        default:
            return 1;
    }
    if (pwl_win_is_valid(w)) refresh();
    return 1;
}

// The choices are written to the record as they are clicked, even if the user then cancels. The
// command acts on them and remembers them only when this returns true.
bool DisaggregateDialog(ObjOpRecord* r) {
    DisaggregatePage page{r};
    std::string title = LoadResString(kStrDisaggregateTitle), all = LoadResString(kStrDisaggregateAll),
                collections = LoadResString(kStrDisaggregateCollections),
                holes = LoadResString(kStrDisaggregateKeepHoles), cancel = LoadResString(kStrCancel);
    // The check box is drawn between the two radio buttons, at 22 against their 8 and 38, but is
    // listed after them so that the radio pair stays unbroken up to its group end flag.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 116, 260, title.c_str(), 0),
        DialogDef(kPwlCtlRadio, 8, 8, 20, 240, all.c_str(), 4),
        DialogDef(kPwlCtlRadio, 38, 8, 50, 240, collections.c_str(), 5, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlCheckBox, 22, 20, 34, 240, holes.c_str(), 6),
        DialogDef(kPwlCtlPushButton, 58, 20, 72, 80, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 58, 86, 72, 146, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 58, 152, 72, 212, "Help", 7),
        PwlControlDef{},
    };
    RunNumberedDialog(kDisaggregateDialog, defs, kDlgEventMask, DisaggregateProc,
                      reinterpret_cast<PwlAttrValue>(&page));
    return page.confirmed;
}

// ---- Split by cutter's question (dialog 6250) ----

std::int32_t CutterConfirmProc(PwlWindow* w, PwlEvent* e) {
    // The window data is the address of the flag in CutterConfirmDialog's frame. Only button 1
    // sets it, so any other way out counts as no.
    auto* yes = reinterpret_cast<bool*>(pwl_win_get_data(w));
    if (!yes || e->kind != kPwlEvControl) {
        if (e->kind == kPwlEvCreate) DlgCenter(w);
        return 1;
    }
    switch (e->control.id) {
        case 1:
            *yes = true;
            pwl_win_destroy(w);
            break;
        case 2:
            pwl_win_destroy(w);
            break;
        case 4:
            ShowHelpTopic(1, kCutterDialog);
            break;
        default:
            break;
    }
    return 1;
}

bool CutterConfirmDialog() {
    bool yes = false;
    std::string title = LoadResString(kStrCutterTitle), question = LoadResString(kStrCutterQuestion),
                y = LoadResString(kStrCutterYes), n = LoadResString(kStrCutterNo);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 90, 260, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 8, 30, 210, question.c_str(), 5),
        DialogDef(kPwlCtlPushButton, 34, 20, 48, 80, y.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 34, 86, 48, 146, n.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 34, 152, 48, 212, "Help", 4),
        PwlControlDef{},
    };
    RunNumberedDialog(kCutterDialog, defs, kDlgEventMask, CutterConfirmProc,
                      reinterpret_cast<PwlAttrValue>(&yes));
    return yes;
}

// The data page of an operation against the target, or the statement at once.
Flag16 TargetOpFinishRun(ObjOpRecord* r) {
    // Shared by the plain target operations and the cutter split. Neither has a settings page to
    // return to, so the move state is not looped on here; OpRunStatement runs a statement only for
    // a finished record.
    ObjOpRunAggregation(r, kAggManyColumns);
    Flag16 result = OpRunStatement(r);
    ObjOpFinish(r);
    return result;
}

}  // namespace

void ObjOpDisaggregateForget(TableRec* table) {
    // The pointers are compared directly, so the caller has to pass the same owner record that
    // ObjectsDisaggregateCmd stored. Afterwards the memory no longer refers to the table, and the
    // next disaggregation starts from defaults.
    if (gDisaggregateMemory.table == table) gDisaggregateMemory = DisaggregateMemory{};
}

Flag16 ObjectsCombineCmd(PwlWindow* window) {
    if (!CheckSelectionForCmd1605() || !window) return 0;
    TableRec* editable = WinEditableTable(MapContentOfWindow(window));
    if (!editable) return 0;
    ObjOpRecord r;
    r.op = kOpCombine;
    r.useSelection = 1;
    // The combined object goes into the target only when exactly one target row is set. With no
    // target, or with two or more rows, the flag is 0.
    r.intoTarget = OpTargetRows() == 1 ? 1 : 0;
    if (!ObjOpFromSelection(&r, editable) || !ObjOpAllocRules(&r)) return 0;
    ObjOpRunAggregation(&r, kAggFewColumns);
    Flag16 result = OpRunStatement(&r);
    ObjOpFinish(&r);
    return result;
}

// Works in three stages: 1 finds the tables, 2 shows the settings and 3 runs the data page and the
// statement. Back moves from 3 to 2, and from 2 to 1 when there is no window. The record and both
// pages live outside the loop so that the choices last through these moves.
Flag16 ObjectsBufferCmd(PwlWindow* window) {
    ObjOpRecord r;
    r.op = kOpBuffer;
    OpTablesPage tables{&r, kOpTablesBuffer, TblCanEditObjectsBase, "", ""};
    BufferPage settings{&r, window != nullptr};
    bool initialised = false;
    int stage = 1;
    Flag16 result = 0;
    while (stage) {
        if (stage == 1) {
            if (window) {
                // With a window this stage runs only once, because nothing sends a window command
                // back to stage 1. The plain returns here therefore come before any settings or
                // rules have been set up.
                if (!CheckSelectionForCmd1606()) return 0;
                TableRec* table = nullptr;
                BaseTableRec* base = nullptr;
                if (!SelectionGetTables(&table, &base, 1) || !table) return 0;
                r.sourceTable = table;
                r.useSelection = 1;
                r.targetTable = WinEditableTable(MapContentOfWindow(window));
                if (!r.targetTable) return 0;
            } else {
                OpTablesDialog(&tables);
                if (r.state == kOpStateCancel) break;
            }
            // Initialised on the first pass only. Coming back to the tables page and going on
            // again keeps what the user has entered, even if another source table is chosen.
            if (!initialised) {
                BufferInitSettings(&r, window);
                initialised = true;
            }
            stage = 2;
        }
        if (stage == 2) {
            BufferDialog(&settings);
            if (r.state == kOpStateCancel) break;
            if (r.state == kOpStateMove) {
                // Back from the settings leads to the tables page. A map window has no such page
                // and its Back button is hidden, so a move state there ends the command.
                stage = window ? 2 : 1;
                if (window) break;
                continue;
            }
            stage = 3;
        }
        if (stage == 3) {
            // The data page's flag is the reverse of the radio choice: one buffer for all gives 0,
            // one buffer per row gives 1. It is worked out again on each pass, since the user may
            // have changed the choice after going back.
            r.onePerRow = r.oneForAll ? 0 : 1;
            r.intoTarget = 0;
            if (window) {
                if (!ObjOpFromSelection(&r, r.targetTable)) break;
            } else {
                OpTablesForData(&r);
            }
            // Rules made for the other grouping no longer fit, so the record is told to forget
            // them before ObjOpAllocRules prepares the new ones.
            if (settings.groupingChanged) r.rulesRemembered = 0;
            if (!ObjOpAllocRules(&r)) break;
            // Set in the commands that have an earlier page and handle a move state after the data
            // page. ObjectsCombineCmd and ObjectsSplitAtNodeCmd have no such page and leave it
            // unset.
            r.back = 1;
            ObjOpRunAggregation(&r, kAggFewColumns);
            if (r.state == kOpStateMove) {
                // The rules of this pass are finished before the loop comes round to
                // ObjOpAllocRules again. The settings in the record have to survive this call,
                // because the page is shown from them.
                ObjOpFinish(&r);
                stage = 2;
                continue;
            }
            result = OpRunStatement(&r);
            stage = 0;
        }
    }
    // A cancel on an earlier page arrives here without rules allocated, or after they were already
    // finished on the way back, so ObjOpFinish has to cope with both.
    ObjOpFinish(&r);
    r.expression.clear();
    // If the user cancels on the first tables page there are no settings in the record yet, and
    // the earlier memory is left alone.
    if (initialised) BufferRemember(&r);
    return result;
}

Flag16 ObjectsVoronoiCmd(PwlWindow* window) {
    ObjOpRecord r;
    r.op = kOpVoronoi;
    r.onePerRow = 1;
    // From a map window the selected points are used at once and there is no page to go back to.
    // The Table menu path below asks for the tables and loops with the data page.
    if (window) {
        if (!CheckSelectionForCmd1622()) {
            ReportError(kSevError, kMsgVoronoiFewPoints);
            return 0;
        }
        TableRec* target = WinEditableTable(MapContentOfWindow(window));
        if (!target) return 0;
        r.useSelection = 1;
        if (!ObjOpFromSelection(&r, target) || !ObjOpAllocRules(&r)) return 0;
        ObjOpRunAggregation(&r, kAggFewColumns);
        Flag16 result = OpRunStatement(&r);
        ObjOpFinish(&r);
        return result;
    }
    // Voronoi has no settings page, so Back on the data page returns directly to this one. It is
    // declared outside the loop to keep the chosen names.
    OpTablesPage tables{&r, kOpTablesVoronoi, TblHasPointObjects, "", ""};
    Flag16 result = 0;
    for (;;) {
        OpTablesDialog(&tables);
        if (r.state == kOpStateCancel) break;
        OpTablesForData(&r);
        if (!ObjOpAllocRules(&r)) break;
        r.back = 1;
        ObjOpRunAggregation(&r, kAggFewColumns);
        if (r.state == kOpStateMove) {
            ObjOpFinish(&r);
            continue;
        }
        result = OpRunStatement(&r);
        break;
    }
    ObjOpFinish(&r);
    return result;
}

// Only a map window can start this command, and the selection must yield a table. The settings
// page comes first and the data page only when new objects go into a target with columns.
Flag16 ObjectsOffsetCmd(PwlWindow* window) {
    if (!window) return 0;
    TableRec* table = nullptr;
    BaseTableRec* base = nullptr;
    if (!SelectionGetTables(&table, &base, 1) || !table) return 0;
    ObjOpRecord r;
    r.op = kOpOffset;
    r.useSelection = 1;
    // Each object is moved on its own: no sums or averages over rows.
    r.onePerRow = 1;
    r.sourceTable = table;
    r.targetTable = WinEditableTable(MapContentOfWindow(window));
    if (!r.targetTable) return 0;
    // Source and target must both be in the record by now, since the defaults and limits depend on
    // whether they are the same table.
    OffsetInitSettings(&r, window);
    Flag16 result = 0;
    for (;;) {
        OffsetDialog(&r);
        if (r.state == kOpStateCancel) break;
        if (r.state == kOpStateDone) {
            // Without a data page nothing else builds the statement, so it is built here with the
            // data part switched off. The state is still done from the dialog, which
            // OpRunStatement requires.
            r.wantData = 0;
            ObjOpBuildStatement(&r);
            result = OpRunStatement(&r);
            break;
        }
        if (!ObjOpFromSelection(&r, r.targetTable) || !ObjOpAllocRules(&r)) break;
        r.back = 1;
        ObjOpRunAggregation(&r, kAggFewColumns);
        // A move state from the data page means back to the settings, although the same state from
        // OffsetDialog meant forward. The record is finished first, and OffsetDialog then resets
        // the state.
        if (r.state == kOpStateMove) {
            ObjOpFinish(&r);
            continue;
        }
        result = OpRunStatement(&r);
        break;
    }
    ObjOpFinish(&r);
    // Reached after a cancel as well. The radio choices are then stored as last clicked, but a
    // typed angle or distance is not, because those enter the record only through OK.
    gOffsetMemory.set = true;
    gOffsetMemory.source = BaseTableOwner(base);
    gOffsetMemory.angle = r.angle;
    gOffsetMemory.distance = r.offsetDistance;
    gOffsetMemory.unit = r.offsetUnit;
    gOffsetMemory.intoTable = r.offsetIntoTable;
    gOffsetMemory.cartesian = r.cartesian;
    return result;
}

Flag16 ObjectsTargetOpCmd(PwlWindow* window, std::int16_t operation) {
    std::int16_t targetHasObject = 0;
    if (!CheckSelectionForCmd1612(operation, &targetHasObject) || !window) return 0;
    ObjOpRecord r;
    r.op = operation;
    r.useSelection = 1;
    // Set by the selection check, which receives its address, so the check has to run before the
    // record is filled.
    r.intoTarget = targetHasObject;
    if (!ObjOpFromSelection(&r, WinEditableTable(MapContentOfWindow(window))) || !ObjOpAllocRules(&r))
        return 0;
    // Every operation but the cutter split can go straight to the data page. The split first needs
    // a cutter object made from the selection, which changes both the target table and the
    // selection.
    if (operation != kOpSplitCutter) return TargetOpFinishRun(&r);
    TableRec* target = ObjectsTargetTable();
    BaseTableRec* targetBase = OpBase(target);
    if (!target || !targetBase) return 0;
    // Making the cutter disturbs the editing target, so its rows are saved first. If they cannot
    // be saved the command stops before changing anything.
    IdSet saved = nullptr;
    if (!IdSetCreate(&saved) || !ObjectsTargetRows(&saved)) {
        if (saved) FreeHandle(&saved);
        return 0;
    }
    Flag16 result = 0;
    bool restore = true;
    if (ObjectsCmdRun("Create Cutter Into Target")) {
        // The row count right after the cutter is created is taken as the cutter's row: a table of
        // 20 rows gets it as row 21. It must be read before the split runs, as the split may
        // change the count.
        const std::int32_t cutterRow = TableRowCount(target);
        if (CutterConfirmDialog()) {
            // The cutter, the new selection, splits the target.
            ObjOpCompareTables(&r, OpBase(SelectionGet()->table), targetBase);
            result = TargetOpFinishRun(&r);
            // Once the user agrees, the target is left as the split leaves it. The saved rows are
            // put back only after a no or when the cutter could not be created.
            restore = false;
        }
        // The cutter is only a helper, so its row is removed whether the user answered yes or no.
        // After a yes this must wait until the split has used it.
        TableDeleteRows(targetBase, cutterRow, 0);
    }
    if (restore) {
        // The target is emptied before the saved rows are added, so nothing from the cutter step
        // stays in it. The notice goes out last, when the target is complete again.
        TargetClearForTable(targetBase);
        TargetAddRows(targetBase, &saved);
        NotifyEditTargetChanged();
    }
    FreeHandle(&saved);
    return result;
}

Flag16 ObjectsDisaggregateCmd(PwlWindow* window) {
    if (!CheckSelectionForCmd1621() || !window) return 0;
    TableRec* table = nullptr;
    BaseTableRec* base = nullptr;
    if (!SelectionGetTables(&table, &base, 1) || !table) return 0;
    TableRec* target = WinEditableTable(MapContentOfWindow(window));
    if (!target) return 0;
    ObjOpRecord r;
    r.op = kOpDisaggregate;
    r.useSelection = 1;
    // Remembered choices are used only for the same source table; otherwise the record keeps its
    // own defaults.
    if (gDisaggregateMemory.set && ObjectsCmdSameTable(gDisaggregateMemory.table, base)) {
        r.collection = gDisaggregateMemory.collection;
        r.all = gDisaggregateMemory.all;
    }
    Flag16 result = 0;
    for (;;) {
        if (!DisaggregateDialog(&r)) break;
        // Stored before the next line clears the flag, so the memory keeps the box as the user
        // left it. With both flags at 1 the memory holds 1 and 1, while the statement is built
        // with 1 and 0.
        gDisaggregateMemory = DisaggregateMemory{true, BaseTableOwner(base), r.collection, r.all};
        if (r.collection) r.all = 0;
        if (!ObjOpFromSelection(&r, target) || !ObjOpAllocRules(&r)) break;
        r.back = 1;
        ObjOpRunAggregation(&r, kAggManyColumns);
        // Back returns to the disaggregate page, which is drawn from the same record. The rules
        // are finished first because the loop allocates them anew after the next OK.
        if (r.state == kOpStateMove) {
            ObjOpFinish(&r);
            continue;
        }
        result = OpRunStatement(&r);
        break;
    }
    ObjOpFinish(&r);
    return result;
}

Flag16 ObjectsSplitAtNodeCmd(PwlWindow* window) {
    std::int32_t selected = -1, node = -1;
    // If there is no single selected node, whatever the call left in the variable is replaced by
    // -1. The selection check receives that value, decides whether the command can run and
    // supplies the node for the record.
    if (!NodeSelSingleNode(&selected)) selected = -1;
    if (!CheckSelectionForCmd1626(selected, &node) || !window) return 0;
    TableRec* target = WinEditableTable(MapContentOfWindow(window));
    if (!target) return 0;
    ObjOpRecord r;
    r.op = kOpSplitAtNode;
    r.useSelection = 1;
    r.node = node;
    if (!ObjOpFromSelection(&r, target) || !ObjOpAllocRules(&r)) return 0;
    ObjOpRunAggregation(&r, kAggManyColumns);
    Flag16 result = OpRunStatement(&r);
    ObjOpFinish(&r);
    return result;
}

// The Table menu's combine, which needs no map window. It alternates between the tables page and
// the data page until the statement runs or the user cancels.
Flag16 TableCombineByColumnCmd() {
    ObjOpRecord r;
    r.op = kOpCombine;
    r.onePerRow = 1;
    // Starts with no group column, since 0 would already mean the first one. The page does not
    // accept Next until a column is chosen.
    r.groupColumn = -1;
    CombineTablesPage page{&r, "", ""};
    Flag16 result = 0;
    for (;;) {
        CombineTablesDialog(&page);
        if (r.state == kOpStateCancel) break;
        // The data page works from the target table here, while OpTablesForData gives it the
        // source. Both tables may have changed since the last pass, so they are compared again
        // each time.
        r.dataTable = r.targetTable;
        ObjOpCompareTables(&r, OpBase(r.sourceTable), OpBase(r.targetTable));
        if (!ObjOpAllocRules(&r)) break;
        r.back = 1;
        ObjOpRunAggregation(&r, kAggFewColumns);
        if (r.state == kOpStateMove) {
            // The page structure keeps the table names and the record keeps the group column, so
            // going back shows the same three choices.
            ObjOpFinish(&r);
            continue;
        }
        result = OpRunStatement(&r);
        break;
    }
    ObjOpFinish(&r);
    return result;
}
