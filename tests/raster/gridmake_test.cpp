// Create Grid in a system of its own (the CoordSys clause), what the grid
// table records of its value expression and its legend title, and the
// timing lines the "Feedback" setting asks for.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/raster/tiffread.h"
#include "tests/support/progrun.h"

namespace {

const char* const kMakeUtm = "CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0";

// Four points round (500000, 5000000) in UTM zone 15, with a Decimal value.
std::string MakePoints() {
    std::string s = "Create Table Pts (V Decimal(8, 3), F Float) File \"pts.tab\"\nCreate Map For Pts " +
                    std::string(kMakeUtm) + "\nSet " + kMakeUtm + "\n";
    const double points[4][3] = {
        {500000, 5000000, 1.5}, {502000, 5000000, 9.25}, {500000, 4998000, 4}, {502000, 4998000, 7}};
    for (const auto& p : points)
        s += "Insert Into Pts (V, F, Obj) Values (" + std::to_string(p[2]) + ", " + std::to_string(p[2]) +
             ", CreatePoint(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + "))\n";
    return s + "Commit Table Pts\n";
}

std::string MakeGrid(const std::string& file, const std::string& expr, const std::string& coordsys,
                     const std::string& cell) {
    return "Create Grid From Pts With " + expr + " Into \"" + file + "\" " + coordsys +
           " Inflect 2 At RGB(0, 0, 255) : 0, RGB(255, 0, 0) : 10 Cell Size " + cell +
           " Interpolate With \"IDW\" Using 1 \"Exponent\" : \"2\"\n";
}

// A grid in longitude and latitude made of points in metres: its table is in
// degrees, its cells cover the points' place there, and the table records
// the clause. Without the clause the grid keeps the points' system.
TEST(GridMake, TheCoordSysClauseGivesTheGridItsOwnSystem) {
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string s =
        std::string(kWorkspaceHeader) + MakePoints() +
        MakeGrid("ll.tif", "V", "CoordSys Earth Projection 1, 104", "0.005 Units \"degree\"") +
        MakeGrid("utm.tif", "V", "", "100 Units \"m\"") +
        "Print \"ll \" + TableInfo(ll, 29)\n"
        "Print \"meta \" + GetMetadata$(ll, \"\\Interpolator\\Source Data\\Grid Coordsys\")\n"
        "Print \"utm \" + TableInfo(utm, 29)\n";
    RunResult r = RunStatements(s, options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_NE(r.out.find("ll CoordSys Earth Projection 1, 104"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("meta CoordSys Earth Projection 1, 104"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("utm CoordSys Earth Projection 8, 104"), std::string::npos) << r.Describe();
    // Zone 15's central meridian is 93 degrees west: the cells lie there, about
    // 0.03 degrees (two km) across, some 6 by 5 cells of 0.005 degrees.
    const std::string grid = ReadTextFile(options.workDir + "/ll.tif");
    ASSERT_FALSE(grid.empty());
    RunResult read = PrintTiff(options.workDir + "/ll.tif", "g.shape[0], g.shape[1]", options.workDir);
    ORV_REQUIRE_TIFFFILE(read);
    ASSERT_TRUE(read.Succeeded()) << read.Describe();
    int rows = 0, columns = 0;
    ASSERT_EQ(std::sscanf(read.out.c_str(), "%d %d", &rows, &columns), 2) << read.out;
    EXPECT_GE(rows, 4) << read.out;
    EXPECT_LE(rows, 7) << read.out;
    EXPECT_GE(columns, 5) << read.out;
    EXPECT_LE(columns, 8) << read.out;
}

// A clause that does not read fails the statement with the parser's error.
TEST(GridMake, ABadCoordSysClauseFailsTheStatement) {
    RunOptions options;
    PrepareRunFolders(&options);
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + MakePoints() +
                                    MakeGrid("bad.tif", "V", "CoordSys Earth Projection", "100"),
                                options);
    EXPECT_FALSE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.err.find("not available"), std::string::npos) << r.Describe();
}

// The value expression's decimal places (a Decimal column's, none for a
// Float one) and the legend title a theme of the grid shows.
TEST(GridMake, TheGridTableRecordsDecimalsAndItsLegendTitle) {
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string get = "GetMetadata$(%s, \"\\Interpolator\\Source Data\\Expression Decimal Width\")";
    auto decimals = [&](const char* table) {
        std::string g = get;
        g.replace(g.find("%s"), 2, table);
        return g;
    };
    const std::string s = std::string(kWorkspaceHeader) + MakePoints() +
                          MakeGrid("dec.tif", "V", "", "100 Units \"m\"") +
                          MakeGrid("flt.tif", "F", "", "100 Units \"m\"") + "Print \"dec \" + " +
                          decimals("dec") + "\nPrint \"flt \" + " + decimals("flt") +
                          "\nPrint \"title \" + GetMetadata$(dec, \"\\Legend\\Title\")\n";
    RunResult r = RunStatements(s, options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_NE(r.out.find("dec 3\n"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("flt 0\n"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("title Pts by V\n"), std::string::npos) << r.Describe();
}

// Bit 22 of the "Feedback" setting: how long preparing and interpolating
// took, one line each on standard error; without it nothing.
TEST(GridMake, TheFeedbackSettingTimesTheInterpolation) {
    for (const bool on : {true, false}) {
        RunOptions options;
        PrepareRunFolders(&options);
        ASSERT_TRUE(WriteTextFile(options.registry,
                                  std::string("[HKEY_LOCAL_MACHINE\\Software\\Orvane\\Orvane\\Common]\n"
                                              "\"Feedback\"=dword:") +
                                      (on ? "00400000" : "00200000") + "\n"));
        RunResult r = RunStatements(
            std::string(kWorkspaceHeader) + MakePoints() + MakeGrid("t.tif", "V", "", "100 Units \"m\""),
            options);
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        const bool prep = r.err.find("Preprocessing took ") != std::string::npos;
        const bool run = r.err.find("Interpolation took ") != std::string::npos;
        EXPECT_EQ(prep, on) << r.Describe();
        EXPECT_EQ(run, on) << r.Describe();
        if (on) {
            EXPECT_NE(r.err.find(" second(s)\n"), std::string::npos) << r.Describe();
        }
    }
}

}  // namespace
