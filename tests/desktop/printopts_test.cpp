// The print options of a map window, as a person reaches them: PrintWin
// Interactive shows the print dialog, its Window Options button the map's
// options; the size chosen there is the size on the printed page, and
// Cancel leaves the print as it would have been without the dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/support/deskcase.h"
#include "tests/support/ppm.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

// The blue square's box on the first page of a PDF, in pixels at 50 dots an inch.
Rect PrintOptsBlueBox(const std::string& pdf, const std::string& base) {
    if (std::system(
            ("pdftoppm -r 50 -f 1 -l 1 -singlefile '" + pdf + "' '" + base + "' >/dev/null 2>&1").c_str()) !=
        0)
        return Rect{};
    Ppm page;
    if (!ReadPpm(base + ".ppm", &page)) return Rect{};
    int left = page.width, top = page.height, right = -1, bottom = -1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const std::uint32_t p = page.at(x, y);
            if ((p >> 16 & 0xFF) < 80 && (p >> 8 & 0xFF) < 80 && (p & 0xFF) > 170) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

class PrintOptsOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-printopts-"); }
    bool FileAppears(const std::string& path) {
        return WaitUntil([&] { return !ReadTextFile(path).empty(); }, ScaledMs(20000));
    }
    WindowInfo WaitForExactTitle(const std::string& title) {
        return desk.WaitForWindow(
            [&](const WindowInfo& w) { return !w.overrideRedirect && w.title == title; }, ScaledMs(15000));
    }
    bool Gone(unsigned long id) {
        return desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == id; }, ScaledMs(10000));
    }
    // Types a statement into the statement window, brought to the front with the keyboard, and runs it.
    bool RunTyped(const std::string& statement) {
        if (!ToggleStatementWindow(&desk, frame, titles) || !ToggleStatementWindow(&desk, frame, titles))
            return false;
        return desk.Key("Return", kModCtrl) && desk.Type(statement) && desk.Key("Return");
    }
    // The print dialog of a PrintWin Interactive into `pdf`, and the map's options from it.
    WindowInfo OpenOptions(const std::string& pdf, WindowInfo* print) {
        if (!RunTyped("PrintWin Interactive File \"" + pdf + "\"")) return WindowInfo{};
        *print = WaitForExactTitle("Print");
        if (!print->id) return WindowInfo{};
        desk.WaitForStill(print->area, 300);
        desk.Activate(print->id);
        if (!desk.Key("alt+w")) return WindowInfo{};
        WindowInfo options = WaitForExactTitle("Map Print Options");
        if (options.id) {
            desk.WaitForStill(options.area, 300);
            desk.Activate(options.id);
        }
        return options;
    }
    DeskProgram app;
    WindowInfo frame;
    std::vector<Rect> titles;
};

TEST_F(PrintOptsOnDesk, TheMapsPrintOptionsSetThePrintedSizeAndCancelLeavesIt) {
    if (DeskNotReady()) return;
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils are missing";
    const std::string work = options.workDir;
    ASSERT_TRUE(WriteTextFile(
        work + "/square.kws",
        std::string(kWorkspaceHeader) + "Create Table Sq (N Integer) File \"" + work +
            "/sq.tab\"\n"
            "Create Map For Sq CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
            "Dim shape As Object\n"
            "Create Region Into Variable shape 1 4 (0, 0) (100, 0) (100, 100) (0, 100) Pen (1, 2, 255) "
            "Brush (2, 255, 255)\n"
            "Insert Into Sq (N, Obj) Values (1, shape)\n"
            "Commit Table Sq\n"
            "Map From Sq\n"
            "Set Window FrontWindow() Width 3 Units \"in\" Height 2 Units \"in\"\n"));
    frame = LaunchFrame(&app, {work + "/square.kws"});
    ASSERT_NE(frame.id, 0u);
    const Image shot = desk.WaitForStill(frame.area, 300);
    titles = MenuBarTitles(shot, MenuBarBand(shot));
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles)) << app.Err();

    // Without the dialog: the map fitted to the page.
    ASSERT_TRUE(RunTyped("PrintWin File \"" + work + "/plain.pdf\""));
    ASSERT_TRUE(FileAppears(work + "/plain.pdf")) << app.Err();
    const Rect plain = PrintOptsBlueBox(work + "/plain.pdf", work + "/plain");
    ASSERT_GT(plain.w, 100) << plain.Describe();

    // As on screen: the map's window at its own size, much smaller than the page.
    WindowInfo print;
    WindowInfo opts = OpenOptions(work + "/screen.pdf", &print);
    ASSERT_NE(opts.id, 0u) << app.Err();
    ASSERT_TRUE(desk.Key("alt+a"));
    desk.WaitForStill(opts.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(Gone(opts.id));
    desk.Activate(print.id);
    desk.WaitForStill(print.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(FileAppears(work + "/screen.pdf")) << app.Err();
    const Rect screen = PrintOptsBlueBox(work + "/screen.pdf", work + "/screen");
    ASSERT_GT(screen.w, 10) << screen.Describe();
    // A 3-inch window prints about 3 inches wide; fitted, it took the page's width.
    EXPECT_LT(screen.w * 2, plain.w) << screen.Describe() << " against " << plain.Describe();
    EXPECT_NEAR(screen.w * plain.h, screen.h * plain.w, plain.w * 3) << "the shape changed";

    // The same choice cancelled: the print is the plain one.
    opts = OpenOptions(work + "/cancelled.pdf", &print);
    ASSERT_NE(opts.id, 0u) << app.Err();
    ASSERT_TRUE(desk.Key("alt+a"));
    desk.WaitForStill(opts.area, 200);
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(Gone(opts.id));
    desk.Activate(print.id);
    desk.WaitForStill(print.area, 200);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(FileAppears(work + "/cancelled.pdf")) << app.Err();
    const Rect cancelled = PrintOptsBlueBox(work + "/cancelled.pdf", work + "/cancelled");
    EXPECT_NEAR(cancelled.w, plain.w, 2) << cancelled.Describe() << " against " << plain.Describe();
    EXPECT_NEAR(cancelled.h, plain.h, 2) << cancelled.Describe() << " against " << plain.Describe();
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
