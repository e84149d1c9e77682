// Shortcut menus of the document windows.
#include "frame/shortcut.h"

#include "core/messages.h"
#include "frame/dispatch.h"
#include "frame/hooks.h"
#include "frame/menus.h"
#include "frame/statusbar.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "kestrel/cmdinfo.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Turns menu records into popup lists, shows them and sends the chosen command to the front
// window. ShortcutMenuTrack picks the menu for the window's kind, rebuilds its popup and hands it
// to the tracker; the running id that comes back goes to ShortcutMenuChoose. Help and choice both
// look in the popup named by gShown, so neither does anything until a popup has been tracked. A
// slot is the menu id less kShortcutFirst: menu 18 lies in slot 2.
constexpr int kShortcutSlots = kShortcutLast - kShortcutFirst + 1;
ShortcutPopup gPopups[kShortcutSlots];
bool gBuilt[kShortcutSlots] = {};
// The menu id, not the slot, of the popup last tracked. It stays set after the popup closes,
// because the choice is looked up only then; 0 means none.
int32_t gShown = 0;
ShortcutTracker gShortcutTracker = nullptr;

// Searches depth first and passes over separators and entries with children. The result points
// into the popup and is invalid once that popup is rebuilt or cleared.
const ShortcutItem* FindById(const ShortcutPopup& popup, int32_t id) {
    for (const ShortcutItem& it : popup) {
        if (it.popupId == id && !it.separator && it.sub.empty()) return &it;
        if (const ShortcutItem* s = FindById(it.sub, id)) return s;
    }
    return nullptr;
}

// Ids run through the whole tree, and a submenu uses one up after its children although its own
// popupId stays 0. For A, a submenu of B and C, then D, starting from 1: A is 1, B 2, C 3, the
// submenu consumes 4, and D is 5. Separators use none.
void Build(ShortcutPopup* popup, const MenuRec* menu, int32_t* nextId, int depth) {
    for (const MenuItemRec& item : menu->items) {
        ShortcutItem out;
        out.text = item.textChoice == 0 ? item.text1 : item.text2;
        out.help = item.help;
        out.flags = item.flags;
        out.itemId = item.itemId;
        if (item.flags & kMenuItemSeparator) {
            out.separator = true;
            popup->push_back(out);
            continue;
        }
        if (item.flags & kMenuItemSubmenu) {
            // A menu that names itself stops at a few levels.
            if (const MenuRec* sub = MenuFind(item.command); sub && depth < 8)
                Build(&out.sub, sub, nextId, depth + 1);
        } else {
            out.popupId = *nextId;
            out.command = item.command;
            out.enabled = (item.flags & kMenuItemEnabled) != 0;
            out.checked = (item.flags & kMenuItemCheckable) && (item.flags & kMenuItemChecked);
        }
        ++*nextId;
        popup->push_back(out);
    }
}

PwlNmenu NativeOf(const ShortcutPopup& popup) {
    PwlNativeDriver* d = pwl_native_driver();
    PwlNmenu m = d->menu_create(0);
    if (!m) return nullptr;
    int pos = 0;
    for (const ShortcutItem& it : popup) {
        if (it.separator) {
            d->menu_insert(m, pos++, PWLN_MF_SEPARATOR, 0, "", nullptr);
        } else if (!it.sub.empty() || (it.flags & kMenuItemSubmenu)) {
            // A submenu without children comes here as well, through its flag; otherwise it would
            // be inserted as a plain item with id 0.
            PwlNmenu sub = NativeOf(it.sub);
            if (sub) d->menu_insert(m, pos++, PWLN_MF_POPUP, 0, it.text.c_str(), sub);
        } else {
            uint32_t flags = (it.enabled ? 0u : PWLN_MF_GRAYED) | (it.checked ? PWLN_MF_CHECKED : 0u);
            d->menu_insert(m, pos++, flags, static_cast<uint32_t>(it.popupId), it.text.c_str(), nullptr);
        }
    }
    return m;
}

// The toolkit's pop-up menu at the point, tracked until it closes.
int32_t NativeTracker(PwlWindow* window, const ShortcutPopup* popup, int h, int v) {
    PwlNativeDriver* d = pwl_native_driver();
    // Each of these cases gives 0, which the caller takes as nothing chosen.
    if (!d->menu_track || !pwl_win_is_valid(window) || !window->native || d->is_headless()) return 0;
    PwlNmenu m = NativeOf(*popup);
    if (!m) return 0;
    int x = 0, y = 0;
    // The point is relative to the client area, so the client origin is added to it for
    // menu_track.
    d->client_origin(window->native, &x, &y);
    auto hover = [](uint32_t id, void*) { ShortcutMenuHelp(static_cast<int32_t>(id)); };
    uint32_t chosen = d->menu_track(m, window->native, x + h, y + v, hover, nullptr);
    MenuDestroy(m);
    // Replaces the help text that the hover callback left in the status bar.
    StatusBarRedraw(0);
    return static_cast<int32_t>(chosen);
}

}  // namespace

Flag16 MenuDestroy(PwlNmenu menu) {
    if (menu) pwl_native_driver()->menu_destroy(menu);
    return 1;
}

