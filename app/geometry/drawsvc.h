#pragma once
// Drawing services of the map window that the table engine calls before the
// map window exists: the device width of a pen width code.
#include <cstdint>

// Codes 10 and above are tenths of a point plus 10, converted at the device
// resolution; 0 and 1 give 1; 2 to 9 are pixels (times the output scale
// factor while printing). Truncated toward zero.
std::int32_t PenWidthPixels(std::int16_t code);
// Device pixels per screen pixel while printing; 0 when not printing.
void SetOutputScaleFactor(std::int32_t factor);
// Horizontal pixels per inch of the output device (96 until the window
// layer reports the screen's).
void SetPenDeviceResolution(std::int32_t pixelsPerInch);
