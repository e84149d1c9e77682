// The numbered files of running programs.
#include "kestrel_lib/appfiles.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/apprec.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "values/value.h"

namespace {

// Keeps, for each running application, the files it has opened by number, and reads, writes, seeks
// and closes them through core file handles. OpenAppFile adds a record to the table of the
// application that RunningApp returns, and later calls find it there by number. Transfers then
// split by mode: Input, Output and Append go through ReadSequential and WriteSequential as text,
// Random and Binary through ReadRecord and WriteRecord as positioned bytes. The position in the
// record decides where the next transfer starts, and a transfer moves it on. CloseAppFile or
// CloseAppFiles must run to release the handles.
struct AppFileRec {
    FileHandle handle;
    // A byte offset from 0 in every mode; OffsetOf and AppFilePosition convert to and from the
    // 1-based numbers that programs use.
    std::int32_t position;
    int mode;
    // Not 0 once the file is open: OpenAppFile replaces an undecided access by read-write, or by
    // read when only that open works.
    int access;
    std::int32_t number;
    // From 1 to 32767 in Random mode, 0 in the other modes.
    std::int32_t recordLength;
    // The value 1 stores numbers high byte first; any other value leaves them low byte first.
    int byteOrder;
    int charset;
    // Set and cleared by the reads and by SeekAppFile; writes leave it as it was.
    int eof;
};

// The map is built on the first call and lives until the program ends. Its key may be null, which
// holds the files opened while no application runs.
std::map<AppRec*, std::vector<AppFileRec>>& Tables() {
    static std::map<AppRec*, std::vector<AppFileRec>> tables;
    return tables;
}

std::vector<AppFileRec>& Files() {
    // Indexing the map creates an empty table for an application that has none yet, so callers
    // need no separate set-up.
    return Tables()[RunningApp()];
}

std::string Number(std::int32_t n) {
    return std::to_string(n);
}

// The pointer goes into the application's vector, so it must not be kept across an open or a
// close, which can move the records. OpenAppFile passes report as false because there a missing
// number is the good case.
AppFileRec* Find(std::int32_t number, bool report) {
    for (AppFileRec& f : Files())
        if (f.number == number) return &f;
    if (report) ReportError(kSevError, kMsgCloseNotOpenHandle, Number(number).c_str());
    return nullptr;
}

// The text types of variable length. Fixed-width kValChar is left out on purpose, since its
// callers size and store it differently.
bool IsTextVariable(int type) {
    return type == kValString || type == kValStringLit || type == kValMemo;
}

// Bytes per value of the raw forms; 0 for values that have none.
int RawSize(const ValueCell* v) {
    switch (v->type) {
        case kValDecimal:
        case kValFloat:
            return 8;
        case kValInteger:
        case kValDate:
            return 4;
        case kValSmallInt:
            return 2;
        case kValLogical:
            return 1;
        default:
            return 0;
    }
}

// The value's raw bytes, little-endian; high-low reverses them (a date only its year).
void ToRaw(const ValueCell* v, unsigned char* out, int byteOrder) {
    // The value is first packed into one integer, so that the shifts below put the low byte first
    // whatever the byte order of the machine.
    std::uint64_t bits = 0;
    int n = RawSize(v);
    switch (v->type) {
        case kValDecimal:
        case kValFloat:
            std::memcpy(&bits, &v->num, 8);
            break;
        case kValInteger:
            bits = static_cast<std::uint32_t>(v->lng);
            break;
        case kValSmallInt:
            bits = static_cast<std::uint16_t>(v->shrt);
            break;
        case kValLogical:
            bits = v->logical ? 1 : 0;
            break;
        case kValDate:
            // Year in the low two bytes, then month, then day: 15 March 2024 becomes E8 07 03 0F,
            // as 2024 is 0x07E8.
            bits = static_cast<std::uint16_t>(v->date.year) | (std::uint64_t{v->date.month} << 16) |
                   (std::uint64_t{v->date.day} << 24);
            break;
        default:
            break;
    }
    for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
    if (byteOrder != 1) return;
    // Month and day are single bytes and must stay in place, so a date swaps its first two bytes
    // only: E8 07 03 0F becomes 07 E8 03 0F.
    int span = v->type == kValDate ? 2 : n;
    for (int i = 0; i < span / 2; ++i) std::swap(out[i], out[span - 1 - i]);
}

// The inverse of ToRaw, and it must change together with it. The type already set in the variable
// decides how many bytes are taken from the input, so the caller must supply at least RawSize
// bytes.
void FromRaw(ValueCell* v, const unsigned char* in, int byteOrder) {
    unsigned char b[8] = {};
    int n = RawSize(v);
    // Works on a copy, because the swap below would otherwise change the caller's buffer.
    std::memcpy(b, in, static_cast<std::size_t>(n));
    if (byteOrder == 1) {
        int span = v->type == kValDate ? 2 : n;
        for (int i = 0; i < span / 2; ++i) std::swap(b[i], b[span - 1 - i]);
    }
    std::uint64_t bits = 0;
    for (int i = 0; i < n; ++i) bits |= std::uint64_t{b[i]} << (8 * i);
    switch (v->type) {
        case kValDecimal:
        case kValFloat:
            std::memcpy(&v->num, &bits, 8);
            break;
        case kValInteger:
            // Going through the unsigned type of the same width keeps the sign: FF FF FF FF comes
            // back as -1, not as 4294967295.
            v->lng = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
            break;
        case kValSmallInt:
            v->shrt = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
            break;
        case kValLogical:
            v->logical = bits ? 1 : 0;
            break;
        case kValDate:
            v->date.year = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits & 0xffff));
            v->date.month = static_cast<std::uint8_t>((bits >> 16) & 0xff);
            v->date.day = static_cast<std::uint8_t>((bits >> 24) & 0xff);
            break;
        default:
            break;
    }
}

