// Selection highlights and handles drawn into a window image: the handle
// list of each kind of object, the handle squares, and the inverting drawing
// that a second identical drawing takes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "coordsys/xform.h"
#include "core/memory.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "mapwin/maphighlight.h"
#include "mapwin/mapreshape.h"
#include "mapwin/textlayout.h"
#include "tests/support/colours.h"
#include "tests/support/drawwindow.h"

namespace {

// Builds small map objects by hand, runs the handle and highlight code on them and compares the
// results with known handle kinds, coordinates and pixels. The helpers at the top make the styles
// and objects that several tests share. The handle list and handle square tests need no window,
// while the later ones draw into the fixture's 80 by 80 window and read its pixels back. Those
// tests fill the window before they draw, since the colours they expect depend on the background.
// The transform passed is the identity, so an object's coordinates can be read directly as pixels.
MapRowStyle Styles() {
    MapRowStyle s{};
    s.linePen = PenStyle{1, 2, 0, kRed};
    s.borderPen = PenStyle{0, 1, 0, 0};
    s.brush = BrushStyle{2, kRed, kWhite, 0};
    s.symbol.colour = kRed;
    s.symbol.size = 6;
    return s;
}

// Keeps the order in which the handles were computed, so a comparison with the result checks order
// and count as well as kinds. Entries of the array from n on are left unread because they were not
// filled.
std::vector<std::int16_t> Kinds(const MapObject* o) {
    ObjHandle hs[kObjHandlesMax];
    int n = ObjComputeHandles(nullptr, o, XformIdentity(), hs);
    std::vector<std::int16_t> k;
    for (int i = 0; i < n; ++i) k.push_back(hs[i].kind);
    return k;
}

MapObject Line(int x1, int y1, int x2, int y2) {
    MapObject o;
    InitMapObject(&o, kObjLine);
    o.u.line.x1 = x1;
    o.u.line.y1 = y1;
    o.u.line.x2 = x2;
    o.u.line.y2 = y2;
    // The bounds are sorted but the ends are not: Line(10, 30, 30, 10) keeps y1 = 30 and y2 = 10
    // while its bounds become (10, 10, 30, 30). The slope can therefore be told only from the
    // ends.
    o.bounds = IntRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    return o;
}

MapObject Text(bool labelLine) {
    MapObject o;
    InitMapObject(&o, kObjText);
    // The corners run from the top left through top right and bottom right to bottom left, and
    // agree with the bounds set below.
    o.u.text.rotated[0] = {10, 10};
    o.u.text.rotated[1] = {40, 10};
    o.u.text.rotated[2] = {40, 20};
    o.u.text.rotated[3] = {10, 20};
    o.bounds = IntRect{10, 10, 40, 20};
    if (labelLine) {
        std::int16_t kind = 1;
        SetObjectAttribute(&o, kAttrTextLabelLine, &kind);
        // The end lies outside the text's bounds, so its handle cannot be mistaken for one of the
        // four corners.
        o.u.text.lineEnd = IntPoint{50, 50};
    }
    return o;
}

TEST(Handles, EachKindGetsItsHandles) {
    MapObject point;
    InitMapObject(&point, kObjPoint);
    point.u.point.x = 20;
    point.u.point.y = 30;
    MapObject rect;
    InitMapObject(&rect, kObjRect);
    rect.bounds = IntRect{10, 10, 30, 40};
    // Both lines have the same bounds, so the different corner kinds expected for them must come
    // from the order of their ends.
    MapObject down = Line(10, 10, 30, 30), up = Line(10, 30, 30, 10);
    MapObject plain = Text(false), withLine = Text(true);
    struct Case {
        const char* what;
        const MapObject* o;
        std::vector<std::int16_t> kinds;
    } cases[] = {
        {"point", &point, {kHandleMove}},
        {"line down to the right", &down, {kHandleTopLeft, kHandleBottomRight, kHandleRotate}},
        {"line up to the right", &up, {kHandleTopRight, kHandleBottomLeft, kHandleRotate}},
        {"rectangle",
         &rect,
         {kHandleTopLeft, kHandleTopRight, kHandleBottomRight, kHandleBottomLeft, kHandleRotate}},
        {"text", &plain, {kHandleMove, kHandleMove, kHandleMove, kHandleMove, kHandleRotate}},
        {"text with a label line",
         &withLine,
         {kHandleMove, kHandleMove, kHandleMove, kHandleMove, kHandleLabelLine, kHandleRotate}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.kinds, Kinds(c.o));
    }
    // The rotation handle of an unrotated object lies out from its lower right corner.
    ObjHandle hs[kObjHandlesMax];
    int n = ObjComputeHandles(nullptr, &rect, XformIdentity(), hs);
    // The count must stop the test when it is wrong, because hs[4] is read next and would be
    // uninitialised with fewer handles.
    ASSERT_EQ(5, n);
    EXPECT_EQ(30 + HandleOffsetPixels(), hs[4].view.x);
    EXPECT_EQ(40 + HandleOffsetPixels(), hs[4].view.y);
    // The label line's end is a handle of its own.
    ASSERT_EQ(6, ObjComputeHandles(nullptr, &withLine, XformIdentity(), hs));
    // Index 4 follows the four corner handles. Here it is the label line's end, which moves the
    // rotation handle to index 5.
    EXPECT_EQ(50, hs[4].view.x);
    EXPECT_EQ(50, hs[4].view.y);
}

TEST(Handles, SquareOfOddSizeGrowsOutward) {
    MapObject rect;
    InitMapObject(&rect, kObjRect);
    MapObject line = Line(0, 0, 10, 10);
    struct Case {
        const MapObject* o;
        std::int16_t kind;
        int size;
        IntRect want;
    } cases[] = {
        {&rect, kHandleTopLeft, 6, {97, 97, 103, 103}},  // even: symmetric
        {&rect, kHandleTopLeft, 5, {98, 98, 103, 103}},
        {&rect, kHandleTopRight, 5, {97, 98, 102, 103}},
        {&rect, kHandleBottomLeft, 5, {98, 97, 103, 102}},
        {&rect, kHandleBottomRight, 5, {97, 97, 102, 102}},
        {&line, kHandleBottomRight, 5, {98, 98, 103, 103}},  // a line's ends: always down and right
    };
    // A size of 5 splits into 2 and 3 around the point at 100. For the rectangle's top left handle
    // this gives 100 - 2 = 98 and 100 + 3 = 103, and for its bottom right handle 97 and 102.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Both points of the handle are equal, so the expected square does not depend on which one
        // is used.
        ObjHandle h{c.kind, {100, 100}, {100, 100}};
        IntRect r{};
        HandleRect(c.o, &h, &r, c.size);
        EXPECT_EQ(c.want.x1, r.x1);
        EXPECT_EQ(c.want.y1, r.y1);
        EXPECT_EQ(c.want.x2, r.x2);
        EXPECT_EQ(c.want.y2, r.y2);
        EXPECT_EQ(c.size, r.x2 - r.x1);
        EXPECT_EQ(c.size, r.y2 - r.y1);
    }
}

