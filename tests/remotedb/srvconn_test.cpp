// The names the table chooser leaves out on SQL Server with the spatial
// extension: the extension's own tables.
#include "remotedb/srvconn.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerChooserNames, ExtensionTablesAreHidden) {
    struct NameCase {
        const char* name;
        bool hidden;
    };
    const NameCase cases[] = {
        {"T#1x2", true},     {"shop#12_7", true}, {"a#b#c#d", false},  {"a#b#c", false},
        {"a#b#c#d#e", true}, {"shop", false},     {"shop#", false},    {"shop#x1", false},
        {"#1#2#3", true},    {"T#12", false},     {"route#3#4", true},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SrvTableNameIsHidden(c.name) != 0, c.hidden);
    }
    EXPECT_EQ(SrvTableNameIsHidden(nullptr), 0);
}

}  // namespace
