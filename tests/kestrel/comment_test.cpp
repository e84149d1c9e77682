#include <gtest/gtest.h>

#include "kestrel/runstate.h"
#include "kestrel_test_util.h"
#include "tests/support/testsupport.h"

namespace {

// A comment in statement text ends with its line; the statements after it run.
TEST(StatementText, CommentsEndWithTheirLine) {
    const struct {
        const char* text;
        std::size_t prints;
    } cases[] = {
        {"' a comment\nPrint 1\nPrint 2", 2},
        {"Print 3 ' trailing\nPrint 4", 2},
        {"Print 5 ' last line, no line feed", 1},
        {"' only a comment", 0},
    };
    for (const auto& c : cases) {
        PrintCapture cap;
        EXPECT_EQ(RunStatements(c.text, 0, 0, nullptr), 1) << c.text << " " << OrvTestQueuedIds();
        EXPECT_EQ(PrintCapture::Lines().size(), c.prints) << c.text;
    }
}

}  // namespace
