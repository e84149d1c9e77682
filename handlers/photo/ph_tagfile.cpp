// Tagged files: their header, identity, tags and data, read and written.
#include "handlers/photo/ph_tagfile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_map.h"

namespace photo {

namespace {

// Both markers are larger than any file length, so ValidPosition turns them down. This one means
// the file holds no deleted tags, and the next one means that only a walk over the tags can tell.
constexpr std::uint64_t kPositionNone = ~std::uint64_t{0};
constexpr std::uint64_t kPositionUnknown = ~std::uint64_t{0} - 1;
// The bytes the first layout's 28-byte header area lacks of the current 232.
constexpr std::uint64_t kFirstLayoutGrowth = kTagHeaderArea - 28;
// A merged deleted tag stays below this length with its tag header.
constexpr std::uint64_t kMergeLimit = 0x7FFFFFF3;

// Loops because pread may return fewer bytes than asked. Reaching the end of the file early counts
// as failure, so a true result means all n bytes were filled. Asking for 0 bytes succeeds.
bool PreadAll(int fd, void* buffer, std::size_t n, std::uint64_t at) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r =
            ::pread(fd, static_cast<char*>(buffer) + done, n - done, static_cast<off_t>(at + done));
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

// The folder of a path, with its separator.
std::string FolderOf(const std::string& path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// The first layout's header brought to layout 2: the old length (a signed
// 32-bit word at 8) and largest merged length (16) in their new places, the
// deleted tags unknown. The identity is made afresh by the caller.
void ConvertFirstHeader(std::uint8_t* h) {
    // Both old values are taken out before the memset, which wipes everything from byte 8 on. The
    // kind at byte 2 and its version at byte 5 lie below that and are kept.
    const std::uint32_t largest = LeU32(h + 16);
    const std::int64_t length = LeI32(h + 8);
    std::memset(h + 8, 0, kTagHeaderArea - 8);
    PutLeU32(h + 40, largest);
    PutLeU64(h + 32, kPositionUnknown);
    PutLeU64(h + 24, static_cast<std::uint64_t>(length));
    h[4] = 2;
    PutLeU16(h + 6, 0);
    PutLeU16(h, kTagMagic);
}

}  // namespace

// Finds and opens the file, then either builds a header in memory for a new one or reads and
// checks an existing one. Failures are reported, not thrown, and a file that fails a header check
// is closed through Refuse. Tags follow the header area one after another, each a small header and
// then its data, and a tag's position is where its data starts, not its header.
TTagFile::TTagFile(const char* path, int flags, TMap* map, const FileId* expected, std::uint16_t kind,
                   std::uint8_t kindVersion) {
    path_ = path ? path : "";
    readOnly_ = (flags & kTagReadOnly) != 0;
    // An image file of a map is looked for beside the map, then in the
    // map's image folder, then where it was.
    if (readOnly_ && (flags & kTagMustExist) && map) {
        const std::string name = NamePart(path_);
        std::vector<std::string> tries;
        if (map->Path() && *map->Path()) tries.push_back(FolderOf(map->Path()) + name);
        if (std::uint8_t* h = map->Header()) {
            const std::string folder = FieldText(h + kMhImageFolder, 260);
            if (!folder.empty()) tries.push_back(JoinPathBuf(folder.c_str(), name.c_str()));
        }
        tries.push_back(path_);
        std::string found;
        for (const std::string& t : tries)
            if (FileExistsAt(t.c_str())) {
                found = t;
                break;
            }
        // Asks until an existing file of the same name, ignoring case, is chosen. Another name
        // simply asks again. Cancelling leaves path_ as given, and the must-exist test further
        // down then reports the missing file.
        while (found.empty()) {
            const std::string ext = path_.substr(ExtPos(path_.c_str()));
            char filter[128];
            std::snprintf(filter, sizeof filter, "Image File (*%s)|*%s", ext.c_str(), ext.c_str());
            char chosen[260];
            CopyBounded(chosen, name.c_str(), sizeof chosen);
            if (!AskOpenFile("Locate image file for this map file", filter, chosen, sizeof chosen)) break;
            if (strcasecmp(NamePart(chosen).c_str(), name.c_str()) != 0) continue;
            if (FileExistsAt(chosen)) {
                found = chosen;
                // The chosen folder goes into the map's header in memory, so the next image looked
                // up for this map tries it without asking.
                if (std::uint8_t* h = map->Header()) {
                    std::string folder = chosen;
                    CutToFolder(&folder);
                    CopyBounded(reinterpret_cast<char*>(h + kMhImageFolder), folder.c_str(), 260);
                }
            }
        }
        if (!found.empty()) path_ = found;
    }
    const std::string system = SystemPath(path_.c_str());
    struct stat st {};
    existed_ = ::stat(system.c_str(), &st) == 0;
    if ((flags & kTagMustNotExist) && existed_) {
        ReportErrorCode(0x3EB0003);
        return;
    }
    if (!existed_ && (flags & kTagMustExist)) {
        if (kind == kTagKindImage)
            ShowMessageF(
                "Error: Can't find the image file: %s. Make sure the %s CD is in the drive or check the "
                "image directory setting in preferences.",
                path_.c_str(), "Skyloom MapHandler for Orvane");
        else
            ReportErrorCode(0x4004, "%s", path_.c_str());
        return;
    }
    if (existed_ && !S_ISREG(st.st_mode)) {
        // A pipe or a device could make a read wait for ever.
        ReportErrorCode(0x3EB4006, ": %s", path_.c_str());
        return;
    }
    // Without write permission the open falls back to reading instead of failing. This comes
    // before OpenHandle, which picks its open mode and its locking from readOnly_.
    if (existed_ && ::access(system.c_str(), W_OK) != 0) readOnly_ = true;
    if (!OpenHandle(!existed_)) {
        ReportErrorCode(0x3EB4006, ": %s", path_.c_str());
        return;
    }
    if (!existed_) {
        // A new file: its header lives in memory until a writable file is closed.
        std::memset(header_, 0, sizeof header_);
        PutLeU16(header_, kTagMagic);
        PutLeU16(header_ + 2, kind);
        header_[4] = layout_ = 3;
        header_[5] = kindVersion;
        PutLeU64(header_ + 24, kTagHeaderArea);
        // An unknown list position makes Finish write the header even if no tag is ever added. The
        // walk it causes finds nothing in a new file, and the position then becomes "none".
        PutLeU64(header_ + 32, kPositionUnknown);
        NewIdentity();
        headerDirty_ = !readOnly_;
        return;
    }
    fileSize_ = static_cast<std::uint64_t>(st.st_size);
    const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize_, kTagHeaderArea));
    // Twelve bytes are the least that hold the magic, the layout number and the first layout's
    // length at 8, which are looked at before the full header is required.
    if (have < 12 || !PreadAll(fd_, header_, have, 0)) {
        ReportErrorCode(0x3EB0014);
        Refuse();
        return;
    }
    layout_ = header_[4];
    if (LeU16(header_) == kTagOldMagic) {
        if (layout_ != 1) {
            ReportErrorCode(0x3EB0014);
            Refuse();
            return;
        }
        const std::int64_t oldLength = LeI32(header_ + 8);
        // Conversion on disk needs a writable file, a whole 28-byte header and a stored length
        // between 28 and the real size. Otherwise, or when the conversion fails, the header is
        // converted in memory only.
        if (!readOnly_ && have >= 28 && oldLength >= 28 &&
            static_cast<std::uint64_t>(oldLength) <= fileSize_ && ConvertFirstLayout(header_)) {
            // Read again in the layout it now has.
            fileSize_ = 0;
            // The path now leads to a different file, 204 bytes longer, so the size taken at the
            // start no longer holds.
            if (::fstat(fd_, &st) == 0) fileSize_ = static_cast<std::uint64_t>(st.st_size);
            if (fileSize_ < kTagHeaderArea || !PreadAll(fd_, header_, kTagHeaderArea, 0)) {
                ReportErrorCode(0x3EB0014);
                Refuse();
                return;
            }
            layout_ = header_[4];
        } else {
            // A failed conversion may also have failed to reopen the file. That error is already
            // reported and there is nothing left to read.
            if (!IsOpen()) return;
            // Read-only: brought to layout 2 in memory, its header area kept.
            readOnly_ = true;
            ConvertFirstHeader(header_);
            layout_ = 2;
            NewIdentity();
            // The tags in the file still begin right after the old 28 bytes, so each walk has to
            // start there and not at 232.
            area_ = 28;
            // Its creation time counts as 0 in the identity of a read-only open.
            zeroTime_ = true;
        }
    } else if (have < kTagHeaderArea) {
        ReportErrorCode(0x3EB0039);
        Refuse();
        return;
    }
    // Tags before layout 3 have a 6-byte header of length, type and sub-type, with no checksums,
    // and their data is not scrambled.
    if (layout_ < 3) checks_ = false, headerSize_ = 6;
    // The checksum covers everything after itself, from byte 12 to the end of the header area. A
    // header converted in memory passes too, because NewIdentity has just stamped it.
    if (SealedCrc(header_ + 12, kTagHeaderArea - 12) != LeU32(header_ + 8)) {
        ReportErrorCode(0x3EB0039);
        Refuse();
        return;
    }
    if (LeU16(header_) != kTagMagic || (kind != kTagKindAny && LeU16(header_ + 2) != kind) ||
        ((flags & kTagKindVersionExact) && header_[5] != kindVersion)) {
        ReportErrorCode(0x3EB0014);
        Refuse();
        return;
    }
    if (layout_ > 3) {
        ReportErrorCode(0x3EB0041);
        Refuse();
        return;
    }
    // The 8-byte scramble pattern is rebuilt from the stored key: the key itself, then the key
    // XORed with a constant. NewIdentity builds it the same way.
    const std::uint32_t key = LeU32(header_ + 20);
    PutLeU32(scramble_, key);
    PutLeU32(scramble_ + 4, key ^ kTagScrambleConstant);
    // A list position at or past the end of the tags cannot be right. It is set to unknown so that
    // the list is rebuilt by a walk, while the two markers are left as they are.
    const std::uint64_t deleted = LeU64(header_ + 32);
    if (deleted >= FileLength() && deleted != kPositionNone && deleted != kPositionUnknown)
        PutLeU64(header_ + 32, kPositionUnknown);
    // A length the file does not reach, or one inside the header, is damage,
    // never written over.
    if (!readOnly_ && (FileLength() > fileSize_ || FileLength() < area_)) readOnly_ = true;
    // An expected identity with time 0 skips this test. On a mismatch the map's remembered image
    // folder is cleared too, so that the next lookup does not go back to the same wrong file.
    if (expected && expected->time != 0 && !FileIdEqual(*expected, GetIdentity())) {
        ShowMessageF("Tag fileid mismatch for: %s", path_.c_str());
        if (map)
            if (std::uint8_t* h = map->Header()) std::memset(h + kMhImageFolder, 0, 260);
        Refuse();
        return;
    }
}

