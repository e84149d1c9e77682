// Closing a map window that holds what only a workspace keeps (cosmetic
// objects, a theme) asks to save the workspace first, and so does leaving the
// program; once a workspace kept them nothing is asked, and a script's own
// close never asks.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/deskws.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

const char* kSitesMap =
    "Create Table Sites (Name Char(10), Pop Integer) File \"sites.tab\"\n"
    "Create Map For Sites CoordSys Earth Projection 1, 0\n"
    "Insert Into Sites (Name, Pop, Obj) Values (\"a\", 10, CreatePoint(2, 2))\n"
    "Insert Into Sites (Name, Pop, Obj) Values (\"b\", 20, CreatePoint(5, 5))\n"
    "Commit Table Sites\n"
    "Map From Sites\n"
    "Set Map Center (3, 3) Zoom 1500 Units \"km\"\n";

// A point drawn into the front map's cosmetic layer.
const char* kCosmeticPoint =
    "Dim cosmetic As String\n"
    "cosmetic = LayerInfo(FrontWindow(), 0, 1)\n"
    "Insert Into cosmetic (Obj) Values (CreatePoint(3, 3))\n";

// Without a display nobody can answer: the question cancels and the window stays.
TEST(MapClose, WhatOnlyAWorkspaceKeepsHoldsTheWindowUntilAWorkspaceKeepsIt) {
    struct Case {
        const char* name;
        const char* change;
    };
    const Case cases[] = {
        {"cosmetic object", kCosmeticPoint},
        {"theme",
         "Shade Sites With Pop Ranges 0 : 15 Brush (2, 255, 16777215), 15 : 30 Brush (2, 65280, 16777215)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = RunStatements(std::string(kWorkspaceHeader) + kSitesMap + c.change +
                                    "Close Window FrontWindow() Interactive\n"
                                    "Print \"asked \" & NumWindows()\n"
                                    "Close Window FrontWindow()\n"
                                    "Print \"script \" & NumWindows()\n");
        ASSERT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_TRUE(TextHas(r.out, "asked 1\n")) << r.Describe();
        EXPECT_TRUE(TextHas(r.out, "script 0\n")) << r.Describe();
    }
    // A map with nothing of the kind closes at once.
    RunResult plain = RunStatements(std::string(kWorkspaceHeader) + kSitesMap +
                                    "Close Window FrontWindow() Interactive\n"
                                    "Print \"plain \" & NumWindows()\n");
    ASSERT_TRUE(plain.Succeeded()) << plain.Describe();
    EXPECT_TRUE(TextHas(plain.out, "plain 0\n")) << plain.Describe();
}

using MapCloseOnDesk = DeskCase;

// On the desktop the question is put to the user; Escape cancels and the map stays.
TEST_F(MapCloseOnDesk, TheQuestionComesUpAndCancelKeepsTheMap) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(WriteTextFile(options.workDir + "/start.kws",
                              std::string(kWorkspaceHeader) + kSitesMap + kCosmeticPoint +
                                  "Close Window FrontWindow() Interactive\n" +
                                  "Save Window FrontWindow() As \"kept.png\" Type \"PNG\"\n"));
    DeskProgram app;
    std::string why;
    ASSERT_TRUE(desk.Launch(&app, {"start.kws"}, options, &why)) << why;
    const long pid = app.Pid();
    // The question is a box of its own, far smaller than the frame.
    auto smallBox = [&](const WindowInfo& w) {
        return w.pid == pid && w.viewable && w.area.w < 640 && w.area.h > 40 && w.area.h < 400;
    };
    WindowInfo question = desk.WaitForWindow(smallBox);
    ASSERT_NE(question.id, 0u) << "no question on closing the map\n" << app.Err();
    // Its text, dark in its upper half: a loaded machine shows the box a
    // while before it paints it, and paints the text last.
    auto textDark = [](const Image& box) {
        long dark = 0;
        for (int y = 0; y < box.height / 2; ++y)
            for (int x = 0; x < box.width; ++x) {
                Rgb p = box.At(x, y);
                if (p.r < 100 && p.g < 100 && p.b < 100) ++dark;
            }
        return dark;
    };
    desk.WaitForPicture(
        question.area,
        [&](const Image& now) { return textDark(now) > 30 && textDark(now) < now.width * now.height / 4; },
        ScaledMs(10000));
    Image box = desk.WaitForStill(question.area, 250);
    KeepShot(box, "mapclose-question");
    EXPECT_GT(textDark(box), 30) << "no text in the question";
    desk.Activate(question.id);
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(
        desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == question.id; }, ScaledMs(5000)));
    // Cancelled: the map is still the front window, and its picture is saved.
    EXPECT_TRUE(WaitUntil([&] { return !ReadTextFile(options.workDir + "/kept.png").empty(); }, 10000))
        << app.Err();
    WindowInfo frame =
        desk.WaitForWindow([&](const WindowInfo& w) { return w.pid == pid && w.area.w >= 640; });
    ASSERT_NE(frame.id, 0u) << app.Err();
    // Leaving asks too; Escape stays.
    ASSERT_TRUE(ExitByMenu(desk, frame));
    WindowInfo leave = desk.WaitForWindow(smallBox);
    ASSERT_NE(leave.id, 0u) << "no question on leaving with the cosmetic point\n" << app.Err();
    desk.Activate(leave.id);
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == leave.id; }, ScaledMs(5000)));
    EXPECT_TRUE(app.Running()) << app.Err();
    // Once a workspace keeps the point, leaving asks nothing.
    const std::string saved = options.workDir + "/kept.kws";
    ASSERT_TRUE(SaveWorkspaceByMenu(desk, app, frame, saved, &why)) << why;
    EXPECT_TRUE(TextHas(ReadTextFile(saved), "Create Point")) << ReadTextFile(saved);
    ASSERT_TRUE(ExitByMenu(desk, frame));
    RunResult ended = app.Finish(ScaledMs(10000));
    EXPECT_FALSE(ended.timedOut) << "a question held the exit\n" << ended.Describe();
    KeepShotOfFailure("mapclose-");
}

}  // namespace
