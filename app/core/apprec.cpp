// The run state that the core reads, and the least of the compiled program's
// code positions until the program loader owns them.
#include "core/apprec.h"

#include <cstring>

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

Flag16 CodeSeek(AppRec* program, ProcFrame* frame, std::int32_t position) {
    if (!program || !frame || position < 0) return 0;
    frame->codePos = position;
    return 1;
}

std::int32_t CodeTell(AppRec* program, ProcFrame* frame) {
    if (!program || !frame) return 0;
    return frame->codePos;
}

Flag16 ReadAppProcName(AppRec* program, int index, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    if (GetRunMode() != kRunProgram || !program || !program->sourceNames) return 0;
    // Names are stored one after another, each with a one-byte length prefix.
    const unsigned char* p = program->sourceNames;
    const unsigned char* end = p + program->sourceNamesSize;
    for (int i = 0; p < end; ++i) {
        unsigned len = *p++;
        if (p + len > end) return 0;
        if (i == index) {
            std::size_t n = len < size - 1 ? len : size - 1;
            std::memcpy(buffer, p, n);
            buffer[n] = '\0';
            return 1;
        }
        p += len;
    }
    return 0;
}