long StreamLength(const AppFileRec& f) {
    long n = FileStreamLength(f.handle);
    // A failed length query counts as an empty file, so the reads that follow see the end of the
    // file rather than a negative size.
    return n < 0 ? 0 : n;
}

// Moves the stream alone; the position in the record stays until Remember or the caller sets it.
bool SeekTo(AppFileRec& f, long offset) {
    return FileStreamSeek(f.handle, offset, SEEK_SET) == 0;
}

void Remember(AppFileRec& f) {
    long at = FileStreamTell(f.handle);
    // If the stream can't tell its place, the last known position is kept.
    if (at >= 0) f.position = static_cast<std::int32_t>(at);
}

// The byte offset of a 1-based position, or the current one for 0.
bool OffsetOf(const AppFileRec& f, std::int32_t position, long* offset) {
    if (position < 0) {
        ReportError(kSevError, kMsgFilePositionBad);
        return false;
    }
    if (position == 0) {
        *offset = f.position;
        return true;
    }
    // Computed in 64 bits, since a record number times its length can pass 32 bits. Record 3 of
    // length 128 starts at 2 * 128 = 256; byte position 3 is offset 2.
    long long at = f.mode == kAppFileRandom ? static_cast<long long>(position - 1) * f.recordLength
                                            : static_cast<long long>(position) - 1;
    // The offset has to fit the 32-bit position of the record.
    if (at > 0x7fffffffLL) {
        ReportError(kSevError, kMsgFilePositionBad);
        return false;
    }
    *offset = static_cast<long>(at);
    return true;
}

bool StoreText(ValueCell* variable, const char* text) {
    ValueCell parsed{};
    // The text is first parsed as a string value, then assigned, so that the assignment does the
    // fitting to the variable's type. The temporary is freed whether or not the assignment works.
    if (!ParseValue(text, kValString, -1, 0, 1, &parsed)) return false;
    // A text variable takes the whole text; a fixed-width one keeps its width.
    bool ok = (IsTextVariable(variable->type) ? AssignValueGrow(variable, &parsed)
                                              : AssignValue(variable, &parsed)) != 0;
    FreeValue(&parsed);
    return ok;
}

// A text line of the file into the variable's type.
bool StoreParsed(ValueCell* variable, const char* text) {
    if (IsTextVariable(variable->type) || variable->type == kValChar) return StoreText(variable, text);
    ValueCell parsed{};
    // Parsing by the variable's own type makes a number or date out of the text; text that can't
    // be parsed fails before the variable is touched.
    if (!ParseValue(text, variable->type, -1, 0, 1, &parsed)) return false;
    bool ok = AssignValue(variable, &parsed) != 0;
    FreeValue(&parsed);
    return ok;
}

