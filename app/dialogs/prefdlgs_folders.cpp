// The folders preference dialog over its copy of preferences section 11, and
// the folder chooser it opens.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/platform.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/hooks.h"
#include "dialogs/prefdlgs.h"
#include "helpers/seldir/seldir.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Edits the initial folders and search directories in a copy of the section, and picks single
// folders through a library loaded on demand. FolderPrefsDialog hands a FolderRun to the window as
// its data; the event procedure changes the model in it and then brings the lists into line. OK
// stores the copy through FolderPrefsApply, while cancelling or closing just destroys the window.
// The controls are known by the numbers in the dialog's table, which the procedure's cases must
// match.
constexpr int kFoldersDialog = 1601;
// As large as a row's field in the section, so a chosen folder is stored there uncut.
constexpr int kChooserPath = 256;

// Shared by the dialog function and its event procedure. ok turns true only when OK was pressed
// and the section was stored, so cancelling, closing and a failed store all look alike to the
// caller.
struct FolderRun {
    FolderPrefsModel model;
    bool ok = false;
};

// A row's line: its caption without the trailing "...", then the folder as spelled
// (folders differ by case here, so they are not upper-cased).
std::string RowLine(const FolderPrefsModel& m, int row) {
    // Rows count from 1 and the table from 0. The row is not checked here, so callers must keep it
    // within 1 to kFolderRows.
    std::string caption = LoadResString(static_cast<MessageId>(FolderRowTable()[row - 1].label));
    while (!caption.empty() && caption.back() == '.') caption.pop_back();
    return caption + ": " + FolderRowFolder(m, row);
}

// A missing control answers -1, which the model functions treat as no valid selection.
int Selected(PwlWindow* d, int id) {
    PwlWindow* list = pwl_ctl_get(d, id);
    return list ? pwl_list_first_selected(list) : -1;
}

// Rebuilds the whole list from the model, so the entry to select has to be passed in again. The
// buttons are set from the same selection; with -1, Up and Down are off.
void ShowSearch(PwlWindow* d, const FolderRun* r, int selected) {
    PwlWindow* list = pwl_ctl_get(d, 6);
    if (!list) return;
    pwl_list_clear(list);
    for (const std::string& dir : r->model.search) pwl_list_insert(list, -1, dir.c_str());
    if (selected >= 0 && selected < static_cast<int>(r->model.search.size()))
        pwl_list_select(list, selected, 1);
    SearchDirButtons b = SearchDirButtonStates(r->model, selected);
    const struct {
        int id;
        bool on;
    } states[] = {{7, b.add}, {8, b.remove}, {9, b.change}, {10, b.up}, {11, b.down}};
    for (const auto& s : states)
        if (PwlWindow* c = pwl_ctl_get(d, s.id)) pwl_win_enable(c, s.on ? 1 : 0);
}

void ChooseRowFolder(PwlWindow* d, FolderRun* r) {
    int index = Selected(d, 4);
    if (index < 0 || index >= kFolderRows) return;
    int row = index + 1;
    char path[kChooserPath] = {};
    StrCopyBounded(path, FolderRowFolder(r->model, row).c_str(), sizeof path);
    if (!ChooseFolderForPath(path, sizeof path)) return;
    FolderRowModify(&r->model, row, path);
    PwlWindow* list = pwl_ctl_get(d, 4);
    // The line is replaced by deleting it and inserting the new one at the same index, after which
    // it has to be selected again.
    pwl_list_delete(list, index);
    pwl_list_insert(list, index, RowLine(r->model, row).c_str());
    pwl_list_select(list, index, 1);
}

// Changing needs a valid selection, adding does not. When adding, the selected entry gives the
// chooser's starting folder and the place to insert; without one the chooser starts in the
// program's folder.
void ChooseSearchDir(PwlWindow* d, FolderRun* r, bool add) {
    int selected = Selected(d, 6);
    int n = static_cast<int>(r->model.search.size());
    if (!add && (selected < 0 || selected >= n)) return;
    char path[kChooserPath] = {};
    if (selected >= 0 && selected < n)
        StrCopyBounded(path, r->model.search[static_cast<std::size_t>(selected)].c_str(), sizeof path);
    if (!ChooseFolderForPath(path, sizeof path)) return;
    if (add) {
        int at = SearchDirAdd(&r->model, selected, path);
        // A refused entry answers -1; the old selection is then kept.
        if (at >= 0) selected = at;
    } else {
        SearchDirModify(&r->model, selected, path);
    }
    ShowSearch(d, r, selected);
}

