// The DXF group reader. ASCII files are two lines a pair (group code, value);
// binary files start with a sentinel and hold codes of one byte (two in the
// later versions) with values in their binary form. Everything that goes
// wrong leaves a status, which DxfReportStatus turns into a message.
#include "interchange/dxfread.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "core/basics.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "interchange/dxfdialogs.h"
#include "res/msgids.h"

namespace {

// The sentinel text makes up 18 of these bytes; CR, LF, 0x1A and NUL make up the other four. The
// first group code of a binary file starts at this offset.
constexpr int kSentinelSize = 22;

// The numbers are compared as bare literals further down (1 SECTION, 2 ENDSEC, 204 LAYER and so
// on), so a number changed in the table must be changed there too. Zero is kept out of the table
// because DxfKeywordOf returns it for no match.
struct Keyword {
    const char* name;
    int number;
};

// Sorted by name without case, for the binary search.
const Keyword kKeywords[] = {
    {"$ACADVER", 114},  {"$ANGDIR", 115},    {"$ATTMODE", 101},  {"$EXTMAX", 104},     {"$EXTMIN", 105},
    {"$FILLMODE", 102}, {"$LIMMAX", 106},    {"$LIMMIN", 107},   {"$ORTHOMODE", 103},  {"$PDMODE", 108},
    {"$PDSIZE", 109},   {"$PLINEGEN", 116},  {"$PLINEWID", 110}, {"$SPLINESEGS", 117}, {"$SPLINETYPE", 118},
    {"$TEXTSIZE", 111}, {"$TEXTSTYLE", 112}, {"$TRACEWID", 113}, {"$UCSORG", 119},     {"$UCSXDIR", 120},
    {"$UCSYDIR", 121},  {"3DFACE", 416},     {"3DLINE", 415},    {"3DSOLID", 418},     {"ARC", 404},
    {"ATTDEF", 410},    {"ATTRIB", 411},     {"BLOCK", 301},     {"BLOCKS", 300},      {"BODY", 419},
    {"CIRCLE", 403},    {"CLASSES", 500},    {"COMMENT", 3},     {"DIMENSION", 417},   {"DIMSTYLE", 210},
    {"DWGMGR", 209},    {"ELLIPSE", 420},    {"ENDBLK", 302},    {"ENDSEC", 2},        {"ENDTAB", 202},
    {"ENTITIES", 400},  {"EOF", 4},          {"HEADER", 100},    {"INSERT", 409},      {"LAYER", 204},
    {"LEADER", 421},    {"LINE", 401},       {"LTYPE", 203},     {"MLINE", 422},       {"MTEXT", 423},
    {"OBJECTS", 600},   {"OLEFRAME", 424},   {"POINT", 402},     {"POLYLINE", 412},    {"RAY", 425},
    {"REGION", 426},    {"SECTION", 1},      {"SEQEND", 414},    {"SHAPE", 408},       {"SOLID", 406},
    {"SPLINE", 427},    {"STYLE", 205},      {"TABLE", 201},     {"TABLES", 200},      {"TEXT", 407},
    {"TOLERANCE", 428}, {"TRACE", 405},      {"UCS", 207},       {"VERTEX", 413},      {"VIEW", 206},
    {"VPORT", 208},     {"XLINE", 429},
};
// This catches a row added or dropped by mistake, but not one out of order. A misplaced name would
// make the binary search miss keywords.
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 72, "the keyword table has 72 entries");

std::string Res(MessageId id) {
    return LoadResString(id);
}

// Returning false lets a caller record a failure and leave in one statement; in the Flag16 methods
// it becomes 0. Without atLine the stored line is 0, and LineText then falls back to the current
// line counter. The byte position is stored either way.
bool Fail(DxfReader* r, std::int32_t status, bool atLine) {
    r->status = status;
    r->statusLine = atLine ? r->lineCounter : 0;
    r->statusByte = FileStreamTell(r->file);
    return false;
}

// Reads one line of at most `limit` characters; false at the end of the
// file. A longer line is read to its end and marked too long.
bool ReadLine(DxfReader* r, std::string* line, std::size_t limit, bool* tooLong) {
    char buffer[512];
    line->clear();
    *tooLong = false;
    bool any = false;
    for (;;) {
        // A failure after at least one piece still counts as a line, so text at the end of the
        // file is not lost.
        if (!FileStreamReadLine(buffer, sizeof buffer, r->file)) return any;
        any = true;
        std::size_t n = std::strlen(buffer);
        bool ended = n > 0 && buffer[n - 1] == '\n';
        if (ended) buffer[--n] = '\0';
        // Once a piece has been refused, a shorter later piece may still be appended. With tooLong
        // set, the text is therefore not a reliable start of the line and is not to be used as a
        // value.
        if (line->size() + n <= limit)
            line->append(buffer, n);
        else
            *tooLong = true;
        // A last line without a newline is complete at the end of the file. Otherwise a missing
        // newline means that the buffer was full and the line goes on.
        if (ended || FileStreamAtEof(r->file)) return true;
    }
}

