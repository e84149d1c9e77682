#pragma once
// Tagged files: a 232-byte header and a chain of tags, each a small tag
// header before its data. The handler opens them read-only: image files
// (kind "IM") and the tile file beside a map (kind "MT").
#include <cstdint>
#include <string>

#include "handlers/photo/ph_util.h"

namespace photo {

class TMap;

inline constexpr std::uint16_t kTagMagic = 0x5450;         // "PT"
inline constexpr std::uint16_t kTagOldMagic = 0x4654;      // "TF"
inline constexpr std::uint16_t kTagKindImage = 0x4D49;     // "IM"
inline constexpr std::uint16_t kTagKindMapTiles = 0x544D;  // "MT"
inline constexpr std::uint16_t kTagKindAny = 0x2020;
inline constexpr std::size_t kTagHeaderArea = 232;
// The fixed constant of the second half of the scramble key.
inline constexpr std::uint32_t kTagScrambleConstant = 0x2F6B4A1D;

// Open flags.
inline constexpr int kTagMustNotExist = 1, kTagMustExist = 2, kTagReadOnly = 4, kTagKindVersionExact = 8;

class TTagFile {
  public:
    TTagFile(const char* path, int flags, TMap* map, const FileId* expected, std::uint16_t kind,
             std::uint8_t kindVersion);
    virtual ~TTagFile();
    TTagFile(const TTagFile&) = delete;
    TTagFile& operator=(const TTagFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    FileId GetIdentity() const;
    int SeekTag(std::uint64_t position);
    int NextTag();
    int Read(void* buffer, std::uint32_t n);
    void SetDataOffset(std::int32_t offset);
    struct Position {
        std::uint64_t dataPos;
        std::int32_t offset;
        bool current;
    };
    void SavePosition(Position* out) const;
    void RestorePosition(const Position& at);
    void Close();

    bool HasCurrentTag() const { return current_; }
    std::uint32_t TagLength() const { return tagLength_; }
    std::uint8_t TagType() const { return tagType_; }
    std::uint8_t TagSub() const { return tagSub_; }
    std::uint64_t TagPosition() const { return dataPos_; }
    std::uint8_t KindVersion() const { return header_[5]; }
    std::uint32_t ProductCode() const { return LeU32(header_ + 44); }
    std::uint32_t WriteCount() const { return LeU32(header_ + 112); }
    std::uint64_t FileLength() const { return LeU64(header_ + 24); }
    const char* Path() const { return path_.c_str(); }
    const std::uint8_t* Header() const { return header_; }

  private:
    int ReadTagHeader(std::uint64_t dataPos);
    bool ValidPosition(std::uint64_t pos) const;
    void NewIdentity();
    void StampHeader();

    int fd_ = -1;
    std::uint8_t header_[kTagHeaderArea] = {};
    bool current_ = false;
    std::uint64_t dataPos_ = 0;
    std::uint32_t tagLength_ = 0;
    std::uint8_t tagType_ = 0, tagSub_ = 0;
    std::uint32_t tagCrc_ = 0;
    std::int32_t offset_ = 0;
    bool existed_ = false, readOnly_ = true;
    std::uint8_t layout_ = 3;
    std::uint32_t headerSize_ = 12;  // H
    std::uint8_t scramble_[8] = {};
    std::string path_;
    std::uint32_t area_ = kTagHeaderArea;  // A
    bool checks_ = true;
    std::uint64_t fileSize_ = 0;
    std::uint32_t crc_ = 0;
    bool crcRunning_ = false;
    bool zeroTime_ = false;
};

// The tile file beside a map (side-file role 4): the stroke data of strokes
// stored outside the container.
class TMapTileTagFile : public TTagFile {
  public:
    using TTagFile::TTagFile;
};

}  // namespace photo
