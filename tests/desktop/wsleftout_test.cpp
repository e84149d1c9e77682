// File > Save Workspace of a session whose map shows a query that only the
// session can make again (its Select reads a program variable) and a query
// whose sub-select reads that one: the workspace keeps the map without those
// layers, keeps a plain query as its Select, tells the user in a warning box
// what it left out, and reopens as the same map less those layers.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/busrun.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskws.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// Two lands and four towns; Isles is the land within a box held by a
// variable, Big the towns of more than 5 people, Named the towns named as an
// isle (a sub-select of Isles).
const char* kVariableQuerySession =
    "Create Table Land (Name Char(10)) File \"land.tab\"\n"
    "Create Map For Land CoordSys Earth Projection 1, 0\n"
    "Create Table Towns (Name Char(10), Pop Integer) File \"towns.tab\"\n"
    "Create Map For Towns CoordSys Earth Projection 1, 0\n"
    "Set CoordSys Earth Projection 1, 0\n"
    "Dim o As Object\n"
    "Create Region Into Variable o 1 5 (0, 0) (8, 0) (8, 8) (0, 8) (0, 0)\n"
    "Insert Into Land (Name, Obj) Values (\"isle\", o)\n"
    "Create Region Into Variable o 1 5 (12, 0) (30, 0) (30, 9) (12, 9) (12, 0)\n"
    "Insert Into Land (Name, Obj) Values (\"main\", o)\n"
    "Insert Into Towns (Name, Pop, Obj) Values (\"a\", 10, CreatePoint(2, 2))\n"
    "Insert Into Towns (Name, Pop, Obj) Values (\"b\", 2, CreatePoint(5, 5))\n"
    "Insert Into Towns (Name, Pop, Obj) Values (\"c\", 30, CreatePoint(15, 3))\n"
    "Insert Into Towns (Name, Pop, Obj) Values (\"d\", 1, CreatePoint(20, 4))\n"
    "Commit Table Land\n"
    "Commit Table Towns\n"
    "Dim box As Object\n"
    "Create Rect Into Variable box (-1, -1) (10, 10)\n"
    "Select * From Land Where Obj Within box Into Isles\n"
    "Select * From Towns Where Pop > 5 Into Big\n"
    "Browse * From Isles\n"
    "Map From Big, Towns, Isles, Land\n"
    "Set Map Center (15, 5) Zoom 4000 Units \"km\"\n"
    "Select * From Towns Where Name In (Select Name From Isles) Into Named\n"
    "Add Map Layer Named\n"
    "Save Window FrontWindow() As \"ready.png\" Type \"PNG\" Width 4 Units \"in\" Height 3 Units \"in\"\n";

using WorkspaceLeftOut = DeskCase;

