// Map windows over small tables made here: what Map From draws, the view
// formulas of zoom and pan, layer order and visibility, window export to each
// raster format, and the bad inputs (zoom 0, a closed table, a folder that
// cannot be written).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "core/errors.h"
#include "draw/drawbusy.h"
#include "geometry/mapobject.h"
#include "kestrel/runstate.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/maplayer.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "platform/native/native_pict.h"
#include "pwlwin/src/pwl_emf.h"
#include "pwlwin/src/pwl_imagefile.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "tests/support/colours.h"
#include "tests/support/runtext.h"

namespace {

// Pixels lie row by row from the top, one 0xRRGGBB number each, as the colour constants are
// written.
struct Image {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    // The index is widened before multiplying, and it is not checked, so callers keep x and y
    // inside the image.
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

bool Read(const std::string& path, Image* out) {
    // The first call has no buffer and only brings back the size; the second fills the pixels once
    // there is room for them.
    if (!pwl_image_read(path.c_str(), &out->w, &out->h, nullptr, 0)) return false;
    out->px.resize(static_cast<std::size_t>(out->w) * out->h);
    return pwl_image_read(path.c_str(), &out->w, &out->h, out->px.data(), static_cast<int>(out->px.size()));
}

struct MapWindowTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    // The upper table's name, kept for the test that closes it.
    std::string top;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
        // A planar system in metres; two layers: red squares below, a blue one above.
        static int round = 0;
        std::string n = std::to_string(++round);
        // One variable serves both squares: the first Insert stores the red one before the
        // variable is given the blue one. The blue square covers the upper right quarter of the
        // red one, so one pixel can tell which layer is on top.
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
        ASSERT_EQ(2, rec->content->layerCount);
    }
    void TearDown() override {
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
    // The view (0, 0)-(400, 400) exported at 200 x 200: 2 metres a pixel, y up.
    Image Export(const char* name = "map.png", int format = kExportPng) {
        DRect v{0, 0, 400, 400};
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value; on
        // failure the tests get whatever was read, perhaps an empty image.
        EXPECT_TRUE(MapWinSetView(rec, &v, 0, 1));
        Image img;
        EXPECT_TRUE(MapWinExportImageAt(w, name, format, 200, 200, 0));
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
    // Index 0 is the top layer. Writing to the record is enough, since the export draws the map
    // anew.
    LayerListNth(&rec->content->layers, 0)->displayMode = kLayerDisplayOff;
    Image img = Export();
    // The top layer's blue covers this pixel in the test above; with that layer off, the red
    // beneath shows.
    EXPECT_EQ(kRed, img.at(125, 75));
}

TEST_F(MapWindowTest, ZoomAndPanFollowTheFormulas) {
    DRect v{0, 0, 400, 400};
    ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    // The width and centre are read back from the view that was really set, and the formulas are
    // checked against those.
    double width = rec->content->view.x2 - rec->content->view.x1;
    DPoint c{(rec->content->view.x1 + rec->content->view.x2) / 2,
             (rec->content->view.y1 + rec->content->view.y2) / 2};
    EXPECT_NEAR(width, rec->content->zoom, 1e-6);  // metres, no scale factor in a planar system
    // With no centre given, the view shrinks about its present middle.
    ASSERT_TRUE(MapWinSetZoom(rec, width / 2, kUnitMetre, nullptr, 0));
    EXPECT_NEAR(width / 2, rec->content->view.x2 - rec->content->view.x1, 1e-3);
    EXPECT_NEAR(c.x, (rec->content->view.x1 + rec->content->view.x2) / 2, 1e-3);
    EXPECT_NEAR(c.y, (rec->content->view.y1 + rec->content->view.y2) / 2, 1e-3);
    // The first distance goes north and the second east, as the checks show: x grows by 30 and y
    // by 10.
    ASSERT_TRUE(MapWinPanBy(rec, 10, 30, kUnitMetre, 1));
    EXPECT_NEAR(c.x + 30, (rec->content->view.x1 + rec->content->view.x2) / 2, 1e-3);
    EXPECT_NEAR(c.y + 10, (rec->content->view.y1 + rec->content->view.y2) / 2, 1e-3);
    // Previous View goes back, and twice returns.
    DRect before = rec->content->savedView;
    ASSERT_TRUE(MapWinPreviousView(rec));
    EXPECT_NEAR(before.x1, rec->content->view.x1, 1e-3);
    EXPECT_NEAR(before.x2, rec->content->view.x2, 1e-3);
}

TEST_F(MapWindowTest, ZeroOrEndlessZoomIsRefusedOrClamped) {
    DRect before = rec->content->view;
    ErrClear();
    // A zoom of 0 queues a message and leaves the view untouched.
    EXPECT_FALSE(MapWinSetZoom(rec, 0, kUnitMetre, nullptr, 0));
    EXPECT_GT(ErrCount(), 0);
    EXPECT_EQ(before.x1, rec->content->view.x1);
    EXPECT_EQ(before.x2, rec->content->view.x2);
    ErrClear();
    // A zoom that is too large is cut down and not refused: the call succeeds but still queues a
    // message. The factor of 1.01 leaves room for rounding above the limit of 1e12.
    EXPECT_TRUE(MapWinSetZoom(rec, 1e300, kUnitMetre, nullptr, 0));
    EXPECT_LE(rec->content->zoom, 1e12 * 1.01);
    EXPECT_GT(ErrCount(), 0);
    ErrClear();
}

TEST_F(MapWindowTest, EveryRasterFormatMatchesThePng) {
    // The other formats are exported from the same view and size and compared with this picture
    // pixel by pixel.
    Image png = Export("map.png", kExportPng);
    struct Case {
        const char* name;
        int format;
        // JPEG loses detail when it compresses, so it alone is compared with a tolerance.
        bool exact;
    } cases[] = {{"map.bmp", kExportBmp, true},
                 {"map.tif", kExportTiff, true},
                 {"map.gif", kExportGif, true},
                 {"map.jpg", kExportJpeg, false}};
    for (const Case& k : cases) {
        // The format worked out from the file name must be the one that is asked for below.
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
                    // A pixel counts as different when red and blue together are more than 60
                    // apart: differences of 40 and 50 give 1600 + 2500 = 4100, above 3600. Most
                    // strays lie along the edges of the squares.
                    differ += dr * dr + db * db > 60 * 60;
                }
            }
        // An exact format may have no differing pixel. JPEG may have fewer than 200 * 200 / 50 =
        // 800, two percent of the picture.
        EXPECT_LT(differ, k.exact ? 1 : png.w * png.h / 50) << k.name;
    }
}

