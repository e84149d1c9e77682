// The select tool on the example map, as a person uses it: a click on a town
// highlights that town and makes it the one row of Selection, in place of
// the islands the workspace selected, whose query table keeps its rows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/desktop/townmap.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

TEST(SelectOnDesk, AClickOnATownSelectsThatTownAlone) {
    ORV_REQUIRE_DESK_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    RunOptions o;
    PrepareRunFolders(&o);
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), o.workDir + "/data"));
    ASSERT_TRUE(WriteTextFile(o.workDir + "/map.kws", ReadTextFile(OrvExamplesPath("map.kws"))));
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {"map.kws"}, o, &why)) << why;
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << "no frame\n" << app.Err();
    desk.Activate(frame.id);
    // The map lies where the sea is.
    auto mapArea = [&](const Image& now) { return SeaBox(now); };
    Image before = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return TownDots(now, mapArea(now)).size() >= 3; },
        ScaledMs(20000));
    before = desk.WaitForStill(frame.area, 500);
    const Rect inner = mapArea(before);
    KeepShot(before, "select-before");
    std::vector<Rect> dots = TownDots(before, inner);
    ASSERT_GE(dots.size(), 3u) << "no towns on screen\n" << app.Err();
    // The town nearest the middle of the map, which no other lies close to.
    const Rect* town = nullptr;
    long best = -1;
    for (const Rect& d : dots) {
        bool alone = true;
        for (const Rect& e : dots)
            if (&e != &d && std::abs(e.CenterX() - d.CenterX()) < 30 &&
                std::abs(e.CenterY() - d.CenterY()) < 30)
                alone = false;
        if (!alone) continue;
        const long dx = d.CenterX() - frame.area.w / 2, dy = d.CenterY() - frame.area.h / 2;
        if (best < 0 || dx * dx + dy * dy < best) best = dx * dx + dy * dy, town = &d;
    }
    ASSERT_NE(town, nullptr) << "no town stands alone";
    const Rect around = Grown(*town, 12);

    // The select tool is current at start: a click on the dot highlights it.
    desk.Click(frame.area.x + town->CenterX(), frame.area.y + town->CenterY());
    bool drawn = false;
    Image picked = desk.WaitForPicture(
        frame.area,
        [&](const Image& now) { return CountDiffering(now, before, around, 30) >= town->w * town->h / 2; },
        ScaledMs(5000), &drawn);
    picked = desk.WaitForStill(frame.area, 300);
    KeepShot(picked, "select-picked");
    ASSERT_TRUE(drawn) << "no highlight at the town " << town->Describe() << "\n" << app.Err();

    // Selection holds that one town: saved from the statement window and read back.
    std::vector<Rect> titles = MenuBarTitles(picked, MenuBarBand(picked));
    Rect statements;
    ASSERT_TRUE(ToggleStatementWindow(&desk, frame, titles, &statements)) << app.Err();
    const std::string saved = o.workDir + "/picked.tab";
    ASSERT_TRUE(
        TypeIntoStatementWindow(&desk, frame, statements, "Commit Table Selection As \"" + saved + "\""))
        << "the statement window never showed the typed line\n"
        << app.Err();
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(WaitUntil([&] { return !ReadTextFile(saved).empty(); }, ScaledMs(15000))) << app.Err();
    RunResult read = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + saved +
                                   "\" As Picked\nPrint \"rows \" & TableInfo(Picked, 8)\n");
    ASSERT_TRUE(read.Succeeded()) << read.Describe();
    EXPECT_NE(read.out.find("rows 1"), std::string::npos) << read.Describe();
    // The islands the workspace selected stay in their own query table.
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    const std::string isles = o.workDir + "/isles.tab";
    ASSERT_TRUE(desk.Type("Commit Table Isles As \"" + isles + "\""));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(WaitUntil([&] { return !ReadTextFile(isles).empty(); }, ScaledMs(15000))) << app.Err();
    RunResult kept = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + isles +
                                   "\" As Kept\nPrint \"rows \" & TableInfo(Kept, 8)\n");
    EXPECT_NE(kept.out.find("rows 15"), std::string::npos) << kept.Describe();
    EXPECT_TRUE(app.Running()) << app.Err();
    app.Close();
}

