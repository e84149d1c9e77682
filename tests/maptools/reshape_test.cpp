// Reshape mode on an editable layer: a node dragged with the select tool
// moves and the object is stored with edit code 15, the centroid handle
// moves only the centroid, a click on a node only selects it (Shift
// extends the range), the add-node tool puts a node where the segment was
// clicked (code 13), Clear deletes the selected node (code 14) or, outside
// reshape mode, the selected rows; shared nodes of other objects follow as
// the window's Move Nodes setting asks.
#include "maptools/reshape.h"

#include <gtest/gtest.h>

#include <string>

#include "geometry/objderived.h"
#include "maptools/handlepick.h"
#include "mapwin/mapreshape.h"
#include "mapwin/movenodes.h"
#include "res/msgids.h"
#include "tables/rowedit.h"
#include "tests/maptools/editcase.h"
#include "tests/support/testsupport.h"

namespace {

// Rows 1 and 2: squares (100, 100)-(300, 300) and (300, 100)-(500, 300)
// sharing the edge at x 300; row 3 a polyline (100, 600) (300, 600) (500, 600);
// row 4 a line from the polyline's end (500, 600) to (700, 800).
struct ReshapeDrags : EditMap {
    std::string Rows(const std::string& t) override {
        return EditSquare(t, 1, 100, 100, 200) + EditSquare(t, 2, 300, 100, 200) +
               "Create Pline Into Variable oEdit 3 (100, 600) (300, 600) (500, 600)\nInsert Into " + t +
               " (A, Obj) Values (3, oEdit)\nInsert Into " + t +
               " (A, Obj) Values (4, CreateLine(500, 600, 700, 800))\n";
    }
    double tol = 0;
    void SetUp() override {
        EditMap::SetUp();
        tol = MetresPerPixel() * 1.5;
        Editable();
        MapWinSetMoveNodes(MapContentOfWindow(w), 1, 0);
    }
    // Selects the object under the point and switches reshape mode on.
    void Reshape(double x, double y) {
        Click(x, y);
        ASSERT_EQ(1, SelectionCount());
        ASSERT_EQ(1, MapWinSetReshape(1, rec));
        ASSERT_EQ(1, MapWinIsReshaping(rec));
    }
    // The node of section 0 nearest (x, y), or -1.
    int NodeAt(std::int32_t row, double x, double y) const {
        const std::vector<DPoint> n = Nodes(row);
        for (std::size_t i = 0; i < n.size(); ++i)
            if (NearPoint(n[i], x, y, tol)) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(ReshapeDrags, ADraggedNodeMovesAndOthersStayWithoutMoveNodes) {
    Reshape(150, 150);
    const int corner = NodeAt(1, 300, 300);
    ASSERT_GE(corner, 0);
    Drag(300, 300, 350, 380);
    EXPECT_TRUE(NearPoint(Nodes(1)[corner], 350, 380, tol));
    EXPECT_EQ(15u, LastEditCode());
    // The neighbour keeps its node, and Undo takes the move back.
    EXPECT_GE(NodeAt(2, 300, 300), 0);
    ASSERT_EQ(1, UndoRun());
    EXPECT_GE(NodeAt(1, 300, 300), 0);
}

TEST_F(ReshapeDrags, SharedNodesFollowWithMoveNodesAndUndoTogether) {
    MapWinSetMoveNodes(MapContentOfWindow(w), 1, 1);
    std::int16_t value = -1;
    ASSERT_EQ(1, MapWinGetMoveNodes(MapContentOfWindow(w), &value));
    EXPECT_EQ(1, value);
    EXPECT_EQ(1, MapWinMoveNodesSet(MapContentOfWindow(w)));
    Reshape(150, 150);
    const int corner = NodeAt(2, 300, 300);
    ASSERT_GE(corner, 0);
    Drag(300, 300, 350, 380);
    EXPECT_TRUE(NearPoint(Nodes(2)[corner], 350, 380, tol));
    EXPECT_GE(NodeAt(1, 350, 380), 0);
    ASSERT_EQ(1, UndoRun());
    EXPECT_GE(NodeAt(1, 300, 300), 0);
    EXPECT_GE(NodeAt(2, 300, 300), 0);
    // Back to the preference (0 unless set): nothing follows.
    MapWinSetMoveNodes(MapContentOfWindow(w), 0, 0);
    EXPECT_EQ(0, MapWinMoveNodesSet(MapContentOfWindow(w)));
}

TEST_F(ReshapeDrags, TheCornerOfASingleLineTakesSharedNodesAlong) {
    MapWinSetMoveNodes(MapContentOfWindow(w), 1, 1);
    Click(600, 700);
    ASSERT_EQ(1, SelectionHasRow(layer->table, 4));
    Drag(500, 600, 450, 650);
    EXPECT_TRUE(NearPoint(Nodes(4)[0], 450, 650, tol));
    EXPECT_TRUE(NearPoint(Nodes(3)[2], 450, 650, tol));
}

TEST_F(ReshapeDrags, AClickOnANodeOnlySelectsItAndShiftExtendsTheRange) {
    Reshape(150, 150);
    const std::vector<DPoint> before = Nodes(1);
    Click(100, 100);
    NodeRange r{};
    ASSERT_EQ(1, NodeSelGet(&r));
    EXPECT_EQ(r.first, r.last);
    const int first = NodeAt(1, 100, 100);
    EXPECT_EQ(first, r.first);
    Click(300, 100, true);
    ASSERT_EQ(1, NodeSelGet(&r));
    EXPECT_EQ(1, r.last - r.first);
    EXPECT_EQ(before.size(), Nodes(1).size());
    EXPECT_TRUE(NearPoint(Nodes(1)[first], 100, 100, 1e-6));
}

TEST_F(ReshapeDrags, TheCentroidHandleMovesOnlyTheCentroid) {
    layer->flags |= kLayerCentroids;
    Reshape(150, 150);
    MapObject o;
    ASSERT_TRUE(Fetch(1, &o));
    IntPoint c{};
    ASSERT_EQ(1, ObjGetCentroid(&o, &c));
    ObjFreeData(&o);
    const DPoint was = Metres(c);
    Drag(was.x, was.y, 150, 250);
    ASSERT_TRUE(Fetch(1, &o));
    ASSERT_EQ(1, ObjGetCentroid(&o, &c));
    ObjFreeData(&o);
    EXPECT_TRUE(NearPoint(Metres(c), 150, 250, tol));
    EXPECT_TRUE(NearPoint(Nodes(1)[0], 100, 100, 1e-6));
    EXPECT_EQ(15u, LastEditCode());
}

TEST_F(ReshapeDrags, TheAddNodeToolPutsANodeWhereTheSegmentWasClicked) {
    // Only in reshape mode may the tool act.
    EXPECT_EQ(0, ToolAllowedInWindow(w, kToolIdAddNode));
    Reshape(150, 150);
    EXPECT_EQ(kToolIdAddNode, ToolAllowedInWindow(w, kToolIdAddNode));
    ToolSelect(1723);
    ASSERT_EQ(kToolIdAddNode, ToolGetCurrent());
    const std::size_t n = Nodes(1).size();
    Click(200, 100);
    EXPECT_EQ(n + 1, Nodes(1).size());
    EXPECT_GE(NodeAt(1, 200, 100), 0);
    EXPECT_EQ(13u, LastEditCode());
    // Dragged away, the new node lies where the pointer was let go.
    Drag(100, 200, 60, 220);
    EXPECT_EQ(n + 2, Nodes(1).size());
    EXPECT_GE(NodeAt(1, 60, 220), 0);
}

TEST_F(ReshapeDrags, ClearDeletesTheSelectedNodeOrTheSelectedRows) {
    Reshape(150, 150);
    const std::size_t n = Nodes(1).size();
    Click(100, 100);
    ASSERT_EQ(1, NodeSelGet(nullptr));
    ASSERT_EQ(1, MapToolsClearCommand(w));
    EXPECT_EQ(n - 1, Nodes(1).size());
    EXPECT_LT(NodeAt(1, 100, 100), 0);
    EXPECT_EQ(14u, LastEditCode());
    // Outside reshape mode Clear deletes the selected rows, and Undo brings them back.
    ASSERT_EQ(1, MapWinSetReshape(0, rec));
    Click(400, 200);
    ASSERT_EQ(1, SelectionHasRow(layer->table, 2));
    ASSERT_EQ(1, MapToolsClearCommand(w));
    MapObject o;
    EXPECT_FALSE(Fetch(2, &o) && o.kind != kObjNone);
    ObjFreeData(&o);
    ASSERT_EQ(1, UndoRun());
    EXPECT_EQ(kObjRegion, KindOf(2));
    // A layer that may not be edited keeps its rows.
    Editable(false);
    Click(400, 200);
    ErrClear();
    EXPECT_EQ(0, MapToolsClearCommand(w));
    EXPECT_EQ(1, ErrIsQueued(kMsgReadOnly)) << OrvTestQueuedIds();
    EXPECT_EQ(kObjRegion, KindOf(2));
}

TEST_F(ReshapeDrags, NodeHandlesAndSegmentsAreHitAroundThePointer) {
    Reshape(150, 150);
    MapObject o;
    ASSERT_TRUE(Fetch(1, &o));
    ToolPickResult r{};
    const IntPoint corner = Pixel(300, 300);
    ASSERT_EQ(1, ObjHandleHitTest(w, &o, layer, &corner, 1, 0, &r));
    EXPECT_EQ(kPickNode, r.code);
    EXPECT_TRUE(NearPoint(Metres(r.data), 300, 300, 1e-6));
    const IntPoint middle = Pixel(300, 200);
    EXPECT_EQ(0, ObjHandleHitTest(w, &o, layer, &middle, 1, 0, &r));
    ASSERT_EQ(1, ObjHandleHitTest(w, &o, layer, &middle, 1, 1, &r));
    EXPECT_EQ(kPickSegment, r.code);
    EXPECT_TRUE(NearPoint(Metres(r.data), 300, 200, tol));
    // Outside reshape mode the corners of the box are the handles.
    ASSERT_EQ(1, ObjHandleHitTest(w, &o, layer, &corner, 0, 0, &r));
    EXPECT_EQ(1, r.code);
    ObjFreeData(&o);
}

}  // namespace
