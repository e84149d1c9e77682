// Inputs the fuzz targets found to hang or to misbehave, replayed the way the
// targets run them: a table made by the program's own statements with one of
// its files replaced by the input, opened, walked and closed.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/tablewalk.h"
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
