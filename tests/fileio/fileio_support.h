#pragma once
// What the interchange tests share: the fixtures made once per test program
// by the outside tools, statement files run through the built program, and
// their printed lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/progrun.h"

// The folder of the fixtures (made on first use), or "" with `why` when the
// outside tools are missing.
const std::string& FixtureFolder(std::string* why);

// Skips the test without the outside tools; on CI that is a failure.
#define ORV_REQUIRE_FIXTURES(folder)                   \
    std::string folder;                                \
    do {                                               \
        std::string orvWhy_;                           \
        folder = FixtureFolder(&orvWhy_);              \
        if (folder.empty()) {                          \
            if (OrvToolsRequired()) FAIL() << orvWhy_; \
            GTEST_SKIP() << orvWhy_;                   \
        }                                              \
    } while (0)

// Runs a Python checker of the tests' folder (/usr/bin/python3 NAME ARGS...).
RunResult RunChecker(const std::string& script, const std::vector<std::string>& args);

// The statement body run headless with the workspace header in `dir`.
RunResult RunIn(const std::string& dir, const std::string& body, const std::string& name = "test.kws");

// The lines of the output that hold `|`, split at it.
std::vector<std::vector<std::string>> Rows(const std::string& out);

// Statements that print one line per row of a grouping select:
// "key|count|area|length" for the rows of `table` grouped by `key`.
std::string GroupedPrint(const std::string& table, const std::string& key, int rows);

bool Has(const std::string& text, const std::string& part);
bool FileThere(const std::string& path);
// The names in `dir` that begin with `stem` (any case).
std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& stem);
std::string Quote(const std::string& path);

// An image read from a PNG file (8-bit grey, RGB, RGBA or palette, not interlaced).
struct PngImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row from the top
    std::uint32_t At(int x, int y) const;
    // The pixels of `colour` within a square of `radius` around (x, y).
    int CountNear(int x, int y, int radius, std::uint32_t colour) const;
    long Count(std::uint32_t colour) const;
};
// False with `why` when the file is not a PNG this reader takes.
bool ReadPng(const std::string& path, PngImage* image, std::string* why);
