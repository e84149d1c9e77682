// Theme legends in the legend frames of a map: a frame layer that stands for
// a ranges theme layer shows the theme's samples inside its frame, only for
// the entries put into the legend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/errors.h"
#include "kestrel/runstate.h"
#include "mapwin/cartleg.h"
#include "mapwin/labellists.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapupdate.h"
#include "mapwin/mapview.h"
#include "mapwin/objdraw.h"
#include "mapwin/themelegend.h"
#include "tables/tablerec.h"
#include "tests/mapwin/themefixture.h"
#include "tests/support/colours.h"
#include "tests/support/runtext.h"
#include "themes/theme.h"

namespace {

struct LegendOnMapTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    LayerRec* themeLayer = nullptr;
    ThemeRec* theme = nullptr;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
        static int round = 0;
        const std::string n = std::to_string(++round);
        // The frame: one white rectangle at the top left; the zones: two squares at the bottom right.
        ASSERT_TRUE(RunText(
            "Create Table Frame" + n + " (N Integer) File \"frame" + n + ".tab\"\n" + "Create Map For Frame" +
            n + " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Create Table Zones" + n +
            " (N Integer) File \"zones" + n + ".tab\"\n" + "Create Map For Zones" + n +
            " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" +
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Dim fo" + n + " As Object\n" +
            "Create Region Into Variable fo" + n +
            " 1 4 (0, 500) (500, 500) (500, 1000) (0, 1000) Pen (1, 2, 0) Brush (2, 16777215, 16777215)\n" +
            "Insert Into Frame" + n + " (N, Obj) Values (1, fo" + n + ")\n" +
            "Create Region Into Variable fo" + n +
            " 1 4 (600, 100) (700, 100) (700, 200) (600, 200) Pen (1, 2, 0) Brush (2, 0, 16777215)\n" +
            "Insert Into Zones" + n + " (N, Obj) Values (1, fo" + n + ")\n" +
            "Create Region Into Variable fo" + n +
            " 1 4 (800, 100) (900, 100) (900, 200) (800, 200) Pen (1, 2, 0) Brush (2, 0, 16777215)\n" +
            "Insert Into Zones" + n + " (N, Obj) Values (50, fo" + n + ")\n" + "Map From Zones" + n +
            ", Frame" + n + "\n"));
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        // A new map opens on its smallest layer: show them all.
        ASSERT_TRUE(MapWinZoomToLayerExtent(rec, nullptr, 0));
        LayerRec* zones = rec->content->layers.first;
        theme = MakeRangesTheme(
            zones->table, "N",
            {{0, 10, BrushStyle{2, kBlue, kWhite, 0}}, {10, 100, BrushStyle{2, kYellow, kWhite, 0}}});
        ASSERT_NE(nullptr, theme);
        // The theme layer, made on the zones and put on top of them.
        MemHandle h = nullptr;
        ASSERT_TRUE(LayerNewCopy(zones, &h, &themeLayer));
        themeLayer->table = nullptr;
        themeLayer->baseTable = nullptr;
        themeLayer->themeNumber = static_cast<std::int16_t>(++zones->themeCount);
        themeLayer->theme = theme;
        themeLayer->displayMode = kLayerDisplayValue;
        LayerListInsert(&rec->content->layers, themeLayer, 1);
        LayerListSetMap(&rec->content->layers, rec->content);
        rec->content->layerCount = static_cast<std::int16_t>(LayerListCount(&rec->content->layers));
    }
    void TearDown() override {
        if (LayerRec* frame = FrameLayer()) frame->legendFrame = nullptr;
        if (themeLayer) {
            LayerListRemove(&rec->content->layers, themeLayer);
            ThmFreeHandle(&themeLayer->theme);
            LayerFree(nullptr, themeLayer);
            rec->content->layerCount = static_cast<std::int16_t>(LayerListCount(&rec->content->layers));
        }
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
    LayerRec* FrameLayer() const {
        for (LayerRec* l = rec ? rec->content->layers.first : nullptr; l; l = l->next)
            if (l->table && std::string(l->table->alias).rfind("Frame", 0) == 0) return l;
        return nullptr;
    }
    // Pixels of a colour inside the frame, rendered at the window's own size
    // with pens, symbols and text scaled by styleScale.
    int InFrame(std::uint32_t colour, double styleScale = 1.0) {
        IntRect client{};
        MapWinClientRect(w, &client);
        std::vector<std::uint32_t> px;
        MapRenderTarget target{};
        EXPECT_TRUE(MapTargetImageBegin(&target, client.x2, client.y2));
        MapRenderView view{};
        MapRenderViewFit(rec->content, &client, &view);
        MapRenderSettings settings = MapRenderSettingsFor(kMapOutputExport, view);
        settings.styleScale = styleScale;
        MapRenderResult result{static_cast<MapLabelState*>(rec->labelState), 0};
        MapRender(rec->content, settings, &target, &result);
        EXPECT_TRUE(MapTargetImageEnd(&target, &px));
        IntRect frame{};
        EXPECT_TRUE(ThmLegendFrameRect(FrameLayer(), &frame));
        int n = 0;
        for (int y = std::max(0, frame.y1); y < std::min(client.y2, frame.y2); ++y)
            for (int x = std::max(0, frame.x1); x < std::min(client.x2, frame.x2); ++x)
                if ((px[static_cast<std::size_t>(y) * client.x2 + x] & 0xFFFFFF) == colour) ++n;
        return n;
    }
};