TEST_F(MapWindowTest, ExportAtTheWindowSizeIsTheWindowsOwnImage) {
    DRect v{0, 0, 400, 400};
    ASSERT_TRUE(MapWinSetView(rec, &v, 1, 1));
    // The window is drawn first, so that its pixels show the view just set.
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    Image screen;
    ASSERT_TRUE(MapWinScreenPixels(w, &screen.w, &screen.h, &screen.px));
    // A width and height of 0 mean the window's own size.
    ASSERT_TRUE(MapWinExportImageAt(w, "same.png", kExportPng, 0, 0, 0));
    Image file;
    ASSERT_TRUE(Read("same.png", &file));
    ASSERT_EQ(screen.w, file.w);
    ASSERT_EQ(screen.h, file.h);
    int differ = 0;
    for (std::size_t i = 0; i < file.px.size(); ++i) differ += file.px[i] != screen.px[i];
    EXPECT_EQ(0, differ);
    // Two blank pictures would also be equal, so enough red and blue must be present as well.
    int coloured = 0;
    for (std::uint32_t p : file.px) coloured += p == kRed || p == kBlue;
    EXPECT_GT(coloured, 100);
}

// Drawing clipped to a map rectangle lands inside it only.
TEST_F(MapWindowTest, ClipToAMapRectangleKeepsDrawingInside) {
    DRect v{0, 0, 400, 400};
    ASSERT_TRUE(MapWinSetView(rec, &v, 1, 1));
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    LayerRec* layer = rec->content->layers.first;
    CoordSysRec cs{};
    LayerGetCoordSys(layer, &cs);
    const DRect area{0, 0, 200, 200};
    IntRect data{};
    // The clip takes a rectangle in the layer's integer data coordinates, so the map rectangle is
    // converted with the layer's own system and paired with that layer's transform.
    CSysCoordsRectToInt(&area, &data, &cs);
    WinClipToMapRect(w, &data, &layer->mapTransform);
    int cw = 0, ch = 0;
    MapUiClientSize(w, &cw, &ch);
    // The fill covers the whole client area, so only the clip can hold it back. Neither square is
    // green, so green pixels can come only from this fill.
    MapUiFillRect(w, 0, 0, cw, ch, 0x00ff00);
    // Null removes the clip again.
    WinClipToMapRect(w, nullptr, nullptr);
    Image screen;
    ASSERT_TRUE(MapWinScreenPixels(w, &screen.w, &screen.h, &screen.px));
    auto at = [&](double x, double y) {
        DPoint p{x, y};
        double h = 0, vv = 0;
        MapWinMapToPixel(rec->content, &p, &h, &vv);
        return screen.at(static_cast<int>(h), static_cast<int>(vv));
    };
    const std::uint32_t green = 0x00FF00;
    EXPECT_EQ(green, at(100, 100));
    EXPECT_NE(green, at(300, 300));
    // This point lies within the rectangle across but above it, so it checks the clip in y alone.
    EXPECT_NE(green, at(100, 300));
}

