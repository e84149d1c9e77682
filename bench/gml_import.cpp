// Import of the national agency's topographic GML by the program's Import
// statement, files of 20,000 and 200,000 areas (the same feature written
// again and again, on a grid). Printed: the time per 10,000 areas of both
// and their ratio (near 1 when the import grows linearly), and the peak
// memory of the program reading each file through to one line feature at
// its end (the areas read and passed over): equal for both sizes when the
// reading keeps nothing of what it has passed. And one feature of many parts
// (interior rings, MultiPolygon members, terms and themes) at n and 2n: the
// time per part of both and their ratio (near 1 when one feature's parts are
// joined and assembled in linear time).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "benchprogram.h"

namespace {

// Makes the folder on the first successful call and returns the same name from then on; an empty
// string means it could not be made. The removal object is constructed after the string and so
// destroyed before it, while the name can still be read.
std::string Folder() {
    static std::string folder;
    static struct Removal {
        ~Removal() {
            // The error_code form of remove_all reports a failure without throwing, which a
            // destructor at program exit could not pass on.
            std::error_code ec;
            if (!folder.empty()) std::filesystem::remove_all(folder, ec);
        }
    } removal;
    if (folder.empty()) {
        // An array and not a string literal, because mkdtemp writes the final name over the X's.
        char tmpl[] = "/tmp/orvane-bench-gml-XXXXXX";
        if (!mkdtemp(tmpl)) return "";
        folder = tmpl;
    }
    return folder;
}

bool WriteFile(const std::string& path, int areas) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fputs(
        "<?xml version=\"1.0\"?>\n<osgb:FeatureCollection xmlns:osgb=\"http://www.ordnancesurvey.co.uk/xml/"
        "namespaces/osgb\" xmlns:gml=\"http://www.opengis.net/gml\" fid=\"bench\">\n",
        f);
    for (int i = 0; i < areas; ++i) {
        // Squares of 50 units stand on a grid of 100 units with 300 to a row, so no two touch:
        // area 301 has its corner at (500100, 170100).
        const int x = 500000 + (i % 300) * 100, y = 170000 + (i / 300) * 100;
        std::fprintf(f,
                     "<osgb:topographicMember><osgb:TopographicArea fid=\"osgb%016d\"><osgb:featureCode>10021"
                     "</osgb:featureCode><osgb:version>3</osgb:version><osgb:theme>Buildings</osgb:theme>"
                     "<osgb:descriptiveGroup>Building</osgb:descriptiveGroup><osgb:make>Manmade</osgb:make>"
                     "<osgb:polygon><gml:Polygon srsName=\"osgb:BNG\"><gml:outerBoundaryIs><gml:LinearRing>"
                     "<gml:coordinates>%d,%d %d,%d %d,%d %d,%d %d,%d</gml:coordinates></gml:LinearRing>"
                     "</gml:outerBoundaryIs></gml:Polygon></osgb:polygon></osgb:TopographicArea>"
                     "</osgb:topographicMember>\n",
                     i, x, y, x + 50, y, x + 50, y + 50, x, y + 50, x, y);
    }
    // The only feature of its layer, placed after the areas so that an import of TopographicLine
    // has to read through every one of them first.
    std::fputs(
        "<osgb:topographicMember><osgb:TopographicLine fid=\"osgb9000000000000001\"><osgb:polyline>"
        "<gml:LineString srsName=\"osgb:BNG\"><gml:coordinates>500000,170000 500010,170010"
        "</gml:coordinates></gml:LineString></osgb:polyline></osgb:TopographicLine></"
        "osgb:topographicMember>\n"
        "</osgb:FeatureCollection>\n",
        f);
    // Buffered text may reach the disk only at fclose, so its result tells of a full disk too.
    return std::fclose(f) == 0;
}

