#pragma once
// The interpreter's start-up: it fills the hook tables of the layers below it
// (core, coordinate systems, tables, function library) with its own services,
// and its own hook table for the calls it makes upward (the frame and the
// libraries above it fill it). What it asks of windows and their kinds is
// below it and asked plainly (winkinds/registry.h, winkinds/winkind.h).
#include <cstdint>
#include <string>

#include "core/hookcheck.h"
#include "core/types.h"

struct AppRec;
struct CoordSysRec;
struct DRect;
struct GeocodeOptions;
struct MapObject;
struct PadSettings;
struct ScriptDialog;
struct TableRec;
struct TableDefinitionContext;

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

    // The menus follow the front window again (after windows open or close). Empty: nothing.
    void (*menuRefreshFront)();
    // An application record is about to be freed (automation forgets its
    // objects of it). Empty: nothing.
    void (*appEnded)(void* app);
    // A program is ending, its commands still registered: the menu items
    // that call them and the pad buttons it added go with it.
    void (*appCommandsRemove)(AppRec* app);
    // The frame's questions before a table closes (save, discard or cancel its
    // edits; 0 cancelled) and before Close All with ask (0 refused or
    // cancelled: nothing closes). Empty: the headless question of the table
    // close, and no question before Close All.
    Flag16 (*tableClosePrompt)(TableRec* table, int allowCancel, int raiseFrame);
    Flag16 (*closeAllPrompt)(int ask);

    // A loaded program's tool button (the pad layer's, kestrel/paddefs.h): a
    // new tool number for it, and the change that adds it to the standard pad
    // (Alter ButtonPad's, in its order). Empty: no pad layer (-1; nothing is added).
    int (*padNewId)();
    Flag16 (*padAlter)(const char* name, int id, PadSettings* settings);
    // Statement text the program runs for the user (RunStatementText: menus,
    // dialogs, dropped files) is handed on as it runs; the statement window
    // echoes it. Empty: nothing is recorded.
    void (*statementRecord)(const char* text);
    // A statement has run to its end: work that changes made during it left
    // for later (totals of a redistricting session) is done now. Empty: nothing waits.
    void (*statementDone)();

    // ---- The frame's requests of windows ----
    // (The registry answers what a window is: winkinds/registry.h.)
    // Sends a window an event of a kind that carries nothing more through the
    // frame's dispatch, as the window layer does: 5 closes it as its close box does.
    void (*windowEvent)(std::int32_t window, int kind);

    // ---- Tables ----
    // The preferred view of a newly opened table: 1 browser, 2 new map
    // window, 16 current map window.
    Flag16 (*viewChoice)(int* view, int mappable, TableRec* table);

    // ---- Files that run and the workspace ----
    // (The windows' part of a workspace comes from their kinds' writers:
    // kestrel/wsave.h.)
    // Puts a workspace (kind 3) or compiled program (kind 16) that runs first
    // in the recent files. Empty: nothing.
    void (*recentFileAdd)(const char* path, int kind);
    // The digitizer settings at the end of a full save.
    Flag16 (*writeDigitizer)(std::string* out);

    // ---- Around the handlers of loaded programs ----
    // The frame's busy state is suppressed while a handler runs (enter 1, leave 0).
    void (*busySuppressAdjust)(int enter);
    // Tells automation clients that a window changed.
    Flag16 (*automationNotifyWindow)(std::int32_t window);
    // Open Window and Close Window of a special window, the help window or
    // the status bar (kind: the window kind, window: its id or 0 for the
    // kind's own; value 1 show, 0 hide). Empty: the run shows no windows, so
    // the kind's own window has nothing to show or hide (1), a window given 0.
    Flag16 (*specialWindowRequest)(int kind, std::int32_t window, int value);

    // ---- Raster images and grids ----
    // The rest of Register Table for a raster kind (0 image, 1 grid, 2 web
    // map) after the type word. Empty: not available.
    Flag16 (*rasterRegister)(const char* source, int kind);
    // Create Grid, with "grid" the current token. Empty: not available.
    Flag16 (*createGrid)();

    // Find ... Interactive after a failed match: the match dialog over the
    // run; 1 when the user found the address. Without a shown frame the
    // failure stands.
    Flag16 (*addrMatchDialog)(GeocodeOptions* options);
};

