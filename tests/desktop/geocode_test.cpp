// Table > Geocode and Table > Create Points on the virtual desktop: the dialog offers the indexed
// street table and the table of addresses, OK runs over its rows, the
// summary box tells the counts, and the points appear on the map.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class GeocodeOnDesk : public DeskCase {};

// The frame once its map shows the streets: dark pixels, but not a frame
// still unpainted.
Image WaitForStreetsDrawn(XDesk& desk, const WindowInfo& frame) {
    Image shot;
    WaitUntil(
        [&] {
            shot = desk.WaitForStill(frame.area, 300);
            const long dark = CountColour(shot, Rgb{0, 0, 0}, {}, 60);
            return dark > 200 && dark < static_cast<long>(shot.width) * shot.height / 20;
        },
        ScaledMs(15000));
    return shot;
}

const char kGeocodeWorkspace[] =
    "Set CoordSys NonEarth Units \"m\" Bounds (-2000, -2000) (2000, 2000)\n"
    "Create Table Addresses (Address Char(40), Note Char(10)) File \"addresses\"\n"
    "Create Map For Addresses CoordSys NonEarth Units \"m\" Bounds (-2000, -2000) (2000, 2000)\n"
    "Insert Into Addresses (Address) Values (\"110 MAIN ST\")\n"
    "Insert Into Addresses (Address) Values (\"150 MAIN ST\")\n"
    "Insert Into Addresses (Address) Values (\"190 MAIN ST\")\n"
    "Insert Into Addresses (Address) Values (\"20 HIGH ST\")\n"
    "Insert Into Addresses (Address) Values (\"80 HIGH ST\")\n"
    "Insert Into Addresses (Address) Values (\"12 NOWHERE RD\")\n"
    "Commit Table Addresses\n"
    "Create Table Streets (Name Char(30), FromLeft Integer, ToLeft Integer, FromRight Integer, ToRight "
    "Integer) "
    "File \"streets\"\n"
    "Create Map For Streets CoordSys NonEarth Units \"m\" Bounds (-2000, -2000) (2000, 2000)\n"
    "Insert Into Streets (Name, FromLeft, ToLeft, FromRight, ToRight, Obj) Values (\"MAIN ST\", 100, 198, "
    "101, "
    "199, CreateLine(-800, 0, 800, 0))\n"
    "Insert Into Streets (Name, FromLeft, ToLeft, FromRight, ToRight, Obj) Values (\"HIGH ST\", 2, 98, 1, "
    "99, "
    "CreateLine(0, -800, 0, 800))\n"
    "Commit Table Streets\n"
    "Create Index On Streets (Name)\n"
    "Map From Addresses, Streets\n";

