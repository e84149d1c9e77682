// Built-in functions: LIKE patterns, including the cases that would take
// exponential time with naive backtracking, and picture formatting.
#include <benchmark/benchmark.h>

#include <string>

#include "kestrel_lib/like.h"
#include "kestrel_lib/numformat.h"

// Times LikeMatch on a text that cannot match and on a short mixed pattern, then
// FormatPictureNumber on a growing number. The first benchmark repeats one letter from 64 to 16384
// times and ends its pattern in a letter the text lacks, so the growth of the time can be fitted
// to a complexity.
static void BM_LikeManyWildcardsNoMatch(benchmark::State& state) {
    std::string text(static_cast<std::size_t>(state.range(0)), 'a');
    for (auto _ : state) {
        bool matched = false;
        LikeMatch(text.c_str(), "%a%a%a%a%a%a%a%a%a%a%b", "", &matched);
        benchmark::DoNotOptimize(matched);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LikeManyWildcardsNoMatch)->Range(64, 1 << 14)->Complexity();

static void BM_LikePlainPrefix(benchmark::State& state) {
    std::string text = "Orvane maps the world " + std::string(200, 'x');
    for (auto _ : state) {
        bool matched = false;
        LikeMatch(text.c_str(), "Orvane%world%", "", &matched);
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(BM_LikePlainPrefix);

static void BM_FormatPicture(benchmark::State& state) {
    char out[kFormatResultMax + 1];
    double x = 1234567.891;
    for (auto _ : state) {
        FormatPictureNumber(x, "#,##0.00;(#,##0.00);zero", out, sizeof out);
        benchmark::DoNotOptimize(out);
        // A different number in each round keeps the formatting from being worked out once and
        // reused.
        x += 1.0;
    }
}
BENCHMARK(BM_FormatPicture);
