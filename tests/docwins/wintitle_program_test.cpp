// Window titles through the program's statement files: a document window is
// named by what it shows and its kind's word, windows with one name are
// numbered apart, and a title the user sets stands as it was given.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/progrun.h"

namespace {

std::vector<std::string> TitleLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("title ", 0) == 0) lines.push_back(line.substr(6));
    return lines;
}

TEST(WindowTitleProgram, EachWindowIsNamedByWhatItShowsAndItsKind) {
    std::string text = std::string(kWorkspaceHeader) +
                       "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                       "Create Table Towns (Name Char(10), Pop Integer) File \"towns.tab\"\n"
                       "Create Map For Towns CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                       "Insert Into Towns (Name, Pop, Obj) Values (\"a\", 10, CreatePoint(10, 10))\n"
                       "Commit Table Towns\n";
    for (const char* t : {"Roads", "SomeVeryLongTableName", "Rivers"})
        text += std::string("Create Table ") + t + " (Name Char(10)) File \"" + t +
                ".tab\"\nCreate Map For " + t + " CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n";
    text +=
        "Dim firstMap As Integer\n"
        "Map From Towns\n"
        "firstMap = FrontWindow()\n"
        "Print \"title \" + WindowInfo(FrontWindow(), 1)\n"
        "Map From Roads, Towns\n"
        "Print \"title \" + WindowInfo(FrontWindow(), 1)\n"
        "Map From Towns\n"
        "Print \"title \" + WindowInfo(FrontWindow(), 1)\n"
        "Print \"title \" + WindowInfo(firstMap, 1)\n"
        "Map From Roads, Towns, SomeVeryLongTableName, Rivers\n"
        "Print \"title \" + WindowInfo(FrontWindow(), 1)\n"
        "Browse * From Towns\n"
        "Print \"title \" + WindowInfo(FrontWindow(), 1)\n"
        "Layout\n"
        "Print \"title \" + WindowInfo(FrontWindow(), 1)\n"
        "Graph Name, Pop From Towns\n"
        "Print \"title \" + WindowInfo(FrontWindow(), 1)\n"
        "Set Window firstMap Title \"Mine\"\n"
        "Print \"title \" + WindowInfo(firstMap, 1)\n"
        "Add Map Window firstMap Layer Roads\n"
        "Print \"title \" + WindowInfo(firstMap, 1)\n";
    RunResult r = RunStatements(text, {}, "titles.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::vector<std::string> want = {
        "Towns Map",
        "Roads,Towns Map",
        // Two maps of one table are numbered in the order they opened.
        "Towns Map:2",
        "Towns Map:1",
        // Many layers: the first names, then the bottom one.
        "Roads,Towns,...,Rivers Map",
        "Towns Browser",
        "Layout",
        "Towns Graph",
        // A title given by the user stays, also when the layers change.
        "Mine",
        "Mine",
    };
    EXPECT_EQ(TitleLines(r.out), want) << r.Describe();
}

}  // namespace
