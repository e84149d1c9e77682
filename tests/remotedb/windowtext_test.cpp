// Window text from outside (automation's DoWindowText, as a container hands
// over a stored map's text) runs restricted: it may not make files through
// TempFileName$ in a folder it names, nor open a table linked to a server or
// read live from one (either would connect), nor a view or saved query whose
// own statements would; a window's own table still opens, and the component
// tables of a drill-down it opens open read-only.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/remotedb/servertest.h"
#include "tests/support/busrun.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

int WtFilesIn(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    if (!d) return -1;
    int n = 0;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    closedir(d);
    return n;
}

TEST(WindowTextFromOutside, MakesNoFilesAndOpensNoServerTable) {
    ORV_REQUIRE_BUS_TOOLS();
    ORV_REQUIRE_TEST_SQLITE();
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string db = options.workDir + "/shops.db";
    ASSERT_EQ(ServerTestSqlite(db,
                               "create table shop(id integer primary key, name varchar(20), pop integer);"
                               " insert into shop values(1,'Oslo',700000),(2,'Bergen',285000)"),
              "");
    const std::string connect = ServerTestSqliteConnect(db);
    // A linked copy and a live definition of the server's table, and a plain table.
    RunResult made =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Server Link Table \"select id, name, pop from shop\" Using \"" + connect +
                          "\" Into linked File \"linked.TAB\"\nClose Table linked\n"
                          "Register Table \"shop\" Type ODBC Table \"select id, name, pop from shop\""
                          " Connection \"" +
                          connect +
                          "\" Into \"live.TAB\"\n"
                          "Create Table Plain (Name Char(10)) File \"plain.TAB\"\n"
                          "Insert Into Plain (Name) Values (\"a\")\nCommit Table Plain\n"
                          "Close Table Plain\n",
                      options);
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    const std::string dir = options.workDir + "/";
    // A view of the linked table and a saved query of the live one: their
    // own Open Table lines open the server's tables.
    const std::string tabHead = "!table\n!version 450\n!charset WindowsLatin1\n\n";
    ASSERT_TRUE(WriteTextFile(dir + "view.TAB",
                              tabHead + "Open Table \"" + dir +
                                  "linked.TAB\" Hide\n"
                                  "Create View Shops As Select name, pop From linked Where pop > 0\n"));
    ASSERT_TRUE(WriteTextFile(dir + "query.TAB", tabHead + "Open Table \"" + dir +
                                                     "live.TAB\" Hide\nDefinition Table\n  Type QUERY\n"));
    ASSERT_TRUE(WriteTextFile(dir + "query.QRY", "Fields {name , pop }\nTables {live }\n"));
    // A view whose condition connects.
    ASSERT_TRUE(WriteTextFile(dir + "calls.TAB", tabHead + "Open Table \"" + dir +
                                                     "plain.TAB\" Hide\n"
                                                     "Create View Calls As Select Name From Plain Where "
                                                     "Server_Connect(\"ODBC\", \"" +
                                                     connect + "\") > 0\n"));

    const std::string trace = options.folder + "/trace.txt";
    options.env.push_back({"ORV_SRV_TRACE", trace});
    // A folder the text names, which it may not fill.
    const std::string spare = NewRunFolder("spare");
    AutomationSession s(options);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    ASSERT_TRUE(s.CreateInstance().ok);
    auto windowText = [&](const std::string& text) {
        return s.Call(s.App(), "IOrvane", "DoWindowText", {DbusValue::Text(text)});
    };

    std::string names = "Dim t As String\n";
    for (int i = 0; i < 50; ++i) names += "t = TempFileName$(\"" + spare + "/\")\n";
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"fifty temporary names", names + "Browse * From Plain\n", "TempFileName"},
        {"a temporary name built at run time",
         "Dim s As String\ns = \"Dim u As String\" + Chr$(10) + \"u = TempFile\" + \"Name$(\" + Chr$(34) + "
         "\"" +
             spare + "/\" + Chr$(34) + \")\"\nRun Command s\n",
         "TempFileName"},
        {"a linked table", "Open Table \"" + dir + "linked.TAB\" As linked\nBrowse * From linked\n",
         "rows come from a server"},
        {"a live table", "Open Table \"" + dir + "live.TAB\" As live\nBrowse * From live\n",
         "rows come from a server"},
        {"a view of a linked table", "Open Table \"" + dir + "view.TAB\"\nBrowse * From view\n",
         "rows come from a server"},
        {"a saved query of a live table", "Open Table \"" + dir + "query.TAB\"\nBrowse * From query\n",
         "rows come from a server"},
        {"a view that connects", "Open Table \"" + dir + "calls.TAB\"\nBrowse * From calls\n",
         "Server_Connect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = s.Program().Err().size();
        BusAnswer run = windowText(c.text);
        EXPECT_FALSE(run.ok) << run.Describe();
        // The refusal says why: in the answer, or, when the run's failure is
        // its last message, on standard error beside it.
        EXPECT_TRUE(WaitUntil(
            [&] {
                return TextHas(run.errorText, c.message) ||
                       TextHas(s.Program().Err().substr(before), c.message);
            },
            5000))
            << run.Describe() << "\n"
            << s.Program().Err().substr(before);
        EXPECT_EQ(WtFilesIn(spare), 0) << "the text made files";
        EXPECT_EQ(s.Eval("NumTables()").Text(), "0") << s.Program().Err();
        EXPECT_FALSE(OrvTestFileExists(trace)) << "the text reached the server:\n" << ReadTextFile(trace);
    }

    // A window's own text still runs: its table opens (read-only) and its browser shows.
    BusAnswer plain = windowText("Open Table \"" + dir + "plain.TAB\" As Plain\nBrowse * From Plain\n");
    EXPECT_TRUE(plain.ok) << plain.Describe() << "\n" << s.Program().Err();
    EXPECT_EQ(s.Eval("NumTables()").Text(), "1");
    EXPECT_EQ(s.Eval("TableInfo(Plain, 6)").Text(), "T");
    // The program's own statements still reach the server, which the trace
    // records: the view and the saved query open there.
    for (const char* own : {"view", "query"}) {
        BusAnswer opened = s.Do("Open Table \"" + dir + own + ".TAB\"");
        EXPECT_TRUE(opened.ok) << own << ": " << opened.Describe() << "\n" << s.Program().Err();
        EXPECT_EQ(s.Eval(std::string("TableInfo(") + own + ", 8)").Text(), "2") << own;
    }
    EXPECT_TRUE(TextHas(ReadTextFile(trace), "SELECT")) << "the trace shows no connection";
    EXPECT_TRUE(s.Finish().Succeeded());
}

