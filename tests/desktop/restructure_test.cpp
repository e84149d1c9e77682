// Alter Table and the index statements run by the built program from
// statement files: the restructured table is reopened in a second run and
// holds its rows under the new columns; a change that cannot be made leaves
// every file of the old table as it was, byte for byte.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// The files of a folder with their bytes.
std::map<std::string, std::string> FolderBytes(const std::string& folder) {
    std::map<std::string, std::string> files;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == ".." || name.size() < 4 || name.substr(name.size() - 4) == ".kws")
                continue;
            files[name] = ReadTextFile(folder + "/" + name);
        }
        closedir(d);
    }
    return files;
}

std::string TownsTable(const std::string& w) {
    return "Create Table Towns (Name Char(10), Pop Integer, Area Float) File \"" + w +
           "/Towns.tab\"\n"
           "Create Map For Towns CoordSys Earth Projection 1, 104\n"
           "Insert Into Towns (Name, Pop, Area, Obj) Values (\"Ash\", 100, 1.5, CreatePoint(10, 1.5))\n"
           "Insert Into Towns (Name, Pop, Area, Obj) Values (\"Elm\", 250, 2.25, CreatePoint(25, 2.25))\n"
           "Commit Table Towns\n"
           "Create Index On Towns (Pop)\n";
}

TEST(AlterTableStatements, ARestructuredTableReopensWithItsRowsUnderTheNewColumns) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string w = o.workDir;
    RunResult first =
        RunStatements(std::string(kWorkspaceHeader) + TownsTable(w) +
                          "Alter Table \"Towns\" ( drop Area add Note Char(8) rename Name Town, Pop People "
                          "modify Town Char(20), People Decimal(8, 1) order Note, Town ) Interactive\n"
                          "Create Index On Towns (Town)\n"
                          "Drop Index Towns (People)\n"
                          "Close All\n",
                      o, "alter.kws");
    ASSERT_TRUE(first.Succeeded()) << first.Describe();
    const std::string definition = ReadTextFile(w + "/Towns.tab");
    // The kept index went with Drop Index; the new one is on Town.
    const std::size_t note = definition.find("Note Char (8) ;"),
                      town = definition.find("Town Char (20) Index ");
    const std::size_t people = definition.find("People Decimal (8, 1) ;");
    EXPECT_TRUE(note != std::string::npos && town != std::string::npos && people != std::string::npos &&
                note < town && town < people)
        << definition;
    EXPECT_FALSE(TextHas(definition, "Area")) << definition;

    RunResult second =
        RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + w +
                          "/Towns.tab\"\n"
                          "Print TableInfo(Towns, 8) & \" \" & TableInfo(Towns, 4)\n"
                          "Fetch Last From Towns\n"
                          "Print Towns.Town & \"|\" & Towns.People & \"|\" & Towns.Note & \"|\" & "
                          "CentroidX(Towns.Obj)\n"
                          "Select * From Towns Where Town = \"Ash\" Into Found\n"
                          "Print TableInfo(Found, 8)\n",
                      o, "reopen.kws");
    ASSERT_TRUE(second.Succeeded()) << second.Describe();
    EXPECT_TRUE(TextHas(second.out, "2 3\n")) << second.Describe();
    EXPECT_TRUE(TextHas(second.out, "Elm|250||25\n")) << second.Describe();
    EXPECT_TRUE(TextHas(second.out, "\n1\n")) << second.Describe();
    // No file of the work is left beside the table.
    for (const auto& [name, bytes] : FolderBytes(w)) EXPECT_EQ(name.find('~'), std::string::npos) << name;
}

