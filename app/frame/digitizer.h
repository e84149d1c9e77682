#pragma once
// The digitizer tablet. This system has no tablet driver interface, so no
// driver is ever bound: every tablet routine gives its documented default and
// the program runs without a tablet.
#include <cstdint>

#include "core/types.h"

// 0: no driver was found (always, here).
Flag16 LoadDigitizerDriver();
void TabletUnload();
Flag16 TabletIsActive();
Flag16 TabletInitDriver();
Flag16 TabletDeinitDriver();
int32_t TabletButtonCount();
// 1000 by 1000 without a driver.
Flag16 TabletDimensionsGet(int32_t* width, int32_t* height);
// 500 by 500 without a driver.
Flag16 TabletResolutionGet(double* x, double* y);
// Stops the 10 ms poll before a disable, starts it after a successful enable.
Flag16 TabletSetEnabled(int enable);
Flag16 TabletReadState(int32_t* first, int32_t* second, void* data);
