// Create Menu, Create Menu Bar, Alter Menu, Alter Menu Bar, Alter Menu Item
// and Menu Bar Show and Hide: the definition texts the statements build go
// to the frame's menus while it shows them; a run without windows keeps the
// texts here (MenuModelText).
#include "frame/menustmts.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/strings.h"
#include "frame/menus.h"
#include "frame/pads.h"
#include "frame/shortcut.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/hooks.h"
#include "kestrel/lexer.h"
#include "kestrel/menustmt.h"
#include "res/msgids.h"

namespace {

// Whether the frame shows its menus.
bool gMenuLayer = false;

// ---- the texts kept without a menu layer -----------------------------------

struct KeptItem {
    std::string text;
    // Check and disable marks live beside the text, so ModelAlter can change them without touching
    // the definition, and MenuModelText does not show them.
    int checked = 0;
    int disabled = 0;
};
// The id is either a number from 1 to 31 given in the statement or one handed out by
// gKeptNextMenuId. Items hold their text still escaped, exactly as ParseMenuItem built it.
struct KeptMenu {
    std::string name;
    int id;
    std::vector<KeptItem> items;
};
std::vector<KeptMenu> gKeptMenus;
// Empty stands for the standard bar; otherwise the text starts with "BAR" and goes on with
// ";)menu" for each menu.
std::string gKeptBar;
// Starts above the 1 to 31 that Create Menu accepts after ID, so a menu found by name cannot
// collide with a numbered one.
int gKeptNextMenuId = 100;

// The pointer goes into gKeptMenus and is good only until a menu is added, since push_back may
// move the elements.
KeptMenu* ModelFind(int id) {
    for (KeptMenu& m : gKeptMenus)
        if (m.id == id) return &m;
    return nullptr;
}

// Cuts at each unescaped ";" but leaves the backslashes in the pieces, because KeptItemNumber and
// KeptItemLabel still need them to tell text from markers. "A\;B;C" gives "A\;B" and "C".
std::vector<std::string> KeptSplitItems(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The escaped pair is copied whole so that its second character is not tested as a
        // separator. A lone backslash at the very end counts as ordinary text.
        if (text[i] == '\\' && i + 1 < text.size()) {
            cur += text[i];
            cur += text[++i];
        } else if (text[i] == ';') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += text[i];
        }
    }
    // A trailing ";" adds no empty item, while two in a row do: "A;" gives one piece, "A;;B" gives
    // three.
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// The number after an unescaped marker ('~' id, ')' command), or -1.
int KeptItemNumber(const std::string& item, char marker) {
    for (std::size_t i = 0; i < item.size(); ++i) {
        // Skipping the escaped character keeps a marker inside the item's text from being taken
        // for a real one.
        if (item[i] == '\\') {
            ++i;
            continue;
        }
        if (item[i] == marker) {
            const char* p = item.c_str() + i + 1;
            // Only the first unescaped marker counts, and a digit must follow it directly.
            // "Open~12)102" gives 12 for "~" and 102 for ")", while a submenu item ending in
            // ")File" gives -1.
            if (*p < '0' || *p > '9') return -1;
            return std::atoi(p);
        }
    }
    return -1;
}

// The result has its escapes removed and stops at the first unescaped marker, so it can be
// compared with the plain text a statement gives: "Save\)~5)102" becomes "Save)".
std::string KeptItemLabel(const std::string& item) {
    std::string out;
    for (std::size_t i = 0; i < item.size(); ++i) {
        if (item[i] == '\\' && i + 1 < item.size()) {
            out += item[++i];
            continue;
        }
        if (item[i] == '~' || item[i] == '?' || item[i] == ')') break;
        out += item[i];
    }
    return out;
}

bool KeptItemMatches(const std::string& item, int key, int byId, const char* text) {
    // A text that is not null decides alone; key and byId are then ignored. Case does not matter.
    if (text) return StrEqualNoCase(KeptItemLabel(item).c_str(), text);
    return KeptItemNumber(item, byId ? '~' : ')') == key;
}

