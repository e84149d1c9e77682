// Style values: makers, attributes, current styles, colours and pen widths.
#include <gtest/gtest.h>

#include "geometry/mapobject.h"
#include "kestrel_lib/builtins.h"
#include "tests/kestrel_lib/fntest.h"

namespace {

// Calls StyleAttr on a style cell and gives the result as text.
std::string Attr(const ValueCell& style, int attr) {
    // The call gets its own copy of the cell, so one style can be queried again and again, as the
    // tests below do with each attribute in turn.
    ValueCell copy{};
    CopyValue(&copy, &style);
    FnOutcome r = CallFn("StyleAttr", {copy, S(attr)});
    // A failure comes back as "!" plus the error text, so one string comparison covers both
    // outcomes: "!644:2" means error 644 raised for argument 2.
    return r.ok ? r.Text() : "!" + r.error;
}

}  // namespace

TEST(StyleFunctions, RgbAndPenWidths) {
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* expected;
    };
    // RGB packs red * 65536 + green * 256 + blue, so 1, 2, 3 gives 65536 + 512 + 3 = 66051. A
    // width in points is stored as points * 10 + 10: 203.7 gives 2047, the largest value accepted,
    // and 204 would need 2050. Values below 10 are pixel widths, which is why 5 cannot be turned
    // into points. PenPattern adds 128 when its second argument is 1 (2 becomes 130) and takes it
    // off when it is 0.
    const Case cases[] = {
        {"RGB", {255, 0, 0}, "16711680"},      {"RGB", {1, 2, 3}, "66051"},
        {"RGB", {256, 0, 0}, "!465:"},         {"RGB", {0, 1.5, 0}, "!465:"},
        {"RGB", {0, 0, -1}, "!465:"},          {"PointsToPenWidth", {1}, "20"},
        {"PointsToPenWidth", {0}, "10"},       {"PointsToPenWidth", {203.7}, "2047"},
        {"PointsToPenWidth", {204}, "!465:"},  {"PointsToPenWidth", {-1}, "!465:"},
        {"PenWidthToPoints", {20}, "1"},       {"PenWidthToPoints", {5}, "!465:"},
        {"PenWidthToPoints", {2048}, "!465:"}, {"IsPenWidthPixels", {5}, "T"},
        {"IsPenWidthPixels", {10}, "F"},       {"IsPenWidthPixels", {3000}, "!465:"},
        {"PenPattern", {2, 1}, "130"},         {"PenPattern", {130, 0}, "2"},
        {"PenPattern", {256, 0}, "!465:"},
    };
    for (const Case& c : cases) {
        std::vector<ValueCell> args;
        for (double a : c.args) args.push_back(N(a));
        FnOutcome r = CallFn(c.name, std::move(args));
        std::string got = r.ok ? r.Text() : "!" + r.error;
        // The message prints the first argument only, so a row needs at least one.
        EXPECT_EQ(got, c.expected) << c.name << "(" << c.args[0] << ")";
    }
}

