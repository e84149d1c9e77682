// The run state that the core reads, and the least of the compiled program's
// code positions until the program loader owns them.
#include "core/apprec.h"

#include <cstring>

#include "core/errors.h"
#include "core/file.h"
#include "res/msgids.h"

namespace {
AppRec* gRunning = nullptr;
std::uint8_t gRunMode = kRunText;
std::int16_t gSyntaxVersion = kSyntaxUnrestricted;
}  // namespace

std::uint8_t GetRunMode() {
    return gRunMode;
}
void SetRunMode(std::uint8_t mode) {
    gRunMode = mode;
}
std::int16_t SyntaxVersion() {
    return gSyntaxVersion;
}
void SetSyntaxVersion(std::int16_t version) {
    gSyntaxVersion = version;
}

AppRec* RunningApp() {
    return gRunning;
}
void SetRunningApp(AppRec* app) {
    gRunning = app;
}

namespace {
// Reports the bad program code and gives 0, so that a failing reader can end with a single return
// statement.
Flag16 CodeFail() {
    ReportError(kSevError, kMsgProgramCodeBad);
    return 0;
}

// Makes `need` bytes readable at the read offset, refilling when they are not.
Flag16 CodeEnsure(AppRec* app, ProcFrame* frame, int need) {
    if (!app || !frame) return CodeFail();
    // Refills when the value would run past the bytes held. With 2048 bytes filled and the offset
    // at 2046, a 4-byte read needs 2050 and so moves the window first. The second test catches a
    // file that ends inside the value.
    if (app->windowOffset + need > app->windowFilled) {
        if (!CodeRefill(app, frame->codeStart)) return 0;
        if (app->windowOffset + need > app->windowFilled) return CodeFail();
    }
    return 1;
}
}  // namespace

// The position to read next is windowStart + windowOffset, and the new window is laid around it so
// that bytes on both sides stay in memory. Position 5000 gives a window from 3976 with the offset
// at 1024. The start is not moved below lowerBound. Position 0 stands for a window not used yet,
// which begins at lowerBound with offset 0.
Flag16 CodeRefill(AppRec* app, std::int32_t lowerBound) {
    if (!app || app->file <= 0) return CodeFail();
    std::int64_t a = static_cast<std::int64_t>(app->windowStart) + app->windowOffset;
    std::int64_t start;
    if (a == 0) {
        start = lowerBound;
    } else {
        start = a - kCodeWindowSize / 2;
        if (start < lowerBound) start = lowerBound;
    }
    // A start beyond the read position means that the position lies before the lower bound, where
    // the offset would be negative.
    if (start < 0 || (start > a && a != 0) || start >= app->fileLength) return CodeFail();
    std::int32_t offset = a == 0 ? 0 : static_cast<std::int32_t>(a - start);
    if (FileStreamSeek(app->file, static_cast<long>(start), 0) != 0) return CodeFail();
    std::int64_t left = static_cast<std::int64_t>(app->fileLength) - start;
    std::size_t want = left < kCodeWindowSize ? static_cast<std::size_t>(left) : kCodeWindowSize;
    // A short read at the file's end is accepted.
    std::size_t got = FileStreamRead(app->window, 1, want, app->file);
    // The request was already cut to what the file has left, so fewer bytes here mean a failed
    // read. The window fields change after this test and keep their old values on failure.
    if (got != want) return CodeFail();
    app->windowStart = static_cast<std::int32_t>(start);
    app->windowOffset = offset;
    app->windowFilled = static_cast<std::int32_t>(got);
    return 1;
}

Flag16 CodeReadByte(AppRec* app, ProcFrame* frame, std::uint8_t* byte) {
    if (!CodeEnsure(app, frame, 1)) return 0;
    *byte = app->window[app->windowOffset++];
    return 1;
}

Flag16 CodeReadWord(AppRec* app, ProcFrame* frame, std::uint16_t* word) {
    // Both bytes are secured before either is taken, so a word lying across the window's edge is
    // read whole. The low byte comes first: 34 12 gives 0x1234.
    if (!CodeEnsure(app, frame, 2)) return 0;
    const std::uint8_t* p = app->window + app->windowOffset;
    *word = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    app->windowOffset += 2;
    return 1;
}

Flag16 CodeReadLong(AppRec* app, ProcFrame* frame, std::uint32_t* value) {
    if (!CodeEnsure(app, frame, 4)) return 0;
    const std::uint8_t* p = app->window + app->windowOffset;
    *value = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
             (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    app->windowOffset += 4;
    return 1;
}

Flag16 CodeSeek(AppRec* app, ProcFrame* frame, std::int32_t position) {
    if (!app || !frame || position < 0) return CodeFail();
    // A record without a program file (built in memory) keeps only the position.
    if (app->file <= 0) {
        frame->codePos = position;
        return 1;
    }
    std::int64_t a = static_cast<std::int64_t>(frame->codeStart) + position;
    if (a >= app->fileLength) return CodeFail();
    // The refill works from the window's absolute position.
    app->windowStart = static_cast<std::int32_t>(a);
    // With offset and fill at zero the read position is the target itself, and the old bytes no
    // longer count as readable.
    app->windowOffset = 0;
    app->windowFilled = 0;
    // CodeRefill takes position 0 for an unused window and would start at the lower bound, so 0
    // cannot be a seek target.
    if (a == 0) return CodeFail();
    return CodeRefill(app, frame->codeStart);
}

std::int32_t CodeTell(AppRec* app, ProcFrame* frame) {
    if (!app || !frame) return 0;
    if (app->file <= 0) return frame->codePos;
    std::int64_t a = static_cast<std::int64_t>(app->windowStart) + app->windowOffset;
    return static_cast<std::uint16_t>(a - frame->codeStart);
}

// Walks the table from its start, stepping over one name at a time by its length byte. The buffer
// is emptied first, so it holds an empty string whenever a usable buffer comes back with 0.
Flag16 ReadAppProcName(AppRec* program, int index, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    if (GetRunMode() != kRunProgram || !program || !program->sourceNames) return 0;
    // Names are stored one after another, each with a one-byte length prefix.
    const unsigned char* p = program->sourceNames;
    const unsigned char* end = p + program->sourceNamesSize;
    for (int i = 0; p < end; ++i) {
        unsigned len = *p++;
        // A length that reaches past the table's end stops the walk before anything is copied.
        if (p + len > end) return 0;
        if (i == index) {
            // Leaves room for the terminator: a 12-byte name in a buffer of 8 is cut to 7 bytes.
            std::size_t n = len < size - 1 ? len : size - 1;
            std::memcpy(buffer, p, n);
            buffer[n] = '\0';
            return 1;
        }
        p += len;
    }
    return 0;
}
