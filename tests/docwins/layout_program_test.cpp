// Layouts and window pictures through the program's statement files: a map
// frame shows the map's objects at the frame's scale, texts and shapes sit
// where they were placed, the page count follows Set Layout, a layout prints
// into a PDF sheet by sheet, and map, browser and layout windows are saved
// as pictures of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pwlwin/src/pwl_imagefile.h"
#include "tests/support/progrun.h"

namespace {

bool LpHas(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct LpPicture {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    bool Is(int x, int y, std::uint32_t rgb) const {
        const std::uint32_t c = At(x, y);
        auto near = [](int a, int b) { return a - b < 40 && b - a < 40; };
        return near((c >> 16) & 255, (rgb >> 16) & 255) && near((c >> 8) & 255, (rgb >> 8) & 255) &&
               near(c & 255, rgb & 255);
    }
    bool Dark(int x, int y) const {
        const std::uint32_t c = At(x, y);
        return ((c >> 16) & 255) < 100 && ((c >> 8) & 255) < 100 && (c & 255) < 100;
    }
    int Count(int x1, int y1, int x2, int y2, std::uint32_t rgb) const {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) n += Is(x, y, rgb) ? 1 : 0;
        return n;
    }
};

bool LpReadPicture(const std::string& path, LpPicture* p) {
    if (!pwl_image_read(path.c_str(), &p->w, &p->h, nullptr, 0) || p->w <= 0 || p->h <= 0) return false;
    p->px.assign(static_cast<std::size_t>(p->w) * p->h, 0);
    return pwl_image_read(path.c_str(), &p->w, &p->h, p->px.data(), static_cast<int>(p->px.size())) != 0;
}

constexpr std::uint32_t kLpMagenta = 0xFF00FF, kLpWhite = 0xFFFFFF;

// A square patch, magenta from 200 to 800 metres both ways, on a map
// centred on it and 2,000 metres wide.
const char* const kLpPatchMap =
    "Create Table Patch (Name Char (4)) File \"patch.tab\"\n"
    "Create Map For Patch CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
    "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
    "Dim r As Object\n"
    "Create Region Into Variable r 1 5 (200, 200) (800, 200) (800, 800) (200, 800) (200, 200) "
    "Pen (1, 1, 0) Brush (2, 16711935, 16777215)\n"
    "Insert Into Patch (Name, Obj) Values (\"p\", r)\n"
    "Map From Patch\n"
    "Dim patchMap As Integer\n"
    "patchMap = FrontWindow()\n"
    "Set Map Center (500, 500) Zoom 2000 Units \"m\"\n";

TEST(LayoutProgram, AMapFrameShowsTheMapAtTheFramesScaleAndTextsAndShapesWhereTheyWerePut) {
    RunOptions o;
    PrepareRunFolders(&o);
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + kLpPatchMap +
                                    "Layout\n"
                                    "Set CoordSys Layout Units \"in\"\n"
                                    "Create Frame (1, 1) (5, 5) Pen (1, 1, 0) Brush (2, 16777215, 16777215) "
                                    "Title WindowInfo(patchMap, 1) FillFrame On\n"
                                    "Create Rect (6, 1) (7, 2) Pen (1, 2, 0) Brush (2, 255, 16777215)\n"
                                    "Create Text \"Patches\" (1, 6) (4, 6.6) Font (\"Arial\", 1, 24, 0)\n"
                                    "Save Window FrontWindow() As \"layout.png\" Resolution 100\n"
                                    "Print \"saved\"\n",
                                o, "frame.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    ASSERT_TRUE(LpHas(r.out, "saved")) << r.Describe();
    LpPicture p;
    ASSERT_TRUE(LpReadPicture(o.workDir + "/layout.png", &p));
    // The whole letter page at 100 pixels an inch.
    EXPECT_EQ(p.w, 850);
    EXPECT_EQ(p.h, 1100);
    // The frame (100..500) shows 2,000 metres across its 400 pixels about the
    // map's centre: the patch's 600 metres are 120 pixels at its middle.
    for (auto [x, y] : {std::pair{300, 300}, {245, 245}, {355, 355}, {245, 355}})
        EXPECT_TRUE(p.Is(x, y, kLpMagenta)) << x << "," << y;
    for (auto [x, y] : {std::pair{230, 300}, {370, 300}, {300, 230}, {300, 370}, {120, 120}})
        EXPECT_TRUE(p.Is(x, y, kLpWhite)) << x << "," << y;
    EXPECT_GT(p.Count(240, 240, 360, 360, kLpMagenta), 110 * 110);
    EXPECT_LT(p.Count(100, 100, 500, 500, kLpMagenta), 125 * 125);
    // Nothing of the map outside its frame.
    EXPECT_EQ(p.Count(0, 0, 850, 95, kLpMagenta) + p.Count(505, 0, 850, 1100, kLpMagenta), 0);
    // The blue rectangle and the text's ink.
    EXPECT_GT(p.Count(605, 105, 695, 195, 0x0000FF), 80 * 80);
    int ink = 0;
    for (int y = 600; y < 660; ++y)
        for (int x = 100; x < 400; ++x) ink += p.Dark(x, y) ? 1 : 0;
    EXPECT_GT(ink, 200);
}

TEST(LayoutProgram, AFrameFollowsItsMapAndEmptiesWhenTheMapGoes) {
    RunOptions o;
    PrepareRunFolders(&o);
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + kLpPatchMap +
                                    "Layout\n"
                                    "Dim page As Integer\n"
                                    "page = FrontWindow()\n"
                                    "Set CoordSys Layout Units \"in\"\n"
                                    "Create Frame (1, 1) (5, 5) Pen (1, 2, 0) Brush (2, 16777215, 16777215) "
                                    "Title WindowInfo(patchMap, 1) FillFrame On\n"
                                    // The map zooms out: the frame shows the patch at half the size.
                                    "Set Map Window patchMap Zoom 4000 Units \"m\"\n"
                                    "Save Window page As \"zoomed.png\" Resolution 100\n"
                                    "Close Table Patch\n"
                                    "Save Window page As \"closed.png\" Resolution 100\n",
                                o, "follow.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    LpPicture zoomed, closed;
    ASSERT_TRUE(LpReadPicture(o.workDir + "/zoomed.png", &zoomed));
    ASSERT_TRUE(LpReadPicture(o.workDir + "/closed.png", &closed));
    // 4,000 metres across 400 pixels: the patch's 600 are 60 pixels.
    EXPECT_TRUE(zoomed.Is(300, 300, kLpMagenta));
    EXPECT_TRUE(zoomed.Is(275, 275, kLpMagenta));
    EXPECT_TRUE(zoomed.Is(260, 300, kLpWhite));
    EXPECT_NEAR(zoomed.Count(100, 100, 500, 500, kLpMagenta), 60 * 60, 400);
    // An empty frame stays, with its border and its name in the middle.
    EXPECT_EQ(closed.Count(0, 0, 850, 1100, kLpMagenta), 0);
    bool border = false;
    for (int x = 97; x <= 103; ++x) border = border || closed.Dark(x, 300);
    EXPECT_TRUE(border);
    int ink = 0;
    for (int y = 280; y < 320; ++y)
        for (int x = 200; x < 400; ++x) ink += closed.Dark(x, y) ? 1 : 0;
    EXPECT_GT(ink, 30);
}

// The picture's width in pixels at 50 per inch: the layout's width.
int LpLayoutWidthAfter(const std::string& statements, std::string* err) {
    RunOptions o;
    PrepareRunFolders(&o);
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Layout\nSet CoordSys Layout Units \"in\"\n" +
                                    statements + "Save Window FrontWindow() As \"w.png\" Resolution 50\n",
                                o, "pages.kws");
    if (!r.Succeeded()) {
        *err = r.Describe();
        return -1;
    }
    LpPicture p;
    return LpReadPicture(o.workDir + "/w.png", &p) ? p.w : -2;
}

