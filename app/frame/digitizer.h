#pragma once
// The binding of the digitizer tablet's driver. The settings store names
// the driver (key Software\Orvane\Orvane\Digitizer, value "Driver": "none",
// the default, or "script", which plays the file named by "Script"); every
// tablet routine gives its documented default while no tablet is active.
#include <cstdint>

#include "core/types.h"

// Binds the driver the settings name; 1 for a driver of a tablet, 0 for
// "none" and, with a report, for a name no driver has (the program then runs
// without a tablet).
Flag16 LoadDigitizerDriver();
void TabletUnload();
Flag16 TabletIsActive();
// Starts the bound driver; 1 when the tablet is ready (then it is active).
Flag16 TabletInitDriver();
Flag16 TabletDeinitDriver();
int32_t TabletButtonCount();
// The tablet's resolution: 1000 by 1000 without a tablet.
Flag16 TabletDimensionsGet(int32_t* width, int32_t* height);
// The tablet's counts per inch: 500 by 500 without a tablet.
Flag16 TabletResolutionGet(double* x, double* y);
// Stops the 10 ms poll before a disable, starts it after a successful enable.
Flag16 TabletSetEnabled(int enable);
// The puck's position and the mask of the buttons held; 0 without a state.
Flag16 TabletReadState(int32_t* x, int32_t* y, uint32_t* buttons);
