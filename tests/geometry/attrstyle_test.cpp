/*
 * Checks how map objects answer for their attributes and styles. Attributes are read and written
 * by numeric code through an untyped buffer, whose type has to suit the code, and the result tells
 * whether the object's kind has that attribute. Styles pass from one object to another where the
 * kinds allow it, with the shared CurrentStyles as the fallback. Collections take their label
 * point and brush from the parts added to them, which are recalculated before they go in.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "geometry/collection.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "tests/geometry/geomtest.h"

// Each row asks a freshly initialised object for one code. Only the result is compared, so the
// buffer is simply made large enough for whatever value is written.
TEST(Attributes, CodesApplyByKind) {
    struct Case {
        ObjectKind kind;
        int code;
        bool get;
    };
    const Case cases[] = {
        {kObjPoint, kAttrPen, false},
        {kObjMultipoint, kAttrPen, true},
        {kObjText, kAttrPen, true},
        {kObjPolyline, kAttrBrush, false},
        {kObjText, kAttrBrush, false},
        {kObjRect, kAttrBrush, true},
        {kObjRegion, kAttrPolySmooth, false},
        {kObjPolyline, kAttrPolySmooth, true},
        {kObjPoint, kAttrSymbol, true},
        {kObjLine, kAttrSymbol, false},
        {kObjCollection, kAttrSectionCount, false},
        {kObjFrame, kAttrFrameTitle, true},
        {kObjText, kAttrFrameTitle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << "/" << c.code);
        MapObject o;
        InitMapObject(&o, c.kind);
        unsigned char buf[256];
        EXPECT_EQ(GetObjectAttribute(&o, c.code, buf) != 0, c.get);
    }
}

TEST(Attributes, NotEmptyAndSectionCounts) {
    MapObject empty;
    InitMapObject(&empty, kObjRegion);
    // Starting from -1 shows that the 0 below was really written and not left over.
    std::int16_t v = -1;
    ASSERT_TRUE(GetObjectAttribute(&empty, kAttrNotEmpty, &v));
    EXPECT_EQ(v, 0);
    MapObject line;
    InitMapObject(&line, kObjLine);
    ASSERT_TRUE(GetObjectAttribute(&line, kAttrNotEmpty, &v));
    EXPECT_EQ(v, 1);
    // This attribute can be read but not set, even on a kind that has it.
    EXPECT_FALSE(SetObjectAttribute(&line, kAttrNotEmpty, &v));

    // The section's index is added to the base code: + 1 is the triangle with 3 nodes, and + 2
    // lies past the last ring and is refused. The real total is 7, the triangle's 3 and the
    // square's 4; the other total is 9, higher by one for each of the two rings.
    ObjPtr r(MakePoly(kObjRegion, {Square(0, 0, 10), Ring{{0, 0}, {1, 0}, {0, 1}}}));
    std::int32_t n = 0;
    ASSERT_TRUE(GetObjectAttribute(r.get(), kAttrSectionNodes + 1, &n));
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(GetObjectAttribute(r.get(), kAttrSectionNodes + 2, &n));
    ASSERT_TRUE(GetObjectAttribute(r.get(), kAttrNodeTotal, &n));
    EXPECT_EQ(n, 9);
    ASSERT_TRUE(GetObjectAttribute(r.get(), kAttrRealNodeTotal, &n));
    EXPECT_EQ(n, 7);
}

TEST(Attributes, TextFlagsAndString) {
    ObjPtr t;
    MapObject* o = nullptr;
    ASSERT_TRUE(NewMapObject(&t.h, &o, kObjText, 0));
    std::int16_t just = 2;
    ASSERT_TRUE(SetObjectAttribute(o, kAttrTextJustify, &just));
    std::int16_t bad = 5;
    // An out-of-range value is not reported: the call still succeeds, and the earlier 2 stays in
    // place.
    ASSERT_TRUE(SetObjectAttribute(o, kAttrTextJustify, &bad));
    std::int16_t got = 0;
    ASSERT_TRUE(GetObjectAttribute(o, kAttrTextJustify, &got));
    EXPECT_EQ(got, 2);
    std::int16_t spacing = 1, line = 2;
    ASSERT_TRUE(SetObjectAttribute(o, kAttrTextSpacing, &spacing));
    ASSERT_TRUE(SetObjectAttribute(o, kAttrTextLabelLine, &line));
    // The three settings share one flags word: justification from bit 1, spacing from bit 3, label
    // line from bit 5. Here that is 4 + 8 + 64 = 76, and comparing the whole word also shows that
    // no other bit is set.
    EXPECT_EQ(o->u.text.flags, (2u << 1) | (1u << 3) | (2u << 5));
    EXPECT_TRUE(ObjTextHasLabelLine(o));

    ASSERT_TRUE(SetObjectAttribute(o, kAttrTextString, "North Quay"));
    char buf[32];
    ASSERT_TRUE(GetObjectAttribute(o, kAttrTextString, buf));
    EXPECT_STREQ(buf, "North Quay");
    // The length leaves out the terminating null: "North Quay" has 10 characters.
    EXPECT_EQ(o->u.text.length, 10);

    // The corners form an upright rectangle, so the bounds equal the box itself. The point at x =
    // 11 is just one unit beyond the right edge.
    IntPoint corners[4] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    ASSERT_TRUE(SetObjectAttribute(o, kAttrTextRotatedBox, corners));
    IntRect rb;
    ASSERT_TRUE(GetObjectAttribute(o, kAttrTextRotatedBounds, &rb));
    EXPECT_TRUE(rb == (IntRect{0, 0, 10, 5}));
    IntPoint in{5, 2}, out{11, 2};
    EXPECT_TRUE(ObjTextBoxContains(o, &in));
    EXPECT_FALSE(ObjTextBoxContains(o, &out));
}

TEST(Attributes, CollectionLabelPointComesFromFirstPart) {
    ObjPtr c;
    MapObject* co = nullptr;
    ASSERT_TRUE(NewMapObject(&c.h, &co, kObjCollection, 0));
    IntPoint keep{-7, -7};
    ASSERT_TRUE(GetObjectAttribute(co, kAttrLabelPoint, &keep));  // no part: unchanged, still 1
    EXPECT_EQ(keep.x, -7);
    MapObject mp;
    InitMapObject(&mp, kObjMultipoint);
    IntPoint pts[2] = {{4, 4}, {6, 6}};
    mp.data = nullptr;
    ASSERT_TRUE(ObjSetKind(&mp, kObjMultipoint, 0));
    ASSERT_TRUE(ObjMultipointAppend(&mp, 2, pts));
    // The label compared below is the multipoint's own stored one, so it is worked out before the
    // part is added.
    ObjRecalc(&mp, 0);
    ASSERT_TRUE(ObjCollAddObject(co, &mp, 0));
    IntPoint label;
    ASSERT_TRUE(GetObjectAttribute(co, kAttrLabelPoint, &label));
    EXPECT_TRUE(label == mp.u.multipoint.label);
    // The multipoint is a plain local and not held by an ObjPtr, so its data is freed by hand,
    // after the last use of its label.
    ObjFreeData(&mp);
}

TEST(Styles, CopyBetweenKinds) {
    // CurrentStyles is shared by the whole program, so the old value is kept here and written back
    // on the last line.
    CurrentStylesRec saved = CurrentStyles;
    CurrentStyles.linePen = PenStyle{2, 2, 0, 0xABCDEF};
    ObjPtr region(MakePoly(kObjRegion, {Square(0, 0, 5)}));
    region->pen = PenStyle{4, 3, 0, 0xFF0000};
    region->brush = BrushStyle{5, 255, 0, 0};
    ObjPtr poly(MakePoly(kObjPolyline, {Ring{{0, 0}, {1, 1}}}));
    poly->pen = PenStyle{1, 2, 0, 0};
    // ObjCopyStyle takes the target first, while ObjCopyStyleFrom takes the source first. A
    // region's style is refused for a polyline, and the refusal leaves the polyline's pen as it
    // was.
    EXPECT_EQ(ObjCopyStyle(poly.get(), region.get()), 0);
    EXPECT_EQ(poly->pen.colour, 0u);
    ASSERT_TRUE(ObjCopyStyleFrom(region.get(), poly.get()));
    EXPECT_EQ(poly->pen.colour, 0xABCDEFu) << "refused copy falls back to the current line pen";

    ObjPtr text;
    MapObject* t = nullptr;
    ASSERT_TRUE(NewMapObject(&text.h, &t, kObjText, 0));
    t->pen = PenStyle{3, 2, 0, 0x00FF00};
    // Unlike the region, a text object can give its pen to a polyline.
    EXPECT_EQ(ObjCopyStyle(poly.get(), t), 1);
    EXPECT_EQ(poly->pen.colour, 0x00FF00u);

    MapObject point, multi;
    InitMapObject(&point, kObjPoint);
    InitMapObject(&multi, kObjMultipoint);
    point.u.point.symbol.shape = 40;
    EXPECT_EQ(ObjCopyStyle(&multi, &point), 1);
    EXPECT_EQ(multi.u.multipoint.symbol.shape, 40);

    ObjPtr other(MakePoly(kObjPolyline, {Ring{{0, 0}, {1, 1}}}));
    // The smooth flag travels with the pen. The colour expected in the copy is the one this
    // polyline took from the text above.
    poly->u.poly.flags |= kPolySmooth;
    ASSERT_TRUE(ObjCopyStyleFrom(poly.get(), other.get()));
    EXPECT_EQ(other->pen.colour, 0x00FF00u);
    EXPECT_TRUE(other->u.poly.flags & kPolySmooth);
    CurrentStyles = saved;
}

TEST(Styles, CollectionsAndWidthCodes) {
    ObjPtr c;
    MapObject* co = nullptr;
    ASSERT_TRUE(NewMapObject(&c.h, &co, kObjCollection, 0));
    // An empty collection has no brush to give, and the call returns 0 even with a null output.
    EXPECT_EQ(ObjGetBrush(co, nullptr), 0);
    ObjPtr r(MakePoly(kObjRegion, {Square(0, 0, 5)}));
    r->brush.foreColour = 77;
    ObjRecalc(r.get(), 1);
    ASSERT_TRUE(ObjCollAddObject(co, r.get(), 0));
    BrushStyle b;
    ASSERT_TRUE(ObjGetBrush(co, &b));
    EXPECT_EQ(b.foreColour, 77u);

    // The numbers fit a code of 10 plus tenths of a point: 1.25 points is 12.5 tenths, rounded to
    // 13, hence 23. Going back gives 1.3, so a width can change on the round trip. Code 9 still
    // means pixels, and 10 no longer does.
    EXPECT_EQ(PointsToPenWidthCode(1.25), 23);
    EXPECT_DOUBLE_EQ(PenWidthCodeToPoints(23), 1.3);
    EXPECT_TRUE(PenWidthCodeIsPixels(9));
    EXPECT_FALSE(PenWidthCodeIsPixels(10));
}
