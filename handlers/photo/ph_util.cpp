// Text utilities, byte order, file identities, stored records, rectangles and lists.
#include "handlers/photo/ph_util.h"

#include <cctype>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "handlers/photo/ph_error.h"
#include "handlers/photo/ph_files.h"

namespace photo {

// Reads a fixed-width field that need not be terminated: the copy stops at the first zero byte or
// after n bytes, so a full four-byte field "ABCD" yields all four characters.
std::string FieldText(const void* p, std::size_t n) {
    const char* c = static_cast<const char*>(p);
    std::size_t len = 0;
    while (len < n && c[len]) ++len;
    return std::string(c, len);
}

// Cuts the text to n - 1 characters and terminates it: with n = 4, "abcdef" becomes "abc". A null
// source gives an empty string.
void CopyBounded(char* target, const char* source, std::size_t n) {
    if (!target || n == 0) return;
    std::size_t i = 0;
    for (; source && source[i] && i + 1 < n; ++i) target[i] = source[i];
    target[i] = 0;
}

// The returned pointer is the new terminator, so calls can be chained. The end pointer is one past
// the buffer, and the room is checked before a byte is written.
char* AppendBounded(char* at, const char* source, const char* end) {
    const std::size_t n = source ? std::strlen(source) : 0;
    if (at + n + 1 > end) throw Ex(kExCharBufferOverflow);
    if (n) std::memcpy(at, source, n);
    at[n] = 0;
    return at + n;
}

void RightAlign(char* buffer, std::size_t size, int width) {
    if (width <= 0 || size == 0) return;
    if (static_cast<std::size_t>(width) > size - 1) width = static_cast<int>(size - 1);
    const std::size_t len = std::strlen(buffer);
    if (len >= static_cast<std::size_t>(width)) return;
    const std::size_t pad = width - len;
    // The ranges may overlap, hence memmove; len + 1 carries the terminator along. For "42" and
    // width 5 the text moves by 3 and three blanks fill the front.
    std::memmove(buffer + pad, buffer, len + 1);
    std::memset(buffer, ' ', pad);
}

const char* Int64TextIn(std::uint64_t value, int width, char* buffer, std::size_t size) {
    // The largest 64-bit value has 20 digits, so 21 bytes are needed with the terminator.
    if (size <= 20) {
        CopyBounded(buffer, "buf too small", size);
        return buffer;
    }
    std::snprintf(buffer, size, "%llu", static_cast<unsigned long long>(value));
    RightAlign(buffer, size, width);
    return buffer;
}

// The result lies in one static buffer that the next call overwrites; use or copy it before
// calling again.
const char* Int64Text(std::uint64_t value, int width) {
    static char text[24];
    return Int64TextIn(value, width, text, sizeof text);
}

// Fields count from 0. Returns the length copied, 0 for an empty field or when the text has run
// out, and -2 when the separators end before the wanted field. For "a,b,c", number 1 gives "b" and
// number 3 gives -2.
int GetField(const char* line, int number, char* buffer, std::size_t size, char separator, int flags) {
    if (size) buffer[0] = 0;
    const char* p = line ? line : "";
    auto skippable = [&](char c) {
        return (flags & kFieldSkipWhite) ? std::isspace(static_cast<unsigned char>(c)) != 0
                                         : c == '\r' || c == '\n';
    };
    for (int field = 0;; ++field) {
        while (*p && skippable(*p)) ++p;
        if (!*p) return 0;
        const char* start;
        std::size_t len;
        // Separators inside quotes do not split: in "x,y",z field 0 is x,y and field 1 is z.
        // Whatever stands between the closing quote and the next separator is ignored.
        if (*p == '"') {
            const char* close = std::strchr(p + 1, '"');
            if (!close) throw Ex(kExParsingError, line);
            start = p + 1;
            len = static_cast<std::size_t>(close - start);
            if (field < number) {
                const char* sep = std::strchr(close + 1, separator);
                if (!sep) return -2;
                p = sep + 1;
                continue;
            }
        } else {
            const char* sep = std::strchr(p, separator);
            if (field < number) {
                if (!sep) return -2;
                p = sep + 1;
                continue;
            }
            start = p;
            len = sep ? static_cast<std::size_t>(sep - p) : std::strlen(p);
            auto trimmable = [&](char c) {
                return (flags & kFieldTrimWhite) ? std::isspace(static_cast<unsigned char>(c)) != 0
                                                 : c == '\r' || c == '\n';
            };
            while (len > 0 && trimmable(start[len - 1])) --len;
        }
        // An overlong field throws instead of being cut; len must stay below size to leave room
        // for the terminator.
        if (len >= size) throw Ex(kExMemBufferOverflow, line);
        std::memcpy(buffer, start, len);
        buffer[len] = 0;
        return static_cast<int>(len);
    }
}

namespace {
void ReverseBytes(std::uint8_t* p, int width) {
    for (int i = 0; i < width / 2; ++i) std::swap(p[i], p[width - 1 - i]);
}
}  // namespace

// Runs a byte program over each record to reverse its numbers in place: codes 0 to 3 reverse one
// value, 4 to 7 a counted run, 8 to 11 skip bytes, and 255 ends the record. An unknown code
// returns false, with the values before it already reversed.
bool ApplyLayout(void* records, const std::uint8_t* layout, std::size_t count, std::size_t stride) {
    auto* rec = static_cast<std::uint8_t*>(records);
    static const int kWidths[4] = {2, 4, 8, 10};
    for (std::size_t r = 0; r < count; ++r) {
        std::uint8_t* p = rec;
        for (const std::uint8_t* op = layout;; ++op) {
            const std::uint8_t code = *op;
            if (code == 255) break;
            if (code <= 3) {
                ReverseBytes(p, kWidths[code]);
                p += kWidths[code];
            } else if (code <= 7) {
                // The count follows the code: 5, 3 reverses three 4-byte values and advances 12
                // bytes.
                const int n = *++op;
                for (int i = 0; i < n; ++i, p += kWidths[code - 4]) ReverseBytes(p, kWidths[code - 4]);
            } else if (code <= 11) {
                // The skip distance is stored less one, in 1 to 4 bytes, low byte first: 8, 3
                // skips 4 bytes.
                const int bytes = code - 7;
                std::uint32_t n = 0;
                for (int i = 0; i < bytes; ++i) n |= std::uint32_t{*++op} << (8 * i);
                p += std::size_t{n} + 1;
            } else {
                return false;
            }
        }
        // With a stride, the program may stop short of the record's end; with stride 0 the next
        // record starts where the program stopped.
        rec = stride ? rec + stride : p;
    }
    return true;
}

FileId ReadFileId(const void* p) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return {LeU32(b), LeU32(b + 4), LeU32(b + 8)};
}

