// Map windows opened and closed many times, by every path that ends one: the
// close event (Close Window), the last layer's table closing, and the end of
// the map window layer. Each close gives back the record, the layers with
// their label states, the cosmetic layer with its table, and the pictures
// drawn off screen; the sanitizer run sees what would stay behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "frame/dispatch.h"
#include "kestrel/runstate.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "tables/tablerec.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"

namespace {

// The window tables the registry still holds for map windows.
int CosmeticTables() {
    int n = 0;
    for (TableRec* t = TablePrivateListFirst(); t; t = t->next)
        if (t->tableClass == kClassCosmetic) ++n;
    return n;
}

struct MapLifecycle : ::testing::Test {
    std::string table;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
        static int round = 0;
        table = "Life" + std::to_string(++round);
        ASSERT_TRUE(
            RunText("Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                    "Create Table " +
                    table + " (Name Char(10)) File \"" + table +
                    ".tab\"\n"
                    "Create Map For " +
                    table +
                    " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                    "Insert Into " +
                    table + " (Name, Obj) Values (\"a\", CreatePoint(100, 100))\n"))
            << OrvTestQueuedIds();
    }
    void TearDown() override {
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
    PwlWindow* Open() {
        if (!RunText("Map From " + table + "\n")) return nullptr;
        return MapWinLastWindow();
    }
};

TEST_F(MapLifecycle, ClosedWindowsGiveBackTheirCosmeticTables) {
    const int before = CosmeticTables();
    for (int i = 0; i < 25; ++i) {
        PwlWindow* w = Open();
        ASSERT_NE(nullptr, w) << i << " " << OrvTestQueuedIds();
        MapWinRec* rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        ASSERT_NE(nullptr, rec->content->cosmeticLayer);
        EXPECT_EQ(before + 1, CosmeticTables());
        // An export renders into its own picture; nothing of it stays with the window.
        std::vector<std::uint32_t> pixels;
        ASSERT_TRUE(MapWinRenderPixels(w, 64, 48, &pixels));
        EXPECT_EQ(64u * 48u, pixels.size());
        alignas(8) unsigned char close[kMapUiEventBytes] = {};
        MapUiMakeEvent(reinterpret_cast<PwlEvent*>(close), 5);
        DispatchWindowEvent(w, reinterpret_cast<PwlEvent*>(close));
        EXPECT_EQ(nullptr, MapWinFromWindow(w));
        EXPECT_EQ(before, CosmeticTables()) << i;
    }
}

// The last layer's table closing closes the map, record and all.
TEST_F(MapLifecycle, ClosingTheOnlyTableClosesItsMaps) {
    const int before = CosmeticTables();
    for (int i = 0; i < 10; ++i) ASSERT_NE(nullptr, Open()) << OrvTestQueuedIds();
    EXPECT_EQ(before + 10, CosmeticTables());
    ASSERT_TRUE(RunText("Close Table " + table + "\n")) << OrvTestQueuedIds();
    EXPECT_EQ(before, CosmeticTables());
    EXPECT_EQ(nullptr, MapWinLastWindow());
}

// Windows still open when the map window layer stops go with it.
TEST_F(MapLifecycle, StoppingTheLayerClosesTheWindowsLeftOpen) {
    const int before = CosmeticTables();
    for (int i = 0; i < 10; ++i) ASSERT_NE(nullptr, Open()) << OrvTestQueuedIds();
    MapWinRec* last = MapWinFromWindow(MapWinLastWindow());
    ASSERT_NE(nullptr, last);
    // Cosmetic objects and an export caption are the record's too.
    ASSERT_TRUE(RunText("Insert Into " + std::string(last->content->cosmeticLayer->table->alias) +
                        " (Obj) Values (CreatePoint(200, 200))\n"))
        << OrvTestQueuedIds();
    MapWinSetCaption(last, "(c) Orvane");
    MapWinCloseAll();
    EXPECT_EQ(nullptr, MapWinLastWindow());
    EXPECT_EQ(before, CosmeticTables());
    // A second stop finds nothing to close.
    MapWinCloseAll();
    EXPECT_EQ(nullptr, MapWinLastWindow());
}

}  // namespace
