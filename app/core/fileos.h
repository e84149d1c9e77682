#pragma once
// The operating-system calls beneath the virtual file layer and its cache.
// Tests swap the table to inject I/O errors and short transfers.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

struct FileOsVfs {
    int (*open)(const char* osPath, int flags, int mode);
    int (*close)(int fd);
    long (*read)(int fd, void* buffer, std::size_t size);
    long (*write)(int fd, const void* data, std::size_t size);
    std::int64_t (*seek)(int fd, std::int64_t offset, int whence);
    int (*truncate)(int fd, std::int64_t length);
    int (*fstat)(int fd, struct stat* out);
    int (*stat)(const char* osPath, struct stat* out);
    // flock-style advisory lock (LOCK_SH / LOCK_EX, always non-blocking).
    int (*lock)(int fd, int operation);
};

// The table in use; never null.
const FileOsVfs* FileOsGet();
// Installs a table (null restores the default one).
void FileOsSet(const FileOsVfs* vfs);
// The default table, for wrappers that forward to it.
const FileOsVfs* FileOsDefault();
