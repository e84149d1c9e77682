#pragma once
// Write faults injected beneath the file layer: every write through the
// operating-system table is counted, and the chosen one fails in one of four
// ways. Install with FaultVfsScope; the default table comes back when the
// scope ends.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstddef>
#include <string>

#include "core/fileos.h"

enum class WriteFault {
    None,
    Eio,     // the n-th write fails with EIO, later ones succeed
    Enospc,  // the disk is full from the n-th write on
    Short,   // the n-th write stores half of its bytes, and the disk is full after it
    Stop,    // nothing from the n-th write on reaches the disk (a crash between writes)
};

inline const char* WriteFaultName(WriteFault f) {
    switch (f) {
        case WriteFault::None:
            return "none";
        case WriteFault::Eio:
            return "EIO";
        case WriteFault::Enospc:
            return "ENOSPC";
        case WriteFault::Short:
            return "short write";
        case WriteFault::Stop:
            return "stop";
    }
    return "?";
}

struct FaultVfsState {
    WriteFault fault = WriteFault::None;
    int at = 0;      // the write (from 1) that fails
    int writes = 0;  // writes seen since the scope began
    int failed = 0;  // writes that did not store all their bytes
    std::string only;  // when set, only writes to files under this folder count
};

// Whether a write to fd is one the scope looks at.
inline bool FaultVfsCovers(const FaultVfsState& s, int fd) {
    if (s.only.empty()) return true;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return true;
    path[n] = 0;
    return std::strncmp(path, s.only.c_str(), s.only.size()) == 0;
}

inline FaultVfsState& FaultVfs() {
    static FaultVfsState state;
    return state;
}

inline long FaultVfsWrite(int fd, const void* data, std::size_t size) {
    FaultVfsState& s = FaultVfs();
    const FileOsVfs* os = FileOsDefault();
    if (!FaultVfsCovers(s, fd)) return os->write(fd, data, size);
    int n = ++s.writes;
    if (s.fault == WriteFault::None || n < s.at) return os->write(fd, data, size);
    switch (s.fault) {
        case WriteFault::Eio:
            if (n != s.at) break;
            ++s.failed;
            errno = EIO;
            return -1;
        case WriteFault::Enospc:
            ++s.failed;
            errno = ENOSPC;
            return -1;
        case WriteFault::Short:
            ++s.failed;
            if (n == s.at && size >= 2) return os->write(fd, data, size / 2);
            errno = ENOSPC;
            return -1;
        case WriteFault::Stop:
            ++s.failed;
            errno = EIO;
            return -1;
        case WriteFault::None:
            break;
    }
    return os->write(fd, data, size);
}

// Counts writes (fault None) or fails the at-th one while alive.
class FaultVfsScope {
  public:
    // With `only`, writes to files outside that folder (the program's own
    // temporary files) pass untouched and uncounted.
    FaultVfsScope(WriteFault fault, int at, const std::string& only = std::string()) {
        FaultVfs() = FaultVfsState{fault, at, 0, 0, only};
        table_ = *FileOsDefault();
        table_.write = FaultVfsWrite;
        FileOsSet(&table_);
    }
    ~FaultVfsScope() { FileOsSet(nullptr); }
    FaultVfsScope(const FaultVfsScope&) = delete;
    FaultVfsScope& operator=(const FaultVfsScope&) = delete;
    int Writes() const { return FaultVfs().writes; }
    int Failed() const { return FaultVfs().failed; }

  private:
    FileOsVfs table_;
};

inline std::string FaultCaseName(WriteFault f, int at) {
    return std::string(WriteFaultName(f)) + " at write " + std::to_string(at);
}