std::int32_t FolderPrefsDialogProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<FolderRun*>(pwl_win_get_data(d));
    if (!r) return 1;
    if (e->kind == kPwlEvCreate) {
        if (PwlWindow* list = pwl_ctl_get(d, 4))
            for (int row = 1; row <= kFolderRows; ++row)
                pwl_list_insert(list, -1, RowLine(r->model, row).c_str());
        ShowSearch(d, r, r->model.search.empty() ? -1 : 0);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 4:
            // A list event with a nonzero value does the same as the button beside the list.
            if (e->control.a != 0) ChooseRowFolder(d, r);
            return 1;
        case 5:
            ChooseRowFolder(d, r);
            return 1;
        case 6:
            // A zero value is handled as a changed selection: nothing is edited, but the buttons
            // depend on the selected position and are set anew.
            if (e->control.a != 0)
                ChooseSearchDir(d, r, false);
            else
                ShowSearch(d, r, Selected(d, 6));
            return 1;
        case 9:
            ChooseSearchDir(d, r, false);
            return 1;
        case 7:
            ChooseSearchDir(d, r, true);
            return 1;
        case 8:
            ShowSearch(d, r, SearchDirRemove(&r->model, Selected(d, 6)));
            return 1;
        case 10:
        case 11:
            ShowSearch(d, r, SearchDirMove(&r->model, Selected(d, 6), e->control.id == 10 ? -1 : 1));
            return 1;
        case 12:
            DlgShowHelp(1, kFoldersDialog);
            return 1;
        case 1:
            // The window closes even when storing fails; ok carries the outcome to
            // FolderPrefsDialog.
            r->ok = FolderPrefsApply(&r->model) != 0;
            pwl_win_destroy(d);
            return 1;
        case 2:
            pwl_win_destroy(d);
            return 1;
        default:
            return 1;
    }
}

// The folder selection library's dialog, the program's other windows
// disabled meanwhile: the computer's tree, the help page of topic 68.
bool RunFolderSelection(char* folder, int size) {
    // The record points into this string, so it must live until the chooser has returned.
    std::string help = std::string(ProgramFolder()) + "help";
    DirectoryDialogRecord record{};
    record.owner = pwl_native_toolkit_widget(pwl_win_get_modal_owner(kPwlTypeModal));
    record.path = folder;
    record.size = size;
    record.flags = kSelDirFromComputer;
    record.helpFile = help.c_str();
    record.helpContext = 68;
    record.resourceModule = ResLibraryHandle();
    // The library draws with the widget toolkit: it is loaded the first time
    // a folder is chosen, so runs that choose none never load the toolkit.
    using Chooser = int (*)(DirectoryDialogRecord*);
    // Kept for later calls once found. After a failure it stays null, so the next call tries
    // again.
    static Chooser choose = nullptr;
    if (!choose) {
        void* lib = LoadLibraryQuiet("libovseldir.so");
        if (!lib) return false;
        choose = reinterpret_cast<Chooser>(dlsym(lib, "GetDirectoryName"));
        if (!choose) {
            ReportError(kSevError, kMsgLibraryLoadFailed, "libovseldir.so", nullptr);
            return false;
        }
    }
    // Begun only after the library and its function are found, so the early returns above never
    // leave a modal run open. Each begin needs its end.
    PwlModalRun run = pwl_win_modal_begin(nullptr);
    int answer = choose(&record);
    pwl_win_modal_end(&run);
    return answer == 1;
}

}  // namespace

