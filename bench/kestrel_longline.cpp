// Reads the tokens of a statement file whose million characters stand on one
// line against the same tokens spread over short lines. Counters: long_ns and
// short_ns per pass, and ratio = long / short (near 1 when an overlong line
// costs no more than the same text in lines of normal length).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "kestrel/lexer.h"

namespace {
constexpr int kTokens = 150000;

std::string WriteTemp(const std::string& text) {
    char tmpl[] = "/tmp/orvane-bench-XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
    return tmpl;
}

struct Setup {
    std::string longPath, shortPath;
    Setup() {
        ErrQueueInit();
        FileCacheInit();
        std::string one, many;
        for (int i = 1; i <= kTokens; ++i) {
            std::string t = std::to_string(i);
            one += t + " ";
            many += t + (i % 12 ? " " : "\n");
        }
        longPath = WriteTemp(one + "\n");
        shortPath = WriteTemp(many + "\n");
    }
    ~Setup() {
        unlink(longPath.c_str());
        unlink(shortPath.c_str());
    }
};

Setup& Shared() {
    static Setup s;
    return s;
}

// Reads every token of the file; the sum of the numbers read checks the pass.
double Pass(const std::string& path, double* sum) {
    FileHandle h = FileNewHandleAny(path.c_str(), 15);
    if (h <= 0 || FileOpenStream(h, kFileAccessRead, nullptr) <= 0) std::abort();
    LexerState saved = gLexer;
    LexFileState state{};
    auto t0 = std::chrono::steady_clock::now();
    LexBeginFile(&state, h, 0);
    *sum = 0;
    for (AdvanceToken(); HaveToken(); AdvanceToken()) *sum += CurrentToken()->num;
    auto t1 = std::chrono::steady_clock::now();
    LexEndFile(&state);
    gLexer = saved;
    FileRelease(h);
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

void BM_OverlongLine(benchmark::State& state) {
    double longNs = 0, shortNs = 0;
    int passes = 0;
    for (auto _ : state) {
        double a = 0, b = 0;
        longNs += Pass(Shared().longPath, &a);
        shortNs += Pass(Shared().shortPath, &b);
        if (a != b || a != static_cast<double>(kTokens) * (kTokens + 1) / 2) {
            state.SkipWithError("the two files gave different tokens");
            return;
        }
        ++passes;
    }
    state.counters["long_ns"] = longNs / passes;
    state.counters["short_ns"] = shortNs / passes;
    state.counters["ratio"] = longNs / shortNs;
}
BENCHMARK(BM_OverlongLine)->Unit(benchmark::kMillisecond);
}  // namespace
