// Drawings and shapefiles of the sizes and shapes met from outside, through
// the built program: a tiny drawing whose arrays of arrays of an empty block
// would take a million million steps, a drawing of hundreds of thousands of
// lines, a polygon of tens of thousands of parts, and a shapefile whose cache
// a kill cut short or that changed since. Each ends with its whole result or
// its error (the sizes would take minutes if the work grew faster than them).
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/fileio/fileio_support.h"
#include "tests/support/shapewriter.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

const char* const kShapePlane = " CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (5000, 5000)";

std::string Pairs(std::initializer_list<std::pair<int, std::string>> pairs) {
    std::string text;
    for (const auto& [code, value] : pairs) text += std::to_string(code) + "\n" + value + "\n";
    return text;
}

TEST(LargeDrawings, ArraysOfArraysOfAnEmptyBlockEndWithTheirError) {
    RunOptions o;
    PrepareRunFolders(&o);
    // Block A draws nothing (a paper-space view); B is A a thousand by a
    // thousand times; the drawing is B a thousand by a thousand times.
    const std::string dxf =
        Pairs({{0, "SECTION"},  {2, "HEADER"}, {0, "ENDSEC"},  {0, "SECTION"},  {2, "TABLES"}, {0, "ENDSEC"},
               {0, "SECTION"},  {2, "BLOCKS"}, {0, "BLOCK"},   {2, "A"},        {10, "0"},     {20, "0"},
               {0, "VIEWPORT"}, {0, "ENDBLK"}, {0, "BLOCK"},   {2, "B"},        {10, "0"},     {20, "0"},
               {0, "INSERT"},   {2, "A"},      {10, "0"},      {20, "0"},       {70, "1000"},  {71, "1000"},
               {0, "ENDBLK"},   {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {8, "0"},
               {2, "B"},        {10, "0"},     {20, "0"},      {70, "1000"},    {71, "1000"},  {0, "ENDSEC"},
               {0, "EOF"}});
    ASSERT_LT(dxf.size(), 400u);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/arrays.dxf", dxf));
    RunResult r = RunIn(o.workDir,
                        "Import \"arrays.dxf\" Type \"DXF\" Into \"arrays.tab\" Overwrite Warnings Off\n"
                        "Print \"imported\"\n");
    ASSERT_TRUE(r.started) << r.Describe();
    ASSERT_FALSE(r.timedOut) << r.Describe();
    EXPECT_NE(r.exitCode, 0) << r.Describe();
    EXPECT_FALSE(Has(r.out, "imported")) << r.Describe();
    EXPECT_TRUE(Has(r.err, "The DXF file arrays.dxf takes more than 16000000 steps to read")) << r.Describe();
    EXPECT_FALSE(FileThere(o.workDir + "/arrays.tab")) << "a table was made of it";
}

// A drawing the DXF fuzz target found: an arc whose sweep is no number was cut
// into a count of chords taken from it unchecked (undefined under the
// sanitizers); it is imported with its other entities.
TEST(LargeDrawings, AnArcWhoseSweepIsNoNumberIsImportedWithTheRest) {
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(WriteTextFile(o.workDir + "/sweep.dxf",
                              ReadTextFile(OrvTestData("interchange/fuzz/sweep_not_a_number.dxf"))));
    RunResult r = RunIn(o.workDir,
                        "Import \"sweep.dxf\" Type \"DXF\" Into \"sweep.tab\" Overwrite Warnings Off\n"
                        "Open Table \"sweep.tab\" As Sweep\nPrint TableInfo(Sweep, 8)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_EQ(r.out, "94\n") << r.Describe();
}

TEST(LargeDrawings, HundredsOfThousandsOfLinesAreImportedWhole) {
    RunOptions o;
    PrepareRunFolders(&o);
    constexpr int kLines = 300000;
    {
        std::ofstream f(o.workDir + "/lines.dxf");
        f << "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < kLines; ++i)
            f << "0\nLINE\n8\nL" << i % 7 << "\n10\n"
              << i % 1000 << "\n20\n"
              << i / 1000 << "\n11\n"
              << i % 1000 + 1 << "\n21\n"
              << i / 1000 + 1 << "\n";
        f << "0\nENDSEC\n0\nEOF\n";
        ASSERT_TRUE(f.good());
    }
    RunResult r = RunIn(
        o.workDir,
        std::string("Import \"lines.dxf\" Type \"DXF\" Into \"lines.tab\" Overwrite Warnings Off") + kPlane +
            "\nOpen Table \"lines.tab\" As Lines\n"
            "Set CoordSys" +
            std::string(kPlane).substr(std::string(" CoordSys").size()) +
            "\nPrint TableInfo(Lines, 8)\n"
            "Fetch Rec 1 From Lines\n"
            "Print Lines.Layer + \" \" + ObjectGeography(Lines.Obj, 1) + \" \" + "
            "ObjectGeography(Lines.Obj, 4)\n"
            "Fetch Last From Lines\n"
            "Print Lines.Layer + \" \" + ObjectGeography(Lines.Obj, 1) + \" \" + "
            "ObjectGeography(Lines.Obj, 2) + \" \" + ObjectGeography(Lines.Obj, 4)\n"
            "Select Layer, Count(*) From Lines Group By Layer Order By Layer Into ByLayer\n"
            "Fetch First From ByLayer\n"
            "Print ByLayer.Layer + \" \" + ByLayer.COL2\n",
        "lines.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    // The last line runs from (999, 299) to (1000, 300); layer L<n> holds every seventh.
    EXPECT_EQ(r.out, "300000\nL0 0 1\nL0 999 299 300\nL0 42858\n") << r.Describe();
}

// Polygons of 32,000 parts each: side by side, or all but one inside the
// first as its holes; every part is there and the holes take their area away.
TEST(LargeShapefiles, PolygonsOfThirtyTwoThousandPartsOpenWhole) {
    RunOptions o;
    PrepareRunFolders(&o);
    constexpr int kParts = 32000, kPolygons = 8;
    std::vector<ShapeRecord> records;
    for (int p = 0; p < kPolygons; ++p) {
        ShapeRecord rec;
        const bool holes = p % 2 == 1;
        if (holes) rec.push_back(SquareRing(-1, -1, 402));
        for (int i = 0; i < kParts - (holes ? 1 : 0); ++i)
            rec.push_back(SquareRing((i % 200) * 2.0, (i / 200) * 2.0, 1));
        records.push_back(std::move(rec));
    }
    ASSERT_TRUE(WritePolygons(o.workDir + "/parts", records));
    std::string body = std::string("Register Table \"parts.shp\" Type SHAPEFILE") + kShapePlane +
                       " PersistentCache Off Into \"parts.tab\"\n"
                       "Open Table \"parts.tab\" As P\n"
                       "Set CoordSys" +
                       std::string(kShapePlane).substr(std::string(" CoordSys").size()) + "\n";
    for (int p = 1; p <= kPolygons; ++p)
        body += "Fetch Rec " + std::to_string(p) +
                " From P\n"
                "Print P.NAME + \" \" + ObjectInfo(P.Obj, 21) + \" \" + ObjectInfo(P.Obj, 20) + \" \" + "
                "Round(Area(P.Obj, \"sq m\"), 1)\n";
    RunResult r = RunIn(o.workDir, body, "parts.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    std::string want;
    for (int p = 0; p < kPolygons; ++p)
        want += "r" + std::to_string(p + 1) + " 32000 160000 " + (p % 2 ? "129605" : "32000") + "\n";
    EXPECT_EQ(r.out, want) << r.Describe();
}

std::vector<ShapeRecord> RoundPolygons(int count, int corners) {
    std::vector<ShapeRecord> records;
    for (int i = 0; i < count; ++i)
        records.push_back({RoundRing((i % 200) * 20.0, (i / 200) * 20.0, 8, corners)});
    return records;
}

// Every node of every object of the table "S" opened from cache.tab, and the
// rows that have one.
const char* const kCountNodes =
    "Open Table \"cache.tab\" As S\n"
    "Select Sum(ObjectInfo(Obj, 20)), Count(*) From S Where Str$(Obj) <> \"\" Into N\n"
    "Fetch First From N\n"
    "Print N.COL1 + \" \" + N.COL2\n";

std::string Registered() {
    return std::string("Register Table \"cache.shp\" Type SHAPEFILE") + kShapePlane +
           " PersistentCache On Into \"cache.tab\"\n";
}

// A first open killed while it makes the kept objects: the next open makes
// them again, every one of them.
TEST(LargeShapefiles, AFirstOpenKilledMidwayLeavesNoCacheThatPassesForWhole) {
    RunOptions o;
    PrepareRunFolders(&o);
    constexpr int kPolygons = 40000, kCorners = 100;
    ASSERT_TRUE(WritePolygons(o.workDir + "/cache", RoundPolygons(kPolygons, kCorners)));
    RunResult registered = RunIn(o.workDir, Registered(), "register.kws");
    ASSERT_TRUE(registered.Succeeded()) << registered.Describe();
    ASSERT_TRUE(
        WriteTextFile(o.workDir + "/first.kws",
                      std::string(kWorkspaceHeader) + "Open Table \"cache.tab\" As S\nPrint \"opened\"\n"));
    ChildSpec spec;
    spec.argv = {OrvProgramPath(), o.workDir + "/first.kws"};
    spec.env = ProgramEnvironment(o);
    spec.dir = o.workDir;
    spec.outFile = o.folder + "/first.out";
    ChildProcess first;
    std::string why;
    ASSERT_TRUE(first.Start(spec, &why)) << why;
    // Killed once a map file of objects is under way.
    auto objectsUnderWay = [&] {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(o.workDir, ec)) {
            std::string name = e.path().filename().string();
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".map") == 0 &&
                e.file_size(ec) > (1 << 20))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(WaitUntil([&] { return objectsUnderWay() || !first.Running(); }, 60000));
    first.Kill();
    ASSERT_EQ(ReadTextFile(spec.outFile).find("opened"), std::string::npos)
        << "the open ended before it was killed: nothing was cut short";
    RunResult next = RunIn(o.workDir, kCountNodes, "next.kws");
    ASSERT_TRUE(next.Succeeded()) << next.Describe();
    EXPECT_EQ(next.out, std::to_string(kPolygons * (kCorners + 1)) + " " + std::to_string(kPolygons) + "\n")
        << next.Describe();
}

// Kept objects whose row addresses were cut short, whose stamp is gone, or
// that were made from other shapes than the shapefile holds now (with a time
// older than its definition's) are made again.
TEST(LargeShapefiles, AKeptCacheCutShortOrStaleIsMadeAgain) {
    RunOptions o;
    PrepareRunFolders(&o);
    constexpr int kPolygons = 1000;
    const std::string stem = o.workDir + "/cache";
    ASSERT_TRUE(WritePolygons(stem, RoundPolygons(kPolygons, 12)));
    RunResult made = RunIn(o.workDir, Registered() + kCountNodes, "made.kws");
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    ASSERT_EQ(made.out, "13000 1000\n") << made.Describe();
    ASSERT_TRUE(FileThere(stem + ".map") && FileThere(stem + ".id")) << "no cache was kept";
    const struct {
        const char* what;
        std::function<bool()> change;
        const char* want;
    } cases[] = {
        {"row addresses cut short",
         [&] {
             fs::resize_file(stem + ".id", fs::file_size(stem + ".id") / 2);
             return true;
         },
         "13000 1000\n"},
        {"objects cut short",
         [&] {
             fs::resize_file(stem + ".map", fs::file_size(stem + ".map") / 2);
             return true;
         },
         "13000 1000\n"},
        {"other shapes with an older time",
         [&] {
             struct stat tab {};
             if (stat((stem + ".tab").c_str(), &tab) != 0 ||
                 !WritePolygons(stem, RoundPolygons(kPolygons, 5)))
                 return false;
             struct utimbuf old {
                 tab.st_mtime - 100, tab.st_mtime - 100
             };
             for (const char* ext : {".shp", ".shx", ".dbf"})
                 if (utime((stem + ext).c_str(), &old) != 0) return false;
             return true;
         },
         "6000 1000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Opened once whole first, so that the cache is kept as it should be.
        RunResult before = RunIn(o.workDir, kCountNodes, "before.kws");
        ASSERT_TRUE(before.Succeeded()) << before.Describe();
        ASSERT_TRUE(c.change());
        RunResult after = RunIn(o.workDir, kCountNodes, "after.kws");
        ASSERT_TRUE(after.Succeeded()) << after.Describe();
        EXPECT_EQ(after.out, c.want) << after.Describe();
    }
}

}  // namespace
