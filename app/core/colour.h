#pragma once
// Colour conversions between RGB (0xRRGGBB) and hue, saturation and value.
#include <cstdint>

void ColorToHsv(std::uint32_t colour, double* hue, double* saturation, double* value);
std::uint32_t ColorRampHsv(double hue, double saturation, double value, std::uint32_t* colour);
