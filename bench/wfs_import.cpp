// The peak memory of a WFS table's import, whole process: orvanepro
// registers a table description whose GetFeature answer (a GML 2 feature
// collection of regions, written here and served by a small HTTP server on
// 127.0.0.1) holds 20,000 and then 200,000 features. The answer is read as
// a stream and the new rows are written out as they come, so ten times the
// features must not take ten times the memory: both runs must give their
// full row counts; the peak resident sizes of the two runs, the answer sizes
// and ratio = peak(200k) / peak(20k) are printed. What still grows is the
// file block cache, which is made at start at its configured size and
// becomes resident as its blocks are first used (at most that size).
//   build/bin/bench_wfs_import
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bench/benchfolder.h"
#include "bench/benchprogram.h"

namespace {

const std::string& Folder() {
    static std::string folder = [] { return BenchTempFolder("orvane-bench-wfs"); }();
    return folder;
}

// A feature collection of n square regions, each with a name and a code.
long long WriteAnswer(const std::string& path, int n) {
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version='1.0' encoding='UTF-8'?>\n<wfs:FeatureCollection "
           "xmlns:wfs=\"http://www.opengis.net/wfs\" "
           "xmlns:gml=\"http://www.opengis.net/gml\" xmlns:ms=\"http://mapserver.gis.umn.edu/mapserver\">\n";
    for (int i = 0; i < n; ++i) {
        const double x = -170 + (i % 1000) * 0.3, y = -80 + (i / 1000) * 0.0008;
        char ring[256];
        std::snprintf(ring, sizeof ring, "%.4f,%.4f %.4f,%.4f %.4f,%.4f %.4f,%.4f %.4f,%.4f", x, y, x,
                      y + 0.0005, x + 0.2, y + 0.0005, x + 0.2, y, x, y);
        out << "<gml:featureMember><ms:parcels fid=\"parcels." << i << "\"><ms:msGeometry><gml:Polygon "
            << "srsName=\"EPSG:4326\"><gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>" << ring
            << "</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs></gml:Polygon></ms:msGeometry>"
            << "<ms:NAME>parcel " << i << "</ms:NAME><ms:CODE>" << i << "</ms:CODE></ms:parcels>"
            << "</gml:featureMember>\n";
    }
    out << "</wfs:FeatureCollection>\n";
    out.close();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return static_cast<long long>(in.tellg());
}

// Serves the file at every GET and POST (no length: the answer streams to its end).
pid_t StartServer(const std::string& file, int* port) {
    const std::string script = Folder() + "/serve.py";
    std::ofstream(script) << "import http.server, shutil, sys\n"
                             "class H(http.server.BaseHTTPRequestHandler):\n"
                             "    protocol_version = 'HTTP/1.0'\n"
                             "    def log_message(self, *a): pass\n"
                             "    def answer(self):\n"
                             "        self.send_response(200)\n"
                             "        self.send_header('Content-Type', 'text/xml')\n"
                             "        self.end_headers()\n"
                             "        with open(sys.argv[1], 'rb') as f: shutil.copyfileobj(f, self.wfile)\n"
                             "    def do_GET(self): self.answer()\n"
                             "    def do_POST(self):\n"
                             "        self.rfile.read(int(self.headers.get('Content-Length', '0') or 0))\n"
                             "        self.answer()\n"
                             "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
                             "open(sys.argv[2] + '.tmp', 'w').write(str(s.server_address[1]))\n"
                             "import os; os.rename(sys.argv[2] + '.tmp', sys.argv[2])\n"
                             "s.serve_forever()\n";
    const std::string portFile = Folder() + "/port";
    std::remove(portFile.c_str());
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/usr/bin/python3", "python3", script.c_str(), file.c_str(), portFile.c_str(), nullptr);
        _exit(127);
    }
    for (int i = 0; i < 200 && access(portFile.c_str(), R_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream(portFile) >> *port;
    return pid;
}

std::string Description(int port) {
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/wfs?";
    std::string s =
        "<?xml version=\"1.0\"?>\n<OV_WFS_TableDefinition xmlns:ogc=\"http://www.opengis.net/ogc\" "
        "xmlns:wfs=\"http://www.opengis.net/wfs\" xmlns:gml=\"http://www.opengis.net/gml\">\n"
        "<ServerInfo xmlns=\"http://www.orvane.org/tabdef\"><GetCapabilities URL=\"" +
        url + "\"/><DescribeFeatureType URL=\"" + url + "\" HttpRequest=\"Get\"/><GetFeature URL=\"" + url +
        "\" HttpRequest=\"Get\"/><Feature Name=\"parcels\" CoordSys=\"orvane:coordsys 1,104\" "
        "srsName=\"EPSG:4326\"/></ServerInfo>\n<ColumnInfo xmlns=\"http://www.orvane.org/tabdef\">";
    const char* ns = "http://mapserver.gis.umn.edu/mapserver";
    s += std::string("<Column xmlns=\"\" nsurl=\"") + ns +
         "\" ns=\"ms\" name=\"msGeometry\" objrealname=\"msGeometry\" type=\"Geometry\"/>";
    s += std::string("<Column xmlns=\"\" nsurl=\"") + ns +
         "\" ns=\"ms\" name=\"NAME\" objrealname=\"NAME\" type=\"Char\" width=\"20\"/>";
    s += std::string("<Column xmlns=\"\" nsurl=\"") + ns +
         "\" ns=\"ms\" name=\"CODE\" objrealname=\"CODE\" type=\"Integer\"/>";
    return s + "</ColumnInfo>\n</OV_WFS_TableDefinition>\n";
}

// One import: the rows the table got and the program's peak resident size in KB.
bool Import(int features, long long* answerBytes, long* rows, long* peakKb) {
    const std::string answer = Folder() + "/answer.xml";
    *answerBytes = WriteAnswer(answer, features);
    int port = 0;
    const pid_t server = StartServer(answer, &port);
    if (port <= 0) return false;
    std::ofstream(Folder() + "/parcels.xml") << Description(port);
    std::ofstream(Folder() + "/import.kws")
        << "!Workspace\n!Version 780\n!Charset WindowsLatin1\n"
           "Register Table \"parcels.xml\" Type \"WFS\" Into \"parcels.TAB\"\n"
           "Open Table \"parcels.TAB\" As P\n"
           "Print \"rows \" + TableInfo(P, 8)\n";
    const std::string out = Folder() + "/out.txt";
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(Folder().c_str()) != 0) _exit(126);
        if (!freopen(out.c_str(), "w", stdout)) _exit(126);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string program = BenchProgramPath();
        execl(program.c_str(), program.c_str(), "-server", "import.kws", nullptr);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    *peakKb = usage.ru_maxrss;
    std::ifstream in(out);
    std::string word;
    *rows = -1;
    in >> word >> *rows;
    std::remove((Folder() + "/parcels.TAB").c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_WfsImportPeakMemory(benchmark::State& state) {
    long long smallBytes = 0, largeBytes = 0;
    long smallRows = 0, largeRows = 0, smallPeak = 0, largePeak = 0;
    for (auto _ : state) {
        const bool small = Import(20000, &smallBytes, &smallRows, &smallPeak);
        const bool large = Import(200000, &largeBytes, &largeRows, &largePeak);
        if (!small || !large || smallRows != 20000 || largeRows != 200000) {
            state.SkipWithError("an import did not give all its rows");
            return;
        }
    }
    state.counters["answer_20k_MB"] = static_cast<double>(smallBytes) / 1e6;
    state.counters["answer_200k_MB"] = static_cast<double>(largeBytes) / 1e6;
    state.counters["peak_20k_MB"] = smallPeak / 1024.0;
    state.counters["peak_200k_MB"] = largePeak / 1024.0;
    state.counters["ratio"] = static_cast<double>(largePeak) / static_cast<double>(smallPeak);
}
BENCHMARK(BM_WfsImportPeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
