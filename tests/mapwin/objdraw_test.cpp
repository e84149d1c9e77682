// Every map object kind drawn into a 64 x 64 window image through the
// identity transform, read back pixel by pixel.
#include "mapwin/objdraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/xform.h"
#include "core/memory.h"
#include "draw/text.h"
#include "geometry/objattr.h"
#include "mapwin/labelpass.h"
#include "tests/geometry/geomtest.h"
#include "tests/support/colours.h"
#include "tests/support/drawwindow.h"

namespace {

ObjDrawStyle Style() {
    ObjDrawStyle s{};
    s.linePen = PenStyle{1, 2, 0, kBlue};
    s.borderPen = PenStyle{1, 2, 0, kBlack};
    s.brush = BrushStyle{2, kMidGreen, kWhite, 0};
    std::strcpy(s.font.faceName, "Arial");
    s.font.pointSize = 10;
    s.font.foreColour = kRed;
    s.font.backColour = kWhite;
    s.symbol.shape = 32;
    s.symbol.colour = kRed;
    s.symbol.size = 9;  // 12 pixels at 96 per inch: the square of shape 32 is 9 x 9
    s.symbol.kind = kSymbolVector;
    return s;
}

MemHandle NewObj(ObjectKind kind, MapObject** o) {
    MemHandle h = nullptr;
    EXPECT_TRUE(NewMapObject(&h, o, kind, 0));
    return h;
}

struct ObjDrawTest : ::testing::Test {
    DrawTestWindow win{64, 64};
    ObjDrawStyle style = Style();
    void SetUp() override { ASSERT_TRUE(win.ok); }
    void Draw(MapObject* o, int skip = 0) {
        win.fill(kWhite);
        EXPECT_TRUE(ObjDraw(win.w, o, XformIdentity(), &style, 0, 0, 0, skip));
    }
    int CountIn(std::uint32_t c, int h1, int v1, int h2, int v2) const {
        int n = 0;
        for (int v = v1; v < v2; ++v)
            for (int h = h1; h < h2; ++h) n += win.px(h, v) == c;
        return n;
    }
};

TEST_F(ObjDrawTest, Rectangle) {
    MapObject* o = nullptr;
    ObjPtr h(NewObj(kObjRect, &o));
    o->bounds = IntRect{10, 10, 30, 20};
    Draw(o);
    // Outline on the first and last pixel rows and columns, the brush inside,
    // nothing at or past the right and bottom edges.
    for (int v = 0; v < 24; ++v)
        for (int h = 0; h < 34; ++h) {
            std::uint32_t want = kWhite;
            if (h >= 10 && h < 30 && v >= 10 && v < 20)
                want = (h == 10 || h == 29 || v == 10 || v == 19) ? kBlack : kMidGreen;
            ASSERT_EQ(want, win.px(h, v)) << h << "," << v;
        }
}

TEST_F(ObjDrawTest, FrameDrawsAsItsRectangle) {
    MapObject* o = nullptr;
    ObjPtr h(NewObj(kObjFrame, &o));
    o->bounds = IntRect{4, 4, 20, 12};
    Draw(o);
    EXPECT_EQ(kBlack, win.px(4, 4));
    EXPECT_EQ(kMidGreen, win.px(10, 8));
    EXPECT_EQ(kWhite, win.px(20, 8));
}

TEST_F(ObjDrawTest, Point) {
    MapObject* o = nullptr;
    ObjPtr h(NewObj(kObjPoint, &o));
    o->u.point.x = 20;
    o->u.point.y = 30;
    Draw(o);
    EXPECT_EQ(kRed, win.px(20, 30));
    EXPECT_EQ(kRed, win.px(16, 26));
    EXPECT_EQ(kWhite, win.px(15, 30));
    EXPECT_EQ(kWhite, win.px(25, 30));
    EXPECT_EQ(81, win.count(kRed, 64, 64));  // the shipped square 32: 70 % of the extent
}

TEST_F(ObjDrawTest, Line) {
    MapObject* o = nullptr;
    ObjPtr h(NewObj(kObjLine, &o));
    o->u.line = {5, 40, 58, 40};
    Draw(o);
    EXPECT_EQ(kBlue, win.px(5, 40));
    EXPECT_EQ(kBlue, win.px(57, 40));
    EXPECT_EQ(53, win.count(kBlue, 64, 64));
}

TEST_F(ObjDrawTest, Polyline) {
    ObjPtr o(MakePoly(kObjPolyline, {{{5, 5}, {50, 5}, {50, 50}}}));
    Draw(o.get());
    EXPECT_EQ(kBlue, win.px(20, 5));
    EXPECT_EQ(kBlue, win.px(50, 30));
    EXPECT_EQ(kWhite, win.px(20, 30));
    EXPECT_EQ(90, win.count(kBlue, 64, 64));
}

TEST_F(ObjDrawTest, RegionWithHole) {
    ObjPtr o(MakePoly(kObjRegion, {Square(10, 10, 40), Square(25, 25, 10)}));
    ObjSections(o.get())[0].holeCount = 1;
    Draw(o.get());
    EXPECT_EQ(kMidGreen, win.px(15, 15));
    EXPECT_EQ(kWhite, win.px(30, 30));  // the hole
    EXPECT_EQ(kBlack, win.px(10, 30));  // outer outline
    EXPECT_EQ(kBlack, win.px(25, 30));  // the hole's outline
    EXPECT_EQ(kWhite, win.px(5, 5));
    EXPECT_EQ(kWhite, win.px(55, 55));
}

TEST_F(ObjDrawTest, Arc) {
    MapObject* o = nullptr;
    ObjPtr h(NewObj(kObjArc, &o));
    o->u.arc.rect = IntRect{10, 10, 50, 50};
    o->u.arc.start = 0;
    o->u.arc.end = 900;
    Draw(o);
    // Data y grows downwards here: the quarter from 0 to 90 degrees is the lower right.
    EXPECT_GT(CountIn(kBlue, 30, 30, 64, 64), 20);
    EXPECT_EQ(0, CountIn(kBlue, 0, 0, 29, 29));
    EXPECT_EQ(0, CountIn(kBlue, 0, 31, 28, 64));
}

TEST_F(ObjDrawTest, RoundedRectangle) {
    MapObject* o = nullptr;
    ObjPtr h(NewObj(kObjRoundRect, &o));
    o->bounds = IntRect{10, 10, 50, 40};
    o->u.roundRect.cornerX = 16;
    o->u.roundRect.cornerY = 16;
    Draw(o);
    EXPECT_EQ(kWhite, win.px(10, 10));  // the corner is cut
    EXPECT_EQ(kBlack, win.px(30, 10));
    EXPECT_EQ(kMidGreen, win.px(30, 25));
    // The window layer puts the left outline of a rounded rectangle one pixel
    // further left than that of a plain one.
    EXPECT_TRUE(win.px(9, 25) == kBlack || win.px(10, 25) == kBlack);
    EXPECT_EQ(kWhite, win.px(8, 25));
}

TEST_F(ObjDrawTest, Ellipse) {
    MapObject* o = nullptr;
    ObjPtr h(NewObj(kObjEllipse, &o));
    o->bounds = IntRect{10, 10, 50, 40};
    Draw(o);
    EXPECT_EQ(kMidGreen, win.px(30, 25));
    EXPECT_EQ(kWhite, win.px(11, 11));
    EXPECT_EQ(kWhite, win.px(48, 38));
    EXPECT_EQ(kBlack, win.px(30, 10));
}

// Every filled kind keeps its brush inside whatever its border pen's width.
TEST_F(ObjDrawTest, ThickBorderPensLeaveTheBrushInside) {
    struct Kind {
        const char* name;
        ObjectKind kind;
    };
    const Kind kinds[] = {{"region", kObjRegion},
                          {"region with a hole", kObjRegion},
                          {"rectangle", kObjRect},
                          {"rounded rectangle", kObjRoundRect},
                          {"ellipse", kObjEllipse}};
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        for (std::int16_t width = 1; width <= 7; ++width) {
            SCOPED_TRACE(std::string(kinds[k].name) + " pen width " + std::to_string(width));
            style.borderPen = PenStyle{width, 2, 0, kBlack};
            MapObject* o = nullptr;
            MemHandle h = nullptr;
            if (kinds[k].kind == kObjRegion) {
                std::vector<Ring> rings = {Square(6, 6, 52)};
                if (k == 1) rings.push_back(Square(40, 40, 10));
                h = MakePoly(kObjRegion, rings);
                o = static_cast<MapObject*>(h);
                if (k == 1) ObjSections(o)[0].holeCount = 1;
            } else {
                h = NewObj(kinds[k].kind, &o);
                o->bounds = IntRect{6, 6, 58, 58};
                if (kinds[k].kind == kObjRoundRect) o->u.roundRect.cornerX = o->u.roundRect.cornerY = 10;
            }
            ObjPtr held(h);
            Draw(o);
            EXPECT_EQ(kMidGreen, win.px(32, 32));
            EXPECT_EQ(kMidGreen, win.px(32, 18));
            // The outline on the top edge (a rounded rectangle's lies one pixel further out).
            EXPECT_TRUE(win.px(32, 6) == kBlack || win.px(32, 5) == kBlack);
            if (k == 1) {
                EXPECT_EQ(kWhite, win.px(45, 45));  // the hole stays empty
            }
            EXPECT_LT(CountIn(kBlack, 0, 0, 64, 64), 4 * 54 * (width + 2));
        }
    }
}

