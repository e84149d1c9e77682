// The native data file driver.
#include "tables/nativedat.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "res/msgids.h"
#include "tables/dbflayer.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

// Translates rows between column cells and the fixed-width records that the DBF layer reads and
// writes. DatCheckStructure matches an existing file against the column definition and allocates
// the record buffer without which row reads and writes are refused. DatReadRow fills that buffer
// and decodes it; DatAppendRow and DatWriteRow encode into the same buffer, so a later call
// overwrites the record an earlier one left. A second path bypasses the cells: the Place functions
// give a field's offset, and the DatRecord functions work on a record's bytes at that offset. A
// small global list of marks limits which columns a row read decodes.
void PutLe(std::uint8_t* p, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Every call names its width, so on a little-endian machine this is one load.
inline std::uint64_t GetLe(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // The lowest byte of v comes first in memory here, so a copy of 2 or 4 bytes leaves the
        // upper part zero: the bytes E8 07 give 0x07E8, which is 2024.
        std::memcpy(&v, p, static_cast<std::size_t>(bytes));
        return v;
    }
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

// The files whose scans read only some of their columns, and which.
struct PartialRead {
    // Entries are matched by this address, so it must stay the same from setting the marks to
    // clearing them.
    const BaseFileRec* file;
    // Borrowed, not copied: the caller's array must outlive the entry and hold a byte for every
    // column that a row read visits.
    const std::uint8_t* columns;
    // Found at the first row read: whether a row read decodes no column at all.
    bool checked;
    bool none;
};
// Only the first gPartialReadCount entries are in use, and their order can change when one is
// removed.
PartialRead gPartialReads[kDatPartialReadsMax];
int gPartialReadCount = 0;

// The result points into the array, so it must not be kept across a call that removes an entry.
PartialRead* PartialOf(const BaseFileRec* f) {
    for (int i = 0; i < gPartialReadCount; ++i)
        if (gPartialReads[i].file == f) return &gPartialReads[i];
    return nullptr;
}

const std::uint8_t* PartialColumns(const BaseFileRec* f) {
    const PartialRead* r = PartialOf(f);
    return r ? r->columns : nullptr;
}

// These are the types that DatReadRow and EncodeRecord have a case for. A type added there belongs
// here too, or its column would still be decoded when its mark says to skip it.
bool KnownColumnType(int type) {
    return type == kColChar || type == kColDecimal || type == kColInteger || type == kColSmallInt ||
           type == kColDate || type == kColLogical || type == kColFloat;
}

// Found at the first row read after the marks were set.
bool ReadsNone(PartialRead* partial, int n, const ColumnDesc* columns) {
    // The answer is kept for the rows that follow, so marks changed in place go unnoticed until
    // DatReadOnlyColumns clears this flag.
    if (!partial->checked) {
        partial->checked = true;
        partial->none = true;
        // One marked column settles it, and so does a column of unknown type: such a row must
        // still go through the decoding loop, where the unknown type makes the read fail.
        for (int i = 0; i < n && partial->none; ++i)
            if (partial->columns[i] || !KnownColumnType(columns[i].cell.type)) partial->none = false;
    }
    return partial->none;
}

// The set is fixed here rather than taken from the locale, and the null byte is not in it.
// Reading, writing and the raw comparison share it, so they agree on where a text ends.
bool IsTrailingSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == '\v';
}

// The trailing blanks go without measuring the text again.
std::size_t TrimmedLength(const char* text, std::size_t n) {
    while (n > 0 && IsTrailingSpace(text[n - 1])) --n;
    return n;
}

void TrimRight(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && IsTrailingSpace(text[n - 1])) text[--n] = 0;
}

// A decimal field's text as a number; a blank or unreadable field reads as 0.
double ParseField(const std::uint8_t* bytes, int width) {
    // The width may be at most 255, because the terminator goes to text[width].
    char text[256];
    std::memcpy(text, bytes, width);
    text[width] = 0;
    const char* p = text;
    while (*p == ' ') ++p;
    if (!*p) return 0;
    char* end = nullptr;
    errno = 0;
    double x = std::strtod(p, &end);
    // Text without a leading number, a value out of range and spelled-out infinities or NaN all
    // give 0. Text behind a valid number is ignored, so "12.5x" reads as 12.5.
    if (end == p || errno == ERANGE || !std::isfinite(x)) return 0;
    return x;
}

