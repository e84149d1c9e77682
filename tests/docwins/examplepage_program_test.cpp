// The main job's page (examples/layout.kws) as a reader of the PDF finds it:
// its title, town labels and legend as text in embedded fonts, a small file,
// and the map filling its frame with no empty band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ppm.h"
#include "tests/support/progrun.h"

namespace {

// The page printed by the example's layout in a scratch copy of examples/.
struct ExPageRun {
    RunOptions run;
    std::string pdf;
};

bool ExPagePrint(ExPageRun* page, std::string* why) {
    PrepareRunFolders(&page->run);
    if (!CopyFolderFiles(OrvExamplesPath(), page->run.workDir) ||
        !CopyFolderFiles(OrvExamplesPath("data"), page->run.workDir + "/data")) {
        *why = "the examples could not be copied";
        return false;
    }
    page->run.timeoutMs = 90000;
    const RunResult r = RunProgram({"layout.kws"}, page->run);
    page->pdf = page->run.workDir + "/map.pdf";
    if (!r.Succeeded() || !std::filesystem::exists(page->pdf)) {
        *why = r.Describe();
        return false;
    }
    return true;
}

// pdffonts' rows: the fonts and whether each is embedded.
std::vector<std::pair<std::string, bool>> ExPageFonts(const std::string& listing) {
    std::vector<std::pair<std::string, bool>> fonts;
    std::istringstream in(listing);
    std::string line, header;
    std::getline(in, header);
    const std::size_t emb = header.find("emb");
    std::getline(in, line);  // the rule under the header
    while (std::getline(in, line)) {
        if (line.empty() || emb == std::string::npos || line.size() < emb + 3) continue;
        fonts.emplace_back(line.substr(0, line.find(' ')), line.compare(emb, 3, "yes") == 0);
    }
    return fonts;
}

bool ExPageSea(std::uint32_t p) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return std::abs(r - 0xBE) < 12 && std::abs(g - 0xDC) < 12 && std::abs(b - 0xF5) < 12;
}
bool ExPageLand(std::uint32_t p) {
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return std::abs(r - 0xCC) < 12 && g > 243 && std::abs(b - 0xCC) < 12;
}
bool ExPageDark(std::uint32_t p) {
    return (p >> 16 & 0xFF) < 110 && (p >> 8 & 0xFF) < 110 && (p & 0xFF) < 110;
}
bool ExPagePaper(std::uint32_t p) {
    return (p >> 16 & 0xFF) > 248 && (p >> 8 & 0xFF) > 248 && (p & 0xFF) > 248;
}

TEST(ExamplePage, TextsAreTextInEmbeddedFontsInASmallFile) {
    ExPageRun page;
    std::string why;
    ASSERT_TRUE(ExPagePrint(&page, &why)) << why;
    EXPECT_LT(std::filesystem::file_size(page.pdf), 1u << 20);
    const RunResult text = RunTool({"pdftotext", "-layout", page.pdf, "-"}, page.run.workDir);
    ASSERT_TRUE(text.Succeeded()) << text.Describe();
    // The title, the labels the map draws (a sixth town's label gives way to
    // Oxford's) and the legend's titles and rows.
    for (const char* expected :
         {"Towns of Britain and Ireland", "York", "Norwich", "Cambridge", "Oxford", "Plymouth", "Towns",
          "Town, labelled with its name", "Land", "Great Britain, Ireland and their islands"})
        EXPECT_NE(text.out.find(expected), std::string::npos) << expected << " not in\n" << text.out;
    const RunResult fonts = RunTool({"pdffonts", page.pdf}, page.run.workDir);
    ASSERT_TRUE(fonts.Succeeded()) << fonts.Describe();
    const auto listed = ExPageFonts(fonts.out);
    ASSERT_FALSE(listed.empty()) << fonts.out;
    for (const auto& f : listed) EXPECT_TRUE(f.second) << f.first << " is not embedded\n" << fonts.out;
}

TEST(ExamplePage, TheMapFillsItsFrameAndTheLegendStandsBelow) {
    ExPageRun page;
    std::string why;
    ASSERT_TRUE(ExPagePrint(&page, &why)) << why;
    const std::string base = page.run.workDir + "/page";
    const RunResult drawn =
        RunTool({"pdftoppm", "-r", "50", "-singlefile", page.pdf, base}, page.run.workDir);
    ASSERT_TRUE(drawn.Succeeded()) << drawn.Describe();
    Ppm im;
    ASSERT_TRUE(ReadPpm(base + ".ppm", &im));
    // The map's area: the box of the sea.
    int x1 = im.width, y1 = im.height, x2 = -1, y2 = -1;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            if (ExPageSea(im.at(x, y))) {
                x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
            }
    ASSERT_GE(x2, x1) << "no sea on the page";
    // The frame is 6.5 inches square, and the sea reaches all its sides:
    // the frame's black edge runs right beside the sea's box.
    EXPECT_NEAR(x2 - x1 + 1, 325, 6);
    EXPECT_NEAR(y2 - y1 + 1, 325, 6);
    auto edgeRow = [&](int from, int to) {
        for (int y = std::max(0, from); y <= to && y < im.height; ++y) {
            int dark = 0;
            for (int x = x1; x <= x2; ++x) dark += ExPageDark(im.at(x, y));
            if (dark * 5 >= (x2 - x1 + 1) * 4) return true;
        }
        return false;
    };
    auto edgeColumn = [&](int from, int to) {
        for (int x = std::max(0, from); x <= to && x < im.width; ++x) {
            int dark = 0;
            for (int y = y1; y <= y2; ++y) dark += ExPageDark(im.at(x, y));
            if (dark * 5 >= (y2 - y1 + 1) * 4) return true;
        }
        return false;
    };
    EXPECT_TRUE(edgeRow(y1 - 3, y1)) << "the sea stops short of the frame's top";
    EXPECT_TRUE(edgeRow(y2, y2 + 3)) << "the sea stops short of the frame's bottom";
    EXPECT_TRUE(edgeColumn(x1 - 3, x1)) << "the sea stops short of the frame's left";
    EXPECT_TRUE(edgeColumn(x2, x2 + 3)) << "the sea stops short of the frame's right";
    // Inside it nothing is left as paper: no band, no row even half white.
    int white = 0, worstRow = 0;
    for (int y = y1 + 2; y <= y2 - 2; ++y) {
        int row = 0;
        for (int x = x1 + 2; x <= x2 - 2; ++x) row += ExPagePaper(im.at(x, y));
        white += row;
        worstRow = std::max(worstRow, row);
    }
    EXPECT_LT(white, (x2 - x1) * (y2 - y1) / 200) << "paper inside the map's frame";
    EXPECT_LT(worstRow, (x2 - x1) / 2) << "a white band across the map";
    // The land inside the map, and the legend's land sample below it.
    int landInMap = 0, landBelow = 0;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            if (ExPageLand(im.at(x, y))) {
                if (y >= y1 && y <= y2 && x >= x1 && x <= x2) ++landInMap;
                if (y > y2 + 4) ++landBelow;
            }
    EXPECT_GT(landInMap, 2000);
    EXPECT_GT(landBelow, 30) << "no legend sample of the land below the map";
}

}  // namespace
