/*
 * Works out the program's standard folders at start and looks for files in them, in the folders of
 * a search path, or through a dialog. StandardFoldersInit fills the folder table from environment
 * variables and runs the per-user set-up in between, because the set-up may create a folder that
 * is entered afterwards. FindSupportFile then tries the table in a fixed order, while
 * SearchPathFind walks whole folder trees with FindFileInTree. Folder keys of 0 mean that there is
 * no such folder. The dialogs are callbacks set from outside; without them the code simply finds
 * or chooses nothing.
 */
#include "core/support.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/basics.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/platform.h"
#include "core/registry.h"
#include "core/strings.h"
#include "res/msgids.h"

namespace {
FolderKey gFolders[kStdFolderCount] = {};
Flag16 gPerUserSetupDone = 0;
// Kept in the system's form of paths. StandardFoldersInit must set it before PerUserSetupRun,
// which gives up when it is empty and a set-up is due.
std::string gRoamingEditionFolder;
// Remembered folders for slots 0 to 8, empty until FolderSetForSlot fills them.
char gSlotFolders[9][kPathSize] = {};
SupportOpenDialog gOpenDialog = nullptr;
SupportFolderDialog gFolderDialog = nullptr;

// A value that is not an absolute path is ignored. With the variable unset and HOME=/home/u, a
// fallback of "/.config" gives "/home/u/.config"; without HOME it is "/tmp/.config".
std::string EnvFolder(const char* name, const char* fallbackUnderHome) {
    const char* v = std::getenv(name);
    if (v && v[0] == '/') return v;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + fallbackUnderHome;
}

// Doesn't create the folder: a path that can't be converted, is no folder or gets no positive key
// gives 0.
FolderKey KeyIfFolder(const std::string& os) {
    char text[kPathSize];
    if (!PathFromOs(os.c_str(), text, sizeof text) || !PathIsFolder(text)) return 0;
    FolderKey k = FolderIntern(text);
    return k > 0 ? k : 0;
}

// Replaces name with the full path on a hit, so the buffer must hold kPathSize bytes. On a miss
// name keeps its text, which lets the caller try the next folder with it. No separator is added
// between folder and name. A key of 0 is skipped unless always is set.
bool TryIn(FolderKey key, bool always, char* name, FileKind kind) {
    if (!key && !always) return false;
    char folder[kPathSize];
    FolderGetText(key, folder);
    std::string path = std::string(folder) + name;
    if (path.size() >= static_cast<std::size_t>(kPathSize) || !PathFileExists(path.c_str(), kind))
        return false;
    FileName parsed;
    if (!FileNameParse(path.c_str(), &parsed, kind)) return false;
    FileNameGetPath(&parsed, name);
    return true;
}
}  // namespace

