#pragma once
// The map's symbols as the dialogs' style pickers and samples see them.

// Fills the dialogs' symbol slots (on) or empties them.
void MapWinSymbolServicesInstall(int on);
