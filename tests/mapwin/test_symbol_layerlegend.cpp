// Layer legend style lists over a table source of the test's own: rows of
// global styles, lists by the table's styles and by indexed values, rebuilds
// after changes, and the questions legends ask about a layer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "mapwin/bmpsymbol.h"
#include "mapwin/styleset.h"
#include "mapwin/stylesetlayer.h"

namespace {

// The table behind a layer, reduced to what the callbacks below read. The tests set these fields
// directly, and collects counts the calls to Collect, which is how a rebuild is told apart from a
// reused list.
struct FakeTable {
    int kinds = 0;
    std::string allPoints, allRegions;
    bool shields = false;
    int collects = 0;
    std::vector<MapObject*> objects;
};

// Undoes the cast made by AsTable. It holds only for pointers that came from AsTable, so a layer
// used with kFakeSource must have a FakeTable as its sourceTable.
FakeTable* Fake(TableRec* t) {
    return reinterpret_cast<FakeTable*>(t);
}
TableRec* AsTable(FakeTable* f) {
    return reinterpret_cast<TableRec*>(f);
}

Flag16 Kinds(TableRec* t, int* kinds) {
    *kinds = Fake(t)->kinds;
    return 1;
}
// Adds one line style with a count of 7, so a test can recognise a list that came through this
// callback and not from the layer's global styles.
Flag16 Collect(TableRec* t, StyleListRec* owner) {
    ++Fake(t)->collects;
    StyleSet s;
    StyleSetInit(&s, kStyleSetLine);
    s.linePen = PenStyle{1, 2, 0, 0xFF};
    return StyleListAdd(owner, &s, 7);
}
// Returns 1 when the key is present and 0 when it is not. An empty label string in the table
// counts as an absent key, so a test that leaves allRegions alone has no text for the region row.
Flag16 Metadata(TableRec* t, const char* key, char* out, int size) {
    const std::string* v = nullptr;
    if (std::strcmp(key, "\\Legend\\AllPoints") == 0 && !Fake(t)->allPoints.empty()) v = &Fake(t)->allPoints;
    if (std::strcmp(key, "\\Legend\\AllRegions") == 0 && !Fake(t)->allRegions.empty())
        v = &Fake(t)->allRegions;
    // Answers yes without writing to out, so for this key the return value alone is the answer.
    if (std::strcmp(key, "\\Shields") == 0 && Fake(t)->shields) return 1;
    if (!v) return 0;
    std::snprintf(out, static_cast<std::size_t>(size), "%s", v->c_str());
    return 1;
}
// Answers for an item named "Indexed" and returns 0 for other names, which plays the part of an
// expression without an index. A callback result of zero ends the walk early, yet the function
// still returns 1.
Flag16 ByValue(TableRec* t, const ExprItem* item, LegendObjectFn each, void* ctx) {
    if (std::strcmp(item->name, "Indexed") != 0) return 0;
    for (MapObject* o : Fake(t)->objects)
        if (!each(o, ctx)) break;
    return 1;
}
Flag16 Each(TableRec* t, LegendObjectFn each, void* ctx) {
    for (MapObject* o : Fake(t)->objects)
        if (!each(o, ctx)) break;
    return 1;
}

// The initialisers are positional, so their order must match the members of LegendTableSource.
const LegendTableSource kFakeSource = {Kinds, Collect, Metadata, ByValue, Each, nullptr};

// Installs the fake source and a layer whose global symbol, brush and pens are all visible, so
// that a test only has to switch off what it wants hidden.
struct LayerLegendTest : ::testing::Test {
    FakeTable table;
    LegendLayerRec layer{};
    // Owns the objects made by Point. The pointers in table.objects are borrowed from here and
    // stay valid until TearDown.
    std::vector<MemHandle> handles;
    void SetUp() override {
        LegendSetTableSource(&kFakeSource);
        layer.sourceTable = AsTable(&table);
        std::strcpy(layer.name, "Cities");
        layer.globalSymbol.kind = kSymbolVector;
        layer.globalSymbol.shape = 34;
        layer.globalBrush = BrushStyle{2, 0xFF0000, 0xFFFFFF, 0};
        layer.globalBorderPen = PenStyle{1, 2, 0, 0};
        layer.globalLinePen = PenStyle{1, 2, 0, 0};
    }
    void TearDown() override {
        // The layer's list is released while the source is still installed; the source is global
        // state and is taken away last so that it does not leak into other tests.
        LayerLegendItemsFree(&layer);
        for (MemHandle& h : handles) FreeMapObject(&h);
        LegendSetTableSource(nullptr);
    }
    // Makes a point object that carries the given symbol and leaves its handle with the fixture to
    // be freed.
    MapObject* Point(const SymbolStyle& s) {
        MemHandle h = nullptr;
        MapObject* o = nullptr;
        EXPECT_TRUE(NewMapObject(&h, &o, kObjPoint, 0));
        SetObjectAttribute(o, kAttrSymbol, &s);
        handles.push_back(h);
        return o;
    }
};

ExprItem LegendItem(const char* name) {
    ExprItem item{};
    StyleNameKind(&item, name);
    return item;
}

TEST_F(LayerLegendTest, GlobalLayerShowsOneRowPerKindSymbolFirst) {
    layer.displayMode = kLayerDisplayGlobal;
    table.kinds = kTableHasPoints | kTableHasRegions;
    table.allPoints = "All cities";
    ExprItem item = LegendItem("");
    StyleListRec* list = LayerLegendItemsSync(&layer, &item);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2, StyleListCount(list));
    EXPECT_EQ(kStyleSetSymbol, list->main.first->type);
    // The label comes from the AllPoints text of the table, while the layer's own name goes to the
    // list as a whole.
    EXPECT_STREQ("All cities", list->main.first->label);
    EXPECT_EQ(kStyleSetArea, list->main.first->next->type);
    EXPECT_STREQ("Cities", list->name);
    EXPECT_TRUE(LayerGlobalStylesShown(&layer));
    // An invisible global symbol leaves the region row alone.
    LayerLegendItemsFree(&layer);
    // The list was freed first because a second sync with the same item would hand back the
    // existing list and miss this change.
    layer.globalSymbol.shape = 31;
    list = LayerLegendItemsSync(&layer, &item);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(1, StyleListCount(list));
    EXPECT_EQ(kStyleSetArea, list->main.first->type);
    // Nothing visible at all: no list.
    LayerLegendItemsFree(&layer);
    // Brush and border must both be switched off, since either one keeps a region visible. The
    // global line pen still has pattern 2, but the table reports no lines, so it adds no row.
    layer.globalBrush.pattern = 1;
    layer.globalBorderPen.pattern = 1;
    EXPECT_FALSE(LayerGlobalStylesShown(&layer));
    EXPECT_EQ(nullptr, LayerLegendItemsSync(&layer, &item));
}

