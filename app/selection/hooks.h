#pragma once
// What the selection reaches above itself: the windows it tells of each
// change, the menus, the label engine, the running programs' handler and the
// query engine that builds the table of the selected rows. A hook left empty
// answers as written beside it, so the selection runs alone in its tests.
#include <cstdint>

#include "core/hookcheck.h"
#include "core/types.h"
#include "geometry/idset.h"

struct PwlWindow;
struct TableRec;
struct BaseTableRec;

// One notification about the selection: code 1 (the rows changed: row, mode
// 1 added or 0 removed, the changed ids or null for a single row; row -1 is
// everything) or code 18 (the node range of the reshaped object changed:
// mode 1 selected or 0 deselected, second word 2, the range's section and
// nodes). It goes to the windows that show the base (any table on it) or,
// without a base, to those that show the table.
struct SelectionNotice {
    std::int32_t code;
    std::int32_t second;
    PwlWindow* window;  // where the change was made, or null
    BaseTableRec* base;
    TableRec* table;
    std::int32_t row;
    std::int16_t mode;
    const IdSet* ids;
    std::int32_t section, first, last;
};

struct SelectionHooks {
    // Delivers a notice (NotifyTableWindows, NotifyWindowsShowingTable). Empty: no window hears.
    void (*notify)(SelectionNotice* notice);
    // Sends a notification code to every window (BroadcastNotify). Empty: nobody hears.
    void (*broadcast)(std::int32_t code);
    // Enables (1) or greys (0) a menu command. Empty: nothing.
    void (*enableCommand)(std::int32_t command, int enable);
    // The label engine drops or updates its selected label (LabelSelectionChanged). Empty: nothing.
    void (*labelsChanged)();
    // The running programs' selection handler (NotifyAppsSelection): kind 1
    // row added, 2 row removed, 3 rows added, 4 rows removed. Empty: no program.
    void (*appsNotify)(int kind, std::int32_t row);
    // Builds a query table of exactly the selected rows and gives its alias
    // (SelectionRebuild). Empty: fails (0).
    Flag16 (*rebuild)(char* aliasOut);
};

inline constexpr HookSlot kSelectionHookSlots[] = {
    ORV_HOOK_FILLED(SelectionHooks, notify, "frame"),
    ORV_HOOK_FILLED(SelectionHooks, broadcast, "frame"),
    ORV_HOOK_FILLED(SelectionHooks, enableCommand, "frame"),
    ORV_HOOK_FILLED(SelectionHooks, labelsChanged, "mapwin"),
    ORV_HOOK_FILLED(SelectionHooks, appsNotify, "kestrel"),
    ORV_HOOK_FILLED(SelectionHooks, rebuild, "kestrel"),
};

// Copied; null empties every hook. Each owner reads the table, changes its
// own entries and sets it again, so the other owners' entries survive.
void SelectionSetHooks(const SelectionHooks* hooks);
const SelectionHooks* SelectionGetHooks();

// The selection's start: the table engine asks it about "Selection", selected
// rows, tables that go and the single selected row an object is stored in
// (its hook table); the stop empties those entries.
void SelectionStart();
void SelectionStop();
