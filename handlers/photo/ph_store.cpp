// The block container: opening, checking, closing and reading.
#include "handlers/photo/ph_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_host.h"
#include "handlers/photo/ph_util.h"

namespace photo {

namespace {

// Loads a block container file whole into memory and hands out pointers into that image. Open
// checks in stages (signature, header CRCs, length, body CRC), brings older layouts to the current
// one and lets CheckImage prove all tables and chains, which the readers then follow with few
// tests. A strand is a chain of chunks: StrandPtr and ChunkPtr find the headers, ChunkBytes and
// Bytes the data, and they all go through Range. Pointers given out last until Close.
constexpr std::uint32_t kLocReadAt = 0x146, kLocMultiAlloc = 0x154, kLocPtrAt = 0x156, kLocOpen = 0x15A,
                        kLocStrandLen = 0x176, kLocRecCount = 0x178, kLocChunk = 0x187, kLocGetBytes = 0x18A,
                        kLocGetRecs = 0x18C;
constexpr std::int64_t kBlockUnit = 65536;

// The place goes into the high 16 bits and the message into the low ones: kLocOpen with message 3
// is 0x015A0003.
int StoreFail(std::uint32_t location, std::uint32_t message) {
    return ErrReturn(location << 16 | message);
}

// 70000 with a unit of 65536 gives 131072; an exact multiple stays as it is. Meant for values from
// zero up.
std::int64_t RoundUp(std::int64_t v, std::int64_t unit) {
    return (v + unit - 1) / unit * unit;
}

bool TextIs(const std::uint8_t* field, std::size_t size, const char* text) {
    return FieldText(field, size) == text;
}

}  // namespace

CStore::CStore() = default;

CStore::~CStore() {
    Close();
}

// Frees the image, so every pointer handed out before is dead, and closing the descriptor also
// gives up the file lock. It blanks fileName_, which is why Open copies the name before calling
// it. A second call does nothing more.
void CStore::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    blocks_.clear();
    memory_.clear();
    capacity_ = 0;
    fileName_[0] = 0;
    Modified = ReadOnly = Converted = Upgraded = false;
    deferring_ = false;
    deferredPos_ = -1, deferredLen_ = 0;
}

// Blocks must be added in ascending base order, since PtrAt and Range stop at the first block that
// ends beyond the position. The memory starts zeroed, and a failed allocation becomes an error
// code instead of an exception.
bool CStore::AddBlock(std::int64_t base, std::int64_t size) {
    std::unique_ptr<std::uint8_t[]> memory(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]());
    if (!memory) {
        StoreFail(kLocMultiAlloc, 40);
        return false;
    }
    // blocks_ only borrows the address while memory_ owns it; moving the unique_ptr leaves the
    // array where it is.
    blocks_.push_back({base, size, memory.get()});
    memory_.push_back(std::move(memory));
    return true;
}

std::uint8_t* CStore::PtrAt(std::int64_t pos) const {
    if (pos < 0) return nullptr;
    for (const TMultiAlloc& b : blocks_)
        if (b.base + b.size > pos) return pos >= b.base ? b.memory + (pos - b.base) : nullptr;
    return nullptr;
}

// Gives a pointer only if the whole range lies in one block, because blocks are not adjacent in
// memory. With a single block of 65536 bytes, 10 bytes at 65530 give null.
std::uint8_t* CStore::Range(std::int64_t pos, std::int64_t len) const {
    if (pos < 0 || len < 0) return nullptr;
    for (const TMultiAlloc& b : blocks_)
        if (b.base + b.size > pos)
            return pos >= b.base && pos + len <= b.base + b.size ? b.memory + (pos - b.base) : nullptr;
    return nullptr;
}

// An end before pos makes a negative length, which Range refuses.
bool CStore::SameBlock(std::int64_t pos, std::int64_t end) const {
    return Range(pos, end - pos) != nullptr;
}

