// The frame as a person meets it on a desktop: a modal question painted
// while the program waits idle, the status bar along the bottom of the frame
// at every size with the front map's panes and a menu item's help, cascaded
// windows of a usable size, the message window back after it was closed,
// help shown without a browser, and a start without complaints about missing
// texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/deskmenus.h"
#include "tests/support/xdesk.h"

namespace {

// The status bar's face colour and the document area's background.
constexpr Rgb kFace{0xF0, 0xF0, 0xF0};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

bool RowIs(const Image& image, int y, Rgb colour, double minShare, int x = 0, int w = -1) {
    double share = 0;
    Rgb dominant = DominantColour(image, Rect{x, y, w < 0 ? image.width - x : w, 1}, &share);
    return dominant.Near(colour, 3) && share >= minShare;
}

// The status bar: the band at the bottom of the client area whose rows are
// the face colour (its panes are filled with it too) or the one-colour lines
// of the panes' edges, under the bar's light top line. Empty when the bottom
// of the client area is not the bar.
Rect StatusBand(const Image& client) {
    // A pane edge: one colour along the panes, the face beside them.
    auto line = [&](int y) {
        double share = 0;
        Rect row{0, y, client.width, 1};
        DominantColour(client, row, &share);
        return share + static_cast<double>(CountColour(client, kFace, row)) / client.width >= 0.9;
    };
    int y = client.height - 1, face = 0;
    while (y >= 0 && client.height - y < 60) {
        if (RowIs(client, y, kFace, 0.5)) {
            ++face;
        } else if (!(line(y) && y > 0 && RowIs(client, y - 1, kFace, 0.5))) {
            break;
        }
        --y;
    }
    if (face < 10) return Rect{};
    if (y >= 0 && RowIs(client, y, kWhite, 0.9)) --y;  // the top line
    return Rect{0, y + 1, client.width, client.height - y - 1};
}

long DarkPixels(const Image& image, const Rect& area) {
    long n = 0;
    Rect r = area.Empty() ? image.Bounds() : area.Intersect(image.Bounds());
    for (int y = r.y; y < r.Bottom(); ++y)
        for (int x = r.x; x < r.Right(); ++x) {
            Rgb c = image.At(x, y);
            if (c.r < 100 && c.g < 100 && c.b < 100) ++n;
        }
    return n;
}

// Starts the frame (ChromeOnDesk::Start); the test ends when it could not.
#define START(...)                                    \
    do {                                              \
        Start(__VA_ARGS__);                           \
        if (HasFatalFailure() || IsSkipped()) return; \
    } while (0)

class ChromeOnDesk : public ::testing::Test {
  protected:
    void SetUp() override { ORV_REQUIRE_DESK_TOOLS(); }

    // Starts the frame with a statement file that opens the example towns
    // and then runs `statements`; waits for the frame to settle.
    void Start(const std::string& statements, EnvList env = {}) {
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        PrepareRunFolders(&options);
        ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), options.workDir));
        ASSERT_TRUE(WriteTextFile(
            options.workDir + "/start.kws",
            std::string(kWorkspaceHeader) + "Open Table \"towns.tab\" As Towns\n" + statements));
        options.env = env;
        ASSERT_TRUE(desk.Launch(&app, {"start.kws"}, options, &why)) << why;
        WaitUntil([&] { return !app.Running() || !app.Windows().empty(); }, 15000);
        if (!app.Running() && app.Windows().empty()) {
            RunResult ran = app.Finish();
            // A program that runs a statement file without windows even under
            // a display (the statements then fail or not) has nothing to show
            // here; one that crashed fails.
            if (ran.signal == 0 && !ran.timedOut)
                GTEST_SKIP() << "orvanepro FILE.kws ran without its frame\n" << ran.Describe();
            FAIL() << "the program ended at start\n" << ran.Describe();
        }
        frame = app.WaitForTitle("Orvane");
        ASSERT_NE(frame.id, 0u) << "no frame window\n" << app.Err();
        Settle();
    }
    void Settle() {
        frame = desk.Info(frame.id);
        // A busy machine can pause the program between its first paints for
        // longer than the quiet time: the status bar comes last at start.
        desk.WaitForPicture(
            frame.area, [](const Image& now) { return !StatusBand(now).Empty(); }, 10000);
        client = desk.WaitForStill(frame.area, 250);
        KeepShot(desk.Shot(), std::string("chrome-") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                  std::to_string(++shots));
    }
    // A point of the client area in root coordinates.
    int X(int x) const { return frame.area.x + x; }
    int Y(int y) const { return frame.area.y + y; }
    // Drops the menu under the title of index `title` (negative: from the end)
    // and gives its text lines in root coordinates.
    std::vector<Rect> DropMenu(int title) { return DropFrameMenu(desk, frame, client, title); }
    // Below the menu bar and the docked pads, above the status bar: the
    // area starts where its ground shows at the frame's right edge.
    Rect DocumentArea() {
        Rect menu = MenuBandAndLine(client), status = StatusBand(client);
        int bottom = status.Empty() ? client.height : status.y;
        int top = menu.Bottom();
        Rgb ground = client.At(8, bottom - 3);
        while (top < bottom - 1 && !client.At(8, top).Near(ground, 6)) ++top;
        return Rect{0, top, client.width, bottom - top};
    }

    XDesk desk;
    DeskProgram app;
    RunOptions options;
    WindowInfo frame;
    Image client;
    int shots = 0;
};

