// The render entry: one map drawn into a window and into an image gives the
// same pixels, and renders for other devices leave the window, its view and
// the process's drawing settings as they were.
#include "mapwin/maprender.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "draw/drawsurface.h"
#include "frame/winids.h"
#include "geometry/drawsvc.h"
#include "kestrel/runstate.h"
#include "mapwin/labellists.h"
#include "mapwin/labelstate.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/maplayer.h"
#include "mapwin/mapmeta.h"
#include "mapwin/mapmeta_int.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "tests/support/colours.h"

namespace {

// Only a result of exactly 1 from RunStatements counts as success; anything else reads as false,
// so a caller can assert on it.
bool RunText(const std::string& text) {
    return RunStatements(text.c_str(), 0, 0, nullptr) == 1;
}

// A pale green region with a dark green pen 3 pixels wide, a red road, and
// labelled points.
struct MapRenderTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    // The host must be up before the map module starts, and errors are cleared before any
    // statement runs. The window exists only after Map From, so w and rec are looked up after
    // that, and a failed assertion on the way ends the set-up there.
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        FrameLanguageHooksInstall();
        ErrClear();
        // The counter lives as long as the process, so each test gets names of its own: the first
        // uses RenderMap1 and renderObj1, the second RenderMap2 and renderObj2. Without it a later
        // test would create the same table file and Dim the same variable again.
        static int round = 0;
        const std::string n = std::to_string(++round);
        const std::string t = "RenderMap" + n, o = "renderObj" + n;
        std::string text =
            "Create Table " + t + " (Name Char(12)) File \"" + t + ".tab\"\n" + "Create Map For " + t +
            " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" +
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Dim " + o + " As Object\n" +
            "Create Region Into Variable " + o +
            " 1 5 (100, 100) (900, 100) (900, 900) (100, 900) (100, 100) Pen (3, 2, 32768) Brush (2, "
            "13434828, 16777215)\n" +
            "Insert Into " + t + " (Name, Obj) Values (\"Shire\", " + o + ")\n" +
            "Create Line Into Variable " + o + " (50, 80) (950, 950) Pen (3, 2, 16711680)\n" +
            "Insert Into " + t + " (Name, Obj) Values (\"Road\", " + o + ")\n";
        const char* names[] = {"Alder", "Birch", "Cedar"};
        // The points land at (250, 300), (500, 450) and (750, 600), all inside the region's 100 to
        // 900 square, so they lie over its brush.
        for (int i = 0; i < 3; ++i) {
            text += "Create Point Into Variable " + o + " (" + std::to_string(250 + 250 * i) + ", " +
                    std::to_string(300 + 150 * i) + ") Symbol (34, 255, 12)\n";
            text += "Insert Into " + t + " (Name, Obj) Values (\"" + names[i] + "\", " + o + ")\n";
        }
        ASSERT_TRUE(RunText(text + "Map From " + t + "\n"));
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        // This runs apart from the first batch because the statement needs the window's id, which
        // is known only once the map is open.
        ASSERT_TRUE(RunText("Set Map Window " + std::to_string(MapWinIdOf(w)) +
                            " Layer 1 Label With Name Auto On\n"));
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        // Draws at once, with labels now switched on, so that Screen has a finished picture to
        // read.
        ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    }
    void TearDown() override {
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
    std::vector<std::uint32_t> Screen(int* width, int* height) {
        std::vector<std::uint32_t> px;
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
        // that returns a value; after a failure the caller still gets whatever px holds.
        EXPECT_TRUE(MapWinScreenPixels(w, width, height, &px));
        return px;
    }
    std::vector<std::uint32_t> Image(const MapRenderView& view, int width, int height, int kind) {
        MapRenderTarget target{};
        EXPECT_TRUE(MapTargetImageBegin(&target, width, height));
        // The window's content with the labels the window keeps.
        const MapRenderSettings settings = MapRenderSettingsFor(kind, view);
        // The label state is lent by the window, so the render uses the labels kept there and this
        // helper does not free the result. A caller that starts with an empty result has to free
        // it.
        MapRenderResult result{static_cast<MapLabelState*>(rec->labelState), 0};
        MapRender(rec->content, settings, &target, &result);
        std::vector<std::uint32_t> px;
        EXPECT_TRUE(MapTargetImageEnd(&target, &px));
        return px;
    }
    static int Count(const std::vector<std::uint32_t>& px, std::uint32_t colour, int tolerance = 0) {
        int n = 0;
        // Each match adds 1 through the bool's conversion. With the default tolerance of 0
        // smoothed edges are hardly counted, which is why the checks for text pass 96.
        for (std::uint32_t p : px) n += ColourNear(p, colour, tolerance);
        return n;
    }
};

