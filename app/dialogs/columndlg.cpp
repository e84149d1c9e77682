// The column list dialog of interactive imports, built in code.
#include "dialogs/columndlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Runs a dialog in which the user edits a copy of a column list. ColumnListRun builds the controls
// and hands a ListData to ListHandler, which reacts to the events. The fields show one entry at a
// time: Load fills them from an entry, and Store reads them back, limits the sizes and rewrites
// that entry's line. Choosing another line, changing the type or pressing OK stores first, so
// typed changes are kept. The caller's list is overwritten only after OK, once no name is refused.
constexpr int kIdList = 4, kIdName = 5, kIdType = 6, kIdWidth = 7, kIdDecimals = 8;
// Creation, close request, control and program events.
constexpr std::uint32_t kDialogEvents = 294947;

using Entry = ColumnListEntry;

// The state of one run. It lives on ColumnListRun's stack and is reached through the window's data
// pointer; `types` is borrowed from the caller.
struct ListData {
    std::vector<Entry> entries;
    const std::vector<ColumnListType>* types = nullptr;
    Flag16 (*checkName)(const char*) = nullptr;
    // The entry the fields show now. Store writes to it, so it has to change together with the
    // fields, as Load does.
    int current = -1;
    // Set while the code itself changes the controls; ListHandler skips control events meanwhile,
    // so such a change cannot re-enter Store.
    bool loading = false;
    bool accepted = false;
};

// An unknown type falls back to the first row, which needs a list of types that is not empty;
// ColumnListRun checks that.
int TypeIndex(const ListData* d, std::uint8_t type) {
    for (std::size_t i = 0; i < d->types->size(); ++i)
        if ((*d->types)[i].type == type) return static_cast<int>(i);
    return 0;
}

// The limits of a column clause of Create Table: a value out of range becomes its limit.
void Clamp(const ListData* d, Entry* e) {
    const ColumnListType& t = (*d->types)[static_cast<std::size_t>(TypeIndex(d, e->type))];
    // The width is limited first because the room for decimals depends on it. With widthMax 20 and
    // decimalRoom 2, a width of 25 becomes 20 and allows up to 18 decimals; a width of 1 allows
    // none.
    if (t.widthMax > 0) {
        e->width = e->width < 1 ? 1 : e->width > t.widthMax ? t.widthMax : e->width;
    }
    if (t.decimalRoom < 0) {
        e->decimals = 0;
    } else {
        int most = e->width < t.decimalRoom ? 0 : e->width - t.decimalRoom;
        e->decimals = e->decimals < 0 ? 0 : e->decimals > most ? most : e->decimals;
    }
}

std::string LineOf(const ListData* d, const Entry& e) {
    const ColumnListType& t = (*d->types)[static_cast<std::size_t>(TypeIndex(d, e.type))];
    std::string line = e.name + "  " + t.name;
    // The size reads "(10,2)" for a type with decimals and "(10)" for one with a width only; other
    // types show no size.
    if (t.widthMax > 0 && t.decimalRoom >= 0)
        line += "(" + std::to_string(e.width) + "," + std::to_string(e.decimals) + ")";
    else if (t.widthMax > 0)
        line += "(" + std::to_string(e.width) + ")";
    return line;
}

std::string FieldText(PwlWindow* dialog, int id) {
    // 64 bytes hold more than the 31 a name may have, so a name that is too long reaches
    // FirstBadName and is refused instead of being silently cut to fit.
    return DialogFieldText(dialog, id, 64);
}

int FieldNumber(PwlWindow* dialog, int id, int fallback) {
    std::string t = FieldText(dialog, id);
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    // Text that is empty or not wholly a number, such as "12a", keeps the old value.
    if (t.empty() || (end && *end)) return fallback;
    // Bounded here so that the long fits an int; Clamp applies the real limits afterwards.
    return v < -1000 ? -1000 : v > 1000 ? 1000 : static_cast<int>(v);
}

