// The GML library's styles: values, clause texts, trees, copies, equality,
// the factories' ranges and the tool settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gmlbridge/base/utilstyles.h"
#include "tests/gmlbridge/gmltest.h"

namespace {

// Turns styles into text so that a whole style can be checked in one comparison: Clause and
// PenClause give the clause a style writes, Tree gives the keys and values of its tree, and At
// gives one key, with "(none)" for a missing one.
class StylesTest : public GmlBaseTest {
  protected:
    template <class T>
    static std::string Clause(const T* style) {
        char buffer[256];
        // The style is not told the size of the buffer, so 256 bytes must hold the longest clause
        // used here; a longer one needs a larger buffer.
        style->GetClause(buffer);
        return buffer;
    }
    static std::string PenClause(const cLineStyle* line) {
        char buffer[128];
        line->GetPenClause(buffer);
        return buffer;
    }
    // A style's tree as "key=value" lines in the order of creation.
    template <class T>
    static std::string Tree(const T* style) {
        PropertyNode* tree = nullptr;
        // ToTree makes the tree and passes it to the caller, who must release it. The iterator
        // walks that tree, so it is deleted first.
        if (!style->ToTree(&tree)) return "(no tree)";
        std::string out;
        UtilString path, value;
        // Paths from the root begin with two backslashes; the + 1 below drops one, which leaves
        // \Pattern=3 for a brush of pattern 3.
        PropertyIterator* it = tree->IterateDeep(nullptr);
        while (it->Next(path, value)) out += std::string(path.c_str() + 1) + "=" + value.c_str() + "\n";
        delete it;
        tree->Release();
        return out;
    }
    static std::string At(PropertyNode* tree, const char* path) {
        const char* text = tree->GetTextAt(path);
        return text ? text : "(none)";
    }
};

TEST_F(StylesTest, LineWidthsPatternsAndClauses) {
    std::unique_ptr<cLineStyle> line(StyleLine::Create(1, 2, 0));
    ASSERT_TRUE(line);
    // Widths in points are kept as tenths of a point plus 10, which sets them apart from pixel
    // widths: 25 tenths is stored as 35 and read back as 2.5 points.
    line->SetWidthInUnit(25, 1);
    EXPECT_EQ(line->GetWidth(), 35);
    EXPECT_FALSE(line->IsWidthInPixels());
    EXPECT_EQ(line->GetWidthInPoints(), 2.5);
    EXPECT_EQ(line->GetWidthInTenthPoints(), 25);
    line->SetWidth(1);
    // The flag is worth 128 and the number is the rest: 130 is 128 + 2. Setting the flag again and
    // then the number 5 gives 128 + 5, which is 133, so each setter leaves the other part alone.
    line->SetPattern(130);
    EXPECT_EQ(PenClause(line.get()), "Pen (1,130,0) ");
    EXPECT_EQ(line->GetPatternNumber(), 2);
    EXPECT_EQ(line->GetPatternFlag(), 1);
    line->TogglePatternFlag();
    EXPECT_EQ(line->GetPattern(), 2);
    line->SetPatternFlag(true);
    line->SetPatternNumber(5);
    EXPECT_EQ(line->GetPattern(), 133);
    line->ClearPatternFlag();
    EXPECT_EQ(line->GetPattern(), 5);
    // The clause prints the colour's low 24 bits; the tree all 32.
    line->SetColor(0xFF00FF00u);
    char text[64];
    line->GetLineClause(text);
    EXPECT_STREQ(text, "Line (1,5,65280) ");
    // LineStyle is derived from the pattern when the tree is made, and not by a fixed offset: 2
    // gives 1 and 1 gives 0, but 5 stays 5. The Pattern key keeps the number as it was set.
    struct Case {
        int pattern;
        const char* lineStyle;
    } cases[] = {{2, "1"}, {1, "0"}, {5, "5"}};
    for (const Case& c : cases) {
        line->SetPattern(c.pattern);
        PropertyNode* tree = nullptr;
        ASSERT_TRUE(line->ToTree(&tree));
        EXPECT_EQ(At(tree, "\\LineStyle"), c.lineStyle);
        EXPECT_EQ(At(tree, "\\Pattern"), std::to_string(c.pattern));
        EXPECT_EQ(At(tree, "\\Color"), "4278255360");
        tree->Release();
    }
    EXPECT_FALSE(line->ToTree(nullptr));
}

TEST_F(StylesTest, BrushesAndTheirInterfaces) {
    const int pattern = 3;
    std::unique_ptr<cBrush> brush(StyleBrush::Create(pattern, 255, 0, true));
    ASSERT_TRUE(brush);
    // A transparent brush leaves its back colour out of the clause; once it is opaque, the back
    // colour is printed as a third value.
    EXPECT_EQ(Clause(brush.get()), "Brush (3,255) ");
    brush->SetTransparent(false);
    brush->SetBackColor(65280);
    EXPECT_EQ(Clause(brush.get()), "Brush (3,255,65280) ");
    EXPECT_EQ(brush->GetInterface(kStyleBrushInterfaceId), brush.get());
    EXPECT_EQ(brush->QueryInterface(kStyleBaseInterfaceId), brush.get());
    UtilGuid other = kStyleBrushInterfaceId;
    other.data4[7] ^= 1;
    EXPECT_EQ(brush->GetInterface(other), nullptr);
    std::unique_ptr<cBrush> clone(brush->Clone());
    EXPECT_TRUE(StyleBrushesEqual(*brush, *clone));
    EXPECT_EQ(Tree(brush.get()), "\\Pattern=3\n\\Forecolor=255\n\\Backcolor=65280\n\\Transparent=FALSE\n");
    const int big = 256;
    EXPECT_EQ(StyleBrush::Create(big, 0, 0, false), nullptr);
}

TEST_F(StylesTest, FontsClausesAndStyleWords) {
    std::unique_ptr<cFont> font(StyleFont::Create());
    font->SetStyle(1);
    EXPECT_EQ(Clause(font.get()), "Font (\"Arial\",1,12,0)");
    font->SetStyle(257);
    font->SetBackColor(255);
    // With style 257, which is 256 + 1, and a back colour set, the clause has a fifth value; with
    // style 1 above it has four.
    EXPECT_EQ(Clause(font.get()), "Font (\"Arial\",257,12,0,255)");
    font->SetStyle(1025);
    EXPECT_EQ(font->GetStyleBit0(), 1);
    EXPECT_EQ(font->GetStyleBit10(), 1);
    EXPECT_EQ(font->GetStyle(), 1025u);
    PropertyNode* tree = nullptr;
    ASSERT_TRUE(font->ToTree(&tree));
    // The tree splits the style word: Style gets the low eight bits and ExtStyle the rest, shifted
    // down by eight. 1025 is 1024 + 1, so the two are 1 and 4.
    EXPECT_EQ(At(tree, "\\ExtStyle"), "4");
    EXPECT_EQ(At(tree, "\\Style"), "1");
    EXPECT_EQ(At(tree, "\\Description"), "Arial");
    EXPECT_EQ(At(tree, "\\Rotation"), "(none)");
    tree->Release();
    // At most 31 characters of a name.
    font->SetName("A font name that is much too long to be kept whole");
    EXPECT_EQ(std::string(font->GetName()).size(), 31u);
    std::unique_ptr<cFont> copy(StyleFont::CreateCopy(font.get()));
    EXPECT_STREQ(copy->GetName(), font->GetName());
    EXPECT_EQ(copy->GetStyle(), 1025u);
}

TEST_F(StylesTest, EqualityOfLinesAndBrushes) {
    const int none = 1, solid = 2, hatch = 5;
    std::unique_ptr<cLineStyle> a(StyleLine::Create(3, none, 1)), b(StyleLine::Create(7, none, 2));
    // With pattern 1 neither width nor colour counts, so widths 3 and 7 compare equal; once both
    // have pattern 5, the same two lines differ.
    EXPECT_TRUE(StyleLinesEqual(*a, *b));
    a->SetPattern(hatch);
    b->SetPattern(hatch);
    EXPECT_FALSE(StyleLinesEqual(*a, *b));
    std::unique_ptr<cBrush> x(StyleBrush::Create(solid, 9, 1, false)),
        y(StyleBrush::Create(solid, 9, 2, false));
    // The back colour does not count for a solid brush, nor for a hatched one that is transparent;
    // for an opaque hatch, 1 against 2 makes the brushes differ.
    EXPECT_TRUE(StyleBrushesEqual(*x, *y));
    x->SetPattern(hatch);
    y->SetPattern(hatch);
    EXPECT_FALSE(StyleBrushesEqual(*x, *y));
    x->SetTransparent(true);
    y->SetTransparent(true);
    EXPECT_TRUE(StyleBrushesEqual(*x, *y));
}

TEST_F(StylesTest, TheLineFactoryChecksRangesAndMendsZeroWidths) {
    // A width of 0 with pattern 5 is mended to width 1 and pattern 2, but with pattern 1 the 0
    // stands. A width of 10 also becomes 1. Widths of 2048 and -1 and a pattern of 256 are refused
    // with null, so their wanted values go unused.
    struct Case {
        std::int16_t width;
        int pattern;
        bool made;
        std::int16_t wantWidth;
        int wantPattern;
    } cases[] = {{0, 5, true, 1, 2},     {0, 1, true, 0, 1},    {10, 2, true, 1, 2},
                 {2048, 2, false, 0, 0}, {1, 256, false, 0, 0}, {-1, 2, false, 0, 0}};
    for (const Case& c : cases) {
        std::unique_ptr<cLineStyle> line(StyleLine::Create(c.width, c.pattern, 0));
        ASSERT_EQ(line != nullptr, c.made) << c.width << "/" << c.pattern;
        if (!line) continue;
        EXPECT_EQ(line->GetWidth(), c.wantWidth);
        EXPECT_EQ(line->GetPattern(), c.wantPattern);
    }
    std::unique_ptr<cLineStyle> line(StyleLine::Create(1, 2, 0));
    // The setter takes a width that Create would refuse, and CreateCopy keeps it, so the width of
    // an existing line may lie outside the factory's range.
    line->SetWidth(3000);
    std::unique_ptr<cLineStyle> copy(StyleLine::CreateCopy(line.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetWidth(), 3000);
}

TEST_F(StylesTest, SymbolsClausesAndTrees) {
    std::unique_ptr<cSymbol> vector(StyleSymbol::Create(kSymbolVector));
    EXPECT_EQ(Clause(vector.get()), "Symbol (35,0,12) ");
    EXPECT_TRUE(vector->IsValid());
    EXPECT_EQ(vector->AsVectorSymbol()->GetRotation(), -3600);
    EXPECT_EQ(vector->AsFontSymbol(), nullptr);

    std::unique_ptr<cFont> arial(StyleFont::Create());
    arial->SetStyleBit0(true);
    std::unique_ptr<cSymbol> font(StyleSymbol::CreateFontSymbol(65, arial.get(), 450, 255, 12));
    ASSERT_TRUE(font);
    // The rotation goes in as tenths of a degree: 450 is printed as 45 and kept as 450 in the
    // tree. The 1 before it is the font's style, set through bit 0.
    EXPECT_EQ(Clause(font.get()), "Symbol (65,255,12,\"Arial\",1,45) ");
    EXPECT_EQ(font->AsFontSymbol()->GetSymbolChar(), 'A');
    PropertyNode* tree = nullptr;
    ASSERT_TRUE(font->ToTree(&tree));
    EXPECT_EQ(At(tree, "\\Type"), "1");
    EXPECT_EQ(At(tree, "\\Font\\Rotation"), "450");
    EXPECT_EQ(At(tree, "\\Font\\Description"), "Arial");
    tree->Release();

    const StyleColor black = 0;
    std::unique_ptr<cSymbol> bitmap(StyleSymbol::CreateBitmap(7, "Ambu1-32.bmp", 1, black, 12));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(Clause(bitmap.get()), "Symbol (\"Ambu1-32.bmp\",0,12,1) ");
    // The 7 passed first to CreateBitmap does not come back as the code: the symbol and its tree
    // both give 0 until SetCode is called.
    EXPECT_EQ(bitmap->GetCode(), 0);
    ASSERT_TRUE(bitmap->ToTree(&tree));
    EXPECT_EQ(At(tree, "\\Bitmap\\Transparent"), "TRUE");
    EXPECT_EQ(At(tree, "\\Code"), "0");
    tree->Release();
    bitmap->AsBitmapSymbol()->SetName("");
    bitmap->SetCode(3);
    bitmap->AsBitmapSymbol()->SetName("");
    EXPECT_STREQ(bitmap->AsBitmapSymbol()->GetName(), "Ambu1-32.bmp");
    EXPECT_EQ(bitmap->GetCode(), 3);
}

TEST_F(StylesTest, SymbolsCompareAndCopyWithinTheirKind) {
    const StyleColor black = 0;
    std::unique_ptr<cSymbol> upper(StyleSymbol::CreateBitmap(0, "A.BMP", 0, black, 12));
    std::unique_ptr<cSymbol> lower(StyleSymbol::CreateBitmap(0, "a.bmp", 0, black, 12));
    // Bitmap names are compared without regard to case but font names with it: A.BMP equals a.bmp,
    // while Arial and arial differ below.
    EXPECT_TRUE(upper->Equals(lower.get()));
    std::unique_ptr<cFont> arial(StyleFont::Create());
    std::unique_ptr<cFont> lowerArial(StyleFont::Create());
    lowerArial->SetName("arial");
    std::unique_ptr<cSymbol> f1(StyleSymbol::CreateFontSymbol(65, arial.get(), 0, black, 12));
    std::unique_ptr<cSymbol> f2(StyleSymbol::CreateFontSymbol(65, lowerArial.get(), 0, black, 12));
    EXPECT_FALSE(f1->Equals(f2.get()));
    std::unique_ptr<cSymbol> vector(StyleSymbol::Create(kSymbolVector));
    vector->SetCode(40);
    // A copy from another kind fails and leaves the code at 40; Assign is the call that can change
    // a symbol's kind.
    EXPECT_FALSE(vector->CopyFrom(f1.get()));
    EXPECT_EQ(vector->GetCode(), 40);
    EXPECT_FALSE(vector->Equals(f1.get()));
    // 49 is too large for a vector or bitmap symbol, while a font symbol of 200 is valid.
    // CreateCopy refuses a symbol that is not valid, unlike the line copy, which keeps a width of
    // 3000.
    vector->SetSize(49);
    EXPECT_FALSE(vector->IsValid());
    EXPECT_EQ(StyleSymbol::CreateCopy(vector.get()), nullptr);
    upper->SetSize(49);
    EXPECT_FALSE(upper->IsValid());
    f1->SetSize(200);
    EXPECT_TRUE(f1->IsValid());
    EXPECT_EQ(StyleSymbol::CreateVector(35, black, 60, 0), nullptr);
    EXPECT_EQ(StyleSymbol::Create(3), nullptr);
}

TEST_F(StylesTest, AssignReplacesASymbolOfAnotherKindAndCopiesInPlaceOtherwise) {
    cSymbol* slot = StyleSymbol::Create(kSymbolVector);
    std::unique_ptr<cSymbol> other(StyleSymbol::Create(kSymbolVector));
    other->SetCode(50);
    cSymbol* before = slot;
    // Assign takes the pointer by reference. For the same kind it copies the values in place and
    // the pointer stays; for another kind, as below, it puts a new object in the slot, and the
    // earlier pointer must not be used after that.
    ASSERT_TRUE(StyleSymbol::Assign(slot, other.get()));
    EXPECT_EQ(slot, before);
    EXPECT_EQ(slot->GetCode(), 50);
    std::unique_ptr<cSymbol> font(StyleSymbol::Create(kSymbolFont));
    ASSERT_TRUE(StyleSymbol::Assign(slot, font.get()));
    EXPECT_EQ(slot->GetKind(), kSymbolFont);
    EXPECT_FALSE(StyleSymbol::Assign(slot, nullptr));
    delete slot;
}

TEST_F(StylesTest, TextStylesWithAndWithoutACalloutPen) {
    std::unique_ptr<cFont> font(StyleFont::Create());
    std::unique_ptr<cTextStyle> text(StyleText::CreateFrom(font.get(), nullptr));
    ASSERT_TRUE(text);
    // Without a pen the getters still answer, with all bits set for the colour, -1 for the width
    // and 0 for the pattern, while the setter fails. The colour comes as a pointer that can be
    // read even then.
    EXPECT_EQ(*text->GetCalloutPenColor(), 0xFFFFFFFFu);
    EXPECT_EQ(text->GetCalloutPenWidth(), -1);
    EXPECT_EQ(text->GetCalloutPenPattern(), 0);
    EXPECT_FALSE(text->SetCalloutPenWidth(3));
    EXPECT_EQ(StyleText::CreateFrom(nullptr, nullptr), nullptr);
    text->SetFontStyleBit4(true);
    EXPECT_EQ(text->GetFont()->GetStyleBit4(), 1);
    std::unique_ptr<cTextStyle> full(StyleText::Create());
    ASSERT_TRUE(full->GetCalloutPen());
    EXPECT_TRUE(text->CopyFrom(full.get()));
    EXPECT_EQ(text->GetCalloutPenWidth(), 1);
}

TEST_F(StylesTest, TheDefaultToolSettingsTree) {
    // The argument picks the kind of symbol the settings start with; a number that is no kind,
    // such as 9 below, gives null.
    std::unique_ptr<cToolSettings> tools(cToolSettings::CreateImpl(kSymbolVector));
    ASSERT_TRUE(tools);
    PropertyNode* tree = nullptr;
    ASSERT_TRUE(tools->ToTree(&tree));
    EXPECT_EQ(At(tree, "\\Pen\\Pattern"), "2");
    EXPECT_EQ(At(tree, "\\Brush\\Forecolor"), "16777215");
    EXPECT_EQ(At(tree, "\\LinePen\\LineWidth"), "1");
    EXPECT_EQ(At(tree, "\\Symbol\\Code"), "35");
    EXPECT_EQ(At(tree, "\\Font\\Description"), "Arial");
    EXPECT_EQ(At(tree, "\\CalloutPen\\Color"), "0");
    // The keys in their order of creation.
    std::string keys;
    PropertyChildEnum* top = tree->EnumChildren("\\");
    while (PropertyNode* n = top->NextNode()) keys += std::string(n->GetName()) + " ";
    delete top;
    EXPECT_EQ(keys, "Pen Brush LinePen Symbol Font CalloutPen ");
    tree->Release();
    EXPECT_EQ(cToolSettings::CreateImpl(9), nullptr);
}

TEST_F(StylesTest, ToolSettingsSetValuesAndCopy) {
    std::unique_ptr<cToolSettings> tools(cToolSettings::CreateImpl(kSymbolBitmap));
    cSymbol* symbol = tools->GetSymbol();
    const char* name = symbol->AsBitmapSymbol()->GetName();
    EXPECT_TRUE(tools->SetSymbolValues(20, 7, 255));
    // The values are written into the present symbol, so a pointer taken before the call stays
    // good. The arguments run size, code, colour.
    EXPECT_EQ(tools->GetSymbol(), symbol);
    EXPECT_EQ(symbol->GetCode(), 7);
    EXPECT_EQ(symbol->GetSize(), 20);
    EXPECT_STREQ(symbol->AsBitmapSymbol()->GetName(), name);
    const int dash = 4;
    EXPECT_TRUE(tools->SetBorderPenValues(0xFF, 3, dash));
    EXPECT_EQ(tools->GetBorderPen()->GetWidth(), 3);
    std::unique_ptr<cToolSettings> other(cToolSettings::CreateImpl(kSymbolFont));
    // The other settings start with a font symbol and end with a bitmap one, so a symbol pointer
    // taken from them before the copy must not be used after it.
    other->CopyFrom(*tools);
    EXPECT_EQ(other->GetSymbol()->GetKind(), kSymbolBitmap);
    EXPECT_EQ(other->GetBorderPen()->GetPattern(), dash);
    EXPECT_TRUE(tools->GetArea()->Equals(other->GetArea()));
    EXPECT_FALSE(tools->SetCalloutPen(nullptr));
}

TEST_F(StylesTest, ClauseTextsSurviveTheTripThroughTheirTrees) {
    // Each style's tree read back into a style of the same values gives the same clause.
    const int hatch = 6;
    std::unique_ptr<cLineStyle> line(StyleLine::Create(35, hatch, 0x123456));
    std::unique_ptr<cBrush> brush(StyleBrush::Create(hatch, 0xABCDEF, 0x010203, false));
    std::unique_ptr<cFont> font(StyleFont::Create());
    font->SetName("DejaVu Sans");
    font->SetStyle(0x105);
    font->SetSize(14);
    font->SetBackColor(0xFFEEDD);
    PropertyNode* lt = nullptr;
    PropertyNode* bt = nullptr;
    PropertyNode* ft = nullptr;
    ASSERT_TRUE(line->ToTree(&lt) && brush->ToTree(&bt) && font->ToTree(&ft));
    std::int16_t width = 0;
    std::int32_t pattern = 0, brushPattern = 0;
    std::uint32_t colour = 0, fore = 0, back = 0, style = 0, ext = 0, fontFore = 0, fontBack = 0;
    bool transparent = true, opaque = true;
    std::int16_t size = 0;
    ASSERT_TRUE(lt->GetShortAt("\\LineWidth", width) && lt->GetIntAt("\\Pattern", pattern) &&
                lt->GetULongAt("\\Color", colour));
    ASSERT_TRUE(bt->GetIntAt("\\Pattern", brushPattern) && bt->GetULongAt("\\Forecolor", fore) &&
                bt->GetULongAt("\\Backcolor", back) && bt->GetBoolAt("\\Transparent", transparent));
    ASSERT_TRUE(ft->GetULongAt("\\Style", style) && ft->GetULongAt("\\ExtStyle", ext) &&
                ft->GetShortAt("\\Size", size) && ft->GetULongAt("\\Forecolor", fontFore) &&
                ft->GetULongAt("\\Backcolor", fontBack) && ft->GetBoolAt("\\Opaque", opaque));
    std::unique_ptr<cLineStyle> line2(StyleLine::Create(width, pattern, colour));
    std::unique_ptr<cBrush> brush2(StyleBrush::Create(brushPattern, fore, back, transparent));
    std::unique_ptr<cFont> font2(StyleFont::Create());
    font2->SetName(ft->GetTextAt("\\Description"));
    // Joins the two halves of the style word again: Style 5 and ExtStyle 1 give 5 | 256, which is
    // 261, the 0x105 set above.
    font2->SetStyle(style | (ext << 8));
    font2->SetSize(size);
    font2->SetForeColor(fontFore);
    font2->SetBackColor(fontBack);
    font2->SetOpaque(opaque);
    EXPECT_EQ(PenClause(line2.get()), PenClause(line.get()));
    EXPECT_EQ(Clause(brush2.get()), Clause(brush.get()));
    EXPECT_EQ(Clause(font2.get()), Clause(font.get()));
    // Two clauses could agree and both be wrong, so the text itself is checked too; its last
    // value, 16772829, is 0xFFEEDD.
    EXPECT_EQ(Clause(font.get()), "Font (\"DejaVu Sans\",261,14,0,16772829)");
    lt->Release();
    bt->Release();
    ft->Release();
}

}  // namespace
