// The command table in a running frame: which numbers it holds, what the
// built commands do, and what a command still to come answers.
#include "commands/dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/messages.h"
#include "frame/help.h"
#include "frame/statusbar.h"
#include "frame/stmtwin.h"
#include "frame/winwrap.h"
#include "res/msgids.h"
#include "tests/frame/frame_support.h"

namespace {

// The static lives as long as the program, so what one test logs would still be there in the next;
// the fixture's SetUp empties it for that reason. It sits inside a function because RecordOpen is
// a plain function handed to HelpSetOpener and has no fixture to write to.
std::vector<std::string>& Opened() {
    static std::vector<std::string> paths;
    return paths;
}

// Takes the place of the help opener: the path goes to the log and the caller is told the page
// opened. A null path is logged as an empty string, since building a std::string from null is
// undefined.
Flag16 RecordOpen(const char* path) {
    Opened().push_back(path ? path : "");
    return 1;
}

// Cuts after the last forward slash, so "help/600.html" gives "600.html"; a path without a slash
// comes back whole. The tests can then compare page names without knowing the help directory.
std::string Tail(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Sends one command number through DispatchCommand, with the record's second field zero, and hands
// back its result: nonzero for a command that was carried out, 0 for one that was not. The record
// is a local, valid only during the call.
Flag16 Dispatch(std::int32_t command) {
    CommandRecord record{command, 0};
    return DispatchCommand(&record);
}

// The frame with its menus and the command table behind them.
struct CommandsRun : ::testing::Test {
    // Owned by the fixture: made in SetUp and deleted last in TearDown, once the commands have
    // been stopped.
    FrameRun* run = nullptr;
    // The frame comes first, and the assertion ends SetUp if it failed, so the commands are not
    // started without it. The error queue, the box log and the opened pages are cleared after the
    // start, so a test counts only what its own commands cause.
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        CommandsStart();
        ErrClear();
        FrameBoxLogReset();
        Opened().clear();
        HelpSetOpener(RecordOpen);
    }
    // Runs even when SetUp stopped at its assertion. It undoes the set-up in reverse, taking
    // RecordOpen out first and deleting the frame last.
    void TearDown() override {
        HelpSetOpener(nullptr);
        CommandsStop();
        ErrClear();
        delete run;
    }
};

// Each line must have first <= last, and its first must lie strictly above the last of the line
// before. Together these rule out overlaps and duplicates: after 150 to 159 a line may start at
// 160 but not at 159. The minimum count keeps an empty table from passing.
TEST(CommandTable, LinesAreOrderedAndApart) {
    int count = 0;
    const CommandEntry* table = CommandTable(&count);
    ASSERT_GT(count, 20);
    for (int i = 0; i < count; ++i) {
        EXPECT_LE(table[i].first, table[i].last) << table[i].first;
        EXPECT_NE(table[i].handler, nullptr) << table[i].first;
        if (i > 0) {
            EXPECT_LT(table[i - 1].last, table[i].first) << table[i].first;
        }
    }
}

// CommandTableFind returns the line itself, so equal pointers for 150 and 159 show that one line
// covers both ends, while null for 149 and 160 shows that it reaches no further.
TEST(CommandTable, RangesEndWhereTheirCommandsEnd) {
    EXPECT_EQ(CommandTableFind(149), nullptr);
    ASSERT_NE(CommandTableFind(150), nullptr);
    EXPECT_EQ(CommandTableFind(150), CommandTableFind(159));
    EXPECT_EQ(CommandTableFind(160), nullptr);
    EXPECT_EQ(CommandTableFind(619), nullptr);
    ASSERT_NE(CommandTableFind(620), nullptr);
    EXPECT_EQ(CommandTableFind(620), CommandTableFind(699));
    EXPECT_EQ(CommandTableFind(700), nullptr);
    // Gaps between lines, then zero, a negative number and one beyond the table: each must give
    // null and not the nearest line.
    for (int c : {1724, 1725, 1726, 1727, 1728, 1729, 1731, 1732, 1737, 0, -1, 99999})
        EXPECT_EQ(CommandTableFind(c), nullptr) << c;
    EXPECT_EQ(CommandTableFind(1720), CommandTableFind(1721));
}

// These tests use no fixture, so the lookup has to work with no frame running. An unknown number
// and a null record both return 0 and queue nothing, unlike a listed command still to come, which
// queues a message.
TEST(CommandTable, UnknownNumberDoesNothing) {
    ErrClear();
    EXPECT_EQ(Dispatch(1731), 0);
    EXPECT_EQ(Dispatch(99999), 0);
    EXPECT_EQ(DispatchCommand(nullptr), 0);
    EXPECT_EQ(ErrCount(), 0);
}

TEST(CommandTable, BuiltAndStillToCome) {
    for (int c : {101, 102, 103, 104,  105,  106,  107,  108,  109,  110,  113,  150,  201,  301,
                  302, 304, 401, 402,  404,  405,  409,  410,  411,  601,  602,  603,  604,  608,
                  609, 610, 611, 614,  616,  617,  620,  702,  703,  803,  306,  403,  406,  419,
                  420, 203, 204, 1202, 1205, 1206, 1605, 1616, 1625, 1705, 1722, 1733, 1735, 1801})
        EXPECT_TRUE(CommandIsBuilt(c)) << c;
    EXPECT_FALSE(CommandIsBuilt(1802));
}

// A context topic is 131072 plus the window kind. Kinds with a page map to its number, kind 0
// falls back to 600, and 131072 + 40 = 131112 comes back unchanged.
TEST(HelpTopics, ContextHelpOfAKindShowsTheKindsPage) {
    EXPECT_EQ(HelpMapTopic(131072 + 2), 301);  // browser
    EXPECT_EQ(HelpMapTopic(131072 + 4), 302);  // graph
    EXPECT_EQ(HelpMapTopic(131072 + 7), 308);  // statement window
    EXPECT_EQ(HelpMapTopic(131072 + 0), 600);  // no page of its own: the contents
    EXPECT_EQ(HelpMapTopic(131072 + 40), 131112);
}

TEST_F(CommandsRun, CommandToComeSaysSoByItsMenuText) {
    char text[96];
    CommandMenuText(311, text, sizeof text);
    // The number itself is the fallback text, so getting "311" would mean that no menu item was
    // found. The ampersand that marks the access key has to be gone as well, because the text is
    // shown inside a message.
    EXPECT_STRNE(text, "311");
    EXPECT_EQ(std::strchr(text, '&'), nullptr);
    EXPECT_EQ(Dispatch(311), 0);
    ASSERT_TRUE(ErrIsQueued(kMsgCommandNotBuilt));
    ErrEntryView view{};
    // SetUp cleared the queue, so entry 0 is the message of this dispatch.
    ASSERT_TRUE(ErrGetEntry(0, &view));
    ASSERT_NE(view.text1, nullptr);
    EXPECT_STREQ(view.text1, text);
    // A number no menu holds is named by its number.
    CommandMenuText(1731, text, sizeof text);
    EXPECT_STREQ(text, "1731");
}

// The File, Help, Window, Table and Options menus and their submenus hold
// the table's commands only; the other menus' commands belong to the window
// kinds and the edit controls.
TEST_F(CommandsRun, EveryCommandOfTheTablesMenusHasItsLine) {
    // Collected rather than asserted one by one, so a single failure names every number without a
    // line.
    std::vector<int> missing;
    for (int32_t id :
         std::initializer_list<int32_t>{1, 5, 6, 12, 14, kMenuIdPreferencePages, kMenuIdTableMaintenance,
                                        kMenuIdTableRaster, kMenuIdTableServer}) {
        const MenuRec* m = MenuFind(id);
        if (!m) continue;
        for (const MenuItemRec& item : m->items) {
            if (item.flags & (kMenuItemSubmenu | kMenuItemSeparator)) continue;
            // An item that stands for a list has its entries filled in at run time, and an item
            // without a positive command has nothing to look up.
            if (item.listKind != kMenuListNone || item.command <= 0) continue;
            // Window-specific and application commands are not the table's.
            if (item.command < 100 || item.command >= 2000) continue;
            if (!CommandTableFind(item.command)) missing.push_back(item.command);
        }
    }
    std::string list;
    for (int c : missing) list += std::to_string(c) + " ";
    EXPECT_TRUE(missing.empty()) << list;
}

// Every menu of the resource library parses, and each item written back in
// the menu language reads again as the same item.
TEST_F(CommandsRun, MenuDefinitionsParseAndWriteBack) {
    const MessageId menus[] = {
        kStrMenuFile,        kStrMenuEdit,        kStrMenuTools,         kStrMenuMouseTools,
        kStrMenuObjects,     kStrMenuQuery,       kStrMenuTable,         kStrMenuTableMaintenance,
        kStrMenuTableRaster, kStrMenuTableServer, kStrMenuOptions,       kStrMenuPreferencePages,
        kStrMenuWindow,      kStrMenuHelp,        kStrMenuMap,           kStrMenuBrowse,
        kStrMenuLayout,      kStrMenuGraph,       kStrMenuChart,         kStrMenuRedistrict,
        kStrMenuLegend,      kStrMenu3D,          kStrShortcutMap,       kStrShortcutBrowser,
        kStrShortcutLayout,  kStrShortcutChart,   kStrShortcutStatement, kStrShortcutRedistrict,
        kStrShortcutLegend,  kStrShortcutGraph,   kStrShortcut3D,
    };
    int items = 0;
    for (MessageId id : menus) {
        MenuRec menu;
        std::string text = LoadResString(id);
        // Parsed into a local record, so the frame's own menus stay untouched. The menu number is
        // 900 plus the last two digits of the message id: an id of 1234 would give 934.
        ASSERT_TRUE(MenuParseDefinition(text.c_str(), 900 + static_cast<int>(id % 100), &menu)) << id;
        EXPECT_FALSE(menu.items.empty()) << id;
        for (const MenuItemRec& item : menu.items) {
            if (item.flags & kMenuItemSubmenu || item.listKind != kMenuListNone) continue;
            char buffer[512];
            // The text is rebuilt in the order the menu language reads it: the item's text, ")"
            // and the command, "~" and the item id, "?" and the help, then ";". Zero or empty
            // parts are left out, so an item with only command 616 ends in ")616;".
            MenuItemInfoById(&item, buffer, sizeof buffer);
            std::string back = buffer;
            if (item.command) back += ")" + std::to_string(item.command);
            if (item.itemId) back += "~" + std::to_string(item.itemId);
            if (item.help[0]) {
                // The buffer can be used again because its first content is already copied into
                // back.
                MenuItemInfoName(&item, buffer, sizeof buffer);
                back += std::string("?") + buffer;
            }
            back += ";";
            MenuItemRec again;
            const char* p = back.c_str();
            ASSERT_TRUE(MenuParseItem(&p, &again)) << back;
            EXPECT_STREQ(again.text1, item.text1) << back;
            EXPECT_STREQ(again.text2, item.text2) << back;
            EXPECT_STREQ(again.help, item.help) << back;
            EXPECT_EQ(again.command, item.command) << back;
            EXPECT_EQ(again.flags, item.flags) << back;
            EXPECT_EQ(again.key, item.key) << back;
            EXPECT_EQ(again.modifiers, item.modifiers) << back;
            ++items;
        }
    }
    // Guards against a pass in which nearly every item was skipped and nothing compared.
    EXPECT_GT(items, 150);
}

// Every number of the command table is reachable from a menu item: its own
// item, the recent-files list (150-159) or the window list (620-699, and
// 614 for its More Windows item). The tools of a running program (1720,
// 1721) sit in that program's own menus.
TEST_F(CommandsRun, EveryTableCommandHasAMenuItem) {
    std::vector<int> inMenus;
    bool files = false, windows = false;
    for (int slot = 0; slot < kMenuSlots; ++slot) {
        const MenuRec* m = MenuSlot(slot);
        if (!m) continue;
        for (const MenuItemRec& item : m->items) {
            if (item.listKind == kMenuListFiles) files = true;
            if (item.listKind == kMenuListWindows) windows = true;
            if (!(item.flags & (kMenuItemSubmenu | kMenuItemSeparator))) inMenus.push_back(item.command);
        }
    }
    EXPECT_TRUE(files);
    EXPECT_TRUE(windows);
    int count = 0;
    const CommandEntry* table = CommandTable(&count);
    std::string missing;
    for (int i = 0; i < count; ++i)
        for (int c = table[i].first; c <= table[i].last; ++c) {
            // The list ranges count as reachable only if the matching list item was really seen in
            // a menu; otherwise each of their numbers is reported as missing.
            if ((c >= 150 && c <= 159 && files) || (((c >= 620 && c <= 699) || c == 614) && windows))
                continue;
            if (c == 1720 || c == 1721) continue;
            if (std::find(inMenus.begin(), inMenus.end(), c) == inMenus.end())
                missing += std::to_string(c) + " ";
        }
    EXPECT_EQ(missing, "");
}

TEST_F(CommandsRun, StatusBarCommandToggles) {
    // The state is read first, so the test holds whether the bar starts shown or hidden; the
    // second dispatch must bring it back.
    Flag16 before = StatusBarIsShown();
    EXPECT_TRUE(Dispatch(616));
    EXPECT_NE(StatusBarIsShown(), before);
    EXPECT_TRUE(Dispatch(616));
    EXPECT_EQ(StatusBarIsShown(), before);
}

TEST_F(CommandsRun, WindowListRaisesTheNthDocumentWindow) {
    PwlWindow* first = FrameRun::window(kWinKindBrowser, "First");
    PwlWindow* second = FrameRun::window(kWinKindBrowser, "Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    FrameRun::pump();
    // The number less 620 is the window's place in the list, so 620 and 621 reach the two windows.
    // 622 is inside the table's range yet returns 0, because no third window exists.
    EXPECT_TRUE(Dispatch(620));
    EXPECT_TRUE(Dispatch(621));
    EXPECT_FALSE(Dispatch(622));  // only two windows
}

TEST_F(CommandsRun, RedistrictingCommandsWantASelection) {
    EXPECT_FALSE(Dispatch(705));
    ASSERT_GE(FrameBoxLog()->count, 1);
    EXPECT_STREQ(FrameBoxLog()->lastText, LoadResString(kStrSelectionEmptyWarning));
    // Without this reset the box of command 705 would satisfy the count check for 706.
    FrameBoxLogReset();
    EXPECT_FALSE(Dispatch(706));
    ASSERT_GE(FrameBoxLog()->count, 1);
    EXPECT_STREQ(FrameBoxLog()->lastText, LoadResString(kStrSelectOneWarning));
}

TEST_F(CommandsRun, HelpCommandsOpenTheirPages) {
    ASSERT_TRUE(HelpInit());
    EXPECT_TRUE(Dispatch(1202));
    ASSERT_EQ(Opened().size(), 1u);
    EXPECT_EQ(Tail(Opened().back()), "600.html");
    const struct {
        int command;
        const char* page;
    } pages[] = {
        {1209, "keys.html"}, {1210, "toolbars.html"}, {1211, "windows.html"}, {1213, "statusbar.html"}};
    for (const auto& p : pages) {
        EXPECT_TRUE(Dispatch(p.command)) << p.command;
        // The log keeps growing through the loop, so only its last entry belongs to the command
        // just sent.
        EXPECT_EQ(Tail(Opened().back()), p.page) << p.command;
    }
}

// Context help shows the page of the focus window's kind, the contents
// without a focus window.
TEST_F(CommandsRun, ContextHelpFollowsTheFocus) {
    ASSERT_TRUE(HelpInit());
    PwlWindow* focus = nullptr;
    // The focus may be on a control inside a window, so the walk goes up through the parents and
    // stops at the nearest registered one. If there is none, focus stays null and the contents
    // page is expected.
    for (PwlWindow* w = WinGetFocus(); w && !focus; w = pwl_win_get_parent(w))
        if (WinIsRegistered(w)) focus = w;
    std::string expected = "600.html";
    if (focus) {
        std::int32_t kind = 0;
        GetWindowKind(focus, &kind, nullptr);
        char path[600];
        // The expected page is worked out before the dispatch, from the same 131072 plus kind
        // topic, so the test holds for whichever window has the focus.
        ASSERT_TRUE(HelpTopicPath(1, 131072 + kind, path, sizeof path));
        expected = Tail(path);
    }
    EXPECT_TRUE(Dispatch(1206));
    ASSERT_FALSE(Opened().empty());
    EXPECT_EQ(Tail(Opened().back()), expected);
}

// The same command shows and hides the window, and the menu's check mark has to follow at both
// steps.
TEST_F(CommandsRun, StatementWindowCommandShowsAndHides) {
    EXPECT_FALSE(StatementWindowIsShown());
    EXPECT_TRUE(Dispatch(608));
    EXPECT_TRUE(StatementWindowIsShown());
    EXPECT_TRUE(MenuCommandChecked(608));
    EXPECT_TRUE(Dispatch(608));
    EXPECT_FALSE(StatementWindowIsShown());
    EXPECT_FALSE(MenuCommandChecked(608));
}

}  // namespace