int CStore::ReadAt(std::int64_t pos, void* buffer, std::int64_t length) {
    if (::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) != static_cast<off_t>(pos))
        return StoreFail(kLocReadAt, 13);
    std::int64_t done = 0;
    // read may deliver less than asked for, so it is repeated. Zero means the file ended early and
    // counts as a failure, which also keeps the loop from running for ever.
    while (done < length) {
        const ssize_t n =
            ::read(fd_, static_cast<char*>(buffer) + done, static_cast<std::size_t>(length - done));
        if (n <= 0) return ErrReturn(kLocReadAt << 16 | kErrDetail | 14, "File: %s", fileName_);
        done += n;
    }
    return 0;
}

// Without an image every field reads as 0, so the table counts are 0 and StrandPtr and ChunkPtr
// refuse all ids.
std::int32_t CStore::HeaderI32(int offset) const {
    const std::uint8_t* h = HeaderBytes();
    return h ? LeI32(h + offset) : 0;
}

void CStore::SetHeaderI32(int offset, std::int32_t value) {
    if (std::uint8_t* h = HeaderBytes()) PutLeU32(h + offset, static_cast<std::uint32_t>(value));
}

std::uint8_t* CStore::HeaderBytes() const {
    return blocks_.empty() ? nullptr : blocks_.front().memory;
}

// Finds the header of a deleted strand too; HasStrand and ValidStrand are the ones that turn those
// away. The sum is made in 64 bits, so a large id cannot overflow it.
std::uint8_t* CStore::StrandPtr(std::int32_t id) const {
    if (id < 0 || id >= HeaderI32(kHdrNumStrndHdrs)) return nullptr;
    return Range(std::int64_t{HeaderI32(kHdrStrndHdrPos)} + std::int64_t{id} * kStrandHeaderSize,
                 kStrandHeaderSize);
}

std::uint8_t* CStore::ChunkPtr(std::int32_t id) const {
    if (id < 0 || id >= HeaderI32(kHdrNumChnkHdrs)) return nullptr;
    return Range(std::int64_t{HeaderI32(kHdrChnkHdrPos)} + std::int64_t{id} * kChunkHeaderSize,
                 kChunkHeaderSize);
}

bool CStore::ChunkHeader(std::int32_t id, std::int32_t* next, std::int32_t* pos, std::int32_t* len) const {
    const std::uint8_t* c = ChunkPtr(id);
    if (!c) return false;
    *next = LeI32(c), *pos = LeI32(c + 4), *len = LeI32(c + 8);
    return true;
}

bool CStore::Strand(std::int32_t id, StrandFields* out) const {
    const std::uint8_t* s = StrandPtr(id);
    if (!s) return false;
    out->firstChnk = LeI32(s), out->lastChnkAllocLen = LeI32(s + 4), out->firstFreeRec = LeI32(s + 8);
    out->recSize = LeU16(s + 12), out->growRecs = LeU16(s + 14);
    // Byte 16 packs four 2-bit codes from the low end: 0x58 is alignment 0, kind 2, mark width 1
    // and mark value 1. Byte 17 holds the mark's offset in six bits and the byte-strand flag in
    // 0x40.
    out->alignCode = s[16] & 3, out->kind = (s[16] >> 2) & 3, out->markWidthCode = (s[16] >> 4) & 3;
    out->markValue = (s[16] >> 6) & 3, out->markOffset = s[17] & 0x3F, out->byteStrand = (s[17] & 0x40) != 0;
    return true;
}

// The quiet counterpart of ValidStrand: it answers without reporting an error.
bool CStore::HasStrand(std::int32_t id) const {
    const std::uint8_t* s = IsOpen() ? StrandPtr(id) : nullptr;
    return s && LeI32(s) != csDELID;
}

std::int32_t CStore::RecSize(std::int32_t id) const {
    const std::uint8_t* s = IsOpen() ? StrandPtr(id) : nullptr;
    return s ? LeU16(s + 12) : 0;
}

