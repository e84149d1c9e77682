/*
 * Collects failure reports in one fixed block and later joins them into a single text, shown in a
 * box or left for a running program's own error handler. ReportError filters a report, adds a
 * source location and stores its texts; ErrFlush, ErrCollectText and ErrGetEntry read them back,
 * and ErrClear empties the block for the next round. Entries, counters and the overflow mark sit
 * behind gQueue, while gPending counts what was stored since the last clear. The last part guards
 * floating-point work: callers bracket a calculation with MathErrBegin and MathErrEnd, and a
 * SIGFPE ends the process with a message.
 */
#include "core/errors.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alerts.h"
#include "core/apprec.h"
#include "core/boxes.h"
#include "core/file.h"
#include "core/hooks.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "res/msgids.h"

namespace {
constexpr int kEntries = 30;
constexpr int kTextArea = 9000;
constexpr int kScratch = 1024;

// A piece of text is an offset into the text area and a length that counts the closing NUL. Length
// 0 means absent, so a missing text (0) differs from an empty one (1).
struct ErrEntry {
    std::int16_t severity;
    // Message numbers run to 65535 (the resource compiler's range); 0xFFFF marks a separator.
    std::uint16_t messageId;
    std::int16_t prefixOff, prefixLen;
    std::int16_t text1Off, text1Len;
    std::int16_t text2Off, text2Len;
};

// One fixed block, allocated once: the queue never allocates while reporting.
struct ErrQueueBlock {
    // Goes on counting after the entries are full, so a reader must limit it to kEntries before
    // using it as an index bound.
    std::int16_t slotsClaimed;
    // One-based: 1 stands for entry 0, and the 0 left by ErrClear is treated as 1.
    std::int16_t readCursor;
    std::int16_t storedSinceClear;
    std::int16_t storedSinceMark;
    // Stays set until ErrClear. While it is set ReportError stores nothing more, so the stored
    // entries have no gaps between them.
    std::int16_t overflow;
    ErrEntry entries[kEntries];
    char text[kTextArea];
    char scratch[kScratch];
};
// Five counters take 10 bytes, 30 entries of 16 bytes take 480, and the text areas 9000 and 1024:
// 10514 in all. ErrClear relies on counters and entries lying in front of text.
static_assert(sizeof(ErrQueueBlock) == 10514, "error queue block layout");

ErrQueueBlock* gQueue = nullptr;
MemHandle gQueueHandle = nullptr;
std::int16_t gPending = 0;
int gDisplayMode = 1;

// Set while a report's location is looked up: failures met on the way (an
// include frame whose handle is gone) must not report, or reporting recurses.
bool gInPrefix = false;

volatile sig_atomic_t gMathGuard = 0;
volatile sig_atomic_t gSignalMessage = 0;

bool EnsureQueue() {
    return gQueue || ErrQueueInit();
}

// Keeps what follows the last slash, backslash or colon: C:\work\calc.txt gives calc.txt. A path
// ending in a separator gives an empty name, and BuildPrefix then adds no location.
void NameOnly(const char* path, char* out, std::size_t size) {
    const char* start = path;
    for (const char* p = path; *p; p = StrNextChar(p))
        if (*p == '/' || *p == '\\' || *p == ':') start = p + 1;
    StrCopyBounded(out, start, size);
}

// Builds the location prefix of a new report; empty when there is none.
void BuildPrefix(char* out, std::size_t size) {
    out[0] = '\0';
    std::uint8_t mode = GetRunMode();
    if (mode == 0) {
        FileHandle file = 0;
        std::int32_t line = 0;
        if (!CoreStatementFile(&file, &line)) return;
        char path[1024];
        path[0] = '\0';
        FileGetPath(file, path);
        if (!path[0]) return;
        // File names are case-sensitive here: the path is shown as it is.
        std::snprintf(out, size, "(%s:%ld) ", path, static_cast<long>(line));
    } else if (mode == 2) {
        AppRec* app = RunningApp();
        // Only the first report after a mark carries the program line; later ones belong to the
        // same statement. ReportError has made sure of gQueue before this runs.
        if (!app || !app->current || gQueue->storedSinceMark != 0) return;
        if (app->current->line <= 0) return;
        char name[300];
        if (!ReadAppProcName(app, app->current->sourceIndex, name, sizeof name) || !name[0]) return;
        char base[300];
        NameOnly(name, base, sizeof base);
        if (!base[0]) return;
        StrLower(base);
        std::snprintf(out, size, "(%s:%ld) ", base, static_cast<long>(app->current->line));
    }
}

// Stores one piece of text at the write position; returns its length (with NUL).
void StorePiece(const char* text, int& pos, int& room, std::int16_t& off, std::int16_t& len) {
    // The offset is set even for an absent text, because the next report finds its start from the
    // last piece's offset plus length.
    off = static_cast<std::int16_t>(pos);
    len = 0;
    if (!text) return;
    int want = static_cast<int>(std::strlen(text)) + 1;
    // A text that does not fit is cut: with 5 bytes left, an 8-letter text needs 9, so 4 letters
    // and the NUL are kept. With no room at all the length becomes 0 and the piece reads as
    // absent.
    if (want > room) {
        want = room;
        gQueue->overflow = 1;
    }
    if (want > 0) {
        std::memcpy(gQueue->text + pos, text, want - 1);
        gQueue->text[pos + want - 1] = '\0';
    }
    len = static_cast<std::int16_t>(want);
    pos += want;
    room -= want;
}

const char* PieceText(std::int16_t off, std::int16_t len) {
    if (len <= 0) return nullptr;
    return gQueue->text + off;
}
}  // namespace

