// The print options of a map window, as a person reaches them: PrintWin
// Interactive shows the print dialog, its Window Options button the map's
// options; the size chosen there is the size on the printed page, and
// Cancel leaves the print as it would have been without the dialog.
#include <gtest/gtest.h>

#include <algorithm>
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
    PpmBox b;
    if (!PdfFirstPageBlue(pdf, base, &b) || b.w == 0) return Rect{};
    return Rect{b.x, b.y, b.w, b.h};
}

// The centre of the first check box from the top of a dialog's picture, in
// root coordinates: the first straight edge of a box's width, darker than the
// dialog, over a white inside, in its left part (the radio buttons above it
// are round); {-1, -1} when there is none.
std::pair<int, int> PrintOptsFirstCheckBox(const Image& dialog) {
    auto edge = [&](int x, int y) {
        const Rgb p = dialog.At(x, y);
        return p.r < 215 && p.g < 215 && p.b < 215;
    };
    auto white = [&](int x, int y) {
        const Rgb p = dialog.At(x, y);
        return p.r > 245 && p.g > 245 && p.b > 245;
    };
    for (int y = 0; y + 20 < dialog.height; ++y)
        for (int x = 0; x + 20 < std::min(80, dialog.width); ++x) {
            int run = 0;
            while (x + run < dialog.width && edge(x + run, y)) ++run;
            if (run >= 10 && run <= 18 && edge(x, y + run - 1) && white(x + run / 2, y + run / 2))
                return {dialog.originX + x + run / 2, dialog.originY + y + run / 2};
            x += run;
        }
    return {-1, -1};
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
    WindowInfo OpenOptions(const std::string& pdf, WindowInfo* print,
                           const std::string& title = "Map Print Options") {
        if (!RunTyped("PrintWin Interactive File \"" + pdf + "\"")) return WindowInfo{};
        *print = WaitForExactTitle("Print");
        if (!print->id) return WindowInfo{};
        desk.WaitForStill(print->area, 300);
        desk.Activate(print->id);
        if (!desk.Key("alt+w")) return WindowInfo{};
        WindowInfo options = WaitForExactTitle(title);
        if (options.id) {
            desk.WaitForStill(options.area, 300);
            desk.Activate(options.id);
        }
        return options;
    }
    // The frame of a launch with the workspace `body`, with the statement window shown.
    bool LaunchWith(const std::string& body) {
        const std::string path = options.workDir + "/print.kws";
        if (!WriteTextFile(path, std::string(kWorkspaceHeader) + body)) return false;
        frame = LaunchFrame(&app, {path});
        if (!frame.id) return false;
        const Image shot = desk.WaitForStill(frame.area, 300);
        titles = MenuBarTitles(shot, MenuBarBand(shot));
        return ToggleStatementWindow(&desk, frame, titles);
    }
    // Confirms the options dialog with `key` and the print dialog behind it with Return.
    bool FinishPrint(const WindowInfo& opts, const WindowInfo& print, const std::string& key) {
        if (!desk.Key(key) || !Gone(opts.id)) return false;
        desk.Activate(print.id);
        desk.WaitForStill(print.area, 200);
        return desk.Key("Return");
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

// A scale typed into the map's options sets the printed size: at 1 inch to
// 50 m a square of 100 m prints 2 inches wide, whatever size the window was
// given after the map opened, in the workspace the program started with or
// by a statement later.
TEST_F(PrintOptsOnDesk, AScaleTypedIntoTheMapsOptionsSetsThePrintedSize) {
    if (DeskNotReady()) return;
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils are missing";
    const std::string work = options.workDir;
    const std::string open = "Map From Sq\nSet Map Distance Units \"m\"\n";
    struct Case {
        const char* label;
        const char* size;  // what the window is given once the map is open
    };
    const Case cases[] = {
        {"started", "Set Window FrontWindow() Width 3 Units \"in\""},
        {"narrow", "Set Window FrontWindow() Width 2.5 Units \"in\""},
        {"both", "Set Window FrontWindow() Width 4 Units \"in\" Height 3.5 Units \"in\""},
    };
    ASSERT_TRUE(LaunchWith(BlueSquareTable(work + "/sq.tab") + open + cases[0].size + "\nPrintWin File \"" +
                           work + "/first.pdf\"\n"))
        << app.Err();
    ASSERT_TRUE(FileAppears(work + "/first.pdf")) << app.Err();
    ASSERT_TRUE(RunTyped("PrintWin File \"" + work + "/again.pdf\""));
    ASSERT_TRUE(FileAppears(work + "/again.pdf")) << app.Err();
    const Rect first = PrintOptsBlueBox(work + "/first.pdf", work + "/first");
    const Rect again = PrintOptsBlueBox(work + "/again.pdf", work + "/again");
    // A print straight after the window's new size is the one made once it has settled.
    ASSERT_GT(again.w, 20) << again.Describe();
    EXPECT_NEAR(first.w, again.w, 2) << first.Describe() << " against " << again.Describe();
    EXPECT_NEAR(first.h, again.h, 2) << first.Describe() << " against " << again.Describe();
    for (const Case& c : cases) {
        if (&c != &cases[0]) {
            ASSERT_TRUE(RunTyped("Map From Sq"));
            ASSERT_TRUE(RunTyped("Set Map Distance Units \"m\""));
            ASSERT_TRUE(RunTyped(c.size));
        }
        const std::string pdf = work + "/" + c.label + ".pdf";
        WindowInfo print;
        WindowInfo opts = OpenOptions(pdf, &print);
        ASSERT_NE(opts.id, 0u) << c.label << "\n" << app.Err();
        ASSERT_TRUE(desk.Key("alt+s"));
        ASSERT_TRUE(desk.Key("ctrl+a"));
        ASSERT_TRUE(desk.Type("50"));
        desk.WaitForStill(opts.area, 200);
        ASSERT_TRUE(FinishPrint(opts, print, "Return")) << c.label;
        ASSERT_TRUE(FileAppears(pdf)) << c.label << "\n" << app.Err();
        const Rect square = PrintOptsBlueBox(pdf, work + "/" + c.label);
        // 2 inches at 50 dots an inch, give or take the pen.
        EXPECT_NEAR(square.w, 100, 3) << c.label << " " << square.Describe();
        EXPECT_NEAR(square.h, 100, 3) << c.label << " " << square.Describe();
    }
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The number of pages of a PDF (0 when it cannot be read).
int PrintOptsPages(const std::string& pdf) {
    const std::string info = pdf + ".info";
    if (std::system(("pdfinfo '" + pdf + "' > '" + info + "' 2>/dev/null").c_str()) != 0) return 0;
    const std::string text = ReadTextFile(info);
    const std::size_t at = text.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 6);
}

// Page `page` of a PDF in grey at `dpi` dots an inch.
std::vector<unsigned char> PrintOptsPageGrey(const std::string& pdf, int page, int dpi = 30) {
    const std::string base = pdf + ".p" + std::to_string(page);
    const std::string n = std::to_string(page);
    if (std::system(("pdftoppm -r " + std::to_string(dpi) + " -f " + n + " -l " + n + " -singlefile '" + pdf +
                     "' '" + base + "' >/dev/null 2>&1")
                        .c_str()) != 0)
        return {};
    Ppm image;
    if (!ReadPpm(base + ".ppm", &image)) return {};
    return image.rgb;
}

// The box of what is printed on the first page of a PDF, at `dpi` dots an inch.
Rect PrintOptsInkBox(const std::string& pdf, int dpi = 30) {
    const std::vector<unsigned char> rgb = PrintOptsPageGrey(pdf, 1, dpi);
    Ppm page;
    if (!ReadPpm(pdf + ".p1.ppm", &page) || rgb.empty()) return Rect{};
    int left = page.width, top = page.height, right = -1, bottom = -1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const std::uint32_t p = page.at(x, y);
            if ((p >> 16 & 0xFF) < 200 || (p >> 8 & 0xFF) < 200 || (p & 0xFF) < 200) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

// A browser prints the range of pages its options give, and all of them when
// they are cancelled; a graph fills the page its options ask it to.
TEST_F(PrintOptsOnDesk, TheBrowsersPagesAndTheGraphsSizeComeFromTheirOptions) {
    if (DeskNotReady()) return;
    if (std::system("command -v pdftoppm >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils are missing";
    const std::string work = options.workDir;
    std::string body = "Create Table Towns (Name Char (12), Pop Integer) File \"" + work + "/towns.tab\"\n";
    for (int i = 1; i <= 150; ++i)
        body += "Insert Into Towns (Name, Pop) Values (\"town" + std::to_string(i) + "\", " +
                std::to_string(i * 10) + ")\n";
    body += "Commit Table Towns\nBrowse * From Towns\n";
    ASSERT_TRUE(LaunchWith(body)) << app.Err();

    ASSERT_TRUE(RunTyped("PrintWin File \"" + work + "/all.pdf\""));
    ASSERT_TRUE(FileAppears(work + "/all.pdf")) << app.Err();
    const int pages = PrintOptsPages(work + "/all.pdf");
    ASSERT_GE(pages, 2);

    // Page 2 alone: one page, the second of all of them.
    WindowInfo print;
    WindowInfo opts = OpenOptions(work + "/second.pdf", &print, "Browser Print Options");
    ASSERT_NE(opts.id, 0u) << app.Err();
    ASSERT_TRUE(desk.Key("alt+f"));
    ASSERT_TRUE(desk.Type("2"));
    ASSERT_TRUE(desk.Key("alt+t"));
    ASSERT_TRUE(desk.Type("2"));
    desk.WaitForStill(opts.area, 200);
    ASSERT_TRUE(FinishPrint(opts, print, "Return"));
    ASSERT_TRUE(FileAppears(work + "/second.pdf")) << app.Err();
    EXPECT_EQ(1, PrintOptsPages(work + "/second.pdf"));
    const std::vector<unsigned char> second = PrintOptsPageGrey(work + "/second.pdf", 1);
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(second == PrintOptsPageGrey(work + "/all.pdf", 2)) << "not the second page";
    EXPECT_FALSE(second == PrintOptsPageGrey(work + "/all.pdf", 1)) << "the first page";

    // The same range cancelled: every page.
    opts = OpenOptions(work + "/cancelled.pdf", &print, "Browser Print Options");
    ASSERT_NE(opts.id, 0u) << app.Err();
    ASSERT_TRUE(desk.Key("alt+f"));
    ASSERT_TRUE(desk.Type("2"));
    desk.WaitForStill(opts.area, 200);
    ASSERT_TRUE(FinishPrint(opts, print, "Escape"));
    ASSERT_TRUE(FileAppears(work + "/cancelled.pdf")) << app.Err();
    EXPECT_EQ(pages, PrintOptsPages(work + "/cancelled.pdf"));

    // A graph of 3 by 2 inches prints at its size; filling the page, it is much larger.
    ASSERT_TRUE(RunTyped("Graph Name, Pop From Towns Width 3 Height 2"));
    ASSERT_TRUE(RunTyped("PrintWin File \"" + work + "/graph.pdf\""));
    ASSERT_TRUE(FileAppears(work + "/graph.pdf")) << app.Err();
    const Rect graph = PrintOptsInkBox(work + "/graph.pdf");
    ASSERT_GT(graph.w, 20) << graph.Describe();
    opts = OpenOptions(work + "/filled.pdf", &print, "Graph Print Options");
    ASSERT_NE(opts.id, 0u) << app.Err();
    ASSERT_TRUE(desk.Key("alt+i"));
    desk.WaitForStill(opts.area, 200);
    ASSERT_TRUE(FinishPrint(opts, print, "Return"));
    ASSERT_TRUE(FileAppears(work + "/filled.pdf")) << app.Err();
    const Rect filled = PrintOptsInkBox(work + "/filled.pdf");
    EXPECT_GT(filled.w, graph.w * 2) << filled.Describe() << " against " << graph.Describe();
    EXPECT_GT(filled.h, graph.h * 2) << filled.Describe() << " against " << graph.Describe();

    // Half an inch typed as the width is taken as the least there is, one inch; the height stays.
    opts = OpenOptions(work + "/narrow.pdf", &print, "Graph Print Options");
    ASSERT_NE(opts.id, 0u) << app.Err();
    ASSERT_TRUE(desk.Key("alt+w"));
    ASSERT_TRUE(desk.Key("ctrl+a"));
    ASSERT_TRUE(desk.Type("0.5"));
    desk.WaitForStill(opts.area, 200);
    ASSERT_TRUE(FinishPrint(opts, print, "Return"));
    ASSERT_TRUE(FileAppears(work + "/narrow.pdf")) << app.Err();
    const Rect narrow = PrintOptsInkBox(work + "/narrow.pdf");
    // A third of the 3-inch graph, give or take the labels drawn beside its frame.
    EXPECT_LT(narrow.w * 2, graph.w) << narrow.Describe() << " against " << graph.Describe();
    EXPECT_GT(narrow.w, 15) << narrow.Describe();
    EXPECT_NEAR(narrow.h, graph.h, 3) << narrow.Describe() << " against " << graph.Describe();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The print dialog's Printing Options button opens the window's own printing
// options; a border chosen there frames the printed map, in that print and
// in the window's prints after it. Browsers have no such button.
TEST_F(PrintOptsOnDesk, TheWindowsPrintingOptionsFrameThePrintedMap) {
    if (DeskNotReady()) return;
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils are missing";
    const std::string work = options.workDir;
    ASSERT_TRUE(LaunchWith(BlueSquareTable(work + "/sq.tab") + "Map From Sq\n"
                                                               "Set Map Zoom 400 Units \"m\"\n"))
        << app.Err();
    ASSERT_TRUE(RunTyped("PrintWin File \"" + work + "/plain.pdf\""));
    ASSERT_TRUE(FileAppears(work + "/plain.pdf")) << app.Err();
    // Fine enough to see the frame, a line of one printer dot.
    constexpr int kFrameDpi = 150;
    const Rect plain = PrintOptsInkBox(work + "/plain.pdf", kFrameDpi);
    ASSERT_GT(plain.w, 10) << plain.Describe();
    // Border on, in the window's printing options of an interactive print.
    auto printWithOptions = [&](const std::string& pdf, const std::string& key) {
        if (!RunTyped("PrintWin Interactive File \"" + pdf + "\"")) return false;
        WindowInfo print = WaitForExactTitle("Print");
        if (!print.id) return false;
        desk.WaitForStill(print.area, 300);
        desk.Activate(print.id);
        if (!desk.Key("alt+g")) return false;
        WindowInfo opts = WaitForExactTitle("Printing Options");
        if (!opts.id) return false;
        desk.WaitForStill(opts.area, 300);
        desk.Activate(opts.id);
        // The Border check box, the first below the method's radio buttons.
        const Image dialog = desk.WaitForStill(opts.area, 300);
        const std::pair<int, int> border = PrintOptsFirstCheckBox(dialog);
        if (border.first < 0) {
            KeepShot(dialog, "failed-printopts-no-check-box");
            ADD_FAILURE() << "no check box";
            return false;
        }
        const Rect box{border.first - 3, border.second - 3, 7, 7};
        const Image unchecked = desk.Shot(box);
        desk.Click(border.first, border.second);
        desk.WaitForStill(opts.area, 200);
        if (CountDiffering(unchecked, desk.Shot(box), {}, 40) < 3) {
            ADD_FAILURE() << "the check box did not change";
            return false;
        }
        if (!FinishPrint(opts, print, key)) return false;
        return FileAppears(pdf);
    };
    ASSERT_TRUE(printWithOptions(work + "/cancelled.pdf", "Escape")) << app.Err();
    const Rect cancelled = PrintOptsInkBox(work + "/cancelled.pdf", kFrameDpi);
    EXPECT_NEAR(cancelled.w, plain.w, 1) << cancelled.Describe() << " against " << plain.Describe();
    EXPECT_NEAR(cancelled.h, plain.h, 1) << cancelled.Describe() << " against " << plain.Describe();
    ASSERT_TRUE(printWithOptions(work + "/framed.pdf", "Return")) << app.Err();
    // The frame goes round the whole picture, well outside the square.
    const Rect framed = PrintOptsInkBox(work + "/framed.pdf", kFrameDpi);
    EXPECT_GT(framed.w, plain.w * 2) << framed.Describe() << " against " << plain.Describe();
    EXPECT_GT(framed.h, plain.h * 2) << framed.Describe() << " against " << plain.Describe();
    EXPECT_LT(framed.x, plain.x) << framed.Describe() << " against " << plain.Describe();
    // The window keeps its options: the next print is framed without the dialog.
    ASSERT_TRUE(RunTyped("PrintWin File \"" + work + "/kept.pdf\""));
    ASSERT_TRUE(FileAppears(work + "/kept.pdf")) << app.Err();
    const Rect kept = PrintOptsInkBox(work + "/kept.pdf", kFrameDpi);
    EXPECT_NEAR(kept.w, framed.w, 1) << kept.Describe() << " against " << framed.Describe();
    EXPECT_NEAR(kept.h, framed.h, 1) << kept.Describe() << " against " << framed.Describe();
    // A browser's print dialog has no such button.
    ASSERT_TRUE(RunTyped("Browse * From Sq"));
    ASSERT_TRUE(RunTyped("PrintWin Interactive File \"" + work + "/rows.pdf\""));
    const WindowInfo print = WaitForExactTitle("Print");
    ASSERT_NE(print.id, 0u) << app.Err();
    desk.WaitForStill(print.area, 300);
    desk.Activate(print.id);
    ASSERT_TRUE(desk.Key("alt+g"));
    EXPECT_FALSE(
        desk.WaitForWindow([](const WindowInfo& w) { return w.title == "Printing Options"; }, ScaledMs(2000))
            .id);
    desk.Activate(print.id);
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(Gone(print.id));
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A 3D window prints at its size, and fitted to the page when its options say so.
TEST_F(PrintOptsOnDesk, TheThreeDWindowsPrintOptionsFitItToThePage) {
    if (DeskNotReady()) return;
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils are missing";
    const std::string work = options.workDir;
    ASSERT_TRUE(LaunchWith(
        "Create Table Zones (Name Char (10), H Float) File \"" + work +
        "/zones.tab\"\n"
        "Create Map For Zones CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
        "Dim z As Object\n"
        "Create Region Into Variable z 1 4 (100, 300) (450, 300) (450, 700) (100, 700) Pen (1, 2, 0) "
        "Brush (2, 16711680, 16711680)\n"
        "Insert Into Zones (Name, H, Obj) Values (\"red\", 300, z)\n"
        "Commit Table Zones\n"
        "Map From Zones\n"
        "Create PrismMap From Window FrontWindow() Zones With H\n"
        "Set Window FrontWindow() Width 3 Units \"in\" Height 2 Units \"in\"\n"))
        << app.Err();
    // The scene is rendered once the window shows its red prism.
    auto reds = [](const Image& im) {
        long n = 0;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                const Rgb p = im.At(x, y);
                n += p.r > 120 && p.g < 60 && p.b < 60 ? 1 : 0;
            }
        return n;
    };
    desk.WaitForPicture(
        frame.area, [&](const Image& im) { return reds(im) > 800; }, ScaledMs(30000));
    ASSERT_TRUE(RunTyped("PrintWin File \"" + work + "/scene.pdf\""));
    ASSERT_TRUE(FileAppears(work + "/scene.pdf")) << app.Err();
    const Rect scene = PrintOptsInkBox(work + "/scene.pdf");
    ASSERT_GT(scene.w, 20) << scene.Describe();
    WindowInfo print;
    WindowInfo opts = OpenOptions(work + "/fitted.pdf", &print, "3D Window Print Options");
    ASSERT_NE(opts.id, 0u) << app.Err();
    ASSERT_TRUE(desk.Key("alt+f"));
    desk.WaitForStill(opts.area, 200);
    ASSERT_TRUE(FinishPrint(opts, print, "Return"));
    ASSERT_TRUE(FileAppears(work + "/fitted.pdf")) << app.Err();
    const Rect fitted = PrintOptsInkBox(work + "/fitted.pdf");
    // A 3 by 2 inch scene fitted to a letter page's width grows more than twice.
    EXPECT_GT(fitted.w, scene.w * 2) << fitted.Describe() << " against " << scene.Describe();
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