TEST_F(ObjDrawTest, Text) {
    MapObject* o = nullptr;
    ObjPtr h(NewObj(kObjText, &o));
    ASSERT_TRUE(ObjSetText(o, "Ab"));
    o->u.text.box = IntRect{5, 5, 45, 25};
    o->bounds = o->u.text.box;
    Draw(o);
    int inside = CountIn(kRed, 5, 5, 45, 26), all = win.count(kRed, 64, 64);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(all, inside);
    FontStyle used;
    ASSERT_TRUE(FontRecFromDc(win.w, &used));
    EXPECT_STREQ("Liberation Sans", used.faceName);  // Arial is not installed here
}

TEST_F(ObjDrawTest, Multipoint) {
    MapObject* o = nullptr;
    ObjPtr h(NewObj(kObjMultipoint, &o));
    IntPoint pts[2] = {{15, 15}, {45, 45}};
    ASSERT_TRUE(ObjMultipointAppend(o, 2, pts));
    Draw(o);
    EXPECT_EQ(kRed, win.px(15, 15));
    EXPECT_EQ(kRed, win.px(45, 45));
    EXPECT_EQ(kWhite, win.px(30, 30));
    EXPECT_EQ(162, win.count(kRed, 64, 64));
}

TEST_F(ObjDrawTest, CollectionDrawsItsPartsUnlessSkipped) {
    ObjPtr region(MakePoly(kObjRegion, {Square(5, 5, 20)}));
    ObjPtr line(MakePoly(kObjPolyline, {{{30, 50}, {60, 50}}}));
    MapObject* mp = nullptr;
    ObjPtr multi(NewObj(kObjMultipoint, &mp));
    IntPoint pt{50, 15};
    ASSERT_TRUE(ObjMultipointAppend(mp, 1, &pt));
    MapObject* c = nullptr;
    ObjPtr coll(NewObj(kObjCollection, &c));
    FreeHandle(&c->data);          // the collection keeps no block of its own here
    c->flags |= kObjFlagBorrowed;  // the parts belong to the test
    c->u.collection.region = region.get();
    c->u.collection.polyline = line.get();
    c->u.collection.multipoint = mp;
    Draw(c);
    EXPECT_EQ(kMidGreen, win.px(15, 15));
    EXPECT_EQ(kBlue, win.px(45, 50));
    EXPECT_EQ(kRed, win.px(50, 15));
    Draw(c, kSkipRegion | kSkipMultipoint);
    EXPECT_EQ(kWhite, win.px(15, 15));
    EXPECT_EQ(kBlue, win.px(45, 50));
    EXPECT_EQ(kWhite, win.px(50, 15));
    c->u.collection = {};
}

