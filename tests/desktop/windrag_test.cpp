// Dragging a window out of the program: with the drag-window tool, a map
// window of one instance of the program dragged onto the frame of a second
// instance (two processes on one desktop) opens the same map there, at the
// drop point; dropped back on its own frame it changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kDragInk{0, 0, 0};

// A run whose frame opens at a placement of its own.
bool DragRunAt(RunOptions* o, int top, int left, int bottom, int right) {
    PrepareRunFolders(o);
    return WriteTextFile(o->registry, "[Software\\Orvane\\Orvane\\Frame]\n\"Placement\"=\"" +
                                          std::to_string(top) + " " + std::to_string(left) + " " +
                                          std::to_string(bottom) + " " + std::to_string(right) + "\"\n");
}

TEST(WindowDragOnDesk, AMapDraggedOntoAnotherInstanceOpensThere) {
    ORV_REQUIRE_DESK_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    // The source on the left half of the screen, the target on the right half.
    RunOptions source, target;
    ASSERT_TRUE(DragRunAt(&source, 40, 20, 700, 760));
    ASSERT_TRUE(DragRunAt(&target, 40, 800, 700, 1560));
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), source.workDir));
    ASSERT_TRUE(WriteTextFile(source.workDir + "/towns.kws", std::string(kWorkspaceHeader) +
                                                                 "Open Table \"towns.tab\" As Towns\n"
                                                                 "Map From Towns\n"
                                                                 "Run Menu Command 1734\n"));
    DeskProgram from, to;
    ASSERT_TRUE(desk.Launch(&from, {"towns.kws"}, source, &why)) << why;
    WindowInfo fromFrame = from.WaitForTitle("Orvane");
    ASSERT_NE(fromFrame.id, 0u) << "no source frame\n" << from.Err();
    ASSERT_TRUE(desk.Launch(&to, {}, target, &why)) << why;
    WindowInfo toFrame = to.WaitForTitle("Orvane");
    ASSERT_NE(toFrame.id, 0u) << "no target frame\n" << to.Err();
    fromFrame = desk.Info(fromFrame.id);
    toFrame = desk.Info(toFrame.id);
    ASSERT_LE(fromFrame.frame.Right(), toFrame.frame.x)
        << fromFrame.frame.Describe() << " " << toFrame.frame.Describe();
    // The towns in the source's map; the target shows none.
    Image shown = desk.WaitForPicture(
        fromFrame.area, [&](const Image& now) { return CountColour(now, kDragInk, {}, 40) > 400; },
        ScaledMs(15000));
    shown = desk.WaitForStill(fromFrame.area, 300);
    Image empty = desk.WaitForStill(toFrame.area, 300);
    const long blank = CountColour(empty, kDragInk, {}, 40);
    // The map window: where the towns' ink is, which lies inside it.
    long sx = 0, sy = 0, n = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if (shown.At(x, y).Near(kDragInk, 40) && y > 60) sx += x, sy += y, ++n;
    ASSERT_GT(n, 100) << "no towns in the source";
    const int startX = fromFrame.area.x + static_cast<int>(sx / n),
              startY = fromFrame.area.y + static_cast<int>(sy / n);

    // Pressed on the map, carried over to the other frame and let go there.
    desk.Activate(fromFrame.id);
    desk.MouseMove(startX, startY);
    desk.ButtonDown();
    desk.WaitForStill(fromFrame.area, 300);
    KeepShot(desk.Shot(), "window-drag-pressed");
    const int endX = toFrame.area.x + toFrame.area.w / 3, endY = toFrame.area.y + toFrame.area.h / 3;
    for (int i = 1; i <= 20; ++i) {
        desk.MouseMove(startX + (endX - startX) * i / 20, startY + (endY - startY) * i / 20);
        desk.WaitForStill(desk.Screen(), 40);
    }
    desk.WaitForStill(desk.Screen(), 200);
    desk.ButtonUp();
    bool opened = false;
    Image after = desk.WaitForPicture(
        toFrame.area, [&](const Image& now) { return CountColour(now, kDragInk, {}, 40) > blank + 300; },
        ScaledMs(20000), &opened);
    after = desk.WaitForStill(toFrame.area, 300);
    KeepShot(after, "window-dropped");
    ASSERT_TRUE(opened) << "the map did not open in the target\n" << to.Err() << from.Err();
    // The window's client area begins near the drop point.
    long tx = 0, tn = 0;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            if (after.At(x, y).Near(kDragInk, 40) && !empty.At(x, y).Near(kDragInk, 40)) tx += x, ++tn;
    ASSERT_GT(tn, 100);
    EXPECT_GT(toFrame.area.x + tx / tn, endX - 20) << "the map opened away from the drop point";
    // The source keeps its own map.
    EXPECT_GT(CountColour(desk.Shot(fromFrame.area), kDragInk, {}, 40), 400);
    EXPECT_TRUE(from.Running()) << from.Err();
    EXPECT_TRUE(to.Running()) << to.Err();
}

}  // namespace
