// Maps in the built program, from outside: the automation map generator
// exports a workspace's map (thick pens keep their brush, labels stand beside
// their symbols), and on the desktop a map window repaints after a wheel zoom
// without anything else passing over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/desktop/mappixels.h"
#include "tests/support/busrun.h"
#include "tests/support/deskcase.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kShire{0xCC, 0xFF, 0xCC};      // the brush 13434828
const Rgb kDarkGreen{0x00, 0x80, 0x00};  // the pen 32768
const Rgb kRed{0xFF, 0x00, 0x00};
const Rgb kBlack{0, 0, 0};

std::string DescribeWindows(XDesk* desk) {
    std::string out;
    for (const WindowInfo& w : desk->Windows())
        out += "window '" + w.title + "' pid " + std::to_string(w.pid) + " " + w.area.Describe() + "\n";
    return out;
}

// A square region with a pen 5 pixels wide over a pale green brush, and two
// red point symbols labelled by name with the layer's defaults.
std::string ExportWorkspace(const std::string& folder) {
    return std::string(kWorkspaceHeader) + "Create Table Parish (Name Char(20)) File \"" + folder +
           "/parish.tab\"\n"
           "Create Map For Parish CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
           "Dim o As Object\n"
           "Create Region Into Variable o 1 5 (100, 100) (900, 100) (900, 900) (100, 900) (100, 100) "
           "Pen (5, 2, 32768) Brush (2, 13434828, 16777215)\n"
           "Insert Into Parish (Name, Obj) Values (\"Shire\", o)\n"
           "Create Point Into Variable o (300, 650) Symbol (34, 16711680, 18)\n"
           "Insert Into Parish (Name, Obj) Values (\"Wimbledon\", o)\n"
           "Create Point Into Variable o (450, 350) Symbol (34, 16711680, 18)\n"
           "Insert Into Parish (Name, Obj) Values (\"Mitcham\", o)\n"
           "Map From Parish\n"
           "Set Map Window FrontWindow() Zoom Entire Layer 1\n"
           "Set Map Window FrontWindow() Layer 1 Label With Name Auto On\n";
}

TEST(MapExport, ThickPensKeepTheBrushAndLabelsStandBesideTheirSymbols) {
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string workspace = o.workDir + "/parish.kws";
    ASSERT_TRUE(WriteTextFile(workspace, ExportWorkspace(o.workDir)));
    AutomationSession s(o);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    ASSERT_TRUE(s.CreateInstance().ok);
    BusAnswer gen = s.Get(s.App(), "IOrvane", "OVMapGen");
    ASSERT_TRUE(gen.ok && !gen.values.empty()) << gen.Describe();
    const std::string mapGen = gen.values[0].s;
    BusAnswer set = s.Set(mapGen, "IOVMapGen", "Workspace", DbusValue::Text(workspace));
    ASSERT_TRUE(set.ok) << set.Describe() << "\n" << s.Program().Err();
    ASSERT_TRUE(s.Set(mapGen, "IOVMapGen", "ImageWidth", DbusValue::Int32(400)).ok);
    ASSERT_TRUE(s.Set(mapGen, "IOVMapGen", "ImageHeight", DbusValue::Int32(400)).ok);
    BusAnswer render = s.Call(mapGen, "IOVMapGen", "RenderMap");
    ASSERT_TRUE(render.ok) << render.Describe();
    const std::string png = o.workDir + "/parish.png";
    BusAnswer exported =
        s.Call(mapGen, "IOVMapGen", "ExportMap", {DbusValue::Text("png"), DbusValue::Text(png)});
    ASSERT_TRUE(exported.ok) << exported.Describe() << "\n" << s.Program().Err();
    Image image;
    ASSERT_TRUE(image.LoadPng(png)) << png;
    KeepShot(image, "map-export");
    ASSERT_EQ(400, image.width);

    // The brush fills the region inside its thick outline.
    const Rect outline = BoxOf(image, kDarkGreen);
    ASSERT_FALSE(outline.Empty());
    EXPECT_GT(CountColour(image, kShire, {}, 6), outline.w * outline.h / 2);
    EXPECT_LT(CountColour(image, kDarkGreen, {}, 6), outline.w * outline.h / 8);

    // Each label's text begins right of its symbol, on the symbol's row.
    for (Rect band : {Rect{0, 0, 400, 200}, Rect{0, 200, 400, 200}}) {
        const Rect symbol = BoxOf(image, kRed, band, 40);
        ASSERT_FALSE(symbol.Empty()) << band.Describe();
        const Rect row{0, symbol.y, 400, symbol.h};
        const Rect text = BoxOf(image, kBlack, Rect{symbol.x, symbol.y, 400 - symbol.x, symbol.h}, 60);
        ASSERT_FALSE(text.Empty()) << "no label beside the symbol at " << symbol.Describe();
        EXPECT_GE(text.x, symbol.Right()) << "the label starts over its symbol: text " << text.Describe()
                                          << ", symbol " << symbol.Describe();
        EXPECT_LE(text.x, symbol.Right() + 8) << text.Describe();
        EXPECT_GT(text.w, 30) << text.Describe();
        (void)row;
    }
    EXPECT_TRUE(s.Finish().Succeeded());
}

