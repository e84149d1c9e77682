/*
 * Supplies the default table of system calls beneath the file layer: thin wrappers over POSIX and
 * stdio whose signatures match the slots of FileOsVfs. Callers fetch the current table with
 * FileOsGet and call through its pointers, so a table installed with FileOsSet takes effect at the
 * next fetch. That one pointer is shared by the whole process, and the table behind it is not
 * copied, so an installed table must stay alive while it is in use. Failures come back in the
 * system's manner, with errno left for the caller.
 */
#include "core/fileos.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {
int OsOpen(const char* path, int flags, int mode) {
    return ::open(path, flags, mode);
}
int OsClose(int fd) {
    return ::close(fd);
}
long OsRead(int fd, void* buffer, std::size_t size) {
    return ::read(fd, buffer, size);
}
long OsWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}
std::int64_t OsSeek(int fd, std::int64_t offset, int whence) {
    return ::lseek(fd, offset, whence);
}
int OsTruncate(int fd, std::int64_t length) {
    return ::ftruncate(fd, length);
}
int OsFstat(int fd, struct stat* out) {
    return ::fstat(fd, out);
}
int OsStat(const char* path, struct stat* out) {
    return ::stat(path, out);
}
// Adding LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of stalling the
// program.
int OsLock(int fd, int operation) {
    return ::flock(fd, operation | LOCK_NB);
}

// On success the stream takes over the descriptor, and closing the stream closes it too, so it
// must not be closed a second time through OsClose.
std::FILE* OsStreamOpen(int fd, const char* mode) {
    return ::fdopen(fd, mode);
}
int OsStreamClose(std::FILE* stream) {
    return std::fclose(stream);
}
std::size_t OsStreamRead(void* buffer, std::size_t size, std::size_t count, std::FILE* stream) {
    return std::fread(buffer, size, count, stream);
}
std::size_t OsStreamWrite(const void* data, std::size_t size, std::size_t count, std::FILE* stream) {
    return std::fwrite(data, size, count, stream);
}
int OsStreamGetChar(std::FILE* stream) {
    return std::fgetc(stream);
}
int OsStreamSeek(std::FILE* stream, long offset, int whence) {
    return std::fseek(stream, offset, whence);
}
long OsStreamTell(std::FILE* stream) {
    return std::ftell(stream);
}
int OsStreamFlush(std::FILE* stream) {
    return std::fflush(stream);
}
int OsStreamError(std::FILE* stream) {
    return std::ferror(stream);
}
int OsRename(const char* from, const char* to, int noReplace) {
    if (!noReplace) return std::rename(from, to) == 0 ? 0 : -1;
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    // Only these two errors mean that the flag itself is unsupported. Any other, such as EEXIST,
    // is the real answer and goes back with errno untouched.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without the flag: look first, then rename.
    struct stat st;
    if (::stat(to, &st) == 0) {
        // Set by hand so that an existing target reports the same error here as renameat2 would
        // give.
        errno = EEXIST;
        return -1;
    }
    return std::rename(from, to) == 0 ? 0 : -1;
}
int OsRemove(const char* path) {
    return std::remove(path) == 0 ? 0 : -1;
}
int OsAccess(const char* path, int how) {
    return ::access(path, how) == 0 ? 0 : -1;
}
int OsMakeFolder(const char* path, int mode) {
    return ::mkdir(path, static_cast<mode_t>(mode)) == 0 ? 0 : -1;
}
int OsMakeTempFolder(char* osTemplate) {
    return ::mkdtemp(osTemplate) ? 0 : -1;
}
int OsTouch(int fd) {
    return ::futimens(fd, nullptr) == 0 ? 0 : -1;
}

int OsLinkStat(const char* path, struct stat* out) {
    return ::lstat(path, out);
}
// A nonzero answer from the callback ends the walk early but still counts as success. The name
// belongs to the directory stream, so a callback that wants to keep it must copy it.
int OsListFolder(const char* path, int (*each)(const char* name, void* data), void* data) {
    DIR* dir = ::opendir(path);
    if (!dir) return -1;
    while (struct dirent* ent = ::readdir(dir)) {
        if (!std::strcmp(ent->d_name, ".") || !std::strcmp(ent->d_name, "..")) continue;
        if (each(ent->d_name, data)) break;
    }
    ::closedir(dir);
    return 0;
}

int OsCurrentFolder(char* out, std::size_t size) {
    return ::getcwd(out, size) ? 0 : -1;
}
int OsChangeFolder(const char* path) {
    return ::chdir(path) == 0 ? 0 : -1;
}

// Filled by position, so the order must follow the fields of FileOsVfs. Exchanging two entries of
// the same type, such as OsStat and OsLinkStat, would still compile.
const FileOsVfs kDefault = {OsOpen,        OsClose,         OsRead,           OsWrite,         OsSeek,
                            OsTruncate,    OsFstat,         OsStat,           OsLock,          OsStreamOpen,
                            OsStreamClose, OsStreamRead,    OsStreamWrite,    OsStreamGetChar, OsStreamSeek,
                            OsStreamTell,  OsStreamFlush,   OsStreamError,    OsRename,        OsRemove,
                            OsAccess,      OsMakeFolder,    OsMakeTempFolder, OsTouch,         OsLinkStat,
                            OsListFolder,  OsCurrentFolder, OsChangeFolder};
const FileOsVfs* gVfs = &kDefault;
}  // namespace

const FileOsVfs* FileOsGet() {
    return gVfs;
}
void FileOsSet(const FileOsVfs* vfs) {
    gVfs = vfs ? vfs : &kDefault;
}
const FileOsVfs* FileOsDefault() {
    return &kDefault;
}
