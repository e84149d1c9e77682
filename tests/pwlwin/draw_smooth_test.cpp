// Smooth shapes drawn one after another on a bitmap share one painter: what
// other drawing, a read of the bits or a bitmap's deletion does in between
// must see and keep every shape as if each had been drawn on its own, and a
// ring's repeated points change nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/native/native_draw.h"

namespace {

constexpr int kSide = 64;

struct SmoothBitmap {
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    PwlNobj bmp = d->create_bitmap(kSide, kSide, 32, nullptr, 0);
    PwlNdc dc = d->memory_dc(nullptr);
    PwlNobj pen = d->create_pen(PWLN_PS_SOLID, 1, 0x000000);
    PwlNobj brush = d->create_brush(PWLN_BS_SOLID, 0, 0x66CCFF, nullptr);
    PwlNobj oldBmp = nullptr, oldPen = nullptr, oldBrush = nullptr;
    SmoothBitmap() {
        oldBmp = d->select(dc, bmp);
        oldPen = d->select(dc, pen);
        oldBrush = d->select(dc, brush);
        d->set_smooth(dc, 1);
    }
    ~SmoothBitmap() {
        d->select(dc, oldPen);
        d->select(dc, oldBrush);
        d->select(dc, oldBmp);
        d->delete_dc(dc);
        d->delete_object(bmp);
        d->delete_object(pen);
        d->delete_object(brush);
    }
    std::vector<std::uint32_t> Bits() const {
        std::vector<std::uint32_t> px(kSide * kSide);
        EXPECT_GT(d->bitmap_bits(bmp, px.data(), static_cast<int>(px.size() * 4)), 0);
        return px;
    }
};

// Small stars, each over the last one's outline, with a pixel set and a
// rectangle filled by the exact coverage between them.
std::vector<std::function<void(SmoothBitmap&)>> Steps() {
    std::vector<std::function<void(SmoothBitmap&)>> steps;
    for (int k = 0; k < 6; ++k) {
        steps.push_back([k](SmoothBitmap& b) {
            const int cx = 10 + 8 * k, cy = 12 + 7 * (k % 3);
            std::vector<std::int32_t> xy;
            for (int i = 0; i < 10; ++i) {
                const int r = i % 2 ? 3 : 7;
                static const int kDx[10] = {0, 3, 4, 3, 1, 0, -1, -3, -4, -3};
                static const int kDy[10] = {-4, -3, 0, 3, 4, 4, 4, 3, 0, -3};
                xy.push_back(cx + kDx[i] * r / 4);
                xy.push_back(cy + kDy[i] * r / 4);
            }
            EXPECT_EQ(1, b.d->polygon(b.dc, xy.data(), static_cast<int>(xy.size() / 2)));
        });
        if (k == 2) steps.push_back([](SmoothBitmap& b) { b.d->set_pixel(b.dc, 27, 14, 0x0000FF); });
        if (k == 3) steps.push_back([](SmoothBitmap& b) { b.d->fill_rect(b.dc, 30, 30, 40, 40, b.brush); });
    }
    return steps;
}

TEST(DrawSmooth, ShapesSharingAPainterDrawAsEachAlone) {
    SmoothBitmap shared, alone;
    shared.d->fill_rect(shared.dc, 0, 0, kSide, kSide, shared.d->stock(PWLN_STOCK_WHITE_BRUSH));
    alone.d->fill_rect(alone.dc, 0, 0, kSide, kSide, alone.d->stock(PWLN_STOCK_WHITE_BRUSH));
    for (const auto& step : Steps()) step(shared);
    for (const auto& step : Steps()) {
        step(alone);
        alone.Bits();  // every shape read back before the next
    }
    const std::vector<std::uint32_t> a = shared.Bits(), b = alone.Bits();
    EXPECT_TRUE(a == b);
    // The stars were drawn, smoothly: the fill, the outline and blends between them.
    int fill = 0, blends = 0;
    for (std::uint32_t p : a) {
        p &= 0xFFFFFF;
        if (p == 0xFFCC66 || p == 0x66CCFF) ++fill;
        if (p != 0xFFFFFF && p != 0x000000 && p != 0xFFCC66 && p != 0x66CCFF && p != 0xFF0000 &&
            p != 0x0000FF)
            ++blends;
    }
    EXPECT_GT(fill, 20);
    EXPECT_GT(blends, 20);
}

TEST(DrawSmooth, RepeatedPointsOfARingChangeNothing) {
    SmoothBitmap once, repeated;
    const std::vector<std::int32_t> ring = {5, 5, 40, 8, 50, 40, 20, 55, 8, 30};
    std::vector<std::int32_t> doubled;
    for (std::size_t i = 0; i < ring.size(); i += 2)
        for (int k = 0; k < 3; ++k) doubled.insert(doubled.end(), {ring[i], ring[i + 1]});
    doubled.insert(doubled.end(), {ring[0], ring[1]});
    for (SmoothBitmap* b : {&once, &repeated})
        b->d->fill_rect(b->dc, 0, 0, kSide, kSide, b->d->stock(PWLN_STOCK_WHITE_BRUSH));
    once.d->polygon(once.dc, ring.data(), static_cast<int>(ring.size() / 2));
    repeated.d->polygon(repeated.dc, doubled.data(), static_cast<int>(doubled.size() / 2));
    EXPECT_TRUE(once.Bits() == repeated.Bits());
    // A ring all of whose points fall on two pixels still draws them.
    const std::int32_t flat[] = {60, 60, 60, 60, 61, 60, 61, 60};
    once.d->polygon(once.dc, flat, 4);
    EXPECT_NE(0xFFFFFFu, once.Bits()[60 * kSide + 60] & 0xFFFFFF);
}

TEST(DrawSmooth, ABitmapFreedAfterASmoothShapeLeavesTheNextDrawingWhole) {
    for (int round = 0; round < 3; ++round) {
        SmoothBitmap b;
        b.d->fill_rect(b.dc, 0, 0, kSide, kSide, b.d->stock(PWLN_STOCK_WHITE_BRUSH));
        const std::int32_t tri[] = {4, 4, 60, 10, 20, 60};
        EXPECT_EQ(1, b.d->polygon(b.dc, tri, 3));
        // The bitmap goes while the shared painter may still be open on it.
    }
    SmoothBitmap last;
    last.d->fill_rect(last.dc, 0, 0, kSide, kSide, last.d->stock(PWLN_STOCK_WHITE_BRUSH));
    const std::int32_t tri[] = {4, 4, 60, 10, 20, 60};
    EXPECT_EQ(1, last.d->polygon(last.dc, tri, 3));
    EXPECT_EQ(0xFFCC66u, last.Bits()[20 * kSide + 20] & 0xFFFFFF);
}

}  // namespace