// The bounds of the pixels of one colour: {left, top, right, bottom}, right
// and bottom outside; all zero when there is none.
struct Box {
    int l = 0, t = 0, r = 0, b = 0;
};
Box BoundsOf(const DrawTestWindow& win, std::uint32_t c, int width, int height) {
    Box b{width, height, -1, -1};
    for (int v = 0; v < height; ++v)
        for (int h = 0; h < width; ++h)
            if (win.px(h, v) == c) {
                b.l = std::min(b.l, h), b.t = std::min(b.t, v);
                b.r = std::max(b.r, h + 1), b.b = std::max(b.b, v + 1);
            }
    return b.r < 0 ? Box{} : b;
}

TEST_F(ObjDrawTest, TextLabelLineByKindAndLength) {
    struct Case {
        std::int16_t kind;
        IntPoint end;
        bool line;
    } cases[] = {
        {0, {55, 55}, false},  // no label line
        {1, {55, 55}, true},
        {2, {55, 55}, true},
        {1, {30, 20}, false},  // the end lies within a handle of the box corner
    };
    int plainNearEnd = 0;
    for (const Case& c : cases) {
        MapObject* o = nullptr;
        ObjPtr h(NewObj(kObjText, &o));
        ASSERT_TRUE(ObjSetText(o, "Ab"));
        o->u.text.box = IntRect{5, 5, 25, 15};
        o->bounds = o->u.text.box;
        SetObjectAttribute(o, kAttrTextLabelLine, &c.kind);
        SetObjectAttribute(o, kAttrTextLineEnd, &c.end);
        Draw(o);
        int all = win.count(kBlue, 64, 64);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        if (!c.line) {
            EXPECT_EQ(0, all);
            continue;
        }
        // From the box's nearest corner (25, 15) to the end point.
        EXPECT_EQ(kBlue, win.px(40, 35));
        EXPECT_EQ(kBlue, win.px(54, 54));
        int nearEnd = CountIn(kBlue, 45, 45, 60, 60);
        if (c.kind == 1) plainNearEnd = nearEnd;
        if (c.kind == 2) {
            EXPECT_GT(nearEnd, plainNearEnd + 5);  // the arrow head
        }
    }
}

