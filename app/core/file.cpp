// The file table: handles, physical opens under the descriptor cap, sharing,
// closing, reads and writes, whole-file operations and path primitives.
#include "core/file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/alerts.h"
#include "core/apprec.h"
#include "core/boxes.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file_internal.h"
#include "core/fileos.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/registry.h"
#include "core/secutil.h"
#include "core/strings.h"
#include "core/utils.h"
#include "res/msgids.h"

namespace {
// A handle is kFileHandleBase plus the slot index. The first handle makes 100 slots; when all are
// taken the next one makes it 200, and existing handles keep their numbers.
constexpr int kGrowSlots = 100;
constexpr int kMaxFilesDefault = 507;

// One block holds the slots. ResizeHandle may move it, so an entry pointer has to be fetched again
// after a call that could create a handle.
MemHandle gTable = nullptr;
int gSlotCount = 0;
// Slots with a live descriptor or stream, idle ones included; this is the figure held against
// gMaxFiles.
int gOpenFiles = 0;
// Physically open slots whose open count is 0. Code that takes an open slot's count to or from 0,
// or closes such a slot, must keep this in step.
int gIdleFiles = 0;
int gMaxFiles = 0;  // 0 until read from the settings
int gShareQuestion = 1;
int gRetryPeriod = 0;
int gAutomationStart = 0;
// Set by FileLayerConfigure: the cap is fixed (not read from the settings),
// read-only files close at their last close, and a sharing conflict asks
// the call-back (or fails at once without one) instead of the user.
bool gConfigured = false;
int gCloseAtOnce = 0;
FileShareRetryFn gShareRetry = nullptr;

FileTableEntry* Table() {
    return static_cast<FileTableEntry*>(gTable);
}

// The count sits in the lowest bits of flags; the access and stream bits beside it are kept.
void SetOpenCount(FileTableEntry* e, int count) {
    e->flags = (e->flags & ~kSlotOpenCountMask) | (static_cast<std::uint32_t>(count) & kSlotOpenCountMask);
}

// rewind: back to the start, with the error and end marks cleared.
void RewindStream(std::FILE* stream) {
    FileOsGet()->streamSeek(stream, 0, SEEK_SET);
    std::clearerr(stream);
}

// Tested against -1 because 0 is a valid descriptor. A slot uses either the descriptor or the
// stream, depending on how it was opened.
Flag16 PhysOpen(const FileTableEntry* e) {
    return e->descriptor != -1 || e->stream != nullptr;
}

void ReportHandle(MessageId id, const char* prefix, FileHandle handle) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%d", prefix, static_cast<int>(handle));
    ReportError(kSevError, id, text, nullptr);
}

void FullPathOf(const FileTableEntry* e, char* out) {
    if (e->name) {
        FileNameGetPath(e->name, out);
    } else {
        out[0] = 0;
    }
}

const char* NameOf(const FileTableEntry* e) {
    return e->name ? e->name->name : "";
}

std::int64_t StatNanos(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

void ReadMaxFiles() {
    if (gMaxFiles > 0 || gConfigured) return;
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, kMaxFilesDefault, "MaxFiles",
                        kRegReadNumber);
    int n = ReadRegistryValue(nullptr, 0);
    // Keeps the setting between 10 and 507: 3 becomes 10, 2000 becomes 507. The result is above 0,
    // so the setting is not read again until FileResetMaxFiles or a shutdown.
    if (n < 10) n = 10;
    if (n > kMaxFilesDefault) n = kMaxFilesDefault;
    gMaxFiles = n;
}

// The text of a message with ^0 replaced by the argument.
void FormatMessage1(MessageId id, const char* arg, char* out, std::size_t size) {
    MessageFill(out, size, LoadResString(id), {arg});
}

int OpenFlagsFor(int access) {
    switch (access) {
        case kFileAccessRead:
            return O_RDONLY | O_CLOEXEC;
        case kFileAccessUpdate:
            return O_RDWR | O_CLOEXEC;
        default:
            return O_RDWR | O_CREAT | O_CLOEXEC;  // truncated once the lock is held
    }
}

// The stream is laid over the descriptor TryOpen has already opened, so each mode has to agree
// with the flags from OpenFlagsFor.
const char* StreamModeFor(int access) {
    switch (access) {
        case kFileAccessRead:
            return "rb";
        case kFileAccessUpdate:
            return "r+b";
        default:
            return "w+b";
    }
}