int Differ(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    // Pictures of different sizes give -1, so a comparison with 0 fails instead of reading past
    // the shorter one.
    if (a.size() != b.size()) return -1;
    int n = 0;
    // The top byte is masked off: 0xFF336699 and 0x00336699 count as the same colour.
    for (std::size_t i = 0; i < a.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return n;
}

TEST_F(MapRenderTest, AnImageTargetAndAWindowTargetGetTheSamePixels) {
    int width = 0, height = 0;
    MapRenderView own{};
    ASSERT_TRUE(MapRenderViewOfContent(rec->content, MapWinViewport(rec), &own));
    // The screen's drawing: the window's own redraw, then the same render into an image.
    const std::vector<std::uint32_t> screen = Screen(&width, &height);
    // The view's device rectangle has to end where the screen's pixels do, or the image would be
    // drawn at another scale or size than the window.
    ASSERT_EQ(width, own.device.x2);
    ASSERT_EQ(height, own.device.y2);
    const std::vector<std::uint32_t> image = Image(own, width, height, kMapOutputScreen);
    EXPECT_EQ(0, Differ(screen, image));
    // Two blank pictures would also be equal, so these counts prove that the brush, pen, road and
    // labels were really drawn. The colours are the statements' decimal numbers in hex: 13434828
    // is 0xCCFFCC, 32768 is 0x008000 and 16711680 is 0xFF0000.
    EXPECT_GT(Count(image, 0xCCFFCC), width * height / 4);  // the brush inside the thick pen
    EXPECT_GT(Count(image, 0x008000), 100);
    EXPECT_GT(Count(image, 0xFF0000), 50);
    EXPECT_GT(Count(image, 0x000000, 96), 30);  // the labels' text, its glyphs smoothed
    // An export's drawing into the window and into an image.
    const IntRect device{0, 0, width, height};
    MapRenderView fit{};
    ASSERT_TRUE(MapRenderViewFit(rec->content, &device, &fit));
    MapRenderTarget window = MapTargetOfWindow(w);
    const MapRenderSettings exportSettings = MapRenderSettingsFor(kMapOutputExport, fit);
    MapRenderResult result{static_cast<MapLabelState*>(rec->labelState), 0};
    // This draws over the window's own picture, so the screen pixels had to be taken before it.
    MapRender(rec->content, exportSettings, &window, &result);
    int ew = 0, eh = 0;
    const std::vector<std::uint32_t> exportedOnScreen = Screen(&ew, &eh);
    EXPECT_EQ(0, Differ(exportedOnScreen, Image(fit, width, height, kMapOutputExport)));
    // At the window's own size, an export must not differ from the ordinary redraw by a single
    // pixel.
    EXPECT_EQ(0, Differ(screen, exportedOnScreen));
}

TEST_F(MapRenderTest, ExportAndPrintLeaveTheWindowAndTheProcessAsTheyWere) {
    DRect v{0, 0, 1000, 800};
    ASSERT_TRUE(MapWinSetView(rec, &v, 1, 1));
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    int width = 0, height = 0;
    // Taken after the redraw, so it shows the view just set and can be compared with the window at
    // the end.
    const std::vector<std::uint32_t> before = Screen(&width, &height);
    // These are copies, not references: the content itself is compared with them after the
    // renders.
    const CoordSysRec sys = rec->content->coordSys;
    const DRect view = rec->content->view, saved = rec->content->savedView;
    const double zoom = rec->content->zoom, scale = rec->content->scale;
    std::vector<CoordTransform> transforms;
    // Kept in list order, so the later walk over the same list can pair each layer with its
    // transform by index.
    for (LayerRec* l = rec->content->layers.first; l; l = l->next) transforms.push_back(l->mapTransform);
    const std::int32_t resolution = PenDeviceResolution();

    // An image at 300 pixels per inch, a metafile, a print tile's system.
    ASSERT_TRUE(MapWinExportImageAt(w, "render300.png", kExportPng, 0, 0, 300));
    void* picture = MapWinRecordPicture(w, 320, 200, 300);
    ASSERT_NE(nullptr, picture);
    // The recorded picture belongs to the caller and is not looked at; only what recording it does
    // to the window matters here.
    MapMetaDestroy(picture);
    // The shift is made on a copy, so any change found in the window's own system comes from a
    // render and not from the test.
    CoordSysRec tile = rec->content->coordSys;
    CSysShiftViewOrigin(&tile, -40, -30);
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(MapWinRenderPixelsAt(w, 200, 100, 600, &tile, &px, kMapRenderPart));
    std::remove("render300.png");

    // Comparing bytes allows no tolerance: a value worked back from the output's scale with a
    // rounding error would fail.
    EXPECT_EQ(0, std::memcmp(&sys, &rec->content->coordSys, sizeof sys));
    EXPECT_EQ(0, std::memcmp(&view, &rec->content->view, sizeof view));
    EXPECT_EQ(0, std::memcmp(&saved, &rec->content->savedView, sizeof saved));
    EXPECT_EQ(zoom, rec->content->zoom);
    EXPECT_EQ(scale, rec->content->scale);
    std::size_t i = 0;
    for (LayerRec* l = rec->content->layers.first; l; l = l->next, ++i)
        EXPECT_EQ(0, std::memcmp(&transforms[i], &l->mapTransform, sizeof(CoordTransform))) << i;
    EXPECT_EQ(resolution, PenDeviceResolution());
    const DrawSurfaceInfo device = DrawSurfaceOf(w);
    // The window's surface and the process-wide pen setting must both be back at the resolution
    // noted before the renders.
    EXPECT_EQ(resolution, device.resolution);
    EXPECT_EQ(0, device.scaleFactor);
    EXPECT_EQ(0, device.output);
    EXPECT_EQ(0, rec->redrawing);
    // The window's picture was not drawn on.
    int aw = 0, ah = 0;
    EXPECT_EQ(0, Differ(before, Screen(&aw, &ah)));
}

// A content of its own (no window record holds it: its layers are its own)
// renders with its labels as the window's content does, and the render
// leaves it and the window's labels as they were.
TEST_F(MapRenderTest, AContentWithoutAWindowRendersAsTheWindowsContentDoes) {
    // The copy brings the window's pointers with it. The layer list, the special layers, the clip
    // and the legend are therefore reset before anything is inserted or drawn, or the two contents
    // would share them.
    MapContent own = *rec->content;
    own.layers = LayerList{};
    own.layerCount = 0;
    own.cosmeticLayer = own.editableLayer = own.imageLayer = own.overlayLayer = nullptr;
    own.clip = nullptr;
    own.cartLegend = nullptr;
    std::vector<std::pair<MemHandle, LayerRec*>> layers;
    for (int i = rec->content->layerCount - 1; i >= 0; --i) {
        const LayerRec* source = LayerListNth(&rec->content->layers, i);
        MemHandle h = nullptr;
        LayerRec* layer = nullptr;
        ASSERT_TRUE(LayerAllocEx(&h, &layer, 1, 0));
        layers.emplace_back(h, layer);
        LayerInit(layer, source->table);
        // LayerInit is given only the table, while labelling was switched on for the window's
        // layer. Without this copy the new layer would lack those settings and the pictures would
        // not match.
        ASSERT_TRUE(LabelStateCopy(layer->labelState, source->labelState, 0));
        LayerSetMap(layer, &own);
        LayerListInsert(&own.layers, layer, 1);
        // LayerListInsert sees only the list, so the content's count has to be kept in step by
        // hand.
        ++own.layerCount;
    }
    // Its bytes as they stand, padding included, to compare after the render.
    unsigned char before[sizeof own];
    std::memcpy(before, &own, sizeof own);
    // Only the address is kept, so the later check shows that the window still holds the same
    // label state, not that its contents are unchanged.
    const void* windowLabels = rec->labelState;

    const IntRect device{0, 0, 320, 240};
    MapRenderView windowsFit{}, ownFit{};
    ASSERT_TRUE(MapRenderViewFit(rec->content, &device, &windowsFit));
    ASSERT_TRUE(MapRenderViewFit(&own, &device, &ownFit));
    const std::vector<std::uint32_t> windows = Image(windowsFit, 320, 240, kMapOutputExport);
    MapRenderTarget target{};
    ASSERT_TRUE(MapTargetImageBegin(&target, 320, 240));
    const MapRenderSettings settings = MapRenderSettingsFor(kMapOutputExport, ownFit);
    // Left empty on purpose: with no label state handed in, the render has to place labels itself
    // and return them here.
    MapRenderResult result{};
    EXPECT_TRUE(MapRender(&own, settings, &target, &result));
    // The labels it placed are the caller's.
    EXPECT_NE(nullptr, result.labels);
    // The labels are already drawn into the target, so freeing them before the pixels are read
    // does not change the picture.
    MapRenderResultFree(&result);
    std::vector<std::uint32_t> mine;
    ASSERT_TRUE(MapTargetImageEnd(&target, &mine));

    // A fifth of 320 x 240 is 15360 pixels, a floor that a blank or nearly empty picture cannot
    // reach.
    EXPECT_GT(Count(mine, 0xCCFFCC), 320 * 240 / 5);
    EXPECT_GT(Count(mine, 0xFF0000), 20);
    EXPECT_GT(Count(mine, 0x000000, 96), 20);  // its labels
    EXPECT_EQ(0, Differ(windows, mine));
    // This covers the content's own bytes, its list head and layer count included, but not the
    // layer records they lead to.
    EXPECT_EQ(0, std::memcmp(before, &own, sizeof own));
    EXPECT_EQ(windowLabels, rec->labelState);
    // The layers go last, because own's list refers to them during the render.
    for (auto& [h, layer] : layers) LayerFree(&h, layer);
}

}  // namespace
