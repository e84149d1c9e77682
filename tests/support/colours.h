#pragma once
// Colours the drawing tests paint and look for, as red x 65536 + green x 256 + blue.
#include <cstdint>

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kGrey = 0x808080;
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;
// A green that dithered or blended output cannot be mistaken for.
constexpr std::uint32_t kMidGreen = 0x00C000;
// The face of buttons and dialogs.
constexpr std::uint32_t kButtonFace = 0xC0C0C0;
