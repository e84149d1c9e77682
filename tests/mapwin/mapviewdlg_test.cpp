// The view dialog's state and the statements it builds, and the aspect of
// longitude/latitude maps following the view centre's latitude.
#include "mapwin/mapviewdlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "frame/winids.h"
#include "kestrel/runstate.h"
#include "mapwin/maphost.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "tests/support/runtext.h"

namespace {

// A window over one table holding one region, in a coordinate system that each test chooses. The
// dialogs are replaced by functions that fill in the state, so no window has to be answered by
// hand.
struct ViewDlgTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    // The coordinate system text is used twice, for the table's map and after "Set ", so that the
    // points are read in the same system in which they are stored. The points must be four pairs,
    // as the region is created with a fixed count of 4.
    void Open(const std::string& coordSys, const std::string& points) {
        static int round = 0;
        std::string n = "View" + std::to_string(++round);
        ASSERT_TRUE(RunText("Create Table " + n + " (N Integer) File \"" + n + ".tab\"\n" +
                            "Create Map For " + n + " " + coordSys + "\n" + "Set " + coordSys + "\n" +
                            "Dim o" + n + " As Object\n" + "Create Region Into Variable o" + n + " 1 4 " +
                            points + "\n" + "Insert Into " + n + " (N, Obj) Values (1, o" + n + ")\n" +
                            "Map From " + n + "\n"));
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
    }
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
    }
    void TearDown() override {
        // The dialog functions are set for the whole program, so they are cleared before another
        // test can reach them.
        MapViewSetDialog(nullptr);
        MapViewEntireSetDialog(nullptr);
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
};

// The View Entire dialog lists the layers, then a separator and every layer,
// which starts chosen; its OK zooms to the chosen layer.
TEST_F(ViewDlgTest, ViewEntireListsTheLayersAndZoomsToTheChosenOne) {
    Open("CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)",
         "(100, 100) (300, 100) (300, 300) (100, 300)");
    MapViewEntireState s{};
    // One layer gives three entries: the layer, the separator and the line for all layers, so the
    // chosen index starts at 2.
    MapViewEntireFill(rec, &s);
    ASSERT_EQ(3u, s.entries.size());
    EXPECT_EQ(1, s.layerCount);
    EXPECT_EQ("(-", s.entries[1]);
    EXPECT_EQ("All Layers", s.entries[2]);
    EXPECT_EQ(2, s.chosen);
    // The statement is built from the state and the id alone; 7 need not belong to a window.
    EXPECT_EQ("Set Map Window 7 Zoom Entire", MapViewEntireStatement(7, &s));
    s.chosen = 0;
    EXPECT_EQ("Set Map Window 7 Zoom Entire Layer 1", MapViewEntireStatement(7, &s));
    // Through the dialog: the first layer chosen, the view goes back round it.
    FrameLanguageHooksInstall();
    // A view of 0 to 50 holds no part of the square at 100 to 300, so only a real zoom can satisfy
    // the checks below.
    DRect small{0, 0, 50, 50};
    ASSERT_TRUE(MapWinSetView(rec, &small, 0, 1));
    MapViewEntireSetDialog([](MapViewEntireState* st) -> Flag16 {
        st->chosen = 0;
        st->result = 1;
        return 1;
    });
    EXPECT_TRUE(MapWinViewEntireDialog(rec));
    // The view may reach beyond the square to suit the window's shape, so the edges are checked as
    // limits and not as exact values.
    EXPECT_LE(rec->content->view.x1, 100);
    EXPECT_GE(rec->content->view.x2, 300);
    EXPECT_LE(rec->content->view.y1, 100);
    EXPECT_GE(rec->content->view.y2, 300);
    // Cancel runs nothing.
    ASSERT_TRUE(MapWinSetView(rec, &small, 0, 1));
    const DRect before = rec->content->view;
    // Returning 0 counts as Cancel, whatever the state holds.
    MapViewEntireSetDialog([](MapViewEntireState*) -> Flag16 { return 0; });
    EXPECT_FALSE(MapWinViewEntireDialog(rec));
    EXPECT_EQ(before.x1, rec->content->view.x1);
    EXPECT_EQ(before.x2, rec->content->view.x2);
    FrameLanguageHooksRemove();
}

