// The label tool on the example map, as a person uses it: a town's name is
// dragged down the map and drawn at its new place, and a double click on it
// opens its dialog; a workspace saved from the File menu keeps the label where
// it was put and runs again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kLabelSea{0xBE, 0xDC, 0xF5};

bool LabelDark(Rgb c) {
    return c.r < 70 && c.g < 70 && c.b < 70;
}

// The map's picture: the rows and columns in which the sea covers a long run.
Rect LabelSeaBox(const Image& image) {
    int top = -1, bottom = -1, left = image.width, right = -1;
    for (int y = 0; y < image.height; ++y) {
        int n = 0, first = -1, last = -1;
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y).Near(kLabelSea, 6)) {
                ++n;
                if (first < 0) first = x;
                last = x;
            }
        if (n < 200) continue;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return top < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

// The town dots: compact, nearly square blobs of dark pixels, found on a grid
// of 2 by 2 pixel cells.
std::vector<Rect> LabelTownDots(const Image& image, const Rect& area) {
    const int cw = area.w / 2, ch = area.h / 2;
    if (cw <= 0 || ch <= 0) return {};
    std::vector<char> dark(static_cast<std::size_t>(cw) * ch, 0), seen(dark.size(), 0);
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx)
            for (int k = 0; k < 4; ++k)
                if (LabelDark(image.At(area.x + 2 * cx + k % 2, area.y + 2 * cy + k / 2)))
                    dark[cy * cw + cx] = 1;
    std::vector<Rect> dots;
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            if (seen[y * cw + x] || !dark[y * cw + x]) continue;
            std::vector<std::pair<int, int>> todo{{x, y}};
            seen[y * cw + x] = 1;
            int x1 = x, y1 = y, x2 = x, y2 = y;
            long n = 0;
            while (!todo.empty()) {
                auto [px, py] = todo.back();
                todo.pop_back();
                ++n;
                x1 = std::min(x1, px), x2 = std::max(x2, px), y1 = std::min(y1, py), y2 = std::max(y2, py);
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int qx = px + dx, qy = py + dy;
                    if (qx < 0 || qy < 0 || qx >= cw || qy >= ch || seen[qy * cw + qx] || !dark[qy * cw + qx])
                        continue;
                    seen[qy * cw + qx] = 1;
                    todo.push_back({qx, qy});
                }
            }
            const int w = x2 - x1 + 1, h = y2 - y1 + 1;
            if (w >= 3 && h >= 3 && w <= 7 && h <= 7 && std::abs(w - h) <= 1 && n * 10 >= w * h * 6)
                dots.push_back(Rect{area.x + 2 * x1, area.y + 2 * y1, 2 * w, 2 * h});
        }
    return dots;
}

long DarkIn(const Image& image, const Rect& r) {
    long n = 0;
    for (int y = std::max(0, r.y); y < std::min(image.height, r.Bottom()); ++y)
        for (int x = std::max(0, r.x); x < std::min(image.width, r.Right()); ++x)
            n += LabelDark(image.At(x, y));
    return n;
}

