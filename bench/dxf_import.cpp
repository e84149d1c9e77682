// Import of DXF drawings of 100,000 to 1,000,000 lines (in steps of 100,000,
// each drawing the first lines of the largest), run by the program's own
// Import statement into a new table. Each import must give one row for each
// line; the time per 100,000 lines is printed for every size, with the
// largest over the smallest of them (within 1.2 when the import grows
// linearly with the drawing).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "frame/startup.h"
#include "interchange/filestmts.h"
#include "kestrel/runstate.h"
#include "tables/opentables.h"
#include "tables/tablerec.h"

namespace {

constexpr int kStep = 100000, kSteps = 10;

// A folder of its own for the run's files, removed when the benchmark ends.
std::string Folder() {
    static std::string folder;
    static struct Removal {
        ~Removal() {
            std::error_code ec;
            if (!folder.empty()) std::filesystem::remove_all(folder, ec);
        }
    } removal;
    if (folder.empty()) {
        char tmpl[] = "/tmp/orvane-bench-dxf-XXXXXX";
        if (!mkdtemp(tmpl)) return "";
        folder = tmpl;
    }
    return folder;
}

// A drawing of `lines` lines on a grid of 1,000 columns.
bool WriteDrawing(const std::string& path, int lines) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fputs(
        "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n", f);
    for (int i = 0; i < lines; ++i)
        std::fprintf(f, "0\nLINE\n8\n0\n10\n%d\n20\n%d\n11\n%d\n21\n%d\n", i % 1000, i / 1000, i % 1000 + 1,
                     i / 1000 + 1);
    std::fputs("0\nENDSEC\n0\nEOF\n", f);
    return std::fclose(f) == 0;
}

void BM_DxfImportLines(benchmark::State& state) {
    char why[256];
    if (!RuntimeStart(why, sizeof why) || Folder().empty()) {
        state.SkipWithError("the program's runtime could not start");
        return;
    }
    InterchangeStatementsInstall(1);
    std::vector<double> msPer100k(kSteps, 0);
    int runs = 0;
    for (auto _ : state) {
        for (int k = 1; k <= kSteps; ++k) {
            const int lines = k * kStep;
            const std::string dxf = Folder() + "/lines" + std::to_string(lines) + ".dxf";
            const std::string tab = Folder() + "/lines" + std::to_string(lines) + ".tab";
            state.PauseTiming();
            if (access(dxf.c_str(), R_OK) != 0 && !WriteDrawing(dxf, lines)) {
                state.SkipWithError("the drawing could not be written");
                return;
            }
            state.ResumeTiming();
            const std::string import =
                "Import \"" + dxf + "\" Type \"DXF\" Into \"" + tab + "\" Overwrite Warnings Off\n";
            auto t0 = std::chrono::steady_clock::now();
            const bool ok = RunStatements(import.c_str(), 0, 0, nullptr) && ErrCount() == 0;
            auto t1 = std::chrono::steady_clock::now();
            ErrClear();
            state.PauseTiming();
            std::string check = "Open Table \"" + tab + "\" As DxfLines\n";
            TableRec* t =
                ok && RunStatements(check.c_str(), 0, 0, nullptr) ? FindTableByName("DxfLines") : nullptr;
            const std::int32_t rows = t ? TableRowCount(t) : -1;
            RunStatements("Close Table DxfLines\n", 0, 0, nullptr);
            ErrClear();
            state.ResumeTiming();
            if (rows != lines) {
                state.SkipWithError(("the import of " + std::to_string(lines) + " lines gave " +
                                     std::to_string(rows) + " rows")
                                        .c_str());
                return;
            }
            msPer100k[k - 1] += std::chrono::duration<double, std::milli>(t1 - t0).count() / k;
        }
        ++runs;
    }
    for (double& ms : msPer100k) ms /= runs;
    const double least = *std::min_element(msPer100k.begin(), msPer100k.end());
    const double most = *std::max_element(msPer100k.begin(), msPer100k.end());
    std::printf("dxf_import: ms per 100,000 lines at");
    for (int k = 1; k <= kSteps; ++k) std::printf(" %dk: %.0f", k * kStep / 1000, msPer100k[k - 1]);
    std::printf("; largest over smallest %.2f\n", most / least);
    state.counters["ms_per_100k_at_100k"] = msPer100k.front();
    state.counters["ms_per_100k_at_1M"] = msPer100k.back();
    state.counters["spread"] = most / least;
}
BENCHMARK(BM_DxfImportLines)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