bool PutFixed(std::uint8_t* out, int width, int decimals, const ColumnDesc& c) {
    double x = c.cell.num;
    // NaN has no decimal form to store, so the row is refused with a message naming the column.
    if (std::isnan(x)) {
        ReportError(kSevError, kMsgValueTooWide, "NaN", c.name);
        return false;
    }
    char text[260];
    NumberToFixedField(text, width, decimals, x);
    std::size_t n = std::strlen(text);
    // The blanks go in first because the text is copied to the end of the field: "7.5" in a field
    // of 6 leaves three blanks before it.
    std::memset(out, ' ', width);
    // Right-aligned: a shorter text (never expected) keeps blanks in front.
    std::memcpy(out + (width - static_cast<int>(n)), text, n);
    return true;
}

// Stores a text zero-padded to the field's width and without a terminator when it fills the field.
// With a width of 5, "ab" followed by two blanks becomes "ab" and three zeros when trimmed, and
// keeps both blanks and one zero when not.
bool PutText(std::uint8_t* out, int width, const ColumnDesc& c, int charset, bool trim) {
    const char* t = ValueText(&c.cell);
    if (charset == SysCharset()) {
        // Nothing to convert: the text goes straight into the field.
        std::size_t n = t ? strnlen(t, static_cast<std::size_t>(width)) : 0;
        // A null text has length 0 here, so neither the trimming nor the copy below touches the
        // pointer.
        if (trim) n = TrimmedLength(t, n);
        if (n) std::memcpy(out, t, n);
        std::memset(out + n, 0, static_cast<std::size_t>(width) - n);
        return true;
    }
    // The conversion works in place and needs a terminated text, so it runs on a copy; with the
    // terminator the width may be at most 255.
    char buf[256] = {};
    if (t) std::strncpy(buf, t, width);
    buf[width] = 0;
    if (trim) TrimRight(buf);
    // The limit is the field's width plus the terminator, so the converted text has to fit the
    // field even if the conversion changes its length.
    CsConvertN(buf, static_cast<std::size_t>(width) + 1, SysCharset(), charset);
    // Zero-fill behind the converted text, whatever it left there.
    std::size_t n = strnlen(buf, width);
    std::memset(buf + n, 0, width + 1 - n);
    std::memcpy(out, buf, width);
    return true;
}

// Encodes the columns' current values into a record (without its deletion mark).
bool EncodeRecord(BaseFileRec* f, DbfLayerHandle* h, ColumnDesc* columns, std::uint8_t* rec, bool trim) {
    int charset = f->block.dbf.charset;
    int pos = 0;
    // With unequal counts only the columns present on both sides are encoded; record bytes beyond
    // them keep what the buffer held.
    int n = f->columnCount < h->fieldCount ? f->columnCount : h->fieldCount;
    for (int i = 0; i < n; ++i) {
        const DbfFieldDesc& fd = h->fields[i];
        const ColumnDesc& c = columns[i];
        std::uint8_t* out = rec + pos;
        int w = fd.width;
        // The position moves by the file's own field width, not by the size of the value, which
        // keeps every later field in its place.
        pos += w;
        switch (c.cell.type) {
            case kColChar:
                if (!PutText(out, w, c, charset, trim)) return false;
                break;
            case kColDecimal:
                if (!PutFixed(out, w, fd.decimals, c)) return false;
                break;
            case kColInteger:
                // The cast to unsigned keeps the bit pattern, so -2 is stored as FE FF FF FF and
                // DatReadRow gets -2 back.
                PutLe(out, static_cast<std::uint32_t>(c.cell.lng), 4);
                break;
            case kColSmallInt:
                PutLe(out, static_cast<std::uint16_t>(c.cell.shrt), 2);
                break;
            case kColDate:
                // A date takes four bytes, year first: 15 March 2024 becomes E8 07 03 0F.
                PutLe(out, static_cast<std::uint16_t>(c.cell.date.year), 2);
                out[2] = c.cell.date.month;
                out[3] = c.cell.date.day;
                break;
            case kColLogical:
                out[0] = c.cell.logical ? 1 : 0;
                break;
            case kColFloat:
                // The file's field type decides the form, not the column's: DatCreate makes floats
                // raw, but DatCheckStructure also accepts a float column over a number field.
                if (fd.type == 'N') {
                    // A float kept as text in a number field stays text.
                    if (!PutFixed(out, w, fd.decimals, c)) return false;
                } else {
                    std::uint64_t bits = 0;
                    // The double's bits are copied unchanged, so no digits are lost as they could
                    // be through text.
                    std::memcpy(&bits, &c.cell.num, sizeof bits);
                    PutLe(out, bits, 8);
                }
                break;
            default:
                return false;
        }
    }
    return true;
}

}  // namespace

