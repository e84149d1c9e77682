// The open and save dialogs of the program: the window layer's file dialog
// with the type list of the caller's flags, the file kind of the chosen type,
// and the check of a name to be saved.
#include "dialogs/filedlgrun.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "dialogs/filedlg.h"
#include "dialogs/filedlg_server.h"
#include "dialogs/prefsfile.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

std::string gFilterBytes;
int gFilterIndex = 1;
int gFilterServerEntry = 0;  // from 1; 0: no server entry
std::string gDefaultExt;

// The caller's projection button of a save dialog: its check routine is
// called with event 2 when it is pressed.
struct ProjectionButton {
    SaveCheckRoutine hook = nullptr;
    void* data = nullptr;
    FileKind kind = 0;
    std::string label;
} gProjectionButton;

void ProjectionPressed() {
    const ProjectionButton& b = gProjectionButton;
    if (b.hook) b.hook(2, b.kind, "", b.data);
}

// Called by the layer with its dialog description just before it is shown.
std::int32_t DialogHook(std::intptr_t description) {
    auto* fd = reinterpret_cast<PwlNativeFileDialog*>(description);
    if (!fd) return 0;
    fd->filter = gFilterBytes.c_str();
    fd->filter_index = gFilterIndex;
    fd->default_ext = gDefaultExt.empty() ? nullptr : gDefaultExt.c_str();
    fd->places = FileDlgPlacesBytes();
    fd->server_entry = gFilterServerEntry;
    if (gProjectionButton.hook) fd->extra_button = gProjectionButton.label.c_str();
    return 1;
}

bool OneBased(FileDlgType type) {
    return type == kFileDlgScriptSources || type == kFileDlgScriptProjects || type == kFileDlgQueries ||
           type == kFileDlgReports || type == kFileDlgSaveQueries || type == kFileDlgSaveScript;
}

