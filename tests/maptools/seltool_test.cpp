// The select tool's drags on an editable layer: a drag on a selected object
// moves it, a corner handle resizes (Shift keeps the proportions, Ctrl from
// the centre), the rotation handle turns (Shift by 45 degrees), Ctrl with an
// arrow nudges, each change stored with its edit code so that Undo takes it
// back; a press released within the drag threshold only selects, and a layer
// that may not be edited keeps its objects.
#include "maptools/seltool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "maptools/handlepick.h"
#include "maptools/objedit.h"
#include "mapwin/maphighlight.h"
#include "res/msgids.h"
#include "tables/rowedit.h"
#include "tests/maptools/editcase.h"
#include "tests/support/testsupport.h"

namespace {

// Row 1 a square region (100, 100)-(300, 300); row 2 a line (500, 100)-(800, 100);
// row 3 a point at (700, 700); row 4 a rectangle (500, 500)-(600, 550).
struct SelectDrags : EditMap {
    std::string Rows(const std::string& t) override {
        return EditSquare(t, 1, 100, 100, 200) + "Insert Into " + t +
               " (A, Obj) Values (2, CreateLine(500, 100, 800, 100))\n"
               "Insert Into " +
               t + " (A, Obj) Values (3, CreatePoint(700, 700))\n" +
               "Create Rect Into Variable oEdit (500, 500) (600, 550)\nInsert Into " + t +
               " (A, Obj) Values (4, oEdit)\n";
    }
    double tol = 0;
    void SetUp() override {
        EditMap::SetUp();
        tol = MetresPerPixel() * 1.5;
    }
    // The rotation handle of the selected region, in pixels.
    IntPoint RotationHandle() const {
        const IntPoint c = Pixel(300, 100);
        const int d = HandleOffsetPixels();
        return IntPoint{c.x + d, c.y + d};
    }
};

TEST_F(SelectDrags, ADragOfASelectedObjectMovesItAndUndoTakesItBack) {
    Editable();
    // A press on an object not yet selected selects it and does not drag.
    Drag(200, 200, 300, 250);
    ASSERT_EQ(1, SelectionHasRow(layer->table, 1));
    EXPECT_TRUE(NearPoint(Nodes(1)[0], 100, 100, 1e-6));
    // Pressed again, it moves with the pointer.
    Drag(200, 200, 300, 250);
    std::vector<DPoint> moved = Nodes(1);
    ASSERT_EQ(4u, moved.size());
    EXPECT_TRUE(NearPoint(moved[0], 200, 150, tol));
    EXPECT_TRUE(NearPoint(moved[2], 400, 350, tol));
    EXPECT_EQ(11u, LastEditCode());
    char text[64] = {}, want[64] = {};
    ASSERT_EQ(1, UndoMenuState(text, sizeof text));
    UndoMenuText(want, sizeof want, 11, 0);
    EXPECT_STREQ(want, text);
    ASSERT_EQ(1, UndoRun());
    EXPECT_TRUE(NearPoint(Nodes(1)[0], 100, 100, 1e-6));
    EXPECT_EQ(1, SelectionHasRow(layer->table, 1));
}

TEST_F(SelectDrags, APressReleasedWithinTheDragThresholdOnlySelects) {
    Editable();
    Click(200, 200);
    DragPixels(Pixel(200, 200), Pixel(300, 250), false, false, false);
    EXPECT_TRUE(NearPoint(Nodes(1)[0], 100, 100, 1e-6));
    // A point and a rectangle move as the region did; the rectangle keeps its kind.
    Click(550, 520);
    Drag(550, 520, 450, 420);
    EXPECT_EQ(kObjRect, KindOf(4));
    const DRect r = Bounds(4);
    EXPECT_NEAR(400, r.x1, tol);
    EXPECT_NEAR(500, r.x2, tol);
    EXPECT_NEAR(400, r.y1, tol);
    EXPECT_NEAR(450, r.y2, tol);
}

TEST_F(SelectDrags, ACornerHandleResizesAndShiftKeepsTheProportions) {
    Editable();
    Click(200, 200);
    // The upper right corner handle, dragged out by 100 each way.
    Drag(300, 300, 400, 400);
    DRect b = Bounds(1);
    EXPECT_NEAR(100, b.x1, 1e-6);
    EXPECT_NEAR(100, b.y1, 1e-6);
    EXPECT_NEAR(400, b.x2, tol);
    EXPECT_NEAR(400, b.y2, tol);
    EXPECT_EQ(12u, LastEditCode());
    ASSERT_EQ(1, UndoRun());
    // With Shift the larger change decides: 1.5 times wide, so 1.5 times high.
    Drag(300, 300, 400, 330, true);
    b = Bounds(1);
    EXPECT_NEAR(400, b.x2, tol);
    EXPECT_NEAR(400, b.y2, tol);
    EXPECT_NEAR(100, b.x1, 1e-6);
    ASSERT_EQ(1, UndoRun());
    // With Ctrl the box grows about its centre.
    Drag(300, 300, 350, 350, false, true);
    b = Bounds(1);
    EXPECT_NEAR(50, b.x1, tol);
    EXPECT_NEAR(50, b.y1, tol);
    EXPECT_NEAR(350, b.x2, tol);
    EXPECT_NEAR(350, b.y2, tol);
}

TEST_F(SelectDrags, SeveralObjectsResizeFromTheCornerOppositeThePress) {
    Editable();
    Click(200, 200);
    Click(550, 520, true);
    ASSERT_EQ(2, SelectionCount());
    // The region's upper right handle lies nearest the common box's lower left corner.
    Drag(300, 300, 200, 200);
    const DRect rect = Bounds(4), region = Bounds(1);
    EXPECT_NEAR(600, rect.x2, tol);
    EXPECT_NEAR(550, rect.y2, tol);
    EXPECT_LT(region.x1, 100 - tol);
    EXPECT_LT(region.y1, 100 - tol);
    // One change: Undo takes both objects back.
    ASSERT_EQ(1, UndoRun());
    EXPECT_NEAR(100, Bounds(1).x1, 1e-6);
    EXPECT_NEAR(500, Bounds(4).x1, 1e-6);
}

TEST_F(SelectDrags, TheRotationHandleTurnsAndShiftSnapsTo45Degrees) {
    Editable();
    Click(200, 200);
    // About the region's centre, a turn of 40 degrees counter-clockwise.
    const IntPoint c = Pixel(200, 200), p = RotationHandle();
    const double a = 40 * 3.14159265358979 / 180, vx = p.x - c.x, vy = p.y - c.y;
    const IntPoint to{c.x + static_cast<int>(std::lround(vx * std::cos(a) + vy * std::sin(a))),
                      c.y + static_cast<int>(std::lround(-vx * std::sin(a) + vy * std::cos(a)))};
    DragPixels(p, to, true);
    EXPECT_EQ(28u, LastEditCode());
    // Snapped to 45 degrees: a diamond about the centre.
    const DRect b = Bounds(1);
    const double half = 100 * std::sqrt(2.0);
    EXPECT_NEAR(200 - half, b.x1, 1.0);
    EXPECT_NEAR(200 + half, b.x2, 1.0);
    EXPECT_NEAR(200 - half, b.y1, 1.0);
    EXPECT_NEAR(200 + half, b.y2, 1.0);
    // A rectangle turns into a region of the same row.
    Click(550, 520);
    const IntPoint rc = Pixel(600, 500);
    const int d = HandleOffsetPixels();
    const IntPoint handle{rc.x + d, rc.y + d};
    const IntPoint centre = Pixel(550, 525);
    DragPixels(handle, IntPoint{centre.x + (handle.y - centre.y), centre.y - (handle.x - centre.x)});
    EXPECT_EQ(kObjRegion, KindOf(4));
}

TEST_F(SelectDrags, RotationAnglesTurnCounterClockwiseAndSnap) {
    const DPoint c{100, 100};
    const IntPoint press{200, 100};
    struct Case {
        IntPoint at;
        int start, snap, want;
    };
    const Case cases[] = {{{100, 0}, 0, 0, 900},     {{0, 100}, 0, 0, 1800},   {{100, 200}, 0, 0, 2700},
                          {{200, 100}, 100, 0, 100}, {{200, 102}, 0, 0, 3589}, {{171, 30}, 0, 1, 450},
                          {{200, 101}, 0, 1, 0},     {{100, 100}, 250, 0, 250}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.want);
        EXPECT_EQ(k.want, RotationAngle(&c, &k.at, &press, k.start, k.snap));
    }
    // -10 tenths comes out as 3590.
    const IntPoint back{200, 100};
    EXPECT_EQ(3590, RotationAngle(&c, &back, &press, -10, 0));
}

