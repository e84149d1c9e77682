// String utilities, the line steppers and the byte-block helpers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "pwlwin/src/pwl_str.h"
#include "tests/pwlwin/found_support.h"
#include "tests/support/testsupport.h"

namespace {
// A nonzero "exact" makes the match case-sensitive: "A?C" fits "abc" only when it is 0.
struct WildCase {
    const char* text;
    const char* pattern;
    int exact;
    int expected;
};

// The pattern must cover the whole text, so "ab" does not match "abc". A star takes any run, even
// none, a question mark takes exactly one character, and a backslash makes the next character
// literal. A backslash at the very end of the pattern matches nothing.
TEST(PwlStrings, WildcardMatch) {
    const WildCase cases[] = {
        {"abc", "a*c", 0, 1},   {"abc", "A?C", 0, 1}, {"abc", "A?C", 1, 0}, {"a*c", "a\\*c", 1, 1},
        {"abc", "a\\*c", 1, 0}, {"", "*", 0, 1},      {"", "", 0, 1},       {"a", "", 0, 0},
        {"abc", "*", 0, 1},     {"abc", "ab", 0, 0},  {"ab", "abc", 0, 0},  {"abc", "*c", 0, 1},
        {"abc", "*b", 0, 0},    {"abc", "a**", 0, 1}, {"a", "a\\", 0, 0},   {"roads.tab", "*.TAB", 0, 1},
        {"x", "?", 0, 1},       {"", "?", 0, 0},
    };
    for (const WildCase& c : cases)
        EXPECT_EQ(pwl_str_wildcard_match(c.text, c.pattern, c.exact), c.expected)
            << c.text << " ~ " << c.pattern;
    EXPECT_EQ(pwl_str_wildcard_match(nullptr, "*", 0), 0);
}

TEST(PwlStrings, CompareAndCase) {
    EXPECT_LT(pwl_str_icmp("ab", "ABC"), 0);
    EXPECT_GT(pwl_str_icmp("ABC", "ab"), 0);
    EXPECT_EQ(pwl_str_icmp("Ab", "aB"), 0);
    // The result is the difference of the first unequal characters, here -2, and not merely a
    // sign.
    EXPECT_EQ(pwl_str_icmp("a", "c"), 'a' - 'c');
    // An array and not a literal, because the case functions change the text in place.
    char t[] = "MiXeD";
    EXPECT_STREQ(pwl_str_lower(t), "mixed");
    EXPECT_STREQ(pwl_str_upper(t), "MIXED");
    EXPECT_EQ(pwl_str_len("four"), 4);
    char buf[16] = "ab";
    EXPECT_STREQ(pwl_str_cat(buf, "cd"), "abcd");
    EXPECT_STREQ(pwl_str_copy(buf, "x"), "x");
    EXPECT_EQ(pwl_str_cmp("a", "a"), 0);
    // Null arguments are refused without a crash.
    EXPECT_STREQ(pwl_str_cat(buf, nullptr), "x");
    EXPECT_EQ(pwl_str_copy(nullptr, "x"), nullptr);
    // A null text sorts before any other instead of being an error.
    EXPECT_LT(pwl_str_cmp(nullptr, "a"), 0);
    EXPECT_EQ(pwl_str_len(nullptr), 0);
    EXPECT_EQ(pwl_str_lower(nullptr), nullptr);
    EXPECT_EQ(pwl_str_find_ext(0, nullptr), nullptr);
    EXPECT_EQ(pwl_str_strip_mnemonic(nullptr, nullptr), nullptr);
}

// Expected parts of a path: the drive without its colon, the directory with backslashes and
// without the closing one unless it is the root, the name with its extension, and the extension
// without its dot.
struct SplitCase {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
};

// Only the last dot starts the extension, so "x.y.z" gives "z". Only a letter makes a drive: in
// "1:/x" the "1:" stays in the directory.
TEST(PwlStrings, SplitPath) {
    const SplitCase cases[] = {
        {"c:/data/roads.tab", "c", "\\data", "roads.tab", "tab"},
        {"\\x.tab", "", "\\", "x.tab", "tab"},
        {"x", "", "", "x", ""},
        {"d:x.y.z", "d", "", "x.y.z", "z"},
        {"a/b/c", "", "a\\b", "c", ""},
        {"1:/x", "", "1:", "x", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        char path[64];
        // The split needs text it may write to, which a literal is not. The 64 bytes must hold the
        // longest path in the table.
        std::strcpy(path, c.path);
        const char *drive = nullptr, *dir = nullptr, *name = nullptr, *ext = nullptr;
        pwl_str_split_path(path, &drive, &dir, &name, &ext);
        EXPECT_STREQ(drive, c.drive);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(ext, c.ext);
    }
    char p[] = "c:/a/b.c";
    pwl_str_split_path(p, nullptr, nullptr, nullptr, nullptr);  // results only through given pointers
}

TEST(PwlStrings, PathHelpers) {
    char dir[32] = "c:";
    // The result counts the characters added, "*.tab", and not the whole length of 7. No separator
    // goes in after a drive colon, whereas a directory name gets one.
    EXPECT_EQ(pwl_str_make_wildcard(dir, sizeof dir, "tab"), 5);
    EXPECT_STREQ(dir, "c:*.tab");
    char dir2[32] = "c:\\data";
    pwl_str_make_wildcard(dir2, sizeof dir2, "");
    EXPECT_STREQ(dir2, "c:\\data\\*.*");
    // Seven characters and the terminator fill the buffer completely, so there is no room to
    // append even one.
    char small[8] = "c:\\data";
    FoundLayer layer;
    pwl_err_set_state(0);
    EXPECT_EQ(pwl_str_make_wildcard(small, sizeof small, "tab"), 0);  // no room: nothing past the buffer
    char name[] = "file.";
    // A dot at the end is cut off the name itself, and the result points at the empty rest.
    // Without a dot the result is null.
    char* dot = pwl_str_find_ext(0, name);
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(*dot, '\0');
    EXPECT_STREQ(name, "file");
    char plain[] = "file";
    EXPECT_EQ(pwl_str_find_ext(0, plain), nullptr);
    char ext[] = "a.b.tab";
    EXPECT_STREQ(pwl_str_find_ext(0, ext), ".tab");
    const char* p = "c:\\dir\\x";
    // The separators stand at 2 and 6, and the later one is found.
    EXPECT_EQ(pwl_str_last_sep(0, p), p + 6);
    // Comparing with a std::string checks the text and not the address. Without a hit the whole
    // text comes back.
    EXPECT_EQ(pwl_str_last_sep(0, "\\x"), std::string("\\x"));  // the first character is not searched
    EXPECT_STREQ(pwl_str_last_sep(0, ""), "");
}

TEST(PwlStrings, CommandLineWords) {
    FoundLayer layer;
    // The unbounded call takes no size, so the buffer needs the full maximum length of a word.
    char out[kPwlArgMax];
    const char* line = "\"two words\" b";
    EXPECT_STREQ(pwl_str_next_arg(out, line), "two words");
    // Null continues in the text of the previous call, so two command lines cannot be walked at
    // the same time.
    EXPECT_STREQ(pwl_str_next_arg(out, nullptr), "b");
    EXPECT_EQ(pwl_str_next_arg(out, nullptr), nullptr);
    EXPECT_STREQ(pwl_str_next_arg(out, "\tnew"), "new");  // starts on a new text
    EXPECT_EQ(pwl_str_next_arg(out, nullptr), nullptr);
    // An empty pair of quotes yields no word at all, not an empty one.
    EXPECT_EQ(pwl_str_next_arg(out, "\"\""), nullptr);
    // A word longer than the buffer is cut, terminated and reported.
    char tiny[4];
    pwl_err_set_state(0);
    EXPECT_STREQ(pwl_str_next_arg_bounded(tiny, sizeof tiny, "abcdefgh x"), "abc");
    EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadLength);
    // The cut-off rest "defgh" is skipped with its word, so the next call gives "x".
    EXPECT_STREQ(pwl_str_next_arg_bounded(tiny, sizeof tiny, nullptr), "x");
    EXPECT_EQ(pwl_str_next_arg_bounded(tiny, sizeof tiny, nullptr), nullptr);
}

struct Line {
    std::string text;
    int kind;
};

// Collects all lines from either stepper. The text goes in once and null continues it. A line is
// not terminated, so its length must be used to copy it.
template <typename Fn>
std::vector<Line> Lines(Fn step, const char* text, int32_t length) {
    std::vector<Line> out;
    int32_t len = 0, kind = -1;
    for (const char* l = step(text, length, &len, &kind); l; l = step(nullptr, 0, &len, &kind))
        out.push_back({std::string(l, static_cast<size_t>(len)), kind});
    return out;
}

struct LineCase {
    const char* text;
    std::vector<std::pair<const char*, int>> lines;
};

// Kind 0 is a line that ends like the first one, 1 a line with a different ending, and 2 the last
// line, which has none. In "a\r\nb\nc" the b gets 1 because \n differs from \r\n. A text that
// finishes with a line ending still gives an empty last line, and "\n\r" counts as one ending.
TEST(PwlStrings, LineSteppers) {
    const LineCase cases[] = {
        {"a\r\nb\nc", {{"a", 0}, {"b", 1}, {"c", 2}}},
        {"a\r\nb", {{"a", 0}, {"b", 2}}},
        {"a\r\n", {{"a", 0}, {"", 2}}},
        {"a\nb\r\nc", {{"a", 0}, {"b", 1}, {"c", 2}}},
        {"", {{"", 2}}},
        {"x\ny\nz\n", {{"x", 0}, {"y", 0}, {"z", 0}, {"", 2}}},
        {"\n\r", {{"", 0}, {"", 2}}},
    };
    FoundLayer layer;
    for (auto step : {pwl_str_next_line, pwl_text_next_line}) {
        for (const LineCase& c : cases) {
            // Printed with escapes, so that the line endings can be seen in a failure message.
            SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
            std::vector<Line> got = Lines(step, c.text, static_cast<int32_t>(std::strlen(c.text)));
            // The loop below indexes both lists, so a different count has to stop the test here.
            ASSERT_EQ(got.size(), c.lines.size());
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].text, c.lines[i].first);
                EXPECT_EQ(got[i].kind, c.lines[i].second);
            }
            EXPECT_EQ(pwl_err_get_state(), 0);
        }
        EXPECT_EQ(step("x", -1, nullptr, nullptr), nullptr);
        EXPECT_EQ(pwl_err_get_state(), kPwlSoftBadLength);
    }
}