TEST(AlterTableStatements, AChangeThatCannotBeMadeLeavesTheOldFilesAsTheyWere) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string w = o.workDir;
    RunResult made = RunStatements(std::string(kWorkspaceHeader) + TownsTable(w), o, "made.kws");
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    const auto before = FolderBytes(w);
    ASSERT_GE(before.size(), 5u);
    struct Case {
        const char* clause;
        const char* why;
    } cases[] = {
        {"modify Name Integer", "a name that is no number"},
        {"drop Nothing", "no such column"},
        {"add Pop Char(4)", "a column twice"},
        {"drop Name, Pop, Area", "no column left"},
        {"rename Name Pop", "a name twice"},
    };
    for (const Case& c : cases) {
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + w +
                                        "/Towns.tab\"\n"
                                        "Alter Table Towns ( " +
                                        c.clause + " )\n",
                                    o, "fails.kws");
        EXPECT_NE(r.exitCode, 0) << c.why << "\n" << r.Describe();
        EXPECT_TRUE(TextHas(r.err, "fails.kws:5)")) << c.why << "\n" << r.Describe();
        EXPECT_EQ(FolderBytes(w), before) << c.why;
    }
}

// Three rows with points, an index and a metadata key; the second row,
// combined on its own, is deleted and comes back as the fourth.
std::string SitesWithADeletedRow(const std::string& w) {
    std::string text = "Create Table Sites (Name Char(10), Pop Integer, Area Float) File \"" + w +
                       "/Sites.tab\"\nCreate Map For Sites CoordSys Earth Projection 1, 104\n";
    const char* const names[] = {"Ash", "Birch", "Cedar"};
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        text += std::string("Insert Into Sites (Name, Pop, Area, Obj) Values (\"") + names[i - 1] + "\", " +
                n + "00, " + n + ".5, CreatePoint(" + n + "0, " + n + "))\n";
    }
    return text +
           "Commit Table Sites\nSelect * From Sites Where RowID = 2\n"
           "Objects Combine Data Name = \"Birch\", Pop = sum(Pop), Area = sum(Area)\nCommit Table Sites\n"
           "Create Index On Sites (Pop)\nMetadata Table Sites SetKey \"\\Survey\" To \"kept\"\n";
}

// Every row of Sites: name, population, the third column and the point's x.
std::string SitesRowsPrinted(const char* third) {
    std::string text =
        "Print TableInfo(Sites, 8) & \" \" & TableInfo(Sites, 4) & \" \" & "
        "GetMetadata$(Sites, \"\\Survey\")\nFetch First From Sites\n";
    for (int i = 0; i < 3; ++i)
        text += std::string(i ? "Fetch Next From Sites\n" : "") +
                "Print Sites.Name & \"|\" & Sites.Pop & \"|\" & " + third +
                " & \"|\" & CentroidX(Sites.Obj)\n";
    return text + "Select * From Sites Where Pop = 300 Into Found\nPrint \"found \" & TableInfo(Found, 8)\n";
}

// Alter Table and Pack Table rewrite a table the same way: its live rows, each
// with its values and its object, in a table of the new (or the same)
// structure; the deleted row stays behind; the index and the metadata follow.
TEST(AlterTableStatements, ARewrittenTableKeepsEveryLiveRowWithItsObject) {
    struct Case {
        const char* statement;
        const char* third;  // the third column after the change
        const char* rows;
    } cases[] = {
        {"Alter Table Sites (drop Area add Note Char(6))", "Sites.Note",
         "3 3 kept\nAsh|100||10\nCedar|300||30\nBirch|200||20\nfound 1\n"},
        {"Pack Table Sites Data", "Sites.Area",
         "3 3 kept\nAsh|100|1.5|10\nCedar|300|3.5|30\nBirch|200|2.5|20\nfound 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        RunOptions o;
        PrepareRunFolders(&o);
        const std::string w = o.workDir;
        RunResult made = RunStatements(std::string(kWorkspaceHeader) + SitesWithADeletedRow(w) +
                                           "Print \"rows \" & TableInfo(Sites, 8)\n" + c.statement + "\n" +
                                           SitesRowsPrinted(c.third),
                                       o, "rewrite.kws");
        ASSERT_TRUE(made.Succeeded()) << made.Describe();
        EXPECT_EQ(made.out, std::string("rows 4\n") + c.rows) << made.Describe();
        // Opened again from its files.
        RunResult reopened = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + w +
                                               "/Sites.tab\"\n" + SitesRowsPrinted(c.third),
                                           o, "reopen.kws");
        ASSERT_TRUE(reopened.Succeeded()) << reopened.Describe();
        EXPECT_EQ(reopened.out, c.rows) << reopened.Describe();
        for (const auto& [name, bytes] : FolderBytes(w)) EXPECT_EQ(name.find('~'), std::string::npos) << name;
    }
}

