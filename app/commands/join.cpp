// The join dialog: how two tables are related.
#include <string>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "commands/tablefacts.h"
#include "commands/updcol.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "selection/selection.h"

namespace {

// Asks how two tables are to be joined: by equal column values or, when both have map objects, by
// a geographic relation between their objects. JoinSpecifyDialog copies the caller's record, picks
// one of two layouts and runs both with the same procedure. The procedure updates the copy at each
// choice, and the caller's record is replaced only after OK. The procedure and the layouts depend
// on `offered` being set before the dialog starts.
constexpr std::uint32_t kJoinEvents = 0x48023;
// Both layouts share these ids. The radio buttons, the relation list and its caption exist only in
// the geographic layout, so code that touches them is guarded by `offered` or runs only from their
// own events.
enum : int {
    kIdEqual = 4,
    kIdGeographic = 5,
    kIdFirstColumns = 6,
    kIdSecondColumns = 7,
    kIdFirstCaption = 8,
    kIdSecondCaption = 9,
    kIdRelations = 10,
    kIdRelationCaption = 11,
    kIdJoinHelp = 12,
};

// `work` is the copy that the dialog edits, and `offered` tells whether the geographic choice is
// present. `dialogNumber` also selects the help topic.
struct JoinData {
    JoinRecord work;
    bool offered = false;
    int dialogNumber = 0;
};

// Replaces the first "^0" only, so "of ^0" with "Roads" becomes "of Roads". A text without the
// mark comes back unchanged.
std::string WithName(MessageId id, const std::string& name) {
    std::string text = LoadResString(id);
    std::size_t at = text.find("^0");
    if (at != std::string::npos) text.replace(at, 2, name);
    return text;
}

// Turns a position in the relation list into the stored code: 0 gives 3, 1 gives 2 and 2 gives 4.
// No choice also gives 3. The create step holds the reverse mapping, and the two must be changed
// together.
int RelationOfEntry(int entry) {
    return entry == 1 ? 2 : entry == 2 ? 4 : 3;
}

// Sets the radio pair from the stored relation: code 1 is the column match and any other code is
// geographic.
void ShowRadios(PwlWindow* w, JoinData* d) {
    if (d->offered)
        DlgCheckRadio(w, d->work.relation == 1 ? kIdEqual : kIdGeographic, kIdEqual, kIdGeographic);
}

std::int32_t JoinSpecifyDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<JoinData*>(pwl_win_get_data(w));
    if (!d) return 1;
    JoinRecord& j = d->work;
    if (e->kind == kPwlEvCreate) {
        std::string first = TableNameOrSelection(j.first), second = TableNameOrSelection(j.second);
        DlgSetItemText(w, kIdFirstCaption, WithName(kStrJoinColumnsOf, first).c_str());
        DlgSetItemText(w, kIdSecondCaption, WithName(kStrJoinColumnsOf, second).c_str());
        if (d->offered) {
            CtlComboFill(w, kIdRelations, LoadResString(kStrJoinRelations), 1);
            DlgSetItemText(w, kIdRelationCaption, WithName(kStrJoinRelationOf, first).c_str());
            DlgSetItemText(w, kIdGeographic, WithName(kStrJoinObjectsOf, second).c_str());
        }
        TableRec *a[1] = {j.first}, *b[1] = {j.second};
        DlgFillColumnList(w, kIdFirstColumns, a, 1, nullptr, 0);
        DlgFillColumnList(w, kIdSecondColumns, b, 1, nullptr, 0);
        // The result is stored back, so the record matches the list even if the user presses OK
        // without touching it. A null table stands for the current selection here and in the later
        // lookups.
        j.firstColumn = DlgSelectListIndex(w, kIdFirstColumns, j.first ? j.first : CurrentSelectionTable(),
                                           j.firstColumn);
        j.secondColumn = DlgSelectListIndex(w, kIdSecondColumns,
                                            j.second ? j.second : CurrentSelectionTable(), j.secondColumn);
        // Codes 2 and 4 choose positions 1 and 2; the rest choose position 0. With relation 1 the
        // list therefore shows position 0, and clicking the geographic button then stores 3.
        if (d->offered) DlgListChoose(w, kIdRelations, j.relation == 2 ? 1 : j.relation == 4 ? 2 : 0);
        ShowRadios(w, d);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        j.result = 0;
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case kIdEqual:
            j.relation = 1;
            break;
        case kIdGeographic:
        // Picking an entry in the list also moves the join to the geographic kind, since the
        // stored relation can no longer be 1.
        case kIdRelations:
            j.relation = RelationOfEntry(DlgListChosenIndex(w, kIdRelations));
            break;
        case kIdFirstColumns:
            j.firstColumn =
                DlgListIndexOfName(w, kIdFirstColumns, j.first ? j.first : CurrentSelectionTable());
            break;
        case kIdSecondColumns:
            j.secondColumn =
                DlgListIndexOfName(w, kIdSecondColumns, j.second ? j.second : CurrentSelectionTable());
            break;
        case 1:
            j.result = 1;
            pwl_win_destroy(w);
            return 1;
        case 2:
            j.result = 0;
            pwl_win_destroy(w);
            return 1;
        case kIdJoinHelp:
            ShowHelpTopic(1, d->dialogNumber);
            break;
        default:
            break;
    }
    // The radios are redrawn from the record after each event that leaves the dialog open. OK and
    // Cancel return earlier because the window has been destroyed by then.
    ShowRadios(w, d);
    return 1;
}

}  // namespace

