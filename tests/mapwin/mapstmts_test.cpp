// Set Map, Set Map Layer, Set Map3D, Add Map and Remove Map run as statement
// text against a map window over four small planar tables: what each clause
// changes in the window record, the redraw bookkeeping, and that a rejected
// statement leaves the window exactly as it was.
#include "mapwin/mapstmts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "core/apprec.h"
#include "core/errors.h"
#include "frame/winids.h"
#include "frame/winwrap.h"
#include "kestrel/lexer.h"
#include "kestrel/runstate.h"
#include "mapwin/labelstate.h"
#include "mapwin/mapclip.h"
#include "mapwin/maphost.h"
#include "mapwin/maphotlink.h"
#include "mapwin/maprec.h"
#include "mapwin/mapstmts_int.h"
#include "mapwin/mapsys.h"
#include "mapwin/movenodes.h"
#include "raster/rasterrec.h"
#include "tables/opentables.h"
#include "tables/tablerec.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"

namespace {

// The first message a failed statement queued (the queue is emptied).
int FirstError() {
    // The ids come as one comma-separated text, so "600,301" gives 600; with a single id find
    // returns npos and substr takes the whole text. An empty queue gives 0, which is why a check
    // against 0 is enough to show that some message was queued.
    std::string ids = OrvTestQueuedIds();
    return ids.empty() ? 0 : std::stoi(ids.substr(0, ids.find(',')));
}

// The window's Move Nodes value.
std::int16_t MoveNodesOf(PwlWindow* window) {
    // Starting from -1 makes a getter that writes nothing show up, since the tests expect 0 or 1.
    std::int16_t v = -1;
    MapWinGetMoveNodes(MapContentOfWindow(window), &v);
    return v;
}

// Each test gets its own map window over four new tables and drives it with statement text through
// RunText, then reads the result straight from the window record. w and rec belong to the window
// and must not be used once it has closed.
struct MapStmtsTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    std::string n;  // suffix of this test's table and variable names
    // The mode found at SetUp, put back by TearDown so that the change does not leak into other
    // tests.
    int displayMode = 1;

    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        // The hooks go in after MapWinStart and come out before MapWinStop; the statements below
        // are run only once both are in place.
        FrameLanguageHooksInstall();
        displayMode = ErrGetDisplayMode();
        ErrSetDisplayMode(2);
        ErrClear();
        // The counter lives as long as the test program, so no two tests share a table, file or
        // variable name. TearDown closes the tables but does not Undim smo, so a fixed name would
        // be declared again by the next test.
        static int round = 0;
        n = std::to_string(++round);
        std::string text =
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\nDim smo" + n + " As Object\n";
        // T1 on top ... T4 at the bottom; each holds one square of its own.
        for (int i = 1; i <= 4; ++i) {
            std::string t = Table(i);
            // Layer 1's square spans x 100 to 150, layer 4's 400 to 450, and all four span y 100
            // to 150. The gaps of 50 let a view or a zoom pick out one layer by its centre.
            int x = 100 * i;
            text += "Create Table " + t + " (N Integer) File \"" + t + ".tab\"\n";
            text += "Create Map For " + t + " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
            // The text after the variable is one polygon of four points, followed by the corner
            // pairs.
            text += "Create Region Into Variable smo" + n + " 1 4 (" + std::to_string(x) + ", 100) (" +
                    std::to_string(x + 50) + ", 100) (" + std::to_string(x + 50) + ", 150) (" +
                    std::to_string(x) + ", 150) Brush (2, 255, 16777215)\n";
            // Insert stores the object in the row before the next round reuses the same variable
            // for another square.
            text += "Insert Into " + t + " (N, Obj) Values (" + std::to_string(i) + ", smo" + n + ")\n";
            text += "Commit Table " + t + "\n";
        }
        // Map From takes the tables top first, so Layer(i) starts out showing Table(i).
        text += "Map From " + Table(1) + ", " + Table(2) + ", " + Table(3) + ", " + Table(4) + "\n";
        ASSERT_TRUE(RunText(text)) << OrvTestQueuedIds();
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        ASSERT_EQ(4, rec->content->layerCount);
    }
    // GoogleTest runs TearDown even when an ASSERT in SetUp has failed, so nothing here relies on
    // w or rec having been set.
    void TearDown() override {
        // The old-syntax test switches to version 150 and does not switch back itself, so the
        // version is reset here before any more text is run.
        SetSyntaxVersion(kSyntaxUnrestricted);
        RunText("Close All\n");
        FrameLanguageHooksRemove();
        MapWinStop();
        ErrClear();
        ErrSetDisplayMode(displayMode);
    }
    // The third test's second table is "S3_2". Order() cuts the alias at the underscore, so the
    // two must change together.
    std::string Table(int i) const { return "S" + n + "_" + std::to_string(i); }
    // Layers count from 1 in statements and from 0 in LayerListNth. The list is searched again at
    // each call, so after a reorder Layer(1) is whichever layer is on top now.
    LayerRec* Layer(int i) const { return LayerListNth(&rec->content->layers, i - 1); }
    // The aliases of the layers, top first.
    std::string Order() const {
        std::string s;
        for (LayerRec* l = rec->content->layers.first; l; l = l->next) {
            std::string a = l->table->alias;
            // "S3_1" adds "1". For an alias without an underscore, npos + 1 wraps to 0 and the
            // whole alias is added.
            s += (s.empty() ? "" : ",") + a.substr(a.find('_') + 1);
        }
        return s;
    }
    // Taken from the stored view rectangle in the map's own coordinates, so it shows what a
    // statement did to the view and not what was asked for.
    DPoint Centre() const {
        return {(rec->content->view.x1 + rec->content->view.x2) / 2,
                (rec->content->view.y1 + rec->content->view.y2) / 2};
    }
};

