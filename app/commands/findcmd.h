#pragma once
// Query > Find: the search table and column (and a refining table), then
// the match dialog that asks for the address and, when it does not match,
// lists the names, house numbers or places to choose from. A found place is
// shown in the windows of the search table.
#include "core/types.h"

struct PwlWindow;
struct GeocodeOptions;

// Find's part of a run's record: the search and refine tables and the
// options that Find Using keeps, and whether a place is marked in the
// record's window.
void FindOptionsFromDefaults(GeocodeOptions* options);
// The Find dialog over the record; 0 when it was cancelled (the choices stay).
bool FindDialogRun(GeocodeOptions* options);
// One Find: the match dialog over a typed address, and the found place
// shown in the windows of the search table.
Flag16 FindRunPass(GeocodeOptions* options);
// Runs the match dialog over a prepared run; 1 when the address was found.
// In Geocode mode it walks the rows of the geocode table and stops at each
// row that does not match.
Flag16 AddrMatchDialogRun(GeocodeOptions* options);
