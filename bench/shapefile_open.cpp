// A shapefile of 100,000 polygons (written once by pyshp) opened by the
// program against read by pyshp in Python, each a whole process:
// - BM_OrvaneOpenAndDraw: `orvanepro -Automation` on a private session bus
//   (dbus-run-session) loads a workspace that registers the shapefile,
//   opens it (every record converted into the table's objects) and maps it;
//   the map generator exports the drawn map as a PNG;
// - BM_OrvaneOpen: the same registration and opening as a statement file,
//   without the map;
// - BM_PyshpRead: python3 reads every shape and record with pyshp.
// Each side prints the count it read and the benchmark fails unless they
// agree with the file. Times are wall-clock times of the processes; at the
// end the ratios Orvane / pyshp are printed.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

constexpr int kPolygons = 100000;
const char* const kPython = "/usr/bin/python3";

std::string BinFolder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    path[n] = '\0';
    std::string p(path);
    return p.substr(0, p.rfind('/') + 1);
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    return static_cast<bool>(f);
}

// Runs a shell command; its standard output, and whether it ended well.
bool Shell(const std::string& command, std::string* out) {
    out->clear();
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
    return pclose(p) == 0;
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// The folder of the shapefile and the scripts, made once.
const std::string& Folder() {
    static std::string folder = [] {
        char tmpl[] = "/tmp/orvane-bench-shapefile-XXXXXX";
        const char* made = mkdtemp(tmpl);
        std::string dir = made ? made : "/tmp";
        // Hexagons on a grid, 100 m across, with a name and two numbers.
        std::string make =
            "import math, shapefile, sys\n"
            "w = shapefile.Writer(sys.argv[1], shapeType=shapefile.POLYGON)\n"
            "w.field('NAME', 'C', 16)\nw.field('N', 'N', 10, 0)\nw.field('AREA', 'F', 14, 3)\n"
            "for i in range(" +
            std::to_string(kPolygons) +
            "):\n"
            "    cx, cy = (i % 400) * 100.0, (i // 400) * 100.0\n"
            "    ring = [(cx + 45 * math.cos(k * math.pi / 3), cy - 45 * math.sin(k * math.pi / 3)) for k in "
            "range(6)]\n"
            "    ring.append(ring[0])\n"
            "    w.poly([ring])\n"
            "    w.record('cell %d' % i, i, 5261.0)\n"
            "w.close()\n";
        WriteFile(dir + "/make.py", make);
        std::string out;
        if (!Shell(std::string(kPython) + " " + Quote(dir + "/make.py") + " " + Quote(dir + "/cells"), &out))
            std::fprintf(stderr, "pyshp could not write the shapefile (python3-pyshp)\n");
        WriteFile(dir + "/read.py",
                  "import shapefile, sys\n"
                  "r = shapefile.Reader(sys.argv[1])\n"
                  "shapes = r.shapes()\nrecords = r.records()\n"
                  "points = sum(len(s.points) for s in shapes)\n"
                  "assert len(shapes) == len(records)\n"
                  "print('count %d' % len(shapes))\n");
        const std::string header = "!Workspace\n!Version 780\n!Charset WindowsLatin1\n";
        const std::string open =
            "Register Table " + std::string("\"") + dir +
            "/cells.shp\" Type SHAPEFILE CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) "
            "(41000, 26000) PersistentCache Off Into \"" +
            dir + "/cells.tab\"\nOpen Table \"" + dir + "/cells.tab\" As Cells\n";
        WriteFile(dir + "/open.kws", header + open + "Print \"count \" + TableInfo(Cells, 8)\n");
        WriteFile(dir + "/map.kws",
                  header + open +
                      "Print \"count \" + TableInfo(Cells, 8)\n"
                      "Set CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (41000, 26000)\n"
                      "Map From Cells\nSet Map Center (20000, 12500) Zoom 42000 Units \"m\"\n");
        return dir;
    }();
    return folder;
}

std::map<std::string, double>& Seconds() {
    static std::map<std::string, double> s;
    return s;
}

// Runs the command as often as the state asks; fails the benchmark unless
// its output says "count <kPolygons>".
void Measure(benchmark::State& state, const std::string& name, const std::string& command) {
    const std::string want = "count " + std::to_string(kPolygons) + "\n";
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        std::string out;
        auto t0 = std::chrono::steady_clock::now();
        bool ok = Shell(command, &out);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(s);
        if (!ok || out.find(want) == std::string::npos) {
            state.SkipWithError(("no " + want + " from " + name + ": " + out).c_str());
            return;
        }
        total += s;
        ++runs;
    }
    if (runs) Seconds()[name] = total / runs;
    state.counters["polygons"] = kPolygons;
}

void BM_OrvaneOpenAndDraw(benchmark::State& state) {
    const std::string& dir = Folder();
    std::string bin = BinFolder();
    // The server and the client on a private bus; the server ends with the client.
    std::string command =
        "cd " + Quote(dir) + " && QT_QPA_PLATFORM=offscreen ORVANE_REGISTRY=" + Quote(dir + "/registry.txt") +
        " XDG_CONFIG_HOME=" + Quote(dir + "/config") +
        " dbus-run-session -- bash -c '\"$1\" -Automation & s=$!; \"$2\" map.kws map.png 800 600 "
        ">/dev/null; r=$?; wait $s; exit $r' draw " +
        Quote(bin + "orvanepro") + " " + Quote(bin + "orvaneclient") + " 2>/dev/null";
    Measure(state, "open_and_draw", command);
    std::ifstream png(dir + "/map.png", std::ios::binary | std::ios::ate);
    if (!png || png.tellg() < 1000) state.SkipWithError("no map was exported");
}

void BM_OrvaneOpen(benchmark::State& state) {
    const std::string& dir = Folder();
    std::string command = "cd " + Quote(dir) +
                          " && QT_QPA_PLATFORM=offscreen ORVANE_REGISTRY=" + Quote(dir + "/registry.txt") +
                          " XDG_CONFIG_HOME=" + Quote(dir + "/config") + " " +
                          Quote(BinFolder() + "orvanepro") + " open.kws 2>/dev/null";
    Measure(state, "open", command);
}

void BM_PyshpRead(benchmark::State& state) {
    const std::string& dir = Folder();
    Measure(state, "pyshp",
            std::string(kPython) + " " + Quote(dir + "/read.py") + " " + Quote(dir + "/cells"));
}

BENCHMARK(BM_OrvaneOpenAndDraw)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_OrvaneOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PyshpRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& s = Seconds();
    if (s.count("pyshp") && s["pyshp"] > 0) {
        for (const char* name : {"open_and_draw", "open"})
            if (s.count(name))
                std::printf("ratio orvane %s / pyshp read: %.2f (%.3f s against %.3f s)\n", name,
                            s[name] / s["pyshp"], s[name], s["pyshp"]);
    }
    std::string dir = Folder();
    if (dir.rfind("/tmp/orvane-bench-shapefile-", 0) == 0) {
        std::string out;
        Shell("rm -rf " + Quote(dir), &out);
    }
    return 0;
}
