#pragma once
// The core's start-up and its calls up to the layers above. Each library has
// one such header: its XxxStart/XxxStop, and one hook table that a higher
// layer fills at start-up. A hook left empty (null) has the quiet behaviour
// written beside it.
#include <cstddef>
#include <cstdint>

#include "core/hookcheck.h"
#include "core/types.h"

struct CoreHooks {
    // The statement file being run and its current line, for the location of
    // an error report. Empty: reports carry no location.
    Flag16 (*statementFile)(FileHandle* file, std::int32_t* line);
    // The document window of a title, and its kind. Empty: there is none (0).
    std::int32_t (*findWindowByTitle)(const char* title, int* kind);
    // Runs a progress task in the progress dialog; 0 when no dialog can be
    // shown now, and the core then runs the task in a plain loop. Empty: the
    // plain loop.
    Flag16 (*progressDialog)(struct ProgressTask* task);
    // Lets pending window messages run during a long step; pulse asks the
    // dialog to redraw its bar. Empty: nothing.
    void (*progressPump)(struct ProgressTask* task, int pulse);
    // Shows a message box of the frame: kind 0 error, 1 warning, 2 fatal error
    // (the program ends after it), 3 a question with up to three buttons, whose
    // answer is the button pressed counted from 0. Empty: the text goes to
    // standard error and a question answers 0.
    int (*presentBox)(int kind, const char* text, const char* button1, const char* button2,
                      const char* button3);
    // The windows of a table hear that its data changed: an area in longitude
    // and latitude (null: all of it), mode 4 for a changed object; or that
    // rows' values changed (row -1: every row; column 255: any). Empty: nobody
    // is told.
    void (*tableChanged)(struct TableRec* table, const struct DRect* area, int mode);
    void (*tableLayers)(struct TableRec* table, std::int32_t row, std::int32_t column);
};

inline constexpr HookSlot kCoreHookSlots[] = {
    ORV_HOOK_FILLED(CoreHooks, statementFile, "kestrel"),
    ORV_HOOK_FILLED(CoreHooks, findWindowByTitle, "frame"),
    ORV_HOOK_WINDOWS(CoreHooks, progressDialog, "dialogs", "the task runs in a plain loop"),
    ORV_HOOK_WINDOWS(CoreHooks, progressPump, "dialogs", "nothing"),
    ORV_HOOK_WINDOWS(CoreHooks, presentBox, "dialogs",
                     "the text goes to standard error; a question answers 0"),
    ORV_HOOK_FILLED(CoreHooks, tableChanged, "frame"),
    ORV_HOOK_FILLED(CoreHooks, tableLayers, "frame"),
};

// Copies the table; null empties every hook.
void CoreSetHooks(const CoreHooks* hooks);
const CoreHooks* CoreGetHooks();

Flag16 CoreStatementFile(FileHandle* file, std::int32_t* line);

// Loads the resource library from the program's library folder, allocates the
// error queue, installs the floating-point handler, raises the descriptor
// limit and starts the file, character-set, temporary-folder, support-folder
// and locale services. On failure writes a clear message to `why`, returns 0.
Flag16 CoreStart(char* why, std::size_t whySize);
void CoreStop();
