// Graphs through the program's statement files: Graph and Set Graph run
// headless with their errors named by file and line, PrintWin prints a
// built-in bar graph and an engine bar graph whose bars stand as their values
// do, each template of the gallery prints its kind of graph in its colours,
// and a graph's own workspace text, run again, writes the same text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/progrun.h"

namespace {

bool GraphHas(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Three towns with populations 1 : 4 : 2.5 and small areas.
std::string GraphTowns() {
    return std::string(kWorkspaceHeader) +
           "Create Table Towns (Name Char (12), Pop Integer, Area Float) File \"towns.tab\"\n"
           "Insert Into Towns (Name, Pop, Area) Values (\"Arden\", 100, 5)\n"
           "Insert Into Towns (Name, Pop, Area) Values (\"Bree\", 400, 2)\n"
           "Insert Into Towns (Name, Pop, Area) Values (\"Carn\", 250, 1)\n"
           "Commit Table Towns\n";
}

TEST(GraphProgram, GraphAndSetGraphRunHeadlessAndNameTheLineOfAnError) {
    RunResult r =
        RunStatements(GraphTowns() +
                          "Graph Name, Pop From Towns\n"
                          "Print \"kind \" & WindowInfo(FrontWindow(), 3)\n"
                          "Set Graph Type Line Value Axis Min 0 Max 500 Title \"People\"\n"
                          "Graph Name, Pop, Area From Towns Using \"Clustered Bars.3tf\" Series In Columns\n"
                          "Set Graph Title \"Towns\" Subtitle \"by people\"\n"
                          "Print \"both\"\n"
                          "Set Graph Gutter 101\n"
                          "Print \"not reached\"\n",
                      {}, "graphs.kws");
    ASSERT_TRUE(r.started) << r.Describe();
    EXPECT_TRUE(GraphHas(r.out, "kind 4\n")) << r.Describe();
    EXPECT_TRUE(GraphHas(r.out, "both\n")) << r.Describe();
    EXPECT_FALSE(GraphHas(r.out, "not reached")) << r.Describe();
    EXPECT_TRUE(GraphHas(r.err, "graphs.kws:15)")) << r.Describe();
    EXPECT_TRUE(GraphHas(r.err, "101")) << r.Describe();
    EXPECT_NE(r.exitCode, 0) << r.Describe();
    // Nothing to graph: the message, no window.
    RunResult none = RunStatements(GraphTowns() + "Graph Name From Towns\n", {}, "none.kws");
    EXPECT_NE(none.exitCode, 0) << none.Describe();
    EXPECT_TRUE(GraphHas(none.err, "nothing to graph")) << none.Describe();
}

// A page of a PDF as colour pixels, through pdftoppm.
struct GraphPage {
    int w = 0, h = 0;
    std::string px;
    unsigned R(int x, int y) const {
        return static_cast<unsigned char>(px[(static_cast<std::size_t>(y) * w + x) * 3]);
    }
    unsigned G(int x, int y) const {
        return static_cast<unsigned char>(px[(static_cast<std::size_t>(y) * w + x) * 3 + 1]);
    }
    unsigned B(int x, int y) const {
        return static_cast<unsigned char>(px[(static_cast<std::size_t>(y) * w + x) * 3 + 2]);
    }
    bool Near(int x, int y, unsigned r, unsigned g, unsigned b) const {
        auto d = [](unsigned a, unsigned c) { return a > c ? a - c : c - a; };
        return d(R(x, y), r) < 40 && d(G(x, y), g) < 40 && d(B(x, y), b) < 40;
    }
    // The heights of the separate columns of bars of one colour, left to right.
    std::vector<int> Bars(unsigned r, unsigned g, unsigned b) const {
        std::vector<int> bars;
        int tallest = 0;
        bool in = false;
        for (int x = 0; x < w; ++x) {
            int run = 0, best = 0;
            for (int y = 0; y < h; ++y) {
                run = Near(x, y, r, g, b) ? run + 1 : 0;
                best = std::max(best, run);
            }
            if (best > 3) {
                tallest = std::max(tallest, best);
                in = true;
            } else if (in) {
                bars.push_back(tallest);
                tallest = 0;
                in = false;
            }
        }
        if (in) bars.push_back(tallest);
        return bars;
    }
};

bool ReadPage(const std::string& pdf, const std::string& base, GraphPage* page, int dpi = 72) {
    if (std::system(
            ("pdftoppm -r " + std::to_string(dpi) + " -singlefile '" + pdf + "' '" + base + "'").c_str()) !=
        0)
        return false;
    std::ifstream in(base + ".ppm", std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> page->w >> page->h >> max;
    in.get();
    if (magic != "P6" || page->w <= 0 || page->h <= 0) return false;
    page->px.resize(static_cast<std::size_t>(page->w) * page->h * 3);
    in.read(&page->px[0], static_cast<std::streamsize>(page->px.size()));
    return in.gcount() == static_cast<std::streamsize>(page->px.size());
}

TEST(GraphProgram, PrintWinPrintsBarsAsTallAsTheirValues) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils are missing";
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string a = o.workDir + "/builtin.pdf", b = o.workDir + "/engine.pdf";
    ASSERT_TRUE(
        WriteTextFile(o.workDir + "/print.kws",
                      GraphTowns() +
                          "Graph Name, Pop From Towns Width 6 Height 4\n"
                          "Set Graph Rotated Off Series 2 Brush (2, 16711680, 16777215)\n"
                          "PrintWin File \"" +
                          a +
                          "\"\n"
                          "Graph Name, Pop From Towns Using \"Clustered Bars.3tf\" Series In Columns Width 6 "
                          "Height 4\n"
                          "PrintWin File \"" +
                          b + "\"\nPrint \"printed\"\n"));
    RunResult r = RunProgram({o.workDir + "/print.kws"}, o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    ASSERT_TRUE(GraphHas(r.out, "printed")) << r.Describe();
    GraphPage builtIn, engine;
    ASSERT_TRUE(ReadPage(a, o.workDir + "/builtin", &builtIn));
    ASSERT_TRUE(ReadPage(b, o.workDir + "/engine", &engine));
    // The program's own bars in the red the statement gave them.
    std::vector<int> red = builtIn.Bars(255, 0, 0);
    ASSERT_EQ(3u, red.size());
    EXPECT_NEAR(4.0, static_cast<double>(red[1]) / red[0], 0.25);
    EXPECT_NEAR(2.5, static_cast<double>(red[2]) / red[0], 0.2);
    // The chart engine's bars, in its first series' blue.
    std::vector<int> blue = engine.Bars(0x44, 0x72, 0xC4);
    ASSERT_GE(blue.size(), 3u);
    EXPECT_NEAR(4.0, static_cast<double>(blue[1]) / blue[0], 0.25);
    EXPECT_NEAR(2.5, static_cast<double>(blue[2]) / blue[0], 0.2);
}

// The pixels of a page near one colour.
int CountNear(const GraphPage& page, unsigned r, unsigned g, unsigned b) {
    int n = 0;
    for (int y = 0; y < page.h; ++y)
        for (int x = 0; x < page.w; ++x) n += page.Near(x, y, r, g, b);
    return n;
}

TEST(GraphProgram, EveryGalleryKindPrintsItsSeries) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils are missing";
    // Each template with columns of the shape it draws: scatter points take
    // two values, bubbles three.
    const char* const templates[][2] = {
        {"Stacked Bars", "Pop, Area"}, {"Horizontal Bars", "Pop, Area"}, {"3D Bars", "Pop, Area"},
        {"Lines", "Pop, Area"},        {"Areas", "Pop, Area"},           {"3D Areas", "Pop, Area"},
        {"Pies", "Pop, Area"},         {"Scatter", "Pop, Area"},         {"Bubbles", "Pop, Area, Pop"},
    };
    RunOptions o;
    PrepareRunFolders(&o);
    std::string text = GraphTowns();
    for (const auto& t : templates)
        text += std::string("Graph Name, ") + t[1] + " From Towns Using \"" + t[0] +
                ".3tf\" Width 6 Height 4\nPrintWin File \"" + o.workDir + "/" + t[0] + ".pdf\"\n";
    ASSERT_TRUE(WriteTextFile(o.workDir + "/kinds.kws", text + "Print \"printed\"\n"));
    RunResult r = RunProgram({o.workDir + "/kinds.kws"}, o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    ASSERT_TRUE(GraphHas(r.out, "printed")) << r.Describe();
    for (const auto& t : templates) {
        GraphPage page;
        ASSERT_TRUE(ReadPage(o.workDir + "/" + t[0] + ".pdf", o.workDir + "/page", &page, 144)) << t[0];
        // The first series' blue: bars, faces, lines, areas, wedges, points or
        // bubbles; the smallest, a scatter point, is a diamond of about 8 by 8
        // pixels whose edges the page's rendering blends with the paper.
        EXPECT_GT(CountNear(page, 0x44, 0x72, 0xC4), 30) << t[0];
    }
}

TEST(GraphProgram, AGraphsWorkspaceTextRunAgainWritesTheSameText) {
    const std::string change =
        "Graph Name, Pop, Area From Towns\n"
        "Set Graph Type Line Rotated Off Droplines On\n"
        "Set Graph Value Axis Min 0 Major Grid On Title \"Folk\"\n"
        "Set Graph Series 2 Line (3, 2, 255) Title \"People\"\n";
    RunResult first =
        RunStatements(GraphTowns() + change + "Print WindowInfo(FrontWindow(), 15)\n", {}, "one.kws");
    ASSERT_TRUE(first.Succeeded()) << first.Describe();
    ASSERT_TRUE(GraphHas(first.out, "Set Graph Series 2\n")) << first.out;
    ASSERT_TRUE(GraphHas(first.out, "Droplines On")) << first.out;
    RunResult second =
        RunStatements(GraphTowns() + first.out + "Print WindowInfo(FrontWindow(), 15)\n", {}, "two.kws");
    ASSERT_TRUE(second.Succeeded()) << second.Describe();
    // The same window lines (each run opens the table of its own folder).
    const std::size_t a = first.out.find("Graph Name"), b = second.out.find("Graph Name");
    ASSERT_NE(std::string::npos, a);
    ASSERT_NE(std::string::npos, b);
    EXPECT_EQ(first.out.substr(a), second.out.substr(b));
}

}  // namespace
