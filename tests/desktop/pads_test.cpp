// The frame's standard pads as a person meets them: the tool buttons with
// their pictures in a band docked under the menu bar, above the document
// area, at the first start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/xdesk.h"

namespace {

// Dark pixels (outlines of the pictures and the buttons' shadows) in a band of rows.
long DarkIn(const Image& image, int y0, int y1) {
    long n = 0;
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = 0; x < image.width; ++x) {
            Rgb c = image.At(x, y);
            if (c.r < 90 && c.g < 90 && c.b < 90) ++n;
        }
    return n;
}

// The rows holding dark pixels, from the top.
std::vector<int> DarkRows(const Image& image, int limit) {
    std::vector<int> rows;
    for (int y = 0; y < std::min(limit, image.height); ++y)
        if (DarkIn(image, y, y + 1) > 8) rows.push_back(y);
    return rows;
}

// The rows of the band of buttons under the menu bar's line of text: dark
// rows that the bare document area below does not have.
bool PadBand(const Image& client, int* top, int* end) {
    std::vector<int> rows = DarkRows(client, 120);
    if (rows.empty()) return false;
    int menuEnd = rows.front();
    while (std::find(rows.begin(), rows.end(), menuEnd + 1) != rows.end()) ++menuEnd;
    *top = *end = -1;
    for (int y : rows)
        if (y > menuEnd + 1) {
            if (*top < 0) *top = y;
            *end = y;
        }
    return *top >= 0;
}

TEST(PadsOnDesk, TheStandardPadsAreDockedUnderTheMenuBar) {
    ORV_REQUIRE_DESK_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {}, {}, &why)) << why;
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << "no frame window\n" << app.Err();
    Image client = desk.WaitForStill(frame.area, 300);
    KeepShot(client, "pads-start");
    // Under the menu bar's line of text lies a band of buttons.
    int padTop = -1, padEnd = -1;
    ASSERT_TRUE(PadBand(client, &padTop, &padEnd)) << "no pad band under the menu bar";
    EXPECT_LT(padTop, 60) << "the pads are not docked at the top";
    EXPECT_GE(padEnd - padTop, 12) << "the band is too low for buttons";
    EXPECT_GT(DarkIn(client, padTop, padEnd + 1), 400) << "the pads show too few pictures";
    // The band is three pads side by side, whatever the frame's width.
    int left = client.width, right = -1;
    for (int y = padTop; y <= padEnd; ++y)
        for (int x = 0; x < client.width; ++x) {
            Rgb c = client.At(x, y);
            if (c.r < 90 && c.g < 90 && c.b < 90) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    EXPECT_GT(right - left, 400);
    EXPECT_TRUE(app.Running()) << app.Err();
    app.Close();
}

// Resting the pointer on a button shows its tooltip, a small box with its
// name next to the pointer, after a moment, as a popup that the window manager
// leaves alone; taking the pointer away puts it away.
TEST(PadsOnDesk, AButtonShowsItsTooltipWhenThePointerRestsOnIt) {
    ORV_REQUIRE_DESK_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {}, {}, &why)) << why;
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << "no frame window\n" << app.Err();
    desk.Activate(frame.id);
    Image client = desk.WaitForStill(frame.area, 300);
    // The pad band under the menu bar, as above; its first button at its left end.
    int padTop = -1, padEnd = -1;
    ASSERT_TRUE(PadBand(client, &padTop, &padEnd)) << "no pad band under the menu bar";
    int left = client.width;
    for (int y = padTop; y <= padEnd; ++y)
        for (int x = 0; x < left; ++x) {
            const Rgb c = client.At(x, y);
            if (c.r < 90 && c.g < 90 && c.b < 90) left = x;
        }
    const int px = frame.area.x + left + 10, py = frame.area.y + (padTop + padEnd) / 2;
    // Over the document area first, then onto the button, where it rests.
    desk.MouseMove(px + 40, py + 200);
    desk.MouseMove(px, py);
    auto isTip = [&](const WindowInfo& w) {
        return w.pid == app.Pid() && w.id != frame.id && w.area.w > 10 && w.area.w < 300 && w.area.h > 8 &&
               w.area.h < 80 && std::abs(w.area.x - px) < 200 && w.area.y >= py - 40 && w.area.y < py + 80;
    };
    WindowInfo tip = desk.WaitForWindow(isTip, ScaledMs(10000));
    ASSERT_NE(tip.id, 0u) << "no tooltip came\n" << app.Err();
    // A light box with the name's dark letters.
    Image box = desk.WaitForPicture(
        tip.area,
        [](const Image& i) {
            return CountColour(i, Rgb{0, 0, 0}, {}, 90) > 15;
        },
        ScaledMs(5000));
    KeepShot(box, "pads-tooltip");
    double share = 0;
    Rgb ground = DominantColour(box, {}, &share);
    EXPECT_GT(ground.r, 200) << ground.Hex();
    EXPECT_GT(ground.g, 200) << ground.Hex();
    EXPECT_GT(share, 0.5);
    EXPECT_GT(CountColour(box, Rgb{0, 0, 0}, {}, 90), 15) << "no text in the tooltip";
    // The keyboard stays with the frame.
    EXPECT_NE(desk.FocusWindow(), tip.id);
    // A popup, no window of its own: the window manager neither frames nor
    // lists it, and its type says tooltip.
    const std::vector<std::string> types = desk.AtomNames(tip.id, "_NET_WM_WINDOW_TYPE");
    EXPECT_TRUE(tip.overrideRedirect) << "the window manager manages the tooltip";
    EXPECT_TRUE(std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_TOOLTIP") != types.end())
        << "the tooltip is of the type " << (types.empty() ? std::string("(none)") : types.front());
    for (const WindowInfo& w : desk.Windows()) EXPECT_NE(w.id, tip.id) << "the desktop lists the tooltip";
    desk.MouseMove(px + 40, py + 300);
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == tip.id; }, ScaledMs(5000)))
        << "the tooltip stayed";
    EXPECT_TRUE(app.Running()) << app.Err();
    app.Close();
}

}  // namespace
