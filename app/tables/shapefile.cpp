// The shapefile readers, after the published ESRI shapefile format: a main
// file of records, each a record header and a shape, and an index of one
// entry per record. Every count and offset read is checked against the size
// the file really has before anything is allocated or read by it.
#include "tables/shapefile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "core/strings.h"
#include "res/msgids.h"

namespace {

constexpr FileKind kKindShp = 76;
constexpr FileKind kKindShx = 77;
// Both files begin with a header of this size, so it is also the lowest offset a record or an
// index entry can have.
constexpr int kHeaderSize = 100;

// High byte first, as in the file code, the lengths, the record heads and the index entries. The
// bytes are widened to unsigned before the shift, so a top byte of 128 or more does not shift into
// a sign bit. Bytes 0, 0, 1, 2 give 258.
std::int32_t Big32(const std::uint8_t* p) {
    return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                     (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
}

// Low byte first, as in the version, the shape types, the counts and the part starts. Bytes 2, 1,
// 0, 0 give 258.
std::int32_t Little32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                                     (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24));
}

// The bits are put together in an integer and copied over, never read through a double pointer:
// values in a record start at offsets such as 4 or 36, which need not be aligned for a double.
double LittleDouble(const std::uint8_t* p) {
    std::uint64_t bits = 0;
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&bits, p, sizeof bits);
    else
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Reads the 100-byte header of an open file; false when it is short or its
// shape type is not a published one.
bool ReadFileHeader(FileHandle file, ShapefileHeader* h) {
    std::uint8_t b[kHeaderSize];
    if (FileSeek(file, 0, SEEK_SET) != 0 || FileRead(file, b, kHeaderSize) != kHeaderSize) return false;
    h->fileCode = Big32(b);
    h->fileLength = Big32(b + 24);
    h->version = Little32(b + 28);
    h->shapeType = Little32(b + 32);
    double* d[] = {&h->xMin, &h->yMin, &h->xMax, &h->yMax, &h->zMin, &h->zMax, &h->mMin, &h->mMax};
    // Eight doubles in the file's order, from byte 36 on; the last starts at 92 and ends the
    // header at byte 100.
    for (int i = 0; i < 8; ++i) *d[i] = LittleDouble(b + 36 + 8 * i);
    return ShapefileTypeValid(h->shapeType);
}

// Before a constructor gives up: what was queued goes, 923 names the file and,
// for a file cut short, the message after it says where.
void ReportUnreadable(const std::string& path, std::int64_t shortAt) {
    if (ErrCount() > 0) ErrClear();
    ReportError(kSevError, kMsgFileExamineFailed, path.c_str());
    // A negative position means that no place in the file is to blame, and only the first message
    // is given.
    if (shortAt >= 0)
        ReportError(kSevError, kMsgShapefileDamaged, path.c_str(), std::to_string(shortAt).c_str());
}

// Either file's path leads to the other: "a.shp" with ".shx" gives "a.shx". A null path is taken
// as an empty one.
std::string WithExtension(const char* path, const char* extension) {
    char buffer[kPathSize];
    StrCopyBounded(buffer, path ? path : "", sizeof buffer);
    PathSetExtension(buffer, extension);
    // The extension may be written in the other case beside the main file.
    char found[kPathSize];
    // The search runs only when the name as built does not exist. If it finds nothing the built
    // name stays, so a later message names the file that was expected.
    if (!PathFileExists(buffer, kFileKindAnyName) && PathFindCase(buffer, found, sizeof found))
        StrCopyBounded(buffer, found, sizeof buffer);
    return buffer;
}

std::string Number(std::int64_t n) {
    return std::to_string(n);
}

}  // namespace

// The last digit tells the basic shape (1 point, 3 polyline, 5 polygon, 8 multipoint) and the tens
// whether Z or M values come with it; 31, the multipatch, stands outside that pattern. Code that
// works with type % 10 relies on this check having passed.
bool ShapefileTypeValid(std::int32_t type) {
    switch (type) {
        case 0:
        case 1:
        case 3:
        case 5:
        case 8:
        case 11:
        case 13:
        case 15:
        case 18:
        case 21:
        case 23:
        case 25:
        case 28:
        case 31:
            return true;
        default:
            return false;
    }
}

// Z and M variants fall together with their plain shape: 3, 13 and 23 all give 4. The multipatch
// ends in 1 like a point and is told apart by its full number, to be treated as a polygon. The
// null shape gives 0.
int ShapefileObjectKind(std::int32_t type) {
    switch (type % 10) {
        case 1:
            return type == 31 ? 5 : 1;
        case 3:
            return 4;
        case 5:
            return 5;
        case 8:
            return 13;
        default:
            return 0;
    }
}