Flag16 ErrQueueInit() {
    if (gQueue) return 1;
    void* p = nullptr;
    if (!AllocHandle(sizeof(ErrQueueBlock), &gQueueHandle, &p)) return 0;
    gQueue = static_cast<ErrQueueBlock*>(p);
    gPending = 0;
    gDisplayMode = 1;
    return 1;
}

void ErrQueueShutdown() {
    FreeHandle(&gQueueHandle);
    gQueue = nullptr;
    gPending = 0;
}

// Copies both texts into the queue, so the caller may free them at once. Reports made while a
// program's error handler runs, or during a location lookup, are dropped.
void ReportError(int severity, MessageId messageId, const char* text1, const char* text2) {
    if (!EnsureQueue()) return;
    std::uint8_t mode = GetRunMode();
    AppRec* app = RunningApp();
    if (mode == 2 && app && app->errorTrap) return;

    if (gInPrefix) return;
    char prefix[1100];
    gInPrefix = true;
    BuildPrefix(prefix, sizeof prefix);
    gInPrefix = false;

    std::uint16_t id = static_cast<std::uint16_t>(messageId);
    // In these modes a message number is stored once; a repeat can only raise the severity of the
    // first, and its texts are dropped.
    if (mode == 0 || mode == 2) {
        int used = gQueue->slotsClaimed < kEntries ? gQueue->slotsClaimed : kEntries;
        for (int i = 0; i < used; ++i) {
            ErrEntry& e = gQueue->entries[i];
            if (e.messageId == id) {
                if (severity > e.severity) e.severity = static_cast<std::int16_t>(severity);
                return;
            }
        }
    }

    int n = gQueue->slotsClaimed;
    // Stops at the type's limit; a wrapped, negative count would pass for free room.
    if (gQueue->slotsClaimed < INT16_MAX) gQueue->slotsClaimed++;
    if (n >= kEntries) gQueue->overflow = 1;
    if (gQueue->overflow || n >= kEntries) return;

    ErrEntry& e = gQueue->entries[n];
    e.severity = static_cast<std::int16_t>(severity);
    e.messageId = id;
    int pos = 0;
    if (n > 0) {
        const ErrEntry& prev = gQueue->entries[n - 1];
        // Texts lie end to end: a last piece at offset 120 with length 30 puts the next report's
        // text at 150.
        pos = prev.text2Off + prev.text2Len;
    }
    int room = kTextArea - pos;
    StorePiece(prefix[0] ? prefix : nullptr, pos, room, e.prefixOff, e.prefixLen);
    StorePiece(text1, pos, room, e.text1Off, e.text1Len);
    StorePiece(text2, pos, room, e.text2Off, e.text2Len);

    gQueue->storedSinceClear++;
    gQueue->storedSinceMark++;
    gPending++;
}