void SetField(PwlWindow* dialog, int id, const std::string& text) {
    if (PwlWindow* c = pwl_ctl_get(dialog, id)) pwl_win_set_title(c, text.c_str());
}

void ShowSizeFields(PwlWindow* dialog, const ListData* d, std::uint8_t type) {
    const ColumnListType& t = (*d->types)[static_cast<std::size_t>(TypeIndex(d, type))];
    if (PwlWindow* w = pwl_ctl_get(dialog, kIdWidth)) pwl_win_enable(w, t.widthMax > 0);
    if (PwlWindow* c = pwl_ctl_get(dialog, kIdDecimals)) pwl_win_enable(c, t.decimalRoom >= 0);
}

void Load(PwlWindow* dialog, ListData* d, int index) {
    d->current = index;
    if (index < 0 || index >= static_cast<int>(d->entries.size())) return;
    const Entry& e = d->entries[static_cast<std::size_t>(index)];
    d->loading = true;
    SetField(dialog, kIdName, e.name);
    SetField(dialog, kIdWidth, std::to_string(e.width));
    SetField(dialog, kIdDecimals, std::to_string(e.decimals));
    if (PwlWindow* types = pwl_ctl_get(dialog, kIdType)) pwl_list_select(types, TypeIndex(d, e.type), 1);
    ShowSizeFields(dialog, d, e.type);
    d->loading = false;
}

// The fields go back into the entry being shown and its line in the list.
void Store(PwlWindow* dialog, ListData* d) {
    int i = d->current;
    if (i < 0 || i >= static_cast<int>(d->entries.size())) return;
    Entry& e = d->entries[static_cast<std::size_t>(i)];
    e.name = FieldText(dialog, kIdName);
    PwlWindow* types = pwl_ctl_get(dialog, kIdType);
    // With no type selected the entry keeps the type it had.
    int t = types ? pwl_list_first_selected(types) : -1;
    if (t >= 0 && t < static_cast<int>(d->types->size()))
        e.type = (*d->types)[static_cast<std::size_t>(t)].type;
    e.width = FieldNumber(dialog, kIdWidth, e.width);
    e.decimals = FieldNumber(dialog, kIdDecimals, e.decimals);
    // Runs after the type is set, since the limits come from the new type.
    Clamp(d, &e);
    d->loading = true;
    if (PwlWindow* list = pwl_ctl_get(dialog, kIdList)) {
        // The line is replaced by deleting it and inserting the new text at the same index, so it
        // has to be selected again.
        pwl_list_delete(list, i);
        pwl_list_insert(list, i, LineOf(d, e).c_str());
        pwl_list_select(list, i, 1);
    }
    // The limited values go back into the fields, so the user sees what was really stored.
    SetField(dialog, kIdWidth, std::to_string(e.width));
    SetField(dialog, kIdDecimals, std::to_string(e.decimals));
    ShowSizeFields(dialog, d, e.type);
    d->loading = false;
}

// The first column whose name is not a valid new column name, or -1; the
// reason is reported.
int FirstBadName(const ListData* d) {
    for (std::size_t i = 0; i < d->entries.size(); ++i) {
        const char* name = d->entries[i].name.c_str();
        if (std::strlen(name) > 31 || (d->checkName && !d->checkName(name))) {
            // The length test skips checkName, so the message is raised here; when checkName has
            // already reported its reason, no second one is added.
            if (ErrCount() == 0) ReportError(kSevError, kMsgBadColumnName, name);
            return static_cast<int>(i);
        }
        // Compared with earlier entries only, so the later of two equal names is blamed: ID, Name,
        // id gives 2.
        for (std::size_t j = 0; j < i; ++j)
            if (StrEqualNoCase(d->entries[j].name.c_str(), name)) {
                ReportError(kSevError, kMsgColumnExists, name);
                return static_cast<int>(i);
            }
    }
    return -1;
}

