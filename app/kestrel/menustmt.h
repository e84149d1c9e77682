#pragma once
// The application command table: command numbers from 32000 up for
// procedures of running programs (and DDE or automation callbacks), which
// menu items and pad buttons call (the menu and pad statements are the
// frame's: frame/menustmts.h, frame/padstmts.h).
#include <cstdint>
#include <string>

#include "core/types.h"

struct AppRec;

constexpr int kAppCommandBase = 32000;
// The owner of a callback entry (DDE or automation).
AppRec* const kCallbackOwner = reinterpret_cast<AppRec*>(static_cast<std::intptr_t>(-2));
// The owner of a menu's own number (menus made by name share the numbers of
// the commands, so an item's command never names a menu): it runs nothing and
// outlives the program that made the menu.
AppRec* const kMenuOwner = reinterpret_cast<AppRec*>(static_cast<std::intptr_t>(-3));

Flag16 RegisterAppCommandId(AppRec* owner, std::intptr_t target, int* id);
Flag16 AppCommandLookup(int id, AppRec** owner, std::intptr_t* target);
Flag16 AppCommandFind(AppRec* owner, std::intptr_t target, int* id);
Flag16 AppHasCommands(const AppRec* owner);
// Frees the owner's entries with that target (-1: all of them). The items
// and buttons that call them are the frame's to remove
// (KestrelHooks::appCommandsRemove, before a program's commands go).
void AppCommandsFree(AppRec* owner, std::intptr_t target);
int AppCommandTableSize();
// Runs the procedure or callback behind a command number (the frame's
// menu dispatch); 0 when the number is not an application command.
Flag16 RunAppCommand(int id);

// A menu item text with ")", ";", "?" and "~" escaped (and "/", "<" for help texts).
std::string MenuEscape(const char* text, int help);

// The calling clause: a command number, a procedure, DDE or OLE; with
// allowId, "ID n" gives the item ID instead (command 0).
Flag16 ParseCallingClause(int* command, int* itemId, int allowId);
// Whether the current token is a command number (where a Calling clause or
// a Remove clause may give one).
Flag16 CallingClauseAtNumber();

// A command number to the window with the keyboard focus (the commands that
// open file or table dialogs are not posted: 0); a menu item, else a pad
// button, by ID. 0 when nothing took it.
Flag16 PostMenuCommand(int command);
Flag16 RunMenuItemById(int id);
// Run Menu Command (entered on "menu").
Flag16 RunMenuCommandStmt();
