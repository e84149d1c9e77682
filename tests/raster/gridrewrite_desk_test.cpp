// A grid made again under its open table: a Create Grid typed while a map
// shows the grid tells the map, which draws the new cells at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/desktop/mappixels.h"
#include "tests/support/busrun.h"
#include "tests/support/deskbus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

// Starts with the word CoordSys, so it serves both as the clause ending Create Map and, after "Set
// ", as a whole statement; the table and the session thus share one coordinate system.
const char* const kRewriteUtm = "CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0";

// The path is the same on every call, so a second call makes the grid again in the file the map
// already shows. With `low` and `high` equal, the whole grid has one colour whatever the cell
// values are.
std::string RewriteGrid(const std::string& dir, const char* low, const char* high) {
    return "Create Grid From Pts With V Into \"" + dir + "/cells.tif\" Inflect 2 At " + low + " : 0, " +
           high + " : 100 Cell Size 100 Units \"m\" Interpolate With \"idw\" Using 1 \"Exponent\" : \"2\"";
}

TEST(GridRewriteDesk, AMapOfAGridShowsTheGridMadeAgain) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    XDesk desk;
    AutomationSession s;
    std::string why;
    const WindowInfo frame = ShowOnDesk(&desk, &s, &why);
    ASSERT_NE(frame.id, 0u) << why;
    // Uses EXPECT because ASSERT cannot return from a lambda that gives back a bool; callers wrap
    // the result in ASSERT_TRUE to stop the test.
    auto run = [&](const std::string& statement) {
        BusAnswer a = s.Do(statement);
        EXPECT_TRUE(a.ok) << statement << "\n" << a.Describe() << "\n" << s.Program().Err();
        return a.ok;
    };
    const std::string dir = s.Program().Options().workDir;
    ASSERT_TRUE(run("Create Table Pts (V Float) File \"" + dir + "/pts.tab\""));
    ASSERT_TRUE(run(std::string("Create Map For Pts ") + kRewriteUtm));
    ASSERT_TRUE(run(std::string("Set ") + kRewriteUtm));
    // Corners of a 2000 m square, whose values 0 and 100 match the two inflections.
    const double points[][3] = {
        {500000, 5000000, 0}, {502000, 5000000, 100}, {500000, 4998000, 0}, {502000, 4998000, 100}};
    for (const auto& p : points)
        ASSERT_TRUE(run("Insert Into Pts (V, Obj) Values (" + std::to_string(p[2]) + ", CreatePoint(" +
                        std::to_string(p[0]) + ", " + std::to_string(p[1]) + "))"));
    ASSERT_TRUE(run("Commit Table Pts"));
    ASSERT_TRUE(run(RewriteGrid(dir, "RGB(0, 0, 255)", "RGB(0, 0, 255)")));
    ASSERT_TRUE(run("Map From cells"));
    ASSERT_TRUE(run("Set Window FrontWindow() Width 5 Height 2.5 Units \"in\""));
    const Rgb kBlue{0, 0, 255}, kGreen{0, 255, 0};
    bool blue = false;
    desk.WaitForPicture(
        frame.area, [&](const Image& im) { return CountColour(im, kBlue, {}, 40) > 400; }, ScaledMs(20000),
        &blue);
    ASSERT_TRUE(blue) << "the grid is not shown\n" << s.Program().Err();
    // Counted only once the picture is still, since both limits below are fractions of this
    // number.
    const Image before = desk.WaitForStill(frame.area, 500);
    const long shown = CountColour(before, kBlue, {}, 40);

    // The same grid, green now: the map shows it without being asked to.
    ASSERT_TRUE(run(RewriteGrid(dir, "RGB(0, 255, 0)", "RGB(0, 255, 0)")));
    bool green = false;
    desk.WaitForPicture(
        frame.area,
        [&](const Image& im) {
            // With 10000 blue pixels at first, this needs over 5000 green and under 2500 blue, so
            // a half-redrawn map does not pass.
            return CountColour(im, kGreen, {}, 40) > shown / 2 && CountColour(im, kBlue, {}, 40) < shown / 4;
        },
        ScaledMs(10000), &green);
    KeepShot(desk.Shot(), "grid-rewritten");
    // EXPECT, not ASSERT, so that Finish still runs when the map stayed blue.
    EXPECT_TRUE(green) << "the map still shows the old grid\n" << s.Program().Err();
    s.Finish();
}

}  // namespace
