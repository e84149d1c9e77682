// Where conditions made of comparisons with constants, columns and variables,
// joined by And, Or and Not, give the same rows as the same condition with a
// function call in it (which the program always evaluates in full): numbers
// with the nearly-equal rule, negative numbers, blank and mixed-case texts,
// dates and the blank date, Between, and conditions on two columns. A grouped
// select and a join, each reading only some of their tables' columns, give
// the same rows as their fully evaluated forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/progrun.h"

namespace {

// T: six rows with a float, a text, a date and a small integer column.
const char* const kMakeT =
    "Create Table T (Id Integer, N Float, S Char(12), D Date, K SmallInt) File \"t.tab\"\n"
    "Insert Into T (Id, N, S, D, K) Values (1, 1.5, \"Apple\", \"20200115\", -3)\n"
    "Insert Into T (Id, N, S, D, K) Values (2, -2, \"apple\", \"20210601\", 0)\n"
    "Insert Into T (Id, N, S, D, K) Values (3, 0, \"\", \"\", 5)\n"
    "Insert Into T (Id, N, S, D, K) Values (4, 0.1 + 0.2, \"pear\", \"20220301\", 2)\n"
    "Insert Into T (Id, N, S, D, K) Values (5, 100, \"BANANA\", \"19991231\", -32000)\n"
    "Insert Into T (Id, N, S, D, K) Values (6, -0.5, \"banana split\", \"20200116\", 3)\n"
    "Commit Table T\n"
    "Create Table U (K SmallInt, Name Char(8)) File \"u.tab\"\n"
    "Insert Into U (K, Name) Values (0, \"zero\")\n"
    "Insert Into U (K, Name) Values (3, \"three\")\n"
    "Insert Into U (K, Name) Values (5, \"five\")\n"
    "Insert Into U (K, Name) Values (3, \"tres\")\n"
    "Commit Table U\n"
    "Dim lim As Float\nlim = 0.3\nDim nm As String\nnm = \"APPLE\"\n";

// The appended condition holds for every row, and its call keeps the program
// from testing the condition any other way than in full.
const char* const kInFull = " And Str$(1) = \"1\"";

struct Case {
    const char* where;
    const char* ids;  // the ids of the rows it selects, one a line; null: only the same as in full
};

const Case kCases[] = {
    {"N > 0", "1\n4\n5\n"},
    {"N >= -0.5 And N < 1", "3\n4\n6\n"},
    {"N = 0.3", "4\n"},
    {"N <> 0.3", "1\n2\n3\n5\n6\n"},
    {"N = lim", "4\n"},
    {"N > 0.3", "1\n5\n"},
    {"N <= 0.3", "2\n3\n4\n6\n"},
    {"Id = 4.000000000000001", "4\n"},
    {"Id < 4.000000000000001", "1\n2\n3\n"},
    {"-1 > N", "2\n"},
    {"N = -2 Or N = 100", "2\n5\n"},
    {"K = -3", "1\n"},
    {"S = \"APPLE\"", "1\n2\n"},
    {"S = nm", "1\n2\n"},
    {"S = \"BANANA SPLIT\"", "6\n"},
    {"S = \"\"", "3\n"},
    {"S <> \"\"", "1\n2\n4\n5\n6\n"},
    {"S > \"b\"", "4\n5\n6\n"},
    {"S < \"B\"", "1\n2\n3\n"},
    {"S = \"apple  \"", nullptr},
    {"D = \"20200115\"", "1\n"},
    {"D < \"20000101\"", "3\n5\n"},
    {"D >= \"20200116\"", "2\n4\n6\n"},
    {"D = \"\"", nullptr},
    {"Not (K Between -3 And 0)", "3\n4\n5\n6\n"},
    {"K Between 2 And 5 Or S = \"apple\"", "1\n2\n3\n4\n6\n"},
    {"Not (N > 0 Or S = \"apple\") And K >= 0", "3\n6\n"},
    {"N > K", "1\n5\n"},
    {"S = \"Pear\" And (D > \"20211231\" Or N < 0)", "4\n"},
    {"Not Not (N < 0) And Not (S = \"banana split\")", "2\n"},
    // A text constant on the left; a text filling its whole field; a column
    // compared with a constant and also tested by Between.
    {"\"b\" < S", "4\n5\n6\n"},
    {"S >= \"BANANA SPLIT\" And S < \"pear\"", "6\n"},
    {"S = \"apple\" Or S Between \"b\" And \"c\"", nullptr},
    // Number columns read from their fields in the record: negative small
    // integers, an integer column in Between, two such columns compared.
    {"K < 0", "1\n5\n"},
    {"K < -3 Or K >= 5", "3\n5\n"},
    {"Id Between 2 And 4 Or N = -0.5", "2\n3\n4\n6\n"},
    {"Id > K And N < Id", "2\n4\n6\n"},
};

std::string ExportAndClose(const std::string& alias, const std::string& file) {
    return "Export " + alias + " Into \"" + file + "\" Type ASCII Delimiter \",\"\nClose Table " + alias +
           "\n";
}

// A file's text with its lines in order ("sorted": in sorted order), ending in "\n".
std::string LinesOf(const std::string& path, bool sorted = false) {
    std::vector<std::string> lines;
    std::string text = ReadTextFile(path), line;
    for (char ch : text) {
        if (ch == '\r') continue;
        if (ch != '\n') {
            line += ch;
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    if (sorted) std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

RunResult RunOnTables(const std::string& text) {
    RunOptions options;
    PrepareRunFolders(&options);
    return RunStatements(std::string(kWorkspaceHeader) + kMakeT + text + "Print \"done\"\n", options);
}

TEST(WhereConditions, GiveTheSameRowsAsWhenEvaluatedInFull) {
    std::string text;
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const std::string n = std::to_string(i);
        text += std::string("Select Id From T Where ") + kCases[i].where + " Into F" + n + "\n" +
                ExportAndClose("F" + n, "fast" + n + ".txt") + "Select Id From T Where (" + kCases[i].where +
                ")" + kInFull + " Into G" + n + "\n" + ExportAndClose("G" + n, "full" + n + ".txt");
    }
    RunResult r = RunOnTables(text);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "done\n");
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].where);
        const std::string n = std::to_string(i);
        std::string fast = LinesOf(r.folder + "/work/fast" + n + ".txt");
        std::string full = LinesOf(r.folder + "/work/full" + n + ".txt");
        EXPECT_EQ(fast, full);
        if (kCases[i].ids) {
            EXPECT_EQ(fast, kCases[i].ids);
        }
    }
}