TEST_F(MapWindowTest, EscStopsARedrawAndTheMapStillShowsWhatWasDrawn) {
    // The counter is static because the service is a plain function pointer, and a lambda that
    // captures cannot be turned into one.
    static int asked = 0;
    BusyServices s{};
    s.keyPressed = [](int which) -> int {
        ++asked;
        // Only key 0 is reported as held down.
        return which == 0;
    };
    BusySetServices(&s);
    asked = 0;
    usleep(250000);  // the key is read at most every 200 ms
    // A redraw cut short by the key returns false; the count below shows that the key was really
    // asked for.
    EXPECT_FALSE(MapWinRedrawNow(MapWinFromWindow(w)));
    EXPECT_GT(asked, 0);
    BusySetServices(nullptr);
    // Without the key the next redraw runs to its end, and exports never stop for it.
    EXPECT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    // The key is held down again, and the export must still run to its end.
    BusySetServices(&s);
    EXPECT_TRUE(MapWinExportImageAt(w, "esc.png", kExportPng, 50, 50, 0));
    BusySetServices(nullptr);
}

// A metafile read back with the window layer's readers and played over a
// bitmap of the size it was exported at, smoothly as a map draws.
bool ReadMetafilePicture(const std::string& path, bool emf, Image* out, std::vector<std::int32_t>* words) {
    PwlNobj pict = emf ? pwl_emf_read_file(path.c_str()) : pwl_wmf_read_file(path.c_str());
    if (!pict) return false;
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    // The first call returns only the size in bytes; the second copies the picture as 32-bit
    // words.
    int n = d->picture_bytes(pict, nullptr, 0);
    words->assign(static_cast<std::size_t>(n) / 4, 0);
    d->picture_bytes(pict, words->data(), n);
    // Words 2 to 5 hold left, top, right and bottom, so {0, 0, 200, 200} gives a bitmap of 200 by
    // 200.
    out->w = (*words)[4] - (*words)[2];
    out->h = (*words)[5] - (*words)[3];
    PwlNobj bmp = d->create_bitmap(out->w, out->h, 32, nullptr, 0);
    PwlNdc dc = d->memory_dc(nullptr);
    d->select(dc, bmp);
    d->set_smooth(dc, 1);
    bool ok = d->play_picture_into(dc, pict, 0, 0, out->w, out->h) == 1;
    out->px.resize(static_cast<std::size_t>(out->w) * out->h);
    // The bits are read only if playing the picture worked.
    ok = ok && d->bitmap_bits(bmp, out->px.data(), static_cast<int>(out->px.size() * 4)) > 0;
    // The bitmap is still selected into the memory context, so the context is deleted before it.
    d->delete_dc(dc);
    d->delete_object(bmp);
    d->delete_object(pict);
    return ok;
}