Flag16 ShortcutMenuOwnerCreate() {
    // ShortcutMenuTrack falls back on menu 16 when a kind's own menu is undefined, so it is
    // created before the slots are built.
    if (!MenuFind(kShortcutFirst)) MenuCreateRecord(kShortcutFirst, LoadResString(kStrShortcutDefault));
    for (int i = 0; i < kShortcutSlots; ++i) {
        gPopups[i].clear();
        gBuilt[i] = false;
        if (const MenuRec* m = MenuFind(kShortcutFirst + i)) {
            int32_t next = 1;
            ShortcutMenuBuild(&gPopups[i], m, &next);
            gBuilt[i] = true;
        }
    }
    return 1;
}

void ShortcutMenusFree() {
    for (int i = 0; i < kShortcutSlots; ++i) {
        gPopups[i].clear();
        gBuilt[i] = false;
    }
    gShown = 0;
}

// A nonzero result lies between 17 and 25, which keeps the slot computed from it inside gPopups.
// Menu 16 is never returned; it serves only as the fallback.
int32_t ShortcutMenuIdFor(int32_t kind, int variant) {
    switch (kind) {
        case kWinKindMap:
            return 17;
        case kWinKindBrowser:
            return variant ? 22 : 18;
        case kWinKindLayout:
            return 19;
        case kWinKindGraph:
            return variant ? 20 : 24;
        case kWinKindStatement:
            return 21;
        case kWinKindCartLegend:
            return 23;
        case kWinKind3D:
            return 25;
        default:
            return 0;
    }
}

// Appends to the popup without clearing it, so a caller that reuses one clears it first. Enabling
// comes second because it works on the items just built.
Flag16 ShortcutMenuBuild(ShortcutPopup* popup, const MenuRec* menu, int32_t* nextId) {
    if (!popup || !menu || !nextId) return 1;
    // Menus marked not to be built have no items here (the flags byte of
    // the definition has no counterpart in the menu records).
    Build(popup, menu, nextId, 0);
    MenuEnableItems(popup);
    return 1;
}

const ShortcutPopup* ShortcutMenuPopup(int slot) {
    return slot >= 0 && slot < kShortcutSlots && gBuilt[slot] ? &gPopups[slot] : nullptr;
}

void MenuEnableItems(ShortcutPopup* popup) {
    if (!popup) return;
    for (ShortcutItem& it : *popup) {
        if (!it.sub.empty()) {
            MenuEnableItems(&it.sub);
            continue;
        }
        // Commands outside 1 to 31999 keep the state Build gave them. An item greyed in its menu
        // record is not asked about either, so it stays greyed even when CommandIsEnabled would
        // allow it.
        if (it.separator || it.command <= 0 || it.command >= 32000) continue;
        if (it.flags & kMenuItemEnabled) it.enabled = CommandIsEnabled(it.command) != 0;
    }
}

void ShortcutSetTracker(ShortcutTracker tracker) {
    gShortcutTracker = tracker;
}

int32_t ShortcutMenuShownId() {
    return gShown;
}

Flag16 ShortcutMenuTrack(PwlWindow* window, int h, int v) {
    if (MouseCaptureWindow() || !window || window != GetFrontWindow()) return 0;
    int32_t kind = 0;
    GetWindowKind(window, &kind, nullptr);
    const WinKindOps* ops = WinKindGetOps(kind);
    int variant = ops && ops->shortcutVariant ? ops->shortcutVariant(window) : 0;
    int32_t id = ShortcutMenuIdFor(kind, variant);
    if (id == 0) return 0;
    // Rebuilt each time, so states and check marks are current.
    const MenuRec* menu = MenuFind(id);
    if (!menu) {
        // The id changes along with the menu, so the slot and gShown below name the popup really
        // shown.
        id = kShortcutFirst;
        menu = MenuFind(id);
    }
    if (!menu) return 0;
    int slot = id - kShortcutFirst;
    gPopups[slot].clear();
    int32_t next = 1;
    ShortcutMenuBuild(&gPopups[slot], menu, &next);
    gBuilt[slot] = true;
    // Must be set before the tracker runs, since highlighting an item calls ShortcutMenuHelp while
    // the popup is still open.
    gShown = id;
    int32_t chosen = (gShortcutTracker ? gShortcutTracker : NativeTracker)(window, &gPopups[slot], h, v);
    // The result is 1 even when nothing was chosen or the chosen item sent no command.
    if (chosen > 0) ShortcutMenuChoose(chosen);
    return 1;
}

void ShortcutMenuHelp(int32_t popupId) {
    // Also keeps the index below from going negative: with gShown at 0 it would be -16.
    if (gShown < kShortcutFirst) return;
    const ShortcutItem* it = popupId > 0 ? FindById(gPopups[gShown - kShortcutFirst], popupId) : nullptr;
    if (popupId == 0)
        StatusBarSetMessage("");
    else if (it && !it->help.empty())
        StatusBarSetMessage(it->help.c_str());
    else
        StatusBarRedraw(0);
}

Flag16 ShortcutMenuChoose(int32_t popupId) {
    if (gShown < kShortcutFirst) return 0;
    const ShortcutItem* it = FindById(gPopups[gShown - kShortcutFirst], popupId);
    if (!it || !it->enabled) return 0;
    // Both values are stored before the dispatch, so they are in place when the command's handler
    // runs.
    SetCommandInfo(8, kValSmallInt, static_cast<int>(it->itemId));
    SetCommandInfo(0, kValInteger, 0);
    // Copied out because handling the command may rebuild the popup that the item pointer leads
    // into.
    int32_t command = it->command;
    PwlEvent event{};
    EventMakeCommand(&event, &command);
    PwlWindow* front = GetFrontWindow();
    DispatchWindowEvent(front, &event);
    return 1;
}
