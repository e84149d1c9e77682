#pragma once
// Shared between the parts of the file layer only.
#include <cstdio>

#include "core/file.h"

struct CompoundStream;

struct FileTableEntry {
    FileName* name;  // the slot's own copy (a MemHandle)
    std::FILE* stream;
    std::int32_t descriptor;
    std::int32_t age;
    std::uint8_t charset;
    std::uint32_t flags;
    std::int32_t position;
    std::int32_t length;
    // Modification time (nanoseconds) and size taken at the last physical close;
    // 0 before the first close, -1 when they could not be read.
    std::int64_t modTime;
    std::int64_t modSize;
    CompoundStream* compound;
};

enum : std::uint32_t {
    kSlotOpenCountMask = 0x3FF,
    kSlotAccessShift = 10,
    kSlotAccessMask = 0x3u << 10,
    kSlotInUse = 1u << 12,
    kSlotStreamMode = 1u << 13,
};

// The slot of a handle without checks (null when out of range or free).
FileTableEntry* FileSlotOf(FileHandle handle);
inline int SlotOpenCount(const FileTableEntry* e) {
    return static_cast<int>(e->flags & kSlotOpenCountMask);
}
inline int SlotAccess(const FileTableEntry* e) {
    return static_cast<int>((e->flags & kSlotAccessMask) >> kSlotAccessShift);
}

// Cache paths of FileRead, FileWrite and FileSetLength.
std::int32_t CacheRead(FileHandle handle, FileTableEntry* e, void* buffer, std::int32_t size);
// A sequential reader's path: blocks the cache holds are copied from it, the
// others are read straight from the file and not kept.
std::int32_t CacheReadScan(FileHandle handle, FileTableEntry* e, void* buffer, std::int32_t size);
std::int32_t CacheWrite(FileHandle handle, FileTableEntry* e, const void* data, std::int32_t length);
void CacheSetLength(FileHandle handle, std::int32_t oldLength, std::int32_t newLength);
// Full transfers through the OS table: loop over short counts; -1 on error.
long FileOsReadAll(int fd, void* buffer, std::size_t size);
long FileOsWriteAll(int fd, const void* data, std::size_t size);

// Compound streams release their record when the slot is released.
void CompoundRelease(FileTableEntry* e);
