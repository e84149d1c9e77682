// The Access dialogs over the window layer, built in code.
#include "dialogs/accessdlg.h"

#include <cstring>
#include <string>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/filedlg.h"
#include "dialogs/hooks.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/access.h"

namespace {

constexpr FileKind kMdbKind = 63;
constexpr int kHelpChooser = 7250, kHelpPassword = 7260, kHelpNewTable = 7270;

// Creation, close request, control and program events.

// Through the dialog runner: its trampoline passes the close box on as Cancel.
bool RunModal(const PwlControlDef* defs, DlgCallback handler, void* data) {
    // The data pointer travels as the window's data value and comes back through DataOf. Callers
    // read their results from it, and one deletes it, as soon as this returns, so the dialog must
    // be finished by then.
    return RunModelessDialog(defs, kDlgEventMask, handler, reinterpret_cast<PwlAttrValue>(data)) != nullptr;
}

template <typename T>
T* DataOf(PwlWindow* w) {
    // The cast is unchecked: T must be the type passed to RunModal together with this handler.
    return reinterpret_cast<T*>(pwl_win_get_data(w));
}

std::string Text(PwlWindow* dialog, int id, int size) {
    // The size counts characters; the one added is for the NUL.
    return DialogFieldText(dialog, id, size + 1);
}

std::string Message(MessageId id) {
    // A text that cannot be loaded becomes an empty string, so callers can use c_str() without a
    // null test.
    const char* t = LoadResString(id);
    return t ? t : "";
}

// ---- table chooser ----------------------------------------------------------------

int32_t ChooserHandler(PwlWindow* w, PwlEvent* e) {
    // Each event only sets take or close; the work follows once below. Controls are known by the
    // ids given in AccessTableDialog: 1 OK, 2 Cancel, 4 the file name, 5 the table list, 6 Help.
    auto* d = DataOf<AccessChooserData>(w);
    if (!d) return 1;
    PwlWindow* list = pwl_ctl_get(w, 5);
    bool take = false, close = false;
    if (e->kind == kPwlEvCreate) {
        CtlSetFileName(d->path, pwl_ctl_get(w, 4));
        // Without a list of tables there is nothing to choose, so the dialog closes at once and
        // failed makes AccessTableDialog return 0.
        if (!AccessFillTableList(d->password, list, d->path)) {
            d->failed = 1;
            close = true;
        }
    } else if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        // A list event with a nonzero control.a counts as pressing OK.
        if (id == 1 || (id == 5 && e->control.a != 0)) take = true;
        if (id == 2) close = true;
        if (id == 6) DlgShowHelp(1, kHelpChooser);
    } else if (e->kind == kPwlEvClose) {
        close = true;
    }
    if (take && list && pwl_list_count_selected(list) > 0) {
        // Releases any earlier choice, so chosen must be null or a valid handle when the dialog
        // starts; AccessTableDialog does not set it.
        FreeHandle(&d->chosen);
        d->count = 0;
        for (int32_t i = 0, n = pwl_list_count(list); i < n; ++i) {
            if (!pwl_list_is_selected(list, i)) continue;
            char name[kAccessTableNameMax + 2] = {};
            pwl_list_get_text(list, i, name, sizeof name);
            // The choice is a key list with no data bytes, kept in the order of the list box. Read
            // it with a data size of 0 as well.
            if (!KeyListPut(&d->chosen, name, nullptr, 0, 0)) {
                d->failed = 1;
                // The choice is all or nothing: a partial list is dropped and reported as a
                // failure.
                FreeHandle(&d->chosen);
                d->count = 0;
                break;
            }
            ++d->count;
        }
        close = true;
    }
    if (close) {
        // Return right after destroying the window, as the code below would still use it and its
        // controls.
        pwl_win_destroy(w);
        return 1;
    }
    // Runs after each event that leaves the dialog open, so OK follows the selection. It starts
    // out disabled in the definition.
    if (PwlWindow* ok = pwl_ctl_get(w, 1)) pwl_win_enable(ok, list && pwl_list_count_selected(list) > 0);
    return 1;
}

// ---- password ---------------------------------------------------------------------------

struct PasswordData {
    // The path is borrowed from the caller of AccessPasswordDialog. The other fields matter only
    // once accepted is set, so closing or cancelling amounts to leaving it 0.
    const char* path;
    char password[kAccessPasswordMax + 1];
    int version;
    int accepted;
};

