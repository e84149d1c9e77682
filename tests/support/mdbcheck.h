#pragma once
// mdbtools' own programs (mdb-tables, mdb-schema, mdb-export, Debian's
// mdbtools) as the outside check of the Access databases the program writes.
#include <string>
#include <vector>

// Whether the programs are installed; `missing` names the first one that is not.
bool MdbToolsPresent(std::string* missing);

#define ORV_REQUIRE_MDB_TOOLS()                            \
    do {                                                   \
        std::string orvMissing_;                           \
        if (!MdbToolsPresent(&orvMissing_)) {              \
            if (OrvToolsRequired()) FAIL() << orvMissing_; \
            GTEST_SKIP() << orvMissing_;                   \
        }                                                  \
    } while (0)

// The user tables mdb-tables lists; an empty list with `ok` false when it failed.
std::vector<std::string> MdbToolTables(const std::string& db, bool* ok = nullptr);
// mdb-schema's text for one table (an empty text when it failed).
std::string MdbToolSchema(const std::string& db, const std::string& table);
// mdb-export's records of a table: the field names first, then one line per
// record, fields apart by '|', texts unquoted, dates as yyyy-mm-dd; empty when it failed.
std::vector<std::string> MdbToolRows(const std::string& db, const std::string& table);
