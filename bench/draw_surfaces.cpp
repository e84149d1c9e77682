// The same 20,000 primitives (plain and patterned polylines, filled polygons
// and ovals) drawn on two image surfaces of 512 x 512, first all on one and
// then all on the other, against each primitive drawn on both in turn, so
// that every call finds the other surface's drawing state last. Each side
// draws onto its own pair of surfaces; their pixels must agree, and
// the time ratio (in turn / one after the other) is reported, for the
// drawing and for the drawing layer's own calls into a counting device.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "draw/draw.h"
#include "draw/drawdev.h"
#include "draw/drawsurface.h"
#include "frame/startup.h"
#include "tests/support/drawwindow.h"

namespace {

constexpr int kSide = 512, kCount = 20000, kNodes = 24;

struct Shape {
    int kind;  // 0 polyline, 1 patterned polyline, 2 polygon, 3 oval
    std::uint32_t colour;
    std::vector<PwlPoint> points;
    PwlRect rect;
};

std::vector<Shape> MakeShapes() {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pos(-40, kSide + 40), step(-30, 30), colour(0, 0xFFFFFF);
    std::vector<Shape> shapes(kCount);
    for (int i = 0; i < kCount; ++i) {
        Shape& s = shapes[static_cast<std::size_t>(i)];
        s.kind = i % 4;
        s.colour = static_cast<std::uint32_t>(colour(rng));
        int h = pos(rng), v = pos(rng);
        for (int k = 0; k < kNodes; ++k) {
            s.points.push_back(PwlPoint{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h)});
            h += step(rng);
            v += step(rng);
        }
        if (s.kind == 2) s.points.push_back(s.points.front());
        s.rect = PwlRect{static_cast<std::int16_t>(v), static_cast<std::int16_t>(h),
                         static_cast<std::int16_t>(v + 20), static_cast<std::int16_t>(h + 30)};
    }
    return shapes;
}

void DrawShape(PwlWindow* w, const Shape& s) {
    const std::int32_t n = static_cast<std::int32_t>(s.points.size());
    switch (s.kind) {
        case 0:
            DrawSetPenValues(w, 2, 2, s.colour);
            DrawOpenPolyline(w, s.points.data(), n);
            break;
        case 1:
            DrawSetPenValues(w, 3, 5, s.colour);  // a dashed pattern
            DrawOpenPolyline(w, s.points.data(), n);
            break;
        case 2: {
            DrawSetPenValues(w, 1, 2, 0);
            DrawBrushRec b{2, s.colour, 0xFFFFFF, 0};
            DrawSetBrushRecord(w, &b);
            DrawPolygon(w, s.points.data(), n);
            break;
        }
        default: {
            DrawSetPenValues(w, 1, 2, 0);
            DrawBrushRec b{2, s.colour, 0xFFFFFF, 0};
            DrawSetBrushRecord(w, &b);
            DrawOval(w, &s.rect);
            break;
        }
    }
}

std::vector<std::uint32_t> Pixels(PwlWindow* s) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(kSide) * kSide);
    DrawImageSurfacePixels(s, px.data(), static_cast<std::int32_t>(px.size()));
    return px;
}

