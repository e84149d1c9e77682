// DBF-form file layer.
#include "tables/dbflayer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/byteorder.h"
#include "core/dates.h"
#include "core/file.h"

namespace {

constexpr int kHeaderFixed = 32;
constexpr int kDescSize = 32;
constexpr int kOpenReadSize = 8194;
constexpr std::uint32_t kMaxWidthSum = 4000;

void StampToday(std::uint8_t* three) {
    DateRec today{};
    DateToday(&today);
    three[0] = static_cast<std::uint8_t>((today.year - 1900) & 0xFF);
    three[1] = today.month;
    three[2] = today.day;
}

std::int64_t RecordOffset(const DbfLayerHandle* h, std::int32_t record) {
    return static_cast<std::int64_t>(h->headerLength) +
           static_cast<std::int64_t>(h->recordLength) * (record - 1);
}

bool SeekTo(FileHandle file, std::int64_t offset) {
    if (offset < 0 || offset > 0x7FFFFFFF) return false;
    return FileSeek(file, static_cast<std::int32_t>(offset), 0) == offset;
}

bool InBuffer(const DbfLayerHandle* h, std::int32_t record) {
    return h->bufferCount > 0 && record >= h->bufferFirst &&
           record < h->bufferFirst + static_cast<std::int32_t>(h->bufferCount);
}

std::int32_t TotalCount(const DbfLayerHandle* h) {
    return h->recordCount + (h->state == kDbfAppending ? static_cast<std::int32_t>(h->bufferCount) : 0);
}

// What a sequential reader's loads take at once.
constexpr std::uint32_t kScanBytes = 256 * 1024;

// Grows the buffer for a sequential reader; false (the buffer as it was) without memory.
bool GrowForScan(DbfLayerHandle* h, std::uint32_t bytes = kScanBytes) {
    if (h->scanCapacity > 0) return true;
    std::uint32_t size = std::max<std::uint32_t>(bytes, h->bufferSize);
    std::uint8_t* grown = static_cast<std::uint8_t*>(std::realloc(h->buffer, size));
    if (!grown) return false;
    h->buffer = grown;
    h->bufferSize = size;
    h->scanCapacity = (size - 1) / h->recordLength;
    return true;
}

// Loads a buffer-full starting at the record (the buffer holds nothing pending).
// A reader going on where the last load ended gets large loads read past the
// block cache: a scan neither fills the cache nor evicts what others reuse.
int LoadBuffer(DbfLayerHandle* h, std::int32_t record) {
    const std::int32_t asked = record;
    bool sequential = record > 1 && record == h->nextLoad && GrowForScan(h);
    // A table whose records fit a scan's load is loaded whole at its first
    // read out of order (the inner table of a join is probed all over).
    if (!sequential && h->recordCount > 0 &&
        static_cast<std::uint32_t>(h->recordCount) <=
            (std::max(kScanBytes, h->bufferSize) - 1) / h->recordLength &&
        GrowForScan(h, static_cast<std::uint32_t>(h->recordCount) * h->recordLength + 1) &&
        h->scanCapacity >= static_cast<std::uint32_t>(h->recordCount)) {
        sequential = true;
        record = 1;
    }
    h->bufferCount = 0;
    h->bufferFirst = record;
    h->state = kDbfClean;
    h->nextLoad = 0;
    if (!SeekTo(h->file, RecordOffset(h, record))) return kDbfFailed;
    std::uint32_t want = (sequential ? h->scanCapacity : h->bufferCapacity) * h->recordLength;
    std::int32_t got = sequential ? FileReadScan(h->file, h->buffer, static_cast<std::int32_t>(want))
                                  : FileRead(h->file, h->buffer, static_cast<std::int32_t>(want));
    if (got < 0) return kDbfFailed;
    std::uint32_t n = static_cast<std::uint32_t>(got) / h->recordLength;
    std::uint32_t left = static_cast<std::uint32_t>(h->recordCount - record + 1);
    if (n > left) n = left;
    h->bufferCount = n;
    h->nextLoad = record + static_cast<std::int32_t>(n);
    // A record the file does not hold in full (a cut-off file) is a failed read.
    return InBuffer(h, asked) ? kDbfOk : kDbfFailed;
}

}  // namespace

