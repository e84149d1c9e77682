// The raster image window in the shown program: File > Open of a PNG that
// places nothing itself asks whether to register it, the window shows the
// picture, three clicks on it with their typed map coordinates become the
// control points (OK with two is refused with a warning), and on OK the registration is written beside the
// picture and the picture opens in a map where the points put it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/desktop/mappixels.h"
#include "tests/raster/rasterdesk.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kQuadRed{220, 30, 30}, kQuadGreen{30, 180, 60}, kQuadBlue{40, 60, 210}, kQuadYellow{240, 220, 20};
constexpr int kQuadW = 100, kQuadH = 60;

// Four quarters: red and green above, blue and yellow below.
bool WriteQuads(const std::string& path) {
    Image im;
    im.width = kQuadW;
    im.height = kQuadH;
    im.rgb.assign(static_cast<std::size_t>(kQuadW * kQuadH * 3), 0);
    for (int y = 0; y < kQuadH; ++y)
        for (int x = 0; x < kQuadW; ++x) {
            const bool right = x >= kQuadW / 2, below = y >= kQuadH / 2;
            im.Set(x, y, below ? (right ? kQuadYellow : kQuadBlue) : (right ? kQuadGreen : kQuadRed));
        }
    return im.SavePng(path);
}

// The box of the pixels of `colour` in `im`.
Rect ColourBox(const Image& im, Rgb colour) {
    int x1 = im.width, y1 = im.height, x2 = -1, y2 = -1;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            if (im.At(x, y).Near(colour, 2)) {
                x1 = std::min(x1, x), y1 = std::min(y1, y);
                x2 = std::max(x2, x), y2 = std::max(y2, y);
            }
    return x2 < 0 ? Rect{} : Rect{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

// The control points of a definition: its lines "(x,y) (column,row) Label ...".
struct DefPoint {
    double x, y;
    int column, row;
};
std::vector<DefPoint> DefinitionPoints(const std::string& text) {
    std::vector<DefPoint> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        DefPoint p{};
        if (line.find(" Label ") != std::string::npos &&
            std::sscanf(line.c_str(), " (%lf,%lf) (%d,%d)", &p.x, &p.y, &p.column, &p.row) == 4)
            out.push_back(p);
        start = end + 1;
    }
    return out;
}

std::string FolderListing(const std::string& dir) {
    std::string out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out += e.path().filename().string() + "\n";
    return out;
}

class RasterWindowOnDesk : public DeskCase {};

TEST_F(RasterWindowOnDesk, ThreeClickedPointsRegisterAnImageThatThenShowsInAMap) {
    if (DeskNotReady()) return;
    const std::string png = options.workDir + "/quads.png";
    ASSERT_TRUE(WriteQuads(png));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {});
    ASSERT_NE(frame.id, 0u);
    const long pid = app.Pid();
    desk.WaitForStill(frame.area, 300);
    // File > Open (Ctrl+O) with the picture typed into the dialog.
    // A key the frame took before it had settled is pressed again, as a person would.
    WindowInfo dialog;
    for (int attempt = 0; attempt < 3 && !dialog.id; ++attempt) {
        desk.Activate(frame.id);
        ASSERT_TRUE(desk.Key("o", kModCtrl));
        dialog = desk.WaitForWindow(
            [&](const WindowInfo& w) {
                return w.viewable && w.pid == pid && w.id != frame.id && w.title != "Message";
            },
            ScaledMs(5000));
    }
    ASSERT_NE(dialog.id, 0u) << "no file dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 300);
    ASSERT_TRUE(desk.Type(png));
    ASSERT_TRUE(desk.Key("Return"));
    // The question: its first button shows the picture plain, the second registers it.
    WindowInfo question = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.viewable && w.pid == pid && w.id != frame.id && w.id != dialog.id && w.title == "Orvane";
        },
        ScaledMs(10000));
    ASSERT_NE(question.id, 0u) << "no question\n" << app.Err();
    Image asked = desk.WaitForStill(question.area, 300);
    KeepShot(asked, "rasterwin-question");
    // The right-most button, found by its border on a row through the buttons.
    const Rgb face = DominantColour(asked);
    int buttonY = -1, buttonRight = -1;
    for (int y = asked.height - 1; y > asked.height / 2 && buttonRight < 0; --y)
        for (int x = asked.width - 1; x > asked.width / 2; --x)
            if (!asked.At(x, y).Near(face, 40)) {
                // A border column that runs up and down: a button's right edge.
                int run = 0;
                while (y - run > 0 && !asked.At(x, y - run).Near(face, 40)) ++run;
                if (run >= 12 && run < 60) {
                    buttonRight = x;
                    buttonY = y - run / 2;
                }
                break;
            }
    ASSERT_GT(buttonRight, 0) << "no buttons in the question";
    desk.Click(question.area.x + buttonRight - 30, question.area.y + buttonY);
    WindowInfo window = desk.WaitForTitle("Image Registration: quads.png", pid, ScaledMs(10000));
    if (!window.id) KeepShot(desk.Shot(), "rasterwin-none");
    ASSERT_NE(window.id, 0u) << "no raster image window\n" << app.Err();
    bool shown = false;
    Image picture = desk.WaitForPicture(
        window.area, [&](const Image& im) { return CountColour(im, kQuadYellow, {}, 2) >= 1400; },
        ScaledMs(10000), &shown);
    KeepShot(picture, "rasterwin-picture");
    ASSERT_TRUE(shown) << "the picture is not shown in the window\n" << app.Err();
    // At 1:1 the red quarter's corner is the picture's.
    const Rect red = ColourBox(picture, kQuadRed);
    ASSERT_EQ(red.w, kQuadW / 2) << red.Describe();
    ASSERT_EQ(red.h, kQuadH / 2) << red.Describe();
    const int originX = window.area.x + red.x, originY = window.area.y + red.y;
    // Over the picture the pointer is the program's cross-hair (black hairs
    // edged in white, its hot spot where they meet); over the controls it is not.
    auto crossHair = [&] {
        int hx = -1, hy = -1;
        const Image c = desk.CursorShot(&hx, &hy);
        return c.width == 32 && c.height == 32 && hx == 15 && hy == 15 &&
               c.At(3, 14).Near(Rgb{255, 255, 255}, 8) && c.At(3, 15).Near(Rgb{0, 0, 0}, 8) &&
               c.At(3, 16).Near(Rgb{255, 255, 255}, 8) && c.At(15, 3).Near(Rgb{0, 0, 0}, 8);
    };
    ASSERT_FALSE(desk.CursorShot().Empty()) << "the display cannot show the pointer's picture";
    desk.MouseMove(originX + 20, originY + 20);
    EXPECT_TRUE(WaitUntil(crossHair, ScaledMs(5000))) << "no cross-hair over the picture\n" << app.Err();
    KeepShot(desk.CursorShot(), "rasterwin-cursor");
    desk.MouseMove(window.area.x + window.area.w - 20, window.area.y + window.area.h / 2);
    EXPECT_TRUE(WaitUntil([&] { return !crossHair(); }, ScaledMs(5000)))
        << "the cross-hair stays off the picture";
    desk.MouseMove(originX + 25, originY + 25);
    EXPECT_TRUE(WaitUntil(crossHair, ScaledMs(5000))) << "no cross-hair over the picture again";
    // Three points, 0.01 degree a pixel: (10, 10) at 10 E 50 N, (90, 10) and (10, 50).
    struct Placed {
        int column, row;
        const char* x;
        const char* y;
    };
    const Placed placed[] = {{10, 10, "10", "50"}, {90, 10, "10.8", "50"}, {10, 50, "10", "49.6"}};
    for (const Placed& p : placed) {
        if (&p == &placed[2]) {
            // OK with two points: a warning, and the window stays for the third.
            desk.Activate(window.id);
            desk.Key("Return");
            WindowInfo warning = desk.WaitForWindow(
                [&](const WindowInfo& w) {
                    return w.viewable && w.pid == pid && w.title == "Orvane" && w.id != frame.id;
                },
                ScaledMs(10000));
            ASSERT_NE(warning.id, 0u) << "no warning on OK with two points\n" << app.Err();
            desk.WaitForStill(warning.area, 200);
            desk.Activate(warning.id);
            desk.Key("Return");
            ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == warning.id; },
                                             ScaledMs(5000)));
            ASSERT_NE(desk.FindWindow("Image Registration: quads.png", pid).id, 0u) << "the window went";
        }
        desk.Click(originX + p.column, originY + p.row);
        WindowInfo point = desk.WaitForTitle("New Control Point", pid, ScaledMs(10000));
        ASSERT_NE(point.id, 0u) << "no point dialog after a click at " << p.column << "," << p.row << "\n"
                                << app.Err();
        desk.WaitForStill(point.area, 200);
        desk.Type(p.x);
        desk.Key("Tab");
        desk.Type(p.y);
        desk.Key("Return");
        ASSERT_TRUE(
            desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == point.id; }, ScaledMs(5000)));
    }
    // Each point is drawn as a cross over the picture.
    Image marked = desk.WaitForPicture(
        window.area,
        [&](const Image& im) {
            return CountColour(im, Rgb{255, 0, 0}, {}, 10) >= 30;
        },
        ScaledMs(5000), &shown);
    KeepShot(marked, "rasterwin-points");
    EXPECT_TRUE(shown) << "no crosses on the picture";
    // Enter with no point selected is OK: the window goes, the definition is written.
    desk.Activate(window.id);
    WaitUntil([&] { return desk.FocusWindow() == window.id; }, ScaledMs(3000));
    desk.Key("Return");
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == window.id; }, ScaledMs(10000)))
        << app.Err();
    const std::string tab = options.workDir + "/quads.tab";
    ASSERT_TRUE(WaitUntil([&] { return DefinitionPoints(ReadTextFile(tab)).size() == 3; }, ScaledMs(10000)))
        << ReadTextFile(tab) << FolderListing(options.workDir) << app.Err();
    const std::vector<DefPoint> points = DefinitionPoints(ReadTextFile(tab));
    const double want[3][2] = {{10, 50}, {10.8, 50}, {10, 49.6}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(points[i].x, want[i][0], 1e-9) << ReadTextFile(tab);
        EXPECT_NEAR(points[i].y, want[i][1], 1e-9) << ReadTextFile(tab);
        EXPECT_NEAR(points[i].column, placed[i].column, 1) << ReadTextFile(tab);
        EXPECT_NEAR(points[i].row, placed[i].row, 1) << ReadTextFile(tab);
    }
    // The picture now shows in a map of the frame.
    Image mapped = desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            // Larger than the picture at 1:1 in the window that has gone.
            return CountColour(im, kQuadGreen, {}, 2) > 5000 && CountColour(im, kQuadBlue, {}, 2) > 5000;
        },
        ScaledMs(20000), &shown);
    KeepShot(mapped, "rasterwin-mapped");
    EXPECT_TRUE(shown) << "the registered picture is not shown in a map\n" << app.Err();
    app.Close();
    // Headless, the map of the written table centres on the picture's middle
    // (10.4 E 49.8 N less a half pixel's shift of the clicks at most).
    RunOptions again;
    again.workDir = options.workDir;
    PrepareRunFolders(&again);
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Open Table \"quads.tab\" As Quads\nMap From Quads\n"
                          "Set CoordSys Earth Projection 1, 104\n"
                          "Print MapperInfo(FrontWindow(), 3)\nPrint MapperInfo(FrontWindow(), 4)\n",
                      again, "centre.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    double cx = 0, cy = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "%lf\n%lf", &cx, &cy), 2) << r.Describe();
    EXPECT_NEAR(cx, 10.4, 0.015) << r.out;
    EXPECT_NEAR(cy, 49.8, 0.015) << r.out;
}

