// The application command table behind the menu items and buttons that call
// procedures, the Calling clause that fills it, and Run Menu Command. The
// menu statements themselves are the frame's (frame/menustmts.h).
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

// What a callback entry runs. With kind 1, service and topic are the two strings of the clause;
// with kind 2, the single string is kept in topic and service stays empty.
struct MenuAction {
    int kind;  // 1 DDE, 2 automation
    int command;
    std::string service;
    std::string topic;
};

// One slot of the table. A null owner marks it free, and its index plus kAppCommandBase is its
// command number, so a used slot must never move: index 3 is command 32003 for as long as it is
// taken.
struct CommandEntry {
    AppRec* owner = nullptr;
    // A procedure's offset in its program or, under kCallbackOwner, the address of the MenuAction,
    // which makes each callback's target unique.
    std::intptr_t target = 0;
    // Set for callbacks alone and owned by the slot; AppCommandsFree deletes it.
    MenuAction* action = nullptr;
};

std::vector<CommandEntry> gCommands;
int gCallbacks = 0;

Flag16 ParseShortInt(int* out) {
    std::int32_t n = 0;
    if (!ParseIntExpr(&n)) return 0;
    *out = n;
    return 1;
}

}  // namespace

// ---- the command table ----------------------------------------------------------------

Flag16 RegisterAppCommandId(AppRec* owner, std::intptr_t target, int* id) {
    // The first free slot wins, so numbers given back by AppCommandsFree are handed out again. A
    // full table grows by ten: with 10 slots taken, i is 10, the size becomes 20 and the number is
    // 32010.
    std::size_t i = 0;
    while (i < gCommands.size() && gCommands[i].owner) ++i;
    if (i == gCommands.size()) gCommands.resize(gCommands.size() + 10);
    // Numbers must fit a signed 16-bit integer, so index 767 (command 32767) is the last that can
    // be given. The slot is still unowned here, so a refusal leaves nothing to undo.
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
    // Fails for numbers outside the table and for free slots alike, leaving both outputs
    // untouched. Callers may index gCommands with the number after a success.
    if (i < 0 || i >= static_cast<int>(gCommands.size()) || !gCommands[i].owner) return 0;
    *owner = gCommands[i].owner;
    *target = gCommands[i].target;
    return 1;
}

// Lets ParseCallingClause reuse the number of a procedure that is already registered, so many
// items calling one procedure take a single slot.
Flag16 AppCommandFind(AppRec* owner, std::intptr_t target, int* id) {
    for (std::size_t i = 0; i < gCommands.size(); ++i)
        if (gCommands[i].owner == owner && gCommands[i].target == target) {
            *id = kAppCommandBase + static_cast<int>(i);
            return 1;
        }
    return 0;
}

Flag16 AppHasCommands(const AppRec* owner) {
    // Free slots have a null owner, so the first test keeps a null argument from matching them.
    for (const CommandEntry& e : gCommands)
        if (e.owner && e.owner == owner) return 1;
    return 0;
}

// Counts slots, free ones included, so it bounds the numbers to scan and does not tell how many
// are in use.
int AppCommandTableSize() {
    return static_cast<int>(gCommands.size());
}

void AppCommandsFree(AppRec* owner, std::intptr_t target) {
    for (std::size_t i = 0; i < gCommands.size(); ++i) {
        CommandEntry& e = gCommands[i];
        // A target of -1 is the wildcard here, so no entry can be freed singly under that value.
        if (!e.owner || e.owner != owner || (target != -1 && e.target != target)) continue;
        if (e.owner == kCallbackOwner) {
            delete e.action;
            --gCallbacks;
        }
        // The slot is cleared in place rather than erased; erasing would shift the later entries
        // and change the numbers that menu items already hold.
        e = CommandEntry{};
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
        // Writes from the fourth byte, over the terminator of "OV:", with the room reduced by the
        // same three bytes.
        CommandInfoToText(text + 3, sizeof text - 3);
        const KestrelHooks* h = KestrelGetHooks();
        if (action->kind == 1) return DdeMenuCallback(action->service.c_str(), action->topic.c_str(), text);
        if (action->kind == 2 && h->automationCallText)
            return h->automationCallText(action->topic.c_str(), text);
        // An automation callback needs its client.
        ReportError(kSevError, kMsgNotAvailable, "OLE menu callback");
        return 0;
    }
    // A menu item can outlast the program it calls, so the owner is checked before the cast and
    // the call.
    if (!AppIsLoaded(owner)) return 0;
    CallProcedure(static_cast<KsxApp*>(owner), static_cast<std::uint32_t>(target));
    return 1;
}

std::string MenuEscape(const char* text, int help) {
    std::string out;
    for (const char* p = text; p && *p; ++p) {
        // A backslash and the character after it are copied as a pair, so text that is already
        // escaped is not escaped twice: "a\?" stays as it is. A lone backslash at the end falls
        // through and is copied plainly.
        if (*p == '\\' && p[1]) {
            out += *p++;
            out += *p;
            continue;
        }
        // The second byte of a double-byte character can have the value of a backslash or another
        // special character, so both bytes are copied untested.
        if (StrIsLeadByte(p) && p[1]) {
            out += *p++;
            out += *p;
            continue;
        }
        // "Save?" becomes "Save\?"; "A/B" changes to "A\/B" only when help is set.
        if (*p == ')' || *p == ';' || *p == '?' || *p == '~' || (help && (*p == '/' || *p == '<')))
            out += '\\';
        out += *p;
    }
    return out;
}

// On success one of the two outputs is filled: the item ID for "ID n", otherwise the command
// number. Both are zeroed first, so a caller can tell the forms apart by a nonzero item ID.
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
            // An automation callback has one string, which RunAppCommand reads from topic, so it
            // is moved there.
            action->topic = action->service;
            action->service.clear();
        }
        int id = 0;
        // The action belongs to this function until registration succeeds; a failed parse or a
        // full table deletes it here. Afterwards the slot owns it.
        if (!ok || !RegisterAppCommandId(kCallbackOwner, reinterpret_cast<std::intptr_t>(action), &id)) {
            delete action;
            return 0;
        }
        gCommands[id - kAppCommandBase].action = action;
        action->command = id;
        *command = id;
        return 1;
    }
    if (CallingClauseAtNumber()) return ParseShortInt(command);
    std::int32_t offset = 0;
    if (!ParseProcedureRef(&offset)) return 0;
    AppRec* app = RunningApp();
    int id = 0;
    // Registers only when the running program has no entry for this offset, unlike the callbacks
    // above, which take a new slot each time.
    if (!AppCommandFind(app, offset, &id) && !RegisterAppCommandId(app, offset, &id)) return 0;
    *command = id;
    return 1;
}

Flag16 PostMenuCommand(int command) {
    // Commands that open their own file or table dialogs are not posted.
    static const int kNotPosted[] = {102, 105, 106, 108, 109, 110, 116, 117, 301, 302,
                                     305, 307, 308, 401, 402, 407, 608, 609, 801};
    // A listed command is turned down before the hook is asked, with no message.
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
    // Tested before the clause is parsed, so a refused statement registers no procedure or
    // callback.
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

Flag16 CallingClauseAtNumber() {
    ValueCell* t = CurrentToken();
    if (!t) return 0;
    return t->type == kValDecimal || t->type == kValInteger || t->type == kValSmallInt ||
                   (t->type == kValKeyword && t->keyword == 253)
               ? 1
               : 0;
}