Flag16 JoinSpecifyDialog(JoinRecord* join) {
    if (!join) return 0;
    JoinData d;
    d.work = *join;
    TableRec* first = join->first ? join->first : CurrentSelectionTable();
    TableRec* second = join->second ? join->second : CurrentSelectionTable();
    // The geographic choice needs map objects on both sides. Without them the relation is forced
    // to 1, so a geographic code left in the caller's record cannot survive into a dialog that has
    // no control to change it.
    d.offered = TableHasMapObjects(first) && TableHasMapObjects(second);
    if (!d.offered) d.work.relation = 1;
    d.dialogNumber = d.offered ? 3650 : 3660;
    std::string title = LoadResString(kStrJoinTitle), match = LoadResString(kStrJoinMatch),
                cancel = LoadResString(kStrCancel);
    const PwlControlDef geographic[] = {
        DialogDef(kPwlTypeModal, 40, 40, 190, 300, title.c_str(), 0),
        DialogDef(kPwlCtlRadio, 6, 6, 16, 200, match.c_str(), kIdEqual),
        DialogDef(kPwlCtlText, 20, 16, 30, 130, "", kIdFirstCaption),
        DialogDef(kPwlCtlListButton, 32, 16, 100, 130, nullptr, kIdFirstColumns),
        DialogDef(kPwlCtlText, 20, 140, 30, 254, "", kIdSecondCaption),
        DialogDef(kPwlCtlListButton, 32, 140, 100, 254, nullptr, kIdSecondColumns),
        DialogDef(kPwlCtlRadio, 52, 6, 62, 254, "", kIdGeographic, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 66, 16, 76, 254, "", kIdRelationCaption),
        DialogDef(kPwlCtlListButton, 78, 16, 140, 130, nullptr, kIdRelations),
        DialogDef(kPwlCtlPushButton, 128, 40, 142, 90, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 128, 96, 142, 146, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 128, 152, 142, 202, "Help", kIdJoinHelp),
        PwlControlDef{},
    };
    const PwlControlDef columns[] = {
        DialogDef(kPwlTypeModal, 40, 40, 130, 300, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 130, "", kIdFirstCaption),
        DialogDef(kPwlCtlListButton, 18, 6, 90, 130, nullptr, kIdFirstColumns),
        DialogDef(kPwlCtlText, 6, 140, 16, 254, "", kIdSecondCaption),
        DialogDef(kPwlCtlListButton, 18, 140, 90, 254, nullptr, kIdSecondColumns),
        DialogDef(kPwlCtlPushButton, 64, 40, 78, 90, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 64, 96, 78, 146, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 64, 152, 78, 202, "Help", kIdJoinHelp),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(d.dialogNumber, d.offered ? geographic : columns, kJoinEvents,
                           JoinSpecifyDialogProc, reinterpret_cast<PwlAttrValue>(&d)))
        return 0;
    // Cancel and close both set the result to 0, so the caller's record is left exactly as it was
    // passed in.
    if (!d.work.result) return 0;
    *join = d.work;
    join->result = 1;
    return 1;
}