// Runs the program on a statement file; its wall time in ms and peak memory in kB, or false.
bool RunProgram(const std::string& kws, double* ms, long* peakKb, std::string* out) {
    // The printed output goes to a file beside the statements, so each statement file has its own
    // and the two runs of one size do not overwrite each other's.
    const std::string outFile = kws + ".out";
    auto t0 = std::chrono::steady_clock::now();
    // What is printed so far is not printed again by the child.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Lets the Qt program run on a machine without a display. The settings are made in the
        // child, so the benchmark's own environment stays as it was.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("DISPLAY");
        // Has to come before execl: the new program inherits the open descriptor, and so its
        // prints land in the file that the parent reads back.
        if (!std::freopen(outFile.c_str(), "w", stdout)) _exit(127);
        const std::string program = BenchProgramPath();
        execl(program.c_str(), program.c_str(), kws.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the static destructors, so the child does not
        // remove the folder that the parent is still using; 127 makes the parent return false.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this child alone. getrusage for all children keeps the largest peak
    // so far, which would carry one run's memory over into the next. On Linux ru_maxrss is in kB.
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    *peakKb = usage.ru_maxrss;
    // Keeps at most 255 bytes, enough for the id or number that the callers look for; the zeroed
    // buffer gives an empty string when the output cannot be opened.
    char buffer[256] = {};
    if (FILE* f = std::fopen(outFile.c_str(), "r")) {
        std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
        buffer[n] = 0;
        std::fclose(f);
    }
    *out = buffer;
    // A program ended by a signal counts as failed, like one with a nonzero exit code. The time,
    // the peak and the output are filled in even then, and callers put the output in their error
    // text.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Puts the header lines in front of the body. The body is passed as an argument and not as the
// format, so a percent sign in it stays as it is.
bool Statements(const std::string& path, const std::string& body) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f, "!Workspace\n!Version 780\n!Charset WindowsLatin1\n%s", body.c_str());
    return std::fclose(f) == 0;
}

void BM_GmlImportAreas(benchmark::State& state) {
    if (Folder().empty()) {
        state.SkipWithError("no folder");
        return;
    }
    // The tenfold step is what the two ratios compare; the texts printed below name these sizes
    // outright and have to change with them.
    const int sizes[2] = {20000, 200000};
    double msPer10k[2] = {0, 0};
    long passKb[2] = {0, 0};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const std::string base = Folder() + "/areas" + std::to_string(sizes[k]);
            // The size is part of the name, so a file already in the folder holds the right number
            // of areas and is used again.
            if (access((base + ".gml").c_str(), R_OK) != 0 && !WriteFile(base + ".gml", sizes[k])) {
                state.SkipWithError("the file could not be written");
                return;
            }
            const std::string tab = base + "_TopographicArea.tab";
            // Two statement files for the same GML: the first imports the areas and prints the id
            // of the last row, the second imports only the line layer and so passes over the
            // areas.
            if (!Statements(base + ".kws", "Import \"" + base +
                                               ".gml\" Type \"GML\" Layer \"TopographicArea\" Into \"" + tab +
                                               "\" Overwrite\nOpen Table \"" + tab +
                                               "\" As A\nFetch Last From A\nPrint A.TOID\n") ||
                !Statements(base + "_pass.kws", "Import \"" + base +
                                                    ".gml\" Type \"GML\" Layer \"TopographicLine\" Into \"" +
                                                    base + "_line.tab\" Overwrite\n")) {
                state.SkipWithError("the statements could not be written");
                return;
            }
            double ms = 0, passMs = 0;
            long kb = 0;
            std::string out, passOut;
            char last[32];
            // Must match the 16 digits of the fid in WriteFile, where counting starts at 0: for
            // 20,000 areas the last is 0000000000019999.
            std::snprintf(last, sizeof last, "%016d", sizes[k] - 1);
            // The digits are searched for within the output, so a prefix such as osgb or a line
            // end does no harm. Finding them shows that the import came as far as the last area.
            if (!RunProgram(base + ".kws", &ms, &kb, &out) || out.find(last) == std::string::npos) {
                state.SkipWithError(("the import did not give every row: " + out).c_str());
                return;
            }
            // Only the peak memory of this run goes into the figures.
            if (!RunProgram(base + "_pass.kws", &passMs, &passKb[k], &passOut)) {
                state.SkipWithError("the reading past the areas failed");
                return;
            }
            // The time is that of the whole process, start-up included, divided by 2 or 20. A
            // start-up of 200 ms would add 100 ms to the small size's figure and 10 ms to the
            // large one's, which pulls the ratio down.
            msPer10k[k] = ms / (sizes[k] / 10000.0);
        }
    }
    std::printf("GML import: %.1f ms per 10,000 areas at 20,000, %.1f ms at 200,000 (ratio %.2f)\n",
                msPer10k[0], msPer10k[1], msPer10k[0] > 0 ? msPer10k[1] / msPer10k[0] : 0.0);
    std::printf("GML reading past the areas: peak %ld kB at 20,000, %ld kB at 200,000 (ratio %.2f)\n",
                passKb[0], passKb[1], passKb[0] > 0 ? static_cast<double>(passKb[1]) / passKb[0] : 0.0);
    state.counters["time_ratio"] = msPer10k[0] > 0 ? msPer10k[1] / msPer10k[0] : 0.0;
    state.counters["memory_ratio"] = passKb[0] > 0 ? static_cast<double>(passKb[1]) / passKb[0] : 0.0;
}
// One iteration is enough, as the function runs both sizes itself; the figures are assigned in
// each iteration and not summed, so further ones would replace them.
BENCHMARK(BM_GmlImportAreas)->Iterations(1)->Unit(benchmark::kMillisecond);