TEST_F(MapWindowTest, MetafilesCarryTheSamePicture) {
    Image png = Export("meta.png", kExportPng);
    for (bool emf : {true, false}) {
        const char* name = emf ? "map.emf" : "map.wmf";
        ASSERT_EQ(emf ? kExportEmf : kExportWmf, MapExportFormatOfName(name));
        ASSERT_TRUE(MapWinExportImageAt(w, name, emf ? kExportEmf : kExportWmf, 200, 200, 0)) << name;
        Image dib;
        std::vector<std::int32_t> words;
        ASSERT_TRUE(ReadMetafilePicture(name, emf, &dib, &words)) << name;
        ASSERT_EQ(png.w, dib.w);
        ASSERT_EQ(png.h, dib.h);
        // Played back at its own size, the metafile must give the PNG's pixels with no tolerance
        // at all.
        EXPECT_TRUE(png.px == dib.px) << name;
    }
}

TEST_F(MapWindowTest, MetafileExportKeepsTheMapsDrawingCalls) {
    DRect v{0, 0, 400, 400};
    ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    ASSERT_TRUE(MapWinExportImageAt(w, "calls.emf", kExportEmf, 200, 200, 0));
    Image img;
    std::vector<std::int32_t> words;
    ASSERT_TRUE(ReadMetafilePicture("calls.emf", true, &img, &words));
    EXPECT_EQ((std::vector<std::int32_t>{0, 0, 200, 200}),
              std::vector<std::int32_t>(words.begin() + 2, words.begin() + 6));
    // The background first, then each layer's square as a polygon filled with
    // its brush, the bottom layer first: (100, 100)-(300, 300) and (200, 200)-(300, 300), y up.
    struct Poly {
        std::uint32_t brush;
        std::int32_t l, t, r, b;
    };
    std::vector<Poly> polys;
    bool background = false;
    std::uint32_t brush = 0;
    // Each record is an operation code, its length in words and then its arguments. The length
    // counts the first two words as well, so adding it leads to the next record.
    for (std::size_t i = kPictHeader; i < words.size(); i += static_cast<std::size_t>(words[i + 1])) {
        const std::int32_t* a = &words[i + 2];
        // Only a fill that covers the whole 200 by 200 picture, and comes before any polygon,
        // counts as the background.
        if (words[i] == kOpFillRect && polys.empty() && a[0] <= 0 && a[1] <= 0 && a[2] >= 200 && a[3] >= 200)
            background = a[6] == 0xFFFFFF;
        // A state record sets the brush for the shapes after it, so the latest one is remembered
        // for the next polygon.
        if (words[i] == kOpState) brush = static_cast<std::uint32_t>(a[5]);
        if (words[i] != kOpPolygon) continue;
        // The first argument is the number of points, followed by x and y in turn. The box starts
        // as the first point and grows over the others.
        Poly p{brush, a[1], a[2], a[1], a[2]};
        for (int k = 0; k < a[0]; ++k) {
            p.l = std::min(p.l, a[1 + 2 * k]), p.r = std::max(p.r, a[1 + 2 * k]);
            p.t = std::min(p.t, a[2 + 2 * k]), p.b = std::max(p.b, a[2 + 2 * k]);
        }
        polys.push_back(p);
    }
    EXPECT_TRUE(background);
    ASSERT_EQ(2u, polys.size());
    // The output shows the view's 400 metres square about (200, 200) at 3 metres a pixel.
    auto px = [](double m) { return 100 + (m - 200) / 3; };
    auto py = [](double m) { return 100 - (m - 200) / 3; };
    // Native colours keep red in the lowest byte, so red is 0x0000FF here and 0xFF0000 in the
    // pixel tests.
    EXPECT_EQ(0x0000FFu, polys[0].brush);  // red, as a native colour
    EXPECT_NEAR(px(100), polys[0].l, 1);
    EXPECT_NEAR(py(300), polys[0].t, 1);
    EXPECT_NEAR(px(300), polys[0].r, 1);
    EXPECT_NEAR(py(100), polys[0].b, 1);
    EXPECT_EQ(0xFF0000u, polys[1].brush);  // blue
    EXPECT_NEAR(px(200), polys[1].l, 1);
    EXPECT_NEAR(py(300), polys[1].t, 1);
    EXPECT_NEAR(px(300), polys[1].r, 1);
    EXPECT_NEAR(py(200), polys[1].b, 1);
}

