// Table and column names of Insert read through the program: a plain name
// stands for itself, while a variable, a call or an operator after the name
// makes it an expression, in statement files and in statement text alike.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

const char* const kMakeT1 = "Create Table T1 (A Integer, B Char(12)) File \"t1\"\n";

std::string Finish() {
    return "Commit Table T1\nExport T1 Into \"out.txt\" Type ASCII Delimiter \",\"\nPrint \"done\"\n";
}

TEST(NameMode, PlainNamesVariablesCallsAndOperatorsNameTheirTables) {
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + kMakeT1 +
                                "Insert Into T1 (A, B) Values (1, \"plain\")\n"
                                "Insert Into T1 Values (2, \"all columns\")\n"
                                "Dim tv As String\n"
                                "tv = \"T1\"\n"
                                "Insert Into tv (A, B) Values (3, \"variable\")\n"
                                "Dim p As String\n"
                                "p = \"T\"\n"
                                "Insert Into p + \"1\" (B, A) Values (\"concatenated\", 4)\n"
                                "Insert Into Left$(\"T1xyz\", 2) (A) Values (5)\n"
                                "Run Command \"Insert Into T1 Values (6, \"\"text\"\")\"\n"
                                "Run Command \"Insert Into tv Values (7, \"\"text var\"\")\"\n"
                                "Run Command \"Insert Into T1(A,B)Values(8,\"\"tight\"\")\"\n"
                                "Run Command \"Insert Into p + \"\"1\"\" Values (9, \"\"text plus\"\")\"\n" +
                                Finish());
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "done\n") << r.Describe();
    // Exports end their lines as the system's text files do.
    EXPECT_EQ(ReadTextFile(r.folder + "/work/out.txt"),
              "1,\"plain\"\r\n2,\"all columns\"\r\n3,\"variable\"\r\n4,\"concatenated\"\r\n5,\"\"\r\n"
              "6,\"text\"\r\n7,\"text var\"\r\n8,\"tight\"\r\n9,\"text plus\"\r\n");
}

TEST(NameMode, AColumnNamedLikeAVariableGivesTheVariablesValueAndNoRow) {
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + kMakeT1 +
                                    "Dim A As Integer\n"
                                    "A = 99\n"
                                    "Insert Into T1 (A, B) Values (1, \"never\")\n" +
                                    Finish(),
                                {}, "varcol.kws");
    ASSERT_TRUE(r.started) << r.Describe();
    EXPECT_NE(r.exitCode, 0) << r.Describe();
    EXPECT_FALSE(TextHas(r.out, "done")) << r.Describe();
    // The Insert is line 4 of the body, line 7 of the file.
    EXPECT_TRUE(TextHas(r.err, "varcol.kws:7)")) << r.Describe();
    EXPECT_TRUE(TextHas(r.err, "A table or column name is required")) << r.Describe();
}

}  // namespace