// Builds the field list from the column types and creates the file. A kColChar25 column is changed
// in the caller's array as well, and stays changed even if the creation then fails.
Flag16 DatCreate(BaseFileRec* f, ColumnDesc* columns) {
    int n = f->columnCount;
    if (n > kDatMaxColumns) {
        ReportError(kSevError, kMsgTooManyColumns);
        return 0;
    }
    if (n < 1 || !columns) return 0;
    // Zeroed memory pads short names and leaves the decimals at 0 for the types that set none.
    DbfFieldDesc* fields = static_cast<DbfFieldDesc*>(std::calloc(n, sizeof(DbfFieldDesc)));
    if (!fields) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    bool ok = true;
    for (int i = 0; ok && i < n; ++i) {
        ColumnDesc& c = columns[i];
        DbfFieldDesc& fd = fields[i];
        // At most ten bytes of the name are kept, so columns whose names differ only after the
        // tenth get the same field name.
        std::memcpy(fd.name, c.name, strnlen(c.name, 10));
        switch (c.cell.type) {
            case kColChar:
                fd.type = 'C';
                fd.width = c.width;
                break;
            case kColDecimal:
                fd.type = 'N';
                fd.width = c.width;
                fd.decimals = c.decimals;
                break;
            case kColInteger:
            // Integers and dates produce identical fields, so the file alone cannot tell them
            // apart; the column definition has to.
            case kColDate:
                fd.type = 'C';
                fd.width = 4;
                break;
            case kColSmallInt:
                fd.type = 'C';
                fd.width = 2;
                break;
            case kColLogical:
                fd.type = 'L';
                fd.width = 1;
                break;
            case kColChar25:
                // The object of the row is kept as its text from now on.
                fd.type = 'C';
                fd.width = 25;
                // The old value is released before the cell is cleared, since clearing first would
                // lose the pointer to it.
                FreeValue(&c.cell);
                std::memset(&c.cell, 0, sizeof c.cell);
                c.cell.type = kColChar;
                c.width = 25;
                ok = AllocValueString(25, &c.cell, nullptr) != 0;
                break;
            case kColFloat:
                fd.type = 'C';
                fd.width = 8;
                break;
            default:
                ok = false;
                break;
        }
    }
    int r = ok ? DbfLayerCreate(f->data, n, fields) : kDbfFailed;
    std::free(fields);
    return r == kDbfOk ? 1 : 0;
}