TEST_F(GeocodeOnDesk, TheTableMenuGivesTheAddressesTheirPoints) {
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/geocode.kws", std::string(kWorkspaceHeader) + kGeocodeWorkspace));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"geocode.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    // The workspace has run to its end once its map shows the streets.
    Image before = WaitForStreetsDrawn(desk, frame);
    const Rgb red{255, 0, 0};
    const long redBefore = CountColour(before, red, {}, 40);
    // Alt+T drops Tools, whose title shares the letter; Table is three menus on.
    ASSERT_TRUE(desk.Key("alt+t"));
    ASSERT_TRUE(WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000))) << "no Tools menu";
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(desk.Key("Right"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Table menu";
    ASSERT_TRUE(desk.Key("g"));
    WindowInfo dialog = desk.WaitForTitle("Geocode", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no Geocode dialog\n" << app.Err();
    Image shown = desk.WaitForStill(dialog.area);
    KeepShot(shown, "geocode-dialog");
    // Its lists are filled: text in the right half, where the choices stand.
    const Rect choices{shown.width * 104 / 240, 0, shown.width / 2, shown.height * 100 / 156};
    EXPECT_GT(CountColour(shown, Rgb{0, 0, 0}, choices, 80), 150) << "no choices shown";
    // The sample of the points' symbol (196..234 by 174..208 of 240 by 256
    // units) shows it in red; a click on it opens the symbol's dialog.
    const Rect sample{shown.width * 196 / 240, shown.height * 174 / 256, shown.width * 38 / 240,
                      shown.height * 34 / 256};
    EXPECT_GT(CountColour(shown, red, sample, 60), 10) << "no symbol sample";
    EXPECT_EQ(CountColour(shown, red, {}, 60), CountColour(shown, red, sample, 60))
        << "red outside the sample";
    desk.Activate(dialog.id);
    desk.Click(dialog.area.x + sample.x + sample.w / 2, dialog.area.y + sample.y + sample.h / 2);
    WindowInfo style = desk.WaitForTitle("Symbol Style", app.Pid(), ScaledMs(10000));
    ASSERT_NE(style.id, 0u) << "the sample opens no symbol dialog\n" << app.Err();
    desk.WaitForStill(style.area, 200);
    desk.Activate(style.id);
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == style.id; }));
    desk.Activate(dialog.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    // The summary box, which is not the frame.
    WindowInfo summary;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const WindowInfo& w : desk.Windows())
                if (w.pid == app.Pid() && w.id != frame.id && w.viewable && w.title.find("Orvane") == 0) {
                    summary = w;
                    return true;
                }
            return false;
        },
        ScaledMs(15000)))
        << "no summary box\n"
        << app.Err();
    KeepShot(desk.WaitForStill(summary.area), "geocode-summary");
    desk.Activate(summary.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == summary.id; }));
    // Five red points on the map (the unknown street gets none).
    desk.Activate(frame.id);
    Image after = desk.WaitForStill(frame.area, 300);
    KeepShot(after, "geocode-map");
    EXPECT_GT(CountColour(after, red, {}, 40) - redBefore, 5 * 20) << "no points drawn";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Table > Create Points: the X and Y columns are offered first, OK gives