class MapOnDesk : public DeskCase {};

TEST_F(MapOnDesk, RepaintsAfterAWheelZoom) {
    std::string why;
    ASSERT_TRUE(WriteExampleWorkspace("towns.kws",
                                      "Open Table \"towns.tab\" As Towns\n"
                                      "Map From Towns\n"));
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {"towns.kws"}, options, &why)) << why;
    WaitUntil([&] { return !app.Running() || !app.Windows().empty(); }, 15000);
    if (!app.Running() && app.Windows().empty()) {
        RunResult ran = app.Finish();
        // A program that runs a statement file without windows even under a
        // display has no map to show here; one that crashed fails.
        if (ran.signal == 0 && !ran.timedOut)
            GTEST_SKIP() << "orvanepro FILE.kws ran without its frame\n" << ran.Describe();
        FAIL() << "the program ended at start\n" << ran.Describe();
    }
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << "no frame\n" << app.Err() << DescribeWindows(&desk);
    desk.Activate(frame.id);
    // The towns are black dots with black names.
    Image before = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountColour(now, kBlack, {}, 40) > 400; }, 10000);
    before = desk.WaitForStill(frame.area);
    KeepShot(before, "map-before");
    ASSERT_GT(CountColour(before, kBlack, {}, 40), 400) << "no towns on screen\n" << app.Err();
    const Rect towns = BoxOf(before, kBlack, Rect{0, 60, frame.area.w, frame.area.h - 100}, 40);
    ASSERT_FALSE(towns.Empty());
    desk.Wheel(frame.area.x + towns.CenterX(), frame.area.y + towns.CenterY(), 3);
    bool changed = false;
    Image after = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, before, {}, 8) > 200; }, 5000,
        &changed);
    KeepShot(after, "map-after-wheel");
    EXPECT_TRUE(changed) << "the map did not repaint after the wheel\n" << app.Err();
}

// A map wider than one strip of the copy from its buffer (1,024 pixels) shows
// its region's brush on both sides of the strip's edge.
TEST_F(MapOnDesk, AMapWiderThanAStripIsShownWhole) {
    std::string why;
    ASSERT_TRUE(WriteTextFile(
        options.workDir + "/wide.kws",
        std::string(kWorkspaceHeader) + "Create Table Field (Name Char(10)) File \"" + options.workDir +
            "/field.tab\"\n"
            "Create Map For Field CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
            "Dim o As Object\n"
            "Create Region Into Variable o 1 5 (-5000, -5000) (6000, -5000) (6000, 6000) (-5000, 6000) "
            "(-5000, -5000) Pen (1, 2, 13434828) Brush (2, 13434828, 16777215)\n"
            "Insert Into Field (Name, Obj) Values (\"Lea\", o)\n"
            "Map From Field\n"
            "Set Window FrontWindow() Max\n"));
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {"wide.kws"}, options, &why)) << why;
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << "no frame\n" << app.Err() << DescribeWindows(&desk);
    // The map fills the frame's width; its brush reaches past the first strip.
    auto both = [&](const Image& now) {
        const Rect left{0, 0, std::min(1000, now.width), now.height};
        const Rect right{1040, 0, std::max(0, now.width - 1040), now.height};
        return now.width > 1100 && CountColour(now, kShire, left, 6) > 20000 &&
               CountColour(now, kShire, right, 6) > 4000;
    };
    Image shown = desk.WaitForPicture(frame.area, both, 15000);
    KeepShot(shown, "map-wide");
    ASSERT_GT(shown.width, 1100) << "the frame is too narrow for the check: " << frame.area.Describe();
    EXPECT_TRUE(both(shown)) << "the map's brush is missing right of the first strip\n" << app.Err();
}

