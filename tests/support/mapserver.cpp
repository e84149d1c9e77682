// The tests' map server: the Python script started and stopped.
#include "tests/support/mapserver.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
constexpr char kPython[] = "/usr/bin/python3";
}  // namespace

bool MapServerToolsPresent(std::string* why) {
    if (access("/usr/bin/mapserv", X_OK) != 0 && !ToolPresent("mapserv")) {
        if (why) *why = "MapServer (Debian cgi-mapserver) is not installed";
        return false;
    }
    // The import runs in the same interpreter that Start and Fetch use, so a module installed for
    // another Python does not count.
    RunResult r = RunTool({kPython, "-c", "import shapefile"}, "/", 20000);
    if (!r.Succeeded()) {
        if (why) *why = "Python's shapefile module (Debian python3-pyshp) is not installed";
        return false;
    }
    return true;
}

bool TestMapServer::Start(std::string* why) {
    // A second Start ends the earlier server first, so one object never has two of them.
    Stop();
    folder_ = NewRunFolder("mapserver");
    ChildSpec spec;
    spec.argv = {kPython, ORV_MAPSERV_SCRIPT, folder_};
    spec.dir = folder_;
    spec.errFile = folder_ + "/server.err";
    if (!child_.Start(spec, why)) return false;
    const std::string portFile = folder_ + "/port";
    // The child's death ends the wait too, so a script that fails at once does not cost the full
    // 30 seconds; the second look for the port file tells the two cases apart.
    if (!WaitUntil([&] { return access(portFile.c_str(), R_OK) == 0 || !child_.Running(); }, 30000) ||
        access(portFile.c_str(), R_OK) != 0) {
        if (why) *why = "the map server did not start: " + ReadTextFile(folder_ + "/server.err");
        Stop();
        return false;
    }
    // atoi gives 0 for text that is no number, so an empty or garbled port file makes Start return
    // false.
    port_ = std::atoi(ReadTextFile(portFile).c_str());
    return port_ > 0;
}

void TestMapServer::Stop() {
    // folder_ stays set, so Requests can still read the log after a stop.
    if (child_.Started() && !child_.Ended()) child_.Stop(2000);
    port_ = 0;
}

std::string TestMapServer::Url(const std::string& route) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + route + "?";
}

std::vector<std::string> TestMapServer::Requests() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadTextFile(folder_ + "/requests.log"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

bool TestMapServer::Fetch(const std::string& url, const std::string& file, std::string* why) const {
    const std::string code =
        "import sys, urllib.request\n"
        "data = urllib.request.urlopen(sys.argv[1], timeout=60).read()\n"
        "open(sys.argv[2], 'wb').write(data)\n";
    // The URL and the file go in as arguments, not pasted into the script, so quotes in them need
    // no escaping.
    RunResult r = RunTool({kPython, "-c", code, url, file}, folder_, 90000);
    if (!r.Succeeded() && why) *why = r.Describe();
    return r.Succeeded();
}
