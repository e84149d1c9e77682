// A saved workspace writes each cartographic legend after the map it shows,
// without naming the map's window, and reading the workspace makes the
// legend again over the new map.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/errors.h"
#include "frame/winids.h"
#include "kestrel/filerun.h"
#include "kestrel/wsave.h"
#include "mapwin/cartleg.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"

namespace {

// Builds two tables, a map and a legend from statements, saves the workspace, closes everything
// and runs the saved text again to compare the new legend with the old. SetUp brings up the window
// host, the map windows and the language hooks before any statement runs. TearDown closes all
// tables while these are still in place, then removes the hooks and stops the map windows.
// FrameTitles boils a legend down to one string, so both sides of the round trip can be compared.
struct CartLegendWsTest : ::testing::Test {
    std::string dir;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        FrameLanguageHooksInstall();
        ErrClear();
        dir = OrvTestFolder("cartlegws");
    }
    void TearDown() override {
        RunText("Close All\n");
        FrameLanguageHooksRemove();
        MapWinStop();
        ErrClear();
    }
    std::string FrameTitles(PwlWindow* legendWindow) {
        MapWinRec* legend = CartLegendOfWindow(legendWindow);
        std::string titles;
        // A legend is held in a map record and its frames are that record's layers. Each title
        // ends in a bar, so an empty title still shows, and a window without a legend gives an
        // empty string.
        for (LayerRec* f = legend ? legend->content->layers.first : nullptr; f; f = f->next) {
            char title[260] = {};
            CartLegendFrameTitle(f, title, sizeof title);
            titles += std::string(title) + "|";
        }
        return titles;
    }
};

TEST_F(CartLegendWsTest, TheLegendFollowsItsMapAndComesBack) {
    std::string text = "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n";
    for (const char* name : {"Fields", "Woods"}) {
        const std::string n = name;
        text += "Create Table " + n + " (Name Char(10)) File \"" + dir + "/" + n + ".tab\"\n";
        text += "Create Map For " + n + " CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n";
        text += "Insert Into " + n + " (Name, Obj) Values (\"a\", CreateCircle(50, 50, 10))\n";
        text += "Commit Table " + n + "\n";
    }
    text += "Map From Fields, Woods\n";

    text +=
        "Create Cartographic Legend Landscape Default Frame Title \"# Legend\" Default Frame Style \"%\" "
        "Frame "
        "From Layer 1 Frame From Layer 2 Title \"Trees\"\n";
    ASSERT_TRUE(RunText(text)) << OrvTestQueuedIds();
    ASSERT_EQ(CartLegendWindows().size(), 1u);
    const std::string titles = FrameTitles(CartLegendWindows().front());
    // The # in the default title stands for the layer's name, so layer 1 becomes "Fields Legend",
    // while layer 2 keeps the title given for it.
    EXPECT_EQ(titles, "Fields Legend|Trees|");
    const std::string path = dir + "/legend.kws";
    ASSERT_TRUE(SaveWorkspace(path.c_str())) << OrvTestQueuedIds();
    const std::string saved = OrvTestReadFile(path);
    const std::size_t map = saved.find("Map From "), legend = saved.find("Create Cartographic Legend\n");
    ASSERT_NE(map, std::string::npos) << saved;
    ASSERT_NE(legend, std::string::npos) << saved;
    EXPECT_LT(map, legend) << saved;
    // The legend finds its map as the last one made; the window ids of this session mean nothing then.
    EXPECT_EQ(saved.find("From Window", legend), std::string::npos) << saved;
    EXPECT_NE(saved.find("  Landscape\n", legend), std::string::npos) << saved;
    // This test program reads the tables, the Map statement and the legend;
    // the map's window settings between them are read by the full program.
    const std::size_t settings = saved.find("Set Window FrontWindow()");
    // A text that is not found gives npos, the largest value, so this also fails when the settings
    // are missing, before substr uses the position.
    ASSERT_LT(settings, legend) << saved;
    // Keeps the tables and the Map statement, drops the settings, and goes on from the legend to
    // the end.
    const std::string part = saved.substr(0, settings) + saved.substr(legend);
    const std::string reopen = dir + "/reopen.kws";
    {
        FILE* f = std::fopen(reopen.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fwrite(part.data(), 1, part.size(), f);
        std::fclose(f);
    }
    ASSERT_TRUE(RunText("Close All\n")) << OrvTestQueuedIds();
    // With no legend left, the one counted after the reload can only come from the workspace.
    EXPECT_TRUE(CartLegendWindows().empty());
    ASSERT_TRUE(RunFileByHeader(reopen.c_str(), 0, nullptr, 0)) << part << OrvTestQueuedIds();
    ASSERT_EQ(CartLegendWindows().size(), 1u) << saved;
    PwlWindow* again = CartLegendWindows().front();
    EXPECT_EQ(FrameTitles(again), titles);
    EXPECT_EQ(CartLegendOrientation(CartLegendOfWindow(again)), kCartLandscape);
    // The legend's source is the map just made by the reload, the last one opened.
    EXPECT_EQ(CartLegendSourceWindow(CartLegendOfWindow(again)), MapWinLastWindow());
}

}  // namespace
