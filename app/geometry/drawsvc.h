#pragma once
// Pen width rules of the drawing layer, plain arithmetic that the table
// engine uses as well: the device width of a pen width code and the width
// factor by which pattern lengths scale.
#include <cstdint>

// Codes 10 and above are tenths of a point plus 10, converted at the device
// resolution; 0 and 1 give 1; 2 to 9 are pixels (times the output scale
// factor while printing). Truncated toward zero.
std::int32_t PenWidthPixels(std::int16_t code);
// x times the width factor of a code: code 0 gives x, 1 to 9 x times the code
// (times the output scale factor when set), 10 and above x times the device
// size of code - 10 tenths of a point.
double PenWidthScale(double x, std::int16_t code);
// RoundToInt (n x the width factor of the code).
std::int32_t PenPatternScaledWidth(std::int32_t n, std::int16_t code);
// Device resolution x v / 720: tenths of a point in device units.
double TenthPointsToDevice(double v);
// Device pixels per screen pixel while printing; 0 when not printing.
void SetOutputScaleFactor(std::int32_t factor);
std::int32_t OutputScaleFactor();
// Horizontal pixels per inch of the output device (96 until the window
// layer reports the screen's).
void SetPenDeviceResolution(std::int32_t pixelsPerInch);
std::int32_t PenDeviceResolution();
