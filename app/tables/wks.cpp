// The Lotus worksheet driver: record reading, cell seeking, ranges, row
// formats, column building and row reading. Worksheets are only read.
#include "tables/wks.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/charset.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/identifier.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/sheetrange.h"
#include "tables/tablerec.h"

namespace {

// Reads Lotus worksheets of two record layouts as tables, moving forward through the file one
// record at a time. The structure calls open the file, scan it for its range, names and widths,
// settle the table's range and leave a WksSheet in the file block; building the columns takes a
// further pass that derives types from the cells. The driver open needs that state, and row
// reading then seeks each cell from the current position. Record body, position and error are
// shared through the WksSheet, so reading a record replaces the one before it.
enum : std::int16_t {
    kWksErrRead = 27,
    kWksErrOrder = 36,
    kWksErrOpen = 38,
    kWksErrNotSheet = 39,
    kWksErrPassword = 42
};

// The limit counts (format, count) pairs over the rows of the sheet, including the pair that ends
// each row's list.
constexpr int kMaxRuns = 31998;
constexpr int kMaxColumns = 250;
constexpr int kMaxRow = 32767;  // rows are kept in 16 bits

// Words are stored low byte first: the bytes 06 04 give 0x0406. Joining single bytes also works at
// odd offsets in the body.
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The string record of a formula (26 or 51) is not a cell, so cell walks pass over it.
bool IsCell(const WksSheet* s, int type) {
    if (s->newer) return type >= 20 && type <= 25;
    return type >= 13 && type <= 16;
}

bool IsString(const WksSheet* s, int type) {
    return type == (s->newer ? 26 : 51);
}

bool IsFormula(const WksSheet* s, int type) {
    return type == (s->newer ? 25 : 16);
}

// The position of the current record, when it is a cell long enough to hold one.
bool CellPos(const WksSheet* s, WksCellPos* pos) {
    // In the newer layout the row comes first, then sheet and column in a byte each. In the older
    // one a format byte comes first, which moves the column to byte 1 and the row to byte 3, and
    // the sheet is always 0.
    if (!IsCell(s, s->type)) return false;
    if (s->newer) {
        if (s->length < 4) return false;
        pos->row = U16(s->body);
        pos->sheet = s->body[2];
        pos->column = s->body[3];
    } else {
        if (s->length < 5) return false;
        pos->sheet = 0;
        pos->column = U16(s->body + 1);
        pos->row = U16(s->body + 3);
    }
    return true;
}

// Orders by sheet, then row, then column. WksNextCell requires this order of the file, and
// WksSeekCell relies on it to tell when a cell is absent.
int Compare(const WksCellPos& a, const WksCellPos& b) {
    if (a.sheet != b.sheet) return a.sheet < b.sheet ? -1 : 1;
    if (a.row != b.row) return a.row < b.row ? -1 : 1;
    if (a.column != b.column) return a.column < b.column ? -1 : 1;
    return 0;
}

// Type 0xFFFF is a cell in neither layout, so there is no current position until a record is read.
// The error is left alone; callers that want it cleared do so themselves.
void Rewind(WksSheet* s) {
    s->nextOffset = 0;
    s->haveNext = false;
    s->previous = WksCellPos{};
    s->type = 0xFFFF;
    s->length = 0;
}

// Reads one record (the body with the next header); false and error 27 when
// it cannot be read whole.
bool ReadOne(WksSheet* s) {
    // The header has usually come in with the body before it; only after a rewind, a stepped-over
    // body or a short read must it be fetched here.
    if (!s->haveNext) {
        std::uint8_t header[4];
        if (FileSeek(s->file, s->nextOffset, SEEK_SET) < 0 || FileRead(s->file, header, 4) != 4) {
            s->error = kWksErrRead;
            return false;
        }
        s->nextType = U16(header);
        s->nextLength = U16(header + 2);
        s->nextOffset += 4;
        s->haveNext = true;
    }
    WksCellPos pos;
    // Must run before type, length and body are replaced. Only a cell updates the previous
    // position, so it survives other records lying between two cells.
    if (CellPos(s, &pos)) s->previous = pos;
    s->type = s->nextType;
    s->length = s->nextLength;
    s->haveNext = false;
    std::int32_t want = s->length + 4;
    // The buffer must hold the body and the four header bytes read along with it.
    if (s->length + 4 > kWksBodySize) {
        // A body larger than any record the driver reads: stepped over, kept empty.
        std::int32_t at = s->nextOffset + s->length;
        if (at > FileGetLength(s->file)) {
            s->error = kWksErrRead;
            return false;
        }
        s->nextOffset = at;
        // A type that no reader matches, so callers skip the record like one they do not know. No
        // next header was read, so the next call seeks to it.
        s->type = 0xFFFE;
        s->length = 0;
        return true;
    }
    if (FileSeek(s->file, s->nextOffset, SEEK_SET) < 0) {
        s->error = kWksErrRead;
        return false;
    }
    std::int32_t got = FileRead(s->file, s->body, want);
    // A short read is accepted as long as the body is whole, since the last record has no header
    // after it.
    if (got < s->length) {
        s->error = kWksErrRead;
        return false;
    }
    s->nextOffset += s->length;
    if (got == want) {
        s->nextType = U16(s->body + s->length);
        s->nextLength = U16(s->body + s->length + 2);
        s->nextOffset += 4;
        s->haveNext = true;
    }
    // The next header is already decoded; clearing it keeps its bytes from being taken for part of
    // this body.
    std::memset(s->body + s->length, 0, 4);
    return true;
}

// The Lotus format byte of a cell at (row, column) of the current record.
int CellFormat(const WksSheet* s, int row, int column) {
    // The older layout carries the format in the cell itself. The newer one keeps it per row, in
    // the runs that ReadRowFormats collects.
    if (!s->newer) return s->length > 0 ? s->body[0] : 0x7F;
    if (s->rowRuns.empty() || row < 0 || row >= static_cast<int>(s->rowRuns.size())) return s->defaultFormat;
    std::int32_t at = s->rowRuns[row];
    if (at < 0) return s->defaultFormat;
    int covered = 0;
    // Row entries count pairs, hence the doubling. With the pairs (a, 3) and (b, 2), column 4 is
    // not below 3, so covered becomes 3, and 4 < 5 gives b. Columns beyond the listed ones take
    // the sheet's default.
    for (std::size_t i = static_cast<std::size_t>(at) * 2; i + 1 < s->runs.size(); i += 2) {
        int count = s->runs[i + 1];
        if (count == 0) break;
        if (column < covered + count) return s->runs[i];
        covered += count;
    }
    return s->defaultFormat;
}

enum FormatClass { kClassFloat, kClassDecimal, kClassDate, kClassText };

// Bits 4 to 6 choose the kind and the low four bits the detail; the top bit is ignored. For
// example 0x22 is kind 2, detail 2: a decimal with 2 places. Kind 7 holds the dates, so 0x72 is a
// date in both layouts.
FormatClass ClassOf(const WksSheet* s, int format, int* decimals) {
    int kind = (format >> 4) & 7, detail = format & 15;
    *decimals = 0;
    bool dateDetail = detail == 2 || detail == 3 || detail == 4 || detail == 9 || detail == 10;
    if (s->newer) {
        if (kind == 1) return kClassFloat;
        // This kind counts its places from two: 0x30 gives 2 decimals, 0x31 gives 3.
        if (kind == 3) {
            *decimals = detail + 2;
            return kClassDecimal;
        }
        if (kind == 7) {
            if (dateDetail) return kClassDate;
            if (detail == 5 || detail == 13) return kClassText;
            return kClassFloat;
        }
        *decimals = detail;
        return kClassDecimal;
    }
    // 0x7F is also what CellFormat returns for an empty record body.
    if ((format & 0x7F) == 0x7F) return kClassFloat;
    if (kind == 7) return dateDetail ? kClassDate : kClassFloat;
    *decimals = detail;
    return kClassDecimal;
}

// Numbers that are not finite stand for no value here, so their cells read as empty.
bool NumberIsMarker(double v) {
    return std::isnan(v) || std::isinf(v);
}

// A text of the current record from `at`, zero-terminated within the body.
void RecordText(const WksSheet* s, int at, char* out, int size) {
    // The text ends at the record's length, at a zero byte or at the buffer's last place,
    // whichever comes first. A start beyond the body gives an empty text.
    int n = 0;
    while (at + n < s->length && s->body[at + n] && n < size - 1) ++n;
    if (at >= s->length) n = 0;
    std::memcpy(out, s->body + at, static_cast<std::size_t>(n));
    out[n] = '\0';
    // Converted in place: the newer layout by the file's LMBCS group, the older one from LICS to
    // the system character set.
    if (s->newer)
        CsFromLmbcs(s->lmbcsGroup, out);
    else
        CsConvertN(out, static_cast<std::size_t>(size), kCharsetLics, SysCharset());
}

// The date of a day serial: day 1 is 1 January 1900, and the serial counts the
// 29 February 1900 that never was.
void SerialDate(double serial, char* out) {
    // The fraction of the serial, its time of day, is dropped. Serial 1 adds 0 days and gives 1
    // January 1900; 61 adds 59 and gives 1 March. Both 59 and 60 add 58 and give 28 February.
    std::int32_t n = static_cast<std::int32_t>(serial);
    DateRec base{1900, 1, 1};
    std::int32_t day = DateToDayNumber(base) + n - 1 - (n > 59 ? 1 : 0);
    DateRec d{};
    if (!DateFromDayNumber(day, &d) || d.year < 1 || d.year > 9999) {
        out[0] = '\0';
        return;
    }
    char digits[24];
    std::snprintf(digits, sizeof digits, "%4.4d%2.2d%2.2d", d.year, d.month, d.day);
    // Eight digits, year first, and the ending zero: the output needs room for nine characters. A
    // date outside years 1 to 9999 gives an empty text instead.
    std::memcpy(out, digits, 9);
}

// A text of the value at a cell, as the column reads it.
struct CellText {
    char kind = 0;  // 0 empty
    FormatClass fclass = kClassFloat;
    int decimals = 0;
    std::int32_t integer = 0;
    double number = 0;
    char text[512] = {};
};

// Decodes the current cell (and, for a formula, its string record after it).
bool DecodeCurrent(WksSheet* s, CellText* c) {
    WksCellPos pos;
    if (!CellPos(s, &pos)) return false;
    // The format is taken before the next read, because a formula's string record has no position
    // or format of its own.
    c->fclass = ClassOf(s, CellFormat(s, pos.row, pos.column), &c->decimals);
    // Reading on makes the string record the current one. Afterwards CellPos fails and the
    // formula's position is kept as the previous one, which WksSeekCell is prepared for.
    if (IsFormula(s, s->type) && s->haveNext && IsString(s, s->nextType)) {
        if (!ReadOne(s)) return false;
        c->kind = kWksString;
        RecordText(s, s->newer ? 4 : 5, c->text, sizeof c->text);
        return true;
    }
    return WksCellValue(s, &c->kind, &c->integer, &c->number, c->text, sizeof c->text) != 0;
}

// Column kinds while the columns are built.
enum ColKind { kKindNone, kKindChar, kKindDecimal, kKindSmallInt, kKindDate, kKindFloat };

struct Building {
    ColKind kind = kKindNone;
    int width = 0;
    int decimals = 0;
};

// Adds one cell to what is known of its column. The width only grows, and a column that has become
// text stays text whatever follows.
void Merge(Building* b, ColKind cell, int decimals, int width) {
    if (width > b->width) b->width = width;
    switch (cell) {
        case kKindChar:
            b->kind = kKindChar;
            break;
        case kKindDecimal:
            if (b->kind == kKindChar || b->kind == kKindFloat) break;
            // Among decimal cells the largest number of places wins: 2 and then 4 gives 4, and a
            // later 2 leaves it at 4.
            b->decimals = b->kind == kKindDecimal && b->decimals > decimals ? b->decimals : decimals;
            b->kind = kKindDecimal;
            break;
        case kKindSmallInt:
            // Whole numbers leave a decimal or float column as it is, but mixed with dates they
            // turn the column into text.
            if (b->kind == kKindNone || b->kind == kKindSmallInt)
                b->kind = kKindSmallInt;
            else if (b->kind == kKindDate)
                b->kind = kKindChar;
            break;
        case kKindDate:
            b->kind = b->kind == kKindNone || b->kind == kKindDate ? kKindDate : kKindChar;
            break;
        case kKindFloat:
            if (b->kind != kKindChar) b->kind = kKindFloat;
            break;
        default:
            break;
    }
}

ColKind KindOfClass(FormatClass c) {
    switch (c) {
        case kClassDate:
            return kKindDate;
        case kClassText:
            return kKindChar;
        case kClassDecimal:
            return kKindDecimal;
        default:
            return kKindFloat;
    }
}

// The kind and width a cell gives its column.
ColKind CellKind(const WksSheet* s, int recordType, const CellText& c, int* width) {
    switch (c.kind) {
        case kWksLabel:
        case kWksString:
            *width = static_cast<int>(std::strlen(c.text));
            return kKindChar;
        case kWksInteger:
            // A whole number stays a small integer even under a decimal or float format; only a
            // date or text format changes its kind.
            if (s->newer) {  // the compact number
                *width = c.fclass == kClassDate ? 10 : 6;
                return KindOfClass(c.fclass) == kKindFloat || KindOfClass(c.fclass) == kKindDecimal
                           ? kKindSmallInt
                           : KindOfClass(c.fclass);
            }
            *width = c.fclass == kClassDate ? 10 : 6;
            return c.fclass == kClassDate ? kKindDate : kKindSmallInt;
        case kWksNumber:
            // Record 24 is the compact number, so it asks for width 6 where a full number asks for
            // 10. The caller passes the type it noted before decoding, as decoding can move to
            // another record.
            if (s->newer && recordType == 24) {
                *width = c.fclass == kClassDate ? 10 : 6;
                return KindOfClass(c.fclass);
            }
            *width = 10;
            return KindOfClass(c.fclass);
        case kWksFormula:
            *width = 10;
            return KindOfClass(c.fclass);
        default:
            *width = 0;
            return kKindNone;
    }
}

// The text a cell value is handed to its column as.
void ValueTextOf(const CellText& c, bool charColumn, char* out, std::size_t size) {
    switch (c.kind) {
        case kWksLabel:
        case kWksString:
            StrCopyBounded(out, c.text, size);
            return;
        case kWksInteger:
            // Dates are handed over as eight digits, the form SerialDate writes.
            if (c.fclass == kClassDate)
                SerialDate(c.integer, out);
            else
                std::snprintf(out, size, "%d", static_cast<int>(c.integer));
            return;
        case kWksNumber:
        case kWksFormula:
            // Seventeen digits carry a double over exactly, while fifteen read better in a text
            // column: 0.1 becomes 0.1 there and 0.10000000000000001 elsewhere.
            if (c.fclass == kClassDate)
                SerialDate(c.number, out);
            else
                std::snprintf(out, size, charColumn ? "%.15g" : "%.17g", c.number);
            return;
        default:
            out[0] = '\0';
            return;
    }
}

WksSheet* StateOf(BaseFileRec* f) {
    return static_cast<WksSheet*>(f->block.sheet.state);
}

// The block owns the state. The pointer is cleared, so a second call does nothing and a later
// driver open sees that there is no state.
void FreeState(BaseFileRec* f) {
    WksSheet* s = StateOf(f);
    if (!s) return;
    delete s;
    f->block.sheet.state = nullptr;
}

struct NamedRange {
    std::string name;
    std::int16_t fc, fr, lc, lr, fs, ls;
};

// What one pass over the records tells about the file.
struct FileFacts {
    // The last column and row start at -1. An older file without a range record keeps them, and
    // FindRange then refuses the sheet unless a range given by name or by cells replaces them.
    std::int16_t fc = 0, fr = 0, lc = -1, lr = -1, fs = 0, ls = 0;
    bool haveTitles = false;
    std::vector<NamedRange> names;
    std::vector<std::pair<int, int>> widths;  // (column, width) of the current sheet
    std::vector<std::pair<int, std::vector<std::pair<int, int>>>> sheetWidths;
};

// Walks the whole file up to the end record, type 1; a file that stops before it fails. Title rows
// and the default width go straight into the sheet, the rest into the facts. The position is left
// at the end, so callers must rewind before looking for cells.
bool ScanFile(WksSheet* s, FileFacts* facts) {
    Rewind(s);
    if (!ReadOne(s)) return false;  // the beginning-of-file record
    // WksOpen has already required 26 bytes of this record, so the fixed offsets need no length
    // check here.
    if (s->newer) {
        const std::uint8_t* b = s->body;
        facts->fr = static_cast<std::int16_t>(U16(b + 4));
        facts->fs = b[6];
        facts->fc = b[7];
        facts->lr = static_cast<std::int16_t>(U16(b + 8));
        facts->ls = b[10];
        facts->lc = b[11];
        // A zero group byte is taken as group 1.
        s->lmbcsGroup = b[16] ? b[16] : 1;
    }
    // In the older layout, width records count only in an unbroken run right after a window record
    // (type 7). Both of those branches continue past the reset at the loop's end; any other record
    // ends the run.
    bool afterWindow = false;
    for (;;) {
        if (!ReadOne(s)) return false;
        if (s->type == 1) break;
        const std::uint8_t* b = s->body;
        int n = s->length;
        if (!s->newer) {
            if (s->type == 6 && n >= 8) {
                facts->fc = static_cast<std::int16_t>(U16(b));
                facts->fr = static_cast<std::int16_t>(U16(b + 2));
                facts->lc = static_cast<std::int16_t>(U16(b + 4));
                facts->lr = static_cast<std::int16_t>(U16(b + 6));
            } else if (s->type == 7 && n >= 20) {
                s->defaultWidth = static_cast<std::int16_t>(U16(b + 6));
                s->titleRows = static_cast<std::int16_t>(U16(b + 18));
                facts->haveTitles = true;
                afterWindow = true;
                continue;
            } else if (s->type == 8 && n >= 3 && afterWindow) {
                facts->widths.push_back({U16(b), b[2]});
                continue;
            } else if ((s->type == 11 || s->type == 71) && n >= 24) {
                // A name may fill all 16 bytes without a zero, so a 17th byte ends it.
                char name[17];
                std::memcpy(name, b, 16);
                name[16] = '\0';
                // The older layout has one sheet, so both sheet numbers are 0.
                facts->names.push_back(
                    {name, static_cast<std::int16_t>(U16(b + 16)), static_cast<std::int16_t>(U16(b + 18)),
                     static_cast<std::int16_t>(U16(b + 20)), static_cast<std::int16_t>(U16(b + 22)), 0, 0});
            }
        } else {
            if (s->type == 5 && n >= 16) {
                s->titleRows = static_cast<std::int16_t>(U16(b + 14));
                facts->haveTitles = true;
            } else if (s->type == 6 && n >= 5) {
                s->defaultWidth = b[4];
            } else if (s->type == 7 && n >= 1) {
                // The sheet, a byte of its own, then (column, width) pairs.
                std::vector<std::pair<int, int>> w;
                for (int i = 2; i + 1 < n; i += 2) w.push_back({b[i], b[i + 1]});
                facts->sheetWidths.push_back({b[0], w});
            } else if (s->type == 9 && n >= 26) {
                char name[17];
                std::memcpy(name, b + 2, 16);
                name[16] = '\0';
                facts->names.push_back({name, b[21], static_cast<std::int16_t>(U16(b + 18)), b[25],
                                        static_cast<std::int16_t>(U16(b + 22)), b[20], b[24]});
            }
        }
        afterWindow = false;
    }
    return true;
}

// The row formats of the current sheet (newer format).
bool ReadRowFormats(WksSheet* s) {
    s->runs.clear();
    if (s->lastRow < 0) return false;
    // Here -1 means that the row has no formats of its own and takes the default. The list is
    // sized by lastRow, which must be set before this call.
    s->rowRuns.assign(static_cast<std::size_t>(s->lastRow) + 1, -1);
    Rewind(s);
    bool inFormats = false;
    for (;;) {
        if (!ReadOne(s)) return false;
        if (s->type == 1) break;
        if (s->type != 19 && s->type != 27) {
            // The format records are taken as one block: the first other record after them ends
            // the pass, so the cells need not be read.
            if (inFormats) break;
            continue;
        }
        inFormats = true;
        // Records of type 27 keep the block going but are not used, nor are formats of other
        // sheets.
        if (s->type != 19 || s->length < 4 || s->body[0] != s->currentSheet) continue;
        const std::uint8_t* b = s->body;
        int kind = b[1];
        int row = U16(b + 2);
        // Kind 1 sets the sheet's default format, kind 2 gives a row the formats of another, and
        // kind 0 lists a row's own.
        if (kind == 1) {
            if (s->length >= 5) s->defaultFormat = b[4];
        } else if (kind == 2) {
            if (s->length < 8 || U16(b + 4) != s->currentSheet) continue;
            int from = U16(b + 6);
            // Only the index is copied, so both rows share the same pairs. The source row must
            // have been read earlier; otherwise the copy is -1 and the default applies.
            if (row <= s->lastRow && from <= s->lastRow) s->rowRuns[row] = s->rowRuns[from];
        } else if (kind == 0) {
            if (row > s->lastRow) continue;
            s->rowRuns[row] = static_cast<std::int32_t>(s->runs.size() / 2);
            int p = 4;
            while (p + 4 <= s->length) {
                const std::uint8_t* e = b + p;
                int count = 1;
                // The top bit of the fourth byte says that a fifth follows with the number of
                // further columns alike: a 2 there makes a count of 3. Without it the entry is
                // four bytes long and covers one column.
                if (e[3] & 0x80) {
                    if (p + 5 > s->length) break;
                    count = e[4] + 1;
                    p += 5;
                } else {
                    p += 4;
                }
                // Stops one short of the limit, to leave room for the pair that ends the row.
                if (static_cast<int>(s->runs.size() / 2) >= kMaxRuns - 1) return false;
                s->runs.push_back(static_cast<std::uint8_t>(e[3] & 0x7F));
                s->runs.push_back(static_cast<std::uint8_t>(count));
            }
            if (static_cast<int>(s->runs.size() / 2) >= kMaxRuns) return false;
            // The zero count ends the row's list; without it CellFormat would run on into the
            // pairs of the next row.
            s->runs.push_back(0x7F);
            s->runs.push_back(0);
        }
    }
    s->runs.shrink_to_fit();
    return true;
}

// Opens the file and finds the table's range; the state stays in the block.
bool FindRange(BaseFileRec* f, FileFacts* facts) {
    // State from an earlier call is dropped, so the range is worked out afresh from the file each
    // time.
    FreeState(f);
    std::int16_t error = 0;
    WksSheet* s = WksOpen(f->data, kFileAccessRead, &error);
    if (!s) {
        // WksOpen returns null without an error code only when the state could not be allocated.
        if (error == 0) {
            ReportError(kSevError, kMsgNoMemoryForOperation);
        } else {
            WksReportError(f->data, nullptr, error);
        }
        return false;
    }
    // Stored before the scan, so that FailStructure can free it whichever later step fails.
    f->block.sheet.state = s;
    if (!ScanFile(s, facts)) {
        WksReportError(f->data, s, s->error);
        return false;
    }
    std::int16_t fc = facts->fc, fr = facts->fr, lc = facts->lc, lr = facts->lr;
    std::int16_t fs = facts->fs, ls = facts->ls;
    // Rows count from 0, so the number of title rows is also the index of the first row below
    // them: one title row makes the data start at row 1.
    if (s->titleRows > 0) fr = s->titleRows;
    s->currentSheet = static_cast<std::uint8_t>(fs);
    if (s->newer) {
        const char* word = LoadResString(kStrSheetWhole);
        // Each sheet gets an entry that can be chosen by name. A letter is added only when there
        // are several, and all share the extent given in the file header.
        for (int sheet = fs; sheet <= ls; ++sheet) {
            WksSheetName e{};
            char letters[8];
            WksColumnName(letters, sheet);
            if (ls > fs)
                std::snprintf(e.name, sizeof e.name, "%.16s %s", word, letters);
            else
                std::snprintf(e.name, sizeof e.name, "%.16s", word);
            e.firstRow = fr;
            e.firstColumn = fc;
            e.lastRow = lr;
            e.lastColumn = lc;
            e.sheet = static_cast<std::uint8_t>(sheet);
            e.sheetEntry = 1;
            s->sheets.push_back(e);
        }
    }
    const char* range = f->block.sheet.range;
    if (range[0]) {
        // A range text is tried as a sheet entry, then as a name in the file, then as cell
        // coordinates. A name that looks like a cell range therefore wins over the coordinates.
        bool found = false;
        for (const WksSheetName& e : s->sheets)
            if (std::strcmp(e.name, range) == 0) {
                fc = e.firstColumn, fr = e.firstRow, lc = e.lastColumn, lr = e.lastRow;
                fs = ls = e.sheet;
                found = true;
            }
        if (!found) {
            for (const NamedRange& n : facts->names)  // the last of a name wins
                if (n.name == range) {
                    fc = n.fc, fr = n.fr, lc = n.lc, lr = n.lr, fs = n.fs, ls = n.ls;
                    found = true;
                }
        }
        if (!found) {
            SheetCellRange r;
            found =
                SheetParseCellRange(range, s->newer != 0, &r) && r.lastColumn < 256 && r.lastRow <= kMaxRow;
            if (found) {
                fc = static_cast<std::int16_t>(r.firstColumn), fr = static_cast<std::int16_t>(r.firstRow);
                lc = static_cast<std::int16_t>(r.lastColumn), lr = static_cast<std::int16_t>(r.lastRow);
                // Coordinates without a sheet mean the file's first sheet, and a missing last
                // sheet means the same as the first.
                fs = static_cast<std::int16_t>(r.firstSheet >= 0 ? r.firstSheet : s->currentSheet);
                ls = static_cast<std::int16_t>(r.lastSheet >= 0 ? r.lastSheet : fs);
            }
        }
        if (!found) {
            ReportError(kSevError, kMsgSheetRangeNotFound, range);
            return false;
        }
        if (fs != ls) {
            ReportError(kSevError, kMsgSheetRangeSheets);
            return false;
        }
        s->currentSheet = static_cast<std::uint8_t>(fs);
    }
    // Rows and columns come from the file as 16-bit words: a damaged header or
    // name gives negative ones, which no sheet holds.
    if (fc < 0 || fr < 0 || lc < 0 || lr < 0) {
        WksReportError(f->data, s, kWksErrRead);
        return false;
    }
    // Both ends are included: columns 0 to 249 make 250, the most allowed.
    if (lc < fc || lr < fr || lc - fc + 1 > kMaxColumns) {
        ReportError(kSevError, kMsgSheetRangeInvalid, range[0] ? range : LoadResString(kStrSheetWhole));
        return false;
    }
    s->firstColumn = fc;
    s->firstRow = fr;
    s->lastColumn = lc;
    s->lastRow = lr;
    f->columnCount = lc - fc + 1;
    f->rowCount = lr - fr + 1;
    // Needs currentSheet and lastRow, so it comes after the range is stored.
    if (s->newer && !ReadRowFormats(s)) {
        ReportError(kSevError, kMsgSheetRowFormats);
        return false;
    }
    return true;
}

// Returns false, so a caller can clean up and fail in one statement. The message has already been
// reported.
bool FailStructure(BaseFileRec* f) {
    FreeState(f);
    FileCloseIfOpen(f->data);
    return false;
}

}  // namespace