// Opens the file through a handle of its own, closed again before returning, and compares it field
// by field with the definition. On success the columns have the file's widths, their texts have
// room for a whole field, and the record buffer is ready. The row count is set as soon as the file
// opens, even if the structure is then refused.
Flag16 DatCheckStructure(BaseFileRec* f, ColumnDesc* columns) {
    DbfLayerHandle* h = nullptr;
    if (DbfLayerOpen(f->data, &h, kFileAccessRead, nullptr) != kDbfOk) return 0;
    f->rowCount = h->recordCount;
    bool ok = columns && h->fieldCount == f->columnCount;
    for (int i = 0; ok && i < h->fieldCount; ++i) {
        const DbfFieldDesc& fd = h->fields[i];
        ColumnDesc& c = columns[i];
        // The file's width replaces the defined one, and the buffer check further down relies on
        // it.
        c.width = fd.width;
        int type = c.cell.type;
        switch (fd.type) {
            case 'C':
                // A character field can be text of whatever width or a raw value, which must have
                // its exact size: an integer column over a field of width 5 is refused.
                ok = type == kColChar || ((type == kColInteger || type == kColDate) && fd.width == 4) ||
                     (type == kColSmallInt && fd.width == 2) || (type == kColFloat && fd.width == 8);
                break;
            case 'L':
                ok = type == kColLogical;
                break;
            case 'N':
                ok = type == kColDecimal || type == kColFloat;
                break;
            default:
                // Memo fields are refused here: no row of such a table could be read or written.
                ok = false;
                break;
        }
    }
    // A text wider in the file than in the definition is read whole, so that a
    // rewritten row never loses its end.
    for (int i = 0; ok && i < h->fieldCount; ++i) {
        ColumnDesc& c = columns[i];
        if (c.cell.type != kColChar) continue;
        MemHandle block = c.cell.ptr;
        // The block needs the field's bytes and a terminator, so a field of 30 needs at least 31;
        // a block that is large enough keeps its value.
        if (block && GetHandleSize(&block) >= c.width + 1u) continue;
        FreeValue(&c.cell);
        std::memset(&c.cell, 0, sizeof c.cell);
        c.cell.type = kColChar;
        ok = AllocValueString(c.width, &c.cell, nullptr) != 0;
    }
    if (ok) {
        // A buffer from an earlier check may be sized for another record length, so it is replaced
        // rather than reused.
        if (f->block.dbf.record) FreeHandle(&f->block.dbf.record);
        void* p = nullptr;
        if (!AllocHandle(h->recordLength + 1u, &f->block.dbf.record, &p)) ok = false;
    }
    DbfLayerClose(h);
    return ok ? 1 : 0;
}

// Reads a record into the shared buffer and decodes it into the cells. A deleted row counts as a
// failure. If a column fails, those before it already hold the new row while currentRow still
// names the old one.
Flag16 DatReadRow(BaseFileRec* f, std::int32_t row, ColumnDesc* columns) {
    DbfLayerHandle* h = f->block.dbf.layer;
    std::uint8_t* rec = static_cast<std::uint8_t*>(f->block.dbf.record);
    if (!h || !rec || !columns) return 0;
    int deleted = 0;
    if (DbfLayerReadRecord(h, row, rec, &deleted) != kDbfOk || deleted) return 0;
    int pos = 0;
    int n = f->columnCount < h->fieldCount ? f->columnCount : h->fieldCount;
    PartialRead* partial = gPartialReadCount ? PartialOf(f) : nullptr;
    const std::uint8_t* only = partial ? partial->columns : nullptr;
    // With nothing to decode the loop is skipped, but the record is still read and the row still
    // becomes current.
    if (partial && ReadsNone(partial, n, columns)) n = 0;
    for (int i = 0; i < n; ++i) {
        const DbfFieldDesc& fd = h->fields[i];
        ColumnDesc& c = columns[i];
        const std::uint8_t* bytes = rec + pos;
        int w = fd.width;
        pos += w;
        // The position has already moved past the field, so skipping here does not shift the later
        // columns. An unknown type is not skipped, so that it reaches the default case and fails
        // the read.
        if (only && !only[i] && KnownColumnType(c.cell.type)) continue;
        switch (c.cell.type) {
            case kColChar: {
                char* t = const_cast<char*>(ValueText(&c.cell));
                if (!t) return 0;
                MemHandle block = c.cell.ptr;
                std::size_t room = GetHandleSize(&block);
                if (room == 0) return 0;
                std::size_t len = strnlen(reinterpret_cast<const char*>(bytes), w);
                // A block smaller than the field cuts the text, leaving one byte for the
                // terminator.
                if (len > room - 1) len = room - 1;
                std::memcpy(t, bytes, len);
                // Trimming comes before the conversion, so the blanks are recognised in the file's
                // own character set.
                len = TrimmedLength(t, len);
                t[len] = 0;
                if (const int sys = SysCharset(); f->block.dbf.charset != sys)
                    CsConvertN(t, room, f->block.dbf.charset, sys);
                break;
            }
            case kColDecimal:
                c.cell.num = ParseField(bytes, w);
                break;
            case kColInteger:
                // Going through the unsigned type of the same width restores the sign: FF FF FF FF
                // reads as -1, not 4294967295.
                c.cell.lng = static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLe(bytes, 4)));
                break;
            case kColSmallInt:
                c.cell.shrt = static_cast<std::int16_t>(static_cast<std::uint16_t>(GetLe(bytes, 2)));
                break;
            case kColDate:
                c.cell.date.year = static_cast<std::int16_t>(static_cast<std::uint16_t>(GetLe(bytes, 2)));
                c.cell.date.month = bytes[2];
                c.cell.date.day = bytes[3];
                break;
            case kColLogical:
                c.cell.logical = bytes[0] ? 1 : 0;
                break;
            case kColFloat:
                if (fd.type == 'N') {
                    c.cell.num = ParseField(bytes, w);
                } else {
                    std::uint64_t bits = GetLe(bytes, 8);
                    std::memcpy(&c.cell.num, &bits, sizeof bits);
                }
                break;
            default:
                return 0;
        }
    }
    // Set only once every wanted column has been decoded, so a failed read leaves the current row
    // as it was.
    f->currentRow = row;
    return 1;
}

