// The statements of the table file commands run by the built program from a
// statement file: a saved copy and a renamed table are reopened in a second
// run and hold what the first wrote; a rename that cannot happen leaves the
// table as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// True for anything stat can reach under that path, a folder as well as a file. A path that cannot
// be examined for some other reason reads the same as a missing one.
bool TableFileThere(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Two separate runs of the program share one RunOptions, and so one work folder. What the second
// run prints can therefore come only from the files the first left on disk, not from tables still
// held in memory.
TEST(TableFileStatements, ACopyAndARenamedTableReopenWithTheirRows) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string w = o.workDir;
    // Inside a statement's string a doubled quote stands for one, so the copy's file name is Copy
    // of "T".tab, with blanks and quotes in it. COL1 and COL2 name columns by position, which
    // fills Name and Pop of the new rows and gives Area no value. After the rename the table
    // answers to Moved in the same run, without being opened again.
    RunResult first = RunStatements(
        std::string(kWorkspaceHeader) + "Create Table Towns (Name Char(10), Pop Integer) File \"" + w +
            "/Towns.tab\"\n"
            "Insert Into Towns (Name, Pop) Values (\"Ash\", 100)\n"
            "Insert Into Towns (Name, Pop) Values (\"Elm\", 250)\n"
            "Commit Table Towns Interactive\n"
            "Commit Table Towns As \"" +
            w +
            "/Copy of \"\"T\"\".tab\"\n"
            "Create Table Other (Name Char(10), Pop Integer, Area Float) File \"" +
            w +
            "/Other.tab\"\n"
            "Insert Into Other (COL1,COL2) Select COL1,COL2 From Towns\n"
            "Commit Table Other\n"
            "Rename Table Other To \"Moved\"\n"
            "Print TableInfo(Moved, 8)\n"
            "Close All Interactive\n",
        o, "first.kws");
    ASSERT_TRUE(first.Succeeded()) << first.Describe();
    EXPECT_TRUE(TextHas(first.out, "2\n")) << first.Describe();
    // The rename has to take the old file away, not leave it beside the new one.
    EXPECT_FALSE(TableFileThere(w + "/Other.tab"));

    // The copy is opened under the alias Cp, a plain name the later statements can use in place of
    // its quoted file name. Moved is opened without an extension.
    RunResult second = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + w +
                                         "/Copy of \"\"T\"\".tab\" As Cp\n"
                                         "Open Table \"" +
                                         w +
                                         "/Moved\"\n"
                                         "Print TableInfo(Cp, 8) & \" \" & TableInfo(Moved, 8)\n"
                                         "Fetch Last From Moved\n"
                                         "Print Moved.Name & \" \" & Moved.Pop\n",
                                     o, "second.kws");
    ASSERT_TRUE(second.Succeeded()) << second.Describe();
    EXPECT_TRUE(TextHas(second.out, "2 2\n")) << second.Describe();
    // Elm was inserted second, so fetching the last row also checks that the rows kept their
    // order.
    EXPECT_TRUE(TextHas(second.out, "Elm 250\n")) << second.Describe();
}

TEST(TableFileStatements, ARenameOntoAnOpenTableFailsAndKeepsBoth) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string w = o.workDir;
    // Roads is committed before the rename that ends the run, so its row is already on disk for
    // the next run to count.
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) + "Create Table Towns (Name Char(10)) File \"" + w +
                          "/Towns.tab\"\n"
                          "Create Table Roads (Name Char(10)) File \"" +
                          w +
                          "/Roads.tab\"\n"
                          "Insert Into Roads (Name) Values (\"A1\")\n"
                          "Commit Table Roads\n"
                          "Rename Table Roads To \"Towns\"\n",
                      o, "clash.kws");
    // Only the start is required here, because the run is meant to end with a failure code.
    ASSERT_TRUE(r.started) << r.Describe();
    EXPECT_NE(r.exitCode, 0) << r.Describe();
    EXPECT_TRUE(TextHas(r.err, "clash.kws:8)")) << r.Describe();
    RunResult after = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + w +
                                        "/Roads.tab\"\n"
                                        "Open Table \"" +
                                        w +
                                        "/Towns.tab\"\n"
                                        "Print TableInfo(Roads, 8) & \" \" & TableInfo(Towns, 8)\n",
                                    o, "after.kws");
    ASSERT_TRUE(after.Succeeded()) << after.Describe();
    // Roads still has its one row and Towns its none. Had the rename replaced Towns, these counts
    // could not both hold.
    EXPECT_TRUE(TextHas(after.out, "1 0\n")) << after.Describe();
}

TEST(TableFileStatements, AnExportedDbaseFileReadsBackWithTheRows) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string w = o.workDir;
    // Export writes only the dBASE data; Register Table then makes the .tab that describes it, and
    // that must exist before the table can be opened as TownsDbf.
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) + "Create Table Towns (Name Char(10), Pop Integer) File \"" + w +
            "/Towns.tab\"\n"
            "Insert Into Towns (Name, Pop) Values (\"Ash\", 100)\n"
            "Insert Into Towns (Name, Pop) Values (\"Elm\", 250)\n"
            "Commit Table Towns\n"
            "Export Towns Into \"" +
            w +
            "/towns.dbf\" Type \"DBF\"\n"
            "Register Table \"" +
            w + "/towns.dbf\" Type DBF Into \"" + w +
            "/TownsDbf.tab\"\n"
            "Open Table \"" +
            w +
            "/TownsDbf.tab\"\n"
            "Fetch Last From TownsDbf\n"
            "Print TableInfo(TownsDbf, 8) & \" \" & TownsDbf.Name & \" \" & TownsDbf.Pop\n",
        o, "export.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The row count, then the last row's two values. dBASE pads character fields with blanks, so
    // the single blank after Elm shows the padding was dropped on reading.
    EXPECT_TRUE(TextHas(r.out, "2 Elm 250\n")) << r.Describe();
    // Without Overwrite an existing file is kept and the run fails.
    RunResult again = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + w +
                                        "/Towns.tab\"\n"
                                        "Export Towns Into \"" +
                                        w + "/towns.dbf\" Type \"DBF\"\n",
                                    o, "again.kws");
    EXPECT_NE(again.exitCode, 0) << again.Describe();
    EXPECT_TRUE(TextHas(again.err, "again.kws:5)")) << again.Describe();
}

}  // namespace
