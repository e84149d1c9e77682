// The menu model: definition language, menu table, command-state cache, tags,
// the native menu tree and the accelerator table.
#include "frame/menus.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/apprec.h"
#include "core/messages.h"
#include "core/strings.h"
#include "frame/hooks.h"
#include "frame/notify.h"
#include "frame/pads.h"
#include "frame/recent.h"
#include "frame/tablefacts.h"
#include "frame/toolbarmgr.h"
#include "frame/winreg.h"
#include "kestrel/menustmt.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_frame_support.h"
#include "pwlwin/src/pwl_menu.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "winkinds/winkind.h"

namespace {

// Keeps the menus as records of items parsed from a small text language and builds one native tree
// and one accelerator table from them. Whether a command is enabled is kept in a byte cache, which
// is copied to the items' flags and passed on to the button pads. Functions that edit the records
// mark the native tree out of step, and MenuBarApply(1) rebuilds it as a whole. Native items carry
// a tag made of a menu number and an item position, so a tag is valid while the menus keep the
// structure it was made from. MenuInitDefinitions has to run first, because it fills the records,
// takes the standard copies and leaves the bar hidden.
struct CommandRow {
    // The first cache slot of a hundred and how many commands it has, counted from h*100+1. The
    // rows lie end to end, so a longer row moves the start of the rows behind it.
    int first, count;
};
// Hundreds 100 to 2300.
constexpr CommandRow kCommandRows[23] = {{0, 29},  {29, 18},  {47, 11},  {58, 22},  {80, 4},   {84, 18},
                                         {102, 9}, {111, 18}, {129, 10}, {139, 4},  {143, 2},  {145, 13},
                                         {0, 0},   {0, 0},    {0, 0},    {158, 26}, {184, 37}, {221, 3},
                                         {224, 4}, {228, 8},  {236, 7},  {243, 1},  {0, 0}};
// The end of the last used row: 2200 starts at slot 243 and has one command. It has to grow
// together with the rows, since gCache is indexed without a further check.
constexpr int kCacheSize = 244;

// One byte per command, 1 when enabled. This is what CommandIsEnabled answers from; the items'
// enabled flags are copies of it that may lag while updates are deferred.
uint8_t gCache[kCacheSize] = {};
// Slot 0 is the bar and slots 1 to 31 belong to the menus with those ids. From 32 on a menu takes
// a free slot, so there the id has to be compared.
std::unique_ptr<MenuRec> gMenus[kMenuSlots];
// The standard contents, copied at the end of MenuInitDefinitions. An empty slot means that the
// menu has no standard form to go back to.
std::unique_ptr<MenuRec> gSaved[kMenuSlots];
// The menu that kMenuWinSpecific stands for at the moment, 0 when there is none. MenuFind resolves
// it, so items can name that menu without knowing which one it is.
int32_t gWinSpecific = 0;
// The menu that holds the recent files list, 0 while unclaimed. The first definition with a "$"
// item claims it, and the same item in another menu is then dropped.
int32_t gFilesMenuId = 0;
// The same claim for the window list, made by a ">" item.
int32_t gWindowListMenuId = 0;
// Whether the bar is shown. The model can be edited while it is hidden.
bool gMenusInstalled = false;
// False when the records were edited after the last tree was built. Tags of that older tree may
// then point at the wrong items.
bool gInStep = false;
// False between MenuDeferUpdates(1) and MenuDeferUpdates(0): enabling then reaches the cache but
// not the items or the native menu.
bool gLive = true;
bool gWindowListChanged = false;
// The standard bar, kept as text so that MenuRecordsReset(nullptr) can parse it anew.
std::string gBarDefinition;
MenuStateSource gSource{};
// The counts of the last state update, by test.
int gLastCounts[kTestCount] = {};
// The table count of the last state update. Below zero it makes the next update set the commands
// even where no count changed.
int gLastTables = -1;

const char kTextEnd[] = "~;)/<?";

bool IsTextEnd(char c) {
    return c == 0 || std::strchr(kTextEnd, c) != nullptr;
}

// Reads text up to an end character, backslash escapes taken; "\t" is a tab.
void ReadText(const char** p, char* out, int max, bool tabEscape) {
    // Text beyond max is still read but not stored, so the parser stands behind an overlong text
    // and not in its middle. The buffer needs max + 1 bytes for the closing zero.
    int n = 0;
    const char* s = *p;
    while (*s && !IsTextEnd(*s)) {
        char c = *s++;
        // The escaped character is taken without the end test, so "A\;B" gives "A;B" and does not
        // end the item. A backslash as the very last character stands for itself.
        if (c == '\\' && *s) {
            c = *s++;
            if (tabEscape && c == 't') c = '\t';
        }
        if (n < max) out[n++] = c;
    }
    out[n] = '\0';
    *p = s;
}

// Tells which items behind the window list's place count as old window entries.
// MenuWinSpecificApply erases the run of items that pass, so a fixed item placed there must have a
// command outside these ranges.
bool IsListCommand(int32_t c) {
    return (c >= 150 && c <= 159) || (c >= 620 && c <= 699) || c == kCmdWindowMore;
}

// The result can be a window that is not valid, so MenuBarApply tests it with pwl_win_is_valid
// before use.
PwlWindow* FrameWindowAttr() {
    return reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
}

// Sets the mark without building anything, so several edits can share one rebuild by
// MenuBarApplyIfNeeded.
void MarkOutOfStep() {
    gInStep = false;
}

// Applies the enabled and checked state of a command to the model.
void ModelSetEnabled(int32_t command, bool enable) {
    // A command may stand in several menus, so the search does not stop at the first hit.
    for (auto& m : gMenus) {
        if (!m) continue;
        for (MenuItemRec& it : m->items) {
            // A submenu item holds a menu id in its command field, which must not be compared with
            // a command number. The places of the two lists have no state of their own.
            if (it.command != command || (it.flags & kMenuItemSubmenu) || it.listKind) continue;
            if (enable)
                it.flags |= kMenuItemEnabled;
            else
                it.flags &= ~kMenuItemEnabled;
        }
    }
}

// The menu numbering of the tag walk.
struct TagWalk {
    // A menu's index here is its number in tags. The bar is number 0, and a menu comes before its
    // submenus.
    std::vector<MenuRec*> byNumber;
    // A menu named by two items is listed twice. Both numbers lead to the same record, so tags
    // made with either one resolve alike.
    void walk(MenuRec* m, int depth) {
        // The depth limit ends the walk when a menu contains itself, directly or through another
        // menu.
        if (!m || depth > 8) return;
        byNumber.push_back(m);
        // The recent files submenu is numbered even while its list is hidden. The numbers of the
        // menus behind it therefore do not move when the first file is added.
        for (MenuItemRec& it : m->items)
            if ((it.flags & kMenuItemSubmenu) && !it.listKind)
                walk(MenuFind(it.command), depth + 1);
            else if ((it.flags & kMenuItemSubmenu) && it.listKind == kMenuListFiles)
                walk(MenuFind(it.command), depth + 1);
    }
};

// The tree, the accelerators and the tag lookups each make this walk anew. They agree as long as
// the structure has not changed in between.
TagWalk WalkFromBar() {
    TagWalk w;
    w.walk(gMenus[0].get(), 0);
    return w;
}

// For the window list the separator flag means "there are windows". MenuWinSpecificApply sets it,
// and the place is then drawn as the line above the window items.
bool ListShown(const MenuItemRec& it) {
    if (it.listKind == kMenuListFiles) return RecentFileCount() > 0;
    if (it.listKind == kMenuListWindows) return (it.flags & kMenuItemSeparator) != 0;
    return true;
}

const char* ShownText(const MenuItemRec& it) {
    return (it.flags & kMenuItemTwoText) && it.textChoice ? it.text2 : it.text1;
}

// One level of the layer's menu tree (ended by an item with id 0).
PwlMenuItem* BuildLevel(MenuRec* m, const TagWalk& walk, int depth) {
    // Fills one level and calls itself for submenus. The result is heap memory that the caller
    // releases with pwl_menu_free; null means the menu cannot be shown, and the parent then leaves
    // its item out.
    int number = -1;
    for (std::size_t i = 0; i < walk.byNumber.size(); ++i)
        if (walk.byNumber[i] == m) number = static_cast<int>(i);
    // A menu missing from the walk has no number and so could not get tags. The depth limit
    // matches that of the walk.
    if (number < 0 || depth > 8) return nullptr;
    std::size_t n = m->items.size();
    auto* level = static_cast<PwlMenuItem*>(pwl_heap_alloc((n + 1) * sizeof(PwlMenuItem)));
    if (!level) return nullptr;
    // The extra node stays zero and is the end mark, since id 0 ends a level. Skipped items leave
    // more zero nodes behind it, which does no harm.
    std::memset(level, 0, (n + 1) * sizeof(PwlMenuItem));
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        MenuItemRec& it = m->items[i];
        PwlMenuItem& node = level[out];
        if (it.listKind && !ListShown(it)) continue;
        // The tag uses the item's place in the record, not its place among the shown items, so a
        // hidden list does not shift it. The third item of menu 4 gets 4 * 256 + 2 + 1 = 1027. The
        // low byte holds 1 to 255, so a menu must not have more items than that.
        int32_t tag = number * 256 + static_cast<int32_t>(i) + 1;
        if (it.flags & kMenuItemSubmenu) {
            MenuRec* sub = MenuFind(it.command);
            // An item whose menu does not exist is left out. Since out has not moved yet, the next
            // item takes the same node.
            if (!sub) continue;
            PwlMenuItem* child = BuildLevel(sub, walk, depth + 1);
            if (!child) continue;
            int subNumber = 0;
            for (std::size_t k = 0; k < walk.byNumber.size(); ++k)
                if (walk.byNumber[k] == sub) subNumber = static_cast<int>(k);
            // The low byte is zero, so MenuTagToCommand finds index -1 and reports no command for
            // a submenu's own entry.
            node.id = subNumber * 256;
            // A submenu item without a text of its own (the window-specific
            // menu) shows the submenu's name.
            node.text = pwl_heap_strdup(it.listKind == kMenuListFiles || !it.text1[0] ? sub->name : it.text1);
            node.sub = child;
            node.flags = (it.flags & kMenuItemEnabled) ? kPwlMenuEnabled : 0;
        } else if (it.listKind == kMenuListWindows || (it.flags & kMenuItemSeparator)) {
            // The window list's place becomes a plain separator. The window items themselves
            // follow as normal items of the same record.
            node.id = tag;
            node.text = pwl_heap_strdup("");
            node.flags = kPwlMenuSeparator;
        } else {
            node.id = tag;
            node.text = pwl_heap_strdup(ShownText(it));
            int32_t f = 0;
            if (it.flags & kMenuItemEnabled) f |= kPwlMenuEnabled;
            // A two-text item tells its state by its text, not by a check mark.
            if ((it.flags & kMenuItemCheckable) && !(it.flags & kMenuItemTwoText)) {
                f |= kPwlMenuCheckable;
                if (it.flags & kMenuItemChecked) f |= kPwlMenuChecked;
            }
            node.flags = f;
        }
        node.native_flags = (it.flags & kMenuItemAt) ? 0x20 : 0;
        // Moves on for filled nodes alone, which keeps the level free of gaps; a gap would read as
        // its end.
        ++out;
    }
    return level;
}