// Although it takes a const file, this can settle the answer cached with the marks, just as the
// first row read would.
Flag16 DatReadsNoColumn(const BaseFileRec* f, const ColumnDesc* columns) {
    const DbfLayerHandle* h = f->block.dbf.layer;
    PartialRead* partial = gPartialReadCount ? PartialOf(f) : nullptr;
    if (!h || !columns || !partial) return 0;
    return ReadsNone(partial, f->columnCount < h->fieldCount ? f->columnCount : h->fieldCount, columns) ? 1
                                                                                                        : 0;
}

const std::uint8_t* DatRecordInPlace(BaseFileRec* f, std::int32_t row) {
    DbfLayerHandle* h = f->block.dbf.layer;
    int status = kDbfOk;
    const std::uint8_t* rec = h && f->block.dbf.record ? DbfLayerRecordInBuffer(h, row, &status) : nullptr;
    // The layer's record starts with its deletion mark, and an asterisk there means deleted.
    if (!rec || rec[0] == '*') return nullptr;
    f->currentRow = row;
    // Stepping over the mark makes the offsets from the Place functions fit this pointer and the
    // buffer that DatReadRow fills alike. That buffer itself is not filled on this path.
    return rec + 1;
}

const std::uint8_t* DatRecordOf(const BaseFileRec* f) {
    return static_cast<const std::uint8_t*>(f->block.dbf.record);
}

Flag16 DatTextFieldPlace(const BaseFileRec* f, const ColumnDesc* columns, int column, std::int32_t* offset,
                         std::int32_t* width) {
    const DbfLayerHandle* h = f ? f->block.dbf.layer : nullptr;
    if (!h || !f->block.dbf.record || !columns || column < 0 || column >= f->columnCount ||
        column >= h->fieldCount)
        return 0;
    const ColumnDesc& c = columns[column];
    // With differing character sets a row read would convert the text, so the raw bytes would no
    // longer equal the column's value.
    if (c.cell.type != kColChar || f->block.dbf.charset != SysCharset() || !ValueText(&c.cell)) return 0;
    MemHandle block = c.cell.ptr;
    int w = h->fields[column].width;
    // A smaller block would make DatReadRow cut the text, and the raw bytes could then be longer
    // than the value.
    if (GetHandleSize(&block) < static_cast<std::uint32_t>(w) + 1u) return 0;
    std::int32_t at = 0;
    // Offsets count from the byte after the deletion mark: with widths 4, 2 and 10, the third
    // column lies at 6.
    for (int i = 0; i < column; ++i) at += h->fields[i].width;
    *offset = at;
    *width = w;
    return 1;
}

const char* DatRecordText(const std::uint8_t* record, std::int32_t offset, std::int32_t width,
                          std::size_t* length) {
    if (!record) return nullptr;
    const char* bytes = reinterpret_cast<const char*>(record) + offset;
    *length = TrimmedLength(bytes, strnlen(bytes, static_cast<std::size_t>(width)));
    return bytes;
}

