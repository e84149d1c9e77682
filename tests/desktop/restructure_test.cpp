// Alter Table and the index statements run by the built program from
// statement files: the restructured table is reopened in a second run and
// holds its rows under the new columns; a change that cannot be made leaves
// every file of the old table as it was, byte for byte.
#include <dirent.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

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