TEST(WindowTextFromOutside, ADrilldownItOpensHasReadOnlyComponents) {
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string dir = options.workDir + "/";
    // The component is named with a blank before its extension, which the
    // open drops as an Open Table does: "level1 .v2" is level1.v2.TAB.
    RunResult made =
        RunStatements(std::string(kWorkspaceHeader) + "Create Table Level1 (Code Char(4)) File \"" + dir +
                          "level1.v2\"\n"
                          "Insert Into Level1 (Code) Values (\"A\")\nCommit Table Level1\n"
                          "Close Table Level1\n"
                          "Create Table DD (Code Char(4)) File \"" +
                          dir +
                          "dd\"\nCommit Table DD\n"
                          "Metadata Table DD SetKey \"\\IsDrilldown\" To \"TRUE\"\n"
                          "Metadata Table DD SetKey \"\\DDMap\\ComponentMaps\\First\\File\" To \"" +
                          dir + "level1 .v2\"\nClose Table DD\n",
                      options);
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    AutomationSession s(options);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    ASSERT_TRUE(s.CreateInstance().ok);
    const std::string open = "Open Table \"" + dir + "dd.TAB\"";
    BusAnswer restricted = s.Call(s.App(), "IOrvane", "DoWindowText", {DbusValue::Text(open + "\n")});
    ASSERT_TRUE(restricted.ok) << restricted.Describe() << "\n" << s.Program().Err();
    EXPECT_EQ(s.Eval("TableInfo(DD, 6)").Text(), "T");
    EXPECT_EQ(s.Eval("TableInfo(level1_v2, 6)").Text(), "T") << s.Program().Err();
    // The program's own open leaves the component as its files allow.
    ASSERT_TRUE(s.Do("Close All").ok);
    BusAnswer own = s.Do(open);
    ASSERT_TRUE(own.ok) << own.Describe();
    EXPECT_EQ(s.Eval("TableInfo(level1_v2, 6)").Text(), "F") << s.Program().Err();
    EXPECT_TRUE(s.Finish().Succeeded());
}

}  // namespace