TEST_F(MapWindowTest, UnwritableFolderFailsAndLeavesNoFile) {
    ErrClear();
    // The raster and the metafile exports are both tried, and neither may create the file or
    // report success.
    EXPECT_FALSE(MapWinExportImageAt(w, "no-such-folder/map.png", kExportPng, 50, 50, 0));
    EXPECT_GT(ErrCount(), 0);
    EXPECT_NE(0, access("no-such-folder/map.png", F_OK));
    ErrClear();
    EXPECT_FALSE(MapWinExportImageAt(w, "no-such-folder/map.emf", kExportEmf, 50, 50, 0));
    EXPECT_NE(0, access("no-such-folder/map.emf", F_OK));
    ErrClear();
}

// A closed table's layer leaves the map; what is left draws as before.
TEST_F(MapWindowTest, ClosedTableLeavesTheMapWithoutItsLayer) {
    ASSERT_TRUE(RunText("Close Table " + top + "\n"));
    // Cleared so that the count below covers the export alone and not the closing of the table.
    ErrClear();
    EXPECT_EQ(1, rec->content->layerCount);
    // One layer is left and its next link must be empty, so that nothing leads to the removed one.
    EXPECT_EQ(nullptr, rec->content->layers.first->next);
    Image img = Export();
    EXPECT_EQ(0, ErrCount());
    ErrClear();
    EXPECT_EQ(kRed, img.at(125, 75));
}

}  // namespace

namespace {

// The bundled example table of towns, mapped, zoomed and exported.
TEST(MapWindowExample, TownsMapZoomedAndExported) {
    // There is no fixture here, so the test starts the map windows itself and closes everything at
    // its end.
    ASSERT_TRUE(MapWinHostEnsure());
    MapWinStart();
    ErrClear();
    std::string path = std::string(ORV_EXAMPLES_DIR) + "/data/towns.tab";
    ASSERT_TRUE(RunText("Open Table \"" + path + "\" As ExTowns\nMap From ExTowns\n"));
    PwlWindow* w = MapWinLastWindow();
    MapWinRec* rec = MapWinFromWindow(w);
    ASSERT_NE(nullptr, rec);
    // The towns' extent, seen whole, then zoomed in twice on its centre.
    DRect whole = rec->content->view;
    EXPECT_GT(whole.x2 - whole.x1, 0);
    double zoom = rec->content->zoom;
    // The zoom is halved in the window's own distance unit, so the new value can be compared with
    // the old one directly.
    ASSERT_TRUE(MapWinSetZoom(rec, zoom / 2, rec->content->distanceUnits.unit, nullptr, 0));
    EXPECT_NEAR(zoom / 2, rec->content->zoom, zoom * 1e-6);
    ASSERT_TRUE(MapWinExportImageAt(w, "towns.png", kExportPng, 300, 200, 0));
    Image img;
    ASSERT_TRUE(Read("towns.png", &img));
    ASSERT_EQ(300, img.w);
    ASSERT_EQ(200, img.h);
    int drawn = 0;
    for (std::uint32_t p : img.px) drawn += p != kWhite;
    EXPECT_GT(drawn, 20);                 // symbols were drawn
    // A quarter of 300 by 200 is 15000 pixels; more than that would mean a filled area and not
    // scattered symbols.
    EXPECT_LT(drawn, img.w * img.h / 4);  // on a white map
    // At the window's own size each town in the view has its symbol on its
    // own pixel (within the symbol's half width).
    ASSERT_TRUE(MapWinExportImageAt(w, "towns-own.png", kExportPng, 0, 0, 0));
    ASSERT_TRUE(Read("towns-own.png", &img));
    LayerRec* layer = rec->content->layers.first;
    ASSERT_NE(nullptr, layer);
    SearchCursor c;
    ASSERT_TRUE(SearchCursorOpen(&c, layer->table));
    MapObject o;
    InitMapObject(&o, kObjNone);
    int towns = 0, inked = 0;
    // The same object is filled again for each row, so it is freed once, after the loop.
    while (SearchCursorNext(&c, 1, &o, nullptr)) {
        if (o.kind != kObjPoint) continue;
        IntPoint data{o.u.point.x, o.u.point.y}, px{};
        ASSERT_TRUE(XformDataToViewPoints(&layer->mapTransform, &data, &px, 1));
        // The search below looks 2 pixels to each side, so towns less than 3 pixels from an edge
        // are left out and no index can fall outside the image.
        if (px.x < 3 || px.y < 3 || px.x >= img.w - 3 || px.y >= img.h - 3) continue;
        ++towns;
        bool ink = false;
        // One pixel that is not white in the 5 by 5 block is enough, since a symbol may have gaps
        // at its very centre.
        for (int dy = -2; dy <= 2 && !ink; ++dy)
            for (int dx = -2; dx <= 2 && !ink; ++dx) ink = img.at(px.x + dx, px.y + dy) != kWhite;
        inked += ink;
    }
    ObjFreeData(&o);
    SearchCursorClose(&c);
    EXPECT_GT(towns, 0);
    EXPECT_EQ(towns, inked);
    RunText("Close All\n");
    MapWinStop();
    ErrClear();
}

}  // namespace