// An existing menu keeps its name and place and only has its items replaced, which also drops
// their check and disable marks. A null text leaves the menu empty.
Flag16 ModelCreate(const char* name, int id, const char* text) {
    KeptMenu* m = ModelFind(id);
    if (!m) {
        gKeptMenus.push_back({name ? name : "", id, {}});
        // Taken after push_back, since the new element's address is not known before it.
        m = &gKeptMenus.back();
    }
    m->items.clear();
    if (text)
        for (const std::string& t : KeptSplitItems(text)) m->items.push_back({t});
    return 1;
}

// Compares without regard to case and takes the first menu with the name. With create set, an
// unknown name gets an empty menu at once, so a following ModelCreate finds it by its id.
int ModelIdByName(const char* name, int create) {
    for (const KeptMenu& m : gKeptMenus)
        if (StrEqualNoCase(m.name.c_str(), name)) return m.id;
    if (!create) return -1;
    gKeptMenus.push_back({name, gKeptNextMenuId, {}});
    return gKeptNextMenuId++;
}

// Menu 0 with a plain key is the widest form: the key is looked for both as a menu on the bar and
// as a command in every kept menu. The result is 1 even when nothing matched.
Flag16 ModelRemove(int menu, int key, int byId, const char* text) {
    if (menu == 0 && text == nullptr && !byId) {
        // Off the bar or out of every menu.
        std::string bar;
        // The bar is rebuilt from the items that stay. With key 2, "BAR;)File;)2" becomes
        // "BAR;)File", provided File is not itself menu 2.
        for (const std::string& item : KeptSplitItems(gKeptBar)) {
            // The head "BAR" has no leading ")", so it yields an empty name here and is kept.
            const std::string sub = item.size() > 1 && item[0] == ')' ? item.substr(1) : std::string();
            // A bar item may hold a menu's name or its number, so both are compared with the key.
            const bool named =
                !sub.empty() && (ModelIdByName(sub.c_str(), 0) == key || sub == std::to_string(key));
            if (!named) bar += (bar.empty() ? "" : ";") + item;
        }
        gKeptBar = bar;
        for (KeptMenu& m : gKeptMenus) {
            auto& v = m.items;
            // Running from the end means an erase moves only items that were already tested.
            for (std::size_t i = v.size(); i-- > 0;)
                if (KeptItemMatches(v[i].text, key, 0, nullptr))
                    v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return 1;
    }
    for (KeptMenu& m : gKeptMenus) {
        // Menu 0 reaches this loop only with an item id or a text, and then means every kept menu.
        if (menu && m.id != menu) continue;
        auto& v = m.items;
        for (std::size_t i = v.size(); i-- > 0;)
            if (KeptItemMatches(v[i].text, key, byId, text))
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return 1;
}

// The change codes are 1 check, 2 uncheck, 3 enable, 4 disable and 5 text. Each matching item in
// every menu is changed, and no match still returns 1.
Flag16 ModelAlter(int key, int byId, int what, const char* text) {
    for (KeptMenu& m : gKeptMenus)
        for (KeptItem& item : m.items) {
            if (!KeptItemMatches(item.text, key, byId, nullptr)) continue;
            if (what == 1 || what == 2) item.checked = what == 1;
            if (what == 3 || what == 4) item.disabled = what == 4;
            if (what == 5 && text) {
                // The text part before the markers is replaced.
                std::string label = text;
                // Becomes the position of the first unescaped marker, from which the old item is
                // kept. For "Open~12)102" it is 4, so the new text "Load" gives "Load~12)102".
                std::size_t keep = 0;
                for (std::size_t i = 0; i < item.text.size(); ++i) {
                    if (item.text[i] == '\\') {
                        ++i;
                        continue;
                    }
                    if (item.text[i] == '~' || item.text[i] == '?' || item.text[i] == ')') {
                        keep = i;
                        break;
                    }
                    keep = item.text.size();
                }
                // A leading ")" announces a new command or submenu instead of a new label.
                if (text[0] == ')')
                    item.text = KeptItemLabel(item.text) + text;
                else
                    item.text = label + item.text.substr(keep);
            }
        }
    return 1;
}

// ---- the frame's menus ------------------------------------------------------------

// A menu's name as a definition holds it.
std::string MenuNameEscaped(const char* name) {
    std::string out;
    for (const char* p = name; p && *p; ++p) {
        // These characters have a meaning in the definition language; without the backslash a ";"
        // in a name would end the name early and turn its rest into an item.
        if (*p == ';' || *p == '/' || *p == '<' || *p == '\\') out += '\\';
        out += *p;
    }
    return out;
}

// The statements give a menu of the bar by its number as ")n"; the definition
// language names a submenu by its name.
std::string BarItemsNamed(const char* text) {
    std::string out, item;
    auto flush = [&]() {
        // Counting starts after the ")", so digits equals the item's length only when nothing but
        // digits follows. The limit of 6 includes the ")" and leaves at most five digits, which
        // atoi can hold.
        std::size_t digits = 1;
        while (digits < item.size() && item[digits] >= '0' && item[digits] <= '9') ++digits;
        if (item.size() > 1 && item[0] == ')' && digits == item.size() && digits <= 6)
            if (MenuRec* m = MenuFind(std::atoi(item.c_str() + 1))) item = ")" + MenuNameEscaped(m->name);
        if (!out.empty()) out += ';';
        out += item;
        item.clear();
    };
    for (const char* p = text; *p; ++p) {
        // An escaped ";" belongs to the item and must not trigger flush.
        if (*p == '\\' && p[1]) {
            item += *p++;
            item += *p;
        } else if (*p == ';') {
            flush();
        } else {
            item += *p;
        }
    }
    // The last item has no ";" after it, so it is flushed here; an empty rest adds nothing.
    if (!item.empty()) flush();
    return out;
}

// The shortcut menus are built from their definitions: a statement that
// changed one has the default shortcut menu made when it is missing.
void ShortcutsAfterChange(int menu) {
    if (menu >= kShortcutFirst && menu <= kShortcutLast) ShortcutMenuOwnerCreate();
}

// The menu statements change the program's menus and the bar shows them.
Flag16 FrameMenuCreateRecord(const char* name, int id, const char* text) {
    if (!text) {
        // Looking up kMenuWinSpecific can give a record with another id, so the ids are compared.
        // This happens before MenuCreateRecord, and front is not used after that call.
        MenuRec* front = MenuFind(kMenuWinSpecific);
        const bool current = front && front->id == id;
        MenuCreateRecord(id, nullptr);
        if (current) MenuWinSpecificApply(1);
        MenuBarApplyIfNeeded();
        return 1;
    }
    // A standard menu named without its "&" keeps its mnemonic.
    std::string shown = name ? name : "";
    if (MenuRec* m = MenuFind(id); m && MenuIdByName(shown.c_str(), 0) == id) shown = m->name;
    // The definition starts with the menu's name, which the statement's text lacks. Only the name
    // is escaped here, because ParseMenuItem has already escaped the item texts.
    const std::string definition = MenuNameEscaped(shown.c_str()) + ";" + text;
    MenuCreateRecord(id, definition.c_str());
    ShortcutsAfterChange(id);
    MenuBarApplyIfNeeded();
    return 1;
}

Flag16 FrameMenuRecordsReset(const char* barText) {
    // A null text asks for the standard bar. Otherwise numbers are turned into names first, since
    // Create Menu Bar writes ")n" for a menu given by ID whose name the kept menus do not know.
    if (barText)
        MenuRecordsReset(BarItemsNamed(barText).c_str());
    else
        MenuRecordsReset(nullptr);
    MenuBarApplyIfNeeded();
    return 1;
}

int FrameMenuIdByName(const char* name, int create) {
    const int32_t id = MenuIdByName(name, create);
    // MenuIdByName reports an unknown menu as 0, but the parsers test for a negative id as
    // ModelIdByName returns it.
    return id ? id : -1;
}

Flag16 FrameMenuAddItem(int menu, const char* itemText) {
    if (!itemText) return 0;
    // An item the bar already has, or a separator where one would stand
    // doubled, is left out without a word.
    MenuSetItemTextInMenu(menu, menu == 0 ? BarItemsNamed(itemText).c_str() : itemText);
    ShortcutsAfterChange(menu);
    MenuBarApplyIfNeeded();
    return 1;
}

Flag16 FrameMenuRemoveItem(int menu, int key, int byId, const char* text) {
    // The meaning of menu 0 depends on the branch: removal by text then works on the bar, removal
    // by key on every menu. As in ModelRemove, finding nothing still returns 1.
    if (text)
        MenuRemoveItemsByText(menu, text);
    else
        MenuSetItemInMenus(menu, key, byId);
    ShortcutsAfterChange(menu);
    MenuBarApplyIfNeeded();
    return 1;
}

// Alter Menu Item: the kept texts and the program's own menus.
Flag16 AlterMenuItemEverywhere(int key, int byId, int what, const char* text) {
    // Menus kept before the frame's menus took over are changed as well, so MenuModelItemById goes
    // on reporting their current command and disabled state.
    MenuModelAlter(key, byId, what, text);
    if (what == 5 && text && text[0] == ')') {
        // One of the two keys is 0 to say which kind is searched; the text after ")" is the new
        // command or submenu.
        MenuItemTextMatches(byId ? 0 : key, byId ? key : 0, text);
    } else {
        // The statement's check, uncheck, enable, disable, text.
        static const int kOps[] = {0, 3, 4, 1, 2, 5};
        MenuItemRec parsed;
        // MenuParseItem moves this cursor and leaves text alone. If a new text yields no item, the
        // frame's menus stay unchanged and the statement still succeeds.
        const char* p = text;
        // The new text comes escaped as an item definition.
        if (what == 5 && !(p && MenuParseItem(&p, &parsed))) return 1;
        if (what >= 1 && what <= 5)
            MenuAlterItem(byId ? 2 : 1, key, what == 5 ? parsed.text1 : nullptr, kOps[what]);
    }
    MenuBarApplyIfNeeded();
    return 1;
}

// ---- the menus or the kept texts -------------------------------------------------

Flag16 StmtCreateRecord(const char* name, int id, const char* text) {
    // The target is chosen anew at each call from gMenuLayer. Both sides take the same arguments
    // and report an unknown name as a negative id, so the parsers need not know which one answers.
    return gMenuLayer ? FrameMenuCreateRecord(name, id, text) : ModelCreate(name, id, text);
}
int StmtIdByName(const char* name, int create) {
    return gMenuLayer ? FrameMenuIdByName(name, create) : ModelIdByName(name, create);
}
Flag16 StmtAddItem(int menu, const char* text) {
    if (gMenuLayer) return FrameMenuAddItem(menu, text);
    if (menu == 0) {
        // The first item added to an empty bar brings the "BAR" head with it: ")File" gives
        // "BAR;)File", and then ")Edit" gives "BAR;)File;)Edit".
        gKeptBar += gKeptBar.empty() ? std::string("BAR;") + text : std::string(";") + text;
        return 1;
    }
    KeptMenu* m = ModelFind(menu);
    // Unlike ModelCreate, adding does not make the menu; an unknown id makes the statement fail.
    if (!m) return 0;
    m->items.push_back({text});
    return 1;
}
Flag16 StmtRemoveItem(int menu, int key, int byId, const char* text) {
    return gMenuLayer ? FrameMenuRemoveItem(menu, key, byId, text) : ModelRemove(menu, key, byId, text);
}
Flag16 StmtAlterItem(int key, int byId, int what, const char* text) {
    return gMenuLayer ? AlterMenuItemEverywhere(key, byId, what, text) : ModelAlter(key, byId, what, text);
}
Flag16 StmtResetBar(const char* text) {
    if (gMenuLayer) return FrameMenuRecordsReset(text);
    gKeptBar = text ? text : "";
    return 1;
}

// ---- parsing ------------------------------------------------------------------------

Flag16 ParseMenuNumber(int* out) {
    std::int32_t n = 0;
    if (!ParseIntExpr(&n)) return 0;
    *out = n;
    return 1;
}

// Takes "ID n" or a name. Only a name is checked for existence, and nameOut is left untouched for
// the ID form, so callers recognise that form by the empty name.
Flag16 ParseMenuRef(int* id, std::string* nameOut, int create) {
    if (CurrentKeyword() == kKwId) {
        AdvanceToken();
        return ParseMenuNumber(id);
    }
    std::string name;
    if (!ParseStringExprText(&name)) return 0;
    *id = StmtIdByName(name.c_str(), create);
    if (nameOut) *nameOut = name;
    if (*id < 0) {
        ReportError(kSevError, kMsgMenuUnknown, name.c_str());
        return 0;
    }
    return 1;
}

// As menu (at As): the menu's name, which must name a menu, as an item's
// text ends with it.
Flag16 ParseSubmenuTail(std::string* tail) {
    AdvanceToken();
    std::string sub;
    if (!ParseStringExprText(&sub)) return 0;
    // The lookup does not create, so a submenu has to exist before an item can refer to it.
    if (StmtIdByName(sub.c_str(), 0) < 0) {
        ReportError(kSevError, kMsgMenuUnknown, sub.c_str());
        return 0;
    }
    *tail = ")" + sub;
    return 1;
}

// One item: text [ID n] [HelpMsg text] [Calling clause | As menu].
Flag16 ParseMenuItem(std::string* out) {
    std::string text;
    if (!ParseStringExprText(&text)) return 0;
    std::string item = MenuEscape(text.c_str(), 0);
    // The command or submenu is held back and appended last, whatever the order of the clauses.
    // "Open" with Calling 102 and then ID 12 gives "Open~12)102"; of several Calling or As clauses
    // the last one wins.
    std::string tail;
    for (bool more = true; more;) {
        switch (CurrentKeyword()) {
            case kKwId: {
                AdvanceToken();
                int id = 0;
                if (!ParseMenuNumber(&id)) return 0;
                item += "~" + std::to_string(id);
                break;
            }
            case kKwHelpmsg: {
                AdvanceToken();
                std::string help;
                if (!ParseStringExprText(&help)) return 0;
                item += "?" + MenuEscape(help.c_str(), 1);
                break;
            }
            case kKwCalling: {
                AdvanceToken();
                int command = 0, itemId = 0;
                if (!ParseCallingClause(&command, &itemId, 0)) return 0;
                tail = ")" + std::to_string(command);
                break;
            }
            case kKwAs:
                // The token As is still current here, because ParseSubmenuTail steps over it
                // itself.
                if (!ParseSubmenuTail(&tail)) return 0;
                break;
            default:
                more = false;
                break;
        }
    }
    *out = item + tail;
    return 1;
}

// ---- the statements -------------------------------------------------------------------

// Create Menu and Create Menu Bar (entered on "menu").
Flag16 CreateMenuStmt() {
    AdvanceToken();
    if (CurrentKeyword() == kKwBar) {
        AdvanceToken();
        if (!ExpectKeyword(kKwAs)) return 0;
        if (CurrentKeyword() == kKwDefault) {
            AdvanceToken();
            return StmtResetBar(nullptr);
        }
        std::string bar = "BAR";
        for (;;) {
            int id = 0;
            std::string name;
            if (!ParseMenuRef(&id, &name, 0)) return 0;
            // The ID form brings no name, so the kept menus are searched for one. Failing that the
            // number is written, and BarItemsNamed resolves it when the frame's menus are in use.
            if (name.empty()) {
                for (const KeptMenu& m : gKeptMenus)
                    if (m.id == id) name = m.name;
                if (name.empty()) name = std::to_string(id);
            }
            bar += ";)" + name;
            if (CurrentKeyword() != kKwComma) break;
            AdvanceToken();
        }
        return StmtResetBar(bar.c_str());
    }
    std::string name;
    if (!ParseStringExprText(&name)) return 0;
    // -1 means that no usable number was given and the name has to supply the id.
    int id = -1;
    if (CurrentKeyword() == kKwId) {
        AdvanceToken();
        if (!ParseMenuNumber(&id)) return 0;
        if (id < 1 || id > 31) id = -1;  // outside the standard menus: found by name
    }
    if (!ExpectKeyword(kKwAs)) return 0;
    // The id is settled before the items are parsed. With the kept texts, a new name therefore
    // stays registered as an empty menu if the item list then fails.
    if (id < 0) id = StmtIdByName(name.c_str(), 1);
    if (CurrentKeyword() == kKwDefault) {
        AdvanceToken();
        return StmtCreateRecord(name.c_str(), id, nullptr);
    }
    // Holds the items only; FrameMenuCreateRecord puts the name in front, while ModelCreate stores
    // it apart.
    std::string text;
    for (;;) {
        std::string item;
        if (!ParseMenuItem(&item)) return 0;
        if (!text.empty()) text += ";";
        text += item;
        if (CurrentKeyword() != kKwComma) break;
        AdvanceToken();
    }
    return StmtCreateRecord(name.c_str(), id, text.c_str());
}

// Alter Menu, Alter Menu Bar and Alter Menu Item.
Flag16 AlterMenuStmt() {
    // Entered on "menu" (the Alter dispatcher consumed "alter").
    AdvanceToken();
    if (CurrentKeyword() == kKwBar) {
        AdvanceToken();
        KeywordId how = CurrentKeyword();
        if (how != kKwAdd && how != kKwRemove) {
            return ReportSyntaxHere();
        }
        AdvanceToken();
        // Each menu is added or removed as soon as it is parsed, so an error further along the
        // list leaves the earlier changes in place.
        for (;;) {
            int id = 0;
            std::string name;
            if (!ParseMenuRef(&id, &name, 0)) return 0;
            if (how == kKwAdd) {
                if (!StmtAddItem(0, (")" + (name.empty() ? std::to_string(id) : name)).c_str())) return 0;
            } else if (!StmtRemoveItem(0, id, 0, nullptr)) {
                return 0;
            }
            if (CurrentKeyword() != kKwComma) return 1;
            AdvanceToken();
        }
    }
    if (CurrentKeyword() == kKwItem) {
        AdvanceToken();
        int command = 0, itemId = 0;
        if (!ParseCallingClause(&command, &itemId, 1)) return 0;
        // An item ID takes precedence over a command, and 0 means that none was given. The pair
        // key and byId then serves all changes in the statement.
        int key = itemId ? itemId : command;
        int byId = itemId ? 1 : 0;
        // Changes are applied one by one in the order written. The first token that starts no
        // change ends the loop, which is an error only if no change came before it.
        for (bool any = false;; any = true) {
            KeywordId kw = CurrentKeyword();
            if (kw == kKwCheck || kw == kKwUncheck || kw == kKwEnable || kw == kKwDisable) {
                AdvanceToken();
                int what = kw == kKwCheck ? 1 : kw == kKwUncheck ? 2 : kw == kKwEnable ? 3 : 4;
                if (!StmtAlterItem(key, byId, what, nullptr)) return 0;
            } else if (kw == kKwText) {
                AdvanceToken();
                std::string text;
                if (!ParseStringExprText(&text)) return 0;
                // Cut before MenuEscape runs, so the cut cannot separate a backslash from the
                // character it protects.
                if (text.size() > 81) text.resize(81);
                if (!StmtAlterItem(key, byId, 5, MenuEscape(text.c_str(), 0).c_str())) return 0;
            } else if (kw == kKwCalling) {
                AdvanceToken();
                int c = 0;
                if (!ParseCallingClause(&c, nullptr, 0)) return 0;
                // Uses the text code 5 with a leading ")", which the receiving functions read as a
                // new command: Calling 102 sends ")102".
                if (!StmtAlterItem(key, byId, 5, (")" + std::to_string(c)).c_str())) return 0;
            } else if (kw == kKwAs) {
                std::string tail;
                if (!ParseSubmenuTail(&tail) || !StmtAlterItem(key, byId, 5, tail.c_str())) return 0;
            } else {
                if (!any) {
                    return ReportSyntaxHere();
                }
                return 1;
            }
        }
    }
    int menu = 0;
    if (!ParseMenuRef(&menu, nullptr, 0)) return 0;
    KeywordId how = CurrentKeyword();
    if (how != kKwAdd && how != kKwRemove) {
        return ReportSyntaxHere();
    }
    AdvanceToken();
    for (;;) {
        if (how == kKwAdd) {
            std::string item;
            if (!ParseMenuItem(&item)) return 0;
            if (item.size() > 1024) item.resize(1024);
            if (!StmtAddItem(menu, item.c_str())) return 0;
        } else if (CurrentKeyword() == kKwId) {
            AdvanceToken();
            int id = 0;
            if (!ParseMenuNumber(&id) || !StmtRemoveItem(menu, id, 1, nullptr)) return 0;
        } else if (CurrentKeyword() == kKwDde || CurrentKeyword() == kKwOle || CallingClauseAtNumber() ||
                   (CurrentToken() && CurrentToken()->type == kValNameLit)) {
            // A token of type kValNameLit also leads here, so the text form below is reached only
            // by expressions that begin differently.
            int command = 0;
            if (!ParseCallingClause(&command, nullptr, 0) || !StmtRemoveItem(menu, command, 0, nullptr))
                return 0;
        } else {
            // The key of 0 plays no part: c_str() is not null even for an empty string, so the
            // match goes by text.
            std::string text;
            if (!ParseStringExprText(&text) || !StmtRemoveItem(menu, 0, 0, text.c_str())) return 0;
        }
        if (CurrentKeyword() != kKwComma) return 1;
        AdvanceToken();
    }
}

// Menu Bar Show and Hide (entered on "menu").
Flag16 MenuBarStatement() {
    AdvanceToken();
    if (!ExpectKeyword(kKwBar)) return 0;
    KeywordId kw = CurrentKeyword();
    if (kw != kKwShow && kw != kKwHide) {
        return ReportSyntaxHere();
    }
    AdvanceToken();
    // Without the frame's menus the statement is still parsed and succeeds, but changes nothing.
    if (gMenuLayer) MenuBarApply(kw == kKwShow ? 1 : 0);
    return 1;
}

// A program ends: the items that call its commands leave the menus, and its
// buttons the pads (while they are shown).
void AppCommandsRemove(AppRec* app) {
    // The program's commands are found through the command table, so its entries must still be
    // there when this hook runs. Menu 0 with a plain command then clears it from every menu.
    for (int i = 0; i < AppCommandTableSize(); ++i) {
        AppRec* owner = nullptr;
        std::intptr_t target = 0;
        const int command = kAppCommandBase + i;
        if (AppCommandLookup(command, &owner, &target) && owner == app)
            StmtRemoveItem(0, command, 0, nullptr);
    }
    if (gMenuLayer) ButtonPadsRemoveApp(app);
}

}  // namespace

void MenuStatementsInstall(int on) {
    StatementInstall(kKwCreate, kKwMenu, on ? &CreateMenuStmt : nullptr);
    StatementInstall(kKwAlter, kKwMenu, on ? &AlterMenuStmt : nullptr);
    StatementInstall(kKwMenu, 0, on ? &MenuBarStatement : nullptr);
    // The current hooks are copied and one entry is changed, so that the hooks installed by others
    // survive.
    KestrelHooks up = *KestrelGetHooks();
    up.appCommandsRemove = on ? &AppCommandsRemove : nullptr;
    KestrelSetHooks(&up);
}

void MenuStatementsUseMenus(int on) {
    // Only the switch changes; menus already created stay where they were stored and are not
    // carried over.
    gMenuLayer = on != 0;
}

// A menu that exists but has no items gives "" just like an unknown one.
std::string MenuModelText(const char* name) {
    for (const KeptMenu& m : gKeptMenus)
        if (StrEqualNoCase(m.name.c_str(), name)) {
            std::string out;
            for (const KeptItem& item : m.items) {
                if (!out.empty()) out += ";";
                out += item.text;
            }
            return out;
        }
    return "";
}

std::string MenuModelBar() {
    return gKeptBar;
}

void MenuModelReset() {
    gKeptMenus.clear();
    gKeptBar.clear();
    // Numbering starts over together with the emptied list, so no remaining menu can hold an id
    // that is handed out again.
    gKeptNextMenuId = 100;
}

Flag16 MenuModelAlter(int key, int byId, int what, const char* text) {
    // Works on the kept texts whatever gMenuLayer says; AlterMenuItemEverywhere relies on that.
    return ModelAlter(key, byId, what, text);
}

Flag16 MenuModelItemById(int id, int* command, int* disabled) {
    for (const KeptMenu& m : gKeptMenus)
        for (const KeptItem& item : m.items) {
            // A submenu item names its menu after ")": it runs nothing.
            const int c = KeptItemNumber(item.text, ')');
            // An item without a numeric command gives -1 and is passed over, and the search goes
            // on to a later item with the same ID.
            if (KeptItemNumber(item.text, '~') != id || c <= 0) continue;
            // Either output may be null when the caller does not need it, and both stay untouched
            // when 0 is returned.
            if (command) *command = c;
            if (disabled) *disabled = item.disabled;
            return 1;
        }
    return 0;
}
