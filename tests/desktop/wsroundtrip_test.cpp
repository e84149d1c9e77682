// A saved workspace brings the session back exactly: run in a new program, it
// opens the same tables (with the columns Add Column gave them), the same map
// with its theme, labels, edited label and title, and saving again writes the
// same file; the map's pixels are the same too.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/deskws.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Two zones side by side and five sites: three in the west, two in the east.
const char* kSession =
    "Create Table Zones (Name Char(10)) File \"zones.tab\"\n"
    "Create Map For Zones CoordSys Earth Projection 1, 0\n"
    "Create Table Sites (Name Char(10), Pop Integer) File \"sites.tab\"\n"
    "Create Map For Sites CoordSys Earth Projection 1, 0\n"
    "Set CoordSys Earth Projection 1, 0\n"
    "Dim o As Object\n"
    "Create Region Into Variable o 1 5 (0, 0) (10, 0) (10, 10) (0, 10) (0, 0)\n"
    "Insert Into Zones (Name, Obj) Values (\"West\", o)\n"
    "Create Region Into Variable o 1 5 (10, 0) (20, 0) (20, 10) (10, 10) (10, 0)\n"
    "Insert Into Zones (Name, Obj) Values (\"East\", o)\n"
    "Insert Into Sites (Name, Pop, Obj) Values (\"a\", 10, CreatePoint(2, 2))\n"
    "Insert Into Sites (Name, Pop, Obj) Values (\"b\", 20, CreatePoint(5, 5))\n"
    "Insert Into Sites (Name, Pop, Obj) Values (\"c\", 30, CreatePoint(8, 3))\n"
    "Insert Into Sites (Name, Pop, Obj) Values (\"d\", 1, CreatePoint(12, 4))\n"
    "Insert Into Sites (Name, Pop, Obj) Values (\"e\", 2, CreatePoint(18, 8))\n"
    "Commit Table Zones\n"
    "Commit Table Sites\n"
    "Add Column Zones (Total Integer) From Sites Set To Sum(Pop) Where Contains Dynamic\n"
    "Add Column Zones (Tag Char(8)) Values \"left\", \"right\"\n"
    "Map From Sites, Zones\n"
    "Set Map Center (10, 5) Zoom 2500 Units \"km\"\n"
    "Shade Zones With Total Ranges 0 : 10 Brush (2, 255, 16777215), 10 : 100 Brush (2, 16711680, 16777215)\n"
    "Set Map Layer \"Sites\" Label With Name Auto On\n"
    "Set Map Layer \"Sites\" Label Object 2 Text \"edited\"\n"
    "Set Window FrontWindow() Title \"Session map\"\n";

std::string SaveMap(const std::string& name) {
    return "Save Window FrontWindow() As \"" + name +
           ".png\" Type \"PNG\" Width 4 Units \"in\" Height 3 Units \"in\"\n";
}

using WorkspaceRoundTrip = DeskCase;