struct HighlightDraw : ::testing::Test {
    DrawTestWindow win{80, 80};
    MapRowStyle styles = Styles();
    // A fatal failure here makes the test framework skip the test body, so no test draws into a
    // window that was not set up.
    void SetUp() override { ASSERT_TRUE(win.ok); }
    // Copies the whole image row by row, 6400 values, so a stray pixel anywhere makes two copies
    // differ.
    std::vector<std::int64_t> Pixels() const {
        std::vector<std::int64_t> p;
        for (int v = 0; v < 80; ++v)
            for (int h = 0; h < 80; ++h) p.push_back(win.px(h, v));
        return p;
    }
};

TEST_F(HighlightDraw, DrawnTwiceRestoresThePicture) {
    MapObject* region = nullptr;
    MemHandle h = nullptr;
    ASSERT_TRUE(NewMapObject(&h, &region, kObjRect, 0));
    region->bounds = IntRect{20, 20, 60, 60};
    MapObject line = Line(10, 70, 70, 10);
    for (int mode : {kHighlightHandles, kHighlightNodes, kHighlightPlain}) {
        for (MapObject* o : {region, &line}) {
            SCOPED_TRACE(mode);
            // Refilled for each of the six pairs of mode and object, so leftovers of one pair
            // cannot affect the next.
            win.fill(kMidGreen);
            std::vector<std::int64_t> before = Pixels();
            ASSERT_TRUE(ObjDrawSelected(win.w, o, XformIdentity(), 1, mode, &styles));
            // Without this check, a drawing that did nothing would pass the comparison after the
            // second call.
            EXPECT_NE(before, Pixels());
            ASSERT_TRUE(ObjDrawSelected(win.w, o, XformIdentity(), 1, mode, &styles));
            EXPECT_EQ(before, Pixels());
        }
    }
    FreeMapObject(&h);
}