TTagFile::~TTagFile() {
    Close();
}

bool TTagFile::OpenHandle(bool create) {
    const std::string system = SystemPath(path_.c_str());
    // A missing file is made empty, even for reading, as the container's opens do.
    int mode = readOnly_ && !create ? O_RDONLY : O_RDWR;
    // O_EXCL makes the open fail if somebody else created the file after the constructor's stat,
    // so another program's file is not taken for a new one.
    if (create) mode |= O_CREAT | O_EXCL;
    fd_ = ::open(system.c_str(), mode | O_CLOEXEC, 0644);
    // Creating needed write access, so a read-only caller gets the empty file opened again for
    // reading only.
    if (fd_ >= 0 && create && readOnly_) {
        ::close(fd_);
        fd_ = ::open(system.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd_ < 0) return false;
    // A writer holds the file alone against other writers; readers share it.
    if (!readOnly_ && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    ::posix_fadvise(fd_, 0, 0, readOnly_ ? POSIX_FADV_SEQUENTIAL : POSIX_FADV_RANDOM);
    return true;
}

// The first layout opened for writing: 204 bytes go in after its first 8,
// making room for the current header, which is written over them, and the
// file is read again. The work is done on a copy beside the file, which
// then replaces it, so that a failure leaves the file as it was.
bool TTagFile::ConvertFirstLayout(const std::uint8_t* old) {
    // The caller passes header_ itself as the source, so the old bytes must be saved in raw before
    // header_ is overwritten. They are also what a failed conversion puts back.
    std::uint8_t raw[28], header[kTagHeaderArea];
    std::memcpy(raw, old, sizeof raw);
    std::memcpy(header, raw, sizeof raw);
    ConvertFirstHeader(header);
    // The stored length counts from the start of the file and so grows with the header area: an
    // old length of 1000 becomes 1204.
    PutLeU64(header + 24, LeU64(header + 24) + kFirstLayoutGrowth);
    // NewIdentity works on header_ only, so the new header passes through it to get its key and
    // checksum and is then copied back for writing.
    std::memcpy(header_, header, sizeof header);
    NewIdentity();
    std::memcpy(header, header_, sizeof header);
    ::close(fd_);
    // The descriptor must go before the file is replaced, since it would stay tied to the old
    // contents. Closing it also gives up the writer's lock, which OpenHandle takes again below.
    fd_ = -1;
    const std::string copy = path_ + ".~" + std::to_string(::getpid());
    bool done = false;
    try {
        if (CopyFileArchive(path_.c_str(), copy.c_str()) != 0) throw Ex(kExCopyFile, path_.c_str());
        // Old bytes 8 to 27 move to 212 to 231 and the first tag moves from 28 to 232. The
        // 232-byte header written next covers the moved remains of the old one exactly.
        ShiftFileTail(copy.c_str(), 8, kFirstLayoutGrowth);
        if (!WriteFilePart(copy.c_str(), header, 0, sizeof header)) throw Ex(kExFileWrite, copy.c_str());
        if (MoveOrCopy(copy.c_str(), path_.c_str(), true) != 0) throw Ex(kExCantRenameFile, path_.c_str());
        done = true;
    } catch (...) {
        ReportException(path_.c_str());
        DeleteIfExists(copy.c_str());
    }
    if (!done) {
        // Read as it is, the first layout's header as it was.
        readOnly_ = true;
        std::memcpy(header_, raw, sizeof raw);
    }
    if (!OpenHandle(false)) {
        ReportErrorCode(0x3EB4006, ": %s", path_.c_str());
        return false;
    }
    return done;
}

void TTagFile::NewIdentity() {
    std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr));
    if (now > 1056207182u && now < 1066881601u) now -= 8035200;
    const std::uint32_t key = (TickCount() << 7) ^ (now >> 2);
    PutLeU32(header_ + 16, now);
    // The key masks tag lengths and scrambles data in layout 3, so changing it under existing
    // layout 3 tags would make them unreadable. It is called here only for new files and for
    // first-layout files, whose tags use no key.
    PutLeU32(header_ + 20, key);
    PutLeU32(header_ + 44, key ^ 1);
    PutLeU32(header_ + 112, 0);
    std::memset(header_ + 116, 0, kTagHeaderArea - 116);
    PutLeU32(scramble_, key);
    PutLeU32(scramble_ + 4, key ^ kTagScrambleConstant);
    StampHeader();
}

