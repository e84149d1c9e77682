// Error codes and their texts from the message file, the exception class and
// its reporter, formatted messages and the logs.
#include "handlers/photo/ph_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <ios>
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "handlers/photo/ph_files.h"
#include "handlers/photo/ph_host.h"
#include "handlers/photo/ph_module.h"
#include "handlers/photo/ph_util.h"

namespace photo {

namespace {

// Indexed by ExKey, so the order has to follow the enum entry for entry. A shorter list would
// still compile and leave null pointers at its end, which ExKeyText would hand on.
const char* const kExKeyTexts[kExKeyCount] = {
    "Unknown Ex.MsgId",
    "Foreign Error",
    "Std Exception (std)",
    "Out of Memory (std)",
    "BadCast (std)",
    "BadTypeid (std)",
    "BadException (std)",
    "OutOfRange (std)",
    "InvalidArgument (std)",
    "OverflowError (std)",
    "IosBaseFailure (std)",
    "Msg_Disp",
    "No_Msg",
    "GetLastError",
    "File Already Exists",
    "File Not Found",
    "No Files Found",
    "Can't Create File",
    "Can't Open File",
    "Can't Remove File",
    "Can't Rename File",
    "File Read Error",
    "File Write Error or Insufficient Disk Space",
    "File Seek Error",
    "Error Copying File",
    "File Type Mismatch",
    "Not a full pathname",
    "Both filesnames refer to the same file",
    "Invalid Record Length",
    "Unsupported File Format",
    "Insuficient File Access",
    "Folder Not Found",
    "Attempt to overflow memory buffer",
    "Attempt to overflow character buffer",
    "Access attempted beyond array bounds",
    "Out of Memory",
    "Parameter Out of Range",
    "Invalid Parameter",
    "Invalid Parameter Combination",
    "Illegal Request",
    "Insufficient Data",
    "Unexpected Program Error",
    "Incorrect Data Type Or Data Is Corrupt",
    "You must update this software to access this newer data format",
    "Unimplimented",
    "Error encountered",
    "Version Mismatch",
    "Aborted by user",
    "Null Pointer",
    "Missing Parameter",
    "Failed",
    "TStr Index Out Of Range",
    "Number not found in TStr",
    "File Name",
    "Line Number",
    "Data is Corrupted or is not being read from the file correctly",
    "Invalid Byte Order Layout",
    "Record Length Mismatch",
    "MySQL Error",
    "MySQL Query Error",
    "Can't Select MySQL DBase",
    "Parsing Error",
};

// One less than the 512-byte buffers of the formatting functions here, so their texts fit this
// limit as well.
constexpr std::size_t kExTextMax = 511;

// The last code that went through ReportErrorCodeV; codes with message number 1 leave it as it
// was.
std::uint32_t gLastCode = 0;

// The message file: its path, its header once read.
struct ErmHeader {
    std::uint32_t stamp = 0;
    // First and last number of each table, both inclusive. Slot 0 holds the messages, slot 1 the
    // locations.
    std::uint16_t first[2] = {0, 0};
    std::uint16_t last[2] = {0, 0};
    // File offsets of the two entry lists, with four bytes for each number.
    std::uint32_t index[2] = {0, 0};
    bool loaded = false;
};
// Kept after ErOpen because erGetStr opens the file anew for each text.
std::string gErmPath;
ErmHeader gErm;
bool gErmOpening = false;

// Trouble with the message file goes straight to the box. ReportErrorCode would ask erGetStr for
// its text and could meet the same failure again.
void ErmBox(const char* text) {
    HandlerMessageBox(text, nullptr);
}

// The program name is looked up once and cut to 31 characters; the finished title is held to 255.
void DefaultExCallback(const char* text, const char* caption) {
    static std::string title;
    if (title.empty()) title = HostBaseName().substr(0, 31);
    std::string t = title + " " + (caption ? caption : "");
    if (t.size() > 255) t.resize(255);
    HostMessageBox(text, t.c_str(), 0);
}

// Never null, since SetExCallback puts the default in place of null; callers use it without a
// test.
ExCallback gExCallback = &DefaultExCallback;

// Expands a detail format: every conversion runs to the first of c, d, u, s
// or f (an 'l' allowed on the way) and takes one argument.
std::string ExpandDetail(const char* format, std::va_list args) {
    std::string out;
    for (const char* p = format; p && *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        // Flags, width and precision are passed over unchecked. For "%-8ld" q stops at the d, spec
        // is "%-8ld" and clean becomes "%-8d".
        const char* q = p + 1;
        while (*q && !std::strchr("cdusf", *q)) ++q;
        if (!*q) break;  // the format ends inside a conversion
        std::string spec(p, static_cast<std::size_t>(q - p + 1));
        // The argument widths the format names; 'l' is allowed and changes nothing.
        std::string clean;
        for (char c : spec)
            if (c != 'l') clean += c;
        // One conversion yields at most 511 characters, and a longer string argument is cut there.
        // The result as a whole has no limit.
        char piece[512];
        switch (*q) {
            case 'f':
                std::snprintf(piece, sizeof piece, clean.c_str(), va_arg(args, double));
                break;
            case 's': {
                const char* s = va_arg(args, const char*);
                std::snprintf(piece, sizeof piece, clean.c_str(), s ? s : "(null)");
                break;
            }
            case 'u':
                std::snprintf(piece, sizeof piece, clean.c_str(), va_arg(args, unsigned));
                break;
            // Serves both c and d, because a char passed through variadic arguments arrives as an
            // int.
            default:
                std::snprintf(piece, sizeof piece, clean.c_str(), va_arg(args, int));
                break;
        }
        out += piece;
        p = q + 1;
    }
    return out;
}

std::FILE* gTraceLog = nullptr;

// The log is opened by the first line written, and mode "w" empties what an earlier run left.
// After LogClose the next line opens it anew and empties it again. Failure throws, so a logging
// call can throw too.
std::FILE* TraceLog() {
    if (gTraceLog) return gTraceLog;
    std::string path = UserConfigFolder();
    JoinPath(&path, (HostBaseName() + ".log").c_str());
    gTraceLog = std::fopen(path.c_str(), "w");
    if (!gTraceLog) throw Ex(kExCantOpenFile, path.c_str());
    return gTraceLog;
}

// The scrambling key, the two masks and the prefix of scrambled log lines.
constexpr std::uint8_t kScrambleKey[8] = {0x5B, 0x1F, 0xC3, 0x77, 0x2A, 0xE4, 0x91, 0x0D};
// Put on top of the key when a scrambled line is written: this one on the length byte, the next on
// the text bytes. Both have to be undone before UnscrambleText can read a logged line.
constexpr std::uint8_t kLogLengthMask = 0x3C;
constexpr std::uint8_t kLogByteMask = 0xA5;
constexpr char kLogScrambledPrefix[] = "~ph:";

}  // namespace

const char* ExKeyText(ExKey key) {
    return key >= 0 && key < kExKeyCount ? kExKeyTexts[key] : kExKeyTexts[0];
}

Ex::Ex(ExKey key) : key_(key), text_(ExKeyText(key)) {
    if (text_.size() > kExTextMax) text_.resize(kExTextMax);
}

// Built by appending, so a detail that is too long replaces the whole text, the key's own words
// included.
Ex::Ex(ExKey key, const char* detail) : Ex(key) {
    Append(" (");
    Append(detail ? detail : "");
    Append(")");
}

// The key is kExErrorEncountered, but its table text gives way to the caller's. A long text is cut
// here, not replaced by the overflow mark.
Ex Ex::Text(const char* text) {
    Ex e(kExErrorEncountered);
    e.text_ = text ? text : "";
    if (e.text_.size() > kExTextMax) e.text_.resize(kExTextMax);
    return e;
}

void Ex::Append(const char* text) {
    const std::size_t n = text ? std::strlen(text) : 0;
    // A text of 500 characters plus 12 more makes 512, over the limit of 511, so the mark takes
    // the place of everything collected so far.
    if (text_.size() + n > kExTextMax)
        text_ = "** Ex.Msg Overflow **";
    else if (n)
        text_ += text;
}

// Splits the code, fetches the two texts and shows one sentence. Code 0x00035005 has location 3,
// severity 1, a detail and message 5, and reads "Warning: message - detail (location)."
int ReportErrorCodeV(std::uint32_t code, std::va_list args) {
    const int number = static_cast<int>(code & 0xFFF);
    // An already reported error passes up through further callers without a second box, and the
    // last code stays that of the first report.
    if (number == 1) return static_cast<int>(code);
    gLastCode = code;
    std::string detail;
    // The format is the first variadic argument and the others belong to it. Without bit 14
    // nothing is read from args, so a caller setting the bit must pass a format.
    if (code & kErrDetail) {
        const char* format = va_arg(args, const char*);
        detail = ExpandDetail(format, args);
    }
    const int location = static_cast<int>(code >> 16);
    const int severity = static_cast<int>((code >> 12) & 3);
    char where[32] = {}, message[128] = {};
    if (location) erGetStr(1, location, where, sizeof where);
    // On failure erGetStr shows its own box and leaves the text empty; the report then appears
    // without that part.
    if (number > 2) erGetStr(0, number, message, sizeof message);
    if (number == 2) {
        CopyBounded(message, "[Error getting errno text]", sizeof message);
        if (char* lf = std::strchr(message, '\n')) *lf = 0;
    }
    std::string report;
    // A code such as 0x4000 carries nothing but the detail, which is then shown without a prefix.
    // Severity 3 has an empty prefix in any case.
    if (!((code & kErrDetail) && number == 0 && location == 0 && severity == 0)) {
        static const char* const kPrefix[4] = {"Error: ", "Warning: ", "SERIOUS ERROR: ", ""};
        report = kPrefix[severity];
    }
    report += message;
    if (message[0] && !detail.empty()) report += " - ";
    report += detail;
    if (where[0]) report += std::string(" (") + where + ")";
    report += ".";
    return HandlerMessageBox(report.c_str(), nullptr);
}

int ReportErrorCode(std::uint32_t code, ...) {
    std::va_list args;
    va_start(args, code);
    const int r = ReportErrorCodeV(code, args);
    va_end(args);
    return r;
}

// Lets a caller report and return the failure value in one statement; the answer given to the box
// is dropped.
int ErrReturn(std::uint32_t code, ...) {
    std::va_list args;
    va_start(args, code);
    ReportErrorCodeV(code, args);
    va_end(args);
    return -1;
}

int ErrReport(std::uint32_t code, ...) {
    std::va_list args;
    va_start(args, code);
    const int r = ReportErrorCodeV(code, args);
    va_end(args);
    return r;
}

// The same for functions that return a pointer.
void* ErrNull(std::uint32_t code, ...) {
    std::va_list args;
    va_start(args, code);
    ReportErrorCodeV(code, args);
    va_end(args);
    return nullptr;
}

std::uint32_t LastErrorCode() {
    return gLastCode;
}

// Reads just the 20-byte header and closes the file again. Two comparisons follow, the file's
// stamp and then the caller's, each against the stamp this module was built with.
int ErOpen(const char* path, std::uint32_t stamp) {
    gErmPath = path ? path : "";
    if (gErmOpening) {
        ErmBox("File Already Open (ErOpen)");
        return -1;
    }
    // The test for a regular file comes first, since opening a pipe for reading could wait for a
    // writer.
    std::FILE* f =
        IsRegularFile(gErmPath.c_str()) ? std::fopen(SystemPath(gErmPath.c_str()).c_str(), "rb") : nullptr;
    if (!f) {
        ErmBox("Error Opening .erm file (ErOpen)");
        return -1;
    }
    gErmOpening = true;
    std::uint8_t h[20];
    const bool read = std::fread(h, 1, sizeof h, f) == sizeof h;
    std::fclose(f);
    gErmOpening = false;
    if (!read) {
        ErmBox("Error Reading .erm file (ErOpen)");
        return -1;
    }
    gErm.stamp = LeU32(h);
    gErm.first[0] = LeU16(h + 4), gErm.first[1] = LeU16(h + 6);
    gErm.last[0] = LeU16(h + 8), gErm.last[1] = LeU16(h + 10);
    gErm.index[0] = LeU32(h + 12), gErm.index[1] = LeU32(h + 16);
    // Set before the stamps are compared, so after a mismatch erGetStr can still fetch texts
    // although the result is -1.
    gErm.loaded = true;
    if (gErm.stamp != kErrMessageStamp) {
        ErmBox("Er Module is out of sync with .erm file");
        return -1;
    }
    if (stamp != kErrMessageStamp) {
        ErmBox("Er Module is out of sync with Application");
        return -1;
    }
    return 0;
}

void ErClose() {
    gErm = ErmHeader{};
    gErmPath.clear();
}

void erGetStr(int table, int number, char* buffer, std::size_t size) {
    if (!size) return;
    // Emptied before anything can fail, so the caller has a terminated string on each path with a
    // size above zero.
    buffer[0] = 0;
    // Number 0 is refused even if a table were to start there, as 0 stands for no text in an error
    // code.
    if (table < 0 || table > 1 || !gErm.loaded || number < gErm.first[table] || number > gErm.last[table] ||
        number <= 0) {
        ErmBox("Id out of range (erGetStr)");
        return;
    }
    std::FILE* f = std::fopen(SystemPath(gErmPath.c_str()).c_str(), "rb");
    if (!f) {
        ErmBox("Error Opening .erm file (ErOpen)");
        return;
    }
    // With an index at 20 and a first number of 3, number 5 has its entry at 20 + 2 * 4 = 28.
    const long at = static_cast<long>(gErm.index[table] + (number - gErm.first[table]) * 4u);
    std::uint8_t entry[4];
    if (std::fseek(f, at, SEEK_SET) != 0) {
        std::fclose(f);
        ErmBox("Seek Error (erGetStr)");
        return;
    }
    if (std::fread(entry, 1, 4, f) != 4) {
        std::fclose(f);
        ErmBox("Read Error (erGetStr)");
        return;
    }
    // The low byte is the length and the upper 24 bits are the file offset: 0x0001F40C means 12
    // bytes at offset 500. A text therefore has at most 255 bytes.
    const std::uint32_t e = LeU32(entry);
    std::size_t length = e & 0xFF;
    const long position = static_cast<long>(e >> 8);
    // Too long a text is announced but still delivered, cut so that the terminator fits: a
    // 128-byte buffer receives 127 bytes.
    if (length >= size) {
        ErmBox("Message truncated (erGetStr)");
        length = size - 1;
    }
    if (std::fseek(f, position, SEEK_SET) != 0) {
        std::fclose(f);
        ErmBox("Seek Error (erGetStr)");
        return;
    }
    if (length && std::fread(buffer, 1, length, f) != length) {
        std::fclose(f);
        // Part of the text may have arrived already; it is dropped so that failure means an empty
        // string.
        buffer[0] = 0;
        ErmBox("Read Error (erGetStr)");
        return;
    }
    buffer[length] = 0;
    std::fclose(f);
}

void ReportException(const char* context) {
    const char* caption = "Exception (std)";
    std::string text;
    // Rethrowing with no exception in flight would end the program, so a call from outside a catch
    // returns quietly.
    if (!std::current_exception()) return;
    try {
        throw;
    } catch (const Ex& e) {
        caption = "Exception (Ex)";
        if (e.Key() == kExNoMsg) return;
        // This key brings no text of its own. With a context the box shows just that, in
        // parentheses; without one there is nothing to show.
        if (e.Key() == kExMsgDisp && !context) return;
        if (e.Key() == kExGetLastError) {
            // The system error is read at reporting time, not at the throw, so handlers must not
            // disturb errno before calling this.
            const int code = errno;
            char t[600];
            if (code == 0)
                std::snprintf(t, sizeof t, "GetLastError() indicates no error (Ex)");
            else
                std::snprintf(t, sizeof t, "System Error (Ex): (%lu) %s", static_cast<unsigned long>(code),
                              std::strerror(code));
            text = t;
        } else if (e.Key() != kExMsgDisp) {
            text = e.What();
        }
    } catch (const std::bad_alloc&) {
        text = "Out of Memory (std)";
    } catch (const std::bad_cast&) {
        text = "BadCast (std)";
    } catch (const std::bad_typeid&) {
        text = "BadTypeid (std)";
    } catch (const std::bad_exception&) {
        text = "BadException (std)";
    } catch (const std::out_of_range&) {
        text = "OutOfRange (std)";
    } catch (const std::invalid_argument&) {
        text = "InvalidArgument (std)";
    } catch (const std::overflow_error&) {
        text = "OverflowError (std)";
    } catch (const std::ios_base::failure&) {
        text = "IosBaseFailure (std)";
    } catch (const std::exception&) {
        // Has to stay below the other standard handlers: their types derive from std::exception
        // and would end here if it came first.
        text = "Std Exception (std)";
    } catch (...) {
        text = "Unknown Error";
        caption = "Exception (Non-Ex)";
    }
    if (text.empty() && !context) return;
    if (text.size() > kExTextMax) text.resize(kExTextMax);
    if (context) {
        // The space and the two parentheses take 3 characters, so 508 for text and context
        // together just reaches 511.
        if (text.size() + std::strlen(context) <= 508)
            text += std::string(" (") + context + ")";
        else
            text = "** ex_msg_buf Overflow **";
    }
    gExCallback(text.c_str(), caption);
}

// The returned pointer can be passed back later to restore the earlier callback.
ExCallback SetExCallback(ExCallback callback) {
    const ExCallback before = gExCallback;
    gExCallback = callback ? callback : &DefaultExCallback;
    return before;
}

// Goes through the installed callback, while ShowMessageF always uses the handler's box. Both cut
// the text at 511 characters.
void ExMessage(const char* format, ...) {
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gExCallback(text, "Message");
}

void ShowMessageF(const char* format, ...) {
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    HandlerMessageBox(text, nullptr);
}

const char* FormatStatic(const char* format, ...) {
    // One buffer serves all calls: the result holds until the next FormatStatic, and two results
    // cannot be used in one expression.
    static char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

void ShowLastSystemError() {
    // Taken first, because the calls below may change errno. With no error recorded nothing is
    // shown.
    const int code = errno;
    const char* text = code ? std::strerror(code) : nullptr;
    if (text && *text) ExMessage("Last System Error: (%lu) %s", static_cast<unsigned long>(code), text);
}

void LogPrintf(const char* format, ...) {
    std::FILE* f = TraceLog();
    std::va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    // Flushed on each call, so the lines written before a crash of the program are not lost in its
    // buffer.
    std::fflush(f);
}

void LogScrambled(const char* format, ...) {
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::size_t len = std::strlen(text);
    // The line end is taken off and written in the clear, so one log line stays one line. A text
    // without it leaves the line open for the next call.
    const bool lineEnd = len && text[len - 1] == '\n';
    if (lineEnd) text[--len] = 0;
    std::FILE* f = TraceLog();
    if (len) {
        // Room for the length byte and 255 text bytes; ScrambleText cuts what goes beyond.
        std::uint8_t scrambled[256];
        ScrambleText(text, scrambled, sizeof scrambled);
        std::fputs(kLogScrambledPrefix, f);
        // The length comes first, in two hex digits: a text of 5 bytes gives 5 XOR 0x3C, written
        // as 39.
        std::fprintf(f, "%02X", scrambled[0] ^ kLogLengthMask);
        for (int i = 0; i < scrambled[0]; ++i) std::fprintf(f, "%02X", scrambled[1 + i] ^ kLogByteMask);
    }
    if (lineEnd) std::fputc('\n', f);
    std::fflush(f);
}

void LogClose() {
    if (gTraceLog) std::fclose(gTraceLog);
    gTraceLog = nullptr;
}

void ScrambleText(const char* text, std::uint8_t* buffer, std::size_t size) {
    if (!size) return;
    std::size_t len = text ? std::strlen(text) : 0;
    // The length has to fit its single byte and leave room for that byte in the buffer, so a long
    // text is cut without notice.
    len = std::min<std::size_t>({len, 255, size - 1});
    buffer[0] = static_cast<std::uint8_t>(len);
    for (std::size_t i = 0; i < len; ++i)
        buffer[1 + i] = static_cast<std::uint8_t>(text[i]) ^ kScrambleKey[(len - i) % 8];
}

// XOR with the same key bytes restores the text. The key index counts from the end, so a 3-byte
// text uses key bytes 3, 2 and 1, and the length must be known before the first byte can be read.
void UnscrambleText(const std::uint8_t* scrambled, char* text, std::size_t size) {
    const std::size_t len = scrambled[0];
    // Equal sizes fail as well, since the terminator needs one more byte. The throw comes before
    // anything is written to text.
    if (len >= size) throw Ex(kExMemBufferOverflow);
    for (std::size_t i = 0; i < len; ++i)
        text[i] = static_cast<char>(scrambled[1 + i] ^ kScrambleKey[(len - i) % 8]);
    text[len] = 0;
}

}  // namespace photo
