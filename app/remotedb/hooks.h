#pragma once
// The remote-database layer's calls up: statement text of the language (the
// table a fetch fills), the user's Esc key, and the login dialog.
#include "core/hookcheck.h"
#include "core/types.h"

struct CoordSysRec;
struct CurrentStylesRec;
struct DRect;
struct MapObject;
struct SrvLoginRecord;

struct RemoteDbHooks {
    // Runs statement text, its errors left queued (ExecStatementText). Empty: fails (0).
    Flag16 (*execStatement)(const char* text);
    // Whether the user pressed Esc since the last check (UserBreakCheck). Empty: never (0).
    Flag16 (*userBreak)();
    // The login dialog of a refused connect: 1 confirmed with the record filled. Empty: cancelled (0).
    Flag16 (*loginDialog)(SrvLoginRecord* login);
    // Reads a text of Symbol, Pen and Brush clauses into the style block with
    // the language's tokenizer; 1 when any clause was read. Empty: none read (0).
    Flag16 (*parseStyleText)(CurrentStylesRec* styles, const char* text);
    // The visible rectangle of the most recent map window, in the given
    // coordinate system (a spatial condition over the map window). Empty: no map window (0).
    Flag16 (*mapWindowArea)(const CoordSysRec* coordSys, DRect* area);
    // The current selection's objects combined into one, in the given
    // coordinate system (out starts empty). Empty: no selection (0).
    Flag16 (*selectionObject)(const CoordSysRec* coordSys, MapObject* out);
    // The object of an Object variable of the running program, in the given
    // coordinate system (out starts empty). Empty: no such variable (0).
    Flag16 (*objectVariable)(const char* name, const CoordSysRec* coordSys, MapObject* out);
};

inline constexpr HookSlot kRemoteDbHookSlots[] = {
    ORV_HOOK_FILLED(RemoteDbHooks, execStatement, "kestrel"),
    ORV_HOOK_FILLED(RemoteDbHooks, userBreak, "kestrel"),
    ORV_HOOK_FILLED(RemoteDbHooks, loginDialog, "commands"),
    ORV_HOOK_FILLED(RemoteDbHooks, parseStyleText, "kestrel"),
    ORV_HOOK_FILLED(RemoteDbHooks, mapWindowArea, "mapwin"),
    ORV_HOOK_FILLED(RemoteDbHooks, selectionObject, "kestrel"),
    ORV_HOOK_FILLED(RemoteDbHooks, objectVariable, "kestrel"),
};

// Copied; null empties every hook. Each owner reads the table, changes its
// own entries and sets it again.
void RemoteDbSetHooks(const RemoteDbHooks* hooks);
const RemoteDbHooks* RemoteDbGetHooks();

Flag16 RemoteDbExecStatement(const char* text);
Flag16 RemoteDbUserBreak();

// At program end: frees the server session and unloads the drivers.
void RemoteDbStop();
