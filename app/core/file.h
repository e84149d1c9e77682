#pragma once
// The virtual file layer: numbered file handles over one process-wide table,
// a cap on open descriptors, sharing guards, the block cache, text streams and
// compound-file streams.
#include <cstdarg>
#include <cstdio>

#include "core/path.h"
#include "core/types.h"

enum : int { kFileAccessRead = 1, kFileAccessUpdate = 2, kFileAccessCreate = 3 };
constexpr FileHandle kFileHandleBase = 1000;
constexpr int kFileKindAnyName = 44;  // forces no extension

// Handles and slots.
FileHandle FileNewHandle(const char* path, FileKind kind, int refuseHeld);
FileHandle FileNewHandleChecked(const char* path, FileKind kind);
FileHandle FileNewHandleAny(const char* path, FileKind kind);
FileHandle FileFindHandle(const char* path, FileKind kind);
int FileCheckHandle(FileHandle handle);
int FileRelease(FileHandle handle);
int FileGetAccess(FileHandle handle);
int AccessFromOpenFlags(int openFlags);
std::int32_t FileGetLength(FileHandle handle);
// The slot's FileName record, or null for a handle that names no slot.
const FileName* FileGetFileName(FileHandle handle);

// Opening and closing. `changed` (or null) gets bit 0 set when the file was
// changed by someone else while it was closed.
FileHandle OpenFileSlot(FileHandle handle, int access, int streamMode, std::uint32_t* changed);
FileHandle FileOpen(FileHandle handle, int access, std::uint32_t* changed);
FileHandle FileOpenStream(FileHandle handle, int access, std::uint32_t* changed);
int FileCloseIndex(int slotIndex);
int FileClose(FileHandle handle);
int FileCloseNow(FileHandle handle);
int FileCloseIfOpen(FileHandle handle);
void FileCloseIdle();
void FileCloseIdleAll();
int FileCloseOldestIdle();

// Positions, reads and writes (descriptor mode).
std::int32_t FileSeek(FileHandle handle, std::int32_t offset, int whence);
std::int32_t FileTell(FileHandle handle);
std::int32_t FileRead(FileHandle handle, void* buffer, std::int32_t size);
// FileRead for a sequential reader of large pieces: what the block cache
// holds is read from it, the rest straight from the file without passing
// through the cache or staying in it, so that a scan of a big file neither
// evicts what others reuse nor holds memory in proportion to the file.
std::int32_t FileReadScan(FileHandle handle, void* buffer, std::int32_t size);
std::int32_t FileWrite(FileHandle handle, const void* data, std::int32_t length);
int FileSetLength(FileHandle handle, std::int32_t length);
// Writes back the handle's dirty cached blocks; 1 on success (reported on failure).
Flag16 FileFlush(FileHandle handle);

// Whole files.
Flag16 FileCopyContents(FileHandle from, FileHandle to, int append);
Flag16 FileDelete(FileHandle handle);
Flag16 FileTouch(FileHandle handle);
std::int64_t FileGetModTime(FileHandle handle);
Flag16 PathIsInUse(const char* path);
Flag16 PathCanCreate(const char* path, int checkExisting);

// Path primitives (the path is in the system character set; a missing exact
// name is looked up without regard to case).
int PathStat(const char* path, struct stat* out);
int PathRename(const char* oldPath, const char* newPath);
int PathRemove(const char* path);
int PathAccess(const char* path, int mode);