// One attempt at the physical open; the descriptor, or -1 with errno set.
int TryOpen(const char* fullPath, int access, struct stat* before) {
    char osPath[kPathSize * 4];
    char found[kPathSize];
    // Prefers the spelling found on disk, so a name that differs only in case still reaches the
    // existing file.
    if (PathFindCase(fullPath, found, sizeof found)) fullPath = found;
    if (!PathToOs(fullPath, osPath, sizeof osPath)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const FileOsVfs* os = FileOsGet();
    int fd = os->open(osPath, OpenFlagsFor(access), 0666);
    if (fd < 0) return -1;
    int err = 0;
    // Share modes: readers exclude writers, writers exclude everyone.
    if (os->lock(fd, access == kFileAccessRead ? LOCK_SH : LOCK_EX) != 0) {
        // A lock held elsewhere becomes EACCES, which OpenFileSlot treats as a sharing conflict
        // that may be retried.
        err = (errno == EWOULDBLOCK || errno == EAGAIN) ? EACCES : errno;
    }
    struct stat st;
    if (!err && os->fstat(fd, &st) != 0) err = errno;
    if (!err && S_ISDIR(st.st_mode)) err = EISDIR;
    // The mode bits are tested directly because root can open a file for writing that has no write
    // bit set.
    if (!err && access != kFileAccessRead && (st.st_mode & 0222) == 0) err = EACCES;  // read-only file
    // Lengths and positions are kept in 32 bits, so a file above 2147483647 bytes is refused.
    if (!err && st.st_size > INT32_MAX) err = EFBIG;
    if (!err) *before = st;
    // Emptied only now, with the lock held and the checks passed; truncating in the open call
    // would wipe a file another process is using. The stat handed back still shows the old size.
    if (!err && access == kFileAccessCreate && st.st_size != 0 && os->truncate(fd, 0) != 0) err = errno;
    if (err) {
        os->close(fd);
        // close may change errno, so the first failure is put back for the caller.
        errno = err;
        return -1;
    }
    return fd;
}

// Whether the sharing question may not be asked: started for automation, a
// program that handles its own errors, or nobody to answer (alerts suppressed,
// no windows), where a question would retry for ever.
Flag16 NoQuestionAllowed() {
    if (gAutomationStart) return 1;
    AppRec* app = RunningApp();
    // With a retry period set, a program's own error handler does not by itself rule out the
    // question.
    if (gRetryPeriod == 0 && app && app->errorHandler) return 1;
    return GetSuppressAlerts() || FrameIsHeadless();
}
}  // namespace

// Looks up quietly: null for a handle below the base, past the table or on a free slot.
// FileCheckHandle makes the same test but queues a message and returns the slot index.
FileTableEntry* FileSlotOf(FileHandle handle) {
    if (handle < kFileHandleBase || !gTable) return nullptr;
    int index = handle - kFileHandleBase;
    if (index >= gSlotCount) return nullptr;
    FileTableEntry* e = &Table()[index];
    return (e->flags & kSlotInUse) ? e : nullptr;
}

int FileCheckHandle(FileHandle handle) {
    if (!FileSlotOf(handle)) {
        ReportHandle(kMsgBadFileHandle, "", handle);
        return -1;
    }
    return handle - kFileHandleBase;
}

// Makes a slot for a name without opening the file; returns 0 on failure. With refuseHeld, a
// second handle for the same kind, name and folder is refused, ignoring case.
FileHandle FileNewHandle(const char* path, FileKind kind, int refuseHeld) {
    FileName parsed;
    if (!FileNameParse(path, &parsed, kind)) return 0;
    if (refuseHeld && gTable) {
        char folder[kPathSize], other[kPathSize];
        FolderGetText(parsed.folder, folder);
        for (int i = 0; i < gSlotCount; ++i) {
            FileTableEntry* e = &Table()[i];
            if (!(e->flags & kSlotInUse) || !e->name || e->name->kind != parsed.kind) continue;
            if (!StrEqualNoCase(e->name->name, parsed.name)) continue;
            FolderGetText(e->name->folder, other);
            if (StrEqualNoCase(folder, other)) {
                ReportError(kSevError, kMsgFileAlreadyOpen, parsed.name, nullptr);
                return 0;
            }
        }
    }
    int index = -1;
    for (int i = 0; i < gSlotCount; ++i) {
        if (!(Table()[i].flags & kSlotInUse)) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        void* p = nullptr;
        std::uint32_t size = static_cast<std::uint32_t>((gSlotCount + kGrowSlots) * sizeof(FileTableEntry));
        if (!(gTable ? ResizeHandle(size, &gTable, &p) : AllocHandle(size, &gTable, &p))) return 0;
        // Added slots must read as free, and the resized block gives no promise about their
        // contents.
        std::memset(Table() + gSlotCount, 0, kGrowSlots * sizeof(FileTableEntry));
        index = gSlotCount;
        gSlotCount += kGrowSlots;
    }
    MemHandle nameHandle = nullptr;
    void* namePtr = nullptr;
    // Allocated before the slot is marked in use, so a failure here leaves the slot free.
    if (!AllocHandle(sizeof(FileName), &nameHandle, &namePtr)) return 0;
    std::memcpy(namePtr, &parsed, sizeof parsed);
    FileTableEntry* e = &Table()[index];
    std::memset(e, 0, sizeof *e);
    e->name = static_cast<FileName*>(namePtr);
    // The memset left 0, which PhysOpen would take for an open file.
    e->descriptor = -1;
    e->flags = kSlotInUse;
    e->charset = static_cast<std::uint8_t>(SysCharset());
    return kFileHandleBase + index;
}

FileHandle FileNewHandleChecked(const char* path, FileKind kind) {
    return FileNewHandle(path, kind, 1);
}
FileHandle FileNewHandleAny(const char* path, FileKind kind) {
    return FileNewHandle(path, kind, 0);
}

// Returns the first slot with this name and folder, ignoring case, or 0. Unlike the refusal test
// in FileNewHandle it does not compare the kind, which serves here only to parse the path.
FileHandle FileFindHandle(const char* path, FileKind kind) {
    FileName parsed;
    if (!FileNameParse(path, &parsed, kind)) return 0;
    char folder[kPathSize], other[kPathSize];
    FolderGetText(parsed.folder, folder);
    for (int i = 0; i < gSlotCount; ++i) {
        FileTableEntry* e = &Table()[i];
        if (!(e->flags & kSlotInUse) || !e->name) continue;
        if (!StrEqualNoCase(e->name->name, parsed.name)) continue;
        FolderGetText(e->name->folder, other);
        if (StrEqualNoCase(folder, other)) return kFileHandleBase + i;
    }
    return 0;
}