TEST_F(ObjDrawTest, EditHandlesFollowTheObjectKind) {
    ObjPtr line(MakePoly(kObjPolyline, {{{10, 10}, {50, 10}, {50, 50}}}));
    ObjPtr region(MakePoly(kObjRegion, {Square(10, 10, 40)}));
    const IntPoint centroid{24, 36};
    ASSERT_TRUE(SetObjectAttribute(region.get(), kAttrLabelPoint, &centroid));
    style.brush = BrushStyle{2, kMidGreen, kWhite, 0};
    auto drawWith = [&](MapObject* o, int nodes, int centroid, int sections) {
        win.fill(kWhite);
        EXPECT_TRUE(ObjDraw(win.w, o, XformIdentity(), &style, nodes, centroid, sections, 0));
    };
    // Node handles on a polyline: a black square on every node.
    drawWith(line.get(), 1, 0, 0);
    EXPECT_EQ(kBlack, win.px(8, 8));
    EXPECT_EQ(kBlack, win.px(52, 12));
    EXPECT_EQ(kBlack, win.px(48, 48));
    // Section handles: the first node only.
    drawWith(line.get(), 0, 0, 1);
    EXPECT_EQ(kBlack, win.px(8, 8));
    EXPECT_NE(kBlack, win.px(52, 12));
    // A centroid handle on a polyline and node handles on a region draw nothing.
    drawWith(line.get(), 0, 1, 0);
    EXPECT_EQ(0, win.count(kBlack, 64, 64));
    drawWith(region.get(), 1, 0, 0);
    EXPECT_EQ(kWhite, win.px(8, 8));
    EXPECT_EQ(kMidGreen, win.px(24, 36));
    // The centroid handle of a region sits on its centroid.
    drawWith(region.get(), 0, 1, 0);
    EXPECT_EQ(kBlack, win.px(24, 36));
    EXPECT_EQ(kBlack, win.px(26, 34));
    EXPECT_EQ(kMidGreen, win.px(30, 30));
}

