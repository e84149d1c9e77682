// What a map's layers answer about themselves: themes over regions, the
// user locks of Set Table, label layers, image see-through tests on vector
// layers, a layer's text for a row, and points of the current system in the
// layer's integer coordinates.
#include <gtest/gtest.h>

#include <string>

#include "coordsys/coordsys.h"
#include "core/errors.h"
#include "geometry/rect.h"
#include "kestrel/runstate.h"
#include "mapwin/maphost.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"

namespace {

// A map of a table of regions over a table of points.
struct LayerPredicates : ::testing::Test {
    std::string regions, points;
    MapWinRec* rec = nullptr;
    LayerRec* top = nullptr;     // the regions
    LayerRec* bottom = nullptr;  // the points
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
        // The counter gives each test its own table names, .tab files and object variable, so
        // tests in one run do not collide.
        static int round = 0;
        const std::string n = std::to_string(++round);
        regions = "PrR" + n;
        points = "PrP" + n;
        // The leading space and the trailing newline let the same clause end both a "Set" and a
        // "Create Map For" statement.
        const std::string cs = " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
        // One script sets the current system, creates both tables in that same system and fills
        // them. The region is the square from 100 to 300 and the point at (150, 150) lies inside
        // it. Map From names the regions first, which makes them the upper layer.
        ASSERT_TRUE(RunText("Set" + cs + "Create Table " + regions + " (Name Char(10)) File \"" + regions +
                            ".tab\"\nCreate Map For " + regions + cs + "Create Table " + points +
                            " (Name Char(10)) File \"" + points + ".tab\"\nCreate Map For " + points + cs +
                            "Dim lpo" + n + " As Object\nCreate Region Into Variable lpo" + n +
                            " 1 4 (100, 100) (300, 100) (300, 300) "
                            "(100, 300)\nInsert Into " +
                            regions + " (Name, Obj) Values (\"north\", lpo" + n + ")\nInsert Into " + points +
                            " (Name, Obj) Values (\"a\", CreatePoint(150, 150))\nMap From " + regions + ", " +
                            points + "\n"))
            << OrvTestQueuedIds();
        rec = MapWinFromWindow(MapWinLastWindow());
        ASSERT_NE(nullptr, rec);
        // Layers are counted from the top, so index 0 is the first table named in Map From.
        top = LayerListNth(&rec->content->layers, 0);
        bottom = LayerListNth(&rec->content->layers, 1);
        ASSERT_NE(nullptr, top);
        ASSERT_NE(nullptr, bottom);
    }
    void TearDown() override {
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
};

TEST_F(LayerPredicates, ThemesShadeOnlyTablesWithRegions) {
    EXPECT_TRUE(LayerCanThemeObjects(top));
    EXPECT_FALSE(LayerCanThemeObjects(bottom));
    // A null layer answers no instead of being an error.
    EXPECT_FALSE(LayerCanThemeObjects(nullptr));
    EXPECT_TRUE(LayerIsBaseTableVector(top));
    EXPECT_TRUE(LayerIsPlainLabelLayer(top));
    EXPECT_FALSE(LayerHasLegend(top));
    EXPECT_FALSE(LayerIsNumberedOrGrid(top));
}

TEST_F(LayerPredicates, UserLocksOfSetTable) {
    EXPECT_TRUE(LayerIsEditable(top));
    EXPECT_TRUE(LayerControlRowShown(top));
    // Two separate locks are set at once: UserEdit Off accounts for the first answer below, and
    // UserDisplayMap Off for the second.
    ASSERT_TRUE(
        RunText("Commit Table " + regions + "\nSet Table " + regions + " UserEdit Off UserDisplayMap Off\n"))
        << OrvTestQueuedIds();
    EXPECT_FALSE(LayerIsEditable(top));
    EXPECT_FALSE(LayerControlRowShown(top));
    // The cosmetic layer stays editable and listed whatever the tables say.
    EXPECT_TRUE(LayerIsEditable(rec->content->cosmeticLayer));
    EXPECT_TRUE(LayerControlRowShown(rec->content->cosmeticLayer));
    // The locks belong to one table, so the layer of the points keeps its answer.
    EXPECT_TRUE(LayerIsEditable(bottom));
}

TEST_F(LayerPredicates, VectorLayersLetNothingShowThrough) {
    for (LayerRec* l : {top, bottom}) {
        EXPECT_FALSE(LayerImageIsTransparent(l));
        EXPECT_FALSE(LayerImageIsTranslucent(l));
        EXPECT_FALSE(LayerIsGridTable(l));
        EXPECT_FALSE(LayerTableIsContinuousGrid(l));
    }
    // The questions to the whole window have to agree with the layers just checked one by one:
    // with no see-through layer in the map, each of them is false.
    EXPECT_FALSE(MapWinHasTranslucentLayer(rec));
    EXPECT_FALSE(MapWinHasVisibleTranslucentLayer(rec));
    EXPECT_FALSE(MapWinHasVisibleSeeThroughLayer(rec));
    EXPECT_FALSE(MapWinUsesBitmapSymbols(rec));
}

TEST_F(LayerPredicates, TextOfARowIsTheLabelExpressionsValue) {
    char text[64];
    // The result is the length of the text, 5 for "north". The point is null because the row
    // number alone picks the record here.
    EXPECT_EQ(5, LayerEvalAtRowOrPoint(top, top->table, 1, nullptr, text, sizeof text));
    EXPECT_STREQ("north", text);
    // A row that is not there gives nothing, and so does a missing layer.
    EXPECT_EQ(0, LayerEvalAtRowOrPoint(top, top->table, 99, nullptr, text, sizeof text));
    // The buffer still held "north" from the first call, so the empty string shows that a failed
    // lookup clears it.
    EXPECT_STREQ("", text);
    EXPECT_EQ(0, LayerEvalAtRowOrPoint(nullptr, top->table, 1, nullptr, text, sizeof text));
}

TEST_F(LayerPredicates, PointsOfTheCurrentSystemInTheLayersCoordinates) {
    CoordSysRec cs{};
    LayerGetCoordSys(top, &cs);
    const DPoint p{250.5, 120.25};
    IntPoint want{}, got{};
    // The expected value comes from converting directly with the layer's own system. SetUp made
    // the current system and the table's system the same, so going through the current system must
    // give exactly the same integers.
    CSysCoordsToInt(&p, &want, &cs, 1);
    LayerCoordsFromCurrentSys(top, &p, &got);
    EXPECT_EQ(want.x, got.x);
    EXPECT_EQ(want.y, got.y);
}

}  // namespace
