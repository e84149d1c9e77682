// The Move Nodes setting of a map window: Set Map Move Nodes gives the front
// map a value of its own (0 or 1 only), Default hands it back to the
// preference, and the workspace keeps a window's own value.
#include "mapwin/movenodes.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "frame/winids.h"
#include "frame/winstmts.h"
#include "frame/wssave.h"
#include "kestrel/wsave.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "mapwin/wsmap.h"
#include "res/msgids.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"

namespace {

struct MoveNodesSetting : ::testing::Test {
    PwlWindow* w = nullptr;
    int displayMode = 1;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        FrameLanguageHooksInstall();
        WinStmtsInstall(1);
        // The errors stay queued for the test to read.
        displayMode = ErrGetDisplayMode();
        ErrSetDisplayMode(2);
        ErrClear();
        const std::string dir = OrvTestFolder("movenodes");
        ASSERT_TRUE(RunText("Create Table Moved (N Integer) File \"" + dir +
                            "/moved.tab\"\n"
                            "Create Map For Moved CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                            "Map From Moved\n"))
            << OrvTestQueuedIds();
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
    }
    void TearDown() override {
        RunText("Close All\n");
        ErrSetDisplayMode(displayMode);
        WinStmtsInstall(0);
        FrameLanguageHooksRemove();
        MapWinStop();
        ErrClear();
    }
    std::string Text() {
        std::string out;
        EXPECT_TRUE(WsWindowText(w, 0, &out)) << OrvTestQueuedIds();
        return out;
    }
};

TEST_F(MoveNodesSetting, TheStatementSetsTheWindowsOwnValueAndTheWorkspaceKeepsIt) {
    std::int16_t value = -1;
    EXPECT_EQ(0, MapWinMoveNodesSet(MapContentOfWindow(w)));
    ASSERT_EQ(1, MapWinGetMoveNodes(MapContentOfWindow(w), &value));
    EXPECT_EQ(0, value);
    EXPECT_EQ(std::string::npos, Text().find("Move Nodes"));
    ASSERT_TRUE(RunText("Set Map Move Nodes 1\n")) << OrvTestQueuedIds();
    EXPECT_EQ(1, MapWinMoveNodesSet(MapContentOfWindow(w)));
    ASSERT_EQ(1, MapWinGetMoveNodes(MapContentOfWindow(w), &value));
    EXPECT_EQ(1, value);
    const std::string text = Text();
    const std::size_t view = text.find("Set Map\n  Move Nodes 1\n  CoordSys NonEarth");
    EXPECT_NE(std::string::npos, view) << text;
    // Only 0 and 1 are taken; the value stays.
    EXPECT_FALSE(RunText("Set Map Move Nodes 3\n"));
    EXPECT_EQ(1, ErrIsQueued(kMsgSettingOutOfRange)) << OrvTestQueuedIds();
    ErrClear();
    ASSERT_EQ(1, MapWinGetMoveNodes(MapContentOfWindow(w), &value));
    EXPECT_EQ(1, value);
    ASSERT_TRUE(RunText("Set Map Move Nodes Default\n")) << OrvTestQueuedIds();
    EXPECT_EQ(0, MapWinMoveNodesSet(MapContentOfWindow(w)));
    EXPECT_EQ(std::string::npos, Text().find("Move Nodes"));
    // Windows that are no map have no such setting.
    EXPECT_EQ(0, MapWinSetMoveNodes(nullptr, 1, 1));
}

}  // namespace
