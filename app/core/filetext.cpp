// Text over file handles: line reading and writing in the file's own
// character set, with CR, LF and CR LF read as one LF.
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file_internal.h"
#include "core/fileos.h"
#include "core/memory.h"
#include "res/msgids.h"

namespace {
constexpr int kCtrlZ = 26;

std::FILE* StreamOf(FileHandle handle) {
    FileTableEntry* e = FileSlotOf(handle);
    return e ? e->stream : nullptr;
}

int CharsetOf(FileHandle handle) {
    // A handle without a table entry falls back to the system character set, so a conversion for
    // it runs from that set to itself.
    FileTableEntry* e = FileSlotOf(handle);
    return e ? e->charset : SysCharset();
}

MemHandle ToHandle(const std::string& s) {
    MemHandle h = nullptr;
    void* p = nullptr;
    // The extra byte holds the closing NUL, so an empty string still allocates one byte. The
    // handle passes to the caller; null means that the allocation failed.
    if (!AllocHandle(static_cast<std::uint32_t>(s.size() + 1), &h, &p)) return nullptr;
    std::memcpy(p, s.c_str(), s.size() + 1);
    return h;
}

// fputs through the file layer's calls.
int PutText(const char* text, std::FILE* f) {
    std::size_t n = std::strlen(text);
    // With an item size of 1 the call returns the bytes written, so a short write differs from `n`
    // and gives EOF. Empty text succeeds without a call.
    return n == 0 || FileOsGet()->streamWrite(text, 1, n, f) == n ? 0 : EOF;
}

// Writes the text in pieces, replacing each LF with `terminator`: with CR LF as terminator, "a\nb"
// goes out as "a", CR LF, "b". A last piece without an LF gets no terminator. Returns -1 at the
// first failed write, with the earlier pieces already handed to the stream.
int WriteRuns(const char* text, std::size_t length, std::FILE* f, const char* terminator) {
    const FileOsVfs* os = FileOsGet();
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* stop = lf ? lf : end;
        // An LF at the start of a piece, as in "\n\n", leaves nothing before it, so only the
        // terminator is written.
        if (stop > p && os->streamWrite(p, 1, static_cast<std::size_t>(stop - p), f) !=
                            static_cast<std::size_t>(stop - p))
            return -1;
        if (!lf) break;
        if (PutText(terminator, f) == EOF) return -1;
        p = lf + 1;
    }
    return 0;
}
}  // namespace

int FileStreamGetChar(FileHandle handle) {
    std::FILE* f = StreamOf(handle);
    if (!f) return -1;
    int c = FileOsGet()->streamGetChar(f);
    // Here a Control-Z ends the text wherever it stands; the line reader stops only at one that
    // begins a line and is the file's last byte.
    if (c == EOF || c == kCtrlZ) return -1;
    if (c == '\r') {
        int next = FileOsGet()->streamGetChar(f);
        // A lone CR is a line end by itself, so the byte after it is pushed back for the next
        // read.
        if (next != '\n' && next != EOF) std::ungetc(next, f);
        return '\n';
    }
    if (c == '\n') return '\n';
    // The mask keeps a converted byte within 0 to 255, so that byte 0xFF cannot be taken for the
    // -1 that means the end.
    return CsConvertByte(c, CharsetOf(handle), SysCharset()) & 0xFF;
}

namespace {
// Reads the bytes of one line; with the system's own stream reads the stream
// is locked once for the line instead of once a byte. `take` copies the plain
// bytes of the line that the stream holds already (none when it cannot see
// them); the line end, a refill and a Control-Z are read a byte at a time.
template <class GetChar, class Take>
int ReadLineBytes(char* buffer, int room, std::FILE* f, GetChar get, Take take) {
    int n = 0;
    while (n < room) {
        // `take` may fill the buffer up to `room`, so the count is tested again before a byte is
        // read that would have no place.
        n += take(buffer + n, room - n, n == 0, f);
        if (n >= room) break;
        int c = get(f);
        if (c == EOF) break;
        if (c == kCtrlZ && n == 0) {
            // A Control-Z as the last byte ends the text.
            int next = get(f);
            if (next == EOF) return -1;
            // With more text behind it, the Control-Z is an ordinary byte: the next one goes back
            // and the Control-Z is stored below.
            std::ungetc(next, f);
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r') {
                int next = get(f);
                if (next != '\n' && next != EOF) std::ungetc(next, f);
            }
            buffer[n++] = '\n';
            break;
        }
        buffer[n++] = static_cast<char>(c);
    }
    return n;
}

