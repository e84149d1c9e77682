// Texts drawn by the shipped program fill their boxes: each text of a map is
// drawn in the font that fits its box at the view's scale, its lines spaced
// as asked, justified within the box and turned about the box's lower left
// corner. One exported picture holds a table of cases, each checked by where
// its ink falls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kInk{255, 0, 0};

// The ink's bounds inside `area` (empty when there is none).
Rect InkBounds(const Image& im, const Rect& area) {
    int x1 = area.x + area.w, y1 = area.y + area.h, x2 = -1, y2 = -1;
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.h, im.height); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.w, im.width); ++x)
            if (im.At(x, y).Near(kInk, 90)) {
                x1 = std::min(x1, x), y1 = std::min(y1, y);
                x2 = std::max(x2, x), y2 = std::max(y2, y);
            }
    return x2 < 0 ? Rect{} : Rect{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

// Runs of rows holding ink inside `area`, top to bottom: the drawn lines.
std::vector<std::pair<int, int>> InkBands(const Image& im, const Rect& area) {
    std::vector<std::pair<int, int>> bands;
    bool in = false;
    for (int y = area.y; y < area.y + area.h; ++y) {
        bool ink = false;
        for (int x = area.x; x < area.x + area.w && !ink; ++x) ink = im.At(x, y).Near(kInk, 90);
        if (ink && !in) bands.push_back({y, y});
        if (ink) bands.back().second = y;
        in = ink;
    }
    return bands;
}

struct TextCase {
    const char* what;
    const char* text;    // statement text of the string
    int x1, y1, x2, y2;  // the box in map metres (one metre a pixel, y upward)
    const char* clauses;
};

// The picture is 800 x 400 pixels over (0, 0)-(800, 400).
const TextCase kCases[] = {
    {"one line", "\"HHHH\"", 20, 300, 220, 360, ""},
    {"three lines double spaced", "\"HH\\nHH\\nHH\"", 300, 200, 420, 380, " Spacing 2"},
    {"right justified", "\"HH\"", 500, 300, 780, 360, " Justify Right"},
    {"centred", "\"HH\"", 500, 200, 780, 260, " Justify Center"},
    {"turned a quarter", "\"HHHH\"", 60, 20, 260, 70, " Angle 90"},
    {"one and a half spaced", "\"HH\\nHH\"", 500, 20, 640, 160, " Spacing 1.5"},
    // Its upright box lies right of the picture; turned upside down about the
    // box's lower left corner it lies inside, and is drawn there.
    {"turned into the picture", "\"HHHH\"", 810, 60, 950, 100, " Angle 180"},
};

// The box of a case in picture pixels.
Rect PictureBox(const TextCase& c) {
    return Rect{c.x1, 400 - c.y2, c.x2 - c.x1, c.y2 - c.y1};
}

}  // namespace

