// Set Table and Set Autopost.
#include "kestrel/settable.h"

#include <cstdint>

#include "core/errors.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"
#include "tables/driverops.h"
#include "tables/metadata.h"
#include "tables/predicates.h"
#include "tables/rowedit.h"
#include "tables/seamless.h"
#include "tables/tablerec.h"

namespace {

// Changes how an open table may be edited and used. ReadClauses first gathers the whole statement
// into a SetTableClauses, and only then is the table looked up, so a statement without clauses
// changes nothing. The settings are applied in a fixed order whatever order they were written in:
// read-only, seamless, editing, then the user switches. The first step that fails ends the
// statement, and what earlier steps did stays in force. Set Autopost is parsed and accepted
// without changing any state.
constexpr std::uint8_t kAccessUndoOffBit = 1u << 4;

// What the clauses asked for: -1 not given, else the value.
struct SetTableClauses {
    int fastEdit = -1;
    int seamless = -1;
    // Has meaning only beside seamless: it asks for the new state to be saved in the table's
    // metadata as well.
    bool preserve = false;
    int undo = -1;
    bool readOnly = false;
    // Indexed by the kUser constants that UserIndex returns, the same index as the table's userOff
    // array.
    int user[6] = {-1, -1, -1, -1, -1, -1};
    // Tells a statement with no clause at all from one whose clauses were read.
    bool any = false;
};

// The -1 for other words lets ReadClauses test for a user switch and fetch its index in one step.
int UserIndex(KeywordId id) {
    switch (id) {
        case kKwUserbrowse:
            return kUserBrowse;
        case kKwUserclose:
            return kUserClose;
        case kKwUserdisplaymap:
            return kUserDisplayMap;
        case kKwUseredit:
            return kUserEdit;
        case kKwUsermap:
            return kUserMap;
        case kKwUserremovemap:
            return kUserRemoveMap;
        default:
            return -1;
    }
}

// Stops at the first word that starts no clause and leaves it as the current token, so
// SetTableStatement can name it in its message. A clause given twice keeps the later value.
void ReadClauses(SetTableClauses* c) {
    while (HaveToken()) {
        KeywordId id = CurrentKeyword();
        if (id == kKwFastedit) {
            AdvanceToken();
            c->fastEdit = ParseOnOff(1);
        } else if (id == kKwSeamless) {
            AdvanceToken();
            c->seamless = ParseOnOff(1);
            if (TestKeyword(kKwPreserve)) {
                AdvanceToken();
                c->preserve = true;
            }
        } else if (id == kKwUndo) {
            AdvanceToken();
            c->undo = ParseOnOff(1);
        } else if (id == kKwReadOnly) {
            AdvanceToken();
            c->readOnly = true;
        } else if (int user = UserIndex(id); user >= 0) {
            AdvanceToken();
            c->user[user] = ParseOnOff(1);
        } else {
            break;
        }
        c->any = true;
    }
}

// A seamless table has specialKind 5 and so is not plain. Since seamless is applied first,
// "Seamless On Undo Off" in one statement turns seamless on and is then refused at the editing
// step.
bool PlainBase(const TableRec* t) {
    return t->specialKind == 0 && t->kind == kTableBase && t->baseCount >= 1 && t->bases[0];
}

// Acts only on a real change: asking for the state the table already has succeeds at once, without
// touching its metadata, even with Preserve.
Flag16 ApplySeamless(TableRec* t, const SetTableClauses& c) {
    bool seamless = t->specialKind == 5;
    if (c.seamless == 1 && !seamless) {
        if (!TableLinkedInit(t)) {
            // Undoes a setup that stopped partway, so the table goes on as an ordinary one.
            t->specialKind = 0;
            TableLinkedListClose(t);
            ReportError(kSevError, kMsgSeamlessSetupFailed, t->alias);
            return 0;
        }
        // The windows that showed its rows as they were let it go.
        TableNotifyLeaving(t);
        if (c.preserve && !TableMetadataSetAndSave(t, "\\IsSeamless", "TRUE")) return 0;
        t->specialKind = 5;
    } else if (c.seamless == 0 && seamless) {
        // The windows are told while the linked list still exists; it is closed only afterwards.
        TableNotifyLeaving(t);
        TableLinkedListClose(t);
        if (c.preserve && !TableMetadataSetAndSave(t, "\\IsSeamless", "FALSE")) return 0;
        t->specialKind = 0;
    }
    return 1;
}

Flag16 ApplyEditing(TableRec* t, const SetTableClauses& c) {
    if (!PlainBase(t) || (c.fastEdit == 1 && (TblHasLinkFlag(t) || TblIsDriverType10(t)))) {
        ReportError(kSevError, kMsgNoMapObjects, t->alias);
        return 0;
    }
    BaseTableRec* b = t->bases[0];
    if (c.fastEdit >= 0) {
        // The way of editing cannot change in either direction while an edit record is open on the
        // table.
        if (b->edit) {
            ReportError(kSevError, kMsgIndexPendingEdit, t->alias);
            return 0;
        }
        b->editInPlace = static_cast<std::int16_t>(c.fastEdit);
    }
    // Undo follows an Undo clause; tables that keep the setting in their
    // driver flags (Access) follow those, and fast edit turns their undo off.
    bool undoOff = b->noUndo != 0;
    const bool flagged = (TableDriverOpsOf(b->file.driverType).flags & kDriverOpsUndoInFlags) != 0;
    if (c.undo >= 0) {
        // An Undo clause decides first, and drivers that keep the setting in their flags have the
        // bit brought into line with it.
        undoOff = c.undo == 0;
        if (flagged) {
            if (undoOff)
                b->driverFlags |= kAccessUndoOffBit;
            else
                b->driverFlags &= static_cast<std::uint8_t>(~kAccessUndoOffBit);
        }
    } else if (flagged && c.fastEdit == 0) {
        // Leaving fast edit takes the setting back from the bit, which kept it while fast edit
        // forced undo off.
        undoOff = (b->driverFlags & kAccessUndoOffBit) != 0;
    } else if (flagged && c.fastEdit == 1 && !undoOff) {
        // Undo was on before fast edit, so the bit is cleared to remember that. If undo is already
        // off, the bit is left alone; a second "Fastedit On" therefore does not lose the
        // remembered setting.
        b->driverFlags &= static_cast<std::uint8_t>(~kAccessUndoOffBit);
    }
    if (flagged && c.fastEdit == 1) undoOff = true;
    // Dropped only on the step from undo on to undo off. An open edit record can get here only
    // without a Fastedit clause, since that clause was refused above.
    if (undoOff && !b->noUndo && b->edit) UndoDiscard(b);
    b->noUndo = undoOff ? 1 : 0;
    return 1;
}

Flag16 ApplyUserSwitches(TableRec* t, const SetTableClauses& c) {
    if (t->specialKind == 1) {
        ReportError(kSevError, kMsgNoMapObjects, t->alias);
        return 0;
    }
    bool menus = false;
    for (int i = 0; i < 6; ++i) {
        if (c.user[i] < 0) continue;
        // Taking editing away would strand the pending edits.
        if (i == kUserEdit && c.user[i] == 0 && TblHasEditRecord(t)) {
            ReportError(kSevError, kMsgIndexPendingEdit, t->alias);
            return 0;
        }
        // The table stores what is switched off, so On becomes 0 and Off becomes 1.
        t->userOff[i] = c.user[i] ? 0 : 1;
        if (i == kUserBrowse || i == kUserClose || i == kUserEdit || i == kUserMap) menus = true;
    }
    // Done once after the loop, however many of the four switches that need it were changed.
    if (menus) TableUpdateMenus();
    return 1;
}

}  // namespace

Flag16 SetTableStatement() {
    AdvanceToken();  // "table"
    char name[32];
    if (!ParseNameExpr(name)) return 0;
    SetTableClauses c;
    ReadClauses(&c);
    if (!c.any) {
        char word[32];
        word[0] = '\0';
        if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
        ReportError(kSevError, kMsgSetTableNoClause, word);
        return 0;
    }
    TableRec* t = nullptr;
    if (!FindTableByName(name, nullptr, &t) || !t) {
        ReportError(kSevError, kMsgTableNotOpen, name);
        return 0;
    }
    // Only ever switched on here: the clause takes no Off, and no other clause clears these bits.
    if (c.readOnly) t->readOnlyBits = 255;
    if (c.seamless >= 0 && !ApplySeamless(t, c)) return 0;
    if ((c.fastEdit >= 0 || c.undo >= 0) && !ApplyEditing(t, c)) return 0;
    bool users = false;
    for (int v : c.user) users = users || v >= 0;
    if (users && !ApplyUserSwitches(t, c)) return 0;
    return 1;
}

Flag16 SetAutopostStatement() {
    AdvanceToken();  // "autopost"
    // Read to move past the On or Off; the value is dropped.
    ParseOnOff(1);
    return 1;
}
