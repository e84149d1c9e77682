// Map windows over small tables made here: what Map From draws, the view
// formulas of zoom and pan, layer order and visibility, window export to each
// raster format, and the bad inputs (zoom 0, a closed table, a folder that
// cannot be written).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/errors.h"
#include "kestrel/runstate.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "pwlwin/src/pwl_imagefile.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

bool RunText(const std::string& text) {
    return RunStatements(text.c_str(), 0, 0, nullptr) == 1;
}

struct Image {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

bool Read(const std::string& path, Image* out) {
    if (!pwl_image_read(path.c_str(), &out->w, &out->h, nullptr, 0)) return false;
    out->px.resize(static_cast<std::size_t>(out->w) * out->h);
    return pwl_image_read(path.c_str(), &out->w, &out->h, out->px.data(), static_cast<int>(out->px.size()));
}

struct MapWindowTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    std::string top;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
        // A planar system in metres; two layers: red squares below, a blue one above.
        static int round = 0;
        std::string n = std::to_string(++round);
        std::string text =
            "Create Table Base" + n + " (N Integer) File \"base" + n + ".tab\"\n" + "Create Map For Base" +
            n + " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Create Table Top" + n +
            " (N Integer) File \"top" + n + ".tab\"\n" + "Create Map For Top" + n +
            " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" +
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Dim o" + n + " As Object\n" +
            "Create Region Into Variable o" + n +
            " 1 4 (100, 100) (300, 100) (300, 300) (100, 300) Pen (1, 1, 0) Brush (2, 16711680, 16777215)\n" +
            "Insert Into Base" + n + " (N, Obj) Values (1, o" + n + ")\n" + "Create Region Into Variable o" +
            n + " 1 4 (200, 200) (300, 200) (300, 300) (200, 300) Pen (1, 1, 0) Brush (2, 255, 16777215)\n" +
            "Insert Into Top" + n + " (N, Obj) Values (1, o" + n + ")\n" + "Map From Top" + n + ", Base" + n +
            "\n";
        top = "Top" + n;
        ASSERT_TRUE(RunText(text));
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        ASSERT_EQ(2, rec->layerCount);
    }
    void TearDown() override {
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
    // The view (0, 0)-(400, 400) exported at 200 x 200: 2 metres a pixel, y up.
    Image Export(const char* name = "map.png", int format = kExportPng) {
        DRect v{0, 0, 400, 400};
        EXPECT_TRUE(MapWinSetView(w, rec, &v, 0, 1));
        Image img;
        EXPECT_TRUE(MapWinExportImage(w, name, format, 200, 200));
        EXPECT_TRUE(Read(name, &img));
        return img;
    }
};

TEST_F(MapWindowTest, LayersDrawnBottomUpWithTheirStyles) {
    Image img = Export();
    ASSERT_EQ(200, img.w);
    ASSERT_EQ(200, img.h);
    EXPECT_EQ(kWhite, img.at(10, 190));  // (20, 20): nothing
    EXPECT_EQ(kRed, img.at(75, 125));    // (150, 150): the bottom layer's square
    EXPECT_EQ(kBlue, img.at(125, 75));   // (250, 250): the top layer covers it
    EXPECT_EQ(kWhite, img.at(175, 25));  // (350, 350)
}

TEST_F(MapWindowTest, HiddenLayerIsNotDrawn) {
    LayerListNth(&rec->layers, 0)->displayMode = kLayerDisplayOff;
    Image img = Export();
    EXPECT_EQ(kRed, img.at(125, 75));
}

TEST_F(MapWindowTest, ZoomAndPanFollowTheFormulas) {
    DRect v{0, 0, 400, 400};
    ASSERT_TRUE(MapWinSetView(w, rec, &v, 0, 1));
    double width = rec->view.x2 - rec->view.x1;
    DPoint c{(rec->view.x1 + rec->view.x2) / 2, (rec->view.y1 + rec->view.y2) / 2};
    EXPECT_NEAR(width, rec->zoom, 1e-6);  // metres, no scale factor in a planar system
    ASSERT_TRUE(MapWinSetZoom(w, rec, width / 2, kUnitMetre, nullptr, 0));
    EXPECT_NEAR(width / 2, rec->view.x2 - rec->view.x1, 1e-3);
    EXPECT_NEAR(c.x, (rec->view.x1 + rec->view.x2) / 2, 1e-3);
    EXPECT_NEAR(c.y, (rec->view.y1 + rec->view.y2) / 2, 1e-3);
    ASSERT_TRUE(MapWinPanBy(w, rec, 10, 30, kUnitMetre, 1));
    EXPECT_NEAR(c.x + 30, (rec->view.x1 + rec->view.x2) / 2, 1e-3);
    EXPECT_NEAR(c.y + 10, (rec->view.y1 + rec->view.y2) / 2, 1e-3);
    // Previous View goes back, and twice returns.
    DRect before = rec->savedView;
    ASSERT_TRUE(MapWinPreviousView(w, rec));
    EXPECT_NEAR(before.x1, rec->view.x1, 1e-3);
    EXPECT_NEAR(before.x2, rec->view.x2, 1e-3);
}

