// Query > Find and the match dialog that Find and an interactive Geocode
// share: the address is typed (or read from the geocode row), and a failed
// stage of the match lists what the user may choose instead.
#include "commands/findcmd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/objcmds.h"
#include "commands/pickers.h"
#include "commands/tablefacts.h"
#include "coordsys/coordsys.h"
#include "core/basics.h"
#include "core/messages.h"
#include "core/namescore.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "frame/notify.h"
#include "frame/winreg.h"
#include "kestrel/addrmatch.h"
#include "kestrel/apphandlers.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/findstmt.h"
#include "kestrel/geocoderun.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/indexref.h"
#include "tables/opentables.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// Runs an address search through two dialogs. FindDialogRun settles the tables, columns and
// matching options, and FindRunPass runs the match dialog between AddrMatchBegin and AddrMatchEnd,
// then tells the windows of the search table where the place is. One GeocodeOptions record carries
// the input, the stage reached and the result throughout, while each dialog's own state is a local
// of the function that runs it. In the match dialog a failed AddrMatch leads to MatchOfferChoices,
// and the entry picked from its list is fed into the next MatchRun. With mode 1 the same dialog
// walks the rows of a geocode, driven by a one-shot timer.
constexpr int kFindDialog = 3520, kMatchDialog = 2202;
constexpr std::uint32_t kFindDlgEvents = 0x48023;
constexpr std::uint32_t kMatchDlgEvents = 0x58023;  // with the timer that walks the rows
// The page size serves three places that must agree: the entries inserted, the step of the paging
// buttons and the test that enables the next button.
constexpr int kMatchPage = 6;

// Ids 1 and 2 are OK and Cancel in all three dialogs here and are handled as plain numbers. The
// static labels of the Find dialog take 20, 21, 22 and 24, stepping around the mark box at 23.
enum : int {
    kFdSearchTable = 4,
    kFdSearchColumn = 5,
    kFdRefineTable = 6,
    kFdRefineColumn = 7,
    kFdOptions = 14,
    kFdHelp = 15,
    kFdMark = 23,
};

// The ids tie the definitions in AddrMatchDialogRun to the cases of AddrMatchDlgProc. Most of the
// texts are filled in when the dialog is created, since they depend on the mode and on the chosen
// columns.
enum : int {
    kMdColumnName = 4,
    kMdAddress = 5,
    kMdRefineName = 6,
    kMdRefineText = 7,
    kMdList = 8,
    kMdPrevious = 9,
    kMdNext = 10,
    kMdMessage = 11,
    kMdSkip = 12,
    kMdCounts = 13,
    kMdExtraName = 14,
    kMdExtraValue = 15,
    kMdHandler = 16,
    kMdHelp = 17,
};

// What the entries of the match list stand for, and so what MatchRun does with a chosen one. With
// kListNone a selection is not looked at and the address is matched as it stands.
enum : int { kListNone = 0, kListNames = 1, kListRanges = 2, kListCandidates = 3 };

// The session's Find choices besides those Find Using keeps.
struct FindDefaults {
    // Starts as 1 and changes only when the Find dialog is confirmed with a target window; without
    // one the box is disabled and the earlier choice is kept.
    std::int16_t markInWindow = 1;
};
FindDefaults gFindDefaults;

// Looks for the pointer in the list of open tables and compares addresses only, so a remembered
// table that has since been closed is never read through. Null gives false.
bool TableStillOpen(const TableRec* table) {
    if (!table) return false;
    for (TableRec* t = TableUserListFirst(); t; t = t->next)
        if (t == table) return true;
    return false;
}

// ---- the options of a run: matching choices, inset and offset

enum : int {
    kFoAbbrs = 4,
    kFoClosestAddr = 5,
    kFoOtherBdy = 6,
    kFoHelp = 10,
    kFoInsetPercent = 11,
    kFoOffset = 12,
    kFoOffsetUnits = 13,
    kFoInsetDistance = 16,
    kFoInsetUnits = 17,
    kFoByPercent = 18,
    kFoByDistance = 19,
};
constexpr int kFindOptionsDialog = 3521;

// Lives for one run of the options dialog. The number fields are edited here and reach the
// GeocodeOptions record on OK, so Cancel and closing leave that record as it was.
struct FindOptionsState {
    GeocodeOptions* o = nullptr;
    // The last good values of the three number fields.
    std::int32_t insetPercent = 0, offset = 0, insetDistance = 0;
    // Set while the code itself writes to controls; FindOptionsDlgProc skips control events
    // meanwhile, so its own writes are not taken for typing.
    bool quiet = false;
};

// Reads the percent radio button, so it has to run after the radio pair has been set. The percent
// field and the distance field with its unit list are enabled in turn, never together.
void FindOptionsEnable(PwlWindow* w) {
    const bool percent = pwl_ctl_is_checked(pwl_ctl_get(w, kFoByPercent)) != 0;
    DlgEnableControl(w, kFoInsetPercent, percent);
    DlgEnableControl(w, kFoInsetDistance, !percent);
    DlgEnableControl(w, kFoInsetUnits, !percent);
}

// A number typed outside its range gives way to the last good one.
void FindOptionsKeepInRange(PwlWindow* w, FindOptionsState* s, int id, std::int32_t* good, int maximum) {
    // An empty field is left alone so that the user can clear it and type anew; the last good
    // value stays behind it and is what OK stores. With a maximum of 50 and a last good value of
    // 10, typing 60 puts 10 back, while 50 is accepted and becomes the last good value.
    const std::string text = DlgControlText(w, id);
    std::int32_t v = 0;
    if (text.empty()) return;
    if (DlgTextToLong(text.c_str(), &v) && v >= 0 && v <= maximum) {
        *good = v;
        return;
    }
    // Writing the old number back changes the control again; the flag keeps that change from
    // coming back into this check.
    s->quiet = true;
    DlgSetInt(w, id, *good);
    s->quiet = false;
}

