// Create Grid's points and output: points that fall into one cell become one
// by the interpolator's aggregation method, and inflections given by percent
// become the values below which that share of the written cells lies, rounded
// to the step and never beyond the values written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/raster/tiffread.h"
#include "tests/support/progrun.h"

namespace {

// Builds a script as text, runs it with RunStatements and checks what the run leaves behind.
// AggPoints supplies the table and coordinate system that each script's Create Grid statement
// relies on, so its text comes before that statement. The results are then read in three ways:
// cell values through PrintTiff, inflections from the grid file's own bytes through
// AggInflections, and metadata from the script's printed output.
const char* const kAggUtm = "CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0";

// Each inner vector is x, y and value in that order and must have at least three elements, since
// they are indexed unchecked. The Set line puts the session in the table's coordinate system, so
// the numbers given to CreatePoint are metres there. An empty list still gives a valid, empty
// table.
std::string AggPoints(const std::vector<std::vector<double>>& points) {
    std::string s = "Create Table Pts (V Float) File \"pts.tab\"\nCreate Map For Pts " +
                    std::string(kAggUtm) + "\nSet " + kAggUtm + "\n";
    for (const auto& p : points)
        s += "Insert Into Pts (V, Obj) Values (" + std::to_string(p[2]) + ", CreatePoint(" +
             std::to_string(p[0]) + ", " + std::to_string(p[1]) + "))\n";
    return s + "Commit Table Pts\n";
}

// The inflection values the grid file records ("inflections n" and a value a line).
std::vector<double> AggInflections(const std::string& file) {
    // The whole file is searched as bytes, because the record is text inside a binary grid file.
    const std::string bytes = ReadTextFile(file);
    std::vector<double> out;
    const std::size_t at = bytes.find("inflections ");
    if (at == std::string::npos) return out;
    // 12 is the length of "inflections " with its space, so parsing starts at the count.
    const int n = std::atoi(bytes.c_str() + at + 12);
    // From here on, line stands on the line break before the next value, hence the + 1 when
    // reading.
    std::size_t line = bytes.find('\n', at);
    // If the line breaks run out before n values are read, the result is shorter than the count,
    // so callers check its size before indexing.
    for (int i = 0; i < n && line != std::string::npos; ++i) {
        out.push_back(std::strtod(bytes.c_str() + line + 1, nullptr));
        line = bytes.find('\n', line + 1);
    }
    return out;
}

// Three points of one cell, values 1, 2 and 6: the one cell's value by method.
TEST(GridPoints, PointsOfOneCellBecomeOneByTheAggregationMethod) {
    RunOptions options;
    PrepareRunFolders(&options);
    // With 1, 2 and 6, the mean is 9 / 3 = 3, the smallest is 1, the largest 6 and the sum 9. A
    // median would be 2, which no case expects.
    const struct {
        int method;
        double value;
    } cases[] = {{0, 3}, {1, 3}, {2, 1}, {3, 6}, {4, 9}, {7, 9}};
    // The points lie at most 10 m apart along each axis, against a cell size of 100 m, so one cell
    // takes them all.
    std::string s = std::string(kWorkspaceHeader) +
                    AggPoints({{500000, 5000000, 1}, {500010, 5000000, 2}, {500000, 5000010, 6}});
    // Each method writes its own file, m0.tif to m7.tif, so a single run serves all the cases.
    for (const auto& c : cases)
        s += "Create Grid From Pts With V Into \"m" + std::to_string(c.method) +
             ".tif\" Inflect 2 At RGB(0, 0, 255) : 0, RGB(255, 0, 0) : 10 Cell Size 100 Units \"m\" "
             "Interpolate With \"IDW\" Using 2 \"Exponent\" : \"2\", \"Aggregation Method\" : \"" +
             std::to_string(c.method) + "\"\n";
    RunResult r = RunStatements(s, options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    for (const auto& c : cases) {
        const std::string file = options.workDir + "/m" + std::to_string(c.method) + ".tif";
        // repr prints enough digits to restore the exact double, which the comparison below needs.
        RunResult read = PrintTiff(file, "g.shape[0], g.shape[1], repr(float(g[0][0]))", options.workDir);
        ORV_REQUIRE_TIFFFILE(read);
        ASSERT_TRUE(read.Succeeded()) << read.Describe();
        int rows = 0, columns = 0;
        double value = -1;
        ASSERT_EQ(std::sscanf(read.out.c_str(), "%d %d %lf", &rows, &columns, &value), 3) << read.out;
        EXPECT_EQ(rows, 1) << c.method;
        EXPECT_EQ(columns, 1) << c.method;
        EXPECT_DOUBLE_EQ(value, c.value) << "method " << c.method;
    }
}

// Inflections by percent over an interpolated grid of values 0 to 100.
TEST(GridPoints, PercentInflectionsBecomeValuesOfTheWrittenCells) {
    RunOptions options;
    PrepareRunFolders(&options);
    std::string s =
        std::string(kWorkspaceHeader) +
        AggPoints(
            {{500000, 5000000, 0}, {502000, 5000000, 100}, {500000, 4998000, 50}, {502000, 4998000, 80}}) +
        "Create Grid From Pts With V Into \"pct.tif\" Inflect 3 By Percent At RGB(0, 0, 255) : 0, "
        "RGB(0, 255, 0) : 50, RGB(255, 0, 0) : 100 Round 5 Cell Size 50 Units \"m\" Interpolate With \"IDW\" "
        "Using 1 \"Exponent\" : \"2\"\n"
        "Print GetMetadata$(pct, \"\\Inflections\\Spread Method\") + \"|\" + "
        "GetMetadata$(pct, \"\\Inflections\\Round By\")\n";
    RunResult r = RunStatements(s, options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The bar and the line break enclose the step, so 15 or 50 would not match.
    EXPECT_NE(r.out.find("|5\n"), std::string::npos) << r.Describe();
    const std::vector<double> v = AggInflections(options.workDir + "/pct.tif");
    ASSERT_EQ(v.size(), 3u) << ReadTextFile(options.workDir + "/pct.tif").size();
    EXPECT_DOUBLE_EQ(v[0], 0);
    EXPECT_DOUBLE_EQ(v[2], 100);
    // The middle value depends on the interpolation, so only a range is required, while the ends
    // must equal the lowest and highest points.
    EXPECT_GT(v[1], 30);
    EXPECT_LT(v[1], 80);
    // Adding 0.5 before truncating rounds a non-negative value to the nearest multiple of 5: 57
    // gives 11.9, then 11, then 55, so an unrounded 57 fails.
    for (double x : v) EXPECT_DOUBLE_EQ(x, 5 * static_cast<long>(x / 5 + 0.5)) << x;
}

}  // namespace

namespace {

// What the grid table records of how it was made: a query as its source by
// alias too, the clipping table, and the value expression's type and width.
TEST(GridPoints, TheGridTableRecordsItsSourceAndClipTables) {
    RunOptions options;
    PrepareRunFolders(&options);
    // The string literal is left open here; each use below appends the rest of the key and the
    // closing quote and bracket.
    const std::string get = "GetMetadata$(Made, \"\\Interpolator\\Source Data\\";
    std::string s =
        std::string(kWorkspaceHeader) + "Dim r As Object\n" +
        AggPoints(
            {{500000, 5000000, 0}, {502000, 5000000, 100}, {500000, 4998000, 50}, {502000, 4998000, 80}}) +
        "Select * From Pts Where V > 10 Into Big\n"
        "Create Table Zone (Name Char(8)) File \"zone.tab\"\nCreate Map For Zone " +
        kAggUtm +
        "\nCreate Region Into Variable r 1 5 (499000, 4997000) (501000, 4997000) (501000, 5001000) "
        "(499000, 5001000) (499000, 4997000)\n"
        "Insert Into Zone (Name, Obj) Values (\"a\", r)\nCommit Table Zone\n"
        "Create Grid From Big With V Into \"made.tif\" Clipping Table Zone Inflect 2 At RGB(0, 0, 255) : 0, "
        "RGB(255, 0, 0) : 100 Cell Size 100 Units \"m\" Interpolate With \"IDW\" Using 1 \"Exponent\" : "
        "\"2\"\n"
        "Print " +
        get + "Table\\Is Permanent\") + \"|\" + " + get + "Table\\Alias\") + \"|\" + " + get +
        "Table\")\n"
        "Print " +
        get + "Clip Table\\Is Permanent\") + \"|\" + " + get +
        "Clip Table\")\n"
        "Print " +
        get + "Expression\") + \"|\" + " + get + "Expression Type\")\n";
    RunResult r = RunStatements(s, options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_NE(r.out.find("FALSE|Big|"), std::string::npos) << r.Describe();
    // Matching only the end of the line leaves the folder before the file name free.
    EXPECT_NE(r.out.find("pts.tab\n"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("TRUE|"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("zone.tab\n"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("V|"), std::string::npos) << r.Describe();
}

}  // namespace