// every row its point, drawn on the table's map.
TEST_F(GeocodeOnDesk, CreatePointsFromTheTableMenu) {
    ASSERT_TRUE(WriteTextFile(
        options.workDir + "/points.kws",
        std::string(kWorkspaceHeader) +
            "Set CoordSys NonEarth Units \"m\" Bounds (-2000, -2000) (2000, 2000)\n"
            "Create Table Sites (Name Char(10), X Float, Y Float) File \"sites\"\n"
            "Create Map For Sites CoordSys NonEarth Units \"m\" Bounds (-2000, -2000) (2000, "
            "2000)\n"
            "Insert Into Sites (Name, X, Y, Obj) Values (\"frame\", 0, 0, CreateLine(-900, -900, "
            "900, 900))\n"
            "Insert Into Sites (Name, X, Y) Values (\"a\", -600, 300)\n"
            "Insert Into Sites (Name, X, Y) Values (\"b\", 0, -500)\n"
            "Insert Into Sites (Name, X, Y) Values (\"c\", 700, 600)\n"
            "Commit Table Sites\nMap From Sites\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"points.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    Image before = desk.WaitForStill(frame.area, 300);
    const Rgb blue{0, 0, 255};
    const long blueBefore = CountColour(before, blue, {}, 40);
    ASSERT_TRUE(desk.Key("alt+t"));
    ASSERT_TRUE(WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000))) << "no Tools menu";
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(desk.Key("Right"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Table menu";
    ASSERT_TRUE(desk.Key("p"));
    WindowInfo dialog = desk.WaitForTitle("Create Points", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no Create Points dialog\n" << app.Err();
    KeepShot(desk.WaitForStill(dialog.area), "create-points-dialog");
    desk.Activate(dialog.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    desk.Activate(frame.id);
    Image after = desk.WaitForStill(frame.area, 300);
    KeepShot(after, "create-points-map");
    // Three blue points; the row that had its line keeps it.
    EXPECT_GT(CountColour(after, blue, {}, 40) - blueBefore, 3 * 20) << "no points drawn";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Query > Find (Ctrl+F): the first Find asks for the street table and its
// column (and, through Options..., an offset from the street), the match
// dialog takes the address, and the found place is marked on the map. The next Find goes straight to the
// address; a misspelt street lists the names, the closest one chosen, and OK finds it.
TEST_F(GeocodeOnDesk, FindMarksTheAddressOnTheMap) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/find.kws",
                              std::string(kWorkspaceHeader) + kGeocodeWorkspace +
                                  // Wide enough for the street and a mark a mile off it.
                                  "Set Map Center (0, 0) Zoom 6000 Units \"m\"\n"
                                  "Close Table Addresses\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"find.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Rgb black{0, 0, 0};
    Image before = WaitForStreetsDrawn(desk, frame);
    const long blackBefore = CountColour(before, black, {}, 60);
    auto findAddress = [&](const char* address, bool asksTable, bool choosesName) {
        desk.Activate(frame.id);
        EXPECT_TRUE(desk.Key("ctrl+f"));
        if (asksTable) {
            WindowInfo options = desk.WaitForTitle("Find", app.Pid());
            ASSERT_NE(options.id, 0u) << "no Find dialog\n" << app.Err();
            KeepShot(desk.WaitForStill(options.area), "find-options");
            // Options...: the place is set a mile (the offset's first unit) off the
            // street, on the side of its number.
            desk.Click(options.area.x + options.area.w * 149 / 240,
                       options.area.y + options.area.h * 117 / 132);
            WindowInfo more = desk.WaitForTitle("Find Options", app.Pid());
            ASSERT_NE(more.id, 0u) << "no Find Options dialog\n" << app.Err();
            desk.WaitForStill(more.area);
            desk.Click(more.area.x + more.area.w * 204 / 270, more.area.y + more.area.h * 95 / 148);
            ASSERT_TRUE(desk.Key("End"));
            ASSERT_TRUE(desk.Key("BackSpace"));
            ASSERT_TRUE(desk.Type("1"));
            KeepShot(desk.WaitForStill(more.area), "find-more-options");
            ASSERT_TRUE(desk.Key("Return"));
            ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == more.id; }));
            desk.Activate(options.id);
            ASSERT_TRUE(desk.Key("Return"));
            ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == options.id; }));
        }
        WindowInfo match = desk.WaitForTitle("Find", app.Pid());
        ASSERT_NE(match.id, 0u) << "no match dialog\n" << app.Err();
        desk.WaitForStill(match.area);
        desk.Activate(match.id);
        ASSERT_TRUE(desk.Type(address));
        ASSERT_TRUE(desk.Key("Return"));
        if (choosesName) {
            // The dialog stays and lists the street names, the closest one chosen.
            Image listed = desk.WaitForStill(match.area, 300);
            KeepShot(listed, "find-names");
            const Rect list{listed.width * 6 / 290, listed.height * 80 / 210, listed.width * 234 / 290,
                            listed.height * 70 / 210};
            EXPECT_GT(CountColour(listed, black, list, 80), 60) << "no names listed";
            for (const WindowInfo& w : desk.Windows())
                EXPECT_FALSE(w.id == match.id && !w.viewable) << "the match dialog closed";
            desk.Activate(match.id);
            ASSERT_TRUE(desk.Key("Return"));
        }
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == match.id; }))
            << "the address was not found\n"
            << app.Err();
    };
    findAddress("150 MAIN ST", true, false);
    desk.Activate(frame.id);
    Image first = desk.WaitForStill(frame.area, 300);
    KeepShot(first, "find-first");
    const long blackFirst = CountColour(first, black, {}, 60);
    EXPECT_GT(blackFirst - blackBefore, 20) << "no mark on the map\n" << app.Err();
    // The mark stands a mile above the east-west street (an even number lies
    // on its left), clear of it: the band above the street gains the dark pixels.
    int lineY = -1, lineCount = 0;
    for (int y = before.height / 8; y < before.height; ++y) {
        int n = 0;
        for (int x = 0; x < before.width; ++x) n += before.At(x, y).Near(black, 80) ? 1 : 0;
        if (n > lineCount) lineCount = n, lineY = y;
    }
    ASSERT_GE(lineY, 0);
    const Rect above{0, lineY - 240, before.width, 230};
    EXPECT_GT(CountColour(first, black, above, 60) - CountColour(before, black, above, 60), 20)
        << "the mark is not off the street";
    findAddress("60 HIHG ST", false, true);
    desk.Activate(frame.id);
    Image second = desk.WaitForStill(frame.area, 300);
    KeepShot(second, "find-second");
    EXPECT_GT(CountColour(second, black, {}, 60) - blackFirst, 20) << "no second mark";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A loaded program's address handler: the match dialog's button hands it the
