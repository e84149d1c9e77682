// The Excel workbook driver: BIFF record reading through the compound-file
// stream reader, the workbook globals, defined names, ranges, cell values,
// column building and row reading. Workbooks are only read.
#include "tables/xls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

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

// These codes travel in XlsSheet::error and end in XlsReportError, which gives kXlsErrOpen and
// kXlsErrPassword messages of their own and reports the rest as a failed read.
enum : std::int16_t {
    kXlsErrRead = 27,
    kXlsErrSheet = 35,
    kXlsErrOrder = 36,
    kXlsErrOpen = 38,
    kXlsErrVersion = 39,
    kXlsErrPassword = 42
};

// The widest range FindRange accepts, a little below the 256 columns a sheet may have: a range
// A:IV of 256 columns is refused even though the sheet itself is valid.
constexpr int kMaxColumns = 250;
constexpr std::uint32_t kMaxSheetRows = 65536;
constexpr std::int32_t kMaxSheetColumns = 256;
// Ends the workbook globals and each sheet's own run of records, so a reader that meets it must
// not go on into whatever follows in the stream.
constexpr int kEof = 10;
// No record type: what a sheet holds after a record could not be read.
constexpr std::uint16_t kXlsNoRecord = 0xFFFF;

// Low byte first, put together byte by byte, so p needs no alignment. There is no bounds check:
// callers compare with the record's length before they call.
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// The top byte is made unsigned before its shift, because a value of 128 or more shifted by 24
// would not fit an int.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) |
           (static_cast<std::uint32_t>(p[3]) << 24);
}

// Moves the reading place without reading anything. The header read ahead and the previous cell
// belong to the old place, so both are dropped, and the type is cleared so that SpanOf and
// NextCell do not take the old body for a cell or a sheet's end. The error is left as it is;
// ToSheetStart clears that.
void Reposition(XlsSheet* s, std::int64_t offset) {
    s->nextOffset = offset;
    s->haveNext = false;
    s->previousRow = s->previousColumn = -1;
    s->type = kXlsNoRecord;
    s->length = 0;
}

// One record: the body with the next record's header read ahead.
bool ReadOne(XlsSheet* s) {
    // A record that cannot be read leaves no current record: its claimed
    // length is never taken for the body's, and nothing after it is read
    // until the sheet is read again from a known place.
    auto fail = [s] {
        s->error = kXlsErrRead;
        s->type = kXlsNoRecord;
        s->length = 0;
        // With the offset at the stream's end and no header read ahead, the range test below fails
        // for each further call until Reposition sets a new offset.
        s->nextOffset = s->streamLength;
        return false;
    };
    // The header is missing after Reposition, or when the last read stopped before a full
    // following header. Otherwise the previous call has already fetched it and nextOffset points
    // at the body.
    if (!s->haveNext) {
        // Offsets come from the file (the sheets' records): one outside the
        // stream holds no record.
        if (s->nextOffset < 0 || s->nextOffset > s->streamLength - 4) return fail();
        std::uint8_t header[4];
        if (FileSeekCompound(s->file, s->nextOffset, SEEK_SET) < 0 ||
            FileReadCompound(s->file, header, 4) != 4) {
            return fail();
        }
        s->nextType = U16(header);
        s->nextLength = U16(header + 2);
        s->nextOffset += 4;
    }
    s->haveNext = false;
    // Four bytes more than the body are asked for, so one read brings the body and the next
    // header: a 10-byte record asks for 14.
    std::int32_t want = s->nextLength + 4;
    if (want > kXlsBodySize) return fail();  // longer than any record a workbook may hold
    s->type = s->nextType;
    s->length = s->nextLength;
    if (FileSeekCompound(s->file, s->nextOffset, SEEK_SET) < 0) return fail();
    std::int32_t got = FileReadCompound(s->file, s->body.data(), want);
    // A read error below zero and a short body both end here. Getting the body without the four
    // extra bytes is no failure; it just means that no further header was read.
    if (got < s->length) return fail();
    // From here the offset goes past the body, then past the next header if that came too. A
    // header at 100 with length 8 has its body at 104, the next header at 112, and nextOffset ends
    // at 116.
    s->nextOffset += s->length;
    if (got == want) {
        s->nextType = U16(s->body.data() + s->length);
        s->nextLength = U16(s->body.data() + s->length + 2);
        s->nextOffset += 4;
        s->haveNext = true;
    }
    // The next header has been taken out above, so its bytes can be cleared. Code that looks just
    // past the body then finds zeros instead of another record's type and length.
    std::memset(s->body.data() + s->length, 0, 4);
    return true;
}

// Texts: 8-bit ones in the workbook's set, 16-bit ones as UTF-16, both to the system set.
std::string Utf16ToSystem(const std::uint8_t* p, int count) {
    std::string utf8;
    for (int i = 0; i < count; ++i) {
        // Each 16-bit unit is written as one, two or three UTF-8 bytes by its size: 0x20AC becomes
        // E2 82 AC.
        unsigned c = U16(p + 2 * i);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            if (c >= 0xD800 && c <= 0xDFFF) c = '?';
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // The conversion takes a terminated string, so a zero character in the text ends it there.
    std::vector<char> out(utf8.size() * 2 + 8);
    if (!CsFromUtf8(utf8.c_str(), SysCharset(), out.data(), out.size())) return utf8;
    std::string text(out.data());
    // The same limit as the widest character column that XlsOpenStructure makes.
    if (text.size() > 254) text.resize(254);
    return text;
}

// The text ends at its first zero byte, whatever count says. The conversion works in place, hence
// the buffer with room to grow. The source set is the one ReadGlobals took from the code page
// record, so texts read before that record are taken to be in the system set. count must not be
// negative, as it is cast to an unsigned size.
std::string Bytes8ToSystem(const XlsSheet* s, const std::uint8_t* p, int count) {
    std::string text(reinterpret_cast<const char*>(p), static_cast<std::size_t>(count));
    text.resize(std::strlen(text.c_str()));
    std::vector<char> buf(text.size() * 3 + 8);
    std::memcpy(buf.data(), text.c_str(), text.size() + 1);
    CsConvertN(buf.data(), buf.size(), s->charset, SysCharset());
    return std::string(buf.data());
}

// A BIFF8 text of `count` characters at body offset `at` with its flags byte first.
std::string Biff8Text(const XlsSheet* s, int at, int count) {
    // A text that would begin past the body is empty, not an error.
    if (at >= s->length) return {};
    int flags = s->body[static_cast<std::size_t>(at)];
    const std::uint8_t* p = s->body.data() + at + 1;
    int room = s->length - at - 1;
    // Bit 0 of the flags tells 16-bit characters from 8-bit ones. The claimed count is cut to what
    // the body holds: with length 20 and the flags at 6, room is 13, so at most 6 wide characters
    // are read.
    if (flags & 1) return Utf16ToSystem(p, std::min(count, room / 2));
    return Bytes8ToSystem(s, p, std::min(count, room));
}

// The text of a label-like body: length at `at`, then the characters.
std::string LabelText(const XlsSheet* s, int at, bool byteLength) {
    if (at + (byteLength ? 1 : 2) > s->length) return {};
    // The count is in characters, not bytes. After it, BIFF8 has a flags byte that Biff8Text
    // reads, while older files go straight on with 8-bit characters.
    int count = byteLength ? s->body[static_cast<std::size_t>(at)] : U16(s->body.data() + at);
    at += byteLength ? 1 : 2;
    if (s->biff == 8) return Biff8Text(s, at, count);
    return Bytes8ToSystem(s, s->body.data() + at, std::min(count, std::max(0, s->length - at)));
}

// A page that is not in the table, such as 1200, and a name that CsFromName gives no positive code
// for both fall back to the system set, so the result can be used without a check.
int CharsetOfCodePage(int page) {
    struct Map {
        int page;
        const char* name;
    } static const kMap[] = {
        {437, "CodePage437"},        {850, "CodePage850"},        {874, "WindowsThai"},
        {932, "WindowsJapanese"},    {936, "WindowsSimpChinese"}, {949, "WindowsKorean"},
        {950, "WindowsTradChinese"}, {1250, "WindowsLatin2"},     {1251, "WindowsCyrillic"},
        {1252, "WindowsLatin1"},     {32769, "WindowsLatin1"},    {1253, "WindowsGreek"},
        {1254, "WindowsTurkish"},    {1255, "WindowsHebrew"},     {1256, "WindowsArabic"},
        {1257, "WindowsBalticRim"},  {1258, "WindowsVietnamese"}, {32768, "MacRoman"}};
    for (const Map& m : kMap)
        if (m.page == page) {
            int code = CsFromName(m.name);
            return code > 0 ? code : SysCharset();
        }
    return SysCharset();
}

// A number format's class: 1 a date, 2 a five-digit code, 0 neither.
std::uint8_t ClassOfFormat(const std::string& f) {
    // The first telling character decides. "dd/mm/yyyy" gives 1 at its first d, "h:mm" gives 0
    // because the h comes before the m, "00000" gives 2, and "#,##0" runs to the end and gives 0.
    // The run of zeros starts again at anything that is not a zero.
    int zeros = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
        // Quoted text is literal, so its letters must not count: the d in 0" days" says nothing
        // about dates. A quote that is not closed ends the scan with class 0.
        if (c == '"') {
            std::size_t end = f.find('"', i + 1);
            if (end == std::string::npos) break;
            i = end;
            zeros = 0;
            continue;
        }
        // Bracketed parts such as [Red] are skipped for the same reason; the d in it would
        // otherwise make a date.
        if (c == '[') {
            std::size_t end = f.find(']', i + 1);
            if (end == std::string::npos) break;
            i = end;
            zeros = 0;
            continue;
        }
        // A backslash makes the next character literal, so that one is stepped over as well.
        if (c == '\\') {
            ++i;
            zeros = 0;
            continue;
        }
        if (c == '0') {
            if (++zeros == 5) return 2;
            continue;
        }
        zeros = 0;
        if (c == 'h') return 0;
        if (c == 'd' || c == 'm' || c == 'y') return 1;
    }
    return 0;
}

