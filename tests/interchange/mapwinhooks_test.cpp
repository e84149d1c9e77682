// The map window as automation reaches it: the searches at a point, in a
// rectangle and in the ellipse inside one, the length adjustment of the
// radius search, and the clearing of the cosmetic layer, through the hooks
// the map window fills and through the map generator's own search.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "interchange/automapgen.h"
#include "interchange/automapwin.h"
#include "interchange/automation.h"
#include "interchange/services.h"
#include "kestrel/runstate.h"
#include "mapwin/mapcontent.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"
#include "tests/support/testsupport.h"

namespace {

bool RunText(const std::string& text) {
    return RunStatements(text.c_str(), 0, 0, nullptr) == 1;
}

using Hit = std::pair<std::string, std::int32_t>;

struct MapWinHooks : ::testing::Test {
    std::int32_t id = 0;
    MapWinRec* rec = nullptr;
    std::string n;

    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
        static int round = 0;
        n = std::to_string(++round);
        std::string cs = " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
        std::string text = "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
        for (const char* t : {"Hp", "Hr"})
            text += std::string("Create Table ") + t + n + " (Name Char(10)) File \"" + t + n + ".tab\"\n" +
                    "Create Map For " + t + n + cs;
        // Points: 1 at (100, 100), 2 at (300, 300), 3 at (380, 380) (in the
        // square (0, 0)-(400, 400) but outside its ellipse).
        for (const char* p : {"100, 100", "300, 300", "380, 380"})
            text += "Insert Into Hp" + n + " (Name, Obj) Values (\"p\", CreatePoint(" + p + "))\n";
        text += "Dim hreg" + n + " As Object\nCreate Region Into Variable hreg" + n +
                " 1 4 (80, 80) (120, 80) (120, 120) (80, 120)\n";
        text += "Insert Into Hr" + n + " (Name, Obj) Values (\"r\", hreg" + n + ")\n";
        text += "Map From Hp" + n + ", Hr" + n + "\n";
        ASSERT_TRUE(RunText(text)) << OrvTestQueuedIds();
        PwlWindow* w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        id = MapWinIdOf(w);
        DRect v{0, 0, 500, 500};
        ASSERT_TRUE(MapWinSetView(rec, &v, 0, 0));
    }
    void TearDown() override {
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
    // The map the services take: the window's content (the window keeps it alive).
    static AutoMapRef Ref(std::int32_t window) {
        return AutoMapRef{window, MapContentOfWindow(MapWinFromId(window)), 0, 0};
    }
    std::vector<Hit> Search(int mode, double x1, double y1, double x2, double y2) {
        const InterchangeServices& h = InterchangeGetServices();
        std::vector<Hit> out;
        AutoSearchHit* hits = nullptr;
        std::int32_t count = -1;
        EXPECT_NE(nullptr, h.mapSearch);
        if (!h.mapSearch) return out;
        EXPECT_TRUE(h.mapSearch(Ref(id), mode, x1, y1, x2, y2, &hits, &count));
        for (std::int32_t i = 0; i < count; ++i) {
            EXPECT_NE(nullptr, hits[i].table);
            EXPECT_STREQ(hits[i].table->alias, hits[i].alias);
            out.emplace_back(hits[i].alias, hits[i].rowId);
        }
        delete[] hits;
        return out;
    }
    int CosmeticObjects() {
        SearchCursor c;
        int count = 0;
        if (SearchCursorOpen(&c, rec->content->cosmeticLayer->table)) {
            MapObject o;
            InitMapObject(&o, kObjNone);
            while (SearchCursorNext(&c, 0, &o, nullptr)) ++count;
            ObjFreeData(&o);
        }
        SearchCursorClose(&c);
        return count;
    }
};

TEST_F(MapWinHooks, AutomationReachesTheMapWindowsSearchLengthAndCosmeticLayer) {
    const InterchangeServices& h = InterchangeGetServices();
    EXPECT_NE(nullptr, h.mapSearch);
    EXPECT_NE(nullptr, h.mapAdjustLength);
    EXPECT_NE(nullptr, h.mapClearCosmetic);
    EXPECT_EQ(&h, &InterchangeProgramServices());
}

TEST_F(MapWinHooks, PointSearchFindsWhatLiesUnderThePoint) {
    struct Case {
        double x, y;
        std::vector<Hit> hits;  // the most recent hit first
    } cases[] = {
        {100, 100, {{"Hr" + n, 1}, {"Hp" + n, 1}}},
        {110, 90, {{"Hr" + n, 1}}},  // inside the region, away from the point
        {300, 300, {{"Hp" + n, 2}}},
        {300.7, 299.4, {{"Hp" + n, 2}}},  // within the pixels round the point
        {320, 300, {}},
        {700, 700, {}},  // outside the view
    };
    for (const Case& c : cases) EXPECT_EQ(c.hits, Search(0, c.x, c.y, c.x, c.y)) << c.x << ", " << c.y;
}

TEST_F(MapWinHooks, AreaSearchesTakeObjectsByTheirCentres) {
    // The rectangle holds every point and the region's centre; its ellipse leaves the corner point out.
    std::vector<Hit> rect = Search(1, 0, 0, 400, 400);
    EXPECT_EQ(4u, rect.size());
    std::vector<Hit> ellipse = Search(2, 0, 0, 400, 400);
    EXPECT_EQ((std::vector<Hit>{{"Hr" + n, 1}, {"Hp" + n, 2}, {"Hp" + n, 1}}), ellipse);
    // Corners in either order span the same rectangle.
    EXPECT_EQ(rect, Search(1, 400, 400, 0, 0));
    // A rectangle over the region's edge but not its centre takes nothing of it.
    EXPECT_EQ((std::vector<Hit>{}), Search(1, 110, 110, 200, 200));
}

TEST_F(MapWinHooks, AdjustLengthReachesTheLengthAlongOneAxis) {
    const InterchangeServices& h = InterchangeGetServices();
    ASSERT_NE(nullptr, h.mapAdjustLength);
    double ex = 0, ey = 0;
    ASSERT_TRUE(h.mapAdjustLength(Ref(id), 0, 200, 200, 50, &ex, &ey));
    EXPECT_NEAR(50, std::fabs(ex - 200), 0.01);
    EXPECT_DOUBLE_EQ(200, ey);
    ASSERT_TRUE(h.mapAdjustLength(Ref(id), 1, 200, 200, 25, &ex, &ey));
    EXPECT_DOUBLE_EQ(200, ex);
    EXPECT_NEAR(25, std::fabs(ey - 200), 0.01);
    EXPECT_FALSE(h.mapAdjustLength(Ref(id + 1000), 0, 200, 200, 25, &ex, &ey));
}

TEST_F(MapWinHooks, ClearCosmeticEmptiesTheLayer) {
    const InterchangeServices& h = InterchangeGetServices();
    ASSERT_NE(nullptr, h.mapClearCosmetic);
    EXPECT_TRUE(h.mapClearCosmetic(Ref(id)));  // nothing to clear
    ASSERT_TRUE(RunText("Insert Into " + std::string(rec->content->cosmeticLayer->table->alias) +
                        " (Obj) Values (CreatePoint(50, 60))\nInsert Into " +
                        rec->content->cosmeticLayer->table->alias + " (Obj) Values (CreatePoint(70, 80))\n"))
        << OrvTestQueuedIds();
    ASSERT_EQ(2, CosmeticObjects());
    EXPECT_TRUE(h.mapClearCosmetic(Ref(id)));
    EXPECT_EQ(0, CosmeticObjects());
    EXPECT_EQ(0, TableRowCount(rec->content->cosmeticLayer->table));
    // The layer takes new objects afterwards.
    ASSERT_TRUE(RunText("Insert Into " + std::string(rec->content->cosmeticLayer->table->alias) +
                        " (Obj) Values (CreatePoint(50, 60))\n"))
        << OrvTestQueuedIds();
    EXPECT_EQ(1, CosmeticObjects());
    EXPECT_FALSE(h.mapClearCosmetic(Ref(0)));
}

// The map generator's radius search over the real window: the square of the
// circle comes from the length adjustment, the hits from the ellipse in it.
TEST_F(MapWinHooks, MapGeneratorRadiusSearchGivesTheHitsOfTheCircle) {
    auto* gen = new AutoMapGen;
    gen->AddRef();
    gen->window = id;
    // Held as a workspace's load holds it; the generator lets it go when it goes.
    gen->map = MapContentHold(MapContentOfWindow(MapWinFromId(id)));
    gen->longLat = 0;
    struct Case {
        double r;
        std::int32_t rows;
        const char* first;
    } cases[] = {{30, 2, "Hr"}, {5, 2, "Hr"}, {300, 3, "Hr"}};
    for (const Case& c : cases) {
        double v[4] = {100, 100, c.r, 0};
        AutoObject* info = gen->Search(2, v);
        ASSERT_NE(nullptr, info) << c.r << " " << OrvTestQueuedIds();
        AutoArgs none;
        AutoVariant name, rows, count;
        EXPECT_EQ(kAutoOk, info->Member(2, none, &name));
        EXPECT_EQ(std::string(c.first) + n, name.text) << c.r;
        EXPECT_EQ(kAutoOk, info->Member(3, none, &rows));
        ASSERT_NE(nullptr, rows.object);
        EXPECT_EQ(kAutoOk, rows.object->Member(2, none, &count));
        EXPECT_EQ(c.rows, count.n) << c.r;
        rows.object->Release();
        info->Release();
    }
    gen->Release();
    AutomationClearQuit();
}

}  // namespace