TEST_F(MapStmtsTest, CentreAndZoomMoveTheView) {
    // The map's system is in metres, so a zoom of 200 m must give a view exactly 200 wide.
    ASSERT_TRUE(RunText("Set Map Center (300, 400) Zoom 200 Units \"m\"\n")) << OrvTestQueuedIds();
    EXPECT_NEAR(300, Centre().x, 1e-6);
    EXPECT_NEAR(400, Centre().y, 1e-6);
    EXPECT_NEAR(200, rec->content->view.x2 - rec->content->view.x1, 1e-6);
    // Both pans start from (300, 400): 50 east gives x 350, and 20 south gives y 380 because y
    // grows upwards.
    ASSERT_TRUE(RunText("Set Map Pan 50 Units \"m\" East\nSet Map Pan 20 Units \"m\" South\n"));
    EXPECT_NEAR(350, Centre().x, 1e-6);
    EXPECT_NEAR(380, Centre().y, 1e-6);
    // Layer 1's square has its middle at (125, 125). An even margin does not move the middle, so
    // the checks hold whatever the size of the margin.
    ASSERT_TRUE(RunText("Set Map Window " + std::to_string(MapWinIdOf(w)) + " Zoom Entire Layer 1\n"));
    // The first layer's square (100..150) with its margin.
    EXPECT_NEAR(125, Centre().x, 1e-6);
    EXPECT_NEAR(125, Centre().y, 1e-6);
    // Redrawing was never suspended here, so no change may be left waiting.
    EXPECT_EQ(0, rec->pendingRedraw);
}

TEST_F(MapStmtsTest, UnitsPreserveAndDisplay) {
    ASSERT_TRUE(
        RunText("Set Map Zoom 2 Units \"km\" Distance Units \"km\" Area Units \"sq km\" XY Units \"km\" "
                "Preserve Scale Display Position Display Grid\n"))
        << OrvTestQueuedIds();
    // The view stays in the map's metres, so 2 km is 2000 wide, while the zoom field is held in
    // the distance unit and reads 2.
    EXPECT_NEAR(2000, rec->content->view.x2 - rec->content->view.x1, 1e-6);
    EXPECT_EQ(1, rec->content->distanceUnits.unit);
    EXPECT_NEAR(2, rec->content->zoom, 1e-9);  // the zoom follows the distance units
    EXPECT_EQ(1, rec->content->xyUnits.unit);
    // Preserve Scale is recorded by clearing the flag that keeps the zoom.
    EXPECT_EQ(0, rec->resizeKeepsZoom);
    // The two Display clauses land in different fields: Position sets the status mode and Grid the
    // way coordinates are shown. Display Decimal below changes only the second of them back to 1.
    EXPECT_EQ(2, rec->statusMode);
    EXPECT_EQ(2, rec->content->xyUnits.display);
    ASSERT_TRUE(RunText("Set Map Display Decimal Off Container Zoom 1\n"));
    EXPECT_EQ(1, rec->content->xyUnits.display);
    EXPECT_EQ(0, rec->containerZoom);  // 1 is kept as 0
}