// The table grows in steps of 64 with class 0 in the new places: index 70 gives a size of 128.
// Indexes come from the file, and one of 65536 or more is ignored so that it cannot make the table
// huge.
void SetClass(std::vector<std::uint8_t>* table, std::size_t index, std::uint8_t cls) {
    if (index >= 65536) return;
    if (table->size() <= index) table->resize((index / 64 + 1) * 64, 0);
    (*table)[index] = cls;
}

// An index that no record described reads as class 0, a plain value.
std::uint8_t ClassAt(const std::vector<std::uint8_t>& table, std::size_t index) {
    return index < table.size() ? table[index] : 0;
}

// The shared strings from their record and its continuations.
struct Segments {
    // The record bodies in file order, read as one run of bytes by the methods below. They are
    // copies, because ReadOne uses the sheet's single body buffer again for each record.
    std::vector<std::vector<std::uint8_t>> parts;
    // The place of the next byte. It stays at the end of a used-up part until Byte is called
    // again, and ReadSharedStrings relies on that to see where a continuation begins.
    std::size_t part = 0, at = 0;
    // Passes over used-up and empty parts before it reads, so the other methods cross record
    // borders without noticing. False means that all parts are used up.
    bool Byte(std::uint8_t* out) {
        while (part < parts.size() && at >= parts[part].size()) ++part, at = 0;
        if (part >= parts.size()) return false;
        *out = parts[part][at++];
        return true;
    }
    // Goes byte by byte, so a length claimed by the file stops at the end of the data instead of
    // leading outside it.
    bool Skip(std::size_t n) {
        std::uint8_t b;
        for (std::size_t i = 0; i < n; ++i)
            if (!Byte(&b)) return false;
        return true;
    }
    bool U16v(std::uint16_t* out) {
        std::uint8_t a, b;
        if (!Byte(&a) || !Byte(&b)) return false;
        *out = static_cast<std::uint16_t>(a | (b << 8));
        return true;
    }
    bool U32v(std::uint32_t* out) {
        std::uint16_t a, b;
        if (!U16v(&a) || !U16v(&b)) return false;
        *out = a | (static_cast<std::uint32_t>(b) << 16);
        return true;
    }
};

// Fills the table that cells of type 253 point into by index. All continuation records are
// gathered first, since a string may be split at any of them. False means a record could not be
// read; a table that merely ends early keeps the strings before the gap and still gives true.
bool ReadSharedStrings(XlsSheet* s) {
    Segments seg;
    seg.parts.emplace_back(s->body.begin(), s->body.begin() + s->length);
    while (s->haveNext && s->nextType == 60) {
        if (!ReadOne(s)) return false;
        seg.parts.emplace_back(s->body.begin(), s->body.begin() + s->length);
    }
    std::uint32_t total = 0, unique = 0;
    // Without both counts there are no strings to read; cells that point to one then decode as
    // empty.
    if (!seg.U32v(&total) || !seg.U32v(&unique)) return true;
    s->strings.clear();
    // The number of strings is a claim of the file. Nothing is allocated from it, and the loop
    // stops when the data runs out.
    for (std::uint32_t i = 0; i < unique; ++i) {
        std::uint16_t count = 0;
        std::uint8_t flags = 0;
        if (!seg.U16v(&count) || !seg.Byte(&flags)) break;
        std::uint16_t runs = 0;
        std::uint32_t ext = 0;
        // The optional counts stand before the characters in this order, first the runs and then
        // the extra bytes, while the data they count comes after the characters and is skipped
        // below.
        if ((flags & 8) && !seg.U16v(&runs)) break;
        if ((flags & 4) && !seg.U32v(&ext)) break;
        // Characters; a continuation starts again with its own flags byte.
        std::vector<std::uint8_t> wide;
        bool sixteen = (flags & 1) != 0;
        bool ok = true;
        for (int c = 0; c < count && ok; ++c) {
            // Byte would step into the next part silently and take its flags byte for a character,
            // so the border is caught here first. The new flags may change the width in the middle
            // of a string: one can start with 8-bit characters and go on with 16-bit ones.
            if (seg.part < seg.parts.size() && seg.at >= seg.parts[seg.part].size() && c > 0) {
                ++seg.part;
                seg.at = 0;
                std::uint8_t f2 = 0;
                if (!seg.Byte(&f2)) {
                    ok = false;
                    break;
                }
                sixteen = (f2 & 1) != 0;
            }
            std::uint8_t lo = 0, hi = 0;
            if (!seg.Byte(&lo) || (sixteen && !seg.Byte(&hi))) ok = false;
            // 8-bit characters are widened with a zero high byte, so a string of mixed widths can
            // be converted in one go as UTF-16.
            wide.push_back(lo);
            wide.push_back(hi);
        }
        // A string cut off by the end of the data is dropped, not stored half-read.
        if (!ok) break;
        std::string text = Utf16ToSystem(wide.data(), static_cast<int>(wide.size() / 2));
        // Stored before its trailing data is skipped, so missing run data costs only the strings
        // after it. Empty strings are stored too, since cells count on the position.
        s->strings.push_back(text);
        if (!seg.Skip(runs * 4u) || !seg.Skip(ext)) break;
    }
    return true;
}

// A cell at the current record: its row and the columns it covers.
struct CellSpan {
    // Rows and columns count from 0, and -1 means no cell. Most records cover one column, so first
    // and last are then equal.
    std::int32_t row = -1, first = -1, last = -1;
};

// Blank cells count as cells here although Decode finds no value in them: they take part in the
// file order that NextCell checks.
bool IsCellType(const XlsSheet* s, int type) {
    if (s->biff == 2) return type >= 1 && type <= 6;
    switch (type) {
        case 6:
        case 189:
        case 190:
        case 214:
        case 253:
        case 513:
        case 515:
        case 516:
        case 517:
        case 518:
        case 638:
        case 1030:
            return true;
        default:
            return false;
    }
}

bool IsStringType(const XlsSheet* s, int type) {
    return type == (s->biff == 2 ? 7 : 519);
}

// The records a formula cell may have between itself and its string record:
// the shared formula, the array formula and the table of operations.
bool IsFormulaPart(const XlsSheet* s, int type) {
    if (s->biff == 2) return type == 33 || type == 54;
    return type == 1212 || type == 545 || type == 566;
}