Flag16 ReadSequential(AppFileRec& f, ValueCell* variable, int kind) {
    if (kind == kAppReadGet) {
        ReportError(kSevError, kMsgFileModeRefuses);
        return 0;
    }
    // The stream may stand elsewhere after an earlier write or a failed call, so each read starts
    // from the remembered position.
    if (!SeekTo(f, f.position)) return 0;
    // Reaching the end is not an error: the flag is set, the variable keeps its value and the call
    // succeeds.
    if (f.position >= StreamLength(f)) {
        f.eof = 1;
        return 1;
    }
    std::vector<char> line(kAppLineLimit + 2);
    // A read that gives nothing is either the end of the file, handled as above, or a real
    // failure, which is reported with the path.
    if (!FileStreamReadLine(line.data(), static_cast<int>(line.size()), f.handle)) {
        if (FileStreamAtEof(f.handle)) {
            f.eof = 1;
            return 1;
        }
        char path[kPathSize];
        FileGetPath(f.handle, path);
        ReportError(kSevError, kMsgRowIdRead, path);
        return 0;
    }
    std::size_t n = std::strlen(line.data());
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
    f.eof = 0;
    if (kind == kAppReadLine) {
        // The position moves on before the conversion, so a line that can't be converted is still
        // passed and the next read gets the following one.
        Remember(f);
        if (!StoreParsed(variable, line.data())) return 0;
        // The flag goes up as soon as the last line has been taken, so a loop that tests it first
        // doesn't make one read too many.
        f.eof = f.position >= StreamLength(f) ? 1 : 0;
        return 1;
    }
    // Taken before Remember moves the position to the following line; the place of a second item
    // on this line is counted from here.
    long lineStart = f.position;
    Remember(f);
    const char* p = line.data();
    while (*p == ' ' || *p == '\t') ++p;
    std::string item;
    const char* next = nullptr;  // where the next item starts, within the line
    // For numbers, dates and the like a quote has no special meaning, and the item runs to the
    // next comma or the end of the line.
    if (!IsTextVariable(variable->type) && variable->type != kValChar) {
        const char* comma = std::strchr(p, ',');
        item.assign(p, comma ? static_cast<std::size_t>(comma - p) : std::strlen(p));
        // A comma with nothing after it leaves next null, so the following read starts on the next
        // line.
        if (comma && comma[1]) next = comma + 1;
    } else if (*p != '"') {
        // Unquoted text also ends at the comma. Leading blanks were skipped above, but blanks
        // before the comma stay in the item.
        const char* comma = std::strchr(p, ',');
        item.assign(p, comma ? static_cast<std::size_t>(comma - p) : std::strlen(p));
        if (comma && comma[1]) next = comma + 1;
    } else {
        // A quoted item: a doubled quote stands for one.
        const char* q = p + 1;
        while (*q) {
            // The doubled quote must be tested before the single one, or the item would end at its
            // first half. The input "a ""b""" gives a "b".
            if (*q == '"' && q[1] == '"') {
                item += '"';
                q += 2;
                continue;
            }
            if (*q == '"') break;
            item += *q++;
        }
        // A quoted item without a closing quote runs to the end of the line, and then there is
        // nothing to step over.
        if (*q == '"') ++q;
        const char* after = q;
        while (*after == ' ') ++after;
        // Blanks between the closing quote and the comma are dropped. Other text right after the
        // quote is not lost: the next item starts there.
        if (*after == ',') {
            if (after[1]) next = after + 1;
        } else if (*after) {
            next = q;
        }
    }
    if (next) {
        f.position = static_cast<std::int32_t>(lineStart + (next - line.data()));
        SeekTo(f, f.position);
    }
    if (!StoreParsed(variable, item.c_str())) return 0;
    f.eof = f.position >= StreamLength(f) ? 1 : 0;
    return 1;
}