void PutFileId(void* p, const FileId& id) {
    auto* b = static_cast<std::uint8_t*>(p);
    PutLeU32(b, id.time), PutLeU32(b + 4, id.tick), PutLeU32(b + 8, id.serial);
}

// The milliseconds are cut to 32 bits and wrap after about 49.7 days, so the value is no absolute
// time.
std::uint32_t TickCount() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// An identity with time 0 equals nothing, not even itself.
bool FileIdEqual(const FileId& a, const FileId& b) {
    return a.time == b.time && !(a.time == 0 && b.time == 0) && a.tick == b.tick && a.serial == b.serial;
}

namespace {
std::uint32_t Swap32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}
std::uint16_t Swap16(std::uint16_t v) {
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}
}  // namespace

// Returns 0 when the bytes are already in order and 1 after converting header and records in
// place; unacceptable data throws.
int CheckStorable(std::uint8_t* header, std::size_t size, const char* typeTag, int highestVersion,
                  const std::uint8_t* layout, std::size_t recordSize, std::size_t recordCount) {
    if (size < kStorableHdrSize || std::strncmp(reinterpret_cast<const char*>(header + 8), typeTag, 7) != 0 ||
        header[15] > 1)
        throw Ex(kExIncorrectData);
    const bool swapped = header[15] != 0;
    std::uint32_t crc = LeU32(header), length = LeU32(header + 4);
    std::uint16_t flags = LeU16(header + 16), version = LeU16(header + 18);
    if (swapped) crc = Swap32(crc), length = Swap32(length), flags = Swap16(flags), version = Swap16(version);
    // The length counts from offset 4, just after the CRC, so size - 4 is its limit; this keeps
    // the CRC run inside the buffer.
    if (length > size - 4) throw Ex(kExIncorrectData);
    // The CRC covers the bytes as stored, so it must be checked before anything is swapped in the
    // buffer.
    CrcVerify(header + 4, length, crc, kCrcStoreStart);
    if (version > highestVersion || flags != 0) throw Ex(kExUpdateSoftware);
    if (!swapped) return 0;
    // The stored CRC no longer fits the converted bytes and is zeroed.
    PutLeU32(header, 0), PutLeU32(header + 4, length), PutLeU16(header + 16, flags),
        PutLeU16(header + 18, version);
    if (layout && recordCount) {
        // ApplyLayout knows no buffer end, so the records' extent is checked first.
        if (kStorableHdrSize + recordSize * recordCount > size) throw Ex(kExIncorrectData);
        if (!ApplyLayout(header + kStorableHdrSize, layout, recordCount, recordSize))
            throw Ex(kExInvalidLayout);
    }
    header[15] = 0;
    return 1;
}