void BM_DrawTwoSurfaces(benchmark::State& state) {
    static bool started = false;
    if (!started) {
        char why[256];
        if (!RuntimeStart(why, sizeof why)) std::fprintf(stderr, "runtime: %s\n", why);
        started = true;
    }
    DrawTestWindow win(64, 64);  // the window layer running
    if (!win.ok) {
        state.SkipWithError("no window layer");
        return;
    }
    PenPatternsLoad();
    const std::vector<Shape> shapes = MakeShapes();
    double sequentialMs = 0, alternatingMs = 0, ownSequentialMs = 0, ownAlternatingMs = 0;
    // The drawing layer's own share: the same calls into a device that only
    // counts the points it is handed, on the surfaces' own pens and clips.
    static long handed = 0;
    DrawDevice counting = *DrawWindowLayerDevice();
    counting.polygon = [](PwlWindow*, const std::uint32_t*, std::int32_t n) { handed += n; };
    counting.polyline = [](PwlWindow*, const std::uint32_t*, std::int32_t n) { handed += n; };
    counting.lineTo = [](PwlWindow*, std::int16_t, std::int16_t) { ++handed; };
    counting.oval = [](PwlWindow*, const std::int16_t*) { ++handed; };
    int iterations = 0;
    bool same = true;
    long worst = 0;
    for (auto _ : state) {
        PwlWindow* s[4];
        for (PwlWindow*& x : s) x = DrawImageSurfaceCreate(kSide, kSide);
        if (!s[0] || !s[1] || !s[2] || !s[3]) {
            state.SkipWithError("no surfaces");
            return;
        }
        auto t0 = std::chrono::steady_clock::now();
        for (const Shape& x : shapes) DrawShape(s[0], x);
        for (const Shape& x : shapes) DrawShape(s[1], x);
        auto t1 = std::chrono::steady_clock::now();
        for (const Shape& x : shapes) {
            DrawShape(s[2], x);
            DrawShape(s[3], x);
        }
        auto t2 = std::chrono::steady_clock::now();
        DrawSetDevice(&counting);
        for (int k = 0; k < 10; ++k) {
            for (const Shape& x : shapes) DrawShape(s[0], x);
            for (const Shape& x : shapes) DrawShape(s[1], x);
        }
        auto t3 = std::chrono::steady_clock::now();
        for (int k = 0; k < 10; ++k)
            for (const Shape& x : shapes) {
                DrawShape(s[2], x);
                DrawShape(s[3], x);
            }
        auto t4 = std::chrono::steady_clock::now();
        DrawSetDevice(nullptr);
        ownSequentialMs += std::chrono::duration<double, std::milli>(t3 - t2).count() / 10;
        ownAlternatingMs += std::chrono::duration<double, std::milli>(t4 - t3).count() / 10;
        sequentialMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        alternatingMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        const std::vector<std::uint32_t> p0 = Pixels(s[0]), p1 = Pixels(s[1]), p2 = Pixels(s[2]),
                                         p3 = Pixels(s[3]);
        auto differ = [](const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
            long n = 0;
            for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
            return n;
        };
        // Anti-aliased one-pixel lines may step a handful of edge pixels
        // apart between any two runs, on one surface as on two: at most one
        // pixel in 5,000 may differ.
        const long allowed = static_cast<long>(p0.size() / 5000);
        worst = std::max({worst, differ(p0, p2), differ(p1, p3), differ(p0, p1)});
        same = same && worst <= allowed;
        for (PwlWindow* x : s) DrawImageSurfaceDestroy(x);
        ++iterations;
    }
    if (!same) state.SkipWithError("the two sides' pixels differ");
    state.counters["one_after_other_ms"] = sequentialMs / iterations;
    state.counters["in_turn_ms"] = alternatingMs / iterations;
    state.counters["ratio"] = alternatingMs / sequentialMs;
    state.counters["own_ratio"] = ownAlternatingMs / ownSequentialMs;
    std::printf(
        "draw_surfaces: %d primitives on each of two surfaces: one after the other %.1f ms, in turn %.1f ms, "
        "ratio %.3f; the drawing layer's own calls %.1f ms vs %.1f ms, ratio %.3f; pixels %s (at most %ld "
        "of %d differ)\n",
        kCount, sequentialMs / iterations, alternatingMs / iterations, alternatingMs / sequentialMs,
        ownSequentialMs / iterations, ownAlternatingMs / iterations, ownAlternatingMs / ownSequentialMs,
        same ? "agree" : "DIFFER", worst, kSide * kSide);
}
BENCHMARK(BM_DrawTwoSurfaces)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