std::uint32_t DbfLayerBufferSize(std::uint32_t widthSum) {
    // Eight times the classic sizes: each flush writes the cache back, so a
    // buffer of a few records made a write for every few rows appended.
    constexpr std::uint32_t kScale = 8;
    if (widthSum <= 64) return 512 * kScale;
    if (widthSum <= 128) return 1024 * kScale;
    if (widthSum <= 256) return 2048 * kScale;
    if (widthSum <= 512) return 4096 * kScale;
    if (widthSum <= 1024) return 8192 * kScale;
    return 16384 * kScale;
}

int DbfLayerCreate(FileHandle file, int fieldCount, const DbfFieldDesc* fields) {
    if (fieldCount <= 0 || fieldCount > 255 || !fields) return kDbfFailed;
    std::uint32_t headerLength = kHeaderFixed + kDescSize * fieldCount + 1;
    std::uint8_t* image = static_cast<std::uint8_t*>(std::calloc(headerLength + 1, 1));
    if (!image) return kDbfFailed;
    StampToday(image + 1);
    bool memo = false;
    std::uint32_t sum = 0;
    for (int i = 0; i < fieldCount; ++i) {
        const DbfFieldDesc& f = fields[i];
        std::uint8_t* d = image + kHeaderFixed + kDescSize * i;
        std::size_t nameLength = strnlen(f.name, sizeof f.name);
        if (nameLength > 10) {
            std::free(image);
            return kDbfFailed;
        }
        std::memcpy(d, f.name, nameLength);
        char type = f.type;
        if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');
        int width = 0;
        switch (type) {
            case 'L':
                width = 1;
                break;
            case 'D':
                width = 8;
                break;
            case 'M':
                width = 10;
                memo = true;
                break;
            case 'C':
            case 'N':
                width = f.width;
                if (width < 1 || width > 254) {
                    std::free(image);
                    return kDbfFailed;
                }
                break;
            default:
                std::free(image);
                return kDbfFailed;
        }
        d[11] = static_cast<std::uint8_t>(type);
        d[16] = static_cast<std::uint8_t>(width);
        d[17] = type == 'N' ? f.decimals : 0;
        sum += width;
        if (sum > kMaxWidthSum) {
            std::free(image);
            return kDbfFailed;
        }
    }
    image[0] = memo ? 0x83 : 0x03;
    PutU16(image + 8, headerLength);
    PutU16(image + 10, sum + 1);
    image[headerLength - 1] = 0x0D;
    image[headerLength] = 0x1A;

    int result = kDbfOk;
    if (FileOpen(file, kFileAccessCreate, nullptr) < 0) {
        result = kDbfFailed;
    } else {
        if (FileWrite(file, image, static_cast<std::int32_t>(headerLength + 1)) !=
            static_cast<std::int32_t>(headerLength + 1))
            result = kDbfWriteFailed;
        else if (!FileFlush(file))
            result = kDbfWriteFailed;
        if (FileClose(file) != 0 && result == kDbfOk) result = kDbfFailed;
    }
    std::free(image);
    return result;
}

