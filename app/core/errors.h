#pragma once
// The central error reporter: one process-wide queue of reports that are shown
// (or handed on) after the event, statement or automation call that caused them.
#include "core/types.h"

void ReportError(int severity, MessageId messageId, const char* text1 = nullptr, const char* text2 = nullptr);
void ErrMarkStatement();
const char* ErrFormatEntry(int entry);
Flag16 ErrCollectText(int restart, char* buffer, int size);
Flag16 ErrFlush(int noHandler);
Flag16 ErrClear();
int ErrCount();
MessageId ErrFirstCode();
Flag16 ErrIsQueued(MessageId messageId);
Flag16 ErrSetDisplayMode(int mode);
int ErrGetDisplayMode();
void ErrReportSyntax(const char* text);
void ReportNotSupported();

// Allocates the queue block; called once at start-up (also safe to call again).
Flag16 ErrQueueInit();
void ErrQueueShutdown();

// Read access for tests and the automation layer.
struct ErrEntryView {
    int severity;
    MessageId messageId;
    const char* prefix;  // null when absent
    const char* text1;
    const char* text2;
};
int ErrSlotsClaimed();
Flag16 ErrOverflowed();
Flag16 ErrGetEntry(int index, ErrEntryView* out);

// Platform message box; while alerts are suppressed it shows nothing and
// answers 1 (OK), queueing message 1541 when the box asked for more than OK.
int ShowMessageBox(void* owner, const char* text, const char* caption, unsigned type);

// Floating-point guards.
void MathErrBegin();
MessageId MathErrEnd(double x);
void FpeSignalHandler(int signal, int code);
Flag16 InstallFpeHandler();
