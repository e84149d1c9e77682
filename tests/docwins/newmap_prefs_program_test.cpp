// A new map takes its coordinate display from the preferences the program
// started with: the stored word 0 shows decimal degrees, 1 degrees, minutes
// and seconds, and any other word grid references. Its Move Nodes setting
// follows the stored default until Set Map gives it one of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/progrun.h"

namespace {

void PutWord(std::vector<std::uint8_t>* out, std::size_t at, std::uint16_t value) {
    (*out)[at] = static_cast<std::uint8_t>(value & 0xFF);
    (*out)[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A preferences file of one entry: the start of the map window section with
// the snap threshold the program gives by default, the scroll-bar word, the
// display word and the Move Nodes default.
bool WriteMapPrefs(const RunOptions& o, std::uint16_t scrollBars, std::uint16_t display,
                   std::uint16_t moveNodes = 0) {
    std::vector<std::uint8_t> section(58, 0);
    PutWord(&section, 18, moveNodes);
    PutWord(&section, 20, 5);
    PutWord(&section, 44, scrollBars);
    PutWord(&section, 56, display);
    std::vector<std::uint8_t> file(8, 0);
    PutWord(&file, 0, 0xD1D2);
    PutWord(&file, 2, 1);
    PutWord(&file, 4, 4);
    PutWord(&file, 6, static_cast<std::uint16_t>(section.size()));
    file.insert(file.end(), section.begin(), section.end());
    const std::string folder = o.configHome + "/orvane";
    mkdir(folder.c_str(), 0700);
    std::ofstream out(folder + "/orvane.prf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

}  // namespace

TEST(NewMapPreferences, TheStoredCoordinateDisplayIsTheNewMapsOwn) {
    const struct {
        std::uint16_t display;
        const char* shown;
    } cases[] = {{0, "display 0"}, {1, "display 1"}, {2, "display 2"}, {7, "display 2"}};
    for (const auto& c : cases) {
        RunOptions o;
        PrepareRunFolders(&o);
        ASSERT_TRUE(WriteMapPrefs(o, 0, c.display));
        const RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                              "Create Table Spots (Name Char(10)) File \"spots.tab\"\n"
                                              "Create Map For Spots CoordSys Earth Projection 1, 104\n"
                                              "Map From Spots\n"
                                              "Print \"display \" & MapperInfo(FrontWindow(), 21)\n",
                                          o, "display.kws");
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_NE(r.out.find(c.shown), std::string::npos) << "stored " << c.display << "\n" << r.out;
    }
}

// MapperInfo 19 answers the map's Move Nodes value: the stored default, the
// map's own value once Set Map gives one, and the default again after Move
// Nodes Default.
TEST(NewMapPreferences, TheMoveNodesSettingIsTheDefaultUntilTheMapHasItsOwn) {
    for (const std::uint16_t stored : {0, 2}) {
        RunOptions o;
        PrepareRunFolders(&o);
        ASSERT_TRUE(WriteMapPrefs(o, 0, 0, stored));
        const RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                              "Create Table Spots (Name Char(10)) File \"spots.tab\"\n"
                                              "Create Map For Spots CoordSys Earth Projection 1, 104\n"
                                              "Map From Spots\n"
                                              "Print \"new \" & MapperInfo(FrontWindow(), 19)\n"
                                              "Set Map Move Nodes 1\n"
                                              "Print \"own \" & MapperInfo(FrontWindow(), 19)\n"
                                              "Set Map Move Nodes 0\n"
                                              "Print \"none \" & MapperInfo(FrontWindow(), 19)\n"
                                              "Set Map Move Nodes Default\n"
                                              "Print \"default \" & MapperInfo(FrontWindow(), 19)\n",
                                          o, "movenodes.kws");
        const std::string s = std::to_string(stored);
        EXPECT_EQ(r.out, "new " + s + "\nown 1\nnone 0\ndefault " + s + "\n") << "stored " << stored << "\n"
                                                                              << r.Describe();
    }
}
