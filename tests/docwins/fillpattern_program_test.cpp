// Region fills by pattern, drawn by the built program into saved pictures:
// the bitmap patterns (12 and up) are patterns, each its own, and a brush
// without a background colour shows what lies under it between its marks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kFillMark{255, 0, 0};
const Rgb kFillBack{0, 0, 255};
const Rgb kFillUnder{0, 255, 0};

// A map 2 inches square over (0, 0) (100, 100) of the table Fills, made by
// `inserts`, under which a green square fills the whole view when `under`.
std::string FillMap(const std::string& inserts, bool under) {
    std::string s = std::string(kWorkspaceHeader) +
                    "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                    "Dim o As Object\n"
                    "Create Table Fills (P Integer) File \"fills.tab\"\n"
                    "Create Map For Fills CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n" +
                    inserts + "Commit Table Fills\n";
    if (under)
        s += "Create Table Under (P Integer) File \"under.tab\"\n"
             "Create Map For Under CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
             "Create Rect Into Variable o (-10, -10) (110, 110) Pen (1, 1, 0) Brush (2, 65280, 65280)\n"
             "Insert Into Under (P, Obj) Values (0, o)\n"
             "Commit Table Under\n"
             "Map From Fills, Under\n";
    else
        s += "Map From Fills\n";
    return s +
           "Set Window FrontWindow() Width 2 Height 2 Units \"in\"\n"
           "Set Map Center (50, 50) Zoom 100 Units \"m\"\n"
           "Save Window FrontWindow() As \"fills.png\" Type \"PNG\" Resolution 96\n";
}

std::string FillSquare(int pattern, double x, double y, double size, const std::string& brush) {
    return "Create Rect Into Variable o (" + std::to_string(x) + ", " + std::to_string(y) + ") (" +
           std::to_string(x + size) + ", " + std::to_string(y + size) + ") Pen (1, 1, 0) Brush (" +
           std::to_string(pattern) + brush + ")\nInsert Into Fills (P, Obj) Values (" +
           std::to_string(pattern) + ", o)\n";
}

// The 8 x 8 cell of the picture at (x, y), as marks ('#') and others.
std::string FillCell(const Image& im, int x, int y) {
    std::string cell;
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 8; ++dx) cell += im.At(x + dx, y + dy).Near(kFillMark, 40) ? '#' : '.';
    return cell;
}

int FillCount(const Image& im, const Rect& r, const Rgb& c) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (im.At(x, y).Near(c, 40)) ++n;
    return n;
}

}  // namespace

// Patterns 12 to 71, each in a square of its own: every one shows marks in
// the brush colour and background in the background colour, and no two show
// the same cell; pattern 11 is solid.
TEST(FillPatterns, EveryBitmapPatternIsAPatternOfItsOwn) {
    RunOptions o;
    PrepareRunFolders(&o);
    std::string inserts;
    // Eight squares a row, 12.5 m (24 pixels) apart, each 10 m across.
    for (int p = 11; p <= 71; ++p) {
        const int i = p - 11;
        inserts += FillSquare(p, (i % 8) * 12.5, 100 - (i / 8 + 1) * 12.5, 10, ", 16711680, 255");
    }
    const RunResult run = RunStatements(FillMap(inserts, false), o);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    Image im;
    ASSERT_TRUE(im.LoadPng(o.workDir + "/fills.png")) << run.Describe();
    ASSERT_EQ(im.width, 192);
    std::set<std::string> cells;
    for (int p = 11; p <= 71; ++p) {
        SCOPED_TRACE("pattern " + std::to_string(p));
        const int i = p - 11;
        // The square's inside (it spans 19 pixels from the left of its 24 and
        // from 5 below the top), clear of its edges; cells start on multiples
        // of 8 pixels, where the patterns are aligned.
        const int left = (i % 8) * 24, top = (i / 8) * 24;
        const Rect inside{left + 2, top + 7, 16, 16};
        const int marks = FillCount(im, inside, kFillMark), back = FillCount(im, inside, kFillBack);
        EXPECT_EQ(marks + back, 16 * 16);
        if (p == 11) {
            EXPECT_EQ(back, 0);
            continue;
        }
        EXPECT_GT(marks, 0);
        EXPECT_GT(back, 0);
        const std::string cell = FillCell(im, left + 8, top + 8);
        EXPECT_TRUE(cells.insert(cell).second) << cell;
    }
}

// A brush given without its background colour leaves the background of its
// pattern unpainted, hatches and bitmap patterns alike: the green layer under
// it shows between its marks; with a background colour given it is painted.
TEST(FillPatterns, ABrushWithoutBackgroundShowsWhatLiesUnderIt) {
    struct Case {
        int pattern;
        const char* brush;
        bool transparent;
    } cases[] = {{5, ", 16711680", true},        {12, ", 16711680", true},
                 {44, ", 16711680", true},       {5, ", 16711680, 255", false},
                 {12, ", 16711680, 255", false}, {44, ", 16711680, 255", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pattern) + c.brush);
        RunOptions o;
        PrepareRunFolders(&o);
        const RunResult run = RunStatements(FillMap(FillSquare(c.pattern, 0, 0, 100, c.brush), true), o);
        ASSERT_TRUE(run.Succeeded()) << run.Describe();
        Image im;
        ASSERT_TRUE(im.LoadPng(o.workDir + "/fills.png")) << run.Describe();
        const Rect middle{48, 48, 96, 96};
        const int marks = FillCount(im, middle, kFillMark);
        const int seen = FillCount(im, middle, c.transparent ? kFillUnder : kFillBack);
        EXPECT_GT(marks, 0);
        EXPECT_EQ(marks + seen, 96 * 96);
    }
}