TEST_F(ChromeOnDesk, AModalQuestionIsPaintedWhileTheProgramWaitsIdle) {
    START(
        "Create Table Edits (Name Char(10)) File \"edits.tab\"\nInsert Into Edits (Name) Values (\"new\")\n");
    // Closing the frame asks what becomes of the unsaved table.
    desk.CloseWindow(frame.id);
    long pid = app.Pid();
    unsigned long frameId = frame.id;
    WindowInfo question = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.pid == pid && w.id != frameId && w.area.h > 40; });
    ASSERT_NE(question.id, 0u) << "no question on closing with an unsaved table\n" << app.Err();
    Image box = desk.WaitForStill(question.area, 250);
    KeepShot(box, "chrome-question");
    // Painted: a light face with the question's text above its buttons, no black box.
    double share = 0;
    Rgb face = DominantColour(box, {}, &share);
    EXPECT_GT(face.r, 180);
    EXPECT_GT(face.g, 180);
    EXPECT_GT(face.b, 180);
    EXPECT_GT(share, 0.5);
    long black = CountColour(box, Rgb{0, 0, 0}, {}, 16);
    EXPECT_LT(black, box.width * box.height / 20) << "a black box where the question should be";
    Rect text{0, 0, box.width, box.height / 2};
    EXPECT_GT(DarkPixels(box, text), 30) << "no text in the question's upper half";
    EXPECT_GE(RowsWithContent(box, text, 40).size(), 5u);

    // Waiting for the answer costs nothing: the loop sleeps in the toolkit's wait.
    long before = app.CpuTimeMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    long used = app.CpuTimeMs() - before;
    EXPECT_GE(before, 0);
    EXPECT_LT(used, 100) << "the waiting question used " << used << " ms of processor time in 2 s";

    // Esc cancels: the question goes and the program stays.
    desk.Activate(question.id);
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == question.id; }, 5000));
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(ChromeOnDesk, TheStatusBarLiesAlongTheBottomAtEverySize) {
    START("Map From Towns\n");
    Rect band = StatusBand(client);
    ASSERT_FALSE(band.Empty()) << "no status bar at the bottom of the frame";
    EXPECT_EQ(band.Bottom(), client.height);
    EXPECT_GE(band.h, 16);
    EXPECT_LE(band.h, 32);
    // Over a map its first pane shows the zoom.
    Rect pane0{6, band.y + 3, 120, band.h - 5};
    EXPECT_GT(DarkPixels(client, pane0), 20) << "the map's zoom pane is empty";
    const int oldWidth = client.width, oldHeight = client.height;

    desk.Maximize(frame.id);
    ASSERT_TRUE(WaitUntil(
        [&] {
            WindowInfo now = desk.Info(frame.id);
            return now.area.w > oldWidth + 100 && now.area.h > oldHeight + 100;
        },
        5000))
        << "the frame was not maximised: " << desk.Info(frame.id).area.Describe();
    Settle();
    Rect wide = StatusBand(client);
    ASSERT_FALSE(wide.Empty()) << "no status bar at the bottom of the maximised frame";
    EXPECT_EQ(wide.Bottom(), client.height);
    EXPECT_EQ(wide.w, client.width);
    EXPECT_EQ(wide.h, band.h);
    // Its right end is the bar's face too, not what lay beside the old bar.
    EXPECT_TRUE(RowIs(client, wide.y + wide.h / 2, kFace, 0.5, oldWidth, client.width - oldWidth));
    // Where it stood before, the document area shows now.
    EXPECT_FALSE(RowIs(client, band.y + band.h / 2, kFace, 0.5)) << "the status bar stayed where it was";
    EXPECT_GT(DarkPixels(client, Rect{6, wide.y + 3, 120, wide.h - 5}), 20);
    EXPECT_EQ(app.Err().find("Unable to access string resource"), std::string::npos) << app.Err();
}

