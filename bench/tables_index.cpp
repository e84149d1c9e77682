// The .IND B-tree against std::multimap: building an index over one million
// keys and one million random seeks; seeks against a SQLite index at 10k,
// 100k and 1M keys; and a full scan of a 100,000-row dBASE
// table through the driver dispatch.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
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

// Times index building, seeking and table scanning on data made once and shared. The first call of
// Shared creates a temporary folder, the random keys and the probes drawn from them; the index
// benchmarks take their keys from there, and their files go into that folder. Keys are encoded to
// four bytes before they reach the tree, and rows are numbered from 1 in key order of arrival. The
// scan has its own fixture, which writes a table once and leaves it closed, so that each pass can
// open, read and close it.
constexpr int kKeys = 1000000;
constexpr int kRows = 100000;

// Owns the folder and the key sets. The generator's seed is fixed, so runs use the same keys and
// probes.
struct Setup {
    std::string folder;
    std::vector<std::int32_t> keys;
    std::vector<std::int32_t> probes;
    Setup() {
        char why[256];
        RuntimeStart(why, sizeof why);
        if (!FileCachePresent()) FileCacheInit();  // as the program's start-up does
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/orvane-bench-tables-XXXXXX";
        folder = mkdtemp(tmpl);
        std::mt19937 rng(7);
        keys.resize(kKeys);
        // The remainder stays below 2,000,000,000, which fits a signed 32-bit integer, so no key
        // is negative. Duplicates can occur: a million draws from that range give about 250 equal
        // pairs on average.
        for (auto& k : keys) k = static_cast<std::int32_t>(rng() % 2000000000u);
        probes.resize(kKeys);
        // Probes are picked from the keys themselves, so a seek for one has a match to find.
        for (auto& p : probes) p = keys[rng() % keys.size()];
    }
    // The object is a function-local static, so this runs at program exit, after the benchmarks
    // have used the folder.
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

// Starts from a fresh file and inserts the shared keys in their random order, unsorted. It stops
// at the first failure and leaves the tree to the caller, who passes it to FreeTree in either
// case.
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

// The keys are made by the Shared call before the loop and so are not timed. Creating the file,
// closing it and freeing the tree are.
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
        // The map is destroyed at the end of the loop body, so its teardown counts in the time, as
        // FreeTree does for the tree.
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
    // The initialiser fills t, so t must be declared first. Being static, the tree is built once
    // and outside the timed loop.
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
    // The lambda is called on the spot, so the map is filled once, before timing starts.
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

// Seeks of keys that are present, through the .IND B-tree and through a
// SQLite index (a covering index over the key and the row, in a database
// file, synchronous off) on the same keys, for range(0) keys; 100,000 probes
// in ten rounds, the two sides taking turns. Both must find every probe.
void BM_IndexSeekVsSqlite(benchmark::State& state) {
    Setup& s = Shared();
    // The first this many shared keys are used, so the argument must not exceed kKeys.
    const int keys = static_cast<int>(state.range(0));
    std::string path = s.folder + "/seek" + std::to_string(keys) + ".IND";
    Tree t;
    std::remove(path.c_str());
    bool built = IndexFileOpen(nullptr, path.c_str(), kIndexFileKind, 1, &t.f) &&
                 IndexFileOpenMode(&t.f, 2) && IndexTreeCreate(&t.f, 4, &t.number);
    for (int i = 0; built && i < keys; ++i) {
        std::uint8_t kb[4];
        KeyEncodeInt32(s.keys[static_cast<std::size_t>(i)], kb);
        built = IndexTreeInsert(&t.f, t.number, kb, i + 1) != 0;
    }
    std::string dbPath = s.folder + "/seek" + std::to_string(keys) + ".db";
    std::remove(dbPath.c_str());
    sqlite3* db = nullptr;
    sqlite3_open(dbPath.c_str(), &db);
    // The BEGIN puts the inserts into one transaction; without it each insert would be a
    // transaction of its own.
    sqlite3_exec(db, "PRAGMA synchronous=OFF; CREATE TABLE t(k INTEGER, r INTEGER); BEGIN", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?)", -1, &ins, nullptr);
    for (int i = 0; i < keys; ++i) {
        sqlite3_bind_int(ins, 1, s.keys[static_cast<std::size_t>(i)]);
        sqlite3_bind_int(ins, 2, i + 1);
        sqlite3_step(ins);
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    // The index is created after the rows are in. It holds r beside k, so the query below can be
    // answered without reading the table.
    sqlite3_exec(db, "COMMIT; CREATE INDEX tk ON t(k, r)", nullptr, nullptr, nullptr);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT r FROM t WHERE k = ? LIMIT 1", -1, &q, nullptr);
    if (!built || !q) {
        state.SkipWithError("the indexes could not be built");
        sqlite3_close(db);
        FreeTree(&t);
        return;
    }
    constexpr int kProbes = 100000, kRounds = 10;
    std::mt19937 rng(3);
    std::vector<std::int32_t> probes(kProbes);
    // The remainder keeps the choice within the keys inserted above. With 10,000 keys, each is
    // probed about ten times on average.
    for (auto& p : probes) p = s.keys[rng() % static_cast<unsigned>(keys)];
    double ours = 0, theirs = 0;
    std::int64_t foundOurs = 0, foundTheirs = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // Each round takes its own tenth of the probes: round 3 covers 30,000 up to but not
            // including 40,000.
            const int from = round * (kProbes / kRounds), to = from + kProbes / kRounds;
            auto t0 = std::chrono::steady_clock::now();
            for (int i = from; i < to; ++i) {
                std::uint8_t kb[4];
                KeyEncodeInt32(probes[static_cast<std::size_t>(i)], kb);
                std::int32_t v = 0;
                foundOurs += IndexTreeFind(&t.f, t.number, kb, &v) ? 1 : 0;
            }
            auto t1 = std::chrono::steady_clock::now();
            // One read transaction a round, as the B-tree's file stays open for it.
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (int i = from; i < to; ++i) {
                sqlite3_bind_int(q, 1, probes[static_cast<std::size_t>(i)]);
                if (sqlite3_step(q) == SQLITE_ROW) ++foundTheirs;
                sqlite3_reset(q);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            // Read after the COMMIT, so SQLite's time includes opening and ending the transaction.
            auto t2 = std::chrono::steady_clock::now();
            ours += std::chrono::duration<double>(t1 - t0).count();
            theirs += std::chrono::duration<double>(t2 - t1).count();
        }
    }
    // The statement has to be finalized first, as sqlite3_close refuses to close a connection that
    // still has one.
    sqlite3_finalize(q);
    sqlite3_close(db);
    FreeTree(&t);
    std::remove(dbPath.c_str());
    double n = static_cast<double>(state.iterations());
    // Seconds to nanoseconds per seek: 0.3 s over 3 iterations of 100,000 probes gives 1,000 ns.
    state.counters["orvane_ns_seek"] = ours * 1e9 / (n * kProbes);
    state.counters["sqlite_ns_seek"] = theirs * 1e9 / (n * kProbes);
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    // Equal counts alone would let both sides miss the same number, so the total is checked too:
    // 300,000 for 3 iterations.
    if (foundOurs != foundTheirs || foundOurs != static_cast<std::int64_t>(n) * kProbes)
        state.SkipWithError("the two indexes found different keys");
}
BENCHMARK(BM_IndexSeekVsSqlite)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Writes the table on construction. A failed step returns early and leaves ok false. The column
// array stays allocated because the scan reads its rows into it.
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
            // The limit of 21 is the column width of 20 plus the terminating null. The longest
            // text, "Town 100000", has 11 characters.
            std::snprintf(t, 21, "Town %d", r);
            cols[1].cell.lng = r * 3;
            // Quarters need no more than the two decimals set for this column, so no value is
            // rounded.
            cols[2].cell.num = r * 0.25;
            // The remainder keeps the value within 16 bits: row 32,768 stores 2,768.
            cols[3].cell.shrt = static_cast<std::int16_t>(r % 30000);
            std::int32_t row = 0;
            if (!BaseFileAppendRow(&file, cols, &row)) return;
        }
        // The table is left closed, since the scan opens it for itself; a failed close also counts
        // as a failed fixture.
        ok = BaseFileClose(&file) != 0;
    }
};

void BM_DbfFullScan(benchmark::State& state) {
    static DbfFixture fx;
    if (!fx.ok) state.SkipWithError("fixture failed");
    for (auto _ : state) {
        // Opening and closing are part of each timed pass.
        if (!BaseFileOpen(nullptr, &fx.file, 1)) state.SkipWithError("open failed");
        std::int64_t sum = 0;
        for (int r = 1; r <= kRows; ++r) {
            if (!BaseFileLoadRow(&fx.file, fx.cols, r)) state.SkipWithError("read failed");
            // The sum needs 64 bits: three times the row numbers 1 to 100,000 comes to
            // 15,000,150,000.
            sum += fx.cols[1].cell.lng;
        }
        benchmark::DoNotOptimize(sum);
        BaseFileClose(&fx.file);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DbfFullScan)->Unit(benchmark::kMillisecond);

}  // namespace