void TTagFile::StampHeader() {
    const std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr));
    PutLeU32(header_ + 12, now ^ (TickCount() << 5));
    // Computed last because the changing stamp at 12 is inside the checked range. Any header field
    // from byte 12 on that changes afterwards needs another stamp before the header is written.
    PutLeU32(header_ + 8, SealedCrc(header_ + 12, kTagHeaderArea - 12));
}

FileId TTagFile::GetIdentity() const {
    return {zeroTime_ ? 0 : LeU32(header_ + 16), LeU32(header_ + 20), 0};
}

// The lowest valid position leaves room for one tag header, 232 + 12 = 244 in a layout 3 file. A
// position equal to the length is allowed, as an empty tag at the end has its data there.
bool TTagFile::ValidPosition(std::uint64_t pos) const {
    return pos >= std::uint64_t{area_} + headerSize_ && pos <= FileLength() && pos <= fileSize_;
}

// Returns 0 for a sound header, -1 when it can't be read, with head untouched, and -2 when it is
// damaged, with head filled in all the same.
int TTagFile::ReadHead(std::uint64_t dataPos, TagHead* head) {
    std::uint8_t h[12];
    if (dataPos < headerSize_ || !PreadAll(fd_, h, headerSize_, dataPos - headerSize_)) return -1;
    std::uint32_t length = LeU32(h);
    int result = 0;
    if (checks_) {
        try {
            CrcFold16Verify(h, 6, LeU16(h + 6), kCrcStoreStart);
        } catch (...) {
            ReportException(path_.c_str());
            result = -2;
        }
        // Unmasked only after the 16-bit check, which covers the six bytes as they are stored.
        // WriteTagHead masks the length first and then computes the check, so the two orders must
        // stay matched.
        length ^= LeU32(header_ + 20);
        head->crc = LeU32(h + 8);
    } else {
        head->crc = 0;
    }
    head->length = length;
    head->type = h[4];
    head->sub = h[5];
    // A tag whose data runs past the end of the file is damaged.
    if (result == 0 && (dataPos + length > FileLength() || dataPos + length > fileSize_)) {
        try {
            throw Ex(kExDataCorrupted);
        } catch (...) {
            ReportException(path_.c_str());
        }
        result = -2;
    }
    return result;
}

