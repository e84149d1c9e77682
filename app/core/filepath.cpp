// Paths and folders of open file handles, and running inside a handle's folder.
#include <cstring>
#include <string>

#include "core/file.h"
#include "core/fileos.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/tempfile.h"

// The output is emptied before the handle is checked, so a bad handle yields an empty string,
// which callers such as FileNewHandleFor test for.
char* FileGetPath(FileHandle handle, char* out) {
    out[0] = 0;
    if (FileCheckHandle(handle) < 0) return out;
    return FileNameGetPath(FileGetFileName(handle), out);
}

char* FileGetFolder(FileHandle handle, char* out) {
    out[0] = 0;
    if (FileCheckHandle(handle) < 0) return out;
    FolderGetText(FileGetFileName(handle)->folder, out);
    return out;
}

char* FileGetName(FileHandle handle, char* out) {
    out[0] = 0;
    if (FileCheckHandle(handle) < 0) return out;
    StrCopyBounded(out, FileGetFileName(handle)->name, kFileNameSize);
    return out;
}

// Compares the full path with the folder of the base, or with the current folder when there is no
// base, and cuts off a matching front part regardless of case. With the folder "/data/",
// "/data/a.txt" becomes "a.txt", while a path elsewhere is returned whole.
char* FileGetRelativeName(FileHandle handle, char* out, FileHandle base) {
    char full[kPathSize], folder[kPathSize];
    FileGetPath(handle, full);
    if (base)
        FileGetFolder(base, folder);
    else
        CurrentFolderGet(folder);
    std::size_t n = std::strlen(folder);
    if (n && StrEqualNoCaseN(full, folder, n))
        StrCopyBounded(out, full + n, kPathSize);
    else
        StrCopyBounded(out, full, kPathSize);
    return out;
}

// The base handle wins over the path, and with neither a temporary name is made, for which the
// kind argument is ignored and 0 is used.
FileHandle FileNewHandleFor(FileHandle base, const char* path, FileKind kind) {
    char buf[kPathSize];
    if (base) {
        FileGetPath(base, buf);
        if (!buf[0]) return 0;
        if (!FileKindForced(kind)) PathSetKindExtension(buf, kind);
        return FileNewHandleChecked(buf, kind);
    }
    if (path) return FileNewHandleChecked(path, kind);
    if (!TempFileName(buf, nullptr)) return 0;
    return FileNewHandleChecked(buf, 0);
}

// The caller's buffer must hold 2 * kPathSize bytes, because all of them are cleared here. An
// empty result tells FileLeaveFolder that there is nothing to restore.
void FileEnterFolder(FileHandle handle, char* saved) {
    std::memset(saved, 0, 2 * kPathSize);
    if (!FileGetFileName(handle)) {
        FileCheckHandle(handle);
        return;
    }
    char cwd[4096];
    if (FileOsGet()->currentFolder(cwd, sizeof cwd) == 0 &&
        std::strlen(cwd) < static_cast<std::size_t>(kPathSize))
        std::strcpy(saved, cwd);
    char folder[kPathSize], os[kPathSize * 4];
    FileGetFolder(handle, folder);
    std::size_t n = std::strlen(folder);
    // Drops a trailing slash, but the length test keeps the root folder "/" from becoming empty.
    if (n > 1 && folder[n - 1] == '/') folder[n - 1] = 0;
    // If the change fails, the process has not moved, so the saved folder is cleared and the
    // matching FileLeaveFolder does nothing.
    if (folder[0] && PathToOs(folder, os, sizeof os) && FileOsGet()->changeFolder(os) != 0) saved[0] = 0;
}

void FileLeaveFolder(const char* saved) {
    if (saved && saved[0] && FileOsGet()->changeFolder(saved) != 0) {
        // The saved folder is gone; nothing better to return to.
    }
}