TEST_F(MapStmtsTest, RedrawOffDefersEveryRedrawUntilOn) {
    int width = 0, height = 0;
    std::vector<std::uint32_t> before, during, after;
    // Each change asks for a paint; the events waiting are handled before the pixels are read.
    ASSERT_TRUE(RunText("Set Map Center (100, 100) Zoom 400 Units \"m\"\n"));
    MapSysProcessPending();
    EXPECT_EQ(0, rec->redrawOwed);
    ASSERT_TRUE(MapSysScreenPixels(w, &width, &height, &before));
    // With the zoom at 400, a centre of 6000 shows x from 5800 to 6200 and no square at all.
    // Drawing either change would therefore alter the pixels.
    ASSERT_TRUE(RunText("Set Map Redraw Off\nSet Map Center (5000, 5000)\nSet Map Center (6000, 6000)\n"));
    EXPECT_NEAR(6000, Centre().x, 1e-6);
    EXPECT_EQ(1, rec->redrawSuspended);
    // Two changes still give 1: the field records that a redraw is due, not how many were asked
    // for.
    EXPECT_EQ(1, rec->pendingRedraw);
    // Waiting events are handled before the pixels are read, so a paint queued by mistake would be
    // caught here.
    MapSysProcessPending();
    ASSERT_TRUE(MapSysScreenPixels(w, &width, &height, &during));
    EXPECT_EQ(before, during);  // nothing was drawn
    // Turning redrawing on moves the debt from pendingRedraw to redrawOwed. The statement itself
    // does not draw; the paint handled next does, and clears the flag.
    ASSERT_TRUE(RunText("Set Map Redraw On\n"));
    EXPECT_EQ(0, rec->redrawSuspended);
    EXPECT_EQ(0, rec->pendingRedraw);
    EXPECT_EQ(1, rec->redrawOwed);  // owed to the next paint
    MapSysProcessPending();
    EXPECT_EQ(0, rec->redrawOwed);
    ASSERT_TRUE(MapSysScreenPixels(w, &width, &height, &after));
    EXPECT_NE(before, after);  // drawn once, far from the squares
}

TEST_F(MapStmtsTest, OrderPutsNamedLayersFirst) {
    // The named layers go to the top in the order given, and the unnamed 2 and 4 follow in the
    // order they had.
    ASSERT_TRUE(RunText("Set Map Order 3, 1\n")) << OrvTestQueuedIds();
    EXPECT_EQ("3,1,2,4", Order());
    // A layer can also be named by its table's alias in quotes. Layer 4 goes first and the rest
    // keep the order the last statement left, 3, 1, 2.
    ASSERT_TRUE(RunText("Set Map Order \"" + Table(4) + "\"\n")) << OrvTestQueuedIds();
    EXPECT_EQ("4,3,1,2", Order());
    // Relinking the list must neither drop a layer nor count one twice.
    EXPECT_EQ(4, rec->content->layerCount);
}

TEST_F(MapStmtsTest, EditableMovesFromLayerToLayer) {
    ASSERT_TRUE(RunText("Set Map Layer 1 Editable On\n")) << OrvTestQueuedIds();
    EXPECT_TRUE(Layer(1)->flags & kLayerEditable);
    // The editable layer is recorded twice, as a flag on the layer and as a pointer in the
    // content, and the two must agree after each change.
    EXPECT_EQ(Layer(1), rec->content->editableLayer);
    // The flag is cleared by hand so that the check below proves that the Editable clause itself
    // sets it.
    Layer(2)->flags &= ~kLayerSelectable;
    ASSERT_TRUE(RunText("Set Map Layer 2 Editable On\n")) << OrvTestQueuedIds();
    EXPECT_FALSE(Layer(1)->flags & kLayerEditable);
    EXPECT_TRUE(Layer(2)->flags & kLayerEditable);
    EXPECT_TRUE(Layer(2)->flags & kLayerSelectable);  // editable makes it selectable
    EXPECT_EQ(Layer(2), rec->content->editableLayer);
}

TEST_F(MapStmtsTest, LayerDisplayZoomAndFlags) {
    // The zoom range is given with the larger number first on purpose; it must be stored as
    // minimum 10 and maximum 500.
    ASSERT_TRUE(
        RunText("Set Map Layer 2 Display Global Brush (2, 65280, 16777215) Zoom (500, 10) Units \"m\" "
                "Arrows On Centroids On Selectable Off\n"))
        << OrvTestQueuedIds();
    LayerRec* l = Layer(2);
    EXPECT_EQ(kLayerDisplayGlobal, l->displayMode);
    EXPECT_EQ(65280u, l->globalBrush.foreColour);
    EXPECT_EQ(10, l->zoomMin);
    EXPECT_EQ(500, l->zoomMax);
    // No clause names this flag: giving a zoom range turns zoom layering on by itself.
    EXPECT_TRUE(l->flags & kLayerZoomLayering);
    EXPECT_TRUE(l->flags & kLayerArrows);
    EXPECT_TRUE(l->flags & kLayerCentroids);
    EXPECT_FALSE(l->flags & kLayerSelectable);
    // The label state and the list links are the layer's own still.
    EXPECT_NE(nullptr, l->labelState);
    // Changing the layer's settings must leave it in its place in the list, between its
    // neighbours.
    EXPECT_EQ(Layer(3), l->next);
}