// While the tree is out of step nothing is done, because the rebuild still to come takes this
// change along. An immediate rebuild here would also show half-finished edits.
void ApplyToNative() {
    if (!gMenusInstalled || !gInStep) return;
    // Rebuilding the tree keeps the native menu and the model in one state.
    MenuBarApply(1);
}

// Reduces a count to none, one or several, or to none, one, two or more with four set. A count of
// 5 gives 2, and with four it gives 3.
int CountClass(int n, bool four) {
    if (four) return n >= 3 ? 3 : n;
    return n >= 2 ? 2 : n;
}

int DefaultTableCount() {
    return FrameOpenTableCount();
}

}  // namespace

// ---------------------------------------------------------------------------
// Command states.

int MenuSlotOfCommand(int32_t command) {
    // The result -2 means a command without a slot that counts as enabled, such as the window list
    // entries and the commands from 32000 up. It must be told apart from -1, a number that is no
    // known command and counts as disabled.
    if (command > 31999 || (command >= 150 && command <= 159) || (command >= 620 && command <= 699))
        return -2;
    // Command 203 splits into hundred 2 and rest 3; its row starts at slot 29, so the slot is 29 +
    // 3 - 1 = 31. Command 312 gives -1, because the 300 row ends at 311.
    int h = command / 100, r = command % 100;
    if (h < 1 || h > 23) return -1;
    const CommandRow& row = kCommandRows[h - 1];
    if (row.count == 0 || r == 0 || r > row.count) return -1;
    return row.first + r - 1;
}

// Answers from the cache and not from the items, so it is right during a deferral and for commands
// that stand in no menu.
Flag16 CommandIsEnabled(int32_t command) {
    int slot = MenuSlotOfCommand(command);
    if (slot == -2) return 1;
    if (slot < 0) return 0;
    return gCache[slot] ? 1 : 0;
}

void MenuEnableCommand(int32_t command, int enable) {
    int slot = MenuSlotOfCommand(command);
    if (slot < 0) return;
    uint8_t v = enable ? 1 : 0;
    // Leaving early when nothing changes matters, because a change outside a deferral rebuilds the
    // whole native tree.
    if (gCache[slot] == v) return;
    gCache[slot] = v;
    // During a deferral the cache alone is written here; MenuDeferUpdates(0) later copies it to
    // the items.
    if (gLive) {
        ModelSetEnabled(command, v != 0);
        ApplyToNative();
    }
    ButtonPadsUpdateCommand(slot, command, v);
}

// The checked state has no cache: it lives in the items and is written there even during a
// deferral. A command without an item therefore keeps no checked state in this model.
void MenuCheckCommand(int32_t command, int checked) {
    bool changed = false;
    for (auto& m : gMenus) {
        if (!m) continue;
        for (MenuItemRec& it : m->items) {
            if (it.command != command || (it.flags & kMenuItemSubmenu)) continue;
            uint32_t before = it.flags;
            if (checked)
                it.flags |= kMenuItemChecked;
            else
                it.flags &= ~kMenuItemChecked;
            // For a two-text item the choice of text shows the state, so it has to follow the
            // flag.
            if (it.flags & kMenuItemTwoText) it.textChoice = checked ? 1 : 0;
            changed = changed || before != it.flags;
        }
    }
    if (changed && gLive) ApplyToNative();
    ButtonPadsSetChecked(command, checked);
}

// Takes the hundred from the command, so 1600 and 1605 mean the same group. It writes the cache
// without touching the items, so it belongs between MenuDeferUpdates(1) and MenuDeferUpdates(0),
// as in the callers below.
void MenuEnableGroup(int32_t command, int enable) {
    int h = command / 100;
    if (h < 1 || h > 23) return;
    const CommandRow& row = kCommandRows[h - 1];
    for (int i = 0; i < row.count; ++i) gCache[row.first + i] = enable ? 1 : 0;
}

// Collects changes so that the tree is rebuilt once at the end. The state is a flag and not a
// counter: deferrals do not nest, and the first call with 0 ends an outer one too.
void MenuDeferUpdates(int defer) {
    ButtonPadsFreeze(defer);
    if (defer) {
        gLive = false;
        return;
    }
    // Ending a deferral that was not begun leaves the menus alone.
    if (gLive) return;
    gLive = true;
    for (auto& m : gMenus) {
        if (!m) continue;
        for (MenuItemRec& it : m->items) {
            // The whole cache is copied, since nobody noted which commands changed. This also
            // overwrites an enabled flag that was set on an item without going through the cache.
            int slot = MenuSlotOfCommand(it.command);
            if (slot < 0 || (it.flags & kMenuItemSubmenu) || it.listKind) continue;
            if (gCache[slot])
                it.flags |= kMenuItemEnabled;
            else
                it.flags &= ~kMenuItemEnabled;
        }
    }
    if (gMenusInstalled && gInStep) MenuBarApply(1);
}

