// Where Position puts a document window: its outer corner, frame and caption
// included, whichever statement opens or moves the window. WindowInfo reports
// that corner back, and a window's workspace text, run in a new program and
// written again, keeps the same Position and size lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/progrun.h"

namespace {

std::string PositionTowns() {
    return std::string(kWorkspaceHeader) +
           "Create Table Towns (Name Char (12), Pop Integer) File \"towns.tab\"\n"
           "Create Map For Towns CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
           "Insert Into Towns (Name, Pop, Obj) Values (\"Arden\", 100, CreatePoint(10, 10))\n"
           "Insert Into Towns (Name, Pop, Obj) Values (\"Bree\", 400, CreatePoint(60, 40))\n"
           "Commit Table Towns\n";
}

std::string PrintCorner(const std::string& label) {
    return "Print \"" + label + " \" & Round(WindowInfo(FrontWindow(), 6), 0.01) & \" \" & " +
           "Round(WindowInfo(FrontWindow(), 7), 0.01)\n";
}

// What follows each window's text in the output.
constexpr const char* kWindowEnd = "-- end of window";

// `text` without its Open Table lines: each run makes the table in its own folder.
std::string WithoutOpenTable(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Open Table", 0) != 0) out += line + "\n";
    return out;
}

// The lines of `text` that place a window.
std::vector<std::string> PlacementLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find("Position (") != std::string::npos || line.find("Width ") != std::string::npos)
            lines.push_back(line);
    return lines;
}

TEST(WindowPositionProgram, PositionNamesTheOuterCornerAndWindowInfoReportsIt) {
    struct Case {
        const char* label;
        const char* open;  // opens the window at (1.5, 0.75) inches
    };
    const Case cases[] = {
        {"map",
         "Map From Towns Position (1.5, 0.75) Units \"in\" Width 4 Units \"in\" Height 3 Units \"in\"\n"},
        {"browser",
         "Browse * From Towns Position (1.5, 0.75) Units \"in\" Width 4 Units \"in\" Height 2 Units "
         "\"in\"\n"},
        {"graph",
         "Graph Name, Pop From Towns Position (1.5, 0.75) Units \"in\" Width 4 Units \"in\" Height 3 "
         "Units \"in\"\n"},
        {"layout", "Layout Position (1.5, 0.75) Units \"in\" Width 5 Units \"in\" Height 4 Units \"in\"\n"},
    };
    std::string body = PositionTowns();
    for (const Case& c : cases) {
        body += c.open;
        body += PrintCorner(std::string(c.label) + "-opened");
        // Set Window moves the same corner, to the very corner of the document area too.
        body += "Set Window FrontWindow() Position (2.25, 1.5) Units \"in\"\n";
        body += PrintCorner(std::string(c.label) + "-moved");
        body += "Set Window FrontWindow() Position (0, 0) Units \"in\"\n";
        body += PrintCorner(std::string(c.label) + "-corner");
    }
    const RunResult run = RunStatements(body, {}, "corners.kws");
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string l = c.label;
        EXPECT_NE(run.out.find(l + "-opened 1.5 0.75\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(l + "-moved 2.25 1.5\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(l + "-corner 0 0\n"), std::string::npos) << run.out;
    }
}

TEST(WindowPositionProgram, AWorkspaceWrittenAndRunTwiceKeepsItsPlacementLines) {
    // Each window's workspace text (WindowInfo 14) is what the workspace writer
    // writes for it; a marker line follows each.
    const std::string keep = "Print WindowInfo(FrontWindow(), 14) & \"" + std::string(kWindowEnd) + "\"\n";
    const std::string windows =
        "Map From Towns Position (0.31, -0.04) Units \"in\" Width 4.1 Units \"in\" Height 3.2 Units "
        "\"in\"\n" +
        keep +
        "Browse * From Towns Position (4.6, 0.2) Units \"in\" Width 3.5 Units \"in\" Height 2 Units "
        "\"in\"\n" +
        keep +
        "Graph Name, Pop From Towns Position (-0.03, 4.1) Units \"in\" Width 3 Units \"in\" Height 2.5 Units "
        "\"in\"\n" +
        keep + "Layout Position (3.7, 3.3) Units \"in\" Width 4 Units \"in\" Height 3 Units \"in\"\n" + keep;
    const RunResult first = RunStatements(PositionTowns() + windows, {}, "first.kws");
    ASSERT_TRUE(first.Succeeded()) << first.Describe();
    const std::vector<std::string> lines = PlacementLines(first.out);
    ASSERT_EQ(lines.size(), 8u) << first.out;
    for (const char* at : {"Position (0.31,-0.04)", "Width 4.1 Units \"in\" Height 3.2", "Position (4.6,0.2)",
                           "Position (-0.03,4.1)", "Position (3.7,3.3)"})
        EXPECT_NE(first.out.find(at), std::string::npos) << at << "\n" << first.out;
    // A window's outer corner may stand a little above or left of the area (its
    // client area inside it): such positions come back as they were.
    // Run the written texts in a new program, write them again; then once more.
    std::string previous = first.out;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::string rerun;
        std::size_t from = 0;
        for (std::size_t at; (at = previous.find(kWindowEnd, from)) != std::string::npos;
             from = at + std::string(kWindowEnd).size())
            rerun += WithoutOpenTable(previous.substr(from, at - from)) + "\n" + keep;
        const RunResult again = RunStatements(PositionTowns() + rerun, {}, "again.kws");
        ASSERT_TRUE(again.Succeeded()) << again.Describe();
        EXPECT_EQ(lines, PlacementLines(again.out)) << again.out;
        previous = again.out;
    }
}

}  // namespace
