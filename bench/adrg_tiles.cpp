// An ASRP product of 32 x 32 run-length coded tiles of 128 pixels drawn
// through the adrghandler plug-in's ordinal entries: its last 512 x 512
// pixels from a freshly opened product without a tile index (the offsets of
// every tile before them found by scanning their codes) against the same
// product with its index. Both draws must give the same lines; the times and
// the ratio are printed. Last, the open of a general information file whose
// grid of 999 x 999 tiles its image file of four tiles cannot hold, refused
// at once, is timed against the open of the four-tile product itself.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "handlers/include/rasterhandler.h"
#include "tests/adrg/adrg_products.h"

// The two file helpers the products' writer takes from the tests' support.
bool WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out << text) && static_cast<bool>(out.flush());
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

const std::string kFolder = "/tmp/orvane_bench_adrg";

int Code(int x, int y) {
    // Runs of a few lengths and values, a pattern each tile.
    return 1 + ((x / 9 + y / 5 + (x / 128) * 3) % 200);
}

struct Adrg {
    RH_OpenFn open;
    RH_StartDrawFn start;
    RH_GetLineFn line;
    RH_EndDrawFn end;
    RH_CloseFn close;
};

const Adrg& Plugin() {
    static Adrg a{};
    if (a.open) return a;
    void* module = dlopen(ORV_BENCH_LIB_DIR "/ADRGHANDLER.rhl", RTLD_NOW | RTLD_LOCAL);
    const auto* t =
        module ? static_cast<const RasterHandlerOrdinalTable*>(dlsym(module, RH_NAME_ORDINALS)) : nullptr;
    if (!t) {
        std::fprintf(stderr, "adrg_tiles: %s\n", dlerror());
        std::exit(1);
    }
    a.open = reinterpret_cast<RH_OpenFn>(t->entries[kRhOrdinalOpen - t->base]);
    a.start = reinterpret_cast<RH_StartDrawFn>(t->entries[kRhOrdinalStartDraw - t->base]);
    a.line = reinterpret_cast<RH_GetLineFn>(t->entries[kRhOrdinalGetLine - t->base]);
    a.end = reinterpret_cast<RH_EndDrawFn>(t->entries[kRhOrdinalEndDraw - t->base]);
    a.close = reinterpret_cast<RH_CloseFn>(t->entries[kRhOrdinalClose - t->base]);
    return a;
}

// The product in a folder of its own, written once.
std::string Product(const std::string& name, bool index, int tiles) {
    const std::string folder = kFolder + "_" + name;
    const std::string gen = folder + "/TESTPR01.GEN";
    struct stat st {};
    if (::stat(gen.c_str(), &st) == 0) return gen;
    ::mkdir(folder.c_str(), 0700);
    adrgtest::Product p;
    p.tileRows = p.tileColumns = tiles;
    p.tileIndex = index;
    p.code = Code;
    if (!adrgtest::WriteProduct(folder, p)) {
        std::fprintf(stderr, "adrg_tiles: %s could not be written\n", folder.c_str());
        std::exit(1);
    }
    return gen;
}

// Opens the product and draws the source rectangle; the lines kept.
double Draw(const std::string& gen, const RasterHandlerRect& src, std::vector<std::uint8_t>* lines) {
    const Adrg& a = Plugin();
    const auto t0 = std::chrono::steady_clock::now();
    RasterHandlerRecord r{};
    if (!a.open(&r, gen.c_str(), 0)) {
        std::fprintf(stderr, "adrg_tiles: %s does not open\n", gen.c_str());
        std::exit(1);
    }
    std::int32_t width = 0;
    a.start(&r, &src, &src, 1.0, &width);
    lines->clear();
    for (int y = src.top; y < src.bottom; ++y) {
        void* line = nullptr;
        std::int16_t flag = 0;
        a.line(&r, y, &line, &flag);
        const auto* p = static_cast<const std::uint8_t*>(line);
        lines->insert(lines->end(), p, p + width);
    }
    a.end(&r);
    a.close(&r);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_AsrpScannedAgainstIndexed(benchmark::State& state) {
    const std::string scanned = Product("scanned", false, 32), indexed = Product("indexed", true, 32);
    const RasterHandlerRect src{4096 - 512, 4096 - 512, 4096, 4096};
    double scanMs = 0, indexMs = 0;
    bool agree = true;
    int iterations = 0;
    std::vector<std::uint8_t> a, b;
    for (auto _ : state) {
        scanMs += Draw(scanned, src, &a);
        indexMs += Draw(indexed, src, &b);
        agree = agree && a == b;
        ++iterations;
    }
    if (!agree) state.SkipWithError("the two products' lines differ");
    state.counters["scanned_ms"] = scanMs / iterations;
    state.counters["indexed_ms"] = indexMs / iterations;
    state.counters["ratio"] = scanMs / indexMs;
    std::printf(
        "adrg_tiles last 512 x 512 of 4096 x 4096: scanned %.2f ms, indexed %.2f ms, ratio %.2f, lines %s\n",
        scanMs / iterations, indexMs / iterations, scanMs / indexMs, agree ? "agree" : "DIFFER");
}

void BM_AGridTheImageCannotHoldIsRefusedAtOnce(benchmark::State& state) {
    const std::string small = Product("four", false, 2);
    const std::string big = kFolder + "_grid/TESTPR01.GEN";
    {
        // The four-tile product's files, its grid said to be 999 x 999 tiles.
        ::mkdir((kFolder + "_grid").c_str(), 0700);
        adrgtest::Product p;
        p.tileIndex = false;
        p.code = Code;
        adrgtest::WriteProduct(kFolder + "_grid", p);
        std::string gen = ReadTextFile(big);
        gen.replace(gen.find("000002000002000128000128"), 24, "000999000999000128000128");
        WriteTextFile(big, gen);
    }
    const Adrg& a = Plugin();
    double refusedMs = 0, openMs = 0;
    int iterations = 0;
    bool right = true;
    for (auto _ : state) {
        RasterHandlerRecord r{}, s{};
        auto t0 = std::chrono::steady_clock::now();
        right = right && a.open(&r, big.c_str(), 0) == 0;
        auto t1 = std::chrono::steady_clock::now();
        right = right && a.open(&s, small.c_str(), 0) == 1;
        auto t2 = std::chrono::steady_clock::now();
        a.close(&s);
        refusedMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        openMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        ++iterations;
    }
    if (!right) state.SkipWithError("the grid was not refused, or the product did not open");
    state.counters["refused_ms"] = refusedMs / iterations;
    state.counters["open_ms"] = openMs / iterations;
    state.counters["ratio"] = refusedMs / openMs;
    std::printf(
        "adrg_tiles 999 x 999 grid refused in %.3f ms, the four-tile product opened in %.3f ms, ratio %.2f\n",
        refusedMs / iterations, openMs / iterations, refusedMs / openMs);
}

}  // namespace

BENCHMARK(BM_AsrpScannedAgainstIndexed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AGridTheImageCannotHoldIsRefusedAtOnce)->Unit(benchmark::kMillisecond)->Iterations(20);