// One checked item is enough. The parser asks this to give a new two-text item the state its
// command already has.
Flag16 MenuCommandChecked(int32_t command) {
    for (auto& m : gMenus) {
        if (!m) continue;
        for (const MenuItemRec& it : m->items)
            if (it.command == command && !(it.flags & kMenuItemSubmenu) && (it.flags & kMenuItemChecked))
                return 1;
    }
    return 0;
}

// Changes the first text of the command's items in the menus; their keys, flags and second text
// stay. The definition goes through MenuParseItem, so a command number in it would also set that
// command's cache entry.
void MenuSetCommandText(int32_t command, const char* definition) {
    MenuItemRec parsed;
    const char* p = definition;
    if (!definition || !MenuParseItem(&p, &parsed)) return;
    const std::string text = ShownText(parsed);
    bool changed = false;
    for (auto& m : gMenus) {
        if (!m) continue;
        for (MenuItemRec& it : m->items) {
            if (it.command != command || (it.flags & kMenuItemSubmenu)) continue;
            // A text without a shortcut part keeps the item's: its key still works.
            const char* shortcut = std::strchr(it.text1, '\t');
            const std::string shown =
                text.find('\t') == std::string::npos && shortcut ? text + shortcut : text;
            char before[sizeof it.text1];
            StrCopyBounded(before, it.text1, sizeof before);
            StrCopyBounded(it.text1, shown.c_str(), 81);
            changed = changed || std::strcmp(before, it.text1) != 0;
        }
    }
    // Comparing old and new text avoids a rebuild when the same text is set again, which can
    // happen each time the states are refreshed.
    if (changed) ApplyToNative();
}

// ---------------------------------------------------------------------------
// The definition language.

Flag16 MenuParseItem(const char** text, MenuItemRec* item) {
    // Reads one item up to its ";" and moves *text behind it, so calling it in a loop walks a
    // whole definition; 0 means the end. "(Save)105/W^S;" gives a disabled item "Save" with
    // command 105 and Ctrl+S. Parsing is not free of effects: it sets the command's cache entry
    // and may create a menu.
    if (!text || !*text || !item) return 0;
    const char* p = *text;
    while (*p == ' ' || *p == '\r' || *p == '\n') ++p;
    if (!*p) return 0;
    *item = MenuItemRec{};
    item->flags = kMenuItemEnabled;
    char prev = 0;
    for (;;) {
        // The prefix characters may come in varying order, but "+" counts only right after "!" and
        // "-" only right after "(". Elsewhere they begin the text, so "-5" is a text while "(-" is
        // a separator.
        char c = *p;
        if (c == '!') {
            item->flags |= kMenuItemCheckable;
        } else if (c == '+' && prev == '!') {
            item->flags |= kMenuItemChecked;
        } else if (c == '(') {
            item->flags &= ~kMenuItemEnabled;
        } else if (c == '-' && prev == '(') {
            item->flags |= kMenuItemSeparator;
        } else if (c == '@') {
            item->flags |= kMenuItemAt;
        } else if (c == '$') {
            item->listKind = kMenuListFiles;
        } else if (c == '>') {
            item->listKind = kMenuListWindows;
        } else {
            break;
        }
        prev = c;
        ++p;
    }
    char raw[85];
    ReadText(&p, raw, 84, true);
    // With "!Show^Hide" the first text is "Show" and the second "Hide". Without the "!" prefix a
    // "^" is an ordinary character of the text.
    char* caret = (item->flags & kMenuItemCheckable) ? std::strchr(raw, '^') : nullptr;
    if (caret) {
        *caret = '\0';
        item->flags |= kMenuItemTwoText;
        StrCopyBounded(item->text2, caret + 1, sizeof item->text2);
    }
    StrCopyBounded(item->text1, raw, sizeof item->text1);
    // The parts behind the text may come in any order, and a later one of the same kind replaces
    // the earlier one. Characters that begin no part are passed over.
    while (*p && *p != ';') {
        char c = *p++;
        if (c == ')') {
            if (std::isdigit(static_cast<unsigned char>(*p))) {
                // strtol moves p behind the digits, so the loop goes on with the next part.
                item->command = static_cast<int32_t>(std::strtol(p, const_cast<char**>(&p), 10));
            } else {
                char name[81];
                int n = 0;
                while (*p && *p != ';' && *p != '/' && *p != '<') {
                    char ch = *p++;
                    if (ch == '\\' && *p) ch = *p++;
                    if (n < 80) name[n++] = ch;
                }
                name[n] = '\0';
                // An unknown name creates an empty menu, so a definition can name a submenu that
                // is filled later. If no menu can be made the result is 0, and the item stays an
                // ordinary one without a command.
                int32_t id = MenuIdByName(name, 1);
                if (id) {
                    item->command = id;
                    item->flags |= kMenuItemSubmenu;
                }
            }
        } else if (c == '/') {
            char kind = *p ? *p++ : 0;
            if (kind == 'W' || kind == 'w') {
                // The modifiers may be combined: "/W^#S" is Ctrl+Shift+S. A "%" behind them starts
                // a key number in place of a character, so "/W%112" is F1.
                while (*p == '#' || *p == '^' || *p == '@') {
                    if (*p == '#') item->modifiers |= kMenuKeyShift;
                    if (*p == '^') item->modifiers |= kMenuKeyCtrl;
                    if (*p == '@') item->modifiers |= kMenuKeyAlt;
                    ++p;
                }
                if (*p == '%') {
                    ++p;
                    item->key = static_cast<int32_t>(std::strtol(p, const_cast<char**>(&p), 10));
                    item->modifiers |= kMenuKeyVirtual;
                } else if (*p && *p != ';') {
                    item->key = static_cast<unsigned char>(*p++);
                }
            } else if (*p && *p != ';') {
                ++p;  // "/M" and "/X" take one character
            }
        } else if (c == '<') {
            if (*p && *p != ';') ++p;
        } else if (c == '?') {
            ReadText(&p, item->help, 79, false);
        } else if (c == '~') {
            item->itemId = static_cast<int16_t>(std::strtol(p, const_cast<char**>(&p), 10));
            // Item ids are chosen by programs, so two programs may use the same one. The owner
            // lets MenuItemInfoFind prefer the running program's item.
            item->owner = RunningApp();
        } else if (c == '\\' && *p) {
            ++p;
        }
    }
    if (*p == ';') ++p;
    *text = p;
    // The item's own "(" or its absence becomes the command's state, also for the same command in
    // other menus once the cache is copied. Submenu items are left out because their command field
    // is a menu id.
    int slot = MenuSlotOfCommand(item->command);
    if (slot >= 0 && !(item->flags & kMenuItemSubmenu))
        gCache[slot] = (item->flags & kMenuItemEnabled) ? 1 : 0;
    // A new item for a command that is already checked starts with its second text. This looks at
    // the records in gMenus, not at the one being parsed.
    if (item->flags & kMenuItemTwoText) item->textChoice = MenuCommandChecked(item->command) ? 1 : 0;
    return 1;
}

Flag16 MenuParseDefinition(const char* text, int32_t id, MenuRec* out) {
    // An empty text or an empty name is refused before out is touched. After that out is cleared
    // and filled, and the result is 1 even when no items follow the name.
    if (!text || !out || text[0] == ';' || !text[0]) return 0;
    *out = MenuRec{};
    out->id = id;
    const char* p = text;
    // The name reads like an item text up to its ";".
    int n = 0;
    while (*p && *p != ';') {
        char c = *p++;
        if (c == '\\' && *p) c = *p++;
        if (n < 80) out->name[n++] = c;
    }
    out->name[n] = '\0';
    if (*p == ';') ++p;
    MenuItemRec item;
    bool hasFiles = false, hasWindows = false;
    while (MenuParseItem(&p, &item)) {
        if (item.listKind == kMenuListFiles) {
            // The list can stand in one place of one menu. A further "$" item is dropped, while
            // parsing the same menu again is allowed because the id matches.
            if ((gFilesMenuId && gFilesMenuId != id) || hasFiles) continue;
            hasFiles = true;
            gFilesMenuId = id;
            // The item becomes a submenu item for the recent files menu, which is created here if
            // it does not exist yet.
            int32_t sub = MenuIdByName(LoadResString(kStrMenuRecentFiles), 1);
            item.flags |= kMenuItemSubmenu;
            item.command = sub;
        } else if (item.listKind == kMenuListWindows) {
            if ((gWindowListMenuId && gWindowListMenuId != id) || hasWindows) continue;
            hasWindows = true;
            gWindowListMenuId = id;
            // The flag is reused as the "there are windows" mark, so it starts cleared whatever
            // the definition said.
            item.flags &= ~kMenuItemSeparator;
        }
        out->items.push_back(item);
    }
    return 1;
}

