// Tagged files, read-only: their header, identity, tags and data.
#include "handlers/photo/ph_tagfile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_map.h"

namespace photo {

namespace {

constexpr std::uint64_t kPositionNone = ~std::uint64_t{0};
constexpr std::uint64_t kPositionUnknown = ~std::uint64_t{0} - 1;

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

}  // namespace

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
    if (!existed_) {
        if (kind == kTagKindImage)
            ShowMessageF(
                "Error: Can't find the image file: %s. Make sure the %s CD is in the drive or check the "
                "image directory setting in preferences.",
                path_.c_str(), "Skyloom MapHandler for Orvane");
        else
            ReportErrorCode(0x4004, "%s", path_.c_str());
        // The handler never writes: a missing file is never made.
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        // A pipe or a device could make a read wait for ever.
        ReportErrorCode(0x3EB4006, ": %s", path_.c_str());
        return;
    }
    if (::access(system.c_str(), W_OK) != 0) readOnly_ = true;
    fd_ = ::open(system.c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd_ < 0) {
        ReportErrorCode(0x3EB4006, ": %s", path_.c_str());
        return;
    }
    // The handler only reads.
    readOnly_ = true;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    fileSize_ = static_cast<std::uint64_t>(st.st_size);
    const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize_, kTagHeaderArea));
    if (have < 12 || !PreadAll(fd_, header_, have, 0)) {
        ReportErrorCode(0x3EB0014);
        Close();
        return;
    }
    layout_ = header_[4];
    if (LeU16(header_) == kTagOldMagic) {
        if (layout_ != 1) {
            ReportErrorCode(0x3EB0014);
            Close();
            return;
        }
        // The first layout: brought to layout 2 in memory, its header area kept.
        const std::uint32_t largest = LeU32(header_ + 16);
        const std::int64_t length = LeI32(header_ + 8);
        std::memset(header_ + 8, 0, kTagHeaderArea - 8);
        PutLeU32(header_ + 40, largest);
        PutLeU64(header_ + 32, kPositionUnknown);
        PutLeU64(header_ + 24, static_cast<std::uint64_t>(length));
        header_[4] = layout_ = 2;
        PutLeU16(header_ + 6, 0);
        PutLeU16(header_, kTagMagic);
        NewIdentity();
        area_ = 28;
        // Its creation time counts as 0 in the identity of a read-only open.
        zeroTime_ = true;
    } else if (have < kTagHeaderArea) {
        ReportErrorCode(0x3EB0039);
        Close();
        return;
    }
    if (layout_ < 3) checks_ = false, headerSize_ = 6;
    if (SealedCrc(header_ + 12, kTagHeaderArea - 12) != LeU32(header_ + 8)) {
        ReportErrorCode(0x3EB0039);
        Close();
        return;
    }
    if (LeU16(header_) != kTagMagic || (kind != kTagKindAny && LeU16(header_ + 2) != kind) ||
        ((flags & kTagKindVersionExact) && header_[5] != kindVersion)) {
        ReportErrorCode(0x3EB0014);
        Close();
        return;
    }
    if (layout_ > 3) {
        ReportErrorCode(0x3EB0041);
        Close();
        return;
    }
    const std::uint32_t key = LeU32(header_ + 20);
    PutLeU32(scramble_, key);
    PutLeU32(scramble_ + 4, key ^ kTagScrambleConstant);
    const std::uint64_t deleted = LeU64(header_ + 32);
    if (deleted >= FileLength() && deleted != kPositionNone && deleted != kPositionUnknown)
        PutLeU64(header_ + 32, kPositionUnknown);
    if (expected && expected->time != 0 && !FileIdEqual(*expected, GetIdentity())) {
        ShowMessageF("Tag fileid mismatch for: %s", path_.c_str());
        if (map)
            if (std::uint8_t* h = map->Header()) std::memset(h + kMhImageFolder, 0, 260);
        Close();
        return;
    }
}

TTagFile::~TTagFile() {
    Close();
}

void TTagFile::NewIdentity() {
    std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr));
    if (now > 1056207182u && now < 1066881601u) now -= 8035200;
    const std::uint32_t key = (TickCount() << 7) ^ (now >> 2);
    PutLeU32(header_ + 16, now);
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
    PutLeU32(header_ + 8, SealedCrc(header_ + 12, kTagHeaderArea - 12));
}

FileId TTagFile::GetIdentity() const {
    return {zeroTime_ ? 0 : LeU32(header_ + 16), LeU32(header_ + 20), 0};
}

bool TTagFile::ValidPosition(std::uint64_t pos) const {
    return pos >= std::uint64_t{area_} + headerSize_ && pos <= FileLength() && pos <= fileSize_;
}

int TTagFile::ReadTagHeader(std::uint64_t dataPos) {
    std::uint8_t h[12];
    if (!PreadAll(fd_, h, headerSize_, dataPos - headerSize_)) return -1;
    std::uint32_t length = LeU32(h);
    int result = 0;
    if (checks_) {
        try {
            CrcFold16Verify(h, 6, LeU16(h + 6), kCrcStoreStart);
        } catch (...) {
            ReportException(path_.c_str());
            result = -2;
        }
        length ^= LeU32(header_ + 20);
        tagCrc_ = LeU32(h + 8);
    } else {
        tagCrc_ = 0;
    }
    tagLength_ = length;
    tagType_ = h[4];
    tagSub_ = h[5];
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

int TTagFile::SeekTag(std::uint64_t position) {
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
    return tagType_;
}

int TTagFile::NextTag() {
    if (!IsOpen()) return -1;
    std::uint64_t pos = current_ ? dataPos_ + tagLength_ + headerSize_ : std::uint64_t{area_} + headerSize_;
    for (;;) {
        current_ = false;
        if (pos > FileLength() || pos > fileSize_) return -2;
        if (ReadTagHeader(pos) != 0) return -1;
        dataPos_ = pos;
        offset_ = 0;
        crcRunning_ = false;
        current_ = true;
        if (tagType_ != 254 && tagType_ != 255) return tagType_;
        pos = dataPos_ + tagLength_ + headerSize_;
    }
}

int TTagFile::Read(void* buffer, std::uint32_t n) {
    if (!IsOpen() || !current_) {
        ReportErrorCode(0x3E1004C);
        return -1;
    }
    if (offset_ < 0 || std::uint64_t{static_cast<std::uint32_t>(offset_)} + n > tagLength_) {
        ReportErrorCode(0x3E1005B);
        return -1;
    }
    auto* b = static_cast<std::uint8_t*>(buffer);
    if (n && !PreadAll(fd_, b, n, dataPos_ + static_cast<std::uint32_t>(offset_))) {
        ReportErrorCode(0x3E1000E);
        return -1;
    }
    if (checks_)
        for (std::uint32_t i = 0; i < n && offset_ + i < 24; ++i) b[i] ^= scramble_[(offset_ + i) % 8];
    if (offset_ == 0) crc_ = kCrcStoreStart, crcRunning_ = true;
    if (crcRunning_) crc_ = CrcUpdate(b, n, crc_);
    offset_ += static_cast<std::int32_t>(n);
    if (checks_ && crcRunning_ && static_cast<std::uint32_t>(offset_) == tagLength_ && tagCrc_ != 0) {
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

void TTagFile::RestorePosition(const Position& at) {
    current_ = false;
    if (at.current && ReadTagHeader(at.dataPos) == 0) {
        dataPos_ = at.dataPos;
        offset_ = at.offset;
        crcRunning_ = false;
        current_ = true;
    }
}

void TTagFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    current_ = false;
}

}  // namespace photo
