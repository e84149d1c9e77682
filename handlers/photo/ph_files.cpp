// Checksums, paths and files of the aerial-photo handler.
#include "handlers/photo/ph_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_host.h"
#include "handlers/photo/ph_util.h"

namespace photo {

namespace {

// Table of the reflected CRC-32 with polynomial 0xEDB88320, filled at compile time. Entry i is
// what the byte i becomes after eight shift steps: 128 is shifted down to 1 in seven steps, and
// the eighth turns it into the polynomial itself.
struct CrcTable {
    std::uint32_t v[256];
    constexpr CrcTable() : v() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            v[i] = c;
        }
    }
};
constexpr CrcTable kCrcTable;

TStr gModuleFolder;
// Tells a folder that was set, even an empty one, from one never set, for which ModuleFolder falls
// back on the executable's.
bool gModuleFolderSet = false;

bool EqualNoCase(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

}  // namespace

// Takes and returns the bare register, with no inversion at either end. Data may therefore be fed
// in pieces, each call starting from the last result; start values and final masks are the
// callers' business.
std::uint32_t CrcUpdate(const void* data, std::size_t length, std::uint32_t reg) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    // Eight bytes an outer step.
    while (length >= 8) {
        // Still one byte at a time, so the grouping has no effect on the result.
        for (int i = 0; i < 8; ++i) reg = (reg >> 8) ^ kCrcTable.v[(reg ^ p[i]) & 0xFF];
        p += 8, length -= 8;
    }
    while (length--) reg = (reg >> 8) ^ kCrcTable.v[(reg ^ *p++) & 0xFF];
    return reg;
}

std::uint32_t CrcRun(const void* data, std::size_t length, std::uint32_t* reg) {
    *reg = CrcUpdate(data, length, *reg);
    return *reg;
}

// Zero is kept free to mean that no checksum was stored, as CrcVerify takes it, so a computed 0
// becomes 1.
std::uint32_t CrcNonZero(const void* data, std::size_t length, std::uint32_t start) {
    const std::uint32_t c = CrcUpdate(data, length, start);
    return c ? c : 1;
}

void CrcVerify(const void* data, std::size_t length, std::uint32_t expected, std::uint32_t start) {
    // An expected value of 0 passes without looking at the data.
    if (expected == 0 || expected == CrcNonZero(data, length, start)) return;
    throw Ex(kExDataCorrupted);
}

// Adds the two halves and then the carry: 0x1234FFFF gives 0x11233, then 0x1233 + 1 = 0x1234. The
// second sum cannot overflow, as the first is at most 0x1FFFE. Here too 0 becomes 1.
std::uint16_t Fold16(std::uint32_t value) {
    const std::uint32_t s = (value >> 16) + (value & 0xFFFF);
    const std::uint16_t r = static_cast<std::uint16_t>((s & 0xFFFF) + (s >> 16));
    return r ? r : 1;
}

std::uint16_t CrcFold16(const void* data, std::size_t length, std::uint32_t start) {
    return Fold16(CrcNonZero(data, length, start));
}

void CrcFold16Verify(const void* data, std::size_t length, std::uint16_t expected, std::uint32_t start) {
    // As in CrcVerify, a stored 0 means there is nothing to compare.
    if (expected == 0 || expected == CrcFold16(data, length, start)) return;
    throw Ex(kExDataCorrupted);
}

std::uint32_t PlainCrc(const void* data, std::size_t length) {
    return CrcUpdate(data, length, kCrcPlainStart);
}