// ---- main file ------------------------------------------------------------------

ShapefileMain::ShapefileMain(const char* p) : path(WithExtension(p, ".shp")) {
    // The destructor does not run for an object whose constructor throws, so each failure below
    // releases what it holds before throwing.
    file = FileNewHandleChecked(path.c_str(), kKindShp);
    if (file <= 0) {
        file = 0;
        ReportUnreadable(path, -1);
        throw kNoHandle;
    }
    if (!ReadHeader()) {
        FileRelease(file);
        file = 0;
        ReportUnreadable(path, shortAt_);
        throw kBadHeader;
    }
}

ShapefileMain::~ShapefileMain() {
    if (file > 0) {
        FileCloseIfOpen(file);
        FileRelease(file);
    }
}

// Opens the file just long enough to read the header and the size. The outcome is held in a
// variable so that the file is closed again whether or not the header was good; shortAt_ is set
// only where the length is the trouble.
bool ShapefileMain::ReadHeader() {
    if (FileOpen(file, kFileAccessRead, nullptr) < 0) return false;
    bool ok = ReadFileHeader(file, &header);
    size = FileGetLength(file);
    FileClose(file);
    if (size < kHeaderSize) shortAt_ = size < 0 ? 0 : size;
    if (!ok || size < kHeaderSize) return false;
    // A header that claims more than the file holds: the file was cut short.
    if (static_cast<std::int64_t>(header.fileLength) * 2 > size) {
        shortAt_ = size;
        return false;
    }
    return true;
}

Flag16 ShapefileMain::Open() {
    if (FileOpen(file, kFileAccessRead, nullptr) < 0) return 0;
    size = FileGetLength(file);
    // A conversion reads the records in map order, each once: a file of a
    // size memory holds easily is read whole, in one pass, instead of a seek
    // and a read for every record. A larger one, or one that cannot be read
    // so, is read record by record.
    constexpr std::int64_t kMostHeld = 256ll << 20;
    whole_.clear();
    if (size > kHeaderSize && size <= kMostHeld && FileSeek(file, 0, SEEK_SET) == 0) {
        whole_.resize(static_cast<std::size_t>(size));
        if (FileReadScan(file, whole_.data(), static_cast<std::int32_t>(size)) != size)
            std::vector<std::uint8_t>().swap(whole_);
    }
    return 1;
}

void ShapefileMain::Close() {
    std::vector<std::uint8_t>().swap(whole_);
    FileCloseIfOpen(file);
}

// Returns false so that a reader can report and fail in one statement. The position is a byte
// offset in the main file.
bool ShapefileMain::Damaged(std::int64_t at) {
    ReportError(kSevError, kMsgShapefileDamaged, path.c_str(), Number(at).c_str());
    return false;
}

bool ShapefileMain::ReadContent(std::int64_t offset, std::int32_t number, std::int32_t contentWords,
                                std::int64_t most, std::int64_t* bytesOut, const std::uint8_t** contentOut) {
    if (offset < kHeaderSize || offset + 12 > size) return Damaged(offset);
    auto mismatch = [&]() {
        std::string index = WithExtension(path.c_str(), ".shx");
        ReportError(kSevError, kMsgShapefileIndexMismatch, index.c_str(), Number(number).c_str());
        return false;
    };
    const std::int64_t whole = 8 + 2ll * contentWords;
    // The file held whole: the record is where the index places it.
    if (!whole_.empty() && contentWords >= 2 && offset + whole <= size) {
        const std::uint8_t* at = whole_.data() + offset;
        if (Big32(at) != number || Big32(at + 4) != contentWords) return mismatch();
        *bytesOut = whole - 8;
        *contentOut = at + 8;
        return true;
    }
    if (FileSeek(file, static_cast<std::int32_t>(offset), SEEK_SET) != offset) return Damaged(offset);
    // A record the index places wholly within the file: its head and content in one read.
    if (contentWords >= 2 && offset + whole <= size) {
        const std::int64_t want = 8 + std::min(whole - 8, most);
        if (buffer_.size() < static_cast<std::size_t>(want)) buffer_.resize(static_cast<std::size_t>(want));
        if (FileRead(file, buffer_.data(), static_cast<std::int32_t>(want)) == want) {
            if (Big32(buffer_.data()) != number || Big32(buffer_.data() + 4) != contentWords)
                return mismatch();
            *bytesOut = whole - 8;
            *contentOut = buffer_.data() + 8;
            return true;
        }
        if (FileSeek(file, static_cast<std::int32_t>(offset), SEEK_SET) != offset) return Damaged(offset);
    }
    std::uint8_t head[8];
    if (FileRead(file, head, 8) != 8) return Damaged(offset);
    std::int32_t recordNumber = Big32(head);
    std::int32_t words = Big32(head + 4);
    if (recordNumber != number || words != contentWords) return mismatch();
    std::int64_t bytes = static_cast<std::int64_t>(words) * 2;
    if (words < 2 || offset + 8 + bytes > size) return Damaged(offset);
    const std::int64_t read = std::min(bytes, most);
    if (buffer_.size() < static_cast<std::size_t>(read)) buffer_.resize(static_cast<std::size_t>(read));
    if (FileRead(file, buffer_.data(), static_cast<std::int32_t>(read)) != read) return Damaged(offset + 8);
    *bytesOut = bytes;
    *contentOut = buffer_.data();
    return true;
}