TEST_F(ViewDlgTest, ZoomAndScaleKeepInStepAndBuildOneStatement) {
    Open("CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)",
         "(100, 100) (300, 100) (300, 300) (100, 300)");
    DRect v{0, 0, 400, 400};
    ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    rec->content->distanceUnits.unit = kUnitMetre;
    rec->content->xyUnits.unit = kUnitMetre;
    // The units were written straight into the record, so the values that depend on them must be
    // worked out again before the dialog state is filled.
    ASSERT_TRUE(MapWinRebuildTransforms(rec));
    MapViewDlgState s{};
    MapViewDlgFill(rec, &s);
    // The width on paper is a divisor in the scale checks that follow.
    ASSERT_GT(s.clientWidthPaper, 0);
    EXPECT_NEAR(rec->content->zoom, s.zoom, 1e-9);
    // Scale is the zoom divided by the client's width on paper, so a change to one of them fixes
    // the other.
    EXPECT_NEAR(s.zoom / s.clientWidthPaper, s.scale, 1e-9);
    std::string cs, map;
    MapViewDlgStatements(rec, &s, &cs, &map);
    EXPECT_TRUE(cs.empty());
    EXPECT_TRUE(map.empty());  // nothing changed: nothing runs
    ViewDlgZoomChanged(&s, 250);
    EXPECT_NEAR(250 / s.clientWidthPaper, s.scale, 1e-9);
    MapViewDlgStatements(rec, &s, &cs, &map);
    EXPECT_TRUE(cs.empty());
    // The zoom was edited last, so the statement has a Zoom clause and leaves the scale out.
    EXPECT_EQ("Set Map Zoom 250 Units \"m\"", map);
    // Now the scale leads: the zoom is worked out from it, and the statement carries Scale in
    // place of Zoom.
    ViewDlgScaleChanged(&s, 1000);
    EXPECT_NEAR(1000 * s.clientWidthPaper, s.zoom, 1e-9);
    s.centre = DPoint{250, 300.5};
    MapViewDlgStatements(rec, &s, &cs, &map);
    // A new centre needs Set CoordSys to be run first, so that the numbers in Center are read in
    // the map's own system.
    EXPECT_EQ(0u, cs.find("Set CoordSys NonEarth"));
    EXPECT_NE(std::string::npos, map.find("Center (250, 300.5)"));
    EXPECT_NE(std::string::npos, map.find("Scale 1 Units \"in\" For 1000 Units \"m\""));
    EXPECT_EQ(std::string::npos, map.find("Zoom"));
    // Cancelled or without a dialog, nothing runs.
    EXPECT_FALSE(MapWinViewDialog(rec));
    // The function returns 1 here but leaves the result at 0, and that is a cancel too.
    MapViewSetDialog([](MapViewDlgState* st) -> Flag16 {
        st->result = 0;
        return 1;
    });
    EXPECT_FALSE(MapWinViewDialog(rec));
    MapViewSetDialog([](MapViewDlgState* st) -> Flag16 {
        st->result = 1;
        return 1;
    });
    EXPECT_TRUE(MapWinViewDialog(rec));  // OK without a change
}

TEST_F(ViewDlgTest, LongitudeLatitudeMapKeepsScaleTrueAtTheViewCentre) {
    Open("CoordSys Earth Projection 1, 0", "(10, 55) (12, 55) (12, 65) (10, 65)");
    IntRect c{};
    MapWinClientRect(w, &c);
    ASSERT_GT(c.x2 - c.x1, 0);
    const double pixelsRatio = static_cast<double>(c.x2 - c.x1) / (c.y2 - c.y1);
    // The equator, a northern and a southern latitude. At 60 the cosine is 0.5, so a pixel must
    // span twice as many degrees of longitude as of latitude; at -45 the factor is about 1.41.
    struct Case {
        double latitude;
    } cases[] = {{0}, {60}, {-45}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.latitude);
        DPoint centre{11, k.latitude};
        ASSERT_TRUE(MapWinSetViewByCenter(rec, &centre, 500, 0, 1));
        // The view centre's latitude is written into the first projection parameter, which is what
        // makes the aspect follow the view.
        EXPECT_DOUBLE_EQ(k.latitude, rec->content->coordSys.params.params[0]);
        // Degrees of longitude per pixel are those of latitude over cos(latitude).
        double degW = rec->content->view.x2 - rec->content->view.x1,
               degH = rec->content->view.y2 - rec->content->view.y1;
        double expected = pixelsRatio / std::cos(k.latitude * 3.14159265358979323846 / 180);
        EXPECT_NEAR(expected, degW / degH, expected * 0.02);
    }
}

}  // namespace