WksSheet* WksOpen(FileHandle file, int access, std::int16_t* error) {
    *error = 0;
    if (access != kFileAccessRead) {
        *error = kWksErrOpen;
        return nullptr;
    }
    auto* s = new (std::nothrow) WksSheet;
    // The error stays 0 here, which is how the caller tells lack of memory from a bad file.
    if (!s) return nullptr;
    s->file = file;
    if (FileOpen(file, kFileAccessRead, nullptr) < 0) {
        *error = kWksErrOpen;
        delete s;
        return nullptr;
    }
    Rewind(s);
    bool ok = ReadOne(s);
    // The first record identifies the layout: type 0 with 2 bytes is the older one, type 0 with 26
    // bytes the newer, each with two accepted version words.
    if (ok && s->type == 0 && s->length == 2 && (U16(s->body) == 0x0404 || U16(s->body) == 0x0406)) {
        s->newer = 0;
        s->charset = kCharsetLics;
    } else if (ok && s->type == 0 && s->length == 26 && (U16(s->body) == 0x1000 || U16(s->body) == 0x1002)) {
        s->newer = 1;
        s->charset = kCharsetLmbcs;
        s->lmbcsGroup = s->body[16] ? s->body[16] : 1;
        // A record of type 2 straight after the first marks a password. Its header came in with
        // the first body, so no further read is needed.
        if (s->haveNext && s->nextType == 2) s->error = kWksErrPassword;
    } else {
        s->error = ok ? kWksErrNotSheet : kWksErrRead;
    }
    // On failure the file is closed and the state freed. On success the file stays open and the
    // caller owns the state.
    if (s->error) {
        *error = s->error;
        FileClose(file);
        delete s;
        return nullptr;
    }
    return s;
}