bool ReadBytes(DxfReader* r, void* out, std::size_t n) {
    return FileStreamRead(out, 1, n, r->file) == n;
}

bool AtEnd(DxfReader* r) {
    return FileStreamAtEof(r->file) != 0;
}

// Puts n little-endian bytes together from the highest down, whatever the byte order of the
// machine. FE FF with n = 2 gives 0xFFFE; the top bit is set, so the upper 48 bits are filled with
// ones and the result is -2. Eight bytes need no extension, and a shift by 64 would be undefined.
std::int64_t Little(const unsigned char* b, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[i];
    // Sign-extend the narrower integers.
    if (n < 8 && (b[n - 1] & 0x80)) v |= ~std::uint64_t{0} << (8 * n);
    return static_cast<std::int64_t>(v);
}

void SetText(DxfGroupPair* p, const std::string& text) {
    StrCopyBounded(p->text, text.c_str(), sizeof p->text);
}

// Binary value of a pair by its kind; false on a short read.
bool ReadBinaryValue(DxfReader* r, DxfGroupPair* p) {
    unsigned char b[8];
    switch (p->kind) {
        case kDxfText:
        case kDxfHandle:
        case kDxfReference: {
            std::string text;
            // NUL, CR or LF ends the text and is consumed with it. Up to 255 characters are kept.
            // The end of the file before a terminator returns false without a status, which
            // DxfReadPair then fills in.
            for (int i = 0; i < 300; ++i) {
                int c = FileStreamGetChar(r->file);
                if (c == EOF) return false;
                if (c == 0 || c == '\r' || c == '\n') break;
                if (text.size() < 255) text += static_cast<char>(c);
            }
            SetText(p, text);
            return true;
        }
        case kDxfBinary: {
            // A chunk is one length byte followed by that many bytes, kept as hex digits: 02 0A FF
            // becomes "0AFF". The text holds 127 bytes at two digits each; the bytes after that
            // are still read, so that the stream stands at the next group code.
            if (!ReadBytes(r, b, 1)) return false;
            std::string hex;
            static const char kHex[] = "0123456789ABCDEF";
            for (int i = 0; i < b[0]; ++i) {
                unsigned char c = 0;
                if (!ReadBytes(r, &c, 1)) return false;
                if (hex.size() < 254) {
                    hex += kHex[c >> 4];
                    hex += kHex[c & 15];
                }
            }
            SetText(p, hex);
            return true;
        }
        case kDxfInt16:
            if (!ReadBytes(r, b, 2)) return Fail(r, kDxfBadInteger, true);
            p->i16 = static_cast<std::int16_t>(Little(b, 2));
            p->i32 = p->i16;
            break;
        case kDxfInt8:
        case kDxfBool:
            // Flags of 8 bits take two bytes (the low one kept); the later versions' booleans one.
            if (!ReadBytes(r, b, p->kind == kDxfInt8 ? 2 : 1)) return Fail(r, kDxfBadInteger, true);
            // The byte is taken as signed, so FF gives -1 in all the integer fields.
            p->i8 = static_cast<std::int8_t>(b[0]);
            p->i16 = p->i8;
            p->i32 = p->i8;
            break;
        case kDxfInt32:
            if (!ReadBytes(r, b, 4)) return Fail(r, kDxfBadInteger, true);
            p->i32 = static_cast<std::int32_t>(Little(b, 4));
            break;
        case kDxfInt64:
            if (!ReadBytes(r, b, 8)) return Fail(r, kDxfBadInteger, true);
            p->i64 = Little(b, 8);
            // The 32-bit field gets the low half alone. A value that needs more than 32 bits is
            // whole only in i64.
            p->i32 = static_cast<std::int32_t>(p->i64);
            break;
        case kDxfDouble: {
            if (!ReadBytes(r, b, 8)) return Fail(r, kDxfBadDouble, true);
            // The eight bytes are assembled as an integer first, so the result does not depend on
            // the machine's byte order, and memcpy moves the bits without an aliasing cast.
            std::uint64_t bits = static_cast<std::uint64_t>(Little(b, 8));
            std::memcpy(&p->real, &bits, sizeof p->real);
            break;
        }
        default:
            break;
    }
    // Widens the narrower integers so that i64 can be used for each integer kind; DxfReadPair
    // relies on this when it prints the value. For a double, i32 is still zero and so is i64.
    p->i64 = p->kind == kDxfInt64 ? p->i64 : p->i32;
    return true;
}