// A record of type 189 or 190 covers several columns and has its last column in its final two
// bytes: a 189 record for C to E has 4 + 3 * 6 + 2 = 24 bytes, first 2 and last 4. False means
// that the current record is no usable cell, and span may then be partly filled.
bool SpanOf(const XlsSheet* s, CellSpan* span) {
    if (!IsCellType(s, s->type) || s->length < 4) return false;
    span->row = U16(s->body.data());
    span->first = U16(s->body.data() + 2);
    span->last = span->first;
    if (s->type == 189 || s->type == 190) {
        if (s->length < 6) return false;
        span->last = U16(s->body.data() + s->length - 2);
        if (span->last < span->first) return false;
    }
    return true;
}

// Moves to the next cell record. Gives 0 when one is current, -1 with *end set at the sheet's end,
// and otherwise the error code, which is also in s->error.
int NextCell(XlsSheet* s, bool* end) {
    *end = false;
    if (s->type == kEof) {  // the sheet's end: nothing after it is the sheet's
        *end = true;
        return -1;
    }
    for (;;) {
        CellSpan here;
        // The position has to be saved before ReadOne overwrites the body. Where the current
        // record is no cell, the position saved earlier stays.
        if (SpanOf(s, &here)) s->previousRow = here.row, s->previousColumn = here.last;
        if (!ReadOne(s)) return s->error;
        if (s->type == kEof) {
            *end = true;
            return -1;
        }
        CellSpan next;
        if (!IsCellType(s, s->type)) continue;
        // A record with a cell's type but a body too short for its position is damage, unlike the
        // other records, which are just passed over.
        if (!SpanOf(s, &next)) {
            s->error = kXlsErrRead;
            return s->error;
        }
        // Cells must rise by row, then by column, without overlap: after a record for C5 to E5,
        // the next cell of row 5 must start at F or later. SeekCell depends on this, since it
        // takes a cell for absent once the file has gone past its place.
        if (s->previousRow >= 0 &&
            (next.row < s->previousRow || (next.row == s->previousRow && next.first <= s->previousColumn))) {
            s->error = kXlsErrOrder;
            return s->error;
        }
        return 0;
    }
}

// Goes back to the sheet's first record and clears the error, which makes a sheet readable again
// after a failure. SelectSheet must have set sheetOffset. Later formats must show an opening
// record there; BIFF2 takes any readable one.
bool ToSheetStart(XlsSheet* s) {
    Reposition(s, s->sheetOffset);
    s->error = 0;
    if (!ReadOne(s)) return false;
    return s->biff == 2 || s->type == 2057 || s->type == 9 || s->type == 521 || s->type == 1033;
}

bool Covers(const CellSpan& c, int row, int column) {
    return c.row == row && column >= c.first && column <= c.last;
}

// True when the position comes earlier in file order than the whole span: B5 is before a span C5
// to E5, D5 is not.
bool Before(int row, int column, const CellSpan& c) {
    return row < c.row || (row == c.row && column < c.first);
}

// Makes the record that covers the cell the current one and gives 1. The search goes forward from
// the present place and returns to the sheet's start just when the cell may lie behind, so reading
// by rows and columns takes one pass. 0 means an absent cell or a failure; the caller tells them
// apart by s->error.
Flag16 SeekCell(XlsSheet* s, int column, int row) {
    CellSpan here;
    bool end = false;
    // There is no current cell right after a restart, at the sheet's end, after a failed read, or
    // when Decode has gone on to a formula's string record.
    if (!SpanOf(s, &here)) {
        if (NextCell(s, &end) != 0) {
            if (!end && s->error) return 0;
            // The sheet has ended. A cell after the last one read does not exist, so nothing is
            // read again; one at or before it needs a new pass from the start.
            if (s->previousRow < 0 ||
                !(row < s->previousRow || (row == s->previousRow && column <= s->previousColumn)))
                return 0;
            if (!ToSheetStart(s) || NextCell(s, &end) != 0) return 0;
        }
        SpanOf(s, &here);
    }
    if (Before(row, column, here)) {
        // With B5 as the previous cell and E5 as the current one, D5 lies in the gap and is known
        // to be absent without a read. A5 may still exist further back, so for it the sheet is
        // read again.
        bool afterPrevious = s->previousRow >= 0 &&
                             (row > s->previousRow || (row == s->previousRow && column > s->previousColumn));
        if (afterPrevious) return 0;
        if (!ToSheetStart(s) || NextCell(s, &end) != 0) return 0;
        SpanOf(s, &here);
    }
    for (;;) {
        if (Covers(here, row, column)) return 1;
        if (Before(row, column, here)) return 0;
        if (NextCell(s, &end) != 0 || !SpanOf(s, &here)) return 0;
    }
}

enum ValueKind { kEmpty, kInteger, kFloat, kLogical, kText, kDate };

// A decoded cell. Dates and five-digit codes have their final characters in text; plain numbers
// stay in number until PlainText writes them.
struct CellValue {
    ValueKind kind = kEmpty;
    double number = 0;
    bool logical = false;
    std::string text;
    std::uint8_t fclass = 0;
};

