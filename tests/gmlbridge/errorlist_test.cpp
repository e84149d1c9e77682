// The GML library's error list and its texts from Lexibank.
#include "gmlbridge/base/errorlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/lexids.h"
#include "tests/gmlbridge/gmltest.h"
#include "tests/support/testsupport.h"

namespace {

// One callback call as it arrived. The strings are copies taken while the callback runs; the raw
// pointers are kept for comparing addresses, not for reading.
struct Retrieved {
    int code;
    std::string insert0, insert1;
    const char* pointer0;
    const char* pointer1;
    unsigned length0, length1;
};
// The callbacks get no context argument, so what they receive has to go into variables of the
// file.
std::vector<Retrieved> gRetrieved;
std::vector<std::string> gReported;

// Each insert is built from its pointer and length, so the text of the next insert, which may
// follow directly, is not taken in with it.
void KeepRetrieved(int& code, const char*& insert0, unsigned& length0, const char*& insert1,
                   unsigned& length1) {
    gRetrieved.push_back({code, std::string(insert0, length0), std::string(insert1, length1), insert0,
                          insert1, length0, length1});
}

void KeepReported(const char* text) {
    gReported.push_back(text);
}

class ErrorListTest : public GmlBaseTest {
  protected:
    // The two vectors outlive a test. Without emptying them, the size checks would count entries
    // of earlier tests.
    void SetUp() override {
        GmlBaseTest::SetUp();
        gRetrieved.clear();
        gReported.clear();
    }
};

// For code 77 the severity rises from 1 to 4, while the message and insert of the first call stay:
// the text is "first a", not "second b".
TEST_F(ErrorListTest, ARepeatedCodeKeepsOneEntryWithTheHigherSeverity) {
    UtilErrorFromText(1, 77, "first ^0", "a", nullptr);
    UtilErrorFromText(4, 77, "second ^0", "b", nullptr);
    EXPECT_EQ(UtilErrorListCount(), 1);
    EXPECT_EQ(UtilErrorListSeverity(0), 4);
    EXPECT_STREQ(UtilErrorListFormatEntry(0), "first a");
    // A null message adds nothing.
    UtilErrorFromText(4, 78, nullptr, nullptr, nullptr);
    EXPECT_EQ(UtilErrorListCount(), 1);
    EXPECT_TRUE(UtilErrorsPending());
}

TEST_F(ErrorListTest, RetrieveHandsEachEntryItsOwnInserts) {
    UtilErrorFromText(4, 201, "m", "abc", "de");
    UtilErrorFromText(4, 202, "m", "f", nullptr);
    UtilErrorListRetrieve(KeepRetrieved);
    ASSERT_EQ(gRetrieved.size(), 2u);
    EXPECT_EQ(gRetrieved[0].code, 201);
    EXPECT_EQ(gRetrieved[0].insert0, "abc");
    EXPECT_EQ(gRetrieved[0].insert1, "de");
    EXPECT_EQ(gRetrieved[0].length0, 3u);
    EXPECT_EQ(gRetrieved[0].length1, 2u);
    // Insert 1 follows insert 0 directly; the second entry's texts are its own.
    EXPECT_EQ(gRetrieved[0].pointer1, gRetrieved[0].pointer0 + 3);
    EXPECT_EQ(gRetrieved[1].insert0, "f");
    EXPECT_EQ(gRetrieved[1].length1, 0u);
    // The second entry's insert starts at or after the end of "de", two characters past pointer1.
    EXPECT_GE(gRetrieved[1].pointer0, gRetrieved[0].pointer1 + 2);
    // Retrieving also empties the list, so the same entries are not handed out twice.
    EXPECT_FALSE(UtilErrorsPending());
    EXPECT_EQ(UtilErrorListCount(), 0);
}

// "^^" gives a single caret. "^1" with a null insert gives nothing, which leaves two blanks in "no
// here". A caret before an unknown letter or at the end stays as written.
TEST_F(ErrorListTest, InsertsAndCaretsTakeTheirPlaces) {
    struct Case {
        const char* message;
        const char* insert0;
        const char* insert1;
        const char* want;
    } cases[] = {
        {"A ^0, then ^1 and ^^ end", "one", "two", "A one, then two and ^ end"},
        {"no ^1 here", "x", nullptr, "no  here"},
        {"odd ^x caret and ^", "x", nullptr, "odd ^x caret and ^"},
    };
    int code = 300;
    for (const Case& c : cases) {
        // Without this, entry 0 would still be the first case's message.
        UtilErrorListClear();
        UtilErrorFromText(4, ++code, c.message, c.insert0, c.insert1);
        EXPECT_STREQ(UtilErrorListFormatEntry(0), c.want) << c.message;
    }
}

TEST_F(ErrorListTest, ReportGivesAllMessagesInOneTextAndEmptiesTheList) {
    UtilErrorFromText(4, 1, "First.\n", nullptr, nullptr);
    UtilErrorFromText(4, 2, "Second ^0", "x", nullptr);
    UtilErrorListReport(KeepReported);
    ASSERT_EQ(gReported.size(), 1u);
    // The line break of the first message is gone: one blank parts the messages and one follows
    // the last.
    EXPECT_EQ(gReported[0], "First. Second x ");
    EXPECT_FALSE(UtilErrorsPending());
    // Nothing pending: false, and the callback is not called.
    EXPECT_FALSE(UtilErrorListReport(KeepReported));
    EXPECT_FALSE(UtilErrorListRetrieve(KeepRetrieved));
    EXPECT_EQ(gReported.size(), 1u);
    EXPECT_TRUE(gRetrieved.empty());
}

TEST_F(ErrorListTest, ThirtyOneErrorsOverflowTheList) {
    // The codes differ, 1001 to 1031, because a repeated code would be merged into one entry.
    for (int i = 1; i <= 31; ++i) UtilErrorFromText(4, 1000 + i, "error", nullptr, nullptr);
    EXPECT_TRUE(UtilErrorListOverflowed());
    UtilErrorListReport(KeepReported);
    ASSERT_EQ(gReported.size(), 1u);
    // The overflow text takes the place of all the messages, and reporting it ends the overflow.
    EXPECT_EQ(gReported[0], UtilText(kLexErrorListOverflow));
    EXPECT_FALSE(UtilErrorListOverflowed());
    for (int i = 1; i <= 31; ++i) UtilErrorFromText(4, 1000 + i, "error", nullptr, nullptr);
    // Retrieving an overflowed list does not call the callback, but clears the list all the same.
    UtilErrorListRetrieve(KeepRetrieved);
    EXPECT_TRUE(gRetrieved.empty());
    EXPECT_FALSE(UtilErrorsPending());
    // Usable again.
    UtilErrorFromText(4, 5, "again", nullptr, nullptr);
    UtilErrorListRetrieve(KeepRetrieved);
    EXPECT_EQ(gRetrieved.size(), 1u);
}

TEST_F(ErrorListTest, ResourceMessagesAndFormattedInserts) {
    UtilErrorFromResource(4, 202, kLexXmlLoadFailed, "bad tag", nullptr);
    EXPECT_STREQ(UtilErrorListFormatEntry(0), "The XML document could not be read: bad tag");
    // The formatted text would have 44 characters, 42 and "-5", and is cut to 31. It fills insert
    // 0 and leaves insert 1 empty.
    UtilFormatError(9, kLexXmlLoadFailed, "%s-%d", "a-very-long-text-that-goes-beyond-the-room", 5);
    UtilErrorListRetrieve(KeepRetrieved);
    ASSERT_EQ(gRetrieved.size(), 2u);
    EXPECT_EQ(gRetrieved[1].insert0.size(), 31u);
    EXPECT_EQ(gRetrieved[1].insert1, "");
}

TEST_F(ErrorListTest, MissingTextsHaveTheirStandIns) {
    EXPECT_STREQ(UtilText(4321), "The string resource (4321) could not be accessed.");
    EXPECT_TRUE(UtilTextExists(kLexXmlSaveFailed));
    EXPECT_FALSE(UtilTextExists(4321));
    cResourceDLL missing;
    missing.SetLibraryPath("/nonexistent/libLexibank.so");
    UtilSetTextSource(&missing);
    // A text that cannot be loaded is replaced by its number, while the three below have wording
    // that needs no library.
    EXPECT_STREQ(UtilText(kLexXmlSaveFailed), "The string resource (13314) could not be accessed.");
    EXPECT_STREQ(UtilText(kLexSystemError), "System Error");
    EXPECT_STREQ(UtilText(kLexInternalError), "Internal Error: %u");
    EXPECT_TRUE(TextHas(UtilText(kLexResourcesMissing), "found.  Executable"));
    // The local source was handed over by address and ends with this test, so the fixture's source
    // has to return before that. The last check also needs the real texts.
    UtilSetTextSource(&source_);
    // A text stays valid for the next nine.
    const char* first = UtilText(kLexXmlSaveFailed);
    for (int i = 0; i < 9; ++i) UtilText(kLexSystemError);
    EXPECT_STREQ(first, "The XML document could not be saved.");
}

}  // namespace
