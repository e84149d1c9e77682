// Index keys sort exactly as their values do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/charset.h"
#include "core/collate.h"
#include "core/errors.h"
#include "tables/indexkey.h"
#include "values/value.h"

namespace {

// Copies out key->width encoded bytes, so the result stays usable after the caller runs
// IndexKeyClear. A failed encode is reported with EXPECT_TRUE because gtest's ASSERT macros can
// only be used in functions returning void.
std::vector<std::uint8_t> Encode(IndexKey* key) {
    EXPECT_TRUE(IndexKeyEncode(key, nullptr));
    const std::uint8_t* b = IndexKeyBytes(key);
    return std::vector<std::uint8_t>(b, b + key->width);
}

// Every pair of values compares as their encodings do.
template <class T, class Set>
void ExpectOrderKept(int type, const std::vector<T>& values, Set set) {
    // Comparing vectors of unsigned bytes with < is lexicographic from the first byte, the same
    // order a byte-wise key search gives.
    std::vector<std::vector<std::uint8_t>> enc;
    for (const T& v : values) {
        IndexKey key{};
        ASSERT_TRUE(IndexKeyInit(&key, type, 0));
        set(&key.cell, v);
        enc.push_back(Encode(&key));
        // Decoding gives the value back.
        ValueCell before = key.cell;
        ASSERT_TRUE(IndexKeyDecode(&key));
        // The whole cell is compared byte for byte, so decoding must restore every field and not
        // just the one that was set. This is stricter than ==: 0.0 and -0.0 would count as
        // different here.
        EXPECT_EQ(0, std::memcmp(&before, &key.cell, sizeof before)) << "type " << type;
        IndexKeyClear(&key);
    }
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = 0; j < values.size(); ++j) {
            bool less = values[i] < values[j];
            // Both (i,j) and (j,i) are visited, and also i == j, so equal values must give equal
            // bytes as well as unequal ones the right order.
            EXPECT_EQ(less, enc[i] < enc[j]) << "type " << type << " pair " << i << "," << j;
        }
}

}  // namespace

TEST(IndexKeys, NumbersSortAsValues) {
    // Negative values are the hard part: the raw IEEE bits of -2.0 (C0 00...) are larger than
    // those of -1.0 (BF F0...), so flipping the sign bit alone would sort them backwards.
    std::vector<double> d = {-1e300, -2.0, -1.0, -0.5, -1e-300, 0.0, 1e-300, 0.5, 1.0, 2.0, 3.14159, 1e300};
    ExpectOrderKept<double>(kValFloat, d, [](ValueCell* c, double v) { c->num = v; });
    ExpectOrderKept<double>(kValDecimal, d, [](ValueCell* c, double v) { c->num = v; });
    // Values wider than one byte pin the byte order. With the low byte first, 1 (01 00 00 00)
    // would sort after 65536 (00 00 01 00).
    std::vector<std::int32_t> i = {INT32_MIN, -100000, -1, 0, 1, 65536, INT32_MAX};
    ExpectOrderKept<std::int32_t>(kValInteger, i, [](ValueCell* c, std::int32_t v) { c->lng = v; });
    std::vector<std::int16_t> s = {INT16_MIN, -300, -1, 0, 1, 300, INT16_MAX};
    ExpectOrderKept<std::int16_t>(kValSmallInt, s, [](ValueCell* c, std::int16_t v) { c->shrt = v; });
}

TEST(IndexKeys, DatesSortAsValues) {
    struct D {
        int y, m, d;
        bool operator<(const D& o) const { return std::tie(y, m, d) < std::tie(o.y, o.m, o.d); }
    };
    // 2003-01-02 and 2003-02-01 hold the same digits with month and day swapped, so an encoding
    // that put the day before the month would fail on this pair.
    std::vector<D> dates = {{0, 0, 0},    {1899, 12, 31}, {1900, 1, 1},
                            {2003, 1, 2}, {2003, 2, 1},   {2004, 2, 29}};
    ExpectOrderKept<D>(kValDate, dates, [](ValueCell* c, D v) {
        c->date.year = static_cast<std::int16_t>(v.y);
        c->date.month = static_cast<std::uint8_t>(v.m);
        c->date.day = static_cast<std::uint8_t>(v.d);
    });
}

