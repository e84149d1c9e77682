// The statement text of themes as the writers give it and the settings
// clause as the reader takes it, and copies of themes.
#include "themes/thmtext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "coordsys/xform.h"
#include "core/errors.h"
#include "core/memory.h"
#include "geometry/mapobject.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/stmttext.h"
#include "tests/themes/themetables.h"
#include "themes/theme.h"
#include "themes/thmcharts.h"
#include "themes/thmlegend.h"

namespace {

// Copies the text and then frees its memory, so a writer's result can go straight into a check.
// The handle itself is read as the address of a zero-terminated string. Only the local copy of the
// handle is passed to FreeHandle, so callers hand over a temporary and must not use it again. A
// null handle gives an empty string.
std::string Take(MemHandle h) {
    std::string s = h ? static_cast<const char*>(h) : "";
    if (h) FreeHandle(&h);
    return s;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Gives each test a fresh three-row table named Words, whose columns the themes bind by
// expression. The table is closed by name, so the name in TearDown must match the one in SetUp.
struct TextTable : ::testing::Test {
    TableRec* table = nullptr;
    void SetUp() override {
        table = ThemeTestTable("Words", {1, 2, 3}, {4, 5, 6});
        ASSERT_NE(nullptr, table);
    }
    void TearDown() override {
        RunText("Close Table Words\n");
        // TearDown also runs when SetUp failed and there may be no table to close; an error from
        // that must not reach the next test.
        ErrClear();
    }
};

TEST_F(TextTable, ARangesThemeWithoutRangesWritesOnlyItsDefault) {
    ThemeHolder t(ThmNewRanges());
    ASSERT_TRUE(ThemeTestBind(t.t, table, {"V"}));
    ASSERT_TRUE(ThmAllocEntries(t.t, 0));
    const std::string text = Take(ThmWriteShadeStatement(0, t.t, 0, 0, 0));
    // Comparing the position with 0 checks that the statement starts with these words, where Has
    // would accept them anywhere.
    EXPECT_EQ(0u, text.find("shade 1 with V ranges apply all use all ")) << text;
    EXPECT_TRUE(Has(text, "default ")) << text;
    EXPECT_FALSE(Has(text, " : ")) << text;
}

TEST_F(TextTable, IgnoreValuesOfDatesAreNotWritten) {
    ThemeHolder t(ThmNewRanges());
    ASSERT_TRUE(ThemeTestBind(t.t, table, {"V"}));
    ASSERT_TRUE(ThmSetIgnoreValue(t.t, 0, 1));
    EXPECT_TRUE(Has(Take(ThmWriteShadeStatement(0, t.t, 0, 0, 0)), "ignore 0 ranges"));
    // The value is replaced in the record itself, so what the old one holds is released before its
    // type is overwritten.
    FreeValue(&t->s.ignore);
    t->s.ignore.type = kValDate;
    t->s.ignore.date = DateRec{2020, 1, 2};
    EXPECT_FALSE(Has(Take(ThmWriteShadeStatement(0, t.t, 0, 0, 0)), "ignore"));
    EXPECT_TRUE(ThmHasIgnoreValue(t.t));  // the theme still ignores it
}

TEST_F(TextTable, PieWordsFollowTheFlags) {
    ThemeHolder t(ThmNewPie());
    ASSERT_TRUE(ThemeTestBind(t.t, table, {"V", "W"}));
    ThmPieDefaults(t.t);
    EXPECT_FALSE(Has(Take(ThmWriteChartStatement(0, t.t, 0, 0, 0)), "counter"));
    ThmSetPieClockwise(t.t, 0);
    EXPECT_TRUE(Has(Take(ThmWriteChartStatement(0, t.t, 0, 0, 0)), "counter "));
    // With this size mode neither size wording may appear, while the default border pen is still
    // written.
    ThmSetChartSizeMode(t.t, 3, kThmSizeSqrt);
    const std::string text = Take(ThmWriteChartStatement(0, t.t, 0, 0, 0));
    EXPECT_FALSE(Has(text, "Max Size")) << text;
    EXPECT_FALSE(Has(text, "fixed")) << text;
    EXPECT_TRUE(Has(text, "border Pen (1,2,0)")) << text;
}

TEST_F(TextTable, SelectionHeadsSetFormsAndDotShapes) {
    ThemeHolder t(ThmNewDensity());
    ASSERT_TRUE(ThemeTestBind(t.t, table, {"V"}));
    ThmSetOnSelection(t.t, 1);
    // The layer argument counts from zero and the text from one: 2 is written as "shade 3". On a
    // selection theme the number gives way to the word "selection" unless the fourth argument is
    // 1. The fifth argument asks for the "set shade" form, which keeps the number even here.
    EXPECT_EQ(0u, Take(ThmWriteShadeStatement(0, t.t, 2, 0, 0)).find("shade selection with V "));
    EXPECT_EQ(0u, Take(ThmWriteShadeStatement(0, t.t, 2, 1, 0)).find("shade 3 with V "));
    const std::string set = Take(ThmWriteShadeStatement(0, t.t, 2, 0, 1));
    EXPECT_EQ(0u, set.find("set shade 3 density ")) << set;
    // Zero is the only one of these shapes written as a circle; 1 and 7 both come out as squares.
    for (int shape : {0, 1, 7}) {
        ThmDensitySetDotStyle(t.t, shape);
        const std::string text = Take(ThmWriteShadeStatement(0, t.t, 0, 0, 0));
        EXPECT_TRUE(Has(text, shape == 0 ? "circle " : "square ")) << shape << " " << text;
    }
    // A dot-density legend has one row.
    const std::string legend = Take(ThmWriteLegendClause(0, 1, t.t, 0, 0));
    std::size_t rows = 0;
    for (std::size_t at = legend.find("auto display"); at != std::string::npos;
         at = legend.find("auto display", at + 1))
        ++rows;
    EXPECT_EQ(1u, rows) << legend;
}

// One clause and the state expected after reading it. The method and rounding are checked for
// failing clauses too: "# use 5 round 1 #" is refused, yet the theme already holds method 5.
struct Settings {
    const char* text;
    bool ok;
    int method;
    double round;
    const char* left;  // the token left for the Shade statement, or null
};

TEST_F(TextTable, TheSettingsClauseIsReadUpToWhatItDoesNotKnow) {
    const Settings cases[] = {
        {"# use 2 round 10 inflect on Brush (2, 255, 0) at 3 by 1 color 0 #", true, 2, 10, nullptr},
        {"# #", true, 1, 1, nullptr},
        {"nothing", true, 1, 1, "nothing"},
        {"# round 5 window", true, 1, 5, "window"},
        {"# use 5 round 1 #", false, 5, 1, nullptr},
        {"# use 5 quantile W round 2 #", true, 5, 2, nullptr},
    };
    for (const Settings& c : cases) {
        ThemeHolder t(ThmNewRanges());
        ASSERT_TRUE(ThemeTestBind(t.t, table, {"V"}));
        ThmRangesDefaults(t.t);
        ErrClear();
        LexBeginText(c.text);
        // The parser starts from the current token, so the first one has to be loaded before it is
        // called.
        AdvanceToken();
        EXPECT_EQ(c.ok, ThmParseSettingsClause(t.t) != 0) << c.text;
        EXPECT_EQ(c.method, ThmRangeMethod(t.t)) << c.text;
        EXPECT_EQ(c.round, ThmRoundStep(t.t)) << c.text;
        if (c.left) {
            char word[32] = {};
            CurrentTokenText(word, sizeof word);
            EXPECT_STREQ(c.left, word) << c.text;
        }
        if (c.ok && std::strstr(c.text, "quantile")) {
            char q[64];
            ASSERT_TRUE(ThmGetSecondaryExprText(t.t, q, sizeof q));
            EXPECT_STREQ("W", q);
        }
        // A refused clause may leave an error behind, which must not carry over into the next
        // case.
        ErrClear();
    }
}

TEST_F(TextTable, TheSettingsClauseWrittenReadsBackTheSame) {
    ThemeHolder t(ThmNewRanges());
    ASSERT_TRUE(ThemeTestBind(t.t, table, {"V"}));
    ThmSetRangeMethod(t.t, kThmMethodNaturalBreak);
    ThmSetRoundStep(t.t, 0.5);
    t->s.dominantClass = 3;
    ThmSetStyleVariation(t.t, 1, 1, 1, 2);
    MemHandle h = nullptr;
    char* text = nullptr;
    ASSERT_TRUE(StmtTextAlloc(&h, &text));
    ThmWriteSettingsClause(t.t, 0, text);
    const std::string written = text;
    FreeHandle(&h);
    ThemeHolder back(ThmNewRanges());
    ASSERT_TRUE(ThemeTestBind(back.t, table, {"V"}));
    // Set by hand on both themes, so that the second writing starts from the same class as the
    // first.
    back->s.dominantClass = 3;
    LexBeginText(written.c_str());
    AdvanceToken();
    ASSERT_TRUE(ThmParseSettingsClause(back.t)) << written;
    EXPECT_EQ(kThmMethodNaturalBreak, ThmRangeMethod(back.t));
    // 0.5 has an exact binary form, so the comparison needs no tolerance after the trip through
    // text.
    EXPECT_EQ(0.5, ThmRoundStep(back.t));
    int use = 0, mode = 0, inflect = 0;
    std::int32_t index = 0;
    ThmGetStyleVariation(back.t, &use, &mode, &inflect, &index);
    EXPECT_EQ(1, mode);
    EXPECT_EQ(1, inflect);
    EXPECT_EQ(2, index);
    MemHandle h2 = nullptr;
    char* again = nullptr;
    ASSERT_TRUE(StmtTextAlloc(&h2, &again));
    ThmWriteSettingsClause(back.t, 0, again);
    // Comparing the whole text also covers parts of the clause that the getters above do not ask
    // for.
    EXPECT_EQ(written, std::string(again));
    FreeHandle(&h2);
}

TEST_F(TextTable, ClonesAndCompatibleCopiesCarryTheirParts) {
    ThemeHolder t(ThmNewRanges());
    ASSERT_TRUE(ThemeTestBind(t.t, table, {"V"}));
    ASSERT_TRUE(ThmAllocEntries(t.t, 2));
    ThmSetEntryBounds(t.t, 1, 0, 2);
    ThmSetEntryBounds(t.t, 2, 2, 3);
    ThmEntrySetLegendText(t.t, 1, "mine", 1);
    ThmSetLegendTitle(t.t, "Title", 1);
    ThemeHolder copy(ThmClone(t.t));
    ASSERT_NE(nullptr, copy.t);
    EXPECT_EQ(2, ThmEntryCountRaw(copy.t));
    EXPECT_STREQ("mine", ThmEntryLegendTextGet(copy.t, 1));
    // Different addresses show that the copy has entries and expressions of its own, so each
    // holder can release its theme separately. Entries are numbered from 1, expressions from 0.
    EXPECT_NE(ThmEntryAt(t.t, 1), ThmEntryAt(copy.t, 1));
    EXPECT_NE(ThmExprAt(t.t, 0), ThmExprAt(copy.t, 0));  // owned apart
    double lo = 0, hi = 0;
    ThmEntryRange(copy.t, 2, &lo, &hi);
    EXPECT_EQ(2, lo);
    EXPECT_EQ(3, hi);
    // A zeroed record with a kind that cannot be cloned: the result must be null.
    ThemeRec bad{};
    bad.kind = 9;
    EXPECT_EQ(nullptr, ThmClone(&bad));
    // The legend texts a user set go over to a compatible theme.
    ThemeHolder other(ThmNewRanges());
    ASSERT_TRUE(ThemeTestBind(other.t, table, {"V"}));
    ASSERT_TRUE(ThmCopyCompatible(other.t, t.t));
    char title[64];
    EXPECT_TRUE(ThmLegendTitle(other.t, title, sizeof title));
    EXPECT_STREQ("Title", title);
    // No entries were allocated for this theme here, so entry 1 and its text must come from the
    // copy.
    EXPECT_STREQ("mine", ThmEntryLegendTextGet(other.t, 1));
}

// ---- pies ----------------------------------------------------------------------

struct PieItems {
    // Holds the object a pie is built into and frees its data on leaving scope, including when an
    // ASSERT ends the test early.
    MapObject o;
    PieItems() { InitMapObject(&o, kObjNone); }
    ~PieItems() { ObjFreeData(&o); }
    // Reads the object's data as an array of items, one per wedge. Call it only after a successful
    // build, and do not keep the pointer beyond this holder's life.
    const ThmPieItem* Items() const { return static_cast<const ThmPieItem*>(ObjGetDataPtr(&o)); }
};

TEST_F(TextTable, TheLastWedgeClosesThePie) {
    ThemeHolder t(ThmNewPie());
    ASSERT_TRUE(ThemeTestBind(t.t, table, {"V", "W", "V + W"}));
    ThmPieDefaults(t.t);
    t->s.chartMaxPixels = 40;
    CoordTransform identity{};
    XformInitIdentity(&identity);
    const IntPoint anchor{1000, 1000};
    const double values[3] = {1, 1, 1};
    // The slot values are filled in directly, and their sum, 3, is passed to the build as the
    // total.
    for (int i = 0; i < 3; ++i) t->s.slots[i].value = values[i];
    PieItems pie;
    ASSERT_TRUE(ThmBuildPie(t.t, &anchor, 3, &identity, &pie.o));
    int total = 0;
    for (int i = 0; i < 3; ++i) total += pie.Items()[i].span;
    // Spans are in tenths of a degree and negative when clockwise, so three equal values share
    // -3600 as about -1200 each.
    EXPECT_EQ(-3600, total);  // clockwise: a whole turn, whatever the rounding
    for (int i = 0; i < 3; ++i) t->s.slots[i].value = 0;
    PieItems none;
    // A total of zero leaves no shares to work out: the build still succeeds, with every span 0.
    ASSERT_TRUE(ThmBuildPie(t.t, &anchor, 0, &identity, &none.o));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0, none.Items()[i].span) << i;
    ThmSetPieHalf(t.t, 1);
    PieItems half;
    ASSERT_TRUE(ThmBuildPie(t.t, &anchor, 0, &identity, &half.o));
    // The last wedge takes the whole 1800, and its sign is positive, unlike the clockwise spans of
    // the full pie above.
    EXPECT_EQ(1800, half.Items()[2].span);  // a half pie of nothing still shows its half circle
}

}  // namespace
