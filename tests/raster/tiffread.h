#pragma once
// Grids the program wrote, read back by another reader: python3's tifffile.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"

// What python3 prints of `expression` over the array g of the grid `file`.
inline RunResult PrintTiff(const std::string& file, const std::string& expression, const std::string& dir) {
    return RunTool(
        {"/usr/bin/python3", "-c",
         "import sys, tifffile; g = tifffile.imread(sys.argv[1]); print(" + expression + ")", file},
        dir);
}

// Skips the test when that read failed for want of tifffile (a failure on CI).
#define ORV_REQUIRE_TIFFFILE(read)                                                     \
    do {                                                                               \
        if (!(read).Succeeded() && (read).err.find("tifffile") != std::string::npos) { \
            if (OrvToolsRequired()) FAIL() << "python3-tifffile is missing";           \
            GTEST_SKIP() << "python3-tifffile is missing";                             \
        }                                                                              \
    } while (0)
