// File kinds, folders, temporary names and libraries beside a module.
#include "gmlbridge/base/files.h"

#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/file.h"
#include "core/strings.h"

namespace {
// The library's own numbering: from kind 11 on it is not the program's.
const char* const kUtilKinds[kUtilFileKindCount] = {
    nullptr, ".TAB",  ".",    ".KWS", ".TXT", ".MAP", ".ID",  ".IND", ".TMA", ".TIN", ".TDA", ".TID",
    ".PRF",  ".HLP",  ".FNT", ".ABB", ".KS",  ".KSX", ".DAT", ".DBF", ".WK1", ".WKS", ".XLS", ".OVF",
    ".OVM",  ".KSI",  ".IMG", ".DXF", ".PIC", ".OVD", ".RPT", ".TAB", ".BMP", ".LAY", ".PEN", ".PRJ",
    ".WMF",  nullptr, ".DEF", ".ERR", ".EXE", ".MNU", ".KSO", ".KSP", ".CLR", ".BIL", ".EPS", ".RAS",
    ".GIF",  ".TIF",  ".TLB", ".TMP", ".wk3", ".cpf", ".PCX", ".JPG", ".TGA", ".LDA", ".LMA", ".LIN",
    ".lnk",  ".sql",  ".wk4", ".aid", ".mdb", ".png", ".psd", ".shp", ".shx", ".xml", ".htm", ".swf",
};

// Key 0 stands for the empty folder, so until UtilSetTempFolder is called a temporary name made
// without a folder argument begins directly with "~MAP".
FolderKey gUtilTempFolder = 0;
FolderKey gUtilProgramFolder = 0;
FolderKey gUtilDataFolder = 0;
unsigned long gUtilTempCounter = 0;

// The lone point needs its own test: UtilFileExtensionIndex gives 0 for a name ending in its
// point, although the table lists "." as kind 2.
Flag16 UtilKnownExtension(const char* dotText) {
    return UtilFileExtensionIndex(dotText) != 0 || (dotText && std::strcmp(dotText, ".") == 0) ? 1 : 0;
}

// The last point of a name, stepping over double-byte characters.
const char* LastPoint(const char* name) {
    // The result points into name itself, or is null without a point. Folders are not cut off
    // first, so "/maps.v2/roads" gives ".v2/roads", which matches no kind.
    const char* dot = nullptr;
    for (const char* p = name; *p; p = StrNextChar(p))
        if (*p == '.') dot = p;
    return dot;
}

struct ModuleSearch {
    const char* name;
    std::string found;
};

// dl_iterate_phdr calls this for each loaded object and stops at the first nonzero return, so the
// first match wins. The comparison is exact, case included.
int MatchModule(struct dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<ModuleSearch*>(data);
    const char* path = info->dlpi_name;
    // The main program is reported with an empty name; UtilModuleFileName finds it through
    // /proc/self/exe instead.
    if (!path || !*path) return 0;
    const char* slash = std::strrchr(path, '/');
    if (std::strcmp(slash ? slash + 1 : path, search->name) != 0) return 0;
    search->found = path;
    return 1;
}
}  // namespace

const char* UtilFileExtension(int kind) {
    return kind >= 0 && kind < kUtilFileKindCount ? kUtilKinds[kind] : nullptr;
}

int UtilFileExtensionIndex(const char* fileName) {
    if (!fileName) return 0;
    const char* dot = LastPoint(fileName);
    if (!dot || !dot[1]) return 0;
    // The lowest kind wins where an extension is listed twice: ".TAB" stands at 1 and 31, so
    // "roads.tab" gives 1. The null entries must be skipped, as strcasecmp cannot take them.
    for (int kind = 0; kind < kUtilFileKindCount; ++kind)
        if (kUtilKinds[kind] && strcasecmp(kUtilKinds[kind], dot) == 0) return kind;
    return 0;
}

void UtilSetFileExtension(char* path, const char* extension) {
    if (!path) return;
    PathSetExtensionIn(path, extension, UtilKnownExtension, kFileNameSize);
}

void UtilSetTempFolder(FolderKey folder) {
    gUtilTempFolder = folder;
}
FolderKey UtilGetTempFolder() {
    return gUtilTempFolder;
}
void UtilSetProgramFolder(FolderKey folder) {
    gUtilProgramFolder = folder;
}
FolderKey UtilGetProgramFolder() {
    return gUtilProgramFolder;
}
void UtilSetDataFolder(FolderKey folder) {
    gUtilDataFolder = folder;
}
FolderKey UtilGetDataFolder() {
    return gUtilDataFolder;
}

