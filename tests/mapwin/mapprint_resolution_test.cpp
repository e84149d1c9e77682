// Maps drawn for an output at its own resolution: pens in points and in
// pixels, and symbol sizes, grow with the device; a print's picture is laid
// out on whole pages, and the pages' parts meet without a gap or overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "draw/drawsurface.h"
#include "frame/winprint.h"
#include "geometry/drawsvc.h"
#include "kestrel/runstate.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/mapprint.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "platform/native/native_print.h"
#include "pwlwin/src/pwl_imagefile.h"
#include "tests/support/colours.h"
#include "tests/support/ppm.h"
#include "tests/support/runtext.h"

namespace {

struct Pixels {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

bool Reddish(std::uint32_t p) {
    return (p >> 16 & 0xFF) > 160 && (p >> 8 & 0xFF) < 100 && (p & 0xFF) < 100;
}
bool Bluish(std::uint32_t p) {
    return (p & 0xFF) > 160 && (p >> 16 & 0xFF) < 100 && (p >> 8 & 0xFF) < 100;
}
bool Greenish(std::uint32_t p) {
    return (p >> 8 & 0xFF) > 120 && (p >> 16 & 0xFF) < 100 && (p & 0xFF) < 100;
}

// How many pixels of a column pass the test.
template <typename F>
int ColumnCount(const Pixels& img, int x, F test) {
    int n = 0;
    for (int y = 0; y < img.h; ++y)
        if (test(img.at(x, y))) ++n;
    return n;
}

// The bounding box's width of the pixels that pass the test.
template <typename F>
int BoxWidth(const Pixels& img, F test) {
    int lo = img.w, hi = -1;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (test(img.at(x, y))) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return hi >= lo ? hi - lo + 1 : 0;
}

struct MapOutputTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
        static int round = 0;
        const std::string n = std::to_string(++round);
        // A red line 3 pixels wide, a blue line of 2 points, a green 12-point symbol.
        ASSERT_TRUE(RunText(
            "Create Table Res" + n + " (N Integer) File \"res" + n + ".tab\"\n" + "Create Map For Res" + n +
            " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" +
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Dim ro" + n + " As Object\n" +
            "Create Line Into Variable ro" + n + " (0, 800) (1000, 800) Pen (3, 2, 16711680)\n" +
            "Insert Into Res" + n + " (N, Obj) Values (1, ro" + n + ")\n" + "Create Line Into Variable ro" +
            n + " (0, 600) (1000, 600) Pen (30, 2, 255)\n" + "Insert Into Res" + n +
            " (N, Obj) Values (2, ro" + n + ")\n" + "Create Region Into Variable ro" + n +
            " 1 3 (0, 300) (1000, 380) (0, 460) Pen (1, 2, 0) Brush (2, 16776960, 16777215)\n" +
            "Insert Into Res" + n + " (N, Obj) Values (3, ro" + n + ")\n" + "Create Point Into Variable ro" +
            n + " (700, 200) Symbol (34, 32768, 12)\n" + "Insert Into Res" + n + " (N, Obj) Values (4, ro" +
            n + ")\n" + "Map From Res" + n + "\n"));
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
    }
    void TearDown() override {
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
    Pixels Render(int width, int height, int dpi) {
        Pixels p;
        p.w = width;
        p.h = height;
        EXPECT_TRUE(MapWinRenderPixelsAt(w, width, height, dpi, nullptr, &p.px));
        return p;
    }
};

TEST_F(MapOutputTest, PensAndSymbolsGrowWithTheOutputResolution) {
    const DRect view = rec->content->view;
    struct Case {
        int dpi, width, height;
        int red, blue;  // line widths in device pixels
    } cases[] = {
        {96, 240, 180, 3, 2},   // 3 pixels; 2 points = 2.67 pixels, truncated
        {300, 750, 562, 9, 8},  // pixel widths times 3; 2 points = 8.33 pixels
        {192, 480, 360, 6, 5},  // pixel widths times 2; 2 points = 5.33 pixels
    };
    int symbolAt96 = 0;
    for (const Case& c : cases) {
        Pixels img = Render(c.width, c.height, c.dpi);
        ASSERT_EQ(img.px.size(), static_cast<std::size_t>(c.width) * c.height);
        const int x = c.width / 4;
        EXPECT_NEAR(ColumnCount(img, x, Reddish), c.red, 1) << c.dpi;
        EXPECT_NEAR(ColumnCount(img, x, Bluish), c.blue, 1) << c.dpi;
        const int symbol = BoxWidth(img, Greenish);
        if (c.dpi == 96) symbolAt96 = symbol;
        // A 12-point symbol is 16 pixels on the screen and 50 at 300 pixels per inch.
        ASSERT_GT(symbolAt96, 4);
        EXPECT_NEAR(symbol, symbolAt96 * c.dpi / 96.0, 2.5) << c.dpi;
    }
    // The window keeps its own view, and drawing is back at the screen's resolution.
    EXPECT_EQ(view.x1, rec->content->view.x1);
    EXPECT_EQ(view.y2, rec->content->view.y2);
    EXPECT_EQ(96, PenDeviceResolution());
    EXPECT_EQ(0, DrawSurfaceOf(w).scaleFactor);
    EXPECT_EQ(0, DrawSurfaceOf(w).output);
}

TEST_F(MapOutputTest, ExportAtAResolutionTakesTheWindowsSizeOnPaper) {
    IntRect client{};
    MapWinClientRect(w, &client);
    ASSERT_TRUE(MapWinExportImageAt(w, "res192.png", kExportPng, 0, 0, 192));
    int iw = 0, ih = 0;
    ASSERT_TRUE(pwl_image_read("res192.png", &iw, &ih, nullptr, 0));
    EXPECT_EQ((client.x2 - client.x1) * 2, iw);
    EXPECT_EQ((client.y2 - client.y1) * 2, ih);
    // A side asked for stays as asked.
    ASSERT_TRUE(MapWinExportImageAt(w, "res300.png", kExportPng, 300, 0, 300));
    ASSERT_TRUE(pwl_image_read("res300.png", &iw, &ih, nullptr, 0));
    EXPECT_EQ(300, iw);
}

// A print job over a page of 1000 x 800 device pixels (990 x 790 usable).
PrintSettings PageSettings(PwlWindow* w, const MapWinRec* rec, int width, int height) {
    PrintSettings s{};
    s.window = w;
    s.dpiX = s.dpiY = 300;
    s.pageWidth = 1000;
    s.pageHeight = 800;
    s.pageRight = 1000;
    s.pageBottom = 800;
    s.wantWidth = width;
    s.wantHeight = height;
    s.distUnit = rec->content->distanceUnits.unit;
    s.printScale = rec->content->scale;
    s.paperUnit = 2;
    return s;
}

TEST_F(MapOutputTest, PicturesAreCentredOnTheWholePagesTheyNeed) {
    const DRect view = rec->content->view;
    struct Case {
        int width, height;
        int pages, marginH, marginV;
    } cases[] = {
        {990, 790, 1, 0, 0},        // exactly one page
        {2475, 790, 3, 247, 0},     // 2.5 pages wide: 3 columns, half a page of margin shared
        {2475, 1600, 9, 247, 385},  // and 3 rows
        {500, 300, 1, 245, 245},    // smaller than a page: centred on it
    };
    for (const Case& c : cases) {
        PrintSettings s = PageSettings(w, rec, c.width, c.height);
        MapPrintJob job{};
        ASSERT_TRUE(MapPrintJobInit(&job, w, &s));
        EXPECT_EQ(990, job.page.x2 - job.page.x1);
        int pages = 0;
        for (int first = 1; MapWinPrintBand(nullptr, &job, first); first = 0) {
            if (first) {
                EXPECT_EQ(-c.marginH, job.tile.x1) << c.width;
                EXPECT_EQ(-c.marginV, job.tile.y1) << c.height;
            }
            ++pages;
            ASSERT_LT(pages, 100);
        }
        EXPECT_EQ(c.pages, pages) << c.width << " x " << c.height;
        EXPECT_EQ(c.marginH, job.marginH);
        EXPECT_EQ(c.marginV, job.marginV);
        EXPECT_EQ(c.width, MapPrintWholePicture()->x2);
        MapPrintJobEnd(&job);
        EXPECT_EQ(view.x1, rec->content->view.x1);
        EXPECT_EQ(view.x2, rec->content->view.x2);
    }
}

TEST_F(MapOutputTest, PagesMeetWithoutGapOrOverlap) {
    const int W = 2475, H = 600;
    PrintSettings s = PageSettings(w, rec, W, H);
    MapPrintJob job{};
    ASSERT_TRUE(MapPrintJobInit(&job, w, &s));
    std::vector<std::uint32_t> stitched(static_cast<std::size_t>(W) * H, 0xFF00FF);
    std::vector<int> covered(stitched.size(), 0);
    int pages = 0;
    CoordSysRec whole{};
    for (int first = 1; MapWinPrintBand(nullptr, &job, first); first = 0) {
        if (first) whole = job.sys;
        ++pages;
        // The page drawn as a print draws it, onto a page of its own.
        IntRect out{};
        ASSERT_TRUE(PrintPageFrame(&job, &out, &job.sys));
        const int pw = job.page.x2, ph = job.page.y2;
        PwlWindow* page = DrawImageSurfaceCreate(pw, ph);
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(MapWinPrintPage(page, rec, &job));
        std::vector<std::uint32_t> whole(static_cast<std::size_t>(pw) * ph);
        ASSERT_TRUE(DrawImageSurfacePixels(page, whole.data(), static_cast<std::int32_t>(whole.size())));
        DrawImageSurfaceDestroy(page);
        const int ow = out.x2 - out.x1;
        std::vector<std::uint32_t> px(static_cast<std::size_t>(ow) * (out.y2 - out.y1));
        for (int y = out.y1; y < out.y2; ++y)
            for (int x = out.x1; x < out.x2; ++x)
                px[static_cast<std::size_t>(y - out.y1) * ow + (x - out.x1)] =
                    whole[static_cast<std::size_t>(y) * pw + x];
        for (int y = out.y1; y < out.y2; ++y)
            for (int x = out.x1; x < out.x2; ++x) {
                const int cx = x - job.page.x1 + job.tile.x1, cy = y - job.page.y1 + job.tile.y1;
                ASSERT_TRUE(cx >= 0 && cx < W && cy >= 0 && cy < H) << cx << "," << cy;
                const std::size_t at = static_cast<std::size_t>(cy) * W + cx;
                stitched[at] = px[static_cast<std::size_t>(y - out.y1) * ow + (x - out.x1)];
                ++covered[at];
            }
    }
    EXPECT_EQ(3, pages);
    MapPrintJobEnd(&job);
    // Every pixel of the picture printed exactly once.
    EXPECT_EQ(0, std::count_if(covered.begin(), covered.end(), [](int n) { return n != 1; }));
    // And as the whole picture drawn at once: a shape cut at a page's edge
    // gets its cut corners rounded to whole pixels, so its smoothed edges may
    // blend a shade apart, nothing more.
    std::vector<std::uint32_t> all;
    ASSERT_TRUE(MapWinRenderPixelsAt(w, W, H, 300, &whole, &all));
    ASSERT_EQ(all.size(), stitched.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!ColourNear(all[i], stitched[i], 16)) ++differ;
    EXPECT_EQ(0u, differ);
    // The lines do cross the seams (the picture is not blank).
    Pixels p{W, H, all};
    EXPECT_GT(ColumnCount(p, W / 3, Bluish), 0);
    EXPECT_GT(ColumnCount(p, 2 * W / 3, Bluish), 0);
}

TEST_F(MapOutputTest, PrintedPensKeepTheirWidthInPoints) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pdftoppm is not installed";
    }
    pwl_native_print_set_driver(nullptr);
    PrintRecordReset();
    ASSERT_EQ(PrintToFileSet(w, "respoints.pdf"), 1);
    ErrClear();
    ASSERT_EQ(PrintWindow(w), 1);
    PrintToFileSet(w, nullptr);
    // The page at the printer's own 300 pixels per inch.
    ASSERT_EQ(std::system("pdftoppm -r 300 -singlefile respoints.pdf respoints >/dev/null 2>&1"), 0);
    Ppm page;
    ASSERT_TRUE(ReadPpm("respoints.ppm", &page));
    int blue = 0, red = 0;
    for (int y = 0; y < page.height; ++y) {
        if (Bluish(page.at(page.width / 3, y))) ++blue;
        if (Reddish(page.at(page.width / 3, y))) ++red;
    }
    // 2 points at 300 pixels per inch, and 3 screen pixels times 3.
    EXPECT_NEAR(blue, 8, 1);
    EXPECT_NEAR(red, 9, 1);
    // The map's own view is back after the print.
    IntRect client{};
    MapWinClientRect(w, &client);
    EXPECT_GT(client.x2, 0);
}

}  // namespace

