// The start-up check through the built program, in each start mode: a
// statement file without a display, -server, -Automation on a private bus
// and the desktop under the virtual display. Each mode starts with every hook
// slot wired as its list says; a slot emptied on purpose
// (ORVANE_TEST_UNWIRE=Table.slot) ends the start with status 70, naming it.
#include <gtest/gtest.h>

#include "tests/support/busrun.h"
#include "tests/support/xdesk.h"

namespace {

constexpr int kExitUnwired = 70;
constexpr const char* kUnwiredLine = "the start-up left hook slots unwired";

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

RunOptions Unwired(const std::string& slot) {
    RunOptions o;
    o.env = {{"ORVANE_TEST_UNWIRE", slot}};
    return o;
}

// ---- A statement file without a display ----

TEST(StartupCheck, AStatementFileStartsWired) {
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Print \"wired\"\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(Has(r.out, "wired\n")) << r.Describe();
    EXPECT_FALSE(Has(r.err, kUnwiredLine)) << r.Describe();
}

TEST(StartupCheck, AStatementFileRunRefusesAnEmptiedSlot) {
    // Filled by the frame in every mode.
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) + "Print \"never\"\n", Unwired("KestrelHooks.userBreak"));
    ASSERT_TRUE(r.started) << r.Describe();
    EXPECT_EQ(r.exitCode, kExitUnwired) << r.Describe();
    EXPECT_TRUE(Has(r.err, kUnwiredLine)) << r.Describe();
    EXPECT_TRUE(Has(r.err, "KestrelHooks.userBreak")) << r.Describe();
    EXPECT_FALSE(Has(r.out, "never")) << r.Describe();
}

TEST(StartupCheck, ASlotFilledOnlyWithWindowsMayBeEmptyWithoutThem) {
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Print \"wired\"\n",
                                Unwired("TablesHooks.queueStatement"));
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(Has(r.out, "wired\n")) << r.Describe();
}

// ---- -server ----

TEST(StartupCheck, TheServerStartsWiredAndRefusesAnEmptiedSlot) {
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/s.kws", std::string(kWorkspaceHeader) + "Print \"served\"\n"));
    RunResult r = RunProgram({"-server", o.workDir + "/s.kws"}, o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(Has(r.out, "served\n")) << r.Describe();

    o.env = {{"ORVANE_TEST_UNWIRE", "FrameHooks.currentTool"}};
    r = RunProgram({"-server", o.workDir + "/s.kws"}, o);
    EXPECT_EQ(r.exitCode, kExitUnwired) << r.Describe();
    EXPECT_TRUE(Has(r.err, "FrameHooks.currentTool")) << r.Describe();
    EXPECT_FALSE(Has(r.out, "served")) << r.Describe();
}

// ---- -Automation ----

TEST(StartupCheck, AutomationStartsWired) {
    ORV_REQUIRE_BUS_TOOLS();
    AutomationSession s;
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    BusAnswer sum = s.Eval("20 + 22");
    ASSERT_TRUE(sum.ok) << sum.Describe();
    EXPECT_EQ(sum.Text(), "42");
    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
    EXPECT_FALSE(Has(end.err, kUnwiredLine)) << end.Describe();
}

TEST(StartupCheck, AutomationRefusesAnEmptiedSlot) {
    ORV_REQUIRE_BUS_TOOLS();
    PrivateBus bus;
    std::string why;
    ASSERT_TRUE(bus.Start(&why)) << why;
    RunOptions o = Unwired("KestrelHooks.automationCallText");
    o.busAddress = bus.Address();
    RunResult r = RunProgram({"-Automation"}, o);
    ASSERT_TRUE(r.started) << r.Describe();
    EXPECT_FALSE(r.timedOut) << r.Describe();
    EXPECT_EQ(r.exitCode, kExitUnwired) << r.Describe();
    EXPECT_TRUE(Has(r.err, "KestrelHooks.automationCallText")) << r.Describe();
}

// ---- The desktop ----

TEST(StartupCheck, TheDesktopStartsWiredAndRefusesAnEmptiedWindowsSlot) {
    ORV_REQUIRE_DESK_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    {
        DeskProgram app;
        ASSERT_TRUE(desk.Launch(&app, {}, {}, &why)) << why;
        WindowInfo frame = app.WaitForTitle("Orvane");
        ASSERT_NE(frame.id, 0u) << "no frame window\n" << app.Err();
        EXPECT_TRUE(app.Running()) << app.Err();
        RunResult r = app.Close();
        EXPECT_EQ(r.exitCode, 0) << r.Describe();
        EXPECT_FALSE(Has(r.err, kUnwiredLine)) << r.Describe();
    }
    {
        // Filled by the frame once it shows windows: its absence is a fault there.
        DeskProgram app;
        ASSERT_TRUE(desk.Launch(&app, {}, Unwired("TablesHooks.queueStatement"), &why)) << why;
        RunResult r = app.Finish(20000);
        EXPECT_FALSE(r.timedOut) << r.Describe();
        EXPECT_EQ(r.exitCode, kExitUnwired) << r.Describe();
        EXPECT_TRUE(Has(r.err, "TablesHooks.queueStatement")) << r.Describe();
    }
}

}  // namespace