// Whether this root may run a program without its override of folder modes
// (setpriv needs the right to drop it; some containers withhold that).
bool RootCanDropModeOverride(const std::string& dir) {
    ChildSpec spec;
    spec.argv = {"setpriv", "--inh-caps=-dac_override", "--bounding-set=-dac_override", "true"};
    spec.dir = dir;
    spec.outFile = dir + "/probe.out";
    spec.errFile = dir + "/probe.err";
    ChildProcess child;
    std::string why;
    return child.Start(spec, &why) && child.WaitExit(ScaledMs(20000)) && child.ExitCode() == 0;
}

// A rewrite that cannot be finished leaves the table's files as they were and
// fails the statement with a report: a structure with none of the old columns,
// and a folder the program may not write in.
TEST(AlterTableStatements, ARewriteThatFailsLeavesTheOldTable) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string w = o.workDir + "/kept";
    ASSERT_EQ(mkdir(w.c_str(), 0755), 0);
    RunResult made = RunStatements(std::string(kWorkspaceHeader) + SitesWithADeletedRow(w), o, "made.kws");
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    const auto before = FolderBytes(w);
    const std::string open = std::string(kWorkspaceHeader) + "Open Table \"" + w + "/Sites.tab\"\n";
    struct Case {
        const char* statement;
        bool readOnlyFolder;
        const char* said;
    } cases[] = {
        {"Alter Table Sites (drop Name, Pop, Area add Note Char(6))", false, "comes from its old ones"},
        {"Alter Table Sites (add Note Char(6))", true, "Unable to create"},
        {"Pack Table Sites Data", true, "Unable to create"},
    };
    const bool modesHold = geteuid() != 0 || RootCanDropModeOverride(o.folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        if (c.readOnlyFolder && !modesHold) {
            std::printf("skipped: root here cannot give up overriding folder modes\n");
            continue;
        }
        const std::string file = o.workDir + "/fails.kws";
        ASSERT_TRUE(WriteTextFile(file, open + c.statement + "\n"));
        ASSERT_EQ(chmod(w.c_str(), c.readOnlyFolder ? 0555 : 0755), 0);
        RunResult r;
        if (c.readOnlyFolder && geteuid() == 0) {
            // Root writes in any folder unless it gives up overriding the modes.
            RunOptions run = o;
            ChildSpec spec;
            spec.argv = {"setpriv", "--inh-caps=-dac_override", "--bounding-set=-dac_override",
                         OrvProgramPath(), file};
            spec.env = ProgramEnvironment(run);
            spec.dir = o.workDir;
            spec.outFile = o.folder + "/fails.out";
            spec.errFile = o.folder + "/fails.err";
            ChildProcess child;
            ASSERT_TRUE(child.Start(spec, &r.why)) << r.why;
            ASSERT_TRUE(child.WaitExit(ScaledMs(20000)));
            r.started = true;
            r.exitCode = child.ExitCode();
            r.out = ReadTextFile(spec.outFile);
            r.err = ReadTextFile(spec.errFile);
        } else {
            r = RunProgram({file}, o);
        }
        chmod(w.c_str(), 0755);
        EXPECT_NE(r.exitCode, 0) << r.Describe();
        EXPECT_TRUE(TextHas(r.err, "fails.kws:5)") && TextHas(r.err, c.said)) << r.Describe();
        EXPECT_EQ(FolderBytes(w), before);
    }
    // Still the table it was.
    RunResult read = RunStatements(open + SitesRowsPrinted("Sites.Area"), o, "read.kws");
    ASSERT_TRUE(read.Succeeded()) << read.Describe();
    EXPECT_EQ(read.out, "4 3 kept\nAsh|100|1.5|10\nCedar|300|3.5|30\nBirch|200|2.5|20\nfound 1\n")
        << read.Describe();
}

