#pragma once
// Message boxes of the frame. Without a window (server mode, tests) they write
// to standard error; while alerts are suppressed they become queued reports.
#include "core/types.h"

void ShowErrorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowWarningBox(const char* text);
// Ends the program unless alerts are suppressed.
void ShowFatalError(const char* format, const char* argument);
// Question with up to three buttons; answers the button chosen (0-based). Headless
// or suppressed: 0 unless a default answer was set for tests.
int AskUser(const char* button1, const char* button2, const char* button3, const char* text);

// Headless presentation: where the boxes go (default standard error), and a test
// hook that records the last box text and counts boxes.
struct BoxLog {
    int count;
    char lastText[2048];
};
#if ORV_TEST_HOOKS
BoxLog* FrameBoxLog();
void FrameBoxLogReset();
void FrameSetQuestionAnswer(int answer);
#endif
// Whether the program runs without windows (server mode, tests).
Flag16 FrameIsHeadless();
void FrameSetHeadless(Flag16 headless);
