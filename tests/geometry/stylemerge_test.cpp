// Merging chosen pen and font attributes: only the named parts move, the
// result says whether anything changed.
#include "geometry/stylemerge.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

PenStyle Pen(std::int16_t width, std::uint32_t pattern, std::uint32_t colour) {
    PenStyle p{};
    p.width = width;
    p.pattern = pattern;
    p.colour = colour;
    return p;
}

// Compares extra as well, so a merge that touched this field would be noticed.
bool SamePen(const PenStyle& a, const PenStyle& b) {
    return a.width == b.width && a.pattern == b.pattern && a.colour == b.colour && a.extra == b.extra;
}

// The face name must fit the fixed faceName array together with its terminator. Fields not named
// here start at zero.
FontStyle Font(const char* face, std::int16_t size, std::uint32_t style, std::uint32_t fore) {
    FontStyle f{};
    std::strcpy(f.faceName, face);
    f.pointSize = size;
    f.style = style;
    f.foreColour = fore;
    return f;
}

}  // namespace

// The pattern is merged in two pieces. The target has 0x02 and the source 0x85: taking the low
// seven bits gives 0x05 with the target's clear top bit, and taking only the top bit gives 0x80 +
// 0x02 = 0x82. Both flags are needed to get 0x85.
TEST(StyleMerge, PenTakesOnlyTheNamedAttributes) {
    const PenStyle source = Pen(3, 0x85, 0x00FF00);
    struct Case {
        std::uint32_t flags;
        PenStyle expected;
        int changed;
    } cases[] = {
        {0, Pen(1, 2, 0xFF0000), 0},
        {kMergePenWidth, Pen(3, 2, 0xFF0000), 1},
        {kMergePenPattern, Pen(1, 0x05, 0xFF0000), 1},  // the top bit stays
        {kMergePenPatternHigh, Pen(1, 0x82, 0xFF0000), 1},
        {kMergePenColour, Pen(1, 2, 0x00FF00), 1},
        {kMergePenAll, Pen(3, 0x85, 0x00FF00), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        PenStyle target = Pen(1, 2, 0xFF0000);
        target.extra = 7;
        PenStyle expected = c.expected;
        expected.extra = 7;  // never merged
        EXPECT_EQ(c.changed, PenMergeAttrs(&target, &source, c.flags));
        EXPECT_TRUE(SamePen(expected, target));
    }
    // The result depends on values and not on flags: merging everything from an equal pen changes
    // nothing and so answers 0.
    PenStyle same = source;
    EXPECT_EQ(0, PenMergeAttrs(&same, &source, kMergePenAll));
}

// A style flag copies the bit's state and does not merely set it. The source lacks the italic bit
// 0x2, so merging italic clears it in the target and leaves 0x0. Underline and shadow add 0x4 and
// 0x20 to the 0x2 already there, giving 0x26. The halo flag brings the background colour along.
TEST(StyleMerge, FontTakesOnlyTheNamedAttributes) {
    FontStyle source = Font("Courier", 20, 0x1 | 0x4 | 0x20, 0x0000FF);
    source.halo = 1;
    source.backColour = 0xFFFF00;
    source.allCaps = 1;
    struct Case {
        std::uint32_t flags;
        const char* face;
        std::int16_t size;
        std::uint32_t style;
        std::uint32_t fore;
        std::int16_t halo;
        std::uint32_t back;
        std::int16_t caps;
    } cases[] = {
        {0, "Arial", 10, 0x2, 0xFF0000, 0, 0xFFFFFF, 0},
        {kMergeFontName, "Courier", 10, 0x2, 0xFF0000, 0, 0xFFFFFF, 0},
        {kMergeFontSize, "Arial", 20, 0x2, 0xFF0000, 0, 0xFFFFFF, 0},
        {kMergeFontBold, "Arial", 10, 0x3, 0xFF0000, 0, 0xFFFFFF, 0},
        {kMergeFontItalic, "Arial", 10, 0x0, 0xFF0000, 0, 0xFFFFFF, 0},
        {kMergeFontUnderline | kMergeFontShadow, "Arial", 10, 0x26, 0xFF0000, 0, 0xFFFFFF, 0},
        {kMergeFontForeColour, "Arial", 10, 0x2, 0x0000FF, 0, 0xFFFFFF, 0},
        {kMergeFontHalo, "Arial", 10, 0x2, 0xFF0000, 1, 0xFFFF00, 0},
        {kMergeFontCaps, "Arial", 10, 0x2, 0xFF0000, 0, 0xFFFFFF, 1},
        {kMergeFontAll, "Courier", 20, 0x25, 0x0000FF, 1, 0xFFFF00, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        FontStyle target = Font("Arial", 10, 0x2, 0xFF0000);
        // The target differs from the source in each attribute that has a flag. That is why any
        // non-zero flag set in the table has to report a change.
        target.backColour = 0xFFFFFF;
        target.angle = 45;
        EXPECT_EQ(c.flags ? 1 : 0, FontMergeAttrs(&target, &source, c.flags));
        EXPECT_STREQ(c.face, target.faceName);
        EXPECT_EQ(c.size, target.pointSize);
        EXPECT_EQ(c.style, target.style);
        EXPECT_EQ(c.fore, target.foreColour);
        EXPECT_EQ(c.halo, target.halo);
        EXPECT_EQ(c.back, target.backColour);
        EXPECT_EQ(c.caps, target.allCaps);
        EXPECT_EQ(45, target.angle);  // never merged
    }
    // As with the pen, all flags together on equal fonts must report no change.
    FontStyle same = source;
    EXPECT_EQ(0, FontMergeAttrs(&same, &source, kMergeFontAll));
}