// Closes only the file. The state lives on, because the driver open and the row reads need its
// range and formats.
void WksClose(WksSheet* s) {
    if (s && s->file > 0) FileCloseIfOpen(s->file);
}

// Gives 0 for a record, -1 at the end record and the error code when reading fails.
int WksReadRecord(WksSheet* s) {
    if (!ReadOne(s)) return s->error;
    return s->type == 1 ? -1 : 0;
}

// Moves to the next cell with the same results as WksReadRecord. A cell too short for its
// position, or one placed before the cell ahead of it, is an error, since seeking depends on the
// order; an equal position is let through.
int WksNextCell(WksSheet* s) {
    for (;;) {
        int r = WksReadRecord(s);
        if (r != 0) return r;
        WksCellPos pos;
        if (!IsCell(s, s->type)) continue;
        if (!CellPos(s, &pos)) {
            s->error = kWksErrRead;
            return s->error;
        }
        if (s->previous.row >= 0 && Compare(pos, s->previous) < 0) {
            s->error = kWksErrOrder;
            return s->error;
        }
        return 0;
    }
}

Flag16 WksSeekCell(WksSheet* s, int column, int row) {
    WksCellPos target{s->currentSheet, row, column};
    WksCellPos here;
    // The current record is no cell after a rewind or after a formula's string was read, so the
    // search begins at the next cell.
    if (!CellPos(s, &here)) {
        if (WksNextCell(s) != 0 || !CellPos(s, &here)) return 0;
    }
    if (Compare(target, here) < 0) {
        // The target falls in the gap between two neighbouring cells, so it is absent and nothing
        // need be read. With cells in columns 0 and 3 and the reader on 3, seeks for 1 and 2 both
        // end here.
        if (s->previous.row >= 0 && Compare(target, s->previous) > 0) return 0;
        // The target is not ahead of the previous cell, so the search starts again from the top of
        // the file. Reading rows in ascending order avoids this cost.
        Rewind(s);
        s->error = 0;
        if (WksReadRecord(s) != 0) return 0;  // the beginning-of-file record
        if (WksNextCell(s) != 0 || !CellPos(s, &here)) return 0;
    }
    for (;;) {
        int c = Compare(here, target);
        if (c == 0) return 1;
        // The first cell past the target shows that it is missing. That cell stays current, ready
        // for the next seek.
        if (c > 0) return 0;
        if (WksNextCell(s) != 0 || !CellPos(s, &here)) return 0;
    }
}

