#pragma once
// Shortcut menus: menus 16 to 25 of the menu table turned into popups with
// running item ids, opened by a right click in a document window, the chosen
// item sent to the front window as a command.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct PwlWindow;
struct MenuRec;
typedef struct PwlNativeMenu_* PwlNmenu;

constexpr int32_t kShortcutFirst = 16;
constexpr int32_t kShortcutLast = 25;

struct ShortcutItem {
    int32_t popupId = 0;  // 0 for separators and sub-menus
    int32_t command = 0;
    int32_t itemId = 0;
    uint32_t flags = 0;
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    std::string text;
    std::string help;
    std::vector<ShortcutItem> sub;
};
using ShortcutPopup = std::vector<ShortcutItem>;

// Defines menu 16 when it is missing and builds the popups of the defined menus.
Flag16 ShortcutMenuOwnerCreate();
void ShortcutMenusFree();
// The shortcut menu of a window kind (0: none); variant for a redistricting
// browser or a chart graph.
int32_t ShortcutMenuIdFor(int32_t kind, int variant);
// Fills a popup from a menu definition with running ids from *nextId.
Flag16 ShortcutMenuBuild(ShortcutPopup* popup, const MenuRec* menu, int32_t* nextId);
// The popup of a slot (0 to 9), or null while the menu is undefined.
const ShortcutPopup* ShortcutMenuPopup(int slot);
// Brings enabled states up to date.
void MenuEnableItems(ShortcutPopup* popup);

// What shows the popup and gives the chosen popup id (0: none). Null: the
// toolkit's pop-up menu (none without a display).
using ShortcutTracker = int32_t (*)(PwlWindow* window, const ShortcutPopup* popup, int h, int v);
void ShortcutSetTracker(ShortcutTracker tracker);
// Opens the shortcut menu of a window at a client point; 1 when a menu opened.
Flag16 ShortcutMenuTrack(PwlWindow* window, int h, int v);
int32_t ShortcutMenuShownId();
// An item highlighted (its popup id; 0 for a separator): its help in the status bar.
void ShortcutMenuHelp(int32_t popupId);
// The item chosen: its command goes to the front window; 1 when one was sent.
Flag16 ShortcutMenuChoose(int32_t popupId);

// Destroys a native menu (a tracked shortcut menu once it closed); 1.
Flag16 MenuDestroy(PwlNmenu menu);