TEST_F(MapStmtsTest, LabelMaxAndOffset) {
    // Position and line kind are stored as small codes: Above Right reads back as 3 and Line Arrow
    // as 2.
    ASSERT_TRUE(RunText("Set Map Layer 1 Label Max 10 Offset 7 Position Above Right Line Arrow\n"))
        << OrvTestQueuedIds();
    LabelState* s = Layer(1)->labelState;
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(10, LabelStateGetMax(s));
    EXPECT_EQ(7, LabelStateGetOffset(s));
    EXPECT_EQ(3, LabelStateGetPosition(s));
    EXPECT_EQ(2, LabelStateGetLineKind(s));
    // Max without a number lifts the limit, which is kept as the largest 32-bit signed integer.
    ASSERT_TRUE(RunText("Set Map Layer 1 Label Max\n"));
    EXPECT_EQ(2147483647, LabelStateGetMax(s));
    // An offset of 250 is out of range, and the refused clause must leave the 7 set earlier.
    EXPECT_FALSE(RunText("Set Map Layer 1 Label Offset 250\n"));
    EXPECT_EQ(1318, FirstError());
    EXPECT_EQ(7, LabelStateGetOffset(s));
}

TEST_F(MapStmtsTest, LabelExpressionIsBoundToTheLayersTable) {
    // The expression text comes back without the spaces it was typed with. Overlap On is stored
    // the other way round, as the no-overlap setting being false.
    ASSERT_TRUE(RunText("Set Map Layer 2 Label With N + 1 Auto On Overlap On\n")) << OrvTestQueuedIds();
    char text[64];
    ASSERT_TRUE(LayerGetLabelExprText(Layer(2), text, sizeof text));
    EXPECT_STREQ("N+1", text);
    EXPECT_TRUE(LabelStateGetAuto(Layer(2)->labelState));
    EXPECT_FALSE(LabelStateGetNoOverlap(Layer(2)->labelState));
    // Display Off is valid and stands before the column that does not exist. The display mode must
    // still be graphic afterwards, which shows that no clause takes effect until the whole
    // statement has been accepted.
    EXPECT_FALSE(RunText("Set Map Layer 2 Display Off Label With NoColumn\n"));
    EXPECT_NE(0, FirstError());
    EXPECT_EQ(kLayerDisplayGraphic, Layer(2)->displayMode);
    ASSERT_TRUE(LayerGetLabelExprText(Layer(2), text, sizeof text));
    EXPECT_STREQ("N+1", text);
}

TEST_F(MapStmtsTest, CoordSysKeepsTheViewAndReadsTheCentreInIt) {
    ASSERT_TRUE(RunText("Set Map Center (300, 300) Zoom 100 Units \"m\"\n"));
    // CoordSys comes first, so Center in the same statement is read in the new kilometre system:
    // (0.31, 0.32) is 310 m by 320 m. The zoom of 100 m becomes a view 0.1 wide.
    ASSERT_TRUE(RunText("Set Map CoordSys NonEarth Units \"km\" Bounds (0, 0) (5, 5) Center (0.31, 0.32)\n"))
        << OrvTestQueuedIds();
    EXPECT_EQ(kUnitKilometre, CSysGetUnits(&rec->content->coordSys));
    EXPECT_NEAR(0.31, Centre().x, 1e-9);
    EXPECT_NEAR(0.32, Centre().y, 1e-9);
    EXPECT_NEAR(0.1, rec->content->view.x2 - rec->content->view.x1, 1e-9);  // the zoom stays 100 m
}

// Default Zoom stores the window's view as the table's map bounds, in its
// map file, so that the table opened again keeps it.
TEST_F(MapStmtsTest, DefaultZoomStoresTheViewWithTheTable) {
    ASSERT_TRUE(
        RunText("Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                "Set Map Center (300, 200) Zoom 200 Units \"m\"\n"))
        << OrvTestQueuedIds();
    // The bounds are copied by value, because the statement below changes the table's own record.
    IntRect before = Layer(1)->baseTable->mapPart.bounds;
    ASSERT_TRUE(RunText("Set Map Layer 1 Default Zoom\n")) << OrvTestQueuedIds();
    IntRect set = Layer(1)->baseTable->mapPart.bounds;
    // One moved edge is enough to show a change; the two checks after it make sure that the new
    // rectangle is neither empty nor reversed.
    EXPECT_FALSE(before.x1 == set.x1 && before.x2 == set.x2) << "the bounds changed";
    EXPECT_LT(set.x1, set.x2);
    EXPECT_LT(set.y1, set.y2);
    std::string t = Table(1);
    // Closing and opening the table again makes the bounds come from the map file and not from
    // memory.
    ASSERT_TRUE(RunText("Close Table " + t + "\nOpen Table \"" + t + ".tab\"\n")) << OrvTestQueuedIds();
    // The table has to be found again by name, since the record used before belonged to the closed
    // table, whose layer has left the map.
    TableRec* again = FindTableByName(t.c_str());
    ASSERT_NE(nullptr, again);
    ASSERT_NE(nullptr, again->bases[0]);
    IntRect stored = again->bases[0]->mapPart.bounds;
    EXPECT_TRUE(stored.x1 == set.x1 && stored.y1 == set.y1 && stored.x2 == set.x2 && stored.y2 == set.y2)
        << stored.x1 << "," << stored.y1 << " " << stored.x2 << "," << stored.y2;
}