TEST_F(LayerLegendTest, StylesOfTheTableAndTheirRebuild) {
    ExprItem item = LegendItem("Style");
    StyleListRec* list = LayerLegendItemsSync(&layer, &item);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(1, table.collects);
    EXPECT_EQ(7, list->main.first->count);
    // The same item reuses the list.
    EXPECT_EQ(list, LayerLegendItemsSync(&layer, &item));
    EXPECT_EQ(1, table.collects);
    // Marked for rebuild through its table: built again; a layer on another table is left.
    FakeTable otherTable;
    LegendLayerRec other = layer;
    // The copied layer would otherwise share the list pointer of the first one, and freeing both
    // would release the same list twice.
    other.legendItems = nullptr;
    other.sourceTable = AsTable(&otherTable);
    ASSERT_NE(nullptr, LayerLegendItemsSync(&other, &item));
    // These are copies, but their legendItems point at the same lists, so a mark set through the
    // array is seen by layer and other below.
    LegendLayerRec layers[2] = {layer, other};
    ASSERT_TRUE(MapWinMarkLegendsForTable(layers, 2, AsTable(&table)));
    EXPECT_EQ(1, RecGetWord1(layers[0].legendItems));
    EXPECT_EQ(0, RecGetWord1(layers[1].legendItems));
    LayerLegendItemsSync(&layer, &item);
    // The first build made 1 and the marked list makes 2. The other table stays at 1, because its
    // unmarked list is reused.
    EXPECT_EQ(2, table.collects);
    LayerLegendItemsSync(&other, &item);
    EXPECT_EQ(1, otherTable.collects);
    // TearDown frees the list of the fixture's layer and knows nothing of this one.
    LayerLegendItemsFree(&other);
}