// A picture larger than the view: two black columns (at picture x 100 and
// 300) and a black row (at y 250) on a pale ground, so the view's origin can
// be read back from where they are drawn.
const Rgb kGradGround{200, 220, 250}, kGradInk{0, 0, 0}, kRwGrey{192, 192, 192};
constexpr int kGradW = 600, kGradH = 400, kGradMarkX = 300, kGradMarkY = 250, kGradMargin = 25;

bool WriteGrad(const std::string& path) {
    Image im;
    im.width = kGradW;
    im.height = kGradH;
    im.rgb.assign(static_cast<std::size_t>(kGradW * kGradH * 3), 0);
    for (int y = 0; y < kGradH; ++y)
        for (int x = 0; x < kGradW; ++x) {
            const bool ink = x == 100 || x == 101 || x == kGradMarkX || x == kGradMarkX + 1 ||
                             y == kGradMarkY || y == kGradMarkY + 1;
            im.Set(x, y, ink ? kGradInk : kGradGround);
        }
    return im.SavePng(path);
}

// Where the window shows the picture: the box of its ground and the grey
// around it, the columns holding the picture's black columns, the row
// holding its black row.
struct RasterView {
    Rect area;
    std::vector<int> inkColumns;
    int inkRow = -1;
};
RasterView ReadRasterView(const Image& im) {
    RasterView v;
    const Rect ground = ColourBox(im, kGradGround);
    if (ground.Empty()) return v;
    // The grey the window fills the rest of the view with lies right of the
    // picture and below it, up to the bars.
    const int row = ground.y + ground.h / 3 + 7, column = ground.x + ground.w / 3 + 7;
    int right = ground.Right(), bottom = ground.Bottom();
    while (right < im.width && im.At(right, row).Near(kRwGrey, 2)) ++right;
    while (bottom < im.height && im.At(column, bottom).Near(kRwGrey, 2)) ++bottom;
    int left = ground.x, top = ground.y;
    while (left > 0 && im.At(left - 1, row).Near(kRwGrey, 2)) --left;
    while (top > 0 && im.At(column, top - 1).Near(kRwGrey, 2)) --top;
    v.area = Rect{left, top, right - left, bottom - top};
    // A column (or row) of the picture's ink runs the picture's ground through.
    for (int x = ground.x; x < ground.Right(); ++x) {
        int n = 0;
        for (int y = ground.y; y < ground.Bottom(); ++y) n += im.At(x, y).Near(kGradInk, 30) ? 1 : 0;
        if (n > ground.h * 3 / 4 && (v.inkColumns.empty() || v.inkColumns.back() < x - 1))
            v.inkColumns.push_back(x);
    }
    for (int y = ground.y; y < ground.Bottom() && v.inkRow < 0; ++y) {
        int n = 0;
        for (int x = ground.x; x < ground.Right(); ++x) n += im.At(x, y).Near(kGradInk, 30) ? 1 : 0;
        if (n > ground.w * 3 / 4) v.inkRow = y;
    }
    return v;
}