TEST_F(MapStmtsTest, OneObjectsLabel) {
    ASSERT_TRUE(RunText("Set Map Layer 1 Label Object 1 Table " + Table(1) +
                        " Text \"Plot\" Angle -90 Anchor (120, 120) Font (\"Arial\", 0, 9, 255)\n"))
        << OrvTestQueuedIds();
    // Layer 1 does not show Table(2), so the statement fails with 311, the number that Add Map
    // gives for an unknown table.
    EXPECT_FALSE(RunText("Set Map Layer 1 Label Object 1 Table " + Table(2) + " Text \"x\"\n"));
    EXPECT_EQ(311, FirstError());
    // Per-object clauses are not layer-wide ones, and the other way round.
    EXPECT_FALSE(RunText("Set Map Layer 1 Label Text \"x\"\n"));
    EXPECT_NE(0, FirstError());
}

TEST_F(MapStmtsTest, OldSyntaxCentreIsMicrodegrees) {
    // Under version 150 the centre is given in millionths of a degree with x counted the other
    // way, so 1000000 becomes -1 while 2000000 becomes 2.
    SetPendingSyntaxVersion(150);
    ASSERT_TRUE(RunText("Set Map Center (1000000, 2000000)\n")) << OrvTestQueuedIds();
    EXPECT_NEAR(-1, Centre().x, 1e-9);
    EXPECT_NEAR(2, Centre().y, 1e-9);
}

// Raster layers come from image tables; a table of objects stands in for one
// while redrawing is held off.
struct RasterStandIn {
    TableRec* table;
    // The class the table really has, needed again before the table is drawn or closed.
    std::uint8_t saved;
    explicit RasterStandIn(TableRec* t) : table(t), saved(t->tableClass) { t->tableClass = kClassRaster; }
    // A failed ASSERT returns from the test body, and this destructor still runs then, so TearDown
    // closes a table that has its own class back.
    ~RasterStandIn() { table->tableClass = saved; }
};

TEST_F(MapStmtsTest, TranslucencyAndAlphaOfAnImageLayer) {
    // There is no image behind the table, so nothing may be drawn while it claims to be a raster.
    ASSERT_TRUE(RunText("Set Map Redraw Off\n"));
    {
        RasterStandIn raster(Layer(1)->table);
        // Translucency counts the other way from alpha: 50 percent leaves 255 * 50 / 100 = 127.5,
        // kept as 127.
        ASSERT_TRUE(RunText("Set Map Layer 1 Translucency 50 Contrast 70\n")) << OrvTestQueuedIds();
        ASSERT_NE(nullptr, Layer(1)->rasterDisplay);
        EXPECT_EQ(127, Layer(1)->rasterDisplay->alpha);
        EXPECT_EQ(70, Layer(1)->rasterDisplay->contrast);
        EXPECT_EQ(50, Layer(1)->rasterDisplay->brightness);  // the default
        // 255 is the highest alpha, so 256 is refused and the 127 from before stays.
        EXPECT_FALSE(RunText("Set Map Layer 1 Alpha 256\n"));
        EXPECT_EQ(644, FirstError());
        EXPECT_EQ(127, Layer(1)->rasterDisplay->alpha);
        // Relief is refused on this layer with 1375, the number that the alpha and translucency
        // clauses give on a layer of objects.
        EXPECT_FALSE(RunText("Set Map Layer 1 Relief On\n"));
        EXPECT_EQ(1375, FirstError());
        // An image layer cannot be made editable.
        EXPECT_FALSE(RunText("Set Map Layer 1 Editable On\n"));
        EXPECT_EQ(963, FirstError());
    }
    // Redrawing comes back only after the inner block has restored the table's class.
    ASSERT_TRUE(RunText("Set Map Redraw On\n"));
}

