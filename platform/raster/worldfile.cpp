// World files beside pictures.
#include "platform/raster/worldfile.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

bool WorldSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

// Writes c only after all six numbers have passed, so a caller's array keeps its old contents on
// failure. The text need not end in a null byte, since size alone bounds the reading.
int WorldFileParse(const char* text, std::size_t size, double c[6]) {
    if (!text) return 0;
    const char* p = text;
    const char* end = text + size;
    double v[6];
    for (int i = 0; i < 6; ++i) {
        while (p < end && WorldSpace(*p)) ++p;
        if (p >= end) return 0;
        // A leading "+" is written by some programs; from_chars takes none.
        if (*p == '+') ++p;
        auto r = std::from_chars(p, end, v[i]);
        // from_chars also reads words such as "inf" and "nan", so success alone does not prove a
        // usable number.
        if (r.ec != std::errc() || !std::isfinite(v[i])) return 0;
        p = r.ptr;
        // A number must end at white space or at the end of the text. "1,5" stops at the comma and
        // is refused instead of being read as 1.
        if (p < end && !WorldSpace(*p)) return 0;
    }
    // A picture folded onto a line (or a point) has no registration.
    const double det = v[0] * v[3] - v[2] * v[1];
    // With 1, 2, 2, 4 the determinant is 1*4 - 2*2 = 0, which is refused; 0.5, 0, 0, -0.5 gives
    // -0.25 and passes. Finite factors can still overflow, hence the second test.
    if (!(std::fabs(det) > 0) || !std::isfinite(det)) return 0;
    for (int i = 0; i < 6; ++i) c[i] = v[i];
    return 1;
}

std::vector<std::string> WorldFileCandidates(const std::string& path) {
    std::vector<std::string> out;
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder, so "maps.v1/tile" gives "maps.v1/tile.wld".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        out.push_back(path + ".wld");
        out.push_back(path + ".WLD");
        return out;
    }
    const std::string stem = path.substr(0, dot);
    std::string ext = path.substr(dot + 1);
    std::string lower, upper;
    for (char ch : ext) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    if (lower.size() >= 2) {
        out.push_back(stem + "." + lower.front() + lower.back() + "w");
        out.push_back(stem + "." + upper.front() + upper.back() + "W");
    }
    if (!lower.empty()) {
        out.push_back(stem + "." + lower + "w");
        out.push_back(stem + "." + upper + "W");
    }
    out.push_back(stem + ".wld");
    out.push_back(stem + ".WLD");
    return out;
}

int WorldFileRead(const std::string& path, double c[6]) {
    for (const std::string& name : WorldFileCandidates(path)) {
        std::FILE* f = std::fopen(name.c_str(), "rb");
        if (!f) continue;
        // Six numbers fit in far less; a longer file is read only this far.
        char text[4096];
        std::size_t n = std::fread(text, 1, sizeof text, f);
        std::fclose(f);
        // A file that opens but does not parse is passed over, and the next candidate gets its
        // turn.
        if (WorldFileParse(text, n, c)) return 1;
    }
    return 0;
}

void WorldFileControlPoints(const double c[6], int width, int height, OvControlPoint out[4]) {
    const double corners[4][2] = {{0, 0},
                                  {static_cast<double>(width), 0},
                                  {0, static_cast<double>(height)},
                                  {static_cast<double>(width), static_cast<double>(height)}};
    for (int i = 0; i < 4; ++i) {
        // The numbers place pixel centres; a corner lies half a pixel off.
        const double col = corners[i][0] - 0.5, row = corners[i][1] - 0.5;
        out[i].imageX = corners[i][0];
        out[i].imageY = corners[i][1];
        out[i].worldX = c[0] * col + c[2] * row + c[4];
        out[i].worldY = c[1] * col + c[3] * row + c[5];
    }
}
