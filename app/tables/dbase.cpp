// The dBASE table driver.
#include "tables/dbase.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/registry.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/dbflayer.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

// Fields of these two types get no column, yet their bytes still take up room in the record. A
// loop that walks a record must therefore add their width to its offset before it skips them.
bool IsMemo(char type) {
    return type == 'M' || type == 'P';
}
bool IsNumberField(char type) {
    return type == 'N' || type == 'F';
}
// Whether a Decimal column (at most 20 wide, two more than its decimals) holds the field.
bool DecimalHolds(const DbfFieldDesc& fd) {
    // The 2 leaves room for the point and a digit before it. A field of width 10 with 8 decimals
    // passes, one of width 10 with 9 decimals does not and is read as Float.
    return fd.width <= 20 && (fd.decimals == 0 || fd.decimals <= fd.width - 2);
}

bool LocalizeFieldNames() {
    // The call below reads what is set up here. Only the value 1 keeps field names as they are;
    // with any other result DbfFieldName reduces them to capitals, digits and underscores.
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, 0, "ReportLocalizeFieldNames",
                        kRegReadNumber);
    return ReadRegistryValue(nullptr, 0) == 1;
}

// Text of one field, trimmed of blanks on both sides, in a zero-terminated copy.
void FieldText(const char* bytes, int width, char* out) {
    // The bytes are copied as they stand, blanks included, and the parsers skip leading blanks
    // themselves. The caller's array needs width + 1 bytes.
    std::memcpy(out, bytes, width);
    out[width] = 0;
}

const char* SkipBlanks(const char* p) {
    while (*p == ' ') ++p;
    return p;
}

// Returns false for a blank field, text that is no number or a value out of range, and then leaves
// the result untouched. Text after the number is ignored.
bool ParseDouble(const char* text, double* out) {
    const char* p = SkipBlanks(text);
    if (!*p) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    double x = std::strtod(p, &end);
    if (end == p || errno == ERANGE) return false;
    *out = x;
    return true;
}

// Both limits are inclusive, and a value outside them fails instead of being clamped. Parsing
// stops at the first character that is no digit, so "12.50" gives 12.
bool ParseLong(const char* text, long long low, long long high, long long* out) {
    const char* p = SkipBlanks(text);
    if (!*p) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (end == p || errno == ERANGE || v < low || v > high) return false;
    *out = v;
    return true;
}