Flag16 ReadRecord(AppFileRec& f, std::int32_t position, ValueCell* variable) {
    if (f.access == kAppAccessWrite) {
        ReportError(kSevError, kMsgFileNotReadable, Number(f.number).c_str());
        return 0;
    }
    long offset = 0;
    if (!OffsetOf(f, position, &offset)) return 0;
    long size = 0;
    bool text = IsTextVariable(variable->type);
    if (text) {
        // Variable-length text has no size of its own in the file, and Binary mode has no record
        // length to supply one.
        if (f.mode == kAppFileBinary) {
            ReportError(kSevError, kMsgBinaryString);
            return 0;
        }
        size = f.recordLength;
    } else if (variable->type == kValChar) {
        // A fixed-width text variable carries its width in extra, so it can be read in Binary mode
        // too.
        size = variable->extra;
    } else {
        size = RawSize(variable);
        if (size == 0) {
            ReportError(kSevError, kMsgBadType);
            return 0;
        }
        // A raw value may be shorter than the record, never longer, or it would run into the next
        // record.
        if (f.mode == kAppFileRandom && size > f.recordLength) {
            ReportError(kSevError, kMsgRecordTooLong);
            return 0;
        }
    }
    // An incomplete value counts as the end of the file. In a file of 256 bytes with records of
    // 128, record 3 starts at 256 and needs bytes that aren't there, so the flag is set and the
    // position goes to the end.
    if (offset + size > StreamLength(f)) {
        f.eof = 1;
        SeekTo(f, StreamLength(f));
        Remember(f);
        return 1;
    }
    // Unlike a sequential read, taking the last record leaves the flag clear; only an attempt to
    // read past the end sets it.
    f.eof = 0;
    if (!SeekTo(f, offset)) return 0;
    // One byte more than is read, so that text filling the whole size still has a terminating
    // zero.
    std::vector<char> bytes(static_cast<std::size_t>(size) + 1, '\0');
    if (FileStreamRead(bytes.data(), 1, static_cast<std::size_t>(size), f.handle) !=
        static_cast<std::size_t>(size)) {
        char path[kPathSize];
        FileGetPath(f.handle, path);
        ReportError(kSevError, kMsgRowIdRead, path);
        return 0;
    }
    if (text || variable->type == kValChar) {
        // Text ends at the first zero byte, the padding of a record.
        bytes[static_cast<std::size_t>(size)] = '\0';
        // The reverse of the conversion in WriteRecord. Binary mode passes the bytes of
        // fixed-width text through unconverted.
        if (f.mode == kAppFileRandom) CsConvert(bytes.data(), f.charset, SysCharset());
        if (!StoreText(variable, bytes.data())) return 0;
    } else {
        FromRaw(variable, reinterpret_cast<const unsigned char*>(bytes.data()), f.byteOrder);
    }
    // Skips the unused rest of the record: after a 4-byte integer at offset 256 with length 128,
    // the position is 384, not 260.
    if (f.mode == kAppFileRandom) SeekTo(f, offset + f.recordLength);
    Remember(f);
    return 1;
}

Flag16 WriteSequential(AppFileRec& f, int kind, std::int32_t position, const ValueCell* value, int quote) {
    if (kind == kAppWritePut) {
        ReportError(kSevError, kMsgFileModeRefuses);
        return 0;
    }
    // Output goes where the file stands or, in Append mode, at its end, so an explicit position is
    // refused.
    if (position != 0) {
        ReportError(kSevError, kMsgClauseNotAllowed, "Position");
        return 0;
    }
    std::vector<char> text(kAppLineLimit - 1, '\0');
    // A missing value or one of type kValNone leaves the text empty; with kAppWriteLine that
    // writes a bare line end.
    if (value && value->type != kValNone && !ValueToPlainText(value, text.data(), text.size(), -1)) return 0;
    std::string out = text.data();
    // Only items are quoted, not whole lines. Doubling the inner quotes is what ReadSequential
    // undoes: say "hi" is written as "say ""hi""". No separator is added after the item.
    if (kind == kAppWriteItem && quote && value && (IsTextVariable(value->type) || value->type == kValChar)) {
        std::string quoted = "\"";
        for (char c : out) {
            if (c == '"') quoted += '"';
            quoted += c;
        }
        out = quoted + "\"";
    }
    if (kind == kAppWriteLine) out += '\n';
    // In Append mode reads share the same position and may have moved it back, so the write goes
    // to the end of the file whatever the position says.
    long at = f.mode == kAppFileAppend ? StreamLength(f) : f.position;
    if (!SeekTo(f, at)) return 0;
    if (!out.empty() && FileStreamWrite(out.data(), 1, out.size(), f.handle) != out.size()) {
        char path[kPathSize];
        FileGetPath(f.handle, path);
        ReportError(kSevError, kMsgFileCopyFailed, path);
        return 0;
    }
    Remember(f);
    return 1;
}

