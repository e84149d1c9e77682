#pragma once
// Whether the program, a map window or a table may go away: the questions
// that save what would be lost (the session as a workspace, edited rows), with
// the running Kestrel programs asked first. One exit or close-all runs at a
// time; its state is cleared when it ends, also when it was cancelled.
#include "core/types.h"

struct PwlWindow;
struct TableRec;

// Leaves the program: the tables and the session are asked about (with ask),
// then the frame shuts down. A second call while the first still asks returns
// at once.
void AppExitRun(int ask);
// 1 when the program may go on closing; 0 when refused (busy) or cancelled.
Flag16 ExitCloseTables(int ask);
// The save-session question; 1 to go on.
Flag16 ExitSessionPrompt();
// Settles a table's pending edits before it closes; 1 to go on, 0 cancelled.
Flag16 FrameTableClosePrompt(TableRec* table, int allowCancel, int raiseFrame);
// Every open table settled without a cancel (a program ends).
void TablesClosePromptAll();
// Asks about every map window that shows the table; 0 when cancelled.
Flag16 TableMapWindowsClose(TableRec* table);
// The question before a map window closes; 1 to close.
Flag16 MapWinClosePrompt(PwlWindow* window);
// The question about what a map window would lose with the layers of a table
// (null: with all of them), asked with the given message when anything
// would be lost: 1 to go on, 0 when cancelled.
Flag16 MapLayerClosePrompt(PwlWindow* map, TableRec* table, int message);
// The Close All statement and command with the frame's questions: with ask,
// ExitCloseTables first; 0 when that refused.
Flag16 FrameSessionCloseAllPrompt(int ask);
// Set while the Close All menu command runs: tables the session keeps are passed over.
void CloseAllMenuFlagSet(int on);
Flag16 CloseAllMenuFlagGet();

// Installs the table close question and the close-all question into the
// statement language (and removes them with 0).
void ExitPromptsInstall(int on);

// The map windows in registry order: the first after `after` (null: the first).
PwlWindow* ExitNextMapWindow(PwlWindow* after);