// Control events pass the range checks while the user types, and OK is the one branch that writes
// to the GeocodeOptions record. A window without state data is answered with 1 and nothing else is
// done.
std::int32_t FindOptionsDlgProc(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<FindOptionsState*>(pwl_win_get_data(w));
    if (!s) return 1;
    GeocodeOptions* o = s->o;
    if (e->kind == kPwlEvCreate) {
        // The fields are filled one after another; without the flag, an event raised by one of
        // them could be handled while the others are still unset.
        s->quiet = true;
        DlgSetChecked(w, kFoAbbrs, o->abbrs != 0);
        DlgSetChecked(w, kFoClosestAddr, o->closestAddr != 0);
        DlgSetChecked(w, kFoOtherBdy, o->otherBdy != 0);
        DlgSetInt(w, kFoInsetPercent, s->insetPercent);
        DlgSetInt(w, kFoOffset, s->offset);
        DlgSetInt(w, kFoInsetDistance, s->insetDistance);
        DlgFillUnitList(w, kFoOffsetUnits, 0, o->offsetUnits);
        DlgFillUnitList(w, kFoInsetUnits, 0, o->insetUnits);
        DlgCheckRadio(w, o->insetAsDistance ? kFoByDistance : kFoByPercent, kFoByPercent, kFoByDistance);
        s->quiet = false;
        // Comes after the radio buttons are set, because the enabling is derived from them.
        FindOptionsEnable(w);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl && !s->quiet) {
        switch (e->control.id) {
            case kFoByPercent:
            case kFoByDistance:
                DlgCheckRadio(w, e->control.id, kFoByPercent, kFoByDistance);
                FindOptionsEnable(w);
                break;
            case kFoInsetPercent:
                FindOptionsKeepInRange(w, s, kFoInsetPercent, &s->insetPercent, 50);
                break;
            case kFoOffset:
                FindOptionsKeepInRange(w, s, kFoOffset, &s->offset, 32767);
                break;
            case kFoInsetDistance:
                FindOptionsKeepInRange(w, s, kFoInsetDistance, &s->insetDistance, 32767);
                break;
            case 1: {
                o->abbrs = pwl_ctl_is_checked(pwl_ctl_get(w, kFoAbbrs)) ? 1 : 0;
                o->closestAddr = pwl_ctl_is_checked(pwl_ctl_get(w, kFoClosestAddr)) ? 1 : 0;
                o->otherBdy = pwl_ctl_is_checked(pwl_ctl_get(w, kFoOtherBdy)) ? 1 : 0;
                // The three fields are checked once more before they are stored, so the values
                // taken over are the last good ones even when a field is empty or out of range at
                // this moment.
                FindOptionsKeepInRange(w, s, kFoInsetPercent, &s->insetPercent, 50);
                FindOptionsKeepInRange(w, s, kFoOffset, &s->offset, 32767);
                FindOptionsKeepInRange(w, s, kFoInsetDistance, &s->insetDistance, 32767);
                // The narrowing loses nothing for values accepted by the check: the percentage is
                // at most 50 and the two distances at most 32767, the largest 16-bit signed
                // number.
                o->insetPercent = static_cast<std::int16_t>(s->insetPercent);
                o->offset = static_cast<std::int16_t>(s->offset);
                o->insetDistance = static_cast<std::int16_t>(s->insetDistance);
                o->insetAsDistance = pwl_ctl_is_checked(pwl_ctl_get(w, kFoByDistance)) ? 1 : 0;
                // The unit already held is passed along with the list, as it is when the lists are
                // filled on creation.
                o->offsetUnits = static_cast<std::uint16_t>(
                    DlgGetListUnit(w, kFoOffsetUnits, 0, static_cast<std::int16_t>(o->offsetUnits)));
                o->insetUnits = static_cast<std::uint16_t>(
                    DlgGetListUnit(w, kFoInsetUnits, 0, static_cast<std::int16_t>(o->insetUnits)));
                // The inset and offset are kept in the preferences for the next session.
                const std::int16_t fields[6] = {
                    o->insetPercent,    o->offset,        static_cast<std::int16_t>(o->offsetUnits),
                    o->insetAsDistance, o->insetDistance, static_cast<std::int16_t>(o->insetUnits)};
                // Six 16-bit values are stored as one block of 12 bytes. The order in the array is
                // therefore the stored layout, and a reader of the block has to use the same
                // order.
                PrefsSet(fields, 6, 2, sizeof fields);
                pwl_win_destroy(w);
                break;
            }
            case 2:
                pwl_win_destroy(w);
                break;
            case kFoHelp:
                ShowHelpTopic(1, kFindOptionsDialog);
                break;
            default:
                break;
        }
    }
    return 1;
}

// Copies the three numbers into the dialog's state and runs the dialog on it; the other choices
// are read from and written to the record directly. The title and label strings must stay alive
// until the dialog has ended, since the definitions hold pointers into them.
void FindOptionsRun(GeocodeOptions* o) {
    FindOptionsState s;
    s.o = o;
    s.insetPercent = o->insetPercent;
    s.offset = o->offset;
    s.insetDistance = o->insetDistance;
    std::string title = LoadResString(kStrFindOptionsTitle), abbrs = LoadResString(kStrGeoAbbrsLabel),
                closest = LoadResString(kStrGeoClosestAddrLabel),
                other = LoadResString(kStrFindOtherBdyLabel),
                percent = LoadResString(kStrFindInsetPercentLabel),
                distance = LoadResString(kStrFindInsetDistanceLabel),
                offset = LoadResString(kStrFindOffsetLabel), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 60, 60, 208, 330, title.c_str(), 0),
        DialogDef(kPwlCtlCheckBox, 6, 6, 16, 264, abbrs.c_str(), kFoAbbrs),
        DialogDef(kPwlCtlCheckBox, 20, 6, 30, 264, closest.c_str(), kFoClosestAddr),
        DialogDef(kPwlCtlCheckBox, 34, 6, 44, 264, other.c_str(), kFoOtherBdy),
        DialogDef(kPwlCtlRadio, 52, 6, 62, 180, percent.c_str(), kFoByPercent),
        DialogDef(kPwlCtlEdit, 50, 184, 64, 224, nullptr, kFoInsetPercent),
        DialogDef(kPwlCtlRadio, 70, 6, 80, 180, distance.c_str(), kFoByDistance, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlEdit, 68, 184, 82, 224, nullptr, kFoInsetDistance),
        DialogDef(kPwlCtlListButton, 68, 228, 140, 264, nullptr, kFoInsetUnits),
        DialogDef(kPwlCtlText, 90, 6, 100, 180, offset.c_str(), 20),
        DialogDef(kPwlCtlEdit, 88, 184, 102, 224, nullptr, kFoOffset),
        DialogDef(kPwlCtlListButton, 88, 228, 160, 264, nullptr, kFoOffsetUnits),
        DialogDef(kPwlCtlPushButton, 120, 30, 134, 90, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 120, 100, 134, 160, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 120, 170, 134, 230, "Help", kFoHelp),
        PwlControlDef{},
    };
    RunNumberedDialog(kFindOptionsDialog, defs, kFindDlgEvents, FindOptionsDlgProc,
                      reinterpret_cast<PwlAttrValue>(&s));
}

// ---- the Find dialog

struct FindDlgState {
    // Tables and columns are held by name, not by pointer: the lists show names, and FindDialogRun
    // looks the tables up again once the dialog has ended.
    std::string searchTable, searchColumn, refineTable, refineColumn;
    // The tables whose columns the two column lists show at present; FindFillColumns compares
    // against them to avoid refilling a list, and losing its selection, when the table has not
    // changed.
    std::string searchShown, refineShown;
    std::int16_t mark = 1;
    bool hasTarget = false;
    // Set by OK alone, and only for a complete choice; Cancel and closing leave it false, which
    // makes FindDialogRun return false.
    bool ok = false;
    GeocodeOptions* o = nullptr;
};

// Offers for refining only listable tables whose base table has a map part with a nonzero storage
// kind.
Flag16 FindRefineTableFilter(const TableRec* table) {
    return TableIsListable(table) && BaseTableOf(const_cast<TableRec*>(table)) &&
           BaseTableOf(const_cast<TableRec*>(table))->mapPart.storageKind;
}

// An empty name leaves the list's selection as it is, which is the case when there is no
// remembered choice.
void FindChooseText(PwlWindow* w, int id, const std::string& text) {
    if (!text.empty()) DlgSelectListText(w, id, text.c_str());
}

