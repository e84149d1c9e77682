#pragma once
// The program's model of its menus: the menu definition language, the menu
// table, the cache of command states, menu tags and the accelerator table.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct PwlWindow;

enum : uint32_t {
    kMenuItemEnabled = 0x1,
    kMenuItemChecked = 0x2,
    kMenuItemCheckable = 0x4,
    kMenuItemTwoText = 0x8,
    kMenuItemSeparator = 0x10,
    kMenuItemAt = 0x20,
    kMenuItemSubmenu = 0x40,
};
enum : int32_t { kMenuListNone = 0, kMenuListFiles = 1, kMenuListWindows = 2 };
// Shortcut modifier bits (the platform's accelerator flag byte).
enum : uint8_t { kMenuKeyVirtual = 0x1, kMenuKeyShift = 0x4, kMenuKeyCtrl = 0x8, kMenuKeyAlt = 0x10 };

struct MenuItemRec {
    int32_t textChoice = 0;
    char text1[81] = {};
    char text2[81] = {};
    char help[80] = {};
    int32_t key = 0;
    int32_t command = 0;  // for a submenu item: the submenu's id
    int16_t itemId = 0;
    void* owner = nullptr;
    uint32_t flags = 0;
    int32_t listKind = 0;
    uint8_t modifiers = 0;
    void* data = nullptr;
};

struct MenuRec {
    char name[81] = {};
    int32_t id = 0;
    std::vector<MenuItemRec> items;
};

constexpr int kMenuSlots = 96;
constexpr int32_t kMenuWinSpecific = 1000;
// The submenus of the program's own menus (the predefined ids 1 to 31 are the
// menus by their number: 1 File, 2 Edit, 3 Tools, 4 Objects, 5 Help, 6 Window,
// 7 Query, 8 Browse, 9 Map, 10 Layout, 11 Graph, 12 Table, 13 Redistrict,
// 14 Options, 15 3D, 16-25 the shortcut menus, 29 the chart graph, 31 the
// cartographic legend).
enum : int32_t {
    kMenuIdPreferencePages = 26,
    kMenuIdMouseTools = 27,
    kMenuIdTableMaintenance = 28,
    kMenuIdTableRaster = 30,
    kMenuIdTableServer = 32,
};

// ---- Command states ----
// -2 untracked (always enabled), -1 no slot (greyed), else the cache slot.
int MenuSlotOfCommand(int32_t command);
Flag16 CommandIsEnabled(int32_t command);
void MenuEnableCommand(int32_t command, int enable);
void MenuCheckCommand(int32_t command, int checked);
void MenuEnableGroup(int32_t command, int enable);
void MenuDeferUpdates(int defer);
Flag16 MenuCommandChecked(int32_t command);
void MenuSetCommandText(int32_t command, const char* definition);
// Edit > Undo follows the one undo: it names what the next Ctrl+Z does
// ("Undo Edit", "Redo Edit") and is greyed without one. While an edit
// control has the keyboard, the item is the control's.
void MenuUndoFollow();

// ---- The definition language ----
// Parses one item at *text, moving it past the item's ";". 0 at the end.
Flag16 MenuParseItem(const char** text, MenuItemRec* item);
// A whole menu: its name, then its items. 0 for an empty definition.
Flag16 MenuParseDefinition(const char* text, int32_t id, MenuRec* out);
// An item written back in the language (what MenuParseItem reads again).
void MenuItemInfoById(const MenuItemRec* item, char* buffer, int size);
void MenuItemInfoText(const MenuItemRec* item, char* buffer, int size);
void MenuItemInfoName(const MenuItemRec* item, char* buffer, int size);

// ---- Menus ----
MenuRec* MenuFind(int32_t id);
MenuRec* MenuSlot(int slot);
int32_t MenuIdByName(const char* name, int create);
Flag16 MenuCreateRecord(int32_t id, const char* definition);
void MenuInitDefinitions();
void MenuRecordsReset(const char* definition);
void MenuRecordsFree();
// Removes the items of a command (or item id) from one menu, or every menu for id 0.
void MenuSetItemInMenus(int32_t menuId, int32_t key, int byItemId);
// Appends one item to a menu (the bar for 0).
Flag16 MenuSetItemTextInMenu(int32_t menuId, const char* definition);
// Removes the items shown with that text (with or without its "&" marks and
// shortcut part) from one menu (the bar for 0); 0 when none had it.
Flag16 MenuRemoveItemsByText(int32_t menuId, const char* text);
// A menu or item text without its "&" marks and shortcut part.
std::string PlainMenuText(const char* text);