Flag16 WriteRecord(AppFileRec& f, int kind, std::int32_t position, const ValueCell* value) {
    if (kind != kAppWritePut) {
        ReportError(kSevError, kMsgFileModeRefuses);
        return 0;
    }
    bool text = IsTextVariable(value->type) || value->type == kValChar;
    // Fixed-width text is let through in Binary mode, as ReadRecord can size it from the variable.
    if (f.mode == kAppFileBinary && IsTextVariable(value->type)) {
        ReportError(kSevError, kMsgBinaryString);
        return 0;
    }
    if (f.access == kAppAccessRead) {
        ReportError(kSevError, kMsgFileNotWritable, Number(f.number).c_str());
        return 0;
    }
    long offset = 0;
    if (!OffsetOf(f, position, &offset)) return 0;
    std::string bytes;
    if (text) {
        const char* s = ValueText(value);
        bytes = s ? s : "";
        // Fixed-width text gives at most its width, so it can't overwrite bytes behind its own
        // field.
        if (value->type == kValChar && static_cast<long>(bytes.size()) > value->extra)
            bytes.resize(static_cast<std::size_t>(value->extra));
        if (f.mode == kAppFileRandom) {
            std::vector<char> converted(bytes.begin(), bytes.end());
            // The copy gets a terminating zero because the conversion and the assignment after it
            // both work on zero-terminated text.
            converted.push_back('\0');
            CsConvert(converted.data(), SysCharset(), f.charset);
            bytes = converted.data();
        }
    } else {
        int n = RawSize(value);
        if (n == 0) return 1;  // values without a stored form write nothing
        unsigned char raw[8];
        ToRaw(value, raw, f.byteOrder);
        bytes.assign(reinterpret_cast<const char*>(raw), static_cast<std::size_t>(n));
    }
    if (f.mode == kAppFileRandom) {
        if (static_cast<long>(bytes.size()) > f.recordLength) {
            ReportError(kSevError, kMsgRecordTooLong);
            return 0;
        }
        // Pads with zero bytes to a full record, so the position ends at the start of the next
        // one. Text of 5 bytes in a record of 128 gets 123 zeros, and ReadRecord stops at the
        // first of them.
        bytes.resize(static_cast<std::size_t>(f.recordLength), '\0');
    }
    if (!SeekTo(f, offset) || FileStreamWrite(bytes.data(), 1, bytes.size(), f.handle) != bytes.size()) {
        char path[kPathSize];
        FileGetPath(f.handle, path);
        ReportError(kSevError, kMsgFileCopyFailed, path);
        return 0;
    }
    Remember(f);
    return 1;
}

// Buffered bytes reach the file here: a failure to write them is reported.
bool CloseRecord(const AppFileRec& f) {
    bool ok = FileClose(f.handle) == 0;
    if (!ok) {
        char path[kPathSize];
        // The path must be fetched before the release below gives the handle up. The release
        // happens even when the close failed, so the handle can't be used for a second try.
        FileGetPath(f.handle, path);
        ReportError(kSevError, kMsgFileWriteBack, path);
    }
    FileRelease(f.handle);
    return ok;
}

}  // namespace

