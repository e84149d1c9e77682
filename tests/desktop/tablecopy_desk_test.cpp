// Commit Table ... As on the desktop: the rows are copied under a progress
// box, and cancelling it leaves no copy and no half-written file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

// The names in `dir` that belong to a copy called "dest" or to its spare files.
int CopyFilesIn(const std::string& dir) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename();
        if (name.rfind("dest", 0) == 0 || name.find('~') != std::string::npos) ++n;
    }
    return n;
}

TEST(TableCopyOnDesk, CancellingTheProgressLeavesNoCopy) {
    ORV_REQUIRE_DESK_TOOLS();
    // A table with enough objects that copying it takes a while (some seconds:
    // half a million points), made headless first.
    RunOptions options;
    PrepareRunFolders(&options);
    std::string make = std::string(kWorkspaceHeader) +
                       "Create Table Big (Id Integer) File \"big.tab\"\n"
                       "Create Map For Big CoordSys Earth Projection 1, 104\n"
                       "Insert Into Big (Id, Obj) Values (1, CreatePoint(1, 2))\n";
    for (int i = 0; i < 19; ++i) make += "Insert Into Big (Id, Obj) Select Id + 1, Obj From Big\n";
    make += "Commit Table Big\nPrint TableInfo(Big, 8)\n";
    options.timeoutMs = 120000;
    RunResult made = RunStatements(make, options, "make.kws");
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    ASSERT_EQ(made.out, "524288\n");

    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/copy.kws",
                      std::string(kWorkspaceHeader) +
                          "Open Table \"big.tab\"\nCommit Table Big As \"dest.tab\"\nPrint \"copied\"\n"));
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {"copy.kws"}, options, &why)) << why;
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << app.Err();
    // The progress box: a small window of the program besides its frame.
    const long pid = app.Pid();
    WindowInfo box = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.pid == pid && w.id != frame.id && !w.overrideRedirect && w.area.w < frame.area.w / 2;
        },
        20000);
    ASSERT_NE(box.id, 0u) << "no progress box\n" << app.Err();
    // Not a wait for a still picture: the bar moves all the while, and a
    // loaded machine would see the copy end before it held still.
    Image first = desk.WaitForPicture(
        box.area,
        [](const Image& now) {
            return CountColour(now, Rgb{0, 0, 0}, {}, 60) > 40;
        },
        20000);
    // The bar moves on while the rows are copied.
    bool moved = false;
    Image later = desk.WaitForPicture(
        box.area, [&](const Image& now) { return CountDiffering(first, now) > 20; }, 20000, &moved);
    KeepShot(later, "tablecopy-progress");
    EXPECT_TRUE(moved) << "the progress bar did not move";
    // Where the box stands now: a loaded desktop may have placed it anew
    // since it was first seen. Its Cancel button sits in the middle of its bottom row.
    box = desk.Info(box.id);
    ASSERT_TRUE(box.id != 0 && box.viewable) << "the copy ended before its Cancel could be pressed\n"
                                             << app.Err();
    desk.Click(box.area.x + box.area.w / 2, box.area.y + box.area.h * 61 / 76);
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == box.id; }, 20000))
        << "the progress box stayed\n"
        << app.Err();
    // The failure is shown, and once it is nothing of the copy is left.
    WindowInfo note = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.pid == pid && w.id != frame.id && w.id != box.id; }, 20000);
    if (note.id == 0) {
        std::string shown;
        for (const WindowInfo& w : desk.Windows(true))
            if (w.pid == pid) shown += "  \"" + w.title + "\" " + w.area.Describe() + "\n";
        ADD_FAILURE() << "the cancelled copy was not reported; the box stood at " << box.area.Describe()
                      << "; the program's windows:\n"
                      << shown << app.Err();
        KeepShot(desk.Shot(), "tablecopy-no-note");
    }
    EXPECT_EQ(CopyFilesIn(options.workDir), 0);
    EXPECT_EQ(app.Out().find("copied"), std::string::npos) << app.Out();
    app.Close();
}

}  // namespace
