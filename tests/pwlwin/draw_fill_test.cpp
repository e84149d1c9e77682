// A polygon's fill against the toolkit's own aliased odd-even fill of the
// same ring on a one-bit mask: the pixels the brush paints are the mask's,
// apart from those the outline covers, for rings of every size and shape,
// partly outside the window too.
#include <cmath>
#include <random>
#include <vector>

#include "platform/native/native_draw.h"
#include "tests/pwlwin/draw_support.h"

namespace {

constexpr PwlColor kFillScreen = 0x00FFFFFF;
constexpr PwlColor kFillPen = 0x00000000;
constexpr PwlColor kFillBrush = 0x0000FF00;

// The toolkit's fill of the ring over a width x height picture.
std::vector<uint8_t> ToolkitFill(const std::vector<PwlPoint>& ring, int width, int height) {
    std::vector<int32_t> xy;
    for (const PwlPoint& p : ring) {
        xy.push_back(p.h);
        xy.push_back(p.v);
    }
    std::vector<uint8_t> in(static_cast<size_t>(width) * height);
    EXPECT_EQ(
        pwl_native_toolkit_ring_fill(xy.data(), static_cast<int>(ring.size()), width, height, in.data()), 1);
    return in;
}

TEST(DrawFill, PolygonFillsPaintThePixelsOfTheToolkitsMask) {
    constexpr int kW = 160, kH = 120;
    DrawWin dw(kW, kH);
    int width = 0, height = 0;
    ASSERT_TRUE(dw.size(&width, &height));
    ASSERT_GE(width, kW);
    ASSERT_GE(height, kH);
    std::mt19937 rng(3);
    long filled = 0;
    for (int t = 0; t < 300; ++t) {
        // Stars and convex rings from a pixel to past the window's sides.
        const int n = 3 + static_cast<int>(rng() % 40);
        const int radius = 1 + static_cast<int>(rng() % (t % 3 == 0 ? 120 : 12));
        const int cx = static_cast<int>(rng() % (kW + 40)) - 20,
                  cy = static_cast<int>(rng() % (kH + 40)) - 20;
        std::vector<PwlPoint> ring;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            const double r = radius * (t % 2 ? 1.0 : 0.3 + (rng() % 100) / 100.0);
            ring.push_back(pwl_point_make(static_cast<int16_t>(cx + std::lround(r * std::cos(a))),
                                          static_cast<int16_t>(cy + std::lround(r * std::sin(a)))));
        }
        dw.fill(Native(kFillScreen));
        dw.pen(1, kPwlPatSolid, 0, kFillPen);
        dw.brush(kPwlPatSolid, kFillBrush);
        pwl_draw_polygon(dw.w, ring.data(), static_cast<int16_t>(ring.size()));
        const std::vector<uint8_t> in = ToolkitFill(ring, kW, kH);
        for (int v = 0; v < kH; ++v)
            for (int h = 0; h < kW; ++h) {
                const int64_t got = dw.px(h, v);
                if (got == Native(kFillPen)) continue;  // the outline covers the fill
                const bool brushed = got == Native(kFillBrush);
                filled += brushed;
                ASSERT_EQ(brushed, in[static_cast<size_t>(v) * kW + h] != 0)
                    << "ring " << t << " of " << n << " points about (" << cx << ", " << cy << "), radius "
                    << radius << ": pixel " << h << "," << v;
            }
    }
    EXPECT_GT(filled, 10000);
}

}  // namespace