// Returns -1 when any of the n characters is not a digit, a blank included. The text needs no
// terminating zero, so parts of a date can be read straight from the record.
int ParseDigits(const char* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// Writes a number right-aligned into a field; false when its digits do not fit.
bool PutNumber(char* out, int width, int decimals, double value) {
    char text[400];
    // The width in the format is only a minimum, so a number that is too long shows as n > width.
    // With width 5 and 2 decimals, 1234.5 becomes "1234.50", seven characters, and is refused
    // before the field is touched.
    int n = std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    if (n < 0 || n > width) return false;
    char fixed[400];
    NumberToFixedField(fixed, width, decimals, value);
    std::memcpy(out, fixed, width);
    return true;
}

// Pads with blanks on the left and refuses a number with too many characters instead of cutting
// digits. Only width bytes are copied, because fields in a record have no terminating zero.
bool PutInteger(char* out, int width, long long value) {
    char text[64];
    int n = std::snprintf(text, sizeof text, "%*lld", width, value);
    if (n < 0 || n > width) return false;
    std::memcpy(out, text, width);
    return true;
}

void ReportTooWide(const ColumnDesc& c, const char* value) {
    ReportError(kSevError, kMsgValueTooWide, value, c.name);
}

// Builds the record fields from the working cells; memo fields are copied from
// `old` (or blank).
bool BuildRecord(BaseFileRec* f, DbfLayerHandle* layer, ColumnDesc* columns, char* rec, const char* old) {
    // The two indexes move apart: pos advances over every field, col only over fields that have a
    // column. The record built here holds the fields alone; the layer puts the deletion mark in
    // front of them.
    int pos = 0, col = 0;
    int charset = f->block.dbf.charset;
    for (int i = 0; i < layer->fieldCount; ++i) {
        const DbfFieldDesc& fd = layer->fields[i];
        char* out = rec + pos;
        int w = fd.width;
        if (IsMemo(fd.type)) {
            if (old)
                std::memcpy(out, old + pos, w);
            else
                std::memset(out, ' ', w);
            pos += w;
            continue;
        }
        ColumnDesc& c = columns[col++];
        switch (c.cell.type) {
            case kColChar:
            case kColChar25: {
                const char* t = ValueText(&c.cell);
                char* buf = static_cast<char*>(std::malloc(w + 1));
                if (!buf) return false;
                // The format both pads short text with blanks and cuts long text at w bytes, so a
                // null or empty value gives a blank field.
                std::snprintf(buf, w + 1, "%-*.*s", w, w, t ? t : "");
                CsConvertN(buf, w + 1, SysCharset(), charset);
                std::memcpy(out, buf, w);
                std::free(buf);
                break;
            }
            case kColDecimal:
            case kColFloat: {
                double x = c.cell.num;
                int places = fd.type == 'C' ? 0 : c.decimals;
                // An infinite value or NaN is never written and ends in the error below. A Float
                // that does not fit loses places one at a time: 12345678901 in a field of width 19
                // needs 21 characters with 9 places and fits with 7. A Decimal is refused at once.
                bool put = std::isfinite(x) && PutNumber(out, w, places, x);
                // A float too large for its places keeps its value with fewer
                // of them: the field is read back as the number it spells.
                while (!put && std::isfinite(x) && c.cell.type == kColFloat && places > 0)
                    put = PutNumber(out, w, --places, x);
                if (!put) {
                    char text[64];
                    std::snprintf(text, sizeof text, "%.15g", x);
                    ReportTooWide(c, text);
                    return false;
                }
                break;
            }
            case kColInteger:
            case kColSmallInt: {
                // Both integer types go through the same wide value, so one format and one width
                // check serve them.
                long long v = c.cell.type == kColInteger ? c.cell.lng : c.cell.shrt;
                if (!PutInteger(out, w, v)) {
                    char text[32];
                    std::snprintf(text, sizeof text, "%lld", v);
                    ReportTooWide(c, text);
                    return false;
                }
                break;
            }
            case kColDate: {
                char text[32];
                const DateRec& d = c.cell.date;
                // The empty date is written as eight zeros, which DbfReadRow turns back into day,
                // month and year 0.
                if (d.month == 0 && d.day == 0 && d.year == 0)
                    std::snprintf(text, sizeof text, "00000000");
                else
                    std::snprintf(text, sizeof text, "%04d%02d%02d", d.year, d.month, d.day);
                // The text must be exactly eight characters, since the reader takes year, month
                // and day from fixed places. A year above 9999 gives nine and is refused, as is a
                // field narrower than eight.
                if (static_cast<int>(std::strlen(text)) != 8 || w < 8) {
                    ReportTooWide(c, text);
                    return false;
                }
                // DbfOpen also lets a date column sit on a character field, which may be wider
                // than eight bytes; the rest must be blank and not hold bytes of an earlier row.
                std::memset(out, ' ', w);
                std::memcpy(out, text, 8);
                break;
            }
            case kColLogical:
                std::memset(out, ' ', w);
                out[0] = c.cell.logical ? 'T' : 'F';
                break;
            default:
                return false;
        }
        pos += w;
    }
    return true;
}

// The layer handle of a file for a row operation (open while the file is open).
DbfLayerHandle* Layer(BaseFileRec* f) {
    // The row functions share this handle and test it for null. DbfOpen, DbfReadStructure and
    // DbfHasMemo instead open a handle of their own and close it before they return.
    return f->block.dbf.layer;
}

}  // namespace