// Differs from PlainCrc in its start value and in the final mask, so the two results cannot be
// compared with each other.
std::uint32_t SealedCrc(const void* data, std::size_t length) {
    return CrcUpdate(data, length, kCrcSealedStart) ^ kCrcSealedMask;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Gives 2 for a path starting with two backslashes, 1 for other full paths and 0 for the rest.
// "C:\maps" is full, but "C:/maps" and "\maps" are not.
int PathKind(const char* path) {
    if (!path) return 0;
    if (IsSeparator(path[0]) && IsSeparator(path[1])) return path[0] == '\\' ? 2 : 1;
    if (path[0] == '/') return 1;
    if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\') return 1;
    return 0;
}

// The length of the path without its extension. A dot counts only after the last separator:
// "maps/a.tar.gz" is cut to "maps/a.tar", while "v1.2/scan" keeps its full length.
std::size_t ExtLength(const TStr& path) {
    const std::size_t at = path.find_last_of(":\\/.");
    return at != TStr::npos && path[at] == '.' ? at : path.size();
}

void CutExt(TStr* path) {
    path->resize(ExtLength(*path));
}

// A colon ends the folder part too, so "C:scan" gives "scan". A path ending in a separator gives
// an empty name.
TStr NamePart(const TStr& path) {
    const std::size_t at = path.find_last_of(":\\/");
    return at == TStr::npos ? path : path.substr(at + 1);
}

void CutToFolder(TStr* path) {
    // "/maps/x/a" becomes "/maps/x" and "C:a" becomes "C:". A relative path with a single
    // separator keeps it, so "maps/a" becomes "maps/". Without a separator or colon the result is
    // empty.
    const std::size_t at = path->find_last_of(":\\/");
    if (at == TStr::npos) {
        path->clear();
        return;
    }
    // A path of one component keeps its separator (C:\ or /).
    const std::size_t first = path->find_first_of("\\/");
    if (first == at || (*path)[at] == ':')
        path->resize(at + 1);
    else
        path->resize(at);
}

// Counts the names below the root. The drive or up to two leading separators are passed over
// first, and repeated separators count once: "C:\a\\b" has depth 2.
int PathDepth(const TStr& path) {
    std::size_t i = 0;
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        i = 2;
        if (i < path.size() && IsSeparator(path[i])) ++i;
    } else {
        for (int k = 0; k < 2 && i < path.size() && IsSeparator(path[i]); ++k) ++i;
    }
    int depth = 0;
    bool inName = false;
    for (; i < path.size(); ++i) {
        if (IsSeparator(path[i])) {
            inName = false;
        } else if (!inName) {
            inName = true;
            ++depth;
        }
    }
    return depth;
}

void JoinPath(TStr* folder, const char* text) {
    // An empty folder stays empty, so that an unknown folder does not turn into a path from the
    // root.
    if (!text || !*text || folder->empty()) return;
    if (!IsSeparator(folder->back()) && !IsSeparator(text[0])) *folder += '/';
    *folder += text;
}

// With cut set, path names a file and its folder is kept; otherwise path is the folder itself.
void SetModuleFolder(const char* path, bool cut) {
    gModuleFolder = path ? path : "";
    if (cut) CutToFolder(&gModuleFolder);
    gModuleFolderSet = true;
}

TStr ModuleFolder() {
    if (gModuleFolderSet) return gModuleFolder;
    TStr folder = HostExecutablePath();
    CutToFolder(&folder);
    return folder;
}

// Worked out on the first call and kept, because the log name and the box titles ask for it
// repeatedly.
TStr HostBaseName() {
    static TStr name;
    static bool made = false;
    if (!made) {
        name = NamePart(HostExecutablePath());
        CutExt(&name);
        made = true;
    }
    return name;
}

TStr ModulePath(const char* name) {
    TStr path = ModuleFolder();
    JoinPath(&path, name);
    return path;
}

void ModulePathBuf(const char* name, char* buffer, std::size_t size) {
    // The ModulePath result in a caller's buffer. Each append returns where the next piece goes,
    // and end bounds them all.
    const TStr folder = ModuleFolder();
    char* end = buffer + size;
    char* at = AppendBounded(buffer, folder.c_str(), end);
    at = AppendBounded(at, "/", end);
    AppendBounded(at, name, end);
}

// The offset just behind the last separator or colon, 0 if there is none; for a path ending in a
// separator it is the path's length.
std::size_t NamePos(const char* path) {
    std::size_t pos = 0;
    for (std::size_t i = 0; path[i]; ++i)
        if (IsSeparator(path[i]) || path[i] == ':') pos = i + 1;
    return pos;
}

std::size_t ExtPos(const char* path) {
    const std::size_t name = NamePos(path);
    // The search starts at the name, so a dot in a folder name is not taken for an extension.
    const char* dot = std::strrchr(path + name, '.');
    return dot ? static_cast<std::size_t>(dot - path) : std::strlen(path);
}

// The extension is passed with its dot, since it is written over the old one: in "scan.erm" the
// position is 4, and ".log" makes "scan.log". If that position lies outside the buffer, the path
// stays as it was.
void SetExt(char* path, std::size_t size, const char* extension) {
    const std::size_t at = ExtPos(path);
    if (at >= size) return;
    CopyBounded(path + at, extension, size - at);
}