// The first view of a new map leaves room beyond its objects: the symbols of
// points at the corners of the table's extent are drawn whole, clear of the
// window's edges.
TEST_F(MapOnDesk, TheFirstViewShowsTheSymbolsAtTheExtentsCornersWhole) {
    std::string why;
    std::string body = "Create Table Posts (N Integer) File \"" + options.workDir +
                       "/posts.tab\"\n"
                       "Create Map For Posts CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                       "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                       "Dim o As Object\n";
    for (const char* corner : {"(100, 100)", "(900, 100)", "(100, 900)", "(900, 900)"})
        body += std::string("Create Point Into Variable o ") + corner +
                " Symbol (34, 16711680, 18)\nInsert Into Posts (N, Obj) Values (1, o)\n";
    ASSERT_TRUE(WriteTextFile(options.workDir + "/posts.kws",
                              std::string(kWorkspaceHeader) + body + "Commit Table Posts\nMap From Posts\n"));
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {"posts.kws"}, options, &why)) << why;
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << "no frame\n" << app.Err() << DescribeWindows(&desk);
    // The four red squares on the map's white.
    auto four = [&](const Image& now) { return CountColour(now, kRed, {}, 40) > 4 * 100; };
    Image shown = desk.WaitForPicture(frame.area, four, 15000);
    shown = desk.WaitForStill(frame.area, 200);
    KeepShot(shown, "map-first-view");
    ASSERT_TRUE(four(shown)) << "no symbols\n" << app.Err();
    const Rect symbols = BoxOf(shown, kRed, {}, 40);
    // The map's client area: the white around the symbols, out to the first row and column that is not.
    auto white = [&](int x, int y) { return shown.At(x, y).Near(Rgb{255, 255, 255}, 6); };
    int left = symbols.x - 1, right = symbols.Right(), top = symbols.y - 1, bottom = symbols.Bottom();
    const int cy = symbols.CenterY(), cx = symbols.CenterX();
    while (left > 0 && white(left, cy)) --left;
    while (right < shown.width - 1 && white(right, cy)) ++right;
    while (top > 0 && white(cx, top)) --top;
    while (bottom < shown.height - 1 && white(cx, bottom)) ++bottom;
    for (int gap :
         {symbols.x - left - 1, right - symbols.Right(), symbols.y - top - 1, bottom - symbols.Bottom()})
        EXPECT_GE(gap, 4) << "a symbol touches the window's edge: symbols " << symbols.Describe() << " in "
                          << left << ".." << right << " x " << top << ".." << bottom;
    // Each symbol is whole: the four are of one size.
    for (const Rect& quarter :
         {Rect{0, 0, cx, cy}, Rect{cx, 0, shown.width - cx, cy}, Rect{0, cy, cx, shown.height - cy},
          Rect{cx, cy, shown.width - cx, shown.height - cy}}) {
        const Rect one = BoxOf(shown, kRed, quarter, 40);
        EXPECT_GE(one.w, 10) << one.Describe();
        EXPECT_NEAR(one.w, one.h, 1) << "a cut symbol: " << one.Describe();
    }
}

