// Statements cut off at every character: each prefix either runs or fails
// with a reported error, and leaves nothing behind (run under valgrind, a
// prefix that leaks or reads past its buffers shows here).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "kestrel/statements.h"
#include "kestrel/variables.h"
#include "tests/kestrel/kestrel_test_util.h"

namespace {

// Feeds Kestrel statements that are cut short, and table functions with odd arguments, to the
// interpreter and checks how they end. RunPrefixes does the cutting: the object and table tests
// hand it a setup text and a statement, and it runs the setup again before each prefix. Variables
// and open tables belong to the session and outlast a call, so each round clears the variables,
// and closes the tables once the prefix has run. The last test cuts nothing; it loops over
// argument codes instead. The table tests put their files in the folder made here.
std::string Folder() {
    std::string dir = OrvTestTempDir() + "/truncated";
    FolderCreateTree(dir.c_str());
    return dir;
}

// Runs every prefix of `text` after `setup`, the session cleared between runs.
void RunPrefixes(const std::string& setup, const std::string& text) {
    // Lengths start at 1, so the empty text is not tried; a text of 40 characters costs 40 setups
    // and 40 runs.
    for (std::size_t n = 1; n <= text.size(); ++n) {
        QueuedErrors q;
        InteractiveVarsClear();
        // The setup has to succeed again in each round, over the files the round before left. A
        // failed ASSERT leaves only this helper, so the calling test goes on with its next
        // statement.
        ASSERT_TRUE(RunStatements(setup.c_str(), 0, 0, nullptr)) << setup << " " << OrvTestQueuedIds();
        // Drops what the setup may have queued, so that the count checked below belongs to the
        // prefix alone.
        ErrClear();
        std::string cut = text.substr(0, n);
        Flag16 ok = RunStatements(cut.c_str(), 0, 0, nullptr);
        // A prefix may well succeed, since a cut can fall where a shorter statement is already
        // complete. Only a failure with an empty error queue counts against it.
        if (!ok) {
            EXPECT_GT(ErrCount(), 0) << "failed without a report: " << cut;
        }
        // The uncut text must run. Without this check a typing slip in a test text would go
        // unnoticed, as failing prefixes are accepted.
        if (n == text.size()) {
            EXPECT_TRUE(ok) << cut << " " << OrvTestQueuedIds();
        }
        // The next setup creates the same tables under the same names, so they must be closed
        // first. The result is ignored because the prefix may already have closed or dropped them.
        RunStatements("Close All", 0, 0, nullptr);
        InteractiveVarsClear();
    }
}

}  // namespace

TEST(TruncatedStatements, ObjectStatements) {
    const char* bodies[] = {
        "Create Region Into Variable o 2 3 (0, 0) (4, 0) (4, 4) 3 (1, 1) (2, 1) (2, 2) Pen (1, 2, 0) "
        "Brush (2, 9, 0) Center (1, 1)",
        "Create Pline Into Variable o Multiple 2 2 (0, 0) (1, 1) 2 (3, 3) (4, 4) Pen (2, 3, 4) Smooth",
        "Create Text Into Variable o \"a\\nb\" (0, 0) (3, 1) Font (\"Arial\", 0, 9, 0) Angle 30",
        "Create Arc Into Variable o (0, 0) (2, 2) 0 180 Pen (1, 2, 3)",
        "Create RoundRect Into Variable o (0, 0) (3, 3) 1 Brush (2, 1, 0)",
        "Create Frame Into Variable o (0, 0) (5, 2) Title \"x\"",
        "Create Multipoint Into Variable o 3 (0, 0) (1, 5) (2, 2) Symbol (35, 1, 12)",
        "Create Collection Into Variable o Multipoint 1 (9, 9) Pline 2 (0, 0) (1, 1) Region 1 3 (0, 0) "
        "(1, 0) (1, 1)",
        "Create Point Into Variable o (1, 2) Symbol (40, 7, 9) Alter Object o Geography 2, 7",
        "Set Style Pen MakePen(1, 2, 0) Brush MakeBrush(2, 3, 4) Symbol MakeSymbol(35, 1, 12)",
    };
    // The setup leaves a region in o, so each Create here replaces an object the variable already
    // holds.
    for (const char* body : bodies)
        RunPrefixes("Dim o As Object Create Region Into Variable o 1 3 (0, 0) (1, 0) (1, 1)", body);
    // The three edits act on one object in turn: a cut inside the third comes after the first two
    // have changed the region.
    RunPrefixes("Dim o As Object Create Region Into Variable o 1 3 (0, 0) (1, 0) (1, 1)",
                "Alter Object o Node Set Position 1, 2 (5, 5) Alter Object o Node Add Position 1, 2 (2, -1) "
                "Alter Object o Node Remove Position 1, 1");
}

