// Delimited text through the built program: a table exported as a comma
// file is read back by Python's csv module, and a comma file Python wrote is
// imported into a table whose rows are compared one by one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Runs a Python program and gives what it printed.
std::string RunPython(const std::string& folder, const std::string& program) {
    // The name is fixed, so each test has to pass its own folder or accept that a later script
    // takes the place of an earlier one.
    const std::string script = folder + "/check.py";
    // A script that can't be written gives an empty string, which matches neither test's expected
    // text, so the failure shows up in the caller's comparison.
    if (!WriteTextFile(script, program)) return "";
    std::string out;
    // Standard error is folded into the pipe so that a Python traceback lands in the returned text
    // and is shown by the failing comparison. The quotes keep a folder path with spaces as one
    // argument.
    if (FILE* p = popen(("python3 \"" + script + "\" 2>&1").c_str(), "r")) {
        // A line longer than 511 characters arrives in several pieces, and appending them joins it
        // again.
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        // Waits for Python to end. Its exit status isn't passed on, so callers judge the script by
        // its output alone.
        pclose(p);
    }
    return out;
}

TEST(TextFileStatements, AnExportedCommaFileReadsBackInPythonsCsvModule) {
    if (!ToolPresent("python3")) GTEST_SKIP() << "no python3";
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string w = o.workDir;
    // The second name reaches the table as E,l"m, holding both the comma delimiter and the quote
    // character, so it survives only if the export quotes the field and doubles the inner quote.
    // The third row tests an empty leading field.
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Create Table Towns (Name Char(12), Pop Integer, Area Float, Rate Decimal(6, "
                          "2)) File \"" +
                          w +
                          "/Towns.tab\"\n"
                          "Insert Into Towns (Name, Pop, Area, Rate) Values (\"Ash\", 100, 1.5, 2.25)\n"
                          "Insert Into Towns (Name, Pop, Area, Rate) Values (\"E,l\"\"m\", -250, 0.125, "
                          "-1)\n"
                          "Insert Into Towns (Name, Pop, Area, Rate) Values (\"\", 0, 0, 0)\n"
                          "Commit Table Towns\n"
                          "Export Towns Into \"" +
                          w +
                          "/towns.csv\" Type ASCII Delimiter \",\" CharSet \"WindowsLatin1\" Titles\n"
                          "Export Towns Into \"" +
                          w + "/towns.txt\" Type ASCII\n",
                      o, "export.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // One loop reads both exports and changes only the delimiter. Opening with newline='' leaves
    // line endings to the csv module, and no field contains the | used for joining.
    const std::string out = RunPython(w,
                                      "import csv\n"
                                      "for name, d in (('towns.csv', ','), ('towns.txt', '\\t')):\n"
                                      "    with open('" +
                                          w +
                                          "/' + name, newline='', encoding='cp1252') as f:\n"
                                          "        for row in csv.reader(f, delimiter=d):\n"
                                          "            print('|'.join(row))\n");
    // The first four lines come from towns.csv. The last three come from towns.txt, which was
    // exported without Titles and so has no heading row. Rate keeps its two decimals, so -1 reads
    // back as -1.00, while Area prints 0 plainly.
    EXPECT_EQ(out,
              "Name|Pop|Area|Rate\n"
              "Ash|100|1.5|2.25\n"
              "E,l\"m|-250|0.125|-1.00\n"
              "|0|0|0.00\n"
              "Ash|100|1.5|2.25\n"
              "E,l\"m|-250|0.125|-1.00\n"
              "|0|0|0.00\n");
}

TEST(TextFileStatements, ACommaFileIsImportedRowByRow) {
    if (!ToolPresent("python3")) GTEST_SKIP() << "no python3";
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string w = o.workDir;
    // Python writes the second town as "Oak, ""Old""", so the import must undo the quoting. The
    // total 40000 is beyond a signed 16-bit integer, whose limit is 32767.
    const std::string written = RunPython(w,
                                          "import csv\n"
                                          "with open('" +
                                              w +
                                              "/rows.csv', 'w', newline='', encoding='cp1252') as f:\n"
                                              "    out = csv.writer(f)\n"
                                              "    out.writerow(['Town', 'Total', 'Share'])\n"
                                              "    out.writerow(['Ash', 12, 0.5])\n"
                                              "    out.writerow(['Oak, \"Old\"', -3, 1.25])\n"
                                              "    out.writerow(['Elm', 40000, 0])\n"
                                              "print('written')\n");
    // The script prints this as its last step, so an exact match shows that it ran to the end with
    // no error text.
    ASSERT_EQ(written, "written\n");
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) + "Import \"" + w + "/rows.csv\" Type CSV Titles Into \"" + w +
            "/Rows.tab\"\n"
            "Open Table \"" +
            w +
            "/Rows.tab\"\n"
            "Print TableInfo(Rows, 8) & \" \" & ColumnInfo(Rows, \"COL1\", 1) & \" \" & "
            "ColumnInfo(Rows, \"COL2\", 1) & \" \" & ColumnInfo(Rows, \"COL3\", 1)\n"
            "Fetch Rec 1 From Rows\n"
            "Print Rows.Town & \"|\" & Rows.Total & \"|\" & Rows.Share\n"
            "Fetch Rec 2 From Rows\n"
            "Print Rows.Town & \"|\" & Rows.Total & \"|\" & Rows.Share\n"
            "Fetch Rec 3 From Rows\n"
            "Print Rows.Town & \"|\" & Rows.Total & \"|\" & Rows.Share\n",
        o, "import.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The title line supplies the column names and isn't stored as a row: record 1 is already Ash.
    EXPECT_EQ(r.out,
              "3 Town Total Share\n"
              "Ash|12|0.5\n"
              "Oak, \"Old\"|-3|1.25\n"
              "Elm|40000|0\n");
    // Without Overwrite the table made is kept and the import fails.
    RunResult again = RunStatements(std::string(kWorkspaceHeader) + "Import \"" + w +
                                        "/rows.csv\" Type CSV Into \"" + w + "/Rows.tab\"\n",
                                    o, "again.kws");
    EXPECT_NE(again.exitCode, 0) << again.Describe();
    // Import comes straight after kWorkspaceHeader, so the expected 4 depends on how many lines
    // that header has and must change with it.
    EXPECT_TRUE(TextHas(again.err, "again.kws:4)")) << again.Describe();
}

}  // namespace