TEST(TextLayoutInProgram, EachTextFillsItsBoxInTheFontThatFitsIt) {
    std::string body =
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
        "Create Table Words (Name Char(10)) File \"words.tab\"\n"
        "Create Map For Words CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
        "Dim o As Object\n";
    for (const TextCase& c : kCases)
        body += "Create Text Into Variable o " + std::string(c.text) + " (" + std::to_string(c.x1) + ", " +
                std::to_string(c.y1) + ") (" + std::to_string(c.x2) + ", " + std::to_string(c.y2) +
                ") Font (\"Arial\", 0, 12, 16711680)" + c.clauses + "\nInsert Into Words (Obj) Values (o)\n";
    body +=
        "Map From Words\n"
        "Set Window FrontWindow() Width 8 Height 4 Units \"in\"\n"
        "Set Map Center (400, 200) Zoom 800 Units \"m\"\n"
        "Save Window FrontWindow() As \"texts.png\" Type \"PNG\" Width 8 Units \"in\" Height 4 Units \"in\" "
        "Resolution 100\n";
    RunOptions o;
    PrepareRunFolders(&o);
    const RunResult run = RunStatements(std::string(kWorkspaceHeader) + body, o);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    Image im;
    ASSERT_TRUE(im.LoadPng(o.workDir + "/texts.png")) << run.Describe();
    ASSERT_EQ(im.width, 800);
    ASSERT_EQ(im.height, 400);
    im.SavePng(o.workDir + "/seen.png");

    for (const TextCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const Rect box = PictureBox(c);
        // Cases lie 40 pixels apart or more: what is drawn near a box is its own.
        const Rect near{box.x - 20, box.y - 20, box.w + 40, box.h + 40};
        const Rect ink = InkBounds(im, near.Intersect(im.Bounds()));
        const std::string where = "ink " + ink.Describe() + " box " + box.Describe();
        if (std::string(c.clauses).find("Angle") == std::string::npos) {
            ASSERT_GT(ink.w, 0) << "no ink near " << box.Describe();
            // Within the box, upright.
            EXPECT_GE(ink.x, box.x) << where;
            EXPECT_LE(ink.x + ink.w, box.x + box.w + 1) << where;
            EXPECT_GE(ink.y, box.y) << where;
            EXPECT_LE(ink.y + ink.h, box.y + box.h + 1) << where;
        }
    }
    auto inkOf = [&](int i) { return InkBounds(im, PictureBox(kCases[i])); };
    // One line: the letters take most of the box's height (capitals of a
    // font whose line fits the box), and start at its left.
    {
        const Rect ink = inkOf(0), box = PictureBox(kCases[0]);
        EXPECT_GE(ink.h, box.h / 2) << ink.Describe();
        EXPECT_LE(ink.x - box.x, 8) << ink.Describe();
    }
    // Three lines double spaced: five line heights in the box, three bands of
    // ink two line heights apart.
    {
        const Rect box = PictureBox(kCases[1]);
        const auto bands = InkBands(im, box);
        ASSERT_EQ(bands.size(), 3u);
        const double line = box.h / 5.0;
        EXPECT_NEAR(bands[1].first - bands[0].first, 2 * line, 3);
        EXPECT_NEAR(bands[2].first - bands[1].first, 2 * line, 3);
        EXPECT_LE(bands[0].second - bands[0].first + 1, line + 1);
    }
    // One and a half: two lines in 2.5 line heights, 1.5 apart.
    {
        const Rect box = PictureBox(kCases[5]);
        const auto bands = InkBands(im, box);
        ASSERT_EQ(bands.size(), 2u);
        EXPECT_NEAR(bands[1].first - bands[0].first, 1.5 * box.h / 2.5, 3);
    }
    // Right: the ink ends at the box's right edge; centred: its middle is the box's.
    {
        const Rect ink = inkOf(2), box = PictureBox(kCases[2]);
        EXPECT_LE(box.x + box.w - (ink.x + ink.w), 8) << ink.Describe();
        EXPECT_GT(ink.x - box.x, box.w / 3) << ink.Describe();
        const Rect mid = inkOf(3), mbox = PictureBox(kCases[3]);
        EXPECT_NEAR(mid.CenterX(), mbox.CenterX(), 4) << mid.Describe();
    }
    // Upside down: the ink lies left of and below the box's corner, inside the picture.
    {
        const Rect ink = InkBounds(im, Rect{650, 400 - 70, 150, 70});
        EXPECT_GT(ink.w, 60) << ink.Describe();
        EXPECT_GE(ink.y, 400 - 60 - 2) << ink.Describe();
    }
    // A quarter turn about the lower left corner: the line rises from there,
    // taller than wide, to the left of the corner's vertical.
    {
        const TextCase& c = kCases[4];
        const Rect ink = InkBounds(im, Rect{0, 150, 120, 250});
        ASSERT_GT(ink.w, 0);
        EXPECT_GT(ink.h, ink.w) << ink.Describe();
        EXPECT_LE(ink.x + ink.w, c.x1 + 2) << ink.Describe();
        EXPECT_LE(ink.y + ink.h, 400 - c.y1 + 2) << ink.Describe();
    }
}

namespace {

// A text made by CreateText at a label point: where its ink lies from the
// point, by placement, in an export of 1 metre a pixel.
struct PlacedCase {
    const char* what;
    int x, y;  // the label point in map metres
    int placement, offset;
};
const PlacedCase kPlaced[] = {
    {"centred on the point", 150, 300, 0, 0}, {"below right, offset", 400, 300, 8, 10},
    {"above left, offset", 650, 300, 1, 10},  {"right of the point", 150, 100, 5, 0},
    {"left of the point", 400, 100, 4, 0},
};

std::string PlacedStatements(const std::string& picture, int resolution) {
    std::string body =
        "Create Table Words (Name Char(10)) File \"words.tab\"\n"
        "Create Map For Words CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
        "Insert Into Words (Obj) Values (CreatePoint(1, 1))\n"
        "Map From Words\n"
        "Set Window FrontWindow() Width 8 Height 4 Units \"in\"\n"
        "Set Map CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
        "Set Map Center (400, 200) Zoom 800 Units \"m\"\n"
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
        "Set Style Font (\"Arial\", 0, 12, 16711680)\n"
        "Dim o As Object\n";
    for (const PlacedCase& c : kPlaced)
        body += "o = CreateText(FrontWindow(), " + std::to_string(c.x) + ", " + std::to_string(c.y) +
                ", \"HHH\", 0, " + std::to_string(c.placement) + ", " + std::to_string(c.offset) +
                ")\nInsert Into Words (Obj) Values (o)\n";
    body += "Print Str$(ObjectInfo(o, 1)) + \" \" + ObjectInfo(o, 3)\n";
    body += "Save Window FrontWindow() As \"" + picture +
            "\" Type \"PNG\" Width 8 Units \"in\" Height 4 Units \"in\" " + "Resolution " +
            std::to_string(resolution) + "\n";
    return std::string(kWorkspaceHeader) + body;
}

}  // namespace