inline constexpr HookSlot kKestrelHookSlots[] = {
    ORV_HOOK_FILLED(KestrelHooks, userBreak, "frame"),
    ORV_HOOK_WINDOWS(KestrelHooks, userCancel, "frame", "no Ctrl+Break (0)"),
    ORV_HOOK_WINDOWS(KestrelHooks, idleEvents, "frame", "nothing: no events wait"),
    ORV_HOOK_FILLED(KestrelHooks, postMenuCommand, "frame"),
    ORV_HOOK_WINDOWS(KestrelHooks, runMenuItemById, "frame", "0: no menu item runs"),
    ORV_HOOK_FILLED(KestrelHooks, automationCallText, "interchange"),
    ORV_HOOK_WINDOWS(KestrelHooks, runScriptDialog, "frame",
                     "the dialog answers with its defaults and says so"),
    ORV_HOOK_HEADLESS(KestrelHooks, dialogTextPixels, "every character is one average character wide"),
    ORV_HOOK_HEADLESS(KestrelHooks, dialogAverageCharWidth, "the built-in average width"),
    ORV_HOOK_WINDOWS(KestrelHooks, menuRefreshFront, "frame", "nothing: no menus are shown"),
    ORV_HOOK_FILLED(KestrelHooks, appEnded, "interchange"),
    ORV_HOOK_FILLED(KestrelHooks, appCommandsRemove, "frame"),
    ORV_HOOK_WINDOWS(KestrelHooks, tableClosePrompt, "frame", "the headless question of the table close"),
    ORV_HOOK_WINDOWS(KestrelHooks, closeAllPrompt, "frame", "no question before Close All"),
    ORV_HOOK_WINDOWS(KestrelHooks, padNewId, "frame", "no pad layer: -1"),
    ORV_HOOK_WINDOWS(KestrelHooks, padAlter, "frame", "no pad layer: a program's tool button is not added"),
    ORV_HOOK_WINDOWS(KestrelHooks, statementRecord, "frame", "nothing is recorded"),
    ORV_HOOK_FILLED(KestrelHooks, statementDone, "docwins"),
    ORV_HOOK_FILLED(KestrelHooks, windowEvent, "frame"),
    ORV_HOOK_FILLED(KestrelHooks, viewChoice, "commands"),
    ORV_HOOK_FILLED(KestrelHooks, recentFileAdd, "frame"),
    ORV_HOOK_FILLED(KestrelHooks, writeDigitizer, "maptools"),
    ORV_HOOK_FILLED(KestrelHooks, busySuppressAdjust, "frame"),
    ORV_HOOK_FILLED(KestrelHooks, automationNotifyWindow, "interchange"),
    ORV_HOOK_WINDOWS(KestrelHooks, specialWindowRequest, "frame",
                     "no windows: the kind's own has nothing to show or hide (1); a window given 0"),
    ORV_HOOK_FILLED(KestrelHooks, rasterRegister, "raster"),
    ORV_HOOK_FILLED(KestrelHooks, createGrid, "raster"),
    ORV_HOOK_FILLED(KestrelHooks, addrMatchDialog, "commands"),
};

// Copies the table; null empties every hook. Each owner reads the table,
// changes its own entries and sets it again.
void KestrelSetHooks(const KestrelHooks* hooks);
const KestrelHooks* KestrelGetHooks();
Flag16 KestrelUserBreak();
Flag16 KestrelUserCancel();
void KestrelSelectTable(TableRec* table);
void KestrelClearSelection();