int TTagFile::ReadTagHeader(std::uint64_t dataPos) {
    TagHead head{};
    const int result = ReadHead(dataPos, &head);
    if (result == -1) return -1;
    // A damaged header (-2) still replaces these fields. Callers must therefore leave current_
    // false unless the result is 0.
    tagLength_ = head.length;
    tagType_ = head.type;
    tagSub_ = head.sub;
    tagCrc_ = head.crc;
    return result;
}

int TTagFile::SeekTag(std::uint64_t position) {
    // The pending header of the previous tag is written first, because reading the new one
    // overwrites the fields it is made from.
    FlushTag();
    current_ = false;
    if (!IsOpen()) return -1;
    if (!ValidPosition(position)) {
        ReportErrorCode(0x3E1001E);
        return -1;
    }
    if (ReadTagHeader(position) != 0) return -1;
    dataPos_ = position;
    offset_ = 0;
    crcRunning_ = false;
    current_ = true;
    writeCrc_ = kCrcStoreStart, writeCrcAt_ = 0, writeCrcOk_ = true;
    return tagType_;
}

int TTagFile::NextTag() {
    if (!IsOpen()) return -1;
    FlushTag();
    // With no current tag the walk starts at the first one. Otherwise it steps over the data and
    // the next header: data at 244 with length 100 leads to 244 + 100 + 12 = 356.
    std::uint64_t pos = current_ ? dataPos_ + tagLength_ + headerSize_ : std::uint64_t{area_} + headerSize_;
    for (;;) {
        current_ = false;
        // The end is -2 and a bad header -1, so callers can tell them apart. No tag is current
        // after either, so another call starts again from the first tag.
        if (pos > FileLength() || pos > fileSize_) return -2;
        if (ReadTagHeader(pos) != 0) return -1;
        dataPos_ = pos;
        offset_ = 0;
        crcRunning_ = false;
        current_ = true;
        writeCrc_ = kCrcStoreStart, writeCrcAt_ = 0, writeCrcOk_ = true;
        if (tagType_ != kTagDeletedList && tagType_ != kTagDeleted) return tagType_;
        pos = dataPos_ + tagLength_ + headerSize_;
    }
}