// address typed, and the address the handler gives back in CommandInfo 2 is
// found and marked on the map.
TEST_F(GeocodeOnDesk, TheAddressHandlerButtonFindsWhatTheProgramGivesBack) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/handler.lst",
                              "version 780\nproc Main\nend\n"
                              "proc AddressMatchHandler\n"
                              "  stmt Set Command Info {2} To {\"150 MAIN ST\"}\nend\n"));
    const std::string program = OrvProgramPath();
    ChildSpec spec;
    spec.argv = {program.substr(0, program.rfind('/')) + "/ksxasm", options.workDir + "/handler.lst",
                 options.workDir + "/handler.ksx"};
    ChildProcess assembler;
    std::string why;
    ASSERT_TRUE(assembler.Start(spec, &why)) << why;
    ASSERT_TRUE(assembler.WaitExit(ScaledMs(10000)));
    ASSERT_EQ(assembler.ExitCode(), 0);
    ASSERT_TRUE(WriteTextFile(options.workDir + "/handler.kws",
                              std::string(kWorkspaceHeader) + kGeocodeWorkspace +
                                  "Close Table Addresses\nFind Using Streets (Name)\n"
                                  "Run Application \"handler.ksx\"\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"handler.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Rgb black{0, 0, 0};
    Image before = WaitForStreetsDrawn(desk, frame);
    const long blackBefore = CountColour(before, black, {}, 60);
    ASSERT_TRUE(desk.Key("ctrl+f"));
    WindowInfo match = desk.WaitForTitle("Find", app.Pid());
    ASSERT_NE(match.id, 0u) << "no match dialog\n" << app.Err();
    const Image shown = desk.WaitForStill(match.area);
    KeepShot(shown, "find-handler");
    desk.Activate(match.id);
    ASSERT_TRUE(desk.Type("1 NOWHERE RD"));
    // The handler's button, on its own row (6..120 by 192..206 of 290 by 210 units).
    desk.Click(match.area.x + match.area.w * 63 / 290, match.area.y + match.area.h * 199 / 210);
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == match.id; }, ScaledMs(15000)))
        << "the handler's address was not found\n"
        << app.Err();
    desk.Activate(frame.id);
    Image found = desk.WaitForStill(frame.area, 300);
    KeepShot(found, "find-handler-found");
    EXPECT_GT(CountColour(found, black, {}, 60) - blackBefore, 20) << "no mark on the map\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A number that no range of its street holds, with the nearest address
