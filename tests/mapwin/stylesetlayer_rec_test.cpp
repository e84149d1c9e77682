// Layer legend style lists read from the map's own layers: the rows of a
// layer displayed global, the distinct styles of its table, the rebuild
// marks after a table's settings change, and the lists going with the map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "kestrel/expr.h"
#include "kestrel/runstate.h"
#include "mapwin/maphost.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/styleset.h"
#include "mapwin/stylesetlayer.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "tests/support/runtext.h"

namespace {

ExprItem Item(const char* name) {
    ExprItem item{};
    StyleNameKind(&item, name);
    return item;
}

struct RealLayerLegendTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
        static int round = 0;
        const std::string n = std::to_string(++round);
        // Towns: two regions of one style and a point; Roads: one line.
        ASSERT_TRUE(RunText(
            "Create Table Towns" + n + " (N Integer) File \"towns" + n + ".tab\"\n" + "Create Map For Towns" +
            n + " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Create Table Roads" + n +
            " (N Integer) File \"roads" + n + ".tab\"\n" + "Create Map For Roads" + n +
            " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" +
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Dim lo" + n + " As Object\n" +
            "Create Region Into Variable lo" + n +
            " 1 4 (100, 100) (200, 100) (200, 200) (100, 200) Pen (1, 2, 0) Brush (2, 255, 16777215)\n" +
            "Insert Into Towns" + n + " (N, Obj) Values (1, lo" + n + ")\n" +
            "Create Region Into Variable lo" + n +
            " 1 4 (300, 300) (400, 300) (400, 400) (300, 400) Pen (1, 2, 0) Brush (2, 255, 16777215)\n" +
            "Insert Into Towns" + n + " (N, Obj) Values (2, lo" + n + ")\n" +
            "Create Point Into Variable lo" + n + " (500, 500) Symbol (34, 0, 12)\n" + "Insert Into Towns" +
            n + " (N, Obj) Values (3, lo" + n + ")\n" + "Create Line Into Variable lo" + n +
            " (0, 0) (900, 900) Pen (2, 2, 65280)\n" + "Insert Into Roads" + n + " (N, Obj) Values (1, lo" +
            n + ")\n" + "Map From Roads" + n + ", Towns" + n + "\n"));
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        ASSERT_EQ(2, rec->content->layerCount);
    }
    void TearDown() override {
        // Closing frees the layers and the lists they hold.
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
    LayerRec* Towns() { return LayerListNth(&rec->content->layers, 1); }
    LayerRec* Roads() { return LayerListNth(&rec->content->layers, 0); }
};

TEST_F(RealLayerLegendTest, GlobalLayerRowsComeFromTheLayerAndItsTable) {
    LayerRec* towns = Towns();
    ASSERT_NE(nullptr, towns);
    towns->displayMode = kLayerDisplayGlobal;
    towns->globalSymbol = SymbolStyle{};
    towns->globalSymbol.kind = kSymbolVector;
    towns->globalSymbol.shape = 35;
    towns->globalSymbol.size = 12;
    towns->globalBrush = BrushStyle{2, 0xFF0000, 0xFFFFFF, 0};
    towns->globalBorderPen = PenStyle{1, 2, 0, 0};
    ExprItem item = Item("");
    StyleListRec* list = LayerRecLegendItemsSync(towns, &item);
    ASSERT_NE(nullptr, list);
    // The table holds points and regions, not lines: the symbol first, then the region.
    ASSERT_EQ(2, StyleListCount(list));
    EXPECT_EQ(kStyleSetSymbol, list->main.first->type);
    EXPECT_EQ(kStyleSetArea, list->main.first->next->type);
    EXPECT_EQ(0xFF0000u, list->main.first->next->brush.foreColour);
    EXPECT_EQ(static_cast<MemHandle>(list), towns->legendItems);
    EXPECT_TRUE(LayerRecGlobalStylesShown(towns));
    EXPECT_TRUE(LayerRecHasObjects(towns));
    EXPECT_FALSE(LayerRecHasShields(towns));
    EXPECT_FALSE(LayerRecUsesBitmapSymbols(towns));
    // The same item again reuses the layer's list.
    EXPECT_EQ(list, LayerRecLegendItemsSync(towns, &item));
    // An invisible global symbol leaves the region row alone.
    LayerRecLegendItemsFree(towns);
    EXPECT_EQ(nullptr, towns->legendItems);
    towns->globalSymbol.shape = 31;
    list = LayerRecLegendItemsSync(towns, &item);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(1, StyleListCount(list));
    EXPECT_EQ(kStyleSetArea, list->main.first->type);
}