int32_t ListHandler(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<ListData*>(pwl_win_get_data(w));
    if (!d) return 1;
    if (e->kind == kPwlEvCreate) {
        d->loading = true;
        if (PwlWindow* types = pwl_ctl_get(w, kIdType)) {
            pwl_list_clear(types);
            // Inserted in the order of `types`, because Store and Load use the list index as the
            // index into that table.
            for (const ColumnListType& t : *d->types) pwl_list_insert(types, -1, t.name);
        }
        if (PwlWindow* list = pwl_ctl_get(w, kIdList)) {
            pwl_list_suspend(list);
            pwl_list_clear(list);
            for (const Entry& entry : d->entries) pwl_list_insert(list, -1, LineOf(d, entry).c_str());
            pwl_list_resume(list);
            pwl_list_select(list, 0, 1);
        }
        d->loading = false;
        Load(w, d, 0);
    } else if (e->kind == kPwlEvControl && !d->loading) {
        int id = e->control.id;
        if (id == kIdList) {
            PwlWindow* list = pwl_ctl_get(w, kIdList);
            // Read before Store, which selects the old line again.
            int chosen = list ? pwl_list_first_selected(list) : -1;
            if (chosen >= 0 && chosen != d->current) {
                Store(w, d);
                // Puts the user's choice back after Store has moved the selection.
                if (list) pwl_list_select(list, chosen, 1);
                Load(w, d, chosen);
            }
        } else if (id == kIdType) {
            // Storing at once applies the new type's limits and enables or disables the size
            // fields.
            Store(w, d);
        } else if (id == 1) {
            Store(w, d);
            int bad = FirstBadName(d);
            if (bad >= 0) {
                // Shown to the user; the dialog stays open on the column.
                ErrFlush(0);
                if (PwlWindow* list = pwl_ctl_get(w, kIdList)) pwl_list_select(list, bad, 1);
                Load(w, d, bad);
                return 1;
            }
            // Set before the window goes; ColumnListRun reads it after the dialog has ended.
            // Cancel and close leave it false.
            d->accepted = true;
            pwl_win_destroy(w);
        } else if (id == 2) {
            pwl_win_destroy(w);
        }
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    }
    return 1;
}

}  // namespace

Flag16 ColumnListRun(std::vector<ColumnListEntry>* entries, const std::vector<ColumnListType>& types,
                     Flag16 (*checkName)(const char* name)) {
    // With nothing to edit or no types to offer, the columns count as accepted unchanged.
    if (!entries || entries->empty() || types.empty()) return 1;
    ListData d;
    d.entries = *entries;
    d.types = &types;
    d.checkName = checkName;
    // The control definitions keep only pointers to these texts, so the strings must live until
    // the dialog has run.
    std::string ok = "OK", cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 186, 280, "Column Structure", 0),
        DialogDef(kPwlCtlListBox, 6, 6, 140, 130, nullptr, kIdList),
        DialogDef(kPwlCtlText, 8, 138, 18, 180, "Name:", 9),
        DialogDef(kPwlCtlEdit, 6, 182, 18, 272, "", kIdName),
        DialogDef(kPwlCtlText, 26, 138, 36, 180, "Type:", 10),
        DialogDef(kPwlCtlListButton, 24, 182, 90, 272, nullptr, kIdType),
        DialogDef(kPwlCtlText, 44, 138, 54, 180, "Width:", 11),
        DialogDef(kPwlCtlEdit, 42, 182, 54, 220, "", kIdWidth),
        DialogDef(kPwlCtlText, 62, 138, 72, 180, "Decimals:", 12),
        DialogDef(kPwlCtlEdit, 60, 182, 72, 220, "", kIdDecimals),
        DialogDef(kPwlCtlPushButton, 124, 162, 138, 212, ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 124, 218, 138, 268, cancel.c_str(), 2),
        PwlControlDef{},
    };
    if (!RunModelessDialog(defs, kDialogEvents, ListHandler, reinterpret_cast<PwlAttrValue>(&d))) return 0;
    if (!d.accepted) return 0;
    *entries = d.entries;
    return 1;
}
