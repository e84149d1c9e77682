// The .IND B-tree against std::multimap: building an index over one million
// keys and one million random seeks; and a full scan of a 100,000-row dBASE
// table through the driver dispatch.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/strings.h"
#include "frame/startup.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tables/tabledriver.h"

namespace {

constexpr int kKeys = 1000000;
constexpr int kRows = 100000;

struct Setup {
    std::string folder;
    std::vector<std::int32_t> keys;
    std::vector<std::int32_t> probes;
    Setup() {
        char why[256];
        RuntimeStart(why, sizeof why);
        if (!FileCachePresent()) FileCacheInit();  // as the program's start-up does
        char tmpl[] = "/tmp/orvane-bench-tables-XXXXXX";
        folder = mkdtemp(tmpl);
        std::mt19937 rng(7);
        keys.resize(kKeys);
        for (auto& k : keys) k = static_cast<std::int32_t>(rng() % 2000000000u);
        probes.resize(kKeys);
        for (auto& p : probes) p = keys[rng() % keys.size()];
    }
    ~Setup() {
        std::string cmd = "rm -rf '" + folder + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", folder.c_str());
    }
};

Setup& Shared() {
    static Setup s;
    return s;
}

struct Tree {
    IndexFile f{};
    int number = 0;
};

bool BuildTree(Tree* t, const std::string& path) {
    std::remove(path.c_str());
    if (!IndexFileOpen(nullptr, path.c_str(), kIndexFileKind, 1, &t->f) || !IndexFileOpenMode(&t->f, 2) ||
        !IndexTreeCreate(&t->f, 4, &t->number))
        return false;
    std::int32_t row = 1;
    for (std::int32_t k : Shared().keys) {
        std::uint8_t kb[4];
        KeyEncodeInt32(k, kb);
        if (!IndexTreeInsert(&t->f, t->number, kb, row++)) return false;
    }
    return true;
}

void FreeTree(Tree* t) {
    IndexFileClose(&t->f);
    IndexFileFree(&t->f);
}

void BM_IndexBuild(benchmark::State& state) {
    Setup& s = Shared();
    for (auto _ : state) {
        Tree t;
        if (!BuildTree(&t, s.folder + "/build.IND")) state.SkipWithError("build failed");
        FreeTree(&t);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MultimapBuild(benchmark::State& state) {
    Setup& s = Shared();
    for (auto _ : state) {
        std::multimap<std::int32_t, std::int32_t> m;
        std::int32_t row = 1;
        for (std::int32_t k : s.keys) m.emplace(k, row++);
        benchmark::DoNotOptimize(m.size());
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_MultimapBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IndexSeek(benchmark::State& state) {
    Setup& s = Shared();
    static Tree t;
    static bool built = BuildTree(&t, s.folder + "/seek.IND");
    if (!built) state.SkipWithError("build failed");
    std::int64_t found = 0;
    for (auto _ : state) {
        for (std::int32_t p : s.probes) {
            std::uint8_t kb[4];
            KeyEncodeInt32(p, kb);
            std::int32_t v = 0;
            found += IndexTreeFind(&t.f, t.number, kb, &v);
        }
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_IndexSeek)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MultimapSeek(benchmark::State& state) {
    Setup& s = Shared();
    static std::multimap<std::int32_t, std::int32_t> m = [&] {
        std::multimap<std::int32_t, std::int32_t> out;
        std::int32_t row = 1;
        for (std::int32_t k : s.keys) out.emplace(k, row++);
        return out;
    }();
    std::int64_t found = 0;
    for (auto _ : state) {
        for (std::int32_t p : s.probes) found += m.find(p) != m.end();
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_MultimapSeek)->Unit(benchmark::kMillisecond)->Iterations(1);

struct DbfFixture {
    BaseFileRec file{};
    ColumnDesc* cols = nullptr;
    bool ok = false;
    DbfFixture() {
        std::string path = Shared().folder + "/scan.dbf";
        cols = ColumnDescsAlloc(4);
        const char* names[] = {"Name", "Pop", "Area", "Code"};
        const std::uint8_t types[] = {kColChar, kColInteger, kColDecimal, kColSmallInt};
        const std::uint8_t widths[] = {20, 0, 12, 0};
        for (int i = 0; i < 4; ++i) {
            StrCopyBounded(cols[i].name, names[i], sizeof cols[i].name);
            cols[i].cell.type = types[i];
            cols[i].width = widths[i];
        }
        cols[2].decimals = 2;
        if (!BaseFileCreate(0, path.c_str(), -1, 0, &file, kDriverDbase, 4, cols, nullptr, 0)) return;
        if (!BaseFileOpen(nullptr, &file, 3)) return;
        for (int r = 1; r <= kRows; ++r) {
            char* t = const_cast<char*>(ValueText(&cols[0].cell));
            std::snprintf(t, 21, "Town %d", r);
            cols[1].cell.lng = r * 3;
            cols[2].cell.num = r * 0.25;
            cols[3].cell.shrt = static_cast<std::int16_t>(r % 30000);
            std::int32_t row = 0;
            if (!BaseFileAppendRow(&file, cols, &row)) return;
        }
        ok = BaseFileClose(&file) != 0;
    }
};

void BM_DbfFullScan(benchmark::State& state) {
    static DbfFixture fx;
    if (!fx.ok) state.SkipWithError("fixture failed");
    for (auto _ : state) {
        if (!BaseFileOpen(nullptr, &fx.file, 1)) state.SkipWithError("open failed");
        std::int64_t sum = 0;
        for (int r = 1; r <= kRows; ++r) {
            if (!BaseFileLoadRow(&fx.file, fx.cols, r)) state.SkipWithError("read failed");
            sum += fx.cols[1].cell.lng;
        }
        benchmark::DoNotOptimize(sum);
        BaseFileClose(&fx.file);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DbfFullScan)->Unit(benchmark::kMillisecond);

}  // namespace
