// Directories, the command-line file arguments and the open and save dialogs.
#include "pwlwin/src/pwl_dir.h"

#include <dirent.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pwlwin/src/pwl_alert.h"
#include "pwlwin/src/pwl_slist.h"
#include "pwlwin/src/pwl_str.h"
#include "pwlwin/src/pwl_winstate.h"

// Moves the process's working directory about, lists its entries, walks the file names on the
// command line and runs the open, save and folder dialogs. Paths given by callers mostly pass
// through one conversion to forward slashes without a drive letter. A full path is found by
// entering the directory, reading where that led and going back, so these calls move the whole
// process for a moment. One state record, tied to the current instance, holds the saved directory,
// the start-up directory and the argument walk. The walk borrows the saved directory slot while it
// hands out matches. The dialogs fill one request, let a hook alter it, then split the answer into
// name, type and directory.
const char kPwlDirOnlyMarker[5] = {'/', 1, 2, 3, 0};

namespace {

constexpr size_t kDirMax = 260;

// Per instance: the saved and start-up directories and the argument walk.
struct DirState {
    PwlInstance* owner = nullptr;
    // One slot, not a stack: a second save replaces the first.
    std::string saved;
    bool hasSaved = false;
    std::string startup;
    bool startupPending = true;
    bool searching = false;
    glob_t found{};
    size_t next = 0;
    // The argument walk returns a pointer to this record, so each call overwrites the previous
    // answer.
    PwlFileSpec spec{};
    char word[kPwlArgMax];
    bool wordsStarted = false;
};

// The state follows the current instance. When that changes, every field returns to its default,
// so the start-up directory is recorded afresh and the command line is read from its beginning.
DirState& ds() {
    static DirState s;
    PwlInstance* inst = pwl_app_get_instance();
    if (s.owner != inst) {
        // Has to come before the reset, which would lose the only pointers to the matches.
        if (s.searching) globfree(&s.found);
        s = DirState();
        s.owner = inst;
    }
    return s;
}

// Null gives an empty string. "C:\data\x" becomes "/data/x", while "D:tab" becomes the relative
// "tab".
std::string slashes(const char* text) {
    std::string p = text ? text : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    // A drive letter has no meaning here.
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') p.erase(0, 2);
    return p;
}

// Fails for a directory longer than 260 characters and then leaves the output alone. A success
// therefore always fits a buffer of kDirMax + 1 bytes.
bool current(std::string* out) {
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return false;
    if (std::strlen(buffer) > kDirMax) return false;
    *out = buffer;
    return true;
}

// An empty name means stay here and counts as success. Other functions rely on this for a path
// without a leading part.
bool enter(const std::string& dir) {
    return dir.empty() || chdir(dir.c_str()) == 0;
}

void copyBounded(char* out, size_t size, const std::string& text) {
    std::snprintf(out, size, "%s", text.c_str());
}

}  // namespace

PwlFlag pwl_dir_change(const char* directory) {
    if (!directory || !*directory) return 1;
    std::string d = slashes(directory);
    // A bare drive such as "C:" is empty once converted, and succeeds without a move.
    if (d.empty()) return 1;
    return enter(d) ? 1 : 0;
}

PwlFlag pwl_dir_set(const char* directory) {
    return pwl_dir_change(directory);
}

void pwl_app_get_file_args(int16_t* action, int32_t* count) {
    PwlInstance* inst = pwl_app_get_instance();
    if (action) *action = 0;
    if (count) *count = inst ? inst->file_arg_count : 0;
}

// Enters the directory, reads back the absolute path and returns to the starting point. The
// directory must therefore exist and be enterable, and symbolic links come out resolved. The
// output is set only when the way back worked too.
static bool fullPath(const char* directory, std::string* out) {
    std::string before, after;
    if (!current(&before)) return false;
    if (!pwl_dir_change(directory)) return false;
    bool ok = current(&after);
    // Goes back before the reading is judged, so a failed reading doesn't leave the process in the
    // other directory.
    if (!enter(before)) return false;
    if (!ok) return false;
    *out = after;
    return true;
}