// Integers are stored high byte first with the sign bit flipped: -1 is FFFFFFFF and becomes
// 7FFFFFFF, just below 0 at 80000000. A logical takes the same two-byte form as a small integer.
TEST(IndexKeys, DocumentedBytes) {
    struct Case {
        int type;
        double value;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {kValInteger, -1, {0x7F, 0xFF, 0xFF, 0xFF}},
        {kValInteger, 0, {0x80, 0x00, 0x00, 0x00}},
        {kValSmallInt, 1, {0x80, 0x01}},
        {kValLogical, 0, {0x80, 0x00}},
        {kValLogical, 1, {0x80, 0x01}},
        {kValFloat, 0, {0x80, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        IndexKey key{};
        ASSERT_TRUE(IndexKeyInit(&key, c.type, 0));
        if (c.type == kValInteger) key.cell.lng = static_cast<std::int32_t>(c.value);
        if (c.type == kValSmallInt) key.cell.shrt = static_cast<std::int16_t>(c.value);
        if (c.type == kValLogical) key.cell.logical = static_cast<std::uint8_t>(c.value);
        if (c.type == kValFloat) key.cell.num = c.value;
        EXPECT_EQ(c.bytes, Encode(&key)) << c.type << " " << c.value;
        IndexKeyClear(&key);
    }
    IndexKey date{};
    ASSERT_TRUE(IndexKeyInit(&date, kValDate, 0));
    date.cell.date = DateRec{2003, 1, 2};
    // The year comes first and its sign bit is not flipped: 2003 is 0x07D3, followed by month and
    // day in one byte each.
    EXPECT_EQ((std::vector<std::uint8_t>{0x07, 0xD3, 0x01, 0x02}), Encode(&date));
    IndexKeyClear(&date);
    // -0.0 and 0.0 are one key.
    IndexKey a{}, b{};
    IndexKeyInit(&a, kValFloat, 0);
    IndexKeyInit(&b, kValFloat, 0);
    a.cell.num = -0.0;
    b.cell.num = 0.0;
    EXPECT_EQ(Encode(&a), Encode(&b));
    IndexKeyClear(&a);
    IndexKeyClear(&b);
}

TEST(IndexKeys, UnknownTypeIsReported) {
    // The queue is emptied first so that error 508 can only come from the call below, and emptied
    // again so that it does not reach later tests.
    ErrClear();
    IndexKey key{};
    EXPECT_FALSE(IndexKeyInit(&key, kValPen, 0));
    EXPECT_TRUE(ErrIsQueued(508));
    ErrClear();
}

TEST(IndexKeys, DecimalKeyRoundsToColumnDecimals) {
    IndexKey key{};
    ASSERT_TRUE(IndexKeyInit(&key, kValDecimal, 0));
    ValueCell v{};
    v.type = kValFloat;
    v.num = 3.14159;
    ASSERT_TRUE(MakeFieldKey(&v, &key, 2, 0));
    EXPECT_DOUBLE_EQ(3.14, key.cell.num);
    // A decimals argument of -1 turns rounding off. The key is reused, and the full 3.14159 shows
    // that the value is taken from v again, not from the 3.14 already in the key.
    ASSERT_TRUE(MakeFieldKey(&v, &key, -1, 0));
    EXPECT_DOUBLE_EQ(3.14159, key.cell.num);
    IndexKeyClear(&key);
}

namespace {
// Text keys of one character set compare as the collation compares the texts.
void CheckTexts(const std::vector<std::string>& texts, int width) {
    std::vector<std::vector<std::uint8_t>> enc;
    for (const std::string& t : texts) {
        IndexKey key{};
        ASSERT_TRUE(IndexKeyInit(&key, kValString, width));
        ValueCell v{};
        ASSERT_TRUE(ParseValue(t.c_str(), kValString, -1, 0, 1, &v));
        ASSERT_TRUE(MakeFieldKey(&v, &key, 0, 0));
        // The parsed value is freed before the key is encoded, so the key must not depend on the
        // text held in v.
        FreeValue(&v);
        enc.push_back(Encode(&key));
        IndexKeyClear(&key);
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = 0; j < texts.size(); ++j) {
            int c = StrCompareMapped(texts[i].c_str(), texts[j].c_str());
            // Both results are reduced to -1, 0 or 1 before they are compared, since only the sign
            // of StrCompareMapped matters. Texts that collate as equal must therefore have
            // identical keys.
            int e = enc[i] < enc[j] ? -1 : (enc[j] < enc[i] ? 1 : 0);
            EXPECT_EQ(c < 0 ? -1 : (c > 0 ? 1 : 0), e) << texts[i] << " / " << texts[j];
        }
}
}  // namespace

TEST(IndexKeys, TextsSortByCollationInTwoCharsets) {
    int saved = SysCharset();
    // WindowsLatin1: case and accents through the sort table.
    SetSysCharset(kCharsetWindowsLatin1);
    NormTablesInit(kCharsetWindowsLatin1);
    CheckTexts({"apple", "Apple", "APPLE", "b", "\xE9t\xE9", "ete", "zebra", "", "a b", "ab"}, 12);
    // Windows Japanese: double-byte characters are kept whole.
    SetSysCharset(kCharsetWindowsJapanese);
    NormTablesInit(kCharsetWindowsJapanese);
    CheckTexts({"abc", "ABC", "\x82\xa0", "\x82\xa2", "\x88\x9f", "z"}, 12);
    // The character set and sort tables are global, so both are put back. A failed ASSERT inside
    // CheckTexts leaves only that function, so these lines still run.
    SetSysCharset(saved);
    NormTablesInit(saved);
}

TEST(IndexKeys, LongTextIsCutAndFlaggedTruncated) {
    IndexKey column{}, search{};
    ASSERT_TRUE(IndexKeyInit(&column, kValString, 4));
    ASSERT_TRUE(IndexKeyInit(&search, kValString, 10));
    // The text is written straight into the cell's buffer: seven characters and the terminator fit
    // the width of 10 given to IndexKeyInit.
    std::strcpy(const_cast<char*>(ValueText(&search.cell)), "abcdefg");
    int truncated = 0;
    ASSERT_TRUE(IndexKeyFromField(&column, &search, &truncated));
    EXPECT_EQ(1, truncated);
    // Four characters remain for a width of 4, so the terminator does not use up a place of the
    // column's width.
    EXPECT_STREQ("abcd", ValueText(&column.cell));
    IndexKeyClear(&column);
    IndexKeyClear(&search);
}