TEST(LayoutProgram, SetLayoutSetsThePageCount) {
    struct Case {
        const char* statements;
        int width;  // 8.5 inches a page at 50 pixels an inch, no margins without a printer
    } cases[] = {
        {"", 425},
        {"Set Layout Extents (2, 1)\n", 850},
        {"Set Layout Extents (0, 3)\n", 425},
        {"Create Rect (10, 1) (11, 2)\nSet Layout Extents To Fit\n", 850},
        {"Create Rect (1, 1) (8.5, 2)\nSet Layout Extents To Fit\n", 425},
        {"Set Layout Extents (3, 1) Zoom 1000 Pagebreaks Off Ruler Off Frame Contents On\n", 1275},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(LpLayoutWidthAfter(c.statements, &err), c.width) << c.statements << err;
    }
}

TEST(LayoutProgram, BadClausesAreReportedWithTheirLine) {
    struct Case {
        const char* statement;
        const char* message;
    } cases[] = {
        {"Set Layout Frame Contents Maybe\n", "Maybe: the frame contents are On, Off or Active."},
        {"Set Layout Window patchMap Zoom 50\n", "is not a layout"},
        {"Set Layout Pagebreaks Sometimes\n", "Sometimes"},
        {"Save Window FrontWindow() As \"x.psd\"\n", "The export format of x.psd is not known."},
        {"Save Window FrontWindow() As \"x.png\" Type \"PSD\"\n", "The export format of PSD is not known."},
        {"Save Window FrontWindow() As \"x.png\" Width 300\n", "Type a number between 1 and 20000."},
    };
    for (const Case& c : cases) {
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + kLpPatchMap + "Layout\n" + c.statement +
                                        "Print \"not reached\"\n",
                                    {}, "bad.kws");
        ASSERT_TRUE(r.started) << r.Describe();
        EXPECT_NE(r.exitCode, 0) << c.statement << r.Describe();
        EXPECT_FALSE(LpHas(r.out, "not reached")) << c.statement << r.Describe();
        EXPECT_TRUE(LpHas(r.err, "bad.kws:15)")) << c.statement << r.Describe();
        EXPECT_TRUE(LpHas(r.err, c.message)) << c.statement << r.Describe();
    }
}