// A whole line up to a plain LF that the stream holds already, with its LF;
// 0 when the line needs the byte reading (a CR, a Control-Z, a refill).
int TakeWholeLine(char* out, int room, std::FILE* f) {
#if defined(__GLIBC__)
    const char* p = f->_IO_read_ptr;
    const char* end = f->_IO_read_end;
    if (!p || p >= end || *p == kCtrlZ) return 0;
    std::size_t limit = static_cast<std::size_t>(end - p);
    // The LF must also lie within `room`; a longer line is left to the byte reading, which cuts
    // it.
    if (limit > static_cast<std::size_t>(room)) limit = static_cast<std::size_t>(room);
    const void* lf = std::memchr(p, '\n', limit);
    if (!lf) return 0;
    const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(lf) - p) + 1;
    if (std::memchr(p, '\r', n)) return 0;
    std::memcpy(out, p, n);
    // Moving the read pointer consumes the bytes just copied. The caller must hold the stream's
    // lock, since nothing here takes it.
    f->_IO_read_ptr += n;
    return static_cast<int>(n);
#else
    (void)out;
    (void)room;
    (void)f;
    return 0;
#endif
}

int TakeNothing(char*, int, bool, std::FILE*) {
    return 0;
}

// The bytes up to a line end that the stream has read ahead, straight from
// its buffer (as getc_unlocked reads them, without a call a byte).
int TakeBuffered(char* out, int room, bool lineStart, std::FILE* f) {
#if defined(__GLIBC__)
    const char* p = f->_IO_read_ptr;
    const char* end = f->_IO_read_end;
    if (!p || p >= end) return 0;
    if (lineStart && *p == kCtrlZ) return 0;
    std::size_t limit = static_cast<std::size_t>(end - p);
    if (limit > static_cast<std::size_t>(room)) limit = static_cast<std::size_t>(room);
    std::size_t n = limit;
    if (const void* lf = std::memchr(p, '\n', limit))
        n = static_cast<std::size_t>(static_cast<const char*>(lf) - p);
    // Searching only the bytes before the LF finds whichever line end comes first: "ab\rcd\n"
    // gives 5 at the LF, then 2 at the CR, so "ab" is copied and the CR stays for the caller to
    // read.
    if (const void* cr = std::memchr(p, '\r', n))
        n = static_cast<std::size_t>(static_cast<const char*>(cr) - p);
    std::memcpy(out, p, n);
    f->_IO_read_ptr += n;
    return static_cast<int>(n);
#else
    (void)out;
    (void)room;
    (void)lineStart;
    (void)f;
    return 0;
#endif
}
}  // namespace

char* FileStreamReadLine(char* buffer, int size, FileHandle handle) {
    // The slot is looked up once: statement files read every line here.
    FileTableEntry* e = FileSlotOf(handle);
    std::FILE* f = e ? e->stream : nullptr;
    if (!f || !buffer || size <= 0) return nullptr;
    // One byte is kept for the NUL. With size 5, the line "abcdef\n" comes back as "abcd" and the
    // next call returns "ef\n", so a result without an LF may be a part of a line.
    int room = size - 1;
    const auto get = FileOsGet()->streamGetChar;
    int n = 0;
    // Reading the stream's buffer directly would bypass a replaced `streamGetChar`, so the fast
    // path runs only with the default one. The lock covers both the unlocked reads and the pointer
    // moves; `ungetc` may lock again because the same thread can hold it repeatedly.
    if (get == FileOsDefault()->streamGetChar) {
        flockfile(f);
        n = TakeWholeLine(buffer, room, f);
        if (n == 0)
            n = ReadLineBytes(
                buffer, room, f, [](std::FILE* s) { return getc_unlocked(s); }, TakeBuffered);
        funlockfile(f);
    } else {
        n = ReadLineBytes(buffer, room, f, get, TakeNothing);
    }
    // A closing Control-Z returns null with the buffer untouched; a plain end of file also empties
    // it.
    if (n < 0) return nullptr;
    if (n == 0) {
        buffer[0] = 0;
        return nullptr;
    }
    buffer[n] = 0;
    const int sys = SysCharset();
    if (e->charset != sys) CsConvertN(buffer, static_cast<std::size_t>(size), e->charset, sys);
    return buffer;
}

int FileStreamPutChar(int ch, FileHandle handle) {
    std::FILE* f = StreamOf(handle);
    if (!f) return -1;
    if (ch == '\n') return PutText(CsLineTerminator(CharsetOf(handle)), f) == EOF ? -1 : ch;
    unsigned char out = static_cast<unsigned char>(CsConvertByte(ch & 0xFF, SysCharset(), CharsetOf(handle)));
    return FileOsGet()->streamWrite(&out, 1, 1, f) == 1 ? ch : -1;
}

// Converts `text` in place before writing, so the caller's buffer must be writable and holds the
// file's character set afterwards. Returns 0 or -1.
int FileStreamWriteText(char* text, FileHandle handle) {
    std::FILE* f = StreamOf(handle);
    if (!f || !text) return -1;
    CsConvert(text, SysCharset(), CharsetOf(handle));
    return WriteRuns(text, std::strlen(text), f, CsLineTerminator(CharsetOf(handle)));
}