PwlFlag pwl_dir_get_full_path(const char* directory, char* buffer, int size) {
    std::string full;
    if (!buffer || size <= 0 || !fullPath(directory, &full)) return 0;
    // The terminator needs a place as well: a path of 10 characters needs a size of 11. A path
    // that doesn't fit is refused, not cut short, and the buffer stays untouched.
    if (static_cast<int>(full.size()) >= size) return 0;
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return 1;
}

// Takes no size, so the caller's buffer must hold 261 bytes.
PwlFlag pwl_dir_resolve(const char* directory, char* buffer) {
    std::string full;
    if (!buffer || !fullPath(directory, &full)) return 0;
    copyBounded(buffer, kDirMax + 1, full);
    return 1;
}

void pwl_dir_get_default(char* directory) {
    if (directory) directory[0] = 0;
}

PwlFlag pwl_dir_get_current(char* buffer) {
    std::string cur;
    if (!buffer || !current(&cur)) return 0;
    copyBounded(buffer, kDirMax + 1, cur);
    return 1;
}

// Returns 0 for a usable path, 1 when only the last part can't be entered, 2 for wildcards and 3
// when the leading part can't be entered or the current directory can't be read. For "data/new", a
// missing "data" gives 3 and a missing "new" gives 1.
int pwl_dir_check(const char* directory) {
    std::string d = slashes(directory);
    if (d.find_first_of("*?") != std::string::npos) return 2;
    size_t slash = d.find_last_of('/');
    // Keeps the slash when it is the first character, so "/x" has the leading part "/" and is
    // still seen as absolute below.
    std::string part = slash == std::string::npos ? std::string() : d.substr(0, slash == 0 ? 1 : slash);
    std::string last = slash == std::string::npos ? d : d.substr(slash + 1);
    if (last == ".") return 0;
    if (last.empty() && part.empty()) return 0;
    if (!part.empty() && part[0] == '/') return 0;  // absolute: taken as it is
    std::string before;
    if (!current(&before)) return 3;
    int result = 0;
    if (!enter(part))
        result = 3;
    else if (!last.empty() && chdir(last.c_str()) != 0)
        result = 1;
    // The tests above really move the process, so every result passes through this return to the
    // start.
    enter(before);
    return result;
}

// The layer's end: a wildcard walk still open lets go of its matches.
void pwl_dir_release() {
    DirState& s = ds();
    if (s.searching) globfree(&s.found);
    // Cleared together with the matches, so that neither a later walk nor a change of instance
    // frees them again.
    s.searching = false;
    s.found = glob_t{};
}

void pwl_dir_save() {
    DirState& s = ds();
    std::string cur;
    if (!current(&cur)) {
        pwl_err_raise(31600);
        return;
    }
    s.saved = cur;
    s.hasSaved = true;
}

void pwl_dir_restore() {
    DirState& s = ds();
    if (!s.hasSaved) {
        pwl_err_raise(31601);
        return;
    }
    if (!enter(s.saved)) pwl_msg_error_v("Can't change to saved directory");
    // The slot is emptied even when the change failed, so a second restore raises 31601 until
    // something is saved again.
    s.hasSaved = false;
    s.saved.clear();
}

// The first call only records the current directory; later calls go back to it. If that first
// reading failed, the recorded name is empty and later calls stay where they are.
void pwl_dir_startup() {
    DirState& s = ds();
    if (s.startupPending) {
        s.startupPending = false;
        if (!current(&s.startup)) pwl_err_raise(31602);
        return;
    }
    if (!enter(s.startup)) pwl_msg_error_v("Can't change to startup directory");
}