// The first item of a command (type 1, no submenu) or of an item id (type 2,
// the running program's own first); 0 when none.
Flag16 MenuItemInfoFind(int type, int32_t key, MenuRec** menu, int* index);
// Alter Menu Item on the program's menus: kind 1 by command (only while the
// command is untracked or enabled), 2 by item id; op 1 enable, 2 grey,
// 3 check, 4 uncheck, 5 set the text.
Flag16 MenuAlterItem(int kind, int32_t key, const char* text, int op);
// Redefines the items of a command (or item id) outside the bar from one item
// definition: its text and shortcut, its command. 0 when no item matched.
Flag16 MenuItemTextMatches(int32_t command, int32_t itemId, const char* definition);
// The window list's check marks follow the window (null: none checked).
void MenuEnableByShortcut(PwlWindow* window);

// The menu holding the recently-used files list (0: none), and its submenu.
int32_t MenuFilesListMenuId();
MenuRec* MenuFilesSubmenu();
void MenuMarkChanged();

// Tags: (menu number in one depth-first walk from the bar) x 256 + index + 1.
int32_t MenuTagToCommand(int32_t tag, int32_t* itemId);
const char* MenuHelpTextOfTag(int32_t tag);
int32_t MenuTagOfCommand(int32_t command);

// ---- Native menus and accelerators ----
struct MenuAccelEntry {
    uint8_t flags;
    uint16_t key;
    uint16_t tag;
};
std::vector<MenuAccelEntry> MenuAccelBuild();
void MenuAccelRebuild();
void MenuBarApply(int show);
void MenuBarApplyIfNeeded();
Flag16 MenuBarInstalled();
void MenuFrontWindowChanged(int32_t menuId);
// The menus follow the front window again (what the statements call through
// their hook table).
void FrameMenuRefreshFront();
void MenuWinSpecificApply(int show);

// ---- Command states from the open tables ----
// The table tests the states follow; tests give fake tables through it.
enum MenuTableTest : int {
    kTestNotTemporary,
    kTestCanPack,
    kTestPendingEdits,
    kTestCanEditObjects,
    kTestCanEditStorage,
    kTestFullyEditableBase,
    kTestCanEditObjectsRec,
    kTestEditableWithObjects,
    kTestRasterNotWms,
    kTestImageRaster,
    kTestPlainEditable,
    kTestListableForPicker,
    kTestAllowsTheme,
    kTestCanBeListed,
    kTestMappable,
    kTestIndexedColumns,
    kTestCanEditObjectsBase,
    kTestStyledColumns,
    kTestEditableBase,
    kTestCanSave,
    kTestCanEditStructure,
    kTestCanSaveNoPending,
    kTestWmsRaster,
    kTestLinkFlag2,
    kTestMapPart,
    kTestMapPartFirstKind,
    kTestCount
};
struct MenuStateSource {
    int (*tableCount)();
    Flag16 (*test)(int table, int test);
    Flag16 (*layoutExists)();
};
// Null: the open tables of the session.
void MenuSetStateSource(const MenuStateSource* source);
void UpdateMenuStates();
void MenuStatesInitial();
void MenuStatesAfterClose();

// The frame's own commands.
enum : int32_t {
    kCmdFileOpen = 102,
    kCmdOpenWorkspace = 108,
    kCmdFileExit = 113,
    kCmdRecentFirst = 150,
    kCmdRecentLast = 159,
    kCmdHelpContents = 1206,
    kCmdHelpContext = 1207,
    kCmdWindowMore = 614,
    kCmdStatusBar = 616,
    kCmdMessageWindow = 618,  // shows the message window again
    kCmdWindowFirst = 620,
};