// Decodes the current record without moving. The result is 1 in every case; a kind of 0 tells that
// there is no value, as for blank cells, short records and numbers that cannot be represented.
// Integer and number are written only for the kinds that use them.
Flag16 WksCellValue(WksSheet* s, char* kind, std::int32_t* integer, double* number, char* text,
                    int textSize) {
    *kind = 0;
    text[0] = '\0';
    const std::uint8_t* b = s->body;
    int n = s->length;
    if (s->newer) {
        switch (s->type) {
            case 22:
                *kind = kWksLabel;
                RecordText(s, 5, text, textSize);
                return 1;
            case 23:
            case 25: {
                if (n < 14) return 1;
                double v = 0;
                int exponent = U16(b + 12) & 0x7FFF;
                // An exponent of all ones is no number, and one outside a double's range fails the
                // conversion; both leave the cell empty.
                if (exponent == 0x7FFF || !ExtendedToDouble(b + 4, &v)) return 1;
                *number = v;
                *kind = s->type == 23 ? kWksNumber : kWksFormula;
                return 1;
            }
            case 24: {
                if (n < 6) return 1;
                // An even word is twice a whole number: 84 gives 42. In an odd word, bits 1 to 3
                // choose a factor and the bits above hold a signed count: 35 is count 2 with
                // factor 1, 2 * 500 = 1000, and 117 is count 7 with factor 2, 7 * 0.05 = 0.35.
                auto value = static_cast<std::int16_t>(U16(b + 4));
                static const double kFactors[8] = {5000, 500, 0.05, 0.005, 0.0005, 0.00005, 0.0625, 0.015625};
                if (value & 1) {
                    *number = (value >> 4) * kFactors[(value >> 1) & 7];
                    *kind = kWksNumber;
                } else {
                    *integer = value / 2;
                    *kind = kWksInteger;
                }
                return 1;
            }
            case 26:
                *kind = kWksString;
                RecordText(s, 4, text, textSize);
                return 1;
            default:
                return 1;  // cells without a value
        }
    }
    switch (s->type) {
        case 13:
            if (n < 7) return 1;
            *integer = static_cast<std::int16_t>(U16(b + 5));
            *kind = kWksInteger;
            return 1;
        case 14:
        case 16: {
            if (n < 13) return 1;
            double v;
            // Copied, as the number starts at offset 5 and need not be aligned for a double.
            std::memcpy(&v, b + 5, 8);
            if (NumberIsMarker(v)) return 1;
            *number = v;
            *kind = s->type == 14 ? kWksNumber : kWksFormula;
            return 1;
        }
        case 15:
            *kind = kWksLabel;
            RecordText(s, 6, text, textSize);
            return 1;
        case 51:
            *kind = kWksString;
            RecordText(s, 5, text, textSize);
            return 1;
        default:
            return 1;
    }
}