// Returns 1 even when folders are missing; their entries are then 0 and lookups pass over most of
// them.
Flag16 StandardFoldersInit() {
    char text[kPathSize];
    if (PathFromOs(ProgramFolder(), text, sizeof text)) gFolders[kFolderProgram] = FolderIntern(text);
    std::string config = EnvFolder("XDG_CONFIG_HOME", "/.config");
    std::string data = EnvFolder("XDG_DATA_HOME", "/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string common = dirs && *dirs ? std::string(dirs) : "/usr/local/share:/usr/share";
    // Takes the first folder of the list: "/usr/local/share:/usr/share" gives "/usr/local/share".
    common = common.substr(0, common.find(':'));
    std::string product = config + "/orvane";
    char productText[kPathSize];
    gFolders[kFolderUserProduct] = 0;
    if (PathFromOs(product.c_str(), productText, sizeof productText) && FolderCreateTree(productText))
        gFolders[kFolderUserProduct] = KeyIfFolder(product);
    gRoamingEditionFolder = config + "/orvane/Glasswing/780";
    // After the program folder and the user's folder are known.
    PerUserSetupRun();
    // These keys are given just to folders that exist, so the roaming one must wait until the
    // set-up had its chance to create it.
    gFolders[kFolderRoamingEdition] = KeyIfFolder(gRoamingEditionFolder);
    gFolders[kFolderLocalEdition] = KeyIfFolder(data + "/orvane/Glasswing/780");
    gFolders[kFolderCommonEdition] = KeyIfFolder(common + "/orvane/Glasswing/780");
    gFolders[kFolderExtra] = 0;
    return 1;
}

// Compares the user's "Registered" number with the machine's. With machine 2 and user 1 the folder
// is made and 2 is recorded for the user; with user 2, or no machine number, there is nothing to
// do and the result is 1.
Flag16 PerUserSetupRun() {
    char key[96];
    std::snprintf(key, sizeof key, "%s\\%d", "Software\\Orvane\\Orvane\\Glasswing", 780);
    // Prepare and read share one process-wide request, so the user's number must be read before
    // the machine's is prepared. A missing value reads as the default 0.
    PrepareRegistryRead(kRegRootCurrentUser, key, nullptr, 0, "Registered", kRegReadNumber);
    const std::int32_t user = ReadRegistryValue(nullptr, 0);
    PrepareRegistryRead(kRegRootLocalMachine, key, nullptr, 0, "Registered", kRegReadNumber);
    const std::int32_t machine = ReadRegistryValue(nullptr, 0);
    if (machine == 0 || (user > 0 && user >= machine)) return 1;
    // No per-user installer package here: the program makes the user's
    // edition folder itself and records the set-up it followed.
    char folder[kPathSize];
    // Leaving here before the number is recorded means that the next start tries the set-up again.
    if (gRoamingEditionFolder.empty() || !PathFromOs(gRoamingEditionFolder.c_str(), folder, sizeof folder) ||
        !FolderCreateTree(folder))
        return 0;
    gPerUserSetupDone = 1;
    PrepareRegistryWrite(kRegRootCurrentUser, key, nullptr, machine, "Registered", kRegWriteNumber);
    return WriteRegistrySettings();
}

Flag16 PerUserSetupDone() {
    return gPerUserSetupDone;
}

FolderKey SupportFolderGet(int which) {
    return which >= 0 && which < kStdFolderCount ? gFolders[which] : 0;
}
void SupportFolderSet(int which, FolderKey key) {
    if (which >= 0 && which < kStdFolderCount) gFolders[which] = key;
}

void SupportSetDialogs(SupportOpenDialog open, SupportFolderDialog chooseFolder) {
    gOpenDialog = open;
    gFolderDialog = chooseFolder;
}

// The first hit wins: the user's own folders come before the common and program folders, so a
// user's copy hides a shared one. On success name holds the full path and must have room for
// kPathSize bytes.
Flag16 FindSupportFile(char* name, FileKind kind, int ask) {
    if (!name || !*name) return 0;
    if (TryIn(gFolders[kFolderRoamingEdition], false, name, kind)) return 1;
    if (TryIn(gFolders[kFolderLocalEdition], false, name, kind)) return 1;
    if (TryIn(gFolders[kFolderUserProduct], true, name, kind)) return 1;
    if (TryIn(gFolders[kFolderCommonEdition], false, name, kind)) return 1;
    if (TryIn(gFolders[kFolderProgram], true, name, kind)) return 1;
    if (TryIn(gFolders[kFolderExtra], false, name, kind)) return 1;
    if (ask && gOpenDialog) {
        char title[256];
        MessageFill(title, sizeof title, LoadResString(kMsgFindTitle), {name});
        // The dialog works on a copy, so name stays as it was unless the dialog answers 2, the one
        // result taken as a choice.
        char path[kPathSize];
        StrCopyBounded(path, name, sizeof path);
        if (gOpenDialog(path, title, kind) == 2) {
            StrCopyBounded(name, path, kPathSize);
            return 1;
        }
    }
    return 0;
}

void FolderSetForSlot(int slot, const char* path) {
    if (slot < 0 || slot > 8 || !path) return;
    StrCopyBounded(gSlotFolders[slot], path, kPathSize);
}

void FolderGetForSlot(int slot, char* out, int size) {
    if (!out || size <= 0) return;
    if (slot >= 0 && slot <= 8)
        StrCopyBounded(out, gSlotFolders[slot], static_cast<std::size_t>(size));
    else
        out[0] = 0;  // the preferences' remembered folders of kinds 66 and 71 are not kept yet
}

int FolderChoose(char* path, int flags) {
    return gFolderDialog ? gFolderDialog(path, flags) : 0;
}

// The caller owns the record and releases it with SearchPathFree. That function uses the record's
// address as the handle, so AllocHandle must give the same address for both. Null means that the
// allocation failed.
SearchPathRec* SearchPathLoad() {
    MemHandle h = nullptr;
    void* p = nullptr;
    if (!AllocHandle(sizeof(SearchPathRec), &h, &p)) return nullptr;
    SearchPathRec* r = static_cast<SearchPathRec*>(p);
    PrefsGet(r->list, 11, 768, sizeof r->list);
    // The stored list may fill the whole field, so the last byte is forced to zero before it is
    // read as text.
    r->list[sizeof r->list - 1] = 0;
    PrefsGet(&r->on, 11, 4864, sizeof r->on);
    return r;
}

void SearchPathFree(SearchPathRec* record) {
    MemHandle h = record;
    if (h) FreeHandle(&h);
}

// Tries the name as given first, then its last part in each folder tree of the list. A null record
// or one switched off leaves just the first try. With kind 0 the extension is left alone;
// otherwise the kind's extension is set.
Flag16 SearchPathFind(const SearchPathRec* record, const char* name, FileKind kind, char* out, int size) {
    if (!name || !out || size <= 0) return 0;
    char named[kPathSize];
    StrCopyBounded(named, name, sizeof named);
    PathFixSeparators(named);
    if (kind != 0) PathSetExtension(named, FileKindExtension(kind));
    if (PathFileExists(named, kind)) {
        FileName parsed;
        if (!FileNameParse(named, &parsed, kind)) return 0;
        char full[kPathSize];
        FileNameGetPath(&parsed, full);
        StrCopyBounded(out, full, static_cast<std::size_t>(size));
        return 1;
    }
    char bare[kPathSize];
    StrCopyBounded(bare, name, sizeof bare);
    PathFixSeparators(bare);
    const char* slash = std::strrchr(bare, '/');
    const char* file = slash ? slash + 1 : bare;
    if (!record || !record->on) return 0;
    std::string list = record->list;
    std::size_t start = 0;
    // For "a;b" the pieces start at 0 and 2, then start becomes 4, past the size of 3, and the
    // loop ends. Replacing npos by the size matters, since npos + 1 would wrap to 0 and begin
    // again. Empty pieces are skipped.
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string folder = list.substr(start, end - start);
        start = end + 1;
        if (!folder.empty() && FindFileInTree(folder.c_str(), file, kind, out, size)) return 1;
    }
    return 0;
}

