// Automation from outside: `orvanepro -Automation` on a private session bus,
// driven through the factory, Do and Eval as another program would.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/busrun.h"
#include "tests/support/deskbus.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

// The session tests here share one course: Start brings the server up and leaves a reason in `why`
// if it fails, Do runs a statement, Eval brings an expression's value back as text, and Finish
// ends the run and yields the result to judge. State lives in the server between calls, so a table
// opened or a row fetched by one Do is what the next Eval sees. The last test leaves the session
// out and drives a bare bus and program.
TEST(Automation, OpensATableAndCountsItsRows) {
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions o;
    // Must come first: the data path below is built from o.folder, and the session is constructed
    // from the same options.
    PrepareRunFolders(&o);
    std::string data = o.folder + "/data";
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), data));
    AutomationSession s(o);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    BusAnswer app = s.CreateInstance();
    ASSERT_TRUE(app.ok) << app.Describe();
    // rfind from position 0 can only match at the very start, so 0 means the path has this prefix
    // and anything else gives npos.
    EXPECT_EQ(s.App().rfind("/org/orvane/Runtime", 0), 0u) << s.App();

    BusAnswer open = s.Do("Open Table \"" + data + "/towns.tab\"");
    ASSERT_TRUE(open.ok) << open.Describe() << "\n" << s.Program().Err();
    BusAnswer rows = s.Eval("TableInfo(Towns, 8)");
    ASSERT_TRUE(rows.ok) << rows.Describe();
    // atoi yields 0 for text that is no number, so this fails on an odd answer as well as on an
    // empty table.
    EXPECT_GT(std::atoi(rows.Text().c_str()), 0) << rows.Text();
    // Towns.Name reads the current row, so a row is fetched before it is evaluated.
    ASSERT_TRUE(s.Do("Fetch First From Towns").ok);
    BusAnswer first = s.Eval("Towns.Name");
    ASSERT_TRUE(first.ok) << first.Describe();
    EXPECT_FALSE(first.Text().empty());

    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
}

TEST(Automation, AFailingDoAnswersWithItsErrorCode) {
    ORV_REQUIRE_BUS_TOOLS();
    AutomationSession s;
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    BusAnswer bad = s.Do("Open Table \"" + s.Folder() + "/no-such-table.tab\"");
    ASSERT_FALSE(bad.ok);
    EXPECT_EQ(bad.errorName.rfind("org.orvane.Runtime.Error.Code", 0), 0u) << bad.Describe();
    EXPECT_GT(bad.ErrorCode(), 1000) << bad.Describe();
    EXPECT_TRUE(TextHas(bad.errorText, "no-such-table")) << bad.Describe();
    // The server goes on serving after the failure.
    BusAnswer sum = s.Eval("1 + 2");
    ASSERT_TRUE(sum.ok) << sum.Describe();
    EXPECT_EQ(sum.Text(), "3");
    EXPECT_TRUE(s.Finish().Succeeded());
}

// The code a client hears is the message number + 1000, also for messages
// numbered past 32767, whose code once went negative and made a bus error
// name the daemon refused, cutting the program off the bus.
TEST(Automation, ErrorsOfEveryMessageNumberReachTheClientByTheirCode) {
    ORV_REQUIRE_BUS_TOOLS();
    AutomationSession s;
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    const std::string folder = s.Folder();
    ASSERT_TRUE(WriteTextFile(folder + "/bad.3tf", "not a graph template\n"));
    // The Graph case needs an open table with these columns, so that its error is about the
    // template and not about Towns.
    ASSERT_TRUE(s.Do("Create Table Towns (Name Char (12), Pop Integer) File \"" + folder + "/towns.tab\"").ok)
        << s.Program().Err();
    ASSERT_TRUE(s.Do("Insert Into Towns (Name, Pop) Values (\"Arden\", 100)").ok);
    struct Case {
        std::string statement;
        int code;
        const char* text;
    };
    // Message 370 gives 1370 and message 44501 gives 45501. The second lies past 32767: held in a
    // signed 16-bit number, 45501 would read as -20035.
    const Case cases[] = {
        {"Open Table \"" + folder + "/no-such-table.tab\"", 1370, "no-such-table"},
        {"Graph Name, Pop From Towns Using \"" + folder + "/bad.3tf\"", 45501, "bad.3tf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        BusAnswer bad = s.Do(c.statement);
        ASSERT_FALSE(bad.ok);
        EXPECT_EQ(bad.errorName.rfind("org.orvane.Runtime.Error.Code", 0), 0u) << bad.Describe();
        EXPECT_EQ(bad.ErrorCode(), c.code) << bad.Describe();
        EXPECT_TRUE(TextHas(bad.errorText, c.text)) << bad.Describe();
        // Asked for straight after the failure, before the Eval below runs anything else in the
        // server.
        BusAnswer last = s.Get(s.App(), "IOrvane", "LastErrorCode");
        ASSERT_TRUE(last.ok) << last.Describe() << "\n" << s.Program().Err();
        EXPECT_EQ(last.Text(), std::to_string(bad.ErrorCode()));
        // The program is still on the bus and serving.
        BusAnswer sum = s.Eval("1 + 2");
        ASSERT_TRUE(sum.ok) << sum.Describe() << "\n" << s.Program().Err();
        EXPECT_EQ(sum.Text(), "3");
    }
    EXPECT_TRUE(s.Finish().Succeeded());
}

TEST(Automation, ServesUnderTheVirtualDesktopToo) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    XDesk desk;
    AutomationSession s;
    std::string why;
    ASSERT_TRUE(StartOnDesk(&desk, &s, &why)) << why;
    BusAnswer sum = s.Eval("6 * 7");
    ASSERT_TRUE(sum.ok) << sum.Describe();
    EXPECT_EQ(sum.Text(), "42");
    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
}