TStr SubText(const char* text, std::size_t start, std::size_t count) {
    const std::size_t len = text ? std::strlen(text) : 0;
    // Null text and a start at or past the end both give an empty string; a count that is too
    // large is clipped below.
    if (start >= len) return TStr();
    return TStr(text + start, std::min(count, len - start));
}

// The last folder and the name: "/maps/area/a.bin" gives "area/a.bin". For "/a" and "C:\a", with
// no folder between root and name, the result is empty.
TStr ParentAndName(const char* path) {
    const std::size_t name = NamePos(path);
    if (name < 2) return TStr();
    std::size_t start = name - 1;  // the separator before the name
    while (start > 0 && !IsSeparator(path[start - 1]) && path[start - 1] != ':') --start;
    if (start == name - 1) return TStr();
    return TStr(path + start);
}

// The part behind a share or a drive: "\\srv\data\maps\a" gives "\maps\a" and "C:\a" gives "\a".
// The result points into path, and it is null when the path has no such root.
const char* AfterRoot(const char* path) {
    if (!path) return nullptr;
    if (path[0] == '\\' && path[1] == '\\') {
        const char* share = std::strchr(path + 2, '\\');
        if (!share) return nullptr;
        const char* end = std::strchr(share + 1, '\\');
        return end ? end : nullptr;
    }
    if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') return path + 2;
    if (path[0] == '/') return path;
    return nullptr;
}

// Gives -1 if either path is not full, 0 for the same file under one name apart from case, 1 for
// the same file under two names, and 2 for different files.
int SameFile(const char* a, const char* b) {
    if (!PathKind(a) || !PathKind(b)) return -1;
    if (std::strcmp(a, b) == 0) return 0;
    // This system reaches one file through many names: it tells whether two are one.
    struct stat sa {
    }, sb{};
    // Device and inode decide when both files can be reached; otherwise only the names are left to
    // compare.
    if (::stat(SystemPath(a).c_str(), &sa) == 0 && ::stat(SystemPath(b).c_str(), &sb) == 0) {
        if (sa.st_dev != sb.st_dev || sa.st_ino != sb.st_ino) return 2;
        return EqualNoCase(a, b) ? 0 : 1;
    }
    const char* ta = AfterRoot(a);
    const char* tb = AfterRoot(b);
    if (ta && tb) {
        const std::size_t la = std::strlen(ta), lb = std::strlen(tb);
        const char* longer = la >= lb ? ta : tb;
        const char* shorter = la >= lb ? tb : ta;
        const std::size_t n = std::min(la, lb);
        if (strcasecmp(longer + (std::max(la, lb) - n), shorter) != 0) return 2;
    }
    return EqualNoCase(a, b) ? 0 : 2;
}

// Turns a stored path into one this system can open: backslashes become slashes, and a last
// component that is not found as written is looked for without regard to case. With no match the
// path comes back with just the slashes changed, so a new file gets the name asked for.
TStr SystemPath(const char* path) {
    TStr p = path ? path : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    struct stat st {};
    // An exact match wins and saves reading the folder.
    if (p.empty() || ::stat(p.c_str(), &st) == 0) return p;
    const std::size_t slash = p.rfind('/');
    // The folder part is used as written; its case is not adjusted. A bare name is looked up in
    // the current folder.
    const TStr folder = slash == TStr::npos ? TStr(".") : slash == 0 ? TStr("/") : p.substr(0, slash);
    const TStr name = slash == TStr::npos ? p : p.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return p;
    TStr found;
    while (dirent* e = ::readdir(dir))
        if (EqualNoCase(e->d_name, name.c_str())) {
            found = e->d_name;
            break;
        }
    ::closedir(dir);
    if (found.empty()) return p;
    return slash == TStr::npos ? found : p.substr(0, slash + 1) + found;
}

// Folders count as existing too; IsRegularFile is the stricter test.
bool FileExistsAt(const char* path) {
    if (!path || !*path) return false;
    return ::access(SystemPath(path).c_str(), F_OK) == 0;
}