// The .tab of the picture, placed in UTM zone 32 a metre a pixel.
std::string GradDefinition() {
    return "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n  File \"grad.png\"\n"
           "  Type \"RASTER\"\n"
           "  (500000,5530000) (0,0) Label \"Pt 1\",\n"
           "  (500600,5530000) (600,0) Label \"Pt 2\",\n"
           "  (500000,5529600) (0,400) Label \"Pt 3\"\n"
           "  CoordSys Earth Projection 8, 104, \"m\", 9, 0, 0.9996, 500000, 0\n"
           "  Units \"m\"\n";
}

// The control points window of a registered picture: zoomed to 1:1, its
// bars move the view by a tenth of it a line and stop where the picture and
// its margin end; the display unit turned to degrees makes typed degrees
// land in the picture's metres.
TEST_F(RasterWindowOnDesk, TheViewScrollsByItsBarsAndTypedDegreesLandInMetres) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(WriteGrad(options.workDir + "/grad.png"));
    ASSERT_TRUE(WriteTextFile(options.workDir + "/grad.tab", GradDefinition()));
    ASSERT_TRUE(WriteTextFile(
        options.workDir + "/points.kws",
        std::string(kWorkspaceHeader) + "Open Table \"grad.tab\" As Grad\nRun Menu Command 413\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"points.kws"});
    ASSERT_NE(frame.id, 0u);
    const long pid = app.Pid();
    WindowInfo window = desk.WaitForTitle("Image Registration: grad.png", pid, ScaledMs(15000));
    ASSERT_NE(window.id, 0u) << "no raster image window\n" << app.Err();
    bool shown = false;
    Image im = desk.WaitForPicture(
        window.area, [&](const Image& now) { return ReadRasterView(now).inkColumns.size() == 2; },
        ScaledMs(10000), &shown);
    ASSERT_TRUE(shown) << "the picture is not shown\n" << app.Err();
    // Zoom in until the picture's columns stand 200 window pixels apart: 1:1.
    RasterView v = ReadRasterView(im);
    for (int press = 0; press < 5 && !(v.inkColumns.size() == 2 && v.inkColumns[1] - v.inkColumns[0] == 200);
         ++press) {
        desk.Activate(window.id);
        ASSERT_TRUE(desk.Key("alt+i"));
        const int before = v.inkColumns.size() == 2 ? v.inkColumns[1] - v.inkColumns[0] : 0;
        im = desk.WaitForPicture(
            window.area,
            [&](const Image& now) {
                const RasterView n = ReadRasterView(now);
                return n.inkColumns.size() != 2 || n.inkColumns[1] - n.inkColumns[0] != before;
            },
            ScaledMs(5000));
        im = desk.WaitForStill(window.area, 200);
        v = ReadRasterView(im);
    }
    KeepShot(im, "rasterwin-one-to-one");
    ASSERT_FALSE(v.inkColumns.empty()) << "the picture went";
    ASSERT_EQ(v.inkColumns.size() == 2 ? v.inkColumns[1] - v.inkColumns[0] : 200, 200) << "not at 1:1";
    ASSERT_GE(v.inkRow, 0) << "no black row";
    const Rect area = v.area;
    ASSERT_LT(area.w, kGradW) << "the view shows the whole picture's width: nothing to scroll";
    // The origin of the view in picture pixels, read from the marks.
    auto originX = [&](const RasterView& n) {
        return n.inkColumns.empty() ? -1 : kGradMarkX - (n.inkColumns.back() - area.x);
    };
    auto originY = [&](const RasterView& n) { return n.inkRow < 0 ? -1 : kGradMarkY - (n.inkRow - area.y); };
    const int startX = originX(v), startY = originY(v);
    const int maxX = kGradW + kGradMargin - area.w, maxY = std::max(0, kGradH + kGradMargin - area.h);
    ASSERT_GE(startX, 0);
    ASSERT_LE(startX, maxX);
    // The bars lie along the picture's bottom and right edges.
    const int hBarY = window.area.y + area.Bottom() + 7, vBarX = window.area.x + area.Right() + 7;
    auto clickAndRead = [&](int x, int y, const std::function<bool(const RasterView&)>& settled) {
        desk.Click(x, y);
        Image now = desk.WaitForPicture(
            window.area, [&](const Image& p) { return settled(ReadRasterView(p)); }, ScaledMs(5000));
        return ReadRasterView(desk.WaitForStill(window.area, 200));
    };
    // Left arrow from the start: a tenth of the view, or to the picture's edge.
    const int line = std::max(1, area.w / 10);
    v = clickAndRead(window.area.x + area.x + 6, hBarY,
                     [&](const RasterView& n) { return originX(n) != startX; });
    EXPECT_EQ(originX(v), std::max(0, startX - line)) << "a line step left from " << startX << " by " << line;
    // The right arrow, pressed until the view stops: it stops with the margin shown right of the picture.
    int at = originX(v);
    for (int press = 0; press < 30 && at < maxX; ++press) {
        v = clickAndRead(window.area.x + area.Right() - 6, hBarY,
                         [&](const RasterView& n) { return originX(n) != at; });
        ASSERT_GT(originX(v), at) << "the right arrow did not move the view at " << at;
        EXPECT_LE(originX(v) - at, line);
        at = originX(v);
    }
    EXPECT_EQ(at, maxX) << "the view stops where the picture and its margin end";
    desk.Click(window.area.x + area.Right() - 6, hBarY);
    im = desk.WaitForStill(window.area, 300);
    KeepShot(im, "rasterwin-scrolled-right");
    v = ReadRasterView(im);
    EXPECT_EQ(originX(v), maxX) << "a press past the end moved the view";
    // The grey margin right of the picture is the margin's width.
    const Rect ground = ColourBox(im, kGradGround);
    EXPECT_NEAR(area.Right() - ground.Right(), kGradMargin, 1)
        << ground.Describe() << " in " << area.Describe();
    // A press in the trough left of the thumb: a page, the view less a tenth.
    v = clickAndRead(window.area.x + area.x + 24, hBarY,
                     [&](const RasterView& n) { return originX(n) != maxX; });
    EXPECT_EQ(originX(v), std::max(0, maxX - (area.w - area.w / 10)));
    // Down: as far as the picture and its margin pass the view, or not at all.
    const int vLine = std::max(1, area.h / 10);
    desk.Click(vBarX, window.area.y + area.Bottom() - 6);
    if (maxY > 0)
        desk.WaitForPicture(
            window.area, [&](const Image& p) { return originY(ReadRasterView(p)) != startY; },
            ScaledMs(5000));
    v = ReadRasterView(desk.WaitForStill(window.area, 300));
    EXPECT_EQ(originY(v), std::min(maxY, startY + vLine)) << "a line step down, at most " << maxY;

    // Units: the list offers the system's metres and degrees; degrees chosen.
    desk.Activate(window.id);
    ASSERT_TRUE(desk.Key("alt+u"));
    WindowInfo units = desk.WaitForTitle("Display Units", pid, ScaledMs(10000));
    ASSERT_NE(units.id, 0u) << "no display unit dialog\n" << app.Err();
    // Down moves the list's highlight to degrees; pressed again if the
    // dialog had not the keyboard yet.
    bool moved = false;
    for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
        desk.Activate(units.id);
        WaitUntil([&] { return desk.FocusWindow() == units.id; }, ScaledMs(2000));
        const Image listed = desk.WaitForStill(units.area, 200);
        desk.Key("Down");
        desk.WaitForPicture(
            units.area, [&](const Image& now) { return CountDiffering(now, listed, {}, 10) > 20; },
            ScaledMs(2000), &moved);
    }
    KeepShot(desk.Shot(units.area), "rasterwin-units");
    ASSERT_TRUE(moved) << "Down did not move the unit list's highlight";
    desk.Key("Return");
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == units.id; }, ScaledMs(5000)));
    // A fourth point typed in degrees: 9.1 E 49.9 N.
    desk.Click(window.area.x + area.x + 40, window.area.y + area.y + 40);
    WindowInfo point = desk.WaitForTitle("New Control Point", pid, ScaledMs(10000));
    ASSERT_NE(point.id, 0u) << "no point dialog\n" << app.Err();
    desk.WaitForStill(point.area, 200);
    desk.Type("9.1");
    desk.Key("Tab");
    desk.Type("49.9");
    KeepShot(desk.WaitForStill(point.area, 200), "rasterwin-degrees-point");
    desk.Key("Return");
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == point.id; }, ScaledMs(5000)));
    desk.Activate(window.id);
    WaitUntil([&] { return desk.FocusWindow() == window.id; }, ScaledMs(3000));
    desk.Key("Return");
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == window.id; }, ScaledMs(10000)))
        << app.Err();
    const std::string tab = options.workDir + "/grad.tab";
    ASSERT_TRUE(WaitUntil([&] { return DefinitionPoints(ReadTextFile(tab)).size() == 4; }, ScaledMs(10000)))
        << ReadTextFile(tab) << app.Err();
    const std::vector<DefPoint> points = DefinitionPoints(ReadTextFile(tab));
    // 9.1 E 49.9 N in zone 32 (central meridian 9 E): about 7.2 km east of it.
    EXPECT_NEAR(points[3].x, 507181.6, 1) << ReadTextFile(tab) << app.Err();
    EXPECT_NEAR(points[3].y, 5527517.3, 1) << ReadTextFile(tab);
    EXPECT_NE(ReadTextFile(tab).find("Units \"m\""), std::string::npos) << ReadTextFile(tab);
    app.Close();
}

