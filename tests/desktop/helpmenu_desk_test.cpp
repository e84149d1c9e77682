// The Help menu as a person meets it on a desktop on which nothing shows web
// pages: each item shows the page its name says in the program's own help
// window (F1 the page of the front window), the window's lines that lead to
// other pages take the reader there and Back returns, and Search for Help
// finds the page of the words typed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/deskcase.h"
#include "tests/support/xdesk.h"

namespace {

class HelpMenuOnDesk : public DeskCase {
  protected:
    void SetUp() override {
        DeskCase::SetUp();
        if (DeskNotReady()) return;
        // The desktop's opener says it shows nothing (exit 3), as xdg-open
        // does where no browser is set up.
        const std::string tools = NewRunFolder("tools");
        ASSERT_TRUE(WriteTextFile(tools + "/xdg-open", "#!/bin/sh\nexit 3\n"));
        ASSERT_EQ(std::system(("chmod +x '" + tools + "/xdg-open'").c_str()), 0);
        const char* path = std::getenv("PATH");
        options.env.push_back({"PATH", tools + ":" + (path ? path : "/usr/bin:/bin")});
        ASSERT_TRUE(WriteExampleWorkspace(
            "towns.kws", "Open Table \"" + options.workDir + "/towns.tab\"\nMap From towns\n"));
        frame = LaunchFrame(&app, {options.workDir + "/towns.kws"});
        ASSERT_NE(frame.id, 0u);
        ASSERT_TRUE(WaitForTownsDrawn(frame)) << "no map\n" << app.Err();
    }
    void TearDown() override { KeepShotOfFailure("failed-helpmenu-"); }

    // A help item chosen from the keyboard: Alt+H and its letter.
    void Choose(char letter) {
        desk.Activate(frame.id);
        ASSERT_TRUE(WaitUntil([&] { return desk.FocusWindow() == frame.id; }, ScaledMs(5000)))
            << "the frame did not get the keyboard";
        ASSERT_TRUE(desk.Key("alt+h"));
        ASSERT_TRUE(WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000))) << "no Help menu";
        ASSERT_TRUE(desk.Key(std::string(1, letter)));
    }
    // The help window showing the page of `title`; the first page a run shows
    // comes with the note that no program shows help pages, answered here.
    WindowInfo WaitForPage(const std::string& title) {
        const std::string full = "Orvane Help: " + title;
        if (!toldOnce) {
            const long pid = app.Pid();
            WindowInfo note = desk.WaitForWindow(
                [&](const WindowInfo& w) {
                    return w.pid == pid && w.id != frame.id && w.title.rfind("Orvane Help", 0) != 0 &&
                           w.title.find("Map") == std::string::npos;
                },
                10000);
            EXPECT_NE(note.id, 0u) << "no word that the pages show in the program's own window: " << Titles();
            if (note.id) {
                desk.WaitForStill(note.area, 150);
                desk.Activate(note.id);
                desk.Key("Return");
                desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == note.id; });
            }
            toldOnce = true;
        }
        WindowInfo page = desk.WaitForWindow(
            [&](const WindowInfo& w) { return w.pid == app.Pid() && w.title == full; }, 10000);
        return page;
    }

    // The titles of the program's windows, for a failure's message.
    std::string Titles() {
        std::string all;
        for (const WindowInfo& w : app.Windows()) all += "\"" + w.title + "\" ";
        return all;
    }

    DeskProgram app;
    WindowInfo frame;
    bool toldOnce = false;
};

TEST_F(HelpMenuOnDesk, EveryItemShowsThePageItsNameSays) {
    struct Case {
        const char* item;
        char letter;  // 0: F1 over the map
        const char* page;
    };
    const Case cases[] = {
        {"Orvane Help Topics", 'h', "Contents"},
        {"How to Use Help", 'p', "How to use help"},
        {"Getting Started", 'g', "Getting started"},
        {"Keyboard Shortcuts", 'k', "Keyboard shortcuts"},
        {"Toolbars", 't', "Toolbars"},
        {"Document Windows", 'n', "Document windows"},
        {"Status Bar", 'b', "The status bar"},
        {"Check for Updates", 'u', "Checking for updates"},
        {"Help on This Window (F1) with a map in front", 0, "Map windows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        if (c.letter) {
            Choose(c.letter);
            if (HasFatalFailure()) return;
        } else {
            // A click on the map (at the frame's top left) gives it the keyboard.
            desk.Activate(frame.id);
            ASSERT_TRUE(WaitUntil([&] { return desk.FocusWindow() == frame.id; }, ScaledMs(5000)))
                << "the frame did not get the keyboard";
            desk.Click(frame.area.x + frame.area.w / 8, frame.area.y + frame.area.h / 4);
            desk.Sync();
            ASSERT_TRUE(desk.Key("F1"));
        }
        const WindowInfo page = WaitForPage(c.page);
        EXPECT_NE(page.id, 0u) << "the help window does not show \"" << c.page << "\" but " << Titles()
                               << "\n"
                               << app.Err();
        // Put away, so that the frame has the keyboard again for the next item.
        if (page.id) {
            desk.CloseWindow(page.id);
            ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == page.id; }))
                << "the help window stayed";
        }
    }
    // No text the program asked for was missing on the way.
    EXPECT_EQ(app.Err().find("Unable to access string resource"), std::string::npos) << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The contents' lines lead to their pages: the first topic line ("- ...",