// ASCII value of a pair by its kind.
bool ParseAsciiValue(DxfReader* r, DxfGroupPair* p, const std::string& line) {
    // The text is stored first for each kind, so a number keeps its written form beside its value.
    // Texts, handles, references and binary chunks need nothing more and reach the default case.
    SetText(p, line);
    switch (p->kind) {
        case kDxfInt16:
        case kDxfInt8:
        case kDxfBool: {
            std::int16_t v = 0;
            if (!StrToShort(p->text, &v)) {
                // Some writers give these as numbers with a fraction.
                double d = 0;
                // The range is tested before the cast, because converting a double that does not
                // fit is undefined. The fraction is dropped towards zero: "2.9" gives 2 and "-2.9"
                // gives -2.
                if (!StrToDouble(p->text, &d) || d < -32768 || d > 32767)
                    return Fail(r, kDxfBadInteger, true);
                v = static_cast<std::int16_t>(d);
            }
            p->i16 = v;
            // Only the low byte fits here: 200 becomes -56 in i8, while i16, i32 and i64 keep 200.
            p->i8 = static_cast<std::int8_t>(v);
            p->i32 = v;
            p->i64 = v;
            return true;
        }
        case kDxfInt32: {
            std::int32_t v = 0;
            if (!StrToLong(p->text, &v)) {
                // Colours and flags above 2^31 are written unsigned by some programs.
                char* end = nullptr;
                // The bit pattern is kept and the sign reinterpreted: "4294967295" becomes -1 and
                // "3000000000" becomes -1294967296. A negative number too small for 32 bits wraps
                // to a huge unsigned value and is refused by the upper limit.
                unsigned long long u = std::strtoull(p->text, &end, 10);
                if (end == p->text || u > 0xFFFFFFFFull) return Fail(r, kDxfBadInteger, true);
                v = static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
            }
            p->i32 = v;
            p->i64 = v;
            return true;
        }
        case kDxfInt64: {
            char* end = nullptr;
            long long v = std::strtoll(p->text, &end, 10);
            if (end == p->text) return Fail(r, kDxfBadInteger, true);
            p->i64 = v;
            p->i32 = static_cast<std::int32_t>(v);
            return true;
        }
        case kDxfDouble:
            if (!StrToDouble(p->text, &p->real)) return Fail(r, kDxfBadDouble, true);
            return true;
        default:
            return true;
    }
}

// Where the status arose: a line of an ASCII file, a byte of a binary one.
std::string LineText(const DxfReader* r) {
    // Bytes are the useful position in a binary file, since it has no lines to look up in an
    // editor.
    if (!r->ascii) return MessageFill(LoadResString(kStrDxfAtByte), {std::to_string(r->statusByte).c_str()});
    return MessageFill(LoadResString(kStrDxfAtLine),
                       {std::to_string(r->statusLine ? r->statusLine : r->lineCounter).c_str()});
}

// The keyword table must be sorted in exactly this order, as DxfKeywordOf searches with it; the
// layer list is sorted with it too. The casts matter because toupper is undefined for negative
// characters.
int CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int x = std::toupper(static_cast<unsigned char>(*a)),
            y = std::toupper(static_cast<unsigned char>(*b));
        if (x != y) return x - y;
        if (!x) return 0;
    }
}

}  // namespace

// ---- opening --------------------------------------------------------------------

namespace {

// Decides how each later pair is read, so it must run before the first DxfReadPair. It sets the
// form of the file and the width of binary codes, and leaves the stream at the first group code. A
// file shorter than 24 bytes is taken as ASCII.
void DetectBinary(DxfReader* r) {
    unsigned char b[24] = {};
    std::size_t n = FileStreamRead(b, 1, sizeof b, r->file);
    std::string sentinel = Res(kStrDxfBinarySentinel);
    sentinel += "\r\n\x1a";
    // Appended on its own because a NUL inside the literal would end the string there.
    sentinel += '\0';
    if (n == sizeof b && std::memcmp(b, sentinel.data(), kSentinelSize) == 0) {
        r->ascii = 0;
        // The first pair of a binary file is code 0 with the text SECTION. With codes of one byte,
        // offsets 22 and 23 hold 00 'S'; with two they hold 00 00. An S at offset 23 therefore
        // means the narrow form.
        r->codeWidth = (b[23] == 'S' || b[23] == 's') ? 1 : 2;
        FileStreamSeek(r->file, kSentinelSize, SEEK_SET);
    } else {
        r->ascii = 1;
        FileStreamSeek(r->file, 0, SEEK_SET);
    }
}

}  // namespace