Flag16 OpenAppFile(const char* path, int mode, int access, std::int32_t number, int byteOrder,
                   std::int32_t recordLength, int charset, const char* fileType) {
    (void)fileType;  // this system keeps no file types
    if (Find(number, false)) {
        ReportError(kSevError, kMsgFileNumberInUse, Number(number).c_str());
        return 0;
    }
    if (!path || !path[0] || std::strlen(path) >= static_cast<std::size_t>(kPathSize)) {
        ReportError(kSevError, kMsgFileExamineFailed, path ? path : "");
        return 0;
    }
    // A length of 0 would put every record at the same offset; the upper limit accepts up to
    // 32767.
    if (mode == kAppFileRandom && (recordLength <= 0 || recordLength >= kAppRecordLimit)) {
        ReportError(kSevError, kMsgRecordTooLong);
        return 0;
    }
    char name[kPathSize];
    StrCopyBounded(name, path, sizeof name);
    PathFixSeparators(name);
    FileHandle h = FileNewHandleChecked(name, kFileKindAnyName);
    if (h <= 0) return 0;
    int first = kFileAccessRead;
    switch (mode) {
        // Output starts with a new file. Append and the record modes first try to open an existing
        // one, so that its content is kept.
        case kAppFileOutput:
            first = kFileAccessCreate;
            break;
        case kAppFileAppend:
            first = kFileAccessUpdate;
            break;
        case kAppFileRandom:
        case kAppFileBinary:
            first = access == kAppAccessRead ? kFileAccessRead : kFileAccessUpdate;
            break;
        default:
            break;
    }
    // Remembers whether the caller chose the access, since the next line replaces 0 by read-write.
    bool given = access != 0;
    if (!given) access = kAppAccessReadWrite;
    // The old setting is put back after the attempts, before the success and failure paths part,
    // so the change doesn't outlast this open.
    int savedQuestion = FileSetShareQuestion(0);
    bool ok = FileOpenStream(h, first, nullptr) > 0;
    if (!ok) {
        switch (mode) {
            case kAppFileOutput:
                ReportError(kSevError, kMsgFileExamineFailed, name);
                break;
            case kAppFileAppend:
                ok = FileOpenStream(h, kFileAccessCreate, nullptr) > 0;
                break;
            case kAppFileRandom:
            case kAppFileBinary:
                // A stated access of read or read-write ends here as a failure. The file is
                // created only for write access or when no access was stated.
                if (given && access != kAppAccessWrite) break;
                ok = FileOpenStream(h, kFileAccessCreate, nullptr) > 0;
                if (!ok && !given) {
                    ok = FileOpenStream(h, kFileAccessRead, nullptr) > 0;
                    // Falling back to read is recorded, so that WriteRecord refuses later writes
                    // with its own message.
                    if (ok) access = kAppAccessRead;
                }
                break;
            default:
                break;
        }
    }
    FileSetShareQuestion(savedQuestion);
    if (!ok) {
        FileRelease(h);
        // Adds a general report only if none stands yet, so that a more exact one isn't followed
        // by a second.
        if (ErrCount() == 0) ReportError(kSevError, kMsgFileExamineFailed, name);
        return 0;
    }
    ErrClear();  // the attempts that failed before one worked
    // Position and end-of-file flag start at 0. In Append mode this means that reads begin at the
    // start of the file while writes go to its end.
    AppFileRec f{};
    f.handle = h;
    f.mode = mode;
    f.access = access;
    f.number = number;
    f.recordLength = mode == kAppFileRandom ? recordLength : 0;
    f.byteOrder = byteOrder;
    f.charset = charset;
    FileSetCharset(h, charset);
    Files().push_back(f);
    return 1;
}

Flag16 CloseAppFile(std::int32_t number) {
    std::vector<AppFileRec>& files = Files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].number != number) continue;
        bool ok = CloseRecord(files[i]);
        // The record goes even when the close reported a failure, which frees the number for
        // another open. Erasing shifts the later records, so the loop must not go on.
        files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
        return ok ? 1 : 0;
    }
    ReportError(kSevError, kMsgCloseNotOpenHandle, Number(number).c_str());
    return 0;
}

Flag16 SeekAppFile(std::int32_t number, std::int32_t position) {
    AppFileRec* f = Find(number, true);
    if (!f) return 0;
    // Tested here as well because OffsetOf takes 0 to mean the current position.
    if (position < 1) {
        ReportError(kSevError, kMsgFilePositionBad);
        return 0;
    }
    long offset = 0;
    if (!OffsetOf(*f, position, &offset) || !SeekTo(*f, offset)) return 0;
    f->position = static_cast<std::int32_t>(offset);
    // Seeking to the end or beyond is allowed and sets the flag; seeking back clears it.
    f->eof = offset >= StreamLength(*f) ? 1 : 0;
    return 1;
}

