// A run of Insert statements and its commit. The edit keeps the new rows'
// map entries in memory until a change among them needs them in its row map
// file; the commit copies each new record as the edit wrote it when reading
// and writing it afresh would give the same bytes (no column index, no
// decimal text, no record written over), and reads and writes each row
// otherwise. Every way must give the same rows, read during the edit and
// after the commit, and the same data file.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"

namespace {

constexpr int kRows = 12000;

// Row i's text: empty, trailing blanks, exactly the width, too long, a leading blank.
std::string TextOf(int i) {
    static const char* const kTexts[] = {"", "trailing   ", "exactly12chr", "longer than twelve", " lead"};
    return std::string(kTexts[i % 5]) + (i % 5 == 0 ? "" : std::to_string(i % 7));
}

std::string InsertOf(int i) {
    const std::string n = std::to_string(i);
    return "Insert Into T (A, B, C, D, E, F) Values (" + n + ", \"" + TextOf(i) + "\", " + n +
           ".125, \"2024" + (i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "15\", \"" +
           (i % 2 ? "T" : "F") + "\", -" + std::to_string(i % 30000) + ")\n";
}

struct Way {
    const char* name;
    const char* afterCreate;  // statements run after the table is made
    const char* beforeCommit;
};

struct WayRun {
    RunResult result;
    std::string data, rows;
};

WayRun RunWay(const Way& way) {
    std::string script = kWorkspaceHeader;
    script +=
        "Create Table T (A Integer, B Char(12), C Float, D Date, E Logical, F SmallInt) File \"t.tab\"\n";
    script += way.afterCreate;
    for (int i = 1; i <= kRows; ++i) script += InsertOf(i);
    // Rows of the edit read back before the commit: the first, one in the middle, the last.
    for (int row : {1, kRows / 2, kRows})
        script += "Fetch Rec " + std::to_string(row) +
                  " From T\nPrint Str$(T.A) + \"|\" + T.B + \"|\" + Str$(T.F)\n";
    script += way.beforeCommit;
    script +=
        "Commit Table T\nPrint TableInfo(T, 8)\nExport T Into \"rows.txt\" Type ASCII Delimiter \",\"\n";
    WayRun run;
    RunOptions options;
    options.timeoutMs = 60000;
    run.result = RunStatements(script, options);
    run.data = ReadTextFile(run.result.folder + "/work/t.dat");
    run.rows = ReadTextFile(run.result.folder + "/work/rows.txt");
    return run;
}

TEST(InsertCommit, CopiedRewrittenAndIndexedCommitsGiveTheSameRowsAndDataFile) {
    const Way ways[] = {
        {"copied", "", ""},
        // Row 6 written over with the values it has: its map entry leaves the
        // memory for the file, and the commit writes every row afresh.
        {"rewritten", "", "Update T Set B = \"trailing   6\" Where RowID = 6\n"},
        {"indexed", "Create Index On T (B)\n", ""},
    };
    const std::string middle = std::to_string(kRows / 2);
    const std::string last = std::to_string(kRows);
    const std::string expectOut = "1|trailing   1|-1\n" + middle + "||-" + middle + "\n" + last + "||-" +
                                  last + "\n" + std::to_string(kRows) + "\n";
    WayRun first;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        WayRun run = RunWay(way);
        ASSERT_TRUE(run.result.Succeeded()) << run.result.Describe();
        EXPECT_EQ(run.result.out, expectOut);
        ASSERT_FALSE(run.data.empty());
        if (first.data.empty()) {
            first = run;
            // The export ends its lines with CR LF and gives numbers to 7 digits.
            for (const std::string& want : {std::string("1,\"trailing   1\",1.125,20240215,T,-1\r\n"),
                                            std::string("3,\"longer than\",3.125,20240415,T,-3\r\n"),
                                            std::string("5,\"\",5.125,20240615,T,-5\r\n"),
                                            last + ",\"\"," + last + ".12,20240115,F,-" + last + "\r\n"})
                EXPECT_NE(run.rows.find(want), std::string::npos) << want;
            continue;
        }
        EXPECT_EQ(run.rows, first.rows);
        EXPECT_TRUE(run.data == first.data) << "the data files differ";
    }
}

}  // namespace
