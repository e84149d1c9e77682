// Close Window through the program's statement files: each document window
// kind closes by its id (and the front one by FrontWindow()) as its close box
// closes it, leaving the others and the tables open; an id that names no
// window is reported with its line and ends the run.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"

namespace {

bool CwHas(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

constexpr const char* kCwTowns =
    "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
    "Create Table Towns (Name Char(10), Pop Integer) File \"towns.tab\"\n"
    "Create Map For Towns CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
    "Insert Into Towns (Name, Pop, Obj) Values (\"a\", 10, CreatePoint(10, 10))\n"
    "Insert Into Towns (Name, Pop, Obj) Values (\"b\", 20, CreatePoint(50, 50))\n"
    "Commit Table Towns\n"
    "Map From Towns\n"
    "Dim mapW As Integer\n"
    "mapW = FrontWindow()\n"
    "Browse * From Towns\n"
    "Dim browseW As Integer\n"
    "browseW = FrontWindow()\n"
    "Layout\n"
    "Dim layoutW As Integer\n"
    "layoutW = FrontWindow()\n"
    "Graph Name, Pop From Towns\n"
    "Dim graphW As Integer\n"
    "graphW = FrontWindow()\n";

TEST(CloseWindowProgram, EachDocumentWindowClosesByItsIdAndTheOthersStay) {
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) + kCwTowns +
                          "Print \"open \" + NumWindows() + \" \" + WindowInfo(mapW, 3) + "
                          "WindowInfo(browseW, 3) + WindowInfo(layoutW, 3) + WindowInfo(graphW, 3)\n"
                          "Close Window mapW\n"
                          "Print \"map \" + NumWindows() + \" \" + WindowInfo(browseW, 3) + "
                          "WindowInfo(layoutW, 3) + WindowInfo(graphW, 3)\n"
                          "Close Window browseW\n"
                          "Print \"browser \" + NumWindows() + \" \" + WindowInfo(layoutW, 3) + "
                          "WindowInfo(graphW, 3)\n"
                          "Close Window layoutW\n"
                          "Print \"layout \" + NumWindows() + \" \" + WindowInfo(graphW, 3) + "
                          "\" \" + (FrontWindow() = graphW)\n"
                          "Close Window FrontWindow()\n"
                          "Print \"graph \" + NumWindows() + \" \" + FrontWindow()\n"
                          "Print \"tables \" + NumTables() + \" \" + TableInfo(Towns, 8)\n",
                      {}, "closeeach.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // WindowInfo 3 is the window's type: 1 map, 2 browser, 3 layout, 4 graph.
    EXPECT_TRUE(CwHas(r.out, "open 4 1234\n")) << r.Describe();
    EXPECT_TRUE(CwHas(r.out, "map 3 234\n")) << r.Describe();
    EXPECT_TRUE(CwHas(r.out, "browser 2 34\n")) << r.Describe();
    EXPECT_TRUE(CwHas(r.out, "layout 1 4 T\n")) << r.Describe();
    EXPECT_TRUE(CwHas(r.out, "graph 0 0\n")) << r.Describe();
    // Closing the windows leaves their table open with its rows.
    EXPECT_TRUE(CwHas(r.out, "tables 1 2\n")) << r.Describe();
}

// A cartographic legend closes by its id and leaves its map; the map takes
// its remaining legend along, as nothing is left for it to show.
TEST(CloseWindowProgram, ACartographicLegendClosesAloneAndWithItsMap) {
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + kCwTowns +
                                    "Create Cartographic Legend From Window mapW Frame From Layer 1\n"
                                    "Dim legendW As Integer\n"
                                    "legendW = FrontWindow()\n"
                                    "Create Cartographic Legend From Window mapW Frame From Layer 1\n"
                                    "Print \"legends \" + NumWindows() + \" \" + WindowInfo(legendW, 3)\n"
                                    "Close Window legendW\n"
                                    "Print \"legend \" + NumWindows() + \" \" + WindowInfo(mapW, 3)\n"
                                    "Close Window mapW\n"
                                    "Print \"map \" + NumWindows()\n",
                                {}, "closelegend.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(CwHas(r.out, "legends 6 27\n")) << r.Describe();
    EXPECT_TRUE(CwHas(r.out, "legend 5 1\n")) << r.Describe();
    EXPECT_TRUE(CwHas(r.out, "map 3\n")) << r.Describe();
}

TEST(CloseWindowProgram, AnIdThatNamesNoWindowIsReportedWithItsLine) {
    struct Case {
        const char* name;
        const char* statements;  // from line 23 of the file
        int line;                // of the failing Close Window
        const char* id;          // as the message names it; null: the map's own id
    };
    // Lines 1 to 22: the header, the windows and the Print of the map's id.
    const Case cases[] = {
        {"closed", "Close Window mapW\nClose Window mapW\n", 24, nullptr},
        {"never", "Close Window 987654\n", 23, "987654"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + kCwTowns + "Print \"id \" + mapW\n" +
                                        c.statements + "Print \"not reached\"\n",
                                    {}, std::string("badid_") + c.name + ".kws");
        ASSERT_TRUE(r.started) << r.Describe();
        EXPECT_NE(r.exitCode, 0) << r.Describe();
        EXPECT_FALSE(CwHas(r.out, "not reached")) << r.Describe();
        std::string id = c.id ? c.id : "";
        if (!c.id) {
            std::size_t at = r.out.find("id ");
            ASSERT_NE(at, std::string::npos) << r.Describe();
            id = r.out.substr(at + 3, r.out.find('\n', at) - at - 3);
        }
        EXPECT_TRUE(CwHas(r.err, "There is no window with the identifier " + id + ".")) << r.Describe();
        EXPECT_TRUE(CwHas(r.err, std::string("badid_") + c.name + ".kws:" + std::to_string(c.line) + ")"))
            << r.Describe();
    }
}

}  // namespace
