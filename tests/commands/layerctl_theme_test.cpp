// Layer Control over a map with a theme: the theme layer is listed right
// above its base layer, moves with it, and goes when its base is removed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/layerctl.h"
#include "core/basics.h"
#include "core/errors.h"
#include "frame/winids.h"
#include "mapwin/maphost.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"

namespace {

struct LayerCtlThemes : ::testing::Test {
    MapWinRec* map = nullptr;
    // After SetUp the rows are 0 cosmetic, 1 sites, 2 the theme and 3 zones; the tests below rely
    // on these indexes.
    LayerList working{};
    std::string zones, sites;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        FrameLanguageHooksInstall();
        ErrClear();
        // Removing a layer whose rows are pending asks about an unsaved theme
        // first (nobody answers here); that question is tested on its own.
        const std::int16_t off = 0;
        // The preference outlives the fixture, so TearDown sets it to 1 again for the tests that
        // follow.
        PrefsSet(&off, 4, 50, sizeof off);
        static int round = 0;
        const std::string n = std::to_string(++round);
        zones = "LtZ" + n;
        sites = "LtS" + n;
        const std::string cs = " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
        std::string text = "Set" + cs;
        for (const std::string& t : {zones, sites})
            text += "Create Table " + t + " (V Float) File \"" + t + ".tab\"\nCreate Map For " + t + cs;
        // Sites is named first, so zones is layer 2 when Shade runs. Its one region has V = 5,
        // inside the range 0 to 10. The theme then takes position 2 and zones becomes layer 3.
        text += "Dim lto" + n + " As Object\nCreate Region Into Variable lto" + n +
                " 1 4 (100, 100) (300, 100) (300, 300) (100, 300)\nInsert Into " + zones +
                " (V, Obj) Values (5, lto" + n + ")\nInsert Into " + sites +
                " (V, Obj) Values (1, CreatePoint(150, 150))\nMap From " + sites + ", " + zones +
                "\nShade 2 With V Ranges 0 : 10 Brush (2, 255, 16777215)\n";
        ASSERT_TRUE(RunText(text)) << OrvTestQueuedIds();
        map = MapWinFromWindow(MapWinLastWindow());
        ASSERT_NE(nullptr, map);
        // Must follow Shade, or the list would have no row for the theme.
        ASSERT_TRUE(LayerControlWorkingList(map, &working));
    }
    void TearDown() override {
        LayerListFree(&working);
        RunText("Close All\n");
        const std::int16_t on = 1;
        PrefsSet(&on, 4, 50, sizeof on);
        FrameLanguageHooksRemove();
        MapWinStop();
        ErrClear();
    }
    // skipFirst suits a list that starts with the cosmetic row, as the working list does; the
    // map's own list has no such row.
    static std::vector<std::string> Names(const LayerList* list, bool skipFirst) {
        std::vector<std::string> v;
        for (LayerRec* l = list->first; l; l = l->next) {
            if (skipFirst && l == list->first) continue;
            char name[64] = {};
            LayerGetName(l, name, sizeof name);
            v.push_back(name);
        }
        return v;
    }
    std::vector<LayerRec*> Rows() {
        std::vector<LayerRec*> v;
        for (LayerRec* l = working.first; l; l = l->next) v.push_back(l);
        return v;
    }
    // Runs the statements as one text, one to a line. With no difference there is nothing to run
    // and the result is still true, so a caller has to look at the map to know that something
    // changed.
    bool Apply() {
        std::string text;
        for (const std::string& s :
             LayerControlStatements(&working, map->content->cosmeticLayer, &map->content->layers, map))
            text += s + "\n";
        return text.empty() || RunText(text);
    }
};

TEST_F(LayerCtlThemes, TheThemeStandsAboveItsBaseAndMovesWithIt) {
    // The theme went in right above the zones, under the sites.
    EXPECT_EQ((std::vector<std::string>{sites, zones + "(1)", zones}), Names(&map->content->layers, false));
    // The zones' group moved to the top, as the Up button moves it.
    std::vector<LayerRec*> rows = Rows();
    LayerList list{};
    // Gives cosmetic, theme, zones, sites: the theme and its base move as a pair and keep their
    // order.
    for (int i : {0, 2, 3, 1}) LayerListInsert(&list, rows[static_cast<std::size_t>(i)], 0);
    working = list;
    ASSERT_TRUE(Apply()) << OrvTestQueuedIds();
    EXPECT_EQ((std::vector<std::string>{zones + "(1)", zones, sites}), Names(&map->content->layers, false));
    // A name ending in (1) alone would not show that the top layer still carries its theme.
    EXPECT_NE(nullptr, map->content->layers.first->theme);
}

TEST_F(LayerCtlThemes, RemovingTheBaseTakesItsThemeAlong) {
    std::vector<LayerRec*> rows = Rows();
    LayerList list{};
    // The two rows to keep are linked into a new list before the others are freed, so no link in
    // it leads to a freed row.
    LayerListInsert(&list, rows[0], 0);
    LayerListInsert(&list, rows[1], 0);
    LayerFree(nullptr, rows[2]);
    LayerFree(nullptr, rows[3]);
    // Until this assignment the working list still starts the old chain with the freed rows. It
    // has to come before Apply() and before TearDown, which both walk the list.
    working = list;
    ASSERT_TRUE(Apply()) << OrvTestQueuedIds();
    // The map held three layers, and both the zones and their theme must be gone.
    EXPECT_EQ((std::vector<std::string>{sites}), Names(&map->content->layers, false));
}

}  // namespace
