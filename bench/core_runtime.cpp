// Costs of the core runtime's hot paths: handle allocation against plain
// malloc, and queueing and collecting error reports.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "frame/startup.h"
#include "res/msgids.h"

namespace {

// Starts the runtime from a global constructor, before main runs the benchmarks, so its start-up
// cost stays out of the timings. The allocation and error loops clean up within each iteration, so
// nothing piles up as the count grows.
struct Runtime {
    Runtime() {
        char why[256];
        RuntimeStart(why, sizeof why);
    }
};
Runtime gRuntime;

void BM_AllocHandle(benchmark::State& state) {
    for (auto _ : state) {
        MemHandle h = nullptr;
        void* p = nullptr;
        AllocHandle(static_cast<std::uint32_t>(state.range(0)), &h, &p);
        benchmark::DoNotOptimize(p);
        FreeHandle(&h);
    }
}
BENCHMARK(BM_AllocHandle)->Arg(16)->Arg(4096);

void BM_Malloc(benchmark::State& state) {
    for (auto _ : state) {
        // calloc also zeroes the block, so the 4096-byte case includes clearing it.
        void* p = std::calloc(1, static_cast<std::size_t>(state.range(0)));
        // Without this the compiler may drop the unused calloc and free pair.
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_Malloc)->Arg(16)->Arg(4096);

void BM_ReportAndCollect(benchmark::State& state) {
    char buffer[2048];
    for (auto _ : state) {
        // i & 1 alternates 632 and 633, five reports each, so neighbours differ.
        for (int i = 0; i < 10; ++i) ReportError(4, 632 + (i & 1), "argument text");
        ErrCollectText(1, buffer, sizeof buffer);
        ErrClear();
    }
}
BENCHMARK(BM_ReportAndCollect);

void BM_LoadResString(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(LoadResString(kMsgOutOfMemory));
}
BENCHMARK(BM_LoadResString);

}  // namespace