struct LpGray {
    int w = 0, h = 0;
    std::string px;
    unsigned char At(int x, int y) const {
        return static_cast<unsigned char>(px[static_cast<std::size_t>(y) * w + x]);
    }
};

bool LpReadPgm(const std::string& path, LpGray* g) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> g->w >> g->h >> max;
    in.get();
    if (magic != "P5" || g->w <= 0 || g->h <= 0) return false;
    g->px.resize(static_cast<std::size_t>(g->w) * g->h);
    in.read(&g->px[0], static_cast<std::streamsize>(g->px.size()));
    return in.gcount() == static_cast<std::streamsize>(g->px.size());
}

int LpPdfPages(const std::string& pdf, const std::string& folder) {
    if (std::system(("pdfinfo '" + pdf + "' > '" + folder + "/info.txt' 2>/dev/null").c_str()) != 0)
        return -1;
    const std::string info = ReadTextFile(folder + "/info.txt");
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// A sheet of the PDF as grey pixels at 50 per inch.
bool LpPdfSheet(const std::string& pdf, int page, const std::string& folder, LpGray* g) {
    const std::string base = folder + "/sheet" + std::to_string(page);
    const std::string cmd = "pdftoppm -r 50 -gray -f " + std::to_string(page) + " -l " +
                            std::to_string(page) + " -singlefile '" + pdf + "' '" + base + "'";
    return std::system(cmd.c_str()) == 0 && LpReadPgm(base + ".pgm", g);
}

TEST(LayoutProgram, ALayoutPrintsTheSheetsThatHoldObjectsRowByRow) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils are missing";
    RunOptions o;
    PrepareRunFolders(&o);
    // Two pages across and two down; the frame on the first, a black square on
    // the last, nothing on the two others.
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + kLpPatchMap +
                                    "Layout\n"
                                    "Set CoordSys Layout Units \"in\"\n"
                                    "Set Layout Extents (2, 2)\n"
                                    "Create Frame (1, 1) (5, 5) Pen (1, 1, 0) Brush (2, 16777215, 16777215) "
                                    "Title WindowInfo(patchMap, 1) FillFrame On\n"
                                    "Create Rect (10, 12) (11, 13) Pen (1, 2, 0) Brush (2, 0, 0)\n"
                                    "PrintWin Window FrontWindow() File \"" +
                                    o.workDir + "/layout.pdf\"\n",
                                o, "print.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    const std::string pdf = o.workDir + "/layout.pdf";
    ASSERT_EQ(LpPdfPages(pdf, o.workDir), 2);
    LpGray first, last;
    ASSERT_TRUE(LpPdfSheet(pdf, 1, o.workDir, &first));
    ASSERT_TRUE(LpPdfSheet(pdf, 2, o.workDir, &last));
    // Magenta in grey (about 105) in the middle of the frame on the first sheet.
    EXPECT_LT(first.At(150, 150), 160);
    EXPECT_GT(first.At(150, 150), 60);
    EXPECT_GT(first.At(105, 150), 240);
    EXPECT_GT(first.At(30, 30), 240);
    // The black square at 1.5 by 1 inches on the sheet of the last page.
    EXPECT_LT(last.At(100, 75), 40);
    EXPECT_GT(last.At(100, 30), 240);
    EXPECT_GT(last.At(150, 150), 240);
}

std::string LpBytes(const std::string& path, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string b(n, '\0');
    in.read(&b[0], static_cast<std::streamsize>(n));
    b.resize(static_cast<std::size_t>(in.gcount()));
    return b;
}