FolderKey UtilMakeFolderName(const char* folder) {
    FolderKey key = FolderIntern(folder);
    // A negative key from FolderIntern becomes 0, so callers get the empty folder and need no
    // error check of their own.
    return key < 0 ? 0 : key;
}

int UtilTempFileName(char* out, const char* folder) {
    if (!out) return -1;
    char folderText[kPathSize];
    FolderGetText(folder ? UtilMakeFolderName(folder) : gUtilTempFolder, folderText);
    // Thread ids are unique across running processes, so two threads sharing a folder get
    // different names even with the same counter.
    const unsigned long thread = static_cast<unsigned long>(syscall(SYS_gettid));
    for (;;) {
        unsigned long n = gUtilTempCounter;
        // The counter moves on before the name is tested, so a name already taken is not tried
        // again on the next round. After 999999 it starts again at 0.
        gUtilTempCounter = gUtilTempCounter + 1 >= 1000000 ? 0 : gUtilTempCounter + 1;
        // The part behind the folder takes at most 49 characters, even with two 20-digit numbers,
        // so snprintf cuts nothing off and the length test below sees the whole name.
        char name[kPathSize + 64];
        std::snprintf(name, sizeof name, "%s~MAP%lu-%lu.TMP", folderText, thread, n);
        if (std::strlen(name) >= static_cast<std::size_t>(kPathSize)) {
            // No name of the folder fits a path.
            out[0] = '\0';
            return -1;
        }
        std::memcpy(out, name, std::strlen(name) + 1);
        char absolute[kPathSize];
        StrCopyBounded(absolute, out, sizeof absolute);
        // A name too long to make absolute cannot be looked up: it is given as it is.
        if (!PathMakeAbsoluteChecked(absolute)) return -1;
        char folderOf[kPathSize];
        StrCopyBounded(folderOf, absolute, sizeof folderOf);
        // Cutting behind the slash turns "/tmp/~MAP7-0.TMP" into "/tmp/". The key is dropped; the
        // call matters only for the entry it leaves in the folder list.
        if (char* slash = std::strrchr(folderOf, '/')) {
            slash[1] = '\0';
            FolderIntern(folderOf);
        }
        struct stat st;
        // Only these two errors show that no such file exists. Otherwise the loop builds another
        // name with the next counter.
        if (PathStat(absolute, &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return -1;
    }
}

#if ORV_TEST_HOOKS
void UtilTempCounterSetForTest(unsigned long counter) {
    gUtilTempCounter = counter;
}
#endif

bool UtilDeleteFile(const char* fileName) {
    // Refused before the lookup, because a failed lookup below counts as success.
    if (!fileName || !*fileName) return false;
    struct stat st;
    if (PathStat(fileName, &st) != 0) return true;
    return PathRemove(fileName) == 0;
}

bool UtilModuleFileName(const char* moduleName, char* out, std::size_t size) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    std::string path;
    if (moduleName && *moduleName) {
        ModuleSearch search{moduleName, {}};
        dl_iterate_phdr(MatchModule, &search);
        path = search.found;
    }
    // A module that is not loaded ends up here just like a null name, so the caller gets the
    // program's path and no sign of the difference.
    if (path.empty()) {
        char exe[PATH_MAX];
        // readlink writes no terminator, hence the byte held back for it.
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return false;
        exe[n] = '\0';
        path = exe;
    }
    if (path.size() + 1 > size) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

bool UtilLoadLibraryBeside(const char* libraryName, const char* moduleName, void** module) {
    if (module) *module = nullptr;
    if (!libraryName || !*libraryName || !module) return false;
    char modulePath[PATH_MAX];
    if (!UtilModuleFileName(moduleName, modulePath, sizeof modulePath)) return false;
    std::string folder = modulePath;
    // Keeps the slash: "/opt/x/libgmlbridge.so" leaves "/opt/x/", to which the name is simply
    // appended.
    folder.erase(folder.rfind('/') + 1);
    // Only the name counts: the library comes from the module's folder alone.
    const char* slash = std::strrchr(libraryName, '/');
    std::string name = slash ? slash + 1 : libraryName;
    // A libraryName ending in a slash leaves nothing; without this test the next line would make
    // "lib.so" of it.
    if (name.empty()) return false;
    if (!LastPoint(name.c_str())) name = "lib" + name + ".so";
    // Its own dependencies beside it are found through its own search path
    // ($ORIGIN), so the current folder, which every thread shares, stays.
    *module = dlopen((folder + name).c_str(), RTLD_NOW | RTLD_LOCAL);
    return *module != nullptr;
}
