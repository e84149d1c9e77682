#pragma once
// Small pictures for tests: a 24-bit BMP file built in memory.
#include <cstdint>
#include <vector>

// A 24-bit bottom-up BMP of w x h pixels from a colour function.
inline std::vector<unsigned char> Bmp(int w, int h, uint32_t (*colour)(int x, int y)) {
    int stride = (w * 3 + 3) & ~3;
    int size = 54 + stride * h;
    std::vector<unsigned char> b(static_cast<size_t>(size), 0);
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[static_cast<size_t>(at + i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    b[26] = 1;
    b[28] = 24;
    put32(34, static_cast<uint32_t>(stride * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = colour(x, y);
            size_t at = 54 + static_cast<size_t>((h - 1 - y) * stride + x * 3);
            b[at] = static_cast<unsigned char>(c);
            b[at + 1] = static_cast<unsigned char>(c >> 8);
            b[at + 2] = static_cast<unsigned char>(c >> 16);
        }
    return b;
}