int32_t PasswordHandler(PwlWindow* w, PwlEvent* e) {
    auto* d = DataOf<PasswordData>(w);
    if (!d) return 1;
    if (e->kind == kPwlEvCreate) {
        CtlSetFileName(d->path, pwl_ctl_get(w, 4));
    } else if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        if (id == 1) {
            std::string typed = Text(w, 5, kAccessPasswordMax);
            int version = 0, accepted = 0;
            // Errors reported by a failed attempt are flushed before the outcome is handled. What
            // decides is accepted, not the function's result.
            if (!AccessDatabaseVersion(d->path, typed.c_str(), &version, &accepted) && ErrCount() > 0)
                ErrFlush(0);
            if (accepted) {
                // Only a password the database accepted is stored.
                StrCopyBounded(d->password, typed.c_str(), sizeof d->password);
                d->version = version;
                d->accepted = 1;
                pwl_win_destroy(w);
            } else {
                // The dialog stays open after a refused password, so the user can try again or
                // cancel.
                ShowWarningBox(Message(kMsgAccessBadPassword).c_str());
            }
        } else if (id == 2) {
            pwl_win_destroy(w);
        } else if (id == 6) {
            DlgShowHelp(1, kHelpPassword);
        }
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    }
    return 1;
}

// ---- new table ------------------------------------------------------------------------------

struct NewTableData {
    // The dialog edits this copy, and AccessNewTableDialog writes it back to the caller's buffers
    // at the end. Cancelling leaves accepted and failed both 0; failed is for a database whose
    // tables cannot be listed when the dialog opens. The formats are the two version names offered
    // for a new file.
    char path[kPathSize];
    char tableName[kAccessTableNameMax + 1];
    char password[kAccessPasswordMax + 1];
    int version;
    int accepted;
    int failed;
    std::string formats[2];
};

bool ListHolds(PwlWindow* list, const char* name) {
    // A missing list counts as empty. Names are compared without case, so "Roads" is found when
    // the list holds "ROADS".
    for (int32_t i = 0, n = list ? pwl_list_count(list) : 0; i < n; ++i) {
        char text[kAccessTableNameMax + 2] = {};
        pwl_list_get_text(list, i, text, sizeof text);
        if (StrEqualNoCase(text, name)) return true;
    }
    return false;
}

// Lets the user pick another database. The new path, password and version are held in locals until
// the checks have passed, so backing out at any point keeps the present database.
void Browse(PwlWindow* w, NewTableData* d) {
    char path[kPathSize];
    PathCopyWithKindExt(path, d->path, kMdbKind);
    FileKind kind = kMdbKind;
    std::string title = Message(kMsgAccessBrowseTitle);
    // Any result but 2 ends here with nothing changed.
    if (SaveFileDialogRun(path, title.c_str(), 0, &kind, nullptr, nullptr) != 2) return;
    char password[kAccessPasswordMax + 1] = {};
    int version = 0;
    PwlWindow* list = pwl_ctl_get(w, 6);
    if (PathGivenAndExists(path)) {
        // An existing file may bring up the password dialog here; cancelling that also cancels the
        // browse.
        if (!AccessFileCheck(path, password, &version)) return;
        // The list box is refilled only after the tables were read, so on failure it still shows
        // those of the old database.
        if (!AccessFillTableList(password, list, path)) return;
    } else if (list) {
        // A file that does not exist yet has no tables, so no name can clash.
        pwl_list_clear(list);
    }
    StrCopyBounded(d->path, path, sizeof d->path);
    StrCopyBounded(d->password, password, sizeof d->password);
    d->version = version;
    CtlSetFileName(d->path, pwl_ctl_get(w, 4));
    // A new file shows the choice of formats, an existing one the name of its version.
    AccessShowVersion(w, PathGivenAndExists(d->path) ? d->version : 0);
}

