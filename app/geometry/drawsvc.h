#pragma once
// Pen width rules of the drawing layer, plain arithmetic that the table
// engine uses as well: the device width of a pen width code and the width
// factor by which pattern lengths scale, on a device of a given resolution.
#include <cstdint>

// The device a width is measured on: pixels per inch, and the factor by
// which pixel widths grow on it (0: they do not, as on the screen).
struct PenDevice {
    std::int32_t resolution;
    std::int32_t factor;
};
// The screen: its resolution, no factor.
PenDevice ScreenPenDevice();

// Codes 10 and above are tenths of a point plus 10, converted at the device
// resolution; 0 and 1 give 1; 2 to 9 are pixels (times the device's factor
// when it has one). Truncated toward zero.
std::int32_t PenWidthPixels(std::int16_t code, const PenDevice& device);
// x times the width factor of a code: code 0 gives x, 1 to 9 x times the code
// (times the device's factor when it has one), 10 and above x times the device
// size of code - 10 tenths of a point.
double PenWidthScale(double x, std::int16_t code, const PenDevice& device);
// RoundToInt (n x the width factor of the code).
std::int32_t PenPatternScaledWidth(std::int32_t n, std::int16_t code, const PenDevice& device);
// Resolution x v / 720: tenths of a point in device units.
double TenthPointsToDevice(double v, std::int32_t resolution);
// The same on the screen.
std::int32_t PenWidthPixels(std::int16_t code);
// Horizontal pixels per inch of the screen (96 until the window layer reports it).
void SetPenDeviceResolution(std::int32_t pixelsPerInch);
std::int32_t PenDeviceResolution();
