// Fonts and text boxes: face substitution down to an installed face, sizes
// clamped, metrics of the font actually used, lines wrapped by word and by
// character.
#include "draw/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "draw/textbox.h"
#include "pwlwin/src/pwl_window.h"
#include "tests/support/drawrecorder.h"
#include "tests/support/drawwindow.h"

namespace {

FontStyle Font(const char* face, int size) {
    FontStyle f{};
    std::strncpy(f.faceName, face, 31);
    f.pointSize = static_cast<std::int16_t>(size);
    return f;
}

struct RecorderFonts {
    DrawRecorder rec;
    RecorderFonts() { FontListInit(); }
    ~RecorderFonts() { FontListFree(); }
};

TEST(Fonts, FacesFallBackThroughTheTableToAnInstalledFace) {
    RecorderFonts r;
    char out[32];
    FontLookup("Helvetica", out);
    EXPECT_STREQ("Liberation Sans", out);
    FontLookup("Times New Roman", out);
    EXPECT_STREQ("Liberation Serif", out);
    FontLookup("Courier", out);
    EXPECT_STREQ("Liberation Mono", out);
    FontLookup("dejavu sans", out);
    EXPECT_STREQ("DejaVu Sans", out);
    FontLookup("No Such Face", out);  // not in the table: unchanged
    EXPECT_STREQ("No Such Face", out);
    // Selecting it still draws with an installed face, and says so.
    FontStyle f = Font("No Such Face", 12);
    FontSelect(kWin, &f);
    ASSERT_FALSE(r.rec.of("font").empty());
    EXPECT_EQ("Liberation Sans", r.rec.of("font").back().text);
    FontStyle used;
    ASSERT_TRUE(FontRecFromDc(kWin, &used));
    EXPECT_STREQ("Liberation Sans", used.faceName);
    FontStyle kept;
    ASSERT_TRUE(WinGetFontRecord(kWin, &kept, nullptr));
    EXPECT_STREQ("No Such Face", kept.faceName);  // the window keeps the record as given
    // The face the program added for the lookup is not listed as installed.
    char name[32];
    for (int i = 0; FontListGetNthShown(i, name, sizeof name); ++i) EXPECT_STRNE("No Such Face", name);
    FontWindowGone(kWin);
}

// A font chosen through the window layer's font commands comes back as the
// face the window's device draws, the chosen size and style, in the system's
// text colours; the window keeps its own font.
TEST(Fonts, ALayerFontIsReadBackAsTheFaceTheDeviceGives) {
    RecorderFonts r;
    FontStyle own = Font("DejaVu Serif", 9);
    FontSelect(kWin, &own);
    PwlFont chosen{};
    std::strncpy(chosen.face, "Helvetica", sizeof chosen.face - 1);
    chosen.size = 14;
    chosen.style = 1 | 4;
    FontStyle out;
    FontRecApplyScaled(kWin, &chosen, &out);
    EXPECT_STREQ("Liberation Sans", out.faceName);
    EXPECT_EQ(14, out.pointSize);
    EXPECT_EQ(5u, out.style);
    EXPECT_EQ(0x000000u, out.foreColour);
    EXPECT_EQ(0xFFFFFFu, out.backColour);
    FontStyle kept;
    std::int16_t angle = -1;
    ASSERT_TRUE(WinGetFontRecord(kWin, &kept, &angle));
    EXPECT_STREQ("DejaVu Serif", kept.faceName);
    EXPECT_EQ(9, kept.pointSize);
    EXPECT_EQ(0, angle);
    FontWindowGone(kWin);
    // A window with no font of its own is left with none.
    FontRecApplyScaled(kWin, &chosen, &out);
    EXPECT_STREQ("Liberation Sans", out.faceName);
    EXPECT_FALSE(WinGetFontRecord(kWin, &kept, nullptr));
}

TEST(Fonts, SizesAreClampedToOneTo999Points) {
    RecorderFonts r;
    DrawLogFont lf;
    for (auto [size, height] : {std::pair{0, -1}, std::pair{2000, -1332}, std::pair{10, -13}}) {
        FontStyle f = Font("Liberation Sans", size);
        FontSelect(kWin, &f);
        std::memset(&lf, 0, sizeof lf);
        FontRecToLogFont(kWin, &f, 0, &lf);
        (void)lf;
        ASSERT_FALSE(r.rec.of("font").empty());
    }
    FontStyle big = Font("Liberation Sans", 2000);
    FontSelect(kWin, &big);
    FontStyle used;
    FontRecFromDc(kWin, &used);
    EXPECT_EQ(999, used.pointSize);
    FontStyle tiny = Font("Liberation Sans", 0);
    FontSelect(kWin, &tiny);
    FontRecFromDc(kWin, &used);
    EXPECT_EQ(1, used.pointSize);
    FontWindowGone(kWin);
}

TEST(Fonts, MetricsComeFromTheFaceActuallyUsed) {
    DrawTestWindow win(64, 64);
    ASSERT_TRUE(win.ok);
    FontListInit();
    auto Metrics = [&](const char* face) {
        FontStyle f = Font(face, 20);
        FontSelect(win.w, &f);
        std::int32_t l = 0, a = 0, d = 0;
        DrawFontMetrics(win.w, &l, &a, &d);
        return std::tuple{l, a, d, DrawTextWidth(win.w, "Wide words", 10)};
    };
    auto liberation = Metrics("Liberation Sans");
    auto serif = Metrics("Liberation Serif");
    EXPECT_EQ(liberation, Metrics("Arial"));
    EXPECT_EQ(liberation, Metrics("No Such Face"));
    EXPECT_EQ(serif, Metrics("Times New Roman"));
    EXPECT_NE(std::get<3>(liberation), std::get<3>(serif));
    FontWindowGone(win.w);
    FontListFree();
}

TEST(TextBox, WrapAtBlanksOrCutAWordWiderThanTheLine) {
    RecorderFonts r;  // 7 pixels a character
    FontStyle f = Font("Liberation Sans", 10);
    char out[64];
    const char* rest = WrapTextLine(kWin, 42, &f, "abcd efgh", out, sizeof out);
    EXPECT_STREQ("abcd", out);
    EXPECT_STREQ("efgh", rest);
    rest = WrapTextLine(kWin, 42, &f, "abcdefghij", out, sizeof out);
    EXPECT_STREQ("abcdef", out);
    EXPECT_STREQ("ghij", rest);
    rest = WrapTextLine(kWin, 42, &f, "ab\r\ncd", out, sizeof out);
    EXPECT_STREQ("ab", out);
    EXPECT_STREQ("cd", rest);
    rest = WrapTextLine(kWin, 3, &f, "abc", out, sizeof out);  // nothing fits: an empty line
    EXPECT_STREQ("", out);
    rest = WrapTextLine(kWin, 420, &f, "abcdefghij", out, 6);  // the buffer bounds the line
    EXPECT_STREQ("abcd", out);
}

TEST(TextBox, ParagraphByWordsAndBoxLinesByCharacters) {
    RecorderFonts r;
    FontStyle f = Font("Liberation Sans", 10);
    PwlRect rect{0, 0, 200, 50};
    DrawTextParagraph(kWin, &rect, &f, "one two three");
    std::vector<DrawCall> texts = r.rec.of("text");
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ("one two", texts[0].text);
    EXPECT_EQ("three", texts[1].text);
    EXPECT_EQ(10, texts[0].b);  // baseline: top + ascent
    EXPECT_EQ(24, texts[1].b);  // one line height (14) further
    EXPECT_EQ(28, rect.top);

    r.rec.clear();
    PwlRect box{0, 0, 100, 42};
    DrawTextBoxLines(kWin, &box, &f, "abcd efghij", 0);
    texts = r.rec.of("text");
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ("abcd e", texts[0].text);  // broken at any character
    EXPECT_EQ("fghij", texts[1].text);
    EXPECT_EQ(0, texts[0].a);

    r.rec.clear();
    PwlRect small{0, 0, 20, 42};
    DrawTextBoxLines(kWin, &small, &f, "abcdefghijklmnopqrstuvwxyz", 1);
    texts = r.rec.of("text");
    ASSERT_EQ(2u, texts.size());  // more lines than fit: from the top, stopping at the bottom
    EXPECT_EQ(10, texts[0].b);
    r.rec.clear();
    PwlRect tall{0, 0, 100, 42};
    DrawTextBoxLines(kWin, &tall, &f, "ab", 1);
    texts = r.rec.of("text");
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ((100 - 14) / 2 + 10, texts[0].b);  // centred vertically
    EXPECT_EQ((42 - 14) / 2, texts[0].a);        // and horizontally
    FontWindowGone(kWin);
}

TEST(Fonts, RotatedBoxFillsWithoutOutline) {
    DrawRecorder rec;
    rec.pen = DrawDevPen{3, 2, 0, 0x111111};
    PwlRect r{10, 10, 20, 30};
    DrawRotatedBox(kWin, &r, 3600, 0xFF);
    ASSERT_EQ(1u, rec.of("rectangle").size());
    EXPECT_EQ(21, rec.of("rectangle")[0].rect[2]);  // one pixel larger on the right and bottom
    EXPECT_EQ(31, rec.of("rectangle")[0].rect[3]);
    EXPECT_EQ(1, rec.of("rectangle")[0].pen.pattern);
    DrawRotatedBox(kWin, &r, 900, 0xFF);
    ASSERT_EQ(1u, rec.of("polygon").size());
    const DrawCall p = rec.of("polygon")[0];
    EXPECT_EQ(15, p.h(0));  // a quarter turn about the centre (20, 15)
    EXPECT_EQ(25, p.v(0));
    EXPECT_EQ(3, rec.pen.width);  // the window's pen again
}

TEST(TextBox, ColourSwap) {
    std::uint32_t out = 0;
    ColourRgbSwap(0xFF112233u, &out);
    EXPECT_EQ(0x00332211u, out);
}

}  // namespace
