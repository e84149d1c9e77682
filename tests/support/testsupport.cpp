#include "tests/support/testsupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "core/errors.h"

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
        if (e.messageId == -1) continue;
        if (!ids.empty()) ids += ",";
        ids += std::to_string(e.messageId);
    }
    ErrClear();
    return ids;
}
