// Font effects drawn by the shipped program: a halo rings the letters in the
// font's background colour, a shadow lies below and right of them in grey,
// capitals and expanded spacing change the text before it is drawn, and a
// plain text has none of it. One exported picture holds the cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kEffectInk{255, 0, 0}, kEffectHalo{0, 0, 255}, kEffectShadow{128, 128, 128};

// The bounds of the pixels near `colour` inside `area` (empty when none).
Rect ColourBounds(const Image& im, const Rect& area, const Rgb& colour, int tolerance) {
    int x1 = area.x + area.w, y1 = area.y + area.h, x2 = -1, y2 = -1;
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.h, im.height); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.w, im.width); ++x)
            if (im.At(x, y).Near(colour, tolerance)) {
                x1 = std::min(x1, x), y1 = std::min(y1, y);
                x2 = std::max(x2, x), y2 = std::max(y2, y);
            }
    return x2 < 0 ? Rect{} : Rect{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

struct EffectCase {
    const char* what;
    const char* text;
    int x1, y1;  // the box's lower left in map metres (one a pixel, y upward); 200 x 60
    int style;   // the font's style word
};

const EffectCase kEffectCases[] = {
    {"plain", "HH", 20, 300, 0},       {"halo (the background colour blue)", "HH", 300, 300, 256},
    {"shadow", "HH", 560, 300, 32},    {"lower case", "aa", 20, 160, 0},
    {"capitals", "aa", 300, 160, 512}, {"expanded", "HH", 560, 160, 1024},
};

Rect EffectBox(const EffectCase& c) {
    return Rect{c.x1, 400 - (c.y1 + 60), 200, 60};
}

}  // namespace

TEST(TextEffectsInProgram, HaloShadowCapitalsAndSpacingAreDrawn) {
    std::string body =
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
        "Create Table Words (Name Char(10)) File \"words.tab\"\n"
        "Create Map For Words CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
        "Dim o As Object\n";
    for (const EffectCase& c : kEffectCases)
        body += "Create Text Into Variable o \"" + std::string(c.text) + "\" (" + std::to_string(c.x1) +
                ", " + std::to_string(c.y1) + ") (" + std::to_string(c.x1 + 200) + ", " +
                std::to_string(c.y1 + 60) + ") Font (\"Arial\", " + std::to_string(c.style) +
                ", 12, 16711680" + (c.style == 256 ? ", 255" : "") +
                ")\nInsert Into Words (Obj) Values (o)\n";
    body +=
        "Map From Words\n"
        "Set Window FrontWindow() Width 8 Height 4 Units \"in\"\n"
        "Set Map Center (400, 200) Zoom 800 Units \"m\"\n"
        "Save Window FrontWindow() As \"effects.png\" Type \"PNG\" Width 8 Units \"in\" Height 4 Units "
        "\"in\" "
        "Resolution 100\n";
    RunOptions o;
    PrepareRunFolders(&o);
    const RunResult run = RunStatements(std::string(kWorkspaceHeader) + body, o);
    ASSERT_TRUE(run.Succeeded()) << run.Describe();
    Image im;
    ASSERT_TRUE(im.LoadPng(o.workDir + "/effects.png")) << run.Describe();
    ASSERT_EQ(im.width, 800);

    Rect ink[6], halo[6], shadow[6];
    for (int i = 0; i < 6; ++i) {
        const Rect box = EffectBox(kEffectCases[i]);
        const Rect near = Rect{box.x - 20, box.y - 20, box.w + 40, box.h + 40}.Intersect(im.Bounds());
        ink[i] = ColourBounds(im, near, kEffectInk, 60);
        halo[i] = ColourBounds(im, near, kEffectHalo, 60);
        shadow[i] = ColourBounds(im, near, kEffectShadow, 24);
        SCOPED_TRACE(kEffectCases[i].what);
        ASSERT_FALSE(ink[i].Empty()) << "no letters near " << box.Describe();
    }
    // Plain: the letters alone.
    EXPECT_TRUE(shadow[0].Empty()) << shadow[0].Describe();
    EXPECT_TRUE(halo[0].Empty()) << halo[0].Describe();
    // Halo: the background colour surrounds the letters on every side.
    ASSERT_FALSE(halo[1].Empty());
    EXPECT_LT(halo[1].x, ink[1].x);
    EXPECT_LT(halo[1].y, ink[1].y);
    EXPECT_GT(halo[1].Right(), ink[1].Right());
    EXPECT_GT(halo[1].y + halo[1].h, ink[1].y + ink[1].h);
    EXPECT_LE(ink[1].x - halo[1].x, 6) << "a halo is a thin ring";
    // Shadow: grey, below and to the right of the letters.
    ASSERT_FALSE(shadow[2].Empty());
    EXPECT_GT(shadow[2].Right(), ink[2].Right());
    EXPECT_GT(shadow[2].y + shadow[2].h, ink[2].y + ink[2].h);
    EXPECT_TRUE(halo[2].Empty()) << "no halo without the halo flag";
    // Capitals: "aa" drawn as "AA" stands taller than the lower-case letters.
    EXPECT_GT(ink[4].h * 10, ink[3].h * 12) << ink[3].Describe() << " " << ink[4].Describe();
    // Expanded: a blank between the letters makes the text wider by its width.
    EXPECT_GT(ink[5].w, ink[0].w + ink[0].h / 5) << ink[0].Describe() << " " << ink[5].Describe();
}