// allowed: the match dialog warns that the nearest address stands in, and
// once the warning is closed the place is found and marked on the map.
TEST_F(GeocodeOnDesk, FindWarnsWhenTheNearestAddressStandsIn) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/nearest.kws",
                              std::string(kWorkspaceHeader) + kGeocodeWorkspace +
                                  "Close Table Addresses\nFind Using Streets (Name)\n"
                                  "Find Options ClosestAddr On\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"nearest.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Rgb black{0, 0, 0};
    const Image before = WaitForStreetsDrawn(desk, frame);
    ASSERT_TRUE(desk.Key("ctrl+f"));
    WindowInfo match = desk.WaitForTitle("Find", app.Pid());
    ASSERT_NE(match.id, 0u) << "no match dialog\n" << app.Err();
    desk.WaitForStill(match.area);
    desk.Activate(match.id);
    ASSERT_TRUE(desk.Type("999 MAIN ST"));
    ASSERT_TRUE(desk.Key("Return"));
    WindowInfo box = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.viewable && w.pid == app.Pid() && w.id != frame.id && w.id != match.id;
        },
        ScaledMs(10000));
    ASSERT_NE(box.id, 0u) << "no warning about the nearest address\n" << app.Err();
    KeepShot(desk.WaitForStill(box.area, 300), "find-nearest-warning");
    desk.Activate(box.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == box.id; }));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == match.id; }))
        << "the nearest address was not taken\n"
        << app.Err();
    desk.Activate(frame.id);
    const Image found = desk.WaitForStill(frame.area, 300);
    KeepShot(found, "find-nearest");
    EXPECT_GT(CountColour(found, black, {}, 60) - CountColour(before, black, {}, 60), 20)
        << "no mark on the map\n"
        << app.Err();
}