TEST_F(WorkspaceRoundTrip, ASavedSessionRunAgainSavesTheSameFileAndDrawsTheSameMap) {
    if (DeskNotReady()) return;
    const std::string one = options.workDir + "/one.kws", two = options.workDir + "/two.kws";
    std::string why;
    {
        ASSERT_TRUE(WriteTextFile(options.workDir + "/first.kws",
                                  std::string(kWorkspaceHeader) + kSession + SaveMap("one")));
        DeskProgram app;
        WindowInfo frame = LaunchFrame(&app, {"first.kws"});
        ASSERT_NE(frame.id, 0u);
        // The statements have run once the map's picture is there.
        ASSERT_TRUE(WaitUntil([&] { return !ReadTextFile(options.workDir + "/one.png").empty(); }, 15000))
            << app.Err();
        ASSERT_TRUE(SaveWorkspaceByMenu(desk, app, frame, one, &why)) << why;
        // The workspace keeps the theme now: leaving asks nothing.
        ASSERT_TRUE(ExitByMenu(desk, frame));
        RunResult ended = app.Finish(ScaledMs(10000));
        EXPECT_FALSE(ended.timedOut) << "a question held the exit\n" << ended.Describe();
        KeepShotOfFailure("wsroundtrip-first-");
    }
    const std::string saved = ReadTextFile(one);
    // What the session holds is all there, each in the statement that makes it again.
    for (const char* line :
         {"Open Table \"zones\" As Zones Interactive\n", "Open Table \"sites\" As Sites Interactive\n",
          "Add Column Zones (Total Integer) From Sites Set To Sum(Pop) Where Contains Dynamic\n",
          "Add Column Zones (Tag Char(8)) Values \"left\",\"right\"\n", "shade 2 with Total ranges",
          "Label Object 2 ", "Text \"edited\"", "Set Window FrontWindow() Title \"Session map\"\n"})
        EXPECT_TRUE(TextHas(saved, line)) << line << "\n" << saved;
    // The added columns come after every table: Add Column finds both.
    EXPECT_LT(saved.find("Open Table \"sites\""), saved.find("Add Column")) << saved;
    EXPECT_EQ(saved.find("ReProject"), std::string::npos) << saved;
    {
        ASSERT_TRUE(
            WriteTextFile(options.workDir + "/second.kws",
                          std::string(kWorkspaceHeader) + "Run Application \"one.kws\"\n" + SaveMap("two")));
        DeskProgram app;
        WindowInfo frame = LaunchFrame(&app, {"second.kws"});
        ASSERT_NE(frame.id, 0u);
        ASSERT_TRUE(WaitUntil([&] { return !ReadTextFile(options.workDir + "/two.png").empty(); }, 15000))
            << app.Err();
        ASSERT_TRUE(SaveWorkspaceByMenu(desk, app, frame, two, &why)) << why;
        KeepShotOfFailure("wsroundtrip-second-");
    }
    EXPECT_EQ(ReadTextFile(two), saved);
    const std::string pixelsOne = ReadTextFile(options.workDir + "/one.png");
    ASSERT_FALSE(pixelsOne.empty());
    EXPECT_TRUE(pixelsOne == ReadTextFile(options.workDir + "/two.png"))
        << "the reopened map draws otherwise";

    // Run again without a display, the column still follows its table: a new
    // site in the west counts at once; the map has its title.
    RunResult third =
        RunStatements(std::string(kWorkspaceHeader) + "Run Application \"one.kws\"\n" +
                          "Insert Into Sites (Name, Pop, Obj) Values (\"f\", 5, CreatePoint(3, 7))\n"
                          "Fetch First From Zones\n"
                          "Print \"third \" & Zones.Total & \" \" & Zones.Tag\n"
                          "Print \"title \" & WindowInfo(FrontWindow(), 1)\n",
                      options, "third.kws");
    ASSERT_TRUE(third.Succeeded()) << third.Describe();
    EXPECT_TRUE(TextHas(third.out, "third 65 left")) << third.Describe();
    EXPECT_TRUE(TextHas(third.out, "title Session map")) << third.Describe();
}

// A layout frame names its map by the title the reopened map will have: a
// query the workspace does not keep leaves the automatic title.
TEST(WorkspaceFrameTitle, AFrameNamesItsMapAsTheWorkspaceReopensIt) {
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + kSession +
                                "Select * From Sites Where Pop > 5 Into Big\n"
                                "Map From Big, Sites\n"
                                "Dim m As Integer\n"
                                "m = FrontWindow()\n"
                                "Print \"map title \" & WindowInfo(m, 1)\n"
                                "Layout\n"
                                "Create Frame (1, 1) (5, 5) From Window m\n"
                                "Print WindowInfo(FrontWindow(), 14)\n");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "map title Big,Sites")) << r.Describe();
    EXPECT_TRUE(TextHas(r.out, "    Title \"Sites Map\"\n")) << r.Describe();
    EXPECT_FALSE(TextHas(r.out, "Title \"Big,Sites")) << r.Describe();
}

}  // namespace
