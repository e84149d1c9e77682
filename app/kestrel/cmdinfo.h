#pragma once
// CommandInfo slots: the facts of an event (menu, tool, dialog, window or
// selection change) left for the Kestrel program that handles it.
#include "core/types.h"
#include "values/value.h"

constexpr int kCommandInfoSlots = 32;
constexpr int kCommandInfoExtraSlot = 1000;

// Builds slot 0..31 or 1000 from plain data (MakeValue arguments); other slot
// numbers are ignored.
Flag16 SetCommandInfo(int slot, int type, ...);
// Copies slot 1..31 or 1000 into `cell` and gives its set flag; slot 0 and
// unknown numbers give the empty value and 0.
Flag16 GetCommandInfo(ValueCell* cell, int slot);
void ClearCommandInfo();
void ClearCommandInfoSlot(int slot);
// Slots 1 to 15 as the text handed to DDE and OLE callbacks.
void CommandInfoToText(char* text, std::size_t size);
// The pending-points mode of slot 0 (1: one point waits, 2: two points wait).
int CommandInfoPendingMode();

// Points picked by a tool wait in the coordinates of their window; `convert`
// turns one into the program's current coordinate system when it is read
// (null: the coordinates are taken as they are).
void CommandInfoSetPendingPoints(int mode, double x1, double y1, double x2, double y2,
                                 void (*convert)(double* x, double* y));
void CommandInfoRefreshPoints();

// Set Command Info <n> To <expr> [, <n> To <expr>]... (entered on "command").
Flag16 SetCommandInfoStmt();
