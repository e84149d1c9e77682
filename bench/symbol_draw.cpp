// 5,000 font symbols drawn at scattered points of a 1024 x 768 window, with
// the symbol drawing's font caches (selection, metrics, realisation) against
// the same symbols with the caches forgotten before each one. Both images
// must be the same; the time ratio is reported. Vector symbols from the
// shipped symbol file are timed beside them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "draw/text.h"
#include "frame/startup.h"
#include "mapwin/symbol.h"
#include "mapwin/symbolfile.h"
#include "tests/support/drawwindow.h"

namespace {

// Builds one fixed list of points and letter symbols, then in each pass draws it with the caches
// kept, draws it again with the caches dropped before each symbol, and last draws vector symbols
// at the same points. The window is filled before both font runs and its pixels are read back
// after each, so the two images can be compared. The clock readings bracket only the drawing
// loops, which keeps filling, reading back and comparing out of the reported times.
constexpr int kWidth = 1024, kHeight = 768, kCount = 5000;

// Reads the window row by row from the top, so two results are equal only if each pixel matches
// its counterpart.
std::vector<std::int64_t> Image(const DrawTestWindow& win) {
    std::vector<std::int64_t> px;
    px.reserve(static_cast<std::size_t>(kWidth) * kHeight);
    for (int v = 0; v < kHeight; ++v)
        for (int h = 0; h < kWidth; ++h) px.push_back(win.px(h, v));
    return px;
}

void BM_FontSymbols(benchmark::State& state) {
    static bool started = false;
    if (!started) {
        char why[256];
        if (!RuntimeStart(why, sizeof why)) std::fprintf(stderr, "runtime: %s\n", why);
        started = true;
    }
    DrawTestWindow win(kWidth, kHeight);
    if (!win.ok) {
        state.SkipWithError("no window");
        return;
    }
    FontListInit();
    std::mt19937 rng(5);
    // Both ends of a range are included: 0 to 1023 across, 0 to 767 down, and 65 to 90 for the
    // letters A to Z.
    std::uniform_int_distribution<int> x(0, kWidth - 1), y(0, kHeight - 1), c(65, 90);
    std::vector<PwlPoint> points;
    std::vector<SymbolStyle> symbols;
    for (int i = 0; i < kCount; ++i) {
        // The vertical coordinate comes first in the point.
        points.push_back(PwlPoint{static_cast<std::int16_t>(y(rng)), static_cast<std::int16_t>(x(rng))});
        SymbolStyle s{};
        s.kind = kSymbolFont;
        s.shape = static_cast<std::int16_t>(c(rng));
        s.colour = 0x2040C0;
        s.size = 12;
        FontNameCopy("DejaVu Sans", s.fontName);
        symbols.push_back(s);
    }
    SymbolStyle vec{};
    vec.kind = kSymbolVector;
    vec.colour = 0xC02020;
    vec.size = 10;
    double cachedMs = 0, resetMs = 0, vectorMs = 0;
    int iterations = 0;
    bool same = true;
    for (auto _ : state) {
        win.fill(0xFFFFFF);
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kCount; ++i) DrawSymbol(win.w, points[i], &symbols[i]);
        auto t1 = std::chrono::steady_clock::now();
        std::vector<std::int64_t> cached = Image(win);
        win.fill(0xFFFFFF);
        auto t2 = std::chrono::steady_clock::now();
        for (int i = 0; i < kCount; ++i) {
            // The resets lie inside the timed stretch, so the uncached time includes their own
            // cost.
            SymbolCachesReset(win.w);
            FontWindowGone(win.w);
            DrawSymbol(win.w, points[i], &symbols[i]);
        }
        auto t3 = std::chrono::steady_clock::now();
        // Must come before the vector symbols, which are drawn over this image without a new fill.
        // After one mismatch the flag stays false for the remaining passes.
        same = same && cached == Image(win);
        auto t4 = std::chrono::steady_clock::now();
        for (int i = 0; i < kCount; ++i) {
            vec.shape = static_cast<std::int16_t>(32 + i % StyleFileFlag());
            DrawSymbol(win.w, points[i], &vec);
        }
        auto t5 = std::chrono::steady_clock::now();
        cachedMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        resetMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
        vectorMs += std::chrono::duration<double, std::milli>(t5 - t4).count();
        ++iterations;
    }
    if (!same) state.SkipWithError("the cached and uncached images differ");
    state.counters["cached_ms"] = cachedMs / iterations;
    state.counters["uncached_ms"] = resetMs / iterations;
    // Totals serve as well as means here, since both sides have the same number of iterations.
    state.counters["ratio_uncached_to_cached"] = resetMs / cachedMs;
    state.counters["vector_ms"] = vectorMs / iterations;
}
BENCHMARK(BM_FontSymbols)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