// Lists the current directory. Without a type it gives files, plus directories if asked for; with
// a type, only files of that type; with the marker, only directories. An unreadable directory
// gives an empty list and an error, while a failed insertion gives null.
PwlStringList* pwl_dir_list(const char* type, const char* pattern, int include_directories) {
    PwlStringList* list = pwl_slist_create();
    if (!list) return nullptr;
    // Five bytes take in the terminator, so the type must equal the marker and not merely begin
    // with it.
    bool dirsOnly = type && std::strncmp(type, kPwlDirOnlyMarker, 5) == 0;
    if (dirsOnly && !include_directories) return list;
    std::string t = dirsOnly || !type ? std::string() : std::string(type);
    bool wantDirs = dirsOnly || (include_directories && t.empty());
    bool wantFiles = !dirsOnly;
    const char* p = pattern ? pattern : "";
    DIR* dir = opendir(".");
    if (!dir) {
        pwl_err_raise(31603);
        return list;
    }
    std::string cwd;
    bool atRoot = current(&cwd) && cwd == "/";
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || (name == ".." && atRoot)) continue;
        if (name[0] == '.' && name != "..") continue;  // hidden entries stay hidden
        // stat follows links, so a link to a directory counts as a directory and a dangling link
        // is skipped.
        struct stat st {};
        if (stat(name.c_str(), &st) != 0) continue;
        bool isDir = S_ISDIR(st.st_mode);
        if (isDir ? !wantDirs : !wantFiles) continue;
        if (!isDir && !t.empty()) {
            // Everything after the first dot must equal the type, ignoring case. With type "tab",
            // "a.TAB" is listed, but "a.old.tab" is compared as "old.tab" and is not.
            size_t dot = name.find('.');
            if (dot == std::string::npos || pwl_str_icmp(name.c_str() + dot + 1, t.c_str()) != 0) continue;
        }
        if (*p && !pwl_str_wildcard_match(name.c_str(), p, 0)) continue;
        if (name.size() > kDirMax) continue;
        if (!pwl_slist_add_sorted(list, name.c_str(), 0, 0, 0)) {
            closedir(dir);
            pwl_slist_destroy(list);
            return nullptr;
        }
    }
    closedir(dir);
    return list;
}

// The name keeps its extension and the type is what follows the last dot: "/d/a.b.tab" gives name
// "a.b.tab", type "tab" and directory "/d". A path without a slash gets the current directory.
static void fillSpec(PwlFileSpec* spec, const std::string& path, bool withDirectory) {
    *spec = PwlFileSpec{};
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    copyBounded(spec->name, sizeof spec->name, name);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) copyBounded(spec->type, sizeof spec->type, name.substr(dot + 1));
    if (withDirectory) {
        std::string dir;
        if (slash != std::string::npos)
            dir = path.substr(0, slash == 0 ? 1 : slash);
        else
            current(&dir);
        copyBounded(spec->directory, sizeof spec->directory, dir);
    }
}

// Hands out one file per call and null at the end. Matches still open from the last word come
// first; once they run out, the directory saved for them is restored and the next word is taken.
PwlFileSpec* pwl_app_next_file_arg() {
    DirState& s = ds();
    if (s.searching) {
        if (s.next < s.found.gl_pathc) {
            fillSpec(&s.spec, s.found.gl_pathv[s.next++], true);
            return &s.spec;
        }
        s.searching = false;
        globfree(&s.found);
        s.found = glob_t{};
        pwl_dir_restore();
    }
    const char* line = reinterpret_cast<const char*>(pwl_attr_get_internal(nullptr, kPwlAttrCommandLine));
    // The line is passed only for the first word; null afterwards asks for the one that follows.
    char* word = pwl_str_next_arg(s.word, s.wordsStarted ? nullptr : line);
    s.wordsStarted = true;
    if (!word) return nullptr;
    std::string w = slashes(word);
    glob_t g{};
    if (glob(w.c_str(), 0, nullptr, &g) != 0 || g.gl_pathc == 0) {
        globfree(&g);
        s.spec = PwlFileSpec{};
        // A word that matches nothing is returned as typed, with type and directory empty, so the
        // program can still see the name.
        copyBounded(s.spec.name, sizeof s.spec.name, word);
        return &s.spec;
    }
    // Every match carries its full directory.
    std::string cur;
    current(&cur);
    // The program may change directory between calls, so the present one is saved now and restored
    // when the matches run out. A plain name of an existing file takes this route too, as a single
    // match.
    pwl_dir_save();
    for (size_t i = 0; i < g.gl_pathc; ++i) {
        std::string path = g.gl_pathv[i];
        if (path[0] != '/') {
            // A relative match would stop being valid once the program moves. With "/home/data"
            // current, "a.tab" becomes "/home/data/a.tab". The replacement comes from the heap
            // because globfree releases it later.
            std::string full = cur + "/" + path;
            free(g.gl_pathv[i]);
            g.gl_pathv[i] = strdup(full.c_str());
        }
    }
    // The copy takes over the match list, so g must not be freed here.
    s.found = g;
    s.searching = true;
    s.next = 0;
    fillSpec(&s.spec, s.found.gl_pathv[s.next++], true);
    return &s.spec;
}

