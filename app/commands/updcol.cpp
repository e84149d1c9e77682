// The Update Column command and its dialog.
#include "commands/updcol.h"

#include <cstring>
#include <string>

#include "commands/dlgvalues.h"
#include "commands/exprdlg.h"
#include "commands/fileopen.h"
#include "commands/pickers.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "kestrel/kwids.h"
#include "kestrel/runtext.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/predicates.h"

namespace {

// Runs the modal dialog that gathers a target table, a column, a source table and a value into one
// UpdateColumnState, then hands that state to the code that updates or adds the column.
// UpdateColumnCommand seeds the state from a fixed target or from the last use, and RunDialog6100
// shows the window. The dialog procedure writes each choice into the state and lets SourceChosen
// and AfterEvent bring the controls back in line with it. The mode (same table, two tables, fixed
// target) decides which controls show, what OK collects and which run function follows.
constexpr std::uint32_t kUpdColEvents = 0x48023;
constexpr int kUpdColDialog = 6100;
// Shared by the control table in RunDialog6100 and the dialog procedure. OK (1), Cancel (2) and
// the plain captions 22 to 24 are written as bare numbers there.
enum : int {
    kIdTarget = 4,
    kIdColumn = 5,
    kIdSource = 6,
    kIdJoin = 7,
    kIdAggregate = 8,
    kIdExpression = 9,
    kIdAssist = 10,
    kIdValue = 11,
    kIdWeight = 12,
    kIdBrowse = 13,
    kIdLabelCalculate = 14,
    kIdLabelValue = 15,
    kIdLabelWeight = 16,
    kIdLabelExpression = 17,
    kIdFixedTarget = 18,
    kIdFixedLabel = 19,
    kIdUpdColHelp = 20,
    kIdClear = 21,
};

// What the next use starts from (not after a use with a fixed target).
struct Remembered {
    // These are plain pointers that may outlive their tables, so they go through TableStillOpen
    // before being used again.
    TableRec* target = nullptr;
    TableRec* source = nullptr;
    int chosenRow = 0;
    // Reused only when both remembered tables are still open and differ.
    JoinRecord join;
    char value[256] = {};
    char weight[256] = {};
};
Remembered gLast;

// Compares the pointer with what each open table's name resolves to and never reads through it, so
// a pointer to a closed table can be passed. Null gives false.
bool TableStillOpen(TableRec* table) {
    if (!table) return false;
    for (const std::string& name : PickerTableNames(nullptr, 0))
        if (FindTableOrSelection(name.c_str(), nullptr) == table) return true;
    return false;
}

void Show(PwlWindow* w, int id, bool show) {
    DlgShowControl(w, id, show ? 1 : 0);
}

// Any aggregate needs numeric columns; without one (0) the value kind picks the filter. The menu
// road sets kind 3, so with aggregate 0 it lists columns unfiltered. The same-table mode hides
// both lists, so they are left unfilled there.
void FillValueLists(PwlWindow* w, UpdateColumnState* s) {
    if (s->mode == kUpdColSameTable) return;
    TableRec* source[1] = {s->source};
    ColumnFilter filter = s->aggregate != 0   ? ColumnIsNumeric
                          : s->valueKind == 1 ? ColumnIsNumeric
                          : s->valueKind == 2 ? ColumnIsRangeable
                                              : nullptr;
    DlgFillColumnList(w, kIdValue, source, 1, filter, kPickExpression);
    DlgFillColumnList(w, kIdWeight, source, 1, ColumnIsNumeric, kPickExpression);
}

// Depends on the mode alone. The value and weight lists are only hidden here, because showing them
// also depends on the aggregate, which AfterEvent looks at.
void SwitchMode(PwlWindow* w, UpdateColumnState* s) {
    bool two = s->mode != kUpdColSameTable;
    if (PwlWindow* join = pwl_ctl_get(w, kIdJoin)) pwl_win_enable(join, two ? 1 : 0);
    Show(w, kIdAggregate, two);
    Show(w, kIdLabelCalculate, two);
    Show(w, kIdExpression, !two);
    Show(w, kIdAssist, !two);
    Show(w, kIdLabelExpression, !two);
    if (!two)
        for (int id : {kIdValue, kIdWeight, kIdLabelValue, kIdLabelWeight}) Show(w, id, false);
}

// Brings everything that depends on the source table up to date: aggregates, column list, mode,
// join and value lists. It also serves a change of target. keepRelation is true only when the
// dialog opens with a remembered pair of tables.
void SourceChosen(PwlWindow* w, UpdateColumnState* s, bool keepRelation) {
    Flag16 selection = 0;
    TableRec* source = DlgGetListTable(w, kIdSource, &selection);
    // With no table chosen in the list, the previous source stays in the state.
    if (source) {
        s->source = source;
        StrCopyBounded(s->sourceName, PickerTableAlias(source).c_str(), sizeof s->sourceName);
    }
    s->sourceNumeric = TableHasNumericColumns(s->source);
    // The aggregates offered depend on whether the source has numeric columns, so the old choice
    // may be gone; the first entry is chosen and parsed to keep the state equal to the list.
    UpdColFillAggregates(w, kIdAggregate, 0, s->sourceNumeric);
    DlgListChoose(w, kIdAggregate, 0);
    s->aggregate = UpdColParseAggregate(DlgListChosenText(w, kIdAggregate).c_str(), &s->proportion);
    // Relation 0 marks the join as not yet settled, which makes the Join button and OK guess it
    // again for the new pair of tables.
    if (!keepRelation) s->join.relation = 0;
    if (s->mode != kUpdColFixedTarget) {
        TableRec* target[1] = {s->target};
        // The new-column entry is offered only when the tables differ; TakeOk relies on it being
        // the last entry.
        DlgFillColumnList(w, kIdColumn, target, 1, ColumnIsIndexedRef,
                          s->target != s->source ? kPickNewColumn : 0);
        // A remembered row can lie past the end of the refilled list, in which case the first row
        // is taken.
        if (!DlgListChoose(w, kIdColumn, s->chosenRow)) DlgListChoose(w, kIdColumn, 0);
        // Must come before FillValueLists and SwitchMode, which both read the mode. A fixed target
        // never gets here and keeps its mode.
        s->mode = s->source == s->target ? kUpdColSameTable : kUpdColTwoTables;
    }
    s->join.first = s->target;
    s->join.second = s->source;
    FillValueLists(w, s);
    SwitchMode(w, s);
}

// Runs after the dialog opens and after each control event that leaves it open, so handlers need
// only change the state. Count needs no value column, and only the weighted average needs a
// weight.
void AfterEvent(PwlWindow* w, UpdateColumnState* s) {
    PwlWindow* ok = pwl_ctl_get(w, 1);
    if (s->mode != kUpdColSameTable) {
        if (ok) pwl_win_enable(ok, 1);
        bool count = s->aggregate == kKwCount, weighted = s->aggregate == kKwWtavg;
        Show(w, kIdValue, !count);
        Show(w, kIdLabelValue, !count);
        Show(w, kIdWeight, weighted);
        Show(w, kIdLabelWeight, weighted);
    } else if (ok) {
        // Handlers trim trailing spaces before storing the expression, so an entry of three spaces
        // becomes empty and disables OK.
        pwl_win_enable(ok, s->value[0] ? 1 : 0);
    }
    if (s->mode != kUpdColFixedTarget)
        if (PwlWindow* box = pwl_ctl_get(w, kIdBrowse)) pwl_ctl_set_checked(box, s->browse ? 1 : 0);
}

// The expression dialog for a value or weight list's last entry.
void AssistList(PwlWindow* w, UpdateColumnState* s, int id) {
    char text[256] = {};
    StrCopyBounded(text, id == kIdWeight ? s->weight : s->value, sizeof text);
    TableRec* tables[1] = {s->source};
    const int numeric = (s->aggregate == kKwSum && s->valueKind == 1) || s->aggregate > 0 ? 1 : 0;
    DlgExpressionRequest request{tables, 1, text, sizeof text, numeric};
    DlgComboExpressionChoice(w, id, &request);
}

// With 5 entries, only index 4 passes. The test for a non-empty list matters because n - 1 would
// be -1 for an empty one, which could match an index meaning no choice.
bool LastEntryChosen(PwlWindow* w, int id) {
    PwlWindow* list = pwl_ctl_get(w, id);
    int n = list ? pwl_list_count(list) : 0;
    return n > 0 && DlgListChosenIndex(w, id) == n - 1;
}

// Turns the controls into the final value, weight, column and join. False keeps the dialog open.
// The value must be settled before the column, since a new column's name is built from it.
bool TakeOk(PwlWindow* w, UpdateColumnState* s) {
    TableRec* source[1] = {s->source};
    if (s->mode != kUpdColSameTable) {
        if (s->aggregate == kKwCount) {
            // A count has no value column, so the source table's name takes that place.
            StrCopyBounded(s->value, s->sourceName, sizeof s->value);
        } else if (!DlgGetChosenColumn(w, kIdValue, -1, source, 1, s->value, sizeof s->value)) {
            // When the choice does not yield a column, the text shown in the list is used as it
            // stands, as for the weight below.
            StrCopyBounded(s->value, DlgListChosenText(w, kIdValue).c_str(), sizeof s->value);
        }
        if (s->aggregate == kKwWtavg &&
            !DlgGetChosenColumn(w, kIdWeight, -1, source, 1, s->weight, sizeof s->weight))
            StrCopyBounded(s->weight, DlgListChosenText(w, kIdWeight).c_str(), sizeof s->weight);
    } else {
        std::string text = DlgControlText(w, kIdExpression);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        StrCopyBounded(s->value, text.c_str(), sizeof s->value);
    }
    s->newColumn = 0;
    // A fixed target always gets a new column. With two tables this happens only when the last
    // entry is chosen; updating within one table always uses an existing column.
    if (s->mode == kUpdColFixedTarget || (s->mode == kUpdColTwoTables && LastEntryChosen(w, kIdColumn))) {
        s->newColumn = 1;
        StrCopyBounded(s->column,
                       UpdColNewColumnName(s->target, s->value, s->proportion, s->aggregate).c_str(),
                       sizeof s->column);
    } else {
        std::string column = DlgListChosenText(w, kIdColumn);
        StrCopyBounded(s->column, column.c_str(), sizeof s->column);
    }
    // Only two different tables need a join. One already settled is kept; otherwise a guess is
    // tried, and if that fails the user must specify it. Cancelling there returns to this dialog.
    if (s->mode != kUpdColSameTable && s->join.relation == 0 && !UpdColGuessJoin(&s->join, s->proportion)) {
        ShowWarningBox(LoadResString(kMsgJoinNotFound));
        if (!JoinSpecifyDialog(&s->join)) return false;
    }
    return true;
}

// The state travels as the window's data and belongs to UpdateColumnCommand, whose local variable
// outlives the modal run.
std::int32_t UpdateColumnDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<UpdateColumnState*>(pwl_win_get_data(w));
    if (!s) return 1;
    if (e->kind == kPwlEvCreate) {
        pwl_win_set_title(w, LoadResString(s->title ? s->title : kStrUpdateColumnTitle));
        // The list and the fixed text for the target occupy the same spot, so one set is hidden: a
        // fixed target shows its name only, without column list or browse box.
        if (s->mode == kUpdColFixedTarget) {
            DlgSetItemText(w, kIdFixedTarget, s->targetName);
            for (int id : {kIdTarget, kIdColumn, kIdBrowse}) Show(w, id, false);
        } else {
            DlgFillTableList(w, kIdTarget, TblCanEditObjectsRec, 0);
            DlgGetTableFromList(w, kIdTarget, s->target);
            Flag16 selection = 0;
            if (TableRec* t = DlgGetListTable(w, kIdTarget, &selection)) {
                s->target = t;
                StrCopyBounded(s->targetName, PickerTableAlias(t).c_str(), sizeof s->targetName);
            }
            DlgSetItemText(w, kIdExpression, s->value);
            for (int id : {kIdFixedTarget, kIdFixedLabel}) Show(w, id, false);
        }
        DlgFillTableList(w, kIdSource, UpdColSourceFilter, 0);
        // Without a remembered source the target is preselected, which leads SourceChosen to the
        // same-table mode.
        DlgGetTableFromList(w, kIdSource, s->source ? s->source : s->target);
        if (s->mode != kUpdColFixedTarget) s->browse = 1;
        // The mode is tested before the call, while it still tells whether a remembered join came
        // along; SourceChosen may then change it.
        SourceChosen(w, s, s->mode == kUpdColTwoTables);
        AfterEvent(w, s);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case kIdTarget: {
            TableRec* t = DlgGetListTable(w, kIdTarget, nullptr);
            if (t && t != s->target) {
                s->target = t;
                StrCopyBounded(s->targetName, PickerTableAlias(t).c_str(), sizeof s->targetName);
                // The old row number belonged to the previous table's columns. The source list is
                // moved to the new target as well, so the dialog normally falls back to updating
                // within one table.
                s->chosenRow = 0;
                DlgGetTableFromList(w, kIdSource, t);
                SourceChosen(w, s, false);
            }
            break;
        }
        case kIdSource:
            SourceChosen(w, s, false);
            break;
        case kIdColumn:
            s->chosenRow = DlgListChosenIndex(w, kIdColumn);
            break;
        case kIdAggregate: {
            int before = s->aggregate;
            s->aggregate = UpdColParseAggregate(DlgListChosenText(w, kIdAggregate).c_str(), &s->proportion);
            // The column filter changes only when the aggregate goes to or from 0. Switching from
            // sum to average keeps the numeric filter, so the lists need no refill.
            if ((before == 0) != (s->aggregate == 0)) FillValueLists(w, s);
            break;
        }
        case kIdJoin:
            if (s->join.relation == 0 && !UpdColGuessJoin(&s->join, s->proportion)) {
                ReportError(kSevError, kMsgJoinNotFound);
                ErrFlush(0);
            }
            // Opens whether or not the guess succeeded, so a join found automatically can still be
            // inspected and changed.
            JoinSpecifyDialog(&s->join);
            break;
        case kIdExpression: {
            std::string text = DlgControlText(w, kIdExpression);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            StrCopyBounded(s->value, text.c_str(), sizeof s->value);
            break;
        }
        case kIdAssist: {
            char text[256] = {};
            StrCopyBounded(text, s->value, sizeof text);
            TableRec* tables[1] = {s->target};
            // The expression is edited in a copy and taken over only on success with text in it;
            // cancelling or an empty result leaves the old one.
            if (DlgRun3570(text, sizeof text, tables, 1, 0) && text[0]) {
                StrCopyBounded(s->value, text, sizeof s->value);
                DlgSetItemText(w, kIdExpression, text);
            }
            break;
        }
        case kIdValue:
        case kIdWeight:
            AssistList(w, s, e->control.id);
            break;
        case kIdBrowse:
            // The state holds the truth; AfterEvent then sets the check mark from it.
            s->browse = s->browse ? 0 : 1;
            break;
        case kIdUpdColHelp:
            ShowHelpTopic(1, kUpdColDialog);
            break;
        case kIdClear:
            s->value[0] = s->weight[0] = '\0';
            DlgSetItemText(w, kIdExpression, "");
            break;
        case 1:
            // The result is set only once everything has been collected, and before the window
            // goes away, because RunDialog6100 returns it afterwards.
            if (TakeOk(w, s)) {
                s->result = 1;
                pwl_win_destroy(w);
            }
            return 1;
        case 2:
            pwl_win_destroy(w);
            return 1;
        default:
            break;
    }
    // A handler may have led to the window being destroyed, and AfterEvent reaches for its
    // controls.
    if (pwl_win_is_valid(w)) AfterEvent(w, s);
    return 1;
}