TEST_F(ChromeOnDesk, OverAMapTheStatusBarFollowsThePointer) {
    START("Map From Towns\nSet Map Display Position\n");
    Rect area = DocumentArea();
    // The map: the white client of its window.
    int mx = -1, my = -1;
    for (int y = area.y + 40; y < area.Bottom() && mx < 0; y += 7)
        for (int x = area.x + 20; x < area.Right() - 80; x += 7)
            if (CountColour(client, kWhite, Rect{x, y, 60, 40}) == 60 * 40) {
                mx = x;
                my = y;
                break;
            }
    ASSERT_GE(mx, 0) << "no map window in " << area.Describe();
    Rect band = StatusBand(client);
    ASSERT_FALSE(band.Empty());
    Rect pane0{X(6), Y(band.y + 3), 170, band.h - 5};

    desk.MouseMove(X(mx + 5), Y(my + 5));
    Image first = desk.WaitForStill(pane0, 200);
    EXPECT_GT(DarkPixels(first, {}), 20) << "the position pane is empty";
    desk.MouseMove(X(mx + 55), Y(my + 35));
    bool changed = false;
    Image second = desk.WaitForPicture(
        pane0, [&](const Image& now) { return CountDiffering(first, now, {}, 30) > 10; }, 5000, &changed);
    KeepShot(second, "chrome-position");
    EXPECT_TRUE(changed) << "the status bar does not follow the pointer over the map";
    EXPECT_GT(DarkPixels(second, {}), 20);
}

TEST_F(ChromeOnDesk, AMenuItemUnderThePointerHasItsHelpInTheStatusBar) {
    START("");
    Rect band = StatusBand(client);
    ASSERT_FALSE(band.Empty());
    // Without a document window the bar's left part is empty.
    Rect left{X(4), Y(band.y + 3), 240, band.h - 5};
    ASSERT_LT(DarkPixels(desk.Shot(left), {}), 5);
    std::vector<Rect> items = DropMenu(0);
    ASSERT_FALSE(items.empty()) << "the File menu did not drop";
    desk.MouseMove(items[0].CenterX(), items[0].CenterY());
    bool shown = false;
    desk.WaitForPicture(
        left, [](const Image& now) { return DarkPixels(now, {}) > 20; }, 5000, &shown);
    KeepShot(desk.Shot(), "chrome-menuhelp");
    EXPECT_TRUE(shown) << "no help text in the status bar for the highlighted item";
    // The menu closes: the bar shows its panes again.
    ASSERT_TRUE(desk.Key("Escape"));
    desk.Key("Escape");
    bool cleared = false;
    desk.WaitForPicture(
        left, [](const Image& now) { return DarkPixels(now, {}) < 5; }, 5000, &cleared);
    EXPECT_TRUE(cleared) << "the help text stayed after the menu closed";
}

// Show/Hide items tell their state by their words: no check mark stands in
// the gutter beside them, before or after they are chosen.
TEST_F(ChromeOnDesk, ShowAndHideItemsCarryNoCheckMark) {
    START("");
    // The text of every line starts in one column; a check mark starts further left.
    auto gutterInk = [&](const std::vector<Rect>& lines, std::size_t at, int* textX) {
        Image shot = desk.Shot();
        int least = 1 << 30;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i == at) continue;
            const Rect& l = lines[i];
            std::vector<Rect> runs = InkRuns(shot, Rect{l.x + 2, l.y - 1, l.w - 4, l.h + 2});
            if (!runs.empty()) least = std::min(least, runs[0].x);
        }
        std::vector<Rect> runs =
            InkRuns(shot, Rect{lines[at].x + 2, lines[at].y - 1, lines[at].w - 4, lines[at].h + 2});
        *textX = least;
        return runs.empty() ? -1 : runs[0].x;
    };
    // Options: Line, Region, Symbol and Text Style, Toolbars, the three window
    // items, then the status bar's.
    const int options = -3;
    std::vector<Rect> items = DropMenu(options);
    ASSERT_GE(items.size(), 10u) << "the Options menu did not drop";
    int column = 0;
    const int first = gutterInk(items, 8, &column);
    KeepShot(desk.Shot(), "chrome-hide-status-bar");
    EXPECT_LE(std::abs(first - column), 3) << "something stands left of the Hide Status Bar text";
    // Choosing it hides the bar; the item then reads Show, still without a mark.
    desk.Click(items[8].CenterX(), items[8].CenterY());
    bool hidden = false;
    desk.WaitForPicture(
        frame.area, [](const Image& now) { return StatusBand(now).Empty(); }, 5000, &hidden);
    ASSERT_TRUE(hidden) << "the status bar stayed";
    client = desk.WaitForStill(frame.area, 250);
    items = DropMenu(options);
    ASSERT_GE(items.size(), 10u) << "the Options menu did not drop again";
    const int second = gutterInk(items, 8, &column);
    KeepShot(desk.Shot(), "chrome-show-status-bar");
    EXPECT_LE(std::abs(second - column), 3) << "something stands left of the Show Status Bar text";
    desk.Key("Escape");
}