namespace {
// The reverse of ReadText: characters that the parser would take as marks get a backslash, so the
// text can be parsed again. "Save (all)" becomes "Save \(all\)".
void AppendEscaped(std::string& out, const char* text, bool escapeTab) {
    for (const char* p = text; *p; ++p) {
        if (*p == '\t' && escapeTab) {
            out += "\\t";
            continue;
        }
        if (std::strchr("!(/<\\;)~?^", *p)) out += '\\';
        out += *p;
    }
}
void CopyOut(const std::string& s, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    StrCopyBounded(buffer, s.c_str(), static_cast<std::size_t>(size));
}
}  // namespace

// Writes the shortcut as the definition language has it, for example "/W^S" for Ctrl+S. An item
// without a key gives an empty string.
void MenuItemInfoText(const MenuItemRec* item, char* buffer, int size) {
    std::string s;
    if (item && item->key) {
        s = "/W";
        if (item->modifiers & kMenuKeyShift) s += '#';
        if (item->modifiers & kMenuKeyCtrl) s += '^';
        if (item->modifiers & kMenuKeyAlt) s += '@';
        if (item->modifiers & kMenuKeyVirtual)
            s += "%" + std::to_string(item->key);
        else
            s += static_cast<char>(item->key);
    }
    CopyOut(s, buffer, size);
}

// What it gives is the item's help text. Tabs stay as they are, because "\t" is not taken as a tab
// in help texts when they are parsed.
void MenuItemInfoName(const MenuItemRec* item, char* buffer, int size) {
    std::string s;
    if (item) AppendEscaped(s, item->help, false);
    CopyOut(s, buffer, size);
}

// Writes the item back as a definition: prefixes, texts and shortcut, without command, item id or
// help. A disabled, checked two-text item gives "(!+Show^Hide".
void MenuItemInfoById(const MenuItemRec* item, char* buffer, int size) {
    std::string s;
    if (!item) {
        CopyOut(s, buffer, size);
        return;
    }
    if (!(item->flags & kMenuItemEnabled)) {
        // The "-" must follow the "(" directly and the "+" below must follow the "!", since the
        // parser accepts them in no other place.
        s += '(';
        if (item->flags & kMenuItemSeparator) s += '-';
    }
    if (item->flags & kMenuItemAt) s += '@';
    if (item->flags & (kMenuItemCheckable | kMenuItemTwoText)) {
        s += '!';
        if (item->flags & kMenuItemChecked) s += '+';
    }
    std::string text;
    AppendEscaped(text, item->text1, true);
    // The cut is made after escaping, so the backslashes count towards the 160 characters.
    if (text.size() > 160) text.resize(160);
    s += text;
    if (item->flags & kMenuItemTwoText) {
        s += '^';
        AppendEscaped(s, item->text2, true);
    }
    char keys[32];
    MenuItemInfoText(item, keys, sizeof keys);
    s += keys;
    CopyOut(s, buffer, size);
}

// ---------------------------------------------------------------------------
// Menus.

MenuRec* MenuFind(int32_t id) {
    // Id 0 finds nothing although the bar has that id, because 0 also means "no menu". Code that
    // wants the bar uses gMenus[0].
    if (id == 0) return nullptr;
    if (id == kMenuWinSpecific) id = gWinSpecific;
    if (id == 0) return nullptr;
    for (auto& m : gMenus)
        if (m && m->id == id) return m.get();
    return nullptr;
}

MenuRec* MenuSlot(int slot) {
    return slot >= 0 && slot < kMenuSlots ? gMenus[slot].get() : nullptr;
}

// Drops the "&" marks and the shortcut part: "&Open\tCtrl+O" becomes "Open".
std::string PlainMenuText(const char* text) {
    std::string plain;
    for (const char* p = text; p && *p && *p != '\t'; ++p)
        if (*p != '&') plain += *p;
    return plain;
}

// Names match without regard to case, with or without their "&". With create set an unknown name
// gets an empty record from slot 32 up; 0 means not found or no room.
int32_t MenuIdByName(const char* name, int create) {
    if (!name || !name[0]) return 0;
    if (StrEqualNoCase(name, "WinSpecific")) return kMenuWinSpecific;
    for (auto& m : gMenus) {
        if (!m) continue;
        if (StrEqualNoCase(m->name, name)) return m->id;
        if (StrEqualNoCase(PlainMenuText(m->name).c_str(), name)) return m->id;
    }
    if (!create) return 0;
    for (int slot = 32; slot < kMenuSlots; ++slot)
        if (!gMenus[slot]) {
            // The number comes from the programs' command numbers, so no item's
            // command is ever taken for this menu.
            int id = 0;
            if (!RegisterAppCommandId(kMenuOwner, slot, &id)) return 0;
            gMenus[slot] = std::make_unique<MenuRec>();
            gMenus[slot]->id = id;
            StrCopyBounded(gMenus[slot]->name, name, sizeof gMenus[slot]->name);
            return id;
        }
    return 0;
}

// Defines a menu anew, or with a null definition puts it back to its standard form. A definition
// that cannot be parsed resets the menu as well but returns 0. The change shows after the next
// rebuild.
Flag16 MenuCreateRecord(int32_t id, const char* definition) {
    int slot = -1;
    if (id == 0) {
        slot = 0;  // the menu bar
    } else if (id >= 1 && id <= 31) {
        slot = id;
    } else {
        // The menu's own slot is looked for first, so defining it again replaces it and does not
        // leave two records with one id.
        for (int s = 32; s < kMenuSlots && slot < 0; ++s)
            if (gMenus[s] && gMenus[s]->id == id) slot = s;
        for (int s = 32; s < kMenuSlots && slot < 0; ++s)
            if (!gMenus[s]) slot = s;
        if (slot < 0) slot = 0;
    }
    MarkOutOfStep();
    if (definition) {
        // The old record stays in its slot while the new one is parsed, so two-text items can
        // still take their state from its checked items.
        auto m = std::make_unique<MenuRec>();
        if (MenuParseDefinition(definition, slot == 0 ? 0 : id, m.get())) {
            gMenus[slot] = std::move(m);
            return 1;
        }
    }
    gMenus[slot].reset();
    // These menus return to their standard contents if they have any. Menu 4 and ids from 32000 up
    // stay deleted, and the items that open them are removed from the bar and the other menus.
    if (id != 4 && id < 32000) {
        if (gSaved[slot]) gMenus[slot] = std::make_unique<MenuRec>(*gSaved[slot]);
    } else {
        MenuSetItemInMenus(0, id, 0);
    }
    return definition ? 0 : 1;
}