TEST(StyleFunctions, MakersAndAttributes) {
    // Pattern 130 is 2 with the 128 flag set. Attribute 2 gives the stored number, attribute 5 the
    // pattern without the flag and attribute 6 the flag itself. Attribute 3 is refused for a pen.
    FnOutcome pen = CallFn("MakePen", {S(3), S(130), I(255)});
    ASSERT_TRUE(pen.ok) << pen.error;
    EXPECT_EQ(pen.result.type, kValPen);
    EXPECT_EQ(Attr(pen.result, 1), "3");
    EXPECT_EQ(Attr(pen.result, 2), "130");
    EXPECT_EQ(Attr(pen.result, 4), "255");
    EXPECT_EQ(Attr(pen.result, 5), "2");
    EXPECT_EQ(Attr(pen.result, 6), "T");
    EXPECT_EQ(Attr(pen.result, 3), "!644:2");

    FnOutcome brush = CallFn("MakeBrush", {S(2), I(255), I(-1)});
    ASSERT_TRUE(brush.ok) << brush.error;
    EXPECT_EQ(Attr(brush.result, 1), "2");
    EXPECT_EQ(Attr(brush.result, 2), "255");
    EXPECT_EQ(Attr(brush.result, 3), "-1");
    EXPECT_EQ(Attr(brush.result, 4), "!644:2");

    FnOutcome sym = CallFn("MakeSymbol", {S(35), I(65280), S(12)});
    ASSERT_TRUE(sym.ok) << sym.error;
    EXPECT_EQ(Attr(sym.result, 1), "35");
    EXPECT_EQ(Attr(sym.result, 3), "12");
    EXPECT_EQ(Attr(sym.result, 7), "1");
    // An attribute that belongs to another kind of symbol yields empty text here, not an error.
    EXPECT_EQ(Attr(sym.result, 5), "");

    // The angle is brought into the range of a full turn: -90 degrees reads back as 270.
    FnOutcome fsym = CallFn("MakeFontSymbol", {S(65), I(0), S(10), T("Arial"), S(1), N(-90)});
    ASSERT_TRUE(fsym.ok) << fsym.error;
    EXPECT_EQ(Attr(fsym.result, 4), "270");
    EXPECT_EQ(Attr(fsym.result, 7), "2");
    EXPECT_EQ(Attr(fsym.result, 6), "1");
    SymbolStyle s{};
    ASSERT_TRUE(GetSymbolOfValue(&fsym.result, &s));
    // The record keeps the rotation in tenths of a degree, so 270 is held as 2700.
    EXPECT_EQ(s.rotation, 2700);

    FnOutcome bsym = CallFn("MakeCustomSymbol", {T("pin.bmp"), I(0), S(16), S(3)});
    ASSERT_TRUE(bsym.ok) << bsym.error;
    EXPECT_EQ(Attr(bsym.result, 7), "3");
    EXPECT_EQ(Attr(bsym.result, 8), "pin.bmp");
    EXPECT_EQ(Attr(bsym.result, 1), "0");

    FnOutcome font = CallFn("MakeFont", {T("Arial"), S(1), S(12), I(0), I(-1)});
    ASSERT_TRUE(font.ok) << font.error;
    EXPECT_EQ(Attr(font.result, 3), "12");
    EXPECT_EQ(Attr(font.result, 5), "-1");
    // The size is checked when the font is made: 12 passes above, 1000 is refused.
    FnOutcome bigFont = CallFn("MakeFont", {T("Arial"), S(0), S(1000), I(0), I(-1)});
    EXPECT_FALSE(bigFont.ok);
    EXPECT_EQ(bigFont.errorId, 465);

    FnOutcome notStyle = CallFn("StyleAttr", {N(1), S(1)});
    EXPECT_FALSE(notStyle.ok);
    EXPECT_EQ(notStyle.error, "305:1");
    FnOutcome badPen = CallFn("MakePen", {S(1), T("x"), I(0)});
    EXPECT_EQ(badPen.error, "305:2");
}

TEST(StyleFunctions, CurrentStyles) {
    // The current styles are global state shared with other tests, so they are put back at the
    // end.
    CurrentStylesRec saved = CurrentStyles;
    // The two pens get different colours, so that the colour read back tells which one was
    // returned: 0xFF0000 is 16711680 and 0x00FF00 is 65280.
    CurrentStyles.linePen = PenStyle{4, 2, 0, 0xFF0000};
    CurrentStyles.borderPen = PenStyle{1, 2, 0, 0x00FF00};
    FnOutcome border = CallFn("CurrentBorderPen", {});
    ASSERT_TRUE(border.ok);
    EXPECT_EQ(Attr(border.result, 4), "65280");
    FnOutcome line = CallFn("CurrentLinePen", {});
    EXPECT_EQ(Attr(line.result, 1), "4");
    // After CurrentPen both pens are the line pen.
    FnOutcome pen = CallFn("CurrentPen", {});
    ASSERT_TRUE(pen.ok);
    EXPECT_EQ(Attr(pen.result, 4), "16711680");
    FnOutcome border2 = CallFn("CurrentBorderPen", {});
    // The border pen read 65280 before CurrentPen and reads 16711680 now, so the call changes the
    // shared record. Both earlier reads must therefore come before it.
    EXPECT_EQ(Attr(border2.result, 4), "16711680");
    for (const char* name : {"CurrentBrush", "CurrentSymbol", "CurrentFont"}) {
        FnOutcome r = CallFn(name, {});
        EXPECT_TRUE(r.ok) << name;
        // The expected type comes from the function's own table row, which ties the cell a handler
        // returns to what the table declares.
        EXPECT_EQ(r.result.type, BuiltinResultType(BuiltinAt(BuiltinLookup(name, 9999)))) << name;
    }
    CurrentStyles = saved;
}