TEST(PwlStrings, Mnemonics) {
    char t[] = "&File && &Edit";
    int16_t m = 0;
    // The doubled ampersand leaves one behind. With two marked letters the last one wins, E over
    // F.
    EXPECT_STREQ(pwl_str_strip_mnemonic(t, &m), "File & Edit");
    EXPECT_EQ(m, 'E');
    char none[] = "plain";
    m = 7;
    pwl_str_strip_mnemonic(none, &m);
    // A text without a mark leaves the caller's value alone, so it must be preset if it is read
    // afterwards.
    EXPECT_EQ(m, 7);
    char out[32];
    EXPECT_STREQ(pwl_str_add_mnemonic("Open file", 'f', out, sizeof out), "Open &file");
    EXPECT_STREQ(pwl_str_add_mnemonic("Open", 'z', out, sizeof out), "Open");
    const char* same = "Open";
    // With no mnemonic the given pointer itself comes back, not a copy in the buffer.
    EXPECT_EQ(pwl_str_add_mnemonic(same, 0, out, sizeof out), same);
    char tiny[4];
    // The added ampersand takes up room as well: "&ab" and the terminator fill the 4 bytes.
    EXPECT_STREQ(pwl_str_add_mnemonic("abcdef", 'a', tiny, sizeof tiny), "&ab");
}

