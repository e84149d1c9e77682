// The help viewer over a small help file.
#include <cstdio>
#include <fstream>
#include <string>

#include "pwlwin/src/pwl_alert.h"
#include "pwlwin/src/pwl_help.h"
#include "pwlwin/src/pwl_slist.h"
#include "pwlwin/src/pwl_window.h"
#include "tests/pwlwin/win_support.h"

namespace {

// Appends the lowest byte first whatever the host's byte order: 27637 is 0x6BF5 and goes out as F5
// 6B 00 00.
void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Topics given as (title, text lines); the text block holds "@title" lines.
void writeHelp(const char* path, const std::vector<std::pair<std::string, std::vector<std::string>>>& topics,
               uint32_t magic = 27637) {
    std::string records, texts;
    for (const auto& [title, lines] : topics) {
        // A record has a fixed 60 bytes, with the title at 0 and the text offset at 52. A title
        // must therefore stay shorter than 52 characters, or the offset overwrites it.
        std::string rec(60, '\0');
        rec.replace(0, title.size(), title);
        // Taken before this topic's text is added, and counted from the start of the text block.
        // In the first test "Intro" fills 9 + 9 + 10 bytes, so "Empty" starts at 28.
        uint32_t off = static_cast<uint32_t>(texts.size());
        for (int i = 0; i < 4; ++i) rec[52 + i] = static_cast<char>((off >> (8 * i)) & 0xff);
        records += rec;
        texts += "@ " + title + "\n";
        for (const std::string& l : lines) texts += l + "\n";
    }
    std::string file;
    put32(file, magic);
    put32(file, static_cast<uint32_t>(topics.size()));
    file += records + texts;
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // viewer opens it.
    std::ofstream(path, std::ios::binary) << file;
}

// Reads list control 4, which the topics dialog and the text dialogs both have. The fetched list
// belongs to the caller, so the texts are copied before it is destroyed.
std::vector<std::string> lines(PwlWindow* dlg) {
    std::vector<std::string> out;
    PwlStringList* l = pwl_list_get_all(pwl_ctl_get(dlg, 4));
    for (PwlStringElem* e = pwl_slist_first(l); e; e = pwl_slist_next(l, e)) out.push_back(e->text);
    pwl_slist_destroy(l);
    return out;
}

// Sends the control event straight to the dialog. The same id means different things by dialog: 6
// is the window-per-topic flag in the topics dialog but the previous topic in a text dialog.
void press(PwlWindow* dlg, int id) {
    PwlEvent ev{};
    ev.kind = kPwlEvControl;
    ev.control.id = static_cast<int16_t>(id);
    pwl_win_dispatch_event(dlg, &ev);
}

}  // namespace

TEST(Help, TopicsTextsAndTheWindowPerTopicFlag) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    std::vector<std::pair<std::string, std::vector<std::string>>> topics;
    topics.push_back({"\tIntro", {"Welcome.", "\tIndented"}});
    topics.push_back({"Empty", {}});
    for (int i = 0; i < 11; ++i) topics.push_back({"T" + std::to_string(i), {"line"}});
    writeHelp("orvane.hlp", topics);
    pwl_help_open();
    PwlHelpInfo info{};
    pwl_help_info(&info);
    ASSERT_TRUE(info.open);
    ASSERT_NE(info.topics_dialog, nullptr);
    EXPECT_EQ(info.topics, 13);
    std::vector<std::string> index = lines(info.topics_dialog);
    ASSERT_EQ(index.size(), 13u);
    // A leading tab shows as six spaces in the lists, while the window title below drops it.
    EXPECT_EQ(index[0], "      Intro");
    // Choosing a topic opens a text dialog; with the flag clear a second choice reuses it.
    pwl_list_select(pwl_ctl_get(info.topics_dialog, 4), 0, 1);
    press(info.topics_dialog, 1);
    pwl_help_info(&info);
    ASSERT_EQ(info.texts, 1);
    PwlWindow* text = info.newest_text;
    EXPECT_EQ(lines(text), (std::vector<std::string>{"Welcome.", "      Indented"}));
    char title[60];
    pwl_win_get_title(text, title, sizeof title);
    EXPECT_STREQ(title, "Intro");
    pwl_list_select(pwl_ctl_get(info.topics_dialog, 4), 1, 1);
    press(info.topics_dialog, 1);
    pwl_help_info(&info);
    EXPECT_EQ(info.texts, 1);
    EXPECT_EQ(info.newest_text, text);
    EXPECT_EQ(lines(text), (std::vector<std::string>{"No help on this topic yet."}));
    // Next and previous walk the topics.
    press(text, 5);
    EXPECT_EQ(lines(text), (std::vector<std::string>{"line"}));
    // The window data holds the index of the topic shown: next moved it from 1 to 2.
    EXPECT_EQ(pwl_win_get_data(text), 2);
    press(text, 6);
    EXPECT_EQ(pwl_win_get_data(text), 1);
    // With the flag set every topic gets its own dialog, ten at most. The
    // first dialog is known by its serial: its record's memory may be reused.
    const int32_t first = text->serial;
    press(info.topics_dialog, 6);
    // Eleven choices on top of the dialog already open make twelve, two more than the limit, so
    // the oldest ones are closed.
    for (int i = 2; i < 13; ++i) {
        pwl_list_select(pwl_ctl_get(info.topics_dialog, 4), i, 1);
        press(info.topics_dialog, 1);
    }
    pwl_help_info(&info);
    EXPECT_EQ(info.texts, 10);
    EXPECT_EQ(pwl_win_from_word(first), nullptr);  // the oldest went
    // Closing the topics dialog closes everything and the file.
    press(info.topics_dialog, 2);
    pwl_help_info(&info);
    EXPECT_FALSE(info.open);
    EXPECT_EQ(info.texts, 0);
    EXPECT_EQ(info.topics_dialog, nullptr);
}

TEST(Help, AWrongMagicShowsTheErrorAndLeavesNoFileOpen) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    writeHelp("orvane.hlp", {{"A", {"x"}}}, 1234);
    // Static because the driver is a plain function pointer, and a lambda that captures would not
    // convert to one. It keeps its contents between runs, hence the clear.
    static std::vector<std::string> shown;
    shown.clear();
    // The driver runs while the error dialog is up inside pwl_help_open, and records the text of
    // control 5.
    pwl_dlg_set_test_driver(
        [](PwlWindow* dlg, void*) {
            char text[300];
            pwl_win_get_title(pwl_ctl_get(dlg, 5), text, sizeof text);
            shown.push_back(text);
        },
        nullptr);
    pwl_help_open();
    // Removed before the first assertion that can leave the test, so that no later test runs with
    // this driver.
    pwl_dlg_set_test_driver(nullptr, nullptr);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], "Error reading help file.");
    PwlHelpInfo info{};
    pwl_help_info(&info);
    EXPECT_FALSE(info.open);
    EXPECT_EQ(info.topics_dialog, nullptr);
    std::remove("orvane.hlp");
}