TEST_F(HighlightDraw, PointShowsItsHandleOrItsHighlightBox) {
    MapObject point;
    InitMapObject(&point, kObjPoint);
    point.u.point.x = 40;
    point.u.point.y = 40;
    point.u.point.symbol.size = 6;
    // The pixel tested at 40 + half + 2 lies just outside the handle square. With a size of 6,
    // half is 3 and the pixel is 45.
    const int half = HandleSizePixels() / 2;
    // With handles: only the black handle square, no highlight box.
    win.fill(kWhite);
    ASSERT_TRUE(ObjDrawSelected(win.w, &point, XformIdentity(), 1, kHighlightHandles, &styles));
    EXPECT_EQ(kBlack, win.px(40, 40));
    EXPECT_EQ(0, win.count(kRed, 80, 80));
    EXPECT_EQ(kWhite, win.px(40 + half + 2, 40));
    // Not editable: the plain highlight box in the symbol colour.
    win.fill(kWhite);
    ASSERT_TRUE(ObjDrawSelected(win.w, &point, XformIdentity(), 0, kHighlightHandles, &styles));
    EXPECT_EQ(kRed, win.px(40, 40));
    EXPECT_EQ(0, win.count(kBlack, 80, 80));
}

TEST_F(HighlightDraw, CornersOnOnePixelDrawOneHandle) {
    MapObject* tiny = nullptr;
    MemHandle h = nullptr;
    ASSERT_TRUE(NewMapObject(&h, &tiny, kObjRect, 0));
    // An empty rectangle puts all four corners at (40, 40). Inverting white four times would end
    // at white again, so black there shows an odd number of drawings.
    tiny->bounds = IntRect{40, 40, 40, 40};
    win.fill(kWhite);
    // Four corner handles on the same square would cancel out in pairs.
    ObjDrawHandles(win.w, tiny, XformIdentity());
    EXPECT_EQ(kBlack, win.px(40, 40));
    FreeMapObject(&h);
}

TEST_F(HighlightDraw, ATextIsHighlightedOverTheBoxItDrawsIn) {
    // A short text in a wide box: it draws at the size its height gives, so
    // it takes only the left part of the box, and the highlight with it.
    MapObject text;
    InitMapObject(&text, kObjText);
    ASSERT_TRUE(ObjSetText(&text, "HH"));
    std::strcpy(text.u.text.font.faceName, "Liberation Sans");
    text.u.text.font.pointSize = 10;
    text.u.text.box = IntRect{10, 30, 70, 50};
    text.bounds = text.u.text.box;
    DRect r{};
    TextObjComputeBox(win.w, &text, XformIdentity(), &r);
    EXPECT_EQ(10, r.x1);
    EXPECT_EQ(30, r.y1);
    // Keeps the two sampled columns inside the box and apart: x2 is above 18, so x2 - 2 lies to
    // the right of x1 + 2 = 12.
    ASSERT_GT(r.x2, r.x1 + 8);
    // Leaves background to check: the loop below starts at column 56 at the latest and runs to 69,
    // at least 14 columns.
    ASSERT_LT(r.x2, 55);
    EXPECT_GT(r.y2, 40);
    EXPECT_LE(r.y2, 50);
    win.fill(kWhite);
    const std::vector<std::int64_t> before = Pixels();
    ASSERT_TRUE(ObjDrawSelected(win.w, &text, XformIdentity(), 0, kHighlightPlain, &styles));
    // With y2 above 40 and at most 50, the middle row falls between 35 and 40, well inside the
    // highlighted height.
    const int mid = static_cast<int>((r.y1 + r.y2) / 2);
    EXPECT_NE(kWhite, win.px(static_cast<int>(r.x1) + 2, mid));
    EXPECT_NE(kWhite, win.px(static_cast<int>(r.x2) - 2, mid));
    for (int h = static_cast<int>(r.x2) + 2; h < 70; ++h) EXPECT_EQ(kWhite, win.px(h, mid)) << h;
    ASSERT_TRUE(ObjDrawSelected(win.w, &text, XformIdentity(), 0, kHighlightPlain, &styles));
    EXPECT_EQ(before, Pixels());
    // The object itself is a local, but the text set by ObjSetText is released through this call.
    ObjFreeData(&text);
}

}  // namespace
