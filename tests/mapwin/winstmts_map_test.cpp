// The window statements on a real map window: the settings the map keeps in
// its record, the title of its layers, layer references by name in Autolabel,
// and Reload Symbols telling the style pickers.
#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "frame/winids.h"
#include "frame/winstmts.h"
#include "kestrel/runstate.h"
#include "kestrel/runtext.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "res/msgids.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"

namespace {

// Errors stay queued for the test to read.
bool Quiet(const std::string& text) {
    return RunStatementText(text.c_str(), 0) == 1;
}

struct WinStmtsMapTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    std::string id;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        WinStmtsInstall(1);
        FrameLanguageHooksInstall();
        ErrClear();
        static int round = 0;
        std::string n = std::to_string(++round);
        std::string text =
            "Create Table Roads" + n + " (N Integer) File \"roads" + n + ".tab\"\n" + "Create Map For Roads" +
            n + " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Map From Roads" + n + "\n";
        ASSERT_TRUE(RunText(text)) << ErrFirstCode();
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        id = std::to_string(MapWinIdOf(w));
    }
    void TearDown() override {
        RunText("Close All\n");
        FrameLanguageHooksRemove();
        WinStmtsInstall(0);
        MapWinStop();
        ErrClear();
    }
};

TEST_F(WinStmtsMapTest, MapKeepsScrollBarsAutoscrollAndSmartPan) {
    ASSERT_TRUE(RunText("Set Window " + id + " ScrollBars On Autoscroll Off Smart Pan On\n"))
        << ErrFirstCode();
    EXPECT_EQ(rec->scrollBars, 1);
    EXPECT_EQ(rec->autoscroll, 0);
    EXPECT_EQ(rec->smartPan, 1);
    ASSERT_TRUE(RunText("Set Window " + id + " ScrollBars Off Autoscroll On Smart Pan Off\n"));
    EXPECT_EQ(rec->scrollBars, 0);
    EXPECT_EQ(rec->autoscroll, 1);
    EXPECT_EQ(rec->smartPan, 0);
    // A failing clause later in the statement keeps the earlier ones from the map too.
    EXPECT_FALSE(Quiet("Set Window " + id + " ScrollBars On Snap Threshold 51\n"));
    EXPECT_TRUE(ErrIsQueued(kMsgSettingOutOfRange));
    EXPECT_EQ(rec->scrollBars, 0);
    ErrClear();
}

TEST_F(WinStmtsMapTest, TitleDefaultComesFromTheLayers) {
    int kind = 0;
    ASSERT_TRUE(RunText("Set Window " + id + " Title \"Mine\"\n"));
    EXPECT_EQ(WinIdFindByTitle("Mine", &kind), MapWinIdOf(w));
    EXPECT_EQ(kind, 1);
    // The map names its layers again.
    ASSERT_TRUE(RunText("Set Window " + id + " Title Default\n"));
    EXPECT_EQ(WinIdFindByTitle("Mine", &kind), 0);
}

TEST_F(WinStmtsMapTest, AutolabelNamesLayersAndReloadTellsPickers) {
    EXPECT_FALSE(Quiet("Autolabel Window " + id + " Layer \"NoSuchLayer\" Overlap\n"));
    EXPECT_TRUE(ErrIsQueued(kMsgNoSuchLayer));
    ErrClear();
    EXPECT_FALSE(Quiet("Autolabel Window " + id + " Layer 1 Sideways\n"));
    EXPECT_TRUE(ErrIsQueued(kMsgSyntax));
    ErrClear();
    SetStylePickerWord(0);
    ASSERT_TRUE(RunText("Reload Symbols\n")) << ErrFirstCode();
    EXPECT_EQ(GetStylePickerWord(), 1);
    EXPECT_FALSE(Quiet("Reload Custom Symbols \"x\"\n"));
    EXPECT_TRUE(ErrIsQueued(kMsgExpected));
    ErrClear();
}

}  // namespace