TEST_F(MapOnDesk, RepaintsAfterASetMapThroughAutomation) {
    ORV_REQUIRE_BUS_TOOLS();
    std::string why;
    options.display = desk.Display();
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), options.workDir));
    AutomationSession s(options);
    ASSERT_TRUE(s.Start(&why)) << why;
    ASSERT_TRUE(s.CreateInstance().ok);
    // The instance serves with its frame hidden until the client shows it.
    BusAnswer hidden = s.Get(s.App(), "IOrvane", "Visible");
    ASSERT_TRUE(hidden.ok && !hidden.values.empty()) << hidden.Describe();
    EXPECT_FALSE(hidden.values[0].i) << "the frame is shown before it was asked for";
    ASSERT_TRUE(s.Set(s.App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
    BusAnswer open = s.Do("Open Table \"" + options.workDir + "/towns.tab\" As Towns");
    ASSERT_TRUE(open.ok) << open.Describe() << "\n" << s.Program().Err();
    ASSERT_TRUE(s.Do("Map From Towns").ok) << s.Program().Err();
    BusAnswer shown = s.Get(s.App(), "IOrvane", "Visible");
    ASSERT_TRUE(shown.ok && !shown.values.empty() && shown.values[0].i)
        << "the automation instance does not show its frame\n"
        << shown.Describe();
    WindowInfo frame = desk.WaitForTitle("Orvane", s.Program().Pid());
    ASSERT_NE(frame.id, 0u) << "no frame\n" << s.Program().Err() << DescribeWindows(&desk);
    Image before = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountColour(now, kBlack, {}, 40) > 400; }, 10000);
    before = desk.WaitForStill(frame.area);
    ASSERT_GT(CountColour(before, kBlack, {}, 40), 400) << "no towns on screen\n" << s.Program().Err();
    KeepShot(before, "map-before-set-map");
    ASSERT_TRUE(s.Do("Set Map Zoom 50 Units \"km\"").ok) << s.Program().Err();
    bool changed = false;
    Image after = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, before, {}, 8) > 200; }, 5000,
        &changed);
    KeepShot(after, "map-after-set-map");
    EXPECT_TRUE(changed) << "the map did not repaint after Set Map\n" << s.Program().Err();
    // Hidden again, the instance ends once the client lets go.
    ASSERT_TRUE(s.Set(s.App(), "IOrvane", "Visible", DbusValue::Bool(false)).ok);
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == frame.id && w.viewable; }))
        << "the frame stayed on the screen";
    RunResult ended = s.Finish();
    EXPECT_TRUE(ended.Succeeded()) << ended.Describe();
}

