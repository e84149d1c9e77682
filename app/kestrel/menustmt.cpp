// Create Menu, Create Menu Bar, Alter Menu, Alter Menu Bar, Alter Menu Item,
// Menu Bar Show and Hide, and the application command table behind the
// items that call procedures.
#include "kestrel/menustmt.h"

#include <cstring>
#include <vector>

#include "core/alerts.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "kestrel/clauses.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/dde.h"
#include "kestrel/hooks.h"
#include "kestrel/lexer.h"
#include "kestrel/program.h"
#include "res/msgids.h"

namespace {

struct MenuAction {
    int kind;  // 1 DDE, 2 automation
    int command;
    std::string service;
    std::string topic;
};

struct CommandEntry {
    AppRec* owner = nullptr;
    std::intptr_t target = 0;
    MenuAction* action = nullptr;
};

std::vector<CommandEntry> gCommands;
int gCallbacks = 0;

// ---- the texts kept without a menu layer -----------------------------------

struct ModelItem {
    std::string text;
    int checked = 0;
    int disabled = 0;
};
struct ModelMenu {
    std::string name;
    int id;
    std::vector<ModelItem> items;
};
std::vector<ModelMenu> gMenus;
std::string gBar;
int gNextMenuId = 100;

ModelMenu* ModelFind(int id) {
    for (ModelMenu& m : gMenus)
        if (m.id == id) return &m;
    return nullptr;
}

std::vector<std::string> SplitItems(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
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
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// The number after an unescaped marker ('~' id, ')' command), or -1.
int ItemNumber(const std::string& item, char marker) {
    for (std::size_t i = 0; i < item.size(); ++i) {
        if (item[i] == '\\') {
            ++i;
            continue;
        }
        if (item[i] == marker) {
            const char* p = item.c_str() + i + 1;
            if (*p < '0' || *p > '9') return -1;
            return std::atoi(p);
        }
    }
    return -1;
}

std::string ItemLabel(const std::string& item) {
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

bool ItemMatches(const std::string& item, int key, int byId, const char* text) {
    if (text) return StrEqualNoCase(ItemLabel(item).c_str(), text);
    return ItemNumber(item, byId ? '~' : ')') == key;
}

Flag16 ModelCreate(const char* name, int id, const char* text) {
    ModelMenu* m = ModelFind(id);
    if (!m) {
        gMenus.push_back({name ? name : "", id, {}});
        m = &gMenus.back();
    }
    m->items.clear();
    if (text)
        for (const std::string& t : SplitItems(text)) m->items.push_back({t});
    return 1;
}

int ModelIdByName(const char* name, int create) {
    for (const ModelMenu& m : gMenus)
        if (StrEqualNoCase(m.name.c_str(), name)) return m.id;
    if (!create) return -1;
    gMenus.push_back({name, gNextMenuId, {}});
    return gNextMenuId++;
}

Flag16 ModelRemove(int menu, int key, int byId, const char* text) {
    if (menu == 0 && text == nullptr && !byId) {
        // Off the bar or out of every menu.
        std::string bar;
        for (const std::string& item : SplitItems(gBar)) {
            const std::string sub = item.size() > 1 && item[0] == ')' ? item.substr(1) : std::string();
            const bool named =
                !sub.empty() && (ModelIdByName(sub.c_str(), 0) == key || sub == std::to_string(key));
            if (!named) bar += (bar.empty() ? "" : ";") + item;
        }
        gBar = bar;
        for (ModelMenu& m : gMenus) {
            auto& v = m.items;
            for (std::size_t i = v.size(); i-- > 0;)
                if (ItemMatches(v[i].text, key, 0, nullptr))
                    v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return 1;
    }
    for (ModelMenu& m : gMenus) {
        if (menu && m.id != menu) continue;
        auto& v = m.items;
        for (std::size_t i = v.size(); i-- > 0;)
            if (ItemMatches(v[i].text, key, byId, text)) v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return 1;
}

Flag16 ModelAlter(int key, int byId, int what, const char* text) {
    for (ModelMenu& m : gMenus)
        for (ModelItem& item : m.items) {
            if (!ItemMatches(item.text, key, byId, nullptr)) continue;
            if (what == 1 || what == 2) item.checked = what == 1;
            if (what == 3 || what == 4) item.disabled = what == 4;
            if (what == 5 && text) {
                // The text part before the markers is replaced.
                std::string label = text;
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
                if (text[0] == ')')
                    item.text = ItemLabel(item.text) + text;
                else
                    item.text = label + item.text.substr(keep);
            }
        }
    return 1;
}

// ---- the menu layer or the model ------------------------------------------------

Flag16 CreateRecord(const char* name, int id, const char* text) {
    const KestrelHooks* h = KestrelGetHooks();
    return h->menuCreateRecord ? h->menuCreateRecord(name, id, text) : ModelCreate(name, id, text);
}
int IdByName(const char* name, int create) {
    const KestrelHooks* h = KestrelGetHooks();
    return h->menuIdByName ? h->menuIdByName(name, create) : ModelIdByName(name, create);
}
Flag16 AddItem(int menu, const char* text) {
    const KestrelHooks* h = KestrelGetHooks();
    if (h->menuAddItem) return h->menuAddItem(menu, text);
    if (menu == 0) {
        gBar += gBar.empty() ? std::string("BAR;") + text : std::string(";") + text;
        return 1;
    }
    ModelMenu* m = ModelFind(menu);
    if (!m) return 0;
    m->items.push_back({text});
    return 1;
}
Flag16 RemoveItem(int menu, int key, int byId, const char* text) {
    const KestrelHooks* h = KestrelGetHooks();
    return h->menuRemoveItem ? h->menuRemoveItem(menu, key, byId, text) : ModelRemove(menu, key, byId, text);
}
Flag16 AlterItem(int key, int byId, int what, const char* text) {
    const KestrelHooks* h = KestrelGetHooks();
    return h->menuAlterItem ? h->menuAlterItem(key, byId, what, text) : ModelAlter(key, byId, what, text);
}
Flag16 ResetBar(const char* text) {
    const KestrelHooks* h = KestrelGetHooks();
    if (h->menuRecordsReset) return h->menuRecordsReset(text);
    gBar = text ? text : "";
    return 1;
}

// ---- parsing ------------------------------------------------------------------------

Flag16 ParseShortInt(int* out) {
    std::int32_t n = 0;
    if (!ParseIntExpr(&n)) return 0;
    *out = n;
    return 1;
}

bool AtNumber() {
    ValueCell* t = CurrentToken();
    if (!t) return false;
    return t->type == kValDecimal || t->type == kValInteger || t->type == kValSmallInt ||
           (t->type == kValKeyword && t->keyword == 253);
}

// A menu by "ID n" or by name; message 922 for an unknown name.
Flag16 ParseMenuRef(int* id, std::string* nameOut, int create) {
    if (CurrentKeyword() == kKwId) {
        AdvanceToken();
        return ParseShortInt(id);
    }
    std::string name;
    if (!ParseStringExprText(&name)) return 0;
    *id = IdByName(name.c_str(), create);
    if (nameOut) *nameOut = name;
    if (*id < 0) {
        ReportError(kSevError, kMsgMenuUnknown, name.c_str());
        return 0;
    }
    return 1;
}

// One item: text [ID n] [HelpMsg text] [Calling clause | As menu].
Flag16 ParseItem(std::string* out) {
    std::string text;
    if (!ParseStringExprText(&text)) return 0;
    std::string item = MenuEscape(text.c_str(), 0);
    std::string tail;
    for (bool more = true; more;) {
        switch (CurrentKeyword()) {
            case kKwId: {
                AdvanceToken();
                int id = 0;
                if (!ParseShortInt(&id)) return 0;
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
            case kKwAs: {
                AdvanceToken();
                std::string sub;
                if (!ParseStringExprText(&sub)) return 0;
                if (IdByName(sub.c_str(), 0) < 0) {
                    ReportError(kSevError, kMsgMenuUnknown, sub.c_str());
                    return 0;
                }
                tail = ")" + sub;
                break;
            }
            default:
                more = false;
                break;
        }
    }
    *out = item + tail;
    return 1;
}

}  // namespace

// ---- the command table ----------------------------------------------------------------

Flag16 RegisterAppCommandId(AppRec* owner, std::intptr_t target, int* id) {
    std::size_t i = 0;
    while (i < gCommands.size() && gCommands[i].owner) ++i;
    if (i == gCommands.size()) gCommands.resize(gCommands.size() + 10);
    if (kAppCommandBase + static_cast<int>(i) > 32767) {
        ReportError(kSevError, kMsgTooComplex);
        return 0;
    }
    gCommands[i].owner = owner;
    gCommands[i].target = target;
    if (owner == kCallbackOwner) ++gCallbacks;
    *id = kAppCommandBase + static_cast<int>(i);
    return 1;
}

Flag16 AppCommandLookup(int id, AppRec** owner, std::intptr_t* target) {
    int i = id - kAppCommandBase;
    if (i < 0 || i >= static_cast<int>(gCommands.size()) || !gCommands[i].owner) return 0;
    *owner = gCommands[i].owner;
    *target = gCommands[i].target;
    return 1;
}

Flag16 AppCommandFind(AppRec* owner, std::intptr_t target, int* id) {
    for (std::size_t i = 0; i < gCommands.size(); ++i)
        if (gCommands[i].owner == owner && gCommands[i].target == target) {
            *id = kAppCommandBase + static_cast<int>(i);
            return 1;
        }
    return 0;
}

Flag16 AppHasCommands(const AppRec* owner) {
    for (const CommandEntry& e : gCommands)
        if (e.owner && e.owner == owner) return 1;
    return 0;
}

int AppCommandTableSize() {
    return static_cast<int>(gCommands.size());
}

void AppCommandsFree(AppRec* owner, std::intptr_t target) {
    for (std::size_t i = 0; i < gCommands.size(); ++i) {
        CommandEntry& e = gCommands[i];
        if (!e.owner || e.owner != owner || (target != -1 && e.target != target)) continue;
        if (e.owner == kCallbackOwner) {
            delete e.action;
            --gCallbacks;
        }
        e = CommandEntry{};
        // The menu layer shows the change itself.
        RemoveItem(0, kAppCommandBase + static_cast<int>(i), 0, nullptr);
    }
}

Flag16 RunAppCommand(int id) {
    AppRec* owner = nullptr;
    std::intptr_t target = 0;
    if (!AppCommandLookup(id, &owner, &target)) return 0;
    if (owner == kCallbackOwner) {
        const MenuAction* action = gCommands[id - kAppCommandBase].action;
        if (!action) return 0;
        // The client is handed "OV:" and the CommandInfo text.
        char text[512] = "OV:";
        CommandInfoToText(text + 3, sizeof text - 3);
        const KestrelHooks* h = KestrelGetHooks();
        if (action->kind == 1) return DdeMenuCallback(action->service.c_str(), action->topic.c_str(), text);
        if (action->kind == 2 && h->automationCallText)
            return h->automationCallText(action->topic.c_str(), text);
        // An automation callback needs its client.
        ReportError(kSevError, kMsgNotAvailable, "OLE menu callback");
        return 0;
    }
    if (!AppIsLoaded(owner)) return 0;
    CallProcedure(static_cast<KsxApp*>(owner), static_cast<std::uint32_t>(target));
    return 1;
}

std::string MenuEscape(const char* text, int help) {
    std::string out;
    for (const char* p = text; p && *p; ++p) {
        if (*p == '\\' && p[1]) {
            out += *p++;
            out += *p;
            continue;
        }
        if (StrIsLeadByte(p) && p[1]) {
            out += *p++;
            out += *p;
            continue;
        }
        if (*p == ')' || *p == ';' || *p == '?' || *p == '~' || (help && (*p == '/' || *p == '<')))
            out += '\\';
        out += *p;
    }
    return out;
}

Flag16 ParseCallingClause(int* command, int* itemId, int allowId) {
    *command = 0;
    if (itemId) *itemId = 0;
    if (!HaveToken() || CurrentKeyword() == kKwEndOfStatement) {
        ReportError(kSevError, kMsgCallingMissing);
        return 0;
    }
    KeywordId kw = CurrentKeyword();
    if (kw == kKwId && allowId) {
        AdvanceToken();
        int id = 0;
        if (!ParseShortInt(&id)) return 0;
        if (itemId) *itemId = id;
        return 1;
    }
    if (kw == kKwDde || kw == kKwOle) {
        AdvanceToken();
        auto* action = new MenuAction{kw == kKwDde ? 1 : 2, 0, {}, {}};
        bool ok = ParseStringExprText(&action->service);
        if (ok && kw == kKwDde) {
            ok = ExpectKeyword(kKwComma) && ParseStringExprText(&action->topic);
        } else if (ok) {
            action->topic = action->service;
            action->service.clear();
        }
        int id = 0;
        if (!ok || !RegisterAppCommandId(kCallbackOwner, reinterpret_cast<std::intptr_t>(action), &id)) {
            delete action;
            return 0;
        }
        gCommands[id - kAppCommandBase].action = action;
        action->command = id;
        *command = id;
        return 1;
    }
    if (AtNumber()) return ParseShortInt(command);
    std::int32_t offset = 0;
    if (!ParseProcedureRef(&offset)) return 0;
    AppRec* app = RunningApp();
    int id = 0;
    if (!AppCommandFind(app, offset, &id) && !RegisterAppCommandId(app, offset, &id)) return 0;
    *command = id;
    return 1;
}

Flag16 PostMenuCommand(int command) {
    // Commands that open their own file or table dialogs are not posted.
    static const int kNotPosted[] = {102, 105, 106, 108, 109, 110, 116, 117, 301, 302,
                                     305, 307, 308, 401, 402, 407, 608, 609, 801};
    for (int c : kNotPosted)
        if (c == command) return 0;
    const KestrelHooks* h = KestrelGetHooks();
    return h->postMenuCommand ? h->postMenuCommand(command) : 0;
}

Flag16 RunMenuItemById(int id) {
    const KestrelHooks* h = KestrelGetHooks();
    return h->runMenuItemById ? h->runMenuItemById(id) : 0;
}

Flag16 RunMenuCommandStmt() {
    AdvanceToken();  // "menu"
    if (!ExpectKeyword(kKwCommand)) return 0;
    if (GetSuppressAlerts()) {
        ReportError(kSevError, kMsgRunMenuSuppressed);
        return 0;
    }
    int command = 0, itemId = 0;
    if (!ParseCallingClause(&command, &itemId, 1)) return 0;
    // What the command does is its own business; posting it is the statement's.
    if (itemId)
        RunMenuItemById(itemId);
    else
        PostMenuCommand(command);
    return 1;
}

Flag16 CreateMenuStmt(KeywordId) {
    AdvanceToken();
    if (CurrentKeyword() == kKwBar) {
        AdvanceToken();
        if (!ExpectKeyword(kKwAs)) return 0;
        if (CurrentKeyword() == kKwDefault) {
            AdvanceToken();
            return ResetBar(nullptr);
        }
        std::string bar = "BAR";
        for (;;) {
            int id = 0;
            std::string name;
            if (!ParseMenuRef(&id, &name, 0)) return 0;
            if (name.empty()) {
                for (const ModelMenu& m : gMenus)
                    if (m.id == id) name = m.name;
                if (name.empty()) name = std::to_string(id);
            }
            bar += ";)" + name;
            if (CurrentKeyword() != kKwComma) break;
            AdvanceToken();
        }
        return ResetBar(bar.c_str());
    }
    std::string name;
    if (!ParseStringExprText(&name)) return 0;
    int id = -1;
    if (CurrentKeyword() == kKwId) {
        AdvanceToken();
        if (!ParseShortInt(&id)) return 0;
        if (id < 1 || id > 31) id = -1;  // outside the standard menus: found by name
    }
    if (!ExpectKeyword(kKwAs)) return 0;
    if (id < 0) id = IdByName(name.c_str(), 1);
    if (CurrentKeyword() == kKwDefault) {
        AdvanceToken();
        return CreateRecord(name.c_str(), id, nullptr);
    }
    std::string text;
    for (;;) {
        std::string item;
        if (!ParseItem(&item)) return 0;
        if (!text.empty()) text += ";";
        text += item;
        if (CurrentKeyword() != kKwComma) break;
        AdvanceToken();
    }
    return CreateRecord(name.c_str(), id, text.c_str());
}

Flag16 AlterMenuStmt() {
    // Entered on "menu" (the Alter dispatcher consumed "alter").
    AdvanceToken();
    if (CurrentKeyword() == kKwBar) {
        AdvanceToken();
        KeywordId how = CurrentKeyword();
        if (how != kKwAdd && how != kKwRemove) {
            char word[64] = "";
            if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
            ReportError(kSevError, kMsgSyntax, word);
            return 0;
        }
        AdvanceToken();
        for (;;) {
            int id = 0;
            std::string name;
            if (!ParseMenuRef(&id, &name, 0)) return 0;
            if (how == kKwAdd) {
                if (!AddItem(0, (")" + (name.empty() ? std::to_string(id) : name)).c_str())) return 0;
            } else if (!RemoveItem(0, id, 0, nullptr)) {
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
        int key = itemId ? itemId : command;
        int byId = itemId ? 1 : 0;
        for (bool any = false;; any = true) {
            KeywordId kw = CurrentKeyword();
            if (kw == kKwCheck || kw == kKwUncheck || kw == kKwEnable || kw == kKwDisable) {
                AdvanceToken();
                int what = kw == kKwCheck ? 1 : kw == kKwUncheck ? 2 : kw == kKwEnable ? 3 : 4;
                if (!AlterItem(key, byId, what, nullptr)) return 0;
            } else if (kw == kKwText) {
                AdvanceToken();
                std::string text;
                if (!ParseStringExprText(&text)) return 0;
                if (text.size() > 81) text.resize(81);
                if (!AlterItem(key, byId, 5, MenuEscape(text.c_str(), 0).c_str())) return 0;
            } else if (kw == kKwCalling) {
                AdvanceToken();
                int c = 0;
                if (!ParseCallingClause(&c, nullptr, 0)) return 0;
                if (!AlterItem(key, byId, 5, (")" + std::to_string(c)).c_str())) return 0;
            } else if (kw == kKwAs) {
                AdvanceToken();
                std::string sub;
                if (!ParseStringExprText(&sub)) return 0;
                if (IdByName(sub.c_str(), 0) < 0) {
                    ReportError(kSevError, kMsgMenuUnknown, sub.c_str());
                    return 0;
                }
                if (!AlterItem(key, byId, 5, (")" + sub).c_str())) return 0;
            } else {
                if (!any) {
                    char word[64] = "";
                    if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
                    ReportError(kSevError, kMsgSyntax, word);
                    return 0;
                }
                return 1;
            }
        }
    }
    int menu = 0;
    if (!ParseMenuRef(&menu, nullptr, 0)) return 0;
    KeywordId how = CurrentKeyword();
    if (how != kKwAdd && how != kKwRemove) {
        char word[64] = "";
        if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
        ReportError(kSevError, kMsgSyntax, word);
        return 0;
    }
    AdvanceToken();
    for (;;) {
        if (how == kKwAdd) {
            std::string item;
            if (!ParseItem(&item)) return 0;
            if (item.size() > 1024) item.resize(1024);
            if (!AddItem(menu, item.c_str())) return 0;
        } else if (CurrentKeyword() == kKwId) {
            AdvanceToken();
            int id = 0;
            if (!ParseShortInt(&id) || !RemoveItem(menu, id, 1, nullptr)) return 0;
        } else if (CurrentKeyword() == kKwDde || CurrentKeyword() == kKwOle || AtNumber() ||
                   (CurrentToken() && CurrentToken()->type == kValNameLit)) {
            int command = 0;
            if (!ParseCallingClause(&command, nullptr, 0) || !RemoveItem(menu, command, 0, nullptr)) return 0;
        } else {
            std::string text;
            if (!ParseStringExprText(&text) || !RemoveItem(menu, 0, 0, text.c_str())) return 0;
        }
        if (CurrentKeyword() != kKwComma) return 1;
        AdvanceToken();
    }
}

Flag16 MenuStatement() {
    AdvanceToken();
    if (!ExpectKeyword(kKwBar)) return 0;
    KeywordId kw = CurrentKeyword();
    if (kw != kKwShow && kw != kKwHide) {
        char word[64] = "";
        if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
        ReportError(kSevError, kMsgSyntax, word);
        return 0;
    }
    AdvanceToken();
    const KestrelHooks* h = KestrelGetHooks();
    if (h->menuBarApply) h->menuBarApply(kw == kKwShow ? 1 : 0);
    return 1;
}

std::string MenuModelText(const char* name) {
    for (const ModelMenu& m : gMenus)
        if (StrEqualNoCase(m.name.c_str(), name)) {
            std::string out;
            for (const ModelItem& item : m.items) {
                if (!out.empty()) out += ";";
                out += item.text;
            }
            return out;
        }
    return "";
}

std::string MenuModelBar() {
    return gBar;
}

void MenuModelReset() {
    gMenus.clear();
    gBar.clear();
    gNextMenuId = 100;
}

Flag16 MenuModelAlter(int key, int byId, int what, const char* text) {
    return ModelAlter(key, byId, what, text);
}

Flag16 MenuModelItemById(int id, int* command, int* disabled) {
    for (const ModelMenu& m : gMenus)
        for (const ModelItem& item : m.items) {
            // A submenu item names its menu after ")": it runs nothing.
            const int c = ItemNumber(item.text, ')');
            if (ItemNumber(item.text, '~') != id || c <= 0) continue;
            if (command) *command = c;
            if (disabled) *disabled = item.disabled;
            return 1;
        }
    return 0;
}