namespace {
// Folder links may form loops: the walk goes no deeper than this.
constexpr int kTreeDepthLimit = 32;
Flag16 FindInTree(const char* folder, const char* name, FileKind kind, char* out, int size, int depth);
}  // namespace

Flag16 FindFileInTree(const char* folder, const char* name, FileKind kind, char* out, int size) {
    return FindInTree(folder, name, kind, out, size, 0);
}

namespace {
// Looks in the folder itself before its subfolders, each searched to the bottom before the next.
// Backslashes in the folder become slashes, and one is added at the end when missing.
Flag16 FindInTree(const char* folder, const char* name, FileKind kind, char* out, int size, int depth) {
    std::string base = folder;
    for (char& c : base)
        if (c == '\\') c = '/';
    if (base.empty() || base.back() != '/') base.push_back('/');
    std::string path = base + name;
    // A path too long for the buffer skips this check but not the subfolders, which still get
    // their turn.
    if (path.size() < static_cast<std::size_t>(kPathSize)) {
        char buf[kPathSize];
        std::strcpy(buf, path.c_str());
        if (kind != 0) PathSetExtension(buf, FileKindExtension(kind));
        if (PathFileExists(buf, kind)) {
            // Asks for one byte more than the text and its zero: a path of 10 characters needs a
            // size of 12. If it doesn't fit, this folder counts as a miss and its subfolders are
            // not searched.
            if (static_cast<int>(std::strlen(buf)) < size - 1) {
                StrCopyBounded(out, buf, static_cast<std::size_t>(size));
                return 1;
            }
            return 0;
        }
    }
    // A folder at the limit is still checked for the file above, but its subfolders are not
    // entered.
    if (depth >= kTreeDepthLimit) return 0;
    std::string pattern = base + "*";
    if (pattern.size() >= static_cast<std::size_t>(kPathSize)) return 0;
    FindSearch search;
    if (!FindFirstMatching(pattern.c_str(), kFindAttrDirectory, &search)) return 0;
    Flag16 found = 0;
    do {
        // Following these two would search the same folder again or climb into its parent.
        if (!std::strcmp(search.name, ".") || !std::strcmp(search.name, "..")) continue;
        std::string sub = base + search.name;
        if (FindInTree(sub.c_str(), name, kind, out, size, depth + 1)) {
            found = 1;
            break;
        }
    } while (FindNextMatching(&search));
    // Reached after a hit as well, since the loop leaves by break; each level keeps its own search
    // open while it goes deeper.
    FindEnd(&search);
    return found;
}
}  // namespace
