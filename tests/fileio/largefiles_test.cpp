// Drawings and shapefiles of the sizes and shapes met from outside, through
// the built program: a tiny drawing whose arrays of arrays of an empty block
// would take a million million steps, a drawing of hundreds of thousands of
// lines, a polygon of tens of thousands of parts, and a shapefile whose cache
// a kill cut short or that changed since. Each ends with its whole result or
// its error (the sizes would take minutes if the work grew faster than them).
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fileio/fileio_support.h"

namespace fs = std::filesystem;

namespace {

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
    const std::string dxf = Pairs({{0, "SECTION"}, {2, "HEADER"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "TABLES"},
                                   {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "A"},
                                   {10, "0"}, {20, "0"}, {0, "VIEWPORT"}, {0, "ENDBLK"}, {0, "BLOCK"},
                                   {2, "B"}, {10, "0"}, {20, "0"}, {0, "INSERT"}, {2, "A"}, {10, "0"},
                                   {20, "0"}, {70, "1000"}, {71, "1000"}, {0, "ENDBLK"}, {0, "ENDSEC"},
                                   {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {8, "0"}, {2, "B"},
                                   {10, "0"}, {20, "0"}, {70, "1000"}, {71, "1000"}, {0, "ENDSEC"},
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

TEST(LargeDrawings, HundredsOfThousandsOfLinesAreImportedWhole) {
    RunOptions o;
    PrepareRunFolders(&o);
    constexpr int kLines = 300000;
    {
        std::ofstream f(o.workDir + "/lines.dxf");
        f << "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < kLines; ++i)
            f << "0\nLINE\n8\nL" << i % 7 << "\n10\n" << i % 1000 << "\n20\n" << i / 1000 << "\n11\n"
              << i % 1000 + 1 << "\n21\n"
              << i / 1000 + 1 << "\n";
        f << "0\nENDSEC\n0\nEOF\n";
        ASSERT_TRUE(f.good());
    }
    RunResult r = RunIn(o.workDir,
                        std::string("Import \"lines.dxf\" Type \"DXF\" Into \"lines.tab\" Overwrite Warnings Off") +
                            kPlane +
                            "\nOpen Table \"lines.tab\" As Lines\n"
                            "Set CoordSys" + std::string(kPlane).substr(std::string(" CoordSys").size()) +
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

}  // namespace