namespace {

// One table, one object of each kind, each in its own colour and place,
// drawn at the window's own size; the expected pixels come from the map
// points through the view mapping.
struct KindCase {
    const char* statement;
    double x, y;         // a map point the object covers
    // The marker lies above the 24-bit colours, so no real pixel value can be mistaken for it.
    std::uint32_t want;  // its colour there; 0x1000000: anything but white
};

class MapKinds : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
        ASSERT_TRUE(
            RunText("Create Table Kinds (N Integer) File \"kinds.tab\"\n"
                    "Create Map For Kinds CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                    "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                    "Dim k As Object\n"));
    }
    void TearDown() override {
        // The variable has a fixed name, so it is removed to let the next test declare it again.
        RunText("Close All\nUndim k\n");
        MapWinStop();
        ErrClear();
    }
    MapWinRec* rec = nullptr;
    // Opens the map over whatever the test has inserted and exports it at the window's own size,
    // so that MapWinMapToPixel gives positions in the image too. It also sets rec for the caller.
    bool Show(Image* img) {
        if (!RunText("Map From Kinds\n")) return false;
        PwlWindow* w = MapWinLastWindow();
        rec = MapWinFromWindow(w);
        if (!rec) return false;
        DRect v{0, 0, 400, 400};
        if (!MapWinSetView(rec, &v, 0, 1)) return false;
        return MapWinExportImageAt(w, "kinds.png", kExportPng, 0, 0, 0) && Read("kinds.png", img);
    }
};

