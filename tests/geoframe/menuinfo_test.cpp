// What the map server asks the main program of its menus (whether Previous
// View is usable, after every change of the map), and the rest of the two
// menu functions, through the main program's automation on a bus of the
// test's own while it shows its windows under the virtual desktop.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/busrun.h"
#include "tests/support/deskbus.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

TEST(GeoframeMenuInfo, TheMainProgramAnswersWhatItsMenuItemsAre) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    XDesk desk;
    AutomationSession s;
    std::string why;
    ASSERT_TRUE(StartOnDesk(&desk, &s, &why)) << why;
    ASSERT_TRUE(s.CreateInstance().ok);
    auto eval = [&](const std::string& expression) {
        BusAnswer a = s.Eval(expression);
        EXPECT_TRUE(a.ok) << expression << "\n" << a.Describe() << "\n" << s.Program().Err();
        return a.Text();
    };

    // The server's own question: a logical.
    const std::string usable = eval("MenuItemInfoByHandler(806, 1)");
    EXPECT_TRUE(usable == "T" || usable == "F") << usable;
    EXPECT_TRUE(TextHas(eval("MenuItemInfoByHandler(806, 7)"), "vious View"));
    EXPECT_EQ(eval("MenuItemInfoByHandler(806, 8)"), "806");

    // An item of a menu made by statement, by its ID, before and after it is greyed.
    ASSERT_TRUE(s.Do("Create Menu \"Mine\" As \"Go\" ID 7 Calling 805, \"!Tick\" ID 8 Calling 807").ok);
    struct Case {
        const char* expression;
        const char* answer;
    };
    const Case kCases[] = {
        {"MenuItemInfoByID(7, 1)", "T"},  {"MenuItemInfoByID(7, 2)", "F"},    {"MenuItemInfoByID(7, 3)", "F"},
        {"MenuItemInfoByID(7, 7)", "Go"}, {"MenuItemInfoByID(7, 8)", "805"},  {"MenuItemInfoByID(7, 9)", "7"},
        {"MenuItemInfoByID(8, 3)", "T"},  {"MenuItemInfoByID(8, 7)", "Tick"},
    };
    for (const Case& c : kCases) EXPECT_EQ(eval(c.expression), c.answer) << c.expression;
    ASSERT_TRUE(s.Do("Alter Menu Item ID 7 Disable").ok);
    EXPECT_EQ(eval("MenuItemInfoByID(7, 1)"), "F");
    EXPECT_EQ(eval("MenuItemInfoByID(7, 6)"), "(Go");

    // What is not there is told by its own message (code + 1000).
    struct Failure {
        const char* expression;
        int code;
    };
    const Failure kFailures[] = {
        {"MenuItemInfoByID(9999, 1)", 2326},
        {"MenuItemInfoByHandler(31999, 1)", 2327},
        {"MenuItemInfoByHandler(\"NoSuchProcedure\", 1)", 1631},
        {"MenuItemInfoByHandler(806, 10)", 1644},
    };
    for (const Failure& f : kFailures) {
        BusAnswer a = s.Eval(f.expression);
        EXPECT_FALSE(a.ok) << f.expression;
        EXPECT_EQ(a.ErrorCode(), f.code) << f.expression << "\n" << a.Describe();
    }
    EXPECT_TRUE(s.Finish().Succeeded());
}

}  // namespace