void MenuInitDefinitions() {
    struct Predefined {
        int32_t id;
        MessageId text;
    };
    // Submenus come before the menus that name them, so the names find them.
    const Predefined predefined[] = {
        {kMenuIdMouseTools, kStrMenuMouseTools},
        {kMenuIdPreferencePages, kStrMenuPreferencePages},
        {kMenuIdTableMaintenance, kStrMenuTableMaintenance},
        {kMenuIdTableRaster, kStrMenuTableRaster},
        {kMenuIdTableServer, kStrMenuTableServer},
        {1, kStrMenuFile},
        {2, kStrMenuEdit},
        {3, kStrMenuTools},
        {4, kStrMenuObjects},
        {5, kStrMenuHelp},
        {6, kStrMenuWindow},
        {7, kStrMenuQuery},
        {8, kStrMenuBrowse},
        {9, kStrMenuMap},
        {10, kStrMenuLayout},
        {11, kStrMenuGraph},
        {12, kStrMenuTable},
        {13, kStrMenuRedistrict},
        {14, kStrMenuOptions},
        {15, kStrMenu3D},
        {17, kStrShortcutMap},
        {18, kStrShortcutBrowser},
        {19, kStrShortcutLayout},
        {20, kStrShortcutChart},
        {21, kStrShortcutStatement},
        {22, kStrShortcutRedistrict},
        {23, kStrShortcutLegend},
        {24, kStrShortcutGraph},
        {25, kStrShortcut3D},
        {29, kStrMenuChart},
        {31, kStrMenuLegend},
    };
    // A text that cannot be loaded or parsed leaves its slot empty, and the other menus are still
    // set up.
    for (const Predefined& p : predefined) {
        std::string text;
        if (!LoadResLongText(p.text, &text)) continue;
        int slot = p.id;
        // Ids from 32 up are not slot numbers, so the menu takes the first free slot.
        if (slot >= 32)
            for (slot = 32; slot < kMenuSlots && gMenus[slot]; ++slot) {
            }
        if (slot >= kMenuSlots) continue;
        auto m = std::make_unique<MenuRec>();
        if (MenuParseDefinition(text.c_str(), p.id, m.get())) gMenus[slot] = std::move(m);
    }
    LoadResLongText(kStrMenuBar, &gBarDefinition);
    if (gBarDefinition.size() > 1023) gBarDefinition.resize(1023);
    // The text is passed on and not null, because null would restore from gSaved, which is still
    // empty here, and so clear the menus just parsed.
    MenuRecordsReset(gBarDefinition.c_str());
    // Copied after the bar and the states are in place, so the copies include both.
    for (int i = 0; i < kMenuSlots; ++i)
        gSaved[i] = gMenus[i] ? std::make_unique<MenuRec>(*gMenus[i]) : nullptr;
    MenuBarApply(0);
}

// With a text it replaces the bar alone; with null it also puts the menus back to their standard
// contents.
void MenuRecordsReset(const char* definition) {
    if (!definition) {
        // The menus programs made after start-up have no standard contents:
        // they stay, so a program can put them on the bar again.
        for (int i = 0; i < kMenuSlots; ++i)
            if (gSaved[i])
                gMenus[i] = std::make_unique<MenuRec>(*gSaved[i]);
            else if (i < 32)
                gMenus[i].reset();
        definition = gBarDefinition.c_str();
    }
    auto bar = std::make_unique<MenuRec>();
    // If the text cannot be parsed, the bar that is there stays.
    if (MenuParseDefinition(definition, 0, bar.get())) gMenus[0] = std::move(bar);
    RecentFilesMenuRefresh();
    MarkOutOfStep();
    // Comes last, because the end of its deferral copies the cache to the items and so has to find
    // the new records in place.
    UpdateMenuStates();
}

// Clears the model but not the native menu. A shown bar has to be taken down with MenuBarApply(0)
// before this, since that call tests gMenusInstalled, which is cleared here.
void MenuRecordsFree() {
    for (auto& m : gMenus) m.reset();
    for (auto& m : gSaved) m.reset();
    gFilesMenuId = gWindowListMenuId = gWinSpecific = 0;
    gMenusInstalled = gInStep = false;
    gLive = true;
    std::memset(gCache, 0, sizeof gCache);
    gLastTables = -1;
}

namespace {
// A separator is dropped first or last in its menu, before another, and
// between two around a list's place.
void TidySeparators(std::vector<MenuItemRec>& items) {
    // A list's place may carry the separator flag to show that it has entries, so it is not
    // counted as a separator.
    auto isSep = [](const MenuItemRec& it) { return (it.flags & kMenuItemSeparator) && !it.listKind; };
    // Removing one separator can bring two others together, so the search starts over after each
    // removal.
    for (bool again = true; again;) {
        again = false;
        for (std::size_t i = 0; i < items.size(); ++i) {
            bool drop = false;
            if (isSep(items[i])) {
                // Of two neighbours the first one goes. The size test stands before the look at i
                // + 1 and keeps it inside the list.
                if (i == 0 || i + 1 == items.size() || isSep(items[i + 1])) drop = true;
                // Handles separator, list, separator: when the list shows nothing the two lines
                // would meet, so the first is dropped.
                if (i + 2 < items.size() && items[i + 1].listKind && isSep(items[i + 2])) drop = true;
            }
            if (drop) {
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
                again = true;
                break;
            }
        }
    }
}
}  // namespace

