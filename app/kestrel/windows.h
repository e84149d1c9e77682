#pragma once
// The window services that the open and close statements call: the registry
// answers which windows there are (winkinds/registry.h), the frame through
// the hooks what is done with them. Without the frame requests for windows
// fail, the close prompt answers from the table's pending edits, and closing
// the session closes every table. Tests replace the answers through the hooks.
#include <cstdint>

#include "core/types.h"

struct TableRec;

// Shows (1) or hides (0) a special window through the frame; 0 when it cannot.
// In a run without windows the kind's own window (window 0) has no place:
// there is nothing to show or hide, and the request is done.
Flag16 SpecialWindowRequest(int kind, std::int32_t window, int request);
// Whether the run shows windows (the frame answers window requests only then).
Flag16 RunShowsWindows();
// Asks whether to save, discard or cancel a table's pending edits before it
// closes; 0 on cancel. A table without edits is not asked about.
Flag16 TableClosePrompt(TableRec* table, int allowCancel, int flags);
void MenuRefreshFront();
// Closes every table, private ones too, and the windows that show them; with ask each
// table is asked about first and a refusal stops the walk (0).
Flag16 CloseAllTablesAtExit(int ask);
// Closes every table (and window); with ask, tables with pending edits are
// asked about first and a cancel stops the close there.
void SessionCloseAll(int ask);
// The application's one event handler; event 5 closes the window as its
// close box does. Nothing without the frame.
void DispatchWindowEvent(std::int32_t window, int event);
// Set while the Close Window statement (without Interactive) closes a window:
// a script's close asks nobody; the user's close box and Interactive do.
void SetWindowCloseByStatement(int on);
Flag16 WindowCloseByStatement();
// The preferred view of a newly opened table: 1 browser, 2 new map window,
// 16 current map window.
Flag16 OpenTableViewChoice(int* view, int mappable, TableRec* table);
Flag16 PrintFlagGet();
void PrintFlagSet(int value);