int32_t NewTableHandler(PwlWindow* w, PwlEvent* e) {
    auto* d = DataOf<NewTableData>(w);
    if (!d) return 1;
    if (e->kind == kPwlEvCreate) {
        if (PwlWindow* formats = pwl_ctl_get(w, 10)) {
            pwl_list_clear(formats);
            // The order counts: the OK branch takes index 0 as version 5 and index 1 as version 4,
            // the order in which AccessNewTableDialog fills the names.
            pwl_list_insert(formats, -1, d->formats[0].c_str());
            pwl_list_insert(formats, -1, d->formats[1].c_str());
            pwl_list_select(formats, 0, 1);
        }
        CtlSetFileName(d->path, pwl_ctl_get(w, 4));
        bool exists = PathGivenAndExists(d->path);
        AccessShowVersion(w, exists ? d->version : 0);
        // Offers the name derived from the path as a starting point.
        if (PwlWindow* name = pwl_ctl_get(w, 5)) pwl_win_set_title(name, d->tableName);
        // Only an existing database is read. If its tables cannot be listed, the dialog closes and
        // the whole call fails.
        if (exists && !AccessFillTableList(d->password, pwl_ctl_get(w, 6), d->path)) {
            d->failed = 1;
            pwl_win_destroy(w);
        }
    } else if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        if (id == 1) {
            std::string name = Text(w, 5, kAccessTableNameMax);
            // An empty name keeps the dialog open after the warning.
            if (name.empty()) {
                ShowWarningBox(Message(kMsgAccessNoTableName).c_str());
                return 1;
            }
            // The list box holds the tables of the present database, as filled on creation or by
            // Browse, so it serves as the test for a clash.
            if (ListHolds(pwl_ctl_get(w, 6), name.c_str())) {
                std::string ok = "OK", cancel = Message(kStrCancel);
                // OK (the first button) replaces the table; Cancel stays.
                if (AskQuestion(ok.c_str(), cancel.c_str(), nullptr,
                                Message(kMsgAccessTableExists).c_str()) != 1)
                    return 1;
            }
            StrCopyBounded(d->tableName, name.c_str(), sizeof d->tableName);
            d->accepted = 1;
            // The version tells the caller which format to create. For an existing file it is
            // reset to 0, since the file keeps its own format and the version read earlier was
            // only for display.
            if (!PathGivenAndExists(d->path)) {
                PwlWindow* formats = pwl_ctl_get(w, 10);
                int32_t chosen = formats ? pwl_list_first_selected(formats) : -1;
                // The first entry gives 5, the second 4; no selection (-1) gives 0.
                d->version = chosen == 0 ? 5 : chosen == 1 ? 4 : 0;
            } else {
                d->version = 0;
            }
            pwl_win_destroy(w);
        } else if (id == 6 && e->control.a != 0) {
            char text[kAccessTableNameMax + 2] = {};
            if (pwl_list_get_selected_text(pwl_ctl_get(w, 6), text, sizeof text))
                pwl_win_set_title(pwl_ctl_get(w, 5), text);
        } else if (id == 7) {
            Browse(w, d);
        } else if (id == 2) {
            pwl_win_destroy(w);
        } else if (id == 8) {
            DlgShowHelp(1, kHelpNewTable);
        }
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    }
    return 1;
}

}  // namespace

// Reads the names first and touches the list box only on success. A null list still tests whether
// the tables can be read with this password.
Flag16 AccessFillTableList(const char* password, PwlWindow* list, const char* path) {
    MemHandle names = nullptr;
    int count = 0;
    if (!AccessListTables(path, password, &names, &count)) return 0;
    if (list) {
        // Updates are suspended while the list is emptied and refilled, and must be resumed
        // afterwards.
        pwl_list_suspend(list);
        pwl_list_clear(list);
        char name[kAccessTableNameMax + 2];
        // AccessListTables hands over a key list without data bytes, hence the size 0.
        for (int i = 0; i < count; ++i)
            if (KeyListGetNth(names, i, name, sizeof name, nullptr, 0)) pwl_list_insert(list, -1, name);
        pwl_list_resume(list);
    }
    // The key list is this function's to release; the list box is filled from the local copies of
    // the names.
    FreeHandle(&names);
    return 1;
}

// Controls 9 and 10 share one place in the dialog, so exactly one is shown: the list of formats
// for version 0, the version's name otherwise.
void AccessShowVersion(PwlWindow* dialog, int version) {
    PwlWindow* formats = pwl_ctl_get(dialog, 10);
    PwlWindow* name = pwl_ctl_get(dialog, 9);
    if (formats) pwl_win_show(formats, version == 0);
    if (name) {
        pwl_win_set_title(name, version == 0 ? "" : AccessVersionName(version));
        pwl_win_show(name, version != 0);
    }
}