namespace {

bool Black(std::uint32_t p) {
    return (p >> 16 & 0xFF) < 60 && (p >> 8 & 0xFF) < 60 && (p & 0xFF) < 60;
}

TEST_F(MapOutputTest, FrameAskedForByThePrintOptionsSurroundsTheOutput) {
    // Without the option the edges show the map's white background.
    Pixels plain = Render(200, 150, 96);
    EXPECT_FALSE(Black(plain.at(0, 75)));
    EXPECT_FALSE(Black(plain.at(100, 0)));
    WinOptionBlock block{};
    WinOptionBlockGet(w, 0, &block);
    block.w[3] = 1;
    ASSERT_TRUE(WinOptionBlockSet(w, 0, &block));
    Pixels framed = Render(200, 150, 96);
    for (int y : {0, 75, 149}) {
        EXPECT_TRUE(Black(framed.at(0, y))) << y;
        EXPECT_TRUE(Black(framed.at(199, y))) << y;
    }
    EXPECT_TRUE(Black(framed.at(100, 0)));
    EXPECT_TRUE(Black(framed.at(100, 149)));
    // The map is drawn inside the frame, not over it.
    EXPECT_FALSE(Black(framed.at(1, 75)));
}

TEST_F(MapOutputTest, PrintedFrameRunsAlongThePicturesEdges) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pdftoppm is not installed";
    }
    pwl_native_print_set_driver(nullptr);
    PrintRecordReset();
    // The printed window takes its options from the map's print block.
    WinOptionBlock block{};
    WinOptionBlockGet(w, 2, &block);
    block.w[3] = 1;
    ASSERT_TRUE(WinOptionBlockSet(w, 2, &block));
    // A line of one device pixel may come out of the rasteriser spread over two, in grey.
    auto dark = [](std::uint32_t p) {
        return (p >> 16 & 0xFF) < 170 && (p >> 8 & 0xFF) < 170 && (p & 0xFF) < 170;
    };
    auto longBlackRows = [&dark](const Ppm& page) {
        int rows = 0;
        for (int y = 0; y < page.height; ++y) {
            int n = 0;
            for (int x = 0; x < page.width; ++x)
                if (dark(page.at(x, y))) ++n;
            if (n > page.width / 2) ++rows;
        }
        return rows;
    };
    ASSERT_EQ(PrintToFileSet(w, "resframe.pdf"), 1);
    ErrClear();
    ASSERT_EQ(PrintWindow(w), 1);
    PrintToFileSet(w, nullptr);
    ASSERT_EQ(std::system("pdftoppm -r 300 -singlefile resframe.pdf resframe >/dev/null 2>&1"), 0);
    Ppm page;
    ASSERT_TRUE(ReadPpm("resframe.ppm", &page));
    // The top and the bottom of the picture.
    EXPECT_GE(longBlackRows(page), 2);
    block.w[3] = 0;
    ASSERT_TRUE(WinOptionBlockSet(w, 2, &block));
    ASSERT_EQ(PrintToFileSet(w, "resnoframe.pdf"), 1);
    ASSERT_EQ(PrintWindow(w), 1);
    PrintToFileSet(w, nullptr);
    ASSERT_EQ(std::system("pdftoppm -r 300 -singlefile resnoframe.pdf resnoframe >/dev/null 2>&1"), 0);
    ASSERT_TRUE(ReadPpm("resnoframe.ppm", &page));
    EXPECT_EQ(0, longBlackRows(page));
}

}  // namespace
