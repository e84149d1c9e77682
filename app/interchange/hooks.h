#pragma once
// Automation's calls up to the owners of what it reaches that lie above it
// or are not built yet: the frame's visibility while automation serves and
// the menu records. What lies below it calls directly: the map windows and
// the running programs through interchange/services.h, the selection itself.
#include <cstdint>

#include "core/hookcheck.h"
#include "core/types.h"

struct TableRec;
struct CoordSysRec;

// One item of a menu record: flag 0x40 marks a sub-menu (its id names the menu).
struct AutoMenuItem {
    std::uint16_t flags;
    std::int32_t id;
    std::int32_t nativeId;
    std::int16_t value;
    const char* text;
};
constexpr std::uint16_t kMenuItemSubMenu = 0x40;

// One hit of a map search: the row, its table and the table's alias.
struct AutoSearchHit {
    std::int32_t rowId;
    TableRec* table;
    std::uint32_t tableSerial;  // the record's openSerial when the hit was found
    char alias[32];
};

struct InterchangeHooks {
    // The frame: whether it is visible; show or hide it with its floating windows.
    Flag16 (*frameVisible)();
    void (*frameShow)(int show);

    // Menu records of the frame: the items of a menu in order, and the menu
    // record a sub-menu item's id names.
    int (*menuItemCount)(const void* menu);
    Flag16 (*menuItem)(const void* menu, int index, AutoMenuItem* item);
    const void* (*menuFind)(std::int32_t id);

    // The projection chooser on a system (withBounds: the bounds may be
    // edited), with the dialog's title (null: the default); 1 when the user
    // chose one. Empty: no chooser (the dialogs that offer one disable it).
    Flag16 (*chooseCoordSys)(CoordSysRec* rec, int withBounds, const char* title);
};

inline constexpr HookSlot kInterchangeHookSlots[] = {
    ORV_HOOK_FILLED(InterchangeHooks, frameVisible, "commands"),
    ORV_HOOK_FILLED(InterchangeHooks, frameShow, "commands"),
    ORV_HOOK_HEADLESS(InterchangeHooks, menuItemCount, "the commands' owner: no menus"),
    ORV_HOOK_HEADLESS(InterchangeHooks, menuItem, "the commands' owner: no menus"),
    ORV_HOOK_HEADLESS(InterchangeHooks, menuFind, "the commands' owner: no menus"),
    ORV_HOOK_FILLED(InterchangeHooks, chooseCoordSys, "commands"),
};

// Copies the table; null empties every hook.
void InterchangeSetHooks(const InterchangeHooks* hooks);
const InterchangeHooks& InterchangeGetHooks();

// Automation's start (in every mode): the applications' ends reach the
// automation objects and searches, and menu items call the client.
void InterchangeStart();
void InterchangeStop();
