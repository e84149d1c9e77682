// Theme template files: the byte layout of the header and the sections, the
// round trip of every kind the templates carry, the blocks of a large
// individual-values theme, damaged and truncated files, template names that
// could leave the folder, and the compare the settings dialog asks.
#include "themes/thmtemplate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/byteorder.h"
#include "core/errors.h"
#include "res/msgids.h"
#include "tests/themes/themetables.h"
#include "themes/theme.h"
#include "themes/thmgrid.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A switch adds only the sections it governs, so the settings section is written even when all
// five are 0: a pie saved with kTplNone still has sections 3 and 8.
const TemplateSaveOptions kTplAll{1, 1, 1, 1, 1};
const TemplateSaveOptions kTplNone{0, 0, 0, 0, 0};

// A failed write is recorded with EXPECT, not ASSERT, so the bytes still come back and the test
// goes on. A caller that indexes the result must check its size first.
Bytes TplBytes(const ThemeRec* t, const TemplateSaveOptions& o) {
    Bytes b;
    EXPECT_TRUE(ThmTemplateToBytes(&o, t, &b));
    return b;
}

// The sections in file order: id, length and where the body starts.
struct TplSection {
    // The length counts the body alone, without the four bytes of id and length before it. The
    // body is an offset from the start of the file, so fields are read at b.data() + body +
    // offset.
    int id, length;
    std::size_t body;
};
// Needs at least the five header bytes, since the section count at offset 3 is read unchecked. The
// first section's head is at 5 and its body at 9; with a 236-byte body the next head is at 9 + 236
// = 245.
std::vector<TplSection> TplSections(const Bytes& b) {
    std::vector<TplSection> out;
    std::size_t at = 5;
    // The second condition keeps the four-byte head inside the file when the count claims too
    // much. A length that runs past the end also stops the loop here, and the check after it then
    // reports the mismatch.
    for (int i = 0; i < GetU16(b.data() + 3) && at + 4 <= b.size(); ++i) {
        out.push_back({GetU16(b.data() + at), GetU16(b.data() + at + 2), at + 4});
        at += 4 + static_cast<std::size_t>(out.back().length);
    }
    EXPECT_EQ(at, b.size()) << "the sections do not end at the file's end";
    return out;
}

// Builds three ranges, 10 to 20, 20 to 30 and 30 to 40, each with its own brush colour and legend
// text. Several tests below depend on these exact numbers, and the comparison test needs two calls
// to give equal themes.
ThemeRec* TplRanges() {
    ThemeRec* t = ThmNewRanges();
    ThmResizeEntries(t, 3);
    ThmRangesDefaults(t);
    // Entries count from 1 here; entry 0 exists as well and gets its own record among the styles
    // and legend texts.
    for (int i = 1; i <= 3; ++i) {
        ThmSetEntryBounds(t, i, 10.0 * i, 10.0 * i + 10);
        const BrushStyle brush{2, static_cast<std::uint32_t>(0x100000 * i), 0xFFFFFF, 0};
        ThmEntrySetStyleSet(t, i, nullptr, nullptr, &brush, nullptr, nullptr);
        ThmEntrySetLegendText(t, i, ("range " + std::to_string(i)).c_str(), 1);
    }
    ThmSetLegendTitle(t, "Towns", 1);
    // The 1 and the 2 are found again in the settings body at offsets 11 and 14, so changing them
    // here breaks the offset test.
    ThmSetStyleVariation(t, 1, 0, 0, 2);
    ThmSetRangeMethod(t, kThmMethodCustom);
    return t;
}

// A grid theme of four inflections by value, an interpolator with two
// parameters of its own and the cell size, which a template never keeps.
ThemeRec* TplGrid() {
    // The brightness, contrast, angles and scale are all different numbers, so a field written in
    // another's place shows up in the tests that read them back.
    ThemeRec* t = ThmNewGrid();
    ThmGridIdwDefaults(t);
    ThmGridSetParam(t, "Cell Size", 250);
    // Kept values go with positions given as values: the final 0 in the inflection call below
    // means values, where a 1 means percentages.
    ThmGridSetSpreadMethod(t, kGridKeepValue);
    const std::uint32_t colours[4] = {0x0000FF, 0x00FF00, 0xFFFF00, 0xFF0000};
    const double values[4] = {10, 20, 35, 50};
    ThmGridSetInflections(t, 4, colours, values, 0);
    ThmGridSetBrightness(t, 40);
    ThmGridSetContrast(t, 70);
    ThmGridSetGrayscale(t, 1);
    ReliefSetHorizontalAngle(t, 300);
    ReliefSetVerticalAngle(t, 30);
    ReliefSetVerticalScale(t, 12.5);
    return t;
}