// Keeps each column list in step with the table list above it. The forced call on creation fills
// both lists; later calls refill only the list whose table has changed.
void FindFillColumns(PwlWindow* w, FindDlgState* s, bool force) {
    const std::string none = LoadResString(kStrGeoNoColumn);
    std::string search = DlgListChosenText(w, kFdSearchTable);
    if (force || search != s->searchShown) {
        s->searchShown = search;
        TableRec* t = FindTableByName(search.c_str());
        // Only columns with an index are offered, because the match dialog later reads the names
        // of the search column through that index. With no table the count is 0 and the list gets
        // no columns.
        DlgFillColumnList(w, kFdSearchColumn, &t, t ? 1 : 0, ColumnHasIndex, 0);
        // A remembered column belongs to the remembered table. Choosing another table forgets it
        // for the rest of the dialog, so returning to the first table does not select the column
        // again.
        if (search != s->searchTable) s->searchColumn.clear();
        FindChooseText(w, kFdSearchColumn, s->searchColumn);
    }
    std::string refine = DlgListChosenText(w, kFdRefineTable);
    if (force || refine != s->refineShown) {
        s->refineShown = refine;
        // The entry for no refine table is an ordinary list text, so it is compared by its text
        // and turned into a null table; the column list then comes out empty and disabled.
        TableRec* t = refine == none ? nullptr : FindTableByName(refine.c_str());
        std::vector<std::string> names = PickerColumnNames(&t, t ? 1 : 0, ColumnIsCharOrNumeric, 0);
        CtlComboSetItems(w, kFdRefineColumn, names, 0);
        if (refine != s->refineTable) s->refineColumn.clear();
        FindChooseText(w, kFdRefineColumn, s->refineColumn);
        DlgEnableControl(w, kFdRefineColumn, t != nullptr);
    }
}

// Creation fills the table lists before the column lists, since the columns follow from the chosen
// tables. OK copies the selections into the state by name and closes; the result is judged in
// FindDialogRun.
std::int32_t FindDlgProc(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<FindDlgState*>(pwl_win_get_data(w));
    if (!s) return 1;
    if (e->kind == kPwlEvCreate) {
        DlgFillTableList(w, kFdSearchTable, TableListableForPicker, 0);
        FindChooseText(w, kFdSearchTable, s->searchTable);
        DlgFillTableList(w, kFdRefineTable, FindRefineTableFilter, 0);
        // Inserted at the top after the list has been filled, so that index 0 means no refine
        // table in the line that chooses the default.
        pwl_list_insert(pwl_ctl_get(w, kFdRefineTable), 0, LoadResString(kStrGeoNoColumn));
        if (s->refineTable.empty())
            DlgListChoose(w, kFdRefineTable, 0);
        else
            FindChooseText(w, kFdRefineTable, s->refineTable);
        FindFillColumns(w, s, true);
        // The box shows the session's choice only when there is a window to mark; otherwise it is
        // unchecked and disabled.
        DlgSetChecked(w, kFdMark, s->hasTarget && s->mark);
        DlgEnableControl(w, kFdMark, s->hasTarget);
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        switch (e->control.id) {
            case kFdSearchTable:
            case kFdRefineTable:
                FindFillColumns(w, s, false);
                break;
            case 1: {
                s->searchTable = DlgListChosenText(w, kFdSearchTable);
                s->searchColumn = DlgListChosenText(w, kFdSearchColumn);
                s->refineTable = DlgListChosenText(w, kFdRefineTable);
                // The text for no refine table is turned back into an empty name, the form used by
                // the state and by the code after the dialog.
                if (s->refineTable == LoadResString(kStrGeoNoColumn)) s->refineTable.clear();
                s->refineColumn = s->refineTable.empty() ? "" : DlgListChosenText(w, kFdRefineColumn);
                if (s->hasTarget) s->mark = pwl_ctl_is_checked(pwl_ctl_get(w, kFdMark)) ? 1 : 0;
                // A search table and its column are required. Refining is optional, but a refine
                // table without a column does not count as complete.
                s->ok = !s->searchTable.empty() && !s->searchColumn.empty() &&
                        (s->refineTable.empty() || !s->refineColumn.empty());
                pwl_win_destroy(w);
                break;
            }
            case 2:
                pwl_win_destroy(w);
                break;
            case kFdOptions:
                // The options dialog writes straight into the record on its own OK, independently
                // of how the Find dialog ends afterwards.
                FindOptionsRun(s->o);
                break;
            case kFdHelp:
                ShowHelpTopic(1, kFindDialog);
                break;
            default:
                break;
        }
    }
    return 1;
}

}  // namespace

// Turns the record's tables and columns into names for the dialog, and the chosen names back into
// tables and columns. The record must not be null. False means cancelled, incomplete, or a search
// table or column that could not be found again by name.
bool FindDialogRun(GeocodeOptions* o) {
    PwlWindow* target = o ? o->window : nullptr;
    FindDlgState s;
    if (o->searchTable) {
        s.searchTable = o->searchTable->alias;
        // The index is checked against the table's present column count before the column array is
        // read; an index out of range simply leaves no column preselected.
        if (o->searchColumn >= 0 && o->searchColumn < o->searchTable->columnCount)
            s.searchColumn = TableColumns(o->searchTable)[o->searchColumn].name;
    }
    if (o->refineTable) {
        s.refineTable = o->refineTable->alias;
        if (o->refineColumn >= 0 && o->refineColumn < o->refineTable->columnCount)
            s.refineColumn = TableColumns(o->refineTable)[o->refineColumn].name;
    }
    s.hasTarget = target != nullptr;
    s.mark = gFindDefaults.markInWindow;
    s.o = o;
    std::string title = LoadResString(kStrFindTitle), search = LoadResString(kStrGeoSearchLabel),
                column = LoadResString(kStrGeoColumnLabel), refine = LoadResString(kStrFindRefineTableLabel),
                refineColumn = LoadResString(kStrFindRefineColumnLabel),
                mark = LoadResString(kStrFindMarkLabel), cancel = LoadResString(kStrCancel),
                options = LoadResString(kStrFindOptionsButton);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 172, 280, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 6, 18, 100, search.c_str(), 20),
        DialogDef(kPwlCtlListButton, 6, 104, 80, 234, nullptr, kFdSearchTable),
        DialogDef(kPwlCtlText, 26, 6, 36, 100, column.c_str(), 21),
        DialogDef(kPwlCtlListButton, 24, 104, 98, 234, nullptr, kFdSearchColumn),
        DialogDef(kPwlCtlText, 48, 6, 58, 100, refine.c_str(), 22),
        DialogDef(kPwlCtlListButton, 46, 104, 120, 234, nullptr, kFdRefineTable),
        DialogDef(kPwlCtlText, 66, 6, 76, 100, refineColumn.c_str(), 24),
        DialogDef(kPwlCtlListButton, 64, 104, 138, 234, nullptr, kFdRefineColumn),
        DialogDef(kPwlCtlCheckBox, 86, 6, 96, 234, mark.c_str(), kFdMark),
        DialogDef(kPwlCtlPushButton, 110, 6, 124, 60, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 110, 64, 124, 118, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 110, 122, 124, 176, options.c_str(), kFdOptions),
        DialogDef(kPwlCtlPushButton, 110, 180, 124, 234, "Help", kFdHelp),
        PwlControlDef{},
    };
    RunNumberedDialog(kFindDialog, defs, kFindDlgEvents, FindDlgProc, reinterpret_cast<PwlAttrValue>(&s));
    if (!s.ok) return false;
    TableRec* t = FindTableByName(s.searchTable.c_str());
    if (!t) return false;
    o->searchTable = t;
    // A negative index stands for a name the table does not have; the function's result is decided
    // by it at the end.
    o->searchColumn = PickerColumnIndex(t, s.searchColumn.c_str());
    o->refineTable = s.refineTable.empty() ? nullptr : FindTableByName(s.refineTable.c_str());
    o->refineColumn = o->refineTable ? PickerColumnIndex(o->refineTable, s.refineColumn.c_str()) : -1;
    // Refining needs both parts, so a column that is not found drops the refine table too and the
    // match runs without refining.
    if (o->refineColumn < 0) o->refineTable = nullptr;
    // Both the session's default and the record take the choice, but only when there was a window
    // for which the box could be used.
    if (target) gFindDefaults.markInWindow = o->markInWindow = s.mark;
    // Find Using and the dialog keep the same choices.
    FindSettings kept = *FindCurrentSettings();
    // The settings start as a copy of the current ones, so fields this dialog does not offer, such
    // as the closest object choice, keep their values when the copy is stored.
    kept.table = o->searchTable;
    kept.column = o->searchColumn;
    kept.refineTable = o->refineTable;
    // Without a refine table the kept column is 0, not the -1 of the record.
    // FindOptionsFromDefaults reads it only together with a refine table.
    kept.refineColumn = o->refineTable ? o->refineColumn : 0;
    kept.abbreviations = o->abbrs;
    kept.closestAddress = o->closestAddr;
    kept.otherBoundary = o->otherBdy;
    FindSettingsStore(&kept);
    return o->searchColumn >= 0;
}