// What a statement may change, to show that a rejected one changed nothing.
struct Snapshot {
    DRect view;
    double zoom;
    std::string order;
    std::vector<std::uint32_t> flags;
    std::vector<int> display;
    std::int16_t clipOn;
    std::int16_t moveNodes;
    std::int16_t suspended;
    std::uint16_t distanceUnit;
    // The numbers are compared exactly, without a tolerance: a rejected statement must not even
    // compute the view again.
    bool operator==(const Snapshot& o) const {
        return view.x1 == o.view.x1 && view.y1 == o.view.y1 && view.x2 == o.view.x2 && view.y2 == o.view.y2 &&
               zoom == o.zoom && order == o.order && flags == o.flags && display == o.display &&
               clipOn == o.clipOn && moveNodes == o.moveNodes && suspended == o.suspended &&
               distanceUnit == o.distanceUnit;
    }
};

// Activate keeps the hotlink expression bound to the layer's table with its
// mode and relative flag; an expression that does not bind changes nothing.
TEST_F(MapStmtsTest, ActivateSetsTheLayersHotlink) {
    ASSERT_TRUE(RunText("Set Map Redraw Off\n"));
    ASSERT_TRUE(RunText("Set Map Layer 2 Activate Using Str$(N) + \".txt\" On Objects Relative Path On\n"))
        << OrvTestQueuedIds();
    char text[300];
    LayerHotlinkExprText(Layer(2), text, sizeof text);
    // Only the column name is looked for, since the expression's text may be spaced differently
    // from what was typed.
    EXPECT_NE(std::string(text).find("N"), std::string::npos) << text;
    EXPECT_EQ(1, LayerHotlinkRelative(Layer(2)));
    // Relative Path Off is valid on its own, so the flag still being 1 below shows that the failed
    // expression stopped the whole clause.
    EXPECT_FALSE(RunText("Set Map Layer 2 Activate Using NoSuchColumn Relative Path Off\n"));
    EXPECT_NE(0, FirstError());
    LayerHotlinkExprText(Layer(2), text, sizeof text);
    EXPECT_NE(std::string(text).find("N"), std::string::npos) << "kept: " << text;
    EXPECT_EQ(1, LayerHotlinkRelative(Layer(2)));
    ASSERT_TRUE(RunText("Set Map Redraw On\n"));
}

TEST_F(MapStmtsTest, RejectedStatementsChangeNothing) {
    // A point has no area, so it can serve as the clipping object that must be refused with
    // message 656.
    ASSERT_TRUE(RunText("Dim smp" + n + " As Object\nCreate Point Into Variable smp" + n + " (5, 5)\n"));
    // The lambda reads the window anew at each call. The values are listed in the order of
    // Snapshot's members, so a member added there needs its value at the same place here.
    auto snap = [&] {
        Snapshot s{rec->content->view,
                   rec->content->zoom,
                   Order(),
                   {},
                   {},
                   MapWinClipOn(rec->content->clip),
                   MoveNodesOf(w),
                   rec->redrawSuspended,
                   static_cast<std::uint16_t>(rec->content->distanceUnits.unit)};
        for (LayerRec* l = rec->content->layers.first; l; l = l->next) {
            s.flags.push_back(l->flags);
            s.display.push_back(l->displayMode);
        }
        return s;
    };
    // Several cases put a valid clause before the bad one, such as a new centre before layer 9, or
    // Redraw Off before Clipping On with no clip object. These fail the comparison if clauses are
    // applied as they are read. Others break a single rule, such as "Order 2, 1, 2", which names a
    // layer twice.
    struct Case {
        std::string text;
        int message;
    } cases[] = {
        {"Set Map Window 424242 Zoom 5", 590},
        {"Set Map Layer 9 Display Off", 600},
        {"Set Map Center (500, 500) Zoom 100 Units \"m\" Layer 9 Display Off", 600},
        {"Set Map Order 2, 5", 600},
        {"Set Map Distance Units \"km\" Order 2, 1, 2", 605},
        {"Set Map Zoom 50 Units \"m\" Pan 10 Units \"m\" Up", 607},
        {"Set Map Layer 1 Display Off Layer 2 Display Sideways", 608},
        {"Set Map Clipping Using Nothing", 655},
        {"Set Map Redraw Off Clipping On", 655},
        {"Set Map Clipping Object smp" + n, 656},
        {"Set Map Move Nodes 2", 766},
        {"Set Map Layer 1 Alpha 20", 1375},
        {"Set Map Layer 1 Translucency 50", 1375},
        {"Set Map Layer 1 Display Off Label Offset 250", 1318},
        {"Set Map Layer 1 Label Display Off", 1319},
        {"Set Map Zoom 0", 3710},
        {"Set Map Scale 1 Units \"in\" For -2 Units \"m\"", 3710},
        {"Set Map Zoom 10 Units \"sq m\"", 646},
        {"Set Map Center (1, 2) Nonsense", 301},
        {"Set Map3D Camera Zoom 2", 1422},
        {"Set PrismMap Resolution (1, 1)", 1422},
    };
    for (const Case& c : cases) {
        // Taken afresh for each case, so that one case that does change something does not make
        // the later ones fail too.
        Snapshot before = snap();
        EXPECT_FALSE(RunText(c.text + "\n")) << c.text;
        // Reading the message also empties the queue, so the next case starts with none of this
        // one's messages.
        EXPECT_EQ(c.message, FirstError()) << c.text;
        EXPECT_TRUE(before == snap()) << c.text;
    }
}

