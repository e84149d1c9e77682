// Rows of an Access table inserted and then rewritten by statement files run
// by the built program, whole process, at 10,000 and 40,000 rows. Two sides
// do the same work in the same run:
// - fresh: one program inserts the rows, commits, rewrites every row (a
//   longer text, so each record moves) and commits again: the rewrite finds
//   the records the program itself has just written;
// - reopened: one program inserts and commits, a second one opens the table
//   and does the same rewrite: it finds the records it read from the file.
// Both databases must read back the same with mdb-export. Printed: the
// processor time of each side at both sizes (the best of five runs; the
// machine is shared, and the commits' syncs wait on the disk) and the growth
// ratio time(40,000)/time(10,000), near 4 when the work grows linearly (a
// little less: the program's start is in both).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchfolder.h"
#include "bench/benchprogram.h"

namespace {

const char* const kHeader = "!Workspace\n!Version 780\n!Charset WindowsLatin1\n";
const char* const kMdbExport = "/usr/bin/mdb-export";
constexpr int kRuns = 5;
constexpr int kSmall = 10000;

const std::string& Folder() {
    static std::string folder = [] { return BenchTempFolder("orvane-bench-access"); }();
    return folder;
}

bool WriteFile(const std::string& name, const std::string& text) {
    std::ofstream f(Folder() + "/" + name, std::ios::binary);
    f << kHeader << text;
    return static_cast<bool>(f);
}

// The processor time (user and system, ms) of a statement file's run; -1 when it failed.
double Run(const std::string& kws) {
    double cpu = 0;
    if (BenchRunTimed({BenchProgramPath(), kws}, Folder(), Folder() + "/" + kws + ".out", &cpu) < 0)
        return -1;
    return cpu;
}

// The native table of `rows` rows the inserts copy.
bool MakeSource(int rows) {
    std::string text =
        "Create Table Src (Name Char(40), Pop Integer) File \"src" + std::to_string(rows) + ".TAB\"\n";
    for (int i = 0; i < rows; ++i)
        text += "Insert Into Src (Name, Pop) Values (\"Town " + std::to_string(i) + "\", " +
                std::to_string(i) + ")\n";
    text += "Commit Table Src\n";
    const std::string kws = "src" + std::to_string(rows) + ".kws";
    return WriteFile(kws, text) && Run(kws) >= 0;
}

std::string Insert(const std::string& side, int rows) {
    const std::string n = std::to_string(rows);
    return "Open Table \"src" + n + ".TAB\" As Src\nCreate Table T (Name Char(40), Pop Integer) File \"" +
           side + n + ".TAB\" Type ACCESS Database \"" + side + n +
           ".mdb\" Table \"T\"\n"
           "Insert Into T (Name, Pop) Select Name, Pop From Src\nCommit Table T\n";
}

const char* const kRewrite = "Update T Set Pop = Pop + 1, Name = Name + \" and the coast\"\nCommit Table T\n";

// Both sides at one size: their processor times (ms), false when a run failed or the databases differ.
bool Sides(int rows, double* fresh, double* reopened, std::string* why) {
    const std::string n = std::to_string(rows);
    if (!MakeSource(rows)) return (*why = "the source table could not be made", false);
    if (!WriteFile("fresh" + n + ".kws", Insert("fresh", rows) + kRewrite) ||
        !WriteFile("first" + n + ".kws", Insert("reopened", rows)) ||
        !WriteFile("second" + n + ".kws", "Open Table \"reopened" + n + ".TAB\" As T\n" + kRewrite))
        return (*why = "the statements could not be written", false);
    // The best of a few runs of each side, one after the other.
    *fresh = *reopened = 0;
    for (int run = 0; run < kRuns; ++run) {
        const double a = Run("fresh" + n + ".kws");
        const double first = Run("first" + n + ".kws"), second = Run("second" + n + ".kws");
        if (a < 0 || first < 0 || second < 0) return (*why = "a statement file failed", false);
        if (run == 0 || a < *fresh) *fresh = a;
        if (run == 0 || first + second < *reopened) *reopened = first + second;
    }
    std::vector<std::string> exports;
    for (const char* side : {"fresh", "reopened"}) {
        const std::string out = Folder() + "/" + side + n + ".csv";
        if (BenchRunTimed({kMdbExport, Folder() + "/" + side + n + ".mdb", "T"}, Folder(), out) < 0)
            return (*why = "mdb-export failed", false);
        exports.push_back(BenchReadFile(out));
    }
    const std::string last = "\"Town " + std::to_string(rows - 1) + " and the coast\"," + n + "\n";
    if (exports[0] != exports[1] || exports[0].find(last) == std::string::npos)
        return (*why = "the databases do not hold the same rewritten rows", false);
    return true;
}

void BM_AccessInsertAndRewrite(benchmark::State& state) {
    const int sizes[2] = {kSmall, 4 * kSmall};
    double fresh[2] = {0, 0}, reopened[2] = {0, 0};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            std::string why;
            if (!Sides(sizes[k], &fresh[k], &reopened[k], &why)) {
                state.SkipWithError(why.c_str());
                return;
            }
        }
    }
    const double freshGrowth = fresh[0] > 0 ? fresh[1] / fresh[0] : 0;
    const double reopenedGrowth = reopened[0] > 0 ? reopened[1] / reopened[0] : 0;
    std::printf("Access insert and rewrite, fresh rows: %.0f ms at %d, %.0f ms at %d (growth %.2f)\n",
                fresh[0], sizes[0], fresh[1], sizes[1], freshGrowth);
    std::printf("Access insert and rewrite, reopened:   %.0f ms at %d, %.0f ms at %d (growth %.2f)\n",
                reopened[0], sizes[0], reopened[1], sizes[1], reopenedGrowth);
    std::printf("fresh / reopened: %.2f at %d, %.2f at %d\n", reopened[0] > 0 ? fresh[0] / reopened[0] : 0,
                sizes[0], reopened[1] > 0 ? fresh[1] / reopened[1] : 0, sizes[1]);
    state.counters["fresh_growth"] = freshGrowth;
    state.counters["reopened_growth"] = reopenedGrowth;
}
BENCHMARK(BM_AccessInsertAndRewrite)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