// A table another open table holds (a seamless table's sheet) or reads (a
// view) is not rewritten under it: refused, its files as they were.
TEST(AlterTableStatements, ATableOthersHoldIsNotRewritten) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string plane = "CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)";
    RunResult made = RunStatements(
        std::string(kWorkspaceHeader) +
            "Dim oSheet As Object\nCreate Table West (Name Char(10)) File \"West.tab\"\n" +
            "Create Map For West " + plane +
            "\nInsert Into West (Name, Obj) Values (\"w\", CreatePoint(5, 5))\n" +
            "Commit Table West\nClose Table West\n" +
            "Create Table Sheets (Path Char(100), Description Char(30)) File \"sheets.tab\"\nCreate Map For "
            "Sheets " +
            plane + "\nCreate Region Into Variable oSheet 1 4 (0, 0) (10, 0) (10, 10) (0, 10)\n" +
            "Insert Into Sheets (Path, Description, Obj) Values (\"West.tab\", \"West\", oSheet)\n" +
            "Commit Table Sheets\nSet Table Sheets Seamless On Preserve\nClose Table Sheets\n",
        o, "made.kws");
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    const auto before = FolderBytes(o.workDir);
    const char* const cases[] = {
        "Open Table \"sheets.tab\" As Sheets\nPack Table West Data\n",
        "Open Table \"West.tab\"\nCreate View Near As Select * From West Where Name <> \"\"\nAlter Table "
        "West (add Note "
        "Char(4))\n",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + c, o, "held.kws");
        EXPECT_NE(r.exitCode, 0) << r.Describe();
        EXPECT_TRUE(TextHas(r.err, "other open tables depend on it")) << r.Describe();
        EXPECT_EQ(FolderBytes(o.workDir), before);
    }
}

TEST(SavedQueryStatements, ASavedQueryOpensAgainAsItsSelect) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string w = o.workDir;
    RunResult saved = RunStatements(std::string(kWorkspaceHeader) + TownsTable(w) +
                                        "Select * From Towns Where Pop > 150 Into Big\n"
                                        "Commit Table Big As \"" +
                                        w + "/Big.tab\" Type QUERY\n",
                                    o, "save.kws");
    ASSERT_TRUE(saved.Succeeded()) << saved.Describe();
    // The saved query reads the rows the table has when it opens.
    RunResult opened = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + w +
                                         "/Towns.tab\"\n"
                                         "Insert Into Towns (Name, Pop) Values (\"Oak\", 900)\n"
                                         "Commit Table Towns\n"
                                         "Open Table \"" +
                                         w +
                                         "/Big.tab\"\n"
                                         "Print TableInfo(Big, 8)\n",
                                     o, "open.kws");
    ASSERT_TRUE(opened.Succeeded()) << opened.Describe();
    EXPECT_EQ(opened.out, "2\n");
    // A table no Select made has no query to save.
    RunResult refused = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + w +
                                          "/Towns.tab\"\n"
                                          "Commit Table Towns As \"" +
                                          w + "/Towns2.tab\" Type QUERY\n",
                                      o, "refused.kws");
    EXPECT_NE(refused.exitCode, 0) << refused.Describe();
    EXPECT_TRUE(TextHas(refused.err, "no query to save")) << refused.Describe();
}

}  // namespace
