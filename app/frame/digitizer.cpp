// The digitizer tablet without a driver.
#include "frame/digitizer.h"

#include "frame/timers.h"

Flag16 LoadDigitizerDriver() {
    return 0;
}

void TabletUnload() {}

Flag16 TabletIsActive() {
    return 0;
}

Flag16 TabletInitDriver() {
    return 0;
}

Flag16 TabletDeinitDriver() {
    return 0;
}

int32_t TabletButtonCount() {
    return 0;
}

Flag16 TabletDimensionsGet(int32_t* width, int32_t* height) {
    if (width) *width = 1000;
    if (height) *height = 1000;
    return 0;
}

Flag16 TabletResolutionGet(double* x, double* y) {
    if (x) *x = 500.0;
    if (y) *y = 500.0;
    return 0;
}

Flag16 TabletSetEnabled(int enable) {
    if (!enable) DigitizerTimerStop();
    // Without a driver the enable fails, so the poll never starts.
    return 0;
}

Flag16 TabletReadState(int32_t*, int32_t*, void*) {
    return 0;
}