TEST_F(MapStmtsTest, NoMapWindowMeansMessage313) {
    CloseDocumentWindow(w);
    // Called only to empty the queue, so that the 313 read below comes from the statement under
    // test.
    OrvTestQueuedIds();
    // The record went with the window; clearing the pointer keeps later lines from reading it.
    rec = nullptr;
    ASSERT_EQ(nullptr, MapWinLastWindow());
    EXPECT_FALSE(RunText("Set Map Zoom 5\n"));
    EXPECT_EQ(313, FirstError());
    EXPECT_FALSE(RunText("Add Map Layer " + Table(1) + "\n"));
    EXPECT_EQ(313, FirstError());
}

TEST_F(MapStmtsTest, ClippingObjectAndMethod) {
    ASSERT_TRUE(
        RunText("Dim smc" + n + " As Object\nCreate Rect Into Variable smc" + n + " (0, 0) (200, 200)\n"));
    // Giving the object also turns clipping on. The second Clipping clause in the same statement
    // only chooses the method.
    ASSERT_TRUE(RunText("Set Map Clipping Object smc" + n + " Clipping Using Display PolyObj\n"))
        << OrvTestQueuedIds();
    EXPECT_TRUE(MapWinClipOn(rec->content->clip));
    std::int16_t method = -1;
    MapWinClipMethod(rec->content->clip, &method);
    EXPECT_EQ(kClipDisplayPolyObj, method);
    // Clipping can be turned off while another setting changes in the same statement.
    ASSERT_TRUE(RunText("Set Map Clipping Off Move Nodes 1\n"));
    EXPECT_FALSE(MapWinClipOn(rec->content->clip));
    EXPECT_EQ(1, MoveNodesOf(w));
}

TEST_F(MapStmtsTest, Map3DResolutionIsAtLeastTwo) {
    InterpreterContext saved;
    // LexBeginText replaces the text the interpreter is reading, so its state is saved first and
    // put back after the clauses are read.
    SaveInterpreterContext(&saved);
    LexBeginText("Resolution (1, 1) Camera Roll 30 Pitch 5 Light Color 16711680 Refresh");
    // The clause reader starts from the current token, so the first word must be loaded before it
    // is called.
    AdvanceToken();
    // The record starts all zero, so the mask holds only the bits of clauses that were read.
    Map3DWork work{};
    ASSERT_TRUE(Map3DClausesRead(&work)) << OrvTestQueuedIds();
    RestoreInterpreterContext(&saved);
    // Each side of the resolution is raised to 2 without an error, though 1 was given.
    EXPECT_EQ(2, work.resolutionX);
    EXPECT_EQ(2, work.resolutionY);
    EXPECT_EQ(30, work.roll);
    EXPECT_EQ(5, work.pitch);
    EXPECT_EQ(0xFF0000u, work.lightColour);
    EXPECT_TRUE(work.mask & kM3Refresh);
    // What the clause reader put in the record is released by the caller.
    Map3DWorkFree(&work);
}

TEST_F(MapStmtsTest, AddMapChecksEveryTableFirst) {
    ASSERT_TRUE(RunText("Create Table A" + n + " (N Integer) File \"a" + n + ".tab\"\nCreate Map For A" + n +
                        " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"));
    TableRec* layout = CreatePrivateTable(kClassLayout, nullptr);
    ASSERT_NE(nullptr, layout);
    // The name is copied, because the layout table is closed before the test ends.
    std::string layoutName = layout->alias;
    // The good table comes first in the list. The count staying at 4 shows that it was not added
    // before the second table was refused, here for its class and below for being unknown.
    EXPECT_FALSE(RunText("Add Map Layer A" + n + ", " + layoutName + "\n"));
    EXPECT_EQ(318, FirstError());
    EXPECT_EQ(4, rec->content->layerCount);
    EXPECT_FALSE(RunText("Add Map Layer A" + n + ", NoSuchTable" + n + "\n"));
    EXPECT_EQ(311, FirstError());
    EXPECT_EQ(4, rec->content->layerCount);
    CloseTable(layout);
    // The same table on its own is accepted, so the refusals above were due to the other name in
    // the list.
    ASSERT_TRUE(RunText("Add Map Layer A" + n + "\n")) << OrvTestQueuedIds();
    EXPECT_EQ(5, rec->content->layerCount);
    EXPECT_EQ(std::string("A") + n, Layer(1)->table->alias);  // on top
}

