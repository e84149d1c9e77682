// File > Recent Files as a new user meets it: a table opened with File > Open
// and a workspace saved under the name the save dialog offers are listed;
// each entry opens what was opened, and a workspace whose run fails stays
// in the list to be opened again.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class RecentFilesOnDesk : public DeskCase {
  protected:
    void SetUp() override {
        DeskCase::SetUp();
        if (DeskNotReady()) return;
        work = options.workDir;
        ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), work));
        frame = LaunchFrame(&app, {});
        ASSERT_NE(frame.id, 0u);
    }
    void TearDown() override { KeepShotOfFailure("recent-files-"); }
    // The File menu dropped, then `keys` one after the other, each into the
    // menu the one before opened.
    bool FileMenu(const std::vector<std::string>& keys) {
        // The menu bar holds still (a caret may blink below it).
        desk.WaitForStill(Rect{frame.area.x, frame.area.y, frame.area.w, 24}, 300);
        // A menu that took the key before it was ready is asked again, as a person would.
        bool dropped = false;
        for (int attempt = 0; attempt < 3 && !dropped; ++attempt) {
            desk.Activate(frame.id);
            dropped = desk.Key("alt+f") && WaitForMenus(desk, 1);
            if (!dropped) desk.Key("Escape");
        }
        if (!dropped) return false;
        std::size_t menus = 1;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (!desk.Key(keys[i])) return false;
            // A key that opens a submenu: wait for it before the next.
            if (i + 1 < keys.size() && !WaitForMenus(desk, ++menus)) return false;
        }
        return true;
    }
    // A window of the program other than the frame (a dialog or a box).
    WindowInfo NextWindow(unsigned long other = 0) {
        return desk.WaitForWindow(
            [&](const WindowInfo& w) {
                return w.viewable && !w.overrideRedirect && w.pid == app.Pid() && w.id != frame.id &&
                       w.id != other;
            },
            ScaledMs(10000));
    }
    // No dialog or box of the program stands open now.
    bool NoBox() {
        for (const WindowInfo& w : app.Windows())
            if (w.viewable && !w.overrideRedirect && w.id != frame.id) return false;
        return true;
    }
    // Answers the boxes a failed run shows (the error, then that the run
    // stopped) until none stands open.
    void AnswerBoxes() {
        for (int n = 0; n < 4; ++n) {
            desk.WaitForStill(frame.area, 300);
            if (NoBox()) return;
            for (const WindowInfo& w : app.Windows())
                if (w.viewable && !w.overrideRedirect && w.id != frame.id) {
                    desk.Activate(w.id);
                    desk.Key("Return");
                    Gone(w);
                    break;
                }
        }
    }
    bool Gone(const WindowInfo& w) {
        return desk.WaitForNoWindow([&](const WindowInfo& v) { return v.id == w.id; }, ScaledMs(10000));
    }
    // Close All: the frame holds no table and no window again.
    bool CloseAll() {
        // A caret blinking changes far fewer pixels than windows closing.
        const Image before = desk.Shot(frame.area);
        if (!FileMenu({"a"})) return false;
        return WaitUntil([&] { return CountDiffering(before, desk.Shot(frame.area), {}, 8) > 2000; },
                         ScaledMs(10000));
    }
    std::string work;
    DeskProgram app;
    WindowInfo frame;
};

TEST_F(RecentFilesOnDesk, EachEntryOpensWhatWasOpenedAndAFailedWorkspaceStays) {
    if (DeskNotReady()) return;
    // File > Open: the towns, in a map.
    Image empty = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("o", kModCtrl));
    WindowInfo open = NextWindow();
    ASSERT_NE(open.id, 0u) << "no file dialog\n" << app.Err();
    desk.WaitForStill(open.area, 300);
    ASSERT_TRUE(desk.Type(work + "/towns.tab"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(Gone(open));
    ASSERT_TRUE(WaitUntil([&] { return CountDiffering(empty, desk.Shot(frame.area), {}, 8) > 2000; },
                          ScaledMs(10000)))
        << app.Err();
    // File > Save Workspace offers "Untitled.KWS": put in this folder, it is saved so.
    ASSERT_TRUE(FileMenu({"w"}));
    WindowInfo save = NextWindow();
    ASSERT_NE(save.id, 0u) << "no save dialog\n" << app.Err();
    desk.WaitForStill(save.area, 300);
    desk.Activate(save.id);
    ASSERT_TRUE(desk.Key("Home"));
    ASSERT_TRUE(desk.Type(work + "/"));
    ASSERT_TRUE(desk.Key("Return"));
    std::string saved;
    ASSERT_TRUE(WaitUntil(
        [&] {
            // The workspace by its name in any case; not the copy the save
            // writes first and renames over it.
            for (const auto& e : std::filesystem::directory_iterator(work)) {
                std::string name = e.path().filename().string();
                for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                if (name == "untitled.kws" &&
                    ReadTextFile(e.path().string()).find("Map From") != std::string::npos)
                    saved = e.path().string();
            }
            return !saved.empty();
        },
        ScaledMs(15000)))
        << "no workspace saved in " << work << "\n"
        << app.Err();
    EXPECT_EQ(saved, work + "/Untitled.KWS");
    ASSERT_TRUE(Gone(save));
    ASSERT_TRUE(CloseAll());
    // Recent Files: 1 the workspace, 2 the towns, which open in a map again.
    empty = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(FileMenu({"f", "2"}));
    ASSERT_TRUE(WaitUntil([&] { return CountDiffering(empty, desk.Shot(frame.area), {}, 8) > 2000; },
                          ScaledMs(10000)))
        << "the towns did not open\n"
        << app.Err();
    // And nothing was refused on the way.
    desk.WaitForStill(frame.area, 300);
    EXPECT_TRUE(NoBox()) << app.Err();
    ASSERT_TRUE(CloseAll());
    // The workspace gets a statement that fails: opened from the list, its
    // run stops there with a message, and it is still in the list, now first.
    ASSERT_TRUE(WriteTextFile(saved, ReadTextFile(saved) + "Frobnicate the tables\n"));
    ASSERT_TRUE(FileMenu({"f", "2"}));
    WindowInfo box = NextWindow();
    ASSERT_NE(box.id, 0u) << "the workspace's failure was not told\n" << app.Err();
    AnswerBoxes();
    ASSERT_TRUE(NoBox());
    ASSERT_TRUE(CloseAll());
    ASSERT_TRUE(FileMenu({"f", "1"}));
    WindowInfo again = NextWindow();
    EXPECT_NE(again.id, 0u) << "the workspace was not opened again from the list\n" << app.Err();
    if (again.id) AnswerBoxes();
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