namespace {
// The fields every shape's read starts from.
void ClearShape(ShapefileShape* s, const std::uint8_t* b) {
    // Needs four bytes of content, which ReadContent ensures by refusing fewer than two words.
    // Clearing the vectors keeps their memory, so one shape object can serve for many records
    // cheaply.
    s->shapeType = Little32(b);
    s->partCount = 0;
    s->pointCount = 0;
    s->partStarts.clear();
    s->partTypes.clear();
    s->points.clear();
    std::memset(s->box, 0, sizeof s->box);
}
}  // namespace

// Checks the fixed part of a shape and tells what follows: 0 damaged (already reported), 1 a null
// shape, 2 a point, 3 a shape with a box, which is then filled in. `bytes` is the full content
// length and `content` its place in the file, used for the message.
int ShapefileMain::ReadHead(ShapefileShape* s, const std::uint8_t* b, std::int64_t bytes,
                            std::int64_t content) {
    auto damaged = [&]() {
        Damaged(content);
        return 0;
    };
    ClearShape(s, b);
    if (!ShapefileTypeValid(s->shapeType)) return damaged();
    switch (s->shapeType % 10) {
        case 0:
            return 1;
        case 1:
            // The multipatch ends in 1 but is laid out with a box and parts, so it leaves the
            // point case here.
            if (s->shapeType == 31) break;
            // A point needs its type and two doubles: 4 + 16 bytes.
            if (bytes < 20) return damaged();
            return 2;
        case 3:
        case 5:
        case 8:
            break;
        default:
            return damaged();
    }
    const bool multi = s->shapeType % 10 == 8;
    // Type and box take 4 + 32 bytes. One count follows in a multipoint, making 40, and two in the
    // other shapes, making 44.
    if (bytes < 36 + (multi ? 4 : 8)) return damaged();
    for (int i = 0; i < 4; ++i) s->box[i] = LittleDouble(b + 4 + 8 * i);
    return 3;
}

bool ShapefileMain::ReadRecordBox(std::int64_t offset, std::int32_t number, std::int32_t contentWords,
                                  ShapefileShape* s) {
    // The type, the box and the counts after it (or a point's x and y).
    constexpr std::int64_t kBoxPart = 44;
    std::int64_t bytes = 0;
    const std::uint8_t* b = nullptr;
    if (!ReadContent(offset, number, contentWords, kBoxPart, &bytes, &b)) return false;
    const int head = ReadHead(s, b, bytes, offset + 8);
    // A point stores no box. Its x and y go into the first two values, and the last two stay 0.
    if (head == 2) {
        s->box[0] = LittleDouble(b + 4);
        s->box[1] = LittleDouble(b + 12);
    }
    return head != 0;
}

