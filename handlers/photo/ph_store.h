#pragma once
// The block container under every map document: numbered strands, each a
// growable array of fixed-size records (or of bytes) stored as a chain of
// chunks inside one file image. The whole file is read into memory at open
// and checked (every chain, position and length against the image); every
// later access is a pointer into the image. Changes (the upgrades of old
// stores at open) stay in memory: the image is never written back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace photo {

inline constexpr std::int32_t kStoreHeaderSize = 412;
inline constexpr std::int32_t kStrandHeaderSize = 18;
inline constexpr std::int32_t kChunkHeaderSize = 12;
inline constexpr std::int32_t CsBADID = -1;  // an empty strand
inline constexpr std::int32_t csDELID = -2;  // an available strand id
inline constexpr std::int32_t kNoFreeRec = 0x7FFFFFFF;

// Header offsets.
inline constexpr int kHdrStrndHdrPos = 380, kHdrNumStrndHdrs = 384, kHdrChnkHdrPos = 388,
                     kHdrNumChnkHdrs = 392, kHdrAvailStrndHdr = 396, kHdrAvailChnkHdr = 400,
                     kHdrAllocChnk = 404, kHdrLen = 408;

// Open flags.
inline constexpr int kStoreMustNotExist = 1, kStoreMustExist = 2, kStoreReadOnly = 4;

struct csStrndDef {
    std::int32_t alignment;   // 1, 2, 4 or 8
    std::uint16_t recSize;    // 0: a byte strand
    std::int32_t kind;        // 0..2
    std::int32_t markOffset;  // below 64
    std::int32_t markWidth;   // 0 one bit, 1, 2 or 4 bytes
    std::int32_t markValue;   // 0..3
};

class CStore {
  public:
    CStore();
    ~CStore();
    CStore(const CStore&) = delete;
    CStore& operator=(const CStore&) = delete;

    // 1 a new store, 0 an existing file opened, -1 failure (reported).
    int Open(const char* fileName, const char* fileType, const char* version, int flags);
    void Close();
    bool IsOpen() const { return !blocks_.empty(); }

    std::int32_t StrandLen(std::int32_t id);
    std::int32_t RecCount(std::int32_t id);
    std::int32_t UsedRecCount(std::int32_t id);
    // Whether the id names a strand (quietly).
    bool HasStrand(std::int32_t id) const;
    std::int32_t RecSize(std::int32_t id) const;
    std::uint8_t* ChunkRecs(std::int32_t id, std::int32_t n, std::int32_t* count);
    std::uint8_t* ChunkBytes(std::int32_t id, std::int32_t n, std::int32_t* bytes);
    std::int32_t ChunkLen(std::int32_t id, std::int32_t n);
    std::uint8_t* GetBytes(std::int32_t id, std::int32_t offset, std::int32_t count);
    std::uint8_t* GetBytesChecked(std::int32_t id, std::int32_t offset, std::int32_t count);
    std::uint8_t* GetRecs(std::int32_t id, std::int32_t first, std::int32_t count);
    std::uint8_t* PeekRecs(std::int32_t id, std::int32_t first, std::int32_t count);

    // Changing the image (in memory only).
    std::int32_t CreateStrand(std::int32_t id, std::int32_t alignment, std::int32_t recSize,
                              std::int32_t kind, std::int32_t markOffset, std::int32_t markWidth,
                              std::int32_t markValue);
    std::int32_t DefineStrand(std::int32_t id, const csStrndDef& def);
    std::int32_t CloneStrandDef(std::int32_t id, std::int32_t newId);
    using RecConverter = void (*)(const std::uint8_t* oldRec, std::uint8_t* newRec, void* context);
    int ConvertStrand(std::int32_t id, const csStrndDef& def, RecConverter convert, void* context);
    int DeleteStrand(std::int32_t id);
    std::int32_t MoveStrand(std::int32_t id, std::int32_t newId);
    // flags 1: give back the unused allocation; 2: zero new bytes.
    int SetStrandLen(std::int32_t id, std::int32_t bytes, int flags);
    int SetRecCount(std::int32_t id, std::int32_t records, int flags);
    void TrimStrand(std::int32_t id);
    void TrimAll();
    std::uint8_t* PutBytes(std::int32_t id, std::int32_t offset, std::int32_t count);
    std::uint8_t* PutRecs(std::int32_t id, std::int32_t first, std::int32_t count);
    std::uint8_t* AllocRec(std::int32_t id, std::int32_t* index);

    // The state.
    bool Modified = false;
    bool ReadOnly = false;
    bool Converted = false;
    bool Upgraded = false;
    const char* FileName() const { return fileName_; }
    // Bytes of the image in memory (its capacity).
    std::int64_t ImageSize() const { return capacity_; }
    // Header fields (positions, counts and chains).
    std::int32_t HeaderI32(int offset) const;
    std::uint8_t* HeaderBytes() const;
    // The chunk table's fields of chunk `id` (tests and checks).
    bool ChunkHeader(std::int32_t id, std::int32_t* next, std::int32_t* pos, std::int32_t* len) const;
    // A strand header's fields.
    struct StrandFields {
        std::int32_t firstChnk, lastChnkAllocLen, firstFreeRec;
        std::uint16_t recSize, growRecs;
        int alignCode, kind, markWidthCode, markValue, markOffset;
        bool byteStrand;
    };
    bool Strand(std::int32_t id, StrandFields* out) const;

  private:
    struct TMultiAlloc {
        std::int64_t base, size;
        std::uint8_t* memory;
    };

    std::uint8_t* Bytes(std::int32_t id, std::int32_t offset, std::int32_t count, bool* reported,
                        std::uint32_t location);
    std::uint8_t* PtrAt(std::int64_t pos) const;
    // The address of [pos, pos + len) when it lies inside one memory block.
    std::uint8_t* Range(std::int64_t pos, std::int64_t len) const;
    bool SameBlock(std::int64_t pos, std::int64_t end) const;
    bool AddBlock(std::int64_t base, std::int64_t size);
    int ReadAt(std::int64_t pos, void* buffer, std::int64_t length);
    void SetHeaderI32(int offset, std::int32_t value);
    std::uint8_t* StrandPtr(std::int32_t id) const;
    std::uint8_t* ChunkPtr(std::int32_t id) const;
    bool ValidStrand(std::int32_t id, std::uint32_t location);
    bool NotOpen(std::uint32_t location);
    bool IsRecFree(const std::uint8_t* strand, const std::uint8_t* rec) const;
    int CheckImage();
    std::int32_t InitialAllocLen(const std::uint8_t* strand) const;

    // Allocation.
    std::int64_t AllocSpace(std::int64_t length, std::int32_t alignment, std::int64_t wish);
    int FreeSpace(std::int64_t pos, std::int64_t length);
    int FreeChunk(std::int32_t id);
    std::int32_t NewChnkHdr();
    void ReleaseChnkHdr(std::int32_t id);
    int UnlinkFreeChunk(std::int32_t id);
    int UnlinkAvailStrnd(std::int32_t id);
    int ReleaseStrand(std::int32_t id);
    int FreeChunkChain(std::int32_t first, std::int32_t lastAllocLen);
    void MergeFreeAt(std::int32_t id);

    std::vector<TMultiAlloc> blocks_;
    std::vector<std::unique_ptr<std::uint8_t[]>> memory_;
    std::int64_t capacity_ = 0;
    int fd_ = -1;
    char fileName_[256] = {};
    bool deferring_ = false;
    std::int64_t deferredPos_ = -1, deferredLen_ = 0;
};

}  // namespace photo