Flag16 RunDialog6100(UpdateColumnState* s) {
    std::string cancel = LoadResString(kStrCancel);
    // The control table takes pointers into these strings, so they and the cancel text must stay
    // alive until the dialog has run.
    std::string labels[] = {LoadResString(kStrUpdColTableToUpdate),
                            LoadResString(kStrUpdColColumnToUpdate),
                            LoadResString(kStrUpdColGetValueFrom),
                            LoadResString(kStrUpdColJoin),
                            LoadResString(kStrUpdColCalculate),
                            LoadResString(kStrUpdColValue),
                            LoadResString(kStrUpdColOf),
                            LoadResString(kStrUpdColWeight),
                            LoadResString(kStrUpdColBrowse),
                            LoadResString(kStrUpdColAssist),
                            LoadResString(kStrUpdColClear)};
    // Positions read top, left, bottom, right: OK at 138, 30, 152, 80 has Cancel beside it from
    // 86. Some controls share a place on purpose, such as the aggregate list and the expression
    // edit at 60, 94; the mode shows one of them. The empty entry ends the table.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 214, 300, "", 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 90, labels[0].c_str(), 22),
        DialogDef(kPwlCtlListButton, 6, 94, 80, 250, nullptr, kIdTarget),
        DialogDef(kPwlCtlText, 8, 94, 18, 250, "", kIdFixedTarget),
        DialogDef(kPwlCtlText, 8, 8, 18, 90, labels[0].c_str(), kIdFixedLabel),
        DialogDef(kPwlCtlText, 26, 8, 36, 90, labels[1].c_str(), 23),
        DialogDef(kPwlCtlListButton, 24, 94, 98, 250, nullptr, kIdColumn),
        DialogDef(kPwlCtlText, 44, 8, 54, 90, labels[2].c_str(), 24),
        DialogDef(kPwlCtlListButton, 42, 94, 116, 200, nullptr, kIdSource),
        DialogDef(kPwlCtlPushButton, 42, 204, 54, 250, labels[3].c_str(), kIdJoin),
        DialogDef(kPwlCtlText, 62, 8, 72, 90, labels[4].c_str(), kIdLabelCalculate),
        DialogDef(kPwlCtlListButton, 60, 94, 134, 250, nullptr, kIdAggregate),
        DialogDef(kPwlCtlText, 62, 8, 72, 90, labels[5].c_str(), kIdLabelExpression),
        DialogDef(kPwlCtlEdit, 60, 94, 72, 200, "", kIdExpression),
        DialogDef(kPwlCtlPushButton, 60, 204, 72, 250, labels[9].c_str(), kIdAssist),
        DialogDef(kPwlCtlText, 80, 8, 90, 90, labels[6].c_str(), kIdLabelValue),
        DialogDef(kPwlCtlListButton, 78, 94, 152, 250, nullptr, kIdValue),
        DialogDef(kPwlCtlText, 98, 8, 108, 90, labels[7].c_str(), kIdLabelWeight),
        DialogDef(kPwlCtlListButton, 96, 94, 170, 250, nullptr, kIdWeight),
        DialogDef(kPwlCtlCheckBox, 116, 8, 126, 120, labels[8].c_str(), kIdBrowse),
        DialogDef(kPwlCtlPushButton, 116, 204, 128, 250, labels[10].c_str(), kIdClear),
        DialogDef(kPwlCtlPushButton, 138, 30, 152, 80, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 138, 86, 152, 136, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 138, 142, 152, 192, "Help", kIdUpdColHelp),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(kUpdColDialog, defs, kUpdColEvents, UpdateColumnDialogProc,
                           reinterpret_cast<PwlAttrValue>(s)))
        return 0;
    return s->result;
}

}  // namespace