TEST(TextLayoutInProgram, CreateTextLaysTheTextOutFromItsLabelPointAndPlacement) {
    RunOptions o;
    PrepareRunFolders(&o);
    const RunResult run = RunStatements(PlacedStatements("placed.png", 100), o);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    // A text object (type 10) of the string given.
    EXPECT_NE(run.out.find("10 HHH"), std::string::npos) << run.Describe();
    Image im;
    ASSERT_TRUE(im.LoadPng(o.workDir + "/placed.png")) << run.Describe();
    ASSERT_EQ(im.width, 800);
    std::vector<Rect> inks;
    for (const PlacedCase& c : kPlaced) {
        SCOPED_TRACE(c.what);
        const int ax = c.x, ay = 400 - c.y;
        const Rect ink = InkBounds(im, Rect{ax - 110, ay - 60, 220, 120}.Intersect(im.Bounds()));
        inks.push_back(ink);
        ASSERT_GT(ink.w, 0) << "no ink near " << ax << "," << ay;
        const std::string where = ink.Describe() + " from " + std::to_string(ax) + "," + std::to_string(ay);
        switch (c.placement) {
            case 0:
                EXPECT_NEAR(ink.CenterX(), ax, 4) << where;
                EXPECT_NEAR(ink.CenterY(), ay, 5) << where;
                break;
            case 8:
                EXPECT_GE(ink.x, ax + 6) << where;
                EXPECT_GE(ink.y, ay + 6) << where;
                break;
            case 1:
                EXPECT_LE(ink.Right(), ax - 6) << where;
                EXPECT_LE(ink.Bottom(), ay - 6) << where;
                break;
            case 5:
                EXPECT_GE(ink.x, ax - 1) << where;
                EXPECT_LE(ink.x, ax + 8) << where;
                EXPECT_NEAR(ink.CenterY(), ay, 5) << where;
                break;
            case 4:
                EXPECT_LE(ink.Right(), ax + 1) << where;
                EXPECT_GE(ink.Right(), ax - 8) << where;
                EXPECT_NEAR(ink.CenterY(), ay, 5) << where;
                break;
        }
    }
    // The same map exported at twice the resolution draws the texts twice as large.
    RunOptions o2;
    PrepareRunFolders(&o2);
    const RunResult fine = RunStatements(PlacedStatements("fine.png", 200), o2);
    ASSERT_TRUE(fine.Succeeded()) << fine.Describe();
    Image big;
    ASSERT_TRUE(big.LoadPng(o2.workDir + "/fine.png")) << fine.Describe();
    ASSERT_EQ(big.width, 1600);
    const Rect twice = InkBounds(big, Rect{2 * 150 - 220, 2 * 100 - 120, 440, 240}.Intersect(big.Bounds()));
    ASSERT_GT(inks[0].w, 0);
    EXPECT_NEAR(twice.CenterX(), 2 * inks[0].CenterX(), 8) << twice.Describe();
    EXPECT_GT(twice.w, inks[0].w * 3 / 2) << twice.Describe() << " against " << inks[0].Describe();
    EXPECT_LT(twice.w, inks[0].w * 5 / 2) << twice.Describe() << " against " << inks[0].Describe();
}

TEST(TextLayoutInProgram, CreateTextRefusesAPlacementOrOffsetOutOfRange) {
    struct Bad {
        const char* args;
    };
    const Bad cases[] = {{"\"x\", 0, 9, 0"}, {"\"x\", 0, -1, 0"}, {"\"x\", 0, 0, 201"}};
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.args);
        RunOptions o;
        PrepareRunFolders(&o);
        const RunResult run =
            RunStatements(std::string(kWorkspaceHeader) +
                              "Create Table Words (Name Char(10)) File \"words.tab\"\n"
                              "Create Map For Words CoordSys NonEarth Units \"m\" Bounds (0, 0) "
                              "(1000, 1000)\n"
                              "Map From Words\n"
                              "Dim o As Object\n"
                              "o = CreateText(FrontWindow(), 1, 1, " +
                              b.args +
                              ")\n"
                              "Print \"not reached\"\n",
                          o);
        EXPECT_FALSE(run.Succeeded()) << run.Describe();
        EXPECT_EQ(run.out.find("not reached"), std::string::npos) << run.Describe();
        // Reported with the file's line and the argument.
        EXPECT_NE(run.err.find(".kws:8) Argument"), std::string::npos) << run.Describe();
        EXPECT_NE(run.err.find("out of range"), std::string::npos) << run.Describe();
    }
}