// Scans the whole file, so the reader is left at its end. The result is -1 both when the scan
// fails and when the name is missing, and the outputs are then untouched. If a name occurs twice,
// the last one counts.
int WksFindNamedRange(WksSheet* s, const char* name, std::int16_t* fc, std::int16_t* fr, std::int16_t* lc,
                      std::int16_t* lr, std::int16_t* fs, std::int16_t* ls) {
    FileFacts facts;
    if (!ScanFile(s, &facts)) return -1;
    int found = -1;
    for (const NamedRange& n : facts.names)
        if (n.name == name) {
            *fc = n.fc, *fr = n.fr, *lc = n.lc, *lr = n.lr, *fs = n.fs, *ls = n.ls;
            found = 0;
        }
    return found;
}

void WksColumnName(char* out, int column) {
    SheetColumnLetters(out, column);
}

Flag16 ExtendedToDouble(const std::uint8_t* b, double* out) {
    // Zero is settled first, because it lacks the leading mantissa bit demanded below and would be
    // refused.
    bool zero = (b[0] == 0x00 || b[0] == 0x80);
    for (int i = 1; i < 10 && zero; ++i) zero = b[i] == 0;
    if (zero) {
        *out = 0.0;
        return 1;
    }
    std::uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i) mantissa = (mantissa << 8) | b[i];
    int word = b[8] | (b[9] << 8);
    bool negative = (word & 0x8000) != 0;
    // The exponent bias changes from 16383 to 1023, a difference of 15360. For 1.0 the stored
    // 16383 becomes 1023.
    int exponent = (word & 0x7FFF) - 15360;
    // Refuses mantissas without their leading bit and exponents that a normal double cannot hold;
    // nothing is written then.
    if (!(mantissa >> 63) || exponent <= 0 || exponent >= 2047) return 0;
    // The shift by 11 puts the leading mantissa bit at bit 52, where the mask removes it, as a
    // double implies it. The 11 lowest bits are cut off, not rounded.
    std::uint64_t bits = (static_cast<std::uint64_t>(negative) << 63) |
                         (static_cast<std::uint64_t>(exponent) << 52) |
                         ((mantissa >> 11) & ((1ull << 52) - 1));
    std::memcpy(out, &bits, 8);
    return 1;
}