void ErrMarkStatement() {
    if (!EnsureQueue()) return;
    if (gQueue->storedSinceMark > 0) {
        ReportError(kSevSeparator, -1, nullptr, nullptr);
        // ReportError has just counted the separator itself, so the reset must follow the call.
        gQueue->storedSinceMark = 0;
    }
}

// Puts the location first and the filled message behind it, in the scratch area that
// ErrCollectText and ErrClear also overwrite. Use or copy the result before the next call. A
// separator or an index out of range gives an empty text.
const char* ErrFormatEntry(int entry) {
    if (!EnsureQueue()) return "";
    char* out = gQueue->scratch;
    out[0] = '\0';
    if (entry < 0 || entry >= kEntries) return out;
    const ErrEntry& e = gQueue->entries[entry];
    if (e.messageId == 0xFFFF) return out;
    int len = 0;
    if (const char* prefix = PieceText(e.prefixOff, e.prefixLen)) {
        StrCopyBounded(out, prefix, kScratch);
        len = static_cast<int>(std::strlen(out));
    }
    MessageFill(out + len, kScratch - len, LoadResString(e.messageId),
                {PieceText(e.text1Off, e.text1Len), PieceText(e.text2Off, e.text2Len)});
    return out;
}

// Joins entries with blanks until a separator, the end of the queue or a full buffer. The cursor
// moves on before the entry is looked at, so a later call with restart 0 goes on behind the
// separator with the next group.
Flag16 ErrCollectText(int restart, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    if (!EnsureQueue()) return 0;
    if (restart) gQueue->readCursor = 1;
    if (gQueue->readCursor < 1) gQueue->readCursor = 1;
    Flag16 result = 0;
    int collected = 0;
    int used = gQueue->slotsClaimed < kEntries ? gQueue->slotsClaimed : kEntries;
    while (gQueue->readCursor - 1 < kEntries) {
        int i = gQueue->readCursor - 1;
        gQueue->readCursor++;
        if (i >= used) break;
        const ErrEntry& e = gQueue->entries[i];
        if (e.messageId == 0 || e.messageId == 0xFFFF) break;
        result = 1;
        const char* text = ErrFormatEntry(i);
        int n = static_cast<int>(std::strlen(text));
        // Leaves room for the blank and the NUL: with 12 of 20 bytes used, a text of 7 is refused
        // and one of 6 is taken.
        if (collected + n + 1 >= size) {
            gQueue->overflow = 1;
            break;
        }
        if (n > 0 && text[n - 1] == '\n') --n;
        std::memcpy(buffer + collected, text, n);
        collected += n;
        if (collected + 1 < size) buffer[collected++] = ' ';
        buffer[collected] = '\0';
    }
    if (gQueue->overflow) {
        const char* more = LoadResString(kMsgFurtherMessagesHidden);
        StrCopyBounded(gQueue->scratch, more, kScratch);
        int n = static_cast<int>(std::strlen(gQueue->scratch));
        // When the note does not fit behind the text it replaces the tail. With size 100, 90 bytes
        // used and a note of 30, it starts at 69 and the NUL goes to 99.
        if (size < collected + n + 2) {
            if (n > size - 1) n = size - 1;
            std::memcpy(buffer + (size - 1 - n), gQueue->scratch, n);
            buffer[size - 1] = '\0';
        } else {
            std::memcpy(buffer + collected, gQueue->scratch, n + 1);
        }
    }
    return result;
}

