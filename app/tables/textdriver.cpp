// The delimited-text table driver.
#include "tables/textdriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/file.h"
#include "core/identifier.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "res/msgids.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

// Reads, scans, appends to and creates delimited text files as tables, one line per row, with an
// optional title line ahead of row 1. Reading goes through lineA, which TextSplitField cuts into
// fields, while lineB keeps a copy of the line numbered currentRow so that asking for it again
// needs no file access. Rows have no index: TextSeekLine reads forward from currentRow and starts
// over to go back, and a currentRow of 0 means no data line is held. TextTableInit must have made
// the buffers before rows are read, and TextTableFree gives them up together with the held stream.
constexpr int kMaxColumns = 250;
// Longest text that fits a kTextLineSize buffer with its terminator. It bounds a split field and a
// written line; lines being read may be longer, since ReadLine grows its buffer.
constexpr int kMaxLine = kTextLineSize - 1;
// Longer lines than any table of 250 columns can use are not read.
constexpr std::size_t kMaxLineSize = std::size_t{1} << 24;

char* LineA(BaseFileRec* f) {
    return static_cast<char*>(f->block.text.lineA);
}
char* LineB(BaseFileRec* f) {
    return static_cast<char*>(f->block.text.lineB);
}

bool MakeBuffer(MemHandle* h) {
    if (*h) return true;
    void* p = nullptr;
    return AllocHandle(kTextLineSize, h, &p) != 0;
}

bool MakeBuffers(BaseFileRec* f) {
    return MakeBuffer(&f->block.text.lineA) && MakeBuffer(&f->block.text.lineB);
}

void FreeBuffers(BaseFileRec* f) {
    if (f->block.text.lineA) FreeHandle(&f->block.text.lineA);
    if (f->block.text.lineB) FreeHandle(&f->block.text.lineB);
}

// Tabs go as well as spaces, so a tab-delimited line loses its empty last fields when ReadLine
// calls this. TextTableReadRow makes up for it by giving columns without a field an empty text.
void CutTrailingBlanks(char* t) {
    std::size_t n = std::strlen(t);
    while (n > 0 && (t[n - 1] == ' ' || t[n - 1] == '\t')) t[--n] = 0;
}

// Reads one line (without its line end) into the line buffer, which grows
// to hold a line of any length; false at the end of the text. A line that
// cannot be held is reported, and the callers refuse the text.
bool ReadLine(BaseFileRec* f, MemHandle* line) {
    auto* buf = static_cast<char*>(*line);
    std::size_t size = GetHandleSize(line);
    if (!buf || size < 2 || !FileStreamReadLine(buf, static_cast<int>(size), f->data)) return false;
    std::size_t n = std::strlen(buf);
    // A full buffer with no line break at its end means the line goes on. The size doubles and the
    // next read starts at buf + n, over the old terminator.
    while (n + 1 == size && buf[n - 1] != '\n') {
        // Checked before doubling, so the buffer never grows past kMaxLineSize here.
        if (size > kMaxLineSize / 2) {
            char path[kPathSize] = {};
            FileGetPath(f->data, path);
            ReportError(kSevError, kMsgTextLineTooLong, path);
            return false;
        }
        void* grown = nullptr;
        if (!ResizeHandle(static_cast<std::uint32_t>(size * 2), line, &grown)) {
            ReportError(kSevError, kMsgNoMemoryForOperation);
            return false;
        }
        // Growing may move the block, so the pointer and size are taken again before reading on.
        buf = static_cast<char*>(grown);
        size = GetHandleSize(line);
        // Nothing more to read: the last line filled the buffer exactly and has no line break.
        // What was read so far is kept as the line.
        if (!FileStreamReadLine(buf + n, static_cast<int>(size - n), f->data)) break;
        n += std::strlen(buf + n);
    }
    if (n > 0 && buf[n - 1] == '\n') buf[n - 1] = 0;
    CutTrailingBlanks(buf);
    return true;
}

// Copies the line buffer `from` into `to`, growing `to` to its size.
bool CopyLine(MemHandle* to, const MemHandle* from) {
    std::size_t size = std::strlen(static_cast<const char*>(*from)) + 1;
    // Buffers only grow here. After one long line the larger size stays for the lines that follow.
    if (GetHandleSize(to) < size) {
        void* grown = nullptr;
        if (!ResizeHandle(static_cast<std::uint32_t>(size), to, &grown)) {
            ReportError(kSevError, kMsgNoMemoryForOperation);
            return false;
        }
    }
    std::memcpy(*to, *from, size);
    return true;
}

