// Compiled programs as the frame sees them.
#include "frame/appruntime.h"

#include <cstdlib>
#include <string>

#include "draw/drawbusy.h"
#include "frame/dispatch.h"
#include "frame/hooks.h"
#include "frame/menus.h"
#include "frame/pads.h"
#include "frame/shortcut.h"
#include "frame/winreg.h"
#include "kestrel/apphandlers.h"
#include "kestrel/hooks.h"
#include "kestrel/menustmt.h"
#include "kestrel/program.h"
#include "pwlwin/src/pwl_window.h"

namespace {

void IdleEvents() {
    // A busy section lets events through on its own terms.
    if (FrameDisabledByBusy())
        BusyIdleCheck();
    else
        pwl_app_process_pending();
}

void DispatchCommand(int32_t* command) {
    PwlEvent e{};
    EventMakeCommand(&e, command);
    PwlWindow* front = GetFrontWindow();
    DispatchWindowEvent(front ? front : FrameWindow(), &e);
}

}  // namespace

Flag16 FrameAppsAnyLoaded() {
    return FirstLoadedApp() ? 1 : 0;
}

Flag16 FrameAppsCommandsRegistered() {
    return AppCommandTableSize() > 0 ? 1 : 0;
}

void FrameAppsFrontWindow(PwlWindow* window) {
    NotifyAppsFrontWindow(pwl_win_is_valid(window) ? window->serial : 0);
}

Flag16 FramePostMenuCommand(int command) {
    int32_t number = command;
    PwlEvent e{};
    EventMakeInternal(&e, kEvCommand, &number);
    DispatchWindowEvent(pwl_win_get_focus(), &e);
    return 1;
}

Flag16 MenuRunItemByKey(int id) {
    // A greyed item does nothing when run by its id, as it does when clicked.
    MenuRec* menu = nullptr;
    int index = 0;
    if (MenuItemInfoFind(2, id, &menu, &index)) {
        const MenuItemRec& item = menu->items[static_cast<std::size_t>(index)];
        if (!(item.flags & (kMenuItemSeparator | kMenuItemSubmenu)) && item.command) {
            int32_t command = item.command;
            if ((item.flags & kMenuItemEnabled) && CommandIsEnabled(command)) DispatchCommand(&command);
            return 1;
        }
    }
    // The items of the programs' own menus are kept by the interpreter.
    int command = 0, disabled = 0;
    if (MenuModelItemById(id, &command, &disabled)) {
        int32_t c = command;
        if (!disabled && CommandIsEnabled(c)) DispatchCommand(&c);
        return 1;
    }
    return ButtonPadRunById(id);
}

namespace {

// A menu's name as a definition holds it.
std::string MenuNameEscaped(const char* name) {
    std::string out;
    for (const char* p = name; p && *p; ++p) {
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
        std::size_t digits = 1;
        while (digits < item.size() && item[digits] >= '0' && item[digits] <= '9') ++digits;
        if (item.size() > 1 && item[0] == ')' && digits == item.size() && digits <= 6)
            if (MenuRec* m = MenuFind(std::atoi(item.c_str() + 1))) item = ")" + MenuNameEscaped(m->name);
        if (!out.empty()) out += ';';
        out += item;
        item.clear();
    };
    for (const char* p = text; *p; ++p) {
        if (*p == '\\' && p[1]) {
            item += *p++;
            item += *p;
        } else if (*p == ';') {
            flush();
        } else {
            item += *p;
        }
    }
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
    const std::string definition = MenuNameEscaped(shown.c_str()) + ";" + text;
    MenuCreateRecord(id, definition.c_str());
    ShortcutsAfterChange(id);
    MenuBarApplyIfNeeded();
    return 1;
}

Flag16 FrameMenuRecordsReset(const char* barText) {
    if (barText)
        MenuRecordsReset(BarItemsNamed(barText).c_str());
    else
        MenuRecordsReset(nullptr);
    MenuBarApplyIfNeeded();
    return 1;
}

int FrameMenuIdByName(const char* name, int create) {
    const int32_t id = MenuIdByName(name, create);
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
    if (text)
        MenuRemoveItemsByText(menu, text);
    else
        MenuSetItemInMenus(menu, key, byId);
    ShortcutsAfterChange(menu);
    MenuBarApplyIfNeeded();
    return 1;
}

void FrameMenuBarApply(int show) {
    MenuBarApply(show);
}

// Alter Menu Item: the interpreter's texts and the program's own menus.
Flag16 AlterMenuItemEverywhere(int key, int byId, int what, const char* text) {
    MenuModelAlter(key, byId, what, text);
    if (what == 5 && text && text[0] == ')') {
        MenuItemTextMatches(byId ? 0 : key, byId ? key : 0, text);
    } else {
        // The statement's check, uncheck, enable, disable, text.
        static const int kOps[] = {0, 3, 4, 1, 2, 5};
        MenuItemRec parsed;
        const char* p = text;
        // The new text comes escaped as an item definition.
        if (what == 5 && !(p && MenuParseItem(&p, &parsed))) return 1;
        if (what >= 1 && what <= 5)
            MenuAlterItem(byId ? 2 : 1, key, what == 5 ? parsed.text1 : nullptr, kOps[what]);
    }
    MenuBarApplyIfNeeded();
    return 1;
}

}  // namespace