TEST_F(MapStmtsTest, AddMapAutoPutsImagesBelowObjects) {
    ASSERT_TRUE(RunText("Create Table R" + n + " (N Integer) File \"r" + n + ".tab\"\nCreate Map For R" + n +
                        " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\nSet Map Redraw Off\n"));
    TableRec* image = OrvTestFindTable(("R" + n).c_str());
    ASSERT_NE(nullptr, image);
    {
        RasterStandIn raster(image);
        // Auto places a layer by its kind: an image goes under the four layers of objects, to
        // position 5.
        ASSERT_TRUE(RunText("Add Map Auto Layer R" + n + "\n")) << OrvTestQueuedIds();
        EXPECT_EQ(image, Layer(5)->table);  // below the four object layers
        // The image layer must go before the table is added again; this time, without Auto, it
        // lands at position 1.
        ASSERT_TRUE(RunText("Remove Map Layer 5\nAdd Map Layer R" + n + "\n")) << OrvTestQueuedIds();
        EXPECT_EQ(image, Layer(1)->table);  // without Auto: on top
        ASSERT_TRUE(RunText("Remove Map Layer 1\n")) << OrvTestQueuedIds();
    }
    EXPECT_EQ(4, rec->content->layerCount);
    ASSERT_TRUE(RunText("Set Map Redraw On\n"));
}

TEST_F(MapStmtsTest, AddMapAnimateKeepsTheLayerOverTheList) {
    ASSERT_TRUE(RunText("Create Table M" + n + " (N Integer) File \"m" + n + ".tab\"\nCreate Map For M" + n +
                        " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"));
    ASSERT_TRUE(RunText("Add Map Layer M" + n + " Animate\n")) << OrvTestQueuedIds();
    // An animation layer hangs on a pointer of its own, outside the linked list, so the layer
    // count stays at 4 when it is added and when it is removed.
    ASSERT_NE(nullptr, rec->content->overlayLayer);
    EXPECT_EQ(OrvTestFindTable(("M" + n).c_str()), rec->content->overlayLayer->table);
    EXPECT_EQ(4, rec->content->layerCount);
    ASSERT_TRUE(RunText("Remove Map Layer Animate\n")) << OrvTestQueuedIds();
    EXPECT_EQ(nullptr, rec->content->overlayLayer);
    EXPECT_EQ(4, rec->content->layerCount);
    // Without an animation layer nothing goes.
    ASSERT_TRUE(RunText("Remove Map Layer Animate\n")) << OrvTestQueuedIds();
    EXPECT_EQ(4, rec->content->layerCount);
}

TEST_F(MapStmtsTest, RemoveMapTakesLayersAndClosesWithTheLast) {
    ASSERT_TRUE(RunText("Set Map Layer 3 Editable On\n"));
    // A number and a quoted table name can be mixed in one list.
    ASSERT_TRUE(RunText("Remove Map Layer 3, \"" + Table(1) + "\"\n")) << OrvTestQueuedIds();
    EXPECT_EQ("2,4", Order());
    EXPECT_EQ(2, rec->content->layerCount);
    // The removed layer was the editable one, so the pointer to it has to be cleared as well.
    EXPECT_EQ(nullptr, rec->content->editableLayer);
    EXPECT_FALSE(RunText("Remove Map Layer 7\n"));
    EXPECT_EQ(600, FirstError());
    // Remove takes other words than Map, and this one is refused with a message of its own.
    EXPECT_FALSE(RunText("Remove Column X\n"));
    EXPECT_EQ(851, FirstError());
    // The id is read now because the window is gone after the next statement.
    std::int32_t id = MapWinIdOf(w);
    // Both numbers mean positions before anything is removed: if layer 1 went first and the rest
    // were counted again, there would be no layer 2. Removing the last layer closes the window, so
    // its id is no longer registered.
    ASSERT_TRUE(RunText("Remove Map Window " + std::to_string(id) + " Layer 1, 2 Interactive\n"))
        << OrvTestQueuedIds();
    EXPECT_FALSE(WinIdIsRegistered(id));
    EXPECT_EQ(nullptr, MapWinLastWindow());
}

}  // namespace
