// Collections read back from a map file by a map's search: every part of
// every row is drawn where it was stored and in its own style, and no row
// carries the parts of the row decoded before it (the search decodes parts
// into objects it keeps from one row to the next).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/progrun.h"

namespace {

struct Bmp {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;  // 0xRRGGBB, rows top-down
    std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

std::uint32_t Le(const std::string& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// An uncompressed BMP of 8, 24 or 32 bits per pixel.
bool ReadBmp(const std::string& path, Bmp* out) {
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 54 || b.compare(0, 2, "BM") != 0 || Le(b, 30, 4) != 0) return false;
    const std::uint32_t offset = Le(b, 10, 4), header = Le(b, 14, 4);
    const int w = static_cast<int>(Le(b, 18, 4));
    const int rawH = static_cast<int>(static_cast<std::int32_t>(Le(b, 22, 4)));
    const int bpp = static_cast<int>(Le(b, 28, 2));
    const int h = rawH < 0 ? -rawH : rawH;
    if (w <= 0 || h <= 0 || (bpp != 8 && bpp != 24 && bpp != 32)) return false;
    const std::size_t stride = (static_cast<std::size_t>(w) * bpp / 8 + 3) / 4 * 4;
    if (offset + stride * h > b.size()) return false;
    out->w = w;
    out->h = h;
    out->px.assign(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const std::size_t row = offset + stride * static_cast<std::size_t>(rawH < 0 ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            std::size_t at = row + static_cast<std::size_t>(x) * bpp / 8;
            if (bpp == 8) at = 14 + header + 4 * static_cast<std::size_t>(static_cast<unsigned char>(b[at]));
            out->px[static_cast<std::size_t>(y) * w + x] = Le(b, at, 3);
        }
    }
    return true;
}

constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// Whether the colour is within two pixels of (x, y).
bool Near(const Bmp& p, int x, int y, std::uint32_t colour) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < p.w && py < p.h && p.At(px, py) == colour) return true;
        }
    return false;
}

TEST(CollectionScan, EveryPartOfEveryRowIsDrawnWhereItWasStoredInItsOwnStyle) {
    // Odd rows: a square and three red points; even rows: a line and one blue point.
    std::string text = std::string(kWorkspaceHeader) +
                       "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                       "Create Table Lots (Id Integer) File \"lots.tab\"\n"
                       "Create Map For Lots CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                       "Dim o As Object\n";
    const int kLots = 40;
    for (int i = 1; i <= kLots; ++i) {
        const std::string x = std::to_string(i * 20);
        auto at = [&](int dx, int y) {
            return "(" + std::to_string(i * 20 + dx) + ", " + std::to_string(y) + ")";
        };
        if (i % 2) {
            text +=
                "Set Style Symbol MakeSymbol(34, 16711680, 6)\n"
                "Create Collection Into Variable o Region 1 4 " +
                at(0, 100) + " " + at(10, 100) + " " + at(10, 110) + " " + at(0, 110) + " Multipoint 3 " +
                at(0, 500) + " " + at(5, 520) + " " + at(2, 540) + "\n";
        } else {
            text +=
                "Set Style Symbol MakeSymbol(34, 255, 6)\n"
                "Create Collection Into Variable o Pline 2 " +
                at(0, 800) + " " + at(8, 808) + " Multipoint 1 " + at(4, 300) + "\n";
        }
        text += "Insert Into Lots (Id, Obj) Values (" + std::to_string(i) + ", o)\n";
    }
    // One metre a pixel: a point (X, Y) lands on (X + 30, 950 - Y).
    text +=
        "Commit Table Lots\nClose Table Lots\nOpen Table \"lots.tab\"\nMap From Lots\n"
        "Set Map Center (420, 500) Zoom 900 Units \"m\"\n"
        "Save Window FrontWindow() As \"lots.bmp\" Type \"BMP\" Width 9 Height 9 Resolution 100\n";
    RunOptions o;
    PrepareRunFolders(&o);
    RunResult r = RunStatements(text, o, "lots.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    Bmp map;
    ASSERT_TRUE(ReadBmp(o.workDir + "/lots.bmp", &map));
    ASSERT_EQ(map.w, 900);
    ASSERT_EQ(map.h, 900);
    for (int i = 1; i <= kLots; ++i) {
        const int x = i * 20 + 30;
        if (i % 2) {
            EXPECT_TRUE(Near(map, x, 450, kRed)) << "row " << i;
            EXPECT_TRUE(Near(map, x + 5, 430, kRed)) << "row " << i;
            EXPECT_TRUE(Near(map, x + 2, 410, kRed)) << "row " << i;
            // No blue row's point drawn over a red row's, nor the other way round.
            EXPECT_FALSE(Near(map, x, 450, kBlue)) << "row " << i;
            EXPECT_FALSE(Near(map, x + 5, 430, kBlue)) << "row " << i;
            EXPECT_FALSE(Near(map, x + 4, 650, kRed)) << "row " << i;
        } else {
            EXPECT_TRUE(Near(map, x + 4, 650, kBlue)) << "row " << i;
        }
    }
    // Nothing but the stored points: no symbol between the two bands of points.
    int stray = 0;
    for (int y = 0; y < map.h; ++y)
        for (int x = 0; x < map.w; ++x)
            if ((map.At(x, y) == kBlue || map.At(x, y) == kRed) && !(y >= 400 && y <= 460) &&
                !(y >= 640 && y <= 660))
                ++stray;
    EXPECT_EQ(stray, 0);
}

}  // namespace