bool IsRegularFile(const char* path) {
    struct stat st {};
    return path && *path && ::stat(SystemPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PathExists(const char* path) {
    return FileExistsAt(path);
}

// Returns 0 or the system's error number. The low half of the size comes first: 5 GiB is stored as
// 1073741824 and 1.
int FileSize64(const char* path, std::uint32_t size[2]) {
    size[0] = size[1] = 0;
    struct stat st {};
    if (::stat(SystemPath(path).c_str(), &st) != 0) return errno ? errno : 2;
    const std::uint64_t n = static_cast<std::uint64_t>(st.st_size);
    size[0] = static_cast<std::uint32_t>(n), size[1] = static_cast<std::uint32_t>(n >> 32);
    return 0;
}

int FileSize32(const char* path, std::uint32_t* size) {
    std::uint32_t s[2];
    const int e = FileSize64(path, s);
    *size = 0;
    if (e) return e;
    // From 4 GiB on the size does not fit 32 bits; the caller gets 122 and the size stays 0.
    if (s[1]) return 122;
    *size = s[0];
    return 0;
}

// All or nothing: reaching the end of the file before length bytes is a failure, although the
// buffer may then be partly filled.
bool ReadFilePart(const char* path, void* buffer, std::uint64_t offset, std::size_t length) {
    if (!IsRegularFile(path)) return false;
    const int fd = ::open(SystemPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    if (offset && ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) ok = false;
    std::size_t done = 0;
    while (ok && done < length) {
        // A read may deliver less than asked for, so the loop goes on from where it stopped.
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, length - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok;
}

bool AskOpenFile(const char* title, const char* filter, char* name, std::size_t size) {
    return HostAskOpenFile(title, filter, name, static_cast<int>(size));
}

void* TFileMapping::Open(const char* path, bool writable, int flags, int creation, std::uint64_t size,
                         std::uint64_t offset, int share) {
    // An object can be opened again; the earlier view is written back and released first, and
    // pointers into it are void from then on.
    Close();
    const TStr system = SystemPath(path);
    struct stat st {};
    // Has to be found out before the open below, which may create the file.
    existed_ = ::stat(system.c_str(), &st) == 0;
    // Logs the failure and releases what was acquired so far. The two plain returns before the
    // open have nothing to release and leave no log line.
    auto fail = [&]() -> void* {
        LogScrambled("TFM::Open(%s,%u,%u,%u) failed\n", path, writable ? 1u : 0u,
                     static_cast<unsigned>(flags), static_cast<unsigned>(creation));
        Close();
        return nullptr;
    };
    if (!existed_ && !writable) return nullptr;
    // Only a regular file is viewed: a pipe or a device could make a read wait for ever.
    if (existed_ && !S_ISREG(st.st_mode)) return nullptr;
    // With none of the creation values below, the file must exist already and keeps its contents.
    int mode = writable ? O_RDWR : O_RDONLY;
    if (creation == kCreateNew) mode |= O_CREAT | O_EXCL;
    if (creation == kCreateAlways) mode |= O_CREAT | O_TRUNC;
    if (creation == kOpenAlways) mode |= O_CREAT;
    fd_ = ::open(system.c_str(), mode | O_CLOEXEC, 0644);
    if (fd_ < 0) return fail();
    if (share == kShareDefault) share = writable ? kShareNone : kShareRead;
    // Sharing stands on the system's advisory locks: a writer that shares
    // nothing holds the file alone, readers share it with readers.
    if (share != kShareReadWrite &&
        ::flock(fd_, (share == kShareRead && !writable ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0)
        return fail();
    if (::fstat(fd_, &st) != 0) return fail();
    const std::uint64_t length = static_cast<std::uint64_t>(st.st_size);
    // With flag 2 the size is counted from the end of the file: length 1000, offset 200 and size
    // 50 make a view of 850 bytes ending at 1050. Without it, size 0 means the rest of the file.
    if (flags & 2)
        size += length > offset ? length - offset : 0;
    else if (size == 0)
        size = length > offset ? length - offset : 0;
    // An empty view cannot be mapped, and the second test catches an offset plus size that wraps
    // around.
    if (size == 0 || offset + size < offset) return fail();
    if (offset + size > length) {
        // A read-only view past the end could only fault; a writable one lengthens the file.
        if (!writable || ::ftruncate(fd_, static_cast<off_t>(offset + size)) != 0) return fail();
    }
    const long page = ::sysconf(_SC_PAGE_SIZE);
    // A mapping must start on a page boundary. With pages of 4096 and offset 5000 it starts at
    // 4096, is 904 bytes longer than the view, and view_ points 904 bytes into it.
    const std::uint64_t start = offset - offset % static_cast<std::uint64_t>(page);
    mapped_ = static_cast<std::size_t>(size + (offset - start));
    base_ = ::mmap(nullptr, mapped_, writable ? PROT_READ | PROT_WRITE : PROT_READ,
                   writable ? MAP_SHARED : MAP_PRIVATE, fd_, static_cast<off_t>(start));
    if (base_ == MAP_FAILED) {
        base_ = nullptr;
        LogScrambled("TFM::Open(%s,%u,%u,%u) failed\n", path, writable ? 1u : 0u,
                     static_cast<unsigned>(flags), static_cast<unsigned>(creation));
        ShowLastSystemError();
        Close();
        return nullptr;
    }
    // Only a hint for reading ahead; its result does not matter.
    if (flags & 1) ::madvise(base_, mapped_, MADV_SEQUENTIAL);
    view_ = static_cast<std::uint8_t*>(base_) + (offset - start);
    size_ = size, offset_ = offset, writable_ = writable;
    // The bytes a file gains when it is lengthened are zero already.
    if ((flags & 4) && !existed_ && writable) std::memset(view_, 0, static_cast<std::size_t>(size));
    return view_;
}

// Changes are written back before the mapping goes, and closing the descriptor also gives up the
// lock. It works on the mapped base, not on view_, which may lie inside a page. A second call
// finds nothing left to do.
void TFileMapping::Close() {
    if (base_ && writable_) ::msync(base_, mapped_, MS_SYNC);
    if (base_) ::munmap(base_, mapped_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1, view_ = base_ = nullptr, mapped_ = 0, size_ = offset_ = 0, writable_ = false;
}

// Gives 1 if deleted, 0 if there was nothing and -1 on failure. Because lstat looks at the link
// itself, a link whose target is gone is removed too.
int DeleteIfExists(const char* path) {
    if (!path || !*path) return 0;
    const TStr system = SystemPath(path);
    struct stat st {};
    if (::lstat(system.c_str(), &st) != 0) return 0;
    return ::unlink(system.c_str()) == 0 ? 1 : -1;
}

int CopyFileArchive(const char* source, const char* target) {
    if (!IsRegularFile(source) || !target || !*target) return -1;
    const TStr from = SystemPath(source);
    const TStr to = SystemPath(target);
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    struct stat st {};
    ::fstat(in, &st);
    // Replaced, never written through: a link at the target is not followed.
    ::unlink(to.c_str());
    // O_EXCL makes the open fail if something has appeared at the target since the unlink. The
    // copy takes the source's permissions, with writing allowed for the owner even if the source
    // was read-only.
    const int out =
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, (st.st_mode & 0777) | S_IWUSR);
    if (out < 0) {
        ::close(in);
        return -1;
    }
    bool ok = true;
    TMallocPtr buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.Get(), buffer.Size());
        if (n < 0) ok = false;
        if (n <= 0) break;
        // A write may take only part of the piece, so the rest is offered again.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer.Get() + done, static_cast<std::size_t>(n - done));
            if (w <= 0)
                ok = false;
            else
                done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    // Some write errors are reported only on closing, so this result counts as well.
    if (::close(out) != 0) ok = false;
    // A partial copy is not left behind under the target's name.
    if (!ok) ::unlink(to.c_str());
    return ok ? 0 : -1;
}

// A rename works only within one file system; between two it fails, and the copy followed by
// deleting the source takes over.
int MoveOrCopy(const char* source, const char* target, bool replace) {
    const TStr from = SystemPath(source);
    const TStr to = SystemPath(target);
    struct stat st {};
    // A rename replaces the target in one step, so that the target is never
    // missing on the way (the system's own deletes it first); without the
    // flag an existing target is replaced by a copy, as the system's rename
    // refuses it.
    if ((replace || ::lstat(to.c_str(), &st) != 0) && ::rename(from.c_str(), to.c_str()) == 0) return 0;
    if (CopyFileArchive(source, target) != 0) return -1;
    DeleteIfExists(source);
    return 0;
}

bool WriteFilePart(const char* path, const void* data, std::uint64_t offset, std::size_t length) {
    // Has to be settled here, since Open takes size 0 as the rest of the file.
    if (length == 0) return true;
    TFileMapping view;
    // The file is created if missing and lengthened if the part reaches past its end; a gap before
    // offset reads as zeros.
    void* at = view.Open(path, true, 0, kOpenAlways, length, offset);
    if (!at) return false;
    std::memcpy(at, data, length);
    view.Close();
    return true;
}

// Moves everything from offset to the end up by distance, which makes the file that much longer.
// The bytes in the opened gap are not cleared; the caller is expected to write over them.
void ShiftFileTail(const char* path, std::uint64_t offset, std::uint64_t distance) {
    const TStr system = SystemPath(path);
    const int fd = ::open(system.c_str(), O_RDWR | O_CLOEXEC);
    // The lock is tried without waiting, so a file locked elsewhere ends in the same exception as
    // one that cannot be opened.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0) ::close(fd);
        throw Ex(kExCantOpenFile, path);
    }
    // Closes the descriptor, and with it the lock, on each way out, the throws below included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw Ex(kExGetLastError, path);
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    if (size <= offset || distance == 0) return;
    // The new end must neither wrap around nor exceed what a signed file offset can hold.
    if (size + distance < size || size + distance > static_cast<std::uint64_t>(INT64_MAX))
        throw Ex(kExFileSeek, path);
    constexpr std::size_t kPiece = 524288;
    TMallocPtr buffer(kPiece);
    // From the end backwards, so that no byte is overwritten before it is read.
    for (std::uint64_t end = size; end > offset;) {
        // With size 1000000 and offset 100000 the first piece is 475712 to 1000000, and the second
        // the remaining 375712 bytes from 100000.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, end - offset));
        const std::uint64_t from = end - n;
        for (std::size_t done = 0; done < n;) {
            const ssize_t r = ::pread(fd, buffer.Get() + done, n - done, static_cast<off_t>(from + done));
            if (r <= 0) throw Ex(kExFileRead, path);
            done += static_cast<std::size_t>(r);
        }
        for (std::size_t done = 0; done < n;) {
            const ssize_t w =
                ::pwrite(fd, buffer.Get() + done, n - done, static_cast<off_t>(from + distance + done));
            if (w <= 0) throw Ex(kExFileWrite, path);
            done += static_cast<std::size_t>(w);
        }
        end = from;
    }
}

bool TStdioFile::Open(const char* path, const char* mode) {
    Close();
    CopyBounded(path_, path, sizeof path_);
    // Reading requires a regular file; the other modes may create one and skip that test.
    file_ = IsRegularFile(path) || mode[0] != 'r' ? std::fopen(SystemPath(path).c_str(), mode) : nullptr;
    lines_ = 0;
    return file_ != nullptr;
}

void TStdioFile::OpenOrThrow(const char* path, const char* mode) {
    if (!Open(path, mode)) throw Ex(kExCantOpenFile, path);
}

void TStdioFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool TStdioFile::ReadLine(char* buffer, std::size_t size, int flags) {
    // A buffer of one byte would hold only the terminator, and no text could ever be read.
    if (!file_ || size < 2) return false;
    if (!std::fgets(buffer, static_cast<int>(size), file_)) return false;
    ++lines_;
    std::size_t len = std::strlen(buffer);
    // A line that filled the buffer has no line end in it. Its remainder is read away, so the line
    // counter advances once for it and the next call starts on a new line.
    if (len && buffer[len - 1] == '\n') {
        buffer[--len] = 0;
    } else {
        // The rest of an overlong line is not another line.
        int c;
        while ((c = std::fgetc(file_)) != EOF && c != '\n') {
        }
    }
    // Comes after the newline is removed, so that files with CR LF line ends give the same text.
    if (len && buffer[len - 1] == '\r') buffer[--len] = 0;
    // Flag 0x40 trims blanks at the end and 0x20 those at the start; the end is done first so that
    // len is right for the move.
    if (flags & 0x40)
        while (len && std::isspace(static_cast<unsigned char>(buffer[len - 1]))) buffer[--len] = 0;
    if (flags & 0x20) {
        std::size_t lead = 0;
        while (lead < len && std::isspace(static_cast<unsigned char>(buffer[lead]))) ++lead;
        // The extra byte carries the terminator along.
        if (lead) std::memmove(buffer, buffer + lead, len - lead + 1);
    }
    return true;
}

TMallocPtr::TMallocPtr(std::size_t size) {
    Resize(size);
}

TMallocPtr::~TMallocPtr() {
    std::free(data_);
}

void TMallocPtr::Resize(std::size_t size) {
    // Existing contents survive, but the block may move, so pointers taken earlier are void.
    // Asking for at least one byte makes null mean failure only.
    void* p = std::realloc(data_, size ? size : 1);
    // The old block is still held by data_ at this point, so after the throw the object remains
    // usable at its old size.
    if (!p) throw Ex(kExOutOfMemory);
    data_ = static_cast<std::uint8_t*>(p);
    size_ = size;
}

}  // namespace photo