// Removes the matching items, in one menu or with menuId 0 in the whole model, the bar included.
// Since a submenu item keeps its menu's id as its command, passing a menu id with byItemId 0 takes
// that menu off the bar. The native tree is marked and not rebuilt.
void MenuSetItemInMenus(int32_t menuId, int32_t key, int byItemId) {
    for (int slot = 0; slot < kMenuSlots; ++slot) {
        MenuRec* m = gMenus[slot].get();
        if (!m || (menuId && m->id != menuId)) continue;
        auto& items = m->items;
        for (std::size_t i = 0; i < items.size();) {
            // By command the places of the lists stay, because the recent files item holds a menu
            // id there that could match. By item id they can be removed.
            bool match = byItemId ? items[i].itemId == key : (items[i].command == key && !items[i].listKind);
            if (match)
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        TidySeparators(items);
        MarkOutOfStep();
    }
}

// Compares the first text, either as stored or without "&" and shortcut, so "Open" also finds
// "&Open\tCtrl+O". Returns 1 when something was removed.
Flag16 MenuRemoveItemsByText(int32_t menuId, const char* text) {
    MenuRec* m = menuId ? MenuFind(menuId) : gMenus[0].get();
    if (!m || !text) return 0;
    auto& items = m->items;
    const std::size_t before = items.size();
    for (std::size_t i = 0; i < items.size();) {
        const MenuItemRec& it = items[i];
        const bool match =
            !it.listKind && !(it.flags & kMenuItemSeparator) &&
            (StrEqualNoCase(it.text1, text) || StrEqualNoCase(PlainMenuText(it.text1).c_str(), text));
        if (match)
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // Without a hit the tree stays in step and no rebuild is caused.
    if (items.size() == before) return 0;
    TidySeparators(items);
    MarkOutOfStep();
    return 1;
}

// Appends a new item at the end of the menu; it does not change an existing text.
Flag16 MenuSetItemTextInMenu(int32_t menuId, const char* definition) {
    MenuRec* m = menuId ? MenuFind(menuId) : gMenus[0].get();
    if (!m || !definition) return 0;
    MenuItemRec item;
    const char* p = definition;
    if (!MenuParseItem(&p, &item)) return 0;
    // The bar does not take the same menu twice. Other menus may hold a command more than once.
    if (m == gMenus[0].get() && item.command)
        for (const MenuItemRec& it : m->items)
            if (it.command == item.command) return 0;
    // A separator is refused where it would be the first item or follow another one, the same rule
    // that TidySeparators keeps.
    bool sep = (item.flags & kMenuItemSeparator) && !item.listKind;
    if (sep && (m->items.empty() || (m->items.back().flags & kMenuItemSeparator))) return 0;
    m->items.push_back(item);
    MarkOutOfStep();
    return 1;
}

// Type 1 looks for a command and type 2 for an item id; other types find nothing. The menu pointer
// and index hold until that menu is edited, and either output may be null.
Flag16 MenuItemInfoFind(int type, int32_t key, MenuRec** menu, int* index) {
    // By item id the running program's own item comes first.
    const void* running = type == 2 ? static_cast<const void*>(RunningApp()) : nullptr;
    // Pass 0 accepts items of the running program, and pass 1 accepts those of any owner. Without
    // a running program, or by command, the search starts at pass 1.
    for (int pass = running ? 0 : 1; pass < 2; ++pass)
        for (auto& m : gMenus) {
            if (!m) continue;
            for (std::size_t i = 0; i < m->items.size(); ++i) {
                const MenuItemRec& it = m->items[i];
                if (type == 1 && (it.command != key || (it.flags & kMenuItemSubmenu))) continue;
                if (type == 2 && (it.itemId != key || (pass == 0 && it.owner != running))) continue;
                if (type != 1 && type != 2) continue;
                if (menu) *menu = m.get();
                if (index) *index = static_cast<int>(i);
                return 1;
            }
        }
    return 0;
}

namespace {
// Operations 1 and 2 enable and disable, 3 and 4 check and uncheck, 5 sets the first text. A null
// text leaves the item as it is.
void AlterOneItem(MenuItemRec& it, int op, const char* text) {
    switch (op) {
        case 1:
            it.flags |= kMenuItemEnabled;
            break;
        case 2:
            it.flags &= ~kMenuItemEnabled;
            break;
        case 3:
        case 4:
            if (op == 3)
                it.flags |= kMenuItemChecked;
            else
                it.flags &= ~kMenuItemChecked;
            if (it.flags & kMenuItemTwoText) it.textChoice = op == 3 ? 1 : 0;
            break;
        case 5:
            if (text) StrCopyBounded(it.text1, text, sizeof it.text1);
            break;
        default:
            break;
    }
}
}  // namespace

// Kind 1 changes the command's items in the menus, kind 2 the one item found by its item id.
// Enabling writes the item's flag and not the cache, so for a command with a slot the end of the
// next deferral brings back the cached state.
Flag16 MenuAlterItem(int kind, int32_t key, const char* text, int op) {
    if (op < 1 || op > 5) return 0;
    if (kind == 1) {
        // A command the program greys for its own reasons stays as it is.
        if (MenuSlotOfCommand(key) != -2 && !CommandIsEnabled(key)) return 1;
        for (auto& m : gMenus) {
            if (!m) continue;
            for (MenuItemRec& it : m->items)
                if (it.command == key && !(it.flags & kMenuItemSubmenu) && !it.listKind)
                    AlterOneItem(it, op, text);
        }
        if (op == 1 || op == 2) ButtonPadsRefreshCommand(key, op == 1);
        if (op == 3 || op == 4) ButtonPadsSetChecked(key, op == 3);
    } else if (kind == 2) {
        MenuRec* m = nullptr;
        int index = 0;
        if (!MenuItemInfoFind(2, key, &m, &index)) return 0;
        AlterOneItem(m->items[static_cast<std::size_t>(index)], op, text);
    } else {
        return 0;
    }
    // The shortcut menus are built when they open, from the model.
    MarkOutOfStep();
    if (gMenusInstalled) MenuBarApply(1);
    return 1;
}

// Rewrites the matching items from the definition; it does more than compare. An item id other
// than 0 decides the match, otherwise the command does. The bar in slot 0 is left out.
Flag16 MenuItemTextMatches(int32_t command, int32_t itemId, const char* definition) {
    MenuItemRec parsed;
    const char* p = definition;
    if (!definition || !MenuParseItem(&p, &parsed)) return 0;
    const bool hasText = parsed.text1[0] != 0;
    const bool hasCommand = parsed.command != 0;
    bool any = false;
    for (int slot = 1; slot < kMenuSlots; ++slot) {
        MenuRec* m = gMenus[slot].get();
        if (!m) continue;
        for (MenuItemRec& it : m->items) {
            if (it.listKind || (itemId ? it.itemId != itemId : it.command != command)) continue;
            // Turning an item into a separator or back replaces text, key and command even when
            // the definition leaves them empty, so nothing of the old item remains.
            const bool sepChange = ((it.flags ^ parsed.flags) & kMenuItemSeparator) != 0;
            if (hasText || sepChange) {
                StrCopyBounded(it.text1, ShownText(parsed), sizeof it.text1);
                it.key = parsed.key;
                it.modifiers = parsed.modifiers;
            }
            if (hasCommand || sepChange) {
                // These two flags say what kind of item it is and come from the definition. The
                // others, such as enabled and checked, keep the item's present state.
                const uint32_t keep = kMenuItemSeparator | kMenuItemSubmenu;
                it.flags = (it.flags & ~keep) | (parsed.flags & keep);
                it.command = parsed.command;
            }
            any = true;
        }
    }
    MarkOutOfStep();
    return any ? 1 : 0;
}

int32_t MenuFilesListMenuId() {
    return gFilesMenuId;
}

// Goes through the list's place, whose command field holds the submenu's id. Null when no menu has
// the list or that submenu is gone.
MenuRec* MenuFilesSubmenu() {
    MenuRec* m = gFilesMenuId ? MenuFind(gFilesMenuId) : nullptr;
    if (!m) return nullptr;
    for (const MenuItemRec& it : m->items)
        if (it.listKind == kMenuListFiles) return MenuFind(it.command);
    return nullptr;
}

// For changes made directly to a record got from MenuFind or MenuSlot, which nothing here can
// notice.
void MenuMarkChanged() {
    MarkOutOfStep();
}

// ---------------------------------------------------------------------------
// Tags.

int32_t MenuTagToCommand(int32_t tag, int32_t* itemId) {
    // Takes a tag apart by the same numbering that built it: 1027 is menu 4, index 2. The fixed
    // tags are tested first because they belong to no record. -1 means that the tag fits no item.
    if (itemId) *itemId = 0;
    if (tag == 0xD001) return kCmdHelpContents;
    if (tag == 0xD002) return kCmdHelpContext;
    if (tag == 0xD003) return kCmdMessageWindow;  // the window layer's Window menu
    TagWalk walk = WalkFromBar();
    int number = tag >> 8;
    int index = (tag & 0xFF) - 1;
    if (number < 0 || number >= static_cast<int>(walk.byNumber.size()) || index < 0) return -1;
    MenuRec* m = walk.byNumber[number];
    if (index >= static_cast<int>(m->items.size())) return -1;
    if (itemId) *itemId = m->items[index].itemId;
    return m->items[index].command;
}

// The pointer leads into the record and is valid until that menu is edited. An unknown tag gives
// an empty string, not null.
const char* MenuHelpTextOfTag(int32_t tag) {
    TagWalk walk = WalkFromBar();
    int number = tag >> 8, index = (tag & 0xFF) - 1;
    if (number < 0 || number >= static_cast<int>(walk.byNumber.size()) || index < 0) return "";
    MenuRec* m = walk.byNumber[number];
    return index < static_cast<int>(m->items.size()) ? m->items[index].help : "";
}

// Gives the first place of the command that can be reached from the bar. 0 is free to mean "none",
// since item tags start at 1.
int32_t MenuTagOfCommand(int32_t command) {
    TagWalk walk = WalkFromBar();
    for (std::size_t n = 0; n < walk.byNumber.size(); ++n) {
        MenuRec* m = walk.byNumber[n];
        for (std::size_t i = 0; i < m->items.size(); ++i)
            if (m->items[i].command == command && !(m->items[i].flags & kMenuItemSubmenu))
                return static_cast<int32_t>(n * 256 + i + 1);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Native menus and accelerators.

std::vector<MenuAccelEntry> MenuAccelBuild() {
    // Builds the table in tag terms, so a key press arrives like the choice of the menu item. It
    // starts with the two help keys, which work without any menu item.
    std::vector<MenuAccelEntry> out;
    constexpr uint16_t kVkF1 = 112, kVkBack = 8, kVkDelete = 46, kVkInsert = 45;
    out.push_back({static_cast<uint8_t>(kMenuKeyVirtual | kMenuKeyShift), kVkF1, 0xD002});
    out.push_back({kMenuKeyVirtual, kVkF1, 0xD001});
    TagWalk walk = WalkFromBar();
    for (std::size_t n = 0; n < walk.byNumber.size(); ++n) {
        MenuRec* m = walk.byNumber[n];
        for (std::size_t i = 0; i < m->items.size(); ++i) {
            const MenuItemRec& it = m->items[i];
            auto tag = static_cast<uint16_t>(n * 256 + i + 1);
            // These four commands get the older editing keys besides the shortcut in their text:
            // Alt+Backspace, Shift+Delete, Ctrl+Insert and Shift+Insert.
            switch (it.command) {
                case 201:
                    out.push_back({static_cast<uint8_t>(kMenuKeyVirtual | kMenuKeyAlt), kVkBack, tag});
                    break;
                case 202:
                    out.push_back({static_cast<uint8_t>(kMenuKeyVirtual | kMenuKeyShift), kVkDelete, tag});
                    break;
                case 203:
                    out.push_back({static_cast<uint8_t>(kMenuKeyVirtual | kMenuKeyCtrl), kVkInsert, tag});
                    break;
                case 204:
                    out.push_back({static_cast<uint8_t>(kMenuKeyVirtual | kMenuKeyShift), kVkInsert, tag});
                    break;
                default:
                    break;
            }
            if (!it.key) continue;
            uint8_t flags = it.modifiers;
            auto key = static_cast<uint16_t>(it.key);
            // Ctrl with a character arrives as a control code, so the entry holds that code and
            // drops the Ctrl flag: "S" is 83, and 83 & 0x1F is 19. Virtual keys keep their number
            // and the flag.
            if ((flags & kMenuKeyCtrl) && !(flags & kMenuKeyVirtual) && it.key >= 64 && it.key <= 126) {
                key = static_cast<uint16_t>(it.key & 0x1F);
                flags &= static_cast<uint8_t>(~kMenuKeyCtrl);
            }
            out.push_back({flags, key, tag});
        }
    }
    // Marks the last entry as the end of the table. The two help keys make sure that there is a
    // last entry.
    out.back().flags |= 0x80;
    return out;
}

void MenuAccelRebuild() {
    std::vector<MenuAccelEntry> entries = MenuAccelBuild();
    std::vector<PwlFrameAccel> table;
    table.reserve(entries.size());
    for (const MenuAccelEntry& e : entries) table.push_back({e.flags, e.key, e.tag});
    pwl_frame_set_accelerators(table.data(), static_cast<int>(table.size()));
}

// Hides the bar with 0; otherwise it builds the accelerators and the tree from the records. Before
// the frame window exists it does nothing, and the tree stays marked out of step.
void MenuBarApply(int show) {
    PwlWindow* frame = FrameWindowAttr();
    if (!show) {
        pwl_frame_set_accelerators(nullptr, 0);
        // A shown bar goes, the window layer's own Window menu with it; the
        // model stays for the next show, which sets the bar again.
        if (gMenusInstalled && pwl_win_is_valid(frame) && frame->native)
            pwl_native_driver()->window_set_menu(frame->native, nullptr);
        gMenusInstalled = false;
        return;
    }
    if (!pwl_win_is_valid(frame) || !gMenus[0]) return;
    // The accelerators carry the same tags as the tree, so both are renewed together; with old
    // accelerators a key could reach another item.
    MenuAccelRebuild();
    TagWalk walk = WalkFromBar();
    PwlMenuItem* tree = BuildLevel(gMenus[0].get(), walk, 0);
    if (!tree) return;
    pwl_menu_set(frame, tree);
    pwl_menu_free(tree);
    gInStep = true;
    gMenusInstalled = true;
    if (gWindowListChanged) {
        gWindowListChanged = false;
        bool any = AnyDocumentWindow() != 0;
        for (int32_t c : {611, 612, 610, 613}) MenuEnableCommand(c, any);
    }
}

// Brings a shown bar up to date after edits that only set the mark. With a hidden bar it stays
// hidden, and the mark remains for the next show.
void MenuBarApplyIfNeeded() {
    if (!gInStep) MenuBarApply(gMenusInstalled ? 1 : 0);
}

Flag16 MenuBarInstalled() {
    return gMenusInstalled ? 1 : 0;
}

// Rebuilds the window list: it drops the old window items, adds up to nine windows and a "more"
// entry, and sets the commands that need a window. With show 0 the caller has to see to the native
// tree.
void MenuWinSpecificApply(int show) {
    MenuRec* m = gWindowListMenuId ? MenuFind(gWindowListMenuId) : nullptr;
    int listed = 0;
    bool more = false;
    if (m) {
        std::size_t at = 0;
        while (at < m->items.size() && m->items[at].listKind != kMenuListWindows) ++at;
        if (at < m->items.size()) {
            auto& items = m->items;
            // Drop the old window items behind the placeholder.
            std::size_t end = at + 1;
            while (end < items.size() && IsListCommand(items[end].command) && !items[end].listKind) ++end;
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(at + 1),
                        items.begin() + static_cast<std::ptrdiff_t>(end));
            std::vector<MenuItemRec> fresh;
            WinCursor cursor;
            PwlWindow* front = GetFrontWindow();
            for (PwlWindow* w = NextDocumentWindow(1, &cursor); w; w = NextDocumentWindow(0, &cursor)) {
                if (!WinInWindowList(w)) continue;
                // The walk goes on past the ninth window just to learn that there are more.
                if (listed >= 9) {
                    more = true;
                    continue;
                }
                MenuItemRec it;
                it.flags = kMenuItemEnabled | kMenuItemCheckable;
                char title[512];
                pwl_win_get_title(w, title, sizeof title);
                // A long title is cut to the item text's size.
                const std::string text = "&" + std::to_string(listed + 1) + ". " + title;
                StrCopyBounded(it.text1, text.c_str(), sizeof it.text1);
                StrCopyBounded(it.help, LoadResString(kStrMenuWindowItemHelp), sizeof it.help);
                it.command = kCmdWindowFirst + listed;
                // Kept to recognise the front window by its address. The list has to be rebuilt
                // when a window closes, or the item would keep the address of a window that is
                // gone.
                it.data = w;
                fresh.push_back(it);
                ++listed;
            }
            if (more) {
                MenuItemRec it;
                it.flags = kMenuItemEnabled | kMenuItemCheckable;
                StrCopyBounded(it.text1, LoadResString(kStrMenuMoreWindows), sizeof it.text1);
                it.command = kCmdWindowMore;
                fresh.push_back(it);
            }
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(at + 1), fresh.begin(), fresh.end());
            if (listed)
                items[at].flags |= kMenuItemSeparator;
            else
                items[at].flags &= ~kMenuItemSeparator;
            // Has to follow the flag set above, because it returns at once when the list is marked
            // empty.
            MenuEnableByShortcut(front);
            MarkOutOfStep();
        }
    }
    for (int32_t c : {611, 612, 610, 613}) MenuEnableCommand(c, listed > 0);
    // More Windows reaches the windows after the ninth.
    MenuEnableCommand(kCmdWindowMore, more);
    if (show && gMenusInstalled) MenuBarApply(1);
}

// Moves the check mark in the window list to the given window; null clears it.
void MenuEnableByShortcut(PwlWindow* window) {
    MenuRec* m = gWindowListMenuId ? MenuFind(gWindowListMenuId) : nullptr;
    if (!m) return;
    std::size_t at = 0;
    while (at < m->items.size() && m->items[at].listKind != kMenuListWindows) ++at;
    if (at >= m->items.size() || !(m->items[at].flags & kMenuItemSeparator)) return;
    for (std::size_t i = at + 1; i < m->items.size(); ++i) {
        MenuItemRec& it = m->items[i];
        if (it.command == kCmdWindowMore) continue;
        // The first command outside the nine window commands ends the list, so fixed items behind
        // it are not touched.
        if (it.command < kCmdWindowFirst || it.command > kCmdWindowFirst + 8) break;
        if (window && it.data == window)
            it.flags |= kMenuItemChecked;
        else
            it.flags &= ~kMenuItemChecked;
    }
    MarkOutOfStep();
}

void MenuFrontWindowChanged(int32_t menuId) {
    // Another window-specific menu changes what the bar shows even when no record was edited, so
    // this has to force a rebuild by itself.
    bool changed = menuId != gWinSpecific;
    gWinSpecific = menuId;
    // Called with 0 so that the one build for both changes is left to the line below.
    MenuWinSpecificApply(0);
    if (changed || !gInStep) MenuBarApply(gMenusInstalled ? 1 : 0);
}

void FrameMenuRefreshFront() {
    MenuFrontWindowChanged(gWinSpecific);
}

// ---------------------------------------------------------------------------
// States.

void MenuSetStateSource(const MenuStateSource* source) {
    // Forgetting the old counts matters, because counts from another source would make follow skip
    // commands that need setting. Null goes back to the default table count and tests.
    gSource = source ? *source : MenuStateSource{};
    gLastTables = -1;
    std::memset(gLastCounts, 0, sizeof gLastCounts);
}

// Counts how many open tables pass each test and sets the commands that depend on them. It runs at
// each change of the tables, so it compares with the last counts to touch little.
void UpdateMenuStates() {
    // The window kinds get their turn before the counts are taken, so what they change there is
    // already counted.
    for (int kind = 0; kind < kWinKindSlots; ++kind)
        if (const WinKindOps* ops = WinKindGetOps(kind); ops && ops->beforeMenuStates)
            ops->beforeMenuStates();
    int (*count)() = gSource.tableCount ? gSource.tableCount : DefaultTableCount;
    int tables = count();
    int counts[kTestCount] = {};
    if (gSource.test) {
        for (int t = 0; t < tables; ++t)
            for (int k = 0; k < kTestCount; ++k)
                if (gSource.test(t, k)) ++counts[k];
    } else {
        // Without the table tests every open table counts as a plain editable table.
        for (int k : {kTestNotTemporary, kTestCanPack, kTestCanBeListed, kTestCanSave, kTestEditableBase})
            counts[k] = tables;
    }
    bool first = gLastTables < 0;
    MenuDeferUpdates(1);
    // Sets a command when the class of its count has changed. Going from 2 to 5 tables leaves it
    // alone, so a state set elsewhere in the meantime survives; going from 1 to 0 sets it again.
    auto follow = [&](int32_t command, bool enable, int test, bool four = false) {
        if (first || test < 0 || CountClass(counts[test], four) != CountClass(gLastCounts[test], four))
            MenuEnableCommand(command, enable);
    };
    bool layout = gSource.layoutExists ? gSource.layoutExists() != 0 : WinKindExists(kWinKindLayout) != 0;
    follow(103, counts[kTestNotTemporary] > 0, kTestNotTemporary);
    // Depends on more than one count, so a single class cannot tell whether it changed, and it is
    // set on each update. The same holds for 402, 411 and 407 below.
    MenuEnableCommand(104, counts[kTestNotTemporary] > 0 || layout);
    // Save Copy As and its copy on a server take the same tables.
    for (int32_t c : {106, 412}) follow(c, counts[kTestCanPack] > 0, kTestCanPack);
    follow(117, counts[kTestPendingEdits] > 0, kTestPendingEdits);
    for (int32_t c : {615, 301, 302}) follow(c, counts[kTestCanEditObjects] > 0, kTestCanEditObjects, true);
    MenuEnableCommand(402, counts[kTestCanEditObjects] > 0 && counts[kTestCanPack] > 0);
    follow(601, counts[kTestCanEditStorage] > 0, kTestCanEditStorage);
    MenuEnableCommand(411, tables > 1 && counts[kTestFullyEditableBase] > 0);
    follow(405, counts[kTestCanEditObjectsRec] > 0, kTestCanEditObjectsRec);
    follow(406, counts[kTestEditableWithObjects] > 0, kTestEditableWithObjects);
    follow(413, counts[kTestRasterNotWms] > 0, kTestRasterNotWms);
    follow(414, counts[kTestImageRaster] > 0, kTestImageRaster);
    MenuEnableCommand(407, counts[kTestPlainEditable] > 0 && counts[kTestListableForPicker] > 0);
    follow(408, counts[kTestAllowsTheme] > 0, kTestAllowsTheme);
    follow(305, counts[kTestCanBeListed] > 0, kTestCanBeListed);
    follow(602, counts[kTestMappable] > 0, kTestMappable, true);
    follow(420, counts[kTestIndexedColumns] > 0, kTestIndexedColumns);
    follow(419, counts[kTestCanEditObjectsBase] > 0, kTestCanEditObjectsBase);
    for (int32_t c : {603, 309}) follow(c, counts[kTestStyledColumns] > 0, kTestStyledColumns);
    follow(404, counts[kTestEditableBase] > 0, kTestEditableBase);
    follow(409, counts[kTestCanSave] > 0, kTestCanSave);
    follow(403, counts[kTestCanEditStructure] > 0, kTestCanEditStructure);
    follow(410, counts[kTestCanSaveNoPending] > 0, kTestCanSaveNoPending);
    follow(421, counts[kTestWmsRaster] > 0, kTestWmsRaster);
    follow(422, counts[kTestLinkFlag2] > 0, kTestLinkFlag2);
    follow(105, counts[kTestMapPart] > 0, kTestMapPart);
    follow(107, counts[kTestMapPartFirstKind] > 0, kTestMapPartFirstKind, true);
    for (int32_t c = 210; c <= 218; ++c) MenuEnableCommand(c, 1);
    MenuEnableCommand(108, 1);
    MenuEnableCommand(604, 1);
    std::memcpy(gLastCounts, counts, sizeof counts);
    gLastTables = tables;
    // Sent while updates are still deferred, so what the front window enables or disables in reply
    // goes into the same rebuild.
    FrontWinSendNotify(kNotifyMenusRebuilt);
    MenuDeferUpdates(0);
}

namespace {
// Copy and Paste without a document window: nothing to copy, and only a
// window's workspace on the clipboard can be pasted.
void EditTextsForNoWindow() {
    MenuSetCommandText(203, LoadResString(kStrMenuCopy));
    // A workspace on the clipboard decides both the text of Paste and whether it is enabled, so
    // the two stay in agreement.
    bool window = pwl_clip_has_format(2, "Orvane Window Workspace") != 0;
    MenuSetCommandText(204, LoadResString(window ? kStrMenuPasteWindow : kStrMenuPaste));
    MenuEnableCommand(204, window ? 1 : 0);
}
}  // namespace

void MenuStatesInitial() {
    // Puts the counts back to the start so that the update at the end sets the commands and does
    // not take them for unchanged.
    gLastTables = -1;
    std::memset(gLastCounts, 0, sizeof gLastCounts);
    MenuDeferUpdates(1);
    for (int32_t c : {103, 114, 104, 105, 106, 117, 107, 202, 203, 205, 206, 303, 207})
        MenuEnableCommand(c, 0);
    EditTextsForNoWindow();
    MenuEnableGroup(1600, 0);
    MenuEnableGroup(300, 0);
    MenuEnableGroup(400, 0);
    // Has to come after the 400 group was switched off, which would otherwise disable it again;
    // the same goes for 415 and 418.
    MenuEnableCommand(401, 1);
    // The server table commands need no open table: the server drivers ship with the program.
    for (int32_t c : {415, 418}) MenuEnableCommand(c, 1);
    MenuEnableCommand(604, 1);
    MenuEnableCommand(kCmdMessageWindow, 1);
    for (int32_t c : {601, 602, 603, 615, 611, 612, 610, 613, 1802}) MenuEnableCommand(c, 0);
    MenuEnableGroup(1200, 1);
    // Ended before the next call, because UpdateMenuStates makes a deferral of its own and the two
    // do not nest.
    MenuDeferUpdates(0);
    UpdateMenuStates();
}

// The state after the last document window has closed: no window-specific menu, and the commands
// that need a window switched off.
void MenuStatesAfterClose() {
    // Comes before the deferral, since it may build the tree itself.
    MenuFrontWindowChanged(0);
    MenuDeferUpdates(1);
    // A tool chosen for the last window does not wait for the next one.
    ToolsResetToSelect();
    int (*count)() = gSource.tableCount ? gSource.tableCount : DefaultTableCount;
    // Here open tables alone decide, whereas UpdateMenuStates also counts a layout.
    MenuEnableCommand(104, count() > 0);
    for (int32_t c : {112, 111, 307, 201, 202, 203, 205, 206, 207, 303}) MenuEnableCommand(c, 0);
    EditTextsForNoWindow();
    for (int32_t h : {1600, 700, 800, 1000, 900, 1100, 2000}) MenuEnableGroup(h, 0);
    MenuDeferUpdates(0);
}