// A map made without scroll bars shows them when asked (Map Options does it
// through Set Window ... ScrollBars On): they take their room from the map,
// whose zoom then spans what they leave, and their arrows scroll it.
TEST_F(MapOnDesk, ScrollBarsShownLaterNarrowTheMapAndScrollIt) {
    ORV_REQUIRE_BUS_TOOLS();
    std::string why;
    options.display = desk.Display();
    AutomationSession s(options);
    ASSERT_TRUE(s.Start(&why)) << why;
    ASSERT_TRUE(s.CreateInstance().ok);
    ASSERT_TRUE(s.Set(s.App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
    const Rgb magenta{0xFF, 0x00, 0xFF}, white{0xFF, 0xFF, 0xFF};
    // Two 100 m squares 600 m apart, seen 300 m wide round the first: the
    // bars can scroll over the objects' extent.
    const std::string make = options.workDir + "/make.kws";
    ASSERT_TRUE(WriteTextFile(make, std::string(kWorkspaceHeader) +
                                        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                                        "Create Table Patch (Name Char(10)) File \"" +
                                        options.workDir +
                                        "/patch.tab\"\n"
                                        "Create Map For Patch CoordSys NonEarth Units \"m\" Bounds (0, 0) "
                                        "(1000, 1000)\n"
                                        "Dim o As Object\n"
                                        "Create Region Into Variable o 1 4 (450, 450) (550, 450) (550, 550) "
                                        "(450, 550) Brush (2, 16711935, 16711935)\n"
                                        "Insert Into Patch (Name, Obj) Values (\"p\", o)\n"
                                        "Create Region Into Variable o 1 4 (850, 850) (950, 850) (950, 950) "
                                        "(850, 950) Brush (2, 16711935, 16711935)\n"
                                        "Insert Into Patch (Name, Obj) Values (\"q\", o)\n"
                                        "Commit Table Patch\n"
                                        "Map From Patch\n"
                                        "Set Map Center (500, 500) Zoom 300 Units \"m\"\n"));
    ASSERT_TRUE(s.Do("Run Application \"" + make + "\"").ok) << s.Program().Err();
    WindowInfo frame = desk.WaitForTitle("Orvane", s.Program().Pid());
    ASSERT_NE(frame.id, 0u) << "no frame\n" << s.Program().Err();
    const Rect below{0, 70, frame.area.w, frame.area.h - 110};
    bool drawn = false;
    Image before = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return BoxOf(now, magenta, below, 8).w > 40; }, 10000, &drawn);
    ASSERT_TRUE(drawn) << "no patch on the map\n" << s.Program().Err();
    before = desk.WaitForStill(frame.area, 300);
    const Rect patch = BoxOf(before, magenta, below, 8);
    ASSERT_FALSE(patch.Empty());
    // The map's white client area: from the patch outwards to the first
    // pixel that is not white (the window's frame, or the line under a title
    // bar that is white too while the window is not active).
    auto whiteTo = [&](int x, int y, int dx, int dy) {
        while (x + dx >= 0 && y + dy >= 0 && x + dx < before.width && y + dy < before.height &&
               before.At(x + dx, y + dy).Near(white, 0)) {
            x += dx;
            y += dy;
        }
        return dx ? x : y;
    };
    const int cx = patch.CenterX(), cy = patch.CenterY();
    const int cl = whiteTo(patch.x - 1, cy, -1, 0), cr = whiteTo(patch.Right(), cy, 1, 0);
    const int ct = whiteTo(cx, patch.y - 1, 0, -1), cb = whiteTo(cx, patch.Bottom(), 0, 1);
    const Rect client{cl, ct, cr - cl + 1, cb - ct + 1};
    ASSERT_GT(client.w, 200) << client.Describe();

    // The strips the bars will take, white while there are none.
    const Rect rightStrip{client.Right() - 20, client.y + 8, 12, client.h - 40},
        bottomStrip{client.x + 8, client.Bottom() - 20, client.w - 40, 12};
    auto marks = [&](const Image& now, const Rect& strip) {
        return strip.w * strip.h - CountColour(now, white, strip, 8);
    };
    ASSERT_LT(marks(before, rightStrip) + marks(before, bottomStrip), 10) << client.Describe();

    ASSERT_TRUE(s.Do("Set Window FrontWindow() ScrollBars On").ok) << s.Program().Err();
    bool barred = false;
    Image shown = desk.WaitForPicture(
        frame.area,
        [&](const Image& now) { return marks(now, rightStrip) > 60 && marks(now, bottomStrip) > 60; }, 5000,
        &barred);
    shown = desk.WaitForStill(frame.area, 300);
    KeepShot(shown, "map-scroll-bars-shown");
    ASSERT_TRUE(barred) << "no scroll bars came: " << marks(shown, rightStrip) << " and "
                        << marks(shown, bottomStrip) << " marks in their strips";
    // 300 m across a narrower map: the patch is smaller, centred in what the
    // bars leave.
    const Rect smaller = BoxOf(shown, magenta, below, 8);
    EXPECT_LT(smaller.w, patch.w) << patch.Describe() << " then " << smaller.Describe();
    EXPECT_NEAR(patch.CenterX() - smaller.CenterX(), 8, 2)
        << patch.Describe() << " then " << smaller.Describe();
    EXPECT_NEAR(patch.CenterY() - smaller.CenterY(), 8, 2)
        << patch.Describe() << " then " << smaller.Describe();

    // The horizontal bar's right arrow moves the view east: the patch goes left.
    desk.Click(frame.area.x + client.Right() - 27, frame.area.y + client.Bottom() - 11);
    bool scrolled = false;
    Image after = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return BoxOf(now, magenta, below, 8).x < smaller.x - 4; }, 5000,
        &scrolled);
    KeepShot(after, "map-scrolled");
    EXPECT_TRUE(scrolled) << "the arrow did not scroll the map: " << smaller.Describe() << " then "
                          << BoxOf(after, magenta, below, 8).Describe();
    // Hidden again, the instance ends once the client lets go.
    ASSERT_TRUE(s.Set(s.App(), "IOrvane", "Visible", DbusValue::Bool(false)).ok);
    RunResult ended = s.Finish();
    EXPECT_TRUE(ended.Succeeded()) << ended.Describe();
}