// Gives up the slot whatever its open count: cached blocks go first, then the file, then the name.
// Other holders of the same handle lose it too, and the number may be handed out again.
int FileRelease(FileHandle handle) {
    if (FileCheckHandle(handle) < 0) return -1;
    FileTableEntry* e = FileSlotOf(handle);
    if (!CacheDropFile(handle)) ReportError(kSevError, kMsgFileChangesLost, NameOf(e), nullptr);
    CompoundRelease(e);
    FileCloseIfOpen(handle);
    e = FileSlotOf(handle);
    if (PhysOpen(e)) {
        // Nothing is left to write: the close cannot be refused any more.
        if (e->descriptor != -1) FileOsGet()->close(e->descriptor);
        if (e->stream) FileOsGet()->streamClose(e->stream);
        // FileCloseNow returned early and left both counters alone, so they are put right here.
        if (SlotOpenCount(e) == 0) --gIdleFiles;
        --gOpenFiles;
    }
    // The name's address doubles as its handle: FileNewHandle stored the pointer, and it is freed
    // as a MemHandle.
    MemHandle nameHandle = e->name;
    if (nameHandle) FreeHandle(&nameHandle);
    std::memset(e, 0, sizeof *e);
    e->descriptor = -1;
    return 1;
}

int FileGetAccess(FileHandle handle) {
    if (handle < kFileHandleBase) return 1;
    FileTableEntry* e = FileSlotOf(handle);
    return e ? SlotAccess(e) : 1;
}

// O_RDONLY is 0, so a set bit among the low two means writing; write-only and read-write both give
// 2.
int AccessFromOpenFlags(int openFlags) {
    if (openFlags & O_CREAT) return 3;
    if (openFlags & 3) return 2;
    return 1;
}

std::int32_t FileGetLength(FileHandle handle) {
    FileTableEntry* e = FileSlotOf(handle);
    return e ? e->length : -1;
}

// The name belongs to the slot, so the pointer ends with FileRelease.
const FileName* FileGetFileName(FileHandle handle) {
    FileTableEntry* e = FileSlotOf(handle);
    return e ? e->name : nullptr;
}

