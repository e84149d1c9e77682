// Maps and layouts printed into PDF files with PrintWin ... File, as a reader
// of the file finds them: the labels as text, the lines and regions as
// drawing with no picture of the page, and a raster layer as one image of
// its own pixels; and their pictures saved smooth.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

struct PdfImageRow {
    int width = 0, height = 0;
};

// pdfimages -list's rows: the images a PDF draws, with their own sizes.
std::vector<PdfImageRow> PdfPrintImages(const RunResult& listing) {
    std::vector<PdfImageRow> rows;
    std::istringstream in(listing.out);
    std::string line;
    std::getline(in, line);  // the header
    std::getline(in, line);  // the rule under it
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string page, num, type;
        PdfImageRow r;
        if (cells >> page >> num >> type >> r.width >> r.height) rows.push_back(r);
    }
    return rows;
}

TEST(PdfPrintProgram, AMapPrintsItsLabelsAsTextAndItsShapesWithoutAPicture) {
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), o.workDir + "/data"));
    o.timeoutMs = 60000;
    const RunResult r = RunStatements(
        ReadTextFile(OrvExamplesPath("map.kws")) + "PrintWin Window FrontWindow() File \"towns.pdf\"\n", o,
        "printmap.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::string pdf = o.workDir + "/towns.pdf";
    const RunResult text = RunTool({"pdftotext", pdf, "-"}, o.workDir);
    ASSERT_TRUE(text.Succeeded()) << text.Describe();
    for (const char* town : {"York", "Norwich", "Cambridge", "Oxford", "Bristol", "Plymouth"})
        EXPECT_NE(text.out.find(town), std::string::npos) << town << " not in\n" << text.out;
    const RunResult images = RunTool({"pdfimages", "-list", pdf}, o.workDir);
    ASSERT_TRUE(images.Succeeded()) << images.Describe();
    EXPECT_TRUE(PdfPrintImages(images).empty()) << images.out;
    const RunResult fonts = RunTool({"pdffonts", pdf}, o.workDir);
    ASSERT_TRUE(fonts.Succeeded()) << fonts.Describe();
    EXPECT_NE(fonts.out.find(" yes "), std::string::npos) << fonts.out;
}

TEST(PdfPrintProgram, ARasterLayerPrintsAsOneImageOfItsOwnPixels) {
    struct Case {
        const char* name;
        const char* print;  // after the map of the picture, window m
    } cases[] = {
        {"map", "PrintWin Window m File \"out.pdf\"\n"},
        {"layout",
         "Layout\nSet CoordSys Layout Units \"in\"\n"
         "Create Frame (1, 1) (7, 5) Pen (1, 2, 0) Brush (2, 16777215, 16777215) Title WindowInfo(m, 1)\n"
         "PrintWin Window FrontWindow() File \"out.pdf\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions o;
        PrepareRunFolders(&o);
        // A picture of 100 by 50 pixels, each 10 m, its colours changing along
        // both sides so that no two rows or columns are alike.
        Image picture;
        picture.width = 100;
        picture.height = 50;
        picture.rgb.assign(static_cast<std::size_t>(picture.width * picture.height * 3), 0);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                picture.Set(x, y,
                            Rgb{static_cast<unsigned char>(2 * x), 200, static_cast<unsigned char>(5 * y)});
        ASSERT_TRUE(picture.SavePng(o.workDir + "/photo.png"));
        ASSERT_TRUE(WriteTextFile(o.workDir + "/photo.pgw", "10\n0\n0\n-10\n5\n495\n"));
        const RunResult r =
            RunStatements(std::string(kWorkspaceHeader) +
                              "Register Table \"photo.png\" Type \"RASTER\" CoordSys NonEarth "
                              "Units \"m\" Bounds (0, 0) (1000, 1000) Into \"photo.tab\"\n"
                              "Open Table \"photo.tab\" As Photo\nMap From Photo\n"
                              "Dim m As Integer\nm = FrontWindow()\n" +
                              c.print,
                          o, "raster.kws");
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        const RunResult images = RunTool({"pdfimages", "-list", o.workDir + "/out.pdf"}, o.workDir);
        ASSERT_TRUE(images.Succeeded()) << images.Describe();
        const std::vector<PdfImageRow> rows = PdfPrintImages(images);
        ASSERT_EQ(rows.size(), 1u) << images.out;
        EXPECT_EQ(rows[0].width, 100) << images.out;
        EXPECT_EQ(rows[0].height, 50) << images.out;
    }
}

// A slanted black line beside a red square: the line's edges blend with the
// white in greys, the square's inside stays pure red.
TEST(PdfPrintProgram, SavedMapsAndLayoutsAreDrawnSmoothly) {
    struct Case {
        const char* name;
        const char* save;  // after the map, window m
    } cases[] = {
        {"map", "Save Window m As \"out.png\" Type \"PNG\"\n"},
        {"layout",
         "Layout\nSet CoordSys Layout Units \"in\"\n"
         "Create Frame (1, 1) (5, 5) Pen (1, 2, 0) Brush (2, 16777215, 16777215) Title WindowInfo(m, 1)\n"
         "Save Window FrontWindow() As \"out.png\" Type \"PNG\" Resolution 96\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions o;
        PrepareRunFolders(&o);
        const RunResult r = RunStatements(
            std::string(kWorkspaceHeader) +
                "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                "Create Table Shapes (N Integer) File \"shapes.tab\"\n"
                "Create Map For Shapes CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                "Dim o As Object\n"
                "Create Line Into Variable o (5, 10) (45, 90) Pen (2, 2, 0)\n"
                "Insert Into Shapes (N, Obj) Values (1, o)\n"
                "Create Region Into Variable o 1 4 (55, 30) (95, 30) (95, 70) (55, 70) Pen (1, 2, 16711680) "
                "Brush (2, 16711680, 16711680)\n"
                "Insert Into Shapes (N, Obj) Values (2, o)\n"
                "Commit Table Shapes\nMap From Shapes\nDim m As Integer\nm = FrontWindow()\n"
                "Set Map Center (50, 50) Zoom 110 Units \"m\"\n" +
                c.save,
            o, "smooth.kws");
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        Image im;
        ASSERT_TRUE(im.LoadPng(o.workDir + "/out.png")) << r.Describe();
        long greys = 0, black = 0, red = 0, pink = 0;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                const Rgb p = im.At(x, y);
                const bool grey = std::abs(p.r - p.g) < 8 && std::abs(p.g - p.b) < 8;
                if (grey && p.r < 24) ++black;
                if (grey && p.r > 40 && p.r < 215) ++greys;
                if (p.r > 245 && p.g < 10 && p.b < 10) ++red;
                if (p.r > 245 && p.g > 40 && p.g < 215 && std::abs(p.g - p.b) < 8) ++pink;
            }
        EXPECT_GT(black, 40) << "no line";
        EXPECT_GT(greys, 40) << "the line's edges are not smoothed";
        EXPECT_GT(red, 2000) << "no red square";
        // The square's sides are straight: its edges are pure, with no pink.
        EXPECT_LT(pink, 20);
    }
}

}  // namespace