TEST(PwlStrings, HelpViewerLineFunctions) {
    std::string path = OrvTestTempDir() + "/lines.txt";
    // Binary mode keeps the \r\n in the file as written on any platform.
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("one\r\ntwo", f);
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    char buf[16];
    // The \r already ends the line and is returned as \n. The \n behind it then reads as an empty
    // line of its own.
    EXPECT_STREQ(pwl_str_read_line(buf, sizeof buf, f), "one\n");
    EXPECT_STREQ(pwl_str_read_line(buf, sizeof buf, f), "\n");
    EXPECT_STREQ(pwl_str_read_line(buf, sizeof buf, f), "two");
    EXPECT_EQ(pwl_str_read_line(buf, sizeof buf, f), nullptr);
    std::fclose(f);

    char line[32] = "\t\tx\ty";
    int32_t len = 5;
    // Only the leading tabs are expanded: two tabs of width 4 become 8 spaces, and the 3
    // characters left make 11. The tab after the x stays.
    pwl_str_expand_tabs(line, &len, sizeof line, 4);
    EXPECT_STREQ(line, "        x\ty");
    EXPECT_EQ(len, 11);
    char full[8] = "\tab";
    len = 3;
    // The result would need 8 spaces, 2 letters and the terminator, 11 bytes where only 8 exist.
    pwl_str_expand_tabs(full, &len, sizeof full, 8);  // no room: unchanged
    EXPECT_STREQ(full, "\tab");

    char at[] = "@a@b";
    pwl_str_at_to_space(at);
    // The first character is kept even when it is an at sign; only later ones become spaces.
    EXPECT_STREQ(at, "@a b");
    int32_t index = 0;
    // Starting on a word, the index passes the word and then the blanks after it, from 0 to the y
    // at 4.
    pwl_str_skip_blanks("x \t y", &index);
    EXPECT_EQ(index, 4);
}

