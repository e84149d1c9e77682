#include "core/fileos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
int OsLock(int fd, int operation) {
    return ::flock(fd, operation | LOCK_NB);
}

const FileOsVfs kDefault = {OsOpen, OsClose, OsRead, OsWrite, OsSeek, OsTruncate, OsFstat, OsStat, OsLock};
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