TEST_F(LegendOnMapTest, FrameShowsTheSamplesOfTheEntriesInTheLegend) {
    LayerRec* frame = FrameLayer();
    ASSERT_NE(nullptr, frame);
    IntRect r{};
    ASSERT_TRUE(ThmLegendFrameRect(frame, &r));
    EXPECT_GT(r.x2 - r.x1, 20);
    EXPECT_GT(r.y2 - r.y1, 20);
    // Without a link the frame stays white.
    EXPECT_EQ(0, InFrame(kBlue));
    EXPECT_EQ(0, InFrame(kYellow));
    CartFrameRec link;
    link.sourceLayer = themeLayer;
    frame->legendFrame = &link;
    EXPECT_GT(InFrame(kBlue), 10);
    EXPECT_GT(InFrame(kYellow), 10);
    // At a style scale of 2 the legend grows about the frame's corner, still inside it.
    const int blue = InFrame(kBlue);
    const int grown = InFrame(kBlue, 2.0);
    EXPECT_GT(grown, blue * 3) << blue;
    EXPECT_LT(grown, blue * 5) << blue;
    // An entry left out of the legend takes no row.
    ThmEntrySetShown(theme, 2, 0);
    EXPECT_GT(InFrame(kBlue), 10);
    EXPECT_EQ(0, InFrame(kYellow));
}

TEST(LegendOnMapTheme, RangeLabelsAndSamplesFromTheTheme) {
    ThemeRec* t = MakeRangesTheme(
        nullptr, "1.5",
        {{1.5, 2, BrushStyle{2, kBlue, kWhite, 0}}, {10, 20.25, BrushStyle{2, kYellow, kWhite, 0}}});
    ASSERT_NE(nullptr, t);
    ThmEntrySetLegendText(t, 2, "Big ones", 1);
    ThmEntrySetShown(t, 2, 0);
    ThmLegendTheme lt{};
    ThmLegendEntry* entries = nullptr;
    ASSERT_TRUE(ThmLegendThemeFromTheme(t, &lt, &entries));
    ASSERT_EQ(3, lt.entryCount);  // the default entry and the two ranges
    EXPECT_STREQ("1.5 to 2", entries[1].label);
    EXPECT_STREQ("Big ones", entries[2].label);
    EXPECT_EQ(kThmEntryShown, entries[1].flags & kThmEntryShown);
    EXPECT_EQ(0u, entries[2].flags & kThmEntryShown);
    EXPECT_EQ(20.25, lt.lastRangeBound);
    EXPECT_EQ(kLegendAreaSamples, lt.legendFlags);
    std::free(entries);
    ThmFreeHandle(&t);
    EXPECT_FALSE(ThmLegendThemeFromTheme(nullptr, &lt, &entries));
}

}  // namespace
