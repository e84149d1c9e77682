// The command line of the desktop program under the virtual display: the
// files named open in the frame (a workspace's windows are seen), one that
// cannot be opened is reported once and the frame stays, and the frame first
// opens where it was left, else over most of the screen. Without a display the
// same files run headless as before.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/xdesk.h"

namespace {

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CommandLineOnDesk : public DeskCase {
  protected:
    // The dialogs of the program apart from its frame.
    std::vector<WindowInfo> Boxes(DeskProgram* app, unsigned long frame) {
        std::vector<WindowInfo> out;
        for (const WindowInfo& w : app->Windows())
            if (w.id != frame && w.viewable && !w.overrideRedirect) out.push_back(w);
        return out;
    }
};

TEST_F(CommandLineOnDesk, AWorkspaceNamedOnTheCommandLineShowsItsMapInTheFrame) {
    const std::string work = options.workDir;
    ASSERT_TRUE(WriteTextFile(work + "/patch.kws",
                              std::string(kWorkspaceHeader) + RegionStatements(work) + "Map From Patch\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {work + "/patch.kws"});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    Image shot = desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 2000; }, 15000, &shown);
    KeepShot(shot, "cmdline-workspace");
    EXPECT_TRUE(shown) << "no map of the workspace in the frame\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
    RunResult r = app.Close();
    EXPECT_EQ(r.exitCode, 0) << r.Describe();
}

TEST_F(CommandLineOnDesk, SeveralFilesOpenInTheirOrder) {
    const std::string work = options.workDir;
    // The first file makes the table; the second, a workspace named .wor, maps it.
    ASSERT_TRUE(WriteTextFile(work + "/make.kws", std::string(kWorkspaceHeader) + RegionStatements(work)));
    ASSERT_TRUE(WriteTextFile(work + "/show.wor", std::string(kWorkspaceHeader) + "Map From Patch\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {work + "/make.kws", work + "/show.wor"});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 2000; }, 15000, &shown);
    EXPECT_TRUE(shown) << "the second file's map is not in the frame\n" << app.Err();
    EXPECT_TRUE(Boxes(&app, frame.id).empty()) << "a message came up";
    app.Close();
}

// A shortcut of the kind Windows makes, naming its file relative to itself.
std::string ShortcutNaming(const std::string& relative) {
    std::string b(76, '\0');
    b[0] = 76;
    const unsigned char id[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    std::copy(id, id + 16, b.begin() + 4);
    b[20] = 0x08;  // a relative path follows the header
    b.push_back(static_cast<char>(relative.size()));
    b.push_back('\0');
    return b + relative;
}

// Names relative to the folder the program starts in, and a shortcut (as a
// file manager hands it over) whose target differs in case from its text.
TEST_F(CommandLineOnDesk, RelativeNamesAndAShortcutOpenTheirFiles) {
    const std::string work = options.workDir;
    ASSERT_TRUE(WriteTextFile(work + "/make.kws", std::string(kWorkspaceHeader) + RegionStatements(work)));
    ASSERT_EQ(system(("mkdir -p '" + work + "/Views'").c_str()), 0);
    ASSERT_TRUE(WriteTextFile(work + "/Views/Show.KWS", std::string(kWorkspaceHeader) + "Map From Patch\n"));
    ASSERT_TRUE(WriteTextFile(work + "/show.lnk", ShortcutNaming("views\\show.kws")));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"make.kws", "show.lnk"});
    ASSERT_NE(frame.id, 0u);
    bool shown = false;
    Image shot = desk.WaitForPicture(
        frame.area, [](const Image& i) { return CountColour(i, kMagenta, {}, 8) > 2000; }, 15000, &shown);
    KeepShot(shot, "cmdline-shortcut");
    EXPECT_TRUE(shown) << "the shortcut's workspace did not map the table\n" << app.Err();
    EXPECT_TRUE(Boxes(&app, frame.id).empty()) << "a message came up\n" << app.Err();
    RunResult r = app.Close();
    EXPECT_EQ(r.exitCode, 0) << r.Describe();
}

TEST_F(CommandLineOnDesk, AMissingTableIsReportedOnceAndTheFrameStays) {
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/nonexist.tab"});
    ASSERT_NE(frame.id, 0u);
    // One box, naming the file.
    WindowInfo box = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.pid == app.Pid() && w.id != frame.id && w.viewable; }, 15000);
    ASSERT_NE(box.id, 0u) << "no message about the missing table\n" << app.Err();
    EXPECT_EQ(Boxes(&app, frame.id).size(), 1u);
    KeepShot(desk.Shot(), "cmdline-missing");
    desk.Activate(box.id);
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == box.id; }, 10000));
    // No second message, and the frame is still there.
    EXPECT_FALSE(desk.WaitForWindow(
                         [&](const WindowInfo& w) {
                             return w.pid == app.Pid() && w.id != frame.id && w.viewable &&
                                    !w.overrideRedirect;
                         },
                         1500)
                     .id)
        << "a second message came up";
    EXPECT_TRUE(app.Running()) << app.Err();
    EXPECT_NE(desk.Info(frame.id).id, 0u);
    EXPECT_TRUE(desk.Info(frame.id).viewable);
    RunResult r = app.Close();
    EXPECT_EQ(r.exitCode, 0) << r.Describe();
}