// Settings of the layer.
int FileSetShareQuestion(int on);           // answers the previous setting
void FileSetShareRetryPeriod(int seconds);  // the Set statement's time-out
int FileGetShareRetryPeriod();
// Whether the program was started for automation or embedding (no questions).
void FileSetAutomationStart(int on);
// A second user of this layer (the GML library) sets it up with a fixed
// descriptor cap, read-only files closed at their last close (closeAtOnce)
// or kept idle for reuse, and a call that decides whether a sharing conflict
// is tried again (null: it fails at once; no question is put to the user).
// FileLayerShutdown releases every handle and frees the table.
using FileShareRetryFn = bool (*)(const char* path, int attempt);
void FileLayerConfigure(int maxFiles, int closeAtOnce, FileShareRetryFn retry);
void FileLayerShutdown();
// The descriptor limit ("MaxFiles"); re-read from the settings on next open.
int FileMaxFiles();
void FileResetMaxFiles();
// Counters for tests and diagnostics.
int FileOpenCount();
int FileIdleCount();
int FileSlotCount();
int FileGetOpenCount(FileHandle handle);
Flag16 FileIsPhysicallyOpen(FileHandle handle);

// Block cache.
constexpr int kCacheBlockSize = 512;
constexpr int kCacheBlockCount = 400;
void FileCacheInit();
// Writes back and frees the cache (a second user's shut-down).
void FileCacheShutdown();
Flag16 FileCachePresent();
Flag16 CacheFlush(FileHandle handle);  // -1 for every file
Flag16 CacheDropFile(FileHandle handle);
// Forgets a file's cached blocks without writing them (a file about to be deleted).
void CacheDiscardFile(FileHandle handle);
int FdSetLength(int fd, std::int64_t length);
// Number of cached blocks of a file and the valid length of one (-1 if absent).
int CacheBlockCountOf(FileHandle handle);
int CacheValidLength(FileHandle handle, std::int32_t block);
Flag16 CacheIsDirty(FileHandle handle, std::int32_t block);

// Character set of a handle's text.
void FileSetCharset(FileHandle handle, int charset);
int FileGetCharset(FileHandle handle);

// Text streams (stream mode).
int FileStreamGetChar(FileHandle handle);
char* FileStreamReadLine(char* buffer, int size, FileHandle handle);
int FileStreamPutChar(int ch, FileHandle handle);
int FileStreamWriteText(char* text, FileHandle handle);
int FileStreamVPrintf(FileHandle handle, const char* format, va_list args);
int FilePrintf(FileHandle handle, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::size_t FileStreamRead(void* buffer, std::size_t size, std::size_t count, FileHandle handle);
std::size_t FileStreamWrite(const void* data, std::size_t size, std::size_t count, FileHandle handle);
int FileStreamSeek(FileHandle handle, long offset, int whence);
long FileStreamTell(FileHandle handle);
int FileStreamAtEof(FileHandle handle);
int FileStreamHasError(FileHandle handle);
long FileStreamLength(FileHandle handle);
// Cuts a stream's file to `length` bytes and leaves the stream there; 0 on success.
int FileStreamTruncate(FileHandle handle, long length);
std::int32_t FileReadText(FileHandle handle, char* buffer, std::int32_t size);
MemHandle StrToNativeLineEnds(const char* text);
MemHandle StrNormalizeLineEnds(const char* text);

// Compound (structured-storage) file streams.
FileHandle FileOpenCompound(FileHandle handle, int access, std::uint32_t* changed, const char* streamName);
std::int32_t FileReadCompound(FileHandle handle, void* buffer, std::int32_t size);
std::int64_t FileSeekCompound(FileHandle handle, std::int64_t offset, int whence);
int FileCloseCompound(FileHandle handle);

// Paths of open handles (buffers of kPathSize); running inside a handle's folder
// (saved holds 2 * kPathSize bytes for FileLeaveFolder).
char* FileGetPath(FileHandle handle, char* out);
char* FileGetFolder(FileHandle handle, char* out);
char* FileGetName(FileHandle handle, char* out);
char* FileGetRelativeName(FileHandle handle, char* out, FileHandle base);
FileHandle FileNewHandleFor(FileHandle base, const char* path, FileKind kind);
void FileEnterFolder(FileHandle handle, char* saved);
void FileLeaveFolder(const char* saved);