int DbfLayerOpen(FileHandle file, DbfLayerHandle** out, int access, std::uint32_t* changed) {
    if (!out) return kDbfFailed;
    *out = nullptr;
    if (FileOpen(file, access, changed) < 0) return kDbfFailed;
    // The header is read on the stack: a table is opened for every statement that reads it.
    std::uint8_t head[kOpenReadSize];
    DbfLayerHandle* h = static_cast<DbfLayerHandle*>(std::calloc(1, sizeof(DbfLayerHandle)));
    int result = kDbfOk;
    std::int32_t got = 0;
    if (!h) {
        result = kDbfFailed;
    } else {
        FileSeek(file, 0, 0);
        got = FileRead(file, head, kOpenReadSize);
        if (got < 0) result = kDbfFailed;
    }
    if (result == kDbfOk) {
        std::uint8_t v = head[0];
        if (got < 65 || ((v & 3) != 3 && (v & 0x30) != 0x30 && v != 0xF5)) result = kDbfBadForm;
    }
    if (result == kDbfOk) {
        h->file = file;
        h->year = head[1];
        h->month = head[2];
        h->day = head[3];
        std::uint32_t count = GetU32(head + 4);
        h->headerLength = static_cast<std::uint16_t>(GetU16(head + 8));
        h->recordLength = static_cast<std::uint16_t>(GetU16(head + 10));
        int n = 0;
        while (n < 255 && kHeaderFixed + kDescSize * (n + 1) <= got &&
               head[kHeaderFixed + kDescSize * n] != 0x0D)
            ++n;
        if (count > 0x7FFFFFFF || n == 0 || h->recordLength == 0) result = kDbfBadForm;
        h->recordCount = static_cast<std::int32_t>(count);
        if (result == kDbfOk) {
            h->fields = static_cast<DbfFieldDesc*>(std::calloc(n, sizeof(DbfFieldDesc)));
            if (!h->fields) result = kDbfFailed;
        }
        std::uint32_t sum = 0;
        for (int i = 0; result == kDbfOk && i < n; ++i) {
            const std::uint8_t* d = head + kHeaderFixed + kDescSize * i;
            DbfFieldDesc& f = h->fields[i];
            std::memcpy(f.name, d, 10);
            f.name[10] = 0;
            f.type = static_cast<char>(d[11]);
            f.width = d[16];
            f.decimals = d[17];
            sum += f.width;
        }
        h->fieldCount = static_cast<std::uint8_t>(n);
        if (result == kDbfOk && static_cast<std::uint32_t>(h->recordLength) - 1 != sum) result = kDbfBadForm;
        // Records must start after the descriptors.
        if (result == kDbfOk && h->headerLength < kHeaderFixed + kDescSize * n) result = kDbfBadForm;
        // A header claiming more records than the file holds is damaged:
        // trusting it would read phantom rows and append past the real end.
        if (result == kDbfOk) {
            std::int64_t need = static_cast<std::int64_t>(h->headerLength) +
                                static_cast<std::int64_t>(h->recordLength) * static_cast<std::int64_t>(count);
            std::int32_t length = FileGetLength(file);
            if (length < 0 || need > length) result = kDbfBadForm;
        }
        if (result == kDbfOk) {
            h->bufferSize = DbfLayerBufferSize(sum);
            // Foreign files may have records longer than the largest standard buffer.
            if (h->bufferSize < static_cast<std::uint32_t>(h->recordLength) + 1)
                h->bufferSize = h->recordLength + 1u;
            h->bufferCapacity = (h->bufferSize - 1) / h->recordLength;
            h->buffer = static_cast<std::uint8_t*>(std::malloc(h->bufferSize));
            if (!h->buffer) result = kDbfFailed;
        }
    }
    if (result != kDbfOk) {
        if (h) {
            std::free(h->fields);
            std::free(h->buffer);
            std::free(h);
        }
        FileClose(file);
        return result;
    }
    h->state = kDbfClean;
    *out = h;
    return kDbfOk;
}

int DbfLayerRecordCount(const DbfLayerHandle* h, std::int32_t* count) {
    if (!h || h->state == kDbfClosed) return kDbfFailed;
    if (count) *count = TotalCount(h);
    return kDbfOk;
}

int DbfLayerFlush(DbfLayerHandle* h) {
    if (!h || h->state == kDbfClosed) return kDbfFailed;
    if (h->bufferCount == 0 || h->state == kDbfClean) return kDbfOk;
    std::uint32_t bytes = h->bufferCount * h->recordLength;
    if (h->state == kDbfAppending) {
        if (!SeekTo(h->file, RecordOffset(h, h->recordCount + 1))) return kDbfFailed;
        h->buffer[bytes] = 0x1A;
        if (FileWrite(h->file, h->buffer, static_cast<std::int32_t>(bytes + 1)) !=
            static_cast<std::int32_t>(bytes + 1))
            return kDbfWriteFailed;
    } else {
        if (!SeekTo(h->file, RecordOffset(h, h->bufferFirst))) return kDbfFailed;
        if (FileWrite(h->file, h->buffer, static_cast<std::int32_t>(bytes)) !=
            static_cast<std::int32_t>(bytes))
            return kDbfWriteFailed;
    }
    // Make a failed write-back show here, while the records are still held.
    if (!FileFlush(h->file)) return kDbfWriteFailed;
    if (h->state == kDbfAppending) h->recordCount += static_cast<std::int32_t>(h->bufferCount);
    h->bufferCount = 0;
    h->headerDirty = 1;
    return kDbfOk;
}