// Returns null when memory, the handle or the file cannot be had, and frees what was made up to
// then. Otherwise the caller owns the reader and ends it with DxfReaderClose. The memory comes
// from calloc, so no constructors run: a new member must be valid as all zero bytes or be set
// here.
DxfReader* DxfReaderOpen(const char* path) {
    auto* r = static_cast<DxfReader*>(std::calloc(1, sizeof(DxfReader)));
    if (!r) return nullptr;
    r->settings.option2 = 1;
    r->settings.readingA = 1;
    r->settings.readingB = 1;
    r->extents = DRect{0, 0, 1, 1};
    r->sourcePath = static_cast<char*>(std::malloc(std::strlen(path ? path : "") + 1));
    if (r->sourcePath) std::strcpy(r->sourcePath, path ? path : "");
    r->file = FileNewHandleChecked(path ? path : "", kFileKindDxf);
    if (r->file <= 0) {
        r->file = 0;
        r->status = kDxfNoHandle;
    } else if (FileOpenStream(r->file, kFileAccessRead, nullptr) < 0) {
        FileRelease(r->file);
        r->file = 0;
        r->status = kDxfNotOpened;
    }
    if (!r->file) {
        std::free(r->sourcePath);
        std::free(r);
        return nullptr;
    }
    // The bytes of the file are taken as they stand; texts are converted by the caller.
    FileSetCharset(r->file, SysCharset());
    DetectBinary(r);
    return r;
}

// The release calls must match how each part was allocated: the layers and the path come from the
// malloc family, while the coordinate system must have been made with new. Null is accepted.
void DxfReaderClose(DxfReader* r) {
    if (!r) return;
    std::free(r->layers);
    delete r->transform.coordSys;
    if (r->file > 0) {
        FileClose(r->file);
        FileRelease(r->file);
    }
    std::free(r->sourcePath);
    std::free(r);
}

// ---- pairs ------------------------------------------------------------------------

int DxfGroupValueKind(std::int32_t code, const DxfReader* r) {
    // Tested before the general range below, which would make every group 5 a text. DxfReadPair
    // sets the flag at each group 0, so the answer depends on the record being read; without a
    // reader the code counts as a handle.
    if (code == 5) return r && r->group5IsText ? kDxfText : kDxfHandle;
    if (code >= -5 && code <= 9) return kDxfText;
    if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
        (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059))
        return kDxfDouble;
    if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) || (code >= 270 && code <= 279) ||
        (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 1060 && code <= 1070))
        return kDxfInt16;
    if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459) ||
        code == 1071)
        return kDxfInt32;
    if (code >= 160 && code <= 169) return kDxfInt64;
    if (code == 100 || code == 101 || code == 102 || (code >= 300 && code <= 309) ||
        (code >= 410 && code <= 419) || (code >= 430 && code <= 439) || (code >= 470 && code <= 479) ||
        (code >= 1000 && code <= 1003) || (code >= 1005 && code <= 1009))
        return kDxfText;
    // Code 105 shares this test but is the record's own handle; the other codes here point to
    // other records.
    if (code == 105 || (code >= 320 && code <= 369) || (code >= 390 && code <= 399) || code == 480 ||
        code == 481)
        return code == 105 ? kDxfHandle : kDxfReference;
    if (code >= 280 && code <= 289) return kDxfInt8;
    if (code >= 290 && code <= 299) return kDxfBool;
    if ((code >= 310 && code <= 319) || code == 1004) return kDxfBinary;
    if (code == 999) return kDxfComment;
    // DxfReadPair stops at such a code. In a binary file the kind gives the length of the value,
    // so without one the start of the next pair cannot be found.
    return kDxfUnknown;
}

