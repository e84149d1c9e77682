// File > Print on a desktop with no printer installed: the print dialog
// offers a file named after the front window in the current folder, and the
// page lands there as a PDF.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/desktop/deskscreen.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/ppm.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class PrintOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-print-"); }
    DeskProgram app;
};

// Dark pixels of a page drawn by pdftoppm at 40 dpi; -1 when it cannot be drawn.
long DarkPixelsOfPage(const std::string& pdf, const std::string& folder) {
    const std::string stem = folder + "/page";
    if (std::system(("pdftoppm -r 40 -singlefile '" + pdf + "' '" + stem + "'").c_str()) != 0) return -1;
    Ppm page;
    if (!ReadPpm(stem + ".ppm", &page)) return -1;
    long dark = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if ((page.at(x, y) & 0xff) < 96) ++dark;
    return dark;
}

// The names of the PDF files in `folder`, for a failure's message.
std::string PdfFilesIn(const std::string& folder) {
    std::string names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".pdf") names += " \"" + e.path().filename().string() + "\"";
    return names.empty() ? " no PDF file" : names;
}

TEST_F(PrintOnDesk, WithNoPrinterEachWindowPrintsIntoAFileNamedAfterIt) {
    if (std::system("lpstat -p 2>/dev/null | grep -q '^printer'") == 0)
        GTEST_SKIP() << "a printer is installed here";
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils are missing";
    ASSERT_TRUE(WriteExampleWorkspace(
        "print.kws",
        "Open Table \"" + options.workDir + "/towns.tab\"\nMap From towns\nBrowse * From towns\n"));
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/print.kws"});
    ASSERT_NE(frame.id, 0u);
    // The map is drawn, a browser over it.
    ASSERT_TRUE(WaitForTownsDrawn(frame)) << "no map came\n" << app.Err();
    // The workspace's browser has come over it too (the grey below its rows):
    // a print asked for before would print the map.
    bool drawn = false;
    desk.WaitForPicture(
        frame.area,
        [](const Image& now) {
            return CountColour(now, Rgb{128, 128, 128}, Rect{0, 120, now.width, now.height - 160}, 8) > 400;
        },
        ScaledMs(20000), &drawn);
    ASSERT_TRUE(drawn) << "no browser came\n" << app.Err();
    // Prints the front window through the dialog's default button into the
    // file the dialog offers; true when that file came whole.
    auto printFront = [&](const std::string& pdf) {
        desk.Activate(frame.id);
        EXPECT_TRUE(desk.Key("ctrl+p"));
        WindowInfo dialog = app.WaitForTitle("Print");
        EXPECT_NE(dialog.id, 0u) << "no print dialog came\n" << app.Err();
        if (!dialog.id) return false;
        // Keys sent before the dialog has drawn its buttons may find no default one.
        desk.WaitForStill(dialog.area, 300);
        desk.Activate(dialog.id);
        EXPECT_TRUE(desk.Key("Return"));
        EXPECT_TRUE(
            desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id && w.viewable; }));
        // The file is written beside its name and renamed over it when whole.
        if (WaitUntil([&] { return !ReadTextFile(pdf).empty(); }, 60000)) return true;
        ADD_FAILURE() << "the work folder holds " << PdfFilesIn(options.workDir);
        return false;
    };
    // The browser is in front: its print is named after it.
    const std::string browser = options.workDir + "/towns Browser.pdf";
    ASSERT_TRUE(printFront(browser)) << "no " << browser << "\n" << app.Err();
    // The map brought forward: the next print offers the map's title.
    desk.Activate(frame.id);
    ASSERT_TRUE(WaitUntil([&] { return desk.FocusWindow() == frame.id; }, ScaledMs(5000)))
        << "the frame did not get the keyboard back";
    // Its menus take the menu bar: the map is in front before it prints.
    const Image shown = desk.WaitForStill(frame.area, 300);
    const Rect band = MenuBandAndLine(shown);
    const Rect bar{frame.area.x, frame.area.y, band.w, band.h};
    const Image browserBar = desk.Shot(bar);
    ASSERT_TRUE(desk.Key("ctrl+F6"));
    ASSERT_TRUE(
        WaitUntil([&] { return CountDiffering(desk.Shot(bar), browserBar, {}, 40) > 20; }, ScaledMs(5000)))
        << "the map did not come to the front";
    const std::string map = options.workDir + "/towns Map.pdf";
    ASSERT_TRUE(printFront(map)) << "no " << map << "\n" << app.Err();
    const long dark = DarkPixelsOfPage(map, options.workDir);
    EXPECT_GT(dark, 20) << "the printed page is empty";
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