// Checks the header, the section ids and the section lengths against a table of expected results.
// A new section, or a changed record size, has to be entered in that table.
TEST(ThemeTemplateFile, HeaderAndSectionsOfEachKindInTheirOrder) {
    struct Case {
        const char* what;
        ThemeRec* theme;
        TemplateSaveOptions options;
        std::vector<int> ids;
        std::vector<int> lengths;  // -1: an array's length, not checked here
    };
    // The cases hold bare pointers into these themes, so the holders must outlive the table and
    // the loop.
    ThemeHolder ranges(TplRanges()), density(ThmNewDensity()), graduated(ThmNewGraduated()), pie(ThmNewPie()),
        bar(ThmNewBar()), values(ThmNewValues()), grid(TplGrid());
    // The counts give the array lengths expected below: three series of 8 bytes and a 4-byte array
    // head make 3 * 8 + 4 = 28.
    ThmSetSeriesCount(pie.t, 3);
    ThmSetSeriesCount(bar.t, 2);
    ThmEntriesRealloc(values.t, 2);
    // Numeric values are stored as 8 bytes each in section 14, which is why two of them take 2 * 8
    // + 4 bytes.
    ThmValuesSetNumeric(values.t, 1);
    // An array body is a 4-byte head and then its records. Three ranges have three bounds records,
    // 3 * 16 + 4 = 52, but four style records, 4 * 110 + 4 = 444, because entry 0 has a style too.
    const Case cases[] = {
        {"ranges, all",
         ranges.t,
         kTplAll,
         {0, 11, 10, 6, 7},
         {236, 3 * 16 + 4, 4 * 110 + 4, 129, 6 * 83 + 4}},
        {"ranges, bounds only", ranges.t, {0, 0, 1, 0, 0}, {0, 11}, {236, 52}},
        {"density, nothing else", density.t, kTplNone, {5}, {20}},
        {"graduated with legend", graduated.t, {1, 0, 0, 0, 0}, {2, 6}, {104, 129}},
        {"pie", pie.t, kTplNone, {3, 8}, {28, 3 * 8 + 4}},
        {"bar", bar.t, kTplNone, {4, 9}, {42, 2 * 8 + 4}},
        {"numeric values", values.t, {0, 0, 0, 1, 1}, {1, 14, 12}, {94, 2 * 8 + 4, 3 * 110 + 4}},
        {"grid with legend", grid.t, {1, 0, 0, 0, 0}, {18, 19, 20, 6}, {208, 2 * 172 + 4, 4 * 12 + 4, 129}},
    };
    for (const Case& c : cases) {
        const Bytes b = TplBytes(c.theme, c.options);
        // Guards the header reads that follow, both here and in TplSections; a shorter result ends
        // the test instead of reading past the buffer.
        ASSERT_GE(b.size(), 5u) << c.what;
        EXPECT_EQ(b[0], 0xD4) << c.what;
        EXPECT_EQ(b[1], 0xD4) << c.what;
        EXPECT_EQ(b[2], c.theme->kind) << c.what;
        EXPECT_EQ(GetU16(b.data() + 3), c.ids.size()) << c.what;
        // The count worked out from the theme and the options must agree with the count the writer
        // put in the header.
        EXPECT_EQ(ThmTemplateSectionCount(c.theme, &c.options), static_cast<int>(c.ids.size())) << c.what;
        const std::vector<TplSection> s = TplSections(b);
        // Has to stop the test on a mismatch, because the loop below indexes the expected ids and
        // lengths by the sections found.
        ASSERT_EQ(s.size(), c.ids.size()) << c.what;
        for (std::size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].id, c.ids[i]) << c.what << " section " << i;
            EXPECT_EQ(s[i].length, c.lengths[i]) << c.what << " section " << i;
        }
    }
}

