#pragma once
// Picture formatting of numbers ("Format$"): up to three sections (positive;
// negative; zero) of digit places '0' and '#', '.', ',', '%', exponents
// E+/E- and literal text.
#include <cstddef>

#include "core/types.h"

constexpr std::size_t kFormatResultMax = 128;

// Formats x by the picture into out (at most size - 1 characters, and never
// more than kFormatResultMax). 0 for an invalid picture; nothing is reported.
Flag16 FormatPictureNumber(double x, const char* picture, char* out, std::size_t size);