// Respecify... in the match dialog: the dialog closes and the Find dialog
// comes again; its OK brings the match dialog back for the next address.
TEST_F(GeocodeOnDesk, RespecifyInTheMatchDialogShowsTheFindDialogAgain) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/respecify.kws",
                              std::string(kWorkspaceHeader) + kGeocodeWorkspace +
                                  "Close Table Addresses\nFind Using Streets (Name)\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"respecify.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    WaitForStreetsDrawn(desk, frame);
    ASSERT_TRUE(desk.Key("ctrl+f"));
    WindowInfo match = desk.WaitForTitle("Find", app.Pid());
    ASSERT_NE(match.id, 0u) << "no match dialog\n" << app.Err();
    desk.WaitForStill(match.area);
    desk.Activate(match.id);
    // A street the index does not hold: the names are listed and Respecify... is offered.
    ASSERT_TRUE(desk.Type("5 NOWHERE RD"));
    ASSERT_TRUE(desk.Key("Return"));
    KeepShot(desk.WaitForStill(match.area, 300), "find-respecify-names");
    desk.Click(match.area.x + match.area.w * 163 / 290, match.area.y + match.area.h * 179 / 210);
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == match.id; }))
        << "the match dialog stayed\n"
        << app.Err();
    // The Find dialog is wider for its height than the match dialog.
    WindowInfo again = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.viewable && w.pid == app.Pid() && w.title == "Find" && w.area.w * 10 > w.area.h * 16;
        },
        ScaledMs(10000));
    ASSERT_NE(again.id, 0u) << "no Find dialog after Respecify\n" << app.Err();
    KeepShot(desk.WaitForStill(again.area, 300), "find-respecify-dialog");
    desk.Activate(again.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == again.id; }));
    WindowInfo next = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.viewable && w.pid == app.Pid() && w.title == "Find" && w.area.w * 10 < w.area.h * 16;
        },
        ScaledMs(10000));
    ASSERT_NE(next.id, 0u) << "no match dialog after the Find dialog\n" << app.Err();
    desk.WaitForStill(next.area);
    desk.Activate(next.id);
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == next.id; }));
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A street of eight house-number ranges, none holding the number: the match
// dialog lists six, the next page the last two with the previous page
// enabled, and the previous page the six again.
TEST_F(GeocodeOnDesk, TheMatchListPagesThroughEightRanges) {
    std::string streets;
    for (int k = 1; k <= 4; ++k)
        streets +=
            "Insert Into Streets (Name, FromLeft, ToLeft, FromRight, ToRight, Obj) Values (\"LONG ST\", " +
            std::to_string(k * 10) + ", " + std::to_string(k * 10 + 8) + ", " + std::to_string(k * 10 + 1) +
            ", " + std::to_string(k * 10 + 9) + ", CreateLine(" + std::to_string(-800 + (k - 1) * 400) +
            ", -500, " + std::to_string(-400 + (k - 1) * 400) + ", -500))\n";
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/pages.kws",
                      std::string(kWorkspaceHeader) + kGeocodeWorkspace + streets +
                          "Commit Table Streets\nClose Table Addresses\nFind Using Streets (Name)\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"pages.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    WaitForStreetsDrawn(desk, frame);
    ASSERT_TRUE(desk.Key("ctrl+f"));
    WindowInfo match = desk.WaitForTitle("Find", app.Pid());
    ASSERT_NE(match.id, 0u) << "no match dialog\n" << app.Err();
    desk.WaitForStill(match.area);
    desk.Activate(match.id);
    ASSERT_TRUE(desk.Type("999 LONG ST"));
    ASSERT_TRUE(desk.Key("Return"));
    const Rgb black{0, 0, 0};
    const auto part = [&](const Image& shot, int top, int left, int bottom, int right) {
        return Rect{shot.width * left / 290, shot.height * top / 210, shot.width * (right - left) / 290,
                    shot.height * (bottom - top) / 210};
    };
    const auto listInk = [&](const Image& shot) {
        return CountColour(shot, black, part(shot, 80, 6, 150, 240), 80);
    };
    const auto buttonInk = [&](const Image& shot, int top) {
        return CountColour(shot, black, part(shot, top + 2, 248, top + 12, 282), 80);
    };
    Image first;
    ASSERT_TRUE(WaitUntil(
        [&] {
            first = desk.WaitForStill(match.area, 300);
            return listInk(first) > 100;
        },
        ScaledMs(10000)))
        << "no ranges listed\n"
        << app.Err();
    KeepShot(first, "find-pages-first");
    const long previousOff = buttonInk(first, 80), nextOn = buttonInk(first, 98);
    EXPECT_GT(nextOn, previousOff) << "the next page is not offered";
    desk.Click(match.area.x + match.area.w * 265 / 290, match.area.y + match.area.h * 105 / 210);
    Image second;
    ASSERT_TRUE(WaitUntil(
        [&] {
            second = desk.WaitForStill(match.area, 300);
            return listInk(second) * 2 < listInk(first);
        },
        ScaledMs(10000)))
        << "the next page does not show the last two";
    KeepShot(second, "find-pages-second");
    EXPECT_GT(listInk(second), 0) << "the next page is empty";
    EXPECT_GT(buttonInk(second, 80), buttonInk(second, 98)) << "the previous page is not offered";
    desk.Click(match.area.x + match.area.w * 265 / 290, match.area.y + match.area.h * 87 / 210);
    ASSERT_TRUE(
        WaitUntil([&] { return listInk(desk.WaitForStill(match.area, 300)) * 10 > listInk(first) * 9; },
                  ScaledMs(10000)))
        << "the previous page does not show the six again";
    desk.Activate(match.id);
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == match.id; }));
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Geocode interactively: the rows that match get their points without a
// question; the dialog stops at the misspelt street and lists the names, the
// closest is chosen, then the numbers of its ranges, the first is chosen, and
// the row gets that point. The run then ends with its summary.
TEST_F(GeocodeOnDesk, InteractiveGeocodeStopsAtTheRowThatDoesNotMatch) {
    // The last row misspells a street and gives a number outside its ranges.
    ASSERT_TRUE(WriteTextFile(options.workDir + "/interactive.kws",
                              std::string(kWorkspaceHeader) + kGeocodeWorkspace +
                                  "Update Addresses Set Address = \"12 MAIM ST\", Note = \"corner\" "
                                  "Where RowID = 6\n"
                                  "Commit Table Addresses\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"interactive.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    Image before = WaitForStreetsDrawn(desk, frame);
    const Rgb red{255, 0, 0};
    const long redBefore = CountColour(before, red, {}, 40);
    ASSERT_TRUE(desk.Key("alt+t"));
    ASSERT_TRUE(WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000))) << "no Tools menu";
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(desk.Key("Right"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Table menu";
    ASSERT_TRUE(desk.Key("g"));
    WindowInfo dialog = desk.WaitForTitle("Geocode", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no Geocode dialog\n" << app.Err();
    Image shown = desk.WaitForStill(dialog.area);
    // The second of the two interaction buttons, below the options.
    desk.Click(dialog.area.x + dialog.area.w * 130 / 240, dialog.area.y + dialog.area.h * 217 / 256);
    // The column the match dialog shows beside each row: Note, one up from none.
    desk.Click(dialog.area.x + dialog.area.w * 170 / 240, dialog.area.y + dialog.area.h * 143 / 256);
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no list of columns";
    ASSERT_TRUE(desk.Key("Up"));
    ASSERT_TRUE(desk.Key("Return"));
    Image chosen = desk.WaitForStill(dialog.area);
    KeepShot(chosen, "geocode-interactive-dialog");
    desk.Activate(dialog.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    // The match dialog stops at the last row, which names no street of the table.
    WindowInfo match = desk.WaitForTitle("Geocode", app.Pid());
    ASSERT_NE(match.id, 0u) << "no match dialog\n" << app.Err();
    const Image names = desk.WaitForStill(match.area, 300);
    KeepShot(names, "geocode-match-names");
    // The row's Note shows beside its column's name.
    const Rect note{names.width * 100 / 290, names.height * 43 / 210, names.width * 184 / 290,
                    names.height * 12 / 210};
    EXPECT_GT(CountColour(names, Rgb{0, 0, 0}, note, 80), 15) << "the row's note is not shown";
    desk.Activate(match.id);
    ASSERT_TRUE(desk.Key("Return"));  // the chosen name
    KeepShot(desk.WaitForStill(match.area, 300), "geocode-match-numbers");
    desk.Activate(match.id);
    ASSERT_TRUE(desk.Key("Return"));  // the first house number of its ranges
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == match.id; }))
        << "the match dialog stayed\n"
        << app.Err();
    WindowInfo summary;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const WindowInfo& w : desk.Windows())
                if (w.pid == app.Pid() && w.id != frame.id && w.viewable && w.title.find("Orvane") == 0) {
                    summary = w;
                    return true;
                }
            return false;
        },
        ScaledMs(15000)))
        << "no summary box\n"
        << app.Err();
    KeepShot(desk.WaitForStill(summary.area), "geocode-interactive-summary");
    desk.Activate(summary.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == summary.id; }));
    // Six points now: the chosen street's row has one too.
    desk.Activate(frame.id);
    Image after = desk.WaitForStill(frame.area, 300);
    KeepShot(after, "geocode-interactive-map");
    EXPECT_GT(CountColour(after, red, {}, 40) - redBefore, 6 * 20) << "not every row got its point";
    // The chosen number, the first of the street's ranges, lies at its west end:
    // the leftmost dark pixel of the row that holds most of the drawn street
    // (below the menus and the toolbar), inside the map's white picture (its
    // window's frame left of it may be dark too).
    int lineY = -1, lineCount = 0;
    for (int y = before.height / 8; y < before.height; ++y) {
        int n = 0;
        for (int x = 0; x < before.width; ++x) n += before.At(x, y).Near(Rgb{0, 0, 0}, 80) ? 1 : 0;
        if (n > lineCount) lineCount = n, lineY = y;
    }
    ASSERT_GE(lineY, 0);
    int pictureX = 0;
    while (pictureX < before.width && !before.At(pictureX, lineY).Near(Rgb{255, 255, 255}, 8)) ++pictureX;
    int westX = -1;
    for (int x = pictureX; x < before.width && westX < 0; ++x)
        if (before.At(x, lineY).Near(Rgb{0, 0, 0}, 80)) westX = x;
    ASSERT_GE(westX, 0);
    EXPECT_GT(CountColour(after, red, Rect{westX - 10, lineY - 10, 20, 20}, 40), 10)
        << "no point at the chosen number (" << westX << ", " << lineY << ")";
    (void)shown;
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
