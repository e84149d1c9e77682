// Inputs the fuzz targets found to hang or to misbehave, replayed the way the
// targets run them: a table made by the program's own statements with one of
// its files replaced by the input, opened, walked and closed.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/tablewalk.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

struct Finding {
    const char* fixture;  // under tests/data/tables/fuzz/
    const char* table;    // template table: t native, d dBASE, x text
    const char* ext;      // the file the input replaces
    bool opens;
    const char* queued;  // message numbers queued by the walk
};

const Finding kFindings[] = {
    // Two empty leaves whose sibling links point at each other: walking the
    // index backwards went round them for ever.
    {"index_leaf_cycle.ind", "t", "ind", true, "972"},
    // A block centre near the edge of the coordinate range plus a negative
    // compact offset overflowed a 32-bit sum while the object was read; the
    // object's data then proves unreadable and is reported.
    {"map_centre_overflow.map", "t", "map", true, "1662"},
    // An index whose tree keeps keys longer than its column's: its keys were
    // copied past the column's key. The column cannot be bound to it.
    {"index_key_length.ind", "t", "ind", false, "501,505"},
    // A text file whose title of 31 or more characters starts with a digit:
    // its column name got the mark in front one byte past its field.
    {"text_title_digits.txt", "x", "txt", true, ""},
};

}  // namespace

TEST(FuzzFindings, DamagedFilesAreReadToTheEndWithoutHangOrOverflow) {
    QueuedErrors q;
    FuzzMakeTableTemplates(OrvTestFolder("fuzz_templates"));
    int n = 0;
    for (const Finding& f : kFindings) {
        std::string input = OrvTestReadFile(OrvTestData(std::string("tables/fuzz/") + f.fixture));
        ASSERT_FALSE(input.empty()) << f.fixture;
        std::string run = OrvTestFolder("fuzz_run" + std::to_string(n++));
        EXPECT_EQ(f.opens, FuzzTableInput(run, f.table, f.ext,
                                          reinterpret_cast<const std::uint8_t*>(input.data()), input.size()))
            << f.fixture;
        EXPECT_EQ(f.queued, OrvTestQueuedIds()) << f.fixture;
    }
}

// Access databases the fuzz target found to crash the database reader (a
// catalog without its page map) or to make it run out of memory (a table of
// millions of indexes): registering them through the program fails with its
// message, and the program ends as it should.
TEST(FuzzFindings, DamagedAccessDatabasesAreRefusedWithTheirMessage) {
    for (const char* fixture : {"access_catalog_map.mdb", "access_index_count.mdb"}) {
        SCOPED_TRACE(fixture);
        RunOptions o;
        PrepareRunFolders(&o);
        ASSERT_TRUE(WriteTextFile(o.workDir + "/x.mdb",
                                  OrvTestReadFile(OrvTestData(std::string("tables/fuzz/") + fixture))));
        RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                        "Register Table \"x.mdb\" Type ACCESS Table \"T\" Into \"x.tab\"\n"
                                        "Print \"registered\"\n",
                                    o);
        ASSERT_TRUE(r.started) << r.Describe();
        EXPECT_FALSE(r.timedOut) << r.Describe();
        EXPECT_EQ(r.signal, 0) << r.Describe();
        EXPECT_EQ(r.exitCode, 1) << r.Describe();
        EXPECT_TRUE(TextHas(r.err, "Unable to read the file to be registered as x.tab.")) << r.Describe();
        EXPECT_FALSE(OrvTestFileExists(o.workDir + "/x.tab"));
    }
}