TEST_F(RealLayerLegendTest, StylesOfTheTableAndRebuildMarks) {
    LayerRec* towns = Towns();
    LayerRec* roads = Roads();
    ASSERT_TRUE(towns && roads);
    ExprItem item = Item("Style");
    StyleListRec* townRows = LayerRecLegendItemsSync(towns, &item);
    ASSERT_NE(nullptr, townRows);
    // One row for the two regions of one style, one for the point.
    EXPECT_EQ(2, StyleListCount(townRows));
    StyleListRec* roadRows = LayerRecLegendItemsSync(roads, &item);
    ASSERT_NE(nullptr, roadRows);
    ASSERT_EQ(1, StyleListCount(roadRows));
    EXPECT_EQ(kStyleSetLine, roadRows->main.first->type);
    EXPECT_EQ(0x00FF00u, roadRows->main.first->linePen.colour & 0xFFFFFF);
    // The towns' settings changed: only their list is marked for rebuild.
    ASSERT_TRUE(MapWinMarkLegendsForTable(rec, towns->table));
    EXPECT_EQ(1, RecGetWord1(townRows));
    EXPECT_EQ(0, RecGetWord1(roadRows));
    // The next use builds it again, unmarked; the roads keep theirs.
    StyleListRec* again = LayerRecLegendItemsSync(towns, &item);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(0, RecGetWord1(again));
    EXPECT_EQ(2, StyleListCount(again));
    EXPECT_EQ(roadRows, LayerRecLegendItemsSync(roads, &item));
    // An expression that is not an indexed column gives no list.
    ExprItem expr{};
    expr.kind = 2;
    EXPECT_EQ(nullptr, LayerRecLegendItemsSync(roads, &expr));
    EXPECT_EQ(nullptr, roads->legendItems);
}

