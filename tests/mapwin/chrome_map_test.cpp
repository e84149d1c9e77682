// The frame's chrome around a real map window: the status bar under the
// document area, the wheel zooming the map and the middle button panning it,
// all through the layer's event queue, and a picture of the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/errors.h"
#include "frame/wheelpan.h"
#include "kestrel/runstate.h"
#include "mapwin/mapevents.h"
#include "mapwin/mapexport.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "tests/mapwin/chrome_map_testwin.h"
#include "tests/support/testsupport.h"

namespace {

double CentreX(const MapWinRec* r) {
    return (r->content->view.x1 + r->content->view.x2) / 2;
}
double CentreY(const MapWinRec* r) {
    return (r->content->view.y1 + r->content->view.y2) / 2;
}

// The whole frame goes again when the test ends, passed or not, so the map
// tests after it build their own host.
struct MapChrome : ::testing::Test {
    void TearDown() override {
        PanReset();
        RunStatements("Close All\n", 0, 0, nullptr);
        MapUiStop();
        MapWinStop();
        ErrClear();
        ChromeFrameEnd();
    }
};

TEST_F(MapChrome, StatusBarWheelZoomAndMiddleButtonPan) {
    // The map window's hooks are in place before the frame checks its wiring.
    MapWinStart();
    MapUiStart();
    ASSERT_TRUE(ChromeFrameBegin());
    ErrClear();
    const std::string text =
        "Create Table ChromeRgn (Name Char(10)) File \"ChromeRgn.tab\"\n"
        "Create Map For ChromeRgn CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
        "Dim chromeObj As Object\n"
        "Create Region Into Variable chromeObj 1 4 (100, 100) (300, 100) (300, 300) (100, 300) "
        "Pen (1, 2, 0) Brush (2, 16711680, 16777215)\n"
        "Insert Into ChromeRgn (Name, Obj) Values (\"r\", chromeObj)\n"
        "Map From ChromeRgn\n";
    ASSERT_EQ(RunStatements(text.c_str(), 0, 0, nullptr), 1) << OrvTestQueuedIds();
    PwlWindow* w = MapWinLastWindow();
    ASSERT_TRUE(w);
    MapWinRec* rec = MapWinFromWindow(w);
    ASSERT_TRUE(rec);
    DRect v{0, 0, 400, 400};
    ASSERT_TRUE(MapWinSetView(rec, &v, 0, 0));
    ChromePump();

    // The status bar lies along the bottom of the frame, the documents above it.
    EXPECT_TRUE(ChromeStatusBarAtTheBottom());

    // One notch forward zooms in to half the width, one back out to twice it.
    const double width = rec->content->zoom;
    ASSERT_GT(width, 0);
    ChromeWheel(w, 120, 20, 20);
    EXPECT_NEAR(rec->content->zoom, width / 2, width * 1e-9);
    ChromeWheel(w, -120, 20, 20);
    EXPECT_NEAR(rec->content->zoom, width, width * 1e-9);
    // A touchpad's small steps count once they make a notch.
    for (int i = 0; i < 3; ++i) ChromeWheel(w, 40, 20, 20);
    EXPECT_NEAR(rec->content->zoom, width / 2, width * 1e-9);
    ChromeWheel(w, -120, 20, 20);
    ASSERT_NEAR(rec->content->zoom, width, width * 1e-9);

    // A middle click starts a pan that runs until the next click: each step
    // moves the map by a tenth of the view width far from the marker and a
    // hundredth near it.
    ChromeMiddle(w, 1, 50, 50);
    ChromeMiddle(w, 0, 50, 50);
    ChromePump();
    ASSERT_TRUE(PanGetState()->sticky);
    const double x0 = CentreX(rec), y0 = CentreY(rec);
    AutoScrollStepAt(50 + 80, 50);  // the timer's step with the pointer far right
    EXPECT_NEAR(CentreX(rec) - x0, width * 0.1, width * 1e-6);
    EXPECT_NEAR(CentreY(rec), y0, width * 1e-6);
    AutoScrollStepAt(50, 50 - 20);  // near, above
    EXPECT_NEAR(CentreY(rec) - y0, width * 0.01, width * 1e-6);
    EXPECT_NEAR(rec->content->zoom, width, width * 1e-9);
    ChromeMiddle(w, 1, 50, 50);
    ChromeMiddle(w, 0, 50, 50);
    ChromePump();
    EXPECT_FALSE(PanGetState()->sticky);
    const double x1 = CentreX(rec);
    AutoScrollStepAt(50 + 80, 50);
    EXPECT_DOUBLE_EQ(CentreX(rec), x1);
    // Held and dragged, the pan ends with the button.
    ChromeMiddle(w, 1, 60, 60);
    ChromeMove(w, 60, 90);
    ChromePump();
    EXPECT_TRUE(PanGetState()->dragged);
    const double y1 = CentreY(rec);
    AutoScrollStepAt(60, 90);  // 30 pixels below the marker: a slow step down
    EXPECT_NEAR(std::fabs(CentreY(rec) - y1), width * 0.01, width * 1e-6);
    ChromeMiddle(w, 0, 60, 90);
    ChromePump();
    EXPECT_FALSE(PanGetState()->buttonDown);
    EXPECT_FALSE(PanGetState()->window);

    // ORV_SHOT_DIR keeps the picture for a look (a run under xvfb-run, say).
    // The held pan went on stepping with its timer for as long as the run
    // took, so the square is brought back into view first.
    ASSERT_TRUE(MapWinSetView(rec, &v, 0, 0));
    ChromeStatusText(2, "Ready");
    ASSERT_TRUE(MapWinRedrawNow(MapWinFromWindow(w)));
    ChromePump();
    {
        int sw = 0, sh = 0;
        std::vector<std::uint32_t> px;
        ASSERT_TRUE(MapWinScreenPixels(w, &sw, &sh, &px));
        int drawn = 0;
        for (std::uint32_t p : px) drawn += (p & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_GT(drawn, 1000);  // the red square shows
    }
    const char* keep = std::getenv("ORV_SHOT_DIR");
    std::string png = (keep ? std::string(keep) : OrvTestTempDir()) + "/frame_map.png";
    EXPECT_GT(ChromeGrabFrame(png.c_str()), 2);
    std::FILE* f = std::fopen(png.c_str(), "rb");
    EXPECT_TRUE(f);
    if (f) std::fclose(f);
    std::printf("frame picture: %s\n", png.c_str());
}

}  // namespace