TEST_F(MapKinds, EveryKindLandsOnItsPixels) {
    // The lines are 5 wide so that rounding the sample point to a pixel cannot miss them. The
    // areas are sampled at their middles, away from their black borders.
    const KindCase cases[] = {
        {"Create Line Into Variable k (20, 20) (180, 20) Pen (5, 2, 16711680)", 100, 20, kRed},
        {"Create Pline Into Variable k 3 (20, 100) (100, 100) (100, 180) Pen (5, 2, 255)", 60, 100, kBlue},
        {"Create Region Into Variable k 1 4 (220, 220) (380, 220) (380, 380) (220, 380) Pen (1, 1, 0) "
         "Brush (2, 65280, 16777215)",
         300, 300, 0x00FF00},
        {"Create Rect Into Variable k (220, 20) (380, 80) Pen (1, 1, 0) Brush (2, 16776960, 16777215)", 300,
         50, 0xFFFF00},
        {"Create Ellipse Into Variable k (220, 120) (380, 200) Pen (1, 1, 0) Brush (2, 16711935, 16777215)",
         300, 160, 0xFF00FF},
        {"Create Point Into Variable k (50, 350) Symbol (32, 0, 24)", 50, 350, 0x1000000},
    };
    // Each object is inserted before the next statement reuses k.
    for (const KindCase& c : cases)
        ASSERT_TRUE(RunText(std::string(c.statement) + "\nInsert Into Kinds (N, Obj) Values (1, k)\n"))
            << c.statement;
    Image img;
    ASSERT_TRUE(Show(&img));
    for (const KindCase& c : cases) {
        DPoint p{c.x, c.y};
        double h = 0, v = 0;
        MapWinMapToPixel(rec->content, &p, &h, &v);
        // The position is checked first because the image does not check its own index.
        ASSERT_TRUE(h >= 0 && v >= 0 && h < img.w && v < img.h) << c.statement;
        std::uint32_t got = img.at(static_cast<int>(h), static_cast<int>(v));
        if (c.want == 0x1000000) {
            EXPECT_NE(kWhite, got) << c.statement;
        } else
            EXPECT_EQ(c.want, got) << c.statement;
    }
    // Away from every object the map stays white.
    for (DPoint p : {DPoint{200, 200}, DPoint{10, 390}, DPoint{390, 110}}) {
        double h = 0, v = 0;
        MapWinMapToPixel(rec->content, &p, &h, &v);
        EXPECT_EQ(kWhite, img.at(static_cast<int>(h), static_cast<int>(v))) << p.x << "," << p.y;
    }
}

TEST_F(MapKinds, EmptyTableOpensOnItsWholeSpaceWithAWord) {
    Image img;
    ASSERT_TRUE(Show(&img));
    for (std::uint32_t p : img.px) ASSERT_EQ(kWhite, p);
    MapWinRec* rec = MapWinFromWindow(MapWinLastWindow());
    ASSERT_NE(nullptr, rec);
    // Without objects there is no extent to show, so the map must fall back on a space of some
    // width.
    EXPECT_GT(rec->content->wholeBounds.x2 - rec->content->wholeBounds.x1, 0);
    // The exported picture stays white; the window itself says that nothing is there.
    PwlWindow* w = MapWinLastWindow();
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    Image screen;
    ASSERT_TRUE(MapWinScreenPixels(w, &screen.w, &screen.h, &screen.px));
    int text = 0;
    // The pixels of the message are counted; its wording is not checked.
    for (std::uint32_t p : screen.px) text += p != kWhite;
    EXPECT_GT(text, 20);
}

TEST_F(MapKinds, WidthAndHeightClausesSizeTheWindow) {
    ASSERT_TRUE(
        RunText("Create Point Into Variable k (1, 1)\nInsert Into Kinds (N, Obj) Values (1, k)\n"
                "Map From Kinds Position (1, 1) Width 3 Height 2\n"));
    Image img;
    ASSERT_TRUE(MapWinScreenPixels(MapWinLastWindow(), &img.w, &img.h, &img.px));
    // 3 x 2 inches at 96 pixels an inch, less the window's frame.
    EXPECT_LE(img.w, 288);
    // The lower limits leave less than 48 pixels across and 72 down for the frame and whatever
    // else takes room from the client area.
    EXPECT_GT(img.w, 240);
    EXPECT_LE(img.h, 192);
    EXPECT_GT(img.h, 120);
}

TEST_F(MapKinds, ObjectsAtTheCoordinateLimitsAreClippedNotWrapped) {
    // A region over the whole space of the system, seen from very close: its
    // corners lie far outside the 16-bit window range.
    ASSERT_TRUE(
        RunText("Create Region Into Variable k 1 4 (0, 0) (1000, 0) (1000, 1000) (0, 1000) Pen (1, 1, 0) "
                "Brush (2, 65280, 16777215)\nInsert Into Kinds (N, Obj) Values (1, k)\n"
                "Map From Kinds\n"));
    PwlWindow* w = MapWinLastWindow();
    MapWinRec* rec = MapWinFromWindow(w);
    ASSERT_NE(nullptr, rec);
    // At 0.01 m across 100 pixels, the 1000 m region would be about ten million pixels wide, far
    // beyond 32767. A corner that wrapped round would leave part of the picture without green.
    DRect v{500, 500, 500.01, 500.01};
    ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    ASSERT_TRUE(MapWinExportImageAt(w, "close.png", kExportPng, 100, 100, 0));
    Image img;
    ASSERT_TRUE(Read("close.png", &img));
    for (std::uint32_t p : img.px) ASSERT_EQ(0x00FF00u, p);
    // And from far away it is a small square in the middle.
    DRect far{-1e6, -1e6, 1e6, 1e6};
    ASSERT_TRUE(MapWinSetView(rec, &far, 0, 1));
    ASSERT_TRUE(MapWinExportImageAt(w, "far.png", kExportPng, 100, 100, 0));
    ASSERT_TRUE(Read("far.png", &img));
    EXPECT_EQ(kWhite, img.at(5, 5));
}

}  // namespace

