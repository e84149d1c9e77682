// Shared main of the test programs: a private settings file, no display, and
// the runtime started as the program starts it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "frame/startup.h"
#include "tests/support/testsupport.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string registry = OrvTestTempDir() + "/registry.txt";
    setenv("ORVANE_REGISTRY", registry.c_str(), 1);
    std::string config = OrvTestTempDir() + "/config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // Files a test makes under a relative name land in the private folder, never in the tree.
    std::string work = OrvTestTempDir() + "/work";
    mkdir(work.c_str(), 0700);
    if (chdir(work.c_str()) != 0) {
        std::fprintf(stderr, "cannot enter %s\n", work.c_str());
        return 1;
    }
    char why[512];
    if (!RuntimeStart(why, sizeof why)) {
        std::fprintf(stderr, "cannot start the runtime: %s\n", why);
        return 1;
    }
    int rc = RUN_ALL_TESTS();
    RuntimeStop();
    return rc;
}