void UpdColFillAggregates(PwlWindow* dialog, int id, int countOnly, int numericSource) {
    CtlComboFill(dialog, id, UpdColAggregateItems(countOnly, numericSource).c_str(), 1);
}

// A target fixes the table and always adds a column; null lets the user choose and starts from the
// last use. If name is given, it must have room for 32 bytes. Cancelling returns 0 and leaves both
// name and the remembered values untouched.
Flag16 UpdateColumnCommand(TableRec* target, int valueKind, char* name, MessageId title) {
    UpdateColumnState s;
    s.title = title;
    if (target) {
        s.mode = kUpdColFixedTarget;
        s.valueKind = static_cast<std::int16_t>(valueKind);
        s.target = target;
        StrCopyBounded(s.targetName, PickerTableAlias(target).c_str(), sizeof s.targetName);
        s.chosenRow = 0;
        UpdColSetFixedTarget(target);
    } else {
        // Starting mode only: it becomes two tables below if a remembered pair is usable, and
        // SourceChosen settles it again once the lists are filled.
        s.mode = kUpdColSameTable;
        s.valueKind = 3;
        // Tables closed since the last use are forgotten.
        s.target = TableStillOpen(gLast.target) ? gLast.target : nullptr;
        s.source = TableStillOpen(gLast.source) ? gLast.source : nullptr;
        // A row number means nothing without the table it was chosen in, so it is dropped with it.
        s.chosenRow = s.target ? gLast.chosenRow : 0;
        StrCopyBounded(s.value, gLast.value, sizeof s.value);
        StrCopyBounded(s.weight, gLast.weight, sizeof s.weight);
        if (s.target && s.source && s.target != s.source) {
            s.join = gLast.join;
            s.mode = kUpdColTwoTables;
        }
        UpdColSetFixedTarget(nullptr);
    }
    Flag16 ok = RunDialog6100(&s);
    // Cleared before the cancel check, so the fixed target lasts only while the dialog runs,
    // whichever way it ends.
    UpdColSetFixedTarget(nullptr);
    if (!ok) return 0;
    // Two-table updates of an existing column also take the second road; newColumn in the state
    // tells the cases apart.
    Flag16 ran = s.mode == kUpdColSameTable ? UpdColUpdateRun(&s) : UpdColAddColumnRun(&s);
    // Stored whether or not the run succeeded, so a failed attempt can be corrected without
    // entering everything again.
    if (s.mode != kUpdColFixedTarget) {
        gLast.target = s.target;
        gLast.source = s.source;
        gLast.chosenRow = s.chosenRow;
        gLast.join = s.join;
        StrCopyBounded(gLast.value, s.value, sizeof gLast.value);
        StrCopyBounded(gLast.weight, s.weight, sizeof gLast.weight);
    }
    if (s.browse) {
        std::string browse = StatementWithName(kStrStmtBrowse, s.targetName);
        if (!browse.empty()) RunStatementText(browse.c_str(), 1);
    }
    if (name) StrCopyBounded(name, s.column, 32);
    return ran;
}
