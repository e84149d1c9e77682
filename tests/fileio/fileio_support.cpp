#include "tests/fileio/fileio_support.h"

#include <strings.h>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char* const kPython = "/usr/bin/python3";

}  // namespace

RunResult RunChecker(const std::string& script, const std::vector<std::string>& args) {
    std::string folder = NewRunFolder("checker");
    ChildSpec spec;
    spec.argv = {kPython, std::string(ORV_FILEIO_SCRIPTS) + "/" + script};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.outFile = folder + "/out.txt";
    spec.errFile = folder + "/err.txt";
    RunResult r;
    ChildProcess child;
    std::string why;
    r.started = child.Start(spec, &why);
    r.why = why;
    if (!r.started) return r;
    r.timedOut = !child.WaitExit(ScaledMs(120000));
    if (r.timedOut) child.Kill();
    r.exitCode = child.ExitCode();
    r.signal = child.Signal();
    r.out = ReadTextFile(spec.outFile);
    r.err = ReadTextFile(spec.errFile);
    return r;
}

const std::string& FixtureFolder(std::string* why) {
    static std::string folder, failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::string made = NewRunFolder("fixtures");
        RunResult r = RunChecker("make_fixtures.py", {made});
        if (r.Succeeded())
            folder = made;
        else
            failure = "the fixtures could not be made (python3-ezdxf, python3-pyshp, python3-shapely): " +
                      r.Describe();
    }
    if (why) *why = failure;
    return folder;
}

RunResult RunIn(const std::string& dir, const std::string& body, const std::string& name) {
    RunOptions o;
    o.workDir = dir;
    PrepareRunFolders(&o);
    return RunStatements(std::string(kWorkspaceHeader) + body, o, name);
}

std::vector<std::vector<std::string>> Rows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find('|') == std::string::npos) continue;
        std::vector<std::string> cells;
        std::size_t at = 0;
        for (;;) {
            std::size_t bar = line.find('|', at);
            cells.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

std::string GroupedPrint(const std::string& table, const std::string& key, int rows) {
    std::string s = "Select " + key +
                    ", Count(*), Sum(Area(obj, \"sq m\")), Sum(ObjectLen(obj, \"m\")) From " + table +
                    " Group By 1 Order By 1 Into Grouped\n";
    s += "Print \"groups \" + TableInfo(Grouped, 8)\n";
    s += "Fetch First From Grouped\n";
    for (int i = 0; i < rows; ++i)
        s += "Print Grouped.col1 + \"|\" + Grouped.col2 + \"|\" + Grouped.col3 + \"|\" + Grouped.col4\n"
             "Fetch Next From Grouped\n";
    return s;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool FileThere(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& stem) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string n = e.path().filename().string();
        if (n.size() >= stem.size() && strncasecmp(n.c_str(), stem.c_str(), stem.size()) == 0)
            names.push_back(n);
    }
    return names;
}

std::string Quote(const std::string& path) {
    return "\"" + path + "\"";
}