// Opens a slot, or adds one more user to a file that is already open. An open file is reused if
// its mode and access fit, reopened if it is idle or must go from reading to update, and otherwise
// refused. Returns the handle or -1; changed, if given, gets bit 0 set when the file on disk
// differs from what was last seen.
FileHandle OpenFileSlot(FileHandle handle, int access, int streamMode, std::uint32_t* changed) {
    if (handle < kFileHandleBase) return -1;
    if (FileCheckHandle(handle) < 0) return -1;
    if (access < kFileAccessRead || access > kFileAccessCreate) access = kFileAccessRead;
    FileTableEntry* e = FileSlotOf(handle);
    std::uint32_t wantStream = streamMode ? static_cast<std::uint32_t>(kSlotStreamMode) : 0u;

    if (PhysOpen(e)) {
        int have = SlotAccess(e);
        int count = SlotOpenCount(e);
        bool sameMode = (e->flags & kSlotStreamMode) == wantStream;
        // A file open for create serves any request, one open for update also serves reading, and
        // one open for reading serves only reading.
        bool serves = have == access || have == 3 || (have == 2 && access == 1);
        if (sameMode && serves) {
            if (count == 0) --gIdleFiles;
            SetOpenCount(e, count + 1);
            // The position belongs to the slot, not to each user: a further open sends earlier
            // users of the handle back to the start as well.
            e->position = 0;
            if (e->stream) RewindStream(e->stream);
            return handle;
        }
        if (count == 0) {
            if (FileCloseNow(handle) < 0) return -1;
            e = FileSlotOf(handle);
        } else if (sameMode && have == 1 && access == 2) {
            // Swaps a shared read open for an update open. The count is set to 1 first so that
            // FileCloseNow does not take the slot for an idle one. With 3 readers, success ends at
            // 4 users with update access; failure reopens for reading and restores 3.
            SetOpenCount(e, 1);
            FileCloseNow(handle);
            FileHandle r = OpenFileSlot(handle, 2, streamMode, changed);
            e = FileSlotOf(handle);
            if (r < 0) {
                OpenFileSlot(handle, 1, streamMode, nullptr);
                e = FileSlotOf(handle);
                if (PhysOpen(e)) SetOpenCount(e, count);
                return -1;
            }
            SetOpenCount(e, count + 1);
            return r;
        } else {
            ReportError(kSevError, kMsgFileOpenOtherWay, NameOf(e), nullptr);
            return -1;
        }
    }

    // Kept so that fail can restore the access and stream bits. Without that, a failed open would
    // leave the slot claiming an access it never got.
    std::uint32_t savedFlags = e->flags;
    e->flags = (e->flags & ~(kSlotAccessMask | kSlotStreamMode)) |
               (static_cast<std::uint32_t>(access) << kSlotAccessShift) | wantStream;
    // Ages rise only for idle slots, by one for each physical open attempted on another slot, so
    // the highest age marks the file idle longest. Starting at 1 matters: FileCloseOldestIdle
    // looks for ages above 0.
    e->age = 1;
    for (int i = 0; i < gSlotCount; ++i) {
        FileTableEntry* o = &Table()[i];
        if (o != e && (o->flags & kSlotInUse) && SlotOpenCount(o) == 0 && PhysOpen(o)) ++o->age;
    }
    // Cached blocks describe contents that are about to be cut away.
    if (access == kFileAccessCreate) CacheDropFile(handle);
    char fullPath[kPathSize];
    FullPathOf(e, fullPath);

    auto fail = [&]() -> FileHandle {
        // The table may have moved during a question or call-back, so the entry is looked up
        // afresh.
        e = FileSlotOf(handle);
        e->flags = (e->flags & ~(kSlotAccessMask | kSlotStreamMode)) |
                   (savedFlags & (kSlotAccessMask | kSlotStreamMode));
        return -1;
    };

    std::uint32_t retryStart = 0;
    bool retryStarted = false;
    int attempt = 0;
    struct stat before;
    int fd = -1;
    for (;;) {
        ReadMaxFiles();
        int err;
        // Reaching the program's own cap is handled like the system's EMFILE: close the oldest
        // idle file and try again, and give up only when none can be closed.
        if (gOpenFiles < gMaxFiles) {
            fd = TryOpen(fullPath, access, &before);
            if (fd >= 0) break;
            err = errno;
        } else {
            err = EMFILE;
        }
        e = FileSlotOf(handle);
        if (err == ENOENT || err == ENOTDIR || err == ENOSPC) {
            ReportError(kSevError, kMsgFileNotFoundOrDiskFull, NameOf(e), nullptr);
            return fail();
        }
        if (err == EEXIST) {
            ReportError(kSevError, kMsgFileExists, nullptr, nullptr);
            return fail();
        }
        if (err == EMFILE || err == ENFILE) {
            if (FileCloseOldestIdle()) continue;
            ReportError(kSevError, kMsgTooManyFiles, NameOf(e), nullptr);
            return fail();
        }
        if (err == EFBIG) {
            ReportError(kSevError, kMsgFileTooLarge, NameOf(e), nullptr);
            return fail();
        }
        if (err != EACCES && err != EPERM && err != EROFS && err != ETXTBSY) {
            // Apart from the causes handled above, a failed create returns without a message, so
            // the caller has to report it. The same holds for a sharing conflict below.
            if (access == kFileAccessCreate) return fail();
            char num[16];
            std::snprintf(num, sizeof num, "%d", err);
            ReportError(kSevError, kMsgFileOpenError, num, NameOf(e));
            return fail();
        }
        // The sharing rule.
        if (access == kFileAccessCreate) return fail();
        if (gConfigured) {
            if (gShareRetry && gShareRetry(fullPath, ++attempt)) continue;
            return fail();
        }
        if (!gShareQuestion) {
            ReportError(kSevError, kMsgFileBusyOrReadOnly, NameOf(e), nullptr);
            return fail();
        }
        if (gRetryPeriod > 0) {
            std::uint32_t now = TickCount100();
            if (!retryStarted) {
                retryStarted = true;
                retryStart = now;
            }
            // Waits in steps of 10 ms, counting 100 ticks a second: a period of 5 ends after 500.
            // The unsigned difference survives a wrap of the counter, as start 4294967290 and now
            // 20 still give 26.
            if (now - retryStart < static_cast<std::uint32_t>(gRetryPeriod) * 100u) {
                struct timespec pause = {0, 10 * 1000 * 1000};
                nanosleep(&pause, nullptr);
                continue;
            }
            // If the user chooses Retry, the next round starts a full new waiting period.
            retryStarted = false;
        }
        if (NoQuestionAllowed()) {
            ReportError(kSevError, kMsgFileBusyOrReadOnly, NameOf(e), nullptr);
            return fail();
        }
        char question[512];
        FormatMessage1(access == kFileAccessRead ? kMsgFileBusyRetryRead : kMsgFileBusyRetryWrite, NameOf(e),
                       question, sizeof question);
        // 0 is the first button, Retry, which goes round the loop again.
        if (AskUser("Retry", "Cancel", nullptr, question) != 0) {
            ReportError(kSevError, kMsgFileBusyOrReadOnly, NameOf(e), nullptr);
            return fail();
        }
    }

    e = FileSlotOf(handle);
    if (streamMode) {
        e->stream = FileOsGet()->streamOpen(fd, StreamModeFor(access));
        // No stream took over the descriptor, so it must be closed here, which also gives up the
        // lock.
        if (!e->stream) FileOsGet()->close(fd);
        e->descriptor = -1;
    } else {
        e->descriptor = fd;
    }
    if (!PhysOpen(e)) {
        char num[16];
        std::snprintf(num, sizeof num, "%d", errno);
        ReportError(kSevError, kMsgFileOpenError, num, NameOf(e));
        return fail();
    }
    std::int64_t mt = StatNanos(before);
    std::int64_t ms = before.st_size;
    // Cached blocks outlive a close, so time and size are compared with those saved by
    // FileCloseNow. A difference means the blocks no longer match the disk.
    if (mt != e->modTime || ms != e->modSize) {
        CacheDropFile(handle);
        e = FileSlotOf(handle);
        // A time of 0 means the slot has not been opened and closed yet, so there is nothing to
        // have changed. After a failed stat the saved -1 does count as a change.
        if (e->modTime != 0 && changed) *changed |= 1u;
    }
    ++gOpenFiles;
    SetOpenCount(e, 1);
    if (!streamMode) {
        // For a create, before still holds the size from ahead of the truncation.
        e->length = access == kFileAccessCreate ? 0 : static_cast<std::int32_t>(before.st_size);
        e->position = 0;
    } else {
        RewindStream(e->stream);
    }
    return handle;
}

FileHandle FileOpen(FileHandle handle, int access, std::uint32_t* changed) {
    return OpenFileSlot(handle, access, 0, changed);
}

// Failure is 0 here, whereas FileOpen gives -1; callers must not mix the two tests.
FileHandle FileOpenStream(FileHandle handle, int access, std::uint32_t* changed) {
    FileHandle r = OpenFileSlot(handle, access, 1, changed);
    return r < 0 ? 0 : r;
}

