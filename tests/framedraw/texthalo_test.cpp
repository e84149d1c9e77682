// Text with halo, shadow, capitals and expanded spacing: the calls it makes
// and the pixels it leaves.
#include <gtest/gtest.h>

#include <cstring>

#include "draw/text.h"
#include "tests/support/drawrecorder.h"
#include "tests/support/drawwindow.h"

namespace {

// The zeroed record leaves every effect off, so a test shows just the ones it switches on
// afterwards.
FontStyle HaloTestFont(std::uint32_t fore, std::uint32_t back) {
    FontStyle f{};
    std::strcpy(f.faceName, "Liberation Sans");
    f.pointSize = 10;
    f.foreColour = fore;
    f.backColour = back;
    return f;
}

// The test window's font goes at the end of each case.
struct Hooked {
    // Each test declares this after its recorder, so it is destroyed first and the window's font
    // goes while the recorder still exists.
    ~Hooked() { FontWindowGone(kWin); }
};

TEST(TextHalo, RulesOfSizes) {
    EXPECT_EQ(1, TextShadowOffset(nullptr, 20));
    EXPECT_EQ(1, TextHaloWidth(nullptr, 20));
    EXPECT_EQ(2, TextHaloWidth(nullptr, 60));
    EXPECT_EQ(2, TextShadowOffset(nullptr, 40));
    char out[16];
    // Blanks go between characters but not after the last: n characters become 2n - 1, here 3, and
    // the result leaves out the terminator.
    EXPECT_EQ(3, TextSpaceOut(out, "AB", -1, sizeof out));
    EXPECT_STREQ("A B", out);
    // "A B" and its terminator need 4 bytes. With 3 the result stops at "A", with no blank left
    // hanging at the end.
    EXPECT_EQ(1, TextSpaceOut(out, "ABC", -1, 3));  // bounded by the buffer
    EXPECT_STREQ("A", out);
    // The exact fit: 5 characters and the terminator fill all 6 bytes.
    EXPECT_EQ(5, TextSpaceOut(out, "ABC", -1, 6));
    EXPECT_STREQ("A B C", out);
}

TEST(TextHalo, HaloIsEightOffsetCopiesInTheBackgroundColourThenTheText) {
    DrawRecorder rec;  // ascent 10 + descent 3: halo width 1
    Hooked h;
    FontStyle f = HaloTestFont(0xFF0000, 0xFFFFFF);
    f.halo = 1;
    FontSelect(kWin, &f);
    // Selecting a font is recorded too; clearing here leaves just the calls of the drawing.
    rec.clear();
    DrawTextAt(kWin, 100, 50, "ab", 2);
    std::vector<DrawCall> texts = rec.of("text");
    ASSERT_EQ(9u, texts.size());
    for (int i = 0; i < 8; ++i) {
        // No halo copy may land on (101, 51), the place of the text itself.
        EXPECT_NE(texts[static_cast<std::size_t>(i)].a == 101 && texts[static_cast<std::size_t>(i)].b == 51,
                  true);
        EXPECT_GE(texts[static_cast<std::size_t>(i)].a, 100);
        EXPECT_LE(texts[static_cast<std::size_t>(i)].a, 102);
    }
    EXPECT_EQ(101, texts[8].a);  // shifted by the halo width
    EXPECT_EQ(51, texts[8].b);
    EXPECT_EQ(0xFF0000u, rec.fore);  // the font's own colours again
    // Two characters of 7 pixels and one halo pixel on either side make 16.
    EXPECT_EQ(2 * 7 + 2, DrawTextWidth(kWin, "ab", 2));
    std::int32_t l = 0, a = 0, d = 0;
    DrawFontMetrics(kWin, &l, &a, &d);
    // The halo adds its width above and below: 10 + 1 and 3 + 1.
    EXPECT_EQ(11, a);
    EXPECT_EQ(4, d);
    // With the opaque box the halo is not drawn.
    f.opaque = 1;
    FontSelect(kWin, &f);
    rec.clear();
    DrawTextAt(kWin, 100, 50, "ab", 2);
    EXPECT_EQ(1u, rec.of("text").size());
}

TEST(TextHalo, ExpandedAndCapitals) {
    DrawRecorder rec;
    Hooked h;
    FontStyle f = HaloTestFont(0, 0xFFFFFF);
    f.expanded = 1;
    FontSelect(kWin, &f);
    rec.clear();
    DrawTextAt(kWin, 0, 10, "AB", 2);
    ASSERT_EQ(1u, rec.of("text").size());
    EXPECT_EQ("A B", rec.of("text")[0].text);
    // The added blank is measured as well: three characters of 7 pixels.
    EXPECT_EQ(21, DrawTextWidth(kWin, "AB", 2));
    // Expanded spacing stays on, so this checks both changes to the same text.
    f.allCaps = 1;
    FontSelect(kWin, &f);
    rec.clear();
    DrawTextAt(kWin, 0, 10, "ab", 2);
    EXPECT_EQ("A B", rec.of("text")[0].text);
}

TEST(TextHalo, ShadowColours) {
    struct Case {
        std::uint32_t fore, back;
        std::uint8_t opaque;
        std::uint32_t shadow;
    };
    // The shadow differs from both text and background: mid grey under black text, light grey when
    // the text is mid grey, black when light grey is already the background.
    for (Case c : {Case{0, 0xFFFFFF, 0, 0x808080}, Case{0x808080, 0xFFFFFF, 0, 0xC0C0C0},
                   Case{0x808080, 0xC0C0C0, 0, 0}}) {
        DrawRecorder rec;
        Hooked h;
        FontStyle f = HaloTestFont(c.fore, c.back);
        f.style = 32;
        f.opaque = c.opaque;
        FontSelect(kWin, &f);
        std::vector<std::uint32_t> colours;
        // Replaces the recorder's text call to note the colour in force at each one, since
        // rec.fore afterwards tells just the last. The lambda captures nothing and reaches the
        // recorder through self().
        rec.device.text = [](PwlWindow*, int hh, int v, const char* t, std::int32_t n) {
            DrawCall& call = DrawRecorder::rec("text", nullptr, 0);
            call.a = hh, call.b = v, call.c = static_cast<int>(DrawRecorder::self().fore);
            call.text.assign(t, static_cast<std::size_t>(n));
        };
        rec.clear();
        DrawTextAt(kWin, 10, 20, "x", 1);
        std::vector<DrawCall> texts = rec.of("text");
        // The shadow comes first, so the text lies over it.
        ASSERT_EQ(2u, texts.size());
        EXPECT_EQ(c.shadow, static_cast<std::uint32_t>(texts[0].c)) << c.fore;
        EXPECT_EQ(11, texts[0].a);  // down and to the right by the shadow offset
        EXPECT_EQ(c.fore, static_cast<std::uint32_t>(texts[1].c));
    }
}

TEST(TextHalo, HaloPixelsSurroundTheLetters) {
    DrawTestWindow win(64, 32);
    ASSERT_TRUE(win.ok);
    FontListInit();
    FontStyle f = HaloTestFont(0xFF0000, 0xFFFFFF);
    f.pointSize = 16;
    // On black, any white or red pixel must come from the text drawing.
    win.fill(0);
    FontSelect(win.w, &f);
    DrawTextAt(win.w, 4, 24, "HI", 2);
    int plainWhite = win.count(0xFFFFFF, 64, 32), plainRed = win.count(0xFF0000, 64, 32);
    // Without a halo the background colour is not painted, so white in the second picture is the
    // halo's.
    EXPECT_EQ(0, plainWhite);
    EXPECT_GT(plainRed, 20);
    win.fill(0);
    f.halo = 1;
    FontSelect(win.w, &f);
    DrawTextAt(win.w, 4, 24, "HI", 2);
    // The bounds follow the plain text's own red count, not a fixed number of pixels.
    EXPECT_GT(win.count(0xFFFFFF, 64, 32), plainRed / 2);  // the halo
    EXPECT_GT(win.count(0xFF0000, 64, 32), plainRed / 2);  // the letters on it
    FontWindowGone(win.w);
    FontListFree();
}

}  // namespace