const std::uint8_t* DbfLayerRecordInBuffer(DbfLayerHandle* h, std::int32_t record, int* status) {
    *status = kDbfOk;
    if (!h || h->state == kDbfClosed) {
        *status = kDbfFailed;
        return nullptr;
    }
    if (record < 1 || record > TotalCount(h)) {
        *status = kDbfBadRecord;
        return nullptr;
    }
    if (!InBuffer(h, record)) {
        int r = DbfLayerFlush(h);
        if (r == kDbfOk)
            r = LoadBuffer(h, record);  // on a failed flush the pending records stay in the buffer
        if (r != kDbfOk) {
            *status = r;
            return nullptr;
        }
    }
    return h->buffer + static_cast<std::size_t>(record - h->bufferFirst) * h->recordLength;
}

int DbfLayerReadRecord(DbfLayerHandle* h, std::int32_t record, void* out, int* deleted) {
    int status = kDbfOk;
    const std::uint8_t* rec = DbfLayerRecordInBuffer(h, record, &status);
    if (!rec) return status;
    if (deleted) *deleted = rec[0] == '*';
    if (out) std::memcpy(out, rec + 1, h->recordLength - 1u);
    return kDbfOk;
}

namespace {
// Readies the buffer to take records after the last one: a changed buffer is
// written first; a full one is written and grown, so that a run of appends
// fills a large buffer before each write and every block is written once.
int ReadyForAppend(DbfLayerHandle* h) {
    if (h->state == kDbfClean) {
        h->bufferCount = 0;
    } else if (h->state == kDbfChanged) {
        int r = DbfLayerFlush(h);
        if (r != kDbfOk) return r;
    } else if (h->bufferCount >= (h->scanCapacity ? h->scanCapacity : h->bufferCapacity)) {
        int r = DbfLayerFlush(h);
        if (r != kDbfOk) return r;
        GrowForScan(h);
    }
    if (h->bufferCount == 0) h->bufferFirst = TotalCount(h) + 1;
    h->state = kDbfAppending;
    return kDbfOk;
}
}  // namespace

int DbfLayerAppendRecord(DbfLayerHandle* h, std::int32_t record, const void* data) {
    if (!h || h->state == kDbfClosed) return kDbfFailed;
    std::int32_t total = TotalCount(h);
    if (record < 1 || record > total + 1) return kDbfBadRecord;
    // Only the next record can be added; numbering never changes.
    if (record != total + 1) return kDbfBadRecord;
    if (int r = ReadyForAppend(h); r != kDbfOk) return r;
    std::uint8_t* slot = h->buffer + static_cast<std::size_t>(h->bufferCount) * h->recordLength;
    slot[0] = ' ';
    if (data)
        std::memcpy(slot + 1, data, h->recordLength - 1u);
    else
        std::memset(slot + 1, ' ', h->recordLength - 1u);
    ++h->bufferCount;
    return kDbfOk;
}

namespace {
// Appends records as they stand (deletion mark and fields), each marked
// present, exactly as DbfLayerAppendRecord one at a time would: the same
// buffer fills and the same flushes.
int AppendWholeRecords(DbfLayerHandle* h, const std::uint8_t* records, std::uint32_t count) {
    while (count > 0) {
        if (int r = ReadyForAppend(h); r != kDbfOk) return r;
        const std::uint32_t capacity = h->scanCapacity ? h->scanCapacity : h->bufferCapacity;
        const std::uint32_t n = std::min(count, capacity - h->bufferCount);
        std::uint8_t* slot = h->buffer + static_cast<std::size_t>(h->bufferCount) * h->recordLength;
        std::memcpy(slot, records, static_cast<std::size_t>(n) * h->recordLength);
        for (std::uint32_t i = 0; i < n; ++i) slot[static_cast<std::size_t>(i) * h->recordLength] = ' ';
        h->bufferCount += n;
        records += static_cast<std::size_t>(n) * h->recordLength;
        count -= n;
    }
    return kDbfOk;
}
}  // namespace

