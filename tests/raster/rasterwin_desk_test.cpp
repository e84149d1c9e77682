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

#include "tests/support/deskcase.h"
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
