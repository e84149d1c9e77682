// A registered sheet or text file whose time is later than its definition's,
// opened through the built program: the open registers it again, and the
// definition it writes still names the file, keeps its options and opens.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;

// Gives `data` a time a minute after its definition's, as a copy of a folder
// that wrote the data file last does.
bool DataNewer(const std::string& definition, const std::string& data) {
    std::error_code ec;
    const auto defined = fs::last_write_time(definition, ec);
    if (!ec) fs::last_write_time(data, defined + std::chrono::minutes(1), ec);
    return !ec;
}

TEST(ForeignRefresh, AWorksheetRegisteredAgainAsTheMapServerOpensItStillOpens) {
    RunOptions o;
    PrepareRunFolders(&o);
    for (const char* name : {"rivers.tab", "rivers.wk1"}) {
        std::error_code ec;
        fs::copy_file(OrvExamplesPath("data/") + name, o.workDir + "/" + name, ec);
        ASSERT_FALSE(ec) << name;
    }
    const std::string tab = o.workDir + "/rivers.tab";
    ASSERT_TRUE(DataNewer(tab, o.workDir + "/rivers.wk1"));
    // The statements the embedded map server runs for a table without
    // objects, then the table opened again from the definition written.
    const std::string text =
        std::string(kWorkspaceHeader) +
        "Open Table \"rivers.tab\" Interactive\n"
        "Print TableInfo(0, 1) + \" \" + TableInfo(0, 5) + \" \" + TableInfo(rivers, 31)\n"
        "Close Table rivers\n"
        "Open Table \"rivers.tab\"\n"
        "Fetch First From rivers\n"
        "Print rivers.River + \"|\" + rivers.Rises + \"|\"\n";
    std::string written;
    for (int run = 0; run < 2; ++run) {
        RunResult r = RunStatements(text, o);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_TRUE(TextHas(r.out, "rivers F 0")) << r.out;
        EXPECT_TRUE(TextHas(r.out, "Thames|Cotswolds|")) << r.out;
        const std::string now = ReadTextFile(tab);
        EXPECT_TRUE(TextHas(now, "File \"rivers.wk1\"")) << now;
        EXPECT_TRUE(TextHas(now, "Type WKS Titles")) << now;
        // Written once: the definition is the newer file now.
        if (run == 1) {
            EXPECT_EQ(now, written);
        }
        written = now;
    }
}

TEST(ForeignRefresh, ATextFileWithNewColumnsIsRegisteredAgainAndStillNamesItsFile) {
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string tab = o.workDir + "/places.tab";
    ASSERT_TRUE(WriteTextFile(tab,
                              "!table\n!version 300\n!charset WindowsLatin1\n\n"
                              "Definition Table\n"
                              "  File \"places list.txt\"\n"
                              "  Type ASCII Delimiter \",\" Titles Charset \"WindowsLatin1\"\n"
                              "  Fields 2\n"
                              "    Name Char (12) ;\n"
                              "    Code Char (4) ;\n"));
    const std::string data = o.workDir + "/places list.txt";
    ASSERT_TRUE(WriteTextFile(data, "Name,Code,Size\nAshby,AB,12\nBrill,BR,7\n"));
    ASSERT_TRUE(DataNewer(tab, data));
    const std::string text = std::string(kWorkspaceHeader) +
                             "Open Table \"places.tab\" Interactive\n"
                             "Print NumCols(places)\n"
                             "Fetch First From places\n"
                             "Print places.Name + \"|\" + places.Size + \"|\"\n";
    RunResult r = RunStatements(text, o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "3\n")) << r.out;
    EXPECT_TRUE(TextHas(r.out, "Ashby|12|")) << r.out;
    const std::string written = ReadTextFile(tab);
    EXPECT_TRUE(TextHas(written, "File \"places list.txt\"")) << written;
    EXPECT_TRUE(TextHas(written, "Titles")) << written;
    // Opened again from the definition written: the same table.
    r = RunStatements(text, o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "Ashby|12|")) << r.out;
    EXPECT_EQ(ReadTextFile(tab), written);
}

}  // namespace
