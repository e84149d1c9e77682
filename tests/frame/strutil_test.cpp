// Number parsing that gives the end of the number or null, and the in-place edits.
#include "frame/strutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(StrParse, ShortAndIntegerRanges) {
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
        int endOffset;
    };
    // Leading blanks count in the end offset, trailing ones do not: two blanks and six characters
    // give 8, while "+7 " ends at 2. Values outside the 16-bit range fail and do not wrap.
    const Case shorts[] = {{"40000", false, 0, 0},    {"12ab", true, 12, 2},  {"  -32768", true, -32768, 8},
                           {"32767", true, 32767, 5}, {"abc", false, 0, 0},   {"", false, 0, 0},
                           {"+7 ", true, 7, 2},       {"-32769", false, 0, 0}};
    for (const Case& c : shorts) {
        // Starting at 99 shows that a failed parse writes 0 and does not leave the old value.
        std::int16_t v = 99;
        const char* end = StrToShortEx(c.text, &v, 0);
        EXPECT_EQ(end != nullptr, c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        if (end) {
            EXPECT_EQ(end - c.text, c.endOffset) << c.text;
        }
    }
    std::int32_t i = 5;
    EXPECT_TRUE(StrToIntEx("40000", &i, 0));
    EXPECT_EQ(i, 40000);
    EXPECT_FALSE(StrToIntEx("99999999999", &i, 0));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(StrToIntEx(nullptr, &i, 0));
}

TEST(StrParse, UnsignedHexAndDoubles) {
    std::uint32_t u = 1;
    EXPECT_TRUE(StrToULong("4294967295", &u));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_FALSE(StrToULong("4294967296", &u));
    EXPECT_EQ(u, 0u);
    const char* text = "ff00zz";
    // Parsing stops at the first character that is no hex digit, here after four.
    EXPECT_EQ(StrToHex(text, &u), text + 4);
    EXPECT_EQ(u, 0xff00u);
    double d = 3;
    const char* dot = ".";
    // A lone point is accepted as 0.0 and consumed.
    EXPECT_EQ(StrToDoubleEx(dot, &d, 0), dot + 1);
    EXPECT_EQ(d, 0.0);
    d = 3;
    EXPECT_EQ(StrToDoubleEx("x1", &d, 0), nullptr);
    EXPECT_EQ(d, 0.0);
    const char* num = "2.5e1 m";
    EXPECT_EQ(StrToDoubleEx(num, &d, 0), num + 5);
    EXPECT_EQ(d, 25.0);
    // A value too large for a double is a failure giving 0, not infinity.
    EXPECT_EQ(StrToDoubleEx("1e999", &d, 0), nullptr);
    EXPECT_EQ(d, 0.0);
}

TEST(StrEdits, TrimReverseReplaceAndBlank) {
    char t[32] = "   a b ";
    EXPECT_EQ(StrTrimLeadingBlanks(t), 3);
    EXPECT_STREQ(t, "a b ");
    char tab[8] = "\tx";
    // Only blanks are trimmed; a tab stays.
    EXPECT_EQ(StrTrimLeadingBlanks(tab), 0);
    unsigned char bytes[5] = {1, 2, 3, 4, 5};
    MemReverse(bytes, 5);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[4], 1);
    MemReverse(bytes, 0);
    char r[16] = "a,b;c,d";
    StrReplaceChars(r, ",;", '_');
    EXPECT_STREQ(r, "a_b_c_d");
    // The literal is split so that the c is not read as a hex digit of \x01.
    char n[16] =
        "a\tb\x01"
        "c\n";
    StrNonPrintToBlank(n);
    EXPECT_STREQ(n, "a b c ");
    EXPECT_EQ(IdentityValue(42), 42);
}

}  // namespace

namespace {

TEST(StrEdits, BoundedAppendsFailWithoutChangingTheText) {
    char text[12] = "ab";
    EXPECT_TRUE(TextAppendFormat(text, sizeof text, "%d-%s", 12, "cd"));
    EXPECT_STREQ(text, "ab12-cd");
    // Reaching the capacity (no room for the terminator) fails.
    EXPECT_FALSE(TextAppendFormat(text, sizeof text, "%s", "vwxyz"));
    EXPECT_STREQ(text, "ab12-cd");
    EXPECT_TRUE(TextAppendFormat(text, sizeof text, "%s", "wxyz"));
    EXPECT_STREQ(text, "ab12-cdwxyz");
    char numbers[10] = "";
    EXPECT_TRUE(TextAppendNumber(numbers, 1.5, sizeof numbers, 0));
    EXPECT_TRUE(TextAppendNumber(numbers, -2, sizeof numbers, 1));
    EXPECT_STREQ(numbers, "1.5,-2");
    // A last argument of 1 puts a comma first. Six characters and ",123" reach the capacity of 10,
    // and the failed call leaves no stray comma.
    EXPECT_FALSE(TextAppendNumber(numbers, 123, sizeof numbers, 1));
    EXPECT_STREQ(numbers, "1.5,-2");
}

}  // namespace
