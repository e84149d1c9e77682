// Style sets and legend samples: sets of objects, equality and visibility,
// pairing of list entries, expression item names, the sample objects of each
// kind drawn into a window, and the measurements of a legend row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "coordsys/xform.h"
#include "core/messages.h"
#include "draw/draw.h"
#include "draw/text.h"
#include "geometry/collection.h"
#include "geometry/drawsvc.h"
#include "geometry/objattr.h"
#include "mapwin/objdraw.h"
#include "mapwin/styleset.h"
#include "mapwin/symbol.h"
#include "res/msgids.h"
#include "tests/geometry/geomtest.h"
#include "tests/support/colours.h"
#include "tests/support/drawwindow.h"

namespace {

// An area style with a visible border one pixel wide. Brush pattern 2 shows the fill, and passing
// 1 gives a hollow area of which only the border remains.
StyleSet Area(std::uint32_t fill, int brushPattern = 2) {
    StyleSet s;
    StyleSetInit(&s, kStyleSetArea);
    s.brush = BrushStyle{static_cast<std::uint32_t>(brushPattern), fill, kWhite, 0};
    s.borderPen = PenStyle{1, 2, 0, 0};
    return s;
}

FontStyle Font(int size) {
    FontStyle f{};
    std::strcpy(f.faceName, "DejaVu Sans");
    f.pointSize = static_cast<std::int16_t>(size);
    return f;
}

// A point yields a symbol style and a region an area style, while a text object is refused with a
// false result.
TEST(StyleSets, FromObjects) {
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    StyleSet s;
    ASSERT_TRUE(NewMapObject(&h, &o, kObjPoint, 0));
    EXPECT_TRUE(StyleSetFromObject(o, &s));
    EXPECT_EQ(kStyleSetSymbol, s.type);
    FreeMapObject(&h);
    ASSERT_TRUE(NewMapObject(&h, &o, kObjText, 0));
    EXPECT_FALSE(StyleSetFromObject(o, &s));
    FreeMapObject(&h);
    ObjPtr region(MakePoly(kObjRegion, {Square(0, 0, 10)}));
    // A hollow brush does not stop the region from giving an area style; visibility is a separate
    // question, asked by StyleSetIsInvisible.
    BrushStyle hollow{1, 0, kWhite, 0};
    SetObjectAttribute(region.get(), kAttrBrush, &hollow);
    EXPECT_TRUE(StyleSetFromObject(region.get(), &s));
    EXPECT_EQ(kStyleSetArea, s.type);
}

TEST(StyleSets, EqualityIgnoresFontsLabelsAndCounts) {
    StyleSet a = Area(kRed), b = Area(kRed);
    std::strcpy(b.label, "other");
    b.font = Font(30);
    b.count = 12;
    EXPECT_TRUE(StyleSetEqual(&a, &b));
    // One differing fill colour is enough to make the sets unequal, after differences in label,
    // font and count were passed over.
    b.brush.foreColour = kBlue;
    EXPECT_FALSE(StyleSetEqual(&a, &b));
}

TEST(StyleSets, Visibility) {
    // The first pen is the visible one. The others each change one value that hides it: pattern 1,
    // pattern 0, and width 0.
    struct Case {
        PenStyle pen;
        bool invisible;
    } pens[] = {{{1, 2, 0, 0}, false}, {{1, 1, 0, 0}, true}, {{1, 0, 0, 0}, true}, {{0, 2, 0, 0}, true}};
    for (const Case& c : pens) EXPECT_EQ(c.invisible, PenIsInvisible(&c.pen) != 0);
    SymbolStyle v{};
    v.kind = kSymbolVector;
    v.shape = 31;
    EXPECT_TRUE(SymbolIsInvisible(&v));
    // The blank shape depends on the kind of symbol: 31 for a vector symbol, 32 for a font symbol,
    // where 32 is the space character. The same shape 31 is therefore visible once the kind
    // changes.
    v.kind = kSymbolFont;
    EXPECT_FALSE(SymbolIsInvisible(&v));
    v.shape = 32;
    EXPECT_TRUE(SymbolIsInvisible(&v));
    StyleSet a = Area(kRed, 1);
    EXPECT_FALSE(StyleSetIsInvisible(&a));  // the border still shows
    a.borderPen.pattern = 1;
    EXPECT_TRUE(StyleSetIsInvisible(&a));
}

// Taking an entry marks it as used, which lets two lists be compared entry by entry without
// matching one entry twice.
TEST(StyleSets, TakeEqualPairsEntriesOneToOne) {
    StyleListRec owner;
    StyleOwnerInit(&owner, nullptr, "layer");
    StyleSet a = Area(kRed), b = Area(kBlue);
    StyleListAdd(&owner, &a, 3);
    StyleListAdd(&owner, &b, 1);
    StyleListAdd(&owner, &a, 2);
    StyleSet *first = nullptr, *second = nullptr, *third = nullptr;
    EXPECT_TRUE(StyleListTakeEqual(&owner, &a, &first));
    EXPECT_TRUE(StyleListTakeEqual(&owner, &a, &second));
    EXPECT_NE(first, second);
    // Both entries equal to a are marked by now, and the remaining entry has another colour, so
    // there is nothing left to take.
    EXPECT_FALSE(StyleListTakeEqual(&owner, &a, &third));
    StyleListResetMarks(&owner);
    EXPECT_TRUE(StyleListTakeEqual(&owner, &a, &third));
    // After the marks are cleared the search starts over and finds the same entry as the first
    // time.
    EXPECT_EQ(first, third);
    // This sums the counts of the entries, 3 + 1 + 2 = 6, and does not count the three entries
    // themselves.
    EXPECT_EQ(6, StyleListCountType(&owner, kStyleSetArea));
    StyleSetList* list = nullptr;
    EXPECT_TRUE(StyleListFirst(&owner, &list));
    EXPECT_EQ(kStyleSetArea, StyleListNext(list->first));
    // The word is the one that MapWinMarkLegendsForTable sets to 1 when a list has to be rebuilt.
    RecSetWord1(&owner, 1);
    EXPECT_EQ(1, RecGetWord1(&owner));
    // The owner was set up with a null item, and such an owner has kind 0.
    EXPECT_EQ(0, StyleListOwnerKind(&owner));
    // Frees what the owner holds; the owner itself is a local and stays usable, with a count of 0.
    ExprItemFreeAll(&owner);
    EXPECT_EQ(0, StyleListCount(&owner));
}

// Kind 1 means a legend by the objects' styles and kind 2 one by a named item. The empty name
// counts as kind 1 and is replaced by the resource text.
TEST(StyleSets, ItemNamesAndKinds) {
    ExprItem item{};
    StyleNameKind(&item, "");
    EXPECT_STREQ(LoadResString(kStrLegendByStyle), item.name);
    EXPECT_EQ(1, item.kind);
    StyleNameKind(&item, "object style");
    EXPECT_EQ(1, item.kind);
    StyleNameKind(&item, "Population by tract and a very long name indeed");
    EXPECT_EQ(2, item.kind);
    // The name given has 47 characters and is cut to 31, so two long names that differ only after
    // that point become the same name.
    EXPECT_EQ(31u, std::strlen(item.name));
    StyleListRec owner;
    ASSERT_TRUE(StyleOwnerInit(&owner, &item, "layer"));
    ASSERT_NE(nullptr, owner.item);
    // The owner keeps its own copy, equal in content, so the caller's item may change or go out of
    // scope while the list lives on.
    EXPECT_NE(&item, owner.item);
    EXPECT_EQ(2, StyleListOwnerKind(&owner));
    EXPECT_TRUE(ExprItemEqual(&item, owner.item));
    ExprItem other = item;
    other.name[0] = 'Q';
    EXPECT_FALSE(ExprItemEqual(&other, owner.item));
    EXPECT_EQ(nullptr, ExprItemGetCode(owner.item));
    // The copy is freed along with the list and the pointer is cleared.
    ExprItemFreeAll(&owner);
    EXPECT_EQ(nullptr, owner.item);
}

// Draws samples into a real window of 64 by 64 pixels. The pen resolution is global, so it is set
// to 96 before and after each test; otherwise the test that raises it to 300 would change the
// widths measured by the next one.
struct SampleTest : ::testing::Test {
    DrawTestWindow win{64, 64};
    void SetUp() override {
        // A fatal failure here makes the test framework skip the test body, so no test draws into
        // a window that could not be made.
        ASSERT_TRUE(win.ok);
        FontListInit();
        SetPenDeviceResolution(96);
        win.fill(kWhite);
    }
    void TearDown() override { SetPenDeviceResolution(96); }
    // Takes the style from the object itself and uses the identity transform, so object
    // coordinates are window pixels. A failed assertion leaves only this helper, and the caller
    // still runs its pixel checks.
    void Draw(MapObject* o) {
        ObjDrawStyle style = ObjDrawStyleOf(o);
        ASSERT_TRUE(ObjDraw(win.w, o, XformIdentity(), &style, 0, 0, 0, 0));
    }
};

TEST_F(SampleTest, SamplesOfEachKindDrawTheirStyles) {
    StyleSet area = Area(kMidGreen);
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    ASSERT_TRUE(StyleSetMakeSample(&area, &h, &o));
    ASSERT_EQ(kObjRect, o->kind);
    // The sample comes without a useful position, so the test places it. Here (25, 20) lies inside
    // the rectangle and shows the fill, while (10, 20) lies on the left edge and shows the black
    // border.
    o->bounds = IntRect{10, 10, 40, 30};
    Draw(o);
    EXPECT_EQ(kMidGreen, win.px(25, 20));
    EXPECT_EQ(0u, win.px(10, 20));
    FreeMapObject(&h);

    win.fill(kWhite);
    StyleSet line;
    StyleSetInit(&line, kStyleSetLine);
    line.linePen = PenStyle{3, 2, 0, kBlue};
    ASSERT_TRUE(StyleSetMakeSample(&line, &h, &o));
    ASSERT_EQ(kObjLine, o->kind);
    // A horizontal line at height 50, three pixels thick: its middle is blue, and ten pixels above
    // it the window is still white.
    o->u.line = {5, 50, 55, 50};
    Draw(o);
    EXPECT_EQ(kBlue, win.px(30, 50));
    EXPECT_EQ(kWhite, win.px(30, 40));
    FreeMapObject(&h);

    win.fill(kWhite);
    StyleSet sym;
    StyleSetInit(&sym, kStyleSetSymbol);
    sym.symbol.kind = kSymbolVector;
    sym.symbol.shape = 34;
    sym.symbol.colour = kRed;
    sym.symbol.size = 18;
    ASSERT_TRUE(StyleSetMakeSample(&sym, &h, &o));
    ASSERT_EQ(kObjPoint, o->kind);
    o->u.point.x = 32, o->u.point.y = 32;
    Draw(o);
    EXPECT_EQ(kRed, win.px(32, 32));
    FreeMapObject(&h);
}

TEST_F(SampleTest, MixedSamplesFollowThePartsOrWhatIsVisible) {
    StyleSet mixed;
    StyleSetInit(&mixed, kStyleSetMixed);
    // For a style set the mask decides which parts the sample gets, here a region and a multipoint
    // but no polyline.
    mixed.partMask = kCollRegion | kCollMultipoint;
    mixed.symbol.kind = kSymbolVector;
    mixed.symbol.shape = 32;
    mixed.brush = BrushStyle{2, kMidGreen, kWhite, 0};
    mixed.borderPen = PenStyle{1, 2, 0, 0};
    mixed.linePen = PenStyle{1, 1, 0, 0};  // pattern 1: not shown
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    ASSERT_TRUE(StyleSetMakeSample(&mixed, &h, &o));
    ASSERT_EQ(kObjCollection, o->kind);
    int mask = 0;
    ObjCollPartMask(o, &mask);
    EXPECT_EQ(kCollRegion | kCollMultipoint, mask);
    FreeMapObject(&h);
    // From a style group the parts are what is visible: the line pen of pattern 1 adds no line.
    StyleGroup g{mixed.linePen, mixed.borderPen, mixed.brush, mixed.font, mixed.symbol};
    // A style group has no part mask, so the parts are worked out from the pens, brush and symbol.
    ASSERT_TRUE(StyleRecMakeSample(kStyleSetMixed, &g, &h, &o));
    ObjCollPartMask(o, &mask);
    EXPECT_EQ(kCollRegion | kCollMultipoint, mask);
    FreeMapObject(&h);
    // Swaps what is visible: the line now shows and the vector symbol of shape 31 does not, so the
    // polyline takes the place of the multipoint.
    g.linePen.pattern = 2;
    g.symbol.shape = 31;
    ASSERT_TRUE(StyleRecMakeSample(kStyleSetMixed, &g, &h, &o));
    ObjCollPartMask(o, &mask);
    EXPECT_EQ(kCollRegion | kCollPolyline, mask);
    FreeMapObject(&h);
}

TEST_F(SampleTest, AreaSampleSizeFollowsTheFont) {
    struct Case {
        int pointSize;
    } cases[] = {{8}, {24}, {200}};
    for (const Case& c : cases) {
        FontStyle f = Font(c.pointSize);
        // The metrics are those of the selected font, so the selection has to come first.
        FontSelect(win.w, &f);
        std::int32_t leading = 0, ascent = 0, descent = 0;
        DrawFontMetrics(win.w, &leading, &ascent, &descent);
        StyleSet area = Area(kMidGreen);
        area.borderPen = PenStyle{3, 2, 0, 0};
        LegendSampleLayout l{};
        l.preferredWidth = 40;
        l.minimumHeight = 10;
        StyleSetMeasureSample(win.w, &area, &l, &f);
        // The height is the font's ascent but at least the minimum of 10. The width is twice the
        // height, at least 40 and at most 400, which is 300 points at 96 dots per inch. A height
        // of 15 gives 30, raised to 40; a height of 250 gives 500, cut to 400.
        const int h = std::max(10, ascent);
        const int want = std::min(2 * h < 40 ? 40 : 2 * h, 400);  // never more than 300 points
        EXPECT_EQ(h, l.height) << c.pointSize;
        EXPECT_EQ(want, l.width) << c.pointSize;
        EXPECT_EQ(3, l.borderThickness);
        EXPECT_EQ(3, l.lineThickness);
    }
}

TEST_F(SampleTest, LineSymbolAndMixedSampleSizes) {
    FontStyle f = Font(10);
    StyleSet line;
    StyleSetInit(&line, kStyleSetLine);
    line.linePen = PenStyle{4, 2, 0, 0};
    // Four results start at zero, followed by the preferred width of 40 and the minimum height of
    // 10. The layout is written by the measurement, so it is set afresh before each one.
    LegendSampleLayout l{0, 0, 0, 0, 40, 10};
    StyleSetMeasureSample(win.w, &line, &l, &f);
    // A line sample is as high as its pen is thick; unlike an area sample it is not raised to the
    // minimum height.
    EXPECT_EQ(4, l.height);
    EXPECT_EQ(4, l.lineThickness);
    EXPECT_EQ(40, l.width);
    StyleSet sym;
    StyleSetInit(&sym, kStyleSetSymbol);
    sym.symbol.kind = kSymbolVector;
    sym.symbol.shape = 32;
    sym.symbol.size = 12;
    l = LegendSampleLayout{0, 0, 0, 0, 40, 10};
    StyleSetMeasureSample(win.w, &sym, &l, &f);
    std::int32_t sh = 0, sw = 0;
    SymbolPixelExtent(win.w, &sym.symbol, &sh, &sw);
    EXPECT_EQ(sh, l.height);
    EXPECT_EQ(sw, l.width);
    StyleSet mixed = sym;
    mixed.type = kStyleSetMixed;
    mixed.partMask = kCollMultipoint | kCollPolyline;
    mixed.linePen = PenStyle{2, 2, 0, 0};
    l = LegendSampleLayout{0, 0, 0, 0, 40, 10};
    StyleSetMeasureSample(win.w, &mixed, &l, &f);
    // The symbol's extent plus 11, so an extent of 12 would give a height of 23. The width stays
    // at the preferred 40.
    EXPECT_EQ(sw + 3 + 2 + 3 + 3, l.height);
    EXPECT_EQ(40, l.width);
    EXPECT_EQ(2, l.lineThickness);
}

TEST_F(SampleTest, LineWidthsInPointsScaleAt300Dpi) {
    FontStyle f = Font(10);
    StyleSet line;
    StyleSetInit(&line, kStyleSetLine);
    // Three points are 3 * 96 / 72 = 4 pixels at 96 dots per inch. At 300 they are 12.5, and the
    // expected 12 shows that the fraction is dropped.
    line.linePen = PenStyle{40, 2, 0, 0};  // 3 points
    struct Case {
        int resolution, thickness;
    } cases[] = {{96, 4}, {300, 12}};
    for (const Case& c : cases) {
        SetPenDeviceResolution(c.resolution);
        LegendSampleLayout l{0, 0, 0, 0, 40, 10};
        StyleSetMeasureSample(win.w, &line, &l, &f);
        EXPECT_EQ(c.thickness, l.lineThickness) << c.resolution;
        EXPECT_EQ(c.thickness, l.height);
    }
    // Pixel widths (codes 2 to 9) stay pixels.
    line.linePen.width = 3;
    // The resolution is still 300 from the last pass of the loop, so an unchanged 3 proves that
    // pixel widths are not scaled.
    LegendSampleLayout l{0, 0, 0, 0, 40, 10};
    StyleSetMeasureSample(win.w, &line, &l, &f);
    EXPECT_EQ(3, l.lineThickness);
}

TEST_F(SampleTest, TextBoxOfOneAndSeveralLines) {
    FontStyle f = Font(10);
    FontSelect(win.w, &f);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(win.w, &leading, &ascent, &descent);
    const int lh = leading + ascent + descent;
    LegendTextBox box{};
    StyleSetMeasureText(win.w, "", &box, &f, 1);
    EXPECT_EQ(0, box.width);
    // The text box of a single line is one line high with an offset of 2. The height is leading,
    // ascent and descent together.
    StyleSetMeasureText(win.w, "Roads", &box, &f, 0);
    EXPECT_EQ(lh, box.height);
    EXPECT_EQ(2, box.textOffset);
    EXPECT_EQ(DrawTextWidth(win.w, "Roads", 5), box.width);
    StyleSetMeasureText(win.w, "A\nMuch longer line\nB", &box, &f, 1);
    EXPECT_EQ(3 * lh, box.height);
    // With several lines the offset grows by half a line: a line height of 14 would give 4 + 7 =
    // 11. The width is that of the longest line, here the second with 16 characters.
    EXPECT_EQ(4 + lh / 2, box.textOffset);
    EXPECT_EQ(DrawTextWidth(win.w, "Much longer line", 16), box.width);
}

}  // namespace