// One TopographicArea whose polygon has `rings` interior rings (or, with
// members, a MultiPolygon of that many polygons), and `terms` descriptive
// terms and as many themes.
bool WritePartsFile(const std::string& path, int rings, bool members, int terms) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fputs(
        "<?xml version=\"1.0\"?>\n<osgb:FeatureCollection xmlns:osgb=\"http://www.ordnancesurvey.co.uk/xml/"
        "namespaces/osgb\" xmlns:gml=\"http://www.opengis.net/gml\" fid=\"bench\">\n"
        "<osgb:topographicMember><osgb:TopographicArea fid=\"osgb1000000000000001\">"
        "<osgb:descriptiveGroup>Building</osgb:descriptiveGroup>",
        f);
    // Each term and theme gets its own number, so no two texts in the feature are equal.
    for (int i = 0; i < terms; ++i)
        std::fprintf(f, "<osgb:descriptiveTerm>T%d</osgb:descriptiveTerm><osgb:theme>H%d</osgb:theme>", i, i);
    // Enough grid rows for 200 rings to a row, with one to spare when the last row is full: 15,000
    // rings fill 75 rows and give 76.
    const int rows = rings / 200 + 1;
    std::fputs(members ? "<osgb:polygon><gml:MultiPolygon srsName=\"osgb:BNG\">"
                       : "<osgb:polygon><gml:Polygon srsName=\"osgb:BNG\">",
               f);
    // The outer ring has to enclose every interior ring. With 15,000 of them it reaches up to
    // 170010 + 5 * 76 = 170390, while the highest hole ends at 170373; to the right it reaches
    // 501010 against 500998. A MultiPolygon needs none, as each member brings its own outer ring.
    if (!members)
        std::fprintf(
            f,
            "<gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>499990,169990 501010,169990 "
            "501010,%d 499990,%d 499990,169990</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs>",
            170010 + 5 * rows, 170010 + 5 * rows);
    for (int i = 0; i < rings; ++i) {
        // One small triangle to a cell of 5 units, 2 units wide and high, so neighbours never
        // touch: ring 201 has the corners (500006, 170006), (500008, 170006) and (500008, 170008).
        // The first corner is written again to close the ring.
        const int x = 500000 + (i % 200) * 5, y = 170000 + (i / 200) * 5;
        std::fprintf(
            f,
            "%s<gml:LinearRing><gml:coordinates>%d,%d %d,%d %d,%d %d,%d</gml:coordinates>"
            "</gml:LinearRing>%s",
            members ? "<gml:polygonMember><gml:Polygon><gml:outerBoundaryIs>" : "<gml:innerBoundaryIs>",
            x + 1, y + 1, x + 3, y + 1, x + 3, y + 3, x + 1, y + 1,
            members ? "</gml:outerBoundaryIs></gml:Polygon></gml:polygonMember>" : "</gml:innerBoundaryIs>");
    }
    std::fputs(members ? "</gml:MultiPolygon>" : "</gml:Polygon>", f);
    std::fputs("</osgb:polygon></osgb:TopographicArea></osgb:topographicMember>\n</osgb:FeatureCollection>\n",
               f);
    return std::fclose(f) == 0;
}

