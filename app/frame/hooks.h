#pragma once
// What the frame shell calls above itself: the map windows, automation, and
// the window kinds, tools and digitizer whose owners come later. Every slot
// stands in the list below the table; an empty one has the quiet behaviour
// written beside it and there, so the frame runs alone in its tests.
#include <cstdint>

#include "core/hookcheck.h"
#include "core/types.h"

struct PwlWindow;
struct PwlRect;
struct TableRec;

struct FrameHooks {
    // ---- The frame's chrome: the status bar and the pan ----
    // Every status bar text, for an automation client. Empty: nobody listens.
    void (*statusText)(const char* text);
    // The current tool. Empty: no tool (0).
    std::int32_t (*currentTool)();
    // Whether the drawing tools trace along objects (status bar pane 5). Empty: off.
    std::int16_t (*traceModeOn)();
    // Tool feedback of a window hidden (0) and shown again (1). Empty: nothing.
    void (*toolFeedbackSuspend)(int restore, PwlWindow* window);
    // The output scale of the object drawing code (symbol and text sizes).
    // Empty: 1.
    double (*outputScale)();

    // ---- The heartbeat ----
    // The digitizer polled, with the modifier keys held. Empty: no digitizer.
    void (*digitizerPoll)(int shiftDown, int controlDown);
    // The automation client's pending callbacks delivered. Empty: none.
    void (*automationFlush)();

    // ---- Button pads ----
    // A tool chosen by a pad's tool button (kind 8 and the tool's command).
    // Empty: nothing.
    void (*padToolSelect)(int kind, int tool);
    // Whether a command is one of the map tools. Empty: 0 (the pad's own tool).
    Flag16 (*padToolIsTool)(int command);

    // ---- Window kinds the registry asks ----
    // Opens a file of a kind the frame has no opener of its own for (from
    // the command line or dropped): -1 when the kind is none of the
    // opener's, else its answer (1 opened, 0 failed or cancelled after its
    // own report). Empty: such files open nothing.
    int (*openFileOfKind)(const char* path, int kind);
    // Opens a table file as File > Open opens one, shown as the automatic
    // view chooses (the recent files). Empty: the Open Table statement alone.
    Flag16 (*openTableFile)(const char* path);
    // Asks what becomes of the pending edits of a table linked to a server as
    // it closes: 1 send them to the server, 2 keep them in the table's own
    // file, 3 discard them, 4 cancel the close (offered with allowCancel).
    // Empty: the question of any other table is asked.
    int (*serverEditChoice)(const char* alias, int allowCancel);

    // ---- The floating special windows ----
    // Creates the Info, theme legend and statistics windows, hidden, once the
    // frame exists. Empty: there are none.
    void (*specialWindowsCreate)();
    // The pointer left a window that asked to be told (TrackMouseLeave): the
    // tools' marks over it go. Empty: nothing was drawn to take away.
    void (*toolFeedbackErase)(PwlWindow* window);
};

inline constexpr HookSlot kFrameHookSlots[] = {
    ORV_HOOK_FILLED(FrameHooks, statusText, "interchange"),
    ORV_HOOK_FILLED(FrameHooks, currentTool, "maptools"),
    ORV_HOOK_FILLED(FrameHooks, traceModeOn, "maptools"),
    ORV_HOOK_FILLED(FrameHooks, toolFeedbackSuspend, "maptools"),
    ORV_HOOK_HEADLESS(FrameHooks, outputScale, "1: a drawing's scale travels in its render options"),
    ORV_HOOK_FILLED(FrameHooks, digitizerPoll, "maptools"),
    ORV_HOOK_FILLED(FrameHooks, automationFlush, "interchange"),
    ORV_HOOK_FILLED(FrameHooks, padToolSelect, "maptools"),
    ORV_HOOK_FILLED(FrameHooks, padToolIsTool, "maptools"),
    ORV_HOOK_FILLED(FrameHooks, openFileOfKind, "interchange"),
    ORV_HOOK_FILLED(FrameHooks, openTableFile, "commands"),
    ORV_HOOK_FILLED(FrameHooks, serverEditChoice, "commands"),
    ORV_HOOK_FILLED(FrameHooks, specialWindowsCreate, "docwins"),
    ORV_HOOK_FILLED(FrameHooks, toolFeedbackErase, "maptools"),
};

// Copies the table; null empties every hook.
void FrameSetHooks(const FrameHooks* hooks);
const FrameHooks* FrameGetHooks();

// The frame's start: fills the tables of the libraries below that the frame
// shell answers (the dialogs' help, status bar and frame window); the stop
// empties them again.
void FrameStart();
void FrameStop();
// What the frame answers only while it shows windows (menus, the heartbeat,
// dialogs and boxes), filled once the frame exists and emptied at its end.
void FrameWindowsStart();
void FrameWindowsStop();
// Once every mode has started (with or without windows): in test and debug builds, a
// slot of a hook table that is empty against its list, or filled against it,
// ends the program with kExitUnwired after naming each such slot.
// The program's entry arms the check; tests that start the frame alone do not.
constexpr int kExitUnwired = 70;
void FrameWiringCheckArm();
void FrameWiringCheck(int windows);
