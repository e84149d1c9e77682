#include "core/messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/alerts.h"
#include "core/boxes.h"
#include "core/charset.h"
#include "core/errors.h"
#include "res/msgids.h"
#include "tests/support/testsupport.h"

namespace {

TEST(Messages, ResourceLibraryReads780) {
    EXPECT_EQ(ResLibraryLoaded(), 1);
    EXPECT_STREQ(ResLibraryVersion(), "780");
}

// The library keeps WindowsLatin1: a text read under another system set is
// spelled in that set (the degree mark is two bytes in Shift-JIS).
TEST(Messages, TextsAreSpelledInTheSystemSet) {
    const CharsetCode saved = SysCharset();
    struct Case {
        CharsetCode set;
        const char* degree;
    } cases[] = {{kCharsetWindowsLatin1, "\xB0"}, {kCharsetWindowsJapanese, "\x81\x8B"}};
    for (const Case& c : cases) {
        SetSysCharset(c.set);
        EXPECT_STREQ(LoadResString(kStrDegreeMark), c.degree) << CsName(c.set);
        // A plain text is the same in every set.
        EXPECT_STREQ(LoadResString(kStrCancel), "Cancel");
    }
    SetSysCharset(saved);
}

TEST(Messages, RingKeepsTheLastTenTexts) {
    // Eleven loads: the first slot now holds the eleventh text.
    const MessageId ids[11] = {632, 633, 588, 911, 912, 914, 1651, 854, 470, 471, 632};
    const char* ptrs[11];
    std::string texts[11];
    for (int i = 0; i < 11; ++i) {
        ptrs[i] = LoadResString(ids[i]);
        texts[i] = ptrs[i];
    }
    // Align on the ring: find the load that shares the first pointer.
    EXPECT_EQ(ptrs[10], ptrs[0]);
    EXPECT_STREQ(ptrs[0], texts[10].c_str());
    for (int i = 1; i < 10; ++i) EXPECT_STREQ(ptrs[i], texts[i].c_str()) << i;
}

TEST(Messages, BuiltInTextsWhenTheLibraryLacksThem) {
    FrameBoxLogReset();
    EXPECT_STREQ(LoadResString(479), "Internal Error: %u");
    EXPECT_STREQ(LoadResString(8006), "System Error");
    EXPECT_STREQ(
        LoadResString(973),
        "Program cannot run because required resource was not found.  Executable file may be damaged.");
    EXPECT_EQ(FrameBoxLog()->count, 0);
}

TEST(Messages, MissingTextShowsOneBoxAndGivesEmptyText) {
    FrameBoxLogReset();
    const char* first = LoadResString(632);
    const char* t = LoadResString(31999);
    EXPECT_STREQ(t, "");
    EXPECT_EQ(FrameBoxLog()->count, 1);
    EXPECT_NE(std::strstr(FrameBoxLog()->lastText, "31999"), nullptr);
    // The failed load still consumed a slot.
    EXPECT_EQ(t, first + 256);
}

TEST(Messages, MissingTextWhileSuppressedIsQueued) {
    ErrClear();
    FrameBoxLogReset();
    SetSuppressAlerts(1);
    LoadResString(31998);
    SetSuppressAlerts(0);
    EXPECT_EQ(FrameBoxLog()->count, 0);
    EXPECT_EQ(OrvTestQueuedIds(), "1541");
}

TEST(Messages, ExistsLeavesTheRingAlone) {
    const char* a = LoadResString(632);
    FrameBoxLogReset();
    EXPECT_EQ(ResStringExists(31999), 0);
    EXPECT_EQ(ResStringExists(632), 1);
    EXPECT_EQ(FrameBoxLog()->count, 0);
    const char* b = LoadResString(632);
    EXPECT_TRUE(b - a == 256 || a - b == 9 * 256);
}

TEST(Messages, WrongLibraryIsRefused) {
    char why[256];
    EXPECT_EQ(ResLibraryLoad("/nonexistent/libOVRES780.so", why, sizeof why), 0);
    EXPECT_NE(why[0], '\0');
    // The loaded library stays in service.
    EXPECT_EQ(ResLibraryLoaded(), 1);
    EXPECT_EQ(ResStringExists(632), 1);
}

TEST(MessageFill, FillsPlacesAndKeepsOtherCarets) {
    struct Case {
        const char* text;
        const char* a;
        const char* b;
        const char* want;
    };
    const Case cases[] = {
        {"Table ^0 is not open.", "T", "x", "Table T is not open."},
        {"^1 has no column ^0.", "c", "T", "T has no column c."},
        {"^0 and ^0", "a", nullptr, "a and a"},
        {"null ^0|^1", nullptr, nullptr, "null |"},
        {"two ^^ carets ^^0", "a", "b", "two ^ carets ^0"},
        {"beyond ^2 and ^x and ^", "a", "b", "beyond ^2 and ^x and ^"},
        // An argument is copied as it is, never read for places.
        {"[^0]", "^1^^", "B", "[^1^^]"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageFill(c.text, {c.a, c.b}), c.want) << c.text;
        char out[64];
        EXPECT_EQ(MessageFill(out, sizeof out, c.text, {c.a, c.b}), std::strlen(c.want)) << c.text;
        EXPECT_STREQ(out, c.want) << c.text;
    }
    // Only as many places as arguments: ^1 of a one-argument text stays.
    EXPECT_EQ(MessageFill("^0 ^1", {"a"}), "a ^1");
    EXPECT_EQ(MessageFill(nullptr, {"a"}), "");
}

TEST(MessageFill, BoundedOutputCutsWhereTheSpaceEnds) {
    char out[8];
    EXPECT_EQ(MessageFill(out, sizeof out, "ab^0cd", {"123456789"}), 7u);
    EXPECT_STREQ(out, "ab12345");
    EXPECT_EQ(MessageFill(out, sizeof out, "abcdefghij", {}), 7u);
    EXPECT_STREQ(out, "abcdefg");
    EXPECT_EQ(MessageFill(out, 1, "abc", {}), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(MessageFill(nullptr, 8, "abc", {}), 0u);
}

}  // namespace
