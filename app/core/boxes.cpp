// Headless boxes: the window layer and the frame replace the presentation, the
// suppression rules stay the same.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/strings.h"
#include "core/boxes.h"
#include "core/alerts.h"

namespace {
BoxLog gLog;
int gAnswer = 0;
Flag16 gHeadless = 1;

void Present(const char* kind, const char* text) {
    gLog.count++;
    StrCopyBounded(gLog.lastText, text, sizeof gLog.lastText);
    std::fprintf(stderr, "%s: %s\n", kind, text);
}
}  // namespace

#if ORV_TEST_HOOKS
BoxLog* FrameBoxLog() { return &gLog; }
void FrameBoxLogReset() { std::memset(&gLog, 0, sizeof gLog); }
void FrameSetQuestionAnswer(int answer) { gAnswer = answer; }
#endif
Flag16 FrameIsHeadless() { return gHeadless; }
void FrameSetHeadless(Flag16 headless) { gHeadless = headless; }

void ShowErrorBox(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (GetSuppressAlerts()) {
        ReportError(kSevError, 1541, text, nullptr);
        return;
    }
    Present("Error", text);
}

void ShowWarningBox(const char* text) {
    if (GetSuppressAlerts()) return;
    Present("Warning", text ? text : "");
}

void ShowFatalError(const char* format, const char* argument) {
    // The format comes from the resource library: substitute by hand rather
    // than hand it to printf.
    char text[1024];
    const char* f = format ? format : "%s";
    const char* arg = argument ? argument : "";
    std::size_t n = 0;
    bool used = false;
    while (*f && n + 1 < sizeof text) {
        if (!used && ((f[0] == '%' && f[1] == 's') || (f[0] == '^' && f[1] == '0'))) {
            for (const char* a = arg; *a && n + 1 < sizeof text; ++a) text[n++] = *a;
            f += 2;
            used = true;
        } else {
            text[n++] = *f++;
        }
    }
    text[n] = '\0';
    if (GetSuppressAlerts()) {
        ReportError(kSevError, 1541, text, nullptr);
        return;
    }
    Present("Fatal error", text);
    std::_Exit(3);
}

int AskUser(const char*, const char*, const char*, const char* text) {
    if (GetSuppressAlerts()) return 0;
    Present("Question", text ? text : "");
    return gAnswer;
}