void DbfFieldName(const char* columnName, char* field, int convert, int charset) {
    // The caller's field must have 11 bytes: at most 10 of the name and a terminating zero.
    // Clearing all of it first also supplies that zero for short names.
    std::memset(field, 0, 11);
    std::size_t n = strnlen(columnName, 10);
    std::memcpy(field, columnName, n);
    // A nonzero convert keeps the name's characters and only changes their character set.
    // Otherwise the loop below makes a plain name, so "Unit price" becomes "UNIT_PRICE".
    if (convert) {
        CsConvertN(field, 11, SysCharset(), charset);
        field[10] = 0;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Both bytes of a two-byte character are replaced together, as the second could look like
        // a letter or digit if tested alone. A lead byte cut off at the end of the name becomes
        // one underscore through the test below.
        if (StrIsLeadByte(field + i) && i + 1 < n) {
            field[i] = field[i + 1] = '_';
            ++i;
            continue;
        }
        char ch = field[i];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))) ch = '_';
        field[i] = ch;
    }
    // A plain name has to begin with a letter, so "2024" becomes "A024". The first character is
    // replaced, not pushed along, which keeps the length within 10.
    if (n > 0 && !(field[0] >= 'A' && field[0] <= 'Z')) field[0] = 'A';
}

Flag16 DbfCreate(BaseFileRec* f, ColumnDesc* columns) {
    int n = f->columnCount;
    if (n > kTableMaxColumns) {
        ReportError(kSevError, kMsgTooManyColumns);
        return 0;
    }
    if (n < 1 || !columns) return 0;
    bool unchanged = LocalizeFieldNames();
    DbfFieldDesc* fields = static_cast<DbfFieldDesc*>(std::calloc(n, sizeof(DbfFieldDesc)));
    if (!fields) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        ColumnDesc& c = columns[i];
        DbfFieldDesc& fd = fields[i];
        DbfFieldName(c.name, fd.name, unchanged, f->block.dbf.charset);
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
                fd.type = 'N';
                // Wide enough for the longest value, -2147483648, which has 11 characters. DbfOpen
                // expects this same width for an Integer column on a number field.
                fd.width = 11;
                break;
            case kColSmallInt:
                fd.type = 'N';
                // Wide enough for -32768, which has 6 characters; DbfOpen checks for the same
                // width.
                fd.width = 6;
                break;
            case kColDate:
                fd.type = 'D';
                fd.width = 8;
                break;
            case kColLogical:
                fd.type = 'L';
                fd.width = 1;
                break;
            case kColChar25:
                fd.type = 'C';
                fd.width = 25;
                // The caller's column is changed as well, so that after creation its type and
                // width agree with the plain character field in the file.
                c.cell.type = kColChar;
                c.width = 25;
                break;
            case kColFloat:
                fd.type = 'N';
                // Nine decimals and the point leave nine characters for the sign and the digits
                // before it. DbfOpen accepts this pair of numbers for a Float column, so the two
                // places must change together.
                fd.width = 19;
                fd.decimals = 9;
                break;
            default:
                std::free(fields);
                return 0;
        }
    }
    int r = DbfLayerCreate(f->data, n, fields);
    std::free(fields);
    return r == kDbfOk ? 1 : 0;
}

