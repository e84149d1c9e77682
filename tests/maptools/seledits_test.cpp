// Edits of the selection that are no drags: node clicks that extend the
// range of a ring the shorter way round unless asked otherwise, Smooth on
// the selected polylines (and message 583 when there are none), and styles
// applied attribute by attribute with the edit code of the style changed.
#include "maptools/seledits.h"

#include <gtest/gtest.h>

#include <string>

#include "geometry/stylemerge.h"
#include "maptools/toolpick.h"
#include "mapwin/mapreshape.h"
#include "res/msgids.h"
#include "tests/maptools/editcase.h"
#include "tests/support/testsupport.h"

namespace {

// Row 1 a square region; row 2 a polyline; row 3 a point.
struct SelectionEdits : EditMap {
    std::string Rows(const std::string& t) override {
        return EditSquare(t, 1, 100, 100, 200) +
               "Create Pline Into Variable oEdit 3 (100, 600) (300, 700) (500, 600)\nInsert Into " + t +
               " (A, Obj) Values (2, oEdit)\nInsert Into " + t +
               " (A, Obj) Values (3, CreatePoint(700, 700))\n";
    }
    void SetUp() override {
        EditMap::SetUp();
        Editable();
    }
};

TEST_F(SelectionEdits, ExtendingARangeOnARingTakesTheShorterWayUnlessAsked) {
    Click(150, 150);
    ASSERT_EQ(1, MapWinSetReshape(1, rec));
    MapObject o;
    ASSERT_TRUE(Fetch(1, &o));
    const ObjRef ref{layer, layer->table};
    ASSERT_EQ(1, SelectionClickNode(w, &ref, &o, 0, 0, 0, 0));
    ASSERT_EQ(1, SelectionClickNode(w, &ref, &o, 0, 3, 1, 0));
    NodeRange r{};
    ASSERT_EQ(1, NodeSelGet(&r));
    // Nodes 3 and 0, over the end of the ring.
    EXPECT_EQ(3, r.first);
    EXPECT_EQ(4, r.last);
    // The long way: nodes 0 to 3.
    ASSERT_EQ(1, SelectionClickNode(w, &ref, &o, 0, 0, 0, 0));
    ASSERT_EQ(1, SelectionClickNode(w, &ref, &o, 0, 3, 1, 1));
    ASSERT_EQ(1, NodeSelGet(&r));
    EXPECT_EQ(0, r.first);
    EXPECT_EQ(3, r.last);
    ObjFreeData(&o);
}

TEST_F(SelectionEdits, SmoothSetsTheFlagOfSelectedPolylinesOnly) {
    Click(150, 150);
    ErrClear();
    EXPECT_EQ(0, SelectionSetSmooth(w, 1));
    EXPECT_EQ(1, ErrIsQueued(kMsgNoSmoothableObjects)) << OrvTestQueuedIds();
    Click(300, 700);
    ASSERT_EQ(1, SelectionHasRow(layer->table, 2));
    ASSERT_EQ(1, SelectionSetSmooth(w, 1));
    MapObject o;
    ASSERT_TRUE(Fetch(2, &o));
    EXPECT_EQ(1, ObjIsSmoothed(&o));
    ObjFreeData(&o);
    EXPECT_EQ(21u, LastEditCode());
    ASSERT_EQ(1, SelectionSetSmooth(w, 0));
    EXPECT_EQ(22u, LastEditCode());
}

TEST_F(SelectionEdits, StylesApplyOnlyTheMaskedAttributes) {
    CurrentStylesRec s = CurrentStyles;
    s.brush = BrushStyle{5, 0x00FF00, 0xFFFFFF, 0};
    s.linePen = PenStyle{3, 2, 0, 0x0000FF};
    s.borderPen = PenStyle{2, 2, 0, 0xFF0000};
    s.symbol.colour = 0x123456;
    MapObject region, line, point;
    ASSERT_TRUE(Fetch(1, &region));
    ASSERT_TRUE(Fetch(2, &line));
    ASSERT_TRUE(Fetch(3, &point));
    // Brush bits leave a polyline alone and fill a region.
    EXPECT_EQ(0, ObjApplyStyleMask(w, &line, layer, layer->table, &s, kMergeBrushAll));
    EXPECT_EQ(1, ObjApplyStyleMask(w, &region, layer, layer->table, &s, kMergeBrushAll));
    EXPECT_EQ(0x00FF00u, region.brush.foreColour);
    EXPECT_EQ(5u, region.brush.pattern);
    // The pen colour of a line; the border colour of a region.
    EXPECT_EQ(1, ObjApplyStyleMask(w, &line, layer, layer->table, &s, kMergePenColour));
    EXPECT_EQ(0x0000FFu, line.pen.colour);
    EXPECT_NE(3, line.pen.width);
    EXPECT_EQ(0, ObjApplyStyleMask(w, &region, layer, layer->table, &s, kMergePenColour));
    EXPECT_EQ(1, ObjApplyStyleMask(w, &region, layer, layer->table, &s, kMergeBorderColour));
    EXPECT_EQ(0xFF0000u, region.pen.colour);
    // A symbol's colour.
    EXPECT_EQ(1, ObjApplyStyleMask(w, &point, layer, layer->table, &s, kMergeSymbolColour));
    EXPECT_EQ(0x123456u, point.u.point.symbol.colour);
    ObjFreeData(&region);
    ObjFreeData(&line);
    ObjFreeData(&point);
    // The selection takes them with the code of a fill change.
    Click(150, 150);
    ASSERT_EQ(w, MapUiFrontWindow());
    ASSERT_EQ(1, SelectionApplyStyle(&s, kMergeBrushAll));
    ASSERT_TRUE(Fetch(1, &region));
    EXPECT_EQ(0x00FF00u, region.brush.foreColour);
    ObjFreeData(&region);
    EXPECT_EQ(17u, LastEditCode());
}

}  // namespace
