#pragma once
// The command dispatcher: a command number of the menus, the button pads and
// the toolbars reaches the handler of the command table (cmdtable.cpp). Every
// handler builds statement text and runs it, or runs a dialog; the
// dispatcher itself keeps no state.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;

// What a command event carries: the command number, then the extra value of
// the menu item that chose it.
struct CommandRecord {
    std::int32_t command;
    std::int32_t value;
};

// A command's handler, given the command number (handlers of a range of
// numbers read it). The 16-bit success flag; failures are reported by the
// handler itself.
using CommandHandler = Flag16 (*)(std::int32_t command);

// One line of the command table: the numbers first..last reach `handler`.
struct CommandEntry {
    std::int32_t first;
    std::int32_t last;
    CommandHandler handler;
};

// Runs the handler of the record's command; a number the table does not
// know does nothing and gives 0.
Flag16 DispatchCommand(const CommandRecord* record);
// The table line of a command, or null.
const CommandEntry* CommandTableFind(std::int32_t command);
// The whole table (for the checks that every command has its place).
const CommandEntry* CommandTable(int* count);

// The answer of a command whose handler comes with a later part of the
// program: it says so (message naming the command's menu text) and gives 0.
Flag16 CommandNotBuilt(std::int32_t command);
// Whether a command's handler is CommandNotBuilt.
Flag16 CommandIsBuilt(std::int32_t command);
// The text a command has in the menus, without mnemonic marks, shortcut or
// "..." (the number when no menu holds it).
void CommandMenuText(std::int32_t command, char* out, int size);

// The window a command acts on, checked again after a dialog: 0 with a
// report when it was closed meanwhile.
Flag16 CommandWindowStillOpen(PwlWindow* window);

// The commands reach the frame, the default window event handler and the
// map window from here on; Stop gives the frame its own few commands back.
void CommandsStart();
void CommandsStop();
// The menus' command states follow the open tables' tests (menustates.cpp).
void CommandsMenuStatesInstall(int install);
