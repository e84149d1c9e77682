#pragma once
// Statement-file cases run by the built program from outside (RunProgram):
// the folder tests/data/<area>/run is copied whole, with its subfolders, into
// the run's working folder and <case>.kws is run there headless. Its standard
// output must equal <case>.out (when there is one); every line of <case>.err
// must appear in its standard error, which must be empty when there is no
// <case>.err; it must exit with the given status, neither killed nor hung.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

// Runs the case; `prepare` (when given) readies the copied folder first, e.g.
// makes a compiled program from its listing. The run's working folder is
// left for checks in `workDir`.
inline RunResult RunProgramCase(const std::string& area, const std::string& name,
                                const std::function<bool(const std::string&)>& prepare = {},
                                std::string* workDir = nullptr) {
    RunOptions o;
    PrepareRunFolders(&o);
    std::error_code ec;
    std::filesystem::copy(
        OrvTestData(area + "/run"), o.workDir,
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
    if (workDir) *workDir = o.workDir;
    RunResult failed;
    failed.folder = o.folder;
    if (ec) {
        failed.why = "cannot copy the case folder: " + ec.message();
        return failed;
    }
    if (prepare && !prepare(o.workDir)) {
        failed.why = "cannot ready the case folder";
        return failed;
    }
    return RunProgram({name + ".kws"}, o);
}

// Runs the case and checks it; the run's working folder is left in `workDir`.
inline void ExpectProgramCase(const std::string& area, const std::string& name, int status,
                              const std::function<bool(const std::string&)>& prepare = {},
                              std::string* workDir = nullptr) {
    RunResult r = RunProgramCase(area, name, prepare, workDir);
    ASSERT_TRUE(r.started) << r.Describe();
    ASSERT_FALSE(r.timedOut) << r.Describe();
    EXPECT_EQ(r.signal, 0) << r.Describe();
    EXPECT_EQ(r.exitCode, status) << r.Describe();
    std::string base = OrvTestData(area + "/run/" + name);
    if (std::filesystem::exists(base + ".out")) {
        EXPECT_EQ(r.out, ReadTextFile(base + ".out")) << r.Describe();
    }
    if (std::filesystem::exists(base + ".err")) {
        std::istringstream lines(ReadTextFile(base + ".err"));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) {
                EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.Describe();
            }
        }
    } else {
        EXPECT_EQ(r.err, "") << r.Describe();
    }
}