TEST_F(ChromeOnDesk, CascadeLeavesEveryWindowAUsableSize) {
    START("Map From Towns\nMap From Towns\nMap From Towns\nClose Window Message\n");
    Rect area = DocumentArea();
    ASSERT_GT(area.h, 200);
    // Window > Cascade Windows: the window menu stands before Help; Cascade
    // is its eighth item (five New items, Redraw, Tile, Cascade).
    std::vector<Rect> items = DropMenu(-2);
    ASSERT_GE(items.size(), 8u) << "the window menu did not drop";
    desk.Click(items[7].CenterX(), items[7].CenterY());
    ASSERT_TRUE(
        desk.WaitForNoWindow([](const WindowInfo& w) { return w.overrideRedirect && w.area.w > 40; }));
    // The windows stand diagonally from the area's corner, each half its width
    // and height: what they cover reaches half the area and two steps more.
    auto covered = [&](const Image& im, int* w, int* h) {
        Rgb ground = im.At(area.Right() - 3, area.Bottom() - 3);
        int right = area.x, bottom = area.y;
        for (int y = area.y; y < area.Bottom(); ++y)
            for (int x = area.x; x < area.Right(); ++x)
                if (!im.At(x, y).Near(ground, 6)) {
                    right = std::max(right, x + 1);
                    bottom = std::max(bottom, y + 1);
                }
        *w = right - area.x;
        *h = bottom - area.y;
    };
    // A busy machine moves the windows in steps: wait for them to reach their places, then look.
    desk.WaitForPicture(
        frame.area,
        [&](const Image& now) {
            int w = 0, h = 0;
            covered(now, &w, &h);
            return w >= area.w / 2 && h >= area.h / 2;
        },
        5000);
    Settle();
    int coveredW = 0, coveredH = 0;
    covered(client, &coveredW, &coveredH);
    EXPECT_GE(coveredW, area.w / 2) << "covered " << coveredW << " of " << area.w;
    EXPECT_LE(coveredW, area.w / 2 + 160);
    EXPECT_GE(coveredH, area.h / 2) << "covered " << coveredH << " of " << area.h << ": title-bar strips?";
    EXPECT_LE(coveredH, area.h / 2 + 160);
    // The front window shows its map whole, not a strip: a white block most of a quarter of the area.
    long white = CountColour(client, kWhite, Rect{area.x, area.y, coveredW, coveredH});
    EXPECT_GT(white, static_cast<long>(area.w / 2) * (area.h / 2) / 2);
}