void CtlSetFileName(const char* path, PwlWindow* control) {
    if (!control) return;
    // Shows only the part after the last slash: "/data/roads.mdb" becomes "roads.mdb". A path
    // without a slash is shown whole, a null one as empty.
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    pwl_win_set_title(control, slash ? slash + 1 : (path ? path : ""));
}

Flag16 AccessTableDialog(const char* path, const char* password, AccessChooserData* data, int* chosen) {
    // Path and password are borrowed and must last until the dialog is done.
    data->path = path;
    data->password = password;
    data->count = 0;
    data->failed = 0;
    // The button texts are held in locals because the definitions below point into them while the
    // dialog runs.
    std::string ok = "OK", cancel = Message(kStrCancel);
    // The first entry is the window itself and the empty one at the end closes the array. The ids
    // have to match those ChooserHandler tests.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 200, 260, "Open Access Table", 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 50, "Database:", 3),
        DialogDef(kPwlCtlText, 6, 52, 16, 214, "", 4),
        DialogDef(kPwlCtlListBox, 20, 6, 136, 160, nullptr, 5, kPwlCtlMultiple),
        DialogDef(kPwlCtlPushButton, 20, 166, 34, 214, ok.c_str(), 1, kPwlCtlDefault | kPwlCtlDisabled),
        DialogDef(kPwlCtlPushButton, 38, 166, 52, 214, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 56, 166, 70, 214, "Help", 6),
        PwlControlDef{},
    };
    bool ran = RunModal(defs, ChooserHandler, data);
    // Cancelling is no failure: the result is 1 with a count of 0, so callers must look at the
    // count. After a successful choice the handle in data->chosen is the caller's to free.
    if (chosen) *chosen = data->count;
    return ran && !data->failed ? 1 : 0;
}

// Returns 1 only with an accepted password. On cancel the result is 0 and neither output is
// written. The password buffer must hold kAccessPasswordMax + 1 bytes.
Flag16 AccessPasswordDialog(const char* path, char* password, int* version) {
    PasswordData d{};
    d.path = path;
    std::string ok = "OK", cancel = Message(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 110, 260, "Database Password", 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 50, "Database:", 3),
        DialogDef(kPwlCtlText, 6, 52, 16, 214, "", 4),
        DialogDef(kPwlCtlText, 22, 6, 32, 50, "Password:", 7),
        DialogDef(kPwlCtlEdit, 20, 52, 32, 160, "", 5, kPwlCtlPassword),
        DialogDef(kPwlCtlPushButton, 44, 6, 58, 56, ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 44, 60, 58, 110, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 44, 114, 58, 164, "Help", 6),
        PwlControlDef{},
    };
    // The result of the run is not needed: without a dialog accepted stays 0, the same as for
    // cancel.
    RunModal(defs, PasswordHandler, &d);
    if (!d.accepted) return 0;
    StrCopyBounded(password, d.password, kAccessPasswordMax + 1);
    *version = d.version;
    return 1;
}

Flag16 AccessFileCheck(const char* path, char* password, int* version) {
    *version = 0;
    // A file still to be created passes with version 0 and no password.
    if (!PathGivenAndExists(path)) return 1;
    int accepted = 0;
    // Tries without a password first, so the user is asked only when the database demands one. A
    // failed read ends with 0 and no question; a database that opens freely leaves the password
    // buffer as it was.
    if (!AccessDatabaseVersion(path, nullptr, version, &accepted)) return 0;
    if (accepted) return 1;
    return AccessPasswordDialog(path, password, version);
}

