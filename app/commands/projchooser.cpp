// The projection chooser's dialogs: 1870 (category and projection lists) and
// 1880 (the bounds).
#include "commands/projchooser.h"

#include <cstring>
#include <string>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "frame/winwrap.h"
#include "mapwin/distance.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Two modal dialogs fill in a ProjChooserRec that belongs to the caller. The first loads
// categories of projections, shows the chosen category's members and reads the picked entry into
// the record. The second edits four bounds and notes whether they changed. Both entry functions
// clear rec->ok before the run and return it afterwards, so only a completed OK gives a nonzero
// result.
constexpr std::uint32_t kProjChooserEvents = 0x48023;
// The two dialogs number their controls separately, so the same values occur in both lists; each
// callback must use its own.
enum : int { kIdCategories = 4, kIdProjections = 5, kIdListHelp = 6 };
enum : int { kIdX1 = 4, kIdY1 = 5, kIdX2 = 6, kIdY2 = 7, kIdUnits = 8, kIdBoundsHelp = 12 };

// State of the list dialog, on the stack of ProjectionChooserDialog for the length of the run. The
// record is only borrowed.
struct ListData {
    ProjChooserRec* rec = nullptr;
    std::vector<ProjCategory> categories;
    // Category and row of the projection that the record already holds, as found by ProjListLoad.
    // They stay at -1 without a match.
    int matchCategory = -1;
    int matchPosition = -1;
};

// The projections of a category in list 5, the matching one chosen.
void ShowCategory(PwlWindow* w, ListData* d, int category) {
    // Rows are inserted in the order of names, and TakeChosen uses the row number as an index into
    // entries, so the two vectors must run parallel.
    PwlWindow* list = pwl_ctl_get(w, kIdProjections);
    if (!list) return;
    pwl_list_suspend(list);
    pwl_list_clear(list);
    // A category out of range, such as -1 for no choice, leaves the list empty.
    if (category >= 0 && category < static_cast<int>(d->categories.size()))
        for (const std::string& name : d->categories[static_cast<std::size_t>(category)].names)
            pwl_list_insert(list, -1, name.c_str());
    pwl_list_resume(list);
    // The match is selected only in its own category. Any other category opens with no selection,
    // which leaves OK disabled until a row is picked.
    if (category == d->matchCategory && d->matchPosition >= 0) pwl_list_select(list, d->matchPosition, 1);
}

// OK is available only while a projection is selected, so this must run after each change to the
// list.
void EnableOk(PwlWindow* w) {
    PwlWindow* list = pwl_ctl_get(w, kIdProjections);
    if (PwlWindow* ok = pwl_ctl_get(w, 1)) pwl_win_enable(ok, list && pwl_list_first_selected(list) >= 0);
}

// OK: the chosen entry read into the record; false (the dialog stays) when it cannot be read.
bool TakeChosen(PwlWindow* w, ListData* d) {
    int category = DlgListChosenIndex(w, kIdCategories);
    PwlWindow* list = pwl_ctl_get(w, kIdProjections);
    int position = list ? pwl_list_first_selected(list) : -1;
    // Both indices are checked before use, as either is negative when nothing is chosen.
    if (category < 0 || category >= static_cast<int>(d->categories.size())) return false;
    const ProjCategory& c = d->categories[static_cast<std::size_t>(category)];
    if (position < 0 || position >= static_cast<int>(c.entries.size())) return false;
    CursorBeginWait();
    if (!ProjListTakeEntry(c.entries[static_cast<std::size_t>(position)], d->rec)) {
        ErrFlush(0);
        return false;
    }
    // Set only once the entry has been read, since this flag is what the caller gets as the
    // result.
    d->rec->ok = 1;
    return true;
}

std::int32_t ProjectionListDlgCallback(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<ListData*>(pwl_win_get_data(w));
    if (!d) return 1;
    if (e->kind == kPwlEvCreate) {
        CursorBeginWait();
        // The categories must be loaded before either list is filled, as both are drawn from them.
        ProjListLoad(d->rec, &d->categories, &d->matchCategory, &d->matchPosition);
        if (PwlWindow* list = pwl_ctl_get(w, kIdCategories)) {
            pwl_list_clear(list);
            for (const ProjCategory& c : d->categories) pwl_list_insert(list, -1, c.name.c_str());
        }
        // Without a match the first category is shown. If there are no categories at all,
        // ShowCategory finds index 0 out of range and the list stays empty.
        int category = d->matchCategory >= 0 ? d->matchCategory : 0;
        DlgListChoose(w, kIdCategories, category);
        ShowCategory(w, d, category);
        EnableOk(w);
        return 1;
    }
    // rec->ok is still 0 from ProjectionChooserDialog, so closing counts as Cancel.
    if (e->kind == kPwlEvClose) {
        d->categories.clear();
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case kIdCategories:
            ShowCategory(w, d, DlgListChosenIndex(w, kIdCategories));
            break;
        case kIdProjections:
            // A list event with a equal to 1 acts like OK. Others, such as a plain change of
            // selection, only bring the OK button up to date below.
            if (e->control.a == 1 && TakeChosen(w, d)) {
                pwl_win_destroy(w);
                return 1;
            }
            break;
        case 1:
            if (TakeChosen(w, d)) {
                // The callback returns straight after destroying the window, so the controls are
                // not touched again.
                pwl_win_destroy(w);
                return 1;
            }
            break;
        case 2:
            pwl_win_destroy(w);
            return 1;
        case kIdListHelp:
            ShowHelpTopic(1, 1870);
            break;
        default:
            break;
    }
    // Reached when the dialog stays open. The validity test keeps EnableOk from looking up
    // controls of a window that has gone.
    if (pwl_win_is_valid(w)) EnableOk(w);
    return 1;
}