namespace {

// ---- the match dialog

struct MatchDlgState {
    // State of one run of the match dialog. The names and ranges are gathered here when a stage
    // fails, while candidate places stay in the GeocodeOptions record, so listKind decides which
    // of the three collections an entry number refers to.
    GeocodeOptions* o = nullptr;
    int listKind = kListNone;
    int firstShown = 1;  // 1-based entry at the top of the list
    std::vector<std::string> names;
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    // The dialog's result: set when a single find succeeds, or in a geocode when runFlag ends the
    // run.
    bool found = false;
    bool quiet = false;  // the dialog itself is setting a control's text
    // The pending timer, or 0 for none. It has to return to 0 after firing, because a new one is
    // started only when none is pending.
    std::int32_t timer = 0;
};

// The ends of ranges as entries: a pair of equal numbers is one number.
void MatchCollectRanges(MatchDlgState* s) {
    // The set is a flat run of pairs, and a last number without a partner is ignored. The ends are
    // put in ascending order, pairs of two zeros are dropped, and equal ranges are kept once: 12,
    // 4, 0, 0, 4, 12 gives the single range 4 to 12.
    s->ranges.clear();
    const std::vector<std::int32_t>& r = s->o->rangeSet;
    for (std::size_t i = 0; i + 1 < r.size(); i += 2) {
        std::pair<std::int32_t, std::int32_t> e{std::min(r[i], r[i + 1]), std::max(r[i], r[i + 1])};
        if (e.first == 0 && e.second == 0) continue;
        if (std::find(s->ranges.begin(), s->ranges.end(), e) == s->ranges.end()) s->ranges.push_back(e);
    }
    std::sort(s->ranges.begin(), s->ranges.end());
}

// The distinct names of the search column, in the index's order.
void MatchCollectNames(MatchDlgState* s) {
    // Walks the whole index of the search column, one step per distinct key, so the work grows
    // with the number of different names. It also moves the search table's current row, as the
    // text of a name is read from a fetched row.
    s->names.clear();
    GeocodeOptions* o = s->o;
    IndexKey k{};
    IndexRefMakeKey(&o->indexRef, &k);
    IndexRefSeek(&o->indexRef, kSeekRewind, nullptr, nullptr);
    char text[256];
    while (IndexRefSeek(&o->indexRef, kSeekNextDistinct, nullptr, &k)) {
        std::int16_t end = 0;
        // Keys without a usable row, and rows that cannot be fetched, are passed over; the walk
        // goes on with the next key.
        if (k.row <= 0 || !FetchRow(o->searchTable, kFetchRow, k.row, nullptr, nullptr, &end) || end)
            continue;
        text[0] = 0;
        QueryColumnText(&TableColumns(o->searchTable)[o->searchColumn], text, sizeof text);
        StrTrimRight(text);
        // Comparing with the last name is enough for equal neighbours, which arise when texts
        // become the same once trailing blanks are trimmed or the text is cut to the buffer. Blank
        // names are left out.
        if (text[0] && (s->names.empty() || s->names.back() != text)) s->names.push_back(text);
    }
    // The key was made by IndexRefMakeKey and is released here, after the loop; the skipped rows
    // use continue and so still lead to this line.
    IndexKeyClear(&k);
}

// Depends on listKind, so the kind must be set before entries are counted, scored or paged.
int MatchEntryCount(const MatchDlgState* s) {
    switch (s->listKind) {
        case kListNames:
            return static_cast<int>(s->names.size());
        case kListRanges:
            return static_cast<int>(s->ranges.size());
        case kListCandidates:
            return static_cast<int>(s->o->candidates.size());
        default:
            return 0;
    }
}

// Each kind's entry text: a name as the search column shows it, a house
// number or a range of them, a candidate place.
std::string AddrNameEntryText(const MatchDlgState* s, int index) {
    // The index of the entry text functions is 0-based, while the entry numbers of the list and of
    // firstShown start at 1. The callers subtract the one and keep the index in range.
    return s->names[static_cast<std::size_t>(index)];
}

std::string AddrRangeEntryText(const MatchDlgState* s, int index) {
    char text[96];
    const auto& r = s->ranges[static_cast<std::size_t>(index)];
    if (r.first == r.second)
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(r.first));
    else
        std::snprintf(text, sizeof text, "%ld - %ld", static_cast<long>(r.first),
                      static_cast<long>(r.second));
    return text;
}

std::string AddrCandidateEntryText(const MatchDlgState* s, int index) {
    const AddrCandidate& c = s->o->candidates[static_cast<std::size_t>(index)];
    // A candidate without a text of its own is shown by its coordinates, with six significant
    // digits.
    if (!c.text.empty()) return c.text;
    char text[96];
    std::snprintf(text, sizeof text, "%.6g, %.6g", c.point.x, c.point.y);
    return text;
}

std::string MatchEntryText(const MatchDlgState* s, int index) {
    switch (s->listKind) {
        case kListNames:
            return AddrNameEntryText(s, index);
        case kListRanges:
            return AddrRangeEntryText(s, index);
        case kListCandidates:
            return AddrCandidateEntryText(s, index);
        default:
            return "";
    }
}

// The page from the first shown entry: at most six entries.
void AddrListInsertPage(const MatchDlgState* s, PwlWindow* list, int count,
                        std::string (*text)(const MatchDlgState*, int)) {
    for (int i = s->firstShown; i < s->firstShown + kMatchPage && i <= count; ++i)
        pwl_list_insert(list, -1, text(s, i - 1).c_str());
}