// A number packed in 32 bits. Bit 1 marks a signed 30-bit integer, otherwise the upper 30 bits are
// the top of a double; bit 0 asks for a division by 100. So 4939, which is 1234 * 4 + 3, gives
// 12.34, and 0x3FF00000 gives 1.0. The cast to signed before the shift keeps negative integers
// negative.
double RkValue(std::uint32_t rk) {
    double v;
    if (rk & 2) {
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        std::uint64_t bits = static_cast<std::uint64_t>(rk & ~3u) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100 : v;
}

// BIFF2 cells carry the number format themselves, in the low six bits of byte 5. Later ones hold
// at xfAt an index into cellFormatClass, which ReadGlobals has already resolved to a class.
std::uint8_t CellClass(const XlsSheet* s, int xfAt) {
    if (s->biff == 2) return s->length > 5 ? ClassAt(s->numberFormatClass, s->body[5] & 0x3F) : 0;
    if (xfAt + 2 > s->length) return 0;
    return ClassAt(s->cellFormatClass, U16(s->body.data() + xfAt));
}

// The value at `column` of the current cell record.
CellValue Decode(XlsSheet* s, int column) {
    // For a formula with a text result Decode reads on to another record, so afterwards the
    // current record may no longer be the cell. Callers that go on with the same record must check
    // its type first. Kinds and bodies that are not understood stay kEmpty.
    CellValue v;
    const std::uint8_t* b = s->body.data();
    int n = s->length;
    bool old = s->biff == 2;
    int valueAt = old ? 7 : 6;
    // Taken before the switch, because a formula may replace the body that the class is read from.
    v.fclass = CellClass(s, 4);
    switch (s->type) {
        case 2:  // integer (BIFF2)
            if (old && n >= 9) v.kind = kInteger, v.number = U16(b + 7);
            break;
        case 3:
        case 515:
            if (n >= valueAt + 8) {
                // The eight bytes are copied as they stand, so the host must hold doubles low byte
                // first, as the file does. Infinities and NaNs read as empty.
                std::memcpy(&v.number, b + valueAt, 8);
                v.kind = std::isfinite(v.number) ? kFloat : kEmpty;
            }
            break;
        case 638:
            if (n >= 10) v.kind = kFloat, v.number = RkValue(U32(b + 6));
            break;
        case 189: {
            // Each column takes six bytes from offset 4, two for the format index and four for the
            // packed number. For column C in a record that starts at B, i is 1, the entry is at 10
            // and its number at 12. The bound n - 2 keeps the closing last-column field from being
            // read as a number.
            int i = column - U16(b + 2);
            int at = 4 + 6 * i;
            if (i >= 0 && at + 6 <= n - 2) {
                v.fclass = CellClass(s, at);
                v.kind = kFloat;
                v.number = RkValue(U32(b + at + 2));
            }
            break;
        }
        case 190: {
            int i = column - U16(b + 2);
            if (i >= 0) v.fclass = CellClass(s, 4 + 2 * i);
            break;
        }
        case 4:
        case 516:
        case 214:
            v.kind = kText;
            v.text = old ? LabelText(s, 7, true) : LabelText(s, 6, false);
            break;
        case 253:
            if (n >= 10) {
                std::uint32_t i = U32(b + 6);
                // An index beyond the strings that were read leaves the cell empty.
                if (i < s->strings.size()) v.kind = kText, v.text = s->strings[i];
            }
            break;
        case 5:
        case 517:
            if (n >= valueAt + 2) {
                v.kind = kLogical;
                v.logical = b[valueAt + 1] == 0 && b[valueAt] != 0;
            }
            break;
        case 6:
        case 518:
        case 1030: {
            if (n < valueAt + 8) break;
            const std::uint8_t* r = b + valueAt;
            // FF FF at the end would make the double a NaN, so no ordinary result is mistaken for
            // this mark. Byte 0 then gives the kind of result: 1 is a logical, 0 a text, and the
            // others leave the cell empty.
            if (r[6] == 0xFF && r[7] == 0xFF) {
                if (r[0] == 1) {
                    v.kind = kLogical;
                    v.logical = r[2] != 0;
                } else if (r[0] == 0) {
                    // The cached text is in the next string record; the records
                    // of a shared, array or table formula may stand before it.
                    const int cellType = s->type;
                    CellSpan here;
                    SpanOf(s, &here);
                    bool read = true;
                    while (read && s->haveNext && IsFormulaPart(s, s->nextType)) read = ReadOne(s);
                    if (read && s->haveNext && IsStringType(s, s->nextType)) read = ReadOne(s);
                    // Once the cell's record is gone NextCell can no longer take the position from
                    // it. Without this line the order check and SeekCell would work from the cell
                    // before this one.
                    if (s->type != cellType) s->previousRow = here.row, s->previousColumn = here.last;
                    // A formula marked as text but without a string record after it stays empty.
                    if (!read || !IsStringType(s, s->type)) break;
                    v.kind = kText;
                    v.text = old ? LabelText(s, 0, true) : LabelText(s, 0, false);
                }
                break;
            }
            std::memcpy(&v.number, r, 8);
            v.kind = std::isfinite(v.number) ? kFloat : kEmpty;
            break;
        }
        default:
            break;
    }
    if ((v.kind == kFloat || v.kind == kInteger) && v.fclass == 1) {
        // Day numbers count from the workbook's own base. With the base of 30 December 1899, 36526
        // is 1 January 2000; in a 1904 workbook 0 is 1 January 1904.
        DateRec base = s->date1904 ? DateRec{1904, 1, 1} : DateRec{1899, 12, 30};
        DateRec d{};
        // The fraction is the time of day and is dropped.
        double days = std::floor(v.number);
        // The size is tested before the cast, since a large double would not fit 32 bits. The year
        // limits keep the text at eight digits, such as 20000101; a number outside them reads as
        // empty.
        if (std::fabs(days) < 3e6 &&
            DateFromDayNumber(DateToDayNumber(base) + static_cast<std::int32_t>(days), &d) && d.year >= 1 &&
            d.year <= 9999) {
            char digits[24];
            std::snprintf(digits, sizeof digits, "%4.4d%2.2d%2.2d", d.year, d.month, d.day);
            v.kind = kDate;
            v.text = digits;
        } else {
            v.kind = kEmpty;
        }
    } else if ((v.kind == kFloat || v.kind == kInteger) && v.fclass == 2) {
        char digits[64];
        FormatNumber(v.number, digits, sizeof digits);
        std::string t = digits;
        // Whole numbers below five digits get their leading zeros back: 501 becomes 00501. The
        // upper limit also keeps 5 - t.size() from going below zero. The value turns into text so
        // that the column becomes a character one and keeps the zeros.
        if (v.number >= 1 && v.number <= 9999 && v.number == std::floor(v.number))
            t.insert(0, 5 - t.size(), '0');
        v.kind = kText;
        v.text = t;
    }
    return v;
}

// An empty cell gives an empty text. Character columns get 15 digits so that 0.1 stays 0.1; other
// columns get 17, which prints 0.10000000000000001 but gives back exactly the same double when
// parsed.
std::string PlainText(const CellValue& v, bool charColumn) {
    char buf[64];
    switch (v.kind) {
        case kInteger:
            std::snprintf(buf, sizeof buf, "%.0f", v.number);
            return buf;
        case kFloat:
            std::snprintf(buf, sizeof buf, charColumn ? "%.15g" : "%.17g", v.number);
            return buf;
        case kLogical:
            return v.logical ? "T" : "F";
        case kText:
        case kDate:
            return v.text;
        default:
            return {};
    }
}

// Null until FindRange has opened a workbook, and again after FreeState.
XlsSheet* StateOf(BaseFileRec* f) {
    return static_cast<XlsSheet*>(f->block.sheet.state);
}

// Deletes the state without closing the stream, so a stream that is still open has to be closed
// first. Calling it again does no harm, as the pointer is set to null.
void FreeState(BaseFileRec* f) {
    delete StateOf(f);
    f->block.sheet.state = nullptr;
}

bool SameName(const std::string& a, const std::string& b) {
    return StrEqualNoCase(a.c_str(), b.c_str());
}

// Defined names: the formula run on a stack of references.
struct Ref {
    // kind is 1 for a single cell and 2 for an area. Sheets count from 1, rows and columns from 0.
    int kind, sheet, fr, fc, lr, lc;
};

// Declared ahead because the two call each other: a formula may mention another name, which has to
// be evaluated first.
bool EvalName(XlsSheet* s, XlsName& name, int depth);

// Runs the tokens in postfix order: references are pushed, operators replace the top two by one,
// and exactly one reference must be left. A token that is not handled, such as a constant or a
// function, makes the name fail.
bool RunFormula(XlsSheet* s, const XlsName& name, int depth, Ref* out) {
    std::vector<Ref> stack;
    const auto* p = reinterpret_cast<const std::uint8_t*>(name.formula.data());
    std::size_t n = name.formula.size(), i = 0;
    bool b8 = s->biff == 8;
    // Tells whether k more bytes are there. Each operand is tested with it before it is read.
    auto need = [&](std::size_t k) { return i + k <= n; };
    while (i < n) {
        int ptg = p[i++];
        // Operand tokens come in three classes that differ in the upper bits. 0x24, 0x44 and 0x64
        // are all folded to 0x24, so one case serves them.
        int base = ptg >= 0x20 ? ((ptg & 0x1F) | 0x20) : ptg;
        if (stack.size() >= 20) return false;
        switch (base) {
            case 0x24:
            case 0x2C: {
                if (!need(b8 ? 4 : 3)) return false;
                // The masks take off the relative-reference flags, which older files keep in the
                // top two bits of the row and BIFF8 in the upper part of the column word.
                int row = U16(p + i) & (b8 ? 0xFFFF : 0x3FFF);
                int col = b8 ? (U16(p + i + 2) & 0xFF) : p[i + 2];
                i += b8 ? 4 : 3;
                stack.push_back({1, name.sheet, row, col, row, col});
                break;
            }
            case 0x25:
            case 0x2D: {
                if (!need(b8 ? 8 : 6)) return false;
                int r1 = U16(p + i) & (b8 ? 0xFFFF : 0x3FFF), r2 = U16(p + i + 2) & (b8 ? 0xFFFF : 0x3FFF);
                int c1 = b8 ? (U16(p + i + 4) & 0xFF) : p[i + 4];
                int c2 = b8 ? (U16(p + i + 6) & 0xFF) : p[i + 5];
                i += b8 ? 8 : 6;
                stack.push_back({2, name.sheet, r1, c1, r2, c2});
                break;
            }
            case 0x3A:
            case 0x3B: {
                bool area = base == 0x3B;
                int sheet = 0, r1, r2, c1, c2;
                if (b8) {
                    if (!need(area ? 10 : 6)) return false;
                    int ixti = U16(p + i);
                    // The index picks a pair, first and last sheet, from the table that record 23
                    // filled. 0xFFFF stands for another book there, and a reference across several
                    // sheets has no single range, so both fail.
                    if (ixti >= static_cast<int>(s->externSheets.size()) / 2) return false;
                    int first = s->externSheets[static_cast<std::size_t>(ixti) * 2];
                    int last = s->externSheets[static_cast<std::size_t>(ixti) * 2 + 1];
                    if (first == 0xFFFF || first != last) return false;
                    // References count sheets from 0, while the numbers given out in ReadGlobals
                    // start at 1.
                    sheet = first + 1;
                    r1 = U16(p + i + 2);
                    if (area) {
                        r2 = U16(p + i + 4), c1 = U16(p + i + 6) & 0xFF, c2 = U16(p + i + 8) & 0xFF;
                        i += 10;
                    } else {
                        r2 = r1, c1 = c2 = U16(p + i + 4) & 0xFF;
                        i += 6;
                    }
                } else {
                    if (!need(area ? 20 : 17)) return false;
                    auto ixals = static_cast<std::int16_t>(U16(p + i));
                    auto first = static_cast<std::int16_t>(U16(p + i + 10));
                    auto last = static_cast<std::int16_t>(U16(p + i + 12));
                    // Here the reference names its sheets itself: the first field must be
                    // negative, and both sheet fields must name the same sheet.
                    if (ixals >= 0 || first != last || first < 0) return false;
                    sheet = first + 1;
                    r1 = U16(p + i + 14) & 0x3FFF;
                    if (area) {
                        r2 = U16(p + i + 16) & 0x3FFF, c1 = p[i + 18], c2 = p[i + 19];
                        i += 20;
                    } else {
                        r2 = r1, c1 = c2 = p[i + 16];
                        i += 17;
                    }
                }
                stack.push_back({area ? 2 : 1, sheet, r1, c1, r2, c2});
                break;
            }
            case 0x23: {
                if (!need(b8 ? 4 : 14)) return false;
                int ordinal = U16(p + i);
                i += b8 ? 4 : 14;
                XlsName* target = nullptr;
                // The ordinal counts name records in file order, including those that ReadGlobals
                // did not keep. A reference to a dropped one finds no target and fails. Sheet
                // entries have no ordinal and are passed over.
                for (XlsName& other : s->names)
                    if (!other.sheetEntry && other.ordinal == ordinal) target = &other;
                if (!target || !EvalName(s, *target, depth + 1)) return false;
                stack.push_back({target->kind, target->sheet, target->firstRow, target->firstColumn,
                                 target->lastRow, target->lastColumn});
                break;
            }
            case 0x15:
                break;
            case 0x11:
            case 0x10:
            case 0x0F: {
                if (stack.size() < 2) return false;
                Ref b = stack.back();
                stack.pop_back();
                Ref a = stack.back();
                stack.pop_back();
                if (a.sheet != b.sheet) return false;
                if (base == 0x11 && (a.kind != 1 || b.kind != 1)) return false;
                Ref r{2, a.sheet, 0, 0, 0, 0};
                // 0x0F gives the overlap: A1:C5 with B2:D9 leaves B2:C5, and no overlap at all is
                // a failure. The other two give the smallest rectangle around both, so A1 and C3
                // make A1:C3.
                if (base == 0x0F) {
                    r.fr = std::max(a.fr, b.fr), r.fc = std::max(a.fc, b.fc);
                    r.lr = std::min(a.lr, b.lr), r.lc = std::min(a.lc, b.lc);
                    if (r.lr < r.fr || r.lc < r.fc) return false;
                } else {
                    r.fr = std::min(a.fr, b.fr), r.fc = std::min(a.fc, b.fc);
                    r.lr = std::max(a.lr, b.lr), r.lc = std::max(a.lc, b.lc);
                }
                stack.push_back(r);
                break;
            }
            default:
                return false;
        }
    }
    if (stack.size() != 1 || (stack[0].kind != 1 && stack[0].kind != 2)) return false;
    *out = stack[0];
    return true;
}

// kind doubles as the progress mark: 1 and 2 are finished results that are reused, -1 is a name
// being worked on or one that has failed. A failed name therefore is not run again, and the depth
// limit bounds long chains of names.
bool EvalName(XlsSheet* s, XlsName& name, int depth) {
    if (name.kind == 1 || name.kind == 2) return true;
    if (name.kind == -1 || depth > 20) return false;
    name.kind = -1;  // a name that refers to itself fails
    Ref r{};
    if (!RunFormula(s, name, depth, &r)) return false;
    name.kind = r.kind;
    name.sheet = r.sheet;
    name.firstRow = r.fr, name.firstColumn = r.fc, name.lastRow = r.lr, name.lastColumn = r.lc;
    return true;
}

// ReadGlobals stores the entry under this text and XlsParseRange builds it again to look a sheet
// up, so both have to come through here.
std::string SheetEntryName(const std::string& sheet) {
    return std::string(LoadResString(kStrSheetWhole)) + " " + sheet;
}

// Null when an entry with the same text from a later sheet has replaced this one. The pointer goes
// into the names vector and holds until that changes.
XlsName* SheetEntryOf(XlsSheet* s, int number) {
    for (XlsName& n : s->names)
        if (n.sheetEntry && n.sheet == number) return &n;
    return nullptr;
}

// The globals of the workbook and the used range of each sheet.
bool ReadGlobals(XlsSheet* s, std::int32_t* fc, std::int32_t* fr, std::int32_t* lc, std::int32_t* lr) {
    // Date formats that are known by number alone and need no format record, so they are marked
    // beforehand. A record with the same number overrides the mark.
    if (s->biff >= 5)
        for (int f : {14, 15, 16, 17, 22}) SetClass(&s->numberFormatClass, static_cast<std::size_t>(f), 1);
    s->charset = SysCharset();
    s->date1904 = false;
    // The opening record was checked in XlsOpen; it is read here just to step over it.
    Reposition(s, 0);
    if (!ReadOne(s)) return false;
    int formatCount = 0, nameOrdinal = 0, sheetCount = 0;
    *fc = 0, *fr = 0, *lc = -1, *lr = -1;
    for (;;) {
        if (!ReadOne(s)) return false;
        const std::uint8_t* b = s->body.data();
        int n = s->length;
        // The way out when all globals are read. A stream that stops before this record makes
        // ReadOne fail, and the workbook with it.
        if (s->type == kEof) break;
        switch (s->type) {
            case 66:
                if (n >= 2) s->charset = CharsetOfCodePage(U16(b));
                break;
            case 34:
                if (n >= 2) s->date1904 = U16(b) == 1;
                break;
            case 15:
                if (n >= 2) s->r1c1 = U16(b) == 0;
                break;
            case 30:
            case 1054: {
                std::string text;
                // Up to BIFF3 a format has no number in its record, so its position from 0 serves;
                // the branch below replaces it with the number from the record.
                int index = formatCount++;
                if (s->type == 30 && s->biff <= 3) {
                    if (n >= 1)
                        text = std::string(reinterpret_cast<const char*>(b + 1), std::min<int>(b[0], n - 1));
                } else if (n >= 3) {
                    index = U16(b);
                    if (s->biff == 8) {
                        if (n >= 5) text = Biff8Text(s, 4, U16(b + 2));
                    } else {
                        text = std::string(reinterpret_cast<const char*>(b + 3), std::min<int>(b[2], n - 3));
                    }
                }
                SetClass(&s->numberFormatClass, static_cast<std::size_t>(index), ClassOfFormat(text));
                break;
            }
            case 224:
            case 579:
            case 1091: {
                int format = s->type == 224 ? (n >= 4 ? U16(b + 2) : 0) : (n >= 2 ? b[1] : 0);
                std::size_t xf = s->cellFormatClass.size();
                // The class is looked up at once, so a format has to come before the cell formats
                // that use it.
                SetClass(&s->cellFormatClass, xf,
                         ClassAt(s->numberFormatClass, static_cast<std::size_t>(format)));
                // SetClass has grown the table to a multiple of 64. Cutting it back to one more
                // than before keeps its size equal to the number of records seen, which is the
                // index of the next one: after record 3 the size goes from 64 back to 4.
                s->cellFormatClass.resize(xf + 1);
                break;
            }
            case 133: {
                if (n < 8) break;
                // Counted before the kind is looked at, because references number all sheets,
                // charts included.
                ++sheetCount;
                if (b[5] != 0) break;  // charts and macro sheets are not listed
                std::string name =
                    s->biff == 8 ? Biff8Text(s, 7, b[6])
                                 : Bytes8ToSystem(s, b + 7, std::min(b[6], static_cast<std::uint8_t>(n - 7)));
                std::string entry = SheetEntryName(name);
                // A sheet's entry takes the place of any earlier name with the same text.
                s->names.erase(std::remove_if(s->names.begin(), s->names.end(),
                                              [&](const XlsName& x) { return SameName(x.name, entry); }),
                               s->names.end());
                XlsName e;
                e.name = entry;
                e.kind = 2;
                e.sheet = sheetCount;
                e.sheetEntry = true;
                s->names.push_back(e);
                s->sheets.push_back({name, sheetCount, U32(b)});
                break;
            }
            case 24:
            case 536: {
                // Counted before any of the exits below, so that the ordinals in formulas still
                // fit when a name is not kept.
                ++nameOrdinal;
                if (s->biff < 5 || n < 14) break;
                int options = U16(b), nameLength = b[3], formulaLength = U16(b + 4);
                int at = 14;
                std::string name;
                if (s->biff == 8) {
                    // With a body of exactly 14 bytes this reads one byte past it, which ReadOne
                    // has set to zero.
                    int flags = b[at];
                    name = Biff8Text(s, at, nameLength);
                    // Past the flags byte and the characters, of one or two bytes each, to where
                    // the formula starts.
                    at += 1 + nameLength * ((flags & 1) ? 2 : 1);
                } else {
                    name = Bytes8ToSystem(s, b + at, std::min(nameLength, n - at));
                    at += nameLength;
                }
                // Names with any option set are left out, as are formulas that are too long or
                // would run past the record.
                if (options != 0 || formulaLength >= 256 || at + formulaLength > n) break;
                bool taken = false;
                for (const XlsName& x : s->names) taken = taken || SameName(x.name, name);
                if (taken) break;
                XlsName e;
                e.name = name;
                e.formula.assign(reinterpret_cast<const char*>(b + at),
                                 static_cast<std::size_t>(formulaLength));
                e.ordinal = nameOrdinal;
                s->names.push_back(e);
                break;
            }
            case 23:
                if (s->biff == 8 && n >= 2) {
                    int count = U16(b);
                    // Six bytes an entry after the count; the record's length stops a count that
                    // is too high.
                    for (int i = 0; i < count && 2 + 6 * i + 6 <= n; ++i) {
                        int book = U16(b + 2 + 6 * i);
                        std::uint16_t first = U16(b + 4 + 6 * i), last = U16(b + 6 + 6 * i);
                        // References to the workbook itself have no other book's name.
                        s->externSheets.push_back(book == 0 ? first : 0xFFFF);
                        s->externSheets.push_back(book == 0 ? last : 0xFFFF);
                    }
                }
                break;
            case 252:
                if (s->biff == 8 && !ReadSharedStrings(s)) return false;
                break;
            case 0:
            case 512:
                // In these formats globals and cells share one stream, so the dimensions finish
                // the work here. The file gives the ends as one past the last, hence the -1; a
                // sheet without rows comes out with lr = -1, which FindRange refuses.
                if (s->biff <= 4 && n >= 8) {
                    *fr = U16(b), *lr = U16(b + 2) - 1, *fc = U16(b + 4), *lc = U16(b + 6) - 1;
                    if (*lc >= kMaxSheetColumns) {
                        s->error = kXlsErrRead;
                        return false;
                    }
                    return true;
                }
                break;
            default:
                break;
        }
    }
    if (s->biff <= 4) return true;  // a sheet without dimensions holds nothing
    bool found = false;
    // Second pass: each listed sheet is opened at its offset to get its used range. A sheet whose
    // offset does not lead to an opening record fails the whole workbook.
    for (const XlsSheetEntry& sheet : s->sheets) {
        Reposition(s, sheet.offset);
        if (!ReadOne(s) || s->type != 2057) {
            s->error = kXlsErrSheet;
            return false;
        }
        XlsName* entry = SheetEntryOf(s, sheet.number);
        for (;;) {
            if (!ReadOne(s)) return false;
            if (s->type == kEof) {
                // A sheet that ends without dimensions is empty. Kind 0 keeps the name known but
                // makes XlsParseRange refuse it.
                if (entry) entry->kind = 0;
                break;
            }
            if (s->type != 512) continue;
            const std::uint8_t* b = s->body.data();
            std::uint32_t rows0, rows1;
            std::int32_t r0, r1, c0, c1;
            // BIFF8 has 32-bit rows in a longer record; the older layout has 16-bit ones.
            if (s->biff == 8 && s->length >= 12) {
                rows0 = U32(b), rows1 = U32(b + 4);
                c0 = U16(b + 8), c1 = U16(b + 10) - 1;
            } else if (s->length >= 8) {
                rows0 = U16(b), rows1 = U16(b + 2);
                c0 = U16(b + 4), c1 = U16(b + 6) - 1;
            } else {
                break;
            }
            // The used range is only a claim of the file: a sheet holds at
            // most 65,536 rows and 256 columns.
            if (rows0 >= kMaxSheetRows || rows1 > kMaxSheetRows || c1 >= kMaxSheetColumns) {
                s->error = kXlsErrRead;
                return false;
            }
            // The cast comes after the limits are checked, since a 32-bit claim might not fit a
            // signed number. From here the ends are inclusive.
            r0 = static_cast<std::int32_t>(rows0), r1 = static_cast<std::int32_t>(rows1) - 1;
            bool empty = r1 < r0 || c1 < c0 || (r0 == 0 && r1 == -1) ||
                         (r0 == 0 && r1 == 0 && c0 == 0 && c1 == 254 && s->haveNext && s->nextType == 520);
            if (entry) {
                entry->kind = empty ? 0 : 2;
                entry->firstRow = r0, entry->lastRow = r1, entry->firstColumn = c0, entry->lastColumn = c1;
            }
            // The first sheet that holds something gives the range used when the table names none.
            if (!empty && !found) {
                found = true;
                *fr = r0, *lr = r1, *fc = c0, *lc = c1;
                s->currentSheet = sheet.number;
            }
            break;
        }
    }
    if (!found && !s->sheets.empty()) s->currentSheet = s->sheets.front().number;
    return true;
}

// Sets the offset that ToSheetStart goes to. Up to BIFF4 the one sheet starts at 0. A number that
// is not listed falls back to the first sheet, and currentSheet is changed to match.
void SelectSheet(XlsSheet* s, int number) {
    s->currentSheet = number;
    s->sheetOffset = 0;
    if (s->biff <= 4) return;
    for (const XlsSheetEntry& e : s->sheets)
        if (e.number == number) {
            s->sheetOffset = e.offset;
            return;
        }
    if (!s->sheets.empty()) {
        s->currentSheet = s->sheets.front().number;
        s->sheetOffset = s->sheets.front().offset;
    }
}

// Opens the workbook afresh and settles range, sheet, row count and column count. On success the
// stream is left open for the caller to go on reading or to close. On failure the error is already
// reported, but state and stream may remain, so callers go through FailStructure.
bool FindRange(BaseFileRec* f) {
    FreeState(f);
    std::int16_t error = 0;
    XlsSheet* s = XlsOpen(f->data, kFileAccessRead, &error);
    if (!s) {
        // XlsOpen gives null without an error code when memory ran out.
        if (error == 0)
            ReportError(kSevError, kMsgNoMemoryForOperation);
        else
            XlsReportError(f->data, nullptr, error);
        return false;
    }
    // Stored before anything is read, so that FailStructure can close the stream after any of the
    // failures below.
    f->block.sheet.state = s;
    std::int32_t fc, fr, lc, lr;
    if (!XlsReadWorkbook(s, &fc, &fr, &lc, &lr)) {
        XlsReportError(f->data, s, s->error);
        return false;
    }
    int sheet = s->currentSheet;
    const char* range = f->block.sheet.range;
    if (range[0]) {
        // Names are worked out just when a range is asked for, and after all globals are read,
        // since a formula may need sheets or names that come later in the file.
        XlsEvalNames(s);
        if (XlsParseRange(s, range, &sheet, &fc, &fr, &lc, &lr) != 0) {
            ReportError(kSevError, kMsgSheetRangeNotFound, range);
            return false;
        }
    }
    if (lc < fc || lr < fr || lc - fc + 1 > kMaxColumns) {
        ReportError(kSevError, kMsgSheetRangeInvalid, range[0] ? range : LoadResString(kStrSheetWhole));
        return false;
    }
    s->firstColumn = fc, s->firstRow = fr, s->lastColumn = lc, s->lastRow = lr;
    // Both ends are included: B2:D10 has fc 1 and lc 3, fr 1 and lr 9, which makes 3 columns and 9
    // rows.
    f->columnCount = lc - fc + 1;
    f->rowCount = lr - fr + 1;
    SelectSheet(s, sheet);
    return true;
}

// After a failed structure operation: the workbook closed when it was opened.
bool FailStructure(BaseFileRec* f) {
    // The close comes first, because FreeState deletes the state that holds the file handle.
    if (StateOf(f)) XlsClose(StateOf(f));
    FreeState(f);
    return false;
}

enum ColKind { kKindNone, kKindChar, kKindInteger, kKindDate, kKindLogical, kKindFloat };

// Widens a column's kind and width by one cell. Empty cells change nothing. Integers and floats
// together make a float column, and once a column is character it stays so. The width is the
// largest seen of any kind, so integers mixed with the text abc keep 11.
void Merge(ColKind* col, int* width, const CellValue& v) {
    int w = 0;
    ColKind cell;
    switch (v.kind) {
        case kInteger:
            cell = kKindInteger, w = 11;
            break;
        case kDate:
            cell = kKindDate, w = 10;
            break;
        case kLogical:
            cell = kKindLogical, w = 1;
            break;
        case kFloat:
            cell = kKindFloat, w = 10;
            break;
        case kText:
            cell = kKindChar, w = static_cast<int>(v.text.size());
            break;
        default:
            return;
    }
    if (w > *width) *width = w;
    switch (cell) {
        case kKindInteger:
            if (*col == kKindNone || *col == kKindInteger)
                *col = kKindInteger;
            else if (*col == kKindDate || *col == kKindLogical)
                *col = kKindChar;
            break;
        case kKindDate:
            *col = *col == kKindNone || *col == kKindDate ? kKindDate : kKindChar;
            break;
        case kKindLogical:
            *col = *col == kKindNone || *col == kKindLogical ? kKindLogical : kKindChar;
            break;
        case kKindFloat:
            if (*col != kKindChar) *col = kKindFloat;
            break;
        default:
            *col = kKindChar;
            break;
    }
}

}  // namespace