TEST(SelectOnDesk, ArrowKeysScrollTheMapByATenthOfItsView) {
    ORV_REQUIRE_DESK_TOOLS();
    ExampleMap m;
    ASSERT_TRUE(m.Start()) << m.why;
    std::vector<Rect> before = TownDots(m.shot, m.map);
    ASSERT_GE(before.size(), 3u) << m.app.Err();
    KeepShot(m.shot, "scroll-before");
    // The map's title bar, just above its picture, gives it the keyboard.
    m.desk.Click(m.frame.area.x + m.map.CenterX(), m.frame.area.y + m.map.y - 8);
    m.shot = m.desk.WaitForStill(m.frame.area, 300);
    before = TownDots(m.shot, m.map);
    ASSERT_GE(before.size(), 3u) << m.app.Err();
    // Up shows what lies north: the towns move down by a tenth of the view.
    ASSERT_TRUE(m.desk.Key("Up"));
    auto moved = [&](const Image& now) {
        std::vector<Rect> dots = TownDots(now, m.map);
        return !dots.empty() && dots.size() <= before.size() && dots.front().y > before.front().y;
    };
    bool changed = false;
    Image after = m.desk.WaitForPicture(m.frame.area, moved, ScaledMs(5000), &changed);
    after = m.desk.WaitForStill(m.frame.area, 300);
    KeepShot(after, "scroll-up");
    ASSERT_TRUE(changed) << "the map did not scroll\n" << m.app.Err();
    std::vector<Rect> now = TownDots(after, m.map);
    ASSERT_FALSE(now.empty());
    // The topmost town stays in view and stays the topmost.
    EXPECT_NEAR(now.front().y - before.front().y, m.map.h / 10, 3) << "view " << m.map.Describe();
    EXPECT_NEAR(now.front().x, before.front().x, 1);
    // Left: the towns move right by a tenth of the width.
    ASSERT_TRUE(m.desk.Key("Left"));
    auto movedRight = [&](const Image& img) {
        std::vector<Rect> dots = TownDots(img, m.map);
        return !dots.empty() && dots.front().x > now.front().x;
    };
    Image left = m.desk.WaitForPicture(m.frame.area, movedRight, ScaledMs(5000), &changed);
    ASSERT_TRUE(changed) << m.app.Err();
    left = m.desk.WaitForStill(m.frame.area, 300);
    std::vector<Rect> third = TownDots(left, m.map);
    ASSERT_FALSE(third.empty());
    EXPECT_NEAR(third.front().x - now.front().x, m.map.w / 10, 3);
    EXPECT_TRUE(m.app.Running()) << m.app.Err();
    m.app.Close();
}

TEST(SelectOnDesk, PlusAndMinusZoomTheMapAboutItsCentre) {
    ORV_REQUIRE_DESK_TOOLS();
    ExampleMap m;
    ASSERT_TRUE(m.Start()) << m.why;
    m.desk.Click(m.frame.area.x + m.map.CenterX(), m.frame.area.y + m.map.y - 8);
    m.shot = m.desk.WaitForStill(m.frame.area, 300);
    std::vector<Rect> before = TownDots(m.shot, m.map);
    ASSERT_GE(before.size(), 3u) << m.app.Err();
    // The spread of the towns from north to south (York to Plymouth, which
    // stand apart at every zoom), which minus halves.
    auto spread = [](const std::vector<Rect>& dots) {
        int top = 1 << 30, bottom = -1;
        for (const Rect& d : dots) top = std::min(top, d.CenterY()), bottom = std::max(bottom, d.CenterY());
        return bottom - top;
    };
    const int wide = spread(before);
    ASSERT_GT(wide, 40);
    ASSERT_TRUE(m.desk.Key("minus"));
    bool changed = false;
    Image out = m.desk.WaitForPicture(
        m.frame.area, [&](const Image& now) { return spread(TownDots(now, m.map)) < wide * 3 / 4; },
        ScaledMs(5000), &changed);
    KeepShot(out, "zoom-out-key");
    ASSERT_TRUE(changed) << "minus did not zoom out\n" << m.app.Err();
    out = m.desk.WaitForStill(m.frame.area, 300);
    EXPECT_NEAR(spread(TownDots(out, m.map)), wide / 2.0, 3);
    ASSERT_TRUE(m.desk.Key("plus"));
    Image in = m.desk.WaitForPicture(
        m.frame.area, [&](const Image& now) { return spread(TownDots(now, m.map)) > wide * 3 / 4; },
        ScaledMs(5000), &changed);
    ASSERT_TRUE(changed) << "plus did not zoom in\n" << m.app.Err();
    in = m.desk.WaitForStill(m.frame.area, 300);
    EXPECT_NEAR(spread(TownDots(in, m.map)), wide, 3);
    EXPECT_TRUE(m.app.Running()) << m.app.Err();
    m.app.Close();
}

// The islands are a query result drawn from its file of row ids, which the
// program closes once idle: every later picture still shows the land.
TEST(SelectOnDesk, TheIslandsStayOnTheMapAfterTheProgramWasIdle) {
    ORV_REQUIRE_DESK_TOOLS();
    ExampleMap m;
    ASSERT_TRUE(m.Start()) << m.why;
    ASSERT_GT(m.map.w, 100) << "no map on screen\n" << m.app.Err();
    EXPECT_GT(CountColour(m.shot, kLand, m.map, 6), m.map.w * m.map.h / 50)
        << "no land on the first picture\n"
        << m.app.Err();
    m.desk.Click(m.frame.area.x + m.map.CenterX(), m.frame.area.y + m.map.y - 8);
    m.shot = m.desk.WaitForStill(m.frame.area, 300);
    const std::vector<Rect> before = TownDots(m.shot, m.map);
    ASSERT_GE(before.size(), 3u) << m.app.Err();
    // Idle files are closed on a one-second beat: time for two of them.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_TRUE(m.desk.Key("minus"));
    bool changed = false;
    Image out = m.desk.WaitForPicture(
        m.frame.area, [&](const Image& now) { return CountDiffering(now, m.shot, m.map, 8) > 1000; },
        ScaledMs(5000), &changed);
    ASSERT_TRUE(changed) << "minus did not zoom out\n" << m.app.Err();
    out = m.desk.WaitForStill(m.frame.area, 300);
    KeepShot(out, "islands-after-idle");
    // Zoomed out by half, the land covers a quarter of its first share.
    EXPECT_GT(CountColour(out, kLand, m.map, 6), m.map.w * m.map.h / 400)
        << "the land went from the zoomed map\n"
        << m.app.Err();
    m.app.Close();
}

}  // namespace