// A cartographic legend is saved as a picture: at its own size its whole
// extent, at a size of its own the legend grown to it, texts and all.
TEST(LayoutProgram, ACartographicLegendIsSavedAsAPicture) {
    RunOptions o;
    PrepareRunFolders(&o);
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + kLpPatchMap +
                                    "Create Cartographic Legend From Window patchMap Frame From Layer 1 "
                                    "Title \"Patch legend\"\n"
                                    "Save Window FrontWindow() As \"own.png\" Type \"PNG\" Resolution 96\n"
                                    "Save Window FrontWindow() As \"big.png\" Type \"PNG\" Width 4 Units "
                                    "\"in\" Height 3 Units \"in\" Resolution 150\n"
                                    "Save Window FrontWindow() As \"legend.emf\" Type \"EMF\"\n"
                                    "Save Window FrontWindow() As \"wide.png\" Type \"PNG\" Width 4 Units "
                                    "\"in\" Resolution 150\n"
                                    "Save Window FrontWindow() As \"big.wmf\" Type \"WMF\" Width 4 Units "
                                    "\"in\" Height 3 Units \"in\" Resolution 150\n",
                                o, "legend.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    LpPicture own, big;
    ASSERT_TRUE(LpReadPicture(o.workDir + "/own.png", &own));
    ASSERT_TRUE(LpReadPicture(o.workDir + "/big.png", &big));
    EXPECT_GT(own.w, 20);
    EXPECT_GT(own.h, 20);
    EXPECT_EQ(big.w, 600);
    EXPECT_EQ(big.h, 450);
    auto dark = [](const LpPicture& p) {
        int n = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) n += p.Dark(x, y) ? 1 : 0;
        return n;
    };
    // The swatch and the title at both sizes; the title's ink grows with the legend.
    EXPECT_GT(own.Count(0, 0, own.w, own.h, kLpMagenta), 20);
    EXPECT_GT(big.Count(0, 0, big.w, big.h, kLpMagenta), 20 * own.Count(0, 0, own.w, own.h, kLpMagenta));
    EXPECT_GT(dark(own), 20);
    EXPECT_GT(dark(big), 10 * dark(own));
    const std::string emf = LpBytes(o.workDir + "/legend.emf", 44);
    ASSERT_EQ(emf.size(), 44u);
    EXPECT_EQ(emf.substr(40, 4), " EMF");
    // A width alone: the height keeps the legend's proportions.
    LpPicture wide;
    ASSERT_TRUE(LpReadPicture(o.workDir + "/wide.png", &wide));
    EXPECT_EQ(wide.w, 600);
    EXPECT_NEAR(wide.h, 600.0 * own.h / own.w, 2.0);
    EXPECT_GT(wide.Count(0, 0, wide.w, wide.h, kLpMagenta), 20 * own.Count(0, 0, own.w, own.h, kLpMagenta));
    // The placeable metafile at the asked size: its bounds and units per inch.
    const std::string wmf = LpBytes(o.workDir + "/big.wmf", 40);
    ASSERT_EQ(wmf.size(), 40u);
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned char>(wmf[at]) | static_cast<unsigned char>(wmf[at + 1]) << 8;
    };
    EXPECT_EQ(u16(0), 0xCDD7);
    EXPECT_EQ(u16(10), 600);
    EXPECT_EQ(u16(12), 450);
    EXPECT_EQ(u16(14), 150);
    // The Windows metafile's own header follows: nine words, version 3.
    EXPECT_TRUE(u16(22) == 1 || u16(22) == 2) << u16(22);
    EXPECT_EQ(u16(24), 9);
    EXPECT_EQ(u16(26), 0x300);
}

