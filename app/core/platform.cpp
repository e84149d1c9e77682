/*
 * Answers fixed platform flags and wraps Linux calls for the descriptor limit, library loading and
 * directory search. A search keeps its state in the caller's FindSearch: FindFirstMatching splits
 * the pattern and opens the folder, FindNextMatching reads on from there, and FindEnd closes the
 * listing. Names are matched in the system character set, while the file system is asked with its
 * own UTF-8 spelling. The flags read 0 until OsVersionInit has run.
 */
#include "core/platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/path.h"
#include "core/strings.h"
#include "frame/startup.h"
#include "res/msgids.h"

namespace {
Flag16 gNewShell = 0, gVersion5 = 0, gNtClass = 0, gFlag3 = 0;

// Mode 0444 counts as read-only and 0644 does not: the write bits of owner, group and others are
// tested, not this process's own rights. When stat fails, the entry still comes out as hidden or
// normal.
std::uint32_t AttributesOf(const std::string& osPath, const char* name) {
    struct stat st;
    std::uint32_t a = 0;
    if (::stat(osPath.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) a |= kFindAttrDirectory;
        if ((st.st_mode & 0222) == 0) a |= kFindAttrReadOnly;
    }
    if (name[0] == '.' && std::strcmp(name, ".") && std::strcmp(name, "..")) a |= kFindAttrHidden;
    return a ? a : kFindAttrNormal;
}
}  // namespace

void OsVersionInit() {
    // A multi-user system with access control and a modern shell.
    gNewShell = 1;
    gVersion5 = 1;
    gNtClass = 1;
    gFlag3 = 0;
}

Flag16 OsIsNtClass() {
    return gNtClass;
}
Flag16 OsFlag3() {
    return gFlag3;
}
Flag16 OsNewShell() {
    return gNewShell;
}
Flag16 OsVersion5OrLater() {
    return gVersion5;
}

Flag16 SetHandleCount(int count) {
    struct rlimit lim;
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return 0;
    rlim_t want = static_cast<rlim_t>(count);
    if (lim.rlim_cur >= want) return 1;
    if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < want) return 0;
    lim.rlim_cur = want;
    return setrlimit(RLIMIT_NOFILE, &lim) == 0 ? 1 : 0;
}

void* LoadLibraryQuiet(const char* file) {
    char buf[kPathSize];
    StrCopyBounded(buf, file ? file : "", sizeof buf);
    PathFixSeparators(buf);
    const char* slash = std::strrchr(buf, '/');
    const char* name = slash ? slash + 1 : buf;
    if (!*name) {
        ReportError(kSevError, kMsgLibraryNotFound, name, nullptr);
        return nullptr;
    }
    char osName[kPathSize * 4];
    if (!PathToOs(name, osName, sizeof osName)) {
        ReportError(kSevError, kMsgLibraryNotFound, name, nullptr);
        return nullptr;
    }
    std::string path = std::string(ProgramLibraryFolder()) + osName;
    if (::access(path.c_str(), F_OK) != 0) {
        ReportError(kSevError, kMsgLibraryNotFound, name, nullptr);
        return nullptr;
    }
    // The path holds a '/', so dlopen does not search the system's library folders. RTLD_NOW makes
    // an unresolved symbol fail here instead of at a later call.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        // dlerror clears its message when read, so the text is fetched once and kept for all the
        // tests.
        const char* why = dlerror();
        bool badImage = why && (std::strstr(why, "invalid ELF") || std::strstr(why, "wrong ELF") ||
                                std::strstr(why, "file too short") || std::strstr(why, "not an ELF"));
        ReportError(kSevError, badImage ? kMsgNotALibrary : kMsgLibraryLoadFailed, name, nullptr);
    }
    return h;
}

// The search is cleared without closing a listing it may hold, so call FindEnd before using it
// again. A 0 for no matching entry leaves the folder open, and FindEnd is needed then too.
Flag16 FindFirstMatching(const char* pattern, std::uint32_t mask, FindSearch* search) {
    std::memset(search, 0, sizeof *search);
    search->mask = mask;
    char text[kPathSize];
    StrCopyBounded(text, pattern ? pattern : "", sizeof text);
    PathFixSeparators(text);
    char* slash = std::strrchr(text, '/');
    std::string namePattern = slash ? slash + 1 : text;
    std::string folder = "./";
    if (slash) {
        slash[1] = '\0';
        folder = text;
    }
    if (namePattern.empty()) namePattern = "*";
    char osFolder[kPathSize * 4], found[kPathSize];
    const char* f = folder.c_str();
    if (PathFindCase(f, found, sizeof found)) f = found;
    if (!PathToOs(f, osFolder, sizeof osFolder)) return 0;
    std::string of = osFolder;
    if (of.empty() || of.back() != '/') of.push_back('/');
    if (of.size() >= sizeof search->folder) return 0;
    std::strcpy(search->folder, of.c_str());
    StrCopyBounded(search->pattern, namePattern.c_str(), sizeof search->pattern);
    search->dir = opendir(search->folder);
    if (!search->dir) return 0;
    return FindNextMatching(search);
}

Flag16 FindNextMatching(FindSearch* search) {
    if (!search || !search->dir) return 0;
    DIR* dir = static_cast<DIR*>(search->dir);
    while (struct dirent* ent = readdir(dir)) {
        char name[kPathSize];
        if (!PathFromOs(ent->d_name, name, sizeof name)) continue;
        // FNM_PERIOD keeps "*.tab" from matching ".a.tab"; the pattern "*" alone is exempt and
        // also takes names with a leading point.
        if (fnmatch(search->pattern, name, FNM_CASEFOLD | FNM_PERIOD) != 0 &&
            !(std::strcmp(search->pattern, "*") == 0))
            continue;
        std::uint32_t attrs = AttributesOf(std::string(search->folder) + ent->d_name, ent->d_name);
        // One shared bit is enough: a hidden folder (0x12) passes a mask of 0x10, and a mask of 0
        // passes nothing.
        if (!(attrs & search->mask)) continue;
        StrCopyBounded(search->name, name, sizeof search->name);
        return 1;
    }
    return 0;
}

void FindEnd(FindSearch* search) {
    if (search && search->dir) {
        closedir(static_cast<DIR*>(search->dir));
        search->dir = nullptr;
    }
}
