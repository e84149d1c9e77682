#pragma once
// Colours the drawing tests paint and look for, as red x 65536 + green x 256 + blue.
#include <cstdint>

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kGrey = 0x808080;
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;
// A green that dithered or blended output cannot be mistaken for.
constexpr std::uint32_t kMidGreen = 0x00C000;
// The face of buttons and dialogs.
constexpr std::uint32_t kButtonFace = 0xC0C0C0;

// Whether two colours (0x..RRGGBB, the top byte ignored) lie within
// `tolerance` of each other in every channel: smoothed edges and glyphs
// blend into what lies under them, so a drawing's ink is looked for near its
// colour.
constexpr bool ColourNear(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}