// The caller owns the result. The stream stays open until XlsClose, while deleting the state is a
// separate step in FreeState. When null is returned after the stream was opened, it has been
// closed here.
XlsSheet* XlsOpen(FileHandle file, int access, std::int16_t* error) {
    *error = 0;
    if (access != kFileAccessRead) {
        *error = kXlsErrOpen;
        return nullptr;
    }
    auto* s = new (std::nothrow) XlsSheet;
    if (!s) return nullptr;
    s->file = file;
    if (FileOpenCompound(file, kFileAccessRead, nullptr, "Book") < 0) {
        *error = kXlsErrOpen;
        delete s;
        return nullptr;
    }
    std::int64_t end = FileSeekCompound(file, 0, SEEK_END);
    // The bound for every record offset. A failed seek counts as an empty stream, which makes the
    // first read fail.
    s->streamLength = end < 0 ? 0 : end;
    Reposition(s, 0);
    bool ok = ReadOne(s);
    const std::uint8_t* b = s->body.data();
    // -1 for a body under four bytes matches none of the versions below. Each needs its own
    // combination of record type, length, version and document kind.
    int version = ok && s->length >= 4 ? U16(b) : -1, doc = ok && s->length >= 4 ? U16(b + 2) : -1;
    if (!ok)
        s->error = kXlsErrRead;
    else if (s->type == 9 && s->length == 4 && version > 1 && doc == 16)
        s->biff = 2;
    else if (s->type == 521 && s->length == 6 && version == 0 && doc == 16)
        s->biff = 3;
    else if (s->type == 1033 && s->length == 6 && version == 0 && doc == 16)
        s->biff = 4;
    else if (s->type == 2057 && s->length == 8 && version == 0x0500 && doc == 5)
        s->biff = 5;
    else if (s->type == 2057 && s->length == 16 && version == 0x0600 && doc == 5)
        s->biff = 8;
    else
        s->error = kXlsErrVersion;
    if (!s->error) {
        std::int64_t afterBof = s->nextOffset;
        bool more = s->haveNext;
        // One record of this type may stand before the password record, so it is stepped over.
        // Moving on does no harm, as ReadGlobals starts again at 0.
        if (more && s->nextType == 134) {
            if (!ReadOne(s)) s->error = kXlsErrRead;
            more = !s->error && s->haveNext;
        }
        if (!s->error && more && s->nextType == 47) s->error = kXlsErrPassword;
        (void)afterBof;
    }
    if (s->error) {
        *error = s->error;
        FileCloseCompound(file);
        delete s;
        return nullptr;
    }
    return s;
}

