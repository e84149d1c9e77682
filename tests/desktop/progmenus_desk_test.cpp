// A compiled program's own menus in the shown frame: the menu it makes and
// adds to the bar appears there, painted, and choosing its item runs the
// program's procedure; items added, removed and greyed by statements are
// what the dropped menu shows and does; a standard menu takes an item; the
// menu leaves the bar again, a bar of the program's own replaces the
// standard one until Create Menu Bar As Default brings that back; Menu Bar
// Hide takes the bar away until Menu Bar Show. The procedure adds a row to a
// table, so the rows tell which choices ran it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/busrun.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

class ProgramMenusDesk : public ::testing::Test {
  protected:
    void SetUp() override {
        ORV_REQUIRE_DESK_TOOLS();
        ORV_REQUIRE_BUS_TOOLS();
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        PrepareRunFolders(&files);
        RunOptions o = files;
        o.display = desk.Display();
        session = std::make_unique<AutomationSession>(o);
        ASSERT_TRUE(session->Start(&why)) << why;
        ASSERT_TRUE(session->CreateInstance().ok);
        ASSERT_TRUE(session->Set(session->App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
        frame = desk.WaitForTitle("Orvane", session->Program().Pid());
        ASSERT_NE(frame.id, 0u) << session->Program().Err();
    }
    void TearDown() override {
        if (session) session->Finish();
    }
    void Assemble(const std::string& name, const std::string& listing) {
        ASSERT_TRUE(WriteTextFile(files.workDir + "/" + name + ".lst", listing));
        const std::string program = OrvProgramPath();
        ChildSpec spec;
        spec.argv = {program.substr(0, program.rfind('/')) + "/ksxasm", files.workDir + "/" + name + ".lst",
                     files.workDir + "/" + name + ".ksx"};
        ChildProcess assembler;
        ASSERT_TRUE(assembler.Start(spec, &why_)) << why_;
        ASSERT_TRUE(assembler.WaitExit(ScaledMs(10000)));
        ASSERT_EQ(assembler.ExitCode(), 0);
    }
    void Do(const std::string& statement) {
        BusAnswer a = session->Do(statement);
        ASSERT_TRUE(a.ok) << statement << "\n" << a.Describe() << "\n" << session->Program().Err();
    }
    int Rows() {
        BusAnswer n = session->Eval("TableInfo(Hits, 8)");
        EXPECT_TRUE(n.ok) << n.Describe();
        return std::atoi(n.Text().c_str());
    }
    // The titles of the bar once it shows `count` of them (the picture the
    // frame holds when it does not come).
    std::vector<Rect> TitlesWhen(std::size_t count) {
        std::vector<Rect> titles;
        desk.WaitForPicture(
            frame.area,
            [&](const Image& now) {
                titles = InkRuns(now, MenuBandAndLine(now));
                return titles.size() == count;
            },
            ScaledMs(10000));
        return titles;
    }
    std::vector<Rect> Drop(int title) {
        desk.Activate(frame.id);
        WaitUntil([&] { return desk.FocusWindow() == frame.id; }, ScaledMs(3000));
        const Image client = desk.WaitForStill(frame.area, 150);
        return DropFrameMenu(desk, frame, client, title);
    }
    void CloseMenu() {
        desk.Key("Escape");
        desk.WaitForNoWindow([](const WindowInfo& w) { return w.overrideRedirect && w.area.h > 20; }, 5000);
    }
    void ChooseLine(const Rect& line) {
        desk.Click(line.CenterX(), line.CenterY());
        desk.WaitForNoWindow([](const WindowInfo& w) { return w.overrideRedirect && w.area.h > 20; }, 5000);
    }
    XDesk desk;
    WindowInfo frame;
    RunOptions files;
    std::unique_ptr<AutomationSession> session;
    std::string why_;
};

TEST_F(ProgramMenusDesk, AProgramsMenuShowsInTheBarAndItsItemsRunTheirProcedure) {
    if (IsSkipped() || HasFatalFailure()) return;
    Assemble("greet",
             "version 780\nproc Main\n"
             "  stmt Create Menu {\"Greet\"} As {\"Hello\"} ID {41} Calling Hit\n"
             "  stmt Alter Menu {\"Greet\"} Add {\"Wave\"} ID {42} Calling Hit\n"
             "  stmt Alter Menu Bar Add {\"Greet\"}\n"
             // Off the bar: the steps the test runs by their IDs.
             "  stmt Create Menu {\"Steps\"} As {\"Grow\"} ID {51} Calling Grow\n"
             "  stmt Alter Menu {\"Steps\"} Add {\"File\"} ID {52} Calling FileAdd\n"
             "end\n"
             "proc Grow\n"
             "  stmt Alter Menu {\"Greet\"} Add {\"Third\"} ID {43} Calling Hit\nend\n"
             "proc FileAdd\n"
             "  stmt Alter Menu ID {1} Add {\"Greet From File\"} Calling Hit\nend\n"
             "proc Hit\n"
             "  stmt Run Command {\"Insert Into Hits (N) Values (1)\"}\nend\n");
    if (HasFatalFailure()) return;
    Do("Create Table Hits (N Integer) File \"" + files.workDir + "/hits.tab\"");
    const Image before = desk.WaitForStill(frame.area, 150);
    const std::size_t standard = InkRuns(before, MenuBandAndLine(before)).size();
    ASSERT_GT(standard, 3u) << "the standard bar is not shown";

    Do("Run Application \"" + files.workDir + "/greet.ksx\"");
    ASSERT_EQ(TitlesWhen(standard + 1).size(), standard + 1) << "the program's menu is not on the bar";
    std::vector<Rect> lines = Drop(-1);
    ASSERT_EQ(lines.size(), 2u) << "the program's menu does not show its two items";
    KeepShot(desk.Shot(), "program-menu");
    ChooseLine(lines[0]);
    EXPECT_TRUE(WaitUntil([&] { return Rows() == 1; }, ScaledMs(5000))) << "Hello did not run its procedure";

    // Items added and removed by statements; a greyed item runs nothing.
    Do("Run Menu Command ID 51");
    lines = Drop(-1);
    EXPECT_EQ(lines.size(), 3u) << "the added item is not shown";
    CloseMenu();
    Do("Alter Menu \"Greet\" Remove \"Wave\"");
    Do("Alter Menu Item ID 41 Disable");
    lines = Drop(-1);
    ASSERT_EQ(lines.size(), 2u) << "the removed item is still shown";
    desk.Click(lines[0].CenterX(), lines[0].CenterY());
    CloseMenu();
    lines = Drop(-1);
    ASSERT_EQ(lines.size(), 2u);
    ChooseLine(lines[1]);
    // The greyed Hello ran nothing, Third ran once: the events come in order.
    EXPECT_TRUE(WaitUntil([&] { return Rows() >= 2; }, ScaledMs(5000)));
    EXPECT_EQ(Rows(), 2) << "a greyed item ran its procedure";

    // A standard menu by its number takes an item that runs the procedure.
    const std::size_t fileLines = Drop(0).size();
    CloseMenu();
    ASSERT_GT(fileLines, 3u);
    Do("Run Menu Command ID 52");
    lines = Drop(0);
    ASSERT_EQ(lines.size(), fileLines + 1) << "the File menu did not take the item";
    ChooseLine(lines.back());
    EXPECT_TRUE(WaitUntil([&] { return Rows() == 3; }, ScaledMs(5000)))
        << "the File menu's new item did not run";

    // Off the bar; a bar of two menus; the standard bar again.
    Do("Alter Menu Bar Remove \"Greet\"");
    EXPECT_EQ(TitlesWhen(standard).size(), standard) << "the menu stayed on the bar";
    Do("Create Menu Bar As \"Greet\", ID 5");
    // The two menus and the window layer's own Window menu after them.
    EXPECT_EQ(TitlesWhen(3).size(), 3u) << "the program's bar is not shown";
    KeepShot(desk.Shot(frame.area), "program-bar");
    lines = Drop(0);
    EXPECT_EQ(lines.size(), 2u) << "the program's bar does not open its menu first";
    CloseMenu();
    Do("Create Menu Bar As Default");
    EXPECT_EQ(TitlesWhen(standard).size(), standard) << "the standard bar did not come back";
    // The program's menu outlived the standard bar's return.
    Do("Alter Menu Bar Add \"Greet\"");
    EXPECT_EQ(TitlesWhen(standard + 1).size(), standard + 1) << "the program's menu is gone";
    lines = Drop(-1);
    EXPECT_EQ(lines.size(), 2u) << "the program's menu lost its items";
    CloseMenu();
    Do("Alter Menu Bar Remove \"Greet\"");
    EXPECT_EQ(TitlesWhen(standard).size(), standard);

    // Hidden, the bar's band shows none of its titles; shown, they are back.
    const Image shown = desk.WaitForStill(frame.area, 150);
    const Rect band = MenuBandAndLine(shown);
    Do("Menu Bar Hide");
    bool gone = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& now) { return gone = CountDiffering(now, shown, band, 40) > 100; },
        ScaledMs(10000));
    EXPECT_TRUE(gone) << "Menu Bar Hide left the bar";
    // Where the first title stood no menu drops now (the pads moved up there).
    const std::vector<Rect> titles = InkRuns(shown, band);
    ASSERT_FALSE(titles.empty());
    desk.Click(frame.area.x + titles[0].CenterX(), frame.area.y + titles[0].CenterY());
    const WindowInfo dropped = desk.WaitForWindow(
        [](const WindowInfo& w) { return w.overrideRedirect && w.area.w > 40 && w.area.h > 20; },
        ScaledMs(2000));
    EXPECT_EQ(dropped.id, 0u) << "a hidden bar still drops a menu";
    if (dropped.id) CloseMenu();
    Do("Menu Bar Show");
    EXPECT_EQ(TitlesWhen(standard).size(), standard) << "Menu Bar Show did not bring the bar back";
    EXPECT_TRUE(session->Program().Running()) << session->Program().Err();
}

