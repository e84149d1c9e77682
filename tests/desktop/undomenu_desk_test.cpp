// Edit > Undo names what the next Ctrl+Z does: a square of an editable layer
// is selected and cleared; the Edit menu's first line then shows its
// shortcut, Ctrl+Z brings the square back and the line reads otherwise (the
// redo), and a second Ctrl+Z clears the square again with the first reading
// back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/xdesk.h"

namespace {

class UndoMenuOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-undomenu-"); }

    // The Edit menu dropped by its mnemonic: the picture of each text line,
    // the menu closed again. Empty when it did not drop.
    std::vector<Image> EditMenuLines() {
        if (!DropMenuByKey(
                desk, [&] { desk.Activate(frame.id); }, "alt+e"))
            return {};
        const WindowInfo menu = DroppedMenus(desk).back();
        const Image shot = desk.WaitForStill(menu.area, 200);
        std::vector<Image> lines;
        for (const Rect& line : MenuLines(shot)) lines.push_back(shot.Crop(line));
        desk.Key("Escape");
        desk.Key("Escape");
        WaitUntil([&] { return DroppedMenus(desk).empty(); }, ScaledMs(5000));
        return lines;
    }
    // The runs of ink of a line (the text, then its shortcut far to the right).
    static std::vector<Rect> Runs(const Image& line) { return InkRuns(line, line.Bounds()); }
    bool WaitForSquare(bool shown) {
        bool held = false;
        desk.WaitForPicture(
            frame.area, [&](const Image& i) { return (CountColour(i, kMagenta, {}, 8) > 2000) == shown; },
            ScaledMs(10000), &held);
        return held;
    }

    DeskProgram app;
    WindowInfo frame;
};

TEST_F(UndoMenuOnDesk, TheUndoItemNamesWhatCtrlZDoesNext) {
    ASSERT_TRUE(WriteTextFile(options.workDir + "/edit.kws", std::string(kWorkspaceHeader) +
                                                                 RegionStatements(options.workDir) +
                                                                 "Map From Patch\n"
                                                                 "Set Map Layer 1 Editable On\n"));
    frame = LaunchFrame(&app, {options.workDir + "/edit.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    ASSERT_TRUE(WaitForSquare(true)) << "no map of the square\n" << app.Err();
    const Image before = desk.WaitForStill(frame.area, 300);
    const Rect square = BoxOf(before, kMagenta, {}, 8);
    // Selected and cleared.
    desk.Click(frame.area.x + square.CenterX(), frame.area.y + square.CenterY());
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("Delete"));
    ASSERT_TRUE(WaitForSquare(false)) << "Delete did not clear the square\n" << app.Err();

    const std::vector<Image> undo = EditMenuLines();
    ASSERT_GE(undo.size(), 3u) << "no Edit menu";
    // The shortcut stands on the Undo line as on the Cut line below it: ink in the right half.
    const std::vector<Rect> undoRuns = Runs(undo[0]), cutRuns = Runs(undo[1]);
    ASSERT_GE(cutRuns.size(), 2u);
    ASSERT_GT(cutRuns.back().x, undo[1].width / 2);
    EXPECT_GT(undoRuns.size() >= 2 ? undoRuns.back().x : 0, undo[0].width / 2)
        << "the Undo line shows no shortcut";
    KeepShot(undo[0], "undomenu-undo");

    // Ctrl+Z brings the square back; the line now names the redo.
    ASSERT_TRUE(desk.Key("ctrl+z"));
    ASSERT_TRUE(WaitForSquare(true)) << "Ctrl+Z did not bring the square back\n" << app.Err();
    const std::vector<Image> redo = EditMenuLines();
    ASSERT_GE(redo.size(), 1u) << "no Edit menu";
    KeepShot(redo[0], "undomenu-redo");
    const std::vector<Rect> redoRuns = Runs(redo[0]);
    ASSERT_FALSE(redoRuns.empty());
    ASSERT_FALSE(undoRuns.empty());
    const Rect word{0, 0, std::max(undoRuns[0].Right(), redoRuns[0].Right()), undo[0].height};
    EXPECT_GT(CountDiffering(undo[0], redo[0], word, 60), 10) << "the menu reads the same after the undo";
    EXPECT_GT(redoRuns.size() >= 2 ? redoRuns.back().x : 0, redo[0].width / 2)
        << "the Redo line shows no shortcut";

    // The second Ctrl+Z clears it again, and the line reads as it did first.
    ASSERT_TRUE(desk.Key("ctrl+z"));
    ASSERT_TRUE(WaitForSquare(false)) << "the second Ctrl+Z did not clear the square again\n" << app.Err();
    const std::vector<Image> again = EditMenuLines();
    ASSERT_GE(again.size(), 1u) << "no Edit menu";
    EXPECT_EQ(CountDiffering(undo[0], again[0], {}, 60), 0) << "the menu does not read Undo again";
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
