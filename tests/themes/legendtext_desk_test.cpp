// The theme legend's rows on the desktop: each range's label, and its count
// in brackets clear of the label's last digit, in a legend inside its map and
// in the picture the map is saved as.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/desktop/mappixels.h"
#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

// The runs of text ink in one row of a legend, left to right; ink runs closer
// than three blank columns are one word.
struct InkWord {
    int left, right;
};

bool LegTextInk(const Image& im, int x, int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
        const Rgb c = im.At(x, y);
        if (c.r < 110 && c.g < 110 && c.b < 110) return true;
    }
    return false;
}

std::vector<InkWord> LegTextWords(const Image& im, int from, int to, int top, int bottom) {
    std::vector<InkWord> words;
    int blank = 3;
    for (int x = from; x < to && x < im.width; ++x) {
        if (!LegTextInk(im, x, top, bottom)) {
            ++blank;
            continue;
        }
        if (blank >= 3 || words.empty())
            words.push_back(InkWord{x, x});
        else
            words.back().right = x;
        blank = 0;
    }
    return words;
}

// A pixel of a red range symbol: red, or red blended with the white around
// it (full red stays full) where a smoothed outline covers the pixel only
// in part.
bool LegTextRed(const Rgb& c) {
    return c.r >= 240 && c.r - std::max(c.g, c.b) >= 64;
}

// The box of the red symbol pixels in one row of `area` (w 0: none).
Rect LegTextRedRun(const Image& im, const Rect& area, int y) {
    int x1 = -1, x2 = -1;
    for (int x = area.x; x < area.Right() && x < im.width; ++x)
        if (LegTextRed(im.At(x, y))) {
            if (x1 < 0) x1 = x;
            x2 = x;
        }
    return x1 < 0 ? Rect{} : Rect{x1, y, x2 - x1 + 1, 1};
}

long LegTextRedCount(const Image& im, const Rect& area) {
    long n = 0;
    for (int y = area.y; y < area.Bottom() && y < im.height; ++y)
        for (int x = area.x; x < area.Right() && x < im.width; ++x) n += LegTextRed(im.At(x, y));
    return n;
}

// The legend's rows: the bands of rows that hold a red range symbol in `area`.
std::vector<Rect> LegTextSymbolRows(const Image& im, const Rect& area) {
    std::vector<Rect> rows;
    bool inside = false;
    for (int y = area.y; y < area.Bottom() && y < im.height; ++y) {
        const Rect line = LegTextRedRun(im, area, y);
        const bool red = line.w > 0;
        if (red && !inside) rows.push_back(line);
        if (red) {
            Rect& r = rows.back();
            const int right = std::max(r.Right(), line.Right());
            r.x = std::min(r.x, line.x);
            r.w = right - r.x;
            r.h = y + 1 - r.y;
        }
        inside = red;
    }
    return rows;
}

// Each row: the numbers of its range, "to" between them, and the count last,
// apart from the last number by the blanks before the bracket. The widths of
// the rows' words, top to bottom, in `widths`.
void ExpectCountsClearOfLabels(const Image& im, const Rect& area, const std::string& where,
                               std::vector<int>* widths) {
    const std::vector<Rect> rows = LegTextSymbolRows(im, area);
    ASSERT_EQ(rows.size(), 2u) << where;
    for (const Rect& row : rows) {
        std::vector<InkWord> words =
            LegTextWords(im, row.Right() + 2, row.Right() + 160, row.y - 2, row.Bottom() + 2);
        // A frame's edge to the right is no word.
        while (!words.empty() && words.back().right - words.back().left < 2) words.pop_back();
        ASSERT_EQ(words.size(), 4u) << where << ": the words of the row at " << row.Describe();
        const InkWord &number = words[2], &count = words[3];
        EXPECT_GE(count.left - number.right, 4) << where << ": the count touches the label";
        // "(4)" is narrower than a number of six digits or more.
        EXPECT_LT(2 * (count.right - count.left), number.right - number.left) << where;
        for (const InkWord& w : words) widths->push_back(w.right - w.left);
    }
}

class LegendTextOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("legtext-"); }
};

TEST_F(LegendTextOnDesk, RangeCountsStandClearOfTheirLabelsOnScreenAndSaved) {
    if (DeskNotReady()) return;
    // Ranges of the towns whose labels differ in width, so that the legend
    // centres its rows: the counts then still follow their labels.
    ASSERT_TRUE(WriteExampleWorkspace(
        "leg.kws",
        "Open Table \"towns.tab\"\nMap From Towns\n"
        "Shade 1 With Population Ranges 0 : 100000 Symbol (35, 12632256, 9), 100000 : 250000 Symbol (35, "
        "16711680, 14), 250000 : 1000000 Symbol (35, 16711680, 18), 1000000 : 10000000 Symbol (35, 16711680, "
        "24)\n"
        "Set Legend Layer 1 Count On\n"
        // The towns out of sight: the legend's symbols are the only red in the map.
        "Set Map Center (100, 0)\n"
        "Set Next Document Parent WindowInfo(FrontWindow(), 12) Style 1\nCreate Legend\n"
        "Save Window FrontWindow() As \"legend.png\" Type \"PNG\"\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"leg.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    const Rect corner{0, 0, frame.area.w, frame.area.h};
    bool shown = false;
    Image im = desk.WaitForPicture(
        frame.area, [&](const Image& i) { return LegTextRedCount(i, corner) > 40; }, 15000, &shown);
    im = desk.WaitForStill(frame.area);
    KeepShot(im, "legtext-window");
    ASSERT_TRUE(shown) << "no legend in the map\n" << app.Err();
    std::vector<int> onScreen, inPicture;
    ExpectCountsClearOfLabels(im, corner, "legend in the map", &onScreen);
    Image saved;
    ASSERT_TRUE(WaitUntil([&] { return saved.LoadPng(options.workDir + "/legend.png"); }, ScaledMs(15000)))
        << app.Err();
    ExpectCountsClearOfLabels(saved, saved.Bounds(), "legend in the saved map", &inPicture);
    // The same texts in the same fonts: their glyphs as far apart in the picture as on the screen.
    EXPECT_EQ(onScreen, inPicture);
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