// Kind 1: the distinct names of the search column's index.
void AddrListFillNames(const MatchDlgState* s, PwlWindow* list) {
    AddrListInsertPage(s, list, static_cast<int>(s->names.size()), AddrNameEntryText);
}

// Kind 2: the house numbers and ranges the street's rows hold.
void AddrListFillRanges(const MatchDlgState* s, PwlWindow* list) {
    AddrListInsertPage(s, list, static_cast<int>(s->ranges.size()), AddrRangeEntryText);
}

// Kind 3: the candidate places of an address that more than one region holds.
void AddrListFillCandidates(const MatchDlgState* s, PwlWindow* list) {
    AddrListInsertPage(s, list, static_cast<int>(s->o->candidates.size()), AddrCandidateEntryText);
}

// Shows the page of a kind (0 only clears) from the first shown entry, with
// the paging buttons enabled where there are entries before and after it.
void AddrListFill(PwlWindow* w, MatchDlgState* s, int kind, int selected) {
    // The kind is stored first because the count is taken from it. firstShown and selected are
    // 1-based, and a selected of 0 selects nothing. With 14 entries and firstShown 7, entries 7 to
    // 12 are shown, the next button is enabled since 14 is at least 13, and selecting entry 9
    // marks row 2 of the list.
    PwlWindow* list = pwl_ctl_get(w, kMdList);
    s->listKind = kind;
    pwl_list_suspend(list);
    pwl_list_clear(list);
    const int count = MatchEntryCount(s);
    // The upper bound is kept at 1 for an empty list, so the clamp has a valid range and
    // firstShown is never below 1.
    s->firstShown = std::clamp(s->firstShown, 1, std::max(1, count));
    if (kind == kListNames)
        AddrListFillNames(s, list);
    else if (kind == kListRanges)
        AddrListFillRanges(s, list);
    else if (kind == kListCandidates)
        AddrListFillCandidates(s, list);
    pwl_list_resume(list);
    if (selected >= s->firstShown && selected < s->firstShown + kMatchPage && selected <= count)
        pwl_list_select(list, selected - s->firstShown, 1);
    DlgEnableControl(w, kMdPrevious, s->firstShown > 1);
    DlgEnableControl(w, kMdNext, count >= s->firstShown + kMatchPage);
}

// The previous page (direction 3) or the next (4) of the list shown.
enum : int { kAddrPagePrevious = 3, kAddrPageNext = 4 };
// Moves by a whole page and lets the clamp catch the start of the list: from entry 5 the previous
// page would begin at -1 and begins at 1. From 7 of 14 entries the next page begins at 13 and
// shows two. The new page has no selection.
void AddrListPage(MatchDlgState* s, PwlWindow* w, int direction) {
    const int count = MatchEntryCount(s);
    const int step = direction == kAddrPageNext ? kMatchPage : -kMatchPage;
    s->firstShown = std::clamp(s->firstShown + step, 1, std::max(1, count));
    AddrListFill(w, s, s->listKind, 0);
}

// Writes made by the dialog go through here, so that the change they cause in an edit control is
// not handled as typing; in the address field that would reset the match in progress.
void MatchSetText(PwlWindow* w, MatchDlgState* s, int id, const char* text) {
    s->quiet = true;
    DlgSetItemText(w, id, text);
    s->quiet = false;
}

// Forgets the match and the offered choices together, so that no list entry can be applied to an
// address it was not offered for. The message is cleared for a single find only. Callers put the
// address back into the record afterwards.
void MatchReset(PwlWindow* w, MatchDlgState* s) {
    AddrMatchReset(s->o);
    s->names.clear();
    s->ranges.clear();
    s->firstShown = 1;
    AddrListFill(w, s, kListNone, 0);
    if (s->o->mode == 0) MatchSetText(w, s, kMdMessage, "");
}

// Scores each entry of the current kind against the sought text and gives the 1-based number of
// the best. The first of equal scores wins. The answer is 1 when nothing scores above 0 and also
// when there are no entries; AddrListFill then finds entry 1 beyond the count and selects nothing.
int MatchBestEntry(const MatchDlgState* s, const char* sought) {
    int best = 1, bestScore = 0;
    for (int i = 0; i < MatchEntryCount(s); ++i) {
        int score = NamesMatchLoosely(MatchEntryText(s, i).c_str(), sought);
        if (score > bestScore) {
            bestScore = score;
            best = i + 1;
        }
    }
    return best;
}

// The address control shows the street with its number, in the order the preference gives.
std::string MatchAddressText(const GeocodeOptions* o) {
    // Without a number the street stands alone. With number 12 and the street High St the text is
    // "High St 12" when the preference is nonzero, otherwise "12 High St".
    if (!o->numberGiven) return o->address;
    std::int16_t after = 0;
    AddrPrefsGet(&after, 6, 0, sizeof after);
    char text[300];
    if (after)
        std::snprintf(text, sizeof text, "%s %ld", o->address, static_cast<long>(o->houseNumber));
    else
        std::snprintf(text, sizeof text, "%ld %s", static_cast<long>(o->houseNumber), o->address);
    return text;
}

// After a failed stage: the list and the message that ask for a choice.
void MatchOfferChoices(PwlWindow* w, MatchDlgState* s) {
    GeocodeOptions* o = s->o;
    // The stage at which AddrMatch stopped decides the offer: 1 lists names, 2 lists numbers or
    // reports a missing crossing, and the others list candidate places.
    s->firstShown = 1;
    MessageId message = kStrFindNameNotFound;
    if (o->stage == 1) {
        // With nothing typed there is nothing to compare names with, so the user is asked for an
        // address, or for a name when the table has no ranges, and the index is not read.
        if (o->address[0] == 0) {
            AddrListFill(w, s, kListNone, 0);
            MatchSetText(w, s, kMdMessage,
                         LoadResString(o->hasRanges ? kStrFindTypeAddress : kStrFindTypeName));
            return;
        }
        MatchCollectNames(s);
        // The kind is set before the scoring because MatchBestEntry counts and reads entries
        // through it.
        s->listKind = kListNames;
        // For a crossing whose second street failed, intersection is 2 and that street is the one
        // to compare.
        const char* sought = o->intersection == 2 ? o->secondStreet : o->address;
        const int best = MatchBestEntry(s, sought);
        // The page starts a few names before the likeliest one.
        s->firstShown = std::max(1, best - 4);
        AddrListFill(w, s, kListNames, best);
    } else if (o->stage == 2) {
        if (o->intersection) {
            message = kStrFindNoCrossing;
            AddrListFill(w, s, kListNone, 0);
        } else {
            // The first range is preselected, so OK without a further choice takes it. When no
            // range was collected the list stays empty, and the message says whether the table has
            // no ranges at all or none was met.
            MatchCollectRanges(s);
            message = !o->hasRanges       ? kStrFindNoRanges
                      : s->ranges.empty() ? kStrFindNoRangeMet
                                          : kStrFindRangesMet;
            AddrListFill(w, s, kListRanges, 1);
        }
    } else {
        message = o->candidates.size() > 1 ? kStrFindAmbiguous : kStrFindRefineNotFound;
        s->listKind = kListCandidates;
        // The place whose text comes closest to the refine text is preselected. Without candidates
        // the list is cleared and the message says that the refine text was not found.
        AddrListFill(w, s, o->candidates.empty() ? kListNone : kListCandidates,
                     o->candidates.empty() ? 0 : MatchBestEntry(s, o->refineText));
        if (o->candidates.size() > 1 && !o->refineText[0]) message = kStrFindChoosePlace;
    }
    MatchSetText(w, s, kMdMessage, LoadResString(message));
}