std::int32_t CStore::InitialAllocLen(const std::uint8_t* strand) const {
    // A damaged header's growth step may ask for more than a store can hold.
    const std::int64_t n = std::int64_t{LeU16(strand + 12)} * std::max<std::int64_t>(1, LeU16(strand + 14));
    // Worked out in 64 bits because 65535 x 65535 does not fit in 32, then held to 16777216. A
    // growth step of 0 counts as 1.
    return static_cast<std::int32_t>(std::min<std::int64_t>(n, 1 << 24));
}

// True means not open, with the error already reported, so the caller just leaves.
bool CStore::NotOpen(std::uint32_t location) {
    if (IsOpen()) return false;
    StoreFail(location, 80);
    return true;
}

bool CStore::ValidStrand(std::int32_t id, std::uint32_t location) {
    if (NotOpen(0)) return false;
    const std::uint8_t* s = StrandPtr(id);
    if (!s || LeI32(s) == csDELID) {
        StoreFail(location, 87);
        return false;
    }
    return true;
}

// Returns 0 for an existing store and 1 for a new one; the failure paths return -1 or an error
// result. A null fileName builds a store in memory only, with no descriptor.
int CStore::Open(const char* fileName, const char* fileType, const char* version, int flags) {
    // An object can be used again, so what it held before goes first.
    Close();
    Converted = false;
    bool exists = false;
    std::string path;
    if (fileName) {
        CopyBounded(fileName_, fileName, sizeof fileName_);
        path = SystemPath(fileName_);
        struct stat st {};
        exists = ::stat(path.c_str(), &st) == 0;
        // Only a regular file is a store: a pipe or a device could make a read wait for ever.
        if (exists && !S_ISREG(st.st_mode)) {
            const std::string name = fileName_;
            Close();
            return ErrReturn(kLocOpen << 16 | kErrDetail | 6, "File \"%s\" may already be in use.",
                             name.c_str());
        }
    }
    if (fileName && (flags & kStoreMustNotExist) && exists) return StoreFail(kLocOpen, 3);
    if (fileName && (flags & kStoreMustExist) && !exists)
        return ErrReturn(kLocOpen << 16 | kErrDetail | 4, "%s", fileName_);
    // A file without write permission is opened read-only even if the caller did not ask for it.
    ReadOnly = exists && ((flags & kStoreReadOnly) || ::access(path.c_str(), W_OK) != 0);
    std::int64_t len = kStoreHeaderSize;
    if (fileName) {
        fd_ = ReadOnly ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC)
                       : ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // A writable store holds its file alone; read-only ones share it for reading.
        if (fd_ >= 0 && ::flock(fd_, (ReadOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ < 0) {
            // Copied because Close blanks fileName_ before the message is made.
            const std::string name = fileName_;
            Close();
            return ErrReturn(kLocOpen << 16 | kErrDetail | 6, "File \"%s\" may already be in use.",
                             name.c_str());
        }
    }
    std::uint8_t header[kStoreHeaderSize];
    if (fileName && exists) {
        struct stat st {};
        ::fstat(fd_, &st);
        const std::int64_t fileSize = st.st_size;
        // Twelve bytes decide whether this is a store at all, so a foreign file gets a plain
        // message. The size is tested first to keep a tiny file from raising a read error.
        if (fileSize < 12 || ReadAt(0, header, 12) != 0 || std::memcmp(header, "CStore v", 8) != 0) {
            if (fileType)
                ShowMessageF("File \"%s\" is not a %s file", fileName_, fileType);
            else
                StoreFail(kLocOpen, 81);
            Close();
            return -1;
        }
        if (ReadAt(0, header, kStoreHeaderSize) != 0) {
            Close();
            return -1;
        }
        // Files of v1.1 skip the two header CRC checks that follow.
        const bool v11 = TextIs(header, 12, "CStore v1.1") && header[11] == 0;
        try {
            if (!v11) {
                // The first CRC covers bytes 0 to 315, the second 328 to 411. The 12 bytes between
                // hold the CRC values themselves and belong to neither.
                CrcVerify(header, 316, LeU32(header + 316), kCrcStoreStart);
                CrcVerify(header + 328, 84, LeU32(header + 324), kCrcStoreStart);
            }
        } catch (...) {
            ReportException(fileName_);
            Close();
            return -1;
        }
        // The length stands at 408 in the legacy order too.
        len = LeI32(header + kHdrLen);
        // Also keeps the body length, len - kStoreHeaderSize, from being negative further down.
        if (len < kStoreHeaderSize) {
            const std::string name = fileName_;
            Close();
            return ErrReturn(kLocOpen << 16 | kErrDetail | 84, "File: %s", name.c_str());
        }
        // A file shorter than its length cannot be read whole: it is refused.
        if (len > fileSize) {
            const std::string name = fileName_;
            Close();
            return ErrReturn(kLocOpen << 16 | kErrDetail | 14, "File: %s", name.c_str());
        }
    }
    // A file of 70000 bytes gets 131072, which leaves zeroed room behind the data; a new store
    // gets one unit.
    capacity_ = exists ? RoundUp(len, kBlockUnit) : kBlockUnit;
    if (!AddBlock(0, capacity_)) {
        Close();
        return -1;
    }
    std::uint8_t* image = HeaderBytes();
    if (fileName && exists) {
        if (ReadAt(0, image, len) != 0) {
            Close();
            return -1;
        }
        if (TextIs(image, 12, "CStore v1.1")) {
            // The question is put only when the file could be written. A read-only one is brought
            // up to date in memory without asking.
            if (!ReadOnly && HostMessageBox("OK to update Map file format to latest version?",
                                            "Skyloom MapHandler for Orvane Query", 1) != 1) {
                Close();
                return -1;
            }
            Upgraded = true;
            // Clears the three CRC fields and then bytes 328 to 379, stopping just short of the
            // table fields at 380.
            std::memset(image + 316, 0, 12);
            std::memset(image + 328, 0, 52);
            std::memcpy(image, "CStore v1.2", 12);
        } else if (!TextIs(image, 12, "CStore v1.2")) {
            const std::string name = fileName_;
            Close();
            return ErrReturn(kLocOpen << 16 | kErrDetail | 65, "File: %s", name.c_str());
        }
        try {
            CrcVerify(image + kStoreHeaderSize, static_cast<std::size_t>(len - kStoreHeaderSize),
                      LeU32(image + 320), kCrcStoreStart);
        } catch (...) {
            ReportException(fileName_);
            Close();
            return -1;
        }
    }
    if (!fileName || !exists) {
        // The header begins as lines of text: type and version sit in 20-byte fields at 14 and 36,
        // with line ends at 12, 34 and 56. 0x1A is the DOS end-of-text mark, and the zero at 315
        // is tested further down.
        std::memset(image, ' ', kStoreHeaderSize);
        std::memcpy(image, "CStore v1.2", 12);
        std::memset(image + 14, 0, 20);
        std::memset(image + 36, 0, 20);
        const char* type = fileType ? fileType : "FileTypeUnknown";
        const char* ver = version ? version : "FileVersionUnknown";
        // A type of exactly 20 characters fills its field without a terminator, which is why the
        // comparisons below stop at 20.
        std::memcpy(image + 14, type, std::min<std::size_t>(std::strlen(type), 20));
        std::memcpy(image + 36, ver, std::min<std::size_t>(std::strlen(ver), 20));
        for (int at : {12, 34, 56}) image[at] = '\r', image[at + 1] = '\n';
        image[314] = 0x1A, image[315] = 0;
        std::memset(image + 316, 0, kStoreHeaderSize - 316);
        SetHeaderI32(kHdrLen, kStoreHeaderSize);
        // ChunkPtr refuses -1 as an id, so the three lists start out naming no entry.
        SetHeaderI32(kHdrAvailStrndHdr, -1), SetHeaderI32(kHdrAvailChnkHdr, -1),
            SetHeaderI32(kHdrAllocChnk, -1);
    }
    // A store in memory was just built here, so the type, version and image checks have nothing to
    // find.
    if (!fileName) return 1;
    if (TextIs(image + 14, 20, "Map File") && TextIs(image + 36, 20, "Version 1.34")) {
        // The legacy order of the eight table fields.
        const std::int32_t availStrnd = LeI32(image + 380), availChnk = LeI32(image + 384),
                           alloc = LeI32(image + 388), strndPos = LeI32(image + 392),
                           numStrnd = LeI32(image + 396), chnkPos = LeI32(image + 400),
                           numChnk = LeI32(image + 404), length = LeI32(image + 408);
        SetHeaderI32(kHdrStrndHdrPos, strndPos), SetHeaderI32(kHdrNumStrndHdrs, numStrnd);
        SetHeaderI32(kHdrChnkHdrPos, chnkPos), SetHeaderI32(kHdrNumChnkHdrs, numChnk);
        SetHeaderI32(kHdrAvailStrndHdr, availStrnd), SetHeaderI32(kHdrAvailChnkHdr, availChnk);
        SetHeaderI32(kHdrAllocChnk, alloc), SetHeaderI32(kHdrLen, length);
        // Renamed before the checks below, so a caller asking for the current type and version
        // also gets a converted legacy file.
        std::memcpy(image + 14, "Lumenvistas Map", 16);
        std::memcpy(image + 36, "Version 2.6", 12);
        Converted = true;
    }
    if (fileType && std::strncmp(reinterpret_cast<const char*>(image + 14), fileType, 20) != 0) {
        Close();
        return StoreFail(kLocOpen, 82);
    }
    if (version && std::strncmp(reinterpret_cast<const char*>(image + 36), version, 20) != 0) {
        Close();
        return StoreFail(kLocOpen, 83);
    }
    if (image[315] != 0) {
        Close();
        return StoreFail(kLocOpen, 84);
    }
    // Comes after the legacy fields are in their new order, since CheckImage reads them by their
    // current offsets.
    if (exists && CheckImage() != 0) {
        const std::string name = fileName_;
        Close();
        return ErrReturn(kLocOpen << 16 | kErrDetail | 55, "File: %s", name.c_str());
    }
    return exists ? 0 : 1;
}

// Every table, chain, position and length of a file's image, before
// anything walks them: chains end, each chunk header is in one chain at
// most, every chunk lies inside the store and no two overlap.
int CStore::CheckImage() {
    const std::int64_t len = HeaderI32(kHdrLen);
    const std::int32_t numStrnd = HeaderI32(kHdrNumStrndHdrs), numChnk = HeaderI32(kHdrNumChnkHdrs);
    const std::int64_t strndPos = HeaderI32(kHdrStrndHdrPos), chnkPos = HeaderI32(kHdrChnkHdrPos);
    if (numStrnd < 0 || numChnk < 0) return -1;
    if (numStrnd > 0 &&
        (strndPos < kStoreHeaderSize || strndPos + std::int64_t{numStrnd} * kStrandHeaderSize > len))
        return -1;
    if (numChnk > 0 &&
        (chnkPos < kStoreHeaderSize || chnkPos + std::int64_t{numChnk} * kChunkHeaderSize > len))
        return -1;
    // Shared by strand chains, the free-space list and the list of spare headers, so a header used
    // twice is found even across them.
    std::vector<char> seen(static_cast<std::size_t>(numChnk), 0);
    struct Span {
        std::int64_t pos, end;
    };
    std::vector<Span> spans;
    if (numStrnd > 0) spans.push_back({strndPos, strndPos + std::int64_t{numStrnd} * kStrandHeaderSize});
    if (numChnk > 0) spans.push_back({chnkPos, chnkPos + std::int64_t{numChnk} * kChunkHeaderSize});
    // Null for an id out of range or one already visited. That also ends loops: a chain 3, 5, 3
    // fails at the second 3.
    auto visit = [&](std::int32_t id) -> const std::uint8_t* {
        if (id < 0 || id >= numChnk || seen[static_cast<std::size_t>(id)]) return nullptr;
        seen[static_cast<std::size_t>(id)] = 1;
        return ChunkPtr(id);
    };
    std::vector<char> available(static_cast<std::size_t>(numStrnd), 0);
    for (std::int32_t s = 0; s < numStrnd; ++s) {
        const std::uint8_t* h = StrandPtr(s);
        const std::int32_t first = LeI32(h);
        const std::int32_t recSize = LeU16(h + 12);
        // A deleted strand has no chain to walk; it is only noted, for the list of spare strand
        // headers below.
        if (first == csDELID) {
            available[static_cast<std::size_t>(s)] = 1;
            continue;
        }
        // A record size of at least 1 makes the remainder below well defined and lets Bytes divide
        // by it later.
        if (recSize < 1 || ((h[17] & 0x40) && recSize != 1)) return -1;
        for (std::int32_t id = first; id != CsBADID;) {
            const std::uint8_t* c = visit(id);
            if (!c) return -1;
            const std::int32_t next = LeI32(c);
            const std::int64_t pos = LeI32(c + 4), clen = LeI32(c + 8);
            // Whole records per chunk mean that a record does not cross from one chunk into the
            // next.
            if (pos < kStoreHeaderSize || clen < 0 || pos + clen > len || clen % recSize != 0) return -1;
            std::int64_t end = pos + clen;
            if (next == CsBADID) {
                // Only the last chunk may own more room than it uses: with 40 bytes used and 64
                // allocated the span covers all 64, so nothing else may lie in the spare 24.
                const std::int64_t alloc = LeI32(h + 4);
                if (alloc < clen || pos + alloc > len) return -1;
                end = pos + alloc;
            }
            // An empty chunk takes no room, and its position inside another span would look like
            // an overlap.
            if (end > pos) spans.push_back({pos, end});
            id = next;
        }
    }
    std::int64_t lastFree = -1;
    for (std::int32_t id = HeaderI32(kHdrAllocChnk); id != CsBADID;) {
        const std::uint8_t* c = visit(id);
        if (!c) return -1;
        const std::int64_t pos = LeI32(c + 4), clen = LeI32(c + 8);
        // Free spaces must be at least one byte long and stand in ascending order of position.
        if (pos < kStoreHeaderSize || clen < 1 || pos + clen > len || pos <= lastFree) return -1;
        lastFree = pos;
        spans.push_back({pos, pos + clen});
        id = LeI32(c);
    }
    // These headers own no data, so only their ids and links are checked.
    for (std::int32_t id = HeaderI32(kHdrAvailChnkHdr); id != CsBADID;) {
        const std::uint8_t* c = visit(id);
        if (!c) return -1;
        id = LeI32(c);
    }
    std::int32_t lastAvail = -1;
    for (std::int32_t id = HeaderI32(kHdrAvailStrndHdr); id != CsBADID;) {
        // Ids have to ascend, which also rules out loops and, from the start value of -1, negative
        // ids. Each must belong to a strand found deleted above.
        if (id <= lastAvail || id >= numStrnd || !available[static_cast<std::size_t>(id)]) return -1;
        lastAvail = id;
        // The link stands at 4, as the first field of a deleted header holds csDELID.
        id = LeI32(StrandPtr(id) + 4);
    }
    // Once sorted by start, each span need only be compared with its neighbour. Spans that just
    // touch are allowed.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.pos < b.pos; });
    for (std::size_t i = 1; i < spans.size(); ++i)
        if (spans[i].pos < spans[i - 1].end) return -1;
    return 0;
}

// Only strands of kind 2 mark free records. Width 0 tests the lowest bit of the byte at the
// offset; 1, 2 and 3 compare 8, 16 or 32 bits with a fixed pattern, so width 1 with value 2 looks
// for 0x80.
bool CStore::IsRecFree(const std::uint8_t* strand, const std::uint8_t* rec) const {
    if (((strand[16] >> 2) & 3) != 2) return false;
    const int width = (strand[16] >> 4) & 3, value = (strand[16] >> 6) & 3, offset = strand[17] & 0x3F;
    static const std::uint32_t kValues[3][4] = {{0x00, 0xFF, 0x80, 0x7F},
                                                {0x0000, 0xFFFF, 0x8000, 0x7FFF},
                                                {0x00000000, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF}};
    const std::uint8_t* p = rec + offset;
    switch (width) {
        case 0:
            return (p[0] & 1) != 0;
        case 1:
            return p[0] == kValues[0][value];
        case 2:
            return LeU16(p) == kValues[1][value];
        default:
            return LeU32(p) == kValues[2][value];
    }
}

// Adds up the bytes in use, not the spare room allocated to the last chunk.
std::int32_t CStore::StrandLen(std::int32_t id) {
    if (!ValidStrand(id, kLocStrandLen)) return -1;
    std::int64_t total = 0;
    for (std::int32_t c = LeI32(StrandPtr(id)); c != CsBADID;) {
        const std::uint8_t* h = ChunkPtr(c);
        if (!h) return StoreFail(kLocStrandLen, 55);
        total += LeI32(h + 8);
        c = LeI32(h);
    }
    return static_cast<std::int32_t>(total);
}

std::int32_t CStore::RecCount(std::int32_t id) {
    if (!ValidStrand(id, kLocRecCount)) return -1;
    const std::int32_t len = StrandLen(id);
    return len < 0 ? -1 : len / std::max<std::int32_t>(1, LeU16(StrandPtr(id) + 12));
}

std::int32_t CStore::UsedRecCount(std::int32_t id) {
    if (!ValidStrand(id, kLocRecCount)) return -1;
    const std::uint8_t* s = StrandPtr(id);
    const int kind = (s[16] >> 2) & 3;
    // The other kinds have no free marks, so every record counts as used.
    if (kind != 2) return RecCount(id);
    if (s[17] & 0x40) return StoreFail(kLocRecCount, 74);
    std::int32_t used = 0, count = 0;
    const std::int32_t size = LeU16(s + 12);
    // Goes on until ChunkRecs finds no further chunk. Each call walks the chain from its head, so
    // the cost grows with the square of the number of chunks.
    for (std::int32_t n = 0;; ++n) {
        std::uint8_t* recs = ChunkRecs(id, n, &count);
        if (!recs) break;
        for (std::int32_t i = 0; i < count; ++i)
            if (!IsRecFree(StrandPtr(id), recs + std::int64_t{i} * size)) ++used;
    }
    return used;
}

// An n beyond the chain gives null and 0 bytes without an error, which lets callers loop until
// null; a negative n is reported.
std::uint8_t* CStore::ChunkBytes(std::int32_t id, std::int32_t n, std::int32_t* bytes) {
    if (bytes) *bytes = 0;
    if (!ValidStrand(id, kLocChunk)) return nullptr;
    if (n < 0) return static_cast<std::uint8_t*>(ErrNull(kLocChunk << 16 | 30));
    std::int32_t c = LeI32(StrandPtr(id));
    for (std::int32_t i = 0; i < n && c != CsBADID; ++i) c = LeI32(ChunkPtr(c));
    if (c == CsBADID) return nullptr;
    const std::uint8_t* h = ChunkPtr(c);
    if (bytes) *bytes = LeI32(h + 8);
    return Range(LeI32(h + 4), LeI32(h + 8));
}

std::uint8_t* CStore::ChunkRecs(std::int32_t id, std::int32_t n, std::int32_t* count) {
    std::int32_t bytes = 0;
    std::uint8_t* p = ChunkBytes(id, n, &bytes);
    if (count) *count = p ? bytes / std::max<std::int32_t>(1, LeU16(StrandPtr(id) + 12)) : 0;
    return p;
}

// -1 marks a chunk that does not exist, as 0 is a possible length.
std::int32_t CStore::ChunkLen(std::int32_t id, std::int32_t n) {
    std::int32_t bytes = 0;
    return ChunkBytes(id, n, &bytes) ? bytes : -1;
}

// Running past the strand's end gives null without a report; GetBytesChecked is the variant that
// reports it.
std::uint8_t* CStore::GetBytes(std::int32_t id, std::int32_t offset, std::int32_t count) {
    bool reported = false;
    return Bytes(id, offset, count, &reported, kLocGetBytes);
}

// Returns a range only if it lies within one chunk. "reported" tells the caller whether a null
// already came with an error, so that none is raised twice.
std::uint8_t* CStore::Bytes(std::int32_t id, std::int32_t offset, std::int32_t count, bool* reported,
                            std::uint32_t location) {
    *reported = true;
    if (!ValidStrand(id, location)) return nullptr;
    const std::int32_t size = LeU16(StrandPtr(id) + 12);
    // -1 asks for one record; offset and count are otherwise in bytes and must be whole multiples
    // of the record size.
    if (count == -1) count = size;
    if (offset < 0 || count <= 0) return static_cast<std::uint8_t*>(ErrNull(location << 16 | 30));
    if (offset % size != 0 || count % size != 0)
        return static_cast<std::uint8_t*>(ErrNull(location << 16 | 58));
    *reported = false;
    std::int64_t start = 0;
    const std::int64_t end = std::int64_t{offset} + count;
    for (std::int32_t c = LeI32(StrandPtr(id)); c != CsBADID;) {
        const std::uint8_t* h = ChunkPtr(c);
        const std::int64_t clen = LeI32(h + 8);
        // The first chunk reaching the end of the range decides. With chunks of 40 and 60 bytes,
        // offset 40 and count 20 lie at the start of the second, but offset 20 and count 40 span
        // both and give null.
        if (start + clen >= end)
            return offset >= start ? Range(LeI32(h + 4) + (offset - start), count) : nullptr;
        start += clen;
        c = LeI32(h);
    }
    return nullptr;
}

std::uint8_t* CStore::GetBytesChecked(std::int32_t id, std::int32_t offset, std::int32_t count) {
    bool reported = false;
    std::uint8_t* p = Bytes(id, offset, count, &reported, kLocGetBytes);
    if (!p && !reported) ErrNull(kLocGetBytes << 16 | 91);
    return p;
}

std::uint8_t* CStore::GetRecs(std::int32_t id, std::int32_t first, std::int32_t count) {
    if (!ValidStrand(id, kLocGetRecs)) return nullptr;
    if (first < 0 || count < 1) return static_cast<std::uint8_t*>(ErrNull(kLocGetRecs << 16 | 30));
    const std::int64_t size = LeU16(StrandPtr(id) + 12);
    // The byte offsets are narrowed to 32 bits below, so a range beyond that is refused before it
    // could wrap.
    if ((std::int64_t{first} + count) * size > 0x7FFFFFFF)
        return static_cast<std::uint8_t*>(ErrNull(kLocGetRecs << 16 | 91));
    bool reported = false;
    std::uint8_t* p = Bytes(id, static_cast<std::int32_t>(first * size),
                            static_cast<std::int32_t>(count * size), &reported, kLocGetRecs);
    if (!p && !reported) ErrNull(kLocGetRecs << 16 | 91);
    return p;
}

// Meant for looking without an error: it tests beforehand the missing strand and the bad numbers
// that GetBytes would report.
std::uint8_t* CStore::PeekRecs(std::int32_t id, std::int32_t first, std::int32_t count) {
    if (!HasStrand(id) || first < 0 || count < 1) return nullptr;
    const std::int64_t size = LeU16(StrandPtr(id) + 12);
    if ((std::int64_t{first} + count) * size > 0x7FFFFFFF) return nullptr;
    return GetBytes(id, static_cast<std::int32_t>(first * size), static_cast<std::int32_t>(count * size));
}

}  // namespace photo
