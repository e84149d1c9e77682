#pragma once
// The program's table of system colours, and the checks of button image strips.
#include <cstdint>

#include "core/types.h"

constexpr int kSysColourCount = 24;
// Refills the table from the platform's colours (the window layer's window colour).
void SysColoursLoad();
// Entry 0..23, else 0.
std::uint32_t SysColourGet(int index);
// -3 entry 0, -2 entry 5, -1 entry 18 (the window colour); other values are colours.
std::uint32_t SysColourResolve(std::int32_t colour);
void SysColourSet(int index, std::uint32_t colour);

// Checks a small (16 high, cells 18 wide) and a large (24 high, cells 26
// wide) strip of button images; reports 1272/1274 naming the resource id, or
// 1273/1275 naming the file, for the first strip that is wrong. The number of
// cells, or 0.
std::int32_t ButtonStripsCheck(int fromFiles, const char* firstName, int smallWidth, int smallHeight,
                               const char* secondName, int largeWidth, int largeHeight);
