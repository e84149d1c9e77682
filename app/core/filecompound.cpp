// Named streams of structured-storage (compound) files, read through a small
// reader of our own: the header, the sector allocation tables, the directory
// and the mini stream. Read only.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file_internal.h"
#include "core/fileos.h"
#include "core/strings.h"
#include "res/msgids.h"

// An open copies the chosen stream out of the file into memory, and from then on reads, seeks and
// closes work on that copy instead of the disk. FileOpenCompound loads the file with ReadWhole,
// lets Cfb parse it and find the stream, then hangs a CompoundStream on the handle's file table
// entry. That pointer decides every later call: when it is set the copy is used, when it is null
// the call passes to the plain FileRead, FileSeek or FileClose. Cfb lives only for the length of
// the open, and its Parse must succeed before its lookups are used.
struct CompoundStream {
    // Opens not yet matched by a close; the first open starts it at 1.
    int refs;
    std::vector<unsigned char> data;
    // Byte offset into data, shared by all opens of the handle. A seek may leave it beyond the
    // end.
    std::int64_t position;
};

namespace {
const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
// Same bits as kFreeSect, but used for directory links, where it means no entry.
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// The bytes are widened before shifting so that a top byte of 0x80 or more does not reach the sign
// bit of an int.
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Offsets in the file become pointers only through Sector, which checks bounds, so numbers read
// from a damaged file end in a failed call. The tables are filled in order by Parse, each from the
// ones before it.
struct Cfb {
    std::vector<unsigned char> file;
    std::size_t sectorSize = 512;
    std::size_t miniSize = 64;
    std::uint32_t miniCutoff = 4096;
    // Indexed by sector number; each value is the next sector of the same chain, or an end or free
    // mark.
    std::vector<std::uint32_t> fat;
    std::vector<std::uint32_t> miniFat;
    std::vector<unsigned char> directory;
    // Contents of the root entry's stream, cut into miniSize pieces that miniFat chains together.
    // It stays empty when the file has none.
    std::vector<unsigned char> miniStream;

    // The header fills the first sector (512 bytes, or 4096 with 4096-byte sectors).
    std::size_t SectorCount() const {
        // Rounds up, so a cut-off last sector is counted: 1600 bytes with 512-byte sectors give 3.
        // Sector still refuses that last one because it is not whole.
        return file.size() > sectorSize ? (file.size() - sectorSize + sectorSize - 1) / sectorSize : 0;
    }
    const unsigned char* Sector(std::uint32_t s) const {
        // Sector 0 follows the header, hence the + 1: with 512-byte sectors, sector 2 starts at
        // byte 1536.
        std::size_t off = (static_cast<std::size_t>(s) + 1) * sectorSize;
        if (s >= SectorCount() || off + sectorSize > file.size()) return nullptr;
        return file.data() + off;
    }

    // A chain of the big table; false when it is broken or loops.
    bool Chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
               std::vector<std::uint32_t>* out) const {
        out->clear();
        for (std::uint32_t s = start; s != kEndOfChain;) {
            // A free mark or wild number falls outside the table and fails here. A chain without
            // repeats cannot outgrow the table, so the size test stops loops. With table[3] = 5
            // and table[5] = kEndOfChain, starting at 3 gives 3, 5.
            if (s >= table.size() || out->size() > table.size()) return false;
            out->push_back(s);
            s = table[s];
        }
        return true;
    }

    bool ReadChain(std::uint32_t start, std::uint64_t size, std::vector<unsigned char>* out) const {
        std::vector<std::uint32_t> chain;
        if (!Chain(start, fat, &chain)) return false;
        out->clear();
        for (std::uint32_t s : chain) {
            const unsigned char* p = Sector(s);
            if (!p) return false;
            out->insert(out->end(), p, p + sectorSize);
        }
        // UINT64_MAX asks for the whole chain, for tables whose byte length is not known
        // beforehand. Otherwise the padding of the last sector is cut off, and a chain shorter
        // than the size is an error.
        if (size != UINT64_MAX) {
            if (out->size() < size) return false;
            out->resize(static_cast<std::size_t>(size));
        }
        return true;
    }

