#pragma once
// Tagged files: a 232-byte header and a chain of tags, each a small tag
// header before its data. The handler reads image files (kind "IM") and the
// tile file beside a map (kind "MT"); a file opened without the read-only
// flag is written too: tags appended, freed into the deleted-tag list, and
// a file of the first layout brought to the current header on disk.
#include <cstdint>
#include <string>
#include <vector>

#include "handlers/photo/ph_util.h"

namespace photo {

class TMap;

inline constexpr std::uint16_t kTagMagic = 0x5450;         // "PT"
inline constexpr std::uint16_t kTagOldMagic = 0x4654;      // "TF"
inline constexpr std::uint16_t kTagKindImage = 0x4D49;     // "IM"
inline constexpr std::uint16_t kTagKindMapTiles = 0x544D;  // "MT"
inline constexpr std::uint16_t kTagKindAny = 0x2020;
inline constexpr std::size_t kTagHeaderArea = 232;
// Tag types of the container's own.
inline constexpr std::uint8_t kTagDeletedList = 254, kTagDeleted = 255;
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
    // Closes the file; a writable one first gets its last tag header, its
    // merged deleted tags, its deleted-tag list and its header written. The
    // header stays readable.
    void Close();

    // ---- Writing (a file opened without the read-only flag) ----
    // A new tag at the end of the file, without data, becomes current; its
    // type, or -1 (reported).
    int NewTag(std::uint8_t type, std::uint8_t sub);
    // Writes n bytes of the current tag's data at the current offset and
    // advances it; past the tag's end only for the last tag. 0 or -1.
    int Write(const void* buffer, std::uint32_t n);
    // Frees the current tag into the deleted-tag list. 0 or -1.
    int DeleteTag();
    bool ReadOnly() const { return readOnly_; }

    // One deleted tag: the position of its data and its length.
    struct TDelTagListEnt {
        std::uint64_t position;
        std::uint32_t length;
    };
    // The deleted tags, once the list is loaded (before the first append or
    // deletion, and at the close of a writable file).
    const std::vector<TDelTagListEnt>& DeletedTags() const { return deleted_; }
    std::uint64_t DeletedListPosition() const { return LeU64(header_ + 32); }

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
    struct TagHead {
        std::uint32_t length, crc;
        std::uint8_t type, sub;
    };
    int ReadTagHeader(std::uint64_t dataPos);
    // Reads and checks the tag header before a data position: 0, -1 when it
    // cannot be read, -2 when it fails its check or its data runs past the end.
    int ReadHead(std::uint64_t dataPos, TagHead* head);
    bool ValidPosition(std::uint64_t pos) const;
    void NewIdentity();
    void StampHeader();
    bool WriteAt(const void* data, std::size_t n, std::uint64_t at);
    bool ReadPlain(std::uint64_t dataPos, std::uint32_t length, std::uint8_t* out);
    int WriteTagHead(std::uint64_t dataPos, const TagHead& head);
    int FlushTag();
    int LoadDeletedList();
    void Finish();
    bool ConvertFirstLayout(const std::uint8_t* old);
    bool OpenHandle(bool create);
    void Refuse();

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
    // Writing: what is still to be written, the data CRC of writes that ran
    // on from the tag's start, the deleted tags.
    bool headerDirty_ = false, tagDirty_ = false, writeCounted_ = false, deletedLoaded_ = false;
    std::uint32_t writeCrc_ = 0, writeCrcAt_ = 0;
    bool writeCrcOk_ = false;
    std::vector<TDelTagListEnt> deleted_;
};

// The tile file beside a map (side-file role 4): the stroke data of strokes
// stored outside the container.
class TMapTileTagFile : public TTagFile {
  public:
    using TTagFile::TTagFile;
};

}  // namespace photo