// A client adding row after row, one Do each: the table's data file is not
// touched until the commit, reads and other statements in between see every
// row, and the committed file holds what a statement file writes.
TEST(Automation, InsertsOneDoEachWriteWhatAStatementFileWrites) {
    ORV_REQUIRE_BUS_TOOLS();
    // The file name is relative, so the same text serves both runs and each writes t.dat in its
    // own work folder.
    const char* const create = "Create Table T (A Integer, B Char(10)) File \"t.tab\"";
    auto insert = [](int i) {
        return "Insert Into T (A, B) Values (" + std::to_string(i) + ", \"row " + std::to_string(i) + "\")";
    };
    AutomationSession s;
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    const std::string work = s.Folder() + "/work/";
    ASSERT_TRUE(s.Do(create).ok) << s.Program().Err();
    const std::string created = OrvTestReadFile(work + "t.dat");
    // Grows alongside the Do calls, statement for statement in the same order, so that the file
    // run below repeats exactly what the client did.
    std::string script = std::string(kWorkspaceHeader) + create + "\n";
    for (int i = 1; i <= 6; ++i) {
        ASSERT_TRUE(s.Do(insert(i)).ok) << i << "\n" << s.Program().Err();
        script += insert(i) + "\n";
        EXPECT_EQ(OrvTestReadFile(work + "t.dat"), created) << "after row " << i;
        // Halfway, a read and an update interrupt the inserts: the count must be 3 with nothing
        // committed yet, and rows 4 to 6 then follow the update.
        if (i == 3) {
            BusAnswer rows = s.Eval("TableInfo(T, 8)");
            ASSERT_TRUE(rows.ok) << rows.Describe();
            EXPECT_EQ(rows.Text(), "3");
            ASSERT_TRUE(s.Do("Update T Set B = \"third\" Where RowID = 3").ok) << s.Program().Err();
            script += "Update T Set B = \"third\" Where RowID = 3\n";
        }
    }
    ASSERT_TRUE(s.Do("Commit Table T").ok) << s.Program().Err();
    ASSERT_TRUE(s.Do("Fetch Last From T").ok) << s.Program().Err();
    BusAnswer last = s.Eval("T.B");
    ASSERT_TRUE(last.ok) << last.Describe();
    EXPECT_EQ(last.Text(), "row 6");
    // Read while the program still runs, so the bytes come from the commit and not from anything
    // done at exit.
    const std::string committed = OrvTestReadFile(work + "t.dat");
    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();

    RunResult file = RunStatements(script + "Commit Table T\n");
    ASSERT_TRUE(file.Succeeded()) << file.Describe();
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not two binary
    // files.
    EXPECT_TRUE(OrvTestReadFile(file.folder + "/work/t.dat") == committed) << "the data files differ";
    // Without this, two files that both lack the rows would pass as equal.
    EXPECT_NE(committed, created);
}

// The harness: a run that outlives its time is killed and said to be.
TEST(Automation, AServerNobodyEndsIsKilledAtItsTime) {
    ORV_REQUIRE_BUS_TOOLS();
    // A bus without a session: no client calls the server or asks it to end, so only the time
    // limit can stop it.
    PrivateBus bus;
    std::string why;
    ASSERT_TRUE(bus.Start(&why)) << why;
    RunOptions o;
    o.busAddress = bus.Address();
    o.timeoutMs = 400;
    RunResult r = RunProgram({"-Automation"}, o);
    // Checked first, since a program that did not start would say nothing about the time limit.
    ASSERT_TRUE(r.started) << r.Describe();
    EXPECT_TRUE(r.timedOut) << r.Describe();
    EXPECT_FALSE(r.Succeeded());
}

}  // namespace