// Compares in one pass without measuring the text first. With a table that maps to capitals, a
// field holding "Oslo" and two blanks equals "OSLO": four bytes match and only blanks follow. An
// empty string equals a field that is empty or all blank.
Flag16 DatRecordTextEquals(const std::uint8_t* record, std::int32_t offset, std::int32_t width,
                           const std::string& mapped, const unsigned char* table) {
    if (!record) return 0;
    const unsigned char* s = record + offset;
    const std::size_t n = mapped.size();
    if (n > static_cast<std::size_t>(width)) return 0;
    for (std::size_t k = 0; k < n; ++k)
        if (!s[k] || table[s[k]] != static_cast<unsigned char>(mapped[k])) return 0;
    // A blank before the end leaves the trimmed text shorter; anything but
    // blanks after it, longer.
    if (n > 0 && IsTrailingSpace(static_cast<char>(s[n - 1]))) return 0;
    // A zero ends the text, so bytes behind it do not count.
    for (std::size_t k = n; k < static_cast<std::size_t>(width) && s[k]; ++k)
        if (!IsTrailingSpace(static_cast<char>(s[k]))) return 0;
    return 1;
}

// Accepts only fields whose bytes are the number itself. A float kept in a number field is text
// and is refused, and so is a date, which DatRecordNumber has no case for.
Flag16 DatNumberFieldPlace(const BaseFileRec* f, const ColumnDesc* columns, int column,
                           std::int32_t* offset) {
    const DbfLayerHandle* h = f ? f->block.dbf.layer : nullptr;
    if (!h || !f->block.dbf.record || !columns || column < 0 || column >= f->columnCount ||
        column >= h->fieldCount)
        return 0;
    const DbfFieldDesc& fd = h->fields[column];
    const int type = columns[column].cell.type;
    bool raw =
        fd.type == 'C' && ((type == kColInteger && fd.width == 4) ||
                           (type == kColSmallInt && fd.width == 2) || (type == kColFloat && fd.width == 8));
    if (!raw) return 0;
    std::int32_t at = 0;
    for (int i = 0; i < column; ++i) at += h->fields[i].width;
    *offset = at;
    return 1;
}

Flag16 DatRecordNumber(const std::uint8_t* record, std::int32_t offset, ValueCell* cell) {
    if (!record) return 0;
    const std::uint8_t* bytes = record + offset;
    // The cell's type must be set beforehand, as it decides how many bytes are read; for other
    // types the cell is left untouched.
    switch (cell->type) {
        case kColInteger:
            cell->lng = static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLe(bytes, 4)));
            return 1;
        case kColSmallInt:
            cell->shrt = static_cast<std::int16_t>(static_cast<std::uint16_t>(GetLe(bytes, 2)));
            return 1;
        case kColFloat: {
            std::uint64_t bits = GetLe(bytes, 8);
            std::memcpy(&cell->num, &bits, sizeof bits);
            return 1;
        }
        default:
            return 0;
    }
}

Flag16 DatReadOnlyColumns(const BaseFileRec* f, const std::uint8_t* columns) {
    for (int i = 0; i < gPartialReadCount; ++i) {
        if (gPartialReads[i].file != f) continue;
        if (columns) {
            gPartialReads[i].columns = columns;
            // Cleared even when the same array is passed again, which is how marks changed in
            // place take effect.
            gPartialReads[i].checked = false;
        } else {
            // The last entry fills the gap, which keeps the used entries together without shifting
            // the rest.
            gPartialReads[i] = gPartialReads[--gPartialReadCount];
        }
        return 1;
    }
    // Clearing marks that were not set counts as success, so callers may do it unconditionally.
    if (!columns) return 1;
    if (gPartialReadCount >= kDatPartialReadsMax) return 0;
    gPartialReads[gPartialReadCount++] = {f, columns, false, false};
    return 1;
}

Flag16 DatReadsOnlySome(const BaseFileRec* f) {
    return gPartialReadCount && PartialColumns(f) ? 1 : 0;
}