// The state survives, which lets XlsOpenStructure close the file and still leave the range and
// sheet for XlsDriverOpen.
void XlsClose(XlsSheet* s) {
    if (s && s->file > 0) FileCloseCompound(s->file);
}

Flag16 XlsReadWorkbook(XlsSheet* s, std::int32_t* fc, std::int32_t* fr, std::int32_t* lc, std::int32_t* lr) {
    return ReadGlobals(s, fc, fr, lc, lr) ? 1 : 0;
}

void XlsEvalNames(XlsSheet* s) {
    // All names are evaluated before any is erased, because they refer to each other by ordinal
    // and erasing would move or remove the targets. Sheet entries stay even when empty, so that
    // they can be found and refused.
    for (XlsName& n : s->names)
        if (!n.sheetEntry) EvalName(s, n, 0);
    s->names.erase(
        std::remove_if(s->names.begin(), s->names.end(),
                       [](const XlsName& n) { return !n.sheetEntry && n.kind != 1 && n.kind != 2; }),
        s->names.end());
}

// Tries the text as a defined name or sheet entry, then as a bare sheet name, then as cells with
// or without a sheet in front. Gives 0 with all outputs set, or -1 with none of them touched.
int XlsParseRange(XlsSheet* s, const char* text, int* sheet, std::int32_t* fc, std::int32_t* fr,
                  std::int32_t* lc, std::int32_t* lr) {
    std::string t = text;
    std::string prefixed = SheetEntryName(t);
    for (const XlsName& n : s->names) {
        bool match = SameName(n.name, t) || (s->biff >= 5 && SameName(n.name, prefixed));
        if (!match) continue;
        // A known name without a range is refused at once and not tried as cells.
        if (n.kind != 1 && n.kind != 2) return -1;
        *sheet = n.sheet;
        *fc = n.firstColumn, *fr = n.firstRow, *lc = n.lastColumn, *lr = n.lastRow;
        return 0;
    }
    std::string cells = t;
    int number = s->currentSheet;
    std::size_t colon = t.find(':');
    // The last exclamation mark before the colon parts the sheet from the cells, so 'My
    // Sales'!B2:D9 gives the sheet My Sales, its quotes removed below, and the cells B2:D9.
    std::size_t bang = t.rfind('!', colon == std::string::npos ? std::string::npos : colon);
    if (colon != std::string::npos && bang != std::string::npos && bang < colon) {
        std::string name = t.substr(0, bang);
        if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'')
            name = name.substr(1, name.size() - 2);
        bool found = false;
        for (const XlsSheetEntry& e : s->sheets)
            if (SameName(e.name, name)) number = e.number, found = true;
        if (!found) return -1;
        cells = t.substr(bang + 1);
    }
    SheetCellRange r;
    if (!SheetParseCellRange(cells.c_str(), false, &r)) return -1;
    *sheet = number;
    *fc = r.firstColumn, *fr = r.firstRow, *lc = r.lastColumn, *lr = r.lastRow;
    return 0;
}