bool IsTextType(int type) {
    return type == kValString || type == kValStringLit || type == kValChar || type == kValName ||
           type == kValNameLit;
}

// Closes the extra read stream that the driver holds between operations; the stream field is the
// mark that it is open.
void CloseStream(BaseFileRec* f) {
    if (f->stream && f->data > 0) FileClose(f->data);
    f->stream = 0;
}

// Widens a column's type as fields are seen, from none through small integer, integer and float to
// character, and never narrows it. Fields found as small integer, float, then integer give float.
// A field with no type leaves the column as it was, and a type not listed makes it character for
// good.
int MergeType(int current, int found) {
    switch (found) {
        case kValNone:
            return current;
        case kValInteger:
            return (current == kColChar || current == kColFloat) ? current : kColInteger;
        case kValSmallInt:
            return (current == kValNone || current == kColSmallInt) ? kColSmallInt : current;
        case kValFloat:
            return current == kColChar ? current : kColFloat;
        default:
            return kColChar;
    }
}

}  // namespace

// Works like strtok: pass the line first, then null until null comes back. The line itself is not
// altered, but it must stay in place between calls, and each call overwrites the returned field.
// Quotes are kept, so callers run StrUnquote. With a comma, "a,b," gives a, b and an empty third
// field, and an empty line gives one empty field.
const char* TextSplitField(TextSplitState* s, char* line, int delimiter) {
    if (line) {
        s->next = line;
        s->done = false;
    }
    if (s->done || !s->next) return nullptr;
    char* p = s->next;
    char* out = s->field;
    char* end = s->field + kMaxLine;
    while (*p == ' ') ++p;
    // Copies one character, two bytes together where the first is a lead byte, so a second byte
    // equal to the delimiter or a quote is not mistaken for one. When the field is full the text
    // is dropped, but q still moves on, so the end of the field is found all the same.
    auto copyChar = [&](char*& q) {
        if (StrIsLeadByte(q) && q[1]) {
            if (out + 1 < end) {
                *out++ = q[0];
                *out++ = q[1];
            }
            q += 2;
            return;
        }
        if (out < end) *out++ = *q == '\t' ? ' ' : *q;
        ++q;
    };
    if (*p == '"') {
        if (out < end) *out++ = '"';
        ++p;
        while (*p) {
            if (*p == '"') {
                // A doubled quote is text, not the end, and stays doubled for StrUnquote. From
                // "a,""b""" x,c the field is "a,""b""", the stray x is dropped and c comes next.
                if (p[1] == '"') {
                    if (out + 1 < end) {
                        *out++ = '"';
                        *out++ = '"';
                    }
                    p += 2;
                    continue;
                }
                if (out < end) *out++ = '"';
                ++p;
                break;
            }
            copyChar(p);
        }
        // Anything between the closing quote and the delimiter is dropped.
        while (*p && *p != delimiter) {
            if (StrIsLeadByte(p) && p[1])
                p += 2;
            else
                ++p;
        }
    } else {
        while (*p && *p != delimiter) copyChar(p);
    }
    *out = 0;
    // The second test keeps a delimiter of 0 from matching the terminator and stepping past the
    // end of the line.
    if (*p == delimiter && *p) {
        s->next = p + 1;
    } else {
        s->next = p;
        s->done = true;
    }
    return s->field;
}

Flag16 TextRewind(BaseFileRec* f) {
    FileStreamSeek(f->data, 0, SEEK_SET);
    f->currentRow = 0;
    if (f->block.text.titles) return ReadLine(f, &f->block.text.lineA) ? 1 : 0;
    return 1;
}

// Brings data line `line`, counted from 1, into lineA. From row 10, row 12 costs two reads, while
// row 9 starts over and costs nine.
Flag16 TextSeekLine(BaseFileRec* f, std::int32_t line) {
    if (!LineA(f) || !LineB(f) || line < 1) return 0;
    // lineA may have been overwritten since, so it is restored from the copy.
    if (line == f->currentRow) return CopyLine(&f->block.text.lineA, &f->block.text.lineB) ? 1 : 0;
    if (line < f->currentRow || f->currentRow == 0) {
        if (!TextRewind(f)) return 0;
    }
    while (f->currentRow < line) {
        if (!ReadLine(f, &f->block.text.lineA)) {
            // The stream position no longer matches a known row; 0 makes the next seek start from
            // the top.
            f->currentRow = 0;
            return 0;
        }
        ++f->currentRow;
    }
    // Keeps the copy that a repeated request for this row relies on.
    return CopyLine(&f->block.text.lineB, &f->block.text.lineA) ? 1 : 0;
}