Flag16 ReadAppFileValue(std::int32_t number, std::int32_t position, ValueCell* variable, int kind) {
    AppFileRec* f = Find(number, true);
    if (!f || !variable) return 0;
    switch (f->mode) {
        case kAppFileOutput:
            ReportError(kSevError, kMsgFileModeRefuses);
            return 0;
        // Append files can be read line by line or item by item unless they were opened for
        // writing only.
        case kAppFileAppend:
            if (f->access == kAppAccessWrite) {
                ReportError(kSevError, kMsgFileNotReadable, Number(number).c_str());
                return 0;
            }
            return ReadSequential(*f, variable, kind);
        case kAppFileInput:
            return ReadSequential(*f, variable, kind);
        default:
            if (kind != kAppReadGet) {
                ReportError(kSevError, kMsgFileModeRefuses);
                return 0;
            }
            // Random and Binary take only kAppReadGet. The position argument has a use here alone;
            // sequential reads go on from where the file is.
            return ReadRecord(*f, position, variable);
    }
}

Flag16 WriteAppFileValue(int kind, std::int32_t number, std::int32_t position, const ValueCell* value,
                         int quote) {
    AppFileRec* f = Find(number, true);
    if (!f) return 0;
    switch (f->mode) {
        case kAppFileInput:
            ReportError(kSevError, kMsgFileNotWritable, Number(number).c_str());
            return 0;
        case kAppFileOutput:
        case kAppFileAppend:
            return WriteSequential(*f, kind, position, value, quote);
        default:
            // WriteRecord needs a value to look at, so a null one succeeds here without writing.
            // The sequential modes treat null as empty text instead.
            if (!value) return 1;
            return WriteRecord(*f, kind, position, value);
    }
}

void CloseAppFiles(AppRec* app) {
    auto& tables = Tables();
    // Uses find rather than Files, which would create a table and would look at the running
    // application instead of the one given.
    auto it = tables.find(app);
    if (it == tables.end()) return;
    for (const AppFileRec& f : it->second) CloseRecord(f);
    // Dropping the key matters: a later AppRec at the same address would otherwise inherit records
    // whose handles are released.
    tables.erase(it);
}

bool AppFileHoldsPath(const char* path) {
    if (!path) return false;
    for (const AppFileRec& f : Files()) {
        char held[kPathSize];
        FileGetPath(f.handle, held);
        // Compares path texts, so another spelling of the same file isn't found. Files of other
        // applications aren't looked at.
        if (StrEqual(held, path)) return true;
    }
    return false;
}

Flag16 AppFileEof(std::int32_t number, int* eof) {
    AppFileRec* f = Find(number, true);
    if (!f) return 0;
    *eof = f->eof;
    return 1;
}

Flag16 AppFileLength(std::int32_t number, std::int32_t* length) {
    AppFileRec* f = Find(number, true);
    if (!f) return 0;
    *length = static_cast<std::int32_t>(StreamLength(*f));
    return 1;
}

Flag16 AppFilePosition(std::int32_t number, std::int32_t* position) {
    AppFileRec* f = Find(number, true);
    // The inverse of OffsetOf: offset 256 with records of 128 gives 256 / 128 + 1 = record 3, and
    // an offset inside a record gives that record.
    if (!f) return 0;
    *position = f->mode == kAppFileRandom && f->recordLength > 0 ? f->position / f->recordLength + 1
                                                                 : f->position + 1;
    return 1;
}

Flag16 AppFileMode(std::int32_t number, int* mode) {
    AppFileRec* f = Find(number, true);
    if (!f) return 0;
    // Indexed by the kAppFile constants, so the order must follow them: Append is 2 and gives 8,
    // Random is 3 and gives 4.
    static const int kModes[] = {1, 2, 8, 4, 32};
    *mode = kModes[f->mode];
    return 1;
}
