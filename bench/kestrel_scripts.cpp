// Statement files run by the built program, whole process, against the same
// work done by a Python script of Debian's python3, whole process, in the
// same run (each iteration runs both sides, one after the other):
// - BM_WalkRows: 100,000 rows walked with Fetch Next and an assignment per
//   row, against a Python loop over a sqlite3 cursor of the same rows;
// - BM_PrintLines: 50,000 lines printing an expression over variables (all
//   the same line, or each line its own), against the same lines in Python;
// - BM_StartUp: an empty statement file against `python3 -c pass`.
// Both sides must print the same; each reports orvane_ms, python_ms (wall
// time of the whole process, best of the iterations), the ratio
// orvane / python and the machine's core count.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchfolder.h"
#include "bench/benchprogram.h"

extern char** environ;

namespace {

constexpr int kWalkRows = 100000;
constexpr int kPrintLines = 50000;
const char* const kPython = "/usr/bin/python3";
const char* const kHeader = "!Workspace\n!Version 780\n!Charset WindowsLatin1\n";

const std::string& Folder() {
    static std::string folder = [] { return BenchTempFolder("orvane-bench-scripts"); }();
    return folder;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

double RunTimed(const std::vector<std::string>& argv, const std::string& out) {
    return BenchRunTimed(argv, Folder(), out);
}

// Lines of numbers that agree to 1e-9 (Python prints 6.0 where the program prints 6).
bool SameNumbers(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string p, q;
    int lines = 0;
    for (;;) {
        bool more = static_cast<bool>(std::getline(x, p)), other = static_cast<bool>(std::getline(y, q));
        if (more != other) return false;
        if (!more) return lines > 0;
        ++lines;
        char* end1 = nullptr;
        char* end2 = nullptr;
        double u = std::strtod(p.c_str(), &end1), v = std::strtod(q.c_str(), &end2);
        if (end1 == p.c_str() || end2 == q.c_str()) {
            if (p != q) return false;
        } else if (std::fabs(u - v) > 1e-9) {
            return false;
        }
    }
}

struct Side {
    std::vector<std::string> argv;
    std::string out;
};

// Runs both sides once each per iteration and reports the best times.
void Compare(benchmark::State& state, const Side& orvane, const Side& python, bool numbers) {
    double bestOrvane = 1e300, bestPython = 1e300;
    for (auto _ : state) {
        double a = RunTimed(orvane.argv, orvane.out);
        double b = RunTimed(python.argv, python.out);
        if (a < 0 || b < 0) {
            state.SkipWithError(a < 0 ? "the statement file failed" : "the Python script failed");
            return;
        }
        std::string x = BenchReadFile(orvane.out), y = BenchReadFile(python.out);
        if (numbers ? !SameNumbers(x, y) : x != y) {
            state.SkipWithError("the two sides printed different results");
            return;
        }
        bestOrvane = std::min(bestOrvane, a);
        bestPython = std::min(bestPython, b);
    }
    state.counters["orvane_ms"] = bestOrvane;
    state.counters["python_ms"] = bestPython;
    state.counters["ratio"] = bestOrvane / bestPython;
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

// The walked table, made once by the program itself, and the same rows in SQLite.
bool MakeWalkData() {
    static int made = -1;
    if (made >= 0) return made == 1;
    made = 0;
    std::string make =
        std::string(kHeader) + "Create Table Walk (Name Char (16), Pop Integer) File \"walk.tab\"\n";
    for (int i = 1; i <= kWalkRows; ++i)
        make += "Insert Into Walk (Name, Pop) Values (\"N" + std::to_string(i) + "\", " +
                std::to_string(i * 7 % 1000) + ")\n";
    make += "Commit Table Walk\nClose Table Walk\n";
    WriteFile(Folder() + "/make.kws", make);
    if (RunTimed({BenchProgramPath(), "make.kws"}, Folder() + "/make.out") < 0) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open((Folder() + "/walk.db").c_str(), &db) != SQLITE_OK) return false;
    std::string sql = "DROP TABLE IF EXISTS walk; CREATE TABLE walk(name TEXT, pop INTEGER); BEGIN;";
    for (int i = 1; i <= kWalkRows; ++i)
        sql += "INSERT INTO walk VALUES('N" + std::to_string(i) + "'," + std::to_string(i * 7 % 1000) + ");";
    sql += "COMMIT;";
    bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    made = ok ? 1 : 0;
    return ok;
}

void BM_WalkRows(benchmark::State& state) {
    if (!MakeWalkData()) {
        state.SkipWithError("cannot make the walked rows");
        return;
    }
    std::string walk = std::string(kHeader) +
                       "Open Table \"walk.tab\" As W\nDim s As String\nDim p As Integer\n" +
                       "Fetch First From W\ns = W.Name\np = W.Pop\n";
    for (int i = 1; i < kWalkRows; ++i) walk += "Fetch Next From W\ns = W.Name\np = W.Pop\n";
    walk += "Print s\nPrint p\n";
    WriteFile(Folder() + "/walk.kws", walk);
    WriteFile(Folder() + "/walk.py",
              "import sqlite3\n"
              "con = sqlite3.connect('walk.db')\n"
              "s = None\n"
              "p = None\n"
              "for row in con.execute('select name, pop from walk'):\n"
              "    s = row[0]\n"
              "    p = row[1]\n"
              "print(s)\n"
              "print(p)\n");
    Compare(state, {{BenchProgramPath(), "walk.kws"}, Folder() + "/walk_orvane.out"},
            {{kPython, "walk.py"}, Folder() + "/walk_python.out"}, false);
}
BENCHMARK(BM_WalkRows)->Unit(benchmark::kMillisecond)->Iterations(10);

// range(0): 1 every line the same, 0 each line its own.
void BM_PrintLines(benchmark::State& state) {
    const bool same = state.range(0) != 0;
    std::string kws =
        std::string(kHeader) + "Dim a As Float\nDim b As Float\nDim c As Float\n" + "a = 1.5\nb = 2\nc = 3\n";
    std::string py = "a = 1.5\nb = 2.0\nc = 3.0\n";
    for (int i = 0; i < kPrintLines; ++i) {
        std::string k = std::to_string(same ? 1 : i);
        kws += "Print a * b + c - " + k + "\n";
        py += "print(a * b + c - " + k + ")\n";
    }
    WriteFile(Folder() + "/print.kws", kws);
    WriteFile(Folder() + "/print.py", py);
    Compare(state, {{BenchProgramPath(), "print.kws"}, Folder() + "/print_orvane.out"},
            {{kPython, "print.py"}, Folder() + "/print_python.out"}, true);
}
BENCHMARK(BM_PrintLines)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartUp(benchmark::State& state) {
    WriteFile(Folder() + "/empty.kws", kHeader);
    Compare(state, {{BenchProgramPath(), "empty.kws"}, Folder() + "/empty_orvane.out"},
            {{kPython, "-c", "pass"}, Folder() + "/empty_python.out"}, false);
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
