// The GML library's character sets, text operations, dates and numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/charset.h"
#include "core/collate.h"
#include "gmlbridge/base/utiltext.h"
#include "res/lexids.h"
#include "tests/gmlbridge/gmltest.h"
#include "tests/support/testlocale.h"

namespace {

// The set found at start is kept in set_ before a test body can switch it, and TearDown puts it
// back. A test may therefore call UseJapanese and leave without any clean-up of its own.
class GmlTextTest : public GmlBaseTest {
  protected:
    void SetUp() override {
        GmlBaseTest::SetUp();
        set_ = SysCharset();
        ASSERT_TRUE(UtilCharsetInit());
    }
    void TearDown() override {
        // The program's own state as the test main made it.
        CsInitSystem(set_, 0);
        // The tables are made for one given set, so they follow the set back to set_.
        NormTablesInit(set_);
        GmlBaseTest::TearDown();
    }
    // The library's set for one test: Japanese, whose double-byte
    // characters a bounded copy must keep whole.
    void UseJapanese() { CsInitSystem(kCharsetWindowsJapanese, 1); }
    CharsetCode set_ = kCharsetWindowsLatin1;
};

TEST_F(GmlTextTest, TheLibrarysSetIsTheSystemSetAndItsCodePages) {
    EXPECT_TRUE(UtilCharsetReady());
    EXPECT_EQ(UtilGetCodePage(), set_);
    // Each code has its own answer: 0 gives 0 and 34 gives 1, while 1 and 35 give -1. A result of
    // 0 is therefore not the same as -1.
    struct Case {
        int code, page;
    } cases[] = {{0, 0}, {10, 1252}, {19, 932}, {34, 1}, {35, -1}, {56, 1258}, {1, -1}};
    for (const Case& c : cases) EXPECT_EQ(UtilCodePageOfCharset(c.code), c.page) << c.code;
    EXPECT_TRUE(UtilCharsetIsMultiByte(kCharsetWindowsJapanese));
    EXPECT_FALSE(UtilCharsetIsMultiByte(kCharsetWindowsLatin1));
}

TEST_F(GmlTextTest, CollationFollowsTheSortTable) {
    EXPECT_EQ(UtilStrCollate("abc", "ABC"), 0);
    // Case is folded before the order is decided. By bytes, the capital B (0x42) would sort before
    // the small a (0x61) and turn this result round.
    EXPECT_LT(UtilStrCollate("apple", "Banana"), 0);
    EXPECT_GT(UtilStrCollate("abd", "abc"), 0);
    EXPECT_TRUE(UtilStrEqualNoCase("Gml", "gML"));
    // The first seven characters, "GMLfeat" and "gmlFEAT", agree without case; the eighth is u
    // against H, which is why the limit of 8 fails.
    EXPECT_TRUE(UtilStrEqualNoCaseN("GMLfeature", "gmlFEATHER", 7));
    EXPECT_FALSE(UtilStrEqualNoCaseN("GMLfeature", "gmlFEATHER", 8));
    // True means equal here, whereas UtilStrCollate says equal with 0.
    EXPECT_TRUE(UtilStrCompareBytes("a", "a"));
    char text[] = "trail  \t ";
    EXPECT_EQ(UtilTrimTrailingSpace(text), 5u);
}

TEST_F(GmlTextTest, ABoundedCopyNeverCutsACharacterInHalf) {
    UseJapanese();
    // "ab", then a double-byte character, then "c".
    const char text[] =
        "ab\x82\xa0"
        "c";
    // Four bytes leave three for text. The third would be the lead byte 0x82 on its own, so the
    // copy ends after "ab". With five bytes the whole character fits and "c" is dropped.
    char out[4];
    UtilStrCopyN(out, text, sizeof out);
    EXPECT_STREQ(out, "ab");
    char room[5];
    UtilStrCopyN(room, text, sizeof room);
    EXPECT_STREQ(room, "ab\x82\xa0");
    EXPECT_EQ(UtilNextChar(text + 2), text + 4);
    EXPECT_TRUE(UtilIsLeadByte(text + 2));
    // A lead byte's second byte is no match.
    const char tricky[] = "\x82\x40@";
    // The byte 0x40 at index 1 is the code of '@', but it belongs to the character begun by 0x82.
    // A search of three bytes goes on to index 2, and one of two bytes finds nothing.
    EXPECT_EQ(UtilStrFindChar(tricky, '@', 3), tricky + 2);
    EXPECT_EQ(UtilStrFindChar(tricky, 0x40, 2), nullptr);
}

TEST_F(GmlTextTest, JapaneseConversionsKeepTheTextsLength) {
    char kanji[] = "A\x82\xa0";
    // The target set comes first, the source second, and the text is changed in place. Here 82 A0
    // becomes A4 A2, two bytes on both sides.
    EXPECT_TRUE(UtilConvertCharset(52, kCharsetWindowsJapanese, kanji));
    EXPECT_STREQ(kanji, "A\xa4\xa2");
    EXPECT_TRUE(UtilConvertCharset(kCharsetWindowsJapanese, 52, kanji));
    EXPECT_STREQ(kanji, "A\x82\xa0");
    // Half-width katakana needs two bytes in EUC: replaced, the rest left as it was.
    char katakana[] = "A\xb1\x82\xa0";
    // After a failure the text is in two sets at once: 0xB1 has become "_", and 82 A0 behind it is
    // still Shift JIS.
    EXPECT_FALSE(UtilConvertCharset(52, kCharsetWindowsJapanese, katakana));
    EXPECT_STREQ(katakana, "A_\x82\xa0");
    // Towards Shift JIS a text can shrink: 8E B1 becomes the single byte B1, the three bytes from
    // 8F become one "_", and Z stays.
    char euc[] = "\x8e\xb1\x8f\xa1\xa1Z";
    UtilConvertCharset(kCharsetWindowsJapanese, 52, euc);
    EXPECT_STREQ(euc, "\xb1_Z");
}

TEST_F(GmlTextTest, CopiesWithConversion) {
    char out[8];
    EXPECT_FALSE(UtilStrCopyConvert(nullptr, 0, 10, out, sizeof out));
    EXPECT_FALSE(UtilStrCopyConvert("", 0, 10, out, sizeof out));
    // Ten characters do not fit in eight bytes. The result is false, yet the buffer is filled to
    // its last byte with no terminator, hence the comparison by memcmp.
    EXPECT_FALSE(UtilStrCopyConvert("abcdefghij", 10, 10, out, sizeof out));
    EXPECT_EQ(std::memcmp(out, "abcdefgh", 8), 0);
    // From Mac Roman: its e acute (0x8E) becomes WindowsLatin1's (0xE9).
    EXPECT_TRUE(UtilStrCopyConvert("caf\x8e", 4, 21, out, sizeof out));
    EXPECT_STREQ(out, "caf\xe9");
    char exact[4];
    // In this call 21 is the target set, not the source. With the last argument false, four
    // characters need a fifth byte for the terminator and are refused; with true they may fill the
    // buffer unterminated.
    EXPECT_FALSE(UtilStrCopyConvert2("abcd", exact, 21, sizeof exact, false));
    EXPECT_TRUE(UtilStrCopyConvert2("caf\xe9", exact, 21, sizeof exact, true));
    EXPECT_EQ(std::memcmp(exact, "caf\x8e", 4), 0);
    char roomy[8];
    EXPECT_TRUE(UtilStrCopyConvert2("caf\xe9", roomy, 21, sizeof roomy, false));
    EXPECT_STREQ(roomy, "caf\x8e");
}

TEST_F(GmlTextTest, WideTextsAreUtf16) {
    const char16_t wide[] = u"Stra\u00dfe \u2122";
    char out[32];
    int n = UtilWideToMultiByte(wide, 0, out, kCharsetWindowsLatin1, sizeof out);
    EXPECT_EQ(n, 9);  // the terminator counted
    EXPECT_STREQ(out,
                 "Stra\xdf"
                 "e \x99");
    // With a length given, the count leaves out the terminator, though one is still written behind
    // "Stra".
    n = UtilWideToAnsi(wide, 4, out, kCharsetWindowsLatin1, sizeof out);
    EXPECT_EQ(n, 4);
    EXPECT_STREQ(out, "Stra");
    // A character the set lacks becomes its replacement character.
    EXPECT_GT(UtilWideToMultiByte(u"\u4e2d", 0, out, kCharsetWindowsLatin1, sizeof out), 0);
    EXPECT_STREQ(out, "_");
    char16_t back[16];
    // The literal is split because the e would otherwise be read as a further hex digit. Five
    // characters and the terminator make 6.
    n = UtilAnsiToWide(
        "Stra\xdf"
        "e",
        back, 16, false);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(std::u16string(back), u"Stra\u00dfe");
    EXPECT_EQ(UtilMultiByteToWide("\x82\xa0", 2, kCharsetWindowsJapanese, back, 16, true), 1);
    EXPECT_EQ(back[0], u'\u3042');
}

TEST_F(GmlTextTest, DatesParseInTheLocalesOrderAndSeparator) {
    const std::string& locales = GermanLocaleDir();
    ASSERT_FALSE(locales.empty());
    // The locale is read once, in UtilDateLocaleInit, and the parsing below uses what it stored.
    // The variables can go before the first check, so a failed check does not leave them set.
    setenv("LOCPATH", locales.c_str(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    const bool read = UtilDateLocaleInit();
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
    ASSERT_TRUE(read);
    EXPECT_EQ(UtilDateOrder(), 1);
    EXPECT_EQ(UtilDateSeparatorChar(), '.');
    UtilDate today{};
    UtilToday(&today);
    UtilDate d{};
    ASSERT_NE(UtilParseDate("5.3.24", &d), nullptr);
    // A two-digit year takes today's century, and a date without a year takes today's year.
    EXPECT_EQ(d.year, today.year / 100 * 100 + 24);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 5);
    ASSERT_NE(UtilParseDate("5.3", &d), nullptr);
    EXPECT_EQ(d.year, today.year);
    // April has 30 days. A failed parse also empties the date, so the value from the call before
    // is lost.
    EXPECT_EQ(UtilParseDate("31.4.2024", &d), nullptr);
    EXPECT_TRUE(UtilDateIsEmpty(d));
    EXPECT_EQ(UtilParseDate("5/3/2024", &d), nullptr);
    // Eight digits without separators are read as year, month and day, even with the German order
    // in force.
    ASSERT_NE(UtilParseDate("20240229", &d), nullptr);
    EXPECT_EQ(UtilDateToNumber(d), 20240229);
    EXPECT_FALSE(UtilErrorsPending());
    EXPECT_EQ(UtilParseDate("20230229", &d), nullptr);
    // The two failures with separators queued no error; the impossible eight-digit date queues
    // exactly one.
    ASSERT_EQ(UtilErrorListCount(), 1);
    int code = 0;
    const char *a, *b;
    unsigned la, lb;
    UtilErrorListEntryArgs(0, code, a, la, b, lb);
    EXPECT_EQ(code, 3);
    EXPECT_STREQ(UtilErrorListFormatEntry(0), UtilText(kLexInvalidDate));
    char text[16];
    UtilFormatDate(text, d = UtilDate{2024, 2, 29}, 1, '.');
    EXPECT_STREQ(text, "29.02.2024");
    // Order 5 writes year, day, month, and a separator of 0 writes none: 2024, 29, 02.
    UtilFormatDate(text, d, 5, 0);
    EXPECT_STREQ(text, "20242902");
    EXPECT_EQ(UtilDateToDayNumber(UtilDate{}), -1);
    EXPECT_EQ(UtilDateCompare(UtilDate{}, UtilDate{}), 0);
    EXPECT_EQ(UtilDateCompare(UtilDate{}, d), -2);
    // Reads the locale again with the variables gone, so that later tests do not inherit the
    // German order.
    UtilDateLocaleInit();
}

TEST_F(GmlTextTest, YearsExpandIntoTheCurrentCentury) {
    UtilDate today{};
    UtilToday(&today);
    EXPECT_EQ(UtilExpandYear(1999), 1999);
    // The century is simply added, with no sliding window: in 2030, 99 becomes 2099 and not 1999.
    // Years outside the accepted range give 0.
    EXPECT_EQ(UtilExpandYear(99), today.year / 100 * 100 + 99);
    EXPECT_EQ(UtilExpandYear(10000), 0);
    EXPECT_EQ(UtilExpandYear(-1), 0);
    EXPECT_EQ(UtilDaysInMonth(2, true), 29);
    EXPECT_EQ(UtilDaysInMonth(2, false), 28);
    UtilDate d{};
    EXPECT_TRUE(UtilNumberToDate(0, &d));
    EXPECT_TRUE(UtilDateIsEmpty(d));
}

TEST_F(GmlTextTest, NumbersParse) {
    std::int32_t v = 7;
    EXPECT_FALSE(UtilParseLongRange("40000", &v, nullptr, -32768, 32767));
    EXPECT_EQ(v, 0);
    const char* end = nullptr;
    // Leading blanks are skipped, and with an end pointer the text may go on after the number.
    EXPECT_TRUE(UtilParseLongRange("  -12x", &v, &end, -100, 100));
    EXPECT_EQ(v, -12);
    EXPECT_STREQ(end, "x");
    EXPECT_FALSE(UtilParseInt32("99999999999", &v, nullptr));
    std::uint32_t u = 1;
    EXPECT_TRUE(UtilParseUnsigned10("4294967295", &u, nullptr));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_FALSE(UtilParseUnsigned10("4294967296", &u, nullptr));
    // A minus sign is refused, where strtoul would wrap -1 round to 4294967295.
    EXPECT_FALSE(UtilParseUnsigned10("-1", &u, nullptr));
    EXPECT_EQ(u, 0u);
    EXPECT_TRUE(UtilParseHex("ff", &u));
    EXPECT_EQ(u, 255u);
    double d = 1;
    EXPECT_TRUE(UtilParseDoubleDot("  -1.5D2", &d, &end));
    EXPECT_EQ(d, -150);
    // An exponent letter without digits is not part of the number, so reading stops in front of
    // it.
    EXPECT_TRUE(UtilParseDoubleDot(".5e", &d, &end));
    EXPECT_EQ(d, 0.5);
    EXPECT_STREQ(end, "e");
    EXPECT_FALSE(UtilParseDoubleDot("x1", &d, &end));
    EXPECT_EQ(d, 0);
    EXPECT_FALSE(UtilParseDoubleLocale("1e999", &d, nullptr));
    EXPECT_TRUE(UtilParseDouble("1,234.5", &d, true));
    EXPECT_EQ(d, 1234.5);
    std::int16_t s = 0;
    EXPECT_TRUE(UtilParseShort("12,345", &s, true));
    EXPECT_EQ(s, 12345);
    // A whole text is a decimal number or none: no C library forms, nothing after it but blanks.
    for (const char* none : {"0x10", "nan", "inf", "-infinity", "12abc", "1.5 2", ""}) {
        EXPECT_FALSE(UtilParseDouble(none, &d, false)) << none;
        EXPECT_FALSE(UtilParseIntRange(none, &v, false, INT32_MIN, INT32_MAX)) << none;
    }
    // Reading just the 0 and stopping at the x is acceptable; what must not happen is that the
    // whole text is taken as a hexadecimal number.
    EXPECT_FALSE(UtilParseDoubleLocale("0x10", &d, &end) && *end == '\0');
    EXPECT_TRUE(UtilParseDouble(" 12.5 \n", &d, false));
    EXPECT_EQ(d, 12.5);
    EXPECT_TRUE(UtilParseIntRange(" 12 ", &v, false, 0, 100));
    EXPECT_EQ(v, 12);
}

TEST_F(GmlTextTest, NumbersFormatWithTheLocalesCharacters) {
    ASSERT_TRUE(UtilNumberLocaleInit());
    EXPECT_EQ(UtilAutoPrecision(3, 123456), 8);
    EXPECT_EQ(UtilAutoPrecision(3, 0.5), 6);
    EXPECT_EQ(UtilAutoPrecision(3, 1e20), 6);
    EXPECT_EQ(UtilAutoPrecision(2, 123456), 6);
    char text[64];
    UtilFormatDouble(1234567.891, text, sizeof text, true, 2, 2, -1);
    EXPECT_STREQ(text, "1,234,567.89");
    UtilFormatDouble(-1234567.891, text, sizeof text, true, 2, 2, -1);
    EXPECT_STREQ(text, "-1,234,567.89");
    UtilFormatDouble(123456, text, sizeof text, false, -1, 3, -1);
    EXPECT_STREQ(text, "123456");
    // Three decimals in exponent form take nine characters, and the width of 12 puts three blanks
    // in front.
    UtilFormatDouble(2.5, text, sizeof text, false, 3, 1, 12);
    EXPECT_STREQ(text, "   2.500e+00");
    UtilFormatDoubleTrim(0.1, text, sizeof text);
    EXPECT_STREQ(text, "0.1");
    UtilFormatDoubleTrim(100, text, sizeof text);
    EXPECT_STREQ(text, "100");
    // The seven digits and the terminator fill all 8 bytes, while "1,234,567" would need 10.
    char small[8] = "1234567";
    UtilGroupThousands(small, sizeof small);
    EXPECT_STREQ(small, "1234567");  // no room to grow
    char plain[32];
    UtilUngroupNumber("1,234,567.5", plain);
    EXPECT_STREQ(plain, "1234567.5");
}

TEST_F(GmlTextTest, NumbersOfALocaleWithADecimalComma) {
    const std::string& locales = GermanLocaleDir();
    ASSERT_FALSE(locales.empty());
    setenv("LOCPATH", locales.c_str(), 1);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    UtilNumberLocaleInit();
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
    EXPECT_EQ(UtilDecimalChar(), ',');
    EXPECT_EQ(UtilThousandsChar(), '.');
    char text[64];
    UtilFormatDouble(1234567.891, text, sizeof text, true, 2, 2, -1);
    EXPECT_STREQ(text, "1.234.567,89");
    UtilFormatDouble(1234567, text, sizeof text, true, 0, 2, -1);
    EXPECT_STREQ(text, "1.234.567");
    char plain[32];
    // The result has a decimal point whatever the locale, so the German comma turns into one.
    UtilUngroupNumber("1.234.567,5", plain);
    EXPECT_STREQ(plain, "1234567.5");
    UtilNumberLocaleInit();
}

}  // namespace
