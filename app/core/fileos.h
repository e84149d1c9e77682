#pragma once
// The operating-system calls beneath the virtual file layer and its cache.
// Tests swap the table to inject I/O errors and short transfers.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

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
    // Stream mode: buffered access over an open descriptor.
    std::FILE* (*streamOpen)(int fd, const char* mode);
    int (*streamClose)(std::FILE* stream);
    std::size_t (*streamRead)(void* buffer, std::size_t size, std::size_t count, std::FILE* stream);
    std::size_t (*streamWrite)(const void* data, std::size_t size, std::size_t count, std::FILE* stream);
    int (*streamGetChar)(std::FILE* stream);
    int (*streamSeek)(std::FILE* stream, long offset, int whence);
    long (*streamTell)(std::FILE* stream);
    int (*streamFlush)(std::FILE* stream);
    // Whether a read or write of the stream failed (ferror).
    int (*streamError)(std::FILE* stream);
    // Calls by path: 0 on success, -1 with errno set.
    int (*rename)(const char* osFrom, const char* osTo, int noReplace);
    int (*remove)(const char* osPath);
    int (*access)(const char* osPath, int how);
    int (*makeFolder)(const char* osPath, int mode);
    // mkdtemp: replaces the XXXXXX of the template with a new private folder.
    int (*makeTempFolder)(char* osTemplate);
    // Sets the modification time of an open file to now.
    int (*touch)(int fd);
    // lstat: the entry itself, a link not followed.
    int (*linkStat)(const char* osPath, struct stat* out);
    // Calls each(name) for the folder's entries (without "." and "..") until
    // it answers nonzero; -1 with errno set when the folder cannot be read.
    int (*listFolder)(const char* osPath, int (*each)(const char* name, void* data), void* data);
    // The process's current folder: getcwd and chdir, 0 on success.
    int (*currentFolder)(char* out, std::size_t size);
    int (*changeFolder)(const char* osPath);
};

// The table in use; never null.
const FileOsVfs* FileOsGet();
// Installs a table (null restores the default one).
void FileOsSet(const FileOsVfs* vfs);
// The default table, for wrappers that forward to it.
const FileOsVfs* FileOsDefault();
