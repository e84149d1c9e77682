// The menu definition language, tags, the accelerator table and the
// command-state cache.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame_support.h"

namespace {

// Clears the menu records on both sides of a test, since they are shared by the whole process.
// Menus left by an earlier test would otherwise change lookups, tags and the single-list rule. The
// destructor also detaches the state source, so later tests do not ask the fake tables.
struct MenusReset {
    MenusReset() { MenuRecordsFree(); }
    ~MenusReset() {
        MenuRecordsFree();
        MenuSetStateSource(nullptr);
    }
};

// Reads a single item. The parser takes the position by address, but the advanced position is
// dropped here, so text after the first item goes unnoticed. EXPECT is used because the ASSERT
// macros need a function that returns void; on failure the item comes back as the parser left it.
MenuItemRec Parse(const char* text) {
    MenuItemRec item;
    const char* p = text;
    EXPECT_TRUE(MenuParseItem(&p, &item)) << text;
    return item;
}

// The result has no closing semicolon, so a caller that wants to parse it again has to append one.
std::string WriteBack(const MenuItemRec& item) {
    char buffer[256];
    MenuItemInfoById(&item, buffer, sizeof buffer);
    return buffer;
}

TEST(MenuLanguage, ItemsParseAndWriteBack) {
    MenusReset reset;
    struct Case {
        const char* text;
        const char* shown;
        uint32_t flags;
        int32_t command;
        int32_t key;
        uint8_t modifiers;
        const char* help;
        int16_t itemId;
    };
    // A leading ( greys the item, ! with + makes it checkable and checked, and @ sets the At flag.
    // After the text, ) introduces the command, /W the shortcut, ? the help and ~ the item id,
    // while a backslash keeps the next character from ending the text. In a shortcut ^ is Ctrl, #
    // is Shift and % a key code: /W#^F gives 'F' with both modifiers, /W%112 gives key 112 with
    // the virtual flag. A separator carries neither text nor the enabled flag.
    const Case cases[] = {
        {"&Open...)102/W^O?Open a table;", "&Open...", kMenuItemEnabled, 102, 'O', kMenuKeyCtrl,
         "Open a table", 0},
        {"(&Close)103;", "&Close", 0, 103, 0, 0, "", 0},
        {"(-;", "", kMenuItemSeparator, 0, 0, 0, "", 0},
        {"!+&Legend)602;", "&Legend", kMenuItemEnabled | kMenuItemCheckable | kMenuItemChecked, 602, 0, 0, "",
         0},
        {"Find/W#^F)305;", "Find", kMenuItemEnabled, 305, 'F', kMenuKeyShift | kMenuKeyCtrl, "", 0},
        {"Help/W%112)1206;", "Help", kMenuItemEnabled, 1206, 112, kMenuKeyVirtual, "", 0},
        {"Semi\\;colon\\)s)204;", "Semi;colon)s", kMenuItemEnabled, 204, 0, 0, "", 0},
        {"Tab\\tF5)205~12;", "Tab\tF5", kMenuItemEnabled, 205, 0, 0, "", 12},
        {"@Marked)206/M5<x;", "Marked", kMenuItemEnabled | kMenuItemAt, 206, 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        MenuItemRec item = Parse(c.text);
        EXPECT_STREQ(item.text1, c.shown) << c.text;
        EXPECT_EQ(item.flags, c.flags) << c.text;
        EXPECT_EQ(item.command, c.command) << c.text;
        EXPECT_EQ(item.key, c.key) << c.text;
        EXPECT_EQ(item.modifiers, c.modifiers) << c.text;
        EXPECT_STREQ(item.help, c.help) << c.text;
        EXPECT_EQ(item.itemId, c.itemId) << c.text;
        // What is written back reads as the same item.
        std::string again = WriteBack(item) + ";";
        // The written form leaves out the command, as the two-text test below shows, so the second
        // round compares text, flags, key and modifiers and not the command.
        MenuItemRec reparsed = Parse(again.c_str());
        EXPECT_STREQ(reparsed.text1, item.text1) << again;
        EXPECT_EQ(reparsed.flags, item.flags) << again;
        EXPECT_EQ(reparsed.key, item.key) << again;
        EXPECT_EQ(reparsed.modifiers, item.modifiers) << again;
    }
}

TEST(MenuLanguage, ShortcutTextAndTwoTextItems) {
    MenusReset reset;
    MenuItemRec find = Parse("Find/W#^F;");
    char keys[32];
    MenuItemInfoText(&find, keys, sizeof keys);
    EXPECT_STREQ(keys, "/W#^F");
    // Inside the text of an item that starts with !, the ^ divides two alternative texts. It means
    // Ctrl only after /W.
    MenuItemRec two = Parse("!Show Ruler^Hide Ruler)611;");
    EXPECT_TRUE(two.flags & kMenuItemTwoText);
    EXPECT_STREQ(two.text1, "Show Ruler");
    EXPECT_STREQ(two.text2, "Hide Ruler");
    EXPECT_EQ(WriteBack(two), "!Show Ruler^Hide Ruler");
    // The buffer still holds /W#^F from the first call, so this also shows that an item without a
    // shortcut overwrites it with an empty string.
    MenuItemRec none = Parse("Plain;");
    MenuItemInfoText(&none, keys, sizeof keys);
    EXPECT_STREQ(keys, "");
}

TEST(MenuLanguage, ListsAreKeptOnlyInTheFirstMenu) {
    MenusReset reset;
    // Menu 1 names $ twice and > once, and menu 2 names both again. Of these, one list of each
    // kind may remain, and the files list has to belong to menu 1.
    ASSERT_TRUE(MenuCreateRecord(1, "&File;Open)102;$;$;>;"));
    ASSERT_TRUE(MenuCreateRecord(2, "&Edit;Undo)201;$;>;"));
    int files = 0, windows = 0;
    for (int slot = 0; slot < kMenuSlots; ++slot)
        if (MenuRec* m = MenuSlot(slot))
            for (const MenuItemRec& it : m->items) {
                files += it.listKind == kMenuListFiles;
                windows += it.listKind == kMenuListWindows;
            }
    EXPECT_EQ(files, 1);
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(MenuFilesListMenuId(), 1);
}

TEST(MenuLanguage, RemovingItemsTidiesSeparators) {
    MenusReset reset;
    ASSERT_TRUE(MenuCreateRecord(3, "&Query;A)301;(-;B)302;(-;C)303;(-;D)304;"));
    MenuSetItemInMenus(3, 302, 0);  // between two separators: one stays
    MenuSetItemInMenus(3, 304, 0);  // the last item: its separator goes
    MenuRec* m = MenuFind(3);
    ASSERT_NE(m, nullptr);
    // Spells the menu as one string so that a single comparison covers items, order and
    // separators. It starts as A-B-C-D, becomes A-C-D without B, and ends as A-C.
    std::string shape;
    for (const MenuItemRec& it : m->items) shape += (it.flags & kMenuItemSeparator) ? "-" : it.text1;
    EXPECT_EQ(shape, "A-C");
}

TEST(MenuLanguage, AlteredItemsByCommandAndById) {
    MenusReset reset;
    // 301 tracked and enabled, 302 tracked and greyed, 32010 untracked.
    ASSERT_TRUE(MenuCreateRecord(3, "&Query;A)301;(B)302;!C)32010~5;D)32010;"));
    MenuRec* m = MenuFind(3);
    ASSERT_NE(m, nullptr);
    // Reads the flags afresh through the record on each call, so every row sees what the rows
    // before it changed.
    auto flags = [&](std::size_t i) { return m->items[i].flags; };
    // Kind 1 finds items by command and kind 2 by item id. Operation 1 enables, 2 greys, 3 checks
    // and 5 replaces the text. The on flags must be set afterwards and the off flags clear.
    struct Case {
        int kind;
        int32_t key;
        const char* text;
        int op;
        std::size_t item;
        uint32_t on, off;
        const char* why;
    };
    // The rows run in order on the same menu: the last one can enable item 5 again only because
    // the row before greyed it. In the second row the call still returns true although the item
    // does not change, so the result tells that an item was found, not that it was altered.
    const Case cases[] = {
        {1, 301, nullptr, 2, 0, 0, kMenuItemEnabled, "an enabled command is greyed"},
        {1, 302, nullptr, 1, 1, 0, kMenuItemEnabled, "a command the program greyed stays greyed"},
        {1, 32010, nullptr, 2, 3, 0, kMenuItemEnabled, "an untracked command's items are greyed"},
        {2, 5, nullptr, 3, 2, kMenuItemChecked, 0, "by item id: checked"},
        {2, 5, nullptr, 2, 2, 0, kMenuItemEnabled, "by item id: greyed"},
        {2, 5, nullptr, 1, 2, kMenuItemEnabled, 0, "by item id: enabled again"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(MenuAlterItem(c.kind, c.key, c.text, c.op)) << c.why;
        // With on equal to 0 this holds for any flags, so a row that names only off flags is
        // judged by the next check alone.
        EXPECT_EQ(flags(c.item) & c.on, c.on) << c.why;
        EXPECT_EQ(flags(c.item) & c.off, 0u) << c.why;
    }
    EXPECT_TRUE(MenuAlterItem(2, 5, "Renamed", 5));
    EXPECT_STREQ(m->items[2].text1, "Renamed");
    EXPECT_STREQ(m->items[3].text1, "D") << "only the item with the id";
    EXPECT_FALSE(MenuAlterItem(2, 99, nullptr, 1)) << "no item has the id";
    EXPECT_FALSE(MenuAlterItem(1, 301, nullptr, 9)) << "no such operation";
    MenuRec* found = nullptr;
    int index = -1;
    // Items 2 and 3 both carry command 32010, and the search reports the first of them.
    ASSERT_TRUE(MenuItemInfoFind(1, 32010, &found, &index));
    EXPECT_EQ(found, m);
    EXPECT_EQ(index, 2);
    // Redefined from one item: a new command, then a new text and shortcut.
    EXPECT_TRUE(MenuItemTextMatches(32010, 0, ")611;"));
    // A definition applied by command reaches all items that carry it, so both 32010 items turn
    // into 611. Applied by item id, as with 5 below, it changes that one item.
    EXPECT_EQ(m->items[2].command, 611);
    EXPECT_EQ(m->items[3].command, 611);
    EXPECT_STREQ(m->items[3].text1, "D") << "a definition without text keeps the text";
    EXPECT_TRUE(MenuItemTextMatches(0, 5, "New/W^N;"));
    EXPECT_STREQ(m->items[2].text1, "New");
    EXPECT_EQ(m->items[2].key, 'N');
    EXPECT_EQ(m->items[2].modifiers, kMenuKeyCtrl);
    EXPECT_EQ(m->items[2].command, 611) << "a definition without command keeps the command";
    EXPECT_FALSE(MenuItemTextMatches(0, 77, "X;"));
}

TEST(MenuTags, TagsWalkTheMenusDepthFirst) {
    MenusReset reset;
    ASSERT_TRUE(MenuCreateRecord(1, "&File;Open)102;Exit)108;"));
    ASSERT_TRUE(MenuCreateRecord(2, "&Edit;Undo)201;Cut~7)202;"));
    // Record 0 is the bar, and its entries refer to the menus by title. The position in the bar
    // decides the high part of a tag, so the bar has to exist before tags are asked for.
    ASSERT_TRUE(MenuCreateRecord(0, "Bar;&File)&File;&Edit)&Edit;"));
    int32_t id = -1;
    // A tag is the menu's place in the bar times 256 plus the item's place, both counted from 1.
    // So 1 * 256 + 2 = 258 is the second item of File, which is Exit with command 108.
    EXPECT_EQ(MenuTagToCommand(1 * 256 + 2, &id), 108);
    EXPECT_EQ(MenuTagToCommand(2 * 256 + 2, &id), 202);
    EXPECT_EQ(id, 7);
    // Edit has two items, so a third place gives -1.
    EXPECT_EQ(MenuTagToCommand(2 * 256 + 3, &id), -1);
    // These two tags are fixed and resolve although no menu here holds commands 1206 or 1207.
    EXPECT_EQ(MenuTagToCommand(0xD001, &id), 1206);
    EXPECT_EQ(MenuTagToCommand(0xD002, &id), 1207);
    EXPECT_EQ(MenuTagOfCommand(201), 2 * 256 + 1);
}

TEST(MenuAccelerators, EntriesAreEncodedAsThePlatformKeepsThem) {
    MenusReset reset;
    ASSERT_TRUE(MenuCreateRecord(1, "&File;Open)102/W^a;Key)103/W^%65;Copy)203;Shifted)104/W#F;"));
    ASSERT_TRUE(MenuCreateRecord(0, "Bar;&File)&File;"));
    std::vector<MenuAccelEntry> table = MenuAccelBuild();
    // Two built-in entries come ahead of the four from the menu. The size is asserted because the
    // checks below index up to 5.
    ASSERT_GE(table.size(), 6u);
    EXPECT_EQ(table[0].tag, 0xD002);
    // The mask takes off 0x80, the end mark, so the comparison sees the modifiers alone.
    EXPECT_EQ(table[0].flags & 0x7F, kMenuKeyVirtual | kMenuKeyShift);
    EXPECT_EQ(table[1].tag, 0xD001);
    EXPECT_EQ(table[1].key, 112);
    // Ctrl with a character key is stored as the control character, without the Ctrl flag.
    EXPECT_EQ(table[2].key, 1);
    EXPECT_EQ(table[2].flags & 0x7F, 0);
    EXPECT_EQ(table[2].tag, 256 + 1);
    // Ctrl with a key code keeps the flag.
    EXPECT_EQ(table[3].key, 65);
    EXPECT_EQ(table[3].flags & 0x7F, kMenuKeyVirtual | kMenuKeyCtrl);
    // Copy gets Ctrl+Insert.
    EXPECT_EQ(table[4].key, 45);
    EXPECT_EQ(table[4].flags & 0x7F, kMenuKeyVirtual | kMenuKeyCtrl);
    EXPECT_EQ(table[5].key, 'F');
    // Shift stays a flag with a character key, unlike Ctrl, which is folded into the key.
    EXPECT_EQ(table[5].flags & 0x7F, kMenuKeyShift);
    // Only the last entry carries the end mark.
    for (std::size_t i = 0; i + 1 < table.size(); ++i) EXPECT_FALSE(table[i].flags & 0x80);
    EXPECT_TRUE(table.back().flags & 0x80);
}

TEST(MenuStates, SlotsOfCommands) {
    EXPECT_EQ(MenuSlotOfCommand(101), 0);
    // Within a hundred the slot is the command's number less one, so 129 gives 28, the last of 29
    // slots.
    EXPECT_EQ(MenuSlotOfCommand(129), 28);
    EXPECT_EQ(MenuSlotOfCommand(130), -1);   // past the 29 commands of the hundred
    EXPECT_EQ(MenuSlotOfCommand(1301), -1);  // a hundred without slots
    EXPECT_EQ(MenuSlotOfCommand(100), -1);
    // The start of a hundred is not a plain product: 21 * 29 would be 609, but 2201 sits in slot
    // 243.
    EXPECT_EQ(MenuSlotOfCommand(2201), 243);
    // The result -2 marks commands without a slot that count as enabled, while -1 marks those that
    // count as disabled. This is settled ahead of the range rule: 155 lies past the 29 commands of
    // its hundred and 625 within them, and both give -2.
    for (int32_t c : {155, 625, 32005}) {
        EXPECT_EQ(MenuSlotOfCommand(c), -2) << c;
        EXPECT_TRUE(CommandIsEnabled(c)) << c;
    }
    EXPECT_FALSE(CommandIsEnabled(130));
}

TEST(MenuStates, DeferredChangesReachTheModelInOnePass) {
    MenusReset reset;
    ASSERT_TRUE(MenuCreateRecord(1, "&File;Save)409;"));
    // While updates are deferred, a change is recorded in the cache at once and the menu items
    // keep their old flags. Switching the deferral off carries the changes over, so each call with
    // 1 needs a later call with 0.
    MenuDeferUpdates(1);
    MenuEnableCommand(409, 0);
    EXPECT_FALSE(CommandIsEnabled(409));
    EXPECT_TRUE(MenuFind(1)->items[0].flags & kMenuItemEnabled);  // only the cache so far
    MenuDeferUpdates(0);
    EXPECT_FALSE(MenuFind(1)->items[0].flags & kMenuItemEnabled);
    // A group is named by its hundred, so 400 takes in command 422.
    MenuEnableGroup(400, 1);
    EXPECT_TRUE(CommandIsEnabled(422));
    MenuCheckCommand(409, 1);
    EXPECT_TRUE(MenuCommandChecked(409));
}

// Fake tables: each row says which tests a table passes.
struct FakeTables {
    // The state source takes plain function pointers, which cannot carry an object along. The rows
    // therefore live in a static that the functions below can reach.
    static std::vector<std::vector<int>>& rows() {
        static std::vector<std::vector<int>> r;
        return r;
    }
    static int count() { return static_cast<int>(rows().size()); }
    // The table is an index into the rows and must be below count(). A test that the row does not
    // list is answered with 0.
    static Flag16 test(int table, int which) {
        for (int t : rows()[table])
            if (t == which) return 1;
        return 0;
    }
    static Flag16 noLayout() { return 0; }
};

TEST(MenuStates, StatesFollowTheOpenTables) {
    MenusReset reset;
    MenuStateSource source{FakeTables::count, FakeTables::test, FakeTables::noLayout};
    MenuSetStateSource(&source);
    struct Case {
        std::vector<std::vector<int>> tables;
        std::vector<std::pair<int32_t, bool>> expect;
    };
    // Each inner list is one open table with the tests it passes. Without tables 108 and 210 stay
    // enabled while the table commands are greyed. In the third case the passed tests are spread
    // over two tables, and 103 stays greyed because neither passes kTestNotTemporary. The two
    // cases with kTestPlainEditable differ by kTestListableForPicker, and that alone turns 407 on.
    const Case cases[] = {
        {{},
         {{103, false}, {104, false}, {106, false}, {402, false}, {411, false}, {108, true}, {210, true}}},
        {{{kTestNotTemporary, kTestCanPack}},
         {{103, true}, {104, true}, {106, true}, {402, false}, {411, false}}},
        {{{kTestCanEditObjects, kTestCanPack}, {kTestFullyEditableBase}},
         {{402, true}, {615, true}, {411, true}, {103, false}}},
        {{{kTestPlainEditable}}, {{407, false}}},
        {{{kTestPlainEditable, kTestListableForPicker}}, {{407, true}, {105, false}}},
        {{{kTestMapPart, kTestMapPartFirstKind}}, {{105, true}, {107, true}}},
    };
    for (const Case& c : cases) {
        // The rows have to be in place before the update, which asks the source and stores the
        // answers that CommandIsEnabled reads.
        FakeTables::rows() = c.tables;
        UpdateMenuStates();
        for (const auto& [command, enabled] : c.expect)
            EXPECT_EQ(CommandIsEnabled(command) != 0, enabled)
                << "command " << command << " with " << c.tables.size() << " tables";
    }
    // The rows are static and would otherwise outlive this test.
    FakeTables::rows().clear();
}

}  // namespace
