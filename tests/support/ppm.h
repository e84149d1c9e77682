#pragma once
// Binary PPM images (P6, 8 bits a channel), as pdftoppm writes them, for the
// tests that look at printed pages.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct Ppm {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    std::uint32_t at(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
    }
};

inline bool ReadPpm(const std::string& path, Ppm* out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> out->width >> out->height >> maxval;
    if (magic != "P6" || maxval != 255) return false;
    in.get();
    out->rgb.resize(static_cast<std::size_t>(out->width) * out->height * 3);
    in.read(reinterpret_cast<char*>(out->rgb.data()), static_cast<std::streamsize>(out->rgb.size()));
    return static_cast<bool>(in);
}