int TTagFile::Read(void* buffer, std::uint32_t n) {
    if (!IsOpen() || !current_) {
        ReportErrorCode(0x3E1004C);
        return -1;
    }
    // The sum is made in 64 bits so that a large n cannot wrap around and pass. Reading past the
    // tag's data is refused as a whole, not shortened.
    if (offset_ < 0 || std::uint64_t{static_cast<std::uint32_t>(offset_)} + n > tagLength_) {
        ReportErrorCode(0x3E1005B);
        return -1;
    }
    auto* b = static_cast<std::uint8_t*>(buffer);
    if (n && !PreadAll(fd_, b, n, dataPos_ + static_cast<std::uint32_t>(offset_))) {
        ReportErrorCode(0x3E1000E);
        return -1;
    }
    // Only the first 24 bytes of a tag's data are scrambled, by their place in the tag and not in
    // the buffer. A read of 10 bytes at offset 20 unscrambles just its first 4.
    if (checks_)
        for (std::uint32_t i = 0; i < n && offset_ + i < 24; ++i) b[i] ^= scramble_[(offset_ + i) % 8];
    // The checksum runs over unscrambled data and starts only with a read at offset 0. Later reads
    // carry it on as long as nothing moves the offset between them.
    if (offset_ == 0) crc_ = kCrcStoreStart, crcRunning_ = true;
    if (crcRunning_) crc_ = CrcUpdate(b, n, crc_);
    offset_ += static_cast<std::int32_t>(n);
    // The check happens in the read that reaches the tag's end, so earlier partial reads return
    // unchecked data. A stored checksum of 0 means the tag has none.
    if (checks_ && crcRunning_ && static_cast<std::uint32_t>(offset_) == tagLength_ && tagCrc_ != 0) {
        // As 0 stands for "no checksum", a computed 0 counts as 1 here, just as FlushTag stores
        // it.
        const std::uint32_t got = crc_ ? crc_ : 1;
        crcRunning_ = false;
        if (got != tagCrc_) {
            try {
                throw Ex(kExDataCorrupted);
            } catch (...) {
                ReportException(path_.c_str());
            }
            return -1;
        }
    }
    return 0;
}

// The offset is not checked here. Read and Write refuse one that is negative or out of range when
// they use it.
void TTagFile::SetDataOffset(std::int32_t offset) {
    if (offset != offset_) {
        if (offset != 0)
            LogPrintf("TagSeek(%d) - old %d, TagStart = %s\n", offset, offset_, Int64Text(dataPos_, 0));
        // A read that does not run on from the start leaves the check to another read.
        crcRunning_ = false;
    }
    offset_ = offset;
}

void TTagFile::SavePosition(Position* out) const {
    *out = {dataPos_, offset_, current_};
}

// The tag's header is read again from the file, so changes flushed since the position was saved
// are seen. If that fails, no tag is current.
void TTagFile::RestorePosition(const Position& at) {
    FlushTag();
    current_ = false;
    if (at.current && ReadTagHeader(at.dataPos) == 0) {
        dataPos_ = at.dataPos;
        offset_ = at.offset;
        crcRunning_ = false;
        current_ = true;
        // The running checksum of earlier writes was not saved, so a later FlushTag has to read
        // the data back.
        writeCrcOk_ = false;
    }
}