// Number 0 asks for the first listed sheet. 0 comes back, with out untouched, when there is none
// that fits.
Flag16 XlsSheetName(const XlsSheet* s, int number, char* out, int size) {
    for (const XlsSheetEntry& e : s->sheets)
        if (number == 0 || e.number == number) {
            StrCopyBounded(out, e.name.c_str(), static_cast<std::size_t>(size));
            return 1;
        }
    return 0;
}

// Takes row and column from 0 and writes them from 1: row 4, column 2 is R5C3 or C5, by the
// workbook's own setting. out needs at least 24 bytes.
void XlsCellName(const XlsSheet* s, char* out, int row, int column) {
    if (s->r1c1) {
        std::snprintf(out, 24, "R%uC%u", static_cast<unsigned>(row + 1), static_cast<unsigned>(column + 1));
        return;
    }
    SheetColumnLetters(out, column);
    std::size_t n = std::strlen(out);
    std::snprintf(out + n, 16, "%u", static_cast<unsigned>(row + 1));
}

// Column 2 is C3 in the numbered style and C in the lettered one, which is also used when there is
// no sheet.
void XlsColumnName(const XlsSheet* s, char* out, int column) {
    if (s && s->r1c1) {
        std::snprintf(out, 16, "C%u", static_cast<unsigned>(column + 1));
        return;
    }
    SheetColumnLetters(out, column);
}