Flag16 ChooseFolderDialog(char* path, int size) {
    // The smallest useful result is one character, a separator and the terminator. On every answer
    // of 0 the caller's buffer stays as it was, since it is written only at the end.
    if (!path || size <= 2) return 0;
    if (GetSuppressAlerts()) {
        ReportError(kSevError, kMsgDialogWhileSuppressed);
        return 0;
    }
    // The chooser opens on the given folder, or the program's own; it speaks
    // UTF-8 and the folder comes back in the system set, as the file dialogs' names do.
    char start[kPathSize] = {};
    if (path[0])
        StrCopyBounded(start, path, sizeof start);
    else if (!PathFromOs(ProgramFolder(), start, sizeof start))
        start[0] = '\0';
    // Trailing separators are dropped but the root stays: "/maps//" becomes "/maps" and "/"
    // remains "/".
    std::size_t n = std::strlen(start);
    while (n > 1 && start[n - 1] == '/') start[--n] = '\0';
    // Three times the room, because a character can take more bytes in UTF-8 than in the system
    // set.
    char os[kPathSize * 3] = {};
    if (!PathToOs(start, os, sizeof os)) return 0;
    // Without a display nobody can choose: the window layer answers (cancelled).
    if (pwl_app_is_headless() ? pwl_dlg_choose_folder(os, sizeof os, nullptr) != 2
                              : !RunFolderSelection(os, sizeof os))
        return 0;
    char chosen[kPathSize] = {};
    if (!PathFromOsExact(os, chosen, sizeof chosen)) {
        if (chosen[0]) ReportError(kSevError, kMsgFileNameNotInCharset, chosen);
        return 0;
    }
    // Room for the separator that ends a folder. Names keep their case: the
    // file system tells them apart.
    n = std::strlen(chosen);
    // Size is above 2 here, so the subtraction cannot wrap. A buffer of 256 takes up to 254
    // characters; a longer folder is refused rather than cut.
    if (n > static_cast<std::size_t>(size) - 2) return 0;
    std::memcpy(path, chosen, n + 1);
    if (n == 0 || path[n - 1] != '/') {
        path[n] = '/';
        path[n + 1] = '\0';
    }
    return 1;
}

Flag16 ChooseFolderForPath(char* path, int size) {
    if (!ChooseFolderDialog(path, size)) return 0;
    // The folder preferences keep folders without their last separator.
    std::size_t n = std::strlen(path);
    // The root "/" is all separator and must keep it, or the path would become empty.
    if (n > 1 && path[n - 1] == '/') path[n - 1] = '\0';
    return 1;
}

Flag16 FolderPrefsDialog() {
    auto* run = new FolderRun;
    FolderPrefsBegin(&run->model);
    // The table gets plain pointers into these strings, so both have to outlive the dialog.
    std::string heading = LoadResString(kStrFolderPrefsHeading);
    std::string cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 30, 30, 236, 330, "Folders", 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 290, heading.c_str(), 3),
        DialogDef(kPwlCtlListBox, 18, 6, 100, 234, "", 4),
        DialogDef(kPwlCtlPushButton, 18, 240, 32, 294, "Modify...", 5),
        DialogDef(kPwlCtlText, 106, 6, 116, 290, "Search directories:", 13),
        DialogDef(kPwlCtlListBox, 118, 6, 180, 234, "", 6),
        DialogDef(kPwlCtlPushButton, 118, 240, 132, 294, "Add...", 7),
        DialogDef(kPwlCtlPushButton, 134, 240, 148, 294, "Remove", 8),
        DialogDef(kPwlCtlPushButton, 150, 240, 164, 294, "Modify...", 9),
        DialogDef(kPwlCtlPushButton, 166, 240, 180, 266, "Up", 10),
        DialogDef(kPwlCtlPushButton, 166, 268, 180, 294, "Down", 11),
        DialogDef(kPwlCtlPushButton, 188, 6, 202, 56, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 188, 60, 202, 110, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 188, 114, 202, 164, "Help", 12),
        PwlControlDef{},
    };
    // The run is read and deleted right after this call, so the call must last until the window no
    // longer uses it.
    RunModelessDialog(defs, kDlgEventMask, FolderPrefsDialogProc, reinterpret_cast<PwlAttrValue>(run));
    Flag16 ok = run->ok ? 1 : 0;
    delete run;
    return ok;
}