// The result tells whether the dialog worked, and *accepted whether the user pressed OK, so a
// cancelled dialog returns 1 with *accepted 0. Path, tableName and password need room for
// kPathSize, kAccessTableNameMax + 1 and kAccessPasswordMax + 1 bytes; password may be null.
Flag16 AccessNewTableDialog(char* path, char* tableName, char* password, int* version, int* accepted) {
    auto* d = new NewTableData{};
    StrCopyBounded(d->path, path, sizeof d->path);
    StrCopyBounded(d->password, password ? password : "", sizeof d->password);
    *accepted = 0;
    char alias[kPathSize] = {};
    // The alias of the path becomes the suggested table name, cut to the length a table name may
    // have.
    PathToAlias(path, alias);
    StrCopyBounded(d->tableName, alias, sizeof d->tableName);
    // An existing database has to open before the dialog appears, since the handler lists its
    // tables on creation. Cancelling the password dialog therefore ends here with 0.
    if (!AccessFileCheck(d->path, d->password, &d->version)) {
        delete d;
        return 0;
    }
    // Index 0 has to be version 5 and index 1 version 4, as NewTableHandler turns the selected
    // index back into the number.
    d->formats[0] = AccessVersionName(5);
    d->formats[1] = AccessVersionName(4);
    std::string ok = "OK", cancel = Message(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 200, 300, "New Access Table", 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 50, "Database:", 3),
        DialogDef(kPwlCtlText, 6, 52, 16, 200, "", 4),
        DialogDef(kPwlCtlPushButton, 4, 204, 18, 254, "Browse...", 7),
        DialogDef(kPwlCtlText, 22, 6, 32, 50, "Format:", 11),
        DialogDef(kPwlCtlText, 22, 52, 32, 200, "", 9),
        DialogDef(kPwlCtlListButton, 20, 52, 80, 200, nullptr, 10),
        DialogDef(kPwlCtlText, 40, 6, 50, 50, "Table:", 12),
        DialogDef(kPwlCtlEdit, 38, 52, 50, 200, "", 5),
        DialogDef(kPwlCtlListBox, 56, 52, 140, 200, nullptr, 6),
        DialogDef(kPwlCtlPushButton, 38, 204, 52, 254, ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 56, 204, 70, 254, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 74, 204, 88, 254, "Help", 8),
        PwlControlDef{},
    };
    bool ran = RunModal(defs, NewTableHandler, d);
    // Cancel also comes through here, so the path may have changed through Browse even though
    // nothing was accepted.
    if (ran && !d->failed) {
        StrCopyBounded(path, d->path, kPathSize);
        StrCopyBounded(tableName, d->tableName, kAccessTableNameMax + 1);
        if (password) StrCopyBounded(password, d->password, kAccessPasswordMax + 1);
        *version = d->version;
        *accepted = d->accepted;
    }
    // Has to be worked out before d is deleted.
    Flag16 result = ran && !d->failed ? 1 : 0;
    delete d;
    return result;
}

void AccessTableDescSet(AccessTableDesc* x, const char* path, const char* tableName, const char* password,
                        int version) {
    // Each slot is freed before it is filled, so the description must start out zeroed or hold
    // valid handles. An empty or null text is not stored, which leaves a field without a value
    // instead of an empty string.
    auto set = [](MemHandle* slot, const char* text) {
        FreeHandle(slot);
        if (!text || !text[0]) return;
        std::size_t n = std::strlen(text) + 1;
        void* p = nullptr;
        if (AllocHandle(static_cast<std::uint32_t>(n), slot, &p) && p) std::memcpy(p, text, n);
    };
    set(&x->databasePath, path);
    set(&x->tableName, tableName);
    set(&x->password, password);
    x->version = version;
}

// A handle is also the address of its data, which is why the password can be overwritten through
// it. That has to come before FreeHandle, while the block still belongs to the description.
void AccessTableDescFree(AccessTableDesc* x) {
    // The password does not outlive its description in freed memory.
    if (char* password = static_cast<char*>(x->password)) std::memset(password, 0, std::strlen(password));
    FreeHandle(&x->databasePath);
    FreeHandle(&x->tableName);
    FreeHandle(&x->password);
}

// Runs the dialog for a path given the kind's extension and stores the answer. Failure and cancel
// both return 0 with the description untouched. After a 1 it owns copies of the texts, to be
// released with AccessTableDescFree.
Flag16 AccessNewTableCheck(const char* path, AccessTableDesc* description) {
    char mdb[kPathSize];
    PathCopyWithKindExt(mdb, path ? path : "", kMdbKind);
    char table[kAccessTableNameMax + 1] = {}, password[kAccessPasswordMax + 1] = {};
    int version = 0, accepted = 0;
    if (!AccessNewTableDialog(mdb, table, password, &version, &accepted)) return 0;
    if (!accepted) return 0;
    AccessTableDescSet(description, mdb, table, password, version);
    return 1;
}