TEST(LabelToolOnDesk, ADraggedLabelIsDrawnAtItsNewPlaceAndKeptByAWorkspace) {
    ORV_REQUIRE_DESK_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), o.workDir + "/data"));
    // The example map with the label tool current.
    ASSERT_TRUE(WriteTextFile(o.workDir + "/map.kws",
                              ReadTextFile(OrvExamplesPath("map.kws")) + "Run Menu Command 1708\n"));
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {"map.kws"}, o, &why)) << why;
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << "no frame\n" << app.Err();
    desk.Activate(frame.id);
    Image before = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return LabelTownDots(now, LabelSeaBox(now)).size() >= 3; },
        ScaledMs(20000));
    before = desk.WaitForStill(frame.area, 500);
    const Rect map = LabelSeaBox(before);
    std::vector<Rect> dots = LabelTownDots(before, map);
    ASSERT_GE(dots.size(), 3u) << "no towns on screen\n" << app.Err();
    KeepShot(before, "label-tool-before");
    // A town whose name stands clear on its right, with room below it.
    const Rect* town = nullptr;
    Rect name{};
    for (const Rect& d : dots) {
        const Rect right{d.Right() + 4, d.y - 6, 70, d.h + 12};
        const Rect below{right.x - 10, right.y + 40, right.w + 20, right.h + 30};
        bool clear = below.Bottom() < map.Bottom() && right.Right() < map.Right();
        for (const Rect& e : dots)
            if (&e != &d && (right.Intersect(e).w > 0 || below.Intersect(e).w > 0)) clear = false;
        if (!clear || DarkIn(before, right) < 40 || DarkIn(before, below) > 10) continue;
        town = &d;
        name = right;
        break;
    }
    ASSERT_NE(town, nullptr) << "no town with a clear name";
    const long ink = DarkIn(before, name);
    // The name's ink: its first dark column, from which the drag starts.
    int gx = -1, gy = -1;
    for (int x = name.x; x < name.Right() && gx < 0; ++x)
        for (int y = name.y; y < name.Bottom(); ++y)
            if (LabelDark(before.At(x, y))) {
                gx = x + 2, gy = y + 2;
                break;
            }
    ASSERT_GE(gx, 0);
    desk.Drag(frame.area.x + gx, frame.area.y + gy, frame.area.x + gx, frame.area.y + gy + 50, 1, 10);
    const Rect moved{name.x, name.y + 50, name.w, name.h};

    bool redrawn = false;
    Image after = desk.WaitForPicture(
        frame.area,
        [&](const Image& now) { return DarkIn(now, moved) > ink / 2 && DarkIn(now, name) < ink / 3; },
        ScaledMs(8000), &redrawn);
    after = desk.WaitForStill(frame.area, 400);
    KeepShot(after, "label-tool-moved");
    ASSERT_TRUE(redrawn) << "the name was not drawn at its new place: ink " << ink << " there "
                         << DarkIn(after, moved) << " left " << DarkIn(after, name) << "\n"
                         << app.Err();
    // The label tool's double click on the moved name opens the label's dialog; Escape leaves it.
    desk.DoubleClick(frame.area.x + gx, frame.area.y + gy + 50);
    WindowInfo style = desk.WaitForTitle("Label Style", app.Pid());
    ASSERT_NE(style.id, 0u) << "the label tool opened no label dialog\n" << app.Err();
    // The nine position pictures, in the dialog's 310 by 156 units: each
    // shows the anchor's black dot and the label's grey lines beside it.
    auto unitRect = [&](int x, int y, int w, int h) {
        return Rect{style.area.w * x / 310, style.area.h * y / 156, style.area.w * w / 310,
                    style.area.h * h / 156};
    };
    // A loaded machine shows the dialog a while before it has drawn them all.
    auto picturesDrawn = [&](const Image& shot) {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                const Rect cell = unitRect(150 + column * 40, 28 + row * 24, 36, 22);
                if (CountColour(shot, Rgb{0, 0, 0}, cell, 20) < 4 ||
                    CountColour(shot, Rgb{0x60, 0x60, 0x60}, cell, 12) < 8)
                    return false;
            }
        return true;
    };
    desk.WaitForPicture(style.area, picturesDrawn, ScaledMs(10000));
    const Image styleShot = desk.WaitForStill(style.area, 300);
    desk.Activate(style.id);
    WaitUntil([&] { return desk.FocusWindow() == style.id; }, ScaledMs(3000));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const Rect cell = unitRect(150 + column * 40, 28 + row * 24, 36, 22);
            EXPECT_GE(CountColour(styleShot, Rgb{0, 0, 0}, cell, 20), 4)
                << "no anchor in the picture at row " << row << " column " << column;
            EXPECT_GE(CountColour(styleShot, Rgb{0x60, 0x60, 0x60}, cell, 12), 8)
                << "no label lines in the picture at row " << row << " column " << column;
        }
    // A click on the picture above the anchor presses it.
    const Rect above = unitRect(190, 28, 36, 22);
    desk.Click(style.area.x + above.CenterX(), style.area.y + above.CenterY());
    bool pressed = false;
    const Image pressedShot = desk.WaitForPicture(
        style.area,
        [&](const Image& now) {
            long differ = 0;
            for (int y = above.y; y < above.Bottom(); ++y)
                for (int x = above.x; x < above.Right(); ++x) differ += !(now.At(x, y) == styleShot.At(x, y));
            return differ > 20;
        },
        ScaledMs(5000), &pressed);
    KeepShot(pressedShot, "label-edit-position-pressed");
    EXPECT_TRUE(pressed) << "the picture did not go down";
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == style.id; }));
    after = desk.WaitForStill(frame.area, 400);

    // File > Save Workspace, a path typed into the file dialog.
    std::vector<Rect> titles = MenuBarTitles(after, MenuBarBand(after));
    ASSERT_FALSE(titles.empty());
    desk.Click(frame.area.x + titles[0].CenterX(), frame.area.y + titles[0].CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no File menu";
    ASSERT_TRUE(desk.Key("w"));
    WindowInfo dialog = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.viewable && w.pid == app.Pid() && w.id != frame.id; },
        ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no file dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 300);
    const std::string saved = o.workDir + "/moved.kws";
    ASSERT_TRUE(desk.Type(saved));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(WaitUntil([&] { return ReadTextFile(saved).find("Label Object") != std::string::npos; },
                          ScaledMs(15000)))
        << ReadTextFile(saved) << app.Err();
    const std::string text = ReadTextFile(saved);
    const std::size_t at = text.find("Set Map Layer 1 Label Object ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.find(" Anchor (", at), std::string::npos) << text.substr(at, 200);
    // Run again without a display, the workspace finds the label as an edited one.
    const std::string row = text.substr(at + 29, text.find(' ', at + 29) - (at + 29));
    // A run without a display has no message window: its lines are left out.
    std::string body;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(from, end - from);
        const bool message =
            line.rfind("Set Window Message", 0) == 0 || line.rfind("Open Window Message", 0) == 0;
        if (message) {
            // Its position and width lines follow it.
            from = end + 1;
            while (from < text.size() && text[from] == ' ') from = text.find('\n', from) + 1;
            continue;
        }
        body += line + "\n";
        from = end + 1;
    }
    ASSERT_TRUE(WriteTextFile(o.workDir + "/check.kws",
                              body + "Print \"found \" & LabelFindByID(FrontWindow(), 1, " + row +
                                  ", \"Towns\", 1) & \" edited \" & LabelInfo(FrontWindow(), 1, 8)\n"));
    RunOptions headless = o;
    RunResult run = RunProgram({"check.kws"}, headless);
    EXPECT_NE(run.out.find("found T edited T"), std::string::npos) << run.Describe() << text;
    EXPECT_TRUE(app.Running()) << app.Err();
    app.Close();
}