// Pins single fields to fixed byte positions. A round trip alone would not notice a field that
// moved in the writer and the reader together, though files already saved would then be misread.
TEST(ThemeTemplateFile, FieldsSitAtTheirOffsets) {
    ThemeHolder t(TplRanges());
    const Bytes b = TplBytes(t.t, kTplAll);
    const std::vector<TplSection> s = TplSections(b);
    const unsigned char* ranges = b.data() + s[0].body;
    EXPECT_EQ(ranges[0], 3);                 // n
    EXPECT_EQ(ranges[1], kThmMethodCustom);  // method
    EXPECT_EQ(ranges[11], 1);                // use: a colour ramp
    EXPECT_EQ(ranges[14], 2);                // inflection index
    // The settings end with two 110-byte style records, at 16 and at 126, and 126 + 110 is the
    // body's 236 bytes. Byte 108 of a record holds the presence bits; 13 is 8 + 4 + 1, three
    // styles present, with the brush as bit 0.
    EXPECT_EQ(ranges[16 + 108], 13);         // the inflection set: symbol, line pen, brush
    EXPECT_EQ(ranges[126 + 108], 13);
    // Range bounds: count, element size, then two doubles an entry.
    const unsigned char* bounds = b.data() + s[1].body;
    EXPECT_EQ(GetU16(bounds), 3);
    EXPECT_EQ(GetU16(bounds + 2), 16);
    double low = 0, high = 0;
    // Bounds start with entry 1, so entry 2 is one 16-byte record past the head. The doubles are
    // copied out because the packed layout does not align them: this one lies at file offset 249 +
    // 20 = 269.
    std::memcpy(&low, bounds + 4 + 16, 8);
    std::memcpy(&high, bounds + 4 + 24, 8);
    EXPECT_EQ(low, 20.0);
    EXPECT_EQ(high, 30.0);
    // Entry styles: entry 2's brush (presence bit 0) with its colour as red, green, blue.
    const unsigned char* style = b.data() + s[2].body + 4 + 2 * 110;
    // Styles start with entry 0, so entry 2 is two records past the head, unlike the bounds above.
    EXPECT_EQ(style[108] & 1, 1);
    EXPECT_EQ(style[109], 0);
    // Legend texts: title first, shown and set by the user; then entry 0, 1, ...
    const unsigned char* texts = b.data() + s[4].body + 4;
    // A text record is 83 bytes: 81 for the text and its end, then two flag bytes. Three records
    // come before range 1, which with the three ranges makes the six records counted in the
    // section table.
    EXPECT_STREQ(reinterpret_cast<const char*>(texts), "Towns");
    EXPECT_EQ(texts[81], 1);
    EXPECT_EQ(texts[82], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(texts + 83 * 3), "range 1");
}

