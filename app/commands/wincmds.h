#pragma once
// Window menu commands: a new map of chosen tables, redrawing the front
// window, and the modeless custom-colour editor.
#include <string>

#include "core/types.h"

struct PwlWindow;
struct PwlEvent;

// Up to four tables with map objects; without a dialog when only one can be
// shown. Runs "Map From" with the names; 0 when cancelled or it failed.
Flag16 NewMapCmd();
// The names chosen in the map table chooser, ", " between them; 1 when confirmed.
Flag16 MapTablesChoose(std::string* names);
// A map is drawn again at its view; another window is invalidated and its
// dependants told. 0 when no window is in front.
Flag16 RedrawFrontWindowCmd();
// Window > More Windows: the list of every window the Window menu lists
// (dialog 5020); the one chosen comes to the front. 0 when cancelled or the
// front window was kept.
Flag16 WindowListDialog();