// Each of a program's procedures has a command number of its own, from 32000
// up: every item of a menu of five runs its own procedure.
TEST_F(ProgramMenusDesk, EveryItemOfAMenuOfFiveProceduresRunsItsOwn) {
    if (IsSkipped() || HasFatalFailure()) return;
    std::string listing =
        "version 780\nproc Main\n"
        "  stmt Create Menu {\"Five\"} As {\"P0\"} Calling P0\n";
    for (int i = 1; i < 5; ++i)
        listing += "  stmt Alter Menu {\"Five\"} Add {\"P" + std::to_string(i) + "\"} Calling P" +
                   std::to_string(i) + "\n";
    listing += "  stmt Alter Menu Bar Add {\"Five\"}\nend\n";
    for (int i = 0; i < 5; ++i)
        listing += "proc P" + std::to_string(i) + "\n  stmt Run Command {\"Insert Into Hits (N) Values (" +
                   std::to_string(i) + ")\"}\nend\n";
    Assemble("five", listing);
    if (HasFatalFailure()) return;
    Do("Create Table Hits (N Integer) File \"" + files.workDir + "/hits.tab\"");
    const Image before = desk.WaitForStill(frame.area, 150);
    const std::size_t standard = InkRuns(before, MenuBandAndLine(before)).size();
    Do("Run Application \"" + files.workDir + "/five.ksx\"");
    ASSERT_EQ(TitlesWhen(standard + 1).size(), standard + 1) << "the program's menu is not on the bar";
    for (int i = 0; i < 5; ++i) {
        std::vector<Rect> lines = Drop(-1);
        ASSERT_EQ(lines.size(), 5u) << "the menu does not show its five items";
        ChooseLine(lines[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(WaitUntil([&] { return Rows() == i + 1; }, ScaledMs(5000))) << "P" << i << " did not run";
    }
    Do("Select Sum(N) From Hits Into Total");
    Do("Fetch First From Total");
    BusAnswer total = session->Eval("Total.COL1");
    EXPECT_EQ(total.Text(), "10") << "each item ran its own procedure once: " << total.Describe();
}

// The window layer's font-menu command numbers 32001 to 32032 are, in a
// frame without a font menu, the program's. The frame numbers an item by
// the last place of its menu in the bar's tree (a menu shown in several
// places counts at each) and its own place: a bar of the program's own with
// Top, which shows E three times, then M eleven times, each M showing L ten
// times, puts L last at place 125 and its item at 32001. Choosing it runs
// its procedure.
TEST_F(ProgramMenusDesk, TheItemNumberedLikeAFontCommandRunsItsProcedure) {
    if (IsSkipped() || HasFatalFailure()) return;
    std::string listing =
        "version 780\nproc Main\n"
        "  stmt Create Menu {\"L\"} As {\"Go\"} Calling Hit\n"
        "  stmt Create Menu {\"E\"} As {\"Else\"} Calling Other\n"
        "  stmt Create Menu {\"M\"} As {\"L0\"} As {\"L\"}\n";
    for (int k = 1; k < 10; ++k)
        listing += "  stmt Alter Menu {\"M\"} Add {\"L" + std::to_string(k) + "\"} As {\"L\"}\n";
    listing += "  stmt Create Menu {\"Top\"} As {\"E0\"} As {\"E\"}\n";
    for (int k = 1; k < 3; ++k)
        listing += "  stmt Alter Menu {\"Top\"} Add {\"E" + std::to_string(k) + "\"} As {\"E\"}\n";
    for (int k = 0; k < 11; ++k)
        listing += "  stmt Alter Menu {\"Top\"} Add {\"M" + std::to_string(k) + "\"} As {\"M\"}\n";
    listing +=
        "  stmt Create Menu Bar As {\"Top\"}\nend\n"
        "proc Hit\n  stmt Run Command {\"Insert Into Hits (N) Values (1)\"}\nend\n"
        "proc Other\n  stmt Run Command {\"Insert Into Hits (N) Values (100)\"}\nend\n";
    Assemble("fontids", listing);
    if (HasFatalFailure()) return;
    Do("Create Table Hits (N Integer) File \"" + files.workDir + "/hits.tab\"");
    Do("Run Application \"" + files.workDir + "/fontids.ksx\"");
    // Top and the window layer's own Window menu.
    ASSERT_EQ(TitlesWhen(2).size(), 2u) << "the program's bar is not shown";
    std::vector<Rect> lines = Drop(0);
    ASSERT_EQ(lines.size(), 14u) << "Top does not show its fourteen items";
    // A click on a submenu's line opens it beside: the lines of the new menu.
    auto open = [&](const Rect& line) {
        const std::size_t shown = DroppedMenus(desk).size();
        desk.Click(line.CenterX(), line.CenterY());
        std::vector<Rect> next;
        if (!WaitForMenus(desk, shown + 1)) return next;
        const WindowInfo menu = DroppedMenus(desk).back();
        next = MenuLines(desk.WaitForStill(menu.area, 150));
        for (Rect& l : next) l.x += menu.area.x, l.y += menu.area.y;
        return next;
    };
    // The first M, its first L, and Go there.
    lines = open(lines[3]);
    ASSERT_EQ(lines.size(), 10u) << "M does not show its ten items";
    lines = open(lines[0]);
    ASSERT_EQ(lines.size(), 1u) << "L does not show its item";
    KeepShot(desk.Shot(), "program-menu-deep");
    ChooseLine(lines[0]);
    EXPECT_TRUE(WaitUntil([&] { return Rows() == 1; }, ScaledMs(5000))) << "Go ran nothing";
    Do("Select Sum(N) From Hits Into Total");
    Do("Fetch First From Total");
    EXPECT_EQ(session->Eval("Total.COL1").Text(), "1") << "another procedure ran";
}

// A shortcut menu takes a program's item: a right click in a browser shows
// it after the standard ones, choosing it runs the procedure, and once the
// program removes it again the menu is as it was.
TEST_F(ProgramMenusDesk, AShortcutMenuShowsAndRunsAProgramsItem) {
    if (IsSkipped() || HasFatalFailure()) return;
    Assemble("here",
             "version 780\nproc Main\n"
             "  stmt Alter Menu ID {18} Add {\"Greet Here\"} ID {44} Calling Hit\n"
             "end\n"
             "proc Hit\n"
             "  stmt Run Command {\"Insert Into Hits (N) Values (1)\"}\nend\n");
    if (HasFatalFailure()) return;
    Do("Create Table Hits (N Integer) File \"" + files.workDir + "/hits.tab\"");
    // One row to click on, in a browser large enough to see.
    Do("Insert Into Hits (N) Values (5)");
    Do("Browse * From Hits");
    Do("Set Window FrontWindow() Width 5 Units \"in\" Height 3 Units \"in\"");
    auto shortcut = [&]() {
        desk.Activate(frame.id);
        WaitUntil([&] { return desk.FocusWindow() == frame.id; }, ScaledMs(3000));
        // The column header: the first run of 60 white pixels below the bar
        // and pads; the first row's cell lies under it.
        const Image shot = desk.WaitForStill(frame.area, 150);
        for (int y = 60; y < shot.height / 2; ++y) {
            int run = 0;
            for (int x = 0; x < shot.width; ++x) {
                run = shot.At(x, y).Near(Rgb{255, 255, 255}, 2) ? run + 1 : 0;
                if (run < 60) continue;
                desk.Click(frame.area.x + x - run / 2, frame.area.y + y + 22, 3);
                WindowInfo popup = desk.WaitForWindow(
                    [](const WindowInfo& w) { return w.overrideRedirect && w.area.w > 40 && w.area.h > 20; },
                    ScaledMs(5000));
                if (!popup.id) return std::vector<Rect>{};
                std::vector<Rect> lines = MenuLines(desk.WaitForStill(popup.area, 150));
                for (Rect& l : lines) {
                    l.x += popup.area.x;
                    l.y += popup.area.y;
                }
                return lines;
            }
        }
        KeepShot(shot, "program-shortcut-nobrowser");
        ADD_FAILURE() << "no browser on the screen";
        return std::vector<Rect>{};
    };
    const std::size_t standard = shortcut().size();
    CloseMenu();
    ASSERT_GT(standard, 3u) << "the browser's shortcut menu did not open";
    Do("Run Application \"" + files.workDir + "/here.ksx\"");
    std::vector<Rect> lines = shortcut();
    KeepShot(desk.Shot(), "program-shortcut");
    ASSERT_EQ(lines.size(), standard + 1) << "the program's item is not in the shortcut menu";
    ChooseLine(lines.back());
    EXPECT_TRUE(WaitUntil([&] { return Rows() == 2; }, ScaledMs(5000)))
        << "the item did not run its procedure";
    Do("Alter Menu ID 18 Remove ID 44");
    EXPECT_EQ(shortcut().size(), standard) << "the removed item is still shown";
    CloseMenu();
    EXPECT_TRUE(session->Program().Running()) << session->Program().Err();
}

// The menus as the frame keeps them (its window not shown): a table of
// statements and what running an item by its ID does after them (the rows
// the item's procedure added).
class ProgramMenusModel : public ::testing::Test {
  protected:
    void SetUp() override {
        ORV_REQUIRE_DESK_TOOLS();
        ORV_REQUIRE_BUS_TOOLS();
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        PrepareRunFolders(&files);
        RunOptions o = files;
        o.display = desk.Display();
        session = std::make_unique<AutomationSession>(o);
        ASSERT_TRUE(session->Start(&why)) << why;
        ASSERT_TRUE(session->CreateInstance().ok);
    }
    void TearDown() override {
        if (session) session->Finish();
    }
    XDesk desk;
    RunOptions files;
    std::unique_ptr<AutomationSession> session;
};

TEST_F(ProgramMenusModel, StatementsChangeWhatTheItemsRun) {
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string listing =
        "version 780\nproc Main\n"
        "  stmt Create Menu {\"Greet\"} As {\"Hello\"} ID {41} Calling Hit\n"
        "  stmt Alter Menu {\"Greet\"} Add {\"(-\"}\n"
        "  stmt Alter Menu {\"Greet\"} Add {\"Wave\"} ID {42} Calling Hit\n"
        "  stmt Alter Menu Bar Add {\"Greet\"}\n"
        "end\n"
        "proc Hit\n"
        "  stmt Run Command {\"Insert Into Hits (N) Values (1)\"}\nend\n";
    ASSERT_TRUE(WriteTextFile(files.workDir + "/greet.lst", listing));
    const std::string program = OrvProgramPath();
    ChildSpec spec;
    spec.argv = {program.substr(0, program.rfind('/')) + "/ksxasm", files.workDir + "/greet.lst",
                 files.workDir + "/greet.ksx"};
    ChildProcess assembler;
    std::string why;
    ASSERT_TRUE(assembler.Start(spec, &why)) << why;
    ASSERT_TRUE(assembler.WaitExit(ScaledMs(10000)));
    ASSERT_EQ(assembler.ExitCode(), 0);
    auto run = [&](const std::string& statement) {
        BusAnswer a = session->Do(statement);
        EXPECT_TRUE(a.ok) << statement << "\n" << a.Describe() << "\n" << session->Program().Err();
        return a.ok;
    };
    ASSERT_TRUE(run("Create Table Hits (N Integer) File \"" + files.workDir + "/hits.tab\""));
    ASSERT_TRUE(run("Run Application \"" + files.workDir + "/greet.ksx\""));
    auto rows = [&]() { return std::atoi(session->Eval("TableInfo(Hits, 8)").Text().c_str()); };
    struct Case {
        const char* statement;  // null: none
        int id;                 // the item run by its ID
        int added;              // rows its procedure added
        const char* why;
    };
    const Case cases[] = {
        {nullptr, 41, 1, "a program's item runs its procedure"},
        {"Alter Menu Item ID 41 Text \"Hi There\"", 41, 1, "a new text keeps the item"},
        {"Alter Menu \"Greet\" Remove \"Hi There\"", 41, 0, "removed by its new text, it is gone"},
        {nullptr, 42, 1, "the other item stays"},
        {"Create Menu Bar As Default", 42, 1, "the standard bar keeps the program's menu"},
        {"Alter Menu Bar Remove \"Greet\"", 42, 1, "off the bar the menu keeps its items"},
        {"Alter Menu Bar Add \"Greet\"", 42, 1, "back on the bar"},
        {"Create Menu \"Greet\" As Default", 42, 0, "a program's menu has no standard items"},
    };
    for (const Case& c : cases) {
        if (c.statement && !run(c.statement)) return;
        const int before = rows();
        if (!run("Run Menu Command ID " + std::to_string(c.id))) return;
        EXPECT_EQ(rows() - before, c.added) << c.why << " (" << (c.statement ? c.statement : "") << ")";
    }
    // A menu that does not exist is named in the error.
    BusAnswer unknown = session->Do("Alter Menu Bar Add \"Nowhere\"");
    EXPECT_FALSE(unknown.ok);
    // Automation numbers the program's messages from 1000 up.
    EXPECT_EQ(unknown.ErrorCode(), 1000 + 922) << unknown.Describe();
    EXPECT_TRUE(session->Program().Running()) << session->Program().Err();
}

}  // namespace