TEST(ObjDrawRotated, TwoLinesTurnAsOneBlock) {
    // A two-line text at 90 degrees covers the transpose of its upright
    // footprint: the second line lies beside the first, not below it.
    DrawTestWindow win(120, 120);
    ASSERT_TRUE(win.ok);
    ObjDrawStyle style = Style();
    Box seen[2];
    const std::int16_t angles[2] = {0, 900};
    for (int i = 0; i < 2; ++i) {
        MapObject* o = nullptr;
        ObjPtr h(NewObj(kObjText, &o));
        ASSERT_TRUE(ObjSetText(o, "HHHH\nHHHH"));
        o->u.text.box = IntRect{30, 70, 80, 100};
        o->bounds = o->u.text.box;
        o->u.text.angle = angles[i];
        win.fill(kWhite);
        EXPECT_TRUE(ObjDraw(win.w, o, XformIdentity(), &style, 0, 0, 0, 0));
        seen[i] = BoundsOf(win, kRed, 120, 120);
        ASSERT_GT(seen[i].r, seen[i].l);
    }
    int w0 = seen[0].r - seen[0].l, h0 = seen[0].b - seen[0].t;
    int w1 = seen[1].r - seen[1].l, h1 = seen[1].b - seen[1].t;
    EXPECT_GT(w0, h0);  // upright: wider than high
    EXPECT_NEAR(w1, h0, 3);
    EXPECT_NEAR(h1, w0, 3);
    // Turned about the box's first corner: the text rises above it.
    EXPECT_LE(seen[1].b, 71);
}

TEST(ObjDrawStoredBox, ALabelDrawsFromItsStoredTurnedBox) {
    // A text laid out in window pixels (flag bits 0 and 8) keeps its turned
    // box: its data box, far off the window, is not looked at, and the font
    // keeps its size instead of growing to fill the box.
    DrawTestWindow win(64, 64);
    ASSERT_TRUE(win.ok);
    ObjDrawStyle style = Style();
    struct Case {
        std::int16_t angle;
        IntPoint box[4];
        Box within;  // where the text may fall
    } cases[] = {
        {0, {{10, 10}, {50, 10}, {50, 50}, {10, 50}}, {10, 10, 50, 50}},
        // Turned a quarter counter-clockwise about its first corner (10, 50).
        {900, {{10, 50}, {10, 10}, {50, 10}, {50, 50}}, {10, 10, 50, 50}},
    };
    Box seen[2];
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        MapObject* o = nullptr;
        ObjPtr h(NewObj(kObjText, &o));
        ASSERT_TRUE(ObjSetText(o, "HHH"));
        std::int16_t one = 1;
        SetObjectAttribute(o, kAttrTextFlag0, &one);
        SetObjectAttribute(o, kAttrTextFlag8, &one);
        o->u.text.box = IntRect{5000, 5000, 5400, 5400};
        o->bounds = o->u.text.box;
        o->u.text.angle = c.angle;
        for (int k = 0; k < 4; ++k) o->u.text.rotated[k] = c.box[k];
        win.fill(kWhite);
        EXPECT_TRUE(ObjDraw(win.w, o, XformIdentity(), &style, 0, 0, 0, 0));
        seen[i] = BoundsOf(win, kRed, 64, 64);
        ASSERT_GT(seen[i].r, seen[i].l) << c.angle;
        // The label pass draws the same label onto the same pixels.
        std::vector<int> drawn;
        for (int v = 0; v < 64; ++v)
            for (int x = 0; x < 64; ++x) drawn.push_back(win.px(x, v) == kRed);
        o->u.text.font = style.font;
        win.fill(kWhite);
        EXPECT_TRUE(MapLabelDrawObject(win.w, o, nullptr, XformIdentity()));
        int differ = 0;
        for (int v = 0; v < 64; ++v)
            for (int x = 0; x < 64; ++x) differ += (win.px(x, v) == kRed) != (drawn[v * 64 + x] != 0);
        EXPECT_EQ(0, differ) << c.angle;
        EXPECT_GE(seen[i].l, c.within.l) << c.angle;
        EXPECT_GE(seen[i].t, c.within.t) << c.angle;
        EXPECT_LE(seen[i].r, c.within.r) << c.angle;
        EXPECT_LE(seen[i].b, c.within.b) << c.angle;
    }
    // Upright: the text starts at the box's left edge and top, a 10 point
    // line high (13 pixels at 96 per inch), far less than the box.
    EXPECT_LE(seen[0].l, 12);
    EXPECT_LE(seen[0].t, 14);
    EXPECT_LT(seen[0].b - seen[0].t, 16);
    // Turned: the same footprint transposed, reading upwards from the corner.
    EXPECT_NEAR(seen[1].r - seen[1].l, seen[0].b - seen[0].t, 2);
    EXPECT_NEAR(seen[1].b - seen[1].t, seen[0].r - seen[0].l, 2);
    EXPECT_GE(seen[1].b, 46);
    EXPECT_LE(seen[1].l, 12);
}

}  // namespace