void XlsReportError(FileHandle file, const XlsSheet*, std::int16_t error) {
    char path[kPathSize] = {};
    if (file > 0) FileGetPath(file, path);
    MessageId id = (error == 25 || error == kXlsErrOpen || error == 40) ? kMsgSheetOpenFailed
                   : error == kXlsErrPassword                           ? kMsgSheetProtected
                                                                        : kMsgExcelReadFailed;
    ReportError(kSevError, id, path);
}

int XlsDefinitionVersion(const BaseFileRec* f) {
    const auto* s = static_cast<const XlsSheet*>(f->block.sheet.state);
    return s && s->biff == 8 ? 450 : 300;
}

// Reads the whole sheet once to suggest a type and width for each column from its cells. On
// success the caller owns the column array and the state stays for XlsDriverOpen; on failure both
// are released.
Flag16 XlsOpenStructure(BaseFileRec* f, ColumnDesc** out) {
    if (!FindRange(f)) return FailStructure(f);
    XlsSheet* s = StateOf(f);
    int count = f->columnCount;
    ColumnDesc* columns = ColumnDescsAlloc(count);
    if (!columns) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return FailStructure(f);
    }
    std::vector<ColKind> kinds(static_cast<std::size_t>(count), kKindNone);
    std::vector<int> widths(static_cast<std::size_t>(count), 0);
    // Letters serve as names first; a title cell may replace them below.
    for (int i = 0; i < count; ++i) XlsColumnName(s, columns[i].name, s->firstColumn + i);
    bool end = false;
    bool started = ToSheetStart(s);
    if (started) {
        while (NextCell(s, &end) == 0) {
            CellSpan span;
            SpanOf(s, &span);
            // Titles stand in the row just above the range, which is why that row is outside the
            // rows counted for types.
            bool titleRow = f->block.sheet.titles && span.row == s->firstRow - 1;
            bool rangeRow = span.row >= s->firstRow && span.row <= s->lastRow;
            if (!titleRow && !rangeRow) continue;
            // A record may cover columns on both sides of the range, so its span is cut to the
            // range.
            for (int column = std::max(span.first, s->firstColumn);
                 column <= std::min(span.last, s->lastColumn); ++column) {
                int i = column - s->firstColumn;
                CellValue v = Decode(s, column);
                if (titleRow) {
                    char name[32];
                    StrCopyBounded(name, PlainText(v, true).c_str(), sizeof name);
                    MakeValidIdentifier(name);
                    // A title that leaves no usable identifier keeps the column's letters.
                    if (name[0]) StrCopyBounded(columns[i].name, name, sizeof columns[i].name);
                } else {
                    Merge(&kinds[static_cast<std::size_t>(i)], &widths[static_cast<std::size_t>(i)], v);
                }
                // The body is now the string's and must not be decoded as a cell again. Nothing is
                // lost, because a formula covers a single column.
                if (!IsCellType(s, s->type)) break;  // a formula's string record was read
            }
        }
    }
    // A sheet that cannot be read to its end is not taken half-read.
    if (!started || !end) {
        XlsReportError(f->data, s, started && s->error ? s->error : static_cast<std::int16_t>(kXlsErrSheet));
        ColumnDescsFree(columns, count);
        return FailStructure(f);
    }
    for (int i = 0; i < count; ++i) {
        ColumnDesc& d = columns[i];
        // Even a column of empty texts gets a width of 1, and longer texts are limited to 254.
        int w = std::clamp(widths[static_cast<std::size_t>(i)], 1, 254);
        switch (kinds[static_cast<std::size_t>(i)]) {
            case kKindNone:
                d.cell.type = kColChar, d.width = 1;
                break;
            case kKindChar:
                d.cell.type = kColChar, d.width = static_cast<std::uint8_t>(w);
                break;
            case kKindInteger:
                d.cell.type = kColInteger;
                break;
            case kKindDate:
                d.cell.type = kColDate;
                break;
            case kKindLogical:
                d.cell.type = kColLogical;
                break;
            case kKindFloat:
                d.cell.type = kColFloat;
                break;
        }
    }
    for (int i = 0; i < count; ++i) MakeValidColumnName(columns, count, i);
    // Registered interactively: the user adjusts what the cells suggested.
    if (f->block.sheet.interactive && !TableColumnListBuild(columns, count)) {
        ReportError(kSevSeparator, kMsgSilentStop);
        ColumnDescsFree(columns, count);
        return FailStructure(f);
    }
    // The stream is closed but the state is kept, with range and sheet offset, for the reading
    // that follows.
    XlsClose(s);
    f->currentRow = 0;
    *out = columns;
    return 1;
}

Flag16 XlsCheckStructure(BaseFileRec* f, ColumnDesc*) {
    // FindRange overwrites the count with the one from the workbook, so the expected one is kept
    // for the comparison and put back on failure.
    int wanted = f->columnCount;
    if (!FindRange(f)) {
        f->columnCount = wanted;
        return FailStructure(f);
    }
    if (f->columnCount != wanted) {
        ReportError(kSevError, kMsgSheetColumnCount);
        f->columnCount = wanted;
        return FailStructure(f);
    }
    XlsClose(StateOf(f));
    f->currentRow = 0;
    return 1;
}

// Needs the state left by XlsOpenStructure or XlsCheckStructure, and opens the stream again for
// reading rows. If the sheet's start cannot be read, the stream is closed again before returning.
Flag16 XlsDriverOpen(BaseFileRec* f, int access) {
    XlsSheet* s = StateOf(f);
    if (!s || access != kFileAccessRead || FileOpenCompound(f->data, kFileAccessRead, nullptr, "Book") < 0) {
        XlsReportError(f->data, s, kXlsErrOpen);
        return 0;
    }
    if (!ToSheetStart(s)) {
        XlsReportError(f->data, s, kXlsErrSheet);
        FileCloseCompound(f->data);
        return 0;
    }
    return 1;
}

// Rows count from 1 and columns are asked for from left to right, so SeekCell moves forward as
// long as rows are read in order.
Flag16 XlsReadRow(BaseFileRec* f, std::int32_t row, ColumnDesc* columns) {
    XlsSheet* s = StateOf(f);
    f->currentRow = row;
    for (int i = 0; i < f->columnCount; ++i) {
        CellValue v;
        // Row 1 is the range's first row: with firstRow 4, row 3 is sheet row 6, counted from 0.
        int sheetRow = s ? s->firstRow + row - 1 : -1;
        int column = s ? s->firstColumn + i : -1;
        // A row outside the range is no error; all its columns are set from an empty text.
        if (s && row >= 1 && sheetRow <= s->lastRow) {
            if (SeekCell(s, column, sheetRow)) {
                v = Decode(s, column);
            } else if (s->error) {
                // A damaged record on the way: the row is not read as empty.
                XlsReportError(f->data, s, s->error);
                return 0;
            }
        }
        std::string text = PlainText(v, columns[i].cell.type == kColChar);
        // A cell of another type does not stop the read: it reads as empty.
        if (!ColumnDescSetTextOrEmpty(&columns[i], text.c_str())) return 0;
    }
    return 1;
}

// Closes the stream and keeps the state, so the table can be opened again without resolving the
// range anew.
Flag16 XlsDriverClose(BaseFileRec* f) {
    if (f->data > 0) FileCloseCompound(f->data);
    return 1;
}

// After this XlsDriverOpen fails until a structure operation has built a new state.
Flag16 XlsDriverFree(BaseFileRec* f) {
    FreeState(f);
    return 1;
}
