// The run time around compiled programs: sub-selects inside their
// statements, idle checks and the user break while they run, the
// automation handlers and globals, menu commands and the custom tool.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/apprec.h"
#include "core/boxes.h"
#include "core/errors.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/filerun.h"
#include "kestrel/layer.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"
#include "kestrel/statements.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "tests/support/ksxasm.h"
#include "tests/support/testsupport.h"

namespace {

std::string gOut;

void Capture(const char* text) {
    gOut += text;
    gOut += "\n";
}

class Runtime : public ::testing::Test {
  protected:
    void SetUp() override {
        gOut.clear();
        SetPrintOutput(Capture);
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
        SetProgramRunState(kProgramRunning);
    }
    static std::string Write(const std::string& name, const std::string& listing) {
        std::vector<std::uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(ksxasm::Assemble(listing, &bytes, &error)) << error;
        std::string path = OrvTestFolder("programs") + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static Flag16 RunListing(const std::string& listing, const std::string& name = "rt.ksx") {
        return RunFileByHeader(Write(name, listing).c_str(), 0, nullptr, 0);
    }
};

Flag16 RunText(const std::string& text) {
    return RunStatements(text.c_str(), 0, 0, nullptr);
}

// The first column of every row of an open table, joined by ";".
std::string Rows(const char* alias) {
    TableRec* t = nullptr;
    if (!FindTableByNameEx(alias, nullptr, &t, 1) || !t) return "<not open>";
    std::string out;
    if (!AcquireTable(t)) return "<no acquire>";
    std::int32_t count = TableRowCount(t);
    for (std::int32_t r = 1; r <= count; ++r) {
        if (!FetchRow(t, kFetchRow, r, nullptr, nullptr, nullptr)) continue;
        char text[256];
        QueryColumnText(&TableColumns(t)[0], text, sizeof text);
        if (!out.empty()) out += ";";
        out += text;
    }
    ReleaseTable(t);
    return out;
}

// ---- sub-selects ------------------------------------------------------------------

class RuntimeSubSelect : public Runtime {
  protected:
    void SetUp() override {
        Runtime::SetUp();
        std::string dir = OrvTestFolder("rtsub");
        for (const char* name : {"towns", "mayors"})
            for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"})
                std::remove((dir + "/" + name + ext).c_str());
        const std::string text = "Create Table Towns (Name Char(20), Region Char(10), Pop Integer) File \"" +
                                 dir +
                                 "/towns\"\n"
                                 "Insert Into Towns Values (\"Alby\", \"North\", 100)\n"
                                 "Insert Into Towns Values (\"Brill\", \"South\", 300)\n"
                                 "Insert Into Towns Values (\"Cray\", \"North\", 200)\n"
                                 "Insert Into Towns Values (\"Dorn\", \"East\", 50)\n"
                                 "Create Table Mayors (Town Char(20), Mayor Char(20)) File \"" +
                                 dir +
                                 "/mayors\"\n"
                                 "Insert Into Mayors Values (\"Alby\", \"Ann\")\n"
                                 "Insert Into Mayors Values (\"Dorn\", \"Dee\")\n";
        ASSERT_EQ(RunText(text), 1) << OrvTestQueuedIds();
    }
    void TearDown() override {
        RunText("Close All");
        OrvTestQueuedIds();
        Runtime::TearDown();
    }
};

struct SubCase {
    const char* where;  // the Where expression of the listing, in postfix
    const char* rows;
};

TEST_F(RuntimeSubSelect, SubSelectsInAProgramsSelect) {
    const SubCase cases[] = {
        // In: the rows of the sub-select are the list of "=" Any.
        {"{@Name (Select {@Town} From {@Mayors}) any:=}", "Alby;Dorn"},
        {"{@Name (Select {@Town} From {@Mayors}) all:<>}", "Brill;Cray"},
        // A sub-select with its own Where, and one used as a value.
        {"{@Pop (Select {@Pop} From {@Towns} Where {@Region \"North\" =}) all:>=}", "Brill;Cray"},
        {"{@Pop (Select {@Pop} From {@Towns} Where {@Name \"Cray\" =}) >}", "Brill"},
        // The sub-select in the middle of the expression: what follows is read on.
        {"{@Pop (Select {@Pop} From {@Towns} Where {@Name \"Alby\" =}) = @Region \"North\" = and}", "Alby"},
    };
    for (const SubCase& c : cases) {
        gOut.clear();
        std::string listing =
            std::string("version 780\nproc Main\n  stmt Select {@Name} From {@Towns} Where ") + c.where +
            " Into {@Res}\n  stmt Print {\"done\"}\nend\n";
        EXPECT_EQ(RunListing(listing), 1) << c.where << " " << OrvTestQueuedIds();
        EXPECT_EQ(gOut, "done\n") << c.where;
        EXPECT_EQ(Rows("Res"), c.rows) << c.where;
        RunText("Close Table Res");
    }
}

TEST_F(RuntimeSubSelect, ASubSelectValueOfManyRowsStopsTheProgram) {
    std::string listing =
        "version 780\nproc Main\n  stmt Select {@Name} From {@Towns} Where {@Pop (Select {@Pop} From "
        "{@Towns}) >} "
        "Into {@Res}\n  stmt Print {\"not reached\"}\nend\n";
    QueuedErrors queued;
    ErrSetDisplayMode(2);
    EXPECT_EQ(RunListing(listing), 0);
    EXPECT_EQ(gOut, "");
    EXPECT_NE(OrvTestQueuedIds().find("879"), std::string::npos);
    EXPECT_EQ(FirstLoadedApp(), nullptr);
}

TEST_F(RuntimeSubSelect, ASubSelectOutsideASelectIsRefused) {
    std::string listing =
        "version 780\nproc Main\n  stmt Print {(Select {@Pop} From {@Towns} Where {@Name \"Cray\" "
        "=})}\nend\n";
    QueuedErrors queued;
    ErrSetDisplayMode(2);
    EXPECT_EQ(RunListing(listing), 0);
    EXPECT_EQ(gOut, "");
    EXPECT_FALSE(OrvTestQueuedIds().empty());
}

}  // namespace