void TTagFile::Refuse() {
    // A file that failed its checks is never written.
    readOnly_ = true;
    Close();
}

void TTagFile::Close() {
    // Finish needs the descriptor still open. A second Close does nothing, since fd_ is -1 by
    // then, so the destructor may follow an explicit call.
    if (fd_ >= 0 && !readOnly_) Finish();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    current_ = false;
}

// ---- Writing ----

bool TTagFile::WriteAt(const void* data, std::size_t n, std::uint64_t at) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w =
            ::pwrite(fd_, static_cast<const char*>(data) + done, n - done, static_cast<off_t>(at + done));
        if (w <= 0) {
            ReportErrorCode(0x3E1000F);
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    // This size only grows here, since a write inside the file leaves it alone. LoadDeletedList
    // lowers it when it cuts the file.
    fileSize_ = std::max(fileSize_, at + n);
    return true;
}

// A tag's data as it was written, unscrambled.
bool TTagFile::ReadPlain(std::uint64_t dataPos, std::uint32_t length, std::uint8_t* out) {
    // Works on a position of its own and leaves the current tag's offset and read checksum alone,
    // so it can be used in the middle of other work.
    if (!PreadAll(fd_, out, length, dataPos)) return false;
    if (checks_)
        for (std::uint32_t i = 0; i < length && i < 24; ++i) out[i] ^= scramble_[i % 8];
    return true;
}

int TTagFile::WriteTagHead(std::uint64_t dataPos, const TagHead& head) {
    std::uint8_t h[12] = {};
    if (checks_) {
        PutLeU32(h, head.length ^ LeU32(header_ + 20));
        h[4] = head.type, h[5] = head.sub;
        PutLeU16(h + 6, CrcFold16(h, 6, kCrcStoreStart));
        PutLeU32(h + 8, head.crc);
    } else {
        PutLeU32(h, head.length);
        h[4] = head.type, h[5] = head.sub;
    }
    if (!WriteAt(h, headerSize_, dataPos - headerSize_)) return -1;
    // Each open session that writes a tag header counts once.
    if (!writeCounted_) {
        // The count sits in the file header, so marking the header dirty also makes sure that
        // Finish does not return early once a tag has been written.
        PutLeU32(header_ + 112, LeU32(header_ + 112) + 1);
        writeCounted_ = true;
        headerDirty_ = true;
    }
    return 0;
}

int TTagFile::FlushTag() {
    // Write and DeleteTag only mark the tag dirty. Its header, with length, type and checksum, is
    // brought up to date here, so every move to another tag passes through this method.
    if (!tagDirty_ || !current_ || fd_ < 0) return 0;
    tagDirty_ = false;
    std::uint32_t crc = 0;
    if (checks_ && tagType_ != kTagDeleted && tagLength_ > 0) {
        // The running checksum serves only if it covers the whole tag. Rewriting the first 10
        // bytes of a 100-byte tag leaves it at 10, and the data is read back instead.
        if (writeCrcOk_ && writeCrcAt_ == tagLength_) {
            crc = writeCrc_;
        } else {
            // Writes that did not run from the start to the end: the data is read back.
            std::vector<std::uint8_t> plain(tagLength_);
            if (!ReadPlain(dataPos_, tagLength_, plain.data())) {
                ReportErrorCode(0x3E1000E);
                return -1;
            }
            crc = CrcUpdate(plain.data(), plain.size(), kCrcStoreStart);
        }
        if (crc == 0) crc = 1;
    }
    tagCrc_ = crc;
    return WriteTagHead(dataPos_, {tagLength_, crc, tagType_, tagSub_});
}

int TTagFile::NewTag(std::uint8_t type, std::uint8_t sub) {
    if (!IsOpen() || readOnly_) {
        ReportErrorCode(0x3E1004C);
        return -1;
    }
    if (FlushTag() != 0) return -1;
    // The deleted-tag list's own tag is taken off the end before anything goes after it.
    if (!deletedLoaded_ && LoadDeletedList() != 0) return -1;
    // Taken after the list is loaded, since that may shorten the file. With a length of 1000 the
    // tag header goes to 1000 and its data starts at 1012, which is also the new length.
    const std::uint64_t pos = FileLength() + headerSize_;
    current_ = true;
    dataPos_ = pos;
    tagLength_ = 0, tagType_ = type, tagSub_ = sub, tagCrc_ = 0;
    offset_ = 0;
    crcRunning_ = false;
    writeCrc_ = kCrcStoreStart, writeCrcAt_ = 0, writeCrcOk_ = true;
    PutLeU64(header_ + 24, pos);
    headerDirty_ = true;
    tagDirty_ = true;
    // The empty tag's header is written at once, so a walk over the tags already finds it before
    // any data follows.
    return FlushTag() == 0 ? type : -1;
}