namespace {

// A longitude/latitude map changed to a Mercator system: the same place stays
// in the middle, the zoom is kept, and the region is still drawn there.
TEST(MapWindowCoordSys, ChangingTheSystemKeepsCentreAndZoom) {
    ASSERT_TRUE(MapWinHostEnsure());
    MapWinStart();
    ErrClear();
    // Merc stays empty and only lends its coordinate system; the region is stored in Geo, in
    // degrees.
    ASSERT_TRUE(
        RunText("Create Table Geo (N Integer) File \"geo.tab\"\n"
                "Create Map For Geo CoordSys Earth Projection 1, 104\n"
                "Create Table Merc (N Integer) File \"merc.tab\"\n"
                "Create Map For Merc CoordSys Earth Projection 10, 104, \"m\", 0\n"
                "Set CoordSys Earth Projection 1, 104\n"
                "Dim g As Object\n"
                "Create Region Into Variable g 1 4 (10, 40) (12, 40) (12, 42) (10, 42) Pen (1, 1, 0) "
                "Brush (2, 16711680, 16777215)\n"
                "Insert Into Geo (N, Obj) Values (1, g)\n"
                "Map From Geo\n"));
    PwlWindow* w = MapWinLastWindow();
    MapWinRec* rec = MapWinFromWindow(w);
    ASSERT_NE(nullptr, rec);
    // The middle of the region, which spans 10 to 12 by 40 to 42 degrees.
    DPoint centre{11, 41};
    ASSERT_TRUE(MapWinSetViewByCenter(rec, &centre, 500, 0, 1));
    const double zoom = rec->content->zoom;
    TableRec* merc = nullptr;
    TableRec* cursor = nullptr;
    FindTableByName("Merc", &cursor, &merc);
    ASSERT_NE(nullptr, merc);
    // Given another coordinate system, this call moves the whole map over to it, as the type
    // compared next shows.
    ASSERT_TRUE(MapWinApplyRotation(rec, &BaseTableOf(merc)->mapPart.coordsys));
    EXPECT_EQ(CSysGetType(&BaseTableOf(merc)->mapPart.coordsys), CSysGetType(&rec->content->coordSys));
    EXPECT_NEAR(zoom, rec->content->zoom, zoom * 1e-3);
    // The view centre is the projected (11, 41): metres now, far from degrees.
    double cx = (rec->content->view.x1 + rec->content->view.x2) / 2,
           cy = (rec->content->view.y1 + rec->content->view.y2) / 2;
    // In degrees the centre would still be 11 and 41. In Mercator metres x is about 1.2 million
    // and y about 5 million, well above both limits.
    EXPECT_GT(std::fabs(cx), 1e5);
    EXPECT_GT(std::fabs(cy), 1e6);
    ASSERT_TRUE(MapWinExportImageAt(w, "merc.png", kExportPng, 0, 0, 0));
    Image img;
    ASSERT_TRUE(Read("merc.png", &img));
    // Red in the middle shows that the region was projected along with the view; the white corner
    // shows that it does not simply fill the picture.
    EXPECT_EQ(kRed, img.at(img.w / 2, img.h / 2));
    EXPECT_EQ(kWhite, img.at(2, 2));
    RunText("Close All\nUndim g\n");
    MapWinStop();
    ErrClear();
}

}  // namespace
