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

namespace {

// The front window's Position and outer size, in inches.
std::string PrintPlace(const std::string& label) {
    return "Print \"" + label + " \" & Round(WindowInfo(FrontWindow(), 6), 0.0001) & \" \" & " +
           "Round(WindowInfo(FrontWindow(), 7), 0.0001) & \" \" & Round(WindowInfo(FrontWindow(), 4), "
           "0.0001) & " +
           "\" \" & Round(WindowInfo(FrontWindow(), 5), 0.0001)\n";
}

struct Place {
    double x = 0, y = 0, width = 0, height = 0;
};

std::vector<Place> Places(const std::string& out, const std::string& label) {
    std::vector<Place> places;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string tag;
        Place p;
        if (words >> tag >> p.x >> p.y >> p.width >> p.height && tag == label) places.push_back(p);
    }
    return places;
}

// Windows opened without a Position take the default places in turn, whatever
// their kind: the first a few pixels in from the area's corner, its title bar
// inside the area; each next one a step further down and right, so none hides
// the title bar of the one before; five steps, then the first again. With no
// document window left the steps start over.
TEST(WindowPosition, WindowsWithoutAPositionCascadeByFiveSteps) {
    const std::string opens[] = {"Map From Towns\n",      "Browse * From Towns\n",        "Map From Towns\n",
                                 "Browse * From Towns\n", "Graph Name, Pop From Towns\n", "Map From Towns\n"};
    std::string body = PositionTowns();
    for (const std::string& open : opens) body += open + PrintPlace("w");
    body += "Close All\nOpen Table \"towns.tab\"\nBrowse * From Towns\n" + PrintPlace("again");
    const RunResult r = RunStatements(body, {}, "cascade.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::vector<Place> w = Places(r.out, "w");
    ASSERT_EQ(w.size(), 6u) << r.out;
    // A few pixels in, at 96 pixels an inch.
    EXPECT_NEAR(w[0].x, 5 / 96.0, 0.002) << r.out;
    EXPECT_NEAR(w[0].y, 5 / 96.0, 0.002) << r.out;
    const double dx = w[1].x - w[0].x, dy = w[1].y - w[0].y;
    EXPECT_GT(dx, 10 / 96.0) << r.out;
    EXPECT_GT(dy, 10 / 96.0) << r.out;
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_NEAR(w[i].x - w[i - 1].x, dx, 0.0002) << i << "\n" << r.out;
        EXPECT_NEAR(w[i].y - w[i - 1].y, dy, 0.0002) << i << "\n" << r.out;
    }
    // The sixth is at the first step again.
    EXPECT_NEAR(w[5].x, w[0].x, 0.0002) << r.out;
    EXPECT_NEAR(w[5].y, w[0].y, 0.0002) << r.out;
    // Maps keep their own size, 600 by 400 pixels inside the frame.
    for (std::size_t i : {0u, 2u, 5u}) {
        EXPECT_NEAR(w[i].width - w[0].width, 0, 0.0002) << i << "\n" << r.out;
        EXPECT_NEAR(w[i].width - w[i].height, 200 / 96.0, 0.0002) << i << "\n" << r.out;
    }
    const std::vector<Place> again = Places(r.out, "again");
    ASSERT_EQ(again.size(), 1u) << r.out;
    EXPECT_NEAR(again[0].x, w[0].x, 0.0002) << r.out;
    EXPECT_NEAR(again[0].y, w[0].y, 0.0002) << r.out;
}

// A window given only a Width or a Height takes the next default place as a
// window given nothing does, at the size asked for; the side not given is
// the kind's own (a map's 600 by 400 pixels, 5 by 3 inches for a browser or
// graph, 6 by 4.5 for a layout).
TEST(WindowPosition, WindowsGivenOnlyASizeCascadeAtThatSize) {
    struct Case {
        const char* open;
        double width, height;  // inches inside the frame
    };
    const Case cases[] = {
        {"Map From Towns Width 4 Units \"in\"\n", 4, 400 / 96.0},
        {"Browse * From Towns Height 2 Units \"in\"\n", 5, 2},
        {"Graph Name, Pop From Towns Width 3 Units \"in\" Height 2.5 Units \"in\"\n", 3, 2.5},
        {"Layout Height 4 Units \"in\"\n", 6, 4},
        {"Browse * From Towns Width 2.5 Units \"in\"\n", 2.5, 3},
        {"Map From Towns Height 2.5 Units \"in\"\n", 600 / 96.0, 2.5},
    };
    std::string body = PositionTowns() + "Map From Towns\n" + PrintPlace("plain") + "Close All\n" +
                       "Open Table \"towns.tab\"\n";
    for (const Case& c : cases) body += c.open + PrintPlace("w");
    const RunResult r = RunStatements(body, {}, "sized.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::vector<Place> plain = Places(r.out, "plain"), w = Places(r.out, "w");
    ASSERT_EQ(plain.size(), 1u) << r.out;
    ASSERT_EQ(w.size(), std::size(cases)) << r.out;
    // The first at the first default place, each next one a step on; the sixth at the first again.
    EXPECT_NEAR(w[0].x, plain[0].x, 0.0002) << r.out;
    EXPECT_NEAR(w[0].y, plain[0].y, 0.0002) << r.out;
    const double dx = w[1].x - w[0].x, dy = w[1].y - w[0].y;
    EXPECT_GT(dx, 10 / 96.0) << r.out;
    EXPECT_GT(dy, 10 / 96.0) << r.out;
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_NEAR(w[i].x - w[i - 1].x, dx, 0.0002) << i << "\n" << r.out;
        EXPECT_NEAR(w[i].y - w[i - 1].y, dy, 0.0002) << i << "\n" << r.out;
    }
    EXPECT_NEAR(w[5].x, w[0].x, 0.0002) << r.out;
    EXPECT_NEAR(w[5].y, w[0].y, 0.0002) << r.out;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NEAR(w[i].width, cases[i].width, 0.011) << cases[i].open << r.out;
        EXPECT_NEAR(w[i].height, cases[i].height, 0.011) << cases[i].open << r.out;
    }
}

}  // namespace