// Checks the file's fields against the table's columns, takes over the file's widths and allocates
// the record buffer that DbfReadRow and DbfAppendRow need. The layer handle used for this is
// closed again on every path.
Flag16 DbfOpen(BaseFileRec* f, ColumnDesc* columns) {
    DbfLayerHandle* h = nullptr;
    if (DbfLayerOpen(f->data, &h, kFileAccessRead, nullptr) != kDbfOk) return 0;
    f->rowCount = h->recordCount;
    // When this is set, a Decimal column with decimals counts its width as field width + decimals
    // + 1, so widths must be converted each time they pass between column and file.
    bool flag = f->block.dbf.widthConvention != 0;
    int fields = 0;
    for (int i = 0; i < h->fieldCount; ++i)
        if (!IsMemo(h->fields[i].type)) ++fields;
    // Memo fields are left out of the count, so a table with memos still opens when its other
    // fields match the columns.
    bool ok = fields == f->columnCount;
    int col = 0;
    for (int i = 0; ok && i < h->fieldCount; ++i) {
        const DbfFieldDesc& fd = h->fields[i];
        if (IsMemo(fd.type)) continue;
        ColumnDesc& c = columns[col++];
        int w = c.width, d = c.decimals;
        bool isC = fd.type == 'C', isN = IsNumberField(fd.type);
        switch (c.cell.type) {
            case kColChar:
                ok = isC && fd.width == w;
                break;
            case kColDecimal: {
                // With the flag set, a column of width 13 with 2 decimals stands for a field of
                // width 13 - 2 - 1 = 10. Without decimals the two widths are the same.
                int fileWidth = flag && d > 0 ? w - d - 1 : w;
                ok = isN && fd.width == fileWidth && fd.decimals == d;
                break;
            }
            case kColInteger:
                // A character field of any width is accepted too, because DbfReadRow parses the
                // value from text whatever the field type.
                ok = (isN && fd.width == 11 && fd.decimals == 0) || isC;
                break;
            case kColSmallInt:
                ok = (isN && fd.width == 6 && fd.decimals == 0) || isC;
                break;
            case kColDate:
                ok = fd.type == 'D' || isC;
                break;
            case kColLogical:
                ok = fd.type == 'L' || isC;
                break;
            case kColChar25:
                ok = isC;
                break;
            case kColFloat:
                // Besides the form that DbfCreate writes, this must accept the number fields that
                // DbfReadStructure turns into Float: those too wide for a Decimal, and with the
                // flag set those whose converted width passes 20.
                ok = (isN && ((fd.width == 19 && fd.decimals == 9) || flag || !DecimalHolds(fd))) || isC;
                break;
            default:
                ok = false;
                break;
        }
        if (!ok) break;
        c.width = fd.width;
        c.decimals = fd.decimals;
        // This reverses the conversion made in the check above: a field of width 10 with 2
        // decimals gives column width 13.
        if (flag && c.cell.type == kColDecimal && fd.decimals > 0) c.width = fd.width + fd.decimals + 1;
    }
    if (ok) {
        // A buffer from an earlier open may have another record length, so it is released before a
        // new one is allocated.
        if (f->block.dbf.record) FreeHandle(&f->block.dbf.record);
        void* p = nullptr;
        // The record length counts the deletion mark, while the layer hands over only the fields,
        // one byte less.
        if (!AllocHandle(h->recordLength + 1u, &f->block.dbf.record, &p)) ok = false;
    }
    DbfLayerClose(h);
    return ok ? 1 : 0;
}

// Builds columns from the file's own fields. On success the caller owns the array; on failure
// neither the result pointer nor the column count is changed.
Flag16 DbfReadStructure(BaseFileRec* f, ColumnDesc** out) {
    DbfLayerHandle* h = nullptr;
    if (DbfLayerOpen(f->data, &h, kFileAccessRead, nullptr) != kDbfOk) return 0;
    bool flag = f->block.dbf.widthConvention != 0;
    int n = 0;
    for (int i = 0; i < h->fieldCount; ++i)
        if (!IsMemo(h->fields[i].type)) ++n;
    ColumnDesc* cols = ColumnDescsAlloc(n);
    if (!cols) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        DbfLayerClose(h);
        return 0;
    }
    int col = 0;
    for (int i = 0; i < h->fieldCount; ++i) {
        const DbfFieldDesc& fd = h->fields[i];
        if (IsMemo(fd.type)) continue;
        ColumnDesc& c = cols[col++];
        switch (fd.type) {
            case 'C':
                c.cell.type = kColChar;
                break;
            case 'D':
                c.cell.type = kColDate;
                break;
            case 'F':
            case 'N':
                c.cell.type = kColDecimal;
                break;
            case 'L':
                c.cell.type = kColLogical;
                break;
            default:
                // One field of an unknown type fails the whole table, since no column type could
                // stand for it.
                ReportError(kSevError, kMsgDbaseFieldTypeUnreadable);
                std::free(cols);
                DbfLayerClose(h);
                return 0;
        }
        // The column name: the field name in lower case with a capital first letter.
        StrCopyBounded(c.name, fd.name, sizeof c.name);
        StrLower(c.name);
        if (c.name[0]) c.name[0] = static_cast<char>(ChrUpper(static_cast<unsigned char>(c.name[0])));
        c.width = fd.width;
        c.decimals = fd.decimals;
        // A number wider than a Decimal column can hold is read as Float.
        if (c.cell.type == kColDecimal && !DecimalHolds(fd)) {
            c.cell.type = kColFloat;
        } else if (flag && c.cell.type == kColDecimal && fd.decimals > 0) {
            // A field of width 12 with 3 decimals gives 16 and stays Decimal. One of width 15 with
            // 6 decimals gives 22, more than a Decimal may have, so it becomes Float and keeps the
            // field's width of 15.
            int w = fd.width + fd.decimals + 1;
            if (w > 20) {
                c.cell.type = kColFloat;
            } else {
                c.width = static_cast<std::uint8_t>(w);
            }
        }
    }
    f->columnCount = n;
    *out = cols;
    DbfLayerClose(h);
    return 1;
}

