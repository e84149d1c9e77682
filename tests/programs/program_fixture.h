/*
 * Redirects printed text into one global string and puts the run state back around each test, so a
 * test can compare its whole output at once. A listing passes through Asm to bytes, Write to a
 * file and Run to the file runner; RunListing chains the three. Capture appends, so a test that
 * runs several programs must empty the string between runs.
 */
#pragma once
// What the compiled-program tests share: the printed lines captured, the run
// state reset around each test, and listings assembled into .ksx files in the
// test's folder and run through the file runner.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/apprec.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "kestrel/filerun.h"
#include "kestrel/hooks.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"
#include "kestrel/statements.h"
#include "tests/support/ksxasm.h"
#include "tests/support/testsupport.h"

inline std::string gProgramOut;

inline void ProgramCapture(const char* text) {
    gProgramOut += text;
    gProgramOut += "\n";
}

class ProgramFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        gProgramOut.clear();
        SetPrintOutput(ProgramCapture);
        ErrClear();
        ErrSetDisplayMode(1);
        FrameBoxLogReset();
        ClearAppExitRequest();
        KestrelSetHooks(nullptr);
    }
    void TearDown() override {
        EndAllApplications();
        KestrelSetHooks(nullptr);
        SetPrintOutput(nullptr);
        ClearAppExitRequest();
        ErrClear();
        // Put back last, so a state left by a program that ended cannot stop the next test's
        // program.
        SetProgramRunState(kProgramRunning);
    }
    // Uses EXPECT because ASSERT needs a void function; after a failed assembly the test goes on
    // with whatever bytes there are.
    static std::vector<std::uint8_t> Asm(const std::string& listing, ksxasm::Layout* layout = nullptr) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(ksxasm::Assemble(listing, &bytes, &error, layout)) << error;
        return bytes;
    }
    // The stream closes on return, so the file is complete before Run opens it.
    static std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string path = OrvTestFolder("programs") + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static Flag16 Run(const std::string& path) { return RunFileByHeader(path.c_str(), 0, nullptr, 0); }
    static Flag16 RunListing(const std::string& listing, const std::string& name) {
        return Run(Write(name, Asm(listing)));
    }
};