TEST_F(CommandLineOnDesk, TheFrameFirstCoversMostOfTheScreenThenOpensWhereItWasLeft) {
    Rect screen = desk.Screen();
    {
        DeskProgram app;
        WindowInfo frame = LaunchFrame(&app, {});
        ASSERT_NE(frame.id, 0u);
        frame = desk.Info(frame.id);
        EXPECT_GE(frame.frame.w, screen.w * 8 / 10) << frame.frame.Describe();
        EXPECT_GE(frame.frame.h, screen.h * 7 / 10) << frame.frame.Describe();
        EXPECT_LE(frame.frame.w, screen.w) << frame.frame.Describe();
        EXPECT_LE(frame.frame.h, screen.h) << frame.frame.Describe();
        RunResult r = app.Close();
        ASSERT_EQ(r.exitCode, 0) << r.Describe();
    }
    // The program kept where it was; a placement of our own in its place.
    std::string settings = ReadTextFile(options.registry);
    std::size_t at = settings.find("\"Placement\"=");
    ASSERT_NE(at, std::string::npos) << settings;
    std::size_t end = settings.find('\n', at);
    settings.replace(at, end - at, "\"Placement\"=\"150 200 750 1000\"");
    ASSERT_TRUE(WriteTextFile(options.registry, settings));
    {
        DeskProgram app;
        WindowInfo frame = LaunchFrame(&app, {});
        ASSERT_NE(frame.id, 0u);
        frame = desk.Info(frame.id);
        EXPECT_NEAR(frame.area.w, 800, 40) << frame.area.Describe();
        EXPECT_NEAR(frame.area.h, 600, 80) << frame.area.Describe();
        app.Close();
    }
}

// Started again and again without being moved, the frame stands exactly
// where it stood: the same place and size under the window manager each time.
TEST_F(CommandLineOnDesk, TheFrameOpensExactlyWhereItWasLeftAtEveryStart) {
    std::vector<WindowInfo> seen;
    for (int start = 0; start < 3; ++start) {
        DeskProgram app;
        WindowInfo frame = LaunchFrame(&app, {});
        ASSERT_NE(frame.id, 0u);
        // Where the manager put it, once two looks agree.
        WindowInfo now = desk.Info(frame.id), last;
        ASSERT_TRUE(WaitUntil(
            [&] {
                last = now;
                now = desk.Info(frame.id);
                return now.viewable && now.area.w > 0 && now.area.Describe() == last.area.Describe() &&
                       now.frame.Describe() == last.frame.Describe();
            },
            ScaledMs(10000)));
        desk.WaitForStill(now.area, 300);
        now = desk.Info(frame.id);
        seen.push_back(now);
        RunResult r = app.Close();
        ASSERT_EQ(r.exitCode, 0) << r.Describe();
    }
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].area.Describe(), seen[0].area.Describe()) << "start " << i + 1;
        EXPECT_EQ(seen[i].frame.Describe(), seen[0].frame.Describe()) << "start " << i + 1;
    }
}

// Without a display the same names run headless, as they always did.
TEST(CommandLineHeadless, AMissingTableFailsTheRunWithItsMessage) {
    RunOptions o;
    PrepareRunFolders(&o);
    RunResult r = RunProgram({o.workDir + "/nonexist.tab"}, o);
    ASSERT_TRUE(r.started) << r.Describe();
    EXPECT_FALSE(r.timedOut) << r.Describe();
    EXPECT_NE(r.exitCode, 0) << r.Describe();
    EXPECT_TRUE(Has(r.err, "nonexist")) << r.Describe();
}

// A run without windows loads none of the widget toolkit, the compound
// documents' or the window system's libraries (they come with the first
// window), nor the GML library and its network libraries (the first WMS, WFS
// or GML use brings them).
TEST(CommandLineHeadless, ARunWithoutWindowsLoadsNoToolkitLibrary) {
    RunOptions o;
    o.env.push_back({"LD_DEBUG", "files"});
    RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Print \"headless\"\n", o);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_TRUE(Has(r.out, "headless")) << r.Describe();
    for (const char* library :
         {"libQt6Core", "libQt6Gui", "libQt6Widgets", "libgsf", "libX11", "libgmlbridge", "libcurl"})
        EXPECT_FALSE(Has(r.err, std::string("file=") + library)) << library << " was loaded";
}

}  // namespace