// Returns 1 only when control has passed to the program's error handler; otherwise the caller
// carries on as usual.
Flag16 ErrFlush(int noHandler) {
    if (gDisplayMode != 1 || !gQueue) return 0;
    AppRec* app = RunningApp();
    std::uint8_t mode = GetRunMode();
    if (mode == 2 && app && app->errorTrap) return 0;
    if (gPending == 0) return 0;
    if (!noHandler && mode == 2 && app && app->current && app->current->onErrorSet) {
        ProcFrame* frame = app->current;
        // Saved first, because CodeSeek is about to move the reading position.
        frame->resumePos = CodeTell(app, frame);
        if (CodeSeek(app, frame, frame->handlerPos)) {
            // From here ReportError drops reports and ErrCount answers 0. The queue stays filled,
            // so ErrFirstCode can still tell what went wrong.
            app->errorTrap = 1;
            frame->inHandler = 1;
            return 1;
        }
    }
    char buffer[2048];
    if (ErrCollectText(1, buffer, sizeof buffer)) {
        // Has to be read before ErrClear wipes the entries; the text itself is already in the
        // local buffer. The clear after the box drops whatever was reported while it was up.
        bool silent = ErrFirstCode() == kMsgSilentStop;
        ErrClear();
        if (!silent) ShowWarningBox(buffer);
    }
    ErrClear();
    return 0;
}

Flag16 ErrClear() {
    // Texts are only reached through the entries, so the counts and the
    // entries are what is cleared (a statement loop clears once a statement).
    if (gQueue) {
        std::memset(gQueue, 0, offsetof(ErrQueueBlock, text));
        gQueue->text[0] = '\0';
        gQueue->scratch[0] = '\0';
    }
    gPending = 0;
    return 0;
}

int ErrCount() {
    AppRec* app = RunningApp();
    if (app && app->errorTrap) return 0;
    return gPending;
}

// One message number carries the real code as decimal text: 1205 gives 1205, while 12x or 70000
// gives 0. A separator in first place gives -1.
MessageId ErrFirstCode() {
    if (!gQueue || gQueue->slotsClaimed == 0) return 0;
    const ErrEntry& e = gQueue->entries[0];
    if (e.messageId == kMsgErrorNumber) {
        const char* arg = PieceText(e.text1Off, e.text1Len);
        if (!arg) return 0;
        char* end = nullptr;
        long v = std::strtol(arg, &end, 10);
        if (end == arg || *end != '\0' || v < INT16_MIN || v > INT16_MAX) return 0;
        return static_cast<MessageId>(v);
    }
    return e.messageId == 0xFFFF ? -1 : e.messageId;
}

Flag16 ErrIsQueued(MessageId messageId) {
    if (!gQueue) return 0;
    int used = gQueue->slotsClaimed < kEntries ? gQueue->slotsClaimed : kEntries;
    for (int i = 0; i < used; ++i)
        if (gQueue->entries[i].messageId == static_cast<std::uint16_t>(messageId)) return 1;
    return 0;
}

// In mode 2 ErrFlush does nothing, so reports stay queued until ErrClear. Any value but 2 selects
// mode 1.
Flag16 ErrSetDisplayMode(int mode) {
    gDisplayMode = mode == 2 ? 2 : 1;
    return 1;
}
int ErrGetDisplayMode() {
    return gDisplayMode;
}

void ErrReportSyntax(const char* text) {
    ReportError(kSevError, kMsgRefused, text, nullptr);
}
void ReportNotSupported() {
    ReportError(kSevError, kMsgOperationNotSupported, nullptr, nullptr);
}

int ErrSlotsClaimed() {
    return gQueue ? gQueue->slotsClaimed : 0;
}
Flag16 ErrOverflowed() {
    return gQueue ? gQueue->overflow : 0;
}
// The view points into the queue's text area and holds only until the next ErrClear or shutdown.
// Slots claimed past the 30th have no entry, hence both limits.
Flag16 ErrGetEntry(int index, ErrEntryView* out) {
    if (!gQueue || !out || index < 0 || index >= kEntries || index >= gQueue->slotsClaimed) return 0;
    const ErrEntry& e = gQueue->entries[index];
    out->severity = e.severity;
    out->messageId = e.messageId == 0xFFFF ? -1 : e.messageId;
    out->prefix = PieceText(e.prefixOff, e.prefixLen);
    out->text1 = PieceText(e.text1Off, e.text1Len);
    out->text2 = PieceText(e.text2Off, e.text2Len);
    return 1;
}