TEST(LayoutProgram, MapBrowserAndLayoutWindowsAreSavedAsPictures) {
    RunOptions o;
    PrepareRunFolders(&o);
    std::string text = std::string(kWorkspaceHeader) + kLpPatchMap +
                       "Save Window patchMap As \"map.png\" Width 4 Height 3 Resolution 100\n"
                       "Create Table Towns (Name Char (12), Pop Integer) File \"towns.tab\"\n"
                       "Insert Into Towns (Name, Pop) Values (\"Arden\", 1200)\n"
                       "Insert Into Towns (Name, Pop) Values (\"Bree\", 800)\n"
                       "Insert Into Towns (Name, Pop) Values (\"Carn\", 50)\n"
                       "Browse * From Towns\n"
                       "Save Window FrontWindow() As \"browser.png\" Type \"PNG\"\n"
                       "Layout\n"
                       "Set CoordSys Layout Units \"in\"\n"
                       "Create Rect (1, 1) (7, 9) Pen (1, 2, 0) Brush (2, 65280, 16777215)\n";
    const char* kinds[] = {"BMP", "JPEG", "TIFF", "GIF", "WMF", "EMF"};
    for (const char* k : kinds)
        text += std::string("Save Window FrontWindow() As \"layout_") + k + ".out\" Type \"" + k +
                "\" Resolution 30\n";
    RunResult r = RunStatements(text, o, "pictures.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();

    LpPicture map;
    ASSERT_TRUE(LpReadPicture(o.workDir + "/map.png", &map));
    EXPECT_EQ(map.w, 400);
    EXPECT_EQ(map.h, 300);
    // The map's 2,000 metres across 400 pixels: the patch in the middle, 120 wide.
    EXPECT_TRUE(map.Is(200, 150, kLpMagenta));
    EXPECT_TRUE(map.Is(145, 150, kLpMagenta));
    EXPECT_TRUE(map.Is(130, 150, kLpWhite));
    EXPECT_TRUE(map.Is(200, 80, kLpWhite));
    EXPECT_GT(map.Count(140, 90, 260, 210, kLpMagenta), 110 * 110);

    // The browser's grid: long dark lines, one above and one under each row.
    LpPicture browser;
    ASSERT_TRUE(LpReadPicture(o.workDir + "/browser.png", &browser));
    int lines = 0;
    for (int y = 0; y < browser.h; ++y) {
        int run = 0, best = 0;
        for (int x = 0; x < browser.w; ++x) {
            run = browser.Dark(x, y) ? run + 1 : 0;
            best = std::max(best, run);
        }
        lines += best > browser.w / 3 ? 1 : 0;
    }
    EXPECT_GE(lines, 4);
    EXPECT_LE(lines, 12);

    // Every kind's file in its own format: 8.5 by 11 inches at 30 per inch.
    const std::string bmp = LpBytes(o.workDir + "/layout_BMP.out", 26);
    ASSERT_EQ(bmp.size(), 26u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(LpBytes(o.workDir + "/layout_JPEG.out", 2), std::string("\xFF\xD8", 2));
    const std::string tiff = LpBytes(o.workDir + "/layout_TIFF.out", 4);
    EXPECT_TRUE(tiff == std::string("II*\0", 4) || tiff == std::string("MM\0*", 4)) << tiff;
    const std::string gif = LpBytes(o.workDir + "/layout_GIF.out", 10);
    ASSERT_EQ(gif.size(), 10u);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    // The logical screen is the picture's size.
    EXPECT_EQ(static_cast<unsigned char>(gif[6]) | (static_cast<unsigned char>(gif[7]) << 8), 255);
    EXPECT_EQ(static_cast<unsigned char>(gif[8]) | (static_cast<unsigned char>(gif[9]) << 8), 330);
    EXPECT_EQ(LpBytes(o.workDir + "/layout_WMF.out", 4), std::string("\xD7\xCD\xC6\x9A", 4));
    const std::string emf = LpBytes(o.workDir + "/layout_EMF.out", 44);
    ASSERT_EQ(emf.size(), 44u);
    EXPECT_EQ(emf.substr(40, 4), " EMF");
    LpPicture jpeg;
    ASSERT_TRUE(LpReadPicture(o.workDir + "/layout_JPEG.out", &jpeg));
    EXPECT_EQ(jpeg.w, 255);
    EXPECT_EQ(jpeg.h, 330);
    // The green rectangle from 1 to 7 inches across, 30 pixels an inch.
    EXPECT_TRUE(jpeg.Is(120, 150, 0x00FF00));
    EXPECT_TRUE(jpeg.Is(15, 150, kLpWhite));
}

}  // namespace

namespace {

// The heights of the separate columns of one colour, left to right, inside a box.
std::vector<int> LpBars(const LpPicture& p, int x1, int y1, int x2, int y2, std::uint32_t rgb) {
    std::vector<int> bars;
    int tallest = 0;
    for (int x = x1; x < x2; ++x) {
        int run = 0, best = 0;
        for (int y = y1; y < y2; ++y) {
            run = p.Is(x, y, rgb) ? run + 1 : 0;
            best = std::max(best, run);
        }
        if (best > 3) {
            tallest = std::max(tallest, best);
        } else if (tallest) {
            bars.push_back(tallest);
            tallest = 0;
        }
    }
    if (tallest) bars.push_back(tallest);
    return bars;
}

}  // namespace

// A graph window is saved as a picture and drawn in a layout frame through
// the graph's own drawing: its bars stand as their values do in both.
TEST(LayoutProgram, AGraphIsSavedAsAPictureAndShownInAFrame) {
    RunOptions o;
    PrepareRunFolders(&o);
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Create Table Towns (Name Char (12), Pop Integer) File \"towns.tab\"\n"
                                    "Insert Into Towns (Name, Pop) Values (\"Arden\", 100)\n"
                                    "Insert Into Towns (Name, Pop) Values (\"Bree\", 400)\n"
                                    "Insert Into Towns (Name, Pop) Values (\"Carn\", 250)\n"
                                    "Graph Name, Pop From Towns Width 6 Height 4\n"
                                    "Set Graph Rotated Off Series 2 Brush (2, 16711680, 16777215)\n"
                                    "Dim graphWin As Integer\n"
                                    "graphWin = FrontWindow()\n"
                                    "Save Window graphWin As \"graph.png\" Resolution 96\n"
                                    "Layout\n"
                                    "Set CoordSys Layout Units \"in\"\n"
                                    "Create Frame (1, 1) (7, 5) Pen (1, 1, 0) Brush (2, 16777215, 16777215) "
                                    "Title WindowInfo(graphWin, 1)\n"
                                    "Save Window FrontWindow() As \"page.png\" Resolution 100\n"
                                    "Print \"saved\"\n",
                                o, "graphframe.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    LpPicture graph, page;
    ASSERT_TRUE(LpReadPicture(o.workDir + "/graph.png", &graph));
    ASSERT_TRUE(LpReadPicture(o.workDir + "/page.png", &page));
    constexpr std::uint32_t kRed = 0xFF0000;
    std::vector<int> saved = LpBars(graph, 0, 0, graph.w, graph.h, kRed);
    ASSERT_EQ(saved.size(), 3u) << graph.w << "x" << graph.h;
    EXPECT_NEAR(4.0, static_cast<double>(saved[1]) / saved[0], 0.25);
    EXPECT_NEAR(2.5, static_cast<double>(saved[2]) / saved[0], 0.2);
    // In the frame (100..700 by 100..500 pixels), and nothing red outside it.
    std::vector<int> framed = LpBars(page, 100, 100, 700, 500, kRed);
    ASSERT_EQ(framed.size(), 3u);
    EXPECT_NEAR(4.0, static_cast<double>(framed[1]) / framed[0], 0.3);
    EXPECT_EQ(page.Count(0, 600, page.w, page.h, kRed), 0);
}

TEST(LayoutProgram, ACartographicLegendIsShownInAFrame) {
    RunOptions o;
    PrepareRunFolders(&o);
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                          "Create Table Parks (Name Char(10)) File \"parks.tab\"\n"
                          "Create Map For Parks CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                          "Dim o As Object\n"
                          "Create Region Into Variable o 1 4 (10, 10) (40, 10) (40, 40) (10, 40) "
                          "Brush (2, 65280, 16777215) Pen (1, 2, 0)\n"
                          "Insert Into Parks (Name, Obj) Values (\"a\", o)\n"
                          "Commit Table Parks\n"
                          "Map From Parks\n"
                          "Dim m As Integer\n"
                          "m = FrontWindow()\n"
                          "Create Cartographic Legend From Window m Default Frame Title \"# Legend\" "
                          "Default Frame Style \"%\" Frame From Layer 1\n"
                          "Dim w As Integer\n"
                          "w = FrontWindow()\n"
                          // The legend stays with its map: closing the map would take it along.
                          "Layout\n"
                          "Set CoordSys Layout Units \"in\"\n"
                          "Create Frame (1, 1) (4, 4) Pen (1, 1, 0) Brush (2, 16777215, 16777215) "
                          "Title WindowInfo(w, 1)\n"
                          "Save Window FrontWindow() As \"page.png\" Resolution 100\n"
                          "Print \"saved\"\n",
                      o, "legendframe.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    LpPicture page;
    ASSERT_TRUE(LpReadPicture(o.workDir + "/page.png", &page));
    // The legend's green sample stands in the frame (100..400 pixels), nothing green outside it.
    constexpr std::uint32_t kGreen = 0x00FF00;
    EXPECT_GT(page.Count(100, 100, 400, 400, kGreen), 20);
    EXPECT_EQ(page.Count(0, 0, page.w, 95, kGreen) + page.Count(0, 405, page.w, page.h, kGreen) +
                  page.Count(405, 0, page.w, page.h, kGreen),
              0);
    // Its texts as the window shows them: the title above the sample, the row's text to its right,
    // each in its own points (the legend is not stretched over the frame).
    int gx1 = page.w, gy1 = page.h, gx2 = -1, gy2 = -1;
    for (int y = 100; y < 400; ++y)
        for (int x = 100; x < 400; ++x)
            if (page.Is(x, y, kGreen)) {
                gx1 = std::min(gx1, x), gy1 = std::min(gy1, y), gx2 = std::max(gx2, x),
                gy2 = std::max(gy2, y);
            }
    ASSERT_GE(gx2, gx1);
    auto inkRows = [&](int x1, int y1, int x2, int y2, int* first, int* last) {
        *first = -1, *last = -1;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                if (page.Dark(x, y)) {
                    if (*first < 0) *first = y;
                    *last = y;
                }
        return *first < 0 ? 0 : *last - *first + 1;
    };
    int t1 = 0, t2 = 0, r1 = 0, r2 = 0;
    const int title = inkRows(104, 104, 396, gy1 - 1, &t1, &t2);
    const int row = inkRows(gx2 + 2, gy1 - 6, 396, gy2 + 6, &r1, &r2);
    EXPECT_GT(title, 5) << "no title above the sample";
    EXPECT_GT(row, 4) << "no row text beside the sample";
    EXPECT_LT(title, 2 * row) << "the title is stretched: " << title << " pixels high by a row text of "
                              << row;
    EXPECT_LT(t1 - 100, 40) << "the title is not at the frame's top";
}

namespace {

struct LpBox {
    int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1;
    bool Empty() const { return x2 < 0; }
    int W() const { return x2 - x1 + 1; }
    int H() const { return y2 - y1 + 1; }
};

LpBox LpBoxOf(const LpPicture& p, std::uint32_t rgb) {
    LpBox b;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (p.Is(x, y, rgb)) {
                b.x1 = std::min(b.x1, x), b.y1 = std::min(b.y1, y);
                b.x2 = std::max(b.x2, x), b.y2 = std::max(b.y2, y);
            }
    return b;
}

}  // namespace

// A frame of a theme legend window shows the legends of its map, ranges and
// graduated symbols alike, at the size the legend window gives them, an inch
// of the window to an inch of the page: the frame (FillFrame Off) shrinks to
// them, and a picture at twice the resolution shows everything twice as large.
TEST(LayoutProgram, AThemeLegendFrameShowsTheLegendsAtTheirOwnSizeOnThePage) {
    RunOptions o;
    PrepareRunFolders(&o);
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) +
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
            "Create Table Sq (A Float) File \"sq.tab\"\n"
            "Create Map For Sq CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
            "Dim o As Object\n"
            "Create Region Into Variable o 1 4 (5, 30) (25, 30) (25, 50) (5, 50)\n"
            "Insert Into Sq (A, Obj) Values (1, o)\n"
            "Create Region Into Variable o 1 4 (30, 30) (50, 30) (50, 50) (30, 50)\n"
            "Insert Into Sq (A, Obj) Values (20, o)\n"
            "Commit Table Sq\n"
            "Create Table Pt (P Float) File \"pt.tab\"\n"
            "Create Map For Pt CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
            "Insert Into Pt (P, Obj) Values (10, CreatePoint(60, 60))\n"
            "Insert Into Pt (P, Obj) Values (40, CreatePoint(80, 80))\n"
            "Commit Table Pt\n"
            "Map From Sq\n"
            "Dim m As Integer\n"
            "m = FrontWindow()\n"
            "Shade 1 With A Ranges 0 : 10 Brush (2, 255, 16777215), 10 : 50 Brush (2, 16711680, 16777215)\n"
            "Add Map Window m Layer Pt\n"
            "Shade Window m Pt With P Graduated 0:0 40:24 Symbol (34, 65280, 24)\n"
            // The map's objects out of sight: the only colours are the legends'.
            "Set Map Window m Center (5000, 5000)\n"
            "Create Legend From Window m\n"
            "Dim lg As Integer\n"
            "lg = WindowID(0)\n"
            "Save Window lg As \"own.png\" Type \"PNG\"\n"
            "Layout\n"
            "Set CoordSys Layout Units \"in\"\n"
            "Create Frame (1, 1) (6, 6) Pen (1, 2, 0) Brush (2, 16777215, 16777215) Title WindowInfo(lg, 1) "
            "FillFrame Off\n"
            "Save Window FrontWindow() As \"page.png\" Resolution 96\n"
            "Save Window FrontWindow() As \"double.png\" Resolution 192\n"
            "Print \"saved\"\n",
        o, "themelegendframe.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    ASSERT_TRUE(LpHas(r.out, "saved")) << r.Describe();
    LpPicture own, page, twice;
    ASSERT_TRUE(LpReadPicture(o.workDir + "/own.png", &own));
    ASSERT_TRUE(LpReadPicture(o.workDir + "/page.png", &page));
    ASSERT_TRUE(LpReadPicture(o.workDir + "/double.png", &twice));
    constexpr std::uint32_t kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00;
    // The frame's corner is at (96, 96) on the page at 96 an inch, (192, 192) at 192.
    for (std::uint32_t colour : {kBlue, kRed, kGreen}) {
        const LpBox a = LpBoxOf(own, colour), b = LpBoxOf(page, colour), c = LpBoxOf(twice, colour);
        ASSERT_FALSE(a.Empty()) << std::hex << colour << ": not in the legend window's picture";
        ASSERT_FALSE(b.Empty()) << std::hex << colour << ": not in the frame";
        ASSERT_FALSE(c.Empty()) << std::hex << colour << ": not in the frame at 192";
        EXPECT_NEAR(b.W(), a.W(), 1) << std::hex << colour;
        EXPECT_NEAR(b.H(), a.H(), 1) << std::hex << colour;
        EXPECT_NEAR(b.x1 - 96, a.x1, 2) << std::hex << colour;
        EXPECT_NEAR(b.y1 - 96, a.y1, 2) << std::hex << colour;
        EXPECT_NEAR(c.W(), 2 * a.W(), 3) << std::hex << colour;
        EXPECT_NEAR(c.H(), 2 * a.H(), 3) << std::hex << colour;
        // Placed by text widths, which fonts round at each size.
        EXPECT_NEAR(c.x1 - 192, 2 * a.x1, 10) << std::hex << colour;
    }
    // The graduated symbols stand above the ranges, as in the window.
    EXPECT_LT(LpBoxOf(page, kGreen).y2, LpBoxOf(page, kBlue).y1);
    // The frame's border closes round the legends, not round its 5 inches.
    auto darkColumn = [&](int x) {
        int n = 0;
        for (int y = 100; y < 96 + own.h - 4; ++y) n += page.Dark(x, y) ? 1 : 0;
        return n;
    };
    int right = -1;
    for (int x = 96 + own.w + 4; x > 96 + own.w / 2 && right < 0; --x)
        if (darkColumn(x) > own.h / 2) right = x;
    EXPECT_NEAR(right, 96 + own.w, 3) << "no border at the legends' right edge";
    int ink = 0;
    for (int y = 96 + own.h + 8; y < 96 + 5 * 96; ++y)
        for (int x = 90; x < 96 + 5 * 96 + 6; ++x) ink += page.Dark(x, y) ? 1 : 0;
    EXPECT_EQ(ink, 0) << "the frame kept its five inches";
}