// With snapping on, a control point's map position picked near a node of
// a map is the node's own, not the pixel's.
TEST_F(RasterWindowOnDesk, APickedMapPositionSnapsToANode) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(WriteQuads(options.workDir + "/quads.png"));
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/quads.tab",
                      "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n"
                      "  File \"quads.png\"\n  Type \"RASTER\"\n"
                      "  (0,100) (0,0) Label \"Pt 1\",\n  (100,100) (100,0) Label \"Pt 2\",\n"
                      "  (0,40) (0,60) Label \"Pt 3\"\n"
                      "  CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)\n  Units \"m\"\n"));
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/snap.kws",
                      std::string(kWorkspaceHeader) + RegionStatements(options.workDir) +
                          "Map From Patch\n"
                          // Right of where the raster image window opens.
                          "Set Window FrontWindow() Position (9, 0.5) Units \"in\" Width 5 Units \"in\" "
                          "Height 5 Units \"in\" Snap Threshold 10\n"
                          "Open Table \"quads.tab\" As Quads\n"
                          "Run Menu Command 413\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"snap.kws"});
    ASSERT_NE(frame.id, 0u);
    const long pid = app.Pid();
    WindowInfo window = desk.WaitForTitle("Image Registration: quads.png", pid, ScaledMs(15000));
    ASSERT_NE(window.id, 0u) << "no raster image window\n" << app.Err();
    desk.WaitForPicture(
        window.area, [&](const Image& im) { return CountColour(im, kQuadYellow, {}, 2) >= 1400; },
        ScaledMs(10000));
    // The square's lower left corner, (10, 10), in the map of the frame.
    bool shown = false;
    Image map = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return BoxOf(im, kMagenta).w > 100; }, ScaledMs(15000), &shown);
    if (!shown) KeepShot(map, "rasterwin-snap-map");
    ASSERT_TRUE(shown) << "no square in the map\n" << app.Err();
    map = desk.WaitForStill(frame.area, 300);
    const Rect square = BoxOf(map, kMagenta);
    const int cornerX = frame.area.x + square.x, cornerY = frame.area.y + square.Bottom() - 1;
    // S turns snapping on in the map; the pointer rests a few pixels from the corner.
    desk.Activate(frame.id);
    WaitUntil([&] { return desk.FocusWindow() == frame.id; }, ScaledMs(3000));
    desk.WaitForStill(frame.area, 200);
    ASSERT_TRUE(desk.Key("s"));
    KeepShot(desk.WaitForStill(frame.area, 300), "rasterwin-snap-on");
    desk.MouseMove(cornerX + 3, cornerY - 2);
    desk.WaitForStill(frame.area, 300);
    desk.Click(cornerX + 3, cornerY - 2);
    WindowInfo point = desk.WaitForTitle("New Control Point", pid, ScaledMs(10000));
    if (!point.id) KeepShot(desk.Shot(), "rasterwin-snap-none");
    ASSERT_NE(point.id, 0u) << "no point dialog from a click in the map\n" << app.Err();
    desk.WaitForStill(point.area, 200);
    // Opened from the frame's map: it takes the keyboard once it is clicked to.
    desk.Activate(point.id);
    WaitUntil([&] { return desk.FocusWindow() == point.id; }, ScaledMs(3000));
    // The picture's column and row; the map position came from the click.
    desk.Type("50");
    desk.Key("Tab");
    desk.Type("30");
    KeepShot(desk.WaitForStill(point.area, 200), "rasterwin-snap-point");
    desk.Key("Return");
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == point.id; }, ScaledMs(5000)));
    desk.Activate(window.id);
    WaitUntil([&] { return desk.FocusWindow() == window.id; }, ScaledMs(3000));
    desk.Key("Return");
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == window.id; }, ScaledMs(10000)))
        << app.Err();
    const std::string tab = options.workDir + "/quads.tab";
    ASSERT_TRUE(WaitUntil([&] { return DefinitionPoints(ReadTextFile(tab)).size() == 4; }, ScaledMs(10000)))
        << ReadTextFile(tab) << app.Err();
    const std::vector<DefPoint> points = DefinitionPoints(ReadTextFile(tab));
    EXPECT_NEAR(points[3].x, 10, 1e-6) << ReadTextFile(tab);
    EXPECT_NEAR(points[3].y, 10, 1e-6) << ReadTextFile(tab);
    EXPECT_EQ(points[3].column, 50) << ReadTextFile(tab);
    EXPECT_EQ(points[3].row, 30) << ReadTextFile(tab);
    app.Close();
}