// Gives the next pair that is not a comment, or returns 0 with a status set and the caller's pair
// unchanged.
Flag16 DxfReadPair(DxfGroupPair* pair, DxfReader* r) {
    // One pair can be given back: a caller that has read a pair meant for the next method sets
    // pushBack, and the stored copy is returned again. Neither the stream nor the line counter
    // moves.
    if (r->pushBack) {
        *pair = r->last;
        r->pushBack = 0;
        return 1;
    }
    for (;;) {
        DxfGroupPair p{};
        if (r->ascii) {
            std::string line;
            bool tooLong = false;
            if (!ReadLine(r, &line, 256, &tooLong))
                return Fail(r, AtEnd(r) ? kDxfEndOfFile : kDxfReadFailed, false);
            // Ctrl-Z is the old DOS mark for the end of a text file; what follows it is not read.
            if (!line.empty() && line[0] == '\x1a') return Fail(r, kDxfEndOfFile, false);
            ++r->lineCounter;
            int code = 0;
            std::string trimmed = line;
            while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
                trimmed.pop_back();
            const char* end = StrToInt(trimmed.c_str(), &code);
            while (end && std::isspace(static_cast<unsigned char>(*end))) ++end;
            // The whole line must be a number, apart from blanks around it. "10x" is refused,
            // since a wrong code usually means that codes and values have fallen out of step.
            if (tooLong || !end || *end) return Fail(r, kDxfBadCode, true);
            p.code = code;
        } else {
            unsigned char b[2];
            if (!ReadBytes(r, b, r->codeWidth == 1 ? 1 : 2))
                return Fail(r, AtEnd(r) ? kDxfEndOfFile : kDxfReadFailed, false);
            if (r->codeWidth == 1) {
                p.code = b[0];
                // Codes of 255 and above follow an escape byte of 255.
                if (b[0] == 255) {
                    // The escape is followed by the full code in two bytes: FF E8 03 gives 0x03E8,
                    // code 1000.
                    if (!ReadBytes(r, b, 2)) return Fail(r, kDxfReadFailed, false);
                    p.code = static_cast<std::int32_t>(Little(b, 2));
                }
            } else {
                p.code = static_cast<std::int32_t>(Little(b, 2));
            }
            ++r->lineCounter;
        }
        p.kind = DxfGroupValueKind(p.code, r);
        if (p.kind == kDxfUnknown) return Fail(r, kDxfUnknownCode, true);
        if (r->ascii) {
            std::string line;
            bool tooLong = false;
            // An end of the file here cuts a pair in half, so it is a read failure and not the
            // plain end of file reported for a missing code line.
            if (!ReadLine(r, &line, 300, &tooLong)) return Fail(r, kDxfReadFailed, true);
            ++r->lineCounter;
            // Trailing blanks and control characters are cut.
            while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
            // The line was read with a limit of 300 and is measured again after the trim, so
            // trailing blanks do not count against the 255 characters a value may have.
            if (tooLong || line.size() > 255) return Fail(r, kDxfValueTooLong, true);
            // The comment is dropped only after its value line has been read; leaving earlier
            // would make that line the next group code.
            if (p.kind == kDxfComment) continue;
            if (!ParseAsciiValue(r, &p, line)) return 0;
        } else {
            // A binary pair also counts as two lines, one for the code and one for the value, so
            // the counter advances as it does in ASCII files.
            ++r->lineCounter;
            if (p.kind == kDxfComment) {
                // A comment's text is passed over like any other text.
                DxfGroupPair skip{};
                skip.kind = kDxfText;
                if (!ReadBinaryValue(r, &skip)) return Fail(r, kDxfReadFailed, true);
                continue;
            }
            if (!ReadBinaryValue(r, &p)) {
                // Bad numbers have already set a more exact status; short texts and chunks have
                // not.
                if (!r->status) Fail(r, kDxfReadFailed, true);
                return 0;
            }
            if (p.kind != kDxfText && p.kind != kDxfHandle && p.kind != kDxfReference &&
                p.kind != kDxfBinary) {
                // Numbers also get a text form, so users of the text field need not know which
                // form the file has. Seventeen significant digits are enough to read the same
                // double back.
                char t[64];
                if (p.kind == kDxfDouble)
                    std::snprintf(t, sizeof t, "%.17g", p.real);
                else
                    std::snprintf(t, sizeof t, "%lld", static_cast<long long>(p.i64));
                SetText(&p, t);
            }
        }
        // The flag holds from this record's start to the next group 0, so it must be set before
        // the following pair is read, when the kind of a group 5 is chosen.
        if (p.code == 0) r->group5IsText = CompareNoCase(p.text, Res(kStrDxfTextHandleRecord).c_str()) == 0;
        r->last = p;
        *pair = p;
        return 1;
    }
}

// The group code is not looked at: a layer named LINE gives 401 just as the entity does. Where
// that matters, callers compare the code as well, as IsKeyword does.
int DxfKeywordOf(const DxfGroupPair* pair) {
    if (!pair || pair->kind != kDxfText) return 0;
    const Keyword* first = kKeywords;
    const Keyword* last = kKeywords + sizeof kKeywords / sizeof kKeywords[0];
    const Keyword* k = std::lower_bound(first, last, pair->text, [](const Keyword& e, const char* t) {
        return CompareNoCase(e.name, t) < 0;
    });
    // The search gives the first entry not below the text, which may be a different keyword or the
    // end of the table, so equality is tested separately.
    return k != last && CompareNoCase(k->name, pair->text) == 0 ? k->number : 0;
}

bool DxfPairIs(const DxfGroupPair& p, int code, const char* text) {
    return p.code == code && p.kind == kDxfText && CompareNoCase(p.text, text) == 0;
}

// ---- header, classes, tables ------------------------------------------------------------

namespace {

// Calls read as the pair they wait for: (0, 1) is "0 SECTION", (0, 2) is "0 ENDSEC", (2, 200) is
// "2 TABLES" and (0, 202) is "0 ENDTAB".
bool IsKeyword(const DxfGroupPair& p, int code, int keyword) {
    return p.code == code && DxfKeywordOf(&p) == keyword;
}

int VersionClass(const char* text, int current) {
    if (CompareNoCase(text, Res(kStrDxfVersion10).c_str()) == 0) return 10;
    if (CompareNoCase(text, Res(kStrDxfVersion12).c_str()) == 0) return 12;
    if (CompareNoCase(text, Res(kStrDxfVersion13).c_str()) == 0) return 13;
    if (CompareNoCase(text, Res(kStrDxfVersion14).c_str()) == 0) return 13;
    // The versions after R14 (AC1015 and on) have the form of R13.
    if ((text[0] == 'A' || text[0] == 'a') && (text[1] == 'C' || text[1] == 'c')) {
        int n = std::atoi(text + 2);
        if (n > 1014 && n < 2000) return 13;
    }
    // A text that is not recognised changes nothing. "AC1027" was caught above, as 1027 lies
    // between the bounds, and gave 13.
    return current;
}

}  // namespace