TEST(PwlStrings, ByteBlocksAndRawFiles) {
    EXPECT_EQ(pwl_mem_compare("abc", "abd", 3), -1);
    EXPECT_EQ(pwl_mem_compare("abc", "abd", 2), 0);
    EXPECT_EQ(pwl_mem_compare("abc", "xyz", 0), 0);
    EXPECT_EQ(pwl_mem_compare("\x80", "\x01", 1), -128 - 1);  // signed characters
    char buf[8] = {};
    // Writes the 2-byte pattern three times, 6 bytes without a terminator. The zeroed buffer
    // supplies that.
    pwl_mem_fill_pattern(buf, "xy", 2, 3);
    EXPECT_STREQ(buf, "xyxyxy");
    pwl_mem_fill(buf, 'z', 2);
    EXPECT_STREQ(buf, "zzxyxy");
    char copy[8] = {};
    pwl_mem_copy(copy, buf, 3);
    EXPECT_STREQ(copy, "zzx");

    std::string path = OrvTestTempDir() + "/raw.bin";
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwl_file_write(fd, "hello", 5), 5);
    ::lseek(fd, 0, SEEK_SET);
    char in[8] = {};
    // Asking for more than the file holds is no error: the result is the 5 bytes that were there.
    EXPECT_EQ(pwl_file_read(fd, in, 8), 5);
    EXPECT_STREQ(in, "hello");
    ::close(fd);
    EXPECT_EQ(pwl_file_read(fd, in, 8), -1);  // a closed handle gives the native error value
}

TEST(PwlStrings, FormatIsBounded) {
    char buf[6];
    // The full text "abc-42" needs 7 bytes. The result is the 5 characters stored, not the 6 that
    // snprintf would report.
    EXPECT_EQ(pwl_str_format(buf, sizeof buf, "%s-%d", "abc", 42), 5);
    EXPECT_STREQ(buf, "abc-4");
}
}  // namespace
