#pragma once
// Query > Find: the search table and column (and a refining table), then
// the match dialog that asks for the address and, when it does not match,
// lists the names, house numbers or places to choose from. A found place is
// shown in the windows of the search table.
#include "core/types.h"

struct PwlWindow;
struct GeocodeOptions;

// target: the front map or browser window (null for none).
Flag16 FindCommand(PwlWindow* target);
// Runs the match dialog over a prepared run; 1 when the address was found.
// In Geocode mode it walks the rows of the geocode table and stops at each
// row that does not match.
Flag16 AddrMatchDialogRun(GeocodeOptions* options);