// Reads a whole record, checking each count before memory is sized by it. On failure the shape may
// be partly filled and must not be used.
bool ShapefileMain::ReadRecord(std::int64_t offset, std::int32_t number, std::int32_t contentWords,
                               ShapefileShape* s) {
    std::int64_t bytes = 0;
    const std::uint8_t* b = nullptr;
    if (!ReadContent(offset, number, contentWords, std::numeric_limits<std::int64_t>::max(), &bytes, &b))
        return false;
    const std::int64_t content = offset + 8;
    // Reads n points of x, y from byte `at`; every value must be a number.
    auto readPoints = [&](std::int64_t at, std::int32_t n) {
        // The caller must have made sure that the content holds n points of 16 bytes from `at` on.
        s->points.resize(static_cast<std::size_t>(n) * 2);
        double* out = s->points.data();
        const std::uint8_t* from = b + at;
        bool finite = true;
        for (std::int32_t i = 0; i < 2 * n; ++i) {
            const double v = LittleDouble(from + 8 * i);
            finite = finite && std::isfinite(v);
            out[i] = v;
        }
        return finite;
    };
    const int head = ReadHead(s, b, bytes, content);
    if (head == 0) return false;
    if (head == 1) return true;
    if (head == 2) {
        s->pointCount = 1;
        if (!readPoints(4, 1)) return Damaged(content + 4);
        s->box[0] = s->points[0];
        s->box[1] = s->points[1];
        return true;
    }
    // Shapes with a box: the multipoint has no parts.
    const bool multi = s->shapeType % 10 == 8;
    const bool patch = s->shapeType == 31;
    const std::int64_t countsAt = 36;
    // The 1 for a multipoint only carries it through the checks; the shape's partCount stays 0.
    // Its point count stands where the other shapes have their part count.
    std::int32_t parts = multi ? 1 : Little32(b + countsAt);
    std::int32_t points = Little32(b + countsAt + (multi ? 0 : 4));
    std::int64_t at = countsAt + (multi ? 4 : 8);
    // The counts must fit in what the record holds.
    if (parts < 0 || points < 0) return Damaged(content + countsAt);
    // Worked out in 64 bits, so huge counts cannot wrap round to a small need. A polyline of 2
    // parts and 10 points needs 44 + 8 + 160 = 212 bytes. More content than needed is fine, as Z
    // and M values may follow.
    std::int64_t need = at + (multi ? 0 : 4ll * parts * (patch ? 2 : 1)) + 16ll * points;
    if (need > bytes) return Damaged(content + countsAt);
    s->partCount = multi ? 0 : parts;
    s->pointCount = points;
    if (!multi) {
        s->partStarts.resize(static_cast<std::size_t>(parts));
        for (std::int32_t i = 0; i < parts; ++i) {
            std::int32_t start = Little32(b + at + 4 * i);
            // Starts are point indexes: the first is 0, none goes back, and each lies below the
            // point count. With 10 points, 0 and 4 pass while 0 and 10 do not. Equal starts pass,
            // so a part can be empty.
            bool ordered = i == 0 ? start == 0 : start >= s->partStarts[static_cast<std::size_t>(i - 1)];
            if (!ordered || start > points || (points > 0 && start == points))
                return Damaged(content + at + 4 * i);
            s->partStarts[static_cast<std::size_t>(i)] = start;
        }
        at += 4ll * parts;
        // A multipatch has a second array after the starts, one type from 0 to 5 for each part;
        // `at` must step over both to reach the points.
        if (patch) {
            s->partTypes.resize(static_cast<std::size_t>(parts));
            for (std::int32_t i = 0; i < parts; ++i) {
                std::int32_t type = Little32(b + at + 4 * i);
                if (type < 0 || type > 5) return Damaged(content + at + 4 * i);
                s->partTypes[static_cast<std::size_t>(i)] = type;
            }
            at += 4ll * parts;
        }
        // Points without a part would belong to nothing.
        if (parts == 0 && points > 0) return Damaged(content + countsAt);
    }
    if (!readPoints(at, points)) return Damaged(content + at);
    // The Z and M values that follow are not kept.
    return true;
}

// ---- index ---------------------------------------------------------------------------

ShapefileIndex::ShapefileIndex(const char* p) : path(WithExtension(p, ".shx")) {
    file = FileNewHandleChecked(path.c_str(), kKindShx);
    if (file <= 0) {
        file = 0;
        ReportUnreadable(path, -1);
        throw kNoHandle;
    }
    if (!ReadHeader()) {
        FileRelease(file);
        file = 0;
        ReportUnreadable(path, shortAt_);
        throw kBadHeader;
    }
}

ShapefileIndex::~ShapefileIndex() {
    if (file > 0) {
        FileCloseIfOpen(file);
        FileRelease(file);
    }
}

// Unlike the main file's reading, this keeps no size: what later reads need from here is the
// record count.
bool ShapefileIndex::ReadHeader() {
    if (FileOpen(file, kFileAccessRead, nullptr) < 0) return false;
    bool ok = ReadFileHeader(file, &header);
    std::int64_t size = FileGetLength(file);
    FileClose(file);
    if (size < kHeaderSize) shortAt_ = size < 0 ? 0 : size;
    if (!ok || size < kHeaderSize) return false;
    // The count comes from the header's length, never from more than the file holds.
    std::int64_t said = static_cast<std::int64_t>(header.fileLength) * 2;
    if (said < kHeaderSize || said > size) {
        // Byte 24 is where the header keeps its length, the field at fault when it claims less
        // than the header itself.
        shortAt_ = said < kHeaderSize ? 24 : size;
        return false;
    }
    // A header length of 90 words is 180 bytes: less the header, 80 bytes or 10 entries. A rest of
    // fewer than 8 bytes is dropped.
    recordCount = static_cast<std::int32_t>((said - kHeaderSize) / 8);
    return true;
}

