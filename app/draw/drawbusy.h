#pragma once
// The busy state of long operations (the frame disabled while a program or a
// long command runs) and the user break: Esc, or Ctrl+Break, noticed without
// a message loop so that redraws, searches and programs can stop early.
#include <cstdint>

#include "core/types.h"
#include "draw/hooks.h"

void BusySuppressAdjust(int enter);
// Nested sections disable the frame once and enable it when the outermost ends.
void FrameBusy(int begin);
Flag16 FrameDisabledByBusy();
std::int32_t BusySuppressCount();
std::int32_t FrameBusyDepth();

// which 0: Esc, 1: Ctrl+Break; true when pressed since the last test while
// the program is in the foreground.
Flag16 KeyPressedWhileForeground(int which);
// Esc, tested at most every 200 ms and never while drawing for output.
Flag16 UserBreakCheck();
// A drawing for an output (export, print page) begins (enter 1) or ends:
// Esc does not cut an output short.
void OutputDrawingAdjust(int enter);
// The latched break; reset clears it.
Flag16 UserBreakPending(int reset);
// Latches a break as Esc would: the drawing under way stops at its next test.
void UserBreakRaise();
// Ctrl+Break, with the same time rule, also while printing.
Flag16 UserCancelCheck();

// The active window is the frame or one of its windows; the program holds the
// keyboard (Linux has no other foreground to ask).
Flag16 AppIsActive();
Flag16 AppIsForeground();
// While a busy section has disabled the frame, and no dialog, suppression,
// or window event stands in the way: pending window messages run once, then
// queued errors are shown and the wait cursor comes back. 1 when they ran.
Flag16 BusyIdleCheck();
// Fills the services from the window side (install 1) or empties them.
void BusyServicesInstall(int install);