int ShowMessageBox(void*, const char* text, const char* caption, unsigned type) {
    if (GetSuppressAlerts()) {
        if (type & 0x0F) ReportError(kSevError, kMsgPlainText, text, nullptr);
        return 1;
    }
    char line[2048];
    std::snprintf(line, sizeof line, "%s%s%s", caption ? caption : "", caption ? ": " : "", text ? text : "");
    ShowWarningBox(line);
    return 1;
}

// Call it right before the guarded calculation: errno keeps an old failure until it is reset.
void MathErrBegin() {
    errno = 0;
    gSignalMessage = 0;
    gMathGuard = 1;
}

// A recorded signal message wins over errno, and errno over the test for an infinite result; 0
// means none of them applied.
MessageId MathErrEnd(double x) {
    gMathGuard = 0;
    if (gSignalMessage) return gSignalMessage;
    if (errno == EDOM) return kMsgMathDomain;
    if (errno == ERANGE) return kMsgMathRange;
    if (x < -DBL_MAX || x > DBL_MAX) return kMsgMathInfinite;
    return 0;
}

// With the guard up the message is only kept for MathErrEnd; otherwise it is fatal. Codes without
// a case, such as 133 and 141 from OnSigFpe, get the general message.
void FpeSignalHandler(int, int code) {
    MessageId id;
    switch (code) {
        case 129:
            id = kMsgFpInvalidOperation;
            break;
        case 130:
            id = kMsgFpDenormalOperand;
            break;
        case 131:
            id = kMsgFpDivisionByZero;
            break;
        case 132:
            id = kMsgFpOverflow;
            break;
        case 134:
            id = kMsgFpInexactResult;
            break;
        case 135:
            id = kMsgFpUnemulated;
            break;
        case 136:
            id = kMsgFpNegativeSquareRoot;
            break;
        case 138:
            id = kMsgFpStackOverflow;
            break;
        case 139:
            id = kMsgFpStackUnderflow;
            break;
        case 140:
            id = kMsgFpRaisedByProgram;
            break;
        default:
            id = kMsgFpError;
            break;
    }
    gSignalMessage = id;
    if (gMathGuard) return;
    char format[256];
    StrCopyBounded(format, LoadResString(kMsgFpErrorFatal), sizeof format);
    ShowFatalError(format, LoadResString(id));
}

namespace {
// The kernel delivers SIGFPE for trapping arithmetic; the faulting instruction
// cannot be resumed, so the program ends with the message.
void OnSigFpe(int sig, siginfo_t* info, void*) {
    int code;
    switch (info ? info->si_code : 0) {
        case FPE_FLTINV:
            code = 129;
            break;
        case FPE_INTDIV:
        case FPE_FLTDIV:
            code = 131;
            break;
        case FPE_FLTOVF:
        case FPE_INTOVF:
            code = 132;
            break;
        case FPE_FLTRES:
            code = 134;
            break;
        case FPE_FLTUND:
            code = 133;
            break;
        default:
            code = 141;
            break;
    }
    // Returning would run the faulting instruction again, so the guard is dropped to force the
    // fatal branch. _Exit then skips exit handlers and static destructors.
    gMathGuard = 0;
    FpeSignalHandler(sig, code);
    std::_Exit(3);
}
}  // namespace

Flag16 InstallFpeHandler() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnSigFpe;
    // SA_SIGINFO makes the kernel pass the siginfo_t whose si_code OnSigFpe needs to tell the
    // cause.
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    return sigaction(SIGFPE, &sa, nullptr) == 0 ? 1 : 0;
}