// ---------------------------------------------------------------------------
// Open and save dialogs.

namespace {

#if ORV_TEST_HOOKS
std::string gTestFile;
bool gTestFileSet = false;
bool gTestServerEntry = false;
#endif

// The context is the caller's vector. A null path is kept as an empty entry.
void addChosen(void* context, const char* path) {
    static_cast<std::vector<std::string>*>(context)->push_back(path ? path : "");
}

// `several`, for an open dialog: every chosen file's full path, in order.
int16_t fileDialog(PwlFileSpec* spec, const char* prompt, int open, std::vector<std::string>* several) {
    if (!spec) return 0;
    if (several) several->clear();
    PwlNativeDriver* d = pwl_drv();
    PwlNativeFileDialog fd{};
    if (open && several) {
        fd.add_chosen = addChosen;
        fd.chosen_context = several;
    }
    if (!open) copyBounded(fd.file, 256, spec->name);
    std::string dir;
    if (spec->directory[0]) {
        // An unusable directory raises an error but doesn't stop the dialog, which then gets an
        // empty starting directory.
        if (pwl_dir_check(spec->directory) != 0)
            pwl_err_raise(open ? 31502 : 31503);
        else
            dir = slashes(spec->directory);
    } else {
        current(&dir);
    }
    // "Files (*.tab)" with its pattern, or every file; a pair of terminated texts.
    std::string filter;
    if (spec->type[0])
        filter = std::string("Files (*.") + spec->type + ")" + '\0' + "*." + spec->type + '\0' + '\0';
    else
        filter = std::string("All Files (*.*)") + '\0' + "*.*" + '\0' + '\0';
    fd.owner = pwl_win_get_modal_owner(kPwlTypeModal);
    fd.save = open ? 0 : 1;
    // The request only points into filter, dir, prompt and spec, so these must stay unchanged
    // until the dialog has returned.
    fd.filter = filter.c_str();
    fd.filter_index = 1;
    fd.directory = dir.c_str();
    fd.title = prompt && *prompt ? prompt : nullptr;
    fd.default_ext = spec->type[0] ? spec->type : nullptr;
    fd.confirm_overwrite = open ? 0 : 1;
    void* hook = reinterpret_cast<void*>(pwl_attr_get_internal(nullptr, kPwlAttrFileDialogHook));
    PwlInstance* inst = pwl_app_get_instance();
    // Runs after the request is filled and before it is used, so the hook's changes take effect.
    // The server entry and the extra button are not set in this function, yet both are tested
    // below.
    if (hook && inst && inst->call_file_dialog_hook)
        inst->call_file_dialog_hook(hook, reinterpret_cast<intptr_t>(&fd));
    int answer = 1;
    if (d->is_headless()) {
        // Nobody can choose: the dialog is cancelled, and the program is told.
        pwl_err_raise(31010);
#if ORV_TEST_HOOKS
        if (gTestServerEntry && fd.server_entry > 0) {
            // Works for one dialog only, whereas the test file stays in force until it is set
            // again.
            gTestServerEntry = false;
            answer = 3;
        } else if (gTestFileSet) {
            copyBounded(fd.file, sizeof fd.file, gTestFile);
            answer = gTestFile.empty() ? 1 : 2;
            if (several && answer == 2) several->push_back(fd.file);
        }
#endif
    } else {
        PwlModalRun run = pwl_win_modal_begin(nullptr);
        answer = d->file_dialog(&fd);
        pwl_win_modal_end(&run);
    }
    // 3: the server entry was chosen; the caller takes over. 4: the caller's
    // button was pressed, the path typed so far given back.
    if (answer == 3 && fd.server_entry > 0) return 3;
    const bool extra = answer == 4 && fd.extra_button;
    if (answer != 2 && !extra) return answer == 1 ? 1 : 0;
    std::string path = fd.file;
    // A path over 516 characters is refused before the spec is touched.
    if (path.size() > kDirMax + 256) return 0;
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // An answer without a slash is taken to lie in the directory the dialog started from.
    std::string folder = slash == std::string::npos ? dir : path.substr(0, slash == 0 ? 1 : slash);
    copyBounded(spec->name, sizeof spec->name, name);
    size_t dot = name.find_last_of('.');
    copyBounded(spec->type, sizeof spec->type,
                dot == std::string::npos ? std::string() : name.substr(dot + 1));
    copyBounded(spec->directory, sizeof spec->directory, folder);
    return extra ? 4 : 2;
}

}  // namespace