// Works directly on the caller's record, with no state of its own. The record's bounds are changed
// at creation, to the values as shown, and by an accepted OK.
std::int32_t ProjectionBoundsDlgCallback(PwlWindow* w, PwlEvent* e) {
    auto* rec = reinterpret_cast<ProjChooserRec*>(pwl_win_get_data(w));
    if (!rec) return 1;
    // In the order of the bounds array, so that index i means the same in both.
    const int ids[4] = {kIdX1, kIdY1, kIdX2, kIdY2};
    if (e->kind == kPwlEvCreate) {
        // Shown under the bounds' own format; the record keeps them as shown,
        // so that an OK without typing changes nothing.
        const UnitDisplayFormat format{rec->boundsUnits, 6, 10, 0};
        DlgSetRectValue(rec->bounds, w, ids[0], 0, rec->bounds, &format);
        char unit[32] = {};
        UnitShortName(rec->boundsUnits, unit, sizeof unit);
        DlgSetItemText(w, kIdUnits, unit);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        // Closing and Cancel also clear changed, so the caller finds no change reported.
        rec->ok = rec->changed = 0;
        pwl_win_destroy(w);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 1: {
            double b[4];
            // All four numbers go into a local array first. If one cannot be read, the dialog
            // stays open and the record is untouched.
            for (int i = 0; i < 4; ++i)
                if (!DlgGetDouble(w, ids[i], &b[i])) return 1;
            // Ordering comes before the comparison, so the record receives the bounds as
            // ProjBoundsOrder leaves them.
            ProjBoundsOrder(b);
            // An exact comparison by bytes. It works because the record holds the numbers as
            // shown; with unrounded bounds, reading the edits back would look like a change.
            if (std::memcmp(b, rec->bounds, sizeof b) != 0) {
                std::memcpy(rec->bounds, b, sizeof b);
                rec->boundsChanged = rec->changed = 1;
            }
            // OK without a change still succeeds; only boundsChanged and changed tell the caller
            // whether the numbers differ.
            rec->ok = 1;
            pwl_win_destroy(w);
            return 1;
        }
        case 2:
            rec->ok = rec->changed = 0;
            pwl_win_destroy(w);
            return 1;
        case kIdBoundsHelp:
            ShowHelpTopic(1, 1880);
            break;
        default:
            break;
    }
    return 1;
}

}  // namespace

Flag16 ProjectionChooserDialog(ProjChooserRec* rec) {
    if (!rec) return 0;
    // Cleared first, so that an earlier result cannot pass for a new OK.
    rec->ok = 0;
    ListData d;
    d.rec = rec;
    std::string title = LoadResString(kStrProjTitle), category = LoadResString(kStrProjCategory),
                members = LoadResString(kStrProjMember), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 200, 300, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 250, category.c_str(), 10),
        DialogDef(kPwlCtlListButton, 18, 6, 120, 250, nullptr, kIdCategories),
        DialogDef(kPwlCtlText, 36, 6, 46, 250, members.c_str(), 11),
        DialogDef(kPwlCtlListBox, 48, 6, 136, 250, nullptr, kIdProjections),
        DialogDef(kPwlCtlPushButton, 142, 40, 156, 90, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 142, 96, 156, 146, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 142, 152, 156, 202, "Help", kIdListHelp),
        PwlControlDef{},
    };
    // A dialog that could not run gives 0. Otherwise the result is the flag set by TakeChosen.
    if (!RunNumberedDialog(1870, defs, kProjChooserEvents, ProjectionListDlgCallback,
                           reinterpret_cast<PwlAttrValue>(&d)))
        return 0;
    return rec->ok;
}

Flag16 ProjectionBoundsDialog(ProjChooserRec* rec) {
    if (!rec) return 0;
    // As in the list dialog, the flag must be 0 before the run, because only OK sets it.
    rec->ok = 0;
    std::string title = LoadResString(kStrProjBoundsTitle), low = LoadResString(kStrProjBoundsMin),
                high = LoadResString(kStrProjBoundsMax), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 120, 280, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 6, 18, 90, low.c_str(), 9),
        DialogDef(kPwlCtlEdit, 6, 94, 18, 160, "", kIdX1),
        DialogDef(kPwlCtlEdit, 6, 166, 18, 232, "", kIdY1),
        DialogDef(kPwlCtlText, 26, 6, 36, 90, high.c_str(), 10),
        DialogDef(kPwlCtlEdit, 24, 94, 36, 160, "", kIdX2),
        DialogDef(kPwlCtlEdit, 24, 166, 36, 232, "", kIdY2),
        DialogDef(kPwlCtlText, 42, 94, 52, 232, "", kIdUnits),
        DialogDef(kPwlCtlPushButton, 60, 30, 74, 80, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 60, 86, 74, 136, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 60, 142, 74, 192, "Help", kIdBoundsHelp),
        PwlControlDef{},
    };
    // Here the record itself is the window's data, so it must stay alive until the modal run
    // returns.
    if (!RunNumberedDialog(1880, defs, kProjChooserEvents, ProjectionBoundsDlgCallback,
                           reinterpret_cast<PwlAttrValue>(rec)))
        return 0;
    return rec->ok;
}