TEST_F(SelectDrags, ResizeConstrainScalesFromTheAnchor) {
    const IntRect box{0, 0, 100, 50};
    struct Case {
        int code;
        IntPoint at;
        int dx, dy, keep, centre;
        IntPoint anchor, corner;
    };
    const Case cases[] = {
        {3, {120, 60}, 20, 10, 0, 0, {0, 0}, {120, 60}},
        {0, {-20, -10}, -20, -10, 0, 0, {100, 50}, {-20, -10}},
        {3, {150, 55}, 50, 5, 1, 0, {0, 0}, {150, 75}},
        {3, {110, 60}, 10, 10, 0, 1, {-10, -10}, {110, 60}},
        {1, {130, -10}, 30, -10, 0, 0, {0, 50}, {130, -10}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        int code = k.code;
        IntPoint anchor{};
        const IntPoint corner = ResizeConstrain(&k.at, &anchor, &box, &code, k.dx, k.dy, k.keep, k.centre);
        EXPECT_EQ(k.anchor.x, anchor.x);
        EXPECT_EQ(k.anchor.y, anchor.y);
        EXPECT_EQ(k.corner.x, corner.x);
        EXPECT_EQ(k.corner.y, corner.y);
    }
}

TEST_F(SelectDrags, CtrlArrowsNudgeTheSelectionByAPixelAndTenWithShift) {
    Editable();
    Click(700, 700);
    const double step = MetresPerPixel();
    Key(303, false, true);
    EXPECT_TRUE(NearPoint(Nodes(3)[0], 700 + step, 700, step * 0.01 + 1e-6));
    EXPECT_EQ(11u, LastEditCode());
    Key(301, true, true);
    EXPECT_TRUE(NearPoint(Nodes(3)[0], 700 + step, 700 + 10 * step, step * 0.01 + 1e-6));
    // Without Ctrl the arrow scrolls the view and the point stays.
    const DRect view = rec->content->view;
    Key(303, false, false);
    EXPECT_NE(view.x1, rec->content->view.x1);
    EXPECT_TRUE(NearPoint(Nodes(3)[0], 700 + step, 700 + 10 * step, step * 0.01 + 1e-6));
}

TEST_F(SelectDrags, AHorizontalLineStaysALineFromTheDraggedEnd) {
    Editable();
    Click(650, 100);
    ASSERT_EQ(1, SelectionHasRow(layer->table, 2));
    Drag(800, 100, 900, 200);
    const std::vector<DPoint> ends = Nodes(2);
    ASSERT_EQ(2u, ends.size());
    EXPECT_EQ(kObjLine, KindOf(2));
    EXPECT_TRUE(NearPoint(ends[0], 500, 100, 1e-6));
    EXPECT_TRUE(NearPoint(ends[1], 900, 200, tol));
    EXPECT_EQ(12u, LastEditCode());
}

TEST_F(SelectDrags, ALayerThatMayNotBeEditedKeepsItsObjects) {
    Click(200, 200);
    ASSERT_EQ(1, SelectionHasRow(layer->table, 1));
    ErrClear();
    Drag(200, 200, 300, 250);
    EXPECT_TRUE(NearPoint(Nodes(1)[0], 100, 100, 1e-6));
    EXPECT_EQ(1, ErrIsQueued(kMsgReadOnly)) << OrvTestQueuedIds();
    // A table that is read-only refuses too, though its layer says editable.
    Editable();
    ErrClear();
    const auto kept = layer->table->readOnlyTable;
    layer->table->readOnlyTable = 1;
    Drag(200, 200, 300, 250);
    layer->table->readOnlyTable = kept;
    EXPECT_TRUE(NearPoint(Nodes(1)[0], 100, 100, 1e-6));
    EXPECT_EQ(1, ErrIsQueued(kMsgReadOnly)) << OrvTestQueuedIds();
}

TEST_F(SelectDrags, HandleEditsOfOneObject) {
    MapObject o;
    // A move past the range of coordinates is refused.
    const IntRect wide{-999999990, 0, 10, 10};
    EXPECT_EQ(1, RectOffsetOutOfRange(&wide, -20, 0));
    EXPECT_EQ(0, RectOffsetOutOfRange(&wide, 20, 0));
    // A line rebuilt from two points keeps its direction.
    InitMapObject(&o, kObjLine);
    o.u.line = {0, 0, 10, 0};
    const IntPoint oldA{10, 0}, newA{20, 5}, newB{0, 0};
    ObjSetTwoPointGeometry(&o, &newA, &oldA, &newB);
    EXPECT_EQ(0, o.u.line.x1);
    EXPECT_EQ(20, o.u.line.x2);
    EXPECT_EQ(5, o.u.line.y2);
    EXPECT_EQ(5, o.bounds.y2);
    ObjFreeData(&o);
    // A text turns by taking the angle; its label line keeps its end unless
    // the line's own handle moves it.
    InitMapObject(&o, kObjText);
    o.u.text.box = IntRect{0, 0, 100, 20};
    o.u.text.lineEnd = IntPoint{300, 300};
    o.u.text.flags = 0x20;  // a simple label line
    const IntPoint centre{0, 0};
    ASSERT_EQ(1, ObjApplyHandleEdit(nullptr, &o, nullptr, nullptr, kPickRotate, nullptr, nullptr, nullptr,
                                    &centre, nullptr, 900));
    EXPECT_EQ(900, o.u.text.angle);
    // The box's lower right corner turns up above its lower left one.
    EXPECT_NEAR(0, o.u.text.rotated[3].x, 1);
    EXPECT_NEAR(100, o.u.text.rotated[3].y, 1);
    // The bounds hold the turned box and the line's end.
    EXPECT_EQ(-20, o.bounds.x1);
    EXPECT_EQ(300, o.bounds.y2);
    const IntPoint from{0, 0}, to{10, 10};
    ASSERT_EQ(1, ObjApplyHandleEdit(nullptr, &o, nullptr, nullptr, kPickSelected, &from, &to, nullptr,
                                    nullptr, nullptr, 0));
    EXPECT_EQ(10, o.u.text.box.x1);
    EXPECT_EQ(300, o.u.text.lineEnd.x);
    EXPECT_EQ(300, o.bounds.x2);
    ASSERT_EQ(1, ObjApplyHandleEdit(nullptr, &o, nullptr, nullptr, kPickLabelLine, &from, &to, nullptr,
                                    nullptr, nullptr, 0));
    EXPECT_EQ(10, o.u.text.lineEnd.x);
    EXPECT_EQ(10, o.u.text.box.x1);
    ObjFreeData(&o);
    // Fitting a rectangle.
    InitMapObject(&o, kObjRect);
    o.bounds = IntRect{0, 0, 10, 10};
    const IntRect into{100, 200, 300, 250};
    ASSERT_EQ(1, ObjFitToRect(&o, &into));
    EXPECT_EQ(100, o.bounds.x1);
    EXPECT_EQ(250, o.bounds.y2);
    ObjFreeData(&o);
}

}  // namespace
