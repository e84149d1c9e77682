// Style clause texts as written, read back by the statement parsers, and the
// equality rules of the style blocks.
#include "geometry/styleclause.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "geometry/stylecmp.h"
#include "kestrel/clauses.h"
#include "tests/kestrel/kestrel_test_util.h"

namespace {

// Compares the clause writers with exact texts, then hands written texts to the statement parsers
// and checks that the same style comes back. The small wrappers give each writer a buffer and
// return the result as a string; no length is passed, so every clause must fit in
// kStyleClauseSize. The round trips mostly rely on the equality functions, so a difference those
// functions ignore goes unseen there, and the last test fixes which differences they ignore.
std::string Pen(PenStyle p) {
    char b[kStyleClauseSize];
    PenClauseText(p, b);
    return b;
}
std::string Line(PenStyle p) {
    char b[kStyleClauseSize];
    LineClauseText(p, b);
    return b;
}
std::string Brush(BrushStyle x) {
    char b[kStyleClauseSize];
    BrushClauseText(x, b);
    return b;
}
std::string Symbol(SymbolStyle s) {
    // Filled beforehand so a test can see that a symbol of unknown kind writes nothing.
    char b[kStyleClauseSize] = "untouched";
    SymbolClauseText(s, b);
    return b;
}
std::string Font(FontStyle f) {
    char b[kStyleClauseSize];
    FontClauseText(f, b);
    return b;
}

// The flag 1 and the white outline together are written as 257, that is 1 + 256. Rotation is held
// in tenths, so 455 is written as 45.5.
SymbolStyle FontSymbol(std::int16_t rotation) {
    SymbolStyle s{};
    s.kind = kSymbolFont;
    s.shape = 65;
    s.size = 24;
    s.fontFlags = 1;
    s.whiteOutline = 1;
    std::strcpy(s.fontName, "Liberation Sans");
    s.rotation = rotation;
    return s;
}

TEST(StyleClause, Texts) {
    EXPECT_EQ("Pen (1,2,16711680) ", Pen(PenStyle{1, 2, 0, 0xFF0000}));
    EXPECT_EQ("Brush (5,255) ", Brush(BrushStyle{5, 255, 0xFFFFFF, 1}));
    // A transparent brush leaves out its back colour whatever the value; the opaque one below
    // writes it as a third number.
    EXPECT_EQ("Brush (5,255) ", Brush(BrushStyle{5, 255, 12345, 1}));
    EXPECT_EQ("Brush (5,255,65280) ", Brush(BrushStyle{5, 255, 65280, 0}));
    // The third number appears only when it is not zero, so a Line clause has either four numbers
    // or three.
    EXPECT_EQ("Line (1,2,4,0) ", Line(PenStyle{1, 2, 4, 0}));
    EXPECT_EQ("Line (1,2,0) ", Line(PenStyle{1, 2, 0, 0}));
    SymbolStyle v{};
    v.shape = 35;
    v.colour = 16711680;
    v.size = 12;
    EXPECT_EQ("Symbol (35,16711680,12) ", Symbol(v));
    EXPECT_EQ("Symbol (65,0,24,\"Liberation Sans\",257,45.5) ", Symbol(FontSymbol(455)));
    // A whole number of units is written without a decimal part: 450 gives 45, not 45.0.
    EXPECT_EQ("Symbol (65,0,24,\"Liberation Sans\",257,45) ", Symbol(FontSymbol(450)));
    EXPECT_EQ("Symbol (65,0,24,\"Liberation Sans\",257,0) ", Symbol(FontSymbol(0)));
    SymbolStyle bm{};
    bm.kind = kSymbolBitmap;
    std::strcpy(bm.bitmapName, "PIN1.BMP");
    bm.size = 18;
    bm.bitmapStyle = 3;
    EXPECT_EQ("Symbol (\"PIN1.BMP\",0,18,3) ", Symbol(bm));
    SymbolStyle bad{};
    bad.kind = 7;
    EXPECT_EQ("untouched", Symbol(bad));
    FontStyle f{};
    std::strcpy(f.faceName, "Arial");
    f.style = 1;
    f.halo = 1;
    f.pointSize = 10;
    f.backColour = 0xFFFFFF;
    // The halo adds 256 to the style, 1 + 256 = 257, and brings the back colour with it. Without a
    // halo both disappear. Unlike the other clauses, this one has no space at its end.
    EXPECT_EQ("Font (\"Arial\",257,10,0,16777215)", Font(f));
    f.halo = 0;
    EXPECT_EQ("Font (\"Arial\",1,10,0)", Font(f));
    char b[kStyleClauseSize];
    LabelPositionText(3, b);
    EXPECT_STREQ(" Position Above Right", b);
    // Positions outside the known range, here -1 and 9, give the keyword with no place after it.
    LabelPositionText(-1, b);
    EXPECT_STREQ(" Position ", b);
    LabelPositionText(9, b);
    EXPECT_STREQ(" Position ", b);
}

TEST(StyleClause, WrittenTextsParseBackToTheSameBlocks) {
    QueuedErrors q;
    PenStyle pens[] = {{1, 2, 0, 0xFF0000}, {25, 5, 0, 0x123456}, {0, 1, 0, 0}};
    for (const PenStyle& p : pens) {
        std::string t = Pen(p);
        // The parser is not given the cursor as an argument, so the cursor must exist before the
        // call, and the string it points into must live as long.
        TextCursor c(t.c_str());
        PenStyle got{};
        ASSERT_EQ(1, ParsePenClause(&got)) << t;
        EXPECT_TRUE(PenEqual(&p, &got)) << t;
    }
    // The third brush is transparent, so its text has no back colour to read back; BrushEqual
    // still matches because it skips that colour for transparent brushes.
    BrushStyle brushes[] = {{2, 255, 0xFFFFFF, 0}, {5, 255, 65280, 0}, {5, 255, 0xFFFFFF, 1}};
    for (const BrushStyle& b : brushes) {
        std::string t = Brush(b);
        TextCursor c(t.c_str());
        BrushStyle got{};
        ASSERT_EQ(1, ParseBrushClause(&got)) << t;
        EXPECT_TRUE(BrushEqual(&b, &got)) << t;
    }
    SymbolStyle v{};
    v.shape = 35;
    v.colour = 0xFF;
    v.size = 12;
    for (const SymbolStyle& s : {v}) {
        std::string t = Symbol(s);
        TextCursor c(t.c_str());
        SymbolStyle got{};
        ASSERT_EQ(1, ParseSymbolClause(&got)) << t;
        EXPECT_TRUE(SymbolEqual(&s, &got)) << t;
    }
    FontStyle f{};
    std::strcpy(f.faceName, "Arial");
    f.style = 1;
    f.halo = 1;
    f.pointSize = 10;
    f.foreColour = 0xFF;
    f.backColour = 0xFFFFFF;
    {
        std::string t = Font(f);
        TextCursor c(t.c_str());
        FontStyle got{};
        ASSERT_EQ(1, ParseFontClause(&got)) << t;
        // The fields are checked one by one because FontEqual can accept fonts whose back colours
        // differ.
        EXPECT_STREQ("Arial", got.faceName);
        EXPECT_EQ(10, got.pointSize);
        EXPECT_EQ(1, got.halo);
        EXPECT_EQ(0xFFFFFFu, got.backColour);
        EXPECT_EQ(0xFFu, got.foreColour);
    }
}

TEST(StyleClause, Equality) {
    // Both have 1 as their second value, and then width, colour and the rest are ignored. With 2
    // there, as in the next pair, a different extra is enough to make them unequal.
    PenStyle a{1, 1, 0, 0xFF}, b{7, 1, 3, 0x00FF00};
    EXPECT_TRUE(PenEqual(&a, &b));
    PenStyle c{1, 2, 0, 0x01000000 | 0xFF}, d{1, 2, 0, 0xFF};
    EXPECT_TRUE(PenEqual(&c, &d));  // the high byte does not count
    d.extra = 1;
    EXPECT_FALSE(PenEqual(&c, &d));
    // Pattern 2 ignores the back colour even when the brush is not transparent; pattern 5 below
    // ignores it only while transparent is set.
    BrushStyle s1{2, 5, 1, 0}, s2{2, 5, 9, 0};
    EXPECT_TRUE(BrushEqual(&s1, &s2));
    BrushStyle h1{5, 5, 1, 1}, h2{5, 5, 9, 1};
    EXPECT_TRUE(BrushEqual(&h1, &h2));
    h1.transparent = 0;
    h2.transparent = 0;
    EXPECT_FALSE(BrushEqual(&h1, &h2));
    SymbolStyle b1{}, b2{};
    b1.kind = b2.kind = kSymbolBitmap;
    std::strcpy(b1.bitmapName, "pin.bmp");
    std::strcpy(b2.bitmapName, "PIN.BMP");
    // The styles are 7 and 19, and both come down to 3 once the ignored bits are removed. The
    // bitmap names also match despite their case.
    b1.bitmapStyle = 3 | 4;
    b2.bitmapStyle = 3 | 16;  // bits 2 and 4 do not count
    EXPECT_TRUE(SymbolEqual(&b1, &b2));
    SymbolStyle f1 = FontSymbol(0), f2 = FontSymbol(0);
    std::strcpy(f2.fontName, "LIBERATION SANS");
    // Font names, unlike bitmap names, must match in case.
    EXPECT_FALSE(SymbolEqual(&f1, &f2));
    FontStyle g1{}, g2{};
    g1.backColour = 1;
    g2.backColour = 2;
    EXPECT_TRUE(FontEqual(&g1, &g2));
    // Back colours 1 and 2 begin to count only once the fonts are opaque.
    g1.opaque = g2.opaque = 1;
    EXPECT_FALSE(FontEqual(&g1, &g2));
}

}  // namespace