// Expects "2 HEADER" to have been read already and consumes everything through ENDSEC. A group 9
// names a variable, and the pairs after it are its values until the next group 9 or group 0. The
// visitor, when given, sees each value of a named variable, including those not used here.
Flag16 DxfReadHeaderBody(DxfReader* r, DxfHeaderVisitor each, void* data) {
    DRect limits{0, 0, 1, 1};
    bool extentsValid = false, limitsRead = false;
    r->headerSeen = 1;
    r->sectionState = 1;
    DxfGroupPair p{};
    int variable = 0;
    std::string name;
    for (;;) {
        if (!DxfReadPair(&p, r)) return 0;
        if (IsKeyword(p, 0, 2)) break;
        if (p.code == 9) {
            variable = DxfKeywordOf(&p);
            name = p.text;
            continue;
        }
        if (p.code == 0) variable = 0, name.clear();
        if (each && !name.empty()) each(data, name.c_str(), p);
        switch (variable) {
            case 105:  // $EXTMIN
            case 104:  // $EXTMAX
                if (p.code == 10) (variable == 105 ? r->extents.x1 : r->extents.x2) = p.real;
                if (p.code == 20) (variable == 105 ? r->extents.y1 : r->extents.y2) = p.real;
                // A drawing without entities has its extents written as 1e20 and -1e20. The lower
                // corner is enough to tell: 1e20 is not below 1e18, so such extents do not count.
                extentsValid = std::abs(r->extents.x1) < 1e18 && std::abs(r->extents.y1) < 1e18;
                break;
            case 107:  // $LIMMIN
            case 106:  // $LIMMAX
                if (p.code == 10) (variable == 107 ? limits.x1 : limits.x2) = p.real;
                if (p.code == 20) (variable == 107 ? limits.y1 : limits.y2) = p.real;
                limitsRead = true;
                break;
            case 114:  // $ACADVER
                if (p.code == 1) r->versionClass = VersionClass(p.text, r->versionClass);
                break;
            default:
                break;
        }
    }
    // The limits stand in only when usable extents are missing. With neither, the rectangle stays
    // as it was.
    if (!extentsValid && limitsRead) r->extents = limits;
    DRectNormalize(&r->extents);
    return 1;
}

Flag16 DxfReadHeader(DxfReader* r) {
    DxfGroupPair p{};
    if (!DxfReadPair(&p, r)) return 0;
    if (!IsKeyword(p, 0, 1)) return 1;
    if (!DxfReadPair(&p, r) || !IsKeyword(p, 2, 100)) {
        // Gives the section's name back, so that DxfReadTables can still recognise "2 TABLES"
        // although "0 SECTION" has been consumed.
        r->pushBack = 1;
        Fail(r, kDxfNoHeader, true);
        return DxfReportStatus(r, nullptr);
    }
    return DxfReadHeaderBody(r);
}

Flag16 DxfSkipClasses(DxfReader* r) {
    // The class is set from $ACADVER, so the header must be read before this call.
    if (r->versionClass != 13) return 1;
    DxfGroupPair p{};
    if (!DxfReadPair(&p, r)) return 0;
    if (IsKeyword(p, 0, 1) && !DxfReadPair(&p, r)) return 0;
    if (!IsKeyword(p, 2, 500)) return 1;
    r->sectionState = 2;
    for (;;) {
        if (!DxfReadPair(&p, r)) return 0;
        if (DxfKeywordOf(&p) == 2) return 1;
    }
}

// Can be called anywhere inside a section; on success the next pair read is the one after ENDSEC.
// A file that ends first gives 0.
Flag16 DxfSkipSection(DxfReader* r) {
    DxfGroupPair p{};
    for (;;) {
        if (!DxfReadPair(&p, r)) return 0;
        if (IsKeyword(p, 0, 2)) return 1;
    }
}

