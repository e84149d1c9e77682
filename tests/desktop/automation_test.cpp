// Automation from outside: `orvanepro -Automation` on a private session bus,
// driven through the factory, Do and Eval as another program would.
#include <gtest/gtest.h>

#include "tests/support/busrun.h"
#include "tests/support/xdesk.h"

namespace {

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Automation, OpensATableAndCountsItsRows) {
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions o;
    PrepareRunFolders(&o);
    std::string data = o.folder + "/data";
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), data));
    AutomationSession s(o);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    BusAnswer app = s.CreateInstance();
    ASSERT_TRUE(app.ok) << app.Describe();
    EXPECT_EQ(s.App().rfind("/org/orvane/Runtime", 0), 0u) << s.App();

    BusAnswer open = s.Do("Open Table \"" + data + "/towns.tab\"");
    ASSERT_TRUE(open.ok) << open.Describe() << "\n" << s.Program().Err();
    BusAnswer rows = s.Eval("TableInfo(Towns, 8)");
    ASSERT_TRUE(rows.ok) << rows.Describe();
    EXPECT_GT(std::atoi(rows.Text().c_str()), 0) << rows.Text();
    ASSERT_TRUE(s.Do("Fetch First From Towns").ok);
    BusAnswer first = s.Eval("Towns.Name");
    ASSERT_TRUE(first.ok) << first.Describe();
    EXPECT_FALSE(first.Text().empty());

    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
}

TEST(Automation, AFailingDoAnswersWithItsErrorCode) {
    ORV_REQUIRE_BUS_TOOLS();
    AutomationSession s;
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    BusAnswer bad = s.Do("Open Table \"" + s.Folder() + "/no-such-table.tab\"");
    ASSERT_FALSE(bad.ok);
    EXPECT_EQ(bad.errorName.rfind("org.orvane.Runtime.Error.Code", 0), 0u) << bad.Describe();
    EXPECT_GT(bad.ErrorCode(), 1000) << bad.Describe();
    EXPECT_TRUE(Has(bad.errorText, "no-such-table")) << bad.Describe();
    // The server goes on serving after the failure.
    BusAnswer sum = s.Eval("1 + 2");
    ASSERT_TRUE(sum.ok) << sum.Describe();
    EXPECT_EQ(sum.Text(), "3");
    EXPECT_TRUE(s.Finish().Succeeded());
}

TEST(Automation, ServesUnderTheVirtualDesktopToo) {
    ORV_REQUIRE_BUS_TOOLS();
    ORV_REQUIRE_DESK_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    RunOptions o;
    o.display = desk.Display();
    AutomationSession s(o);
    ASSERT_TRUE(s.Start(&why)) << why;
    BusAnswer sum = s.Eval("6 * 7");
    ASSERT_TRUE(sum.ok) << sum.Describe();
    EXPECT_EQ(sum.Text(), "42");
    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
}

// The harness: a run that outlives its time is killed and said to be.
TEST(Automation, AServerNobodyEndsIsKilledAtItsTime) {
    ORV_REQUIRE_BUS_TOOLS();
    PrivateBus bus;
    std::string why;
    ASSERT_TRUE(bus.Start(&why)) << why;
    RunOptions o;
    o.busAddress = bus.Address();
    o.timeoutMs = 400;
    RunResult r = RunProgram({"-Automation"}, o);
    ASSERT_TRUE(r.started) << r.Describe();
    EXPECT_TRUE(r.timedOut) << r.Describe();
    EXPECT_FALSE(r.Succeeded());
}

}  // namespace
