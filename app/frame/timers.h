#pragma once
// The program's periodic work: four native timers owned by one hidden
// window, so that they run whatever window is open, and the statements
// queued to run at the next heartbeat.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;

enum : int32_t { kTimerHeartbeat = 345, kTimerDde = 346, kTimerDigitizer = 347, kTimerAutoScroll = 349 };

// The hidden owner window (kind 14, off the screen, never shown).
Flag16 HiddenOwnerCreate();
PwlWindow* HiddenOwnerWindow();
void HiddenOwnerForget();

void HeartbeatTimerStart();
void HeartbeatTimerStop();
Flag16 HeartbeatTimerOn();
// Posts one heartbeat tick for as soon as the loop is idle; 0 when the heartbeat is off.
Flag16 HeartbeatKick();
// Serves DDE conversations every 20 ms.
void DdeTimerStart();
void DdeTimerStop();
Flag16 DigitizerTimerStart();
void DigitizerTimerStop();
Flag16 DigitizerTimerOn();
// Kinds 1, 3 and 28 step every 30 ms, browsers every 300 ms; another value is the interval.
void AutoScrollTimerStart(int kind);
void AutoScrollStop();
uint32_t AutoScrollInterval();

// One tick of a timer; sets *handled for the heartbeat and the digitizer.
int32_t TimerDispatch(PwlWindow* window, int32_t timerId, Flag16* handled);

// Statements run at the next heartbeat.
void QueueFrameStatement(const char* text);
int FrameStatementCount();
const char* FrameStatementAt(int index);
// Runs the queued statements (not while a dialog runs or the mouse is held).
int RunFrameStatements();
void FrameStatementsClear();
