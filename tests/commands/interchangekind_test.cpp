// The program's own interchange kind through statement files: Import and
// Export know it by its word and its extension and refuse it as that kind,
// writing nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// One committed row gives the export cases a real table to work on, so a failure there can't come
// from an unknown table name.
const char* const kTable =
    "Create Table Towns (Name Char(10)) File \"towns.tab\"\n"
    "Insert Into Towns (Name) Values (\"a\")\n"
    "Commit Table Towns\n";

TEST(InterchangeKind, ImportAndExportRefuseItByName) {
    // The extension cases carry no Type clause, while the kind word cases use .dat or .txt names,
    // so there only the word OVF can give the kind away.
    const struct {
        const char* what;
        const char* statement;
        const char* message;
        const char* written;  // must not exist afterwards
    } cases[] = {
        {"export by extension", "Export Towns Into \"out.ovf\"",
         "Export to OVF interchange files is not available", "out.ovf"},
        {"export by kind word", "Export Towns Into \"out.dat\" Type \"OVF\"",
         "Export to OVF interchange files is not available", "out.dat"},
        {"import by extension", "Import \"in.ovf\" Into \"made.tab\"",
         "Import of OVF interchange files is not available", "made.tab"},
        {"import by kind word", "Import \"in.txt\" Type \"OVF\" Into \"made.tab\"",
         "Import of OVF interchange files is not available", "made.tab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions o;
        PrepareRunFolders(&o);
        // Both import sources exist before the run, so a missing file can't be what stops an
        // import.
        ASSERT_TRUE(WriteTextFile(o.workDir + "/in.ovf", "some content\n"));
        ASSERT_TRUE(WriteTextFile(o.workDir + "/in.txt", "some content\n"));
        RunResult r =
            RunStatements(std::string(kWorkspaceHeader) + kTable + c.statement + "\n", o, "kind.kws");
        // A nonzero exit alone would also fit a failed table setup; the message ties the failure
        // to the refused kind and its direction.
        EXPECT_NE(r.exitCode, 0) << r.Describe();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.Describe();
        EXPECT_FALSE(OrvTestFileExists(o.workDir + "/" + c.written)) << r.Describe();
    }
}

}  // namespace
