// The recently used files and the message window's text rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/basics.h"
#include "frame/msgwin.h"
#include "frame/recent.h"

namespace {

// Makes the shared list usable for one test and clears it at both ends, so no entries leak between
// tests.
struct RecentOn {
    RecentOn() {
        RecentFilesClear();
        RecentFilesForceActive(1);
    }
    ~RecentOn() {
        RecentFilesClear();
        RecentFilesForceActive(0);
    }
};

// Gives the path at a position, 0 being the newest, or an empty string when there is no such
// entry.
std::string Entry(int i) {
    char path[260];
    int kind = 0;
    if (!RecentFileGet(i, path, sizeof path, &kind)) return "";
    return path;
}

TEST(RecentFiles, InactiveWithoutTheMenuList) {
    RecentFilesClear();
    EXPECT_FALSE(RecentFilesAdd("/data/a.tab", 1, 0, 1));
    EXPECT_EQ(RecentFileCount(), 0);
}

TEST(RecentFiles, EleventhDropsTheOldestAndRepeatsMoveToTheFront) {
    RecentOn on;
    // Eleven paths, t0 to t10, go into a list that holds ten: t0 falls out, t10 is at position 0
    // and t1 at 9.
    for (int i = 0; i < 11; ++i) RecentFilesAdd(("/data/t" + std::to_string(i) + ".tab").c_str(), 1, 0, 1);
    EXPECT_EQ(RecentFileCount(), 10);
    EXPECT_EQ(Entry(0), "/data/t10.tab");
    EXPECT_EQ(Entry(9), "/data/t1.tab");
    // Differs from the stored t5 only in case, so it counts as the same file. The entry moves to
    // the front with the new spelling and the count stays at 10.
    RecentFilesAdd("/DATA/T5.TAB", 1, 0, 1);
    EXPECT_EQ(RecentFileCount(), 10);
    EXPECT_EQ(Entry(0), "/DATA/T5.TAB");
    for (int i = 1; i < 10; ++i) EXPECT_NE(Entry(i), "/data/t5.tab");
}

TEST(RecentFiles, SavedToThePreferencesAndLoadedBack) {
    RecentOn on;
    RecentFilesAdd("/data/a.tab", 1, 0, 1);
    RecentFilesAdd("/data/b.kws", 1, 0, 3);
    RecentFilesSave();
    // Emptied between saving and loading, so the two entries found afterwards can only come from
    // the preferences.
    RecentFilesClear();
    RecentFilesLoad();
    ASSERT_EQ(RecentFileCount(), 2);
    EXPECT_EQ(Entry(0), "/data/b.kws");
    int kind = 0;
    char path[260];
    RecentFileGet(1, path, sizeof path, &kind);
    EXPECT_EQ(kind, 1);
    // Saving the empty list takes the test's entries out of the preferences again.
    RecentFilesClear();
    RecentFilesSave();
}

// Positions 1 to 9 put the access key before the digit and 10 puts it before the zero. From 11 on
// there is no number, and an ampersand in the path is doubled so that the menu shows it.
TEST(RecentFiles, MenuLabels) {
    char label[128];
    RecentFileMenuLabel("/data/a.tab", 1, 1, label, sizeof label);
    EXPECT_STREQ(label, "&1. /data/a.tab");
    RecentFileMenuLabel("/data/a.tab", 10, 1, label, sizeof label);
    EXPECT_STREQ(label, "1&0. /data/a.tab");
    RecentFileMenuLabel("/data/a.tab", 11, 1, label, sizeof label);
    EXPECT_STREQ(label, "/data/a.tab");
    RecentFileMenuLabel("/data/R&D.tab", 2, 1, label, sizeof label);
    EXPECT_STREQ(label, "&2. /data/R&&D.tab");
}

TEST(RecentFiles, PathShortening) {
    char out[128];
    PathShorten("/home/ann/a.tab", 40, 1, out, sizeof out);
    EXPECT_STREQ(out, "/home/ann/a.tab");
    // This path has 50 characters against a limit of 40, so middle folders give way to dots while
    // the start and the file name stay.
    PathShorten("/home/ann/projects/county/parcels/2024/parcels.tab", 40, 1, out, sizeof out);
    EXPECT_LE(std::strlen(out), 40u);
    EXPECT_EQ(std::string(out).rfind("/home/...", 0), 0u) << out;
    EXPECT_NE(std::string(out).find("/parcels.tab"), std::string::npos) << out;
    // The file name alone is over the limit of 20. It is returned whole without its folder, so the
    // result can be longer than the limit.
    PathShorten("/a/averyveryveryveryveryveryverylongfilename.tab", 20, 1, out, sizeof out);
    EXPECT_STREQ(out, "averyveryveryveryveryveryverylongfilename.tab");
}

// Keeps text and the full flag across several add calls, as appending depends on what is already
// there.
struct MessageBuffer {
    char text[kMsgWinTextSize] = {};
    bool full = false;
    void add(const std::string& s, int flags = 0) { MsgWinAppendText(text, s.c_str(), flags, &full); }
};

TEST(MessageText, NineThousandCharactersWithoutABreakKeepTheLast809) {
    MessageBuffer t;
    std::string input;
    // The repeating alphabet makes a tail cut at the wrong place differ from the expected one.
    for (int i = 0; i < 9000; ++i) input += static_cast<char>('a' + i % 26);
    t.add(input);
    EXPECT_EQ(std::strlen(t.text), 809u);
    EXPECT_EQ(std::string(t.text), input.substr(9000 - 809));
    EXPECT_TRUE(t.full);
}

// The three pieces come to 101 + 7901 + 200 = 8202 characters, which do not fit. The whole first
// line goes, not just the excess, and 8101 remain.
TEST(MessageText, FullTextDropsTheFirstLineWhole) {
    MessageBuffer t;
    t.add(std::string(100, 'x') + "\n");
    t.add(std::string(7900, 'y') + "\n");
    t.add(std::string(200, 'z'));
    std::string s = t.text;
    EXPECT_EQ(s.find('x'), std::string::npos);
    EXPECT_EQ(s.substr(0, 7901), std::string(7900, 'y') + "\r");
    EXPECT_EQ(s.size(), 7901u + 200u);
    EXPECT_LE(s.size(), kMsgWinTextSize - 1);
}

TEST(MessageText, ControlCharacters) {
    struct Case {
        const char* in;
        int flags;
        const char* out;
    };
    // A line feed, alone or after a carriage return, becomes one carriage return, and a form feed
    // discards the text before it. Flag 1 ends the text with a carriage return unless it is empty.
    // The split literal keeps the b from being read as part of the hex escape.
    const Case cases[] = {
        {"a\r\nb", 0, "a\rb"},
        {"a\nb", 0, "a\rb"},
        {"a\tb", 0, "a b"},
        {"ab\fcd", 0, "cd"},
        {"a\x01\x1b"
         "b",
         0, "ab"},
        {"line", 1, "line\r"},
        {"", 1, ""},
        {"\xe9t\xe9", 0, "\xe9t\xe9"},
    };
    for (const Case& c : cases) {
        MessageBuffer t;
        t.add(c.in, c.flags);
        EXPECT_STREQ(t.text, c.out) << c.in;
    }
}

}  // namespace