TEST(ThemeTemplateFile, EveryKindComesBackAsItWasSaved) {
    ThemeHolder ranges(TplRanges());
    // Each load overwrites this pointer, so the loaded theme goes to a holder of its own before
    // the next load.
    ThemeRec* back = nullptr;
    Bytes b = TplBytes(ranges.t, kTplAll);
    ASSERT_TRUE(ThmTemplateFromBytes(b.data(), b.size(), &back));
    ThemeHolder r(back);
    EXPECT_TRUE(ThmCompareRanges(ranges.t, r.t, 1)) << "ranges differ after the round trip";
    char title[256] = {};
    ThmLegendTitle(r.t, title, sizeof title);
    EXPECT_STREQ(title, "Towns");

    ThemeHolder pie(ThmNewPie());
    ThmSetSeriesCount(pie.t, 3);
    const BrushStyle blue{2, 0x0000FF, 0xFFFFFF, 0};
    ThmSetSeriesBrush(pie.t, 2, &blue);
    ThmSetPieAngle(pie.t, 90);
    ThmSetPieHalf(pie.t, 1);
    // No option is switched on, yet the series count, the brush, the angle and the half setting
    // must all survive, since they belong to the sections a pie always gets.
    b = TplBytes(pie.t, kTplNone);
    ASSERT_TRUE(ThmTemplateFromBytes(b.data(), b.size(), &back));
    ThemeHolder p(back);
    EXPECT_EQ(ThmExprCount(p.t), 3);
    BrushStyle got{};
    ThmSeriesBrush(p.t, 2, &got);
    EXPECT_EQ(got.foreColour, 0x0000FFu);
    EXPECT_EQ(ThmPieAngle(p.t), 90);
    EXPECT_TRUE(ThmPieHalf(p.t));

    ThemeHolder values(ThmNewValues());
    // These values stay text, unlike the numeric ones in the section table, so this covers the
    // other form of the value list.
    ThmEntriesRealloc(values.t, 2);
    ThmEntrySetText(values.t, 1, "Kent");
    ThmEntrySetText(values.t, 2, "Devon");
    b = TplBytes(values.t, kTplAll);
    ASSERT_TRUE(ThmTemplateFromBytes(b.data(), b.size(), &back));
    ThemeHolder v(back);
    EXPECT_TRUE(ThmCompareValues(values.t, v.t));
    EXPECT_TRUE(ThmGetShortFlag(v.t)) << "a stored value list came with the template";
    char text[81] = {};
    ThmEntryLowText(v.t, 2, text, sizeof text);
    EXPECT_STREQ(text, "Devon");

    // The dot value is written but never read back.
    ThemeHolder density(ThmNewDensity());
    ThmDensitySetDotValue(density.t, 250);
    ThmDensitySetDotSize(density.t, 4);
    b = TplBytes(density.t, kTplNone);
    ASSERT_TRUE(ThmTemplateFromBytes(b.data(), b.size(), &back));
    ThemeHolder d(back);
    EXPECT_EQ(ThmDensityDotSize(d.t), 4);
    // A new theme supplies the default dot value to compare with, so the test holds whatever that
    // default is.
    ThemeHolder fresh(ThmNewDensity());
    EXPECT_EQ(ThmDensityDotValue(d.t), ThmDensityDotValue(fresh.t));
}