// Counts data lines only, as TextRewind has already passed the title line. The stream ends up at
// the end of the text, so currentRow is cleared to force a rewind.
std::int32_t TextCountLines(BaseFileRec* f) {
    if (!TextRewind(f)) return 0;
    std::int32_t n = 0;
    while (ReadLine(f, &f->block.text.lineA)) ++n;
    f->currentRow = 0;
    return n;
}

Flag16 TextTableOpen(BaseFileRec* f, int access) {
    FileSetCharset(f->data, f->block.text.charset);
    // Kept for TextTableReopen, which decides by it whether the read stream has to be opened
    // again.
    f->block.text.access = access;
    // The held read stream is closed before the file is opened for update.
    if (access != 1 && f->stream) CloseStream(f);
    int mode = access == 1 ? kFileAccessRead : kFileAccessUpdate;
    if (FileOpenStream(f->data, mode, nullptr) <= 0) {
        f->currentRow = 0;
        return 0;
    }
    f->currentRow = 0;
    if (f->block.text.titles) {
        FileStreamSeek(f->data, 0, SEEK_SET);
        if (!LineA(f) || !ReadLine(f, &f->block.text.lineA)) {
            FileClose(f->data);
            return 0;
        }
    }
    return 1;
}

// Ends what TextTableOpen began. After writing, it also opens the held read stream again, since
// TextTableOpen closed it. The answer tells only whether the close succeeded.
Flag16 TextTableReopen(BaseFileRec* f) {
    bool ok = FileClose(f->data) == 0;
    if (f->block.text.access != 0 && f->block.text.access != 1) {
        if (f->stream) {
            // The held stream was closed when the file was opened for writing.
            f->stream = 0;
        }
        if (FileOpenStream(f->data, kFileAccessRead, nullptr) > 0) f->stream = 1;
        f->block.text.access = 0;
    }
    f->currentRow = 0;
    return ok ? 1 : 0;
}

Flag16 TextTableInit(BaseFileRec* f, ColumnDesc*) {
    if (!MakeBuffers(f)) return 0;
    if (!TextTableOpen(f, 1)) return 0;
    // A second open, held between operations and marked by stream; the one made by TextTableOpen
    // is closed by TextTableReopen below.
    if (FileOpenStream(f->data, kFileAccessRead, nullptr) <= 0) {
        FileClose(f->data);
        return 0;
    }
    f->stream = 1;
    bool clean = ErrCount() == 0;
    f->rowCount = TextCountLines(f);
    // ReadLine answers false both at the end of the text and after an error, so a count cut short
    // by an unreadable line shows only in the error count.
    if (clean && ErrCount() != 0) {
        TextTableReopen(f);
        return 0;
    }
    return TextTableReopen(f);
}

Flag16 TextTableFree(BaseFileRec* f) {
    CloseStream(f);
    FreeBuffers(f);
    return 1;
}

