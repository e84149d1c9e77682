/*
 * Checks the default styles chosen for the n-th item of a series, then the smaller helpers for
 * colour, text parsing, linked lists and preferences. A style test passes pointers to its own
 * zeroed structures, and one call fills the pens, brush, font and symbol from the item number and
 * a colour flag. The item number is one-based, so the sequence position k is n - 1. The preference
 * test works on a store that outlives a single call, so it resets that store when it ends.
 */
#include "geometry/styledefaults.h"

#include <gtest/gtest.h>

#include "core/basics.h"
#include "core/colour.h"
#include "geometry/styles.h"

namespace {

// The set holds pointers into this object, so the object must outlive the call that receives it.
// The empty braces zero each style, so a checked value that is not zero was written by the call.
struct Styles {
    PenStyle pen1{}, pen2{};
    BrushStyle brush{};
    FontStyle font{};
    SymbolStyle symbol{};
    DefaultStyleSet set() { return {&pen1, &pen2, &brush, &font, &symbol}; }
};

// In these rows the pattern is 10 + n, so n = 12 gives 22, while the symbol shape stays at 34.
// From n = 7 the colours come back at half brightness.
TEST(StyleDefaults, FirstItemsGetTheColourSequence) {
    const struct {
        int n;
        std::uint32_t colour;
        std::uint32_t pattern;
    } cases[] = {{1, 0xFF0000, 11}, {2, 0x00FF00, 12}, {7, 0x800000, 17},
                 {8, 0x008000, 18}, {9, 0x000080, 19}, {12, 0x008080, 22}};
    for (const auto& c : cases) {
        Styles s;
        StyleDefaultForIndex(c.n, s.set(), 1);
        EXPECT_EQ(s.pen1.colour, c.colour) << c.n;
        EXPECT_EQ(s.brush.foreColour, c.colour) << c.n;
        EXPECT_EQ(s.symbol.colour, c.colour) << c.n;
        EXPECT_EQ(s.brush.pattern, c.pattern) << c.n;
        EXPECT_EQ(s.symbol.shape, 34) << c.n;
    }
}

// Pure red has saturation 1. At 0.5 the green and blue parts become 255 * 0.5 = 127.5, rounded up
// to 128 or 0x80.
TEST(StyleDefaults, SecondRoundHalvesTheSaturation) {
    Styles s;
    StyleDefaultForIndex(13, s.set(), 1);  // k = 12: red again, saturation halved
    EXPECT_EQ(s.brush.foreColour, 0xFF8080u);
}

// With the flag at 0 the brush stays black on white and items differ by pen grey and symbol shape.
// Item 0 gives k = -1, below the start of the sequence, and still has a defined shape.
TEST(StyleDefaults, MonochromeUsesGreysAndShapes) {
    Styles s;
    StyleDefaultForIndex(2, s.set(), 0);  // k = 1
    EXPECT_EQ(s.pen1.colour, 0x404040u);
    EXPECT_EQ(s.symbol.shape, 34);
    EXPECT_EQ(s.brush.foreColour, 0u);
    EXPECT_EQ(s.brush.backColour, 0xFFFFFFu);
    Styles z;
    StyleDefaultForIndex(0, z.set(), 0);
    EXPECT_EQ(z.symbol.shape, 40);
}

// The trip must be exact to the last bit, so the way back has to round and not truncate. White and
// black have no hue and black has value 0, which covers the inputs where a plain formula would
// divide by zero.
TEST(Colour, HsvRoundTrip) {
    const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808000, 0x123456, 0xFFFFFF, 0x000000};
    for (std::uint32_t c : colours) {
        double h, s, v;
        ColorToHsv(c, &h, &s, &v);
        std::uint32_t back = 0;
        ColorRampHsv(h, s, v, &back);
        EXPECT_EQ(back, c) << std::hex << c;
    }
}

TEST(FrameText, TrimAndParse) {
    // A writable array and not a literal, because trimming the right end may write a terminator.
    // The control character 1 is dropped along with the blanks.
    char a[] = "  abc \t\x01";
    EXPECT_STREQ(StrTrimRight(StrTrimLeft(a)), "abc");
    double d = 0;
    const char* end = StrToDouble("12.5xyz", &d);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(*end, 'x');
    EXPECT_DOUBLE_EQ(d, 12.5);
    EXPECT_EQ(StrToDouble("abc", &d), nullptr);
    std::int16_t s = 0;
    // 40000 is above the 16-bit maximum of 32767, so it is refused and not wrapped.
    EXPECT_EQ(StrToShort("40000", &s), nullptr);
    ASSERT_NE(StrToShort("-123", &s), nullptr);
    EXPECT_EQ(s, -123);
    // Starting at 7 shows that a failed parse writes 0 to the output.
    std::int32_t l = 7;
    EXPECT_EQ(StrToLongEx("x", &l, 1), nullptr);
    EXPECT_EQ(l, 0);
    ASSERT_NE(StrToLongEx(" +42 ", &l, 1), nullptr);
    EXPECT_EQ(l, 42);
}

// The last argument picks the end: 1 the tail, 0 the head. The three inserts therefore leave the
// order n[2], n[0], n[1]. Removing a node that is no longer linked, or taking from an empty list,
// answers 0.
TEST(FrameLists, InsertTakeRemove) {
    ListNode n[3];
    ListHeader list;
    ListInit(&list);
    ListInsert(&list, &n[0], 1);
    ListInsert(&list, &n[1], 1);
    ListInsert(&list, &n[2], 0);
    EXPECT_EQ(ListNth(&list, 0), &n[2]);
    EXPECT_EQ(ListNth(&list, 2), &n[1]);
    EXPECT_EQ(ListRemove(&list, &n[0]), 1);
    EXPECT_EQ(ListRemove(&list, &n[0]), 0);
    ListNode* taken = nullptr;
    EXPECT_EQ(ListTake(&list, &taken, 1), 1);
    EXPECT_EQ(taken, &n[1]);
    EXPECT_EQ(ListTake(&list, &taken, 0), 1);
    EXPECT_EQ(taken, &n[2]);
    EXPECT_EQ(ListIsEmpty(&list), 1);
    EXPECT_EQ(ListTake(&list, &taken, 0), 0);
}

TEST(Prefs, BoundsAreChecked) {
    std::int16_t v = 2;
    EXPECT_EQ(PrefsSet(&v, 0, 0, 2), 1);
    std::int16_t got = 0;
    EXPECT_EQ(PrefsGet(&got, 0, 0, 2), 1);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(PrefsGet(&got, 99, 0, 2), 0);
    // A two-byte read at the last byte of the section would run one byte past its end, so the
    // check has to include the length and not just the offset.
    EXPECT_EQ(PrefsGet(&got, 0, kPrefsSectionSize - 1, 2), 0);
    PrefsReset();
}

}  // namespace