int FileStreamVPrintf(FileHandle handle, const char* format, va_list args) {
    if (!StreamOf(handle)) return -1;
    char buffer[512];
    va_list copy;
    // The first formatting uses up `args`; the copy serves the second one when the text does not
    // fit.
    va_copy(copy, args);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) {
        va_end(copy);
        return -1;
    }
    int result;
    // `n` excludes the NUL: 511 characters still fit the 512 bytes, while 512 take the vector of
    // 513. The result counts characters before conversion and before line ends are expanded.
    if (n < static_cast<int>(sizeof buffer)) {
        result = FileStreamWriteText(buffer, handle) == 0 ? n : -1;
    } else {
        // Longer output is written whole rather than cut (a cut line would
        // change what the file says).
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        result = FileStreamWriteText(big.data(), handle) == 0 ? n : -1;
    }
    va_end(copy);
    return result;
}

int FilePrintf(FileHandle handle, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = FileStreamVPrintf(handle, format, ap);
    va_end(ap);
    return n;
}

// Bytes pass unconverted, line ends included. A handle without a stream reads 0 items, just as at
// the end of the file.
std::size_t FileStreamRead(void* buffer, std::size_t size, std::size_t count, FileHandle handle) {
    std::FILE* f = StreamOf(handle);
    return f ? FileOsGet()->streamRead(buffer, size, count, f) : 0;
}

std::size_t FileStreamWrite(const void* data, std::size_t size, std::size_t count, FileHandle handle) {
    std::FILE* f = StreamOf(handle);
    return f ? FileOsGet()->streamWrite(data, size, count, f) : 0;
}

int FileStreamSeek(FileHandle handle, long offset, int whence) {
    std::FILE* f = StreamOf(handle);
    return f ? FileOsGet()->streamSeek(f, offset, whence) : -1;
}

long FileStreamTell(FileHandle handle) {
    std::FILE* f = StreamOf(handle);
    return f ? FileOsGet()->streamTell(f) : -1;
}

// Turns true only after a read has met the end, not when the position merely reaches it.
int FileStreamAtEof(FileHandle handle) {
    std::FILE* f = StreamOf(handle);
    return f ? std::feof(f) : 0;
}

int FileStreamHasError(FileHandle handle) {
    std::FILE* f = StreamOf(handle);
    return f ? FileOsGet()->streamError(f) : 0;
}

// Measures by seeking to the end and back. If the old position cannot be restored the answer is
// -1, even though the length was found.
long FileStreamLength(FileHandle handle) {
    std::FILE* f = StreamOf(handle);
    if (!f) return -1;
    const FileOsVfs* os = FileOsGet();
    long here = os->streamTell(f);
    if (here < 0 || os->streamSeek(f, 0, SEEK_END) != 0) return -1;
    long length = os->streamTell(f);
    if (os->streamSeek(f, here, SEEK_SET) != 0) return -1;
    return length;
}

int FileStreamTruncate(FileHandle handle, long length) {
    std::FILE* f = StreamOf(handle);
    const FileOsVfs* os = FileOsGet();
    // Buffered output must reach the descriptor before the cut; flushed later, it could write past
    // the new end.
    if (!f || length < 0 || os->streamFlush(f) != 0) return -1;
    if (os->truncate(fileno(f), length) != 0) return -1;
    // Cutting the descriptor does not move the stream's position, so it is set to the new end,
    // where the next write continues.
    return os->streamSeek(f, length, SEEK_SET) == 0 ? 0 : -1;
}

// `buffer` needs size + 1 bytes, because a NUL is stored at index `size` even after a full read. A
// failed read leaves an empty string and returns the count from `FileRead`.
std::int32_t FileReadText(FileHandle handle, char* buffer, std::int32_t size) {
    std::int32_t n = FileRead(handle, buffer, size);
    buffer[n > 0 ? n : 0] = 0;
    buffer[size] = 0;
    CsConvertN(buffer, static_cast<std::size_t>(size) + 1, CharsetOf(handle), SysCharset());
    return n;
}

// Null means either that the text has no line end or that the allocation failed; the caller then
// still has only its own text. Text whose line ends are already native is copied all the same.
MemHandle StrToNativeLineEnds(const char* text) {
    if (!text || !std::strpbrk(text, "\r\n")) return nullptr;
    const char* term = CsLineTerminator(SysCharset());
    std::string out;
    // The reserve only saves reallocations; the string grows further when many line ends expand.
    out.reserve(std::strlen(text) + 41);
    for (const char* p = text; *p; ++p) {
        if (*p == '\r') {
            if (p[1] == '\n') ++p;
            out += term;
        } else if (*p == '\n') {
            out += term;
        } else {
            out.push_back(*p);
        }
    }
    return ToHandle(out);
}

// Turns CR LF and lone CR into LF: "a\r\nb\rc" becomes "a\nb\nc". Without a CR it returns null and
// makes no copy.
MemHandle StrNormalizeLineEnds(const char* text) {
    if (!text || !std::strchr(text, '\r')) return nullptr;
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\r') {
            if (p[1] == '\n') ++p;
            out.push_back('\n');
        } else {
            out.push_back(*p);
        }
    }
    return ToHandle(out);
}