TEST_F(WorkspaceLeftOut, AQueryOnAVariableIsLeftOutAndSaidSoAndTheMapReopensWithoutIt) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(WriteTextFile(options.workDir + "/session.kws",
                              std::string(kWorkspaceHeader) + kVariableQuerySession));
    const std::string saved = options.workDir + "/saved.kws";
    std::string why;
    {
        DeskProgram app;
        WindowInfo frame = LaunchFrame(&app, {"session.kws"});
        ASSERT_NE(frame.id, 0u);
        ASSERT_TRUE(WaitUntil([&] { return !ReadTextFile(options.workDir + "/ready.png").empty(); }, 15000))
            << app.Err();
        ASSERT_TRUE(SaveWorkspaceByMenu(desk, app, frame, saved, &why)) << why;
        // The warning box that names what was left out, answered as a person would.
        const long pid = app.Pid();
        WindowInfo box = desk.WaitForWindow(
            [&](const WindowInfo& w) {
                return w.pid == pid && w.id != frame.id && w.viewable && !w.overrideRedirect &&
                       w.area.w < frame.area.w && w.area.h < 400 && w.title == "Orvane";
            },
            ScaledMs(10000));
        ASSERT_NE(box.id, 0u) << "no warning box after the save\n" << app.Err();
        desk.WaitForStill(box.area, 200);
        EXPECT_GT(CountColour(desk.ShotWindow(box.id), Rgb{255, 255, 0}, {}, 40), 100)
            << "the box shows no warning sign";
        desk.Activate(box.id);
        desk.Key("Return");
        EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == box.id; }, 5000));
        KeepShotOfFailure("wsleftout-");
    }
    const std::string text = ReadTextFile(saved);
    // The plain query is kept as its Select; the one on the variable and its
    // browser are not, and the map lists the rest in order.
    EXPECT_TRUE(TextHas(text, "Select *  From Towns  Where Pop > 5  Into Big NoSelect\n")) << text;
    EXPECT_TRUE(TextHas(text, "Map From Big, Towns, Land \n")) << text;
    EXPECT_FALSE(TextHas(text, "Isles")) << text;
    EXPECT_FALSE(TextHas(text, "Named")) << text;
    EXPECT_FALSE(TextHas(text, "box")) << text;
    EXPECT_FALSE(TextHas(text, "Browse")) << text;

    // Reopened without a display: the map over the three kept layers.
    RunResult reopened = RunStatements(std::string(kWorkspaceHeader) + "Run Application \"saved.kws\"\n" +
                                           "Print \"layers \" & MapperInfo(FrontWindow(), 9)\n"
                                           "Print LayerInfo(FrontWindow(), 1, 1) & \",\" & "
                                           "LayerInfo(FrontWindow(), 2, 1) & \",\" & "
                                           "LayerInfo(FrontWindow(), 3, 1)\n"
                                           "Print \"big \" & TableInfo(Big, 8)\n",
                                       options, "reopen.kws");
    ASSERT_TRUE(reopened.Succeeded()) << reopened.Describe() << text;
    EXPECT_TRUE(TextHas(reopened.out, "layers 3\nBig,Towns,Land\nbig 2\n")) << reopened.Describe();
}

// The window's own workspace text (what Copy, a drag and the window's data
// object carry, query tables included) leaves the query on the variable out
// too: the text runs in another program as the map less that layer.
TEST(WindowTextLeftOut, AWindowTextCarriesThePlainQueryButNotTheOneOnAVariable) {
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions o;
    PrepareRunFolders(&o);
    AutomationSession s(o);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    ASSERT_TRUE(s.CreateInstance().ok);
    // The session's statements one Do each; the tables go into the work folder.
    std::string session = kVariableQuerySession;
    std::size_t at = 0;
    while (at < session.size()) {
        std::size_t end = session.find('\n', at);
        std::string line = session.substr(at, end - at);
        at = end + 1;
        if (line.rfind("Save Window", 0) == 0) continue;
        BusAnswer a = s.Do(line);
        ASSERT_TRUE(a.ok) << line << "\n" << a.Describe() << s.Program().Err();
    }
    const std::string mapId = s.Eval("FrontWindow()").Text();
    BusAnswer obj = s.Call(s.App(), "IOrvane", "DataObject", {DbusValue::Int32(std::atoi(mapId.c_str()))});
    ASSERT_TRUE(obj.ok) << obj.Describe();
    BusAnswer data =
        s.Call(obj.Text(), "IDataObject", "GetData", {DbusValue::Text("Orvane Window Workspace")});
    ASSERT_TRUE(data.ok) << data.Describe();
    std::string text = Unbase64(data.Text());
    ASSERT_GT(text.size(), 3u);
    text = text.substr(2, text.size() - 3);
    EXPECT_TRUE(TextHas(text, "Select *  From Towns  Where Pop > 5  Into Big NoSelect\n")) << text;
    EXPECT_TRUE(TextHas(text, "Map From Big, Towns, Land \n")) << text;
    EXPECT_FALSE(TextHas(text, "Isles")) << text;
    EXPECT_FALSE(TextHas(text, "Named")) << text;
    EXPECT_FALSE(TextHas(text, "box")) << text;
    EXPECT_TRUE(s.Finish().Succeeded());

    RunResult run = RunStatements(std::string(kWorkspaceHeader) + text +
                                      "Print \"layers \" & MapperInfo(FrontWindow(), 9) & \" \" & "
                                      "LayerInfo(FrontWindow(), 3, 1)\n",
                                  o, "pasted.kws");
    ASSERT_TRUE(run.Succeeded()) << run.Describe() << text;
    EXPECT_TRUE(TextHas(run.out, "layers 3 Land\n")) << run.Describe();
}

}  // namespace