// Works out the columns of a file that has no definition: one pass over every data line for types
// and widths, then the title line for names. On success the caller owns the array; on failure
// outColumns is left untouched.
Flag16 TextTableScanColumns(BaseFileRec* f, ColumnDesc** outColumns) {
    if (!MakeBuffers(f)) return 0;
    if (!TextTableOpen(f, 1)) {
        FreeBuffers(f);
        return 0;
    }
    const int delim = f->block.text.delimiter;
    const bool clean = ErrCount() == 0;
    ColumnDesc* cols = nullptr;
    int count = 0;
    TextSplitState* split = static_cast<TextSplitState*>(std::malloc(sizeof(TextSplitState)));
    char* unq = static_cast<char*>(std::malloc(kTextLineSize));
    auto fail = [&]() -> Flag16 {
        std::free(split);
        std::free(unq);
        std::free(cols);
        FreeBuffers(f);
        FileClose(f->data);
        return 0;
    };
    if (!split || !unq) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return fail();
    }
    // Fields of the first line: the title line, or data line 1.
    int first = 0;
    {
        if (!f->block.text.titles && !ReadLine(f, &f->block.text.lineA)) return fail();
        for (const char* fld = TextSplitField(split, LineA(f), delim); fld;
             fld = TextSplitField(split, nullptr, delim))
            ++first;
        if (first == 0) first = 1;
    }
    if (first > kMaxColumns) {
        ReportError(kSevError, kMsgTooManyColumns);
        return fail();
    }
    f->currentRow = f->block.text.titles ? 0 : 1;
    if (f->block.text.titles) {
        if (!TextSeekLine(f, 1)) return fail();
    } else if (!CopyLine(&f->block.text.lineB, &f->block.text.lineA)) {
        return fail();
    }
    // Allocated at the full limit, so a later line with more fields than the first can raise count
    // without moving the array.
    cols = ColumnDescsAlloc(kMaxColumns);
    if (!cols) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return fail();
    }
    count = first;
    std::int32_t n = 1;
    for (;;) {
        f->rowCount = n;
        int i = 0;
        for (const char* fld = TextSplitField(split, LineA(f), delim); fld;
             fld = TextSplitField(split, nullptr, delim), ++i) {
            if (i >= count) {
                if (count >= kMaxColumns) {
                    ReportError(kSevError, kMsgTooManyColumns);
                    return fail();
                }
                count = i + 1;
            }
            ColumnDesc& c = cols[i];
            int sniffed = SniffTextType(fld);
            StrUnquote(unq, fld, "\"", kTextLineSize);
            CutTrailingBlanks(unq);
            int len = static_cast<int>(std::strlen(unq));
            // Widths run from 1 to 254 to fit the one-byte field: an empty text counts as 1 and a
            // text of 300 bytes as 254.
            if (len < 1) len = 1;
            int width = c.width > len ? c.width : len;
            if (width > 254) width = 254;
            c.width = static_cast<std::uint8_t>(width);
            c.cell.type = static_cast<std::uint8_t>(MergeType(c.cell.type, sniffed));
        }
        if (!ReadLine(f, &f->block.text.lineA)) break;
        ++n;
    }
    f->rowCount = n;
    // Tells a read error from the real end of the text, as in TextTableInit.
    if (clean && ErrCount() != 0) return fail();
    for (int i = 0; i < count; ++i) {
        ColumnDesc& c = cols[i];
        // No line gave this column a type, so it becomes character of width 1. Only character
        // columns keep a width.
        if (c.cell.type == kValNone) {
            c.cell.type = kColChar;
            c.width = 1;
        }
        if (c.cell.type != kColChar) c.width = 0;
        std::snprintf(c.name, sizeof c.name, "COL%u", static_cast<unsigned>(i + 1));
    }
    if (f->block.text.titles) {
        if (!TextRewind(f)) return fail();
        int i = 0;
        for (const char* fld = TextSplitField(split, LineA(f), delim); fld && i < count;
             fld = TextSplitField(split, nullptr, delim), ++i) {
            StrUnquote(unq, fld, "\"", kTextLineSize);
            CutTrailingBlanks(unq);
            char name[32];
            StrCopyBounded(name, unq, sizeof name);
            MakeValidIdentifier(name);
            // A blank title leaves the COL name given above.
            if (name[0]) StrCopyBounded(cols[i].name, name, sizeof cols[i].name);
        }
    }
    // Done once all names are in place, because the call is handed the whole array.
    for (int i = 0; i < count; ++i) MakeValidColumnName(cols, count, i);
    std::free(split);
    std::free(unq);
    FreeBuffers(f);
    FileClose(f->data);
    f->currentRow = 0;
    f->columnCount = count;
    *outColumns = cols;
    return 1;
}

