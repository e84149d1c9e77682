// WindowInfo's attribute 10 through the program's statement files: what each
// kind of window is of, a table's name or the id of a map window.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/progrun.h"

namespace {

const char* const kWindows =
    "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
    "Create Table Towns (Name Char(10), Pop Integer) File \"towns.tab\"\n"
    "Create Map For Towns CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
    "Insert Into Towns (Name, Pop, Obj) Values (\"a\", 10, CreatePoint(10, 10))\n"
    "Insert Into Towns (Name, Pop, Obj) Values (\"b\", 20, CreatePoint(20, 20))\n"
    "Commit Table Towns\n"
    "Create Table Sales (Region Char(10), Amount Integer) File \"sales.tab\"\n"
    "Insert Into Sales (Region, Amount) Values (\"north\", 5)\n"
    "Commit Table Sales\n"
    "Dim m As Integer, b As Integer, l As Integer, g As Integer, c As Integer\n"
    "Map From Towns\n"
    "m = FrontWindow()\n"
    "Shade 1 With Pop Ranges 0 : 15 Brush (2, 255, 16777215), 15 : 30 Brush (2, 16711680, 16777215)\n"
    "Browse * From Sales\n"
    "b = FrontWindow()\n"
    "Layout\n"
    "l = FrontWindow()\n"
    "Graph Region, Amount From Sales\n"
    "g = FrontWindow()\n"
    "Create Cartographic Legend From Window m Frame From Layer 1\n"
    "c = FrontWindow()\n"
    "Create Legend From Window m\n";

TEST(WindowInfoProgram, AttributeTenNamesWhatEachWindowIsOf) {
    std::string text = std::string(kWindows) +
                       "Print \"map \" & WindowInfo(m, 10)\n"
                       "Print \"browser \" & WindowInfo(b, 10)\n"
                       "Print \"layout \" & (WindowInfo(l, 10) = TableInfo(WindowInfo(l, 10), 1))\n"
                       "Print \"graph \" & WindowInfo(g, 10)\n"
                       "Print \"cartographic \" & (WindowInfo(c, 10) = m) & \" \" & WindowInfo(c, 3)\n"
                       "Print \"count \" & NumAllWindows()\n";
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + text, {}, "info.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_NE(r.out.find("map Towns\n"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("browser Sales\n"), std::string::npos) << r.Describe();
    // A layout's objects are the rows of a table of its own, open under the name given.
    EXPECT_NE(r.out.find("layout T\n"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("graph Sales\n"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("cartographic T 27\n"), std::string::npos) << r.Describe();

    // Every window by its place among all of them: the theme legend bound to
    // the map names the map; the session's shared legend window names none.
    const std::size_t at = r.out.find("count ");
    ASSERT_NE(at, std::string::npos) << r.Describe();
    const int count = std::stoi(r.out.substr(at + 6));
    std::string each = std::string(kWindows);
    for (int k = 1; k <= count; ++k)
        each += "Print \"kind \" & WindowInfo(-" + std::to_string(k) + ", 3) & \" \" & WindowInfo(-" +
                std::to_string(k) + ", 10) & \" \" & m\n";
    RunResult all = RunStatements(std::string(kWorkspaceHeader) + each, {}, "each.kws");
    ASSERT_TRUE(all.Succeeded()) << all.Describe();
    std::istringstream lines(all.out);
    int bound = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string tag;
        int kind = 0;
        long value = -1, map = 0;
        if (!(words >> tag >> kind) || tag != "kind" || kind != 1009) continue;
        ASSERT_TRUE(static_cast<bool>(words >> value >> map)) << line;
        if (value == map)
            ++bound;
        else
            EXPECT_EQ(value, 0) << line;
    }
    EXPECT_EQ(bound, 1) << all.Describe();
}

}  // namespace