namespace {

// One LAYER entry from its "0 LAYER" to the next group 0, which is given back.
bool ReadLayerEntry(DxfReader* r, DxfLayer* layer) {
    std::memset(layer, 0, sizeof *layer);
    layer->colour = 7;
    // Means that no true colour was given. A group 420 cannot produce it, because its value is
    // masked to 24 bits.
    layer->trueColour = -1;
    DxfGroupPair p{};
    for (;;) {
        if (!DxfReadPair(&p, r)) return false;
        if (p.code == 0) {
            r->pushBack = 1;
            return true;
        }
        switch (p.code) {
            case 2:
                StrCopyBounded(layer->name, p.text, sizeof layer->name);
                break;
            case 62:
                // DXF marks a layer that is switched off with a negative colour number; the sign
                // is kept here.
                layer->colour = p.i16;
                break;
            case 420:
                layer->trueColour = p.i32 & 0xFFFFFF;
                break;
            case 70:
                layer->flags = p.i16;
                break;
            case 6:
                StrCopyBounded(layer->lineType, p.text, sizeof layer->lineType);
                break;
            default:
                break;
        }
    }
}

bool ReadLayerTable(DxfReader* r, int announced) {
    // The announced number is only a hint for the first allocation. With 3 announced and 5 entries
    // present, the array grows from 3 to 13 at the fourth. With none announced, one element is
    // still allocated, since a request for zero bytes may return null and look like a lack of
    // memory.
    int capacity = announced > 0 && announced < 100000 ? announced : 0;
    auto* layers = static_cast<DxfLayer*>(std::calloc(capacity > 0 ? capacity : 1, sizeof(DxfLayer)));
    if (!layers) return Fail(r, kDxfNoMemory, false);
    int count = 0;
    DxfGroupPair p{};
    bool ok = true;
    for (;;) {
        if (!DxfReadPair(&p, r)) {
            ok = false;
            break;
        }
        if (p.code != 0) continue;
        if (DxfKeywordOf(&p) == 202) break;  // ENDTAB
        if (DxfKeywordOf(&p) != 204) {
            // Another record ends the table; what was read stands.
            r->pushBack = 1;
            break;
        }
        if (count == capacity) {
            auto* grown = static_cast<DxfLayer*>(std::realloc(layers, sizeof(DxfLayer) * (capacity + 10)));
            if (!grown) {
                // A failed realloc leaves the old block in place, so it has to be freed here.
                std::free(layers);
                return Fail(r, kDxfNoMemory, false);
            }
            layers = grown;
            capacity += 10;
        }
        if (!ReadLayerEntry(r, &layers[count])) {
            ok = false;
            break;
        }
        ++count;
    }
    // The reader's own layers are untouched until the new table is whole, so a failure keeps the
    // earlier list.
    if (!ok) {
        std::free(layers);
        return false;
    }
    std::sort(layers, layers + count,
              [](const DxfLayer& a, const DxfLayer& b) { return CompareNoCase(a.name, b.name) < 0; });
    // Ownership passes to the reader here. If the drawing has a second LAYER table, it replaces
    // the first.
    std::free(r->layers);
    r->layers = layers;
    r->layerCount = count;
    return true;
}

// Reads past one table up to its ENDTAB.
bool SkipTable(DxfReader* r) {
    DxfGroupPair p{};
    for (;;) {
        if (!DxfReadPair(&p, r)) return false;
        if (IsKeyword(p, 0, 202)) return true;
        if (IsKeyword(p, 0, 2)) {
            // ENDSEC without ENDTAB: the table ends there.
            r->pushBack = 1;
            return true;
        }
    }
}

}  // namespace

// A list with no layers gets one with the default name, taking the options and output path as they
// stand at this call. A single layer is renamed to the default, and two or more are left alone. If
// memory runs out the list stays empty.
void DxfCompleteLayers(DxfReader* r) {
    std::string name = Res(kStrDxfDefaultLayer);
    if (r->layerCount == 0) {
        auto* one = static_cast<DxfLayer*>(std::calloc(1, sizeof(DxfLayer)));
        if (!one) return;
        StrCopyBounded(one->name, name.c_str(), sizeof one->name);
        one->option1 = r->settings.option1;
        one->option2 = r->settings.option2;
        one->colour = 7;
        one->trueColour = -1;
        StrCopyBounded(one->outputPath, r->outputPath, sizeof one->outputPath);
        std::free(r->layers);
        r->layers = one;
        r->layerCount = 1;
    } else if (r->layerCount == 1) {
        StrCopyBounded(r->layers[0].name, name.c_str(), sizeof r->layers[0].name);
    }
}