TEST(TruncatedStatements, TableStatements) {
    std::string dir = Folder();
    InFolder here(dir);
    // Numbers are cut as well, so the version is tried as 3 and 30 before 300.
    std::string make = "Create Table Rev (Name Char(10), N Integer, W Decimal(8, 2)) File \"" + dir +
                       "/rev.tab\" Type Native Version 300";
    // With an empty setup, RunStatements must return true for an empty text, or the ASSERT in
    // RunPrefixes would stop the loop.
    RunPrefixes("", make);
    // The map lets Rev hold objects, which the inserts further down rely on.
    std::string setup = make + " Create Map For Rev";
    RunPrefixes(setup, "Create Index On Rev (N)");
    RunPrefixes(setup, "Fetch Rec 1 From Rev");
    RunPrefixes(setup, "Drop Map Rev");
    RunPrefixes(setup, "Close Table Rev Interactive");
    RunPrefixes(setup, "Create Table Two Using Rev File \"" + dir + "/two.tab\"");
    RunPrefixes(setup, "Close Table Rev Open Table \"" + dir + "/rev.tab\" As R2 ReadOnly NoIndex");
    // The second insert names no columns, so its values go by column order: Name, N, W.
    std::string rows = setup + " Insert Into Rev (Name, N, Obj) Values (\"a\", 1, CreatePoint(1, 2))" +
                       " Insert Into Rev Values (\"b\", 2, 3.5)";
    RunPrefixes(rows,
                "Insert Into Rev (N, Name, Object) Values (7, \"c\", CreateLine(0, 0, 1, 1)) "
                "Commit Table Rev");
    // A cut before Rollback leaves the new row uncommitted when RunPrefixes closes the tables.
    RunPrefixes(rows, "Insert Into Rev Values (\"q\", 9, 1) Rollback Table Rev");
    RunPrefixes(rows, "Commit Table Rev Fetch Last From Rev Drop Table Rev");
}

// The table functions with every attribute code, in and out of range, on a
// table with objects and on one without.
TEST(TruncatedStatements, TableFunctionsOverEveryCode) {
    std::string dir = Folder();
    InFolder here(dir);
    QueuedErrors q;
    PrintCapture capture;
    std::string setup = "Create Table Fa (Name Char(10), N Integer) File \"" + dir +
                        "/fa.tab\" Create Map For Fa Insert Into Fa (Name, N, Obj) Values (\"a\", 1, "
                        "CreatePoint(1, 2)) Create Table Fb (Name Char(10)) File \"" +
                        dir + "/fb.tab\"";
    ASSERT_TRUE(RunStatements(setup.c_str(), 0, 0, nullptr)) << OrvTestQueuedIds();
    // Each entry is pasted into the call as it stands, so the table arrives as a bare name, a
    // number or a quoted string.
    for (const char* table : {"Fa", "Fb", "0", "1", "2", "99", "\"Selection\"", "\"Nowhere\""}) {
        for (int code = -2; code <= 35; ++code) {
            std::string text = "Print TableInfo(" + std::string(table) + ", " + std::to_string(code) + ")";
            // The result is dropped because many of these calls are bound to fail. What counts is
            // that they return; the queue is emptied so messages do not pile up.
            RunStatements(text.c_str(), 0, 0, nullptr);
            ErrClear();
        }
        for (const char* column : {"\"Name\"", "\"N\"", "\"Obj\"", "\"RowID\"", "\"\"", "\"Col9\""}) {
            for (int code = -1; code <= 9; ++code) {
                std::string text = "Print ColumnInfo(" + std::string(table) + ", " + column + ", " +
                                   std::to_string(code) + ")";
                RunStatements(text.c_str(), 0, 0, nullptr);
                ErrClear();
            }
        }
        std::string text = "Print EOT(" + std::string(table) + ") Print NumCols(" + table + ")";
        RunStatements(text.c_str(), 0, 0, nullptr);
        ErrClear();
    }
    // The loops run 8 * 38 TableInfo, 8 * 66 ColumnInfo and 8 EOT texts, 840 in all. More than 100
    // printed lines is a loose floor, showing that a fair share gave a value.
    EXPECT_GT(PrintCapture::Lines().size(), 100u);
    // Fa still holds an uncommitted row, so it is rolled back before the tables are closed.
    RunStatements("Rollback Table Fa Close All", 0, 0, nullptr);
}