Flag16 FrameProgramToolEvent(PwlWindow* window, PwlEvent* event) {
    if (!event) return 0;
    if (event->kind == kEvCommand) {
        int32_t command = EventCommand(event);
        return command >= kAppCommandBase ? RunAppCommand(command) : 0;
    }
    int command = ButtonCurrentWord();
    if (event->kind != kPwlEvMouseDown || command < kPadCustomCommand) return 0;
    int32_t kind = 0;
    void* record = nullptr;
    GetWindowKind(window, &kind, &record);
    if (kind < kWinKindMap || kind > kWinKindLayout) return 0;
    // A tool that draws a shape in a map or layout leaves the events to the
    // window's tools, which hand the finished shape to the handler.
    const int mode = ButtonCurrentDrawMode();
    if ((kind == kWinKindMap || kind == kWinKindLayout) && mode >= 30 && mode <= 36) return 0;
    PwlRect client{};
    pwl_win_get_client_rect(window, &client);
    int h = event->mouse.h, v = event->mouse.v;
    // A click outside the window's area is taken and goes no further.
    if (h < client.left || h >= client.right || v < client.top || v >= client.bottom) return 1;
    double a = 0, b = 0;
    const WinKindOps* ops = WinKindGetOps(kind);
    int hasPoint = ops && ops->toolPointFacts && ops->toolPointFacts(window, record, h, v, &a, &b) ? 1 : 0;
    return NotifyAppsToolClick(kind, event->mouse.shift, event->mouse.control, hasPoint, a, b, command);
}

void FrameProgramRunTimeInstall(int install) {
    KestrelHooks up = *KestrelGetHooks();
    up.userCancel = install ? UserCancelCheck : nullptr;
    up.idleEvents = install ? IdleEvents : nullptr;
    up.postMenuCommand = install ? FramePostMenuCommand : nullptr;
    up.runMenuItemById = install ? MenuRunItemByKey : nullptr;
    up.menuAlterItem = install ? AlterMenuItemEverywhere : nullptr;
    up.menuCreateRecord = install ? FrameMenuCreateRecord : nullptr;
    up.menuRecordsReset = install ? FrameMenuRecordsReset : nullptr;
    up.menuIdByName = install ? FrameMenuIdByName : nullptr;
    up.menuAddItem = install ? FrameMenuAddItem : nullptr;
    up.menuRemoveItem = install ? FrameMenuRemoveItem : nullptr;
    up.menuBarApply = install ? FrameMenuBarApply : nullptr;
    up.appButtonsRemove = install ? ButtonPadsRemoveApp : nullptr;
    KestrelSetHooks(&up);
}