std::string ParentFolder(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string Trimmed(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

bool IsFolder(const std::string& folder) {
    return !folder.empty() && PathIsFolder(folder.c_str());
}

// The layer's dialog works on file-system names: the start folder and the
// name go to it in UTF-8.
bool SplitPath(const char* path, FileKind kind, PwlFileSpec* spec) {
    std::string p = path ? path : "";
    std::size_t slash = p.rfind('/');
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    std::string dir = FileDlgStartFolder(p.c_str(), kind);
    spec->type[0] = '\0';
    return PathToOs(dir.c_str(), spec->directory, sizeof spec->directory) &&
           PathToOs(name.c_str(), spec->name, sizeof spec->name);
}

// `several`, for an open dialog: every chosen file, the first as in `path`.
int RunDialog(int save, char* path, const char* titleText, std::int32_t flags, FileKind* kind,
              std::vector<std::string>* several = nullptr) {
    // Callers pass resource texts from the ring, which the filter and the
    // places below load into again: keep the title's own copy first.
    const std::string titleCopy = titleText ? titleText : "";
    const char* title = titleText ? titleCopy.c_str() : nullptr;
    FileDlgType type = FileDlgTypeForFlags(save, flags);
    std::vector<FilterEntry> filter = FileDlgFilter(type, flags);
    // One kind: its own entry, then every file.
    if (filter.empty())
        filter = FilterBuild(FilterKindName(kind ? *kind : 0).c_str(), nullptr, kind ? *kind : 0);
    // The file dialog holds no server tables of its own: its server entry
    // ends it, and the caller's server-table chooser takes its place.
    gFilterServerEntry = 0;
    if (flags & kFileDlgServerEntries) {
        filter.push_back(FilterEntry{LoadResString(kStrFilterServerTable), "*.odbc"});
        gFilterServerEntry = static_cast<int>(filter.size());
    }
    gFilterBytes = FilterBytes(filter);
    int position = kind ? FileDlgPositionOfKind(type, *kind) : 0;
    gFilterIndex = OneBased(type) ? position : position + 1;
    const char* ext = kind ? FileKindExtension(*kind) : "";
    gDefaultExt = ext && ext[0] == '.' && ext[1] ? std::string(ext + 1) : std::string();
    for (char& c : gDefaultExt)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    PwlFileSpec spec{};
    if (!SplitPath(path, kind ? *kind : 0, &spec)) return 0;
    PwlAttrValue old = pwl_attr_get(nullptr, kPwlAttrFileDialogHook);
    pwl_attr_set(nullptr, kPwlAttrFileDialogHook, reinterpret_cast<PwlAttrValue>(&DialogHook));
    std::vector<std::string> osFiles;
    auto show = [&] {
        return save      ? pwl_dlg_save_file(&spec, title)
               : several ? pwl_dlg_open_files(&spec, title, &osFiles)
                         : pwl_dlg_open_file(&spec, title);
    };
    int answer = show();
    // The projection button ends the dialog: the chooser, then the dialog again where the user was.
    for (int round = 0; answer == 4 && gProjectionButton.hook && round < 100; ++round) {
        ProjectionPressed();
        answer = show();
    }
    pwl_attr_set(nullptr, kPwlAttrFileDialogHook, old);
    const int serverEntry = gFilterServerEntry;
    gFilterServerEntry = 0;
    if (answer == 3 && (flags & kFileDlgServerEntries)) {
        if (kind) *kind = kFileKindServerTable;
        return 2;
    }
    if (answer != 2) return answer;
    std::string osChosen = spec.directory;
    if (!osChosen.empty() && osChosen.back() != '/') osChosen += '/';
    osChosen += spec.name;
    char chosen[kPathSize] = {};
    if (osChosen.size() >= static_cast<std::size_t>(kPathSize)) return 0;
    if (!PathFromOsExact(osChosen.c_str(), chosen, sizeof chosen)) {
        if (chosen[0]) ReportError(kSevError, kMsgFileNameNotInCharset, chosen);
        return 0;
    }
    if (several) {
        // Each of the others as the first: a name the program cannot hold stops the whole choice.
        several->clear();
        if (osFiles.empty()) osFiles.push_back(osChosen);
        for (const std::string& os : osFiles) {
            char one[kPathSize] = {};
            if (os.size() >= static_cast<std::size_t>(kPathSize) ||
                !PathFromOsExact(os.c_str(), one, sizeof one)) {
                if (one[0]) ReportError(kSevError, kMsgFileNameNotInCharset, one);
                return 0;
            }
            several->push_back(one);
        }
    }
    // The chosen type: the first entry whose patterns take the name.
    // A plain dialog lists only the caller's kind (and every file): its kind stands.
    if (kind && type != kFileDlgPlain) {
        int found = -1;
        for (std::size_t i = 0; i < filter.size() && found < 0; ++i)
            if (filter[i].patterns != "*.*" && static_cast<int>(i) + 1 != serverEntry &&
                FilterMatches(filter[i].patterns.c_str(), spec.name))
                found = static_cast<int>(i);
        if (found >= 0) *kind = FileDlgKindOfPosition(type, found);
    }
    StrCopyBounded(path, chosen, kPathSize);
    return 2;
}

}  // namespace

std::string FileDlgStartFolder(const char* path, FileKind kind) {
    std::string dir = Trimmed(ParentFolder(path ? path : ""));
    if (IsFolder(dir)) return dir;
    char folder[kPathSize] = {};
    for (FileKind k : {kind, FileKind{1}}) {
        PrefsGetKindFolder(k, folder, sizeof folder);
        dir = Trimmed(folder);
        if (IsFolder(dir)) return dir;
    }
    CurrentFolderGet(folder);
    return Trimmed(folder);
}

int OpenFileDialogRun(char* path, const char* title, std::int32_t flags, FileKind* kind) {
    return RunDialog(0, path, title, flags, kind);
}

int SaveFileDialogRun(char* path, const char* title, std::int32_t flags, FileKind* kind,
                      SaveCheckRoutine check, void* data) {
    int answer = RunDialog(1, path, title, flags, kind);
    if (answer != 2) return answer;
    FileKind k = kind ? *kind : 0;
    // The server entry names no file: the caller asks for the server table.
    if ((flags & kFileDlgServerEntries) && k == kFileKindServerTable) return 2;
    if ((flags & 0x10000) && k) PathSetKindExtension(path, k);
    if (check && !check(1, k, path, data)) return 1;
    if (!SaveNameCheck(path, flags, k)) return 1;
    // What the check told (a name given the table's extension) is shown as the
    // dialog closes: left queued, it would fail the statement the caller runs next.
    if (ErrCount()) ErrFlush(1);
    return 2;
}

// ---- the entry points -----------------------------------------------------------------------------

int FileDlgOpen(char* path, const char* title, std::int32_t flags, FileKind* kind, std::int32_t* option) {
    (void)option;
    return OpenFileDialogRun(path, title, flags, kind);
}

int FileDlgOpenMulti(std::vector<std::string>* list, char* path, const char* title, std::int32_t flags,
                     FileKind* kind, std::int32_t* option, std::int32_t* count, std::intptr_t extra) {
    (void)option;
    (void)extra;
    if (list) list->clear();
    if (count) *count = 0;
    std::vector<std::string> chosen;
    const int answer = RunDialog(0, path, title, flags | 0x200, kind, &chosen);
    if (answer != 2) return answer;
    if (list) *list = chosen;
    if (count) *count = static_cast<std::int32_t>(chosen.size());
    return answer;
}

int FileDlgSaveAs(char* path, const char* title, std::int32_t flags, FileKind* kind, SaveCheckRoutine hook,
                  void* hookData) {
    return SaveFileDialogRun(path, title, flags, kind, hook, hookData);
}

int FileDlgSaveEx(char* path, const char* title, std::int32_t flags, FileKind* kind, SaveCheckRoutine hook,
                  void* hookData, std::intptr_t extra) {
    (void)extra;
    return SaveFileDialogRun(path, title, flags, kind, hook, hookData);
}

int FileDlgSaveFull(char* path, const char* title, std::int32_t flags, FileKind* kind, SaveCheckRoutine hook,
                    void* hookData, std::int32_t* option, std::intptr_t extra) {
    (void)option;
    (void)extra;
    // The check routine's event 3 tells whether the dialog shows the projection button.
    const bool button = hook && hook(3, kind ? *kind : 0, path, hookData) == 1;
    if (button) gProjectionButton = {hook, hookData, kind ? *kind : 0, LoadResString(kStrProjectionButton)};
    int answer = SaveFileDialogRun(path, title, flags, kind, hook, hookData);
    gProjectionButton = ProjectionButton{};
    return answer;
}
