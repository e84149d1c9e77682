// scripts/check-packages, run on a copy of what it reads (scripts/, bench/,
// .ci/ and the tests' sources): it passes on the tree as it stands and fails,
// naming the module or program and its package, when install-deps lacks a
// package the tree uses or a source uses something no table knows.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

// The files of the tree that the check reads, copied into a new folder: the
// tests without their data, but with the data's Python scripts.
std::string CopyOfTree() {
    const fs::path from = ORV_SOURCE_DIR;
    const fs::path to = NewRunFolder("tree");
    for (const char* folder : {"scripts", "bench", ".ci", "tests"}) {
        for (auto it = fs::recursive_directory_iterator(from / folder);
             it != fs::recursive_directory_iterator(); ++it) {
            const fs::path rel = fs::relative(it->path(), from);
            const bool data = rel.string().rfind("tests/data/", 0) == 0;
            if (it->is_directory()) {
                if (!data) fs::create_directories(to / rel);
                continue;
            }
            if (data && it->path().extension() != ".py") continue;
            fs::create_directories((to / rel).parent_path());
            fs::copy_file(it->path(), to / rel, fs::copy_options::copy_symlinks);
        }
    }
    return to.string();
}

// install-deps without the package's line.
void DropPackage(const std::string& tree, const std::string& package) {
    const std::string path = tree + "/scripts/install-deps";
    std::istringstream in(ReadTextFile(path));
    std::string out, line;
    int dropped = 0;
    while (std::getline(in, line)) {
        if (line == "  " + package) {
            ++dropped;
            continue;
        }
        out += line + "\n";
    }
    ASSERT_EQ(dropped, 1) << package << " is not a line of PACKAGES";
    ASSERT_TRUE(WriteTextFile(path, out));
}

struct PackageCase {
    const char* name;
    const char* dropped;  // a package taken out of install-deps, or null
    const char* fixture;  // a source of tests/data/scripts added to the copy, or null
    const char* file;     // as that file of the tree
    const char* said;     // what the check must say
};

const PackageCase kPackageCases[] = {
    {"pyprojDropped", "python3-pyproj", nullptr, nullptr,
     "tests/gmlbridge/wfs_owslib.py: the Python module pyproj needs the Debian package python3-pyproj, which "
     "scripts/install-deps does not install"},
    {"tkDropped", "python3-tk", nullptr, nullptr,
     "the Python module tkinter needs the Debian package python3-tk"},
    {"xvfbDropped", "xvfb", nullptr, nullptr,
     "tests/support/xdesk.cpp: the program Xvfb needs the Debian package xvfb"},
    {"serverDropped", "postgresql-15", nullptr, nullptr,
     "scripts/pgserver: the program pg_ctl needs the Debian package postgresql-15"},
    {"mapserverDropped", "mapserver-bin", nullptr, nullptr,
     "the program mapserv needs the Debian package mapserver-bin"},
    {"popplerDropped", "poppler-utils", nullptr, nullptr,
     "the program pdftoppm needs the Debian package poppler-utils"},
    {"odbcDropped", "libsqliteodbc", nullptr, nullptr,
     "the file /usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so needs the Debian package libsqliteodbc"},
    {"newImport", nullptr, "newimport_test.cpp.in", "tests/core/newimport_test.cpp",
     "tests/core/newimport_test.cpp: the Python module frobnicate has no Debian package in "
     "scripts/check-packages"},
    {"newScript", nullptr, "frob_check.py.in", "tests/core/frob_check.py",
     "tests/core/frob_check.py: the Python module frobnicate has no Debian package"},
    {"newProgram", nullptr, "newprogram_test.cpp.in", "tests/core/newprogram_test.cpp",
     "tests/core/newprogram_test.cpp: the program frobtool has no Debian package"},
    {"newCommandLine", nullptr, "newshell_test.cpp.in", "tests/core/newshell_test.cpp",
     "tests/core/newshell_test.cpp: the program frobsum has no Debian package"},
    {"newScriptCommand", nullptr, "frob.in", "scripts/frob",
     "scripts/frob: the program frobinfo has no Debian package"},
};

RunResult RunCheck(const std::string& tree) {
    return RunTool({"/usr/bin/python3", tree + "/scripts/check-packages"}, tree, 120000);
}

}  // namespace

TEST(CheckPackages, PassesOnTheTreeAsItStands) {
    const std::string tree = CopyOfTree();
    RunResult r = RunCheck(tree);
    EXPECT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "check-packages: install-deps installs the packages of every one used"))
        << r.out;
}

TEST(CheckPackages, FailsNamingWhatLacksItsPackage) {
    const std::string tree = CopyOfTree();
    const std::string deps = ReadTextFile(tree + "/scripts/install-deps");
    for (const PackageCase& c : kPackageCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteTextFile(tree + "/scripts/install-deps", deps));
        if (c.dropped) DropPackage(tree, c.dropped);
        if (c.file) {
            ASSERT_TRUE(WriteTextFile(tree + "/" + c.file,
                                      ReadTextFile(OrvTestData(std::string("scripts/") + c.fixture))));
        }
        RunResult r = RunCheck(tree);
        EXPECT_EQ(r.exitCode, 1) << r.Describe();
        EXPECT_TRUE(TextHas(r.out, c.said)) << r.out;
        if (c.file) fs::remove(tree + "/" + c.file);
    }
}