void WksReportError(FileHandle file, const WksSheet*, std::int16_t error) {
    char path[kPathSize] = {};
    if (file > 0) FileGetPath(file, path);
    // Failed opening and password protection have messages of their own; the other codes share the
    // general read failure.
    MessageId id = error == kWksErrOpen       ? kMsgSheetOpenFailed
                   : error == kWksErrPassword ? kMsgSheetProtected
                                              : kMsgLotusReadFailed;
    ReportError(kSevError, id, path);
}

Flag16 WksOpenStructure(BaseFileRec* f, ColumnDesc** out) {
    FileFacts facts;
    if (!FindRange(f, &facts)) return FailStructure(f);
    WksSheet* s = StateOf(f);
    int count = f->columnCount;
    std::vector<Building> cols(static_cast<std::size_t>(count));
    ColumnDesc* columns = ColumnDescsAlloc(count);
    if (!columns) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return FailStructure(f);
    }
    for (int i = 0; i < count; ++i) {
        // Column letters serve as names until a usable title cell replaces them.
        WksColumnName(columns[i].name, s->firstColumn + i);
        cols[static_cast<std::size_t>(i)].width = 0;
    }
    // Widths start from the sheet's default, then take those recorded for single columns. Columns
    // outside the range are ignored.
    std::vector<int> widths(static_cast<std::size_t>(count), s->defaultWidth);
    auto setWidth = [&](int column, int width) {
        int i = column - s->firstColumn;
        if (i >= 0 && i < count) widths[static_cast<std::size_t>(i)] = width;
    };
    for (auto [column, width] : facts.widths) setWidth(column, width);
    for (auto& [sheet, list] : facts.sheetWidths)
        if (sheet == s->currentSheet)
            for (auto [column, width] : list) setWidth(column, width);
    for (int i = 0; i < count; ++i)
        cols[static_cast<std::size_t>(i)].width = widths[static_cast<std::size_t>(i)];

    Rewind(s);
    s->error = 0;
    // Steps over the beginning-of-file record, so that the loop starts with the first cell.
    bool ok = WksReadRecord(s) == 0;
    while (ok && WksNextCell(s) == 0) {
        WksCellPos pos;
        CellPos(s, &pos);
        int i = pos.column - s->firstColumn;
        if (pos.sheet != s->currentSheet || i < 0 || i >= count) continue;
        // Titles are taken only from the row directly above the range: with data from row 1, that
        // is row 0.
        bool titleRow = f->block.sheet.titles && pos.row == s->firstRow - 1;
        bool rangeRow = pos.row >= s->firstRow && pos.row <= s->lastRow;
        if (!titleRow && !rangeRow) continue;
        // Noted before decoding, which may replace the current record with a formula's string.
        int recordType = s->type;
        CellText c;
        if (!DecodeCurrent(s, &c)) break;
        if (titleRow) {
            char name[32] = {};
            switch (c.kind) {
                case kWksNumber:
                case kWksFormula:
                    if (c.fclass == kClassDate)
                        SerialDate(c.number, name);
                    else
                        std::snprintf(name, sizeof name, "%g", c.number);
                    break;
                case kWksInteger:
                    if (c.fclass == kClassDate)
                        SerialDate(c.integer, name);
                    else
                        std::snprintf(name, sizeof name, "%d", static_cast<int>(c.integer));
                    break;
                case kWksLabel:
                case kWksString:
                    StrCopyBounded(name, c.text, sizeof name);
                    break;
                default:
                    break;
            }
            MakeValidIdentifier(name);
            // A title that leaves no valid identifier keeps the column letter.
            if (name[0]) StrCopyBounded(columns[i].name, name, sizeof columns[i].name);
            continue;
        }
        int width = 0;
        ColKind kind = CellKind(s, recordType, c, &width);
        if (kind != kKindNone) Merge(&cols[static_cast<std::size_t>(i)], kind, c.decimals, width);
    }
    for (int i = 0; i < count; ++i) {
        Building& b = cols[static_cast<std::size_t>(i)];
        ColumnDesc& d = columns[i];
        // Kept between 1 and 254, so that it fits the descriptor's 8-bit width.
        int width = b.width < 1 ? 1 : (b.width > 254 ? 254 : b.width);
        switch (b.kind) {
            case kKindNone:
                // A column without any value still needs a type and becomes a one-character text.
                d.cell.type = kColChar;
                d.width = 1;
                break;
            case kKindChar:
                d.cell.type = kColChar;
                d.width = static_cast<std::uint8_t>(width);
                break;
            case kKindDecimal:
                // A decimal column holds at most 19 characters; a wider one becomes float.
                if (width > 19) {
                    d.cell.type = kColFloat;
                    break;
                }
                d.cell.type = kColDecimal;
                // Leaves room for a leading digit and the point: width 3 with 2 decimals becomes
                // 4, enough for 0.25. Formats give at most 17 decimals, so the sum stays within
                // 19.
                if (width < b.decimals + 2) width = b.decimals + 2;
                d.width = static_cast<std::uint8_t>(width > 19 ? 19 : width);
                d.decimals = static_cast<std::uint8_t>(b.decimals);
                break;
            case kKindSmallInt:
                d.cell.type = kColSmallInt;
                break;
            case kKindDate:
                d.cell.type = kColDate;
                break;
            case kKindFloat:
                d.cell.type = kColFloat;
                break;
        }
    }
    // Names made unique as the engine makes definition names.
    for (int i = 0; i < count; ++i) MakeValidColumnName(columns, count, i);
    // The file is closed, but the state stays in the block for WksDriverOpen.
    WksClose(s);
    f->currentRow = 0;
    *out = columns;
    return 1;
}

