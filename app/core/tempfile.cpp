/*
 * Makes temporary files under numbered names, and renames or deletes files in steps that are
 * backed out when one fails. A name is claimed by creating an empty file, so the caller receives a
 * path that already exists. Without a folder from the caller, names go to the current temporary
 * folder, by default a private one that TempFolderGet makes on first need and TempFolderShutdown
 * removes with its contents. FileDeleteGroup uses the same names to park files before it removes
 * any. The counters and the folder are shared by the whole process.
 */
#include "core/tempfile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/fileos.h"
#include "core/strings.h"
#include "res/msgids.h"

namespace {
// The numbers used last: [0] for TempFileName, [1] for TempFileNameExt. MakeName adds one before
// use, so the first name carries 0001.
int gCounter[2] = {0, 0};
FolderKey gTempFolder = 0;
std::string gPrivateFolder;  // OS path of the folder made by TempFolderInit

// Claims the name: 1 when created here, 0 when taken, -1 on another error.
int CreateExclusive(const char* path) {
    if (PathAccess(path, 0) == 0) return 0;  // taken, maybe under another case
    char os[kPathSize * 4];
    if (!PathToOs(path, os, sizeof os)) return -1;
    const FileOsVfs* vfs = FileOsGet();
    // O_EXCL makes the test and the creation one step: if another process takes the name after the
    // check above, open fails with EEXIST and the caller tries the next number.
    int fd = vfs->open(os, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? 0 : -1;
    vfs->close(fd);
    return 1;
}

Flag16 MakeName(int which, char* out, const char* folder, const char* extension) {
    char folderText[kPathSize];
    if (folder) {
        StrCopyBounded(folderText, folder, sizeof folderText);
        PathFixSeparators(folderText);
        std::size_t n = std::strlen(folderText);
        if (n && folderText[n - 1] != '/' && n + 1 < sizeof folderText) std::strcat(folderText, "/");
    } else {
        FolderGetText(TempFolderGet(), folderText);
    }
    // As many tries as there are numbers, so each is tried once from wherever the counter stands;
    // after 9999 comes 0000.
    for (int tries = 0; tries < 10000; ++tries) {
        int n = gCounter[which] + 1;
        if (n >= 10000) n = 0;
        gCounter[which] = n;
        char name[kPathSize + 32];
        if (which == 0)
            std::snprintf(name, sizeof name, "%s~MAP%04d.TMP", folderText, n);
        else
            std::snprintf(name, sizeof name, "%s~MAP%04d%s", folderText, n,
                          extension && *extension ? extension : "TMP");
        FileName parsed;
        if (!FileNameParse(name, &parsed, 0)) return 0;
        char full[kPathSize];
        FileNameGetPath(&parsed, full);
        int r = CreateExclusive(full);
        if (r == 1) {
            StrCopyBounded(out, full, kPathSize);
            return 1;
        }
        // Only a taken name is worth another number. Other errors, such as a folder that cannot be
        // written, would recur for each one, so the search ends here.
        if (r < 0) {
            ReportError(kSevError, kMsgFileNotFoundOrDiskFull, full, nullptr);
            return 0;
        }
    }
    ReportError(kSevError, kMsgTempNamesExhausted, folderText, nullptr);
    return 0;
}

void RemoveTree(const std::string& os) {
    const FileOsVfs* vfs = FileOsGet();
    std::vector<std::string> names;
    auto each = [](const char* name, void* data) -> int {
        static_cast<std::vector<std::string>*>(data)->push_back(name);
        return 0;
    };
    // The names are gathered before anything is removed, so the listing is not read while its
    // folder changes. The folder itself goes last, since it must be empty by then.
    vfs->listFolder(os.c_str(), each, &names);
    for (const std::string& name : names) {
        std::string child = os + "/" + name;
        struct stat st;
        // linkStat looks at a symbolic link itself, so a link to a folder is removed as an entry
        // and the folder it leads to is not entered.
        if (vfs->linkStat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            RemoveTree(child);
        else
            vfs->remove(child.c_str());
    }
    vfs->remove(os.c_str());
}

// Rename that never replaces an existing file.
int RenameNoReplace(const char* from, const char* to) {
    char osFrom[kPathSize * 4], osTo[kPathSize * 4];
    char found[kPathSize];
    if (PathFindCase(from, found, sizeof found)) from = found;
    if (!PathToOs(from, osFrom, sizeof osFrom) || !PathToOs(to, osTo, sizeof osTo)) return -1;
    return FileOsGet()->rename(osFrom, osTo, 1);
}
}  // namespace

Flag16 TempFolderInit() {
    if (!gPrivateFolder.empty()) return 1;
    const char* base = std::getenv("TMPDIR");
    // A relative TMPDIR is passed over, as its meaning would change with the working folder.
    if (!base || base[0] != '/') base = "/tmp";
    std::string pattern = std::string(base) + "/orvane-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (FileOsGet()->makeTempFolder(buf.data()) != 0) return 0;  // mode 0700
    // Recorded before the steps below can fail, so that TempFolderShutdown still removes the
    // folder.
    gPrivateFolder = buf.data();
    char text[kPathSize];
    if (!PathFromOs(gPrivateFolder.c_str(), text, sizeof text)) return 0;
    gTempFolder = FolderIntern(text);
    return gTempFolder > 0 ? 1 : 0;
}

FolderKey TempFolderGet() {
    // Made when first asked for: a run that writes no temporary file makes none.
    if (!gTempFolder && gPrivateFolder.empty()) TempFolderInit();
    return gTempFolder;
}
// A key set before the first request keeps TempFolderGet from making the private folder. One that
// was already made is still removed at shut-down.
void TempFolderSet(FolderKey key) {
    gTempFolder = key;
}

void TempFolderShutdown() {
    if (gPrivateFolder.empty()) return;
    RemoveTree(gPrivateFolder);
    gPrivateFolder.clear();
}

Flag16 TempFileName(char* out, const char* folder) {
    return MakeName(0, out, folder, nullptr);
}

Flag16 TempFileNameExt(char* out, const char* folder, const char* extension) {
    return MakeName(1, out, folder, extension);
}

FileHandle TempFileNewHandle(const char* folder) {
    char name[kPathSize];
    if (!TempFileName(name, folder)) return 0;
    return FileNewHandleChecked(name, 0);
}

void TempFileSetCounters(int value) {
    // The next number is value + 1 for both kinds of name: 41 leads to 0042, and 9999 leads to
    // 0000.
    gCounter[0] = gCounter[1] = value;
}

// On success the caller's handle is replaced by one for the new path and the old one is released;
// on failure *handle keeps its value. A kind of 0 keeps the old file's kind.
Flag16 FileRenameHandle(FileHandle* handle, const char* newPath, FileKind kind) {
    if (!handle || FileCheckHandle(*handle) < 0 || !newPath) return 0;
    FileHandle old = *handle;
    if (FileCloseIfOpen(old) < 0 && FileIsPhysicallyOpen(old)) return 0;
    char target[kPathSize];
    if (std::strlen(newPath) >= sizeof target) {
        ReportError(kSevError, kMsgPathTooLong, newPath, nullptr);
        return 0;
    }
    std::strcpy(target, newPath);
    PathResolveRelative(target, old);
    if (kind == 0) kind = FileGetFileName(old)->kind;
    if (FileFindHandle(target, kind)) {
        ReportError(kSevError, kMsgRenameTargetExists, target, nullptr);
        return 0;
    }
    // From here on, each failing path must release this handle.
    FileHandle fresh = FileNewHandleChecked(target, kind);
    if (!fresh) return 0;
    char full[kPathSize], oldFull[kPathSize];
    FileGetPath(fresh, full);
    FileGetPath(old, oldFull);
    if (PathAccess(full, 0) == 0) {
        ReportError(kSevError, kMsgRenameTargetExists, full, nullptr);
        FileRelease(fresh);
        return 0;
    }
    // The check above gives the early answer; this call settles it, as a file may have appeared at
    // the target since then.
    if (RenameNoReplace(oldFull, full) == 0) {
        FileRelease(old);
        *handle = fresh;
        return 1;
    }
    if (errno == EEXIST) {
        ReportError(kSevError, kMsgRenameTargetExists, full, nullptr);
        FileRelease(fresh);
        return 0;
    }
    // Across file systems: copy, then remove the original.
    if (FileCopyContents(old, fresh, 0)) {
        if (FileDelete(old)) {
            FileRelease(old);
            *handle = fresh;
            return 1;
        }
        // The original could not be removed, so the copy is deleted again rather than leaving the
        // file in both places.
        FileDelete(fresh);
        ReportError(kSevError, kMsgFileRemoveFailed, oldFull, nullptr);
    }
    FileRelease(fresh);
    return 0;
}

// Deletes all the files or none: each is first renamed to a temporary name, and removal starts
// only when every rename has worked. The handles are not released here. A count of 0 or less
// succeeds at once.
Flag16 FileDeleteGroup(const FileHandle* handles, int count) {
    if (count <= 0) return 1;
    std::vector<std::string> own(static_cast<std::size_t>(count)), temp(static_cast<std::size_t>(count));
    int renamed = 0;
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        if (FileCheckHandle(handles[i]) < 0) {
            ok = false;
            break;
        }
        if (FileCloseIfOpen(handles[i]) < 0 && FileIsPhysicallyOpen(handles[i])) {
            ok = false;
            break;
        }
        CacheDropFile(handles[i]);
        char full[kPathSize], folder[kPathSize], tmp[kPathSize];
        FileGetPath(handles[i], full);
        // The temporary name is made in the file's own folder, so the rename does not have to
        // cross file systems.
        FileGetFolder(handles[i], folder);
        if (!TempFileName(tmp, folder)) {
            ok = false;
            break;
        }
        // The placeholder made for the name is replaced by the file.
        if (PathRename(full, tmp) != 0) {
            // The rename did not happen, so tmp is still the empty placeholder and must not be
            // left behind.
            PathRemove(tmp);
            ok = false;
            break;
        }
        own[static_cast<std::size_t>(i)] = full;
        temp[static_cast<std::size_t>(i)] = tmp;
        ++renamed;
    }
    if (ok) {
        for (int i = 0; i < count; ++i) PathRemove(temp[static_cast<std::size_t>(i)].c_str());
        return 1;
    }
    // Undoes the completed renames, newest first. If the third of three files fails, renamed is 2
    // and entries 1 and 0 get their own names back.
    for (int i = renamed - 1; i >= 0; --i)
        PathRename(temp[static_cast<std::size_t>(i)].c_str(), own[static_cast<std::size_t>(i)].c_str());
    return 0;
}