int TTagFile::Write(const void* buffer, std::uint32_t n) {
    if (!IsOpen() || readOnly_ || !current_) {
        ReportErrorCode(0x3E1004C);
        return -1;
    }
    const std::uint64_t end = std::uint64_t{static_cast<std::uint32_t>(offset_)} + n;
    // Only the last tag can grow, as another tag's header follows directly on the data of any
    // other. Those can be overwritten within their length.
    const bool last = dataPos_ + tagLength_ == FileLength();
    if (offset_ < 0 || end > 0x7FFFFFF0u || (end > tagLength_ && !last)) {
        ReportErrorCode(0x3E1005B);
        return -1;
    }
    if (n == 0) return 0;
    const auto* plain = static_cast<const std::uint8_t*>(buffer);
    // The scrambling is done on a copy, so the caller's buffer stays unchanged and the checksum
    // below can use the plain bytes.
    std::vector<std::uint8_t> stored(plain, plain + n);
    if (checks_)
        for (std::uint32_t i = 0; i < n && offset_ + i < 24; ++i) stored[i] ^= scramble_[(offset_ + i) % 8];
    if (!WriteAt(stored.data(), n, dataPos_ + static_cast<std::uint32_t>(offset_))) return -1;
    // Only writes that follow on from each other extend the checksum. One out of order turns it
    // off until the tag is selected again.
    if (writeCrcOk_ && static_cast<std::uint32_t>(offset_) == writeCrcAt_) {
        writeCrc_ = CrcUpdate(plain, n, writeCrc_);
        writeCrcAt_ += n;
    } else {
        writeCrcOk_ = false;
    }
    offset_ = static_cast<std::int32_t>(end);
    crcRunning_ = false;
    if (end > tagLength_) {
        tagLength_ = static_cast<std::uint32_t>(end);
        PutLeU64(header_ + 24, dataPos_ + end);
        headerDirty_ = true;
    }
    tagDirty_ = true;
    return 0;
}

int TTagFile::DeleteTag() {
    if (!IsOpen() || readOnly_ || !current_) {
        ReportErrorCode(0x3E1004C);
        return -1;
    }
    // The list must be loaded before the tag is marked. A walk made afterwards would find this tag
    // already deleted, and the push below would enter it twice.
    if (!deletedLoaded_ && LoadDeletedList() != 0) return -1;
    if (!current_) return 0;  // the list's own tag, taken off the end
    if (tagType_ == kTagDeleted) return 0;
    tagType_ = kTagDeleted;
    deleted_.push_back({dataPos_, tagLength_});
    tagDirty_ = true;
    return FlushTag();
}

// The deleted tags, from the list tag (which is taken off the end of the
// file when it is the last tag, and freed itself otherwise) or, when its
// position is unknown or its tag damaged, from a walk over every tag.
int TTagFile::LoadDeletedList() {
    // The walk below reads headers from the file, so a pending one must be there first.
    if (FlushTag() != 0) return -1;
    deletedLoaded_ = true;
    deleted_.clear();
    const std::uint64_t at = LeU64(header_ + 32);
    if (at == kPositionNone) return 0;
    // The list tag is about to be removed or freed, so its old position no longer holds. Finish
    // puts in the new one.
    PutLeU64(header_ + 32, kPositionUnknown);
    headerDirty_ = true;
    TagHead list{};
    if (at != kPositionUnknown && ValidPosition(at) && ReadHead(at, &list) == 0 &&
        list.type == kTagDeletedList && list.length % 12 == 0) {
        std::vector<std::uint8_t> entries(list.length);
        const bool read = ReadPlain(at, list.length, entries.data());
        const std::uint32_t crc = CrcUpdate(entries.data(), entries.size(), kCrcStoreStart);
        if (read && (!checks_ || list.crc == 0 || list.crc == (crc ? crc : 1))) {
            for (std::size_t i = 0; i + 12 <= entries.size(); i += 12) {
                const std::uint64_t pos = LeU64(entries.data() + i);
                const std::uint32_t length = LeU32(entries.data() + i + 8);
                TagHead head{};
                // Only what the tags themselves confirm is taken.
                if (pos != at && ValidPosition(pos) && ReadHead(pos, &head) == 0 &&
                    head.type == kTagDeleted && head.length == length)
                    deleted_.push_back({pos, length});
            }
            if (current_ && dataPos_ == at) current_ = false;
            // With list data at 964 and three 12-byte entries, the tags end at 1000. The file is
            // cut to 952, where the list's header began, and the stored length follows.
            if (at + list.length == FileLength() &&
                ::ftruncate(fd_, static_cast<off_t>(at - headerSize_)) == 0) {
                PutLeU64(header_ + 24, at - headerSize_);
                fileSize_ = at - headerSize_;
            } else {
                list.type = kTagDeleted, list.crc = 0;
                if (WriteTagHead(at, list) != 0) return -1;
                deleted_.push_back({at, list.length});
            }
            return 0;
        }
    }
    deleted_.clear();
    for (std::uint64_t pos = std::uint64_t{area_} + headerSize_; pos <= FileLength() && pos <= fileSize_;) {
        TagHead head{};
        // Without a sound header the next tag can't be found, so the walk stops and keeps the
        // deleted tags met so far.
        if (ReadHead(pos, &head) != 0) break;
        if (head.type == kTagDeletedList) {
            // A list no header names is free space.
            head.type = kTagDeleted, head.crc = 0;
            if (WriteTagHead(pos, head) != 0) return -1;
            if (current_ && dataPos_ == pos) tagType_ = kTagDeleted;
        }
        if (head.type == kTagDeleted) deleted_.push_back({pos, head.length});
        pos += std::uint64_t{head.length} + headerSize_;
    }
    return 0;
}