TEST(ThemeTemplateFile, GridTemplatesKeepInflectionsInterpolatorAndRelief) {
    ThemeHolder grid(TplGrid());
    // Even without options a grid writes three sections: its settings, the interpolator's
    // parameters and the inflections.
    const Bytes b = TplBytes(grid.t, kTplNone);
    const std::vector<TplSection> s = TplSections(b);
    ASSERT_EQ(s.size(), 3u);
    const unsigned char* settings = b.data() + s[0].body;
    EXPECT_STREQ(reinterpret_cast<const char*>(settings), "IDW");
    EXPECT_STREQ(reinterpret_cast<const char*>(settings + 81), "100");
    EXPECT_EQ(GetI16(settings + 162), 40);
    EXPECT_EQ(GetI16(settings + 164), 70);
    EXPECT_EQ(GetU16(settings + 166), 4);
    EXPECT_EQ(GetU16(settings + 168), 2) << "the cell size is not kept";
    EXPECT_EQ(GetI32(settings + 172), 100);
    EXPECT_EQ(settings[176], 1);
    EXPECT_EQ(settings[180], kGridKeepValue);
    double scale = 0;
    // The vertical scale fills the last 8 bytes of the 208-byte body, 200 to 207, so a body cut
    // short loses it first.
    std::memcpy(&scale, settings + 200, 8);
    EXPECT_EQ(scale, 12.5);
    const unsigned char* param = b.data() + s[1].body + 4;
    EXPECT_STREQ(reinterpret_cast<const char*>(param), "Exponent");
    EXPECT_EQ(param[170], 1);
    // An inflection record is 12 bytes: the position as a double, a byte telling percentage from
    // value, then red, green and blue. The third one, 0xFFFF00 at 35, gives FF, FF, 00.
    const unsigned char* third = b.data() + s[2].body + 4 + 2 * 12;
    double at = 0;
    std::memcpy(&at, third, 8);
    EXPECT_EQ(at, 35.0);
    EXPECT_EQ(third[8], 0) << "a position by value";
    EXPECT_EQ(third[9], 0xFF);
    EXPECT_EQ(third[10], 0xFF);
    EXPECT_EQ(third[11], 0);

    ThemeRec* back = nullptr;
    ASSERT_TRUE(ThmTemplateFromBytes(b.data(), b.size(), &back));
    ThemeHolder g(back);
    ASSERT_EQ(g->kind, kThmGrid);
    ASSERT_EQ(ThmGridInflectionCount(g.t), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ThmGridInflectionColor(g.t, i), ThmGridInflectionColor(grid.t, i)) << i;
        EXPECT_EQ(ThmGridInflectionValue(g.t, i), ThmGridInflectionValue(grid.t, i)) << i;
    }
    EXPECT_STREQ(ThmGridInterpolatorName(g.t), "IDW");
    EXPECT_EQ(ThmGridParamCount(g.t), 2);
    double exponent = 0;
    char name[65] = {};
    ASSERT_TRUE(ThmGridParamAt(g.t, 0, name, sizeof name, &exponent));
    EXPECT_STREQ(name, "Exponent");
    EXPECT_EQ(exponent, 2.0);
    EXPECT_EQ(ThmGridBrightness(g.t), 40.0);
    EXPECT_EQ(ThmGridContrast(g.t), 70.0);
    EXPECT_TRUE(ThmGridGrayscale(g.t));
    EXPECT_EQ(ReliefHorizontalAngle(g.t), 300.0);
    EXPECT_EQ(ReliefVerticalScale(g.t), 12.5);

    // A settings body that stops before the relief keeps the relief defaults;
    // one that stops before the spread method leaves it to the first inflection.
    struct Short {
        int length;
        int spread;
    };
    // A body of 184 bytes ends just after the spread method at offset 180; one of 176 ends before
    // it. In the second case the method follows from the first inflection, which is stored by
    // value, so both expect kept values.
    for (const Short c : {Short{184, kGridKeepValue}, Short{176, kGridKeepValue}}) {
        Bytes cut(b.begin(), b.begin() + static_cast<long>(s[0].body));
        // The length field is the two bytes just before the body. It must match the shortened
        // body, or the reader would look for the next section too far on.
        PutU16(cut.data() + s[0].body - 2, static_cast<std::uint32_t>(c.length));
        cut.insert(cut.end(), b.begin() + static_cast<long>(s[0].body),
                   b.begin() + static_cast<long>(s[0].body) + c.length);
        // Continues from the next section's head, four bytes before its body, so the parameters
        // and inflections follow the shortened settings unchanged.
        cut.insert(cut.end(), b.begin() + static_cast<long>(s[1].body) - 4, b.end());
        ThemeRec* shortened = nullptr;
        ASSERT_TRUE(ThmTemplateFromBytes(cut.data(), cut.size(), &shortened)) << c.length;
        ThemeHolder h(shortened);
        EXPECT_EQ(ReliefHorizontalAngle(h.t), 135.0) << c.length;
        EXPECT_EQ(ReliefVerticalScale(h.t), 50.0) << c.length;
        EXPECT_EQ(ThmGridSpreadMethod(h.t), c.spread) << c.length;
        EXPECT_EQ(ThmGridInflectionValue(h.t, 2), 35.0) << c.length;
    }
}

// Growing from 2 to 5 inflections spaces them evenly and blends the colours, dropping fractions: a
// quarter of 0xFF is 63.75, kept as 0x3F. Shrinking to 3 does not blend again; the second colour
// stays 0x3F0000 and the last one moves to the new end.
TEST(ThemeTemplateFile, GridInflectionCountSpreadsAndBlends) {
    ThemeHolder grid(ThmNewGrid());
    ThmGridSetSpreadMethod(grid.t, kGridSpreadPercent);
    const std::uint32_t colours[2] = {0x000000, 0xFF0000};
    const double at[2] = {0, 100};
    ASSERT_TRUE(ThmGridSetInflections(grid.t, 2, colours, at, 1));
    ThmGridSetInflectionCount(grid.t, 5);
    ASSERT_EQ(ThmGridInflectionCount(grid.t), 5);
    const double percents[5] = {0, 25, 50, 75, 100};
    const std::uint32_t blended[5] = {0x000000, 0x3F0000, 0x7F0000, 0xBF0000, 0xFF0000};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ThmGridInflectionPercent(grid.t, i), percents[i]) << i;
        EXPECT_EQ(ThmGridInflectionColor(grid.t, i), blended[i]) << i;
    }
    ThmGridSetInflectionCount(grid.t, 3);
    EXPECT_EQ(ThmGridInflectionCount(grid.t), 3);
    EXPECT_EQ(ThmGridInflectionColor(grid.t, 2), 0xFF0000u) << "the old last colour stays last";
    EXPECT_EQ(ThmGridInflectionColor(grid.t, 1), 0x3F0000u);
}