// Fills the columns from one line. A short line leaves the remaining columns with empty text, and
// fields beyond columnCount are ignored.
Flag16 TextTableReadRow(BaseFileRec* f, std::int32_t row, ColumnDesc* columns) {
    if (!TextSeekLine(f, row)) return 0;
    TextSplitState* split = static_cast<TextSplitState*>(std::malloc(sizeof(TextSplitState)));
    char* text = static_cast<char*>(std::malloc(kTextLineSize));
    if (!split || !text) {
        std::free(split);
        std::free(text);
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    const int delim = f->block.text.delimiter;
    bool ok = true;
    char* line = LineA(f);
    bool started = false;
    for (int i = 0; ok && i < f->columnCount; ++i) {
        const char* fld = TextSplitField(split, started ? nullptr : line, delim);
        started = true;
        if (fld) {
            StrUnquote(text, fld, "\"", kTextLineSize);
            CutTrailingBlanks(text);
        } else {
            text[0] = 0;
        }
        ok = ColumnDescSetText(&columns[i], text) != 0;
    }
    std::free(split);
    std::free(text);
    return ok ? 1 : 0;
}

namespace {

// A file whose last line has no line end would take the new row into that line.
// Whether the text ends with a line break. A Control-Z end-of-text mark is
// removed first: rows written after it would never be read back.
bool EndsWithLineEnd(FileHandle h, bool* failed) {
    long length = FileStreamLength(h);
    // An empty file needs no line break before its first row; this also ends the recursion when
    // the file held nothing but end marks.
    if (length <= 0) return true;
    FileStreamSeek(h, length - 1, SEEK_SET);
    unsigned char last = 0;
    if (FileStreamRead(&last, 1, 1, h) != 1) return true;
    if (last == 26) {
        if (FileStreamTruncate(h, length - 1) != 0) {
            *failed = true;
            return true;
        }
        // Several marks may stand in a row; each call removes one and looks at the byte before it.
        return EndsWithLineEnd(h, failed);
    }
    return last == '\n' || last == '\r';
}

// Refuses a piece that would bring the line to kMaxLine, so after the last piece there is still
// room for the line break and the terminator that the callers add unchecked.
bool AppendPiece(char* line, std::size_t* used, const char* piece, std::size_t valueLength) {
    if (*used + valueLength + 1 >= static_cast<std::size_t>(kMaxLine)) return false;
    std::size_t n = std::strlen(piece);
    if (*used + n >= static_cast<std::size_t>(kMaxLine)) return false;
    std::memcpy(line + *used, piece, n);
    *used += n;
    line[*used] = 0;
    return true;
}

}  // namespace

// Adds a row at the end of the file, which must be open for update. The new number is rowCount +
// 1, but rowCount itself is not changed here, so the caller has to keep it current.
Flag16 TextTableAppendRow(BaseFileRec* f, std::int32_t* row, ColumnDesc* columns) {
    char* line = static_cast<char*>(std::malloc(kTextLineSize + 2));
    if (!line) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    std::size_t used = 0;
    line[0] = 0;
    char delim[2] = {static_cast<char>(f->block.text.delimiter), 0};
    bool ok = true;
    for (int i = 0; ok && i < f->columnCount; ++i) {
        char value[256];
        char quoted[520];
        if (!ValueToPlainText(&columns[i].cell, value, sizeof value, columns[i].decimals)) value[0] = 0;
        const char* piece = value;
        // Text is quoted so that a delimiter inside it does not split the field when the row is
        // read back.
        if (IsTextType(columns[i].cell.type) || columns[i].cell.type == kValTextBuf) {
            StrQuoteDouble(quoted, value, sizeof quoted);
            piece = quoted;
        }
        if (i > 0) ok = AppendPiece(line, &used, delim, 0);
        if (ok) ok = AppendPiece(line, &used, piece, std::strlen(value));
    }
    if (ok) {
        FileHandle h = f->data;
        bool cutFailed = false;
        bool needBreak = !EndsWithLineEnd(h, &cutFailed);
        if (cutFailed) ok = false;
        // EndsWithLineEnd moves the position to look at the last byte, so the end is sought again
        // before writing.
        FileStreamSeek(h, 0, SEEK_END);
        char lineEnd[2] = "\n";
        if (ok && needBreak) ok = FileStreamWriteText(lineEnd, h) == 0;
        line[used++] = '\n';
        line[used] = 0;
        if (ok) ok = FileStreamWriteText(line, h) == 0;
        if (ok && row) *row = f->rowCount + 1;
    }
    std::free(line);
    if (!ok) ReportError(kSevError, kMsgRowWriteFailed);
    return ok ? 1 : 0;
}

// Creates the file with its title line, if it has one; rows come later through TextTableAppendRow.
// Only lineA is made here, as the buffer for composing the titles.
Flag16 TextTableCreate(BaseFileRec* f, ColumnDesc* columns) {
    if (f->columnCount > kMaxColumns) {
        ReportError(kSevError, kMsgTooManyColumns);
        return 0;
    }
    if (!MakeBuffer(&f->block.text.lineA)) return 0;
    FileSetCharset(f->data, f->block.text.charset);
    if (FileOpenStream(f->data, kFileAccessCreate, nullptr) <= 0) return 0;
    bool ok = true;
    if (f->block.text.titles) {
        char* line = LineA(f);
        std::size_t used = 0;
        line[0] = 0;
        char delim[2] = {static_cast<char>(f->block.text.delimiter), 0};
        for (int i = 0; ok && columns && i < f->columnCount; ++i) {
            char quoted[80];
            StrQuoteDouble(quoted, columns[i].name, sizeof quoted);
            if (i > 0) ok = AppendPiece(line, &used, delim, 0);
            if (ok) ok = AppendPiece(line, &used, quoted, std::strlen(columns[i].name));
        }
        if (ok) {
            line[used++] = '\n';
            line[used] = 0;
            ok = FileStreamWriteText(line, f->data) == 0;
        }
    }
    // A failed close counts as a failed create, since written text may not reach the file until
    // then.
    if (FileClose(f->data) != 0) ok = false;
    return ok ? 1 : 0;
}
