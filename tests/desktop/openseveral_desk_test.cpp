// File > Open with several files chosen at once opens every one of them: two
// tables, a magenta square and a green one beside it, both typed into the
// dialog's name box, come out on the map together.
#include <gtest/gtest.h>

#include <string>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/xdesk.h"

namespace {

constexpr Rgb kOpenGreen{0, 255, 0};

class OpenSeveralOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-openseveral-"); }
};

TEST_F(OpenSeveralOnDesk, EveryChosenFileOpens) {
    // The two tables, made and closed again before the frame shows.
    std::string ws = std::string(kWorkspaceHeader) +
                     "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n" + "Dim o As Object\n";
    const struct {
        const char* name;
        const char* corners;
        const char* brush;
    } tables[] = {{"Patch", "(10, 30) (45, 30) (45, 70) (10, 70)", "16711935"},
                  {"Lawn", "(55, 30) (90, 30) (90, 70) (55, 70)", "65280"}};
    for (const auto& t : tables)
        ws += std::string("Create Table ") + t.name + " (Name Char(10)) File \"" + options.workDir + "/" +
              t.name +
              ".tab\"\n"
              "Create Map For " +
              t.name +
              " CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
              "Create Region Into Variable o 1 4 " +
              t.corners + " Brush (2, " + t.brush + ", " + t.brush + ")\nInsert Into " + t.name +
              " (Name, Obj) Values (\"x\", o)\nCommit Table " + t.name + "\nClose Table " + t.name + "\n";
    ASSERT_TRUE(WriteTextFile(options.workDir + "/make.kws", ws));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/make.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    desk.WaitForStill(frame.area, 300);

    ASSERT_TRUE(desk.Key("o", kModCtrl));
    WindowInfo dialog = app.WaitForTitle("Open");
    ASSERT_NE(dialog.id, 0u) << "no file dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 300);
    // The folder first, then both names at once.
    ASSERT_TRUE(desk.Type(options.workDir + "/"));
    ASSERT_TRUE(desk.Key("Return"));
    desk.WaitForStill(dialog.area, 300);
    ASSERT_TRUE(desk.Type("\"Patch.tab\" \"Lawn.tab\""));
    KeepShot(desk.WaitForStill(dialog.area, 200), "openseveral-dialog");
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(10000)))
        << "the dialog stayed\n"
        << app.Err();
    bool both = false;
    Image after = desk.WaitForPicture(
        frame.area,
        [](const Image& i) {
            return CountColour(i, kMagenta, {}, 8) > 2000 && CountColour(i, kOpenGreen, {}, 8) > 2000;
        },
        ScaledMs(20000), &both);
    KeepShot(after, "openseveral-after");
    EXPECT_TRUE(both) << "not both tables shown: magenta " << CountColour(after, kMagenta, {}, 8)
                      << ", green " << CountColour(after, kOpenGreen, {}, 8) << "\n"
                      << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
