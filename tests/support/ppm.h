#pragma once
// Binary PPM images (P6, 8 bits a channel), as pdftoppm writes them, for the
// tests that look at printed pages.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

// The box of the strong blue (red and green under 80, blue over 170) on the
// first page of a PDF drawn by pdftoppm at 50 dots an inch into `base`.ppm.
// False when the page cannot be drawn or read; an empty box (w 0) when the
// page holds no such blue. `pageWidth`, when given, gets the page's width.
struct PpmBox {
    int x = 0, y = 0, w = 0, h = 0;
};
inline bool PdfFirstPageBlue(const std::string& pdf, const std::string& base, PpmBox* box,
                             int* pageWidth = nullptr) {
    *box = PpmBox{};
    if (std::system(
            ("pdftoppm -r 50 -f 1 -l 1 -singlefile '" + pdf + "' '" + base + "' >/dev/null 2>&1").c_str()) !=
        0)
        return false;
    Ppm page;
    if (!ReadPpm(base + ".ppm", &page)) return false;
    if (pageWidth) *pageWidth = page.width;
    int left = page.width, top = page.height, right = -1, bottom = -1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const std::uint32_t p = page.at(x, y);
            if ((p >> 16 & 0xFF) < 80 && (p >> 8 & 0xFF) < 80 && (p & 0xFF) > 170) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    if (right >= 0) *box = PpmBox{left, top, right - left + 1, bottom - top + 1};
    return true;
}

// Statements making table Sq (its file `tabFile`) of one blue 100 m square
// from (400, 400) to (500, 500) in a 1000 m non-earth map: the blue that
// PdfFirstPageBlue finds on a printed page.
inline std::string BlueSquareTable(const std::string& tabFile) {
    return "Create Table Sq (N Integer) File \"" + tabFile +
           "\"\n"
           "Create Map For Sq CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Dim shape As Object\n"
           "Create Region Into Variable shape 1 4 (400, 400) (500, 400) (500, 500) (400, 500) "
           "Pen (1, 2, 255) Brush (2, 255, 255)\n"
           "Insert Into Sq (N, Obj) Values (1, shape)\n"
           "Commit Table Sq\n";
}
