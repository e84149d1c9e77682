// Headless boxes: the window layer and the frame replace the presentation, the
// suppression rules stay the same.
#include "core/boxes.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/alerts.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/messages.h"
#include "core/strings.h"
#include "res/msgids.h"

namespace {
BoxLog gLog;
int gAnswer = 0;
Flag16 gHeadless = 1;

enum : int { kBoxError = 0, kBoxWarning = 1, kBoxFatal = 2, kBoxQuestion = 3 };

// The frame's box when it has one, else standard error; a question's answer.
int Present(int kind, const char* text, const char* b1 = nullptr, const char* b2 = nullptr,
            const char* b3 = nullptr) {
    gLog.count++;
    StrCopyBounded(gLog.lastText, text, sizeof gLog.lastText);
    if (const CoreHooks* h = CoreGetHooks(); h->presentBox) return h->presentBox(kind, text, b1, b2, b3);
    static const char* const kNames[] = {"Error", "Warning", "Fatal error", "Question"};
    std::fprintf(stderr, "%s: ", kNames[kind]);
    CsWriteTerminal(stderr, text);
    std::fputc('\n', stderr);
    return gAnswer;
}
}  // namespace

#if ORV_TEST_HOOKS
BoxLog* FrameBoxLog() {
    return &gLog;
}
void FrameBoxLogReset() {
    std::memset(&gLog, 0, sizeof gLog);
}
void FrameSetQuestionAnswer(int answer) {
    gAnswer = answer;
}
#endif
Flag16 FrameIsHeadless() {
    return gHeadless;
}
void FrameSetHeadless(Flag16 headless) {
    gHeadless = headless;
}

void ShowErrorBox(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (GetSuppressAlerts()) {
        ReportError(kSevError, kMsgPlainText, text, nullptr);
        return;
    }
    Present(kBoxError, text);
}

void ShowWarningBox(const char* text) {
    if (GetSuppressAlerts()) return;
    Present(kBoxWarning, text ? text : "");
}

void ShowFatalError(const char* format, const char* argument) {
    // The format comes from the resource library: substitute by hand rather
    // than hand it to printf.
    char text[1024];
    MessageFill(text, sizeof text, format ? format : "^0", {argument});
    if (GetSuppressAlerts()) {
        ReportError(kSevError, kMsgPlainText, text, nullptr);
        return;
    }
    Present(kBoxFatal, text);
    std::_Exit(3);
}

int AskUser(const char* button1, const char* button2, const char* button3, const char* text) {
    if (GetSuppressAlerts()) return 0;
    return Present(kBoxQuestion, text ? text : "", button1, button2, button3);
}
