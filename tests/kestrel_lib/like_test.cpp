// LIKE pattern matching: the matcher, the built-in and the operator entry.
#include "kestrel_lib/like.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors.h"
#include "res/msgids.h"
#include "tests/kestrel_lib/fntest.h"

// Some rows need the matcher to go back. In "abcb" against "%b" the first b is not the end, so the
// last must be tried. In "m%s_s%i" the first % has to grow to "is" before s_s fits "sis". When %
// itself is the escape, "%%" means one literal percent sign.
TEST(LikeMatch, Patterns) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* escape;
        bool matched;
    };
    const Case cases[] = {
        {"a", "a%", "", true},
        {"abc", "a%", "", true},
        {"abc", "%c", "", true},
        {"abc", "a_c", "", true},
        {"ac", "a_c", "", false},
        {"", "%", "", true},
        {"", "", "", true},
        {"x", "", "", false},
        {"", "_", "", false},
        {"", "%b", "", false},
        {"abc", "%%%", "", true},
        {"abc", "a%b%c", "", true},
        {"abcb", "%b", "", true},
        {"abcd", "%b", "", false},
        {"abc", "ABC", "", false},
        {"100%", "100\\%", "\\", true},
        {"1000", "100\\%", "\\", false},
        {"a_b", "a\\_b", "\\", true},
        {"axb", "a\\_b", "\\", false},
        {"a\\b", "a\\\\b", "\\", true},
        {"50%", "50!%", "!", true},
        {"%", "%%", "%", true},
        {"x", "%%", "%", false},
        {"mississippi", "%iss%ppi", "", true},
        {"mississippi", "m%s_s%i", "", true},
        {"mississippi", "%x%", "", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a matcher that returns without writing
        // it fails the check.
        bool matched = !c.matched;
        ASSERT_TRUE(LikeMatch(c.text, c.pattern, c.escape, &matched)) << c.pattern;
        EXPECT_EQ(matched, c.matched)
            << "'" << c.text << "' LIKE '" << c.pattern << "' ESCAPE '" << c.escape << "'";
    }
}

// An escape may stand before a wildcard or itself. Before the b here, or with nothing after it, it
// is an error.
TEST(LikeMatch, BadEscapesAreReportedWhateverTheText) {
    // "xyz" differs at the first character and "" has none, so the pattern must be checked to its
    // end even where the match is already lost.
    const char* texts[] = {"ab", "xyz", ""};
    for (const char* text : texts) {
        // ErrFirstCode reads the oldest message, so each call needs an empty queue.
        ErrClear();
        bool matched = true;
        EXPECT_FALSE(LikeMatch(text, "a\\b", "\\", &matched)) << text;
        EXPECT_FALSE(matched);
        EXPECT_EQ(ErrFirstCode(), kMsgLikeBadEscape);
        ErrClear();
        EXPECT_FALSE(LikeMatch(text, "abc\\", "\\", &matched));  // escape at the very end
        EXPECT_EQ(ErrFirstCode(), kMsgLikeBadEscape);
    }
    ErrClear();
}

// The text has no b, so the patterns ending in b fail only once the possibilities are used up. The
// test sets no time limit; an exponential matcher would show as a hang.
TEST(LikeMatch, WorstCasesStayPolynomial) {
    // Backtracking into every earlier '%' would take exponential time here.
    std::string text(20000, 'a');
    bool matched = true;
    ASSERT_TRUE(LikeMatch(text.c_str(), "%a%a%a%a%a%a%a%a%a%a%b", "", &matched));
    EXPECT_FALSE(matched);
    ASSERT_TRUE(LikeMatch(text.c_str(), "%a%a%a%a%a%a%a%a%a%a%", "", &matched));
    EXPECT_TRUE(matched);
    std::string pattern;
    // Each pair needs at least one character, so 200 pairs take 200 or more of the 20000 before
    // the missing b is looked for.
    for (int i = 0; i < 200; ++i) pattern += "%_";
    pattern += "b";
    ASSERT_TRUE(LikeMatch(text.c_str(), pattern.c_str(), "", &matched));
    EXPECT_FALSE(matched);
}

// Runs the same matcher through the call stack, where a wrong argument is reported by its number.
TEST(LikeFunction, ArgumentsAndEscapes) {
    FnOutcome yes = CallFn("Like", {T("100%"), T("100\\%"), T("\\")});
    ASSERT_TRUE(yes.ok);
    EXPECT_EQ(yes.result.type, kValLogical);
    EXPECT_EQ(yes.result.logical, 1);
    FnOutcome bytes = CallFn("Like", {T("ABC"), T("abc"), T("")});
    ASSERT_TRUE(bytes.ok);
    EXPECT_EQ(bytes.result.logical, 0);  // the built-in compares bytes
    // The C++ literal holds two backslashes, and an escape may be one character at most.
    FnOutcome twoChars = CallFn("Like", {T("a"), T("a"), T("\\\\")});
    EXPECT_FALSE(twoChars.ok);
    EXPECT_EQ(twoChars.errorId, kMsgLikeEscapeTooLong);
    FnOutcome bad = CallFn("Like", {T("ab"), T("a\\b"), T("\\")});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.errorId, kMsgLikeBadEscape);
    // A number in place of the pattern blames argument 2; it is not turned into text.
    FnOutcome missing = CallFn("Like", {T("a"), N(1), T("")});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "305:2");
}

// Unlike the built-in, this entry ignores case, so "Hello World" matches "hello%". The cells stay
// with the caller, which frees them at the end.
TEST(LikeOperator, FoldsCaseThroughTheSortOrder) {
    ValueCell text = T("Hello World"), pattern = T("hello%"), escape{}, result{};
    ErrClear();
    // The escape cell is still empty, which means that no escape character is in use.
    ASSERT_TRUE(LikeMatchEscape(&text, &pattern, &escape, &result));
    EXPECT_EQ(result.type, kValLogical);
    EXPECT_EQ(result.logical, 1);
    // The inputs are left as they were.
    EXPECT_STREQ(ValueText(&text), "Hello World");
    ValueCell twoChars = T("ab");
    EXPECT_FALSE(LikeMatchEscape(&text, &pattern, &twoChars, &result));
    // The result held 1 from the call before, so this proves that a failure writes 0 rather than
    // leaving the old answer.
    EXPECT_EQ(result.logical, 0);
    EXPECT_EQ(ErrFirstCode(), kMsgLikeEscapeTooLong);
    ErrClear();
    ValueCell number = N(3);
    EXPECT_FALSE(LikeMatchEscape(&number, &pattern, &escape, &result));
    EXPECT_EQ(ErrFirstCode(), kMsgNotComparable);
    ErrClear();
    // The escape cell is left out because it never held anything.
    for (ValueCell* c : {&text, &pattern, &twoChars, &number, &result}) FreeValue(c);
}
