#pragma once
// The interpreter's start-up: it fills the hook tables of the layers below it
// (core, coordinate systems, tables, function library) with its own services,
// and its own hook table for the calls it makes upward (the window layer, the
// frame and the map window fill it).
#include <cstdint>

#include "core/types.h"

struct AppRec;
struct PadSettings;
struct ScriptDialog;
struct TableRec;

void KestrelStart();

struct KestrelHooks {
    // UserBreakCheck: whether the user pressed Esc since the last check. Empty: never.
    Flag16 (*userBreak)();
    // While a compiled program runs: Ctrl+Break since the last check (the
    // program ends as at End Program; empty: never), and a chance for pending
    // events to run (menus, dialogs and timers may call into programs;
    // empty: nothing).
    Flag16 (*userCancel)();
    void (*idleEvents)();
    // Run Menu Command: delivers a command number to the window with the
    // keyboard focus (empty: 0, nothing is delivered), and runs the menu item,
    // else the pad button, with an ID (empty: 0).
    Flag16 (*postMenuCommand)(int command);
    Flag16 (*runMenuItemById)(int id);
    // Calls a method of the automation client with one text (a menu item's
    // OLE callback). Empty: 0, there is no client.
    Flag16 (*automationCallText)(const char* method, const char* text);

    // Shows a script dialog modally and runs it to its end (the dialog layer
    // calls ScriptDialogControlEvent for control events). Empty: no display;
    // the dialog answers with its defaults and says so.
    Flag16 (*runScriptDialog)(ScriptDialog* dialog);
    // Pixel width of a text in the dialog font and the font's average character
    // width. Empty: every character is one average character wide.
    int (*dialogTextPixels)(const char* text);
    int (*dialogAverageCharWidth)();

    // Menus, described as definition texts (items joined by ";", each item
    // "text[~id][?help][)command or )submenu]", the bar "BAR;)menu;)menu").
    // Empty: the interpreter keeps the texts itself (MenuModelText), as in a
    // run without windows.
    // Makes or replaces a menu's contents; null text restores its standard ones.
    Flag16 (*menuCreateRecord)(const char* name, int id, const char* text);
    // Sets the menu bar; null text restores the standard bar.
    Flag16 (*menuRecordsReset)(const char* barText);
    // The id of a menu by name (1..31 standard, others made on demand when
    // create is set); -1 when unknown.
    int (*menuIdByName)(const char* name, int create);
    // Adds one item text to a menu (menu 0: the bar).
    Flag16 (*menuAddItem)(int menu, const char* itemText);
    // Removes items from a menu (0: every menu): by item id, by command
    // number, or (text not null) by item text.
    Flag16 (*menuRemoveItem)(int menu, int key, int byId, const char* text);
    // Changes an item everywhere: what 1 check, 2 uncheck, 3 enable,
    // 4 disable, 5 replace the text part with `text`.
    Flag16 (*menuAlterItem)(int key, int byId, int what, const char* text);
    // Shows (1) or hides (0) the menu bar.
    void (*menuBarApply)(int show);
    // The menus follow the front window again (after windows open or close). Empty: nothing.
    void (*menuRefreshFront)();
    // An application record is about to be freed (automation forgets its
    // objects of it). Empty: nothing.
    void (*appEnded)(void* app);
    // The pad buttons an application added go with it. Empty: nothing.
    void (*appButtonsRemove)(AppRec* app);
    // The frame's questions before a table closes (save, discard or cancel its
    // edits; 0 cancelled) and before Close All with ask (0 refused or
    // cancelled: nothing closes). Empty: the headless question of the table
    // close, and no question before Close All.
    Flag16 (*tableClosePrompt)(TableRec* table, int allowCancel, int raiseFrame);
    Flag16 (*closeAllPrompt)(int ask);

    // Opens a map window over the tables of a Map statement (initialRect
    // {top, left, bottom, right} in pixels, or null). Empty: map windows are
    // not available (the statement says so).
    Flag16 (*mapOpen)(TableRec* const* tables, int count, const std::int16_t* initialRect);
    // Button pads (the frame's pad layer). Empty: no pad layer, as in a run
    // without windows; the pad statements are read and change nothing.
    int (*padCount)();
    // A new tool number for a tool button. Empty: -1.
    int (*padNewId)();
    // Builds a pad from the settings (taking its buttons); name or id (-1).
    Flag16 (*padCreate)(const char* name, int id, PadSettings* settings);
    // The pad's standard layout again; null name and id 0: every pad.
    Flag16 (*padLoadDefault)(const char* name, int id);
    // Applies the changes of Alter ButtonPad in their order.
    Flag16 (*padAlter)(const char* name, int id, PadSettings* settings);
    // Buttons by command or by ID: what 1 check, 2 uncheck, 3 enable, 4 disable.
    Flag16 (*buttonAlter)(int key, int byId, int what);
    // Loads a picture pair from a file; the count of pictures after it, 0 on failure.
    std::int32_t (*padLoadIcons)(const char* file, int resourceId);
    // Menu state of a built-in command: which 0 enabled, 1 checked. Empty: enabled, unchecked.
    Flag16 (*commandState)(int command, int which);
    // Open Window and Close Window of a special window, the help window or
    // the status bar (kind: the window kind, window: its id or 0 for the
    // kind's own; value 1 show, 0 hide). Empty: 0, there are no windows.
    Flag16 (*specialWindowRequest)(int kind, std::int32_t window, int value);
};

// Copies the table; null empties every hook.
void KestrelSetHooks(const KestrelHooks* hooks);
const KestrelHooks* KestrelGetHooks();
Flag16 KestrelUserBreak();
Flag16 KestrelUserCancel();
void KestrelSelectTable(TableRec* table);
void KestrelClearSelection();
