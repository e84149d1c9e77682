/*
 * Pins the exact results of the core helpers with literal inputs: rounding and saturating sums,
 * quoting, name-keyed lists, binary search, colour likeness and locale settings. The tests share
 * no variables, and inside a test the order of calls matters where state is carried on. The
 * key-list test passes one handle through all its calls and checks that a record keeps its
 * position, and the locale test switches settings that later reads depend on.
 */
#include "core/utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "core/memory.h"

namespace {

// Each value goes through both widths: out of range gives the nearest limit, and NaN gives 0.
// 2147483646.5 is a half that rounds up to exactly INT32_MAX, while 2147483646.4 stays one below
// it.
TEST(Rounding, HalvesAwayFromZeroAndSaturation) {
    const struct {
        double x;
        std::int32_t toInt;
        std::int16_t toShort;
    } cases[] = {
        {2.5, 3, 3},
        {-2.5, -3, -3},
        {2.4999, 2, 2},
        {40000.0, 40000, 32767},
        {-40000.0, -40000, -32768},
        {1e12, INT32_MAX, 32767},
        {-1e12, INT32_MIN, -32768},
        {2147483646.5, INT32_MAX, 32767},
        {2147483646.4, 2147483646, 32767},
        {-2147483647.5, INT32_MIN, -32768},
        {-2147483646.5, -2147483647, -32768},
        {-0.5, -1, -1},
        {-0.0, 0, 0},
        {std::numeric_limits<double>::infinity(), INT32_MAX, 32767},
        {-std::numeric_limits<double>::infinity(), INT32_MIN, -32768},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToInt(c.x), c.toInt) << c.x;
        EXPECT_EQ(RoundToShort(c.x), c.toShort) << c.x;
    }
    // -7 / 2 is -3.5 and goes away from zero to -4, where C++ integer division would give -3. A
    // zero divisor hands back the dividend.
    EXPECT_EQ(DivRound(-7, 2), -4);
    EXPECT_EQ(DivRound(7, -2), -4);
    EXPECT_EQ(DivRound(5, 0), 5);
    EXPECT_EQ(DivRound(7, 2), 4);
    // 12 / 5 is 2.4 steps, so 2 steps or 10; 12.5 / 5 is 2.5 steps, so 3 steps or 15. A step of 0
    // leaves the value as it is.
    EXPECT_DOUBLE_EQ(RoundToStep(12.0, 5.0), 10.0);
    EXPECT_DOUBLE_EQ(RoundToStep(12.5, 5.0), 15.0);
    EXPECT_DOUBLE_EQ(RoundToStep(12.3, 0.0), 12.3);
    // A value given in decimals is its own multiple of a decimal step, exactly,
    // and a half rounds up.
    struct Step {
        double value, step, want;
    };
    // Compared with EXPECT_EQ, so the last bit counts: in doubles 3 * 0.1 is not 0.3, and 1.005 is
    // stored slightly below the half yet must still reach 1.01.
    for (const Step& c : {Step{78.6, 0.1, 78.6}, Step{0.3, 0.1, 0.3}, Step{78.65, 0.1, 78.7},
                          Step{78.64, 0.1, 78.6}, Step{-78.6, 0.1, -78.6}, Step{1.005, 0.01, 1.01},
                          Step{2.675, 0.25, 2.75}, Step{123456.7, 0.1, 123456.7}, Step{0.7, 0.3, 0.6}})
        EXPECT_EQ(RoundToStep(c.value, c.step), c.want) << c.value << " by " << c.step;
    EXPECT_EQ(MulDivRound(10, 3, 4), 8);
}