    // Like ReadChain, but the pieces come from miniStream, so Parse must have loaded that first. A
    // size of 100 takes two 64-byte pieces and drops the last 28 bytes.
    bool ReadMini(std::uint32_t start, std::uint64_t size, std::vector<unsigned char>* out) const {
        std::vector<std::uint32_t> chain;
        if (!Chain(start, miniFat, &chain)) return false;
        out->clear();
        for (std::uint32_t s : chain) {
            std::size_t off = static_cast<std::size_t>(s) * miniSize;
            if (off + miniSize > miniStream.size()) return false;
            out->insert(out->end(), miniStream.begin() + static_cast<long>(off),
                        miniStream.begin() + static_cast<long>(off + miniSize));
        }
        if (out->size() < size) return false;
        out->resize(static_cast<std::size_t>(size));
        return true;
    }

    bool Parse() {
        if (file.size() < 512 || std::memcmp(file.data(), kSignature, 8) != 0) return false;
        const unsigned char* h = file.data();
        unsigned shift = U16(h + 0x1E), miniShift = U16(h + 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6) return false;
        // Must be set before SectorCount or Sector is called, since both measure in this size.
        sectorSize = std::size_t{1} << shift;
        miniSize = std::size_t{1} << miniShift;
        miniCutoff = U32(h + 0x38);
        std::uint32_t fatCount = U32(h + 0x2C);
        std::uint32_t dirStart = U32(h + 0x30);
        std::uint32_t miniFatStart = U32(h + 0x3C);
        std::uint32_t difatStart = U32(h + 0x44);
        std::uint32_t difatCount = U32(h + 0x48);
        // Bounds the table by the real file length before anything is allocated from a count in
        // the header.
        if (fatCount > SectorCount()) return false;
        std::vector<std::uint32_t> fatSectors;
        // The header has room for 109 sector numbers, from 0x4C to its end at byte 512; further
        // ones are in the linked sectors read below.
        for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(U32(h + 0x4C + 4 * i));
        std::uint32_t d = difatStart;
        for (std::uint32_t n = 0; n < difatCount && fatSectors.size() < fatCount; ++n) {
            const unsigned char* p = Sector(d);
            if (!p) return false;
            // The last four bytes of such a sector hold the number of the next one, so a 512-byte
            // sector lists 127.
            std::size_t per = sectorSize / 4 - 1;
            for (std::size_t i = 0; i < per && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(U32(p + 4 * i));
            d = U32(p + 4 * per);
        }
        if (fatSectors.size() < fatCount) return false;
        for (std::uint32_t s : fatSectors) {
            const unsigned char* p = Sector(s);
            if (!p) return false;
            for (std::size_t i = 0; i < sectorSize / 4; ++i) fat.push_back(U32(p + 4 * i));
        }
        // Needs the complete fat. At least one 128-byte entry must exist, because the root entry
        // is read below without another check.
        if (!ReadChain(dirStart, UINT64_MAX, &directory) || directory.size() < 128) return false;
        if (miniFatStart != kEndOfChain && miniFatStart != kFreeSect) {
            std::vector<unsigned char> raw;
            if (!ReadChain(miniFatStart, UINT64_MAX, &raw)) return false;
            for (std::size_t i = 0; i + 4 <= raw.size(); i += 4) miniFat.push_back(U32(raw.data() + i));
        }
        const unsigned char* root = directory.data();
        // Entry 0 has to be the root storage (type 5): its start and size fields describe the mini
        // stream, and its child link is where FindStream begins.
        if (root[0x42] != 5) return false;
        std::uint32_t miniStart = U32(root + 0x74);
        std::uint64_t miniLen = U32(root + 0x78);
        if (miniStart != kEndOfChain && miniLen > 0 && !ReadChain(miniStart, miniLen, &miniStream))
            return false;
        return true;
    }

    std::size_t EntryCount() const { return directory.size() / 128; }

    std::string EntryName(std::uint32_t i) const {
        const unsigned char* e = directory.data() + i * 128;
        unsigned len = U16(e + 0x40);
        std::string name;
        // The length is in bytes and includes the closing zero, so "Book" has 10 and the loop
        // stops after four characters. The limit of 64 keeps a bad length inside the name field.
        for (unsigned k = 0; k + 2 < len && k < 64; k += 2) {
            unsigned c = U16(e + k);
            // Characters beyond ASCII become '?', which is enough for comparing with plain names.
            name.push_back(c < 128 ? static_cast<char>(c) : '?');
        }
        return name;
    }

    // The stream directly in the root storage of that name.
    std::uint32_t FindStream(const char* wanted) const {
        std::vector<std::uint32_t> todo;
        std::uint32_t child = U32(directory.data() + 0x4C);
        if (child != kNoStream) todo.push_back(child);
        std::size_t visited = 0;
        // Visits siblings through the left and right links without relying on their sort order,
        // and does not enter child storages. The visit count ends the walk when damaged links form
        // a circle.
        while (!todo.empty() && visited++ <= EntryCount()) {
            std::uint32_t i = todo.back();
            todo.pop_back();
            if (i >= EntryCount()) continue;
            const unsigned char* e = directory.data() + i * 128;
            if (e[0x42] == 2 && StrEqualNoCase(EntryName(i).c_str(), wanted)) return i;
            std::uint32_t left = U32(e + 0x44), right = U32(e + 0x48);
            if (left != kNoStream) todo.push_back(left);
            if (right != kNoStream) todo.push_back(right);
        }
        return kNoStream;
    }

    bool StreamData(std::uint32_t i, std::vector<unsigned char>* out) const {
        const unsigned char* e = directory.data() + i * 128;
        std::uint32_t start = U32(e + 0x74);
        std::uint64_t size = U32(e + 0x78);
        // The upper half of the size is used only with 4096-byte sectors; with 512-byte ones it is
        // ignored.
        if (sectorSize == 4096) size |= static_cast<std::uint64_t>(U32(e + 0x7C)) << 32;
        // A stream cannot be longer than the file holding it, so an absurd size is refused before
        // any chain is read.
        if (size > file.size()) return false;
        if (size == 0) {
            out->clear();
            return true;
        }
        // The size alone selects the table: with a cutoff of 4096, a stream of 4095 bytes is in
        // the mini stream and one of 4096 in ordinary sectors.
        return size < miniCutoff ? ReadMini(start, size, out) : ReadChain(start, size, out);
    }
};

// Reads the file whole when it is a structured-storage file: 1 when read
// (isStorage says which), -1 when it cannot be opened, 0 on a read error
// (errno set).
int ReadWhole(const char* path, std::vector<unsigned char>* out, bool* isStorage) {
    *isStorage = false;
    char found[kPathSize], os[kPathSize * 4];
    if (PathFindCase(path, found, sizeof found)) path = found;
    if (!PathToOs(path, os, sizeof os)) return -1;
    const FileOsVfs* vfs = FileOsGet();
    int fd = vfs->open(os, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return -1;
    unsigned char sig[8];
    // Only the signature is read at first, so a plain file is not loaded into memory just to be
    // turned away.
    long n = FileOsReadAll(fd, sig, sizeof sig);
    int result = n < 0 ? 0 : 1;
    *isStorage = n == 8 && std::memcmp(sig, kSignature, 8) == 0;
    if (*isStorage) {
        out->assign(sig, sig + 8);
        std::vector<unsigned char> buf(65536);
        for (;;) {
            long k = FileOsReadAll(fd, buf.data(), buf.size());
            if (k < 0) {
                result = 0;
                break;
            }
            if (k == 0) break;
            out->insert(out->end(), buf.begin(), buf.begin() + k);
        }
    }
    // Closing may change errno, and the caller prints the value left by the failed read.
    int err = errno;
    vfs->close(fd);
    errno = err;
    return result;
}
}  // namespace

// Frees the copy whatever its count of opens. Clearing the pointer makes a second call harmless
// and returns the handle to the plain functions.
void CompoundRelease(FileTableEntry* e) {
    if (e && e->compound) {
        delete e->compound;
        e->compound = nullptr;
    }
}

FileHandle FileOpenCompound(FileHandle handle, int access, std::uint32_t* changed, const char* streamName) {
    if (FileCheckHandle(handle) < 0) return -1;
    FileTableEntry* e = FileSlotOf(handle);
    // Opening again reuses the loaded copy, whatever streamName is passed, and rewinds it for
    // everyone sharing the handle.
    if (e->compound) {
        ++e->compound->refs;
        e->compound->position = 0;
        return handle;
    }
    char path[kPathSize];
    FileNameGetPath(e->name, path);
    Cfb cfb;
    bool isStorage = false;
    int read = ReadWhole(path, &cfb.file, &isStorage);
    if (read == 0) {
        // A file that cannot be read whole is not taken for a plain one.
        char num[16];
        std::snprintf(num, sizeof num, "%d", errno);
        ReportError(kSevError, kMsgFileOpenError, num, e->name->name);
        return -1;
    }
    // A file that could not be opened goes the plain way too, so FileOpen decides the outcome.
    if (read < 0 || !isStorage) return FileOpen(handle, access, changed);
    if (!cfb.Parse()) {
        ReportError(kSevError, kMsgCompoundDamaged, e->name->name, nullptr);
        return -1;
    }
    std::uint32_t i = cfb.FindStream(streamName ? streamName : "");
    // The fallback applies only when the caller asks for exactly "Book", although the search
    // itself ignores case. A stream that is still not found gives -1 without a report.
    if (i == kNoStream && streamName && std::strcmp(streamName, "Book") == 0) i = cfb.FindStream("Workbook");
    if (i == kNoStream) return -1;
    auto* rec = new CompoundStream{1, {}, 0};
    if (!cfb.StreamData(i, &rec->data)) {
        delete rec;
        ReportError(kSevError, kMsgCompoundDamaged, e->name->name, nullptr);
        return -1;
    }
    FileSlotOf(handle)->compound = rec;
    return handle;
}

std::int32_t FileReadCompound(FileHandle handle, void* buffer, std::int32_t size) {
    if (FileCheckHandle(handle) < 0) return -1;
    CompoundStream* c = FileSlotOf(handle)->compound;
    if (!c) return FileRead(handle, buffer, size);
    if (size < 0) return -1;
    std::int64_t left = static_cast<std::int64_t>(c->data.size()) - c->position;
    // At the end the count is short or zero, not an error: with 100 bytes and position 90, asking
    // for 20 returns 10. A position past the end makes left negative and also gives 0.
    std::int32_t n = left <= 0 ? 0 : static_cast<std::int32_t>(left < size ? left : size);
    if (n > 0) std::memcpy(buffer, c->data.data() + c->position, static_cast<std::size_t>(n));
    c->position += n;
    return n;
}

std::int64_t FileSeekCompound(FileHandle handle, std::int64_t offset, int whence) {
    if (FileCheckHandle(handle) < 0) return -1;
    CompoundStream* c = FileSlotOf(handle)->compound;
    if (!c) {
        // Plain files seek in 32 bits: a farther offset is refused, never cut.
        if (offset > INT32_MAX || offset < INT32_MIN) return -1;
        return FileSeek(handle, static_cast<std::int32_t>(offset), whence);
    }
    std::int64_t base = whence == 0   ? 0
                        : whence == 1 ? c->position
                                      : static_cast<std::int64_t>(c->data.size());
    // Only a target before the start is refused. Nothing changes on failure, so the old position
    // stays valid.
    if (whence < 0 || whence > 2 || base + offset < 0) return -1;
    c->position = base + offset;
    return c->position;
}

int FileCloseCompound(FileHandle handle) {
    if (FileCheckHandle(handle) < 0) return -1;
    FileTableEntry* e = FileSlotOf(handle);
    if (!e->compound) return FileClose(handle);
    // Each close undoes one open; the last one frees the copy.
    if (--e->compound->refs <= 0) CompoundRelease(e);
    return 0;
}