// Takes one user off the slot; returns 1 on success and 0 on failure. Only the last user's close
// can touch the physical file: going from 3 to 2 just lowers the count.
int FileCloseIndex(int slotIndex) {
    if (slotIndex < 0) return 0;
    FileHandle handle = kFileHandleBase + slotIndex;
    FileTableEntry* e = FileSlotOf(handle);
    if (!e) {
        ReportHandle(kMsgBadFileHandle, "", handle);
        return 0;
    }
    int count = SlotOpenCount(e);
    if (count == 0) {
        ReportHandle(kMsgCloseNotOpenHandle, "#", handle);
        return 0;
    }
    int result = 1;
    if (count == 1) {
        // A file open for reading stays physically open and idle, so the next open is cheap. Files
        // open for writing are closed at once, which lets go of their exclusive lock.
        if (SlotAccess(e) == kFileAccessRead && !gCloseAtOnce) {
            if (PhysOpen(e)) ++gIdleFiles;
        } else if (PhysOpen(e)) {
            // Count the slot idle first: a refused close leaves it open and idle.
            SetOpenCount(e, 0);
            ++gIdleFiles;
            if (FileCloseNow(handle) < 0) result = 0;
            e = FileSlotOf(handle);
            // Back to 1 so that the shared line below brings it to 0 in this case too.
            SetOpenCount(e, 1);
        }
    }
    SetOpenCount(e, count - 1);
    return result;
}

int FileClose(FileHandle handle) {
    return FileCloseIndex(handle - kFileHandleBase) == 1 ? 0 : -1;
}

// Closes the physical file whatever the open count, which stays as it was. The result -1 has two
// meanings: changes could not be written and the file is still open, or it was closed but its stat
// failed. Callers that need to know which test whether it is still open.
int FileCloseNow(FileHandle handle) {
    FileTableEntry* e = FileSlotOf(handle);
    if (!e || !PhysOpen(e)) return 0;
    const FileOsVfs* os = FileOsGet();
    struct stat st;
    int statResult = -1;
    if (e->descriptor != -1) {
        // The cache writes through this descriptor, so its changes must go out before the close.
        if (!CacheFlush(handle)) {
            e = FileSlotOf(handle);
            ReportError(kSevError, kMsgFileWriteBack, NameOf(e), nullptr);
            return -1;
        }
        e = FileSlotOf(handle);
        statResult = os->fstat(e->descriptor, &st);
        os->close(e->descriptor);
    }
    if (e->stream) {
        // Flushed ahead of fstat, so that the saved time and size include the last buffered
        // writes.
        bool lost = os->streamFlush(e->stream) != 0;
        statResult = os->fstat(fileno(e->stream), &st);
        // The stream's buffer is gone with it: say what was lost.
        if (os->streamClose(e->stream) != 0) lost = true;
        if (lost) ReportError(kSevError, kMsgFileChangesLost, NameOf(e), nullptr);
    }
    if (SlotOpenCount(e) == 0) --gIdleFiles;
    --gOpenFiles;
    e->descriptor = -1;
    e->stream = nullptr;
    if (statResult == 0) {
        // Remembered for the next open, which compares them to notice changes made elsewhere.
        e->modTime = StatNanos(st);
        e->modSize = st.st_size;
    } else {
        // Matches no real file, so the next open drops the cached blocks.
        e->modTime = -1;
        e->modSize = -1;
    }
    return statResult;
}

int FileCloseIfOpen(FileHandle handle) {
    if (FileCheckHandle(handle) < 0) return -1;
    FileTableEntry* e = FileSlotOf(handle);
    if (PhysOpen(e)) return FileCloseNow(handle);
    return 0;
}

void FileCloseIdle() {
    if (!gTable || gIdleFiles == 0) return;
    for (int i = 0; i < gSlotCount; ++i) {
        FileTableEntry* e = &Table()[i];
        if ((e->flags & kSlotInUse) && SlotOpenCount(e) == 0 && PhysOpen(e))
            FileCloseNow(kFileHandleBase + i);
    }
}

void FileCloseIdleAll() {
    FileCloseIdle();
}

int FileCloseOldestIdle() {
    // Oldest first; a file whose changes cannot be written stays open and the
    // next oldest is tried.
    std::vector<int> tried;
    // Ages 4, 9 and 2 are tried as 9, 4, 2. Slots that would not close are kept in tried; without
    // that list the same one would be picked for ever.
    for (;;) {
        int best = -1;
        int bestAge = 0;
        for (int i = 0; i < gSlotCount; ++i) {
            FileTableEntry* e = &Table()[i];
            if (!(e->flags & kSlotInUse) || SlotOpenCount(e) != 0 || !PhysOpen(e) || e->age <= bestAge)
                continue;
            if (std::find(tried.begin(), tried.end(), i) != tried.end()) continue;
            best = i;
            bestAge = e->age;
        }
        if (best < 0) return 0;
        FileCloseNow(kFileHandleBase + best);
        // The slot is tested instead of the return value, because a close with a failed stat
        // returns -1 and still frees a descriptor.
        if (!PhysOpen(&Table()[best])) return 1;
        tried.push_back(best);
    }
}