// Succeeds once the file is open, even if the entries could not be held: an empty entries_ is what
// sends ReadEntry to the file.
Flag16 ShapefileIndex::Open() {
    if (FileOpen(file, kFileAccessRead, nullptr) < 0) return 0;
    // The entries are read whole (a conversion asks for them out of order);
    // an index too large for that, or one that cannot be read so, is read entry by entry.
    constexpr std::int64_t kMostHeld = 64ll << 20;
    const std::int64_t bytes = 8ll * recordCount;
    entries_.clear();
    if (recordCount > 0 && bytes <= kMostHeld && FileSeek(file, kHeaderSize, SEEK_SET) == kHeaderSize) {
        entries_.resize(static_cast<std::size_t>(bytes));
        if (FileRead(file, entries_.data(), static_cast<std::int32_t>(bytes)) != bytes) entries_.clear();
    }
    return 1;
}

void ShapefileIndex::Close() {
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<std::uint8_t>().swap(entries_);
    FileCloseIfOpen(file);
}

// Record numbers count from 1. The offset is stored in words and goes through an unsigned value
// before it is doubled in 64 bits, so a large one does not turn negative. The length stays signed,
// and ShapefileReader::Entry refuses a negative one.
bool ShapefileIndex::ReadEntry(std::int32_t n, std::int64_t* offset, std::int32_t* contentWords) {
    if (n >= 1 && n <= recordCount && !entries_.empty()) {
        const std::uint8_t* e = entries_.data() + 8 * static_cast<std::size_t>(n - 1);
        *offset = static_cast<std::int64_t>(static_cast<std::uint32_t>(Big32(e))) * 2;
        *contentWords = Big32(e + 4);
        return true;
    }
    std::uint8_t b[8];
    // Entry 1 lies right after the header: 92 + 8 = 100.
    std::int32_t at = 92 + 8 * n;
    if (n < 1 || n > recordCount || FileSeek(file, at, SEEK_SET) != at || FileRead(file, b, 8) != 8) {
        ReportError(kSevError, kMsgShapefileDamaged, path.c_str(), Number(at).c_str());
        return false;
    }
    *offset = static_cast<std::int64_t>(static_cast<std::uint32_t>(Big32(b))) * 2;
    *contentWords = Big32(b + 4);
    return true;
}

// ---- the pair --------------------------------------------------------------------------

ShapefileReader::ShapefileReader(const char* path) {
    main_ = new ShapefileMain(path);
    try {
        index_ = new ShapefileIndex(path);
    } catch (...) {
        // The reader's own destructor will not run after this throw, so the main file is freed
        // here before the index's exception goes on to the caller.
        delete main_;
        main_ = nullptr;
        throw;
    }
}

ShapefileReader::~ShapefileReader() {
    delete index_;
    delete main_;
}

// Either both files are open afterwards or neither is.
Flag16 ShapefileReader::Open() {
    if (!main_->Open()) return 0;
    if (!index_->Open()) {
        main_->Close();
        return 0;
    }
    return 1;
}

void ShapefileReader::Close() {
    index_->Close();
    main_->Close();
}

// Needs the pair to be open, as the check uses the size that the main file's Open measured. An
// entry at offset 100 with 10 words needs a main file of at least 128 bytes.
bool ShapefileReader::Entry(std::int32_t n, std::int64_t* offset, std::int32_t* words) {
    if (!index_->ReadEntry(n, offset, words)) return false;
    // An entry pointing outside the main file is the index's fault.
    if (*offset < kHeaderSize || *offset + 8 + 2ll * *words > main_->size || *words < 0) {
        ReportError(kSevError, kMsgShapefileIndexMismatch, index_->path.c_str(), Number(n).c_str());
        return false;
    }
    return true;
}

// The number serves twice: it picks the index entry, and the record found there must carry the
// same number in its head.
bool ShapefileReader::ReadShape(std::int32_t n, ShapefileShape* shape) {
    std::int64_t offset = 0;
    std::int32_t words = 0;
    return Entry(n, &offset, &words) && main_->ReadRecord(offset, n, words, shape);
}

// Reads only the start of a record, for callers that need its type and box. The shape's counts
// stay 0 and its points and parts empty, whatever the record holds.
bool ShapefileReader::ReadShapeBox(std::int32_t n, ShapefileShape* shape) {
    std::int64_t offset = 0;
    std::int32_t words = 0;
    return Entry(n, &offset, &words) && main_->ReadRecordBox(offset, n, words, shape);
}
