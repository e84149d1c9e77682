#pragma once
// The aerial-photo handler's small utilities: little-endian fields, bounded
// texts, delimited fields, byte-order layouts, file identities, stored record
// headers, storage rectangles and the circular list.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace photo {

// ---- Little-endian fields of records read from files ----
inline std::uint16_t LeU16(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}
inline std::int16_t LeI16(const void* p) {
    return static_cast<std::int16_t>(LeU16(p));
}
inline std::uint32_t LeU32(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}
inline std::int32_t LeI32(const void* p) {
    return static_cast<std::int32_t>(LeU32(p));
}
inline std::uint64_t LeU64(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return std::uint64_t{LeU32(b)} | std::uint64_t{LeU32(b + 4)} << 32;
}
inline double LeF64(const void* p) {
    const std::uint64_t v = LeU64(p);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}
inline float LeF32(const void* p) {
    const std::uint32_t v = LeU32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
inline void PutLeU16(void* p, std::uint16_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    b[0] = static_cast<std::uint8_t>(v), b[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLeU32(void* p, std::uint32_t v) {
    auto* b = static_cast<std::uint8_t*>(p);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutLeU64(void* p, std::uint64_t v) {
    PutLeU32(p, static_cast<std::uint32_t>(v));
    PutLeU32(static_cast<std::uint8_t*>(p) + 4, static_cast<std::uint32_t>(v >> 32));
}
inline void PutLeF64(void* p, double d) {
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    PutLeU64(p, v);
}
inline void PutLeF32(void* p, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    PutLeU32(p, v);
}

// A double as an integer within [lo, hi]; NaN gives lo. Values read from a
// file may be anything: a plain cast of one out of range is undefined.
inline std::int64_t ClampToInt(double v, std::int64_t lo, std::int64_t hi) {
    if (!(v >= static_cast<double>(lo))) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<std::int64_t>(v);
}

// A zero-terminated text of at most n bytes of a record (the rest ignored).
std::string FieldText(const void* p, std::size_t n);

// ---- Bounded texts ----
// Copies at most n - 1 characters and always terminates (n at least 1).
void CopyBounded(char* target, const char* source, std::size_t n);
// Copies and terminates; raises "Attempt to overflow character buffer" when
// the text and its terminator do not fit before `end`. The terminator's position.
char* AppendBounded(char* at, const char* source, const char* end);
// Pads the text with spaces in front up to the width (at most size - 1).
void RightAlign(char* buffer, std::size_t size, int width);
// Decimal text right-aligned to the width, in a module-wide buffer.
const char* Int64Text(std::uint64_t value, int width);
const char* Int64TextIn(std::uint64_t value, int width, char* buffer, std::size_t size);
// Field `number` (from 0) of a delimited line (Algorithms of the Part).
inline constexpr int kFieldSkipWhite = 1;  // before a field: white space, not only CR and LF
inline constexpr int kFieldTrimWhite = 2;  // after an unquoted field
int GetField(const char* line, int number, char* buffer, std::size_t size, char separator, int flags);

// ---- Byte order ----
// Runs a byte-order layout over `count` records; the next record starts at
// `stride`, or where the layout ended when stride is 0. False when a layout
// fails ("Invalid Byte Order Layout").
bool ApplyLayout(void* records, const std::uint8_t* layout, std::size_t count, std::size_t stride);

// ---- File identities ----
struct FileId {
    std::uint32_t time;    // seconds since 1970, never 0 once stamped
    std::uint32_t tick;    // milliseconds of the system at creation
    std::uint32_t serial;  // of the volume of the system's root
};
FileId ReadFileId(const void* p);
void PutFileId(void* p, const FileId& id);
bool FileIdEqual(const FileId& a, const FileId& b);
// The system's millisecond count.
std::uint32_t TickCount();

// ---- Stored record arrays ----
inline constexpr std::size_t kStorableHdrSize = 20;
// 0: the records are in the machine's order; 1: converted to it (checksum
// then 0). Raises on a wrong tag, a bad checksum, flags or a newer version.
// `size` bounds the header and the checked length.
int CheckStorable(std::uint8_t* header, std::size_t size, const char* typeTag, int highestVersion,
                  const std::uint8_t* layout, std::size_t recordSize, std::size_t recordCount);

// ---- Storage rectangles ----
struct SRect {
    double xmin, ymin, xmax, ymax;
};
bool SRectIsEmpty(const SRect& r);
void SRectSetEmpty(SRect* r);
void SRectNormalize(SRect* r);
void SRectMinSize(SRect* r);
void SRectAddPoint(SRect* r, double x, double y);
void SRectAddRect(SRect* r, const SRect& add);

// ---- Circular doubly linked list ----
class TDblListEnt;
class TDblListHdr {
  public:
    virtual ~TDblListHdr();
    // The entry before which a new entry goes (null: at the end).
    virtual TDblListEnt* InsertBefore(TDblListEnt* entry);
    void Clear();
    int Count() const { return count_; }
    TDblListEnt* First() const { return first_; }

  private:
    friend class TDblListEnt;
    int count_ = 0;
    TDblListEnt* first_ = nullptr;
};

class TDblListEnt {
  public:
    TDblListEnt(TDblListHdr* header, TDblListEnt* before);
    virtual ~TDblListEnt();
    TDblListEnt* Next() const { return next_; }
    TDblListEnt* Prev() const { return prev_; }

  private:
    TDblListEnt* prev_ = nullptr;
    TDblListEnt* next_ = nullptr;
    TDblListHdr* header_ = nullptr;
};

}  // namespace photo