int DbfLayerCopyRecords(DbfLayerHandle* from, std::int32_t first, std::int32_t count, DbfLayerHandle* to,
                        bool* readFailed) {
    *readFailed = true;
    if (!from || !to || from == to || from->state == kDbfClosed || to->state == kDbfClosed) return kDbfFailed;
    if (from->recordLength != to->recordLength) return kDbfFailed;
    if (count <= 0) return kDbfOk;
    if (first < 1 || first > TotalCount(from) - count + 1) return kDbfBadRecord;
    while (count > 0) {
        *readFailed = true;
        if (!InBuffer(from, first)) {
            int r = DbfLayerFlush(from);
            if (r != kDbfOk) return r;
            r = LoadBuffer(from, first);
            if (r != kDbfOk) return r;
        }
        const std::uint32_t held = static_cast<std::uint32_t>(from->bufferFirst + from->bufferCount - first);
        const std::uint32_t n = std::min(static_cast<std::uint32_t>(count), held);
        const std::uint8_t* records =
            from->buffer + static_cast<std::size_t>(first - from->bufferFirst) * from->recordLength;
        // A deleted record is not a row to copy.
        for (std::uint32_t i = 0; i < n; ++i)
            if (records[static_cast<std::size_t>(i) * from->recordLength] == '*') return kDbfBadRecord;
        *readFailed = false;
        int r = AppendWholeRecords(to, records, n);
        if (r != kDbfOk) return r;
        first += static_cast<std::int32_t>(n);
        count -= static_cast<std::int32_t>(n);
    }
    *readFailed = false;
    return kDbfOk;
}

namespace {
int ChangeRecord(DbfLayerHandle* h, std::int32_t record, const void* data, bool wholeRecord) {
    if (!h || h->state == kDbfClosed) return kDbfFailed;
    if (record < 1 || record > TotalCount(h)) return kDbfBadRecord;
    if (!InBuffer(h, record)) {
        int r = DbfLayerFlush(h);
        if (r != kDbfOk) return r;
        r = LoadBuffer(h, record);
        if (r != kDbfOk) return r;
    }
    if (h->state != kDbfAppending) h->state = kDbfChanged;
    std::uint8_t* rec = h->buffer + static_cast<std::size_t>(record - h->bufferFirst) * h->recordLength;
    if (wholeRecord) {
        rec[0] = ' ';
        if (data) std::memcpy(rec + 1, data, h->recordLength - 1u);
    } else {
        rec[0] = '*';
    }
    return kDbfOk;
}
}  // namespace

int DbfLayerWriteRecord(DbfLayerHandle* h, std::int32_t record, const void* data) {
    return ChangeRecord(h, record, data, true);
}

int DbfLayerDeleteRecord(DbfLayerHandle* h, std::int32_t record) {
    return ChangeRecord(h, record, nullptr, false);
}

void DbfLayerDiscard(DbfLayerHandle* h) {
    if (!h) return;
    if (h->state != kDbfClosed) FileClose(h->file);
    std::free(h->buffer);
    std::free(h->fields);
    std::free(h);
}

int DbfLayerClose(DbfLayerHandle* h, bool* kept) {
    if (kept) *kept = false;
    if (!h) return kDbfFailed;
    int result = kDbfOk;
    if (h->state != kDbfClosed) {
        result = DbfLayerFlush(h);
        // Records that could not be written keep the handle alive: the caller
        // still holds them and may try again; nothing is dropped in silence.
        if (result != kDbfOk) {
            if (kept) *kept = true;
            return kDbfWriteFailed;
        }
        if (h->headerDirty) {
            std::uint8_t stamp[7];
            StampToday(stamp);
            PutU32(stamp + 3, static_cast<std::uint32_t>(h->recordCount));
            if (FileSeek(h->file, 1, 0) != 1)
                result = kDbfFailed;
            else if (FileWrite(h->file, stamp, 7) != 7 || !FileFlush(h->file))
                result = kDbfWriteFailed;
            // Without the new count the appended records would be invisible:
            // keep the handle so that the close can be tried again.
            if (result != kDbfOk) {
                if (kept) *kept = true;
                return result;
            }
            h->headerDirty = 0;
        }
        if (FileClose(h->file) != 0 && result == kDbfOk) result = kDbfFailed;
    }
    std::free(h->buffer);
    std::free(h->fields);
    std::free(h);
    return result;
}
