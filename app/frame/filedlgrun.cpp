// The open and save dialogs of the program: the window layer's file dialog
// with the type list of the caller's flags, the file kind of the chosen type,
// and the check of a name to be saved.
#include "frame/filedlgrun.h"

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "frame/filedlg.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Runs the open and save dialogs. RunDialog works out the type list, the entry selected first and
// the default extension, leaves them in these file-level variables and calls the window layer,
// whose hook, DialogHook, puts them into the dialog description. The chosen directory and name are
// joined into the caller's path, and the kind is taken from the name. Answer 2 means a name was
// chosen; for a save, SaveFileDialogRun then sets the extension and checks the name.
std::string gFilterBytes;
int gFilterIndex = 1;
std::string gDefaultExt;

// Called by the layer with its dialog description just before it is shown.
std::int32_t DialogHook(std::intptr_t description) {
    auto* fd = reinterpret_cast<PwlNativeFileDialog*>(description);
    if (!fd) return 0;
    // The pointers lead into the file-level strings, which must stay unchanged until the dialog
    // has returned.
    fd->filter = gFilterBytes.c_str();
    fd->filter_index = gFilterIndex;
    fd->default_ext = gDefaultExt.empty() ? nullptr : gDefaultExt.c_str();
    fd->places = FileDlgPlacesBytes();
    return 1;
}

// For these types the position from FileDlgPositionOfKind goes to the dialog unchanged; for the
// others RunDialog adds 1, so position 0 becomes index 1.
bool OneBased(FileDlgType type) {
    return type == kFileDlgScriptSources || type == kFileDlgScriptProjects || type == kFileDlgQueries ||
           type == kFileDlgReports || type == kFileDlgSaveQueries || type == kFileDlgSaveScript;
}

void SplitPath(const char* path, PwlFileSpec* spec) {
    std::string p = path ? path : "";
    std::size_t slash = p.rfind('/');
    // A slash at the very start is kept as the directory: "/a.tab" gives "/" and "a.tab", while
    // "/d/a.tab" gives "/d" and "a.tab".
    std::string dir = slash == std::string::npos ? std::string() : p.substr(0, slash == 0 ? 1 : slash);
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    StrCopyBounded(spec->directory, dir.c_str(), sizeof spec->directory);
    StrCopyBounded(spec->name, name.c_str(), sizeof spec->name);
    spec->type[0] = '\0';
}

int RunDialog(int save, char* path, const char* title, std::int32_t flags, FileKind* kind) {
    FileDlgType type = FileDlgTypeForFlags(save, flags);
    std::vector<FilterEntry> filter = FileDlgFilter(type, flags);
    // A type with no filter of its own gets two "All Files" entries: the kind's own pattern, then
    // "*.*".
    if (filter.empty()) filter = FilterBuild(LoadResString(kStrFilterAllFiles), nullptr, kind ? *kind : 0);
    gFilterBytes = FilterBytes(filter);
    int position = kind ? FileDlgPositionOfKind(type, *kind) : 0;
    gFilterIndex = OneBased(type) ? position : position + 1;
    const char* ext = kind ? FileKindExtension(*kind) : "";
    // The dot is left out and the letters are lowered, so ".TAB" becomes "tab"; without an
    // extension the text is empty and the hook passes null.
    gDefaultExt = ext && ext[0] == '.' && ext[1] ? std::string(ext + 1) : std::string();
    for (char& c : gDefaultExt)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    PwlFileSpec spec{};
    SplitPath(path, &spec);
    // The hook serves this one dialog. The previous one is put back before the answer is looked
    // at, so no return path leaves this type list to other dialogs.
    PwlAttrValue old = pwl_attr_get(nullptr, kPwlAttrFileDialogHook);
    pwl_attr_set(nullptr, kPwlAttrFileDialogHook, reinterpret_cast<PwlAttrValue>(&DialogHook));
    int answer = save ? pwl_dlg_save_file(&spec, title) : pwl_dlg_open_file(&spec, title);
    pwl_attr_set(nullptr, kPwlAttrFileDialogHook, old);
    if (answer != 2) return answer;
    std::string chosen = spec.directory;
    if (!chosen.empty() && chosen.back() != '/') chosen += '/';
    chosen += spec.name;
    // A joined name with no room for its ending zero gives 0, and the caller's path and kind keep
    // their values.
    if (chosen.size() >= static_cast<std::size_t>(kPathSize)) return 0;
    // The chosen type: the first entry whose patterns take the name.
    if (kind) {
        // The "*.*" entries are passed over because they would take any name; when no other entry
        // matches, the kind stays as it came in.
        int found = -1;
        for (std::size_t i = 0; i < filter.size() && found < 0; ++i)
            if (filter[i].patterns != "*.*" && FilterMatches(filter[i].patterns.c_str(), spec.name))
                found = static_cast<int>(i);
        if (found >= 0) *kind = FileDlgKindOfPosition(type, found);
    }
    StrCopyBounded(path, chosen.c_str(), kPathSize);
    return 2;
}

}  // namespace

int OpenFileDialogRun(char* path, const char* title, std::int32_t flags, FileKind* kind) {
    return RunDialog(0, path, title, flags, kind);
}

int SaveFileDialogRun(char* path, const char* title, std::int32_t flags, FileKind* kind,
                      SaveCheckRoutine check, void* data) {
    int answer = RunDialog(1, path, title, flags, kind);
    if (answer != 2) return answer;
    FileKind k = kind ? *kind : 0;
    // Done before both checks, so they see the name with its extension.
    if ((flags & 0x10000) && k) PathSetKindExtension(path, k);
    // A refusal here or by SaveNameCheck gives 1 instead of 2, although path already holds the
    // chosen name.
    if (check && !check(1, k, path, data)) return 1;
    if (!SaveNameCheck(path, flags, k)) return 1;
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
    // Emptied first, so a cancelled dialog leaves no old names behind; list and count may each be
    // null.
    if (list) list->clear();
    if (count) *count = 0;
    int answer = OpenFileDialogRun(path, title, flags | 0x200, kind);
    if (answer != 2) return answer;
    // The layer's dialog gives one name at a time.
    if (list) list->push_back(path);
    if (count) *count = 1;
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
    return SaveFileDialogRun(path, title, flags, kind, hook, hookData);
}