#if ORV_TEST_HOOKS
// Null turns the test answer off, an empty path stands for a cancelled dialog, and any other path
// is the chosen file.
void pwl_dlg_set_test_file(const char* path) {
    gTestFileSet = path != nullptr;
    gTestFile = path ? path : "";
}

void pwl_dlg_set_test_server_entry(int on) {
    gTestServerEntry = on != 0;
}
#endif

#if ORV_TEST_HOOKS
namespace {
std::string gTestFolder;
bool gTestFolderSet = false;
}  // namespace
void pwl_dlg_set_test_folder(const char* folder) {
    gTestFolderSet = folder != nullptr;
    gTestFolder = folder ? folder : "";
}
#endif

// The folder text is both the starting point and the result. Returns 2 when chosen, 1 when
// cancelled and 0 on failure, and the caller's text changes only for 2.
int16_t pwl_dlg_choose_folder(char* folder, int size, const char* prompt) {
    if (!folder || size <= 0) return 0;
    PwlNativeDriver* d = pwl_drv();
    if (d->is_headless()) {
        // Nobody can choose: cancelled.
#if ORV_TEST_HOOKS
        if (gTestFolderSet && !gTestFolder.empty()) {
            if (gTestFolder.size() >= static_cast<size_t>(size)) return 0;
            copyBounded(folder, static_cast<size_t>(size), gTestFolder);
            return 2;
        }
#endif
        return 1;
    }
    std::string start = slashes(folder);
    // The dialog works on this copy, so the length can be checked before the caller's buffer is
    // written.
    char chosen[kDirMax + 256] = {};
    copyBounded(chosen, sizeof chosen, start);
    PwlModalRun run = pwl_win_modal_begin(nullptr);
    int answer = pwl_native_choose_folder(pwl_win_get_modal_owner(kPwlTypeModal), prompt, chosen,
                                          static_cast<int>(sizeof chosen));
    pwl_win_modal_end(&run);
    if (answer != 2) return answer == 1 ? 1 : 0;
    if (std::strlen(chosen) >= static_cast<size_t>(size)) return 0;
    copyBounded(folder, static_cast<size_t>(size), chosen);
    return 2;
}

int16_t pwl_dlg_open_file(PwlFileSpec* spec, const char* prompt) {
    return fileDialog(spec, prompt, 1, nullptr);
}

// The list is emptied before the dialog opens, so nothing from an earlier call remains after a
// cancel. The spec still receives a single file.
int16_t pwl_dlg_open_files(PwlFileSpec* spec, const char* prompt, std::vector<std::string>* chosen) {
    return fileDialog(spec, prompt, 1, chosen);
}

int16_t pwl_dlg_save_file(PwlFileSpec* spec, const char* prompt) {
    return fileDialog(spec, prompt, 0, nullptr);
}
