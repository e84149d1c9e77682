#pragma once
// The map window's dialogs over the map records: map options, the view, View
// Entire Layer and the table that takes the cosmetic objects.
#include "core/types.h"

struct MapOptionsState;
struct MapViewDlgState;
struct MapViewEntireState;
struct MapWinRec;
struct PwlWindow;
struct TableRec;

// Each shows the state's values; OK checks them, fills the state (result 1)
// and answers 1; Cancel answers 0 and leaves the state alone.
Flag16 MapOptionsDialogRun(MapOptionsState* state);
Flag16 MapViewDialogRun(MapViewDlgState* state);
Flag16 MapViewEntireDialogRun(MapViewEntireState* state);
// The open table with writable objects the cosmetic objects go into, or a
// new one made for them (*made set); null when cancelled.
TableRec* MapCosmeticSaveDialogRun(MapWinRec* rec, int* made);

// Fills (1) or empties (0) the map commands' dialog runners. The runners
// answer "cancelled" at once in a run without windows.
void MapWinDialogsInstall(int on);
