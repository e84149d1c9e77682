// What the tools act on and the shape they build: a layer's table as the
// target and its editable flag, objects stored only into the editable
// layer, and the polyline under construction whose rubber segments come
// and go not-xor as points are placed and taken back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "geometry/mapobject.h"
#include "kestrel/runstate.h"
#include "maptools/drawobj.h"
#include "maptools/selclick.h"
#include "maptools/toolpick.h"
#include "maptools/tools.h"
#include "maptools/tooltarget.h"
#include "mapwin/maphost.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/tablerec.h"
#include "tests/maptools/mapcase.h"
#include "tests/support/colours.h"
#include "tests/support/drawwindow.h"

namespace {

// Reads the top-left size by size square row by row, so pixel (h, v) lands at index v * size + h
// and an 80-pixel square gives 6400 values. Two snapshots compare with one equality check only
// when both were taken with the same size.
std::vector<std::int64_t> ShapePixels(const DrawTestWindow& win, int size) {
    std::vector<std::int64_t> p;
    for (int v = 0; v < size; ++v)
        for (int h = 0; h < size; ++h) p.push_back(win.px(h, v));
    return p;
}

TEST(ShapeUnderConstruction, SegmentsComeAndGoAsPointsArePlacedAndTakenBack) {
    DrawTestWindow win{80, 80};
    ASSERT_TRUE(win.ok);
    win.fill(kMidGreen);
    // The baseline is taken after the fill and before any shape exists, so every later comparison
    // with it means that no segment is left on the window.
    const std::vector<std::int64_t> empty = ShapePixels(win, 80);
    ASSERT_TRUE(DrawObjBegin(win.w, kObjPolyline));
    EXPECT_EQ(win.w, DrawObjWindow());
    const IntPoint a{10, 10}, b{60, 15}, c{40, 70};
    ASSERT_TRUE(DrawObjAddPoint(&a, nullptr));
    EXPECT_EQ(empty, ShapePixels(win, 80)) << "one point draws no segment";
    ASSERT_TRUE(DrawObjAddPoint(&b, nullptr));
    const std::vector<std::int64_t> two = ShapePixels(win, 80);
    EXPECT_NE(empty, two);
    ASSERT_TRUE(DrawObjAddPoint(&c, nullptr));
    EXPECT_EQ(3, ToolPointCount());
    // A repaint's redraw drawn twice leaves the picture as it was.
    const std::vector<std::int64_t> three = ShapePixels(win, 80);
    // Not-xor undoes itself: a pixel bit 1 under a pen bit 0 becomes 0, and the same stroke turns
    // it back to 1. The redraws therefore have to come in pairs here; a single one would take the
    // segments off the picture.
    DrawObjRedraw(win.w, nullptr);
    DrawObjRedraw(win.w, nullptr);
    EXPECT_EQ(three, ShapePixels(win, 80));
    // Taking points back erases their segments.
    ASSERT_TRUE(DrawObjRemoveLast(nullptr));
    EXPECT_EQ(two, ShapePixels(win, 80));
    // Only the first point remains after this, and one point has no segment, so the picture must
    // equal the baseline again.
    ASSERT_TRUE(DrawObjRemoveLast(nullptr));
    EXPECT_EQ(empty, ShapePixels(win, 80));
    EXPECT_EQ(1, ToolPointCount());
    MapObject copy;
    InitMapObject(&copy, kObjNone);
    ASSERT_TRUE(DrawObjCopy(win.w, &copy));
    EXPECT_EQ(1, ObjSectionNodeCount(&copy, nullptr, 0));
    // The copy lives on the stack, so only the data it holds is freed, unlike the finished shape
    // below, which is freed through its handle.
    ObjFreeData(&copy);
    EXPECT_EQ(0, DrawObjCopy(nullptr, &copy)) << "another window's copy";
    // Finished, the shape is handed over with its nodes.
    ASSERT_TRUE(DrawObjAddPoint(&b, nullptr));
    ASSERT_TRUE(DrawObjAddPoint(&c, nullptr));
    // Finishing ends the construction: the point count drops to 0, no window is held, and the
    // returned handle is the caller's to free.
    MemHandle h = DrawObjFinish(nullptr);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(0, ToolPointCount());
    EXPECT_EQ(nullptr, DrawObjWindow());
    auto* o = static_cast<MapObject*>(LockHandle(h));
    EXPECT_EQ(3, ObjSectionNodeCount(o, nullptr, 0));
    FreeMapObject(&h);
    DrawObjDiscard();
}

// Gives each test a fresh table shown in a map window. The three pointers are looked up only after
// the statements have run, because those statements open the window.
struct ToolTargets : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    LayerRec* layer = nullptr;
    void SetUp() override {
        ASSERT_TRUE(StartMapTools());
        // The counter outlives each fixture object, so tests in one process get Targets1, Targets2
        // and so on, and their table names never clash.
        static int round = 0;
        const std::string name = "Targets" + std::to_string(++round);
        ASSERT_TRUE(RunMapText(SquareTableAndMap(name) + "Insert Into " + name +
                               " (A, Obj) Values (1, CreatePoint(500, 500))\n" + "Map From " + name + "\n"));
        ASSERT_TRUE(LastMapWindow(&w, &rec));
        layer = rec->content->layers.first;
        ASSERT_NE(nullptr, layer);
    }
    // What Set Map ... Editable On does to the window's one layer.
    void MakeEditable() {
        // The layer's flag and the content's pointer are set together so that both describe the
        // same editable layer.
        layer->flags |= kLayerEditable;
        rec->content->editableLayer = layer;
    }
    void TearDown() override {
        // The selection is dropped while the tables are still open.
        SelectionClear(nullptr);
        RunMapText("Close All\n");
        StopMapTools();
    }
};