bool SRectIsEmpty(const SRect& r) {
    return r.xmin >= r.xmax || r.ymin >= r.ymax;
}

// The inverted extremes make the first point added set all four sides.
void SRectSetEmpty(SRect* r) {
    r->xmin = r->ymin = DBL_MAX;
    r->xmax = r->ymax = -DBL_MAX;
}

void SRectNormalize(SRect* r) {
    if (r->xmin > r->xmax) std::swap(r->xmin, r->xmax);
    if (r->ymin > r->ymax) std::swap(r->ymin, r->ymax);
}

// Grows only the upper sides: 2.0 to 2.05 becomes 2.0 to 2.1.
void SRectMinSize(SRect* r) {
    SRectNormalize(r);
    if (r->xmax - r->xmin < 0.1) r->xmax = r->xmin + 0.1;
    if (r->ymax - r->ymin < 0.1) r->ymax = r->ymin + 0.1;
}

// Both sides are tested independently, since the first point after SRectSetEmpty must become
// minimum and maximum at once.
void SRectAddPoint(SRect* r, double x, double y) {
    if (!(x >= r->xmin)) r->xmin = x;
    if (x > r->xmax) r->xmax = x;
    if (!(y >= r->ymin)) r->ymin = y;
    if (y > r->ymax) r->ymax = y;
}

void SRectAddRect(SRect* r, const SRect& add) {
    SRectAddPoint(r, add.xmin, add.ymin);
    SRectAddPoint(r, add.xmax, add.ymax);
}

TDblListHdr::~TDblListHdr() {
    Clear();
}

TDblListEnt* TDblListHdr::InsertBefore(TDblListEnt*) {
    return nullptr;
}

// The entry's destructor unlinks it and moves first_ on, which ends the loop. The list thus owns
// its entries, and they must come from new.
void TDblListHdr::Clear() {
    while (first_) delete first_;
}

// Links the entry into a circle in which the last entry's next_ is the first. Without a header it
// stays outside any list.
TDblListEnt::TDblListEnt(TDblListHdr* header, TDblListEnt* before) : header_(header) {
    if (!header_) return;
    if (!header_->first_) {
        prev_ = next_ = this;
        header_->first_ = this;
    } else {
        TDblListEnt* at = before ? before : header_->InsertBefore(this);
        // first_ stays put, so a place before it is the end: adding C to A, B gives A, B, C.
        if (!at) at = header_->first_;  // before the first: at the end of the circle
        next_ = at;
        prev_ = at->prev_;
        prev_->next_ = this;
        at->prev_ = this;
    }
    ++header_->count_;
}

TDblListEnt::~TDblListEnt() {
    if (!header_) return;
    // An entry that is its own neighbour is the last one left.
    if (next_ == this) {
        header_->first_ = nullptr;
    } else {
        prev_->next_ = next_;
        next_->prev_ = prev_;
        if (header_->first_ == this) header_->first_ = next_;
    }
    --header_->count_;
}

}  // namespace photo
