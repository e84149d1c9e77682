// Table definitions opened by the program: each kind the clause reader reads,
// the kinds that still run as statements, and malformed definitions, which
// name the file and line and leave no table open.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

const char* const kTabHeader = "!table\n!version 300\n!charset WindowsLatin1\n\n";

struct BadDefinition {
    const char* what;
    const char* body;   // after the four header lines: line 5 on
    const char* cause;  // the reported cause, or empty
    int line;
};

// A line longer than a definition's lines may be.
const std::string kLongLine =
    "Definition Table\n  Description \"" + std::string(5000, 'x') + "\"\n  Fields 1\n    a Integer ;\n";

const BadDefinition kBadDefinitions[] = {
    {"line too long", kLongLine.c_str(), "", 6},
    {"no columns", "Definition Table\n  Type NATIVE\n  Fields 0\n",
     "0 is not a valid number of fields for table bad.", 7},
    {"unknown type", "Definition Table\n  Type SPREAD\n  Fields 1\n    a Integer ;\n",
     "Unknown table type SPREAD.", 6},
    {"unknown charset", "Definition Table\n  Type NATIVE Charset \"Martian\"\n  Fields 1\n    a Integer ;\n",
     "Unknown character set Martian.", 6},
    {"width left open", "Definition Table\n  Type NATIVE\n  Fields 2\n    a Integer ;\n    b Char (10\n",
     "The table definition expects ) here.", 9},
    {"decimal without comma", "Definition Table\n  Fields 1\n    a Decimal (8 2) ;\n",
     "The table definition expects , here.", 7},
    {"unknown column type", "Definition Table\n  Fields 1\n    a Vector ;\n",
     "The table definition expects Char here.", 7},
    {"columns cut off", "Definition Table\n  Type NATIVE\n  Fields 3\n    a Integer ;\n",
     "The table definition expects name here.", 8},
    {"string left open", "Definition Table\n  File \"rows.dat\n  Fields 1\n    a Integer ;\n",
     "The table definition expects \" here.", 6},
    {"Access without its table",
     "Definition Table\n  Type ACCESS Charset \"WindowsLatin1\"\n  Fields 1\n    a Integer ;\n",
     "The table definition expects Table here.", 7},
    {"metadata left open",
     "Definition Table\n  Fields 1\n    a Integer ;\nbegin_metadata\n\"\\Key\" = \"value\"\n", "", 8},
};

// A raster's and a web map's Type clause, read by the same reader: the
// cause as the statement language words it, then the file and line.
const BadDefinition kBadRasterDefinitions[] = {
    {"control point without its comma",
     "Definition Table\n  File \"utm.tif\"\n  Type \"RASTER\" (500000,5000000) (0,0) Label \"Pt 1\",\n"
     "  (502000 5000000) (200,0)\n",
     "Found 5000000 where , was expected.", 8},
    {"unknown unit",
     "Definition Table\n  File \"utm.tif\"\n  Type \"RASTER\" (500000,5000000) (0,0)\n  Units \"furlongs\"\n",
     "Unknown unit: furlongs.", 8},
    {"web map without its coordinate system",
     "Definition Table\n  File \"map.xml\"\n  Type \"WMS\"\n  RasterStyle 1 20\n",
     "Found rasterstyle where coordsys was expected.", 8},
};

void ExpectRefusedAndNamed(const BadDefinition& c) {
    SCOPED_TRACE(c.what);
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/bad.tab", std::string(kTabHeader) + c.body));
    // A second file, run after the failing one, shows that no table was left open.
    ASSERT_TRUE(WriteTextFile(o.workDir + "/open.kws",
                              std::string(kWorkspaceHeader) + "Open Table \"bad.tab\"\nPrint \"opened\"\n"));
    ASSERT_TRUE(WriteTextFile(o.workDir + "/count.kws",
                              std::string(kWorkspaceHeader) + "Print \"tables \" + NumTables()\n"));
    RunResult r = RunProgram({"open.kws", "count.kws"}, o);
    ASSERT_TRUE(r.started) << r.Describe();
    EXPECT_EQ(r.signal, 0) << r.Describe();
    EXPECT_FALSE(TextHas(r.out, "opened")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "tables 0")) << r.Describe();
    if (c.cause[0]) {
        EXPECT_TRUE(TextHas(r.err, c.cause)) << r.Describe();
    }
    const std::string where =
        "The table definition bad.tab cannot be read at line " + std::to_string(c.line) + ".";
    EXPECT_TRUE(TextHas(r.err, where)) << where << "\n" << r.Describe();
}

}  // namespace