Flag16 DatAppendRow(BaseFileRec* f, std::int32_t* row, ColumnDesc* columns) {
    DbfLayerHandle* h = f->block.dbf.layer;
    std::uint8_t* rec = static_cast<std::uint8_t*>(f->block.dbf.record);
    if (!h || !rec || !columns) return 0;
    // Trailing blanks are dropped for a new row, whereas DatWriteRow keeps them.
    if (!EncodeRecord(f, h, columns, rec, true)) return 0;
    std::int32_t count = 0;
    if (DbfLayerRecordCount(h, &count) != kDbfOk) return 0;
    // Records are numbered from 1, so the new one gets the count plus one: after 10 records it is
    // 11. The file's current row does not move.
    if (DbfLayerAppendRecord(h, count + 1, rec) != kDbfOk) return 0;
    if (row) *row = count + 1;
    return 1;
}

Flag16 DatSameRecordForm(const BaseFileRec* from, const BaseFileRec* to, const ColumnDesc* columns) {
    const DbfLayerHandle* a = from ? from->block.dbf.layer : nullptr;
    const DbfLayerHandle* b = to ? to->block.dbf.layer : nullptr;
    if (!a || !b || !from->block.dbf.record || !to->block.dbf.record || !columns) return 0;
    if (a->recordLength != b->recordLength || a->fieldCount != b->fieldCount ||
        from->columnCount != to->columnCount || to->columnCount != b->fieldCount)
        return 0;
    // Texts pass through unconverted on both sides.
    const int charset = from->block.dbf.charset;
    // A shared character set other than the system's is accepted only when its number lies outside
    // 1 to 56.
    if (to->block.dbf.charset != charset || (charset != SysCharset() && charset >= 1 && charset <= 56))
        return 0;
    for (int i = 0; i < b->fieldCount; ++i) {
        const DbfFieldDesc& x = a->fields[i];
        const DbfFieldDesc& y = b->fields[i];
        if (x.type != y.type || x.width != y.width || x.decimals != y.decimals) return 0;
        // A decimal field is text a reading and a writing would make afresh.
        if (y.type == 'N') return 0;
        const ColumnDesc& c = columns[i];
        switch (c.cell.type) {
            case kColChar: {
                // A reading takes the whole field.
                MemHandle block = c.cell.ptr;
                // With a smaller block a reading would cut the text, while a straight copy would
                // keep all of it.
                if (!ValueText(&c.cell) || GetHandleSize(&block) < y.width + 1u) return 0;
                break;
            }
            case kColInteger:
            case kColSmallInt:
            case kColDate:
            case kColLogical:
            case kColFloat:
                break;
            default:
                return 0;
        }
    }
    return 1;
}

int DatCopyRecords(BaseFileRec* from, std::int32_t first, std::int32_t count, BaseFileRec* to,
                   std::int32_t* firstNew) {
    DbfLayerHandle* a = from->block.dbf.layer;
    DbfLayerHandle* b = to->block.dbf.layer;
    if (!a || !b || count <= 0) return kDatCopyReadFailed;
    std::int32_t total = 0;
    // Counted before the copy, because the first new row's number is derived from it.
    if (DbfLayerRecordCount(b, &total) != kDbfOk) return kDatCopyWriteFailed;
    bool readFailed = false;
    if (DbfLayerCopyRecords(a, first, count, b, &readFailed) != kDbfOk)
        return readFailed ? kDatCopyReadFailed : kDatCopyWriteFailed;
    // Leaves the source where reading the rows one by one would have: copying 3 rows from row 5
    // ends at row 7, and a target that had 10 rows gets its first new one at 11.
    from->currentRow = first + count - 1;
    *firstNew = total + 1;
    return kDatCopyDone;
}

Flag16 DatWriteRow(BaseFileRec* f, std::int32_t row, ColumnDesc* columns) {
    DbfLayerHandle* h = f->block.dbf.layer;
    std::uint8_t* rec = static_cast<std::uint8_t*>(f->block.dbf.record);
    if (!h || !rec || !columns) return 0;
    // The texts keep their trailing blanks here as far as the field has room. A column that cannot
    // be encoded stops the call before the file is touched, though the shared buffer may already
    // be partly overwritten.
    if (!EncodeRecord(f, h, columns, rec, false)) return 0;
    if (DbfLayerWriteRecord(h, row, rec) != kDbfOk) return 0;
    f->currentRow = row;
    return 1;
}
