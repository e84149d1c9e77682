// The browser through the program's statement files: Browse and Set Browse
// run headless, a bad table is reported with its line, and PrintWin prints
// the grid down pages into a PDF.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/progrun.h"

namespace {

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text is rows + 2 lines long: the create line, one insert per row and the commit. Tests that
// name an error's line count on that, so an extra line here moves their numbers.
std::string Towns(int rows) {
    std::string t = "Create Table Towns (Name Char (12), Pop Integer, Note Char (60)) File \"towns.tab\"\n";
    for (int i = 1; i <= rows; ++i)
        t += "Insert Into Towns (Name, Pop, Note) Values (\"town" + std::to_string(i) + "\", " +
             std::to_string(i * 10) + ", \"note" + std::to_string(i) + "\")\n";
    return t + "Commit Table Towns\n";
}

TEST(BrowserProgram, BrowseAndSetBrowseRunHeadless) {
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + Towns(3) +
                                    "Browse * From Towns\n"
                                    "Set Browse Grid Off Row 2 Column 300\n"
                                    "Browse Name, Pop * 2 \"Double\" From Towns Row 3\n"
                                    "Print \"browsed\"\n"
                                    "Set Browse Grid Maybe\n"
                                    "Print \"not reached\"\n",
                                {}, "browse.kws");
    ASSERT_TRUE(r.started) << r.Describe();
    EXPECT_TRUE(Has(r.out, "browsed\n")) << r.Describe();
    EXPECT_FALSE(Has(r.out, "not reached")) << r.Describe();
    EXPECT_TRUE(Has(r.err, "browse.kws:13)")) << r.Describe();
    EXPECT_NE(r.exitCode, 0) << r.Describe();
}

TEST(BrowserProgram, AnUnknownTableIsReportedWithItsLine) {
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Browse * From Nowhere\n", {}, "nowhere.kws");
    // A program that never ran would leave no messages to look at, so the start is checked before
    // anything else.
    ASSERT_TRUE(r.started) << r.Describe();
    EXPECT_NE(r.exitCode, 0) << r.Describe();
    EXPECT_TRUE(Has(r.err, "nowhere.kws:4)")) << r.Describe();
    EXPECT_TRUE(Has(r.err, "Nowhere is not open")) << r.Describe();
}

// A page rendered by pdftoppm as a grey picture (binary PGM).
struct Gray {
    int w = 0, h = 0;
    std::string px;
    bool Dark(int x, int y) const {
        // Pixels lie row by row, one byte each. Where char is signed, a white 255 would read as -1
        // and count as dark without the cast.
        return static_cast<unsigned char>(px[static_cast<std::size_t>(y) * w + x]) < 220;
    }
};

bool ReadPgm(const std::string& path, Gray* g) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> g->w >> g->h >> max;
    // One whitespace byte separates the maximum from the pixels. Left unread, it would become the
    // first pixel and shift the whole picture by one.
    in.get();
    if (magic != "P5" || g->w <= 0 || g->h <= 0) return false;
    g->px.resize(static_cast<std::size_t>(g->w) * g->h);
    in.read(&g->px[0], static_cast<std::streamsize>(g->px.size()));
    // A file cut short gives fewer bytes than w * h and is refused. A missing file already fails
    // above, as magic stays empty.
    return in.gcount() == static_cast<std::streamsize>(g->px.size());
}

// The pages print the grid as pictures: pdfinfo counts them, pdftoppm shows the lines.
TEST(BrowserProgram, PrintWinPrintsEveryRowDownPages) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils are missing";
    RunOptions o;
    PrepareRunFolders(&o);
    // The PDF's full path is written into the statements, so PrintWin writes to the very file that
    // pdfinfo and pdftoppm open below.
    ASSERT_TRUE(WriteTextFile(o.workDir + "/print.kws", std::string(kWorkspaceHeader) + Towns(150) +
                                                            "Browse * From Towns\n"
                                                            "PrintWin File \"" +
                                                            o.workDir +
                                                            "/towns.pdf\"\n"
                                                            "Print \"printed\"\n"));
    RunResult r = RunProgram({o.workDir + "/print.kws"}, o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    ASSERT_TRUE(Has(r.out, "printed")) << r.Describe();
    const std::string pdf = o.workDir + "/towns.pdf";
    ASSERT_EQ(0, std::system(("pdfinfo '" + pdf + "' > '" + o.workDir + "/info.txt'").c_str()));
    const std::string info = ReadAll(o.workDir + "/info.txt");
    const std::size_t at = info.find("Pages:");
    ASSERT_NE(std::string::npos, at) << info;
    // "Pages:" has six characters. atoi then skips the blanks and stops at the line's end; with no
    // number it gives 0, which fails the lower bound.
    const int pages = std::atoi(info.c_str() + at + 6);
    // 150 rows of a 9-point font do not fit one letter page, nor do they need five.
    EXPECT_GE(pages, 2) << info;
    EXPECT_LE(pages, 5) << info;
    for (int page : {1, pages}) {
        const std::string base = o.workDir + "/page" + std::to_string(page);
        // At 72 dots per inch a pixel is a point, so a letter page is 612 by 792. With -singlefile
        // the name gets no page number, only ".pgm".
        ASSERT_EQ(0, std::system(("pdftoppm -r 72 -gray -f " + std::to_string(page) + " -l " +
                                  std::to_string(page) + " -singlefile '" + pdf + "' '" + base + "'")
                                     .c_str()));
        Gray g;
        ASSERT_TRUE(ReadPgm(base + ".pgm", &g)) << base;
        // Horizontal grid lines: rows dark over a good part of the page's width.
        int lines = 0;
        for (int y = 0; y < g.h; ++y) {
            int dark = 0;
            for (int x = 0; x < g.w; ++x) dark += g.Dark(x, y) ? 1 : 0;
            // On a page 612 pixels wide a line needs more than 204 dark pixels to count.
            lines += dark > g.w / 3 ? 1 : 0;
        }
        // The first page is full of rows, but the last may hold only a few, so two lines are
        // enough there.
        EXPECT_GE(lines, page == 1 ? 20 : 2) << "page " << page;
    }
}

}  // namespace