// A grid template applied to a grid theme: the template's colours at its
// kept values, its interpolator and its colour and relief settings.
TEST(ThemeTemplateFile, AGridTemplatesSettingsReachTheGridTheme) {
    // The target starts with two inflections, other colours and a rounding step, so each value
    // checked after the copy must have come from the template or been reset by it.
    ThemeHolder from(ThmNewGrid()), to(ThmNewGrid());
    ThmGridSetSpreadMethod(from.t, kGridKeepValue);
    const std::uint32_t colours[3] = {0x00FF00, 0x0000FF, 0xFF0000};
    const double at[3] = {5, 20, 80};
    ASSERT_TRUE(ThmGridSetInflections(from.t, 3, colours, at, 0));
    ThmGridIdwDefaults(from.t);
    ThmGridSetContrast(from.t, 70);
    ThmGridSetGrayscale(from.t, 1);
    ReliefSetHorizontalAngle(from.t, 300);
    const std::uint32_t two[2] = {0x111111, 0x222222};
    const double ends[2] = {0, 100};
    ASSERT_TRUE(ThmGridSetInflections(to.t, 2, two, ends, 0));
    // Set to something other than 0 so that the check below proves the copy clears it. Rounding to
    // 10 would otherwise turn the kept value 5 into another number.
    ThmSetRoundStep(to.t, 10);
    ASSERT_TRUE(ThmCopyCompatible(to.t, from.t));
    ASSERT_EQ(ThmGridInflectionCount(to.t), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ThmGridInflectionColor(to.t, i), colours[i]) << i;
        EXPECT_EQ(ThmGridInflectionValue(to.t, i), at[i]) << i;
    }
    EXPECT_EQ(ThmRoundStep(to.t), 0) << "kept values take no rounding";
    EXPECT_STREQ(ThmGridInterpolatorName(to.t), "IDW");
    EXPECT_EQ(ThmGridParamCount(to.t), 2);
    EXPECT_EQ(ThmGridContrast(to.t), 70);
    EXPECT_TRUE(ThmGridGrayscale(to.t));
    EXPECT_EQ(ReliefHorizontalAngle(to.t), 300);
    EXPECT_EQ(ThmGridSpreadMethod(to.t), kGridKeepValue);
}

// Entry 0 makes 1601 style records. At 110 bytes each they need 176110 bytes, far more than a
// two-byte section length can state, while a block of 512 takes 512 * 110 + 4 = 56324.
TEST(ThemeTemplateFile, LargeValueThemesKeepTheirStylesInBlocks) {
    ThemeHolder values(ThmNewValues());
    ASSERT_TRUE(ThmEntriesRealloc(values.t, 1600));
    const BrushStyle last{2, 0x123456, 0xFFFFFF, 0};
    ThmEntrySetStyleSet(values.t, 1600, nullptr, nullptr, &last, nullptr, nullptr);
    const Bytes b = TplBytes(values.t, {0, 0, 0, 0, 1});
    const std::vector<TplSection> s = TplSections(b);
    ASSERT_EQ(s.size(), 5u);
    // Three full blocks hold 1536 records, leaving 1601 - 1536 = 65. The first block has id 12 and
    // the following ones id 21.
    const int counts[] = {512, 512, 512, 65};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s[static_cast<std::size_t>(i + 1)].id, i == 0 ? 12 : 21);
        EXPECT_EQ(GetU16(b.data() + s[static_cast<std::size_t>(i + 1)].body), counts[i]);
    }
    ThemeRec* back = nullptr;
    ASSERT_TRUE(ThmTemplateFromBytes(b.data(), b.size(), &back));
    ThemeHolder v(back);
    ASSERT_EQ(v->s.n, 1600);
    // Entry 1600 is record 64 of the last block, counting from 0, so a slip of one in joining the
    // blocks would lose its colour.
    EXPECT_EQ(ThmEntryAt(v.t, 1600)->styles.brush.foreColour, 0x123456u) << "the last block's last entry";
}