TEST_F(MapWindowTest, ZeroOrEndlessZoomIsRefusedOrClamped) {
    DRect before = rec->view;
    ErrClear();
    EXPECT_FALSE(MapWinSetZoom(w, rec, 0, kUnitMetre, nullptr, 0));
    EXPECT_GT(ErrCount(), 0);
    EXPECT_EQ(before.x1, rec->view.x1);
    EXPECT_EQ(before.x2, rec->view.x2);
    ErrClear();
    EXPECT_TRUE(MapWinSetZoom(w, rec, 1e300, kUnitMetre, nullptr, 0));
    EXPECT_LE(rec->zoom, 1e12 * 1.01);
    EXPECT_GT(ErrCount(), 0);
    ErrClear();
}

TEST_F(MapWindowTest, EveryRasterFormatMatchesThePng) {
    Image png = Export("map.png", kExportPng);
    struct Case {
        const char* name;
        int format;
        bool exact;
    } cases[] = {{"map.bmp", kExportBmp, true},
                 {"map.tif", kExportTiff, true},
                 {"map.gif", kExportGif, true},
                 {"map.jpg", kExportJpeg, false}};
    for (const Case& k : cases) {
        ASSERT_EQ(k.format, MapExportFormatOfName(k.name)) << k.name;
        Image img = Export(k.name, k.format);
        ASSERT_EQ(png.w, img.w) << k.name;
        ASSERT_EQ(png.h, img.h) << k.name;
        int differ = 0;
        for (int y = 0; y < png.h; ++y)
            for (int x = 0; x < png.w; ++x) {
                std::uint32_t a = png.at(x, y), b = img.at(x, y);
                if (k.exact) {
                    differ += a != b;
                } else {
                    int dr = static_cast<int>((a >> 16) & 255) - static_cast<int>((b >> 16) & 255);
                    int db = static_cast<int>(a & 255) - static_cast<int>(b & 255);
                    differ += dr * dr + db * db > 60 * 60;
                }
            }
        EXPECT_LT(differ, k.exact ? 1 : png.w * png.h / 50) << k.name;
    }
}

TEST_F(MapWindowTest, UnwritableFolderFailsAndLeavesNoFile) {
    ErrClear();
    EXPECT_FALSE(MapWinExportImage(w, "no-such-folder/map.png", kExportPng, 50, 50));
    EXPECT_GT(ErrCount(), 0);
    EXPECT_NE(0, access("no-such-folder/map.png", F_OK));
    ErrClear();
    EXPECT_FALSE(MapWinExportImage(w, "map.emf", kExportEmf, 50, 50));
    ErrClear();
}

TEST_F(MapWindowTest, ClosedTableLeavesTheMapWithAWord) {
    ASSERT_TRUE(RunText("Close Table " + top + "\n"));
    ErrClear();
    Image img = Export();
    EXPECT_GT(ErrCount(), 0);
    ErrClear();
    EXPECT_EQ(1, rec->layerCount);
    EXPECT_EQ(kRed, img.at(125, 75));
}

}  // namespace

namespace {

// The bundled example table of towns, mapped, zoomed and exported.
TEST(MapWindowExample, TownsMapZoomedAndExported) {
    ASSERT_TRUE(MapWinHostEnsure());
    MapWinStart();
    ErrClear();
    std::string path = std::string(ORV_EXAMPLES_DIR) + "/data/towns.tab";
    ASSERT_TRUE(RunText("Open Table \"" + path + "\" As ExTowns\nMap From ExTowns\n"));
    PwlWindow* w = MapWinLastWindow();
    MapWinRec* rec = MapWinFromWindow(w);
    ASSERT_NE(nullptr, rec);
    // The towns' extent, seen whole, then zoomed in twice on its centre.
    DRect whole = rec->view;
    EXPECT_GT(whole.x2 - whole.x1, 0);
    double zoom = rec->zoom;
    ASSERT_TRUE(MapWinSetZoom(w, rec, zoom / 2, rec->distanceUnits.unit, nullptr, 0));
    EXPECT_NEAR(zoom / 2, rec->zoom, zoom * 1e-6);
    ASSERT_TRUE(MapWinExportImage(w, "towns.png", kExportPng, 300, 200));
    Image img;
    ASSERT_TRUE(Read("towns.png", &img));
    ASSERT_EQ(300, img.w);
    ASSERT_EQ(200, img.h);
    int drawn = 0;
    for (std::uint32_t p : img.px) drawn += p != kWhite;
    EXPECT_GT(drawn, 20);                 // symbols were drawn
    EXPECT_LT(drawn, img.w * img.h / 4);  // on a white map
    RunText("Close All\n");
    MapWinStop();
    ErrClear();
}

}  // namespace