TEST(TableDefinitionReader, MalformedDefinitionsNameTheFileAndLineAndOpenNothing) {
    for (const BadDefinition& c : kBadDefinitions) ExpectRefusedAndNamed(c);
}

TEST(TableDefinitionReader, MalformedRasterAndWebMapClausesNameTheFileAndLine) {
    for (const BadDefinition& c : kBadRasterDefinitions) ExpectRefusedAndNamed(c);
}

// A delimited text file whose delimiter is given by its character code and
// whose first line holds the titles; a comment and clauses of a later version
// are passed over.
TEST(TableDefinitionReader, DelimitedTextByCharacterCodeWithTitles) {
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/towns.txt", "name;people\nAsh;120\nBirch;45\n"));
    ASSERT_TRUE(
        WriteTextFile(o.workDir + "/towns.tab",
                      std::string(kTabHeader) +
                          "Definition Table\n  ' written by hand\n  Description \"Small \"\"towns\"\"\"\n"
                          "  Type ASCII Delimiter 59 Titles Charset \"WindowsLatin1\"\n  Fields 2\n"
                          "    name Char (12) ;\n    people Char (6) Later Words ;\n"));
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Open Table \"towns.tab\"\nFetch Last From towns\n"
                                    "Print towns.name + \" \" + towns.people + \" \" + TableInfo(towns, 8)\n",
                                o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "Birch 45 2")) << r.Describe();
}

// A view saved as a definition holds statements: it still runs as them, and
// opens under the file's alias.
TEST(TableDefinitionReader, AViewDefinitionRunsItsStatements) {
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/towns.txt", "Ash\t120\nBirch\t45\nCedar\t300\n"));
    ASSERT_TRUE(WriteTextFile(o.workDir + "/towns.tab",
                              std::string(kTabHeader) +
                                  "Definition Table\n  Type ASCII\n  Fields 2\n    name Char (12) ;\n"
                                  "    people Integer ;\n"));
    ASSERT_TRUE(WriteTextFile(o.workDir + "/big.tab",
                              std::string(kTabHeader) +
                                  "Open Table \"towns\" Hide\n"
                                  "Create View big As Select name From towns Where people > 100\n"));
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) + "Open Table \"big.tab\"\nPrint \"rows \" + TableInfo(big, 8)\n", o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "rows 2")) << r.Describe();
}

// A dBASE table whose definition, written by hand, names its data file
// elsewhere, marks itself read-only and carries a metadata section: the rows
// are read, the key is there, and an Insert is refused.
TEST(TableDefinitionReader, ADbaseDefinitionWithItsFileReadOnlyAndMetadata) {
    RunOptions o;
    PrepareRunFolders(&o);
    RunResult made =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Create Table Made (name Char (10), n Integer) File \"made.tab\" Type DBF\n"
                          "Insert Into Made (name, n) Values (\"Ash\", 7)\nCommit Table Made\n",
                      o, "make.kws");
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    ASSERT_TRUE(
        WriteTextFile(o.workDir + "/shown.tab",
                      std::string(kTabHeader) +
                          "Definition Table\n  File \"made.dbf\"\n  Type DBF Charset \"WindowsLatin1\"\n"
                          "  ReadOnly\n  Fields 2\n    name Char (10) ;\n    n Integer ;\n"
                          "begin_metadata\n\"\\Owner\" = \"parks\"\n"
                          "end_metadata\n"));
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Dim id As Integer, k As String, v As String\n"
                                    "Open Table \"shown.tab\"\nFetch First From shown\n"
                                    "Print shown.name + \" \" + shown.n\n"
                                    "Metadata Table shown SetTraverse \"\\\" Into ID id\n"
                                    "Metadata Traverse id Next Into Key k Into Value v\nPrint k + \"=\" + v\n"
                                    "Metadata Traverse id Destroy\n"
                                    "Insert Into shown (name, n) Values (\"Oak\", 1)\n",
                                o);
    EXPECT_TRUE(TextHas(r.out, "Ash 7\n\\Owner=parks\n")) << r.Describe();
    EXPECT_NE(r.exitCode, 0) << r.Describe();
}