// The writing side of a close: adjacent deleted tags merged, the list
// written as the last tag (or "none"), the header stamped and written.
void TTagFile::Finish() {
    FlushTag();
    // A file with nothing changed and a known list is left without a new stamp. An unknown list is
    // worth a rewrite even when the caller changed nothing.
    if (!headerDirty_ && !deletedLoaded_ && LeU64(header_ + 32) != kPositionUnknown) return;
    if (!deletedLoaded_ && LoadDeletedList() != 0) return;
    // Merging compares each entry only with the one before it, so neighbours in the file must be
    // neighbours in the list.
    std::sort(deleted_.begin(), deleted_.end(),
              [](const TDelTagListEnt& a, const TDelTagListEnt& b) { return a.position < b.position; });
    std::vector<TDelTagListEnt> merged;
    for (const TDelTagListEnt& e : deleted_) {
        if (!merged.empty()) {
            TDelTagListEnt& last = merged.back();
            // The second tag's header becomes part of the joined data. Length 100 at 244 and
            // length 50 at 356 touch, as 244 + 100 + 12 = 356, and give one tag of 100 + 12 + 50 =
            // 162.
            const std::uint64_t joined = std::uint64_t{last.length} + headerSize_ + e.length;
            if (last.position + last.length + headerSize_ == e.position && joined < kMergeLimit) {
                last.length = static_cast<std::uint32_t>(joined);
                continue;
            }
        }
        merged.push_back(e);
    }
    std::uint32_t largest = 0;
    for (const TDelTagListEnt& e : merged) {
        largest = std::max(largest, e.length);
        // Only a tag whose length changed by merging gets a new header. The others already carry
        // the right one in the file.
        bool grew = true;
        for (const TDelTagListEnt& d : deleted_)
            if (d.position == e.position) grew = d.length != e.length;
        if (grew && WriteTagHead(e.position, {e.length, 0, kTagDeleted, 0}) != 0) return;
    }
    deleted_ = merged;
    PutLeU32(header_ + 40, largest);
    if (deleted_.empty()) {
        PutLeU64(header_ + 32, kPositionNone);
    } else {
        std::vector<std::uint8_t> entries(deleted_.size() * 12);
        for (std::size_t i = 0; i < deleted_.size(); ++i) {
            PutLeU64(entries.data() + i * 12, deleted_[i].position);
            PutLeU32(entries.data() + i * 12 + 8, deleted_[i].length);
        }
        // The list goes in as an ordinary tag at the end. NewTag does not load the list again, as
        // deletedLoaded_ is set by now. If a step fails, the file header is not written.
        if (NewTag(kTagDeletedList, 0) < 0 ||
            Write(entries.data(), static_cast<std::uint32_t>(entries.size())) != 0 || FlushTag() != 0)
            return;
        PutLeU64(header_ + 32, dataPos_);
    }
    current_ = false;
    // Every header field is final by now, so the checksum fits what is written. The header goes
    // last, after the tags and the list that its length and list position refer to.
    StampHeader();
    if (WriteAt(header_, kTagHeaderArea, 0)) headerDirty_ = false;
}

}  // namespace photo
