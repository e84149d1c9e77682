// Redistricting in the real program on a virtual desktop: Window > New
// Redistrict Window opens the dialog, OK shades the map by district and
// opens the districts browser; Redistrict > Add District and Assign Selected
// Objects put the selected squares into a new district, whose colour then
// shows on the map, and the browser's totals change with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/docwins/redistrictcase.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/xdesk.h"

namespace {

// The strong colours of a picture that cover at least `least` pixels, by
// their pixel counts (greys, black and white are left out).
std::map<unsigned, int> StrongColours(const Image& im, int least) {
    std::map<unsigned, int> counts;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const Rgb c = im.At(x, y);
            const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
            if (hi - lo < 60) continue;
            ++counts[(static_cast<unsigned>(c.r) << 16) | (static_cast<unsigned>(c.g) << 8) | c.b];
        }
    for (auto it = counts.begin(); it != counts.end();)
        it = it->second < least ? counts.erase(it) : std::next(it);
    return counts;
}

class RedistrictOnDesk : public DeskCase {};

TEST_F(RedistrictOnDesk, NewRedistrictingAssignsTheSelectionAndTheMapAndTotalsFollow) {
    RunResult made =
        RunStatements(std::string(kWorkspaceHeader) + WardsStatements("Char(8)", false), options);
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    // Six squares of the bottom row are selected when the desktop starts.
    ASSERT_TRUE(WriteTextFile(options.workDir + "/wards.kws",
                              std::string(kWorkspaceHeader) +
                                  "Open Table \"wards.tab\"\n"
                                  "Map From Wards Position (3.2, 0.1) Width 4.5 Height 4.5\n"
                                  "Set Map Zoom Entire Layer 1\n"
                                  "Select * From Wards Where Pop < 42\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {options.workDir + "/wards.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    Image start = desk.WaitForStill(frame.area, 300);
    const std::size_t plain = StrongColours(start, 5000).size();

    // Window > New Redistrict Window: the dialog, confirmed as it stands.
    std::vector<Rect> lines = DropFrameMenu(desk, frame, start, -2);
    ASSERT_GE(lines.size(), 5u) << "no Window menu\n" << app.Err();
    desk.Click(lines[4].CenterX(), lines[4].CenterY());
    WindowInfo dialog = desk.WaitForTitle("New Redistricting", app.Pid(), ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 300);
    desk.Activate(dialog.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(
        desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(10000)));

    // The map is shaded in three district colours.
    Image shaded = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return StrongColours(im, 5000).size() >= plain + 3; },
        ScaledMs(15000));
    shaded = desk.WaitForStill(frame.area, 300);
    KeepShot(shaded, "redistrict-shaded");
    const std::map<unsigned, int> districts = StrongColours(shaded, 5000);
    ASSERT_GE(districts.size(), plain + 3) << app.Err();

    // Redistrict > Add District makes a new target; Assign Selected Objects
    // moves the selected squares into it.
    lines = DropFrameMenu(desk, frame, shaded, 7);
    ASSERT_GE(lines.size(), 5u) << "no Redistrict menu\n" << app.Err();
    desk.Click(lines[2].CenterX(), lines[2].CenterY());
    Image added = desk.WaitForStill(frame.area, 300);
    lines = DropFrameMenu(desk, frame, added, 7);
    ASSERT_GE(lines.size(), 5u) << "no Redistrict menu\n" << app.Err();
    desk.Click(lines[0].CenterX(), lines[0].CenterY());

    // The selected squares show their new district's colour.
    Image after = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return StrongColours(im, 5000).size() > districts.size(); },
        ScaledMs(15000));
    after = desk.WaitForStill(frame.area, 300);
    KeepShot(after, "redistrict-after");
    const std::map<unsigned, int> now = StrongColours(after, 5000);
    EXPECT_GT(now.size(), districts.size()) << "no new district colour\n" << app.Err();
    // The new colour covers the six squares the others lost.
    int lost = 0;
    for (const auto& [colour, count] : districts) {
        auto it = now.find(colour);
        lost += count - (it == now.end() ? 0 : it->second);
    }
    int gained = 0;
    for (const auto& [colour, count] : now)
        if (!districts.count(colour)) gained += count;
    EXPECT_GT(lost, 1000) << app.Err();
    EXPECT_NEAR(gained, lost, lost / 3 + 200) << app.Err();

    // The browser's totals changed where the map did not: pixels outside the
    // map's area differ between the shaded and the final picture.
    const Rect browserSide{0, 60, 280, frame.area.h / 2};
    EXPECT_GT(CountDiffering(after, shaded, browserSide, 30), 20) << app.Err();
    KeepShotOfFailure("redistrict-");
}

}  // namespace
