#include "interchange/secutil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {
bool gAsked = true;
}  // namespace

Flag16 LoadSecurityUtil(int isNtClass) {
    gAsked = isNtClass != 0;
    return 1;
}

void UnloadSecurityUtil() {}

Flag16 AccessGrantPath(const char* path) {
    if (!gAsked) return 1;
    if (!path || !*path) return 0;
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    // Only the owner may change who else reaches the folder; others are never given it.
    if (st.st_uid != geteuid()) return 0;
    mode_t mode = (st.st_mode & 07777) | S_IRGRP | S_IWGRP | S_IXGRP;
    return chmod(path, mode) == 0 ? 1 : 0;
}

Flag16 AccessCanWritePath(const char* path, Flag16* allowed) {
    if (!gAsked) {
        *allowed = 1;
        return 1;
    }
    if (!path || !*path) return 0;
    if (access(path, F_OK) == 0) {
        *allowed = access(path, W_OK) == 0 ? 1 : 0;
        return 1;
    }
    // A name that does not exist yet: the folder it would go into decides.
    std::string folder = path;
    std::size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
    *allowed = access(folder.c_str(), W_OK | X_OK) == 0 ? 1 : 0;
    return 1;
}

Flag16 AccessIsAdministrator(Flag16* isAdmin) {
    if (!gAsked) {
        *isAdmin = 1;
        return 1;
    }
    *isAdmin = geteuid() == 0 ? 1 : 0;
    return 1;
}