// The image styles window of a placed picture: its preview shows the
// picture, Pick Colour and a press on the red quarter make red transparent
// on the map at once, the swatch shows the colour, and OK keeps it in the
// table's definition.
TEST_F(RasterWindowOnDesk, ATransparentColourPickedFromTheStylesPreviewLeavesTheMap) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(WriteQuads(options.workDir + "/quads.png"));
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/quads.tab",
                      "!table\n!version 300\n!charset WindowsLatin1\n\nDefinition Table\n"
                      "  File \"quads.png\"\n  Type \"RASTER\"\n"
                      "  (0,100) (0,0) Label \"Pt 1\",\n  (100,100) (100,0) Label \"Pt 2\",\n"
                      "  (0,40) (0,60) Label \"Pt 3\"\n"
                      "  CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)\n  Units \"m\"\n"));
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/styles.kws",
                      std::string(kWorkspaceHeader) +
                          "Open Table \"quads.tab\" As Quads\nMap From Quads\n"
                          "Set Window FrontWindow() Position (9, 0.5) Units \"in\" Width 3.5 Units \"in\" "
                          "Height 3 Units \"in\"\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"styles.kws"});
    ASSERT_NE(frame.id, 0u);
    const long pid = app.Pid();
    bool shown = false;
    Image before = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountColour(im, kQuadRed, {}, 2) > 2000; }, ScaledMs(20000),
        &shown);
    ASSERT_TRUE(shown) << "the picture is not in the map\n" << app.Err();
    before = desk.WaitForStill(frame.area, 300);
    // The picture on the map: from its red quarter's corner to its yellow one's.
    const Rect redOnMap = ColourBox(before, kQuadRed), yellowOnMap = ColourBox(before, kQuadYellow);
    const Rect onMap{redOnMap.x, redOnMap.y, yellowOnMap.Right() - redOnMap.x,
                     yellowOnMap.Bottom() - redOnMap.y};
    ASSERT_FALSE(onMap.Empty()) << redOnMap.Describe() << " " << yellowOnMap.Describe();
    const long greenBefore = CountColour(before, kQuadGreen, onMap, 2);
    // Table by its title, Raster > Adjust Image Styles by the menus' keys.
    const WindowInfo dialog = RasterDeskOpenImageStyles(desk, frame, pid);
    ASSERT_NE(dialog.id, 0u) << "no image styles\n" << app.Err();
    desk.WaitForStill(dialog.area, 300);
    // The preview shows the four quarters.
    Image opened = desk.WaitForPicture(
        dialog.area,
        [&](const Image& im) {
            return CountColour(im, kQuadRed, {}, 2) > 200 && CountColour(im, kQuadYellow, {}, 2) > 200;
        },
        ScaledMs(10000), &shown);
    KeepShot(opened, "imgstyles-preview");
    ASSERT_TRUE(shown) << "no picture in the preview\n" << app.Err();
    const Rect red = ColourBox(opened, kQuadRed);
    desk.Activate(dialog.id);
    WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, ScaledMs(3000));
    ASSERT_TRUE(desk.Key("alt+p"));
    desk.WaitForStill(dialog.area, 200);
    desk.Click(dialog.area.x + red.CenterX(), dialog.area.y + red.CenterY());
    desk.WaitForStill(dialog.area, 300);
    if (!app.Running()) {
        RunResult ended = app.Close();
        FAIL() << "the program ended at the pick\n" << ended.Describe();
    }
    // Red leaves the map while the other quarters stay.
    bool gone = false;
    Image after = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountColour(im, kQuadRed, onMap, 2) < 100; },
        ScaledMs(10000), &gone);
    KeepShot(after, "imgstyles-transparent");
    EXPECT_TRUE(gone) << "red is still on the map\n" << app.Err();
    EXPECT_GT(CountColour(after, kQuadGreen, onMap, 2), greenBefore / 2) << "the other colours went too\n"
                                                                         << app.Err();
    // The swatch shows the colour; the preview has it no more.
    const Image picked = desk.WaitForStill(dialog.area, 300);
    KeepShot(picked, "imgstyles-picked");
    EXPECT_GT(CountColour(picked, kQuadRed, {}, 2), 10) << "no swatch of the colour";
    EXPECT_LT(CountColour(picked, kQuadRed, red, 2), red.w * red.h / 4) << "the preview still shows red";
    desk.Activate(dialog.id);
    WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, ScaledMs(3000));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; })) << app.Err();
    const std::string tab = options.workDir + "/quads.tab";
    // 220, 30, 30 as 0x00RRGGBB.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string t = ReadTextFile(tab);
            return t.find("RasterStyle 4 1") != std::string::npos &&
                   t.find("RasterStyle 7 14425630") != std::string::npos;
        },
        ScaledMs(10000)))
        << ReadTextFile(tab);
    app.Close();
}

// Without a display nobody can place points: an interactive registration of
// a picture that places nothing itself shows it on a plane, a pixel a unit.
TEST(RasterWindowHeadless, AnInteractiveRegistrationWithoutADisplayShowsThePicturePlain) {
    RunOptions options;
    PrepareRunFolders(&options);
    ASSERT_TRUE(WriteQuads(options.workDir + "/quads.png"));
    RunResult r =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Register Table \"quads.png\" Type \"RASTER\" Interactive Into \"quads.tab\"\n"
                          "Open Table \"quads.tab\" As Quads\nPrint TableInfo(Quads, 1)\n",
                      options);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    EXPECT_NE(r.out.find("Quads"), std::string::npos) << r.Describe();
    const std::string tab = ReadTextFile(options.workDir + "/quads.tab");
    const std::vector<DefPoint> points = DefinitionPoints(tab);
    ASSERT_EQ(points.size(), 3u) << tab;
    EXPECT_EQ(points[0].x, 0) << tab;
    EXPECT_EQ(points[0].y, 1) << tab;
    EXPECT_EQ(points[1].column, 1) << tab;
    EXPECT_NE(tab.find("CoordSys NonEarth"), std::string::npos) << tab;
}

}  // namespace