// The docked pads lie in a band of their own between the menu bar and the
// document area: a map cascaded, tiled or maximised never covers them, and a
// pad button still chooses its tool.
TEST_F(ChromeOnDesk, DocumentWindowsNeverCoverTheDockedPads) {
    START("Map From Towns\nClose Window Message\n");
    Rect menu = MenuBandAndLine(client);
    Rect area = DocumentArea();
    ASSERT_GT(area.y, menu.Bottom() + 12) << "no pad band above the document area";
    const Rect band{0, menu.Bottom(), client.width, area.y - menu.Bottom()};
    const Image pads = client.Crop(band);
    ASSERT_GT(DarkPixels(pads, {}), 400) << "the pads show too few pictures";
    // Every arrangement of the map leaves the band as it was.
    auto bandKept = [&](const char* after) {
        // A busy machine moves the windows in steps: wait for the band to come back, then look.
        desk.WaitForPicture(
            frame.area,
            [&](const Image& now) {
                return CountDiffering(now.Crop(band), pads, {}, 8) < band.w * band.h / 100;
            },
            5000);
        Settle();
        long changed = CountDiffering(client.Crop(band), pads, {}, 8);
        EXPECT_LT(changed, band.w * band.h / 100) << "the pads were covered after " << after;
    };
    std::vector<Rect> items = DropMenu(-2);
    ASSERT_GE(items.size(), 8u) << "the window menu did not drop";
    desk.Click(items[6].CenterX(), items[6].CenterY());  // Tile Windows
    ASSERT_TRUE(
        desk.WaitForNoWindow([](const WindowInfo& w) { return w.overrideRedirect && w.area.w > 40; }));
    bandKept("Tile");
    items = DropMenu(-2);
    ASSERT_GE(items.size(), 8u);
    desk.Click(items[7].CenterX(), items[7].CenterY());  // Cascade Windows
    ASSERT_TRUE(
        desk.WaitForNoWindow([](const WindowInfo& w) { return w.overrideRedirect && w.area.w > 40; }));
    bandKept("Cascade");
    // Cascaded, the map's title bar stands at the area's top: a double click
    // on it maximises the map over the whole document area.
    Rgb ground = client.At(area.Right() - 3, area.Bottom() - 3);
    long groundBefore = CountColour(client, ground, area, 6);
    desk.DoubleClick(X(area.x + area.w / 4), Y(area.y + 8));
    desk.WaitForPicture(
        Rect{X(area.x), Y(area.y), area.w, area.h},
        [&](const Image& now) { return CountColour(now, ground, {}, 6) < groundBefore / 4; }, 5000);
    bandKept("Maximise");
    EXPECT_LT(CountColour(client, ground, area, 6), groundBefore / 4) << "the map was not maximised";
    // The main pad's fourteen buttons: the first run of columns holding dark
    // pixels (pictures and the buttons' shadows), apart from the next pad's.
    int first = -1, last = -1;
    for (int x = 0; x < pads.width; ++x)
        if (DarkPixels(pads, Rect{x, 0, 1, pads.height}) > 0) {
            if (first >= 0 && x - last > 8) break;
            if (first < 0) first = x;
            last = x;
        }
    ASSERT_GT(last - first, 14 * 16) << "the main pad shows too few buttons";
    // A click on Zoom In, the eighth, chooses it: it alone shows it is chosen.
    const double cell = (last + 1 - first) / 14.0;
    auto cellRect = [&](int i) {
        return Rect{first + static_cast<int>(i * cell) + 2, 0, static_cast<int>(cell) - 4, pads.height};
    };
    desk.Click(X(first + static_cast<int>(7.5 * cell)), Y(band.y + band.h / 2));
    bool pressed = false;
    desk.WaitForPicture(
        Rect{X(band.x), Y(band.y), band.w, band.h},
        [&](const Image& now) { return CountDiffering(now, pads, cellRect(7), 8) > 10; }, 5000, &pressed);
    // A tool whose command is still to come says so in a box: it is closed.
    WaitUntil([&] { return app.Windows().size() > 1; }, 1000);
    for (const WindowInfo& w : app.Windows())
        if (w.id != frame.id && w.viewable && !w.overrideRedirect) {
            desk.Activate(w.id);
            desk.Key("Return");
            desk.WaitForNoWindow([&](const WindowInfo& o) { return o.id == w.id; }, 5000);
        }
    desk.MouseMove(X(area.x + area.w / 2), Y(area.y + area.h / 2));
    Settle();
    const Image chosen = client.Crop(band);
    KeepShot(chosen, "pads-band-chosen");
    EXPECT_TRUE(pressed) << "Zoom In does not show it is chosen";
    // A chosen button's face is a white dither: Zoom In's alone.
    const long dither = CountColour(chosen, kWhite, cellRect(7));
    EXPECT_GT(dither, CountColour(pads, kWhite, cellRect(7)) + 60) << "Zoom In does not show it is chosen";
    for (int i = 0; i < 14; ++i) {
        if (i == 7) continue;
        EXPECT_GT(dither, CountColour(chosen, kWhite, cellRect(i)) + 60) << "button " << i;
    }
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(ChromeOnDesk, TheMessageWindowComesBackByStatementAndByMenu) {
    // By statement: closed, then opened again, with no complaint.
    START("Print \"first\"\nClose Window Message\nOpen Window Message\n");
    Rect area = DocumentArea();
    EXPECT_GT(CountColour(client, kWhite, area), 20000) << "the message window did not open again";
    // Whole, above the status bar: the area's ground shows under it.
    Rgb ground = client.At(area.Right() - 3, area.Bottom() - 3);
    EXPECT_TRUE(client.At(area.x + 60, area.Bottom() - 3).Near(ground, 6))
        << "the message window runs under the status bar";
    EXPECT_EQ(app.Windows().size(), 1u) << "a box besides the frame\n" << app.Err();

    // By the Window menu: closed by a statement, shown by its item.
    ASSERT_TRUE(WriteTextFile(options.workDir + "/start.kws",
                              std::string(kWorkspaceHeader) + "Print \"second\"\nClose Window Message\n"));
    app.Close();
    std::string why;
    ASSERT_TRUE(desk.Launch(&app, {"start.kws"}, options, &why)) << why;
    frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << app.Err();
    Settle();
    area = DocumentArea();
    EXPECT_LT(CountColour(client, kWhite, area), 500) << "the message window did not close";
    std::vector<Rect> items = DropMenu(-2);
    ASSERT_GE(items.size(), 4u) << "the window menu has no Message Window item";
    desk.Click(items.back().CenterX(), items.back().CenterY());
    bool shown = false;
    desk.WaitForPicture(
        Rect{X(area.x), Y(area.y), area.w, area.h},
        [](const Image& now) { return CountColour(now, kWhite, {}) > 20000; }, 5000, &shown);
    Settle();
    EXPECT_TRUE(shown) << "Window > Message Window did not show it";
}

TEST_F(ChromeOnDesk, WhatsThisShowsTheContextHelpPointerUntilItIsChosenAgain) {
    START("");
    ASSERT_NE(desk.PointerPicture(), 0u) << "the server shows no pointer picture";
    const Rect area = DocumentArea();
    desk.Activate(frame.id);
    desk.MouseMove(X(area.CenterX()), Y(area.CenterY()));
    desk.Sync();
    // The pointer the frame shows there before the mode.
    unsigned long before = 0;
    WaitUntil(
        [&] {
            unsigned long now = desk.PointerPicture();
            bool steady = now == before;
            before = now;
            return steady;
        },
        3000);
    ASSERT_TRUE(desk.Key("shift+F1"));
    unsigned long during = before;
    EXPECT_TRUE(WaitUntil(
        [&] {
            during = desk.PointerPicture();
            return during != before;
        },
        5000))
        << "the pointer kept its picture in context-help mode\n"
        << app.Err();
    // Chosen again, the mode ends and the usual pointer comes back.
    ASSERT_TRUE(desk.Key("shift+F1"));
    EXPECT_TRUE(WaitUntil([&] { return desk.PointerPicture() == before; }, 5000))
        << "the context-help pointer stayed\n"
        << app.Err();
}

TEST_F(ChromeOnDesk, HelpWithoutABrowserOpensInTheProgramsOwnWindow) {
    // A desktop on which nothing shows web pages: its opener says so (exit 3).
    std::string tools = options.folder.empty() ? NewRunFolder("tools") : options.folder + "/tools";
    std::string log = tools + "/opened.txt";
    ASSERT_TRUE(WriteTextFile(tools + "/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + log + "'\nexit 3\n"));
    ASSERT_EQ(std::system(("chmod +x '" + tools + "/xdg-open'").c_str()), 0);
    const char* path = std::getenv("PATH");
    START("Open Window Help\n", {{"PATH", tools + ":" + (path ? path : "/usr/bin:/bin")}});
    WindowInfo help = app.WaitForTitle("Orvane Help", 10000);
    ASSERT_NE(help.id, 0u) << "no help window\n" << app.Err();
    EXPECT_NE(ReadTextFile(log).find("600.html"), std::string::npos) << "the desktop's opener was not asked";
    Image page = desk.WaitForStill(help.area, 250);
    KeepShot(page, "chrome-help");
    EXPECT_GE(RowsWithContent(page, {}, 40).size(), 20u) << "the help window shows no text";
    // The program said why the page is not in a browser.
    long pid = app.Pid();
    WindowInfo note = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.pid == pid && w.id != frame.id && w.id != help.id && w.area.h > 40;
        },
        5000);
    EXPECT_NE(note.id, 0u) << "no message about the missing browser";
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