// A double click on a town's name with the select tool opens the label's edit
// dialog; a new text confirmed there is drawn in the map and kept by a workspace.
TEST(LabelToolOnDesk, ADoubleClickedLabelTakesANewTextKeptByAWorkspace) {
    ORV_REQUIRE_DESK_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), o.workDir + "/data"));
    ASSERT_TRUE(WriteTextFile(o.workDir + "/map.kws",
                              ReadTextFile(OrvExamplesPath("map.kws")) + "Run Menu Command 1701\n"));
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {"map.kws"}, o, &why)) << why;
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << "no frame\n" << app.Err();
    desk.Activate(frame.id);
    Image before = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return LabelTownDots(now, LabelSeaBox(now)).size() >= 3; },
        ScaledMs(20000));
    before = desk.WaitForStill(frame.area, 500);
    const Rect map = LabelSeaBox(before);
    std::vector<Rect> dots = LabelTownDots(before, map);
    ASSERT_GE(dots.size(), 3u) << "no towns on screen\n" << app.Err();
    // A town whose name stands clear on its right.
    Rect name{};
    bool found = false;
    for (const Rect& d : dots) {
        const Rect right{d.Right() + 4, d.y - 6, 70, d.h + 12};
        bool clear = right.Right() < map.Right();
        for (const Rect& e : dots)
            if (&e != &d && right.Intersect(e).w > 0) clear = false;
        if (!clear || DarkIn(before, right) < 40) continue;
        name = right;
        found = true;
        break;
    }
    ASSERT_TRUE(found) << "no town with a clear name";
    int gx = -1, gy = -1;
    for (int x = name.x; x < name.Right() && gx < 0; ++x)
        for (int y = name.y; y < name.Bottom(); ++y)
            if (LabelDark(before.At(x, y))) {
                gx = x + 2, gy = y + 2;
                break;
            }
    ASSERT_GE(gx, 0);
    desk.DoubleClick(frame.area.x + gx, frame.area.y + gy);
    WindowInfo dialog = desk.WaitForTitle("Label Style", app.Pid());
    ASSERT_NE(dialog.id, 0u) << "no label dialog\n" << app.Err();
    KeepShot(desk.WaitForStill(dialog.area, 300), "label-edit-dialog");
    desk.Activate(dialog.id);
    WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, ScaledMs(3000));
    // The text box, in the dialog's 310 by 156 units; a much longer name.
    desk.Click(dialog.area.x + dialog.area.w * 182 / 310, dialog.area.y + dialog.area.h * 12 / 156);
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    ASSERT_TRUE(desk.Type("Wwwwwwwwwwwwwwwwwwww"));
    // The text takes several lines: Return breaks the line and leaves the
    // dialog open; the break taken back, Ctrl+Return is OK.
    ASSERT_TRUE(desk.Key("Return"));
    KeepShot(desk.WaitForStill(dialog.area, 200), "label-edit-typed");
    ASSERT_NE(desk.FindWindow("Label Style", app.Pid()).id, 0u) << "Return ended the dialog";
    ASSERT_TRUE(desk.Key("BackSpace"));
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    // The longer text reaches further right than the old name did.
    const Rect beyond{name.Right(), name.y, 60, name.h};
    const long inkBeyond = DarkIn(before, beyond);
    bool redrawn = false;
    Image after = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return DarkIn(now, beyond) > inkBeyond + 30; }, ScaledMs(8000),
        &redrawn);
    KeepShot(after, "label-edit-after");
    EXPECT_TRUE(redrawn) << "the new text is not drawn: ink beyond " << inkBeyond << " now "
                         << DarkIn(after, beyond) << "\n"
                         << app.Err();

    // File > Save Workspace keeps the edited text.
    std::vector<Rect> titles = MenuBarTitles(after, MenuBarBand(after));
    ASSERT_FALSE(titles.empty());
    desk.Click(frame.area.x + titles[0].CenterX(), frame.area.y + titles[0].CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no File menu";
    ASSERT_TRUE(desk.Key("w"));
    WindowInfo files = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.viewable && w.pid == app.Pid() && w.id != frame.id; },
        ScaledMs(10000));
    ASSERT_NE(files.id, 0u) << "no file dialog\n" << app.Err();
    desk.WaitForStill(files.area, 300);
    const std::string saved = o.workDir + "/renamed.kws";
    ASSERT_TRUE(desk.Type(saved));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(WaitUntil([&] { return ReadTextFile(saved).find("Label Object") != std::string::npos; },
                          ScaledMs(15000)))
        << ReadTextFile(saved) << app.Err();
    const std::string text = ReadTextFile(saved);
    const std::size_t at = text.find("Label Object ");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.find("Text \"Wwwwwwwwwwwwwwwwwwww\"", at), std::string::npos) << text.substr(at, 300);
    EXPECT_TRUE(app.Running()) << app.Err();
    app.Close();
}

}  // namespace
