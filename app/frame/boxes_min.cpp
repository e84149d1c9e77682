// Headless boxes: the window layer and the frame replace the presentation, the
// suppression rules stay the same.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "frame/boxes.h"
#include "interchange/automation.h"
#include "res/msgids.h"

namespace {
BoxLog gLog;
int gAnswer = 0;
Flag16 gHeadless = 1;

// Boxes held back by the alert suppression return before they get here, so the log counts only
// those presented.
void Present(const char* kind, const char* text) {
    gLog.count++;
    StrCopyBounded(gLog.lastText, text, sizeof gLog.lastText);
    std::fprintf(stderr, "%s: %s\n", kind, text);
}
}  // namespace

BoxLog* FrameBoxLog() { return &gLog; }
void FrameBoxLogReset() { std::memset(&gLog, 0, sizeof gLog); }
// The answer stays in force for later questions until it is set again; FrameBoxLogReset leaves it
// alone.
void FrameSetQuestionAnswer(int answer) { gAnswer = answer; }
Flag16 FrameIsHeadless() { return gHeadless; }
void FrameSetHeadless(Flag16 headless) { gHeadless = headless; }

void ShowErrorBox(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    // A suppressed error is not lost: its finished text goes to the error list instead.
    if (GetSuppressAlerts()) {
        ReportError(kSevError, kMsgPlainText, text, nullptr);
        return;
    }
    Present("Error", text);
}

void ShowWarningBox(const char* text) {
    // Unlike an error, a suppressed warning is dropped without a record.
    if (GetSuppressAlerts()) return;
    Present("Warning", text ? text : "");
}

// Comes back to the caller when alerts are suppressed, so code after the call must be ready to
// run.
void ShowFatalError(const char* format, const char* argument) {
    // The format comes from the resource library: substitute by hand rather
    // than hand it to printf.
    char text[1024];
    MessageFill(text, sizeof text, format ? format : "^0", {argument});
    if (GetSuppressAlerts()) {
        ReportError(kSevError, kMsgPlainText, text, nullptr);
        return;
    }
    Present("Fatal error", text);
    // Ends the process with status 3 at once; exit handlers and static destructors do not run.
    std::_Exit(3);
}

int AskUser(const char*, const char*, const char*, const char* text) {
    // Suppression answers 0 whatever answer was set.
    if (GetSuppressAlerts()) return 0;
    Present("Question", text ? text : "");
    return gAnswer;
}
