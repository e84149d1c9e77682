/*
 * Checks the string helpers under a double-byte and a single-byte character set. The helpers
 * follow the system character set, which is global, so the double-byte tests hold a JapaneseSystem
 * object that switches it and puts it back at scope end. Expected positions are byte offsets,
 * while StrCharCount counts characters.
 */
#include "core/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/charset.h"

namespace {

// Runs a block with the system character set switched to Japanese.
struct JapaneseSystem {
    // The member initializer runs before the constructor body, so this captures the set in force
    // before the switch.
    CharsetCode saved = SysCharset();
    JapaneseSystem() { SetSysCharset(kCharsetWindowsJapanese); }
    ~JapaneseSystem() { SetSysCharset(saved); }
};

TEST(StringsDbcs, BackslashAfterADoubleByteCharacter) {
    JapaneseSystem sys;
    const char text[] = "\x95\x5C\x5C";  // a character whose trail byte is '\', then '\'
    // 0x95 0x5C is one character, so the first real backslash is at offset 2; a bytewise search
    // would stop at 1.
    EXPECT_EQ(StrFindChar(text, '\\'), text + 2);
    EXPECT_EQ(StrFindLastChar(text, '\\'), text + 2);
    EXPECT_EQ(StrFindLastOf(text, "\\/"), 2);
    EXPECT_EQ(StrFindAnyOf(text, "\\"), text + 2);
    EXPECT_EQ(StrSpanNotIn(text, "\\"), 2u);
    EXPECT_EQ(StrFindStr(text, "\\"), text + 2);
    EXPECT_EQ(StrCharCount(text), 2);
    EXPECT_EQ(StrLastChar(text), text + 2);
    EXPECT_EQ(StrPrevChar(text, text + 2), text);
}

// No switch here: the same three bytes are read in the set already in force, where each is a
// character of its own.
TEST(StringsDbcs, SingleByteSetFindsTheTrailByte) {
    const char text[] = "\x95\x5C\x5C";
    EXPECT_EQ(StrFindChar(text, '\\'), text + 1);
    EXPECT_EQ(StrCharCount(text), 3);
}

TEST(StringsDbcs, ReverseKeepsPairsInOrder) {
    JapaneseSystem sys;
    char text[] = "\x81\x41\x82\x42";
    StrReverse(text);
    // Characters swap places but lead and trail bytes do not; reversing plain bytes would give 42
    // 82 41 81.
    EXPECT_EQ(std::string(text), std::string("\x82\x42\x81\x41"));
    char mixed[] = "a\x81\x41z";
    StrReverse(mixed);
    EXPECT_EQ(std::string(mixed), std::string("z\x81\x41"
                                              "a"));
}

TEST(StringsDbcs, TokenizeCutsBothBytesOfADelimiter) {
    JapaneseSystem sys;
    // Leading delimiters are skipped, so no empty token comes first. A null text continues the
    // previous one, which makes the order of these calls matter.
    char text[] = ";;a;b";
    EXPECT_STREQ(StrTokenize(text, ";"), "a");
    EXPECT_STREQ(StrTokenize(nullptr, ";"), "b");
    EXPECT_EQ(StrTokenize(nullptr, ";"), nullptr);
    char dbcs[] = "x\x81\x40y";
    const char delim[] = "\x81\x40";
    EXPECT_STREQ(StrTokenize(dbcs, delim), "x");
    // Had just the lead byte been cut, this token would begin with the leftover 0x40.
    EXPECT_STREQ(StrTokenize(nullptr, delim), "y");
}

TEST(StringsDbcs, HalfWidthKatakanaAreLetters) {
    EXPECT_FALSE(ChrIsAlpha(0xB1) && SysCharset() != kCharsetWindowsLatin1);
    {
        // The inner block limits the switch to these two checks.
        JapaneseSystem sys;
        EXPECT_TRUE(ChrIsAlpha(0xB1));
        EXPECT_TRUE(ChrIsAlnum(0xB1));
    }
}

TEST(Strings, SearchAndSpanTable) {
    const char* text = "a\\b/c";
    EXPECT_EQ(StrFindLastOf(text, "\\/"), 3);
    EXPECT_EQ(StrFindLastOf("abc", "\\/"), -1);
    EXPECT_EQ(StrSpanIn("aab", "a"), 2u);
    const char* abc = "abc";
    // An empty search string matches at the start of the text.
    EXPECT_EQ(StrFindStr(abc, ""), abc);
    char t[] = ";;a;b";
    EXPECT_STREQ(StrTokenize(t, ";"), "a");
    EXPECT_STREQ(StrTokenize(nullptr, ";"), "b");
    EXPECT_EQ(StrTokenize(nullptr, ";"), nullptr);
}

TEST(Strings, CaseAndComparison) {
    EXPECT_EQ(StrEqualNoCaseN("ABCx", "abcy", 3), 1);
    // The strings agree, case aside, for 300 characters and differ at the next, so limits of 300
    // and 301 fall on either side of the difference.
    std::string a(300, 'Q'), b(300, 'q');
    a += "1";
    b += "2";
    EXPECT_EQ(StrEqualNoCaseN(a.c_str(), b.c_str(), 300), 1);  // through heap copies
    EXPECT_EQ(StrEqualNoCaseN(a.c_str(), b.c_str(), 301), 0);
    EXPECT_EQ(StrCompareNoCaseN("abcD", "ABCe", 4) < 0, true);
    // The literals are split because e and E are hex digits and would otherwise be read as part of
    // the \xDF escape.
    EXPECT_EQ(StrEqualNoCase("Stra\xDF"
                             "e",
                             "STRA\xDF"
                             "E"),
              1);
    EXPECT_EQ(StrEqualNoCase("\xC9t\xE9", "\xE9T\xC9"), 1);  // accented letters fold in Latin 1
    EXPECT_EQ(StrEqual("a", "A"), 0);
    EXPECT_EQ(StrContainsNoCase("Main Street", "STREET"), 1);
    EXPECT_EQ(StrContainsNoCase("Main Street", "road"), 0);
    char up[] = "caf\xE9";
    StrUpper(up);
    EXPECT_STREQ(up, "CAF\xC9");
    EXPECT_TRUE(ChrIsPrint(0x80));
    EXPECT_FALSE(ChrIsPrint(0x07));
}

TEST(Strings, CopyBoundedZeroesTheRest) {
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    StrCopyBounded(buf, "abcdefghij", sizeof buf);
    EXPECT_STREQ(buf, "abcdefg");
    // The buffer still holds "abcdefg", so bytes 2 to 6 are zero afterwards only if the copy pads
    // the whole remainder.
    StrCopyBounded(buf, "ab", sizeof buf);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(buf[i], 0);
}

}  // namespace