void MatchRecomputeCode(GeocodeOptions* o, bool ok) {
    // The parts add up to one code whose sign tells success from failure. Name part 5, number part
    // 70 and refine part 600 give 675 for a match and -675 for a failure; a user part of 1000000
    // makes that 1000675 or -1000675.
    const std::int32_t sum = o->namePart + o->numberPart + o->refinePart + o->userPart;
    o->resultCode = ok ? sum : -sum;
}

// Runs the match from its stage, with the chosen list entry when there is one.
bool MatchRun(PwlWindow* w, MatchDlgState* s) {
    GeocodeOptions* o = s->o;
    // The list gives a 0-based row of the visible page, and firstShown turns it into a 1-based
    // entry: row 2 of a page starting at 7 is entry 9, stored at index 8. With no selection, or an
    // entry beyond the count, the address is matched as it stands.
    const int chosen = s->listKind != kListNone ? DlgListChosenIndex(w, kMdList) : -1;
    const int entry = chosen >= 0 ? s->firstShown + chosen : 0;
    if (entry > 0 && entry <= MatchEntryCount(s)) {
        const int kind = s->listKind;
        if (kind == kListCandidates) {
            // Copied, not referenced, because the candidates are cleared a few lines below while
            // the copy is still part of this step.
            const AddrCandidate c = o->candidates[static_cast<std::size_t>(entry - 1)];
            o->point = c.point;
            o->datum = c.datum;
            o->matchedRow = static_cast<std::uint32_t>(c.row);
            o->candidates.clear();
            o->refinePart = 600;
            // The place is already known from the candidate, so the match is marked as past its
            // last stage here and AddrMatch is not run again.
            o->stage = 4;
            MatchRecomputeCode(o, true);
            return true;
        }
        if (kind == kListNames) {
            const std::string name = s->names[static_cast<std::size_t>(entry - 1)];
            std::string shown;
            // One street of the crossing is replaced by the chosen name and the other is kept:
            // with intersection 2, the first street A and the chosen name B give "A && B". The
            // text is put together before the reset below, while the old streets are still in the
            // record.
            if (o->intersection) {
                const std::string first = o->intersection == 1 ? name : std::string(o->address);
                const std::string second = o->intersection == 2 ? name : std::string(o->secondStreet);
                shown = first + " && " + second;
            } else if (o->numberGiven) {
                // The name replaces the street first, so that MatchAddressText joins it with the
                // number already given.
                StrCopyBounded(o->address, name.c_str(), sizeof o->address);
                shown = MatchAddressText(o);
            } else {
                shown = name;
            }
            AddrMatchReset(o);
            StrCopyBounded(o->address, shown.c_str(), sizeof o->address);
            StrCopyBounded(o->addressEntered, shown.c_str(), sizeof o->addressEntered);
            MatchSetText(w, s, kMdAddress, o->addressEntered);
            // Clearing the list also sets its kind to none, so the next OK does not apply the old
            // selection a second time.
            AddrListFill(w, s, kListNone, 0);
            const bool ok = AddrMatch(o) != 0;
            // A stage beyond 1 means the chosen name was accepted, even if a later stage failed.
            // The name part then records the choice, and the code is computed anew with the sign
            // of the outcome.
            if (o->stage > 1) {
                o->namePart = 5;
                MatchRecomputeCode(o, ok);
            }
            return ok;
        }
        if (kind == kListRanges) {
            // The low end of the range becomes the house number: choosing 4 - 12 matches number 4.
            // The match is not reset here, so it goes on from the stage where the number was
            // missing.
            o->houseNumber = s->ranges[static_cast<std::size_t>(entry - 1)].first;
            o->numberGiven = 1;
            const std::string shown = MatchAddressText(o);
            StrCopyBounded(o->addressEntered, shown.c_str(), sizeof o->addressEntered);
            MatchSetText(w, s, kMdAddress, shown.c_str());
            AddrListFill(w, s, kListNone, 0);
            const bool ok = AddrMatch(o) != 0;
            // Past stage 2 the chosen number was accepted; the number part records that and the
            // code is added up again.
            if (o->stage > 2) {
                o->numberPart = 70;
                MatchRecomputeCode(o, ok);
            }
            return ok;
        }
    }
    return AddrMatch(o) != 0;
}

// Geocode: the next row (or the current one again); false while it waits for the user.
void MatchGeocodeStep(PwlWindow* w, MatchDlgState* s, int retry) {
    GeocodeOptions* o = s->o;
    // OK and the skip button stay disabled while a row is worked on, and are enabled at the end
    // only when the row needs the user.
    DlgEnableControl(w, 1, false);
    DlgEnableControl(w, kMdSkip, false);
    // A retry must not reset, since MatchRun has just settled the match of the current row and the
    // retry is there to use it.
    if (!retry) MatchReset(w, s);
    const Flag16 done = GeocodeNextRow(o, retry);
    char counts[256];
    GeocodeProgressLine(o, counts, sizeof counts);
    MatchSetText(w, s, kMdCounts, counts);
    // A set runFlag ends the whole geocode. The window is destroyed, so nothing below may touch
    // its controls.
    if (o->runFlag) {
        s->found = true;
        pwl_win_destroy(w);
        return;
    }
    if (done) {
        // The next row follows without the user.
        if (!s->timer) s->timer = pwl_timer_create(w, 1);
        return;
    }
    // From here on the row waits for the user: its texts are shown, the choices for the failed
    // stage offered and the buttons enabled.
    MatchSetText(w, s, kMdAddress, o->addressEntered);
    MatchSetText(w, s, kMdRefineText, o->refineText);
    if (o->extraColumn >= 0) {
        char extra[256] = "";
        QueryColumnText(&TableColumns(o->geocodeTable)[o->extraColumn], extra, sizeof extra);
        MatchSetText(w, s, kMdExtraValue, extra);
    }
    MatchOfferChoices(w, s);
    DlgEnableControl(w, 1, true);
    DlgEnableControl(w, kMdSkip, true);
    DlgFocusControl(w, 1);
}

// The common path of OK, a list choice, the address handler and the timer of a single find. A
// failure keeps the dialog open with new choices; a success closes it, or in a geocode moves on
// from the current row.
void MatchProceed(PwlWindow* w, MatchDlgState* s) {
    GeocodeOptions* o = s->o;
    if (o->mode == 1) {
        // The user's choice or edit counts for the current row.
        const bool ok = MatchRun(w, s);
        if (!ok) {
            MatchOfferChoices(w, s);
            return;
        }
        // The 1 marks a retry: the row just settled is processed again with its match before the
        // run goes on to the next.
        MatchGeocodeStep(w, s, 1);
        return;
    }
    MatchSetText(w, s, kMdMessage, "");
    const bool ok = MatchRun(w, s);
    o->runFlag = ok ? 1 : 0;
    if (ok) {
        s->found = true;
        pwl_win_destroy(w);
        return;
    }
    MatchOfferChoices(w, s);
    DlgEnableControl(w, kMdSkip, true);
}