// Each case must be refused as a whole: the loader returns false and gives no partly filled theme.
TEST(ThemeTemplateFile, DamagedFilesGiveNoTheme) {
    ThemeHolder ranges(TplRanges());
    const Bytes good = TplBytes(ranges.t, kTplAll);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"wrong signature", Bytes{0xD4, 0xD5, 0, 1, 0}});
    cases.push_back({"no section count", Bytes{0xD4, 0xD4, 0}});
    cases.push_back({"kind above 6", Bytes{0xD4, 0xD4, 7, 0, 0}});
    // Grid settings that claim more inflections than a grid holds.
    Bytes grid = {0xD4, 0xD4, kThmGrid, 1, 0, 18, 0, 208, 0};
    grid.resize(grid.size() + 208, 0);
    // The body starts at 9, after the five-byte header and the four-byte section head, and the
    // inflection count is at offset 166 within it.
    PutU16(grid.data() + 9 + 166, 300);
    cases.push_back({"grid of 300 inflections", grid});
    // The good file has 1388 bytes. The cuts drop its last byte, end it at 694 inside the entry
    // styles, and end it at 7 in the middle of the first section's head.
    for (std::size_t cut : {good.size() - 1, good.size() / 2, std::size_t{7}})
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + static_cast<long>(cut))});
    Bytes lying = good;
    PutU16(lying.data() + 3, GetU16(good.data() + 3) + 1);  // one section more than the file holds
    cases.push_back({"more sections than there are", lying});
    Bytes badArray = good;
    // 400 bounds of 16 bytes would need 6400 bytes, but this body has 52, so the count must be
    // checked against the section's length.
    PutU16(badArray.data() + TplSections(good)[1].body, 400);  // a count past the body
    cases.push_back({"array count past its body", badArray});
    for (const Case& c : cases) {
        // Starts as a non-null marker that is never followed, so the null check below proves that
        // a failed load clears the caller's pointer.
        ThemeRec* t = reinterpret_cast<ThemeRec*>(1);
        EXPECT_FALSE(ThmTemplateFromBytes(c.bytes.data(), c.bytes.size(), &t)) << c.what;
        EXPECT_EQ(t, nullptr) << c.what;
    }
    // An unknown section is skipped; 0 sections load as the kind's defaults.
    Bytes extra = {0xD4, 0xD4, kThmDotDensity, 1, 0, 99, 0, 2, 0, 0xAB, 0xCD};
    ThemeRec* t = nullptr;
    EXPECT_TRUE(ThmTemplateFromBytes(extra.data(), extra.size(), &t));
    // The pointer is used again for the next load, so the theme it holds is released first.
    ThmFreeHandle(&t);
    Bytes none = {0xD4, 0xD4, kThmRanges, 0, 0};
    EXPECT_TRUE(ThmTemplateFromBytes(none.data(), none.size(), &t));
    ThmFreeHandle(&t);
}

TEST(ThemeTemplateFile, LegendTextsShowEveryRowAgain) {
    ThemeHolder ranges(TplRanges());
    // Hides a row before saving; the loaded theme shows it, so hidden rows are not carried over by
    // a template.
    ThmEntrySetShown(ranges.t, 2, 0);
    const Bytes b = TplBytes(ranges.t, kTplAll);
    ThemeRec* back = nullptr;
    ASSERT_TRUE(ThmTemplateFromBytes(b.data(), b.size(), &back));
    ThemeHolder r(back);
    EXPECT_TRUE(ThmEntryShown(r.t, 2));
}