Flag16 DriverBufferFree(BaseFileRec* f) {
    if (f->block.dbf.record) FreeHandle(&f->block.dbf.record);
    return 1;
}

Flag16 DbfReadRow(BaseFileRec* f, std::int32_t row, ColumnDesc* columns) {
    DbfLayerHandle* h = Layer(f);
    char* rec = static_cast<char*>(f->block.dbf.record);
    if (!h || !rec) return 0;
    int deleted = 0;
    // A row marked as deleted counts as a failed read. The cells and the current row are then left
    // as they were.
    if (DbfLayerReadRecord(h, row, rec, &deleted) != kDbfOk || deleted) return 0;
    int pos = 0, col = 0;
    char text[260];
    for (int i = 0; i < h->fieldCount; ++i) {
        const DbfFieldDesc& fd = h->fields[i];
        int w = fd.width;
        const char* bytes = rec + pos;
        // The offset moves on before the memo test, so that skipping a memo field does not shift
        // the fields after it.
        pos += w;
        if (IsMemo(fd.type)) continue;
        if (col >= f->columnCount) break;
        ColumnDesc& c = columns[col++];
        FieldText(bytes, w, text);
        bool stop = false;
        switch (c.cell.type) {
            case kColChar:
            case kColChar25: {
                char* t = const_cast<char*>(ValueText(&c.cell));
                if (!t) break;
                MemHandle hnd = c.cell.ptr;
                std::size_t room = GetHandleSize(&hnd);
                // The copy is limited by the cell's own memory, with one byte kept for the
                // terminating zero: a field of width 30 in a cell of 26 bytes gives 25 bytes of
                // text.
                std::size_t n = static_cast<std::size_t>(w) < room ? w : (room ? room - 1 : 0);
                std::memcpy(t, bytes, n);
                t[n] = 0;
                // The text is converted before its end is trimmed. Only trailing blanks go, as
                // those are the padding that BuildRecord adds; leading ones belong to the value.
                CsConvertN(t, room, f->block.dbf.charset, SysCharset());
                std::size_t len = std::strlen(t);
                while (len > 0 && (t[len - 1] == ' ' || t[len - 1] == 0)) t[--len] = 0;
                break;
            }
            case kColDecimal:
            case kColFloat: {
                double x = 0;
                // A blank or unreadable number becomes 0, so after reading it cannot be told from
                // a stored zero.
                c.cell.num = ParseDouble(text, &x) ? x : 0;
                break;
            }
            case kColInteger: {
                long long v = 0;
                // A number beyond 32 bits gives 0 and not the nearest limit, so "3000000000" reads
                // as 0.
                c.cell.lng = ParseLong(text, INT32_MIN, INT32_MAX, &v) ? static_cast<std::int32_t>(v) : 0;
                break;
            }
            case kColSmallInt: {
                long long v = 0;
                c.cell.shrt = ParseLong(text, INT16_MIN, INT16_MAX, &v) ? static_cast<std::int16_t>(v) : 0;
                break;
            }
            case kColDate: {
                int y = w >= 8 ? ParseDigits(bytes, 4) : -1;
                int m = w >= 8 ? ParseDigits(bytes + 4, 2) : -1;
                int d = w >= 8 ? ParseDigits(bytes + 6, 2) : -1;
                // One part that is not all digits, or a field narrower than eight, empties the
                // whole date; a half-filled date is never returned.
                if (y < 0 || m < 0 || d < 0) {
                    c.cell.date = DateRec{0, 0, 0};
                } else {
                    c.cell.date.year = static_cast<std::int16_t>(y);
                    c.cell.date.month = static_cast<std::uint8_t>(m);
                    c.cell.date.day = static_cast<std::uint8_t>(d);
                }
                break;
            }
            case kColLogical: {
                char ch = bytes[0];
                // Anything else, a blank or a question mark included, reads as false.
                c.cell.logical = ch == 'T' || ch == 't' || ch == 'Y' || ch == 'y';
                break;
            }
            default:
                stop = true;
                break;
        }
        if (stop) break;
    }
    f->currentRow = row;
    return 1;
}