TEST_F(ToolTargets, ALayerResolvesToItsTableAndItsEditableFlag) {
    TableRec* t = nullptr;
    // Starting at -1, which is neither answer, shows that the call really wrote the 0 checked
    // below.
    int editable = -1;
    ASSERT_EQ(1, WinToolTarget(w, layer, nullptr, &t, &editable));
    EXPECT_EQ(layer->table, t);
    EXPECT_EQ(0, editable);
    MakeEditable();
    ASSERT_EQ(1, WinToolTarget(w, layer, nullptr, &t, &editable));
    EXPECT_EQ(1, editable);
    EXPECT_EQ(1, WinIsMap(w));
    // Without a layer the table given stays; windows without targets have none.
    LayerRec* l = layer;
    LayerResolveTable(nullptr, layer->table, &l, &t);
    EXPECT_EQ(nullptr, l);
    EXPECT_EQ(layer->table, t);
    EXPECT_EQ(0, WinToolTarget(nullptr, layer, nullptr, &t, &editable));
    EXPECT_EQ(1, ObjRefEquals(layer, layer->table, layer, layer->table));
    // The table alone does not make two references equal; the layers must match too.
    EXPECT_EQ(0, ObjRefEquals(layer, layer->table, nullptr, layer->table));
    EXPECT_EQ(0, SelectionHasTargetRow(w, layer, nullptr, 1));
}

TEST_F(ToolTargets, ObjectsAreStoredOnlyIntoTheEditableLayer) {
    MapObject o;
    InitMapObject(&o, kObjPoint);
    o.u.point.x = 100;
    o.u.point.y = 100;
    ObjRef ref{};
    EXPECT_EQ(0, ToolStoreNewObject(w, &o, &ref)) << "no editable layer";
    // A row number makes this a store to an existing row, which is refused with a queued read-only
    // message; it goes back to 0 before the object is stored as new.
    o.rowId = 1;
    EXPECT_EQ(0, ToolStoreObject(w, &o, layer, nullptr, nullptr, 11));
    EXPECT_EQ(1, ErrIsQueued(kMsgReadOnly));
    ErrClear();
    MakeEditable();
    o.rowId = 0;
    // Counting first keeps the check independent of how many rows the fixture inserted.
    const std::int32_t rows = TableRowCount(layer->table);
    ASSERT_EQ(1, ToolStoreNewObject(w, &o, &ref));
    EXPECT_EQ(layer, ref.layer);
    EXPECT_EQ(layer->table, ref.table);
    EXPECT_EQ(rows + 1, TableRowCount(layer->table));
    ObjFreeData(&o);
}

}  // namespace