// A frame titled in the legend form of a map's title shows that map's theme
// legend though no legend window exists, and empties when the map closes.
TEST(LayoutProgram, AFrameTitledAfterAMapsLegendShowsItsLegendWhileTheMapIsOpen) {
    RunOptions o;
    PrepareRunFolders(&o);
    RunResult r = RunStatements(
        std::string(kWorkspaceHeader) +
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
            "Create Table Sq (A Float) File \"sq.tab\"\n"
            "Create Map For Sq CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
            "Dim o As Object\n"
            "Create Region Into Variable o 1 4 (5, 30) (25, 30) (25, 50) (5, 50)\n"
            "Insert Into Sq (A, Obj) Values (1, o)\n"
            "Create Region Into Variable o 1 4 (30, 30) (50, 30) (50, 50) (30, 50)\n"
            "Insert Into Sq (A, Obj) Values (20, o)\n"
            "Commit Table Sq\n"
            "Map From Sq\n"
            "Dim m As Integer\n"
            "m = FrontWindow()\n"
            "Shade 1 With A Ranges 0 : 10 Brush (2, 255, 16777215), 10 : 50 Brush (2, 16711680, 16777215)\n"
            "Set Map Window m Center (5000, 5000)\n"
            "Layout\n"
            "Dim page As Integer\n"
            "page = FrontWindow()\n"
            "Set CoordSys Layout Units \"in\"\n"
            "Create Frame (1, 1) (6, 6) Pen (1, 2, 0) Brush (2, 16777215, 16777215) "
            "Title WindowInfo(m, 1) + \" Legend\" FillFrame Off\n"
            "Save Window page As \"shown.png\" Resolution 96\n"
            "Close Window m\n"
            "Save Window page As \"gone.png\" Resolution 96\n"
            "Print \"saved\"\n",
        o, "legendtitle.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    ASSERT_TRUE(LpHas(r.out, "saved")) << r.Describe();
    LpPicture shown, gone;
    ASSERT_TRUE(LpReadPicture(o.workDir + "/shown.png", &shown));
    ASSERT_TRUE(LpReadPicture(o.workDir + "/gone.png", &gone));
    for (std::uint32_t colour : {0x0000FFu, 0xFF0000u}) {
        EXPECT_GT(shown.Count(96, 96, 6 * 96, 6 * 96, colour), 40) << std::hex << colour;
        EXPECT_EQ(gone.Count(0, 0, gone.w, gone.h, colour), 0) << std::hex << colour;
    }
}