TEST_F(LayerLegendTest, AnotherItemReplacesTheList) {
    ExprItem style = LegendItem("Style");
    ASSERT_NE(nullptr, LayerLegendItemsSync(&layer, &style));
    SymbolStyle s{};
    s.kind = kSymbolVector;
    s.shape = 40;
    table.objects = {Point(s), Point(s)};
    ExprItem indexed = LegendItem("Indexed");
    StyleListRec* list = LayerLegendItemsSync(&layer, &indexed);
    ASSERT_NE(nullptr, list);
    // The two points have identical symbols and still count as 2.
    EXPECT_EQ(2, StyleListCount(list));
    EXPECT_EQ(2, StyleListOwnerKind(list));
    EXPECT_EQ(kStyleSetSymbol, list->main.first->type);
    // An expression that no index answers gives no list.
    ExprItem plain = LegendItem("Pop / Area");
    // The list for "Indexed" is dropped even though nothing replaces it, so the layer does not
    // keep rows that belong to an earlier item.
    EXPECT_EQ(nullptr, LayerLegendItemsSync(&layer, &plain));
    EXPECT_EQ(nullptr, layer.legendItems);
}

TEST_F(LayerLegendTest, ShieldsObjectsAndBitmapSymbols) {
    EXPECT_FALSE(LayerHasObjects(&layer));
    table.kinds = kTableHasLines;
    EXPECT_TRUE(LayerHasObjects(&layer));
    EXPECT_FALSE(LayerHasShields(&layer));
    table.shields = true;
    EXPECT_TRUE(LayerHasShields(&layer));
    // A large bitmap drawn without its background needs transparency.
    ::mkdir("layersyms", 0755);
    std::vector<std::uint8_t> f = {'B', 'M'};
    // Appends the low n bytes of v, lowest byte first, as the BMP format wants them: put(70, 4)
    // adds 46 00 00 00 in hex.
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) f.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The headers take 54 bytes. The pixels take 16: two pixels of 3 bytes make 6, padded to 8 for
    // each row, times two rows. That gives the file size of 70 written here and below.
    put(54 + 16, 4), put(0, 4), put(54, 4), put(40, 4), put(2, 4), put(2, 4), put(1, 2), put(24, 2);
    for (int i = 0; i < 6; ++i) put(0, 4);
    for (int i = 0; i < 16; ++i) f.push_back(0x40);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // reload reads the directory.
    std::ofstream("layersyms/BIG.BMP", std::ios::binary).write(reinterpret_cast<const char*>(f.data()), 70);
    ASSERT_TRUE(SymbolBitmapsReload("layersyms"));
    SymbolStyle bmp{};
    bmp.kind = kSymbolBitmap;
    bmp.size = 12;
    SymbolSetBitmapName(&bmp, "BIG.BMP");
    table.objects = {Point(bmp)};
    table.kinds = kTableHasPoints;
    layer.kind = kLegendLayerVector;
    EXPECT_FALSE(LayerUsesBitmapSymbols(&layer));  // an ordinary layer's objects are not looked at
    // For a cosmetic layer the objects are examined, so the same point that was passed over before
    // now counts.
    layer.kind = kLegendLayerCosmetic;
    EXPECT_TRUE(LayerUsesBitmapSymbols(&layer));
    layer.kind = kLegendLayerVector;
    layer.displayMode = kLayerDisplayGlobal;
    layer.globalSymbol = bmp;
    EXPECT_TRUE(LayerUsesBitmapSymbols(&layer));
    SymbolSetBitmapStyle(&layer.globalSymbol, 1);  // with its background: no transparency
    EXPECT_FALSE(LayerUsesBitmapSymbols(&layer));
    // The loaded bitmaps outlive the layer, so they are released here and not by the fixture.
    SymbolBitmapsFree();
}

}  // namespace