Flag16 DxfReadTables(DxfReader* r) {
    DxfGroupPair p{};
    bool ok = DxfReadPair(&p, r) != 0;
    // The section's opening pair may already have been consumed by an earlier method, so both "0
    // SECTION, 2 TABLES" and a bare "2 TABLES" are accepted.
    if (ok && IsKeyword(p, 0, 1)) ok = DxfReadPair(&p, r) != 0;
    Flag16 result = 1;
    if (!ok || !IsKeyword(p, 2, 200)) {
        if (ok) r->pushBack = 1;
        // A read that failed with a status of 100 or more keeps it. Otherwise the missing section
        // is reported, and the answer to that report decides whether the import goes on.
        if (r->status < 100) {
            Fail(r, kDxfNoTables, true);
            result = DxfReportStatus(r, nullptr);
        } else {
            result = 0;
        }
    } else {
        r->tablesSeen = 1;
        r->sectionState = 3;
        // Once LAYER has been read, one further table is passed over and the loop ends. With
        // LTYPE, LAYER, STYLE, VIEW it stops after STYLE, so the rest of the section and its
        // ENDSEC can still be ahead in the stream.
        bool layerSeen = false;
        for (;;) {
            if (!DxfReadPair(&p, r)) {
                result = 0;
                break;
            }
            if (IsKeyword(p, 0, 2)) break;
            if (!IsKeyword(p, 0, 201)) {
                Fail(r, kDxfBadTables, true);
                result = 0;
                break;
            }
            if (!DxfReadPair(&p, r)) {
                result = 0;
                break;
            }
            int table = DxfKeywordOf(&p);
            bool lastOne = false;
            if (table == 204)
                layerSeen = true;
            else if (layerSeen)
                lastOne = true;
            // Up to the table's first record: the announced number of entries.
            int announced = 0;
            for (;;) {
                if (!DxfReadPair(&p, r)) {
                    result = 0;
                    break;
                }
                if (p.code == 0) {
                    // The first record, or the ENDTAB of an empty table, belongs to the method
                    // that reads the table body.
                    r->pushBack = 1;
                    break;
                }
                if (p.code == 70) announced = p.i16;
            }
            // The break inside the inner loop leaves only that loop; this one carries the failure
            // out.
            if (!result) break;
            bool read = table == 204 ? ReadLayerTable(r, announced) : SkipTable(r);
            if (!read) {
                // A fault inside a table is reported as a bad table section, at the line already
                // stored. Lack of memory and the statuses from kDxfEndOfFile up keep their own
                // meaning.
                if (r->status != kDxfNoMemory && r->status < kDxfEndOfFile) r->status = kDxfBadTables;
                result = 0;
                break;
            }
            if (lastOne) break;
        }
    }
    // Runs after failures as well, so that a caller allowed to go on without a table section still
    // has a layer to work with.
    DxfCompleteLayers(r);
    return result;
}

// ---- status --------------------------------------------------------------------------

void DxfSetStatus(DxfReader* r, std::int32_t status) {
    Fail(r, status, true);
}

std::string DxfStatusText(const DxfReader* r) {
    MessageId id = kMsgDxfWarning;
    switch (r->status) {
        case kDxfNoHeader:
            id = kMsgDxfNoHeader;
            break;
        case kDxfNoTables:
            id = kMsgDxfNoTables;
            break;
        case kDxfReadFailed:
            id = kMsgDxfReadFailed;
            break;
        case kDxfBadTables:
            id = kMsgDxfBadTables;
            break;
        case kDxfBadSections:
            id = kMsgDxfBadSections;
            break;
        case kDxfNoMemory:
            // Returned without a position, since the place in the file has nothing to do with
            // running out of memory.
            return Res(kMsgNoMemoryForOperation);
        case kDxfBadCode:
            id = kMsgDxfBadCode;
            break;
        case kDxfUnknownCode:
            id = kMsgDxfUnknownCode;
            break;
        case kDxfValueTooLong:
            id = kMsgDxfValueTooLong;
            break;
        case kDxfBadInteger:
            id = kMsgDxfBadInteger;
            break;
        case kDxfBadDouble:
            id = kMsgDxfBadDouble;
            break;
        case kDxfEndOfFile:
            id = kMsgDxfEndsEarly;
            break;
        default:
            // Statuses without a message of their own fall in two groups: from 100 up they read as
            // a failed read, below that as a general warning.
            if (r->status >= 100) id = kMsgDxfReadFailed;
            break;
    }
    return MessageFill(LoadResString(id), {LineText(r).c_str()});
}

// Returns 1 when reading may go on. Statuses below 100 are warnings that can be passed over; those
// from 100 to below kDxfEndOfFile are errors; from kDxfEndOfFile up the result is 0 with no
// message from here.
Flag16 DxfReportStatus(DxfReader* r, const char*) {
    if (r->status == 0) return 1;
    if (r->status < 100) {
        if (r->settings.suppressWarnings) {
            // Clearing the status matters as much as the result: a warning left standing would be
            // taken up again by the next check.
            r->status = 0;
            return 1;
        }
        std::string text = DxfStatusText(r);
        r->statusLine = 0;
        int answer = DxfWarningDialog(text.c_str());
        // Answers 1 and 4 both continue, and 4 also silences the later warnings of this reader.
        // Any other answer stops the import.
        if (answer == 1 || answer == 4) {
            if (answer == 4) r->settings.suppressWarnings = 1;
            r->status = 0;
            return 1;
        }
        r->status = kDxfStopped;
        return 0;
    }
    if (r->status < kDxfEndOfFile) {
        // A stop chosen in the dialog is not shown again as an error. Both cases end as
        // kDxfReported, which records that the user already knows.
        if (r->status != kDxfStopped) {
            std::string text = DxfStatusText(r);
            ReportError(kSevError, kMsgDxfFileError, r->sourcePath ? r->sourcePath : "", text.c_str());
        }
        r->status = kDxfReported;
        return 0;
    }
    return 0;
}