// One row per distinct value of an indexed column, in index order, with the
// style of the first object holding it and the value as its label.
TEST(LayerLegendByValueTest, IndexedColumnGivesOneRowPerValue) {
    ASSERT_TRUE(MapWinHostEnsure());
    MapWinStart();
    ErrClear();
    // Rows: B red, A green, B blue, C without an object, A point; only Zone is indexed.
    const char* rows[][3] = {{"B", "1", "Brush (2, 16711680, 16777215)"},
                             {"A", "2", "Brush (2, 65280, 16777215)"},
                             {"B", "3", "Brush (2, 255, 16777215)"},
                             {"C", "4", nullptr},
                             {"A", "5", "point"}};
    std::string text =
        "Create Table Parcels (Zone Char(10), N Integer) File \"parcels.tab\"\n"
        "Create Map For Parcels CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
        "Create Index On Parcels (Zone)\n"
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
        "Dim po As Object\n";
    for (const auto& r : rows) {
        if (!r[2]) {
            text += std::string("Insert Into Parcels (Zone, N) Values (\"") + r[0] + "\", " + r[1] + ")\n";
            continue;
        }
        if (std::string(r[2]) == "point")
            text += "Create Point Into Variable po (500, 500) Symbol (34, 0, 12)\n";
        else
            text += std::string(
                        "Create Region Into Variable po 1 4 (100, 100) (200, 100) (200, 200) (100, 200) ") +
                    "Pen (1, 2, 0) " + r[2] + "\n";
        text +=
            std::string("Insert Into Parcels (Zone, N, Obj) Values (\"") + r[0] + "\", " + r[1] + ", po)\n";
    }
    text += "Commit Table Parcels\nMap From Parcels\n";
    ASSERT_TRUE(RunText(text));
    MapWinRec* rec = MapWinFromWindow(MapWinLastWindow());
    ASSERT_NE(nullptr, rec);
    LayerRec* parcels = LayerListNth(&rec->content->layers, 0);
    ASSERT_NE(nullptr, parcels);

    struct Case {
        const char* expr;
        std::vector<std::string> labels;  // empty: no list
    } cases[] = {
        {"Parcels.Zone", {"A", "B"}},
        {"Parcels.N", {}},             // a column without an index
        {"Parcels.Zone + \"x\"", {}},  // not a plain column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        MemHandle code = nullptr;
        std::uint8_t info = 0;
        ASSERT_TRUE(CompileExpressionText(c.expr, &code, &info));
        TableRec* tables[] = {parcels->table};
        ASSERT_TRUE(BindExpressionNames(1, tables, &code));
        ExprItem item{};
        StyleNameSet(&item, parcels->table, c.expr, code);
        ASSERT_EQ(2, item.kind);
        StyleListRec* list = LayerRecLegendItemsSync(parcels, &item);
        if (c.labels.empty()) {
            EXPECT_EQ(nullptr, list);
            EXPECT_EQ(nullptr, parcels->legendItems);
        } else {
            ASSERT_NE(nullptr, list);
            ASSERT_EQ(static_cast<int>(c.labels.size()), StyleListCount(list));
            const StyleSet* s = list->main.first;
            for (const std::string& label : c.labels) {
                EXPECT_EQ(label, s->label);
                EXPECT_EQ(1, s->count);
                s = s->next;
            }
            // The first object of each value gives the style: A green, B red.
            EXPECT_EQ(0x00FF00u, list->main.first->brush.foreColour & 0xFFFFFF);
            EXPECT_EQ(0xFF0000u, list->main.first->next->brush.foreColour & 0xFFFFFF);
            // The same expression again keeps the list; another one replaces it.
            EXPECT_EQ(list, LayerRecLegendItemsSync(parcels, &item));
        }
        FreeExprCode(&item.code);
    }
    EXPECT_EQ(nullptr, parcels->legendItems);
    // Asking by the column without an index made no index for it.
    const BaseTableRec* base = BaseTableOf(parcels->table);
    ASSERT_NE(nullptr, base);
    ASSERT_EQ(2, base->columnCount);
    EXPECT_NE(nullptr, base->columns[0].index);
    EXPECT_EQ(nullptr, base->columns[1].index);

    // A query of the table reads the same index, keeping only its own rows:
    // without row 1, zone B takes the blue region of row 3.
    ASSERT_TRUE(RunText("Select * From Parcels Where N > 1 Into Later\nMap From Later\n"));
    MapWinRec* later = MapWinFromWindow(MapWinLastWindow());
    ASSERT_NE(nullptr, later);
    LayerRec* layer = LayerListNth(&later->content->layers, 0);
    ASSERT_NE(nullptr, layer);
    MemHandle code = nullptr;
    std::uint8_t info = 0;
    ASSERT_TRUE(CompileExpressionText("Later.Zone", &code, &info));
    TableRec* tables[] = {layer->table};
    ASSERT_TRUE(BindExpressionNames(1, tables, &code));
    ExprItem item{};
    StyleNameSet(&item, layer->table, "Later.Zone", code);
    StyleListRec* list = LayerRecLegendItemsSync(layer, &item);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2, StyleListCount(list));
    EXPECT_STREQ("A", list->main.first->label);
    EXPECT_EQ(0x00FF00u, list->main.first->brush.foreColour & 0xFFFFFF);
    EXPECT_STREQ("B", list->main.first->next->label);
    EXPECT_EQ(0x0000FFu, list->main.first->next->brush.foreColour & 0xFFFFFF);
    FreeExprCode(&item.code);
    RunText("Close All\n");
    MapWinStop();
    ErrClear();
}

}  // namespace