// Moves only the slot's position and makes no system call; reads and writes go to that place
// themselves. Positions past the end are allowed.
std::int32_t FileSeek(FileHandle handle, std::int32_t offset, int whence) {
    FileTableEntry* e = FileSlotOf(handle);
    if (!e) return -1;
    std::int64_t p = e->position;
    if (whence == 0)
        p = offset;
    else if (whence == 1)
        p += offset;
    else if (whence == 2)
        p = static_cast<std::int64_t>(e->length) + offset;
    // Limits the result to 0..2147483647: at position 10, a relative move of -25 ends at 0. The
    // sum is made in 64 bits so it cannot overflow first.
    if (p < 0) p = 0;
    if (p > INT32_MAX) p = INT32_MAX;
    e->position = static_cast<std::int32_t>(p);
    return e->position;
}

std::int32_t FileTell(FileHandle handle) {
    FileTableEntry* e = FileSlotOf(handle);
    return e ? e->position : -1;
}

// Repeats short reads, so fewer bytes than asked for means the end of the file, not an
// interruption.
long FileOsReadAll(int fd, void* buffer, std::size_t size) {
    const FileOsVfs* os = FileOsGet();
    std::size_t done = 0;
    while (done < size) {
        long n = os->read(fd, static_cast<char*>(buffer) + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long FileOsWriteAll(int fd, const void* data, std::size_t size) {
    const FileOsVfs* os = FileOsGet();
    std::size_t done = 0;
    while (done < size) {
        long n = os->write(fd, static_cast<const char*>(data) + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // A write that makes no progress would loop for ever, so it is treated as a full disk.
        if (n == 0) {
            errno = ENOSPC;
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

// Reads at the slot's position and moves it on by the bytes read. Only files opened with FileOpen
// qualify: in stream mode the descriptor is -1 and the call fails.
std::int32_t FileRead(FileHandle handle, void* buffer, std::int32_t size) {
    if (handle < kFileHandleBase) return -1;
    if (FileCheckHandle(handle) < 0) return -1;
    FileTableEntry* e = FileSlotOf(handle);
    if (e->descriptor == -1 || size < 0) return -1;
    // Cuts the request so that the position cannot pass the 32-bit limit.
    if (static_cast<std::int64_t>(e->position) + size > INT32_MAX) size = INT32_MAX - e->position;
    if (FileCachePresent()) return CacheRead(handle, e, buffer, size);
    // The descriptor's own offset is not kept in step with the slot, so it is set before each
    // transfer.
    if (FileOsGet()->seek(e->descriptor, e->position, SEEK_SET) < 0) return -1;
    long n = FileOsReadAll(e->descriptor, buffer, static_cast<std::size_t>(size));
    if (n < 0) return -1;
    e->position += static_cast<std::int32_t>(n);
    return static_cast<std::int32_t>(n);
}

// Reads through CacheReadScan when there is a cache; without one it is the same as FileRead.
std::int32_t FileReadScan(FileHandle handle, void* buffer, std::int32_t size) {
    if (handle < kFileHandleBase) return -1;
    if (FileCheckHandle(handle) < 0) return -1;
    FileTableEntry* e = FileSlotOf(handle);
    if (e->descriptor == -1 || size < 0) return -1;
    if (!FileCachePresent()) return FileRead(handle, buffer, size);
    if (static_cast<std::int64_t>(e->position) + size > INT32_MAX) size = INT32_MAX - e->position;
    return CacheReadScan(handle, e, buffer, size);
}

std::int32_t FileWrite(FileHandle handle, const void* data, std::int32_t length) {
    if (handle < kFileHandleBase) return -1;
    if (FileCheckHandle(handle) < 0) return -1;
    FileTableEntry* e = FileSlotOf(handle);
    if (e->descriptor == -1 || SlotAccess(e) == kFileAccessRead || length < 0) return -1;
    // Refused outright, where FileRead would shorten the request: a part written would look like
    // success.
    if (static_cast<std::int64_t>(e->position) + length > INT32_MAX) return -1;
    if (FileCachePresent()) return CacheWrite(handle, e, data, length);
    if (FileOsGet()->seek(e->descriptor, e->position, SEEK_SET) < 0) return -1;
    long n = FileOsWriteAll(e->descriptor, data, static_cast<std::size_t>(length));
    if (n < 0) return -1;
    e->position += static_cast<std::int32_t>(n);
    // Overwriting inside the file leaves the length alone; only a write past the end extends it.
    if (e->position > e->length) e->length = e->position;
    return static_cast<std::int32_t>(n);
}

int FileSetLength(FileHandle handle, std::int32_t length) {
    if (FileCheckHandle(handle) < 0) return -1;
    FileTableEntry* e = FileSlotOf(handle);
    if (e->descriptor == -1 || SlotAccess(e) == kFileAccessRead || length < 0) return -1;
    // The disk comes first: if it refuses, the slot's length and the cache still describe the old
    // file.
    if (FdSetLength(e->descriptor, length) != 0) return -1;
    std::int32_t old = e->length;
    e->length = length;
    CacheSetLength(handle, old, length);
    return 0;
}

Flag16 FileFlush(FileHandle handle) {
    if (FileCheckHandle(handle) < 0) return 0;
    if (CacheFlush(handle)) return 1;
    ReportError(kSevError, kMsgFileWriteBack, NameOf(FileSlotOf(handle)), nullptr);
    return 0;
}

// Copies from descriptor to descriptor, past the cache, so both files must be in step with the
// disk beforehand and the target's blocks dropped afterwards. append keeps the target's contents
// and adds to them.
Flag16 FileCopyContents(FileHandle from, FileHandle to, int append) {
    if (FileCheckHandle(from) < 0 || FileCheckHandle(to) < 0) return 0;
    MemHandle bufHandle = nullptr;
    char* buffer = nullptr;
    if (!AllocHandle(4096, &bufHandle, &buffer)) return 0;
    if (!FileFlush(from) || FileOpen(from, kFileAccessRead, nullptr) < 0) {
        FreeHandle(&bufHandle);
        return 0;
    }
    if (FileOpen(to, append ? kFileAccessUpdate : kFileAccessCreate, nullptr) < 0) {
        FileClose(from);
        FreeHandle(&bufHandle);
        return 0;
    }
    // Blocks of the target still in the cache would be stale after the copy.
    CacheFlush(to);
    const FileOsVfs* os = FileOsGet();
    FileTableEntry* src = FileSlotOf(from);
    FileTableEntry* dst = FileSlotOf(to);
    // An idle descriptor may be reused by FileOpen, which resets the slot's position but not the
    // descriptor's offset.
    bool ok = os->seek(src->descriptor, 0, SEEK_SET) == 0;
    if (ok && append) ok = os->seek(dst->descriptor, 0, SEEK_END) >= 0;
    while (ok) {
        // A file of 10000 bytes goes over as 4096, 4096 and 1808; the next read gives 0 and ends
        // the loop.
        long n = FileOsReadAll(src->descriptor, buffer, 4096);
        if (n == 0) break;
        if (n < 0 || FileOsWriteAll(dst->descriptor, buffer, static_cast<std::size_t>(n)) != n) ok = false;
    }
    if (ok) {
        struct stat st;
        // These writes did not go through FileWrite, so the slot's length is taken from the file
        // itself.
        if (os->fstat(dst->descriptor, &st) == 0) dst->length = static_cast<std::int32_t>(st.st_size);
    }
    // The copy went past the cache: whatever it held of the target is stale.
    CacheDropFile(to);
    // Part of the copy's result, since a failed close can mean that data did not reach the disk.
    if (FileClose(to) != 0) ok = false;
    if (!ok) ReportError(kSevError, kMsgFileCopyFailed, NameOf(FileSlotOf(to)), nullptr);
    FileClose(from);
    FreeHandle(&bufHandle);
    return ok ? 1 : 0;
}

Flag16 FileDelete(FileHandle handle) {
    if (FileCheckHandle(handle) < 0) return 0;
    // Stops only if the file is still open because its changes could not be written; a close with
    // nothing but a failed stat does not prevent the delete. The handle stays valid and still
    // needs FileRelease.
    if (FileCloseIfOpen(handle) < 0 && FileIsPhysicallyOpen(handle)) return 0;
    CacheDropFile(handle);
    char path[kPathSize];
    FullPathOf(FileSlotOf(handle), path);
    return PathRemove(path) == 0 ? 1 : 0;
}

// Gives the file a new modification time by reading its first byte and writing it back, which
// leaves the contents the same.
Flag16 FileTouch(FileHandle handle) {
    if (FileOpenStream(handle, kFileAccessUpdate, nullptr) == 0) return 0;
    FileTableEntry* e = FileSlotOf(handle);
    const FileOsVfs* os = FileOsGet();
    int c = os->streamGetChar(e->stream);
    bool ok;
    if (c == EOF) {
        ok = !os->streamError(e->stream) && os->touch(fileno(e->stream)) == 0;  // an empty file stays empty
    } else {
        unsigned char byte = static_cast<unsigned char>(c);
        // C requires a seek between reading and writing on the same stream, and here it also goes
        // back to the byte just read.
        ok = os->streamSeek(e->stream, 0, SEEK_SET) == 0 && os->streamWrite(&byte, 1, 1, e->stream) == 1;
    }
    FileClose(handle);
    // Returns 0 at once if FileClose has already closed the file; otherwise it forces the buffered
    // byte out.
    if (FileCloseNow(handle) != 0) ok = false;
    if (!ok) {
        // The file keeps its old time: those who watch it would miss the change.
        ReportError(kSevError, kMsgFileChangesLost, NameOf(FileSlotOf(handle)), nullptr);
        return 0;
    }
    return 1;
}

// Asks the disk by path, so it works for a closed file too. Whole seconds, or 0 on failure; the
// change test in OpenFileSlot uses nanoseconds instead.
std::int64_t FileGetModTime(FileHandle handle) {
    FileTableEntry* e = FileSlotOf(handle);
    if (!e) return 0;
    char path[kPathSize];
    FullPathOf(e, path);
    struct stat st;
    if (PathStat(path, &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_mtime);
}

// Tries to open the file for update, which needs the exclusive lock. Any failure counts as in use,
// a missing file included. The question is switched off meanwhile and restored at the end.
Flag16 PathIsInUse(const char* path) {
    int saved = FileSetShareQuestion(0);
    FileHandle h = FileNewHandleAny(path, kFileKindAnyName);
    Flag16 inUse = 1;
    if (h) {
        if (FileOpen(h, kFileAccessUpdate, nullptr) < 0) {
            // Removes the report of the failed try, and with it everything queued earlier, so
            // callers should flush their own reports first.
            ErrClear();
        } else {
            FileClose(h);
            inUse = 0;
        }
        FileRelease(h);
    } else {
        ErrClear();
    }
    FileSetShareQuestion(saved);
    return inUse;
}

// An existing file gives 0, or with checkExisting 1 if nobody holds it. Otherwise the test really
// creates the file, and on success the empty file stays behind.
Flag16 PathCanCreate(const char* path, int checkExisting) {
    struct stat st;
    if (PathStat(path, &st) == 0) return checkExisting ? (PathIsInUse(path) == 0 ? 1 : 0) : 0;
    int saved = FileSetShareQuestion(0);
    Flag16 result = 0;
    FileHandle h = FileNewHandleAny(path, kFileKindAnyName);
    if (h) {
        if (FileOpen(h, kFileAccessCreate, nullptr) < 0) {
            ErrClear();
        } else {
            FileClose(h);
            result = 1;
        }
        FileRelease(h);
    } else {
        ErrClear();
    }
    FileSetShareQuestion(saved);
    return result;
}

namespace {
// The OS spelling of a path for calls on an existing file.
Flag16 OsPathExisting(const char* path, char* osPath, std::size_t size) {
    if (!path || std::strlen(path) >= static_cast<std::size_t>(kPathSize)) return 0;
    char found[kPathSize];
    // If no match is found on disk the path is used as given, and the system call itself then
    // reports the missing file.
    if (PathFindCase(path, found, sizeof found)) path = found;
    return PathToOs(path, osPath, size);
}
}  // namespace

int PathStat(const char* path, struct stat* out) {
    char osPath[kPathSize * 4];
    if (!OsPathExisting(path, osPath, sizeof osPath)) return -1;
    return FileOsGet()->stat(osPath, out);
}

int PathRename(const char* oldPath, const char* newPath) {
    char osOld[kPathSize * 4], osNew[kPathSize * 4];
    if (!OsPathExisting(oldPath, osOld, sizeof osOld)) return -1;
    if (!newPath || std::strlen(newPath) >= static_cast<std::size_t>(kPathSize)) return -1;
    // The new name is taken as written, not matched against the disk; otherwise a rename that
    // changes only the case, such as Data.txt to data.txt, would have no effect.
    if (!PathToOs(newPath, osNew, sizeof osNew)) return -1;
    return FileOsGet()->rename(osOld, osNew, 0);
}

int PathRemove(const char* path) {
    char osPath[kPathSize * 4];
    if (!OsPathExisting(path, osPath, sizeof osPath)) return -1;
    return FileOsGet()->remove(osPath);
}

int PathAccess(const char* path, int mode) {
    char osPath[kPathSize * 4];
    if (!OsPathExisting(path, osPath, sizeof osPath)) return -1;
    // Bit 2 of mode asks for writing and bit 4 for reading, so 6 asks for both and 0 only whether
    // the file exists.
    int how = F_OK;
    if (mode & 2) how |= W_OK;
    if (mode & 4) how |= R_OK;
    int answer = FileOsGet()->access(osPath, how);
    if (answer != 0 || !(mode & 2)) return answer;
    // The system lets root write anything: the access helper answers by the
    // file's own permissions, so a file marked read-only stays so.
    Flag16 allowed = 0;
    return AccessCanWritePath(path, &allowed) && allowed ? 0 : -1;
}

// Once called, the settings are no longer consulted: ReadMaxFiles and FileResetMaxFiles leave the
// cap alone until FileLayerShutdown.
void FileLayerConfigure(int maxFiles, int closeAtOnce, FileShareRetryFn retry) {
    gConfigured = true;
    gMaxFiles = maxFiles < 10 ? 10 : (maxFiles > kMaxFilesDefault ? kMaxFilesDefault : maxFiles);
    gCloseAtOnce = closeAtOnce ? 1 : 0;
    gShareRetry = retry;
}

// Releases each slot while the table still exists, since FileRelease writes back, closes and frees
// the name. The share question, retry period and automation mark keep their values.
void FileLayerShutdown() {
    for (int i = 0; gTable && i < gSlotCount; ++i)
        if (Table()[i].flags & kSlotInUse) FileRelease(kFileHandleBase + i);
    FreeHandle(&gTable);
    gSlotCount = 0;
    gOpenFiles = 0;
    gIdleFiles = 0;
    gMaxFiles = 0;
    gConfigured = false;
    gCloseAtOnce = 0;
    gShareRetry = nullptr;
}

// Returns the old value so that a caller can switch the question off for a while and put it back,
// as PathIsInUse does.
int FileSetShareQuestion(int on) {
    int old = gShareQuestion;
    gShareQuestion = on ? 1 : 0;
    return old;
}
void FileSetShareRetryPeriod(int seconds) {
    gRetryPeriod = seconds > 0 ? seconds : 0;
}
int FileGetShareRetryPeriod() {
    return gRetryPeriod;
}
void FileSetAutomationStart(int on) {
    gAutomationStart = on ? 1 : 0;
}
int FileMaxFiles() {
    ReadMaxFiles();
    return gMaxFiles;
}
// The cap is read again at the next open or FileMaxFiles call.
void FileResetMaxFiles() {
    if (!gConfigured) gMaxFiles = 0;
}
int FileOpenCount() {
    return gOpenFiles;
}
int FileIdleCount() {
    return gIdleFiles;
}
int FileSlotCount() {
    return gSlotCount;
}
// 0 covers both an idle file and a closed one; FileIsPhysicallyOpen tells them apart. A bad handle
// gives -1.
int FileGetOpenCount(FileHandle handle) {
    FileTableEntry* e = FileSlotOf(handle);
    return e ? SlotOpenCount(e) : -1;
}
Flag16 FileIsPhysicallyOpen(FileHandle handle) {
    FileTableEntry* e = FileSlotOf(handle);
    return e && PhysOpen(e) ? 1 : 0;
}

void FileSetCharset(FileHandle handle, int charset) {
    FileTableEntry* e = FileSlotOf(handle);
    if (e) e->charset = static_cast<std::uint8_t>(charset);
}

int FileGetCharset(FileHandle handle) {
    FileTableEntry* e = FileSlotOf(handle);
    return e ? e->charset : -1;
}