// A layer shown again, and layers put in another order, are drawn again over
// the picture from the deepest changed layer up: what it shows comes back, and
// what now lies over it covers it.
TEST_F(MapOnDesk, ALayerShownAgainOrMovedIsDrawnAgain) {
    ORV_REQUIRE_BUS_TOOLS();
    std::string why;
    options.display = desk.Display();
    AutomationSession s(options);
    ASSERT_TRUE(s.Start(&why)) << why;
    ASSERT_TRUE(s.CreateInstance().ok);
    ASSERT_TRUE(s.Set(s.App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
    const Rgb magenta{0xFF, 0x00, 0xFF}, green{0x00, 0xC8, 0x00};
    // A dot over a field over the sea, one table each, each a square round
    // (500, 500) in a map seen 1000 m wide.
    std::string make = std::string(kWorkspaceHeader) +
                       "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                       "Dim o As Object\n";
    const struct {
        const char* name;
        int half;
        long colour;
    } layers[] = {{"Dot", 40, 16711935}, {"Field", 250, 51200}, {"Sea", 450, 255}};
    for (const auto& l : layers) {
        const std::string lo = std::to_string(500 - l.half), hi = std::to_string(500 + l.half),
                          c = std::to_string(l.colour);
        make += std::string("Create Table ") + l.name + " (Name Char(10)) File \"" + options.workDir + "/" +
                l.name +
                ".tab\"\n"
                "Create Map For " +
                l.name + " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" +
                "Create Region Into Variable o 1 4 (" + lo + ", " + lo + ") (" + hi + ", " + lo + ") (" + hi +
                ", " + hi + ") (" + lo + ", " + hi + ") Brush (2, " + c + ", " + c + ")\n" + "Insert Into " +
                l.name + " (Name, Obj) Values (\"x\", o)\n" + "Commit Table " + l.name + "\n";
    }
    make += "Map From Dot, Field, Sea\nSet Map Center (500, 500) Zoom 1000 Units \"m\"\n";
    const std::string path = options.workDir + "/make.kws";
    ASSERT_TRUE(WriteTextFile(path, make));
    ASSERT_TRUE(s.Do("Run Application \"" + path + "\"").ok) << s.Program().Err();
    WindowInfo frame = desk.WaitForTitle("Orvane", s.Program().Pid());
    ASSERT_NE(frame.id, 0u) << "no frame\n" << s.Program().Err();
    auto fieldShown = [&](const Image& now) { return CountColour(now, green, {}, 8) > 2000; };
    auto dotShown = [&](const Image& now) { return CountColour(now, magenta, {}, 8) > 100; };
    bool drawn = false;
    Image before = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return fieldShown(now) && dotShown(now); }, 10000, &drawn);
    ASSERT_TRUE(drawn) << "no field and dot on the map\n" << s.Program().Err();

    const struct {
        const char* statement;
        bool field;  // whether the field shows after it
    } steps[] = {{"Set Map Layer 2 Display Off", false},
                 {"Set Map Layer 2 Display Graphic", true},
                 // The sea over the field: only the dot stands above it.
                 {"Set Map Order 1, 3, 2", false}};
    for (const auto& step : steps) {
        ASSERT_TRUE(s.Do(step.statement).ok) << step.statement << "\n" << s.Program().Err();
        bool done = false;
        Image after = desk.WaitForPicture(
            frame.area, [&](const Image& now) { return fieldShown(now) == step.field && dotShown(now); },
            ScaledMs(5000), &done);
        after = desk.WaitForStill(frame.area, 300);
        KeepShot(after, std::string("map-layer-") + step.statement);
        EXPECT_EQ(fieldShown(after), step.field)
            << step.statement << ": " << CountColour(after, green, {}, 8) << " pixels of the field";
        EXPECT_TRUE(dotShown(after)) << step.statement << ": the dot is gone";
    }
    ASSERT_TRUE(s.Set(s.App(), "IOrvane", "Visible", DbusValue::Bool(false)).ok);
    RunResult ended = s.Finish();
    EXPECT_TRUE(ended.Succeeded()) << ended.Describe();
}

}  // namespace