// chosen by typing its first letter) shows its page with a double click, or
// with Return (Go To), and Back (Alt+B) the contents again.
TEST_F(HelpMenuOnDesk, TopicLinesLeadToTheirPagesAndBackReturns) {
    Choose('h');
    WindowInfo page = WaitForPage("Contents");
    ASSERT_NE(page.id, 0u) << app.Err();
    // The chosen line's band: the rows most of whose width is the selection's colour.
    auto chosenLine = [&](Rect* band) {
        const Image shot = desk.Shot(desk.Info(page.id).area);
        int top = -1, bottom = -1;
        for (int y = 0; y < shot.height * 3 / 4; ++y) {
            int marked = 0;
            for (int x = 0; x < shot.width; ++x) {
                const Rgb c = shot.At(x, y);
                if (c.b > c.r + 60 && c.b > 120) ++marked;
            }
            if (marked > shot.width / 2) {
                if (top < 0) top = y;
                bottom = y;
            } else if (top >= 0) {
                break;
            }
        }
        *band = Rect{0, top, shot.width, bottom - top + 1};
        return top >= 0 && bottom - top >= 5;
    };
    // Go To (the third of the four buttons under the list) is enabled: its
    // caption is black, not grey.
    auto goToEnabled = [&](const Image& shot) {
        const Rect button{shot.width * 55 / 100, shot.height * 80 / 100, shot.width * 22 / 100,
                          shot.height * 16 / 100};
        return CountColour(shot, Rgb{0, 0, 0}, button, 60) > 15;
    };
    // The first line that leads somewhere, chosen with the arrow keys from
    // the page's heading: Down until Go To is enabled.
    auto chooseFirstTopic = [&](Rect* band) {
        page = desk.Info(page.id);
        desk.Activate(page.id);
        desk.WaitForStill(page.area, 150);
        desk.Click(page.area.x + page.area.w / 3, page.area.y + 16);
        if (!WaitUntil([&] { return chosenLine(band); }, ScaledMs(5000))) return false;
        for (int step = 0; step < 12; ++step) {
            if (goToEnabled(desk.WaitForStill(page.area, 150))) return true;
            const int before = band->y;
            desk.Key("Down");
            if (!WaitUntil([&] { return chosenLine(band) && band->y > before; }, ScaledMs(5000)))
                return false;
        }
        return false;
    };
    Rect band;
    ASSERT_TRUE(chooseFirstTopic(&band)) << "no topic line was chosen";
    desk.DoubleClick(page.area.x + page.area.w / 3, page.area.y + band.CenterY());
    EXPECT_TRUE(
        WaitUntil([&] { return desk.Info(page.id).title == "Orvane Help: Getting started"; }, ScaledMs(5000)))
        << "the double click led to " << desk.Info(page.id).title;
    // Back shows the contents again.
    desk.Activate(page.id);
    ASSERT_TRUE(desk.Key("alt+b"));
    EXPECT_TRUE(
        WaitUntil([&] { return desk.Info(page.id).title == "Orvane Help: Contents"; }, ScaledMs(5000)))
        << "Back did not return: " << desk.Info(page.id).title;
    // Return goes to the chosen line's page too.
    ASSERT_TRUE(chooseFirstTopic(&band)) << "no topic line was chosen";
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(
        WaitUntil([&] { return desk.Info(page.id).title == "Orvane Help: Getting started"; }, ScaledMs(5000)))
        << "Go To led to " << desk.Info(page.id).title;
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Search for Help on...: the words typed list the pages that hold them, the
// page whose title holds them first, and Return shows it.
TEST_F(HelpMenuOnDesk, SearchFindsThePageOfTheWordsTyped) {
    Choose('s');
    WindowInfo finder = app.WaitForTitle("Search Help", 10000);
    ASSERT_NE(finder.id, 0u) << "no Search Help dialog\n" << app.Err();
    desk.WaitForStill(finder.area, 150);
    desk.Activate(finder.id);
    ASSERT_TRUE(WaitUntil([&] { return desk.FocusWindow() != frame.id; }, ScaledMs(5000)));
    ASSERT_TRUE(desk.Type("status bar"));
    // The list follows the words as they are typed.
    desk.WaitForStill(desk.Info(finder.id).area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_NE(WaitForPage("The status bar").id, 0u) << app.Err();
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == finder.id; }))
        << "the dialog stayed";
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
