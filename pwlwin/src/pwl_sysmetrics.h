#pragma once
// System metrics as the layer reads them (native metric numbers), the window
// colour, display resolution and colour depth, and the dialog base units.
#include "pwlwin/src/pwl.h"

// Native metric numbers the layer uses.
enum PwlSysMetric : int {
    kPwlSmScreenWidth = 0,
    kPwlSmScreenHeight = 1,
    kPwlSmVScrollWidth = 2,
    kPwlSmHScrollHeight = 3,
    kPwlSmCaptionHeight = 4,
    kPwlSmBorderWidth = 5,
    kPwlSmBorderHeight = 6,
    kPwlSmDlgFrameWidth = 7,
    kPwlSmDlgFrameHeight = 8,
    kPwlSmIconWidth = 11,
    kPwlSmIconHeight = 12,
    kPwlSmMenuHeight = 15,
    kPwlSmMousePresent = 19,
    kPwlSmHScrollArrowWidth = 21,
    kPwlSmFrameWidth = 32,
    kPwlSmFrameHeight = 33,
};

int32_t pwl_sys_metric(int index);
// The window background colour in the native order 0x00BBGGRR.
uint32_t pwl_sys_window_color();
// Logical pixels per inch of the desktop, read once.
void pwl_sys_screen_dpi(int32_t* x, int32_t* y);
// Number of colours the desktop shows (capped at 2^24).
int32_t pwl_sys_color_count();
// Dialog base units: horizontal, then vertical.
void DialogBaseUnits(int32_t units[2]);