// A CommandInfo value as plain text (256 characters at most); empty when unset.
std::string MatchCommandInfoText(int slot) {
    ValueCell cell;
    // Zeroed because FreeValue runs on the cell in either case, also when GetCommandInfo gives
    // nothing.
    std::memset(&cell, 0, sizeof cell);
    std::string text;
    if (GetCommandInfo(&cell, slot)) {
        char buffer[257] = {};
        if (ValueToText(&cell, buffer, sizeof buffer, -1, 0)) text = buffer;
    }
    FreeValue(&cell);
    return text;
}

// The applications' address handler: it gets the address and the refine
// text in CommandInfo 2 and 3 and may give them back changed, which then
// match as after OK. Two empty texts change nothing.
void MatchRunHandler(PwlWindow* w, MatchDlgState* s) {
    GeocodeOptions* o = s->o;
    // Cleared first, so that values left by an earlier command cannot be read back as the
    // handler's answer.
    ClearCommandInfo();
    SetCommandInfo(2, kValString, DlgControlText(w, kMdAddress).c_str());
    SetCommandInfo(3, kValString, o->refineText);
    RunAppHandlers(kHandlerAddressMatch);
    const std::string address = MatchCommandInfoText(2), refine = MatchCommandInfoText(3);
    // One empty text is taken as an answer: an address returned with an empty refine text also
    // empties the refine field.
    if (address.empty() && refine.empty()) return;
    // The reset comes before the new texts are stored, and the controls are written through
    // MatchSetText, so the edit cases of the dialog do not reset the match again.
    MatchReset(w, s);
    StrCopyBounded(o->addressEntered, address.c_str(), sizeof o->addressEntered);
    StrCopyBounded(o->address, address.c_str(), sizeof o->address);
    StrCopyBounded(o->refineText, refine.c_str(), sizeof o->refineText);
    MatchSetText(w, s, kMdAddress, o->addressEntered);
    MatchSetText(w, s, kMdRefineText, o->refineText);
    o->userPart = o->mode == 1 ? 1000000 : 0;
    MatchProceed(w, s);
}

// Creation prepares the controls for one of three uses: a geocode, a failed Find statement, or an
// address still to be typed. The first two start by timer, so their work begins after creation is
// over. After that, edits reset the match, while OK and list choices carry it on.
std::int32_t AddrMatchDlgProc(PwlWindow* w, PwlEvent* e) {
    auto* s = reinterpret_cast<MatchDlgState*>(pwl_win_get_data(w));
    if (!s) return 1;
    GeocodeOptions* o = s->o;
    if (e->kind == kPwlEvCreate) {
        DlgEnableControl(w, kMdPrevious, false);
        DlgEnableControl(w, kMdNext, false);
        const QueryColumn* c = &TableColumns(o->searchTable)[o->searchColumn];
        MatchSetText(w, s, kMdColumnName, c->name);
        // Refining counts only with both a table and a column; otherwise its label and field are
        // hidden, and DlgShowControl disables them as well.
        const bool refine = o->refineTable && o->refineColumn >= 0;
        DlgShowControl(w, kMdRefineName, refine);
        DlgShowControl(w, kMdRefineText, refine);
        if (refine) MatchSetText(w, s, kMdRefineName, TableColumns(o->refineTable)[o->refineColumn].name);
        MatchSetText(w, s, kMdSkip, LoadResString(o->mode == 1 ? kStrFindIgnore : kStrFindRespecify));
        DlgShowControl(w, kMdExtraName, o->mode == 1);
        DlgShowControl(w, kMdExtraValue, o->mode == 1);
        if (o->mode == 1 && o->extraColumn >= 0)
            MatchSetText(w, s, kMdExtraName, TableColumns(o->geocodeTable)[o->extraColumn].name);
        DlgEnableControl(w, kMdSkip, false);
        DlgShowControl(w, kMdHandler, AnyAppHasHandler(kHandlerAddressMatch) != 0);
        if (o->mode == 1) {
            pwl_win_set_title(w, LoadResString(kStrGeoTitle));
            DlgEnableControl(w, 1, false);
            s->timer = pwl_timer_create(w, 1);
        } else if (o->statementMode == 2) {
            // A Find statement's failed address: matched again at once, its choices shown.
            DlgShowControl(w, kMdSkip, false);
            MatchSetText(w, s, kMdRefineText, o->refineText);
            // The entered text is copied before the reset and then put back as the address, so the
            // match starts again from the whole text.
            const std::string whole = o->addressEntered;
            AddrMatchReset(o);
            StrCopyBounded(o->address, whole.c_str(), sizeof o->address);
            MatchSetText(w, s, kMdAddress, whole.c_str());
            s->timer = pwl_timer_create(w, 1);
        } else {
            o->address[0] = o->addressEntered[0] = 0;
            o->runFlag = 0;
            o->stage = 1;
            MatchSetText(w, s, kMdMessage,
                         LoadResString(o->hasRanges ? kStrFindTypeAddress : kStrFindTypeName));
            DlgFocusControl(w, kMdAddress);
        }
    } else if (e->kind == kPwlEvTimer) {
        // The timer is used once. It is killed and set to 0 before the work starts, because
        // MatchGeocodeStep starts the next one only when none is pending; a value left here would
        // stop the run after this row.
        if (s->timer) pwl_timer_kill(s->timer);
        s->timer = 0;
        if (o->mode == 1)
            MatchGeocodeStep(w, s, 0);
        else
            MatchProceed(w, s);
    } else if (e->kind == kPwlEvClose) {
        AddrMatchReset(o);
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvDestroy) {
        // A timer still pending, as after Cancel between two rows, is killed with the window.
        if (s->timer) pwl_timer_kill(s->timer);
        s->timer = 0;
    } else if (e->kind == kPwlEvControl && !s->quiet) {
        switch (e->control.id) {
            case 1:
                MatchProceed(w, s);
                break;
            case kMdList:
                // A list event whose value is 1 acts like OK on the selected entry; other list
                // events do nothing here.
                if (e->control.a == 1) MatchProceed(w, s);
                break;
            case 2:
                AddrMatchReset(o);
                pwl_win_destroy(w);
                break;
            case kMdAddress: {
                const std::string text = DlgControlText(w, kMdAddress);
                // A change of case alone keeps the match and its choices. Any other edit starts
                // over: the match is reset first, then the new text is stored as both the entered
                // text and the address, and in a geocode the user part marks the edit.
                if (StrCompareNoCase(text.c_str(), o->addressEntered) != 0) {
                    MatchReset(w, s);
                    StrCopyBounded(o->addressEntered, text.c_str(), sizeof o->addressEntered);
                    StrCopyBounded(o->address, text.c_str(), sizeof o->address);
                    o->userPart = o->mode == 1 ? 1000000 : 0;
                }
                break;
            }
            case kMdRefineText: {
                const std::string text = DlgControlText(w, kMdRefineText);
                if (text != o->refineText) {
                    StrCopyBounded(o->refineText, text.c_str(), sizeof o->refineText);
                    // The address is read from its control before the reset and put back after it,
                    // so that changing the refine text restarts the match with the same address.
                    const std::string address = DlgControlText(w, kMdAddress);
                    MatchReset(w, s);
                    StrCopyBounded(o->address, address.c_str(), sizeof o->address);
                    StrCopyBounded(o->addressEntered, address.c_str(), sizeof o->addressEntered);
                }
                break;
            }
            case kMdPrevious:
            case kMdNext:
                AddrListPage(s, w, e->control.id == kMdNext ? kAddrPageNext : kAddrPagePrevious);
                break;
            case kMdSkip:
                if (o->mode == 1) {
                    // In a geocode the button leaves the current row and takes the next. In a
                    // single find it closes the dialog without a result and sets showDialog for
                    // the caller.
                    MatchGeocodeStep(w, s, 0);
                } else {
                    AddrMatchReset(o);
                    o->showDialog = 1;
                    pwl_win_destroy(w);
                }
                break;
            case kMdHandler:
                MatchRunHandler(w, s);
                break;
            case kMdHelp:
                ShowHelpTopic(1, kMatchDialog);
                break;
            default:
                break;
        }
    }
    return 1;
}

