// Statement-text builders: bounded appends, keywords and typed values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory.h"
#include "kestrel/kwids.h"
#include "kestrel/stmttext.h"
#include "tests/kestrel/kestrel_test_util.h"

// Checks that statement text is built by successive appends into a bounded buffer, where
// StmtTextAppend returns 1 for a piece it took and 0 for one it refused. Each test gets a handle
// and a text pointer from an allocator, passes the pointer to the builders, compares the text and
// frees the handle last. The limit belongs to the buffer, and a refusal is reported through the
// error queue.
TEST(StmtText, AppendReachingTheLimitIsRefusedAndReported) {
    QueuedErrors q;
    MemHandle h = nullptr;
    char* text = nullptr;
    ASSERT_TRUE(StmtTextAlloc(&h, &text));
    EXPECT_STREQ(text, "");
    std::string fill(kStmtTextLimit - 1, 'x');
    EXPECT_EQ(StmtTextAppend(text, fill.c_str()), 1);
    EXPECT_EQ(StmtTextAppend(text, "y"), 0);  // would reach the limit exactly
    // The length is unchanged after the refusal: a piece that does not fit is dropped whole, not
    // cut to size.
    EXPECT_EQ(std::strlen(text), kStmtTextLimit - 1);
    EXPECT_EQ(OrvTestQueuedIds(), "9601");
    FreeHandle(&h);
}

TEST(StmtText, EachBufferKeepsItsOwnLimit) {
    QueuedErrors q;
    MemHandle large = nullptr, small = nullptr;
    char *lt = nullptr, *st = nullptr;
    ASSERT_TRUE(StmtTextAllocLarge(&large, &lt));
    ASSERT_TRUE(StmtTextAlloc(&small, &st));
    // 100000 characters lie between the two limits, so one string tells the buffers apart.
    std::string big(100000, 'a');
    EXPECT_EQ(StmtTextAppend(lt, big.c_str()), 1);  // the large buffer still takes it
    EXPECT_EQ(StmtTextAppend(st, big.c_str()), 0);  // the ordinary one never overflows
    EXPECT_EQ(StmtTextCapacity(lt), kStmtTextLargeLimit);
    EXPECT_EQ(StmtTextCapacity(st), kStmtTextLimit);
    ErrClear();
    FreeHandle(&large);
    FreeHandle(&small);
}

TEST(StmtText, Pieces) {
    QueuedErrors q;
    MemHandle h = nullptr;
    char* text = nullptr;
    ASSERT_TRUE(StmtTextAlloc(&h, &text));
    struct Case {
        // A plain function pointer, so the lambdas below must not capture anything.
        void (*append)(char*);
        const char* want;
    };
    // The last argument of the on/off and blanks builders switches layout: with 0 the two leading
    // blanks and the newline disappear, and three blanks become none. Typed numbers end in two
    // blanks, one more than StmtTextAppendInt leaves.
    const Case cases[] = {
        {[](char* t) { StmtTextAppendOnOff(t, kKwAutopost, 1, 2, 1); }, "  autopost on \n"},
        {[](char* t) { StmtTextAppendOnOff(t, kKwAutopost, 0, 2, 0); }, "autopost off "},
        {[](char* t) { StmtTextAppendInt(t, -5); }, "-5 "},
        {[](char* t) { StmtTextAppendLong(t, 123456789L); }, "123456789 "},
        {[](char* t) { StmtTextAppendNumber(t, 2.5); }, "2.5 "},
        {[](char* t) { StmtTextAppendNumber(t, -1.23456e20); },
         "-1.23456e+20 "},  // never cut to a wrong number
        {[](char* t) { StmtTextAppendKeyword(t, kKwSet); }, "set "},
        {[](char* t) { StmtTextAppendBlanks(t, 3, 1); }, "   "},
        {[](char* t) { StmtTextAppendBlanks(t, 3, 0); }, ""},
        {[](char* t) { StmtTextAppendTyped(t, "say \"hi\"", 1); }, "\"say \"\"hi\"\"\" "},
        {[](char* t) { StmtTextAppendTyped(t, "2.50", 2); }, "2.5  "},
        {[](char* t) { StmtTextAppendTyped(t, "42", 3); }, "42  "},
        {[](char* t) { StmtTextAppendTyped(t, "x", 5); }, " "},
    };
    for (const Case& c : cases) {
        // The builders add to what is there, so the shared buffer is emptied before each case.
        text[0] = '\0';
        c.append(text);
        EXPECT_STREQ(text, c.want);
    }
    EXPECT_EQ(OrvTestQueuedIds(), "");
    FreeHandle(&h);
}

TEST(StmtText, CutAtLastComma) {
    MemHandle h = nullptr;
    char* text = nullptr;
    ASSERT_TRUE(StmtTextAlloc(&h, &text));
    StmtTextAppend(text, "a, b, c,");
    // The text ends where its last comma stood, and earlier commas stay. Without a comma the
    // result is null and the text is left alone.
    char* at = StmtTextCutAtLastComma(text);
    ASSERT_NE(at, nullptr);
    EXPECT_STREQ(text, "a, b, c");
    text[0] = '\0';
    StmtTextAppend(text, "none");
    EXPECT_EQ(StmtTextCutAtLastComma(text), nullptr);
    EXPECT_STREQ(text, "none");
    FreeHandle(&h);
}