void BM_GmlImportOneFeaturesParts(benchmark::State& state) {
    if (Folder().empty()) {
        state.SkipWithError("no folder");
        return;
    }
    // n is the smaller of the two sizes; the second run takes twice as many. The name is printed
    // and also gives the counter its name.
    struct Kind {
        const char* name;
        int n;  // rings or members, or terms and themes
        bool members, terms;
    } const kinds[] = {{"interior rings", 15000, false, false},
                       {"MultiPolygon members", 15000, true, false},
                       {"terms and themes", 100000, false, true}};
    for (auto _ : state) {
        for (const Kind& kind : kinds) {
            double msPerPart[2] = {0, 0};
            for (int k = 0; k < 2; ++k) {
                const int n = kind.n * (k + 1);
                // The index of the kind is needed in the name: interior rings and members have the
                // same n, and would otherwise share files.
                const std::string base =
                    Folder() + "/parts" + std::to_string(&kind - kinds) + "_" + std::to_string(n);
                // The kind under test gets n parts and the other dimension stays at 1, so the time
                // per part reflects one sort of part at a time.
                if (!WritePartsFile(base + ".gml", kind.terms ? 1 : n, kind.members, kind.terms ? n : 1)) {
                    state.SkipWithError("the file could not be written");
                    return;
                }
                const std::string tab = base + ".tab";
                // The number printed by the last statement is compared below with the expected
                // count of rings.
                if (!Statements(base + ".kws",
                                "Import \"" + base + ".gml\" Type \"GML\" Layer \"TopographicArea\" Into \"" +
                                    tab + "\" Overwrite\nOpen Table \"" + tab +
                                    "\" As A\nFetch First From A\nPrint ObjectInfo(A.Obj, 21)\n")) {
                    state.SkipWithError("the statements could not be written");
                    return;
                }
                double ms = 0;
                long kb = 0;
                std::string out;
                // The outer ring counts too: 15,000 interior rings make 15,001, and the terms case
                // has one outer and one interior ring. Members have one ring each, so there the
                // count is n itself.
                const int rings = kind.terms ? 2 : kind.members ? n : n + 1;
                // Empty or non-numeric output reads as 0 in atoi, which is never an expected
                // count, so it fails here as well.
                if (!RunProgram(base + ".kws", &ms, &kb, &out) || std::atoi(out.c_str()) != rings) {
                    state.SkipWithError(("the import did not give every ring: " + out).c_str());
                    return;
                }
                msPerPart[k] = ms / n;
            }
            const double ratio = msPerPart[0] > 0 ? msPerPart[1] / msPerPart[0] : 0.0;
            std::printf("GML import of one feature's %s: %.4f ms a part at %d, %.4f ms at %d (ratio %.2f)\n",
                        kind.name, msPerPart[0], kind.n, msPerPart[1], 2 * kind.n, ratio);
            // Cuts the name down to its start, since it contains blanks: the counters become
            // interior_ratio, MultiPol_ratio and terms_ratio. A new kind has to differ from the
            // others within these letters, or it would overwrite a counter.
            state.counters[std::string(kind.name).substr(0, kind.name[0] == 't' ? 5 : 8) + "_ratio"] = ratio;
        }
    }
}
// A single iteration already starts the program six times, for three kinds at two sizes each.
BENCHMARK(BM_GmlImportOneFeaturesParts)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