TEST(Rounding, CoordinateLimits) {
    EXPECT_EQ(AddClampBillion(900000000, 900000000), 1000000000);
    // This sum does not fit in 32 bits, so it must be clamped without wrapping to a negative
    // number first.
    EXPECT_EQ(AddClampBillion(2147483647, 1), 1000000000);
    EXPECT_EQ(AddClampBillion(-900000000, -900000000), -1000000000);
    EXPECT_EQ(AddClampBillion(5, -7), -2);
    EXPECT_EQ(AddShortSat(32000, 1000), 32767);
    EXPECT_EQ(AddShortSat(-32000, -1000), -32768);
    EXPECT_EQ(AddLongSat(INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(AddLongSat(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(RoundToCoord(1e10), 1000000000);
    EXPECT_EQ(RoundToCoord(-1e10), -1000000000);
    EXPECT_EQ(RoundToCoord(-0.5), -1);
    EXPECT_EQ(RoundToCoord(0.0 / 0.0), 0);
}

TEST(Quoting, DoublesQuotesAndRespectsTheSize) {
    char out[32];
    EXPECT_STREQ(StrQuote(out, "a\"b", "\"", 10), "\"a\"\"b\"");
    // Size 5 leaves four characters. After the opening quote and a, the doubled quote and the
    // closing one would need three more, so the pair is dropped whole and the text still closes.
    EXPECT_STREQ(StrQuote(out, "a\"b", "\"", 5), "\"a\"");
    EXPECT_STREQ(StrQuote(out, "abcdefgh", "\"", 6), "\"abc\"");
    EXPECT_STREQ(StrQuote(out, "plain", "", 4), "pla");
    EXPECT_STREQ(StrQuote(out, "it's", "'", sizeof out), "'it''s'");
    EXPECT_STREQ(StrQuote(out, "x", nullptr, sizeof out), "\"x\"");
    // Every quote stays doubled, so the quoted text can never end early.
    char in[32] = "\"\"\"";
    // Source and destination are the same buffer: three quotes become six, plus the enclosing two,
    // eight in all.
    StrQuote(in, in, "\"", sizeof in);
    EXPECT_STREQ(in, "\"\"\"\"\"\"\"\"");
    char back[32];
    EXPECT_STREQ(StrUnquote(back, in, "\"", sizeof back), "\"\"\"");
    EXPECT_STREQ(StrUnquote(back, "\"a\"\"b\"", nullptr, sizeof back), "a\"b");
    EXPECT_STREQ(StrUnquote(back, "plain", nullptr, sizeof back), "plain");
    EXPECT_STREQ(StrUnquote(back, "\"abc\"tail", nullptr, sizeof back), "abc");
}

TEST(KeyLists, SortedInsertUpdateAndLookup) {
    MemHandle list = nullptr;
    std::int32_t v = 1;
    KeyListPut(&list, "lakes", &v, sizeof v, 1);
    v = 2;
    KeyListPut(&list, "towns", &v, sizeof v, 1);
    v = 3;
    // Keeps the record's position for the update and the direct read below; 0 is what a refused
    // put returns, as with the empty name.
    std::uint32_t roads = KeyListPut(&list, "Roads", &v, sizeof v, 1);
    ASSERT_GT(roads, 0u);
    char name[32];
    std::int32_t got = 0;
    // The order ignores case: by bytes, the capital R would put Roads before lakes.
    const char* expected[] = {"lakes", "Roads", "towns"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(KeyListGetNth(list, i, name, sizeof name, &got, sizeof got), 1);
        EXPECT_STREQ(name, expected[i]);
    }
    EXPECT_EQ(KeyListGetNth(list, 3, name, sizeof name, &got, sizeof got), 0);
    v = 30;
    // A name differing only in case updates the record in place: same position, new value, and the
    // first spelling, Roads, stays.
    EXPECT_EQ(KeyListPut(&list, "ROADS", &v, sizeof v, 1), roads);
    ASSERT_EQ(KeyListFind(list, "roads", &got, sizeof got), 1);
    EXPECT_EQ(got, 30);
    EXPECT_EQ(KeyListFind(list, "rivers", &got, sizeof got), 0);
    EXPECT_EQ(KeyListPut(&list, "", &v, sizeof v, 1), 0u);
    KeyListGetAt(list, roads, name, sizeof name, &got, sizeof got);
    EXPECT_STREQ(name, "Roads");
    KeyListGetAt(list, 100000, name, sizeof name, &got, sizeof got);
    EXPECT_STREQ(name, "");
    FreeHandle(&list);
}

int CompareInts(const void* a, const void* b) {
    int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    // Gives -1, 0 or 1 without subtracting x and y, which could overflow for distant values.
    return (x > y) - (x < y);
}

TEST(Search, BinarySearchFindsOrGivesTheInsertPosition) {
    const int arr[] = {1, 3, 5, 7};
    int found = -1;
    int key = 5;
    EXPECT_EQ(BinarySearch(&key, arr, 4, sizeof(int), CompareInts, &found), &arr[2]);
    EXPECT_EQ(found, 1);
    key = 4;
    // 4 is absent, so the result points at 5, the first larger element, and found tells the two
    // cases apart. For 9 it is one past the end and must not be read.
    EXPECT_EQ(BinarySearch(&key, arr, 4, sizeof(int), CompareInts, &found), &arr[2]);
    EXPECT_EQ(found, 0);
    key = 9;
    EXPECT_EQ(BinarySearch(&key, arr, 4, sizeof(int), CompareInts, &found), &arr[4]);
}

TEST(Colours, Similarity) {
    EXPECT_EQ(ColourSimilarity(0xFF0000, 0xFE0000), 1000);
    EXPECT_EQ(ColourSimilarity(0x000000, 0xFFFFFF), 0);
    EXPECT_EQ(ColourSimilarity(0x123456, 0x123456), 1000);
}

TEST(Locale, NeutralFormatOverridesTheLocale) {
    LocSetValues(',', '.', 3, '.', 1);
    EXPECT_EQ(LocDecimalChar(), ',');
    LocSetNeutralFormat(1);
    EXPECT_EQ(LocDecimalChar(), '.');
    EXPECT_EQ(LocThousandsChar(), ',');
    LocSetNeutralFormat(0);
    int order = -1;
    char sep = 0;
    // The first argument chooses the format: 0 gives order 0 with a slash even though other values
    // are set, 1 gives the values set above.
    LocGetDateFormat(0, &order, &sep);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(sep, '/');
    LocGetDateFormat(1, &order, &sep);
    EXPECT_EQ(order, 1);
    EXPECT_EQ(sep, '.');
    LocSetValues('.', ',', 3, '/', 0);
}

}  // namespace