// Tells the windows of the search table where the place is: its row, a
// point and the place to show.
void FindShowResult(GeocodeOptions* o) {
    // The table's object base is preferred, with its own base table as the fallback. Without
    // either there is no coordinate system to convert with, and no window is told.
    BaseTableRec* base = TableObjectBase(o->searchTable);
    if (!base) base = BaseTableOf(o->searchTable);
    if (!base) return;
    // The window is named as the sender only when the user asked for a mark in it; otherwise the
    // sender is null.
    PwlWindow* sender = o->window && o->markInWindow ? o->window : nullptr;
    static_assert(sizeof(DatumRec) <= sizeof(NotifyEvent::objectInfo),
                  "the datum travels in the object block");
    NotifyEvent row{};
    row.code = kNotifyShowRow;
    row.sender = sender;
    row.row = static_cast<std::int32_t>(o->matchedRow);
    NotifyTableFamily(o->searchTable, &row);
    // The place travels as the windows read an area: from the table's own coordinates.
    IntPoint at{};
    CSysGeoToInt(&o->point, &o->datum, &at, &base->mapPart.coordsys, 1);
    const IntRect r{at.x, at.y, at.x, at.y};
    DRect area{};
    DatumRec datum{};
    // A non-earth map reads its places in its own coordinates.
    if (CSysGetType(&base->mapPart.coordsys) == 0)
        CSysIntRectToRawUnits(&r, &area, &base->mapPart.coordsys);
    else
        CSysIntRectToGeoRect(&r, &area, &datum, &base->mapPart.coordsys);
    // Both corners are the same point, an area of no size. Two events with codes 5 and 7 carry it,
    // each with the datum, which stays zero for a non-earth table.
    const double corners[4] = {area.x1, area.y1, area.x1, area.y1};
    for (const std::int32_t code : {5, 7}) {
        NotifyEvent n{};
        n.code = code;
        n.sender = sender;
        std::memcpy(n.area, corners, sizeof corners);
        std::memcpy(n.objectInfo, &datum, sizeof datum);
        NotifyTableFamily(o->searchTable, &n);
    }
}

}  // namespace

Flag16 AddrMatchDialogRun(GeocodeOptions* o) {
    // The dialog reads the name of the search column as it opens, so a table and a column index
    // that is not negative are required; otherwise the answer is 0 without a dialog.
    if (!o || !o->searchTable || o->searchColumn < 0) return 0;
    MatchDlgState s;
    s.o = o;
    std::string title = LoadResString(o->mode == 1 ? kStrGeoTitle : kStrFindTitle),
                address = LoadResString(kStrFindAddressLabel), cancel = LoadResString(kStrCancel),
                skip = LoadResString(o->mode == 1 ? kStrFindIgnore : kStrFindRespecify),
                handler = LoadResString(kMsgHandlerAddressMatch);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 250, 330, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 6, 18, 96, address.c_str(), kMdColumnName),
        DialogDef(kPwlCtlEdit, 6, 100, 20, 284, nullptr, kMdAddress),
        DialogDef(kPwlCtlText, 26, 6, 36, 96, nullptr, kMdRefineName),
        DialogDef(kPwlCtlEdit, 24, 100, 38, 284, nullptr, kMdRefineText),
        DialogDef(kPwlCtlText, 44, 6, 54, 96, nullptr, kMdExtraName),
        DialogDef(kPwlCtlText, 44, 100, 54, 284, nullptr, kMdExtraValue),
        DialogDef(kPwlCtlText, 58, 6, 78, 284, nullptr, kMdMessage),
        DialogDef(kPwlCtlListBox, 80, 6, 150, 240, nullptr, kMdList),
        DialogDef(kPwlCtlPushButton, 80, 246, 94, 284, "<<", kMdPrevious),
        DialogDef(kPwlCtlPushButton, 98, 246, 112, 284, ">>", kMdNext),
        DialogDef(kPwlCtlText, 154, 6, 164, 284, nullptr, kMdCounts),
        DialogDef(kPwlCtlPushButton, 172, 6, 186, 60, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 172, 66, 186, 120, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 172, 126, 186, 200, skip.c_str(), kMdSkip),
        DialogDef(kPwlCtlPushButton, 172, 206, 186, 260, "Help", kMdHelp),
        DialogDef(kPwlCtlPushButton, 192, 6, 206, 120, handler.c_str(), kMdHandler),
        PwlControlDef{},
    };
    RunNumberedDialog(kMatchDialog, defs, kMatchDlgEvents, AddrMatchDlgProc,
                      reinterpret_cast<PwlAttrValue>(&s));
    // The outcome is read from the state after the dialog has ended. Cancel, closing and the skip
    // button of a single find all leave it 0.
    return s.found ? 1 : 0;
}

// Fills the record from the kept Find choices. Kept tables may have been closed since, so they are
// looked up among the open ones first; a closed search table gives null and column -1, and then
// the refine table is left out as well.
void FindOptionsFromDefaults(GeocodeOptions* o) {
    const FindSettings* kept = FindCurrentSettings();
    o->searchTable = TableStillOpen(kept->table) ? kept->table : nullptr;
    o->searchColumn = o->searchTable ? kept->column : -1;
    o->refineTable = nullptr;
    o->refineColumn = -1;
    if (TableStillOpen(kept->refineTable) && o->searchTable) {
        o->refineTable = kept->refineTable;
        o->refineColumn = kept->refineColumn;
    }
    o->abbrs = kept->abbreviations;
    o->otherBdy = kept->otherBoundary;
    o->closestAddr = kept->closestAddress;
    o->closestObj = kept->closestObject;
    o->markInWindow = gFindDefaults.markInWindow;
}

// The answer tells whether the pass could run, not whether a place was found: 0 comes only from
// AddrMatchBegin failing, and a cancelled dialog still gives 1. Each successful begin is paired
// with AddrMatchEnd. The place is announced after that, so the point, datum, row and search table
// in the record must outlast AddrMatchEnd.
Flag16 FindRunPass(GeocodeOptions* o) {
    if (!AddrMatchBegin(o)) return 0;
    const Flag16 found = AddrMatchDialogRun(o);
    AddrMatchEnd(o);
    if (found) FindShowResult(o);
    return 1;
}