Flag16 WksCheckStructure(BaseFileRec* f, ColumnDesc*) {
    // FindRange overwrites the column count, so the expected one is saved first and put back on a
    // mismatch. Only the number of columns is compared, not their names or types.
    int wanted = f->columnCount;
    FileFacts facts;
    if (!FindRange(f, &facts)) return FailStructure(f);
    if (f->columnCount != wanted) {
        ReportError(kSevError, kMsgSheetColumnCount);
        f->columnCount = wanted;
        return FailStructure(f);
    }
    WksClose(StateOf(f));
    f->currentRow = 0;
    return 1;
}

Flag16 WksDriverOpen(BaseFileRec* f, int access) {
    WksSheet* s = StateOf(f);
    // The state must have been left by a structure call; this opens only the file and does not
    // look up the range again.
    if (!s || access != kFileAccessRead || FileOpen(f->data, kFileAccessRead, nullptr) < 0) {
        WksReportError(f->data, s, kWksErrOpen);
        return 0;
    }
    Rewind(s);
    s->error = 0;
    if (WksReadRecord(s) != 0) {
        // An end record in first place sets no error code, so the general read error stands in for
        // it.
        WksReportError(f->data, s, s->error ? s->error : static_cast<std::int16_t>(kWksErrRead));
        FileClose(f->data);
        return 0;
    }
    return 1;
}