// The last argument of the compare says whether bounds count. Each theme below differs from the
// first in one thing only, so a failure names the property that was missed.
TEST(ThemeTemplateFile, ComparingSeesStylesBoundsAndTexts) {
    ThemeHolder a(TplRanges()), b(TplRanges());
    EXPECT_TRUE(ThmCompareRanges(a.t, b.t, 1));
    ThmSetEntryBounds(b.t, 2, 21, 30);
    EXPECT_TRUE(ThmCompareRanges(a.t, b.t, 0)) << "bounds count only with bounds";
    EXPECT_FALSE(ThmCompareRanges(a.t, b.t, 1));
    ThemeHolder c(TplRanges());
    ThmEntrySetLegendText(c.t, 1, "other", 1);
    EXPECT_FALSE(ThmCompareRanges(a.t, c.t, 1));
    ThemeHolder d(TplRanges());
    const BrushStyle green{2, 0x00FF00, 0xFFFFFF, 0};
    // Compared without bounds, so this and the style variation below must count on their own.
    ThmEntrySetStyleSet(d.t, 3, nullptr, nullptr, &green, nullptr, nullptr);
    EXPECT_FALSE(ThmCompareRanges(a.t, d.t, 0));
    ThemeHolder e(TplRanges());
    ThmSetStyleVariation(e.t, 2, 0, 0, 2);
    EXPECT_FALSE(ThmCompareRanges(a.t, e.t, 0));
}

// Path separators, colons, wildcards, quotes, angle brackets, bars and the empty name are refused.
// Dots are allowed, even "..", because without a separator they do not lead into another folder.
TEST(ThemeTemplateFile, NamesThatCouldLeaveTheFolderAreRefused) {
    for (const char* name : {"", "../x", "a/b", "a\\b", "c:", "what?", "star*", "\"q\"", "<a>", "a|b"})
        EXPECT_FALSE(ThmTemplateNameUsable(name)) << name;
    for (const char* name : {"Point Ranges, Red", "..", "a.b"})
        EXPECT_TRUE(ThmTemplateNameUsable(name)) << name;
    // Cleaning drops the outer spaces and the refused characters but keeps the dots. A name made
    // only of refused characters becomes empty, which is itself not usable, so a cleaned name
    // still needs the check.
    EXPECT_EQ(ThmTemplateNameCleaned("  ../Sub/Name?  "), "..SubName");
    EXPECT_EQ(ThmTemplateNameCleaned("/\\:*"), "");
    ThemeHolder t(ThmNewDensity());
    EXPECT_FALSE(ThmTemplateSave("../escape", &kTplNone, t.t));
    ThemeRec* loaded = nullptr;
    EXPECT_FALSE(ThmTemplateLoad("../escape", &loaded));
    EXPECT_EQ(loaded, nullptr);
    // Clears the error state after the refused save and load, so that nothing of it carries over
    // into later tests.
    ErrClear();
}

}  // namespace

namespace {

// The defaults that ship beside the program are the ones the writer makes.
TEST(ThemeTemplateFile, ShippedDefaultsAreWhatTheWriterMakes) {
    // A change in the writer or in a default theme makes this test fail until the files in this
    // folder are made again to match.
    const std::string shipped = std::string(ORV_TEST_DATA_DIR) + "/../../res/themes/";
    for (int i = 0; i < kThmDefaultTemplateCount; ++i) {
        std::string name;
        Bytes made;
        ASSERT_TRUE(ThmDefaultTemplateBytes(i, &name, &made)) << i;
        Bytes file;
        // A file that cannot be opened leaves the bytes empty, and the size check below then
        // reports it under the template's name.
        if (std::FILE* f = std::fopen((shipped + name + ".thm").c_str(), "rb")) {
            // The character is kept as an int so that a byte of 0xFF is not mistaken for the end
            // of the file.
            for (int c; (c = std::fgetc(f)) != EOF;) file.push_back(static_cast<unsigned char>(c));
            std::fclose(f);
        }
        EXPECT_EQ(file.size(), made.size()) << name;
        EXPECT_TRUE(file == made) << name << " differs from the shipped copy";
        ThemeRec* t = nullptr;
        // Each default must also load, not only match its shipped copy; otherwise the writer and
        // the copy could agree on bytes the reader refuses.
        EXPECT_TRUE(ThmTemplateFromBytes(made.data(), made.size(), &t)) << name;
        ThmFreeHandle(&t);
    }
}

}  // namespace
