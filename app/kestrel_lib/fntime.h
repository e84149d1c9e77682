#pragma once
// Clock readings of the date and time built-ins.
#include <cstddef>

#include "core/types.h"

// "Time": the local time of day as hh:mm:ss, on a 12-hour dial unless
// hoursMode is 24.
void FnTimeText(int hoursMode, char* out, std::size_t size);
// "Timer": seconds of the local clock since 1 January 1970, 00:00 local time.
std::int32_t FnTimerSeconds();
// Test hook: pins the time of day (hours < 0 restores the clock).
void FnSetTimeOfDayForTest(int hours, int minutes, int seconds);
