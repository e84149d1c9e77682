// A program's menu item run by its ID (Run Menu Command ID) under the shown
// program, driven by automation: while the item, or its command, is disabled
// by Alter Menu Item it runs nothing, as a greyed item does when clicked;
// enabled again it runs its procedure. The procedure adds a row to a table,
// so the rows tell which runs went through.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/busrun.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

class MenuItemsRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ORV_REQUIRE_DESK_TOOLS();
        ORV_REQUIRE_BUS_TOOLS();
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        PrepareRunFolders(&files);
        RunOptions o = files;
        o.display = desk.Display();
        session = std::make_unique<AutomationSession>(o);
        ASSERT_TRUE(session->Start(&why)) << why;
        ASSERT_TRUE(session->CreateInstance().ok);
    }
    void TearDown() override {
        if (session) session->Finish();
    }
    // Assembles a compiled program from its listing into the run folder.
    void Assemble(const std::string& name, const std::string& listing) {
        ASSERT_TRUE(WriteTextFile(files.workDir + "/" + name + ".lst", listing));
        const std::string program = OrvProgramPath();
        ChildSpec spec;
        spec.argv = {program.substr(0, program.rfind('/')) + "/ksxasm", files.workDir + "/" + name + ".lst",
                     files.workDir + "/" + name + ".ksx"};
        ChildProcess assembler;
        std::string why;
        ASSERT_TRUE(assembler.Start(spec, &why)) << why;
        ASSERT_TRUE(assembler.WaitExit(ScaledMs(10000)));
        ASSERT_EQ(assembler.ExitCode(), 0);
    }
    int Rows() {
        BusAnswer n = session->Eval("TableInfo(Hits, 8)");
        EXPECT_TRUE(n.ok) << n.Describe();
        return std::atoi(n.Text().c_str());
    }
    void Do(const std::string& statement) {
        BusAnswer a = session->Do(statement);
        ASSERT_TRUE(a.ok) << statement << "\n" << a.Describe() << "\n" << session->Program().Err();
    }
    XDesk desk;
    RunOptions files;
    std::unique_ptr<AutomationSession> session;
};

TEST_F(MenuItemsRun, ADisabledItemRunsNothingByItsIdAndRunsOnceEnabled) {
    if (HasFatalFailure()) return;
    Assemble("mine",
             "version 780\nproc Main\n"
             "  stmt Create Menu {\"Mine\"} As {\"Go\"} ID {7} Calling Hit\n"
             "  stmt Alter Menu {\"Mine\"} Add {\"Other\"} ID {8} Calling Hit\n"
             "  stmt Alter Menu {\"Mine\"} Add {\"Off\"} ID {9} Calling HitOff\n"
             "  stmt Alter Menu {\"Mine\"} Add {\"On\"} ID {10} Calling HitOn\n"
             "end\n"
             "proc Hit\n"
             "  stmt Run Command {\"Insert Into Hits (N) Values (1)\"}\nend\n"
             // The procedure is named inside its program only: these alter by command.
             "proc HitOff\n  stmt Alter Menu Item Hit Disable\nend\n"
             "proc HitOn\n  stmt Alter Menu Item Hit Enable\nend\n");
    if (HasFatalFailure()) return;
    Do("Create Table Hits (N Integer) File \"" + files.workDir + "/hits.tab\"");
    Do("Run Application \"" + files.workDir + "/mine.ksx\"");
    ASSERT_EQ(Rows(), 0);
    // Each step: the statements, then the rows the table holds.
    struct Step {
        const char* statements[2];
        int rows;
        const char* why;
    };
    const Step steps[] = {
        {{"Run Menu Command ID 7", nullptr}, 1, "an enabled item runs its procedure"},
        {{"Alter Menu Item ID 7 Disable", "Run Menu Command ID 7"}, 1, "a disabled item runs nothing"},
        {{"Run Menu Command ID 8", nullptr}, 2, "the other item of the command is not disabled"},
        {{"Alter Menu Item ID 7 Enable", "Run Menu Command ID 7"}, 3, "enabled again it runs"},
        {{"Run Menu Command ID 9", "Run Menu Command ID 8"}, 3, "disabled by its command, it runs nothing"},
        {{"Run Menu Command ID 7", nullptr}, 3, "every item of the disabled command is greyed"},
        {{"Run Menu Command ID 10", "Run Menu Command ID 8"}, 4, "the command enabled again"},
    };
    for (const Step& step : steps) {
        for (const char* s : step.statements)
            if (s) Do(s);
        if (HasFatalFailure()) return;
        EXPECT_EQ(Rows(), step.rows) << step.why << " (" << step.statements[0] << ")";
    }
    // An ID that no item or button has is no error, and runs nothing.
    Do("Run Menu Command ID 99");
    EXPECT_EQ(Rows(), 4);
    EXPECT_TRUE(session->Program().Running()) << session->Program().Err();
}

}  // namespace
