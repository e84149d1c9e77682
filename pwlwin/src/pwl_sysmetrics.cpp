// System metrics come from the native driver. What the driver does not
// offer (window colour, resolution, colour depth, dialog base units) answers
// as a 96-dpi desktop with the usual frame sizes.
#include "pwlwin/src/pwl_sysmetrics.h"

#include "platform/native/native.h"

namespace {
int32_t FixedMetric(int index) {
    switch (index) {
        case kPwlSmScreenWidth:
            return 1024;
        case kPwlSmScreenHeight:
            return 768;
        case kPwlSmVScrollWidth:
            return 17;
        case kPwlSmHScrollHeight:
            return 17;
        case kPwlSmCaptionHeight:
            return 23;
        case kPwlSmBorderWidth:
            return 1;
        case kPwlSmBorderHeight:
            return 1;
        case kPwlSmDlgFrameWidth:
            return 3;
        case kPwlSmDlgFrameHeight:
            return 3;
        case kPwlSmIconWidth:
            return 32;
        case kPwlSmIconHeight:
            return 32;
        case kPwlSmMenuHeight:
            return 20;
        case kPwlSmMousePresent:
            return 1;
        case kPwlSmHScrollArrowWidth:
            return 17;
        case kPwlSmFrameWidth:
            return 4;
        case kPwlSmFrameHeight:
            return 4;
        default:
            return 0;
    }
}
}  // namespace

int32_t pwl_sys_metric(int index) {
    PwlNativeDriver* driver = pwl_native_driver();
    if (driver && driver->metric) return driver->metric(index);
    return FixedMetric(index);
}

uint32_t pwl_sys_window_color() {
    return 0x00FFFFFF;
}

void pwl_sys_screen_dpi(int32_t* x, int32_t* y) {
    if (x) *x = 96;
    if (y) *y = 96;
}

int32_t pwl_sys_color_count() {
    return 1 << 24;
}

void DialogBaseUnits(int32_t units[2]) {
    units[0] = 8;
    units[1] = 16;
}
