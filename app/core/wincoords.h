#pragma once
// Points and rectangles in 16-bit window coordinates: the one definition that
// the window layer and the program's drawing share.
#include <cstdint>

// Vertical first: in memory it is one 32-bit word with v in the low half.
struct PwlPoint {
    std::int16_t v, h;
};

// Right and bottom lie just outside: a point belongs when left <= h < right
// and top <= v < bottom.
struct PwlRect {
    std::int16_t top, left, bottom, right;
};