Flag16 DbfAppendRow(BaseFileRec* f, std::int32_t* row, ColumnDesc* columns) {
    DbfLayerHandle* h = Layer(f);
    char* rec = static_cast<char*>(f->block.dbf.record);
    if (!h || !rec) return 0;
    // There is no earlier row to copy from, so memo fields are written blank. A value that does
    // not fit stops here, before the layer is called.
    if (!BuildRecord(f, h, columns, rec, nullptr)) return 0;
    std::int32_t count = 0;
    // The count includes appended records still waiting in the layer's buffer. The layer accepts
    // only the number after it, so with 10 records the new row must be 11. Success means the
    // record is in that buffer; it reaches the file with a later flush or the close.
    if (DbfLayerRecordCount(h, &count) != kDbfOk) return 0;
    if (DbfLayerAppendRecord(h, count + 1, rec) != kDbfOk) return 0;
    if (row) *row = count + 1;
    return 1;
}

Flag16 DbfWriteRow(BaseFileRec* f, std::int32_t row, ColumnDesc* columns) {
    DbfLayerHandle* h = Layer(f);
    if (!h) return 0;
    // The old and the new record are needed side by side, so both get memory of their own and the
    // file's shared record buffer stays as it is.
    char* old = static_cast<char*>(std::malloc(h->recordLength));
    char* rec = static_cast<char*>(std::malloc(h->recordLength));
    if (!old || !rec) {
        std::free(old);
        std::free(rec);
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    int deleted = 0;
    // The old record supplies the memo fields. A deleted row has to be refused here, because
    // writing a record in the layer also clears its deletion mark and would bring the row back.
    bool ok = DbfLayerReadRecord(h, row, old, &deleted) == kDbfOk && !deleted;
    if (ok) ok = BuildRecord(f, h, columns, rec, old);
    // Reached only when every value fitted, so a refused value leaves the stored row unchanged.
    if (ok) ok = DbfLayerWriteRecord(h, row, rec) == kDbfOk;
    if (ok) f->currentRow = row;
    std::free(old);
    std::free(rec);
    return ok ? 1 : 0;
}

Flag16 DbfDeleteRow(BaseFileRec* f, std::int32_t row) {
    DbfLayerHandle* h = Layer(f);
    if (!h) return 0;
    // The record is only marked and keeps its place, so the numbers of the rows after it stay
    // valid.
    if (DbfLayerDeleteRecord(h, row) != kDbfOk) return 0;
    f->currentRow = row;
    return 1;
}

// Returns 0 both for a table without memo fields and for a file that could not be opened.
Flag16 DbfHasMemo(BaseFileRec* f) {
    DbfLayerHandle* h = nullptr;
    if (DbfLayerOpen(f->data, &h, kFileAccessRead, nullptr) != kDbfOk) return 0;
    bool memo = false;
    for (int i = 0; i < h->fieldCount; ++i)
        if (IsMemo(h->fields[i].type)) memo = true;
    DbfLayerClose(h);
    return memo ? 1 : 0;
}
