// A map's overlay (animation) layer is drawn over the picture on the screen
// at the end of each redraw and after each repaint from the picture, and is
// never part of the picture itself.
#include "mapwin/drawoverlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "draw/text.h"
#include "frame/drawredraw.h"
#include "frame/hooks.h"
#include "frame/offscreen.h"
#include "frame/winids.h"
#include "kestrel/runstate.h"
#include "mapwin/labellists.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
#include "selection/selection.h"
#include "tests/support/colours.h"
#include "tests/support/runtext.h"

namespace {

// A green square (100,100)-(200,200) on the map and a red one
// (250,100)-(350,200) on its overlay layer.
struct OverlayTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        FrameLanguageHooksInstall();
        ErrClear();
        static int round = 0;
        std::string n = std::to_string(++round);
        std::string base = "OvBase" + n, anim = "OvAnim" + n;
        auto table = [](const std::string& name, int x, int colour) {
            std::string x1 = std::to_string(x), x2 = std::to_string(x + 100), o = "o" + name;
            return "Create Table " + name + " (N Integer) File \"" + name + ".tab\"\n" + "Create Map For " +
                   name + " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Dim " + o +
                   " As Object\n" + "Create Region Into Variable " + o + " 1 4 (" + x1 + ", 100) (" + x2 +
                   ", 100) (" + x2 + ", 200) (" + x1 + ", 200) Pen (1, 2, 0) Brush (2, " +
                   std::to_string(colour) + ", 16777215)\n" + "Insert Into " + name +
                   " (N, Obj) Values (1, " + o + ")\n";
        };
        ASSERT_TRUE(RunText("Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" +
                            table(base, 100, 65280) + table(anim, 250, 16711680) + "Map From " + base +
                            "\n"));
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        ASSERT_TRUE(
            RunText("Add Map Window " + std::to_string(MapWinIdOf(w)) + " Layer " + anim + " Animate\n"));
        ASSERT_NE(nullptr, rec->content->overlayLayer);
        DRect v{0, 0, 400, 400};
        ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    }
    void TearDown() override {
        SelectionClear(nullptr);
        RunText("Close All\n");
        FrameLanguageHooksRemove();
        MapWinStop();
        ErrClear();
    }
    std::uint32_t At(double x, double y) {
        DPoint d{x, y};
        double h = 0, v = 0;
        MapWinMapToPixel(rec->content, &d, &h, &v);
        int width = 0, height = 0;
        std::vector<std::uint32_t> px;
        EXPECT_TRUE(MapSysScreenPixels(w, &width, &height, &px));
        int ih = static_cast<int>(h), iv = static_cast<int>(v);
        if (ih < 0 || iv < 0 || ih >= width || iv >= height) return 0xFFFFFFFF;
        return px[static_cast<std::size_t>(iv) * width + ih] & 0xFFFFFF;
    }
};

TEST_F(OverlayTest, ShownOverThePictureAndKeptOutOfIt) {
    ASSERT_TRUE(WinOffscreenHasBuffer(w));
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    EXPECT_EQ(kGreen, At(150, 150));
    EXPECT_EQ(kRed, At(300, 150));  // drawn when the redraw ended
    // A repaint from the picture alone shows no overlay: it is not in there.
    const WinKindOps* saved = WinKindGetOps(kWinKindMap);
    ASSERT_NE(saved, nullptr);
    WinKindOps none = *saved;
    none.overlayRedraw = nullptr;
    WinKindRegister(kWinKindMap, &none);
    WinRedrawKind(w, kRedrawFromBuffer);
    WinKindRegister(kWinKindMap, saved);
    EXPECT_EQ(kGreen, At(150, 150));
    EXPECT_EQ(kWhite, At(300, 150));
    // The repaint puts it back on top.
    WinRedrawKind(w, kRedrawFromBuffer);
    EXPECT_EQ(kRed, At(300, 150));
    EXPECT_EQ(kGreen, At(150, 150));
    // So does a scroll of the picture, over its new place on the screen.
    WinScrollAndUpdate(w, nullptr, 0, 0);
    EXPECT_EQ(kRed, At(300, 150));
}

TEST_F(OverlayTest, DrawsOnlyWhatLiesInItsRectangle) {
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    const WinKindOps* saved = WinKindGetOps(kWinKindMap);
    ASSERT_NE(saved, nullptr);
    WinKindOps none = *saved;
    none.overlayRedraw = nullptr;
    WinKindRegister(kWinKindMap, &none);
    WinRedrawKind(w, kRedrawFromBuffer);
    WinKindRegister(kWinKindMap, saved);
    ASSERT_EQ(kWhite, At(300, 150));
    // A rectangle away from the red square draws nothing; the client area does.
    PwlRect away{0, 0, 10, 10};
    const MapRenderCtx own = MapRenderCtxOwnScreen(rec->content, MapWinViewport(rec), w, nullptr);
    EXPECT_TRUE(MapWinDrawOverlayLayer(&own, rec->content->overlayLayer, &away));
    EXPECT_EQ(kWhite, At(300, 150));
    MapWinDrawOverlay(MapWinFromWindow(w));
    EXPECT_EQ(kRed, At(300, 150));
    // Nothing for a missing layer or a window that is no map.
    EXPECT_FALSE(MapWinDrawOverlayLayer(&own, nullptr, &away));
}

TEST_F(OverlayTest, AnExportCarriesTheOverlay) {
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(MapWinRenderPixels(w, 200, 200, &px));
    // The red square of the overlay lies right of the green one, both filled.
    long greenX = 0, redX = 0, green = 0, red = 0;
    for (std::size_t i = 0; i < px.size(); ++i) {
        std::uint32_t c = px[i] & 0xFFFFFF;
        long x = static_cast<long>(i % 200);
        if (c == kGreen) green++, greenX += x;
        if (c == kRed) red++, redX += x;
    }
    ASSERT_GT(green, 100);
    ASSERT_GT(red, 100);
    EXPECT_NEAR(1.0, static_cast<double>(red) / green, 0.2);
    EXPECT_GT(redX / red, greenX / green);
}

}  // namespace
