/*
 * Gives test programs a temporary folder made on first use, fixture paths, file and shell reads,
 * and a view of the error queue as text. OrvTestFolder builds on the folder OrvTestTempDir keeps
 * for the process. Reading the queued numbers also clears the queue, so a second read starts
 * afresh.
 */
#include "tests/support/testsupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"

namespace {
std::string gTemp;
void RemoveTemp() {
    if (!gTemp.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(gTemp, ec);
    }
}
}  // namespace

const std::string& OrvTestTempDir() {
    if (gTemp.empty()) {
        char tmpl[] = "/tmp/orvane-test-XXXXXX";
        char* dir = mkdtemp(tmpl);
        gTemp = dir ? dir : "/tmp";
        std::atexit(RemoveTemp);
    }
    return gTemp;
}

std::string OrvTestData(const std::string& relative) {
#ifdef ORV_TEST_DATA_DIR
    return std::string(ORV_TEST_DATA_DIR) + "/" + relative;
#else
    return "tests/data/" + relative;
#endif
}

std::string OrvTestQueuedIds() {
    std::string ids;
    ErrEntryView e;
    for (int i = 0; ErrGetEntry(i, &e); ++i) {
        // Entries numbered -1 are left out but still cleared below: 12, -1, 40 comes back as
        // "12,40".
        if (e.messageId == -1) continue;
        if (!ids.empty()) ids += ",";
        ids += std::to_string(e.messageId);
    }
    ErrClear();
    return ids;
}

QueuedErrors::QueuedErrors() : previous(ErrGetDisplayMode()) {
    ErrClear();
    ErrSetDisplayMode(2);
}

QueuedErrors::~QueuedErrors() {
    // Puts back the mode found on entry rather than a fixed one, so guards can nest; an inner
    // guard still empties the queue its outer one shares.
    ErrSetDisplayMode(previous);
    ErrClear();
}

std::string OrvTestFolder(const std::string& name) {
    std::string dir = OrvTestTempDir() + "/" + name;
    FolderCreateTree(dir.c_str());
    return dir;
}

bool OrvTestFileExists(const std::string& path) {
    return PathFileExists(path.c_str(), kFileKindAnyName) != 0;
}

std::string OrvTestLastPart(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // A path that ends in a slash gives an empty string.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string OrvTestReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string OrvTestShellOutput(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}
