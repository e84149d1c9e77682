/*
 * Runs the mdbtools programs as child processes through RunTool and turns their standard output
 * into lines or text. A tool that fails gives an empty result, whatever it printed before failing.
 */
#include "tests/support/mdbcheck.h"

#include <sstream>

#include "tests/support/progrun.h"

namespace {

std::vector<std::string> MdbLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

RunResult MdbTool(const std::vector<std::string>& argv) {
    return RunTool(argv, ".", 30000);
}

}  // namespace

bool MdbToolsPresent(std::string* missing) {
    for (const char* tool : {"mdb-tables", "mdb-schema", "mdb-export"}) {
        // "command -v" is built into the shell, hence the sh; the loop ends at the first tool that
        // is missing.
        RunResult r = RunTool({"sh", "-c", std::string("command -v ") + tool}, ".", 10000);
        if (!r.Succeeded()) {
            if (missing) *missing = std::string(tool) + " is not installed (Debian's mdbtools)";
            return false;
        }
    }
    return true;
}

std::vector<std::string> MdbToolTables(const std::string& db, bool* ok) {
    RunResult r = MdbTool({"mdb-tables", "-1", db});
    // An empty list alone is ambiguous: `ok` tells a database without tables from a failed run.
    if (ok) *ok = r.Succeeded();
    return r.Succeeded() ? MdbLines(r.out) : std::vector<std::string>{};
}

std::string MdbToolSchema(const std::string& db, const std::string& table) {
    RunResult r = MdbTool({"mdb-schema", "-T", table, db});
    return r.Succeeded() ? r.out : std::string();
}

std::vector<std::string> MdbToolRows(const std::string& db, const std::string& table) {
    // With quoting off, a '|' inside a text looks the same as a field separator.
    RunResult r = MdbTool({"mdb-export", "-d", "|", "-Q", "-D", "%Y-%m-%d", "-T", "%Y-%m-%d", db, table});
    return r.Succeeded() ? MdbLines(r.out) : std::vector<std::string>{};
}