Flag16 WksReadRow(BaseFileRec* f, std::int32_t row, ColumnDesc* columns) {
    WksSheet* s = StateOf(f);
    f->currentRow = row;
    char text[512];
    for (int i = 0; i < f->columnCount; ++i) {
        // A fresh value for each column, so a missing cell reads as empty instead of repeating its
        // neighbour.
        CellText c;
        // Table rows count from 1 and sheet rows from 0: with firstRow 1, table row 1 is sheet row
        // 1. A row outside the range gives empty fields, not a failure.
        int sheetRow = s ? s->firstRow + row - 1 : -1;
        if (s && row >= 1 && sheetRow <= s->lastRow && WksSeekCell(s, s->firstColumn + i, sheetRow))
            DecodeCurrent(s, &c);
        ValueTextOf(c, columns[i].cell.type == kColChar, text, sizeof text);
        // A cell of another type does not stop the read: it reads as empty.
        if (!ColumnDescSetTextOrEmpty(&columns[i], text)) return 0;
    }
    return 1;
}

Flag16 WksDriverClose(BaseFileRec* f) {
    // Closing keeps the state, so the table can be opened again; WksDriverFree is what ends it.
    if (f->data > 0) FileCloseIfOpen(f->data);
    return 1;
}

Flag16 WksDriverFree(BaseFileRec* f) {
    if (f->data > 0) FileCloseIfOpen(f->data);
    FreeState(f);
    return 1;
}