TEST(WhereConditions, GroupsAndJoinsReadingSomeColumnsAgreeWithFullEvaluation) {
    struct Query {
        const char* head;  // up to the Where
        const char* where;
        const char* tail;  // after it
        const char* rows;
    };
    const Query queries[] = {
        {"Select S, Count(*), Sum(N), Max(K) From T", "K > -5", " Group By S Order By S",
         "\"\",1,0,5\n\"Apple\",2,-0.5,0\n\"banana split\",1,-0.5,3\n\"pear\",1,0.3,2\n"},
        {"Select T.Id, U.Name, T.S From T, U", "T.K = U.K And T.N <= 0", "",
         "2,\"zero\",\"apple\"\n3,\"five\",\"\"\n6,\"three\",\"banana split\"\n6,\"tres\",\"banana "
         "split\"\n"},
        {"Select Id, S, K From T", "N < 10", " Order By K Desc", nullptr},
        // The column the Where compares is also the one the rows are ordered by.
        {"Select S, Id From T", "S <> \"pear\"", " Order By S", nullptr},
        // The sub-select's rows, read while the outer walk runs, are of the same table.
        {"Select Id, S From T", "RowID In (Select K From T Where K > 0)", "",
         "2,\"apple\"\n3,\"\"\n5,\"BANANA\"\n"},
    };
    std::string text;
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass joins through an index.
        if (pass == 1) text += "Create Index On U (K)\n";
        for (std::size_t i = 0; i < std::size(queries); ++i) {
            const std::string n = std::to_string(pass) + "_" + std::to_string(i);
            const Query& q = queries[i];
            text += std::string(q.head) + " Where " + q.where + q.tail + " Into F\n" +
                    ExportAndClose("F", "fast" + n + ".txt") + q.head + " Where (" + q.where + ")" + kInFull +
                    q.tail + " Into G\n" + ExportAndClose("G", "full" + n + ".txt");
        }
    }
    RunResult r = RunOnTables(text);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < std::size(queries); ++i) {
            SCOPED_TRACE(std::string(queries[i].head) + (pass ? " (indexed)" : ""));
            const std::string n = std::to_string(pass) + "_" + std::to_string(i);
            const std::string fastPath = r.folder + "/work/fast" + n + ".txt";
            std::string fast = LinesOf(fastPath);
            EXPECT_EQ(fast, LinesOf(r.folder + "/work/full" + n + ".txt"));
            EXPECT_FALSE(fast.empty());
            // Equal join keys come in the inner table's order or its index's.
            if (queries[i].rows) {
                EXPECT_EQ(LinesOf(fastPath, true), queries[i].rows);
            }
        }
    }
}

}  // namespace
